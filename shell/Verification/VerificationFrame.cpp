/*
 * Hosts the panes of a verification run and keeps them in step with the session's current group.
 * The kind of that group decides, through WantsView, which panes belong on screen; CreateView
 * builds them, and the Get...View lookups find them again by their id. View choices such as the
 * layout, the zoom and the optional panes live in the shared verification settings, so the command
 * handlers change a setting first and then bring the layout or the view in line. The object handed
 * to SetContextObject feeds the heading and the status panes. Closing goes through CanClose and
 * QueryRelease, which save the results, take them back or keep the window open.
 */
#include "Verification/VerificationFrame.h"

#include "Dialogs/Common/VerificationOptionsDialogs.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Verification/FieldSuggestsView.h"
#include "Verification/FieldVerificationNodes.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationContextView.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexFrame.h"

#include <QApplication>

using namespace FormsController;

namespace {

const char* const frameSource = "Verification\\VerificationFrame";

// A zoom command with its ratio kept as a whole-number fraction, so that ratios can be compared
// exactly, without rounding.
struct CZoomRow {
  Wex::UINT command;
  int64_t numerator, denominator;
};
// The rows must stay in rising order of ratio, because the zoom steps move to the neighbouring
// row. ZoomRowOf also falls back on index 2, the 1/1 row, so a row added before it means changing
// that index.
const CZoomRow zoomRows[] = {{40546, 1, 2}, {40547, 3, 4}, {40548, 1, 1}, {40549, 3, 2}, {40550, 2, 1}, {40864, 4, 1}};
constexpr int zoomRowCount = int(sizeof(zoomRows) / sizeof(zoomRows[0]));

}  // namespace

// Loaded when the layout text in the settings is not accepted. ContextNode expects the context
// pane at a fixed place in the tree, so a default of another shape would turn the above and below
// commands into no-ops.
const char* const CVerificationFrame::DefaultLayout = "4;5;0;0;1;4;0;1;5;0;2;3;0;0;1;2;1;1;1;0;4;5;1;1;2;1;6;1;3;1;4;";

// Commands whose handler takes the command id are mapped as ranges, even where the range holds a
// single id. Both show-context commands lead to the same toggle.
WEX_MESSAGE_MAP(
    CVerificationFrame, CMoveabledViewFrame,
    {Wex::MapMessage(Wex::WM_DESTROY, &CVerificationFrame::OnDestroy),
     Wex::MapCommand(CVerificationFrame::ID_SHOW_NEIGHBOUR_FIELDS, &CVerificationFrame::OnShowNeighbourFields),
     Wex::MapUpdateUI(CVerificationFrame::ID_SHOW_NEIGHBOUR_FIELDS, &CVerificationFrame::OnUpdateShowNeighbourFields),
     Wex::MapCommandRange(CVerificationFrame::ID_SHOW_CONTEXT, CVerificationFrame::ID_SHOW_CONTEXT,
                          &CVerificationFrame::OnShowContext),
     Wex::MapCommandRange(CVerificationFrame::ID_SHOW_CONTEXT_2, CVerificationFrame::ID_SHOW_CONTEXT_2,
                          &CVerificationFrame::OnShowContext),
     Wex::MapUpdateUI(CVerificationFrame::ID_SHOW_CONTEXT, &CVerificationFrame::OnUpdateShowContext),
     Wex::MapCommandRange(CVerificationFrame::ID_CONTEXT_ABOVE, CVerificationFrame::ID_CONTEXT_BELOW,
                          &CVerificationFrame::OnContextPlace),
     Wex::MapUpdateUI(CVerificationFrame::ID_CONTEXT_ABOVE, &CVerificationFrame::OnUpdateContextPlace),
     Wex::MapUpdateUI(CVerificationFrame::ID_CONTEXT_BELOW, &CVerificationFrame::OnUpdateContextPlace),
     Wex::MapCommandRange(CVerificationFrame::ID_ZOOM_FIRST, CVerificationFrame::ID_ZOOM_LAST,
                          &CVerificationFrame::OnZoom),
     Wex::MapCommandRange(CVerificationFrame::ID_ZOOM_400, CVerificationFrame::ID_ZOOM_400,
                          &CVerificationFrame::OnZoom),
     Wex::MapUpdateUI(40546, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40547, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40548, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40549, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40550, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40551, &CVerificationFrame::OnUpdateZoom),
     Wex::MapUpdateUI(40864, &CVerificationFrame::OnUpdateZoom),
     Wex::MapCommandRange(CVerificationFrame::ID_ZOOM_IN, CVerificationFrame::ID_ZOOM_OUT,
                          &CVerificationFrame::OnZoomStep),
     Wex::MapUpdateUI(CVerificationFrame::ID_ZOOM_IN, &CVerificationFrame::OnUpdateZoomStep),
     Wex::MapUpdateUI(CVerificationFrame::ID_ZOOM_OUT, &CVerificationFrame::OnUpdateZoomStep),
     Wex::MapCommand(CVerificationFrame::ID_SHRINK_TO_FIT, &CVerificationFrame::OnShrinkToFit),
     Wex::MapCommand(CVerificationFrame::ID_VERIFICATION_OPTIONS, &CVerificationFrame::OnVerificationOptions),
     Wex::MapCommand(CVerificationFrame::ID_SWITCH_SUGGESTIONS_FOCUS, &CVerificationFrame::OnSwitchSuggestionsFocus),
     Wex::MapUpdateUI(CVerificationFrame::ID_SHRINK_TO_FIT, &CVerificationFrame::OnUpdateShrinkToFit),
     Wex::MapUpdateUI(CVerificationFrame::ID_PANE_DOCUMENT, &CVerificationFrame::OnUpdateDocumentPane),
     Wex::MapUpdateUI(CVerificationFrame::ID_PANE_FIELD, &CVerificationFrame::OnUpdateFieldPane),
     Wex::MapUpdateUI(CVerificationFrame::ID_PANE_PROGRESS, &CVerificationFrame::OnUpdateProgressPane)})

