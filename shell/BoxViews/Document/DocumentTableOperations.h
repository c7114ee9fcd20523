#pragma once
// The click and drag operations that edit a table on a document page: deleting and adding its lines, matching
// a column or a row band to a field or a row, and adding a line by dragging along it.

#include "BoxViews/Common/BoxesTool.h"

class CPageTableBox;

// Deletes the horizontal splitter at the press point, else the column border there.
class CTableSplitterDeleteOperation : public CBoxClickOperation {
public:
  CTableSplitterDeleteOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table);
  void Execute() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_DELETE_SEPARATOR_CURSOR"; }

private:
  CPageTableBox* m_table;
};

// Adds a horizontal splitter (with the new band matched) or a column border at the press point.
class CTableSplitterAddOperation : public CBoxClickOperation {
public:
  CTableSplitterAddOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table, bool horizontal);
  void Execute() override;
  void DrawFeedback(Wex::HDC dc) override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ADD_SEPARATOR_CURSOR"; }
  bool UsesAltKey() override { return m_horizontal; }
  bool IsHorizontal() const { return m_horizontal; }

private:
  CPageTableBox* m_table;
  bool m_horizontal;
};

// Asks which field the unmatched column at the press point reads.
class CTableColumnMatchOperation : public CBoxClickOperation {
public:
  CTableColumnMatchOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table);
  void Execute() override;
  void DrawFeedback(Wex::HDC dc) override;
  const Qel::CRect& GetFeedbackRect() const { return m_feedback; }

private:
  CPageTableBox* m_table;
  Qel::CRect m_feedback;
};

// Asks whether the row band at the press point is to be matched to a row.
class CTableRowMatchOperation : public CBoxClickOperation {
public:
  CTableRowMatchOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table);
  void Execute() override;
  void DrawFeedback(Wex::HDC dc) override;
  const Qel::CRect& GetFeedbackRect() const { return m_feedback; }

private:
  CPageTableBox* m_table;
  Qel::CRect m_feedback;
};

// The band rectangle of a match operation: the band grown by a pixel right and down, then shrunk on every side by
// up to 3 pixels, keeping at least 5 of each extent.
Qel::CRect MatchFeedbackRect(Qel::CRect band);

// Adds a line by dragging along it: a nearly horizontal drag a horizontal splitter at the start, any other a
// column border at the start, or two borders that cut a new column out of the middle of one.
class CTableSplitterAddDragOperation : public CBoxDragOperation {
public:
  enum TDirection { D_None, D_Horizontal, D_Vertical };
  CTableSplitterAddDragOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* table);
  void OnBeginDrag() override;
  void DrawShape(Wex::HDC dc) override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ADD_SEPARATOR_CURSOR"; }
  Qel::CUnicodeString GetPrompt() override;
  // The direction of the drag so far, and whether the table takes a line of it at the start.
  TDirection GetDirection() const;
  bool IsDirectionAllowed() const;

private:
  CPageTableBox* m_table;
};
