/*
 * Tests a scrolling view that shows content measured in 1/72 inch at a rational zoom, along with
 * the table of zoom presets and a few window helpers. A length in pixels is the length in layout
 * units × 96/72 × the zoom, and the fixture asserts the 96 pixels per inch. A zoom change only
 * marks the view for an update: the scroll sizes follow at the next idle update, so the order of
 * these calls matters. The zoom is read from a user setting on creation and written back on
 * closing, under a name that each view supplies.
 */
#include "Tools/ScaledView.h"
#include "Tools/WindowTools.h"
#include "TestSupport.h"

#include "QelSetup.h"
#include "WexApp.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>

namespace QV_FILE_NS {

namespace {

// An A4 form (595 × 842 points) in a 400 × 300 window.
class CTestView : public CScaledView {
public:
  explicit CTestView(Qel::CUnicodeString settingName = "ScaledViewScale") : m_settingName(std::move(settingName)) {}
  Qel::CSize GetContentSize() override { return {595, 842}; }
  void OnZoomChanged() override { ++zoomChanges; }
  Qel::CUnicodeString GetZoomSettingName() const override { return m_settingName; }
  int zoomChanges = 0;

private:
  Qel::CUnicodeString m_settingName;
};

class ScaledView : public testing::Test {
protected:
  void SetUp() override {
    // Creation reads the stored zoom, and a view closed by an earlier test may have left another
    // value, so it is reset to 1 first.
    Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "ScaledViewScale", "1");
    Create(view);
  }
  void TearDown() override { Wex::SetKeyStateProvider({}); }
  // Static, so that tests can also prepare views of their own besides the fixture's.
  static void Create(CTestView& v, Qel::CSize size = {400, 300}) {
    ASSERT_TRUE(v.Create(nullptr, Qel::CRect(Qel::CPoint(0, 0), size), {}, Wex::WS_VISIBLE));
    // The screen resolution every expectation below is computed for.
    ASSERT_EQ(v.GetSafeHwnd()->logicalDpiX(), 96);
    // The first idle update gives the view its scroll sizes; without it there would be nothing to
    // scroll.
    v.OnIdleUpdate();
  }
  void Key(int vk, bool ctrl = false) {
    // A key message does not say whether Ctrl is down. The view asks for the key state, so the
    // provider has to be in place while the message is handled.
    Wex::SetKeyStateProvider([ctrl](int key) { return ctrl && key == Wex::VK_CONTROL; });
    view.SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(vk), 1);
    Wex::SetKeyStateProvider({});
  }
  void Wheel(int delta, bool ctrl) {
    Qel::CPoint centre(100, 100);
    // Wheel messages carry screen coordinates, unlike other mouse messages.
    view.ClientToScreen(&centre);
    // The low word holds the key flags and the high word the signed distance, so -120 goes in as
    // its unsigned bit pattern.
    view.SendMessage(Wex::WM_MOUSEWHEEL, Wex::MAKEWPARAM(ctrl ? unsigned(Wex::MK_CONTROL) : 0u, unsigned(delta)),
                     Wex::MAKELPARAM(unsigned(centre.x), unsigned(centre.y)));
  }
  CTestView view;
};

}  // namespace

TEST_F(ScaledView, LayoutUnitsAndPixelsFollowTheZoom) {
  Qel::CPoint p(72, 72);
  view.LayoutToDevice(p);
  EXPECT_EQ(p, Qel::CPoint(96, 96));
  // 40111 is the zoom 8/6, so 72 units become 72 × 4/3 × 4/3 = 128 pixels. Negative coordinates
  // mirror the positive ones.
  view.SetZoomPreset(40111);
  p = Qel::CPoint(72, -72);
  view.LayoutToDevice(p);
  EXPECT_EQ(p, Qel::CPoint(128, -128));
  EXPECT_EQ(view.GetScreenDeviceScale(), Qel::rational(128, 72));

  view.SetZoomPreset(40113);
  // At zoom 1 a pixel is 3/4 of a layout unit. The results are rounded to the nearest whole number
  // with halves going up: 2 pixels are 1.5 and give 2, while -2 are -1.5 and give -1.
  const struct { int device, layout; } back[] = {{1, 1}, {2, 2}, {-2, -1}, {96, 72}, {-1, -1}};
  for (const auto& c : back) {
    Qel::CPoint q(c.device, 0);
    view.DeviceToLayout(q);
    EXPECT_EQ(q.x, c.layout) << c.device;
  }
  Qel::CRect r(0, 0, 72, 144);
  view.LayoutRectToDevice(r);
  EXPECT_EQ(r, Qel::CRect(0, 0, 96, 192));
  view.DeviceRectToLayout(r);
  EXPECT_EQ(r, Qel::CRect(0, 0, 72, 144));
}

