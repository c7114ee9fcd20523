#pragma once
// The engine's object model: project, batches, documents, pages, definitions (EngineDefinitions.h), batch types,
// references.

#include "EngineCallbacks.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineImportOptions.h"
#include "EngineNotify.h"
#include "EngineRules.h"
#include "EngineSync.h"
#include "EngineTasks.h"
#include "EngineUndo.h"
#include "QelTime.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <vector>

namespace FormsController {

class IProject;
class IBatch;
class IDocument;
class IPage;
class IDocumentTemplate;
class IBatchType;
class IExportOptions;
class IImagesImportProfile;
class IServerConnection;
class IEngineVerificationSession;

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
  // Read by recognition: a document that is recognised, a page whose document is, a batch whose documents all are
  // (and that has some).
  virtual bool IsProcessed() const = 0;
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

// IPage::GetImageSourceType.
enum TPageImageSourceType { PIST_File = 0, PIST_Scanner = 1, PIST_Custom = 2, PIST_Unknown = 3 };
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

// Names and values registered with a batch or a document; a name stays registered with an empty value until it is
// removed. Indexes follow the order in which the names were first registered.
class IRegistrationParameters : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetValue(const Qel::CUnicodeString& name) const = 0;
  // Adds the name when it is not registered yet.
  virtual void SetValue(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value) = 0;
  virtual Qel::CArray<Qel::CUnicodeString> GetNames() const = 0;
  virtual int GetCount() const = 0;
  // An index outside 0 .. count - 1 is an internal error.
  virtual Qel::CUnicodeString GetName(int index) const = 0;
  virtual Qel::CUnicodeString GetValue(int index) const = 0;
  // The index of the name (exact comparison), -1 when it is not registered.
  virtual int Find(const Qel::CUnicodeString& name) const = 0;
  virtual void RemoveAt(int index) = 0;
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
  // The text with its characters' parameters. A value of the document's tree (IDocumentNode::GetValue) hands out its
  // own text, whose edits go to the project; a value read by IDocument::GetFieldValue a copy of it.
  virtual Qel::CPtr<IText> GetTextObject() = 0;
  // Pictures, and every value read by IDocument::GetFieldValue, cannot be changed.
  virtual bool IsReadOnly() const = 0;
  // Some character is still uncertain.
  virtual bool IsUncertain() const = 0;
  // Takes the uncertain marks off every character (one undo step).
  virtual void Confirm() = 0;
  // The value as its data type reads it; null when the text does not make one of that type.
  virtual Qel::CPtr<IDateValue> GetDateValue() const = 0;
  virtual Qel::CPtr<INumberValue> GetNumberValue() const = 0;
  virtual Qel::CPtr<ICurrencyValue> GetCurrencyValue() const = 0;
  // How the text breaks its data type's rules (errors) or advice (warnings); empty when it keeps them.
  virtual Qel::CArray<CFormatError> GetFormatErrors() const = 0;
  // A check mark: its state ("1" checked).
  virtual bool IsChecked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  // A check-mark group: the values of its check marks; empty for anything else.
  virtual Qel::CArray<Qel::CPtr<IFieldValue>> GetItemValues() = 0;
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

// Tables on document pages. A table block (block type 8) is also an ITableBlock: its columns lie side by side
// from the table's left edge to its right edge, each matched to a column field of the table's field or to none;
// horizontal splitters divide it into row bands, and a band matched to a row of the document has a row block (a
// child block of the table) whose child blocks are its cells, one per matched column, in column order. Positions
// are pixels of the page's image. Every change is one transaction and one undo event on the project's undo stack;
// a change that changes nothing writes and records nothing. Asking for a position the table does not allow is an
// internal error: the caller checks first.
class ITableColumn : public virtual Qel::IObject {
public:
  virtual int GetLeft() const = 0;
  virtual int GetRight() const = 0;
  // The column field of the table's field the column reads; null when unmatched.
  virtual Qel::CPtr<ITemplateNode> GetField() const = 0;
  // Moves the border right of the column (not of the last: that is the table's edge) between its neighbours.
  virtual void SetRight(int x) = 0;
  // A field matched to another column of the table leaves that column.
  virtual void SetField(ITemplateNode* field) = 0;
  virtual void ClearField() = 0;
};

class ITableColumns : public INotifySource<ICollectionNotifySink<ITableColumn>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ITableColumn> GetAt(int index) const = 0;
};

