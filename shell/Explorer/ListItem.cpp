/*
 * Compares explorer rows by column kind, and does the integer arithmetic for progress percentages
 * and for ordering fractions without division.
 */
#include "Explorer/ListItem.h"

#include "QelError.h"

CListColumns& CListItem::GetColumns() { Qel::GenerateInternalError(); }

int CListItem::CompareByColumn(CListItem& other, const CListColumn& column) {
  const int id = column.predefinedId;
  // For text after an icon the text decides first; images only break ties.
  if (column.kind == CK_Text || column.kind == CK_TextAfterIcon) {
    if (int r = GetColumnText(id).CompareNoCase(other.GetColumnText(id))) return r;
  }
  if (column.kind == CK_Number) {
    // Unreadable texts count as 0.
    int64_t a = 0, b = 0;
    GetColumnText(id).Value(a);
    other.GetColumnText(id).Value(b);
    if (a != b) return a < b ? -1 : 1;
  }
  if (column.kind == CK_TextAfterIcon || column.kind == CK_IconOnly) {
    const CItemIcon mine = GetCellImage(id), theirs = other.GetCellImage(id);
    // Rows that use the same strip compare equal by it; different strips order by their keys.
    if (int r = mine.bitmap.Compare(theirs.bitmap)) return r;
    if (mine.index != theirs.index) return mine.index < theirs.index ? -1 : 1;
  }
  return 0;
}

int GetCharacterLevelPercent(int count, int total) {
  if (total == 0) return 0;
  const int64_t c100 = int64_t(count) * 100, t = total, half = t / 2;
  // Adding half the total before dividing rounds to the nearest percent: 1 of 8 gives (100 + 4) /
  // 8 = 13.
  int64_t p = c100 > 0 ? (c100 + half) / t : (c100 - half) / t;
  // Rounding must not hide started or unfinished work: 1 of 1000 gives 1, not 0, and 999 of 1000
  // gives 99, not 100.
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
  // A zero denominator turns the fraction into 0/1, so it ties with zero.
  if (b == 0) a = 0, b = 1;
  if (d == 0) c = 0, d = 1;
  // Signs of the denominators are kept by multiplying both sides with b·d's sign.
  int64_t left = int64_t(a) * d, right = int64_t(c) * b;
  // One negative denominator reverses the order: 1/-2 against 1/3 gives 3 and -2, swapped so the
  // result is -1.
  if ((b < 0) != (d < 0)) std::swap(left, right);
  return left < right ? -1 : (left > right ? 1 : 0);
}
