#pragma once
// Registration parameters (named texts of a batch or a document) in a grid of two columns, name and value,
// whose values are typed in place; and the modal dialog over it that asks for the parameters of new batches.
// The grid knows nothing of the engine: its owner fills it from records and reads them back.

#include "WexDialog.h"
#include "WexListCtrl.h"

#include "QelContainers.h"
#include "QelString.h"

#include <QPointer>

#include <QLineEdit>

struct CRegistrationParamInfo {
  CRegistrationParamInfo() = default;
  CRegistrationParamInfo(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value, bool required)
      : Name(name), Value(value), IsRequired(required) {}
  Qel::CUnicodeString Name;
  Qel::CUnicodeString Value;
  // The parameter must have a value.
  bool IsRequired = false;
};

struct CRegistrationParamValue {
  Qel::CUnicodeString Name;
  Qel::CUnicodeString Value;
};

class CRegistrationParamsCtrl : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum { MinColumnWidth = 22, MaxValueLength = 1000 };

  CRegistrationParamsCtrl();
  ~CRegistrationParamsCtrl() override;

  // Takes the place of the parent's stand-in control of that id; a second attach is an internal error.
  void Attach(Wex::UINT id, Wex::CWindow* parent, bool editable);
  bool IsEditable() const { return m_editable; }

  // Row i shows record i; a required name carries "*".
  void SetParameters(const Qel::CArray<CRegistrationParamInfo>& parameters);
  // The records of the rows in row order, each with the value its row shows; rows of no record are skipped.
  void GetParameters(Qel::CArray<CRegistrationParamInfo>& parameters) const;
  // The name must be new (internal error otherwise); the row goes last.
  void AddParameter(const CRegistrationParamInfo& parameter);
  void DeleteSelectedParameters();
  bool HasSelectedRequiredParameter() const;
  // Ends an edit keeping its text; false when a required parameter has no value.
  bool AreRequiredValuesFilled();
  // A trimmed name that is not empty and that no row's record has (exact comparison).
  bool IsNewParameterName(const Qel::CUnicodeString& name) const;
  // The selected rows, each as "name<Tab>value\r\n", as the clipboard takes them.
  Qel::CUnicodeString GetSelectedParametersText() const;

  // In-place editing of a value cell.
  void BeginEdit(int row);
  bool EndEdit(bool cancel);
  void MoveEdit(bool forward);
  int GetEditedRow() const { return m_editRow; }
  QLineEdit* GetEditor() const { return m_editor.data(); }

private:
  bool IsRecordRow(int row) const;
  const CRegistrationParamInfo& RecordOf(int row) const;
  Qel::CUnicodeString DisplayName(const CRegistrationParamInfo& parameter) const;
  void InsertRecordRow(int row, int record);
  Wex::LRESULT OnLButtonDown(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnEndEditFirst(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnSetCursor(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

  QPointer<QLineEdit> m_editor;
  int m_editRow = -1;
  Qel::CArray<CRegistrationParamInfo> m_records;
  bool m_editable = true;
  bool m_attached = false;
  // The columns share the width until the user sizes one.
  bool m_columnsSized = false;
};

class CRegistrationParametersDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PARAMETERS = 2258 };

  explicit CRegistrationParametersDialog(Wex::HWND parent);
  void SetParameters(const Qel::CArray<CRegistrationParamInfo>& parameters);
  int DoModal() { return CDialog::DoModal(m_parent); }
  void GetParameters(Qel::CArray<CRegistrationParamValue>& parameters) const { parameters = m_result; }
  CRegistrationParamsCtrl& GetGrid() { return m_grid; }

  bool OnInitDialog() override;
  bool ValidateData() override;
  void OnOK() override;

private:
  Wex::HWND m_parent;
  CRegistrationParamsCtrl m_grid;
  Qel::CArray<CRegistrationParamInfo> m_parameters;
  Qel::CArray<CRegistrationParamValue> m_result;
};

// Asks for the name of a parameter to add to the grid: one of the offered names (the batch type's parameters,
// with whether each is required) or a new name. Offered names the grid holds already are not offered; with none
// left the dialog has no choice to make and only asks for a new name. The grid is asked whether a name is taken.
class CAddRegParamDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_NEW = 2307, IDC_NAME = 2364, IDC_OFFERED = 2362, IDC_OFFERED_NAMES = 2357 };

  CAddRegParamDlg(const Qel::CArray<CRegistrationParamInfo>& offered, const CRegistrationParamsCtrl* grid);
  int DoModal(Wex::HWND parent) { return CDialog::DoModal(parent); }
  // The offered names left after those the grid holds were taken out.
  const Qel::CArray<CRegistrationParamInfo>& GetOffered() const { return m_offered; }
  bool HasOfferedNames() const { return !m_offered.IsEmpty(); }
  const Qel::CUnicodeString& GetName() const { return m_name; }
  bool IsRequired() const { return m_required; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;

private:
  bool IsTakingOffered() const;
  // The offered entry chosen in the list; -1 when none.
  int ChosenOffered() const;
  void OnNewRadio();
  void OnOfferedRadio();

  Qel::CArray<CRegistrationParamInfo> m_offered;
  const CRegistrationParamsCtrl* m_grid;
  Qel::CUnicodeString m_name;
  bool m_required = false;
};