class ITableHorizontalSplitter : public virtual Qel::IObject {
public:
  virtual int GetPosition() const = 0;
  // Between the neighbouring splitters (or the table's top and bottom).
  virtual void SetPosition(int y) = 0;
};

class ITableHorizontalSplitters : public INotifySource<ICollectionNotifySink<ITableHorizontalSplitter>> {
public:
  virtual int GetCount() const = 0;
  // In increasing position.
  virtual Qel::CPtr<ITableHorizontalSplitter> GetAt(int index) const = 0;
};

class ITableBlock : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<ITableColumns> GetColumns() = 0;
  virtual Qel::CPtr<ITableHorizontalSplitters> GetHorizontalSplitters() = 0;
  // Splits the column at x: the left part keeps its field, the right part has none.
  virtual void AddColumnBorder(int x) = 0;
  // Joins the columns at the border x; the joined column keeps the left one's field, else the right one's.
  virtual void DeleteColumnBorder(int x) = 0;
  // Splits the band at y: the upper part keeps its row, the lower part has none.
  virtual void AddHorizontalSplitter(int y) = 0;
  // Joins the bands at the splitter y; they keep the upper band's row, else the lower one's.
  virtual void DeleteHorizontalSplitter(int y) = 0;
  // Matches the band at the point to a row of the document (nothing when it has one).
  virtual void MatchRowAt(const Qel::CPoint& point) = 0;
  // Takes the row off the band at the point.
  virtual void DeleteRowAt(const Qel::CPoint& point) = 0;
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
  // The name (with extension) of the file the page's image was imported from.
  virtual Qel::CUnicodeString GetImageFileName() const = 0;
  // Where the image came from (TPageImageSourceType) and the name of that source: the file's name for a file, the
  // scanner's name for a scanner.
  virtual int GetImageSourceType() const = 0;
  virtual Qel::CUnicodeString GetImageSourceName() const = 0;
  virtual void SetImageSource(int type, const Qel::CUnicodeString& name) = 0;
  virtual Qel::CUnicodeString GetComment() const = 0;
  virtual void SetComment(const Qel::CUnicodeString& comment) = 0;
  // What recognition read on the page: characters, the uncertain ones, the ones left for verification.
  virtual int GetRecognizedCharCount() const = 0;
  virtual int GetUncertainCharCount() const = 0;
  virtual int GetCharsForVerificationCount() const = 0;
  // Moves on with every change of the page's image or results.
  virtual int64_t GetChangeStamp() const = 0;
  // The blocks of the page's page template as they lie on this page; empty without a page template. Reset when
  // the page template or the page's registration changes.
  virtual Qel::CPtr<IBlocks> GetBlocks() = 0;
  // Writes the image in the format the file name's extension names; the original bytes when that is the stored
  // format of a single-image file.
  virtual void SaveImageToFile(const Qel::CUnicodeString& path) const = 0;
  // The image's resolution in dots per inch (horizontal, vertical); 0 where the image has none.
  virtual QSize GetResolution() const = 0;
  // Gives the image this resolution (72 to 1200 dots per inch both ways), pixels unchanged; one transaction and one
  // undo step.
  virtual void SetResolution(int dpi) = 0;
};

