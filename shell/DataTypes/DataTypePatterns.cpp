// The languages the data-type settings build for a field: number, currency and date languages, their expressions
// in the engine's regular-expression dialect, and the date formats and samples the page describes.

#include "DataTypes/DataTypeSettings.h"

#include "EngineRegExp.h"
#include "Linvo.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"

#include <QLocale>
#include <algorithm>
#include <map>
#include <mutex>

using namespace FormsController;

namespace DataTypes {

namespace {

QString Quoted(const QString& text) { return QStringLiteral("\"") + text + QStringLiteral("\""); }

// Compares case as well, so callers lower the case first if it should not count. "june" and "juni"
// share 3 characters.
int CommonPrefix(const QString& a, const QString& b) {
  int n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

uint16_t LanguageIdNamed(const char* name) { return Linvo::Languages::GetId(name); }

}  // namespace

// ---------------------------------------------------------------------------------------------- numbers

QString BuildNumberPattern(bool integerOnly) {
  // The pattern is put together from an optional sign, digit groups, an optional fraction and an
  // optional percent sign. "-1,234.56%" is read as "-", "1", the group ",234", the fraction ".56"
  // and "%". With integerOnly the fraction is left out, while groups and percent stay.
  QString pattern = QStringLiteral("[+\\-]{-1}[\\s]{-}");
  // Digit groups of three after up to three leading digits, each group after one separator of its own.
  pattern += QStringLiteral("[0-9]{-3}(%0{-1}([0-9]{3})){-}").replace(QStringLiteral("%0"), QStringLiteral("[.,'\\s]"));
  if (!integerOnly)
    pattern += QStringLiteral("(%0)").replace(QStringLiteral("%0"), QStringLiteral("[.,\\s\\-=]([0-9]{0-})")) +
               QStringLiteral("{-1}");
  pattern +=
      QStringLiteral("(%0)").replace(QStringLiteral("%0"), QStringLiteral("[\\s]{-}[%]")) + QStringLiteral("{-1}");
  return pattern;
}

// Must hold each character that BuildNumberPattern admits; the space stands for its \s.
QString NumberAlphabet() { return QStringLiteral("0123456789.,'-= %+"); }

namespace {
// Compares the two as sets: order and repeats do not count, so "0120" equals "210".
bool SameCharacters(const QString& a, const QString& b) {
  QString x = a, y = b;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  y.erase(std::unique(y.begin(), y.end()), y.end());
  return x == y;
}
}  // namespace

// The expression has three sources: built anew when the integer choice is defined, otherwise taken
// from the current number language, otherwise left empty. NeedsNewNumberLanguage reports an empty
// expression as in need of replacement.
CFieldLanguage CreateNumberLanguage(uint16_t id, bool integerOnly, bool integerOnlyDefined,
                                    const std::optional<CFieldLanguage>& current, bool fieldInteger) {
  CFieldLanguage language;
  language.alphabet = NumberAlphabet();
  if (integerOnlyDefined) {
    language.expression = BuildNumberPattern(integerOnly);
  } else if (current && current->contentType == LCT_Number) {
    // A group holds no expression of its own: the pattern follows the field's own integer flag.
    language.expression = current->group ? BuildNumberPattern(fieldInteger) : current->expression;
  }
  language.languageId = id;
  language.contentType = LCT_Number;
  return language;
}

// A stored language is kept only if it is the field's own, is no group, has the field's language
// id, and matches both the pattern and the alphabet built here.
bool CNumberDataTypeSettings::NeedsNewNumberLanguage(ITemplateNode* node) const {
  const std::optional<CFieldLanguage> language = GetFieldLanguage(node);
  if (!language || !language->fieldLanguage || language->group) return true;
  if (language->languageId != FieldLanguageId(node)) return true;
  // The expressions are compared as text, so any change to BuildNumberPattern, even one that
  // matches the same values, makes stored languages count as outdated.
  if (language->expression.isEmpty() || language->expression != BuildNumberPattern(m_integer)) return true;
  return !SameCharacters(language->alphabet, NumberAlphabet());
}

// ---------------------------------------------------------------------------------------------- currency

QString GetCurrencyLanguageName(uint16_t id) {
  struct CRow {
    const char* language;
    const char* currency;
  };
  static const CRow rows[] = {
      {"EnglishUnitedStates", "English_US_Currency_ByDigits"},
      {"EnglishUnitedKingdom", "English_US_Currency_ByDigits"},
      {"Bulgarian", "Bulgarian_Currency_ByDigits"},
      {"Croatian", "Croatian_Currency_ByDigits"},
      {"Czech", "Czech_Currency_ByDigits"},
      {"French", "French_Currency_ByDigits"},
      {"GermanStandard", "German_Currency_ByDigits"},
      {"Greek", "Greek_Currency_ByDigits"},
      {"Hungarian", "Hungarian_Currency_ByDigits"},
      {"Italian", "Italian_Currency_ByDigits"},
      {"Polish", "Polish_Currency"},
      {"Russian", "Russian_Currency_ByDigits"},
      {"Slovak", "Slovak_Currency_ByDigits"},
      {"Ukrainian", "Ukrainian_Currency_ByDigits"},
  };
  // The ids are resolved once.
  static const std::vector<std::pair<uint16_t, QString>> table = [] {
    std::vector<std::pair<uint16_t, QString>> out;
    for (const CRow& row : rows) out.emplace_back(LanguageIdNamed(row.language), QString::fromLatin1(row.currency));
    return out;
  }();
  for (const auto& [language, currency] : table)
    if (language == id) return currency;
  return QStringLiteral("Neutral_Currency_International");
}

// The English and the neutral names do not count, as neither stands for a single language id.
bool HasOwnCurrencyLanguage(uint16_t id) {
  const QString name = GetCurrencyLanguageName(id);
  return name != QLatin1String("English_US_Currency_ByDigits") &&
         name != QLatin1String("Neutral_Currency_International");
}

CFieldLanguage CreateCurrencyLanguage(uint16_t id) {
  const QString name = GetCurrencyLanguageName(id);
  const CFieldLanguage* prototype = FindProjectLanguageByName(name);
  // The project must already hold the named language; there is no fallback if it does not.
  if (!prototype) Qel::GenerateInternalError();
  CFieldLanguage language;
  if (name != QLatin1String("English_US_Currency_ByDigits")) {
    language = *prototype;
  } else {
    const CFieldLanguage* uk = FindProjectLanguageByName(QStringLiteral("English_UK_Currency_ByDigits"));
    if (!uk) Qel::GenerateInternalError();
    // The English case is a group whose members are copies of both prototypes, so amounts of
    // either kind can be read.
    language.group = true;
    language.members = {*prototype, *uk};
  }
  language.fieldLanguage = true;
  language.contentType = LCT_Currency;
  return language;
}

bool NeedsNewCurrencyLanguage(const std::optional<CFieldLanguage>& language, uint16_t id) {
  // For this id CreateCurrencyLanguage builds a group, so an existing group is enough.
  if (id == LanguageIdNamed("EnglishUnitedStates")) return !language || !language->group;
  if (!language || language->group) return true;
  if (language->languageId == id) return false;
  // With differing ids a new language is needed only if one side has a currency language of its
  // own. Going from German to an id outside the table needs one; going between two ids outside the
  // table does not, since both use the neutral language.
  return HasOwnCurrencyLanguage(id) || HasOwnCurrencyLanguage(language->languageId);
}

// ---------------------------------------------------------------------------------------------- date formats

uint32_t DateOrderOf(const QLocale& locale) {
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  const qsizetype day = format.indexOf(u'd'), month = format.indexOf(u'M'), year = format.indexOf(u'y');
  if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month)) return 2;
  if (month >= 0 && day >= 0 && month < day) return 1;
  return 0;
}

