// Image import in the foreground and in the background, the user session and server paths.

#include "EngineTaskPages.h"
#include "EngineTestSupport.h"
#include "ImageImport.h"
#include "PdfImport.h"
#include "QelSetup.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <tiffio.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

class CRecordingProgress : public IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override {
    return (abortAfter >= 0 && started > abortAfter) || (abortAtProgress && log.filter("progress").size() > 0);
  }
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
    errors << e.GetMessageText().Q();
    return true;
  }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  QStringList log;
  QStringList errors;
  int started = 0;
  int abortAfter = -1;
  // Cancels at the first progress told, which a long file tells while it is read.
  bool abortAtProgress = false;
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

// Holds a file under a write lease: whoever opens it waits until the lease is let go, and the holder can see
// that someone is waiting. A background import is so held at one file for as long as a test needs.
class CHeldFile {
public:
  explicit CHeldFile(const QString& path) {
    // The kernel announces a waiting opener with SIGIO, which would end the process.
    m_oldHandler = std::signal(SIGIO, SIG_IGN);
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    m_held = m_fd >= 0 && ::fcntl(m_fd, F_SETLEASE, F_WRLCK) == 0;
  }
  ~CHeldFile() {
    Release();
    if (m_fd >= 0) ::close(m_fd);
    std::signal(SIGIO, m_oldHandler);
  }
  bool IsHeld() const { return m_held; }
  bool IsWaitedFor() const { return ::fcntl(m_fd, F_GETLEASE) != F_WRLCK; }
  void Release() {
    if (std::exchange(m_held, false)) ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
  }

private:
  int m_fd = -1;
  bool m_held = false;
  void (*m_oldHandler)(int) = nullptr;
};

QByteArray JpegBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG", 90));
  return bytes;
}

QString WriteBytes(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Bytes this process has read through read calls so far, from every thread.
qint64 BytesReadByProcess() {
  QFile io("/proc/self/io");
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

int CountRows(const QString& projectPath, const QString& table) {
  int count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count-rows");
    db.setDatabaseName(projectPath);
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    if (q.exec("SELECT COUNT(*) FROM " + table) && q.next()) count = q.value(0).toInt();
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("count-rows");
  return count;
}

}  // namespace

TEST(EngineImport, ForegroundRunReportsEachFileAndSkipsTheUnreadableOne) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  CRecordingProgress progress;
  Qel::CArray<Qel::CPtr<IPage>> added;
  batch->AddImageFiles(
      {WriteImage(images, "one.png", MakeImage(8, 8, 1)), WriteGarbage(images, "bad.png"),
       WriteMultiPageTiff(images, "three.tif", {MakeImage(9, 9, 2), MakeImage(9, 9, 3), MakeImage(9, 9, 4)})},
      &added, &progress, nullptr, 0);
  EXPECT_EQ(progress.log,
            QStringList({"run", "start one.png 0 3", "progress 100", "done", "start bad.png 1 2", "skipped",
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
    batch->AddImageFiles({WriteGarbage(images, "worse.png"), WriteImage(images, "five.png", MakeImage(5, 5, 6))},
                         nullptr, nullptr, nullptr, 0);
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
  Qel::CPtr<IBackgroundTask> task =
      batch->StartAddImageFiles({WriteImage(images, "a.png", MakeImage(8, 8, 1)), WriteGarbage(images, "b.png"),
                                 WriteImage(images, "c.jpg", MakeImage(8, 8, 3))},
                                nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
  EXPECT_EQ(task->GetProgress(), 100);
  EXPECT_EQ(task->GetDoneCount(), 3);
  EXPECT_EQ(task->GetLeftCount(), 0);
  QList<int> types;
  EXPECT_EQ(MessageKeys(task.Get(), &types), QStringList({"MSG_EN_FILE_IMPORTED", "ERR_EN_CANT_READ_IMAGE",
                                                          "MSG_EN_FILE_IMPORTED", "MSG_EN_IMPORT_FINISHED"}));
  EXPECT_EQ(types, QList<int>({BTM_Information, BTM_Error, BTM_Information, BTM_Information}));
  // The documents were announced on this thread before the task ended.
  EXPECT_EQ(docs->calls, QStringList({"added:a", "added:c"}));
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 2);
  batch->GetDocuments()->Unadvise(docs.Get());

  Qel::CPtr<IBackgroundTask> clean =
      batch->StartAddImageFiles({WriteImage(images, "d.bmp", MakeImage(4, 4, 4))}, nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clean->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(clean->GetState(), BTS_Done);
}

TEST(EngineImport, CancelledBackgroundImportLeavesNothingHalfWritten) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QString first = WriteMultiPageTiff(images, "first.tif", {MakeImage(6, 6, 1), MakeImage(6, 6, 2)});
  const QString held = WriteImage(images, "held.png", MakeImage(6, 6, 9));
  const QString later = WriteImage(images, "later.png", MakeImage(6, 6, 3));
  // The import waits at the second file until the test has cancelled; files are read ahead, so the first one is
  // known to be read whole once it is committed.
  CHeldFile hold(held);
  ASSERT_TRUE(hold.IsHeld());
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles({first, held, later}, nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return hold.IsWaitedFor(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return MessageKeys(task.Get()).contains("MSG_EN_FILE_IMPORTED"); }, 30000));
  task->Cancel();
  hold.Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  EXPECT_EQ(MessageKeys(task.Get()),
            QStringList({"MSG_EN_FILE_IMPORTED", "MSG_EN_IMPORT_CANCELLED", "MSG_EN_IMPORT_FINISHED"}));
  // Reopened from the file: the first document with both its pages, nothing of the others.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> docs = f.workspace->GetBatches()->GetAt(0)->GetDocuments();
  ASSERT_EQ(docs->GetCount(), 1);
  EXPECT_EQ(docs->GetAt(0)->GetPageCount(), 2);
  EXPECT_EQ(docs->GetAt(0)->GetPages()->GetAt(1)->GetImage().size(), QSize(6, 6));
}

TEST(EngineImport, WritesOnTheUIThreadAndABackgroundImportIntoTheSameProjectAllSucceed) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Incoming");
  Qel::CArray<Qel::CUnicodeString> files;
  const int fileCount = 40;
  for (int i = 0; i < fileCount; ++i) files.Add(WriteImage(images, QString("page%1.png").arg(i), MakeImage(24, 24, i)));
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(files, nullptr, 0);
  // The user renames the batch and adds batches for as long as the import runs: each of these commits
  // between the worker's reads and writes.
  int writes = 0;
  const QDeadlineTimer deadline(60000);
  while (task->GetState() < BTS_Done && !deadline.hasExpired()) {
    ++writes;
    batch->SetName(QString("Incoming %1").arg(writes));
    f.workspace->GetBatches()->AddNew(QString("Added %1").arg(writes));
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_GT(writes, 1);
  EXPECT_EQ(batch->GetDocuments()->GetCount(), fileCount);

  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IProjectBatches> batches = f.workspace->GetBatches();
  ASSERT_EQ(batches->GetCount(), writes + 1);
  EXPECT_EQ(batches->GetAt(0)->GetName().Q(), QString("Incoming %1").arg(writes));
  EXPECT_EQ(batches->GetAt(0)->GetDocumentCount(), fileCount);
  EXPECT_EQ(batches->GetAt(writes)->GetName().Q(), QString("Added %1").arg(writes));
}

TEST(EngineImport, AnImportIntoABatchDeletedMeanwhileStopsWithOneMessage) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Doomed");
  const QString held = WriteImage(images, "held.png", MakeImage(8, 8, 2));
  CHeldFile hold(held);
  ASSERT_TRUE(hold.IsHeld());
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(
      {WriteImage(images, "first.png", MakeImage(8, 8, 1)), held, WriteImage(images, "third.png", MakeImage(8, 8, 3)),
       WriteImage(images, "fourth.png", MakeImage(8, 8, 4))},
      nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return hold.IsWaitedFor(); }, 30000));
  // The first file is committed by the import's other thread while this one waits on the second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return MessageKeys(task.Get()).contains("MSG_EN_FILE_IMPORTED"); }, 30000));
  f.workspace->GetBatches()->DeleteBatch(batch.Get());
  hold.Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
  EXPECT_EQ(MessageKeys(task.Get()),
            QStringList({"MSG_EN_FILE_IMPORTED", "ERR_EN_IMPORT_TARGET_DELETED", "MSG_EN_IMPORT_FINISHED"}));
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 1, 1);
  QStringList params;
  for (const Qel::CUnicodeString& p : messages[0]->GetError().Params()) params << p.Q();
  EXPECT_EQ(params, QStringList({"Doomed", "3"}));
  // Nothing of the later files went in anywhere.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  EXPECT_EQ(CountRows(path, "qv_documents"), 0);
  EXPECT_EQ(CountRows(path, "qv_images"), 0);
}

