// The hot-folder task manager: one run when a profile is added, then one per tick while no import of the
// profile is going, and a profile whose folder cannot be imported neither stops the others nor fills the log.

#include "Project/HotFolderTaskManager.h"
#include "Services/ShellSettings.h"
#include "EngineObjects.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// An engine task whose state the test sets, for the state table of the manager.
class CStateTask : public FormsController::IBackgroundTask {
public:
  bool IsValid() const override { return true; }
  int GetState() const override { return state; }
  void Detach(bool) override {}
  void SetDetachedOptions(int, int) override {}
  void Cancel() override {}
  void GetMessages(Qel::CArray<Qel::CPtr<FormsController::IBackgroundTaskMessage>>&, int, int) const override {}
  int GetProgress() const override { return 0; }
  int GetDoneCount() const override { return 0; }
  int GetLeftCount() const override { return 0; }
  int state = FormsController::BTS_Waiting;
};

// A watched folder: each import adds its image files to the target batch with the engine's background import,
// or, for a scripted profile, hands out a task whose state the test sets. A folder that is not there cannot be
// imported.
class CFolderProfile : public IHotFolderTaskProfile {
public:
  CFolderProfile(QString name, QString folder, int64_t periodMs)
      : m_name(std::move(name)), m_folder(std::move(folder)), m_period(periodMs) {}
  Qel::CUnicodeString GetName() const override { return m_name; }
  Qel::CTimeSpan GetCheckPeriod() const override { return Qel::CTimeSpan(m_period); }
  bool CreatesNewBatch() const override { return false; }
  int64_t GetTargetBatchId() const override { return targetBatchId; }
  Qel::CPtr<FormsController::IBackgroundTask> StartImport(FormsController::IProject*, FormsController::IBatch* target,
                                                          bool) override {
    starts++;
    if (!QDir(m_folder).exists()) throw Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT");
    if (scripted) {
      tasks.push_back(Qel::MakeObject<CStateTask>());
      return Qel::CPtr<FormsController::IBackgroundTask>(tasks.back().Get());
    }
    Qel::CArray<Qel::CUnicodeString> files;
    for (const QString& file : QDir(m_folder).entryList({"*.png"}, QDir::Files))
      files.push_back(QDir(m_folder).filePath(file));
    return target->StartAddImageFiles(files, nullptr, 0);
  }
  int starts = 0;
  int64_t targetBatchId = 0;
  bool scripted = false;
  std::vector<Qel::CPtr<CStateTask>> tasks;

private:
  QString m_name;
  QString m_folder;
  int64_t m_period;
};

QString FolderWithImage() {
  const QString folder = QvTest::NewTempDir();
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.save(QDir(folder).filePath("scan.png"));
  return folder;
}

class HotFolderTaskManager : public testing::Test {
protected:
  void SetUp() override {
    FormsController::RegisterEngineClasses();
    workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Hot", 0);
    batch = workspace->GetBatches()->AddNew("Inbox");
    manager.Initialize(workspace.Get());
  }
  void TearDown() override {
    manager.Shutdown();
    batch = nullptr;
    workspace->CloseProject();
  }
  std::unique_ptr<CShellSettings> settings = std::make_unique<CShellSettings>();
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<FormsController::IBatch> batch;
  CHotFolderTaskManager manager;
};

using CLogCapture = QvTest::CWarningCapture;

}  // namespace

TEST_F(HotFolderTaskManager, RunsWhileNoImportOfTheProfileIsGoing) {
  auto profile = Qel::MakeObject<CFolderProfile>("Scans", FolderWithImage(), 60000);
  profile->scripted = true;
  profile->targetBatchId = batch->GetId();
  manager.AddProfile(profile.Get());
  ASSERT_EQ(profile->starts, 1);
  const std::uintptr_t timer = manager.GetTimerId("Scans");
  ASSERT_NE(timer, 0u);
  struct CStep {
    const char* name;
    int stateOfLastTask;
    int expectedStarts;
  };
  const CStep steps[] = {
      {"waiting blocks", FormsController::BTS_Waiting, 1},
      {"running blocks", FormsController::BTS_Running, 1},
      {"ended without all done still counts as running here", FormsController::BTS_EndedNotAll, 1},
      {"done lets the next one start", FormsController::BTS_Done, 2},
      {"a new one blocks again", FormsController::BTS_Running, 2},
      {"cancelled lets the next one start", FormsController::BTS_Cancelled, 3},
  };
  for (const CStep& step : steps) {
    SCOPED_TRACE(step.name);
    profile->tasks.back()->state = step.stateOfLastTask;
    manager.OnTimer(timer);
    EXPECT_EQ(profile->starts, step.expectedStarts);
  }
  // Adding the profile again after removing it drops its old runs and starts one at once.
  profile->tasks.back()->state = FormsController::BTS_EndedNotAll;
  manager.RemoveProfile(profile.Get());
  EXPECT_EQ(manager.GetTimerId("Scans"), 0u);
  manager.AddProfile(profile.Get());
  EXPECT_EQ(profile->starts, 4);
  EXPECT_EQ(manager.GetRunCount(), 1);
}

