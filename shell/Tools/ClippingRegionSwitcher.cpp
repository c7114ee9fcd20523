/*
 * Saves the context's clip region, narrows it by a rectangle, and selects the saved region again
 * in RestoreClipping or, failing that, in the destructor.
 */
#include "ClippingRegionSwitcher.h"

CClippingRegionSwitcher::CClippingRegionSwitcher(Wex::CDC* dc, int left, int top, int right, int bottom, bool exclude)
    : m_dc(dc) {
  QEL_ASSERT(m_dc);
  m_savedRegion.CreateRectRgn(0, 0, 0, 0);
  QEL_ASSERT(m_savedRegion.GetRgnBox(nullptr) == Wex::NULLREGION);
  // GetClipRgn answers 1 only when a clip region is set; otherwise restoring selects null, which
  // removes clipping altogether.
  m_hadClipRegion = m_dc->GetClipRgn(&m_savedRegion) == 1;
  const int result =
      exclude ? m_dc->ExcludeClipRect(left, top, right, bottom) : m_dc->IntersectClipRect(left, top, right, bottom);
  QEL_ASSERT(result != Wex::RGN_ERROR);
  m_switched = true;
}

CClippingRegionSwitcher::~CClippingRegionSwitcher() {
  if (m_switched) m_dc->SelectClipRgn(m_hadClipRegion ? &m_savedRegion : nullptr);
}

void CClippingRegionSwitcher::RestoreClipping() {
  QEL_ASSERT(m_switched);
  m_dc->SelectClipRgn(m_hadClipRegion ? &m_savedRegion : nullptr);
  m_switched = false;
}
