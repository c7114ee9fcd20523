#pragma once
// The small picture of a page, made once from the image decoded at import and stored with the page.

#include <QByteArray>
#include <QImage>

namespace Image {

// Scaled to at most PreviewLongSide pixels on the long side by averaging, straight from the decoded pixels (a
// bilevel page is summed a byte at a time), and encoded; empty for an empty image.
QByteArray MakePagePreview(const QImage& image);
QImage ScalePagePreview(const QImage& image);

}  // namespace Image
