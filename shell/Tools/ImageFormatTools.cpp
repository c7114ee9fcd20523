/*
 * Maps saving keys, one number for each pairing of file format and variant, to the installed image
 * formats and their settings. The static tables are the centre: FindVariant turns a key into a
 * format row and a variant, and the public functions use these to get a description, a format
 * object or prepared settings. In the other direction, BuildImageFormatSupport walks the tables
 * and keeps the keys that the installed formats can save. GetImageColorClass sorts the same keys
 * separately into black-and-white, gray and colour, which ConvertImageToTargetColorType uses to
 * choose the page image.
 */
#include "Tools/ImageFormatTools.h"

#include "ImageServices.h"

namespace {

// Joins a format's code to its list of variants. The order of rows and variants is also the order
// in which the Collect functions answer.
struct CSavingFormatRow {
  int formatCode;
  const CImageSavingVariant* variants;  // ends with key 0
};

// The first number is the saving key, unique across all these tables; the second is the format's
// own saving code, which repeats from table to table. The first entry here and the first of kDcx
// both have code 1 but keys 1 and 4. The entry with key 0 ends the list and must stay last,
// because the loops stop on it and not on a length.
constexpr CImageSavingVariant kBmp[] = {{1, 1, "MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION"},
                                        {2, 3, "MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION"},
                                        {3, 6, "MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION"},
                                        {0, 0, nullptr}};
constexpr CImageSavingVariant kDcx[] = {{4, 1, "MSG_IMG_DCX_BW_PACKBITS_SAVE_DESCRIPTION"},
                                        {5, 4, "MSG_IMG_DCX_GRAY_PACKBITS_SAVE_DESCRIPTION"},
                                        {6, 5, "MSG_IMG_DCX_COLOR_PACKBITS_SAVE_DESCRIPTION"},
                                        {0, 0, nullptr}};
constexpr CImageSavingVariant kDjVu[] = {{39, 1, "MSG_IMG_DJVU_BW_SAVE_DESCRIPTION"},
                                         {40, 2, "MSG_IMG_DJVU_GRAY_SAVE_DESCRIPTION"},
                                         {41, 3, "MSG_IMG_DJVU_COLOR_SAVE_DESCRIPTION"},
                                         {0, 0, nullptr}};
constexpr CImageSavingVariant kGif[] = {{36, 1, "MSG_IMG_GIF_BW_LZW_SAVE_DESCRIPTION"},
                                        {37, 8, "MSG_IMG_GIF_GRAY_LZW_SAVE_DESCRIPTION"},
                                        {38, 8, "MSG_IMG_GIF_COLOR_LZW_SAVE_DESCRIPTION"},
                                        {0, 0, nullptr}};
// The code -1 is a filler: the functions that work with saving codes return for JBIG2 before using
// it.
constexpr CImageSavingVariant kJbig2[] = {{42, -1, "MSG_IMG_JBIG2_SAVE_DESCRIPTION"}, {0, 0, nullptr}};
constexpr CImageSavingVariant kJpeg2k[] = {
    {34, 1, "MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION"}, {35, 2, "MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION"}, {0, 0, nullptr}};
constexpr CImageSavingVariant kJpeg[] = {{7, 1, "MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION"},
                                         {8, 2, "MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION"},
                                         {0, 0, nullptr}};
constexpr CImageSavingVariant kPcx[] = {{9, 1, "MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION"},
                                        {10, 4, "MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION"},
                                        {11, 5, "MSG_IMG_PCX_COLOR_PACKBITS_SAVE_DESCRIPTION"},
                                        {0, 0, nullptr}};
constexpr CImageSavingVariant kPdf[] = {{33, 1, "MSG_IMG_PDF_FORMAT"}, {0, 0, nullptr}};
constexpr CImageSavingVariant kPng[] = {{12, 5, "MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION"},
                                        {13, 8, "MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION"},
                                        {14, 12, "MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION"},
                                        {0, 0, nullptr}};
// The keys are not in ascending order here, so a search must not assume sorting. The order shows
// in the result of CollectSavingKeys.
constexpr CImageSavingVariant kTiff[] = {{15, 1, "MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION"},
                                         {18, 7, "MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION"},
                                         {20, 6, "MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION"},
                                         {19, 5, "MSG_IMG_TIFF_BW_LZW_SAVE_DESCRIPTION"},
                                         {16, 3, "MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION"},
                                         {17, 4, "MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION"},
                                         {21, 8, "MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION"},
                                         {22, 13, "MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION"},
                                         {23, 10, "MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION"},
                                         {25, 12, "MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION"},
                                         {26, 9, "MSG_IMG_TIFF_GRAY_LZW_SAVE_DESCRIPTION"},
                                         {24, 11, "MSG_IMG_TIFF_GRAY_ORVYNLOSSLESS_SAVE_DESCRIPTION"},
                                         {27, 14, "MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION"},
                                         {28, 18, "MSG_IMG_TIFF_COLOR_PACKBITS_SAVE_DESCRIPTION"},
                                         {29, 16, "MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION"},
                                         {31, 17, "MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION"},
                                         {32, 15, "MSG_IMG_TIFF_COLOR_LZW_SAVE_DESCRIPTION"},
                                         {30, 22, "MSG_IMG_TIFF_COLOR_ORVYNLOSSLESS_SAVE_DESCRIPTION"},
                                         {0, 0, nullptr}};
// A format with no variants: it can be reported as available but contributes no saving key.
constexpr CImageSavingVariant kNone[] = {{0, 0, nullptr}};

// Twelve rows and the terminator row of code -1.
constexpr CSavingFormatRow kSavingFormats[] = {{1, kBmp},    {2, kDcx},   {3, kDjVu},   {4, kGif}, {11, kJbig2},
                                               {6, kJpeg2k}, {5, kJpeg},  {7, kPcx},    {8, kPdf}, {9, kPng},
                                               {10, kTiff},  {13, kNone}, {-1, nullptr}};

// Both pointers are set or both are null, so testing the row is enough.
struct CVariantPlace {
  const CSavingFormatRow* row = nullptr;
  const CImageSavingVariant* variant = nullptr;
};

// Searches row by row and answers the first match. Key 17 leads to the kTiff row, format code 10,
// with saving code 4. Key 0 is never found, as it marks the end of a list.
CVariantPlace FindVariant(int savingKey) {
  for (const CSavingFormatRow* row = kSavingFormats; row->formatCode != -1; ++row)
    for (const CImageSavingVariant* v = row->variants; v->key != 0; ++v)
      if (v->key == savingKey) return {row, v};
  return {};
}

// Creates the services object anew on every call, so the Collect functions fetch the formats once,
// before their loops.
Qel::CPtr<Image::IImageFileFormats> InstalledFormats() {
  return Qel::CreateObject<Image::IImageServices>("Image.ImageServices")->GetFileFormats();
}

// Casts to the interface that belongs to the reported type, through which the saving settings and
// codes are reached. JBIG2 and XPS have no case and would raise an internal error, so callers must
// sort them out first.
Qel::CPtr<Image::ISavingImageFileFormat> SpecificFormat(const Qel::CPtr<Image::IImageFileFormat>& format) {
  switch (format->GetFormatType()) {
  case Image::IFF_Bmp:
    return Qel::CheckedCast<Image::IBmpImageFileFormat>(format);
  case Image::IFF_Dcx:
    return Qel::CheckedCast<Image::IDcxImageFileFormat>(format);
  case Image::IFF_DjVu:
    return Qel::CheckedCast<Image::IDjVuImageFileFormat>(format);
  case Image::IFF_Gif:
    return Qel::CheckedCast<Image::IGifImageFileFormat>(format);
  case Image::IFF_Jpeg:
    return Qel::CheckedCast<Image::IJpegImageFileFormat>(format);
  case Image::IFF_Jpeg2k:
    return Qel::CheckedCast<Image::IJpeg2kImageFileFormat>(format);
  case Image::IFF_Pcx:
    return Qel::CheckedCast<Image::IPcxImageFileFormat>(format);
  case Image::IFF_Pdf:
    return Qel::CheckedCast<Image::IPdfImageFileFormat>(format);
  case Image::IFF_Png:
    return Qel::CheckedCast<Image::IPngImageFileFormat>(format);
  case Image::IFF_Tiff:
    return Qel::CheckedCast<Image::ITiffImageFileFormat>(format);
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

const CImageSavingVariant* FindImageSavingVariant(int savingKey) { return FindVariant(savingKey).variant; }

// Answers 0 for black-and-white, 1 for gray and 2 for colour. The cases repeat the keys of the
// tables by hand: a key added there needs a case here too, or converting a page for it raises an
// internal error.
int GetImageColorClass(int savingKey) {
  switch (savingKey) {
  case 1:
  case 4:
  case 9:
  case 12:
  case 15:
  case 16:
  case 17:
  case 18:
  case 19:
  case 20:
  case 36:
  case 39:
  case 42:
    return 0;
  case 2:
  case 5:
  case 7:
  case 10:
  case 13:
  case 21:
  case 22:
  case 23:
  case 24:
  case 25:
  case 26:
  case 34:
  case 37:
  case 40:
    return 1;
  case 3:
  case 6:
  case 8:
  case 11:
  case 14:
  case 27:
  case 28:
  case 29:
  case 30:
  case 31:
  case 32:
  case 33:
  case 35:
  case 38:
  case 41:
  // This key has a colour class but no table entry, so FindVariant does not find it and its
  // description is the one for an unknown format.
  case 43:
    return 2;
  default:
    Qel::GenerateInternalError();
  }
}

// An unknown key is no error here; it gets a general message, unlike in GetImageColorClass.
Qel::CMessage GetSaveFormatDescription(int savingKey) {
  const CImageSavingVariant* variant = FindImageSavingVariant(savingKey);
  return Qel::CMessage(variant ? variant->descriptionKey : "MSG_IMG_UNKNOWN_IMAGE_FORMAT");
}

// Answers null for a key outside the tables; otherwise the result is what the installed formats
// give for the row's code.
Qel::CPtr<Image::IImageFileFormat> GetImageFileFormatObject(int savingKey) {
  const CVariantPlace place = FindVariant(savingKey);
  if (!place.row) return nullptr;
  return InstalledFormats()->FindFormat(place.row->formatCode);
}

// Finds the format for the key and sets the variant's code in its settings: key 7 leads to format
// code 5 and saving code 1. The answer is null for an unknown key and for JBIG2 and XPS, so
// callers must be ready for it.
Qel::CPtr<Image::ISavingSettings> GetPreparedImageFileFormatObject(int savingKey) {
  const CVariantPlace place = FindVariant(savingKey);
  if (!place.row) return nullptr;
  const Qel::CPtr<Image::IImageFileFormat> format = InstalledFormats()->FindFormat(place.row->formatCode);
  const int type = format->GetFormatType();
  if (type == Image::IFF_Jbig2 || type == Image::IFF_Xps) return nullptr;
  // Types outside this range have no settings to offer and stop here, before the cast in
  // SpecificFormat.
  if (type < 1 || type > 10) Qel::GenerateInternalError();
  const Qel::CPtr<Image::ISavingSettings> settings = SpecificFormat(format)->GetSavingSettings();
  settings->SetSavingCode(place.variant->savingCode);
  return settings;
}

// JBIG2 and XPS are accepted with whatever code is given, since they are not asked about single
// variants. Other formats decide for themselves.
bool IsSavingVariantSupported(const Qel::CPtr<Image::IImageFileFormat>& format, int savingCode) {
  const int type = format->GetFormatType();
  if (type == Image::IFF_Jbig2 || type == Image::IFF_Xps) return true;
  if (type < 1 || type > 10) Qel::GenerateInternalError();
  return SpecificFormat(format)->IsSavingCodeSupported(savingCode);
}

void CollectSavingKeys(Qel::CArray<int32_t>& keys) {
  keys.RemoveAll();
  const Qel::CPtr<Image::IImageFileFormats> formats = InstalledFormats();
  for (const CSavingFormatRow* row = kSavingFormats; row->formatCode != -1; ++row) {
    const Qel::CPtr<Image::IImageFileFormat> format = formats->FindFormat(row->formatCode);
    // Skips formats that are not installed, cannot save pages or have no variants. The test for
    // null must come first, as the next one calls the format.
    if (!format || !format->SupportsMode(Image::FM_SavePages) || row->variants->key == 0) continue;
    for (const CImageSavingVariant* v = row->variants; v->key != 0; ++v)
      if (IsSavingVariantSupported(format, v->savingCode)) keys.Add(v->key);
  }
}

void CollectAvailableFormatCodes(Qel::CArray<int32_t>& codes) {
  codes.RemoveAll();
  const Qel::CPtr<Image::IImageFileFormats> formats = InstalledFormats();
  for (const CSavingFormatRow* row = kSavingFormats; row->formatCode != -1; ++row) {
    const Qel::CPtr<Image::IImageFileFormat> format = formats->FindFormat(row->formatCode);
    // Adds the type the format reports, not the row's code. Being available is enough here;
    // whether the format can save is not asked.
    if (format && format->IsAvailable()) codes.Add(format->GetFormatType());
  }
}

void BuildImageFormatSupport(CImageFormatSupport& support) {
  CollectSavingKeys(support.savingKeys);
  CollectAvailableFormatCodes(support.formatCodes);
  constexpr int kPdfKey = 33;
  // PDF is offered whenever its format object is found, even if the checks in CollectSavingKeys
  // left it out. The search before it prevents a second entry, and a key added here stands at the
  // end of the list.
  if (support.savingKeys.Find(kPdfKey) < 0 && GetImageFileFormatObject(kPdfKey)) support.savingKeys.Add(kPdfKey);
}

// The index counts into support.savingKeys and must lie within it. The saving key is set first; if
// its format is not found, an internal error follows and the texts are left unset.
void GetImageFileFormatNames(const CImageFormatSupport& support, int index, Qel::CUnicodeString& description,
                             Qel::CUnicodeString& extension, Qel::CUnicodeString& name, int& savingKey) {
  savingKey = support.savingKeys[index];
  const Qel::CPtr<Image::IImageFileFormat> format = GetImageFileFormatObject(savingKey);
  if (!format) Qel::GenerateInternalError();
  extension = format->GetExtensionText();
  format->GetNameText(name);
  description = GetSaveFormatDescription(savingKey);
}

bool ImageFileFormatSupportsOption(int savingKey) {
  const Qel::CPtr<Image::IImageFileFormat> format = GetImageFileFormatObject(savingKey);
  if (!format) Qel::GenerateInternalError();
  // Key 33 is the PDF entry; it counts as supporting the option without its format being asked.
  return savingKey == 33 || format->SupportsMode(Image::FM_MultiPageFile);
}

Qel::CPtr<Image::IImage> ConvertImageToTargetColorType(int savingKey,
                                                       const Qel::CPtr<Image::IImageDocument>& pageImage) {
  const int colorClass = GetImageColorClass(savingKey);
  // Black-and-white targets take the page's own image as it is, with no conversion.
  if (colorClass == 0) return pageImage->GetBlackWhiteImage();
  const auto services = Qel::CreateObject<Image::IImageTransformationServices>("Image.ImageTransformationServices");
  Qel::CPtr<Image::IImage> source = pageImage->GetColorImage();
  // A page without a colour image is converted from its black-and-white one, so the result has the
  // colour type the format expects even if it shows no more than two tones.
  if (!source) source = pageImage->GetBlackWhiteImage();
  return colorClass == 1 ? services->ConvertToGray(source) : services->ConvertToColor(source);
}
