/*
 * Arranges the controls of a form in lines and works out where the others go when one grows or a
 * group is dropped among them. A record has an original rectangle and a current one: inserting and
 * its feedback start again from the originals, while MoveControl builds on the current state.
 * Lines are not stored; GetLineExtent derives them from the list, which it takes to be ordered by
 * top and then left. Inside a line, pushes travel along the neighbour lists, whereas the lines
 * below shift as a whole. The outcome is read through GetResult or GetChangedControls.
 */
#include "DocumentEditor/VantoDataFormManager.h"

#include "QelError.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace {

int64_t VantoFloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Division in C++ cuts towards zero, so an inexact negative quotient is lowered by one: -7 / 2
  // gives -3 and becomes -4.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// value × numerator / denominator rounded half up, on the reduced fraction.
int64_t VantoScaleHalfUp(int64_t value, int64_t numerator, int64_t denominator) {
  // At 3/2 the value 5 gives (15 + 1) / 2 = 8, and -5 gives floor(-14 / 2) = -7, so halves go up
  // on both sides of zero.
  return VantoFloorDiv(value * numerator + denominator / 2, denominator);
}

void VantoReduce(int64_t& numerator, int64_t& denominator) {
  // A zero or negative scale is refused here, so the divisions that follow can rely on a positive
  // denominator.
  if (numerator <= 0 || denominator <= 0) Qel::GenerateInternalError();
  const int64_t g = std::gcd(numerator, denominator);
  numerator /= g;
  denominator /= g;
}

// Half-open extents [a1, a2) and [b1, b2).
bool VantoOverlap(int a1, int a2, int b1, int b2) {
  if (a1 < b1) return b1 < a2;
  if (a1 > b1) return a1 < b2;
  // With equal starts only two empty extents do not overlap. [5, 5) and [5, 9) count as
  // overlapping, while [0, 10) and [10, 20) merely touch and do not.
  return !(a1 == a2 && b1 == b2);
}

// Stands for "no candidate on this side" in the distance comparisons of FindInsertionPlace.
constexpr int kVantoFar = INT_MAX;

}  // namespace

Qel::CRect ScaleRectByRational(const Qel::CRect& rect, int64_t numerator, int64_t denominator) {
  VantoReduce(numerator, denominator);
  const int left = int(VantoScaleHalfUp(rect.left, numerator, denominator));
  const int top = int(VantoScaleHalfUp(rect.top, numerator, denominator));
  // The size is scaled on its own and rounded down, not taken from scaled edges, so controls of
  // equal size stay equal wherever they stand. At 3/2, left 3 and width 5 become left 5 and width
  // 7.
  const int width = int(VantoFloorDiv(int64_t(rect.Width()) * numerator, denominator));
  const int height = int(VantoFloorDiv(int64_t(rect.Height()) * numerator, denominator));
  return {left, top, left + width, top + height};
}

CVantoDataFormManager::CVantoDataFormManager(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects) {
  if (keys.size() != rects.size()) Qel::GenerateInternalError();
  m_list.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // Keys must be unique, as the map holds one record for each.
    if (m_layoutData.Has(keys[i])) Qel::GenerateInternalError();
    m_list.push_back(std::make_unique<CControlLayoutData>(keys[i], rects[i]));
    // The map keeps plain pointers to records owned by the list. Sorting and swapping move the
    // owning pointers but not the records, so the map stays valid.
    m_layoutData[keys[i]] = m_list.back().get();
  }
  RebuildNeighbours();
}