CVerificationFrame::CVerificationFrame(CVerificationSession* session) : m_session(session) {
  // Most methods below use the session without checking it, so a missing one is reported here at
  // once.
  if (!m_session) Qel::GenerateInternalError(frameSource, __LINE__);
  SetDeleteOnDestroy();
  // The layout tree is filled before any window exists; Create then arranges the panes from it.
  if (!LoadLayoutFromString(VerificationSettings().Views)) CViewLayoutNode::LoadFromString(m_layout, DefaultLayout);
}

CVerificationFrame::~CVerificationFrame() = default;

bool CVerificationFrame::Create(Wex::HWND parent) { return CreateAndArrange(parent); }

// The arrangement is written back to the settings as the window goes, for the next frame's
// constructor to read. Leaving handled false lets the message go on to its further processing.
Wex::LRESULT CVerificationFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  VerificationSettings().Views = SaveLayout();
  handled = false;
  return 0;
}

// ---- panes

bool& CVerificationFrame::ShowContextSetting() {
  // Returns a reference into the settings, so callers can assign to it as well as read it. Group
  // verification has its own switch; any other kind of current group, none included, uses the
  // field switch. Turning the context off for groups therefore leaves it as it was for fields.
  CVerificationShellSettings& settings = VerificationSettings();
  return GetVerificationGroupKind(m_session->GetCurrentGroup()) == VGK_Group ? settings.ShowContextViewGroup
                                                                             : settings.ShowContextViewField;
}

// Tells whether a pane belongs on screen for the current group. The answer depends on the current
// group and the settings at the moment of the call, so a change to either calls for a new
// UpdateLayout.
bool CVerificationFrame::WantsView(int viewId) {
  const TVerificationGroupKind kind = GetVerificationGroupKind(m_session->GetCurrentGroup());
  switch (viewId) {
  case VIEW_GROUP:
    return kind == VGK_Group;
  case VIEW_FIELD:
    return kind == VGK_Field;
  case VIEW_CONTEXT:
    return ShowContextSetting();
  case VIEW_NEXT_FIELDS:
  case VIEW_PREVIOUS_FIELDS:
    return kind == VGK_Field && VerificationSettings().ShowNeighbourFields;
  // The suggestions depend on the field view, which must already exist: until it does, or while it
  // has nothing to suggest, the pane is not wanted.
  case VIEW_SUGGESTIONS: {
    CFieldVerificationView* view = kind == VGK_Field ? GetFieldView() : nullptr;
    return view && view->HasSuggestions();
  }
  default:
    return true;
  }
}

