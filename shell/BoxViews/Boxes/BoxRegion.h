#pragma once
// The area of a box in image pixels: horizontal bands stacked from top to bottom, one rectangle per band, each
// touching the next. It is kept twice: as a clockwise rectilinear outline (to find edges and corners and to draw)
// and as a rectangle list (for containment, areas and the engine).

#include "ImageTypes.h"
#include "Region.h"
#include "Unsup/RectList.h"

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

  void Offset(int dx, int dy);
  void AddRect(const Qel::CRect& rect);
  // Removes the rectangle's part when what is left is still one stack; otherwise nothing changes.
  void CutRect(Qel::CRect rect);

  // Whether the rectangles stand on each other, one per band, each overlapping the next.
  static bool IsStack(const CRectList& rects);

private:
  Qel::CPoint Vertex(int index) const;
  void BuildOutline();
  void BuildRects();

  std::vector<int> m_outline;
  CRectList m_rects;
};
