/*
 * Reads and writes TIFF data through libtiff, on a file or on a byte array, behind one stream
 * type. Opening creates a heap-allocated state that libtiff's callbacks receive as their user
 * pointer; the callbacks move bytes in and out of it and leave error texts there. Pages are
 * written by setting the tags of the current directory, then its rows, then the directory itself.
 * A TIFF written to memory is complete only after Close, and both the bytes and the last error can
 * still be read then.
 */
#include "TiffCodec.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <tiffio.h>
#include <utility>
#include <vector>

namespace Image {

// The address of this object is registered with libtiff, so it has to stay put and outlive the
// TIFF handle. Holding it by unique_ptr gives that: moving a CTiffStream moves the pointer, not
// the state.
struct CTiffStream::CState {
  // Null when the open failed and again after Close; IsOpen tests just this.
  TIFF* tif = nullptr;
  // A later error replaces an earlier one, and nothing here clears it, so one error makes Close
  // report failure however much later it is called.
  QString lastError;
  // A stream on bytes: what it reads, or what is written.
  QByteArray bytes;
  // May lie beyond the end of bytes after a seek.
  qint64 position = 0;
};

namespace {

// The message is cut to the 511 characters that fit the buffer. Returning 1 tells libtiff that the
// message is dealt with, so it does not go on to the process-wide handler.
int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  static_cast<CTiffStream::CState*>(user)->lastError = QString::fromLocal8Bit(text);
  return 1;
}

// Warnings are swallowed: they neither reach the process-wide handler nor count as errors for
// Close.
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's client procedures over the bytes of a stream.
tmsize_t MemoryRead(thandle_t handle, void* data, tmsize_t size) {
  auto* s = static_cast<CTiffStream::CState*>(handle);
  // With 10 bytes held and the position at 8, a request for 4 gives 2; with the position at 12 the
  // difference is negative and the outer max makes it 0.
  const qint64 count = std::max<qint64>(0, std::min<qint64>(size, s->bytes.size() - s->position));
  if (count > 0) std::memcpy(data, s->bytes.constData() + s->position, size_t(count));
  s->position += count;
  return tmsize_t(count);
}

tmsize_t MemoryWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* s = static_cast<CTiffStream::CState*>(handle);
  // The limit is compared by subtraction because adding size to the position first could itself
  // overflow.
  if (size < 0 || s->position > std::numeric_limits<qsizetype>::max() - size) return -1;
  // Grows only when the write passes the end: libtiff also goes back to patch offsets it wrote
  // earlier, and such a write must leave the length as it is.
  if (s->position + size > s->bytes.size()) s->bytes.resize(s->position + size);
  std::memcpy(s->bytes.data() + s->position, data, size_t(size));
  s->position += size;
  return size;
}

// For SEEK_SET the offset is taken as it is. The conversion to a signed number lets a backward
// step, which arrives as a huge unsigned value, count as negative.
toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<CTiffStream::CState*>(handle);
  qint64 to = qint64(offset);
  if (whence == SEEK_CUR) to += s->position;
  if (whence == SEEK_END) to += s->bytes.size();
  // A seek past the end stays there (reads then give nothing, a write fills the gap); one before the start fails.
  if (to < 0) return toff_t(-1);
  s->position = to;
  return toff_t(to);
}

// Nothing to release: the bytes belong to the stream's state and must survive TIFFClose so that
// Bytes() can return them.
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return toff_t(static_cast<CTiffStream::CState*>(handle)->bytes.size()); }
// Returning 0 says that mapping is not available, and libtiff then reads through MemoryRead.
int MemoryMap(thandle_t, void**, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, void*, toff_t) {}

// The caller frees the options right after the open call; libtiff has copied the handlers and the
// state pointer into its handle by then.
TIFFOpenOptions* NewOptions(CTiffStream::CState* state) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, state);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, state);
  return options;
}

}  // namespace

CTiffStream::CTiffStream(std::unique_ptr<CState> state) : m_state(std::move(state)) {}
CTiffStream::CTiffStream(CTiffStream&&) noexcept = default;
// The stream held until now is closed first, so what libtiff still buffers for it is written; the
// result of that Close is dropped. The other stream is left without a state, which the accessors
// and Close allow for.
CTiffStream& CTiffStream::operator=(CTiffStream&& other) noexcept {
  if (this != &other) {
    Close();
    m_state = std::move(other.m_state);
  }
  return *this;
}
CTiffStream::~CTiffStream() { Close(); }

// A failed open still returns a stream: IsOpen is false and LastError keeps libtiff's message.
CTiffStream CTiffStream::OpenFile(const QString& path, const char* mode) {
  auto state = std::make_unique<CState>();
  TIFFOpenOptions* options = NewOptions(state.get());
  state->tif = TIFFOpenExt(QFile::encodeName(path).constData(), mode, options);
  TIFFOpenOptionsFree(options);
  return CTiffStream(std::move(state));
}

CTiffStream CTiffStream::OpenBytes(const QByteArray& bytes, const char* mode) {
  auto state = std::make_unique<CState>();
  // QByteArray shares its data, so reading makes no copy; MemoryRead keeps to constData for that
  // reason. The first write detaches from the caller's array.
  state->bytes = bytes;
  TIFFOpenOptions* options = NewOptions(state.get());
  state->tif = TIFFClientOpenExt("memory", mode, state.get(), MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                 MemorySize, MemoryMap, MemoryUnmap, options);
  TIFFOpenOptionsFree(options);
  return CTiffStream(std::move(state));
}

bool CTiffStream::IsOpen() const { return m_state && m_state->tif; }
TIFF* CTiffStream::Handle() const { return m_state ? m_state->tif : nullptr; }
const QString& CTiffStream::LastError() const {
  static const QString none;
  return m_state ? m_state->lastError : none;
}
const QByteArray& CTiffStream::Bytes() const {
  static const QByteArray none;
  return m_state ? m_state->bytes : none;
}

