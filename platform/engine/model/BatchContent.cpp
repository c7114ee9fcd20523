// Moving, copying and regrouping documents and pages, and the properties of batches, documents and pages.
//
// Every regrouping is one plan applied in one transaction. Afterwards the collections it touched are read again
// from the store; objects are kept by identifier (a page moved to another document stays the same object), and
// each collection reports what left it, what came in, and which elements changed their place among the others or
// their own content. The rows as they stood before are kept in one undo event, which puts them back the same way.

#include "DocumentAssembly.h"
#include "DocumentRecords.h"
#include "EngineModel.h"
#include "EnginePageSource.h"
#include "EngineServer.h"
#include "DocumentTree.h"

#include "QelError.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace FormsController {

namespace {

// Keeps the order in which values first came. The search is linear, which suits the short lists of
// touched batches, documents and pages.
template <class T>
void AddUnique(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Relies on the identifier being the first column of the stored rows, unlike ImagesOf, which finds
// its column by name.
std::vector<int64_t> IdsOf(const CStoredRows& rows) {
  std::vector<int64_t> ids;
  ids.reserve(rows.rows.size());
  for (const QVariantList& row : rows.rows) ids.push_back(row[0].toLongLong());
  return ids;
}

// The images the page rows name.
std::vector<int64_t> ImagesOf(const CStoredRows& pages) {
  const qsizetype column = pages.columns.indexOf(QStringLiteral("image_id"));
  if (column < 0) Qel::GenerateInternalError();
  // Pages may share an image, so the set names it once however many rows point to it.
  std::set<int64_t> images;
  for (const QVariantList& row : pages.rows) images.insert(row[column].toLongLong());
  return {images.begin(), images.end()};
}

// Keeps the order of what stays, which the page and document orders built from it depend on: {1,
// 2, 3, 4} without {3, 1} is {2, 4}.
std::vector<int64_t> Without(const std::vector<int64_t>& from, const std::vector<int64_t>& remove) {
  const std::set<int64_t> gone(remove.begin(), remove.end());
  std::vector<int64_t> result;
  for (int64_t id : from)
    if (!gone.count(id)) result.push_back(id);
  return result;
}

// Keeps `a` as it is and appends what `b` adds, in the order of `b`: {1, 2} with {2, 5, 5} gives
// {1, 2, 5}.
std::vector<int64_t> Union(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  std::set<int64_t> seen(a.begin(), a.end());
  for (int64_t id : b)
    if (seen.insert(id).second) a.push_back(id);
  return a;
}

// What one collection reports: elements gone, come, and moved among the others or changed in themselves.
template <class C, class I>
struct CReport {
  Qel::CArray<Qel::CPtr<I>> added, removed, changed;

  // Elements are compared by address, not by identifier. That works because Resync reuses the
  // object of a known identifier; a second object for the same row would be reported as one
  // removed and one added.
  void Compute(const std::vector<Qel::CPtr<C>>& before, const std::vector<Qel::CPtr<C>>& after,
               const std::set<const C*>& contentChanged) {
    const std::set<const C*> was = Set(before), is = Set(after);
    std::vector<const C*> oldOrder, newOrder;
    for (const auto& e : before) {
      if (!is.count(e.Get()))
        removed.Add(Qel::CPtr<I>(e.Get()));
      else
        oldOrder.push_back(e.Get());
    }
    for (const auto& e : after) {
      if (!was.count(e.Get()))
        added.Add(Qel::CPtr<I>(e.Get()));
      else
        newOrder.push_back(e.Get());
    }
    // Both orders hold just the elements found before and after, so they are equally long as long
    // as neither list repeats an element. Comparing them place by place leaves out shifts caused
    // by removals: A B C D turning into A C D X reports B removed, X added and nothing changed. A
    // real move reports whoever now stands elsewhere among the survivors: A B C turning into C A B
    // reports three changes.
    for (size_t i = 0; i < newOrder.size(); ++i)
      if (oldOrder[i] != newOrder[i] || contentChanged.count(newOrder[i]))
        changed.Add(Qel::CPtr<I>(const_cast<C*>(newOrder[i])));
  }
  bool IsEmpty() const { return added.empty() && removed.empty() && changed.empty(); }

private:
  static std::set<const C*> Set(const std::vector<Qel::CPtr<C>>& list) {
    std::set<const C*> set;
    for (const auto& e : list) set.insert(e.Get());
    return set;
  }
};

// Reads the given batches' documents and the given documents' pages again and reports the differences.
void Resync(CProjectContext* context, const std::vector<CBatch*>& batches, const std::vector<int64_t>& documentIds) {
  // Works in three passes: remember the objects now held, read the rows from the store and match
  // them to those objects by identifier, then install the new lists and report. It runs after the
  // store has been changed, so the lists held by the collections are the one record of the state
  // before.
  IProjectStore& store = context->Store();
  std::map<int64_t, Qel::CPtr<CDocument>> documents;
  std::map<int64_t, Qel::CPtr<CPage>> pages;
  std::vector<std::vector<Qel::CPtr<CDocument>>> oldDocuments;
  for (CBatch* batch : batches) {
    batch->Documents()->EnsureLoaded();
    oldDocuments.push_back(batch->Documents()->List());
    for (const auto& d : oldDocuments.back()) documents[d->GetId()] = d;
  }
  std::map<int64_t, std::vector<Qel::CPtr<CPage>>> oldPages;
  for (int64_t id : documentIds) {
    auto it = documents.find(id);
    // A document the plan has just created is in no old list. It gets no entry here, so its pages
    // are later compared with an empty list and reported as added.
    if (it == documents.end()) continue;
    it->second->Pages()->EnsureLoaded();
    oldPages[id] = it->second->Pages()->List();
    for (const auto& p : oldPages[id]) pages[p->GetId()] = p;
  }

  // The new state, reusing objects.
  std::map<int64_t, CDocument*> live;
  std::vector<std::vector<Qel::CPtr<CDocument>>> newDocuments;
  for (CBatch* batch : batches) {
    std::vector<Qel::CPtr<CDocument>> list;
    for (const CDocumentRow& row : store.LoadDocuments(batch->GetId())) {
      auto it = documents.find(row.id);
      Qel::CPtr<CDocument> document;
      // The map spans the given batches, so a document that went from one of them to another is
      // found here and keeps its object, with a new batch and row. This is why both the source and
      // the target batch must be among `batches`.
      if (it != documents.end()) {
        document = it->second;
        document->Reattach(batch, row);
      } else {
        document = Qel::MakeObject<CDocument>(context, batch, row);
      }
      live[row.id] = document.Get();
      list.push_back(document);
    }
    newDocuments.push_back(std::move(list));
  }
  std::map<int64_t, std::vector<Qel::CPtr<CPage>>> newPages;
  std::set<const CPage*> livePages;
  for (int64_t id : documentIds) {
    auto it = live.find(id);
    // A document that is no longer in any of the batches has no new page list. Its old pages are
    // either reattached through another document or retired below.
    if (it == live.end()) continue;
    std::vector<Qel::CPtr<CPage>> list;
    for (const CPageRow& row : store.LoadPages(id)) {
      auto p = pages.find(row.id);
      Qel::CPtr<CPage> page;
      // Only pages of the documents in `documentIds` were remembered. A page that moves between
      // two documents keeps its object because both of them were touched before the plan ran.
      if (p != pages.end()) {
        page = p->second;
        page->Reattach(it->second, row);
      } else {
        page = Qel::MakeObject<CPage>(context, it->second, row);
      }
      livePages.insert(page.Get());
      list.push_back(page);
    }
    newPages[id] = std::move(list);
  }

  // Install, then retire what is gone, then report: pages first, so that a listener of the batch finds every
  // document's pages in their new state.
  std::set<const CDocument*> changedDocuments;
  std::vector<std::pair<Qel::CPtr<CDocument>, CReport<CPage, IPage>>> pageReports;
  for (auto& [id, list] : newPages) {
    CDocument* document = live[id];
    CReport<CPage, IPage> report;
    // Must come before Replace, which takes the list away by move. For a new document oldPages[id]
    // is made empty on the spot.
    report.Compute(oldPages[id], list, {});
    document->Pages()->Replace(std::move(list));
    document->SetStoredPageCount(document->Pages()->GetCount());
    if (!report.IsEmpty()) {
      // Remembered for the batch reports: a document whose pages changed is reported as changed
      // there even when it kept its place.
      changedDocuments.insert(document);
      pageReports.emplace_back(Qel::CPtr<CDocument>(document), std::move(report));
    }
  }
  // The list is copied, not moved, because the reports at the end still compare it with the old
  // one.
  for (size_t i = 0; i < batches.size(); ++i) batches[i]->Documents()->Replace(newDocuments[i]);
  // Pages are retired after Reattach has run for the survivors, so a page that merely changed its
  // document is in livePages and is left alone.
  for (auto& [id, page] : pages)
    if (!livePages.count(page.Get())) page->Detach(true);
  for (auto& [id, document] : documents) {
    if (live.count(id)) continue;
    // Pages that went to other documents are no longer this document's to retire.
    std::vector<Qel::CPtr<CPage>> own;
    // Reattach has already pointed moved pages at their new document, so comparing Document()
    // tells them from those that went with this one. Without the filter, detaching the document
    // would reach pages that now live elsewhere.
    for (const auto& p : document->Pages()->List())
      if (p->Document() == document.Get()) own.push_back(p);
    document->Pages()->Replace(std::move(own));
    document->Detach(true);
  }
  // Deletion is asked about right before each call rather than once ahead, since listeners run in
  // between.
  for (auto& [document, report] : pageReports)
    if (!document->IsDeleted())
      document->Pages()->Notifier().FireChanged(document->Pages(), report.added, report.removed, report.changed);
  for (size_t i = 0; i < batches.size(); ++i) {
    CReport<CDocument, IDocument> report;
    report.Compute(oldDocuments[i], newDocuments[i], changedDocuments);
    if (!batches[i]->IsDeleted())
      batches[i]->Documents()->Notifier().FireChanged(batches[i]->Documents(), report.added, report.removed,
                                                      report.changed);
  }
}

// A change within one batch goes on that batch's stack; one that spans batches is the project's step.
int64_t UndoBatchOf(const std::vector<int64_t>& batches) {
  // Zero stands for the project. {5, 5} gives 5, {5, 7} gives 0, and an empty list also gives 0.
  if (batches.empty()) return 0;
  for (int64_t id : batches)
    if (id != batches.front()) return 0;
  return batches.front();
}

// Puts rows back as they stood and records how to return to the state it replaces.
class CContentUndoEvent : public IUndoEvent {
public:
  CContentUndoEvent(CProjectContext* context, CContentSnapshot rows, std::vector<int64_t> removeDocuments,
                    std::vector<int64_t> removePages, std::vector<int64_t> batches, std::vector<int64_t> documents)
      : m_context(context),
        m_rows(std::move(rows)),
        m_removeDocuments(std::move(removeDocuments)),
        m_removePages(std::move(removePages)),
        m_batches(std::move(batches)),
        m_documents(std::move(documents)),
        m_images(ImagesOf(m_rows.pages)) {
    // Pages this step puts back need their images, whatever is deleted meanwhile.
    m_context->Store().HoldImages(m_images);
  }
  ~CContentUndoEvent() override {
    // A closed project's images were all let go with it.
    if (m_context->IsOpen()) m_context->Store().ReleaseImages(m_images);
  }

  // Undo and redo are the same step. The rows about to be overwritten or removed are read first,
  // then the kept rows are restored, and a new event holding the rows just read is recorded. Each
  // run therefore leaves behind its own opposite. With the workspace gone or the project closed it
  // does nothing and records nothing.
  void Execute() override {
    CWorkspace* workspace = m_context->m_workspace;
    if (!workspace || !m_context->IsOpen()) return;
    IProjectStore& store = m_context->Store();
    const std::vector<int64_t> documentIds = IdsOf(m_rows.documents), pageIds = IdsOf(m_rows.pages);
    // Covers both what the restore overwrites and what it removes, so the opposite event can bring
    // back either.
    CContentSnapshot current = store.TakeSnapshot(Union(documentIds, m_removeDocuments), Union(pageIds, m_removePages));
    // Rows to be restored that the store lacks now are created by the restore, so the opposite
    // step must remove them. Say the kept rows are pages 11 and 12 and page 12 was deleted: the
    // current snapshot finds 11 alone, so reversePages is {12}, and running the opposite event
    // deletes page 12 again.
    std::vector<int64_t> reverseDocuments = Without(documentIds, IdsOf(current.documents));
    std::vector<int64_t> reversePages = Without(pageIds, IdsOf(current.pages));
    store.RestoreSnapshot(m_rows, m_removeDocuments, m_removePages);
    // A batch that cannot be found is left out of the reports, yet its identifier stays in
    // m_batches and passes to the opposite event, so the choice of undo stack does not change.
    std::vector<CBatch*> batches;
    for (int64_t id : m_batches)
      if (CBatch* batch = workspace->FindBatch(id)) batches.push_back(batch);
    Resync(m_context.Get(), batches, m_documents);
    RecordUndo(
        *m_context, UndoBatchOf(m_batches),
        Qel::CPtr<IUndoEvent>(new CContentUndoEvent(m_context.Get(), std::move(current), std::move(reverseDocuments),
                                                    std::move(reversePages), m_batches, m_documents))
            .Get());
  }
  // Each regrouping stays a step of its own: its snapshot holds the rows before one plan, and two
  // are never folded together.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CProjectContext> m_context;
  CContentSnapshot m_rows;
  std::vector<int64_t> m_removeDocuments, m_removePages;
  std::vector<int64_t> m_batches, m_documents;
  // Declared after m_rows because it is built from m_rows.pages, and members are initialised in
  // the order of their declaration. The constructor's own parameter has been moved from by then.
  std::vector<int64_t> m_images;
};

// One regrouping: what it touches is loaded and kept as it stands, the plan runs in one transaction, the touched
// collections report, and one undo event remembers the rows before.
class CRegrouping {
public:
  explicit CRegrouping(CProjectContext* context) : m_context(context) {}

  // Needs to be called for a batch before Run. Run takes the documents to snapshot from the loaded
  // list, and Resync takes the state before the change from it, so a batch left out is neither
  // undone nor reported.
  void TouchBatch(CBatch* batch) {
    batch->CheckAlive();
    batch->Documents()->EnsureLoaded();
    AddUnique(m_batches, batch);
  }
  // Brings the document's batch in too, because Resync finds documents through the batches. The
  // pages are loaded before the plan runs, so that their rows enter the snapshot and their objects
  // can be reused.
  void TouchDocument(CDocument* document) {
    document->CheckAlive();
    if (!document->Batch()) Qel::GenerateInternalError();
    TouchBatch(document->Batch());
    document->Pages()->EnsureLoaded();
    AddUnique(m_documents, document->GetId());
  }

  // Callers finish touching, checking and building the plan before this call. If the store throws
  // while applying the plan, neither Resync nor RecordUndo is reached, so the collections keep the
  // lists they had and no undo step appears.
  CPlanResult Run(const CContentPlan& plan) {
    IProjectStore& store = m_context->Store();
    std::vector<int64_t> documentIds, pageIds;
    // The rows of all documents in the touched batches are kept, since a plan may renumber
    // neighbours as well as the documents it names. Page rows are kept just for the touched
    // documents, which saves reading the pages of a whole batch.
    for (CBatch* batch : m_batches)
      for (const auto& d : batch->Documents()->List()) documentIds.push_back(d->GetId());
    for (CBatch* batch : m_batches)
      for (const auto& d : batch->Documents()->List())
        if (std::find(m_documents.begin(), m_documents.end(), d->GetId()) != m_documents.end())
          for (const auto& p : d->Pages()->List()) pageIds.push_back(p->GetId());
    CContentSnapshot before = store.TakeSnapshot(documentIds, pageIds);
    const CPlanResult result = store.ApplyPlan(plan);
    // Undo has to remove what the plan created: new documents come from createdDocuments, and page
    // copies from the second half of each pair.
    std::vector<int64_t> copies;
    for (const auto& [original, copy] : result.copiedPages) copies.push_back(copy);
    // Created documents could not be touched beforehand, so they are added now, which makes Resync
    // read their pages.
    const std::vector<int64_t> documents = Union(m_documents, result.createdDocuments);
    Resync(m_context, m_batches, documents);
    std::vector<int64_t> batchIds;
    for (CBatch* batch : m_batches) batchIds.push_back(batch->GetId());
    // Worked out ahead of the call below, which moves batchIds away. The order in which arguments
    // are evaluated is not fixed, so asking inside the call could see an empty list.
    const int64_t undoBatch = UndoBatchOf(batchIds);
    RecordUndo(*m_context, undoBatch,
               Qel::CPtr<IUndoEvent>(new CContentUndoEvent(m_context, std::move(before), result.createdDocuments,
                                                           std::move(copies), std::move(batchIds), documents))
                   .Get());
    return result;
  }

private:
  CProjectContext* m_context;
  std::vector<CBatch*> m_batches;
  std::vector<int64_t> m_documents;
};

// A lock held by the caller passes. The name goes into the message, so the user learns which
// object is held.
void CheckNotLockedByOthers(ISharedObject* object, const Qel::CUnicodeString& name) {
  if (object->IsLocked() && !object->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {name});
}

// A document of the same open project, alive; anything else is the caller's mistake.
CDocument* OwnDocument(CProjectContext* context, IDocument* document) {
  auto* own = dynamic_cast<CDocument*>(document);
  if (!own || own->Context() != context || own->IsDeleted() || !own->Batch()) Qel::GenerateInternalError();
  return own;
}

// The page's project is known through its document, so a page without a document is refused along
// with deleted pages and those of another project.
CPage* OwnPage(CProjectContext* context, IPage* page) {
  auto* own = dynamic_cast<CPage*>(page);
  if (!own || own->IsDeleted() || !own->Document() || own->Document()->Context() != context)
    Qel::GenerateInternalError();
  return own;
}

// Gives the identifiers in list order; the plans use the result as the order itself.
template <class T>
std::vector<int64_t> IdsOfList(const std::vector<Qel::CPtr<T>>& list) {
  std::vector<int64_t> ids;
  ids.reserve(list.size());
  for (const auto& e : list) ids.push_back(e->GetId());
  return ids;
}

// Tells a foreground run about one regrouping: the run starts, each document is started before the transaction
// and finished once it committed, and the run ends. A cancel is honoured before anything is written.
class CRunReport {
public:
  // `progress` may be null, in which case Start agrees and nothing is reported. Callers create the
  // report before they check and build, so a check that throws ends the method before Start, and
  // the destructor then stays silent.
  CRunReport(IBatchProcessCallback* progress, Qel::IObject* target) : m_progress(progress), m_target(target) {}
  // Pairs OnRunStarted with OnRunFinished on every way out, including an exception from the
  // transaction.
  ~CRunReport() {
    if (m_started) m_progress->OnRunFinished(m_target);
  }
  CRunReport(const CRunReport&) = delete;
  CRunReport& operator=(const CRunReport&) = delete;

  // False when the run was cancelled.
  bool Start(const std::vector<CDocument*>& documents) {
    if (!m_progress) return true;
    // Asked before the run is announced, so a run cancelled here shows neither a start nor a
    // finish.
    if (m_progress->IsAborted(m_target)) return false;
    m_progress->OnRunStarted(m_target);
    m_started = true;
    const int count = int(documents.size());
    // The last two numbers are the item's index and how many are left counting itself: three
    // documents give 0 and 3, 1 and 2, 2 and 1.
    for (int i = 0; i < count; ++i) m_progress->OnItemStarted(m_target, documents[size_t(i)]->GetName(), i, count - i);
    return true;
  }
  // A null item is passed over, because callers hand in what FindById returned for a created
  // document.
  void Finished(Qel::IObject* item) {
    if (m_progress && item) m_progress->OnItemFinished(item);
  }

private:
  IBatchProcessCallback* m_progress;
  Qel::IObject* m_target;
  bool m_started = false;
};

class CAssemblingError : public IAssemblingError {
public:
  CAssemblingError(int kind, int page, int64_t item, QString text)
      : m_kind(kind), m_page(page), m_item(item), m_text(std::move(text)) {}
  int GetKind() const override { return m_kind; }
  int GetPageIndex() const override { return m_page; }
  int64_t GetMissingItem() const override { return m_item; }
  Qel::CUnicodeString GetText() const override { return m_text; }

private:
  int m_kind, m_page;
  int64_t m_item;
  QString m_text;
};

// A live view of the values registered for one document or batch. Nothing is cached: names and
// values are read from the store at each call, so an index stays good only until a name is added
// or removed. The item is held by a counted pointer, which lets the writing methods ask whether it
// has been deleted.
class CRegistrationParameters : public IRegistrationParameters {
public:
  CRegistrationParameters(CProjectContext* context, TRegistrationOwner owner, int64_t id, Qel::IObject* item)
      : m_context(context), m_owner(owner), m_id(id), m_item(item) {}
  Qel::CUnicodeString GetValue(const Qel::CUnicodeString& name) const override {
    return m_context->Store().GetRegistration(m_owner, m_id, name.Q());
  }
  void SetValue(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value) override {
    // Trimming serves the test alone: a name of blanks is refused, while a name with blanks around
    // it is stored as given.
    if (name.Q().trimmed().isEmpty()) throw Qel::CError("ERR_EN_EMPTY_NAME");
    // Writing is refused for a deleted item, while the reading methods do not ask.
    if (auto* item = dynamic_cast<IBatchItem*>(m_item.Get()); item && item->IsDeleted())
      throw Qel::CError("ERR_EN_OBJECT_DELETED");
    m_context->Store().SetRegistration(m_owner, m_id, name.Q(), value.Q());
  }
  Qel::CArray<Qel::CUnicodeString> GetNames() const override {
    Qel::CArray<Qel::CUnicodeString> names;
    for (const QString& name : m_context->Store().GetRegistrationNames(m_owner, m_id)) names.Add(name);
    return names;
  }
  int GetCount() const override { return int(m_context->Store().GetRegistrationNames(m_owner, m_id).size()); }
  Qel::CUnicodeString GetName(int index) const override { return NameAt(index); }
  // The explicit string type selects the overload that looks up by name.
  Qel::CUnicodeString GetValue(int index) const override { return GetValue(Qel::CUnicodeString(NameAt(index))); }
  // Returns -1 when the name is absent.
  int Find(const Qel::CUnicodeString& name) const override {
    return int(m_context->Store().GetRegistrationNames(m_owner, m_id).indexOf(name.Q()));
  }
  // The name is resolved first, so a bad index is an internal error even on a deleted item.
  void RemoveAt(int index) override {
    const QString name = NameAt(index);
    if (auto* item = dynamic_cast<IBatchItem*>(m_item.Get()); item && item->IsDeleted())
      throw Qel::CError("ERR_EN_OBJECT_DELETED");
    m_context->Store().RemoveRegistration(m_owner, m_id, name);
  }

private:
  // The one place where an index is turned into a name, so the range check holds for GetName, for
  // GetValue by index and for RemoveAt.
  QString NameAt(int index) const {
    const QStringList names = m_context->Store().GetRegistrationNames(m_owner, m_id);
    if (index < 0 || index >= names.size()) Qel::GenerateInternalError();
    return names[index];
  }

  Qel::CPtr<CProjectContext> m_context;
  TRegistrationOwner m_owner;
  int64_t m_id;
  Qel::CPtr<Qel::IObject> m_item;
};

}  // namespace

// ---- pages

void CPage::Reattach(CDocument* document, const CPageRow& row) {
  // Changes where the page belongs and what its row says while the object stays the same, so
  // pointers held by views remain good after a regrouping. It tells nobody; Resync reports once
  // everything is in place.
  m_document = document;
  m_row = row;
}

// For results already written to the store: it takes over the new change stamp and tells the
// listeners, but writes nothing itself.
void CPage::ResultsStored(int64_t changeStamp) {
  m_row.changeStamp = changeStamp;
  // A page matched to another page template has other blocks: their listeners hear it first.
  if (m_blocks) GetBlocks();
  if (m_document) m_document->Pages()->Notifier().FireChangedOne(m_document->Pages(), Qel::CPtr<IPage>(this));
}

QVariant CPage::Value(const char* column) const {
  CheckAlive();
  return m_context->Store().GetPageValue(m_row.id, column);
}

// The common way to write one page column. The store answers with the page's new change stamp,
// which the row in memory must take over, or it would still carry the one from before the write.
// Listeners are told last, when a read already gives the new value.
void CPage::SetValue(const char* column, const QVariant& value) {
  CheckAlive();
  m_row.changeStamp = m_context->Store().SetPageValue(m_row.id, column, value);
  if (m_document) m_document->Pages()->Notifier().FireChangedOne(m_document->Pages(), Qel::CPtr<IPage>(this));
}

QImage CPage::GetPreviewImage() const {
  CheckAlive();
  QByteArray bytes = m_context->Store().LoadPreview(m_row.id);
  if (bytes.isEmpty()) return {};
  // A stored value is read as any outside input: a preview is small, or it is not one.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  // The size is read from the picture's header, so an oversized one is turned away before its
  // pixels are decoded. An empty image is the answer for a missing, unreadable or too large
  // preview.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > PreviewLongSide || size.height() > PreviewLongSide) return {};
  return reader.read();
}

QImage CPage::GetImageHolder(int kind) const {
  // Stands outside the try below on purpose: a deleted page raises for any kind, whereas a picture
  // that cannot be loaded comes back empty.
  CheckAlive();
  switch (kind) {
  case IHK_Primary:
    try {
      return GetImage();
    } catch (const Qel::CError&) {
      return {};  // the caller turns to the fallback picture
    }
  case IHK_Preview:
    return GetPreviewImage();
  case IHK_Fallback: {
    // The blank sheet has the page's own size, so a view can lay it out like the real picture. A
    // page without a valid size gets one pixel, since an image needs some extent to be filled.
    QImage blank(m_row.size.isValid() ? m_row.size : QSize(1, 1), QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    return blank;
  }
  default:
    Qel::GenerateInternalError();
  }
}

int CPage::GetPageType() const { return Value("page_type").toInt(); }

// Types are checked against the three known ones before the write, because AssembleDocuments
// decides by this column whether a page is an attachment.
void CPage::SetPageType(int type) {
  if (type != PT_Ordinary && type != PT_Delimiter && type != PT_Attachment) Qel::GenerateInternalError();
  SetValue("page_type", type);
}

// Zero means that the page is matched to no section; AssembleDocuments relies on this.
int64_t CPage::GetSection() const { return Value("section_id").toLongLong(); }
int64_t CPage::GetPageTemplate() const { return Value("page_template_id").toLongLong(); }
Qel::CUnicodeString CPage::GetErrorMessage() const { return Value("error_message").toString(); }
Qel::CUnicodeString CPage::GetWarningMessage() const { return Value("warning_message").toString(); }
Qel::CUnicodeString CPage::GetImageFileName() const {
  CheckAlive();
  return m_context->Store().GetPageImageSourceName(m_row.id);
}
int CPage::GetImageSourceType() const { return Value("source_kind").toInt(); }

Qel::CUnicodeString CPage::GetImageSourceName() const {
  // A page from a file names the file; another source is named where the page was made.
  if (GetImageSourceType() == PIST_File) return GetImageFileName();
  return Value("source_label").toString();
}

Qel::CUnicodeString GetPageImportSubfolder(const IPage& page) {
  const auto* own = dynamic_cast<const CPage*>(&page);
  if (!own) Qel::GenerateInternalError();
  // A page from a file keeps its import folder where other sources keep their name (a deleted page raises here).
  if (own->GetImageSourceType() != PIST_File) return {};
  return own->Context()->Store().GetPageValue(own->GetId(), "source_label").toString();
}

void CPage::SetImageSource(int type, const Qel::CUnicodeString& name) {
  if (type < PIST_File || type > PIST_Unknown) Qel::GenerateInternalError();
  CheckAlive();
  // The column holds text, never NULL: a null string (no name, or a page from a file) is written as empty.
  const QString label = type == PIST_File ? QString() : name.Q();
  // Written straight to the store, without a report. The SetValue that follows brings the stamp
  // and the single notification, so listeners find the label and the kind already in agreement.
  m_context->Store().SetPageValue(m_row.id, "source_label", label.isNull() ? QString("") : label);
  SetValue("source_kind", type);
}

Qel::CUnicodeString CPage::GetComment() const { return Value("comment").toString(); }
void CPage::SetComment(const Qel::CUnicodeString& comment) { SetValue("comment", comment.Q()); }
int CPage::GetRecognizedCharCount() const { return Value("recognized_chars").toInt(); }
int CPage::GetUncertainCharCount() const { return Value("uncertain_chars").toInt(); }
int CPage::GetCharsForVerificationCount() const { return Value("verify_chars").toInt(); }

// The error goes to the store without a report and the warning through SetValue, so listeners hear
// once, with both texts in place.
void CPage::SetMessages(const Qel::CUnicodeString& error, const Qel::CUnicodeString& warning) {
  CheckAlive();
  m_context->Store().SetPageValue(m_row.id, "error_message", error.Q());
  SetValue("warning_message", warning.Q());
}

// `index` is the place the page has when the move is done, not a gap between pages of the old
// order. A page that already stands there causes no transaction and no undo step.
void CDocumentPages::MoveTo(IPage* page, int index) {
  if (!m_document) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CProjectContext* context = m_document->Context();
  CPage* own = OwnPage(context, page);
  const int from = IndexOf(own);
  if (from < 0 || index < 0 || index >= int(m_pages.size())) Qel::GenerateInternalError();
  CheckNotLockedByOthers(m_document, m_document->GetName());
  if (from == index) return;
  std::vector<int64_t> order = IdsOfList(m_pages);
  // Taking out before putting in is what makes `index` the final place, in either direction. With
  // pages {1, 2, 3, 4}, moving the first to index 2 gives {2, 3, 4} and then {2, 3, 1, 4}. One
  // element is gone by the second line, but `index` was checked against the full size, so it is at
  // most the end of the shortened list.
  order.erase(order.begin() + from);
  order.insert(order.begin() + index, own->GetId());
  CRegrouping regrouping(context);
  regrouping.TouchDocument(m_document);
  CContentPlan plan;
  plan.pageOrder.emplace_back(m_document->GetId(), std::move(order));
  regrouping.Run(plan);
}

// ---- documents

void CDocument::Reattach(CBatch* batch, const CDocumentRow& row) {
  // Like the page's Reattach: the object outlives a change of batch, and reporting is left to
  // Resync.
  m_batch = batch;
  m_row = row;
}

QVariant CDocument::Value(const char* column) const {
  CheckAlive();
  return m_context->Store().GetItemValue(TRegistrationOwner::Document, m_row.id, column);
}

// Unlike the page's SetValue it takes no change stamp back. m_row is not updated here either;
// readers that go through Value see the new content at once.
void CDocument::SetValue(const char* column, const QVariant& value) {
  CheckAlive();
  m_context->Store().SetItemValue(TRegistrationOwner::Document, m_row.id, column, value);
  if (m_batch) m_batch->Documents()->NotifyChanged(this);
}

// Tries USER, then LOGNAME, then the account of the process. If none gives a name, the record is
// still written, with the machine and the time beside an empty user.
void CDocument::StampModifiedBy() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
  // A session without either (a service, a container) still has an account.
  if (user.isEmpty())
    if (const passwd* account = getpwuid(getuid())) user = QString::fromLocal8Bit(account->pw_name);
  SetValue("access_modified", AccessRecordText({user, QSysInfo::machineHostName(), QDateTime::currentDateTime()}));
}

// For values someone else has already written: it reports and stores nothing. A document that was
// deleted or has no batch is passed over, as nobody lists it.
void CDocument::NotifyStoredChange() {
  if (m_batch && !IsDeleted()) m_batch->Documents()->NotifyChanged(this);
}

void NotifyDocumentsStageChanged(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  // The sinks are views, told on the thread they live on.
  if (!IsUIThread()) return;
  // Entries that are not this engine's documents are skipped rather than refused, since this is a
  // notification and not a request.
  for (const Qel::CPtr<IDocument>& document : documents)
    if (auto* own = dynamic_cast<CDocument*>(document.Get())) own->NotifyStoredChange();
}

void CDocument::SetPriority(int priority) {
  if (priority < 0 || priority > 4) Qel::GenerateInternalError();
  SetValue("priority", priority);
}

void CDocument::SetComment(const Qel::CUnicodeString& comment) { SetValue("comment", comment.Q()); }

// An empty optional and an empty list differ: the first means that the stored text could not be
// taken as a list of errors, the second that there are none. GetAssemblingErrors shows both as no
// errors, while CheckIntegrity names the first.
std::optional<std::vector<CStoredAssemblyError>> CDocument::StoredAssemblingErrors() const {
  CheckAlive();
  const std::optional<QString> stored =
      m_context->Store().GetItemText(TRegistrationOwner::Document, m_row.id, "assembly_errors", MaxAssemblyErrorsText);
  return stored ? AssemblyErrorsOf(*stored) : std::nullopt;
}

Qel::CArray<Qel::CPtr<IAssemblingError>> CDocument::GetAssemblingErrors() const {
  Qel::CArray<Qel::CPtr<IAssemblingError>> errors;
  // Views ask while they paint: a damaged list shows as none, and the batch's integrity check names it.
  const std::optional<std::vector<CStoredAssemblyError>> stored = StoredAssemblingErrors();
  if (!stored) return errors;
  for (const CStoredAssemblyError& e : *stored)
    errors.Add(Qel::CPtr<IAssemblingError>(new CAssemblingError(e.kind, e.pageIndex, e.missingItem, e.text)));
  return errors;
}

Qel::CPtr<IRegistrationParameters> CDocument::GetRegistrationParameters() {
  CheckAlive();
  return Qel::CPtr<IRegistrationParameters>(
      new CRegistrationParameters(m_context.Get(), TRegistrationOwner::Document, m_row.id, this));
}

CAccessRecord CDocument::GetAccessRecord(int kind) const {
  // Indexed by the kind itself, so the columns must stand in the order of the ARK_ values.
  static const char* const columns[] = {"access_second", "access_third", "access_modified"};
  if (kind < ARK_Second || kind > ARK_ModifiedBy) Qel::GenerateInternalError();
  CheckAlive();
  const std::optional<QString> stored =
      m_context->Store().GetItemText(TRegistrationOwner::Document, m_row.id, columns[kind], MaxAccessRecordText);
  return stored ? AccessRecordOf(*stored) : CAccessRecord();
}

namespace {
// The version a definition gives to the documents made by it: the published one, else the one being edited.
int ProcessingVersion(IDocumentTemplate* definition) {
  // With version 3 published and 5 being edited, documents get 3; with nothing published (0), they
  // get 5.
  return definition->GetPublishedVersion() > 0 ? definition->GetPublishedVersion() : definition->GetVersion();
}
}  // namespace

// Null when the document has no definition, when the project has no workspace, or when the lookup
// finds nothing under the stored identifier. Callers have to expect it even for a document that
// names a definition.
Qel::CPtr<IDocumentTemplate> CDocument::GetTemplate() const {
  const int64_t id = Value("template_id").toLongLong();
  CWorkspace* workspace = m_context->m_workspace;
  if (id == 0 || !workspace) return nullptr;
  return workspace->GetDocumentDefinitions()->FindById(id);
}

void CDocument::SetTemplate(IDocumentTemplate* definition, int flags, int options) {
  CheckAlive();
  if (flags != 0 || options != 0) Qel::GenerateInternalError();
  CWorkspace* workspace = m_context->m_workspace;
  // The definition must be the very object the workspace gives for its identifier, not just one
  // with an equal identifier. Null passes and clears the binding.
  if (definition &&
      (!workspace || workspace->GetDocumentDefinitions()->FindById(definition->GetId()).Get() != definition))
    Qel::GenerateInternalError();
  CheckNotLockedByOthers(this, GetName());
  // A definition set here is the caller's choice, which clearing the analysis leaves alone.
  BindTemplate(definition, false);
}

// Shared by a user's choice and by the analysis, told apart by the flag stored with the binding.
// It does not look at locks; SetTemplate does that before calling. Identifier, version and flag go
// to the store in one call.
void CDocument::BindTemplate(IDocumentTemplate* definition, bool byAnalysis) {
  m_context->Store().SetDocumentTemplate(m_row.id, TemplateBinding(definition, byAnalysis));
  if (m_batch) m_batch->Documents()->NotifyChanged(this);
}

// Without a definition the default row is returned, which is how a binding is cleared.
CDocumentTemplateRow TemplateBinding(IDocumentTemplate* definition, bool byAnalysis) {
  if (!definition) return {};
  return {definition->GetId(), ProcessingVersion(definition), byAnalysis};
}

// Null when nothing is stored for the field. The field alone does not name a value, because a
// section may occur more than once; FlatInstanceOf picks the instance, and SetFieldValue uses the
// same choice, so the two meet on the same row.
Qel::CPtr<IFieldValue> CDocument::GetFieldValue(int64_t fieldId) const {
  CheckAlive();
  auto* self = const_cast<CDocument*>(this);
  std::optional<CFieldValueRow> row =
      m_context->Store().GetFieldValue(m_row.id, fieldId, FlatInstanceOf(self, fieldId));
  return row ? MakeStoredFieldValue(self, *row) : nullptr;
}

// Validity is asked of a value object built from each stored row, and the first invalid one ends
// the search. It reads the rows and not the tree, so no tree has to be made for the answer.
bool CDocument::HasFormatErrors() const {
  CheckAlive();
  auto* self = const_cast<CDocument*>(this);
  for (const CFieldValueRow& row : m_context->Store().GetFieldValues(m_row.id))
    if (!MakeStoredFieldValue(self, row)->IsValid()) return true;
  return false;
}

Qel::CPtr<IDocumentNode> CDocument::GetRootNode() {
  CheckAlive();
  return RootNodeFor(GetTemplate().Get());
}

// Returns the root of a cached tree and makes the tree anew when it no longer fits. Four things
// must agree for the cached one to be used: the definition's identifier, its object, its
// generation, and that no section held by the tree was deleted. A null definition counts as
// identifier 0 with generation 0 and gets a tree of its own.
Qel::CPtr<IDocumentNode> CDocument::RootNodeFor(IDocumentTemplate* definition) {
  CheckAlive();
  const int64_t definitionId = definition ? definition->GetId() : 0;
  auto* tree = dynamic_cast<IDocumentTreeHolder*>(m_tree.Get());
  const uint64_t generation = definition ? DefinitionGeneration(definition) : 0;
  // The same definition read afresh as another object (its nodes are all gone) or changed since the tree was made (a
  // field added, a section imported or its import undone): the tree is made anew from the definition as it stands,
  // as for another definition. A tree whose definition nodes went would give forms and values of nodes that are no
  // more. The object is only compared; should a new one take the old one's place in memory, the old sections tell.
  if (tree && m_treeDefinition == definitionId && definition &&
      (m_treeDefinitionObject != definition || m_treeGeneration != generation || tree->HoldsDeletedSections()))
    m_treeDefinition = -1;
  // Setting the identifier to -1 above leads here too: it equals neither 0 nor the identifier of a
  // stored definition, so a stale tree and one of another definition are dropped by the same path.
  if (tree && m_treeDefinition != definitionId) {
    // Another definition makes another tree: nodes of the old one answer dead.
    tree->Detach();
    tree = nullptr;
  }
  if (!tree) {
    const Qel::CPtr<IDocumentTreeHolder> loaded = LoadDocumentTree(this, definition);
    m_tree = Qel::CPtr<Qel::IObject>(loaded.Get());
    m_treeDefinition = definitionId;
    m_treeDefinitionObject = definition;
    // Read after the tree is made: making it may read the definition for the first time.
    m_treeGeneration = definition ? DefinitionGeneration(definition) : 0;
    tree = loaded.Get();
  }
  return tree->GetRoot();
}

// Does nothing while no tree has been made, so storing a value never causes one to be built.
void CDocument::TreeValuesStored() {
  if (auto* tree = dynamic_cast<IDocumentTreeHolder*>(m_tree.Get())) tree->ValuesStored();
}

// Stores one value with its confidences, tells the tree and then the batch's listeners. The checks
// all come before the write, so a refused call leaves the stored value as it was.
void CDocument::SetFieldValue(int64_t fieldId, const Qel::CUnicodeString& text, int valueType, bool valid,
                              const Qel::CArray<int>& confidence) {
  CheckAlive();
  if (valueType != FVT_Text && valueType != FVT_Date && valueType != FVT_Number && valueType != FVT_Currency)
    Qel::GenerateInternalError();
  CFieldValueRow row{fieldId, text.Q(), valueType, valid, {}, 0, {}, {}};
  // One confidence for each character, or none at all. Length is counted as QString does, in
  // UTF-16 units, so a character outside the basic plane needs two.
  if (!confidence.empty() && confidence.GetSize() != row.text.size()) Qel::GenerateInternalError();
  for (int i = 0; i < row.text.size(); ++i) {
    // Without given confidences the text counts as fully certain: "AB" is stored with the two
    // bytes 100 and 100. The range of 0 to 100 also keeps the number within one byte.
    const int c = confidence.empty() ? 100 : confidence[i];
    if (c < 0 || c > 100) Qel::GenerateInternalError();
    row.confidence.append(char(c));
  }
  row.instanceId = FlatInstanceOf(this, fieldId);
  m_context->Store().SetFieldValue(m_row.id, row);
  // The tree hears of the change before the listeners do, so one that turns to the tree does not
  // meet it still unaware of the new value.
  TreeValuesStored();
  if (m_batch) m_batch->Documents()->NotifyChanged(this);
}

// Moves pages into this document, from other documents or from another place in this one. They
// arrive in the order given. Source documents stay, even with no pages left, because the plan
// holds page orders and no deletions.
void CDocument::InsertPages(const Qel::CArray<Qel::CPtr<IPage>>& pages, int position) {
  CheckAlive();
  if (!m_batch) Qel::GenerateInternalError();
  if (pages.empty()) return;
  CRegrouping regrouping(m_context.Get());
  regrouping.TouchDocument(this);
  std::vector<CPage*> moved;
  for (const auto& p : pages) {
    CPage* page = OwnPage(m_context.Get(), p.Get());
    // The same page twice would be put into the new order twice, so it is refused.
    if (std::find(moved.begin(), moved.end(), page) != moved.end()) Qel::GenerateInternalError();
    CheckNotLockedByOthers(page->Document(), page->Document()->GetName());
    regrouping.TouchDocument(page->Document());
    moved.push_back(page);
  }
  CheckNotLockedByOthers(this, GetName());
  std::map<CDocument*, std::vector<int64_t>> orders;
  // `emplace` keeps an existing entry, so a document that gives several pages appears once, with
  // its full order.
  for (CPage* page : moved) orders.emplace(page->Document(), IdsOfList(page->Document()->Pages()->List()));
  orders.emplace(this, IdsOfList(m_pages->List()));
  std::vector<int64_t> movedIds;
  for (CPage* page : moved) movedIds.push_back(page->GetId());
  // The moved pages are taken out of every order first, this document's too, so a page ends in
  // exactly one place.
  for (auto& [document, order] : orders) order = Without(order, movedIds);
  std::vector<int64_t>& own = orders[this];
  // The position counts among the pages that stay. With pages {1, 2, 3, 4}, moving 1 and 2 to
  // position 1 leaves {3, 4} and gives {3, 1, 2, 4}. A position of -1 means the end, and the range
  // is checked after the removal for the same reason.
  if (position == -1) position = int(own.size());
  if (position < 0 || position > int(own.size())) Qel::GenerateInternalError();
  own.insert(own.begin() + position, movedIds.begin(), movedIds.end());
  CContentPlan plan;
  for (auto& [document, order] : orders) plan.pageOrder.emplace_back(document->GetId(), std::move(order));
  regrouping.Run(plan);
}

// The pages must belong to this document. Naming one twice does no harm, as the plan takes it
// once. The document itself stays, even when its last page goes.
void CDocument::DeletePages(const Qel::CArray<Qel::CPtr<IPage>>& pages) {
  CheckAlive();
  if (pages.empty()) return;
  CRegrouping regrouping(m_context.Get());
  regrouping.TouchDocument(this);
  CheckNotLockedByOthers(this, GetName());
  CContentPlan plan;
  for (const auto& p : pages) {
    CPage* page = OwnPage(m_context.Get(), p.Get());
    if (page->Document() != this) Qel::GenerateInternalError();
    AddUnique(plan.deletedPages, page->GetId());
  }
  regrouping.Run(plan);
}

// ---- documents of a batch

Qel::CPtr<IDocument> CBatchDocuments::AddNew(const Qel::CUnicodeString& name) {
  if (!m_batch) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const QString checked = CheckedName(name);
  CRegrouping regrouping(m_batch->Context());
  regrouping.TouchBatch(m_batch);
  CContentPlan plan;
  plan.created.push_back({m_batch->GetId(), checked, 0});
  const CPlanResult result = regrouping.Run(plan);
  // Run has already resynchronised the batch, so the new document is in the list and can be found
  // by the identifier the store gave it.
  return Qel::CPtr<IDocument>(FindById(result.createdDocuments.front()));
}

void CBatchDocuments::DeleteDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  if (!m_batch) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CProjectContext* context = m_batch->Context();
  CRegrouping regrouping(context);
  regrouping.TouchBatch(m_batch);
  CContentPlan plan;
  for (const auto& d : documents) {
    CDocument* document = OwnDocument(context, d.Get());
    if (document->Batch() != m_batch) Qel::GenerateInternalError();
    CheckNotLockedByOthers(document, document->GetName());
    // Touched for the sake of undo: the snapshot takes pages of touched documents only, and
    // without them there would be no page rows to put back with the document.
    regrouping.TouchDocument(document);
    AddUnique(plan.deletedDocuments, document->GetId());
  }
  // An empty list ends here, so it leaves no empty step on the undo stack.
  if (plan.deletedDocuments.empty()) return;
  regrouping.Run(plan);
}

