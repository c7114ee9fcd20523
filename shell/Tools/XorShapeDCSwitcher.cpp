/*
 * Switches a device context to XOR drawing for the object's lifetime and then restores it, so the
 * context must outlive the object.
 */
#include "XorShapeDCSwitcher.h"

#include "QelError.h"

CXorShapeDCSwitcher::CXorShapeDCSwitcher(Wex::HDC dc)
    : m_dc(dc),
      m_oldRop(dc->SetROP2(Wex::R2_XORPEN)),
      m_oldBkColor(dc->SetBkColor(Wex::RGB(255, 255, 255))),
      m_pen(Wex::CreatePen(Wex::PS_DOT, 1, Wex::RGB(0, 0, 0))) {
  if (!m_pen) Qel::GenerateInternalError();
  m_oldPen = dc->SelectObject(m_pen);
  m_oldBrush = static_cast<Wex::HBRUSH>(dc->SelectStockObject(Wex::NULL_BRUSH));
}

CXorShapeDCSwitcher::~CXorShapeDCSwitcher() {
  m_dc->SetBkColor(m_oldBkColor);
  m_dc->SetROP2(m_oldRop);
  m_dc->SelectObject(m_oldBrush);
  m_dc->SelectObject(m_oldPen);
  // The old pen is selected back first, because a pen still selected must not be deleted.
  Wex::DeleteObject(m_pen);
}
