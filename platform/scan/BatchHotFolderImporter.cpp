/*
 * Connects the folder watcher to a batch: the watcher asks for a key first and imports only when
 * it is not found.
 */
#include "BatchHotFolderImporter.h"
#include "EngineHotFolder.h"

namespace ScanManager {

CBatchHotFolderImporter::CBatchHotFolderImporter(Qel::CPtr<FormsController::IBatch> batch) : m_batch(std::move(batch)) {
  // Tests the member because the parameter is already moved from.
  if (!m_batch) Qel::GenerateInternalError();
}

bool CBatchHotFolderImporter::IsImported(const QString& key) {
  return FormsController::IsHotFolderFileImported(m_batch.Get(), key);
}

// A Qel::CException passes through to the watcher, which sets the file aside.
void CBatchHotFolderImporter::Import(const QString& path, const QString& key) {
  FormsController::ImportHotFolderFile(m_batch.Get(), path, key);
}

}  // namespace ScanManager
