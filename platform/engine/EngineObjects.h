#pragma once
// The engine's object model: project, batches, documents, pages, definitions (EngineDefinitions.h), batch types,
// references.

#include "EngineCallbacks.h"
#include "EngineDefinitions.h"
#include "EngineNotify.h"
#include "EngineSync.h"
#include "EngineTasks.h"
#include "EngineUndo.h"

#include <QDateTime>
#include <QImage>
#include <QSize>

namespace FormsController {

class IProject;
class IBatch;
class IDocument;
class IPage;
class IDocumentTemplate;
class IBatchType;
class IImagesImportProfile;

// The version of project files this engine writes; an older file needs an update before it opens.
inline constexpr int32_t CurrentProjectFileVersion = 0x90003;

// Parts of a definition are referred to within their definition: a node (field, group, table, section), a block,
// a page template.
enum TPersistentKind {
  PK_Batch = 2,
  PK_Document = 3,
  PK_Page = 4,
  PK_TemplateNode = 6,
  PK_TemplateBlock = 11,
  PK_PageTemplate = 12
};

// A reference that outlives the objects and the process: it names a project and an object inside it.
class IPersistentReference : public virtual Qel::IObject {
public:
  virtual int GetKind() const = 0;
  virtual Qel::CUnicodeString GetProjectIdentifier() const = 0;
  // The object in that project, or null (another project, a closed project, or the object is gone).
  virtual Qel::CPtr<Qel::IObject> Resolve(IProject* project) const = 0;
  // The part of the definition that the reference names, or null (not a part of that definition, or gone).
  virtual Qel::CPtr<Qel::IObject> ResolveIn(IDocumentTemplate* definition) const = 0;
};

class IPersistentObject : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IPersistentReference> GetReference() = 0;
};

// What batches, documents and pages have in common.
class IBatchItem : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // Index in the parent collection; -1 once deleted.
  virtual int GetIndex() const = 0;
  virtual Qel::CPtr<IBatch> GetBatch() const = 0;
  // The batch collection of a batch, the batch of a document, the document of a page.
  virtual Qel::CPtr<Qel::IObject> GetOwner() const = 0;
  virtual int GetDocumentCount() const = 0;
  virtual int GetPageCount() const = 0;
  virtual bool IsDeleted() const = 0;
  // Identifier in the project, stable for the object's life.
  virtual int64_t GetId() const = 0;
};

class IDocumentPages : public INotifySource<ICollectionNotifySink<IPage>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IPage> GetAt(int index) const = 0;
  virtual Qel::CPtr<IDocument> GetDocument() const = 0;
  // Moves a page of this document so that it has the index afterwards (0 .. count - 1).
  virtual void MoveTo(IPage* page, int index) = 0;
  virtual void MovePage(IPage* page, int index) = 0;
};

// Page types; a page of no definition is an ordinary page.
enum TPageType { PT_Ordinary = 0, PT_Delimiter = 1, PT_Attachment = 3 };
// Kinds of assembling errors.
enum TAssemblingErrorKind { AEK_MissingItem = 1, AEK_RubbishPage = 2, AEK_DocumentError = 5 };

class IAssemblingError : public virtual Qel::IObject {
public:
  virtual int GetKind() const = 0;
  // The page the error is before; -1 after the last page.
  virtual int GetPageIndex() const = 0;
  // The definition item that is missing (0 for an attachment page).
  virtual int64_t GetMissingItem() const = 0;
  virtual Qel::CUnicodeString GetText() const = 0;
};

// Names and values registered with a batch or a document; an empty value is no value.
class IRegistrationParameters : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetValue(const Qel::CUnicodeString& name) const = 0;
  virtual void SetValue(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value) = 0;
  virtual Qel::CArray<Qel::CUnicodeString> GetNames() const = 0;
};

// Types of field values.
enum TFieldValueType { FVT_Text = 0, FVT_Date = 1, FVT_Number = 2, FVT_Currency = 6 };

// The value of one field of a document, with recognition's confidence per character (0 to 100).
class IFieldValue : public virtual Qel::IObject {
public:
  virtual int64_t GetFieldId() const = 0;
  // False when the text does not make a value of the field's type.
  virtual bool IsValid() const = 0;
  virtual Qel::CUnicodeString GetText() const = 0;
  virtual int GetValueType() const = 0;
  virtual bool IsEqual(IFieldValue* other) const = 0;
  virtual int GetCharConfidence(int index) const = 0;
  virtual bool IsEmpty() const = 0;
};

