/*
 * Computes containment, intersection and union of areas held as one sorted array of bands.
 * Rectangles that start below the area go through AppendRect, which joins a touching band with the
 * same sides; merging with another list builds a temporary one in IntersectLists or UnionLists and
 * takes over its storage with MoveTo. Both builders sweep a line y downwards and step past
 * finished bands with FindFirstBelow, so they depend on ordered, non-empty bands. Bottom and right
 * edges lie outside a rectangle: bands 0..10 and 10..20 touch without overlapping.
 */
#include "Unsup/RectList.h"

#include <algorithm>

CRectList::CRectList(const Qel::CRect& rect) {
  if (!rect.IsRectEmpty()) m_rects.Add(rect);
}

// The bottom line is outside its band: with bands 0..10 and 10..20, y = 10 gives index 1. A start
// equal to the count is allowed and comes back unchanged, so searches can be chained after one
// that found nothing.
int CRectList::FindFirstBelow(int start, int y) const {
  QEL_ASSERT(start >= 0);
  const int count = GetSize();
  int i = start;
  while (i < count && m_rects[i].bottom <= y) ++i;
  return i;
}

int CRectList::FindRectAt(int start, int y) const {
  const int i = FindFirstBelow(start, y);
  // A line in a gap finds the band below the gap, whose top is still greater than y, and so counts
  // as not found.
  return i < GetSize() && m_rects[i].top <= y ? i : GetSize();
}

bool CRectList::CoversRectInRange(const Qel::CRect& rect, int first, int last) const {
  for (int i = first; i <= last; ++i) {
    const Qel::CRect& band = m_rects[i];
    if (band.left > rect.left || band.right < rect.right) return false;
    if (i < last && band.bottom != m_rects[i + 1].top) return false;
  }
  return true;
}

bool CRectList::ContainsList(const CRectList& other) const {
  // Both lists are ordered, so each search resumes where the previous rectangle ended.
  int last = 0;
  for (const Qel::CRect& rect : other.m_rects) {
    const int first = FindRectAt(last, rect.top);
    // bottom - 1 is the last line inside the rectangle. When the first search fails it returns the
    // count and this one does too, so a single test covers both; that test must precede the range
    // check, which indexes with last.
    last = FindRectAt(first, rect.bottom - 1);
    if (last == GetSize() || !CoversRectInRange(rect, first, last)) return false;
  }
  return true;
}

bool CRectList::OverlapsInRange(const Qel::CRect& rect, int first, int last) const {
  for (int i = first; i <= last; ++i)
    if (m_rects[i].left < rect.right && m_rects[i].right > rect.left) return true;
  return false;
}

bool CRectList::IntersectsRect(const Qel::CRect& rect) const {
  if (rect.IsRectEmpty()) return false;
  // An empty list gets the extent 0..0, which a rectangle such as -5..5 still passes; both
  // searches then give 0, and the range 0..-1 overlaps nothing.
  const int areaTop = IsEmpty() ? 0 : m_rects[0].top;
  const int areaBottom = IsEmpty() ? 0 : m_rects.Last().bottom;
  if (rect.bottom <= areaTop || rect.top >= areaBottom) return false;
  const int first = FindFirstBelow(0, rect.top);
  const int last = FindFirstBelow(first, rect.bottom - 1);
  // The band at last reaches below the rectangle; it counts only when it starts above the rectangle's bottom.
  if (last < GetSize() && m_rects[last].top < rect.bottom) return OverlapsInRange(rect, first, last);
  return OverlapsInRange(rect, first, last - 1);
}

void CRectList::AssignRect(const Qel::CRect& rect) {
  m_rects.RemoveAll();
  if (!rect.IsRectEmpty()) m_rects.Add(rect);
}

void CRectList::Offset(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  for (Qel::CRect& rect : m_rects) rect.OffsetRect(dx, dy);
}

void CRectList::AppendRect(const Qel::CRect& rect) {
  QEL_ASSERT(!rect.IsRectEmpty());
  if (!IsEmpty()) {
    Qel::CRect& last = m_rects.Last();
    QEL_ASSERT(rect.top >= last.bottom);
    // Joining here keeps the invariant that touching bands with equal sides are one, which
    // operator== needs to compare areas and not just their division into bands.
    if (last.bottom == rect.top && last.left == rect.left && last.right == rect.right) {
      last.bottom = rect.bottom;
      return;
    }
  }
  m_rects.Add(rect);
}

