#pragma once
// The built-in dictionary of a locale as people read it: the word list of the spelling dictionary installed for
// it (hunspell's .dic beside its .aff), shown read-only. Recognition's own word list is not readable as words.

#include "Linvo.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListView;
class QLabel;
class QSortFilterProxyModel;

// The folder the dictionaries are looked for in (tests point it elsewhere); answers the previous one.
QString SetBuiltinDictionaryFolder(const QString& folder);
// The .dic file of the locale ("de_DE.dic", else "de.dic"); empty when none is installed.
QString FindBuiltinDictionaryFile(Linvo::TLanguageId id);
// The words of a .dic file, without their affix flags, in file order. The file must be a regular file of at most
// 64 MiB whose first line is the word count; the .aff beside it names the encoding (UTF-8 when it names none).
// False with the reason when it is none.
bool ReadBuiltinDictionaryWords(const QString& path, QStringList& words, QString& reason);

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
