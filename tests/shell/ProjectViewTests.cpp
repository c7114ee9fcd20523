// The project workspace: which file a folder opens, the version question by station, and the watched batch.

#include "Project/ProjectView.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Keeps the flag of each call in order, so a test can check both that the project asked for a
// batch list and which one; an empty vector means it never asked.
struct COwner : IProjectOwner {
  void ShowBatchListWorkArea(bool testBatches) override { shown.push_back(testBatches); }
  std::vector<bool> shown;
};

// A real project made by the engine in a new folder; answers the project file.
QString MakeProject(const QString& folder, const QString& name) {
  // The project is handed a plain pointer to the owner, so the owner is declared first and, as
  // locals go in reverse order, is destroyed last.
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(folder, name);
  const QString path = project->GetWorkspace()->GetPath();
  project->Close();
  return path;
}

// Returns void because a failed ASSERT leaves by a plain return; that ends this helper, not the
// test that called it.
void SetFileVersion(const QString& path, int version) {
  const QString connection = "version-edit";
  {
    // The inner scope destroys the query and the database handle before removeDatabase, which Qt
    // requires to be called with no handle or query of that connection left.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString("UPDATE qv_meta SET value = '%1' WHERE key = 'file_version'").arg(version)));
    db.close();
  }
  // Frees the connection name, which a later call in the same test uses again.
  QSqlDatabase::removeDatabase(connection);
}

}  // namespace

TEST(ProjectView, AFolderOpensItsFirstProjectFileInSortedOrder) {
  const QString root = QvTest::NewTempDir();
  // Bravo is made and copied before Alpha, so picking a.qvproj below can't come from creation
  // order.
  const QString b = MakeProject(root, "Bravo");
  const QString a = MakeProject(root, "Alpha");
  // Both project files in one folder.
  const QString shared = root + "/Shared";
  QDir().mkpath(shared);
  ASSERT_TRUE(QFile::copy(b, shared + "/b.qvproj"));
  ASSERT_TRUE(QFile::copy(a, shared + "/a.qvproj"));
  EXPECT_EQ(ResolveProjectPath(shared), Qel::CUnicodeString(shared + "/a.qvproj"));
  EXPECT_EQ(ResolveProjectPath(shared + "/"), Qel::CUnicodeString(shared + "/a.qvproj"));
  EXPECT_EQ(ResolveProjectPath(b), Qel::CUnicodeString(b));
  const QString none = QvTest::NewTempDir();
  // Caught by hand rather than with EXPECT_THROW, because the error's key is checked as well.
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

TEST(ProjectView, OldProjectFilesAskOnAdministratorAndAreRefusedOnVerifier) {
  const QString path = MakeProject(QvTest::NewTempDir(), "Old");
  SetFileVersion(path, CurrentProjectFileVersion - 1);
  QvTest::CScriptedMessages messages;
  {
    COwner owner;
    Qel::CPtr<CProject> admin = Qel::MakeObject<CProject>(&owner, 0);
    // Queued before Open, since the question is asked inside that call; answering No makes it
    // throw and leaves the project closed.
    messages.Handler().PushAnswer(Qel::IDNO);
    EXPECT_THROW(admin->Open(path), Qel::CUserException);
    EXPECT_FALSE(admin->IsOpen());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_UPDATE_PROJECT_VERSION_PROMPT"));
    // The low four bits of a message box type hold its button set; the mask drops icon and other
    // flags.
    EXPECT_EQ(messages.Records()[0].type & 0xF, unsigned(Qel::MB_YESNO));
  }
  {
    COwner owner;
    Qel::CPtr<CProject> verifier = Qel::MakeObject<CProject>(&owner, 3);
    EXPECT_THROW(verifier->Open(path), Qel::CUserException);
    EXPECT_FALSE(verifier->IsOpen());
    // The records run on across the blocks: one from the first, now a second. That this open is
    // refused too shows that the No left the file at its old version.
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_CANT_UPDATE_PROJECT_FROM_VERIFICATOR"));
    EXPECT_EQ(messages.Records()[1].type & 0xF, unsigned(Qel::MB_OK));
  }
  // The current version opens without a question.
  SetFileVersion(path, CurrentProjectFileVersion);
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->Open(path);
  EXPECT_TRUE(project->IsOpen());
  // Still the two earlier messages, so this open showed none.
  EXPECT_EQ(messages.Records().size(), 2u);
  project->Close();
}

TEST(ProjectView, RemovingTheShownBatchFallsBackToItsBatchList) {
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
  // Neither choosing a batch nor deleting another one calls the owner; only losing the current
  // batch does.
  EXPECT_TRUE(owner.shown.empty());
  EXPECT_EQ(project->GetCurrentBatch(), shown.Get());
  batches->DeleteBatch(shown.Get());
  EXPECT_EQ(owner.shown, std::vector<bool>({false}));
  EXPECT_EQ(project->GetCurrentBatch(), nullptr);

  project->SetCurrentBatch(test.Get());
  tests->DeleteBatch(test.Get());
  // The first entry is left from the ordinary batch; deleting the current test batch adds true.
  EXPECT_EQ(owner.shown, std::vector<bool>({false, true}));
  project->Close();
}

TEST(ProjectView, ServerPathsAreServerProjects) {
  // An empty server name marks a local path.
  EXPECT_TRUE(GetServerFromProjectPath("/home/anna/Claims/Claims.qvproj").IsEmpty());
  EXPECT_FALSE(GetServerFromProjectPath("https://capture.example/Projects/Claims").IsEmpty());
  COwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  EXPECT_THROW(project->Open("https://capture.example/Projects/Claims"), Qel::CError);
}