bool CVerificationFrame::CanShowView(int viewId) { return WantsView(viewId); }

// Builds the window for one pane. A view whose window could not be made is deleted here and null
// is returned; after success nothing here deletes it. An id without a case is an internal error,
// so a new pane needs a case here and, unless it should show for every kind, one in WantsView.
Wex::HWND CVerificationFrame::CreateView(int viewId) {
  Wex::CWindow* made = nullptr;
  switch (viewId) {
  case VIEW_GROUP: {
    auto* view = new CGroupVerificationView(m_session);
    if (!view->Create(GetSafeHwnd())) {
      delete view;
      return nullptr;
    }
    made = view;
    break;
  }
  case VIEW_FIELD: {
    auto* view = new CFieldVerificationView(m_session);
    if (!view->Create(this)) {
      delete view;
      return nullptr;
    }
    made = view;
    break;
  }
  case VIEW_SUGGESTIONS: {
    auto* view = new CFieldSuggestsView;
    if (!view->Create(this)) {
      delete view;
      return nullptr;
    }
    made = view;
    break;
  }
  case VIEW_CONTEXT: {
    auto* view = new CVerificationContextView(m_session);
    if (!view->Create(this)) {
      delete view;
      return nullptr;
    }
    // Scale and fitting come from the settings, since both can be changed while no context view
    // exists and a newly made view has to pick them up.
    const Qel::rational ratio = VerificationSettings().ContextScaleRatio;
    view->SetScale(ratio.Numerator(), ratio.Denominator());
    view->SetShrinkToFit(VerificationSettings().ShrinkToFit);
    made = view;
    break;
  }
  case VIEW_NEXT_FIELDS:
  case VIEW_PREVIOUS_FIELDS: {
    // One class serves both neighbour panes; true stands for the fields that follow, false for
    // those before.
    auto* view = new CNeighbourFieldVerificationView(viewId == VIEW_NEXT_FIELDS);
    if (!view->Create(this)) {
      delete view;
      return nullptr;
    }
    made = view;
    break;
  }
  default:
    Qel::GenerateInternalError(frameSource, __LINE__);
  }
  // The control id is the view id. OnCloseView depends on this to recognise the context pane from
  // its window handle alone.
  made->SetDlgCtrlID(Wex::UINT(viewId));
  return made->GetSafeHwnd();
}

// Closing the context pane also clears its setting for the current kind of group. Without that
// WantsView would go on asking for the pane, and the menu check would stay on.
void CVerificationFrame::OnCloseView(Wex::HWND view) {
  if (Wex::GetDlgCtrlID(view) == Wex::UINT(VIEW_CONTEXT)) {
    ShowContextSetting() = false;
    UpdateLayout();
    return;
  }
  CMoveabledViewFrame::OnCloseView(view);
}

// Looks the view up afresh at each call, as do the other getters of this kind. The result is null
// when the pane is not there or is of another type, so callers have to check it.
CVerificationContextView* CVerificationFrame::GetContextView() {
  return dynamic_cast<CVerificationContextView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_CONTEXT)));
}

CFieldVerificationView* CVerificationFrame::GetFieldView() {
  return dynamic_cast<CFieldVerificationView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_FIELD)));
}

CFieldSuggestsView* CVerificationFrame::GetSuggestionsView() {
  return dynamic_cast<CFieldSuggestsView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_SUGGESTIONS)));
}

