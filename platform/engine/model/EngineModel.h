#pragma once
// The engine's objects behind the interfaces. They live on the UI thread; worker threads reach the project
// only through their own storage connection and hand their results to the UI thread.

#include "DocumentRecords.h"
#include "EngineHotFolder.h"
#include "EngineObjects.h"
#include "ProjectStore.h"
#include "UndoStack.h"

#include <QScopeGuard>
#include <QTransform>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace FormsController {

class CWorkspace;
class CProjectBatches;
class CBatch;
class CBatchDocuments;
class CDocument;
class CDocumentPages;
class CPage;
class IProjectTask;

// What every object of one open project shares; it outlives the project's opening so that objects still held
// by the program answer "not open" instead of touching a closed database.
class CProjectContext : public Qel::IObject {
public:
  IProjectStore& Store() const;
  bool IsOpen() const { return m_store != nullptr; }
  void Close();

  std::unique_ptr<IProjectStore> m_store;
  QString m_path;
  QString m_identifier;
  CWorkspace* m_workspace = nullptr;
  Qel::CPtr<CUndoStack> m_undo;

  // The stack a change of this batch's content is recorded on: a test batch keeps its own, so that trying a
  // definition and working on the project never undo each other; any other batch uses the project's.
  CUndoStack* UndoStackOf(int64_t batchId) const;
  // A test batch's stack comes with its first object and stays until the project closes.
  void KeepOwnUndoStack(int64_t batchId);

private:
  std::map<int64_t, Qel::CPtr<CUndoStack>> m_batchUndo;
};

// The row that binds a document to a definition's version in processing (the published one, else the one being
// edited); null: none.
CDocumentTemplateRow TemplateBinding(IDocumentTemplate* definition, bool byAnalysis);

// How the page blocks store where a page lies against its page template (PageBlocks.cpp).
QString EncodeTemplateToPage(const QTransform& templateToPage);

// Records a change on the project's undo stack.
void RecordUndo(const CProjectContext& context, IUndoEvent* event);
// Records a change of a batch's content on the batch's stack (CProjectContext::UndoStackOf).
void RecordUndo(const CProjectContext& context, int64_t batchId, IUndoEvent* event);
// The batch a document or page is in; 0 for one in none.
int64_t BatchIdOf(const CDocument* document);
int64_t BatchIdOf(const CPage* page);
// Names of batches and documents must say something.
QString CheckedName(const Qel::CUnicodeString& name);

// The ISharedObject half of a batch item (and of a definition): its lock, and no writing to an item that has been
// deleted. A batch, document or definition (a `kind` of 'B', 'D' or 'T') that this station holds for writing is held
// in the project's store as well, so that on a shared project another station's writer is refused with the engine's
// lock message.
template <class I>
class CSharedBatchItem : public CSharedObjectImpl<I> {
  using Base = CSharedObjectImpl<I>;

public:
  bool IsDeleted() const override { return m_deleted; }
  bool IsLocked() const override { return Base::IsLocked() || HeldElsewhere(); }
  bool IsLockedForAccess(bool write) const override {
    return Base::IsLockedForAccess(write) || (write && HeldElsewhere());
  }
  void LockWrite(int flags) override {
    Base::LockWrite(flags);
    HoldInStore([&] { Base::UnlockWrite(); });
  }
  void UnlockWrite() override {
    Base::UnlockWrite();
    ReleaseInStore();
  }
  void LockPotentialWrite(int flags) override {
    Base::LockPotentialWrite(flags);
    HoldInStore([&] { Base::UnlockPotentialWrite(); });
  }
  void UnlockPotentialWrite() override {
    Base::UnlockPotentialWrite();
    ReleaseInStore();
  }
  void CommitWrite() override {
    Base::CommitWrite();
    ReleaseInStore();
  }
  // The writer lock when it is free for the caller now; another station's hold refuses it with the lock message.
  bool TryLockWrite() {
    if (!Base::TryLockWrite()) return false;
    HoldInStore([&] { Base::UnlockWrite(); });
    return true;
  }

protected:
  void CheckWritable() const override {
    if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  }
  // The batch and the document answer their project's store (none once it is closed); a page holds nothing there.
  virtual IProjectStore* LockStore() const { return nullptr; }
  virtual char LockKind() const { return 0; }
  bool m_deleted = false;

private:
  IProjectStore* Store() const { return LockKind() ? LockStore() : nullptr; }
  bool HeldElsewhere() const {
    if (m_deleted || this->m_lock.IsLockedByCaller()) return false;
    IProjectStore* store = Store();
    return store && !store->HolderElsewhere(LockKind(), this->GetId()).isEmpty();
  }
  // Only one thread at a time holds a writer or potential-writer lock, so the count of store holds needs no lock of
  // its own: it is changed only by the holder.
  template <class Undo>
  void HoldInStore(Undo undo) {
    if (m_holds++ > 0) return;
    IProjectStore* store = Store();
    QString holder;
    // Refused or failed, the hold is given back.
    auto giveBack = qScopeGuard([&] {
      --m_holds;
      undo();
    });
    if (store && !store->HoldForWriting(LockKind(), this->GetId(), holder))
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {this->GetName()});
    giveBack.dismiss();
  }
  void ReleaseInStore() {
    if (m_holds == 0 || --m_holds > 0) return;
    if (IProjectStore* store = Store()) store->ReleaseHold(LockKind(), this->GetId());
  }
  int m_holds = 0;
};

