// Page image operations on a project file: each transformation on a PNG page and on the second page of a group 4
// TIFF (pixels where they belong, resolution, format, preview), undo giving the stored bytes back and redo doing
// it again, a cancel writing nothing, and a new resolution keeping every pixel.

#include "EngineTestSupport.h"
#include "EngineTemplateImages.h"
#include "EngineUndo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// Width and height differ so that a quarter turn shows in the size. A width of 40 also fills whole
// bytes at one bit per pixel.
constexpr int PageImageTestWidth = 40, PageImageTestHeight = 30;
// The dot lies off both centre lines and off the diagonal, so each turn and mirror moves it to a
// place of its own. A wrong transformation can't pass for the right one.
const QPoint PageImageTestDot(3, 5);

// A black-and-white TIFF of two group 4 pages: a white one, then one with a black dot, at the given resolution.
QString WritePageImageTestG4(const QString& folder, QSize dpi) {
  const QString path = QDir(folder).filePath("scan.tif");
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  EXPECT_NE(tiff, nullptr);
  // The tags are set again inside the loop because TIFFWriteDirectory ends one page and begins the
  // next with no tags of its own.
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(PageImageTestWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(PageImageTestHeight));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(PageImageTestHeight));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi.width()));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi.height()));
    // Bytes per row, rounded up: (40 + 7) / 8 = 5.
    std::vector<uchar> line(size_t((PageImageTestWidth + 7) / 8));
    for (int y = 0; y < PageImageTestHeight; ++y) {
      std::fill(line.begin(), line.end(), 0);
      // Pixels are packed with the leftmost in the highest bit. For x = 3 that is byte 0 and 0x80
      // >> 3 = 0x10. Under MINISWHITE a set bit is black, so the zeroed rest of the page is white.
      if (page == 1 && y == PageImageTestDot.y())
        line[size_t(PageImageTestDot.x() / 8)] = uchar(0x80 >> (PageImageTestDot.x() % 8));
      EXPECT_EQ(TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0), 1);
    }
    EXPECT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
  return path;
}

QString WritePageImageTestPng(const QString& folder, QSize dpi) {
  QImage image(PageImageTestWidth, PageImageTestHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  // A dark red, not black, so that the change to black and white has something to convert. Its
  // qGray is 68, well below the ink limit of 250.
  image.setPixel(PageImageTestDot, qRgb(200, 0, 0));
  // QImage keeps whole dots per metre: 200 dpi becomes 7874 and 100 dpi becomes 3937. Back in
  // inches 7874 gives 199.9996, so the exact 200 the tests expect depends on rounding when it is
  // read.
  image.setDotsPerMeterX(int(std::lround(dpi.width() / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi.height() / 0.0254)));
  const QString path = QDir(folder).filePath("form.png");
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

// The pixels that are not white.
std::vector<QPoint> PageImageTestInk(const QImage& image) {
  // Points are gathered row by row. Comparing the whole list with a single expected point
  // therefore also fails on any stray dark pixel elsewhere.
  std::vector<QPoint> ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 250) ink.emplace_back(x, y);
  return ink;
}

// Compression and bits per sample of a one-page TIFF in memory.
std::pair<int, int> PageImageTestTiffKind(const QByteArray& bytes) {
  // The bytes go through a file because TIFFOpen takes a path.
  const QString path = QDir(QvTest::NewTempDir()).filePath("page.tif");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  // No expected pair is {0, 0}, so unreadable bytes fail the caller's comparison instead of
  // reaching libtiff with a null handle.
  if (!tiff) return {0, 0};
  // TIFFGetField takes untyped pointers and writes 16 bits through each of these, so the variables
  // must have exactly this width.
  uint16_t compression = 0, bits = 0;
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  const int directories = TIFFNumberOfDirectories(tiff);
  TIFFClose(tiff);
  EXPECT_EQ(directories, 1);
  return {compression, bits};
}

// Document 0 is the PNG with one page, document 1 the TIFF with two, of which the tests use the
// second, the one with the dot.
struct CPageImageFixture : CProjectFixture {
  CPageImageFixture() {
    const QString images = QvTest::NewTempDir();
    batch = workspace->GetBatches()->AddNew("Scans");
    batch->AddImageFiles({WritePageImageTestPng(images, {200, 100}), WritePageImageTestG4(images, {300, 150})}, nullptr,
                         nullptr, nullptr, 0);
    png = batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
    g4 = batch->GetDocuments()->GetAt(1)->GetPages()->GetAt(1);
    // Cleared last, so that the first Undo in a test meets the test's own change and CanUndo tells
    // whether that change was recorded.
    workspace->GetUndoStack()->Clear();
  }
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IPage> png, g4;
};

struct CPageImageRun : IBatchProcessCallback {
  // Each question is counted, and the answer turns to true once more than abortAfter have been
  // asked: with 2, the first two get false and the third true. The default of 1000 lets these
  // short runs finish.
  bool IsAborted(Qel::IObject*) override { return ++asked > abortAfter; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString& name, int, int) override { log << name.Q(); }
  void OnRunStarted(Qel::IObject*) override { log << "run"; }
  void OnRunFinished(Qel::IObject*) override { log << "end"; }
  void OnItemFinished(Qel::IObject*) override { log << "done"; }
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int) override {}
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  int asked = 0;
  int abortAfter = 1000;
  QStringList log;
};

}  // namespace