CVantoDataFormManager::CVantoDataFormManager(const CVantoDataFormManager& other, int64_t scaleNumerator,
                                             int64_t scaleDenominator) {
  VantoReduce(scaleNumerator, scaleDenominator);
  // The spacing of 10 follows the scale, at 3/2 to 15, so that gaps keep their proportion to the
  // controls.
  m_spacing = int(VantoScaleHalfUp(10, scaleNumerator, scaleDenominator));
  m_list.reserve(other.m_list.size());
  for (const CRecordPtr& source : other.m_list) {
    // The copy starts from the source's original rectangles; moves made in the source so far are
    // not taken over.
    auto record = std::make_unique<CControlLayoutData>(
        source->m_key, ScaleRectByRational(source->m_originalRect, scaleNumerator, scaleDenominator));
    // Neighbours are copied rather than computed again, so rounding in the scaled rectangles
    // cannot change which control pushes which.
    record->m_rightNeighbours = source->m_rightNeighbours;
    record->m_belowNeighbours = source->m_belowNeighbours;
    m_layoutData[record->m_key] = record.get();
    m_list.push_back(std::move(record));
  }
}

CVantoDataFormManager::~CVantoDataFormManager() = default;

CVantoDataFormManager::CControlLayoutData* CVantoDataFormManager::Find(int key) const {
  CControlLayoutData* const* found = m_layoutData.Lookup(key);
  // An unknown key is a programming error, so callers use the result without testing it.
  if (!found) Qel::GenerateInternalError();
  return *found;
}

Qel::CRect CVantoDataFormManager::GetRect(int key) const { return Find(key)->m_rect; }

int CVantoDataFormManager::IndexOf(const CControlLayoutData* record) const {
  for (size_t i = 0; i < m_list.size(); ++i)
    if (m_list[i].get() == record) return int(i);
  Qel::GenerateInternalError();
  return -1;
}

bool CVantoDataFormManager::IsBeforeInReadingOrder(const CControlLayoutData& a, const CControlLayoutData& b) {
  if (a.m_rect.top != b.m_rect.top) return a.m_rect.top < b.m_rect.top;
  // Equal positions count as "before", which ends the swapping in OffsetLayoutData at an equal
  // follower. The sorts compare with a strict "less" instead, as std::stable_sort requires.
  return a.m_rect.left <= b.m_rect.left;
}

void CVantoDataFormManager::SortInReadingOrder() {
  std::stable_sort(m_list.begin(), m_list.end(), [](const CRecordPtr& a, const CRecordPtr& b) {
    if (a->m_rect.top != b->m_rect.top) return a->m_rect.top < b->m_rect.top;
    return a->m_rect.left < b->m_rect.left;
  });
}

// Moves one record and then swaps it up or down to its new place in the order. Indexes into the
// list may be stale after this call; pointers to records are not.
void CVantoDataFormManager::OffsetLayoutData(CControlLayoutData* record, int dx, int dy) {
  record->m_rect.OffsetRect(dx, dy);
  int i = IndexOf(record);
  while (i > 0 && IsBeforeInReadingOrder(*record, *m_list[size_t(i - 1)])) {
    std::swap(m_list[size_t(i)], m_list[size_t(i - 1)]);
    --i;
  }
  while (i + 1 < int(m_list.size()) && !IsBeforeInReadingOrder(*record, *m_list[size_t(i + 1)])) {
    std::swap(m_list[size_t(i)], m_list[size_t(i + 1)]);
    ++i;
  }
}

CVantoDataFormManager::CLineExtent CVantoDataFormManager::GetLineExtent(int first) const {
  if (first < 0 || first >= int(m_list.size())) Qel::GenerateInternalError();
  CLineExtent line{first, m_list[size_t(first)]->m_rect.top, m_list[size_t(first)]->m_rect.bottom};
  // The bottom grows as records join, so a tall control draws in later ones. Extents 0–20, 10–50
  // and 30–40 form one line with bottom 50; a record with top 50 starts the next.
  while (line.last + 1 < int(m_list.size()) && m_list[size_t(line.last + 1)]->m_rect.top < line.bottom) {
    ++line.last;
    line.bottom = std::max(line.bottom, m_list[size_t(line.last)]->m_rect.bottom);
  }
  return line;
}

