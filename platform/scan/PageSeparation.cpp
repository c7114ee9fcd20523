/*
 * Decides whether a page separates documents, by counting its dark pixels or by reading a barcode.
 * SeparatorTest picks the test by the separation mode and returns it as a function bound to a copy
 * of the options. That function calls IsEmptyPage or IsBarcodeSeparatorPage for the page it is
 * given; the latter turns the configured barcode type into reader flags through
 * SeparatorBarcodeKinds.
 */
#include "PageSeparation.h"

#include "BarcodeReader.h"
#include "QelError.h"
#include "RecognitionTypes.h"
#include "TextRecognizer.h"

#include <cmath>

namespace ScanManager {

using namespace FormsController;
using namespace Recognition;

namespace {

constexpr int TwipsPerInch = 1440;
constexpr int DefaultDpi = 200;
constexpr int DefaultInkLimit = 5;        // tenths of a percent
constexpr int DefaultDarknessLimit = 50;  // percent of white

// Rounds to whole dpi: 7874 dots per metre give 200.
int Dpi(int dotsPerMeter) { return dotsPerMeter > 0 ? qRound(dotsPerMeter * 0.0254) : DefaultDpi; }

// Adding half the divisor rounds to the nearest pixel: 100 twips at 200 dpi are 13.9, so 14. A
// negative margin counts as 0, and the 64-bit product keeps a large margin from overflowing.
int Pixels(int32_t twips, int dpi) {
  return int(
      std::clamp<int64_t>((int64_t(std::max<int32_t>(twips, 0)) * dpi + TwipsPerInch / 2) / TwipsPerInch, 0, INT_MAX));
}

// The separator types of the grouping options and the kinds they are read as.
struct CSeparatorKind {
  int type;
  uint32_t kinds;
};
constexpr CSeparatorKind kSeparatorKinds[] = {
    {0x100, BT_Codabar}, {0x1, BT_Code39},      {0x80000, BT_Code39}, {0x2, BT_Code39}, {0x8000, BT_Code93},
    {0x20, BT_Code128},  {0x20000, BT_Code128}, {0x40, BT_EAN8},      {0x10, BT_EAN13}, {0x4, BT_ITF},
    {0x8, BT_ITF},       {0x80, BT_PDF417},     {0x400, BT_UPCA},     {0x800, BT_UPCE},
};

}  // namespace

bool IsEmptyPage(const QImage& page, const IEmptyPageSettings& settings) {
  if (page.isNull()) return false;
  QRect area = page.rect();
  if (!settings.GetMarginsDisabled()) {
    const CPageMargins m = settings.GetMargins();
    const int xDpi = Dpi(page.dotsPerMeterX()), yDpi = Dpi(page.dotsPerMeterY());
    const int64_t left = Pixels(m.left, xDpi), right = Pixels(m.right, xDpi);
    const int64_t top = Pixels(m.top, yDpi), bottom = Pixels(m.bottom, yDpi);
    if (left + right >= page.width() || top + bottom >= page.height()) return false;
    area = QRect(int(left), int(top), page.width() - int(left + right), page.height() - int(top + bottom));
  }
  // Only a negative limit means not set. 0 is a real value: no pixel is then dark enough to be
  // ink, and the page counts as empty.
  const int darkness = settings.GetSecondLimit() >= 0 ? std::min(settings.GetSecondLimit(), 100) : DefaultDarknessLimit;
  const int inkLimit = settings.GetFirstLimit() >= 0 ? std::min(settings.GetFirstLimit(), 1000) : DefaultInkLimit;
  const int threshold = darkness * 255 / 100;
  const QImage grey = page.copy(area).convertToFormat(QImage::Format_Grayscale8);
  int64_t ink = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (line[x] < threshold) ++ink;
  }
  const int64_t pixels = int64_t(grey.width()) * grey.height();
  // Multiplied out so that no fraction is lost: with a limit of 5, an area of 20,000 pixels may
  // hold 100 dark ones.
  return ink * 1000 <= pixels * inkLimit;
}

uint32_t SeparatorBarcodeKinds(int separatorType) {
  if (separatorType == 0) {
    uint32_t all = 0;
    for (const CSeparatorKind& k : kSeparatorKinds) all |= k.kinds;
    return all;
  }
  for (const CSeparatorKind& k : kSeparatorKinds)
    if (k.type == separatorType) return k.kinds;
  return 0;
}

bool IsBarcodeSeparatorPage(const QImage& page, const IImageGroupingOptions& options, QString* value) {
  const uint32_t kinds = SeparatorBarcodeKinds(options.GetSeparatorBarcodeType());
  if (page.isNull() || kinds == 0) return false;
  const QString wanted = options.GetSeparatorBarcodeValue().Q();
  const CBarcodeResult read = ReadBarcode(page, page.rect(), kinds);
  if (!read.found || (!wanted.isEmpty() && read.value != wanted)) return false;
  // Written only on a match; otherwise the caller's string stays as it was.
  if (value) *value = read.value;
  return true;
}

std::function<bool(const QImage&, QString*)> SeparatorTest(const IImageGroupingOptions& options,
                                                           const QString& profileName) {
  const auto copy = Qel::CheckedCast<IImageGroupingOptions>(Qel::DuplicateObject(options));
  switch (options.GetSeparationMode()) {
  case SM_EmptyPageSeparator: {
    const Qel::CPtr<IEmptyPageSettings> settings = copy->GetEmptyPageSettings();
    return [settings](const QImage& page, QString*) { return IsEmptyPage(page, *settings); };
  }
  case SM_BarcodeSeparator:
    // Refused here, before a page is read: the page test itself would only answer false for such a
    // type.
    if (SeparatorBarcodeKinds(options.GetSeparatorBarcodeType()) == 0)
      Qel::ThrowError(Qel::CError("MSG_SCN_SEPARATOR_BARCODE_NOT_SUPPORTED").Param(profileName));
    return [copy](const QImage& page, QString* barcode) { return IsBarcodeSeparatorPage(page, *copy, barcode); };
  // The empty function must be checked before use, since calling it throws std::bad_function_call.
  default:
    return {};
  }
}

}  // namespace ScanManager