TEST(EngineImport, HostileFilesAreRefusedForWhatTheyAreNotForTheirNames) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QByteArray jpeg = JpegBytes(MakeImage(160, 120, 5));
  ASSERT_TRUE(jpeg.endsWith("\xff\xd9"));
  const QString pipe = QDir(images).filePath("pipe.tif");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString folder = QDir(images).filePath("folder.tif");
  ASSERT_TRUE(QDir().mkpath(folder));
  // 1.5 GB of nothing (a sparse file) named like an image.
  const QString huge = QDir(images).filePath("huge.tif");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(1536) * 1024 * 1024));
  }
  // The same behind a PDF's head: every file is read whole, so its size is what refuses it.
  const QString hugePdf = QDir(images).filePath("huge.pdf");
  {
    QFile file(hugePdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("%PDF-1.7\n"), 9);
    ASSERT_TRUE(file.resize(qint64(1536) * 1024 * 1024));
  }
  const struct {
    QString path;
    const char* key;
  } cases[] = {
      {WriteBytes(images, "cut.jpg", jpeg.left(jpeg.size() * 6 / 10)), "ERR_EN_CANT_READ_IMAGE"},
      {WriteBytes(images, "corrupt.jpg", jpeg.left(jpeg.size() - 2) + QByteArray(40, '\x17') + jpeg.right(2)),
       "ERR_EN_CANT_READ_IMAGE"},
      {WriteBytes(images, "empty.png", QByteArray()), "ERR_EN_IMAGE_FILE_EMPTY"},
      {pipe, "ERR_EN_IMAGE_NOT_A_FILE"},
      {folder, "ERR_EN_IMAGE_NOT_A_FILE"},
      {huge, "ERR_EN_IMAGE_FILE_TOO_LARGE"},
      {hugePdf, "ERR_EN_IMAGE_FILE_TOO_LARGE"},
      {WriteBytes(images, "whole.jpg", jpeg), "MSG_EN_FILE_IMPORTED"},
  };
  Qel::CArray<Qel::CUnicodeString> files;
  QStringList expected;
  for (const auto& c : cases) {
    files.Add(c.path);
    expected << c.key;
  }
  expected << "MSG_EN_IMPORT_FINISHED";
  const qint64 readBefore = BytesReadByProcess();
  Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(files, nullptr, 0);
  const bool finished = QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 30000);
  if (!finished) {
    // A worker stuck on the pipe is let go, so that the failure is reported instead of hanging the run.
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  ASSERT_TRUE(finished);
  EXPECT_EQ(MessageKeys(task.Get()), expected);
  EXPECT_LT(BytesReadByProcess() - readBefore, qint64(64) * 1024 * 1024);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->GetImage().size(), QSize(160, 120));
}

