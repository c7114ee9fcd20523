/*
 * Answers which image formats this machine can write or read, hands out their settings and
 * writers, and reads images back. One constant table drives it: format and settings objects refer
 * to their row in it, and CanWriteSavingCode works out from a row what can be written, asking
 * about the TIFF compression or the Qt plug-in. A caller takes the list, picks a format, sets a
 * code in its settings and passes those with the images to the writer. For reading, the first four
 * bytes send TIFF data to the TIFF readers and the rest to QImageReader.
 */
#include "ImageFileFormats.h"

#include "FileWriters.h"

#include <QFile>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <tiffio.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Image {
namespace {

// Saving codes are the numbers the program's saving table passes; their meaning is fixed here.
const std::vector<CFormatDescriptor>& Descriptors() {
  // Built once and never changed, because format and settings objects keep references to these
  // rows and FindSavingCode returns pointers into them. The order of a row's codes matters: the
  // first is the default of new settings, so TIFF starts at code 1, uncompressed black and white.
  // A row without codes can never be written, only read.
  static const std::vector<CFormatDescriptor> formats = {
      {IFF_Bmp, "BMP", "bmp", "bmp", false, {{1, CK_BlackWhite, 0}, {3, CK_Gray, 0}, {6, CK_Color, 0}}},
      {IFF_Dcx, "DCX", "dcx", "dcx", true, {{1, CK_BlackWhite, 0}, {4, CK_Gray, 0}, {5, CK_Color, 0}}},
      {IFF_DjVu, "DjVu", "djvu", "djvu", true, {{1, CK_BlackWhite, 0}, {2, CK_Gray, 0}, {3, CK_Color, 0}}},
      {IFF_Gif, "GIF", "gif", "gif", false, {{1, CK_BlackWhite, 0}, {8, -1, 0}}},
      {IFF_Jpeg, "JPEG", "jpg", "jpeg", false, {{1, CK_Gray, 0}, {2, CK_Color, 0}}},
      {IFF_Jpeg2k, "JPEG 2000", "jp2", "jp2", false, {{1, CK_Gray, 0}, {2, CK_Color, 0}}},
      {IFF_Pcx, "PCX", "pcx", "pcx", false, {{1, CK_BlackWhite, 0}, {4, CK_Gray, 0}, {5, CK_Color, 0}}},
      {IFF_Pdf, "PDF", "pdf", nullptr, true, {{1, -1, 0}}},
      {IFF_Png, "PNG", "png", "png", false, {{5, CK_BlackWhite, 0}, {8, CK_Gray, 0}, {12, CK_Color, 0}}},
      {IFF_Tiff,
       "TIFF",
       "tif",
       nullptr,
       true,
       {{1, CK_BlackWhite, COMPRESSION_NONE},
        {3, CK_BlackWhite, COMPRESSION_CCITTFAX3},
        {4, CK_BlackWhite, COMPRESSION_CCITTFAX4},
        {5, CK_BlackWhite, COMPRESSION_LZW},
        {6, CK_BlackWhite, COMPRESSION_ADOBE_DEFLATE},
        {7, CK_BlackWhite, COMPRESSION_PACKBITS},
        {8, CK_Gray, COMPRESSION_NONE},
        {9, CK_Gray, COMPRESSION_LZW},
        {10, CK_Gray, COMPRESSION_JPEG},
        // 11 and 22 are a lossless codec of the Windows library that libtiff has no encoder for.
        {11, CK_Gray, -1},
        {12, CK_Gray, COMPRESSION_ADOBE_DEFLATE},
        {13, CK_Gray, COMPRESSION_PACKBITS},
        {14, CK_Color, COMPRESSION_NONE},
        {15, CK_Color, COMPRESSION_LZW},
        {16, CK_Color, COMPRESSION_JPEG},
        {17, CK_Color, COMPRESSION_ADOBE_DEFLATE},
        {18, CK_Color, COMPRESSION_PACKBITS},
        {22, CK_Color, -1}}},
      {IFF_Jbig2, "JBIG2", "jb2", "jbig2", false, {}},
      {IFF_Xps, "XPS", "xps", "xps", true, {}},
  };
  return formats;
}

// The name must match Qt's list byte for byte, so the table spells it in lower case. Callers rule
// out a null name first.
bool QtCanWrite(const char* qtFormat) { return QImageWriter::supportedImageFormats().contains(QByteArray(qtFormat)); }
bool QtCanRead(const char* qtFormat) { return QImageReader::supportedImageFormats().contains(QByteArray(qtFormat)); }

// One writable code is enough; single codes are asked about with IsSavingCodeSupported.
bool CanWrite(const CFormatDescriptor& format) {
  for (const CSavingCode& code : format.codes)
    if (CanWriteSavingCode(format, code)) return true;
  return false;
}

// TIFF and PDF have no Qt name and are always listed. Another format is listed even if it can only
// be read, so being in the list does not mean that CreateWriter will accept it.
bool IsInstalled(const CFormatDescriptor& format) {
  if (!format.qtFormat) return true;
  return QtCanRead(format.qtFormat) || CanWrite(format);
}

class CSavingSettings : public ISavingSettings {
public:
  // Taking the front code needs a row that has codes; GetSavingSettings checks that before it
  // makes this object.
  explicit CSavingSettings(const CFormatDescriptor& format) : m_format(format), m_code(format.codes.front().code) {}
  TImageFileFormatType GetFormatType() const override { return m_format.type; }
  void SetSavingCode(int savingCode) override {
    // Checks only that the table knows the code, not that this machine can write it: TIFF code 11
    // is accepted here, while IsSavingCodeSupported(11) is false.
    if (!FindSavingCode(m_format, savingCode)) Qel::GenerateInternalError();
    m_code = savingCode;
  }
  int GetSavingCode() const override { return m_code; }
  void SetJpegQuality(int quality) override {
    if (quality < 1 || quality > 100) Qel::GenerateInternalError();
    m_quality = quality;
  }
  int GetJpegQuality() const override { return m_quality; }
  void SetPdfA(bool pdfA) override {
    // Turning PDF/A off is allowed for every format; only turning it on needs PDF.
    if (pdfA && m_format.type != IFF_Pdf) Qel::GenerateInternalError();
    m_pdfA = pdfA;
  }
  bool IsPdfA() const override { return m_pdfA; }

private:
  const CFormatDescriptor& m_format;
  int m_code;
  int m_quality = 75;
  bool m_pdfA = false;
};

// One implementation serves every format; the interface given as TInterface is what lets a caller
// tell the formats apart by type.
template <class TInterface>
class CImageFileFormat : public TInterface {
public:
  explicit CImageFileFormat(const CFormatDescriptor& format) : m_format(format) {}
  TImageFileFormatType GetFormatType() const override { return m_format.type; }
  void GetNameText(Qel::CUnicodeString& name) const override { name = m_format.name; }
  Qel::CUnicodeString GetExtensionText() const override { return m_format.extension; }
  bool IsAvailable() const override { return CanWrite(m_format); }
  bool SupportsMode(int mode) const override {
    switch (mode) {
    case FM_SavePages:
      return CanWrite(m_format);
    case FM_MultiPageFile:
      return m_format.multiPage && CanWrite(m_format);
    default:
      Qel::GenerateInternalError();
    }
  }
  bool IsSavingCodeSupported(int savingCode) const override {
    const CSavingCode* code = FindSavingCode(m_format, savingCode);
    return code && CanWriteSavingCode(m_format, *code);
  }
  Qel::CPtr<ISavingSettings> GetSavingSettings() const override {
    if (m_format.codes.empty()) Qel::GenerateInternalError();
    return Qel::MakeObject<CSavingSettings>(m_format);
  }
  Qel::CPtr<IImageFileWriter> CreateWriter(const Qel::CUnicodeString& path) const override {
    // Asking for a writer of a format this machine cannot write is the caller's fault: it offers only
    // available formats.
    if (!CanWrite(m_format)) Qel::GenerateInternalError();
    switch (m_format.type) {
    case IFF_Tiff:
      // The argument left out, pagesBefore, defaults to -1, which means a new file;
      // CreateTiffAppender passes a real page count instead.
      return CreateTiffWriter(path, m_format);
    case IFF_Pdf:
      return CreatePdfWriter(path, m_format);
    default:
      return CreateQtWriter(path, m_format);
    }
  }

private:
  const CFormatDescriptor& m_format;
};

Qel::CPtr<IImageFileFormat> MakeFormat(const CFormatDescriptor& d) {
  switch (d.type) {
  case IFF_Bmp:
    return Qel::MakeObject<CImageFileFormat<IBmpImageFileFormat>>(d);
  case IFF_Dcx:
    return Qel::MakeObject<CImageFileFormat<IDcxImageFileFormat>>(d);
  case IFF_DjVu:
    return Qel::MakeObject<CImageFileFormat<IDjVuImageFileFormat>>(d);
  case IFF_Gif:
    return Qel::MakeObject<CImageFileFormat<IGifImageFileFormat>>(d);
  case IFF_Jpeg:
    return Qel::MakeObject<CImageFileFormat<IJpegImageFileFormat>>(d);
  case IFF_Jpeg2k:
    return Qel::MakeObject<CImageFileFormat<IJpeg2kImageFileFormat>>(d);
  case IFF_Pcx:
    return Qel::MakeObject<CImageFileFormat<IPcxImageFileFormat>>(d);
  case IFF_Pdf:
    return Qel::MakeObject<CImageFileFormat<IPdfImageFileFormat>>(d);
  case IFF_Png:
    return Qel::MakeObject<CImageFileFormat<IPngImageFileFormat>>(d);
  case IFF_Tiff:
    return Qel::MakeObject<CImageFileFormat<ITiffImageFileFormat>>(d);
  // Formats without saving variants here have only the common interface.
  default:
    return Qel::MakeObject<CImageFileFormat<ISavingImageFileFormat>>(d);
  }
}

// The list is filled once in the constructor, so indexes stay valid for the life of the object.
class CImageFileFormats : public IImageFileFormats {
public:
  CImageFileFormats() {
    for (const CFormatDescriptor& d : Descriptors())
      if (IsInstalled(d)) m_formats.Add(MakeFormat(d));
  }
  int GetCount() const override { return m_formats.GetSize(); }
  Qel::CPtr<IImageFileFormat> GetAt(int index) const override { return m_formats[index]; }
  // Null both for a number that is no format, such as 12, and for a format not installed here, so
  // callers must check the result.
  Qel::CPtr<IImageFileFormat> FindFormat(int formatType) const override {
    for (const auto& f : m_formats)
      if (f->GetFormatType() == formatType) return f;
    return nullptr;
  }

private:
  Qel::CArray<Qel::CPtr<IImageFileFormat>> m_formats;
};

}  // namespace

