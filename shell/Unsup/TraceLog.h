#pragma once
// The trace log of start-up, shut-down and project opening, and the station's splash and icon choice.
//
// The log is one object for the whole run whose file nobody opens, so whatever is handed to it is dropped:
// no file is created and nothing is shown.

#include "QelFile.h"
#include "QelString.h"

class CTraceLogFile : public Qel::CFile {
public:
  // Appends the text while the file is open.
  void WriteText(const Qel::CUnicodeString& text);
};

CTraceLogFile& GetTraceLog();

// Callers pass one text per call and then a separate "\r\n". Arguments are formatted only while the log
// is open, so a "%" in a caller's text can do no harm.
template <class... Args>
void WriteTraceLog(const Qel::CUnicodeString& format, const Args&... args) {
  CTraceLogFile& log = GetTraceLog();
  if (!log.IsOpen()) return;
  Qel::CUnicodeString text = format;
  (text.SubstParam(args), ...);
  log.WriteText(text);
}

// Resource id of the application icon and key of the splash bitmap of a station type.
int GetApplicationIconId(int stationType);
Qel::CUnicodeString GetSplashBitmapName(int stationType);
