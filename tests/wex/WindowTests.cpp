// Placement, z-order, showing, coordinates and painting through WM_PAINT.

#include "WexTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Keeps its position when moved, as an in-place edit does, and paints a frame.
class CFixedWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int paints = 0;
  std::vector<UINT> sizes;
  // Edits the caller's WINDOWPOS before it is applied, so the move is dropped while a new size in
  // the same call still goes through.
  LRESULT OnPosChanging(UINT, WPARAM, LPARAM lParam, bool&) {
    reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
    return 0;
  }
  // Notes the new width, the low word of lParam. Clearing handled lets the message go on to the
  // default processing as well.
  LRESULT OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
    sizes.push_back(LOWORD(WPARAM(lParam)));
    handled = false;
    return 0;
  }
  // Each paint makes its own brush, so it has to be deleted here once the fill is done.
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
                {MapMessage(WM_WINDOWPOSCHANGING, &CFixedWindow::OnPosChanging),
                 MapMessage(WM_SIZE, &CFixedWindow::OnSize), MapMessage(WM_PAINT, &CFixedWindow::OnPaint)})

TEST(WexWindow, SetWindowPosHonoursFlagsAndTheChangingHandler) {
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 300, 200), {}, WS_VISIBLE);
  CFixedWindow fixed;
  fixed.Create(parent, Qel::CRect(10, 10, 60, 40), {}, WS_VISIBLE);
  CWindow other;
  other.Create(parent, Qel::CRect(0, 0, 30, 30), {}, WS_VISIBLE);
  // The move to 100,100 is dropped by OnPosChanging, so 10,10 stays; the 80 by 50 size is applied
  // and WM_SIZE reports 80.
  fixed.SetWindowPos(nullptr, 100, 100, 80, 50, SWP_NOZORDER);
  EXPECT_EQ(fixed.GetSafeHwnd()->geometry(), QRect(10, 10, 80, 50)) << "the handler kept the position";
  ASSERT_FALSE(fixed.sizes.empty());
  EXPECT_EQ(fixed.sizes.back(), 80u);
  // With SWP_NOMOVE and SWP_NOSIZE the zeros are ignored and just the z-order is set. Qt lists
  // sibling widgets from the bottom up, so index 0 is the lowest.
  fixed.SetWindowPos(HwndBottom(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(parent.GetSafeHwnd()->children().indexOf(fixed.GetSafeHwnd()), 0) << "at the bottom of the z-order";
  fixed.SetWindowPos(HwndTop(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_FALSE(fixed.IsWindowVisible());
  EXPECT_FALSE(fixed.GetStyle() & WS_VISIBLE);
  // ShowWindow returns whether the window was visible before the call, hence false right after
  // SWP_HIDEWINDOW although the window is now shown.
  EXPECT_FALSE(fixed.ShowWindow(SW_SHOW));
  EXPECT_TRUE(fixed.GetStyle() & WS_VISIBLE);
  // The window has no border, so client 5,5 lies 5 pixels from its screen corner. Mapping back
  // must give the same point.
  Qel::CPoint p(5, 5);
  fixed.ClientToScreen(&p);
  Qel::CRect window = fixed.GetWindowRect();
  EXPECT_EQ(Qel::CPoint(window.left + 5, window.top + 5), p);
  fixed.ScreenToClient(&p);
  EXPECT_EQ(p, Qel::CPoint(5, 5));
  // The client rectangle 0,0,80,50 shifted by the child's position 10,10 gives 10,10,90,60 in the
  // parent.
  Qel::CRect inParent = fixed.GetClientRect();
  fixed.MapWindowPoints(parent, &inParent);
  EXPECT_EQ(inParent, Qel::CRect(10, 10, 90, 60));
  fixed.EnableWindow(false);
  EXPECT_TRUE(fixed.GetStyle() & WS_DISABLED);
  // Destroying the parent takes its children along, and their wrappers, still alive on the stack,
  // must no longer claim a window.
  parent.DestroyWindow();
  EXPECT_FALSE(fixed.IsWindow());
  EXPECT_FALSE(other.IsWindow());
}

TEST(WexWindow, SubclassingAHeldWidgetStepsTheHolderAsideUntilTheSubclassLetsGo) {
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 300, 200), {}, WS_VISIBLE);
  CFixedWindow holder;
  holder.Create(parent, Qel::CRect(10, 10, 60, 40), {}, WS_VISIBLE);
  HWND widget = holder.GetSafeHwnd();
  // Once over (released by Detach) and once again (released by going away while attached).
  for (const bool detach : {true, false}) {
    SCOPED_TRACE(detach ? "detach" : "destroyed");
    auto subclass = std::make_unique<CWindow>();
    ASSERT_TRUE(subclass->SubclassWindow(widget));
    EXPECT_EQ(CWindow::FromHandlePermanent(widget), subclass.get());
    // Noted before the resize, so that an unchanged count shows that no WM_SIZE reached the
    // holder.
    const size_t sizes = holder.sizes.size();
    // The width is 71 in the first round and 70 in the second. Both differ from the width before
    // (50, then 90), so a real resize takes place each time.
    subclass->SetWindowPos(nullptr, 100, 100, 70 + int(detach), 30, SWP_NOZORDER);
    EXPECT_EQ(widget->pos(), QPoint(100, 100)) << "the plain subclass does not keep the position";
    EXPECT_EQ(holder.sizes.size(), sizes) << "the holder hears nothing while stepped aside";
    if (detach) {
      EXPECT_EQ(subclass->UnsubclassWindow(), widget);
      EXPECT_FALSE(subclass->IsWindow());
    }
    // In the first round the subclass has already let go and an empty wrapper is destroyed; in the
    // second this destruction is itself the release. Either way the holder must be the registered
    // window again.
    subclass.reset();
    EXPECT_EQ(CWindow::FromHandlePermanent(widget), &holder);
    // Asks for 0,0 but expects 100,100, where the subclass left the widget: the holder's
    // OnPosChanging is back in force, and its OnSize hears the width 90.
    holder.SetWindowPos(nullptr, 0, 0, 90, 30, SWP_NOZORDER);
    EXPECT_EQ(widget->geometry(), QRect(100, 100, 90, 30)) << "the holder keeps the position again";
    ASSERT_FALSE(holder.sizes.empty());
    EXPECT_EQ(holder.sizes.back(), 90u);
  }
  // A holder that goes while stepped aside leaves the widget to the subclass, and to nobody after it.
  auto early = std::make_unique<CFixedWindow>();
  CWindow other;
  other.Create(parent, Qel::CRect(0, 0, 30, 30), {}, WS_VISIBLE);
  // Detach gives up the widget without destroying it, so that another wrapper can become its
  // holder.
  HWND second = other.Detach();
  early->Attach(second);
  CWindow late;
  late.SubclassWindow(second);
  // The holder goes first here, the reverse of the rounds above; its destruction must not take the
  // registration from the subclass.
  early.reset();
  EXPECT_EQ(CWindow::FromHandlePermanent(second), &late);
  // With the former holder gone there is nothing to hand the widget back to, so the lookup must
  // give null and not a dangling pointer.
  late.Detach();
  EXPECT_EQ(CWindow::FromHandlePermanent(second), nullptr);
  parent.DestroyWindow();
  EXPECT_FALSE(holder.IsWindow());
}

TEST(WexWindow, PaintingGoesThroughWmPaint) {
  CFixedWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 40, 30), {}, WS_VISIBLE);
  // grab() renders the widget before it returns, so the count and the picture can be checked at
  // once. Other paints may have come earlier, hence at least one. The pixel 20,15 is the middle of
  // the 40 by 30 window.
  const QImage shot = window.GetSafeHwnd()->grab().toImage();
  EXPECT_GE(window.paints, 1);
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(0, 0, 255));
  window.DestroyWindow();
}

