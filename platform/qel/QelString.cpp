/*
 * Wraps QString as UTF-16 text indexed with int, and adds a set of code units stored as ranges.
 * Access by index, Insert and Delete treat a bad position as an internal error, while searches and
 * Mid clamp a negative start to 0. The trimming, inserting and substituting methods edit m_s in
 * place and return the object. The number readers share one strict parser and differ in their
 * limits. CUnicodeSet sends its additions through the two-argument Add, which keeps m_ranges
 * sorted, disjoint and merged; Has, Count and operator== rely on that.
 */
#include "QelString.h"

#include "QelError.h"

#include <limits>

namespace Qel {

char16_t CUnicodeString::operator[](int index) const {
  if (index < 0 || index >= Length()) GenerateInternalError();
  return m_s.at(index).unicode();
}

void CUnicodeString::SetAt(int index, char16_t ch) {
  if (index < 0 || index >= Length()) GenerateInternalError();
  m_s[index] = QChar(ch);
}

bool CUnicodeString::StartsWith(const CUnicodeString& prefix, bool noCase) const {
  return m_s.startsWith(prefix.m_s, noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool CUnicodeString::EndsWith(const CUnicodeString& suffix, bool noCase) const {
  return m_s.endsWith(suffix.m_s, noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

int CUnicodeString::Find(char16_t ch, int start) const {
  // QString counts a negative start back from the end, so without the clamp Find(ch, -1) would
  // look at the last character only.
  if (start < 0) start = 0;
  return int(m_s.indexOf(QChar(ch), start));
}

int CUnicodeString::Find(const CUnicodeString& sub, int start) const {
  if (start < 0) start = 0;
  if (start > Length()) return -1;
  return int(m_s.indexOf(sub.m_s, start, Qt::CaseSensitive));
}

int CUnicodeString::FindNoCase(const CUnicodeString& sub, int start) const {
  if (start < 0) start = 0;
  if (start > Length()) return -1;
  return int(m_s.indexOf(sub.m_s, start, Qt::CaseInsensitive));
}

int CUnicodeString::FindOneOf(const CUnicodeString& chars, int start) const {
  for (int i = std::max(start, 0); i < Length(); ++i)
    if (chars.m_s.contains(m_s.at(i))) return i;
  return -1;
}

CUnicodeString CUnicodeString::Mid(int start, int count) const {
  if (start < 0) start = 0;
  if (start >= Length()) return CUnicodeString();
  return m_s.mid(start, count < 0 ? -1 : count);
}

CUnicodeString& CUnicodeString::Insert(int pos, const CUnicodeString& text) {
  if (pos < 0 || pos > Length()) GenerateInternalError();
  m_s.insert(pos, text.m_s);
  return *this;
}

CUnicodeString& CUnicodeString::Delete(int pos, int count) {
  // pos may equal Length(), where nothing is left to remove, and QString cuts a count that runs
  // past the end: Delete(2, 10) on "abcd" leaves "ab".
  if (pos < 0 || count < 0 || pos > Length()) GenerateInternalError();
  m_s.remove(pos, count);
  return *this;
}

CUnicodeString& CUnicodeString::Replace(const CUnicodeString& what, const CUnicodeString& with) {
  // QString matches an empty search text at every position and would insert the replacement
  // between all characters.
  if (!what.IsEmpty()) m_s.replace(what.m_s, with.m_s);
  return *this;
}

CUnicodeString& CUnicodeString::Trim() { return TrimLeft().TrimRight(); }

CUnicodeString& CUnicodeString::TrimLeft() {
  int i = 0;
  while (i < Length() && m_s.at(i).isSpace()) ++i;
  m_s.remove(0, i);
  return *this;
}

CUnicodeString& CUnicodeString::TrimRight() {
  int n = Length();
  while (n > 0 && m_s.at(n - 1).isSpace()) --n;
  m_s.truncate(n);
  return *this;
}

// The order of chars does not matter, as it is a set and not a suffix: with ".0", "1.500" becomes
// "1.5" and "10.00" becomes "1".
CUnicodeString& CUnicodeString::TrimRight(const CUnicodeString& chars) {
  int n = Length();
  while (n > 0 && chars.m_s.contains(m_s.at(n - 1))) --n;
  m_s.truncate(n);
  return *this;
}

// The first pass finds the lowest number in use, the second copies the text to out with param in
// place of that tag. As out is built apart from m_s, a "%" inside param is not examined during
// this call. "%2 of %1" given "5" becomes "%2 of 5", and the next call fills %2.
CUnicodeString& CUnicodeString::SubstParam(const CUnicodeString& param) {
  // Find the lowest placeholder number present.
  int lowest = std::numeric_limits<int>::max();
  for (int i = 0; i + 1 < Length(); ++i) {
    if (m_s.at(i) != u'%') continue;
    // At most two digits are read, so "%123" counts as %12 followed by "3".
    int n = 0, j = i + 1;
    while (j < Length() && j < i + 3 && m_s.at(j).isDigit()) n = n * 10 + (m_s.at(j++).unicode() - u'0');
    if (j > i + 1 && n >= 1) lowest = std::min(lowest, n);
  }
  if (lowest == std::numeric_limits<int>::max()) return *this;
  const QString tag = QLatin1Char('%') + QString::number(lowest);
  QString out;
  out.reserve(m_s.size() + param.Length());
  for (int i = 0; i < Length();) {
    if (QStringView(m_s).mid(i).startsWith(tag)) {
      // "%1" must not match the start of "%12".
      int end = i + int(tag.size());
      // A two-digit tag is already as long as a placeholder can be, so only a one-digit tag has to
      // look at the character after it.
      bool longer = end < Length() && m_s.at(end).isDigit() && lowest < 10;
      if (!longer) {
        out += param.m_s;
        i = end;
        continue;
      }
    }
    out += m_s.at(i++);
  }
  m_s = out;
  return *this;
}

CUnicodeString& CUnicodeString::SubstParam(int64_t number) { return SubstParam(FromInt(number)); }

namespace {
// Accepts an optional sign followed by one or more decimal digits; nothing else.
bool parseStrict(const QString& s, bool allowMinus, unsigned long long limitPositive, unsigned long long limitNegative,
                 bool& negative, unsigned long long& magnitude) {
  int i = 0;
  negative = false;
  if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
    negative = s.at(i) == u'-';
    if (negative && !allowMinus) return false;
    ++i;
  }
  if (i >= s.size()) return false;
  unsigned long long v = 0;
  const unsigned long long limit = negative ? limitNegative : limitPositive;
  for (; i < s.size(); ++i) {
    const char16_t c = s.at(i).unicode();
    if (c < u'0' || c > u'9') return false;
    const unsigned d = c - u'0';
    // Checking before the multiplication keeps v within limit. For int32_t, with limit 2147483647
    // and v = 214748364, a digit 7 gives (2147483647 - 7) / 10 = 214748364 and passes, while 8
    // gives 214748363 and fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  magnitude = v;
  return true;
}
}  // namespace

bool CUnicodeString::Value(int64_t& out) const {
  bool neg;
  unsigned long long mag;
  if (!parseStrict(m_s, true, uint64_t(std::numeric_limits<int64_t>::max()),
                   uint64_t(std::numeric_limits<int64_t>::max()) + 1, neg, mag))
    return false;
  // Unsigned subtraction covers the magnitude 2^63, which int64_t cannot hold as a positive
  // number. out is written only on success, so a value set beforehand survives a failed parse.
  out = neg ? int64_t(0 - mag) : int64_t(mag);
  return true;
}

bool CUnicodeString::Value(int32_t& out) const {
  bool neg;
  unsigned long long mag;
  if (!parseStrict(m_s, true, uint64_t(std::numeric_limits<int32_t>::max()),
                   uint64_t(std::numeric_limits<int32_t>::max()) + 1, neg, mag))
    return false;
  out = neg ? int32_t(-int64_t(mag)) : int32_t(mag);
  return true;
}

bool CUnicodeString::Value(uint32_t& out) const {
  bool neg;
  unsigned long long mag;
  if (!parseStrict(m_s, false, std::numeric_limits<uint32_t>::max(), 0, neg, mag)) return false;
  out = uint32_t(mag);
  return true;
}

CUnicodeString CUnicodeString::FromInt(int64_t value) { return QString::number(qlonglong(value)); }
CUnicodeString CUnicodeString::FromUInt(uint64_t value) { return QString::number(qulonglong(value)); }

CUnicodeString CUnicodeString::FromIntPadded(int64_t value, int minDigits) {
  const bool negative = value < 0;
  // Negating as unsigned avoids overflow for the lowest int64_t. The sign is added after the
  // padding and is not counted: -42 with minDigits 5 gives "-00042".
  const uint64_t mag = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  QString digits = QString::number(qulonglong(mag));
  if (digits.size() < minDigits) digits.prepend(QString(minDigits - digits.size(), u'0'));
  return negative ? QLatin1Char('-') + digits : digits;
}

CUnicodeString CUnicodeString::FromHex(uint64_t value, int minDigits) {
  return QString::number(qulonglong(value), 16).toUpper().rightJustified(minDigits, u'0');
}

// ---- CUnicodeSet

CUnicodeSet CUnicodeSet::FromRanges(const CUnicodeString& text) {
  CUnicodeSet set;
  const int n = text.Length();
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[i];
    // In "a-z0-9_" the range a-z is added at i = 0 and the loop goes on at 3; the final "_" has no
    // two characters after it and is added alone. A reversed range such as "z-a" is an internal
    // error.
    if (i + 2 < n && text[i + 1] == u'-') {
      const char16_t last = text[i + 2];
      if (last < c) GenerateInternalError();
      set.Add(c, last);
      i += 2;
    } else {
      set.Add(c);
    }
  }
  return set;
}

CUnicodeSet CUnicodeSet::FromChars(const CUnicodeString& chars) {
  CUnicodeSet set;
  for (int i = 0; i < chars.Length(); ++i) set.Add(chars[i]);
  return set;
}

const CUnicodeSet& CUnicodeSet::LowercaseLetters() {
  static const CUnicodeSet set = [] {
    CUnicodeSet s;
    // A char16_t counter would wrap from 0xFFFF to 0 and never end the loop.
    for (char32_t c = 1; c < 0x10000; ++c)
      if (QChar(char16_t(c)).isLower()) s.Add(char16_t(c));
    return s;
  }();
  return set;
}

const CUnicodeSet& CUnicodeSet::UppercaseLetters() {
  static const CUnicodeSet set = [] {
    CUnicodeSet s;
    for (char32_t c = 1; c < 0x10000; ++c)
      if (QChar(char16_t(c)).isUpper()) s.Add(char16_t(c));
    return s;
  }();
  return set;
}

// Rebuilds the list in one pass, placing the new range before the first one that starts at or
// after it. The inner add merges a range that overlaps or touches the last one written: d added to
// a-c and e-g gives a-d, then a-g. Without merging neighbours, equal sets could hold different
// lists and operator== would tell them apart.
void CUnicodeSet::Add(char16_t first, char16_t last) {
  if (last < first) GenerateInternalError();
  std::vector<std::pair<char16_t, char16_t>> out;
  out.reserve(m_ranges.size() + 1);
  auto add = [&out](std::pair<char16_t, char16_t> r) {
    if (!out.empty() && int(r.first) <= int(out.back().second) + 1)
      out.back().second = std::max(out.back().second, r.second);
    else
      out.push_back(r);
  };
  bool placed = false;
  for (const auto& r : m_ranges) {
    if (!placed && first <= r.first) {
      add({first, last});
      placed = true;
    }
    add(r);
  }
  if (!placed) add({first, last});
  m_ranges = std::move(out);
}

void CUnicodeSet::Add(const CUnicodeSet& other) {
  for (const auto& r : other.m_ranges) Add(r.first, r.second);
}

void CUnicodeSet::Remove(char16_t ch) {
  std::vector<std::pair<char16_t, char16_t>> out;
  for (const auto& r : m_ranges) {
    if (ch < r.first || ch > r.second) {
      out.push_back(r);
      continue;
    }
    // A hit inside a range splits it: c taken from a-e leaves a-b and d-e. The two conditions drop
    // an empty side and keep ch - 1 and ch + 1 from wrapping at 0 and 0xFFFF.
    if (r.first < ch) out.push_back({r.first, char16_t(ch - 1)});
    if (ch < r.second) out.push_back({char16_t(ch + 1), r.second});
  }
  m_ranges = std::move(out);
}

bool CUnicodeSet::Has(char16_t ch) const {
  // upper_bound finds the first range that starts after ch, so only the one before it can contain
  // ch. This needs the ranges in ascending order.
  auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), ch,
                             [](char16_t c, const std::pair<char16_t, char16_t>& r) { return c < r.first; });
  if (it == m_ranges.begin()) return false;
  --it;
  return ch <= it->second;
}

int CUnicodeSet::Count() const {
  int n = 0;
  for (const auto& r : m_ranges) n += int(r.second) - int(r.first) + 1;
  return n;
}

}  // namespace Qel
