#include "WexHtmlHelp.h"

#include "WexHelpWindow.h"

#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>

namespace Wex {

namespace {

CHtmlHelp*& currentHelp() {
  static CHtmlHelp* current = nullptr;
  return current;
}

// A web address goes to the desktop's opener, whose own words (a browser or a session bus it could not start) go
// nowhere near the user: the program says itself when an address could not be handed over.
bool LaunchOnDesktop(const QUrl& url) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return false;
  QProcess process;
  process.setProgram(opener);
  process.setArguments({url.toString(QUrl::FullyEncoded)});
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

CHtmlHelp::TLauncher& launcher() {
  // Help pages open in the program's own help window; only what is not a page of this computer leaves it.
  static CHtmlHelp::TLauncher l = [](const QUrl& url) {
    if (url.isLocalFile()) return CHelpWindow::Instance()->ShowPage(url);
    return LaunchOnDesktop(url);
  };
  return l;
}

}  // namespace

CHtmlHelp::CHtmlHelp() : m_previous(currentHelp()) { currentHelp() = this; }

CHtmlHelp::~CHtmlHelp() {
  // Objects may end in any order: unlink this one from the chain wherever it sits.
  if (currentHelp() == this) {
    currentHelp() = m_previous;
    return;
  }
  for (CHtmlHelp* h = currentHelp(); h; h = h->m_previous) {
    if (h->m_previous == this) {
      h->m_previous = m_previous;
      return;
    }
  }
}

CHtmlHelp* CHtmlHelp::GetCurrentHelp() { return currentHelp(); }

bool CHtmlHelp::OpenAddress(const QUrl& url) { return launcher() && launcher()(url); }

CHtmlHelp::TLauncher CHtmlHelp::SetLauncher(TLauncher l) {
  TLauncher previous = std::move(launcher());
  launcher() = std::move(l);
  return previous;
}

Qel::CUnicodeString CHtmlHelp::GetHelpFolder() const {
  const QFileInfo file(m_helpFile.Q());
  return QDir(file.path()).filePath(file.completeBaseName());
}

CHtmlHelp::TDisplayResult CHtmlHelp::DisplayContents([[maybe_unused]] HWND owner) {
  return Open(QDir(GetHelpFolder().Q()).filePath(QStringLiteral("index.html")));
}

CHtmlHelp::TDisplayResult CHtmlHelp::DisplayKeyword([[maybe_unused]] HWND owner, const Qel::CUnicodeString& keyword) {
  return Open(QDir(GetHelpFolder().Q()).filePath(QStringLiteral("keywords.html")),
              QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(keyword.Q())));
}

CHtmlHelp::TDisplayResult CHtmlHelp::DisplayTopic([[maybe_unused]] HWND owner, const Qel::CUnicodeString& topic) {
  return Open(QDir(GetHelpFolder().Q()).filePath(topic.Q() + QStringLiteral(".html")));
}

CHtmlHelp::TDisplayResult CHtmlHelp::Open(const Qel::CUnicodeString& page, const QString& query) {
  m_lastPage = QDir::cleanPath(page.Q());
  if (!QFileInfo(m_lastPage.Q()).isFile()) return HDR_PageMissing;
  QUrl url = QUrl::fromLocalFile(m_lastPage.Q());
  if (!query.isEmpty()) url.setQuery(query, QUrl::StrictMode);
  return launcher() && launcher()(url) ? HDR_Opened : HDR_NotLaunched;
}

}  // namespace Wex
