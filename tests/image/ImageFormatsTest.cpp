/*
 * Writes generated pages with the installed image formats, reads the files back and compares size,
 * resolution, color kind and, where the coding keeps them, pixels. What a format can do depends on
 * the Qt plugins and the libtiff codecs of the machine, so expectations are computed from those
 * libraries or unsupported codes are skipped. The writing tests share one sequence: find the
 * format, set a saving code, create a writer, add images, close. The last tests cover the ways out
 * of that sequence: a page too many, a path that cannot be written and a writer that is never
 * closed.
 */
#include "ImageServices.h"
#include "LumoEngineWrapper.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace QV_FILE_NS {

using namespace Image;

namespace {

// A page with something on it, so that lost or swapped pixels show.
QImage Page(int width, int height, QImage::Format format, int seed) {
  // The shapes are drawn in 32-bit color and converted last, so each pixel format shows the same
  // picture. The seed moves the shapes and shifts the red part of the first one: seed 3 at width
  // 620 puts its left edge at 65 instead of 62.
  QImage pixels(width, height, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  QPainter painter(&pixels);
  painter.fillRect(QRect(width / 10 + seed, height / 8, width / 3, height / 5), QColor(20 + seed, 60, 140));
  painter.fillRect(QRect(width / 2, height / 2 + seed, width / 4, height / 6), Qt::black);
  painter.end();
  // Threshold conversion gives solid areas instead of a dot pattern. The blue rectangle has a gray
  // value of about 58 of 255 and becomes fully black.
  if (format == QImage::Format_Mono) return pixels.convertToFormat(format, Qt::ThresholdDither | Qt::MonoOnly);
  return pixels.convertToFormat(format);
}

// QImage can treat images of different pixel formats as unequal even when they look the same, so
// both sides are brought to one format first.
QImage Comparable(const QImage& pixels) { return pixels.convertToFormat(QImage::Format_RGB32); }

// The result is empty when the format is absent or cannot save, so callers that depend on the
// machine test it before use.
Qel::CPtr<ISavingImageFileFormat> SavingFormat(TImageFileFormatType type) {
  return Qel::QueryInterface<ISavingImageFileFormat>(GetInstalledFileFormats()->FindFormat(type));
}

// A failed ASSERT leaves just this function, not the test that called it; the caller then goes on
// and fails on reading the file.
void WriteFile(const QString& path, TImageFileFormatType type, int savingCode,
               const std::vector<Qel::CPtr<IImage>>& images) {
  const auto format = SavingFormat(type);
  ASSERT_TRUE(format);
  const auto settings = format->GetSavingSettings();
  settings->SetSavingCode(savingCode);
  const auto writer = format->CreateWriter(path);
  for (const auto& image : images) writer->AddImage(image, *settings);
  // Closing is what completes the file; a writer released without it leaves none, as the dropped
  // writer test shows.
  writer->Close();
}

}  // namespace

// Expected answers come from Qt's own list of writers and from libtiff, not from constants, so the
// test holds on machines with different plugins.
TEST(ImageFileFormats, CapabilitiesFollowWhatThisMachineWrites) {
  const auto formats = GetInstalledFileFormats();
  const QList<QByteArray> qtWrites = QImageWriter::supportedImageFormats();
  struct Case {
    TImageFileFormatType type;
    const char* qtName;
    std::vector<int> codes;
  };
  const Case qtFormats[] = {{IFF_Bmp, "bmp", {1, 3, 6}}, {IFF_Gif, "gif", {1, 8}},    {IFF_Jpeg, "jpeg", {1, 2}},
                            {IFF_Jpeg2k, "jp2", {1, 2}}, {IFF_Pcx, "pcx", {1, 4, 5}}, {IFF_Png, "png", {5, 8, 12}}};
  for (const Case& c : qtFormats) {
    SCOPED_TRACE(c.qtName);
    const bool writes = qtWrites.contains(c.qtName);
    const auto format = Qel::QueryInterface<ISavingImageFileFormat>(formats->FindFormat(c.type));
    // A format may be missing from the list just when Qt can neither write nor read it.
    if (!format) {
      EXPECT_FALSE(writes || QImageReader::supportedImageFormats().contains(c.qtName));
      continue;
    }
    EXPECT_EQ(format->IsAvailable(), writes);
    EXPECT_EQ(format->SupportsMode(FM_SavePages), writes);
    EXPECT_FALSE(format->SupportsMode(FM_MultiPageFile));
    // Support for a code follows the writer: with no Qt writer, the listed codes are refused too.
    for (int code : c.codes) EXPECT_EQ(format->IsSavingCodeSupported(code), writes) << code;
    EXPECT_FALSE(format->IsSavingCodeSupported(99));
  }
  // Qt 6 has no GIF writer: the format is there for reading, never offered for saving.
  ASSERT_FALSE(qtWrites.contains("gif"));
  if (const auto gif = formats->FindFormat(IFF_Gif)) {
    EXPECT_FALSE(gif->IsAvailable());
  }

  const auto tiff = SavingFormat(IFF_Tiff);
  ASSERT_TRUE(tiff);
  EXPECT_TRUE(tiff->IsAvailable());
  EXPECT_TRUE(tiff->SupportsMode(FM_MultiPageFile));
  // One compression appears under several codes because the code also fixes the color kind: LZW is
  // 5 for black and white, 9 for gray and 15 for color.
  const std::pair<int, uint16_t> tiffCodes[] = {{1, COMPRESSION_NONE},           {3, COMPRESSION_CCITTFAX3},
                                                {4, COMPRESSION_CCITTFAX4},      {5, COMPRESSION_LZW},
                                                {6, COMPRESSION_ADOBE_DEFLATE},  {7, COMPRESSION_PACKBITS},
                                                {8, COMPRESSION_NONE},           {9, COMPRESSION_LZW},
                                                {10, COMPRESSION_JPEG},          {12, COMPRESSION_ADOBE_DEFLATE},
                                                {13, COMPRESSION_PACKBITS},      {14, COMPRESSION_NONE},
                                                {15, COMPRESSION_LZW},           {16, COMPRESSION_JPEG},
                                                {17, COMPRESSION_ADOBE_DEFLATE}, {18, COMPRESSION_PACKBITS}};
  for (const auto& [code, compression] : tiffCodes)
    EXPECT_EQ(tiff->IsSavingCodeSupported(code), TIFFIsCODECConfigured(compression) != 0) << code;
  // The Windows library's own lossless codec has no encoder here.
  EXPECT_FALSE(tiff->IsSavingCodeSupported(11));
  EXPECT_FALSE(tiff->IsSavingCodeSupported(22));

  const auto pdf = SavingFormat(IFF_Pdf);
  ASSERT_TRUE(pdf);
  EXPECT_TRUE(pdf->IsSavingCodeSupported(1));
  EXPECT_TRUE(pdf->SupportsMode(FM_MultiPageFile));

  for (TImageFileFormatType absent : {IFF_Dcx, IFF_DjVu, IFF_Jbig2, IFF_Xps}) EXPECT_FALSE(formats->FindFormat(absent));
}

TEST(ImageFileFormats, FormatObjectsHaveTheirOwnInterfaces) {
  const auto formats = GetInstalledFileFormats();
  EXPECT_TRUE(Qel::QueryInterface<ITiffImageFileFormat>(formats->FindFormat(IFF_Tiff)));
  EXPECT_TRUE(Qel::QueryInterface<IPdfImageFileFormat>(formats->FindFormat(IFF_Pdf)));
  EXPECT_TRUE(Qel::QueryInterface<IPngImageFileFormat>(formats->FindFormat(IFF_Png)));
  EXPECT_FALSE(Qel::QueryInterface<IPngImageFileFormat>(formats->FindFormat(IFF_Tiff)));
  Qel::CUnicodeString name;
  formats->FindFormat(IFF_Tiff)->GetNameText(name);
  EXPECT_EQ(name, "TIFF");
  EXPECT_EQ(formats->FindFormat(IFF_Tiff)->GetExtensionText(), "tif");
  // Looking up the type of each entry must lead back to that same entry, so two entries of one
  // type could not both pass.
  for (int i = 0; i < formats->GetCount(); ++i)
    EXPECT_EQ(formats->FindFormat(formats->GetAt(i)->GetFormatType()), formats->GetAt(i));
}

TEST(ImageFileFormats, EveryTiffVariantWritesPagesInOrderWithTheirResolutions) {
  const auto tiff = SavingFormat(IFF_Tiff);
  const QString dir = QvTest::NewTempDir();
  // The pages differ in size, color kind and resolution, and two have unequal horizontal and
  // vertical values, so swapped pages or swapped axes are noticed.
  const std::vector<Qel::CPtr<IImage>> pages = {
      CreateImage(Page(1728, 1100, QImage::Format_Mono, 0), 204, 196),
      CreateImage(Page(620, 877, QImage::Format_Grayscale8, 3), 75, 75),
      CreateImage(Page(300, 200, QImage::Format_RGB32, 7), 150, 100),
  };
  struct Case {
    int code;
    TColorKind kind;
    bool lossless;
  };
  const Case cases[] = {
      {1, CK_BlackWhite, true}, {3, CK_BlackWhite, true}, {4, CK_BlackWhite, true}, {5, CK_BlackWhite, true},
      {6, CK_BlackWhite, true}, {7, CK_BlackWhite, true}, {8, CK_Gray, true},       {9, CK_Gray, true},
      {10, CK_Gray, false},     {12, CK_Gray, true},      {13, CK_Gray, true},      {14, CK_Color, true},
      {15, CK_Color, true},     {16, CK_Color, false},    {17, CK_Color, true},     {18, CK_Color, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Codecs that libtiff was built without are passed over here; the capabilities test covers
    // that they are reported as unsupported.
    if (!tiff->IsSavingCodeSupported(c.code)) continue;
    const QString path = dir + QStringLiteral("/pages-%1.tif").arg(c.code);
    WriteFile(path, IFF_Tiff, c.code, pages);
    const auto read = ReadImageFile(path);
    ASSERT_EQ(read.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
      const auto info = read[i]->GetInfo();
      const auto original = pages[size_t(i)]->GetInfo();
      EXPECT_EQ(info->GetWidth(), original->GetWidth());
      EXPECT_EQ(info->GetHeight(), original->GetHeight());
      EXPECT_EQ(info->GetHorizontalResolution(), original->GetHorizontalResolution());
      EXPECT_EQ(info->GetVerticalResolution(), original->GetVerticalResolution());
      // The saving code decides the color kind for the whole file: with code 4 the gray and the
      // color page also come back black and white.
      EXPECT_EQ(read[i]->GetColorKind(), c.kind);
      // Pixels can be equal just where neither the coding nor a change of color kind alters them.
      // Code 9 compares the gray page alone, and code 10, being lossy, compares none.
      if (c.lossless && c.kind == pages[size_t(i)]->GetColorKind()) {
        EXPECT_EQ(Comparable(read[i]->GetPixels()), Comparable(pages[size_t(i)]->GetPixels()));
      }
    }
  }
}

TEST(ImageFileFormats, FaxResolutionSurvivesEverySingleImageFormat) {
  const QString dir = QvTest::NewTempDir();
  // Fax resolution is a hard case for formats that store dots per meter, such as PNG and BMP: 204
  // per inch is 8031.5 per meter, and a stored 8031 gives 203.99 on the way back. Cutting off the
  // fraction would yield 203, so the value has to be rounded.
  const auto fax = CreateImage(Page(1728, 400, QImage::Format_Mono, 0), 204, 196);
  const std::pair<TImageFileFormatType, int> cases[] = {{IFF_Png, 5}, {IFF_Bmp, 1}, {IFF_Tiff, 4}, {IFF_Jpeg, 1}};
  for (const auto& [type, code] : cases) {
    SCOPED_TRACE(int(type));
    const auto format = SavingFormat(type);
    if (!format || !format->IsSavingCodeSupported(code)) continue;
    const QString path = dir + "/fax." + format->GetExtensionText().Q();
    WriteFile(path, type, code, {fax});
    const auto read = ReadImageFile(path);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0]->GetInfo()->GetHorizontalResolution(), 204);
    EXPECT_EQ(read[0]->GetInfo()->GetVerticalResolution(), 196);
    // Size is compared but not pixels, since JPEG is among the formats.
    EXPECT_EQ(read[0]->GetPixels().size(), QSize(1728, 400));
  }
}

