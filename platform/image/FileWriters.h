#pragma once
// The writers behind the file formats: libtiff for TIFF, QPdfWriter for PDF, Qt's image plug-ins for the rest.

#include "ImageFileFormats.h"

#include <QByteArray>

namespace Image {

// How a saving code writes: the colour kind it needs and, for TIFF, the libtiff compression.
struct CSavingCode {
  int code;
  // -1: the image keeps its own colour kind (palette and page formats).
  int colorKind;
  int tiffCompression;
};

struct CFormatDescriptor {
  TImageFileFormatType type;
  const char* name;
  const char* extension;
  // Qt's name for the format, or null when libtiff or QPdfWriter write it.
  const char* qtFormat;
  bool multiPage;
  std::vector<CSavingCode> codes;
};

const CSavingCode* FindSavingCode(const CFormatDescriptor& format, int code);
bool CanWriteSavingCode(const CFormatDescriptor& format, const CSavingCode& code);
// The image in the colour kind the code needs.
QImage PixelsForSavingCode(const IImage& image, const CSavingCode& code);

Qel::CPtr<IImageFileWriter> CreateTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format);
Qel::CPtr<IImageFileWriter> CreatePdfWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format);
Qel::CPtr<IImageFileWriter> CreateQtWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format);

Qel::CArray<Qel::CPtr<IImage>> ReadTiffFile(const Qel::CUnicodeString& path);
bool IsTiffFile(const QByteArray& head);
Qel::CPtr<IImageInfo> ReadTiffInfo(const QByteArray& data, int image);
bool IsTiffCompressionConfigured(int compression);

}  // namespace Image