void CBatchDocuments::MoveTo(IDocument* document, int index) {
  if (!m_batch) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CDocument* own = OwnDocument(m_batch->Context(), document);
  const int from = IndexOf(own);
  if (from < 0 || index < 0 || index >= int(m_documents.size())) Qel::GenerateInternalError();
  if (from == index) return;
  std::vector<int64_t> order = IdsOfList(m_documents);
  // The index means the final place, as when moving a page: {1, 2, 3} with the last moved to 0
  // becomes {3, 1, 2}.
  order.erase(order.begin() + from);
  order.insert(order.begin() + index, own->GetId());
  CRegrouping regrouping(m_batch->Context());
  regrouping.TouchBatch(m_batch);
  CContentPlan plan;
  plan.documentOrder.emplace_back(m_batch->GetId(), std::move(order));
  regrouping.Run(plan);
}

// Answers whether MergeDocuments would accept the same list: at least two different living
// documents of this batch, none locked by another. It never raises, so a command can use it to
// decide whether it is available.
bool CBatchDocuments::CanMergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) const {
  if (!m_batch || documents.GetSize() < 2) return false;
  std::set<const IDocument*> seen;
  for (const auto& d : documents) {
    auto* document = dynamic_cast<CDocument*>(d.Get());
    if (!document || document->IsDeleted() || document->Batch() != m_batch || !seen.insert(document).second)
      return false;
    if (document->IsLocked() && !document->IsLockedByCaller()) return false;
  }
  return true;
}

