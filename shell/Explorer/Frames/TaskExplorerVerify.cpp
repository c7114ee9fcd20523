// Completing a task in the task explorer: what the check looks at before the task is passed on, the questions it
// asks, and the hand-over itself. Verifying the task's documents is the batch explorer's command over the frame's
// selection, which holds only the task's own documents.

#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

using namespace FormsController;

namespace {

// Stages whose tasks need nothing checked before they are completed: batch validation, and the exceptions, where
// every document must have gone to an exception task instead.
constexpr int taskCompletionValidationStage = 600;
constexpr int taskCompletionExportConfirmationStage = 700;
constexpr int taskCompletionAssemblingStage = 300;

IMainFrameAccess* TaskCompletionMainFrame() { return GetMainFrameAccess(); }

bool TaskCompletionPromptsSave() {
  const CShellSettings* settings = CShellSettings::Instance();
  return !settings || settings->m_dialogFlags.PromptSaveChanges;
}

}  // namespace

CTaskExplorerFrame::CCompletionFindings CTaskExplorerFrame::ExamineTaskDocuments() const {
  CCompletionFindings found;
  const bool assemblingStage = GetTaskStage() == taskCompletionAssemblingStage;
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    const Qel::CPtr<IDocument> document = documents->GetAt(i);
    if (!IsTaskDocument(document.Get()) || !LookupDocumentValue(document->GetId()).IsEmpty()) continue;
    // A document analysis found no definition for is processed: it is undefined, not waiting.
    if (!document->GetTemplate() && !document->IsUndefined()) found.unprocessed = true;
    // Once every kind is known there is nothing more to learn from the rest; the assembling stage asks about
    // nothing else.
    if (document->GetAssemblingErrorCount() > 0) {
      found.assemblingError = true;
      if (assemblingStage || (found.ruleError && found.uncertainChars)) break;
    }
    if (document->HasRuleErrors()) {
      found.ruleError = true;
      if (found.assemblingError && found.uncertainChars) break;
    }
    if (document->GetCharsForVerificationCount() != 0) {
      found.uncertainChars = true;
      if (found.assemblingError && found.ruleError) break;
    }
  }
  return found;
}

Qel::CUnicodeString CTaskExplorerFrame::CompletionErrorsText(const CCompletionFindings& findings,
                                                             bool assemblingStage) {
  QString list;
  const auto add = [&list](bool flag, const char* key) {
    if (!flag) return;
    if (!list.isEmpty()) list += QStringLiteral(", ");
    list += Qel::GetMessageText(key).Q();
  };
  add(findings.assemblingError, "MSG_TASK_HAS_ASSEMBLING_ERROR");
  if (!assemblingStage) {
    add(findings.ruleError, "MSG_TASK_HAS_RULE_ERROR");
    add(findings.uncertainChars, "MSG_TASK_HAS_NEED_VERIFICATION_CHARS");
  }
  if (list.isEmpty()) return {};
  return Qel::CMessage("MSG_TASK_ERRORS_LIST_STR", Qel::CUnicodeString(list));
}

bool CTaskExplorerFrame::QueryCompleteTask() {
  const int stage = GetTaskStage();
  if (stage == taskCompletionValidationStage || stage == kStageExceptions) return true;
  const CCompletionFindings found = ExamineTaskDocuments();
  if (found.unprocessed && Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CLOSE_TASK_WITH_UNPROCESSED_DOCS"),
                                            Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd()) != Qel::IDYES)
    return false;
  const bool assemblingStage = stage == taskCompletionAssemblingStage;
  const Qel::CUnicodeString errors = CompletionErrorsText(found, assemblingStage);
  if (errors.IsEmpty()) return true;
  switch (Qel::MessageBoxW(errors, Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd())) {
  case Qel::IDCANCEL:
    return false;
  case Qel::IDYES:
    // The user would rather see to the errors first: the next one is shown and the task stays here.
    if (assemblingStage)
      GoToUnassembledDocument(true);
    else
      GoToDocumentError(true);
    return false;
  default:
    return true;
  }
}

void CTaskExplorerFrame::CompleteTask() {
  IMainFrameAccess* main = TaskCompletionMainFrame();
  const Qel::CPtr<IServerTaskManager> manager = main ? main->GetTaskManager() : nullptr;
  // The menus may be a moment behind the project: without a server there is nobody to hand the task to.
  if (!manager) return;
  // Unasked, the typing still in the open form goes with the task; input the field refuses keeps the task here,
  // where the user sees why.
  if (CDocumentFrame* pane = GetDocumentFrame(); pane && pane->GetDocument() && !TaskCompletionPromptsSave())
    if (!pane->SaveData()) return;
  if (!QueryCanReleaseBatch()) return;
  if (!QueryCompleteTask()) return;
  const int stage = GetTaskStage();
  if ((stage == taskCompletionValidationStage || stage == taskCompletionExportConfirmationStage) &&
      !ConfirmBatchIntegrity())
    return;
  if (stage == kStageExceptions) {
    // At the exceptions stage every document leaves in an exception task of its own making; none may be left over.
    const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i) {
      const Qel::CPtr<IDocument> document = documents->GetAt(i);
      if (IsTaskDocument(document.Get()) && LookupDocumentValue(document->GetId()).IsEmpty())
        Qel::ThrowError(Qel::CError("ERR_SH_TASK_HAS_UNASSIGNED_DOCS"));
    }
  }
  CreatePendingExceptionTasks(*manager);
  // A server error leaves the task with this station and the frame as it is, to be tried again; the exception
  // tasks already made are forgotten, so none is made twice.
  manager->CompleteTask(m_task.Get());
  main->GetTasks().OnTaskHandedOver();
}