// What IBatch::TransformPageImages does to each page's image. Turns by a quarter swap the resolutions.
enum TPageImageTransformation {
  PIT_RotateClockwise = 0,
  PIT_RotateUpsideDown = 1,
  PIT_RotateCounterClockwise = 2,
  PIT_MakeBlackAndWhite = 3,
  PIT_InvertColors = 4,
  PIT_MirrorLeftRight = 5,
  PIT_MirrorTopBottom = 6,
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
  // The value of the barcode page that separated the document from the one before it when its file was imported
  // by a profile that separates by barcode; empty for any other document.
  virtual Qel::CUnicodeString GetBarcodeValue() const = 0;
  virtual Qel::CUnicodeString GetProcessNotes() const = 0;
  virtual bool IsFormed() const = 0;
  virtual bool IsAssembled() const = 0;
  virtual bool IsRecognized() const = 0;
  virtual bool IsVerified() const = 0;
  virtual bool IsExported() const = 0;
  virtual bool HasRuleErrors() const = 0;
  virtual bool HasRuleWarnings() const = 0;
  // Some stored value breaks its field's data type (an error, not a warning), or is a reading that found nothing.
  virtual bool HasFormatErrors() const = 0;
  virtual int GetRecognizedCharCount() const = 0;
  virtual int GetUncertainCharCount() const = 0;
  virtual int GetCharsForVerificationCount() const = 0;
  virtual int GetAssemblingErrorCount() const = 0;
  virtual Qel::CArray<Qel::CPtr<IAssemblingError>> GetAssemblingErrors() const = 0;
  virtual Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() = 0;
  virtual CAccessRecord GetAccessRecord(int kind) const = 0;
  // The value of a field of the document's definition, by the field's identifier; null when none is stored. A field
  // that repeats answers its first instance's value.
  virtual Qel::CPtr<IFieldValue> GetFieldValue(int64_t fieldId) const = 0;
  // The document's data tree, made from its definition and read from the project when first asked for (a document
  // without definition has a root without children). The same object until the definition changes.
  virtual Qel::CPtr<IDocumentNode> GetRootNode() = 0;
  // confidence: one value from 0 to 100 per character of the text (an empty array: fully certain).
  virtual void SetFieldValue(int64_t fieldId, const Qel::CUnicodeString& text, int valueType, bool valid,
                             const Qel::CArray<int>& confidence) = 0;
  // The errors and warnings the last check of the rules left (EngineRules.h); the same object for the document.
  virtual Qel::CPtr<IRuleErrors> GetRuleErrors() = 0;
  // Checks the rules of the document's definition and stores what they found in place of the earlier errors, in
  // one transaction. UI thread.
  virtual void CheckRules() = 0;
  // A value of the node was changed by the program: the rules are checked again.
  virtual void OnNodeChanged(IDocumentNode* node) = 0;
  // Runs a field's custom action (a script that may set fields of the document). Each value it sets is one undo
  // step; a script that fails sets nothing and answers its message.
  virtual Qel::CPtr<ICustomActionResult> RunCustomAction(IDocumentNode* node, const Qel::CUnicodeString& action) = 0;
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
  // The same as a run: page by page, each page's blocks read and stored together, with the run's progress and
  // cancel. A page that fails is reported to the run, which says whether the others go on. True when every page
  // was read. flags: 1.
  virtual bool RecognizeBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags,
                               IBatchProcessCallback* progress) = 0;
  virtual int64_t GetBatchType() const = 0;
  virtual void SetBatchType(int64_t batchTypeId) = 0;
  // 0 (lowest) .. 4 (highest).
  virtual int GetPriority() const = 0;
  virtual void SetPriority(int priority) = 0;
  // The user's note on the batch; empty when none.
  virtual Qel::CUnicodeString GetComment() const = 0;
  virtual void SetComment(const Qel::CUnicodeString& comment) = 0;
  virtual int GetFlag() const = 0;
  virtual void SetFlag(int flag) = 0;
  virtual int GetAnalyzedCount() const = 0;
  virtual int GetAssembledCount() const = 0;
  virtual int GetRecognizedCount() const = 0;
  virtual int GetVerifiedCount() const = 0;
  virtual int GetExportedCount() const = 0;
  // The notes runs left on the batch's documents, one line per document that has some ("name: notes").
  virtual Qel::CUnicodeString GetProcessNotes() const = 0;
  // What recognition read in the batch's documents, and what of it is left for verification.
  virtual int GetRecognizedCharCount() const = 0;
  virtual int GetCharsForVerificationCount() const = 0;
  // Whether the batch is whole: every document has pages, no document has assembling errors, no page carries an
  // error. True when nothing was found; errors receives one line per finding (empty when none).
  virtual bool CheckIntegrity(Qel::CUnicodeString& errors) const = 0;
  virtual Qel::CPtr<IRegistrationParameters> GetRegistrationParameters() = 0;
  // Binds the documents that have a definition to its version in processing; one transaction. Answers how many
  // documents changed.
  virtual int UpdateDocumentsToLatestDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                 IBatchProcessCallback* progress) = 0;

  // Assembly of documents of this batch from their analysed pages. With `regroup`, the pages of the documents (in
  // batch order) are grouped into documents by the form models of the definitions they matched (DocumentAssembly.h);
  // otherwise each document stays as it is. Every document of a definition is bound to it, marked assembled and
  // given its assembling errors (missing items, rubbish pages). One transaction and one undo step. flags: 0.
  // False when the run was cancelled before anything changed.
  virtual bool AssembleDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress,
                                 bool regroup, int flags) = 0;
  // Matches the pages of the items (pages, documents of this batch, or the batch) to page templates, on all cores;
  // with `assemble`, the documents every page of which was analysed are assembled afterwards (without regrouping).
  // flags: 0. False when not every page was analysed (cancel, a page that failed).
  virtual bool AnalyzeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble,
                            IBatchProcessCallback* progress, int flags) = 0;
  // The same on worker threads; each page's result is committed on its own as it comes. priority: 0 normal, 1
  // lower, 2 lowest (TBackgroundTask's detached priorities); flags: 0.
  virtual Qel::CPtr<IBackgroundTask> StartAnalyzeTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, bool assemble,
                                                      int priority, int flags) = 0;
  // Matches the pages (of this batch) against the page templates of the chosen definition, or of the chosen section
  // only (`chosen`: an IDocumentTemplate or an ISectionTemplate of the project), on all cores. Their documents are
  // bound to that definition first, as the user's choice. flags: 0. False when not every page was analysed.
  virtual bool AnalyzePagesWithTemplate(const Qel::CArray<Qel::CPtr<IPage>>& pages, Qel::IObject* chosen, int flags,
                                        IBatchProcessCallback* progress) = 0;
  // Reads the fields of the pages of the items. Mode 0 reads the pages already matched to a page template; modes 1
  // and 2 first analyse the pages not matched yet. flags: 0. False when not every page was read.
  virtual bool RecognizeItems(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode,
                              IBatchProcessCallback* progress, int flags) = 0;
  virtual Qel::CPtr<IBackgroundTask> StartRecognitionTask(const Qel::CArray<Qel::CPtr<IBatchItem>>& items, int mode,
                                                          int priority, int flags) = 0;
  // Puts documents back as before analysis (pages unmatched, not assembled, a definition that analysis or assembly
  // chose taken off again), or before recognition (no field values, no character counts); one transaction.
  virtual void ClearAnalysisResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                    IBatchProcessCallback* progress) = 0;
  virtual void ClearRecognitionResults(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                       IBatchProcessCallback* progress) = 0;
  // Turns, mirrors or recolours the images of the pages (of this batch's project; TPageImageTransformation) in one
  // transaction and one undo step; each page gets a new image and preview, the old image stays for the undo. False
  // when cancelled before anything was written.
  virtual bool TransformPageImages(int transformation, const Qel::CArray<Qel::CPtr<IPage>>& pages,
                                   IBatchProcessCallback* progress) = 0;
  // Checks the rules of the documents (of this batch) on all cores and stores each document's errors; documents
  // without definition are skipped. One transaction per group of documents. False when cancelled before the end.
  virtual bool CheckRules(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) = 0;
  // The same as background work of the project. priority: 0..2; flags: 0.
  virtual Qel::CPtr<IBackgroundTask> StartCheckRulesTask(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                         int priority, int flags) = 0;
  // A verification session over items of this batch's project (EngineVerification.h).
  virtual Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(
      const std::vector<Qel::CPtr<IBatchItem>>& items) = 0;
  // The verification data of documents of this batch's project, each once in the order given: the same session, over
  // documents only (the batch explorer's selection).
  virtual Qel::CPtr<IEngineVerificationSession> CreateVerificationData(
      const Qel::CArray<Qel::CPtr<IDocument>>& documents) = 0;
};

