/*
 * Shows a group of fields for verification and lets a person edit, confirm or reject one of them
 * at a time. LoadCurrentGroup builds a node per object of the session's current group, and
 * SelectNode makes one node current, for which ShowCurrentNode opens a new field window with a
 * working copy of the text. That copy goes back to the object before another field is selected, so
 * leaving a field can fail and leave the person where they were. The undo of typing belongs to the
 * field window, the undo of whole steps to the session, and the commands here try them in that
 * order.
 */
#include "Verification/FieldVerificationView.h"

#include "EngineRules.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"
#include "QelSetup.h"
#include "Verification/FieldSuggestsView.h"
#include "Verification/FieldVerificationNodes.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/HeldEnterFilter.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexControls.h"
#include "WexMenu.h"
#include "WexToolBar.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"

#include <exception>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

using namespace FormsController;

namespace {

const char* const fieldViewSource = "Verification\\FieldVerificationView";

// The low byte is red, then green, then blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor FieldViewColor(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

}  // namespace

// Handlers that need to know which command came are mapped as ranges, even where the range holds a
// single id, because a plain command handler gets no id. Undo with redo, and next with previous
// uncertain, share a handler this way, so their ids must stay in this order.
WEX_MESSAGE_MAP(
    CFieldVerificationView, CScaledView,
    {Wex::MapMessage(Wex::WM_PAINT, &CFieldVerificationView::OnPaint),
     Wex::MapMessage(Wex::WM_SIZE, &CFieldVerificationView::OnSizeView),
     Wex::MapMessage(Wex::WM_DESTROY, &CFieldVerificationView::OnDestroyView),
     Wex::MapMessage(Wex::WM_SETFOCUS, &CFieldVerificationView::OnSetFocusView),
     Wex::MapMessage(Wex::WM_CONTEXTMENU, &CFieldVerificationView::OnContextMenuView),
     Wex::MapCommandRange(CFieldVerificationView::ID_EDIT_UNDO, CFieldVerificationView::ID_EDIT_REDO,
                          &CFieldVerificationView::OnUndoRedo),
     Wex::MapUpdateUI(CFieldVerificationView::ID_EDIT_UNDO, &CFieldVerificationView::OnUpdateUndo),
     Wex::MapUpdateUI(CFieldVerificationView::ID_EDIT_REDO, &CFieldVerificationView::OnUpdateRedo),
     Wex::MapCommand(CFieldVerificationView::ID_CONFIRM, &CFieldVerificationView::OnConfirm),
     Wex::MapUpdateUI(CFieldVerificationView::ID_CONFIRM, &CFieldVerificationView::OnUpdateConfirm),
     Wex::MapCommand(CFieldVerificationView::ID_REJECT, &CFieldVerificationView::OnReject),
     Wex::MapUpdateUI(CFieldVerificationView::ID_REJECT, &CFieldVerificationView::OnUpdateReject),
     Wex::MapCommand(CFieldVerificationView::ID_CONFIRM_OR_SKIP, &CFieldVerificationView::OnConfirmOrSkip),
     Wex::MapUpdateUI(CFieldVerificationView::ID_CONFIRM_OR_SKIP, &CFieldVerificationView::OnUpdateConfirmOrSkip),
     Wex::MapCommandRange(CFieldVerificationView::ID_SHOW_SYMBOL_IMAGES, CFieldVerificationView::ID_SHOW_SYMBOL_IMAGES,
                          &CFieldVerificationView::OnToggleSetting),
     Wex::MapCommandRange(CFieldVerificationView::ID_SHOW_NORMALIZED_TEXT,
                          CFieldVerificationView::ID_SHOW_NORMALIZED_TEXT, &CFieldVerificationView::OnToggleSetting),
     Wex::MapCommandRange(CFieldVerificationView::ID_SHOW_SPECIAL_SYMBOLS,
                          CFieldVerificationView::ID_SHOW_SPECIAL_SYMBOLS, &CFieldVerificationView::OnToggleSetting),
     Wex::MapUpdateUI(CFieldVerificationView::ID_SHOW_SYMBOL_IMAGES, &CFieldVerificationView::OnUpdateToggleSetting),
     Wex::MapUpdateUI(CFieldVerificationView::ID_SHOW_NORMALIZED_TEXT, &CFieldVerificationView::OnUpdateToggleSetting),
     Wex::MapUpdateUI(CFieldVerificationView::ID_SHOW_SPECIAL_SYMBOLS, &CFieldVerificationView::OnUpdateToggleSetting),
     Wex::MapCommand(CFieldVerificationView::ID_NEXT_FIELD, &CFieldVerificationView::OnNextField),
     Wex::MapUpdateUI(CFieldVerificationView::ID_NEXT_FIELD, &CFieldVerificationView::OnUpdateNextField),
     Wex::MapCommand(CFieldVerificationView::ID_PREVIOUS_FIELD, &CFieldVerificationView::OnPreviousField),
     Wex::MapUpdateUI(CFieldVerificationView::ID_PREVIOUS_FIELD, &CFieldVerificationView::OnUpdatePreviousField),
     Wex::MapCommandRange(CFieldVerificationView::ID_NEXT_UNCERTAIN, CFieldVerificationView::ID_PREVIOUS_UNCERTAIN,
                          &CFieldVerificationView::OnUncertain),
     Wex::MapUpdateUI(CFieldVerificationView::ID_NEXT_UNCERTAIN, &CFieldVerificationView::OnUpdateUncertain),
     Wex::MapUpdateUI(CFieldVerificationView::ID_PREVIOUS_UNCERTAIN, &CFieldVerificationView::OnUpdateUncertain),
     Wex::MapCommand(CFieldVerificationView::ID_CUSTOM_ACTION, &CFieldVerificationView::OnCustomAction)})

