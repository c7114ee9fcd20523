#include "PageRecognition.h"

#include "BarcodeReader.h"
#include "CheckmarkReader.h"
#include "TextRecognizer.h"

#include <QLineF>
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

// Where the block lands when the transform's turn is left out: its centre where the transform puts it, its sides
// scaled as the transform scales them.
QRectF Upright(const QTransform& templateToPage, const QRectF& rect) {
  const QPointF centre = templateToPage.map(rect.center());
  const double w = rect.width() * std::hypot(templateToPage.m11(), templateToPage.m12());
  const double h = rect.height() * std::hypot(templateToPage.m21(), templateToPage.m22());
  return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

// The same in whole page pixels, each edge rounded: a block on a page that lies exactly on its template is the
// template's own rectangle.
QRect UprightOnPage(const QTransform& templateToPage, const QRectF& rect) {
  const QRectF r = Upright(templateToPage, rect);
  const QPoint topLeft(int(std::lround(r.left())), int(std::lround(r.top())));
  const QPoint end(int(std::lround(r.right())), int(std::lround(r.bottom())));
  return QRect(topLeft, QSize(std::max(1, end.x() - topLeft.x()), std::max(1, end.y() - topLeft.y())));
}

// How far, in page pixels, the block's farthest corner lies from where the upright rectangle puts it. Below half a
// pixel the page's own pixels show the block as well as any resampling could, and resampling would only blur them:
// a page lying exactly on its template is registered with a turn of a few hundredths of a degree.
double TurnAtFarCorner(const QTransform& templateToPage, const QRectF& rect) {
  const QRectF upright = Upright(templateToPage, rect);
  const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
  const QPointF uprightCorners[] = {upright.topLeft(), upright.topRight(), upright.bottomLeft(), upright.bottomRight()};
  double farthest = 0;
  for (int i = 0; i < 4; ++i)
    farthest = std::max(farthest, QLineF(templateToPage.map(corners[i]), uprightCorners[i]).length());
  return farthest;
}

constexpr double kHalfPixel = 0.5;

// A page lying on its template is registered with a little turn and shift that come from measuring, not from the page:
// within a pixel and a tenth of a degree it is taken to lie exactly there, so that its blocks are read from its own
// pixels in the template's rectangles. Resampling it along such a turn would only blur thin strokes ("/" becomes "5").
constexpr double kUnmovedPixels = 1.0, kUnmovedDegrees = 0.1;

bool LiesOnTemplate(const QTransform& templateToPage, const QSize& page) {
  if (templateToPage.isIdentity()) return true;
  if (templateToPage.type() > QTransform::TxRotate || page.isEmpty()) return false;
  const double degrees = std::atan2(templateToPage.m12(), templateToPage.m11()) * 180 / M_PI;
  const double scaleX = std::hypot(templateToPage.m11(), templateToPage.m12());
  const double scaleY = std::hypot(templateToPage.m21(), templateToPage.m22());
  const double halfDiagonal = std::hypot(page.width(), page.height()) / 2;
  const QPointF middle(page.width() / 2.0, page.height() / 2.0);
  return std::abs(degrees) <= kUnmovedDegrees &&
         std::max(std::abs(scaleX - 1), std::abs(scaleY - 1)) * halfDiagonal <= kUnmovedPixels &&
         QLineF(templateToPage.map(middle), middle).length() <= kUnmovedPixels;
}

}  // namespace

std::vector<CBlockResult> RecognizeBlocks(const QImage& page, const QTransform& templateToPage,
                                          const std::vector<CBlockRequest>& blocks, CTextRecognizer& recognizer) {
  std::vector<CBlockResult> results;
  results.reserve(blocks.size());
  QImage grey;
  const QTransform placed = LiesOnTemplate(templateToPage, page.size()) ? QTransform() : templateToPage;
  for (const CBlockRequest& block : blocks) {
    CBlockResult result;
    result.kind = block.kind;
    const bool upright = TurnAtFarCorner(placed, block.rect) < kHalfPixel;
    result.pageRect = upright ? UprightOnPage(placed, block.rect) : placed.mapRect(block.rect).toAlignedRect();
    switch (block.kind) {
    case EBlockKind::Text:
      recognizer.SetUserWords(block.userWords);
      if (!upright) {
        if (grey.isNull()) grey = GreyImage(page);
        QTransform cropToPage;
        const QImage crop = AlignedCrop(grey, placed, block.rect, cropToPage);
        result.text = recognizer.Recognize(crop, block.layout, block.languages, block.confidenceThreshold);
        for (CCharacter& c : result.text.characters) c.rect = cropToPage.mapRect(QRectF(c.rect)).toAlignedRect();
      } else {
        result.text =
            recognizer.Recognize(page, result.pageRect, block.layout, block.languages, block.confidenceThreshold);
      }
      MarkAgainstContent(result.text, block.content, block.confidenceThreshold);
      ApplyLetterCase(result.text, block.letterCase);
      break;
    case EBlockKind::Barcode:
      result.barcode = ReadBarcode(page, result.pageRect, block.barcodeTypes, block.barcodeDirection);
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