// Collections kept in the project's store, which other stations of a shared project change too.
class IStorageFile : public virtual Qel::IObject {
public:
  // Takes in what other writers added to the store and lets go of what they removed; what is known stays.
  virtual void Refresh() = 0;
  // A text that changes whenever members are added to the store or removed from it, whoever does it: one reading,
  // which a list on screen asks now and then to learn whether it is still the store's.
  virtual Qel::CUnicodeString GetChangeMark() = 0;
};

class IProjectBatches : public INotifySource<ICollectionNotifySink<IBatch>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IBatch> GetAt(int index) const = 0;
  virtual bool IsTestBatches() const = 0;
  virtual Qel::CPtr<IProject> GetProject() const = 0;
  virtual Qel::CPtr<IBatch> AddNew(const Qel::CUnicodeString& name) = 0;
  // A new batch named by the prefix and the lowest number that no batch of the collection in the store has
  // ("Batch 1", "Batch 2" ...), of the batch type (0: none). flags: 0; options: 2.
  virtual Qel::CPtr<IBatch> AddBatch(const Qel::CUnicodeString& prefix, int64_t batchType, int flags, int options) = 0;
  virtual void DeleteBatch(IBatch* batch) = 0;
  virtual Qel::CPtr<IBatch> FindBatchById(int64_t id) const = 0;
  // A text that changes whenever the number of documents of one of these batches, or of its analysed, assembled,
  // recognised, verified or exported documents, changes in the store, whoever wrote it: one reading of the store
  // for all of them. Empty for no batch.
  virtual Qel::CUnicodeString GetDocumentCountsMark(const std::vector<int64_t>& batchIds) const = 0;
};

