// The main frame's work-area operations: a batch, the batch list, a received task, the server's queues, one
// queue and the empty work area, each with the bookkeeping that follows a successful switch.

#include "Explorer/Base/ExplorerFrame.h"
#include "Frame/MainFrameCommandIds.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "QelSetup.h"
#include "WexApp.h"

#include <QCheckBox>
#include <QMessageBox>

namespace {

constexpr Wex::UINT ID_SEND_TO_STAGE = 41113;
constexpr Wex::UINT ID_CREATE_TASK = 41123;

const char* const autoTaskReceiveSection = "Shell\\Options\\AutoTaskReceive";

}  // namespace

bool CMainFrame::ShowEmptyWorkArea() {
  CEmptyWorkAreaCtrl control;
  return SetWorkArea(&control);
}

void CMainFrame::OpenBatch(FormsController::IBatch* batch) {
  QEL_ASSERT(batch != nullptr);
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_BATCH"), this);
  CBatchWorkAreaCtrl control(batch);
  if (!SetWorkArea(&control)) return;
  m_tasks.SetQueueStage(-1);
  m_project->SetCurrentBatch(batch);
}

void CMainFrame::ShowBatchListWorkArea(bool testBatches) {
  QEL_ASSERT(m_project != nullptr);
  CBatchesWorkAreaCtrl control(m_project->GetWorkspace(), testBatches);
  if (!SetWorkArea(&control)) {
    // Until the project explorer is part of the program the project shows the plain work area.
    if (!HasWorkAreaFrameMaker(WAK_Batches)) {
      if (ShowEmptyWorkArea()) m_project->SetCurrentBatch(nullptr);
    }
    return;
  }
  m_tasks.SetQueueStage(-1);
  m_project->SetCurrentBatch(nullptr);
  if (GetLumoApp().GetStationType() == ST_Validator) {
    const Qel::CUnicodeString text = Qel::GetMessageText("MSG_SH_CREATE_TASK_PROMPT");
    ReplaceCommand(ID_SEND_TO_STAGE, ID_CREATE_TASK, text);
    ReplaceCommand(ID_SEND_TO_EXCEPTIONS, ID_CREATE_TASK, text);
  }
}

bool CMainFrame::OnShowBatchList(Wex::UINT id) {
  QEL_ASSERT(m_project != nullptr);
  const Qel::CPtr<FormsController::IBatch> kept(m_project->GetCurrentBatch());
  CBatchesWorkAreaCtrl control(m_project->GetWorkspace(), id == ID_TEST_BATCH_LIST);
  if (SetWorkArea(&control)) {
    m_project->SetCurrentBatch(nullptr);
    if (kept && !kept->IsDeleted()) {
      auto* explorer = dynamic_cast<CExplorerFrame*>(GetWorkAreaWindow());
      if (!explorer) Qel::GenerateInternalError();
      explorer->ShowObject(kept.Get());
    }
    if (GetLumoApp().GetStationType() == ST_Validator) {
      const Qel::CUnicodeString text = Qel::GetMessageText("MSG_SH_CREATE_TASK_PROMPT");
      ReplaceCommand(ID_SEND_TO_STAGE, ID_CREATE_TASK, text);
      ReplaceCommand(ID_SEND_TO_EXCEPTIONS, ID_CREATE_TASK, text);
    }
  }
  return true;
}

bool CMainFrame::ShowTaskWorkArea(FormsController::IEnterpriseTask* task) {
  QEL_ASSERT(m_project != nullptr);
  if (!HasWorkAreaFrameMaker(WAK_Task)) {
    // Without the task explorer the task stays held in the plain work area: the station keeps it until the
    // user gives it back with the cancel command, so no task is lost to a window that cannot show it.
    if (!ShowEmptyWorkArea()) return false;
    m_tasks.HoldTask(task);
    m_project->SetCurrentBatch(nullptr);
    return true;
  }
  CTaskWorkAreaCtrl control(task);
  if (!SetWorkArea(&control)) return false;
  m_tasks.HoldTask(task);
  FormsController::IBatch* batch = nullptr;
  if (auto* explorer = dynamic_cast<CExplorerFrame*>(GetWorkAreaWindow()))
    batch = dynamic_cast<FormsController::IBatch*>(explorer->GetRootObject().Get());
  m_project->SetCurrentBatch(batch);
  return true;
}

