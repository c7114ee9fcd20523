/*
 * Combines rectangles, reduces fractions and does rounded integer division. Every fraction built
 * from two numbers passes through one constructor, so Parse and the header's arithmetic get lowest
 * terms without reducing anything themselves. Scale leaves its rounding to RoundDiv.
 */
#include "QelGeometry.h"

#include <numeric>

namespace Qel {

bool CRect::IntersectRect(const CRect& a, const CRect& b) {
  // Built apart from this rectangle, so a or b may be this rectangle itself.
  CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return false;
  }
  *this = r;
  return true;
}

bool CRect::UnionRect(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) {
    *this = b.IsRectEmpty() ? CRect() : b;
  } else if (b.IsRectEmpty()) {
    *this = a;
  } else {
    *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
  }
  return !IsRectEmpty();
}

rational::rational(int64_t n, int64_t d) {
  if (d == 0) GenerateInternalError();
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // The gcd is never negative, so the sign stays in the numerator: 6/-4 becomes -6/4, then -3/2.
  const int64_t g = std::gcd(n, d);
  m_num = g ? n / g : n;
  m_den = g ? d / g : d;
}

int64_t rational::Scale(int64_t value) const { return RoundDiv(value * m_num, m_den); }

CUnicodeString rational::ToText() const {
  if (m_den == 1) return CUnicodeString::FromInt(m_num);
  return CUnicodeString::FromInt(m_num) + "/" + CUnicodeString::FromInt(m_den);
}

bool rational::Parse(const CUnicodeString& text, rational& out) {
  const int slash = text.Find(u'/');
  int64_t n = 0, d = 1;
  if (slash < 0) {
    if (!text.Value(n)) return false;
  } else if (!text.Left(slash).Value(n) || !text.Mid(slash + 1).Value(d) || d == 0) {
    return false;
  }
  out = rational(n, d);
  return true;
}

int64_t RoundDiv(int64_t a, int64_t b) {
  if (b == 0) GenerateInternalError();
  const int64_t n = a + b / 2;
  // For -7/4, n is -5 and q truncates to -1 with remainder -1; the signs differ, so the result is
  // -2.
  const int64_t q = n / b;
  // floor, not truncation: halves go upwards on both sides of zero
  return (n % b != 0 && ((n < 0) != (b < 0))) ? q - 1 : q;
}

int64_t RoundDiv(const rational& value) { return RoundDiv(value.Numerator(), value.Denominator()); }

}  // namespace Qel
