/*
 * Holds the live objects of an open project: the workspace has three batch collections, a batch
 * has its documents and a document its pages, each keeping the row it was read from. Batches are
 * read when the project is opened, documents and pages when first needed. The objects share one
 * context with the store, the path and the undo stacks. A rename writes to the store first, then
 * changes the row and records its undo step, so a failed write leaves the object as it was.
 * Deleting and closing run Detach from the top down, which cuts the links to the parents, because
 * callers may still hold the objects.
 */
#include "EngineModel.h"

#include "DefinitionStore.h"
#include "DocumentTree.h"
#include "EngineAddImages.h"

#include "ImageImport.h"
#include "ImportTask.h"
#include "QelArchive.h"
#include "QelMessage.h"
#include "server/ServerProjectStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>

namespace FormsController {

// ---- shared helpers

IProjectStore& CProjectContext::Store() const {
  // Objects that outlive the project end up here too, and get a plain error in place of a closed
  // store.
  if (!m_store) throw Qel::CError("ERR_EN_PROJECT_NOT_OPEN");
  return *m_store;
}

// The context can outlive this call, since objects handed out earlier may still use it; without a
// store their next Store() raises. The shared undo stack is left alone here, CloseProject clears
// it.
void CProjectContext::Close() {
  m_store.reset();
  m_workspace = nullptr;
  // Their steps hold the project's objects: they go with it.
  m_batchUndo.clear();
}

// A batch with no entry of its own gets the project's shared stack, and so does id 0, which
// BatchIdOf answers for an item that has lost its batch.
CUndoStack* CProjectContext::UndoStackOf(int64_t batchId) const {
  const auto own = m_batchUndo.find(batchId);
  return own != m_batchUndo.end() ? own->second.Get() : m_undo.Get();
}

void CProjectContext::KeepOwnUndoStack(int64_t batchId) {
  // The lookup makes an empty entry when there is none. A stack is made only then, so a second
  // call for the same batch keeps the steps already recorded.
  Qel::CPtr<CUndoStack>& own = m_batchUndo[batchId];
  if (!own) own = Qel::MakeObject<CUndoStack>();
}

void RecordUndo(const CProjectContext& context, IUndoEvent* event) {
  // The reference held here lets go of the event at the end even when there is no stack to take
  // it.
  Qel::CPtr<IUndoEvent> keep(event);
  if (context.m_undo) context.m_undo->AddEvent(event);
}

void RecordUndo(const CProjectContext& context, int64_t batchId, IUndoEvent* event) {
  Qel::CPtr<IUndoEvent> keep(event);
  if (CUndoStack* stack = context.UndoStackOf(batchId)) stack->AddEvent(event);
}

// Answers 0 for null and for a document already detached from its batch.
int64_t BatchIdOf(const CDocument* document) { return document && document->Batch() ? document->Batch()->GetId() : 0; }

int64_t BatchIdOf(const CPage* page) { return page ? BatchIdOf(page->Document()) : 0; }

// Names are trimmed before they are compared or stored: "  Invoices " becomes "Invoices", and a
// name of blanks alone is refused. Whether the name is already taken is not looked at here.
QString CheckedName(const Qel::CUnicodeString& name) {
  const QString trimmed = name.Q().trimmed();
  if (trimmed.isEmpty()) throw Qel::CError("ERR_EN_EMPTY_NAME");
  return trimmed;
}

namespace {

// Undoing a rename is renaming back; the rename records its own reversal.
class CRenameEvent : public IUndoEvent {
public:
  // Holds the item by reference and the name to give back. Renaming A to B records A; executing
  // that calls SetName(A), which in turn records B, and so the way forward again is there without
  // a class of its own.
  CRenameEvent(IBatchItem* item, QString name) : m_item(item), m_name(std::move(name)) {}
  void Execute() override {
    // SetName raises on a deleted item, so a step whose item has gone since does nothing.
    if (!m_item->IsDeleted()) m_item->SetName(m_name);
  }
  // Two renames in a row stay two steps.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<IBatchItem> m_item;
  QString m_name;
};

// These kinds name something inside a document definition, so a reference to one also carries the
// identity of that definition.
bool IsDefinitionPartKind(int kind) {
  return kind == PK_TemplateNode || kind == PK_TemplateBlock || kind == PK_PageTemplate;
}

// Names an object by kind, project identifier and id instead of pointing to it, so it can be
// archived and looked up again after the project was closed and reopened.
class CPersistentReference : public IPersistentReference {
public:
  CPersistentReference() = default;
  CPersistentReference(int kind, QString project, int64_t id, QString definition = QString())
      : m_kind(kind), m_project(std::move(project)), m_id(id), m_definition(std::move(definition)) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.PersistentReference"; }
  int GetKind() const override { return m_kind; }
  Qel::CUnicodeString GetProjectIdentifier() const override { return m_project; }
  // A project that is closed, has another identifier or is of another implementation gives null,
  // not an error; callers have to expect null.
  Qel::CPtr<Qel::IObject> Resolve(IProject* project) const override {
    auto* workspace = dynamic_cast<CWorkspace*>(project);
    if (!workspace || !workspace->IsOpen() || workspace->GetIdentifier().Compare(m_project) != 0) return nullptr;
    if (IsDefinitionPartKind(m_kind)) {
      // The definition is searched by its identity, the only thing the reference keeps about it.
      // If no definition in the project has that identity, the part cannot be found either.
      Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
      for (int i = 0; i < definitions->GetCount(); ++i)
        if (definitions->GetAt(i)->GetIdentity().Compare(m_definition) == 0)
          return ResolveIn(definitions->GetAt(i).Get());
      return nullptr;
    }
    return workspace->ResolveObject(m_kind, m_id);
  }
  // For a caller that already has the definition; Resolve ends here as well for definition parts.
  // The project identifier is only passed on, not compared, while the identity must match.
  Qel::CPtr<Qel::IObject> ResolveIn(IDocumentTemplate* definition) const override {
    if (!definition || !IsDefinitionPartKind(m_kind) || definition->GetIdentity().Compare(m_definition) != 0)
      return nullptr;
    return ResolveDefinitionPart(definition, m_project, m_kind, m_id);
  }
  void Serialize(Qel::CArchive& archive) override;

private:
  int m_kind = 0;
  QString m_project;
  int64_t m_id = 0;
  QString m_definition;  // the identity of the definition that holds a part of one
};

}  // namespace

void CPersistentReference::Serialize(Qel::CArchive& archive) {
  if (archive.IsStoring()) {
    // The order is the archive format: kind, project, id, and then the definition's identity for
    // definition parts alone. Loading reads in the same order, so both sides must be changed
    // together.
    archive << int32_t(m_kind) << Qel::CUnicodeString(m_project) << int64_t(m_id);
    if (IsDefinitionPartKind(m_kind)) archive << Qel::CUnicodeString(m_definition);
    return;
  }
  // Read into locals first and taken over at the end, so an archive that breaks off in the middle
  // leaves the object as it was.
  int32_t kind = 0;
  Qel::CUnicodeString project, definition;
  int64_t id = 0;
  archive >> kind >> project >> id;
  // The kind decides whether a definition string follows, so it is checked before anything more is
  // read.
  if (kind != PK_Batch && kind != PK_Document && kind != PK_Page && !IsDefinitionPartKind(kind))
    archive.ThrowBadArchive();
  if (IsDefinitionPartKind(kind)) archive >> definition;
  m_kind = kind;
  m_project = project;
  m_id = id;
  m_definition = definition;
}

// Gives an empty reference whose members Serialize fills in when loading.
Qel::IObject* CreatePersistentReferenceObject() { return new CPersistentReference; }

Qel::CPtr<IPersistentReference> MakePersistentReference(int kind, const QString& project, int64_t id) {
  return Qel::CPtr<IPersistentReference>(new CPersistentReference(kind, project, id));
}

Qel::CPtr<IPersistentReference> MakeDefinitionPartReference(int kind, const QString& project, const QString& definition,
                                                            int64_t id) {
  return Qel::CPtr<IPersistentReference>(new CPersistentReference(kind, project, id, definition));
}

// ---- CPage

CPage::CPage(CProjectContext* context, CDocument* document, const CPageRow& row)
    : m_context(context), m_document(document), m_row(row) {}

// Store() is called only for the error it raises when the project is closed. A page can thus fail
// in two ways: its row was deleted, or its project was let go.
void CPage::CheckAlive() const {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_context->Store();
}

void CPage::SetName(const Qel::CUnicodeString& name) {
  CheckAlive();
  const QString newName = CheckedName(name);
  // Compared after trimming and with case, so "Page 1" to " Page 1 " writes nothing and records no
  // undo step, while "page 1" is a real change.
  if (newName == m_row.name) return;
  m_context->Store().RenamePage(m_row.id, newName);
  // The exchange puts the new name in the row and hands back the old one, which is what the undo
  // step needs.
  const QString old = std::exchange(m_row.name, newName);
  RecordUndo(*m_context, BatchIdOf(this), Qel::CPtr<IUndoEvent>(new CRenameEvent(this, old)).Get());
  if (m_document) m_document->Pages()->EnsureLoaded();
}

// Answers -1 for a page that was deleted or detached. Otherwise the position is searched, which
// reads the document's pages if they are not loaded yet.
int CPage::GetIndex() const { return m_document && !m_deleted ? m_document->Pages()->IndexOf(this) : -1; }

Qel::CPtr<IBatch> CPage::GetBatch() const { return m_document ? m_document->GetBatch() : nullptr; }

Qel::CPtr<Qel::IObject> CPage::GetOwner() const { return Qel::CPtr<Qel::IObject>(m_document); }

Qel::CPtr<IDocument> CPage::GetDocument() const { return Qel::CPtr<IDocument>(m_document); }

bool CPage::IsProcessed() const { return !m_deleted && m_document && m_document->IsProcessed(); }

Qel::CPtr<IPersistentReference> CPage::GetReference() {
  return MakePersistentReference(PK_Page, m_context->m_identifier, m_row.id);
}

QByteArray CPage::GetImageData() const {
  CheckAlive();
  // The limit is widened to 64 bits before it is multiplied: 4096 MB is 4294967296 bytes, which no
  // longer fits in 32 bits.
  return m_context->Store().LoadImageData(m_row.imageId, qint64(GetImageAllocationLimitMB()) * 1024 * 1024, m_row.name);
}

QImage CPage::GetImage() const { return DecodeImage(GetImageData()); }

// Takes the bytes by value because QBuffer wants an array it may change, and that array must live
// as long as the reader uses it.
QImage CPage::DecodeImage(QByteArray data) const {
  ApplyImageAllocationLimit();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, m_row.format.toLatin1());
  // The reader starts at image 0, so only a page from a later place in a multi-image file has to
  // jump: the third image is frame 2. A jump that fails is an error, since reading on would give
  // another page's picture.
  if (m_row.frame > 0 && !reader.jumpToImage(m_row.frame))
    throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {m_row.name, reader.errorString()});
  QImage image = reader.read();
  // QImageReader reports failure by a null image, which is turned into an error here, so callers
  // of GetImage get a picture or an exception.
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {m_row.name, reader.errorString()});
  return image;
}

