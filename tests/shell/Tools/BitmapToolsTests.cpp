/*
 * Checks the drawing and bitmap helpers by reading back exact pixels, header fields and
 * resolutions. The blending tests fill a small canvas with a known colour, draw over part of it
 * and compare pixels inside and outside the rectangle. The remaining tests follow a resolution on
 * its way into a bitmap: the rounding of a quotient, the header and colour table for a bit depth,
 * and the finished section with its dots per metre. Depths, sizes and holders that cannot be used
 * are expected to throw an internal error.
 */
#include "Tools/BitmapTools.h"
#include "TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// The alpha goes into the top byte above the 24 colour bits, so 128 becomes 0x80000000. It is cast
// before the shift because 128 << 24 does not fit a signed 32-bit int.
constexpr TAlphaColor WithAlpha(Wex::COLORREF color, int alpha) {
  return TAlphaColor(color) | (TAlphaColor(alpha) << 24);
}

// A memory context drawing into a 4 × 4 DIB section filled with one colour.
struct CCanvas {
  explicit CCanvas(QRgb fill) {
    bitmap = Wex::CreateDIBSection(4, 4, 32);
    bitmap->Image().fill(fill);
    dc = Wex::CDC::CreateCompatibleDC();
    dc->SelectObject(bitmap);
  }
  ~CCanvas() {
    // The context goes first, so the bitmap is no longer selected anywhere when it is deleted.
    dc.reset();
    Wex::DeleteObject(bitmap);
  }
  QRgb Pixel(int x, int y) const { return bitmap->Image().pixel(x, y); }
  Wex::HBITMAP bitmap;
  std::unique_ptr<Wex::CDC> dc;
};

}  // namespace

// The expected values pin the rounding to the unit. A channel of 200 under a colour channel of 0
// at alpha 128 keeps 200 * 127 / 255 = 99.6 and must come out as 99. White over black at 128 gives
// 127, not 128. Alpha 0 leaves the pixel as it was, and alpha 255 replaces it.
TEST(BitmapTools, BlendedPixels) {
  const struct {
    QRgb below;
    Wex::COLORREF color;
    int alpha;
    QRgb expected;
  } cases[] = {
      {qRgb(255, 255, 255), Wex::RGB(0, 0, 0), 128, qRgb(127, 127, 127)},
      {qRgb(255, 255, 255), Wex::RGB(0, 0, 0), 255, qRgb(0, 0, 0)},
      {qRgb(255, 255, 255), Wex::RGB(0, 0, 0), 0, qRgb(255, 255, 255)},
      {qRgb(0, 0, 0), Wex::RGB(255, 255, 255), 128, qRgb(127, 127, 127)},
      {qRgb(0, 0, 0), Wex::RGB(255, 0, 0), 64, qRgb(63, 0, 0)},
      {qRgb(200, 100, 50), Wex::RGB(0, 0, 255), 128, qRgb(99, 49, 152)},
      {qRgb(10, 20, 30), Wex::RGB(10, 20, 30), 77, qRgb(10, 20, 30)},
  };
  for (const auto& c : cases) {
    CCanvas canvas(c.below);
    // Right and bottom edges are exclusive: the rectangle covers pixels 1 and 2 on both axes, so
    // (0, 0) and (3, 3) must keep the fill colour.
    FillRectAlphaBlended(canvas.dc.get(), Qel::CRect(1, 1, 3, 3), WithAlpha(c.color, c.alpha));
    EXPECT_EQ(canvas.Pixel(1, 1), c.expected)
        << std::hex << c.below << " " << c.color << " alpha " << std::dec << c.alpha;
    EXPECT_EQ(canvas.Pixel(2, 2), c.expected);
    EXPECT_EQ(canvas.Pixel(0, 0), c.below) << "outside the rectangle";
    EXPECT_EQ(canvas.Pixel(3, 3), c.below) << "outside the rectangle";
  }
}

TEST(BitmapTools, BlendFollowsTheViewportAndSkipsEmptyRectangles) {
  CCanvas canvas(qRgb(255, 255, 255));
  // With this origin the logical pixel (0, 0) lands on device pixel (2, 2).
  canvas.dc->SetViewportOrg(2, 2);
  FillRectAlphaBlended(canvas.dc.get(), Qel::CRect(0, 0, 1, 1), WithAlpha(Wex::RGB(0, 0, 0), 128));
  // This rectangle has a height but no width. Had it been blended over the first one, pixel (2, 2)
  // would be darker than 127.
  FillRectAlphaBlended(canvas.dc.get(), Qel::CRect(0, 0, 0, 5), WithAlpha(Wex::RGB(0, 0, 0), 128));
  EXPECT_EQ(canvas.Pixel(2, 2), qRgb(127, 127, 127));
  EXPECT_EQ(canvas.Pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.Pixel(3, 3), qRgb(255, 255, 255));
}

