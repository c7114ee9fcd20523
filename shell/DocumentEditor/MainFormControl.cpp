/*
 * Turns the top-level nodes of a document into a column of controls, keeps that column stacked,
 * and writes back the edits of the active field. In each layout pass a page group first brings its
 * captions and prompt into line with its current instances, then stacks its children as the root
 * does. The scroll position is read from the view once and kept until it is reset, and highlights
 * are remembered by node, so the controls are looked up anew each time.
 */
#include "DocumentEditor/MainFormControl.h"

#include "DocumentEditor/FormView.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/SubFormControl.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Tools/SelectionUndo.h"

#include <QScopeGuard>

using namespace FormsController;

namespace {

// Marks the scroll position as not yet read. The subtraction is needed because 2147483648 does not
// fit in an int, so the smallest int cannot be written as one negated literal.
constexpr Qel::CPoint kMainFormUnreadScroll{-2147483647 - 1, -2147483647 - 1};

// The children of a root or a page group stacked from the top at x = 0; a child on the changed path (or every
// child when nothing in particular changed) takes the size it asks for, the others keep theirs.
void StackChildren(CControl* parent, CControl* changed, bool captionsAskAlways) {
  int y = 0;
  for (int i = 0; i < parent->GetChildCount(); ++i) {
    CControl* child = parent->GetChild(i);
    // A page group makes its captions anew on every layout, so they have no earlier size to keep
    // and must be measured even off the changed path.
    const bool ask = !changed || child->IsAncestorOrSelf(changed) ||
                     (captionsAskAlways && dynamic_cast<CSubFormCaptionControl*>(child));
    const Qel::CSize size = ask ? child->CalcContentSize() : child->GetRect().Size();
    // A child that keeps its size is still moved, since one above it may have grown: heights 20
    // and 100 give tops 0 and 20, and the next child starts at 120.
    child->SetRect({0, y, size.cx, y + size.cy});
    y += size.cy;
  }
}

}  // namespace

bool SkipRuleWarningAfterFieldModification() {
  static Qel::CCacheSetup<bool> setting("FormEditor", "SkipRuleWarningAfterFieldModification", false);
  return setting.Get();
}

// ---- the root

CMainFormControl::CMainFormControl(CControlEnvironment* environment, IDocument* document, CFormView* view)
    : CFieldControl(environment, document ? document->GetRootNode().Get() : nullptr, nullptr),
      m_view(view),
      m_document(document),
      m_scrollPosition(kMainFormUnreadScroll) {
  // GetRect and GetScrollPosition use the view without a check, so a root without one is refused
  // here.
  if (!view) Qel::GenerateInternalError();
  // Taken before the sections are read and released last in the destructor, so that the child
  // controls live inside the lock.
  m_lock = std::make_unique<CSyncPotentialWriter>(document, 1);
  IDocumentNodes* sections = GetChildCollection();
  for (int i = 0; sections && i < sections->GetCount(); ++i) {
    IDocumentNode* node = sections->GetAt(i).Get();
    // An instance collection marks a repeating section even when it is empty; the page group then
    // shows its prompt.
    if (node->GetInstances()) {
      AddChildControl(std::make_unique<CPageGroupControl>(environment, node));
      continue;
    }
    AddChildControl(std::make_unique<CSubFormCaptionControl>(environment, node));
    AddChildControl(std::make_unique<CSubFormControl>(environment, node, GetSectionFormControl(node).Get()));
  }
}

// Left to the base classes, whose destructors run after this class's members are gone, the
// children would outlive the lock.
CMainFormControl::~CMainFormControl() {
  m_highlighted.clear();
  DeleteAllChildControls();
  m_lock.reset();
}

Wex::CWindow* CMainFormControl::GetWindow() const { return m_view; }

Qel::CPoint CMainFormControl::GetScrollPosition() const {
  if (m_scrollPosition == kMainFormUnreadScroll) m_scrollPosition = m_view->GetScrollPosition();
  return m_scrollPosition;
}

// The view is asked again at the next read. Until this is called, GetScrollPosition keeps
// returning the old value.
void CMainFormControl::ResetScrollPosition() { m_scrollPosition = kMainFormUnreadScroll; }

// The root's rectangle is the view's client area, so nobody may set it.
void CMainFormControl::SetRect(const Qel::CRect&) { Qel::GenerateInternalError(); }

Qel::CRect CMainFormControl::GetRect() const { return m_view->IsWindow() ? m_view->GetClientRect() : Qel::CRect(); }

void CMainFormControl::OnSizeChanged() { Qel::GenerateInternalError(); }

void CMainFormControl::RecalcLayout(CControl* changed) {
  CControl::RecalcLayout(changed);
  StackChildren(this, changed, false);
}