void CVerificationFrame::OnSwitchSuggestionsFocus() {
  // The key goes back and forth between the typed field and its suggestions; without suggestions it does nothing.
  CFieldSuggestsView* suggestions = GetSuggestionsView();
  if (!suggestions || !suggestions->IsWindow()) return;
  // Focus on a child widget inside the suggestions counts as being in them, hence the ancestor
  // test besides the direct comparison.
  QWidget* focus = QApplication::focusWidget();
  const bool inSuggestions =
      focus && (focus == suggestions->GetSafeHwnd() || suggestions->GetSafeHwnd()->isAncestorOf(focus));
  if (!inSuggestions) {
    suggestions->SetFocus();
    return;
  }
  if (CFieldVerificationView* view = GetFieldView()) {
    // The field's own window takes the focus if it is there; otherwise the view as a whole does.
    if (view->GetFieldWindow() && view->GetFieldWindow()->IsWindow())
      view->GetFieldWindow()->SetFocus();
    else
      view->SetFocus();
  }
}

CGroupVerificationView* CVerificationFrame::GetGroupView() {
  return dynamic_cast<CGroupVerificationView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_GROUP)));
}

// Loads the current group into its view and gives that view the focus. It needs a current group of
// a known kind, anything else being an internal error, and the layout must be up to date, since a
// view that does not exist yet is silently passed over.
void CVerificationFrame::FocusCurrentView() {
  switch (GetVerificationGroupKind(m_session->GetCurrentGroup())) {
  case VGK_Group:
    if (CGroupVerificationView* view = GetGroupView()) {
      view->LoadCurrentGroup();
      view->SetFocus();
    }
    break;
  case VGK_Field:
    if (CFieldVerificationView* view = GetFieldView()) {
      view->SetFocus();
      view->LoadCurrentGroup();
    }
    break;
  default:
    Qel::GenerateInternalError(frameSource, __LINE__);
  }
}

// Moves the focus only and loads nothing, so what the view shows stays as it is. Unlike
// FocusCurrentView it accepts having no current group and then does nothing.
void CVerificationFrame::RefocusCurrentView() {
  switch (GetVerificationGroupKind(m_session->GetCurrentGroup())) {
  case VGK_Group:
    if (CGroupVerificationView* view = GetGroupView()) view->SetFocus();
    break;
  case VGK_Field:
    if (CFieldVerificationView* view = GetFieldView()) {
      if (view->GetFieldWindow() && view->GetFieldWindow()->IsWindow())
        view->GetFieldWindow()->SetFocus();
      else
        view->SetFocus();
    }
    break;
  default:
    break;
  }
}

// The dialog follows the kind of the current group, with the field options for anything that is
// not a group. Cancelling leaves before any view is reloaded or repainted.
void CVerificationFrame::OnVerificationOptions() {
  if (GetVerificationGroupKind(m_session->GetCurrentGroup()) == VGK_Group) {
    CVerificationOptionsDialog dialog(GetSafeHwnd());
    if (dialog.DoModal() != Qel::IDOK) return;
    // The cells take the new colours and contrast.
    if (CGroupVerificationView* view = GetGroupView()) view->LoadCurrentGroup();
  } else {
    CFieldVerificationOptionsDialog dialog(GetSafeHwnd());
    if (dialog.DoModal() != Qel::IDOK) return;
  }
  // The update only schedules a repaint, which happens once control is back in the event loop.
  if (Wex::HWND window = GetSafeHwnd()) window->update();
}

// Brings the given objects into view, changing the current group if needed. The first object alone
// decides the group. Requests that arrive while UndoPackage is taking decisions back are ignored,
// so the undo steps do not move the person from group to group.
void CVerificationFrame::ShowVerificationObject(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  if (objects.GetSize() == 0 || m_discarding) return;
  auto* object = dynamic_cast<IVerificationObject*>(objects[0].Get());
  if (!object) return;
  IVerificationGroup* group = m_session->FindGroupByObject(object);
  if (group != m_session->GetCurrentGroup()) {
    // The session may refuse the change; the selection is then dropped and the current group stays
    // on screen.
    if (!m_session->SetCurrentGroup(group)) return;
    // The layout comes before the focus: the new group may be of the other kind, and its view has
    // to exist before FocusCurrentView can load it.
    UpdateLayout();
    FocusCurrentView();
  }
  switch (GetVerificationGroupKind(group)) {
  case VGK_Group:
    if (CGroupVerificationView* view = GetGroupView()) view->SelectObjects(objects);
    break;
  case VGK_Field:
    // The field view takes a single object, and only one it has a node for; several objects at
    // once leave its selection alone.
    if (CFieldVerificationView* view = GetFieldView(); view && objects.GetSize() == 1 && view->FindNode(object))
      view->SelectObject(objects);
    break;
  default:
    Qel::GenerateInternalError(frameSource, __LINE__);
  }
}

