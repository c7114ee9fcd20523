#include "PdfImport.h"

#include "EngineImageLoading.h"
#include "PagePreview.h"
#include "PdfReaderProcess.h"
#include "PdfReaderProtocol.h"
#include "QelMessage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <cmath>
#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace FormsController {

namespace {

thread_local IImageLoadingCallback* currentLoadingCallback = nullptr;
thread_local std::shared_ptr<CImageLoadingLink> currentLoadingLink;
thread_local std::shared_ptr<CPdfReaderPool> currentReaderPool;

[[noreturn]] void RaisePdfDamaged(const QString& path) { throw Qel::CError("ERR_EN_PDF_DAMAGED", {path}); }

[[noreturn]] void RaisePagesTooLarge(const QString& path, int limitMB) {
  throw Qel::CError("ERR_EN_PDF_PAGES_TOO_LARGE", {path, Qel::CUnicodeString::FromInt(limitMB)});
}

// What the reader takes for itself beside the file and the page it draws: its program, Qt and PDFium (some 90 MB)
// and a stack for each thread Qt starts to convert a page (one a core, each of the system's stack size).
qint64 ReaderOwnBytes() {
  rlimit stack{};
  const qint64 stackBytes = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                ? std::clamp<qint64>(qint64(stack.rlim_cur), 1024 * 1024, 64 * 1024 * 1024)
                                : 8 * 1024 * 1024;
  return qint64(128) * 1024 * 1024 + qint64(QThread::idealThreadCount()) * stackBytes;
}

// The rows a page of this width is drawn in at once: all of them while the page drawn in 32-bit colour fits in a band.
int BandRows(QSize pixels) {
  const qint64 rowBytes = qint64(pixels.width()) * 4;
  if (rowBytes * pixels.height() <= PdfBandBytes) return 0;
  return int(std::clamp<qint64>(PdfBandBytes / rowBytes, 1, pixels.height()));
}

// What a reader may take to draw a page: what it may take with the file open (its own, the file, the image limit for
// the page's content), the memory it draws the page into (shared with the engine) and Qt's picture of a band and
// PDFium's own of it.
qint64 PageBound(qint64 openBound, QSize pixels) {
  const int bandRows = BandRows(pixels);
  const qint64 band = qint64(pixels.width()) * 4 * (bandRows > 0 ? bandRows : pixels.height());
  return openBound + qint64(PdfPages::PdfRowBytes(quint64(pixels.width()), 3)) * pixels.height() + 2 * band;
}

}  // namespace

CPdfReaderPool::CPdfReaderPool() = default;
CPdfReaderPool::~CPdfReaderPool() = default;

std::unique_ptr<CPdfReaderProcess> CPdfReaderPool::Take(qint64 memoryBytes, int seconds) {
  std::unique_ptr<CPdfReaderProcess> reader;
  {
    std::lock_guard guard(m_mutex);
    if (!m_waiting.empty()) {
      reader = std::move(m_waiting.back());
      m_waiting.pop_back();
    }
  }
  if (!reader) return std::make_unique<CPdfReaderProcess>(memoryBytes, seconds);
  reader->SetMemoryBound(memoryBytes);
  reader->SetTimeBound(seconds);
  return reader;
}

void CPdfReaderPool::Give(std::unique_ptr<CPdfReaderProcess> reader) {
  if (!reader || !reader->Running()) return;
  std::lock_guard guard(m_mutex);
  m_waiting.push_back(std::move(reader));
}

CPdfReaderPoolScope::CPdfReaderPoolScope(std::shared_ptr<CPdfReaderPool> pool)
    : m_previous(std::exchange(currentReaderPool, std::move(pool))) {}

CPdfReaderPoolScope::~CPdfReaderPoolScope() { currentReaderPool = std::move(m_previous); }

CImageLoadingCallbackScope::CImageLoadingCallbackScope(IImageLoadingCallback* callback)
    : m_previous(currentLoadingCallback),
      m_link(std::make_shared<CImageLoadingLink>()),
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

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password,
                          const TPageProgress& progress) {
  return ReadPdfData(path, std::move(data), password, progress, {}, {});
}

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part) {
  return ReadPdfData(path, std::move(data), password, progress, part, {});
}

CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part, const TStopQuery& stop) {
  const int limitMB = QImageReader::allocationLimit();
  const qint64 limitBytes = qint64(limitMB) * 1024 * 1024;
  const int seconds = GetPdfPageTimeLimitSeconds();
  // A drawer that fails stops the others at once: its error is the file's.
  std::atomic<bool> failed{false};
  const TStopQuery stopped = [&] { return failed.load() || (stop && stop()); };
  // Opening, the reader may take what it takes for itself, the file and what an image may take for the content of a
  // page; drawing, also the page as drawn (PageBound).
  const qint64 openBound = ReaderOwnBytes() + data.size() + limitBytes;
  // The run's readers, or readers of this file's own; those that still run go back when the file is read, whatever
  // became of it.
  const std::shared_ptr<CPdfReaderPool> pool =
      currentReaderPool ? currentReaderPool : std::make_shared<CPdfReaderPool>();
  std::vector<std::unique_ptr<CPdfReaderProcess>> readers;
  struct CGiveBack {
    CPdfReaderPool& pool;
    std::vector<std::unique_ptr<CPdfReaderProcess>>& readers;
    ~CGiveBack() {
      for (std::unique_ptr<CPdfReaderProcess>& reader : readers) pool.Give(std::move(reader));
    }
  } giveBack{*pool, readers};
  readers.push_back(pool->Take(openBound, seconds));
  readers.front()->SetMemoryBound(openBound, limitMB);
  const CPdfReaderProcess::COpened opened = readers.front()->Open(path, data, password, MaxImagePages, stopped);
  if (opened.passwordRequired) throw Qel::CError("ERR_EN_PDF_PASSWORD_REQUIRED", {path});
  const int count = opened.pageCount;
  if (count > MaxImagePages)
    throw Qel::CError("ERR_EN_PDF_TOO_MANY_PAGES",
                      {path, Qel::CUnicodeString::FromInt(count), Qel::CUnicodeString::FromInt(MaxImagePages)});

  const int dpi = PdfDefaultDpi;
  const QString baseName = QFileInfo(path).completeBaseName();
  CNewImageFile result;
  result.sourceName = QFileInfo(path).fileName();
  result.format = QStringLiteral("png");
  // Each page's size is checked before any is drawn, with the numbers a person can act on.
  std::vector<qint64> drawnBytes(static_cast<size_t>(count));
  std::vector<QSize> pixels(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QSizeF points = opened.pages[size_t(i)];
    const double width = PdfPages::PdfPixelsAlong(points.width(), dpi),
                 height = PdfPages::PdfPixelsAlong(points.height(), dpi);
    if (!(width >= 1 && height >= 1)) RaisePdfDamaged(path);
    if (width * height * 4 > double(limitBytes))
      throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE", {path, Qel::CUnicodeString::FromInt(int(std::min(width, 1e9))),
                                                   Qel::CUnicodeString::FromInt(int(std::min(height, 1e9))),
                                                   Qel::CUnicodeString::FromInt(limitMB)});
    pixels[size_t(i)] = QSize(int(width), int(height));
    // What the engine holds of a page drawn: the memory the reader draws it into (it comes in one or three bytes a
    // pixel, never in Qt's 32-bit colour, which stays in the reader).
    drawnBytes[size_t(i)] = qint64(PdfPages::PdfRowBytes(quint64(width), 3)) * qint64(height);
  }
  // Pages are drawn side by side, a few at a time, each drawer a reader of its own; what one round holds while it
  // draws (the drawn page and its encoded copy), the file's bytes and the images kept of the pages before stay within
  // the allocation limit, which so bounds the whole file. Files read side by side share the cores: a file takes the
  // drawers the others leave, and always one.
  static std::atomic<int> busyDrawers{0};
  const int drawers = std::clamp(QThread::idealThreadCount() - busyDrawers.load(), 1, std::max(1, count));
  busyDrawers += drawers;
  struct CRelease {
    int count;
    ~CRelease() { busyDrawers -= count; }
  } release{drawers};
  readers.resize(size_t(drawers));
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
    std::exception_ptr firstError;
    std::vector<std::thread> threads;
    for (int d = 0; d < round; ++d) {
      threads.emplace_back([&, d] {
        try {
          std::unique_ptr<CPdfReaderProcess>& reader = readers[size_t(d)];
          if (!reader) {
            reader = pool->Take(openBound, seconds);
            reader->SetMemoryBound(openBound, limitMB);
            // The same bytes open alike in every reader.
            if (reader->Open(path, data, password, MaxImagePages, stopped).pageCount != count) RaisePdfDamaged(path);
          }
          const QSize size = pixels[size_t(first + d)];
          reader->SetMemoryBound(PageBound(openBound, size), limitMB);
          QImage image = reader->Draw(first + d, dpi, size, BandRows(size));
          image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
          image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
          previews[size_t(d)] = ::Image::MakePagePreview(image);
          // Lossless, at zlib's fastest level (PNG's quality 80): drawing costs more than a smaller file saves.
          QBuffer buffer(&encoded[size_t(d)]);
          buffer.open(QIODevice::WriteOnly);
          if (!image.save(&buffer, "png", 80)) RaisePdfDamaged(path);
          sizes[size_t(d)] = image.size();
        } catch (...) {
          if (!failed.exchange(true)) firstError = std::current_exception();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    if (firstError) std::rethrow_exception(firstError);
    for (int d = 0; d < round; ++d) {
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
    if (part && first < count && (int(result.pages.size()) >= PdfPagesPerPart || kept - data.size() >= limitBytes / 4))
      handOver();
  }
  if (part) result.data = std::move(result.pages.front().data);
  return result;
}

}  // namespace FormsController
