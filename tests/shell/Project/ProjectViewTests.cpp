// The project workspace: which file a folder opens, the version question by station, and the watched batch.

#include "Project/HotFolderTaskManager.h"
#include "Services/ShellSettings.h"
#include "ModalAnswer.h"
#include <QPushButton>
#include "Services/FieldColumnsManager.h"
#include "Project/ProjectView.h"
#include "Services/RegistrationParameterColumnsManager.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Records each request to show a batch list, in order: true asks for the test batches, false for
// the ordinary ones.
struct COwner : IProjectOwner {
  void ShowBatchListWorkArea(bool testBatches) override { shown.push_back(testBatches); }
  std::vector<bool> shown;
};

// A real project made by the engine in a new folder; answers the project file.
QString MakeProject(const QString& folder, const QString& name) {
  // Declared before the project, which receives its address, so it is destroyed after the project.
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(folder, name);
  const QString path = project->GetWorkspace()->GetPath();
  // The project is closed before its path is handed out, because callers copy the file or edit it
  // through a connection of their own.
  project->Close();
  return path;
}

// Changes the stored version behind the engine's back, through a plain SQLite connection, so a
// file of the current layout can pass for an older one. The project must be closed. It returns
// void because the ASSERT macros need that; a failure inside ends only this helper, not the
// calling test.
void SetFileVersion(const QString& path, int version) {
  const QString connection = "version-edit";
  {
    // The database and query objects live in this inner block because Qt requires them to be gone
    // before removeDatabase is called for their connection name.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString("UPDATE qv_meta SET value = '%1' WHERE key = 'file_version'").arg(version)));
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
}

// The program-wide view settings, whose column tables an open project gives its user-added columns.
class ProjectView : public testing::Test {
protected:
  std::unique_ptr<CShellSettings> settings = std::make_unique<CShellSettings>();
};

}  // namespace

// A folder resolves to the first project file by name. b.qvproj is copied in before a.qvproj, so
// picking by order of creation would give the wrong one.
TEST_F(ProjectView, AFolderOpensItsFirstProjectFileInSortedOrder) {
  const QString root = QvTest::NewTempDir();
  const QString b = MakeProject(root, "Bravo");
  const QString a = MakeProject(root, "Alpha");
  // Both project files in one folder.
  const QString shared = root + "/Shared";
  QDir().mkpath(shared);
  ASSERT_TRUE(QFile::copy(b, shared + "/b.qvproj"));
  ASSERT_TRUE(QFile::copy(a, shared + "/a.qvproj"));
  EXPECT_EQ(ResolveProjectPath(shared), Qel::CUnicodeString(shared + "/a.qvproj"));
  // A trailing slash must not leave a double slash in the result.
  EXPECT_EQ(ResolveProjectPath(shared + "/"), Qel::CUnicodeString(shared + "/a.qvproj"));
  // A path that already names a file comes back unchanged.
  EXPECT_EQ(ResolveProjectPath(b), Qel::CUnicodeString(b));
  const QString none = QvTest::NewTempDir();
  // A folder without a project file is an error, not an empty path.
  try {
    ResolveProjectPath(none);
    ADD_FAILURE() << "no error";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  }
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->Open(shared + "/");
  EXPECT_TRUE(project->IsOpen());
  EXPECT_EQ(QFileInfo(project->GetWorkspace()->GetPath().Q()).fileName(), QString("a.qvproj"));
  project->Close();
  EXPECT_FALSE(project->IsOpen());
}

