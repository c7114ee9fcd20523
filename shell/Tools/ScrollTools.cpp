#include "ScrollTools.h"

#include "WexScrollFrame.h"

namespace {

// One axis: the visible range [vLo, vHi) and the target's [tLo, tHi).
int AxisOffset(int vLo, int vHi, int tLo, int tHi, bool alignLeading) {
  if (vHi - vLo > tHi - tLo) {
    if (tLo < vLo) return tLo - vLo;
    if (tHi > vHi) return tHi - vHi;
    return 0;
  }
  if (alignLeading) return tLo - vLo;
  if (tLo >= vLo && tLo <= vHi) return tLo - vLo;
  if (tHi >= vLo && tHi <= vHi) return tHi - vHi;
  // Neither edge shows: the nearer side of the target comes in, compared by the centres.
  if (vLo + vHi <= tLo + tHi) return tLo - vLo;
  return tHi - vHi;
}

}  // namespace

Qel::CSize CalcScrollToMakeVisible(const Qel::CRect& visible, const Qel::CRect& target, bool alignLeading) {
  Qel::CRect common;
  common.IntersectRect(target, visible);
  if (common == target) return {};
  return Qel::CSize(AxisOffset(visible.left, visible.right, target.left, target.right, alignLeading),
                    AxisOffset(visible.top, visible.bottom, target.top, target.bottom, alignLeading));
}

void ScrollToMakeVisible(Wex::CScrollFrameWindow* window, const Qel::CRect& target, bool alignLeading) {
  QEL_ASSERT(window);
  Qel::CRect visible = window->GetClientRect();
  visible.OffsetRect(window->GetScrollPosition());
  const Qel::CSize offset = CalcScrollToMakeVisible(visible, target, alignLeading);
  if (offset.cx != 0 || offset.cy != 0) window->Scroll(offset.cx, offset.cy, true);
}
