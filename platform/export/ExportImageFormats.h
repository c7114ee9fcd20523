#pragma once
// Page image formats that only the export writes: PCX (ZSoft run-length, version 5) and JPEG 2000 (a JP2 file
// through OpenJPEG). They hold one image each; the image library's own formats, and so every other dialog that
// saves images, do not offer them.

#include <QImage>
#include <QString>

namespace Export {

// Black-and-white pages as 1 bit, grey as 8 bits with a grey palette, colour as three 8-bit planes. dpi 0: none.
QByteArray EncodePcx(const QImage& page, int xDpi, int yDpi);
// quality 1..99 lossy (a lower quality compresses more), 0 or 100 lossless. Black-and-white and grey pages are one
// component, colour three. A failure raises MSG_EXP_WRITE_FAILED naming the path.
void WriteJpeg2000(const QImage& page, int quality, const QString& path);

}  // namespace Export