// Two stations refuse the same old file differently. Station 0 throws an error that names the file
// and shows no message; station 3 shows one message with only an OK button and then throws a
// CUserException. Neither may change a byte of the file or leave the project open.
TEST_F(ProjectView, OldProjectFilesAreRefusedClearlyWithoutAQuestionTheEngineCouldNotHonour) {
  const QString path = MakeProject(QvTest::NewTempDir(), "Old");
  SetFileVersion(path, FormsController::CurrentProjectFileVersion - 1);
  // Taken after the version was edited, so the later comparison sees only what the attempts to
  // open the file did.
  const QByteArray before = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // Shared by both attempts and the final opening, so the record count runs on through the whole
  // test.
  QvTest::CScriptedMessages messages;
  {
    // "Yes" would be the answer, had a question been asked.
    messages.Handler().PushAnswer(Qel::IDYES);
    COwner owner;
    Qel::CPtr<CProject> admin = Qel::MakeObject<CProject>(&owner, 0);
    try {
      admin->Open(path);
      ADD_FAILURE() << "an old project file opened";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_CANT_UPDATE_PROJECT_VERSION"));
      EXPECT_NE(e.GetMessageText().Find(Qel::CUnicodeString(path)), -1) << "the message names the file";
    }
    EXPECT_FALSE(admin->IsOpen());
    EXPECT_TRUE(messages.Records().empty()) << "no question was asked";
  }
  {
    COwner owner;
    Qel::CPtr<CProject> verifier = Qel::MakeObject<CProject>(&owner, 3);
    // The user has already been told by the message box, hence the different exception type from
    // the one station 0 throws.
    EXPECT_THROW(verifier->Open(path), Qel::CUserException);
    EXPECT_FALSE(verifier->IsOpen());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CANT_UPDATE_PROJECT_FROM_VERIFICATOR"));
    // The low four bits of the type hold the button set; the mask drops the icon and other flags.
    EXPECT_EQ(messages.Records()[0].type & 0xF, unsigned(Qel::MB_OK));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before) << "the refused file was changed";
  file.close();
  // The current version opens without a question.
  SetFileVersion(path, FormsController::CurrentProjectFileVersion);
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->Open(path);
  EXPECT_TRUE(project->IsOpen());
  // Still the single record from station 3: opening a file of the current version added none.
  EXPECT_EQ(messages.Records().size(), 1u);
  project->Close();
}

// A project file that holds a trigger of another program (one that would wipe every image at the next page added)
// opens only when the user answers the question Yes: No leaves the file byte for byte as it was; Yes removes the
// trigger, and a page added then leaves the images whole.
TEST_F(ProjectView, ObjectsOfAnotherProgramInAProjectFileAreRemovedOnlyWhenTheUserSaysSo) {
  const QString path = MakeProject(QvTest::NewTempDir(), "Foreign");
  // Runs one statement on a connection of its own and answers the first column of the first row,
  // or an invalid QVariant when the statement yields no row, as for CREATE TRIGGER.
  const auto run = [&](const QString& sql) {
    QVariant value;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign-edit");
      db.setDatabaseName(path);
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
      if (q.next()) value = q.value(0);
      // Ends the statement before the connection closes, so that no half-read result keeps the
      // file locked.
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase("foreign-edit");
    return value;
  };
  // Once a page row is inserted, this trigger replaces the data of every stored image with a
  // single zero byte, so one surviving trigger is enough to spoil the pictures checked at the end.
  run("CREATE TRIGGER qv_wipe AFTER INSERT ON qv_pages BEGIN UPDATE qv_images SET data = x'00'; END");
  const QByteArray before = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  QvTest::CScriptedMessages messages;
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  // Answers are queued ahead, because Open asks its question and waits for the reply inside the
  // call.
  messages.Handler().PushAnswer(Qel::IDNO);
  EXPECT_THROW(project->Open(path), Qel::CUserException);
  EXPECT_FALSE(project->IsOpen());
  ASSERT_EQ(messages.Records().size(), 1u);
  const QString asked = messages.Records()[0].text.Q();
  // The question has to name the object found, the file it is in and what Yes will do.
  EXPECT_TRUE(asked.contains("trigger \"qv_wipe\"") && asked.contains(path) &&
              asked.contains(Qel::GetMessageText("MSG_SH_REMOVE_FOREIGN_PROJECT_OBJECTS").Q()))
      << asked.toStdString();
  EXPECT_EQ(messages.Records()[0].type & 0xF, unsigned(Qel::MB_YESNO));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file was changed without the user's word";
  }

  messages.Handler().PushAnswer(Qel::IDYES);
  // The same project object is used again: a refused opening must leave it fit for another try.
  project->Open(path);
  ASSERT_TRUE(project->IsOpen());
  // One question per opening, so two in all.
  EXPECT_EQ(messages.Records().size(), 2u);
  // Counts triggers of every name, so the file must hold none at all after the Yes.
  EXPECT_EQ(run("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'").toInt(), 0);
  const QString images = QvTest::NewTempDir();
  QImage first(20, 10, QImage::Format_RGB32), second(20, 10, QImage::Format_RGB32);
  first.fill(Qt::red);
  second.fill(Qt::blue);
  first.save(images + "/first.png");
  second.save(images + "/second.png");
  Qel::CPtr<FormsController::IBatch> batch = project->GetWorkspace()->GetBatches()->AddNew("Monday");
  batch->AddImageFiles({images + "/first.png"}, nullptr, nullptr, nullptr, 0);
  // Added in a separate call on purpose: this insert comes when the first image is already stored,
  // so a trigger still in place would wipe the red one.
  batch->AddImageFiles({images + "/second.png"}, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetImage().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(batch->GetDocuments()->GetAt(1)->GetPages()->GetAt(0)->GetImage().pixelColor(0, 0), QColor(Qt::blue));
  // Gives up the test's reference to the batch before the project it belongs to is closed.
  batch.Release();
  project->Close();
}

