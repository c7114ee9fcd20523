#pragma once
// The explorer of one received task in the main window's work area: the batch explorer over the task's batch, with
// the documents of the task as the only ones that are opened, walked and searched, and the task handed over from it.

#include "EngineServer.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/TaskCommentBand.h"

#include <QPointer>

#include <memory>
#include <unordered_map>
#include <vector>

// Documents of the task set aside, with a comment, for a task of the exceptions stage that is made when the task
// is handed over.
struct CPendingExceptionTask {
  Qel::CUnicodeString comment;
  std::vector<int64_t> documents;
};

class CTaskExplorerFrame : public CBatchExplorerFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_CHECK_BATCH_INTEGRITY = 40967,
    ID_COMPLETE_TASK = 40969,
    ID_SEND_DOCUMENTS_TO_EXCEPTIONS = 40968,
    ID_CANCEL_TASK = 40977,
    ID_POSTPONE_TASK = 40978,
    ID_SEND_TASK_ON = 40993,
    ID_SEND_TASK_TO_STAGE = 41113,
    ID_TOGGLE_COMMENT_BAND = 41112,
    ID_ADD_TO_PENDING_EXCEPTION_TASK = 40995,
    ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS = 40996,
    ID_EDIT_PENDING_EXCEPTION_TASKS = 40997,
  };
  // How long a postponed task waits in its queue before a station may take it again.
  static constexpr int32_t kPostponeSeconds = 3600;

  // The task must name a batch of the project (internal error otherwise: the maker refuses such a task before it
  // comes here).
  explicit CTaskExplorerFrame(FormsController::IEnterpriseTask* task);
  ~CTaskExplorerFrame() override;

  FormsController::IEnterpriseTask* GetTask() const { return m_task.Get(); }
  // The batch holding the task's documents; null when the task names none this project has.
  static Qel::CPtr<FormsController::IBatch> GetTaskBatch(FormsController::IEnterpriseTask* task);
  // A document the server gave to this task (other tasks' documents may share the batch).
  bool IsTaskDocument(FormsController::IDocument* document) const;
  // Whether a document of the task is left to hand over.
  bool HasTaskDocuments() const;

  // The grid or the thumbnails: the batch-assembling stage keeps its own choice.
  bool IsListMode() const override;
  void SetListMode(bool grid) override;

  // The base's groups without the documents (and their pages) of other tasks: this station may not change what
  // another holds, so no command takes them.
  void GetSelectedObjects(CObjectGroups& groups) override;

  // The batch's integrity check, its errors or that there are none in a message.
  void ShowBatchIntegrity();
  // Before the batch goes to export: true when it is whole, or the user lets it go as it is.
  bool ConfirmBatchIntegrity();

  // Hand-over. Each ends, when the server took the task, with the main window moving on (this frame goes); a
  // server error leaves the frame and the task as they were, to be tried again.
  void SendTaskOn();
  void PostponeTask();
  void CancelTask();
  // The task is done here: the open document stored, the user asked about what is left undone, the pending
  // exception tasks made, and the task passed on to the next stage.
  void CompleteTask();

  // What the completion check finds among the task's own documents (those set aside for exceptions are left to
  // their exception tasks).
  struct CCompletionFindings {
    bool unprocessed = false;
    bool assemblingError = false;
    bool ruleError = false;
    bool uncertainChars = false;
  };
  CCompletionFindings ExamineTaskDocuments() const;
  // The kinds of errors found, as one sentence; at the batch-assembling stage only the assembling errors count.
  // Empty when there is nothing to tell.
  static Qel::CUnicodeString CompletionErrorsText(const CCompletionFindings& findings, bool assemblingStage);
  // Whether the task may be handed back; the user is asked about unprocessed documents and errors, and Yes to
  // the error question leads to the next document with errors instead.
  bool QueryCompleteTask();

  // The pending exception tasks. A document is in one at most; one left without documents goes.
  const std::vector<std::unique_ptr<CPendingExceptionTask>>& GetPendingExceptionTasks() const {
    return m_pendingExceptionTasks;
  }
  // Sets the documents of the task aside as a new pending exception task (taking them out of any other).
  void AddPendingExceptionTask(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                               const Qel::CUnicodeString& comment);
  void ReleaseDocumentFromPendingTask(int64_t documentId);
  // Makes each pending exception task on the server at the exceptions stage, and forgets each once it is made,
  // so that a hand-over tried again makes none twice.
  void CreatePendingExceptionTasks(FormsController::IServerTaskManager& manager);
  void SendDocumentsToExceptions();
  // The selected documents of the task join the pending exception task the user picks .
  void AddToPendingExceptionTask();
  // The selected documents leave their pending exception tasks.
  void RemoveFromPendingExceptionTasks();
  // The pending exception tasks in a list, to drop some and change the comments of the others.
  void EditPendingExceptionTasks();

  // The task's comment; the band shows it and is hidden when there is none.
  Qel::CUnicodeString GetCommentText() const;
  CTaskCommentBand* GetCommentBand() const { return m_commentBand.data(); }
  void ToggleCommentBand();

  // The grid shows the task table's columns and keeps other tasks' documents out of reach.
  CBatchExplorerGrid* NewGridView() override;
  // The walks speak of the task when they find nothing.
  std::unique_ptr<IDocumentsIteratorFilter> MakeWalkFilter(TWalkFilter kind) override;

  // ---- IBatchEditor
  Qel::CUnicodeString LookupDocumentValue(int64_t documentId) const override;
  bool IsDocumentInScope(FormsController::IDocument* document) const override { return IsTaskDocument(document); }
  bool IsTaskExplorer() const override { return true; }
  int GetTaskStage() const override { return m_task->GetStage(); }
  const char* ErrorSearchFinishedKey() const override { return "MSG_SH_TASK_DOCUMENT_ERROR_SEARCH_FINISHED"; }

  // ---- IWorkAreaFrame
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Task; }
  Qel::IObject* GetWorkAreaObject() const override { return m_task.Get(); }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override;

