/*
 * Lets the user reorder, hide and size columns on copies of the records. The list view owns those
 * copies and shows one row for each; row order and check boxes carry the user's choice until OnOK
 * turns them into visible indices, while widths go into the selected record as they are typed.
 * Selection changes and typed digits flow from the list to the dialog's width edit. Records must
 * be added before DoModal, because the rows are filled during OnInitDialog, and are read back by
 * identifier afterwards.
 */
#include "Views/CustomizeColumnsDlg.h"

#include "Tools/ControlsMover.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <algorithm>

using namespace Wex;

namespace {

const CControlsMover::CTableEntry kCustomizeMoverTable[] = {
    {CCustomizeColumnsDlg::IDC_COLUMNS_LIST, CM_LEFT | CM_RIGHT | CM_TOP | CM_BOTTOM},
    {CCustomizeColumnsDlg::IDC_MOVE_UP, CM_RIGHT | CM_TOP},
    {CCustomizeColumnsDlg::IDC_MOVE_DOWN, CM_RIGHT | CM_TOP},
    {CCustomizeColumnsDlg::IDC_SHOW, CM_RIGHT | CM_TOP},
    {CCustomizeColumnsDlg::IDC_HIDE, CM_RIGHT | CM_TOP},
    {CCustomizeColumnsDlg::IDC_RESET, CM_RIGHT | CM_TOP},
    {CCustomizeColumnsDlg::IDC_WIDTH_LABEL, CM_LEFT | CM_BOTTOM},
    {CCustomizeColumnsDlg::IDC_WIDTH, CM_RIGHT | CM_BOTTOM},
    {Qel::IDOK, CM_RIGHT | CM_BOTTOM},
    {Qel::IDCANCEL, CM_RIGHT | CM_BOTTOM},
    {CCustomizeColumnsDlg::IDC_SIZE_GRIP, CM_RIGHT | CM_BOTTOM},
    {0, 0},
};

}  // namespace

// ---------------------------------------------------------------------------------------------- drop target

