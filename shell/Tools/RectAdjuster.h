#pragma once
// Places a box of a given size at a corner of an anchor rectangle inside limits, flipping it to the other
// side of the corner on an axis where it does not fit.

#include "QelGeometry.h"

class CRectAdjuster {
public:
  // corner must be one of the anchor's four corners (an internal error otherwise).
  CRectAdjuster(const Qel::CRect& limits, const Qel::CRect& anchor, const Qel::CPoint& corner,
                const Qel::CSize& boxSize);

  // The placed box.
  void MoveCorner(Qel::CRect* box) const;

  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  int GetCorner() const { return m_corner; }

private:
  Qel::CRect m_limits;
  Qel::CRect m_anchor;
  int m_corner = 0;
  Qel::CSize m_boxSize;
};
