/*
 * Builds and places the children of a sub-form in one of two modes, chosen by
 * WritesChildRectsToEngine. A predefined form takes its children from the template nodes and
 * stacks them anew in UpdateLayout; a designer-made form takes them from the engine's controls and
 * leaves their places alone there. ConvertToDesignerForm leads from the first mode to the second,
 * and an undo event accompanies that step. The subscription to the engine's controls depends on
 * the mode, so UpdateControlsSubscription has to run after a change of the marks or of
 * m_formControl.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"

#include "QelError.h"
#include "Tools/ScaledView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/FormTools.h"

#include <unordered_set>

using namespace FormsController;

namespace {

std::unique_ptr<CFieldLayoutControl> SubFormFieldControlOfType(int type, ITemplateNode* node, IFormControl* control) {
  // The node may be null for an engine control that matches no node; the control is then built
  // without children.
  Qel::CPtr<ITemplateNodes> children = node ? node->GetChildNodes() : nullptr;
  switch (type) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return std::make_unique<CTextLayoutControl>(node, children.Get(), control);
  case TNT_Picture:
    return std::make_unique<CPictureLayoutControl>(node, children.Get(), control);
  case TNT_Checkmark:
    return std::make_unique<CCheckmarkLayoutControl>(node, children.Get(), control);
  case TNT_CheckmarkGroup:
    return std::make_unique<CRadiogroupLayoutControl>(node, children.Get(), control);
  case TNT_Group:
    // The constructor fills the new sub-form at once when it gets child nodes, so nested groups
    // are built recursively through this call.
    return std::make_unique<CSubFormLayoutControl>(node, children.Get(), control);
  case TNT_Table:
    return std::make_unique<CTableLayoutControl>(node, children.Get(), control);
  default:
    Qel::GenerateInternalError();
    return nullptr;
  }
}

// The node type a form-control kind stands for.
int SubFormNodeTypeOfKind(int kind) {
  // Static text has no node type and would end in the error below, so CreateChildControl handles
  // it first. FCK_Text gives TNT_Text, which leads to the same control class as number, date and
  // barcode.
  switch (kind) {
  case FCK_Text:
    return TNT_Text;
  case FCK_Picture:
    return TNT_Picture;
  case FCK_Checkmark:
    return TNT_Checkmark;
  case FCK_RadioGroup:
    return TNT_CheckmarkGroup;
  case FCK_Table:
    return TNT_Table;
  case FCK_SubForm:
    return TNT_Group;
  default:
    Qel::GenerateInternalError();
    return -1;
  }
}

// The mark of a sub-form whose form the designer made; any other creator counts as predefined.
const char* const SubFormDesignerCreator = "Created with VantoDataFormCreator 3.0";

Qel::CRect SubFormUnionRect(const Qel::CRect& a, const Qel::CRect& b) {
  Qel::CRect u;
  u.UnionRect(a, b);
  return u;
}

// The sub-forms that exist now: an undo step may outlive the layout tree that recorded it, so it finds its sub-form
// by its node, never by a pointer it kept.
std::unordered_set<CSubFormLayoutControl*>& LiveSubForms() {
  // The pointers own nothing: the constructor of a sub-form enters it and the destructor takes it
  // out.
  static std::unordered_set<CSubFormLayoutControl*> live;
  return live;
}

// Recorded before a sub-form becomes designer-made, so that it runs last when the step is undone and first when it
// is redone. The engine's change of the form's marks reaches no sink: undone, the sub-form (and those inside it) go
// back to the automatic arrangement they had; redone, the sub-form listens to its engine controls again before the
// engine brings them back, and takes their places from them.
class CSubFormConversionUndoEvent : public IUndoEvent {
public:
  CSubFormConversionUndoEvent(IUndoStack* stack, ITemplateNode* node, bool undoing)
      : m_stack(stack), m_node(node), m_undoing(undoing) {}

  void Execute() override {
    // Replaying an event records its opposite, so the step can be run back and forth: the event
    // recorded with true is undone and leaves one with false, whose redo leaves one with true
    // again.
    m_stack->AddEvent(
        Qel::CPtr<IUndoEvent>(new CSubFormConversionUndoEvent(m_stack.Get(), m_node.Get(), !m_undoing)).Get());
    // Several layout trees can show the same node, so the search goes on after a match. The two
    // calls must not create or destroy sub-forms, since that would change the set during the loop.
    for (CSubFormLayoutControl* subForm : LiveSubForms()) {
      if (subForm->GetNode() != m_node.Get()) continue;
      if (m_undoing)
        subForm->RearrangeAfterUndoneConversion();
      else
        subForm->ListenBeforeRedoneConversion();
    }
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  // Counted references keep the stack and the node alive for as long as the event may still run.
  Qel::CPtr<IUndoStack> m_stack;
  Qel::CPtr<ITemplateNode> m_node;
  bool m_undoing;
};

}  // namespace

CSubFormLayoutControl::CSubFormLayoutControl(ITemplateNode* node, ITemplateNodes* children, IFormControl* formControl)
    : CFieldLayoutControl(node, children, formControl) {
  // Entered before the children are built, which may enter nested sub-forms of their own.
  LiveSubForms().insert(this);
  if (children) RebuildChildren();
  // Listening starts after the children exist, so a report from the engine finds them in place.
  UpdateControlsSubscription();
}

CSubFormLayoutControl::~CSubFormLayoutControl() {
  LiveSubForms().erase(this);
  // The sink is withdrawn before the children go, so no report reaches a sub-form that is half
  // taken down.
  SubscribeToControls(nullptr);
  while (GetChildCount() > 0) DeleteChild(GetChild(GetChildCount() - 1));
}

Qel::CSize CSubFormLayoutControl::GetContentSize() {
  const Qel::CSize extent = CLayoutControl::GetContentSize();
  // Adds s at the right and bottom, matching the s at which ApplyDefaultArrangement starts at the
  // left and top.
  const int s = ScaleTenthsRounded(1, 1);
  return {extent.cx + s, extent.cy + s};
}

void CSubFormLayoutControl::UpdateLayout() {
  CLayoutControl::UpdateLayout();
  // The places in a designer-made form come from the engine and must not be overwritten by the
  // automatic arrangement.
  if (WritesChildRectsToEngine()) return;
  ApplyDefaultArrangement();
  if (m_view) {
    if (CScaledView* view = m_view->GetScaledView()) view->SetUpdatePending();
  }
}

// The answer is worked out anew on each call and can change as soon as the marks or the engine's
// controls do. If either mark is present, the marks alone decide: a custom form with another
// creator is predefined, even if it holds controls. With neither mark, three stored controls make
// it designer-made and none make it predefined.
bool CSubFormLayoutControl::WritesChildRectsToEngine() {
  if (!m_formControl) return false;
  Qel::CPtr<ISubFormProperties> properties = m_formControl->GetSubFormProperties();
  if (properties && (properties->GetCustomForm() || !properties->GetCreator().IsEmpty()))
    return properties->GetCustomForm() && properties->GetCreator() == SubFormDesignerCreator;
  // Forms stored before the marks were kept: one holding engine controls of its own was made by the designer.
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  return controls && controls->GetCount() > 0;
}

std::unique_ptr<CLayoutControl> CSubFormLayoutControl::CreateChildControl(IFormControl* control) {
  const int kind = control->GetKind();
  // Captions arrive here too; the label's constructor turns -1 into the field's key when the
  // control has a caption key.
  if (kind == FCK_StaticText) return std::make_unique<CStaticTextLayoutControl>(-1, control);
  Qel::CPtr<ITemplateNode> node;
  if (m_children) {
    for (int i = 0; i < m_children->GetCount() && !node; ++i)
      if (LayoutKeyOfNode(m_children->GetAt(i).Get()) == control->GetKey()) node = m_children->GetAt(i);
  }
  // A matching node decides the type, because it is more exact than the control's kind: a text
  // control may belong to a date node. Without a node the kind has to do.
  return SubFormFieldControlOfType(node ? node->GetType() : SubFormNodeTypeOfKind(kind), node.Get(), control);
}

Qel::CPtr<IFormControl> CSubFormLayoutControl::CreateFormControl(IFormControls* controls) {
  if (!controls) Qel::GenerateInternalError();
  Qel::CPtr<IFormControl> control = controls->AddControl(FCK_SubForm, GetRect(), m_key);
  if (!control) Qel::GenerateInternalError();
  return control;
}

void CSubFormLayoutControl::OnAttach(IFormControl*) { UpdateControlsSubscription(); }

// An undo or redo may have changed both the marks and the control list, so the subscription is
// settled before the children are bound to their new controls.
void CSubFormLayoutControl::SyncFromEngine() {
  CLayoutControl::SyncFromEngine();
  UpdateControlsSubscription();
  RebindChildrenToEngine();
}

void CSubFormLayoutControl::RebindChildrenToEngine() {
  // The engine builds a form's controls anew when an undo or redo changes it: a sub-form bound to its new control
  // finds its children's new controls, which no report announces, by their keys.
  if (!WritesChildRectsToEngine()) return;
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  if (!controls) return;
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    Qel::CPtr<IFormControl> current = controls->FindByKey(child->GetKey());
    // A child without a counterpart keeps what it has, and one already bound to the current
    // control needs no new sync.
    if (!current || current.Get() == child->GetFormControl()) continue;
    child->SetFormControl(current.Get());
    // For a nested sub-form this runs the same rebinding one level down.
    child->SyncFromEngine();
  }
}

void CSubFormLayoutControl::OnDetach() {
  // With the control gone the form no longer counts as designer-made, so the next call ends the
  // subscription. The children stay.
  SetFormControl(nullptr);
  UpdateControlsSubscription();
}

// The one place that changes m_controlsSource, which keeps Advise and Unadvise paired. Null ends
// the subscription, and the same source again does nothing, so the sink is not registered twice.
void CSubFormLayoutControl::SubscribeToControls(IFormControls* source) {
  if (source == m_controlsSource.Get()) return;
  if (m_controlsSource) m_controlsSource->Unadvise(GetControlsSink());
  m_controlsSource = source;
  if (source) source->Advise(GetControlsSink(), 0);
}

void CSubFormLayoutControl::UpdateControlsSubscription() {
  if (WritesChildRectsToEngine())
    SubscribeToControls(m_formControl->GetChildControls().Get());
  else
    SubscribeToControls(nullptr);
}

void CSubFormLayoutControl::RebuildChildren() {
  while (GetChildCount() > 0) DeleteChild(GetChild(GetChildCount() - 1));
  if (WritesChildRectsToEngine())
    CreateChildrenFromEngineControls();
  else
    CreateChildrenFromNodes();
  // Stacks the children of a predefined form; in a designer-made one they keep the places read
  // from the engine.
  UpdateLayout();
}

void CSubFormLayoutControl::CreateChildrenFromEngineControls() {
  if (!WritesChildRectsToEngine()) Qel::GenerateInternalError();
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  for (int i = 0; i < controls->GetCount(); ++i) {
    Qel::CPtr<IFormControl> c = controls->GetAt(i);
    std::unique_ptr<CLayoutControl> child = CreateChildControl(c.Get());
    CLayoutControl* raw = child.get();
    AddChild(std::move(child));
    // Called after AddChild because a child reaches the view through its parent.
    raw->OnAttach(c.Get());
  }
}

void CSubFormLayoutControl::CreateChildrenFromNodes() {
  if (!m_children) return;
  for (int i = 0; i < m_children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> node = m_children->GetAt(i);
    // Hidden nodes are left out here, since CreateChildForNode treats one as an internal error.
    // The children of a predefined form get no engine control.
    if (IsNodeShownOnForm(node.Get())) CreateChildForNode(node.Get(), nullptr);
  }
}

// Adds two children, the field and its caption, but returns only the field. The caption finds its
// field later by the key given here, so both need the same parent.
CLayoutControl* CSubFormLayoutControl::CreateChildForNode(ITemplateNode* node, IFormControl* formControl) {
  if (!IsNodeShownOnForm(node)) Qel::GenerateInternalError();
  std::unique_ptr<CFieldLayoutControl> field = SubFormFieldControlOfType(node->GetType(), node, formControl);
  CFieldLayoutControl* raw = field.get();
  const int key = raw->GetKey();
  AddChild(std::move(field));
  Qel::CPtr<IFormControl> captionControl = formControl ? formControl->GetCaption() : nullptr;
  if (captionControl && captionControl->GetKind() != FCK_StaticText) Qel::GenerateInternalError();
  AddChild(std::make_unique<CStaticTextLayoutControl>(key, captionControl.Get()));
  return raw;
}

int CSubFormLayoutControl::GetMaxCaptionWidth() {
  int widest = 0;
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    // Containers do not take part in the shared caption column: they are arranged with 0 instead
    // of this width.
    if (child->IsFieldCaption() || child->IsResizableContainer()) continue;
    if (CLayoutControl* caption = child->GetCaptionControl()) widest = std::max(widest, caption->GetRequiredSize().cx);
  }
  return widest;
}

void CSubFormLayoutControl::ApplyDefaultArrangement() {
  // The rows follow the order of the children, so that has to match the order of the nodes first.
  SortChildrenByNodes();
  const int s = ScaleTenthsRounded(1, 1);
  const int w = GetMaxCaptionWidth();
  Qel::CPoint position(s, s);
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (child->IsFieldCaption()) continue;
    if (CLayoutControl* caption = child->GetCaptionControl()) {
      Qel::CRect rc(Qel::CPoint(0, 0), child->GetRequiredSize());
      Qel::CRect rcap(Qel::CPoint(0, 0), caption->GetRequiredSize());
      // Ordinary fields share one offset, so their captions line up: with captions 40 and 70 wide,
      // both fields get -70.
      child->ArrangeWithCaption(child->IsResizableContainer() ? 0 : -w, rc, rcap);
      rc.OffsetRect(position);
      rcap.OffsetRect(position);
      child->SetRect(rc);
      caption->SetRect(rcap);
    }
    // The next row starts below this one: after bounds of (5, 5)-(105, 30) it begins at (5, 30). A
    // child without a caption is not moved, but it still sets the position for the next.
    const Qel::CRect bounds = child->GetBoundsRect();
    position = {bounds.left, bounds.bottom};
  }
}

void CSubFormLayoutControl::ResetToDefaultArrangement() {
  if (!WritesChildRectsToEngine()) Qel::GenerateInternalError();
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  // The keys are collected first because removing an engine control can make OnDetach delete the
  // free text, which would change the child list during the loop.
  Qel::CArray<int> freeTexts;
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (!child->IsFieldCaption() && !child->GetCaptionControl() && child->GetFormControl())
      freeTexts.push_back(child->GetKey());
  }
  for (int key : freeTexts)
    if (Qel::CPtr<IFormControl> control = controls->FindByKey(key)) controls->RemoveControl(control.Get());
  ApplyDefaultArrangement();
}

// Both arrays run in parallel, one entry per child. Captions have no entry of their own, while
// free texts are listed like fields.
std::unique_ptr<CVantoDataFormManager> CSubFormLayoutControl::CreateArrangement() {
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (child->IsFieldCaption()) continue;
    keys.push_back(child->GetKey());
    rects.push_back(child->GetBoundsRect());
  }
  return std::make_unique<CVantoDataFormManager>(keys, rects);
}

// The delta is applied to the bounds the children have at this moment. The manager works out which
// controls change as a result, and those rectangles are then applied together.
void CSubFormLayoutControl::OnChildBoundsChanged(CLayoutControl* child, Qel::CSize delta) {
  std::unique_ptr<CVantoDataFormManager> manager = CreateArrangement();
  manager->MoveControl(child->GetKey(), delta.cx, delta.cy, false);
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  manager->GetChangedControls(keys, rects);
  ApplyChildBounds(keys, rects);
}

void CSubFormLayoutControl::RemoveAllEngineControls() {
  if (!m_formControl) Qel::GenerateInternalError();
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  if (!controls) Qel::GenerateInternalError();
  // Removal shifts the positions in the engine's list, so the controls are gathered before the
  // first one goes.
  Qel::CArray<Qel::CPtr<IFormControl>> all;
  for (int i = 0; i < controls->GetCount(); ++i) all.push_back(controls->GetAt(i));
  for (const Qel::CPtr<IFormControl>& control : all) controls->RemoveControl(control.Get());
}

// Turns a predefined form into a designer-made one and keeps the current places: each new engine
// control is created with the rectangle its child has now. Does nothing if the form is
// designer-made already.
void CSubFormLayoutControl::ConvertToDesignerForm() {
  if (WritesChildRectsToEngine()) return;
  // The parent has to go first: its conversion creates the engine control of this sub-form if
  // there is none, and the steps below depend on it.
  if (CLayoutControl* parent = GetParent()) parent->ConvertToDesignerForm();
  if (IDocumentTemplate* definition = GetDocumentTemplate()) {
    auto* undoable = dynamic_cast<IUndoable*>(definition);
    if (!undoable) Qel::GenerateInternalError();
    if (Qel::CPtr<IUndoStack> stack = undoable->GetUndoStack(); stack && stack->IsRecording())
      stack->AddEvent(Qel::CPtr<IUndoEvent>(new CSubFormConversionUndoEvent(stack.Get(), GetNode(), true)).Get());
  }
  // Clears out controls left by a predefined form, so that the new ones do not meet old ones with
  // the same keys.
  RemoveAllEngineControls();
  Qel::CPtr<ISubFormProperties> properties = m_formControl->GetSubFormProperties();
  if (!properties) Qel::GenerateInternalError();
  // Both marks are needed: WritesChildRectsToEngine asks for the flag and for this exact creator.
  properties->SetCustomForm(true);
  properties->SetCreator(SubFormDesignerCreator);
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  // The children are bound to their new engine controls here, before anyone applies rectangles to them.
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (child->IsFieldCaption()) continue;
    if (!child->GetFormControl()) child->SetFormControl(child->CreateFormControl(controls.Get()).Get());
    if (CLayoutControl* caption = child->GetCaptionControl()) {
      if (!caption->GetFormControl()) caption->SetFormControl(caption->CreateFormControl(controls.Get()).Get());
      auto* label = dynamic_cast<IStaticTextControl*>(caption->GetFormControl());
      if (!label) Qel::GenerateInternalError();
      // Links the two engine controls, which is why the caption's control has to exist by now.
      child->GetFormControl()->SetCaption(label);
    }
  }
  // Comes after the controls are created, so that their creation is not reported back to this
  // sub-form.
  UpdateControlsSubscription();
}

void CSubFormLayoutControl::RearrangeAfterUndoneConversion() {
  // A form that still counts as designer-made keeps its places.
  if (WritesChildRectsToEngine()) return;
  UpdateControlsSubscription();
  UpdateLayout();
  Invalidate();
}

void CSubFormLayoutControl::ListenBeforeRedoneConversion() {
  // Subscribes directly instead of through UpdateControlsSubscription, because the marks are not
  // back yet and that method would end the subscription.
  if (m_formControl) SubscribeToControls(m_formControl->GetChildControls().Get());
}

bool CSubFormLayoutControl::IsUndoStackBusy() {
  IDocumentTemplate* definition = GetDocumentTemplate();
  if (!definition) return false;
  auto* undoable = dynamic_cast<IUndoable*>(definition);
  if (!undoable) Qel::GenerateInternalError();
  Qel::CPtr<IUndoStack> stack = undoable->GetUndoStack();
  return stack && stack->IsExecuting();
}

// Takes a child and its caption out of both the engine's form and the layout. During an undo or
// redo only the layout side is done, since the engine changes its own controls.
void CSubFormLayoutControl::RemoveChildControl(CLayoutControl* child) {
  if (!WritesChildRectsToEngine()) Qel::GenerateInternalError();
  const int key = child->GetKey();
  CLayoutControl* caption = child->GetCaptionControl();
  // The keys are saved now because the engine's reports may delete the child or its caption before
  // the end; later steps look them up by key instead of using the old pointers.
  const int captionKey = caption ? caption->GetKey() : 0;
  if (!IsUndoStackBusy()) {
    const Qel::CRect bounds = child->GetBoundsRect();
    // Shrinks the child to nothing so that the others can close the gap: bounds of 100 by 25 give
    // the delta (-100, -25).
    OnChildBoundsChanged(child, {-bounds.Width(), -bounds.Height()});
    Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
    if (Qel::CPtr<IFormControl> c = controls->FindByKey(key)) controls->RemoveControl(c.Get());
    if (caption)
      if (Qel::CPtr<IFormControl> c = controls->FindByKey(captionKey)) controls->RemoveControl(c.Get());
  }
  // The engine's reports may already have taken a free text away.
  if (caption)
    if (CLayoutControl* c = FindChild(captionKey)) DeleteChild(c);
  if (CLayoutControl* c = FindChild(key)) DeleteChild(c);
}

void CSubFormLayoutControl::AddNodeControl(ITemplateNode* node) {
  if (!WritesChildRectsToEngine()) Qel::GenerateInternalError();
  // While the engine replays, it restores its own controls, so creating any here would duplicate
  // them.
  if (IsUndoStackBusy()) {
    CreateChildForNode(node, nullptr);
    return;
  }
  // Taken before the new child is created, so it holds just the existing controls; InsertLine then
  // adds the new line to it.
  std::unique_ptr<CVantoDataFormManager> manager = CreateArrangement();
  CLayoutControl* c = CreateChildForNode(node, nullptr);
  CLayoutControl* cap = c->GetCaptionControl();
  if (!cap) Qel::GenerateInternalError();
  const int s = ScaleTenthsRounded(1, 1);
  // Measured after the child was created, so a new caption wider than the others counts as well.
  const int w = GetMaxCaptionWidth();
  Qel::CRect rc(Qel::CPoint(0, 0), c->GetRequiredSize());
  Qel::CRect rcap(Qel::CPoint(0, 0), cap->GetRequiredSize());
  c->ArrangeWithCaption(c->IsResizableContainer() ? 0 : -w, rc, rcap);
  Qel::CRect bounds = SubFormUnionRect(rc, rcap);
  // The extra s leaves a gap between the new line and whatever is to its right or below it.
  bounds.right += s;
  bounds.bottom += s;
  // Ends up as the key of the nearest earlier node that has a control. For nodes A, B and C with B
  // not shown, a new C goes after A; -1 remains if no earlier node is shown.
  int afterKey = -1;
  if (m_children) {
    for (int i = 0; i < m_children->GetCount(); ++i) {
      Qel::CPtr<ITemplateNode> n = m_children->GetAt(i);
      if (n.Get() == node) break;
      if (CLayoutControl* existing = FindChild(LayoutKeyOfNode(n.Get()))) afterKey = existing->GetKey();
    }
  }
  const Qel::CSize position = manager->InsertLine(afterKey, bounds);
  rc.OffsetRect(position.cx, position.cy);
  rcap.OffsetRect(position.cx, position.cy);
  c->SetRect(rc);
  cap->SetRect(rcap);
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  manager->GetChangedControls(keys, rects);
  ApplyChildBounds(keys, rects);
  Qel::CPtr<IFormControls> controls = m_formControl->GetChildControls();
  // Engine controls come last because CreateFormControl passes on the current rectangle, which is
  // final only now.
  cap->SetFormControl(cap->CreateFormControl(controls.Get()).Get());
  c->SetFormControl(c->CreateFormControl(controls.Get()).Get());
  auto* label = dynamic_cast<IStaticTextControl*>(cap->GetFormControl());
  if (!label) Qel::GenerateInternalError();
  c->GetFormControl()->SetCaption(label);
}

void CSubFormLayoutControl::OnNodesAdded(Qel::IObject* source, const CNodes& nodes) {
  if (!WritesChildRectsToEngine()) {
    CFieldLayoutControl::OnNodesAdded(source, nodes);
    return;
  }
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    if (!node) Qel::GenerateInternalError();
    if (!IsNodeShownOnForm(node.Get())) continue;
    // A child with this key may already exist, for instance from the engine's controls; it is
    // given the node instead of being created twice.
    if (auto* child = dynamic_cast<CFieldLayoutControl*>(FindChild(LayoutKeyOfNode(node.Get()))))
      child->SetNode(node.Get());
    else
      AddNodeControl(node.Get());
  }
  // Done once after the loop, when the new children are all in place.
  FitToRequiredSize();
}

void CSubFormLayoutControl::OnNodesRemoved(Qel::IObject* source, const CNodes& nodes) {
  if (!WritesChildRectsToEngine()) {
    CFieldLayoutControl::OnNodesRemoved(source, nodes);
    return;
  }
  // The controls are gathered before any is removed, since removal changes the tree being
  // searched.
  Qel::CArray<CFieldLayoutControl*> controls;
  CollectControlsOfNodes(this, nodes, controls);
  for (CFieldLayoutControl* child : controls) {
    // The area is worked out while the child still has its rectangle, so the other instances can
    // be redrawn there.
    if (IsRepeatingRoot(m_node.Get())) {
      Qel::CRect area = child->GetRect();
      if (CLayoutControl* caption = child->GetCaptionControl()) area = SubFormUnionRect(area, caption->GetRect());
      InvalidateInInstances(area);
    }
    if (ILayoutControlView* view = GetView()) {
      // Walks up from the view's root to see whether it is the removed control or lies inside it.
      // If so, the root moves to that control's parent, so the view is not left showing a deleted
      // control.
      for (CLayoutControl* shown = view->GetRootControl(); shown; shown = shown->GetParent())
        if (shown == child) {
          view->SetRootControl(child->GetParent());
          break;
        }
      // The selection has to let go of the control before it is deleted below.
      view->DeselectControl(child);
    }
    RemoveChildControl(child);
  }
  FitToRequiredSize();
}
