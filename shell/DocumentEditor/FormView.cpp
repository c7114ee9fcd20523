/*
 * Shows a document as a scrollable tree of controls and keeps track of the active and the hot one.
 * SetDocument builds the tree; mouse presses, commands and searches then move through it with
 * GetNextActivatable and go through SetActiveControl, which commits the field being left before it
 * activates the next. Layout is partial: RecalcLayout measures down to a horizon, and scrolling,
 * resizing or activating a control further down extends it. BeginUpdate and EndUpdate bracket
 * changes so that several layout requests end in one.
 */
#include "DocumentEditor/FormView.h"

#include "DocumentEditor/ControlWindow.h"
#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/DocumentPanesHost.h"
#include "DocumentEditor/MainFormControl.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/TableFieldControl.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "FrameBase/ExplorerSelection.h"
#include "QelMessage.h"
#include "Shared/ObjectSelector.h"
#include "Tools/FormTools.h"
#include "Tools/SelectionUndo.h"
#include "Views/ThumbnailPane.h"
#include "WexGdi.h"

#include <QWidget>
#include <algorithm>

using namespace FormsController;

namespace {

// Device pixels below the top of the view that a layout measures at the least.
constexpr int kFormViewMinimumHorizon = 2400;

// Runs the update bracket of the environment for one scope.
class CFormViewUpdate {
public:
  // Closing the bracket in the destructor keeps the count balanced on each way out of a scope,
  // early returns included. A layout asked for in between runs when the outermost bracket closes.
  explicit CFormViewUpdate(CControlEnvironment* environment) : m_environment(environment) {
    m_environment->BeginUpdate();
  }
  ~CFormViewUpdate() { m_environment->EndUpdate(); }

private:
  CControlEnvironment* m_environment;
};

}  // namespace

void PlaceControlWindowsAgain(Wex::CWindow* window, CControl* within) {
  if (!window || !window->IsWindow() || !within) return;
  // Collected first and moved afterwards, so that the walk over the window's children is not
  // disturbed by what SetRect does to them.
  std::vector<CControl*> controls;
  for (QObject* object : window->GetSafeHwnd()->children()) {
    auto* controlWindow =
        dynamic_cast<CControlWindow*>(Wex::CWindow::FromHandlePermanent(qobject_cast<QWidget*>(object)));
    if (!controlWindow) continue;
    CControl* control = controlWindow->GetControl();
    if (control != within && within->IsAncestorOrSelf(control)) controls.push_back(control);
  }
  // Setting a control's own rectangle again changes nothing in the layout; it makes the control
  // place its window anew.
  for (CControl* control : controls) control->SetRect(control->GetRect());
}

// The button messages and the move share OnMouse, which tells them apart by the message. Commands
// that only need a form to be shown share OnUpdateWithForm; confirming a field and the custom
// action have conditions of their own.
WEX_MESSAGE_MAP(CFormView, CScaledView,
                {Wex::MapMessage(Wex::WM_CREATE, &CFormView::OnCreate),
                 Wex::MapMessage(Wex::WM_DESTROY, &CFormView::OnDestroy),
                 Wex::MapMessage(Wex::WM_PAINT, &CFormView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CFormView::OnSizeMessage),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_RBUTTONUP, &CFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CFormView::OnMouseLeave),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CFormView::OnGetObjects),
                 Wex::MapCommand(ID_FORM_NEXT_FIELD, &CFormView::OnNextField),
                 Wex::MapUpdateUI(ID_FORM_NEXT_FIELD, &CFormView::OnUpdateWithForm),
                 Wex::MapCommand(ID_FORM_PREVIOUS_FIELD, &CFormView::OnPreviousField),
                 Wex::MapUpdateUI(ID_FORM_PREVIOUS_FIELD, &CFormView::OnUpdateWithForm),
                 Wex::MapCommand(ID_FORM_CONFIRM_FIELD, &CFormView::OnConfirmField),
                 Wex::MapUpdateUI(ID_FORM_CONFIRM_FIELD, &CFormView::OnUpdateConfirmField),
                 Wex::MapCommand(ID_FORM_CONFIRM_CHARACTERS_AND_NEXT, &CFormView::OnConfirmCharactersAndNext),
                 Wex::MapUpdateUI(ID_FORM_CONFIRM_CHARACTERS_AND_NEXT, &CFormView::OnUpdateWithForm),
                 Wex::MapCommand(ID_FORM_NEXT_ATTENTION, &CFormView::OnNextAttention),
                 Wex::MapUpdateUI(ID_FORM_NEXT_ATTENTION, &CFormView::OnUpdateWithForm),
                 Wex::MapCommand(ID_FORM_DISPLAY_FLAG, &CFormView::OnToggleDisplayFlag),
                 Wex::MapCommand(ID_FORM_CUSTOM_ACTION, &CFormView::OnCustomAction),
                 Wex::MapUpdateUI(ID_FORM_CUSTOM_ACTION, &CFormView::OnUpdateCustomAction)})

