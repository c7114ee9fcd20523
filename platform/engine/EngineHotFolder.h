#pragma once
// Files taken from a watched folder into a batch.

#include "EngineObjects.h"

namespace FormsController {

// Whether the project holds a file committed under the key (from any batch: a file goes in once).
bool IsHotFolderFileImported(IBatch* batch, const QString& key);

// Reads the image file and commits it as a new document at the end of the batch (named after the file, one page
// per image) together with the key, in one transaction; the document then shows in the batch. Answers null when
// the key was committed meanwhile (nothing is added). An unreadable file raises its error and commits nothing.
// UI thread.
Qel::CPtr<IDocument> ImportHotFolderFile(IBatch* batch, const QString& path, const QString& key);

}  // namespace FormsController