// The refusal must come from the second AddImage, with its own key, and not wait until the file is
// closed.
TEST(ImageFileFormats, SingleImageFormatsRefuseASecondPage) {
  const QString path = QvTest::NewTempDir() + "/two.png";
  const auto format = SavingFormat(IFF_Png);
  const auto settings = format->GetSavingSettings();
  settings->SetSavingCode(12);
  const auto writer = format->CreateWriter(path);
  const auto page = CreateImage(Page(40, 30, QImage::Format_RGB32, 0), 300, 300);
  writer->AddImage(page, *settings);
  try {
    writer->AddImage(page, *settings);
    // FAIL records the failure and returns; it throws nothing that the handler below could catch.
    FAIL() << "a second page was accepted";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), "MSG_IMG_FORMAT_HOLDS_ONE_IMAGE");
  }
}

// The folder in the path does not exist. The error has to come from CreateWriter, before any page
// is handed over, for TIFF, PDF and PNG alike.
TEST(ImageFileFormats, AnUnwritablePathFailsWhenTheWriterIsCreated) {
  const QString path = QvTest::NewTempDir() + "/missing-folder/page";
  for (TImageFileFormatType type : {IFF_Tiff, IFF_Pdf, IFF_Png}) {
    const auto format = SavingFormat(type);
    EXPECT_THROW(format->CreateWriter(path + "." + format->GetExtensionText().Q()), Qel::CFileException) << type;
  }
}

TEST(ImageFileFormats, ADroppedWriterLeavesNoHalfFile) {
  const QString path = QvTest::NewTempDir() + "/dropped.tif";
  {
    // The inner block ends the writer's life without a Close. Being declared last, the writer is
    // released first, while the settings and the format still exist.
    const auto format = SavingFormat(IFF_Tiff);
    const auto settings = format->GetSavingSettings();
    const auto writer = format->CreateWriter(path);
    writer->AddImage(CreateImage(Page(64, 64, QImage::Format_Mono, 0), 200, 200), *settings);
  }
  // Checked outside the block because the file may exist for as long as the writer does.
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace QV_FILE_NS
