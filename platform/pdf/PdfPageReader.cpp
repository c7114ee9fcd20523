#include "PdfPageReader.h"

#include "PdfReaderProtocol.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <vector>

namespace PdfPages {

CPdfPageReader::CPdfPageReader() = default;
CPdfPageReader::~CPdfPageReader() = default;

TOpened CPdfPageReader::Open(QByteArray data, const QString& password) {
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

std::optional<CDrawnPage> CPdfPageReader::Draw(int page, int dpi) {
  if (!m_document || page < 0 || page >= m_document->pageCount()) return std::nullopt;
  const QSizeF points = m_document->pagePointSize(page);
  const double width = PdfPixelsAlong(points.width(), dpi), height = PdfPixelsAlong(points.height(), dpi);
  if (!(width >= 1 && height >= 1 && width * height <= double(std::numeric_limits<int>::max()) / 4))
    return std::nullopt;
  // Qt draws on a picture of its own kind, taken as it comes where it can be: a conversion copies the page again (on
  // threads of Qt's own, each with its memory); one of the same size is made in place.
  QImage drawn = m_document->render(page, QSize(int(width), int(height)));
  if (drawn.isNull() || drawn.width() != int(width) || drawn.height() != int(height)) return std::nullopt;
  if (drawn.format() != QImage::Format_ARGB32_Premultiplied && drawn.format() != QImage::Format_RGB32)
    drawn = std::move(drawn).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The page is drawn on nothing: what it leaves uncovered is the white of paper, put under each line as it is read.
  const bool opaque = drawn.format() == QImage::Format_RGB32;
  CDrawnPage result;
  result.width = drawn.width();
  result.height = drawn.height();
  std::vector<uchar> line(size_t(result.width) * 3);
  const auto onPaper = [&](int y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    for (int x = 0; x < result.width; ++x) {
      const QRgb pixel = pixels[x];
      const int paper = opaque ? 0 : 255 - qAlpha(pixel);
      line[size_t(x) * 3] = uchar(qRed(pixel) + paper);
      line[size_t(x) * 3 + 1] = uchar(qGreen(pixel) + paper);
      line[size_t(x) * 3 + 2] = uchar(qBlue(pixel) + paper);
    }
  };
  bool grey = true;
  for (int y = 0; y < result.height && grey; ++y) {
    onPaper(y);
    for (int x = 0; x < result.width && grey; ++x)
      grey = line[size_t(x) * 3] == line[size_t(x) * 3 + 1] && line[size_t(x) * 3 + 1] == line[size_t(x) * 3 + 2];
  }
  result.bytesPerPixel = grey ? 1 : 3;
  result.pixels.resize(qsizetype(result.width) * result.height * result.bytesPerPixel);
  for (int y = 0; y < result.height; ++y) {
    onPaper(y);
    uchar* out = reinterpret_cast<uchar*>(result.pixels.data()) + qsizetype(y) * result.width * result.bytesPerPixel;
    if (!grey) {
      std::copy(line.begin(), line.end(), out);
      continue;
    }
    for (int x = 0; x < result.width; ++x) out[x] = line[size_t(x) * 3];
  }
  return result;
}

}  // namespace PdfPages
