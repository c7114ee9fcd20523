// Storing analysis and recognition results (EngineResults.h).

#include "EngineResults.h"
#include "DocumentTree.h"

#include "EngineModel.h"
#include "ProjectStore.h"
#include "QelError.h"

#include <algorithm>
#include <map>
#include <QScopeGuard>

namespace FormsController {

namespace {

// Stores what analysis and recognition found for pages and documents, and passes batch-wide runs
// on to one registered processor. Storing resolves the interface pointer to a live engine object,
// checks locks, builds rows, makes one store call and only then updates the objects in memory, so
// a refused or failed write leaves them as they were. The batch methods check arguments and
// ownership before handing work to the processor, or run a clearing between progress calls. A
// wrong argument is an internal error, while a document locked by somebody else throws
// ERR_EN_OBJECT_LOCKED.
CPage* LivePage(IPage* page) {
  auto* own = dynamic_cast<CPage*>(page);
  if (!own || own->IsDeleted() || !own->Document()) Qel::GenerateInternalError();
  return own;
}

// A null pointer, a foreign implementation, a deleted document and one outside a batch all end
// here, so callers may use Batch() without asking again.
CDocument* LiveDocument(IDocument* document) {
  auto* own = dynamic_cast<CDocument*>(document);
  if (!own || own->IsDeleted() || !own->Batch()) Qel::GenerateInternalError();
  return own;
}

// The caller's own lock passes; only a lock held by another stops the write, and the error carries
// the name given here.
void CheckWritableByCaller(ISharedObject* object, const Qel::CUnicodeString& name) {
  if (object->IsLocked() && !object->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {name});
}

// Checks the whole list before anything is written, so one locked document stops the call for all.
// All documents must share one project context, because callers write the whole list through the
// first document's store.
std::vector<CDocument*> WritableDocuments(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own;
  for (const auto& d : documents) {
    CDocument* document = LiveDocument(d.Get());
    CheckWritableByCaller(document, document->GetName());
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

// The clearing calls hand back no stamp, so each loaded page counts its own up by one. That agrees
// with the stored stamp only as long as a clearing raises it by exactly one per page.
void TellChanged(const std::vector<CDocument*>& documents) {
  for (CDocument* d : documents) {
    // Only pages already in memory have a stamp to bring up to date; the batch's list is told
    // either way.
    if (d->Pages()->IsLoaded())
      for (const auto& page : d->Pages()->List()) page->ResultsStored(page->GetChangeStamp() + 1);
    d->Batch()->Documents()->NotifyChanged(d);
  }
}

// Sets the named column to 1 for all documents in a single store call; nothing here sets it back.
void Mark(const std::vector<Qel::CPtr<IDocument>>& documents, const char* column) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  // An empty list is no error, but front() below needs at least one document.
  if (own.empty()) return;
  std::vector<std::pair<int64_t, QVariant>> values;
  for (CDocument* d : own) values.emplace_back(d->GetId(), 1);
  own.front()->Context()->Store().SetItemValues(TRegistrationOwner::Document, column, values);
  for (CDocument* d : own) d->Batch()->Documents()->NotifyChanged(d);
}

}  // namespace

namespace {
// The rows of a page's readings, each with its characters' places on the page and its place in the document's tree.
std::vector<CFieldValueRow> ValueRows(CDocument* document, CPage* own, const std::vector<CFieldReading>& fields,
                                      int uncertainBelow) {
  // Gives one row per reading, in the same order. Callers finish this before their store call, so
  // one bad reading means that nothing of the page is written.
  std::vector<CFieldValueRow> rows;
  // Read once for all of the page's values: the document's definition is a row of the store.
  const Qel::CPtr<IDocumentTemplate> definition = fields.empty() ? nullptr : document->GetTemplate();
  for (const CFieldReading& field : fields) {
    if (field.valueType != FVT_Text && field.valueType != FVT_Date && field.valueType != FVT_Number &&
        field.valueType != FVT_Currency)
      Qel::GenerateInternalError();
    // One confidence per position of the text: a text of three positions needs exactly three
    // values.
    if (field.confidence.size() != size_t(field.text.size())) Qel::GenerateInternalError();
    // The empty places are filled in step by step below, once the reading's lists have been
    // checked.
    CFieldValueRow row{field.fieldId, field.text, field.valueType, field.valid, {}, 0, {}, {}};
    for (int c : field.confidence) {
      if (c < 0 || c > 100) Qel::GenerateInternalError();
      // The range check above makes the narrowing exact: 0 to 100 fits a char whether it is signed
      // or not.
      row.confidence.append(char(c));
    }
    // A value read without a place in the tree goes to the first instance of what repeats above its field.
    row.instanceId = FlatInstanceOf(document, definition.Get(), field.fieldId);
    // Flags and rectangles may be left out, but when given they must run parallel to the
    // confidences, since the loop below reads them by the same index.
    if ((!field.flags.empty() && field.flags.size() != field.confidence.size()) ||
        (!field.rects.empty() && field.rects.size() != field.confidence.size()))
      Qel::GenerateInternalError();
    // Confidences end at 100, so 0 lies above none of them and 101 above all: 250 becomes 101 and
    // -5 becomes 0. The clamp counts only here; the store gets the threshold as the caller gave
    // it.
    std::vector<CCharData> chars =
        CharsFromConfidence(row.confidence, row.text.size(), std::clamp(uncertainBelow, 0, 101));
    for (size_t i = 0; i < chars.size(); ++i) {
      if (!field.flags.empty()) {
        // An unknown bit is refused rather than dropped. Known bits are added to those derived
        // from the confidence, so a reading can set a flag but not clear one.
        if (field.flags[i] & ~KnownCharFlags) Qel::GenerateInternalError();
        chars[i].flags |= field.flags[i];
      }
      // A character without a valid rectangle keeps the place it already has. The page is noted by
      // its index in the document, not by its id.
      if (!field.rects.empty() && field.rects[i].isValid())
        chars[i].rect = field.rects[i], chars[i].page = own->GetIndex();
    }
    row.chars = PackChars(chars);
    std::vector<CVariantData> variants;
    for (const CFieldReading::CVariant& v : field.variants) {
      // A range may be empty and may reach the end of the text: with five characters, 0 to 5 and 2
      // to 2 pass, 3 to 6 does not.
      if (v.start < 0 || v.end < v.start || v.end > row.text.size() || v.confidence < 0 || v.confidence > 100)
        Qel::GenerateInternalError();
      variants.push_back({v.start, v.end, v.replacement, v.confidence});
    }
    row.variants = PackVariants(variants);
    rows.push_back(std::move(row));
  }
  return rows;
}

void StoreReading(IPage* page, const std::vector<CFieldReading>& fields, int uncertainBelow,
                  const std::optional<CPageAnalysisRow>& analysis) {
  CPage* own = LivePage(page);
  CDocument* document = own->Document();
  CheckWritableByCaller(document, document->GetName());
  // Values and, where given, the analysis go to the store in one call. The returned stamp is the
  // page's new one.
  const int64_t stamp = document->Context()->Store().StorePageReading(
      document->GetId(), own->GetId(), ValueRows(document, own, fields, uncertainBelow), uncertainBelow, analysis);
  own->ResultsStored(stamp);
  document->TreeValuesStored();
  // Listeners come last, when the page has its new stamp and the document knows that its values
  // were stored.
  document->Batch()->Documents()->NotifyChanged(document);
}

// A definition of the document's own project, alive.
void CheckOwnDefinition(CDocument* document, IDocumentTemplate* definition) {
  // Looks the definition up by id and then compares the objects themselves. Ids alone would let
  // through a definition of another project that happens to have the same one.
  CWorkspace* workspace = document->Context()->m_workspace;
  if (!definition || !workspace ||
      workspace->GetDocumentDefinitions()->FindById(definition->GetId()).Get() != definition)
    Qel::GenerateInternalError();
}
}  // namespace

// Each part of the results is optional. All checks run while the row is being gathered, and a
// single store call then takes whatever was set.
void StorePageResults(IPage* page, const CPageResults& results) {
  CPage* own = LivePage(page);
  CDocument* document = own->Document();
  CheckWritableByCaller(document, document->GetName());
  CPageResultsRow row;
  row.documentId = document->GetId();
  row.pageId = own->GetId();
  if (results.definitionByAnalysis) {
    // Analysis may only give a definition to a document that has none; it does not replace an
    // existing one here.
    if (document->GetTemplate()) Qel::GenerateInternalError();
    CheckOwnDefinition(document, results.definitionByAnalysis.Get());
    row.binding = TemplateBinding(results.definitionByAnalysis.Get(), true);
  }
  if (results.templateToPage) {
    // The page's own write check is made only when a new transformation comes along; the other
    // parts need just the document's lock check above.
    if (!results.templateToPage->isInvertible()) Qel::GenerateInternalError();
    own->CheckCanWrite();
    row.templateToPage = EncodeTemplateToPage(*results.templateToPage);
  }
  if (results.analysed)
    row.analysis = CPageAnalysisRow{results.sectionId, results.pageTemplateId, results.registration};
  // A page read without finding any field still counts as read: it passes on an empty list, and
  // the document is told below.
  if (results.read) {
    row.values = ValueRows(document, own, results.fields, results.uncertainBelow);
    row.uncertainBelow = results.uncertainBelow;
  }
  row.markAnalyzed = results.documentAnalyzed;
  row.markRecognized = results.documentRecognized;
  const int64_t stamp = document->Context()->Store().StorePageResults(row);
  // Reached only if the store call did not throw, so the page in memory never runs ahead of the
  // stored row.
  if (results.templateToPage) own->RegistrationStored();
  own->ResultsStored(stamp);
  if (results.read) document->TreeValuesStored();
  document->Batch()->Documents()->NotifyChanged(document);
}

// The missing analysis row tells the store that this reading comes alone.
void StorePageReading(IPage* page, const std::vector<CFieldReading>& fields, int uncertainBelow) {
  StoreReading(page, fields, uncertainBelow, std::nullopt);
}

void StorePageAnalysisAndReading(IPage* page, int64_t sectionId, int64_t pageTemplateId,
                                 const std::vector<CFieldReading>& fields, int uncertainBelow,
                                 const QByteArray& registration) {
  StoreReading(page, fields, uncertainBelow, CPageAnalysisRow{sectionId, pageTemplateId, registration});
}

// No field values change here, so the document's tree is not told; the page just takes its new
// stamp.
void StorePageAnalysis(IPage* page, int64_t sectionId, int64_t pageTemplateId, const QByteArray& registration) {
  CPage* own = LivePage(page);
  CDocument* document = own->Document();
  CheckWritableByCaller(document, document->GetName());
  own->ResultsStored(document->Context()->Store().StorePageAnalysis(
      own->GetId(), CPageAnalysisRow{sectionId, pageTemplateId, registration}));
}

// Reading needs no lock check, but the page must still belong to a document, through which the
// store is reached.
QByteArray LoadPageRegistration(IPage* page) {
  CPage* own = LivePage(page);
  return own->Document()->Context()->Store().LoadPageRegistration(own->GetId());
}

void MarkDocumentsRecognized(const std::vector<Qel::CPtr<IDocument>>& documents) { Mark(documents, "is_recognized"); }
void MarkDocumentsAnalyzed(const std::vector<Qel::CPtr<IDocument>>& documents) { Mark(documents, "is_analyzed"); }

// Locks are checked for the whole list first, then all ids go to the store in one call.
void ClearRecognitionResults(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  if (own.empty()) return;
  own.front()->Context()->Store().ClearRecognition(IdsOf(own));
  TellChanged(own);
}

void ClearAnalysisResults(const std::vector<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own = WritableDocuments(documents);
  if (own.empty()) return;
  own.front()->Context()->Store().ClearAnalysis(IdsOf(own));
  TellChanged(own);
}

// Calling this for a document that already has a definition is an internal error, so callers must
// ask beforehand.
void SetTemplateByAnalysis(IDocument* document, IDocumentTemplate* definition) {
  CDocument* own = LiveDocument(document);
  if (!definition || own->GetTemplate()) Qel::GenerateInternalError();
  CheckOwnDefinition(own, definition);
  CheckWritableByCaller(own, own->GetName());
  own->BindTemplate(definition, true);
}

void AssembleAnalyzedDocuments(const std::vector<Qel::CPtr<IDocument>>& documents) {
  // Documents of one batch at a time, in the batch's order (AssembleDocuments sorts them).
  std::map<CBatch*, Qel::CArray<Qel::CPtr<IDocument>>> byBatch;
  // Grouping is complete before the first batch is assembled, so a dead document anywhere in the
  // list stops the call with nothing assembled. Within a batch the given order is kept; the
  // batches themselves come in pointer order.
  for (const auto& d : documents) byBatch[LiveDocument(d.Get())->Batch()].Add(d);
  for (auto& [batch, list] : byBatch) batch->AssembleDocuments(list, nullptr, false, 0);
}

namespace {

// Created on first use and returned by reference, so that SetBatchProcessor can assign through it.
std::shared_ptr<IBatchProcessor>& Processor() {
  static std::shared_ptr<IBatchProcessor> processor;
  return processor;
}

// Without a processor this is an internal error, so HasBatchProcessor is the way to ask first. The
// reference holds no share in the processor and lasts only as long as the registration.
IBatchProcessor& RegisteredProcessor() {
  if (!IsUIThread() || !Processor()) Qel::GenerateInternalError();
  return *Processor();
}

// Null, deleted or foreign items are refused before the processor sees any; order and repetitions
// stay as given.
std::vector<Qel::CPtr<IBatchItem>> ItemsOf(CBatch* batch, const Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  std::vector<Qel::CPtr<IBatchItem>> list;
  for (const auto& item : items) {
    if (!item || item->IsDeleted() || item->GetBatch().Get() != batch) Qel::GenerateInternalError();
    list.push_back(item);
  }
  return list;
}

std::vector<Qel::CPtr<IDocument>> DocumentsOf(CBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<Qel::CPtr<IDocument>> list;
  for (const auto& d : documents) {
    if (LiveDocument(d.Get())->Batch() != batch) Qel::GenerateInternalError();
    list.push_back(d);
  }
  return list;
}

// A clearing is one step: it starts, does all its documents in one transaction, and ends.
template <class Clear>
void ClearInRun(CBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress,
                Clear clear) {
  // The list is checked before the callback hears anything, so a wrong document does not show up
  // as a started run.
  const std::vector<Qel::CPtr<IDocument>> list = DocumentsOf(batch, documents);
  // Asked before the start is reported, so an aborted run gets neither a start nor a finish. It is
  // not asked again, as the clearing cannot stop halfway.
  if (progress && progress->IsAborted(batch)) return;
  if (progress) progress->OnRunStarted(batch);
  // The guard also runs when the clearing throws, so each reported start gets its finish, after
  // the items reported below.
  const auto finished = qScopeGuard([&] {
    if (progress) progress->OnRunFinished(batch);
  });
  clear(list);
  if (progress)
    for (const auto& d : list) progress->OnItemFinished(d.Get());
}

}  // namespace

// An empty pointer takes the registration away again.
void SetBatchProcessor(std::shared_ptr<IBatchProcessor> processor) {
  if (!IsUIThread()) Qel::GenerateInternalError();
  Processor() = std::move(processor);
}

bool HasBatchProcessor() { return Processor() != nullptr; }

// Only 0 is accepted for flags, and they are not passed on to the processor.
bool CBatch::AnalyzeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble,
                          IBatchProcessCallback* progress, int flags) {
  CheckAlive();
  if (flags != 0) Qel::GenerateInternalError();
  return RegisteredProcessor().AnalyzeItems(this, ItemsOf(this, items), assemble, progress);
}

Qel::CPtr<IBackgroundTask> CBatch::StartAnalyzeTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble,
                                                    int priority, int flags) {
  CheckAlive();
  if (flags != 0 || priority < 0 || priority > 2) Qel::GenerateInternalError();
  return RegisteredProcessor().StartAnalyzeTask(this, ItemsOf(this, items), assemble, priority);
}

