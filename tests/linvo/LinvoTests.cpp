/*
 * Checks the language tables: identifiers against names, code pages and locales in the first test,
 * and the letter sets of single languages and general character classes in the second.
 */
#include "Linvo.h"
#include "TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Linvo;

TEST(Linvo, IdentifiersNamesAndCodePages) {
  struct Case {
    const char* name;
    TLanguageId id;
    uint16_t primary;
    int ansi;
    int oem;
  };
  // The primary language is the low ten bits of the identifier, so 0x0409 and 0x0809 both give
  // 0x09. These two share the ANSI code page too and differ only in the OEM one.
  const Case cases[] = {
      {"EnglishUnitedStates", 0x0409, 0x09, 1252, 437}, {"EnglishUnitedKingdom", 0x0809, 0x09, 1252, 850},
      {"GermanStandard", 0x0407, 0x07, 1252, 850},      {"Russian", 0x0419, 0x19, 1251, 866},
      {"ChineseSimplified", 0x0804, 0x04, 936, 936},    {"Thai", 0x041E, 0x1E, 874, 874}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Languages::GetId(c.name), c.id);
    EXPECT_EQ(Languages::GetName(c.id), c.name);
    EXPECT_EQ(Languages::GetPrimaryLanguage(c.id), c.primary);
    EXPECT_EQ(Languages::GetLCID(c.id), c.id);
    // The second argument chooses the code page: 0 the ANSI one, 1 the OEM one.
    EXPECT_EQ(Languages::GetCodePage(c.id, 0), c.ansi);
    EXPECT_EQ(Languages::GetCodePage(c.id, 1), c.oem);
  }
  EXPECT_EQ(Languages::GetDisplayName(0x0409), "English (United States)");
  // Two sort orders of one locale are two languages: people must be able to tell them apart by name.
  EXPECT_EQ(Languages::GetDisplayName(0x0C0A), "Spanish (Spain)");
  EXPECT_EQ(Languages::GetDisplayName(0x040A), "Spanish (Spain, Traditional Sort)");
  QSet<QString> shown;
  for (TLanguageId id : Languages::GetValidIds()) {
    const QString name = Languages::GetDisplayName(id).Q();
    EXPECT_FALSE(shown.contains(name)) << name.toStdString();
    shown.insert(name);
  }
  EXPECT_TRUE(Languages::IsValidId(Languages::GetId("User")));
  // IsValidId answers false for an unknown identifier, while GetDisplayName and GetId throw, so a
  // caller with doubtful input has to ask first.
  EXPECT_FALSE(Languages::IsValidId(0x7777));
  EXPECT_THROW(Languages::GetDisplayName(0x7777), Qel::CInternalError);
  EXPECT_THROW(Languages::GetId("Klingon"), Qel::CInternalError);
  const auto& ids = Languages::GetValidIds();
  // Equal neighbours would pass this check, but a repeated identifier already fails above by its
  // repeated display name.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(Languages::FindLanguageOfLocale(QLocale(QLocale::German, QLocale::Austria)), 0x0C07);
  // Austria has an identifier of its own; Liechtenstein gets that of GermanStandard.
  EXPECT_EQ(Languages::FindLanguageOfLocale(QLocale(QLocale::German, QLocale::Liechtenstein)), 0x0407);
}

TEST(Linvo, AlphabetsComeFromTheLanguagesExemplarCharacters) {
  const Qel::CUnicodeSet german = LettersSets::GetAlphabet(0x0407);
  // Both cases must be in the set, with the umlaut and the sharp s beside the basic letters.
  for (char16_t c : {u'a', u'z', u'A', u'Z', u'\u00E4', u'\u00C4', u'\u00DF'}) EXPECT_TRUE(german.Has(c)) << int(c);
  EXPECT_FALSE(german.Has(u'\u0436'));
  const Qel::CUnicodeSet russian = LettersSets::GetAlphabet(0x0419);
  EXPECT_TRUE(russian.Has(u'\u0436'));
  EXPECT_TRUE(russian.Has(u'\u0416'));
  EXPECT_FALSE(russian.Has(u'q'));
  EXPECT_TRUE(LettersSets::UppercaseLetters().Has(u'\u0416'));
  EXPECT_FALSE(LettersSets::UppercaseLetters().Has(u'a'));
  EXPECT_TRUE(LettersSets::DecimalDigits().Has(u'7'));
  EXPECT_TRUE(LettersSets::AssignedCharacters().Has(u'A'));
  // U+0378 is a gap in the Greek block, with no character assigned to it.
  EXPECT_FALSE(LettersSets::AssignedCharacters().Has(u'\u0378'));
}

}  // namespace QV_FILE_NS
