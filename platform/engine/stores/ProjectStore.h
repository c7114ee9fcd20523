#pragma once
// Project storage behind the object model. The interface speaks in rows of the object model; the SQL
// implementation keeps to portable statements with bound values so that a server database can share it, and
// the SQLite store adds the file handling of a stand-alone project.

#include "ImportedImageFile.h"
#include "QelString.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace FormsController {

using ::Image::PreviewLongSide;
// A stored preview larger than this is no preview the engine wrote (a JPEG of at most 256 pixels a side).
inline constexpr qint64 MaxStoredPreviewBytes = 4 * 1024 * 1024;

struct CBatchRow {
  int64_t id = 0;
  QString name;
  bool test = false;
  // A batch the engine keeps for trying a definition on its own pages: listed nowhere, removed when let go.
  bool definitionTest = false;
  int64_t batchTypeId = 0;
  int priority = 0;
  int flag = 0;
};

struct CDocumentRow {
  int64_t id = 0;
  int64_t batchId = 0;
  QString name;
  int pageCount = 0;
};

struct CPageRow {
  int64_t id = 0;
  int64_t documentId = 0;
  QString name;
  int64_t imageId = 0;
  int frame = 0;
  QString format;
  QSize size;
  int64_t changeStamp = 0;
};

// An image file as it was read (the image library reads it for import), and the page bound of every format.
using ::Image::CNewImageFile;
using ::Image::MaxImagePages;

struct CNewDocument {
  CDocumentRow document;
  std::vector<CPageRow> pages;
};

// A document made of (part of) a file taken from a watched folder.
struct CFolderDocument {
  QString name;
  std::vector<CNewImageFile> files;
  // The value of the barcode page that started it; empty when no barcode did.
  QString barcode;
};

struct CNamedRow {
  int64_t id = 0;
  QString name;
  QString identity;
};

// Rows that are only a name in a list (definitions, batch types, import profiles).
enum class TNamedList { DocumentTemplates, BatchTypes, ImportProfiles };

// Rows as they stand, all columns, to be put back exactly (undo of a regrouping).
struct CStoredRows {
  QStringList columns;
  std::vector<QVariantList> rows;  // "id" is the first column
};
struct CContentSnapshot {
  CStoredRows documents;
  CStoredRows pages;
  CStoredRows registration;   // of the documents in the snapshot
  CStoredRows fieldValues;    // of the documents in the snapshot
  CStoredRows documentNodes;  // of the documents in the snapshot
};

// The value of one field of a document: its text as recognised or typed, and how sure recognition was of each
// character (0 to 100), kept for verification.
struct CFieldValueRow {
  int64_t fieldId = 0;
  QString text;
  int valueType = 0;
  bool valid = true;
  QByteArray confidence;  // one byte per character of the text
  // The instance of the document's tree the value belongs to (the nearest instance row above the field); 0 when no
  // stored instance lies above it.
  int64_t instanceId = 0;
  // The characters' parameters (FieldText.h); empty: made from the confidence when read.
  QByteArray chars;
  QByteArray variants;
};

// An instance of a repeating node of a document's tree (a section's occurrence, a table's row).
struct CDocumentNodeRow {
  int64_t id = 0;
  int64_t parentId = 0;  // the instance row above; 0: none
  int64_t templateNodeId = 0;
  int position = 0;
  friend bool operator==(const CDocumentNodeRow&, const CDocumentNodeRow&) = default;
};

// One change of a document's tree, written in one transaction. New instance rows have negative keys (-1 the first
// of `insertNodes`), which `parentId`, `rebind` and values may name.
struct CTreeChange {
  std::vector<CDocumentNodeRow> insertNodes;  // id < 0: a new key; id > 0: put back under its own key
  std::vector<int64_t> deleteNodes;           // with their values
  std::vector<std::pair<int64_t, int>> positions;
  // Rows stored without an instance (instance 0) of these fields / instance rows of these nodes move to the instance.
  struct CRebind {
    int64_t toInstance = 0;
    std::vector<int64_t> fieldIds;
    std::vector<int64_t> nodeIds;
  };
  std::vector<CRebind> rebind;
  std::vector<CFieldValueRow> putValues;                  // replace the value of (field, instance)
  std::vector<std::pair<int64_t, int64_t>> deleteValues;  // (field, instance)
};

// A document after verification: the values it changed (an empty text: the value goes), whether nothing is left to
// verify, and how many characters are.
struct CVerifiedDocument {
  int64_t documentId = 0;
  std::vector<CFieldValueRow> values;
  bool verified = false;
  int charsLeft = 0;
};

// One regrouping of documents and pages, carried out in one transaction. New documents are named by their
// index in `created` as negative keys (-1 the first) wherever a document key is expected.
struct CContentPlan {
  struct CNew {
    int64_t batchId = 0;
    QString name;
    int64_t copyOf = 0;  // a copy of this document's properties and registration (its pages come by `copiedPages`)
  };
  std::vector<CNew> created;
  // The documents of a batch in their new order (every document the caller knows of that batch).
  std::vector<std::pair<int64_t, std::vector<int64_t>>> documentOrder;
  // The pages of a document in their new order.
  std::vector<std::pair<int64_t, std::vector<int64_t>>> pageOrder;
  // Pages copied into a document (page key, new document key); the copy shares the image.
  std::vector<std::pair<int64_t, int64_t>> copiedPages;
  std::vector<int64_t> deletedPages;
  std::vector<int64_t> deletedDocuments;
  // Columns of documents (named by the engine) set once the documents and pages stand.
  std::vector<std::pair<int64_t, std::vector<std::pair<QString, QVariant>>>> documentValues;
};
struct CPlanResult {
  std::vector<int64_t> createdDocuments;                 // in the order of CContentPlan::created
  std::vector<std::pair<int64_t, int64_t>> copiedPages;  // (original, copy)
};

// The image a page row names. `imageId` 0 with `data`: a new image, inserted where the row is written.
struct CPageImageRow {
  int64_t pageId = 0;
  int64_t imageId = 0;
  QByteArray data;
  QString format;
  int frame = 0;
  QSize size;
  QByteArray preview;
};

// Names and values attached to a batch or a document.
enum class TRegistrationOwner { Batch, Document };
class CDefinitionStore;

// What analysis found on a page: its section and page template, and where it lay on that template (the recognition
// layer's bytes; empty: not kept).
struct CPageAnalysisRow {
  int64_t sectionId = 0;
  int64_t pageTemplateId = 0;
  QByteArray registration;
};

