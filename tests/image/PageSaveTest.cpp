/*
 * Checks that ILumoBatchWrapper saves the images added to it as multi-page TIFF or PDF files, and
 * that a failed save leaves an existing target as it was. Each test registers the image classes,
 * then takes the wrapper through Open, AddImageFiles, SaveImages and Close, with pages from
 * WritePageFiles where real ones are needed. Results are read back from disk: TIFFs by
 * ReadImageFile, PDFs by the pdfinfo program, folders by their listing. kPages both describes the
 * pages to make and holds the values expected back.
 */
#include "ImageServices.h"
#include "LumoEngineWrapper.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace QV_FILE_NS {

using namespace Image;

namespace {

struct CPageSpec {
  QSize size;
  int xRes;
  int yRes;
  QImage::Format format;
};

// Page files as the engine hands them over: PNG with the page's resolution.
Qel::CArray<Qel::CUnicodeString> WritePageFiles(const QString& dir, const std::vector<CPageSpec>& pages) {
  Qel::CArray<Qel::CUnicodeString> files;
  for (size_t i = 0; i < pages.size(); ++i) {
    QImage pixels(pages[i].size, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    // The black bar is 20, 25, then 30 pixels wide, so the pages differ in content as well as
    // size. The temporary painter ends with this statement, before the pixels are converted.
    QPainter(&pixels).fillRect(QRect(10, 10, 20 + int(i) * 5, 20), Qt::black);
    const auto image = CreateImage(pixels.convertToFormat(pages[i].format), pages[i].xRes, pages[i].yRes);
    const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(i);
    EXPECT_TRUE(image->GetPixels().save(path));
    files.Add(path);
  }
  return files;
}

// Sizes, resolutions and pixel formats all differ, so swapped pages or settings carried over from
// a neighbour show up. Two pages also have unequal resolutions across and down, which catches
// exchanged axes.
const std::vector<CPageSpec> kPages = {
    {{1728, 2200}, 204, 196, QImage::Format_Mono},
    {{850, 1100}, 100, 100, QImage::Format_Grayscale8},
    {{600, 300}, 150, 75, QImage::Format_RGB32},
};

// Puts the extra options before the path and returns what pdfinfo prints. A missing tool is
// recorded as a failure, not a skip, and gives an empty string, so the caller's matches fail as
// well.
QString PdfInfo(const QString& path, const QStringList& extra = {}) {
  const QString tool = QStandardPaths::findExecutable("pdfinfo");
  if (tool.isEmpty()) {
    ADD_FAILURE() << "pdfinfo (poppler-utils) is not installed";
    return QString();
  }
  QProcess process;
  process.start(tool, extra + QStringList{path});
  EXPECT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

TEST(BatchWrapper, SavesAddedPagesAsMultiPageTiffInOrder) {
  RegisterImageClasses();
  const QString dir = QvTest::NewTempDir();
  const QString work = QvTest::NewTempDir();
  const auto files = WritePageFiles(dir, kPages);
  {
    const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
    wrapper->Open(work);
    // One call per file: the page order must hold across separate calls, while the PDF test below
    // adds the whole array at once.
    for (const auto& file : files) wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{file}, 0);
    // Grey LZW (key 26): every page becomes grey, each keeps its own size and resolutions.
    wrapper->SaveImages(dir + "/out.tif", 0, 26, 2, 0, 75);
    wrapper->Close();
  }
  // Looked at only after Close and the end of the wrapper's scope: by then the work folder itself
  // must be gone, not merely emptied.
  EXPECT_FALSE(QDir(work).exists());
  const auto read = ReadImageFile(dir + "/out.tif");
  ASSERT_EQ(read.GetSize(), int(kPages.size()));
  for (size_t i = 0; i < kPages.size(); ++i) {
    const auto info = read[int(i)]->GetInfo();
    EXPECT_EQ(QSize(info->GetWidth(), info->GetHeight()), kPages[i].size) << i;
    EXPECT_EQ(info->GetHorizontalResolution(), kPages[i].xRes) << i;
    EXPECT_EQ(info->GetVerticalResolution(), kPages[i].yRes) << i;
    EXPECT_EQ(info->GetColorKind(), CK_Gray) << i;
  }
}

TEST(BatchWrapper, SavesAddedPagesAsPdfOnePagePerImageAtItsResolution) {
  RegisterImageClasses();
  const QString dir = QvTest::NewTempDir();
  const auto files = WritePageFiles(dir, kPages);
  const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
  wrapper->Open(QvTest::NewTempDir());
  wrapper->AddImageFiles(files, 0);
  wrapper->SaveImages(dir + "/out.pdf", 0, 33, 2, 0, 75);
  wrapper->Close();

  // With a page range pdfinfo prints one "Page N size" line for each page; without it there is a
  // single size line for the first page only.
  const QString info = PdfInfo(dir + "/out.pdf", {"-f", "1", "-l", "3"});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.toStdString();
  for (size_t i = 0; i < kPages.size(); ++i) {
    const QRegularExpression sizeLine(QStringLiteral("Page\\s+%1 size:\\s+([0-9.]+) x ([0-9.]+) pts").arg(i + 1));
    const auto match = sizeLine.match(info);
    ASSERT_TRUE(match.hasMatch()) << info.toStdString();
    // Page sizes are written in whole points.
    EXPECT_NEAR(match.captured(1).toDouble(), kPages[i].size.width() * 72.0 / kPages[i].xRes, 1.0) << i;
    EXPECT_NEAR(match.captured(2).toDouble(), kPages[i].size.height() * 72.0 / kPages[i].yRes, 1.0) << i;
  }
}

TEST(BatchWrapper, AFailedSaveLeavesTheExistingFileAlone) {
  RegisterImageClasses();
  const QString dir = QvTest::NewTempDir();
  const QString target = dir + "/kept.tif";
  {
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier contents");
  }
  QFile broken(dir + "/broken.png");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image at all");
  broken.close();

  const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
  wrapper->Open(QvTest::NewTempDir());
  // Adding stands outside the EXPECT_THROW: a file that is no image must be accepted here and
  // refused only when the pages are saved.
  wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{broken.fileName()}, 0);
  EXPECT_THROW(wrapper->SaveImages(target, 0, 15, 2, 0, 75), Qel::CFileException);
  wrapper->Close();
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("earlier contents"));
  // The exact listing, hidden files included, rules out a temporary file left beside the target.
  // It also expects broken.png to be gone from this folder once it was added and the batch closed.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.tif"}));
}

