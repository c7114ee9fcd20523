#include "PdfImport.h"

#include "EngineImageLoading.h"
#include "PagePreview.h"
#include "QelMessage.h"

#include <poppler-qt6.h>
#include <tiffio.h>

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace FormsController {

namespace {

// A file of more pages than this is refused rather than drawn for hours.
constexpr int MaxPdfPages = 5000;

thread_local IImageLoadingCallback* currentLoadingCallback = nullptr;

[[noreturn]] void RaisePdfUnreadable(const QString& path, const QString& reason) {
  throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reason});
}

// The pages go into one TIFF as they are drawn: grey and colour pages deflated, so that a long file never holds
// more than one drawn page.
class CMultiPageTiff {
public:
  explicit CMultiPageTiff(const QString& path) : m_path(path) {
    if (!m_file.open()) RaisePdfUnreadable(path, m_file.errorString());
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const int fd = ::dup(m_file.handle());
    m_tif = fd < 0 ? nullptr : TIFFFdOpen(fd, QFile::encodeName(m_file.fileName()).constData(), "w");
    if (!m_tif) {
      if (fd >= 0) ::close(fd);
      RaisePdfUnreadable(path, QStringLiteral("TIFF"));
    }
  }
  ~CMultiPageTiff() {
    if (m_tif) TIFFClose(m_tif);
  }
  void Add(const QImage& image, int dpi) {
    const bool grey = image.format() == QImage::Format_Grayscale8;
    TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(grey ? 1 : 3));
    TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(m_tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The fastest level: drawn pages compress well at any level, and the import waits for it.
    TIFFSetField(m_tif, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(m_tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tif, 0));
    TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(m_tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    const tsize_t lineBytes = TIFFScanlineSize(m_tif);
    bool ok = lineBytes > 0 && lineBytes <= image.bytesPerLine();
    std::vector<uint8_t> line(size_t(std::max<tsize_t>(lineBytes, 1)));
    for (int y = 0; y < image.height() && ok; ++y) {
      std::memcpy(line.data(), image.constScanLine(y), size_t(lineBytes));
      ok = TIFFWriteScanline(m_tif, line.data(), uint32_t(y), 0) >= 0;
    }
    if (!ok || !TIFFWriteDirectory(m_tif)) RaisePdfUnreadable(m_path, QStringLiteral("TIFF"));
  }
  QByteArray Finish() {
    TIFFClose(m_tif);
    m_tif = nullptr;
    if (!m_file.seek(0)) RaisePdfUnreadable(m_path, m_file.errorString());
    return m_file.readAll();
  }

private:
  QString m_path;
  QTemporaryFile m_file;
  TIFF* m_tif = nullptr;
};

// Poppler's own complaints about a damaged file would go to the terminal; the file's error says it once.
void QuietPdfDiagnostics(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> OpenPdf(const QByteArray& data, const QString& password) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { Poppler::setDebugErrorFunction(&QuietPdfDiagnostics, QVariant()); });
  // A password of a newer file is UTF-8, of an older one Latin-1: both are tried, the user types it once.
  const QByteArray utf8 = password.toUtf8();
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data, utf8, utf8);
  if (document && document->isLocked() && !password.isEmpty()) {
    const QByteArray latin1 = password.toLatin1();
    if (latin1 != utf8) document = Poppler::Document::loadFromData(data, latin1, latin1);
  }
  return document;
}

}  // namespace

CImageLoadingCallbackScope::CImageLoadingCallbackScope(IImageLoadingCallback* callback)
    : m_previous(currentLoadingCallback) {
  currentLoadingCallback = callback;
}

CImageLoadingCallbackScope::~CImageLoadingCallbackScope() { currentLoadingCallback = m_previous; }

IImageLoadingCallback* GetImageLoadingCallback() { return currentLoadingCallback; }

bool LooksLikePdf(const QByteArray& head) {
  // The signature may follow a little junk; readers accept it within the first kilobyte.
  const qsizetype at = head.indexOf("%PDF-");
  return at >= 0 && at < 1024;
}

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password) {
  std::unique_ptr<Poppler::Document> document = OpenPdf(data, password);
  if (!document) RaisePdfUnreadable(path, QStringLiteral("PDF"));
  if (document->isLocked()) throw Qel::CError("ERR_EN_PDF_PASSWORD_REQUIRED", {path});
  const int count = document->numPages();
  if (count <= 0 || count > MaxPdfPages) RaisePdfUnreadable(path, QStringLiteral("PDF"));
  document->setRenderHint(Poppler::Document::Antialiasing, true);
  document->setRenderHint(Poppler::Document::TextAntialiasing, true);

  const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  const int dpi = PdfDefaultDpi;
  const QString baseName = QFileInfo(path).completeBaseName();
  CNewImageFile result;
  result.sourceName = QFileInfo(path).fileName();
  result.format = QStringLiteral("tiff");
  CMultiPageTiff tiff(path);
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    if (!page) RaisePdfUnreadable(path, QStringLiteral("PDF"));
    const QSizeF points = page->pageSizeF();
    const double width = std::ceil(points.width() * dpi / 72.0), height = std::ceil(points.height() * dpi / 72.0);
    // Refused before drawing, with the numbers a person can act on.
    if (!(width >= 1 && height >= 1) || width * height * 4 > double(limitBytes))
      throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE",
                        {path, Qel::CUnicodeString::FromInt(int(std::min(width, 1e9))),
                         Qel::CUnicodeString::FromInt(int(std::min(height, 1e9))),
                         Qel::CUnicodeString::FromInt(QImageReader::allocationLimit())});
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull()) RaisePdfUnreadable(path, QStringLiteral("PDF"));
    image = image.allGray() ? image.convertToFormat(QImage::Format_Grayscale8)
                            : image.convertToFormat(QImage::Format_RGB888);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    tiff.Add(image, dpi);
    CNewImageFile::CPageImage entry;
    entry.name = count == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(i + 1);
    entry.frame = i;
    entry.size = image.size();
    entry.preview = MakePagePreview(image);
    result.pages.push_back(std::move(entry));
  }
  // The PDF itself is not kept: its pages are, as the program reads pages everywhere.
  data.clear();
  result.data = tiff.Finish();
  return result;
}

}  // namespace FormsController
