// Definition ▸ Update Flexible Descriptions: the dialog over every section of the edited definition.

#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

using namespace FormsController;

namespace {

// Picks the sections out of the definition's nodes, in node order; nodes of other kinds fail the
// cast and are skipped.
Qel::CArray<Qel::CPtr<ISectionTemplate>> FlexibleDescriptionSections(IDocumentTemplate* definition) {
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  const Qel::CPtr<ITemplateNodes> nodes = definition ? definition->GetTemplateNodes() : nullptr;
  // A null definition leaves nodes null, so the loop never runs and the result is empty.
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (auto* section = dynamic_cast<ISectionTemplate*>(node.Get()))
      sections.push_back(Qel::CPtr<ISectionTemplate>(section));
  }
  return sections;
}

}  // namespace

void CDocumentTemplateFrame::OnUpdateFlexibleDescriptions() {
  const Qel::CArray<Qel::CPtr<ISectionTemplate>> sections = FlexibleDescriptionSections(m_definition.Get());
  // No definition, or one without sections, ends the command before a dialog is built.
  if (sections.empty()) return;
  CUpdateFlexibleDescriptionsDlg dialog(GetSafeHwnd(), sections);
  dialog.DoModal();
}

// Collects the sections afresh at each update, so the command's state follows added and removed
// sections with nothing cached.
void CDocumentTemplateFrame::OnUpdateUpdateFlexibleDescriptions(Wex::CCmdUI* ui) {
  ui->Enable(!FlexibleDescriptionSections(m_definition.Get()).empty());
}
