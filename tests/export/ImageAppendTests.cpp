// Pages added to the end of a TIFF or PDF file there: the file keeps its pages as they were and gets the new ones after
// them, a file that cannot take more pages is refused by name and kept, and another writer's change is not written
// over.

#include "DataWriters.h"
#include "ExportOptions.h"
#include "ExportTestSupport.h"
#include "ImageFileFormats.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace QV_FILE_NS {

using ExportTest::Entries;
using ExportTest::Options;
using ExportTest::Pages;
using ExportTest::PdfPageSizes;
using ExportTest::ReadAll;
using ExportTest::TiffPages;

using namespace FormsController;

namespace {

QString PdfMetadata(const QString& path) {
  QProcess info;
  info.start(QStandardPaths::findExecutable("pdfinfo"), {"-meta", path});
  EXPECT_TRUE(info.waitForFinished(30000));
  return QString::fromUtf8(info.readAllStandardOutput()).simplified();
}

// Pages of another size and resolution than Pages() gives: 300 x 500 at 100 dpi, the last one with an alpha channel.
std::vector<Qel::CPtr<Image::IImage>> OtherPages(int count) {
  std::vector<Qel::CPtr<Image::IImage>> pages;
  for (int i = 0; i < count; ++i) {
    QImage pixels(300, 500, i + 1 == count ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
    pixels.fill(i + 1 == count ? qRgba(0, 0, 255, 128) : qRgb(255, 255, 255));
    pages.push_back(Image::CreateImage(pixels, 100, 100));
  }
  return pages;
}

}  // namespace

// Adding to the end: the file there keeps its pages as they were and gets the new ones after them, read back page
// by page; a PDF/A file stays one (new pages as PDF/A whatever the options say); nothing but the file is left.
TEST(ImageExport, PagesAreAddedAfterThoseOfATiffOrPdfFileThere) {
  struct CCase {
    const char* name;
    int format;
    bool existingPdfA;
    bool addedPdfA;
  };
  const CCase cases[] = {
      {"tif", EIF_Tif, false, false},
      {"pdf", EIF_Pdf, false, false},
      {"pdf/a", EIF_Pdf, true, true},
      {"pdf onto pdf/a", EIF_Pdf, true, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(c.format);
    options->SetPageGrouping(EPG_FilePerDocument);
    options->SetPdfA(c.existingPdfA);
    const QString folder = QvTest::NewTempDir();
    const QString path = folder + "/doc." + options->GetFileExtension(c.format).Q();
    Export::WritePageImages(*options, EFA_Rewrite, Pages(2, 200), path);
    const std::vector<QSize> before = c.format == EIF_Pdf ? PdfPageSizes(path) : std::vector<QSize>{};
    options->SetPdfA(c.addedPdfA);
    EXPECT_EQ(Export::WritePageImages(*options, EFA_Append, OtherPages(3), path), QStringList{path});
    EXPECT_EQ(Entries(folder), QStringList{QFileInfo(path).fileName()}) << "no copy or part is left";
    if (c.format == EIF_Tif) {
      const auto pages = TiffPages(path);
      const std::pair<QSize, int> old{QSize(400, 300), 200}, added{QSize(300, 500), 100};
      EXPECT_EQ(pages, (std::vector<std::pair<QSize, int>>{old, old, added, added, added}));
      // The first pages are the old ones, pixel for pixel.
      const auto read = Image::ReadImageFile(path);
      ASSERT_EQ(read.GetSize(), 5);
      const auto original = Pages(2, 200);
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(read[i]->GetPixels().convertToFormat(QImage::Format_Grayscale8),
                  original[size_t(i)]->GetPixels().convertToFormat(QImage::Format_Grayscale8));
      // And again: the file there now has five pages, each run adds its own.
      Export::WritePageImages(*options, EFA_Append, Pages(1, 200), path);
      EXPECT_EQ(TiffPages(path).size(), 6u);
      continue;
    }
    ASSERT_EQ(before.size(), 2u);
    std::vector<QSize> expected = before;
    expected.insert(expected.end(), 3, QSize(216, 360));
    EXPECT_EQ(PdfPageSizes(path), expected);
    const QByteArray content = ReadAll(path);
    const QString meta = PdfMetadata(path);
    EXPECT_EQ(meta.contains(QRegularExpression("pdfaid:part(>|=\")1")), c.existingPdfA) << meta.toStdString();
    EXPECT_EQ(content.contains("/OutputIntents"), c.existingPdfA);
    if (c.existingPdfA) {
      // What PDF/A-1 forbids stays out: soft masks, object and cross-reference streams, a version above 1.4.
      EXPECT_FALSE(QString::fromLatin1(content).contains(QRegularExpression("/SMask\\s+\\d+\\s+0\\s+R")));
      EXPECT_FALSE(content.contains("/ObjStm"));
      EXPECT_FALSE(content.contains("/XRef"));
      EXPECT_TRUE(content.startsWith("%PDF-1.4"));
    }
  }
}

// A file there that is not what its name says, is damaged, protected, a link or no file at all is refused with
// an error that names it, and stays byte for byte as it was; nothing else is left in the folder.
TEST(ImageExport, AFileThereThatCannotTakeMorePagesIsRefusedByNameAndKeptAsItWas) {
  const QString folder = QvTest::NewTempDir();
  const QString source = QvTest::NewTempDir();
  auto tiff = CreateFileExportOptions()->GetImageOptions();
  tiff->SetFormat(EIF_Tif);
  Export::WritePageImages(*tiff, EFA_Rewrite, Pages(2, 200), source + "/good.tif");
  auto pdf = CreateFileExportOptions()->GetImageOptions();
  pdf->SetFormat(EIF_Pdf);
  Export::WritePageImages(*pdf, EFA_Rewrite, Pages(2, 200), source + "/good.pdf");
  const QByteArray goodTiff = ReadAll(source + "/good.tif"), goodPdf = ReadAll(source + "/good.pdf");
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  };
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Pages(1, 200)[0]->GetPixels().save(&buffer, "PNG");
  }
  write("png.tif", png);
  write("empty.pdf", {});
  write("tiff.pdf", goodTiff);
  // Cut in the middle of the second page's pixels / before the cross-reference table.
  write("cut.tif", goodTiff.left(goodTiff.size() - 300));
  write("cut.pdf", goodPdf.left(goodPdf.size() * 2 / 3));
  QByteArray garbled = goodPdf;
  garbled.replace("endobj", "endxbj");
  write("garbled.pdf", garbled);
  write("one.png", png);
  ASSERT_EQ(::symlink(QFile::encodeName(source + "/good.tif").constData(),
                      QFile::encodeName(folder + "/link.tif").constData()),
            0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.pdf").constData(), 0600), 0);
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is not installed (Debian package qpdf)";
  QProcess encrypt;
  encrypt.start(qpdf, {"--encrypt", "", "owner", "256", "--", source + "/good.pdf", folder + "/protected.pdf"});
  ASSERT_TRUE(encrypt.waitForFinished(30000));
  ASSERT_EQ(encrypt.exitCode(), 0);

  struct CCase {
    QString name;
    int format;
    bool pdfA;
    const char* key;
  };
  const CCase cases[] = {
      {"png.tif", EIF_Tif, false, "MSG_IMG_APPEND_WRONG_FORMAT"},
      {"empty.pdf", EIF_Pdf, false, "MSG_IMG_APPEND_WRONG_FORMAT"},
      {"tiff.pdf", EIF_Pdf, false, "MSG_IMG_APPEND_WRONG_FORMAT"},
      {"cut.tif", EIF_Tif, false, "MSG_IMG_APPEND_DAMAGED"},
      {"cut.pdf", EIF_Pdf, false, "MSG_IMG_APPEND_DAMAGED"},
      {"garbled.pdf", EIF_Pdf, false, "MSG_IMG_APPEND_DAMAGED"},
      {"protected.pdf", EIF_Pdf, false, "MSG_IMG_APPEND_PROTECTED"},
      {"link.tif", EIF_Tif, false, "MSG_EXP_TARGET_IS_LINK"},
      {"pipe.pdf", EIF_Pdf, false, "MSG_EXP_TARGET_NOT_A_FILE"},
      // PDF/A pages would make a file claim nothing of what they promise.
      {"good.pdf", EIF_Pdf, true, "MSG_IMG_APPEND_NOT_PDFA"},
      {"one.png", EIF_Png, false, "MSG_EXP_APPEND_ONE_IMAGE_FORMAT"},
  };
  QFile::copy(source + "/good.pdf", folder + "/good.pdf");
  const QStringList entries = Entries(folder);
  std::map<QString, QByteArray> bytes;
  for (const QString& name : entries)
    if (QFileInfo(folder + "/" + name).isFile()) bytes[name] = ReadAll(folder + "/" + name);
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(c.format);
    options->SetPageGrouping(EPG_FilePerDocument);
    options->SetPdfA(c.pdfA);
    try {
      Export::WritePageImages(*options, EFA_Append, Pages(1, 200), folder + "/" + c.name);
      ADD_FAILURE() << "pages were added";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), c.key);
      ASSERT_FALSE(e.Params().empty());
      EXPECT_EQ(e.Params()[0].Q(), folder + "/" + c.name);
    }
    EXPECT_EQ(Entries(folder), entries);
    for (const auto& [name, content] : bytes) EXPECT_EQ(ReadAll(folder + "/" + name), content) << name.toStdString();
  }
  EXPECT_TRUE(QFileInfo(folder + "/link.tif").isSymLink());
  EXPECT_EQ(ReadAll(source + "/good.tif"), goodTiff);
}