const CSavingCode* FindSavingCode(const CFormatDescriptor& format, int code) {
  for (const CSavingCode& c : format.codes)
    if (c.code == code) return &c;
  return nullptr;
}

bool CanWriteSavingCode(const CFormatDescriptor& format, const CSavingCode& code) {
  switch (format.type) {
  case IFF_Tiff:
    // The test for -1 comes first, so that codes 11 and 22, which have no libtiff compression,
    // never reach the configuration query.
    return code.tiffCompression >= 0 && IsTiffCompressionConfigured(code.tiffCompression);
  case IFF_Pdf:
    return true;
  default:
    // The code itself plays no part for Qt formats: all codes of a row are writable or none is.
    return format.qtFormat && QtCanWrite(format.qtFormat);
  }
}

QImage PixelsForSavingCode(const IImage& image, const CSavingCode& code) {
  const QImage& pixels = image.GetPixels();
  // Pixels already of the right kind are returned unconverted, as are those for codes with kind
  // -1, such as GIF's 8.
  if (code.colorKind < 0 || code.colorKind == image.GetColorKind()) return pixels;
  switch (code.colorKind) {
  case CK_BlackWhite:
    // Through CreateImage so that the palette counts 0 as white like every black-and-white image here.
    return CreateImage(pixels.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly), 0, 0)
        ->GetPixels();
  case CK_Gray:
    return pixels.convertToFormat(QImage::Format_Grayscale8);
  default:
    return pixels.convertToFormat(QImage::Format_RGB32);
  }
}

