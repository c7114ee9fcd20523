// Storage of the keys of files taken from watched folders, committed with the files' pages.

#include "ProjectStore.h"

#include <QDateTime>
#include <QSqlQuery>

namespace FormsController {

void CHotFolderSchema::CreateTables(CSqlProjectStore& store) {
  // No reference to the document: the document may be deleted later, the file still went in.
  store.Exec(
      "CREATE TABLE qv_hot_folder_files (file_key TEXT PRIMARY KEY, document_id INTEGER NOT NULL, "
      "committed TEXT NOT NULL)");
}

CNewDocument CSqlProjectStore::InsertHotFolderDocument(int64_t batchId, const QString& name,
                                                       const std::vector<CNewImageFile>& files, const QString& key) {
  CTransaction t(*this);
  // Another watcher of the same folder may have taken the file meanwhile: then nothing is added.
  if (Exec("SELECT 1 FROM qv_hot_folder_files WHERE file_key = ?", {key}).next()) return {};
  CNewDocument result = InsertDocumentRows(batchId, name, files);
  Exec("INSERT INTO qv_hot_folder_files (file_key, document_id, committed) VALUES (?, ?, ?)",
       {key, qlonglong(result.document.id), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
  t.Commit();
  return result;
}

bool CSqlProjectStore::HotFolderFileCommitted(const QString& key) {
  return Exec("SELECT 1 FROM qv_hot_folder_files WHERE file_key = ?", {key}).next();
}

}  // namespace FormsController
