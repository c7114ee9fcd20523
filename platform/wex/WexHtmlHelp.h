#pragma once
// The help object. The program names its help by a compiled-help file ("…\QuorvantStandAlone0.chm");
// here that name stands for a folder of HTML pages beside it, shown in the program's own help window
// (WexHelpWindow.h) with its contents, index and search.

#include "WexDefs.h"

#include "QelString.h"

#include <QUrl>
#include <functional>

namespace Wex {

class CHtmlHelp {
public:
  // Opens an address outside the program; answers whether it could be handed over.
  using TLauncher = std::function<bool(const QUrl&)>;

  enum TDisplayResult {
    HDR_Opened,       // the page went to the launcher
    HDR_PageMissing,  // the page is not there; nothing was opened
    HDR_NotLaunched,  // the page is there but the launcher refused it
  };

  // The newest help object alive becomes the current one; when it goes, the one before it is current again.
  CHtmlHelp();
  ~CHtmlHelp();
  CHtmlHelp(const CHtmlHelp&) = delete;
  CHtmlHelp& operator=(const CHtmlHelp&) = delete;

  static CHtmlHelp* GetCurrentHelp();
  // Returns the previous launcher. The default one shows a page of this computer in the help window and hands a
  // web address to the desktop's opener (xdg-open), quietly.
  static TLauncher SetLauncher(TLauncher launcher);
  // Hands an address that is not a help page (a web page) to the same launcher.
  static bool OpenAddress(const QUrl& url);

  void SetHelpFile(const Qel::CUnicodeString& path) { m_helpFile = path; }
  const Qel::CUnicodeString& GetHelpFile() const { return m_helpFile; }
  // The folder of the pages: the help file's folder and its name without the extension.
  Qel::CUnicodeString GetHelpFolder() const;

  // The browser has no owner window here; owner is taken so callers keep their calls.
  // index.html of the folder.
  TDisplayResult DisplayContents(HWND owner);
  // The keyword index, keywords.html?q=<keyword>. Without an index page nothing opens (the contents are
  // not the index).
  TDisplayResult DisplayKeyword(HWND owner, const Qel::CUnicodeString& keyword);
  // <topic>.html; the topic may name a subfolder ("Tutorial/tutorial_all").
  TDisplayResult DisplayTopic(HWND owner, const Qel::CUnicodeString& topic);

  // The local file of the page the last Display… call looked for.
  const Qel::CUnicodeString& GetLastPage() const { return m_lastPage; }

private:
  TDisplayResult Open(const Qel::CUnicodeString& page, const QString& query = {});

  Qel::CUnicodeString m_helpFile;
  Qel::CUnicodeString m_lastPage;
  CHtmlHelp* m_previous = nullptr;
};

}  // namespace Wex
