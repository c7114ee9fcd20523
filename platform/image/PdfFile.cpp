// PDF through QPdfWriter: one page per image, each page as large as its image at the image's resolutions.

#include "FileWriters.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace Image {
namespace {

// The convention of the whole program: an image that names no resolution is a 300 dpi scan.
int EffectiveResolution(int dpi) { return dpi < 1 ? 300 : dpi; }

// QPdfWriter ignores what its writes return; a write cut short (a full disk) is remembered here.
class CCheckedFile : public QFile {
public:
  bool IsWriteCutShort() const { return m_cutShort; }

protected:
  qint64 writeData(const char* data, qint64 length) override {
    const qint64 written = QFile::writeData(data, length);
    if (written != length) m_cutShort = true;
    return written;
  }

private:
  bool m_cutShort = false;
};

// Puts the texts where they lie on a page drawn at `scale` painter units per image pixel: each line of a text in
// its share of the box, as large as that share allows and narrow enough for the box's width.
void DrawTexts(QPainter& painter, const std::vector<CPageText>& texts, double xScale, double yScale) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // No ligatures: a ligature glyph would not extract as the letters it stands for.
  font.setStyleStrategy(QFont::PreferNoShaping);
  for (const CPageText& text : texts) {
    const QStringList lines = text.text.split(QLatin1Char('\n'));
    if (text.box.isEmpty() || text.text.trimmed().isEmpty()) continue;
    const QRectF box(text.box.x() * xScale, text.box.y() * yScale, text.box.width() * xScale,
                     text.box.height() * yScale);
    const double lineHeight = box.height() / lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString line = lines[i].trimmed();
      if (line.isEmpty()) continue;
      double size = std::max(1.0, lineHeight * 0.8);
      font.setPixelSize(std::max(1, qRound(size)));
      const double width = QFontMetricsF(font).horizontalAdvance(line);
      if (width > box.width() && width > 0) size = std::max(1.0, size * box.width() / width);
      font.setPixelSize(std::max(1, qRound(size)));
      painter.setFont(font);
      const QFontMetricsF metrics(font);
      painter.drawText(
          QPointF(box.left(), box.top() + lineHeight * i + (lineHeight + metrics.ascent() - metrics.descent()) / 2),
          line);
    }
  }
}

class CPdfWriter : public IImageFileWriter, public IPdfTextWriter {
public:
  CPdfWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format, bool pdfA)
      : m_path(path), m_format(format), m_forcePdfA(pdfA) {
    // The file is ours rather than QPdfWriter's: a path that cannot be written fails now, and a write that
    // fails on the way (a full disk) is seen, where QPdfWriter would ignore it.
    m_file.setFileName(path.Q());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Qel::ThrowFileException(path, m_file.errorString());
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setCreator(QStringLiteral("Quorvant"));
  }
  ~CPdfWriter() override {
    if (m_writer) {
      if (m_painter.isActive()) m_painter.end();
      m_writer.reset();
      m_file.close();
      m_file.remove();
    }
  }

  void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) override {
    AddImageWithText(image, settings, {});
  }

  void AddImageWithText(const Qel::CPtr<IImage>& image, const ISavingSettings& settings,
                        const std::vector<CPageText>& texts) override {
    if (!m_writer || settings.GetFormatType() != IFF_Pdf) Qel::GenerateInternalError();
    const CSavingCode* code = FindSavingCode(m_format, settings.GetSavingCode());
    if (!code) Qel::GenerateInternalError();
    QImage pixels = PixelsForSavingCode(*image, *code);
    // PDF/A-1 allows no transparency: an image with alpha is put on white first.
    // Text under the page stays hidden only under an opaque image.
    const bool pdfA = m_forcePdfA || settings.IsPdfA();
    if ((pdfA || !texts.empty()) && pixels.hasAlphaChannel()) pixels = pixels.convertToFormat(QImage::Format_RGB32);
    const Qel::CPtr<IImageInfo> info = image->GetInfo();
    const double widthInch = double(pixels.width()) / EffectiveResolution(info->GetHorizontalResolution());
    const double heightInch = double(pixels.height()) / EffectiveResolution(info->GetVerticalResolution());
    const QPageSize size(QSizeF(widthInch, heightInch), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    if (!m_writer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
      Qel::GenerateInternalError();
    if (m_pages == 0) {
      m_pdfA = pdfA;
      // Qt's PDF/A-1b embeds the sRGB output intent and the XMP identification; page images carry no alpha.
      if (m_pdfA) m_writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
      if (!m_painter.begin(m_writer.get())) Qel::ThrowFileException(m_path, QString());
    } else if (pdfA != m_pdfA) {
      Qel::GenerateInternalError();
    } else if (!m_writer->newPage()) {
      Qel::ThrowFileException(m_path, QString());
    }
    const double dpi = m_writer->resolution();
    // The text first: the opaque page image then covers it.
    if (!texts.empty()) {
      m_painter.save();
      m_painter.setPen(Qt::black);
      DrawTexts(m_painter, texts, widthInch * dpi / pixels.width(), heightInch * dpi / pixels.height());
      m_painter.restore();
    }
    m_painter.drawImage(QRectF(0, 0, widthInch * dpi, heightInch * dpi), pixels);
    ++m_pages;
  }

  void Close() override {
    if (!m_writer || m_pages == 0) Qel::GenerateInternalError();
    const bool ended = m_painter.end();
    m_writer.reset();
    const bool written = ended && m_file.flush() && !m_file.IsWriteCutShort() &&
                         m_file.error() == QFileDevice::NoError && m_file.size() > 0;
    const QString reason = m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString();
    m_file.close();
    if (!written) {
      m_file.remove();
      Qel::ThrowFileException(m_path, reason);
    }
  }

private:
  Qel::CUnicodeString m_path;
  const CFormatDescriptor& m_format;
  CCheckedFile m_file;
  std::unique_ptr<QPdfWriter> m_writer;
  QPainter m_painter;
  bool m_forcePdfA;
  int m_pages = 0;
  bool m_pdfA = false;
};

}  // namespace

Qel::CPtr<IImageFileWriter> CreatePdfWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format,
                                            bool pdfA) {
  return Qel::MakeObject<CPdfWriter>(path, format, pdfA);
}

}  // namespace Image