TEST(PageImages, EachTransformationPutsThePixelsWhereTheyBelongAndUndoGivesTheBytesBack) {
  const int w = PageImageTestWidth, h = PageImageTestHeight, x = PageImageTestDot.x(), y = PageImageTestDot.y();
  struct CCase {
    int code;
    QSize size;
    QPoint dot;  // where the dot is afterwards; none: the colours are inverted
    bool turned;
  };
  // With the dot at (3, 5) on 40 x 30, clockwise gives (24, 3), upside down (36, 24),
  // counter-clockwise (5, 36), left-right (36, 5) and top-bottom (3, 24).
  const CCase cases[] = {
      {PIT_RotateClockwise, {h, w}, {h - 1 - y, x}, true},
      {PIT_RotateUpsideDown, {w, h}, {w - 1 - x, h - 1 - y}, false},
      {PIT_RotateCounterClockwise, {h, w}, {y, w - 1 - x}, true},
      {PIT_MakeBlackAndWhite, {w, h}, {x, y}, false},
      {PIT_InvertColors, {w, h}, {}, false},
      {PIT_MirrorLeftRight, {w, h}, {w - 1 - x, y}, false},
      {PIT_MirrorTopBottom, {w, h}, {x, h - 1 - y}, false},
  };
  CPageImageFixture f;
  struct CPageUnderTest {
    Qel::CPtr<IPage> page;
    QString format;
    QSize dpi;
  };
  for (const CPageUnderTest& p : {CPageUnderTest{f.png, "png", {200, 100}}, CPageUnderTest{f.g4, "tiff", {300, 150}}}) {
    // Read once for all cases: each case ends with an undo, so the next one starts from these same
    // bytes.
    const QByteArray bytes = p.page->GetImageData();
    const int frame = p.page->GetImageFrame();
    ASSERT_EQ(p.page->GetResolution(), p.dpi);
    for (const CCase& c : cases) {
      SCOPED_TRACE(QString("%1, transformation %2").arg(p.format).arg(c.code).toStdString());
      const int64_t stamp = p.page->GetChangeStamp();
      // The page is named twice on purpose and must be transformed once. Done twice, a quarter
      // turn would end upside down and a mirror would cancel itself out.
      ASSERT_TRUE(f.batch->TransformPageImages(c.code, {p.page, p.page}, nullptr));
      const QImage image = p.page->GetImage();
      EXPECT_EQ(image.size(), c.size);
      EXPECT_EQ(p.page->GetImageSize(), c.size);
      EXPECT_EQ(p.page->GetImageFormat().Q(), p.format);
      EXPECT_EQ(p.page->GetImageFrame(), 0);
      EXPECT_GT(p.page->GetChangeStamp(), stamp);
      // A quarter turn swaps the two resolutions along with the sides, which keeps the physical
      // size: 40 dots at 200 dpi are 0.2 inch before and after.
      EXPECT_EQ(p.page->GetResolution(), c.turned ? p.dpi.transposed() : p.dpi);
      // Only the preview's orientation is compared, not its exact size: wider than high, or the
      // reverse after a quarter turn.
      const QSize preview = p.page->GetPreviewImage().size();
      EXPECT_EQ(preview.width() > preview.height(), c.size.width() > c.size.height()) << preview.width();
      // isNull means both coordinates are 0, so no case can expect its dot at (0, 0). After
      // inverting, the white corner is black and the former dot is lighter than it: grey 186 on
      // the PNG, white on the TIFF.
      if (c.dot.isNull()) {
        EXPECT_EQ(qGray(image.pixel(0, 0)), 0);
        EXPECT_GT(qGray(image.pixel(PageImageTestDot)), 0);
      } else {
        EXPECT_EQ(PageImageTestInk(image), std::vector<QPoint>{c.dot});
      }
      if (p.format == "tiff" || c.code == PIT_MakeBlackAndWhite) {
        EXPECT_EQ(image.depth(), 1);
      }
      if (p.format == "tiff") {
        // The rewritten page must still be group 4 at one bit, and the helper also checks that it
        // is the only page in its bytes.
        EXPECT_EQ(PageImageTestTiffKind(p.page->GetImageData()), std::make_pair(int(COMPRESSION_CCITTFAX4), 1));
      }

      ASSERT_TRUE(f.workspace->GetUndoStack()->CanUndo());
      f.workspace->GetUndoStack()->Undo();
      EXPECT_EQ(p.page->GetImageData(), bytes);
      // The transformed image is frame 0 of its own data, so undo has to restore the frame number
      // together with the bytes.
      EXPECT_EQ(p.page->GetImageFrame(), frame);
      EXPECT_EQ(p.page->GetImageSize(), QSize(w, h));
      EXPECT_EQ(p.page->GetResolution(), p.dpi);
    }
  }
  // Redo does it again, and a project opened again shows what was stored.
  f.workspace->GetUndoStack()->Redo();
  // The last change undone was the top-bottom mirror of the TIFF page, so redo puts the dot at (3,
  // 24).
  EXPECT_EQ(PageImageTestInk(f.g4->GetImage()), (std::vector<QPoint>{{x, h - 1 - y}}));
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  // Fetched anew through the reopened project, so that what is compared was read from the file.
  const Qel::CPtr<IPage> stored = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(1)->GetPages()->GetAt(1);
  EXPECT_EQ(PageImageTestInk(stored->GetImage()), (std::vector<QPoint>{{x, h - 1 - y}}));
  EXPECT_EQ(stored->GetResolution(), QSize(300, 150));
}