// The chosen object may be a section or a whole definition. A section brings its own definition
// along; an object that is neither leaves the definition null and is refused.
bool CBatch::AnalyzePagesWithTemplate(const Qel::CArray<Qel::CPtr<IPage>>& pages, Qel::IObject* chosen, int flags,
                                      IBatchProcessCallback* progress) {
  CheckAlive();
  if (flags != 0 || !chosen) Qel::GenerateInternalError();
  auto* section = dynamic_cast<ISectionTemplate*>(chosen);
  Qel::CPtr<IDocumentTemplate> definition =
      section ? section->GetDefinition() : Qel::CPtr<IDocumentTemplate>(dynamic_cast<IDocumentTemplate*>(chosen));
  CWorkspace* workspace = m_context->m_workspace;
  if (!definition || !workspace ||
      workspace->GetDocumentDefinitions()->FindById(definition->GetId()).Get() != definition.Get())
    Qel::GenerateInternalError();
  std::vector<Qel::CPtr<IBatchItem>> items;
  std::vector<CDocument*> documents;
  for (const auto& page : pages) {
    auto* own = dynamic_cast<CPage*>(page.Get());
    if (!own || own->IsDeleted() || !own->Document() || own->Document()->Batch() != this) Qel::GenerateInternalError();
    items.push_back(Qel::CPtr<IBatchItem>(own));
    // Each document is kept once, in the order of its first page: pages of A, B, A give A, B.
    if (std::find(documents.begin(), documents.end(), own->Document()) == documents.end())
      documents.push_back(own->Document());
  }
  // Fetched before any document is changed: if none is registered, the documents keep the
  // definitions they had.
  IBatchProcessor& processor = RegisteredProcessor();
  for (CDocument* document : documents) {
    Qel::CPtr<IDocumentTemplate> current = document->GetTemplate();
    // A document that already has this definition is left alone, so its binding is not made anew.
    // The others are switched before the run begins.
    if (!current || current->GetId() != definition->GetId()) document->SetTemplate(definition.Get(), 0, 0);
  }
  // The section is null when a whole definition was chosen.
  return processor.AnalyzePagesWithTemplate(this, items, definition.Get(), section, progress);
}