void CPage::SaveImageToFile(const Qel::CUnicodeString& path) const {
  // The suffix is brought to one spelling so that it can be compared with the row's format:
  // "SCAN.JPG" gives "jpeg" and "a.tif" gives "tiff".
  QString suffix = QFileInfo(path.Q()).suffix().toLower();
  if (suffix == "jpg") suffix = "jpeg";
  if (suffix == "tif") suffix = "tiff";
  // QSaveFile writes to a temporary file and replaces the target only on commit, so an error
  // raised on the way leaves a file that was there before untouched.
  QSaveFile file(path.Q());
  if (!file.open(QIODevice::WriteOnly)) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {path, file.errorString()});
  const QByteArray data = GetImageData();
  bool singleImage = true;
  {
    // Counts the images in the stored bytes on a copy, as QBuffer needs an array it may change.
    // Zero or less, which Qt gives when it cannot tell, is taken as a single image.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, m_row.format.toLatin1());
    singleImage = reader.imageCount() <= 1;
  }
  // With the same format and a single image the stored bytes go out as they are, without loss from
  // encoding again. A page of a multi-image file takes the other way even in the same format, as
  // its bytes hold the other pages too.
  if (suffix == m_row.format && singleImage) {
    file.write(data);
  } else {
    const QByteArray format = suffix.toLatin1();
    // The suffix alone chooses the format, so a path without one is refused just like one Qt has
    // no writer for.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
      throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {path, QStringLiteral("unsupported format \"%1\"").arg(suffix)});
    QImageWriter writer(&file, format);
    if (!writer.write(GetImage())) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {path, writer.errorString()});
  }
  // QSaveFile remembers a failed write and refuses the commit, so errors of the plain write above,
  // such as a full disk, show up here.
  if (!file.commit()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {path, file.errorString()});
}

// The link to the document goes in either case, but the deleted mark is set only when the row is
// gone. On closing, the page has not been deleted, and its CheckAlive raises the error about the
// project instead.
void CPage::Detach(bool deleted) {
  m_document = nullptr;
  if (deleted) m_deleted = true;
}

// ---- CDocumentPages

void CDocumentPages::Advise(ICollectionNotifySink<IPage>* sink, int flags) {
  // A listener must see every later change, so what it may look at is loaded now.
  EnsureLoaded();
  m_notifier.Advise(sink, flags);
}

void CDocumentPages::EnsureLoaded() const {
  // After Detach there is no document, so the list stays empty and asks the store for nothing.
  if (m_loaded || !m_document) return;
  m_document->CheckAlive();
  CProjectContext* context = m_document->Context();
  // The rows are read before the first page is made, and the loaded mark is set last: when the
  // store raises, the list is still empty and the next call tries again.
  for (const CPageRow& row : context->Store().LoadPages(m_document->GetId()))
    m_pages.push_back(Qel::MakeObject<CPage>(context, m_document, row));
  m_loaded = true;
}

int CDocumentPages::GetCount() const {
  // Counting does not load the pages; until they are loaded the count kept by the document
  // answers. Showing page counts for a long batch stays cheap this way.
  if (!m_loaded && m_document) return m_document->StoredPageCount();
  return int(m_pages.size());
}

Qel::CPtr<IPage> CDocumentPages::GetAt(int index) const {
  EnsureLoaded();
  // An index out of range is a mistake in the calling code, not something for the user, hence an
  // internal error without a message key.
  if (index < 0 || index >= int(m_pages.size())) Qel::GenerateInternalError();
  return Qel::CPtr<IPage>(m_pages[size_t(index)].Get());
}

Qel::CPtr<IDocument> CDocumentPages::GetDocument() const { return Qel::CPtr<IDocument>(m_document); }

