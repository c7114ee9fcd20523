#include "Explorer/Frames/TaskExplorerFrame.h"

#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Base/TaskCommentBand.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace FormsController;

namespace {

const char taskExplorerSource[] = "Frame\\TaskExplorerFrame";
// The batch-assembling stage, whose tasks keep their own choice of the grid or the thumbnails.
constexpr int taskExplorerAssemblingStage = 300;

// The task service of the main window's project; null without one (a frame made outside the program).
IMainFrameAccess* TaskExplorerMainFrame() { return GetMainFrameAccess(); }

Qel::CPtr<IServerTaskManager> TaskExplorerTaskManager() {
  IMainFrameAccess* frame = TaskExplorerMainFrame();
  return frame ? frame->GetTaskManager() : nullptr;
}

int TaskExplorerUserRole() { return HasStationState() ? GetStationState().GetUserRole() : -1; }

// The task was handed over: the main window moves on, which closes this frame. Nothing of the frame may be
// touched after this.
void TaskExplorerHandedOver() {
  if (IMainFrameAccess* frame = TaskExplorerMainFrame()) frame->GetTasks().OnTaskHandedOver();
}

// The task is no longer this station's (its ticket expired and the task went back to its queue, or it went
// elsewhere), as a server call of a hand-over met: nothing done in the frame can reach it any more, so the user is
// told, what the frame holds that the server did not store is named and kept, and the main window moves on as after
// a hand-over. `held` is the task held when the loss was met. The frame is gone afterwards.
void TaskExplorerTellLoss(const Qel::CException& e, IEnterpriseTask* held, void (*moveOn)()) {
  Qel::Warning(e);
  if (IMainFrameAccess* frame = TaskExplorerMainFrame())
    frame->GetTasks().OnTaskLost(held);
  else
    moveOn();
}

Qel::CPtr<IEnterpriseTask> TaskExplorerHeldTask() {
  IMainFrameAccess* frame = TaskExplorerMainFrame();
  return frame ? Qel::CPtr<IEnterpriseTask>(frame->GetTasks().GetHeldTask()) : nullptr;
}

// Runs the server's part of a hand-over; a lost task is told as TaskExplorerTellLoss says. Answers whether the call
// went through; on false the frame is gone. Any other error passes on and leaves the frame as it was.
template <class F>
bool TaskExplorerServerStep(F&& step, void (*moveOn)()) {
  try {
    step();
    return true;
  } catch (const Qel::CError& e) {
    if (!IsTaskLostError(e)) throw;
    TaskExplorerTellLoss(e, TaskExplorerHeldTask().Get(), moveOn);
    return false;
  }
}

// The server's part of a hand-over made at its dialog's OK. A lost task closes the dialog as a sent one (there is
// nothing left to send to): it is told once the dialog is gone (Sent), since the frame that owns the dialog goes with
// the loss. Any other error passes on to the dialog, which stays with what was typed in it and says why.
class CTaskExplorerStepInDialog {
public:
  template <class F>
  void Run(F&& step) {
    try {
      step();
    } catch (const Qel::CError& e) {
      if (!IsTaskLostError(e)) throw;
      m_loss = e.Clone();
      m_held = TaskExplorerHeldTask();
    }
  }
  // After the dialog closed with OK: whether the call went through; on false the loss was told and the frame is gone.
  bool Sent(void (*moveOn)()) {
    if (!m_loss) return true;
    TaskExplorerTellLoss(*m_loss, m_held.Get(), moveOn);
    return false;
  }

private:
  std::unique_ptr<Qel::CException> m_loss;
  Qel::CPtr<IEnterpriseTask> m_held;
};

void TaskExplorerCancelled() {
  if (IMainFrameAccess* frame = TaskExplorerMainFrame()) frame->GetTasks().OnTaskCancelled();
}

Qel::CPtr<IBatch> TaskExplorerBatchOrFail(IEnterpriseTask* task) {
  if (!task) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  Qel::CPtr<IBatch> batch = CTaskExplorerFrame::GetTaskBatch(task);
  if (!batch) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  return batch;
}

}  // namespace