CFormView::CFormView() = default;

CFormView::~CFormView() {
  // The active pointer is cleared and the tree torn down by hand while the view's other members
  // still exist; the cached font goes last.
  m_active = nullptr;
  m_root.reset();
  ReleaseFonts();
}

Wex::HWND CFormView::Create(Wex::HWND parent, IDocument* document) {
  // The document waits here until the window exists, because layout and selection notices do
  // nothing without one.
  m_pendingDocument = document;
  Wex::HWND window = CScaledView::Create(
      parent, Qel::CRect(), {},
      Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN | Wex::WS_VSCROLL | Wex::WS_HSCROLL, 0, 0);
  if (window) {
    window->setObjectName(QStringLiteral("FormView"));
    // The pointer resting on a field, no button down, must reach the view: the hot control and the field's tip
    // follow it.
    window->setMouseTracking(true);
  }
  // Taken out whether or not creation worked, so a failed window leaves no document waiting.
  const Qel::CPtr<IDocument> pending = std::exchange(m_pendingDocument, nullptr);
  if (window && pending) SetDocument(pending.Get());
  return window;
}

IDocument* CFormView::GetDocument() const { return m_root ? m_root->GetDocument() : nullptr; }

// ---- scales and fonts

Qel::rational CFormView::GetDeviceScale() const { return const_cast<CFormView*>(this)->CScaledView::GetDeviceScale(); }

Qel::rational CFormView::GetScreenDeviceScale() const {
  return const_cast<CFormView*>(this)->CScaledView::GetScreenDeviceScale();
}

Qel::rational CFormView::CalcDeviceScale() {
  Qel::rational scale = CScaledView::CalcDeviceScale();
  if (!m_root) return scale;
  // The form is drawn large enough for every text of a designed form to fit the rectangle it was designed in.
  std::vector<CControl*> pending{m_root.get()};
  while (!pending.empty()) {
    CControl* control = pending.back();
    pending.pop_back();
    // A text is measured as a whole, so its children are not visited.
    if (auto* text = dynamic_cast<CStaticTextControl*>(control)) {
      IFormControl* layout = text->GetLayoutControl();
      const Qel::CRect designed = layout ? layout->GetRect() : Qel::CRect();
      // A text without a designed area sets no demand, and a zero width or height must not become
      // a denominator below.
      if (designed.Width() <= 0 || designed.Height() <= 0) continue;
      const Qel::CSize content = text->CalcContentSize();
      // A text 120 wide designed for 100 asks for 6/5. The largest demand of all texts, in width
      // or height, wins over the base scale.
      scale = std::max(scale, Qel::rational(content.cx, designed.Width()));
      scale = std::max(scale, Qel::rational(content.cy, designed.Height()));
      continue;
    }
    for (int i = 0; i < control->GetChildCount(); ++i) pending.push_back(control->GetChild(i));
  }
  return scale;
}

Wex::HFONT CFormView::GetFont() {
  // Made on first use and kept; whatever changes the scale or the document must call ReleaseFonts,
  // or the old size stays in use.
  if (!m_font) {
    const Qel::rational scale = GetScreenDeviceScale();
    const CFontDescription description = m_root ? m_root->GetFontDescription() : CFontDescription();
    m_font = CreateScaledFont(description, scale.Numerator(), scale.Denominator());
  }
  return m_font;
}

void CFormView::ReleaseFonts() {
  if (m_font) Wex::DeleteObject(m_font);
  // Null makes the next GetFont build the font again and keeps a second release from deleting the
  // handle twice.
  m_font = nullptr;
}

