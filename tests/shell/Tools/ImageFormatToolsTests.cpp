/*
 * Checks which image saving variants are offered and how a page is prepared for the chosen one. A
 * small integer key names a variant, that is a file format together with a saving code and a
 * colour class. BuildImageFormatSupport collects the keys that the installed image library can
 * really write, and the other functions look up names, options and format objects for a key. The
 * last test follows a page through the conversion to the colour class its key asks for.
 */
#include "ImageServices.h"
#include "TestSupport.h"
#include "Tools/ImageFormatTools.h"

#include <QImageWriter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

class ImageFormatTools : public testing::Test {
protected:
  void SetUp() override { Image::RegisterImageClasses(); }
};

}  // namespace

TEST_F(ImageFormatTools, OfferedKeysFollowTheInstalledLibrary) {
  CImageFormatSupport support;
  BuildImageFormatSupport(support);
  const auto formats = Qel::CreateObject<Image::IImageServices>("Image.ImageServices")->GetFileFormats();
  for (int key = 1; key <= 42; ++key) {
    SCOPED_TRACE(key);
    const CImageSavingVariant* variant = FindImageSavingVariant(key);
    ASSERT_TRUE(variant);
    const auto format = GetImageFileFormatObject(key);
    // Works out the expected answer separately for each key: the format must exist, must be able
    // to save pages and must know the variant's saving code. The null check comes first because a
    // format may not be installed.
    const bool writable =
        format && format->SupportsMode(Image::FM_SavePages) && IsSavingVariantSupported(format, variant->savingCode);
    EXPECT_EQ(support.savingKeys.Find(key) >= 0, writable);
  }
  // What this machine has: PNG, JPEG and BMP through Qt, TIFF through libtiff, PDF through QPdfWriter.
  for (int key : {1, 2, 3, 7, 8, 12, 13, 14, 15, 16, 17, 19, 21, 23, 26, 27, 29, 32, 33})
    EXPECT_GE(support.savingKeys.Find(key), 0) << key;
  // Nothing here writes GIF, DCX, PCX, DjVu, JPEG 2000 or JBIG2, nor the proprietary lossless TIFF codes.
  for (int key : {4, 5, 6, 9, 10, 11, 24, 30, 34, 35, 36, 37, 38, 39, 40, 41, 42})
    EXPECT_LT(support.savingKeys.Find(key), 0) << key;
  EXPECT_EQ(support.savingKeys.Find(43), -1);
  // XPS has no variants and never offers a key; its format is not even installed.
  EXPECT_FALSE(formats->FindFormat(Image::IFF_Xps));

  // Many keys share a format, yet each format code is listed once. The comparison covers the order
  // as well.
  const Qel::CArray<int32_t> expectedCodes = {1, 5, 8, 9, 10};
  EXPECT_EQ(support.formatCodes, expectedCodes);
  // Table order: BMP, …, PDF, PNG, TIFF; the TIFF keys in the table's own order.
  EXPECT_LT(support.savingKeys.Find(3), support.savingKeys.Find(7));
  // Find gives positions in the list, and these do not follow the key numbers: 33 stands before
  // 12, and 18, 20, 19, 16 is the order within TIFF. Sorting the keys would break this.
  EXPECT_LT(support.savingKeys.Find(33), support.savingKeys.Find(12));
  EXPECT_LT(support.savingKeys.Find(18), support.savingKeys.Find(20));
  EXPECT_LT(support.savingKeys.Find(20), support.savingKeys.Find(19));
  EXPECT_LT(support.savingKeys.Find(19), support.savingKeys.Find(16));
}

TEST_F(ImageFormatTools, ColourClassesAndDescriptions) {
  // Pairs of a key and its colour class: 0 is black and white, 1 grey, 2 colour. Key 43 has a
  // class although it is never offered; 0 and 44 lie just outside the valid range and raise an
  // error.
  const std::pair<int, int> classes[] = {{1, 0},  {12, 0}, {20, 0}, {42, 0}, {2, 1}, {26, 1},
                                         {40, 1}, {3, 2},  {33, 2}, {38, 2}, {43, 2}};
  for (const auto& [key, colorClass] : classes) EXPECT_EQ(GetImageColorClass(key), colorClass) << key;
  EXPECT_THROW(GetImageColorClass(0), Qel::CInternalError);
  EXPECT_THROW(GetImageColorClass(44), Qel::CInternalError);

  EXPECT_EQ(GetSaveFormatDescription(43).Key(), "MSG_IMG_UNKNOWN_IMAGE_FORMAT");
  EXPECT_EQ(GetSaveFormatDescription(33).Key(), "MSG_IMG_PDF_FORMAT");
  EXPECT_EQ(GetSaveFormatDescription(17).Key(), "MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION");
}

