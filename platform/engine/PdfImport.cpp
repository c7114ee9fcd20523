#include "PdfImport.h"

#include "EngineImageLoading.h"
#include "PagePreview.h"
#include "QelMessage.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <cmath>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace FormsController {

namespace {

thread_local IImageLoadingCallback* currentLoadingCallback = nullptr;
thread_local std::shared_ptr<CImageLoadingLink> currentLoadingLink;

[[noreturn]] void RaisePdfDamaged(const QString& path) { throw Qel::CError("ERR_EN_PDF_DAMAGED", {path}); }

[[noreturn]] void RaisePagesTooLarge(const QString& path, int limitMB) {
  throw Qel::CError("ERR_EN_PDF_PAGES_TOO_LARGE", {path, Qel::CUnicodeString::FromInt(limitMB)});
}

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

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password,
                          const TPageProgress& progress) {
  return ReadPdfData(path, std::move(data), password, progress, {});
}

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part) {
  std::unique_ptr<Poppler::Document> document = OpenPdf(data, password);
  if (!document) RaisePdfDamaged(path);
  if (document->isLocked()) throw Qel::CError("ERR_EN_PDF_PASSWORD_REQUIRED", {path});
  const int count = document->numPages();
  if (count <= 0) RaisePdfDamaged(path);
  if (count > MaxPdfPages)
    throw Qel::CError("ERR_EN_PDF_TOO_MANY_PAGES", {path, Qel::CUnicodeString::FromInt(count),
                                                    Qel::CUnicodeString::FromInt(MaxPdfPages)});

  const int limitMB = QImageReader::allocationLimit();
  const qint64 limitBytes = qint64(limitMB) * 1024 * 1024;
  const int dpi = PdfDefaultDpi;
  const QString baseName = QFileInfo(path).completeBaseName();
  CNewImageFile result;
  result.sourceName = QFileInfo(path).fileName();
  result.format = QStringLiteral("png");
  // Each page's size is checked before any is drawn, with the numbers a person can act on.
  std::vector<qint64> drawnBytes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    if (!page) RaisePdfDamaged(path);
    const QSizeF points = page->pageSizeF();
    const double width = std::ceil(points.width() * dpi / 72.0), height = std::ceil(points.height() * dpi / 72.0);
    if (!(width >= 1 && height >= 1)) RaisePdfDamaged(path);
    if (width * height * 4 > double(limitBytes))
      throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE",
                        {path, Qel::CUnicodeString::FromInt(int(std::min(width, 1e9))),
                         Qel::CUnicodeString::FromInt(int(std::min(height, 1e9))),
                         Qel::CUnicodeString::FromInt(limitMB)});
    drawnBytes[size_t(i)] = qint64(width) * qint64(height) * 4;
  }
  // Pages are drawn side by side, a few at a time (a document of its own per drawer: Poppler draws one page of a
  // document at a time); what one round holds while it draws (the drawn page and its converted copy), the file's
  // bytes and the images kept of the pages before stay within the allocation limit, which so bounds the whole file.
  // Files read side by side share the cores: a file takes the drawers the others leave, and always one.
  static std::atomic<int> busyDrawers{0};
  const int drawers =
      std::clamp(QThread::idealThreadCount() - busyDrawers.load(), 1, std::max(1, std::min(count, 8)));
  busyDrawers += drawers;
  struct CRelease {
    int count;
    ~CRelease() { busyDrawers -= count; }
  } release{drawers};
  qint64 kept = data.size();
  // A part goes once it holds its pages, or a quarter of what the limit allows, whichever comes first.
  const auto handOver = [&] {
    CNewImageFile handed = std::move(result);
    result = CNewImageFile();
    result.sourceName = handed.sourceName;
    result.format = handed.format;
    kept = data.size();
    // The part's first page is the part's own data, as the first page of a file is.
    handed.data = std::move(handed.pages.front().data);
    part(std::move(handed));
  };
  for (int first = 0; first < count;) {
    int round = 1;
    qint64 held = drawnBytes[size_t(first)] * 2;
    while (round < drawers && first + round < count &&
           kept + held + drawnBytes[size_t(first + round)] * 2 <= limitBytes)
      held += drawnBytes[size_t(first + round++)] * 2;
    std::vector<QSize> sizes(static_cast<size_t>(round));
    std::vector<QByteArray> previews(static_cast<size_t>(round));
    std::vector<QByteArray> encoded(static_cast<size_t>(round));
    std::vector<std::thread> threads;
    for (int d = 0; d < round; ++d) {
      threads.emplace_back([&, d] {
        std::unique_ptr<Poppler::Document> own = d == 0 ? nullptr : OpenPdf(data, password);
        Poppler::Document* source = d == 0 ? document.get() : own.get();
        std::unique_ptr<Poppler::Page> page = source && !source->isLocked() ? source->page(first + d) : nullptr;
        QImage image = page ? page->renderToImage(dpi, dpi) : QImage();
        if (image.isNull()) return;
        image = image.allGray() ? image.convertToFormat(QImage::Format_Grayscale8)
                                : image.convertToFormat(QImage::Format_RGB888);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        previews[size_t(d)] = MakePagePreview(image);
        // Lossless, at zlib's fastest level (PNG's quality 80): drawing costs more than a smaller file saves.
        QBuffer buffer(&encoded[size_t(d)]);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "png", 80)) encoded[size_t(d)].clear();
        sizes[size_t(d)] = image.size();
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int d = 0; d < round; ++d) {
      if (encoded[size_t(d)].isEmpty()) RaisePdfDamaged(path);
      const int i = first + d;
      kept += encoded[size_t(d)].size() + previews[size_t(d)].size();
      CNewImageFile::CPageImage entry;
      entry.name = count == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(i + 1);
      entry.frame = 0;
      entry.size = sizes[size_t(d)];
      entry.preview = std::move(previews[size_t(d)]);
      // The first page is the file's own image, so that a caller taking one image (a page template) has it there.
      if (result.pages.empty() && !part)
        result.data = std::move(encoded[size_t(d)]);
      else
        entry.data = std::move(encoded[size_t(d)]);
      result.pages.push_back(std::move(entry));
    }
    if (kept > limitBytes) RaisePagesTooLarge(path, limitMB);
    first += round;
    if (progress && !progress(first, count)) throw Qel::CError("ERR_EN_READING_STOPPED", {path});
    if (part && first < count &&
        (int(result.pages.size()) >= PdfPagesPerPart || kept - data.size() >= limitBytes / 4))
      handOver();
  }
  if (part) result.data = std::move(result.pages.front().data);
  return result;
}

}  // namespace FormsController
