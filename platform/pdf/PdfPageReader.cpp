#include "PdfPageReader.h"

#include "PdfReaderProtocol.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace PdfPages {

namespace {

// Two whole numbers whose product comes nearest the target (both near its root): Qt's PDF module takes a part of a
// page as a clip rectangle and a scaled size, both in whole pixels, and draws at the scale their quotients give.
std::pair<int, int> NearestFactors(double target) {
  const double root = std::sqrt(target);
  int best = 1, bestOther = int(std::lround(target));
  double error = std::numeric_limits<double>::max();
  for (int n = std::max(1, int(root / 2)); n <= int(root * 2) + 1; ++n) {
    const double other = std::round(target / n);
    const double off = std::abs(n * other - target);
    if (other >= 1 && off < error) {
      error = off;
      best = n;
      bestOther = int(other);
    }
  }
  return {best, bestOther};
}

// What Qt's PDF module is asked to draw the rows [top, top + rows) of a page of width × height pixels, so that they
// are the rows the whole page drawn at once has. Qt draws a part of a page through a matrix made of the clip
// rectangle's extent less one pixel over the picture's size, times the scaled size over the page's size in points;
// PDFium puts that matrix after one that takes the page to its size in whole points (cut, not rounded). The factors
// below undo both, and the clip rectangle's top moves the part into place.
QPdfDocumentRenderOptions BandOptions(QSizeF points, int width, int height, int top, int rows) {
  const double wholeWidth = std::floor(points.width()), wholeHeight = std::floor(points.height());
  // Wanted: the pixels a point has across (width / whole points), and down likewise.
  const auto [clipWidth, scaledWidth] = NearestFactors(double(width) * width * points.width() / wholeWidth);
  const auto [clipHeight, scaledHeight] = NearestFactors(double(rows) * height * points.height() / wholeHeight);
  QPdfDocumentRenderOptions options;
  options.setScaledSize(QSize(scaledWidth, scaledHeight));
  options.setScaledClipRect(QRect(0, top, clipWidth + 1, clipHeight + 1));
  return options;
}

// A channel of Qt's pixel as it lies on white paper: what the pixel leaves uncovered (its alpha short of opaque) is
// white. Without a branch, so that a row goes at the pace of memory.
inline uchar OnPaper(uint32_t colour, uint32_t alpha, bool premultiplied) {
  if (premultiplied) return uchar(colour + 255 - alpha);
  const uint32_t covered = (255 - colour) * alpha + 128;
  return uchar(255 - ((covered + (covered >> 8)) >> 8));
}

inline bool Grey(QRgb pixel) { return pixel < 0x01000000u || ((pixel ^ (pixel >> 8)) & 0xffffu) == 0; }

// Whether every pixel of the rows is a grey on paper (or not covered at all).
bool AllGrey(const QImage& image) {
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    bool grey = true;
    for (int x = 0; x < width; ++x) grey &= Grey(pixels[x]);
    if (!grey) return false;
  }
  return true;
}

template <int BytesPerPixel, bool Premultiplied, bool Opaque>
void RowOnPaper(const QRgb* pixels, int width, uchar* row) {
  for (int x = 0; x < width;) {
    // Most of a page is paper that nothing covers: such a run is white at once.
    if constexpr (!Opaque) {
      int end = x;
      while (end < width && pixels[end] < 0x01000000u) ++end;
      if (end > x) {
        std::memset(row + size_t(x) * BytesPerPixel, 255, size_t(end - x) * BytesPerPixel);
        x = end;
        continue;
      }
    }
    const QRgb pixel = pixels[x];
    const uint32_t alpha = Opaque ? 255u : pixel >> 24;
    if constexpr (BytesPerPixel == 1) {
      row[x] = OnPaper(pixel & 0xff, alpha, Premultiplied);
    } else {
      row[size_t(x) * 3] = OnPaper((pixel >> 16) & 0xff, alpha, Premultiplied);
      row[size_t(x) * 3 + 1] = OnPaper((pixel >> 8) & 0xff, alpha, Premultiplied);
      row[size_t(x) * 3 + 2] = OnPaper(pixel & 0xff, alpha, Premultiplied);
    }
    ++x;
  }
}

template <int BytesPerPixel>
void RowOnPaper(const QImage& image, int y, uchar* row) {
  const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  switch (image.format()) {
  case QImage::Format_ARGB32_Premultiplied:
    return RowOnPaper<BytesPerPixel, true, false>(pixels, image.width(), row);
  case QImage::Format_RGB32:
    return RowOnPaper<BytesPerPixel, true, true>(pixels, image.width(), row);
  default:
    return RowOnPaper<BytesPerPixel, false, false>(pixels, image.width(), row);
  }
}

// The rows of a picture Qt drew, on paper, into the sink from row `top` on: one byte a pixel (only for a picture of
// greys) or three. They go a share of rows at a time.
bool PutOnPaper(const QImage& image, int bytesPerPixel, size_t rowBytes, int top, IPageSink& sink) {
  const int rowsAtOnce = int(std::clamp<size_t>((1u << 20) / rowBytes, 1, size_t(image.height())));
  std::vector<uchar> rows(rowBytes * size_t(rowsAtOnce), 0);
  for (int first = 0; first < image.height(); first += rowsAtOnce) {
    const int count = std::min(rowsAtOnce, image.height() - first);
    for (int y = 0; y < count; ++y) {
      uchar* row = rows.data() + size_t(y) * rowBytes;
      if (bytesPerPixel == 1)
        RowOnPaper<1>(image, first + y, row);
      else
        RowOnPaper<3>(image, first + y, row);
    }
    if (!sink.Write(uint64_t(top + first) * rowBytes, rows.data(), rowBytes * size_t(count))) return false;
  }
  return true;
}

