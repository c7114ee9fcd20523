/*
 * Answers questions about languages from one constant table: names, code pages, locales and the
 * character sets that go with them. Most functions find the entry by its identifier and derive
 * their answer from it; the way back, from a locale to an identifier, walks the same table in
 * order. Alphabets are built from ICU's locale data on each call, while the general letter and
 * digit sets are computed once, on first use, and kept. All character sets hold single UTF-16
 * units, so nothing above U+FFFF is in them.
 */
#include "Linvo.h"

#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>

#include <algorithm>

namespace Linvo {
namespace {

// One row of the table. Row order matters to FindLanguageOfLocale, which prefers earlier rows; the
// other lookups need the identifiers and names to be unique.
struct CLanguage {
  TLanguageId id;
  // The key that GetId and HasLanguageNamed look up; the text for people is made by
  // GetDisplayName.
  const char* name;
  // AnyLanguage marks the "User" row, which stands for whatever the system locale is.
  QLocale::Language language;
  QLocale::Territory territory;
  // AnyScript means that the script is neither shown nor compared; a script is given where it is
  // part of telling rows apart, as with the two Serbian ones.
  QLocale::Script script;
  // 0 where the language has no such code page, as for Hindi, and for "User".
  int ansiCodePage;
  int oemCodePage;
  // What tells the language apart from another of the same locale (a sort order), shown after the territory.
  const char* variant = nullptr;
};

// Identifiers are the Windows LANGID numbers; code pages are those Windows gives the language.
const CLanguage kLanguages[] = {
    {0x0400, "User", QLocale::AnyLanguage, QLocale::AnyTerritory, QLocale::AnyScript, 0, 0},
    {0x0401, "Arabic", QLocale::Arabic, QLocale::SaudiArabia, QLocale::AnyScript, 1256, 720},
    {0x0402, "Bulgarian", QLocale::Bulgarian, QLocale::Bulgaria, QLocale::AnyScript, 1251, 866},
    {0x0403, "Catalan", QLocale::Catalan, QLocale::Spain, QLocale::AnyScript, 1252, 850},
    {0x0404, "ChineseTraditional", QLocale::Chinese, QLocale::Taiwan, QLocale::TraditionalHanScript, 950, 950},
    {0x0405, "Czech", QLocale::Czech, QLocale::Czechia, QLocale::AnyScript, 1250, 852},
    {0x0406, "Danish", QLocale::Danish, QLocale::Denmark, QLocale::AnyScript, 1252, 850},
    {0x0407, "GermanStandard", QLocale::German, QLocale::Germany, QLocale::AnyScript, 1252, 850},
    {0x0408, "Greek", QLocale::Greek, QLocale::Greece, QLocale::AnyScript, 1253, 737},
    {0x0409, "EnglishUnitedStates", QLocale::English, QLocale::UnitedStates, QLocale::AnyScript, 1252, 437},
    {0x040A, "SpanishTraditional", QLocale::Spanish, QLocale::Spain, QLocale::AnyScript, 1252, 850, "Traditional Sort"},
    {0x040B, "Finnish", QLocale::Finnish, QLocale::Finland, QLocale::AnyScript, 1252, 850},
    {0x040C, "French", QLocale::French, QLocale::France, QLocale::AnyScript, 1252, 850},
    {0x040D, "Hebrew", QLocale::Hebrew, QLocale::Israel, QLocale::AnyScript, 1255, 862},
    {0x040E, "Hungarian", QLocale::Hungarian, QLocale::Hungary, QLocale::AnyScript, 1250, 852},
    {0x040F, "Icelandic", QLocale::Icelandic, QLocale::Iceland, QLocale::AnyScript, 1252, 861},
    {0x0410, "Italian", QLocale::Italian, QLocale::Italy, QLocale::AnyScript, 1252, 850},
    {0x0411, "Japanese", QLocale::Japanese, QLocale::Japan, QLocale::AnyScript, 932, 932},
    {0x0412, "Korean", QLocale::Korean, QLocale::SouthKorea, QLocale::AnyScript, 949, 949},
    {0x0413, "Dutch", QLocale::Dutch, QLocale::Netherlands, QLocale::AnyScript, 1252, 850},
    {0x0414, "NorwegianBokmal", QLocale::NorwegianBokmal, QLocale::Norway, QLocale::AnyScript, 1252, 850},
    {0x0415, "Polish", QLocale::Polish, QLocale::Poland, QLocale::AnyScript, 1250, 852},
    {0x0416, "PortugueseBrazilian", QLocale::Portuguese, QLocale::Brazil, QLocale::AnyScript, 1252, 850},
    {0x0418, "Romanian", QLocale::Romanian, QLocale::Romania, QLocale::AnyScript, 1250, 852},
    {0x0419, "Russian", QLocale::Russian, QLocale::Russia, QLocale::AnyScript, 1251, 866},
    {0x041A, "Croatian", QLocale::Croatian, QLocale::Croatia, QLocale::AnyScript, 1250, 852},
    {0x041B, "Slovak", QLocale::Slovak, QLocale::Slovakia, QLocale::AnyScript, 1250, 852},
    {0x041D, "Swedish", QLocale::Swedish, QLocale::Sweden, QLocale::AnyScript, 1252, 850},
    {0x041E, "Thai", QLocale::Thai, QLocale::Thailand, QLocale::AnyScript, 874, 874},
    {0x041F, "Turkish", QLocale::Turkish, QLocale::Turkey, QLocale::AnyScript, 1254, 857},
    {0x0422, "Ukrainian", QLocale::Ukrainian, QLocale::Ukraine, QLocale::AnyScript, 1251, 866},
    {0x0424, "Slovenian", QLocale::Slovenian, QLocale::Slovenia, QLocale::AnyScript, 1250, 852},
    {0x0425, "Estonian", QLocale::Estonian, QLocale::Estonia, QLocale::AnyScript, 1257, 775},
    {0x0426, "Latvian", QLocale::Latvian, QLocale::Latvia, QLocale::AnyScript, 1257, 775},
    {0x0427, "Lithuanian", QLocale::Lithuanian, QLocale::Lithuania, QLocale::AnyScript, 1257, 775},
    {0x042A, "Vietnamese", QLocale::Vietnamese, QLocale::Vietnam, QLocale::AnyScript, 1258, 1258},
    {0x0439, "Hindi", QLocale::Hindi, QLocale::India, QLocale::AnyScript, 0, 0},
    {0x0804, "ChineseSimplified", QLocale::Chinese, QLocale::China, QLocale::SimplifiedHanScript, 936, 936},
    {0x0807, "GermanSwiss", QLocale::German, QLocale::Switzerland, QLocale::AnyScript, 1252, 850},
    {0x0809, "EnglishUnitedKingdom", QLocale::English, QLocale::UnitedKingdom, QLocale::AnyScript, 1252, 850},
    {0x080C, "FrenchBelgian", QLocale::French, QLocale::Belgium, QLocale::AnyScript, 1252, 850},
    {0x0816, "Portuguese", QLocale::Portuguese, QLocale::Portugal, QLocale::AnyScript, 1252, 850},
    {0x081A, "SerbianLatin", QLocale::Serbian, QLocale::Serbia, QLocale::LatinScript, 1250, 852},
    {0x0C07, "GermanAustrian", QLocale::German, QLocale::Austria, QLocale::AnyScript, 1252, 850},
    {0x0C09, "EnglishAustralian", QLocale::English, QLocale::Australia, QLocale::AnyScript, 1252, 850},
    {0x0C0A, "Spanish", QLocale::Spanish, QLocale::Spain, QLocale::AnyScript, 1252, 850},
    {0x0C0C, "FrenchCanadian", QLocale::French, QLocale::Canada, QLocale::AnyScript, 1252, 850},
    {0x0C1A, "SerbianCyrillic", QLocale::Serbian, QLocale::Serbia, QLocale::CyrillicScript, 1251, 855},
    {0x1009, "EnglishCanadian", QLocale::English, QLocale::Canada, QLocale::AnyScript, 1252, 850},
    {0x100C, "FrenchSwiss", QLocale::French, QLocale::Switzerland, QLocale::AnyScript, 1252, 850},
};

// An unknown identifier is an internal error here, so callers with an identifier from outside
// should ask IsValidId first. The reference points into the constant table and stays valid.
const CLanguage& Find(TLanguageId id) {
  for (const CLanguage& l : kLanguages)
    if (l.id == id) return l;
  Qel::GenerateInternalError();
}

Qel::CUnicodeSet FromIcuSet(const USet* set) {
  Qel::CUnicodeSet result;
  // The count covers ranges of characters and, after them, strings.
  const int32_t ranges = uset_getItemCount(set);
  for (int32_t i = 0; i < ranges; ++i) {
    UChar32 start = 0, end = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Strings (multi-character exemplars) have length > 0 and are not single characters.
    if (uset_getItem(set, i, &start, &end, nullptr, 0, &status) != 0 || U_FAILURE(status)) continue;
    // A range wholly above U+FFFF is dropped and one that crosses it is cut: U+FFF0 to U+10010
    // would become U+FFF0 to U+FFFF.
    if (start > 0xFFFF) continue;
    result.Add(char16_t(start), char16_t(std::min<UChar32>(end, 0xFFFF)));
  }
  return result;
}

// Adds runs rather than single characters: if the predicate holds for A to Z, c stops at 0x41,
// last runs to 0x5A, one range is added and the search goes on at 0x5B. It tests the whole range
// up to U+FFFF, so callers keep the result.
template <class Predicate>
Qel::CUnicodeSet CharactersWhere(Predicate predicate) {
  Qel::CUnicodeSet set;
  // The counter is 32 bits wide on purpose: a char16_t would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (UChar32 c = 0; c <= 0xFFFF; ++c) {
    if (!predicate(c)) continue;
    UChar32 last = c;
    while (last < 0xFFFF && predicate(last + 1)) ++last;
    set.Add(char16_t(c), char16_t(last));
    c = last;
  }
  return set;
}

}  // namespace

