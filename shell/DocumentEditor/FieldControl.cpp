/*
 * Ties each control to a document node and keeps the child controls matched to the node's
 * collection. Collection notifications arrive through m_listener, change the children and
 * m_childMap, and then ask the environment for a new layout and an error update. A leaf gets a
 * window in Activate and loses it in Deactivate, while OnSizeChanged gives a container one when
 * its content overflows; both share m_window, and m_hasOwnWindow tells the overflow case apart.
 * The context menu leads to ExecuteInstanceCommand, which edits the instance collection inside an
 * undo step and leaves the controls to the notifications.
 */
#include "DocumentEditor/FieldControl.h"

#include "DocumentEditor/ControlWindow.h"
#include "Services/DocumentEditorSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "DocumentEditor/FieldToolTip.h"
#include "Services/MarkColorSettings.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>

using namespace FormsController;

// Highlighting wins over errors, and errors win over the plain border. One real error among
// several warnings is enough for the error frame: a warning followed by an error gives
// FFK_ErrorDashed, two warnings give FFK_WarningDashed.
TFieldFrameKind ChooseFieldFrame(bool highlighted, const Qel::CArray<CFormatError>& formatErrors, bool hasBorder) {
  if (highlighted) return FFK_Highlight;
  if (!formatErrors.empty()) {
    for (const CFormatError& entry : formatErrors)
      if (entry.isError) return FFK_ErrorDashed;
    return FFK_WarningDashed;
  }
  return hasBorder ? FFK_Border : FFK_None;
}

// Starts at the parent, so a repeating node is never its own owner. For a field in row R of table
// T inside instance S1 of S, where T and S hold instances, `below` moves to R, T and S1, and the
// result is S's collection with S1. The search gives up with an empty owner at an ancestor that is
// no table, holds no instances and has no parent that holds them, so a field in a plain group
// inside an instance gets none.
CInstanceOwner FindInstanceOwner(IDocumentNode* node) {
  Qel::CPtr<IDocumentNode> below(node);
  for (Qel::CPtr<IDocumentNode> at = node->GetParent(); at; at = at->GetParent()) {
    // A table's rows repeat, but a field in a row belongs to the section instance around the table.
    if (at->GetType() == TNT_Table) {
      // The table itself becomes the candidate instance, in case the next ancestor is the one that
      // repeats.
      below = at;
      continue;
    }
    if (Qel::CPtr<IDocumentNodes> instances = at->GetInstances()) return {instances, below};
    // An instance leads on to the node it is an instance of.
    Qel::CPtr<IDocumentNode> parent = at->GetParent();
    // Stepping on is allowed only from an instance to its repeating node, which the next round
    // then finds.
    if (!parent || !parent->GetInstances()) return {};
    below = at;
  }
  return {};
}

// A node outside any document or batch is an internal error, so callers need not test the result
// for a missing batch.
Qel::CPtr<IUndoStack> FieldUndoStackOf(IDocumentNode* node) {
  Qel::CPtr<IDocument> document = node->GetDocument();
  Qel::CPtr<IBatch> batch = document ? document->GetBatch() : nullptr;
  if (!batch) Qel::GenerateInternalError();
  // The batch's stack: the project's, or a test batch's own.
  return Qel::CheckedCast<IUndoable>(batch)->GetUndoStack();
}

// Null while the control has no host or the host's window does not exist yet, or no longer does.
QWidget* FieldTopLevelWindowOf(const CControl* control) {
  Wex::CWindow* host = control->FindWindow();
  return host && host->IsWindow() ? host->GetSafeHwnd()->window() : nullptr;
}

// The old subscriptions go first, so calling this again does not leave the watcher advised on
// texts it no longer follows. Null values and values without a text object are skipped.
void CFieldValueWatch::Watch(const Qel::CArray<Qel::CPtr<IFieldValue>>& values) {
  Clear();
  for (const Qel::CPtr<IFieldValue>& value : values)
    if (Qel::CPtr<IText> text = value ? value->GetTextObject() : nullptr) {
      text->Advise(this, 0);
      // The reference kept here lets Clear unadvise the very object that was advised.
      m_texts.push_back(text);
    }
}