class IBlocks;

// A block of a document page: where a block of the page's page template lies on this page, and which field it
// reads. The page's blocks follow its page template's blocks; their regions are the template's regions placed
// on the page by the page's registration until the user changes them on the page.
class IBlock : public virtual Qel::IObject {
public:
  // TTemplateBlockType of the page template's block.
  virtual int GetBlockType() const = 0;
  // The block this one lies in (a group's member, a table's column); null on the page itself.
  virtual Qel::CPtr<IBlock> GetParentBlock() const = 0;
  // The blocks inside (groups, tables, check-mark groups); null for a block that holds none.
  virtual Qel::CPtr<IBlocks> GetChildBlocks() = 0;
  virtual Qel::CPtr<ITemplateBlock> GetTemplateBlock() const = 0;
  // The field the block reads; null without one.
  virtual Qel::CPtr<ITemplateNode> GetTemplateNode() const = 0;
  virtual Qel::CPtr<IPage> GetPage() const = 0;
  // Rectangles in pixels of the page's image; empty when the block has no region on the page.
  virtual Qel::CArray<Qel::CRect> GetRegion() const = 0;
  virtual bool HasRegion() const = 0;
  // The region is kept within the page's image; an empty list clears it. Each change is one transaction and one
  // undo event on the project's undo stack; a change that changes nothing writes and records nothing.
  virtual void SetRegion(const Qel::CArray<Qel::CRect>& region) = 0;
  virtual void ClearRegion() = 0;
  // Moves the block and the blocks inside it, in one transaction and one undo event.
  virtual void Offset(int dx, int dy) = 0;
  // Gives the region to the same block of another page of the document's pages with the same page template and
  // clears it here, in one transaction and one undo event (the page itself: SetRegion).
  virtual void SetPageRegion(const Qel::CArray<Qel::CRect>& region, IPage* page) = 0;
};

class IBlocks : public INotifySource<ICollectionNotifySink<IBlock>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IBlock> GetAt(int index) const = 0;
  virtual Qel::CPtr<IPage> GetPage() const = 0;
};

// Who last reached a document at one stage (CAccessRecord, EngineSync.h).
enum TAccessRecordKind { ARK_Second = 0, ARK_Third = 1, ARK_ModifiedBy = 2 };

class IPage : public IBatchItem, public IPersistentObject, public ISharedObject {
public:
  virtual Qel::CPtr<IDocument> GetDocument() const = 0;
  // Format of the stored image as the image plug-ins name it ("png", "jpeg", "tiff", "bmp").
  virtual Qel::CUnicodeString GetImageFormat() const = 0;
  virtual QSize GetImageSize() const = 0;
  // The stored image exactly as it was imported (for a page of a multi-page file: the whole file).
  virtual QByteArray GetImageData() const = 0;
  virtual int GetImageFrame() const = 0;
  virtual QImage GetImage() const = 0;
  // A small picture of the page (at most 256 pixels on the long side), made when the page was imported; read
  // without touching the page image. Null when the page has none.
  virtual QImage GetPreviewImage() const = 0;
  // The page's pictures by TImageHolderKind: the primary image (null when it cannot be read), the preview, or a
  // white page of the image's size to stand in where the primary image is missing.
  virtual QImage GetImageHolder(int kind) const = 0;
  virtual int GetPageType() const = 0;
  virtual void SetPageType(int type) = 0;
  virtual int64_t GetSection() const = 0;
  virtual int64_t GetPageTemplate() const = 0;
  virtual Qel::CUnicodeString GetErrorMessage() const = 0;
  virtual Qel::CUnicodeString GetWarningMessage() const = 0;
  virtual void SetMessages(const Qel::CUnicodeString& error, const Qel::CUnicodeString& warning) = 0;
  // Moves on with every change of the page's image or results.
  virtual int64_t GetChangeStamp() const = 0;
  // The blocks of the page's page template as they lie on this page; empty without a page template. Reset when
  // the page template or the page's registration changes.
  virtual Qel::CPtr<IBlocks> GetBlocks() = 0;
  // Writes the image in the format the file name's extension names; the original bytes when that is the stored
  // format of a single-image file.
  virtual void SaveImageToFile(const Qel::CUnicodeString& path) const = 0;
};