// Without create the answer is null until some caller has made the set. The view owns it.
Qel::CUnicodeSet* CFormView::GetCharacterSet(bool create) {
  if (!m_characters && create) m_characters = std::make_unique<Qel::CUnicodeSet>();
  return m_characters.get();
}

// ---- document

void CFormView::SetDocument(IDocument* document) {
  // Setting the document that is already shown keeps the tree, the active field and the scroll
  // position.
  if (m_root && document && m_root->GetDocument() == document) return;
  if (m_active) {
    // Emptied before Deactivate runs, so that a call back into the view finds no active control.
    CControl* previous = std::exchange(m_active, nullptr);
    if (previous->IsActivatable()) previous->Deactivate();
  }
  // Both pointers into the old tree are gone before the tree is deleted.
  m_hot = nullptr;
  m_root.reset();
  m_horizonFloor = 0;
  ReleaseFonts();
  // The scale cached for the old form must not serve while the new tree is being built.
  ResetScaleCache();
  if (document && document->GetTemplate()) m_root = std::make_unique<CMainFormControl>(this, document, this);
  // Measured again now that the form's designed texts are known.
  ResetScaleCache();
  RecalcLayout(nullptr);
  Invalidate();
  // Nothing is active at this point, so this activates the first activatable control.
  if (m_root) OnNextField();
  // With a form OnNextField has already sent this notice; here it also covers a view left empty.
  NotifySelectionChanged();
}

void CFormView::OnErrorsChanged() {
  if (IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd())) host->OnFormErrorsChanged();
}

void CFormView::OnFieldSelected(CControl* control) {
  auto* field = dynamic_cast<CFieldControl*>(control);
  // A control that is not a field is reported as no field, with a null node.
  if (IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd()))
    host->OnFormFieldSelected(field ? field->GetNode() : nullptr);
}

// Without a form there is nothing that could refuse, which counts as success.
bool CFormView::CommitActiveField(bool quiet) { return m_root ? m_root->CommitActiveField(quiet) : true; }

bool CFormView::QueryRootControlState() const { return m_root && m_root->IsModified(); }

void CFormView::HighlightNodes(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  if (m_root) m_root->HighlightNodes(nodes);
}

void CFormView::SetFocusToNodeControl(IDocumentNode* node, bool evenAncestor) {
  if (!m_root || !node) return;
  CFieldControl* control = m_root->FindNodeControl(node, true);
  if (!control) return;
  // The control found may belong to another node than the one asked for; it is accepted then only
  // when the caller allows it or when it is a checkmark group.
  if (control->GetNode() == node || evenAncestor || control->GetNode()->GetType() == TNT_CheckmarkGroup)
    SetActiveControl(control);
}

// ---- focus

CControl* CFormView::GetNextActivatable(CControl* from, bool forward) const {
  if (!m_root) return nullptr;
  // The walk visits a control before its children in both directions; backward only mirrors the
  // order of siblings. For A with a1 and a2, followed by B, forward gives A, a1, a2, B and
  // backward B, A, a2, a1. The root itself is never answered, and null marks the end, so wrapping
  // round is left to the caller.
  CControl* at = from ? from : m_root.get();
  for (;;) {
    if (at->GetChildCount()) {
      at = at->GetChild(forward ? 0 : at->GetChildCount() - 1);
    } else {
      CControl* next = nullptr;
      // Climbs until some ancestor has a further sibling; reaching the root without one ends the
      // walk.
      while (at != m_root.get()) {
        CControl* parent = at->GetParent();
        // A control that does not hang under the root has no neighbour to go to.
        if (!parent) return nullptr;
        const int sibling = parent->IndexOf(at) + (forward ? 1 : -1);
        if (sibling >= 0 && sibling < parent->GetChildCount()) {
          next = parent->GetChild(sibling);
          break;
        }
        at = parent;
      }
      if (!next) return nullptr;
      at = next;
    }
    if (at->IsActivatable()) return at;
  }
}