// The definition a document is bound to.
struct CDocumentTemplateRow {
  int64_t templateId = 0;
  int version = 0;
  bool byAnalysis = false;
};

// What processing found on one page, stored together: the definition analysis bound the page's document to, where
// the page lies on its page template (the blocks' placement), its analysis, the values read from it and the marks of
// its document when the page completes it.
struct CPageResultsRow {
  int64_t documentId = 0;
  int64_t pageId = 0;
  std::optional<CDocumentTemplateRow> binding;
  std::optional<QString> templateToPage;  // encoded by the page blocks
  std::optional<CPageAnalysisRow> analysis;
  std::optional<std::vector<CFieldValueRow>> values;
  int uncertainBelow = 0;
  // The document is marked analysed, recognised.
  bool markAnalyzed = false;
  bool markRecognized = false;
};

// The characters a document's values hold that count (not spaces; a missed reading counts as one), all of them and
// the uncertain ones (flagged so, or, for a value without its characters' flags, under `uncertainBelow`), of the
// whole document and of each of its `pages` pages (by the place of the page each character stands on).
struct CCharacterCounts {
  int recognized = 0;
  int uncertain = 0;
  std::vector<int> pageRecognized;
  std::vector<int> pageUncertain;
};
CCharacterCounts CountCharacters(const std::vector<CFieldValueRow>& values, size_t pages, int uncertainBelow);

// The most characters of a settings text someone types or loads (a description, a project's texts, a
// classification): far more than any of them.
inline constexpr qsizetype MaxSettingTextChars = 1024 * 1024;

// A document found by its identity in export targets: its number, whether it is marked exported, and the export run
// whose files were about to hold it (empty: none).
struct CDocumentExportState {
  int64_t identity = 0;
  int64_t document = 0;
  bool exported = false;
  QString run;
};

// The project's settings: values kept under keys.
class IStoreSettings {
public:
  virtual ~IStoreSettings() = default;
  virtual QString GetMeta(const QString& key) = 0;
  // The value of a key if its UTF-8 is no longer than maxBytes; a longer one is measured where it is stored and not
  // handed over (nullopt). A key with no value reads as an empty text.
  virtual std::optional<QString> GetMetaWithin(const QString& key, qsizetype maxBytes) = 0;
  virtual void SetMeta(const QString& key, const QString& value) = 0;
};

// Who holds what for writing, among the stations (or programs) that share a project.
class IStoreHolds {
public:
  virtual ~IStoreHolds() = default;
  // Batches ('B'), documents ('D') and definitions ('T') one station holds for writing, for the other stations of a
  // shared project. HoldForWriting answers false with the holder's name when another station holds the object; on a
  // project file, another program that has the file open (a second window of this one) is such a station.
  virtual bool HoldForWriting(char kind, int64_t id, QString& holder) { return true; }
  virtual void ReleaseHold(char kind, int64_t id) {}
  // Who else holds the object for writing; empty when nobody does.
  virtual QString HolderElsewhere(char kind, int64_t id) { return QString(); }
  // A write of batch content holds, for as long as it runs, the batches of what it names (batches 'B', documents
  // 'd', pages 'p'), unless this station holds them already: a shared project's server admits content only from a
  // station that holds it. Another station holding one of them refuses the write (ERR_EN_OBJECT_LOCKED). Answers what
  // ReleaseContent gives back (nothing on a project file); ReleaseContent raises nothing.
  virtual QStringList HoldContent(const std::vector<std::pair<char, int64_t>>& objects) { return {}; }
  virtual void ReleaseContent(const QStringList& holds) noexcept {}
};

// Batches, their documents and pages as rows, and the image bytes a page names (ProjectStore.cpp).
class IBatchStore {
public:
  virtual ~IBatchStore() = default;
  virtual std::vector<CBatchRow> LoadBatches() = 0;
  virtual int64_t InsertBatch(const QString& name, bool test, bool definitionTest = false) = 0;
  virtual void RenameBatch(int64_t id, const QString& name) = 0;
  virtual void DeleteBatch(int64_t id) = 0;
  virtual int CountDocuments(int64_t batchId) = 0;
  virtual std::vector<CDocumentRow> LoadDocuments(int64_t batchId) = 0;
  virtual std::optional<CDocumentRow> LoadDocument(int64_t documentId) = 0;
  // A new document with the pages of the files, in one transaction: all of it or nothing. A batch that no
  // longer exists raises ERR_EN_OBJECT_DELETED, as does a document gone before pages are appended to it.
  virtual CNewDocument InsertDocument(int64_t batchId, const QString& name,
                                      const std::vector<CNewImageFile>& files) = 0;
  // Pages appended to an existing document, in one transaction.
  virtual std::vector<CPageRow> AppendPages(int64_t documentId, const std::vector<CNewImageFile>& files) = 0;
  virtual void RenameDocument(int64_t id, const QString& name) = 0;
  virtual void DeleteDocuments(const std::vector<int64_t>& ids) = 0;
  virtual std::vector<CPageRow> LoadPages(int64_t documentId) = 0;
  virtual void RenamePage(int64_t id, const QString& name) = 0;
  // An image's bytes, measured before they are read: one of more than `maxBytes` raises
  // ERR_EN_STORED_IMAGE_TOO_LARGE naming `owner` (what the image is of) and is not read.
  virtual QByteArray LoadImageData(int64_t imageId, qint64 maxBytes, const QString& owner) = 0;
  // The document of a page, or none.
  virtual std::optional<int64_t> FindDocumentOfPage(int64_t pageId) = 0;
};

// Files taken from watched folders, committed with the keys that tell they went in (HotFolderStore.cpp).
class IHotFolderStore {
public:
  virtual ~IHotFolderStore() = default;
  // A file taken from a watched folder: a new document with its pages and the file's key, in one transaction. The
  // key is what tells after a restart that the file went in (HotFolderFileCommitted).
  virtual CNewDocument InsertHotFolderDocument(int64_t batchId, const QString& name,
                                               const std::vector<CNewImageFile>& files, const QString& key) = 0;
  // The same for a file that becomes several documents (in their order), all in one transaction; none when the
  // key is there already.
  virtual std::vector<CNewDocument> InsertHotFolderDocuments(int64_t batchId,
                                                             const std::vector<CFolderDocument>& documents,
                                                             const QString& key) = 0;
  virtual bool HotFolderFileCommitted(const QString& key) = 0;
};

