/*
 * Turns the zoom and the window's resolution into a cached device scale, which the layout/device
 * conversions read and from which the scroll range is set. A zoom picked by command or wheel goes
 * through SetZoomPreset to ResetScaleCache, which empties the cached scales, tells the derived
 * view and marks an update; the next OnIdleUpdate then sets the scroll size anew. OnCreate loads
 * the zoom and OnDestroy stores it. Unless CalcDeviceScale is overridden, the scales need an
 * existing window, so conversions must wait for it.
 */
#include "ScaledView.h"

#include "QelSetup.h"
#include "WexApp.h"

#include <array>

namespace {

constexpr Wex::UINT kWmSettingChange = 0x001A;
constexpr const char* kZoomSection = "Shell\\FormLayout";

// The ids in the table must fill the range ID_ZOOM_PRESET_FIRST to ID_ZOOM_PRESET_LAST without a
// gap: OnCmdMsg hands the ids of that range to GetPresetZoom, which raises an internal error for
// one it cannot find.
struct CZoomPreset {
  Wex::UINT commandId;
  int numerator;
  int denominator;
};

// Largest first: zooming in moves up the table.
constexpr std::array<CZoomPreset, 5> kPresets{{
    {40111, 8, 6},
    {40112, 7, 6},
    {40113, 1, 1},
    {40114, 5, 6},
    {40115, 4, 6},
}};

Qel::rational PresetZoom(const CZoomPreset& preset) { return Qel::rational(preset.numerator, preset.denominator); }

// The offset that brings the target into the visible rectangle; an axis where the target is at least as long
// as the view aligns the leading edges.
int ScrollAxis(int visibleLow, int visibleHigh, int targetLow, int targetHigh) {
  // With 0..300 visible, a target 350..400 gives 400 - 300 = 100, the least scroll that shows it
  // whole. A target exactly as long as the view takes the last return, which aligns both edges at
  // once.
  if (visibleHigh - visibleLow > targetHigh - targetLow) {
    if (targetLow < visibleLow) return targetLow - visibleLow;
    if (targetHigh > visibleHigh) return targetHigh - visibleHigh;
    return 0;
  }
  return targetLow - visibleLow;
}

Qel::CPoint ScrollToShow(const Qel::CRect& visible, const Qel::CRect& target) {
  Qel::CRect common;
  // A target already wholly visible must not move the view, even on an axis where it is as long as
  // the view.
  if (common.IntersectRect(visible, target) && common == target) return {};
  return Qel::CPoint(ScrollAxis(visible.left, visible.right, target.left, target.right),
                     ScrollAxis(visible.top, visible.bottom, target.top, target.bottom));
}

}  // namespace

WEX_MESSAGE_MAP(CScaledView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_CREATE, &CScaledView::OnCreate),
                 Wex::MapMessage(Wex::WM_DESTROY, &CScaledView::OnDestroy),
                 Wex::MapMessage(Wex::WM_SIZE, &CScaledView::OnSize),
                 Wex::MapMessage(kWmSettingChange, &CScaledView::OnSettingChange),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CScaledView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CScaledView::OnMouseWheel)})

CScaledView::CScaledView() = default;
CScaledView::~CScaledView() = default;

// ---- coordinates

void CScaledView::ContentToClient(Qel::CPoint& point) const { point = point - GetScrollPosition(); }
void CScaledView::ClientToContent(Qel::CPoint& point) const { point = point + GetScrollPosition(); }

void CScaledView::ContentRectToClient(Qel::CRect& rect) const {
  const Qel::CPoint p = GetScrollPosition();
  rect.OffsetRect(-p.x, -p.y);
}

void CScaledView::ClientRectToContent(Qel::CRect& rect) const { rect.OffsetRect(GetScrollPosition()); }

