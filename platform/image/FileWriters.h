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

// pagesBefore < 0: a new file; else `path` is a TIFF file of that many pages that the new pages are appended to.
Qel::CPtr<IImageFileWriter> CreateTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format,
                                             int pagesBefore = -1);
// pdfA: every page is written as PDF/A, whatever its settings say.
Qel::CPtr<IImageFileWriter> CreatePdfWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format,
                                            bool pdfA = false);
// Writers of a new file at `path` that holds the pages of `existing` and then the pages added (ImageFileFormats.h,
// CreateAppendingWriter).
Qel::CPtr<IImageFileWriter> CreateTiffAppender(const QString& existing, const QString& path,
                                               const CFormatDescriptor& format);
Qel::CPtr<IImageFileWriter> CreatePdfAppender(const QString& existing, const QString& path,
                                              const CFormatDescriptor& format);
// The pages of a TIFF file when every one of them decodes; else -1 and what is wrong.
int CountSoundTiffPages(const Qel::CUnicodeString& path, QString& problem);
Qel::CPtr<IImageFileWriter> CreateQtWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format);

Qel::CArray<Qel::CPtr<IImage>> ReadTiffFile(const Qel::CUnicodeString& path);
bool IsTiffFile(const QByteArray& head);
Qel::CPtr<IImageInfo> ReadTiffInfo(const QByteArray& data, int image);
bool IsTiffCompressionConfigured(int compression);

}  // namespace Image
