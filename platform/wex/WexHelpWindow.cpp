/*
 * Shows the HTML pages of one folder in a text browser, with contents, a keyword index and a
 * search in tabs beside it. ShowPage finds the folder a page belongs to, LoadFolder reads that
 * folder into m_pages and fills the contents and index lists, and OpenFile puts a page in the
 * browser. List items carry their page's path in Qt::UserRole, so choosing one also ends in
 * OpenFile. Filter and search work on what LoadFolder gathered, so it has to run before them.
 */
#include "WexHelpWindow.h"

#include "WexApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace Wex {

namespace {

// The QPointer turns null by itself when the window is deleted on close, so the next Instance()
// makes a new one instead of returning a dangling pointer.
QPointer<CHelpWindow>& instance() {
  static QPointer<CHelpWindow> window;
  return window;
}

// A help page is the program's own file, but it is read as any file is: regular and of a sensible size.
QString ReadPage(const QString& path) {
  const QFileInfo info(path);
  // Up to and including 4 MiB (4194304 bytes) is read. A refused file gives the same empty string
  // as an empty one, and callers treat both as no page.
  if (!info.isFile() || info.size() > 4 * 1024 * 1024) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Going through a QTextDocument drops the tags and decodes entities, so the search sees the words
// a reader sees.
QString PlainText(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

// The lazy group ends at the first closing title tag. A missing title and one that is blank after
// trimming both give the fallback.
QString TitleOf(const QString& html, const QString& fallback) {
  static const QRegularExpression title(
      QStringLiteral("<title>(.*?)</title>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = title.match(html);
  const QString text = match.hasMatch() ? PlainText(match.captured(1)).trimmed() : QString();
  return text.isEmpty() ? fallback : text;
}

}  // namespace

CHelpWindow* CHelpWindow::Instance() {
  if (!instance()) instance() = new CHelpWindow;
  return instance();
}

CHelpWindow* CHelpWindow::Existing() { return instance(); }

CHelpWindow::CHelpWindow() {
  // Closing destroys the window along with its lists and m_pages, so a pointer from Instance()
  // must not be kept past a close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without this, a help window left open would keep the application running after its last other
  // window closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(tr("Help"));
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(this);
  layout->addWidget(splitter, 1);
  // A window of its own, it closes as a dialog does: with its button, and with Esc wherever the focus is in it.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  m_close = buttons->button(QDialogButtonBox::Close);
  m_close->setObjectName(QStringLiteral("helpClose"));
  m_close->setIcon(QIcon());
  layout->addWidget(buttons);
  // The Close button has the reject role, so its click arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  m_tabs = new QTabWidget(splitter);
  m_tabs->setObjectName(QStringLiteral("helpTabs"));

  m_contents = new QTreeWidget(m_tabs);
  m_contents->setObjectName(QStringLiteral("helpContents"));
  m_contents->setHeaderHidden(true);
  m_tabs->addTab(m_contents, tr("&Contents"));
  // Both signals are needed: activation brings the Enter key, and the click serves styles where
  // only a double click activates.
  connect(m_contents, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { OpenFile(item->data(0, Qt::UserRole).toString()); });
  connect(m_contents, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OpenFile(item->data(0, Qt::UserRole).toString()); });

  auto* indexPane = new QWidget(m_tabs);
  auto* indexLayout = new QVBoxLayout(indexPane);
  m_indexFilter = new QLineEdit(indexPane);
  m_indexFilter->setObjectName(QStringLiteral("helpIndexFilter"));
  m_indexFilter->setPlaceholderText(tr("Keyword"));
  m_index = new QListWidget(indexPane);
  m_index->setObjectName(QStringLiteral("helpIndex"));
  indexLayout->addWidget(m_indexFilter);
  indexLayout->addWidget(m_index);
  // ShowPage selects this tab by its position, 1, so a tab added before it would need that number
  // changed too.
  m_tabs->addTab(indexPane, tr("&Index"));
  connect(m_indexFilter, &QLineEdit::textChanged, this, &CHelpWindow::FilterIndex);
  connect(m_indexFilter, &QLineEdit::returnPressed, this, [this] {
    for (int row = 0; row < m_index->count(); ++row)
      if (!m_index->item(row)->isHidden()) return OpenFile(m_index->item(row)->data(Qt::UserRole).toString());
  });
  const auto openIndexItem = [this](QListWidgetItem* item) { OpenFile(item->data(Qt::UserRole).toString()); };
  connect(m_index, &QListWidget::itemActivated, this, openIndexItem);
  connect(m_index, &QListWidget::itemClicked, this, openIndexItem);

  auto* searchPane = new QWidget(m_tabs);
  auto* searchLayout = new QVBoxLayout(searchPane);
  m_searchField = new QLineEdit(searchPane);
  m_searchField->setObjectName(QStringLiteral("helpSearch"));
  m_searchField->setPlaceholderText(tr("Words to find"));
  m_results = new QListWidget(searchPane);
  m_results->setObjectName(QStringLiteral("helpSearchResults"));
  searchLayout->addWidget(m_searchField);
  searchLayout->addWidget(m_results);
  m_tabs->addTab(searchPane, tr("&Search"));
  connect(m_searchField, &QLineEdit::returnPressed, this, &CHelpWindow::RunSearch);
  connect(m_searchField, &QLineEdit::textChanged, this, &CHelpWindow::RunSearch);
  const auto openResult = [this](QListWidgetItem* item) { OpenFile(item->data(Qt::UserRole).toString()); };
  connect(m_results, &QListWidget::itemActivated, this, openResult);
  connect(m_results, &QListWidget::itemClicked, this, openResult);

  m_browser = new QTextBrowser(splitter);
  m_browser->setObjectName(QStringLiteral("helpBrowser"));
  // With its own link handling off, the browser leaves each click to the handler below, which
  // sorts local pages from web addresses.
  m_browser->setOpenLinks(false);
  connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // Relative links are taken from the page shown: on /h/sub/a.html, "../b.html#p" becomes
    // /h/b.html at place p.
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile()) {
      OpenFile(target.toLocalFile(), target.fragment());
      return;
    }
    // A web address leaves the help: the desktop opens it where it can.
    if (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http"))
      QDesktopServices::openUrl(target);
  });
  splitter->setStretchFactor(1, 1);
  resize(900, 640);
}

// Asking for the folder already loaded does nothing, so pages changed on disk are not read again
// while the window lives.
void CHelpWindow::LoadFolder(const QString& folder) {
  if (folder == m_folder) return;
  m_folder = folder;
  m_pages.clear();
  m_contents->clear();
  m_index->clear();
  const QDir dir(folder);
  // Every page, for the search.
  QDirIterator pages(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
  while (pages.hasNext()) {
    const QString path = pages.next();
    const QString html = ReadPage(path);
    if (html.isEmpty()) continue;
    m_pages.push_back({path, TitleOf(html, QFileInfo(path).completeBaseName()), PlainText(html)});
  }
  // Both searches list pages in this order. The comparison is case-sensitive, so "Zoom" comes
  // before "apply".
  std::sort(m_pages.begin(), m_pages.end(), [](const CPage& a, const CPage& b) { return a.title < b.title; });
  // The contents: the links of the index page in their order.
  static const QRegularExpression link(
      QStringLiteral("<li[^>]*>\\s*<a href=\"([^\"#?]+)\"[^>]*>(.*?)</a>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // A missing index.html reads as empty text and leaves the contents empty. Nested list entries
  // come out flat, since each item is added to the tree itself.
  auto matches = link.globalMatch(ReadPage(dir.filePath(QStringLiteral("index.html"))));
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    auto* item = new QTreeWidgetItem(m_contents, {PlainText(match.captured(2)).trimmed()});
    item->setData(0, Qt::UserRole, QDir::cleanPath(dir.filePath(match.captured(1))));
  }
  // The index: the keywords of keywords.html, each with its page.
  static const QRegularExpression keyword(QStringLiteral("<li data-k=\"([^\"]+)\">\\s*<a href=\"([^\"#?]+)\""),
                                          QRegularExpression::CaseInsensitiveOption);
  auto keywords = keyword.globalMatch(ReadPage(dir.filePath(QStringLiteral("keywords.html"))));
  while (keywords.hasNext()) {
    const QRegularExpressionMatch match = keywords.next();
    auto* item = new QListWidgetItem(match.captured(1), m_index);
    item->setData(Qt::UserRole, QDir::cleanPath(dir.filePath(match.captured(2))));
  }
  m_browser->setSearchPaths({folder});
}

// A keyword stays if it, or a later word in it, starts with the text: "pri" keeps "Print" and
// "Page print" but hides "Reprint".
void CHelpWindow::FilterIndex(const QString& text) {
  const QString wanted = text.trimmed();
  QListWidgetItem* first = nullptr;
  for (int row = 0; row < m_index->count(); ++row) {
    QListWidgetItem* item = m_index->item(row);
    const bool shown = wanted.isEmpty() || item->text().startsWith(wanted, Qt::CaseInsensitive) ||
                       item->text().contains(QLatin1Char(' ') + wanted, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (shown && !first) first = item;
  }
  // With no match the current item stays where it was, on a row now hidden, which is why ShowPage
  // checks isHidden().
  if (first) m_index->setCurrentItem(first);
}

QStringList CHelpWindow::Search(const QString& query) const {
  QStringList titles;
  const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // std::all_of is true for an empty range, so without this a blank query would match every page.
  if (words.isEmpty()) return titles;
  for (const CPage& page : m_pages) {
    const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
      return page.text.contains(word, Qt::CaseInsensitive) || page.title.contains(word, Qt::CaseInsensitive);
    });
    if (all) titles << page.title;
  }
  return titles;
}

// Applies the same test as Search but keeps each page's path for its item, so a change to the
// matching rule belongs in both.
void CHelpWindow::RunSearch() {
  m_results->clear();
  const QStringList words = m_searchField->text().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  for (const CPage& page : m_pages) {
    const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
      return page.text.contains(word, Qt::CaseInsensitive) || page.title.contains(word, Qt::CaseInsensitive);
    });
    if (!all) continue;
    auto* item = new QListWidgetItem(page.title, m_results);
    item->setData(Qt::UserRole, page.path);
  }
}