int CDocumentPages::IndexOf(const CPage* page) const {
  EnsureLoaded();
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i].Get() == page) return int(i);
  return -1;
}

// Gives a plain pointer into the list or null; a caller that keeps it beyond a Detach must take a
// reference.
CPage* CDocumentPages::FindById(int64_t id) const {
  EnsureLoaded();
  for (const auto& p : m_pages)
    if (p->GetId() == id) return p.Get();
  return nullptr;
}

// For rows already committed to the store: makes their page objects, brings the stored count up to
// date and tells the listeners. Nothing is written here.
void CDocumentPages::Append(const std::vector<CPageRow>& rows, Qel::CArray<Qel::CPtr<IPage>>* added) {
  Qel::CArray<Qel::CPtr<IPage>> pages;
  if (m_loaded) {
    for (const CPageRow& row : rows) {
      // A row whose page is already in the list is passed over, so appending the same rows twice
      // neither doubles a page nor reports it as added again.
      if (FindById(row.id)) continue;
      auto page = Qel::MakeObject<CPage>(m_document->Context(), m_document, row);
      m_pages.push_back(page);
      pages.Add(Qel::CPtr<IPage>(page.Get()));
    }
  } else {
    // Loading now already brings the new rows in, so they are only looked up. With three pages
    // stored earlier and two just committed, five are loaded and the two are announced.
    EnsureLoaded();
    for (const CPageRow& row : rows)
      if (CPage* page = FindById(row.id)) pages.Add(Qel::CPtr<IPage>(page));
  }
  // Kept in step because GetCount and the document's page count rely on it.
  m_document->SetStoredPageCount(int(m_pages.size()));
  if (added) added->insert(added->end(), pages.begin(), pages.end());
  m_notifier.FireChanged(this, pages, {}, {});
}

void CDocumentPages::Detach(bool deleted) {
  // The pages are told before the list lets them go, as callers may hold some of them. The
  // listeners are dropped without a notification.
  for (auto& p : m_pages) p->Detach(deleted);
  m_pages.clear();
  m_notifier.Clear();
  m_document = nullptr;
}

// ---- CDocument

CDocument::CDocument(CProjectContext* context, CBatch* batch, const CDocumentRow& row)
    : m_context(context), m_batch(batch), m_row(row), m_pages(Qel::MakeObject<CDocumentPages>(this)) {}

void CDocument::CheckAlive() const {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_context->Store();
}

void CDocument::SetName(const Qel::CUnicodeString& name) {
  CheckAlive();
  const QString newName = CheckedName(name);
  if (newName == m_row.name) return;
  m_context->Store().RenameDocument(m_row.id, newName);
  const QString old = std::exchange(m_row.name, newName);
  RecordUndo(*m_context, BatchIdOf(this), Qel::CPtr<IUndoEvent>(new CRenameEvent(this, old)).Get());
  // The list of documents is what listeners watch, so a document's rename is announced by its
  // batch's collection.
  if (m_batch) m_batch->Documents()->NotifyChanged(this);
}

int CDocument::GetIndex() const { return m_batch && !m_deleted ? m_batch->Documents()->IndexOf(this) : -1; }
Qel::CPtr<IBatch> CDocument::GetBatch() const { return Qel::CPtr<IBatch>(m_batch); }
Qel::CPtr<Qel::IObject> CDocument::GetOwner() const { return Qel::CPtr<Qel::IObject>(m_batch); }
int CDocument::GetPageCount() const { return m_pages->GetCount(); }

Qel::CPtr<IPersistentReference> CDocument::GetReference() {
  return MakePersistentReference(PK_Document, m_context->m_identifier, m_row.id);
}

// The tree is detached first, so that nodes held elsewhere answer dead before the pages and the
// batch link go.
void CDocument::Detach(bool deleted) {
  if (auto* tree = dynamic_cast<IDocumentTreeHolder*>(m_tree.Get())) tree->Detach();
  m_tree = nullptr;
  m_pages->Detach(deleted);
  m_batch = nullptr;
  if (deleted) m_deleted = true;
}

// ---- CBatchDocuments

void CBatchDocuments::Advise(ICollectionNotifySink<IDocument>* sink, int flags) {
  EnsureLoaded();
  m_notifier.Advise(sink, flags);
}

void CBatchDocuments::EnsureLoaded() const {
  if (m_loaded || !m_batch) return;
  m_batch->CheckAlive();
  CProjectContext* context = m_batch->Context();
  // As with pages, the rows are complete before any object is made, so a failing read leaves
  // nothing half loaded.
  const std::vector<CDocumentRow> rows = context->Store().LoadDocuments(m_batch->GetId());
  m_documents.reserve(rows.size());
  for (const CDocumentRow& row : rows) m_documents.push_back(Qel::MakeObject<CDocument>(context, m_batch, row));
  m_loaded = true;
}

int CBatchDocuments::GetCount() const {
  if (!m_batch) return 0;
  // Until the documents are loaded the store counts them afresh at each call. Afterwards the size
  // of the list answers.
  if (!m_loaded) return m_batch->Context()->Store().CountDocuments(m_batch->GetId());
  return int(m_documents.size());
}

Qel::CPtr<IDocument> CBatchDocuments::GetAt(int index) const {
  EnsureLoaded();
  if (index < 0 || index >= int(m_documents.size())) Qel::GenerateInternalError();
  return Qel::CPtr<IDocument>(m_documents[size_t(index)].Get());
}

Qel::CPtr<IBatch> CBatchDocuments::GetBatch() const { return Qel::CPtr<IBatch>(m_batch); }

int CBatchDocuments::IndexOf(const CDocument* document) const {
  EnsureLoaded();
  for (size_t i = 0; i < m_documents.size(); ++i)
    if (m_documents[i].Get() == document) return int(i);
  return -1;
}

CDocument* CBatchDocuments::FindById(int64_t id) const {
  EnsureLoaded();
  for (const auto& d : m_documents)
    if (d->GetId() == id) return d.Get();
  return nullptr;
}

// Brings a document already committed to the store into the list and announces it once. Answers
// null when the batch is detached, or when a first load does not find the document.
CDocument* CBatchDocuments::AddCommitted(const CNewDocument& created) {
  if (!m_batch) return nullptr;
  // Must be taken before EnsureLoaded, which sets the mark. It tells a document the list already
  // had, and announced, from one that came in only with the load just made.
  const bool wasLoaded = m_loaded;
  EnsureLoaded();
  CDocument* document = FindById(created.document.id);
  // A regrouping in between may have read the document already and announced it.
  if (document && wasLoaded) return document;
  // Only a list that was loaded before can lack the document. After a fresh load it is there
  // already, and just the announcement is left to do.
  if (!document && wasLoaded) {
    m_documents.push_back(Qel::MakeObject<CDocument>(m_batch->Context(), m_batch, created.document));
    document = m_documents.back().Get();
  }
  if (document) m_notifier.FireAdded(this, Qel::CPtr<IDocument>(document));
  return document;
}

void CBatchDocuments::NotifyChanged(CDocument* document) {
  m_notifier.FireChangedOne(this, Qel::CPtr<IDocument>(document));
}

void CBatchDocuments::Detach(bool deleted) {
  // The documents pass the call on to their trees and pages, so a whole batch is cut off in one
  // go.
  for (auto& d : m_documents) d->Detach(deleted);
  m_documents.clear();
  m_notifier.Clear();
  m_batch = nullptr;
}

// ---- CBatch