// The project follows deletions in both batch collections. Only losing the batch that is shown
// clears the current batch and asks the owner for a list, and the flag tells which list the lost
// batch came from.
TEST_F(ProjectView, RemovingTheShownBatchFallsBackToItsBatchList) {
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(QvTest::NewTempDir(), "Batches");
  auto batches = project->GetWorkspace()->GetBatches();
  auto tests = project->GetWorkspace()->GetTestBatches();
  auto shown = batches->AddNew("Shown");
  auto other = batches->AddNew("Other");
  auto test = tests->AddNew("Test");

  project->SetCurrentBatch(shown.Get());
  batches->DeleteBatch(other.Get());
  // Neither choosing a batch nor deleting a different one may send the owner to the list.
  EXPECT_TRUE(owner.shown.empty());
  EXPECT_EQ(project->GetCurrentBatch(), shown.Get());
  batches->DeleteBatch(shown.Get());
  EXPECT_EQ(owner.shown, std::vector<bool>({false}));
  EXPECT_EQ(project->GetCurrentBatch(), nullptr);

  project->SetCurrentBatch(test.Get());
  tests->DeleteBatch(test.Get());
  // The records add up: false from the ordinary batch above, then true from the test batch.
  EXPECT_EQ(owner.shown, std::vector<bool>({false, true}));
  project->Close();
}