// The project's named lists (batch types, import profiles, ...) with what each keeps: import profiles' settings, batch
// types' parameters and settings values.
class INamedListStore {
public:
  virtual ~INamedListStore() = default;
  virtual std::vector<CNamedRow> LoadNamed(TNamedList list) = 0;
  virtual CNamedRow InsertNamed(TNamedList list, const QString& name, const QString& identity) = 0;
  virtual void RenameNamed(TNamedList list, int64_t id, const QString& name) = 0;
  virtual void DeleteNamed(TNamedList list, const std::vector<int64_t>& ids) = 0;
  // The settings of the import profiles (ids of the ImportProfiles list); a profile without a row has none.
  virtual std::map<int64_t, QByteArray> LoadImportProfileSettings() = 0;
  // A new import profile with its settings, in one transaction.
  virtual CNamedRow InsertImportProfile(const QString& name, const QString& identity, const QByteArray& settings) = 0;
  virtual void SaveImportProfileSettings(int64_t id, const QByteArray& settings) = 0;
  // The registration parameters a batch type names for its batches, in their order: name and whether required.
  virtual std::vector<std::pair<QString, bool>> LoadBatchTypeParams(int64_t batchTypeId) = 0;
  // Replaces them all, in one transaction.
  virtual void SaveBatchTypeParams(int64_t batchTypeId, const std::vector<std::pair<QString, bool>>& params) = 0;
  // What one edit of a batch type changed, written in one transaction: its name, its parameters (all of them) and
  // settings values (an empty value removes the key). A type deleted meanwhile raises ERR_EN_OBJECT_DELETED.
  struct CBatchTypeWrite {
    int64_t id = 0;
    std::optional<QString> name;
    std::optional<std::vector<std::pair<QString, bool>>> params;
    std::vector<std::pair<QString, QString>> values;
  };
  virtual void WriteBatchType(const CBatchTypeWrite& write) = 0;
  // A new batch type of the name with the settings values and parameters of the source, in one transaction. Settings
  // values of a type are the keys that begin with `sourcePrefix`; the copy's begin with the prefix made of its id
  // by `prefixOf`.
  virtual CNamedRow CopyBatchType(int64_t sourceId, const QString& name, const QString& identity,
                                  const QString& sourcePrefix, const std::function<QString(int64_t)>& prefixOf) = 0;
  // Removes a batch type, its parameters and its settings values (keys beginning with the prefix), in one
  // transaction; its batches go over to the project's own type (0).
  virtual void DeleteBatchType(int64_t id, const QString& prefix) = 0;
};

// Batch content beyond import (BatchContentStore.cpp): regrouping by plan, files added as documents, snapshots for
// undo, and the images pages name.
class IBatchContentStore {
public:
  virtual ~IBatchContentStore() = default;
  virtual CPlanResult ApplyPlan(const CContentPlan& plan) = 0;
  // The documents several imported files make, in one transaction: each a new document of the batch (with the
  // barcode that started it), or (with a target document) its pages appended to it. One result per document given.
  virtual std::vector<CNewDocument> InsertFiles(int64_t batchId, int64_t targetId,
                                                const std::vector<CFolderDocument>& documents) = 0;
  virtual CContentSnapshot TakeSnapshot(const std::vector<int64_t>& documents, const std::vector<int64_t>& pages) = 0;
  // Puts the rows back as they were and removes the listed rows, in one transaction.
  virtual void RestoreSnapshot(const CContentSnapshot& snapshot, const std::vector<int64_t>& removeDocuments,
                               const std::vector<int64_t>& removePages) = 0;
  // Images no page refers to any more (kept until then so that a deletion can be undone).
  virtual void DeleteOrphanImages() = 0;
  // Images an undo or redo step still names: deleting a batch leaves them, even when no page refers to them any
  // more, until the step lets them go (each hold is released once).
  virtual void HoldImages(const std::vector<int64_t>& images) = 0;
  virtual void ReleaseImages(const std::vector<int64_t>& images) = 0;
  virtual QByteArray LoadPreview(int64_t pageId) = 0;
  // The image, frame, size and preview a page names now (no image bytes).
  virtual CPageImageRow LoadPageImageRow(int64_t pageId) = 0;
  // Pages name other images, in one transaction: new images are inserted (named as the page's old image was), the
  // old ones stay, and each page's change stamp moves on. Answers the pages' rows afterwards, in the same order.
  virtual std::vector<CPageRow> SetPageImages(const std::vector<CPageImageRow>& pages) = 0;
};

// The values of batches, documents and pages (BatchContentStore.cpp): their columns, registration parameters, counts
// over a batch's documents and the marks that tell another station changed them, and documents found by their export
// identity.
class IItemValueStore {
public:
  virtual ~IItemValueStore() = default;
  virtual QVariant GetItemValue(TRegistrationOwner owner, int64_t id, const QString& column) = 0;
  // A text column of one item, not read at all when it holds more than `maxBytes` bytes of UTF-8 (nothing then): for
  // values another program may have written, which are read only within the bound their reader sets.
  virtual std::optional<QString> GetItemText(TRegistrationOwner owner, int64_t id, const QString& column,
                                             qsizetype maxBytes) = 0;
  // One column of several items, read in as few statements as the ids allow; an item not there is left out.
  virtual std::map<int64_t, QVariant> GetItemValues(TRegistrationOwner owner, const QString& column,
                                                    const std::vector<int64_t>& ids) = 0;
  virtual void SetItemValue(TRegistrationOwner owner, int64_t id, const QString& column, const QVariant& value) = 0;
  // Several values of one column in one transaction.
  virtual void SetItemValues(TRegistrationOwner owner, const QString& column,
                             const std::vector<std::pair<int64_t, QVariant>>& values) = 0;
  virtual QVariant GetPageValue(int64_t pageId, const QString& column) = 0;
  // The name of the file the page's image came from.
  virtual QString GetPageImageSourceName(int64_t pageId) = 0;
  // Sets page columns and moves the page's change stamp on.
  virtual int64_t SetPageValue(int64_t pageId, const QString& column, const QVariant& value) = 0;
  virtual QString GetRegistration(TRegistrationOwner owner, int64_t id, const QString& name) = 0;
  virtual QStringList GetRegistrationNames(TRegistrationOwner owner, int64_t id) = 0;
  // Adds the name when it is new; an empty value is a value.
  virtual void SetRegistration(TRegistrationOwner owner, int64_t id, const QString& name, const QString& value) = 0;
  virtual void RemoveRegistration(TRegistrationOwner owner, int64_t id, const QString& name) = 0;
  // How many documents of a batch have the state column set.
  virtual int CountDocumentsWith(int64_t batchId, const QString& column) = 0;
  // The sum of a count column over a batch's documents, in one reading however many documents the batch has.
  virtual int64_t SumOverDocuments(int64_t batchId, const QString& column) = 0;
  // The batches' documents counted by state in one reading, as a text that changes whenever one of those counts
  // does (another station or process wrote them); empty for no batch.
  virtual QString DocumentCountsMark(const std::vector<int64_t>& batchIds) = 0;
  // The batches of each kind (work, test, definition test) counted with their keys, as a text that changes whenever
  // a batch is added or removed, whoever did it.
  virtual QString BatchesMark() = 0;
  // The documents that have these identities in export targets (a random key of their own, or, made before there
  // were such keys, their number), read together as the project holds them now.
  virtual std::vector<CDocumentExportState> FindExportIdentities(const std::vector<int64_t>& identities) = 0;
};