namespace {

// The image allocation limit of this user (MB) while it lives; 0 gives back the default.
class CImageLimit {
public:
  explicit CImageLimit(int mb) { m_setup = mb; }
  ~CImageLimit() {
    m_setup = 0;
    // Qt's own limit follows the setting again, for whatever this process decodes next.
    ApplyImageAllocationLimit();
  }

private:
  Qel::CSetup<int> m_setup{"Engine", "ImageAllocationLimitMB", 0, Qel::STT_User};
};

// A PDF of the pages given, each with its number and a band of shades, of the size given in points.
QString MakePdf(const QString& path, int pages, QSizeF points = QSizeF(200, 280)) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(points, QPageSize::Point));
  writer.setPageMargins(QMarginsF());
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    painter.drawText(QRectF(0, 0, points.width(), points.height() / 2), Qt::AlignCenter, QString::number(i + 1));
    for (int x = 0; x < 16; ++x)
      painter.fillRect(QRectF(points.width() * x / 16, points.height() * 3 / 4, points.width() / 16, 10),
                       QColor(x * 16, 255 - x * 16, (i * 37) % 256));
  }
  painter.end();
  return path;
}

// A PDF written by hand: its objects numbered from 1 in the order given, the first the catalog.
QString HandMadePdf(const QString& path, const std::vector<QByteArray>& objects) {
  QByteArray pdf("%PDF-1.4\n");
  std::vector<qsizetype> offsets;
  for (const QByteArray& body : objects) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
  for (qsizetype at : offsets) pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  return path;
}

// A PDF written by hand with as many (empty) pages as given, each an object of its own.
QString ManyPagesPdf(const QString& path, int pages) {
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  QByteArray kids;
  for (int i = 0; i < pages; ++i) kids += QByteArray::number(i + 3) + " 0 R ";
  objects.push_back("<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>");
  for (int i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>");
  return HandMadePdf(path, objects);
}

QString ErrorText(const std::function<void()>& read, QString* key = nullptr) {
  try {
    read();
  } catch (const Qel::CError& e) {
    if (key) *key = e.Key().Q();
    return e.GetMessageText().Q();
  }
  return {};
}

}  // namespace

// An image file larger than an image may take is refused by its size before a byte of it is read, the file named:
// read on, a valid PNG padded past 2 GB was stored as its first bytes and never read again.
TEST(EngineImport, AnImageFileLargerThanTheLimitIsRefusedByItsSizeUnread) {
  const CImageLimit limit(8);
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QString images = QvTest::NewTempDir();
  // A small valid picture followed by 9 MB of nothing (a sparse file): readers take the picture and stop.
  const QString padded = WriteImage(images, "padded.png", MakeImage(40, 30, 3));
  {
    QFile file(padded);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(qint64(9) * 1024 * 1024));
  }
  const QString small = WriteImage(images, "small.png", MakeImage(40, 30, 4));
  CRecordingProgress progress;
  const qint64 readBefore = BytesReadByProcess();
  batch->AddImageFiles({padded, small}, nullptr, &progress, nullptr, 0);
  EXPECT_LT(BytesReadByProcess() - readBefore, qint64(1024) * 1024);
  EXPECT_TRUE(progress.log.contains("error ERR_EN_IMAGE_FILE_TOO_LARGE")) << progress.log.join(", ").toStdString();
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetName().Q(), "small");
  QString key;
  const QString text = ErrorText([&] { ReadImageFile(padded); }, &key);
  EXPECT_EQ(key, "ERR_EN_IMAGE_FILE_TOO_LARGE");
  EXPECT_TRUE(text.contains("padded.png") && text.contains("8 MB")) << text.toStdString();
}

// A PDF's pages are images of their own (showing one reads that one), drawn a round at a time with progress told,
// and a cancel stops the drawing and leaves nothing of the file.
TEST(EngineImport, APdfsPagesAreImagesOfTheirOwnToldAsTheyAreDrawnAndACancelStopsThem) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QString folder = QvTest::NewTempDir();
  const QString pdf = MakePdf(folder + "/letters.pdf", 12);
  CRecordingProgress progress;
  batch->AddImageFiles({pdf}, nullptr, &progress, nullptr, 0);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 1);
  Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(0);
  ASSERT_EQ(document->GetPageCount(), 12);
  const QString projectPath = f.workspace->GetPath().Q();
  EXPECT_EQ(CountRows(projectPath, "qv_images"), 12);
  // 200 x 280 points at 300 dpi, each page its own.
  for (int i : {0, 5, 11}) {
    const QImage image = document->GetPages()->GetAt(i)->GetImage();
    EXPECT_NEAR(image.width(), 833, 1) << i;
    EXPECT_NEAR(image.height(), 1167, 1) << i;
    EXPECT_NEAR(image.pixelColor(10, image.height() * 3 / 4 + 5).blue(), (i * 37) % 256, 2) << i;
  }
  // Progress came while the file was drawn, before the file was done.
  const qsizetype done = progress.log.indexOf("done");
  const QStringList told = progress.log.mid(0, done).filter("progress");
  ASSERT_FALSE(told.isEmpty()) << progress.log.join(", ").toStdString();
  EXPECT_EQ(told.back(), "progress 100");

  // The reader itself tells each round and stops when told to, naming the file.
  std::vector<int> drawn;
  QString key;
  const QString text = ErrorText(
      [&] {
        ReadImageFile(pdf, TPreviews::Now, {}, [&](int pages, int count) {
          EXPECT_EQ(count, 12);
          drawn.push_back(pages);
          return false;
        });
      },
      &key);
  EXPECT_EQ(key, "ERR_EN_READING_STOPPED");
  EXPECT_TRUE(text.contains("letters.pdf"));
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_GE(drawn[0], 1);
  EXPECT_LT(drawn[0], 12);

  // Cancelled through the run's own receiver at its first progress: nothing of the file goes in.
  CRecordingProgress cancelling;
  cancelling.abortAtProgress = true;
  batch->AddImageFiles({pdf}, nullptr, &cancelling, nullptr, 0);
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 1) << cancelling.log.join(", ").toStdString();
  EXPECT_EQ(CountRows(projectPath, "qv_images"), 12);
}

