/*
 * Sets and reads the "is_exported" value of a batch's documents in the project's store. Marking
 * checks the whole list first, writes the changes in one call and then tells the sinks of the
 * batch's document collection. The query takes ids instead of objects and answers from the store
 * alone.
 */
#include "EngineExport.h"
#include "EngineModel.h"

namespace FormsController {

void MarkDocumentsExported(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  std::vector<std::pair<int64_t, QVariant>> marks;
  std::vector<CDocument*> changed;
  // Whether each is marked already, read for all of them at once.
  std::vector<int64_t> ids;
  for (const auto& d : documents)
    if (d) ids.push_back(d->GetId());
  const std::map<int64_t, QVariant> exported =
      own->Context()->Store().GetItemValues(TRegistrationOwner::Document, "is_exported", ids);
  // Nothing is written until this loop ends, so one null, foreign, deleted or locked document
  // leaves every mark as it was.
  for (const auto& d : documents) {
    auto* document = dynamic_cast<CDocument*>(d.Get());
    if (!document || document->IsDeleted() || document->Batch() != own) Qel::GenerateInternalError();
    if (document->IsLocked() && !document->IsLockedByCaller())
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {document->GetName()});
    const auto mark = exported.find(document->GetId());
    if (mark == exported.end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    // Already marked documents are neither written nor reported, though the lock test above still
    // applies to them.
    if (mark->second.toInt() != 0) continue;
    marks.emplace_back(document->GetId(), 1);
    changed.push_back(document);
  }
  if (marks.empty()) return;
  own->Context()->Store().SetItemValues(TRegistrationOwner::Document, "is_exported", marks);
  Qel::CArray<Qel::CPtr<IDocument>> reported;
  for (CDocument* document : changed) reported.Add(Qel::CPtr<IDocument>(document));
  own->Documents()->Notifier().FireChanged(own->Documents(), {}, {}, reported);
}

std::vector<int64_t> ExportedOrGoneDocuments(IBatch* batch, const std::vector<int64_t>& documents) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  const std::map<int64_t, QVariant> marks =
      own->Context()->Store().GetItemValues(TRegistrationOwner::Document, "is_exported", documents);
  std::vector<int64_t> done;
  for (const int64_t id : documents) {
    const auto mark = marks.find(id);
    // An id the store does not return counts as done: with 4 marked, 7 unmarked and 9 gone, the
    // answer is 4, 9.
    if (mark == marks.end() || mark->second.toInt() != 0) done.push_back(id);
  }
  return done;
}

}  // namespace FormsController
