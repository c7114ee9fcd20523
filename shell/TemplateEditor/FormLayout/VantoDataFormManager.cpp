/*
 * Lays out the controls of a form when some of them need more room than designed. The constructors
 * fill the records and the index from control to record position, MoveControl adds wanted growth
 * to a record, and GetResult works out the pushes from the designed rectangles and the summed
 * growth. GetResult stores nothing back, so it can be called between moves and repeatedly. The
 * scaling constructor starts again from another arrangement's designed rectangles with no growth.
 */
#include "TemplateEditor/FormLayout/VantoDataFormManager.h"

#include "QelError.h"

#include <algorithm>

namespace {

// C++ division drops the fraction toward zero, so the quotient is lowered by one when a remainder
// is left and the signs differ: -7 / 2 gives -3 and becomes -4, while 7 / 2 stays 3.
int64_t VantoFloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Qel::CRect ScaleRectByRational(const Qel::CRect& rect, int64_t numerator, int64_t denominator) {
  if (denominator == 0) Qel::GenerateInternalError();
  const int left = int(VantoFloorDiv(int64_t(rect.left) * numerator, denominator));
  const int top = int(VantoFloorDiv(int64_t(rect.top) * numerator, denominator));
  // The size is scaled by itself instead of the right edge, so equal sizes stay equal wherever
  // they stand. Left 1 and width 3 at 1/2 give 0 and 1, hence right 1; scaling the edge 4 would
  // give 2.
  const int width = int(VantoFloorDiv(int64_t(rect.Width()) * numerator, denominator));
  const int height = int(VantoFloorDiv(int64_t(rect.Height()) * numerator, denominator));
  return {left, top, left + width, top + height};
}

CVantoDataFormManager::CVantoDataFormManager(const Qel::CArray<CControl*>& controls,
                                             const Qel::CArray<Qel::CRect>& rects) {
  if (controls.size() != rects.size()) Qel::GenerateInternalError();
  m_records.reserve(controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    // A repeated control makes emplace report false, so duplicates end like null controls: the
    // index can hold one position per control.
    if (!controls[i] || !m_index.emplace(controls[i], int(i)).second) Qel::GenerateInternalError();
    m_records.push_back({controls[i], rects[i], {}, true});
  }
}

CVantoDataFormManager::CVantoDataFormManager(const CVantoDataFormManager& other, const Qel::rational& scale)
    : m_records(other.m_records), m_index(other.m_index) {
  for (CRecord& record : m_records) {
    record.designed = ScaleRectByRational(record.designed, scale.Numerator(), scale.Denominator());
    record.growth = {};
  }
}

CVantoDataFormManager::~CVantoDataFormManager() = default;

int CVantoDataFormManager::IndexOf(const CControl* control) const {
  auto it = m_index.find(control);
  if (it == m_index.end()) Qel::GenerateInternalError();
  return it->second;
}

void CVantoDataFormManager::MoveControl(CControl* control, int dx, int dy, bool alsoOrigin) {
  CRecord& record = m_records[size_t(IndexOf(control))];
  // Growth adds up over calls: dx of 5, then -4, then 3 leaves 8.
  record.growth.cx += std::max(dx, 0);
  record.growth.cy += std::max(dy, 0);
  if (!alsoOrigin) record.grows = false;
}

void CVantoDataFormManager::GetResult(Qel::CArray<CControl*>& controls, Qel::CArray<Qel::CRect>& rects) const {
  const size_t count = m_records.size();
  // Vertical: a record moves down by the largest push of the records that end above it (their own move plus
  // their growth). Horizontal: the same among the records of its line (overlapping it vertically as designed)
  // that end left of it. Records are visited by designed top (left) so that every push is known when needed.
  std::vector<size_t> byTop(count), byLeft(count);
  for (size_t i = 0; i < count; ++i) byTop[i] = byLeft[i] = i;
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](size_t a, size_t b) { return m_records[a].designed.top < m_records[b].designed.top; });
  std::stable_sort(byLeft.begin(), byLeft.end(),
                   [&](size_t a, size_t b) { return m_records[a].designed.left < m_records[b].designed.left; });
  std::vector<int> down(count, 0), right(count, 0);
  // With A at 0..10 growing by 5, B at 10..20 growing by 3 and C at 20..30, B moves by 5 and C by
  // max(0 + 5, 5 + 3) = 8.
  for (size_t i : byTop)
    for (size_t j : byTop) {
      // The sorted order lets the search stop here; the record itself and those with the same top
      // never push it.
      if (m_records[j].designed.top >= m_records[i].designed.top) break;
      if (m_records[j].designed.bottom <= m_records[i].designed.top)
        down[i] = std::max(down[i], down[j] + m_records[j].growth.cy);
    }
  for (size_t i : byLeft) {
    const Qel::CRect& a = m_records[i].designed;
    for (size_t j : byLeft) {
      const Qel::CRect& b = m_records[j].designed;
      if (b.left >= a.left) break;
      // Both comparisons are strict, so rectangles that merely touch at top and bottom are on
      // different lines.
      const bool sameLine = b.top < a.bottom && a.top < b.bottom;
      if (sameLine && b.right <= a.left) right[i] = std::max(right[i], right[j] + m_records[j].growth.cx);
    }
  }
  controls.clear();
  rects.clear();
  for (size_t i = 0; i < count; ++i) {
    const CRecord& record = m_records[i];
    Qel::CRect rect = record.designed;
    rect.OffsetRect(right[i], down[i]);
    if (record.grows) {
      rect.right += record.growth.cx;
      rect.bottom += record.growth.cy;
    }
    controls.push_back(record.control);
    rects.push_back(rect);
  }
}
