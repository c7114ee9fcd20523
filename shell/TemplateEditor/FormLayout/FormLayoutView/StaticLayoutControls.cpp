#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"

#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"

using namespace FormsController;

CStaticTextLayoutControl::CStaticTextLayoutControl(int fieldKey, IFormControl* formControl)
    : CLayoutControl(formControl ? formControl->GetKey() : CaptionKeyOf(fieldKey), formControl),
      m_fieldKey(fieldKey) {}
CStaticTextLayoutControl::~CStaticTextLayoutControl() = default;
Qel::CSize CStaticTextLayoutControl::GetContentSize() { return {}; }
CFontDescription CStaticTextLayoutControl::GetFontDescription() { return {}; }
std::unique_ptr<CClickOperation> CStaticTextLayoutControl::CreateClickOperation(const Qel::CPoint& p, unsigned f) {
  return CLayoutControl::CreateClickOperation(p, f);
}
std::unique_ptr<CDragOperation> CStaticTextLayoutControl::CreateDragOperation(const Qel::CPoint& p, unsigned f) {
  return CLayoutControl::CreateDragOperation(p, f);
}
void CStaticTextLayoutControl::PaintContent(Wex::CDC*) {}
Qel::CPtr<IFormControl> CStaticTextLayoutControl::CreateFormControl(IFormControls*) { return nullptr; }
void CStaticTextLayoutControl::OnAttach(IFormControl*) {}
void CStaticTextLayoutControl::SyncFromEngine() { CLayoutControl::SyncFromEngine(); }
void CStaticTextLayoutControl::OnDetach() { CLayoutControl::OnDetach(); }
CFieldLayoutControl* CStaticTextLayoutControl::GetFieldControl() { return m_fieldControl; }
Qel::CUnicodeString CStaticTextLayoutControl::GetText() { return m_ownText; }
void CStaticTextLayoutControl::SetText(const Qel::CUnicodeString& text) { m_ownText = text; }
IDocumentTemplate* CStaticTextLayoutControl::GetCaptionTemplate() { return m_documentTemplate; }
bool CStaticTextLayoutControl::IsUndoStackBusy() { return false; }