class CPage : public CSharedBatchItem<IPage> {
public:
  CPage(CProjectContext* context, CDocument* document, const CPageRow& row);
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  int GetIndex() const override;
  Qel::CPtr<IBatch> GetBatch() const override;
  Qel::CPtr<Qel::IObject> GetOwner() const override;
  int GetDocumentCount() const override { return 0; }
  int GetPageCount() const override { return 1; }
  int64_t GetId() const override { return m_row.id; }
  bool IsProcessed() const override;
  Qel::CPtr<IPersistentReference> GetReference() override;
  Qel::CPtr<IDocument> GetDocument() const override;
  Qel::CUnicodeString GetImageFormat() const override { return m_row.format; }
  QSize GetImageSize() const override { return m_row.size; }
  QByteArray GetImageData() const override;
  int GetImageFrame() const override { return m_row.frame; }
  QImage GetImage() const override;
  void SaveImageToFile(const Qel::CUnicodeString& path) const override;
  QImage GetPreviewImage() const override;
  QImage GetImageHolder(int kind) const override;
  int GetPageType() const override;
  void SetPageType(int type) override;
  int64_t GetSection() const override;
  int64_t GetPageTemplate() const override;
  Qel::CUnicodeString GetErrorMessage() const override;
  Qel::CUnicodeString GetWarningMessage() const override;
  void SetMessages(const Qel::CUnicodeString& error, const Qel::CUnicodeString& warning) override;
  Qel::CUnicodeString GetImageFileName() const override;
  int GetImageSourceType() const override;
  Qel::CUnicodeString GetImageSourceName() const override;
  void SetImageSource(int type, const Qel::CUnicodeString& name) override;
  Qel::CUnicodeString GetComment() const override;
  void SetComment(const Qel::CUnicodeString& comment) override;
  int GetRecognizedCharCount() const override;
  int GetUncertainCharCount() const override;
  int GetCharsForVerificationCount() const override;
  int64_t GetChangeStamp() const override { return m_row.changeStamp; }
  Qel::CPtr<IBlocks> GetBlocks() override;
  QSize GetResolution() const override;
  void SetResolution(int dpi) override;
  CProjectContext* Context() const { return m_context.Get(); }
  const CPageRow& Row() const { return m_row; }
  // The page's image from its stored bytes.
  QImage DecodeImage(QByteArray data) const;
  // The page names another image now (PageImageOperations.cpp): the page tells its sinks.
  void ImageReplaced(const CPageRow& row);
  void CheckCanWrite() const { CheckWritable(); }
  // The page's registration changed: its blocks are read again (PageBlocks.cpp).
  void RegistrationStored();

  void Detach(bool deleted);
  CDocument* Document() const { return m_document; }
  // The page now belongs to another document, or its row was read again.
  void Reattach(CDocument* document, const CPageRow& row);
  // Results of the page were stored with this change stamp: the page tells its sinks.
  void ResultsStored(int64_t changeStamp);

private:
  void CheckAlive() const;
  QVariant Value(const char* column) const;
  void SetValue(const char* column, const QVariant& value);
  Qel::CPtr<CProjectContext> m_context;
  CDocument* m_document;
  CPageRow m_row;
  // The page's blocks (PageBlocks.cpp), made when first asked for.
  Qel::CPtr<IBlocks> m_blocks;
};

