/*
 * Imports a file into a batch as one document, under a key that later tells whether it was
 * committed.
 */
#include "EngineHotFolder.h"
#include "EngineModel.h"
#include "ImageImport.h"

#include <QFileInfo>

namespace FormsController {

namespace {

// A null batch fails the cast and raises the same error as a deleted one.
CBatch* OwnBatch(IBatch* batch) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted() || !IsUIThread()) Qel::GenerateInternalError();
  return own;
}

}  // namespace

bool IsHotFolderFileImported(IBatch* batch, const QString& key) {
  return OwnBatch(batch)->Context()->Store().HotFolderFileCommitted(key);
}

Qel::CPtr<IDocument> ImportHotFolderFile(IBatch* batch, const QString& path, const QString& key) {
  CBatch* own = OwnBatch(batch);
  const CNewImageFile file = ReadImageFile(path);
  const CNewDocument created =
      own->Context()->Store().InsertHotFolderDocument(own->GetId(), QFileInfo(path).completeBaseName(), {file}, key);
  // Id 0 means no document was made, so the batch's list stays untouched.
  if (created.document.id == 0) return nullptr;
  return Qel::CPtr<IDocument>(own->Documents()->AddCommitted(created));
}

}  // namespace FormsController
