// Image files brought into a batch, of every format the import takes (PNG, JPEG, TIFF, BMP, GIF, PDF ...): the
// whole import reader, from the file's head to its pages' previews.

#include "FuzzSupport.h"
#include "ImageImport.h"
#include "QelError.h"

QV_FUZZ_TARGET(image) {
  QvFuzz::Start();
  const QString path = QvFuzz::WriteFile(QStringLiteral("input.img"), QvFuzz::Bytes(data, size));
  try {
    FormsController::ReadImageFile(path);
  } catch (const Qel::CException&) {}
  return 0;
}
