#pragma once
// The dialog in which the user picks the columns of a list that CListViewColumnHelper serves, their order
// and their widths. It works on copies of the helper's records; the helper reads them back after OK.

#include "Views/ListViewColumnHelper.h"

#include "WexDataTransfer.h"
#include "WexDialog.h"
#include "WexListCtrl.h"

#include <QIcon>
#include <memory>
#include <vector>

class CControlsMover;
class CColumnsListView;

// Carries the drag of a row inside the columns list; it has no data of its own.
class CCustomizeColumnsDataSource : public Wex::COleDataSource {};

class CCustomizeColumnsDropTarget : public Wex::CScrollOleDropTarget {
public:
  explicit CCustomizeColumnsDropTarget(CColumnsListView* list) : m_list(list) {}
  Wex::DROPEFFECT OnDragOver(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                             Qel::CPoint point) override;
  bool OnDrop(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DROPEFFECT effect, Qel::CPoint point) override;

private:
  CColumnsListView* m_list;
};

class CCustomizeColumnsDlg;

// The check-box list of the dialog: one row per record, checked when the column is shown; each row's item
// data is the index of its record.
class CColumnsListView : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CColumnsListView();
  ~CColumnsListView() override;

  void AddRecord(const TListColumnRecord& record) { m_records.push_back(record); }
  int GetRecordCount() const { return int(m_records.size()); }
  TListColumnRecord& GetRecord(int index);
  // Takes the place of the template's control and fills the rows.
  void AttachToDialog(CCustomizeColumnsDlg* dialog, Wex::UINT id);
  void FillRows();

  int GetSelectedRow() const { return GetNextItem(-1, Wex::LVNI_SELECTED); }
  // The record of the selected row, or null.
  TListColumnRecord* GetSelectedRecord();
  bool CanMoveSelected(int delta) const;
  void MoveSelected(int delta);
  // Moves the selected row to the row; false when that is no move.
  bool MoveSelectedTo(int row);
  void SetSelectedCheck(bool check);
  void ResetRecords();
  // Checked rows, top to bottom, become the visible columns 0, 1, 2 ...; unchecked ones are hidden.
  void StoreVisibleIndices();
  CCustomizeColumnsDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

private:
  void SelectRow(int row);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnReflectedNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  std::vector<TListColumnRecord> m_records;
  int m_lastSelection = -1;
  CCustomizeColumnsDlg* m_parent = nullptr;
  std::unique_ptr<CCustomizeColumnsDropTarget> m_dropTarget;
};

class CCustomizeColumnsDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_COLUMNS_LIST = 2244,
    IDC_MOVE_UP = 2083,
    IDC_MOVE_DOWN = 2153,
    IDC_SHOW = 2238,
    IDC_HIDE = 2239,
    IDC_RESET = 2243,
    IDC_WIDTH = 2240,
    IDC_WIDTH_LABEL = 2241,
    IDC_SIZE_GRIP = 1547,
  };

  CCustomizeColumnsDlg();
  ~CCustomizeColumnsDlg() override;

  void AddColumn(const TListColumnRecord& record) { m_list.AddRecord(record); }
  // Prepares the dialog over the owner list; DoModal runs it.
  void Create(Wex::HWND ownerList) { m_owner = ownerList; }
  int DoModal() { return CDialog::DoModal(m_owner); }
  TListColumnRecord GetColumn(int index);
  int GetColumnCount() const { return m_list.GetRecordCount(); }
  CColumnsListView& GetList() { return m_list; }

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;
  void DoRecalcLayout() override;

  // The width edit follows the selected row.
  void ShowSelectedWidth();
  // A digit typed in the list goes to the width edit.
  void TypeWidthDigit(wchar_t digit);

private:
  Wex::LRESULT OnGetMinMaxInfo(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnWidthChange();
  void OnMoveUp() { m_list.MoveSelected(-1); }
  void OnMoveDown() { m_list.MoveSelected(1); }
  void OnShow() { m_list.SetSelectedCheck(true); }
  void OnHide() { m_list.SetSelectedCheck(false); }
  void OnReset() { m_list.ResetRecords(); }

  CColumnsListView m_list;
  QIcon m_icon;
  Qel::CRect m_minimumRect;
  std::unique_ptr<CControlsMover> m_mover;
  Wex::HWND m_owner = nullptr;
};
