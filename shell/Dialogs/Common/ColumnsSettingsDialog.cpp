/*
 * Lets the user reorder, show, hide, resize, add, edit and delete a table's columns. The changes
 * are made to a working copy; Apply copies it back to the table's columns and then has the view
 * redrawn and rebuilt. Row i of the list stands for column i of the working copy, so an insertion,
 * move or deletion must be made in both. The list tells the dialog when the selection changes so
 * that the width box follows, and a typed width goes straight into the selected column. Create
 * comes before DoModal when there is a view to refresh.
 */
#include "Dialogs/Common/ColumnsSettingsDialog.h"

#include "Services/FieldColumnsManager.h"
#include "Tools/ControlsMover.h"
#include "Dialogs/Common/NewColumnDialogs.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSizeGrip>
#include <QStyle>
#include <algorithm>

using namespace Wex;

namespace {

// The sides each control keeps its distance to when the dialog is resized. The list is tied to all
// four and so grows, while the buttons beside it stay at the top right. The zero entry closes the
// table, so new controls go above it.
const CControlsMover::CTableEntry kMoverTable[] = {
    {CColumnsSettingsDialog::IDC_COLUMNS_LIST, CM_LEFT | CM_RIGHT | CM_TOP | CM_BOTTOM},
    {CColumnsSettingsDialog::IDC_MOVE_UP, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_MOVE_DOWN, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_SHOW, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_HIDE, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_ADD, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_EDIT, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_DELETE, CM_RIGHT | CM_TOP},
    {CColumnsSettingsDialog::IDC_WIDTH_LABEL, CM_LEFT | CM_BOTTOM},
    {CColumnsSettingsDialog::IDC_WIDTH, CM_RIGHT | CM_BOTTOM},
    {Qel::IDOK, CM_RIGHT | CM_BOTTOM},
    {Qel::IDCANCEL, CM_RIGHT | CM_BOTTOM},
    {CColumnsSettingsDialog::IDC_APPLY, CM_RIGHT | CM_BOTTOM},
    {CColumnsSettingsDialog::IDC_SIZE_GRIP, CM_RIGHT | CM_BOTTOM},
    {0, 0},
};

// The copy the dialog edits: it never loads or stores itself, its table does.
class CWorkingColumns : public CListColumns {
public:
  // The key is taken from the original columns because the copy is a class of its own and must
  // still answer GetSettingsKey.
  explicit CWorkingColumns(const CListColumns& columns) : m_settingsKey(columns.GetSettingsKey()) { Assign(columns); }
  // Empty because the predefined columns arrive with Assign in the constructor.
  void CreatePredefinedColumns() override {}
  Qel::CUnicodeString GetSettingsKey() const override { return m_settingsKey; }

private:
  Qel::CUnicodeString m_settingsKey;
};

// Bit 13 of a row's state: the state image of a checked box.
bool IsCheckedState(UINT state) { return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2); }

}  // namespace

// ---------------------------------------------------------------------------------------------- drop target

bool CColumnsItemsDropTarget::OnDrop(CWindow*, COleDataObject*, DROPEFFECT effect, Qel::CPoint point) {
  if (effect == DROPEFFECT_NONE) return false;
  const int row = m_list->HitTest(point);
  // The drop carries no row of its own: the dragged row is the selected one, as the list allows a
  // single selection. Row 1 dropped on row 4 moves by 3; a drop on the row itself gives 0, which
  // CanMoveSelected refuses.
  const int selected = m_list->GetSelectedRow();
  if (row == -1 || selected == -1 || !m_list->CanMoveSelected(row - selected)) return false;
  m_list->MoveSelected(row - selected);
  return true;
}

// ---------------------------------------------------------------------------------------------- list

WEX_MESSAGE_MAP(CColumnsSettingsListControl, CListCtrl,
                {MapMessage(WM_DESTROY, &CColumnsSettingsListControl::OnDestroy),
                 MapReflectedMessage(WM_NOTIFY, &CColumnsSettingsListControl::OnReflectedNotify)})

CColumnsSettingsListControl::CColumnsSettingsListControl() = default;

