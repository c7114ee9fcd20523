// Trying the definition on its own test document: the engine prepares it from the definition's page template
// images, and the program's document frame shows it in place of the definition's explorer until the test ends.

#include "DocumentEditor/ErrorView.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Check/DefinitionCheck.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "WexApp.h"

#include <optional>

using namespace FormsController;

namespace {

// The test document as the batch item it is (an internal error otherwise).
Qel::CPtr<IBatchItem> TestDocumentItem(IDocumentTemplate* definition) {
  const Qel::CPtr<IDocument> document = definition->GetTestDocument();
  auto* item = dynamic_cast<IBatchItem*>(document.Get());
  if (!item) Qel::GenerateInternalError();
  return Qel::CPtr<IBatchItem>(item);
}

}  // namespace

void CDocumentTemplateFrame::OnUpdateTestDocument(Wex::CCmdUI* ui) {
  ui->Enable(bool(m_definition) && m_explorerFrame != nullptr && !IsTesting());
}

void CDocumentTemplateFrame::OnUpdateNavigateTest(Wex::CCmdUI* ui) { ui->Enable(IsTesting()); }

void CDocumentTemplateFrame::InstallTestDocumentAccelerators() {
  for (const char* key :
       {"1051", "IDR_PM_STANDARD", "IDR_PM_TEMPLATE_LAYOUT_VIEW", "IDR_VER_NAVIGATION", "IDR_PM_TESTBATCH"})
    RemoveAccelerators(key);
  AddAccelerators("IDR_PM_STANDARD");
  AddAccelerators("IDR_VER_NAVIGATION");
}

void CDocumentTemplateFrame::TestDocument() {
  if (!m_definition || !m_explorerFrame || IsTesting()) return;
  // The explorer's property sheet works on the definition: it goes before the test takes the work area.
  if (m_explorerFrame->IsPropertiesDialogVisible() && !m_explorerFrame->ClosePropertiesDialog()) return;
  SetFocus();
  {
    std::optional<Wex::CWaitCursor> wait(std::in_place, Qel::GetMessageText("MSH_SH_PREPARING_TEST_DOCUMENT"), this);
    if (!TestDocumentItem(m_definition.Get())->IsProcessed()) {
      Qel::CArray<Qel::CUnicodeString> errors, warnings, handprint;
      CheckHandprintedSupport(m_definition.Get(), nullptr, handprint);
      m_definition->PrepareTestDocument(errors, warnings);
      for (int i = handprint.GetSize() - 1; i >= 0; --i) warnings.InsertAt(0, handprint[i]);
      if (GetWorkAreaWindow() == m_explorerFrame && (!errors.empty() || !warnings.empty()))
        m_explorerFrame->ShowCheckResults(errors, warnings);
      if (!TestDocumentItem(m_definition.Get())->IsProcessed()) {
        wait.reset();
        Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_RUN_TEST_DOCUMENT"), Qel::MB_OK | Qel::MB_ICONERROR, {},
                         GetSafeHwnd());
        return;
      }
    }
  }
  auto* frame = new CDocumentFrame(GetSafeHwnd(), nullptr);  // deletes itself with its window
  if (!frame->IsWindow()) {
    delete frame;
    Qel::GenerateInternalError();
  }
  m_testDocument = frame;
  if (!frame->ShowDocument(m_definition->GetTestDocument().Get(), false)) {
    DestroyTestDocument(true);
    return;
  }
  UpdateWorkArea();
  InstallTestDocumentAccelerators();
  frame->SetFocus();
}

void CDocumentTemplateFrame::DestroyTestDocument(bool backToEditing) {
  CDocumentFrame* frame = m_testDocument;
  if (!frame) return;
  if (GetWorkAreaWindow() == frame) SetWorkAreaWindow(nullptr);
  // The test lasts until its window is gone: a field edit it writes as it goes selects the test's objects, which the
  // definition's explorer does not show.
  if (frame->IsWindow())
    frame->DestroyWindow();
  else
    delete frame;
  m_testDocument = nullptr;
  if (!backToEditing) return;
  UpdateWorkArea();
  InstallAccelerators(false);
}

void CDocumentTemplateFrame::NavigateTestDocument(Wex::UINT id) {
  CDocumentFrame* frame = m_testDocument;
  // A test batch's window takes these commands itself; only a test document is served here.
  if (!frame && m_testBatch) return;
  if (!frame) Qel::GenerateInternalError();
  CErrorView* errors = frame->GetErrorView();
  switch (id) {
  case ID_NEXT_ERROR_OR_FIELD:
  case ID_PREVIOUS_ERROR_OR_FIELD: {
    const bool forward = id == ID_NEXT_ERROR_OR_FIELD;
    // Fields first while no entry of the error list is chosen; the list once the fields give out.
    if ((!errors || errors->GetCurrentItem() < 0) && frame->GoToNextOrPreviousField(forward, false)) return;
    if (errors) errors->GoToError(forward, true);
    return;
  }
  case ID_NEXT_FIELD:
  case ID_PREVIOUS_FIELD:
    frame->GoToNextOrPreviousField(id == ID_NEXT_FIELD, false);
    return;
  case ID_NEXT_ERROR:
  case ID_PREVIOUS_ERROR:
    if (errors) errors->GoToError(id == ID_NEXT_ERROR, false);
    return;
  default:
    Qel::GenerateInternalError();
  }
}