namespace Languages {

const Qel::CArray<TLanguageId>& GetValidIds() {
  static const Qel::CArray<TLanguageId> ids = [] {
    Qel::CArray<TLanguageId> all;
    for (const CLanguage& l : kLanguages) all.Add(l.id);
    // Callers get ascending identifiers whatever the order of the table.
    std::sort(all.begin(), all.end());
    return all;
  }();
  return ids;
}

bool IsValidId(TLanguageId id) {
  for (const CLanguage& l : kLanguages)
    if (l.id == id) return true;
  return false;
}

// Compares with the table's key, such as "GermanSwiss", and not with the display name.
bool HasLanguageNamed(const Qel::CUnicodeString& name) {
  for (const CLanguage& l : kLanguages)
    if (name == l.name) return true;
  return false;
}

// An unknown name is an internal error; HasLanguageNamed tells beforehand.
TLanguageId GetId(const Qel::CUnicodeString& name) {
  for (const CLanguage& l : kLanguages)
    if (name == l.name) return l.id;
  Qel::GenerateInternalError();
}

Qel::CUnicodeString GetName(TLanguageId id) { return Find(id).name; }

// Builds language, script, territory and variant into one English text: 0x0807 gives "German
// (Switzerland)", 0x081A "Serbian, Latin (Serbia)" and 0x040A "Spanish (Spain, Traditional Sort)".
// The "User" row has no language to name and gives its key.
Qel::CUnicodeString GetDisplayName(TLanguageId id) {
  const CLanguage& l = Find(id);
  if (l.language == QLocale::AnyLanguage) return l.name;
  QString name = QLocale::languageToString(l.language);
  if (l.script != QLocale::AnyScript) name += QStringLiteral(", ") + QLocale::scriptToString(l.script);
  QString territory = QLocale::territoryToString(l.territory);
  if (l.variant) territory += QStringLiteral(", ") + QString::fromLatin1(l.variant);
  return name + QStringLiteral(" (") + territory + QStringLiteral(")");
}

// A Windows LCID with the default sort order equals the language identifier, so the number is
// returned as it is; the lookup only makes sure that it is known.
uint32_t GetLCID(TLanguageId id) { return Find(id).id; }

// The low 10 bits are the primary language, the bits above them the sublanguage: 0x0407 and 0x0C07
// both give 0x07. Croatian and Serbian share 0x1A, so this number alone does not tell them apart.
uint16_t GetPrimaryLanguage(TLanguageId id) { return uint16_t(Find(id).id & 0x3FF); }

// Type 0 asks for the ANSI code page and type 1 for the OEM one; other types are an internal
// error. The result can be 0, which callers have to expect.
int GetCodePage(TLanguageId id, int codePageType) {
  const CLanguage& l = Find(id);
  switch (codePageType) {
  case 0:
    return l.ansiCodePage;
  case 1:
    return l.oemCodePage;
  default:
    Qel::GenerateInternalError();
  }
}

// "User" follows the system locale at the time of the call; with AnyScript, Qt picks the usual
// script of the language and territory.
QLocale GetLocale(TLanguageId id) {
  const CLanguage& l = Find(id);
  if (l.language == QLocale::AnyLanguage) return QLocale::system();
  return QLocale(l.language, l.script, l.territory);
}

// An exact match of language and territory, and of script where the row has one, wins at once.
// Otherwise the first row of the same language is taken: English of New Zealand gives 0x0409. The
// result is 0 when the language is not in the table, which is unambiguous because no row has that
// identifier.
TLanguageId FindLanguageOfLocale(const QLocale& locale) {
  TLanguageId sameLanguage = 0;
  for (const CLanguage& l : kLanguages) {
    if (l.language != locale.language()) continue;
    if (l.territory == locale.territory() && (l.script == QLocale::AnyScript || l.script == locale.script()))
      return l.id;
    if (!sameLanguage) sameLanguage = l.id;
  }
  return sameLanguage;
}

TLanguageId GetSystemDefaultLanguage() {
  const TLanguageId id = FindLanguageOfLocale(QLocale::system());
  // A system language outside the table falls back to EnglishUnitedStates.
  return id ? id : TLanguageId(0x0409);
}

TLanguageId GetUserDefaultLanguage() {
  // QLocale() is the application's default locale, which QLocale::setDefault can change; until
  // then it equals the system's.
  const TLanguageId id = FindLanguageOfLocale(QLocale());
  return id ? id : TLanguageId(0x0409);
}

}  // namespace Languages

