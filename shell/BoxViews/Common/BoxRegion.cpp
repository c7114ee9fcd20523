/*
 * Keeps the two forms of the area in step. Offset, AddRect and CutRect edit the rectangles and
 * derive the outline with BuildOutline; moving an edge changes one number of the outline and
 * derives the bands with BuildRects, which walks down both sides from the top. Hit testing names
 * edges by their index in the outline, and MovePart hands those indices to MoveEdge. Constructing
 * from rectangles that form no stack raises an internal error.
 */
#include "BoxRegion.h"

#include <climits>
#include <cstdlib>

CBoxRegion::CBoxRegion(const Qel::CRect& rect) {
  if (rect.IsRectEmpty()) return;
  m_rects.AssignRect(rect);
  BuildOutline();
}

// The round trip through the outline merges neighbouring bands with the same sides: (0,0,10,5) on
// (0,5,10,9) becomes (0,0,10,9). Without it operator== could tell equal areas apart. An empty list
// gives an empty region.
CBoxRegion::CBoxRegion(const CRectList& stack) : m_rects(stack) {
  if (!IsStack(stack)) Qel::GenerateInternalError();
  BuildOutline();
  BuildRects();
}

CBoxRegion::CBoxRegion(const Image::IRegion& region) {
  if (region.IsEmpty()) return;
  for (const Qel::CRect& rect : region.GetRects()) m_rects.AddRect(rect);
  if (!IsStack(m_rects)) Qel::GenerateInternalError();
  BuildOutline();
  BuildRects();
}

// Neighbours must meet without a vertical gap and share at least one pixel column. (0,0,10,5) and
// (10,5,20,9) touch only at a corner and fail, because 10 > 10 is false. An empty list counts as a
// stack.
bool CBoxRegion::IsStack(const CRectList& rects) {
  for (int i = 0; i < rects.GetSize(); ++i) {
    const Qel::CRect& r = rects[i];
    if (r.IsRectEmpty()) return false;
    if (i == 0) continue;
    const Qel::CRect& p = rects[i - 1];
    if (r.top != p.bottom || !(p.left < r.right && p.right > r.left)) return false;
  }
  return true;
}

// Each coordinate serves two vertices: the outline 0, 0, 10, 5 gives (0,0), (10,0), (10,5) and
// (0,5). The edge leaving an even vertex is therefore horizontal and the one leaving an odd vertex
// vertical. The index wraps in both directions, but the outline must not be empty.
Qel::CPoint CBoxRegion::Vertex(int index) const {
  const int n = int(m_outline.size());
  const int i = ((index % n) + n) % n;
  return i % 2 == 0 ? Qel::CPoint(m_outline[size_t(i)], m_outline[size_t((i + 1) % n)])
                    : Qel::CPoint(m_outline[size_t((i + 1) % n)], m_outline[size_t(i)]);
}

