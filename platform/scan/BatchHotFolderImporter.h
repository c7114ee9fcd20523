#pragma once
// The watched folder's files go into a batch of the open project.

#include "EngineObjects.h"
#include "HotFolder.h"

namespace ScanManager {

// Each file becomes a document at the end of the batch, committed with the file's key in one transaction, so
// that after a stop between the commit and the move the watcher moves the file without importing it again.
// Polled on the UI thread, like every change of the batch.
class CBatchHotFolderImporter : public IHotFolderImporter {
public:
  explicit CBatchHotFolderImporter(Qel::CPtr<FormsController::IBatch> batch);
  bool IsImported(const QString& key) override;
  void Import(const QString& path, const QString& key) override;

private:
  Qel::CPtr<FormsController::IBatch> m_batch;
};

}  // namespace ScanManager