// Another writer's change to the file between the reading of its pages and its replacement is not written over.
TEST(ImageExport, AFileChangedWhilePagesAreAddedKeepsWhatTheOtherWriterGaveIt) {
  auto options = CreateFileExportOptions()->GetImageOptions();
  options->SetFormat(EIF_Tif);
  options->SetPageGrouping(EPG_FilePerDocument);
  const QString folder = QvTest::NewTempDir();
  const QString path = folder + "/doc.tif";
  Export::WritePageImages(*options, EFA_Rewrite, Pages(2, 200), path);
  QByteArray theirs;
  {
    Export::CImageFileSet set(*options, EFA_Append);
    set.Add(OtherPages(1), path);
    Export::WritePageImages(*options, EFA_Append, Pages(1, 200), path);
    theirs = ReadAll(path);
    try {
      set.Commit();
      ADD_FAILURE() << "the other writer's page was written over";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "MSG_EXP_APPEND_FILE_CHANGED");
      EXPECT_EQ(e.Params().at(0).Q(), path);
    }
  }
  EXPECT_EQ(ReadAll(path), theirs);
  EXPECT_EQ(TiffPages(path).size(), 3u);
  EXPECT_EQ(Entries(folder), QStringList{"doc.tif"});
}

}  // namespace QV_FILE_NS
