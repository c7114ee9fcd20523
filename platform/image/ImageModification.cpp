/*
 * Scales and a kept region are stored here for a later rendering step; a scale of zero or less on
 * either axis is an internal error.
 */
#include "ImageModification.h"

namespace Image {

void CImageModification::SetScale(int64_t numerator, int64_t denominator) {
  if (numerator <= 0 || denominator <= 0) Qel::GenerateInternalError();
  m_xScale = m_yScale = Qel::rational(numerator, denominator);
}

void CImageModification::SetScale(const Qel::rational& horizontal, const Qel::rational& vertical) {
  if (horizontal <= Qel::rational(0) || vertical <= Qel::rational(0)) Qel::GenerateInternalError();
  m_xScale = horizontal;
  m_yScale = vertical;
}

void CImageModification::SetRects(const Qel::CArray<Qel::CRect>& rects) {
  // Rectangles go into a new region, so a pointer handed out earlier by GetRegion keeps the former
  // ones.
  auto region = Qel::MakeObject<CRegion>();
  region->SetRects(rects);
  m_region = region;
}

}  // namespace Image
