// Hot-folder description files (XML): the image files of the watched folder a description names. The folder holds
// a.tif and b.tif, so that names the description gives can be found.

#include "FuzzSupport.h"
#include "ProfileImport.h"
#include "QelError.h"

#include <QDir>

QV_FUZZ_TARGET(hot_folder_description) {
  QvFuzz::Start();
  static const bool images = [] {
    QvFuzz::WriteFile(QStringLiteral("a.tif"), "II*\0");
    QvFuzz::WriteFile(QStringLiteral("b.tif"), "II*\0");
    return true;
  }();
  (void)images;
  try {
    (void)ScanManager::DescribedFilesOf(QvFuzz::Bytes(data, size), QStringLiteral("batch.xml"), QvFuzz::Folder());
  } catch (const Qel::CException&) {}
  return 0;
}
