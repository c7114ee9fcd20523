#pragma once
// A row of a super grid: an object item that also answers for its cells in the list's columns.

#include "Services/ListColumns.h"
#include "WexDefs.h"

#include <cstdint>

namespace FormsController {
class IBatch;
class IDocument;
}  // namespace FormsController

// A row's value in one column, read once when a list is sorted.
struct TCellSortKey {
  Qel::CUnicodeString text;
  int64_t number = 0;
  CItemIcon icon;
};

class CListItem {
public:
  virtual ~CListItem() = default;

  virtual CItemIcon GetCellImage(int columnId) { return CItemIcon(); }
  // Every list row returns its list's column table.
  virtual CListColumns& GetColumns();
  virtual Qel::CUnicodeString GetColumnText(int columnId) { return {}; }
  virtual void GetCellColors(int columnId, Wex::COLORREF& text, Wex::COLORREF& selectedText) {}
  // The base comparison of two rows by a predefined column; the view applies direction and tie-breaks.
  int CompareByColumn(CListItem& other, const CListColumn& column);
  // What the comparison by a predefined column looks at; a row that compares a column otherwise gives a key that
  // orders that way.
  virtual TCellSortKey GetSortKey(const CListColumn& column);
  static int CompareSortKeys(const TCellSortKey& a, const TCellSortKey& b, TColumnKind kind);
  // The document or the batch the row stands for, to the columns that read their fields and registration
  // parameters; null for every other row.
  virtual FormsController::IDocument* GetRowDocument() { return nullptr; }
  virtual FormsController::IBatch* GetRowBatch() { return nullptr; }
};

// The level text of a count c of a total t: the message with the percentage, c and t. The percentage is rounded
// half away from zero, at least 1 while c > 0 and at most 99 while c < t.
Qel::CUnicodeString FormatCharacterLevel(const Qel::CUnicodeString& message, int count, int total);
int GetCharacterLevelPercent(int count, int total);
// -1, 0 or 1; a denominator of 0 counts as 0/1.
int CompareFractions(int a, int b, int c, int d);
// Sort texts that order as the numbers or the fractions n/d do (a denominator of 0 counts as 0/1), so that a
// grid reads each value once per sort and compares texts.
Qel::CUnicodeString OrderedNumberText(int64_t n);
Qel::CUnicodeString OrderedFractionText(int n, int d);