// The mode is only checked for 0 to 2 here; what it selects is up to the processor.
bool CBatch::RecognizeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode, IBatchProcessCallback* progress,
                            int flags) {
  CheckAlive();
  if (flags != 0 || mode < 0 || mode > 2) Qel::GenerateInternalError();
  return RegisteredProcessor().RecognizeItems(this, ItemsOf(this, items), mode, progress);
}

Qel::CPtr<IBackgroundTask> CBatch::StartRecognitionTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode,
                                                        int priority, int flags) {
  CheckAlive();
  if (flags != 0 || mode < 0 || mode > 2 || priority < 0 || priority > 2) Qel::GenerateInternalError();
  return RegisteredProcessor().StartRecognitionTask(this, ItemsOf(this, items), mode, priority);
}

void CBatch::ClearAnalysisResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) {
  CheckAlive();
  // The namespace must be written out: inside the class the plain name would find this method
  // instead of the free function that takes the vector.
  ClearInRun(this, documents, progress, [](const auto& list) { FormsController::ClearAnalysisResults(list); });
}

// Locks are checked inside the clearing step, after the start was reported. One locked document
// therefore ends the run with an error, no document cleared and none reported as finished.
void CBatch::ClearRecognitionResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                     IBatchProcessCallback* progress) {
  CheckAlive();
  ClearInRun(this, documents, progress, [](const auto& list) { FormsController::ClearRecognitionResults(list); });
}

}  // namespace FormsController
