#pragma once
// How a mapped date, number or currency value is written when its field mapping carries an export format.
//
// Date formats are made of codes ("%d", "%#m", "%Y" ...; "#" after the percent sign drops leading zeros) and
// literal text between them; number formats are the decimal separator followed by the precision ("," then "3").

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace Export {

inline constexpr const char* DefaultDateExportFormat = "%d.%m.%y %#H:%M:%S";
inline constexpr const char* DefaultNumberExportFormat = ",3";

// The codes a date format may hold, in the order their names replace them in a shown format: a code with "#" comes
// before the one without it, so that "%#d" is never read as "%d" after a "#".
const QStringList& DateFormatCodes();

// Whether the text is a date format: only known codes (a "%" followed by anything else is refused), and a day, a
// month and a year among them. A format built by the date format dialog always is.
bool IsDateExportFormat(const QString& format);
// Whether the text is a number format: a separator of at least one character, then one precision digit 0 to 5
// (0 to 4 for currency).
bool IsNumberExportFormat(const QString& format, bool currency);

// The date written in the format; a format that is not one gives nullopt.
std::optional<QString> FormatDateValue(const QString& format, const QDateTime& value);
// The number written with the format's separator and precision (rounded half away from zero).
std::optional<QString> FormatNumberValue(const QString& format, double value);

// The parts of a number format: separator and precision; nullopt when its last character is no digit.
struct CNumberFormatParts {
  QString separator;
  int precision = 0;
};
std::optional<CNumberFormatParts> SplitNumberFormat(const QString& format);

// What the date format dialog edits: the order of day, month and year (0 d.m.y, 1 m.d.y, 2 y.m.d, 3 y.d.m),
// the year's digits, the separators and the time (0 none, 1 hours and minutes, 2 with seconds).
struct CDateFormatParts {
  int order = 0;
  bool fourDigitYear = false;
  QString dateSeparator = QStringLiteral(".");
  int time = 2;
  QString timeSeparator = QStringLiteral(":");
  friend bool operator==(const CDateFormatParts&, const CDateFormatParts&) = default;
};
// Reads the parts a format was built from; a format too short for its separators keeps the defaults' ones.
CDateFormatParts SplitDateFormat(const QString& format);
QString BuildDateFormat(const CDateFormatParts& parts);

}  // namespace Export