Qel::CRect CBoxRegion::GetBoundingRect() const {
  if (m_outline.empty()) return {};
  Qel::CRect bounds(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (size_t i = 0; i < m_outline.size(); ++i) {
    if (i % 2 == 0)
      bounds.left = std::min(bounds.left, m_outline[i]), bounds.right = std::max(bounds.right, m_outline[i]);
    else
      bounds.top = std::min(bounds.top, m_outline[i]), bounds.bottom = std::max(bounds.bottom, m_outline[i]);
  }
  return bounds;
}

bool CBoxRegion::Contains(const Qel::CPoint& point) const {
  const int band = m_rects.FindRectAt(0, point.y);
  return band < m_rects.GetSize() && m_rects[band].PtInRect(point);
}

std::vector<Qel::CPoint> CBoxRegion::GetOutlineVertices() const {
  std::vector<Qel::CPoint> vertices;
  for (int i = 0; i < int(m_outline.size()); ++i) {
    const Qel::CPoint v = Vertex(i);
    // MoveEdge can leave zero-length edges, whose two ends coincide; such repeats are passed over.
    if (vertices.empty() || vertices.back() != v) vertices.push_back(v);
  }
  return vertices;
}

// Goes down the right sides and back up the left ones, adding a step only where the side changes.
// (0,0,10,5) over (0,5,20,10) gives 0, 0, 10, 5, 20, 10: six coordinates for six vertices.
void CBoxRegion::BuildOutline() {
  m_outline.clear();
  const int m = m_rects.GetSize();
  if (m == 0) return;
  const Qel::CRect& first = m_rects[0];
  m_outline = {first.left, first.top, first.right};
  int lastRight = first.right;
  for (int i = 1; i < m; ++i)
    if (m_rects[i].right != lastRight) {
      m_outline.push_back(m_rects[i].top);
      m_outline.push_back(lastRight = m_rects[i].right);
    }
  m_outline.push_back(m_rects[m - 1].bottom);
  if (m == 1) return;
  int lastLeft = m_rects[m - 1].left;
  m_outline.push_back(lastLeft);
  for (int i = m - 2; i >= 0; --i)
    if (m_rects[i].left != lastLeft) {
      m_outline.push_back(m_rects[i].bottom);
      // This step ends at the first band's left side, which already stands at the start of the
      // outline, so its x is not added again.
      if (i == 0) return;
      m_outline.push_back(lastLeft = m_rects[i].left);
    }
  // The closing vertex takes its x from the first coordinate.
  if (first.left == lastLeft) m_outline.pop_back();
}

void CBoxRegion::BuildRects() {
  const int n = int(m_outline.size());
  if (n == 0) {
    m_rects = CRectList();
    return;
  }
  if (n % 2 != 0 || n < 4) Qel::GenerateInternalError();
  CRectList rects;
  if (!WalkBands(&rects)) Qel::GenerateInternalError();
  m_rects = rects;
}

// Two indices leave the top vertex, one forward down the right side and one backward down the
// left. Each step takes the side whose next vertex is higher, the right one on a tie, and a band
// closes whenever y grows. The n - 1 steps reach every other vertex once.
bool CBoxRegion::WalkBands(CRectList* bands) const {
  const int n = int(m_outline.size());
  if (n == 0) return true;
  if (n % 2 != 0 || n < 4) return false;
  int top = 0;
  for (int i = 1; i < n; ++i) {
    const Qel::CPoint v = Vertex(i), t = Vertex(top);
    if (v.y < t.y || (v.y == t.y && v.x < t.x)) top = i;
  }
  // A clockwise outline leaves its top left vertex along a horizontal edge, so an odd index is
  // refused.
  if (top % 2 != 0) return false;
  int right = top, left = top;
  int leftX = Vertex(top).x, rightX = leftX, previousY = Vertex(top).y;
  for (int step = 1; step < n; ++step) {
    const bool takeRight = Vertex(right + 1).y <= Vertex(left - 1).y;
    const Qel::CPoint next = takeRight ? Vertex(++right) : Vertex(--left);
    if (next.y < previousY) return false;
    if (next.y > previousY) {
      // The band that ends here is measured with the sides as they were before this vertex; sides
      // that meet or cross leave it no width.
      if (leftX >= rightX) return false;
      if (bands) bands->AppendRect(Qel::CRect(leftX, previousY, rightX, next.y));
    }
    (takeRight ? rightX : leftX) = next.x;
    previousY = next.y;
  }
  return true;
}

bool CBoxRegion::IsValid() const { return WalkBands(nullptr); }

// The distance is the larger of the gap across an edge and the overshoot past its ends: from a
// vertical edge at x = 10 with y from 0 to 5, the point (12, 9) is max(2, -9, 4) = 4 away. Both
// parts are held against tolerance.cx for vertical edges and tolerance.cy for horizontal ones. At
// equal distances the lower index stays.
void CBoxRegion::FindNearestEdges(const Qel::CPoint& p, const Qel::CSize& tolerance, int& horizontal,
                                  int& vertical) const {
  horizontal = vertical = -1;
  const int n = int(m_outline.size());
  int bestH = INT_MAX, bestV = INT_MAX;
  for (int i = 0; i < n; ++i) {
    const Qel::CPoint a = Vertex(i), b = Vertex(i + 1);
    if (i % 2 == 1) {
      const int distance = std::max({std::abs(a.x - p.x), std::min(a.y, b.y) - p.y, p.y - std::max(a.y, b.y)});
      if (distance <= tolerance.cx && distance < bestV) bestV = distance, vertical = i;
    } else {
      const int distance = std::max({std::abs(a.y - p.y), std::min(a.x, b.x) - p.x, p.x - std::max(a.x, b.x)});
      if (distance <= tolerance.cy && distance < bestH) bestH = distance, horizontal = i;
    }
  }
  if (horizontal < 0 || vertical < 0) return;
  // Neighbouring edges share a vertex and are both kept as a corner. Otherwise only the nearer one
  // remains, the horizontal one on a tie.
  if ((horizontal + 1) % n == vertical || (vertical + 1) % n == horizontal) return;
  if (bestV < bestH)
    horizontal = -1;
  else
    vertical = -1;
}

CBoxRegion::TPart CBoxRegion::HitTest(const Qel::CPoint& point, const Qel::CSize& tolerance) const {
  if (IsEmpty()) return RP_None;
  int h, v;
  FindNearestEdges(point, tolerance, h, v);
  if (h < 0 && v < 0) return RP_None;
  if (h < 0) return RP_VerticalEdge;
  if (v < 0) return RP_HorizontalEdge;
  const int n = int(m_outline.size());
  // The shared vertex: the edge arriving at it and the edge leaving it.
  const int arriving = (h + 1) % n == v ? h : v;
  const int leaving = arriving == h ? v : h;
  const Qel::CPoint corner = Vertex(leaving);
  const Qel::CPoint a = Vertex(leaving + 1) - corner;
  const Qel::CPoint b = corner - Vertex(arriving);
  const bool leavingHorizontal = leaving % 2 == 0;
  // The sign tells which way the outline turns. At the top left of (0,0,10,5), a = (10,0) and b =
  // (0,-5) give 50 > 0 with a horizontal edge leaving: the main diagonal. An inward corner turns
  // the other way, which flips the answer. The products are 64-bit so that large coordinates do
  // not overflow.
  return (int64_t(a.y) * b.x - int64_t(b.y) * a.x > 0) == leavingHorizontal ? RP_MainDiagonalCorner
                                                                            : RP_OtherDiagonalCorner;
}

// Rebuilding the outline drops zero-length edges, so an edge index taken before this call may name
// another edge afterwards. The same goes for AddRect and CutRect.
void CBoxRegion::Offset(int dx, int dy) {
  m_rects.Offset(dx, dy);
  BuildOutline();
}

void CBoxRegion::AddRect(const Qel::CRect& rect) {
  m_rects.AddRect(rect);
  BuildOutline();
}

void CBoxRegion::CutRect(Qel::CRect rect) {
  if (!m_rects.IntersectsRect(rect)) return;
  // The right and bottom coordinates lie just outside a rectangle, hence the - 1 to test its last
  // pixels.
  const bool topCorners = Contains(Qel::CPoint(rect.left, rect.top)) && Contains(Qel::CPoint(rect.right - 1, rect.top));
  const bool bottomCorners =
      Contains(Qel::CPoint(rect.left, rect.bottom - 1)) && Contains(Qel::CPoint(rect.right - 1, rect.bottom - 1));
  // A cut out of the middle of a band runs out to the right, so that no hole or notch can split the band.
  if (topCorners || bottomCorners) rect.right = INT_MAX;
  // The rest is the union of what lies above, below, left and right of the cut. Cutting
  // (40,10,60,30) from (0,0,100,50) finds the corners inside, so the cut runs to INT_MAX and the
  // right half is empty: full width stays above y = 10 and below y = 30, and x from 0 to 40
  // between them.
  CRectList rest;
  for (const Qel::CRect& half :
       {Qel::CRect(INT_MIN, INT_MIN, INT_MAX, rect.top), Qel::CRect(INT_MIN, rect.bottom, INT_MAX, INT_MAX),
        Qel::CRect(INT_MIN, INT_MIN, rect.left, INT_MAX), Qel::CRect(rect.right, INT_MIN, INT_MAX, INT_MAX)}) {
    if (half.IsRectEmpty()) continue;
    CRectList part = m_rects;
    part.IntersectWithRect(half);
    rest.UnionWith(part);
  }
  // A cut through the full width in the middle of the area ends here, because the gap it leaves
  // breaks the stack.
  if (rest == m_rects || rest.IsEmpty() || !IsStack(rest)) return;
  m_rects = rest;
  BuildOutline();
}

// HitTest with the same point and tolerance must have found a horizontal edge or a corner;
// otherwise this raises an internal error.
std::pair<Qel::CPoint, Qel::CPoint> CBoxRegion::GetHorizontalEdgeAt(const Qel::CPoint& point,
                                                                    const Qel::CSize& tolerance) const {
  if (IsEmpty()) Qel::GenerateInternalError();
  int h, v;
  FindNearestEdges(point, tolerance, h, v);
  if (h < 0) Qel::GenerateInternalError();
  const Qel::CPoint a = Vertex(h), b = Vertex(h + 1);
  return a.x <= b.x ? std::make_pair(a, b) : std::make_pair(b, a);
}

std::pair<Qel::CPoint, Qel::CPoint> CBoxRegion::GetVerticalEdgeAt(const Qel::CPoint& point,
                                                                  const Qel::CSize& tolerance) const {
  if (IsEmpty()) Qel::GenerateInternalError();
  int h, v;
  FindNearestEdges(point, tolerance, h, v);
  if (v < 0) Qel::GenerateInternalError();
  const Qel::CPoint a = Vertex(v), b = Vertex(v + 1);
  return a.y <= b.y ? std::make_pair(a, b) : std::make_pair(b, a);
}

// Only opposite sides whose extent overlaps or touches that of the edge can stop it; with none,
// the value passes unchanged. In (0,0,100,50) the left side sent to x = 99 stops at min(99, 100 -
// 3) = 97.
int CBoxRegion::ClampToEdgeLimit(int edge, int value) const {
  const int n = int(m_outline.size());
  const Qel::CPoint a = Vertex(edge), b = Vertex(edge + 1);
  const bool horizontal = edge % 2 == 0;
  // Top edges run right and right sides run down; a zero-length edge counts as running left or up.
  const bool forward = horizontal ? b.x > a.x : b.y > a.y;
  const int low = horizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
  const int high = horizontal ? std::max(a.x, b.x) : std::max(a.y, b.y);
  const int at = horizontal ? a.y : a.x;
  // A top edge or a left side may not pass the nearest opposite side beyond it; a bottom edge or a right side
  // likewise the other way.
  const bool lowSide = horizontal ? forward : !forward;
  bool found = false;
  int limit = 0;
  for (int j = horizontal ? 0 : 1; j < n; j += 2) {
    const Qel::CPoint c = Vertex(j), d = Vertex(j + 1);
    const bool otherForward = horizontal ? d.x > c.x : d.y > c.y;
    // The opposite side: bottom edges for a top edge, left sides for a right side and so on.
    if (otherForward == forward) continue;
    const int otherLow = horizontal ? std::min(c.x, d.x) : std::min(c.y, d.y);
    const int otherHigh = horizontal ? std::max(c.x, d.x) : std::max(c.y, d.y);
    if (std::max(low, otherLow) > std::min(high, otherHigh)) continue;
    const int otherAt = horizontal ? c.y : c.x;
    // A stack with a waist has bottom edges above a lower top edge. With bands (0,0,30,10),
    // (10,10,20,20) and (0,20,30,30), the top edge at y = 20 must ignore the bottom edge at y =
    // 10, or it would be pushed up to 7; the one at y = 30 limits it to 27.
    if (horizontal && (lowSide ? otherAt <= at : otherAt >= at)) continue;
    if (!found || (lowSide ? otherAt < limit : otherAt > limit)) limit = otherAt;
    found = true;
  }
  if (!found) return value;
  return lowSide ? std::min(value, limit - 3) : std::max(value, limit + 3);
}

int CBoxRegion::MoveEdge(int edge, int coordinate) {
  const int n = int(m_outline.size());
  if (edge < 0 || edge >= n) Qel::GenerateInternalError();
  const int clamped = ClampToEdgeLimit(edge, coordinate);
  // This one number is the coordinate of both ends of the edge, so changing it slides the edge and
  // stretches or shortens its two neighbours.
  int& value = m_outline[size_t((edge + 1) % n)];
  int good = value, bad = clamped;
  value = clamped;
  if (!IsValid()) {
    // The last coordinate on the way that keeps one stack, found by halving.
    while (std::abs(int64_t(bad) - good) > 1) {
      const int middle = int((int64_t(good) + bad) / 2);
      if (middle == good || middle == bad) Qel::GenerateInternalError();
      value = middle;
      (IsValid() ? good : bad) = middle;
    }
    value = good;
    // Reached with an invalid outline only if it was already invalid before the move.
    if (!IsValid()) Qel::GenerateInternalError();
  }
  // The outline itself is not rebuilt and keeps even edges of zero length, so the indices stay
  // usable for moving a second edge.
  BuildRects();
  return int(std::abs(int64_t(value) - coordinate));
}

CBoxRegion::TPart CBoxRegion::MovePart(const Qel::CPoint& point, const Qel::CSize& tolerance,
                                       const Qel::CPoint& target) {
  const TPart part = HitTest(point, tolerance);
  if (part == RP_None) return part;
  int h, v;
  FindNearestEdges(point, tolerance, h, v);
  // A part was hit, so at least one index is set; both are set only at a corner.
  if (v < 0) {
    MoveEdge(h, target.y);
  } else if (h < 0) {
    MoveEdge(v, target.x);
  } else {
    CBoxRegion heightFirst = *this, widthFirst = *this;
    const int64_t shortHeightFirst = int64_t(heightFirst.MoveEdge(h, target.y)) + heightFirst.MoveEdge(v, target.x);
    const int64_t shortWidthFirst = int64_t(widthFirst.MoveEdge(v, target.x)) + widthFirst.MoveEdge(h, target.y);
    *this = shortHeightFirst < shortWidthFirst ? heightFirst : widthFirst;
  }
  return part;
}
