// Storing analysis and recognition results (EngineResults.h).

#include "EngineResults.h"

#include "EngineModel.h"
#include "ProjectStore.h"
#include "QelError.h"

namespace FormsController {

namespace {

// Turns the interface pointer into the engine's own page. The cast gives null for a null pointer
// and for another implementation of IPage alike, and both raise the internal error, as does a
// deleted page or one without a document. Callers may therefore use Document() without a check.
CPage* LivePage(IPage* page) {
  auto* own = dynamic_cast<CPage*>(page);
  if (!own || own->IsDeleted() || !own->Document()) Qel::GenerateInternalError();
  return own;
}

// The same gate for documents: what it returns has a batch, which the NotifyChanged calls below
// rely on.
CDocument* LiveDocument(IDocument* document) {
  auto* own = dynamic_cast<CDocument*>(document);
  if (!own || own->IsDeleted() || !own->Batch()) Qel::GenerateInternalError();
  return own;
}

// An object nobody has locked passes, and so does one the caller locked; only a lock held by
// someone else refuses the write. The name serves the error text alone.
void CheckWritableByCaller(ISharedObject* object, const Qel::CUnicodeString& name) {
  if (object->IsLocked() && !object->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {name});
}

// Checks the whole list before the caller writes anything, so one deleted or locked document stops
// the call with nothing stored.
std::vector<CDocument*> WritableDocuments(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own;
  for (const auto& d : documents) {
    CDocument* document = LiveDocument(d.Get());
    CheckWritableByCaller(document, document->GetName());
    // Callers write the list through the first document's store, so all documents must share its
    // context.
    if (!own.empty() && own.front()->Context() != document->Context()) Qel::GenerateInternalError();
    own.push_back(document);
  }
  return own;
}

std::vector<int64_t> IdsOf(const std::vector<CDocument*>& documents) {
  std::vector<int64_t> ids;
  for (CDocument* d : documents) ids.push_back(d->GetId());
  return ids;
}

// To be called after the store was written. The clearing calls pass no stamp on, so each page
// moves its own forward by one: a page at 7 goes to 8.
void TellChanged(const std::vector<CDocument*>& documents) {
  for (CDocument* d : documents) {
    // Pages that are not loaded are left so; nothing is loaded merely to be told.
    if (d->Pages()->IsLoaded())
      for (const auto& page : d->Pages()->List()) page->ResultsStored(page->GetChangeStamp() + 1);
    d->Batch()->Documents()->NotifyChanged(d);
  }
}

// Sets the column to 1 for every document in a single store call, then tells their batches. The
// early return keeps front() from being called on an empty list.
void Mark(const std::vector<Qel::CPtr<IDocument>>& documents, const char* column) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  if (own.empty()) return;
  std::vector<std::pair<int64_t, QVariant>> values;
  for (CDocument* d : own) values.emplace_back(d->GetId(), 1);
  own.front()->Context()->Store().SetItemValues(TRegistrationOwner::Document, column, values);
  for (CDocument* d : own) d->Batch()->Documents()->NotifyChanged(d);
}

}  // namespace

// Every field is checked and turned into a row before the store is called, so a bad one raises the
// error with nothing written. The lock that counts is the document's, not the page's.
void StorePageReading(IPage* page, const std::vector<CFieldReading>& fields, int uncertainBelow) {
  CPage* own = LivePage(page);
  CDocument* document = own->Document();
  CheckWritableByCaller(document, document->GetName());
  std::vector<CFieldValueRow> rows;
  for (const CFieldReading& field : fields) {
    if (field.valueType != FVT_Text && field.valueType != FVT_Date && field.valueType != FVT_Number &&
        field.valueType != FVT_Currency)
      Qel::GenerateInternalError();
    // One confidence for each character of the text: a text of 5 characters comes with exactly 5
    // numbers, an empty one with none.
    if (field.confidence.size() != size_t(field.text.size())) Qel::GenerateInternalError();
    CFieldValueRow row{field.fieldId, field.text, field.valueType, field.valid, {}};
    for (int c : field.confidence) {
      // The range 0 to 100 also makes sure that the number fits in one char, signed or not.
      if (c < 0 || c > 100) Qel::GenerateInternalError();
      row.confidence.append(char(c));
    }
    rows.push_back(std::move(row));
  }
  // The page takes over the stamp the store returned, so this has to follow the write.
  const int64_t stamp =
      document->Context()->Store().StorePageReading(document->GetId(), own->GetId(), rows, uncertainBelow);
  own->ResultsStored(stamp);
  document->Batch()->Documents()->NotifyChanged(document);
}

void StorePageAnalysis(IPage* page, int64_t sectionId, int64_t pageTemplateId) {
  CPage* own = LivePage(page);
  CDocument* document = own->Document();
  CheckWritableByCaller(document, document->GetName());
  own->ResultsStored(document->Context()->Store().StorePageAnalysis(own->GetId(), sectionId, pageTemplateId));
}

void MarkDocumentsRecognized(const std::vector<Qel::CPtr<IDocument>>& documents) { Mark(documents, "is_recognized"); }
void MarkDocumentsAnalyzed(const std::vector<Qel::CPtr<IDocument>>& documents) { Mark(documents, "is_analyzed"); }

void ClearRecognitionResults(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  if (own.empty()) return;
  // Reached only when every document passed the checks; the loaded pages and the batches are told
  // once the store is done.
  own.front()->Context()->Store().ClearRecognition(IdsOf(own));
  TellChanged(own);
}

void ClearAnalysisResults(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  if (own.empty()) return;
  own.front()->Context()->Store().ClearAnalysis(IdsOf(own));
  TellChanged(own);
}

}  // namespace FormsController
