// Device contexts over QPainter: objects, text, clipping, raster operations, image lists.

#include "WexTestSupport.h"

#include "WexGdi.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Exercises the device context layer by painting into a small white bitmap and reading pixels
// back, so drawing is judged by what lands in the image. Each drawing test builds its own canvas:
// the bitmap is selected into a memory context on construction, and the displaced object is kept
// so that it can go back at the end. Measuring tests use the same canvas but read the rectangle
// that DrawText writes back. Tests that select their own pens, brushes or fonts put the old ones
// back before deleting theirs. The last two tests need no canvas and ask the system colours and
// fonts directly.
struct CCanvas {
  std::unique_ptr<CDC> dc = CDC::CreateCompatibleDC();
  HBITMAP bitmap = CreateBitmap(100, 60);
  HGDIOBJ previous = nullptr;
  CCanvas() {
    bitmap->Image().fill(Qt::white);
    previous = dc->SelectObject(static_cast<HGDIOBJ>(bitmap));
  }
  ~CCanvas() {
    // The bitmap leaves the context, and the context itself goes, before the bitmap is deleted, so
    // no context still has it selected at that moment.
    dc->SelectObject(previous);
    dc.reset();
    DeleteObject(bitmap);
  }
  QImage Image() const { return bitmap->Image(); }
  // The mask drops the alpha byte, so white compares as 0xFFFFFF and black as 0 whatever the image
  // keeps in its top byte.
  QRgb At(int x, int y) const { return bitmap->Image().pixel(x, y) & 0xFFFFFF; }
};

TEST(WexGdi, SelectObjectAnswersThePreviousObjectOfItsKind) {
  CCanvas c;
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ stockPen = c.dc->GetCurrentObject(OBJ_PEN);
  EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(c.dc->SelectObject(red), stockPen);
  EXPECT_EQ(c.dc->SelectObject(blue), red);
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  // Each kind of object has its own slot: the new brush displaces the default white brush, and the
  // blue pen stays selected.
  EXPECT_EQ(c.dc->SelectObject(brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(c.dc->GetCurrentObject(OBJ_PEN), blue);
  // Stock objects go back in before the deletes below, so neither the blue pen nor the brush is
  // deleted while selected.
  c.dc->SelectObject(stockPen);
  c.dc->SelectStockObject(WHITE_BRUSH);
  EXPECT_EQ(GetObjectType(red), OBJ_PEN);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))) << "stock objects survive being deleted";
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), OBJ_BRUSH);
}

