#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"

#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"

using namespace FormsController;

bool IsNodeShownOnForm(ITemplateNode* node) { return node && !node->IsDeleted() && node->IsShownOnForm(); }
Qel::CArray<Qel::CPtr<ITemplateNode>> GetNodeInstances(ITemplateNode*) { return {}; }
bool IsRepeatingRoot(ITemplateNode*) { return false; }
void CollectControlsOfNodes(CLayoutControl*, const Qel::CArray<Qel::CPtr<ITemplateNode>>&,
                            Qel::CArray<CFieldLayoutControl*>&) {}

CControlInstancesViewer::CControlInstancesViewer(CFieldLayoutControl* owner) : m_owner(owner) {}
CControlInstancesViewer::~CControlInstancesViewer() = default;
void CControlInstancesViewer::OnInstancesChanged() {}
int CControlInstancesViewer::GetInstanceCount() const { return 0; }
Qel::CSize CControlInstancesViewer::GetInstancesSize(Qel::CSize contentSize) const { return contentSize; }

CFieldLayoutControl::CFieldLayoutControl(ITemplateNode* node, ITemplateNodes* children, IFormControl* formControl)
    : CLayoutControl(node ? LayoutKeyOfNode(node) : formControl->GetKey(), formControl),
      m_node(node),
      m_children(children),
      m_nodesSink(new CLayoutSinkForwarder<ITemplateNode>(this)) {}
CFieldLayoutControl::~CFieldLayoutControl() { m_nodesSink->Detach(); }
Qel::CSize CFieldLayoutControl::GetRequiredSize() { return GetContentSize(); }
CFontDescription CFieldLayoutControl::GetFontDescription() { return {}; }
CLayoutControl* CFieldLayoutControl::GetCaptionControl() { return nullptr; }
void CFieldLayoutControl::Paint(Wex::CDC* dc) { PaintPlain(dc); }
void CFieldLayoutControl::OnControlsAdded(Qel::IObject* source, const CFormControls& controls) {
  CLayoutControl::OnControlsAdded(source, controls);
}
void CFieldLayoutControl::SetNode(ITemplateNode*) {}
void CFieldLayoutControl::SetCaptionText(const Qel::CUnicodeString& text) { m_captionText = text; }
bool CFieldLayoutControl::UpdateCaptionText() { return false; }
IDocumentTemplate* CFieldLayoutControl::GetDocumentTemplate() { return m_documentTemplate; }
void CFieldLayoutControl::SubscribeToChildren(ITemplateNodes*) {}
void CFieldLayoutControl::SortChildrenByNodes() {}
bool CFieldLayoutControl::UpdateInstancesViewer() { return false; }
void CFieldLayoutControl::InvalidateInInstances(Qel::CRect) {}
CFieldLayoutControl* CFieldLayoutControl::FindControlForNode(ITemplateNode*, bool) { return nullptr; }
void CFieldLayoutControl::OnNodesAdded(Qel::IObject*, const CNodes&) {}
void CFieldLayoutControl::OnNodesChanged(Qel::IObject*, const CNodes&) {}
void CFieldLayoutControl::OnNodesRemoved(Qel::IObject*, const CNodes&) {}
Qel::CUnicodeString CFieldLayoutControl::ReadNodeCaption() const { return {}; }
void CFieldLayoutControl::PaintPlain(Wex::CDC* dc) { CLayoutControl::Paint(dc); }
Qel::CSize CFieldLayoutControl::MeasureSpace() { return {}; }

Qel::CSize CTextLayoutControl::GetContentSize() { return {}; }
Qel::CSize CTextLayoutControl::GetMinSize() { return {}; }
Qel::CRect CTextLayoutControl::GetScaledRect() { return CLayoutControl::GetScaledRect(); }
Wex::COLORREF CTextLayoutControl::GetBackgroundColor() const { return 0; }
Qel::CPtr<IFormControl> CTextLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }

Qel::CSize CCheckmarkLayoutControl::GetContentSize() { return {}; }
Qel::CRect CCheckmarkLayoutControl::GetScaledRect() { return CLayoutControl::GetScaledRect(); }
void CCheckmarkLayoutControl::PaintContent(Wex::CDC*) {}
Wex::COLORREF CCheckmarkLayoutControl::GetBackgroundColor() const { return 0; }
Qel::CPtr<IFormControl> CCheckmarkLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }

Qel::CSize CRadiogroupLayoutControl::GetContentSize() { return {}; }
Qel::CSize CRadiogroupLayoutControl::GetMinSize() { return {}; }
Qel::CRect CRadiogroupLayoutControl::GetScaledRect() { return CLayoutControl::GetScaledRect(); }
void CRadiogroupLayoutControl::PaintContent(Wex::CDC*) {}
Wex::COLORREF CRadiogroupLayoutControl::GetBackgroundColor() const { return 0; }
Qel::CPtr<IFormControl> CRadiogroupLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }

Qel::CSize CPictureLayoutControl::GetContentSize() { return {}; }
Qel::CRect CPictureLayoutControl::GetScaledRect() { return CLayoutControl::GetScaledRect(); }
void CPictureLayoutControl::PaintContent(Wex::CDC*) {}
Wex::COLORREF CPictureLayoutControl::GetBackgroundColor() const { return 0; }
Qel::CPtr<IFormControl> CPictureLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }

Qel::CSize CTableLayoutControl::GetContentSize() { return {}; }
void CTableLayoutControl::PaintContent(Wex::CDC*) {}
Wex::COLORREF CTableLayoutControl::GetBackgroundColor() const { return 0; }
Qel::CPtr<IFormControl> CTableLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }
