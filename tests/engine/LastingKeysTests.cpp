// Keys of deleted rows are never given again, in new and in upgraded project files: references to a deleted
// object find nothing afterwards. Undo steps keep the images they need even when the batch of their originals goes.

#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "ProjectStore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Runs statements on a connection of its own, as another program would.
QVariantList Query(const QString& path, const QString& sql) {
  QVariantList values;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lasting-keys");
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next()) values << q.value(0);
    db.close();
  }
  QSqlDatabase::removeDatabase("lasting-keys");
  return values;
}

Qel::CPtr<IDocument> AddDocument(IBatch* batch, const QString& folder, int seed) {
  Qel::CArray<Qel::CPtr<IPage>> pages;
  batch->AddImageFiles({WriteImage(folder, QStringLiteral("p%1.png").arg(seed), MakeImage(40, 30, seed))}, &pages,
                       nullptr, nullptr, 0);
  return pages[0]->GetDocument();
}

// What the references taken before a deletion find afterwards: nothing, also once something new was made.
struct CDeleted {
  int64_t batch = 0, document = 0, page = 0, definition = 0;
  Qel::CPtr<IPersistentReference> batchRef, documentRef, pageRef;
};

// Deletes the newest batch, document, page and definition of the project and makes new ones in their place.
CDeleted DeleteNewestAndMakeAgain(IProject* workspace, const QString& folder, int seed) {
  CDeleted gone;
  Qel::CPtr<IProjectBatches> batches = workspace->GetBatches();
  Qel::CPtr<IBatch> keeper = batches->GetAt(0);
  Qel::CPtr<IBatch> spare = batches->AddNew("Spare");
  Qel::CPtr<IDocument> document = AddDocument(keeper.Get(), folder, seed);
  Qel::CPtr<IPage> page = document->GetPages()->GetAt(0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Passing");
  gone = {spare->GetId(),        document->GetId(),        page->GetId(),       definition->GetId(),
          spare->GetReference(), document->GetReference(), page->GetReference()};
  keeper->GetDocuments()->DeleteDocuments({document});
  batches->DeleteBatch(spare.Get());
  workspace->GetDocumentDefinitions()->DeleteTemplates({definition});
  workspace->GetUndoStack()->Clear();

  Qel::CPtr<IBatch> newBatch = batches->AddNew("Next");
  Qel::CPtr<IDocument> newDocument = AddDocument(keeper.Get(), folder, seed + 1);
  Qel::CPtr<IDocumentTemplate> newDefinition = workspace->GetDocumentDefinitions()->AddNew("Next");
  EXPECT_GT(newBatch->GetId(), gone.batch);
  EXPECT_GT(newDocument->GetId(), gone.document);
  EXPECT_GT(newDocument->GetPages()->GetAt(0)->GetId(), gone.page);
  EXPECT_GT(newDefinition->GetId(), gone.definition);
  for (const auto& reference : {gone.batchRef, gone.documentRef, gone.pageRef})
    EXPECT_FALSE(reference->Resolve(workspace)) << "kind " << reference->GetKind();
  return gone;
}

TEST(LastingKeys, KeysOfDeletedRowsAreNeverGivenAgainAlsoAfterReopening) {
  CProjectFixture f;
  f.workspace->GetBatches()->AddNew("Keeper");
  const QString path = f.workspace->GetPath().Q();
  DeleteNewestAndMakeAgain(f.workspace.Get(), f.folder, 10);
  // The last key given is kept in the file, not only by this connection.
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  DeleteNewestAndMakeAgain(f.workspace.Get(), f.folder, 20);
}

TEST(LastingKeys, AnUpgradedFileGivesNoKeyOfARowDeletedBeforeTheUpgrade) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IDocument> kept = AddDocument(batch.Get(), f.folder, 1);
  Qel::CPtr<IDocument> last = AddDocument(batch.Get(), f.folder, 2);
  const int64_t keptPage = kept->GetPages()->GetAt(0)->GetId();
  const int64_t lastPage = last->GetPages()->GetAt(0)->GetId();
  // Where the last page lay on its template, kept by page key alone, outlives the page.
  StorePageRegistration(last->GetPages()->GetAt(0).Get(), QTransform::fromTranslate(3, 4));
  batch->GetDocuments()->DeleteDocuments({last});
  const QString path = f.workspace->GetPath().Q();
  kept.Release();
  last.Release();
  batch.Release();
  f.workspace->CloseProject();
  // The file as the step before this one left it: keys SQLite gives again.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("PRAGMA foreign_keys=OFF"));
    for (const char* table : {"qv_batches", "qv_named", "qv_images", "qv_documents", "qv_pages", "qv_registration",
                              "qv_field_values", "qv_document_nodes"}) {
      ASSERT_TRUE(q.exec(QString("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)) && q.next());
      QString sql = q.value(0).toString();
      ASSERT_TRUE(sql.contains("id INTEGER PRIMARY KEY AUTOINCREMENT")) << table;
      sql.replace("id INTEGER PRIMARY KEY AUTOINCREMENT", "id INTEGER PRIMARY KEY");
      QStringList indexes;
      ASSERT_TRUE(q.exec(QString("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' AND sql "
                                 "IS NOT NULL")
                             .arg(table)));
      while (q.next()) indexes << q.value(0).toString();
      // Renaming would carry the other tables' references along: the rows go through a table of their own.
      ASSERT_TRUE(q.exec(QString("CREATE TABLE old_rows AS SELECT * FROM %1").arg(table)));
      ASSERT_TRUE(q.exec(QString("DROP TABLE %1").arg(table)));
      ASSERT_TRUE(q.exec(sql));
      ASSERT_TRUE(q.exec(QString("INSERT INTO %1 SELECT * FROM old_rows").arg(table)));
      ASSERT_TRUE(q.exec("DROP TABLE old_rows"));
      for (const QString& index : indexes) ASSERT_TRUE(q.exec(index)) << index.toStdString();
      ASSERT_TRUE(q.exec(QString("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(table)));
    }
    ASSERT_TRUE(q.exec("ALTER TABLE qv_template_nodes DROP COLUMN data_type_params"));
    ASSERT_TRUE(q.exec("UPDATE qv_meta SET value = '15' WHERE key = 'schema_version'"));
    // SQLite's own choice for the next page: the deleted page's key.
    ASSERT_TRUE(q.exec("SELECT MAX(id) + 1 FROM qv_pages") && q.next());
    ASSERT_EQ(q.value(0).toLongLong(), lastPage);
    db.close();
  }
  QSqlDatabase::removeDatabase("older");

  f.workspace->OpenProject(path);
  batch = f.workspace->GetBatches()->GetAt(0);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetId(), keptPage);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32),
            MakeImage(40, 30, 1));
  Qel::CPtr<IDocument> next = AddDocument(batch.Get(), f.folder, 3);
  Qel::CPtr<IPage> page = next->GetPages()->GetAt(0);
  EXPECT_GT(page->GetId(), lastPage) << "the deleted page's registration would be this page's";
  EXPECT_TRUE(LoadPageRegistration(page.Get()).isEmpty());
  next.Release();
  page.Release();
  batch.Release();
  f.workspace->CloseProject();
  EXPECT_EQ(Query(path, "SELECT value FROM qv_meta WHERE key = 'schema_version'").value(0).toString(),
            QString::number(CSqliteProjectStore::SchemaVersion));
  EXPECT_TRUE(Query(path, "PRAGMA foreign_key_check").isEmpty());
  // Tables keyed by another table's key (definitions, profiles, registrations by page) keep that key.
  EXPECT_EQ(Query(path,
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%id INTEGER PRIMARY KEY%' "
                  "AND sql NOT LIKE '%AUTOINCREMENT%' ORDER BY name"),
            (QVariantList{"qv_definitions", "qv_import_profiles", "qv_page_registrations"}));
}

// The images an undo step names stay while the step is there, whoever deletes the last page naming them.
TEST(UndoKeepsImages, ACopyDeletedBeforeItsOriginalsBatchComesBackWithItsPagesAlsoAfterReopening) {
  CProjectFixture f;
  const QString path = f.workspace->GetPath().Q();
  Qel::CPtr<IProjectBatches> batches = f.workspace->GetBatches();
  Qel::CPtr<IBatch> a = batches->AddNew("A"), b = batches->AddNew("B");
  Qel::CPtr<IDocument> original = AddDocument(a.Get(), f.folder, 7);
  b->CopyDocuments({original}, 0, nullptr, nullptr);
  ASSERT_EQ(b->GetDocuments()->GetCount(), 1);
  b->GetDocuments()->DeleteDocuments({b->GetDocuments()->GetAt(0)});
  original.Release();
  batches->DeleteBatch(a.Get());
  a.Release();
  Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
  auto copyImage = [&] {
    return b->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32);
  };
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  ASSERT_EQ(b->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(copyImage(), MakeImage(40, 30, 7));
  // Redo deletes the copy again; its undo needs the image as much.
  undo->Redo();
  EXPECT_EQ(b->GetDocuments()->GetCount(), 0);
  undo->Undo();
  ASSERT_EQ(b->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(copyImage(), MakeImage(40, 30, 7));

  b.Release();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  b = f.workspace->GetBatches()->GetAt(0);
  ASSERT_EQ(b->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(copyImage(), MakeImage(40, 30, 7));

  // Once no step is left that could bring the copy back, its image goes with the project's closing.
  b->GetDocuments()->DeleteDocuments({b->GetDocuments()->GetAt(0)});
  b.Release();
  f.workspace->CloseProject();
  EXPECT_EQ(Query(path, "SELECT COUNT(*) FROM qv_images").value(0).toInt(), 0);
}

}  // namespace

}  // namespace QV_FILE_NS
