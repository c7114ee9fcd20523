#pragma once
// The area of a box in image pixels: horizontal bands stacked from top to bottom, one rectangle per band, each
// touching the next. It is kept twice: as a clockwise rectilinear outline (to find edges and corners and to draw)
// and as a rectangle list (for containment, areas and the engine).

#include "ImageTypes.h"
#include "Region.h"
#include "Unsup/RectList.h"

#include <utility>
#include <vector>

class CBoxRegion {
public:
  // What a point near the outline designates.
  enum TPart {
    RP_HorizontalEdge = 0,
    RP_VerticalEdge = 1,
    RP_MainDiagonalCorner = 2,
    RP_OtherDiagonalCorner = 3,
    RP_None = 4
  };

  CBoxRegion() = default;
  explicit CBoxRegion(const Qel::CRect& rect);
  // The rectangles must form a stack.
  explicit CBoxRegion(const CRectList& stack);
  explicit CBoxRegion(const Image::IRegion& region);

  bool IsEmpty() const { return m_outline.empty(); }
  Qel::CRect GetBoundingRect() const;
  bool Contains(const Qel::CPoint& point) const;
  const CRectList& GetRects() const { return m_rects; }
  bool operator==(const CBoxRegion& other) const { return m_rects == other.m_rects; }
  // The outline's coordinates: even positions x, odd positions y; vertex i shares one with each neighbour.
  const std::vector<int>& GetOutline() const { return m_outline; }
  std::vector<Qel::CPoint> GetOutlineVertices() const;
  // The nearest horizontal and vertical edges within the tolerance, -1 for none; both only at a corner.
  void FindNearestEdges(const Qel::CPoint& point, const Qel::CSize& tolerance, int& horizontal, int& vertical) const;
  TPart HitTest(const Qel::CPoint& point, const Qel::CSize& tolerance) const;
  // The end points of the nearest horizontal edge, left one first (of the nearest vertical edge, top one first).
  std::pair<Qel::CPoint, Qel::CPoint> GetHorizontalEdgeAt(const Qel::CPoint& point, const Qel::CSize& tolerance) const;
  std::pair<Qel::CPoint, Qel::CPoint> GetVerticalEdgeAt(const Qel::CPoint& point, const Qel::CSize& tolerance) const;
  // Whether the outline still encloses one stack: y never climbs down either side from the top vertex, and every
  // band keeps some width.
  bool IsValid() const;

  void Offset(int dx, int dy);
  void AddRect(const Qel::CRect& rect);
  // Removes the rectangle's part when what is left is still one stack; otherwise nothing changes.
  void CutRect(Qel::CRect rect);
  // Moves edge `edge` (an index into the outline) to the coordinate as far as the shape allows: never closer than
  // 3 pixels to the opposite side, never so far that the area stops being one stack. Answers how far it fell short.
  int MoveEdge(int edge, int coordinate);
  // Moves the edge or the corner near `point` to `target`: at a corner the order of the two edges that falls
  // shorter by less. Answers what was near the point.
  TPart MovePart(const Qel::CPoint& point, const Qel::CSize& tolerance, const Qel::CPoint& target);

  // Whether the rectangles stand on each other, one per band, each overlapping the next.
  static bool IsStack(const CRectList& rects);

private:
  Qel::CPoint Vertex(int index) const;
  void BuildOutline();
  void BuildRects();
  // The bands between the two sides walked down from the top vertex; false when the outline is not one stack.
  bool WalkBands(CRectList* bands) const;
  int ClampToEdgeLimit(int edge, int value) const;

  std::vector<int> m_outline;
  CRectList m_rects;
};
