#pragma once
// The pieces every long operation of the batch explorer is built from: the typed look at the frame's grouped
// selection, the target document of new pages, the choice between a background task and a foreground run,
// and the list of the import profiles used last.

#include "EngineObjects.h"
#include "EngineTasks.h"
#include "Explorer/Base/ExplorerFrame.h"

#include <set>

class CBatchProcess;

namespace BatchExplorer {

// The first non-empty group whose first object has the interface, every object of it cast; an object of that
// group without it is an internal error. Later groups are never looked at.
template <class I>
Qel::CArray<Qel::CPtr<I>> GetSelected(const CObjectGroups& groups) {
  Qel::CArray<Qel::CPtr<I>> result;
  for (const auto& group : groups) {
    if (!group || group->IsEmpty() || !dynamic_cast<I*>((*group)[0].Get())) continue;
    for (const Qel::CPtr<Qel::IObject>& object : *group) {
      auto* typed = dynamic_cast<I*>(object.Get());
      if (!typed) Qel::GenerateInternalError();
      result.Add(Qel::CPtr<I>(typed));
    }
    break;
  }
  return result;
}
template <class I>
bool SelectionHas(const CObjectGroups& groups) {
  for (const auto& group : groups)
    if (group && !group->IsEmpty() && dynamic_cast<I*>((*group)[0].Get())) return true;
  return false;
}
template <class I>
Qel::CArray<Qel::CPtr<Qel::IObject>> ToObjectArray(const Qel::CArray<Qel::CPtr<I>>& list) {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  for (const Qel::CPtr<I>& item : list) objects.Add(Qel::CPtr<Qel::IObject>(item.Get()));
  return objects;
}
Qel::CArray<Qel::CPtr<FormsController::IBatchItem>> DocumentsToBatchItems(
    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

// Pages of the items in order: a batch gives all pages of its documents, a document its pages, a page itself.
// Nothing is de-duplicated.
void CollectItemPages(const Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items,
                      Qel::CArray<Qel::CPtr<FormsController::IPage>>& pages);

// Where new pages go: the document of the first item when it is a page or the only item, provided every other
// item belongs to that document; otherwise none.
Qel::CPtr<FormsController::IDocument> TargetDocument(const Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);

// The documents that analysis or recognition left something on (a definition, or an attachment page), in
// order; hasResults: some of them was recognised.
Qel::CArray<Qel::CPtr<FormsController::IDocument>> FilterDocumentsWithResults(
    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents, bool& hasResults);

// "Shell\Frames" "RunBackgroundTasks", read afresh.
bool RunBackgroundTasks();
// "Shell\Frames\MainToolBar" "SARGOpen": the image command last used.
void SetLastAcquireCommand(int command);
int GetLastAcquireCommand();

// "Shell\Import" "RecentImportProfileList": most recent first, at most five.
QStringList GetRecentProfiles();
// Puts the name in front; the list is left unwritten when it is already first. True when it was written.
bool PushRecentProfile(const QString& name);

// Ends a foreground run with what really happened: complete only when the engine said so, nobody cancelled and
// no error reached the run's log. Answers what it told the run.
bool FinishRun(CBatchProcess& run, bool engineResult);
// Shows the task's progress dialog until the task ends (or is let go on in the background).
void WatchTask(const Qel::CPtr<FormsController::IBackgroundTask>& task, const char* progressKey,
               const char* captionKey);

// The identifiers of the batch's documents, to tell afterwards which documents a run made.
std::set<int64_t> DocumentIdsOf(FormsController::IBatch& batch);
// Whether images added to the batch are recognised at once: the shell option "RecognizeAfterAddingDocuments" on
// a station that recognises, in a project that has a definition to read them by.
bool RecognizeAfterAdding(FormsController::IBatch& batch);
// Recognition after adding images: the documents of the batch that are not in `before`, and the target document
// that took the new pages (if any), recognised as a run of their own (background or foreground as every run).
// Answers the documents it recognised (none when recognition after adding is off or nothing was added).
Qel::CArray<Qel::CPtr<FormsController::IBatchItem>> RecognizeAddedDocuments(FormsController::IBatch& batch,
                                                                            const std::set<int64_t>& before,
                                                                            FormsController::IDocument* target);

}  // namespace BatchExplorer