QLocale InterfaceLocale() {
  const QLocale own(Qel::GetCurrentLanguageCode().Q());
  const QLocale system = QLocale::system();
  // When the languages agree the system's locale wins, because it carries the user's regional
  // order: an English interface on a British system keeps the day first.
  return system.language() == own.language() ? system : own;
}

TDateTimeFormat MakeDateFormat(uint32_t order, bool monthName, bool weekday, bool time) {
  TDateTimeFormat f;
  // Both values have the three low bits set, which GetDatePicture and BuildDatePart require.
  f.flags = monthName ? 0x707 : 0x107;
  if (weekday) f.flags |= DTF_Weekday;
  if (time) f.flags |= DTF_Hours | DTF_Minutes;
  f.order = order;
  f.dateSeparator = u'-';
  f.timeSeparator = u':';
  return f;
}

// Order and separator come from the first format alone, while month name, weekday and time are
// switched on by any format that is not excluded. With no formats the result is order 0 with a
// dot.
TDateTimeFormat MergeDateFormats(const Qel::CArray<TDateTimeFormat>& formats) {
  TDateTimeFormat summary;
  summary.flags = 0x107;
  summary.order = formats.empty() ? 0 : formats[0].order;
  // The field's own separator is kept: the user chose it, and the field's dates are shown with it.
  summary.dateSeparator = formats.empty() || !formats[0].dateSeparator ? u'.' : formats[0].dateSeparator;
  summary.timeSeparator = u':';
  for (TDateTimeFormat f : formats) {
    // Bits the summary does not speak of are left out before merging.
    f.flags &= ~DTF_Ignored;
    if (!(f.flags & DTF_MonthName)) f.flags &= ~DTF_FullMonthName;
    if (f.excluded) continue;
    summary.flags |= f.flags & (DTF_MonthName | DTF_Weekday);
    // Either bit turns on both, since GetTimePicture and BuildTimePart need the pair.
    if (f.flags & (DTF_Hours | DTF_Minutes)) summary.flags |= DTF_Hours | DTF_Minutes;
  }
  return summary;
}