void CFieldValueWatch::Clear() {
  for (const Qel::CPtr<IText>& text : m_texts) text->Unadvise(this);
  m_texts.clear();
}

namespace {

// Compares node identity, not content, and gives -1 for a node that is not in the list.
int FieldIndexOf(IDocumentNodes* list, IDocumentNode* node) {
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetAt(i).Get() == node) return i;
  return -1;
}

}  // namespace

// Subscribes to the collection but builds no controls for nodes already in it; only later
// notifications reach the handlers from here.
CFieldControl::CFieldControl(CControlEnvironment* environment, IDocumentNode* node, IFormControl* layoutControl)
    : CControl(environment), m_node(node), m_layoutControl(layoutControl) {
  if (!m_node) Qel::GenerateInternalError();
  // The instances of a repeating node take precedence over its children. A node with neither stays
  // a leaf without a listener, which is why the destructor tests m_listener before it uses
  // m_children.
  m_children = m_node->GetInstances();
  if (!m_children) m_children = m_node->GetChildren();
  if (!m_children) return;
  m_listener = new CCollectionNotifyFunctions<IDocumentNode>;
  // Removals are handled before additions. A node named in both lists has then lost its map entry
  // by the time AddChildControl runs, which treats a second control for the same node as an
  // internal error.
  m_listener->changed = [this](const auto* added, const auto* removed, const auto* changed) {
    if (removed && !removed->empty()) OnItemsRemoved(*removed);
    if (added && !added->empty()) OnItemsAdded(*added);
    if (changed && !changed->empty()) OnItemsChanged(*changed);
  };
  m_listener->reset = [this] { OnItemsReset(); };
  m_children->Advise(m_listener.Get(), 0);
}

// The order matters: the active state is given up first, then the parent's map entry, and the
// children go while m_childMap still exists. The environment's pointer and the parent's raw
// pointer would otherwise outlast this object.
CFieldControl::~CFieldControl() {
  CControlEnvironment* environment = GetEnvironment();
  if (environment->GetActiveControl() == this) environment->SetActiveControl(nullptr);
  if (auto* parent = dynamic_cast<CFieldControl*>(GetParent())) parent->m_childMap.erase(m_node.Get());
  DeleteAllChildControls();
  DestroyOwnWindow();
  if (m_listener) {
    // The callbacks capture this, so they are emptied before unsubscribing in case something else
    // still holds a reference to the listener.
    m_listener->changed = nullptr;
    m_listener->reset = nullptr;
    m_children->Unadvise(m_listener.Get());
  }
}

// ---- children

CControl* CFieldControl::AddChildControl(std::unique_ptr<CControl> child) {
  // Only field controls enter the map. Other children are owned and drawn like the rest, but
  // FindNodeControl does not find them.
  if (auto* field = dynamic_cast<CFieldControl*>(child.get())) {
    if (!m_childMap.emplace(field->GetNode(), field).second) Qel::GenerateInternalError();
  }
  return AddChild(std::move(child));
}

// The map entry is erased while the child can still be asked for its node; the detached pointer
// then destroys the control.
void CFieldControl::DeleteChildControl(CControl* child) {
  if (auto* field = dynamic_cast<CFieldControl*>(child)) m_childMap.erase(field->GetNode());
  DetachChild(child).reset();
}

void CFieldControl::DeleteAllChildControls() {
  while (GetChildCount()) DeleteChildControl(GetChild(GetChildCount() - 1));
}

// A container whose collection can grow must override this, because OnItemsAdded calls it for each
// new node.
std::unique_ptr<CControl> CFieldControl::CreateChildControl(IDocumentNode*, IFormControl*) {
  Qel::GenerateInternalError();
}

