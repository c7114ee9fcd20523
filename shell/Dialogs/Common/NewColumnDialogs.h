#pragma once
// The dialogs that edit one user-added column of an explorer list: a column of batch registration
// parameters and a column of document field values. Both keep the title unique among the columns being
// edited and propose it from the first chosen item until the user types one of their own.

#include "Services/ListColumns.h"

#include "EngineObjects.h"
#include "WexDialog.h"

#include <functional>
#include <map>

class CColumnsSettingsDialog;
class CFieldColumn;
class CRegistrationParameterColumn;

// Alignments of a column's text (item data of the alignment combo box).
enum TColumnAlignment : int { CA_LEFT = 0, CA_RIGHT = 1, CA_CENTER = 2, CA_DEFAULT = 3 };

class CNewColumnDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TITLE = 1541, IDC_ALIGNMENT = 1544 };

  // The first base, then "base 1", "base 2" ...: the first that no other column of the settings dialog's
  // working copy has (the title the record had when the dialog opened counts as free).
  Qel::CUnicodeString MakeUniqueColumnTitle(const Qel::CUnicodeString& base) const;
  // Whether the title in the edit is the one the dialog would propose: empty, the first chosen item's name, or
  // that name with a number of 1 or more.
  bool IsAutomaticColumnTitle() const;

protected:
  CNewColumnDialog(const Qel::CUnicodeString& templateKey, CColumnsSettingsDialog* columnsDialog, CListColumn* record);

  // The names of the chosen items, in order.
  virtual Qel::CArray<Qel::CUnicodeString> GetChosenNames() const = 0;
  void ExchangeTitleAndAlignment(Wex::CDataExchange& dx, int& alignment);
  void FillAlignments();
  // After a new choice: the chosen names in the list edit and, unless the user typed a title, a new title.
  void ShowChoice(Wex::UINT listId, bool proposeTitle);
  bool IsTitleTaken(const Qel::CUnicodeString& title) const;

  CColumnsSettingsDialog* m_columnsDialog;
  CListColumn* m_record;
  Qel::CUnicodeString m_initialTitle;
};

class CNewRegistrationParameterColumnDialog : public CNewColumnDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PARAMETERS = 2274, IDC_CHOOSE_PARAMETERS = 2275 };
  // The chosen parameters: a batch type id with the name of its parameter.
  using TParameters = std::map<int32_t, Qel::CUnicodeString>;
  // Opens the registration-parameter picker over the batch types; false when the user cancelled.
  using TPicker =
      std::function<bool(Wex::HWND owner, FormsController::IBatchTypes* batchTypes, TParameters& parameters)>;
  // The picker belongs to the batch-type tools, which install it for the whole program; until they do, the
  // choose button is disabled. Answers the previous picker.
  static TPicker SetPicker(TPicker picker);

  CNewRegistrationParameterColumnDialog(CColumnsSettingsDialog* columnsDialog, CListColumn* record);

  const TParameters& GetParameters() const { return m_parameters; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;
  void DoUpdateUI() override;

protected:
  Qel::CArray<Qel::CUnicodeString> GetChosenNames() const override;

private:
  void OnChooseParameters();

  CRegistrationParameterColumn* m_data;
  TParameters m_parameters;
};

class CNewSuperGridColumnDialog : public CNewColumnDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FIELDS_RADIO = 2307,
    IDC_FIELDS = 1542,
    IDC_CHOOSE_FIELDS = 1543,
    IDC_TEXT_RADIO = 2311,
    IDC_TEXT = 2312
  };
  using TFields = Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>;
  // Opens the field picker over the project's definitions with the fields chosen so far; false when the user
  // cancelled.
  using TPicker =
      std::function<bool(Wex::HWND owner, FormsController::IDocumentTemplatesDB* definitions, TFields& fields)>;
  // The picker belongs to the definition tools, which install it for the whole program; until they do, the
  // choose button is disabled. Answers the previous picker.
  static TPicker SetPicker(TPicker picker);

  CNewSuperGridColumnDialog(CColumnsSettingsDialog* columnsDialog, CListColumn* record);

  const TFields& GetChosenFields() const { return m_fields; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;
  void DoUpdateUI() override;

protected:
  Qel::CArray<Qel::CUnicodeString> GetChosenNames() const override;

private:
  bool IsTextChosen() const { return IsDlgButtonChecked(IDC_TEXT_RADIO) != 0; }
  void OnFieldsRadio();
  void OnTextRadio();
  void OnChooseFields();

  CFieldColumn* m_data;
  TFields m_fields;
};