// What a paint calls learns that a window paints (it may then run no events), whether the window paints through
// WM_PAINT or is a plain widget with a painter open, and learns it no longer once the paint is over.
class CAskingWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<bool> seen;
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&) {
    // Asked before the CPaintDC exists and again with it open: the answer must be true from the
    // start of the handler.
    seen.push_back(IsPainting());
    CPaintDC dc(this);
    seen.push_back(IsPainting());
    return 0;
  }
};
WEX_MESSAGE_MAP(CAskingWindow, CWindow, {MapMessage(WM_PAINT, &CAskingWindow::OnPaint)})

class CPlainWidget : public QWidget {
public:
  using QWidget::QWidget;
  std::vector<bool> seen;

protected:
  // No message map is involved here; the open QPainter is what marks the widget as painting.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    seen.push_back(IsPainting());
  }
};

TEST(WexWindow, WhatAPaintCallsKnowsThatAWindowPaints) {
  CWindow top;
  top.Create(nullptr, Qel::CRect(0, 0, 200, 100), {}, WS_VISIBLE);
  CAskingWindow asking;
  asking.Create(top, Qel::CRect(0, 0, 100, 100), {}, WS_VISIBLE);
  // Owned by its Qt parent, so it goes with the top window and needs no delete. It fills the right
  // half, beside the asking window.
  auto* plain = new CPlainWidget(top.GetSafeHwnd());
  plain->setGeometry(100, 0, 100, 100);
  plain->show();
  // repaint() may do nothing on a window not yet on screen, so the test waits first, then drops
  // the answers gathered while showing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top.GetSafeHwnd()));
  asking.seen.clear();
  plain->seen.clear();
  EXPECT_FALSE(IsPainting());
  // repaint() paints before it returns, so both lists are filled by the checks below, and
  // IsPainting() must be false again.
  asking.GetSafeHwnd()->repaint();
  plain->repaint();
  EXPECT_FALSE(IsPainting());
  // An empty list would pass the count of false answers without proving anything, so it is ruled
  // out first.
  ASSERT_FALSE(asking.seen.empty());
  EXPECT_EQ(std::count(asking.seen.begin(), asking.seen.end(), false), 0);
  ASSERT_FALSE(plain->seen.empty());
  EXPECT_EQ(std::count(plain->seen.begin(), plain->seen.end(), false), 0);
  top.DestroyWindow();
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
  // The rectangle sticks out 50 pixels past the right and bottom edges. It must be shifted inside
  // and not cut, so it keeps its size of 100 by 100.
  const Qel::CRect moved = AdjustRectToMonitor(
      Qel::CRect(screen.right - 50, screen.bottom - 50, screen.right + 50, screen.bottom + 50), parent);
  EXPECT_TRUE(screen.Contains(moved));
  EXPECT_EQ(moved.Size(), Qel::CSize(100, 100));
  parent.DestroyWindow();
}