namespace LettersSets {

// The letters ICU lists as the standard exemplars of the language. For "User" this is the alphabet
// of the system locale.
Qel::CUnicodeSet GetAlphabet(TLanguageId id) {
  const QLocale locale = Languages::GetLocale(id);
  UErrorCode status = U_ZERO_ERROR;
  ULocaleData* data = ulocdata_open(locale.name().toUtf8().constData(), &status);
  if (U_FAILURE(status)) Qel::GenerateInternalError();
  // Exemplars are listed in lower case, so the case mappings are added to get the capitals as
  // well. Passing no set makes ICU create one, which has to be closed below.
  USet* set = ulocdata_getExemplarSet(data, nullptr, USET_ADD_CASE_MAPPINGS, ULOCDATA_ES_STANDARD, &status);
  // Closed before the status is checked, so the locale data is released on failure too; the set
  // does not depend on it.
  ulocdata_close(data);
  if (U_FAILURE(status) || !set) Qel::GenerateInternalError();
  Qel::CUnicodeSet alphabet = FromIcuSet(set);
  uset_close(set);
  return alphabet;
}

const Qel::CUnicodeSet& AssignedCharacters() {
  // Only the category "unassigned" is left out, so control characters, surrogates and private-use
  // characters are in the set.
  static const Qel::CUnicodeSet set = CharactersWhere([](UChar32 c) { return u_charType(c) != U_UNASSIGNED; });
  return set;
}

const Qel::CUnicodeSet& UppercaseLetters() {
  // Tests the general category, so titlecase letters such as U+01C5 are neither here nor in
  // LowercaseLetters.
  static const Qel::CUnicodeSet set = CharactersWhere([](UChar32 c) { return u_isupper(c) != 0; });
  return set;
}

const Qel::CUnicodeSet& LowercaseLetters() {
  static const Qel::CUnicodeSet set = CharactersWhere([](UChar32 c) { return u_islower(c) != 0; });
  return set;
}

// Digits of every script, not just 0 to 9: the Arabic-Indic ones, U+0660 to U+0669, are included,
// while superscripts and Roman numerals are not.
const Qel::CUnicodeSet& DecimalDigits() {
  static const Qel::CUnicodeSet set =
      CharactersWhere([](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; });
  return set;
}

}  // namespace LettersSets

}  // namespace Linvo
