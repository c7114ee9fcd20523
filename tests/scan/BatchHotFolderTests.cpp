#include "BatchHotFolderImporter.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace ScanManager;
using FormsController::IBatch;
using FormsController::IProject;

namespace {

void WritePage(const QString& path, int seed = 1) {
  QImage image(120, 80, QImage::Format_Grayscale8);
  image.fill(seed * 40);
  ASSERT_TRUE(image.save(path));
}

QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// A watched folder feeding a batch of a project file.
struct CWatchedBatch {
  CWatchedBatch() : folder(QvTest::NewTempDir()) {
    FormsController::RegisterEngineClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Inbox", 0);
    workspace->GetBatches()->AddNew("Incoming");
    path = workspace->GetPath();
    settings.folder = folder;
    settings.settleMs = 1000;
  }
  ~CWatchedBatch() { workspace->CloseProject(); }
  Qel::CPtr<IBatch> Batch() const { return workspace->GetBatches()->GetAt(0); }
  // The batch's documents and their page counts as the project file holds them.
  QStringList Stored() {
    workspace->CloseProject();
    workspace->OpenProject(path);
    QStringList documents;
    for (int i = 0; i < Batch()->GetDocuments()->GetCount(); ++i) {
      const auto document = Batch()->GetDocuments()->GetAt(i);
      documents << QStringLiteral("%1:%2").arg(document->GetName().Q()).arg(document->GetPageCount());
    }
    return documents;
  }
  CHotFolderWatcher::TClock Clock() {
    return [this] { return now; };
  }

  QString folder;
  Qel::CPtr<IProject> workspace;
  QString path;
  CHotFolderSettings settings;
  qint64 now = 0;
};

TEST(HotFolderIntoBatch, SettledFilesBecomeDocumentsOnceAndBrokenOnesGoAsideWithTheirReason) {
  CWatchedBatch hot;
  CBatchHotFolderImporter importer(hot.Batch());
  CHotFolderWatcher watcher(hot.settings, importer, hot.Clock());
  WritePage(hot.folder + "/letter.png");
  {
    QFile broken(hot.folder + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\nnot really");
  }
  EXPECT_EQ(watcher.Poll().waiting, 2);
  hot.now += 1000;
  const auto pass = watcher.Poll();
  EXPECT_EQ(pass.imported, 1);
  EXPECT_EQ(pass.failed, 1);
  EXPECT_EQ(hot.Batch()->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(Files(hot.folder + "/Done"), QStringList{"letter.png"});
  EXPECT_EQ(Files(hot.folder + "/Errors"), (QStringList{"broken.png", "broken.png.reason.txt"}));
  hot.now += 5000;
  EXPECT_EQ(watcher.Poll().imported, 0);
  EXPECT_EQ(hot.Stored(), QStringList{"letter:1"});
}

// Run by the test below in a process of its own: dies right after the file's pages and key are committed.
TEST(HotFolderIntoBatchChild, DISABLED_DiesBetweenCommitAndMove) {
  const QStringList args = qEnvironmentVariable("QV_HOT_BATCH_CHILD").split('|');
  ASSERT_EQ(args.size(), 2);
  class CDying : public CBatchHotFolderImporter {
  public:
    using CBatchHotFolderImporter::CBatchHotFolderImporter;
    void Import(const QString& path, const QString& key) override {
      CBatchHotFolderImporter::Import(path, key);
      std::raise(SIGKILL);
    }
  };
  FormsController::RegisterEngineClasses();
  auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(args[1]);
  CDying importer(workspace->GetBatches()->GetAt(0));
  CHotFolderSettings settings;
  settings.folder = args[0];
  settings.settleMs = 0;
  CHotFolderWatcher watcher(settings, importer);
  watcher.Poll();
  watcher.Poll();
  ADD_FAILURE() << "the importer was not called";
}

TEST(HotFolderIntoBatch, AStopBetweenCommitAndMoveImportsTheFileExactlyOnce) {
  CWatchedBatch hot;
  WritePage(hot.folder + "/late.png");
  hot.workspace->CloseProject();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_HOT_BATCH_CHILD", hot.folder + "|" + hot.path);
  child.setProcessEnvironment(env);
  child.start(
      QCoreApplication::applicationFilePath(),
      {"--gtest_also_run_disabled_tests", "--gtest_filter=HotFolderIntoBatchChild.DISABLED_DiesBetweenCommitAndMove"});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
  EXPECT_EQ(Files(hot.folder), QStringList{"late.png"});

  // The restarted watcher finds the file committed and only moves it.
  hot.workspace->OpenProject(hot.path);
  EXPECT_EQ(hot.Batch()->GetDocuments()->GetCount(), 1);
  CBatchHotFolderImporter importer(hot.Batch());
  CHotFolderWatcher watcher(hot.settings, importer, hot.Clock());
  watcher.Poll();
  hot.now += hot.settings.settleMs;
  const auto pass = watcher.Poll();
  EXPECT_EQ(pass.finished, 1);
  EXPECT_EQ(pass.imported, 0);
  EXPECT_EQ(Files(hot.folder + "/Done"), QStringList{"late.png"});
  EXPECT_EQ(hot.Stored(), QStringList{"late:1"});
}

}  // namespace

}  // namespace QV_FILE_NS
