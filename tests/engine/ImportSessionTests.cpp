// Image import in the foreground and in the background, the user session and server paths.

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace FormsController;
using namespace EngineTest;

namespace {

class CRecordingProgress : public IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override { return abortAfter >= 0 && started > abortAfter; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString& name, int done, int left) override {
    ++started;
    log << QString("start %1 %2 %3").arg(name.Q()).arg(done).arg(left);
  }
  void OnRunStarted(Qel::IObject*) override { log << "run"; }
  void OnRunFinished(Qel::IObject*) override { log << "end"; }
  void OnItemFinished(Qel::IObject*) override { log << "done"; }
  void OnItemSkipped(Qel::IObject*) override { log << "skipped"; }
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int percent) override { log << QString("progress %1").arg(percent); }
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException& e) override {
    log << "error " + dynamic_cast<const Qel::CError&>(e).Key().Q();
    return true;
  }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override { return 0; }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  QStringList log;
  int started = 0;
  int abortAfter = -1;
};

QStringList MessageKeys(IBackgroundTask* task, QList<int>* types = nullptr) {
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  QStringList keys;
  for (const auto& m : messages) {
    keys << m->GetError().Key().Q();
    if (types) *types << m->GetType();
  }
  return keys;
}

QString WriteGarbage(const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\x89PNG\r\n\x1a\n this is not really an image");
  return path;
}

}  // namespace

TEST(EngineImport, ForegroundRunReportsEachFileAndSkipsTheUnreadableOne) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  CRecordingProgress progress;
  Qel::CArray<Qel::CPtr<IPage>> added;
  batch->AddImageFiles({WriteImage(images, "one.png", MakeImage(8, 8, 1)), WriteGarbage(images, "bad.png"),
                        WriteMultiPageTiff(images, "three.tif", {MakeImage(9, 9, 2), MakeImage(9, 9, 3), MakeImage(9, 9, 4)})},
                       &added, &progress, nullptr, 0);
  EXPECT_EQ(progress.log, QStringList({"run", "start one.png 0 3", "progress 100", "done", "start bad.png 1 2", "skipped",
                                       "error ERR_EN_CANT_READ_IMAGE", "start three.tif 2 1", "progress 100", "done", "end"}));
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(batch->GetDocuments()->GetAt(1)->GetPageCount(), 3);
  EXPECT_EQ(added.GetSize(), 4);

  // Pages added to a target document follow its own pages.
  Qel::CPtr<IDocument> target = batch->GetDocuments()->GetAt(0);
  Qel::CPtr<CRecordingSink<IPage>> pages(new CRecordingSink<IPage>);
  target->GetPages()->Advise(pages.Get(), 0);
  batch->AddImageFiles({WriteImage(images, "four.bmp", MakeImage(5, 5, 5))}, nullptr, nullptr, target.Get(), 0);
  EXPECT_EQ(target->GetPageCount(), 2);
  EXPECT_EQ(pages->calls, QStringList({"added:four"}));
  target->GetPages()->Unadvise(pages.Get());

  // Without a progress receiver the first failure is raised after the others went in.
  try {
    batch->AddImageFiles({WriteGarbage(images, "worse.png"), WriteImage(images, "five.png", MakeImage(5, 5, 6))}, nullptr,
                         nullptr, nullptr, 0);
    ADD_FAILURE();
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_CANT_READ_IMAGE");
  }
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 3);
}

TEST(EngineImport, OversizedImagesAreRefusedByTheAllocationLimit) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QString images = QvTest::NewTempDir();
  // 12000 x 12000 colour pixels need about 550 MB once decoded.
  QImage big(12000, 12000, QImage::Format_Mono);
  big.fill(0);
  const QString path = WriteImage(images, "big.png", big);
  CRecordingProgress progress;
  batch->AddImageFiles({path}, nullptr, &progress, nullptr, 0);
  EXPECT_TRUE(progress.log.contains("error ERR_EN_IMAGE_TOO_LARGE"));
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);
}

