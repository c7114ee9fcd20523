#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"

#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "TemplateEditor/FormLayout/VantoDataFormManager.h"

using namespace FormsController;

CSubFormLayoutControl::CSubFormLayoutControl(ITemplateNode* node, ITemplateNodes* children, IFormControl* formControl)
    : CFieldLayoutControl(node, children, formControl) {}
CSubFormLayoutControl::~CSubFormLayoutControl() = default;
Qel::CSize CSubFormLayoutControl::GetContentSize() { return CLayoutControl::GetContentSize(); }
void CSubFormLayoutControl::UpdateLayout() { CLayoutControl::UpdateLayout(); }
std::unique_ptr<CLayoutControl> CSubFormLayoutControl::CreateChildControl(IFormControl*) { return nullptr; }
Qel::CPtr<IFormControl> CSubFormLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }
void CSubFormLayoutControl::OnAttach(IFormControl*) {}
void CSubFormLayoutControl::SyncFromEngine() { CLayoutControl::SyncFromEngine(); }
void CSubFormLayoutControl::OnDetach() { CLayoutControl::OnDetach(); }
void CSubFormLayoutControl::OnChildBoundsChanged(CLayoutControl*, Qel::CSize) {}
bool CSubFormLayoutControl::WritesChildRectsToEngine() { return false; }
void CSubFormLayoutControl::ConvertToDesignerForm() {}
void CSubFormLayoutControl::RebuildChildren() {}
CLayoutControl* CSubFormLayoutControl::CreateChildForNode(ITemplateNode*, IFormControl*) { return nullptr; }
void CSubFormLayoutControl::OnNodesAdded(Qel::IObject*, const CNodes&) {}
void CSubFormLayoutControl::OnNodesRemoved(Qel::IObject*, const CNodes&) {}
void CSubFormLayoutControl::SubscribeToControls(IFormControls*) {}
void CSubFormLayoutControl::UpdateControlsSubscription() {}
std::unique_ptr<CVantoDataFormManager> CSubFormLayoutControl::CreateArrangement() { return nullptr; }
int CSubFormLayoutControl::GetMaxCaptionWidth() { return 0; }
void CSubFormLayoutControl::ApplyDefaultArrangement() {}
void CSubFormLayoutControl::ResetToDefaultArrangement() {}
void CSubFormLayoutControl::RemoveChildControl(CLayoutControl*) {}
void CSubFormLayoutControl::AddNodeControl(ITemplateNode*) {}
void CSubFormLayoutControl::CreateChildrenFromEngineControls() {}
void CSubFormLayoutControl::CreateChildrenFromNodes() {}
void CSubFormLayoutControl::RemoveAllEngineControls() {}
bool CSubFormLayoutControl::IsUndoStackBusy() { return false; }
