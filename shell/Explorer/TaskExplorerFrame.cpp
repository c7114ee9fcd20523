#include "Explorer/TaskExplorerFrame.h"

#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <algorithm>

using namespace FormsController;

namespace {

const char taskExplorerSource[] = "Frame\\TaskExplorerFrame";
// The batch-assembling stage, whose tasks keep their own choice of the grid or the thumbnails.
constexpr int taskExplorerAssemblingStage = 300;

// The task service of the main window's project; null without one (a frame made outside the program).
Qel::CPtr<IServerTaskManager> TaskExplorerTaskManager() {
  auto* app = dynamic_cast<CLumoApp*>(Wex::GetApp());
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  return frame ? frame->GetTaskManager() : nullptr;
}

Qel::CPtr<IBatch> TaskExplorerBatchOrFail(IEnterpriseTask* task) {
  if (!task) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  Qel::CPtr<IBatch> batch = CTaskExplorerFrame::GetTaskBatch(task);
  if (!batch) Qel::GenerateInternalError(taskExplorerSource, __LINE__);
  return batch;
}

}  // namespace

WEX_MESSAGE_MAP(CTaskExplorerFrame, CBatchExplorerFrame,
                {Wex::MapCommand(CTaskExplorerFrame::ID_CHECK_BATCH_INTEGRITY, &CTaskExplorerFrame::OnShowBatchIntegrity),
                 Wex::MapUpdateUI(CTaskExplorerFrame::ID_CHECK_BATCH_INTEGRITY, &CTaskExplorerFrame::OnUpdateAlways)})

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

bool CTaskExplorerFrame::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Sending the task on is the main window's, which hands the task over and moves on to the next work; a task
  // with nothing of its own left in the batch is refused here first, so that nothing is sent.
  if (!ui && code == Wex::CN_COMMAND && (id == ID_SEND_TASK_ON || id == ID_SEND_TASK_TO_STAGE))
    Qel::GenerateCheck(HasTaskDocuments(), Qel::CError("MSG_SH_EMPTY_TASK"));
  return CBatchExplorerFrame::OnCmdMsg(id, code, ui);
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
  if (!CTaskExplorerFrame::GetTaskBatch(task)) {
    // A task that names no batch of this project has nothing to work on: it goes back to its queue untouched for
    // a station that has it, and the user is told instead of meeting an internal error.
    if (const Qel::CPtr<IServerTaskManager> manager = TaskExplorerTaskManager()) manager->ReturnTask(task);
    Qel::ThrowError(Qel::CError("MSG_SH_EMPTY_TASK"));
  }
  auto frame = std::make_unique<CTaskExplorerFrame>(task);
  frame->SetDeleteOnDestroy(true);
  return frame;
}

}  // namespace

void RegisterTaskExplorer() { SetWorkAreaFrameMaker(WAK_Task, MakeTaskExplorer); }
