// A large import killed mid-way (kill -9 of a real process): every file the engine had reported done is in the
// project with its page whole, whichever way the import ran.

#include "EngineTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPdfWriter>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <tiffio.h>
#include <unistd.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508;

// An A4 page at 300 dpi, bilevel and compressed with CCITT Group 4, as production scanners deliver: ruled lines and
// a band of pseudo-text that moves with the seed.
// The child program is built beside this one: found there, the test binary names no path of the build machine.
QString ImportChild() { return QCoreApplication::applicationDirPath() + QStringLiteral("/" QV_IMPORT_CHILD); }

QString WriteG4Page(const QString& path, int seed) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  EXPECT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kPageWidth));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kPageHeight));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kPageHeight));
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
  std::vector<uchar> line(size_t((kPageWidth + 7) / 8));
  for (int y = 0; y < kPageHeight; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const int band = (y + seed * 7) % 120;
    for (size_t b = line.size() / 10; b < line.size() * 9 / 10; ++b)
      line[b] = band < 3 ? 0xff : band > 40 && band < 70 ? uchar(0x5a ^ (b * 7 + size_t(y))) : 0;
    EXPECT_EQ(TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0), 1);
  }
  TIFFClose(tiff);
  return path;
}

class EngineImportKilled : public testing::TestWithParam<const char*> {};

constexpr int kFiles = 400;

// The scanned files, written once for both ways of importing them.
const QStringList& ScannedFiles() {
  static const QStringList files = [] {
    const QString images = QvTest::NewTempDir();
    QStringList paths;
    for (int i = 0; i < kFiles; ++i)
      paths << WriteG4Page(QDir(images).filePath(QString("page-%1.tif").arg(i, 3, 10, QChar('0'))), i);
    return paths;
  }();
  return files;
}

TEST_P(EngineImportKilled, LosesNoFileItReportedDone) {
  constexpr int kKillAfter = 100;
  const QString projectFolder = QvTest::NewTempDir();
  const QStringList arguments = QStringList{GetParam(), projectFolder} + ScannedFiles();

  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(ImportChild(), arguments);
  ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  QStringList toldNames;
  QString projectPath;
  int toldCount = 0;
  while (toldCount < kKillAfter) {
    if (!child.canReadLine()) {
      ASSERT_TRUE(child.waitForReadyRead(120000)) << "the import told nothing more after " << toldCount;
      continue;
    }
    const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
    ASSERT_FALSE(line.startsWith("error") || line == "finished") << line.toStdString();
    if (line.startsWith("ready ")) projectPath = line.mid(6);
    if (line.startsWith("done-count ")) toldCount = line.mid(11).toInt();
    if (line.startsWith("done ")) toldCount = int((toldNames << line.mid(5)).size());
  }
  child.kill();
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the import ended before it was killed";

  // The project opens as it would at the next start, with every file told of.
  ASSERT_TRUE(projectPath.startsWith(projectFolder)) << projectPath.toStdString();
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(projectPath);
  Qel::CPtr<IBatchDocuments> documents = workspace->GetBatches()->GetAt(0)->GetDocuments();
  ASSERT_GE(documents->GetCount(), toldCount);
  QSet<QString> stored;
  for (int d = 0; d < documents->GetCount(); ++d) {
    Qel::CPtr<IDocument> document = documents->GetAt(d);
    // Files go in in their order: the documents are the first files, each with its one page.
    EXPECT_EQ(document->GetName().Q(), QString("page-%1").arg(d, 3, 10, QChar('0')));
    ASSERT_EQ(document->GetPageCount(), 1);
    Qel::CPtr<IPage> page = document->GetPages()->GetAt(0);
    EXPECT_EQ(page->GetImageSize(), QSize(kPageWidth, kPageHeight));
    EXPECT_FALSE(page->GetPreviewImage().isNull());
    stored.insert(document->GetName().Q());
  }
  for (const QString& name : toldNames) EXPECT_TRUE(stored.contains(name)) << name.toStdString();
  // The last page told of decodes whole.
  EXPECT_EQ(documents->GetAt(toldCount - 1)->GetPages()->GetAt(0)->GetImage().size(), QSize(kPageWidth, kPageHeight));
  workspace->CloseProject();
}

INSTANTIATE_TEST_SUITE_P(Calls, EngineImportKilled, testing::Values("foreground", "background"));

// A PDF import killed while its pages are drawn leaves no file behind in the temporary folder: its pages are kept in
// memory until they are stored, never in a temporary file that only a clean end removes.
TEST(EngineImportKilledInAPdf, LeavesNoTemporaryFile) {
  const QString folder = QvTest::NewTempDir();
  const QString pdf = folder + "/long.pdf";
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < 60; ++i) {
      if (i > 0) writer.newPage();
      painter.drawText(QRect(20, 20, 200, 200), Qt::AlignCenter, QString::number(i + 1));
    }
  }
  const QString temporary = QvTest::NewTempDir();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", temporary);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(ImportChild(), {"foreground", QvTest::NewTempDir(), pdf});
  ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  // Killed while it draws: at its first progress, or as soon as anything shows in the temporary folder.
  QFileSystemWatcher watcher({temporary});
  QEventLoop loop;
  QString last;
  const auto kill = [&] {
    if (child.state() == QProcess::Running) child.kill();
    loop.quit();
  };
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
    if (!QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) kill();
  });
  QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
    while (child.canReadLine()) {
      last = QString::fromLocal8Bit(child.readLine()).trimmed();
      if (last.startsWith("progress ") || last.startsWith("error") || last == "finished") return kill();
    }
  });
  QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
  if (child.state() == QProcess::Running) loop.exec();
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  EXPECT_TRUE(last.startsWith("progress ")) << "the import was not killed while it drew: " << last.toStdString();
}

