// The TIFF codec's one seam for files and memory: the same pages written to a file and to bytes in memory give the
// same bytes, and read back through either give the same tags.

#include "FileWriters.h"
#include "TestSupport.h"
#include "TiffCodec.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace QV_FILE_NS {

using namespace Image;

namespace {

QImage TiffCodecTestPage(TColorKind kind) {
  QImage pixels(203, 117, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  {
    QPainter painter(&pixels);
    painter.fillRect(QRect(7, 9, 60, 30), Qt::black);
    painter.fillRect(QRect(90, 40, 70, 50), QColor(200, 40, 30));
    painter.fillRect(QRect(20, 80, 150, 20), QColor(90, 90, 90));
  }
  switch (kind) {
  case CK_BlackWhite:
    // 0 white, as every black-and-white image of the image library.
    return CreateImage(pixels.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly), 0, 0)
        ->GetPixels();
  case CK_Gray:
    return pixels.convertToFormat(QImage::Format_Grayscale8);
  case CK_Color:
    break;
  }
  return pixels;
}

struct CTiffCodecTestTags {
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, page = 0, pages = 0;
  int xDpi = 0, yDpi = 0;
  TColorKind kind = CK_Color;
};

std::vector<CTiffCodecTestTags> ReadTiffCodecTestTags(const CTiffStream& tiff) {
  std::vector<CTiffCodecTestTags> all;
  TIFF* tif = tiff.Handle();
  if (!tif) return all;
  do {
    CTiffCodecTestTags tags;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tags.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &tags.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &tags.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &tags.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tif, TIFFTAG_PAGENUMBER, &tags.page, &tags.pages);
    tags.xDpi = TiffResolution(tif, TIFFTAG_XRESOLUTION);
    tags.yDpi = TiffResolution(tif, TIFFTAG_YRESOLUTION);
    tags.kind = TiffColorKind(tif);
    all.push_back(tags);
  } while (TIFFReadDirectory(tif));
  return all;
}

}  // namespace