CBatch::CBatch(CProjectContext* context, CProjectBatches* owner, const CBatchRow& row)
    : m_context(context), m_owner(owner), m_row(row), m_documents(Qel::MakeObject<CBatchDocuments>(this)) {
  // Test batches get an undo stack of their own, so steps recorded under their id do not mix with
  // those of the project's real work.
  if (m_row.test || m_row.definitionTest) m_context->KeepOwnUndoStack(m_row.id);
}

Qel::CPtr<IUndoStack> CBatch::GetUndoStack() { return Qel::CPtr<IUndoStack>(m_context->UndoStackOf(m_row.id)); }

void CBatch::CheckAlive() const {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_context->Store();
}

void CBatch::SetName(const Qel::CUnicodeString& name) {
  CheckAlive();
  const QString newName = CheckedName(name);
  if (newName == m_row.name) return;
  m_context->Store().RenameBatch(m_row.id, newName);
  const QString old = std::exchange(m_row.name, newName);
  RecordUndo(*m_context, Qel::CPtr<IUndoEvent>(new CRenameEvent(this, old)).Get());
  if (m_owner) m_owner->NotifyChanged(this);
}

int CBatch::GetIndex() const { return m_owner && !m_deleted ? m_owner->IndexOf(this) : -1; }
Qel::CPtr<Qel::IObject> CBatch::GetOwner() const { return Qel::CPtr<Qel::IObject>(m_owner); }
int CBatch::GetDocumentCount() const { return m_deleted ? 0 : m_documents->GetCount(); }

bool CBatch::IsProcessed() const {
  // An empty batch does not count as processed, although the loop below would find nothing against
  // it.
  if (m_deleted || m_documents->GetCount() == 0) return false;
  for (int i = 0; i < m_documents->GetCount(); ++i)
    if (!m_documents->GetAt(i)->IsProcessed()) return false;
  return true;
}

// Loads the documents but not their pages, since a document answers its page count from the stored
// number.
int CBatch::GetPageCount() const {
  if (m_deleted) return 0;
  int pages = 0;
  for (int i = 0, n = m_documents->GetCount(); i < n; ++i) pages += m_documents->GetAt(i)->GetPageCount();
  return pages;
}

Qel::CPtr<IPersistentReference> CBatch::GetReference() {
  return MakePersistentReference(PK_Batch, m_context->m_identifier, m_row.id);
}

Qel::CPtr<IProject> CBatch::GetProject() const { return m_owner ? m_owner->GetProject() : nullptr; }

void CBatch::Detach(bool deleted) {
  m_documents->Detach(deleted);
  m_owner = nullptr;
  if (deleted) m_deleted = true;
}

void CBatch::AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                           IBatchProcessCallback* progress, IDocument* targetDocument, int flags) {
  CheckAlive();
  // The cast gives null for no target, and also for a document of another implementation, which is
  // then imported as if no target had been named.
  RunForegroundImport(this, files, addedPages, progress, dynamic_cast<CDocument*>(targetDocument), flags, {});
}

Qel::CPtr<IBackgroundTask> CBatch::StartAddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files,
                                                      IDocument* targetDocument, int flags) {
  // Checked here so that the caller gets the error at once, and not as the message of a task
  // already running.
  CheckAlive();
  return StartBackgroundImport(this, files, dynamic_cast<CDocument*>(targetDocument), flags, {});
}

void CBatch::AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                           IBatchProcessCallback* progress, IDocument* targetDocument,
                           const CFolderImportOptions& options) {
  CheckAlive();
  // With options the grouping comes from them, so no flags are passed.
  RunForegroundImport(this, files, addedPages, progress, dynamic_cast<CDocument*>(targetDocument), 0, options);
}

Qel::CPtr<IBackgroundTask> CBatch::StartAddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files,
                                                      IDocument* targetDocument, const CFolderImportOptions& options) {
  CheckAlive();
  return StartBackgroundImport(this, files, dynamic_cast<CDocument*>(targetDocument), 0, options);
}

namespace {
// The free functions take the interface but need the engine's own batch; any other implementation
// is a mistake in the calling code.
CBatch& EngineBatch(IBatch& batch) {
  auto* own = dynamic_cast<CBatch*>(&batch);
  if (!own) Qel::GenerateInternalError();
  return *own;
}
}  // namespace

void AddImageFiles(IBatch& batch, const Qel::CArray<Qel::CUnicodeString>& files,
                   Qel::CArray<Qel::CPtr<IPage>>* addedPages, IBatchProcessCallback* progress,
                   IDocument* targetDocument, const IImageGroupingOptions* grouping,
                   const IImageLoadingOptions* loading) {
  // The option objects are turned into a plain struct before the import begins. A separation that
  // is not available is therefore refused before any file is read.
  EngineBatch(batch).AddImageFiles(files, addedPages, progress, targetDocument,
                                   FolderImportOptionsFor(grouping, loading));
}

Qel::CPtr<IBackgroundTask> StartAddImageFiles(IBatch& batch, const Qel::CArray<Qel::CUnicodeString>& files,
                                              IDocument* targetDocument, const IImageGroupingOptions* grouping,
                                              const IImageLoadingOptions* loading) {
  // The options are read here, on the calling UI thread, so the import gets a struct and has no
  // need of the option objects.
  return EngineBatch(batch).StartAddImageFiles(files, targetDocument, FolderImportOptionsFor(grouping, loading));
}

// ---- CProjectBatches

CProjectBatches::CProjectBatches(CProjectContext* context, CWorkspace* workspace, bool test, bool definitionTests)
    : m_context(context), m_workspace(workspace), m_test(test || definitionTests), m_definitionTests(definitionTests) {}

Qel::CPtr<IBatch> CProjectBatches::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
  return Qel::CPtr<IBatch>(m_batches[size_t(index)].Get());
}

Qel::CPtr<IProject> CProjectBatches::GetProject() const { return Qel::CPtr<IProject>(m_workspace); }

// Called once for each of the three collections with the same rows, each taking its own kind. No
// notification is sent, since nobody can be listening yet.
void CProjectBatches::Load(const std::vector<CBatchRow>& rows) {
  for (const CBatchRow& row : rows)
    if (IsMine(row)) m_batches.push_back(Qel::MakeObject<CBatch>(m_context.Get(), this, row));
}

Qel::CPtr<IBatch> CProjectBatches::AddNew(const Qel::CUnicodeString& name) {
  const QString checked = CheckedName(name);
  // The id is 0 only until the insert answers the real one. The batch joins the list after the
  // insert, so a failed insert leaves nothing behind.
  CBatchRow row{0, checked, m_test, m_definitionTests};
  row.id = m_context->Store().InsertBatch(checked, m_test, m_definitionTests);
  auto batch = Qel::MakeObject<CBatch>(m_context.Get(), this, row);
  m_batches.push_back(batch);
  m_notifier.FireAdded(this, Qel::CPtr<IBatch>(batch.Get()));
  return Qel::CPtr<IBatch>(batch.Get());
}

