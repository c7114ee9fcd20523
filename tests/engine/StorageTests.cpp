// Projects are created, closed and opened again with everything in them; damaged files are refused untouched, a
// damaged page is named and left as it is, and database objects of another program in a file are never run.

#include "EngineTestSupport.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

QString ProjectPath(const QString& folder) { return QDir(folder).filePath("Invoices/Invoices.qvproj"); }

Qel::CPtr<IProject> NewWorkspace() {
  RegisterEngineClasses();
  return Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
}

}  // namespace

TEST(EngineStorage, CreateCloseReopenKeepsBatchesDocumentsPagesNamesAndImages) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  const QImage a = MakeImage(40, 30, 1), b = MakeImage(35, 25, 2), c = MakeImage(20, 20, 3), d = MakeImage(22, 18, 4);
  const QString png = WriteImage(images, "a.png", a);
  const QString bmp = WriteImage(images, "b.bmp", b);
  const QString tiff = WriteMultiPageTiff(images, "c.tiff", {c, d});
  const QString jpeg = WriteImage(images, "d.jpg", MakeImage(30, 30, 5));

  ASSERT_TRUE(f.workspace->IsOpen());
  const QString identifier = f.workspace->GetIdentifier();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Morning");
  f.workspace->GetTestBatches()->AddNew("Trial");
  Qel::CArray<Qel::CPtr<IPage>> added;
  batch->AddImageFiles({png, bmp, tiff, jpeg}, &added, nullptr, nullptr, 0);
  ASSERT_EQ(added.GetSize(), 5);
  batch->GetDocuments()->GetAt(0)->SetName("First");
  Qel::CPtr<IPersistentReference> pageRef = batch->GetDocuments()->GetAt(2)->GetPages()->GetAt(1)->GetReference();
  Qel::CPtr<IPersistentReference> docRef = batch->GetDocuments()->GetAt(1)->GetReference();
  f.workspace->CloseProject();
  EXPECT_FALSE(f.workspace->IsOpen());
  EXPECT_TRUE(batch->GetOwner().IsNull());
  EXPECT_TRUE(pageRef->Resolve(f.workspace.Get()).IsNull());

  Qel::CPtr<IProject> reopened = NewWorkspace();
  EXPECT_EQ(reopened->GetFileVersion(ProjectPath(f.folder)), CurrentProjectFileVersion);
  reopened->OpenProject(ProjectPath(f.folder));
  EXPECT_EQ(reopened->GetIdentifier().Q(), identifier);
  EXPECT_EQ(reopened->GetName().Q(), "Invoices");
  ASSERT_EQ(reopened->GetBatches()->GetCount(), 1);
  ASSERT_EQ(reopened->GetTestBatches()->GetCount(), 1);
  EXPECT_EQ(reopened->GetTestBatches()->GetAt(0)->GetName().Q(), "Trial");
  Qel::CPtr<IBatch> again = reopened->GetBatches()->GetAt(0);
  EXPECT_EQ(again->GetName().Q(), "Morning");
  Qel::CPtr<IBatchDocuments> docs = again->GetDocuments();
  ASSERT_EQ(docs->GetCount(), 4);
  const QStringList names{"First", "b", "c", "d"};
  const int pages[] = {1, 1, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(docs->GetAt(i)->GetName().Q(), names[i]);
    EXPECT_EQ(docs->GetAt(i)->GetPageCount(), pages[i]);
    EXPECT_EQ(docs->GetAt(i)->GetIndex(), i);
  }
  // Original bytes are kept; decoded pixels match what was written (lossless formats).
  Qel::CPtr<IPage> first = docs->GetAt(0)->GetPages()->GetAt(0);
  EXPECT_EQ(first->GetImageData(), ReadBytes(png));
  EXPECT_EQ(first->GetImageFormat().Q(), "png");
  EXPECT_EQ(first->GetImage().convertToFormat(QImage::Format_RGB32), a);
  EXPECT_EQ(docs->GetAt(1)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32), b);
  EXPECT_EQ(docs->GetAt(2)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32), c);
  EXPECT_EQ(docs->GetAt(2)->GetPages()->GetAt(1)->GetImage().convertToFormat(QImage::Format_RGB32), d);
  EXPECT_EQ(docs->GetAt(2)->GetPages()->GetAt(1)->GetImageSize(), d.size());
  EXPECT_EQ(docs->GetAt(3)->GetPages()->GetAt(0)->GetImageFormat().Q(), "jpeg");

  // References resolve in their own project after reopening.
  Qel::CPtr<Qel::IObject> page = pageRef->Resolve(reopened.Get());
  ASSERT_FALSE(page.IsNull());
  EXPECT_EQ(page.Get(), static_cast<Qel::IObject*>(docs->GetAt(2)->GetPages()->GetAt(1).Get()));
  EXPECT_EQ(pageRef->GetKind(), PK_Page);
  EXPECT_EQ(docRef->Resolve(reopened.Get()).Get(), static_cast<Qel::IObject*>(docs->GetAt(1).Get()));

  // Saving a page writes the original bytes when the format is kept, a converted image otherwise.
  const QString saved = QDir(QvTest::NewTempDir()).filePath("first.png");
  first->SaveImageToFile(saved);
  EXPECT_EQ(ReadBytes(saved), ReadBytes(png));
  const QString converted = QDir(QvTest::NewTempDir()).filePath("second.png");
  docs->GetAt(2)->GetPages()->GetAt(1)->SaveImageToFile(converted);
  EXPECT_EQ(QImage(converted).convertToFormat(QImage::Format_RGB32), d);
  reopened->CloseProject();
}