// A long PDF import killed while its pages are drawn keeps the pages it had stored: they are in the project, whole
// and in their order, in the file's document.
TEST(EngineImportKilledInAPdf, KeepsThePagesStoredBeforeIt) {
  const QString folder = QvTest::NewTempDir();
  const QString pdf = folder + "/long.pdf";
  constexpr int kPages = 200;
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < kPages; ++i) {
      if (i > 0) writer.newPage();
      painter.drawText(QRect(20, 20, 200, 200), Qt::AlignCenter, QString::number(i + 1));
    }
  }
  const QString projectFolder = QvTest::NewTempDir();
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(ImportChild(), {"foreground", projectFolder, pdf});
  ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  QString projectPath;
  int stored = 0;
  while (stored < 16) {
    if (!child.canReadLine()) {
      ASSERT_TRUE(child.waitForReadyRead(120000)) << "the import told nothing more after " << stored << " pages";
      continue;
    }
    const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
    ASSERT_FALSE(line.startsWith("error") || line == "finished" || line.startsWith("done"))
        << line.toStdString() << " before any page was stored";
    if (line.startsWith("ready ")) projectPath = line.mid(6);
    if (line.startsWith("stored ")) stored = line.mid(7).toInt();
  }
  child.kill();
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the import ended before it was killed";

  ASSERT_TRUE(projectPath.startsWith(projectFolder)) << projectPath.toStdString();
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(projectPath);
  Qel::CPtr<IBatchDocuments> documents = workspace->GetBatches()->GetAt(0)->GetDocuments();
  ASSERT_EQ(documents->GetCount(), 1);
  Qel::CPtr<IDocument> document = documents->GetAt(0);
  EXPECT_EQ(document->GetName().Q(), "long");
  ASSERT_GE(document->GetPageCount(), stored);
  EXPECT_LT(document->GetPageCount(), kPages);
  for (int i = 0; i < document->GetPageCount(); ++i)
    EXPECT_EQ(document->GetPages()->GetAt(i)->GetName().Q(), QString("long (%1)").arg(i + 1));
  EXPECT_FALSE(document->GetPages()->GetAt(stored - 1)->GetImage().isNull());
  workspace->CloseProject();
}

// The PDF readers a process started that have not ended (the program file's name, as the system keeps it, cut short).
std::vector<pid_t> PdfReadersOf(qint64 parent) {
  std::vector<pid_t> readers;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat("/proc/" + entry + "/stat");
    if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
    const QString line = QString::fromLatin1(stat.readAll());
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    const QStringList after = line.mid(close + 2).split(' ');
    if (line.mid(open + 1, close - open - 1) == "quorvant-pdf-re" && after.value(1) == QString::number(parent) &&
        after.value(0) != "Z")
      readers.push_back(entry.toInt());
  }
  return readers;
}

// A program killed (kill -9) while its PDF readers work takes them with it: each is gone within a second, told by
// the system, not left drawing for nobody. The program is stopped at its first progress, so that its readers are
// certainly there (none ends while the program cannot end it); the readers are stopped too, as a reader busy with a
// long page is (it does not read its input, so the end of its input cannot end it); then the program is killed.
TEST(EngineImportKilledInAPdf, EndsItsReadersWithIt) {
  const QString pdf = QvTest::NewTempDir() + "/long.pdf";
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < 60; ++i) {
      if (i > 0) writer.newPage();
      painter.drawText(QRect(20, 20, 200, 200), Qt::AlignCenter, QString::number(i + 1));
    }
  }
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(ImportChild(), {"foreground", QvTest::NewTempDir(), pdf});
  ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  QString line;
  while (!line.startsWith("progress ")) {
    if (!child.canReadLine()) {
      ASSERT_TRUE(child.waitForReadyRead(120000)) << "the import told no progress";
      continue;
    }
    line = QString::fromLocal8Bit(child.readLine()).trimmed();
    ASSERT_FALSE(line.startsWith("error") || line == "finished") << line.toStdString();
  }
  ASSERT_EQ(::kill(pid_t(child.processId()), SIGSTOP), 0);
  const std::vector<pid_t> readers = PdfReadersOf(child.processId());
  ASSERT_FALSE(readers.empty()) << "the import drew with no reader of its own";
  std::vector<int> ends;
  for (pid_t reader : readers) {
    ends.push_back(int(::syscall(SYS_pidfd_open, reader, 0)));
    ASSERT_GE(ends.back(), 0) << std::strerror(errno);
    ASSERT_EQ(::kill(reader, SIGSTOP), 0);
  }
  ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
  for (size_t i = 0; i < ends.size(); ++i) {
    pollfd ended{ends[i], POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 1000), 1) << "reader " << readers[i] << " outlived its program by a second";
    // One that outlived it is not left behind.
    if (ended.revents == 0) ::kill(readers[i], SIGKILL);
    ::close(ends[i]);
  }
  ASSERT_TRUE(child.waitForFinished(30000));
}

}  // namespace

}  // namespace QV_FILE_NS
