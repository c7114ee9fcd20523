#pragma once
// The user dictionary of a text field: the words recognition takes into account, added, edited, deleted or
// imported from a word file. The dialog changes the word list in place (there is nothing to cancel).

#include "WexDialog.h"

#include <QString>
#include <vector>

class QListWidget;

class CUserDictionaryDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_WORDS = 1634, IDC_ADD = 1635, IDC_EDIT = 1636, IDC_DELETE = 1637, IDC_IMPORT = 1708 };
  CUserDictionaryDialog(Wex::HWND parent, std::vector<QString>* words);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoUpdateUI() override;

  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnImport();
  // The file's words that the dictionary lacks are added; false (with the reason shown) when it cannot be read.
  bool ImportFile(const QString& path);
  bool HasWord(const QString& word) const;
  QListWidget* List() const;

private:
  void SelectRow(int row);
  Wex::HWND m_parent;
  std::vector<QString>* m_words;
};

class CAddDictionaryElementDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_WORD = 1642 };
  // oldWord: the word edited, null when one is added.
  CAddDictionaryElementDialog(CUserDictionaryDialog* owner, const QString* oldWord = nullptr);
  int DoModal() { return Wex::CDialog::DoModal(m_owner->GetSafeHwnd()); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  const QString& GetWord() const { return m_word; }

private:
  CUserDictionaryDialog* m_owner;
  QString m_word;
  QString m_old;
  bool m_editing;
};