TEST(EngineImport, BackgroundImportReachesDoneWithMessagesInOrder) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  Qel::CPtr<CRecordingSink<IDocument>> docs(new CRecordingSink<IDocument>);
  batch->GetDocuments()->Advise(docs.Get(), 0);
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(
      {WriteImage(images, "a.png", MakeImage(8, 8, 1)), WriteGarbage(images, "b.png"), WriteImage(images, "c.jpg", MakeImage(8, 8, 3))},
      nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
  EXPECT_EQ(task->GetProgress(), 100);
  EXPECT_EQ(task->GetDoneCount(), 3);
  EXPECT_EQ(task->GetLeftCount(), 0);
  QList<int> types;
  EXPECT_EQ(MessageKeys(task.Get(), &types),
            QStringList({"MSG_EN_FILE_IMPORTED", "ERR_EN_CANT_READ_IMAGE", "MSG_EN_FILE_IMPORTED", "MSG_EN_IMPORT_FINISHED"}));
  EXPECT_EQ(types, QList<int>({BTM_Information, BTM_Error, BTM_Information, BTM_Information}));
  // The documents were announced on this thread before the task ended.
  EXPECT_EQ(docs->calls, QStringList({"added:a", "added:c"}));
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 2);
  batch->GetDocuments()->Unadvise(docs.Get());

  Qel::CPtr<IBackgroundTask> clean = batch->StartAddImageFiles({WriteImage(images, "d.bmp", MakeImage(4, 4, 4))}, nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clean->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(clean->GetState(), BTS_Done);
}

TEST(EngineImport, CancelledBackgroundImportLeavesNothingHalfWritten) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  // The second "file" is a pipe: the worker waits on it until the test has cancelled.
  const QString pipe = QDir(images).filePath("held.png");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString first = WriteMultiPageTiff(images, "first.tif", {MakeImage(6, 6, 1), MakeImage(6, 6, 2)});
  const QString later = WriteImage(images, "later.png", MakeImage(6, 6, 3));
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles({first, pipe, later}, nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return batch->GetDocuments()->GetCount() == 1 && task->GetDoneCount() == 1; }, 30000));
  task->Cancel();
  {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    MakeImage(6, 6, 9).save(&buffer, "PNG");
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
    ::close(fd);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  EXPECT_EQ(MessageKeys(task.Get()), QStringList({"MSG_EN_FILE_IMPORTED", "MSG_EN_IMPORT_CANCELLED", "MSG_EN_IMPORT_FINISHED"}));
  // Reopened from the file: the first document with both its pages, nothing of the others.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> docs = f.workspace->GetBatches()->GetAt(0)->GetDocuments();
  ASSERT_EQ(docs->GetCount(), 1);
  EXPECT_EQ(docs->GetAt(0)->GetPageCount(), 2);
  EXPECT_EQ(docs->GetAt(0)->GetPages()->GetAt(1)->GetImage().size(), QSize(6, 6));
}

namespace {
class CRecordingUI : public IUICallback {
public:
  int32_t IsSilent() override { return 1; }
  void BeginWaitCursor(const Qel::CUnicodeString&) override { ++depth; ++begun; }
  void EndWaitCursor() override { --depth; }
  Qel::CPtr<ISimpleProgressDialog> CreateSimpleProgressDialog(const Qel::CUnicodeString&) override { return nullptr; }
  int depth = 0;
  int begun = 0;
};
}  // namespace

TEST(EngineSession, CallbackIsSharedBySessionsAndUsedWhileOpening) {
  RegisterEngineClasses();
  Qel::CPtr<IUserSession> session = Qel::CreateObject<IUserSession>("Pellomar7Controller.UserSession");
  IUICallback* previous = session->GetUICallback();
  Qel::CPtr<CRecordingUI> ui(new CRecordingUI);
  session->SetUICallback(ui.Get());
  EXPECT_EQ(Qel::CreateObject<IUserSession>("Pellomar7Controller.UserSession")->GetUICallback(), ui.Get());
  {
    CProjectFixture f;
    const QString path = f.workspace->GetPath();
    f.workspace->CloseProject();
    f.workspace->OpenProject(path);
  }
  EXPECT_EQ(ui->begun, 2);
  EXPECT_EQ(ui->depth, 0);
  session->SetUICallback(previous);
}

TEST(EngineSession, OnlyAddressesWithAHostAreServerPaths) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  for (const char* local : {"/home/user/Invoices/Invoices.qvproj", "Invoices.qvproj", "C:/x/y.qvproj", "file:///tmp/a.qvproj", ""})
    EXPECT_FALSE(connections->IsServerPath(local)) << local;
  EXPECT_TRUE(connections->IsServerPath("https://capture.example.org/projects/7"));
}
