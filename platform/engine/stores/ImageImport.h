#pragma once
// Reading image files for import as the engine does it: the image library reads the file (ImportedImageFile.h) within
// the engine's image limit, and the engine's PDF readers draw a PDF file's pages.

#include "ImportedImageFile.h"
#include "PdfImport.h"
#include "ProjectStore.h"

namespace FormsController {

// Qt refuses images above its allocation limit; the engine sets that limit from the setting
// "Engine" "ImageAllocationLimitMB" (machine-wide, then user). Its default admits an A3 colour page at 600 dpi.
// An image file is stored whole, so the limit is also the largest file taken, and a setting above what every store
// keeps is taken as that: a processing server receives a value as text twice its size, within PostgreSQL's 1 GB
// (a project file would keep 1,000,000,000 bytes, SQLite's own bound).
inline constexpr int DefaultImageAllocationLimitMB = 400;
inline constexpr int MaxImageAllocationLimitMB = 500;
int GetImageAllocationLimitMB();
void ApplyImageAllocationLimit();
// Every image written to a store is measured against the limit first: what a store cannot keep whole is refused
// (ERR_EN_IMAGE_TOO_LARGE_TO_STORE, naming the image), never cut.
void CheckImageToStore(const QByteArray& data, const QString& name);

// Reads one image file (Image::ReadImportImageFile) within the image limit; an unreadable or oversized file raises a
// CError naming it, and so does a file of more pages than MaxImagePages (ERR_EN_IMAGE_TOO_MANY_PAGES; a PDF:
// ERR_EN_PDF_TOO_MANY_PAGES). Previews are made at once, or (Later) left to CNewImageFile::MakePreviews on another
// thread when the decoded images are small enough to keep until then.
using ::Image::MaxKeptDecodedBytes;
using ::Image::TPreviews;
CNewImageFile ReadImageFile(const QString& path, TPreviews previews = TPreviews::Now);
// The same with the password of a protected PDF file, which goes to the PDF reader and nowhere else.
CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword);
// The same, telling the pages of a PDF drawn so far (see TPageProgress): a long file can be followed and stopped.
CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress);
// The same, handing a long PDF file's pages over a part at a time as they are drawn (see TPdfPartReceiver); any other
// file is answered whole.
CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress, const TPdfPartReceiver& part);
// The same, asking `stop` while a PDF page is drawn (see ReadPdfData): a long page is given up at once.
CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress, const TPdfPartReceiver& part, const TStopQuery& stop);
// The pixels of a page template's image worked on as a batch page's are (PageImageOperations.cpp): a page image
// operation (TPageImageTransformation), the resolution its stored bytes give, and a new image file of one image
// (TIFF stays TIFF, anything else becomes PNG).
QImage TransformTemplateImagePixels(const QImage& image, int transformation);
QSize TemplateImageResolution(const QByteArray& data, const QString& format, int frame);
CNewImageFile EncodeTemplateImage(const QString& format, const QImage& image, QSize dpi);

}  // namespace FormsController