TEST_F(HotFolderTaskManager, ProfilesOfOneNameShareTheScheduleAndAZeroPeriodRunsOnce) {
  const QString folder = FolderWithImage();
  auto once = Qel::MakeObject<CFolderProfile>("Once", folder, 0);
  once->scripted = true;
  once->targetBatchId = batch->GetId();
  manager.AddProfile(once.Get());
  EXPECT_EQ(once->starts, 1);
  EXPECT_EQ(manager.GetTimerId("Once"), 0u);
  EXPECT_FALSE(manager.HasProfile(once.Get()));

  auto first = Qel::MakeObject<CFolderProfile>("Shared", folder, 60000);
  auto second = Qel::MakeObject<CFolderProfile>("Shared", folder, 60000);
  first->scripted = second->scripted = true;
  first->targetBatchId = second->targetBatchId = batch->GetId();
  manager.AddProfile(first.Get());
  EXPECT_TRUE(manager.HasProfile(second.Get()));
  EXPECT_THROW(manager.AddProfile(second.Get()), Qel::CInternalError);
  // An update re-arms without running.
  manager.UpdateProfile(second.Get());
  EXPECT_EQ(first->starts, 1);
  EXPECT_NE(manager.GetTimerId("Shared"), 0u);
  manager.RemoveProfile(second.Get());
  EXPECT_FALSE(manager.HasProfile(first.Get()));
  // A profile that imports into the shown batch waits while no batch is shown.
  auto shown = Qel::MakeObject<CFolderProfile>("Shown", folder, 60000);
  shown->scripted = true;
  shown->targetBatchId = -1;
  manager.AddProfile(shown.Get());
  EXPECT_EQ(shown->starts, 0);
  manager.SetShownBatchSource([this] { return batch.Get(); });
  manager.OnTimer(manager.GetTimerId("Shown"));
  EXPECT_EQ(shown->starts, 1);
}

TEST_F(HotFolderTaskManager, AFolderThatFailsIsLoggedOnceRetriedAndTheOthersGoOn) {
  CLogCapture log;
  CLogCapture::Lines().clear();
  const QString missing = QDir(QvTest::NewTempDir()).filePath("not-there");
  auto broken = Qel::MakeObject<CFolderProfile>("Broken", missing, 50);
  broken->targetBatchId = batch->GetId();
  auto good = Qel::MakeObject<CFolderProfile>("Good", FolderWithImage(), 50);
  good->targetBatchId = batch->GetId();
  // Starting to watch a folder that fails does not end the watch: the error stays with the manager.
  EXPECT_NO_THROW(manager.AddProfile(broken.Get()));
  EXPECT_TRUE(manager.HasProfile(broken.Get()));
  manager.AddProfile(good.Get());
  ASSERT_EQ(good->starts, 1);
  // The timers run the next imports from the event loop.
  ASSERT_TRUE(QvTest::WaitUntil([&] { return broken->starts >= 3 && good->starts >= 2; }, 20000));
  EXPECT_EQ(CLogCapture::Lines().filter("Broken").size(), 1) << CLogCapture::Lines().join('\n').toStdString();
  // The good folder's pages reached the batch.
  ASSERT_TRUE(QvTest::WaitUntil([&] { return batch->GetDocumentCount() >= 1; }, 20000));
  // Once the folder is there, its next tick imports it and a later failure is logged again.
  ASSERT_TRUE(QDir().mkpath(missing));
  const int before = broken->starts;
  ASSERT_TRUE(QvTest::WaitUntil([&] { return broken->starts > before; }, 20000));
  ASSERT_TRUE(QDir(missing).removeRecursively());
  ASSERT_TRUE(QvTest::WaitUntil([&] { return CLogCapture::Lines().filter("Broken").size() == 2; }, 20000))
      << CLogCapture::Lines().filter("Broken").size();
}

}  // namespace QV_FILE_NS
