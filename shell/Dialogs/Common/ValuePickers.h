#pragma once
// Small dialogs that other dialogs open to ask for one choice: the repetition of a regular-expression piece, a
// set of characters, a registration parameter per batch type and a field per document definition.
// InstallPickerDialogs makes them the pickers of the expressions button and of the new-column dialogs.

// The set of characters is CSymbolsDlg of Dialogs/Common/CharacterSetDialog.h.
#include "Dialogs/Common/CharacterSetDialog.h"
#include "EngineObjects.h"
#include "WexDialog.h"

#include <map>
#include <vector>

class QTableWidget;

class CRepeatDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_EXACTLY = 1053,
    IDC_FROM_TO = 1056,
    IDC_AT_LEAST = 1055,
    IDC_ANY = 1058,
    IDC_COUNT = 1048,
    IDC_LOWER = 1049,
    IDC_UPPER = 1051,
    IDC_MINIMUM = 1061
  };
  enum TMode : int { RM_Exactly = 0, RM_FromTo = 1, RM_AtLeast = 2, RM_Any = 3 };

  explicit CRepeatDialog(Wex::HWND parent);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // The quantifier of the remembered mode: "{n}", "{lower-upper}", "{n-}" or "{-}".
  static Qel::CUnicodeString GetRepeatText();
  // The values live as long as the program and are shared by every instance.
  static void ResetRemembered();

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  Wex::HWND m_parent;
};

// One row per batch type of the open project; the value column offers the registration parameters that the
// batches of that type carry. The choice maps a batch type id to a parameter name.
class CSelectRegistrationParameterDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LIST = 2276 };
  using TSelection = std::map<int32_t, Qel::CUnicodeString>;

  CSelectRegistrationParameterDialog(Wex::HWND parent, FormsController::IProject* project, const TSelection& selection);
  int DoModal() { return CDialog::DoModal(m_parent); }
  const TSelection& GetSelection() const { return m_selection; }
  // The names a batch type offers, sorted.
  Qel::CArray<Qel::CUnicodeString> GetParameterNames(int64_t batchType) const;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;

private:
  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IProject> m_project;
  TSelection m_selection;
  std::vector<int64_t> m_rowTypes;
};

// One row per document definition; the value column offers the definition's fields. The choice is one field
// per definition at most.
class CSelectTemplateFieldDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LIST = 2028 };
  using TFields = Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>;

  CSelectTemplateFieldDialog(Wex::HWND parent, FormsController::IDocumentTemplatesDB* definitions,
                             const TFields& chosen);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // The chosen field of each row that has one, in row order.
  void GetSelectedFields(TFields& fields) const;
  // The name shown for a field: its containers below the section and its own name, joined with dots.
  static Qel::CUnicodeString GetFullName(FormsController::ITemplateNode* field);

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;

private:
  struct CRow {
    Qel::CUnicodeString name;
    int chosen = -1;
    TFields candidates;
  };
  void CollectCandidates(CRow& row, FormsController::ITemplateNodes* nodes, TFields& preselected);
  void ReadChoices();

  Wex::HWND m_parent;
  std::vector<CRow> m_rows;
};

// Every field the enabled definitions offer, each with a check box; at most one field of a definition may be
// ticked. The rows keep the definitions' order until a column header is clicked.
class CSelectFieldDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LIST = 2028 };
  enum : int { COL_SHORT_NAME = 0, COL_FULL_NAME = 1 };
  using TFields = Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>;
  using TDefinitions = Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>;

  CSelectFieldDialog(Wex::HWND parent, const TDefinitions& definitions, const TFields& selection);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // The ticked fields in row order (after OK).
  const TFields& GetSelectedFields() const { return m_selection; }
  // The definition's name, a backslash and the field's path.
  static Qel::CUnicodeString GetFullName(FormsController::ITemplateNode* field);
  // Inverts the column's own direction and makes it the first key.
  void SortByColumn(int column);

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;

private:
  struct CSortKey {
    int column;
    bool ascending;
  };
  void AddFields(FormsController::ITemplateNodes* nodes, QTableWidget* table);
  void CollectTicked();

  Wex::HWND m_parent;
  TDefinitions m_definitions;
  TFields m_fields;
  TFields m_selection;
  std::vector<CSortKey> m_keys{{COL_SHORT_NAME, true}, {COL_FULL_NAME, true}};
};

// Makes these dialogs the pickers of the regular-expression button and of the new-column dialogs.
void InstallPickerDialogs();
