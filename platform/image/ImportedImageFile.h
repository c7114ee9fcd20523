#pragma once
// An image file read for import: the original bytes are kept, every image in them is decoded once to prove that it
// can be read, and each page gets its preview. The engine stores what this gives (its import run and stores) and
// hands the PDF files it finds to its PDF reader.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace Image {

// The long side of a page's preview, in pixels.
inline constexpr int PreviewLongSide = 256;

// An image file as it was read, and the pages made of its images.
struct CNewImageFile {
  QByteArray data;
  QString format;
  QString sourceName;
  // The folder the file was imported from, relative to where the import looked ("/" between levels; empty: none).
  // Kept with each page as its source label (a page from a file has no other label).
  QString importSubfolder;
  struct CPageImage {
    QString name;
    int frame = 0;
    QSize size;
    // A small picture of the page (at most PreviewLongSide pixels on the long side), encoded.
    QByteArray preview;
    // The decoded image, kept only until the preview is made from it (not stored).
    QImage decoded;
    // The page's own image file (of the file's format, frame 0), stored as an image of its own; empty: the page is
    // frame `frame` of the file's data.
    QByteArray data;
  };
  // Makes the previews of pages that still hold their decoded image, and lets the images go.
  void MakePreviews();
  std::vector<CPageImage> pages;
};

// A file of more pages than this (a multi-page TIFF or GIF, a PDF) is refused rather than taken for hours: one bound
// for every format that holds pages.
inline constexpr int MaxImagePages = 5000;

// Whether the bytes begin like a PDF file.
bool LooksLikePdf(const QByteArray& head);

// Previews are made at once, or (Later) left to CNewImageFile::MakePreviews on another thread when the decoded images
// are small enough to keep until then.
enum class TPreviews { Now, Later };
// Decoded images of one file kept for their previews at most (bytes).
inline constexpr qint64 MaxKeptDecodedBytes = 64 * 1024 * 1024;

// Reads the pages of a PDF file's bytes (the file read whole, the allocation limit applied).
using TPdfReading = std::function<CNewImageFile(QByteArray data)>;

// Reads one image file, opened as a regular file only, with Qt's allocation limit set to `limitMB` (an image file is
// stored whole, so the limit is also the largest file taken). A file that is not regular, empty, larger than the
// limit, unreadable or of an image past the limit raises a CError naming it, and so does a file of more pages than
// MaxImagePages (ERR_EN_IMAGE_TOO_MANY_PAGES); a JPEG file is read to its end. A PDF file goes to `pdf` whole.
CNewImageFile ReadImportImageFile(const QString& path, TPreviews previews, int limitMB, const TPdfReading& pdf);

}  // namespace Image
