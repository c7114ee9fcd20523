#pragma once
// The engine's object model: project, batches, documents, pages, definitions (EngineDefinitions.h), batch types,
// references.

#include "EngineCallbacks.h"
#include "EngineDefinitions.h"
#include "EngineNotify.h"
#include "EngineSync.h"
#include "EngineTasks.h"
#include "EngineUndo.h"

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
enum TPersistentKind { PK_Batch = 2, PK_Document = 3, PK_Page = 4, PK_TemplateNode = 6, PK_TemplateBlock = 11, PK_PageTemplate = 12 };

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
};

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
  // Writes the image in the format the file name's extension names; the original bytes when that is the stored
  // format of a single-image file.
  virtual void SaveImageToFile(const Qel::CUnicodeString& path) const = 0;
};

class IDocument : public IBatchItem, public IPersistentObject, public ISharedObject {
public:
  virtual Qel::CPtr<IDocumentPages> GetPages() = 0;
};

class IBatchDocuments : public INotifySource<ICollectionNotifySink<IDocument>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IDocument> GetAt(int index) const = 0;
  virtual Qel::CPtr<IBatch> GetBatch() const = 0;
  virtual Qel::CPtr<IDocument> AddNew(const Qel::CUnicodeString& name) = 0;
  virtual void DeleteDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) = 0;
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