class CDocumentPages : public IDocumentPages {
public:
  explicit CDocumentPages(CDocument* document) : m_document(document) {}
  void Advise(ICollectionNotifySink<IPage>* sink, int flags) override;
  void Unadvise(ICollectionNotifySink<IPage>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override;
  Qel::CPtr<IPage> GetAt(int index) const override;
  Qel::CPtr<IDocument> GetDocument() const override;
  void MoveTo(IPage* page, int index) override;
  void MovePage(IPage* page, int index) override { MoveTo(page, index); }

  void EnsureLoaded() const;
  bool IsLoaded() const { return m_loaded; }
  const std::vector<Qel::CPtr<CPage>>& List() const { return m_pages; }
  void Replace(std::vector<Qel::CPtr<CPage>> pages) {
    m_pages = std::move(pages);
    m_loaded = true;
  }
  CCollectionNotifier<IPage>& Notifier() { return m_notifier; }
  int IndexOf(const CPage* page) const;
  CPage* FindById(int64_t id) const;
  void Append(const std::vector<CPageRow>& rows, Qel::CArray<Qel::CPtr<IPage>>* added);
  void Detach(bool deleted);

private:
  CDocument* m_document;
  mutable std::vector<Qel::CPtr<CPage>> m_pages;
  mutable bool m_loaded = false;
  CCollectionNotifier<IPage> m_notifier;
};

class CDocument : public CSharedBatchItem<IDocument> {
public:
  CDocument(CProjectContext* context, CBatch* batch, const CDocumentRow& row);
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  int GetIndex() const override;
  Qel::CPtr<IBatch> GetBatch() const override;
  Qel::CPtr<Qel::IObject> GetOwner() const override;
  int GetDocumentCount() const override { return 1; }
  int GetPageCount() const override;
  int64_t GetId() const override { return m_row.id; }
  Qel::CPtr<IPersistentReference> GetReference() override;
  Qel::CPtr<IDocumentPages> GetPages() override { return Qel::CPtr<IDocumentPages>(m_pages.Get()); }
  Qel::CPtr<IDocumentTemplate> GetTemplate() const override;
  int GetTemplateVersion() const override { return Int("template_version"); }
  void SetTemplate(IDocumentTemplate* definition, int flags, int options) override;
  // Analysed without matching any definition; a document not analysed yet is unprocessed, not undefined.
  bool IsUndefined() const override { return !GetTemplate() && Int("is_analyzed") != 0; }
  void InsertPages(const Qel::CArray<Qel::CPtr<IPage>>& pages, int position) override;
  void DeletePages(const Qel::CArray<Qel::CPtr<IPage>>& pages) override;
  bool IsKeptAsDocument() const override { return Int("kept_as_document") != 0; }
  int GetPriority() const override { return Int("priority"); }
  void SetPriority(int priority) override;
  int GetStage() const override { return Int("stage"); }
  int64_t GetTaskId() const override { return Value("task_id").toLongLong(); }
  Qel::CUnicodeString GetExternalId() const override { return Value("external_id").toString(); }
  Qel::CUnicodeString GetComment() const override { return Value("comment").toString(); }
  void SetComment(const Qel::CUnicodeString& comment) override;
  Qel::CUnicodeString GetBarcodeValue() const override { return Value("barcode").toString(); }
  Qel::CUnicodeString GetProcessNotes() const override { return Value("process_notes").toString(); }
  bool IsFormed() const override { return Int("is_formed") != 0; }
  bool IsAssembled() const override { return Int("is_assembled") != 0; }
  bool IsRecognized() const override { return Int("is_recognized") != 0; }
  bool IsProcessed() const override { return !m_deleted && IsRecognized(); }
  bool IsVerified() const override { return Int("is_verified") != 0; }
  bool IsExported() const override { return Int("is_exported") != 0; }
  bool HasRuleErrors() const override { return Int("rule_errors") != 0; }
  bool HasRuleWarnings() const override { return Int("rule_warnings") != 0; }
  bool HasFormatErrors() const override;
  int GetRecognizedCharCount() const override { return Int("recognized_chars"); }
  int GetUncertainCharCount() const override { return Int("uncertain_chars"); }
  int GetCharsForVerificationCount() const override { return Int("verify_chars"); }
  int GetAssemblingErrorCount() const override { return GetAssemblingErrors().GetSize(); }
  Qel::CArray<Qel::CPtr<IAssemblingError>> GetAssemblingErrors() const override;
  // The stored list as it reads; nothing when it is damaged.
  std::optional<std::vector<CStoredAssemblyError>> StoredAssemblingErrors() const;
  Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() override;
  CAccessRecord GetAccessRecord(int kind) const override;
  Qel::CPtr<IFieldValue> GetFieldValue(int64_t fieldId) const override;
  Qel::CPtr<IDocumentNode> GetRootNode() override;
  void SetFieldValue(int64_t fieldId, const Qel::CUnicodeString& text, int valueType, bool valid,
                     const Qel::CArray<int>& confidence) override;
  Qel::CPtr<IRuleErrors> GetRuleErrors() override;
  void CheckRules() override;
  void OnNodeChanged(IDocumentNode* node) override;
  Qel::CPtr<ICustomActionResult> RunCustomAction(IDocumentNode* node, const Qel::CUnicodeString& action) override;