bool CTiffStream::Close() {
  if (!m_state) return false;
  // The handle is cleared before closing, so a second Close, or the destructor after a Close, does
  // not free it twice. TIFFClose may report errors while flushing, which is why lastError is
  // looked at only afterwards.
  if (TIFF* tif = std::exchange(m_state->tif, nullptr)) TIFFClose(tif);
  return m_state->lastError.isEmpty();
}

// The order is tags, rows, directory: the strip and line sizes asked of libtiff below are worked
// out from the tags set before them. After a false return the page may be partly written, so the
// caller should give up the whole file.
bool CTiffStream::WritePage(const QImage& pixels, const CTiffPageSettings& settings) {
  TIFF* tif = Handle();
  if (!tif) return false;
  const int width = pixels.width(), height = pixels.height();
  if (settings.pageNumber >= 0) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // Page numbers count from 0; the second value, the total, is 0 for unknown, since later pages
    // may still follow.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(settings.pageNumber), uint16_t(0));
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Before the photometric and the JPEG fields, which the JPEG codec takes only once it is chosen.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(settings.compression));
  const bool jpeg = settings.compression == COMPRESSION_JPEG;
  QImage rows;
  bool flipBits = false;
  switch (settings.kind) {
  case CK_BlackWhite: {
    rows = pixels.convertToFormat(QImage::Format_Mono);
    // Set bits are black in the file; in the image they are whatever its second colour is.
    const QList<QRgb> colors = rows.colorTable();
    // With a colour table of black, white, colour 1 has grey 255 against 0, so set bits are white
    // and have to be turned; with white, black they already fit MINISWHITE.
    flipBits = colors.size() >= 2 && qGray(colors[1]) >= qGray(colors[0]);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    break;
  }
  case CK_Gray:
    rows = pixels.convertToFormat(QImage::Format_Grayscale8);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    break;
  case CK_Color:
    rows = pixels.convertToFormat(QImage::Format_RGB888);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    break;
  }
  if (jpeg) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, settings.jpegQuality);
    // The rows are handed over as RGB and the JPEG codec turns them into YCbCr. Without this the
    // codec would expect YCbCr rows, and the line size below would not be that of three bytes a
    // pixel.
    if (settings.kind == CK_Color) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               settings.rowsPerStrip > 0 ? settings.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
  if (settings.dpi.width() > 0 && settings.dpi.height() > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(settings.dpi.width()));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(settings.dpi.height()));
  }
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  // QImage pads its rows to 4 bytes, so a line may be shorter than the row but not longer: 5 RGB
  // pixels take 15 bytes of 16. A failed conversion gives a null image with 0 bytes a row and also
  // ends here.
  if (lineBytes <= 0 || lineBytes > rows.bytesPerLine()) return false;
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  for (int y = 0; y < height; ++y) {
    // A copy, because libtiff takes a writable buffer and may alter it while encoding, and because
    // the bits may be turned below.
    std::memcpy(line.data(), rows.constScanLine(y), line.size());
    if (flipBits)
      for (uint8_t& byte : line) byte = uint8_t(~byte);
    if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0) return false;
  }
  return TIFFWriteDirectory(tif) != 0;
}

int TiffResolution(TIFF* tif, uint32_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  // Written as !(value > 0) so that a NaN from the file is refused along with zero and negative
  // values.
  if (!TIFFGetField(tif, tag, &value) || !(value > 0) || value > 100000) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // A file without a unit has no absolute resolution.
  if (unit == RESUNIT_NONE) return 0;
  // 118.11 dots per centimetre times 2.54 is 299.9994, which rounds to 300.
  return int(std::lround(unit == RESUNIT_CENTIMETER ? value * 2.54f : value));
}

TColorKind TiffColorKind(TIFF* tif) {
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // This tag has no default in libtiff, so the value set above stays when it is missing. One
  // sample with a palette is neither of the two grey photometrics and counts as colour.
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (samples == 1 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK))
    return bits == 1 ? CK_BlackWhite : CK_Gray;
  return CK_Color;
}

QSize ReadTiffResolution(const QByteArray& data, int frame) {
  const CTiffStream tiff = CTiffStream::OpenBytes(data, "rm");
  if (!tiff.IsOpen() || frame < 0 || !TIFFSetDirectory(tiff.Handle(), tdir_t(frame))) return {};
  return QSize(TiffResolution(tiff.Handle(), TIFFTAG_XRESOLUTION), TiffResolution(tiff.Handle(), TIFFTAG_YRESOLUTION));
}

QByteArray EncodeStoredTiffPage(const QImage& pixels, QSize dpi, QString& error) {
  CTiffPageSettings settings;
  settings.dpi = dpi;
  if (pixels.format() == QImage::Format_Mono || pixels.format() == QImage::Format_MonoLSB) {
    settings.kind = CK_BlackWhite;
    settings.compression = COMPRESSION_CCITTFAX4;
    settings.rowsPerStrip = uint32_t(pixels.height());
  } else {
    settings.kind = pixels.isGrayscale() ? CK_Gray : CK_Color;
    settings.compression = COMPRESSION_LZW;
  }
  CTiffStream tiff = CTiffStream::OpenBytes({}, "w");
  const bool written = tiff.WritePage(pixels, settings);
  // Closed before the result is looked at: the flush can fail too, and Bytes() is not a whole TIFF
  // before it.
  const bool closed = tiff.Close();
  if (!written || !closed) {
    error = tiff.LastError();
    return {};
  }
  return tiff.Bytes();
}

}  // namespace Image
