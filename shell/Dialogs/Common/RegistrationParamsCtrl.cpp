/*
 * Shows named parameters as rows of a two-column grid, lets the value cells be typed in place, and
 * runs two modal dialogs around it, one that collects the values and one that picks a name to add.
 * Each row carries the index of its record as item data, and that link ties rows to records
 * through insertion, deletion and editing. BeginEdit lays a line editor over a value cell and
 * EndEdit writes its text back to both record and cell; keys, clicks, scrolling and resizing go
 * through that pair. Attach must run before the grid is filled.
 */
#include "Dialogs/Common/RegistrationParamsCtrl.h"

#include "Views/ListTools.h"

#include "QelMessage.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

using namespace Wex;

namespace {

// The value editor: Tab, Enter, Esc and the arrows belong to it, not to the dialog around the grid.
class CRegistrationParamEdit : public QLineEdit {
public:
  CRegistrationParamEdit(CRegistrationParamsCtrl* grid, QWidget* parent) : QLineEdit(parent), m_grid(grid) {
    setProperty("wexWantAllKeys", true);
  }

protected:
  // Tab is caught here because Qt turns it into a focus change before keyPressEvent would see it.
  // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both mean back.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        m_grid->MoveEdit(!back);
        return true;
      }
    }
    // Accepting the override makes Qt deliver the key as an ordinary press, so Esc and Enter reach
    // keyPressEvent below and do not fire a shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
        e->accept();
        return true;
      }
    }
    return QLineEdit::event(e);
  }
  // Enter keeps the text, Esc drops it, and the vertical arrows keep it and move the edit to the
  // neighbouring row.
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_grid->EndEdit(false);
      return;
    case Qt::Key_Escape:
      m_grid->EndEdit(true);
      return;
    case Qt::Key_Up:
      m_grid->MoveEdit(false);
      return;
    case Qt::Key_Down:
      m_grid->MoveEdit(true);
      return;
    default:
      QLineEdit::keyPressEvent(e);
    }
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    // The grid decides whether this editor still belongs to an edit.
    if (m_grid->GetEditor() == this) m_grid->EndEdit(false);
  }

private:
  CRegistrationParamsCtrl* m_grid;
};

}  // namespace

WEX_MESSAGE_MAP(CRegistrationParamsCtrl, CListCtrl,
                {MapMessage(WM_LBUTTONDOWN, &CRegistrationParamsCtrl::OnLButtonDown),
                 MapMessage(WM_KEYDOWN, &CRegistrationParamsCtrl::OnKeyDown),
                 MapMessage(WM_MOUSEWHEEL, &CRegistrationParamsCtrl::OnEndEditFirst),
                 MapMessage(WM_VSCROLL, &CRegistrationParamsCtrl::OnEndEditFirst),
                 MapMessage(WM_HSCROLL, &CRegistrationParamsCtrl::OnEndEditFirst),
                 MapMessage(WM_SIZE, &CRegistrationParamsCtrl::OnSize),
                 MapMessage(WM_SETCURSOR, &CRegistrationParamsCtrl::OnSetCursor)})

CRegistrationParamsCtrl::CRegistrationParamsCtrl() = default;

// The editor is a child of the list's widget and holds a plain pointer to this grid, so it must
// not outlive it. If Qt has destroyed the editor already, the QPointer is null and the delete does
// nothing.
CRegistrationParamsCtrl::~CRegistrationParamsCtrl() { delete m_editor.data(); }

void CRegistrationParamsCtrl::Attach(UINT id, CWindow* parent, bool editable) {
  if (m_attached || !parent) Qel::GenerateInternalError();
  HWND standIn = parent->GetDlgItem(id);
  if (!standIn) Qel::GenerateInternalError();
  CreateInPlaceOfStandIn(*this, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  m_attached = true;
  m_editable = editable;
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  const int half = GetListClientRect().Width() / 2;
  InsertColumn(0, Qel::GetMessageText("MSG_SH_COL_NAME"), LVCFMT_LEFT, half);
  InsertColumn(1, Qel::GetMessageText("MSG_SH_COL_VALUE"), LVCFMT_LEFT, half);
  // The same lower bound is applied in OnSize, so dragging and automatic sizing agree on the
  // narrowest column.
  GetHeaderCtrl()->setMinimumSectionSize(MinColumnWidth);
  // Scrolling by the bars moves the cells away from under the editor.
  auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeHwnd());
  if (area) {
    const auto end = [this] { EndEdit(false); };
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, end);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, end);
  }
  // A resized column changes the value cell's rectangle, while the editor's geometry is set only
  // once, in BeginEdit; so the edit ends and keeps its text.
  QObject::connect(GetHeaderCtrl(), &QHeaderView::sectionResized, GetSafeHwnd(), [this] { EndEdit(false); });
  QObject::connect(GetHeaderCtrl(), &QHeaderView::sectionPressed, GetSafeHwnd(), [this] { m_columnsSized = true; });
}