TEST_F(ProjectView, AServerProjectPathNamesItsServer) {
  struct Case {
    const char* path;
    const char* server;
  };
  const Case cases[] = {
      {"/home/anna/Claims/Claims.qvproj", ""},
      {"Claims.qvproj", ""},
      {"file:///home/anna/Claims/Claims.qvproj", ""},
      {"postgresql://capture.example/quorvant/Claims", "capture.example/quorvant"},
      {"postgresql://capture.example:5433/quorvant/Claims", "capture.example:5433/quorvant"},
      {"postgresql://anna@10.0.0.7:5433/quorvant/Claims", "10.0.0.7:5433/quorvant"},
      {"postgresql://capture.example/quorvant", "capture.example/quorvant"},
      {"https://capture.example/Projects/Claims", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetServerFromProjectPath(c.path), Qel::CUnicodeString(c.server)) << c.path;
  // A connection is never given a path of this machine.
  FormsController::RegisterEngineClasses();
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  try {
    connections->CreateConnection()->SetAddress("/home/anna/Claims/Claims.qvproj");
    ADD_FAILURE() << "a local path was taken for a server";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_BAD_SERVER_ADDRESS"));
  }
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  // No server answers at that address: the station asks nobody for a login and says so.
  QvTest::CModalAnswer login("IDD_SH_ENTER_SERVER_PASSWORD",
                             [](QWidget* dialog) { dialog->findChild<QPushButton*>("cancelButton")->click(); });
  // Had a login dialog appeared, the helper above would have cancelled it instead of letting the
  // test hang; the zero count below shows that none did.
  EXPECT_THROW(project->Open("postgresql://capture.example/quorvant/Claims"), Qel::CError);
  EXPECT_FALSE(project->IsOpen());
  EXPECT_EQ(login.Answered(), 0);
}

// Walks the tree upwards: page, document, batch, batch collection, workspace. Definitions and
// project properties also end at the workspace, which has no parent itself.
TEST_F(ProjectView, EngineObjectsNameTheirParentsUpToTheProject) {
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(QvTest::NewTempDir(), "Tree");
  FormsController::IProject* workspace = project->GetWorkspace();
  auto batches = workspace->GetBatches();
  auto batch = batches->AddNew("January");
  const QString image = QvTest::NewTempDir() + "/scan.png";
  QImage pixels(8, 8, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  ASSERT_TRUE(pixels.save(image));
  Qel::CArray<Qel::CPtr<FormsController::IPage>> pages;
  batch->AddImageFiles({Qel::CUnicodeString(image)}, &pages, nullptr, nullptr, 0);
  // One image file makes one page; the test must stop otherwise, since the next line takes the
  // first element.
  ASSERT_EQ(pages.size(), 1u);
  auto page = pages[0];
  auto document = page->GetDocument();
  auto definitions = workspace->GetDocumentDefinitions();
  auto definition = definitions->AddNew("Invoice");
  auto properties = workspace->GetProjectProperties();

  // Brings the different interface pointers to the one base type, so that both sides of each
  // comparison are the same kind of pointer.
  const auto object = [](auto* p) { return static_cast<Qel::IObject*>(p); };
  EXPECT_EQ(GetEngineObjectParent(workspace).Get(), nullptr);
  EXPECT_EQ(GetEngineObjectParent(object(batches.Get())).Get(), object(workspace));
  EXPECT_EQ(GetEngineObjectParent(object(batch.Get())).Get(), object(batches.Get()));
  EXPECT_EQ(GetEngineObjectParent(object(document.Get())).Get(), object(batch.Get()));
  EXPECT_EQ(GetEngineObjectParent(object(page.Get())).Get(), object(document.Get()));
  EXPECT_EQ(GetEngineObjectParent(object(definition.Get())).Get(), object(definitions.Get()));
  EXPECT_EQ(GetEngineObjectParent(object(definitions.Get())).Get(), object(workspace));
  EXPECT_EQ(GetEngineObjectParent(object(properties.Get())).Get(), object(workspace));
  // A test batch answers its own collection.
  auto tests = workspace->GetTestBatches();
  auto trial = tests->AddNew("Trial");
  EXPECT_EQ(GetEngineObjectParent(object(trial.Get())).Get(), object(tests.Get()));
  // Anything that is not part of the project tree is an internal error.
  EXPECT_THROW(GetEngineObjectParent(object(workspace->GetBatchTypes().Get())), Qel::CInternalError);
  project->Close();
}

// Each station number from 0 to 4 opens the same file in turn. Only 0 and 1 get a manager, it
// appears with Open and not with the project object, and Close takes it away again.
TEST_F(ProjectView, TheHotFolderManagerExistsOnlyWhileAProjectIsOpenOnAdministratorAndOperatorStations) {
  const QString path = MakeProject(QvTest::NewTempDir(), "Hot");
  for (int station = 0; station <= 4; station++) {
    SCOPED_TRACE(station);
    COwner owner;
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, station);
    EXPECT_EQ(project->GetHotFolderTaskManager(), nullptr);
    project->Open(path);
    CHotFolderTaskManager* manager = project->GetHotFolderTaskManager();
    // Compares two truth values, so it fails both when a manager is missing and when one exists on
    // a station that should have none.
    ASSERT_EQ(manager != nullptr, station == 0 || station == 1);
    if (manager) {
      EXPECT_TRUE(manager->IsInitialized());
      EXPECT_EQ(manager->GetWorkspace(), project->GetWorkspace());
      EXPECT_EQ(manager->GetImportProfiles(),
                project->GetWorkspace()->GetProjectProperties()->GetImportProfiles().Get());
    }
    project->Close();
    EXPECT_EQ(project->GetHotFolderTaskManager(), nullptr);
  }
  // A new project gets its manager as well.
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 1);
  project->CreateNew(QvTest::NewTempDir(), "Fresh");
  ASSERT_NE(project->GetHotFolderTaskManager(), nullptr);
  project->Close();
}