int CVantoDataFormManager::FindLineAt(int y) const {
  int found = -1;
  for (int first = 0; first < int(m_list.size());) {
    const CLineExtent line = GetLineExtent(first);
    // The last line that starts at or above y wins, even if y lies below its bottom. With lines
    // starting at 10 and 50, y 45 finds the first one and y 5 gives -1.
    if (line.top <= y) found = first;
    first = line.last + 1;
  }
  return found;
}

// Takes in all controls to the right or below that overlap in the other direction, not just the
// nearest. The search stays within first to last, because other lines are shifted as a whole
// instead of being pushed.
void CVantoDataFormManager::ComputeNeighbours(int first, int last) {
  for (int i = first; i <= last; ++i) {
    CControlLayoutData& r = *m_list[size_t(i)];
    r.m_rightNeighbours.clear();
    r.m_belowNeighbours.clear();
    for (int j = first; j <= last; ++j) {
      if (j == i) continue;
      const CControlLayoutData& o = *m_list[size_t(j)];
      if (VantoOverlap(r.m_rect.top, r.m_rect.bottom, o.m_rect.top, o.m_rect.bottom) && o.m_rect.left >= r.m_rect.right)
        r.m_rightNeighbours.push_back(o.m_key);
      if (VantoOverlap(r.m_rect.left, r.m_rect.right, o.m_rect.left, o.m_rect.right) && o.m_rect.top >= r.m_rect.bottom)
        r.m_belowNeighbours.push_back(o.m_key);
    }
  }
}

void CVantoDataFormManager::RebuildNeighbours() {
  // Lines and neighbours are meant to describe the original layout, so the current rectangles are
  // put back before sorting.
  ResetArrangement();
  SortInReadingOrder();
  for (CRecordPtr& r : m_list) {
    r->m_rightNeighbours.clear();
    r->m_belowNeighbours.clear();
  }
  for (int first = 0; first < int(m_list.size());) {
    const CLineExtent line = GetLineExtent(first);
    ComputeNeighbours(first, line.last);
    first = line.last + 1;
  }
}

// Clears the way for r, whose edge is about to advance by dx or dy; r itself is not changed here.
// The caller moves or resizes it afterwards.
void CVantoDataFormManager::PushNeighbours(CControlLayoutData* r, int dx, int dy) {
  if (dx > 0) {
    const Qel::CArray<int> neighbours = r->m_rightNeighbours;
    for (int key : neighbours) {
      CControlLayoutData* n = Find(key);
      // A gap that is wide enough absorbs the push. It also keeps a neighbour reached over several
      // paths from moving twice, since a later path asks just for what is still missing.
      if (n->m_rect.left >= r->m_rect.right + dx) continue;
      // With the right edge of r at 100, dx 30 and the neighbour at 110, the neighbour has to move
      // by 20.
      const int need = r->m_rect.right + dx - n->m_rect.left;
      // Controls being moved are not shifted themselves: InsertControls gives them new places at
      // the end.
      if (m_movedControls.Has(n->m_key)) {
        PushNeighbours(n, std::max(need - r->m_rect.Width(), 0), 0);
      } else {
        // The neighbour's own neighbours make room first, measured from its old edge plus the
        // coming shift; moving it before that would count the shift twice.
        PushNeighbours(n, need, 0);
        OffsetLayoutData(n, need, 0);
      }
    }
  }
  if (dy > 0) {
    const Qel::CArray<int> neighbours = r->m_belowNeighbours;
    for (int key : neighbours) {
      CControlLayoutData* n = Find(key);
      if (n->m_rect.top >= r->m_rect.bottom + dy) continue;
      const int need = r->m_rect.bottom + dy - n->m_rect.top;
      if (m_movedControls.Has(n->m_key)) {
        PushNeighbours(n, 0, std::max(need - r->m_rect.Height(), 0));
      } else {
        PushNeighbours(n, 0, need);
        OffsetLayoutData(n, 0, need);
      }
    }
  }
}

