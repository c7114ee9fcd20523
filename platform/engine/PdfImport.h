#pragma once
// PDF files brought into a batch: every page is drawn once, at the resolution scanned pages have, and kept as an
// image of its own (PNG, lossless, with its resolution), so that the rest of the program reads it as it reads any
// scanned page and showing one page of a long file reads that page only. A protected file is opened with a password
// that goes to the reader only.

#include "ProjectStore.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace FormsController {

// Whether the bytes begin like a PDF file.
bool LooksLikePdf(const QByteArray& head);

// Told after each round of pages drawn: how many of how many; false stops the reading (ERR_EN_READING_STOPPED).
using TPageProgress = std::function<bool(int drawn, int count)>;

// The pages of a PDF file's bytes, each with its own image (CPageImage::data). A file that needs a password raises
// ERR_EN_PDF_PASSWORD_REQUIRED (also when the password given is wrong; the text never holds the password); a damaged
// one ERR_EN_PDF_DAMAGED, one of more pages than MaxPdfPages ERR_EN_PDF_TOO_MANY_PAGES, each naming the file. Pages
// are drawn a few at a time: those drawn at once, and the images kept of all, stay within the image allocation
// limit (ERR_EN_PDF_PAGES_TOO_LARGE past it).
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password,
                          const TPageProgress& progress = {});

// A long file handed over a few pages at a time, so that what is drawn can be stored before the rest is: each part
// holds the pages drawn since the last one (the first of them as the part's own data, as a file's first image), named
// by their place in the whole file. The pages after the last part are what the reader answers. With a part receiver
// only the pages of one part, not the whole file, must fit within the image allocation limit.
using TPdfPartReceiver = std::function<void(CNewImageFile&& part)>;
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password, const TPageProgress& progress,
                          const TPdfPartReceiver& part);
// Pages of one part at most.
inline constexpr int PdfPagesPerPart = 16;

// A file of more pages than this is refused rather than drawn for hours.
inline constexpr int MaxPdfPages = 5000;

// The resolution pages are drawn at (dots per inch): that of a scanned page, which recognition reads best.
inline constexpr int PdfDefaultDpi = 300;

}  // namespace FormsController
