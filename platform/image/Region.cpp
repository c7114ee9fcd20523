#include "Region.h"

namespace Image {

QRect CRegion::Normalized(const Qel::CRect& rect) {
  // An empty or turned-over rectangle covers no pixel; QRect would normalise it into a real one.
  if (rect.IsRectEmpty()) return QRect();
  return rect.Q();
}

void CRegion::SetRect(const Qel::CRect& rect) { m_area = QRegion(Normalized(rect)); }

void CRegion::SetRects(const Qel::CArray<Qel::CRect>& rects) {
  QRegion area;
  for (const Qel::CRect& r : rects) area += Normalized(r);
  m_area = area;
}

Qel::CArray<Qel::CRect> CRegion::GetRects() const {
  Qel::CArray<Qel::CRect> rects;
  for (const QRect& r : m_area) rects.Add(Qel::CRect(r));
  return rects;
}

bool CRegion::Contains(const Qel::CRect& rect) const {
  const QRect r = Normalized(rect);
  return QRegion(r).subtracted(m_area).isEmpty();
}

}  // namespace Image