// A shallow search returns the exact child or null. A deep one may return the control of an
// ancestor when the node has none of its own, so a caller that needs an exact match must compare
// GetNode. This control's own node is not matched.
CFieldControl* CFieldControl::FindNodeControl(IDocumentNode* node, bool deep) const {
  if (!node) return nullptr;
  if (auto it = m_childMap.find(node); it != m_childMap.end()) return it->second;
  if (!deep) return nullptr;
  // The ancestors of the node lead from a child of this control down to the deepest control on the path.
  std::vector<Qel::CPtr<IDocumentNode>> path{Qel::CPtr<IDocumentNode>(node)};
  // Climbs until an ancestor is a direct child here, remembering the nodes passed. For node N in
  // group G under child C, the path is N, G; read backwards from C it asks for G and then for N.
  for (Qel::CPtr<IDocumentNode> at = node->GetParent(); at; at = at->GetParent()) {
    auto it = m_childMap.find(at.Get());
    if (it == m_childMap.end()) {
      path.push_back(at);
      continue;
    }
    CFieldControl* control = it->second;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
      CFieldControl* next = control->FindNodeControl(step->Get(), false);
      // The descent stops at the first node without a control and keeps the last control reached.
      if (!next) break;
      control = next;
    }
    return control;
  }
  return nullptr;
}

// New controls are created first and the whole child list is then put in order, since a node may
// have been inserted in the middle. The reordering uses AddChild and not AddChildControl, because
// the map entries are still there and a second entry would raise an internal error.
void CFieldControl::OnItemsAdded(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  CControlEnvironment* environment = GetEnvironment();
  const bool wasActive = environment->GetActiveControl() == this;
  // Given up before the first child arrives: Deactivate raises an internal error on a control that
  // has children.
  if (wasActive) environment->SetActiveControl(nullptr);
  for (const Qel::CPtr<IDocumentNode>& node : nodes) {
    CControl* control = AddChildControl(CreateChildControl(node.Get(), nullptr));
    // With several new nodes, the last one ends up active.
    if (wasActive) environment->SetActiveControl(control);
  }
  // The child list follows the collection's order.
  for (int i = 0; i < m_children->GetCount(); ++i)
    if (CFieldControl* control = FindNodeControl(m_children->GetAt(i).Get(), false)) AddChild(DetachChild(control));
  environment->RecalcLayout(nullptr);
  environment->OnErrorsChanged();
}

// Nodes without a control are skipped. Each control takes in the change before it is measured, so
// NeedsResize sees the new content.
void CFieldControl::OnItemsChanged(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  bool resize = false;
  for (const Qel::CPtr<IDocumentNode>& node : nodes) {
    CFieldControl* control = FindNodeControl(node.Get(), false);
    if (!control) continue;
    control->OnNodeChanged();
    // One control that needs room is enough, since the layout is recalculated once for the whole
    // batch; the remaining ones are not measured.
    if (!resize) resize = control->NeedsResize();
  }
  if (resize) GetEnvironment()->RecalcLayout(nullptr);
  GetEnvironment()->OnErrorsChanged();
}

void CFieldControl::OnItemsRemoved(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  for (const Qel::CPtr<IDocumentNode>& node : nodes) {
    if (CFieldControl* control = FindNodeControl(node.Get(), false)) {
      // The area has to be invalidated while the control still exists and knows its place.
      control->Invalidate();
      DeleteChildControl(control);
    }
  }
  GetEnvironment()->RecalcLayout(nullptr);
  GetEnvironment()->OnErrorsChanged();
}

// The base RebuildChildren does nothing, so a container that shows its collection overrides it to
// recreate its controls.
void CFieldControl::OnItemsReset() {
  RebuildChildren();
  GetEnvironment()->RecalcLayout(nullptr);
  GetEnvironment()->OnErrorsChanged();
}

// ---- the control

Qel::CUnicodeString CFieldControl::GetToolTipText() {
  CFieldTipInfo info;
  GetFieldTipInfo(m_node.Get(), info);
  return info.text;
}

Wex::CWindow* CFieldControl::GetWindow() const { return m_window.get(); }

CFontDescription CFieldControl::GetFontDescription() const {
  Qel::CPtr<ITemplateNode> field = m_node->GetTemplateNode();
  if (!field) return {};
  return ReadFieldFontDescription(field.Get(), false);
}