CFieldVerificationView::CFieldVerificationView(CVerificationSession* session) : m_session(session) {
  // GetUndoStack, CanVerify and the loading code use the session without a null check; this is
  // where that is made sure of.
  if (!m_session) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  SetDeleteOnDestroy();
}

// OnDestroyView does the same two calls when a window goes. Both can run twice without harm, and a
// view whose window was not created still needs them here.
CFieldVerificationView::~CFieldVerificationView() {
  DestroyFieldWindow();
  ClearNodes();
}

bool CFieldVerificationView::Create(CVerificationFrame* frame) {
  m_frame = frame;
  if (!Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {},
                            Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, 0))
    return false;
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  // Has to follow the creation of the window: without one RecreateFonts takes a scale of 1 instead
  // of the screen's.
  RecreateFonts();
  m_errorsView = new CFieldErrorsView(this);
  if (!m_errorsView->Create(GetSafeHwnd())) {
    delete m_errorsView;
    // The other methods test this pointer before they use the pane, so it must not keep the freed
    // address.
    m_errorsView = nullptr;
    return false;
  }
  // Made with an empty rectangle; RecalcLayout gives it its place and hides it for a field without
  // a custom action.
  m_customActionButton = std::make_unique<Wex::CButton>();
  m_customActionButton->Create(GetSafeHwnd(), Qel::CRect(), "...", Wex::WS_CHILD | Wex::WS_VISIBLE, 0,
                               ID_CUSTOM_ACTION);
  return true;
}

FormsController::IUndoStack* CFieldVerificationView::GetUndoStack() const { return m_session->GetUndoStack(); }

// Gives -1 for a node that is not in the group, null included. The index is also the field's
// position in the group, which the next and previous commands count from.
int CFieldVerificationView::IndexOfNode(const CContextVerificationObjectNode* node) const {
  for (size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].get() == node) return int(i);
  return -1;
}

CContextVerificationObjectNode* CFieldVerificationView::FindNode(IVerificationObject* object) const {
  // The node's object is cast to the base interface first, so that both sides of the comparison
  // point to the same part of the object. Null means that the object is not in the loaded group.
  for (const auto& node : m_nodes)
    if (static_cast<IVerificationObject*>(node->GetObject()) == object) return node.get();
  return nullptr;
}

// ---- loading and selecting

void CFieldVerificationView::DestroyFieldWindow() {
  if (!m_fieldWindow) return;
  // The member is cleared before the window is destroyed, so that a message sent during the
  // destruction finds no field window instead of a half-destroyed one. The window may not exist if
  // its creation failed, but the control is deleted all the same.
  CTextCuttingControl* window = std::exchange(m_fieldWindow, nullptr);
  if (window->IsWindow()) window->DestroyWindow();
  delete window;
}

void CFieldVerificationView::ClearNodes() {
  // The current node is a plain pointer into the list, so it is dropped before the list frees what
  // it points to.
  m_current = nullptr;
  m_nodes.clear();
}

// The order matters: the pending edit is written while its field window still exists, then the
// window and the error pane let go of the old object, and then the nodes are freed. A group of
// another kind, or an empty one, leaves the view with no nodes, no current node and no field
// window.
void CFieldVerificationView::LoadCurrentGroup() {
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_SAVING_VERIFICATION_RESULTS"), this);
  CommitPendingEdit();
  DestroyFieldWindow();
  if (m_errorsView) m_errorsView->SetObject(nullptr);
  ClearNodes();
  IVerificationGroup* group = m_session->GetCurrentGroup();
  if (group && GetVerificationGroupKind(group) == VGK_Field)
    for (int i = 0; i < group->GetObjectCount(); ++i) {
      auto* object = dynamic_cast<IContextVerificationObject*>(group->GetObject(i));
      // A group of the field kind must hold context objects throughout; another type is an
      // internal error, not a field to pass over.
      if (!object) Qel::GenerateInternalError(fieldViewSource, __LINE__);
      m_nodes.push_back(std::make_unique<CContextVerificationObjectNode>(object, this));
    }
  // With no current node and no field window left, SelectNode has nothing to commit here and goes
  // straight to showing the first field.
  if (!m_nodes.empty()) SelectNode(m_nodes.front().get());
  if (IsWindow()) Invalidate(false);
}