// The rows of documents' trees: instance rows of repeating nodes (DocumentTreeStore.cpp).
class IDocumentTreeStore {
public:
  virtual ~IDocumentTreeStore() = default;
  virtual std::vector<CDocumentNodeRow> LoadDocumentNodes(int64_t documentId) = 0;
  // The first instance row of a node below the parent instance (0: any parent), in position order; 0 when none.
  virtual int64_t FirstInstance(int64_t documentId, int64_t templateNodeId) = 0;
  // Answers the keys given to the new rows, in the order of insertNodes (0 for rows put back under their key).
  virtual std::vector<int64_t> ApplyTreeChange(int64_t documentId, const CTreeChange& change) = 0;
};

// Field values and what processing found: readings, analyses, verification, bindings to definitions, fingerprints of
// page templates.
class IResultsStore {
public:
  virtual ~IResultsStore() = default;
  virtual std::optional<CFieldValueRow> GetFieldValue(int64_t documentId, int64_t fieldId, int64_t instanceId = 0) = 0;
  virtual void SetFieldValue(int64_t documentId, const CFieldValueRow& value) = 0;
  // Every stored value of the document, by field id.
  virtual std::vector<CFieldValueRow> GetFieldValues(int64_t documentId) = 0;
  // What a person decided in verification, in one transaction: the values replace the stored ones of their
  // fields; each document's verified state and characters left for verification are written.
  virtual void StoreVerification(const std::vector<CVerifiedDocument>& documents) = 0;
  // A page's reading in one transaction: the field values replace the document's values of those fields (a field
  // read empty keeps no value), the
  // document's character counts are counted again (uncertain: confidence under `uncertainBelow`) and the page's
  // change stamp moves on. Answers the stamp.
  // With `analysis`, the page's analysis is stored in the same transaction.
  virtual int64_t StorePageReading(int64_t documentId, int64_t pageId, const std::vector<CFieldValueRow>& values,
                                   int uncertainBelow, const std::optional<CPageAnalysisRow>& analysis) = 0;
  // A page's analysis (section and page template 0, 0: unmatched), in one transaction. Answers the page's change
  // stamp.
  virtual int64_t StorePageAnalysis(int64_t pageId, const CPageAnalysisRow& analysis) = 0;
  // Everything one page's processing found, in one transaction (nothing of it stays when a part fails). Answers the
  // page's change stamp.
  virtual int64_t StorePageResults(const CPageResultsRow& results) = 0;
  // Binds a document to a definition's version (0, 0: none); `byAnalysis` tells whether analysis chose it. One
  // transaction.
  virtual void SetDocumentTemplate(int64_t documentId, const CDocumentTemplateRow& binding) = 0;
  // Where the page lay on its page template, as analysis stored it; empty when nothing is stored or it was found on
  // another image than the page's.
  virtual QByteArray LoadPageRegistration(int64_t pageId) = 0;
  // Removes the documents' field values, character counts and recognised marks, in one transaction.
  virtual void ClearRecognition(const std::vector<int64_t>& documents) = 0;
  // Removes the pages' sections and page templates and the documents' analysed and assembled marks and assembly
  // errors, in one transaction.
  virtual void ClearAnalysis(const std::vector<int64_t>& documents) = 0;
  // A page template's fingerprint kept under a key (by this page template or another one with the same image);
  // empty when none is kept under that key.
  virtual QByteArray LoadFingerprint(int64_t pageTemplateId, const QByteArray& key) = 0;
  // Keeps the fingerprint under the key in place of whatever the page template had.
  virtual void StoreFingerprint(int64_t pageTemplateId, const QByteArray& key, const QByteArray& fingerprint) = 0;
};

// The project store: the union of the aggregates above, with the connection itself and the definitions' rows. A
// caller that needs one aggregate only takes that interface.
class IProjectStore : public IStoreSettings,
                      public IStoreHolds,
                      public IBatchStore,
                      public IHotFolderStore,
                      public INamedListStore,
                      public IBatchContentStore,
                      public IItemValueStore,
                      public IDocumentTreeStore,
                      public IResultsStore {
public:
  ~IProjectStore() override = default;
  virtual QString Location() const = 0;
  // Something that opens another connection to the same project, on the thread that calls it (a worker's).
  virtual std::function<std::unique_ptr<IProjectStore>()> ConnectionMaker() const = 0;
  // What definitions hold beyond their name (DefinitionStore.h).
  virtual CDefinitionStore& Definitions() = 0;
};

// Holds what a write of batch content names while the write runs (IStoreHolds::HoldContent).
class CContentHold {
public:
  CContentHold(IStoreHolds& store, const std::vector<std::pair<char, int64_t>>& objects)
      : m_store(store), m_holds(store.HoldContent(objects)) {}
  CContentHold(IStoreHolds& store, char kind, const std::vector<int64_t>& ids)
      : CContentHold(store, Objects(kind, ids)) {}
  CContentHold(IStoreHolds& store, char kind, int64_t id) : CContentHold(store, {{kind, id}}) {}
  ~CContentHold() {
    if (!m_holds.isEmpty()) m_store.ReleaseContent(m_holds);
  }
  CContentHold(const CContentHold&) = delete;
  CContentHold& operator=(const CContentHold&) = delete;
  static std::vector<std::pair<char, int64_t>> Objects(char kind, const std::vector<int64_t>& ids) {
    std::vector<std::pair<char, int64_t>> objects;
    objects.reserve(ids.size());
    for (int64_t id : ids) objects.emplace_back(kind, id);
    return objects;
  }

private:
  IStoreHolds& m_store;
  QStringList m_holds;
};