Qel::CPtr<IBatch> CProjectBatches::AddBatch(const Qel::CUnicodeString& prefix, int64_t batchType, int flags,
                                            int options) {
  // Only this one combination of arguments is supported; others are refused, not ignored.
  if (flags != 0 || options != 2) Qel::GenerateInternalError();
  const QString stem = CheckedName(prefix);
  // The store's names, not only the ones this station knows: another station may have just made "Batch 3".
  QStringList taken;
  for (const CBatchRow& row : m_context->Store().LoadBatches())
    if (IsMine(row)) taken << row.name;
  for (const auto& batch : m_batches) taken << batch->GetName().Q();
  QString name;
  // The first free number is taken, without regard to case, and gaps are filled: with "Batch 1"
  // and "batch 3" taken, the stem "Batch" gives "Batch 2". The test for an empty name only makes
  // the loop run the first time.
  for (int n = 1; name.isEmpty() || taken.contains(name, Qt::CaseInsensitive); ++n)
    name = QStringLiteral("%1 %2").arg(stem).arg(n);
  Qel::CPtr<IBatch> batch = AddNew(name);
  if (batchType != 0) batch->SetBatchType(batchType);
  return batch;
}

// Compares the store's rows with the known batches, adds the new ones and drops those that are
// gone. A batch found on both sides keeps its object and its row as they are, so a name changed
// elsewhere is not picked up here.
void CProjectBatches::Refresh() {
  if (!m_context->IsOpen()) return;
  const std::vector<CBatchRow> rows = m_context->Store().LoadBatches();
  CCollectionNotifier<IBatch>::CElements added, removed;
  for (const CBatchRow& row : rows) {
    if (!IsMine(row) || Find(row.id)) continue;
    auto batch = Qel::MakeObject<CBatch>(m_context.Get(), this, row);
    m_batches.push_back(batch);
    added.push_back(Qel::CPtr<IBatch>(batch.Get()));
  }
  // Runs from the end so that erasing an entry does not move those still to be visited: with three
  // batches it goes 2, 1, 0.
  for (size_t i = m_batches.size(); i-- > 0;) {
    const int64_t id = m_batches[i]->GetId();
    if (std::any_of(rows.begin(), rows.end(), [&](const CBatchRow& row) { return row.id == id; })) continue;
    // The list may hold the last reference, so one is kept here for Detach and for the listeners,
    // who are given the removed object.
    Qel::CPtr<CBatch> gone = m_batches[i];
    m_batches.erase(m_batches.begin() + std::ptrdiff_t(i));
    gone->Detach(true);
    removed.push_back(Qel::CPtr<IBatch>(gone.Get()));
  }
  // Sent once, after both loops, so that listeners who look at the collection find it in its final
  // state.
  m_notifier.FireChanged(this, added, removed, {});
}

void CProjectBatches::DeleteBatch(IBatch* batch) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || IndexOf(own) < 0) Qel::GenerateInternalError();
  // A lock of the caller's own does not stand in the way; CloseProject relies on this when it
  // deletes the test batches it holds.
  if (own->IsLocked() && !own->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {own->GetName()});
  // The store goes first: if it refuses, the batch stays in the list, alive and unannounced.
  m_context->Store().DeleteBatch(own->GetId());
  // Erasing from the list may drop the last other reference, while the batch is still needed for
  // Detach and the notification.
  Qel::CPtr<IBatch> keep(own);
  std::erase_if(m_batches, [&](const Qel::CPtr<CBatch>& b) { return b.Get() == own; });
  own->Detach(true);
  m_notifier.FireRemoved(this, keep);
}

Qel::CPtr<IBatch> CProjectBatches::FindBatchById(int64_t id) const { return Qel::CPtr<IBatch>(Find(id)); }

Qel::CUnicodeString CProjectBatches::GetChangeMark() {
  // With the project closed the mark is empty instead of an error, so code that asks for it
  // regularly need not check first.
  if (!m_context->IsOpen()) return {};
  return m_context->Store().BatchesMark();
}

Qel::CUnicodeString CProjectBatches::GetDocumentCountsMark(const std::vector<int64_t>& batchIds) const {
  // No batches means an empty mark too, without a query.
  if (!m_context->IsOpen() || batchIds.empty()) return {};
  return m_context->Store().DocumentCountsMark(batchIds);
}

int CProjectBatches::IndexOf(const CBatch* batch) const {
  for (size_t i = 0; i < m_batches.size(); ++i)
    if (m_batches[i].Get() == batch) return int(i);
  return -1;
}

CBatch* CProjectBatches::Find(int64_t id) const {
  for (const auto& b : m_batches)
    if (b->GetId() == id) return b.Get();
  return nullptr;
}

void CProjectBatches::NotifyChanged(CBatch* batch) { m_notifier.FireChangedOne(this, Qel::CPtr<IBatch>(batch)); }

void CProjectBatches::DeleteUnheld() {
  // Batches left behind by other stations or earlier runs are known only after a refresh.
  Refresh();
  // Works on a copy, because DeleteBatch takes entries out of the list being walked.
  const std::vector<Qel::CPtr<CBatch>> batches = m_batches;
  for (const auto& batch : batches)
    if (!batch->IsLocked()) DeleteBatch(batch.Get());
}

// Takes only what the caller itself has locked, and does not refresh: a batch held here is already
// in the list.
void CProjectBatches::DeleteHeldHere() {
  const std::vector<Qel::CPtr<CBatch>> batches = m_batches;
  for (const auto& batch : batches)
    if (batch->IsLockedByCaller()) DeleteBatch(batch.Get());
}

void CProjectBatches::Detach() {
  // The rows stay in the store, so the batches are cut off but not marked deleted.
  for (auto& b : m_batches) b->Detach(false);
  m_batches.clear();
  m_notifier.Clear();
  m_workspace = nullptr;
}

// ---- CWorkspace

CWorkspace::CWorkspace() : m_undo(Qel::MakeObject<CUndoStack>()) {}

// CloseProject can run with nothing open, as it tests each part before using it, so no check is
// needed here.
CWorkspace::~CWorkspace() { CloseProject(); }

void CWorkspace::CheckOpen() const {
  if (!IsOpen()) throw Qel::CError("ERR_EN_PROJECT_NOT_OPEN");
}

