/*
 * Shows the layout controls of one root control in a scrolled, scaled window and lets the user
 * select, move, resize and caption-edit them. Mouse positions are turned from client into content
 * coordinates and handed to the current tool, whose state (idle, clicking, dragging) decides what
 * a press, move or release means. Selection, root, current tool id and label edit are shared by
 * the message handlers, so code that drops a control has to clean up all of them. Selection
 * changes are reported to the top-level window, which can collect the selected objects again by a
 * registered message.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"

#include "EngineUndo.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Shared/ObjectSelector.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutEditor.h"
#include "WexStatusBar.h"
#include "TemplateEditor/FormLayout/FormLayoutView/CtrlDragOperation.h"
#include "TemplateEditor/FormLayout/FormLayoutView/ControlResizeOperation.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/FormTools.h"
#include "Tools/SelectionUndo.h"
#include "Tools/GDIStorage.h"
#include "Tools/ModifierKeys.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "BoxViews/Common/FieldCaptions.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>

using namespace FormsController;

namespace {

// Passed with __LINE__ to GenerateInternalError, so that a broken precondition can be traced to
// its place here.
const char formLayoutViewSource[] = "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.cpp";

// OnSetCursor compares this with the low word of lParam, which carries the hit-test code; other
// codes get the plain arrow.
constexpr unsigned kFormHitClient = 1;

// The grip band: half a grip on each side of a control.
int HalfGrip() { return GetGripSize().cx / 2; }

// Covers a control with its whole selection frame. With a grip of 6 the outline lies 3 outside the
// control and the squares centred on it reach 3 further, 6 in all. The rectangle is taken by
// value, so the caller's stays as it was.
Qel::CRect InflatedByGrip(Qel::CRect rect) {
  rect.InflateRect(GetGripSize().cx, GetGripSize().cy);
  return rect;
}

// GetKeyState sets the high bit of its short result for a pressed key, which makes the value
// negative.
bool IsKeyDown(int key) { return Wex::GetKeyState(key) < 0; }

// The caption that frames with its field: a caption whose field is selected.
CFieldLayoutControl* FieldOfCaption(CLayoutControl* control) {
  // Null comes back for a null control, for anything but a caption, and for a caption without a
  // field, so callers can test the result alone.
  if (!control || !control->IsFieldCaption()) return nullptr;
  auto* caption = dynamic_cast<CStaticTextLayoutControl*>(control);
  return caption ? caption->GetFieldControl() : nullptr;
}

// Icons of the node types in the definition node strip.
int FormNodeImage(ITemplateNode* node) {
  // Several node types share an icon. An unknown type is an internal error, and since no value
  // follows the switch, the function relies on that call not returning; a new node type needs its
  // case here.
  switch (int(node->GetNodeType())) {
  case 0:
  case 1:
  case 2:
  case 10:
    return 5;
  case 3:
    return 12;
  case 4:
    return 8;
  case 5:
    return 4;
  case 6:
  case 7:
    return 3;
  case 8:
    return 7;
  default:
    Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  }
}

}  // namespace

// ---- drop target

CFieldControlsDropTarget::CFieldControlsDropTarget(CFormLayoutView* view) : m_view(view) {
  if (!m_view) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
}

CFieldControlsDropTarget::~CFieldControlsDropTarget() = default;

// Tool ids have no entry here: OnCmdMsg answers them from the tool list before this map is asked.
// WM_SYSKEYDOWN and WM_SYSKEYUP share a handler, because pressing and releasing Alt both call for
// the same refresh.
WEX_MESSAGE_MAP(CFormLayoutView, CScaledView,
                {Wex::MapMessage(Wex::WM_PAINT, &CFormLayoutView::OnPaint),
                 Wex::MapMessage(Wex::WM_DESTROY, &CFormLayoutView::OnDestroy),
                 Wex::MapMessage(Wex::WM_ERASEBKGND, &CFormLayoutView::OnEraseBackground),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CFormLayoutView::OnSetFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CFormLayoutView::OnKillFocus),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CFormLayoutView::OnContextMenu),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CFormLayoutView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CFormLayoutView::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CFormLayoutView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CFormLayoutView::OnLButtonDblClk),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CFormLayoutView::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CFormLayoutView::OnKeyDownMessage),
                 Wex::MapMessage(Wex::WM_KEYUP, &CFormLayoutView::OnKeyUp),
                 Wex::MapMessage(Wex::WM_SYSKEYDOWN, &CFormLayoutView::OnSysKey),
                 Wex::MapMessage(Wex::WM_SYSKEYUP, &CFormLayoutView::OnSysKey),
                 Wex::MapMessage(Wex::WM_SETCURSOR, &CFormLayoutView::OnSetCursor),
                 Wex::MapControl(Wex::EN_CHANGE, CFormLayoutView::ID_LABEL_EDIT, &CFormLayoutView::OnLabelEditChange),
                 Wex::MapControl(Wex::EN_KILLFOCUS, CFormLayoutView::ID_LABEL_EDIT,
                                 &CFormLayoutView::OnLabelEditKillFocus),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CFormLayoutView::OnGetObjects),
                 Wex::MapCommand(CFormLayoutView::ID_EDIT_SELECT_ALL, &CFormLayoutView::OnSelectAll),
                 Wex::MapUpdateUI(CFormLayoutView::ID_EDIT_SELECT_ALL, &CFormLayoutView::OnUpdateSelectAll),
                 Wex::MapCommand(CFormLayoutView::ID_EDIT_CLEAR, &CFormLayoutView::OnDelete),
                 Wex::MapUpdateUI(CFormLayoutView::ID_EDIT_CLEAR, &CFormLayoutView::OnUpdateDelete),
                 Wex::MapCommand(CFormLayoutView::ID_RESET_ARRANGEMENT, &CFormLayoutView::OnResetArrangement),
                 Wex::MapUpdateUI(CFormLayoutView::ID_RESET_ARRANGEMENT, &CFormLayoutView::OnUpdateResetArrangement),
                 Wex::MapCommand(CFormLayoutView::ID_NEW_LABEL, &CFormLayoutView::OnNewLabel),
                 Wex::MapUpdateUI(CFormLayoutView::ID_NEW_LABEL, &CFormLayoutView::OnUpdateNewLabel),
                 Wex::MapUpdateUI(CFormLayoutView::ID_PANE_MESSAGE, &CFormLayoutView::OnUpdateMessagePane),
                 Wex::MapUpdateUI(CFormLayoutView::ID_PANE_OBJECT, &CFormLayoutView::OnUpdateObjectPane)})

CFormLayoutView::CFormLayoutView() {
  // No window exists yet, so the drop target is merely built here and registered in Create. The
  // tool is added without being made current; SetRootControl picks the current one.
  m_dropTarget = std::make_unique<CFieldControlsDropTarget>(this);
  AddTool(std::make_unique<CEditControlTool>(ID_EDIT_TOOL, this));
}

CFormLayoutView::~CFormLayoutView() {
  // OnDestroy normally has detached the root by now. For a view that goes away with its root still
  // set, this keeps the root from holding a pointer to a dead view.
  if (m_root) m_root->SetView(nullptr);
  // The tools were given a pointer to this view, so they go while the selection and the other
  // members still stand.
  m_tools.clear();
  m_selection.RemoveAll();
  m_dropTarget.reset();
  m_cursorCache.clear();
  if (m_labelFont) Wex::DeleteObject(m_labelFont);
}

bool CFormLayoutView::Create(Wex::HWND parent, Wex::UINT id) {
  if (!CScaledView::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_CLIPCHILDREN, Wex::WS_EX_CLIENTEDGE, id))
    return false;
  // Qt no longer clears the background before a paint, so the painting code has to cover the whole
  // exposed area itself: Draw fills what lies outside the root, and OnPaint fills the corner.
  GetSafeHwnd()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking Qt reports moves only while a button is held, and the idle tool could not
  // adapt its operations and the cursor to what lies under the mouse.
  GetSafeHwnd()->setMouseTracking(true);
  // Focus by click and by Tab; the key handling below works only with the focus in this window.
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  SetScrollSize(Qel::CSize(1, 1));
  // Registration takes the window, so it has to follow the base class's Create.
  if (!m_dropTarget || !m_dropTarget->Register(this)) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  return true;
}

// ---- root

void CFormLayoutView::SetRootControl(CLayoutControl* control) {
  // Setting the same root again is a no-op and keeps selection and tool.
  if (control == m_root) return;
  // The selected controls belong to the old root, so they are deselected while it is still
  // attached to the view.
  ClearSelection();
  if (m_root) m_root->SetView(nullptr);
  m_root = control;
  if (m_root) {
    // The view is set before the update is requested, so the root already knows where it is shown.
    m_root->SetView(this);
    SetUpdatePending();
  }
  m_cursorCache.clear();
  // Which tools are available may depend on the root, so the choice is made after the change.
  // Choosing a tool also cancels the one in use.
  SelectFirstAvailableTool();
  if (IsWindow()) Invalidate(true);
}

IUndoStack* CFormLayoutView::GetUndoStack() {
  // Null without a root. With one, the root must be a field control whose document template can
  // undo; anything else is an internal error. The result is a plain pointer and hands over no
  // ownership.
  if (!m_root) return nullptr;
  auto* field = dynamic_cast<CFieldLayoutControl*>(m_root);
  if (!field) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  IDocumentTemplate* definition = field->GetDocumentTemplate();
  auto* undoable = dynamic_cast<IUndoable*>(definition);
  if (!undoable) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  return undoable->GetUndoStack().Get();
}

Qel::CSize CFormLayoutView::GetContentSize() { return m_root ? m_root->GetContentSize() : Qel::CSize(); }

// The zoom grows until every text of the definition fits its box at the screen's fonts.
Qel::rational CFormLayoutView::CalcDeviceScale() {
  // Starts from the base class's scale and raises it to the largest ratio of measured text size to
  // box size. A text measured 120 wide in a box of 100 asks for 120/100; its height of 18 in a box
  // of 20 asks for 18/20, which changes nothing if the scale is already 1.
  Qel::rational result = CScaledView::CalcDeviceScale();
  // The walk takes the tree of the whole definition, not just the root shown here, so showing
  // another part does not change which texts count. In a window that is no layout editor the base
  // scale stands.
  auto* editor = dynamic_cast<IFormLayoutEditor*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  CLayoutControl* tree = editor ? editor->GetLayoutRoot() : nullptr;
  if (!tree) return result;
  const Qel::rational screen = GetScreenDeviceScale();
  const auto larger = [](const Qel::rational& a, const Qel::rational& b) {
    // Compares by cross-multiplying, without division or rounding: 3/2 against 4/3 becomes 9 > 8.
    // The 64-bit product keeps two large int values from overflowing. The test holds for positive
    // denominators.
    return int64_t(a.Numerator()) * b.Denominator() > int64_t(b.Numerator()) * a.Denominator();
  };
  // A std::function rather than a plain lambda variable, because it calls itself for nested
  // containers.
  const std::function<void(CLayoutControl*)> visit = [&](CLayoutControl* control) {
    for (int i = 0; i < control->GetChildCount(); ++i) {
      CLayoutControl* child = control->GetChild(i);
      auto* text = dynamic_cast<CStaticTextLayoutControl*>(child);
      if (!text) {
        // Anything that is not static text is treated as a container and searched; static texts
        // themselves are not descended into.
        visit(child);
        continue;
      }
      // A caption counts if it has a field, any other text if it has a form control; the rest must
      // not influence the zoom.
      const bool counts =
          text->IsFieldCaption() ? text->GetFieldControl() != nullptr : text->GetFormControl() != nullptr;
      if (!counts) continue;
      const Qel::CSize measured =
          MeasureLayoutText(text->GetText(), text->GetFontDescription(), screen.Numerator(), screen.Denominator());
      const Qel::CSize size = text->GetContentSize();
      // An empty box would give a zero denominator, so width and height are each checked before
      // their ratio is formed.
      if (size.cx > 0) {
        const Qel::rational ratio(measured.cx, size.cx);
        if (!larger(result, ratio)) result = ratio;
      }
      if (size.cy > 0) {
        const Qel::rational ratio(measured.cy, size.cy);
        if (!larger(result, ratio)) result = ratio;
      }
    }
  };
  visit(tree);
  return result;
}

// ---- what the controls ask of the view

const CLayoutControl* CFormLayoutView::GetEditedControl() const { return m_editedLabel; }

// This and the three functions after it choose the concrete operation class, so that a caller
// needs just the base types. The caller owns the returned operation.
std::unique_ptr<CClickOperation> CFormLayoutView::CreateCtrlClickOperation(const Qel::CPoint& point,
                                                                           CLayoutControl* control, unsigned flags) {
  return std::make_unique<CCtrlClickOperation>(point, control, flags);
}

std::unique_ptr<CDragOperation> CFormLayoutView::CreateControlsMoveOperation(const Qel::CPoint& point) {
  return std::make_unique<CControlsMoveOperation>(this, point);
}

std::unique_ptr<CDragOperation> CFormLayoutView::CreateControlResizeOperation(TLayoutResizeHandle handle,
                                                                              CLayoutControl* control,
                                                                              const Qel::CPoint& point) {
  return CreateResizeOperation(handle, control, point);
}

std::unique_ptr<CDragOperation> CFormLayoutView::CreateCaptionMoveOperation(CStaticTextLayoutControl* caption,
                                                                            const Qel::CPoint& point) {
  return std::make_unique<CControlCaptionMoveOperation>(this, caption, point);
}

// ---- hit-testing and selection

CLayoutControl* CFormLayoutView::HitTest(const Qel::CPoint& point) {
  // Looks at the root's direct children from last to first, so where two overlap the later one
  // wins. Null means that no control and no grip band lies under the point.
  if (!m_root) return nullptr;
  CLayoutControl* found = nullptr;
  for (int i = m_root->GetChildCount() - 1; i >= 0; --i) {
    CLayoutControl* child = m_root->GetChild(i);
    const Qel::CRect rect = child->GetScaledRect();
    CFieldLayoutControl* field = FieldOfCaption(child);
    // A caption is framed together with its field, so it counts as framed when the field is
    // selected, though the caption itself is not in the selection.
    const bool framed = IsSelected(child) || (field && IsSelected(field));
    // The grip band around a framed control beats a control already found beneath it; otherwise a
    // close neighbour would make the grips unreachable. With a grip of 6, a selected control
    // ending at 100 and a later one starting at 102, a point at 104 hits the selected one.
    if (framed && InflatedByGrip(rect).PtInRect(point) && !rect.PtInRect(point)) return child;
    if (!found && rect.PtInRect(point)) found = child;
  }
  return found;
}

// Null and a missing window are accepted, so callers can pass GetActiveControl() or
// GetCaptionControl() without a check.
void CFormLayoutView::InvalidateControl(CLayoutControl* control) {
  if (control && IsWindow()) control->Invalidate();
}

// The top-level window is told only if it implements IObjectSelector; in any other window the
// selection works without a listener.
void CFormLayoutView::NotifySelectionChanged() {
  if (!IsWindow()) return;
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    selector->OnSelectionChanged();
}

void CFormLayoutView::SelectControl(CLayoutControl* control, bool select, bool scrollIntoView) {
  // A caption never enters the selection itself: the loop that follows replaces it by its field.
  if (!control) return;
  while (CFieldLayoutControl* field = FieldOfCaption(control)) control = field;
  // The caption carries a frame of its own while its field is selected, so it has to be repainted
  // whichever way the selection changes.
  InvalidateControl(control->GetCaptionControl());
  if (select) {
    // The active control's grips are filled in another colour, so when the active control changes,
    // both the old and the new one need repainting.
    if (GetActiveControl() != control) {
      InvalidateControl(GetActiveControl());
      InvalidateControl(control);
    }
    m_selection.Add(control);
    // The grips are included, so that the frame comes into view along with the control.
    if (scrollIntoView && IsWindow()) ScrollRectIntoView(InflatedByGrip(control->GetScaledRect()));
  } else {
    // When the active control leaves, the one before it in the selection gets repainted too, as
    // its grips may change colour. This has to be asked before Remove, while the control still has
    // its place in the list.
    if (GetActiveControl() == control)
      if (CLayoutControl* previous = m_selection.GetPrev(control)) InvalidateControl(previous);
    if (IsSelected(control)) InvalidateControl(control);
    m_selection.Remove(control);
  }
  NotifySelectionChanged();
}

// With null, or a control that is not a direct child of the root, this merely clears the
// selection. Otherwise listeners are notified twice, once for the clearing and once for the new
// control.
void CFormLayoutView::SelectOnly(CLayoutControl* control) {
  ClearSelection();
  if (control && control->GetParent() == m_root) SelectControl(control, true, true);
}

void CFormLayoutView::DeselectControl(CLayoutControl* control) {
  if (!control) return;
  InvalidateControl(control);
  InvalidateControl(control->GetCaptionControl());
  if (IsSelected(control)) SelectControl(control, false, false);
}

// Repaints are requested from a copy of the list before it is emptied, because afterwards nothing
// would tell which frames have to disappear. The notification is sent even if nothing was
// selected.
void CFormLayoutView::ClearSelection() {
  Qel::CArray<CLayoutControl*> selected;
  m_selection.GetItems(selected);
  for (CLayoutControl* control : selected) {
    InvalidateControl(control);
    InvalidateControl(control->GetCaptionControl());
  }
  m_selection.RemoveAll();
  NotifySelectionChanged();
}

// Adds to the present selection without scrolling, since the view would otherwise jump from child
// to child. Captions need no test here, as SelectControl turns them into their fields.
void CFormLayoutView::SelectAll() {
  if (!m_root) return;
  for (int i = 0; i < m_root->GetChildCount(); ++i) SelectControl(m_root->GetChild(i), true, false);
}

void CFormLayoutView::SelectNextControl(bool forward) {
  if (!m_root || m_root->GetChildCount() == 0) return;
  // Captions stand in the child list beside their fields; selecting one selects its field again, so Tab would
  // never get past a captioned field: the walk goes over them.
  const int count = m_root->GetChildCount();
  const auto selectable = [this](int i) { return !m_root->GetChild(i)->IsFieldCaption(); };
  CLayoutControl* active = GetActiveControl();
  // -1 when nothing is active or the active control is no direct child of the root; the walk then
  // starts at an end of the list.
  const int index = active && active->GetParent() == m_root ? m_root->IndexOf(active) : -1;
  if (index >= 0)
    for (int i = index + (forward ? 1 : -1); i >= 0 && i < count; i += forward ? 1 : -1)
      if (selectable(i)) return SelectOnly(m_root->GetChild(i));
  // Reached when no selectable child follows in the direction, so the walk wraps round. With field
  // 0, caption 1 and field 2, Tab on 2 goes to 0 and Shift+Tab on 0 goes to 2. If there are only
  // captions, the selection stays as it is.
  for (int n = 0; n < count; ++n) {
    const int i = forward ? n : count - 1 - n;
    if (selectable(i)) return SelectOnly(m_root->GetChild(i));
  }
}

// Drops every pointer the view itself keeps to a control that is going away: label edit, root and
// selection. Apart from the cancelled tool action, the control is only compared and not called, so
// it need not be fully usable any more.
void CFormLayoutView::ForgetControl(CLayoutControl* control) {
  if (!control) return;
  // Comes first, because a running click or drag may still refer to the control.
  if (IsToolBusy()) CancelToolAction();
  if (static_cast<CLayoutControl*>(m_editedLabel) == control) {
    // The edit goes without writing: its text has nowhere to go.
    m_editedLabel = nullptr;
    if (m_labelFont) Wex::DeleteObject(m_labelFont);
    m_labelFont = nullptr;
    // The members are cleared before hide(), because hiding a focused edit takes its focus away
    // and can set off the kill-focus handler while this is still under way.
    if (QLineEdit* edit = m_labelEdit.data()) {
      m_labelEdit = nullptr;
      edit->hide();
      // Deletion waits for the event loop, so an edit whose own event is still being handled is
      // not destroyed beneath it.
      edit->deleteLater();
    }
  }
  // SetRootControl(nullptr) would call into the old root and its selected children, so the members
  // are reset directly here.
  if (m_root == control) {
    m_selection.RemoveAll();
    m_root = nullptr;
    m_cursorCache.clear();
    if (IsWindow()) Invalidate(true);
    NotifySelectionChanged();
    return;
  }
  // Removed without SelectControl, which would ask the control for its caption and its repaint;
  // the whole view is repainted instead.
  if (IsSelected(control)) {
    m_selection.Remove(control);
    if (IsWindow()) Invalidate(false);
    NotifySelectionChanged();
  }
}

// Describes a container's children to a new form manager. The two arrays run in parallel: the key
// and the rectangle at one index belong to the same child.
std::unique_ptr<CVantoDataFormManager> CFormLayoutView::BuildArrangement(CLayoutControl* container,
                                                                         CLayoutControl* excluded) {
  if (!container) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> bounds;
  for (int i = 0; i < container->GetChildCount(); ++i) {
    CLayoutControl* child = container->GetChild(i);
    // Captions are no items of the arrangement. The excluded control is left out as well, and null
    // excludes nothing.
    if (child->IsFieldCaption() || child == excluded) continue;
    keys.Add(child->GetKey());
    bounds.Add(child->GetBoundsRect());
  }
  return std::make_unique<CVantoDataFormManager>(keys, bounds);
}

// ---- tools

void CFormLayoutView::AddTool(std::unique_ptr<CBaseTool> tool) {
  // The view takes ownership. Ids must be unique, because FindTool returns the first match and the
  // same id serves as the menu command.
  if (!tool || FindTool(tool->GetCommandId()) >= 0) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  m_tools.push_back(std::move(tool));
}

int CFormLayoutView::FindTool(int id) const {
  for (size_t i = 0; i < m_tools.size(); ++i)
    if (m_tools[i]->GetCommandId() == id) return int(i);
  return -1;
}

// Null if the current id matches no tool, so callers have to check the result.
CBaseTool* CFormLayoutView::GetCurrentTool() const {
  const int index = FindTool(m_currentToolId);
  return index >= 0 ? m_tools[size_t(index)].get() : nullptr;
}

// The tool in use is cancelled even if the same id is chosen again, which leaves no half-done
// action behind.
void CFormLayoutView::SetCurrentTool(int id) {
  if (FindTool(id) < 0) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  if (CBaseTool* current = GetCurrentTool()) current->Cancel();
  m_currentToolId = id;
}

// Tools are tried in the order in which AddTool received them, so that order is their priority. If
// none is available, the current tool stays.
void CFormLayoutView::SelectFirstAvailableTool() {
  for (const auto& tool : m_tools)
    if (tool->IsAvailable()) {
      SetCurrentTool(tool->GetCommandId());
      return;
    }
}

// Called after a finished or refused action, since that may have left the current tool
// unavailable.
void CFormLayoutView::EnsureToolAvailable() {
  CBaseTool* current = GetCurrentTool();
  if (!current || !current->IsAvailable()) SelectFirstAvailableTool();
}

bool CFormLayoutView::IsToolBusy() const {
  CBaseTool* tool = GetCurrentTool();
  return tool && tool->GetState() != CBaseTool::TS_Idle;
}

// An unavailable tool is shown disabled and without the radio mark, even while it is still the
// current one.
void CFormLayoutView::UpdateToolCommand(Wex::CCmdUI* ui) {
  const int index = FindTool(int(ui->m_nID));
  if (index < 0) {
    ui->Enable(false);
    return;
  }
  CBaseTool* tool = m_tools[size_t(index)].get();
  const bool available = tool->IsAvailable();
  ui->Enable(available);
  ui->SetRadio(available && tool->GetCommandId() == m_currentToolId);
}

// For callers that have no mouse message to take a point from, such as key handling and
// cancelling.
Qel::CPoint CFormLayoutView::CursorContentPoint() const {
  Qel::CPoint point(GetSafeHwnd()->mapFromGlobal(QCursor::pos()));
  ClientToContent(point);
  return point;
}

void CFormLayoutView::CancelToolAction() {
  if (CBaseTool* tool = GetCurrentTool()) {
    if (tool->GetState() == CBaseTool::TS_Clicking) {
      tool->CancelClick();
    } else if (tool->GetState() == CBaseTool::TS_Dragging) {
      tool->DragTo(CursorContentPoint());
      tool->CancelDrag();
    }
  }
  // Also releases the capture when the tool is already idle, which is what OnLButtonUp relies on
  // after a normal end. Another window's capture is left alone.
  if (IsWindow() && Wex::CWindow::GetCapture() == GetSafeHwnd()) Wex::CWindow::ReleaseCapture();
}

// Pressing or releasing a modifier key can change what a click would do, although the mouse has
// not moved; so the operations are worked out again at the cursor's place.
void CFormLayoutView::RefreshToolAtCursor() {
  CBaseTool* tool = GetCurrentTool();
  if (!tool || !IsWindow()) return;
  tool->UpdateOperations(CursorContentPoint(), GetModifierKeyFlags());
  UpdateCursor();
}

void CFormLayoutView::RepaintFeedback() {
  if (IsWindow()) Invalidate(false);
}

// ---- cursor

void CFormLayoutView::SetCursorByName(const Qel::CUnicodeString& name) {
  if (!IsWindow()) return;
  // A reference into the cache: a name not seen before creates an empty entry, which the code
  // below fills. A cursor is thus loaded once until the cache is cleared, as on a change of root.
  std::unique_ptr<QCursor>& cursor = m_cursorCache[name.Q()];
  if (!cursor) {
    // An empty name stands for the arrow, which is how UpdateCursor and OnSetCursor ask for it.
    if (name.IsEmpty() || name == "IDC_ARROW")
      cursor = std::make_unique<QCursor>(*Wex::LoadCursor(Wex::IDC_ARROW));
    else
      cursor = std::make_unique<QCursor>(Res::GetResourceLibrary().LoadCursor(name));
  }
  GetSafeHwnd()->setCursor(*cursor);
}

void CFormLayoutView::UpdateCursor() {
  if (!IsWindow()) return;
  // Both forms of the point are needed: the label edit is a child widget placed in client
  // coordinates, while the controls are placed in content coordinates.
  Qel::CPoint client(GetSafeHwnd()->mapFromGlobal(QCursor::pos()));
  Qel::CPoint content = client;
  ClientToContent(content);
  const bool overEdit = m_labelEdit && m_labelEdit->geometry().contains(client.Q());
  if (overEdit || IsOverEditableText(content)) {
    GetSafeHwnd()->setCursor(*Wex::LoadCursor(Wex::IDC_IBEAM));
    return;
  }
  CBaseTool* tool = GetCurrentTool();
  SetCursorByName(tool ? tool->GetCursorName() : Qel::CUnicodeString());
}

// ---- painting

void CFormLayoutView::DrawSelectionFrame(Wex::HDC dc, const Qel::CRect& rect, int flags, bool active,
                                         Wex::COLORREF frame) {
  // The outline lies half a grip outside the control. Judging by where the squares go, bit 1 of
  // the flags stands for top, 2 for left, 4 for bottom and 8 for right; a corner needs both its
  // bits. So 15 gives all eight squares, 10 just the left and right ones, 3 the top-left corner
  // with left and top, and 0 none.
  Qel::CRect outline = rect;
  outline.InflateRect(HalfGrip(), HalfGrip());
  const Wex::HBRUSH frameBrush = Wex::CreateSolidBrush(frame);
  dc->FrameRect(outline, frameBrush);
  const Wex::COLORREF fill = Wex::GetSysColor(active ? Wex::COLOR_ACTIVECAPTION : Wex::COLOR_WINDOW);
  const Qel::CSize grip = GetGripSize();
  const auto handle = [&](int x, int y) {
    // The right and bottom edges are counted from the left and top ones, so an odd grip keeps its
    // full size: 7 runs from x - 3 to x + 4.
    const Qel::CRect square(x - grip.cx / 2, y - grip.cy / 2, x - grip.cx / 2 + grip.cx, y - grip.cy / 2 + grip.cy);
    dc->FillSolidRect(square, fill);
    dc->FrameRect(square, frameBrush);
  };
  const int cx = (outline.left + outline.right) / 2, cy = (outline.top + outline.bottom) / 2;
  if ((flags & 3) == 3) handle(outline.left, outline.top);
  if (flags & 2) handle(outline.left, cy);
  if (flags & 1) handle(cx, outline.top);
  if ((flags & 9) == 9) handle(outline.right, outline.top);
  if ((flags & 6) == 6) handle(outline.left, outline.bottom);
  if ((flags & 12) == 12) handle(outline.right, outline.bottom);
  if (flags & 8) handle(outline.right, cy);
  if (flags & 4) handle(cx, outline.bottom);
  Wex::DeleteObject(frameBrush);
}

void CFormLayoutView::Draw(Wex::HDC dc) {
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  Qel::CRect bounds;
  if (m_root) {
    // The content size is in layout units and has to be scaled before it can be intersected with
    // the clip box, which is in device units.
    Qel::CRect rootRect(Qel::CPoint(0, 0), m_root->GetContentSize());
    LayoutRectToDevice(rootRect);
    bounds.IntersectRect(rootRect, clip);
  }
  const int saved = dc->SaveDC();
  // The root's area is left out of the grey fill, so no pixel is first painted grey and then in
  // the root's colour. RestoreDC lifts the exclusion again, or the root could not paint.
  if (!bounds.IsRectEmpty()) dc->ExcludeClipRect(bounds);
  dc->FillSolidRect(clip, Wex::GetSysColor(Wex::COLOR_BTNFACE));
  dc->RestoreDC(saved);
  if (!m_root) return;
  if (!bounds.IsRectEmpty()) m_root->FillBackground(dc, bounds, m_root->GetBackgroundColor());
  m_root->PaintChildren(dc);
  // Frames are drawn after the children, so that neighbouring controls do not cover them.
  Qel::CArray<CLayoutControl*> selected;
  m_selection.GetItems(selected);
  CLayoutControl* active = GetActiveControl();
  Qel::CRect common;
  for (CLayoutControl* control : selected) {
    const Qel::CRect rect = control->GetScaledRect();
    // Tested with the grips included: a control just outside the clip can still have part of its
    // frame inside.
    if (common.IntersectRect(InflatedByGrip(rect), clip))
      DrawSelectionFrame(dc, rect, control->GetResizeFlags(), control == active,
                         Wex::GetSysColor(Wex::COLOR_ACTIVECAPTION));
    // The caption of a selected field gets a frame in the shadow colour with no squares, since
    // flags of 0 allow none.
    if (CLayoutControl* caption = control->GetCaptionControl()) {
      const Qel::CRect captionRect = caption->GetScaledRect();
      if (common.IntersectRect(InflatedByGrip(captionRect), clip))
        DrawSelectionFrame(dc, captionRect, 0, false, Wex::GetSysColor(Wex::COLOR_BTNSHADOW));
    }
  }
  // Tool feedback comes last and so lies above controls and frames.
  if (CBaseTool* tool = GetCurrentTool()) {
    if (tool->GetState() == CBaseTool::TS_Dragging)
      tool->DrawDragFeedback(dc);
    else
      tool->ShowClickFeedback(dc);
  }
}

Wex::LRESULT CFormLayoutView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // The window's backing store is the memory bitmap: the whole paint reaches the screen in one copy.
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  // The view's own client rectangle can be smaller than the window's. If it is so in both
  // directions, a corner is left over that nothing else in this paint covers, and it is filled
  // here.
  const Qel::CRect whole = Wex::CWindow::GetClientRect();
  if (client.right < whole.right && client.bottom < whole.bottom)
    dc.FillSolidRect(Qel::CRect(client.right, client.bottom, whole.right, whole.bottom),
                     Wex::GetSysColor(Wex::COLOR_BTNFACE));
  Qel::CRect area;
  if (!area.IntersectRect(dc.m_rcPaint, client)) return 0;
  // Moving the origin by the scroll position lets Draw work in content coordinates. The paint area
  // is converted the same way before it becomes the clip.
  const Qel::CPoint origin = GetScrollPosition();
  dc.SetViewportOrg(-origin.x, -origin.y);
  ClientRectToContent(area);
  dc.IntersectClipRect(area);
  Draw(&dc);
  return 0;
}

// ---- messages

Wex::LRESULT CFormLayoutView::OnDestroy(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  // The order matters: the label edit is closed without writing while its control is still
  // attached, then the root is let go, then the drop target is revoked while the window still
  // exists, and the base class comes last.
  EndLabelEdit(false);
  SetRootControl(nullptr);
  if (!m_dropTarget) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  m_dropTarget->Revoke();
  return CScaledView::OnDestroy(message, wParam, lParam, handled);
}

QWidget* CFormLayoutView::TopLevelWindow() const { return IsWindow() ? GetTopLevelParent() : nullptr; }

// The selection has not changed here, but the top-level window gets an occasion to ask this view
// for its objects. Clearing handled lets the normal focus handling go on.
Wex::LRESULT CFormLayoutView::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  NotifySelectionChanged();
  return 0;
}

Wex::LRESULT CFormLayoutView::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Without the focus, Escape would no longer reach this window to end a drag, so the action is
  // cancelled at once.
  CancelToolAction();
  handled = false;
  return 0;
}

// Needs a non-empty selection, which OnContextMenu checks before calling. A single selected
// sub-form has its own menu; several controls share the general one, even if all are sub-forms.
Qel::CUnicodeString CFormLayoutView::GetSelectionMenuName() const {
  if (m_selection.IsEmpty()) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  if (m_selection.GetCount() == 1 && dynamic_cast<CSubFormLayoutControl*>(m_selection.GetLast()))
    return "IDR_PM_FORM_LAYOUT_GROUP_LOCAL";
  return "IDR_PM_FORM_LAYOUT_CONTROL_LOCAL";
}

Wex::LRESULT CFormLayoutView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  GetSafeHwnd()->setFocus();
  CancelToolAction();
  // The screen position is packed into two 16-bit words, and the cast to short keeps its sign:
  // 0xFFF6 becomes -10, as on a monitor left of the main one. The pair (-1, -1) means the menu was
  // asked for by keyboard, so the cursor's position is used.
  Qel::CPoint point(short(Wex::LOWORD(uint32_t(lParam))), short(Wex::HIWORD(uint32_t(lParam))));
  if (point == Qel::CPoint(-1, -1)) point = Qel::CPoint(QCursor::pos());
  const Qel::CUnicodeString name = m_selection.IsEmpty() ? "IDR_PM_FORM_LAYOUT_VIEW_LOCAL" : GetSelectionMenuName();
  auto* top = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(TopLevelWindow()));
  Wex::CMenu menu;
  menu.LoadPopup(name, 0);
  // With TPM_RETURNCMD the menu returns the chosen id instead of sending it. It is then sent to
  // the top frame, which is checked again because the window may have gone while the menu was
  // open.
  const Wex::UINT command = menu.TrackPopupMenu(Wex::TPM_RETURNCMD | Wex::TPM_RIGHTBUTTON, point, top);
  if (top && top->IsWindow()) top->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(command), 0);
  return 0;
}

Wex::LRESULT CFormLayoutView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  GetSafeHwnd()->setFocus();
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ClientToContent(point);
  // A press on editable text belongs to the label edit, and the tool does not see it.
  if (IsOverEditableText(point)) {
    BeginLabelEdit(point);
    return 0;
  }
  // A press anywhere else finishes an open edit and keeps its text, before the tool can change the
  // control.
  EndLabelEdit(true);
  CBaseTool* tool = GetCurrentTool();
  if (!tool) {
    ClearSelection();
    return 0;
  }
  if (tool->GetState() != CBaseTool::TS_Idle) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  // Has to come before BeginClick and BeginDrag, which start the operations found for this point.
  tool->UpdateOperations(point, 0);
  // A click is preferred to a drag; if the mouse then moves far enough, OnMouseMove turns it into
  // one. Capture is taken in both cases, so that the release arrives even outside the window.
  if (tool->BeginClick()) {
    SetCapture();
  } else if (tool->BeginDrag()) {
    tool->DragTo(point);
    UpdateCursor();
    SetCapture();
  } else {
    // Nothing to click or drag here, so the press clears the selection.
    ClearSelection();
  }
  // The release always comes as its own message here, also one that happened while the press was handled.
  return 0;
}

Wex::LRESULT CFormLayoutView::OnMouseMove(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  CBaseTool* tool = GetCurrentTool();
  if (!tool) {
    handled = false;
    return 0;
  }
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ClientToContent(point);
  switch (tool->GetState()) {
  case CBaseTool::TS_Idle:
    tool->UpdateOperations(point, 0);
    UpdateCursor();
    break;
  case CBaseTool::TS_Clicking: {
    const Qel::CPoint press = tool->GetPressPoint();
    // Small movements still count as a click. With a grip of 6 the limit is 3: a move of 2 in both
    // directions keeps the click, 3 in either starts a drag.
    if (std::abs(point.x - press.x) < HalfGrip() && std::abs(point.y - press.y) < HalfGrip()) {
      UpdateCursor();
      break;
    }
    tool->CancelClick();
    // The drag is looked up at the press point, not the present one, so it takes hold of what was
    // pressed; DragTo then catches up with the mouse.
    tool->UpdateOperations(press, 0);
    if (tool->BeginDrag()) {
      tool->DragTo(point);
      UpdateCursor();
    } else {
      // Nothing can be dragged from there, so the capture taken at the press is given back.
      if (Wex::CWindow::GetCapture() == GetSafeHwnd()) Wex::CWindow::ReleaseCapture();
      EnsureToolAvailable();
      UpdateCursor();
    }
    break;
  }
  case CBaseTool::TS_Dragging:
    ScrollDuringDrag(point);
    UpdateCursor();
    break;
  }
  return 0;
}

void CFormLayoutView::ScrollDuringDrag(Qel::CPoint point) {
  Qel::CRect client = GetClientRect();
  ClientRectToContent(client);
  // Beyond an edge the view scrolls by a fifth of its size, and the point moves by the same amount
  // to keep its place relative to the window. With 0 to 500 visible and the mouse at y = 510, the
  // step is 100 and the drag goes on at 610.
  const int fifthX = client.Width() / 5, fifthY = client.Height() / 5;
  if (point.y < client.top) {
    ScrollStepDuringDrag(true, 0);
    point.y -= fifthY;
  } else if (point.y > client.bottom) {
    ScrollStepDuringDrag(true, 1);
    point.y += fifthY;
  }
  if (point.x < client.left) {
    ScrollStepDuringDrag(false, 0);
    point.x -= fifthX;
  } else if (point.x > client.right) {
    ScrollStepDuringDrag(false, 1);
    point.x += fifthX;
  }
  if (CBaseTool* tool = GetCurrentTool(); tool && tool->GetState() == CBaseTool::TS_Dragging) tool->DragTo(point);
}

// Direction 0 scrolls up or left, 1 down or right; other values are ignored. An idle tool makes
// this a no-op, while a clicking one is an internal error, as scrolling belongs to drags.
void CFormLayoutView::ScrollStepDuringDrag(bool vertical, int direction) {
  CBaseTool* tool = GetCurrentTool();
  if (!tool || tool->GetState() == CBaseTool::TS_Idle) return;
  if (tool->GetState() == CBaseTool::TS_Clicking) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  if (direction != 0 && direction != 1) return;
  Qel::CRect client = GetClientRect();
  ClientRectToContent(client);
  const int step = vertical ? client.Height() / 5 : client.Width() / 5;
  const int offset = direction == 0 ? -step : step;
  if (vertical)
    client.OffsetRect(0, offset);
  else
    client.OffsetRect(offset, 0);
  Qel::CRect bounds;
  if (m_root) {
    bounds = Qel::CRect(Qel::CPoint(0, 0), m_root->GetContentSize());
    LayoutRectToDevice(bounds);
  }
  Qel::CRect target;
  // Cut to the root's area, so that a step does not aim past the content: 100 to 600 in a content
  // 560 high becomes 100 to 560.
  target.IntersectRect(client, bounds);
  ScrollRectIntoView(target);
}

Wex::LRESULT CFormLayoutView::OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  CBaseTool* tool = GetCurrentTool();
  if (!tool) {
    handled = false;
    return 0;
  }
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ClientToContent(point);
  switch (tool->GetState()) {
  case CBaseTool::TS_Clicking:
    tool->EndClick();
    EnsureToolAvailable();
    break;
  case CBaseTool::TS_Dragging:
    // The release can come at a point no move message reported, so the drag is brought there
    // before it ends.
    tool->DragTo(point);
    tool->EndDrag();
    EnsureToolAvailable();
    break;
  case CBaseTool::TS_Idle:
    break;
  default:
    Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  }
  CancelToolAction();
  // The tool is fetched again because EnsureToolAvailable may have changed it. It is prepared for
  // the release point, so the next press need not wait for a move.
  if (CBaseTool* current = GetCurrentTool()) current->UpdateOperations(point, 0);
  return 0;
}

Wex::LRESULT CFormLayoutView::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  GetSafeHwnd()->setFocus();
  // The parent decides what a double click does; it gets the bare message without a position or
  // key state.
  if (Wex::HWND parent = GetParent()) Wex::SendMessage(parent, Wex::WM_LBUTTONDBLCLK, 0, 0);
  return 0;
}

Wex::LRESULT CFormLayoutView::OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  GetSafeHwnd()->setFocus();
  CancelToolAction();
  EndLabelEdit(false);
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ClientToContent(point);
  CLayoutControl* hit = HitTest(point);
  if (!hit)
    ClearSelection();
  else if (!IsSelected(hit))
    SelectOnly(hit);
  // Left unhandled so that default processing continues, from which the context menu message
  // follows.
  handled = false;
  return 0;
}

Wex::LRESULT CFormLayoutView::OnKeyDownMessage(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam,
                                               bool& handled) {
  const int key = int(wParam);
  // Tested before the busy check, as Escape has to work in the middle of a click or drag.
  if (key == Wex::VK_ESCAPE) {
    CancelToolAction();
    SelectFirstAvailableTool();
  } else if (IsToolBusy()) {
    // While the tool is busy, Tab and Delete are passed to the base class, so the selection is not
    // changed under a running operation.
    CScaledView::OnKeyDown(message, wParam, lParam, handled);
  } else if (key == Wex::VK_TAB) {
    if (m_root) SelectNextControl(!IsKeyDown(Wex::VK_SHIFT));
  } else if (key == Wex::VK_SHIFT || key == Wex::VK_CONTROL) {
    RefreshToolAtCursor();
  } else if (key == Wex::VK_DELETE) {
    OnDelete();
  } else {
    CScaledView::OnKeyDown(message, wParam, lParam, handled);
  }
  UpdateCursor();
  return 0;
}

Wex::LRESULT CFormLayoutView::OnKeyUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  RefreshToolAtCursor();
  handled = false;
  return 0;
}

Wex::LRESULT CFormLayoutView::OnSysKey(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  // Alt arrives as a system key and would not reach the ordinary key handlers, yet like Shift and
  // Ctrl it may change the operation.
  if (wParam == Wex::VK_MENU) RefreshToolAtCursor();
  handled = false;
  return 0;
}

Wex::LRESULT CFormLayoutView::OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  if (Wex::LOWORD(uint32_t(lParam)) == kFormHitClient)
    UpdateCursor();
  else
    SetCursorByName({});
  // A non-zero result says that the cursor has been set and keeps default processing from
  // replacing it.
  return 1;
}

bool CFormLayoutView::PreTranslateMessage(Wex::MSG* msg) {
  // Enter and Escape are caught before dispatch, while the label edit has the keyboard: Enter
  // keeps the text, Escape drops it. Otherwise Escape could also act as a key of the view.
  if (m_labelEdit && msg->message == Wex::WM_KEYDOWN &&
      (msg->wParam == Wex::VK_RETURN || msg->wParam == Wex::VK_ESCAPE)) {
    EndLabelEdit(msg->wParam == Wex::VK_RETURN);
    return true;
  }
  return CScaledView::PreTranslateMessage(msg);
}

bool CFormLayoutView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // A command with a tool's id switches to that tool, and an update request sets its menu state.
  // Other codes for such an id are swallowed too, so the base class does not see them.
  if (FindTool(int(id)) >= 0) {
    if (code == Wex::CN_COMMAND && !ui)
      SetCurrentTool(int(id));
    else if (code == Wex::CN_UPDATE_COMMAND_UI && ui)
      UpdateToolCommand(ui);
    return true;
  }
  return CScaledView::OnCmdMsg(id, code, ui);
}

bool CFormLayoutView::HasCommandHandler(Wex::UINT id) {
  // Has to recognise the same ids as OnCmdMsg, or a tool command could be taken for one without a
  // handler.
  return FindTool(int(id)) >= 0 || CScaledView::HasCommandHandler(id);
}

Wex::LRESULT CFormLayoutView::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // lParam points to the sender's list of groups, which is filled in place; the message must
  // therefore be sent and not posted, so that the list still exists.
  if (!lParam) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
  auto& groups = *reinterpret_cast<CObjectGroups*>(lParam);
  Qel::CArray<CLayoutControl*> selected;
  m_selection.GetItems(selected);
  auto nodes = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
  auto controls = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
  // One control can contribute to both groups, its template node to the first and its form control
  // to the second. Empty groups are not added, so a group's position does not tell its kind.
  for (CLayoutControl* control : selected) {
    if (auto* field = dynamic_cast<CFieldLayoutControl*>(control))
      nodes->Add(Qel::CPtr<Qel::IObject>(field->GetNode()));
    if (IFormControl* engine = control->GetFormControl()) controls->Add(Qel::CPtr<Qel::IObject>(engine));
  }
  if (!nodes->IsEmpty()) groups.push_back(std::move(nodes));
  if (!controls->IsEmpty()) groups.push_back(std::move(controls));
  // The node of the shown root goes last, after whatever is selected, and is there even with an
  // empty selection.
  if (m_root) {
    auto* field = dynamic_cast<CFieldLayoutControl*>(m_root);
    if (!field) Qel::GenerateInternalError(formLayoutViewSource, __LINE__);
    auto shown = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
    shown->Add(Qel::CPtr<Qel::IObject>(field->GetNode()));
    groups.push_back(std::move(shown));
  }
  return 0;
}

// ---- commands

void CFormLayoutView::OnSelectAll() { SelectAll(); }

void CFormLayoutView::OnUpdateSelectAll(Wex::CCmdUI* ui) { ui->Enable(m_root && m_root->GetChildCount() > 0); }

void CFormLayoutView::OnUpdateResetArrangement(Wex::CCmdUI* ui) {
  ui->Enable(m_root && m_root->WritesChildRectsToEngine());
}

void CFormLayoutView::OnUpdateNewLabel(Wex::CCmdUI* ui) {
  // The cast also yields null without a root, so the command is disabled in that case as well.
  ui->Enable(dynamic_cast<CSubFormLayoutControl*>(m_root) != nullptr);
}

void CFormLayoutView::OnUpdateMessagePane(Wex::CCmdUI* ui) {
  auto* top = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(TopLevelWindow()));
  Qel::CUnicodeString text = top ? top->GetMessageText() : Qel::CUnicodeString();
  // A specific message in the frame takes precedence. The tool's prompt appears only in place of
  // an empty or the default text.
  if (CBaseTool* tool = GetCurrentTool(); tool && (text.IsEmpty() || text == Qel::GetMessageText("MSG_DEF_MESSAGE")))
    text = tool->GetPrompt();
  ui->SetText(text);
}

void CFormLayoutView::OnUpdateObjectPane(Wex::CCmdUI* ui) {
  // Without a root the pane is not touched.
  if (!m_root) return;
  Qel::CUnicodeString text;
  int image = -1;
  // With nothing selected the pane names the root's node, with image 1 or 0 depending on the
  // section's flag. Otherwise it gives the full name and type icon of the active field. An active
  // control without a node leaves the text empty and the image at -1.
  if (m_selection.IsEmpty()) {
    auto* field = dynamic_cast<CFieldLayoutControl*>(m_root);
    ITemplateNode* node = field ? field->GetNode() : nullptr;
    if (node) {
      text = node->GetName();
      auto* section = dynamic_cast<ISectionTemplate*>(node);
      image = section && section->GetFlagA() ? 1 : 0;
    }
  } else if (auto* field = dynamic_cast<CFieldLayoutControl*>(GetActiveControl()); field && field->GetNode()) {
    text = GetDocumentNodeFullName(field->GetNode());
    image = FormNodeImage(field->GetNode());
  }
  ui->SetText(text);
  if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui)) {
    // Without an image an empty icon is set, which removes the one left from the previous
    // selection.
    const Wex::HICON icon = image >= 0 ? GetGdiStorage().GetImageHandle(image) : nullptr;
    pane->SetIcon(icon ? QIcon(*icon) : QIcon());
  }
}