// Takes the object that the context, the heading and the status panes refer to; null clears it.
void CVerificationFrame::SetContextObject(IVerificationObject* object, const Qel::CRect& objectRect) {
  // The rectangle is stored before the comparison, so a new place for the same object is kept even
  // though the context view and the heading are not told again.
  m_objectRect = objectRect;
  if (m_contextObject.Get() == object) return;
  m_contextObject = object;
  if (CVerificationContextView* view = GetContextView()) view->InvalidateLater();
  if (m_headingChanged) m_headingChanged();
}

// In field verification the heading is the name of the field at hand, or the group's caption until
// there is a context object. Group verification shows the caption throughout, and without a
// current group the text is empty.
Qel::CUnicodeString CVerificationFrame::GetHeadingText() const {
  IVerificationGroup* group = m_session ? m_session->GetCurrentGroup() : nullptr;
  if (!group) return {};
  if (GetVerificationGroupKind(group) == VGK_Field && m_contextObject) return m_contextObject->GetFieldName();
  return group->GetCaption();
}

void CVerificationFrame::SetContextScale(const Qel::rational& ratio) {
  // The setting is written even without a context view; CreateView applies it when the pane is
  // next made.
  VerificationSettings().ContextScaleRatio = ratio;
  if (CVerificationContextView* view = GetContextView()) view->SetScale(ratio.Numerator(), ratio.Denominator());
}

// ---- closing

bool CVerificationFrame::CanLeaveCurrentGroup() {
  // The field view goes away or loads another group: an edit it could not write keeps the run where it is.
  CFieldVerificationView* view = GetFieldView();
  // Without a field view there is no edit to hold the run back.
  return !view || view->CommitPendingEdit();
}

// Takes back every step the undo stack still offers. The flag is raised around the loop because
// ShowVerificationObject checks it and then ignores requests to show an object.
void CVerificationFrame::UndoPackage() {
  IUndoStack* stack = m_session ? m_session->GetUndoStack() : nullptr;
  if (!stack) return;
  m_discarding = true;
  while (stack->CanUndo()) stack->Undo();
  m_discarding = false;
}

// After this call QueryRelease returns at once: the window can close with no question, no save and
// no undo.
void CVerificationFrame::DiscardResults() {
  // Nothing is taken back either: taking back a verification already stored writes the documents as they were, which
  // the server refuses as it refuses the save. A task's run writes nothing when it is let go of.
  m_discarded = true;
}

// Turns the outcome of QueryRelease into a yes or no. A user exception, which is also how Cancel
// arrives, is caught first and keeps the window open silently; any other failure is shown before
// the window is kept open.
bool CVerificationFrame::CanClose() {
  try {
    QueryRelease();
  } catch (const Qel::CUserException&) {
    return false;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  return true;
}

// Settles the results before the window goes. Returning means that it may close, throwing that it
// must stay. An unmodified stack returns without a question.
void CVerificationFrame::QueryRelease() {
  if (m_discarded) return;
  // Typing still in the field is part of the results: written first, so that the question below covers it.
  if (CFieldVerificationView* view = GetFieldView()) view->WritePendingEdit();
  IUndoStack* stack = m_session->GetUndoStack();
  // Checked only after the pending edit is written, because that edit may itself be what makes the
  // stack modified.
  if (!stack || !stack->IsModified()) return;
  const int answer = Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT"),
                                      Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, GetTopLevelParent());
  // Cancel is thrown rather than returned, so that it ends the close the same way as a save that
  // failed; CanClose tells the two apart.
  if (answer == Qel::IDCANCEL) throw Qel::CUserException();
  if (answer == Qel::IDNO) {
    // The engine keeps what is left in a package when the run is released; a No takes the decisions of the package
    // at hand back first, so that nothing of it is written.
    UndoPackage();
    return;
  }
  // Not saved (thrown): the window stays, and the decisions with it, so that the person can try again or give them up.
  m_session->SaveResults();
  // Stored: a window asked again before it goes (its task's send failed and is tried again) has nothing to ask.
  stack->MarkSaved();
}

