// TIFF files through the TIFF codec: every page with its own resolutions, and every compression this libtiff has.

#include "FileWriters.h"
#include "TiffCodec.h"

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

// Writes pages one by one into a TIFF file. The file survives only if Close succeeds: a failed
// page, a failed Close or a writer destroyed while still open removes it, in append mode too. A
// writer whose stream has been closed, by success or by failure, takes no more calls.
class CTiffWriter : public IImageFileWriter {
public:
  // pagesBefore < 0: a new file; else the file holds that many pages already and the new ones follow them.
  CTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format, int pagesBefore)
      : m_path(path),
        m_format(format),
        m_tiff(CTiffStream::OpenFile(path.Q(), pagesBefore < 0 ? "w" : "a")),
        m_pages(std::max(0, pagesBefore)) {
    // The destructor does not run when the constructor throws, so a file that could not be opened
    // is not removed.
    if (!m_tiff.IsOpen()) Qel::ThrowFileException(path, m_tiff.LastError());
  }
  ~CTiffWriter() override {
    // Still open means that Close was not reached, as when an exception unwinds the caller. After
    // Close or Fail the stream is closed and nothing is done here.
    if (m_tiff.IsOpen()) {
      m_tiff.Close();
      QFile::remove(m_path.Q());
    }
  }

  // A wrong format type, or a saving code that is unknown or cannot be written, is a mistake of
  // the caller and raises an internal error rather than a file error.
  void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) override {
    if (!m_tiff.IsOpen() || settings.GetFormatType() != IFF_Tiff) Qel::GenerateInternalError();
    const CSavingCode* code = FindSavingCode(m_format, settings.GetSavingCode());
    if (!code || !CanWriteSavingCode(m_format, *code)) Qel::GenerateInternalError();
    const QImage pixels = PixelsForSavingCode(*image, *code);
    const Qel::CPtr<IImageInfo> info = image->GetInfo();
    CTiffPageSettings page;
    // Taken from the converted pixels and not from the source image, so the tags agree with what
    // the saving code made of it.
    page.kind = ColorKindOf(pixels);
    page.compression = code->tiffCompression;
    page.jpegQuality = settings.GetJpegQuality();
    page.dpi = QSize(info->GetHorizontalResolution(), info->GetVerticalResolution());
    // Numbering goes on after the pages already there: with pagesBefore 3, the first new page gets
    // number 3, counted from 0.
    page.pageNumber = m_pages;
    if (!m_tiff.WritePage(pixels, page)) Fail();
    ++m_pages;
  }

  void Close() override {
    if (!m_tiff.IsOpen()) Qel::GenerateInternalError();
    // A TIFF without pages is not allowed. The stream is still open at this point, so the
    // destructor removes the empty file.
    if (m_pages == 0) Qel::GenerateInternalError();
    // libtiff may hold data back until now, so a full disk can show up only here.
    if (!m_tiff.Close()) {
      QFile::remove(m_path.Q());
      Qel::ThrowFileException(m_path, m_tiff.LastError());
    }
  }

private:
  [[noreturn]] void Fail() {
    // Closing first releases the file before it is removed and stops the destructor from doing it
    // again; the error text outlives the close.
    m_tiff.Close();
    QFile::remove(m_path.Q());
    Qel::ThrowFileException(m_path, m_tiff.LastError());
  }

  Qel::CUnicodeString m_path;
  // A reference: the descriptor must live as long as the writer.
  const CFormatDescriptor& m_format;
  CTiffStream m_tiff;
  // Pages in the file so far, earlier ones included, and therefore the number of the next page.
  int m_pages = 0;
};

}  // namespace

// The first two marks are classic TIFF in little- and big-endian order, the last two BigTIFF. The
// length 4 is given because the marks contain a zero byte, at which a plain C string would end.
// Fewer than 4 bytes match nothing.
bool IsTiffFile(const QByteArray& head) {
  return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
         head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

bool IsTiffCompressionConfigured(int compression) { return TIFFIsCODECConfigured(uint16_t(compression)) != 0; }

Qel::CPtr<IImageFileWriter> CreateTiffWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format,
                                             int pagesBefore) {
  return Qel::MakeObject<CTiffWriter>(path, format, pagesBefore);
}