Qel::CPtr<IImageFileFormats> GetInstalledFileFormats() { return Qel::MakeObject<CImageFileFormats>(); }

Qel::CArray<Qel::CPtr<IImage>> ReadImageFile(const Qel::CUnicodeString& path) {
  QFile file(path.Q());
  if (!file.open(QIODevice::ReadOnly)) Qel::ThrowFileException(path, file.errorString());
  const QByteArray head = file.peek(4);
  file.close();
  if (IsTiffFile(head)) return ReadTiffFile(path);

  QImageReader reader(path.Q());
  Qel::CArray<Qel::CPtr<IImage>> images;
  // Reading comes before the test for a further image, so a file without any image still reaches
  // the null check and raises an error instead of giving an empty list.
  do {
    QImage pixels = reader.read();
    if (pixels.isNull()) Qel::ThrowFileException(path, reader.errorString());
    // Qt counts dots per metre, and 0.0254 turns that into dots per inch. Rounding matters: 300
    // dpi is stored as 11811, which gives 299.9994 and so 300.
    images.Add(CreateImage(pixels, qRound(pixels.dotsPerMeterX() * 0.0254), qRound(pixels.dotsPerMeterY() * 0.0254)));
  } while (reader.supportsAnimation() && reader.jumpToNextImage());
  return images;
}

