#include "PdfImport.h"

#include "EngineImageLoading.h"
#include "PagePreview.h"
#include "QelMessage.h"

#include <poppler-qt6.h>
#include <tiffio.h>

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QThread>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FormsController {

namespace {

// A file of more pages than this is refused rather than drawn for hours.
constexpr int MaxPdfPages = 5000;

thread_local IImageLoadingCallback* currentLoadingCallback = nullptr;
thread_local std::shared_ptr<CImageLoadingLink> currentLoadingLink;

[[noreturn]] void RaisePdfUnreadable(const QString& path, const QString& reason) {
  throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reason});
}

// The pages go into one TIFF as they are drawn: grey and colour pages deflated, so that a long file never holds
// more than one round of drawn pages.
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
  // A page whose rows were deflated already (one strip, zlib format), so that drawers compress side by side.
  void AddDeflated(QSize size, bool grey, int dpi, const QByteArray& strip) {
    TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(grey ? 1 : 3));
    TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(m_tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, uint32_t(size.height()));
    TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(m_tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    if (TIFFWriteRawStrip(m_tif, 0, const_cast<char*>(strip.constData()), tmsize_t(strip.size())) < 0 ||
        !TIFFWriteDirectory(m_tif))
      RaisePdfUnreadable(m_path, QStringLiteral("TIFF"));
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
  if (document) {
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
  }
  return document;
}

}  // namespace

CImageLoadingCallbackScope::CImageLoadingCallbackScope(IImageLoadingCallback* callback)
    : m_previous(currentLoadingCallback), m_link(std::make_shared<CImageLoadingLink>()),
      m_previousLink(currentLoadingLink) {
  m_link->m_callback = callback;
  currentLoadingCallback = callback;
  currentLoadingLink = m_link;
}

CImageLoadingCallbackScope::~CImageLoadingCallbackScope() {
  // A background run that still holds the link asks nobody through it from now on.
  m_link->m_callback = nullptr;
  currentLoadingCallback = m_previous;
  currentLoadingLink = m_previousLink;
}

IImageLoadingCallback* GetImageLoadingCallback() { return currentLoadingCallback; }

std::shared_ptr<CImageLoadingLink> CurrentImageLoadingLink() {
  return currentLoadingCallback ? currentLoadingLink : nullptr;
}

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

  const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  const int dpi = PdfDefaultDpi;
  const QString baseName = QFileInfo(path).completeBaseName();
  CNewImageFile result;
  result.sourceName = QFileInfo(path).fileName();
  result.format = QStringLiteral("tiff");
  // Each page's size is checked before any is drawn, with the numbers a person can act on.
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    if (!page) RaisePdfUnreadable(path, QStringLiteral("PDF"));
    const QSizeF points = page->pageSizeF();
    const double width = std::ceil(points.width() * dpi / 72.0), height = std::ceil(points.height() * dpi / 72.0);
    if (!(width >= 1 && height >= 1) || width * height * 4 > double(limitBytes))
      throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE",
                        {path, Qel::CUnicodeString::FromInt(int(std::min(width, 1e9))),
                         Qel::CUnicodeString::FromInt(int(std::min(height, 1e9))),
                         Qel::CUnicodeString::FromInt(QImageReader::allocationLimit())});
  }
  // Pages are drawn side by side, a few at a time (a document of its own per drawer: Poppler draws one page of a
  // document at a time), and written in order; at most one round of drawn pages is held.
  // Files read side by side share the cores: a file takes the drawers the others leave, and always one.
  static std::atomic<int> busyDrawers{0};
  const int drawers =
      std::clamp(QThread::idealThreadCount() - busyDrawers.load(), 1, std::max(1, std::min(count, 8)));
  busyDrawers += drawers;
  struct CRelease {
    int count;
    ~CRelease() { busyDrawers -= count; }
  } release{drawers};
  CMultiPageTiff tiff(path);
  for (int first = 0; first < count; first += drawers) {
    const int round = std::min(drawers, count - first);
    std::vector<QImage> drawn(static_cast<size_t>(round));
    std::vector<QByteArray> previews(static_cast<size_t>(round));
    std::vector<QString> failures(static_cast<size_t>(round));
    std::vector<QByteArray> strips(static_cast<size_t>(round));
    std::vector<std::thread> threads;
    for (int d = 0; d < round; ++d) {
      threads.emplace_back([&, d] {
        std::unique_ptr<Poppler::Document> own = d == 0 ? nullptr : OpenPdf(data, password);
        Poppler::Document* source = d == 0 ? document.get() : own.get();
        std::unique_ptr<Poppler::Page> page = source && !source->isLocked() ? source->page(first + d) : nullptr;
        QImage image = page ? page->renderToImage(dpi, dpi) : QImage();
        if (image.isNull()) {
          failures[size_t(d)] = QStringLiteral("PDF");
          return;
        }
        image = image.allGray() ? image.convertToFormat(QImage::Format_Grayscale8)
                                : image.convertToFormat(QImage::Format_RGB888);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        previews[size_t(d)] = MakePagePreview(image);
        // The rows without their padding, deflated at the fastest level (zlib format, as TIFF keeps it).
        const qsizetype rowBytes = qsizetype(image.width()) * (image.format() == QImage::Format_Grayscale8 ? 1 : 3);
        QByteArray rows(rowBytes * image.height(), Qt::Uninitialized);
        for (int y = 0; y < image.height(); ++y)
          std::memcpy(rows.data() + rowBytes * y, image.constScanLine(y), size_t(rowBytes));
        strips[size_t(d)] = qCompress(rows, 1).mid(4);
        drawn[size_t(d)] = std::move(image);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int d = 0; d < round; ++d) {
      if (!failures[size_t(d)].isEmpty()) RaisePdfUnreadable(path, failures[size_t(d)]);
      const int i = first + d;
      tiff.AddDeflated(drawn[size_t(d)].size(), drawn[size_t(d)].format() == QImage::Format_Grayscale8, dpi,
                       strips[size_t(d)]);
      strips[size_t(d)] = QByteArray();
      CNewImageFile::CPageImage entry;
      entry.name = count == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(i + 1);
      entry.frame = i;
      entry.size = drawn[size_t(d)].size();
      entry.preview = std::move(previews[size_t(d)]);
      drawn[size_t(d)] = QImage();
      result.pages.push_back(std::move(entry));
    }
  }
  // The PDF itself is not kept: its pages are, as the program reads pages everywhere.
  data.clear();
  result.data = tiff.Finish();
  return result;
}

}  // namespace FormsController