TEST(BitmapTools, RoundedQuotientRoundsUp) {
  const struct {
    int64_t n, d;
    int32_t expected;
  } cases[] = {{7, 2, 4},
               {-7, 2, -3},
               {6, 2, 3},
               {0, 5, 0},
               {1, 5, 1},
               {-1, 5, 0},
               {300 * 3937, 100, 11811},
               {96 * 3937, 100, 3780}};
  for (const auto& c : cases) EXPECT_EQ(RoundedQuotient(Qel::rational(c.n, c.d)), c.expected) << c.n << "/" << c.d;
}

// The byte size is the 40-byte header plus four bytes for each table entry: 40 + 256 * 4 = 1064 at
// 8 bits. At 16 bits three colour masks follow instead, 40 + 3 * 4 = 52, and they do not count as
// colours.
TEST(BitmapTools, HeadersPerDepth) {
  const struct {
    int depth;
    size_t bytes;
    int colors;
  } cases[] = {{1, 48, 2}, {4, 104, 16}, {8, 1064, 256}, {16, 52, 0}, {24, 40, 0}, {32, 40, 0}};
  for (const auto& c : cases) {
    const auto info = BuildBitmapInfo(Qel::CSize(3, 2), c.depth, 11811, 3780, c.depth != 8);
    EXPECT_EQ(info->GetByteSize(), c.bytes) << c.depth;
    EXPECT_EQ(info->GetColorCount(), c.colors);
    const CBitmapInfoHeader& h = info->Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    // Depth 8 is the one case that passes false as the last argument, and it gets the negative
    // height that marks rows stored from the top down.
    EXPECT_EQ(h.biHeight, c.depth == 8 ? -2 : 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.depth);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 11811);
    EXPECT_EQ(h.biYPelsPerMeter, 3780);
  }
  // Grey tables run from white to black.
  const struct {
    // Levels fall in equal steps from 255: at 4 bits the step is 255 / 15 = 17, so index 1 is 238,
    // and at 8 bits index 100 is 155.
    int depth, index, level;
  } greys[] = {{1, 0, 255}, {1, 1, 0}, {4, 0, 255}, {4, 1, 238}, {4, 15, 0}, {8, 0, 255}, {8, 100, 155}, {8, 255, 0}};
  for (const auto& g : greys) {
    const auto info = BuildBitmapInfo(Qel::CSize(1, 1), g.depth, 0, 0, true);
    const uint8_t* entry = info->GetColor(g.index);
    EXPECT_EQ(entry[0], g.level) << g.depth << ":" << g.index;
    EXPECT_EQ(entry[1], g.level);
    EXPECT_EQ(entry[2], g.level);
    EXPECT_EQ(entry[3], 0);
  }
  // The masks give five bits each to red, green and blue.
  EXPECT_EQ(BuildBitmapInfo(Qel::CSize(1, 1), 16, 0, 0, true)->GetMasks(),
            (std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}));
  EXPECT_THROW(BuildBitmapInfo(Qel::CSize(1, 1), 2, 0, 0, true), Qel::CInternalError);
  EXPECT_THROW(BuildBitmapInfo(Qel::CSize(0, 1), 8, 0, 0, true), Qel::CInternalError);
}

TEST(BitmapTools, DibSectionsCarryTheirResolution) {
  void* bits = nullptr;
  CBitmapHolder fax(CreateDibSection(Qel::CSize(8, 4), 8, 204, 196, &bits, true));
  ASSERT_TRUE(fax.Get());
  const QImage& image = fax.Get()->Image();
  // The pointer handed out must be the image's own pixel memory, so that writing through it
  // changes the bitmap.
  EXPECT_EQ(bits, static_cast<const void*>(image.constBits()));
  EXPECT_EQ(image.size(), QSize(8, 4));
  // The two axes differ on purpose, so swapped resolutions would show: 204 dpi gives 8032 dots per
  // metre and 196 dpi gives 7717.
  EXPECT_EQ(image.dotsPerMeterX(), RoundedQuotient(Qel::rational(204 * 3937, 100)));
  EXPECT_EQ(image.dotsPerMeterY(), RoundedQuotient(Qel::rational(196 * 3937, 100)));
  EXPECT_EQ(image.color(0), qRgb(255, 255, 255));
  EXPECT_EQ(image.color(255), qRgb(0, 0, 0));
  CBitmapHolder page(CreateDibSection(Qel::CSize(2, 2), 32, 300, 300, nullptr, false));
  EXPECT_EQ(page.Get()->Image().dotsPerMeterX(), 11811);
  EXPECT_THROW(CreateDibSection(Qel::CSize(2, 2), 12, 300, 300, nullptr, false), Qel::CInternalError);
  // The holder already has a bitmap here, and attaching a second one must throw rather than
  // replace it.
  EXPECT_THROW(page.Attach(CreateDibSection(Qel::CSize(1, 1), 1, 96, 96, nullptr, true)), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