namespace {
// A live SQLite file on a network share corrupts under several writers: stations share work through the server.
void RefuseNetworkFolder(const QString& path) {
  // Looks at the folder above the path, because the path itself may not exist yet: for a new
  // project folder /data/Forms that is /data.
  const QByteArray type = QStorageInfo(QFileInfo(path).absolutePath()).fileSystemType().toLower();
  static const QByteArray network[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs"};
  for (const QByteArray& t : network)
    if (type == t) throw Qel::CError("ERR_EN_PROJECT_ON_NETWORK", {path});
}

// Keeps the wait cursor up as long as it lives, so it is taken down on an exception too. Begin and
// End go to the same callback even if another is registered in between; without one nothing
// happens.
class CWaitCursorScope {
public:
  explicit CWaitCursorScope(const char* key, const QString& param) : m_callback(GetRegisteredUICallback()) {
    if (m_callback) m_callback->BeginWaitCursor(Qel::CMessage(key, Qel::CUnicodeString(param)));
  }
  ~CWaitCursorScope() {
    if (m_callback) m_callback->EndWaitCursor();
  }

private:
  Qel::CPtr<IUICallback> m_callback;
};
}  // namespace

// Common end of creating and opening: takes over an opened store and builds the context, the
// collections and the other parts upon it. The callers have made sure that no project is open.
void CWorkspace::Attach(std::unique_ptr<IProjectStore> store, const QString& path) {
  auto context = Qel::MakeObject<CProjectContext>();
  context->m_identifier = store->GetMeta("project_id");
  m_name = store->GetMeta("name");
  context->m_path = path;
  context->m_workspace = this;
  context->m_undo = m_undo;
  // Read while the store is still at hand, and once for the three collections below.
  const std::vector<CBatchRow> rows = store->LoadBatches();
  context->m_store = std::move(store);
  m_context = context;
  m_batches = Qel::MakeObject<CProjectBatches>(context.Get(), this, false);
  m_testBatches = Qel::MakeObject<CProjectBatches>(context.Get(), this, true);
  // The third collection is a test one as well, but kept apart: its batches serve the definitions'
  // test documents and are deleted on closing.
  m_definitionTestBatches = Qel::MakeObject<CProjectBatches>(context.Get(), this, true, true);
  m_batches->Load(rows);
  m_testBatches->Load(rows);
  m_definitionTestBatches->Load(rows);
  m_properties = CreateProjectProperties(context.Get(), this);
  m_templates = CreateDocumentTemplatesDB(context.Get(), this);
  m_batchTypes = CreateBatchTypes(context.Get());
  // The stack belongs to the workspace and lives on from project to project, so a new one starts
  // without steps and counts as saved.
  m_undo->Clear();
  m_undo->MarkSaved();
}

void CWorkspace::CreateProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name, int flags) {
  if (flags != 0) Qel::GenerateInternalError();
  if (IsOpen()) Qel::GenerateInternalError();
  const QString projectName = CheckedName(name);
  // The name becomes a folder and a file name: no separators, nothing that walks out of the folder.
  if (projectName.contains('/') || projectName.contains('\\') || projectName == "." || projectName == "..")
    throw Qel::CError("ERR_EN_INVALID_PROJECT_NAME", {projectName});
  const QString projectFolder = QDir(folder.Q()).filePath(projectName);
  // Folder and file share the name: "Forms" in /data gives /data/Forms/Forms.qvproj.
  const QString path = QDir(projectFolder).filePath(projectName + ".qvproj");
  // Asked before the folder is made, so a refusal leaves nothing on the share.
  RefuseNetworkFolder(projectFolder);
  if (!QDir().mkpath(projectFolder)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {path});
  CWaitCursorScope wait("MSG_EN_CREATING_PROJECT", projectName);
  // Each new project gets a random identifier, by which persistent references tell one project
  // from another, even of the same name.
  Attach(CSqliteProjectStore::Create(path, projectName, QUuid::createUuid().toString(QUuid::WithoutBraces)), path);
}

void CWorkspace::OpenProject(const Qel::CUnicodeString& path) {
  if (IsOpen()) Qel::GenerateInternalError();
  // Made absolute because the path is kept and later compared with the paths of other files, which
  // must not depend on the current folder.
  const QString absolute = QFileInfo(path.Q()).absoluteFilePath();
  RefuseNetworkFolder(absolute);
  CWaitCursorScope wait("MSG_EN_OPENING_PROJECT", absolute);
  Attach(CSqliteProjectStore::Open(absolute), absolute);
}

namespace {
// The address of a project on the server a login reaches; the name is escaped where an address needs it.
QString ServerProjectAddress(const Server::CPgLogin& login, const QString& project) {
  // Port 5432, the PostgreSQL default, is left out. The path is set in decoded mode so the name is
  // taken literally: a space becomes %20 and a percent sign %25, not the start of an escape. The
  // login's user is not put in.
  QUrl url;
  url.setScheme(QStringLiteral("postgresql"));
  url.setHost(login.Host);
  if (login.Port != 5432) url.setPort(login.Port);
  url.setPath(u'/' + login.Database + u'/' + project, QUrl::DecodedMode);
  return url.toString(QUrl::FullyEncoded);
}
}  // namespace

void CWorkspace::OpenServerProject(IServerConnection* connection) {
  if (IsOpen()) Qel::GenerateInternalError();
  Server::CPgLogin login;
  QString project;
  if (!Server::GetConnectionLogin(connection, login, project)) Qel::GenerateInternalError();
  // The address stands where a local project has its file path; GetInfoText tells the two apart by
  // the "://".
  const QString address = ServerProjectAddress(login, project);
  CWaitCursorScope wait("MSG_EN_OPENING_PROJECT", address);
  std::unique_ptr<Server::CServerProjectStore> store =
      Server::CServerProjectStore::Open(login, project, address, Server::GetConnectionLink(connection));
  // The station's ticket holds what this station writes, for the other stations on the server.
  store->SetStation(Qel::CPtr<IServerConnection>(connection));
  Attach(std::move(store), address);
}

Qel::CUnicodeString CWorkspace::UploadToServer(IServerConnection* connection, const Qel::CUnicodeString& name) {
  CheckOpen();
  Server::CPgLogin login;
  // The project the connection names does not matter here, the copy goes to the name given by the
  // caller.
  QString ignored;
  if (!Server::GetConnectionLogin(connection, login, ignored)) Qel::GenerateInternalError();
  // Only a project in a local file can be uploaded. The workspace stays on that local project; the
  // answer is the address under which the new one can be opened.
  auto* source = dynamic_cast<CSqliteProjectStore*>(&m_context->Store());
  if (!source) throw Qel::CError("ERR_EN_PROJECT_NOT_LOCAL");
  const QString project = name.Q().trimmed();
  const QString address = ServerProjectAddress(login, project);
  CWaitCursorScope wait("MSG_EN_UPLOADING_PROJECT", address);
  Server::CServerProjectStore::Upload(*source, login, project, address);
  return address;
}

void CWorkspace::SaveCopyWithBatch(const Qel::CUnicodeString& folder, IBatch* batch) {
  CheckOpen();
  std::optional<int64_t> kept;
  if (batch) {
    auto* own = dynamic_cast<CBatch*>(batch);
    // The batch must belong to the project open here: its id would mean another batch, or none, in
    // this store.
    if (!own || own->Context() != m_context.Get()) Qel::GenerateInternalError();
    own->CheckAlive();
    kept = own->GetId();
  }
  auto* source = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
  if (!source) Qel::GenerateInternalError();
  const QString target = QDir::cleanPath(QFileInfo(folder.Q()).absoluteFilePath());
  // The copy is named after its folder: for /copies/May the file is /copies/May/May.qvproj and the
  // project is called "May".
  const QString name = CheckedName(QFileInfo(target).fileName());
  const QString path = QDir(target).filePath(name + ".qvproj");
  if (QFileInfo::exists(path)) throw Qel::CError("ERR_EN_PROJECT_EXISTS", {path});
  RefuseNetworkFolder(target);
  // Noted before the folder is made, so that a failure removes only a folder this call created and
  // not one the user already had.
  const bool madeFolder = !QFileInfo::exists(target);
  if (!QDir().mkpath(target)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {path});
  CWaitCursorScope wait("MSG_EN_SAVING_PROJECT_COPY", path);
  // Written under a name of its own and renamed when whole: a project file that exists is always a whole one.
  const QString partial = QDir(target).filePath("." + name + ".qvproj.partial");
  auto removePartial = [&] {
    // SQLite keeps up to three side files next to the database, and these must go with it. It also
    // runs once before the copy, to clear what an interrupted attempt may have left.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(partial + QLatin1String(suffix));
  };
  removePartial();
  try {
    {
      // The copy gets an identifier of its own, so references made in this project do not resolve
      // in it. The block closes the file before it is renamed.
      std::unique_ptr<CSqliteProjectStore> copy =
          CSqliteProjectStore::Create(partial, name, QUuid::createUuid().toString(QUuid::WithoutBraces));
      CSqlProjectStore::CTransaction t(*copy);
      CopyProjectRows(*source, *copy, kept);
      t.Commit();
    }
    // QFile::rename does not overwrite, so a project file that appeared under the name meanwhile
    // is kept and the copy fails.
    if (!QFile::rename(partial, path)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {path});
  } catch (...) {
    // On failure alone: a copy that did not come whole leaves nothing behind.
    removePartial();
    if (madeFolder) QDir(target).removeRecursively();
    throw;
  }
}

