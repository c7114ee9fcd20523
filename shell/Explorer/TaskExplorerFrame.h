#pragma once
// The explorer of one received task in the main window's work area: the batch explorer over the task's batch, with
// the documents of the task as the only ones that are opened, walked and searched, and the task handed over from it.

#include "EngineServer.h"
#include "Explorer/BatchExplorerFrame.h"

class CTaskExplorerFrame : public CBatchExplorerFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_CHECK_BATCH_INTEGRITY = 40967,
    ID_SEND_TASK_ON = 40993,
    ID_SEND_TASK_TO_STAGE = 41113,
  };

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

  // Sending the task on is checked here before the main window hands the task over.
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  // The batch's integrity check, its errors or that there are none in a message.
  void ShowBatchIntegrity();

  // ---- IBatchEditor
  bool IsDocumentInScope(FormsController::IDocument* document) const override { return IsTaskDocument(document); }
  bool IsTaskExplorer() const override { return true; }
  int GetTaskStage() const override { return m_task->GetStage(); }

  // ---- IWorkAreaFrame
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Task; }
  Qel::IObject* GetWorkAreaObject() const override { return m_task.Get(); }

private:
  void OnShowBatchIntegrity() { ShowBatchIntegrity(); }
  void OnUpdateAlways(Wex::CCmdUI* ui) { ui->Enable(true); }

  Qel::CPtr<FormsController::IEnterpriseTask> m_task;
};

// Makes the task explorer the frame that the main window shows for a received task that is not a verification task.
void RegisterTaskExplorer();