// Builds a picture in Qt's date notation. Order 1 with "/", a four-digit year and no month name
// gives "MM/dd/yyyy". The three low flag bits must be set, and an order above 2 is an internal
// error.
QString GetDatePicture(const TDateTimeFormat& f) {
  if ((f.flags & 0x7) != 0x7) Qel::GenerateInternalError();
  QString picture;
  if (f.flags & DTF_Weekday) picture += QStringLiteral("dddd ");
  const QString day = QStringLiteral("dd");
  const QString month = (f.flags & DTF_MonthName)
                            ? ((f.flags & DTF_FullMonthName) ? QStringLiteral("MMMM") : QStringLiteral("MMM"))
                            : QStringLiteral("MM");
  const QString year = (f.flags & DTF_FourDigitYear) ? QStringLiteral("yyyy") : QStringLiteral("yy");
  const QString sep(QChar(f.dateSeparator));
  switch (f.order) {
  case 0:
    return picture + day + sep + month + sep + year;
  case 1:
    return picture + month + sep + day + sep + year;
  case 2:
    return picture + year + sep + month + sep + day;
  default:
    Qel::GenerateInternalError();
  }
}

QString GetTimePicture(const TDateTimeFormat& f) {
  if ((f.flags & (DTF_Hours | DTF_Minutes)) != (DTF_Hours | DTF_Minutes)) Qel::GenerateInternalError();
  const QString sep(QChar(f.timeSeparator));
  // Qt reads "hh" as a 12-hour value only if the picture also has "AP"; "HH" counts to 23 in
  // either case.
  QString picture = (f.flags & DTF_24Hours) ? QStringLiteral("HH") : QStringLiteral("hh");
  picture += sep + QStringLiteral("mm");
  if (f.flags & DTF_Seconds) picture += sep + QStringLiteral("ss");
  if (f.flags & DTF_AmPm) picture += QStringLiteral(" AP");
  return picture;
}