  CProjectContext* Context() const { return m_context.Get(); }
  // The rule errors' collection once asked for (tasks/RuleCheck.cpp), null before.
  Qel::CPtr<Qel::IObject>& RuleErrorsHolder() { return m_ruleErrors; }
  CBatch* Batch() const { return m_batch; }
  // The document now belongs to another batch, or its row was read again.
  void Reattach(CBatch* batch, const CDocumentRow& row);
  CDocumentPages* Pages() const { return m_pages.Get(); }
  int StoredPageCount() const { return m_row.pageCount; }
  void SetStoredPageCount(int count) { m_row.pageCount = count; }
  void Detach(bool deleted);
  void CheckAlive() const;
  // The tree for the definition the caller read for the document just now (GetRootNode reads it itself).
  Qel::CPtr<IDocumentNode> RootNodeFor(IDocumentTemplate* definition);
  // Values were stored past the document's tree: a tree made already reads them again.
  void TreeValuesStored();
  // Binds the document to the definition (null: none) in one transaction and tells its batch.
  void BindTemplate(IDocumentTemplate* definition, bool byAnalysis);
  // Its stored row changed outside this object (the processing server moved it to another stage): its batch tells
  // the sinks, which read it again.
  void NotifyStoredChange();
  // A person changed the document's data here and now: its "modified by" record says who, where and when.
  void StampModifiedBy();

protected:
  IProjectStore* LockStore() const override { return m_context->IsOpen() ? &m_context->Store() : nullptr; }
  char LockKind() const override { return 'D'; }

private:
  QVariant Value(const char* column) const;
  int Int(const char* column) const { return Value(column).toInt(); }
  void SetValue(const char* column, const QVariant& value);
  Qel::CPtr<CProjectContext> m_context;
  CBatch* m_batch;
  CDocumentRow m_row;
  Qel::CPtr<CDocumentPages> m_pages;
  // The document's tree (DocumentTree.h), made when first asked for, and the definition it was made by: its id, the
  // object (compared, never followed: the tree does not keep it) and how far it was changed then.
  Qel::CPtr<Qel::IObject> m_tree;
  int64_t m_treeDefinition = 0;
  const void* m_treeDefinitionObject = nullptr;
  uint64_t m_treeGeneration = 0;
  Qel::CPtr<Qel::IObject> m_ruleErrors;
};

class CBatchDocuments : public IBatchDocuments {
public:
  explicit CBatchDocuments(CBatch* batch) : m_batch(batch) {}
  void Advise(ICollectionNotifySink<IDocument>* sink, int flags) override;
  void Unadvise(ICollectionNotifySink<IDocument>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override;
  Qel::CPtr<IDocument> GetAt(int index) const override;
  Qel::CPtr<IBatch> GetBatch() const override;
  Qel::CPtr<IDocument> AddNew(const Qel::CUnicodeString& name) override;
  void DeleteDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) override;
  void MoveTo(IDocument* document, int index) override;
  bool CanMergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) const override;
  void MergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) override;
  void SplitDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) override;

  void EnsureLoaded() const;
  const std::vector<Qel::CPtr<CDocument>>& List() const { return m_documents; }
  void Replace(std::vector<Qel::CPtr<CDocument>> documents) {
    m_documents = std::move(documents);
    m_loaded = true;
  }
  CCollectionNotifier<IDocument>& Notifier() { return m_notifier; }
  int IndexOf(const CDocument* document) const;
  CDocument* FindById(int64_t id) const;
  // A document committed by this thread or a worker: shown once, announced to the sinks.
  CDocument* AddCommitted(const CNewDocument& created);
  void NotifyChanged(CDocument* document);
  void Detach(bool deleted);