TEST_F(ScaledView, PresetsAndStepsStopAtTheEnds) {
  // The third step repeats the second value, because 8/6 is the largest preset.
  const Qel::rational in[] = {{7, 6}, {8, 6}, {8, 6}};
  for (const Qel::rational& expected : in) {
    view.StepZoom(true);
    EXPECT_EQ(view.GetZoom(), expected);
  }
  view.SetZoomPreset(40113);
  const Qel::rational out[] = {{5, 6}, {4, 6}, {4, 6}};
  for (const Qel::rational& expected : out) {
    view.StepZoom(false);
    EXPECT_EQ(view.GetZoom(), expected);
  }
  // An identifier just past the table is treated as a programming error instead of being ignored.
  EXPECT_THROW(view.SetZoomPreset(40116), Qel::CInternalError);
}

TEST_F(ScaledView, SamePresetChangesNothing) {
  // Clears any pending update, so that the flag checked below can come only from the preset calls.
  view.OnIdleUpdate();
  const int before = view.zoomChanges;
  view.SetZoomPreset(40113);
  EXPECT_EQ(view.zoomChanges, before);
  EXPECT_FALSE(view.IsUpdatePending());
  view.SetZoomPreset(40114);
  EXPECT_EQ(view.zoomChanges, before + 1);
  EXPECT_TRUE(view.IsUpdatePending());
}

TEST_F(ScaledView, CtrlWheelZoomsPlainWheelScrolls) {
  // Starts at the largest preset, so the first wheel step has nowhere to go and the zoom must
  // stay.
  view.SetZoomPreset(40111);
  Wheel(120, true);
  EXPECT_EQ(view.GetZoom(), Qel::rational(8, 6));
  Wheel(-120, true);
  EXPECT_EQ(view.GetZoom(), Qel::rational(7, 6));
  view.SetZoomPreset(40115);
  Wheel(-120, true);
  EXPECT_EQ(view.GetZoom(), Qel::rational(4, 6));

  // Brings the scroll sizes in line with the zoom just set before the position is compared.
  view.OnIdleUpdate();
  const Qel::CPoint before = view.GetScrollPosition();
  Wheel(-120, false);
  EXPECT_EQ(view.GetZoom(), Qel::rational(4, 6));
  // One wheel notch, 120, scrolls by three lines and leaves the zoom alone.
  EXPECT_EQ(view.GetScrollPosition().y, before.y + 3 * view.GetScrollLine().cy);
}

TEST_F(ScaledView, PresetCommandsAreRoutedAndChecked) {
  EXPECT_TRUE(view.OnCmdMsg(40112, Wex::CN_COMMAND, nullptr));
  EXPECT_EQ(view.GetZoom(), Qel::rational(7, 6));
  // Every preset stays enabled, but only the one equal to the current zoom carries the check mark.
  for (Wex::UINT id = 40111; id <= 40115; ++id) {
    Wex::CCmdUI ui(id);
    EXPECT_TRUE(ui.DoUpdate(&view));
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_EQ(ui.GetCheck(), id == 40112 ? 1 : 0) << id;
  }
  // A hidden view disables its zoom commands.
  view.ShowWindow(Wex::SW_HIDE);
  Wex::CCmdUI hidden(40113);
  hidden.DoUpdate(&view);
  EXPECT_FALSE(hidden.IsEnabled());
}

