#include "PageRecognition.h"

#include "BarcodeReader.h"
#include "CheckmarkReader.h"
#include "TextRecognizer.h"

#include <cmath>

namespace Recognition {

namespace {

// The block cut out of the page upright, as it lies on the template: a turned page would otherwise bring the
// block's frame and its neighbours' text into the corners of an upright crop. `cropToPage` takes the crop's
// pixels back to the page.
QImage AlignedCrop(const QImage& grey, const QTransform& templateToPage, const QRectF& rect, QTransform& cropToPage) {
  const double scale = std::hypot(templateToPage.m11(), templateToPage.m12());
  const int w = std::max(1, int(std::lround(rect.width() * scale))),
            h = std::max(1, int(std::lround(rect.height() * scale)));
  cropToPage = QTransform::fromScale(1.0 / scale, 1.0 / scale) * QTransform::fromTranslate(rect.left(), rect.top()) *
               templateToPage;
  QImage crop(w, h, QImage::Format_Grayscale8);
  crop.setDotsPerMeterX(grey.dotsPerMeterX());
  crop.setDotsPerMeterY(grey.dotsPerMeterY());
  const int gw = grey.width(), gh = grey.height();
  for (int y = 0; y < h; ++y) {
    uchar* line = crop.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const QPointF s = cropToPage.map(QPointF(x + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
      const int x0 = int(std::floor(s.x())), y0 = int(std::floor(s.y()));
      if (x0 < 0 || y0 < 0 || x0 + 1 >= gw || y0 + 1 >= gh) {
        line[x] = 255;
        continue;
      }
      const double fx = s.x() - x0, fy = s.y() - y0;
      const uchar* a = grey.constScanLine(y0) + x0;
      const uchar* b = grey.constScanLine(y0 + 1) + x0;
      const double top = a[0] + (a[1] - a[0]) * fx, bottom = b[0] + (b[1] - b[0]) * fx;
      line[x] = uchar(std::lround(top + (bottom - top) * fy));
    }
  }
  return crop;
}

bool IsTurned(const QTransform& t) { return std::abs(t.m12()) > 1e-3 * std::abs(t.m11()); }

}  // namespace

std::vector<CBlockResult> RecognizeBlocks(const QImage& page, const QTransform& templateToPage,
                                          const std::vector<CBlockRequest>& blocks, CTextRecognizer& recognizer) {
  std::vector<CBlockResult> results;
  results.reserve(blocks.size());
  QImage grey;
  for (const CBlockRequest& block : blocks) {
    CBlockResult result;
    result.kind = block.kind;
    result.pageRect = templateToPage.mapRect(block.rect).toAlignedRect();
    switch (block.kind) {
    case EBlockKind::Text:
      if (IsTurned(templateToPage)) {
        if (grey.isNull()) grey = GreyImage(page);
        QTransform cropToPage;
        const QImage crop = AlignedCrop(grey, templateToPage, block.rect, cropToPage);
        result.text = recognizer.Recognize(crop, block.layout, block.languages, block.confidenceThreshold);
        for (CCharacter& c : result.text.characters) c.rect = cropToPage.mapRect(QRectF(c.rect)).toAlignedRect();
      } else {
        result.text =
            recognizer.Recognize(page, result.pageRect, block.layout, block.languages, block.confidenceThreshold);
      }
      break;
    case EBlockKind::Barcode:
      result.barcode = ReadBarcode(page, result.pageRect, block.barcodeTypes);
      break;
    case EBlockKind::Checkmark:
      result.checkmark = ReadCheckmark(page, result.pageRect, block.checkmark);
      break;
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace Recognition