CInstalledUpdates CWorkspace::TakeFromProjectFile(const QString& path, const CUpdateSelection& selection,
                                                  const std::function<void(int)>& progress) {
  CheckOpen();
  auto* target = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
  if (!target) Qel::GenerateInternalError();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The file is someone else's: only a regular file is opened at all (OpenForReading checks its head and size).
  const QFileInfo info(absolute);
  if (!info.exists()) throw Qel::CError("ERR_EN_PROJECT_FILE_NOT_FOUND", {absolute});
  if (!info.isFile()) throw Qel::CError("ERR_EN_UPDATE_SOURCE_NOT_A_FILE", {absolute});
  // Canonical paths see through links and relative parts, so the open file is recognised under
  // another name. For a server project the stored path is an address and matches no file.
  if (info.canonicalFilePath() == QFileInfo(m_context->m_path).canonicalFilePath())
    throw Qel::CError("ERR_EN_UPDATE_SOURCE_IS_OPEN_PROJECT", {absolute});
  std::unique_ptr<CSqliteProjectStore> source = CSqliteProjectStore::OpenForReading(absolute);
  // Asked before anything is written, so a refusal leaves the project unchanged.
  CheckDefinitionsReplaceable(m_templates.Get(), ReadDefinitionNames(*source));
  const CInstalledUpdates updates = InstallProjectUpdates(*source, *target, progress, selection);
  // The other file is closed as soon as its rows are over, before the longer work on the objects
  // here.
  source.reset();
  // The rows were changed in the store beneath the objects already loaded, so these have to be
  // read afresh.
  ReloadInstalledDefinitions(m_templates.Get(), updates);
  if (selection.batchTypes) ReloadBatchTypes(m_batchTypes.Get());
  return updates;
}

void CWorkspace::InstallUpdates(const Qel::CUnicodeString& path, IProcessCallback* callback) {
  // Starts at -1 so that a first 0 is passed on. Repeats are held back: 0, 0, 5, 5 reaches the
  // callback as 0 and 5.
  int reported = -1;
  auto progress = [&](int percent) {
    if (callback && percent != reported) callback->OnProgress(reported = percent);
  };
  const CInstalledUpdates updates = TakeFromProjectFile(path.Q(), {}, progress);
  if (callback) {
    for (const QString& name : updates.replacedNames)
      callback->OnInfo(Qel::CMessage("MSG_EN_UPDATE_DEFINITION_REPLACED", Qel::CUnicodeString(name)));
    for (const QString& name : updates.addedNames)
      callback->OnInfo(Qel::CMessage("MSG_EN_UPDATE_DEFINITION_ADDED", Qel::CUnicodeString(name)));
    for (const QString& name : updates.addedBatchTypes)
      callback->OnInfo(Qel::CMessage("MSG_EN_UPDATE_BATCH_TYPE_ADDED", Qel::CUnicodeString(name)));
  }
  // Comes after the messages, so 100 marks the real end; if the installation already reported 100,
  // it is not sent again.
  progress(100);
}

namespace {

// The user chose a definition file: a refusal names what they chose, not the project file it is made as.
[[noreturn]] void RaiseDefinitionFileError(const Qel::CError& error, const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (error.Key() == Qel::CUnicodeString("ERR_EN_NOT_A_PROJECT_FILE"))
    throw Qel::CError("ERR_EN_NOT_A_DEFINITION_FILE", {absolute});
  if (error.Key() == Qel::CUnicodeString("ERR_EN_PROJECT_FILE_DAMAGED"))
    throw Qel::CError("ERR_EN_DEFINITION_FILE_DAMAGED", {absolute});
  if (error.Key() == Qel::CUnicodeString("ERR_EN_PROJECT_FILE_NOT_FOUND"))
    throw Qel::CError("ERR_EN_DEFINITION_FILE_NOT_FOUND", {absolute});
  // Other errors, such as the one for a path that is not a regular file, fit a definition file as
  // they are. The function leaves by an exception on every path, which its callers count on.
  throw error;
}

}  // namespace

CInstalledUpdates CWorkspace::ImportDefinitionFile(const QString& path, bool keepBoth) {
  // A definition file is a project file: its kind, head and size are checked as another project's are.
  CUpdateSelection selection;
  // Only definitions are wanted, so batch types in the file are left out and those of the project
  // are not reloaded.
  selection.batchTypes = false;
  selection.keepBoth = keepBoth;
  CInstalledUpdates updates;
  try {
    updates = TakeFromProjectFile(path, selection, {});
  } catch (const Qel::CError& error) {
    RaiseDefinitionFileError(error, path);
  }
  // A sound file that brought neither a new nor a replaced definition is reported, as the user
  // would otherwise see an import that did nothing.
  if (updates.addedNames.empty() && updates.replacedNames.empty())
    throw Qel::CError("ERR_EN_DEFINITION_FILE_EMPTY", {QFileInfo(path).absoluteFilePath()});
  return updates;
}

// Makes the same checks on the source file as the import does, but only reads the names, so a
// caller can ask the user what to do before anything is changed.
QStringList CWorkspace::DefinitionNamesOfFile(const QString& path) {
  CheckOpen();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QFileInfo info(absolute);
  try {
    if (!info.exists()) throw Qel::CError("ERR_EN_PROJECT_FILE_NOT_FOUND", {absolute});
    if (!info.isFile()) throw Qel::CError("ERR_EN_UPDATE_SOURCE_NOT_A_FILE", {absolute});
    if (info.canonicalFilePath() == QFileInfo(m_context->m_path).canonicalFilePath())
      throw Qel::CError("ERR_EN_UPDATE_SOURCE_IS_OPEN_PROJECT", {absolute});
    const std::unique_ptr<CSqliteProjectStore> source = CSqliteProjectStore::OpenForReading(absolute);
    return ReadDefinitionNames(*source);
  } catch (const Qel::CError& error) {
    RaiseDefinitionFileError(error, path);
  }
}

void CWorkspace::ExportDefinitionFile(int64_t definitionId, const QString& path) {
  CheckOpen();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (QFileInfo::exists(absolute)) throw Qel::CError("ERR_EN_FILE_EXISTS", {absolute});
  // The file is written under a name of its own and takes its name only when whole.
  const QString partial = absolute + QStringLiteral(".partial");
  QFile::remove(partial);
  try {
    // Reads through a new connection made by the store, apart from the one the project's objects
    // work with.
    std::unique_ptr<IProjectStore> connection = m_context->Store().ConnectionMaker()();
    auto* source = dynamic_cast<CSqlProjectStore*>(connection.get());
    if (!source) Qel::GenerateInternalError();
    {
      std::unique_ptr<CSqliteProjectStore> file = CSqliteProjectStore::Create(
          partial, QFileInfo(absolute).completeBaseName(), QUuid::createUuid().toString(QUuid::WithoutBraces));
      CUpdateSelection selection;
      // The same routine that installs updates is used the other way round: the project is the
      // source and the new file the target, limited to this one definition.
      selection.onlyDefinition = definitionId;
      selection.batchTypes = false;
      const CInstalledUpdates written = InstallProjectUpdates(*source, *file, {}, selection);
      // An id that names no definition would write none. The error leads to the catch below, so no
      // empty file stays behind.
      if (written.addedDefinitions.size() != 1) Qel::GenerateInternalError();
    }
    if (!QFile::rename(partial, absolute)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {absolute});
  } catch (...) {
    // On failure alone: the file is there whole or not at all.
    QFile::remove(partial);
    throw;
  }
}