// The item data is an index into m_records; a row whose data lies outside that array belongs to no
// record and is passed over by the loops below.
bool CRegistrationParamsCtrl::IsRecordRow(int row) const {
  if (row < 0 || row >= GetItemCount()) return false;
  const LPARAM data = GetItemData(row);
  return data >= 0 && data < LPARAM(m_records.GetSize());
}

const CRegistrationParamInfo& CRegistrationParamsCtrl::RecordOf(int row) const {
  if (!IsRecordRow(row)) Qel::GenerateInternalError();
  return m_records[int(GetItemData(row))];
}

// The star exists only in the cell text. Name comparisons use the record, where the name has no
// star.
Qel::CUnicodeString CRegistrationParamsCtrl::DisplayName(const CRegistrationParamInfo& parameter) const {
  return parameter.IsRequired ? parameter.Name + "*" : parameter.Name;
}

// The record index goes in as item data and stays valid when rows above are removed, which a row
// number would not.
void CRegistrationParamsCtrl::InsertRecordRow(int row, int record) {
  const CRegistrationParamInfo& parameter = m_records[record];
  const int inserted = InsertItem(row, DisplayName(parameter), LPARAM(record));
  SetItemText(inserted, 1, parameter.Value);
}

void CRegistrationParamsCtrl::SetParameters(const Qel::CArray<CRegistrationParamInfo>& parameters) {
  // A running edit is cancelled, not kept: its text belongs to a record that is about to be
  // replaced.
  EndEdit(true);
  m_records = parameters;
  DeleteAllItems();
  for (int i = 0; i < m_records.GetSize(); ++i) InsertRecordRow(i, i);
}

// Values come from the cells, which EndEdit keeps equal to the records. Text still in an open
// editor is not in its cell yet and is not returned until the edit ends.
void CRegistrationParamsCtrl::GetParameters(Qel::CArray<CRegistrationParamInfo>& parameters) const {
  parameters.RemoveAll();
  for (int row = 0; row < GetItemCount(); ++row) {
    if (!IsRecordRow(row)) continue;
    const CRegistrationParamInfo& record = RecordOf(row);
    parameters.Add(CRegistrationParamInfo(record.Name, GetItemText(row, 1), record.IsRequired));
  }
}

void CRegistrationParamsCtrl::AddParameter(const CRegistrationParamInfo& parameter) {
  if (!IsNewParameterName(parameter.Name)) Qel::GenerateInternalError();
  EndEdit(false);
  // Records are only appended, so the indices held by the other rows stay right. With three
  // records and one row deleted, the new parameter becomes record 3 and shows in row 2.
  m_records.Add(parameter);
  InsertRecordRow(GetItemCount(), m_records.GetSize() - 1);
}

// The edit ends first because m_editRow would point at another row after a deletion. Rows go from
// the last to the first so that the numbers still to be visited do not shift. The records stay in
// m_records: removing one would break the indices stored in the remaining rows.
void CRegistrationParamsCtrl::DeleteSelectedParameters() {
  EndEdit(false);
  for (int row = GetItemCount() - 1; row >= 0; --row)
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) DeleteItem(row);
  SetFocus();
}

bool CRegistrationParamsCtrl::HasSelectedRequiredParameter() const {
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    if (IsRecordRow(row) && RecordOf(row).IsRequired) return true;
  return false;
}

bool CRegistrationParamsCtrl::AreRequiredValuesFilled() {
  // Brings the typed text into the record, which the loop below reads. Only an empty value counts
  // as missing; one made of spaces passes.
  EndEdit(false);
  for (int row = 0; row < GetItemCount(); ++row)
    if (IsRecordRow(row) && RecordOf(row).IsRequired && RecordOf(row).Value.IsEmpty()) return false;
  return true;
}