// Makes room for r to grow by dx and dy but leaves its size alone; callers apply the growth
// themselves. Negative values push nobody and can only let the lines below move up.
void CVantoDataFormManager::GrowLayoutData(CControlLayoutData* r, int dx, int dy) {
  const int lineIndex = FindLineAt(r->m_rect.top);
  if (lineIndex < 0) Qel::GenerateInternalError();
  CControlLayoutData* line = m_list[size_t(lineIndex)].get();
  const CLineExtent extent = GetLineExtent(lineIndex);
  // First and last record of the line are kept as pointers, because pushing reorders the list and
  // would invalidate their indexes.
  CControlLayoutData* lineEnd = m_list[size_t(extent.last)].get();
  if (dx > 0) {
    PushNeighbours(r, dx, 0);
    // Widened for a moment so that the neighbour lists show what lies below r at its new width;
    // the push downwards uses them.
    r->m_rect.right += dx;
    ComputeNeighbours(IndexOf(line), IndexOf(lineEnd));
    r->m_rect.right -= dx;
  }
  if (dy > 0) PushNeighbours(r, 0, dy);
  const int first = IndexOf(line), last = IndexOf(lineEnd);
  int newBottom = 0;
  for (int i = first; i <= last; ++i) {
    const CControlLayoutData* c = m_list[size_t(i)].get();
    newBottom = std::max(newBottom, c == r ? c->m_rect.bottom + dy : c->m_rect.bottom);
  }
  if (newBottom != extent.bottom) {
    // Lines below follow the bottom of the line, not the growth of r. In a line with bottom 50,
    // growing r from 30 to 50 moves nothing, while growing it to 70 moves them by 20.
    const int shift = newBottom - extent.bottom;
    for (int i = last + 1; i < int(m_list.size()); ++i) m_list[size_t(i)]->m_rect.OffsetRect(0, shift);
  }
}

void CVantoDataFormManager::MoveControl(int key, int dx, int dy, bool resizeSelf) {
  CControlLayoutData* r = Find(key);
  GrowLayoutData(r, dx, dy);
  // The size changes after the room was made, since GrowLayoutData measures from the old edges.
  // Without resizeSelf the others move and the control keeps its size.
  if (resizeSelf) {
    r->m_rect.right += dx;
    r->m_rect.bottom += dy;
  }
}

Qel::CRect CVantoDataFormManager::PackGroup(std::vector<CRecordPtr>& group) {
  Qel::CRect bounds;
  if (group.empty()) return bounds;
  int lineTop = group.front()->m_rect.top, lineBottom = group.front()->m_rect.bottom, offset = 0;
  bool first = true;
  for (CRecordPtr& r : group) {
    if (r->m_rect.top < lineBottom) {
      lineBottom = std::max(lineBottom, r->m_rect.bottom);
    } else {
      // Lines of the group are stacked without the gaps between them. Controls at 100–120 and
      // 200–230 end up at 0–20 and 20–50.
      offset += lineBottom - lineTop;
      lineTop = r->m_rect.top;
      lineBottom = r->m_rect.bottom;
    }
    r->m_rect.OffsetRect(0, offset - lineTop);
    if (first) {
      bounds = r->m_rect;
      first = false;
    } else {
      bounds = {std::min(bounds.left, r->m_rect.left), std::min(bounds.top, r->m_rect.top),
                std::max(bounds.right, r->m_rect.right), std::max(bounds.bottom, r->m_rect.bottom)};
    }
  }
  // Shifts the group to left edge 0, so that its bounds start at (0, 0) and the caller can offset
  // them to the drop point.
  if (bounds.left != 0) {
    const int dx = -bounds.left;
    for (CRecordPtr& r : group) r->m_rect.OffsetRect(dx, 0);
    bounds.OffsetRect(dx, 0);
  }
  return bounds;
}

