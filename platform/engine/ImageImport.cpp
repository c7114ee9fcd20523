/*
 * Reads an image file whole into memory, tells its format from the content and decodes its frames
 * into pages, keeping the file's bytes beside them. Decoded images are turned into previews at
 * once, when too many bytes have piled up, or later by whoever calls MakePreviews.
 */
#include "ImageImport.h"

#include "PagePreview.h"
#include "QelError.h"
#include "QelSetup.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace FormsController {

// The machine setting is the default of the user setting. Zero or less gives the built-in default,
// because Qt takes a limit of 0 as no limit.
int GetImageAllocationLimitMB() {
  const Qel::CSetup<int> machine("Engine", "ImageAllocationLimitMB", DefaultImageAllocationLimitMB, Qel::STT_Machine);
  const Qel::CSetup<int> user("Engine", "ImageAllocationLimitMB", machine.Get(), Qel::STT_User);
  const int limit = user.Get();
  return limit > 0 ? limit : DefaultImageAllocationLimitMB;
}

void ApplyImageAllocationLimit() { QImageReader::setAllocationLimit(GetImageAllocationLimitMB()); }

CNewImageFile ReadImageFile(const QString& path, TPreviews previews) {
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, file.errorString()});
  CNewImageFile result;
  result.data = file.readAll();
  result.sourceName = name;
  // readAll does not report a failure itself, so a partly read file is noticed here.
  if (file.error() != QFileDevice::NoError) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, file.errorString()});
  file.close();

  ApplyImageAllocationLimit();
  const int limitMB = QImageReader::allocationLimit();
  QBuffer buffer(&result.data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  result.format = QString::fromLatin1(reader.format()).toLower();
  if (result.format.isEmpty() || !reader.canRead())
    throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reader.errorString()});
  if (result.format == "tif") result.format = "tiff";
  if (result.format == "jpg") result.format = "jpeg";
  // imageCount gives 0 or less when the format cannot tell; one frame is tried then.
  const int count = std::max(1, reader.imageCount());
  qint64 kept = 0;
  const QString baseName = QFileInfo(path).completeBaseName();
  for (int frame = 0; frame < count; ++frame) {
    if (frame > 0 && !reader.jumpToImage(frame)) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reader.errorString()});
    // With a limit of 256 MB, 8192 x 8192 at four bytes a pixel is exactly 268435456 bytes and
    // passes. A format that cannot tell its size skips the check.
    const QSize size = reader.size();
    // Refused before decoding, with the numbers a person can act on.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(limitMB) * 1024 * 1024)
      throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE", {path, Qel::CUnicodeString::FromInt(size.width()),
                                                   Qel::CUnicodeString::FromInt(size.height()),
                                                   Qel::CUnicodeString::FromInt(limitMB)});
    const QImage image = reader.read();
    if (image.isNull()) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reader.errorString()});
    result.pages.push_back({count == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(frame + 1), frame,
                            image.size(), {}, image});
    kept += image.sizeInBytes();
    // The sum is not lowered after previews are made, so past the limit each further frame is
    // converted as soon as it is read.
    if (previews == TPreviews::Now || kept > MaxKeptDecodedBytes) result.MakePreviews();
  }
  return result;
}

// Pages already converted have no decoded image and are skipped, so repeated calls do no harm.
void CNewImageFile::MakePreviews() {
  for (CPageImage& page : pages) {
    if (page.decoded.isNull()) continue;
    page.preview = MakePagePreview(page.decoded);
    page.decoded = QImage();
  }
}

}  // namespace FormsController