TEST(EngineStorage, ReferencesDoNotResolveInAnotherProjectAndSurviveAnArchive) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  batch->AddImageFiles({WriteImage(images, "x.png", MakeImage(10, 10, 1))}, nullptr, nullptr, nullptr, 0);
  Qel::CPtr<IPersistentReference> ref = batch->GetDocuments()->GetAt(0)->GetReference();

  Qel::CMemoryFile memory;
  {
    Qel::CArchive out(&memory, Qel::CArchive::store);
    out.WriteObject(ref.Get());
    out.Close();
  }
  memory.SeekToBegin();
  Qel::CArchive in(&memory, Qel::CArchive::load);
  Qel::CPtr<IPersistentReference> read = Qel::CheckedCast<IPersistentReference>(in.ReadObject());
  EXPECT_EQ(read->GetKind(), PK_Document);
  EXPECT_EQ(read->GetProjectIdentifier(), f.workspace->GetIdentifier());
  EXPECT_EQ(read->Resolve(f.workspace.Get()).Get(), static_cast<Qel::IObject*>(batch->GetDocuments()->GetAt(0).Get()));

  CProjectFixture other;
  EXPECT_TRUE(read->Resolve(other.workspace.Get()).IsNull());

  batch->GetDocuments()->DeleteDocuments({batch->GetDocuments()->GetAt(0)});
  EXPECT_TRUE(read->Resolve(f.workspace.Get()).IsNull());
}

namespace {

struct CDamage {
  const char* name;
  std::function<void(const QString& path)> apply;
  const char* key;
};

void Truncate(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(size));
}

void Overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.seek(at);
  file.write(bytes);
}

}  // namespace

