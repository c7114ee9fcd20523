#pragma once
// The program's table of image saving variants and the queries against the installed image library.

#include "ImageFileFormats.h"
#include "ImageTypes.h"
#include "QelContainers.h"
#include "QelMessage.h"

// What the save-image dialog offers: the saving keys this machine writes and the format codes it has.
struct CImageFormatSupport {
  Qel::CArray<int32_t> savingKeys;
  Qel::CArray<int32_t> formatCodes;
};

// One saving variant: the program's saving key, the image library's saving code and the description's key.
struct CImageSavingVariant {
  int key;
  int savingCode;
  const char* descriptionKey;
};

// The variant of the key, first in table order, or null.
const CImageSavingVariant* FindImageSavingVariant(int savingKey);

int GetImageColorClass(int savingKey);
Qel::CMessage GetSaveFormatDescription(int savingKey);
Qel::CPtr<Image::IImageFileFormat> GetImageFileFormatObject(int savingKey);
Qel::CPtr<Image::ISavingSettings> GetPreparedImageFileFormatObject(int savingKey);
bool IsSavingVariantSupported(const Qel::CPtr<Image::IImageFileFormat>& format, int savingCode);
void CollectSavingKeys(Qel::CArray<int32_t>& keys);
void CollectAvailableFormatCodes(Qel::CArray<int32_t>& codes);
void BuildImageFormatSupport(CImageFormatSupport& support);
void GetImageFileFormatNames(const CImageFormatSupport& support, int index, Qel::CUnicodeString& description,
                             Qel::CUnicodeString& extension, Qel::CUnicodeString& name, int& savingKey);
bool ImageFileFormatSupportsOption(int savingKey);
Qel::CPtr<Image::IImage> ConvertImageToTargetColorType(int savingKey,
                                                       const Qel::CPtr<Image::IImageDocument>& pageImage);
