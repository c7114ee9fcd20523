#pragma once
// The program's own help window: the help pages of one folder in a text browser, with the contents, the keyword
// index and a search over every page beside them. Help needs no browser of the desktop; links that leave the help
// folder (web addresses) are handed to the desktop all the same.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QHideEvent;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace Wex {

class CHelpWindow : public QWidget {
public:
  // The one help window, made on first use over the folder of the page asked for.
  static CHelpWindow* Instance();
  // The window while it exists (tests), else null.
  static CHelpWindow* Existing();

  // Shows a page of a help folder: the folder is the one of its index page (index.html), looked for from the page's
  // own folder upwards. A query q=<keyword> of the index page shows the index filtered by the keyword. Answers
  // whether the page could be read.
  bool ShowPage(const QUrl& page);

  QString CurrentPage() const;
  QTextBrowser* Browser() const { return m_browser; }
  QTabWidget* Tabs() const { return m_tabs; }
  QListWidget* IndexList() const { return m_index; }
  QLineEdit* IndexFilter() const { return m_indexFilter; }
  QLineEdit* SearchField() const { return m_searchField; }
  QListWidget* SearchResults() const { return m_results; }
  QTreeWidget* Contents() const { return m_contents; }
  QPushButton* CloseButton() const { return m_close; }

  // The pages whose text holds every word of the query, by title (what the Search tab lists).
  QStringList Search(const QString& query) const;

protected:
  void hideEvent(QHideEvent* event) override;

private:
  CHelpWindow();
  void LoadFolder(const QString& folder);
  void FilterIndex(const QString& text);
  void RunSearch();
  void OpenFile(const QString& path, const QString& place = {});

  QString m_folder;
  QTabWidget* m_tabs = nullptr;
  QTreeWidget* m_contents = nullptr;
  QLineEdit* m_indexFilter = nullptr;
  QListWidget* m_index = nullptr;
  QLineEdit* m_searchField = nullptr;
  QListWidget* m_results = nullptr;
  QTextBrowser* m_browser = nullptr;
  QPushButton* m_close = nullptr;
  QPointer<QWidget> m_returnTo;
  struct CPage {
    QString path, title, text;
  };
  std::vector<CPage> m_pages;
};

}  // namespace Wex