// Drives a manager directly, without a project owning it. Station 2 is used because a project
// there has no manager of its own, so this is the only one on the workspace.
TEST_F(ProjectView, HotFolderManagerStartsOnlyWithAWorkspaceAndStopsCleanly) {
  CHotFolderTaskManager manager;
  // A null workspace is refused before anything is kept, which the next check confirms.
  EXPECT_THROW(manager.Initialize(nullptr), Qel::CInternalError);
  EXPECT_FALSE(manager.IsInitialized());
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 2);
  project->CreateNew(QvTest::NewTempDir(), "Plain");
  manager.Initialize(project->GetWorkspace());
  EXPECT_TRUE(manager.IsInitialized());
  // Shut down while the workspace is still open; afterwards the manager must hold neither the
  // workspace nor its import profiles.
  manager.Shutdown();
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_EQ(manager.GetWorkspace(), nullptr);
  EXPECT_EQ(manager.GetImportProfiles(), nullptr);
  project->Close();
}

// The column tables belong to the program-wide settings and outlive each project, so every Close
// has to take out the project's manager and its added columns, and every Open has to bring back
// those stored for that project. Leftovers would show up as another project's columns or as
// doubles.
TEST_F(ProjectView, ClosingAndReopeningLeavesOneColumnManagerPerTableWithItsProjectsColumns) {
  CListColumns& batchTable = *settings->m_batchColumns;
  CListColumns& batchList = *settings->m_batchesColumns;
  const QString alpha = MakeProject(QvTest::NewTempDir(), "Alpha");
  const QString bravo = MakeProject(QvTest::NewTempDir(), "Bravo");
  // Counted while no project is open, so these are the built-in columns alone, the numbers each
  // table must return to.
  const int predefinedTable = batchTable.GetColumnCount();
  const int predefinedList = batchList.GetColumnCount();
  EXPECT_EQ(batchTable.GetCustomColumnsManager(), nullptr);

  COwner owner;
  {
    // The first project gets one user-added column in each table.
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
    project->Open(alpha);
    // The cast checks the concrete type as well: the batch table needs the field manager and the
    // batch list the registration parameter manager.
    auto* fields = dynamic_cast<CFieldColumnsManager*>(batchTable.GetCustomColumnsManager());
    auto* parameters = dynamic_cast<CRegistrationParameterColumnsManager*>(batchList.GetCustomColumnsManager());
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(parameters, nullptr);
    // The project identifier is part of the key, which keeps the columns of Alpha and Bravo apart
    // in the same settings.
    EXPECT_EQ(fields->GetSettingsKey(), "Shell\\FieldColumns\\" + project->GetWorkspace()->GetIdentifier());
    EXPECT_EQ(parameters->GetSettingsKey(),
              "Shell\\RegistrationParameterColumns\\" + project->GetWorkspace()->GetIdentifier());

    auto field = std::make_unique<CListColumn>();
    field->caption = "Customer";
    field->width = 120;
    // The manager creates the data object, so it has the type this table expects; ownership then
    // passes to the column and, on insertion, to the table.
    auto fieldData = fields->CreateColumnData();
    static_cast<CFieldColumn&>(*fieldData).SetRegistrationParameter("Customer");
    field->customData = std::move(fieldData);
    batchTable.InsertCustomColumn(std::move(field), batchTable.GetColumnCount());

    auto parameter = std::make_unique<CListColumn>();
    parameter->caption = "Branch";
    auto parameterData = parameters->CreateColumnData();
    static_cast<CRegistrationParameterColumn&>(*parameterData).SetParameterName(7, "Branch");
    parameter->customData = std::move(parameterData);
    // Inserted at the very front, unlike the field column, which goes to the end; both must still
    // be found as custom column 0 after reopening.
    batchList.InsertCustomColumn(std::move(parameter), 0);
    project->Close();
    EXPECT_EQ(batchTable.GetCustomColumnsManager(), nullptr);
    EXPECT_EQ(batchList.GetCustomColumnsManager(), nullptr);
    // The added columns are gone from the shared tables, but the reopening below shows that they
    // were stored and not lost.
    EXPECT_EQ(batchTable.GetColumnCount(), predefinedTable);
    EXPECT_EQ(batchList.GetColumnCount(), predefinedList);
  }
  {
    // Another project has columns of its own: none yet.
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
    project->Open(bravo);
    ASSERT_NE(batchTable.GetCustomColumnsManager(), nullptr);
    EXPECT_EQ(batchTable.GetCustomColumnCount(), 0);
    EXPECT_EQ(batchList.GetCustomColumnCount(), 0);
    project->Close();
  }
  // The second round would catch a Close that leaves columns behind or an Open that stores them
  // twice, since the count would grow to 2.
  for (int round = 0; round < 2; round++) {
    // The first project again, twice: exactly its one column per table, never a second copy.
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
    project->Open(alpha);
    ASSERT_EQ(batchTable.GetCustomColumnCount(), 1);
    ASSERT_EQ(batchList.GetCustomColumnCount(), 1);
    EXPECT_EQ(batchTable.GetCustomColumn(0)->caption, Qel::CUnicodeString("Customer"));
    EXPECT_EQ(batchTable.GetCustomColumn(0)->width, 120);
    const auto& data = static_cast<const CRegistrationParameterColumn&>(*batchList.GetCustomColumn(0)->customData);
    EXPECT_EQ(data.GetParameterName(7), Qel::CUnicodeString("Branch"));
    // The name is kept for parameter 7 only; asking for another number gives an empty string.
    EXPECT_EQ(data.GetParameterName(8), Qel::CUnicodeString());
    project->Close();
  }
}