void CFormView::SetActiveControl(CControl* control) {
  // A control that cannot be active passes the request on to the next one that can. When none
  // follows, this becomes a request to have no active control.
  if (control && !control->IsActivatable()) {
    SetActiveControl(GetNextActivatable(control, true));
    return;
  }
  if (control && control == m_active) {
    ScrollActiveIntoView();
    return;
  }
  if (!control && !m_active) {
    NotifySelectionChanged();
    return;
  }
  if (m_active) {
    // An edited field must be committed before it is left. The commit can be refused, so a caller
    // has to compare m_active with what it asked for.
    if (auto* field = dynamic_cast<CFieldControl*>(m_active); field && field->IsModified()) {
      const Qel::CPtr<IDocumentNode> node(field->GetNode());
      // Opened before the commit, so that the change made by it falls into this step.
      CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(field),
                              {Qel::CPtr<Qel::IObject>(node.Get())});
      bool committed = false;
      {
        // The bracket ends with this scope: a layout requested by the commit has run before the
        // undo step is completed and the field deactivated.
        CFormViewUpdate update(this);
        committed = field->CommitChanges();
        if (committed) node->GetDocument()->OnNodeChanged(node.Get());
      }
      // A refused edit keeps the field active with its window; the step closes with its scope.
      if (!committed) return;
      step.Commit(node.Get(), false);
    }
    // Checked again, since OnControlDestroyed may have cleared the pointer during the commit.
    if (CControl* previous = std::exchange(m_active, nullptr)) {
      previous->Deactivate();
      previous->Invalidate();
    }
  }
  // Set before Activate, so that code called from there already sees the new active control.
  m_active = control;
  if (control) {
    // Must come before Activate: the control's place is final only once the rows above it are
    // measured, and its window is created at that place.
    ExtendLayoutToControl(control);
    control->Activate();
    if (Wex::CWindow* window = control->GetWindow(); window && window->IsWindow()) window->SetFocus();
    ScrollActiveIntoView();
    OnFieldSelected(control);
  }
  NotifySelectionChanged();
}

void CFormView::ScrollActiveIntoView() {
  if (!m_active) return;
  Qel::CRect rect = m_active->GetClientRect();
  // Widened by the system's edge size so that the frame around the control comes into view with
  // it.
  rect.InflateRect(Wex::GetSystemMetrics(Wex::SM_CXEDGE), Wex::GetSystemMetrics(Wex::SM_CYEDGE));
  m_active->ScrollIntoView(rect);
  if (m_root) m_root->ResetScrollPosition();
}

void CFormView::SetHotControl(CControl* control) {
  if (control == m_hot) return;
  // The pointer is changed before either control is told, so both can ask the view for the new
  // state.
  CControl* previous = std::exchange(m_hot, control);
  if (previous) previous->OnHotChanged();
  if (control) control->OnHotChanged();
}

// Neither pointer may outlive its control. There is no Deactivate and no notice here, as the
// control is already going away.
void CFormView::OnControlDestroyed(CControl* control) {
  if (m_active == control) m_active = nullptr;
  if (m_hot == control) m_hot = nullptr;
}

void CFormView::NotifySelectionChanged() {
  if (!IsWindow()) return;
  // A top-level window that is no object selector simply gets no notice.
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetSafeHwnd()->window())))
    selector->OnSelectionChanged();
}

// ---- layout

void CFormView::RecalcLayout(CControl* changed) {
  // Inside a bracket the request is only noted. The control passed in is not kept, so EndUpdate
  // lays out with null instead.
  if (m_updates > 0) {
    m_layoutPending = true;
    return;
  }
  if (!m_root || !IsWindow()) return;
  ++m_layouts;
  // Fields are measured down to two screens below the top of the view (at least a few thousand pixels, so that a
  // view not yet sized shows its first page right); the rest is measured as the view scrolls towards it.
  const int clientHeight = GetClientRect().Height();
  // Computed in 64 bits and clamped below, so that a far scroll position cannot overflow. At
  // position 1000 a view 900 high measures to 3400, since 2400 exceeds twice its height; one 1500
  // high measures to 4000.
  const int64_t horizon = int64_t(GetScrollPosition().y) + std::max(2 * clientHeight, kFormViewMinimumHorizon);
  // The floor set by ExtendLayoutToControl keeps later layouts from stopping short of a control
  // reached before; it lasts until another document is set.
  m_layoutHorizon =
      int(std::clamp<int64_t>(std::max<int64_t>(horizon, m_horizonFloor), 0, std::numeric_limits<int>::max()));
  m_root->RecalcLayout(changed);
  // The depth reached, against which the two extending methods compare.
  m_laidOutTo = m_layoutHorizon;
  m_root->ResetScrollPosition();
  // The content grows as more of the form is measured, so the scroll range is set after each
  // layout.
  SetScrollSize(m_root->CalcContentSize());
  SetUpdatePending();
  // Windows of controls (the active field, table headers) follow where the layout put their controls.
  PlaceControlWindowsAgain(this, m_root.get());
}