Qel::CPtr<FormsController::IServerTaskManager> CMainFrame::GetTaskManager() {
  CServerSession* session = m_project ? m_project->GetServerSession() : nullptr;
  if (!session || !session->GetConnection()) return nullptr;
  return session->GetConnection()->GetTaskManager();
}

FormsController::IProject* CMainFrame::GetWorkspace() { return m_project ? m_project->GetWorkspace() : nullptr; }

bool CMainFrame::IsQueuesWorkArea() {
  if (IWorkAreaFrame* frame = GetWorkAreaFrame(GetWorkAreaWindow())) return frame->GetWorkAreaKind() == WAK_Queues;
  return m_showsQueues;
}

bool CMainFrame::ShowQueuesWorkArea() {
  const Qel::CPtr<FormsController::IServerTaskManager> manager = GetTaskManager();
  CQueuesWorkAreaCtrl control(manager.Get());
  if (!SetWorkArea(&control)) {
    if (!control.FoundNoFrame()) return false;
    // No queues explorer for this project (a project without a server has no queues to list): the plain work area
    // stands in, and the station's bookkeeping goes on as with the queues.
    if (!ShowEmptyWorkArea()) return false;
    m_showsQueues = true;
  }
  m_tasks.SetQueueStage(-1);
  m_tasks.HoldTask(nullptr);
  RetitleSendCommand();
  return true;
}

void CMainFrame::RetitleSendCommand() {
  switch (GetLumoApp().GetUserRole()) {
  case UR_SeniorCorrector: {
    const Qel::CUnicodeString text = Qel::GetMessageText("MSG_SH_SEND_TO_STAGE_PROMPT");
    ReplaceCommand(ID_SEND_TO_EXCEPTIONS, ID_SEND_TO_STAGE, text);
    ReplaceCommand(ID_CREATE_TASK, ID_SEND_TO_STAGE, text);
    break;
  }
  case UR_Corrector:
  case UR_Verifier: {
    const Qel::CUnicodeString text = Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_PROMPT");
    ReplaceCommand(ID_SEND_TO_STAGE, ID_SEND_TO_EXCEPTIONS, text);
    ReplaceCommand(ID_CREATE_TASK, ID_SEND_TO_EXCEPTIONS, text);
    break;
  }
  default:
    break;
  }
}

bool CMainFrame::ShowQueueWorkArea(int stage) {
  const Qel::CPtr<FormsController::IServerTaskManager> manager = GetTaskManager();
  CQueueWorkAreaCtrl control(manager.Get(), stage);
  if (!SetWorkArea(&control)) {
    // Without a queue explorer for this project the user goes back to the queues, where the receiving goes on.
    return control.FoundNoFrame() && ShowQueuesWorkArea();
  }
  m_tasks.SetQueueStage(stage);
  m_tasks.HoldTask(nullptr);
  return true;
}

void CMainFrame::ShowAutoTaskReceiveNotice(const Qel::CUnicodeString& text) {
  Qel::CSetup<bool> show(autoTaskReceiveSection, "ShowAutoTaskReceiveConfirmationDialogs", true);
  if (!show.Get()) return;
  QMessageBox box(QMessageBox::Information, QString(), text.Q(), QMessageBox::Ok, GetSafeHwnd());
  auto* check = new QCheckBox(Qel::GetMessageText("MSG_SH_DO_NOT_SHOW_DIALOG_AGAIN").Q(), &box);
  box.setCheckBox(check);
  box.setWindowModality(Qt::WindowModal);
  Wex::CModalState modal(&box, GetSafeHwnd());
  box.exec();
  if (check->isChecked()) show.Set(false);
}

void CMainFrame::SetVerificationMode(int mode) {
  if (mode < MFM_Standard || mode > MFM_FieldVerification) Qel::GenerateInternalError();
  m_verificationMode = mode;
  // The heading names the group at hand while the person verifies, unless they hid the info bar.
  if (m_verificationHeading.IsWindow())
    m_verificationHeading.ShowWindow(
        mode != MFM_Standard && GetShellSettings().m_verificationSettings.ShowInfoBar ? Wex::SW_SHOW : Wex::SW_HIDE);
  if (m_noBars) {
    // Without bars only the keys change.
    InstallModeAccelerators(mode, this);
    return;
  }
  m_menuReBar.SetMode(mode);
  m_toolReBar.SetMode(mode);
  m_statusBar.SetMode(mode);
  DoRecalcLayout();
}