// After WM_DESTROY the target is already gone and this does nothing; it matters when the object
// ends without that message.
CColumnsSettingsListControl::~CColumnsSettingsListControl() {
  if (m_dropTarget) m_dropTarget->Revoke();
}

// Puts the real list in the place of the template's control and fills it. AttachColumns must have
// been called before, as the rows come from m_columns.
void CColumnsSettingsListControl::Attach(UINT id, CColumnsSettingsDialog* parent) {
  QEL_ASSERT(m_columns);
  m_parent = parent;
  QWidget* standIn = parent->GetDlgItem(id);
  QEL_ASSERT(standIn);
  HWND widget = CreateInPlaceOfStandIn(*this, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL);
  m_dropTarget = std::make_unique<CColumnsItemsDropTarget>(this);
  if (!m_dropTarget->Register(this)) Qel::GenerateInternalError();
  // The check boxes are switched on before the rows go in, because InsertRow sets or removes each
  // row's box.
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  const int scrollBar = widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
  // Leaves room for a vertical scroll bar, so that its appearance does not call for a horizontal
  // one: 300 wide with a bar of 16 gives 283.
  InsertColumn(0, Qel::CUnicodeString(), LVCFMT_LEFT, std::max(0, widget->contentsRect().width() - scrollBar - 1));
  for (int i = 0; i < m_columns->GetColumnCount(); ++i) InsertRow(i, m_columns->GetColumn(i));
  if (GetItemCount() > 0) SelectRow(0);
}

void CColumnsSettingsListControl::InsertRow(int row, CListColumn* record) {
  // Setting up a row changes its state as a click would. The flag keeps OnReflectedNotify from
  // writing those changes into the columns' visible flags.
  m_inserting = true;
  InsertItem(row, record->caption);
  // A column that may not be hidden gets no box at all: state image 0 removes it.
  if (record->predefined && !record->mayHide)
    SetItemState(row, 0, LVIS_STATEIMAGEMASK);
  else
    SetCheck(row, record->visible);
  m_inserting = false;
}

void CColumnsSettingsListControl::SelectRow(int row) {
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetSelectionMark(row);
  EnsureVisible(row, false);
}

// The record still belongs to the column collection; callers may change it but not keep it past a
// deletion.
CListColumn* CColumnsSettingsListControl::GetSelectedRecord() const {
  const int row = GetSelectedRow();
  return row == -1 ? nullptr : m_columns->GetColumn(row);
}

bool CColumnsSettingsListControl::IsLockedRow(int row) const {
  const CListColumn* record = m_columns->GetColumn(row);
  return record && record->predefined && !record->mayHide;
}

// The offset must lead to another existing row. With five rows and the last one selected, 1 would
// give row 5 and is refused, as is 0.
bool CColumnsSettingsListControl::CanMoveSelected(int offset) const {
  const int row = GetSelectedRow();
  return offset != 0 && row != -1 && row + offset >= 0 && row + offset < GetItemCount();
}

// The target is the row's final place: in A B C D, moving row 0 by 2 gives B C A D. The column is
// moved before the row is inserted again, since the new row is read from the column now at the
// target.
void CColumnsSettingsListControl::MoveSelected(int offset) {
  if (!CanMoveSelected(offset)) Qel::GenerateInternalError();
  const int row = GetSelectedRow();
  const int target = row + offset;
  DeleteItem(row);
  m_columns->MoveColumn(row, target);
  InsertRow(target, m_columns->GetColumn(target));
  SelectRow(target);
  Invalidate();
}

void CColumnsSettingsListControl::SetSelectedCheck(bool check) {
  const int row = GetSelectedRow();
  // Asking for this on a locked row is a caller's error, whereas ToggleSelectedCheck ignores it,
  // because a double click can land on such a row.
  if (row == -1 || IsLockedRow(row)) Qel::GenerateInternalError();
  // Only the box is set here; the change notification that follows carries it into the column's
  // visible flag.
  SetCheck(row, check);
}

