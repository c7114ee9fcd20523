#pragma once
// The one TIFF codec of the program, over libtiff: a TIFF open on a file or on bytes in memory (CTiffStream, the
// same seam for both), how a page is written into it (tags, colour kinds, compressions), and how a page's resolution
// and colour kind are read back. libtiff's messages are kept per stream, never through the process-wide handlers,
// which belong to whoever set them last (Qt's TIFF plug-in).

#include "ImageTypes.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

typedef struct tiff TIFF;

namespace Image {

// How one page is written.
struct CTiffPageSettings {
  // CK_BlackWhite: one bit a pixel, set bits black (a Format_Mono image's bits are turned where its colour table
  // says its set bits are the lighter ones); CK_Gray: 8 bits of grey; CK_Color: 8 bits of red, green and blue
  // (YCbCr inside a JPEG-compressed page).
  TColorKind kind = CK_Color;
  // libtiff's COMPRESSION_ code; the caller makes sure this libtiff has it (IsTiffCompressionConfigured).
  int compression = 1;
  // With JPEG compression.
  int jpegQuality = 75;
  // Written (in dots per inch) when both are above 0.
  QSize dpi;
  // 0 and above: marked as that page of a file of several pages.
  int pageNumber = -1;
  // Rows in one strip; 0 leaves the choice to libtiff.
  uint32_t rowsPerStrip = 0;
};

// A TIFF open for reading or writing on a file or on bytes in memory; closed when it goes.
class CTiffStream {
public:
  // mode as libtiff takes it: "r", "w", "a", with "m" to read without mapping the file.
  static CTiffStream OpenFile(const QString& path, const char* mode);
  // Bytes to read ("r", "rm"), or none to write a new TIFF into ("w"; Bytes() then holds it).
  static CTiffStream OpenBytes(const QByteArray& bytes, const char* mode);

  CTiffStream(CTiffStream&&) noexcept;
  CTiffStream& operator=(CTiffStream&&) noexcept;
  ~CTiffStream();

  bool IsOpen() const;
  // For the reading and writing libtiff's own functions do; null once closed.
  TIFF* Handle() const;
  // The last error libtiff reported on this stream, empty while there was none.
  const QString& LastError() const;
  // Writes the page as the next directory; false when libtiff refused it (LastError says why).
  bool WritePage(const QImage& pixels, const CTiffPageSettings& settings);
  // Closes (libtiff writes what it still holds); false when an error was reported on the stream at any time.
  bool Close();
  // What a stream on bytes holds.
  const QByteArray& Bytes() const;

  // What libtiff's handlers and client procedures are given (TiffCodec.cpp).
  struct CState;

private:
  explicit CTiffStream(std::unique_ptr<CState> state);
  std::unique_ptr<CState> m_state;
};

// A page's resolution tag (TIFFTAG_XRESOLUTION or TIFFTAG_YRESOLUTION) of the current directory in dots per inch;
// 0 where there is none, no absolute unit, or a value no page has.
int TiffResolution(TIFF* tif, uint32_t tag);
// The colour kind of the current directory.
TColorKind TiffColorKind(TIFF* tif);

// The resolution of one page of a TIFF held in memory; an empty size when the bytes or the page cannot be read.
QSize ReadTiffResolution(const QByteArray& data, int frame);
// One page alone in a TIFF of its own, as page images are stored: black-and-white as CCITT group 4 in one strip,
// grey and colour LZW-compressed. Empty, with `error` set, when libtiff refused it.
QByteArray EncodeStoredTiffPage(const QImage& pixels, QSize dpi, QString& error);

}  // namespace Image