TEST_F(ScaledView, IdleUpdateSetsScrollSizesFromTheContent) {
  EXPECT_EQ(view.GetScrollSize(), Qel::CSize(793, 1123));  // 595 × 4/3, 842 × 4/3
  // The bars that came with the content took room from the client; the next update measures it again.
  view.SetUpdatePending();
  view.OnIdleUpdate();
  const Qel::CRect client = view.GetClientRect();
  // One scroll line is a fifth of the client area in each direction, so it changes with the window
  // size.
  EXPECT_EQ(view.GetScrollLine(), Qel::CSize(client.Width() / 5, client.Height() / 5));
  view.SetZoomPreset(40115);
  EXPECT_EQ(view.GetScrollSize(), Qel::CSize(793, 1123));  // until the next idle update
  Wex::RunIdleUpdate();
  // At 4/6 the factor is 4/3 × 2/3 = 8/9: 595 gives 528.9, rounded to 529, and 842 gives 748.4,
  // rounded to 748.
  EXPECT_EQ(view.GetScrollSize(), Qel::CSize(529, 748));

  // A minimised window keeps its scroll sizes.
  view.GetSafeHwnd()->resize(0, 0);
  EXPECT_TRUE(view.IsUpdatePending());
  view.OnIdleUpdate();
  EXPECT_FALSE(view.IsUpdatePending());
  EXPECT_EQ(view.GetScrollSize(), Qel::CSize(529, 748));
}

TEST_F(ScaledView, KeysScrollWithinTheContent) {
  const Qel::CRect client = view.GetClientRect();
  // The furthest scroll position is the content size minus the client area, using the sizes at
  // zoom 1.
  const int maxY = 1123 - client.Height(), maxX = 793 - client.Width();
  Key(Wex::VK_NEXT);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, client.Height()));
  Key(Wex::VK_DOWN);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, client.Height() + client.Height() / 5));
  // Ctrl+End goes to the end in both directions, while Home on its own returns only to the left
  // edge and keeps the vertical position.
  Key(Wex::VK_END, true);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(maxX, maxY));
  Key(Wex::VK_NEXT);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(maxX, maxY));
  Key(Wex::VK_HOME);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, maxY));
  // With Ctrl, Page Down moves sideways by one client width, or less if the content ends sooner.
  Key(Wex::VK_NEXT, true);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(std::min(maxX, client.Width()), maxY));
  Key(Wex::VK_HOME, true);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, 0));
  Key(Wex::VK_UP);
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, 0));
}

TEST_F(ScaledView, ScrollRectIntoViewMovesLeastOrAlignsLongTargets) {
  const Qel::CRect client = view.GetClientRect();
  view.ScrollRectIntoView(Qel::CRect(10, 10, 20, 20));
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, 0));
  view.ScrollRectIntoView(Qel::CRect(10, 500, 20, 520));
  // The target lies below the visible part, so the view moves just far enough for its lower edge,
  // 520, to meet the bottom of the window.
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, 520 - client.Height()));
  // This target is 50 pixels taller than the window and cannot fit, so its top edge is aligned
  // instead.
  view.ScrollRectIntoView(Qel::CRect(300, 600, 310, 600 + client.Height() + 50));
  EXPECT_EQ(view.GetScrollPosition(), Qel::CPoint(0, 600));
}

TEST_F(ScaledView, ZoomIsKeptPerSettingName) {
  {
    CTestView field("FieldVerificationScale");
    Create(field);
    EXPECT_EQ(field.GetZoom(), Qel::rational(1));
    field.SetZoomPreset(40111);
    // Closing the window stores the zoom. The ratio is written in lowest terms, so 8/6 is read
    // back below as 4/3.
    field.DestroyWindow();
  }
  Qel::CUnicodeString text;
  ASSERT_TRUE(Qel::ReadSetupText(Qel::STT_User, "Shell\\FormLayout", "FieldVerificationScale", text));
  EXPECT_EQ(text, Qel::CUnicodeString("4/3"));
  CTestView again("FieldVerificationScale");
  Create(again);
  EXPECT_EQ(again.GetZoom(), Qel::rational(8, 6));
  EXPECT_EQ(view.GetZoom(), Qel::rational(1));  // another kind of view keeps its own
}