void CBatchDocuments::MergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                     IBatchProcessCallback* progress) {
  if (!m_batch) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (!CanMergeDocuments(documents)) Qel::GenerateInternalError();
  CRunReport run(progress, m_batch);
  CRegrouping regrouping(m_batch->Context());
  std::vector<CDocument*> ordered;
  for (const auto& d : documents) {
    auto* document = static_cast<CDocument*>(dynamic_cast<CDocument*>(d.Get()));
    regrouping.TouchDocument(document);
    ordered.push_back(document);
  }
  // The order in the batch decides, not the order of the list given. If the batch holds 7 before 9
  // and the caller gives 9 and 7, document 7 survives with its own pages followed by those of 9,
  // and 9 is deleted.
  std::sort(ordered.begin(), ordered.end(), [&](CDocument* a, CDocument* b) { return IndexOf(a) < IndexOf(b); });
  CContentPlan plan;
  std::vector<int64_t> pages;
  for (CDocument* document : ordered) {
    const std::vector<int64_t> own = IdsOfList(document->Pages()->List());
    pages.insert(pages.end(), own.begin(), own.end());
    if (document != ordered.front()) plan.deletedDocuments.push_back(document->GetId());
  }
  // The survivor's order names the pages of all the merged documents. This is what moves them out
  // of the documents the same plan deletes.
  plan.pageOrder.emplace_back(ordered.front()->GetId(), std::move(pages));
  if (!run.Start(ordered)) return;
  regrouping.Run(plan);
  // Document 7 in the example keeps its object through Resync, so the pointer taken before the run
  // still serves. The absorbed documents are not reported as finished.
  run.Finished(ordered.front());
}