// A long PDF goes into its document a part at a time as its pages are drawn, in the foreground and in the background:
// the file's pages stay one document in their order, the file after it is a document of its own, and a cancel keeps
// the pages stored so far (the file is not told of as imported).
TEST(EngineImport, ALongPdfIsStoredAPartAtATimeAndACancelKeepsThePartsStored) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  const QString folder = QvTest::NewTempDir();
  const int pages = 2 * PdfPagesPerPart + 3;
  const QString pdf = MakePdf(folder + "/long.pdf", pages);
  const QString after = WriteImage(folder, "after.png", MakeImage(6, 6, 3));
  const auto expectPagesInOrder = [&](IDocument* document, int count) {
    ASSERT_EQ(document->GetPageCount(), count);
    for (int i = 0; i < count; ++i) {
      Qel::CPtr<IPage> page = document->GetPages()->GetAt(i);
      EXPECT_EQ(page->GetName().Q(), QString("long (%1)").arg(i + 1));
      if (i % 7 == 0 || i == count - 1) {
        const QImage image = page->GetImage();
        EXPECT_NEAR(image.width(), 833, 1) << i;
        EXPECT_NEAR(image.pixelColor(10, image.height() * 3 / 4 + 5).blue(), (i * 37) % 256, 2) << i;
      }
    }
  };
  CRecordingProgress progress;
  batch->AddImageFiles({pdf, after}, nullptr, &progress, nullptr, 0);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2) << progress.log.join(", ").toStdString();
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetName().Q(), "long");
  expectPagesInOrder(batch->GetDocuments()->GetAt(0).Get(), pages);
  EXPECT_EQ(batch->GetDocuments()->GetAt(1)->GetName().Q(), "after");
  EXPECT_EQ(progress.log.filter("done").size(), 2);
  EXPECT_TRUE(progress.log.filter("error").isEmpty()) << progress.log.join(", ").toStdString();

  Qel::CPtr<IBatch> background = f.workspace->GetBatches()->AddNew("C");
  Qel::CPtr<IBackgroundTask> whole = background->StartAddImageFiles({pdf, after}, nullptr, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return whole->GetState() >= BTS_Done; }, 120000));
  EXPECT_EQ(whole->GetState(), BTS_Done);
  EXPECT_EQ(MessageKeys(whole.Get()),
            QStringList({"MSG_EN_FILE_IMPORTED", "MSG_EN_FILE_IMPORTED", "MSG_EN_IMPORT_FINISHED"}));
  ASSERT_EQ(background->GetDocuments()->GetCount(), 2);
  expectPagesInOrder(background->GetDocuments()->GetAt(0).Get(), pages);

  // Cancelled once the batch shows a part of a long file's pages.
  const int longPages = 12 * PdfPagesPerPart;
  const QString longer = MakePdf(folder + "/longer.pdf", longPages);
  Qel::CPtr<IBatch> cancelled = f.workspace->GetBatches()->AddNew("D");
  Qel::CPtr<IBackgroundTask> task = cancelled->StartAddImageFiles({longer}, nullptr, 0);
  const auto shownPages = [&] {
    return cancelled->GetDocuments()->GetCount() > 0 ? cancelled->GetDocuments()->GetAt(0)->GetPageCount() : 0;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done || shownPages() > 0; }, 120000));
  task->Cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 120000));
  EXPECT_EQ(task->GetState(), BTS_Cancelled) << "the file went in whole before any of it was shown";
  EXPECT_FALSE(MessageKeys(task.Get()).contains("MSG_EN_FILE_IMPORTED"));
  const int kept = shownPages();
  EXPECT_GE(kept, PdfPagesPerPart);
  EXPECT_LT(kept, longPages);
  // The cancel says how many of the file's pages were stored, as the run's count of pages does: not "0 files done"
  // alone beside pages in the batch.
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> told;
  task->GetMessages(told, 0, -1);
  QString cancelText;
  for (const auto& m : told)
    if (m->GetError().Key() == "MSG_EN_IMPORT_CANCELLED_IN_FILE") cancelText = m->GetError().GetMessageText().Q();
  EXPECT_EQ(
      cancelText,
      Qel::CError("MSG_EN_IMPORT_CANCELLED_IN_FILE", {"0", "1", QString::number(kept), longer}).GetMessageText().Q())
      << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_FALSE(MessageKeys(task.Get()).contains("MSG_EN_IMPORT_CANCELLED"));
  const auto* counted = dynamic_cast<const IStoredPageCount*>(task.Get());
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->GetStoredPageCount(), kept) << "the task counted the pages it stored";
  // Reopened from the file: the pages shown are stored, whole and in their order.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> stored = f.workspace->GetBatches()->GetAt(2)->GetDocuments();
  ASSERT_EQ(stored->GetCount(), 1);
  EXPECT_EQ(stored->GetAt(0)->GetPageCount(), kept);
  const QImage last = stored->GetAt(0)->GetPages()->GetAt(kept - 1)->GetImage();
  EXPECT_NEAR(last.pixelColor(10, last.height() * 3 / 4 + 5).blue(), ((kept - 1) * 37) % 256, 2);
}