WEX_MESSAGE_MAP(
    CTaskExplorerFrame, CBatchExplorerFrame,
    {Wex::MapCommand(CTaskExplorerFrame::ID_CHECK_BATCH_INTEGRITY, &CTaskExplorerFrame::OnShowBatchIntegrity),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_CHECK_BATCH_INTEGRITY, &CTaskExplorerFrame::OnUpdateAlways),
     Wex::MapCommand(CTaskExplorerFrame::ID_SEND_TASK_ON, &CTaskExplorerFrame::OnSendTaskOn),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_SEND_TASK_ON, &CTaskExplorerFrame::OnUpdateHandOver),
     Wex::MapCommand(CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE, &CTaskExplorerFrame::OnSendTaskOn),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE, &CTaskExplorerFrame::OnUpdateHandOver),
     Wex::MapCommand(CTaskExplorerFrame::ID_POSTPONE_TASK, &CTaskExplorerFrame::OnPostponeTask),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_POSTPONE_TASK, &CTaskExplorerFrame::OnUpdateHandOver),
     Wex::MapCommand(CTaskExplorerFrame::ID_CANCEL_TASK, &CTaskExplorerFrame::OnCancelTask),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_CANCEL_TASK, &CTaskExplorerFrame::OnUpdateHandOver),
     Wex::MapCommand(CTaskExplorerFrame::ID_COMPLETE_TASK, &CTaskExplorerFrame::OnCompleteTask),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_COMPLETE_TASK, &CTaskExplorerFrame::OnUpdateAlways),
     Wex::MapCommand(CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS,
                     &CTaskExplorerFrame::OnSendDocumentsToExceptions),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS,
                      &CTaskExplorerFrame::OnUpdateSendDocumentsToExceptions),
     Wex::MapCommand(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND, &CTaskExplorerFrame::OnToggleCommentBand),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND, &CTaskExplorerFrame::OnUpdateToggleCommentBand),
     Wex::MapCommand(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK,
                     &CTaskExplorerFrame::OnAddToPendingExceptionTask),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK,
                      &CTaskExplorerFrame::OnUpdateAddToPendingExceptionTask),
     Wex::MapCommand(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS,
                     &CTaskExplorerFrame::OnRemoveFromPendingExceptionTasks),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS,
                      &CTaskExplorerFrame::OnUpdateRemoveFromPendingExceptionTasks),
     Wex::MapCommand(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS,
                     &CTaskExplorerFrame::OnEditPendingExceptionTasks),
     Wex::MapUpdateUI(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS,
                      &CTaskExplorerFrame::OnUpdateEditPendingExceptionTasks)})

CTaskExplorerFrame::CTaskExplorerFrame(IEnterpriseTask* task)
    : CBatchExplorerFrame(TaskExplorerBatchOrFail(task).Get(), false), m_task(task) {}

CTaskExplorerFrame::~CTaskExplorerFrame() = default;

Qel::CPtr<IBatch> CTaskExplorerFrame::GetTaskBatch(IEnterpriseTask* task) {
  const std::vector<Qel::CPtr<IBatchItem>> items = task->GetBatchItems();
  if (items.empty() || !items.front()) return nullptr;
  return items.front()->GetBatch();
}

bool CTaskExplorerFrame::IsTaskDocument(IDocument* document) const {
  return document && document->GetTaskId() == m_task->GetId();
}

bool CTaskExplorerFrame::HasTaskDocuments() const {
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    const Qel::CPtr<IDocument> document = documents->GetAt(i);
    if (IsTaskDocument(document.Get()) && LookupDocumentValue(document->GetId()).IsEmpty()) return true;
  }
  return false;
}