void CVantoDataFormManager::BuildGroup(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects,
                                       std::vector<CRecordPtr>& group) {
  if (keys.size() != rects.size()) Qel::GenerateInternalError();
  m_movedControls.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    // Called for its check alone: a key that is not on the form raises the error before anything
    // is arranged.
    Find(keys[i]);
    group.push_back(std::make_unique<CControlLayoutData>(keys[i], rects[i]));
    m_movedControls.insert(keys[i]);
  }
  std::stable_sort(group.begin(), group.end(), [](const CRecordPtr& a, const CRecordPtr& b) {
    if (a->m_rect.top != b->m_rect.top) return a->m_rect.top < b->m_rect.top;
    return a->m_rect.left < b->m_rect.left;
  });
}

Qel::CRect CVantoDataFormManager::VisibleRect(const CControlLayoutData& record) const {
  Qel::CRect v = record.m_rect;
  // A record's rectangle includes the spacing on its right and bottom; without it the area of the
  // control itself remains.
  v.right -= m_spacing;
  v.bottom -= m_spacing;
  return v;
}

CVantoDataFormManager::TInsertionSide CVantoDataFormManager::GetNearestSide(const Qel::CRect& v, int x, int y) const {
  // At least 1, as these are the denominators of the fractions below.
  const int64_t w = std::max(v.Width(), 1), h = std::max(v.Height(), 1);
  struct CFraction {
    int64_t n, d;
  };
  const CFraction f[4] = {
      {std::abs(x - v.left), w}, {std::abs(x - v.right), w}, {std::abs(y - v.top), h}, {std::abs(y - v.bottom), h}};
  auto notLarger = [&](int i) {
    for (int j = 0; j < 4; ++j)
      if (f[i].n * f[j].d > f[j].n * f[i].d) return false;
    return true;
  };
  if (notLarger(0)) return IS_Left;
  if (notLarger(1)) return IS_Right;
  if (notLarger(2)) return IS_Above;
  return IS_Below;
}

// Decides where a group with the bounds g goes, judged by its top left corner, and changes
// nothing. Both the insertion and its feedback use it. The target is an index into the list, or -1
// when the form has no controls.
CVantoDataFormManager::CPlace CVantoDataFormManager::FindInsertionPlace(const Qel::CRect& g) const {
  CPlace place;
  const int lineIndex = FindLineAt(g.top);
  if (lineIndex < 0) {
    place.side = IS_FormTop;
    place.target = m_list.empty() ? -1 : 0;
    return place;
  }
  const CLineExtent line = GetLineExtent(lineIndex);
  // The bottom of a line includes the spacing. With bottom 60 and spacing 10, a point at 50 still
  // belongs to the line, while 51 lies in the gap and opens a new line.
  if (line.bottom - m_spacing < g.top) {
    place.side = IS_NewLine;
    place.target = line.last;
    return place;
  }
  struct CEntry {
    int record = -1;
    int distance = kVantoFar;
  };
  CEntry inside, left, above, right, below;
  const int x = g.left, y = g.top;
  for (int i = lineIndex; i <= line.last; ++i) {
    const CControlLayoutData& r = *m_list[size_t(i)];
    const Qel::CRect v = VisibleRect(r);
    if (v.PtInRect({x, y})) inside.record = i;
    // Keeps the nearest record for a side, the first one at equal distance. A distance runs along
    // one axis only, so a record may be offered for several sides.
    auto offer = [i](CEntry& e, int distance) {
      if (distance < e.distance) {
        e.record = i;
        e.distance = distance;
      }
    };
    if (v.right <= x) offer(left, x - v.right);
    if (v.bottom <= y) offer(above, y - v.bottom);
    if (r.m_rect.left >= x) offer(right, r.m_rect.left - x);
    if (r.m_rect.top >= y) offer(below, r.m_rect.top - y);
  }
  if (inside.record >= 0) {
    const CControlLayoutData& t = *m_list[size_t(inside.record)];
    place.target = inside.record;
    place.side = GetNearestSide(VisibleRect(t), x, y);
    if (place.side == IS_Left) place.offset = std::max(0, x - t.m_rect.left);
    return place;
  }
  const int hDistance = std::min(left.distance, right.distance);
  const int vDistance = std::min(above.distance, below.distance);
  // Going above or below needs the smaller distance and also a point within the spacing, or no
  // control to either side. With 40 sideways and 25 vertically at spacing 10 the group goes
  // beside; with 8 vertically it goes above or below.
  const bool vertical = vDistance < hDistance && (vDistance <= m_spacing || hDistance == kVantoFar);
  if (vertical) {
    if (above.distance >= below.distance) {
      if (below.record < 0) Qel::GenerateInternalError();
      place.target = below.record;
      place.side = IS_Above;
    } else {
      place.target = above.record;
      place.side = IS_Below;
    }
    return place;
  }
  if (left.distance < right.distance) {
    const CControlLayoutData& t = *m_list[size_t(left.record)];
    place.target = left.record;
    place.side = IS_Right;
    place.offset = std::max(0, x - std::max(m_spacing, t.m_rect.right));
  } else {
    if (right.record < 0) Qel::GenerateInternalError();
    const CControlLayoutData& t = *m_list[size_t(right.record)];
    const int b = left.record >= 0 ? m_list[size_t(left.record)]->m_rect.right : m_spacing;
    place.target = right.record;
    place.side = IS_Left;
    // Zero or negative: the group may begin in the free space before the target, but not before
    // the left neighbour's edge or the margin. For x 130, that edge at 120 and a target at 200,
    // the offset is -70.
    place.offset = std::min(0, std::max(x, b) - t.m_rect.left);
  }
  return place;
}