TEST(EngineStorage, DamagedForeignOrTruncatedFilesAreRefusedAndLeftUnchanged) {
  const std::vector<CDamage> cases = {
      {"empty", [](const QString& p) { Truncate(p, 0); }, "ERR_EN_NOT_A_PROJECT_FILE"},
      {"text",
       [](const QString& p) {
         Truncate(p, 0);
         Overwrite(p, 0, "just some text, not a project\n");
       },
       "ERR_EN_NOT_A_PROJECT_FILE"},
      {"cut in the header", [](const QString& p) { Truncate(p, 60); }, "ERR_EN_PROJECT_FILE_DAMAGED"},
      {"cut in half", [](const QString& p) { Truncate(p, QFileInfo(p).size() / 2); }, "ERR_EN_PROJECT_FILE_DAMAGED"},
      {"schema page overwritten", [](const QString& p) { Overwrite(p, 100, QByteArray(3000, '\x5a')); },
       "ERR_EN_PROJECT_FILE_DAMAGED"},
      {"foreign database",
       [](const QString& p) {
         QFile::remove(p);
         {
           QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
           db.setDatabaseName(p);
           ASSERT_TRUE(db.open());
           QSqlQuery(db).exec("CREATE TABLE addresses (name TEXT)");
           db.close();
         }
         QSqlDatabase::removeDatabase("foreign");
       },
       "ERR_EN_NOT_A_PROJECT_FILE"},
  };
  for (const CDamage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const QString folder = QvTest::NewTempDir();
    {
      Qel::CPtr<IProject> w = NewWorkspace();
      w->CreateProject(folder, "Invoices", 0);
      Qel::CPtr<IBatch> batch = w->GetBatches()->AddNew("B");
      for (int i = 0; i < 30; ++i) batch->GetDocuments()->AddNew(QString("Document %1").arg(i));
      w->CloseProject();
    }
    const QString path = ProjectPath(folder);
    damage.apply(path);
    const QByteArray before = ReadBytes(path);
    Qel::CPtr<IProject> w = NewWorkspace();
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (attempt == 0)
          w->OpenProject(path);
        else
          w->GetFileVersion(path);
        ADD_FAILURE() << "no error";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key().Q(), damage.key);
      }
    }
    EXPECT_FALSE(w->IsOpen());
    EXPECT_EQ(ReadBytes(path), before);
    // Project files say WAL in their header; still nothing may appear beside a file that was refused.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + "-shm"));
  }
}

TEST(EngineStorage, MissingFileAndNewerSchemaAreClearErrors) {
  Qel::CPtr<IProject> w = NewWorkspace();
  try {
    w->OpenProject(QDir(QvTest::NewTempDir()).filePath("none.qvproj"));
    ADD_FAILURE();
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_PROJECT_FILE_NOT_FOUND");
  }
  const QString folder = QvTest::NewTempDir();
  w->CreateProject(folder, "Invoices", 0);
  w->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bump");
    db.setDatabaseName(ProjectPath(folder));
    ASSERT_TRUE(db.open());
    QSqlQuery(db).exec("UPDATE qv_meta SET value = '655364' WHERE key = 'file_version'");
    db.close();
  }
  QSqlDatabase::removeDatabase("bump");
  EXPECT_EQ(w->GetFileVersion(ProjectPath(folder)), 655364);
  const QByteArray before = ReadBytes(ProjectPath(folder));
  try {
    w->OpenProject(ProjectPath(folder));
    ADD_FAILURE();
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_PROJECT_VERSION_UNSUPPORTED");
  }
  EXPECT_EQ(ReadBytes(ProjectPath(folder)), before);
}

TEST(EngineStorage, PasswordIsKeptAsASaltedHash) {
  CProjectFixture f;
  Qel::CPtr<IProjectProperties> properties = f.workspace->GetProjectProperties();
  EXPECT_FALSE(properties->HasPassword());
  properties->SetPassword("s3cret-Pass");
  EXPECT_TRUE(properties->CheckPassword("s3cret-Pass"));
  EXPECT_FALSE(properties->CheckPassword("s3cret-pass"));
  f.workspace->CloseProject();
  EXPECT_FALSE(ReadBytes(ProjectPath(f.folder)).contains("s3cret-Pass"));
  QByteArray wal =
      QFile::exists(ProjectPath(f.folder) + "-wal") ? ReadBytes(ProjectPath(f.folder) + "-wal") : QByteArray();
  EXPECT_FALSE(wal.contains("s3cret-Pass"));
  f.workspace->OpenProject(ProjectPath(f.folder));
  EXPECT_TRUE(f.workspace->GetProjectProperties()->CheckPassword("s3cret-Pass"));
  f.workspace->GetProjectProperties()->SetPassword("");
  EXPECT_FALSE(f.workspace->GetProjectProperties()->HasPassword());
}

