/*
 * Sorts a mixed selection of batches, documents and pages into what an operation needs, keeps a
 * few choices in the shell settings, and runs recognition on newly added documents. The functions
 * hold no state between calls except in those settings. Recognition after adding needs an order of
 * calls: DocumentIdsOf before the images go in, then RecognizeAddedDocuments with that set, which
 * compares it with the batch as it is now. The run then goes through WatchTask or FinishRun, as
 * RunBackgroundTasks says.
 */
#include "Explorer/Base/BatchExplorerOperations.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "EngineDefinitions.h"
#include "Services/ApplicationServices.h"
#include "Project/BatchProcess.h"
#include "QelSetup.h"
#include "WexApp.h"

#include <unordered_set>

using namespace FormsController;

namespace BatchExplorer {

Qel::CArray<Qel::CPtr<IBatchItem>> DocumentsToBatchItems(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  Qel::CArray<Qel::CPtr<IBatchItem>> items;
  for (const Qel::CPtr<IDocument>& document : documents) items.Add(Qel::CPtr<IBatchItem>(document.Get()));
  return items;
}

// Each item is tried as page, document, then batch; any other kind is an internal error. A batch
// with documents of 2 and 3 pages, followed by one of those pages, gives 6 entries.
void CollectItemPages(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, Qel::CArray<Qel::CPtr<IPage>>& pages) {
  auto addDocument = [&pages](IDocument* document) {
    const Qel::CPtr<IDocumentPages> list = document->GetPages();
    for (int i = 0; i < list->GetCount(); ++i) pages.Add(list->GetAt(i));
  };
  for (const Qel::CPtr<IBatchItem>& item : items) {
    if (auto* page = dynamic_cast<IPage*>(item.Get())) {
      pages.Add(Qel::CPtr<IPage>(page));
    } else if (auto* document = dynamic_cast<IDocument*>(item.Get())) {
      addDocument(document);
    } else if (auto* batch = dynamic_cast<IBatch*>(item.Get())) {
      const Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
      for (int i = 0; i < documents->GetCount(); ++i) addDocument(documents->GetAt(i).Get());
    } else {
      Qel::GenerateInternalError();
    }
  }
}

namespace {
// A batch has no single document and gives null, so TargetDocument finds no target even when one
// batch is the only item.
Qel::CPtr<IDocument> DocumentOf(IBatchItem* item) {
  if (auto* page = dynamic_cast<IPage*>(item)) return page->GetDocument();
  if (auto* document = dynamic_cast<IDocument*>(item)) return Qel::CPtr<IDocument>(document);
  return nullptr;
}
}  // namespace

Qel::CPtr<IDocument> TargetDocument(const Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  if (items.IsEmpty()) return nullptr;
  const bool firstIsPage = dynamic_cast<IPage*>(items[0].Get()) != nullptr;
  // Several items are accepted only when the first is a page: two pages of one document give that
  // document, while a document followed by its own page gives none.
  if (!firstIsPage && items.GetSize() != 1) return nullptr;
  Qel::CPtr<IDocument> target = DocumentOf(items[0].Get());
  if (!target) return nullptr;
  for (int i = 1; i < items.GetSize(); ++i)
    if (DocumentOf(items[i].Get()).Get() != target.Get()) return nullptr;
  return target;
}

Qel::CArray<Qel::CPtr<IDocument>> FilterDocumentsWithResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                             bool& hasResults) {
  Qel::CArray<Qel::CPtr<IDocument>> kept;
  hasResults = false;
  for (const Qel::CPtr<IDocument>& document : documents) {
    bool keep = document->GetTemplate() != nullptr;
    const Qel::CPtr<IDocumentPages> pages = document->GetPages();
    // The loop condition tests keep first, so pages are not looked at when there is a definition,
    // and the search stops at the first attachment.
    for (int i = 0; !keep && i < pages->GetCount(); ++i) keep = pages->GetAt(i)->GetPageType() == PT_Attachment;
    if (!keep) continue;
    kept.Add(document);
    // Reached by kept documents only: a recognised document with neither definition nor attachment
    // page does not set the flag.
    hasResults = hasResults || document->IsRecognized() || document->GetRecognizedCharCount() > 0;
  }
  return kept;
}

bool RunBackgroundTasks() { return Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Get(); }