// The registration parameters a batch type names for its batches: the names offered when one is added to a
// batch, and whether a batch of the type needs a value for it. Names are unique (exact comparison) and not empty.
class IBatchTypeRegistrationParameters : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  // An index outside 0 .. count - 1 is an internal error.
  virtual Qel::CUnicodeString GetName(int index) const = 0;
  virtual bool IsRequired(int index) const = 0;
  // The index of the name, -1 when the type does not name it.
  virtual int Find(const Qel::CUnicodeString& name) const = 0;
  // Appends the name, or changes whether it is required when the type names it already; stored at once.
  virtual void Add(const Qel::CUnicodeString& name, bool required) = 0;
  virtual void RemoveAt(int index) = 0;
  // Gives the parameter at the index another name, keeping its place and flag; a name another parameter has, or an
  // empty one, is an internal error.
  virtual void Rename(int index, const Qel::CUnicodeString& name) = 0;
};

// How a batch type's batches go through the processing server's stages. The processing server reads it; stations
// copy it whole, change what they show and write it back whole, so what a station does not show keeps its value.
// The layout is fixed: it is exchanged with the server by address.
struct TWorkflowSettings {
  bool unattended = false;
  uint8_t reserved0[3] = {};
  uint32_t stageFlags = 0;
  bool numberSwitch = true;
  uint8_t reserved1[3] = {};
  int32_t number = 0;  // 0 to 100
  bool firstOption = true;
  bool secondOption = true;
  bool thirdOption = false;
  uint8_t reserved2 = 0;
};
static_assert(sizeof(TWorkflowSettings) == 20, "the workflow record is exchanged by address");

class IBatchType : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  virtual int64_t GetId() const = 0;
  virtual Qel::CPtr<IBatchTypeRegistrationParameters> GetRegistrationParameters() = 0;
  // How the images of the type's batches are kept: 0 best, 1 high, 2 normal, 3 low, 4 lowest.
  virtual int GetStoredImageQuality() const = 0;
  virtual void SetStoredImageQuality(int quality) = 0;
  // How images imported into the type's batches are loaded and grouped into documents: a copy of the stored
  // options (the engine's defaults when none are stored); the setters store the given object's values.
  virtual Qel::CPtr<IImageLoadingOptions> GetImageLoadingOptions() const = 0;
  virtual void SetImageLoadingOptions(const IImageLoadingOptions& options) = 0;
  virtual Qel::CPtr<IImageGroupingOptions> GetImageGroupingOptions() const = 0;
  virtual void SetImageGroupingOptions(const IImageGroupingOptions& options) = 0;
  // The stored workflow record (the defaults when none is stored, or the stored one cannot be read).
  virtual void GetWorkflowSettings(TWorkflowSettings& settings) const = 0;
  // A number outside 0 to 100 is an internal error.
  virtual void SetWorkflowSettings(const TWorkflowSettings& settings) = 0;
  // Whether the type's pages are recognised (true unless set).
  virtual bool GetRecognitionFlag() const = 0;
  virtual void SetRecognitionFlag(bool recognise) = 0;
  // What makes a page of the type's batches count as empty: a copy, as for the options above.
  virtual Qel::CPtr<IEmptyPageSettings> GetEmptyPageOptions() const = 0;
  virtual void SetEmptyPageOptions(const IEmptyPageSettings& options) = 0;
  // The classification tree kept with the type (EngineClassification.h): its source is what a
  // IClassificationTreeWrapper loads, empty when none is kept.
  virtual bool HasClassification() const = 0;
  virtual Qel::CUnicodeString GetClassificationSource() const = 0;
  // Reads a classification file and keeps it; a file that is not one raises Qel::CError and keeps what was there.
  virtual void LoadClassification(const Qel::CUnicodeString& path) = 0;
  virtual void ClearClassification() = 0;
  // A free text that the lists show beside the name.
  virtual Qel::CUnicodeString GetDescription() const = 0;
  virtual void SetDescription(const Qel::CUnicodeString& description) = 0;
  // The second recognition switch of the type (off unless set); the engine carries it for the processing server.
  virtual bool GetSecondRecognitionFlag() const = 0;
  virtual void SetSecondRecognitionFlag(bool on) = 0;
  // Whether the type's documents take only the definitions of its list (off unless set). The list is kept
  // whether or not it is used.
  virtual bool GetUsesDefinitionList() const = 0;
  virtual void SetUsesDefinitionList(bool uses) = 0;
  // The ids of the listed document definitions, in their order, as stored (a definition deleted since may still be
  // named: readers look each one up).
  virtual std::vector<int64_t> GetDefinitionIds() const = 0;
  virtual void SetDefinitionIds(const std::vector<int64_t>& ids) = 0;
  // What the type's batches export as data, and as page images: copies (null when none is stored); the setters
  // keep a copy, null removes.
  virtual Qel::CPtr<IExportOptions> GetExportOptions() const = 0;
  virtual void SetExportOptions(const IExportOptions* options) = 0;
  virtual Qel::CPtr<IExportOptions> GetImageExportOptions() const = 0;
  virtual void SetImageExportOptions(const IExportOptions* options) = 0;
};