TEST(PageImages, ACancelledRunWritesNothingAndAFinishedOneIsOneUndoStep) {
  CPageImageFixture f;
  const QByteArray png = f.png->GetImageData(), g4 = f.g4->GetImageData();
  CPageImageRun cancelled;
  cancelled.abortAfter = 2;  // the run starts and the first page is made; then the user cancels
  EXPECT_FALSE(f.batch->TransformPageImages(PIT_RotateClockwise, {f.png, f.g4}, &cancelled));
  // The first page is announced under its name but never reported as done, and the end is still
  // told after a cancel.
  EXPECT_EQ(cancelled.log, QStringList({"run", "form", "end"}));
  EXPECT_EQ(f.png->GetImageData(), png);
  EXPECT_EQ(f.g4->GetImageData(), g4);
  EXPECT_FALSE(f.workspace->GetUndoStack()->CanUndo());

  // A new callback, since the cancelled one keeps its count and its log.
  CPageImageRun run;
  EXPECT_TRUE(f.batch->TransformPageImages(PIT_RotateClockwise, {f.png, f.g4}, &run));
  EXPECT_EQ(run.log.first(), "run");
  EXPECT_EQ(run.log.count("done"), 2);
  EXPECT_EQ(run.log.last(), "end");
  // One Undo must restore both pages and leave the stack empty, which proves the run was a single
  // step.
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(f.png->GetImageData(), png);
  EXPECT_EQ(f.g4->GetImageData(), g4);
  EXPECT_FALSE(f.workspace->GetUndoStack()->CanUndo());
}