void CBatchDocuments::SplitDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                     IBatchProcessCallback* progress) {
  if (!m_batch) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CRunReport run(progress, m_batch);
  CRegrouping regrouping(m_batch->Context());
  regrouping.TouchBatch(m_batch);
  std::set<const CDocument*> split;
  for (const auto& d : documents) {
    CDocument* document = OwnDocument(m_batch->Context(), d.Get());
    if (document->Batch() != m_batch) Qel::GenerateInternalError();
    CheckNotLockedByOthers(document, document->GetName());
    regrouping.TouchDocument(document);
    // A set, so a document given twice is still divided once.
    split.insert(document);
  }
  CContentPlan plan;
  std::vector<int64_t> order;
  std::vector<CDocument*> divided;
  for (const auto& document : m_documents) {
    // The order lists the whole batch, not just the divided documents, since it replaces the
    // batch's order as a whole.
    order.push_back(document->GetId());
    if (!split.count(document.Get())) continue;
    const auto& pages = document->Pages()->List();
    // A document with one page or none is already as small as it gets; it keeps its place and is
    // not reported.
    if (pages.size() < 2) continue;
    divided.push_back(document.Get());
    // The original keeps its first page, and with it its name, values and identity; each further
    // page gets a new document named after the page.
    plan.pageOrder.emplace_back(document->GetId(), std::vector<int64_t>{pages.front()->GetId()});
    for (size_t i = 1; i < pages.size(); ++i) {
      plan.created.push_back({m_batch->GetId(), pages[i]->GetName(), 0});
      // A document that does not exist yet is named by a negative key: -1 is the first entry of
      // plan.created, -2 the second. The key must be taken right after the push. Dividing document
      // 7 with pages 21, 22 and 23 gives the page orders 7: {21}, -1: {22} and -2: {23}, and the
      // batch order 7, -1, -2.
      const int64_t key = -int64_t(plan.created.size());
      plan.pageOrder.emplace_back(key, std::vector<int64_t>{pages[i]->GetId()});
      order.push_back(key);
    }
  }
  // Nothing to divide means no transaction, no undo step and no run announced.
  if (plan.created.empty()) return;
  plan.documentOrder.emplace_back(m_batch->GetId(), std::move(order));
  if (!run.Start(divided)) return;
  regrouping.Run(plan);
  for (CDocument* document : divided) run.Finished(document);
}