// Looks at the rows and not at m_records, so the name of a deleted row can be added again.
// Surrounding spaces are ignored: " Type " is refused when a row has "Type".
bool CRegistrationParamsCtrl::IsNewParameterName(const Qel::CUnicodeString& name) const {
  Qel::CUnicodeString trimmed = name;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  for (int row = 0; row < GetItemCount(); ++row)
    if (IsRecordRow(row) && RecordOf(row).Name == trimmed) return false;
  return true;
}

// The name is taken as the cell shows it, so a required "Type" is copied as "Type*".
Qel::CUnicodeString CRegistrationParamsCtrl::GetSelectedParametersText() const {
  Qel::CUnicodeString text;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    text += GetItemText(row, 0) + "\t" + GetItemText(row, 1) + "\r\n";
  return text;
}

// A row outside the grid is an internal error, while a read-only grid or a row without a record is
// merely selected. An edit that is still open is ended, keeping its text, before the new one
// starts.
void CRegistrationParamsCtrl::BeginEdit(int row) {
  if (row < 0 || row >= GetItemCount()) Qel::GenerateInternalError();
  if (!(GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) SelectSingleListItem(this, row);
  if (!m_editable || !IsRecordRow(row)) return;
  EndEdit(false);
  Qel::CRect cell;
  if (!GetSubItemRect(row, 1, LVIR_BOUNDS, &cell)) return;
  cell.left += 2;
  auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeHwnd());
  QWidget* host = area ? area->viewport() : GetSafeHwnd();
  // The cell rectangle is in client coordinates, the header at the top of them.
  const QPoint origin = host->mapFrom(GetSafeHwnd(), QPoint(0, 0));
  auto* editor = new CRegistrationParamEdit(this, host);
  editor->setObjectName("registrationValueEditor");
  editor->setFont(GetSafeHwnd()->font());
  editor->setMaxLength(MaxValueLength);
  editor->setText(GetItemText(row, 1));
  // The origin is the list's corner seen from the viewport. With a header 20 pixels high and no
  // frame, origin.y() is -20, so a cell whose top is 20 in the list lands at 0 in the viewport.
  editor->setGeometry(cell.left + origin.x(), cell.top + origin.y(), cell.Width(), cell.Height());
  // Both members are set before the editor is shown and focused, so a focus loss from then on
  // finds a complete edit to end.
  m_editor = editor;
  m_editRow = row;
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
}

// The single way out of an edit, harmless when none is open. It forgets the edit first, then
// stores the text unless cancelled, and removes the widget last. The answer is true in every case.
bool CRegistrationParamsCtrl::EndEdit(bool cancel) {
  // The QPointer is null when Qt has destroyed the editor with its parent; the row number left
  // behind is reset then.
  if (m_editRow == -1 || !m_editor) {
    m_editRow = -1;
    return true;
  }
  const int row = m_editRow;
  QLineEdit* editor = m_editor.data();
  // Cleared first: the editor's focus loss while it goes must find no edit.
  m_editRow = -1;
  m_editor.clear();
  if (!cancel && IsRecordRow(row)) {
    const Qel::CUnicodeString text = editor->text();
    CRegistrationParamInfo& record = m_records[int(GetItemData(row))];
    // An unchanged text is not written, so opening and leaving a cell does not mark the page as
    // modified.
    if (text != record.Value) {
      record.Value = text;
      SetItemText(row, 1, text);
      // The nearest property page above the grid is told of the change. In a plain dialog the walk
      // ends at the top without finding one.
      for (QWidget* w = GetSafeHwnd()->parentWidget(); w; w = w->parentWidget())
        if (auto* page = dynamic_cast<CPropertyPage*>(CWindow::FromHandlePermanent(w))) {
          page->SetModified(true);
          break;
        }
    }
  }
  RedrawItems(row, row);
  // Read before hide(), which takes the focus away. Only an editor that still had the focus hands
  // it back to the grid; if the user has gone to another control, the focus stays there.
  const bool hadFocus = editor->hasFocus();
  editor->hide();
  // EndEdit is often called from the editor's own key or focus handler, so the widget may only be
  // destroyed after that handler has returned.
  editor->deleteLater();
  if (hadFocus && IsWindow()) SetFocus();
  return true;
}