// The pages drawn at once and the images kept of a PDF stay within the image allocation limit: with pages of 16 MB
// drawn and a limit of 40 MB, one page is drawn at a time; a file whose images together pass the limit is refused.
TEST(EngineImport, APdfIsDrawnWithinTheImageLimit) {
  const QString folder = QvTest::NewTempDir();
  // 491 points at 300 dpi: 2046 pixels square, 16 MB drawn.
  const QString pdf = MakePdf(folder + "/large.pdf", 4, QSizeF(491, 491));
  {
    const CImageLimit limit(40);
    std::vector<int> drawn;
    const CNewImageFile file = ReadImageFile(pdf, TPreviews::Now, {}, [&](int pages, int) {
      drawn.push_back(pages);
      return true;
    });
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(file.pages.size(), 4u);
    EXPECT_FALSE(file.data.isEmpty());
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(file.pages[i].data.isEmpty()) << i;
  }
  // Pages of noise do not compress: 30 of them (each 300 pixels square) pass a limit of 2 MB together, though each
  // fits.
  const QString noisy = folder + "/noisy.pdf";
  {
    QImage noise(300, 300, QImage::Format_Grayscale8);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) noise.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
    QPdfWriter writer(noisy);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(72, 72), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (int i = 0; i < 30; ++i) {
      if (i > 0) writer.newPage();
      painter.drawImage(QRectF(0, 0, 72, 72), noise);
    }
  }
  ASSERT_LT(QFileInfo(noisy).size(), 1024 * 1024);
  const CImageLimit limit(2);
  QString key;
  const QString text = ErrorText([&] { ReadImageFile(noisy); }, &key);
  EXPECT_EQ(key, "ERR_EN_PDF_PAGES_TOO_LARGE");
  EXPECT_TRUE(text.contains("noisy.pdf") && text.contains("2 MB")) << text.toStdString();
}

// A PDF that is refused says why: damaged, or more pages than the limit (with both numbers).
TEST(EngineImport, APdfRefusedSaysWhy) {
  const QString folder = QvTest::NewTempDir();
  const QByteArray whole = ReadBytes(MakePdf(folder + "/whole.pdf", 2));
  const struct {
    QString path;
    const char* key;
    QStringList said;
  } cases[] = {
      {WriteBytes(folder, "cut.pdf", whole.left(whole.size() / 3)), "ERR_EN_PDF_DAMAGED", {"cut.pdf", "damaged"}},
      {WriteBytes(folder, "head.pdf", "%PDF-1.7\n%%EOF\n"), "ERR_EN_PDF_DAMAGED", {"head.pdf", "damaged"}},
      {ManyPagesPdf(folder + "/long.pdf", MaxImagePages + 1),
       "ERR_EN_PDF_TOO_MANY_PAGES",
       {"long.pdf", QString::number(MaxImagePages + 1), QString::number(MaxImagePages)}},
  };
  for (const auto& c : cases) {
    QString key;
    const QString text = ErrorText([&] { ReadImageFile(c.path); }, &key);
    EXPECT_EQ(key, c.key) << c.path.toStdString() << ": " << text.toStdString();
    for (const QString& part : c.said)
      EXPECT_TRUE(text.contains(part)) << text.toStdString() << " / " << part.toStdString();
  }
  // The hand-written file itself is read when it keeps to the limit.
  EXPECT_EQ(ReadImageFile(ManyPagesPdf(folder + "/three.pdf", 3)).pages.size(), 3u);
}

namespace {

// The PDF reader's page time of this user (seconds) while it lives; 0 gives back the default.
class CPdfPageTime {
public:
  explicit CPdfPageTime(int seconds) { m_setup = seconds; }
  ~CPdfPageTime() { m_setup = 0; }

private:
  Qel::CSetup<int> m_setup{"Engine", "PdfPageTimeLimitSeconds", 0, Qel::STT_User};
};

// A one-page PDF whose content stream, some hundred kilobytes compressed, draws the given number of lines: the
// drawing-operator bomb a file from outside may be.
QString DrawingOperatorBomb(const QString& path, int operators) {
  QByteArray content;
  content.reserve(qsizetype(operators) * 14);
  for (int i = 0; i < operators; ++i) content += "0 0 m 1 1 l S\n";
  // qCompress gives zlib's stream after four bytes of length: the stream is what FlateDecode reads.
  const QByteArray stream = qCompress(content, 9).mid(4);
  return HandMadePdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                            "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" +
                                stream + "\nendstream"});
}

// The PDF reader processes this process started and has not ended.
std::vector<pid_t> PdfReaders() {
  std::vector<pid_t> readers;
  const QString self = QString::number(::getpid());
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString line = QString::fromLatin1(stat.readAll());
    // "pid (name) state ppid ...": the name may hold blanks, the part after its closing bracket does not.
    const qsizetype close = line.lastIndexOf(')');
    const QStringList after = line.mid(close + 2).split(' ');
    if (line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) == "quorvant-pdf-re" && after.value(1) == self &&
        after.value(0) != "Z")
      readers.push_back(pid);
  }
  return readers;
}

bool Ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