DROPEFFECT CCustomizeColumnsDropTarget::OnDragOver(CWindow* window, COleDataObject* data, DWORD keyState,
                                                   Qel::CPoint point) {
  CScrollOleDropTarget::OnDragOver(window, data, keyState, point);
  const int row = m_list->HitTest(point);
  // Empty space gives -1, and the selected row itself would be no move, so both refuse the drop.
  return row != -1 && row != m_list->GetSelectedRow() ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

bool CCustomizeColumnsDropTarget::OnDrop(CWindow*, COleDataObject*, DROPEFFECT effect, Qel::CPoint point) {
  if (effect == DROPEFFECT_NONE) return false;
  // The row is hit-tested again at the drop point, and MoveSelectedTo rejects -1 or the selected
  // row itself.
  return m_list->MoveSelectedTo(m_list->HitTest(point));
}

// ---------------------------------------------------------------------------------------------- list

WEX_MESSAGE_MAP(CColumnsListView, CListCtrl,
                {MapMessage(WM_DESTROY, &CColumnsListView::OnDestroy),
                 MapMessage(WM_KEYDOWN, &CColumnsListView::OnKeyDown),
                 MapReflectedMessage(WM_NOTIFY, &CColumnsListView::OnReflectedNotify)})

CColumnsListView::CColumnsListView() = default;

CColumnsListView::~CColumnsListView() {
  // Covers a list whose OnDestroy never ran; after OnDestroy the pointer is null, so the target is
  // not revoked twice.
  if (m_dropTarget) m_dropTarget->Revoke();
}

TListColumnRecord& CColumnsListView::GetRecord(int index) {
  if (index < 0 || index >= GetRecordCount()) Qel::GenerateInternalError();
  return m_records[size_t(index)];
}

void CColumnsListView::AttachToDialog(CCustomizeColumnsDlg* dialog, UINT id) {
  // Must be set before FillRows, whose first selection makes the list call ShowSelectedWidth on
  // the dialog.
  m_parent = dialog;
  QWidget* standIn = dialog->GetDlgItem(id);
  QEL_ASSERT(standIn);
  QEL_ASSERT(standIn->property("ctrlId").toUInt() == id);
  HWND widget = CreateInPlaceOfStandIn(*this, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT);
  m_dropTarget = std::make_unique<CCustomizeColumnsDropTarget>(this);
  if (!m_dropTarget->Register(this)) Qel::GenerateInternalError();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  const int scrollBar = widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
  // The single column leaves room for a vertical scroll bar, so that one appearing does not cover
  // the captions. The lower bound of 0 serves a list narrower than the scroll bar.
  InsertColumn(0, Qel::CUnicodeString(), LVCFMT_LEFT, std::max(0, widget->contentsRect().width() - scrollBar - 1));
  FillRows();
}

void CColumnsListView::FillRows() {
  DeleteAllItems();
  // Forgetting the old selection makes the coming SelectRow(0) count as a change, so the width
  // edit is refreshed even if row 0 was selected before.
  m_lastSelection = -1;
  // Sorting reorders the records themselves, so a record's index is not the order in which it was
  // added, and item data from before the sort is void. All rows are therefore rebuilt here.
  std::stable_sort(m_records.begin(), m_records.end(), [](const TListColumnRecord& a, const TListColumnRecord& b) {
    return a.visibleIndex < b.visibleIndex;
  });
  // Hidden records have index -1 and sort to the front, so two passes put them last. Visible
  // indices 1, -1, 0 sort to -1, 0, 1 and give the rows 0, 1, -1.
  for (int pass = 0; pass < 2; ++pass) {
    const bool shown = pass == 0;
    for (int i = 0; i < GetRecordCount(); ++i) {
      if ((m_records[size_t(i)].visibleIndex >= 0) != shown) continue;
      const int row = InsertItem(GetItemCount(), m_records[size_t(i)].caption, LPARAM(i));
      SetCheck(row, shown);
    }
  }
  if (GetItemCount() > 0)
    SelectRow(0);
  else if (m_parent)
    m_parent->ShowSelectedWidth();
}

void CColumnsListView::SelectRow(int row) {
  SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetSelectionMark(row);
  EnsureVisible(row, false);
}

TListColumnRecord* CColumnsListView::GetSelectedRecord() {
  const int row = GetSelectedRow();
  // Rows move but records do not, so the record is reached through the item data and never through
  // the row number.
  return row == -1 ? nullptr : &GetRecord(int(GetItemData(row)));
}

bool CColumnsListView::CanMoveSelected(int delta) const {
  const int row = GetSelectedRow();
  return delta != 0 && row != -1 && row + delta >= 0 && row + delta < GetItemCount();
}

void CColumnsListView::MoveSelected(int delta) {
  if (!CanMoveSelected(delta)) Qel::GenerateInternalError();
  const int row = GetSelectedRow();
  const int target = row + delta;
  // Text, item data and check state are read before DeleteItem, since they go with the row.
  const Qel::CUnicodeString text = GetItemText(row, 0);
  const LPARAM data = GetItemData(row);
  const bool checked = GetCheck(row);
  DeleteItem(row);
  // The target needs no correction for the deleted row: moving row 1 by 2 first shifts rows 2 and
  // 3 up, and inserting at 3 then places it below both.
  InsertItem(target, text, data);
  SetCheck(target, checked);
  SelectRow(target);
}

bool CColumnsListView::MoveSelectedTo(int row) {
  const int selected = GetSelectedRow();
  // Turns a target row into a distance: row 4 with row 1 selected gives 3. A distance of 0 is
  // refused by CanMoveSelected, which keeps MoveSelected from raising its internal error.
  if (row == -1 || selected == -1 || !CanMoveSelected(row - selected)) return false;
  MoveSelected(row - selected);
  Invalidate();
  return true;
}

void CColumnsListView::SetSelectedCheck(bool check) {
  const int row = GetSelectedRow();
  if (row == -1) Qel::GenerateInternalError();
  SetCheck(row, check);
}

void CColumnsListView::ResetRecords() {
  for (TListColumnRecord& record : m_records) {
    // A column registered as hidden still has a default index, so that index counts only if the
    // column was shown at registration.
    record.visibleIndex = record.shownAtRegistration ? record.defaultVisibleIndex : -1;
    record.width = record.defaultWidth;
  }
  FillRows();
}

void CColumnsListView::StoreVisibleIndices() {
  int next = 0;
  // Rows checked, unchecked, checked yield 0, -1, 1, which leaves no gap in the visible indices.
  for (int row = 0; row < GetItemCount(); ++row)
    GetRecord(int(GetItemData(row))).visibleIndex = GetCheck(row) ? next++ : -1;
}

LRESULT CColumnsListView::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  if (m_dropTarget) m_dropTarget->Revoke();
  // The target goes with the window it was registered for; leaving the message unhandled lets the
  // normal destruction continue.
  m_dropTarget.reset();
  handled = false;
  return 0;
}

