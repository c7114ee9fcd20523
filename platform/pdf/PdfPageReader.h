#pragma once
// The pages of one PDF file, drawn with Qt's PDF module (PDFium). Only the PDF reader program and the fuzz target run
// this: the program itself reads a PDF file from outside through that program, in a process of its own
// (PdfReaderProtocol.h).

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class QBuffer;
class QPdfDocument;

namespace PdfPages {

enum class TOpened { Opened, Damaged, PasswordRequired };

// Where a page is drawn: a store of bytes written (and read back) at an offset from its start; false when it cannot.
class IPageSink {
public:
  virtual ~IPageSink() = default;
  virtual bool Write(uint64_t offset, const unsigned char* bytes, size_t size) = 0;
  virtual bool Read(uint64_t offset, unsigned char* bytes, size_t size) = 0;
};

// A page drawn on white into a sink: its rows top down from its start, each PdfRowBytes(width, bytesPerPixel) long,
// one byte a pixel for a page of greys only, else three (red, green, blue).
struct CDrawnPage {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  size_t rowBytes = 0;
};

class CPdfPageReader {
public:
  CPdfPageReader();
  ~CPdfPageReader();
  CPdfPageReader(const CPdfPageReader&) = delete;
  CPdfPageReader& operator=(const CPdfPageReader&) = delete;

  // A file that needs a password answers PasswordRequired, also when the one given is wrong. PDFium tries the
  // password as a newer file keeps it (UTF-8) and as an older one does (Latin-1).
  TOpened Open(QByteArray data, const QString& password);
  int PageCount() const;
  // The page's size in points, as it is shown (its crop box, turned as the page says).
  QSizeF PagePoints(int page) const;
  // The memory a page drawn at the resolution needs: PdfRowBytes(width, 3) * height (0: no page of that size).
  static uint64_t DrawBytes(QSizeF points, int dpi);
  // The page drawn at the resolution, PdfPixelsAlong its size on each side, into the sink (which takes DrawBytes);
  // nothing when it cannot be drawn. `bandRows` rows are drawn at once (0: the whole page), so that a large page
  // needs no picture of its whole size in 32-bit colour, which is what Qt draws in.
  std::optional<CDrawnPage> Draw(int page, int dpi, int bandRows, IPageSink& sink);

private:
  QByteArray m_data;
  std::unique_ptr<QBuffer> m_buffer;
  std::unique_ptr<QPdfDocument> m_document;
};

}  // namespace PdfPages
