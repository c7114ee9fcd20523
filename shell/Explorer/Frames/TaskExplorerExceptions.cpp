// The task explorer's pending exception tasks as the user changes them from the selection: documents join one the
// user picks or leave theirs, and the list of them is reviewed, with some dropped and comments changed. They reach
// the server only when the task is handed over (TaskExplorerFrame.cpp).

#include "Explorer/Frames/TaskExplorerFrame.h"

#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Services/ApplicationServices.h"
#include "QelError.h"
#include "WexApp.h"

using namespace FormsController;

namespace {

const char taskExceptionsSource[] = "Frame\\TaskExplorerFrame";

bool TaskExceptionsHaveServer() {
  IMainFrameAccess* frame = GetMainFrameAccess();
  return frame && frame->GetTaskManager();
}

}  // namespace

Qel::CArray<Qel::CPtr<IDocument>> CTaskExplorerFrame::SelectedTaskDocuments() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  return BatchExplorer::GetSelected<IDocument>(groups);
}

void CTaskExplorerFrame::OnUpdateAddToPendingExceptionTask(Wex::CCmdUI* ui) {
  ui->Enable(TaskExceptionsHaveServer() && !m_pendingExceptionTasks.empty() && !SelectedTaskDocuments().IsEmpty());
}

void CTaskExplorerFrame::OnUpdateRemoveFromPendingExceptionTasks(Wex::CCmdUI* ui) {
  bool held = false;
  if (TaskExceptionsHaveServer())
    for (const Qel::CPtr<IDocument>& document : SelectedTaskDocuments())
      held = held || m_exceptionTaskOfDocument.count(document->GetId()) != 0;
  ui->Enable(held);
}

void CTaskExplorerFrame::OnUpdateEditPendingExceptionTasks(Wex::CCmdUI* ui) {
  ui->Enable(!m_pendingExceptionTasks.empty());
}

void CTaskExplorerFrame::AddToPendingExceptionTask() {
  // The menus may be a moment behind: with nothing to join, there is nothing to ask.
  if (m_pendingExceptionTasks.empty()) return;
  std::vector<Qel::CUnicodeString> comments;
  for (const auto& entry : m_pendingExceptionTasks) comments.push_back(entry->comment);
  int index = -1;
  const bool chosen = ChooseExceptionTaskDialog(comments, GetSafeHwnd(), index);
  if (chosen) {
    if (index < 0 || index >= int(m_pendingExceptionTasks.size()))
      Qel::GenerateInternalError(taskExceptionsSource, __LINE__);
    // Held by its address: taking a document out of another entry may remove that entry and move the others.
    CPendingExceptionTask* target = m_pendingExceptionTasks[size_t(index)].get();
    for (const Qel::CPtr<IDocument>& document : SelectedTaskDocuments()) {
      const int64_t id = document->GetId();
      const auto found = m_exceptionTaskOfDocument.find(id);
      if (found != m_exceptionTaskOfDocument.end() && found->second == target) continue;
      ReleaseDocumentFromPendingTask(id);
      target->documents.push_back(id);
      m_exceptionTaskOfDocument[id] = target;
    }
  }
  RepaintDocumentViews();
}

void CTaskExplorerFrame::RemoveFromPendingExceptionTasks() {
  for (const Qel::CPtr<IDocument>& document : SelectedTaskDocuments())
    ReleaseDocumentFromPendingTask(document->GetId());
  RepaintDocumentViews();
}

void CTaskExplorerFrame::EditPendingExceptionTasks() {
  if (m_pendingExceptionTasks.empty()) return;
  std::vector<Qel::CUnicodeString> comments;
  for (const auto& entry : m_pendingExceptionTasks) comments.push_back(entry->comment);
  std::vector<char> deleted(comments.size(), 0);
  if (!ReviewExceptionTasksDialog(comments, deleted, GetSafeHwnd())) return;
  if (comments.size() != m_pendingExceptionTasks.size() || deleted.size() != comments.size())
    Qel::GenerateInternalError(taskExceptionsSource, __LINE__);
  // Last to first, so that removing an entry leaves the indexes still to come in place.
  for (size_t i = comments.size(); i-- > 0;) {
    CPendingExceptionTask* entry = m_pendingExceptionTasks[i].get();
    if (deleted[i])
      RemovePendingExceptionTask(entry);
    else
      entry->comment = comments[i];
  }
  RepaintDocumentViews();
}