TEST_F(ScaledView, AStoredZoomIsKeptFromAnEighthToEightTimesAndStepsToTheNearestPreset) {
  // 72 layout units at 96 pixels per inch are 96 pixels times the zoom.
  const struct {
    // A stored ratio outside 1/8 to 8, zero, a negative one or unreadable text all give zoom 1.
    // From 196/204, about 0.96, stepping in goes to 1 and stepping out to 5/6, and 72 units take
    // 96 × 196/204 = 92 pixels. Beyond the presets a step never moves the wrong way: zooming in
    // from 3/2 stays at 3/2.
    const char* stored;
    Qel::rational zoom;
    int pixelsFor72;
    Qel::rational in, out;
  } cases[] = {
      {"1/8", {1, 8}, 12, {4, 6}, {1, 8}},
      {"3/2", {3, 2}, 144, {3, 2}, {8, 6}},
      // A ratio a fax page's two resolutions give: between the presets 1 and 5/6.
      {"196/204", {196, 204}, 92, {1}, {5, 6}},
      {"8", {8}, 768, {8}, {8, 6}},
      {"5/6", {5, 6}, 80, {1}, {4, 6}},
      {"1/9", {1}, 96, {7, 6}, {5, 6}},
      {"9", {1}, 96, {7, 6}, {5, 6}},
      {"2147483647/1", {1}, 96, {7, 6}, {5, 6}},
      {"0", {1}, 96, {7, 6}, {5, 6}},
      {"-1/2", {1}, 96, {7, 6}, {5, 6}},
      {"junk", {1}, 96, {7, 6}, {5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "GroupVerificationScale", c.stored);
    // Each direction needs a newly created view, since the step changes the zoom it started from.
    for (const bool in : {true, false}) {
      CTestView stored("GroupVerificationScale");
      Create(stored);
      EXPECT_EQ(stored.GetZoom(), c.zoom);
      Qel::CPoint p(72, 0);
      stored.LayoutToDevice(p);
      EXPECT_EQ(p.x, c.pixelsFor72);
      // A zoom that matches no preset has no command of its own, so 40113 is asked instead and
      // must be unchecked.
      Wex::CCmdUI ui(FindScalePresetKey(c.zoom) == Wex::UINT(-1) ? 40113 : FindScalePresetKey(c.zoom));
      ui.DoUpdate(&stored);
      EXPECT_EQ(ui.GetCheck(), FindScalePresetKey(c.zoom) == Wex::UINT(-1) ? 0 : 1) << "a preset only when one matches";
      stored.StepZoom(in);
      EXPECT_EQ(stored.GetZoom(), in ? c.in : c.out) << (in ? "in" : "out");
      // Closing writes back what it shows; the next case writes its own.
      stored.DestroyWindow();
      // Closing has replaced the stored text with the stepped zoom, and the second pass needs the
      // original text again.
      Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "GroupVerificationScale", c.stored);
    }
  }
}

TEST(WindowTools, KeyAndButtonState) {
  // Each key or button held adds one bit of its own. Ctrl with the right button gives 2 + 32 = 34,
  // and the other four together give 1, 4, 8 and 16. These are not the MK_ mouse flags, where Ctrl
  // is 8.
  const struct {
    std::set<int> down;
    uint32_t expected;
  } cases[] = {{{}, 0},
               {{Wex::VK_CONTROL, Wex::VK_RBUTTON}, 34},
               {{Wex::VK_SHIFT, Wex::VK_MENU, Wex::VK_LBUTTON, Wex::VK_MBUTTON}, 1 | 4 | 8 | 16}};
  for (const auto& c : cases) {
    Wex::SetKeyStateProvider([&c](int key) { return c.down.count(key) > 0; });
    EXPECT_EQ(GetKeyAndButtonState(), c.expected);
  }
  Wex::SetKeyStateProvider({});
}

TEST(WindowTools, HighBit) {
  // Setting the top bit of a 32-bit value twice gives the same result as setting it once.
  EXPECT_EQ(SetHighBit(5), 0x80000005u);
  EXPECT_EQ(SetHighBit(0x80000005u), 0x80000005u);
}

namespace {

class CCountingWindow : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
    ++paints;
    // Reports the message as not handled, so the normal painting still takes place after the
    // count.
    handled = false;
    return 0;
  }
  int paints = 0;
};

