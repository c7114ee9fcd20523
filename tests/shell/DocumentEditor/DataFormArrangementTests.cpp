// The arrangement of a data form's controls: lines, pushes, growth of lines, insertion of a dragged group (sides,
// ties, form top, new line, packing), its feedback marker, new lines, scaling and spacing.

#include "DocumentEditor/VantoDataFormManager.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using Keys = Qel::CArray<int>;
using Rects = Qel::CArray<Qel::CRect>;

Qel::CRect ArrangedRect(const CVantoDataFormManager& manager, int key) { return manager.GetRect(key); }

TEST(DataFormArrangementTest, TouchingRectanglesAreTwoLinesAndOneUnitHigherIsOneLine) {
  // Growing the first pushes its line's bottom; the second follows only when it lies in a later line.
  CVantoDataFormManager touching({1, 2}, {{10, 10, 60, 40}, {100, 40, 150, 70}});
  touching.MoveControl(1, 0, 20, true);
  EXPECT_EQ(ArrangedRect(touching, 2), Qel::CRect(100, 60, 150, 90)) << "a later line moves by the line's growth";
  CVantoDataFormManager sharing({1, 2}, {{10, 10, 60, 40}, {100, 39, 150, 69}});
  sharing.MoveControl(1, 0, 20, true);
  EXPECT_EQ(ArrangedRect(sharing, 2), Qel::CRect(100, 39, 150, 69)) << "same line, not below it: stays";
}

TEST(DataFormArrangementTest, GrowingPushesRightNeighboursOnlyAsFarAsTheyWouldOverlap) {
  struct Case {
    int grow;
    int expectedLeftOfB;
    int expectedLeftOfC;
  };
  // b starts 50 right of a's right edge; c touches b.
  for (const Case& c : {Case{30, 110, 160}, Case{60, 120, 170}, Case{50, 110, 160}}) {
    CVantoDataFormManager m({1, 2, 3}, {{10, 10, 60, 40}, {110, 10, 160, 40}, {160, 10, 200, 40}});
    m.MoveControl(1, c.grow, 0, false);
    EXPECT_EQ(ArrangedRect(m, 2).left, c.expectedLeftOfB) << "growth " << c.grow;
    EXPECT_EQ(ArrangedRect(m, 3).left, c.expectedLeftOfC) << "growth " << c.grow;
    EXPECT_EQ(ArrangedRect(m, 1), Qel::CRect(10, 10, 60, 40)) << "without resizeSelf the control keeps its rectangle";
  }
}

TEST(DataFormArrangementTest, TheTallestControlOfALineMovesLaterLinesDownAndUp) {
  const Keys keys{1, 2, 3};
  const Rects rects{{10, 10, 60, 50}, {70, 10, 120, 30}, {10, 50, 60, 80}};
  CVantoDataFormManager down(keys, rects);
  down.MoveControl(1, 0, 30, true);
  EXPECT_EQ(ArrangedRect(down, 3), Qel::CRect(10, 80, 60, 110));
  EXPECT_EQ(ArrangedRect(down, 2), Qel::CRect(70, 10, 120, 30)) << "beside, not below: not pushed";
  CVantoDataFormManager up(keys, rects);
  up.MoveControl(1, 0, -30, true);
  EXPECT_EQ(ArrangedRect(up, 3), Qel::CRect(10, 30, 60, 60)) << "the line is 20 lower (the neighbour stays 20 high)";
  CVantoDataFormManager sideways(keys, rects);
  sideways.MoveControl(1, -30, 0, true);
  EXPECT_EQ(ArrangedRect(sideways, 2), Qel::CRect(70, 10, 120, 30)) << "a negative dx moves nothing sideways";
  Keys changed;
  Rects changedRects;
  sideways.GetChangedControls(changed, changedRects);
  EXPECT_EQ(changed, Keys{1});
}

