/*
 * Checks helpers for language objects: lookup by Windows language identifier, ordering by display
 * name, and the support queries of a language collection. The lookup and ordering tests work on
 * objects built in the test, while the support test first reads the Tesseract data folder of the
 * machine and then an empty folder of its own.
 */
#include "TestSupport.h"
#include "Tools/LanguageTools.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IRecognitionLanguages> Collection(const Qel::CArray<Qel::CPtr<ILanguage>>& items) {
  return CreateRecognitionLanguages(items);
}

}  // namespace

TEST(LanguageTools, LookupByIdReturnsTheFirstSimpleLanguageNeverAGroup) {
  const Qel::CPtr<ILanguage> german = CreateSimpleLanguage("GermanStandard", 0x0407);
  const Qel::CPtr<ILanguage> english = CreateSimpleLanguage("EnglishUnitedStates", 0x0409);
  const Qel::CPtr<ILanguage> englishAgain = CreateSimpleLanguage("EnglishCopy", 0x0409);
  const Qel::CPtr<ILanguage> group = CreateGroupLanguage("EnglishAndGerman", {english, german});
  const Qel::CPtr<ILanguage> all = CreateUnboundLanguage("AllLanguages", true);

  EXPECT_FALSE(FindLanguageById(0x0409, Collection({})));
  EXPECT_EQ(FindLanguageById(0x0409, Collection({group, all, english, englishAgain})), english);
  // Two simple languages share 0x0409, and swapping them swaps the result: collection order
  // decides between duplicates.
  EXPECT_EQ(FindLanguageById(0x0409, Collection({group, englishAgain, english})), englishAgain);
  // A group that contains German does not answer for 0x0407, and neither does the object for all
  // languages.
  EXPECT_FALSE(FindLanguageById(0x0407, Collection({group, all})));
  EXPECT_EQ(FindLanguageById(0x0407, Collection({group, german})), german);
}

TEST(LanguageTools, IdentifiersSortByDisplayName) {
  Qel::CArray<Linvo::TLanguageId> ids = {0x0419, 0x0407, 0x0409, 0x040C};
  // The comparison is three-way and takes pointers. std::sort needs a strict order, so equal
  // identifiers must yield false here.
  std::sort(ids.begin(), ids.end(),
            [](Linvo::TLanguageId a, Linvo::TLanguageId b) { return CompareLanguageIdsByDisplayName(&a, &b) < 0; });
  const Qel::CArray<Linvo::TLanguageId> expected = {0x0409, 0x040C, 0x0407,
                                                    0x0419};  // English, French, German, Russian
  EXPECT_EQ(ids, expected);
  const Linvo::TLanguageId same = 0x0409;
  EXPECT_EQ(CompareLanguageIdsByDisplayName(&same, &same), 0);

  // The names alone decide: two entries named Beta compare equal although their identifiers
  // differ.
  const CNamedLanguageEntry a{0x0409, "Beta"}, b{0x0407, "Alpha"}, c{0x0419, "Beta"};
  EXPECT_GT(CompareNamedLanguageEntries(&a, &b), 0);
  EXPECT_LT(CompareNamedLanguageEntries(&b, &a), 0);
  EXPECT_EQ(CompareNamedLanguageEntries(&a, &c), 0);
}

TEST(LanguageTools, SupportFollowsTheInstalledTesseractData) {
  const auto languages = Collection({});
  const QString folder = FindTessdataFolder().Q();
  ASSERT_FALSE(folder.isEmpty()) << "tesseract-ocr-eng is not installed";
  // English data is installed by the setup; a language whose data is missing is not supported.
  EXPECT_TRUE(languages->IsSupported(0x0409, 0));
  EXPECT_TRUE(languages->IsSupported(0x0809, 0));
  // The Thai expectation is read from the disk, so the test holds whether or not that data is
  // installed.
  EXPECT_EQ(languages->IsSupported(0x041E, 0), QFile::exists(folder + "/tha.traineddata"));
  EXPECT_FALSE(languages->IsSupported(0x0400, 0));
  EXPECT_TRUE(languages->SupportsHandprint(0x0409));

  // A folder passed explicitly is used instead of the installed one, so English loses its support
  // here.
  const QString empty = QvTest::NewTempDir();
  const auto none = CreateRecognitionLanguages({}, empty);
  EXPECT_FALSE(none->IsSupported(0x0409, 0));
  EXPECT_FALSE(none->SupportsHandprint(0x0409));
}

}  // namespace QV_FILE_NS
