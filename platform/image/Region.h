/*
 * Holds an area of image pixels as a QRegion and offers set operations on it. Rectangles given to
 * the methods pass through Normalized first, while operations between two regions use only
 * GetArea, so they work with any IRegion. Overlapping rectangles merge, so GetRects may return
 * other rectangles than were set.
 */
#pragma once
// A set of rectangles in image pixels ("Image.Region").

#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelObject.h"

#include <QRegion>

namespace Image {

class IRegion : public virtual Qel::IObject {
public:
  virtual void SetRect(const Qel::CRect& rect) = 0;
  // Replaces the area with the union of the rectangles; an empty array leaves the region empty.
  virtual void SetRects(const Qel::CArray<Qel::CRect>& rects) = 0;
  virtual void SetEmpty() = 0;
  // The rectangles in bands from top to bottom, left to right within a band.
  virtual Qel::CArray<Qel::CRect> GetRects() const = 0;
  virtual Qel::CRect GetBoundingRect() const = 0;
  virtual bool IsEmpty() const = 0;
  // An empty rectangle empties the region.
  virtual void Intersect(const Qel::CRect& rect) = 0;
  virtual void Intersect(const IRegion& other) = 0;
  // True only when the whole rectangle is covered, if need be by several rectangles together; an
  // empty one is contained in any region.
  virtual bool Contains(const Qel::CRect& rect) const = 0;
  virtual bool Contains(const IRegion& other) const = 0;
  // Compares the covered pixels, not the rectangles they were set from.
  virtual bool IsEqual(const IRegion& other) const = 0;
  virtual void Offset(int dx, int dy) = 0;
  virtual Qel::CPtr<IRegion> Copy() const = 0;
  // Refers to the region's own area: it changes with the region and must not outlive it.
  virtual const QRegion& GetArea() const = 0;
};

class CRegion : public IRegion {
public:
  CRegion() = default;
  explicit CRegion(QRegion area) : m_area(std::move(area)) {}
  Qel::CUnicodeString GetClassName() const override { return "Image.Region"; }
  void SetRect(const Qel::CRect& rect) override;
  void SetRects(const Qel::CArray<Qel::CRect>& rects) override;
  void SetEmpty() override { m_area = QRegion(); }
  Qel::CArray<Qel::CRect> GetRects() const override;
  Qel::CRect GetBoundingRect() const override { return Qel::CRect(m_area.boundingRect()); }
  bool IsEmpty() const override { return m_area.isEmpty(); }
  void Intersect(const Qel::CRect& rect) override { m_area = m_area.intersected(Normalized(rect)); }
  void Intersect(const IRegion& other) override { m_area = m_area.intersected(other.GetArea()); }
  bool Contains(const Qel::CRect& rect) const override;
  bool Contains(const IRegion& other) const override { return other.GetArea().subtracted(m_area).isEmpty(); }
  bool IsEqual(const IRegion& other) const override { return m_area == other.GetArea(); }
  void Offset(int dx, int dy) override { m_area.translate(dx, dy); }
  Qel::CPtr<IRegion> Copy() const override { return Qel::MakeObject<CRegion>(m_area); }
  const QRegion& GetArea() const override { return m_area; }

private:
  static QRect Normalized(const Qel::CRect& rect);
  QRegion m_area;
};

}  // namespace Image
