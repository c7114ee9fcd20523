#pragma once
// Points, sizes and rectangles in integer coordinates, exact fractions and rounded division.

#include "QelError.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstdint>

namespace Qel {

struct CPoint {
  int x = 0, y = 0;
  constexpr CPoint() = default;
  constexpr CPoint(int x_, int y_) : x(x_), y(y_) {}
  CPoint(const QPoint& p) : x(p.x()), y(p.y()) {}
  QPoint Q() const { return {x, y}; }
  constexpr bool operator==(const CPoint&) const = default;
  constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
  constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
};

struct CSize {
  int cx = 0, cy = 0;
  constexpr CSize() = default;
  constexpr CSize(int cx_, int cy_) : cx(cx_), cy(cy_) {}
  CSize(const QSize& s) : cx(s.width()), cy(s.height()) {}
  QSize Q() const { return {cx, cy}; }
  constexpr bool operator==(const CSize&) const = default;
};

// {left, top, right, bottom}; right and bottom are outside the rectangle.
struct CRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr CRect() = default;
  constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CRect(CPoint topLeft, CSize size)
      : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}
  CRect(const QRect& r) : left(r.left()), top(r.top()), right(r.left() + r.width()), bottom(r.top() + r.height()) {}
  QRect Q() const { return QRect(left, top, right - left, bottom - top); }

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return {Width(), Height()}; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Empty unless left < right and top < bottom.
  constexpr bool IsRectEmpty() const { return left >= right || top >= bottom; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr bool operator==(const CRect&) const = default;

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { *this = CRect(); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(CPoint d) { OffsetRect(d.x, d.y); }
  void InflateRect(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // The common part; an empty result is the null rectangle. Returns whether it is not empty.
  bool IntersectRect(const CRect& a, const CRect& b);
  // The smallest rectangle holding both; empty rectangles are ignored.
  bool UnionRect(const CRect& a, const CRect& b);
  bool Intersects(const CRect& o) const {
    CRect r;
    return r.IntersectRect(*this, o);
  }
  bool Contains(const CRect& o) const {
    return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
  }
};

// Exact fraction with a positive denominator; values compare by cross product.
class rational {
public:
  constexpr rational() = default;
  constexpr rational(int64_t n) : m_num(n), m_den(1) {}
  rational(int64_t n, int64_t d);
  int64_t Numerator() const { return m_num; }
  int64_t Denominator() const { return m_den; }
  bool operator==(const rational& o) const { return m_num * o.m_den == o.m_num * m_den; }
  bool operator!=(const rational& o) const { return !(*this == o); }
  bool operator<(const rational& o) const { return m_num * o.m_den < o.m_num * m_den; }
  bool operator>(const rational& o) const { return o < *this; }
  bool operator<=(const rational& o) const { return !(o < *this); }
  bool operator>=(const rational& o) const { return !(*this < o); }
  rational operator*(const rational& o) const { return rational(m_num * o.m_num, m_den * o.m_den); }
  rational operator/(const rational& o) const { return rational(m_num * o.m_den, m_den * o.m_num); }
  rational operator+(const rational& o) const { return rational(m_num * o.m_den + o.m_num * m_den, m_den * o.m_den); }
  rational operator-(const rational& o) const { return rational(m_num * o.m_den - o.m_num * m_den, m_den * o.m_den); }
  // value × this, rounded to the nearest integer with halves upwards.
  int64_t Scale(int64_t value) const;
  double ToDouble() const { return double(m_num) / double(m_den); }
  // Text form "n/d" ("n" when d is 1); Parse accepts both and rejects a zero denominator.
  CUnicodeString ToText() const;
  static bool Parse(const CUnicodeString& text, rational& out);

private:
  int64_t m_num = 0;
  int64_t m_den = 1;
};

// a / b rounded to the nearest integer, halves upwards (−1.5 gives −1): floor((a + b/2) / b) with b/2
// truncated towards zero. The shared rounding of every zoom and drawing computation; b == 0 is an internal error.
int64_t RoundDiv(int64_t a, int64_t b);
int64_t RoundDiv(const rational& value);

}  // namespace Qel