class IDocument : public IBatchItem, public IPersistentObject, public ISharedObject {
public:
  virtual Qel::CPtr<IDocumentPages> GetPages() = 0;
  // The definition the document is made by, or null (an undefined document, or its definition was deleted).
  virtual Qel::CPtr<IDocumentTemplate> GetTemplate() const = 0;
  // The version of the definition the document is made by; 0 without a definition.
  virtual int GetTemplateVersion() const = 0;
  // Binds the document to the definition's version in processing (the published one, else the edited one); null
  // unbinds it. flags and options: 0.
  virtual void SetTemplate(IDocumentTemplate* definition, int flags, int options) = 0;
  virtual bool IsUndefined() const = 0;
  // Moves pages of any documents of the project into this one at a position among its pages (-1: at the end),
  // in the given order. Documents left without pages stay.
  virtual void InsertPages(const Qel::CArray<Qel::CPtr<IPage>>& pages, int position) = 0;
  virtual void DeletePages(const Qel::CArray<Qel::CPtr<IPage>>& pages) = 0;
  virtual bool IsKeptAsDocument() const = 0;
  virtual int GetPriority() const = 0;
  virtual void SetPriority(int priority) = 0;
  virtual int GetStage() const = 0;
  virtual int64_t GetTaskId() const = 0;
  virtual Qel::CUnicodeString GetExternalId() const = 0;
  virtual Qel::CUnicodeString GetComment() const = 0;
  virtual void SetComment(const Qel::CUnicodeString& comment) = 0;
  virtual Qel::CUnicodeString GetProcessNotes() const = 0;
  virtual bool IsFormed() const = 0;
  virtual bool IsAssembled() const = 0;
  virtual bool IsRecognized() const = 0;
  virtual bool IsVerified() const = 0;
  virtual bool IsExported() const = 0;
  virtual bool HasRuleErrors() const = 0;
  virtual bool HasRuleWarnings() const = 0;
  virtual int GetRecognizedCharCount() const = 0;
  virtual int GetUncertainCharCount() const = 0;
  virtual int GetCharsForVerificationCount() const = 0;
  virtual int GetAssemblingErrorCount() const = 0;
  virtual Qel::CArray<Qel::CPtr<IAssemblingError>> GetAssemblingErrors() const = 0;
  virtual Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() = 0;
  virtual CAccessRecord GetAccessRecord(int kind) const = 0;
  // The value of a field of the document's definition, by the field's identifier; null when none is stored.
  virtual Qel::CPtr<IFieldValue> GetFieldValue(int64_t fieldId) const = 0;
  // confidence: one value from 0 to 100 per character of the text (an empty array: fully certain).
  virtual void SetFieldValue(int64_t fieldId, const Qel::CUnicodeString& text, int valueType, bool valid,
                             const Qel::CArray<int>& confidence) = 0;
};

class IBatchDocuments : public INotifySource<ICollectionNotifySink<IDocument>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IDocument> GetAt(int index) const = 0;
  virtual Qel::CPtr<IBatch> GetBatch() const = 0;
  virtual Qel::CPtr<IDocument> AddNew(const Qel::CUnicodeString& name) = 0;
  virtual void DeleteDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) = 0;
  // Moves a document of this batch so that it has the index afterwards (0 .. count - 1).
  virtual void MoveTo(IDocument* document, int index) = 0;
  // Two or more documents of this batch, none locked by someone else.
  virtual bool CanMergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) const = 0;
  // The pages of all go to the first of them in batch order, in batch order; the others are removed.
  virtual void MergeDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) = 0;
  // Every page after the first becomes a document of its own, right after its former document.
  virtual void SplitDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) = 0;
};

class IProjectBatches;

