// The hot folders of an open project: a project file with its profiles is opened as the operator station does,
// files dropped into a watched folder arrive in the profile's batch, and a failing profile neither stops the
// others nor fills the log.

#include "EngineObjects.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "Project/HotFolderTaskManager.h"
#include "Services/ShellSettings.h"
#include "Project/ProjectHotFolders.h"
#include "Services/StationType.h"
#include "Project/ProjectView.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

struct CNoOwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

using CWarnings = QvTest::CWarningCapture;

void DropImage(const QString& folder, const QString& name) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  // Written under another name and renamed, as a scanner delivers: the watcher never meets half a file.
  const QString part = QDir(folder).filePath(name + ".part");
  ASSERT_TRUE(image.save(part, "PNG"));
  ASSERT_TRUE(QDir(folder).rename(name + ".part", name));
}

int DocumentCount(FormsController::IProject* workspace, const QString& batchName) {
  const auto batches = workspace->GetBatches();
  for (int i = 0; i < batches->GetCount(); i++) {
    if (batches->GetAt(i)->GetName() == Qel::CUnicodeString(batchName)) return batches->GetAt(i)->GetDocumentCount();
  }
  return -1;
}

TEST(ProjectHotFolders, AnOpenProjectImportsItsHotFoldersAndGoesOnPastAFailingOne) {
  Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
  FormsController::RegisterEngineClasses();
  CShellSettings settings;
  const QString root = QvTest::NewTempDir();
  const QString inbox = QDir(root).filePath("in");
  const QString later = QDir(root).filePath("later");
  ASSERT_TRUE(QDir().mkpath(inbox));
  ASSERT_TRUE(QDir().mkpath(later));
  QString path;
  {
    // The project file with its profiles, written and closed as the set-up station leaves it.
    auto workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(root, "Mailroom", 0);
    path = workspace->GetPath().Q();
    const auto batch = workspace->GetBatches()->AddNew("Inbox");
    const auto profiles = workspace->GetProjectProperties()->GetHotFolderProfiles();
    struct Profile {
      const char* name;
      QString folder;
      int periodMs;
    };
    for (const Profile& p : {Profile{"Good", inbox, 100}, Profile{"Broken", QDir(root).filePath("not-there"), 100},
                             Profile{"Manual", later, 0}}) {
      const auto profile = profiles->AddProfile(p.name, p.folder);
      profile->SetCheckPeriod(Qel::CTimeSpan(p.periodMs));
      profile->SetSettleTime(Qel::CTimeSpan(10));
      profile->SetCreateNewBatch(false);
      profile->SetTargetBatch("Inbox", batch->GetId());
      profile->SetDeleteProcessedFiles(true);
    }
    // This user watches all three in this project.
    for (const char* name : {"Good", "Broken", "Manual"})
      ImportProfiles::SetHotFolderWatchEnabled(workspace->GetIdentifier().Q(), name, true);
    workspace->CloseProject();
  }
  DropImage(later, "manual.png");

  CWarnings warnings;
  CNoOwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
  project->Open(path);
  ASSERT_NE(project->GetHotFolderTaskManager(), nullptr);
  FormsController::IProject* workspace = project->GetWorkspace();
  EXPECT_EQ(DocumentCount(workspace, "Inbox"), 0);

  // A file dropped after the opening arrives on the profile's period.
  DropImage(inbox, "first.png");
  ASSERT_TRUE(QvTest::WaitUntil([&] { return DocumentCount(workspace, "Inbox") == 1; }, 20000))
      << DocumentCount(workspace, "Inbox");
  // A taken file goes once its page is kept: after the document is there, not in the same step.
  EXPECT_TRUE(QvTest::WaitUntil([&] { return !QFile::exists(QDir(inbox).filePath("first.png")); }, 20000))
      << "taken files are deleted as the profile says";
  // The broken profile ticks on beside it: a second file arrives, and its failure was logged once.
  DropImage(inbox, "second.png");
  ASSERT_TRUE(QvTest::WaitUntil([&] { return DocumentCount(workspace, "Inbox") == 2; }, 20000))
      << DocumentCount(workspace, "Inbox");
  EXPECT_EQ(warnings.Lines().filter("Broken").size(), 1) << warnings.Lines().join('\n').toStdString();
  EXPECT_TRUE(QFile::exists(QDir(later).filePath("manual.png"))) << "a profile without a period is not watched";

  // Mended, the broken profile is retried on its period and its files arrive too.
  const QString mended = QDir(root).filePath("mended");
  ASSERT_TRUE(QDir().mkpath(mended));
  DropImage(mended, "third.png");
  workspace->GetProjectProperties()->GetHotFolderProfiles()->FindProfile("Broken")->SetFolder(mended);
  ASSERT_TRUE(QvTest::WaitUntil([&] { return DocumentCount(workspace, "Inbox") == 3; }, 20000))
      << DocumentCount(workspace, "Inbox");

  // A profile given a period while the project is open is watched from then on.
  workspace->GetProjectProperties()->GetHotFolderProfiles()->FindProfile("Manual")->SetCheckPeriod(Qel::CTimeSpan(100));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return DocumentCount(workspace, "Inbox") == 4; }, 20000))
      << DocumentCount(workspace, "Inbox");

  // Closing stops the watch with the project.
  project->Close();
  EXPECT_EQ(project->GetHotFolderTaskManager(), nullptr);
}

// A watch tick of a profile that makes its batches: a run that finds its only file still being written takes
// nothing and leaves no batch; the tick after the writer closed it makes the one batch with the file. A folder that
// is gone is refused at each tick, leaving no batch either.
TEST(ProjectHotFolders, ARunThatTakesNothingLeavesNoBatchOfItsOwn) {
  FormsController::RegisterEngineClasses();
  const QString root = QvTest::NewTempDir();
  const QString inbox = QDir(root).filePath("in");
  ASSERT_TRUE(QDir().mkpath(inbox));
  auto workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(root, "Mailroom", 0);
  const auto profile = workspace->GetProjectProperties()->GetHotFolderProfiles()->AddProfile("Scanner", inbox);
  profile->SetCreateNewBatch(true);
  // Every look finds the file settled: only its writer holding it open keeps it in the folder.
  profile->SetSettleTime(Qel::CTimeSpan(0));
  const Qel::CPtr<IHotFolderTaskProfile> tick = MakeHotFolderTaskProfile(profile);
  const auto run = [&] {
    const Qel::CPtr<FormsController::IBackgroundTask> task = tick->StartImport(workspace.Get(), nullptr, false);
    EXPECT_TRUE(task);
    if (task) {
      EXPECT_TRUE(QvTest::WaitUntil([&] { return task->GetState() >= FormsController::BTS_Done; }, 20000));
    }
  };

  DropImage(inbox, "late.png");
  {
    QFile writer(QDir(inbox).filePath("late.png"));
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    run();
    EXPECT_EQ(workspace->GetBatches()->GetCount(), 0) << "the run's batch stays only with something in it";
  }
  run();
  ASSERT_EQ(workspace->GetBatches()->GetCount(), 1);
  EXPECT_EQ(workspace->GetBatches()->GetAt(0)->GetDocumentCount(), 1);

  profile->SetFolder(QDir(root).filePath("gone"));
  EXPECT_THROW(tick->StartImport(workspace.Get(), nullptr, false), Qel::CException);
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 1);
  workspace->CloseProject();
}

}  // namespace

}  // namespace QV_FILE_NS