namespace {

// Writes a field column by hand in the layout of the given version. Common to all are version,
// node type 2, alignment 1 and the name. From version 6 a byte and a string follow, and from
// version 5 a count comes before the references, where older ones hold exactly one. Versions 4 and
// 2 end with an extra value. A count of -1 is written as it is, with no reference after it.
QByteArray StoreFieldColumn(int version, int count, FormsController::IPersistentReference* reference) {
  Qel::CMemoryFile file;
  Qel::CArchive ar(&file, Qel::CArchive::store);
  ar << int32_t(version) << int32_t(2);
  ar.WriteSmallValue(1);
  ar << Qel::CUnicodeString("Amount");
  if (version >= 6) ar << uint8_t(0) << Qel::CUnicodeString();
  if (version >= 5) {
    ar << int32_t(count);
    for (int i = 0; i < count; i++) ar.WriteObject(reference);
  } else {
    ar.WriteObject(reference);
  }
  if (version == 4) ar << Qel::CUnicodeString("ignored");
  if (version == 2) ar << uint8_t(1);
  // Closing pushes buffered bytes into the memory file; reading the data earlier could miss the
  // end.
  ar.Close();
  return file.GetData();
}

}  // namespace

// A column is usable only when it is stored as version 6 and has at least one reference. Older
// layouts still load their fields but are reported as not valid, and a negative count makes the
// data unreadable.
TEST_F(ProjectView, UserColumnsReadBackOnlyTheirCurrentLayout) {
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 2);
  project->CreateNew(QvTest::NewTempDir(), "Columns");
  FormsController::IProject* workspace = project->GetWorkspace();
  const auto definitions = workspace->GetDocumentDefinitions();
  const auto batch = workspace->GetBatches()->AddNew("Referenced");
  const auto reference = Qel::CheckedCast<FormsController::IPersistentObject>(batch)->GetReference();

  // Here valid is the expected answer of the deserializer, while readable tells whether the fields
  // were filled and can be compared. Version 5 with one reference is readable but not valid.
  struct Case {
    int version;
    int count;
    bool readable;
    bool valid;
  };
  const Case cases[] = {
      {6, 1, true, true},  {6, 2, true, true},  {6, 0, true, false}, {6, -1, false, false},
      {5, 1, true, false}, {4, 1, true, false}, {2, 1, true, false}, {3, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " count " << c.count);
    // A new column for each case, so nothing read from an earlier layout can satisfy the checks.
    CFieldColumn column(definitions.Get());
    EXPECT_EQ(DeserializeCustomColumnData(StoreFieldColumn(c.version, c.count, reference.Get()), column), c.valid);
    if (!c.readable) continue;
    EXPECT_EQ(column.GetVersion(), c.version);
    EXPECT_EQ(column.GetNodeType(), 2);
    EXPECT_EQ(column.GetAlignment(), 1);
    EXPECT_EQ(column.GetName(), Qel::CUnicodeString("Amount"));
    // Before version 5 no count is stored, and the single reference must still arrive as a list of
    // one.
    ASSERT_EQ(int(column.GetFieldReferences().size()), c.version >= 5 ? c.count : 1);
    if (!column.GetFieldReferences().empty()) {
      // The stored reference has to lead back to the very batch it was taken from, not merely to
      // be present.
      EXPECT_EQ(column.GetFieldReferences()[0]->Resolve(workspace).Get(), static_cast<Qel::IObject*>(batch.Get()));
    }
  }

  // A copy goes through the stored form and keeps everything.
  CFieldColumn column(definitions.Get());
  ASSERT_TRUE(DeserializeCustomColumnData(StoreFieldColumn(6, 2, reference.Get()), column));
  // Changed after loading, so the copy must reflect the column's present state and not the bytes
  // it was read from.
  column.SetName("Total");
  const auto copy = column.Clone();
  ASSERT_NE(copy, nullptr);
  const auto& copied = static_cast<const CFieldColumn&>(*copy);
  EXPECT_EQ(copied.GetName(), Qel::CUnicodeString("Total"));
  EXPECT_EQ(copied.GetFieldReferences().size(), 2u);
  // Parameter mode needs a name.
  CFieldColumn parameter(definitions.Get());
  // In parameter mode the name takes the place of field references: this column has none and
  // becomes valid as soon as the name is not empty.
  parameter.SetRegistrationParameter("");
  EXPECT_FALSE(parameter.IsValid());
  parameter.SetRegistrationParameter("Branch");
  EXPECT_TRUE(parameter.IsValid());
  const auto parameterCopy = parameter.Clone();
  ASSERT_NE(parameterCopy, nullptr);
  EXPECT_TRUE(static_cast<const CFieldColumn&>(*parameterCopy).IsParameterMode());

  // Columns and managers need their engine object from the start, so a null one is refused in the
  // constructor.
  EXPECT_THROW(CFieldColumn(nullptr), Qel::CInternalError);
  EXPECT_THROW(CFieldColumnsManager(nullptr), Qel::CInternalError);
  EXPECT_THROW(CRegistrationParameterColumn(nullptr), Qel::CInternalError);
  EXPECT_THROW(CRegistrationParameterColumnsManager(nullptr, workspace), Qel::CInternalError);
  project->Close();
}

TEST_F(ProjectView, AProjectIdentifierCannotReachOtherSettingsGroups) {
  EXPECT_EQ(ProjectIdentifierAsSettingsName("{6f1c2a9e-1d2b-4c3d-9e8f-0a1b2c3d4e5f}"),
            Qel::CUnicodeString("{6f1c2a9e-1d2b-4c3d-9e8f-0a1b2c3d4e5f}"));
  const Qel::CUnicodeString escaped = ProjectIdentifierAsSettingsName("..\\..\\StartUp/Station");
  // Find answers a negative number when the character does not occur.
  EXPECT_LT(escaped.Find(u'\\'), 0);
  EXPECT_LT(escaped.Find(u'/'), 0);
}

}  // namespace QV_FILE_NS