// With nothing to undo, the active field can still hold edits that were not committed.
bool CMainFormControl::IsModified() const {
  if (Qel::CPtr<IUndoStack> stack = FieldUndoStackOf(GetNode()); stack && stack->CanUndo()) return true;
  auto* active = dynamic_cast<CFieldControl*>(GetEnvironment()->GetActiveControl());
  return active && active->IsModified();
}

void CMainFormControl::HighlightNodes(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  for (const Qel::CPtr<IDocumentNode>& node : m_highlighted)
    if (CFieldControl* control = FindNodeControl(node.Get(), true)) control->SetHighlighted(false);
  // Only nodes that have a control are stored again, so the list can be shorter than the one
  // passed in.
  m_highlighted.clear();
  for (const Qel::CPtr<IDocumentNode>& node : nodes) {
    CFieldControl* control = FindNodeControl(node.Get(), true);
    if (!control) continue;
    control->SetHighlighted(true);
    m_highlighted.push_back(node);
  }
}

// True also when there was nothing to commit.
bool CMainFormControl::CommitActiveField(bool quiet) {
  auto* active = dynamic_cast<CFieldControl*>(GetEnvironment()->GetActiveControl());
  if (!active || !active->IsModified()) return true;
  // Everything after CommitChanges works on the node and the environment, not on the control.
  const Qel::CPtr<IDocumentNode> node(active->GetNode());
  CControlEnvironment* environment = GetEnvironment();
  CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(this),
                          {Qel::CPtr<Qel::IObject>(node.Get())});
  environment->BeginUpdate();
  bool committed = false;
  {
    // Ends the update when this block is left, also by an exception, and so before the step is
    // committed or a message box opens.
    const auto updated = qScopeGuard([&] { environment->EndUpdate(); });
    committed = active->CommitChanges();
    if (committed) node->GetDocument()->OnNodeChanged(node.Get());
  }
  step.Commit(node.Get(), true);
  if (!committed) return false;
  // Rule errors only bring up a warning; the edit stays and the result is still true.
  if (node->HasRuleErrors() && !quiet && !SkipRuleWarningAfterFieldModification())
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_VALIDATION_ERROR"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  return true;
}

// ---- page groups

CPageGroupControl::CPageGroupControl(CControlEnvironment* environment, IDocumentNode* node)
    : CFieldControl(environment, node, nullptr) {
  if (IDocumentNodes* instances = GetChildCollection())
    for (int i = 0; i < instances->GetCount(); ++i)
      AddChildControl(CreateChildControl(instances->GetAt(i).Get(), nullptr));
}

std::unique_ptr<CControl> CPageGroupControl::CreateChildControl(IDocumentNode* node, IFormControl*) {
  return std::make_unique<CSubFormControl>(GetEnvironment(), node, GetSectionFormControl(node).Get());
}

Qel::CRect CPageGroupControl::GetVisibleRect() const {
  Qel::CRect rect = GetRect();
  if (GetChildCount() == 0 || !dynamic_cast<CSubFormCaptionControl*>(GetChild(0))) return rect;
  if (Wex::CWindow* host = GetParent() ? GetParent()->FindWindow() : nullptr) {
    const int right = GetParent()->GetScrollPosition().x + host->GetClientRect().Width();
    rect.right = std::max(rect.right, right);
  }
  return rect;
}

// Captions are dropped and made again, one before each instance, and the prompt is kept exactly
// while there are no instances.
void CPageGroupControl::RecalcLayout(CControl* changed) {
  std::vector<CControl*> stale;
  CCreatePageControl* prompt = nullptr;
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    if (dynamic_cast<CSubFormCaptionControl*>(child)) {
      stale.push_back(child);
    } else if (auto* create = dynamic_cast<CCreatePageControl*>(child)) {
      if (prompt) Qel::GenerateInternalError();
      prompt = create;
    }
  }
  // Deleted only after the loop above, whose indices would shift otherwise.
  for (CControl* child : stale) DeleteChildControl(child);
  for (int i = 0; i < GetChildCount(); ++i)
    if (auto* field = dynamic_cast<CFieldControl*>(GetChild(i))) {
      InsertChild(std::make_unique<CSubFormCaptionControl>(GetEnvironment(), field->GetNode()), i);
      // Steps onto the field just moved down, so the loop goes on behind it: for A, B the caption
      // goes in at 0, A is at 1, and B is met at 2.
      ++i;
    }
  IDocumentNodes* instances = GetChildCollection();
  const bool empty = !instances || instances->GetCount() == 0;
  if (!empty && prompt) {
    DeleteChildControl(prompt);
  } else if (empty && !prompt) {
    AddChildControl(std::make_unique<CCreatePageControl>(GetEnvironment(), GetNode()));
  }
  CControl::RecalcLayout(changed);
  StackChildren(this, changed, true);
}
