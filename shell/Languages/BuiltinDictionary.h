#pragma once
// The built-in dictionary of a locale as people read it: the word list of the spelling dictionary installed for
// it (read by SpellingDictionaries.h), shown read-only. Recognition's own word list is not readable as words.

#include "Linvo.h"
#include "SpellingDictionaries.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListView;
class QLabel;
class QSortFilterProxyModel;

class CBuiltinDictionaryDialog : public QDialog {
public:
  CBuiltinDictionaryDialog(QWidget* parent, const QString& title, const QStringList& words);
  QLineEdit* Filter() const { return m_filter; }
  int ShownCount() const;

private:
  QLineEdit* m_filter;
  QListView* m_view;
  QLabel* m_count;
  QSortFilterProxyModel* m_proxy;
};

// Opens the locale's dictionary read-only over the parent; a file that cannot be read is said so, naming it.
void ShowBuiltinDictionary(QWidget* parent, Linvo::TLanguageId id);