void CTaskExplorerFrame::GetSelectedObjects(CObjectGroups& groups) {
  CBatchExplorerFrame::GetSelectedObjects(groups);
  const auto otherTasks = [this](const Qel::CPtr<Qel::IObject>& object) {
    if (auto* document = dynamic_cast<IDocument*>(object.Get())) return !IsTaskDocument(document);
    if (auto* page = dynamic_cast<IPage*>(object.Get()))
      if (const Qel::CPtr<IDocument> document = page->GetDocument()) return !IsTaskDocument(document.Get());
    return false;
  };
  for (const auto& group : groups) group->erase(std::remove_if(group->begin(), group->end(), otherTasks), group->end());
  std::erase_if(groups, [](const auto& group) { return !group || group->IsEmpty(); });
}

bool CTaskExplorerFrame::IsListMode() const {
  const CShellSettings* settings = CShellSettings::Instance();
  if (!settings) return true;
  return GetTaskStage() == taskExplorerAssemblingStage ? settings->m_projectExplorerFrame.ShowListViewInAssemblingQueue
                                                       : settings->m_projectExplorerFrame.ShowListView;
}

void CTaskExplorerFrame::SetListMode(bool grid) {
  CShellSettings* settings = CShellSettings::Instance();
  if (!settings) return;
  (GetTaskStage() == taskExplorerAssemblingStage ? settings->m_projectExplorerFrame.ShowListViewInAssemblingQueue
                                                 : settings->m_projectExplorerFrame.ShowListView) = grid;
}

bool CTaskExplorerFrame::CreateWorkAreaWindow(Wex::CWindow* parent) {
  if (!CBatchExplorerFrame::CreateWorkAreaWindow(parent)) return false;
  LoadAccelerators("IDR_PM_TASK_EXPLORER");
  // The band stands above the views, in the frame's own column.
  auto* column = qobject_cast<QBoxLayout*>(GetSafeHwnd()->layout());
  if (!column) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  m_commentBand = new CTaskCommentBand(GetSafeHwnd());
  column->insertWidget(0, m_commentBand);
  const Qel::CUnicodeString comment = GetCommentText();
  m_commentBand->SetText(comment.Q());
  m_commentBand->setVisible(!comment.IsEmpty());
  return true;
}

Qel::CUnicodeString CTaskExplorerFrame::GetCommentText() const { return m_task->GetComment(); }

void CTaskExplorerFrame::ToggleCommentBand() {
  if (!m_commentBand) return;
  m_commentBand->setVisible(m_commentBand->isHidden());
}

void CTaskExplorerFrame::OnUpdateToggleCommentBand(Wex::CCmdUI* ui) {
  ui->Enable(!GetCommentText().IsEmpty());
  ui->SetCheck(m_commentBand && !m_commentBand->isHidden() ? 1 : 0);
}

// ---- hand-over

void CTaskExplorerFrame::OnUpdateHandOver(Wex::CCmdUI* ui) { ui->Enable(TaskExplorerTaskManager() != nullptr); }

Qel::CUnicodeString CTaskExplorerFrame::InitialComment() const {
  const Qel::CUnicodeString comment = m_task->GetComment();
  if (comment.IsEmpty()) return {};
  return Qel::CMessage("MSG_SH_PREVIOUS_COMMENT", comment);
}

bool CTaskExplorerFrame::QueryCanReleaseBatch() {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  objects.Add(Qel::CPtr<Qel::IObject>(GetBatch()));
  return QueryCanReleaseObjects(objects);
}

