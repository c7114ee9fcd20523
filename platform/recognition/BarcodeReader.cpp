/*
 * Looks for one barcode inside a box of a page image with ZXing and reports its type, text and
 * place. ReadBarcode turns the wanted type bits into ZXing formats, cuts out the box with a
 * margin, makes it grey, rotates it if the direction calls for it, and maps the found corners back
 * to the page. kFormats translates types both ways and supplies their names.
 */
#include "BarcodeReader.h"

#include "TextRecognizer.h"

#include <ReadBarcode.h>
#include <QTransform>
#include <algorithm>

namespace Recognition {

namespace {

struct CFormatPair {
  uint32_t ours;
  ZXing::BarcodeFormat theirs;
  const char* name;
};

// A type without a row here is neither searched for nor given a name.
constexpr CFormatPair kFormats[] = {
    {BT_Code39, ZXing::BarcodeFormat::Code39, "Code39"},
    {BT_Code93, ZXing::BarcodeFormat::Code93, "Code93"},
    {BT_Code128, ZXing::BarcodeFormat::Code128, "Code128"},
    {BT_Codabar, ZXing::BarcodeFormat::Codabar, "Codabar"},
    {BT_EAN8, ZXing::BarcodeFormat::EAN8, "EAN8"},
    {BT_EAN13, ZXing::BarcodeFormat::EAN13, "EAN13"},
    {BT_UPCA, ZXing::BarcodeFormat::UPCA, "UPCA"},
    {BT_UPCE, ZXing::BarcodeFormat::UPCE, "UPCE"},
    {BT_ITF, ZXing::BarcodeFormat::ITF, "ITF"},
    {BT_DataBar, ZXing::BarcodeFormat::DataBar, "DataBar"},
    {BT_DataBarExpanded, ZXing::BarcodeFormat::DataBarExpanded, "DataBarExpanded"},
    {BT_PDF417, ZXing::BarcodeFormat::PDF417, "PDF417"},
    {BT_QRCode, ZXing::BarcodeFormat::QRCode, "QRCode"},
    {BT_DataMatrix, ZXing::BarcodeFormat::DataMatrix, "DataMatrix"},
    {BT_Aztec, ZXing::BarcodeFormat::Aztec, "Aztec"},
    {BT_MaxiCode, ZXing::BarcodeFormat::MaxiCode, "MaxiCode"},
};

}  // namespace

QString BarcodeTypeName(uint32_t type) {
  for (const CFormatPair& f : kFormats)
    if (f.ours == type) return QString::fromLatin1(f.name);
  return {};
}

CBarcodeResult ReadBarcode(const QImage& page, const QRect& box, uint32_t types, EBarcodeDirection direction) {
  CBarcodeResult result;
  ZXing::BarcodeFormats formats;
  for (const CFormatPair& f : kFormats)
    if (types & f.ours) formats |= f.theirs;
  if (formats.empty()) return result;
  // A barcode needs its quiet zone; a block drawn tight around the bars would cut it off.
  const int margin = std::max(8, std::min(box.width(), box.height()) / 8);
  // A box of 400 by 80 gets a margin of 80 / 8 = 10, one of 400 by 40 the minimum of 8. Clipping
  // to the page leaves an empty area when the box lies well outside it.
  const QRect area = box.adjusted(-margin, -margin, margin, margin).intersected(page.rect());
  if (area.isEmpty()) return result;
  const QImage cut = GreyImage(page.copy(area));
  // A given direction is turned to left-to-right and read that way only; the found corners are turned back.
  int turn = 0;
  switch (direction) {
  case EBarcodeDirection::Any:
  case EBarcodeDirection::LeftToRight:
    break;
  case EBarcodeDirection::DownToTop:
    // The y axis of an image points down, so rotate(90) turns clockwise and a code read upwards
    // comes to run left to right.
    turn = 90;
    break;
  case EBarcodeDirection::RightToLeft:
    turn = 180;
    break;
  case EBarcodeDirection::TopToDown:
    turn = 270;
    break;
  }
  QTransform toCut;
  QImage grey = cut;
  if (turn) {
    const QTransform rotation = QTransform().rotate(turn);
    grey = cut.transformed(rotation);
    // transformed also shifts the rotated image back to the origin. trueMatrix includes that
    // shift, so its inverse leads from corners in grey to points in cut.
    toCut = QImage::trueMatrix(rotation, cut.width(), cut.height()).inverted();
  }
  // The view only points at the pixels of grey, which must live until the read is done. QImage may
  // pad its rows, hence the explicit bytesPerLine.
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  const ZXing::Result read = ZXing::ReadBarcode(
      view,
      ZXing::DecodeHints().setFormats(formats).setTryHarder(true).setTryRotate(direction == EBarcodeDirection::Any));
  if (!read.isValid()) return result;
  for (const CFormatPair& f : kFormats)
    if (f.theirs == read.format()) result.type = f.ours;
  result.found = true;
  result.value = QString::fromStdString(read.text());
  const ZXing::Position& p = read.position();
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  // After a turn the corners come in a different order, so the rectangle is taken from their
  // extremes.
  for (const ZXing::PointI& corner : p) {
    const QPoint point = toCut.map(QPoint(corner.x, corner.y));
    left = std::min(left, point.x()), right = std::max(right, point.x());
    top = std::min(top, point.y()), bottom = std::max(bottom, point.y());
  }
  // The points are relative to the cut until moved by the corner of area: with area at (100, 200),
  // (12, 15) becomes (112, 215).
  result.rect = QRect(QPoint(left, top), QPoint(right, bottom)).translated(area.topLeft());
  return result;
}

}  // namespace Recognition
