/*
 * Converts a rebar band position to its stored text and back; flags are written as 1 or 0, and any
 * nonzero number reads as true.
 */
#include "Services/SettingsBase.h"

#include <QRegularExpression>

Qel::CUnicodeString Qel::CSetupTextForm<CReBarBandPosition>::ToText(const CReBarBandPosition& v) {
  return QStringLiteral("[%1 %2 %3 %4]").arg(v.id).arg(v.width).arg(v.visible ? 1 : 0).arg(v.lineBreak ? 1 : 0);
}

bool Qel::CSetupTextForm<CReBarBandPosition>::FromText(const CUnicodeString& text, CReBarBandPosition& v) {
  static const QRegularExpression form(QStringLiteral("^\\[\\s*(-?\\d+)\\s+(-?\\d+)\\s+(-?\\d+)\\s+(-?\\d+)\\s*\\]$"));
  const QRegularExpressionMatch match = form.match(text.Q().trimmed());
  if (!match.hasMatch()) return false;
  bool ok[4] = {};
  const int numbers[4] = {match.captured(1).toInt(&ok[0]), match.captured(2).toInt(&ok[1]),
                          match.captured(3).toInt(&ok[2]), match.captured(4).toInt(&ok[3])};
  // The pattern accepts digit runs too long for an int, such as 99999999999, and toInt reports
  // them here. On failure v stays unchanged.
  for (bool b : ok) {
    if (!b) return false;
  }
  v = {numbers[0], numbers[1], numbers[2] != 0, numbers[3] != 0};
  return true;
}
