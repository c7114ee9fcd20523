/*
 * Implements the layout controls bound to a definition node: sizing and painting them, creating
 * their form controls, and keeping the control tree in step with the nodes. A control subscribes a
 * sink to its node's child collection; the added, changed and removed notifications create, refit
 * or delete child controls with their captions, then run the layout and fit the size. A field that
 * repeats on its own owns an instances viewer, and its sizing, painting and invalidation then
 * cover a column of copies. The leaf kinds at the end supply a content size, their painting and
 * the form control. Sizes are in layout units until the scaled view converts them to device
 * pixels.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"

#include "EngineDefinitionInstances.h"
#include "QelError.h"
#include "Tools/ScaledView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "Tools/ClippingRegionSwitcher.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"

#include <unordered_set>

using namespace FormsController;

namespace {

// v rounded up to a multiple of 72 when positive, else 0.
int FieldRoundUp72(int v) { return v > 0 ? (v + 71) / 72 * 72 : 0; }

// Grows the rectangle by the margin on all four sides, so a control that uses it is two margins
// wider and higher on screen than its layout rectangle; the picture's painting takes the same two
// margins off again.
Qel::CRect FieldInflatedByTextMargin(Qel::CRect r) {
  const Qel::CSize m = GetFieldTextMargin();
  r.InflateRect(m.cx, m.cy);
  return r;
}

// Either failure raises an internal error, so the kinds' CreateFormControl methods never pass on a
// null control.
Qel::CPtr<IFormControl> FieldAddControl(IFormControls* controls, int kind, const Qel::CRect& rect, int key) {
  if (!controls) Qel::GenerateInternalError();
  Qel::CPtr<IFormControl> control = controls->AddControl(kind, rect, key);
  if (!control) Qel::GenerateInternalError();
  return control;
}

}  // namespace

// Null counts as not shown. A deleted node that is reported merely as changed is caught here too
// and takes the removal path of OnNodesChanged.
bool IsNodeShownOnForm(ITemplateNode* node) { return node && !node->IsDeleted() && node->IsShownOnForm(); }

Qel::CArray<Qel::CPtr<ITemplateNode>> GetNodeInstances(ITemplateNode* node) {
  auto* links = dynamic_cast<ITemplateNodeLinks*>(node);
  // A node with a linked node is itself a copy and answers an empty list; so does null, since the
  // cast then gives null.
  if (!links || links->GetLinkedNode()) return {};
  return links->GetBlockCollection();
}

// Only the container one level up is asked. A field inside a repeating container is therefore no
// root: it is painted once within each copy of that container instead of forming a column of its
// own.
bool IsRepeatingRoot(ITemplateNode* node) {
  if (!node || node->GetLinkedNode() || GetNodeInstances(node).empty()) return false;
  Qel::CPtr<ITemplateNode> parent = node->GetContainerNode();
  return !parent || GetNodeInstances(parent.Get()).empty();
}

// Appends to the result without clearing it, so the caller passes an empty array. Controls that
// have no node yet are skipped, and a node listed twice still gives its control once.
void CollectControlsOfNodes(CLayoutControl* parent, const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes,
                            Qel::CArray<CFieldLayoutControl*>& result) {
  if (!parent) Qel::GenerateInternalError();
  std::unordered_set<const ITemplateNode*> set(31);
  for (const Qel::CPtr<ITemplateNode>& node : nodes) set.insert(node.Get());
  for (int i = 0; i < parent->GetChildCount(); ++i)
    if (auto* field = dynamic_cast<CFieldLayoutControl*>(parent->GetChild(i)))
      if (field->GetNode() && set.count(field->GetNode())) result.push_back(field);
}

// ---- instances

CControlInstancesViewer::CControlInstancesViewer(CFieldLayoutControl* owner) : m_owner(owner) {
  if (!owner || !IsRepeatingRoot(owner->GetNode())) Qel::GenerateInternalError();
  m_count = GetInstanceCount();
  OnInstancesChanged();
}

CControlInstancesViewer::~CControlInstancesViewer() = default;

void CControlInstancesViewer::OnInstancesChanged() {
  m_count = GetInstanceCount();
  const Qel::CSize required = m_owner->GetRequiredSize();
  const Qel::CSize size = m_owner->GetRect().Size();
  m_owner->ResizeBy({required.cx - size.cx, required.cy - size.cy});
  m_owner->Invalidate();
}

// Compares only the number of copies with the remembered one; without a change nothing is resized
// or repainted.
bool CControlInstancesViewer::Refresh() {
  if (GetInstanceCount() == m_count) return false;
  OnInstancesChanged();
  return true;
}

int CControlInstancesViewer::GetInstanceCount() const { return int(GetNodeInstances(m_owner->GetNode()).size()); }

// One gap goes on each side, above each copy and below the last. With a gap of 10, three copies of
// a 144 by 12 content need 144 + 20 = 164 by (12 + 10) * 3 + 10 = 76.
Qel::CSize CControlInstancesViewer::GetInstancesSize(Qel::CSize content) const {
  const int g = ScaleTenthsRounded(1, 1);
  const int n = GetInstanceCount();
  return {content.cx + 2 * g, (content.cy + g) * n + g};
}

// ---- field control

CFieldLayoutControl::CFieldLayoutControl(ITemplateNode* node, ITemplateNodes* children, IFormControl* formControl)
    : CFieldLayoutControl(node ? LayoutKeyOfNode(node) : (formControl ? formControl->GetKey() : -1), node, children,
                          formControl) {}

CFieldLayoutControl::CFieldLayoutControl(int key, ITemplateNode* node, ITemplateNodes* children,
                                         IFormControl* formControl)
    : CLayoutControl(key, formControl),
      m_node(node),
      m_children(children),
      m_nodesSink(new CLayoutSinkForwarder<ITemplateNode>(this)) {
  // A key of -1 stands for none. The control needs a node, a form control or a key of its own, or
  // nothing could ever find it among its siblings.
  if (!node && !formControl && key == -1) Qel::GenerateInternalError();
  if (node) SetCaptionText(ReadNodeCaption());
  SubscribeToChildren(children);
  UpdateInstancesViewer();
}

CFieldLayoutControl::~CFieldLayoutControl() {
  while (GetChildCount() > 0) DeleteChild(GetChild(GetChildCount() - 1));
  // The subscription ends before the sink is cut off from this control, so no notification is
  // under way to an object that is being destroyed.
  SubscribeToChildren(nullptr);
  m_nodesSink->Detach();
  m_instancesViewer.reset();
}

void CFieldLayoutControl::OnRemoving() {
  // The link to the caption is a plain pointer that owns nothing; both ends are cleared so that
  // neither control keeps pointing at one that is gone.
  if (m_captionControl) m_captionControl->ClearFieldLink();
  m_captionControl = nullptr;
}

Qel::CUnicodeString CFieldLayoutControl::ReadNodeCaption() const {
  if (!m_node) Qel::GenerateInternalError();
  Qel::CUnicodeString text = m_node->GetTitle();
  if (text.IsEmpty()) text = m_node->GetName();
  return text;
}

// Binds a control that was created without a node, and does so once: the same node again changes
// nothing, while null or a different node is an internal error.
void CFieldLayoutControl::SetNode(ITemplateNode* node) {
  if (node == m_node.Get()) return;
  if (m_node || !node) Qel::GenerateInternalError();
  m_node = node;
  SetCaptionText(ReadNodeCaption());
  m_children = node->GetChildNodes();
  // The children are built from the collection as it stands, and only then does the control start
  // listening for changes to it.
  if (m_children) RebuildChildren();
  SubscribeToChildren(m_children.Get());
}

void CFieldLayoutControl::SetCaptionText(const Qel::CUnicodeString& text) {
  if (text == m_captionText) return;
  m_captionText = text;
  if (m_captionControl) m_captionControl->Invalidate();
}

bool CFieldLayoutControl::UpdateCaptionText() {
  const Qel::CUnicodeString text = ReadNodeCaption();
  CLayoutControl* caption = GetCaptionControl();
  // Without a caption control the stored text stays as it was, so a later call, once the caption
  // exists, still sees the difference.
  if (!caption || text == m_captionText) return false;
  auto* label = static_cast<CStaticTextLayoutControl*>(caption);
  // A label that still shows the field's caption follows it; one the user retyped keeps its text.
  if (label->HasOwnText() && label->GetText() == m_captionText) label->SetText(text);
  // This must follow the label's test above, which compares with the old stored text.
  SetCaptionText(text);
  const Qel::CRect c = caption->GetRect();
  // The top left corner stays and only the right and bottom edges move: a caption 60 wide that now
  // needs 85 grows by 25 to the right.
  const Qel::CRect target(c.TopLeft(), caption->GetRequiredSize());
  ResizeCaptionBy({target.right - c.right, target.bottom - c.bottom});
  return true;
}

IDocumentTemplate* CFieldLayoutControl::GetDocumentTemplate() {
  if (!m_documentTemplate && m_node) m_documentTemplate = m_node->GetDocumentTemplate().Get();
  return m_documentTemplate;
}

CFontDescription CFieldLayoutControl::GetFontDescription() {
  // A field takes its node's own font, else its definition's data-form font for fields.
  if (!m_node) return ReadFontDescription(nullptr);
  return ReadFieldFontDescription(m_node.Get(), false);
}

// The caption is a sibling, found in the parent under a key derived from the field's key and then
// remembered. Before the field has a parent the answer is null; a control of another type under
// that key is an internal error.
CLayoutControl* CFieldLayoutControl::GetCaptionControl() {
  if (!m_captionControl && GetParent()) {
    CLayoutControl* found = GetParent()->FindChild(CaptionKeyOf(m_key));
    if (found) {
      auto* caption = dynamic_cast<CStaticTextLayoutControl*>(found);
      if (!caption) Qel::GenerateInternalError();
      m_captionControl = caption;
      caption->GetFieldControl();
    }
  }
  return m_captionControl;
}

Qel::CSize CFieldLayoutControl::GetRequiredSize() {
  const Qel::CSize content = GetContentSize();
  return m_instancesViewer ? m_instancesViewer->GetInstancesSize(content) : content;
}

void CFieldLayoutControl::PaintPlain(Wex::CDC* dc) { CLayoutControl::Paint(dc); }

void CFieldLayoutControl::Paint(Wex::CDC* dc) {
  if (!IsRepeatingRoot(m_node.Get())) {
    PaintPlain(dc);
    return;
  }
  CScaledView* view = GetScaledView();
  if (!view) Qel::GenerateInternalError();
  // The same gap as in GetInstancesSize, but at device scale, so the painted frames match the size
  // reserved for the column.
  const int g = ScaleTenthsRounded(int(view->GetDeviceScale().Numerator()), int(view->GetDeviceScale().Denominator()));
  Qel::CSize s = GetContentSize();
  view->LayoutToDevice(s);
  dc->FillSolidRect(Qel::CRect(Qel::CPoint(0, 0), GetScaledRect().Size()), Wex::GetSysColor(Wex::COLOR_3DFACE));
  for (int i = 0; i < int(GetNodeInstances(m_node.Get()).size()); ++i) {
    // With a gap of 10 and copies 12 high, the frames start at 10, 32 and 54.
    const Qel::CRect frame(Qel::CPoint(g, g + i * (s.cy + g)), s);
    if (HasBorder()) PaintListBoxBorder(*view, dc, frame);
    // The clip is given in the control's own coordinates, hence before the origin moves. After the
    // move PaintPlain draws from 0, 0 as usual, so the same children appear in each copy.
    CClippingRegionSwitcher clip(dc, frame.left, frame.top, frame.right, frame.bottom, false);
    CDCCustomizer customizer(dc);
    customizer.OffsetViewportOrg(frame.left, frame.top);
    PaintPlain(dc);
  }
}

// Changes the subscription, giving up the old source first. Asking for the current source again
// does nothing, which avoids a second Advise; null only unsubscribes.
void CFieldLayoutControl::SubscribeToChildren(ITemplateNodes* source) {
  if (source == m_childrenSource.Get()) return;
  if (m_childrenSource) m_childrenSource->Unadvise(m_nodesSink.Get());
  m_childrenSource = source;
  if (source) source->Advise(m_nodesSink.Get(), 0);
}

void CFieldLayoutControl::SortChildrenByNodes() {
  if (!m_children) return;
  for (int i = 0; i < m_children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> node = m_children->GetAt(i);
    CLayoutControl* child = FindChild(LayoutKeyOfNode(node.Get()));
    if (!child) continue;
    // A control whose node is hidden or deleted must be gone before the sort, or it ends in an
    // internal error here.
    if (!IsNodeShownOnForm(node.Get())) Qel::GenerateInternalError();
    // The result relies on InsertChild placing a control behind those inserted before it; the
    // children then end up in the order of their nodes.
    InsertChild(DetachChild(IndexOf(child)));
  }
}

bool CFieldLayoutControl::UpdateInstancesViewer() {
  const bool repeats = IsRepeatingRoot(m_node.Get());
  auto fit = [this]() {
    const Qel::CSize required = GetRequiredSize();
    const Qel::CSize size = GetRect().Size();
    ResizeBy({required.cx - size.cx, required.cy - size.cy});
  };
  if (repeats && !m_instancesViewer) {
    Invalidate();
    m_instancesViewer = std::make_unique<CControlInstancesViewer>(this);
    // The viewer's constructor ran before m_instancesViewer was set, so its own fitting saw the
    // size of a single content. Only this call takes the copies into account.
    fit();
    Invalidate();
    return true;
  }
  if (!repeats && m_instancesViewer) {
    // Dropped before the fitting, so that GetRequiredSize answers the size of one content again.
    m_instancesViewer.reset();
    fit();
    Invalidate();
    return true;
  }
  // The engine reports a new copy as a change of the field: the column follows the count.
  return m_instancesViewer && m_instancesViewer->Refresh();
}

void CFieldLayoutControl::InvalidateInInstances(Qel::CRect rect) {
  CScaledView* view = GetScaledView();
  if (!view) return;
  if (!IsRepeatingRoot(m_node.Get())) Qel::GenerateInternalError();
  view->LayoutRectToDevice(rect);
  const Qel::CSize grip = GetGripSize();
  // The grips of a selected control stick out of its rectangle, so the area is widened by their
  // size to repaint them as well.
  rect.InflateRect(grip.cx, grip.cy);
  const Qel::rational scale = view->GetDeviceScale();
  const int g = ScaleTenthsRounded(int(scale.Numerator()), int(scale.Denominator()));
  Qel::CSize s = GetContentSize();
  view->LayoutToDevice(s);
  const int n = int(GetNodeInstances(m_node.Get()).size());
  for (int i = 0; i < n; ++i) {
    Qel::CRect r = rect;
    // The same steps as in Paint: with a gap of 10 and copies 50 high, the third copy is offset by
    // 10 and 10 + 2 * 60 = 130.
    r.OffsetRect(g, g + i * (s.cy + g));
    InvalidateLocalRect(r);
  }
}

// Climbs from the node until one of this control's direct children shows the node reached, noting
// the nodes passed, then walks back down through the child controls. Without searchAncestors only
// the direct children are tried.
CFieldLayoutControl* CFieldLayoutControl::FindControlForNode(ITemplateNode* node, bool searchAncestors) {
  Qel::CArray<ITemplateNode*> path;
  Qel::CPtr<ITemplateNode> n = node;
  CFieldLayoutControl* found = nullptr;
  while (n) {
    auto* c = dynamic_cast<CFieldLayoutControl*>(FindChild(LayoutKeyOfNode(n.Get())));
    // The key alone is not enough: a child found by it may not have its node yet.
    if (c && c->GetNode() == n.Get()) {
      found = c;
      break;
    }
    if (!searchAncestors) return nullptr;
    path.push_back(n.Get());
    Qel::CPtr<ITemplateNode> parent = n->GetParent();
    // A copy whose parent is no copy steps over to its linked node; inside a copied container the
    // climb first goes up through the parents to the container's own copy.
    if (n->GetLinkedNode() && !(parent && parent->GetLinkedNode()))
      n = n->GetLinkedNode();
    else
      n = parent;
  }
  if (!found) return nullptr;
  // The path was noted from the bottom up, so it is read backwards. If the node and its parent
  // were passed, the parent is looked up first and the node inside it; one missing level makes the
  // whole search fail.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    found = found->FindControlForNode(*it, false);
    if (!found) return nullptr;
  }
  return found;
}

void CFieldLayoutControl::OnNodesAdded(Qel::IObject*, const CNodes& nodes) {
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    if (!node) Qel::GenerateInternalError();
    if (!IsNodeShownOnForm(node.Get())) continue;
    auto* child = dynamic_cast<CFieldLayoutControl*>(FindChild(LayoutKeyOfNode(node.Get())));
    // A control created from its form control alone already stands under the node's key. It only
    // receives the node, so no second control is made.
    if (child)
      child->SetNode(node.Get());
    else
      CreateChildForNode(node.Get(), nullptr);
  }
  SortChildrenByNodes();
  UpdateLayout();
  FitToRequiredSize();
}

void CFieldLayoutControl::OnNodesChanged(Qel::IObject* source, const CNodes& nodes) {
  CNodes toAdd, toRemove;
  const bool repeats = IsRepeatingRoot(m_node.Get());
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    if (!node) Qel::GenerateInternalError();
    auto* child = dynamic_cast<CFieldLayoutControl*>(FindChild(LayoutKeyOfNode(node.Get())));
    if (!child) {
      if (IsNodeShownOnForm(node.Get())) toAdd.push_back(node);
      continue;
    }
    if (!child->GetNode()) child->SetNode(node.Get());
    if (!IsNodeShownOnForm(node.Get())) {
      toRemove.push_back(node);
      continue;
    }
    CLayoutControl* caption = child->GetCaptionControl();
    const Qel::CRect oldCaption = caption ? caption->GetRect() : Qel::CRect();
    // The update stands first in the condition so that it runs whether or not this control
    // repeats. The old rectangle was read beforehand because the update may resize the caption,
    // and both places need repainting in every copy.
    if (child->UpdateCaptionText() && repeats) {
      InvalidateInInstances(oldCaption);
      if (CLayoutControl* c = child->GetCaptionControl()) InvalidateInInstances(c->GetRect());
    }
    const Qel::CRect oldRect = child->GetRect();
    if (child->UpdateInstancesViewer() && repeats) {
      InvalidateInInstances(oldRect);
      InvalidateInInstances(child->GetRect());
    }
  }
  // Removal comes first: OnNodesAdded sorts the children, and the sort raises an internal error
  // for a control whose node is no longer shown.
  if (!toRemove.empty()) OnNodesRemoved(source, toRemove);
  if (!toAdd.empty()) OnNodesAdded(source, toAdd);
  UpdateLayout();
  FitToRequiredSize();
}

void CFieldLayoutControl::OnNodesRemoved(Qel::IObject*, const CNodes& nodes) {
  Qel::CArray<CFieldLayoutControl*> controls;
  CollectControlsOfNodes(this, nodes, controls);
  for (CFieldLayoutControl* c : controls) {
    if (ILayoutControlView* view = GetView()) {
      // If the view currently shows this control or something inside it as its root, it is moved
      // up to the parent before the control is deleted.
      for (CLayoutControl* shown = view->GetRootControl(); shown; shown = shown->GetParent())
        if (shown == c) {
          view->SetRootControl(c->GetParent());
          break;
        }
      view->DeselectControl(c);
    }
    // The caption goes first, as it is reached through the field.
    if (CLayoutControl* caption = c->GetCaptionControl()) DeleteChild(caption);
    DeleteChild(c);
  }
  UpdateLayout();
  FitToRequiredSize();
}

void CFieldLayoutControl::OnControlsAdded(Qel::IObject* source, const CFormControls& controls) {
  CFormControls rest;
  for (const Qel::CPtr<IFormControl>& control : controls) {
    if (CLayoutControl* child = FindChild(control->GetKey())) {
      // A control the engine brings back (a redo) comes with the place it had then.
      child->SetFormControl(control.Get());
      child->SyncFromEngine();
    } else
      rest.push_back(control);
  }
  if (!rest.empty()) CLayoutControl::OnControlsAdded(source, rest);
}

Qel::CSize CFieldLayoutControl::MeasureSpace() {
  return MeasureLayoutText(Qel::CUnicodeString(" "), GetFontDescription(), 1, 1);
}

// ---- kinds

Qel::CSize CTextLayoutControl::GetContentSize() {
  const Qel::CSize e = MeasureSpace();
  // At least 144 wide, beyond that the next multiple of 72: a space 4 wide gives 144, one 150 wide
  // gives 216.
  return {std::max(144, FieldRoundUp72(e.cx)), e.cy};
}

Qel::CSize CTextLayoutControl::GetMinSize() {
  const Qel::CSize required = GetRequiredSize();
  // A single field may shrink to a width of 24, but a repeating one may not get smaller than its
  // column of copies.
  return m_instancesViewer ? required : Qel::CSize(24, required.cy);
}

Qel::CRect CTextLayoutControl::GetScaledRect() { return FieldInflatedByTextMargin(CLayoutControl::GetScaledRect()); }

Wex::COLORREF CTextLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

Qel::CPtr<IFormControl> CTextLayoutControl::CreateFormControl(IFormControls* controls) {
  return FieldAddControl(controls, FCK_Text, GetRect(), m_key);
}

Qel::CSize CCheckmarkLayoutControl::GetContentSize() {
  const Qel::CSize e = MeasureSpace();
  return {e.cy, e.cy};
}

Qel::CRect CCheckmarkLayoutControl::GetScaledRect() {
  const Qel::CRect base = CLayoutControl::GetScaledRect();
  // The box keeps 16 device pixels at any zoom and is centred vertically: in a height of 20 it
  // starts 2 pixels down.
  const int top = base.top + (base.Height() - 16) / 2;
  return {base.left, top, base.left + 16, top + 16};
}

void CCheckmarkLayoutControl::PaintContent(Wex::CDC* dc) {
  Qel::CRect r(Qel::CPoint(0, 0), GetScaledRect().Size());
  dc->DrawFrameControl(&r, Wex::DFC_BUTTON, Wex::DFCS_BUTTONCHECK | Wex::DFCS_CHECKED);
}

Wex::COLORREF CCheckmarkLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

Qel::CPtr<IFormControl> CCheckmarkLayoutControl::CreateFormControl(IFormControls* controls) {
  return FieldAddControl(controls, FCK_Checkmark, GetRect(), m_key);
}

Qel::CSize CRadiogroupLayoutControl::GetContentSize() {
  const Qel::CSize e = MeasureSpace();
  // Room for a space and a square as high as the line, rounded up: 4 + 12 = 16 gives 72.
  return {FieldRoundUp72(e.cx + e.cy), e.cy};
}

Qel::CSize CRadiogroupLayoutControl::GetMinSize() {
  const Qel::CSize required = GetRequiredSize();
  return m_instancesViewer ? required : Qel::CSize(24, required.cy);
}

Qel::CRect CRadiogroupLayoutControl::GetScaledRect() {
  return FieldInflatedByTextMargin(CLayoutControl::GetScaledRect());
}

void CRadiogroupLayoutControl::PaintContent(Wex::CDC* dc) {
  Qel::CRect r(Qel::CPoint(0, 0), GetScaledRect().Size());
  r.left = r.right - Wex::GetSystemMetrics(Wex::SM_CXVSCROLL);
  // The drop-down button of a combo box: a scroll-bar frame control in its combo-box state.
  dc->DrawFrameControl(&r, 3, 1);
}

Wex::COLORREF CRadiogroupLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

Qel::CPtr<IFormControl> CRadiogroupLayoutControl::CreateFormControl(IFormControls* controls) {
  return FieldAddControl(controls, FCK_RadioGroup, GetRect(), m_key);
}

Qel::CSize CPictureLayoutControl::GetContentSize() {
  const int minimum = ScaleTenthsRounded(1, 1);
  Qel::CSize size(0, 0);
  if (m_node) {
    const Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks = m_node->GetBlocks();
    if (!blocks.empty() && blocks[0]) {
      Qel::CRect bounds;
      // A region may consist of several rectangles; the picture's size comes from the box around
      // all of them.
      for (const Qel::CRect& r : blocks[0]->GetRegion()) bounds.UnionRect(bounds, r);
      int dpi = 300;
      if (Qel::CPtr<IPageTemplate> page = blocks[0]->GetPageTemplate()) {
        const QImage image = page->GetImageHolder(IHK_Primary);
        // Dots per metre become rounded dots per inch: 11811 gives 300. A missing image or a
        // result below 1 leaves the default of 300.
        const int measured = int(image.dotsPerMeterX() * 0.0254 + 0.5);
        if (!image.isNull() && measured >= 1) dpi = measured;
      }
      // Image pixels become units of 1/72 inch, rounded by adding half the divisor: 600 pixels at
      // 300 dpi give 144. The product is formed in 64 bits so that large regions do not overflow.
      size = {int((int64_t(bounds.Width()) * 72 + dpi / 2) / dpi),
              int((int64_t(bounds.Height()) * 72 + dpi / 2) / dpi)};
    }
  }
  return {std::max(size.cx, minimum), std::max(size.cy, minimum)};
}

Qel::CRect CPictureLayoutControl::GetScaledRect() { return FieldInflatedByTextMargin(CLayoutControl::GetScaledRect()); }

void CPictureLayoutControl::PaintContent(Wex::CDC* dc) {
  CScaledView* view = GetScaledView();
  if (!view) Qel::GenerateInternalError();
  const Qel::CRect r(Qel::CPoint(0, 0), GetScaledRect().Size());
  CClippingRegionSwitcher clip(dc, r.left, r.top, r.right, r.bottom, false);
  if (!m_node) return;
  const Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks = m_node->GetBlocks();
  if (blocks.empty() || !blocks[0]) return;
  Qel::CPtr<IPageTemplate> page = blocks[0]->GetPageTemplate();
  if (!page) return;
  const QImage image = page->GetImageHolder(IHK_Primary);
  if (image.isNull()) return;
  Qel::CRect bounds;
  for (const Qel::CRect& region : blocks[0]->GetRegion()) bounds.UnionRect(bounds, region);
  // The region may reach beyond the image; only the part inside it is drawn, and nothing when no
  // part remains.
  bounds.IntersectRect(bounds, Qel::CRect(0, 0, image.width(), image.height()));
  if (bounds.IsRectEmpty()) return;
  const Qel::CSize margin = GetFieldTextMargin();
  const Qel::CSize target(r.Width() - 2 * margin.cx, r.Height() - 2 * margin.cy);
  if (target.cx <= 0 || target.cy <= 0) return;
  // The part is stretched to the control's shape, so resizing the field may distort the picture.
  const QImage part = image.copy(bounds.Q()).scaled(target.Q(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  dc->DrawImage(margin.cx, margin.cy, part);
}

Wex::COLORREF CPictureLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

Qel::CPtr<IFormControl> CPictureLayoutControl::CreateFormControl(IFormControls* controls) {
  return FieldAddControl(controls, FCK_Picture, GetRect(), m_key);
}

Qel::CSize CTableLayoutControl::GetContentSize() {
  const Qel::CSize e = MeasureSpace();
  return {288, 4 * e.cy};
}

void CTableLayoutControl::PaintContent(Wex::CDC* dc) {
  CScaledView* view = GetScaledView();
  if (!view) Qel::GenerateInternalError();
  const Qel::CRect rect(Qel::CPoint(0, 0), GetScaledRect().Size());
  const Qel::rational zoom = view->GetScreenDeviceScale();
  Wex::HFONT font = CreateScaledFont(GetFontDescription(), zoom.Numerator(), zoom.Denominator());
  CDCCustomizer customizer(dc);
  customizer.SelectObject(font);
  // Read after the font is selected, because the header is as high as a line of that font.
  const int h = dc->GetTextHeight();
  CClippingRegionSwitcher clip(dc, rect.left, rect.top, rect.right, rect.bottom, false);
  dc->FillSolidRect({0, 0, rect.Width(), h}, Wex::GetSysColor(Wex::COLOR_3DFACE));
  if (!m_node || !m_children) return;
  Wex::HPEN black = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::RGB(0, 0, 0));
  Wex::HPEN light = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::GetSysColor(Wex::COLOR_3DHIGHLIGHT));
  Wex::HPEN shadow = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::GetSysColor(Wex::COLOR_3DSHADOW));
  customizer.SetTextColor(Wex::RGB(0, 0, 0));
  customizer.SetBkMode(Wex::TRANSPARENT);
  Wex::HPEN before = dc->SelectObject(light);
  int x = 0;
  for (int i = 0; i < m_children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> column = m_children->GetAt(i);
    // A hidden column is skipped before x advances, so it leaves no gap in the header.
    if (!IsNodeShownOnForm(column.Get())) continue;
    Qel::CUnicodeString text = column->GetTitle();
    if (text.IsEmpty()) text = column->GetName();
    const Qel::CSize e = MeasureTextExtent(text, font);
    const int w = e.cx + 2 * Wex::GetSystemMetrics(Wex::SM_CXEDGE);
    dc->SelectObject(light);
    dc->MoveTo(x, h - 1);
    dc->LineTo(x, 0);
    dc->LineTo(x + w, 0);
    dc->SelectObject(black);
    dc->LineTo(x + w, h - 1);
    // LineTo leaves out its end point; ending at x - 1 still paints the pixel at x.
    dc->LineTo(x - 1, h - 1);
    Qel::CRect cell(x, 0, x + w, e.cy);
    dc->DrawText(text, &cell, Wex::DT_CENTER | Wex::DT_VCENTER | Wex::DT_SINGLELINE | Wex::DT_NOPREFIX);
    x += w;
    dc->SelectObject(shadow);
    dc->MoveTo(x, h);
    dc->LineTo(x, rect.bottom);
    // Steps past the separator: a text 40 wide with edges of 2 gives a cell of 44, the separator
    // at 44 and the next cell at 45.
    x += 1;
  }
  // The earlier pen goes back first, since a pen must not be deleted while it is selected.
  dc->SelectObject(before);
  Wex::DeleteObject(black);
  Wex::DeleteObject(light);
  Wex::DeleteObject(shadow);
}

Wex::COLORREF CTableLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

Qel::CPtr<IFormControl> CTableLayoutControl::CreateFormControl(IFormControls* controls) {
  return FieldAddControl(controls, FCK_Table, GetRect(), m_key);
}