void CFormView::ExtendLayoutToView() {
  // The largest int means that the whole form has been measured and nothing is left to extend.
  if (!m_root || !IsWindow() || m_updates > 0 || m_laidOutTo == std::numeric_limits<int>::max()) return;
  const int64_t shownTo = int64_t(GetScrollPosition().y) + GetClientRect().Height();
  // Extends early, while 1200 pixels are still measured below the view. With 3400 measured and a
  // height of 900, position 1300 is still enough and 1301 is not.
  if (shownTo + kFormViewMinimumHorizon / 2 <= m_laidOutTo) return;
  m_root->ResetScrollPosition();
  // The content ends above the measured depth, so there are no further rows to measure.
  if (m_root->CalcContentSize().cy <= m_laidOutTo) return;
  RecalcLayout(nullptr);
  Invalidate();
}

void CFormView::ExtendLayoutToControl(CControl* control) {
  // The rows above the control are measured, and the control itself, before it gets its window and is scrolled to.
  for (int attempt = 0; attempt < 4 && m_root && IsWindow() && m_updates == 0; ++attempt) {
    // Rectangles are relative to the parent, so the tops of the ancestors below the root are
    // added. The sum is taken anew in each round, because measuring the rows above can push the
    // control down.
    int64_t bottom = control->GetRect().bottom;
    for (CControl* above = control->GetParent(); above && above != m_root.get(); above = above->GetParent())
      bottom += above->GetRect().top;
    if (bottom <= m_laidOutTo) return;
    // Three rounds aim a margin below the control: a bottom of 5000 asks for 7400. The fourth
    // measures the whole form, which ends the chase.
    m_horizonFloor = attempt < 3
                         ? int(std::min<int64_t>(bottom + kFormViewMinimumHorizon, std::numeric_limits<int>::max()))
                         : std::numeric_limits<int>::max();
    RecalcLayout(nullptr);
    Invalidate();
  }
}

void CFormView::EndUpdate() {
  // An EndUpdate without its BeginUpdate is an internal error; a negative count would upset the
  // later brackets.
  if (m_updates <= 0) Qel::GenerateInternalError();
  // The request is cleared before the layout runs, so one made during it is not lost to this
  // reset.
  if (--m_updates == 0 && std::exchange(m_layoutPending, false)) RecalcLayout(nullptr);
}

Qel::CSize CFormView::GetContentSize() {
  if (!m_root) return {};
  m_root->ResetScrollPosition();
  Qel::CSize size = m_root->CalcContentSize();
  // Rounded up so that the way back to device pixels never cuts the last row.
  const Qel::rational scale = CScaledView::GetDeviceScale();
  // Division rounded up, in 64 bits: 1001 pixels at scale 3/2 give 668, which is 1002 pixels on
  // the way back, where 667 would give only 1000.
  size.cx = int((int64_t(size.cx) * scale.Denominator() + scale.Numerator() - 1) / scale.Numerator());
  size.cy = int((int64_t(size.cy) * scale.Denominator() + scale.Numerator() - 1) / scale.Numerator());
  return size;
}

void CFormView::OnZoomChanged() {
  if (!m_root) return;
  m_root->ResetScrollPosition();
  // The cached font has the old size; it goes before the controls hear of the new scale and
  // measure with it.
  ReleaseFonts();
  m_root->OnScaleChanged();
  RecalcLayout(nullptr);
  Invalidate(true);
  // The active field has moved with the new layout and would otherwise be left out of view.
  ScrollActiveIntoView();
}

void CFormView::ScrollContents(int dx, int dy) {
  // The base scrolls first, because the placing of windows and the extension below both work from
  // the new position.
  CScaledView::ScrollContents(dx, dy);
  if (!m_root) return;
  m_root->ResetScrollPosition();
  PlaceControlWindowsAgain(this, m_root.get());
  ExtendLayoutToView();
}

