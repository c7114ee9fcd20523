// The task comment band: its height from the font and the screen, and one line of text with the whole in the tip.

#include "Explorer/Base/TaskCommentBand.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {
namespace {

TEST(TaskCommentBand, ItsHeightHoldsOneLineOfTheFontAndNeverFallsBelow22) {
  struct Case {
    int points, dpi, height;
  };
  const Case cases[] = {
      {8, 96, 22},    // 11 + 6 = 17: the least height
      {12, 96, 22},   // 16 + 6 = 22
      {13, 96, 23},   // 17.33 rounds to 17
      {9, 144, 24},   // 18 + 6
      {11, 120, 24},  // 18.33 rounds to 18
      {-13, 96, 23},  // a font given by its character height counts the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " pt at " << c.dpi << " dpi");
    EXPECT_EQ(CTaskCommentBand::HeightFor(c.points, c.dpi), c.height);
  }
  // Halves go away from zero on both sides.
  EXPECT_EQ(CTaskCommentBand::RoundedDivide(5, 2), 3);
  EXPECT_EQ(CTaskCommentBand::RoundedDivide(-5, 2), -3);
  EXPECT_EQ(CTaskCommentBand::RoundedDivide(4, 3), 1);
}

TEST(TaskCommentBand, EveryKindOfLineBreakIsABlankOnTheBandAndCrLfInTheTip) {
  QWidget owner;
  owner.resize(400, 100);
  auto* band = new CTaskCommentBand(&owner);
  band->SetText(QStringLiteral("one\ntwo\r\nthree\rfour"));
  EXPECT_EQ(band->GetDisplayText(), QStringLiteral("one two three four"));
  EXPECT_EQ(band->GetTipText(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
  EXPECT_EQ(band->toolTip(), band->GetTipText());
  EXPECT_GE(band->height(), 22);
  // The close button keeps to the right edge and puts the band away.
  owner.show();
  band->show();
  band->resize(300, band->height());
  EXPECT_EQ(band->GetCloseButton()->geometry().right() + 1, 300 - 3);
  band->GetCloseButton()->click();
  EXPECT_TRUE(band->isHidden());
}

}  // namespace
}  // namespace QV_FILE_NS