// Accepts exactly one object, and it must belong to the loaded group: the caller makes that group
// current first. Anything else raises an internal error.
void CFieldVerificationView::SelectObject(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  if (objects.GetSize() != 1) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  auto* object = dynamic_cast<IContextVerificationObject*>(objects[0].Get());
  CContextVerificationObjectNode* node = object ? FindNode(object) : nullptr;
  if (!node) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  SelectNode(node);
}

// May return with the old node still current, namely when its edit could not be written, so a
// caller must not take the switch for granted. Selecting the current node again does nothing,
// which keeps its field window and the typing in it.
void CFieldVerificationView::SelectNode(CContextVerificationObjectNode* node) {
  if (!node) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  if (node == m_current) return;
  if (!CommitPendingEdit()) return;
  // The old node goes back to its own text before ShowCurrentNode destroys the field window whose
  // working copy it was showing.
  if (m_current) m_current->SetText(nullptr);
  m_current = node;
  ShowCurrentNode();
}

// The form for callers that only need to know whether they may leave the field: a failure is shown
// as a warning and returned as false. True also covers the case that there was nothing to write.
bool CFieldVerificationView::CommitPendingEdit() {
  try {
    WritePendingEdit();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  return true;
}

void CFieldVerificationView::WritePendingEdit() {
  IUndoStack* stack = GetUndoStack();
  // While the stack runs an undo or redo, nothing is written: a field selected by such a step must
  // not record a new step in the middle of it. Without a stack the edit is left unwritten as well.
  if (!m_fieldWindow || !stack || stack->IsExecuting() || !m_fieldWindow->HasChanges()) return;
  // The hand-over of an edited field is one step that selects the field again when it is undone.
  const CSelectionUndoEvent::CSelection selection{Qel::CPtr<Qel::IObject>(m_fieldWindow->GetObject())};
  CSelectionUndoStep step(stack, GetTopLevelParent(), selection);
  // Not written: the step ends all the same, the field stays current with its edit pending, so that nothing typed is
  // lost, and the reason goes to the caller.
  std::exception_ptr failure;
  try {
    m_fieldWindow->CommitText(false);
  } catch (const Qel::CException&) {
    failure = std::current_exception();
  }
  step.Commit(selection, false);
  if (failure) std::rethrow_exception(failure);
}

// Needs a current node. The old field window goes first, then the new one is made, its text given
// to the node, and the panes and the layout follow, since they depend on both.
void CFieldVerificationView::ShowCurrentNode() {
  DestroyFieldWindow();
  IContextVerificationObject* object = m_current->GetObject();
  if (m_frame) {
    const Qel::CRect region = object->GetRegionRect();
    // The region is handed over in its own coordinates, starting at zero: a region from (100, 50)
    // to (300, 80) becomes (0, 0, 200, 30).
    m_frame->SetContextObject(object, Qel::CRect(0, 0, region.Width(), region.Height()));
  }
  m_fieldWindow = new CTextCuttingControl(this, object);
  // The Enter filter sits on the widget, so each new field window needs it again.
  if (IsWindow() && m_fieldWindow->Create(GetSafeHwnd())) WatchEnter(m_fieldWindow->GetSafeHwnd());
  // From here the node shows the working copy, so what it draws as normalized text follows the
  // typing before it is written to the object.
  m_current->SetText(m_fieldWindow->GetText());
  if (m_errorsView) m_errorsView->SetObject(object);
  RecalcLayout();
  UpdateSuggestions();
  if (m_frame && m_frame->IsWindow()) {
    // A change of the current field moves the border between the fields before and after it, so
    // both neighbour panes are drawn anew along with the context.
    m_frame->Invalidate(false);
    for (int id : {CVerificationFrame::VIEW_NEXT_FIELDS, CVerificationFrame::VIEW_PREVIOUS_FIELDS,
                   CVerificationFrame::VIEW_CONTEXT})
      if (Wex::CWindow* pane = Wex::CWindow::FromHandlePermanent(m_frame->FindViewById(id))) pane->Invalidate(false);
  }
  if (m_fieldWindow->IsWindow()) m_fieldWindow->SetFocus();
  // An empty field with suggestions starts in their list when the options say so.
  static Qel::CSetup<bool> focusToSuggests("Shell\\Options", "SetFocusToSuggests", false);
  // Looked up after UpdateSuggestions, which may have made the frame add or remove this pane.
  CFieldSuggestsView* suggests = m_frame ? dynamic_cast<CFieldSuggestsView*>(Wex::CWindow::FromHandlePermanent(
                                               m_frame->FindViewById(CVerificationFrame::VIEW_SUGGESTIONS)))
                                         : nullptr;
  // The field window has had the focus set just above; the list takes it over only if there are
  // suggestions, the pane exists, the text is empty and the option is on.
  if (HasSuggestions() && suggests && m_fieldWindow->GetText()->GetLength() == 0 && focusToSuggests.Get())
    suggests->SetFocus();
}

bool CFieldVerificationView::HasSuggestions() const {
  // An object may have no document node, and then it has no suggestions either.
  if (!m_current) return false;
  Qel::CPtr<IDocumentNode> node = m_current->GetObject()->GetDocumentNode();
  return node && node->HasVariants();
}

void CFieldVerificationView::ApplySuggestion(IVariant* item) {
  if (!m_current || !item) return;
  Qel::CPtr<IDocumentNode> node = m_current->GetObject()->GetDocumentNode();
  if (!node) return;
  try {
    node->ApplyVariant(item);
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

// Brings the frame's suggestion pane in line with the current field. The frame lays itself out
// again only when the pane is missing but needed, or present but not needed; otherwise the list is
// just filled anew.
void CFieldVerificationView::UpdateSuggestions() {
  if (!m_frame || !m_frame->IsWindow()) return;
  auto pane = [this] {
    return dynamic_cast<CFieldSuggestsView*>(
        Wex::CWindow::FromHandlePermanent(m_frame->FindViewById(CVerificationFrame::VIEW_SUGGESTIONS)));
  };
  if (HasSuggestions()) {
    if (!pane()) m_frame->UpdateLayout();
    // The pane is looked up a second time because UpdateLayout may have created it. It can still
    // be missing, and then the suggestions are not shown.
    CFieldSuggestsView* suggests = pane();
    if (!suggests) return;
    suggests->SetSuggestions(m_current->GetObject()->GetDocumentNode()->GetVariants());
  } else if (pane()) {
    m_frame->UpdateLayout();
  }
}

// ---- layout and drawing

void CFieldVerificationView::RecreateFonts() {
  const CVerificationShellSettings& settings = VerificationSettings();
  const Qel::rational scale = IsWindow() ? GetScreenDeviceScale() : Qel::rational(1);
  auto make = [&](const Qel::CUnicodeString& name, int size) {
    QFont font(name.Q());
    // Sizes are scaled and rounded to whole pixels: 12 at a scale of 3/2 gives 18. The lower bound
    // of 1 is there because Qt does not accept a pixel size of zero or less.
    font.setPixelSize(
        std::max(1, int(std::lround(double(size) * double(scale.Numerator()) / double(scale.Denominator())))));
    return font;
  };
  m_symbolsFont = make(settings.SymbolsFontName, settings.SymbolsFontSize);
  m_recognizedFont = make(settings.RecognizedFontName, settings.RecognizedFontSize);
  m_errorFont = make(settings.ErrorFontName, settings.ErrorFontSize);
  if (m_fieldWindow) {
    // The cells of the open field were built with the old fonts, so they are built again before
    // their layout is computed.
    m_fieldWindow->BuildCells();
    if (m_fieldWindow->IsWindow()) m_fieldWindow->RecalcLayout();
  }
}

void CFieldVerificationView::OnZoomChanged() {
  RecreateFonts();
  // The view's own layout waits for the next idle update, so several zoom steps in a row cost one
  // layout. The neighbour panes are just repainted.
  SetLayoutPending();
  if (m_frame)
    for (int id : {CVerificationFrame::VIEW_PREVIOUS_FIELDS, CVerificationFrame::VIEW_NEXT_FIELDS})
      if (Wex::CWindow* pane = Wex::CWindow::FromHandlePermanent(m_frame->FindViewById(id))) pane->Invalidate(false);
}

bool CFieldVerificationView::HasCustomAction() const {
  if (!m_current) return false;
  Qel::CPtr<IDocumentNode> node = m_current->GetObject()->GetDocumentNode();
  Qel::CPtr<ITemplateNode> field = node ? node->GetTemplateNode() : nullptr;
  return field && !GetCustomAction(field.Get()).isEmpty();
}

Qel::CRect CFieldVerificationView::GetCustomActionButtonRect() const {
  if (!m_customActionButton || !m_customActionButton->IsWindow()) return Qel::CRect();
  return Qel::CRect(m_customActionButton->GetSafeHwnd()->geometry());
}

// Shares out the client area from top to bottom: normalized text if shown, the field window, then
// the rule errors, with the custom action button in the top right corner. Does nothing until both
// the view and the field window have windows.
void CFieldVerificationView::RecalcLayout() {
  if (!m_fieldWindow || !m_fieldWindow->IsWindow() || !IsWindow()) return;
  const Qel::rational scale = GetDeviceScale();
  auto units = [&](int value) {
    return int(std::lround(double(value) * double(scale.Numerator()) / double(scale.Denominator())));
  };
  // At a scale of 3/2 the margin is 12 pixels and the gap 24. OnPaint computes the same margin for
  // the normalized text, so the two must change together.
  const int margin = units(8), gap = units(16);
  Qel::CRect client = GetClientRect();
  QSize button(0, 0);
  if (HasCustomAction()) {
    const QFontMetrics metrics(m_symbolsFont);
    button = QSize(metrics.horizontalAdvance("...") + 2, metrics.height() + 2);
    // The button is at least as wide as it is high. With no custom action its size stays zero,
    // which takes no width from the field and hides the button below.
    button.setWidth(std::max(button.width(), button.height()));
  }
  client.right -= button.width();
  if (m_customActionButton && m_customActionButton->IsWindow()) {
    m_customActionButton->MoveWindow(
        Qel::CRect(client.right, client.top, client.right + button.width(), client.top + button.height()));
    m_customActionButton->ShowWindow(button.width() > 0 ? Wex::SW_SHOW : Wex::SW_HIDE);
  }
  client.DeflateRect(margin, margin);
  // Keeps the room in which OnPaint draws the current node, plus the gap below it.
  if (VerificationSettings().ShowNormalizedText && m_current) client.top += m_current->GetRowHeight() + gap;
  Qel::CArray<Qel::CPtr<IRuleError>> errors;
  if (m_current) m_current->GetObject()->GetRuleErrors(errors);
  // When there are errors, one line of them stays visible however tall the field is. With 200
  // pixels left, a line of 20 and a margin of 8, the field may take 172. A field of 300 is cut to
  // that and scrolls, while the errors get the last 20; a field of 60 leaves them 132.
  const int reserved = errors.GetSize() > 0 && m_errorsView ? m_errorsView->GetLineHeight() + margin : 0;
  const int available = std::max(0, client.Height() - reserved);
  // Moved once at its width and all the room first, so that its height follows the width, and the rows wrap
  // beside a scroll bar only when they do not fit that room.
  m_fieldWindow->MoveWindow(Qel::CRect(client.left, client.top, client.right, client.top + available), false);
  m_fieldWindow->RecalcLayout();
  const int height = std::min(m_fieldWindow->GetTotalHeight(), available);
  m_fieldWindow->MoveWindow(Qel::CRect(client.left, client.top, client.right, client.top + height), true);
  m_fieldWindow->Invalidate(true);
  if (m_errorsView) {
    const int top = client.top + height + margin;
    // When the field fills the area, nothing is left below it and the pane gets an empty rectangle
    // instead of one with a negative height.
    m_errorsView->MoveWindow(top < client.bottom ? Qel::CRect(client.left, top, client.right, client.bottom)
                                                 : Qel::CRect());
    m_errorsView->Invalidate(false);
  }
  Invalidate(false);
}

// Carries out the layout asked for by SetLayoutPending since the last idle time, and checks the
// suggestions too. The flag ends up cleared in any case: a request without a field window is
// dropped, as ShowCurrentNode lays out by itself, and one made during the layout does not start
// another.
void CFieldVerificationView::OnIdleUpdate() {
  CScaledView::OnIdleUpdate();
  if (m_layoutPending && m_fieldWindow && m_fieldWindow->IsWindow()) {
    m_layoutPending = false;
    RecalcLayout();
    UpdateSuggestions();
  }
  m_layoutPending = false;
}

Wex::LRESULT CFieldVerificationView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  // An image without width or height cannot be painted on.
  if (client.IsRectEmpty()) return 0;
  QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
  buffer.fill(FieldViewColor(VerificationSettings().FieldsBackColor));
  if (m_current && VerificationSettings().ShowNormalizedText) {
    const Qel::rational scale = GetDeviceScale();
    const int margin = int(std::lround(8.0 * double(scale.Numerator()) / double(scale.Denominator())));
    QPainter painter(&buffer);
    painter.translate(margin, margin);
    // The width leaves a margin on both sides, the left one being the shift made just before.
    m_current->Draw(painter, client.Width() - 2 * margin);
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CFieldVerificationView::OnSizeView(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam,
                                                bool& handled) {
  CScaledView::OnSize(message, wParam, lParam, handled);
  // Set after the base class has run, so that its own answer does not stand.
  handled = true;
  RecalcLayout();
  return 0;
}

Wex::LRESULT CFieldVerificationView::OnDestroyView(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam,
                                                   bool& handled) {
  // The nodes listen to texts and hold a pointer to this view, so they go before the base class
  // takes the window down. Typing still pending is not written here; it has to be committed
  // beforehand.
  DestroyFieldWindow();
  ClearNodes();
  CScaledView::OnDestroy(message, wParam, lParam, handled);
  handled = false;
  return 0;
}

Wex::LRESULT CFieldVerificationView::OnSetFocusView(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // A state of zero or more means that the key is up. Its release may have gone to another window,
  // and without this the mark would stay and swallow the next real Enter. If the key is still
  // down, the mark stays, so its repeats do not act here.
  if (Wex::GetKeyState(Wex::VK_RETURN) >= 0) m_enterDown = false;
  handled = false;
  return 0;
}

Wex::LRESULT CFieldVerificationView::OnContextMenuView(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_FIELD_VERIFICATION_SINGLE_FIELD_LOCAL");
  // The commands of the menu go to the top-level frame if there is one, as with its own menus, and
  // otherwise to this view.
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  menu.TrackPopupMenu(0, Wex::PointFromLParam(lParam), owner ? owner : this);
  return 0;
}

// Not a plain question: the first call for a press marks the key as down and answers false, and
// further calls answer true until the mark is cleared by the release or by OnSetFocusView.
bool CFieldVerificationView::IsEnterHeld(bool repeat) {
  if (m_enterDown || repeat) return true;
  m_enterDown = true;
  return false;
}

void CFieldVerificationView::WatchEnter(QWidget* widget) {
  if (widget) widget->installEventFilter(new CHeldEnterFilter<CFieldVerificationView>(this, widget, false));
}

bool CFieldVerificationView::PreTranslateMessage(Wex::MSG* msg) {
  // A held Enter acts once: its repeats are swallowed until the key comes up; Shift+Enter always goes through.
  if (msg->message == Wex::WM_KEYUP && msg->wParam == Wex::VK_RETURN) {
    m_enterDown = false;
  } else if (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_RETURN && Wex::GetKeyState(Wex::VK_SHIFT) >= 0) {
    // True means that the message is used up. Of a press with two repeats the first message
    // passes, the two repeats end here, and the release clears the mark for the next press.
    if (m_enterDown) return true;
    m_enterDown = true;
  }
  return CScaledView::PreTranslateMessage(msg);
}

bool CFieldVerificationView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // The view answers first and the field window gets what is left, so a command that both know is
  // handled here. HasCommandHandler asks in the same order.
  if (CScaledView::OnCmdMsg(id, code, ui)) return true;
  return m_fieldWindow && m_fieldWindow->IsWindow() && m_fieldWindow->OnCmdMsg(id, code, ui);
}

bool CFieldVerificationView::HasCommandHandler(Wex::UINT id) {
  if (CScaledView::HasCommandHandler(id)) return true;
  return m_fieldWindow && m_fieldWindow->IsWindow() && m_fieldWindow->HasCommandHandler(id);
}

// ---- verifying

bool CFieldVerificationView::SameErrors(const Qel::CArray<Qel::CPtr<IRuleError>>& a,
                                        const Qel::CArray<Qel::CPtr<IRuleError>>& b) {
  // Compares position by position, so the same errors in another order count as different. Errors
  // with a rule are matched by the rule's id even if their message has changed; errors that are
  // only a message have nothing but their text to match.
  if (a.GetSize() != b.GetSize()) return false;
  for (int i = 0; i < a.GetSize(); ++i) {
    if (a[i]->IsMessageOnly() != b[i]->IsMessageOnly()) return false;
    if (a[i]->IsMessageOnly() ? a[i]->GetMessage() != b[i]->GetMessage() : a[i]->GetRuleId() != b[i]->GetRuleId())
      return false;
  }
  return true;
}

// The condition for confirming, shared by the command, its update rule, the tip and IsSkipping, so
// that the four agree.
bool CFieldVerificationView::CanVerify() {
  return m_session->GetCurrentGroup() && m_fieldWindow && m_fieldWindow->CanConfirm() && m_current;
}

Wex::UINT CFieldVerificationView::GetTipCommandId(Wex::UINT id) {
  // The one command has two tips: when the field cannot be confirmed, the tip is that of skipping.
  return id == ID_CONFIRM_OR_SKIP && !CanVerify() ? Wex::UINT(ID_SKIP) : id;
}

// Sets the state of the current field and decides whether to move on. The view stays if the person
// declined, if the errors changed and some remain, or if the state ended as initial; otherwise it
// goes to the next unverified field, or to the next group when there is none.
void CFieldVerificationView::SetVerifyState(int state) {
  if (!m_fieldWindow || !m_current) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  IContextVerificationObject* object = m_current->GetObject();
  Qel::CArray<Qel::CPtr<IRuleError>> before, after;
  // Read before the state is set, because writing the text can change the errors. A field that had
  // rule 5 broken before and after is left; one that now has rules 5 and 7 stays on screen.
  object->GetRuleErrors(before);
  // Told No, the person stays on the field to put the typing right.
  if (m_fieldWindow->SetVerifyState(state) == CTextCuttingControl::SSR_Declined) return;
  object->GetRuleErrors(after);
  // Writing the text or the state brought new or other errors: the person sees them on the field.
  if (after.GetSize() > 0 && !SameErrors(before, after)) {
    // The error pane now needs other room; the layout follows at the next idle update.
    SetLayoutPending();
    return;
  }
  // Must stay the last step: changing the group can replace the nodes, so the object and the
  // current node may not be used after it.
  if (object->GetVerifyState() != FormsController::VS_Initial && !GoToNextUnverified())
    m_session->GoToNeighbourGroup(true);
}

// Searches forward and wraps round, leaving out the current field: with five fields and the fourth
// current, it looks at the fifth, first, second and third. True means that an unverified field was
// found, even if SelectNode stayed because an edit could not be written; the caller then does not
// leave the group.
bool CFieldVerificationView::GoToNextUnverified() {
  const int current = IndexOfNode(m_current);
  const int count = GetNodeCount();
  for (int step = 1; step < count; ++step) {
    CContextVerificationObjectNode* node = m_nodes[size_t((current + step) % count)].get();
    if (node->GetObject()->GetVerifyState() == FormsController::VS_Initial) {
      SelectNode(node);
      return true;
    }
  }
  return false;
}

// The same search as in GoToNextUnverified without the move, cheap enough for update rules.
bool CFieldVerificationView::IsAnotherUnverified() const {
  for (const auto& node : m_nodes)
    if (node.get() != m_current && node->GetObject()->GetVerifyState() == FormsController::VS_Initial) return true;
  return false;
}

bool CFieldVerificationView::IsSkipping() {
  // Skipping applies to a field that already has a state and has nothing to confirm at the moment.
  // A field in the initial state is not skipped, even when it cannot be confirmed yet.
  return m_current && !CanVerify() && m_current->GetObject()->GetVerifyState() != FormsController::VS_Initial;
}

// Looks first in the current field, then in the other fields of the group in the given direction,
// wrapping round at its ends.
void CFieldVerificationView::GoToUncertainChar(bool forward) {
  if (!m_fieldWindow) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  if (m_fieldWindow->GoToUncertainChar(forward, true)) return;
  const int count = GetNodeCount();
  const int current = IndexOfNode(m_current);
  int index = current;
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count. With four
    // fields, going back from index 1, the third step gives -2, then 2. The last step comes back
    // to the current field, so if no field has uncertain characters the index ends there.
    index = ((current + (forward ? step : -step)) % count + count) % count;
    if (m_nodes[size_t(index)]->HasUncertainChars()) break;
  }
  SelectNode(m_nodes[size_t(index)].get());
  // Uses the member afresh, since SelectNode has replaced the field window if the field changed.
  m_fieldWindow->GoToUncertainChar(forward, false);
}

// ---- commands

void CFieldVerificationView::OnUndoRedo(Wex::UINT id) {
  const bool undo = id == ID_EDIT_UNDO;
  // Typing in the open field is undone first, through its own stack; the session's steps come when
  // that stack has nothing left in the direction asked for.
  IUndoStack* own = m_fieldWindow ? m_fieldWindow->GetUndoStack() : nullptr;
  try {
    if (own && (undo ? own->CanUndo() : own->CanRedo())) {
      undo ? own->Undo() : own->Redo();
    } else if (IUndoStack* stack = GetUndoStack()) {
      if (undo ? stack->CanUndo() : CanRedoSession()) undo ? stack->Undo() : stack->Redo();
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  if (IsWindow()) Invalidate(false);
}

void CFieldVerificationView::OnUpdateUndo(Wex::CCmdUI* ui) {
  IUndoStack* own = m_fieldWindow ? m_fieldWindow->GetUndoStack() : nullptr;
  // Follows the order of OnUndoRedo: either stack is enough to enable the command, and the session
  // may have none.
  ui->Enable((own && own->CanUndo()) || (GetUndoStack() && GetUndoStack()->CanUndo()));
}

bool CFieldVerificationView::CanRedoSession() const {
  // Redoing a step of the session would select its field and drop the typing here, which no step holds yet.
  if (m_fieldWindow && m_fieldWindow->HasChanges()) return false;
  IUndoStack* stack = GetUndoStack();
  return stack && stack->CanRedo();
}

void CFieldVerificationView::OnUpdateRedo(Wex::CCmdUI* ui) {
  IUndoStack* own = m_fieldWindow ? m_fieldWindow->GetUndoStack() : nullptr;
  ui->Enable((own && own->CanRedo()) || CanRedoSession());
}

void CFieldVerificationView::OnConfirm() {
  // An update rule may be stale when a key comes first: the command checks again.
  if (!GetUndoStack() || !CanVerify()) return;
  try {
    SetVerifyState(FormsController::VS_Confirmed);
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CFieldVerificationView::OnUpdateConfirm(Wex::CCmdUI* ui) { ui->Enable(GetUndoStack() && CanVerify()); }

void CFieldVerificationView::OnReject() {
  // Unlike confirming, this does not ask CanVerify: a field whose text cannot be confirmed may
  // still be rejected.
  if (!GetUndoStack() || !m_current || !m_fieldWindow) return;
  try {
    SetVerifyState(FormsController::VS_Rejected);
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CFieldVerificationView::OnUpdateReject(Wex::CCmdUI* ui) {
  ui->Enable(GetUndoStack() && m_current && m_fieldWindow);
}

void CFieldVerificationView::OnConfirmOrSkip() {
  if (!m_current) return;
  if (IsSkipping()) {
    // Skipping changes no state and stays within the group. If no other field is unverified,
    // nothing happens, and the command does not turn into a confirmation.
    if (GetUndoStack() && IsAnotherUnverified()) GoToNextUnverified();
    return;
  }
  OnConfirm();
}

void CFieldVerificationView::OnUpdateConfirmOrSkip(Wex::CCmdUI* ui) {
  const bool skipping = IsSkipping();
  // The caption and the enabled state come from the same test that the command uses, so the button
  // names what a click will do.
  ui->SetText(Qel::GetMessageText(skipping ? "MSG_SH_VERIFICATION_FIELD_SKIP" : "MSG_SH_VERIFICATION_FIELD_CONFIRM"));
  ui->Enable(GetUndoStack() && (skipping ? IsAnotherUnverified() : CanVerify()));
}

void CFieldVerificationView::OnToggleSetting(Wex::UINT id) {
  CVerificationShellSettings& settings = VerificationSettings();
  // Symbol images and normalized text change the heights, so they need a new layout. Special
  // symbols, the one id left for the default case, are handled by repainting the whole frame with
  // its panes.
  switch (id) {
  case ID_SHOW_SYMBOL_IMAGES:
    settings.ShowSymbolImagesCutting = !settings.ShowSymbolImagesCutting;
    SetLayoutPending();
    break;
  case ID_SHOW_NORMALIZED_TEXT:
    settings.ShowNormalizedText = !settings.ShowNormalizedText;
    SetLayoutPending();
    break;
  default:
    settings.ShowSpecialSymbols = !settings.ShowSpecialSymbols;
    if (m_frame) m_frame->RedrawWindow(nullptr, Wex::RDW_INVALIDATE | Wex::RDW_ALLCHILDREN);
    if (m_fieldWindow && m_fieldWindow->IsWindow()) m_fieldWindow->Invalidate(false);
    break;
  }
}

void CFieldVerificationView::OnUpdateToggleSetting(Wex::CCmdUI* ui) {
  const CVerificationShellSettings& settings = VerificationSettings();
  const bool on = ui->m_nID == ID_SHOW_SYMBOL_IMAGES     ? settings.ShowSymbolImagesCutting
                  : ui->m_nID == ID_SHOW_NORMALIZED_TEXT ? settings.ShowNormalizedText
                                                         : settings.ShowSpecialSymbols;
  ui->Enable(true);
  ui->SetCheck(on ? 1 : 0);
}

void CFieldVerificationView::OnNextField() {
  if (!m_fieldWindow || !m_current) return;
  const int index = IndexOfNode(m_current);
  // Inside the group SelectNode writes the pending edit itself. After the last field the group is
  // left only if it is verified, and the edit must be written here first, because a failure has to
  // keep the person on the field.
  if (index + 1 < GetNodeCount())
    SelectNode(m_nodes[size_t(index + 1)].get());
  else if (m_session->IsCurrentGroupVerified() && CommitPendingEdit())
    m_session->GoToNeighbourGroup(true);
}

void CFieldVerificationView::OnUpdateNextField(Wex::CCmdUI* ui) {
  // Does not try to write the edit, so the command can be enabled and still stay on the field when
  // the writing fails.
  ui->Enable(m_fieldWindow && m_current &&
             (IndexOfNode(m_current) + 1 < GetNodeCount() || m_session->IsCurrentGroupVerified()));
}

void CFieldVerificationView::OnPreviousField() {
  if (!m_fieldWindow || !m_current) return;
  const int index = IndexOfNode(m_current);
  if (index > 0) {
    SelectNode(m_nodes[size_t(index - 1)].get());
    return;
  }
  // Going back, unlike going on, does not ask for the group to be verified. The first group, at
  // index 0, has nothing before it.
  if (m_session->IndexOfGroup(m_session->GetCurrentGroup()) <= 0 || !CommitPendingEdit()) return;
  m_session->GoToNeighbourGroup(false);
  // The code goes on to use the nodes after the group has changed, so the view must have outlived
  // the change.
  if (!IsWindow()) Qel::GenerateInternalError(fieldViewSource, __LINE__);
  // Going back lands on the last field of the group before.
  if (!m_nodes.empty()) SelectNode(m_nodes.back().get());
}

void CFieldVerificationView::OnUpdatePreviousField(Wex::CCmdUI* ui) {
  ui->Enable(m_fieldWindow && m_current &&
             (IndexOfNode(m_current) > 0 || m_session->IndexOfGroup(m_session->GetCurrentGroup()) > 0));
}

void CFieldVerificationView::OnUncertain(Wex::UINT id) {
  if (m_fieldWindow) GoToUncertainChar(id == ID_NEXT_UNCERTAIN);
}

void CFieldVerificationView::OnUpdateUncertain(Wex::CCmdUI* ui) { ui->Enable(m_fieldWindow != nullptr); }

void CFieldVerificationView::OnCustomAction() {
  if (!m_current || !HasCustomAction()) return;
  try {
    // The typing is written first, so that the action works on the text the person sees. If
    // writing throws, the action is not run.
    if (m_fieldWindow && m_fieldWindow->HasChanges()) m_fieldWindow->CommitText(false);
    Qel::CPtr<IDocumentNode> node = m_current->GetObject()->GetDocumentNode();
    Qel::CPtr<IDocument> document = node ? node->GetDocument() : nullptr;
    if (!document) return;
    Qel::CPtr<ICustomActionResult> result =
        document->RunCustomAction(node.Get(), GetCustomAction(node->GetTemplateNode().Get()));
    // A failure that the action reports itself appears in a message box with its text, while an
    // exception is shown as a warning. No result at all counts as nothing to report.
    if (result && !result->IsSuccess())
      Qel::MessageBoxW(result->GetErrorText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}