namespace {

// While it lives, no file of this process may grow beyond the given size: writes past it fail as on a full
// disk (EFBIG) instead of ending the process.
class CFileSizeLimit {
public:
  explicit CFileSizeLimit(rlim_t bytes) {
    // Ignored before the limit is set: by default SIGXFSZ ends the process at the first write past
    // the limit, and the test could never see an error.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again in the destructor.
    limited.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  // Undoes the constructor in reverse: the limit goes first, so there is no moment when it is in
  // force while the signal has its old effect again.
  ~CFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  // False when setrlimit refused the value. A test must ask before relying on the limit, or a save
  // that simply succeeds would look like a wrapper that missed the error.
  bool IsSet() const { return m_set; }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_set = false;
};

}  // namespace

TEST(BatchWrapper, AWriteThatFailsOnTheWayKeepsTheOldFileWhole) {
  RegisterImageClasses();
  // The PDF and the TIFF format are both tried, since each has to notice a write that stops part
  // of the way.
  const struct {
    const char* name;
    int format;
  } cases[] = {{"old.pdf", 33}, {"old.tif", 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = QvTest::NewTempDir();
    const QString target = dir + "/" + c.name;
    {
      QFile existing(target);
      ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
      existing.write("earlier contents");
    }
    const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
    wrapper->Open(QvTest::NewTempDir());
    // The page files are made and added before the limit exists, and in another folder: the limit
    // holds for the whole process and would hit them too, and the target's folder must hold
    // nothing but the target.
    wrapper->AddImageFiles(WritePageFiles(QvTest::NewTempDir(), kPages), 0);
    {
      // The pages need far more than this; the target's folder fills up half-way.
      CFileSizeLimit limit(2048);
      ASSERT_TRUE(limit.IsSet());
      EXPECT_THROW(wrapper->SaveImages(target, 0, c.format, 2, 0, 75), Qel::CFileException);
    }
    // Close and the reads below run with the old limit restored, so the save is the only wrapper
    // call that meets the failing writes.
    wrapper->Close();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier contents"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({c.name}));
  }
}

TEST(BatchWrapper, ASaveOverAnExistingFileReplacesItAndKeepsItsPermissions) {
  RegisterImageClasses();
  const QString dir = QvTest::NewTempDir();
  const QString target = dir + "/shared.tif";
  {
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier contents");
  }
  // Mode 0640, set explicitly so that the umask has no say. A replacement created at 0644 would
  // add reading by others, one at 0600 would lose the group's reading; either fails the comparison
  // below.
  const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(target, permissions));
  const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
  wrapper->Open(QvTest::NewTempDir());
  wrapper->AddImageFiles(WritePageFiles(QvTest::NewTempDir(), {kPages[1]}), 0);
  wrapper->SaveImages(target, 0, 15, 2, 0, 75);
  wrapper->Close();
  EXPECT_EQ(ReadImageFile(target).GetSize(), 1);
  // Qt also reports the current user's own rights as ReadUser and WriteUser. They are masked out
  // because the expected value names only owner and group.
  EXPECT_EQ(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser), permissions);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"shared.tif"}));
}

TEST(BatchWrapper, UnknownFormatsAndMissingPagesAreTheCallersFault) {
  RegisterImageClasses();
  const auto wrapper = Qel::CreateObject<LumoEngineWrapper::ILumoBatchWrapper>("LumoEngineWrapper");
  wrapper->Open(QvTest::NewTempDir());
  // Has to come before any page is added: the format is a valid one here, so the empty batch is
  // the only thing to refuse. Both refusals raise CInternalError, unlike the CFileException of a
  // failed read or write.
  EXPECT_THROW(wrapper->SaveImages(QvTest::NewTempDir() + "/none.pdf", 0, 33, 2, 0, 75), Qel::CInternalError);
  const QString dir = QvTest::NewTempDir();
  // With a page in the batch, the next refusal can come only from the format and not from the
  // batch being empty.
  wrapper->AddImageFiles(WritePageFiles(dir, {kPages[1]}), 0);
  // Key 12 is a single-image PNG variant: not something a multi-page file can be.
  EXPECT_THROW(wrapper->SaveImages(dir + "/x.png", 0, 12, 2, 0, 75), Qel::CInternalError);
  wrapper->Close();
}

}  // namespace QV_FILE_NS