// First makes room at the target, then holds the place with a placeholder, closes the old places
// of the moved controls and finally puts the group where the placeholder has ended up.
void CVantoDataFormManager::InsertControls(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects, int x,
                                           int y) {
  ResetArrangement();
  std::vector<CRecordPtr> group;
  BuildGroup(keys, rects, group);
  const int x1 = std::max(x, m_spacing), y1 = std::max(y, m_spacing);
  Qel::CRect g = PackGroup(group);
  g.OffsetRect(x1, y1);
  const int gw = g.Width(), gh = g.Height();
  const CPlace place = FindInsertionPlace(g);
  if (place.target < 0) {
    m_movedControls.clear();
    return;
  }
  CControlLayoutData* target = m_list[size_t(place.target)].get();
  // A copy, because the target itself may move below while the group's place is reckoned from
  // where it was.
  const Qel::CRect t = target->m_rect;
  const int lineIndex = FindLineAt(t.top);
  const int lineBottom = lineIndex >= 0 ? GetLineExtent(lineIndex).bottom : t.bottom;
  const bool targetMoved = m_movedControls.Has(target->m_key);
  Qel::CRect p;
  switch (place.side) {
  case IS_Left:
  case IS_Right: {
    int dx = (place.side == IS_Left && targetMoved) ? std::max(gw - t.Width(), 0) : gw;
    // Free space before the target reduces the shift: a group 100 wide with offset -70 moves the
    // target by just 30.
    dx += place.offset;
    GrowLayoutData(target, dx, 0);
    Qel::CPoint anchor = t.TopLeft();
    if (place.side == IS_Left)
      OffsetLayoutData(target, dx, 0);
    else
      anchor = {t.right, t.top};
    // The placeholder starts no higher than the target. If the group is higher, the placeholder
    // grows further down, once its neighbours are known and can be pushed.
    p = Qel::CRect(Qel::CPoint(anchor.x + place.offset, anchor.y), Qel::CSize(gw, std::min(t.Height(), gh)));
    break;
  }
  case IS_Above:
  case IS_Below: {
    // A target that belongs to the group gives up its own place, so only the height beyond it has
    // to be found.
    const int dy = targetMoved ? std::max(gh - t.Height(), 0) : gh;
    GrowLayoutData(target, 0, dy);
    Qel::CPoint anchor = t.TopLeft();
    if (place.side == IS_Above)
      OffsetLayoutData(target, 0, dy);
    else if (!targetMoved)
      anchor = {t.left, t.bottom};
    p = Qel::CRect(anchor, Qel::CSize(std::min(t.Width(), gw), gh));
    break;
  }
  case IS_FormTop:
    for (CRecordPtr& r : m_list) r->m_rect.OffsetRect(0, gh);
    p = Qel::CRect(Qel::CPoint(x1, m_spacing), Qel::CSize(gw, gh));
    break;
  case IS_NewLine: {
    const int after = IndexOf(target);
    for (int i = after + 1; i < int(m_list.size()); ++i) m_list[size_t(i)]->m_rect.OffsetRect(0, gh);
    p = Qel::CRect(Qel::CPoint(x1, lineBottom), Qel::CSize(gw, gh));
    break;
  }
  }
  // The key -1 belongs to no control, and the placeholder is not entered in the map; it is reached
  // through its pointer alone.
  auto placeholderOwned = std::make_unique<CControlLayoutData>(-1, p);
  CControlLayoutData* placeholder = placeholderOwned.get();
  {
    size_t at = m_list.size();
    for (size_t i = 0; i < m_list.size(); ++i)
      if (IsBeforeInReadingOrder(*placeholder, *m_list[i])) {
        at = i;
        break;
      }
    m_list.insert(m_list.begin() + std::ptrdiff_t(at), std::move(placeholderOwned));
  }
  const int line2 = FindLineAt(t.top);
  if (line2 >= 0) {
    CControlLayoutData* lineFirst = m_list[size_t(line2)].get();
    CControlLayoutData* lineLast = m_list[size_t(GetLineExtent(line2).last)].get();
    // The placeholder needs neighbour lists of its own before it can push others, and they are
    // renewed after each growth.
    ComputeNeighbours(IndexOf(lineFirst), IndexOf(lineLast));
    if (placeholder->m_rect.Height() < gh) {
      const int grow = gh - placeholder->m_rect.Height();
      GrowLayoutData(placeholder, 0, grow);
      placeholder->m_rect.bottom += grow;
      ComputeNeighbours(IndexOf(lineFirst), IndexOf(lineLast));
    }
    if (placeholder->m_rect.Width() < gw) {
      const int grow = gw - placeholder->m_rect.Width();
      GrowLayoutData(placeholder, grow, 0);
      placeholder->m_rect.right += grow;
      ComputeNeighbours(IndexOf(lineFirst), IndexOf(lineLast));
    }
  }
  for (const CRecordPtr& moved : group) {
    CControlLayoutData* r = Find(moved->m_key);
    const int w = r->m_rect.Width(), h = r->m_rect.Height();
    // The old place shrinks to nothing. A control that filled a line from 50 to 80 alone lets the
    // lines below move up by 30.
    GrowLayoutData(r, -w, -h);
    r->m_rect.right -= w;
    r->m_rect.bottom -= h;
  }
  // A separate pass, because closing the old places may still have moved the placeholder.
  for (const CRecordPtr& moved : group) {
    CControlLayoutData* r = Find(moved->m_key);
    r->m_rect = moved->m_rect;
    r->m_rect.OffsetRect(placeholder->m_rect.left, placeholder->m_rect.top);
  }
  m_movedControls.clear();
  // Removed so that GetResult does not return the key -1.
  m_list.erase(m_list.begin() + IndexOf(placeholder));
}