// The bomb: a 100 KB page whose content expands to 3.5 million drawing operators. Its reader reaches the
// memory it may take (with a limit of 16 MB per image, some 200 MB) long before it is done, and the page is refused
// with that reason, whatever the machine's speed; nothing of the file is stored, and the reader is gone.
TEST(EngineImport, ADrawingOperatorBombIsRefusedWithinItsReadersMemoryAndNothingIsStored) {
  const CImageLimit limit(16);
  const QString bomb = DrawingOperatorBomb(QvTest::NewTempDir() + "/bomb.pdf", 3500000);
  ASSERT_LT(QFileInfo(bomb).size(), 200 * 1024);
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  CRecordingProgress progress;
  batch->AddImageFiles({bomb}, nullptr, &progress, nullptr, 0);
  EXPECT_TRUE(progress.log.contains("error ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY")) << progress.log.join(", ").toStdString();
  ASSERT_EQ(progress.errors.size(), 1);
  EXPECT_TRUE(progress.errors[0].contains("bomb.pdf") && progress.errors[0].contains("Page 1") &&
              progress.errors[0].contains(" MB"))
      << progress.errors[0].toStdString();
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);
  EXPECT_EQ(CountRows(f.workspace->GetPath().Q(), "qv_images"), 0);
  EXPECT_TRUE(PdfReaders().empty());
}

// A reader that gives no answer (stopped here, as a page of endless work would leave it) is ended at its time bound
// and the file refused with the page and the bound named. Pages of 16 MB under a limit of 40 MB are drawn one a
// round: the reader is stopped when the first is told, so that the second never comes. The bound leaves a loaded
// machine time to draw the first page (a second did not).
TEST(EngineImport, AReaderThatDoesNotAnswerIsEndedAtItsTimeBound) {
  const CPdfPageTime bound(8);
  const CImageLimit limit(40);
  const QString pdf = MakePdf(QvTest::NewTempDir() + "/quiet.pdf", 2, QSizeF(491, 491));
  std::vector<pid_t> stopped;
  QString key;
  const QString text = ErrorText(
      [&] {
        ReadImageFile(pdf, TPreviews::Now, {}, [&](int pages, int) {
          if (pages == 1)
            for (pid_t reader : PdfReaders())
              if (::kill(reader, SIGSTOP) == 0) stopped.push_back(reader);
          return true;
        });
      },
      &key);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(key, "ERR_EN_PDF_PAGE_TOO_SLOW");
  EXPECT_TRUE(text.contains("quiet.pdf") && text.contains("Page 2") && text.contains("seconds: 8"))
      << text.toStdString();
  EXPECT_TRUE(Ended(stopped.front()));
}

// A reader is forked from this program and is a copy of it until it runs the reader's program, and the system counts
// all of this program's resident memory as the copy's. A program larger than a reader's bound (a sanitized one, or one
// holding many pages) still starts readers that read their files: what the copy held was never the reader's. Each
// file here gets a reader of its own, started while this program holds more than the bound.
TEST(EngineImport, AReaderStartedByAProgramLargerThanItsBoundReadsItsFile) {
  const CImageLimit limit(1);
  const QString pdf = MakePdf(QvTest::NewTempDir() + "/small.pdf", 1, QSizeF(72, 72));
  // Past what a reader may take with this file open: its own 128 MB, a stack for each core, the file and the limit.
  const size_t held = size_t(256 + 16 * QThread::idealThreadCount()) * 1024 * 1024;
  const std::vector<char> memory(held, 1);
  for (int file = 0; file < 12; ++file) {
    QString key;
    const QString text = ErrorText([&] { EXPECT_EQ(ReadImageFile(pdf, TPreviews::Now).pages.size(), 1u); }, &key);
    EXPECT_TRUE(key.isEmpty()) << "file " << file << ": " << text.toStdString();
  }
  EXPECT_EQ(memory[held / 2], 1);
}

// A reader that faults is told of by its own end: a fault (here a SIGSEGV sent to the reader once the first page is
// told, so that it faults between pages) names the signal, not the kill that ends a reader otherwise.
TEST(EngineImport, AFaultingReaderIsToldOfByItsOwnSignal) {
  const CImageLimit limit(40);
  const QString pdf = MakePdf(QvTest::NewTempDir() + "/faulty.pdf", 2, QSizeF(491, 491));
  std::vector<pid_t> faulted;
  QString key;
  const QString text = ErrorText(
      [&] {
        ReadImageFile(pdf, TPreviews::Now, {}, [&](int pages, int) {
          if (pages == 1)
            for (pid_t reader : PdfReaders())
              if (::kill(reader, SIGSEGV) == 0) faulted.push_back(reader);
          return true;
        });
      },
      &key);
  ASSERT_EQ(faulted.size(), 1u);
  EXPECT_EQ(key, "ERR_EN_PDF_READER_ENDED");
  EXPECT_TRUE(text.contains("faulty.pdf") && text.contains("page 2") && text.contains("SIGSEGV")) << text.toStdString();
  EXPECT_TRUE(Ended(faulted.front()));
}

// Grey pages of text and lines, of the size given in points: a page as a program draws one.
QString MakeGreyPdf(const QString& path, int pages, QSizeF points) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(points, QPageSize::Point));
  writer.setPageMargins(QMarginsF());
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    for (int line = 0; line < 40; ++line) {
      const double y = points.height() * (line + 1) / 42;
      painter.drawText(QPointF(20, y - 4), QStringLiteral("Page %1, line %2").arg(i + 1).arg(line + 1));
      painter.drawLine(QPointF(20, y), QPointF(points.width() - 20, y));
    }
    painter.fillRect(QRectF(points.width() / 2, points.height() / 2, 100, 100), QColor(90, 90, 90));
  }
  return path;
}