// ---- commands

bool CFormView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // The active field's window gets each command before the view does. Comparing it with this keeps
  // the view from sending the command to itself without end.
  if (Wex::CWindow* window = m_active ? m_active->GetWindow() : nullptr;
      window && window != this && window->IsWindow() && window->OnCmdMsg(id, code, ui))
    return true;
  return CScaledView::OnCmdMsg(id, code, ui);
}

void CFormView::OnUpdateWithForm(Wex::CCmdUI* ui) { ui->Enable(m_root != nullptr); }

void CFormView::OnNextField() {
  CControl* next = GetNextActivatable(m_active, true);
  // Past the last control the walk starts again at the first.
  if (!next) next = GetNextActivatable(nullptr, true);
  // The only field of a form comes round to itself: what was typed there is taken as leaving it would take it.
  if (next && next == m_active) CommitActiveField(true);
  SetActiveControl(next);
}

void CFormView::OnPreviousField() {
  CControl* previous = GetNextActivatable(m_active, false);
  // Before the first control it goes on at the last; the rest mirrors OnNextField.
  if (!previous) previous = GetNextActivatable(nullptr, false);
  if (previous && previous == m_active) CommitActiveField(true);
  SetActiveControl(previous);
}

void CFormView::OnUpdateConfirmField(Wex::CCmdUI* ui) {
  if (!m_active) return ui->Enable(false);
  auto* field = dynamic_cast<CFieldControl*>(m_active);
  // An active control that is not a field is taken for an internal error here, while
  // OnConfirmField merely skips the confirming.
  if (!field) Qel::GenerateInternalError();
  ui->Enable(field->GetNode()->GetValue() != nullptr);
}

void CFormView::OnConfirmField() {
  auto* field = dynamic_cast<CFieldControl*>(m_active);
  if (field && field->GetNode()->GetValue()) {
    const Qel::CPtr<IDocumentNode> node(field->GetNode());
    // One undo step covers both the commit of typed text and the confirmation, so they are undone
    // together.
    CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(field),
                            {Qel::CPtr<Qel::IObject>(node.Get())});
    if (field->IsModified()) {
      CFormViewUpdate update(this);
      // A refused edit ends the command: nothing is confirmed and the field stays active.
      if (!field->CommitChanges()) return;
    }
    node->GetValue()->Confirm();
    node->GetDocument()->OnNodeChanged(node.Get());
    step.Commit(node.Get(), true);
  }
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  // Moving on happens also when there was no value to confirm. The host is asked first; the view
  // searches its own fields when there is no host or the host declines.
  if (settings && settings->GotoUnverifiedFieldOnConfirm.Get()) {
    IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd());
    if (!host || !host->GoOnFromConfirmedField()) GoToFirstOrNextAttention(false);
  } else {
    OnNextField();
  }
}

void CFormView::OnConfirmCharactersAndNext() {
  // Without an active field one is chosen first, and its selected characters are then the ones
  // confirmed.
  if (!m_active) OnNextField();
  if (auto* text = dynamic_cast<CTextFieldControl*>(m_active)) text->ConfirmSelectedCharacters();
  GoToNextAttention(true, false);
}

void CFormView::OnNextAttention() {
  if (!m_active) OnNextField();
  GoToNextAttention(true, false);
}

void CFormView::OnUpdateCustomAction(Wex::CCmdUI* ui) {
  auto* text = dynamic_cast<CTextFieldControl*>(m_active);
  ui->Enable(text && text->HasActionButton());
}

