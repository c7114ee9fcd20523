// TIFF files and stored TIFF bytes through the image library's TIFF codec: a file opened by its path (every page
// decoded, as pages are loaded and as a file to be appended to is checked) and the same bytes read in memory (a page's
// size, colour kind and resolution).

#include "FileWriters.h"
#include "FuzzSupport.h"
#include "QelError.h"
#include "TiffCodec.h"

QV_FUZZ_TARGET(tiff) {
  QvFuzz::Start();
  const QByteArray bytes = QvFuzz::Bytes(data, size);
  const QString path = QvFuzz::WriteFile(QStringLiteral("input.tif"), bytes);
  QString problem;
  Image::CountSoundTiffPages(path, problem);
  try {
    Image::ReadTiffFile(path);
  } catch (const Qel::CException&) {}
  for (int page = 0; page < 3; ++page) {
    try {
      Image::ReadTiffInfo(bytes, page);
    } catch (const Qel::CException&) {}
    Image::ReadTiffResolution(bytes, page);
  }
  return 0;
}