// Each option multiplies the list: 2 formats, 6 with month names, 12 with weekdays as well, and 48
// with time, because the 12 stay and each gets 3 timed variants.
std::vector<TDateTimeFormat> BuildSampleFormats(uint32_t order, bool monthName, bool weekday, bool time) {
  std::vector<uint32_t> flags = {0x7, 0x107};
  if (monthName)
    for (uint32_t f : {0x607u, 0x707u, 0x207u, 0x307u}) flags.push_back(f);
  if (weekday) {
    const size_t n = flags.size();
    // The bound is the size taken before the loop, so the entries appended here are not extended
    // again.
    for (size_t i = 0; i < n; ++i) flags.push_back(flags[i] | DTF_Weekday);
  }
  std::vector<TDateTimeFormat> out;
  for (uint32_t f : flags) {
    TDateTimeFormat record;
    record.flags = f;
    record.order = order;
    record.dateSeparator = u'/';
    record.timeSeparator = u':';
    out.push_back(record);
  }
  if (time) {
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
      for (uint32_t t : {0xF0000u, 0x1030000u, 0x1070000u}) {
        // A copy, not a reference: push_back may move the vector's storage.
        TDateTimeFormat record = out[i];
        record.flags |= t;
        out.push_back(record);
      }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------- date patterns

QString MakeLetterClassBody(const std::vector<char16_t>& letters) {
  std::vector<char16_t> sorted = letters;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  QString body;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (j > i)
      body += QChar(sorted[i]) + QStringLiteral("-") + QChar(sorted[j]);
    else
      body += QChar(sorted[i]);
    i = j + 1;
  }
  return body;
}

// Two single characters become a class such as [ab], two empty texts give nothing, and other pairs
// become a quoted alternation. If just one is empty, the alternation lets the other be absent.
QString BuildAlternatives(const QString& a, const QString& b) {
  if (a.size() == 1 && b.size() == 1) return QStringLiteral("[") + a + b + QStringLiteral("]");
  if (a.isEmpty() && b.isEmpty()) return {};
  return QStringLiteral("(") + Quoted(a) + QStringLiteral("|") + Quoted(b) + QStringLiteral(")");
}

// Matches any of three endings, taking out what x and y have in common: "abc" and "abd" with an
// empty z give ("ab"[cd]).
QString BuildThreeFormsPattern(QString x, QString y, const QString& z) {
  // Has to be worked out before x and y lose their common prefix below.
  const bool zApart = !z.isEmpty() && z != x && z != y;
  const int q = CommonPrefix(x, y);
  QString r;
  if (q == 0) {
    r = BuildAlternatives(x, y);
  } else {
    r = Quoted(x.left(q));
    x.remove(0, q);
    y.remove(0, q);
    const QString rest = BuildAlternatives(x, y);
    if (!rest.isEmpty()) r = QStringLiteral("(") + r + rest + QStringLiteral(")");
  }
  if (r.isEmpty()) return {};
  if (zApart) r = QStringLiteral("(") + Quoted(z) + QStringLiteral("|") + r + QStringLiteral(")");
  return r;
}

// Covers a month's full name, its form after a day and its abbreviation, sharing the beginning
// common to all three. "January", "January" and "Jan" share "jan" and give
// ([jJ]"an"("uary"{-1}))|("JAN"("UARY"{-1})): small letters with either first letter, or capitals
// throughout.
QString BuildMonthNamePattern(QString full, QString afterDay, QString abbreviation) {
  full = full.toLower();
  afterDay = afterDay.toLower();
  abbreviation = abbreviation.toLower();
  const int p = std::min(CommonPrefix(abbreviation, full), CommonPrefix(abbreviation, afterDay));
  const QString prefix = abbreviation.left(p);
  full.remove(0, p);
  afterDay.remove(0, p);
  abbreviation.remove(0, p);
  QString head;
  if (!prefix.isEmpty()) {
    head = QStringLiteral("[") + prefix[0] + prefix[0].toUpper() + QStringLiteral("]");
    if (prefix.size() > 1) head += Quoted(prefix.mid(1));
  }
  QString r = BuildThreeFormsPattern(full, afterDay, abbreviation);
  // The abbreviation is wholly contained in the prefix, so the ending becomes optional and "Jan"
  // matches without "uary".
  if (abbreviation.isEmpty() && !prefix.isEmpty() && !r.isEmpty())
    r = QStringLiteral("(") + r + QStringLiteral("{-1}") + QStringLiteral(")");
  const QString lower = head + r;
  // The case is raised on the finished pattern, so it must hold no letter escapes: \s would become
  // \S.
  const QString upper = ((prefix.isEmpty() ? QString() : Quoted(prefix)) + r).toUpper();
  return QStringLiteral("(") + lower + QStringLiteral(")") + QStringLiteral("|") + QStringLiteral("(") + upper +
         QStringLiteral(")");
}

QString BuildMonthPart(uint16_t languageId, bool byName) {
  const QString numeric = QStringLiteral("(([0-1]{-1})[0-9])");
  if (!byName) return QStringLiteral("(") + numeric + QStringLiteral(")");
  // An unknown language id falls back to American English names instead of failing.
  const QLocale locale = Linvo::Languages::IsValidId(languageId) ? Linvo::Languages::GetLocale(languageId)
                                                                 : QLocale(QLocale::English, QLocale::UnitedStates);
  QStringList full, abbreviations, afterDay;
  for (int month = 1; month <= 12; ++month) {
    const QString name = locale.standaloneMonthName(month, QLocale::LongFormat);
    if (!name.isEmpty()) full << name;
    const QString shortName = locale.monthName(month, QLocale::ShortFormat);
    if (!shortName.isEmpty()) abbreviations << shortName;
    // Some languages inflect the month after a day number. Formatting a whole date yields that
    // form, and cutting the two day digits leaves the name; the year has no effect.
    const QString withDay = locale.toString(QDate(2000, month, 1), QStringLiteral("ddMMMM"));
    if (withDay.size() > 2) afterDay << withDay.mid(2);
  }
  // Empty names were left out of each list separately, so differing lengths would pair the forms
  // of different months below.
  if (full.size() != abbreviations.size() || full.size() != afterDay.size()) Qel::GenerateInternalError();
  QString s;
  for (int i = 0; i < full.size(); ++i) {
    if (!s.isEmpty()) s += QStringLiteral("|");
    s += BuildMonthNamePattern(full[i], afterDay[i], abbreviations[i]);
  }
  if (!s.isEmpty()) s += QStringLiteral("|");
  // Digits stay allowed next to the names, so a field with month names still accepts "05".
  s += numeric;
  return QStringLiteral("(") + s + QStringLiteral(")");
}

QString BuildTimePart(const TDateTimeFormat& summary, const QString& classBody) {
  // Empty means no time; BuildDateTimePattern then leaves the date on its own.
  if ((summary.flags & (DTF_Hours | DTF_Minutes)) != (DTF_Hours | DTF_Minutes)) return {};
  QString separator(QChar(summary.timeSeparator));
  // A backslash would otherwise escape the closing quote of the quoted separator.
  if (separator == QLatin1String("\\")) separator = QStringLiteral("\\\\");
  const QString sep = QStringLiteral("[\\s]{0-}") + Quoted(separator) + QStringLiteral("[\\s]{0-}");
  // The hours' alternatives are one group: unbracketed, their "|" would split the whole date-and-time expression.
  QString t = QStringLiteral("(([0-2]{-1}[0-9])|[0-1]{-1}[0-9])") + sep + QStringLiteral("[0-5]{-1}[0-9]");
  // The seconds are optional, and so is the word after them, such as an am or pm mark. That word
  // may be any run of the locale's letters and needs a space before it.
  t += QStringLiteral("((") + sep + QStringLiteral("[0-5]{-1}[0-9]") + QStringLiteral("){-1})");
  t += QStringLiteral("(([\\s]{1-}") + QStringLiteral("[%0]{1-}").replace(QStringLiteral("%0"), classBody) +
       QStringLiteral("){-1})");
  return t;
}

QString BuildDatePart(const TDateTimeFormat& summary, uint16_t languageId, const QString& classBody) {
  if ((summary.flags & 0x7) != 0x7) Qel::GenerateInternalError();
  QString part;
  // The weekday is any word of the locale's letters followed by a space; it is not compared with
  // the names of the days.
  if (summary.flags & DTF_Weekday)
    part += QStringLiteral("[%0]{1-}").replace(QStringLiteral("%0"), classBody) + QStringLiteral("[\\s]{1-}");
  const QString day = QStringLiteral("(([0-3]{-1})[0-9])");
  const QString month = BuildMonthPart(languageId, summary.flags & DTF_MonthName);
  // Either four digits beginning with 1 or 2, or two digits: "1999" and "24" both match.
  const QString year = QStringLiteral("(([1-2]([0-9]{3}))|([0-9]{2}))");
  // Accepts each of these separators whatever the summary's own is, and the two places are
  // independent, so "12.05/2024" matches as well.
  const QString sep = QStringLiteral("[./\\-\\u20\\\\]");
  switch (summary.order) {
  case 0:
    return part + day + sep + month + sep + year;
  case 1:
    return part + month + sep + day + sep + year;
  case 2:
    return part + year + sep + month + sep + day;
  default:
    Qel::GenerateInternalError();
  }
}

// Joins the date part and, if the summary has time, the time part after at least one space. Only
// the letters of the locale's alphabet go into the class for weekdays and day-time marks; its
// other characters are dropped.
QString BuildDateTimePattern(const TDateTimeFormat& summary, uint16_t languageId, const QString& localeAlphabet) {
  std::vector<char16_t> letters;
  const Qel::CUnicodeSet& upper = Linvo::LettersSets::UppercaseLetters();
  const Qel::CUnicodeSet& lower = Linvo::LettersSets::LowercaseLetters();
  for (QChar c : localeAlphabet)
    if (upper.Has(c.unicode()) || lower.Has(c.unicode())) letters.push_back(c.unicode());
  const QString body = MakeLetterClassBody(letters);
  QString d = BuildDatePart(summary, languageId, body);
  const QString t = BuildTimePart(summary, body);
  if (!t.isEmpty()) d = d + QStringLiteral("[\\s]{1-}") + t;
  d = QStringLiteral("(") + d + QStringLiteral(")");
  // Besides a date, the expression accepts a value made of one separator written twice, with or
  // without a space between, such as "//" or "- -".
  return QStringLiteral(
             "(([\\\\])(|[\\u20])([\\\\]))|(([\\/])(|[\\u20])([\\/]))|(([\\.])(|[\\u20])([\\.]))|"
             "(([\\-])(|[\\u20])([\\-]))|(([\\:])(|[\\u20])([\\:]))") +
         QStringLiteral("|") + d;
}

// Digits come first, then the other characters sorted and without repeats. The five fixed ones are
// the separators BuildDatePart accepts; the locale's characters are added only when the format has
// a month name, a weekday or a day-time mark.
QString GetDateAlphabet(const TDateTimeFormat& summary, const QString& localeAlphabet) {
  std::vector<char16_t> extra = {u'.', u'/', u'\\', u'-', u' '};
  if ((summary.flags & (DTF_Hours | DTF_Minutes)) == (DTF_Hours | DTF_Minutes)) extra.push_back(summary.timeSeparator);
  if (summary.flags & (DTF_AmPm | DTF_MonthName | DTF_Weekday))
    for (QChar c : localeAlphabet) extra.push_back(c.unicode());
  std::sort(extra.begin(), extra.end());
  extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
  QString alphabet = QStringLiteral("0123456789");
  for (char16_t c : extra) alphabet += QChar(c);
  return alphabet;
}

QString GetLocaleAlphabet(uint16_t languageId) {
  // The id must be valid here; there is no fallback like the one in BuildMonthPart.
  if (!Linvo::Languages::IsValidId(languageId)) Qel::GenerateInternalError();
  QString alphabet;
  const Qel::CUnicodeSet letters = Linvo::LettersSets::GetAlphabet(languageId);
  // The counter is wider than a UTF-16 unit, so a range that ends at 0xFFFF still ends the loop.
  for (const auto& [first, last] : letters.Ranges())
    for (uint c = first; c <= last; ++c) alphabet += QChar(char16_t(c));
  return alphabet;
}

// An expression passes only if it compiles and the compiled text then parses as valid. An
// exception from the engine counts as a failure, and that answer is kept too.
bool CompilesAsRegularExpression(const QString& expression) {
  // The same expression is asked for again by every field of a language and format: the answer is kept.
  static std::mutex guard;
  static std::map<QString, bool> known;
  {
    // The lock is not held while compiling, so a slow expression does not block other threads. Two
    // threads may compile the same one, and both store their answer under the same key.
    std::lock_guard lock(guard);
    if (auto it = known.find(expression); it != known.end()) return it->second;
  }
  bool ok = true;
  try {
    Qel::CPtr<IRegExpCompiler> compiler = Qel::CreateObject<IRegExpCompiler>("RegExpCompiler");
    Qel::CUnicodeSet literals, members, excluded;
    const Qel::CUnicodeString compiled =
        compiler->Compile(expression, RXO_WHOLE_VALUE, nullptr, literals, members, excluded, 0);
    ok = compiler->ParseCompiledText(compiled, literals, members, excluded, 0)->IsValid();
  } catch (const Qel::CException&) {
    ok = false;
  }
  std::lock_guard lock(guard);
  // Keeps the store bounded: once it holds more than 256 answers it is emptied, and expressions
  // still in use are compiled again when next asked for.
  if (known.size() > 256) known.clear();
  known[expression] = ok;
  return ok;
}

}  // namespace DataTypes