namespace {
// Each coordinate × factor, rounded: the one conversion behind every layout/device pair.
Qel::CPoint ScalePoint(Qel::CPoint point, const Qel::rational& factor) {
  // The product is formed in 64 bits before the division, so a large coordinate does not overflow
  // an int. At a scale of 16/9, 100 becomes 177.8 and so 178; the inverse takes 178 to 100.1 and
  // back to 100.
  return Qel::CPoint(int(Qel::RoundDiv(int64_t(point.x) * factor.Numerator(), factor.Denominator())),
                     int(Qel::RoundDiv(int64_t(point.y) * factor.Numerator(), factor.Denominator())));
}
Qel::CRect ScaleRect(const Qel::CRect& rect, const Qel::rational& factor) {
  // The corners are scaled, not the width and height, so rectangles that share an edge still share
  // it afterwards. At 4/3 the edges 1 and 2 become 1 and 3, while a width of 1 scaled by itself
  // would stay 1.
  const Qel::CPoint a = ScalePoint(rect.TopLeft(), factor), b = ScalePoint(rect.BottomRight(), factor);
  return Qel::CRect(a.x, a.y, b.x, b.y);
}
Qel::CSize ScaleSize(const Qel::CSize& size, const Qel::rational& factor) {
  const Qel::CPoint p = ScalePoint(Qel::CPoint(size.cx, size.cy), factor);
  return Qel::CSize(p.x, p.y);
}
Qel::rational Inverse(const Qel::rational& r) { return Qel::rational(r.Denominator(), r.Numerator()); }
}  // namespace

void CScaledView::LayoutToDevice(Qel::CPoint& point) { point = ScalePoint(point, GetDeviceScale()); }
void CScaledView::LayoutToDevice(Qel::CSize& size) { size = ScaleSize(size, GetDeviceScale()); }
void CScaledView::LayoutRectToDevice(Qel::CRect& rect) { rect = ScaleRect(rect, GetDeviceScale()); }
void CScaledView::DeviceToLayout(Qel::CPoint& point) { point = ScalePoint(point, Inverse(GetDeviceScale())); }
void CScaledView::DeviceToLayout(Qel::CSize& size) { size = ScaleSize(size, Inverse(GetDeviceScale())); }
void CScaledView::DeviceRectToLayout(Qel::CRect& rect) { rect = ScaleRect(rect, Inverse(GetDeviceScale())); }

// ---- scales

Qel::rational CScaledView::BaseDeviceScale() const {
  QWidget* widget = GetSafeHwnd();
  if (!widget) Qel::GenerateInternalError();
  // At 96 dpi and a zoom of 8/6 this is 96 × 8 / (6 × 72) = 16/9 pixels per point. The fraction
  // stays exact, so rounding happens once, in ScalePoint.
  return Qel::rational(int64_t(widget->logicalDpiX()) * m_zoom.Numerator(), m_zoom.Denominator() * 72);
}

Qel::rational CScaledView::CalcDeviceScale() { return BaseDeviceScale(); }

Qel::rational CScaledView::GetDeviceScale() {
  // Zero means not computed yet; a real scale is above zero because the zoom is kept positive.
  if (m_deviceScale == Qel::rational(0)) m_deviceScale = CalcDeviceScale();
  return m_deviceScale;
}

Qel::rational CScaledView::GetScreenDeviceScale() {
  // Calls BaseDeviceScale directly, so a derived view's CalcDeviceScale does not affect this
  // scale.
  if (m_screenDeviceScale == Qel::rational(0)) m_screenDeviceScale = BaseDeviceScale();
  return m_screenDeviceScale;
}

void CScaledView::ResetScaleCache() {
  // Both caches are emptied before OnZoomChanged, so an override that asks for a scale gets the
  // new one.
  m_deviceScale = Qel::rational(0);
  m_screenDeviceScale = Qel::rational(0);
  OnZoomChanged();
  Invalidate(true);
  SetUpdatePending();
}

// ---- zoom

Qel::rational FindScalePreset(Wex::UINT commandId) {
  for (const CZoomPreset& preset : kPresets)
    if (preset.commandId == commandId) return PresetZoom(preset);
  return Qel::rational(0);
}

Wex::UINT FindScalePresetKey(const Qel::rational& ratio) {
  for (const CZoomPreset& preset : kPresets)
    if (PresetZoom(preset) == ratio) return preset.commandId;
  return Wex::UINT(-1);
}

