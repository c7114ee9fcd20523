#pragma once
// The text processing of a field's data type: trimming, capitalisation, word replacements, symbol substitutions and
// an autocorrect script. The dialog edits a working copy and writes it back on OK; the words typed into new word
// replacements are collected for the field's user dictionary. A word replacement may not find what another one puts
// nor put what another one finds; the input symbols of the substitutions never overlap.

#include "DataTypes/DataTypeSettings.h"

#include "WexDialog.h"

#include <QSet>
#include <vector>

class QTreeWidget;

class CTextReplacementDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_LIST = 1861,
    IDC_ADD = 1862,
    IDC_DELETE = 1863,
    IDC_PUT = 1868,
    IDC_FIND = 1869,
    IDC_EXACT = 1885,
    IDC_FUZZY = 1886,
    IDC_CASE = 1889,
    IDC_WHOLE_FIELD = 2106,
  };
  CTextReplacementDialog(Wex::HWND parent, DataTypes::CTextProcessingSettings* part);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;

  // Adds the typed entry; false (with the message shown on its control) when it conflicts with another entry.
  bool OnAdd();
  void OnDelete();
  const std::vector<FormsController::CTextReplacement>& Entries() const { return m_entries; }
  const std::vector<QString>& CollectedWords() const { return m_collected; }

  static QString OptionText(int option, int bit);

private:
  // 0 when the typed entry may be added, else the control at fault with its message key.
  std::pair<Wex::UINT, const char*> CheckTyped(const QString& find, const QString& put) const;
  int TypedOption() const;
  void FillList();
  void LoadSelected();
  QTreeWidget* List() const;

  Wex::HWND m_parent;
  DataTypes::CTextProcessingSettings* m_part;
  std::vector<FormsController::CTextReplacement> m_entries;
  QSet<QString> m_inputs;
  QSet<QString> m_outputs;
  std::vector<QString> m_collected;
  bool m_modified = false;
};

class CTextSymbolSubstitutionDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_LIST = 1892,
    IDC_DELETE = 1893,
    IDC_ADD = 1894,
    IDC_OUTPUT = 1895,
    IDC_INPUT = 1896,
    IDC_MODE = 1959,
  };
  CTextSymbolSubstitutionDialog(Wex::HWND parent, DataTypes::CTextProcessingSettings* part);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;

  // Adds or replaces the entry of the typed input set; false (the message shown) when it conflicts.
  bool OnAddOrModify();
  void OnDelete();
  const std::vector<FormsController::CTextReplacement>& Entries() const { return m_entries; }

  // The characters sorted, each once.
  static QString NormalizeSymbols(const QString& text);
  static QString ModeName(int mode);

private:
  int FindByInput(const QString& input) const;
  void FillList();
  QTreeWidget* List() const;

  Wex::HWND m_parent;
  DataTypes::CTextProcessingSettings* m_part;
  std::vector<FormsController::CTextReplacement> m_entries;
  QSet<QChar> m_characters;
  QSet<QString> m_outputs;
  bool m_modified = false;
};

class CTextProcessingDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_TRIM = 1717,
    IDC_CAPITALIZATION = 1860,
    IDC_APPLY_ONCE = 2052,
    IDC_USE_SCRIPT = 2126,
    IDC_WORDS = 1890,
    IDC_WORDS_SUMMARY = 1891,
    IDC_SYMBOLS = 1892,
    IDC_SYMBOLS_SUMMARY = 1893,
    IDC_SCRIPT = 2083,
  };
  CTextProcessingDialog(Wex::HWND parent, DataTypes::CTextProcessingSettings* part);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

  void OnWords();
  void OnSymbols();
  void OnScript();
  const std::vector<QString>& GetCollectedWords() const { return m_collected; }
  DataTypes::CTextProcessingSettings& WorkingCopy() { return m_copy; }

private:
  void ShowSummaries();

  Wex::HWND m_parent;
  DataTypes::CTextProcessingSettings* m_part;
  DataTypes::CTextProcessingSettings m_copy;
  std::vector<QString> m_collected;
};
