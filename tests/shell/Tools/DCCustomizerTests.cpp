// The device-context customizer puts back what was changed through it and deletes what it was given.

#include "Tools/DCCustomizer.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// A pen that counts its deletions.
int g_deletedPens = 0;
class CCountedPen : public Wex::CPen {
public:
  CCountedPen() : CPen(Wex::PS_SOLID, 1, Wex::RGB(255, 0, 0)) {}
  // The destructor is reached through the base class when the customizer deletes the pen, and
  // counting here makes that visible.
  ~CCountedPen() override { ++g_deletedPens; }
};

struct CCanvas {
  std::unique_ptr<Wex::CDC> dc = Wex::CDC::CreateCompatibleDC();
};

// The customizer owns the pens it is given, so the test does not delete them. The count stays 0
// while the first is selected, becomes 1 when the second replaces it, and 2 when the customizer
// ends. The second pen must not be deleted when it is passed again, as it is still selected.
TEST(DCCustomizer, ASecondPenDeletesTheFirstAtOnceAndTheContextGetsItsOwnPenBack) {
  CCanvas c;
  Wex::HGDIOBJ own = c.dc->GetCurrentObject(Wex::OBJ_PEN);
  g_deletedPens = 0;
  {
    CDCCustomizer customizer(c.dc.get());
    auto* first = new CCountedPen;
    auto* second = new CCountedPen;
    customizer.SelectObject(first);
    EXPECT_EQ(g_deletedPens, 0);
    customizer.SelectObject(second);
    EXPECT_EQ(g_deletedPens, 1);
    EXPECT_EQ(c.dc->GetCurrentObject(Wex::OBJ_PEN), second);
    customizer.SelectObject(second);
    EXPECT_EQ(g_deletedPens, 1) << "the selected pen passed again is kept";
    // A stock object is shared and must survive the customizer. The checks at the end confirm that
    // it is still a brush and that the context has its default white brush back.
    customizer.SelectObject(Wex::GetStockObject(Wex::NULL_BRUSH));
  }
  EXPECT_EQ(g_deletedPens, 2);
  EXPECT_EQ(c.dc->GetCurrentObject(Wex::OBJ_PEN), own);
  EXPECT_EQ(c.dc->GetCurrentObject(Wex::OBJ_BRUSH), Wex::GetStockObject(Wex::WHITE_BRUSH));
  EXPECT_EQ(Wex::GetObjectType(Wex::GetStockObject(Wex::NULL_BRUSH)), Wex::OBJ_BRUSH);
}

// Offsets are added to the origin already set: (3, 4) plus (10, 0) and (0, 20) gives (13, 24). The
// text colour is changed twice, and saving it again at the second change would bring back (9, 9,
// 9) instead of (1, 1, 1).
TEST(DCCustomizer, OriginOffsetsAddUpAndColoursComeBackFromBeforeTheFirstChange) {
  CCanvas c;
  c.dc->SetViewportOrg(3, 4);
  c.dc->SetTextColor(Wex::RGB(1, 1, 1));
  c.dc->SetBkColor(Wex::RGB(2, 2, 2));
  c.dc->SetBkMode(Wex::OPAQUE);
  {
    CDCCustomizer customizer(c.dc.get());
    customizer.OffsetViewportOrg(10, 0);
    customizer.OffsetViewportOrg(0, 20);
    EXPECT_EQ(c.dc->GetViewportOrg(), Qel::CPoint(13, 24));
    customizer.SetTextColor(Wex::RGB(9, 9, 9));
    customizer.SetTextColor(Wex::RGB(8, 8, 8));
    customizer.SetBkColor(Wex::RGB(7, 7, 7));
    customizer.SetBkMode(Wex::TRANSPARENT);
  }
  EXPECT_EQ(c.dc->GetViewportOrg(), Qel::CPoint(3, 4));
  EXPECT_EQ(c.dc->GetTextColor(), Wex::RGB(1, 1, 1));
  EXPECT_EQ(c.dc->GetBkColor(), Wex::RGB(2, 2, 2));
  EXPECT_EQ(c.dc->GetBkMode(), Wex::OPAQUE);
}

// Restoring is limited to what was set through the customizer. If it saved and put back the whole
// state, the colour (4, 5, 6) would overwrite the later (7, 7, 7).
TEST(DCCustomizer, NothingChangedLeavesTheContextUntouched) {
  CCanvas c;
  c.dc->SetViewportOrg(5, 5);
  c.dc->SetTextColor(Wex::RGB(4, 5, 6));
  // Changed behind the customizer's back: it must not put anything back.
  {
    CDCCustomizer customizer(c.dc.get());
    c.dc->SetTextColor(Wex::RGB(7, 7, 7));
  }
  EXPECT_EQ(c.dc->GetTextColor(), Wex::RGB(7, 7, 7));
  EXPECT_EQ(c.dc->GetViewportOrg(), Qel::CPoint(5, 5));
}

}  // namespace

}  // namespace QV_FILE_NS
