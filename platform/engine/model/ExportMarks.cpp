/*
 * Reads and writes what the store keeps about the export of a batch's documents: the is_exported
 * mark, the export_key and the export_run. The functions turn the given IBatch into a CBatch,
 * refuse one that is deleted, and reach the store through its context. Values are asked for with a
 * list of ids, so the number of store calls does not grow with the number of documents. A document
 * for which a read brings back no value ends the call with ERR_EN_OBJECT_DELETED.
 */
#include "EngineExport.h"
#include "EngineModel.h"

namespace FormsController {

// The loop checks the whole list before the one write, so a locked, foreign or vanished document
// throws while nothing is marked yet.
void MarkDocumentsExported(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  std::vector<std::pair<int64_t, QVariant>> marks;
  std::vector<CDocument*> changed;
  // Whether each is marked already, read for all of them at once.
  std::vector<int64_t> ids;
  // A null entry is passed over here so as not to be dereferenced; the loop below then ends in an
  // internal error, as its cast gives null.
  for (const auto& d : documents)
    if (d) ids.push_back(d->GetId());
  const std::map<int64_t, QVariant> exported =
      own->Context()->Store().GetItemValues(TRegistrationOwner::Document, "is_exported", ids);
  for (const auto& d : documents) {
    auto* document = dynamic_cast<CDocument*>(d.Get());
    if (!document || document->IsDeleted() || document->Batch() != own) Qel::GenerateInternalError();
    if (document->IsLocked() && !document->IsLockedByCaller())
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {document->GetName()});
    const auto mark = exported.find(document->GetId());
    if (mark == exported.end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    // With marks 0, 1, 0 the first and third documents are written and reported, the second is in
    // neither list.
    if (mark->second.toInt() != 0) continue;
    marks.emplace_back(document->GetId(), 1);
    changed.push_back(document);
  }
  if (marks.empty()) return;
  own->Context()->Store().SetItemValues(TRegistrationOwner::Document, "is_exported", marks);
  Qel::CArray<Qel::CPtr<IDocument>> reported;
  for (CDocument* document : changed) reported.Add(Qel::CPtr<IDocument>(document));
  // Comes after the write, so if the store throws the sinks hear nothing.
  own->Documents()->Notifier().FireChanged(own->Documents(), {}, {}, reported);
}

namespace {

CBatch& OpenBatch(IBatch* batch) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  return *own;
}

// Keeps order and duplicates. Each entry is dereferenced, so the list must hold no null.
std::vector<int64_t> IdsOf(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<int64_t> ids;
  ids.reserve(size_t(documents.GetSize()));
  for (const auto& document : documents) ids.push_back(document->GetId());
  return ids;
}

}  // namespace

std::vector<CExportIdentity> ReadExportIdentities(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  CBatch& own = OpenBatch(batch);
  const std::vector<int64_t> ids = IdsOf(documents);
  IProjectStore& store = own.Context()->Store();
  const std::map<int64_t, QVariant> keys = store.GetItemValues(TRegistrationOwner::Document, "export_key", ids);
  const std::map<int64_t, QVariant> runs = store.GetItemValues(TRegistrationOwner::Document, "export_run", ids);
  std::vector<CExportIdentity> identities;
  identities.reserve(size_t(documents.GetSize()));
  for (const auto& document : documents) {
    const auto key = keys.find(document->GetId());
    const auto run = runs.find(document->GetId());
    if (key == keys.end() || run == runs.end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    // A key of 0 means none is stored, and the document's own id stands in: key 0 on document 42
    // gives 42 and false, key 7 gives 7 and true.
    const int64_t number = key->second.toLongLong();
    identities.push_back({number != 0 ? number : document->GetId(), number != 0, run->second.toString()});
  }
  return identities;
}

std::vector<bool> ReadExportMarks(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  CBatch& own = OpenBatch(batch);
  const std::map<int64_t, QVariant> marks =
      own.Context()->Store().GetItemValues(TRegistrationOwner::Document, "is_exported", IdsOf(documents));
  std::vector<bool> exported;
  exported.reserve(size_t(documents.GetSize()));
  for (const auto& document : documents) {
    const auto mark = marks.find(document->GetId());
    if (mark == marks.end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    exported.push_back(mark->second.toInt() != 0);
  }
  return exported;
}

// Results come as the store gives them; nothing here ties them to the positions of the identities
// asked for.
std::vector<CIdentifiedDocument> FindExportIdentities(IBatch* batch, const std::vector<int64_t>& identities) {
  std::vector<CIdentifiedDocument> found;
  for (CDocumentExportState& state : OpenBatch(batch).Context()->Store().FindExportIdentities(identities))
    found.push_back({state.identity, state.document, state.exported, std::move(state.run)});
  return found;
}

void RecordExportRun(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents, const QString& run) {
  CBatch& own = OpenBatch(batch);
  std::vector<std::pair<int64_t, QVariant>> values;
  for (const auto& document : documents) values.emplace_back(document->GetId(), run);
  // An empty list still has its batch checked, but writes nothing.
  if (!values.empty()) own.Context()->Store().SetItemValues(TRegistrationOwner::Document, "export_run", values);
}

}  // namespace FormsController
