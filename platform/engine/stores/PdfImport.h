#pragma once
// PDF files brought into a batch: every page is drawn once, at the resolution scanned pages have, and kept as an
// image of its own (PNG, lossless, with its resolution), so that the rest of the program reads it as it reads any
// scanned page and showing one page of a long file reads that page only. A protected file is opened with a password
// that goes to the reader only.

#include "PdfReaderProcess.h"
#include "ProjectStore.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace FormsController {

// The PDF readers of a run: a reader that drew one file's pages draws the next file's too, its bounds set anew for each
// file and each page, so that a run of many PDF files starts a reader for each core it draws on, not one for each
// file. A reader that refused something (a damaged file, a bound), was stopped or failed is ended: the next file gets
// a fresh one. The readers end with the pool.
class CPdfReaderPool {
public:
  CPdfReaderPool();
  ~CPdfReaderPool();
  CPdfReaderPool(const CPdfReaderPool&) = delete;
  CPdfReaderPool& operator=(const CPdfReaderPool&) = delete;
  // A waiting reader with the bounds given, or a new one.
  std::unique_ptr<CPdfReaderProcess> Take(qint64 memoryBytes, int seconds);
  // A reader back to wait for the next file; one that no longer runs is let go.
  void Give(std::unique_ptr<CPdfReaderProcess> reader);

private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<CPdfReaderProcess>> m_waiting;
};

// While it lives, the PDF files this thread reads take their readers from the pool (a file read on a thread without
// one starts its readers and ends them when it is read).
class CPdfReaderPoolScope {
public:
  explicit CPdfReaderPoolScope(std::shared_ptr<CPdfReaderPool> pool);
  ~CPdfReaderPoolScope();
  CPdfReaderPoolScope(const CPdfReaderPoolScope&) = delete;
  CPdfReaderPoolScope& operator=(const CPdfReaderPoolScope&) = delete;

private:
  std::shared_ptr<CPdfReaderPool> m_previous;
};

// Told after each round of pages drawn: how many of how many; false stops the reading (ERR_EN_READING_STOPPED).
using TPageProgress = std::function<bool(int drawn, int count)>;

// The pages of a PDF file's bytes, each with its own image (CPageImage::data), drawn by the program's PDF reader in
// processes of its own (PdfReaderProcess.h), side by side on the cores the other files of the run leave. A file that
// needs a password raises ERR_EN_PDF_PASSWORD_REQUIRED (also when the password given is wrong; the text never holds
// the password); a damaged one ERR_EN_PDF_DAMAGED, one of more pages than MaxImagePages ERR_EN_PDF_TOO_MANY_PAGES, a
// page past the image allocation limit once drawn ERR_EN_IMAGE_TOO_LARGE, each naming the file. Pages are drawn a few
// at a time: those drawn at once, and the images kept of all, stay within the image allocation limit
// (ERR_EN_PDF_PAGES_TOO_LARGE past it). Opening the file and drawing each page are bounded in time (the setting
// "Engine" "PdfPageTimeLimitSeconds": ERR_EN_PDF_OPEN_TOO_SLOW, ERR_EN_PDF_PAGE_TOO_SLOW) and the reader's memory
// follows the image limit: what it takes for itself, the file, the image limit for the content of a page, and the
// page as drawn (a large page in bands), so that every page the image limit takes is drawn; a page whose content
// needs more raises ERR_EN_PDF_OPEN_TOO_MUCH_MEMORY or ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY. A reader that ends otherwise
// raises ERR_EN_PDF_READER_ENDED(_OPENING) with how it ended (a fault by its signal). Nothing of a file refused so is
// handed over.
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password,
                          const TPageProgress& progress = {});

// A long file handed over a few pages at a time, so that what is drawn can be stored before the rest is: each part
// holds the pages drawn since the last one (the first of them as the part's own data, as a file's first image), named
// by their place in the whole file. The pages after the last part are what the reader answers. With a part receiver
// only the pages of one part, not the whole file, must fit within the image allocation limit.
using TPdfPartReceiver = std::function<void(CNewImageFile&& part)>;
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part);
// The same, asking `stop` a few times a second while a page is drawn: a long page is given up at once
// (ERR_EN_READING_STOPPED), its reader ended.
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part, const TStopQuery& stop);
// Pages of one part at most.
inline constexpr int PdfPagesPerPart = 16;
// Qt draws a page in 32-bit colour: a page larger than this once drawn so is drawn in bands of at most this size.
inline constexpr qint64 PdfBandBytes = 64 * 1024 * 1024;

// The resolution pages are drawn at (dots per inch): that of a scanned page, which recognition reads best.
inline constexpr int PdfDefaultDpi = 300;

}  // namespace FormsController