Qel::CPtr<IImageInfo> ReadImageInfo(const QByteArray& data, int image) {
  if (IsTiffFile(data.left(4))) return ReadTiffInfo(data, image);
  // QBuffer needs an array it may change, hence this copy; it is declared before the buffer so
  // that it outlives it.
  QByteArray bytes = data;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Image 0 is read without a jump, because a Qt handler that does not implement jumping answers
  // false even for the first image.
  if (image < 0 || (image > 0 && !reader.jumpToImage(image))) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  // Qt gives the resolution only with the pixels.
  const QImage pixels = reader.read();
  if (pixels.isNull()) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  return CreateImageInfo(pixels.width(), pixels.height(), qRound(pixels.dotsPerMeterX() * 0.0254),
                         qRound(pixels.dotsPerMeterY() * 0.0254), ColorKindOf(pixels));
}

void SyncToDisk(const QString& path, bool folder) {
  // A folder can be opened only for reading. Nothing is created: a missing path fails at the open
  // and counts as not synchronised.
  const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno. The value is used only when the open or fsync
  // failed.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced && !folder) Qel::ThrowFileException(path, qt_error_string(error));
}

Qel::CPtr<IImageFileWriter> CreateAppendingWriter(TImageFileFormatType type, const QString& existing,
                                                  const QString& path) {
  // Only TIFF and PDF return from the loop; another format or an unknown number ends in the
  // internal error below it.
  for (const CFormatDescriptor& format : Descriptors()) {
    if (format.type != type) continue;
    if (!CanWrite(format)) Qel::GenerateInternalError();
    if (type == IFF_Tiff) return CreateTiffAppender(existing, path, format);
    if (type == IFF_Pdf) return CreatePdfAppender(existing, path, format);
  }
  Qel::GenerateInternalError();
}

}  // namespace Image
