// What the main frame lends its task receiving: the open project's task service, the wait-for-task dialog, the
// comment of a task sent to the exceptions, the server session and the task commands of the validator and
// verifier stations.

#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "Frame/WorkAreaCtrl.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QInputDialog>

namespace {

constexpr Wex::UINT ID_REFRESH_SERVER_LISTS = 40988;

// The display name of a processing stage: the stages this program knows by name, the others by number.
Qel::CUnicodeString GetQueueStageName(int stage) {
  switch (stage) {
  case -1:
    return {};
  case FormsController::kStageVerification:
    return Qel::GetMessageText("MSG_SH_QUEUE_VERIFICATION");
  case FormsController::kStageExceptions:
    return Qel::GetMessageText("MSG_SH_QUEUE_EXCEPTIONS");
  default:
    return Qel::CUnicodeString::FromInt(stage);
  }
}

}  // namespace

Qel::CUnicodeString CMainFrame::GetCurrentQueueName() {
  const Qel::CPtr<FormsController::IServerTaskManager> manager = GetTaskManager();
  if (!manager) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  const int stage = m_tasks.GetAutoReceiveQueueStage();
  for (const Qel::CPtr<FormsController::IEnterpriseQueue>& queue : manager->GetQueues(GetWorkspace())) {
    if (queue->GetStage() == stage) return GetQueueStageName(stage);
  }
  return Qel::GetMessageText("MSG_SH_QUEUE_ANY");
}

int CMainFrame::StartVerificationTask(FormsController::IEnterpriseTask* task) {
  // The verification window and the engine's verification session are not part of the program yet: the task
  // goes back to its queue at once for a station that can verify it, and the receiving stops so that it is not
  // taken again and again.
  try {
    GetTaskManager()->ReturnTask(task);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_VERIFICATION_NOT_AVAILABLE"), Qel::MB_OK | Qel::MB_ICONINFORMATION);
  return CMainFrameTasks::StopReceiving;
}

bool CMainFrame::WaitForTask(Qel::CPtr<FormsController::IEnterpriseTask>& task) {
  CWaitForTaskDlg dialog(
      GetCurrentQueueName(), [this] { return m_tasks.ReceiveTask(); }, [this] { RefreshServerLists(); });
  const bool ok = dialog.DoModal(GetSafeHwnd()) == Qel::IDOK;
  task = dialog.m_task;
  return ok;
}

bool CMainFrame::AskSendComment(Qel::CUnicodeString& comment) {
  QInputDialog dialog(GetSafeHwnd());
  dialog.setWindowTitle(Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
  dialog.setLabelText(Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_COMMENT").Q());
  dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
  dialog.setTextValue(comment.Q());
  Wex::CModalState modal(&dialog, GetSafeHwnd());
  if (dialog.exec() != QDialog::Accepted) return false;
  comment = dialog.textValue();
  return true;
}

void CMainFrame::RefreshServerSession() {
  CServerSession* session = m_project ? m_project->GetServerSession() : nullptr;
  if (!session) return;
  // A ticket that cannot be renewed is told; the server then refuses what needs it, with its own message.
  try {
    session->RenewTicket(false);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
}

void CMainFrame::RefreshServerLists() {
  if (Wex::CWindow* window = GetWorkAreaWindow()) window->SendMessage(Wex::WM_COMMAND, ID_REFRESH_SERVER_LISTS);
}

void CMainFrame::QuitApplication() { Wex::WexQuitApp(0); }

// ---------------------------------------------------------------------------------------------- commands

void CMainFrame::OnToggleAutoTaskReceive() { m_tasks.ToggleAutoTaskReceive(m_project && m_project->IsOpen()); }

void CMainFrame::OnShowServerWorkArea() {
  if (m_tasks.IsAutoTaskReceive())
    m_tasks.ReceiveTasksAutomatically();
  else
    ShowQueuesWorkArea();
}