void CRectList::AddRect(const Qel::CRect& rect) {
  if (rect.IsRectEmpty()) return;
  // Only a rectangle that starts above the last bottom needs the full union; the usual
  // top-to-bottom filling takes the cheap append.
  if (!IsEmpty() && m_rects.Last().bottom > rect.top) {
    CRectList united;
    UnionLists(united, *this, CRectList(rect));
    united.MoveTo(*this);
  } else {
    AppendRect(rect);
  }
}

void CRectList::ClipVertically(int y1, int y2) {
  // Nothing lies between y1 and y2 when y2 is not below y1; cutting a band to that would leave it empty.
  if (IsEmpty() || y2 <= y1 || m_rects[0].top >= y2 || m_rects.Last().bottom <= y1) {
    m_rects.RemoveAll();
    return;
  }
  const int first = FindFirstBelow(0, y1);
  // The first band that reaches below y2 either starts at or below y2 and goes with all that
  // follow, or is cut there. With bands 0..10 and 10..30 clipped to 5..20, first is 0 and k is 1,
  // and the result is 5..10 and 10..20.
  const int k = FindFirstBelow(first, y2);
  if (k < GetSize()) {
    if (m_rects[k].top >= y2) {
      m_rects.RemoveAt(k, GetSize() - k);
    } else {
      m_rects[k].bottom = y2;
      m_rects.RemoveAt(k + 1, GetSize() - k - 1);
    }
  }
  // The tail is removed before the head because removing the head first would shift the bands and
  // make k point to the wrong one.
  m_rects.RemoveAt(0, first);
  if (!IsEmpty() && m_rects[0].top < y1) m_rects[0].top = y1;
}

void CRectList::IntersectWithRect(const Qel::CRect& rect) {
  if (rect.IsRectEmpty()) {
    m_rects.RemoveAll();
    return;
  }
  if (IsEmpty()) return;
  ClipVertically(rect.top, rect.bottom);
  // Walking upwards lets a cut band join the one below it, which has already been cut.
  for (int i = GetSize() - 1; i >= 0; --i) {
    Qel::CRect cut;
    if (!cut.IntersectRect(m_rects[i], rect)) {
      m_rects.RemoveAt(i);
      continue;
    }
    m_rects[i] = cut;
    if (i < GetSize() - 1) {
      const Qel::CRect& next = m_rects[i + 1];
      // Cutting can make different bands equal: 0..50 above 0..80, both cut to 0..40, become one
      // band. The test on bottom and top keeps bands apart when the one between them was removed.
      if (cut.left == next.left && cut.right == next.right && cut.bottom == next.top) {
        m_rects[i].bottom = next.bottom;
        m_rects.RemoveAt(i + 1);
      }
    }
  }
}

void CRectList::IntersectLists(CRectList& output, const CRectList& a, const CRectList& b) {
  QEL_ASSERT(&output != &a && &output != &b);
  output.m_rects.RemoveAll();
  // Nothing can be common above the lower of the two tops, so the sweep starts there. The 0 used
  // for an empty list has no effect, since an empty a returns early and an empty b skips the loop.
  int y = std::max(a.IsEmpty() ? 0 : a.m_rects[0].top, b.IsEmpty() ? 0 : b.m_rects[0].top);
  int i = a.FindFirstBelow(0, y);
  int j = b.FindFirstBelow(0, y);
  if (i == a.GetSize()) return;
  while (j < b.GetSize()) {
    const Qel::CRect& ra = a.m_rects[i];
    const Qel::CRect& rb = b.m_rects[j];
    if (ra.top <= y && rb.top <= y) {
      const Qel::CRect band(std::max(ra.left, rb.left), y, std::min(ra.right, rb.right),
                            std::min(ra.bottom, rb.bottom));
      // The band ends at the nearer bottom, so at least one index advances in each such round. The
      // line moves on even when the two intervals share no width and nothing is appended.
      y = band.bottom;
      if (band.left < band.right) output.AppendRect(band);
    } else {
      // At least one top is below the line here, so the larger top moves the line forward and the
      // loop cannot stall.
      y = std::max(ra.top, rb.top);
    }
    i = a.FindFirstBelow(i, y);
    j = b.FindFirstBelow(j, y);
    if (i == a.GetSize()) break;
  }
}

