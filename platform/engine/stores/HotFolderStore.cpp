// Storage of the keys of files taken from watched folders, committed with the files' pages.

#include "ProjectStore.h"
#include "QelError.h"

#include <QDateTime>
#include <QSqlQuery>

namespace FormsController {

void CHotFolderSchema::CreateTables(CSqlProjectStore& store) {
  // No reference to the document: the document may be deleted later, the file still went in.
  store.Exec(
      "CREATE TABLE qv_hot_folder_files (file_key TEXT PRIMARY KEY, document_id INTEGER NOT NULL, "
      "committed TEXT NOT NULL)");
}

void CDocumentBarcodeSchema::CreateTables(CSqlProjectStore& store) {
  store.Exec("ALTER TABLE qv_documents ADD COLUMN barcode TEXT NOT NULL DEFAULT ''");
}

CNewDocument CSqlProjectStore::InsertHotFolderDocument(int64_t batchId, const QString& name,
                                                       const std::vector<CNewImageFile>& files, const QString& key) {
  const std::vector<CNewDocument> created = InsertHotFolderDocuments(batchId, {{name, files, {}}}, key);
  return created.empty() ? CNewDocument{} : created.front();
}

std::vector<CNewDocument> CSqlProjectStore::InsertHotFolderDocuments(int64_t batchId,
                                                                     const std::vector<CFolderDocument>& documents,
                                                                     const QString& key) {
  const CContentHold hold(*this, 'B', batchId);
  CTransaction t(*this);
  // Another watcher of the same folder may have taken the file meanwhile: then nothing is added. A file of
  // dropped separator pages only gives no document, and its key still goes in (document 0).
  if (Exec("SELECT 1 FROM qv_hot_folder_files WHERE file_key = ?", {key}).next()) return {};
  std::vector<CNewDocument> result;
  for (const CFolderDocument& document : documents) {
    result.push_back(InsertDocumentRows(batchId, document.name, document.files));
    if (!document.barcode.isEmpty())
      Exec("UPDATE qv_documents SET barcode = ? WHERE id = ?",
           {document.barcode, qlonglong(result.back().document.id)});
  }
  Exec("INSERT INTO qv_hot_folder_files (file_key, document_id, committed) VALUES (?, ?, ?)",
       {key, qlonglong(result.empty() ? 0 : result.front().document.id),
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
  t.Commit();
  return result;
}

bool CSqlProjectStore::HotFolderFileCommitted(const QString& key) {
  return Exec("SELECT 1 FROM qv_hot_folder_files WHERE file_key = ?", {key}).next();
}

}  // namespace FormsController

namespace FormsController {

void CImportProfileSchema::CreateTables(CSqlProjectStore& store) {
  store.Exec(
      "CREATE TABLE qv_import_profiles (id INTEGER PRIMARY KEY REFERENCES qv_named(id), settings BLOB NOT NULL)");
}

std::map<int64_t, QByteArray> CSqlProjectStore::LoadImportProfileSettings() {
  std::map<int64_t, QByteArray> settings;
  QSqlQuery q = Exec("SELECT id, settings FROM qv_import_profiles");
  while (q.next()) settings[q.value(0).toLongLong()] = q.value(1).toByteArray();
  return settings;
}

CNamedRow CSqlProjectStore::InsertImportProfile(const QString& name, const QString& identity,
                                                const QByteArray& settings) {
  CTransaction t(*this);
  QSqlQuery q = Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = ?",
                     {static_cast<int>(TNamedList::ImportProfiles)});
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  q.finish();
  CNamedRow row{0, name, identity};
  row.id = InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (?, ?, ?, ?)",
                              {static_cast<int>(TNamedList::ImportProfiles), name, identity, position});
  Exec("INSERT INTO qv_import_profiles (id, settings) VALUES (?, ?)", {qlonglong(row.id), settings});
  t.Commit();
  return row;
}

void CSqlProjectStore::SaveImportProfileSettings(int64_t id, const QByteArray& settings) {
  CTransaction t(*this);
  // A profile made before its settings were kept has no row yet.
  if (Exec("UPDATE qv_import_profiles SET settings = ? WHERE id = ?", {settings, qlonglong(id)}).numRowsAffected() == 0)
    Exec("INSERT INTO qv_import_profiles (id, settings) VALUES (?, ?)", {qlonglong(id), settings});
  t.Commit();
}

}  // namespace FormsController
