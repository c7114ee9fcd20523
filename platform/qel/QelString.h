#pragma once
// The program's wide-character string: UTF-16 code units over QString.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace Qel {

class CUnicodeString {
public:
  CUnicodeString() = default;
  CUnicodeString(const char* utf8) : m_s(QString::fromUtf8(utf8)) {}
  CUnicodeString(const char16_t* text) : m_s(QString::fromUtf16(text)) {}
  CUnicodeString(const char16_t* text, int length) : m_s(QString::fromUtf16(text, length)) {}
  CUnicodeString(QChar ch, int count = 1) : m_s(count, ch) {}
  CUnicodeString(char16_t ch) : m_s(1, QChar(ch)) {}
  CUnicodeString(const QString& s) : m_s(s) {}
  CUnicodeString(QString&& s) : m_s(std::move(s)) {}
  CUnicodeString(const std::u16string& s) : m_s(QString::fromStdU16String(s)) {}

  // --- size and access
  int Length() const { return int(m_s.size()); }
  bool IsEmpty() const { return m_s.isEmpty(); }
  void Empty() { m_s.clear(); }
  // Access outside the string is an internal error, never undefined behaviour.
  char16_t operator[](int index) const;
  char16_t GetAt(int index) const { return (*this)[index]; }
  void SetAt(int index, char16_t ch);
  const char16_t* Ptr() const { return reinterpret_cast<const char16_t*>(m_s.utf16()); }

  // --- comparison
  // Exact, code unit by code unit: negative, zero or positive.
  int Compare(const CUnicodeString& other) const { return sign(QString::compare(m_s, other.m_s, Qt::CaseSensitive)); }
  int Cmp(const CUnicodeString& other) const { return Compare(other); }
  int CompareNoCase(const CUnicodeString& other) const {
    return sign(QString::compare(m_s, other.m_s, Qt::CaseInsensitive));
  }
  // Locale-aware comparison for lists shown to people.
  int Collate(const CUnicodeString& other) const { return sign(QString::localeAwareCompare(m_s, other.m_s)); }
  bool operator==(const CUnicodeString& other) const { return m_s == other.m_s; }
  bool operator!=(const CUnicodeString& other) const { return m_s != other.m_s; }
  bool operator<(const CUnicodeString& other) const { return Compare(other) < 0; }
  bool operator==(const char* utf8) const { return m_s == QString::fromUtf8(utf8); }
  bool operator!=(const char* utf8) const { return !(*this == utf8); }
  bool StartsWith(const CUnicodeString& prefix, bool noCase = false) const;
  bool EndsWith(const CUnicodeString& suffix, bool noCase = false) const;

  // --- search: -1 when not found
  int Find(char16_t ch, int start = 0) const;
  int Find(const CUnicodeString& sub, int start = 0) const;
  int FindNoCase(const CUnicodeString& sub, int start = 0) const;
  int ReverseFind(char16_t ch) const { return int(m_s.lastIndexOf(QChar(ch))); }
  int FindOneOf(const CUnicodeString& chars, int start = 0) const;

  // --- pieces (counts are clamped to the string)
  CUnicodeString Left(int count) const { return m_s.left(count < 0 ? 0 : count); }
  CUnicodeString Right(int count) const { return m_s.right(count < 0 ? 0 : count); }
  CUnicodeString Mid(int start, int count = -1) const;

