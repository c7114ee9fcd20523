/*
 * Shrinks a decoded page image to fit PreviewLongSide and encodes the result as JPEG. The output
 * size is settled first; bilevel images then go to a path that counts set bits a byte at a time,
 * and all others to one that averages a grid of samples per output pixel. Both read whole scan
 * lines of the source and write straight into the lines of a new image, so the source is left
 * unchanged.
 */
#include "PagePreview.h"

#include "ImportedImageFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace Image {

namespace {

// At most this many samples per output pixel and direction.
constexpr int MaxSamples = 4;

// Small images keep their size and are not enlarged. A page of 2480 x 3508 becomes 180 x 256.
QSize PreviewSize(const QSize& size) {
  if (size.width() <= PreviewLongSide && size.height() <= PreviewLongSide) return size;
  // A very long strip would round to nothing: 10000 x 10 scales to 256 x 0. At least one pixel
  // each way is kept, since the scalers divide by both sides.
  return size.scaled(PreviewLongSide, PreviewLongSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Ink coverage of a bilevel image: per output pixel, the share of set bits in the bytes whose centre falls in it.
QImage ScaleBilevel(const QImage& image, const QSize& out) {
  const int w = image.width(), h = image.height();
  const int bytes = (w + 7) / 8;
  const bool lsb = image.format() == QImage::Format_MonoLSB;
  // Which colour a set bit stands for: the colour table says, black is the common case.
  const bool setIsDark = image.colorCount() < 2 || qGray(image.color(1)) < qGray(image.color(0));
  // Each source byte belongs whole to one output column, worked out once for all rows. With 2480
  // pixels scaled to 180, byte 100 has its centre at pixel 804 and goes to column 58.
  std::vector<int> column(static_cast<size_t>(bytes));
  std::vector<int> bitsInColumn(size_t(out.width()), 0);
  for (int b = 0; b < bytes; ++b) {
    const int centre = std::min(w - 1, b * 8 + 4);
    column[size_t(b)] = std::min(out.width() - 1, int(int64_t(centre) * out.width() / w));
    // The last byte counts only its real pixels: at width 2481, byte 310 adds 1 bit, not 8.
    bitsInColumn[size_t(column[size_t(b)])] += std::min(8, w - b * 8);
  }
  std::vector<int64_t> sums(size_t(out.width()));
  // Set bits per byte value, built on the first call and shared by later ones.
  static const auto bitsOf = [] {
    std::array<uchar, 256> table{};
    for (int v = 0; v < 256; ++v) table[size_t(v)] = uchar(std::popcount(unsigned(v)));
    return table;
  }();
  QImage result(out, QImage::Format_Grayscale8);
  for (int oy = 0; oy < out.height(); ++oy) {
    // The band of source rows behind this output row; 64-bit products keep the multiplication from
    // overflowing.
    const int yStart = int(int64_t(oy) * h / out.height());
    const int yEnd = std::max(yStart + 1, int(int64_t(oy + 1) * h / out.height()));
    // At most MaxSamples rows of the band are summed, spread over it.
    const int step = std::max(1, (yEnd - yStart) / MaxSamples);
    std::fill(sums.begin(), sums.end(), 0);
    int rows = 0;
    // Starting half a step in centres the rows in the band: for 3508 rows scaled to 256, the first
    // band is rows 0 to 12, the step is 3, and rows 1, 4, 7 and 10 are read.
    for (int y = yStart + step / 2; y < yEnd && y < h; y += step, ++rows) {
      const uchar* line = image.constScanLine(y);
      for (int b = 0; b < bytes; ++b) {
        uchar v = line[b];
        // Padding bits past the width must not count as ink. With 3 pixels in the last byte the
        // mask is 0x07 when the lowest bit comes first, otherwise 0xe0.
        if (b == bytes - 1 && (w & 7)) v &= lsb ? uchar((1u << (w & 7)) - 1) : uchar(0xff00u >> (w & 7));
        sums[size_t(column[size_t(b)])] += bitsOf[v];
      }
    }
    uchar* target = result.scanLine(oy);
    for (int ox = 0; ox < out.width(); ++ox) {
      // Bits that could have been set in the rows read; the lower bounds of 1 avoid a division by
      // zero.
      const int64_t total = int64_t(std::max(1, bitsInColumn[size_t(ox)])) * std::max(1, rows);
      const int set = int(sums[size_t(ox)] * 255 / total);
      target[ox] = uchar(setIsDark ? 255 - set : set);
    }
  }
  return result;
}

// Sums a grid of samples per output pixel; Fetch gives one pixel of a scan line as red, green and blue.
template <class Fetch>
void SampleGrid(const QImage& image, QImage& result, bool gray, Fetch fetch) {
  // The result must already be allocated: 8-bit when gray is true, 32-bit otherwise. For 2480 x
  // 3508 to 180 x 256 the smaller ratio is 13, which gives 4 samples each way.
  const int w = image.width(), h = image.height();
  const QSize out = result.size();
  // One sample per three source pixels at most: enough to keep ruled lines, far below the cost of decoding.
  const int samples = std::clamp(std::min(w / out.width(), h / out.height()) / 3, 1, MaxSamples);
  // Source columns to read, the same for each row, shifted by half a sample spacing. In the
  // example, output pixel 0 reads columns 1, 4, 7 and 11.
  std::vector<int> xs(size_t(out.width() * samples));
  for (int ox = 0; ox < out.width(); ++ox)
    for (int s = 0; s < samples; ++s)
      xs[size_t(ox * samples + s)] = std::min(
          w - 1,
          int((int64_t(ox) * samples + s) * w / (int64_t(out.width()) * samples) + w / (2 * out.width() * samples)));
  const int n = samples * samples;
  // Three sums per output pixel, even for gray, where only the first is used. At most 16 samples
  // of 255 are added, so int is ample.
  std::vector<int> sums(size_t(out.width()) * 3);
  for (int oy = 0; oy < out.height(); ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = 0; sy < samples; ++sy) {
      const int y = std::min(h - 1, int((int64_t(oy) * samples + sy) * h / (int64_t(out.height()) * samples) +
                                        h / (2 * out.height() * samples)));
      const uchar* line = image.constScanLine(y);
      for (int ox = 0; ox < out.width(); ++ox) {
        int* sum = &sums[size_t(ox) * 3];
        for (int sx = 0; sx < samples; ++sx) fetch(line, xs[size_t(ox * samples + sx)], sum);
      }
    }
    uchar* target = result.scanLine(oy);
    for (int ox = 0; ox < out.width(); ++ox) {
      const int* sum = &sums[size_t(ox) * 3];
      if (gray)
        target[ox] = uchar(sum[0] / n);
      else
        reinterpret_cast<QRgb*>(target)[ox] = qRgb(sum[0] / n, sum[1] / n, sum[2] / n);
    }
  }
}

// Any other image, read straight from the scan lines where the format allows.
QImage ScaleSampled(const QImage& source, const QSize& out) {
  QImage image = source;
  const QImage::Format f = image.format();
  // Formats without a reader below become RGB32, which the default case reads as 32-bit pixels.
  if (f != QImage::Format_Grayscale8 && f != QImage::Format_Indexed8 && f != QImage::Format_RGB32 &&
      f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB888)
    image = image.convertToFormat(QImage::Format_RGB32);
  const bool gray =
      image.format() == QImage::Format_Grayscale8 || (image.format() == QImage::Format_Indexed8 && image.isGrayscale());
  QImage result(out, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  switch (image.format()) {
  case QImage::Format_Grayscale8:
    SampleGrid(image, result, true, [](const uchar* line, int x, int* sum) { sum[0] += line[x]; });
    break;
  case QImage::Format_Indexed8: {
    QVector<QRgb> table = image.colorTable();
    // Filled up to 256 entries so that any index byte finds a colour; indexes beyond the image's
    // own table read as black.
    table.resize(256, qRgb(0, 0, 0));
    // With a gray palette the three channels are equal, so the red sum alone gives the result.
    SampleGrid(image, result, gray, [&](const uchar* line, int x, int* sum) {
      const QRgb p = table[line[x]];
      sum[0] += qRed(p);
      sum[1] += qGreen(p);
      sum[2] += qBlue(p);
    });
    break;
  }
  case QImage::Format_RGB888:
    SampleGrid(image, result, false, [](const uchar* line, int x, int* sum) {
      sum[0] += line[3 * x];
      sum[1] += line[3 * x + 1];
      sum[2] += line[3 * x + 2];
    });
    break;
  default:
    SampleGrid(image, result, false, [](const uchar* line, int x, int* sum) {
      const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
      sum[0] += qRed(p);
      sum[1] += qGreen(p);
      sum[2] += qBlue(p);
    });
    break;
  }
  return result;
}

}  // namespace

QImage ScalePagePreview(const QImage& image) {
  // Stops a null image before its zero sides reach the divisions.
  if (image.isNull()) return {};
  const QSize out = PreviewSize(image.size());
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    return ScaleBilevel(image, out);
  return ScaleSampled(image, out);
}

QByteArray MakePagePreview(const QImage& image) {
  const QImage preview = ScalePagePreview(image);
  if (preview.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(85);
  // A failed encoding gives empty bytes, just as a null image does, so callers cannot tell the two
  // apart.
  if (!writer.write(preview)) return {};
  return bytes;
}

}  // namespace Image
