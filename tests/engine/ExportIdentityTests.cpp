// A document's identity in export targets: its own, given when it is made, kept by the copies of its project file for
// the documents they share and by an undone deletion, new for every document made later (a copy of a document too);
// a document of a file from before there were such identities keeps its number as its identity.

#include "EngineExport.h"
#include "EngineTestSupport.h"
#include "ProjectStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <set>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

Qel::CArray<Qel::CPtr<IDocument>> DocumentsOf(IBatch& batch) {
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < batch.GetDocuments()->GetCount(); ++i) documents.Add(batch.GetDocuments()->GetAt(i));
  return documents;
}

std::vector<int64_t> IdentitiesOf(IBatch& batch) {
  std::vector<int64_t> numbers;
  for (const CExportIdentity& identity : ReadExportIdentities(&batch, DocumentsOf(batch))) {
    EXPECT_TRUE(identity.own);
    EXPECT_GE(identity.number, int64_t(1) << 40) << "far above any number a document was given";
    numbers.push_back(identity.number);
  }
  return numbers;
}

void Exec(const QString& path, const QStringList& statements) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "identities");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    for (const QString& sql : statements) {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("identities");
}

}  // namespace

TEST(ExportIdentity, IsTheDocumentsOwnKeptByCopiesOfTheFileAndNewForEveryDocumentMadeLater) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  for (const char* name : {"Doc 1", "Doc 2", "Doc 3"}) batch->GetDocuments()->AddNew(name);
  const std::vector<int64_t> made = IdentitiesOf(*batch);
  EXPECT_EQ(std::set<int64_t>(made.begin(), made.end()).size(), 3u);

  // A copy of a document is a document of its own; a deletion undone brings the document back as it was.
  batch->CopyDocuments({batch->GetDocuments()->GetAt(0)}, 0, nullptr, nullptr);
  const std::vector<int64_t> withCopy = IdentitiesOf(*batch);
  ASSERT_EQ(withCopy.size(), 4u);
  EXPECT_EQ(std::vector<int64_t>(withCopy.begin(), withCopy.begin() + 3), made);
  EXPECT_EQ(std::set<int64_t>(withCopy.begin(), withCopy.end()).size(), 4u);
  batch->GetDocuments()->DeleteDocuments({batch->GetDocuments()->GetAt(1)});
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(IdentitiesOf(*batch), withCopy);

  // A copy of the file: the documents it shares keep their identities; those each copy makes afterwards (of the same
  // numbers) have identities of their own.
  const QString path = f.workspace->GetPath().Q();
  batch.Release();
  f.workspace->CloseProject();
  const QString copy = QvTest::NewTempDir() + "/Copy.qvproj";
  ASSERT_TRUE(QFile::copy(path, copy));
  f.workspace->OpenProject(path);
  batch = f.workspace->GetBatches()->GetAt(0);
  const auto other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->OpenProject(Qel::CUnicodeString(copy));
  const Qel::CPtr<IBatch> otherBatch = other->GetBatches()->GetAt(0);
  EXPECT_EQ(IdentitiesOf(*otherBatch), withCopy);
  const Qel::CPtr<IDocument> here = batch->GetDocuments()->AddNew("Later");
  const Qel::CPtr<IDocument> there = otherBatch->GetDocuments()->AddNew("Later");
  ASSERT_EQ(here->GetId(), there->GetId());
  EXPECT_NE(IdentitiesOf(*batch).back(), IdentitiesOf(*otherBatch).back());
  other->CloseProject();
}

// A file of the schema before identities: brought up to date as it is opened, its documents keep their numbers as
// their identities (the targets they went to know them so), and a document made afterwards gets one of its own.
TEST(ExportIdentity, ADocumentOfAnEarlierFileKeepsItsNumberAndALaterOneGetsItsOwn) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  for (const char* name : {"Doc 1", "Doc 2"}) batch->GetDocuments()->AddNew(name);
  const QString path = f.workspace->GetPath().Q();
  batch.Release();
  f.workspace->CloseProject();
  Exec(path, {"ALTER TABLE qv_documents DROP COLUMN export_key", "ALTER TABLE qv_documents DROP COLUMN export_run",
              QStringLiteral("UPDATE qv_meta SET value = '%1' WHERE key = 'schema_version'")
                  .arg(CSqliteProjectStore::SchemaVersion - 1)});
  f.workspace->OpenProject(path);
  batch = f.workspace->GetBatches()->GetAt(0);
  const std::vector<CExportIdentity> earlier = ReadExportIdentities(batch.Get(), DocumentsOf(*batch));
  ASSERT_EQ(earlier.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(earlier[size_t(i)].own);
    EXPECT_EQ(earlier[size_t(i)].number, batch->GetDocuments()->GetAt(i)->GetId());
  }
  const Qel::CPtr<IDocument> later = batch->GetDocuments()->AddNew("Later");
  const CExportIdentity identity = ReadExportIdentities(batch.Get(), {later}).at(0);
  EXPECT_TRUE(identity.own);
  EXPECT_NE(identity.number, later->GetId());
  // Found by its identity, as a target's ledger names it.
  const std::vector<CIdentifiedDocument> found =
      FindExportIdentities(batch.Get(), {earlier[0].number, identity.number, 999});
  ASSERT_EQ(found.size(), 2u);
  std::set<int64_t> documents;
  for (const CIdentifiedDocument& one : found) documents.insert(one.document);
  EXPECT_EQ(documents, (std::set<int64_t>{batch->GetDocuments()->GetAt(0)->GetId(), later->GetId()}));
}

}  // namespace QV_FILE_NS