Qel::CRect CVantoDataFormManager::GetInsertionFeedback(const Qel::CArray<int>& keys,
                                                       const Qel::CArray<Qel::CRect>& rects, int x, int y,
                                                       Qel::CPoint& position) {
  ResetArrangement();
  std::vector<CRecordPtr> group;
  BuildGroup(keys, rects, group);
  const int s = m_spacing;
  Qel::CRect g = PackGroup(group);
  g.OffsetRect(x, y);
  const int x1 = std::max(x, s);
  const CPlace place = FindInsertionPlace(g);
  m_movedControls.clear();
  // Without a target there is no bar to draw, and position keeps the caller's value.
  if (place.target < 0) return {};
  Qel::CRect m = m_list[size_t(place.target)]->m_rect;
  if (m.IsRectEmpty()) return m;
  m.right -= s;
  m.bottom -= s;
  g.right -= s;
  // The bar lies in the middle of the gap and is a half spacing thick: at spacing 10 it reaches
  // from 3 to 7 pixels into the gap.
  const int q = s / 4, half = s / 2;
  switch (place.side) {
  case IS_Left:
  case IS_Right: {
    const bool right = place.side == IS_Right;
    position = {(right ? m.right + s : m.left) + place.offset, m.top};
    const int mx = (right ? m.right + half : m.left - half) + place.offset;
    return {mx - q, m.top, mx + q, m.bottom};
  }
  case IS_Above:
    position = {m.left, m.top};
    return {m.left, m.top - half - q, m.right, m.top - half + q};
  case IS_Below:
    position = {m.left, m.bottom + s};
    return {m.left, m.bottom + half - q, m.right, m.bottom + half + q};
  case IS_FormTop:
    position = {x1, s};
    return {x1, half - q, x1 + g.Width(), half + q};
  case IS_NewLine: {
    const CControlLayoutData& target = *m_list[size_t(place.target)];
    const int lineIndex = FindLineAt(target.m_rect.top);
    const int lineBottom = lineIndex >= 0 ? GetLineExtent(lineIndex).bottom : target.m_rect.bottom;
    position = {x1, lineBottom};
    return {x1, lineBottom - half - q, x1 + g.Width(), lineBottom - half + q};
  }
  }
  return {};
}