TEST(DataFormArrangementTest, AnEmptyArrangementHasNoPlaceAndANewLineAtTheTop) {
  CVantoDataFormManager empty(Keys{}, Rects{});
  EXPECT_EQ(empty.InsertLine(-1, {0, 0, 50, 30}), Qel::CSize(10, 10));
  Qel::CPoint position(-7, -7);
  EXPECT_TRUE(empty.GetInsertionFeedback({}, {}, 20, 20, position).IsRectNull());
  EXPECT_EQ(position, Qel::CPoint(-7, -7));
  empty.InsertControls({}, {}, 20, 20);
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(DataFormArrangementTest, InsertLineOpensABandBelowTheLineOfTheAnchor) {
  CVantoDataFormManager m({1, 2, 3}, {{10, 10, 60, 40}, {70, 10, 120, 50}, {10, 50, 60, 80}});
  EXPECT_EQ(m.InsertLine(1, {0, 0, 80, 25}), Qel::CSize(10, 50));
  Keys keys;
  Rects rects;
  m.GetChangedControls(keys, rects);
  ASSERT_EQ(keys, Keys{3});
  EXPECT_EQ(rects[0], Qel::CRect(10, 75, 60, 105));
  EXPECT_EQ(m.InsertLine(-1, {0, 0, 80, 25}), Qel::CSize(10, 10)) << "each request starts from the original layout";
  keys.clear();
  rects.clear();
  m.GetChangedControls(keys, rects);
  EXPECT_EQ(keys, (Keys{1, 2, 3}));
}

// Three controls in a line and one below; the dragged control 4 lies far away in its own line.
class DataFormInsertionTest : public ::testing::Test {
protected:
  const Keys keys{1, 2, 3, 4};
  const Rects rects{{10, 10, 60, 40}, {60, 10, 110, 40}, {150, 10, 200, 40}, {10, 200, 40, 230}};
  CVantoDataFormManager m{keys, rects};
  const Rects dragged{{10, 200, 40, 230}};
};

TEST(DataFormArrangementTest, APointAboveTheFirstLinePutsTheGroupAtTheTopOfTheForm) {
  CVantoDataFormManager m({1, 2}, {{10, 30, 60, 60}, {10, 200, 40, 230}});
  const Rects dragged{{10, 200, 40, 230}};
  Qel::CPoint position;
  const Qel::CRect marker = m.GetInsertionFeedback({2}, dragged, 30, 5, position);
  EXPECT_EQ(position, Qel::CPoint(30, 10));
  EXPECT_EQ(marker, Qel::CRect(30, 3, 50, 7)) << "as wide as the group's visible part";
  m.InsertControls({2}, dragged, 30, 5);
  EXPECT_EQ(ArrangedRect(m, 2), Qel::CRect(30, 10, 60, 40));
  EXPECT_EQ(ArrangedRect(m, 1), Qel::CRect(10, 60, 60, 90)) << "everything moves down by the group's height";
}

TEST_F(DataFormInsertionTest, BelowTheLinesBottomLessTheSpacingIsANewLine) {
  Qel::CPoint position;
  // The first line ends at 40: y = 31 lies below 40 - 10.
  m.GetInsertionFeedback({4}, dragged, 20, 31, position);
  EXPECT_EQ(position, Qel::CPoint(20, 40));
  // y = 30 still belongs to the line: inside control 1, nearest to its bottom edge.
  m.GetInsertionFeedback({4}, dragged, 20, 30, position);
  EXPECT_EQ(position, Qel::CPoint(10, 40));
  m.InsertControls({4}, dragged, 20, 31);
  EXPECT_EQ(ArrangedRect(m, 4), Qel::CRect(20, 40, 50, 70));
}

TEST_F(DataFormInsertionTest, APointNearTheLeftEdgeOfAControlGoesBeforeItAtTheDropX) {
  Qel::CPoint position;
  const Qel::CRect marker = m.GetInsertionFeedback({4}, dragged, 152, 20, position);
  EXPECT_EQ(position, Qel::CPoint(152, 10));
  EXPECT_EQ(marker, Qel::CRect(145, 10, 149, 30));
  m.InsertControls({4}, dragged, 152, 20);
  EXPECT_EQ(ArrangedRect(m, 4), Qel::CRect(152, 10, 182, 40));
  EXPECT_EQ(ArrangedRect(m, 3).left, 182) << "the control moves right past the group";
}

TEST_F(DataFormInsertionTest, EqualDistancesLeftAndRightInsertBeforeTheRightOne) {
  // Visible right edge of 2 is 100, control 3 starts at 150: x = 125 is 25 from both.
  Qel::CPoint position;
  m.GetInsertionFeedback({4}, dragged, 125, 20, position);
  EXPECT_EQ(position, Qel::CPoint(125, 10)) << "before control 3, in the gap, not left of control 2";
  m.InsertControls({4}, dragged, 125, 20);
  EXPECT_EQ(ArrangedRect(m, 4), Qel::CRect(125, 10, 155, 40));
  EXPECT_EQ(ArrangedRect(m, 3), Qel::CRect(155, 10, 205, 40));
}

TEST(DataFormArrangementTest, EqualDistancesAboveAndBelowInsertAboveTheLowerOne) {
  // One line holding a tall control and, beside it, two stacked ones.
  CVantoDataFormManager m({1, 2, 3, 4},
                          {{10, 10, 60, 110}, {100, 10, 150, 40}, {100, 50, 150, 80}, {10, 300, 40, 330}});
  Qel::CPoint position;
  // Visible bottom of 2 is 30, control 3 starts at 50: y = 40 is 10 from both, nearer than the 20 to the left.
  m.GetInsertionFeedback({4}, {{10, 300, 40, 330}}, 160, 40, position);
  EXPECT_EQ(position, Qel::CPoint(100, 50)) << "above the lower control";
  // 15 from both is farther than the spacing: the group goes beside the control on the left instead.
  CVantoDataFormManager wider({1, 2, 3, 4},
                              {{10, 10, 60, 110}, {100, 10, 150, 40}, {100, 60, 150, 90}, {10, 300, 40, 330}});
  wider.GetInsertionFeedback({4}, {{10, 300, 40, 330}}, 160, 45, position);
  EXPECT_EQ(position, Qel::CPoint(160, 10));
}

TEST(DataFormArrangementTest, AGroupFromTwoLinesIsPackedWithoutTheGapBetweenThem) {
  CVantoDataFormManager m({1, 2, 3}, {{10, 10, 60, 40}, {10, 100, 40, 130}, {50, 170, 90, 200}});
  // 2 and 3 are dragged together; 40 units lie between their lines.
  m.InsertControls({2, 3}, {{10, 100, 40, 130}, {50, 170, 90, 200}}, 20, 31);
  EXPECT_EQ(ArrangedRect(m, 2), Qel::CRect(20, 40, 50, 70));
  EXPECT_EQ(ArrangedRect(m, 3), Qel::CRect(60, 70, 100, 100)) << "stacked at once, horizontal places kept";
}

TEST(DataFormArrangementTest, SpacingAndScalingRoundAsStated) {
  CVantoDataFormManager m({1}, {{15, 15, 40, 40}});
  EXPECT_EQ(CVantoDataFormManager(m, 3, 4).GetSpacing(), 8);
  EXPECT_EQ(CVantoDataFormManager(m, 1, 2).GetSpacing(), 5);
  EXPECT_EQ(ScaleRectByRational({15, 15, 40, 40}, 1, 2), Qel::CRect(8, 8, 20, 20));
  EXPECT_EQ(ScaleRectByRational({-15, 15, 40, 40}, 1, 2), Qel::CRect(-7, 8, 20, 20)) << "half up for negatives too";
  EXPECT_EQ(ArrangedRect(CVantoDataFormManager(m, 2, 4), 1), Qel::CRect(8, 8, 20, 20)) << "the fraction is reduced";
}

TEST(DataFormArrangementTest, TheLineBelowMovesOnceByTheGrowthOfItsLine) {
  CVantoDataFormManager m({1, 2, 3, 4}, {{0, 0, 50, 20}, {60, 0, 100, 20}, {0, 30, 50, 50}, {60, 30, 100, 50}});
  m.MoveControl(1, 10, 5, true);
  m.MoveControl(2, 0, 5, true);
  Keys keys;
  Rects rects;
  m.GetResult(keys, rects);
  ASSERT_EQ(keys, (Keys{1, 2, 3, 4}));
  EXPECT_EQ(rects[0], Qel::CRect(0, 0, 60, 25));
  EXPECT_EQ(rects[1], Qel::CRect(60, 0, 100, 25)) << "touching is far enough";
  EXPECT_EQ(rects[2], Qel::CRect(0, 35, 50, 55));
  EXPECT_EQ(rects[3], Qel::CRect(60, 35, 100, 55));
}

}  // namespace QV_FILE_NS
