// What the main frame lends its task receiving: the open project's task service, the wait-for-task dialog, the
// comment of a task sent to the exceptions, the server session and the task commands of the validator and
// verifier stations.

#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/DocumentItems.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationWorkAreaCtrl.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "Unsup/UnicodeTextFile.h"
#include "Verification/VerificationDialog.h"
#include "WexApp.h"
#include "WexHtmlHelp.h"
#include "server/ServerLink.h"
#include "server/ServerProjectStore.h"

#include <QUrl>
#include <utility>

namespace {

constexpr Wex::UINT ID_REFRESH_SERVER_LISTS = 40988;

}  // namespace

Qel::CUnicodeString CMainFrame::GetCurrentQueueName() {
  const Qel::CPtr<FormsController::IServerTaskManager> manager = GetTaskManager();
  if (!manager) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  const int stage = m_tasks.GetAutoReceiveQueueStage();
  try {
    for (const Qel::CPtr<FormsController::IEnterpriseQueue>& queue : manager->GetQueues(GetWorkspace())) {
      if (queue->GetStage() == stage) return GetQueueStageName(stage);
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException&) {
    // The server is away as the wait begins: the wait names the queue it was asked for, and says the rest itself.
    if (stage != -1) return GetQueueStageName(stage);
  }
  return Qel::GetMessageText("MSG_SH_QUEUE_ANY");
}

int CMainFrame::StartVerificationTask(FormsController::IEnterpriseTask* task) {
  QEL_ASSERT(task);
  const std::vector<Qel::CPtr<FormsController::IBatchItem>> items = task->GetBatchItems();
  if (items.empty()) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  Qel::CPtr<FormsController::IEngineVerificationSession> engine;
  {
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_COLLECTING_DATA"), this);
    const Qel::CPtr<FormsController::IBatch> batch = items.front()->GetBatch();
    if (!batch) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
    engine = batch->CreateVerificationSession(items);
  }
  EndVerificationSession();
  m_verificationSession = std::make_unique<CVerificationSession>(engine.Get(), this);
  // The task stays the station's while its last save waits for the server: nothing decided in it is lost.
  m_verificationSession->SetKeepRunOnFailedSave(true);
  if (m_verificationSession->GoToNeighbourGroup(true)) {
    CVerificationWorkAreaCtrl control(m_verificationSession.get());
    if (!SetWorkArea(&control)) {
      EndVerificationSession();
      m_tasks.HoldTask(nullptr);
      GetTaskManager()->ReturnTask(task);
      return CMainFrameTasks::StopReceiving;
    }
    m_tasks.HoldTask(task);
    OnVerificationSessionChanged(true);
    return CMainFrameTasks::OpenedTask;
  }
  // Nothing to verify.
  std::vector<Qel::CUnicodeString> problems, notes;
  engine->GetMessages(problems, notes);
  EndVerificationSession();
  if (!problems.empty() || !notes.empty()) {
    if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SHOW_VERIFY_LOG_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONINFORMATION,
                         {}, GetSafeHwnd()) == Qel::IDYES)
      ShowVerificationLog(problems, notes, GetSafeHwnd());
    GetTaskManager()->ReturnTask(task);
    return CMainFrameTasks::StopReceiving;
  }
  if (!m_tasks.IsAutoTaskReceive())
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     GetSafeHwnd());
  GetTaskManager()->CompleteTask(task);
  RefreshServerLists();
  return CMainFrameTasks::NothingToDo;
}