Wex::UINT StepScalePreset(const Qel::rational& ratio, bool larger) {
  for (size_t i = 0; i < kPresets.size(); ++i) {
    if (!(PresetZoom(kPresets[i]) == ratio)) continue;
    // The index is held at the ends of the table: larger than 8/6 gives 8/6 again, smaller than
    // 4/6 gives 4/6.
    if (larger) return kPresets[i == 0 ? 0 : i - 1].commandId;
    return kPresets[std::min(i + 1, kPresets.size() - 1)].commandId;
  }
  return Wex::UINT(-1);
}

Qel::rational CScaledView::GetPresetZoom(Wex::UINT commandId) {
  const Qel::rational zoom = FindScalePreset(commandId);
  // A zero numerator is FindScalePreset's sign for an unknown command, as no preset has a zoom of
  // zero.
  if (zoom.Numerator() == 0) Qel::GenerateInternalError();
  return zoom;
}

void CScaledView::SetZoomPreset(Wex::UINT commandId) {
  const Qel::rational zoom = GetPresetZoom(commandId);
  // Choosing the current zoom again causes no repaint and no OnZoomChanged call.
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  ResetScaleCache();
}

void CScaledView::StepZoom(bool zoomIn) {
  const auto current =
      std::find_if(kPresets.begin(), kPresets.end(), [this](const CZoomPreset& p) { return PresetZoom(p) == m_zoom; });
  if (current != kPresets.end()) {
    if (zoomIn && current != kPresets.begin())
      SetZoomPreset(std::prev(current)->commandId);
    else if (!zoomIn && std::next(current) != kPresets.end())
      SetZoomPreset(std::next(current)->commandId);
    // At either end of the table the step is dropped here, before the search meant for zooms that
    // are no preset.
    return;
  }
  // A stored zoom that is no preset moves to the nearest preset in the direction asked for, or stays.
  if (zoomIn) {
    // The search runs from the smallest preset up, so the first one above the zoom is the nearest;
    // the other branch runs from the largest down. From 3/4, zooming in gives 5/6 and zooming out
    // gives 4/6.
    for (auto it = kPresets.rbegin(); it != kPresets.rend(); ++it)
      if (PresetZoom(*it) > m_zoom) return SetZoomPreset(it->commandId);
  } else {
    for (const CZoomPreset& preset : kPresets)
      if (PresetZoom(preset) < m_zoom) return SetZoomPreset(preset.commandId);
  }
}

bool CScaledView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  if (id >= ID_ZOOM_PRESET_FIRST && id <= ID_ZOOM_PRESET_LAST) {
    if (code == Wex::CN_UPDATE_COMMAND_UI && ui) {
      ui->Enable(IsWindowVisible());
      ui->SetCheck(GetPresetZoom(id) == m_zoom ? 1 : 0);
      return true;
    }
    if (code == Wex::CN_COMMAND) {
      SetZoomPreset(id);
      return true;
    }
  }
  return Wex::CScrollFrameWindow::OnCmdMsg(id, code, ui);
}

// ---- scrolling

void CScaledView::ScrollRectIntoView(const Qel::CRect& contentRect) {
  Qel::CRect visible = GetClientRect();
  ClientRectToContent(visible);
  // The visible rectangle has been moved into content coordinates, so both arguments share one
  // origin and the result is a relative scroll.
  const Qel::CPoint offset = ScrollToShow(visible, contentRect);
  if (offset.x == 0 && offset.y == 0) return;
  Scroll(offset.x, offset.y, true);
}

void CScaledView::OnIdleUpdate() {
  Wex::CScrollFrameWindow::OnIdleUpdate();
  if (!m_updatePending) return;
  // Cleared before the work, so an update requested during the calls below is kept for the next
  // idle pass.
  m_updatePending = false;
  const Qel::CRect client = GetClientRect();
  // An empty client area gives no useful line step; OnSize marks the update again once the window
  // gets a size.
  if (client.Size() == Qel::CSize()) return;
  // A line is a fifth of the client area but at least one pixel: a height of 3 would otherwise
  // give a step of 0.
  SetScrollLine(Qel::CSize(std::max(1, client.Width() / 5), std::max(1, client.Height() / 5)));
  Qel::CSize content = GetContentSize();
  LayoutToDevice(content);
  SetScrollSize(content);
}