LRESULT CColumnsListView::OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  const LRESULT result = DefWindowProc(message, wParam, lParam);
  // Key codes of the digit row equal the characters '0' to '9', so wParam serves as the character.
  // IsWindow is asked because the default processing ran first.
  if (wParam >= '0' && wParam <= '9' && m_parent && IsWindow()) m_parent->TypeWidthDigit(wchar_t(wParam));
  return result;
}

LRESULT CColumnsListView::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_BEGINDRAG: {
    if (reinterpret_cast<NMLISTVIEW*>(lParam)->iItem == -1) break;
    CCustomizeColumnsDataSource source;
    // DoDragDrop returns only when the drag is over, and by then the window may be gone. The move
    // itself happens in the drop target.
    source.DoDragDrop(DROPEFFECT_MOVE, GetSafeHwnd());
    if (IsWindow()) Invalidate();
    return 0;
  }
  case LVN_ITEMCHANGED: {
    const int selected = GetSelectedRow();
    // The notification also comes for check and focus changes. Only a new selected row may refresh
    // the width edit.
    if (selected != m_lastSelection) {
      m_lastSelection = selected;
      if (m_parent) m_parent->ShowSelectedWidth();
    }
    return 0;
  }
  case NM_DBLCLK: {
    const int row = GetSelectedRow();
    if (row != -1) SetCheck(row, !GetCheck(row));
    return 0;
  }
  default:
    break;
  }
  handled = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------- dialog

WEX_MESSAGE_MAP(CCustomizeColumnsDlg, CDialog,
                {MapMessage(WM_GETMINMAXINFO, &CCustomizeColumnsDlg::OnGetMinMaxInfo),
                 MapMessage(WM_DESTROY, &CCustomizeColumnsDlg::OnDestroy),
                 MapControl(EN_CHANGE, CCustomizeColumnsDlg::IDC_WIDTH, &CCustomizeColumnsDlg::OnWidthChange),
                 MapControl(BN_CLICKED, CCustomizeColumnsDlg::IDC_MOVE_UP, &CCustomizeColumnsDlg::OnMoveUp),
                 MapControl(BN_CLICKED, CCustomizeColumnsDlg::IDC_MOVE_DOWN, &CCustomizeColumnsDlg::OnMoveDown),
                 MapControl(BN_CLICKED, CCustomizeColumnsDlg::IDC_SHOW, &CCustomizeColumnsDlg::OnShow),
                 MapControl(BN_CLICKED, CCustomizeColumnsDlg::IDC_HIDE, &CCustomizeColumnsDlg::OnHide),
                 MapControl(BN_CLICKED, CCustomizeColumnsDlg::IDC_RESET, &CCustomizeColumnsDlg::OnReset)})

CCustomizeColumnsDlg::CCustomizeColumnsDlg() : CDialog("IDD_SH_CUSTOMIZE_COLUMNS") {}

CCustomizeColumnsDlg::~CCustomizeColumnsDlg() = default;

// Reads the record store and not the rows, so it still works once the dialog window is closed.
TListColumnRecord CCustomizeColumnsDlg::GetColumn(int index) { return m_list.GetRecord(index); }

