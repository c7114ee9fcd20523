// The definition's export profiles from the editor's Definition menu.

#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "QelError.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

void CDocumentTemplateFrame::EditExportSettings() {
  if (!m_definition || IsTesting()) return;
  // Profiles the engine refuses to read (a damaged stored list) are reported before any sheet opens over them.
  try {
    m_definition->GetExportProfiles()->GetCount();
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    e.Warning();
    return;
  }
  // Everything is written by the sheet itself on OK or Apply; its result tells nothing more.
  CDocumentTemplateExportDialog sheet(m_definition.Get(), m_undoStack.Get());
  sheet.DoModal(GetSafeHwnd());
}
