#include "Services/MainFrameTasks.h"

#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineObjects.h"
#include "Services/ServerListsQuiet.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "server/TaskReceiver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>

using FormsController::IEnterpriseTask;

namespace {

// The node of the field in the document's tree (its first instance); null when the tree has none.
Qel::CPtr<FormsController::IDocumentNode> FindFieldNode(FormsController::IDocumentNode* node, int64_t fieldId) {
  if (!node) return nullptr;
  const Qel::CPtr<FormsController::ITemplateNode> field = node->GetTemplateNode();
  if (field && field->GetId() == fieldId && node->GetValue()) return Qel::CPtr<FormsController::IDocumentNode>(node);
  for (const Qel::CPtr<FormsController::IDocumentNodes>& nodes : {node->GetInstances(), node->GetChildren()}) {
    if (!nodes) continue;
    for (int i = 0; i < nodes->GetCount(); ++i)
      if (Qel::CPtr<FormsController::IDocumentNode> found = FindFieldNode(nodes->GetAt(i).Get(), fieldId)) return found;
  }
  return nullptr;
}

// One line a value: its document, its field and the text.
QString ValueLines(const std::vector<CUnstoredValue>& values) {
  QStringList lines;
  for (const CUnstoredValue& value : values)
    lines << Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE")
                 .Q()
                 .arg(value.documentName.Q(), value.fieldName.Q(), value.text.Q());
  return lines.join(u'\n');
}

// Names the values in the message and copies them to the clipboard when the user wants.
void OfferValues(const char* message, const std::vector<CUnstoredValue>& values) {
  if (values.empty()) return;
  const QString lines = ValueLines(values);
  if (Qel::MessageBoxW(Qel::GetMessageText(message).Q().arg(lines), Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION) ==
      Qel::IDYES)
    QGuiApplication::clipboard()->setText(lines);
}

// Server errors of a step that goes on regardless are shown and dropped.
template <class F>
void Reported(F&& step) {
  try {
    step();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

}  // namespace

Qel::CPtr<FormsController::IServerTaskManager> CMainFrameTasks::TaskManager() {
  Qel::CPtr<FormsController::IServerTaskManager> manager = m_host.GetTaskManager();
  if (!manager) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  return manager;
}

Qel::CPtr<IEnterpriseTask> CMainFrameTasks::ReceiveTask(bool reportErrors) {
  Wex::CWaitCursor wait;
  FormsController::CTaskReceiver receiver(TaskManager(), m_host.GetWorkspace(), m_firstQueueOnly);
  receiver.SetQueueStage(m_autoReceiveQueueStage);
  Qel::CPtr<IEnterpriseTask> task = receiver.ReceiveTask([reportErrors](const Qel::CException& e) {
    // Called while the receiver handles the error: without reporting it goes on to the caller as it came.
    if (!reportErrors) throw;
    Qel::Warning(e);
  });
  // A queue the server no longer lists was forgotten, and the verifier follows the first one.
  m_autoReceiveQueueStage = receiver.GetQueueStage();
  return task;
}

int CMainFrameTasks::OpenTask(IEnterpriseTask* task) {
  QEL_ASSERT(task);
  // Before any window reads the documents: what the station kept of them is theirs again.
  WriteBackKeptValues(task);
  if (task->GetStage() != FormsController::kStageVerification) {
    if (m_host.ShowTaskWorkArea(task)) return OpenedTask;
    // The station holds the task on the server: without a window for it nobody would hand it back.
    if (const Qel::CPtr<FormsController::IServerTaskManager> manager = m_host.GetTaskManager())
      Reported([&] { manager->ReturnTask(task); });
    return StopReceiving;
  }
  const int result = m_host.StartVerificationTask(task);
  if (result == OpenedTask) HoldTask(task);
  return result;
}

// One loop instead of calls that call each other again: taking a task, opening it, waiting for the next and going
// on after a task with nothing to do never deepen the stack, however long the station works unattended.
bool CMainFrameTasks::ReceiveTasksAutomatically() {
  if (!m_autoTaskReceive) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  for (;;) {
    if (!m_host.ShowEmptyWorkArea()) return false;
    m_queueStage = -1;
    m_heldTask = nullptr;
    m_host.RetitleSendCommand();
    m_host.RefreshServerSession();
    Qel::CPtr<IEnterpriseTask> task;
    int opened = NothingToDo;
    while ((task = ReceiveTask())) {
      opened = OpenTask(task.Get());
      if (opened != NothingToDo) break;
    }
    if (task) {
      if (opened == OpenedTask) return true;
      m_autoTaskReceive = false;
      return m_host.ShowQueuesWorkArea();
    }
    // The queues are empty: the user sees them while the wait dialog asks the server for the next task.
    if (!m_host.ShowQueuesWorkArea()) return false;
    if (!m_autoTaskReceive) return true;
    for (;;) {
      m_host.RefreshServerLists();
      task = nullptr;
      if (m_host.WaitForTask(task)) break;
      task = nullptr;
      if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_QUIT_PROMPT"),
                           Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION | Qel::MB_DEFBUTTON2) == Qel::IDYES) {
        m_host.QuitApplication();
        return false;
      }
    }
    if (!task) {
      // The dialog's poll failed: receiving stops and says so.
      m_autoTaskReceive = false;
      m_host.ShowAutoTaskReceiveNotice(Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED"));
      {
        // The dialog has told why; the lists read again without telling it a second time.
        CServerListsQuiet quiet;
        m_host.RefreshServerLists();
      }
      return true;
    }
    if (!m_host.ShowEmptyWorkArea()) return false;
    opened = OpenTask(task.Get());
    m_host.FlashOnTaskArrival();
    if (opened == OpenedTask) return true;
    if (opened == StopReceiving) {
      m_autoTaskReceive = false;
      return m_host.ShowQueuesWorkArea();
    }
    // Nothing to do in the task that came: start over with the next one.
  }
}

void CMainFrameTasks::ToggleAutoTaskReceive(bool projectOpen) {
  m_autoTaskReceive = !m_autoTaskReceive;
  if (!projectOpen) return;
  m_host.RefreshServerSession();
  if (m_autoTaskReceive) {
    // Elsewhere (a batch or a task explorer) receiving begins when the user comes back to the queues.
    if (m_host.IsQueuesWorkArea()) ReceiveTasksAutomatically();
    return;
  }
  m_host.ShowAutoTaskReceiveNotice(Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED"));
}

bool CMainFrameTasks::ShowServerWorkArea() {
  if (m_queueStage != -1) return m_host.ShowQueueWorkArea(m_queueStage);
  if (!m_autoTaskReceive) return m_host.ShowQueuesWorkArea();
  return ReceiveTasksAutomatically();
}

bool CMainFrameTasks::GoOnAfterTask() {
  if (m_queueStage != -1) return m_host.ShowQueueWorkArea(m_queueStage);
  if (m_autoTaskReceive) return ReceiveTasksAutomatically();
  return m_host.ShowQueuesWorkArea();
}

void CMainFrameTasks::OnVerificationSessionEnded() {
  Qel::CPtr<IEnterpriseTask> task = m_heldTask;
  // A verification window that refuses to go (the results it was asked to store could not be: the server is away)
  // keeps its session, its task and its decisions: ended under it, the session would leave the window showing
  // groups that are gone. It ends when the window goes.
  if (!m_host.ShowEmptyWorkArea()) return;
  const bool verified = m_host.EndVerificationSession();
  m_host.SetVerificationMode(0);
  m_heldTask = nullptr;
  if (!verified) {
    // Completed, the task would carry documents nobody verified, or whose corrections were lost, on to export. It
    // goes back to its queue with what was saved, and the station waits in the queue lists instead of taking the
    // next task from a server that just failed it.
    if (task) Reported([&] { TaskManager()->ReturnTask(task.Get()); });
    m_host.RefreshServerLists();
    if (m_queueStage != -1)
      m_host.ShowQueueWorkArea(m_queueStage);
    else
      m_host.ShowQueuesWorkArea();
    return;
  }
  if (task) TaskManager()->CompleteTask(task.Get());
  m_host.RefreshServerLists();
  GoOnAfterTask();
}

void CMainFrameTasks::OnTaskHandedOver() {
  m_heldTask = nullptr;
  m_host.RefreshServerLists();
  ShowServerWorkArea();
}

void CMainFrameTasks::LetLostTaskGo() {
  if (!m_heldTask) return;
  const Qel::CPtr<FormsController::IServerTaskManager> manager = m_host.GetTaskManager();
  if (!manager) return;
  // Kept alive across the box: a task taken meanwhile is never this one, even at the same address.
  const Qel::CPtr<FormsController::IEnterpriseTask> lost = m_heldTask;
  try {
    manager->CheckTaskHeld(lost.Get());
    return;
  } catch (const Qel::CError& e) {
    if (!IsTaskLostError(e)) throw;
    // Told once per task: the write or lock that met the loss first may have said so already.
    e.Warning();
  }
  OnTaskLost(lost.Get());
}

void CMainFrameTasks::OnTaskLost(FormsController::IEnterpriseTask* lost) {
  // Let go already, or taken again while the loss was told: what is held now is the station's, and its ticket holds
  // it; dropped, it would stay held by a ticket its keeper renews for as long as the station runs, nobody's to take.
  if (lost && m_heldTask.Get() != lost) return;
  // Read before the windows that hold them go: nothing typed goes unsaid.
  const std::vector<CUnstoredValue> values = m_host.GetUnstoredValues();
  m_host.DropUnstoredEdits();
  if (!m_host.ShowEmptyWorkArea()) {
    TellUnstoredValues(values);
    return;
  }
  m_host.EndVerificationSession();
  m_host.SetVerificationMode(0);
  m_heldTask = nullptr;
  // Kept before the station goes on: the next task may be this one again, taken back.
  TellUnstoredValues(values);
  m_host.RefreshServerLists();
  ShowServerWorkArea();
}

void CMainFrameTasks::TellUnstoredValues(const std::vector<CUnstoredValue>& values) {
  // Each value is told once: a window that stays (and is let go again at the next idle pass) tells nothing twice.
  std::vector<CUnstoredValue> fresh;
  for (const CUnstoredValue& value : values) {
    const auto same = [&](const CUnstoredValue& kept) {
      return kept.project == value.project && kept.documentId == value.documentId && kept.fieldId == value.fieldId;
    };
    const auto known = std::find_if(m_keptValues.begin(), m_keptValues.end(), same);
    if (known != m_keptValues.end() && known->text == value.text) continue;
    // The last typing of a field is the one kept.
    std::erase_if(m_keptValues, same);
    m_keptValues.push_back(value);
    fresh.push_back(value);
  }
  OfferValues("MSG_SH_UNSTORED_VALUES", fresh);
}

void CMainFrameTasks::WriteBackKeptValues(IEnterpriseTask* task) {
  FormsController::IProject* workspace = m_host.GetWorkspace();
  if (m_keptValues.empty() || !workspace || !task) return;
  std::vector<Qel::CPtr<FormsController::IBatchItem>> items;
  try {
    items = task->GetBatchItems();
  } catch (const Qel::CException&) {
    // The task's own opening says why it cannot be read.
    return;
  }
  const Qel::CUnicodeString project = workspace->GetPath();
  // The task's documents by id: only those the task holds may be written.
  const auto find = [&](int64_t id) -> Qel::CPtr<FormsController::IDocument> {
    for (const Qel::CPtr<FormsController::IBatchItem>& item : items) {
      const Qel::CPtr<FormsController::IBatch> batch = item ? item->GetBatch() : nullptr;
      if (!batch) continue;
      const Qel::CPtr<FormsController::IBatchDocuments> documents = batch->GetDocuments();
      for (int i = 0; i < documents->GetCount(); ++i)
        if (documents->GetAt(i)->GetId() == id && documents->GetAt(i)->GetTaskId() == task->GetId())
          return documents->GetAt(i);
    }
    return nullptr;
  };
  std::vector<CUnstoredValue> written, changed;
  for (auto kept = m_keptValues.begin(); kept != m_keptValues.end();) {
    const Qel::CPtr<FormsController::IDocument> document = kept->project == project ? find(kept->documentId) : nullptr;
    if (!document) {
      ++kept;
      continue;
    }
    try {
      const Qel::CPtr<FormsController::IDocumentNode> node =
          FindFieldNode(document->GetRootNode().Get(), kept->fieldId);
      const Qel::CPtr<FormsController::IFieldValue> value = node ? node->GetValue() : nullptr;
      // What the store holds now, read anew: the document's tree may still show what it read when the station held
      // the task before, not what another station stored since.
      const Qel::CPtr<FormsController::IFieldValue> stored = document->GetFieldValue(kept->fieldId);
      const Qel::CUnicodeString now = stored ? stored->GetText() : Qel::CUnicodeString();
      if (!value || (now != kept->before && now != kept->text)) {
        // Another station changed the field meanwhile (or it is gone): its value stands, and the user is told.
        changed.push_back(*kept);
      } else {
        if (now != kept->text) {
          value->GetTextObject()->SetText(kept->text, 0, 0);
          document->OnNodeChanged(node.Get());
        }
        written.push_back(*kept);
      }
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      // Not written now (the server went again): kept for the next time the station holds the document.
      e.Warning();
      break;
    }
    kept = m_keptValues.erase(kept);
  }
  if (!written.empty())
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_KEPT_VALUES_WRITTEN").Q().arg(ValueLines(written)),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION);
  OfferValues("MSG_SH_KEPT_VALUES_CHANGED", changed);
}

void CMainFrameTasks::OnTaskCancelled() {
  m_heldTask = nullptr;
  m_host.RefreshServerLists();
  if (m_autoTaskReceive) {
    m_autoTaskReceive = false;
    m_host.ShowAutoTaskReceiveNotice(Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED"));
  }
  ShowServerWorkArea();
}

void CMainFrameTasks::CancelTask() {
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANCEL_TASK_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION) !=
      Qel::IDYES)
    return;
  if (!m_host.ShowEmptyWorkArea()) return;
  m_host.EndVerificationSession();
  Qel::CPtr<IEnterpriseTask> task = std::move(m_heldTask);
  if (task) Reported([&] { TaskManager()->ReturnTask(task.Get()); });
  m_host.SetVerificationMode(0);
  if (m_autoTaskReceive) {
    m_autoTaskReceive = false;
    m_host.ShowAutoTaskReceiveNotice(Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED"));
  }
  ShowServerWorkArea();
}

void CMainFrameTasks::SendTaskToExceptions() {
  if (!m_heldTask) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  const Qel::CPtr<IEnterpriseTask> task = m_heldTask;
  // A loss met at OK closes the dialog as a sent task would (nothing is left to send) and is told once it is gone.
  std::unique_ptr<Qel::CException> loss;
  const auto lostOr = [&](auto&& step) {
    try {
      step();
    } catch (const Qel::CError& e) {
      if (!IsTaskLostError(e)) throw;
      loss = e.Clone();
    }
  };
  Qel::CUnicodeString comment;
  // Made at the dialog's OK while the task's window stands: a refusal or an outage leaves the dialog up with the
  // comment typed, and the task with its window, to be tried again or kept.
  const bool sent = m_host.AskSendComment(comment, [&](const Qel::CUnicodeString& typed) {
    loss.reset();
    const Qel::CPtr<FormsController::IServerTaskManager> manager = TaskManager();
    lostOr([&] { manager->CheckTaskHeld(task.Get()); });
    if (loss) return;
    // The results are stored while the server still takes them from this station: sent on, the task is another's.
    if (!m_host.QueryReleaseTaskWindow()) throw Qel::CUserException();
    lostOr([&] { manager->SendTaskToStage(task.Get(), 0, FormsController::kStageExceptions, typed, -1); });
  });
  if (!sent) return;
  if (loss) {
    Qel::Warning(*loss);
    OnTaskLost(task.Get());
    return;
  }
  // The window's questions were asked before the send; what it still holds the server takes no more.
  if (m_heldTask == task) m_heldTask = nullptr;
  m_host.DropUnstoredEdits();
  if (!m_host.ShowEmptyWorkArea()) return;
  m_host.EndVerificationSession();
  m_host.SetVerificationMode(0);
  GoOnAfterTask();
}

void CMainFrameTasks::AddTaskToExceptionTask() {
  if (!m_heldTask) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  const Qel::CPtr<FormsController::IServerTaskManager> manager = TaskManager();
  const std::vector<FormsController::CServerExceptionTask> tasks = manager->GetExceptionTasks(m_host.GetWorkspace());
  std::vector<Qel::CUnicodeString> comments;
  for (const auto& task : tasks) comments.push_back(task.Comment);
  int index = -1;
  if (!m_host.ChooseExceptionTask(comments, index)) return;
  if (index < 0 || index >= int(tasks.size())) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  // The server first: when it refuses or does not answer, the error is shown and the task stays open here as it
  // was, to be sent elsewhere or tried again.
  manager->AddToExceptionTask(m_host.GetWorkspace(), tasks[size_t(index)].Id, {}, m_heldTask.Get());
  m_heldTask = nullptr;
  m_host.ShowEmptyWorkArea();
  m_host.EndVerificationSession();
  m_host.SetVerificationMode(0);
  GoOnAfterTask();
}

void CMainFrameTasks::EditExceptionTasks() {
  const Qel::CPtr<FormsController::IServerTaskManager> manager = TaskManager();
  FormsController::IProject* workspace = m_host.GetWorkspace();
  const std::vector<FormsController::CServerExceptionTask> tasks = manager->GetExceptionTasks(workspace);
  std::vector<Qel::CUnicodeString> comments;
  for (const auto& task : tasks) comments.push_back(task.Comment);
  std::vector<char> deleted(tasks.size(), 0);
  if (!m_host.ReviewExceptionTasks(comments, deleted)) return;
  if (comments.size() != tasks.size() || deleted.size() != tasks.size())
    Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  // Last to first, each change its own transaction. The first that fails is shown and ends the walk: a server that
  // stopped answering is not waited for once per task; what was changed before it stays changed.
  for (size_t i = tasks.size(); i-- > 0;) {
    if (deleted[i])
      manager->DeleteExceptionTask(workspace, tasks[i].Id);
    else if (comments[i] != tasks[i].Comment)
      manager->SetExceptionTaskComment(workspace, tasks[i].Id, comments[i]);
  }
  m_host.RefreshServerLists();
}

bool IsTaskLostError(const Qel::CError& error) {
  return error.Key() == Qel::CUnicodeString("ERR_EN_TASK_LOST") ||
         error.Key() == Qel::CUnicodeString("ERR_EN_TASK_TAKEN_AWAY");
}
