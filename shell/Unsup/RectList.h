#pragma once
// An area of a page made of rectangles stacked from top to bottom, one horizontal interval per band.
//
// This is deliberately not a general region: a horizontal line meets the area in at most one interval,
// and a union takes, within each band, the smallest interval covering both. Block areas of the page box
// views have that shape, and the band walk below keeps every operation linear.
//
// Invariants after every operation: each rectangle is non-empty; rectangles are ordered by top and each
// one's bottom is at most the next one's top; touching rectangles with the same left and right are joined.

#include "QelContainers.h"
#include "QelGeometry.h"

class CRectList {
public:
  CRectList() = default;
  explicit CRectList(const Qel::CRect& rect);

  int GetSize() const { return m_rects.GetSize(); }
  bool IsEmpty() const { return m_rects.IsEmpty(); }
  const Qel::CRect& operator[](int index) const { return m_rects[index]; }
  const Qel::CRect& GetAt(int index) const { return m_rects[index]; }
  Qel::CArray<Qel::CRect>::const_iterator begin() const { return m_rects.begin(); }
  Qel::CArray<Qel::CRect>::const_iterator end() const { return m_rects.end(); }
  bool operator==(const CRectList& other) const { return m_rects == other.m_rects; }

  // ---- queries
  // The first index from start whose rectangle's bottom is below y; the count when there is none.
  int FindFirstBelow(int start, int y) const;
  // The index of the band that holds the line y, searching from start; the count when no band does.
  int FindRectAt(int start, int y) const;
  // Whether the rectangles first..last cover rect's horizontal extent and follow each other without gaps.
  bool CoversRectInRange(const Qel::CRect& rect, int first, int last) const;
  bool ContainsList(const CRectList& other) const;
  // Whether some rectangle first..last overlaps rect horizontally; false when first > last.
  bool OverlapsInRange(const Qel::CRect& rect, int first, int last) const;
  bool IntersectsRect(const Qel::CRect& rect) const;

  // ---- changes
  void AssignRect(const Qel::CRect& rect);
  void Offset(int dx, int dy);
  // The rectangle must be non-empty and start at or below the last band's bottom.
  void AppendRect(const Qel::CRect& rect);
  void AddRect(const Qel::CRect& rect);
  // Keeps the part of the area between the lines y1 (included) and y2 (excluded).
  void ClipVertically(int y1, int y2);
  void IntersectWithRect(const Qel::CRect& rect);
  void IntersectWith(const CRectList& other);
  void UnionWith(const CRectList& other);
  // Hands this list's storage to target, leaving this list empty.
  void MoveTo(CRectList& target);

  // Both build into output, which must be a list other than a and b; its previous content is dropped.
  static void IntersectLists(CRectList& output, const CRectList& a, const CRectList& b);
  static void UnionLists(CRectList& output, const CRectList& a, const CRectList& b);

private:
  // Appends source's rectangles from index from on; the first is cut to start no higher than y and may join
  // the last band.
  void AppendTail(const CRectList& source, int from, int y);

  Qel::CArray<Qel::CRect> m_rects;
};

// The region of an engine object (a list of rectangles) as a rectangle list.
CRectList ToRectList(const Qel::CArray<Qel::CRect>& region);
// Whether the area of one region holds the whole area of the other; never for an empty inner region.
bool RegionContains(const Qel::CArray<Qel::CRect>& outer, const Qel::CArray<Qel::CRect>& inner);
// The rectangle around a region; empty for an empty region.
Qel::CRect RegionBounds(const Qel::CArray<Qel::CRect>& region);