// ---- batches

void CBatch::TransferDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, bool move,
                               IBatchProcessCallback* progress, IDocument* after) {
  // Moves or copies documents into this batch, behind `after` or at the end, in the order given.
  // Both ways share the ordering: a moved document enters it under its own identifier, a copy
  // under the negative key of a document to be created.
  CheckAlive();
  if (documents.empty()) return;
  CRunReport run(progress, this);
  CRegrouping regrouping(m_context.Get());
  regrouping.TouchBatch(this);
  CDocument* anchor = after ? OwnDocument(m_context.Get(), after) : nullptr;
  if (anchor && anchor->Batch() != this) Qel::GenerateInternalError();
  std::vector<CDocument*> given;
  for (const auto& d : documents) {
    CDocument* document = OwnDocument(m_context.Get(), d.Get());
    // The anchor may not be among the documents, because it would be taken out of the order before
    // its place is looked up.
    if (std::find(given.begin(), given.end(), document) != given.end() || document == anchor)
      Qel::GenerateInternalError();
    if (move) {
      CheckNotLockedByOthers(document, document->GetName());
      // Only a move changes the batch a document comes from. A copy leaves the source as it is, so
      // the source is neither checked for locks nor touched.
      regrouping.TouchBatch(document->Batch());
    }
    given.push_back(document);
  }
  CContentPlan plan;
  std::vector<int64_t> incoming;
  if (move) {
    for (CDocument* document : given) incoming.push_back(document->GetId());
  } else {
    for (CDocument* document : given) {
      // The third member carries the original's identifier, which AddNew and the regroupings leave
      // at 0. The pages are listed separately, each paired with the key of its new document.
      plan.created.push_back({m_row.id, document->GetName(), document->GetId()});
      const int64_t key = -int64_t(plan.created.size());
      document->Pages()->EnsureLoaded();
      for (const auto& page : document->Pages()->List()) plan.copiedPages.emplace_back(page->GetId(), key);
      incoming.push_back(key);
    }
  }
  // Taking the incoming documents out first makes a move within the batch work. In {1, 2, 3, 4},
  // moving 1 behind 3 leaves {2, 3, 4} and gives {2, 3, 1, 4}. Negative keys match nothing here,
  // so a copy leaves the old order whole.
  std::vector<int64_t> order = Without(IdsOfList(m_documents->List()), incoming);
  // The anchor belongs to this batch and is not among the incoming documents, so the search finds
  // it and stepping one past it is allowed.
  auto at = anchor ? std::find(order.begin(), order.end(), anchor->GetId()) + 1 : order.end();
  order.insert(at, incoming.begin(), incoming.end());
  plan.documentOrder.emplace_back(m_row.id, std::move(order));
  if (move)
    for (CDocument* document : given)
      if (document->Batch() != this) {
        const int64_t source = document->Batch()->GetId();
        auto it = std::find_if(plan.documentOrder.begin(), plan.documentOrder.end(),
                               [&](const auto& e) { return e.first == source; });
        // A source batch is written once, however many documents it gives, with all of them left
        // out of its order at the same time.
        if (it == plan.documentOrder.end())
          plan.documentOrder.emplace_back(source, Without(IdsOfList(document->Batch()->Documents()->List()), incoming));
      }
  if (!run.Start(given)) return;
  const CPlanResult result = regrouping.Run(plan);
  // A moved document is finished as itself, a copied one as its copy.
  for (size_t i = 0; i < given.size(); ++i)
    run.Finished(move ? given[i] : m_documents->FindById(result.createdDocuments[i]));
}