void CRectList::IntersectWith(const CRectList& other) {
  if (other.IsEmpty()) {
    m_rects.RemoveAll();
    return;
  }
  if (&other == this || IsEmpty()) return;
  if (other.m_rects[0].top < m_rects.Last().bottom && other.m_rects.Last().bottom > m_rects[0].top) {
    CRectList common;
    IntersectLists(common, *this, other);
    common.MoveTo(*this);
  } else {
    m_rects.RemoveAll();
  }
}

void CRectList::UnionLists(CRectList& output, const CRectList& a, const CRectList& b) {
  QEL_ASSERT(&output != &a && &output != &b);
  output.m_rects.RemoveAll();
  // With one list empty the loop is skipped and the other is copied as the tail; the 0 cannot cut
  // it, because y is then at most its first top.
  int y = std::min(a.IsEmpty() ? 0 : a.m_rects[0].top, b.IsEmpty() ? 0 : b.m_rects[0].top);
  int i = 0;
  int j = 0;
  while (!a.IsEmpty() && j < b.GetSize()) {
    const Qel::CRect& ra = a.m_rects[i];
    const Qel::CRect& rb = b.m_rects[j];
    const bool inA = ra.top <= y;
    const bool inB = rb.top <= y;
    if (inA || inB) {
      Qel::CRect band;
      // Where both lists hold the line, the band spans both intervals: 0..10 and 20..30 give
      // 0..30. Where only one does, its band stops where the other list begins, so that the shared
      // part is handled in the next round.
      if (inA && inB)
        band = Qel::CRect(std::min(ra.left, rb.left), y, std::max(ra.right, rb.right), std::min(ra.bottom, rb.bottom));
      else if (inB)
        band = Qel::CRect(rb.left, y, rb.right, std::min(ra.top, rb.bottom));
      else
        band = Qel::CRect(ra.left, y, ra.right, std::min(ra.bottom, rb.top));
      y = band.bottom;
      output.AppendRect(band);
      i = a.FindFirstBelow(i, y);
      j = b.FindFirstBelow(j, y);
    } else {
      y = std::min(ra.top, rb.top);
    }
    if (i == a.GetSize()) break;
  }
  if (i < a.GetSize())
    output.AppendTail(a, i, y);
  else if (j < b.GetSize())
    output.AppendTail(b, j, y);
}

void CRectList::AppendTail(const CRectList& source, int from, int y) {
  Qel::CRect first = source.m_rects[from];
  if (first.top <= y) first.top = y;
  AppendRect(first);
  // The remaining bands are already ordered and joined among themselves, so only the first one
  // needs the check in AppendRect.
  for (int k = from + 1; k < source.GetSize(); ++k) m_rects.Add(source.m_rects[k]);
}

void CRectList::UnionWith(const CRectList& other) {
  if (&other == this) return;
  if (IsEmpty()) {
    m_rects = other.m_rects;
    return;
  }
  if (other.IsEmpty()) return;
  if (other.m_rects[0].top >= m_rects.Last().bottom) {
    AppendTail(other, 0, m_rects.Last().bottom);
  } else {
    CRectList united;
    UnionLists(united, *this, other);
    united.MoveTo(*this);
  }
}

void CRectList::MoveTo(CRectList& target) {
  // Without this test, moving a list to itself would end with its own content removed.
  if (&target == this) return;
  target.m_rects = std::move(m_rects);
  m_rects.RemoveAll();
}

CRectList ToRectList(const Qel::CArray<Qel::CRect>& region) {
  CRectList rects;
  // AddRect takes the rectangles in any order, but two that share lines become one interval,
  // including the space between them.
  for (const Qel::CRect& r : region) rects.AddRect(r);
  return rects;
}

bool RegionContains(const Qel::CArray<Qel::CRect>& outer, const Qel::CArray<Qel::CRect>& inner) {
  // ContainsList is true for a list without rectangles, so an empty inner region is ruled out
  // first.
  return !inner.empty() && ToRectList(outer).ContainsList(ToRectList(inner));
}

Qel::CRect RegionBounds(const Qel::CArray<Qel::CRect>& region) {
  Qel::CRect bounds;
  for (const Qel::CRect& r : region) bounds.UnionRect(bounds, r);
  return bounds;
}