// A page the image limit takes is drawn whatever its size: a 2450-point page (10209 pixels square at 300 dpi, 398 MB
// in 32-bit colour, within the default limit of 400 MB) is drawn in bands, and a file of eight such pages is stored
// whole. The reader's memory follows the limit, where a bound of three whole pages in colour refused them.
TEST(EngineImport, PagesAsLargeAsTheImageLimitTakesAreStored) {
  const QString folder = QvTest::NewTempDir();
  const QString one = MakeGreyPdf(folder + "/poster.pdf", 1, QSizeF(2450, 2450));
  const QString eight = MakeGreyPdf(folder + "/posters.pdf", 8, QSizeF(2450, 2450));
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  CRecordingProgress progress;
  batch->AddImageFiles({one, eight}, nullptr, &progress, nullptr, 0);
  EXPECT_TRUE(progress.errors.isEmpty()) << progress.errors.join("; ").toStdString();
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetPageCount(), 1);
  EXPECT_EQ(batch->GetDocuments()->GetAt(1)->GetPageCount(), 8);
  // The last page of the file, drawn whole: its grey box in the middle, its last line near the bottom, white
  // between.
  const int side = int(std::ceil(2450 * 300 / 72.0));
  const QImage last = batch->GetDocuments()->GetAt(1)->GetPages()->GetAt(7)->GetImage();
  ASSERT_EQ(last.size(), QSize(side, side));
  EXPECT_TRUE(last.isGrayscale());
  EXPECT_NEAR(qGray(last.pixel(side / 2 + 200, side / 2 + 200)), 90, 2);
  EXPECT_EQ(qGray(last.pixel(side / 2 - 100, side / 2 + 200)), 255);
  const int lastLine = int(std::lround(side * 40.0 / 42));
  int darkest = 255;
  for (int y = lastLine - 3; y <= lastLine + 3; ++y) darkest = std::min(darkest, qGray(last.pixel(5000, y)));
  EXPECT_LT(darkest, 128) << "the last band was not drawn where the whole page has it";
  EXPECT_TRUE(PdfReaders().empty());
}

namespace {

// While it lives, every process this one forks stops itself at once, before it runs another program: a PDF reader is
// so certainly at work (the engine waits for its answer) when a test acts.
class CForkedChildrenStop {
public:
  CForkedChildrenStop() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] {
      if (Active().load()) ::raise(SIGSTOP);
    });
    EXPECT_EQ(registered, 0);
    Active() = true;
  }
  ~CForkedChildrenStop() { Active() = false; }
  // This process's children that stopped so.
  static std::vector<pid_t> Stopped() {
    std::vector<pid_t> children;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile stat("/proc/" + entry + "/stat");
      if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
      const QString line = QString::fromLatin1(stat.readAll());
      const QStringList after = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (after.value(1) == self && (after.value(0) == "T" || after.value(0) == "t")) children.push_back(entry.toInt());
    }
    return children;
  }

private:
  static std::atomic<bool>& Active() {
    static std::atomic<bool> active{false};
    return active;
  }
};

}  // namespace

// A cancel ends a reader at once, whatever the bounds of its page, in the foreground (the run's receiver is asked while
// the reader works) and in the background; nothing of the file is stored, and the reader is gone. The reader stops
// itself as it starts, so that it is certainly at work when the cancel comes.
TEST(EngineImport, ACancelWhileAReaderWorksEndsItAtOnce) {
  const CPdfPageTime bound(3600);
  const QString pdf = MakePdf(QvTest::NewTempDir() + "/long-page.pdf", 1);
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  std::vector<pid_t> stopped;
  {
    const CForkedChildrenStop stop;
    class CCancelOnceStopped : public CRecordingProgress {
    public:
      std::vector<pid_t>* stopped = nullptr;
      // The reader found stopped is kept: the run asks again after it ended the reader, which is then gone.
      bool IsAborted(Qel::IObject*) override {
        if (stopped->empty()) *stopped = CForkedChildrenStop::Stopped();
        return !stopped->empty();
      }
    } foreground;
    foreground.stopped = &stopped;
    batch->AddImageFiles({pdf}, nullptr, &foreground, nullptr, 0);
  }
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_TRUE(Ended(stopped.front()));
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);

  Qel::CPtr<IBackgroundTask> task;
  {
    const CForkedChildrenStop stop;
    task = batch->StartAddImageFiles({pdf}, nullptr, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(stopped = CForkedChildrenStop::Stopped()).empty(); }, 60000));
  }
  task->Cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 60000));
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_TRUE(Ended(stopped.front()));
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);
  EXPECT_EQ(CountRows(f.workspace->GetPath().Q(), "qv_images"), 0);
}

// The image limit cannot be set past what the stores keep: 2048 MB is taken as 500, so that a file of 600 MB (sparse
// here) is refused by its size unread instead of being stored cut; the setting's own value is not changed.
TEST(EngineImport, TheImageLimitIsClampedBelowWhatTheStoresKeep) {
  const CImageLimit limit(2048);
  EXPECT_EQ(GetImageAllocationLimitMB(), MaxImageAllocationLimitMB);
  EXPECT_EQ(MaxImageAllocationLimitMB, 500);
  const QString images = QvTest::NewTempDir();
  const QString padded = WriteImage(images, "padded.png", MakeImage(40, 30, 3));
  {
    QFile file(padded);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(qint64(600) * 1024 * 1024));
  }
  const qint64 readBefore = BytesReadByProcess();
  QString key;
  const QString text = ErrorText([&] { ReadImageFile(padded); }, &key);
  EXPECT_EQ(key, "ERR_EN_IMAGE_FILE_TOO_LARGE");
  EXPECT_TRUE(text.contains("padded.png") && text.contains("limit of 500 MB")) << text.toStdString();
  EXPECT_LT(BytesReadByProcess() - readBefore, qint64(1024) * 1024);
  EXPECT_EQ(Qel::CSetup<int>("Engine", "ImageAllocationLimitMB", 0, Qel::STT_User).Get(), 2048);
}