Qel::CPoint CFieldControl::GetScrollPosition() const {
  return m_window ? m_window->GetScrollPosition() : Qel::CPoint();
}

// The base stores the rectangle first because OnSizeChanged reads it through GetRect. A move
// without a change of size does not count.
void CFieldControl::SetRect(const Qel::CRect& rect) {
  const Qel::CSize oldSize = GetRect().Size();
  CControl::SetRect(rect);
  if (rect.Size() != oldSize) OnSizeChanged();
}

// For leaves only. A container's window belongs to OnSizeChanged, and CreateOwnWindow refuses to
// make a second one.
void CFieldControl::Activate() {
  if (!IsActivatable() || GetChildCount()) Qel::GenerateInternalError();
  CreateOwnWindow();
}

void CFieldControl::Deactivate() {
  if (!IsActivatable() || GetChildCount()) Qel::GenerateInternalError();
  DestroyOwnWindow();
}

Wex::COLORREF CFieldControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_BTNFACE); }

// Leaves room around the child for the frame that DrawChildDecoration paints; a child without
// border or highlight gets none.
Qel::CSize CFieldControl::GetChildMargin(const CControl* child) const {
  if (!child) Qel::GenerateInternalError();
  auto* field = dynamic_cast<const CFieldControl*>(child);
  if (field && (field->HasBorder() || field->IsHighlighted())) return GetEdgeSize();
  return {};
}

void CFieldControl::DrawChildDecoration(Wex::CDC* dc, CControl* child) {
  auto* field = dynamic_cast<CFieldControl*>(child);
  if (!field) return;
  const int width = GetEdgeSize().cx;
  const CMarkColorSettings* colors = CMarkColorSettings::Instance();
  // Without a settings object the marks fall back to pure red and yellow.
  const Wex::COLORREF errorColor = colors ? Wex::COLORREF(colors->ErrorMarkColor.Get()) : Wex::RGB(255, 0, 0);
  const Wex::COLORREF warningColor = colors ? Wex::COLORREF(colors->WarningMarkColor.Get()) : Wex::RGB(255, 255, 0);
  Qel::CPtr<IFieldValue> value = field->GetNode()->GetValue();
  const Qel::CArray<CFormatError> errors = value ? value->GetFormatErrors() : Qel::CArray<CFormatError>();
  const Qel::CRect rect = field->GetRect();
  switch (ChooseFieldFrame(field->IsHighlighted(), errors, field->HasBorder())) {
  case FFK_Highlight:
    return DrawFrameRectangle(dc, rect, width, errorColor, false);
  case FFK_ErrorDashed:
    return DrawFrameRectangle(dc, rect, width, errorColor, true);
  case FFK_WarningDashed:
    return DrawFrameRectangle(dc, rect, width, warningColor, true);
  case FFK_Border:
    if (Wex::CWindow* host = FindWindow()) PaintListBoxBorder(*host, dc, rect);
    return;
  case FFK_None:
    return;
  }
}

// Only the four strips of the frame are invalidated, in the control's own coordinates, so the
// content is not repainted. For a 100 by 20 control with an edge of 2 the frame is (-2, -2, 102,
// 22); its left strip is (-2, -2, 0, 22) and its bottom strip (-2, 20, 102, 22).
void CFieldControl::SetHighlighted(bool highlighted) {
  if (m_highlighted == highlighted) return;
  m_highlighted = highlighted;
  const Qel::CSize edge = GetEdgeSize();
  Qel::CRect frame(0, 0, GetRect().Width(), GetRect().Height());
  frame.InflateRect(edge.cx, edge.cy);
  InvalidateRect({frame.left, frame.top, frame.left + edge.cx, frame.bottom});
  InvalidateRect({frame.left, frame.top, frame.right, frame.top + edge.cy});
  InvalidateRect({frame.right - edge.cx, frame.top, frame.right, frame.bottom});
  InvalidateRect({frame.left, frame.bottom - edge.cy, frame.right, frame.bottom});
}

// Calling this without pending edits is an internal error. IsModified is false in this class, so a
// field that buffers edits has to override both.
bool CFieldControl::CommitChanges() {
  if (!IsModified()) Qel::GenerateInternalError();
  return true;
}