std::vector<CUnstoredValue> CMainFrame::GetUnstoredValues() {
  std::vector<CUnstoredValue> values;
  if (auto* explorer = dynamic_cast<CBatchExplorerFrame*>(GetWorkAreaWindow()))
    if (CDocumentFrame* pane = explorer->GetDocumentFrame())
      if (std::optional<CUnstoredValue> typed = pane->GetUnstoredValue()) values.push_back(*typed);
  if (m_verificationSession) {
    for (CUnstoredValue& value : m_verificationSession->GetUnstoredValues()) values.push_back(std::move(value));
    // The field the verifier is typing in, not handed to the run yet.
    auto* frame = dynamic_cast<CVerificationFrame*>(GetWorkAreaWindow());
    CFieldVerificationView* view = frame && frame->IsWindow() ? frame->GetFieldView() : nullptr;
    CTextCuttingControl* field = view ? view->GetFieldWindow() : nullptr;
    FormsController::IContextVerificationObject* object = field ? field->GetObject() : nullptr;
    if (object && field->HasChanges() && field->GetText()) {
      if (const Qel::CPtr<FormsController::IDocument> document = object->GetDocument()) {
        std::erase_if(values, [&](const CUnstoredValue& v) {
          return v.documentId == document->GetId() && v.fieldId == object->GetFieldId();
        });
        CUnstoredValue value;
        value.documentId = document->GetId();
        value.documentName = document->GetName();
        value.fieldId = object->GetFieldId();
        value.fieldName = object->GetFieldName();
        value.text = field->GetText()->GetChars();
        const Qel::CPtr<FormsController::IFieldValue> stored = document->GetFieldValue(value.fieldId);
        value.before = stored ? stored->GetText() : Qel::CUnicodeString();
        values.push_back(value);
      }
    }
  }
  const Qel::CUnicodeString project = GetWorkspace() ? GetWorkspace()->GetPath() : Qel::CUnicodeString();
  for (CUnstoredValue& value : values) value.project = project;
  return values;
}

void CMainFrame::DropUnstoredEdits() {
  if (auto* explorer = dynamic_cast<CBatchExplorerFrame*>(GetWorkAreaWindow()))
    if (CDocumentFrame* pane = explorer->GetDocumentFrame()) pane->ShowDocument(nullptr, true);
  // The verification run's decisions go with its task: asked whether to save them, the user would only meet the
  // server's refusal. Its window closes without the question, and the run ends without trying a failed save again.
  if (m_verificationSession) {
    m_verificationDropped = true;
    if (auto* frame = dynamic_cast<CVerificationFrame*>(GetWorkAreaWindow()); frame && frame->IsWindow())
      frame->DiscardResults();
  }
}

bool CMainFrame::EndVerificationSession() {
  std::unique_ptr<CVerificationSession> session = std::move(m_verificationSession);
  const bool dropped = std::exchange(m_verificationDropped, false);
  if (!session) return true;
  bool whole = !session->HasFailed();
  if (!whole && !dropped) {
    // The package whose save failed is still held with its decisions: one more try keeps them.
    try {
      session->SaveResults();
    } catch (const Qel::CException& e) {
      e.Warning();
    }
  }
  try {
    session->Close();
  } catch (const Qel::CException& e) {
    e.Warning();
    whole = false;
  }
  return whole;
}

void CMainFrame::OnVerificationSessionChanged(bool moved) {
  FormsController::IVerificationGroup* group =
      m_verificationSession ? m_verificationSession->GetCurrentGroup() : nullptr;
  if (group) {
    try {
      const TVerificationGroupKind kind = GetVerificationGroupKind(group);
      // The bars of the group's mode come first: the keys that verify it are the mode's own.
      SetVerificationMode(kind == VGK_Group ? MFM_GroupVerification : MFM_FieldVerification);
      auto* frame = dynamic_cast<CVerificationFrame*>(GetWorkAreaWindow());
      if (frame && !frame->IsWindow()) frame = nullptr;
      if (frame) {
        frame->SetHeadingChanged([this, frame] {
          if (m_verificationHeading.IsWindow()) m_verificationHeading.SetText(frame->GetHeadingText());
        });
        if (moved) frame->UpdateLayout();
        frame->FocusCurrentView();
      }
      if (moved) m_verificationHeading.SetMode(kind);
      m_verificationHeading.SetText(frame ? frame->GetHeadingText() : group->GetName());
      return;
    } catch (const Qel::CException& e) {
      e.Warning();
    }
  }
  m_verificationHeading.SetText({});
  if (!m_verificationSession) {
    SetVerificationMode(MFM_Standard);
    return;
  }
  // The session tells from inside its own move: it is ended, and the next task opened, once that call has
  // returned, so that neither runs under a session or a view that is going away.
  if (m_verificationEndPending) return;
  m_verificationEndPending = true;
  QMetaObject::invokeMethod(
      GetSafeHwnd(),
      [this] {
        m_verificationEndPending = false;
        try {
          if (m_verificationSession) m_tasks.OnVerificationSessionEnded();
        } catch (const Qel::CException& e) {
          e.Warning();
        }
      },
      Qt::QueuedConnection);
}