private:
  CBatch* m_batch;
  mutable std::vector<Qel::CPtr<CDocument>> m_documents;
  mutable bool m_loaded = false;
  CCollectionNotifier<IDocument> m_notifier;
};

class CBatch : public CSharedBatchItem<IBatch>, public IUndoable {
public:
  CBatch(CProjectContext* context, CProjectBatches* owner, const CBatchRow& row);
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  int GetIndex() const override;
  Qel::CPtr<IBatch> GetBatch() const override { return Qel::CPtr<IBatch>(const_cast<CBatch*>(this)); }
  Qel::CPtr<Qel::IObject> GetOwner() const override;
  int GetDocumentCount() const override;
  int GetPageCount() const override;
  int64_t GetId() const override { return m_row.id; }
  bool IsProcessed() const override;
  Qel::CPtr<IPersistentReference> GetReference() override;
  Qel::CPtr<IBatchDocuments> GetDocuments() override { return Qel::CPtr<IBatchDocuments>(m_documents.Get()); }
  Qel::CPtr<IProject> GetProject() const override;
  void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                     IBatchProcessCallback* progress, IDocument* targetDocument, int flags) override;
  Qel::CPtr<IBackgroundTask> StartAddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files,
                                                IDocument* targetDocument, int flags) override;
  // With the options of one import (EngineAddImages.h).
  void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                     IBatchProcessCallback* progress, IDocument* targetDocument, const CFolderImportOptions& options);
  Qel::CPtr<IBackgroundTask> StartAddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files,
                                                IDocument* targetDocument, const CFolderImportOptions& options);
  void TransferDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, bool move, IBatchProcessCallback* progress,
                         IDocument* after) override;
  void CopyDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int flags, IBatchProcessCallback* progress,
                     IDocument* after) override;
  void RereadBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, int options) override;
  bool RecognizeBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags,
                       IBatchProcessCallback* progress) override;
  int64_t GetBatchType() const override { return m_row.batchTypeId; }
  void SetBatchType(int64_t batchTypeId) override;
  int GetPriority() const override { return m_row.priority; }
  Qel::CUnicodeString GetComment() const override;
  void SetComment(const Qel::CUnicodeString& comment) override;
  void SetPriority(int priority) override;
  int GetFlag() const override { return m_row.flag; }
  void SetFlag(int flag) override;
  int GetAnalyzedCount() const override { return Count("is_analyzed"); }
  int GetAssembledCount() const override { return Count("is_assembled"); }
  int GetRecognizedCount() const override { return Count("is_recognized"); }
  int GetVerifiedCount() const override { return Count("is_verified"); }
  int GetExportedCount() const override { return Count("is_exported"); }
  Qel::CUnicodeString GetProcessNotes() const override;
  int GetRecognizedCharCount() const override;
  int GetCharsForVerificationCount() const override;
  bool CheckIntegrity(Qel::CUnicodeString& errors) const override;
  Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() override;
  int UpdateDocumentsToLatestDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                         IBatchProcessCallback* progress) override;
  bool AssembleDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress,
                         bool regroup, int flags) override;
  bool AnalyzeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble, IBatchProcessCallback* progress,
                    int flags) override;
  Qel::CPtr<IBackgroundTask> StartAnalyzeTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble,
                                              int priority, int flags) override;
  bool AnalyzePagesWithTemplate(const Qel::CArray<Qel::CPtr<IPage>>& pages, Qel::IObject* chosen, int flags,
                                IBatchProcessCallback* progress) override;
  bool RecognizeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode, IBatchProcessCallback* progress,
                      int flags) override;
  Qel::CPtr<IBackgroundTask> StartRecognitionTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode,
                                                  int priority, int flags) override;
  void ClearAnalysisResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                            IBatchProcessCallback* progress) override;
  void ClearRecognitionResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                               IBatchProcessCallback* progress) override;
  bool TransformPageImages(int transformation, const Qel::CArray<Qel::CPtr<IPage>>& pages,
                           IBatchProcessCallback* progress) override;
  Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(
      const std::vector<Qel::CPtr<IBatchItem>>& items) override;
  Qel::CPtr<IEngineVerificationSession> CreateVerificationData(
      const Qel::CArray<Qel::CPtr<IDocument>>& documents) override;
  bool CheckRules(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) override;
  Qel::CPtr<IBackgroundTask> StartCheckRulesTask(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int priority,
                                                 int flags) override;

  // The stack the batch's changes go on (CProjectContext::UndoStackOf).
  Qel::CPtr<IUndoStack> GetUndoStack() override;
  CProjectContext* Context() const { return m_context.Get(); }
  CProjectBatches* Owner() const { return m_owner; }
  CBatchDocuments* Documents() const { return m_documents.Get(); }
  void Detach(bool deleted);
  void CheckAlive() const;