// The whole field is a single stop: it is taken when the search comes in from an edge and passed
// over when the search already stands on it. It must be active and need attention at the time of
// the call.
bool CFieldControl::SelectNextAttention(bool, bool fromEdge) {
  if (GetEnvironment()->GetActiveControl() != this || !NeedsAttention()) Qel::GenerateInternalError();
  return fromEdge;
}

// An uncertain value that can be edited counts whatever the settings say. Beyond that, errors
// count even in a read-only field, while warnings count only where the user can change the value.
bool CFieldControl::NeedsAttention() const {
  Qel::CPtr<IFieldValue> value = m_node->GetValue();
  if (!value) return false;
  if (value->IsUncertain() && !value->IsReadOnly()) return true;
  // While the error view lists rule errors, format problems alone are left to it.
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  if (!settings || settings->GetListFormatErrors()) return false;
  CFieldTipInfo info;
  GetFieldTipInfo(m_node.Get(), info);
  if (info.state == FTS_Errors) return true;
  if (info.state == FTS_Warnings) return !value->IsReadOnly();
  return false;
}

void CFieldControl::OnNodeChanged() {
  if (!GetChildCount()) Invalidate();
}

// Any difference counts, so content that has shrunk asks for a new layout just as content that has
// grown does.
bool CFieldControl::NeedsResize() { return CalcContentSize() != GetClientRect().Size(); }

// Passes the key up the chain of containers until an override takes it; at the root it comes back
// unhandled.
bool CFieldControl::HandleKeyDown(Wex::UINT key) {
  if (!GetParent()) return false;
  auto* parent = dynamic_cast<CFieldControl*>(GetParent());
  if (!parent) Qel::GenerateInternalError();
  return parent->HandleKeyDown(key);
}

std::unique_ptr<CFieldControlWindow> CFieldControl::CreateControlWindow() {
  return std::make_unique<CFieldControlWindow>(this);
}

// ---- own windows

void CFieldControl::CreateOwnWindow() {
  if (m_window) Qel::GenerateInternalError();
  // Looked up while m_window is still empty, so that the window found is the one around this
  // control.
  Wex::CWindow* host = FindWindow();
  if (!host) Qel::GenerateInternalError();
  host->UpdateWindow();
  m_window = CreateControlWindow();
  m_window->CreateFor(host);
  // The control's rectangle is relative to its parent and has to be translated to the host window;
  // a root control's rectangle is used as it is.
  const Qel::CRect placed = GetParent() ? GetParent()->RectToWindow(host, GetRect()) : GetRect();
  m_window->SetWindowPos(nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
                         Wex::SWP_NOZORDER | Wex::SWP_NOACTIVATE | Wex::SWP_NOREDRAW);
  // Put at the bottom of the sibling windows so that it does not cover those already there.
  // Neither the placing nor the showing takes the activation.
  m_window->GetSafeHwnd()->lower();
  m_window->ShowWindow(Wex::SW_SHOWNA);
  m_window->UpdateScrollSizes();
  // The windows of controls inside move into this one and keep their place on the screen.
  for (QObject* object : host->GetSafeHwnd()->children()) {
    auto* controlWindow =
        dynamic_cast<CControlWindow*>(Wex::CWindow::FromHandlePermanent(qobject_cast<QWidget*>(object)));
    if (!controlWindow || controlWindow == m_window.get() || !IsAncestorOrSelf(controlWindow->GetControl())) continue;
    QWidget* widget = controlWindow->GetSafeHwnd();
    const QPoint screen = widget->mapToGlobal(QPoint(0, 0));
    const bool focused = widget->hasFocus();
    widget->setParent(m_window->GetSafeHwnd());
    widget->move(m_window->GetSafeHwnd()->mapFromGlobal(screen));
    widget->show();
    if (focused) widget->setFocus();
  }
}

