#pragma once
// PDF files brought into a batch: every page is drawn once, at the resolution scanned pages have, and the pages
// are kept as one multi-page TIFF, so that the rest of the program reads them as it reads any scanned file. A
// protected file is opened with a password that goes to the reader only.

#include "ProjectStore.h"

#include <QByteArray>
#include <QString>

namespace FormsController {

// Whether the bytes begin like a PDF file.
bool LooksLikePdf(const QByteArray& head);

// The pages of a PDF file's bytes. A file that needs a password raises ERR_EN_PDF_PASSWORD_REQUIRED (also when the
// password given is wrong; the text never holds the password); a damaged one ERR_EN_IMAGE_FILE_UNREADABLE naming it.
// Each page is drawn, kept in the TIFF and given its preview before the next is drawn.
CNewImageFile ReadPdfData(const QString& path, QByteArray data, const QString& password);

// The resolution pages are drawn at (dots per inch): that of a scanned page, which recognition reads best.
inline constexpr int PdfDefaultDpi = 300;

}  // namespace FormsController