void SetLastAcquireCommand(int command) {
  Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGOpen", 40030).Set(command);
}
int GetLastAcquireCommand() { return Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGOpen", 40030).Get(); }

namespace {
Qel::CSetupArray<Qel::CUnicodeString> RecentProfilesSetting() { return {"Shell\\Import", "RecentImportProfileList"}; }
}  // namespace

QStringList GetRecentProfiles() {
  QStringList names;
  for (const Qel::CUnicodeString& name : RecentProfilesSetting().Get()) names << name.Q();
  return names;
}

bool PushRecentProfile(const QString& name) {
  QStringList names = GetRecentProfiles();
  if (!names.isEmpty() && names.front() == name) return false;
  // The old entry goes before the list is cut, so a known name pushes nobody out: C put on
  // A,B,C,D,E gives C,A,B,D,E, while a new F gives F,A,B,C,D.
  names.removeAll(name);
  while (names.size() >= 5) names.removeLast();
  names.prepend(name);
  Qel::CArray<Qel::CUnicodeString> stored;
  for (const QString& entry : names) stored.Add(Qel::CUnicodeString(entry));
  RecentProfilesSetting().Set(stored);
  return true;
}

bool FinishRun(CBatchProcess& run, bool engineResult) {
  // A run without a dialog has no log to count and passes as free of errors.
  const bool errors = run.GetDialog() && run.GetDialog()->GetErrorCount() > 0;
  const bool allDone = engineResult && !run.IsCancelled() && !errors;
  run.Finish(allDone);
  return allDone;
}

void WatchTask(const Qel::CPtr<IBackgroundTask>& task, const char* progressKey, const char* captionKey) {
  // The engine may hand over no task; then there is nothing to show.
  if (!task) return;
  Wex::CWindow* main = Wex::GetApp() ? Wex::GetApp()->GetMainWindow() : nullptr;
  const Qel::CUnicodeString caption = Qel::GetMessageText(captionKey);
  CBackgroundProcessDialog dialog(task, Qel::GetMessageText(progressKey), caption, caption,
                                  main ? main->GetSafeHwnd() : nullptr);
  if (dialog.IsWindow()) dialog.DoModal();
}

std::set<int64_t> DocumentIdsOf(IBatch& batch) {
  std::set<int64_t> ids;
  const Qel::CPtr<IBatchDocuments> documents = batch.GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) ids.insert(documents->GetAt(i)->GetId());
  return ids;
}

bool RecognizeAfterAdding(IBatch& batch) {
  if (!IsWorkstationRunning() || !IsRecognitionAfterAddingEnabled()) return false;
  // Without a definition nothing can be read: recognising would only fill the log with "undefined".
  const Qel::CPtr<IProject> project = batch.GetProject();
  // A batch without a project counts as having no definitions.
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project ? project->GetDocumentDefinitions() : nullptr;
  return definitions && definitions->GetCount() > 0;
}

Qel::CArray<Qel::CPtr<IBatchItem>> RecognizeAddedDocuments(IBatch& batch, const std::set<int64_t>& before,
                                                           IDocument* target) {
  if (batch.IsDeleted() || !RecognizeAfterAdding(batch)) return {};
  Qel::CArray<Qel::CPtr<IBatchItem>> items;
  // The target existed before the adding, so the loop below passes over it as long as its
  // identifier is in before; it is therefore put in here. With before {1,2}, target 2 and a new
  // document 3, the list is 2,3.
  if (target && !target->IsDeleted()) items.Add(Qel::CPtr<IBatchItem>(target));
  const Qel::CPtr<IBatchDocuments> documents = batch.GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    const Qel::CPtr<IDocument> document = documents->GetAt(i);
    if (!before.count(document->GetId())) items.Add(Qel::CPtr<IBatchItem>(document.Get()));
  }
  // Nothing to recognise: no task is started and no window is opened.
  if (items.IsEmpty()) return items;
  if (RunBackgroundTasks()) {
    WatchTask(batch.StartRecognitionTask(items, 2, 0, 0), "MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_RECOGNITION_STATUS");
    return items;
  }
  const Qel::CUnicodeString status = Qel::GetMessageText("MSG_SH_RECOGNITION_STATUS");
  CBatchProcess run(Qel::GetMessageText("MSG_SH_PAGE_PROCESS_PROGRESS"), status, status, false, false);
  // The outcome goes to the run only; the caller gets the items handed over, also after a cancel
  // or an error.
  FinishRun(run, batch.RecognizeItems(items, 2, &run, 0));
  return items;
}

}  // namespace BatchExplorer