void CFieldControl::DestroyOwnWindow() {
  if (!m_window) return;
  // m_window is emptied before the widget is taken down, so GetWindow no longer hands out the
  // dying window to code called from focus or hide handling.
  std::unique_ptr<CFieldControlWindow> window = std::move(m_window);
  m_hasOwnWindow = false;
  if (!window->IsWindow()) return;
  QWidget* widget = window->GetSafeHwnd();
  QWidget* parent = widget->parentWidget();
  if (parent) {
    for (QObject* object : widget->children()) {
      auto* inner = qobject_cast<QWidget*>(object);
      if (!dynamic_cast<CControlWindow*>(Wex::CWindow::FromHandlePermanent(inner))) continue;
      const QPoint screen = inner->mapToGlobal(QPoint(0, 0));
      const bool focused = inner->hasFocus();
      inner->setParent(parent);
      inner->move(parent->mapFromGlobal(screen));
      inner->show();
      if (focused) inner->setFocus();
    }
  }
  // If the focus is in the window being closed, the parent receives it, but only once the window
  // is gone. Without a parent it is merely cleared.
  QWidget* refocus = nullptr;
  if (QWidget* focus = QApplication::focusWidget(); focus && (focus == widget || widget->isAncestorOf(focus))) {
    widget->clearFocus();
    refocus = parent;
  }
  widget->hide();
  window->DestroyWindow();
  window.reset();
  if (refocus) refocus->setFocus();
}

// A leaf without an overflow window only refreshes the scroll sizes of its active window. A
// container that has lost its last child still gets past this test through m_hasOwnWindow, so that
// its window can be removed below.
void CFieldControl::OnSizeChanged() {
  if (!GetChildCount() && !m_hasOwnWindow) {
    if (m_window) {
      const Qel::CSize size = GetRect().Size();
      if (size.cx || size.cy) m_window->UpdateScrollSizes();
    }
    return;
  }
  const Qel::CSize content = CalcContentSize();
  // Overflow in one direction is enough: a 200 by 100 control with content of 200 by 140 needs a
  // window, and at 200 by 150 it gives it up again.
  const bool needs = GetChildCount() && (GetRect().Width() < content.cx || GetRect().Height() < content.cy);
  if (needs != m_hasOwnWindow) {
    if (needs) {
      CreateOwnWindow();
      // Set only here; DestroyOwnWindow clears it, so the other branch need not.
      m_hasOwnWindow = true;
    } else {
      DestroyOwnWindow();
    }
  }
  if (m_window) m_window->UpdateScrollSizes();
}

// ---- context menu and instance commands

void CFieldControl::OnMouseMessage(Qel::CPoint, Wex::UINT message) {
  if (message == Wex::WM_RBUTTONUP) ShowContextMenu("IDR_PM_FORM_VIEW_LOCAL");
}

