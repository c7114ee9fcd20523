/*
 * Sets the largest image the engine takes and reads image files within it. One setting, fetched
 * anew at each call, bounds Qt's decoder, the check before storing and the import of a file. The
 * shorter ReadImageFile overloads pass empty arguments down to the last one, which does the
 * reading.
 */
#include "ImageImport.h"

#include "QelError.h"
#include "QelSetup.h"

#include <QImageReader>

namespace FormsController {

// The machine's value is the user setting's default, so a user's own value wins. A user value of
// 800 gives 500; 0 or less gives 400, whatever the machine's value is.
int GetImageAllocationLimitMB() {
  const Qel::CSetup<int> machine("Engine", "ImageAllocationLimitMB", DefaultImageAllocationLimitMB, Qel::STT_Machine);
  const Qel::CSetup<int> user("Engine", "ImageAllocationLimitMB", machine.Get(), Qel::STT_User);
  const int limit = user.Get();
  return limit > 0 ? std::min(limit, MaxImageAllocationLimitMB) : DefaultImageAllocationLimitMB;
}

// Qt takes 0 as no limit at all; the getter's result is at least 1.
void ApplyImageAllocationLimit() { QImageReader::setAllocationLimit(GetImageAllocationLimitMB()); }

void CheckImageToStore(const QByteArray& data, const QString& name) {
  const int limitMB = GetImageAllocationLimitMB();
  // A size equal to the limit passes. The size named is rounded up: one byte over 400 MB is told
  // as 401, not 400.
  if (data.size() > qint64(limitMB) * 1024 * 1024)
    throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE_TO_STORE",
                      {name, Qel::CUnicodeString::FromInt((data.size() + 1024 * 1024 - 1) / (1024 * 1024)),
                       Qel::CUnicodeString::FromInt(limitMB)});
}

CNewImageFile ReadImageFile(const QString& path, TPreviews previews) { return ReadImageFile(path, previews, {}); }

CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword) {
  return ReadImageFile(path, previews, pdfPassword, {});
}

CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress) {
  return ReadImageFile(path, previews, pdfPassword, progress, {});
}

CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress, const TPdfPartReceiver& part) {
  return ReadImageFile(path, previews, pdfPassword, progress, part, {});
}

CNewImageFile ReadImageFile(const QString& path, TPreviews previews, const QString& pdfPassword,
                            const TPageProgress& progress, const TPdfPartReceiver& part, const TStopQuery& stop) {
  return ::Image::ReadImportImageFile(path, previews, GetImageAllocationLimitMB(), [&](QByteArray data) {
    return ReadPdfData(path, std::move(data), pdfPassword, progress, part, stop);
  });
}

}  // namespace FormsController
