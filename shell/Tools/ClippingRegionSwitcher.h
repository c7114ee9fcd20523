#pragma once
// Limits drawing to a rectangle of a device context, or keeps it out of one, and puts the clip region back.

#include "WexGdi.h"

class CClippingRegionSwitcher {
public:
  // exclude: keep drawing out of the rectangle; otherwise draw only inside it.
  CClippingRegionSwitcher(Wex::CDC* dc, int left, int top, int right, int bottom, bool exclude);
  CClippingRegionSwitcher(const CClippingRegionSwitcher&) = delete;
  CClippingRegionSwitcher& operator=(const CClippingRegionSwitcher&) = delete;
  virtual ~CClippingRegionSwitcher();

  // Puts the clip region back now; calling it when the clipping is not switched is an internal error.
  void RestoreClipping();

private:
  Wex::CDC* m_dc;
  Wex::CRgn m_savedRegion;
  bool m_hadClipRegion = false;
  bool m_switched = false;
};
