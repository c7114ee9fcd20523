#pragma once
// The pages of one PDF file, drawn with Qt's PDF module (PDFium). Only the PDF reader program and the fuzz target run
// this: the program itself reads a PDF file from outside through that program, in a process of its own
// (PdfReaderProtocol.h).

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QBuffer;
class QPdfDocument;

namespace PdfPages {

enum class TOpened { Opened, Damaged, PasswordRequired };

// A page drawn on white: its rows without padding, one byte a pixel for a page of greys only, else three (red, green,
// blue).
struct CDrawnPage {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  QByteArray pixels;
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
  // The page drawn at the resolution, PdfPixelsAlong its size on each side; nothing when it cannot be drawn.
  std::optional<CDrawnPage> Draw(int page, int dpi);

private:
  QByteArray m_data;
  std::unique_ptr<QBuffer> m_buffer;
  std::unique_ptr<QPdfDocument> m_document;
};

}  // namespace PdfPages