void CColumnsSettingsListControl::ToggleSelectedCheck() {
  const int row = GetSelectedRow();
  if (row != -1 && !IsLockedRow(row)) SetCheck(row, !GetCheck(row));
}

// The record must already be the last column of the collection, or rows and columns no longer
// match.
void CColumnsSettingsListControl::AddRow(CListColumn* record) {
  const int row = GetItemCount();
  InsertRow(row, record);
  SelectRow(row);
}

void CColumnsSettingsListControl::DeleteSelected() {
  const int row = GetSelectedRow();
  CListColumn* record = GetSelectedRecord();
  if (!record || record->predefined) Qel::GenerateInternalError();
  m_columns->RemoveCustomColumn(record);
  // The column is already gone while its row is still there, so indexes are out of step until
  // DeleteItem is done; state changes must not be written back meanwhile.
  m_inserting = true;
  DeleteItem(row);
  m_inserting = false;
  // The following row moves up into the same index and is selected; after deleting the last row
  // the selection goes to the first. Of five rows, deleting row 2 selects row 2, deleting row 4
  // selects row 0.
  if (GetItemCount() > 0) SelectRow(row < GetItemCount() ? row : 0);
  // The selected index can be the same as before although another column is now there. Resetting
  // it and showing the width directly keeps the width box from holding the deleted column's value.
  m_lastSelection = -1;
  if (m_parent) m_parent->ShowSelectedWidth();
}

void CColumnsSettingsListControl::RefreshSelectedText() {
  const int row = GetSelectedRow();
  if (row != -1) SetItemText(row, 0, m_columns->GetColumn(row)->caption);
}

bool CColumnsSettingsListControl::IsAnyShown() const {
  for (int row = 0; row < GetItemCount(); ++row) {
    // Locked rows have no box to check, yet their columns are shown, so one of them is enough.
    if (IsLockedRow(row) || GetCheck(row)) return true;
  }
  return false;
}

LRESULT CColumnsSettingsListControl::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  if (m_dropTarget) m_dropTarget->Revoke();
  // With the target released here, the destructor does not revoke it a second time.
  m_dropTarget.reset();
  handled = false;
  return 0;
}

LRESULT CColumnsSettingsListControl::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_BEGINDRAG: {
    if (reinterpret_cast<NMLISTVIEW*>(lParam)->iItem == -1) break;
    CColumnsItemsDataSource source;
    // The call returns when the drag is over; a drop in this list has by then moved the row
    // through OnDrop. The window is checked afterwards because it may have gone in the meantime.
    source.DoDragDrop(DROPEFFECT_MOVE, GetSafeHwnd());
    if (IsWindow()) Invalidate();
    return 1;
  }
  case LVN_ITEMCHANGED: {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
    const int selected = GetSelectedRow();
    // One change of selection can send several notifications, for the row left and the row
    // entered; comparing with the last index updates the width box only when the selection really
    // differs.
    if (selected != m_lastSelection) {
      m_lastSelection = selected;
      if (m_parent) m_parent->ShowSelectedWidth();
    }
    if ((change->uChanged & LVIF_STATE) && !m_inserting && change->iItem >= 0 &&
        change->iItem < m_columns->GetColumnCount()) {
      if (IsLockedRow(change->iItem)) {
        // A click on the place of the missing box gave the row one: it goes again.
        if (change->uNewState & LVIS_STATEIMAGEMASK) SetItemState(change->iItem, 0, LVIS_STATEIMAGEMASK);
      } else if (IsCheckedState(change->uNewState) != IsCheckedState(change->uOldState)) {
        // Box changes reach the working copy here, whether from a click or from SetCheck. Changes
        // of focus or selection leave the box bits equal and do not get this far.
        m_columns->GetColumn(change->iItem)->visible = IsCheckedState(change->uNewState);
      }
    }
    return 0;
  }
  case NM_DBLCLK:
    ToggleSelectedCheck();
    return 0;
  default:
    break;
  }
  handled = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------- dialog

