// A copy of a project with one batch: a whole project of its own with the definitions, lists and settings, the
// kept batch with its documents and images, and nothing of the other batches.

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// A project file bears the name of its folder, so for a folder ending in "For support" the path
// opened is "For support/For support.qvproj". The engine classes are registered first because
// CreateObject finds the workspace by its name.
Qel::CPtr<IProject> OpenCopy(const QString& folder) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> copy = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  copy->OpenProject(QDir(folder).filePath(QDir(folder).dirName() + ".qvproj"));
  return copy;
}

// Counts rows through a SQLite connection of its own, past the engine, so rows that no project
// object shows are counted too. The result stays -1 when the file does not open or the query
// fails, which keeps a failure apart from an empty table.
int CountRows(const QString& path, const QString& table) {
  int count = -1;
  {
    // The inner block ends db and q before removeDatabase runs; Qt wants no open query or
    // connection object left when a connection name is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec("SELECT COUNT(*) FROM " + table) && q.next()) count = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase("count");
  return count;
}

// Morning gets two images and Evening one, each image becoming a document, so the counts alone
// tell which batch a copy holds. The comment on Evening's document shows that document data
// travels with the batch.
struct CTwoBatches : CProjectFixture {
  CTwoBatches() {
    const QString images = QvTest::NewTempDir();
    workspace->GetDocumentDefinitions()->AddNew("Invoice");
    workspace->GetBatchTypes()->AddNew("Daily");
    workspace->GetProjectProperties()->SetPassword("Pass-1");
    morning = workspace->GetBatches()->AddNew("Morning");
    morning->AddImageFiles(
        {WriteImage(images, "a.png", MakeImage(40, 30, 1)), WriteImage(images, "b.png", MakeImage(30, 20, 2))}, nullptr,
        nullptr, nullptr, 0);
    evening = workspace->GetBatches()->AddNew("Evening");
    evening->AddImageFiles({WriteImage(images, "c.png", MakeImage(50, 40, 3))}, nullptr, nullptr, nullptr, 0);
    evening->GetDocuments()->GetAt(0)->SetComment("keep me");
  }
  Qel::CPtr<IBatch> morning, evening;
};

}  // namespace

TEST(EngineProjectCopy, TheCopyHoldsTheKeptBatchAndEverythingButTheOtherBatches) {
  CTwoBatches f;
  const QString folder = QDir(QvTest::NewTempDir()).filePath("For support");
  f.workspace->SaveCopyWithBatch(folder, f.evening.Get());

  // The open project is as it was.
  EXPECT_EQ(f.workspace->GetBatches()->GetCount(), 2);
  EXPECT_EQ(f.morning->GetDocumentCount(), 2);

  Qel::CPtr<IProject> copy = OpenCopy(folder);
  EXPECT_EQ(copy->GetName().Q(), "For support");
  // The copy is a project in its own right, so it must not share the identifier of its source.
  EXPECT_NE(copy->GetIdentifier().Q(), f.workspace->GetIdentifier().Q());
  ASSERT_EQ(copy->GetBatches()->GetCount(), 1);
  Qel::CPtr<IBatch> batch = copy->GetBatches()->GetAt(0);
  EXPECT_EQ(batch->GetName().Q(), "Evening");
  ASSERT_EQ(batch->GetDocumentCount(), 1);
  Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(0);
  EXPECT_EQ(document->GetComment().Q(), "keep me");
  const Qel::CPtr<IPage> original = f.evening->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  EXPECT_EQ(document->GetPages()->GetAt(0)->GetImageData(), original->GetImageData());
  EXPECT_EQ(copy->GetDocumentDefinitions()->GetCount(), 1);
  EXPECT_EQ(copy->GetBatchTypes()->GetCount(), 1);
  EXPECT_TRUE(copy->GetProjectProperties()->CheckPassword("Pass-1"));
  // The path is read while the project is open; the project is then closed before the second
  // connection looks into the file.
  const QString path = copy->GetPath().Q();
  copy->CloseProject();
  // Nothing of the other batch is in the file, not even its images.
  EXPECT_EQ(CountRows(path, "qv_images"), 1);
  EXPECT_EQ(CountRows(path, "qv_documents"), 1);
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath(".For support.qvproj.partial")));
}

TEST(EngineProjectCopy, WithoutABatchTheCopyHasNoBatchesAndTheCopyWorksLikeAnyProject) {
  CTwoBatches f;
  const QString folder = QDir(QvTest::NewTempDir()).filePath("Set-up only");
  f.workspace->SaveCopyWithBatch(folder, nullptr);
  Qel::CPtr<IProject> copy = OpenCopy(folder);
  EXPECT_EQ(copy->GetBatches()->GetCount(), 0);
  EXPECT_EQ(copy->GetTestBatches()->GetCount(), 0);
  EXPECT_EQ(copy->GetDocumentDefinitions()->GetAt(0)->GetName().Q(), "Invoice");
  // New rows in the copy take new keys.
  Qel::CPtr<IBatch> added = copy->GetBatches()->AddNew("New");
  added->GetDocuments()->AddNew("One");
  EXPECT_EQ(added->GetDocumentCount(), 1);
}

TEST(EngineProjectCopy, AnExistingCopyIsRefusedAndLeftAsItWas) {
  CTwoBatches f;
  const QString folder = QDir(QvTest::NewTempDir()).filePath("Copy");
  f.workspace->SaveCopyWithBatch(folder, f.morning.Get());
  const QString path = QDir(folder).filePath("Copy.qvproj");
  // The whole file is compared byte by byte at the end, so a refusal that had already written
  // something would show.
  const QByteArray before = ReadBytes(path);
  try {
    f.workspace->SaveCopyWithBatch(folder, f.evening.Get());
    // Reached when nothing was thrown; without it a copy that overwrote the first would pass the
    // try block unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_PROJECT_EXISTS");
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(EngineProjectCopy, ADeletedBatchCannotBeCopied) {
  CTwoBatches f;
  // The reference keeps the batch object alive after its deletion, so there is still something to
  // hand to SaveCopyWithBatch.
  Qel::CPtr<IBatch> gone = f.morning;
  f.workspace->GetBatches()->DeleteBatch(gone.Get());
  const QString folder = QDir(QvTest::NewTempDir()).filePath("Gone");
  EXPECT_THROW(f.workspace->SaveCopyWithBatch(folder, gone.Get()), Qel::CException);
  // The refusal has to come without leaving a project file behind in the target folder.
  EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("Gone.qvproj")));
}

}  // namespace QV_FILE_NS