// Stores a project in any Qt SQL database through standard statements. Statements that differ between
// databases (the schema, fetching a new row's key) are the subclass's.
// The rows of a statement, taken whole from the driver's query: reading them, and letting them go, asks nothing of
// the database.
class CStoreRowsApart : public QSqlResult {
public:
  explicit CStoreRowsApart(const QSqlDriver* driver);
  // Takes the rows of an executed query (within the call that ran it); true.
  bool Take(QSqlQuery& query);

protected:
  QVariant data(int column) override;
  bool isNull(int column) override;
  bool reset(const QString&) override { return false; }
  bool fetch(int row) override;
  bool fetchFirst() override { return fetch(0); }
  bool fetchLast() override;
  int size() override;
  int numRowsAffected() override { return m_rowsAffected; }
  QSqlRecord record() const override { return m_record; }

private:
  QSqlRecord m_record;
  std::vector<QVariantList> m_rows;
  int m_rowsAffected = -1;
};

class CSqlProjectStore : public IProjectStore {
public:
  ~CSqlProjectStore() override;
  QString Location() const override { return m_location; }

  QString GetMeta(const QString& key) override;
  std::optional<QString> GetMetaWithin(const QString& key, qsizetype maxBytes) override;
  void SetMeta(const QString& key, const QString& value) override;
  std::vector<CBatchRow> LoadBatches() override;
  int64_t InsertBatch(const QString& name, bool test, bool definitionTest = false) override;
  void RenameBatch(int64_t id, const QString& name) override;
  void DeleteBatch(int64_t id) override;
  int CountDocuments(int64_t batchId) override;
  std::vector<CDocumentRow> LoadDocuments(int64_t batchId) override;
  std::optional<CDocumentRow> LoadDocument(int64_t documentId) override;
  CNewDocument InsertDocument(int64_t batchId, const QString& name, const std::vector<CNewImageFile>& files) override;
  std::vector<CPageRow> AppendPages(int64_t documentId, const std::vector<CNewImageFile>& files) override;
  CNewDocument InsertHotFolderDocument(int64_t batchId, const QString& name, const std::vector<CNewImageFile>& files,
                                       const QString& key) override;
  std::vector<CNewDocument> InsertHotFolderDocuments(int64_t batchId, const std::vector<CFolderDocument>& documents,
                                                     const QString& key) override;
  bool HotFolderFileCommitted(const QString& key) override;
  void RenameDocument(int64_t id, const QString& name) override;
  void DeleteDocuments(const std::vector<int64_t>& ids) override;
  std::vector<CPageRow> LoadPages(int64_t documentId) override;
  void RenamePage(int64_t id, const QString& name) override;
  QByteArray LoadImageData(int64_t imageId, qint64 maxBytes, const QString& owner) override;
  // The bytes of the row's image (the column `data` of a table of images), measured first as LoadImageData does;
  // without an owner the error names the image by its source.
  QByteArray LoadImageBytes(const QString& table, int64_t id, qint64 maxBytes, const QString& owner);
  std::optional<int64_t> FindDocumentOfPage(int64_t pageId) override;
  std::vector<CNamedRow> LoadNamed(TNamedList list) override;
  CNamedRow InsertNamed(TNamedList list, const QString& name, const QString& identity) override;
  void RenameNamed(TNamedList list, int64_t id, const QString& name) override;
  void DeleteNamed(TNamedList list, const std::vector<int64_t>& ids) override;
  std::map<int64_t, QByteArray> LoadImportProfileSettings() override;
  CNamedRow InsertImportProfile(const QString& name, const QString& identity, const QByteArray& settings) override;
  void SaveImportProfileSettings(int64_t id, const QByteArray& settings) override;
  std::vector<std::pair<QString, bool>> LoadBatchTypeParams(int64_t batchTypeId) override;
  void SaveBatchTypeParams(int64_t batchTypeId, const std::vector<std::pair<QString, bool>>& params) override;
  void WriteBatchType(const CBatchTypeWrite& write) override;
  CNamedRow CopyBatchType(int64_t sourceId, const QString& name, const QString& identity, const QString& sourcePrefix,
                          const std::function<QString(int64_t)>& prefixOf) override;
  void DeleteBatchType(int64_t id, const QString& prefix) override;
  CPlanResult ApplyPlan(const CContentPlan& plan) override;
  std::vector<CNewDocument> InsertFiles(int64_t batchId, int64_t targetId,
                                        const std::vector<CFolderDocument>& documents) override;
  CContentSnapshot TakeSnapshot(const std::vector<int64_t>& documents, const std::vector<int64_t>& pages) override;
  void RestoreSnapshot(const CContentSnapshot& snapshot, const std::vector<int64_t>& removeDocuments,
                       const std::vector<int64_t>& removePages) override;
  void DeleteOrphanImages() override;
  void HoldImages(const std::vector<int64_t>& images) override;
  void ReleaseImages(const std::vector<int64_t>& images) override;
  QByteArray LoadPreview(int64_t pageId) override;
  CPageImageRow LoadPageImageRow(int64_t pageId) override;
  std::vector<CPageRow> SetPageImages(const std::vector<CPageImageRow>& pages) override;
  QVariant GetItemValue(TRegistrationOwner owner, int64_t id, const QString& column) override;
  std::optional<QString> GetItemText(TRegistrationOwner owner, int64_t id, const QString& column,
                                     qsizetype maxBytes) override;
  std::map<int64_t, QVariant> GetItemValues(TRegistrationOwner owner, const QString& column,
                                            const std::vector<int64_t>& ids) override;
  void SetItemValue(TRegistrationOwner owner, int64_t id, const QString& column, const QVariant& value) override;
  void SetItemValues(TRegistrationOwner owner, const QString& column,
                     const std::vector<std::pair<int64_t, QVariant>>& values) override;
  QVariant GetPageValue(int64_t pageId, const QString& column) override;
  QString GetPageImageSourceName(int64_t pageId) override;
  int64_t SetPageValue(int64_t pageId, const QString& column, const QVariant& value) override;
  QString GetRegistration(TRegistrationOwner owner, int64_t id, const QString& name) override;
  QStringList GetRegistrationNames(TRegistrationOwner owner, int64_t id) override;
  void SetRegistration(TRegistrationOwner owner, int64_t id, const QString& name, const QString& value) override;
  void RemoveRegistration(TRegistrationOwner owner, int64_t id, const QString& name) override;
  int CountDocumentsWith(int64_t batchId, const QString& column) override;
  int64_t SumOverDocuments(int64_t batchId, const QString& column) override;
  QString DocumentCountsMark(const std::vector<int64_t>& batchIds) override;
  QString BatchesMark() override;
  std::optional<CFieldValueRow> GetFieldValue(int64_t documentId, int64_t fieldId, int64_t instanceId) override;
  std::vector<CDocumentExportState> FindExportIdentities(const std::vector<int64_t>& identities) override;
  std::vector<CDocumentNodeRow> LoadDocumentNodes(int64_t documentId) override;
  int64_t FirstInstance(int64_t documentId, int64_t templateNodeId) override;
  std::vector<int64_t> ApplyTreeChange(int64_t documentId, const CTreeChange& change) override;
  void SetFieldValue(int64_t documentId, const CFieldValueRow& value) override;
  std::vector<CFieldValueRow> GetFieldValues(int64_t documentId) override;
  void StoreVerification(const std::vector<CVerifiedDocument>& documents) override;
  int64_t StorePageReading(int64_t documentId, int64_t pageId, const std::vector<CFieldValueRow>& values,
                           int uncertainBelow, const std::optional<CPageAnalysisRow>& analysis) override;
  int64_t StorePageAnalysis(int64_t pageId, const CPageAnalysisRow& analysis) override;
  int64_t StorePageResults(const CPageResultsRow& results) override;
  void SetDocumentTemplate(int64_t documentId, const CDocumentTemplateRow& binding) override;
  QByteArray LoadPageRegistration(int64_t pageId) override;
  // Within a transaction.
  void WritePageAnalysis(int64_t pageId, const CPageAnalysisRow& analysis);
  void ClearRecognition(const std::vector<int64_t>& documents) override;
  void ClearAnalysis(const std::vector<int64_t>& documents) override;
  QByteArray LoadFingerprint(int64_t pageTemplateId, const QByteArray& key) override;
  void StoreFingerprint(int64_t pageTemplateId, const QByteArray& key, const QByteArray& fingerprint) override;
  CDefinitionStore& Definitions() override;

