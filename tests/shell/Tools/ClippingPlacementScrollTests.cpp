// Clip region switcher, box placement at an anchor's corner, and the scroll that shows a rectangle.

#include "Tools/ClippingRegionSwitcher.h"
#include "Tools/RectAdjuster.h"
#include "Tools/ScrollTools.h"

#include "WexScrollFrame.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

struct CCanvas {
  std::unique_ptr<Wex::CBitmap> bitmap{Wex::CreateBitmap(100, 100)};
  std::unique_ptr<Wex::CDC> dc = Wex::CDC::CreateCompatibleDC();
  CCanvas() { dc->SelectObject(bitmap.get()); }
  // Returns the box around the clip region, or a box of -1 values when GetClipRgn does not report
  // a region with 1. A box cannot show a hole, so a region with a part cut out has to be probed
  // point by point.
  Qel::CRect ClipBox() const {
    Wex::CRgn region;
    Qel::CRect box;
    if (dc->GetClipRgn(&region) != 1) return Qel::CRect(-1, -1, -1, -1);
    region.GetRgnBox(&box);
    return box;
  }
};

TEST(ClippingRegionSwitcher, AContextWithoutClipRegionHasNoneAfterwards) {
  CCanvas c;
  {
    CClippingRegionSwitcher switcher(c.dc.get(), 10, 10, 50, 50, false);
    EXPECT_EQ(c.ClipBox(), Qel::CRect(10, 10, 50, 50));
    // Painting code in between selects a region of its own.
    Wex::CRgn other;
    other.CreateRectRgn(0, 0, 5, 5);
    // The destructor must bring back the state found at construction, here no clip region at all,
    // and not the region that happens to be selected at the end.
    c.dc->SelectClipRgn(&other);
  }
  Wex::CRgn none;
  EXPECT_EQ(c.dc->GetClipRgn(&none), 0);
}

// Each switcher puts back what it found, so the order of destruction matters: the inner one
// returns the clip to the box from 10 to 60, and the outer one then returns it to the box from 0
// to 80.
TEST(ClippingRegionSwitcher, NestedSwitchersRestoreInReverseOrder) {
  CCanvas c;
  Wex::CRgn start;
  start.CreateRectRgn(0, 0, 80, 80);
  c.dc->SelectClipRgn(&start);
  {
    CClippingRegionSwitcher outer(c.dc.get(), 10, 10, 60, 60, false);
    {
      // With true as the last argument the rectangle is cut out of the current clip instead of
      // replacing it: (25, 25) is lost, (15, 15) stays, and (65, 65) is still outside the outer
      // box.
      CClippingRegionSwitcher inner(c.dc.get(), 20, 20, 30, 30, true);
      Wex::CRgn now;
      c.dc->GetClipRgn(&now);
      EXPECT_FALSE(now.PtInRegion(25, 25));
      EXPECT_TRUE(now.PtInRegion(15, 15));
      EXPECT_FALSE(now.PtInRegion(65, 65));
    }
    EXPECT_EQ(c.ClipBox(), Qel::CRect(10, 10, 60, 60));
  }
  EXPECT_EQ(c.ClipBox(), Qel::CRect(0, 0, 80, 80));
}

TEST(ClippingRegionSwitcher, EarlyRestoreOnceAndNotTwice) {
  CCanvas c;
  CClippingRegionSwitcher switcher(c.dc.get(), 0, 0, 10, 10, false);
  switcher.RestoreClipping();
  Wex::CRgn none;
  EXPECT_EQ(c.dc->GetClipRgn(&none), 0);
  // A second explicit call is an error, but the destructor that runs afterwards has to accept that
  // the clip was already restored.
  EXPECT_THROW(switcher.RestoreClipping(), Qel::CInternalError);
}

// Corners are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right. The point must
// match one exactly, so (15, 15) in the middle of the anchor is refused.
TEST(RectAdjuster, CornerMustBeOneOfTheAnchors) {
  const Qel::CRect anchor(10, 10, 20, 20);
  EXPECT_EQ(CRectAdjuster({0, 0, 100, 100}, anchor, {20, 10}, {5, 5}).GetCorner(), 1);
  EXPECT_EQ(CRectAdjuster({0, 0, 100, 100}, anchor, {10, 20}, {5, 5}).GetCorner(), 2);
  EXPECT_THROW(CRectAdjuster({0, 0, 100, 100}, anchor, {15, 15}, {5, 5}), Qel::CInternalError);
}

