// The box region: its outline and rectangle list kept in step, hit tests of edges and corners, adding and
// cutting rectangles.

#include "BoxViews/Boxes/BoxRegion.h"
#include "Region.h"

#include <gtest/gtest.h>

namespace {

using Qel::CPoint;
using Qel::CRect;
using Qel::CSize;

CRectList Stack(std::initializer_list<CRect> rects) {
  CRectList list;
  for (const CRect& r : rects) list.AppendRect(r);
  return list;
}

std::vector<CRect> Rects(const CBoxRegion& region) { return {region.GetRects().begin(), region.GetRects().end()}; }

TEST(BoxRegion, OutlineAndRectanglesRoundTrip) {
  const CBoxRegion rect(CRect(10, 10, 50, 30));
  EXPECT_EQ(rect.GetOutline(), (std::vector<int>{10, 10, 50, 30}));
  EXPECT_EQ(rect.GetBoundingRect(), CRect(10, 10, 50, 30));

  struct CCase {
    CRectList stack;
    std::vector<CPoint> vertices;
  };
  const CCase cases[] = {
      // A paragraph: shorter first line, full middle, shorter last line.
      {Stack({{30, 0, 100, 10}, {0, 10, 100, 20}, {0, 20, 60, 30}}),
       {{30, 0}, {100, 0}, {100, 20}, {60, 20}, {60, 30}, {0, 30}, {0, 10}, {30, 10}}},
      // Same left edge all the way down.
      {Stack({{0, 0, 50, 10}, {0, 10, 30, 20}}), {{0, 0}, {50, 0}, {50, 10}, {30, 10}, {30, 20}, {0, 20}}},
  };
  for (const CCase& c : cases) {
    const CBoxRegion region(c.stack);
    EXPECT_EQ(region.GetOutlineVertices(), c.vertices);
    EXPECT_EQ(region.GetRects(), c.stack);
    const CBoxRegion copied(region.GetRects());
    EXPECT_EQ(copied, region);
  }

  Image::CRegion engine;
  engine.SetRects({CRect(30, 0, 100, 10), CRect(0, 10, 100, 20)});
  EXPECT_EQ(Rects(CBoxRegion(engine)), (std::vector<CRect>{CRect(30, 0, 100, 10), CRect(0, 10, 100, 20)}));
  EXPECT_TRUE(CBoxRegion(Image::CRegion()).IsEmpty());
}

TEST(BoxRegion, HitTestsTellEdgesFromCorners) {
  const CBoxRegion region(CRect(10, 10, 50, 30));
  const CSize tolerance(3, 3);
  struct CCase {
    CPoint point;
    CBoxRegion::TPart part;
  };
  for (const CCase& c :
       {CCase{{50, 10}, CBoxRegion::RP_OtherDiagonalCorner}, CCase{{10, 10}, CBoxRegion::RP_MainDiagonalCorner},
        CCase{{51, 31}, CBoxRegion::RP_MainDiagonalCorner}, CCase{{9, 29}, CBoxRegion::RP_OtherDiagonalCorner},
        CCase{{30, 11}, CBoxRegion::RP_HorizontalEdge}, CCase{{48, 20}, CBoxRegion::RP_VerticalEdge},
        CCase{{30, 20}, CBoxRegion::RP_None}, CCase{{60, 20}, CBoxRegion::RP_None}})
    EXPECT_EQ(region.HitTest(c.point, tolerance), c.part) << c.point.x << "," << c.point.y;
  // Two parallel edges within reach: the nearer one wins.
  const CBoxRegion thin(CRect(0, 0, 40, 4));
  int horizontal, vertical;
  thin.FindNearestEdges(CPoint(20, 1), tolerance, horizontal, vertical);
  EXPECT_EQ(horizontal, 0);
  EXPECT_EQ(vertical, -1);
  EXPECT_EQ(CBoxRegion().HitTest(CPoint(0, 0), tolerance), CBoxRegion::RP_None);
}

TEST(BoxRegion, CutsKeepOneStackAndAddsGrowIt) {
  // Out of the middle of a band: everything right of the cut's left edge goes within its height.
  CBoxRegion region(CRect(0, 0, 100, 60));
  region.CutRect(CRect(40, 20, 60, 40));
  EXPECT_EQ(Rects(region), (std::vector<CRect>{CRect(0, 0, 100, 20), CRect(0, 20, 40, 40), CRect(0, 40, 100, 60)}));
  // A cut across the whole height would leave two pieces: nothing changes.
  CBoxRegion whole(CRect(0, 0, 100, 60));
  whole.CutRect(CRect(40, -10, 60, 70));
  EXPECT_EQ(Rects(whole), (std::vector<CRect>{CRect(0, 0, 100, 60)}));
  // A cut outside the area changes nothing; a cut of a whole band shortens the stack.
  whole.CutRect(CRect(200, 0, 300, 10));
  EXPECT_EQ(Rects(whole), (std::vector<CRect>{CRect(0, 0, 100, 60)}));
  whole.CutRect(CRect(-5, 50, 105, 70));
  EXPECT_EQ(Rects(whole), (std::vector<CRect>{CRect(0, 0, 100, 50)}));

  CBoxRegion grown(CRect(10, 10, 50, 30));
  grown.AddRect(CRect(20, 0, 40, 10));
  EXPECT_EQ(grown.GetOutlineVertices().front(), CPoint(20, 0));
  EXPECT_EQ(grown.GetBoundingRect(), CRect(10, 0, 50, 30));
  EXPECT_TRUE(grown.Contains(CPoint(25, 5)));
  EXPECT_FALSE(grown.Contains(CPoint(12, 5)));
}

}  // namespace
