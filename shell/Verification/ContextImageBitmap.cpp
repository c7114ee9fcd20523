/*
 * Converts an image into a bitmap in one of three layouts: black and white, inverted grey or RGB.
 * Black-and-white rows are encoded as positions where the colour changes and then decoded into
 * packed bits, while the other two are copied from a converted image. Before each row the
 * conversion asks a replaceable provider whether input is waiting, and gives up with a null image
 * if so.
 */
#include "Verification/ContextImageBitmap.h"

#include "QelError.h"

#include <cstring>

namespace {

TInputPendingProvider& InputPendingProvider() {
  static TInputPendingProvider provider;
  return provider;
}

}  // namespace

const int16_t* DecodeRunLengthRows(const int16_t* runs, uint8_t* destination, int width, bool runsAreBlack,
                                   int alignment, int rowCount) {
  const int unit = 8 * alignment;
  // Rows are rounded up to whole alignment units: a width of 17 with alignment 2 takes 4 bytes.
  const int rowBytes = width <= 0 ? 0 : (width + unit - 1) / unit * alignment;
  for (int row = 0; row < rowCount; ++row) {
    uint8_t colour = runsAreBlack ? 0x00 : 0xFF;
    uint8_t partial = colour;
    int i = 0;
    for (; *runs != RunLengthRowEnd; ++runs) {
      const int p = *runs;
      const int b = p >> 3, k = p & 7;
      // Positions beyond the row cannot be written; a hostile row is cut at its end.
      if (b > rowBytes) break;
      if (i < b) {
        destination[i++] = partial;
        while (i < b) destination[i++] = colour;
        partial = colour;
      }
      // Each position flips the colour from that bit on, and partial collects the byte in which it
      // happens. Positions 3 and 10 in a 16-pixel row with black runs give 0x1F and 0xC0, that is,
      // bits 3 to 9 set.
      colour = uint8_t(~colour);
      partial ^= uint8_t(0xFF >> k);
    }
    while (*runs != RunLengthRowEnd) ++runs;
    if (i < rowBytes) {
      destination[i++] = partial;
      while (i < rowBytes) destination[i++] = colour;
    }
    // Skips the end mark and the extra value that EncodeRunLengthRow puts after it.
    runs += 2;
    destination += rowBytes;
  }
  return runs;
}

std::vector<int16_t> EncodeRunLengthRow(const QImage& image, int row) {
  std::vector<int16_t> runs;
  // The cap keeps every position below the end mark, which would otherwise end the row early.
  const int width = std::min(image.width(), int(RunLengthRowEnd) - 1);
  bool black = false;
  for (int x = 0; x < width; ++x) {
    const bool pixelBlack = qGray(image.pixel(x, row)) < 128;
    if (pixelBlack != black) {
      runs.push_back(int16_t(x));
      black = pixelBlack;
    }
  }
  // A black run that reaches the right edge has no colour change to close it, so the width is
  // added. Five pixels with only the last two black give 3, 5 and the end mark.
  if (black) runs.push_back(int16_t(width));
  runs.push_back(RunLengthRowEnd);
  runs.push_back(0);
  return runs;
}

bool IsInputPending() {
  const TInputPendingProvider& provider = InputPendingProvider();
  return provider ? provider() : false;
}

// Returns the previous provider so that the caller can put it back; with an empty one
// IsInputPending answers false.
TInputPendingProvider SetInputPendingProvider(TInputPendingProvider provider) {
  TInputPendingProvider old = std::move(InputPendingProvider());
  InputPendingProvider() = std::move(provider);
  return old;
}

int ContextImageColorType(const QImage& image) {
  switch (image.format()) {
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
    return 0;
  case QImage::Format_Grayscale8:
  case QImage::Format_Grayscale16:
    return 1;
  // Palette images with 8 bits also land here and are treated as colour, even when their palette
  // is grey.
  default:
    return 2;
  }
}

// A null result stands for a null image, a bitmap that could not be created or an interruption by
// input, and the caller cannot tell which.
QImage CreateBitmapFromImage(const QImage& image) {
  if (image.isNull()) return {};
  const int width = image.width(), height = image.height();
  const int type = ContextImageColorType(image);
  QImage bitmap;
  QImage source;
  switch (type) {
  case 0:
    bitmap = QImage(width, height, QImage::Format_Mono);
    // Index 1 is black, matching the set bits that the decoder writes for black runs.
    bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    break;
  case 1: {
    bitmap = QImage(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    // The table runs from white to black and the pixels are inverted to match: grey 200 is stored
    // as 55, and entry 55 is 200 again.
    for (int i = 0; i < 256; ++i) table.push_back(qRgb(255 - i, 255 - i, 255 - i));
    bitmap.setColorTable(table);
    source = image.convertToFormat(QImage::Format_Grayscale8);
    break;
  }
  case 2:
    bitmap = QImage(width, height, QImage::Format_RGB888);
    source = image.convertToFormat(QImage::Format_RGB888);
    break;
  default:
    Qel::GenerateInternalError("Verification\\ContextImageBitmap", __LINE__);
  }
  if (bitmap.isNull()) return {};
  bitmap.setDotsPerMeterX(image.dotsPerMeterX());
  bitmap.setDotsPerMeterY(image.dotsPerMeterY());
  for (int y = 0; y < height; ++y) {
    if (IsInputPending()) return {};
    uint8_t* row = bitmap.scanLine(y);
    if (type == 0) {
      const std::vector<int16_t> runs = EncodeRunLengthRow(image, y);
      DecodeRunLengthRows(runs.data(), row, width, true, 2, 1);
    } else if (type == 1) {
      const uint8_t* in = source.constScanLine(y);
      for (int x = 0; x < width; ++x) row[x] = uint8_t(255 - in[x]);
    } else {
      // Copies only the pixels, three bytes each, without the padding at the end of the row.
      std::memcpy(row, source.constScanLine(y), size_t(width) * 3);
    }
  }
  return bitmap;
}