void CFieldControl::ShowContextMenu(const Qel::CUnicodeString& menuName) {
  Wex::CWindow* host = FindWindow();
  if (!host || !host->IsWindow()) return;
  Wex::CMenu menu;
  menu.LoadPopup(menuName, 0);
  QMenu* popup = menu.GetQMenu();
  auto* frame = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(host->GetSafeHwnd()->window()));
  // The menu's own commands take their states from the window's routing, as a menu bar's do; the instance commands
  // below are decided here.
  // The field's own window answers first (the edit commands of a text field), else the frame.
  Wex::CCmdTarget* states = m_window && m_window->IsWindow() ? static_cast<Wex::CCmdTarget*>(m_window.get()) : frame;
  if (states)
    for (QAction* action : popup->actions())
      if (!action->isSeparator() && !action->menu()) Wex::CActionCmdUI(action).DoUpdate(states, true);
  auto addCommand = [&](Wex::UINT id, const char* key, bool enabled) {
    QAction* action = Wex::CreateCommandAction(popup, id, Qel::GetMessageText(key));
    popup->addAction(action);
    action->setEnabled(enabled);
  };
  // The two groups are independent: the first adds inside this node when it repeats, the second
  // works beside the instance that contains it. A repeating field within a repeating section gets
  // both.
  if (m_node->GetInstances()) {
    popup->addSeparator();
    addCommand(ID_FIELD_ADD_INSTANCE, "MSG_SH_FIELD_ADD_INSTANCE", true);
  }
  const CInstanceOwner owner = FindInstanceOwner(m_node.Get());
  if (owner.instances) {
    popup->addSeparator();
    addCommand(ID_FIELD_ADD_INSTANCE_ABOVE, "MSG_SH_FIELD_ADD_INSTANCE_ABOVE", true);
    addCommand(ID_FIELD_ADD_INSTANCE_BELOW, "MSG_SH_FIELD_ADD_INSTANCE_BELOW", true);
    addCommand(ID_FIELD_DELETE_INSTANCE, "MSG_SH_FIELD_DELETE_INSTANCE", owner.instances->GetCount() > 0);
  }
  // With TPM_RETURNCMD the chosen id is returned instead of being sent, and zero means the menu
  // was closed without a choice.
  const Wex::UINT chosen = Wex::TrackPopupMenu(popup, Wex::TPM_RIGHTBUTTON | Wex::TPM_RETURNCMD | Wex::TPM_NONOTIFY,
                                               Qel::CPoint(QCursor::pos()), nullptr);
  // A delete command may destroy this control, so no member is touched once ExecuteInstanceCommand
  // has returned true.
  if (!chosen || ExecuteInstanceCommand(chosen)) return;
  // The window is tested again because it may have closed while the menu was open; commands it
  // does not take go to the frame.
  if (m_window && m_window->IsWindow() && m_window->OnCmdMsg(chosen, Wex::CN_COMMAND, nullptr)) return;
  if (frame) frame->SendMessage(Wex::WM_COMMAND, chosen, 0);
}

// The range test relies on the four instance ids being consecutive, 40922 to 40925.
bool CFieldControl::ExecuteInstanceCommand(Wex::UINT id) {
  if (id < ID_FIELD_ADD_INSTANCE || id > ID_FIELD_DELETE_INSTANCE) return false;
  // Held: a deletion may take this control with it.
  const Qel::CPtr<IDocumentNode> node = m_node;
  CControlEnvironment* environment = GetEnvironment();
  // Opened before the collection changes, so that the change falls within the step.
  CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(this),
                          CSelectionUndoEvent::CSelection());
  Qel::CPtr<IDocumentNode> created;
  {
    // The destructor ends the update when the block is left, also by an exception, and so before
    // the step is committed.
    struct CUpdate {
      CControlEnvironment* environment;
      explicit CUpdate(CControlEnvironment* e) : environment(e) { environment->BeginUpdate(); }
      ~CUpdate() { environment->EndUpdate(); }
    } update(environment);
    if (id == ID_FIELD_ADD_INSTANCE) {
      // OnItemsAdded then finds this control inactive and does not activate the new one itself;
      // the selection is left to Commit.
      if (environment->GetActiveControl() == this) environment->SetActiveControl(nullptr);
      Qel::CPtr<IDocumentNodes> instances = node->GetInstances();
      if (!instances) Qel::GenerateInternalError();
      created = instances->InsertNew(-1);
    } else {
      const CInstanceOwner owner = FindInstanceOwner(node.Get());
      if (!owner.instances) Qel::GenerateInternalError();
      int index = FieldIndexOf(owner.instances.Get(), owner.instance.Get());
      if (index < 0) Qel::GenerateInternalError();
      if (id == ID_FIELD_DELETE_INSTANCE) {
        if (owner.instances->GetCount() == 0) Qel::GenerateInternalError();
        owner.instances->DeleteAt(index);
      } else {
        if (id == ID_FIELD_ADD_INSTANCE_BELOW) ++index;
        // An index of -1 stands for the end. With three instances, adding below the one at 2 gives
        // 3, which becomes -1; adding below the one at 0 inserts at 1, and adding above it inserts
        // at 0.
        if (index == owner.instances->GetCount()) index = -1;
        created = owner.instances->InsertNew(index);
      }
    }
  }
  // A deletion creates nothing to select, so it commits an empty selection.
  if (created)
    step.Commit(created.Get(), true);
  else
    step.Commit(CSelectionUndoEvent::CSelection(), false);
  return true;
}