// ---- commands

void CVerificationFrame::OnShowNeighbourFields() {
  VerificationSettings().ShowNeighbourFields = !VerificationSettings().ShowNeighbourFields;
  UpdateLayout();
}

void CVerificationFrame::OnUpdateShowNeighbourFields(Wex::CCmdUI* ui) {
  ui->SetCheck(VerificationSettings().ShowNeighbourFields ? 1 : 0);
}

// Both menu ids arrive here and do the same, so the id is not looked at. The switch that flips is
// the one for the current kind of group.
void CVerificationFrame::OnShowContext(Wex::UINT) {
  ShowContextSetting() = !ShowContextSetting();
  UpdateLayout();
}

void CVerificationFrame::OnUpdateShowContext(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(ShowContextSetting() ? 1 : 0);
}

// Walks the layout tree from the root's first pane to that node's second pane, where the node with
// the context view is expected. Null means that the layout has another shape, which callers have
// to allow for.
CViewLayoutNode* CVerificationFrame::ContextNode() {
  if (!m_layout.first.HoldsNode() || !m_layout.first.child) return nullptr;
  CViewLayoutNode* n1 = m_layout.first.child.get();
  if (!n1->second.HoldsNode() || !n1->second.child) return nullptr;
  return n1->second.child.get();
}

// Puts the context view above or below its neighbour by swapping the two panes of its node. Say
// the first pane holds a nested node and the second the context: "above" looks at the second pane,
// finds the context there and swaps. A repeated "above" finds the nested node in the second pane
// and returns, as the context is already on top.
void CVerificationFrame::OnContextPlace(Wex::UINT id) {
  CViewLayoutNode* n2 = ContextNode();
  if (!n2) return;
  // Above: the context view leaves the second pane; below: it leaves the first.
  CViewLayoutNode::CPane& from = id == ID_CONTEXT_ABOVE ? n2->second : n2->first;
  if (from.HoldsNode()) return;
  // With no nested node in it, this pane must be the context view; anything else means the layout
  // is not the one this command was written for.
  if (from.viewId != VIEW_CONTEXT) Qel::GenerateInternalError(frameSource, __LINE__);
  n2->SwapPanes();
  UpdateLayout();
}

void CVerificationFrame::OnUpdateContextPlace(Wex::CCmdUI* ui) {
  CViewLayoutNode* n2 = ContextNode();
  ui->Enable(ShowContextSetting());
  // The pane that holds no nested node is taken as the one with the context, so "above" is marked
  // when that is the first pane.
  if (n2) ui->SetRadio(ui->m_nID == ID_CONTEXT_ABOVE ? !n2->first.HoldsNode() : !n2->second.HoldsNode());
}

// Finds the row of a ratio by cross-multiplying instead of dividing. For 3/2 against the fourth
// row, 3 * 2 equals 3 * 2, which gives row 3.
int CVerificationFrame::ZoomRowOf(const Qel::rational& ratio) {
  for (int row = 0; row < zoomRowCount; ++row)
    if (ratio.Numerator() * zoomRows[row].denominator == zoomRows[row].numerator * ratio.Denominator()) return row;
  // A ratio outside the table counts as 1/1. From 5/4, for example, zooming in leads to 3/2 and
  // zooming out to 3/4.
  return 2;
}

Qel::rational CVerificationFrame::ZoomRatio(int row) {
  if (row < 0 || row >= zoomRowCount) Qel::GenerateInternalError(frameSource, __LINE__);
  return Qel::rational(zoomRows[row].numerator, zoomRows[row].denominator);
}

// An id within the mapped range that has no row in the table changes nothing.
void CVerificationFrame::OnZoom(Wex::UINT id) {
  for (int row = 0; row < zoomRowCount; ++row)
    if (zoomRows[row].command == id) SetContextScale(ZoomRatio(row));
}

