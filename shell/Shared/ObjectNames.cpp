/*
 * Trims and tests object names; both functions trim in the same way, so a checked name is valid in
 * the form in which it is kept.
 */
#include "Shared/ObjectNames.h"

#include "QelMessage.h"

#include <QString>

Qel::CUnicodeString NormalizeObjectName(const Qel::CUnicodeString& name) { return name.Q().trimmed(); }

// Length is tested after trimming, in UTF-16 units: 255 letters between blanks pass, 256 do not. A
// tab inside the name is refused as a control character, while one at either end is trimmed away.
TObjectNameCheck CheckObjectName(const Qel::CUnicodeString& name) {
  const QString trimmed = name.Q().trimmed();
  if (trimmed.isEmpty() || trimmed.size() > MaxObjectNameLength) return ONC_BadLength;
  // "." and ".." would name a folder's own entries wherever a name becomes part of a path.
  if (trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) return ONC_BadCharacters;
  static const QString forbidden = QStringLiteral("\\|/?\"'[]:;*<>");
  for (const QChar c : trimmed)
    if (forbidden.contains(c) || c.category() == QChar::Other_Control) return ONC_BadCharacters;
  return ONC_Valid;
}

Qel::CUnicodeString GetObjectNameLengthMessage() {
  return Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("1"),
                       Qel::CUnicodeString::FromInt(MaxObjectNameLength));
}
