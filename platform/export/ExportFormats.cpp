/*
 * Turns dates and numbers into text by short format strings, and takes such strings apart into
 * separate settings; for dates it also puts them together again. Date formats are read by one
 * parser, used first to check the whole format and then to write it, so both passes step over the
 * same codes. A format or value that cannot be used gives nullopt rather than partial text.
 * Nothing is kept between calls but constant lists.
 */
#include "ExportFormats.h"

#include <QLocale>
#include <cmath>

namespace Export {

// These are not the only codes accepted: CodeAt also takes combinations absent here, such as "%#y"
// and "%%".
const QStringList& DateFormatCodes() {
  static const QStringList codes{"%c",  "%#c", "%x", "%#x", "%X",  "%y",  "%Y",  "%#m", "%m", "%b",  "%B",
                                 "%#d", "%d",  "%a", "%A",  "%#U", "%#j", "%#H", "%#M", "%M", "%#S", "%S"};
  return codes;
}

namespace {

// One code of the format at the position (just after the "%"): its letter and whether "#" came first; nullopt
// for anything that is no code.
struct CCode {
  QChar letter;
  bool noZeros = false;
  // Counts the "%" too: 2 for "%d", 3 for "%#d".
  int length = 0;
};
std::optional<CCode> CodeAt(const QString& format, qsizetype at) {
  CCode code;
  qsizetype i = at + 1;
  if (i < format.size() && format[i] == QLatin1Char('#')) {
    code.noZeros = true;
    ++i;
  }
  if (i >= format.size()) return std::nullopt;
  code.letter = format[i];
  code.length = int(i - at + 1);
  // "%%" is a literal percent sign; "%#%" falls through and is refused, as "%" is not among the
  // letters.
  if (code.letter == QLatin1Char('%') && !code.noZeros) return code;
  // "%H" (hours with a zero) is the export's too, though the dialog writes "%#H".
  static const QString letters = QStringLiteral("cxXyYmbBdaAUjHMS");
  if (!letters.contains(code.letter)) return std::nullopt;
  return code;
}

// The width is a minimum: 7 gives "07", or "007" at width 3, and plain "7" with noZeros.
QString Padded(int value, bool noZeros, int width = 2) {
  return noZeros ? QString::number(value) : QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

// The format must name a full date. The day of the year settles both day and month, so "%#j %Y"
// passes, while "%d.%m" fails for want of a year. One unknown code or a lone "%" at the end
// refuses it all.
bool IsDateExportFormat(const QString& format) {
  bool day = false, month = false, year = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%')) continue;
    const auto code = CodeAt(format, i);
    if (!code) return false;
    const char c = code->letter.toLatin1();
    day |= c == 'd' || c == 'c' || c == 'x' || c == 'j';
    month |= c == 'm' || c == 'b' || c == 'B' || c == 'c' || c == 'x' || c == 'j';
    year |= c == 'y' || c == 'Y' || c == 'c' || c == 'x';
    // One less than the length, because the loop's own step adds the last character.
    i += code->length - 1;
  }
  return day && month && year;
}

std::optional<QString> FormatDateValue(const QString& format, const QDateTime& value) {
  if (!IsDateExportFormat(format) || !value.isValid()) return std::nullopt;
  // The C locale keeps month and day names in English whatever the machine's settings.
  const QLocale c = QLocale::c();
  const QDate d = value.date();
  const QTime t = value.time();
  QString out;
  out.reserve(format.size() + 8);
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%')) {
      out += format[i];
      continue;
    }
    // Dereferenced without a test because IsDateExportFormat has already parsed the same codes at
    // the same positions.
    const CCode code = *CodeAt(format, i);
    i += code.length - 1;
    const bool nz = code.noZeros;
    switch (code.letter.toLatin1()) {
    case '%':
      out += QLatin1Char('%');
      break;
    case 'c':
      // For "c" and "x" the "#" picks the long form instead of dropping zeros.
      out += c.toString(value, nz ? QLocale::LongFormat : QLocale::ShortFormat);
      break;
    case 'x':
      out += c.toString(d, nz ? QLocale::LongFormat : QLocale::ShortFormat);
      break;
    case 'X':
      out += c.toString(t, QLocale::ShortFormat);
      break;
    case 'y':
      out += Padded(d.year() % 100, false);
      break;
    case 'Y':
      out += QString::number(d.year());
      break;
    case 'm':
      out += Padded(d.month(), nz);
      break;
    case 'b':
      out += c.monthName(d.month(), QLocale::ShortFormat);
      break;
    case 'B':
      out += c.monthName(d.month(), QLocale::LongFormat);
      break;
    case 'd':
      out += Padded(d.day(), nz);
      break;
    case 'a':
      out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
      break;
    case 'A':
      out += c.dayName(d.dayOfWeek(), QLocale::LongFormat);
      break;
    // Weeks begin on Sunday; the days before the year's first Sunday are week 0.
    case 'U':
      // Qt numbers Sunday 7, which the remainder turns into 0. If January 1 is a Monday, it gives
      // (1 + 6 - 1) / 7 = 0, and Sunday the 7th gives (7 + 6 - 0) / 7 = 1.
      out += Padded((d.dayOfYear() + 6 - (d.dayOfWeek() % 7)) / 7, nz);
      break;
    case 'j':
      out += Padded(d.dayOfYear(), nz, 3);
      break;
    case 'H':
      out += Padded(t.hour(), nz);
      break;
    case 'M':
      out += Padded(t.minute(), nz);
      break;
    case 'S':
      out += Padded(t.second(), nz);
      break;
    default:
      return std::nullopt;
    }
  }
  return out;
}

