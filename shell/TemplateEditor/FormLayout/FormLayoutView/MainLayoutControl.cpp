/*
 * Builds and maintains the top of the layout tree from a definition's template nodes. The
 * constructor gives the nodes present at the start a sub-form each, and CreateChildForNode adds
 * one for a later node. Both take the engine form from the definition's form layouts, so the
 * collection-driven creation paths are closed here. A style change walks the tree from the leaves
 * up and resizes or re-lays out what it meets.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"

#include "QelError.h"

using namespace FormsController;

namespace {

// A null node fails the cast too, so it ends in the internal error like a node that is no section.
Qel::CPtr<IFormControl> MainSectionForm(IDocumentTemplate* definition, ITemplateNode* node) {
  auto* section = dynamic_cast<ISectionTemplate*>(node);
  if (!section) Qel::GenerateInternalError();
  Qel::CPtr<IFormLayouts> layouts = definition->GetFormLayouts();
  if (!layouts) Qel::GenerateInternalError();
  return layouts->GetSectionForm(section);
}

}  // namespace

CMainLayoutControl::CMainLayoutControl(IDocumentTemplate* definition)
    : CFieldLayoutControl(int(definition->GetId()), nullptr, definition->GetTemplateNodes().Get(), nullptr),
      m_definition(definition) {
  for (int i = 0; i < m_children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> node = m_children->GetAt(i);
    Qel::CPtr<IFormControl> form = MainSectionForm(definition, node.Get());
    AddChild(std::make_unique<CSubFormLayoutControl>(node.Get(), node->GetChildNodes().Get(), form.Get()));
  }
}

CMainLayoutControl::~CMainLayoutControl() {
  // The subscriptions go before the children, so that no report reaches a half-deleted tree.
  SubscribeToChildren(nullptr);
  while (GetChildCount() > 0) DeleteChild(GetChild(GetChildCount() - 1));
}

std::unique_ptr<CLayoutControl> CMainLayoutControl::CreateChildControl(IFormControl*) {
  // Section forms are never added by the engine: every section has its form from the start.
  Qel::GenerateInternalError();
  return nullptr;
}

Qel::CPtr<IFormControl> CMainLayoutControl::CreateFormControl(IFormControls*) {
  Qel::GenerateInternalError();
  return nullptr;
}

CLayoutControl* CMainLayoutControl::CreateChildForNode(ITemplateNode* node, IFormControl* formControl) {
  if (!IsNodeShownOnForm(node) || node->GetType() != TNT_Section) Qel::GenerateInternalError();
  // A form passed in is used as it is; with null, the section's own form is looked up.
  Qel::CPtr<IFormControl> form =
      formControl ? Qel::CPtr<IFormControl>(formControl) : MainSectionForm(m_definition.Get(), node);
  auto child = std::make_unique<CSubFormLayoutControl>(node, node->GetChildNodes().Get(), form.Get());
  // Taken before the move, which hands ownership to the tree.
  CLayoutControl* raw = child.get();
  AddChild(std::move(child));
  return raw;
}

CSubFormLayoutControl* CMainLayoutControl::FindSectionControl(ITemplateNode* section) const {
  return section ? dynamic_cast<CSubFormLayoutControl*>(FindChild(LayoutKeyOfNode(section))) : nullptr;
}

void CMainLayoutControl::OnDefaultStyleChanged() { ApplyStyleChange(m_definition.Get(), this); }

// Changes only the descendants of control, never control itself.
void CMainLayoutControl::ApplyStyleChange(IDocumentTemplate* definition, CLayoutControl* control) {
  for (int i = 0; i < control->GetChildCount(); ++i) {
    CLayoutControl* c = control->GetChild(i);
    // Children go first, because a container's required size can depend on theirs.
    ApplyStyleChange(definition, c);
    if (c->GetFormControl() && control->WritesChildRectsToEngine()) {
      auto* undoable = dynamic_cast<IUndoable*>(definition);
      if (!undoable) Qel::GenerateInternalError();
      Qel::CPtr<IUndoStack> stack = undoable->GetUndoStack();
      // The subtree is already done, so this skips only the control's own resize.
      if (stack && stack->IsExecuting()) continue;
      if (c->IsFieldCaption()) {
        c->SyncFromEngine();
      } else {
        const Qel::CRect r = c->GetRect();
        // The top-left corner stays: (10,20)-(110,40) needing 130 x 24 gives a delta of (30,4).
        const Qel::CRect target(r.TopLeft(), c->GetRequiredSize());
        c->ResizeBy({target.right - r.right, target.bottom - r.bottom});
      }
    } else if (!c->WritesChildRectsToEngine()) {
      c->UpdateLayout();
    }
  }
}