void CBatch::CopyDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int flags,
                           IBatchProcessCallback* progress, IDocument* after) {
  if (flags != 0) Qel::GenerateInternalError();
  TransferDocuments(documents, false, progress, after);
}

// One line for each document that has notes. `simplified` folds line breaks inside a note into
// spaces, or one document could take several lines.
Qel::CUnicodeString CBatch::GetProcessNotes() const {
  if (m_deleted) return {};
  QStringList lines;
  for (int i = 0, n = m_documents->GetCount(); i < n; ++i) {
    const Qel::CPtr<IDocument> document = m_documents->GetAt(i);
    const QString notes = document->GetProcessNotes().Q().simplified();
    if (!notes.isEmpty()) lines << QStringLiteral("%1: %2").arg(document->GetName().Q(), notes);
  }
  return lines.join(QLatin1Char('\n'));
}

// The batch list draws these for every batch it shows: one reading each, not one a document, which on a server
// project is a round trip a document at every paint.
int CBatch::GetRecognizedCharCount() const { return SumOverDocuments("recognized_chars"); }

int CBatch::GetCharsForVerificationCount() const { return SumOverDocuments("verify_chars"); }

// A deleted batch gives 0 instead of raising, as views may still ask for it. The sum is taken in
// 64 bits and held within 0 and the largest int, so a huge total cannot turn negative in the
// conversion.
int CBatch::SumOverDocuments(const char* column) const {
  if (m_deleted) return 0;
  const int64_t sum = m_context->Store().SumOverDocuments(m_row.id, column);
  return int(std::clamp<int64_t>(sum, 0, std::numeric_limits<int>::max()));
}