protected:
  IProjectStore* LockStore() const override { return m_context->IsOpen() ? &m_context->Store() : nullptr; }
  char LockKind() const override { return 'B'; }

private:
  int Count(const char* column) const;
  int SumOverDocuments(const char* column) const;
  void SetColumn(const char* column, int64_t value);
  Qel::CPtr<CProjectContext> m_context;
  CProjectBatches* m_owner;
  CBatchRow m_row;
  Qel::CPtr<CBatchDocuments> m_documents;
};

class CProjectBatches : public IProjectBatches, public IStorageFile {
public:
  // definitionTests: the batches the definitions keep their test documents in (test batches listed nowhere).
  CProjectBatches(CProjectContext* context, CWorkspace* workspace, bool test, bool definitionTests = false);
  void Advise(ICollectionNotifySink<IBatch>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IBatch>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_batches.size()); }
  Qel::CPtr<IBatch> GetAt(int index) const override;
  bool IsTestBatches() const override { return m_test; }
  Qel::CPtr<IProject> GetProject() const override;
  Qel::CPtr<IBatch> AddNew(const Qel::CUnicodeString& name) override;
  Qel::CPtr<IBatch> AddBatch(const Qel::CUnicodeString& prefix, int64_t batchType, int flags, int options) override;
  void DeleteBatch(IBatch* batch) override;
  Qel::CPtr<IBatch> FindBatchById(int64_t id) const override;
  Qel::CUnicodeString GetDocumentCountsMark(const std::vector<int64_t>& batchIds) const override;
  void Refresh() override;
  Qel::CUnicodeString GetChangeMark() override;

  void Load(const std::vector<CBatchRow>& rows);
  int IndexOf(const CBatch* batch) const;
  CBatch* Find(int64_t id) const;
  void NotifyChanged(CBatch* batch);
  void Detach();
  // Definition test batches: those nobody holds any more (left by a program that ended without letting them go),
  // and, when the project closes, those this process holds.
  void DeleteUnheld();
  void DeleteHeldHere();

private:
  bool IsMine(const CBatchRow& row) const { return row.test == m_test && row.definitionTest == m_definitionTests; }

  Qel::CPtr<CProjectContext> m_context;
  CWorkspace* m_workspace;
  bool m_test;
  bool m_definitionTests;
  std::vector<Qel::CPtr<CBatch>> m_batches;
  CCollectionNotifier<IBatch> m_notifier;
};

// The named lists and the properties of a project (NamedLists.cpp), and its definitions (Definitions.cpp).
Qel::CPtr<IDocumentTemplatesDB> CreateDocumentTemplatesDB(CProjectContext* context, Qel::IObject* owner);
// References to a part of a definition (a node, a block, a page template) and finding that part again.
Qel::CPtr<IPersistentReference> MakeDefinitionPartReference(int kind, const QString& project, const QString& definition,
                                                            int64_t id);
Qel::CPtr<Qel::IObject> ResolveDefinitionPart(IDocumentTemplate* definition, const QString& project, int kind,
                                              int64_t id);