std::optional<CNumberFormatParts> SplitNumberFormat(const QString& format) {
  if (format.size() < 2) return std::nullopt;
  const QChar last = format.back();
  // isDigit also accepts digits of other scripts, which lie above '9' and would spoil the
  // subtraction below.
  if (!last.isDigit() || last.unicode() > '9') return std::nullopt;
  return CNumberFormatParts{format.left(format.size() - 1), last.unicode() - '0'};
}

// The last digit is the number of decimals and all before it the separator: ",2" means a comma and
// two decimals. Currency allows up to 4 decimals, other numbers 5.
bool IsNumberExportFormat(const QString& format, bool currency) {
  const auto parts = SplitNumberFormat(format);
  return parts && !parts->separator.isEmpty() && parts->precision <= (currency ? 4 : 5);
}

std::optional<QString> FormatNumberValue(const QString& format, double value) {
  const auto parts = SplitNumberFormat(format);
  if (!parts || parts->separator.isEmpty() || parts->precision > 5 || !std::isfinite(value)) return std::nullopt;
  const double scale = std::pow(10.0, parts->precision);
  // Rounds halves away from zero before the text is made, so 2.5 without decimals becomes 3.
  const double rounded = std::round(value * scale) / scale;
  QString text = QString::number(rounded, 'f', parts->precision);
  // A small negative such as -0.001 at two decimals rounds to negative zero; the sign is dropped
  // so that "0.00" is written.
  if (text == QLatin1String("-") + QString::number(0.0, 'f', parts->precision)) text.remove(0, 1);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot >= 0) text.replace(dot, 1, parts->separator);
  return text;
}

CDateFormatParts SplitDateFormat(const QString& format) {
  CDateFormatParts parts;
  const qsizetype bigY = format.indexOf(QLatin1String("%Y")), smallY = format.indexOf(QLatin1String("%y"));
  const qsizetype m = format.indexOf(QLatin1String("%m")), d = format.indexOf(QLatin1String("%d"));
  parts.fourDigitYear = bigY >= 0;
  // In "%y.%d.%m" the day stands at 3 and the year at 0, so this is false; with the day before the
  // month that gives order 3. The numbers match the rows in BuildDateFormat.
  const bool dayBeforeYear = (bigY >= 0 && d < bigY) || (smallY >= 0 && d < smallY);
  if (d < m)
    parts.order = dayBeforeYear ? 0 : 3;
  else
    parts.order = dayBeforeYear ? 1 : 2;
  // Takes the one character after a leading two-character code.
  if (format.size() > 2) parts.dateSeparator = format.mid(2, 1);
  const qsizetype hour = format.indexOf(QLatin1String("%#H"));
  if (hour < 0) {
    parts.time = 0;
    parts.timeSeparator = QStringLiteral(":");
  } else {
    parts.time = format.contains(QLatin1String("%S")) ? 2 : 1;
    if (hour + 3 < format.size()) parts.timeSeparator = format.mid(hour + 3, 1);
  }
  return parts;
}

QString BuildDateFormat(const CDateFormatParts& parts) {
  static const char* const orders[] = {"%d.%m.%y", "%m.%d.%y", "%y.%m.%d", "%y.%d.%m"};
  QString date = QString::fromLatin1(orders[parts.order >= 0 && parts.order < 4 ? parts.order : 0]);
  // Done before the separators go in, so that a "y" in one of them is not capitalised.
  if (parts.fourDigitYear) date.replace(QLatin1Char('y'), QLatin1Char('Y'));
  date.replace(QLatin1Char('.'), parts.dateSeparator);
  if (parts.time == 1 || parts.time == 2) {
    QString time = parts.time == 1 ? QStringLiteral("%#H:%M") : QStringLiteral("%#H:%M:%S");
    time.replace(QLatin1Char(':'), parts.timeSeparator);
    // The time joins only after the date's dots are replaced, so a dot as time separator survives.
    // Order 1 with a four-digit year, "/", time 1 and ":" gives "%m/%d/%Y %#H:%M".
    date += QLatin1Char(' ') + time;
  }
  return date;
}

}  // namespace Export