// Wraps at both ends: with three rows, forward from row 2 gives 3 and becomes 0, and back from row
// 0 gives -1 and becomes 2. With a single row the edit simply stays open.
void CRegistrationParamsCtrl::MoveEdit(bool forward) {
  if (m_editRow == -1 || GetItemCount() < 2) return;
  int target = m_editRow + (forward ? 1 : -1);
  if (target < 0) target = GetItemCount() - 1;
  if (target >= GetItemCount()) target = 0;
  // The target is worked out before this call because EndEdit resets m_editRow to -1.
  EndEdit(false);
  BeginEdit(target);
}

LRESULT CRegistrationParamsCtrl::OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  SetFocus();
  EndEdit(false);
  LVHITTESTINFO hit;
  hit.pt = PointFromLParam(lParam);
  SubItemHitTest(&hit);
  // The list's own handling does the selecting and runs before BeginEdit, so the new editor is the
  // last to take the focus.
  CListCtrl::DefWindowProc(message, wParam, lParam);
  if (!m_editable || hit.iItem < 0 || hit.iSubItem != 1) return 0;
  Qel::CRect label;
  if (!GetSubItemRect(hit.iItem, 1, LVIR_LABEL, &label) || !label.PtInRect(hit.pt)) return 0;
  BeginEdit(hit.iItem);
  // BeginEdit may have opened no editor. If it did, the caret goes to the character under the
  // click.
  if (QLineEdit* editor = m_editor.data())
    editor->setCursorPosition(editor->cursorPositionAt(editor->mapFrom(GetSafeHwnd(), QPoint(hit.pt.x, hit.pt.y))));
  return 0;
}

// The key is left unhandled so that the list still gets it. F2 needs exactly one selected row, as
// otherwise it would be unclear which to edit.
LRESULT CRegistrationParamsCtrl::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  if (wParam == VK_F2 && m_editable && GetSelectedCount() == 1) BeginEdit(GetNextItem(-1, LVNI_SELECTED));
  return 0;
}

// Shared by the wheel and both scroll messages: the text is stored before the cells move, and the
// message then goes on to the list.
LRESULT CRegistrationParamsCtrl::OnEndEditFirst(UINT, WPARAM, LPARAM, bool& handled) {
  EndEdit(false);
  handled = false;
  return 0;
}

LRESULT CRegistrationParamsCtrl::OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
  EndEdit(false);
  handled = false;
  // The template lays the grid out after it was attached: the halves follow its width until the user drags.
  // The rows' area is not laid out anew yet when the size arrives: its width comes from the new size, less the
  // frame and a shown vertical bar, or the second column would run past the grid, its header cut.
  if (!m_columnsSized && GetColumnCount() == 2) {
    int width = GetListClientRect().Width();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeHwnd())) {
      width = int(LOWORD(lParam)) - 2 * area->frameWidth();
      if (area->verticalScrollBar()->isVisible()) width -= area->verticalScrollBar()->sizeHint().width();
    }
    // A new width of 300 with a frame of 1 and no bar leaves 298, so 149 for each column. A width
    // of 30 would give 14 and is raised to MinColumnWidth, 22.
    const int half = std::max(width / 2, int(MinColumnWidth));
    SetColumnWidth(0, half);
    SetColumnWidth(1, half);
  }
  return 0;
}