TEST_F(ImageFormatTools, NamesAndOptionsOfOfferedKeys) {
  CImageFormatSupport support;
  BuildImageFormatSupport(support);
  // The position in the list, not the key, is what GetImageFileFormatNames takes; it hands the key
  // back through its last parameter.
  const int index = support.savingKeys.Find(32);
  ASSERT_GE(index, 0);
  Qel::CUnicodeString description, extension, name;
  int key = 0;
  GetImageFileFormatNames(support, index, description, extension, name, key);
  EXPECT_EQ(key, 32);
  EXPECT_EQ(extension, "tif");
  EXPECT_EQ(name, "TIFF");
  EXPECT_TRUE(ImageFileFormatSupportsOption(32));
  EXPECT_TRUE(ImageFileFormatSupportsOption(33));
  EXPECT_FALSE(ImageFileFormatSupportsOption(13));
}

TEST_F(ImageFormatTools, PreparedFormatObjectsCarryTheVariantsSavingCode) {
  const auto settings = GetPreparedImageFileFormatObject(26);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->GetFormatType(), Image::IFF_Tiff);
  EXPECT_EQ(settings->GetSavingCode(), 9);
  EXPECT_EQ(GetPreparedImageFileFormatObject(8)->GetSavingCode(), 2);
  // An unknown key gives a null object here, whereas GetImageColorClass raises an error for one.
  EXPECT_FALSE(GetPreparedImageFileFormatObject(99));
  EXPECT_FALSE(GetImageFileFormatObject(99));
}

TEST_F(ImageFormatTools, PagesAreConvertedFromTheRightSource) {
  QImage pixels(16, 8, QImage::Format_Mono);
  // In this one-bit image index 0 is white and 1 is black, so fill(0) makes a white page and the
  // only black pixel is at (2, 2).
  pixels.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  pixels.fill(0);
  pixels.setPixel(2, 2, 1);
  const auto bw = Image::CreateImage(pixels, 204, 196);
  const auto bwPage = Image::CreateImageDocument(bw);

  // Grey JPEG of a page without a colour image: its black-and-white image, turned grey.
  const auto grey = ConvertImageToTargetColorType(7, bwPage);
  EXPECT_EQ(grey->GetColorKind(), Image::CK_Gray);
  EXPECT_EQ(qGray(grey->GetPixels().pixel(2, 2)), 0);
  // The conversion has to carry the resolution along. The vertical one is checked because it
  // differs from the horizontal 204.
  EXPECT_EQ(grey->GetInfo()->GetVerticalResolution(), 196);
  // A page image that already has the wanted colour class is returned itself, not as a converted
  // copy.
  EXPECT_EQ(ConvertImageToTargetColorType(17, bwPage), bw);

  QImage colourPixels(16, 8, QImage::Format_RGB32);
  colourPixels.fill(qRgb(200, 30, 30));
  const auto colour = Image::CreateImage(colourPixels, 300, 300);
  const auto colourPage = Image::CreateImageDocument(colour);
  EXPECT_EQ(ConvertImageToTargetColorType(8, colourPage), colour);
  const auto greyed = ConvertImageToTargetColorType(26, colourPage);
  EXPECT_EQ(greyed->GetColorKind(), Image::CK_Gray);
  const QRgb sample = greyed->GetPixels().pixel(0, 0);
  EXPECT_TRUE(qRed(sample) == qGreen(sample) && qGreen(sample) == qBlue(sample));
  // The expected shade comes from Qt's own grey conversion, so the test holds no weights for red,
  // green and blue.
  EXPECT_EQ(sample, colourPixels.convertToFormat(QImage::Format_Grayscale8).pixel(0, 0));
  EXPECT_EQ(ConvertImageToTargetColorType(15, colourPage), colourPage->GetBlackWhiteImage());
}

}  // namespace QV_FILE_NS
