#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"

#include "QelError.h"

using namespace FormsController;

CMainLayoutControl::CMainLayoutControl(IDocumentTemplate* definition)
    : CFieldLayoutControl(nullptr, nullptr, nullptr), m_definition(definition) {}
CMainLayoutControl::~CMainLayoutControl() = default;
std::unique_ptr<CLayoutControl> CMainLayoutControl::CreateChildControl(IFormControl*) { return nullptr; }
Qel::CPtr<IFormControl> CMainLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }
CLayoutControl* CMainLayoutControl::CreateChildForNode(ITemplateNode*, IFormControl*) { return nullptr; }
CSubFormLayoutControl* CMainLayoutControl::FindSectionControl(ITemplateNode*) const { return nullptr; }
void CMainLayoutControl::OnDefaultStyleChanged() {}
void CMainLayoutControl::ApplyStyleChange(IDocumentTemplate*, CLayoutControl*) {}