// Gathers every problem it finds instead of stopping at the first, one to a line, and is true when
// there are none. `errors` is then set to an empty text, so nothing of an earlier call remains.
bool CBatch::CheckIntegrity(Qel::CUnicodeString& errors) const {
  CheckAlive();
  QStringList lines;
  for (int i = 0, n = m_documents->GetCount(); i < n; ++i) {
    const Qel::CPtr<IDocument> document = m_documents->GetAt(i);
    const Qel::CPtr<IDocumentPages> pages = document->GetPages();
    if (pages->GetCount() == 0)
      lines << Qel::CError("ERR_EN_BATCH_DOCUMENT_WITHOUT_PAGES", {document->GetName()}).GetMessageText().Q();
    // Has to be asked separately: GetAssemblingErrors returns nothing for a damaged list, so the
    // loop below would pass over it in silence.
    if (const auto* own = dynamic_cast<const CDocument*>(document.Get()); own && !own->StoredAssemblingErrors())
      lines << Qel::CError("ERR_EN_BATCH_DOCUMENT_ASSEMBLY_DAMAGED", {document->GetName()}).GetMessageText().Q();
    for (const auto& error : document->GetAssemblingErrors())
      lines << Qel::CError("ERR_EN_BATCH_DOCUMENT_ERROR", {document->GetName(), error->GetText()}).GetMessageText().Q();
    for (int p = 0; p < pages->GetCount(); ++p) {
      const Qel::CPtr<IPage> page = pages->GetAt(p);
      // A page keeps its errors joined by ';': each is a line of its own, never two run into one.
      for (const QString& text : page->GetErrorMessage().Q().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!text.trimmed().isEmpty())
          lines << Qel::CError("ERR_EN_BATCH_PAGE_ERROR", {page->GetName(), document->GetName(), text.trimmed()})
                       .GetMessageText()
                       .Q();
    }
  }
  errors = lines.join(QLatin1Char('\n'));
  return lines.isEmpty();
}

int CBatch::Count(const char* column) const {
  if (m_deleted) return 0;
  return m_context->Store().CountDocumentsWith(m_row.id, column);
}

// Writes the store and nothing else. The setters that use it change m_row and tell the owner
// afterwards, so a write that throws leaves the row in memory as it was and nobody is told.
void CBatch::SetColumn(const char* column, int64_t value) {
  CheckAlive();
  m_context->Store().SetItemValue(TRegistrationOwner::Batch, m_row.id, column, qlonglong(value));
}

void CBatch::SetBatchType(int64_t batchTypeId) {
  SetColumn("batch_type_id", batchTypeId);
  m_row.batchTypeId = batchTypeId;
  if (m_owner) m_owner->NotifyChanged(this);
}

void CBatch::SetPriority(int priority) {
  if (priority < 0 || priority > 4) Qel::GenerateInternalError();
  SetColumn("priority", priority);
  m_row.priority = priority;
  if (m_owner) m_owner->NotifyChanged(this);
}

// The comment is not taken from m_row but read from the store each time, which is why SetComment
// has no row to update.
Qel::CUnicodeString CBatch::GetComment() const {
  if (m_deleted) return {};
  return m_context->Store().GetItemValue(TRegistrationOwner::Batch, m_row.id, "comment").toString();
}

void CBatch::SetComment(const Qel::CUnicodeString& comment) {
  CheckAlive();
  m_context->Store().SetItemValue(TRegistrationOwner::Batch, m_row.id, "comment", comment.Q());
  if (m_owner) m_owner->NotifyChanged(this);
}

void CBatch::SetFlag(int flag) {
  SetColumn("flag", flag);
  m_row.flag = flag;
  if (m_owner) m_owner->NotifyChanged(this);
}

// Brings documents to the version their definition now gives and returns how many were changed. It
// writes just the version number: nothing is recognised or assembled again, and no undo step is
// recorded here.
int CBatch::UpdateDocumentsToLatestDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                               IBatchProcessCallback* progress) {
  CheckAlive();
  CRunReport run(progress, this);
  std::vector<std::pair<int64_t, QVariant>> versions;
  std::vector<CDocument*> changed;
  for (const auto& d : documents) {
    CDocument* document = OwnDocument(m_context.Get(), d.Get());
    if (document->Batch() != this) Qel::GenerateInternalError();
    Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    // Compares for difference, not for older: a document is also updated when its version is
    // higher than the one its definition now gives.
    if (!definition || document->GetTemplateVersion() == ProcessingVersion(definition.Get())) continue;
    CheckNotLockedByOthers(document, document->GetName());
    versions.emplace_back(document->GetId(), ProcessingVersion(definition.Get()));
    changed.push_back(document);
  }
  // Zero therefore means either that nothing needed updating or that the run was cancelled before
  // the write.
  if (versions.empty() || !run.Start(changed)) return 0;
  m_context->Store().SetItemValues(TRegistrationOwner::Document, "template_version", versions);
  for (CDocument* document : changed) run.Finished(document);
  // One report for all the changed documents spares listeners a call for each. No Resync is
  // needed, since no document or page changed its place.
  Qel::CArray<Qel::CPtr<IDocument>> reported;
  for (CDocument* document : changed) reported.Add(Qel::CPtr<IDocument>(document));
  m_documents->Notifier().FireChanged(m_documents.Get(), {}, {}, reported);
  return int(changed.size());
}