// Two pages of each kind and compression, with page numbers and resolutions (one differing across and down, as a
// fax page's), written once through a file and once into memory: the bytes are the same, and so is every tag read
// back from either (and the pixels, as the pages were given).
TEST(TiffCodec, SamePagesToFileAndToMemoryGiveTheSameBytes) {
  const struct {
    TColorKind kind;
    int compression;
  } cases[] = {
      {CK_BlackWhite, COMPRESSION_NONE}, {CK_BlackWhite, COMPRESSION_CCITTFAX4},
      {CK_BlackWhite, COMPRESSION_LZW},  {CK_Gray, COMPRESSION_NONE},
      {CK_Gray, COMPRESSION_LZW},        {CK_Gray, COMPRESSION_JPEG},
      {CK_Color, COMPRESSION_NONE},      {CK_Color, COMPRESSION_LZW},
      {CK_Color, COMPRESSION_JPEG},
  };
  const QString dir = QvTest::NewTempDir();
  for (const auto& c : cases) {
    if (!TIFFIsCODECConfigured(uint16_t(c.compression))) continue;
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", compression " << c.compression);
    const QImage page = TiffCodecTestPage(c.kind);
    const QSize dpis[] = {QSize(204, 196), QSize(300, 300)};
    const QString path = QStringLiteral("%1/%2-%3.tif").arg(dir).arg(c.kind).arg(c.compression);
    CTiffStream file = CTiffStream::OpenFile(path, "w");
    CTiffStream memory = CTiffStream::OpenBytes({}, "w");
    ASSERT_TRUE(file.IsOpen()) << file.LastError().toStdString();
    ASSERT_TRUE(memory.IsOpen()) << memory.LastError().toStdString();
    for (int number = 0; number < 2; ++number) {
      CTiffPageSettings settings;
      settings.kind = c.kind;
      settings.compression = c.compression;
      settings.jpegQuality = 80;
      settings.dpi = dpis[number];
      settings.pageNumber = number;
      ASSERT_TRUE(file.WritePage(page, settings)) << file.LastError().toStdString();
      ASSERT_TRUE(memory.WritePage(page, settings)) << memory.LastError().toStdString();
    }
    ASSERT_TRUE(file.Close()) << file.LastError().toStdString();
    ASSERT_TRUE(memory.Close()) << memory.LastError().toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray fileBytes = written.readAll();
    ASSERT_FALSE(fileBytes.isEmpty());
    EXPECT_TRUE(fileBytes == memory.Bytes())
        << "file " << fileBytes.size() << " bytes, memory " << memory.Bytes().size();

    const auto fromFile = ReadTiffCodecTestTags(CTiffStream::OpenFile(path, "r"));
    const auto fromMemory = ReadTiffCodecTestTags(CTiffStream::OpenBytes(memory.Bytes(), "r"));
    ASSERT_EQ(fromFile.size(), 2u);
    ASSERT_EQ(fromMemory.size(), 2u);
    for (int number = 0; number < 2; ++number) {
      for (const auto& tags : {fromFile[size_t(number)], fromMemory[size_t(number)]}) {
        EXPECT_EQ(tags.width, uint32_t(page.width()));
        EXPECT_EQ(tags.height, uint32_t(page.height()));
        EXPECT_EQ(tags.compression, c.compression);
        EXPECT_EQ(tags.kind, c.kind);
        EXPECT_EQ(tags.page, number);
        EXPECT_EQ(QSize(tags.xDpi, tags.yDpi), dpis[number]);
      }
      EXPECT_EQ(fromFile[size_t(number)].rowsPerStrip, fromMemory[size_t(number)].rowsPerStrip);
      EXPECT_EQ(fromFile[size_t(number)].photometric, fromMemory[size_t(number)].photometric);
      EXPECT_EQ(ReadTiffResolution(memory.Bytes(), number), dpis[number]);
    }
    // Lossless pages come back as they were given, black on white where the page has black.
    if (c.compression != COMPRESSION_JPEG) {
      const auto images = ReadTiffFile(path);
      ASSERT_EQ(images.GetSize(), 2);
      const QImage back = images[0]->GetPixels().convertToFormat(QImage::Format_RGB32);
      const QImage given = page.convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(back == given);
      EXPECT_EQ(qGray(back.pixel(10, 10)), 0);
      EXPECT_EQ(qGray(back.pixel(1, 1)), 255);
    }
  }
}

// A page stored alone: black-and-white in group 4 as one strip, grey and colour LZW-compressed, each with its
// resolution, and nothing of a multi-page file's page tags; a refused page says why instead of giving bytes.
TEST(TiffCodec, StoredPageIsOneDirectoryOfItsOwn) {
  const struct {
    QImage image;
    int compression;
    TColorKind kind;
  } cases[] = {
      {TiffCodecTestPage(CK_BlackWhite), COMPRESSION_CCITTFAX4, CK_BlackWhite},
      {TiffCodecTestPage(CK_BlackWhite).convertToFormat(QImage::Format_MonoLSB), COMPRESSION_CCITTFAX4, CK_BlackWhite},
      {TiffCodecTestPage(CK_Gray), COMPRESSION_LZW, CK_Gray},
      {TiffCodecTestPage(CK_Color), COMPRESSION_LZW, CK_Color},
  };
  for (const auto& c : cases) {
    QString error;
    const QByteArray bytes = EncodeStoredTiffPage(c.image, QSize(200, 100), error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto tags = ReadTiffCodecTestTags(CTiffStream::OpenBytes(bytes, "rm"));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].compression, c.compression);
    EXPECT_EQ(tags[0].kind, c.kind);
    EXPECT_EQ(tags[0].pages, 0);
    EXPECT_EQ(QSize(tags[0].xDpi, tags[0].yDpi), QSize(200, 100));
    if (c.kind == CK_BlackWhite) {
      EXPECT_EQ(tags[0].rowsPerStrip, uint32_t(c.image.height()));
    }
    const auto info = ReadTiffInfo(bytes, 0);
    EXPECT_EQ(info->GetWidth(), c.image.width());
  }
  QString error;
  EXPECT_TRUE(EncodeStoredTiffPage(QImage(), QSize(), error).isEmpty());
}

}  // namespace QV_FILE_NS