// Applies the same conditions as OnLButtonDown, so a change to one belongs in the other too.
// Answering 1 reports that the cursor was set.
LRESULT CRegistrationParamsCtrl::OnSetCursor(UINT, WPARAM wParam, LPARAM, bool&) {
  auto* target = reinterpret_cast<QWidget*>(wParam);
  if (!target) return 0;
  const QPoint at = GetSafeHwnd()->mapFromGlobal(QCursor::pos());
  LVHITTESTINFO hit;
  hit.pt = Qel::CPoint(at.x(), at.y());
  SubItemHitTest(&hit);
  Qel::CRect label;
  // The I-beam says where a click starts typing: over a value cell, on a grid that takes typing.
  if (m_editable && hit.iItem >= 0 && hit.iSubItem == 1 && GetSubItemRect(hit.iItem, 1, LVIR_LABEL, &label) &&
      label.PtInRect(hit.pt)) {
    target->setCursor(Qt::IBeamCursor);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------- dialog

WEX_MESSAGE_MAP(CRegistrationParametersDialog, CDialog, {})

CRegistrationParametersDialog::CRegistrationParametersDialog(HWND parent)
    : CDialog("IDD_SH_REGISTRATION_PARAMETERS"), m_parent(parent) {}

// May be called before the window exists: the parameters are then only kept, and OnInitDialog puts
// them into the grid.
void CRegistrationParametersDialog::SetParameters(const Qel::CArray<CRegistrationParamInfo>& parameters) {
  m_parameters = parameters;
  if (m_grid.IsWindow()) m_grid.SetParameters(parameters);
}

bool CRegistrationParametersDialog::OnInitDialog() {
  // Attach creates the two columns, so it has to come before the rows are filled in.
  m_grid.Attach(IDC_PARAMETERS, this, true);
  m_grid.SetParameters(m_parameters);
  return CDialog::OnInitDialog();
}

// Empty required values do not block the dialog; the user is asked, and Yes accepts them. The
// check also ends an open edit, so the text being typed counts.
bool CRegistrationParametersDialog::ValidateData() {
  if (!CDialog::ValidateData()) return false;
  if (m_grid.AreRequiredValuesFilled()) return true;
  return Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EMPTY_REQUIRED_REGPARAM"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                          {}, GetSafeHwnd()) == Qel::IDYES;
}

void CRegistrationParametersDialog::OnOK() {
  // Emptied first so that a repeated OK does not list the parameters twice.
  m_result.RemoveAll();
  Qel::CArray<CRegistrationParamInfo> rows;
  m_grid.GetParameters(rows);
  for (const CRegistrationParamInfo& row : rows) m_result.Add(CRegistrationParamValue{row.Name, row.Value});
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- add

WEX_MESSAGE_MAP(CAddRegParamDlg, CDialog,
                {MapControl(BN_CLICKED, CAddRegParamDlg::IDC_NEW, &CAddRegParamDlg::OnNewRadio),
                 MapControl(BN_CLICKED, CAddRegParamDlg::IDC_OFFERED, &CAddRegParamDlg::OnOfferedRadio)})

namespace {

// The offered entries whose names the grid does not hold yet, in their order.
Qel::CArray<CRegistrationParamInfo> OfferedNotInGrid(const Qel::CArray<CRegistrationParamInfo>& offered,
                                                     const CRegistrationParamsCtrl* grid) {
  if (!grid) Qel::GenerateInternalError();
  Qel::CArray<CRegistrationParamInfo> left;
  for (const CRegistrationParamInfo& parameter : offered)
    if (grid->IsNewParameterName(parameter.Name)) left.Add(parameter);
  return left;
}

}  // namespace

// The offered names are filtered twice because the template has to be chosen for the base class
// before m_offered exists. The grid does not change in between, so template and list agree. A null
// grid is an internal error.
CAddRegParamDlg::CAddRegParamDlg(const Qel::CArray<CRegistrationParamInfo>& offered,
                                 const CRegistrationParamsCtrl* grid)
    : CDialog(OfferedNotInGrid(offered, grid).IsEmpty() ? "IDD_SH_ADD_REG_PARAM" : "IDD_SH_ADD_REG_PARAM_WITH_COMBO"),
      m_offered(OfferedNotInGrid(offered, grid)),
      m_grid(grid) {}

bool CAddRegParamDlg::OnInitDialog() {
  if (!GetDlgItem(IDC_NAME)) Qel::GenerateInternalError();
  if (HasOfferedNames()) {
    auto* names = qobject_cast<QComboBox*>(GetDlgItem(IDC_OFFERED_NAMES));
    if (!names || !GetDlgItem(IDC_NEW) || !GetDlgItem(IDC_OFFERED)) Qel::GenerateInternalError();
    // The buttons are set before the base initialisation because IsTakingOffered reads them, and
    // DoDataExchange and DoUpdateUI both depend on its answer.
    CheckDlgButton(IDC_OFFERED, BST_CHECKED);
    CheckDlgButton(IDC_NEW, BST_UNCHECKED);
    // A required name carries "*", as the grid shows it.
    for (int i = 0; i < int(m_offered.GetSize()); ++i)
      names->addItem(m_offered[i].Name.Q() + (m_offered[i].IsRequired ? QStringLiteral("*") : QString()), i);
    names->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    names->setCurrentIndex(0);
  }
  return CDialog::OnInitDialog();
}

// The template without the list has no choice to read, so HasOfferedNames is tested first.
bool CAddRegParamDlg::IsTakingOffered() const { return HasOfferedNames() && !IsDlgButtonChecked(IDC_NEW); }

// Goes by the index stored with the entry, not by its text, which may end in "*".
int CAddRegParamDlg::ChosenOffered() const {
  auto* names = qobject_cast<QComboBox*>(GetDlgItem(IDC_OFFERED_NAMES));
  if (!names || names->currentIndex() < 0) return -1;
  bool ok = false;
  const int index = names->currentData().toInt(&ok);
  return ok && index >= 0 && index < int(m_offered.GetSize()) ? index : -1;
}

// An offered name needs no loading or checking and brings its own required flag when saved. A
// typed name is trimmed, then checked against the offered required names and against the grid. An
// empty one passes here and is dealt with in OnOK.
void CAddRegParamDlg::DoDataExchange(CDataExchange& dx) {
  if (IsTakingOffered()) {
    if (!dx.IsSaving()) return;
    const int chosen = ChosenOffered();
    if (chosen < 0) return;
    m_name = m_offered[chosen].Name;
    m_required = m_offered[chosen].IsRequired;
    return;
  }
  if (dx.IsLoading()) {
    dx.Text(IDC_NAME, m_name);
    return;
  }
  Qel::CUnicodeString name = GetDlgItemText(IDC_NAME);
  name.Trim();
  if (dx.IsValidating()) {
    // A required parameter typed by hand would be added as one the batch type does not ask for.
    for (const CRegistrationParamInfo& parameter : m_offered)
      if (parameter.IsRequired && parameter.Name == name)
        dx.Fail(IDC_NAME, Qel::CMessage("MSG_SH_PARAM_SHOULD_BE_REQUIRED", name));
    // The grid takes no name twice.
    if (!name.IsEmpty() && !m_grid->IsNewParameterName(name))
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_REG_PARAM_ALREADY_EXISTS"));
  }
  if (dx.IsSaving()) {
    m_name = name;
    // A name typed by hand is never required; validation has turned away those that match a
    // required offered one.
    m_required = false;
  }
}

// Enables the input that the chosen button stands for, and OK only while the name could be added.
// The typed text goes in untrimmed because IsNewParameterName trims it itself.
void CAddRegParamDlg::DoUpdateUI() {
  const bool offered = IsTakingOffered();
  if (HasOfferedNames()) {
    if (HWND edit = GetDlgItem(IDC_NAME)) edit->setEnabled(!offered);
    if (HWND names = GetDlgItem(IDC_OFFERED_NAMES)) names->setEnabled(offered);
  }
  bool ready = false;
  if (offered) {
    const int chosen = ChosenOffered();
    ready = chosen >= 0 && m_grid->IsNewParameterName(m_offered[chosen].Name);
  } else {
    ready = m_grid->IsNewParameterName(GetDlgItemText(IDC_NAME));
  }
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(ready);
}

void CAddRegParamDlg::OnOK() {
  // Validation comes first, so m_name is only overwritten by a name that passed.
  if (!ValidateData() || !SaveData()) return;
  if (m_name.IsEmpty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY"),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    // m_name is empty here, so this clears a field in which only spaces were typed.
    SetDlgItemText(IDC_NAME, m_name);
    return;
  }
  CloseDialog(Qel::IDOK);
}

void CAddRegParamDlg::OnNewRadio() {
  // The name field is disabled while an offered name is being taken, and a disabled control cannot
  // receive the focus, so the state is updated first.
  DoUpdateUI();
  if (HWND edit = GetDlgItem(IDC_NAME)) GotoDlgCtrl(edit);
}

void CAddRegParamDlg::OnOfferedRadio() {
  // As in OnNewRadio, the list has to be enabled before it can take the focus.
  DoUpdateUI();
  if (HWND names = GetDlgItem(IDC_OFFERED_NAMES)) GotoDlgCtrl(names);
}
