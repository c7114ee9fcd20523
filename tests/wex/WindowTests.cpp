// Placement, z-order, showing, coordinates and painting through WM_PAINT.

#include "WexTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace Wex;

namespace {

// Keeps its position when moved, as an in-place edit does, and paints a frame.
class CFixedWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int paints = 0;
  std::vector<UINT> sizes;
  LRESULT OnPosChanging(UINT, WPARAM, LPARAM lParam, bool&) {
    reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
    return 0;
  }
  LRESULT OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
    sizes.push_back(LOWORD(WPARAM(lParam)));
    handled = false;
    return 0;
  }
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&) {
    ++paints;
    CPaintDC dc(this);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    dc.FillRect(GetClientRect(), brush);
    DeleteObject(brush);
    return 0;
  }
};
WEX_MESSAGE_MAP(CFixedWindow, CWindow,
                {MapMessage(WM_WINDOWPOSCHANGING, &CFixedWindow::OnPosChanging), MapMessage(WM_SIZE, &CFixedWindow::OnSize),
                 MapMessage(WM_PAINT, &CFixedWindow::OnPaint)})

TEST(WexWindow, SetWindowPosHonoursFlagsAndTheChangingHandler) {
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 300, 200), {}, WS_VISIBLE);
  CFixedWindow fixed;
  fixed.Create(parent, Qel::CRect(10, 10, 60, 40), {}, WS_VISIBLE);
  CWindow other;
  other.Create(parent, Qel::CRect(0, 0, 30, 30), {}, WS_VISIBLE);
  fixed.SetWindowPos(nullptr, 100, 100, 80, 50, SWP_NOZORDER);
  EXPECT_EQ(fixed.GetSafeHwnd()->geometry(), QRect(10, 10, 80, 50)) << "the handler kept the position";
  ASSERT_FALSE(fixed.sizes.empty());
  EXPECT_EQ(fixed.sizes.back(), 80u);
  fixed.SetWindowPos(HwndBottom(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(parent.GetSafeHwnd()->children().indexOf(fixed.GetSafeHwnd()), 0) << "at the bottom of the z-order";
  fixed.SetWindowPos(HwndTop(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_FALSE(fixed.IsWindowVisible());
  EXPECT_FALSE(fixed.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(fixed.ShowWindow(SW_SHOW));
  EXPECT_TRUE(fixed.GetStyle() & WS_VISIBLE);
  Qel::CPoint p(5, 5);
  fixed.ClientToScreen(&p);
  Qel::CRect window = fixed.GetWindowRect();
  EXPECT_EQ(Qel::CPoint(window.left + 5, window.top + 5), p);
  fixed.ScreenToClient(&p);
  EXPECT_EQ(p, Qel::CPoint(5, 5));
  Qel::CRect inParent = fixed.GetClientRect();
  fixed.MapWindowPoints(parent, &inParent);
  EXPECT_EQ(inParent, Qel::CRect(10, 10, 90, 60));
  fixed.EnableWindow(false);
  EXPECT_TRUE(fixed.GetStyle() & WS_DISABLED);
  parent.DestroyWindow();
  EXPECT_FALSE(fixed.IsWindow());
  EXPECT_FALSE(other.IsWindow());
}

TEST(WexWindow, PaintingGoesThroughWmPaint) {
  CFixedWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 40, 30), {}, WS_VISIBLE);
  const QImage shot = window.GetSafeHwnd()->grab().toImage();
  EXPECT_GE(window.paints, 1);
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(0, 0, 255));
  window.DestroyWindow();
}

TEST(WexWindow, TextIdsAndMonitors) {
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  CEdit edit;
  edit.Create(parent, Qel::CRect(0, 0, 100, 20), "abc", 0, 0, 1234);
  EXPECT_EQ(edit.GetDlgCtrlID(), 1234u);
  EXPECT_EQ(parent.GetDlgItem(1234), edit.GetSafeHwnd());
  EXPECT_EQ(edit.GetWindowTextLength(), 3);
  EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH), 3);
  EXPECT_EQ(edit.GetTopLevelParent(), parent.GetSafeHwnd());
  const Qel::CRect screen = GetMonitorScreenRect(parent);
  EXPECT_FALSE(screen.IsRectEmpty());
  const Qel::CRect moved = AdjustRectToMonitor(Qel::CRect(screen.right - 50, screen.bottom - 50, screen.right + 50, screen.bottom + 50), parent);
  EXPECT_TRUE(screen.Contains(moved));
  EXPECT_EQ(moved.Size(), Qel::CSize(100, 100));
  parent.DestroyWindow();
}

}  // namespace
