#pragma once
// What to cut from an image and how to scale it ("Image.ImageModification").

#include "QelGeometry.h"
#include "Region.h"

namespace Image {

class IImageModification : public virtual Qel::IObject {
public:
  // The same scale both ways: device pixels per image pixel as numerator / denominator (both above 0).
  virtual void SetScale(int64_t numerator, int64_t denominator) = 0;
  // Separate scales for images whose horizontal and vertical resolutions differ (fax pages).
  virtual void SetScale(const Qel::rational& horizontal, const Qel::rational& vertical) = 0;
  virtual Qel::rational GetHorizontalScale() const = 0;
  virtual Qel::rational GetVerticalScale() const = 0;
  // The part of the image to keep, copied; without one the whole image is kept.
  virtual void SetRegion(const IRegion& region) = 0;
  virtual void SetRects(const Qel::CArray<Qel::CRect>& rects) = 0;
  virtual Qel::CPtr<IRegion> GetRegion() const = 0;
};

class CImageModification : public IImageModification {
public:
  Qel::CUnicodeString GetClassName() const override { return "Image.ImageModification"; }
  void SetScale(int64_t numerator, int64_t denominator) override;
  void SetScale(const Qel::rational& horizontal, const Qel::rational& vertical) override;
  Qel::rational GetHorizontalScale() const override { return m_xScale; }
  Qel::rational GetVerticalScale() const override { return m_yScale; }
  void SetRegion(const IRegion& region) override { m_region = region.Copy(); }
  void SetRects(const Qel::CArray<Qel::CRect>& rects) override;
  Qel::CPtr<IRegion> GetRegion() const override { return m_region; }

private:
  Qel::rational m_xScale{1};
  Qel::rational m_yScale{1};
  Qel::CPtr<IRegion> m_region;
};

}  // namespace Image
