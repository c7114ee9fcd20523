// TIFF through libtiff: every page with its own resolutions, and every compression this libtiff has.

#include "FileWriters.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <tiffio.h>

namespace Image {
namespace {

// libtiff's messages for one open file; the global handlers belong to whoever set them last (Qt's plug-in).
struct CTiffMessages {
  QString lastError;
};

int OnTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  static_cast<CTiffMessages*>(user)->lastError = QString::fromLocal8Bit(text);
  return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenTiff(const Qel::CUnicodeString& path, const char* mode, CTiffMessages& messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &messages);
  TIFF* tif = TIFFOpenExt(QFile::encodeName(path.Q()).constData(), mode, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

int ResolutionOf(TIFF* tif, ttag_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, tag, &value) || value <= 0) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) value *= 2.54f;
  // A file without a unit has no absolute resolution.
  if (unit == RESUNIT_NONE) return 0;
  return int(std::lround(value));
}

TColorKind KindOfDirectory(TIFF* tif) {
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (samples == 1 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK))
    return bits == 1 ? CK_BlackWhite : CK_Gray;
  return CK_Color;
}

class CTiffWriter : public IImageFileWriter {
public:
  // pagesBefore < 0: a new file; else the file holds that many pages already and the new ones follow them.
  CTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format, int pagesBefore)
      : m_path(path), m_format(format), m_pages(std::max(0, pagesBefore)) {
    m_tif = OpenTiff(path, pagesBefore < 0 ? "w" : "a", m_messages);
    if (!m_tif) Qel::ThrowFileException(path, m_messages.lastError);
  }
  ~CTiffWriter() override {
    if (m_tif) {
      TIFFClose(m_tif);
      QFile::remove(m_path.Q());
    }
  }

  void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) override {
    if (!m_tif || settings.GetFormatType() != IFF_Tiff) Qel::GenerateInternalError();
    const CSavingCode* code = FindSavingCode(m_format, settings.GetSavingCode());
    if (!code || !CanWriteSavingCode(m_format, *code)) Qel::GenerateInternalError();
    const QImage pixels = PixelsForSavingCode(*image, *code);
    const TColorKind kind = ColorKindOf(pixels);
    const Qel::CPtr<IImageInfo> info = image->GetInfo();
    const int width = pixels.width(), height = pixels.height();

    TIFFSetField(m_tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(m_tif, TIFFTAG_PAGENUMBER, uint16_t(m_pages), uint16_t(0));
    TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tif, TIFFTAG_COMPRESSION, uint16_t(code->tiffCompression));
    QImage rows;
    if (kind == CK_BlackWhite) {
      TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
      TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
      // Our black-and-white pixels count 0 as white.
      TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      rows = pixels;
    } else if (kind == CK_Gray) {
      TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
      TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
      TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      rows = pixels;
    } else {
      TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
      TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
      if (code->tiffCompression == COMPRESSION_JPEG) {
        TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      } else {
        TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      }
      rows = pixels.convertToFormat(QImage::Format_RGB888);
    }
    if (code->tiffCompression == COMPRESSION_JPEG) {
      TIFFSetField(m_tif, TIFFTAG_JPEGQUALITY, settings.GetJpegQuality());
      if (kind == CK_Color) TIFFSetField(m_tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tif, 0));
    const int xRes = info->GetHorizontalResolution(), yRes = info->GetVerticalResolution();
    if (xRes > 0 && yRes > 0) {
      TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, float(xRes));
      TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, float(yRes));
    }
    const tsize_t lineBytes = TIFFScanlineSize(m_tif);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int y = 0; y < height; ++y) {
      std::memcpy(line.data(), rows.constScanLine(y), size_t(lineBytes));
      if (TIFFWriteScanline(m_tif, line.data(), uint32_t(y), 0) < 0) Fail();
    }
    if (!TIFFWriteDirectory(m_tif)) Fail();
    ++m_pages;
  }

  void Close() override {
    if (!m_tif) Qel::GenerateInternalError();
    if (m_pages == 0) Qel::GenerateInternalError();
    TIFF* tif = std::exchange(m_tif, nullptr);
    TIFFClose(tif);
    if (!m_messages.lastError.isEmpty()) {
      QFile::remove(m_path.Q());
      Qel::ThrowFileException(m_path, m_messages.lastError);
    }
  }

private:
  [[noreturn]] void Fail() {
    TIFF* tif = std::exchange(m_tif, nullptr);
    TIFFClose(tif);
    QFile::remove(m_path.Q());
    Qel::ThrowFileException(m_path, m_messages.lastError);
  }

  Qel::CUnicodeString m_path;
  const CFormatDescriptor& m_format;
  CTiffMessages m_messages;
  TIFF* m_tif = nullptr;
  int m_pages = 0;
};

}  // namespace

bool IsTiffFile(const QByteArray& head) {
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

bool IsTiffCompressionConfigured(int compression) { return TIFFIsCODECConfigured(uint16_t(compression)) != 0; }

Qel::CPtr<IImageFileWriter> CreateTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format,
                                             int pagesBefore) {
  return Qel::MakeObject<CTiffWriter>(path, format, pagesBefore);
}