void CFormView::RunCustomAction() {
  auto* field = dynamic_cast<CFieldControl*>(m_active);
  if (!field) Qel::GenerateInternalError();
  auto* text = dynamic_cast<CTextFieldControl*>(field);
  const Qel::CUnicodeString action = text ? text->GetCustomAction() : Qel::CUnicodeString();
  // A field that is no text field has an empty action too and ends here.
  if (action.Q().trimmed().isEmpty()) return;
  // The action runs also when the field refuses the edits: it then sees the value as it was.
  if (field->IsModified()) CommitActiveField(true);
  // Taken before the action runs and held for its whole duration, as the call may change the
  // document.
  const Qel::CPtr<IDocumentNode> node(field->GetNode());
  const Qel::CPtr<ICustomActionResult> result = node->GetDocument()->RunCustomAction(node.Get(), action);
  // A null result is passed over in silence, like a success.
  if (result && !result->IsSuccess()) Qel::MessageBoxW(result->GetErrorText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
}

bool CFormView::GoToNextAttention(bool forward, bool restart) {
  SetFocus();
  if (!m_root) return false;
  RecalcLayout(nullptr);
  // Starts at the active field itself, so that its remaining places come before other fields. With
  // restart, or with nothing active, it starts at the first control of the direction.
  CControl* start = !restart && m_active ? m_active : GetNextActivatable(nullptr, forward);
  for (CControl* at = start; at; at = GetNextActivatable(at, forward)) {
    auto* field = dynamic_cast<CFieldControl*>(at);
    if (!field || !field->NeedsAttention()) continue;
    SetActiveControl(field);
    // The field being left refused its edits, so the search stops there.
    if (m_active != field) return false;
    // Only in the field where the walk began, and not on a restart, does the search go on from the
    // present selection; each other field is searched from its edge.
    const bool fromEdge = !(field == start && !restart);
    // A field without a further place lets the walk go on, although it has been made active. There
    // is no wrapping at the end of the form.
    if (field->SelectNextAttention(forward, fromEdge)) return true;
  }
  return false;
}

bool CFormView::GoToFirstOrNextAttention(bool restart) {
  SetFocus();
  if (!m_root) return false;
  // In contrast to GoToNextAttention the active field itself is passed over, so a field just
  // confirmed is left behind.
  CControl* at = restart || !m_active ? GetNextActivatable(nullptr, true) : GetNextActivatable(m_active, true);
  for (; at; at = GetNextActivatable(at, true)) {
    auto* field = dynamic_cast<CFieldControl*>(at);
    if (!field || !field->NeedsAttention()) continue;
    SetActiveControl(field);
    if (m_active != field) return false;
    // The answer is ignored: reaching a field that needs attention is enough, even if no place in
    // it can be selected.
    field->SelectNextAttention(true, true);
    return true;
  }
  return false;
}

bool CFormView::GoToFirstFormatProblem(bool forward) {
  SetFocus();
  if (!m_root) return false;
  // Begins at the edge of the form whatever is active, so repeated calls find the same field until
  // its problem is gone.
  for (CControl* at = GetNextActivatable(nullptr, forward); at; at = GetNextActivatable(at, forward)) {
    auto* field = dynamic_cast<CFieldControl*>(at);
    if (!field) continue;
    CFieldTipInfo info;
    GetFieldTipInfo(field->GetNode(), info);
    if (info.state != FTS_Errors && info.state != FTS_Warnings) continue;
    SetActiveControl(field);
    // False when another field refused its edits and kept the focus.
    return m_active == field;
  }
  return false;
}

// Only asks the fields; the active control and the selection stay as they are.
bool CFormView::AnyFieldNeedsAttention() {
  for (CControl* at = GetNextActivatable(nullptr, true); at; at = GetNextActivatable(at, true))
    if (auto* field = dynamic_cast<CFieldControl*>(at); field && field->NeedsAttention()) return true;
  return false;
}

bool CFormView::FindNext(const CFindRequest& request) {
  SetFocus();
  if (!m_root) return false;
  // The active field is searched too, since it may hold a further match; the search ends at the
  // edge of the form without wrapping.
  for (CControl* at = m_active ? m_active : GetNextActivatable(nullptr, request.forward); at;
       at = GetNextActivatable(at, request.forward)) {
    auto* text = dynamic_cast<CTextFieldControl*>(at);
    if (!text || !text->HasText(request, at == m_active)) continue;
    // Remembered now, because after SetActiveControl the field is active in either case, and
    // FindText needs to know whether it was before.
    const bool wasActive = at == m_active;
    SetActiveControl(text);
    if (m_active != text) return false;
    // HasText has just reported a match for the same request, so finding none here is an internal
    // error.
    if (!text->FindText(request, wasActive)) Qel::GenerateInternalError();
    return true;
  }
  return false;
}

void CFormView::CheckDocument() {
  if (!m_root) Qel::GenerateInternalError();
  IDocument* document = m_root->GetDocument();
  auto* field = dynamic_cast<CFieldControl*>(m_active);
  CSelectionUndoEvent::CSelection selection;
  // The undo step gets the active field as its selection only when that field has edits to commit.
  if (field && field->IsModified()) selection = {Qel::CPtr<Qel::IObject>(field->GetNode())};
  CSelectionUndoStep step(FieldUndoStackOf(m_root->GetNode()).Get(), FieldTopLevelWindowOf(m_root.get()), selection);
  // Holds back layouts while the commit and the rule check change fields, so that at most one runs
  // at the end.
  CFormViewUpdate update(this);
  // The answer is not looked at: the rules are checked also when the field refuses its edits.
  CommitActiveField(false);
  document->CheckRules();
  step.CommitKeepSelection(true);
}

// ---- messages

Wex::LRESULT CFormView::OnCreate(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  CScaledView::OnCreate(message, wParam, lParam, handled);
  LoadAccelerators("IDR_PM_FORMVIEW");
  handled = true;
  return 0;
}

Wex::LRESULT CFormView::OnDestroy(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  GetSafeHwnd()->setToolTip(QString());
  // The controls and their windows go while the view's own window still exists; the base handles
  // the message afterwards.
  SetDocument(nullptr);
  return CScaledView::OnDestroy(message, wParam, lParam, handled);
}

Wex::LRESULT CFormView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  // Without a form only the area to be repainted is filled with the button colour.
  if (!m_root) {
    Qel::CRect clip;
    dc.GetClipBox(&clip);
    dc.FillSolidRect(clip, Wex::GetSysColor(Wex::COLOR_BTNFACE));
    return 0;
  }
  const Qel::CPoint position = GetScrollPosition();
  // Moves the origin so that controls paint in content coordinates: at scroll position 300 a row
  // at 350 appears at 50.
  dc.SetViewportOrg(-position.x, -position.y);
  m_root->Paint(&dc);
  return 0;
}

