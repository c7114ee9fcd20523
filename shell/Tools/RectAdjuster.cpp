#include "RectAdjuster.h"

namespace {

struct CFit {
  int v;
  bool adjusted;
};

// One axis: the box runs from v in direction d (-1 or +1) for length; it must stay within lo..hi.
CFit FitAxis(int v, int length, int lo, int hi, int d, bool allowFlip) {
  // Mirrored so that the box always runs toward larger values.
  if (d < 0) {
    v = -v;
    const int mirroredLo = -hi;
    hi = -lo;
    lo = mirroredLo;
  }
  CFit fit{v, false};
  if (v + length > hi) {
    fit.adjusted = true;
    if (allowFlip && v - length >= lo)
      fit.v = v - length;
    else
      fit.v = hi - length;
  }
  if (d < 0) fit.v = -fit.v;
  return fit;
}

}  // namespace

CRectAdjuster::CRectAdjuster(const Qel::CRect& limits, const Qel::CRect& anchor, const Qel::CPoint& corner,
                             const Qel::CSize& boxSize)
    : m_limits(limits), m_anchor(anchor), m_boxSize(boxSize) {
  const Qel::CPoint corners[] = {{anchor.left, anchor.top},
                                 {anchor.right, anchor.top},
                                 {anchor.left, anchor.bottom},
                                 {anchor.right, anchor.bottom}};
  for (int i = 0; i < 4; ++i)
    if (corners[i] == corner) {
      m_corner = i;
      return;
    }
  Qel::GenerateInternalError();
}

void CRectAdjuster::MoveCorner(Qel::CRect* box) const {
  QEL_ASSERT(box);
  int dx = 0, dy = 0;
  Qel::CPoint p;
  switch (m_corner) {
  case 0:
    p = m_anchor.TopLeft();
    dx = -1;
    dy = -1;
    break;
  case 1:
    p = Qel::CPoint(m_anchor.right, m_anchor.top);
    dx = 1;
    dy = -1;
    break;
  case 2:
    p = Qel::CPoint(m_anchor.left, m_anchor.bottom);
    dx = -1;
    dy = 1;
    break;
  case 3:
    p = m_anchor.BottomRight();
    dx = 1;
    dy = 1;
    break;
  default:
    Qel::GenerateInternalError();
  }
  CFit x = FitAxis(p.x, m_boxSize.cx, m_limits.left, m_limits.right, dx, true);
  CFit y = FitAxis(p.y, m_boxSize.cy, m_limits.top, m_limits.bottom, dy, true);
  // Flipping on both axes would move the box diagonally away from the anchor: pushed back instead.
  if (x.adjusted && y.adjusted) {
    x = FitAxis(p.x, m_boxSize.cx, m_limits.left, m_limits.right, dx, false);
    y = FitAxis(p.y, m_boxSize.cy, m_limits.top, m_limits.bottom, dy, false);
  }
  *box = Qel::CRect(x.v, y.v, x.v + m_boxSize.cx * dx, y.v + m_boxSize.cy * dy);
  box->NormalizeRect();
}