  // --- changes (return *this for chaining)
  CUnicodeString& Insert(int pos, const CUnicodeString& text);
  CUnicodeString& Delete(int pos, int count = 1);  // "cut"
  CUnicodeString& Replace(const CUnicodeString& what, const CUnicodeString& with);
  CUnicodeString& Trim();
  CUnicodeString& TrimLeft();
  CUnicodeString& TrimRight();
  CUnicodeString& TrimRight(const CUnicodeString& chars);
  CUnicodeString& MakeLower() {
    m_s = m_s.toLower();
    return *this;
  }
  CUnicodeString& MakeUpper() {
    m_s = m_s.toUpper();
    return *this;
  }
  CUnicodeString Lower() const { return m_s.toLower(); }
  CUnicodeString Upper() const { return m_s.toUpper(); }
  CUnicodeString& operator+=(const CUnicodeString& other) {
    m_s += other.m_s;
    return *this;
  }
  CUnicodeString& operator+=(char16_t ch) {
    m_s += QChar(ch);
    return *this;
  }
  friend CUnicodeString operator+(const CUnicodeString& a, const CUnicodeString& b) { return a.m_s + b.m_s; }
  friend CUnicodeString operator+(const CUnicodeString& a, const char* b) { return a.m_s + QString::fromUtf8(b); }
  friend CUnicodeString operator+(const char* a, const CUnicodeString& b) { return QString::fromUtf8(a) + b.m_s; }
  friend CUnicodeString operator+(const CUnicodeString& a, char16_t b) { return a.m_s + QChar(b); }

  // Replaces every occurrence of the lowest-numbered placeholder %1 … %99 still in the text.
  // "%0" is not a parameter: texts that use it are parsed by their callers, so it stays as it is.
  CUnicodeString& SubstParam(const CUnicodeString& param);
  CUnicodeString& SubstParam(int64_t number);
  template <class... Rest>
  CUnicodeString& SubstParams(const CUnicodeString& first, const Rest&... rest) {
    SubstParam(first);
    (SubstParam(CUnicodeString(rest)), ...);
    return *this;
  }

  // --- numbers
  // Strict base-10 parsing: an optional sign and digits only, nothing else, no overflow.
  bool Value(int64_t& out) const;
  bool Value(int32_t& out) const;
  bool Value(uint32_t& out) const;
  static CUnicodeString FromInt(int64_t value);
  static CUnicodeString FromUInt(uint64_t value);
  // Zero-padded to at least minDigits digits after the sign ("%.5I64d").
  static CUnicodeString FromIntPadded(int64_t value, int minDigits);
  static CUnicodeString FromHex(uint64_t value, int minDigits = 0);

  // --- conversion
  const QString& Q() const { return m_s; }
  operator const QString&() const { return m_s; }
  std::u16string ToStd() const { return m_s.toStdU16String(); }
  QByteArray ToUtf8() const { return m_s.toUtf8(); }
  QByteArray ToLocal8Bit() const { return m_s.toLocal8Bit(); }
  static CUnicodeString FromLocal8Bit(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

  size_t Hash() const { return qHash(m_s); }

private:
  static int sign(int v) { return (v > 0) - (v < 0); }
  QString m_s;
};

// A set of characters, given as a text of its members and ranges ("a-z0-9_").
class CUnicodeSet {
public:
  CUnicodeSet() = default;
  // Ranges are written "first-last"; a "-" at the start or end is itself a member.
  static CUnicodeSet FromRanges(const CUnicodeString& text);
  static CUnicodeSet FromChars(const CUnicodeString& chars);
  static const CUnicodeSet& LowercaseLetters();
  static const CUnicodeSet& UppercaseLetters();

  void Add(char16_t ch) { Add(ch, ch); }
  void Add(char16_t first, char16_t last);
  void Add(const CUnicodeSet& other);
  void Remove(char16_t ch);
  bool Has(char16_t ch) const;
  bool IsEmpty() const { return m_ranges.empty(); }
  int Count() const;
  // Members as ranges, in ascending order, neighbours merged.
  const std::vector<std::pair<char16_t, char16_t>>& Ranges() const { return m_ranges; }
  bool operator==(const CUnicodeSet& other) const { return m_ranges == other.m_ranges; }

private:
  std::vector<std::pair<char16_t, char16_t>> m_ranges;
};

inline std::ostream& operator<<(std::ostream& os, const CUnicodeString& s) { return os << s.ToUtf8().constData(); }

}  // namespace Qel

template <>
struct std::hash<Qel::CUnicodeString> {
  size_t operator()(const Qel::CUnicodeString& s) const noexcept { return s.Hash(); }
};