// An image the file keeps is measured before it is read: one past the limit (another program's, or one stored under an
// older limit) is refused naming its page, without its bytes being read; and none past the limit is written.
TEST(EngineImport, AStoredImageIsMeasuredBeforeItIsReadAndWritten) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  batch->AddImageFiles({WriteImage(QvTest::NewTempDir(), "scan.png", MakeImage(40, 30, 1))}, nullptr, nullptr, nullptr,
                       0);
  const QString path = f.workspace->GetPath().Q();
  f.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "grow-image");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(QSqlQuery(db).exec("UPDATE qv_images SET data = zeroblob(9 * 1024 * 1024)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("grow-image");
  const CImageLimit limit(8);
  f.workspace->OpenProject(path);
  Qel::CPtr<IPage> page = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  const qint64 readBefore = BytesReadByProcess();
  QString key;
  const QString text = ErrorText([&] { page->GetImage(); }, &key);
  EXPECT_EQ(key, "ERR_EN_STORED_IMAGE_TOO_LARGE");
  EXPECT_TRUE(text.contains("\"scan\"") && text.contains("9 MB") && text.contains("8 MB")) << text.toStdString();
  EXPECT_LT(BytesReadByProcess() - readBefore, qint64(1024) * 1024);

  // Written: an image file past the limit is refused whole, and nothing of it is stored.
  CNewImageFile file;
  file.format = "png";
  file.sourceName = "large.png";
  file.data = QByteArray(9 * 1024 * 1024, 'x');
  file.pages.push_back({"large", 0, QSize(10, 10), {}, {}, {}});
  std::unique_ptr<IProjectStore> store = CSqliteProjectStore::OpenAnotherConnection(path);
  key.clear();
  ErrorText([&] { store->InsertDocument(f.workspace->GetBatches()->GetAt(0)->GetId(), "large", {file}); }, &key);
  EXPECT_EQ(key, "ERR_EN_IMAGE_TOO_LARGE_TO_STORE");
  store.reset();
  EXPECT_EQ(CountRows(path, "qv_images"), 1);
}

// One page bound for every format that holds pages: a TIFF or a GIF of more pages than a PDF may have is refused by
// its count, named with both numbers, before a page of it is decoded, and nothing of it is stored.
TEST(EngineImport, AMultiPageFilePastThePageBoundIsRefusedWhateverItsFormat) {
  const QString folder = QvTest::NewTempDir();
  const int pages = MaxImagePages + 1;
  // A TIFF of one-pixel pages, every directory its own.
  const QString tiff = folder + "/frames.tif";
  {
    TIFF* out = TIFFOpen(QFile::encodeName(tiff).constData(), "w");
    ASSERT_TRUE(out);
    const uint8_t pixel = 0;
    for (int i = 0; i < pages; ++i) {
      TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 1);
      TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1);
      TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFWriteScanline(out, const_cast<uint8_t*>(&pixel), 0, 0);
      TIFFWriteDirectory(out);
    }
    TIFFClose(out);
  }
  // A GIF of one-pixel frames: a global palette of two colours and each frame's image data.
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  for (int i = 0; i < pages; ++i)
    gif +=
        QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 23);
  gif += ';';
  const QString animated = WriteBytes(folder, "frames.gif", gif);
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  for (const QString& path : {tiff, animated}) {
    SCOPED_TRACE(path.toStdString());
    QString key;
    const QString text = ErrorText([&] { ReadImageFile(path); }, &key);
    EXPECT_EQ(key, "ERR_EN_IMAGE_TOO_MANY_PAGES");
    EXPECT_TRUE(text.contains(QFileInfo(path).fileName()) && text.contains(QString::number(pages)) &&
                text.contains(QString::number(MaxImagePages)))
        << text.toStdString();
    CRecordingProgress progress;
    batch->AddImageFiles({path}, nullptr, &progress, nullptr, 0);
    EXPECT_TRUE(progress.log.contains("error ERR_EN_IMAGE_TOO_MANY_PAGES")) << progress.log.join(", ").toStdString();
  }
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);
  // A file within the bound goes in with every page.
  EXPECT_EQ(ReadImageFile(WriteMultiPageTiff(folder, "two.tif", {MakeImage(8, 8, 1), MakeImage(8, 8, 2)})).pages.size(),
            2u);
}

namespace {
class CRecordingUI : public IUICallback {
public:
  int32_t IsSilent() override { return 1; }
  void BeginWaitCursor(const Qel::CUnicodeString&) override {
    ++depth;
    ++begun;
  }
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

TEST(EngineSession, OnlyPostgresqlAddressesAreServerPaths) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  for (const char* local :
       {"/home/user/Invoices/Invoices.qvproj", "Invoices.qvproj", "C:/x/y.qvproj", "file:///tmp/a.qvproj", ""})
    EXPECT_FALSE(connections->IsServerPath(local)) << local;
  EXPECT_FALSE(connections->IsServerPath("https://capture.example.org/projects/7"));
  EXPECT_TRUE(connections->IsServerPath("postgresql://capture.example.org/quorvant/7"));
}

}  // namespace QV_FILE_NS