// Returns the number of pages when all of them decode without a reported error; otherwise -1, with
// the reason in problem. The pixels are thrown away, and only one strip or tile is in memory at a
// time.
int CountSoundTiffPages(const Qel::CUnicodeString& path, QString& problem) {
  const CTiffStream tiff = CTiffStream::OpenFile(path.Q(), "r");
  if (!tiff.IsOpen()) {
    problem = tiff.LastError();
    return -1;
  }
  TIFF* tif = tiff.Handle();
  // libtiff's own message is preferred; the fallback serves for failures it did not report, such
  // as a size of 0.
  const auto fail = [&](const QString& fallback) {
    problem = tiff.LastError().isEmpty() ? fallback : tiff.LastError();
    return -1;
  };
  // A directory chain that runs off the end of the file is counted up to the break, and said so.
  const tdir_t count = TIFFNumberOfDirectories(tif);
  if (count == 0 || !tiff.LastError().isEmpty()) return fail(QStringLiteral("no page"));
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
    // When the colour planes are stored apart, these counts cover the pieces of every plane, so
    // one loop reaches them all.
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pieceSize <= 0 || pieces == 0) return fail(QStringLiteral("page %1 holds no pixels").arg(page + 1));
    // The limit applies to one piece, the largest block allocated here, and not to the page. A
    // limit of 0 means none.
    if (limitMb > 0 && qint64(pieceSize) > qint64(limitMb) * 1024 * 1024)
      return fail(QStringLiteral("page %1 is too large").arg(page + 1));
    buffer.resize(size_t(pieceSize));
    for (uint32_t piece = 0; piece < pieces; ++piece) {
      const tmsize_t read = tiled ? TIFFReadEncodedTile(tif, piece, buffer.data(), pieceSize)
                                  : TIFFReadEncodedStrip(tif, piece, buffer.data(), pieceSize);
      if (read < 0) return fail(QStringLiteral("page %1 cannot be read").arg(page + 1));
    }
  }
  // Some damage is reported as an error although the read call returns normally, so the message is
  // checked once more after the last page.
  if (!tiff.LastError().isEmpty()) return fail(QString());
  return int(count);
}

// Decodes every page or throws; a bad page in the middle gives no partial result.
Qel::CArray<Qel::CPtr<IImage>> ReadTiffFile(const Qel::CUnicodeString& path) {
  const CTiffStream tiff = CTiffStream::OpenFile(path.Q(), "r");
  if (!tiff.IsOpen()) Qel::ThrowFileException(path, tiff.LastError());
  TIFF* tif = tiff.Handle();

  Qel::CArray<Qel::CPtr<IImage>> images;
  const tdir_t count = TIFFNumberOfDirectories(tif);
  for (tdir_t page = 0; page < count; ++page) {
    if (!TIFFSetDirectory(tif, page)) Qel::ThrowFileException(path, tiff.LastError());
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) Qel::ThrowFileException(path, tiff.LastError());
    // The same ceiling that Qt's readers keep, so a small file cannot ask for gigabytes.
    const qint64 bytes = qint64(width) * qint64(height) * 4;
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024)
      Qel::ThrowError(Qel::CError("MSG_IMG_IMAGE_TOO_LARGE").Param(path));

    QImage rgba(int(width), int(height), QImage::Format_RGBA8888);
    if (rgba.isNull()) Qel::ThrowMemoryException();
    // libtiff turns whatever compression and photometric the page has into 8-bit RGBA. Rows of
    // 4-byte pixels have no padding in a QImage, so it can fill the image as one block. The
    // top-left orientation matches QImage's row order, and the final 1 makes it stop at the first
    // error instead of returning a damaged picture.
    if (!TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(rgba.bits()), ORIENTATION_TOPLEFT,
                                   1))
      Qel::ThrowFileException(path, tiff.LastError());
    const TColorKind kind = TiffColorKind(tif);
    QImage pixels;
    switch (kind) {
    case CK_BlackWhite:
      // A plain threshold without a dither pattern, so pixels that are already pure black or white
      // come back unchanged.
      pixels = rgba.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
      break;
    case CK_Gray:
      pixels = rgba.convertToFormat(QImage::Format_Grayscale8);
      break;
    case CK_Color:
      pixels = rgba.convertToFormat(QImage::Format_RGB32);
      break;
    }
    images.Add(CreateImage(pixels, TiffResolution(tif, TIFFTAG_XRESOLUTION), TiffResolution(tif, TIFFTAG_YRESOLUTION)));
  }
  return images;
}

// Reads only the tags of one page, counted from 0; no pixels are decoded.
Qel::CPtr<IImageInfo> ReadTiffInfo(const QByteArray& data, int image) {
  const CTiffStream tiff = CTiffStream::OpenBytes(data, "rm");
  if (!tiff.IsOpen()) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  TIFF* tif = tiff.Handle();
  if (image < 0 || !TIFFSetDirectory(tif, tdir_t(image))) Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // The upper bounds protect the conversion to int below, which would turn larger sizes negative.
  if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
    Qel::ThrowError(Qel::CError("MSG_IMG_NOT_AN_IMAGE"));
  return CreateImageInfo(int(width), int(height), TiffResolution(tif, TIFFTAG_XRESOLUTION),
                         TiffResolution(tif, TIFFTAG_YRESOLUTION), TiffColorKind(tif));
}

}  // namespace Image