// The project's batch types (the project's own type is not one of them). A type of the project is an ISharedObject:
// what is set while its writer lock is held reaches the store only when the lock is ended by CommitWrite, then in
// one transaction, and the collection reports the type changed once; a lock ended without commit drops it.
class IBatchTypes : public INotifySource<ICollectionNotifySink<IBatchType>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IBatchType> GetAt(int index) const = 0;
  virtual Qel::CPtr<IBatchType> AddNew(const Qel::CUnicodeString& name) = 0;
  // Null when no type has it (the name compares exactly; the id of the project's own type, 0, finds none).
  virtual Qel::CPtr<IBatchType> FindByName(const Qel::CUnicodeString& name) const = 0;
  virtual Qel::CPtr<IBatchType> FindById(int64_t id) const = 0;
  // A new type with every setting of the source and a name no type has: the source's, or with " (2)", " (3)" ...
  // Written in one transaction.
  virtual Qel::CPtr<IBatchType> Copy(IBatchType* source) = 0;
  // Removes the type with its settings and parameters, in one transaction; batches of the type go over to the
  // project's own type.
  virtual void Delete(IBatchType* type) = 0;
  // The project the types belong to; null once it is closed.
  virtual Qel::CPtr<IProject> GetProject() const = 0;
};

// IImagesImportProfile::GetKind.
enum TImportProfileKind { IPK_Scanning = 0, IPK_HotFolder = 1 };

class IImagesImportProfile : public virtual Qel::IObject {
public:
  virtual int GetKind() const = 0;  // TImportProfileKind
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // Scanning: the scan source's name; hot folder: the watched folder, an FTP address with its credentials.
  virtual Qel::CUnicodeString GetSourceName() const = 0;
  virtual Qel::CUnicodeString GetComment() const = 0;
  virtual void SetComment(const Qel::CUnicodeString& comment) = 0;
  // The profile's own option objects. Changes made to them directly are kept once the profile is saved
  // (a copy copied back, or a setter of the profile); editors work on a copy of the whole profile.
  virtual Qel::CPtr<IImageLoadingOptions> GetImageLoadingOptions() = 0;
  virtual Qel::CPtr<IImageGroupingOptions> GetImageGroupingOptions() = 0;
};

// A registration parameter's value that a hot folder gives every batch it creates.
struct CProfileRegistrationValue {
  Qel::CUnicodeString name;
  Qel::CUnicodeString value;
  friend bool operator==(const CProfileRegistrationValue&, const CProfileRegistrationValue&) = default;
};

// IHotFolderProfile::GetDescriptionFormat: 0 plain, 1 XML, 2 and 3 two scanner-station formats, 4 subfolders.
enum THotFolderDescriptionFormat { HDF_Empty = 0, HDF_Xml = 1, HDF_Captiva = 2, HDF_Kodak = 3, HDF_Subfolders = 4 };