WEX_MESSAGE_MAP(CColumnsSettingsDialog, CDialog,
                {MapMessage(WM_GETMINMAXINFO, &CColumnsSettingsDialog::OnGetMinMaxInfo),
                 MapMessage(WM_DESTROY, &CColumnsSettingsDialog::OnDestroy),
                 MapControl(EN_CHANGE, CColumnsSettingsDialog::IDC_WIDTH, &CColumnsSettingsDialog::OnWidthChange),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_MOVE_UP, &CColumnsSettingsDialog::OnMoveUp),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_MOVE_DOWN, &CColumnsSettingsDialog::OnMoveDown),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_SHOW, &CColumnsSettingsDialog::OnShow),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_HIDE, &CColumnsSettingsDialog::OnHide),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_ADD, &CColumnsSettingsDialog::OnAdd),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_EDIT, &CColumnsSettingsDialog::OnEdit),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_DELETE, &CColumnsSettingsDialog::OnDelete),
                 MapControl(BN_CLICKED, CColumnsSettingsDialog::IDC_APPLY, &CColumnsSettingsDialog::Apply)})

CColumnsSettingsDialog::CColumnsSettingsDialog(CListColumns* columns)
    : CDialog("IDD_SH_SUPER_GRID_COLUMNS_SETTINGS"), m_columns(columns) {
  QEL_ASSERT(m_columns);
  // Edits go to this copy, so Cancel drops whatever was not applied.
  m_workingCopy = std::make_unique<CWorkingColumns>(*m_columns);
  m_list.AttachColumns(m_workingCopy.get());
}

CColumnsSettingsDialog::~CColumnsSettingsDialog() = default;

void CColumnsSettingsDialog::Create(CWindow* ownerView, TRebuildHandler rebuild) {
  if (!ownerView) Qel::GenerateInternalError();
  m_ownerView = ownerView;
  m_rebuild = std::move(rebuild);
}

int CColumnsSettingsDialog::DoModal() {
  const int result = CDialog::DoModal(m_ownerView ? m_ownerView->GetSafeHwnd() : nullptr);
  // OK applies after the dialog has closed, the Apply button while it is open. Cancel does not
  // take back what Apply has already copied.
  if (result == Qel::IDOK) Apply();
  return result;
}

void CColumnsSettingsDialog::Apply() {
  // The columns are assigned before the view is told, so the rebuild handler finds the new ones.
  m_columns->Assign(*m_workingCopy);
  if (m_ownerView && m_ownerView->IsWindow()) m_ownerView->Invalidate();
  if (m_rebuild) m_rebuild();
}

bool CColumnsSettingsDialog::OnInitDialog() {
  QWidget* dialog = GetSafeHwnd();
  QWidget* mainWindow = Qel::GetMainWindow();
  m_icon = mainWindow ? mainWindow->windowIcon() : QApplication::windowIcon();
  dialog->setWindowIcon(m_icon);
  if (QWidget* standIn = GetDlgItem(IDC_SIZE_GRIP)) ReplaceTemplateStandIn(standIn, new QSizeGrip(dialog));
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_WIDTH)))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  // The size the dialog opens with is also the smallest it can be given.
  m_minimumRect = GetWindowRect();
  SetMinTrackSize(m_minimumRect.Size());
  m_mover = std::make_unique<CControlsMover>(this, kMoverTable);
  m_list.Attach(IDC_COLUMNS_LIST, this);
  ShowSelectedWidth();
  RecalcLayout();
  return CDialog::OnInitDialog();
}

void CColumnsSettingsDialog::OnOK() {
  // Return reaches OK even while the button is greyed; a list without columns is no answer.
  if (!m_list.IsAnyShown()) return;
  CDialog::OnOK();
}

void CColumnsSettingsDialog::DoRecalcLayout() {
  // There is no mover before OnInitDialog or after OnDestroy, and a layout can be asked for at
  // either time.
  if (m_mover) m_mover->MoveControls();
  CDialog::DoRecalcLayout();
}

LRESULT CColumnsSettingsDialog::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  info->ptMinTrackSize = Qel::CPoint(m_minimumRect.Width(), m_minimumRect.Height());
  return 0;
}

