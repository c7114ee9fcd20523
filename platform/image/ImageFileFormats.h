#pragma once
// Image file formats as the installed libraries can read and write them, with their saving variants.

#include "ImageTypes.h"
#include "QelContainers.h"

#include <QRect>
#include <QString>
#include <vector>

namespace Image {

// Format type numbers; 12 is not used.
enum TImageFileFormatType {
  IFF_Bmp = 1,
  IFF_Dcx = 2,
  IFF_DjVu = 3,
  IFF_Gif = 4,
  IFF_Jpeg = 5,
  IFF_Jpeg2k = 6,
  IFF_Pcx = 7,
  IFF_Pdf = 8,
  IFF_Png = 9,
  IFF_Tiff = 10,
  IFF_Jbig2 = 11,
  IFF_Xps = 13
};

// Capability modes asked with SupportsMode.
enum TFormatMode {
  FM_SavePages = 0,     // page images can be written in this format here
  FM_MultiPageFile = 1  // one file holds several pages
};

// Which variant a writer uses: the saving code of a format, and the JPEG quality where a code compresses with it.
class ISavingSettings : public virtual Qel::IObject {
public:
  virtual TImageFileFormatType GetFormatType() const = 0;
  // A code the format does not know is an internal error.
  virtual void SetSavingCode(int savingCode) = 0;
  virtual int GetSavingCode() const = 0;
  virtual void SetJpegQuality(int quality) = 0;  // 1 to 100
  virtual int GetJpegQuality() const = 0;
  // PDF only: the file is written as PDF/A-1b (archival: output intent and metadata embedded, no transparency).
  // Decided by the first page of a file.
  virtual void SetPdfA(bool pdfA) = 0;
  virtual bool IsPdfA() const = 0;
};

// An open output file. Images go in the order they are added; Close finishes the file and reports what went
// wrong; releasing a writer that was not closed removes the unfinished file.
class IImageFileWriter : public virtual Qel::IObject {
public:
  virtual void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) = 0;
  virtual void Close() = 0;
};

// Text that lies on a page: the words or lines read there and where, in pixels of the page image.
struct CPageText {
  QString text;  // '\n' between lines, which share the box from top to bottom
  QRect box;
};

// What a PDF writer adds to IImageFileWriter: pages that carry their text. The text lies under the page image,
// hidden by it (no transparency, so PDF/A-1b allows it), and is found by search, selection and text extraction.
class IPdfTextWriter : public virtual Qel::IObject {
public:
  virtual void AddImageWithText(const Qel::CPtr<IImage>& image, const ISavingSettings& settings,
                                const std::vector<CPageText>& texts) = 0;
};

class IImageFileFormat : public virtual Qel::IObject {
public:
  virtual TImageFileFormatType GetFormatType() const = 0;
  virtual void GetNameText(Qel::CUnicodeString& name) const = 0;
  // The usual file extension, without the dot.
  virtual Qel::CUnicodeString GetExtensionText() const = 0;
  // Whether page images can be written in this format on this machine.
  virtual bool IsAvailable() const = 0;
  virtual bool SupportsMode(int mode) const = 0;
  // Opens the file for writing at once, so that a path that cannot be written fails here.
  virtual Qel::CPtr<IImageFileWriter> CreateWriter(const Qel::CUnicodeString& path) const = 0;
};

// The operations every format-specific interface has.
class ISavingImageFileFormat : public virtual IImageFileFormat {
public:
  // Whether this machine can write the variant with that code.
  virtual bool IsSavingCodeSupported(int savingCode) const = 0;
  // New settings of this format, set to its first code.
  virtual Qel::CPtr<ISavingSettings> GetSavingSettings() const = 0;
};

class IBmpImageFileFormat : public virtual ISavingImageFileFormat {};
class IDcxImageFileFormat : public virtual ISavingImageFileFormat {};
class IDjVuImageFileFormat : public virtual ISavingImageFileFormat {};
class IGifImageFileFormat : public virtual ISavingImageFileFormat {};
class IJpegImageFileFormat : public virtual ISavingImageFileFormat {};
class IJpeg2kImageFileFormat : public virtual ISavingImageFileFormat {};
class IPcxImageFileFormat : public virtual ISavingImageFileFormat {};
class IPdfImageFileFormat : public virtual ISavingImageFileFormat {};
class IPngImageFileFormat : public virtual ISavingImageFileFormat {};
class ITiffImageFileFormat : public virtual ISavingImageFileFormat {};

// The formats this machine can read or write; a format it can do neither with is not in the list.
class IImageFileFormats : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IImageFileFormat> GetAt(int index) const = 0;
  virtual Qel::CPtr<IImageFileFormat> FindFormat(int formatType) const = 0;
};

Qel::CPtr<IImageFileFormats> GetInstalledFileFormats();

// The largest file that pages are added to (CreateAppendingWriter).
inline constexpr qint64 kAppendableFileLimit = qint64(1) << 30;

// A writer of a new file at `path` that holds every page of the file `existing` and then the images added; the
// existing file is only read, so the caller puts the new file in its place when it is whole. The existing file is
// checked before anything is written: one that is not a regular file (a link included), is larger than
// kAppendableFileLimit, is not of the format, is protected or is damaged raises an error that names it. TIFF
// pages are appended as directories of their own. PDF pages are joined after the file's pages by the qpdf
// program, the file keeping its document information, metadata and output intents: pages added to a PDF/A file
// are written as PDF/A, and PDF/A pages are refused for a file that is none. TIFF and PDF only.
Qel::CPtr<IImageFileWriter> CreateAppendingWriter(TImageFileFormatType type, const QString& existing,
                                                  const QString& path);

// Every image of a file in order (each page of a TIFF), with the resolutions the file names.
Qel::CArray<Qel::CPtr<IImage>> ReadImageFile(const Qel::CUnicodeString& path);

// The facts of one image (0 the first) of a file's bytes held in memory, without decoding more than the image; a
// TIFF page is read with its own resolutions, other formats as Qt's readers give them. Bytes that are no image, or
// an image index the file lacks, raise MSG_IMG_NOT_AN_IMAGE.
Qel::CPtr<IImageInfo> ReadImageInfo(const QByteArray& data, int image);

// Makes a written file (or, with folder, a folder's entries: a rename in it) durable before anything depends on
// it. A file that cannot be synchronised raises its error; a folder that cannot still holds its entries.
void SyncToDisk(const QString& path, bool folder);

}  // namespace Image
