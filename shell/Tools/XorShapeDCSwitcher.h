#pragma once
// The drawing state of mouse feedback: shapes drawn twice at one place vanish again, so feedback is erased by
// drawing it once more. Made on the stack around the drawing of one piece of feedback.

#include "WexGdi.h"

class CXorShapeDCSwitcher {
public:
  explicit CXorShapeDCSwitcher(Wex::HDC dc);
  virtual ~CXorShapeDCSwitcher();
  CXorShapeDCSwitcher(const CXorShapeDCSwitcher&) = delete;
  CXorShapeDCSwitcher& operator=(const CXorShapeDCSwitcher&) = delete;

private:
  Wex::HDC m_dc;
  int m_oldRop;
  Wex::COLORREF m_oldBkColor;
  Wex::HPEN m_pen;
  Wex::HPEN m_oldPen;
  Wex::HBRUSH m_oldBrush;
};