// A page of greys written in colour, packed to a byte a pixel where it lies: each row's grey bytes lie before its
// colour bytes, so that no row is written over before it is read.
bool PackGrey(int width, int height, size_t colourRow, size_t greyRow, IPageSink& sink) {
  const int rowsAtOnce = int(std::clamp<size_t>((1u << 20) / colourRow, 1, size_t(height)));
  std::vector<uchar> colour(colourRow * size_t(rowsAtOnce)), grey(greyRow * size_t(rowsAtOnce), 0);
  for (int first = 0; first < height; first += rowsAtOnce) {
    const int count = std::min(rowsAtOnce, height - first);
    if (!sink.Read(uint64_t(first) * colourRow, colour.data(), colourRow * size_t(count))) return false;
    for (int y = 0; y < count; ++y)
      for (int x = 0; x < width; ++x)
        grey[size_t(y) * greyRow + size_t(x)] = colour[size_t(y) * colourRow + size_t(x) * 3];
    if (!sink.Write(uint64_t(first) * greyRow, grey.data(), greyRow * size_t(count))) return false;
  }
  return true;
}

}  // namespace

CPdfPageReader::CPdfPageReader() = default;
CPdfPageReader::~CPdfPageReader() = default;

TOpened CPdfPageReader::Open(QByteArray data, const QString& password) {
  // What a file before held goes first: a reader keeps one file at a time.
  m_document.reset();
  m_buffer.reset();
  m_data = std::move(data);
  m_document = std::make_unique<QPdfDocument>();
  const auto load = [&](const QString& tried) {
    m_buffer = std::make_unique<QBuffer>(&m_data);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->close();
    m_document->setPassword(tried);
    m_document->load(m_buffer.get());
    return m_document->error();
  };
  const QPdfDocument::Error error = load(password);
  if (error == QPdfDocument::Error::IncorrectPassword) return TOpened::PasswordRequired;
  if (error != QPdfDocument::Error::None || m_document->status() != QPdfDocument::Status::Ready ||
      m_document->pageCount() <= 0)
    return TOpened::Damaged;
  return TOpened::Opened;
}

int CPdfPageReader::PageCount() const { return m_document ? m_document->pageCount() : 0; }

QSizeF CPdfPageReader::PagePoints(int page) const { return m_document ? m_document->pagePointSize(page) : QSizeF(); }

uint64_t CPdfPageReader::DrawBytes(QSizeF points, int dpi) {
  const double width = PdfPixelsAlong(points.width(), dpi), height = PdfPixelsAlong(points.height(), dpi);
  // A picture's side in Qt, and its bytes, stay within what an int holds.
  if (!(width >= 1 && height >= 1 && width * height <= double(std::numeric_limits<int>::max()) / 4)) return 0;
  return PdfRowBytes(uint64_t(width), 3) * uint64_t(height);
}

std::optional<CDrawnPage> CPdfPageReader::Draw(int page, int dpi, int bandRows, IPageSink& sink) {
  if (!m_document || page < 0 || page >= m_document->pageCount()) return std::nullopt;
  const QSizeF points = m_document->pagePointSize(page);
  if (DrawBytes(points, dpi) == 0) return std::nullopt;
  CDrawnPage drawn;
  drawn.width = int(PdfPixelsAlong(points.width(), dpi));
  drawn.height = int(PdfPixelsAlong(points.height(), dpi));
  const auto usable = [&](QImage& image, int rows) {
    if (image.isNull() || image.width() != drawn.width || image.height() != rows) return false;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_RGB32)
      image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    return !image.isNull();
  };
  // A page less than a point across cannot be drawn in parts: Qt's parts are measured in whole points.
  const bool whole = bandRows <= 0 || bandRows >= drawn.height || points.width() < 1 || points.height() < 1;
  if (whole) {
    QImage image = m_document->render(page, QSize(drawn.width, drawn.height));
    if (!usable(image, drawn.height)) return std::nullopt;
    drawn.bytesPerPixel = AllGrey(image) ? 1 : 3;
    drawn.rowBytes = size_t(PdfRowBytes(uint64_t(drawn.width), uint64_t(drawn.bytesPerPixel)));
    if (!PutOnPaper(image, drawn.bytesPerPixel, drawn.rowBytes, 0, sink)) return std::nullopt;
    return drawn;
  }
  // In parts: each part goes in colour, and a page that proves grey is packed to a byte a pixel in place.
  const size_t colourRow = size_t(PdfRowBytes(uint64_t(drawn.width), 3));
  bool grey = true;
  for (int top = 0; top < drawn.height; top += bandRows) {
    const int rows = std::min(bandRows, drawn.height - top);
    QImage image =
        m_document->render(page, QSize(drawn.width, rows), BandOptions(points, drawn.width, drawn.height, top, rows));
    if (!usable(image, rows)) return std::nullopt;
    grey = grey && AllGrey(image);
    if (!PutOnPaper(image, 3, colourRow, top, sink)) return std::nullopt;
  }
  drawn.bytesPerPixel = grey ? 1 : 3;
  drawn.rowBytes = size_t(PdfRowBytes(uint64_t(drawn.width), uint64_t(drawn.bytesPerPixel)));
  if (grey && !PackGrey(drawn.width, drawn.height, colourRow, drawn.rowBytes, sink)) return std::nullopt;
  return drawn;
}

}  // namespace PdfPages