int CountSoundTiffPages(const Qel::CUnicodeString& path, QString& problem) {
  CTiffMessages messages;
  TIFF* tif = OpenTiff(path, "r", messages);
  if (!tif) {
    problem = messages.lastError;
    return -1;
  }
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);
  const auto fail = [&](const QString& fallback) {
    problem = messages.lastError.isEmpty() ? fallback : messages.lastError;
    return -1;
  };
  // A directory chain that runs off the end of the file is counted up to the break, and said so.
  const tdir_t count = TIFFNumberOfDirectories(tif);
  if (count == 0 || !messages.lastError.isEmpty()) return fail(QStringLiteral("no page"));
  const int limitMb = QImageReader::allocationLimit();
  std::vector<uint8_t> buffer;
  for (tdir_t page = 0; page < count; ++page) {
    if (!TIFFSetDirectory(tif, page)) return fail(QStringLiteral("page %1 cannot be read").arg(page + 1));
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) return fail(QStringLiteral("page %1 has no size").arg(page + 1));
    // Every strip or tile is decoded: a page cut short or garbled is found now, not by whoever opens the file next.
    const bool tiled = TIFFIsTiled(tif) != 0;
    const tmsize_t pieceSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pieceSize <= 0 || pieces == 0) return fail(QStringLiteral("page %1 holds no pixels").arg(page + 1));
    if (limitMb > 0 && qint64(pieceSize) > qint64(limitMb) * 1024 * 1024)
      return fail(QStringLiteral("page %1 is too large").arg(page + 1));
    buffer.resize(size_t(pieceSize));
    for (uint32_t piece = 0; piece < pieces; ++piece) {
      const tmsize_t read = tiled ? TIFFReadEncodedTile(tif, piece, buffer.data(), pieceSize)
                                  : TIFFReadEncodedStrip(tif, piece, buffer.data(), pieceSize);
      if (read < 0) return fail(QStringLiteral("page %1 cannot be read").arg(page + 1));
    }
  }
  if (!messages.lastError.isEmpty()) return fail(QString());
  return int(count);
}

Qel::CArray<Qel::CPtr<IImage>> ReadTiffFile(const Qel::CUnicodeString& path) {
  CTiffMessages messages;
  TIFF* tif = OpenTiff(path, "r", messages);
  if (!tif) Qel::ThrowFileException(path, messages.lastError);
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);

  Qel::CArray<Qel::CPtr<IImage>> images;
  const tdir_t count = TIFFNumberOfDirectories(tif);
  for (tdir_t page = 0; page < count; ++page) {
    if (!TIFFSetDirectory(tif, page)) Qel::ThrowFileException(path, messages.lastError);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) Qel::ThrowFileException(path, messages.lastError);
    // The same ceiling that Qt's readers keep, so a small file cannot ask for gigabytes.
    const qint64 bytes = qint64(width) * qint64(height) * 4;
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024)
      Qel::ThrowError(Qel::CError("MSG_IMG_IMAGE_TOO_LARGE").Param(path));

    QImage rgba(int(width), int(height), QImage::Format_RGBA8888);
    if (rgba.isNull()) Qel::ThrowMemoryException();
    if (!TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(rgba.bits()), ORIENTATION_TOPLEFT,
                                   1))
      Qel::ThrowFileException(path, messages.lastError);
    const TColorKind kind = KindOfDirectory(tif);
    QImage pixels;
    switch (kind) {
    case CK_BlackWhite:
      pixels = rgba.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
      break;
    case CK_Gray:
      pixels = rgba.convertToFormat(QImage::Format_Grayscale8);
      break;
    case CK_Color:
      pixels = rgba.convertToFormat(QImage::Format_RGB32);
      break;
    }
    images.Add(CreateImage(pixels, ResolutionOf(tif, TIFFTAG_XRESOLUTION), ResolutionOf(tif, TIFFTAG_YRESOLUTION)));
  }
  return images;
}

namespace {

// libtiff's client procedures over bytes held in memory, read only.
struct CTiffMemory {
  const QByteArray* data;
  toff_t position = 0;
};

tmsize_t TiffMemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* memory = static_cast<CTiffMemory*>(handle);
  const toff_t total = toff_t(memory->data->size());
  if (size <= 0 || memory->position >= total) return 0;
  const tmsize_t count = tmsize_t(std::min<toff_t>(toff_t(size), total - memory->position));
  std::memcpy(buffer, memory->data->constData() + memory->position, size_t(count));
  memory->position += toff_t(count);
  return count;
}
tmsize_t TiffMemoryWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffMemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* memory = static_cast<CTiffMemory*>(handle);
  const toff_t total = toff_t(memory->data->size());
  toff_t base = 0;
  if (whence == SEEK_CUR) base = memory->position;
  if (whence == SEEK_END) base = total;
  // A seek past the bytes stays there; reads then give nothing.
  memory->position = base + offset;
  return memory->position;
}
int TiffMemoryClose(thandle_t) { return 0; }
toff_t TiffMemorySize(thandle_t handle) { return toff_t(static_cast<CTiffMemory*>(handle)->data->size()); }
int TiffMemoryMap(thandle_t, void**, toff_t*) { return 0; }
void TiffMemoryUnmap(thandle_t, void*, toff_t) {}

}  // namespace

Qel::CPtr<IImageInfo> ReadTiffInfo(const QByteArray& data, int image) {
  CTiffMessages messages;
  CTiffMemory memory{&data};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &messages);
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &memory, TiffMemoryRead, TiffMemoryWrite, TiffMemorySeek,
                                TiffMemoryClose, TiffMemorySize, TiffMemoryMap, TiffMemoryUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tif) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);
  if (image < 0 || !TIFFSetDirectory(tif, tdir_t(image))) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
    Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  return CreateImageInfo(int(width), int(height), ResolutionOf(tif, TIFFTAG_XRESOLUTION),
                         ResolutionOf(tif, TIFFTAG_YRESOLUTION), KindOfDirectory(tif));
}

}  // namespace Image