// Qt may go on calling a hidden window the active one until another is activated; new windows must not take it for
// their owner.
TEST(WexWindow, AHiddenWindowIsNotTheActiveOne) {
  CFrameWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  window.GetSafeHwnd()->show();
  QApplication::setActiveWindow(window.GetSafeHwnd());
  EXPECT_EQ(CWindow::GetActiveWindow(), window.GetSafeHwnd());
  window.GetSafeHwnd()->hide();
  // Makes Qt name the hidden window as active again, so the null below has to come from
  // GetActiveWindow looking at visibility.
  QApplication::setActiveWindow(window.GetSafeHwnd());
  EXPECT_EQ(CWindow::GetActiveWindow(), nullptr);
  window.DestroyWindow();
}

// Notes the input messages it gets.
class CInputWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<UINT> got;
  // One handler serves all the mapped messages, so the list keeps their order of arrival across
  // kinds.
  LRESULT OnInput(UINT message, WPARAM, LPARAM, bool&) {
    got.push_back(message);
    return 0;
  }
};
WEX_MESSAGE_MAP(CInputWindow, CWindow,
                {MapMessage(WM_LBUTTONDOWN, &CInputWindow::OnInput), MapMessage(WM_LBUTTONUP, &CInputWindow::OnInput),
                 MapMessage(WM_LBUTTONDBLCLK, &CInputWindow::OnInput),
                 MapMessage(WM_MOUSEWHEEL, &CInputWindow::OnInput), MapMessage(WM_KEYDOWN, &CInputWindow::OnInput),
                 MapMessage(WM_CONTEXTMENU, &CInputWindow::OnInput)})

// A window within a disabled one (the owner a modal dialog disables) takes no clicks, wheel, keys or context menu,
// as a disabled window takes none: a double click on a row of the main window under a modal dialog opened that row.
// Enabled again, it takes them.
TEST(WexWindow, AWindowWithinADisabledOneTakesNoInput) {
  CWindow top;
  top.Create(nullptr, Qel::CRect(0, 0, 300, 200), {}, WS_VISIBLE);
  CInputWindow child;
  child.Create(top, Qel::CRect(10, 10, 100, 80), {}, WS_VISIBLE);
  QWidget* widget = child.GetSafeHwnd();
  // Sends one of each input event straight to the child. sendEvent returns after delivery, so the
  // list can be checked without running the event loop.
  const auto sendAll = [&] {
    const QPointF at(20, 20), global = widget->mapToGlobal(QPoint(20, 20));
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
      // Qt's buttons argument gives the state after the event, so a release carries no button
      // there while a press carries the left one.
      QMouseEvent mouse(type, at, global, Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(widget, &mouse);
    }
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &key);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), global.toPoint());
    QApplication::sendEvent(widget, &menu);
  };
  // Just the top window is disabled; the child itself is not touched, so its refusal must come
  // from the window around it.
  top.EnableWindow(false);
  sendAll();
  EXPECT_TRUE(child.got.empty()) << child.got.size() << " input messages reached a window within a disabled one";
  top.EnableWindow(true);
  sendAll();
  // The exact list shows that each event arrives once and in order, and that nothing held back
  // from the disabled pass is delivered later.
  EXPECT_EQ(child.got, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL, WM_KEYDOWN,
                                          WM_CONTEXTMENU}));
}

}  // namespace

}  // namespace QV_FILE_NS