Wex::LRESULT CFormView::OnSizeMessage(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  CScaledView::OnSize(message, wParam, lParam, handled);
  if (m_root) m_root->ResetScrollPosition();
  // A taller view can reach below the measured rows.
  ExtendLayoutToView();
  handled = false;
  return 0;
}

Wex::LRESULT CFormView::OnMouse(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // A press takes the focus even in an empty view; moving the pointer does not.
  if (message != Wex::WM_MOUSEMOVE) SetFocus();
  if (!m_root) return 0;
  if (message == Wex::WM_MOUSEMOVE) TrackMouseLeave();
  // From view to content coordinates, in which the control tree is searched.
  const Qel::CPoint point = Wex::PointFromLParam(lParam) + GetScrollPosition();
  Qel::CPoint local = point;
  CControl* target = m_root->ChildFromPoint(point, true, &local);
  // A point outside all children belongs to the root, for which the untranslated point is already
  // local.
  if (!target) target = m_root.get();
  SetHotControl(target);
  if (message == Wex::WM_MOUSEMOVE) {
    const Qel::CUnicodeString tip = target->GetToolTipText();
    // The window's tip is set only when the text differs, not on each move within one control.
    if (tip.Q() != m_tipText.Q()) {
      m_tipText = tip;
      GetSafeHwnd()->setToolTip(tip.Q());
    }
  } else if (target->IsActivatable()) {
    SetActiveControl(target);
    // A field that refused its edits keeps the focus; the press does not reach the other control.
    if (m_active != target) return 0;
  }
  target->OnMouseMessage(local, message);
  return 0;
}

Wex::LRESULT CFormView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // Arrives because OnMouse asks for it on each move; without it the last control would stay hot
  // after the pointer has left.
  SetHotControl(nullptr);
  return 0;
}

Wex::LRESULT CFormView::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  if (!lParam) Qel::GenerateInternalError();
  // The sender passes its collection in lParam. The view appends one group with the active field's
  // node and leaves the groups already there alone; without an active field it adds none.
  CObjectGroups& groups = ObjectGroupsOf(lParam);
  if (auto* field = dynamic_cast<CFieldControl*>(m_active)) {
    groups.push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>());
    groups.back()->push_back(Qel::CPtr<Qel::IObject>(field->GetNode()));
  }
  return 0;
}
