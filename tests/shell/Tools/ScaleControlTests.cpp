/*
 * Drives a zoom button that is as high as a scroll bar: its text and width, its drop-down menu,
 * its placement and the commands it sends. The fixture joins a frame that is the control's host, a
 * view set as the frame's work area and a plain widget in the role of the scroll bar. Commands go
 * to the view, which records them, while text changes are reported to the frame with the new
 * width. That width is read through a static function and carries over from one control to the
 * next, so the tests compare widths instead of expecting fixed numbers.
 */
#include "Tools/ScaleControl.h"

#include "WexMenu.h"
#include "WexToolBarButtons.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>

namespace QV_FILE_NS {

namespace {

class CZoomView : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  void OnZoom(Wex::UINT id) { commands.push_back(id); }
  std::vector<Wex::UINT> commands;
};
// The range has to cover both the button's own command and the zoom commands of its menu, such as
// 40048.
WEX_MESSAGE_MAP(CZoomView, Wex::CWindow, {Wex::MapCommandRange(40000, 41000, &CZoomView::OnZoom)})

class CZoomFrame : public Wex::CFrameWindow, public IScaleControlHost {
public:
  // Records the request without laying anything out, so a test can count the reports.
  void SetChildExtent(Wex::CWindow* child, int extent) override { extents.push_back({child, extent}); }
  Wex::HWND GetScrollController(int bar) override { return bar == 1 ? scrollBar : nullptr; }
  std::vector<std::pair<Wex::CWindow*, int>> extents;
  Wex::HWND scrollBar = nullptr;
};

class ScaleControl : public testing::Test {
protected:
  void SetUp() override {
    frame.Create(nullptr, Qel::CRect(0, 0, 400, 300), {}, Wex::WS_OVERLAPPED | Wex::WS_VISIBLE);
    view.Create(frame, Qel::CRect(0, 0, 400, 280), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
    // The control is expected to take this window as the target of its commands.
    frame.SetWorkAreaWindow(&view);
    scrollBar = std::make_unique<QWidget>(frame.GetSafeHwnd());
    frame.scrollBar = scrollBar.get();
    ASSERT_TRUE(control.Create(frame, 0));
  }
  QToolButton* Button() {
    auto* bar = static_cast<QToolBar*>(control.GetToolBar().GetSafeHwnd());
    return qobject_cast<QToolButton*>(bar->widgetForAction(control.GetToolBar().GetButtonAction(0)));
  }
  // The press lands 3 pixels from the right edge, on the arrow of the split button; elsewhere it
  // would be an ordinary click. sendEvent delivers it at once, so the menu has come and gone when
  // this returns.
  void PressArrow() {
    QToolButton* button = Button();
    const QPointF point(button->width() - 3, button->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, point, button->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
  }
  int ButtonWidth() { return Wex::GetToolBarItemRect(control.GetToolBar(), 0).Width(); }

  CZoomFrame frame;
  CZoomView view;
  // The frame's widget is the Qt parent of this one. Members are destroyed in reverse order, so
  // the pointer deletes the widget before its parent could.
  std::unique_ptr<QWidget> scrollBar;
  CScaleControl control;
};

}  // namespace

TEST_F(ScaleControl, OneTextButtonWithArrowAsHighAsAScrollBar) {
  CScaleControlCtrl& bar = control.GetToolBar();
  ASSERT_EQ(bar.GetButtonCount(), 1);
  EXPECT_EQ(bar.GetItemID(0), CScaleControlCtrl::kScaleCommand);
  // The placeholder shown until SetScale is first called.
  EXPECT_EQ(bar.GetButtonText(CScaleControlCtrl::kScaleCommand), "-----");
  EXPECT_TRUE(bar.GetButtonAction(0)->isEnabled());
  EXPECT_FALSE(bar.GetButtonAction(0)->icon().isNull());
  EXPECT_EQ(Button()->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(Button()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(bar.CalcIdealSize().cy, Wex::GetSystemMetrics(Wex::SM_CYHSCROLL));
  EXPECT_EQ(Wex::GetToolBarItemRect(bar, 0).Height(), Wex::GetSystemMetrics(Wex::SM_CYHSCROLL));
  EXPECT_EQ(bar.GetCommandTarget(), &view);
  EXPECT_EQ(control.GetBandCount(), 1);
  EXPECT_EQ(control.GetBandChild(0), &bar);
}

TEST_F(ScaleControl, TextChangesRelayOutTheFrameWithTheSharedWidth) {
  // A new text must be reported exactly once and a repeated one not at all. The width follows the
  // text in both directions: 1600% is wider than 100%, 5% is narrower again, and 75% is wider than
  // 5%.
  const struct {
    const char* text;
    bool relayout;
    int widthOrder;  // compared with the width before: -1 narrower, 0 same, 1 wider
  } cases[] = {{"100%", true, 0},   {"100%", false, 0}, {"1600%", true, 1},
               {"1600%", false, 0}, {"5%", true, -1},   {"75%", true, 1}};
  int before = ButtonWidth();
  for (const auto& c : cases) {
    const size_t reports = frame.extents.size();
    control.SetScale(c.text);
    EXPECT_EQ(control.GetToolBar().GetButtonText(CScaleControlCtrl::kScaleCommand), c.text);
    const int width = ButtonWidth();
    if (!c.relayout) {
      EXPECT_EQ(frame.extents.size(), reports) << c.text << ": the same text changes nothing";
    } else {
      ASSERT_EQ(frame.extents.size(), reports + 1) << c.text;
      EXPECT_EQ(frame.extents.back().first, &control);
      EXPECT_EQ(frame.extents.back().second, width);
      EXPECT_EQ(CScaleControlCtrl::GetScaleButtonWidth(), width);
      if (c.widthOrder > 0) {
        EXPECT_GT(width, before) << c.text;
      } else if (c.widthOrder < 0) {
        EXPECT_LT(width, before) << c.text;
      }
    }
    // Each row is compared with the width its predecessor left, so the order of the rows matters.
    before = width;
  }
  // A control made later finds the width the last text needed; making it changes nothing.
  CScaleControl later;
  later.Create(frame, 0);
  EXPECT_EQ(CScaleControlCtrl::GetScaleButtonWidth(), before);
  // This is the text of the last row above, so the width must stay where that row left it.
  later.SetScale("75%");
  EXPECT_EQ(CScaleControlCtrl::GetScaleButtonWidth(), before);
}

TEST_F(ScaleControl, ClickSendsTheZoomCommandToTheView) {
  // Triggering the action is the same as clicking the main part of the button; no menu is
  // involved.
  control.GetToolBar().GetButtonAction(0)->trigger();
  EXPECT_EQ(view.commands, std::vector<Wex::UINT>{CScaleControlCtrl::kScaleCommand});
}

TEST_F(ScaleControl, DropDownWithoutAChoiceSendsNothing) {
  QStringList seen;
  // The driver takes the place of the user: it is given the filled menu and returns the chosen
  // action, or null for none. The previous driver is put back straight after the press, so other
  // tests do not inherit this one.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions()) seen << action->text();
    return nullptr;
  });
  PressArrow();
  Wex::SetPopupMenuDriver(previous);
  EXPECT_TRUE(view.commands.empty());
  // value(0) yields an empty string if no menu opened, so the check fails without reading past the
  // list.
  EXPECT_EQ(seen.value(0), "&25 %") << "the arrow opened the zoom menu";
}

TEST_F(ScaleControl, DropDownSendsTheChosenZoom) {
  // Picks the fourth entry, whose command the view must receive as 40048.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([](QMenu* menu) { return menu->actions().value(3); });
  PressArrow();
  Wex::SetPopupMenuDriver(previous);
  EXPECT_EQ(view.commands, std::vector<Wex::UINT>{40048});
}

TEST_F(ScaleControl, PlacementKeepsTheButtonInTheScrollBarRow) {
  // The button moves down by half its excess height and 3 pixels, but never past the bottom of the row that holds
  // it, where the zoom's text would be cut.
  QWidget* bar = control.GetToolBar().GetSafeHwnd();
  ASSERT_TRUE(bar->parentWidget());
  const int height = bar->height();
  ASSERT_GT(height, 0);
  // If the button is exactly as high as a scroll bar this is 0, and a bar asked for at the top
  // moves down by 3 pixels where the row has room.
  const int offset =
      (Wex::GetToolBarItemRect(control.GetToolBar(), 0).Height() - Wex::GetSystemMetrics(Wex::SM_CYHSCROLL)) / 2;
  // The last position already touches the bottom of the row, so the bar has to stay there.
  for (int top : {0, 10, bar->parentWidget()->height() - height}) {
    Wex::WINDOWPOS pos;
    pos.y = top;
    pos.cy = height;
    // The handler changes the structure in place through the pointer, as it would for a real move.
    control.GetToolBar().SendMessage(Wex::WM_WINDOWPOSCHANGING, 0, Wex::LPARAM(&pos));
    // If the row were lower than the bar, the bottom limit would be negative; the outer maximum
    // then holds the bar at 0.
    EXPECT_EQ(pos.y, std::max(0, std::min(top + offset + 3, bar->parentWidget()->height() - height))) << top;
    EXPECT_LE(pos.y + height, std::max(height, bar->parentWidget()->height())) << top;
    // The bar is also placed directly behind the scroll bar in the window order.
    EXPECT_EQ(pos.hwndInsertAfter, scrollBar.get());
  }
}

// A plain frame does not implement the host interface. Creation, text and width must work all the
// same; only the command target is missing.
TEST(ScaleControlOutsideABoxFrame, HasNoCommandTarget) {
  Wex::CFrameWindow plain;
  plain.Create(nullptr, Qel::CRect(0, 0, 200, 100), {}, Wex::WS_OVERLAPPED);
  CScaleControl control;
  ASSERT_TRUE(control.Create(plain, 0));
  EXPECT_EQ(control.GetToolBar().GetCommandTarget(), nullptr);
  control.SetScale("33%");
  EXPECT_EQ(control.GetToolBar().GetButtonText(CScaleControlCtrl::kScaleCommand), "33%");
  EXPECT_EQ(CScaleControlCtrl::GetScaleButtonWidth(), Wex::GetToolBarItemRect(control.GetToolBar(), 0).Width());
}

}  // namespace QV_FILE_NS
