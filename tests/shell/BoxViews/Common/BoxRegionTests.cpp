// The box region: its outline and rectangle list kept in step, hit tests of edges and corners, adding and
// cutting rectangles.

#include "BoxViews/Common/BoxRegion.h"
#include "Region.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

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

TEST(BoxRegion, EdgesMoveNoCloserThanThreePixelsToTheOppositeSide) {
  struct CCase {
    int edge;
    int to;
    CRect result;
    int shortfall;
  };
  // The rectangle (10, 10, 50, 30): edge 0 is the top, 1 the right side, 2 the bottom, 3 the left side.
  const CCase cases[] = {
      {0, 40, CRect(10, 27, 50, 30), 13}, {0, 5, CRect(10, 5, 50, 30), 0},   {1, 0, CRect(10, 10, 13, 30), 13},
      {1, 70, CRect(10, 10, 70, 30), 0},  {2, 0, CRect(10, 10, 50, 13), 13}, {3, 49, CRect(47, 10, 50, 30), 2},
  };
  for (const CCase& c : cases) {
    CBoxRegion region(CRect(10, 10, 50, 30));
    EXPECT_EQ(region.MoveEdge(c.edge, c.to), c.shortfall) << c.edge << " to " << c.to;
    EXPECT_EQ(Rects(region), std::vector<CRect>{c.result}) << c.edge << " to " << c.to;
    EXPECT_TRUE(region.IsValid());
  }
  // On a paragraph the step's top edge stops above the bottom it overlaps, and the area stays one stack.
  CBoxRegion paragraph(Stack({{30, 0, 100, 10}, {0, 10, 100, 20}}));
  EXPECT_EQ(paragraph.MoveEdge(4, 25), 8);
  EXPECT_EQ(Rects(paragraph), (std::vector<CRect>{CRect(30, 0, 100, 17), CRect(0, 17, 100, 20)}));
  EXPECT_THROW(paragraph.MoveEdge(6, 0), Qel::CInternalError);
}

TEST(BoxRegion, PartsMoveAnEdgeOrBothEdgesOfACorner) {
  const CSize tolerance(3, 3);
  struct CCase {
    CPoint from, to;
    CBoxRegion::TPart part;
    CRect result;
  };
  const CCase cases[] = {
      {{50, 10}, {45, 20}, CBoxRegion::RP_OtherDiagonalCorner, CRect(10, 20, 45, 30)},
      {{10, 30}, {0, 40}, CBoxRegion::RP_OtherDiagonalCorner, CRect(0, 10, 50, 40)},
      {{51, 31}, {5, 5}, CBoxRegion::RP_MainDiagonalCorner, CRect(10, 10, 13, 13)},
      {{30, 29}, {30, 60}, CBoxRegion::RP_HorizontalEdge, CRect(10, 10, 50, 60)},
      {{11, 20}, {-20, 20}, CBoxRegion::RP_VerticalEdge, CRect(-20, 10, 50, 30)},
      {{30, 20}, {0, 0}, CBoxRegion::RP_None, CRect(10, 10, 50, 30)},
  };
  for (const CCase& c : cases) {
    CBoxRegion region(CRect(10, 10, 50, 30));
    EXPECT_EQ(region.MovePart(c.from, tolerance, c.to), c.part) << c.from.x << "," << c.from.y;
    EXPECT_EQ(Rects(region), std::vector<CRect>{c.result}) << c.from.x << "," << c.from.y;
  }
  // The top-right corner of an L dragged down and left past its step: the top first stops 3 pixels above the
  // step (18 short), the side first reaches the point and the top then follows it (0 short): the side goes first,
  // and the L turns over.
  CBoxRegion corner(Stack({{0, 0, 100, 10}, {0, 10, 40, 30}}));
  EXPECT_EQ(corner.MovePart(CPoint(100, 0), tolerance, CPoint(30, 25)), CBoxRegion::RP_OtherDiagonalCorner);
  EXPECT_EQ(Rects(corner), (std::vector<CRect>{CRect(30, 10, 40, 25), CRect(0, 25, 40, 30)}));
  CBoxRegion heightFirst(Stack({{0, 0, 100, 10}, {0, 10, 40, 30}}));
  EXPECT_EQ(heightFirst.MoveEdge(0, 25), 18);
  EXPECT_TRUE(corner.IsValid());

  const CBoxRegion region(CRect(10, 10, 50, 30));
  EXPECT_EQ(region.GetHorizontalEdgeAt(CPoint(30, 29), tolerance), std::make_pair(CPoint(10, 30), CPoint(50, 30)));
  EXPECT_EQ(region.GetVerticalEdgeAt(CPoint(49, 20), tolerance), std::make_pair(CPoint(50, 10), CPoint(50, 30)));
  EXPECT_THROW(region.GetVerticalEdgeAt(CPoint(30, 20), tolerance), Qel::CInternalError);
  EXPECT_THROW(CBoxRegion().GetHorizontalEdgeAt(CPoint(0, 0), tolerance), Qel::CInternalError);
  EXPECT_TRUE(CBoxRegion().IsValid());
}

}  // namespace

}  // namespace QV_FILE_NS