Qel::CPtr<IBatchTypes> CreateBatchTypes(CProjectContext* context);
// After definitions were taken from another project: a definition of one of these names that another holder
// has locked refuses the whole update (ERR_EN_OBJECT_LOCKED).
void CheckDefinitionsReplaceable(IDocumentTemplatesDB* definitions, const QStringList& names);
// Afterwards: replaced definitions become new objects (the old ones answer deleted), added ones appear; each
// list reports once.
void ReloadInstalledDefinitions(IDocumentTemplatesDB* definitions, const CInstalledUpdates& updates);
void ReloadBatchTypes(IBatchTypes* types);
Qel::CPtr<IProjectProperties> CreateProjectProperties(CProjectContext* context, Qel::IObject* owner);
// The project's hot-folder profiles (HotFolderProfiles.cpp).
Qel::CPtr<IHotFolderProfiles> CreateHotFolderProfiles(CProjectContext* context);
void RegisterHotFolderProfileClasses();

class CWorkspace : public CSharedObjectImpl<IProject> {
public:
  CWorkspace();
  ~CWorkspace() override;
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.Workspace"; }

  void CreateProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name, int flags) override;
  void OpenProject(const Qel::CUnicodeString& path) override;
  bool IsOpen() const override { return m_context && m_context->IsOpen(); }
  int32_t GetFileVersion(const Qel::CUnicodeString& path) override;
  void RemoveForeignObjects(const Qel::CUnicodeString& path) override;
  void CloseProject() override;
  Qel::CUnicodeString GetName() const override;
  void SetName(const Qel::CUnicodeString& name) override;
  Qel::CUnicodeString GetPath() const override;
  Qel::CUnicodeString GetIdentifier() const override;
  Qel::CPtr<IProjectProperties> GetProjectProperties() override;
  Qel::CUnicodeString GetInfoText() const override;
  Qel::CPtr<IProjectBatches> GetBatches() override;
  Qel::CPtr<IProjectBatches> GetTestBatches() override;
  Qel::CPtr<IDocumentTemplatesDB> GetDocumentDefinitions() override;
  Qel::CPtr<IBatchTypes> GetBatchTypes() override;
  void OpenServerProject(IServerConnection* connection) override;
  Qel::CUnicodeString UploadToServer(IServerConnection* connection, const Qel::CUnicodeString& name) override;
  void SaveCopyWithBatch(const Qel::CUnicodeString& folder, IBatch* batch) override;
  void InstallUpdates(const Qel::CUnicodeString& path, IProcessCallback* callback) override;
  Qel::CPtr<IUndoStack> GetUndoStack() override { return Qel::CPtr<IUndoStack>(m_undo.Get()); }

  Qel::CPtr<Qel::IObject> ResolveObject(int kind, int64_t id);
  CBatch* FindBatch(int64_t id) const;
  // Where definitions keep their test documents; null while no project is open.
  CProjectBatches* DefinitionTestBatches() const { return m_definitionTestBatches.Get(); }
  void AddTask(IProjectTask* task);
  void RemoveTask(IProjectTask* task);
  // The definition files of this project's definitions (EngineDefinitionFiles.h).
  CInstalledUpdates ImportDefinitionFile(const QString& path, bool keepBoth);
  // The names of the definitions a definition file holds, after the checks an import makes.
  QStringList DefinitionNamesOfFile(const QString& path);
  void ExportDefinitionFile(int64_t definitionId, const QString& path);

private:
  void Attach(std::unique_ptr<IProjectStore> store, const QString& path);
  // Takes what the selection names of another project file, after the checks every such file gets.
  CInstalledUpdates TakeFromProjectFile(const QString& path, const CUpdateSelection& selection,
                                        const std::function<void(int)>& progress);
  void CheckOpen() const;

  Qel::CPtr<CProjectContext> m_context;
  Qel::CPtr<CUndoStack> m_undo;
  QString m_name;
  Qel::CPtr<CProjectBatches> m_batches;
  Qel::CPtr<CProjectBatches> m_testBatches;
  Qel::CPtr<CProjectBatches> m_definitionTestBatches;
  Qel::CPtr<IProjectProperties> m_properties;
  Qel::CPtr<IDocumentTemplatesDB> m_templates;
  Qel::CPtr<IBatchTypes> m_batchTypes;
  std::vector<IProjectTask*> m_tasks;
};

}  // namespace FormsController