bool CMainFrame::CanLeaveCurrentGroup() {
  auto* frame = dynamic_cast<CVerificationFrame*>(GetWorkAreaWindow());
  return !frame || !frame->IsWindow() || frame->CanLeaveCurrentGroup();
}

bool CMainFrame::WaitForTask(Qel::CPtr<FormsController::IEnterpriseTask>& task) {
  // The server tells the station's ticket keeper of every task that comes to wait: the wait asks at once.
  CServerSession* session = m_project ? m_project->GetServerSession() : nullptr;
  std::shared_ptr<FormsController::Server::CServerLink> link =
      session && session->GetConnection() ? FormsController::Server::GetConnectionLink(session->GetConnection())
                                          : nullptr;
  std::function<bool()> told;
  if (link)
    told = [link, seen = link->TaskWaitingNotes()]() mutable {
      const uint64_t notes = link->TaskWaitingNotes();
      return std::exchange(seen, notes) != notes;
    };
  CWaitForTaskDlg dialog(
      GetCurrentQueueName(), [this] { return m_tasks.ReceiveTask(false); }, [this] { RefreshServerLists(); },
      std::move(told),
      [this] {
        if (auto* queues = dynamic_cast<CServerQueuesFrameBase*>(GetWorkAreaWindow())) queues->PollServerChanges(true);
      });
  const bool ok = dialog.DoModal(GetSafeHwnd()) == Qel::IDOK;
  task = dialog.m_task;
  return ok;
}

bool CMainFrame::AskSendComment(Qel::CUnicodeString& comment,
                                const std::function<void(const Qel::CUnicodeString&)>& send) {
  CSendTaskDlg dialog(Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION"), comment, GetSafeHwnd());
  dialog.SetSend([&] { send(dialog.GetComment()); });
  if (dialog.DoModal() != Qel::IDOK) return false;
  comment = dialog.GetComment();
  return true;
}

bool CMainFrame::QueryReleaseTaskWindow() {
  // Asked without closing: the window goes only once its task was sent on. Asked again then, it has nothing left to
  // ask (what it stored is no longer a change).
  Wex::CWindow* window = GetWorkAreaWindow();
  if (!window || !window->IsWindow()) return true;
  // The verification window says nothing itself of what keeps it: the dialog that asked says why under its fields (a
  // field's edit or the results the server would not take, an outage among them); the person's Cancel to its question
  // leaves the dialog as it was.
  if (auto* verification = dynamic_cast<CVerificationFrame*>(window)) {
    verification->QueryRelease();
    return true;
  }
  if (window->CanClose()) return true;
  // What the window could not store keeps it. With the server away that is why, and the dialog that asked says so:
  // the outage's box came once, and each try after it would otherwise leave the dialog without a word.
  CServerSession* session = m_project ? m_project->GetServerSession() : nullptr;
  FormsController::IServerConnection* connection = session ? session->GetConnection() : nullptr;
  const std::shared_ptr<FormsController::Server::CServerLink> link =
      connection ? FormsController::Server::GetConnectionLink(connection) : nullptr;
  if (link && !link->IsOnline())
    throw FormsController::Server::CServerOutageError(
        link, "ERR_EN_SERVER_OFFLINE",
        {connection->GetServerName(), FormsController::Server::ServerFailureReason(link->LastReason())});
  return false;
}

bool CMainFrame::ChooseExceptionTask(const std::vector<Qel::CUnicodeString>& comments, int& index) {
  return ChooseExceptionTaskDialog(comments, GetSafeHwnd(), index);
}

bool CMainFrame::ReviewExceptionTasks(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted) {
  return ReviewExceptionTasksDialog(comments, deleted, GetSafeHwnd());
}

void CMainFrame::RefreshServerSession() {
  CServerSession* session = m_project ? m_project->GetServerSession() : nullptr;
  // Only the verifier station holds a ticket of its own; the validator's connection keeps its own ticket live
  // with every request.
  if (!session || GetLumoApp().GetStationType() != ST_Verificator) return;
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
