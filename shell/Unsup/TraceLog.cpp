/*
 * Writes trace text as UTF-8 to one shared log object and chooses the icon and splash bitmap by
 * station type, with a default for types not listed.
 */
#include "Unsup/TraceLog.h"

void CTraceLogFile::WriteText(const Qel::CUnicodeString& text) {
  if (!IsOpen()) return;
  const QByteArray bytes = text.ToUtf8();
  Write(bytes.constData(), int(bytes.size()));
}

CTraceLogFile& GetTraceLog() {
  // Built on the first call, so it is ready whenever the first caller needs it.
  static CTraceLogFile log;
  return log;
}

int GetApplicationIconId(int stationType) {
  switch (stationType) {
  case 1:
    return 1172;
  case 2:
    return 2211;
  case 3:
    return 2210;
  case 4:
    return 2209;
  default:
    return 1050;
  }
}

Qel::CUnicodeString GetSplashBitmapName(int stationType) {
  switch (stationType) {
  case 2:
    return "IDB_PM_SPLASH_VERIF";
  case 3:
    return "IDB_PM_SPLASH_DATAVER";
  case 4:
    return "IDB_PM_SPLASH_SETUP";
  default:
    return "IDB_PM_SPLASH_MAIN";
  }
}
