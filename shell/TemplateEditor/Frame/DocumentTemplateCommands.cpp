// The definition editor's own commands beyond saving and closing: the definition's property sheet, the tool bands,
// help and feedback, and trying the definition on a test batch.

#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Services/CommandHiding.h"
#include "Services/ApplicationServices.h"
#include "Services/MainFrameTasks.h"
#include "Services/StartupServices.h"
#include "Services/StationState.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "WexHtmlHelp.h"

#include <QUrl>

using namespace FormsController;

namespace {

IProject* ProjectOfDefinition(IDocumentTemplate* definition) {
  auto* definitions = definition ? dynamic_cast<IDocumentTemplatesDB*>(definition->GetDatabase().Get()) : nullptr;
  if (!definitions) return nullptr;
  const Qel::CPtr<Qel::IObject> owner = definitions->GetOwner();
  return dynamic_cast<IProject*>(owner.Get());
}

}  // namespace

// ---- accelerators

void CDocumentTemplateFrame::InstallAccelerators(bool testBatch) {
  for (const char* key :
       {"1051", "IDR_PM_STANDARD", "IDR_PM_TEMPLATE_LAYOUT_VIEW", "IDR_VER_NAVIGATION", "IDR_PM_TESTBATCH"})
    RemoveAccelerators(key);
  if (testBatch) {
    AddAccelerators("IDR_PM_STANDARD");
    AddAccelerators("IDR_VER_NAVIGATION");
    AddAccelerators("IDR_PM_TESTBATCH");
    return;
  }
  AddAccelerators("1051");
  AddAccelerators("IDR_PM_STANDARD");
  AddAccelerators("IDR_PM_TEMPLATE_LAYOUT_VIEW");
}

// ---- definition-wide commands

void CDocumentTemplateFrame::OnUpdateNoTest(Wex::CCmdUI* ui) { ui->Enable(bool(m_definition) && !IsTesting()); }

void CDocumentTemplateFrame::OnProperties() {
  if (!m_definition || IsTesting()) return;
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects{Qel::CPtr<Qel::IObject>(m_definition.Get())};
  CSettingsDialog sheet(objects, false, m_undoStack.Get());
  if (sheet.GetPageCount() == 0) return;
  sheet.DoModal(GetSafeHwnd());
}

