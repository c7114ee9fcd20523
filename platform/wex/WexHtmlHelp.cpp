#include "WexHtmlHelp.h"

#include "WexHelpWindow.h"

#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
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

// The page (and place) the alias table of a help folder, aliases.txt, gives a topic: lines "topic=page.html#place",
// ";" starts a comment. Empty when it gives none.
QString LookUpAlias(const QString& folder, const QString& topic) {
  // The table is a file of the help folder, read as any file from outside: a regular file of bounded size, and
  // an alias leads only to a page inside the folder.
  const QFileInfo info(QDir(folder).filePath(QStringLiteral("aliases.txt")));
  if (!info.isFile() || info.isSymLink() || info.size() > 512 * 1024) return {};
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(file.read(512 * 1024)).split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || equals <= 0) continue;
    if (line.left(equals).trimmed() != topic) continue;
    const QString target = line.mid(equals + 1).trimmed();
    const QString path = target.section(QLatin1Char('#'), 0, 0);
    if (path.isEmpty() || QDir::isAbsolutePath(path) || !path.endsWith(QLatin1String(".html")) ||
        QDir::cleanPath(path).startsWith(QLatin1String("..")))
      return {};
    return target;
  }
  return {};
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
  const QDir folder(GetHelpFolder().Q());
  QString name = topic.Q();
  QString fragment;
  if (const qsizetype hash = name.indexOf(QLatin1Char('#')); hash >= 0) {
    fragment = name.mid(hash + 1);
    name.truncate(hash);
  }
  QString page = folder.filePath(name + QStringLiteral(".html"));
  if (!QFileInfo(page).isFile()) {
    // A topic named by a window (a dialog page's template) has no page of its name: the alias table says which
    // page, and where on it, describes the window.
    const QString alias = LookUpAlias(folder.path(), name);
    if (!alias.isEmpty()) {
      const qsizetype hash = alias.indexOf(QLatin1Char('#'));
      page = folder.filePath(alias.left(hash));
      fragment = hash >= 0 ? alias.mid(hash + 1) : QString();
    }
  }
  if (fragment.isEmpty()) return Open(page);
  // A place on the page: the page is checked as any other, and shown at that place.
  m_lastPage = QDir::cleanPath(page);
  if (!QFileInfo(m_lastPage.Q()).isFile()) return HDR_PageMissing;
  QUrl url = QUrl::fromLocalFile(m_lastPage.Q());
  url.setFragment(fragment);
  return launcher() && launcher()(url) ? HDR_Opened : HDR_NotLaunched;
}

CHtmlHelp::TDisplayResult CHtmlHelp::Open(const Qel::CUnicodeString& page, const QString& query) {
  m_lastPage = QDir::cleanPath(page.Q());
  if (!QFileInfo(m_lastPage.Q()).isFile()) return HDR_PageMissing;
  QUrl url = QUrl::fromLocalFile(m_lastPage.Q());
  if (!query.isEmpty()) url.setQuery(query, QUrl::StrictMode);
  return launcher() && launcher()(url) ? HDR_Opened : HDR_NotLaunched;
}

}  // namespace Wex