  // For the parts of the store kept in files of their own (definitions) and the schema steps:
  // runs a statement with bound values in order; a failure raises the error that fits the database's answer.
  class QSqlQuery Exec(const QString& sql, const QVariantList& values = {});
  // Inserts a row and gives its new key.
  virtual int64_t InsertReturningKey(const QString& sql, const QVariantList& values) = 0;

  // One row of ReadRows: its columns by number.
  class CDirectRow {
  public:
    virtual int64_t Integer(int column) const = 0;
    virtual QString Text(int column) const = 0;

  protected:
    ~CDirectRow() = default;
  };
  // Runs a reading statement with integer values bound in order and hands each row over as it is read. A project
  // file reads without the driver's copy of every row into variants, which costs more than the reading itself when
  // a statement answers thousands of rows; other databases read through Exec.
  virtual void ReadRows(const QString& sql, const std::vector<int64_t>& values,
                        const std::function<void(const CDirectRow&)>& row);

  // Reads the same rows as ReadRows for another thread, through a connection of that thread's own.
  class CSideReader {
  public:
    virtual ~CSideReader() = default;
    virtual void ReadRows(const QString& sql, const std::vector<int64_t>& values,
                          const std::function<void(const CDirectRow&)>& row) = 0;
  };
  // Makes side readers, each to be used by one thread at a time. Empty when the database offers none, or when this
  // connection is inside a transaction whose changes another connection would not see.
  virtual std::function<std::unique_ptr<CSideReader>()> SideReaderMaker() { return {}; }

  // The document's values as their characters are counted (text, confidence, valid, chars), and its pages in their
  // order: a character knows the page it stands on by its place there.
  std::vector<CFieldValueRow> CountedValues(int64_t documentId);
  std::vector<qlonglong> DocumentPageIds(int64_t documentId);

  // Starts a transaction that will write; a database that can take the write lock at once does so.
  virtual void BeginWriteTransaction();
  // The statement as this database speaks it; the stand-alone file's dialect is the one written here.
  virtual QString AdaptStatement(const QString& sql) const { return sql; }
  // How many bytes a value of the expression holds, without handing it over (a text's UTF-8, which may hold NULs
  // where the stand-alone file's length() would stop counting).
  virtual QString ByteLengthOf(const QString& expression) const {
    return QStringLiteral("length(CAST(%1 AS BLOB))").arg(expression);
  }
  // How many bytes a column of binary values holds, without reading them: 0 for none, -1 for a value of another kind
  // (which the stand-alone file would have to read to measure).
  virtual QString BlobLengthOf(const QString& column) const {
    return QStringLiteral("(CASE typeof(%1) WHEN 'blob' THEN length(%1) WHEN 'null' THEN 0 ELSE -1 END)").arg(column);
  }
  // Whether a statement without values is prepared too; a database that cannot prepare every statement (schema
  // changes) runs those directly.
  virtual bool PreparesStatementsWithoutValues() const { return true; }
  // Called once the transaction has been committed or rolled back.
  virtual void EndWriteTransaction() {}
  // Runs one call that goes to the database (a statement, its preparation, a commit) and answers whether it
  // succeeded; a database across the network bounds the wait for its answer here. A `repeatable` call changes
  // nothing (a reading, a preparation, the start of a transaction): one that finds its connection gone outside a
  // transaction may run again on a new connection.
  virtual bool RunBounded(const std::function<bool()>& call, bool repeatable = false) { return call(); }
  // Whether a query fetches its rows as they are read. A database across the network answers a statement whole
  // within the bounded call that runs it instead: reading its rows, and letting the query go, then wait for nothing.
  virtual bool FetchesRowsWhileRead() const { return true; }
  // The columns of a table, asked of the database within a bounded call.
  class QSqlRecord TableRecord(const QString& table);
  // Lets a query of this store's connection go. The driver of a database across the network asks the server to
  // forget the query's prepared statement then, and waits for its answer: that wait is bounded here too.
  virtual void LetGo(QSqlQuery& query) { query = QSqlQuery(); }