WEX_MESSAGE_MAP(CCountingWindow, Wex::CWindow, {Wex::MapMessage(Wex::WM_PAINT, &CCountingWindow::OnPaint)})

}  // namespace

TEST(WindowTools, RedrawPaintsAtOnce) {
  CCountingWindow window;
  ASSERT_TRUE(window.Create(nullptr, Qel::CRect(0, 0, 50, 50), {}, Wex::WS_VISIBLE));
  // The window must be on screen first, as a hidden one might not paint. Its first paints should
  // not be mistaken for the requested one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetSafeHwnd()));
  const int before = window.paints;
  RedrawClientArea(window);
  // No event loop runs between the call and this check, so a repaint that was merely queued would
  // not be counted.
  EXPECT_GT(window.paints, before);
}

TEST(ZoomPresetTableTest, EveryRowByIdByValueAndItsNeighbours) {
  // The identifiers run from the largest zoom to the smallest. The second ratio of a row is the
  // same value in other terms, such as 8/6 and 4/3, and must find the same row. At either end the
  // neighbour is the row itself.
  const struct {
    Wex::UINT id;
    Qel::rational ratio, reduced;
    Wex::UINT larger, smaller;
  } rows[] = {
      {40111, {8, 6}, {4, 3}, 40111, 40112}, {40112, {7, 6}, {14, 12}, 40111, 40113},
      {40113, {1}, {6, 6}, 40112, 40114},    {40114, {5, 6}, {10, 12}, 40113, 40115},
      {40115, {4, 6}, {2, 3}, 40114, 40115},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(FindScalePreset(r.id), r.ratio);
    EXPECT_EQ(FindScalePresetKey(r.ratio), r.id);
    EXPECT_EQ(FindScalePresetKey(r.reduced), r.id) << "compared by value";
    EXPECT_EQ(StepScalePreset(r.reduced, true), r.larger);
    EXPECT_EQ(StepScalePreset(r.reduced, false), r.smaller);
  }
  // Ratios of no row: an eighth (the smallest zoom the program shows elsewhere), eight times, and what a fax
  // page's resolutions give.
  for (const Qel::rational& none :
       {Qel::rational(1, 8), Qel::rational(8), Qel::rational(196, 204), Qel::rational(3, 4)}) {
    EXPECT_EQ(FindScalePresetKey(none), Wex::UINT(-1));
    // The table steps only from a ratio it contains and otherwise returns -1. Finding the nearest
    // preset for other ratios is left to the view's own StepZoom.
    EXPECT_EQ(StepScalePreset(none, true), Wex::UINT(-1));
    EXPECT_EQ(StepScalePreset(none, false), Wex::UINT(-1));
  }
}

TEST(ZoomPresetTableTest, LooksUpRatiosByIdAndIdsByValueAndStepsWithinTheTable) {
  EXPECT_EQ(FindScalePreset(40113), Qel::rational(1));
  EXPECT_EQ(FindScalePreset(40111), Qel::rational(4, 3));
  EXPECT_EQ(FindScalePreset(40115), Qel::rational(2, 3));
  // An unknown identifier does not throw here: it yields a ratio with numerator 0, which callers
  // can test for. SetZoomPreset raises its error for 40116 instead.
  for (Wex::UINT unknown : {40110u, 40116u, 0u, 0xFFFFFFFFu})
    EXPECT_EQ(FindScalePreset(unknown).Numerator(), 0) << unknown;
  EXPECT_EQ(FindScalePresetKey(Qel::rational(14, 12)), 40112u) << "matched by value";
  EXPECT_EQ(FindScalePresetKey(Qel::rational(3, 4)), Wex::UINT(-1));
  EXPECT_EQ(StepScalePreset(Qel::rational(4, 3), true), 40111u) << "no row above the first";
  EXPECT_EQ(StepScalePreset(Qel::rational(2, 3), false), 40115u) << "no row below the last";
  EXPECT_EQ(StepScalePreset(Qel::rational(1), true), 40112u);
  EXPECT_EQ(StepScalePreset(Qel::rational(1), false), 40114u);
  EXPECT_EQ(StepScalePreset(Qel::rational(3, 4), false), Wex::UINT(-1));
}

}  // namespace QV_FILE_NS