TEST(EngineStorage, NamedListsSurviveReopening) {
  CProjectFixture f;
  f.workspace->GetDocumentDefinitions()->AddNew("Invoice");
  f.workspace->GetBatchTypes()->AddNew("Daily");
  f.workspace->GetProjectProperties()->GetImportProfiles()->AddNew("Scanner folder");
  const QString identity = f.workspace->GetDocumentDefinitions()->GetAt(0)->GetIdentity();
  f.workspace->CloseProject();
  f.workspace->OpenProject(ProjectPath(f.folder));
  ASSERT_EQ(f.workspace->GetDocumentDefinitions()->GetCount(), 1);
  EXPECT_EQ(f.workspace->GetDocumentDefinitions()->GetAt(0)->GetName().Q(), "Invoice");
  EXPECT_EQ(f.workspace->GetDocumentDefinitions()->GetAt(0)->GetIdentity().Q(), identity);
  EXPECT_EQ(f.workspace->GetBatchTypes()->GetAt(0)->GetName().Q(), "Daily");
  EXPECT_EQ(f.workspace->GetProjectProperties()->GetImportProfiles()->GetAt(0)->GetName().Q(), "Scanner folder");
}

// A reader for another thread sees what the project's connection committed, reads while that connection writes,
// and is not offered while the connection holds changes it alone can see.
TEST(EngineStorage, ASideReaderReadsCommittedRowsBesideTheWriterAndIsNotOfferedInsideATransaction) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath("Side.qvproj");
  std::unique_ptr<CSqliteProjectStore> store = CSqliteProjectStore::Create(path, "Side", "{side}");
  store->Exec("INSERT INTO qv_meta (key, value) VALUES ('side-a', '1')");
  auto maker = store->SideReaderMaker();
  ASSERT_TRUE(maker);
  std::unique_ptr<CSqlProjectStore::CSideReader> reader;
  std::thread([&] { reader = maker(); }).join();
  auto countOf = [&](const char* key) {
    int64_t count = -1;
    std::thread([&] {
      reader->ReadRows(QString("SELECT count(*) FROM qv_meta WHERE key = '%1' AND ? = 7").arg(key), {7},
                       [&](const CSqlProjectStore::CDirectRow& row) { count = row.Integer(0); });
    }).join();
    return count;
  };
  EXPECT_EQ(countOf("side-a"), 1);
  {
    CSqlProjectStore::CTransaction transaction(*store);
    store->Exec("INSERT INTO qv_meta (key, value) VALUES ('side-b', '2')");
    EXPECT_FALSE(store->SideReaderMaker());
    // Beside the open write: no wait, and none of what is not committed.
    EXPECT_EQ(countOf("side-b"), 0);
    EXPECT_EQ(countOf("side-a"), 1);
    transaction.Commit();
  }
  EXPECT_TRUE(store->SideReaderMaker());
  EXPECT_EQ(countOf("side-b"), 1);
  // A statement the database refuses is the project's error, not a crash of the reading thread.
  bool refused = false;
  std::thread([&] {
    try {
      reader->ReadRows("SELECT nothing FROM no_such_table WHERE ? = 1", {1},
                       [](const CSqlProjectStore::CDirectRow&) {});
    } catch (const Qel::CError& e) {
      refused = e.GetMessageText().Q().contains("Side.qvproj");
    }
  }).join();
  EXPECT_TRUE(refused);
  reader.reset();
}

namespace {

// Runs statements on a project file through a connection of its own, as another program would.
void ExecOnFile(const QString& path, const QStringList& statements) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-program");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    for (const QString& statement : statements)
      ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("other-program");
}

QVariant ValueInFile(const QString& path, const QString& sql) {
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look-at-file");
    db.setDatabaseName("file:" + path + "?mode=ro");
    db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    if (q.next()) value = q.value(0);
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("look-at-file");
  return value;
}