// Needs no open project; it reads the version from the file itself.
int32_t CWorkspace::GetFileVersion(const Qel::CUnicodeString& path) {
  return CSqliteProjectStore::ReadFileVersion(QFileInfo(path.Q()).absoluteFilePath());
}

void CWorkspace::RemoveForeignObjects(const Qel::CUnicodeString& path) {
  const QString absolute = QFileInfo(path.Q()).absoluteFilePath();
  // The open project's own file is changed only through its own connection.
  if (IsOpen() && QFileInfo(absolute).canonicalFilePath() == QFileInfo(m_context->m_path).canonicalFilePath())
    Qel::GenerateInternalError();
  // The file is written to here, so it must not lie on a network share, just as when opening it.
  RefuseNetworkFolder(absolute);
  CSqliteProjectStore::RemoveForeignObjects(absolute);
}

void CWorkspace::CloseProject() {
  // Background work on this project stops first; what it committed stays.
  const std::vector<IProjectTask*> tasks = m_tasks;
  // Runs over a copy, since a task that stops may take itself out of the list through RemoveTask.
  for (IProjectTask* task : tasks) task->StopForClose();
  m_tasks.clear();
  // Has to come while the store is open and the collections still have their batches, that is,
  // before the Detach calls below.
  if (m_definitionTestBatches && m_context && m_context->IsOpen()) {
    // The test documents of definitions are of no use to anyone once this process lets the project go.
    try {
      m_definitionTestBatches->DeleteHeldHere();
    } catch (const Qel::CException&) {
      // Left behind: the next preparation of a test document removes them.
    }
  }
  if (m_batches) m_batches->Detach();
  if (m_testBatches) m_testBatches->Detach();
  if (m_definitionTestBatches) m_definitionTestBatches->Detach();
  m_batches.Release();
  m_testBatches.Release();
  m_definitionTestBatches.Release();
  m_properties.Release();
  m_templates.Release();
  m_batchTypes.Release();
  if (m_context && m_context->IsOpen()) {
    // Images that no page refers to any more were kept so that their deletion could be undone.
    try {
      m_context->Store().DeleteOrphanImages();
    } catch (const Qel::CException&) {
      // What stays is removed at the next close; closing does not fail for it.
    }
    // So were the definitions' page images a change replaced (a rotation undone, an image replaced): with the
    // project let go no undo step of this opening can name them any more. A project file only: on a server the
    // other stations' steps still may.
    if (dynamic_cast<CSqliteProjectStore*>(&m_context->Store())) {
      try {
        m_context->Store().Definitions().CollectUnusedImages();
      } catch (const Qel::CException&) {
        // Collected when the project is next opened.
      }
    }
  }
  // From here on an object still held by a caller raises the error about the closed project when
  // it asks for the store.
  if (m_context) m_context->Close();
  m_context.Release();
  // Undo steps hold batches, documents and pages by reference, so they are dropped with the
  // project; the stack itself serves the next one.
  m_undo->Clear();
  m_name.clear();
}

Qel::CUnicodeString CWorkspace::GetName() const { return m_name; }

void CWorkspace::SetName(const Qel::CUnicodeString& name) {
  CheckOpen();
  const QString checked = CheckedName(name);
  // Changes the name kept inside the project only. The file and its folder keep theirs, and no
  // undo step is recorded.
  m_context->Store().SetMeta("name", checked);
  m_name = checked;
}

Qel::CUnicodeString CWorkspace::GetPath() const { return m_context ? m_context->m_path : QString(); }
Qel::CUnicodeString GetIdentifierOf(const CProjectContext* context) {
  return context ? context->m_identifier : QString();
}
Qel::CUnicodeString CWorkspace::GetIdentifier() const { return GetIdentifierOf(m_context.Get()); }

Qel::CUnicodeString CWorkspace::GetInfoText() const {
  const QString path = m_context ? m_context->m_path : QString();
  if (path.isEmpty()) return {};
  // A server project's path is its address: the user's name in it is not shown.
  if (path.contains(QLatin1String("://"))) return QUrl(path).toDisplayString(QUrl::RemoveUserInfo);
  return QDir::toNativeSeparators(path);
}

Qel::CPtr<IProjectProperties> CWorkspace::GetProjectProperties() {
  CheckOpen();
  return m_properties;
}
Qel::CPtr<IProjectBatches> CWorkspace::GetBatches() {
  CheckOpen();
  return Qel::CPtr<IProjectBatches>(m_batches.Get());
}
Qel::CPtr<IProjectBatches> CWorkspace::GetTestBatches() {
  CheckOpen();
  return Qel::CPtr<IProjectBatches>(m_testBatches.Get());
}
Qel::CPtr<IDocumentTemplatesDB> CWorkspace::GetDocumentDefinitions() {
  CheckOpen();
  return m_templates;
}
Qel::CPtr<IBatchTypes> CWorkspace::GetBatchTypes() {
  CheckOpen();
  return m_batchTypes;
}

// The id alone does not tell which collection a batch is in, so the three are asked in turn.
// Answers null when the project is closed or the batch is not known here.
CBatch* CWorkspace::FindBatch(int64_t id) const {
  if (!IsOpen()) return nullptr;
  if (CBatch* b = m_batches->Find(id)) return b;
  if (CBatch* b = m_testBatches->Find(id)) return b;
  return m_definitionTestBatches->Find(id);
}

Qel::CPtr<Qel::IObject> CWorkspace::ResolveObject(int kind, int64_t id) {
  if (!IsOpen()) return nullptr;
  IProjectStore& store = m_context->Store();
  // Asks the store which batch holds the document, so that only this batch's documents are loaded
  // and not those of the whole project. A batch this workspace does not know gives null.
  auto documentById = [&](int64_t documentId) -> CDocument* {
    const std::optional<CDocumentRow> row = store.LoadDocument(documentId);
    if (!row) return nullptr;
    CBatch* batch = FindBatch(row->batchId);
    return batch ? batch->Documents()->FindById(documentId) : nullptr;
  };
  switch (kind) {
  case PK_Batch:
    return Qel::CPtr<Qel::IObject>(FindBatch(id));
  case PK_Document:
    return Qel::CPtr<Qel::IObject>(documentById(id));
  case PK_Page: {
    // Goes up and down again: the store names the page's document, the document's row names the
    // batch, and from the batch the objects are reached. Any step that finds nothing ends in null.
    const std::optional<int64_t> documentId = store.FindDocumentOfPage(id);
    CDocument* document = documentId ? documentById(*documentId) : nullptr;
    return Qel::CPtr<Qel::IObject>(document ? document->Pages()->FindById(id) : nullptr);
  }
  // Parts of definitions do not come this way; the persistent reference resolves them through the
  // definitions.
  default:
    return nullptr;
  }
}

// The list keeps plain pointers, so a task must be taken out by RemoveTask before it is destroyed,
// or closing the project would call into it.
void CWorkspace::AddTask(IProjectTask* task) { m_tasks.push_back(task); }
void CWorkspace::RemoveTask(IProjectTask* task) { std::erase(m_tasks, task); }

}  // namespace FormsController