// The box starts at the chosen corner and extends away from the anchor. In the second case it
// would run from 180 to 220, past the limit of 200, so it flips to 140 to 180. In the third a
// width of 190 fits on neither side of x = 30, so it ends at 200 and starts at 10. In the fourth
// the corner (180, 90) overflows on both axes, and the box is pushed back to (160, 80) without
// flipping.
TEST(RectAdjuster, PlacesFlipsAndPushesBack) {
  const Qel::CRect limits(0, 0, 200, 100);
  struct CCase {
    Qel::CRect anchor;
    int corner;
    Qel::CSize size;
    Qel::CRect expected;
    const char* what;
  };
  const auto cornerOf = [](const Qel::CRect& a, int corner) {
    return corner == 0   ? a.TopLeft()
           : corner == 1 ? Qel::CPoint(a.right, a.top)
           : corner == 2 ? Qel::CPoint(a.left, a.bottom)
                         : a.BottomRight();
  };
  const CCase cases[] = {
      {{50, 20, 60, 30}, 3, {40, 20}, {60, 30, 100, 50}, "fits below right"},
      {{150, 20, 180, 30}, 3, {40, 20}, {140, 30, 180, 50}, "flipped to the left of the corner"},
      {{20, 20, 30, 30}, 3, {190, 20}, {10, 30, 200, 50}, "fits on neither side: ends at the right limit"},
      {{150, 70, 180, 90}, 3, {40, 20}, {160, 80, 200, 100}, "both axes overflow: pushed back, not flipped"},
      {{50, 50, 60, 60}, 0, {40, 20}, {10, 30, 50, 50}, "above left"},
      {{10, 5, 20, 15}, 0, {40, 20}, {0, 0, 40, 20}, "no room above or left: both pushed against the limits"},
  };
  for (const CCase& c : cases) {
    Qel::CRect box;
    CRectAdjuster(limits, c.anchor, cornerOf(c.anchor, c.corner), c.size).MoveCorner(&box);
    EXPECT_EQ(box, c.expected) << c.what;
  }
}

// The offset is what has to be added to the view's position, worked out separately for each axis.
// A target from 190 to 230 needs 230 - 200 = 30. One wider than the view cannot fit, so one edge
// is chosen: from 150 to 300 the left edge gives 150 - 100 = 50, and from 50 to 180 the right edge
// gives 180 - 200 = -20, unless alignment asks for the left edge and gives -50.
TEST(ScrollTools, OffsetsThatBringTargetsIntoView) {
  const Qel::CRect view(100, 100, 200, 200);
  struct CCase {
    Qel::CRect target;
    bool align;
    Qel::CSize expected;
    const char* what;
  };
  const CCase cases[] = {
      {{120, 120, 150, 150}, false, {0, 0}, "fully visible"},
      {{120, 120, 150, 150}, true, {0, 0}, "fully visible, aligned or not"},
      {{80, 120, 110, 150}, false, {-20, 0}, "left of the view"},
      {{190, 120, 230, 150}, false, {30, 0}, "right of the view"},
      {{150, 120, 300, 150}, false, {50, 0}, "wider target with its left edge visible aligns the left edge"},
      {{50, 120, 180, 150}, false, {-20, 0}, "wider, right edge visible"},
      {{50, 120, 180, 150}, true, {-50, 0}, "aligned to the leading edge"},
      {{0, 120, 400, 150}, false, {-100, 0}, "covering the view, centre right of the view's: leading"},
      {{120, 300, 150, 420}, false, {0, 200}, "taller than the view and below it: its top comes in"},
  };
  for (const CCase& c : cases) EXPECT_EQ(CalcScrollToMakeVisible(view, c.target, c.align), c.expected) << c.what;
}

TEST(ScrollTools, ScrollToMakeVisibleMovesTheFramesPosition) {
  Wex::CScrollFrameWindow frame;
  frame.Create(nullptr, Qel::CRect(0, 0, 200, 150));
  frame.SetScrollSize(Qel::CSize(1000, 800));
  const Qel::CRect client = frame.GetClientRect();
  ScrollToMakeVisible(&frame, Qel::CRect(500, 20, 540, 40), false);
  // The scroll goes just far enough to bring the target's right edge to the client's right edge.
  // The client width is asked from the frame instead of assuming 200. Vertically the target is
  // visible already, so y stays 0.
  EXPECT_EQ(frame.GetScrollPosition(), Qel::CPoint(540 - client.right, 0));
  const Qel::CPoint before = frame.GetScrollPosition();
  // Targets are given in coordinates of the scrolled content, so the current position is added to
  // get one inside the view.
  ScrollToMakeVisible(&frame, Qel::CRect(before.x + 1, 1, before.x + 10, 10), false);
  EXPECT_EQ(frame.GetScrollPosition(), before) << "a visible target scrolls nothing";
  EXPECT_THROW(ScrollToMakeVisible(nullptr, Qel::CRect(), false), Qel::CInternalError);
  frame.DestroyWindow();
}

}  // namespace

}  // namespace QV_FILE_NS