// The key and text of the error a call raises; empty when it raises none.
std::pair<QString, QString> ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Qel::CError& e) {
    return {e.Key().Q(), e.GetMessageText().Q()};
  }
  return {};
}

// A project of one batch with two documents of a page each ("letter" in "Letter", "invoice" in "Second letter").
QString TwoDocumentProject(CProjectFixture& f) {
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  batch->AddImageFiles(
      {WriteImage(images, "letter.png", MakeImage(30, 20, 1)), WriteImage(images, "invoice.png", MakeImage(30, 20, 2))},
      nullptr, nullptr, nullptr, 0);
  batch->GetDocuments()->GetAt(0)->SetName("Letter");
  batch->GetDocuments()->GetAt(1)->SetName("Second letter");
  f.workspace->CloseProject();
  return ProjectPath(f.folder);
}

}  // namespace

// A page whose image row is not there (its reference damaged): the project opens, the other document reads as
// before, the damaged one names its page, and nothing is repaired by deleting: the page's real image, which no page
// names now, is still in the file after closing, and the file is byte for byte as it was.
TEST(EngineStorage, APageWithoutItsImageIsNamedAsDamageAndTheFileStaysAsItWas) {
  CProjectFixture f;
  const QString path = TwoDocumentProject(f);
  ExecOnFile(path, {"UPDATE qv_pages SET image_id = 999 WHERE name = 'invoice'"});
  const QByteArray before = ReadBytes(path);
  ASSERT_EQ(ValueInFile(path, "SELECT COUNT(*) FROM qv_images").toInt(), 2);

  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> documents = f.workspace->GetBatches()->GetAt(0)->GetDocuments();
  ASSERT_EQ(documents->GetCount(), 2);
  EXPECT_EQ(documents->GetAt(0)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32),
            MakeImage(30, 20, 1));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto [key, text] = ErrorOf([&] { documents->GetAt(1)->GetPages()->GetAt(0); });
    EXPECT_EQ(key, "ERR_EN_PAGE_IMAGE_MISSING");
    EXPECT_TRUE(text.contains("\"invoice\"") && text.contains("\"Second letter\"") && text.contains(path))
        << text.toStdString();
  }
  f.workspace->CloseProject();
  EXPECT_EQ(ValueInFile(path, "SELECT COUNT(*) FROM qv_images").toInt(), 2) << "the page's image was purged";
  EXPECT_EQ(ReadBytes(path), before);
}