bool CBatch::AssembleDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress,
                               bool regroup, int flags) {
  // With `regroup` the pages of the chosen documents are divided anew by the rules of the
  // definitions. Without it, each document keeps its pages and is only checked and marked. Both
  // ways produce groups of consecutive pages, so the plan is built by the same code. False is
  // returned for a cancelled run alone.
  CheckAlive();
  if (flags != 0) Qel::GenerateInternalError();
  CRunReport run(progress, this);
  CRegrouping regrouping(m_context.Get());
  regrouping.TouchBatch(this);
  std::set<const CDocument*> chosen;
  for (const auto& d : documents) {
    CDocument* document = OwnDocument(m_context.Get(), d.Get());
    if (document->Batch() != this) Qel::GenerateInternalError();
    CheckNotLockedByOthers(document, document->GetName());
    regrouping.TouchDocument(document);
    chosen.insert(document);
  }
  if (chosen.empty()) return true;

  // Every section of the project's definitions, and the rules of the definitions.
  std::map<int64_t, int64_t> definitionOfSection;
  std::map<int64_t, CAssemblyRule> rules;
  std::map<int64_t, Qel::CPtr<IDocumentTemplate>> definitionById;
  // Without a workspace the maps stay empty; no page is then matched to a definition, and the
  // documents end up marked as not assembled.
  if (CWorkspace* workspace = m_context->m_workspace) {
    Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
    for (int i = 0; i < definitions->GetCount(); ++i) {
      Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(i);
      Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
      for (int s = 0; s < sections->GetCount(); ++s)
        definitionOfSection[sections->GetAt(s)->GetId()] = definition->GetId();
      rules[definition->GetId()] = AssemblyRuleOf(definition.Get());
      definitionById[definition->GetId()] = definition;
    }
  }
  // Reduces a page to what the rules look at. An attachment never carries a section, even if one
  // is stored for it, and a section that no current definition has counts as none.
  auto assemblyPage = [&](const CPage* page) {
    CAssemblyPage entry;
    entry.attachment = page->GetPageType() == PT_Attachment;
    const auto it = definitionOfSection.find(page->GetSection());
    if (!entry.attachment && page->GetSection() != 0 && it != definitionOfSection.end()) {
      entry.sectionId = page->GetSection();
      entry.definitionId = it->second;
    }
    return entry;
  };

  struct CSource {
    CPage* page;
    CDocument* document;
  };
  std::vector<CDocument*> ordered;
  // `sources` and `pages` run in parallel: index i is the same page in both. A group is a start
  // and a count within them, so neither may be filtered or sorted alone.
  std::vector<CSource> sources;
  std::vector<CAssemblyPage> pages;
  // Goes by the batch's order, whatever order the caller gave, since groups are runs of
  // neighbouring pages.
  for (const auto& document : m_documents->List()) {
    if (!chosen.count(document.Get())) continue;
    ordered.push_back(document.Get());
    for (const auto& page : document->Pages()->List()) {
      sources.push_back({page.Get(), document.Get()});
      pages.push_back(assemblyPage(page.Get()));
    }
  }
  std::vector<CAssemblyGroup> groups;
  if (regroup) {
    groups = GroupPages(pages, rules);
  } else {
    size_t first = 0;
    for (CDocument* document : ordered) {
      // Without regrouping, each document is one group right behind the last: documents of 3 and 2
      // pages give the groups 0 with 3 and 3 with 2. The last member, 0, stands for no definition
      // until one is found.
      CAssemblyGroup group{first, size_t(document->Pages()->GetCount()), 0};
      // A document keeps its own definition; one without takes the definition of its first matched page.
      if (Qel::CPtr<IDocumentTemplate> own = document->GetTemplate())
        group.definitionId = own->GetId();
      else
        for (size_t i = first; i < first + group.count && !group.definitionId; ++i)
          group.definitionId = pages[i].definitionId;
      first += group.count;
      groups.push_back(group);
    }
  }

  // Each group keeps the document of its first page, unless an earlier group took it; the chosen documents left
  // without pages go.
  CContentPlan plan;
  IProjectStore& store = m_context->Store();
  std::set<const CDocument*> kept;
  std::map<const CDocument*, std::vector<int64_t>> groupsAt;
  std::vector<int64_t> keys;
  for (const CAssemblyGroup& group : groups) {
    CDocument* anchor = group.count ? sources[group.first].document : nullptr;
    // A group without pages has no document to anchor it and gets no values. An empty document is
    // thus left as it is when not regrouping, and deleted below when regrouping.
    if (!anchor) continue;
    int64_t key = anchor->GetId();
    // A failed insert means that an earlier group already took this document, so the group gets a
    // new one named after its first page. If document 7 has pages 1 to 4 and they fall into 1-2
    // and 3-4, the first group keeps 7 and the second gets the key -1.
    if (!kept.insert(anchor).second) {
      plan.created.push_back({m_row.id, sources[group.first].page->GetName(), 0});
      key = -int64_t(plan.created.size());
    }
    keys.push_back(key);
    // New documents are kept with the document they came from, so they can follow it directly in
    // the batch's order.
    groupsAt[anchor].push_back(key);
    std::vector<int64_t> pageIds;
    bool analyzed = true;
    for (size_t i = group.first; i < group.first + group.count; ++i) {
      pageIds.push_back(sources[i].page->GetId());
      // True while every document that gave a page to the group was analyzed. It is used for new
      // documents alone, which have no mark of their own; a kept one retains its mark.
      analyzed = analyzed &&
                 store.GetItemValue(TRegistrationOwner::Document, sources[i].document->GetId(), "is_analyzed").toInt();
    }
    // When not regrouping, the pages are where they belong and the plan leaves them out.
    if (regroup) plan.pageOrder.emplace_back(key, std::move(pageIds));
    std::vector<std::pair<QString, QVariant>> values;
    const auto definition = definitionById.find(group.definitionId);
    if (definition != definitionById.end()) {
      const std::vector<CAssemblyPage> own(pages.begin() + std::ptrdiff_t(group.first),
                                           pages.begin() + std::ptrdiff_t(group.first + group.count));
      // The key is tested first because a new document has no row to read yet.
      const bool sameDefinition =
          key > 0 &&
          store.GetItemValue(TRegistrationOwner::Document, key, "template_id").toLongLong() == group.definitionId;
      // A document that already has this definition keeps its version and the mark of who chose
      // it, so a definition set by hand does not turn into one set by the analysis.
      if (!sameDefinition) {
        values.emplace_back("template_id", qlonglong(group.definitionId));
        values.emplace_back("template_version", ProcessingVersion(definition->second.Get()));
        values.emplace_back("template_by_analysis", 1);
      }
      values.emplace_back("is_assembled", 1);
      // `at` finds the rule, since rules and definitionById are filled together for the same
      // identifiers.
      values.emplace_back("assembly_errors",
                          AssemblyErrorsText(CheckAssembly(own, group.definitionId, rules.at(group.definitionId))));
    } else {
      // No definition is known for the group, so old errors are cleared and the document is marked
      // as not assembled. Its stored definition is not touched.
      values.emplace_back("is_assembled", 0);
      values.emplace_back("assembly_errors", AssemblyErrorsText({}));
    }
    if (key < 0) values.emplace_back("is_analyzed", analyzed ? 1 : 0);
    plan.documentValues.emplace_back(key, std::move(values));
  }
  if (regroup) {
    std::vector<int64_t> order;
    // Chosen documents are replaced in the order by the groups anchored at them, and the others
    // keep their place. If 7 and 8 are chosen and their pages form one group, that group keeps 7;
    // 8 anchors nothing, adds nothing to the order and is deleted, its pages having gone to 7.
    for (const auto& document : m_documents->List()) {
      if (!chosen.count(document.Get())) {
        order.push_back(document->GetId());
        continue;
      }
      const auto at = groupsAt.find(document.Get());
      if (at != groupsAt.end()) order.insert(order.end(), at->second.begin(), at->second.end());
      if (!kept.count(document.Get())) plan.deletedDocuments.push_back(document->GetId());
    }
    plan.documentOrder.emplace_back(m_row.id, std::move(order));
  }
  if (!run.Start(ordered)) return false;
  const CPlanResult result = regrouping.Run(plan);
  for (int64_t key : keys) {
    // Turns a key back into an identifier: -1 is index 0 of createdDocuments, -2 is index 1.
    const int64_t id = key > 0 ? key : result.createdDocuments[size_t(-key - 1)];
    if (CDocument* document = m_documents->FindById(id)) {
      // Needed besides the reports of Resync, which compare places and pages. A document whose
      // definition or errors alone changed would otherwise go unreported.
      m_documents->NotifyChanged(document);
      run.Finished(document);
    }
  }
  return true;
}

Qel::CPtr<IRegistrationParameters> CBatch::GetRegistrationParameters() {
  CheckAlive();
  return Qel::CPtr<IRegistrationParameters>(
      new CRegistrationParameters(m_context.Get(), TRegistrationOwner::Batch, m_row.id, this));
}

}  // namespace FormsController
