#pragma once
// The columns settings of an explorer list: which columns are shown, in which order and how wide, and the
// columns the user adds (a document field or a batch registration parameter). The dialog edits a working
// copy of the list's column table; OK or Apply hands the copy back to the list.

#include "Services/ListColumns.h"

#include "WexDataTransfer.h"
#include "WexDialog.h"
#include "WexListCtrl.h"

#include <QIcon>
#include <functional>
#include <memory>

class CControlsMover;
class CColumnsSettingsDialog;
class CColumnsSettingsListControl;

// Carries the drag of a row inside the list; it has no data of its own.
class CColumnsItemsDataSource : public Wex::COleDataSource {};

class CColumnsItemsDropTarget : public Wex::CScrollOleDropTarget {
public:
  explicit CColumnsItemsDropTarget(CColumnsSettingsListControl* list) : m_list(list) {}
  bool OnDrop(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DROPEFFECT effect, Qel::CPoint point) override;

private:
  CColumnsSettingsListControl* m_list;
};

// The check-box list of the dialog: row i shows record i of the working copy, checked while it is shown.
class CColumnsSettingsListControl : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CColumnsSettingsListControl();
  ~CColumnsSettingsListControl() override;

  void AttachColumns(CListColumns* columns) { m_columns = columns; }
  // Takes the place of the dialog's control and fills the rows; the columns must be attached first.
  void Attach(Wex::UINT id, CColumnsSettingsDialog* parent);

  int GetSelectedRow() const { return GetNextItem(-1, Wex::LVNI_SELECTED); }
  CListColumn* GetSelectedRecord() const;
  // A predefined record that may not be hidden: no check box, always shown.
  bool IsLockedRow(int row) const;
  bool CanMoveSelected(int offset) const;
  void MoveSelected(int offset);
  void SetSelectedCheck(bool check);
  void ToggleSelectedCheck();
  void AddRow(CListColumn* record);
  void DeleteSelected();
  void RefreshSelectedText();
  // Whether at least one row is shown (locked or checked).
  bool IsAnyShown() const;
  CColumnsItemsDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

private:
  void InsertRow(int row, CListColumn* record);
  void SelectRow(int row);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnReflectedNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  CListColumns* m_columns = nullptr;
  std::unique_ptr<CColumnsItemsDropTarget> m_dropTarget;
  int m_lastSelection = -1;
  CColumnsSettingsDialog* m_parent = nullptr;
  bool m_inserting = false;
};

class CColumnsSettingsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_COLUMNS_LIST = 2244,
    IDC_MOVE_UP = 2083,
    IDC_MOVE_DOWN = 2153,
    IDC_SHOW = 2238,
    IDC_HIDE = 2239,
    IDC_ADD = 1530,
    IDC_EDIT = 1532,
    IDC_DELETE = 1531,
    IDC_APPLY = 1535,
    IDC_WIDTH = 2240,
    IDC_WIDTH_LABEL = 2241,
    IDC_SIZE_GRIP = 1547,
  };

  // columns: the list's live column table; the dialog works on a copy of it.
  explicit CColumnsSettingsDialog(CListColumns* columns);
  ~CColumnsSettingsDialog() override;

  // The owner view's part in applying: after its column table took the working copy, it rebuilds its columns.
  using TRebuildHandler = std::function<void()>;
  void Create(Wex::CWindow* ownerView, TRebuildHandler rebuild);
  // Runs the dialog over the owner view; IDOK applies the working copy as Apply does.
  int DoModal();

  const CListColumns& GetWorkingColumns() const { return *m_workingCopy; }
  CColumnsSettingsListControl& GetList() { return m_list; }
  void Apply();

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;
  void DoRecalcLayout() override;
  void ShowSelectedWidth();

  // Editing a user-added record: the new-column dialog of its kind; IDOK when the user accepted it.
  int EditColumn(CListColumn* record);

private:
  Wex::LRESULT OnGetMinMaxInfo(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnWidthChange();
  void OnMoveUp() { m_list.MoveSelected(-1); }
  void OnMoveDown() { m_list.MoveSelected(1); }
  void OnShow() { m_list.SetSelectedCheck(true); }
  void OnHide() { m_list.SetSelectedCheck(false); }
  void OnAdd();
  void OnEdit();
  void OnDelete() { m_list.DeleteSelected(); }

  CListColumns* m_columns;
  std::unique_ptr<CListColumns> m_workingCopy;
  CColumnsSettingsListControl m_list;
  Wex::CWindow* m_ownerView = nullptr;
  TRebuildHandler m_rebuild;
  QIcon m_icon;
  Qel::CRect m_minimumRect;
  std::unique_ptr<CControlsMover> m_mover;
};