bool CCustomizeColumnsDlg::OnInitDialog() {
  QWidget* dialog = GetSafeHwnd();
  QWidget* mainWindow = Qel::GetMainWindow();
  m_icon = mainWindow ? mainWindow->windowIcon() : QApplication::windowIcon();
  dialog->setWindowIcon(m_icon);
  if (QWidget* standIn = GetDlgItem(IDC_SIZE_GRIP)) ReplaceTemplateStandIn(standIn, new QSizeGrip(dialog));
  // The pattern admits an empty text, so the user can clear the edit before typing a new width.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_WIDTH)))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  // Comes after the validator is set, since filling the rows already writes the first width into
  // the edit.
  m_list.AttachToDialog(this, IDC_COLUMNS_LIST);
  // The size the dialog opens with becomes the smallest size the user can drag it to.
  m_minimumRect = GetWindowRect();
  SetMinTrackSize(m_minimumRect.Size());
  m_mover = std::make_unique<CControlsMover>(this, kCustomizeMoverTable);
  return CDialog::OnInitDialog();
}

void CCustomizeColumnsDlg::DoRecalcLayout() {
  // Layout may run before OnInitDialog has made the mover or after OnDestroy has dropped it.
  if (m_mover) m_mover->MoveControls();
  CDialog::DoRecalcLayout();
}

LRESULT CCustomizeColumnsDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  info->ptMinTrackSize = Qel::CPoint(m_minimumRect.Width(), m_minimumRect.Height());
  return 0;
}

LRESULT CCustomizeColumnsDlg::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_mover.reset();
  handled = false;
  return 0;
}

void CCustomizeColumnsDlg::ShowSelectedWidth() {
  // Without a list window or a selected row the edit is emptied and disabled.
  const TListColumnRecord* record = m_list.IsWindow() ? m_list.GetSelectedRecord() : nullptr;
  const QString text = record ? QString::number(record->width) : QString();
  SetDlgItemText(IDC_WIDTH, text);
  if (HWND edit = GetDlgItem(IDC_WIDTH)) edit->setEnabled(!text.isEmpty());
}

void CCustomizeColumnsDlg::TypeWidthDigit(wchar_t digit) {
  // The digit replaces the old width instead of extending it. With 120 shown, typing 7 stores 7;
  // focus then moves behind that digit, so a following 5 makes 75.
  SetDlgItemText(IDC_WIDTH, QString(QChar(digit)));
  OnWidthChange();
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_WIDTH))) {
    edit->setFocus();
    edit->setCursorPosition(1);
  }
}

void CCustomizeColumnsDlg::OnWidthChange() {
  bool ok = false;
  const int width = GetDlgItemText(IDC_WIDTH).Q().toInt(&ok, 10);
  // An empty or too large number fails the conversion, and the record keeps its last good width.
  // Typing 120 stores 1, 12 and 120 in turn.
  if (!ok || width < 0) return;
  if (TListColumnRecord* record = m_list.GetSelectedRecord()) record->width = width;
}

void CCustomizeColumnsDlg::OnOK() {
  // Return reaches OK even while the button is greyed; a list without columns is no answer.
  bool anyChecked = false;
  for (int r = 0; r < m_list.GetItemCount() && !anyChecked; ++r) anyChecked = m_list.GetCheck(r);
  if (!anyChecked) return;
  // Must run while the list still has its rows, because order and checks exist only there until
  // now.
  m_list.StoreVisibleIndices();
  CDialog::OnOK();
}

void CCustomizeColumnsDlg::DoUpdateUI() {
  const int row = m_list.GetSelectedRow();
  auto enable = [this](UINT id, bool on) {
    if (HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  // The button handlers raise an internal error when there is no row to act on, so these
  // conditions have to match what MoveSelected and SetSelectedCheck demand.
  enable(IDC_MOVE_UP, m_list.CanMoveSelected(-1));
  enable(IDC_MOVE_DOWN, m_list.CanMoveSelected(1));
  enable(IDC_SHOW, row != -1 && !m_list.GetCheck(row));
  enable(IDC_HIDE, row != -1 && m_list.GetCheck(row));
  bool anyChecked = false;
  for (int r = 0; r < m_list.GetItemCount() && !anyChecked; ++r) anyChecked = m_list.GetCheck(r);
  enable(Qel::IDOK, anyChecked);
}
