/*
 * Checks how images are drawn, converted and cut to regions, using small bitmaps whose right
 * result can be worked out by hand. The drawing tests pass a scale per axis and a kept part,
 * packed by Modification, to CreateBitmap and look at the size and single pixels of the result.
 * One test calls RenderImagePart directly, and the last two cover colour conversion and the
 * rectangle arithmetic of IRegion.
 */
#include "ImageServices.h"
#include "TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Image;

namespace {

// The part is given in image pixels, before scaling. Scales are rationals, so that ratios such as
// 72/204 stay exact until the size is rounded.
Qel::CPtr<IImageModification> Modification(Qel::rational x, Qel::rational y, const Qel::CRect& part) {
  const auto modification = Qel::CreateObject<IImageModification>("Image.ImageModification");
  modification->SetScale(x, y);
  const auto region = Qel::CreateObject<IRegion>("Image.Region");
  region->SetRect(part);
  modification->SetRegion(*region);
  return modification;
}

}  // namespace

TEST(ImageRendering, FaxPagesScaleEachAxisByItsOwnResolution) {
  RegisterImageClasses();
  QImage pixels(1728, 2200, QImage::Format_Mono);
  pixels.fill(0);
  const auto fax = CreateImage(pixels, 204, 196);
  const auto services = Qel::CreateObject<IImageServices>("Image.ImageServices");
  // Zoom 1 in layout units of 1/72 inch: image pixels become zoom × 72 / resolution device pixels.
  const auto modification = Modification(Qel::rational(72, 204), Qel::rational(72, 196), Qel::CRect(0, 0, 1728, 2200));
  const QImage bitmap = services->CreateBitmap(fax, 0, modification, true, 0);
  // 1728 × 72 / 204 = 609.88 and 2200 × 72 / 196 = 808.16: one goes up and the other down, so
  // cutting off or always rounding up would fail on one axis.
  EXPECT_EQ(bitmap.size(), QSize(610, 808));  // 8.47 × 11.22 inches
}

