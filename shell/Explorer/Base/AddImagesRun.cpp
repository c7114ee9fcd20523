#include "Explorer/Base/AddImagesRun.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ImageLoadingCallback.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "FrameBase/FrameWindowEx.h"
#include "Project/BatchProcess.h"
#include "QelMessage.h"
#include "ScanManager.h"

#include <QWidget>
#include <algorithm>

using namespace FormsController;

namespace BatchExplorer {

namespace {

// The status bar of the owner's frame; nothing when the owner is gone or in no frame.
void ShowAddingEnd(QWidget* owner, const Qel::CUnicodeString& text) {
  if (!owner) return;
  if (auto* frame = dynamic_cast<CFrameWindowEx*>(Wex::CWindow::FromHandlePermanent(owner->window())))
    frame->SetMessageText(text);
}

}  // namespace

CAddImagesOutcome AddImagesToBatch(IBatch& batch, QStringList files, const CAddImagesRequest& request) {
  CAddImagesOutcome outcome;
  if (files.isEmpty() || batch.IsDeleted()) return outcome;
  // Separator pages are told by the scan services' test.
  ScanManager::RegisterScanClasses();
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    return Qel::CUnicodeString(a).Compare(Qel::CUnicodeString(b)) < 0;
  });
  Qel::CArray<Qel::CUnicodeString> list;
  for (const QString& file : files) list.Add(Qel::CUnicodeString(file));
  const std::set<int64_t> before = DocumentIdsOf(batch);
  const int pagesBefore = batch.GetPageCount();
  const Qel::CUnicodeString progress = Qel::GetMessageText("MSG_SH_IMPORT_FILE_PROGRESS");
  const Qel::CUnicodeString caption = Qel::GetMessageText("MSG_SH_ADDING_IMAGE_PROCESS");
  // A protected file asks for its password over the owner; the end message names the files skipped.
  CImageLoadingCallback passwords(request.owner ? request.owner->window() : nullptr);
  if (!request.foreground && RunBackgroundTasks()) {
    Qel::CPtr<IBackgroundTask> task;
    {
      // The task's worker asks through this prompt while the task is watched here.
      FormsController::CImageLoadingCallbackScope scope(&passwords);
      task = StartAddImageFiles(batch, list, request.target, request.grouping, request.loading);
      if (!task) return outcome;
      if (request.watch) {
        request.watch(task);
      } else {
        CBackgroundProcessDialog dialog(task, progress, caption, caption,
                                        request.owner ? request.owner->window() : nullptr);
        if (dialog.IsWindow()) dialog.DoModal();
      }
    }
    outcome.cancelled = task->GetState() == BTS_Cancelled;
    outcome.complete = task->GetState() == BTS_Done;
  } else {
    Qel::CArray<Qel::CPtr<IPage>> added;
    CBatchProcess run(progress, caption, caption);
    run.CountStoredPages(list.GetSize(), [&added] { return added.GetSize(); });
    {
      FormsController::CImageLoadingCallbackScope scope(&passwords);
      try {
        FormsController::AddImageFiles(batch, list, &added, &run, request.target, request.grouping, request.loading);
      } catch (const Qel::CException& e) {
        // A run the engine refused (no separator test, a file it could not take) says why in its log.
        run.AddMessage(e.GetMessageText(), PMS_Error);
      }
    }
    for (const QString& name : passwords.SkippedFiles())
      run.AddMessage(Qel::CMessage("MSG_SH_PROTECTED_FILE_SKIPPED", name), PMS_Warning);
    outcome.cancelled = run.IsCancelled() || passwords.IsCancelled();
    outcome.complete = FinishRun(run, !added.IsEmpty());
  }
  // Like every run, adding ends with what it did; the pages the batch gained are what it did, whoever added them.
  outcome.pagesAdded = batch.IsDeleted() ? 0 : std::max(0, batch.GetPageCount() - pagesBefore);
  Qel::CUnicodeString end =
      Qel::CMessage(outcome.cancelled ? "MSG_SH_ADDING_IMAGES_CANCELLED" : "MSG_SH_ADDING_IMAGES_ENDED",
                    Qel::CUnicodeString::FromInt(outcome.pagesAdded), Qel::CUnicodeString::FromInt(int(files.size())),
                    batch.GetName());
  if (!passwords.SkippedFiles().isEmpty())
    end += " " + Qel::CMessage("MSG_SH_PROTECTED_FILES_SKIPPED", passwords.SkippedFiles().join(", "));
  ShowAddingEnd(request.owner, end);
  if (outcome.cancelled || outcome.pagesAdded == 0) return outcome;
  // Recognition after adding is a run of its own, and says how far it got.
  outcome.recognized = RecognizeAddedDocuments(batch, before, request.target);
  if (outcome.recognized.IsEmpty()) return outcome;
  const int done =
      int(std::count_if(outcome.recognized.begin(), outcome.recognized.end(), [](const Qel::CPtr<IBatchItem>& item) {
        auto* document = dynamic_cast<IDocument*>(item.Get());
        return document && !document->IsDeleted() && document->IsRecognized();
      }));
  ShowAddingEnd(request.owner, Qel::CMessage("MSG_SH_RECOGNITION_ENDED", Qel::CUnicodeString::FromInt(done),
                                             Qel::CUnicodeString::FromInt(int(outcome.recognized.GetSize()))));
  return outcome;
}

}  // namespace BatchExplorer