// Makes room for a new line of the height of rect and returns where it starts; no record is added.
// After a line with bottom 60, a height of 30 gives (10, 60) at spacing 10 and moves the later
// lines down by 30. The key -1 puts it at the top.
Qel::CSize CVantoDataFormManager::InsertLine(int afterKey, const Qel::CRect& rect) {
  Qel::CSize position(m_spacing, m_spacing);
  ResetArrangement();
  int start = 0;
  if (afterKey != -1) {
    CControlLayoutData* r = Find(afterKey);
    const int lineIndex = FindLineAt(r->m_rect.top);
    if (lineIndex < 0) Qel::GenerateInternalError();
    const CLineExtent line = GetLineExtent(lineIndex);
    position.cy = line.bottom;
    start = line.last + 1;
  }
  for (int i = start; i < int(m_list.size()); ++i) m_list[size_t(i)]->m_rect.OffsetRect(0, rect.Height());
  return position;
}

// Appends to the arrays without clearing them, as GetChangedControls does too.
void CVantoDataFormManager::GetResult(Qel::CArray<int>& keys, Qel::CArray<Qel::CRect>& rects) const {
  for (const CRecordPtr& r : m_list) {
    keys.push_back(r->m_key);
    rects.push_back(r->m_rect);
  }
}

void CVantoDataFormManager::GetChangedControls(Qel::CArray<int>& keys, Qel::CArray<Qel::CRect>& rects) const {
  for (const CRecordPtr& r : m_list)
    if (r->m_rect != r->m_originalRect) {
      keys.push_back(r->m_key);
      rects.push_back(r->m_rect);
    }
}

void CVantoDataFormManager::ResetArrangement() {
  // Drops changes of size as well as of position.
  for (CRecordPtr& r : m_list) r->m_rect = r->m_originalRect;
}