// An empty path or a missing file is ignored, and the browser keeps the page it has.
void CHelpWindow::OpenFile(const QString& path, const QString& place) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  QUrl url = QUrl::fromLocalFile(path);
  // A place on the page (a dialog page's part of a longer page) is scrolled to.
  if (!place.isEmpty()) url.setFragment(place);
  m_browser->setSource(url);
}

QString CHelpWindow::CurrentPage() const { return m_browser->source().toLocalFile(); }

bool CHelpWindow::ShowPage(const QUrl& page) {
  if (!page.isLocalFile()) return false;
  const QString path = QDir::cleanPath(page.toLocalFile());
  if (!QFileInfo(path).isFile()) return false;
  // The help folder: the nearest folder at or above the page's that has the index page.
  QDir folder = QFileInfo(path).absoluteDir();
  // For /h/Tutorial/a.html with index.html only in /h, the loop ends at /h. If no folder up to the
  // root has one, the page's own folder stays.
  for (QDir up = folder;;) {
    if (QFileInfo(up.filePath(QStringLiteral("index.html"))).isFile()) {
      folder = up;
      break;
    }
    if (!up.cdUp()) break;
  }
  LoadFolder(folder.absolutePath());
  const QUrlQuery query(page);
  if (QFileInfo(path).fileName() == QLatin1String("keywords.html")) {
    // The index asked for: its tab, with the keyword in its filter, and the first page it names shown.
    m_tabs->setCurrentIndex(1);
    // A changed text runs FilterIndex before setText returns, so the current item read below is
    // already the first match. LoadFolder must have filled the index by then.
    m_indexFilter->setText(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
    m_indexFilter->setFocus();
    QListWidgetItem* current = m_index->currentItem();
    OpenFile(current && !current->isHidden() ? current->data(Qt::UserRole).toString() : path);
  } else {
    OpenFile(path, page.fragment());
  }
  // The control that asked for help gets the keyboard back when the help closes.
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() != this) m_returnTo = focus;
  // Showing comes after the focus was noted, because activating this window moves the focus into
  // it.
  show();
  raise();
  activateWindow();
  return true;
}

void CHelpWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide comes from the window system, such as minimising, and must not move the
  // keyboard. m_returnTo is null if its control has since been destroyed.
  if (!event->spontaneous()) HandKeyboardBack(m_returnTo);
}

}  // namespace Wex