  class CTransaction {
  public:
    explicit CTransaction(CSqlProjectStore& store);
    ~CTransaction();
    void Commit();

  private:
    CSqlProjectStore& m_store;
    bool m_done = false;
  };
  // One snapshot of the store read whole (a copy, an upload): begun by `begin`, and, since it writes nothing, ended
  // by a rollback however the reading ends. End ends it where a failure to end is to be reported; left without it
  // (an error raised midway) the rollback's own failure is not, the first error being the one to report.
  class CReadSnapshot {
  public:
    CReadSnapshot(CSqlProjectStore& store, const QString& begin);
    ~CReadSnapshot();
    CReadSnapshot(const CReadSnapshot&) = delete;
    CReadSnapshot& operator=(const CReadSnapshot&) = delete;
    void End();

  private:
    CSqlProjectStore& m_store;
    bool m_open = false;
  };

protected:
  CSqlProjectStore(const QString& connectionName, const QString& location);
  QSqlDatabase Database() const;
  [[noreturn]] virtual void RaiseDatabaseError(const class QSqlError& error) const;
  // A database across the network may keep what it prepared, so that a statement run again is not prepared again:
  // LendQuery hands out the query a statement with that many values runs on in ExecApart, `prepared` set when the
  // statement is prepared on it already; null (the default) prepares it on a query of its own, let go after its run.
  virtual QSqlQuery* LendQuery(const QString& statement, qsizetype values, bool& prepared) { return nullptr; }
  // How the run of a lent query ended.
  enum class TLentRun { NotPrepared, Failed, Ran, Interrupted };
  // The lent query back once its statement ran, failed (with that error) or was never prepared, or when an error
  // raised midway interrupted the run. True: the statement is to run once more (its preparation no longer fitted).
  virtual bool ReturnQuery(QSqlQuery& query, TLentRun run, const class QSqlError& error) { return false; }

  QString m_connection;
  QString m_location;

private:
  // Inside a transaction: the values read from a page replace the document's values of those fields and the
  // document's character counts are counted again.
  void WritePageReading(int64_t documentId, const std::vector<CFieldValueRow>& values, int uncertainBelow);
  // Each page of the document gets the count of the characters left to verify on it (the uncertain ones).
  void WriteVerifiedCharacterCounts(int64_t documentId);
  void WriteDocumentTemplate(int64_t documentId, const CDocumentTemplateRow& binding);
  // Inside a transaction: moves the page's change stamp on and answers it.
  int64_t NextPageStamp(int64_t pageId);
  // Images held by undo and redo steps, with the number of holds each.
  std::map<int64_t, int> m_heldImages;
  // Every image an undo or redo step of this connection held: the only ones closing may remove.
  std::set<int64_t> m_imagesLetGo;
  // Inside a transaction: the document's value of the field becomes this one.
  void ReplaceFieldValue(int64_t documentId, const CFieldValueRow& value);
  // Inside a transaction: the value, where the document has none of the field's instance yet.
  void InsertFieldValue(int64_t documentId, const CFieldValueRow& value);
  // A copied document's instance rows (under new keys) and values.
  void CopyDocumentTree(int64_t from, int64_t to);
  CStoredRows ReadRows(const QString& table, const QString& keyColumn, const std::vector<int64_t>& keys);
  void PutRows(const QString& table, const CStoredRows& rows);
  std::unique_ptr<CDefinitionStore> m_definitions;
  std::vector<CPageRow> InsertPages(int64_t documentId, int firstPosition, const std::vector<CNewImageFile>& files);
  // Exec on a database whose queries do not fetch rows while they are read: the statement is run, its rows taken
  // apart from the driver and the driver's query let go, each within a bounded call.
  class QSqlQuery ExecApart(const QString& sql, const QVariantList& values);
  // InsertDocument inside the caller's transaction.
  CNewDocument InsertDocumentRows(int64_t batchId, const QString& name, const std::vector<CNewImageFile>& files);
};

// Inside the store's transaction: the schema steps from `fromVersion` to the schema this engine writes, and the
// stored version set to it.
void RunSchemaSteps(CSqlProjectStore& store, int fromVersion);

// A column of a row read to be written back as it is stored: an empty blob or text reads as a null one, which a
// statement would bind as NULL (refused by a NOT NULL column, or another value where NULL is allowed); only what the
// database holds as NULL stays null.
QVariant StoredValue(const QSqlQuery& query, int column);

// The tables of a project in the order they were made (so that rows copied in that order find what they refer
// to), with the schema steps' tables last.
QStringList ProjectTableNames();
// Runs the whole schema on a store's empty database (the tables of every step).
void CreateProjectTables(CSqlProjectStore& store);
// Copies a project's rows into a new store of the same schema, in the target's transaction: every definition,
// list and setting, and of the batches only the one kept (none when not given) with its documents, pages and
// their images. The source is read as one snapshot. The target's identity (meta "project_id", "name" and the
// versions) stays its own.
void CopyProjectRows(CSqlProjectStore& source, CSqlProjectStore& target, std::optional<int64_t> keptBatch);

// What taking the definitions and batch types of another project changed (InstallUpdates.cpp).
struct CInstalledUpdates {
  std::vector<int64_t> replacedDefinitions;  // keys of this project's definitions whose content was replaced
  std::vector<int64_t> addedDefinitions;
  std::vector<QString> replacedNames, addedNames, addedBatchTypes;
};
// Names of the definitions another project holds, read without writing.
QStringList ReadDefinitionNames(CSqlProjectStore& source);
// What of another project is taken: its definitions (or the one of this key) and the batch types the target lacks.
struct CUpdateSelection {
  std::optional<int64_t> onlyDefinition;
  bool batchTypes = true;
  // No definition is replaced: one whose name the target has is added under a name of its own, "<name> (2)" and on.
  bool keepBoth = false;
};
// Replaces the target's definitions by the source's of the same name (unless the selection keeps both), adds the
// others and the batch types the target lacks, in one transaction of the target; the source is read as one snapshot.
// progress gets the share done (0-99) before the commit.
CInstalledUpdates InstallProjectUpdates(CSqlProjectStore& source, CSqlProjectStore& target,
                                        const std::function<void(int)>& progress,
                                        const CUpdateSelection& selection = {});

struct CSchemaShape;