// ---- messages

Wex::LRESULT CScaledView::OnCreate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  const Qel::rational stored = Qel::CSetup<Qel::rational>(kZoomSection, GetZoomSettingName(), Qel::rational(1)).Get();
  // The setting is read as it lies in the file: a zoom of zero or below would make every conversion divide by zero,
  // and one far beyond the program's zooms (1/8 to 8) would overflow the content's size in pixels. Neither is kept.
  m_zoom = stored >= Qel::rational(1, 8) && stored <= Qel::rational(8) ? stored : Qel::rational(1);
  handled = false;
  return 0;
}

Wex::LRESULT CScaledView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  Qel::CSetup<Qel::rational>(kZoomSection, GetZoomSettingName(), Qel::rational(1)).Set(m_zoom);
  handled = false;
  return 0;
}

Wex::LRESULT CScaledView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  SetUpdatePending();
  handled = false;
  return 0;
}

Wex::LRESULT CScaledView::OnSettingChange(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The resolution may have changed with the system settings, so the cached scales cannot be kept.
  ResetScaleCache();
  handled = false;
  return 0;
}

Wex::LRESULT CScaledView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  const int key = int(wParam);
  if (key < Wex::VK_PRIOR || key > Wex::VK_DOWN) {
    handled = false;
    return 0;
  }
  const bool ctrl = Wex::GetKeyState(Wex::VK_CONTROL) < 0;
  Qel::CRect view = GetClientRect();
  ClientRectToContent(view);
  Qel::CSize contentSize = GetContentSize();
  LayoutToDevice(contentSize);
  const Qel::CRect content(Qel::CPoint(0, 0), contentSize);
  switch (key) {
  case Wex::VK_PRIOR:
    if (ctrl)
      view.OffsetRect(-view.Width(), 0);
    else
      view.OffsetRect(0, -view.Height());
    break;
  case Wex::VK_NEXT:
    if (ctrl)
      view.OffsetRect(view.Width(), 0);
    else
      view.OffsetRect(0, view.Height());
    break;
  case Wex::VK_HOME:
    view.OffsetRect(content.left - view.left, ctrl ? content.top - view.top : 0);
    break;
  case Wex::VK_END:
    // Content narrower than the view gives a negative offset here, but the cut below leaves a part
    // that is already visible, so nothing scrolls.
    view.OffsetRect(content.right - view.right, ctrl ? content.bottom - view.bottom : 0);
    break;
  case Wex::VK_UP:
    view.OffsetRect(0, -(view.Height() / 5));
    break;
  case Wex::VK_DOWN:
    view.OffsetRect(0, view.Height() / 5);
    break;
  case Wex::VK_LEFT:
    view.OffsetRect(-(view.Width() / 5), 0);
    break;
  case Wex::VK_RIGHT:
    view.OffsetRect(view.Width() / 5, 0);
    break;
  default:
    break;
  }
  Qel::CRect target;
  // A step that lands wholly outside the content, such as Page Down at the very bottom, leaves no
  // intersection and the view stays.
  if (target.IntersectRect(view, content)) ScrollRectIntoView(target);
  return 0;
}

Wex::LRESULT CScaledView::OnMouseWheel(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  // The wheel message carries screen coordinates, unlike the client rectangle it is tested
  // against.
  ScreenToClient(&point);
  if (!GetClientRect().PtInRect(point)) return DefWindowProc(message, wParam, lParam);
  if (!(Wex::LOWORD(wParam) & Wex::MK_CONTROL)) {
    handled = false;
    return 0;
  }
  // The high word is signed and needs the cast to short: a turn of -120 arrives as 65416 and would
  // otherwise count as zooming in. One message is one step, however large the turn.
  StepZoom(short(Wex::HIWORD(wParam)) >= 0);
  return 0;
}
