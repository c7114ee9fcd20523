#include "Services/ListItem.h"

#include "QelError.h"

CListColumns& CListItem::GetColumns() { Qel::GenerateInternalError(); }

int CListItem::CompareByColumn(CListItem& other, const CListColumn& column) {
  return CompareSortKeys(GetSortKey(column), other.GetSortKey(column), column.kind);
}

TCellSortKey CListItem::GetSortKey(const CListColumn& column) {
  TCellSortKey key;
  const int id = column.predefinedId;
  if (column.kind != CK_IconOnly) key.text = GetColumnText(id);
  // Unreadable texts count as 0.
  if (column.kind == CK_Number) key.text.Value(key.number);
  if (column.kind == CK_TextAfterIcon || column.kind == CK_IconOnly) key.icon = GetCellImage(id);
  return key;
}

int CListItem::CompareSortKeys(const TCellSortKey& a, const TCellSortKey& b, TColumnKind kind) {
  if (kind == CK_Text || kind == CK_TextAfterIcon) {
    if (int r = a.text.CompareNoCase(b.text)) return r;
  }
  if (kind == CK_Number && a.number != b.number) return a.number < b.number ? -1 : 1;
  if (kind == CK_TextAfterIcon || kind == CK_IconOnly) {
    // Rows that use the same strip compare equal by it; different strips order by their keys.
    if (int r = a.icon.bitmap.Compare(b.icon.bitmap)) return r;
    if (a.icon.index != b.icon.index) return a.icon.index < b.icon.index ? -1 : 1;
  }
  return 0;
}

int GetCharacterLevelPercent(int count, int total) {
  if (total == 0) return 0;
  const int64_t c100 = int64_t(count) * 100, t = total, half = t / 2;
  int64_t p = c100 > 0 ? (c100 + half) / t : (c100 - half) / t;
  if (count > 0 && p < 1) p = 1;
  if (count < total && p > 99) p = 99;
  return int(p);
}

Qel::CUnicodeString FormatCharacterLevel(const Qel::CUnicodeString& message, int count, int total) {
  Qel::CUnicodeString text = message;
  text.SubstParam(int64_t(GetCharacterLevelPercent(count, total)));
  text.SubstParam(int64_t(count));
  text.SubstParam(int64_t(total));
  return text;
}

int CompareFractions(int a, int b, int c, int d) {
  if (b == 0) a = 0, b = 1;
  if (d == 0) c = 0, d = 1;
  // Signs of the denominators are kept by multiplying both sides with b·d's sign.
  int64_t left = int64_t(a) * d, right = int64_t(c) * b;
  if ((b < 0) != (d < 0)) std::swap(left, right);
  return left < right ? -1 : (left > right ? 1 : 0);
}

namespace {
// A fixed number of hexadecimal digits.
Qel::CUnicodeString OrderedText(uint64_t high, uint64_t low) {
  return QStringLiteral("%1%2").arg(high, 16, 16, QChar('0')).arg(low, 16, 16, QChar('0'));
}
}  // namespace

Qel::CUnicodeString OrderedNumberText(int64_t n) { return OrderedText(uint64_t(n) ^ (uint64_t(1) << 63), 0); }

// n/d scaled by 2^64 with truncation: two fractions of 32-bit terms differ by more than 2^-62, so their texts order
// as the fractions do and equal fractions give equal texts.
Qel::CUnicodeString OrderedFractionText(int n, int d) {
  if (d <= 0 || n < 0) n = 0, d = 1;
  const unsigned __int128 scaled = (static_cast<unsigned __int128>(unsigned(n)) << 64) / unsigned(d);
  return OrderedText(uint64_t(scaled >> 64), uint64_t(scaled));
}