private:
  void OnShowBatchIntegrity() { ShowBatchIntegrity(); }
  void OnUpdateAlways(Wex::CCmdUI* ui) { ui->Enable(true); }
  void OnSendTaskOn() { SendTaskOn(); }
  void OnPostponeTask() { PostponeTask(); }
  void OnCancelTask() { CancelTask(); }
  void OnCompleteTask() { CompleteTask(); }
  void OnSendDocumentsToExceptions() { SendDocumentsToExceptions(); }
  void OnToggleCommentBand() { ToggleCommentBand(); }
  void OnUpdateHandOver(Wex::CCmdUI* ui);
  void OnUpdateSendDocumentsToExceptions(Wex::CCmdUI* ui);
  void OnUpdateToggleCommentBand(Wex::CCmdUI* ui);
  void OnAddToPendingExceptionTask() { AddToPendingExceptionTask(); }
  void OnRemoveFromPendingExceptionTasks() { RemoveFromPendingExceptionTasks(); }
  void OnEditPendingExceptionTasks() { EditPendingExceptionTasks(); }
  void OnUpdateAddToPendingExceptionTask(Wex::CCmdUI* ui);
  void OnUpdateRemoveFromPendingExceptionTasks(Wex::CCmdUI* ui);
  void OnUpdateEditPendingExceptionTasks(Wex::CCmdUI* ui);
  // The selected documents of the task, in order (the frame's selection leaves other tasks' out).
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> SelectedTaskDocuments();

  // The comment a hand-over dialog starts with: the previous station's, marked as such.
  Qel::CUnicodeString InitialComment() const;
  // Whether the views may let the task's batch go.
  bool QueryCanReleaseBatch();
  // Asks the question and, on Yes, makes the pending exception tasks.
  void OfferPendingExceptionTasks(FormsController::IServerTaskManager& manager, const char* question);
  void RemovePendingExceptionTask(CPendingExceptionTask* entry);
  void RepaintDocumentViews();

  Qel::CPtr<FormsController::IEnterpriseTask> m_task;
  std::vector<std::unique_ptr<CPendingExceptionTask>> m_pendingExceptionTasks;
  std::unordered_map<int64_t, CPendingExceptionTask*> m_exceptionTaskOfDocument;
  QPointer<CTaskCommentBand> m_commentBand;
};

// Makes the task explorer the frame that the main window shows for a received task that is not a verification task.
void RegisterTaskExplorer();