TEST(PageImages, ANewResolutionKeepsEveryPixelAndUndoGivesTheBytesBack) {
  CPageImageFixture f;
  // A JPEG keeps its compressed bytes: only its header's density changes.
  const QString images = QvTest::NewTempDir();
  QImage photo = EngineTest::MakeImage(64, 48, 7);
  // 3780 dots per metre are about 96 dpi, so setting 600 is a real change.
  photo.setDotsPerMeterX(3780);
  photo.setDotsPerMeterY(3780);
  f.batch->AddImageFiles({EngineTest::WriteImage(images, "photo.jpg", photo)}, nullptr, nullptr, nullptr, 0);
  const Qel::CPtr<IPage> jpeg = f.batch->GetDocuments()->GetAt(2)->GetPages()->GetAt(0);
  f.workspace->GetUndoStack()->Clear();
  for (const Qel::CPtr<IPage>& page : {f.png, f.g4, jpeg}) {
    SCOPED_TRACE(page->GetImageFormat().Q().toStdString());
    const QByteArray bytes = page->GetImageData();
    const QSize dpi = page->GetResolution();
    // Both sides are brought to one pixel format because QImage's comparison includes the format.
    // It leaves out the density, so the new resolution doesn't disturb it.
    const QImage pixels = page->GetImage().convertToFormat(QImage::Format_RGB32);
    page->SetResolution(600);
    EXPECT_EQ(page->GetResolution(), QSize(600, 600));
    EXPECT_EQ(page->GetImage().convertToFormat(QImage::Format_RGB32), pixels);
    EXPECT_EQ(page->GetImageFormat(), Qel::CUnicodeString(page == f.png ? "png" : page == f.g4 ? "tiff" : "jpeg"));
    if (page == jpeg) {
      // The JFIF header takes the first 20 bytes, with the density in bytes 13 to 17. Everything
      // from byte 20 on must be untouched, which shows the picture was not compressed again.
      EXPECT_EQ(page->GetImageData().mid(20), bytes.mid(20));
    }
    f.workspace->GetUndoStack()->Undo();
    EXPECT_EQ(page->GetImageData(), bytes);
    EXPECT_EQ(page->GetResolution(), dpi);
  }
  // The same resolution again writes nothing.
  f.png->SetResolution(200);
  // The call before this one made 200 x 100 into 200 x 200. Had this one been recorded too, the
  // single Undo below would stop at 200 x 200.
  f.png->SetResolution(200);
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(f.png->GetResolution(), QSize(200, 100));
}

// A turn undone leaves the page, and the definition's page, on the image they had: the same stored bytes. The turned
// image is kept only as long as Redo may bring it back; once the project is let go it is gone from the file, the
// definition's as well as the batch's.
TEST(PageImages, AnUndoneTurnLeavesTheOriginalStoredAndTheTurnedImageGoesWithTheProject) {
  CPageImageFixture f;
  const QByteArray bytes = f.png->GetImageData();
  const Qel::CPtr<IDocumentTemplate> definition = f.workspace->GetDocumentDefinitions()->AddNew("Form");
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  // Takes the definition's first section if it has one already, else creates it.
  auto* section = dynamic_cast<ISectionTemplate*>(
      (sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const Qel::CPtr<IPageTemplate> form =
      section->GetPageTemplates()->AddNew(WritePageImageTestPng(QvTest::NewTempDir(), {200, 100}));
  const QByteArray formBytes = form->GetImageData();
  definition->GetUndoStack()->Clear();

  ASSERT_TRUE(f.batch->TransformPageImages(PIT_RotateClockwise, {f.png}, nullptr));
  PageTemplateImage(form.Get())->ProcessImage(PIT_RotateClockwise);
  // Without these two checks, a turn that did nothing would pass the comparisons after the undo.
  EXPECT_NE(f.png->GetImageData(), bytes);
  EXPECT_NE(form->GetImageData(), formBytes);
  // The batch and the definition have separate undo stacks, so each turn is undone on its own.
  f.workspace->GetUndoStack()->Undo();
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(f.png->GetImageData(), bytes);
  EXPECT_EQ(form->GetImageData(), formBytes);

  const QString path = f.workspace->GetPath().Q();
  const auto stored = [&](const char* table) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "page-images-raw");
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    // Stays -1 when the file can't be opened or the query fails, which matches no expected count.
    int count = -1;
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QString("SELECT COUNT(*) FROM %1").arg(table)) && q.next()) count = q.value(0).toInt();
    }
    // Qt wants no handle or query left on a connection when it is removed. The query ended with
    // its block and the handle is let go here, so the next call can use the same name.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("page-images-raw");
    return count;
  };
  // Counted only after closing, because until then the turned images may still be held for Redo.
  f.workspace->CloseProject();
  // The batch has three pages from two files, so the two TIFF pages count as one stored image. A
  // turned image left behind would make it 3.
  EXPECT_EQ(stored("qv_images"), 2) << "the two pages' own images";
  EXPECT_EQ(stored("qv_template_images"), 1) << "the definition page's own image";
}

}  // namespace QV_FILE_NS