LRESULT CColumnsSettingsDialog::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_mover.reset();
  handled = false;
  return 0;
}

// With no row selected the box is emptied and disabled. If the new text comes back through
// OnWidthChange, it stores the same number again, or nothing when empty.
void CColumnsSettingsDialog::ShowSelectedWidth() {
  const CListColumn* record = m_list.IsWindow() ? m_list.GetSelectedRecord() : nullptr;
  const QString text = record ? QString::number(record->width) : QString();
  SetDlgItemText(IDC_WIDTH, text);
  if (HWND edit = GetDlgItem(IDC_WIDTH)) edit->setEnabled(record != nullptr);
}

void CColumnsSettingsDialog::OnWidthChange() {
  bool ok = false;
  const int width = GetDlgItemText(IDC_WIDTH).Q().toInt(&ok, 10);
  // An empty box or a number too large for int fails to convert, and the column keeps its last
  // width.
  if (!ok || width < 0) return;
  if (CListColumn* record = m_list.GetSelectedRecord()) record->width = width;
}

// The kind of custom data decides the dialog: a field column gets the field dialog, other data the
// registration parameter one. The record must have its custom data set before.
int CColumnsSettingsDialog::EditColumn(CListColumn* record) {
  QEL_ASSERT(record && record->customData);
  if (dynamic_cast<CFieldColumn*>(record->customData.get())) {
    CNewSuperGridColumnDialog dialog(this, record);
    return dialog.DoModal(GetSafeHwnd());
  }
  CNewRegistrationParameterColumnDialog dialog(this, record);
  return dialog.DoModal(GetSafeHwnd());
}

void CColumnsSettingsDialog::OnAdd() {
  CCustomColumnManager* manager = m_columns->GetCustomColumnsManager();
  if (!manager) return;
  auto record = std::make_unique<CListColumn>();
  record->width = 90;
  record->visible = true;
  record->predefined = false;
  record->customData = manager->CreateColumnData();
  // Until OK the record belongs to this function alone, so a cancelled dialog leaves nothing
  // behind.
  if (EditColumn(record.get()) != Qel::IDOK) return;
  // The plain pointer is taken before the move empties record; AddRow needs it afterwards. Column
  // and row are both added at the end, which keeps them in step.
  CListColumn* added = record.get();
  m_workingCopy->InsertCustomColumn(std::move(record), m_workingCopy->GetColumnCount());
  m_list.AddRow(added);
}

void CColumnsSettingsDialog::OnEdit() {
  CListColumn* record = m_list.GetSelectedRecord();
  if (!record || record->predefined) Qel::GenerateInternalError();
  // The dialog works on the working copy's own record, so only the caption in the list is left to
  // refresh.
  if (EditColumn(record) == Qel::IDOK) m_list.RefreshSelectedText();
}

// Keeps the buttons in line with the rules the list enforces. Edit and delete raise an internal
// error on a predefined column, so their buttons are enabled for custom columns only.
void CColumnsSettingsDialog::DoUpdateUI() {
  const int row = m_list.GetSelectedRow();
  const CListColumn* record = m_list.IsWindow() ? m_list.GetSelectedRecord() : nullptr;
  const bool locked = row != -1 && m_list.IsLockedRow(row);
  auto enable = [this](UINT id, bool on) {
    if (HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_MOVE_UP, m_list.CanMoveSelected(-1));
  enable(IDC_MOVE_DOWN, m_list.CanMoveSelected(1));
  enable(IDC_SHOW, row != -1 && !locked && !m_list.GetCheck(row));
  enable(IDC_HIDE, row != -1 && !locked && m_list.GetCheck(row));
  // A table must keep at least one shown column, so OK and Apply are greyed without one.
  const bool anyShown = m_list.IsWindow() && m_list.IsAnyShown();
  enable(Qel::IDOK, anyShown);
  enable(IDC_APPLY, anyShown);
  enable(IDC_EDIT, record && !record->predefined);
  enable(IDC_DELETE, record && !record->predefined);
  enable(IDC_ADD, m_columns->GetCustomColumnsManager() != nullptr);
}