// Database objects another program put into a project file are never run: the file is refused with the objects
// named and left as it was, by every way a project file is read; the program's own tables made otherwise are damage.
// Removing what is foreign (which the program asks the user for) lets the file open, and a trigger that would have
// wiped every image on the next page added is gone, the images whole.
TEST(EngineStorage, ObjectsOfAnotherProgramAreRefusedNeverRunAndRemovedOnlyWhenAsked) {
  const struct {
    const char* name;
    QStringList statements;
    const char* key;
    const char* named;
  } cases[] = {
      {"trigger",
       {"CREATE TRIGGER qv_wipe AFTER INSERT ON qv_pages BEGIN UPDATE qv_images SET data = x'00'; END"},
       "ERR_EN_PROJECT_FOREIGN_OBJECTS",
       "trigger \"qv_wipe\""},
      {"view",
       {"CREATE VIEW qv_summary AS SELECT name, randomblob(100) AS noise FROM qv_pages"},
       "ERR_EN_PROJECT_FOREIGN_OBJECTS",
       "view \"qv_summary\""},
      {"index on an expression",
       {"CREATE INDEX qv_pages_noise ON qv_pages (lower(name))"},
       "ERR_EN_PROJECT_FOREIGN_OBJECTS",
       "index \"qv_pages_noise\""},
      {"table",
       {"CREATE TABLE notes (text TEXT)", "INSERT INTO notes VALUES ('kept by another program')"},
       "ERR_EN_PROJECT_FOREIGN_OBJECTS",
       "table \"notes\""},
      {"the program's index made otherwise",
       {"DROP INDEX qv_pages_image", "CREATE INDEX qv_pages_image ON qv_pages (lower(name))"},
       "ERR_EN_PROJECT_SCHEMA_CHANGED",
       "index \"qv_pages_image\""},
      {"the program's table with a column more",
       {"ALTER TABLE qv_pages ADD COLUMN noise BLOB GENERATED ALWAYS AS (zeroblob(width * 1000000)) VIRTUAL"},
       "ERR_EN_PROJECT_SCHEMA_CHANGED",
       "table \"qv_pages\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectFixture f;
    const QString path = TwoDocumentProject(f);
    ExecOnFile(path, c.statements);
    const QByteArray before = ReadBytes(path);
    const QString definitionFile = QDir(QvTest::NewTempDir()).filePath("Taken.qvdot");
    ASSERT_TRUE(QFile::copy(path, definitionFile));
    const std::function<void()> reads[] = {
        [&] { f.workspace->GetFileVersion(path); },
        [&] { f.workspace->OpenProject(path); },
        [&] { CSqliteProjectStore::OpenForReading(path); },
    };
    for (const auto& read : reads) {
      const auto [key, text] = ErrorOf(read);
      EXPECT_EQ(key, c.key);
      EXPECT_TRUE(text.contains(c.named) && text.contains(path)) << text.toStdString();
    }
    EXPECT_FALSE(f.workspace->IsOpen());
    // Taken into another project as a definition file: refused the same way.
    {
      CProjectFixture target;
      EXPECT_EQ(ErrorOf([&] { target.workspace->InstallUpdates(definitionFile, nullptr); }).first, c.key);
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(QFile::exists(path + "-wal"));

    const auto removed = ErrorOf([&] { f.workspace->RemoveForeignObjects(path); });
    if (QString(c.key) == "ERR_EN_PROJECT_SCHEMA_CHANGED") {
      // Damage of the program's own schema is not mended by removing anything: the file stays as it is.
      EXPECT_EQ(removed.first, c.key);
      EXPECT_EQ(ReadBytes(path), before);
      continue;
    }
    EXPECT_EQ(removed.first, "");
    EXPECT_EQ(ValueInFile(path,
                          "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                          "('qv_wipe', 'qv_summary', 'qv_pages_noise', 'notes')")
                  .toInt(),
              0);
    f.workspace->OpenProject(path);
    Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->GetAt(0);
    batch->AddImageFiles({WriteImage(QvTest::NewTempDir(), "third.png", MakeImage(30, 20, 3))}, nullptr, nullptr,
                         nullptr, 0);
    ASSERT_EQ(batch->GetDocuments()->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(batch->GetDocuments()->GetAt(i)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32),
                MakeImage(30, 20, i + 1))
          << i;
    f.workspace->CloseProject();
  }
}

// A trigger that a second writer adds to a project file while it is open does not run with the program's writes:
// its connection runs no trigger or view of a file, whatever the file came to hold after it was checked.
TEST(EngineStorage, ATriggerAddedWhileTheProjectIsOpenNeverRunsWithItsWrites) {
  CProjectFixture f;
  const QString path = TwoDocumentProject(f);
  f.workspace->OpenProject(path);
  ExecOnFile(path, {"CREATE TRIGGER qv_wipe AFTER INSERT ON qv_pages BEGIN UPDATE qv_images SET data = x'00'; END"});
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->GetAt(0);
  batch->AddImageFiles({WriteImage(QvTest::NewTempDir(), "third.png", MakeImage(30, 20, 3))}, nullptr, nullptr, nullptr,
                       0);
  EXPECT_EQ(ValueInFile(path, "SELECT COUNT(*) FROM qv_images WHERE length(data) = 1").toInt(), 0);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 3);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32),
            MakeImage(30, 20, 1));
  f.workspace->CloseProject();
}

}  // namespace QV_FILE_NS
