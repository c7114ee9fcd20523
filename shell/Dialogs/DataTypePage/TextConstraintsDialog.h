#pragma once
// The constraints of a text data type: a maximum length, and either a list of allowed values (with an optional
// source they also come from: a text file or a database column) or a regular expression with an optional note;
// whether a violation is only a warning. The list and the expression are two panes in one place; the type box
// shows one of them. All edit the page's text constraints in place; the page compares them with its copy.

#include "DataTypes/DataTypeSettings.h"
#include "Tools/ExpressionsButton.h"

#include "WexDialog.h"

#include <QPointer>
#include <QtCore/qnamespace.h>

#include <memory>
#include <vector>

class CAllowedValuesModel;
class CTextConstraintsDialog;
class QListView;

class CRegExpPropertiesDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_EXPRESSION = 1714, IDC_EXPRESSIONS_MENU = 1715, IDC_HAS_NOTE = 2097, IDC_NOTE = 2098 };
  CRegExpPropertiesDialog(CTextConstraintsDialog* parent, DataTypes::CTextConstraintsSettings* constraints,
                          uint16_t languageId);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  CTextConstraintsDialog* m_parent;
  DataTypes::CTextConstraintsSettings* m_constraints;
  CExpressionsButton m_expressions{IDC_EXPRESSION};
  uint16_t m_languageId;
};

class CAllowedValueDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_VALUES = 1874,
    IDC_ADD = 1875,
    IDC_EDIT = 1876,
    IDC_DELETE = 1877,
    IDC_IMPORT = 2083,
    IDC_USE_SOURCE = 2114,
    IDC_SOURCE = 2115,
    IDC_SOURCE_DESCRIPTION = 2056,
  };
  CAllowedValueDialog(CTextConstraintsDialog* parent, DataTypes::CTextConstraintsSettings* constraints);
  ~CAllowedValueDialog() override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  int AddValue(const QString& value);
  void AddNewValue(const QString& value);
  void RemoveItem(int row);
  void SelectItem(int row);
  bool HasValue(const QString& text) const;
  int GetItemCount() const;
  const std::vector<QString>& GetWorkingValues() const { return m_values; }
  // The values added since the list was loaded, in the order they were added.
  std::vector<QString> GetAddedValues() const;

  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnImport();
  // The words of a file added to the list (those not in it yet); a file that cannot be read adds nothing and
  // says why.
  bool ImportFile(const QString& path);
  void OnSource();
  // The source text the dialog holds now (the constraints' own until the source dialog changes it).
  const QString& GetSourceText() const { return m_source; }

private:
  QListView* List() const;
  CAllowedValuesModel* Model() const;
  // The rows selected now, ascending.
  std::vector<int> SelectedRows() const;
  void ShowValues();
  QString ValueOf(int row) const;
  void ShowSourceDescription();

  CTextConstraintsDialog* m_parent;
  DataTypes::CTextConstraintsSettings* m_constraints;
  // The loaded values still held come first, in their order; the values added since follow them, in the order
  // they were added: a long import then needs no second list of its words.
  std::vector<QString> m_values;
  size_t m_loadedCount = 0;
  QString m_source;
  bool m_sourceDefined = true;
  // Owned by the list; its rows name places in m_values.
  QPointer<CAllowedValuesModel> m_model;
};

// One allowed value entered (or one edited: the edit keeps no add-and-continue).
class CAddAllowedValueDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_VALUE = 1840, IDC_ADD_AND_CONTINUE = 2101 };
  CAddAllowedValueDialog(CAllowedValueDialog* parent, const QString* editedValue = nullptr);
  int DoModal();
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  const QString& GetValue() const { return m_value; }
  void OnAddAndContinue();

private:
  CAllowedValueDialog* m_parent;
  QString m_value;
  bool m_editing;
};

class CTextConstraintsDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_HAS_LENGTH = 1722,
    IDC_LENGTH = 1713,
    IDC_WARNINGS = 2025,
    IDC_TYPE = 2100,
    IDC_PLACEHOLDER = 1572,
  };
  enum : int { Type_Several = 0, Type_AllowedValues = 1, Type_Expression = 2 };

  CTextConstraintsDialog(Wex::HWND parent, DataTypes::CTextConstraintsSettings* constraints, uint16_t languageId);
  ~CTextConstraintsDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool ValidateData() override;
  bool SaveData() override;

  bool IsSelectedType(int type) const;
  void OnTypeChanged();
  void OnLengthClicked();
  std::vector<QString> GetAddedAllowedValues() const;
  CAllowedValueDialog* AllowedValues() const { return m_allowed.get(); }
  CRegExpPropertiesDialog* Expression() const { return m_expression.get(); }

private:
  int SelectedType() const;

  Wex::HWND m_parent;
  DataTypes::CTextConstraintsSettings* m_constraints;
  uint16_t m_languageId;
  std::unique_ptr<CAllowedValueDialog> m_allowed;
  std::unique_ptr<CRegExpPropertiesDialog> m_expression;
  std::vector<QString> m_addedOnClose;
};