// A stand-alone project: one SQLite file.
class CSqliteProjectStore : public CSqlProjectStore {
public:
  // Creates a new project file (it must not exist) with the schema and the given identity.
  static std::unique_ptr<CSqliteProjectStore> Create(const QString& path, const QString& name,
                                                     const QString& identifier);
  // Opens an existing project file after checking, without writing, that it is a whole project of this version.
  static std::unique_ptr<CSqliteProjectStore> Open(const QString& path);
  // Another connection to a project already opened and checked, for a worker thread.
  static std::unique_ptr<CSqliteProjectStore> OpenAnotherConnection(const QString& path);
  std::function<std::unique_ptr<IProjectStore>()> ConnectionMaker() const override;
  // The version of a project file, checked the same way without opening it for writing.
  static int32_t ReadFileVersion(const QString& path);
  // Another program's or user's project file, checked as Open does and opened read-only: nothing is written to it,
  // not even an upgrade of an older schema (from schema 2 on).
  static std::unique_ptr<CSqliteProjectStore> OpenForReading(const QString& path);
  // The schema version of a store's file.
  int StoredSchemaVersion() { return GetMeta("schema_version").toInt(); }
  // Removes from a project file, in one transaction, the database objects the program does not make (which Open,
  // OpenForReading and ReadFileVersion refuse with ERR_EN_PROJECT_FOREIGN_OBJECTS) without running any of them;
  // the program's own objects and every row of its tables stay as they are. A file refused for anything else is
  // left untouched, its error raised.
  static void RemoveForeignObjects(const QString& path);

  // The schema this engine writes. An older file is brought up to it when it is opened; a newer one is refused.
  static constexpr int SchemaVersion = 28;

  ~CSqliteProjectStore() override;

  // What a batch, document or definition is held for by the other programs that have the file open: their holds are
  // taken as another station's (the file's advisory locks, held by this process while it holds the object).
  bool HoldForWriting(char kind, int64_t id, QString& holder) override;
  void ReleaseHold(char kind, int64_t id) override;
  QString HolderElsewhere(char kind, int64_t id) override;
  // A write of batch content is refused while another program holds a batch or document it names.
  QStringList HoldContent(const std::vector<std::pair<char, int64_t>>& objects) override;

  void ReadRows(const QString& sql, const std::vector<int64_t>& values,
                const std::function<void(const CDirectRow&)>& row) override;
  std::function<std::unique_ptr<CSideReader>()> SideReaderMaker() override;

protected:
  int64_t InsertReturningKey(const QString& sql, const QVariantList& values) override;
  void BeginWriteTransaction() override;
  void EndWriteTransaction() override;

private:
  CSqliteProjectStore(const QString& connectionName, const QString& path);
  struct CFileFacts {
    int32_t fileVersion = 0;
    int schemaVersion = 0;
  };
  // Checks without writing that the file is a whole project and reads its versions: also that it holds nothing
  // but the objects of the program's schema (ERR_EN_PROJECT_FOREIGN_OBJECTS, ERR_EN_PROJECT_SCHEMA_CHANGED).
  static CFileFacts CheckProjectFile(const QString& path);
  // The schema a new file of this engine has, as SQLite describes it.
  static const CSchemaShape& OwnSchemaShape();
  void ConnectReadWrite(bool create);
  void CreateSchema(const QString& name, const QString& identifier);
  // Runs the schema steps from the stored version to SchemaVersion in one transaction.
  void Upgrade(int fromVersion);

  // The writers of this process on this file, served in the order they asked (see BeginWriteTransaction).
  std::shared_ptr<struct CWriteTurns> m_turns;
  // This process's holds on the file, shared by its connections to it.
  std::shared_ptr<class CFileHolds> m_holds;
  bool m_holdsTurn = false;
  std::shared_ptr<struct CSqliteSideConnections> m_sideConnections;
};

// The schema step from 2 to 3: properties of batches, documents and pages, page previews, registration
// parameters, field values (BatchContentStore.cpp).
struct CBatchContentSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_registration", "qv_field_values"};
};

// Keys of the files taken from watched folders.
struct CHotFolderSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_hot_folder_files"};
};

// Page template fingerprints made for analysis, and which documents analysis bound to a definition.
struct CAnalysisSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_template_fingerprints"};
};

// A page's comment and what recognition read on it (BatchContentStore.cpp).
struct CPageResultsSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The recognition languages of definitions and fields, and where analysed pages lay on their page templates.
struct CReadingSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// A batch's comment (BatchContentStore.cpp).
// The registration parameters that batch types name for their batches.
struct CBatchTypeParamsSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_batch_type_params"};
};

// Where a page's image came from: a file, a scanner (and which), another source.
struct CPageSourceSchema {
  static void CreateTables(CSqlProjectStore& store);
};

struct CBatchCommentSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The page-analysis parameters of definitions (DefinitionStore.cpp).
struct CPageAnalysisSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The settings of the project's hot-folder profiles.
struct CImportProfileSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_import_profiles"};
};

// Where the blocks of document pages lie: the page's registration against its page template, and the regions
// the user gave blocks on the page (PageBlocks.cpp).
struct CPageBlockSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_page_registrations", "qv_page_block_regions"};
};

// The barcode that separated a document from the one before it when a profile import split a file by barcode
// pages (HotFolderStore.cpp).
struct CDocumentBarcodeSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The columns, splitters and matched rows of tables on document pages that the user changed on the page
// (PageBlocks.cpp).
// A document's tree: instance rows, and the field values' instance, characters' parameters and variants.
struct CDocumentTreeSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_document_nodes"};
};

// Rule settings beside each rule definition and the rule errors and warnings found on documents (scripting/,
// tasks/RuleCheck.cpp).
struct CRulesSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_rule_errors"};
};

struct CPageTableSchema {
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {"qv_page_tables"};
};

// A document's identity in export targets (`qv_documents.export_key`) and the export run whose files were about to
// hold it (`export_run`), BatchContentStore.cpp.
struct CDocumentIdentitySchema {
  static void CreateTables(CSqlProjectStore& store);
};

// A new document's own identity in every export target: random, so that two copies of a project file never give
// their later documents the same one, and above every number a document was ever given, so that it never meets the
// identity of a document made before identities were (its number in its project).
int64_t NewDocumentExportKey();

// Keys of batches, documents, pages, images, named rows, registration values and field values are never given
// again once their row is deleted: a reference, a cached picture or a clipboard payload of a deleted row must find
// nothing rather than whatever came after it (ProjectStore.cpp).
struct CLastingKeySchema {
  static void CreateTables(CSqlProjectStore& store);
};

}  // namespace FormsController
