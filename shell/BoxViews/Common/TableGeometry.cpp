/*
 * Pure calculations and painting helpers for table lines, without state of their own. ResizeLimits
 * gives the rectangle that ClampResizePoint then holds a dragged point to; the other functions
 * stand alone.
 */
#include "BoxViews/Common/TableGeometry.h"

#include <algorithm>

namespace TableGeometry {

bool CanAddLine(int pos, int cross, int low, int high, int crossLow, int crossHigh, const std::vector<int>& lines) {
  // With edges 0 and 100 and a line at 50, position 70 is accepted and 69 refused.
  if (pos < low + kMinDistance || pos > high - kMinDistance || cross < crossLow || cross > crossHigh) return false;
  for (int line : lines)
    if (line - kMinDistance < pos && pos < line + kMinDistance) return false;
  return true;
}

int ClampLine(int pos, int previous, int next) {
  // The neighbour before wins because its bound is applied last: position 125 between 100 and 130
  // becomes 110, then 120.
  pos = std::min(pos, next - kMinDistance);
  return std::max(pos, previous + kMinDistance);
}

int SnapColumnEdge(int start, int end, int areaLeft, int areaRight) {
  // Tested before the area's edges, so a short stroke beside an edge still gives -1. A length of
  // exactly kMinDistance counts as short.
  if (end >= start - kMinDistance && end <= start + kMinDistance) return -1;
  if (end <= areaLeft + kMinDistance) return areaLeft;
  if (end >= areaRight - kMinDistance) return areaRight;
  return end;
}

void ClampResizePoint(const Qel::CRect& limits, const Qel::CRect& viewRect, const Qel::CPoint& grab,
                      Qel::CPoint* point) {
  // A grab exactly on the centre counts as the near side. The point is compared with the limits
  // directly, so both need the same unit.
  const Qel::CPoint centre((viewRect.left + viewRect.right) / 2, (viewRect.top + viewRect.bottom) / 2);
  point->x = grab.x > centre.x ? std::max(point->x, limits.right) : std::min(point->x, limits.left);
  point->y = grab.y > centre.y ? std::max(point->y, limits.bottom) : std::min(point->y, limits.top);
}

Qel::CRect ResizeLimits(const Qel::CRect& table, const std::vector<int>& xs, const std::vector<int>& ys) {
  Qel::CRect limits;
  limits.left = xs.empty() ? table.right - kMinDistance : xs.front() - kMinDistance;
  limits.right = xs.empty() ? table.left + kMinDistance : xs.back() + kMinDistance;
  limits.top = ys.empty() ? table.bottom - kMinDistance : ys.front() - kMinDistance;
  limits.bottom = ys.empty() ? table.top + kMinDistance : ys.back() + kMinDistance;
  return limits;
}

void DrawLine(QPainter& painter, bool blackAndWhite, QPoint a, QPoint b, const QPen& pen) {
  if (!blackAndWhite) {
    // Saving and restoring keeps the halo's opacity away from the line itself.
    painter.save();
    painter.setOpacity(75.0 / 255.0);
    QPen halo(Qt::white, pen.width() + 2);
    painter.setPen(halo);
    painter.drawLine(a, b);
    painter.restore();
  }
  painter.setPen(pen);
  painter.drawLine(a, b);
}

void HatchUncovered(QPainter& painter, const QRegion& uncovered, const Qel::CRect& table, const QColor& color) {
  painter.save();
  painter.setClipRegion(uncovered, Qt::IntersectClip);
  // Tying the pattern to the table's corner makes the hatching move with the table.
  painter.setBrushOrigin(table.left, table.top);
  painter.fillRect(table.Q(), QBrush(color, Qt::BDiagPattern));
  painter.restore();
}

}  // namespace TableGeometry