class IBatch : public IBatchItem, public IPersistentObject, public ISharedObject {
public:
  virtual Qel::CPtr<IBatchDocuments> GetDocuments() = 0;
  virtual Qel::CPtr<IProject> GetProject() const = 0;
  // Adds image files on the UI thread: one document per file, one page per image of the file, appended to the
  // batch (or, with a target document, pages appended to it). Unreadable files are reported and skipped.
  virtual void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                             IBatchProcessCallback* progress, IDocument* targetDocument, int flags) = 0;
  // The same on a worker thread.
  virtual Qel::CPtr<IBackgroundTask> StartAddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files,
                                                        IDocument* targetDocument, int flags) = 0;
  // Moves or copies documents of the project's batches (test batches included) into this batch, after the given
  // document of this batch (none: at the end), in the given order. A move keeps the pages' stored images; a copy
  // refers to the same images.
  virtual void TransferDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, bool move,
                                 IBatchProcessCallback* progress, IDocument* after) = 0;
  // Copies into this batch. flags: 0.
  virtual void CopyDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int flags,
                             IBatchProcessCallback* progress, IDocument* after) = 0;
  // Reads the blocks' fields again from their regions on their pages (blocks of this batch's pages) and stores the
  // values; a block without region reads nothing. flags and options: 0. Needs the process's block reader
  // (SetBlockReader, EngineResults.h).
  virtual void RereadBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, int options) = 0;
  virtual int64_t GetBatchType() const = 0;
  virtual void SetBatchType(int64_t batchTypeId) = 0;
  // 0 (lowest) .. 4 (highest).
  virtual int GetPriority() const = 0;
  virtual void SetPriority(int priority) = 0;
  virtual int GetFlag() const = 0;
  virtual void SetFlag(int flag) = 0;
  virtual int GetAnalyzedCount() const = 0;
  virtual int GetAssembledCount() const = 0;
  virtual int GetRecognizedCount() const = 0;
  virtual int GetVerifiedCount() const = 0;
  virtual int GetExportedCount() const = 0;
  virtual Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() = 0;
  // Binds the documents that have a definition to its version in processing; one transaction. Answers how many
  // documents changed.
  virtual int UpdateDocumentsToLatestDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                 IBatchProcessCallback* progress) = 0;
};

class IProjectBatches : public INotifySource<ICollectionNotifySink<IBatch>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IBatch> GetAt(int index) const = 0;
  virtual bool IsTestBatches() const = 0;
  virtual Qel::CPtr<IProject> GetProject() const = 0;
  virtual Qel::CPtr<IBatch> AddNew(const Qel::CUnicodeString& name) = 0;
  virtual void DeleteBatch(IBatch* batch) = 0;
  virtual Qel::CPtr<IBatch> FindBatchById(int64_t id) const = 0;
};

class IBatchType : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  virtual int64_t GetId() const = 0;
};

class IBatchTypes : public INotifySource<ICollectionNotifySink<IBatchType>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IBatchType> GetAt(int index) const = 0;
  virtual Qel::CPtr<IBatchType> AddNew(const Qel::CUnicodeString& name) = 0;
};

class IImagesImportProfile : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
};

class IImportProfiles : public INotifySource<ICollectionNotifySink<IImagesImportProfile>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IImagesImportProfile> GetAt(int index) const = 0;
  virtual Qel::CPtr<IImagesImportProfile> AddNew(const Qel::CUnicodeString& name) = 0;
};

class IProjectProperties : public ISharedObject {
public:
  virtual Qel::CPtr<Qel::IObject> GetOwner() const = 0;
  // The password is kept as a salted, slow hash; it can be checked, never read back.
  virtual bool HasPassword() const = 0;
  virtual bool CheckPassword(const Qel::CUnicodeString& password) const = 0;
  // An empty password removes it.
  virtual void SetPassword(const Qel::CUnicodeString& password) = 0;
  virtual Qel::CPtr<IImportProfiles> GetImportProfiles() = 0;
};

// The workspace ("Pellomar7Controller.Workspace"): holds at most one open project.
class IProject : public IUndoable, public ISharedObject {
public:
  // Creates the folder "<folder>/<name>" with "<name>.qvproj" and opens it. flags: 0.
  virtual void CreateProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name, int flags) = 0;
  virtual void OpenProject(const Qel::CUnicodeString& path) = 0;
  virtual bool IsOpen() const = 0;
  // The version of a project file without opening it; a file that is no project raises an error.
  virtual int32_t GetFileVersion(const Qel::CUnicodeString& path) = 0;
  virtual void CloseProject() = 0;
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // Path of the project file.
  virtual Qel::CUnicodeString GetPath() const = 0;
  virtual Qel::CUnicodeString GetIdentifier() const = 0;
  virtual Qel::CPtr<IProjectProperties> GetProjectProperties() = 0;
  virtual Qel::CPtr<IProjectBatches> GetBatches() = 0;
  virtual Qel::CPtr<IProjectBatches> GetTestBatches() = 0;
  virtual Qel::CPtr<IDocumentTemplatesDB> GetDocumentDefinitions() = 0;
  virtual Qel::CPtr<IBatchTypes> GetBatchTypes() = 0;
};

// Registers the classes that the program creates by name. Call once before the first creation (static
// registration would be dropped by the linker from a static library).
void RegisterEngineClasses();

}  // namespace FormsController