TEST(WexGdi, SaveAndRestoreBringBackColoursOriginAndClip) {
  CCanvas c;
  c.dc->SetTextColor(RGB(1, 2, 3));
  // The answered level is what RestoreDC needs to find this state again; everything changed after
  // this line must be undone.
  const int level = c.dc->SaveDC();
  c.dc->SetTextColor(RGB(9, 9, 9));
  c.dc->SetViewportOrg(5, 6);
  c.dc->IntersectClipRect(0, 0, 10, 10);
  EXPECT_TRUE(c.dc->RestoreDC(level));
  EXPECT_EQ(c.dc->GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(c.dc->GetViewportOrg(), Qel::CPoint(0, 0));
  CRgn region;
  // An answer of 0 means that no clip is set, so the rectangle intersected after the save is gone.
  EXPECT_EQ(c.dc->GetClipRgn(&region), 0);
}

TEST(WexGdi, EndEllipsisFitsTheWidthAndCalcRectMeasures) {
  CCanvas c;
  const Qel::CUnicodeString text = "Scanned documents waiting for verification in the first station";
  Qel::CRect measure(0, 0, 0, 0);
  // With DT_CALCRECT nothing is drawn: the empty rectangle is grown to the text, and its zero
  // width is no limit for a single line.
  c.dc->DrawText(text, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_GT(measure.Width(), 100);
  EXPECT_EQ(measure.Height(), c.dc->GetTextHeight());
  // With an end ellipsis the incoming width is a limit, so the measured text may be narrower but
  // never wider, even at 20 pixels.
  for (int width : {20, 60, 99}) {
    Qel::CRect r(0, 0, width, 0);
    c.dc->DrawText(text, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_LE(r.Width(), width) << width;
  }
  // Drawn, the elided text leaves the area right of the rectangle untouched.
  Qel::CRect box(0, 0, 60, 20);
  c.dc->SetBkMode(TRANSPARENT);
  c.dc->DrawText(text, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  bool inked = false;
  // The canvas is 100 pixels wide and the box ends at 60, so columns 60 to 99 must all still be
  // white.
  for (int y = 0; y < 20; ++y)
    for (int x = 60; x < 100; ++x) EXPECT_EQ(c.At(x, y), 0xFFFFFFu) << x << "," << y;
  for (int y = 0; y < 20 && !inked; ++y)
    for (int x = 0; x < 60; ++x) inked = inked || c.At(x, y) != 0xFFFFFF;
  EXPECT_TRUE(inked);
}

TEST(WexGdi, WordBreakWrapsAndPrefixesAreStripped) {
  CCanvas c;
  Qel::CRect one(0, 0, 1000, 0), wrapped(0, 0, 50, 0);
  // DrawText answers the height of the text, so this is the height of one line, used as the unit
  // for the wrapped text below.
  const int line = c.dc->DrawText("&Open the batch", &one, DT_CALCRECT);
  // The single ampersand marks a prefix and takes no room, so the width equals that of the text
  // without it.
  EXPECT_EQ(one.Width(), c.dc->GetTextExtent("Open the batch").cx);
  const int lines = c.dc->DrawText("Open the batch and verify", &wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(lines, line);
  // Wrapped text is a whole number of lines high: with 15 pixels a line, three lines give 45 and
  // leave no remainder.
  EXPECT_EQ(lines % line, 0);
  Qel::CRect amp(0, 0, 1000, 0);
  // A doubled ampersand stands for one visible ampersand, so only one of the two counts in the
  // width.
  c.dc->DrawText("A&&B", &amp, DT_CALCRECT);
  EXPECT_EQ(amp.Width(), c.dc->GetTextExtent("A&B").cx);
}

TEST(WexGdi, ALineMeasuredAsFittingIsNeverWrapped) {
  // Measured widths are whole pixels while the layout works with fractions: a word measured to the rounded-down
  // width used to break inside ("Sende r").
  CCanvas c;
  int checked = 0;
  for (const int pixels : {11, 12, 13, 15, 17}) {
    LOGFONT lf;
    // A negative height asks for the size of the characters themselves in pixels, so 11 becomes
    // -11.
    lf.lfHeight = -pixels;
    lf.lfFaceName = "Arial";
    CFont font(lf);
    CFont* old = c.dc->SelectObject(&font);
    for (const char* word : {"Sender", "City", "Invoice number", "Amount", "Date of birth", "Wwwi", "Iiilll"}) {
      Qel::CRect measured(0, 0, 0, 0);
      const int single = c.dc->DrawText(word, &measured, DT_CALCRECT | DT_NOPREFIX);
      // The measured width goes straight back in as the wrapping limit, the tightest rectangle
      // that must still hold the text on one line.
      Qel::CRect wrapped(0, 0, measured.Width(), 0);
      EXPECT_EQ(c.dc->DrawText(word, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX), single)
          << word << " at " << pixels << " pixels";
      ++checked;
    }
    // The old font is selected again before this pass ends, because the local font object is
    // destroyed with it.
    c.dc->SelectObject(old);
  }
  // Five sizes times seven texts make 35, which proves that the loops really ran.
  EXPECT_EQ(checked, 35);
}

TEST(WexGdi, ClipRegionsNestAndRestore) {
  CCanvas c;
  CRgn none;
  EXPECT_EQ(c.dc->GetClipRgn(&none), 0);
  EXPECT_EQ(c.dc->IntersectClipRect(10, 10, 50, 50), SIMPLEREGION);
  CRgn outer;
  // The region receives a copy of the clip as it is now; the hole cut next does not reach it,
  // which the later restore relies on.
  EXPECT_EQ(c.dc->GetClipRgn(&outer), 1);
  // A rectangle with a hole can no longer be described by one rectangle, so the answer changes
  // from simple to complex.
  EXPECT_EQ(c.dc->ExcludeClipRect(20, 20, 30, 30), COMPLEXREGION);
  // The fill covers the whole canvas, so the clip alone decides which pixels turn black.
  c.dc->FillSolidRect(Qel::CRect(0, 0, 100, 60), RGB(0, 0, 0));
  EXPECT_EQ(c.At(5, 5), 0xFFFFFFu) << "outside the outer clip";
  EXPECT_EQ(c.At(15, 15), 0u) << "inside";
  EXPECT_EQ(c.At(25, 25), 0xFFFFFFu) << "excluded";
  // Putting the saved region back restores exactly the outer clip.
  c.dc->SelectClipRgn(&outer);
  c.dc->FillSolidRect(Qel::CRect(0, 0, 100, 60), RGB(255, 0, 0));
  EXPECT_EQ(qRed(c.Image().pixel(25, 25)), 255) << "the excluded hole is part of the outer clip again";
  EXPECT_EQ(c.At(5, 5), 0xFFFFFFu) << "outside the outer clip still";
  // A null region removes the clip altogether, after which GetClipRgn answers 0 again.
  c.dc->SelectClipRgn(nullptr);
  EXPECT_EQ(c.dc->GetClipRgn(&none), 0);
  // Clip rectangles are logical: the origin moves them.
  c.dc->SetViewportOrg(40, 0);
  // Logical 0 to 10 with the origin at 40 becomes 40 to 50 in the region read back, which is in
  // device coordinates.
  c.dc->IntersectClipRect(0, 0, 10, 10);
  CRgn shifted;
  c.dc->GetClipRgn(&shifted);
  Qel::CRect box;
  EXPECT_EQ(shifted.GetRgnBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, Qel::CRect(40, 0, 50, 10));
}

TEST(WexGdi, XorDrawingTwiceLeavesThePictureAsItWas) {
  CCanvas c;
  c.dc->FillSolidRect(Qel::CRect(0, 0, 50, 60), RGB(30, 60, 90));
  const QImage before = c.Image().copy();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = c.dc->SelectObject(pen);
  // Without an interior brush only the outline is combined with the picture.
  c.dc->SelectStockObject(NULL_BRUSH);
  c.dc->SetROP2(R2_XORPEN);
  // The outline crosses from the filled half into the white one, so undoing it is checked over
  // both backgrounds.
  c.dc->Rectangle(5, 5, 70, 40);
  EXPECT_NE(c.Image(), before);
  // XOR with 255 flips every bit, which equals subtracting from 255: 30, 60, 90 become 225, 195,
  // 165.
  EXPECT_EQ(c.Image().pixelColor(5, 20), QColor(255 - 30, 255 - 60, 255 - 90)) << "white XOR the fill";
  c.dc->Rectangle(5, 5, 70, 40);
  EXPECT_EQ(c.Image(), before);
  // A focus rectangle is drawn by inversion as well, so drawing it a second time must erase it.
  c.dc->DrawFocusRect(Qel::CRect(2, 2, 40, 30));
  c.dc->DrawFocusRect(Qel::CRect(2, 2, 40, 30));
  EXPECT_EQ(c.Image(), before);
  c.dc->SelectObject(old);
  DeleteObject(pen);
}

TEST(WexGdi, RectangleAndLinesUseWindowsPixelRules) {
  CCanvas c;
  c.dc->SelectStockObject(BLACK_BRUSH);
  // The right and bottom edges are exclusive: 10 to 20 covers pixels 10 to 19.
  c.dc->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(c.At(10, 10), 0u);
  EXPECT_EQ(c.At(19, 19), 0u);
  EXPECT_EQ(c.At(20, 20), 0xFFFFFFu);
  c.dc->MoveTo(30, 5);
  c.dc->LineTo(40, 5);
  EXPECT_EQ(c.At(30, 5), 0u);
  EXPECT_EQ(c.At(39, 5), 0u);
  EXPECT_EQ(c.At(40, 5), 0xFFFFFFu) << "the end point is not drawn";
  const Qel::CPoint triangle[] = {{50, 10}, {70, 10}, {60, 30}};
  c.dc->Polygon(triangle, 3);
  // At height 15 the triangle spans roughly 53 to 67, so this pixel lies inside it and shows the
  // brush, not the outline.
  EXPECT_EQ(c.At(60, 15), 0u);
}

TEST(WexGdi, BitBltCopiesAndXors) {
  CCanvas target;
  auto source = CDC::CreateCompatibleDC();
  HBITMAP pattern = CreateBitmap(10, 10);
  pattern->Image().fill(QColor(255, 0, 0));
  HGDIOBJ old = source->SelectObject(static_cast<HGDIOBJ>(pattern));
  target.dc->BitBlt(0, 0, 10, 10, source.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(qRed(target.Image().pixel(5, 5)), 255);
  EXPECT_EQ(qGreen(target.Image().pixel(5, 5)), 0);
  // The target already holds the red copied above, and red XOR red is 0, which is black.
  target.dc->BitBlt(0, 0, 10, 10, source.get(), 0, 0, SRCINVERT);
  EXPECT_EQ(target.At(5, 5), 0u);
  source->SelectObject(old);
  DeleteObject(pattern);
}

TEST(WexGdi, ImageListsCutStripsHonourMasksAndBlendSelection) {
  HBITMAP strip = CreateBitmap(48, 16);
  strip->Image().fill(QColor(0, 0, 255));
  HBITMAP mask = CreateBitmap(48, 16);
  mask->Image().fill(Qt::black);
  // White in the mask means transparent. Column 16 of the strip is the first column of the second
  // image, so only that image gets a see-through edge.
  for (int y = 0; y < 16; ++y) mask->Image().setPixel(16, y, qRgb(255, 255, 255));
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
  // Add answers the index of the first image it cut; a strip of 48 pixels at 16 each yields three.
  EXPECT_EQ(list.Add(strip, mask), 0);
  EXPECT_EQ(list.GetImageCount(), 3);
  EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 3)), 0);
  EXPECT_EQ(qAlpha(list.GetImage(1).pixel(1, 3)), 255);
  CCanvas c;
  list.Draw(c.dc.get(), 1, Qel::CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu) << "masked pixel stays";
  EXPECT_EQ(qBlue(c.Image().pixel(1, 0)), 255);
  // Drawn at 20, clear of the first drawing, so the pixel read at 25, 5 is column 5 of an
  // otherwise plain blue image.
  list.Draw(c.dc.get(), 0, Qel::CPoint(20, 0), ILD_SELECTED);
  const QColor blended = c.Image().pixelColor(25, 5);
  EXPECT_NE(blended, QColor(0, 0, 255)) << "selected images are blended with the highlight";
  HICON icon = list.GetIcon(2);
  EXPECT_EQ(GetIconSize(icon), Qel::CSize(16, 16));
  DestroyIcon(icon);
  DeleteObject(strip);
  DeleteObject(mask);
}

TEST(WexGdi, SystemColoursComeFromThePalette) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), FromQColor(QApplication::palette().color(QPalette::Base)));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), FromQColor(QApplication::palette().color(QPalette::Highlight)));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE)->GetColor(), GetSysColor(COLOR_BTNFACE));
  // Metrics depend on the style and the screen, so only their being positive can be checked.
  EXPECT_GT(GetSystemMetrics(SM_CYHSCROLL), 0);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(WexGdi, FontsFromLogFontsKeepTheirHeightAndStyle) {
  LOGFONT lf;
  lf.lfHeight = -24;
  lf.lfWeight = FW_BOLD;
  lf.lfUnderline = true;
  lf.lfFaceName = "Arial";
  HFONT font = CreateFontIndirect(lf);
  EXPECT_EQ(font->GetQFont().pixelSize(), 24);
  EXPECT_TRUE(font->GetQFont().bold());
  EXPECT_TRUE(font->GetQFont().underline());
  EXPECT_FALSE(font->GetQFont().italic());
  // The font keeps the negative height it was given, although its pixel size is the positive 24.
  EXPECT_EQ(font->GetLogFont().lfHeight, -24);
  DeleteObject(font);
}

}  // namespace

}  // namespace QV_FILE_NS