namespace {

// The bands the user shows and hides: the standard tool bar and the section switcher. The leave-test bar follows
// the tests alone.
int ToggledBand(Wex::UINT id) {
  switch (id) {
  case CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR:
    return CDocumentTemplateToolsRebar::BAND_STANDARD;
  case CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR:
    return CDocumentTemplateToolsRebar::BAND_SECTIONS;
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

void CDocumentTemplateFrame::OnToggleBand(Wex::UINT id) {
  // A test hides the section switcher and brings it back at its end; meanwhile it stays as the test put it.
  if (id == ID_TOGGLE_SECTIONS_BAR && IsTesting()) return;
  m_toolsRebar.ToggleBand(ToggledBand(id));
  RequestLayout();
}

void CDocumentTemplateFrame::OnUpdateToggleBand(Wex::CCmdUI* ui) {
  const int band = ToggledBand(ui->m_nID);
  ui->Enable(band != CDocumentTemplateToolsRebar::BAND_SECTIONS || !IsTesting());
  ui->SetCheck(m_toolsRebar.IsWindow() && m_toolsRebar.IsBandShown(band) ? 1 : 0);
}

void CDocumentTemplateFrame::OnUpdateEmptyPane(Wex::CCmdUI* ui) { ui->SetText({}); }

// ---- help and feedback

void CDocumentTemplateFrame::OnUpdateShellCommand(Wex::CCmdUI* ui) {
  // An editor outside a station's run (made on its own) hides nothing.
  ui->Enable(!HasStationState() || !IsShellCommandHidden(ui->m_nID));
}

void CDocumentTemplateFrame::OnHelp() {
  Wex::CHtmlHelp* help = Wex::CHtmlHelp::GetCurrentHelp();
  if (!help) return;
  CheckHelpShown(*help, help->DisplayTopic(GetSafeHwnd(), GetHelpTopic()));
}

void CDocumentTemplateFrame::OnFeedback() {
  // The address comes from the program's texts with its parts filled in.
  OpenWebPage(QUrl(BuildFeedbackUrl("QV template editor").Q()));
}

// ---- test batch

void CDocumentTemplateFrame::OnUpdateTestBatch(Wex::CCmdUI* ui) {
  ui->Enable(bool(m_definition) && !GetTestDocumentFrame());
}

void CDocumentTemplateFrame::OnUpdateCloseTestBatch(Wex::CCmdUI* ui) { ui->Enable(m_testBatch != nullptr); }

void CDocumentTemplateFrame::OnUpdateLeaveTest(Wex::CCmdUI* ui) {
  ui->Enable(m_testBatch != nullptr || GetTestDocumentFrame() != nullptr);
}

void CDocumentTemplateFrame::TestBatch() {
  if (!m_definition) return;
  if (m_definition->IsDisabled()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_IS_DISABLED"), 0, {}, GetSafeHwnd());
    return;
  }
  IProject* project = ProjectOfDefinition(m_definition.Get());
  if (!project) Qel::GenerateInternalError();
  // Before work on the server: the verifier station's ticket is renewed.
  if (auto* host = dynamic_cast<CMainFrameTasks::IHost*>(Wex::CWindow::FromHandlePermanent(Qel::GetMainWindow())))
    host->RefreshServerSession();
  CChooseTestBatchDialog dialog(project, m_definition->GetIdentity(), GetSafeHwnd());
  if (dialog.exec() != QDialog::Accepted) return;
  const Qel::CPtr<IBatch> batch = dialog.GetBatch();
  if (!batch) Qel::GenerateInternalError();
  if (m_testBatch && m_testBatch->GetBatch() == batch.Get()) return;
  // The shown test batch's document, then the definition: what is unsaved is asked about first.
  if (m_testBatch) {
    CDocumentFrame* document = m_testBatch->GetDocumentFrame();
    if (document && document->IsDocumentModified() && !document->AskSaveChanges(true)) return;
  }
  if (!QuerySaveChanges()) return;
  // Saving may have stored an invalid definition disabled.
  if (m_definition->IsDisabled()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_OPEN_TEST_BATCH_FOR_DISABLED_TEMPLATE"), 0, {}, GetSafeHwnd());
    return;
  }
  // The explorer's property sheet works on the definition: it goes before the test batch takes the work area.
  if (m_explorerFrame && m_explorerFrame->IsPropertiesDialogVisible() && !m_explorerFrame->ClosePropertiesDialog())
    return;
  auto* frame = new CBatchExplorerFrame(batch.Get(), true);
  if (m_testBatch) {
    CBatchExplorerFrame* previous = std::exchange(m_testBatch, nullptr);
    if (GetWorkAreaWindow() == previous) SetWorkAreaWindow(nullptr);
    previous->DestroyWindow();
    delete previous;
  } else {
    InstallAccelerators(true);
  }
  m_testBatch = frame;
  if (!frame->CreateAndArrange(GetSafeHwnd())) {
    m_testBatch = nullptr;
    delete frame;
    InstallAccelerators(false);
    Qel::GenerateInternalError();
  }
  UpdateWorkArea();
  frame->SetFocus();
}

void CDocumentTemplateFrame::CloseTestBatch() {
  if (!m_testBatch) Qel::GenerateInternalError();
  // The editor owns the frame: it is deleted here once its window agreed to go.
  m_testBatch->SendCloseMessage();
  if (m_testBatch->IsWindow()) return;
  ForgetClosedTestBatch();
}

void CDocumentTemplateFrame::ForgetClosedTestBatch() {
  CBatchExplorerFrame* frame = std::exchange(m_testBatch, nullptr);
  if (GetWorkAreaWindow() == frame) SetWorkAreaWindow(nullptr);
  delete frame;
  UpdateWorkArea();
  InstallAccelerators(false);
}

void CDocumentTemplateFrame::CloseTestMode() {
  if (m_testBatch) {
    CloseTestBatch();
    return;
  }
  if (!m_testDocument) Qel::GenerateInternalError();
  DestroyTestDocument(true);
}

void CDocumentTemplateFrame::DestroyTestBatch() {
  if (!m_testBatch) Qel::GenerateInternalError();
  CBatchExplorerFrame* frame = std::exchange(m_testBatch, nullptr);
  if (GetWorkAreaWindow() == frame) SetWorkAreaWindow(nullptr);
  if (frame->IsWindow()) frame->DestroyWindow();
  delete frame;
  UpdateWorkArea();
  InstallAccelerators(false);
}

bool CDocumentTemplateFrame::IsTestBatchDocumentModified() const {
  if (!m_testBatch) Qel::GenerateInternalError();
  CDocumentFrame* document = m_testBatch->GetDocumentFrame();
  return document && document->IsDocumentModified();
}

bool CDocumentTemplateFrame::SaveTestBatchDocument() {
  if (!m_testBatch) Qel::GenerateInternalError();
  CDocumentFrame* document = m_testBatch->GetDocumentFrame();
  if (!document) Qel::GenerateInternalError();
  return document->SaveData();
}