// A watched folder of the project ("Pellomar7Controller.HotFolderProfile"): where files are taken from, which
// files, into which batch, and what becomes of them afterwards. A profile of the project writes each change at
// once; a copy (Qel::Duplicate) belongs to no project until it is copied back (Qel::CopyObject).
class IHotFolderProfile : public IImagesImportProfile {
public:
  // A local folder, or an FTP address with any user name and password in it.
  virtual void SetFolder(const Qel::CUnicodeString& folder) = 0;
  // Names of the files taken, separated by ';' ("*.tif;*.png"); empty: every image file.
  virtual Qel::CUnicodeString GetFileMask() const = 0;
  virtual void SetFileMask(const Qel::CUnicodeString& mask) = 0;
  // Zero: the folder is not checked by itself.
  virtual Qel::CTimeSpan GetCheckPeriod() const = 0;
  virtual void SetCheckPeriod(Qel::CTimeSpan period) = 0;
  // How long a file's size and time must stay the same before it is taken.
  virtual Qel::CTimeSpan GetSettleTime() const = 0;
  virtual void SetSettleTime(Qel::CTimeSpan settle) = 0;
  virtual bool GetCreateNewBatch() const = 0;
  virtual void SetCreateNewBatch(bool create) = 0;
  virtual int64_t GetBatchTypeId() const = 0;
  virtual void SetBatchTypeId(int64_t id) = 0;
  virtual std::vector<CProfileRegistrationValue> GetRegistrationParameters() const = 0;
  virtual void SetRegistrationParameters(const std::vector<CProfileRegistrationValue>& values) = 0;
  virtual int GetPriority() const = 0;  // 0..4
  virtual void SetPriority(int priority) = 0;
  virtual int GetMinImagesPerBatch() const = 0;  // 0: no lower bound
  virtual void SetMinImagesPerBatch(int count) = 0;
  virtual int GetMaxImagesPerBatch() const = 0;  // 2147483647: no upper bound
  virtual void SetMaxImagesPerBatch(int count) = 0;
  virtual bool GetBatchesByDescription() const = 0;
  virtual void SetBatchesByDescription(bool byDescription) = 0;
  virtual int GetDescriptionFormat() const = 0;  // THotFolderDescriptionFormat
  virtual void SetDescriptionFormat(int format) = 0;
  virtual Qel::CUnicodeString GetDescriptionExtension() const = 0;
  virtual void SetDescriptionExtension(const Qel::CUnicodeString& extension) = 0;
  // The batch the files go into ("", -1: none fixed).
  virtual void GetTargetBatch(Qel::CUnicodeString& name, int64_t& id) const = 0;
  virtual void SetTargetBatch(const Qel::CUnicodeString& name, int64_t id) = 0;
  // Taken files are deleted (else moved to the processed folder).
  virtual bool GetDeleteProcessedFiles() const = 0;
  virtual void SetDeleteProcessedFiles(bool remove) = 0;
  // Empty: "Done" below the watched folder; a relative folder lies below it.
  virtual Qel::CUnicodeString GetProcessedFolder() const = 0;
  virtual void SetProcessedFolder(const Qel::CUnicodeString& folder) = 0;
  // Empty: "Errors" below the watched folder; a relative folder lies below it.
  virtual Qel::CUnicodeString GetExceptionsFolder() const = 0;
  virtual void SetExceptionsFolder(const Qel::CUnicodeString& folder) = 0;
  virtual bool GetExceptionsOption() const = 0;
  virtual void SetExceptionsOption(bool option) = 0;
  // Copying a profile's loading or grouping options in (the profile's own objects take the values).
  virtual void SetImageLoadingOptions(const Qel::CPtr<IImageLoadingOptions>& options) = 0;
  virtual void SetImageGroupingOptions(const Qel::CPtr<IImageGroupingOptions>& options) = 0;
};

// The project's hot-folder profiles. Names are unique (exact comparison) and never empty.
class IImportProfiles : public INotifySource<ICollectionNotifySink<IImagesImportProfile>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IImagesImportProfile> GetAt(int index) const = 0;
  // A profile with the default settings and no folder.
  virtual Qel::CPtr<IImagesImportProfile> AddNew(const Qel::CUnicodeString& name) = 0;
};

