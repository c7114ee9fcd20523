#include "WexHtmlHelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace Wex {

namespace {

CHtmlHelp*& currentHelp() {
  static CHtmlHelp* current = nullptr;
  return current;
}

CHtmlHelp::TLauncher& launcher() {
  static CHtmlHelp::TLauncher l = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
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