TEST(ImageRendering, OnlyTheKeptPartIsDrawnAtTheZoom) {
  RegisterImageClasses();
  QImage pixels(400, 300, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  QPainter(&pixels).fillRect(QRect(100, 100, 10, 10), Qt::black);
  const auto image = CreateImage(pixels, 300, 300);
  const auto services = Qel::CreateObject<IImageServices>("Image.ImageServices");
  struct Case {
    Qel::CRect part;
    Qel::rational scale;
    QSize size;
    // A point with a negative x means there is no such pixel to check in this case.
    QPoint black;
    QPoint white;
  };
  // In the first case the part starts at 90 and the black square at 100, so at zoom 4 its edge
  // falls at (100 - 90) × 4 = 40; the points 42 and 38 lie just inside and outside it. In the last
  // case 350 to 500 is cut to 350 to 400, and 50 × 2 gives 100.
  const Case cases[] = {
      {{90, 90, 130, 130}, Qel::rational(4), {160, 160}, {40 + 2, 40 + 2}, {38, 38}},
      {{100, 100, 110, 110}, Qel::rational(1), {10, 10}, {0, 0}, {-1, -1}},
      // A part that reaches over the edge is cut to the image.
      {{350, 250, 500, 400}, Qel::rational(2), {100, 100}, {-1, -1}, {99, 99}},
  };
  for (const Case& c : cases) {
    const QImage bitmap = services->CreateBitmap(image, 0, Modification(c.scale, c.scale, c.part), true, 0);
    EXPECT_EQ(bitmap.size(), c.size);
    if (c.black.x() >= 0) {
      EXPECT_EQ(QColor(bitmap.pixel(c.black)), QColor(Qt::black));
    }
    if (c.white.x() >= 0) {
      EXPECT_EQ(QColor(bitmap.pixel(c.white)), QColor(Qt::white));
    }
  }
  // This part lies wholly outside the 400 × 300 image, so nothing is left to draw and the bitmap
  // is null.
  EXPECT_TRUE(
      services->CreateBitmap(image, 0, Modification(Qel::rational(1), Qel::rational(1), {500, 500, 600, 600}), true, 0)
          .isNull());
  // Ten pixels at 1/100 come to a tenth of a device pixel: a size that rounds to nothing also
  // gives a null bitmap.
  EXPECT_TRUE(
      services
          ->CreateBitmap(image, 0, Modification(Qel::rational(1, 100), Qel::rational(1, 100), {0, 0, 10, 10}), true, 0)
          .isNull());
}

TEST(ImageRendering, ReducedBlackWhitePagesKeepThinStrokesAsGrey) {
  QImage pixels(400, 400, QImage::Format_Mono);
  pixels.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  pixels.fill(0);
  // A line one pixel wide at column 201. At a quarter of the size it falls into column 50, which
  // stands for image columns 200 to 203; picking only column 200 would lose the line.
  for (int y = 0; y < 400; ++y) pixels.setPixel(201, y, 1);
  const auto image = CreateImage(pixels, 300, 300);
  const QImage smooth =
      RenderImagePart(image->GetPixels(), pixels.rect(), Qel::rational(1, 4), Qel::rational(1, 4), true);
  EXPECT_LT(qGray(smooth.pixel(50, 200 / 4)), 255);
}

TEST(ImageTransformation, ConversionsKeepResolutionAndPixels) {
  RegisterImageClasses();
  QImage pixels(8, 4, QImage::Format_Mono);
  pixels.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  pixels.fill(0);
  // One black pixel with a white neighbour at (4, 1): inverted colours or a shift by one pixel
  // would show in the checks below.
  pixels.setPixel(3, 1, 1);
  const auto bw = CreateImage(pixels, 204, 196);
  ASSERT_EQ(bw->GetColorKind(), CK_BlackWhite);
  const auto services = Qel::CreateObject<IImageTransformationServices>("Image.ImageTransformationServices");
  const auto grey = services->ConvertToGray(bw);
  const auto color = services->ConvertToColor(bw);
  EXPECT_EQ(grey->GetColorKind(), CK_Gray);
  EXPECT_EQ(color->GetColorKind(), CK_Color);
  for (const auto& converted : {grey, color}) {
    EXPECT_EQ(converted->GetInfo()->GetHorizontalResolution(), 204);
    EXPECT_EQ(converted->GetInfo()->GetVerticalResolution(), 196);
    EXPECT_EQ(qGray(converted->GetPixels().pixel(3, 1)), 0);
    EXPECT_EQ(qGray(converted->GetPixels().pixel(4, 1)), 255);
  }
  // An image that is grey already comes back equal to the one passed in.
  EXPECT_EQ(services->ConvertToGray(grey), grey);
}

TEST(ImageRegion, RectangleArithmetic) {
  RegisterImageClasses();
  const auto region = Qel::CreateObject<IRegion>("Image.Region");
  EXPECT_TRUE(region->IsEmpty());
  region->SetRects({Qel::CRect(0, 0, 10, 10), Qel::CRect(20, 0, 30, 10)});
  EXPECT_EQ(region->GetBoundingRect(), Qel::CRect(0, 0, 30, 10));
  EXPECT_EQ(region->GetRects().GetSize(), 2);
  EXPECT_TRUE(region->Contains(Qel::CRect(2, 2, 8, 8)));
  // Inside the bounding rectangle but across the gap from 10 to 20: Contains must go by the
  // rectangles, not by their bounds.
  EXPECT_FALSE(region->Contains(Qel::CRect(5, 0, 25, 10)));
  const auto copy = region->Copy();
  EXPECT_TRUE(copy->IsEqual(*region));
  copy->Offset(5, 0);
  EXPECT_FALSE(copy->IsEqual(*region));
  copy->Intersect(*region);
  // The moved copy covers 5 to 15 and 25 to 35; cut with 0 to 10 and 20 to 30 that leaves 5 to 10
  // and 25 to 30.
  EXPECT_EQ(copy->GetBoundingRect(), Qel::CRect(5, 0, 30, 10));
  region->Intersect(Qel::CRect(40, 40, 50, 50));
  EXPECT_TRUE(region->IsEmpty());
  // A turned-over rectangle covers nothing.
  region->SetRect(Qel::CRect(10, 10, 0, 0));
  EXPECT_TRUE(region->IsEmpty());
}

}  // namespace QV_FILE_NS