class IHotFolderProfiles : public IImportProfiles {
public:
  virtual Qel::CPtr<IHotFolderProfile> GetProfile(int index) const = 0;
  virtual Qel::CPtr<IHotFolderProfile> AddProfile(const Qel::CUnicodeString& name,
                                                  const Qel::CUnicodeString& folder) = 0;
  // A new profile with the source's settings under the name.
  virtual Qel::CPtr<IHotFolderProfile> CopyProfile(const Qel::CUnicodeString& name,
                                                   const Qel::CPtr<IHotFolderProfile>& source) = 0;
  virtual void DeleteProfile(const Qel::CPtr<IHotFolderProfile>& profile) = 0;
  virtual Qel::CPtr<IHotFolderProfile> FindProfile(const Qel::CUnicodeString& name) const = 0;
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
  // Recognised characters whose confidence (0 to 100) is under this threshold are uncertain and go to verification.
  static constexpr int DefaultConfidenceThreshold = 60;
  virtual int GetConfidenceThreshold() const = 0;
  virtual void SetConfidenceThreshold(int threshold) = 0;
  // The same collection as GetImportProfiles.
  virtual Qel::CPtr<IHotFolderProfiles> GetHotFolderProfiles() = 0;
  // Two free texts of the project.
  virtual Qel::CUnicodeString GetFirstText() const = 0;
  virtual void SetFirstText(const Qel::CUnicodeString& text) = 0;
  virtual Qel::CUnicodeString GetSecondText() const = 0;
  virtual void SetSecondText(const Qel::CUnicodeString& text) = 0;
  // The project's own processing settings, for batches of no batch type: a batch type of id 0 that no list
  // holds. It is a shared object of its own: its writes take its writer lock.
  virtual Qel::CPtr<IBatchType> GetDefaultBatchType() = 0;
};

// The workspace ("Pellomar7Controller.Workspace"): holds at most one open project.
class IProject : public IUndoable, public ISharedObject {
public:
  // Creates the folder "<folder>/<name>" with "<name>.qvproj" and opens it. flags: 0.
  virtual void CreateProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name, int flags) = 0;
  virtual void OpenProject(const Qel::CUnicodeString& path) = 0;
  virtual bool IsOpen() const = 0;
  // The version of a project file without opening it; a file that is no project raises an error. A project file
  // that holds database objects this program does not make (triggers, views, indexes, tables of another program)
  // is refused here and by OpenProject with ERR_EN_PROJECT_FOREIGN_OBJECTS, none of them run.
  virtual int32_t GetFileVersion(const Qel::CUnicodeString& path) = 0;
  // Removes those objects from the project file, without running any, when the user has said so; what is the
  // program's own stays as it is. A file refused for anything else is left untouched, its error raised.
  virtual void RemoveForeignObjects(const Qel::CUnicodeString& path) = 0;
  virtual void CloseProject() = 0;
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // Path of the project file.
  virtual Qel::CUnicodeString GetPath() const = 0;
  virtual Qel::CUnicodeString GetIdentifier() const = 0;
  // What the project is, in one line for its property page: where it is kept.
  virtual Qel::CUnicodeString GetInfoText() const = 0;
  virtual Qel::CPtr<IProjectProperties> GetProjectProperties() = 0;
  virtual Qel::CPtr<IProjectBatches> GetBatches() = 0;
  virtual Qel::CPtr<IProjectBatches> GetTestBatches() = 0;
  virtual Qel::CPtr<IDocumentTemplatesDB> GetDocumentDefinitions() = 0;
  virtual Qel::CPtr<IBatchTypes> GetBatchTypes() = 0;
  // Opens the project on a processing server that the connection's address names (EngineServer.h), logging in
  // as the connection does. The project's path is then its address.
  virtual void OpenServerProject(IServerConnection* connection) = 0;
  // Copies the open project of this computer to the connection's server as a new project of that name, in one
  // transaction, and answers the new project's address. The open project stays as it is.
  virtual Qel::CUnicodeString UploadToServer(IServerConnection* connection, const Qel::CUnicodeString& name) = 0;
  // Writes a new project file "<folder>/<folder's name>.qvproj" that holds this project's definitions, lists and
  // settings and, of its batches, only the given one (none: no batch), read as one snapshot. The copy is a
  // project of its own (a new identifier); the open project stays as it is. A copy that cannot be written whole
  // leaves nothing behind.
  virtual void SaveCopyWithBatch(const Qel::CUnicodeString& folder, IBatch* batch) = 0;
  // Takes the document definitions and batch types of another project file: its definitions (sections, page
  // templates, blocks, fields, rules, languages, forms) replace this project's definitions of the same name and
  // are added where new; batch types this project lacks are added. One transaction: nothing changes when anything
  // fails. Batches and documents stay as they are. The other file is only read. Progress (percent) and a line per
  // definition and batch type taken go to the callback, which may be null.
  virtual void InstallUpdates(const Qel::CUnicodeString& path, IProcessCallback* callback) = 0;
};

// Registers the classes that the program creates by name. Call once before the first creation (static
// registration would be dropped by the linker from a static library).
void RegisterEngineClasses();

}  // namespace FormsController