bool CTaskExplorerFrame::ConfirmBatchIntegrity() {
  Qel::CUnicodeString errors;
  if (GetBatch()->CheckIntegrity(errors)) return true;
  return Qel::MessageBoxW(Qel::CMessage("MSG_SH_DISBALE_BATCH_INTEGRITY_CHECK_PROMPT", errors),
                          Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDYES;
}

void CTaskExplorerFrame::SendTaskOn() {
  Qel::GenerateCheck(HasTaskDocuments(), Qel::CError("MSG_SH_EMPTY_TASK"));
  const Qel::CPtr<IServerTaskManager> manager = TaskExplorerTaskManager();
  // The menus may be a moment behind the project: without a server there is nobody to send to.
  if (!manager) return;
  CTaskExplorerStepInDialog step;
  if (TaskExplorerUserRole() == UR_SeniorCorrector) {
    IProject* workspace = GetBatch()->GetProject().Get();
    // Only where the server takes the task from where it stands.
    const std::vector<int> stages = StagesForNewWork(manager->GetQueues(workspace), m_task->GetStage());
    CTaskChoice choice;
    choice.caption = Qel::CMessage("MSG_SH_SEND_TO_STAGE_CAPTION");
    choice.comment = InitialComment();
    // Made at the dialog's OK: a refusal or an outage leaves the dialog up with what was chosen and typed in it.
    const auto send = [&](const CTaskChoice& chosen) {
      // A No to either question sends nothing and leaves the dialog as it was.
      if (chosen.stage == 800 && !ConfirmBatchIntegrity()) throw Qel::CUserException();
      if (!QueryCanReleaseBatch()) throw Qel::CUserException();
      // Taken before the exception tasks are made: their documents go with them, not to the stage.
      Qel::CArray<Qel::CPtr<IDocument>> documents;
      const Qel::CPtr<IBatchDocuments> all = GetBatch()->GetDocuments();
      for (int i = 0; i < all->GetCount(); ++i)
        if (const Qel::CPtr<IDocument> document = all->GetAt(i);
            IsTaskDocument(document.Get()) && LookupDocumentValue(document->GetId()).IsEmpty())
          documents.Add(document);
      step.Run([&] {
        CreatePendingExceptionTasks(*manager);
        if (chosen.stage == 200) {
          // Recognition takes whole batches in its own order: a comment or a priority would mean nothing there.
          manager->SendTaskToStage(m_task.Get(), 0, 200, Qel::CUnicodeString(), -1);
        } else if (chosen.sendToQueue) {
          // Queues are known by their stage.
          const Qel::CPtr<IEnterpriseQueue> queue =
              chosen.queueId != -1 ? manager->GetQueue(workspace, chosen.queueId) : nullptr;
          manager->SendTaskToStage(m_task.Get(), 0, queue ? queue->GetStage() : chosen.stage, chosen.comment,
                                   chosen.priority);
        } else {
          // The task's documents go to the stage without a task. The task ends with them, in the same
          // transaction: given back to its queue it would wait there with nothing in it.
          manager->SendTaskDocumentsToStage(m_task.Get(), documents, chosen.stage);
        }
      });
    };
    try {
      if (!ChooseTaskAndSend(GetProjectExplorerDialogs(), GetSafeHwnd(), GetBatch()->GetBatchType(), false, stages,
                             choice, send))
        return;
    } catch (const Qel::CUserException&) {
      // A chooser that only answers (a script's) has the send made after it: a No to a question there sends nothing.
      return;
    }
  } else {
    CSendTaskDlg dialog(Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION"), InitialComment(), GetSafeHwnd());
    bool pendingTold = false;
    // Made at the dialog's OK: a refusal or an outage leaves the dialog up with the comment typed in it.
    dialog.SetSend([&] {
      if (!QueryCanReleaseBatch()) throw Qel::CUserException();
      // The whole task goes to the exceptions, the documents set aside with it; said once, not at each try.
      if (!m_pendingExceptionTasks.empty() && !std::exchange(pendingTold, true))
        Qel::MessageBoxW(Qel::CMessage("MSG_SH_PENDING_EXCEPTIONS_GO_WITH_TASK"), Qel::MB_OK | Qel::MB_ICONINFORMATION,
                         {}, dialog.GetSafeHwnd());
      step.Run([&] { manager->SendTaskToStage(m_task.Get(), 0, kStageExceptions, dialog.GetComment(), -1); });
    });
    if (dialog.DoModal() != Qel::IDOK) return;
  }
  if (!step.Sent(TaskExplorerHandedOver)) return;
  TaskExplorerHandedOver();
}

void CTaskExplorerFrame::OfferPendingExceptionTasks(IServerTaskManager& manager, const char* question) {
  if (m_pendingExceptionTasks.empty()) return;
  if (Qel::MessageBoxW(Qel::CMessage(question), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDYES)
    CreatePendingExceptionTasks(manager);
}

void CTaskExplorerFrame::PostponeTask() {
  const Qel::CPtr<IServerTaskManager> manager = TaskExplorerTaskManager();
  if (!manager) return;
  CSendTaskDlg dialog(Qel::GetMessageText("MSG_SH_POSTPONE_TASK_PROMPRT"), InitialComment(), GetSafeHwnd());
  CTaskExplorerStepInDialog step;
  // Made at the dialog's OK, as a send: a refusal or an outage leaves the dialog up with the comment typed in it.
  dialog.SetSend([&] {
    if (!QueryCanReleaseBatch()) throw Qel::CUserException();
    step.Run([&] {
      OfferPendingExceptionTasks(*manager, "MSG_SH_CREATE_SUBTASKS_BEFORE_POSTPONE");
      manager->PostponeTask(m_task.Get(), dialog.GetComment(), kPostponeSeconds);
    });
  });
  if (dialog.DoModal() != Qel::IDOK) return;
  if (!step.Sent(TaskExplorerHandedOver)) return;
  TaskExplorerHandedOver();
}

void CTaskExplorerFrame::CancelTask() {
  const Qel::CPtr<IServerTaskManager> manager = TaskExplorerTaskManager();
  if (!manager) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANCEL_TASK_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {},
                       GetSafeHwnd()) != Qel::IDYES)
    return;
  if (!QueryCanReleaseBatch()) return;
  if (!TaskExplorerServerStep(
          [&] {
            OfferPendingExceptionTasks(*manager, "MSG_SH_CREATE_SUBTASKS_BEFORE_CANCEL");
            manager->ReturnTask(m_task.Get());
          },
          TaskExplorerCancelled))
    return;
  TaskExplorerCancelled();
}

// ---- pending exception tasks

Qel::CUnicodeString CTaskExplorerFrame::LookupDocumentValue(int64_t documentId) const {
  const auto found = m_exceptionTaskOfDocument.find(documentId);
  if (found == m_exceptionTaskOfDocument.end()) return {};
  // A document set aside always answers something, also without a comment.
  return found->second->comment.IsEmpty() ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_SET_ASIDE_FOR_EXCEPTIONS"))
                                          : found->second->comment;
}

void CTaskExplorerFrame::RemovePendingExceptionTask(CPendingExceptionTask* entry) {
  for (int64_t id : entry->documents) m_exceptionTaskOfDocument.erase(id);
  std::erase_if(m_pendingExceptionTasks, [entry](const auto& held) { return held.get() == entry; });
}

void CTaskExplorerFrame::ReleaseDocumentFromPendingTask(int64_t documentId) {
  const auto found = m_exceptionTaskOfDocument.find(documentId);
  if (found == m_exceptionTaskOfDocument.end()) return;
  CPendingExceptionTask* entry = found->second;
  m_exceptionTaskOfDocument.erase(found);
  std::erase(entry->documents, documentId);
  if (entry->documents.empty()) RemovePendingExceptionTask(entry);
}

void CTaskExplorerFrame::AddPendingExceptionTask(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                 const Qel::CUnicodeString& comment) {
  auto entry = std::make_unique<CPendingExceptionTask>();
  entry->comment = comment;
  for (const Qel::CPtr<IDocument>& document : documents) {
    // Another task's document is not this station's to send anywhere.
    if (!IsTaskDocument(document.Get())) continue;
    const int64_t id = document->GetId();
    ReleaseDocumentFromPendingTask(id);
    entry->documents.push_back(id);
    m_exceptionTaskOfDocument[id] = entry.get();
  }
  if (!entry->documents.empty()) m_pendingExceptionTasks.push_back(std::move(entry));
  RepaintDocumentViews();
}

void CTaskExplorerFrame::CreatePendingExceptionTasks(IServerTaskManager& manager) {
  const Qel::CPtr<IBatchDocuments> all = GetBatch()->GetDocuments();
  IProject* workspace = GetBatch()->GetProject().Get();
  while (!m_pendingExceptionTasks.empty()) {
    CPendingExceptionTask* entry = m_pendingExceptionTasks.front().get();
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (int64_t id : entry->documents)
      for (int i = 0; i < all->GetCount(); ++i)
        if (const Qel::CPtr<IDocument> document = all->GetAt(i); document->GetId() == id) documents.Add(document);
    // Documents deleted meanwhile are left out; an entry with none left makes no task.
    if (!documents.IsEmpty())
      manager.CreateTask(workspace, kStageExceptions, documents, entry->comment, nullptr, -1, 0, 0, -1);
    RemovePendingExceptionTask(entry);
  }
  RepaintDocumentViews();
}

void CTaskExplorerFrame::OnUpdateSendDocumentsToExceptions(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(TaskExplorerTaskManager() && BatchExplorer::SelectionHas<IDocument>(groups));
}

void CTaskExplorerFrame::SendDocumentsToExceptions() {
  CSendTaskDlg dialog(Qel::GetMessageText("MSG_SH_SEND_DOCS_TO_EXCEPTIONS"), Qel::CUnicodeString(), GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  CObjectGroups groups;
  GetSelectedObjects(groups);
  AddPendingExceptionTask(BatchExplorer::GetSelected<IDocument>(groups), dialog.GetComment());
}

void CTaskExplorerFrame::RepaintDocumentViews() {
  // The marks of documents set aside are drawn from LookupDocumentValue.
  const auto repaint = [](QWidget* view) {
    if (!view) return;
    view->update();
    for (QWidget* part : view->findChildren<QWidget*>()) part->update();
  };
  if (CBatchSuperGridView* grid = GetGridView()) repaint(grid->GetSafeHwnd());
  if (CThumbnailView* thumbnails = GetThumbnailView()) repaint(thumbnails->GetSafeHwnd());
}

void CTaskExplorerFrame::ShowBatchIntegrity() {
  Qel::CUnicodeString errors;
  GetBatch()->CheckIntegrity(errors);
  Qel::MessageBoxW(errors.IsEmpty() ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_NO_ERRORS_IN_BATCH")) : errors,
                   Qel::MB_OK | (errors.IsEmpty() ? Qel::MB_ICONINFORMATION : Qel::MB_ICONEXCLAMATION), {},
                   GetSafeHwnd());
}

namespace {

std::unique_ptr<Wex::CFrameWindow> MakeTaskExplorer(Qel::IObject* object, int) {
  auto* task = dynamic_cast<IEnterpriseTask*>(object);
  if (!task) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  // A task that names no batch of this project has nothing to work on: the user is told instead of meeting an
  // internal error, and the main window gives the task back to its queue for a station that has the batch.
  if (!CTaskExplorerFrame::GetTaskBatch(task)) Qel::ThrowError(Qel::CError("MSG_SH_EMPTY_TASK"));
  auto frame = std::make_unique<CTaskExplorerFrame>(task);
  frame->SetDeleteOnDestroy(true);
  return frame;
}

}  // namespace

void RegisterTaskExplorer() { SetWorkAreaFrameMaker(WAK_Task, MakeTaskExplorer); }