// Marks a command only when its ratio is exactly the current one. There is no fallback to 1/1 as
// in ZoomRowOf, so a ratio outside the table leaves all of them unmarked.
void CVerificationFrame::OnUpdateZoom(Wex::CCmdUI* ui) {
  ui->Enable(FindViewById(VIEW_CONTEXT) != nullptr);
  const Qel::rational ratio = VerificationSettings().ContextScaleRatio;
  bool mark = false;
  for (int row = 0; row < zoomRowCount; ++row)
    if (zoomRows[row].command == ui->m_nID && ratio == ZoomRatio(row)) mark = true;
  ui->SetRadio(mark);
}

// Moves one row up or down the table and stops at its ends: at 4/1, row 5, zooming in does
// nothing, and neither does zooming out at 1/2, row 0.
void CVerificationFrame::OnZoomStep(Wex::UINT id) {
  const int row = ZoomRowOf(VerificationSettings().ContextScaleRatio);
  if (id == ID_ZOOM_IN && row < zoomRowCount - 1) SetContextScale(ZoomRatio(row + 1));
  if (id == ID_ZOOM_OUT && row > 0) SetContextScale(ZoomRatio(row - 1));
}

void CVerificationFrame::OnUpdateZoomStep(Wex::CCmdUI* ui) {
  const int row = ZoomRowOf(VerificationSettings().ContextScaleRatio);
  const bool exists = FindViewById(VIEW_CONTEXT) != nullptr;
  // Uses the same limits as OnZoomStep, so a step that would do nothing is greyed out, as are both
  // steps while there is no context view.
  ui->Enable(exists && (ui->m_nID == ID_ZOOM_IN ? row < zoomRowCount - 1 : row > 0));
}

// The choice is kept in the settings even while no context view is there to take it.
void CVerificationFrame::OnShrinkToFit() {
  VerificationSettings().ShrinkToFit = !VerificationSettings().ShrinkToFit;
  if (CVerificationContextView* view = GetContextView()) view->SetShrinkToFit(VerificationSettings().ShrinkToFit);
}

void CVerificationFrame::OnUpdateShrinkToFit(Wex::CCmdUI* ui) {
  ui->Enable(FindViewById(VIEW_CONTEXT) != nullptr);
  ui->SetCheck(VerificationSettings().ShrinkToFit ? 1 : 0);
}

void CVerificationFrame::OnUpdateDocumentPane(Wex::CCmdUI* ui) {
  if (!m_contextObject) {
    ui->SetText({});
    return;
  }
  ui->SetText(Qel::CMessage("MSG_SH_VERIFICATION_DOC_NAME", m_contextObject->GetDocumentText1(),
                            m_contextObject->GetDocumentText2(), m_contextObject->GetDocumentText3()));
}

void CVerificationFrame::OnUpdateFieldPane(Wex::CCmdUI* ui) {
  ui->SetText(m_contextObject ? Qel::CUnicodeString(
                                    Qel::CMessage("MSG_SH_VERIFICATION_FIELD_NAME", m_contextObject->GetFieldName()))
                              : Qel::CUnicodeString());
}

// Shares one pane between the top-level window's message and the progress. A message that is
// neither empty nor the default one wins; otherwise the engine's progress is shown, or nothing if
// the session has no engine.
void CVerificationFrame::OnUpdateProgressPane(Wex::CCmdUI* ui) {
  Qel::CUnicodeString parentText;
  // A top-level window that is not a frame window leaves the text empty, which leads on to the
  // progress.
  if (auto* top = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    parentText = top->GetMessageText();
  if (!parentText.IsEmpty() && parentText != Qel::GetMessageText("MSG_DEF_MESSAGE")) {
    ui->SetText(parentText);
    return;
  }
  IEngineVerificationSession* engine = m_session->GetEngineSession();
  ui->SetText(engine ? Qel::CUnicodeString(
                           Qel::CMessage("MSG_SH_VERIFICATION_PROGRESS", QString::number(engine->GetProgress())))
                     : Qel::CUnicodeString());
}
