#pragma once
// The rules that tables on document pages and on page templates share: how close their lines may come to each
// other and to the table's edges, where a column drawn by a drag ends, how far a table may shrink, and how their
// lines and uncovered parts are drawn. Positions are image pixels unless said otherwise.

#include "QelGeometry.h"
#include "WexGdi.h"

#include <QColor>
#include <QPainter>
#include <QRegion>
#include <vector>

namespace TableGeometry {

// Neighbouring lines of a table, and a line and the table edge parallel to it, stay this far apart.
constexpr int kMinDistance = 20;

// Whether a line may be added at pos (between the edges low and high it runs parallel to) from a point whose other
// coordinate is cross (between crossLow and crossHigh): it keeps kMinDistance from both edges and from every line;
// exactly kMinDistance is allowed.
bool CanAddLine(int pos, int cross, int low, int high, int crossLow, int crossHigh, const std::vector<int>& lines);
// A line dragged to pos between its neighbours (or edges) previous and next keeps kMinDistance from both; when
// they are too close for that, it keeps it from previous.
int ClampLine(int pos, int previous, int next);
// The far edge of a column drawn from start to end in the column area [areaLeft, areaRight]: -1 when the stroke
// is too short for a second edge, the area's edge when it ends within kMinDistance of it or beyond, else end.
int SnapColumnEdge(int start, int end, int areaLeft, int areaRight);
// Keeps a point dragged from grab (view coordinates) outside the limits: beyond the centre of the table's view
// rectangle it may not fall below the limits' far edge, otherwise not exceed their near edge.
void ClampResizePoint(const Qel::CRect& limits, const Qel::CRect& viewRect, const Qel::CPoint& grab,
                      Qel::CPoint* point);
// The limits in image pixels of a table's edges: kMinDistance beyond its outermost lines, or kMinDistance from the
// opposite edge when it has none. firstX/lastX and firstY/lastY are the outermost lines, or unset without any.
Qel::CRect ResizeLimits(const Qel::CRect& table, const std::vector<int>& xs, const std::vector<int>& ys);
// A line with the white halo an outline edge gets, unless the image is shown in black and white.
void DrawLine(QPainter& painter, bool blackAndWhite, QPoint a, QPoint b, const QPen& pen);
// Hatches the part of the table rectangle (view coordinates) that lies in the region, in the exclusion colour.
void HatchUncovered(QPainter& painter, const QRegion& uncovered, const Qel::CRect& table, const QColor& color);

}  // namespace TableGeometry
