#pragma once
// The boxes of a table on a document page and of its cells, and the box of an exclusion area. The table box shows
// the engine's columns, splitters and matched rows, answers where its lines are for the table operations, and
// makes each change of them one undo step after which the cells beside the changed line are read again.

#include "BoxViews/Document/PageBlockBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"

#include <functional>

#include <set>

class CDragOperation;

// A cell of a table's row: it is selected and read, and changed only through its table.
class CTableCellBox : public CPageBlockBox {
public:
  using CPageBlockBox::CPageBlockBox;
  bool CanChangeParts() const override { return false; }
  bool CanMove() const override { return false; }
  bool CanDelete() const override { return false; }
  bool CanResize() const override { return false; }
  Wex::COLORREF GetColor() const override;
  std::unique_ptr<CDragOperation> CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) override;
  void Draw(Wex::HDC dc) override;
};

// An area recognition leaves out, drawn hatched. The fields it covers before and after a change are read again,
// all in one request.
class CPageExclusionBox : public CPageBlockBox {
public:
  using CPageBlockBox::CPageBlockBox;
  ~CPageExclusionBox() override;
  void GetTipText(Qel::CUnicodeString& text) const override;
  void Draw(Wex::HDC dc) override;
  void BeforeChange() override;
  void Reread() override;
  // The blocks waiting to be read (between BeforeChange and Reread).
  const Qel::CArray<Qel::CPtr<FormsController::IBlock>>& GetOverlappedBlocks() const { return m_overlapped; }

private:
  void CollectOverlappedBlocks();
  Qel::CArray<Qel::CPtr<FormsController::IBlock>> m_overlapped;
};

class CPageTableBox : public CPageBlockBox {
public:
  CPageTableBox(CDocumentPage* page, Qel::CPtr<FormsController::IBlock> block);
  ~CPageTableBox() override;

  int GetKind() const override { return BK_Table; }
  void Update() override;
  bool CanChangeParts() const override { return false; }
  void SetRegion(const CRectList& rects) override;
  void Delete() override;
  std::unique_ptr<CDragOperation> CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) override;
  void OnSelecting(bool selected) override;
  void GetMargins(Qel::CRect& margins) const override;
  void Draw(Wex::HDC dc) override;
  std::unique_ptr<CDragOperation> CreateResizeOperation(int x, int y) override;

  FormsController::ITableBlock* Table() const;
  const Qel::CPtr<FormsController::ITableColumns>& GetColumns() const { return m_columns; }
  const Qel::CPtr<FormsController::ITableHorizontalSplitters>& GetSplitters() const { return m_splitters; }

  // ---- selected columns and rows
  // A click of the select tool on the table: the table itself, or columns and rows through the caption bands.
  void SelectAt(int x, int y, bool toggle);
  // Adds the column (row) at the view point to the selected ones and selects its cells: Shift adds the range from
  // the anchor, Ctrl keeps the columns selected before; with toggle a selected one is taken off again.
  void SelectColumnAt(int x, int y, bool toggle);
  void SelectRowAt(int x, int y, bool toggle);
  // Called by the view after the selection of one of the cells changed: Shift selects the cells between the
  // anchor cell and this one.
  void OnCellSelectionChanged(CBox* cell);
  // The band outlined while a column or row list asks about it (view coordinates); empty when none.
  const Qel::CRect& GetMatchFeedbackRect() const { return m_matchFeedback; }
  void SetMatchFeedbackRect(const Qel::CRect& rect);
  const std::set<int>& GetSelectedColumns() const { return m_selectedColumns; }
  const std::set<int>& GetSelectedRows() const { return m_selectedRows; }
  void SelectColumn(int index, bool selected);
  void SelectRow(int index, bool selected);
  void ClearSelectedColumns();
  void ClearSelectedRows();
  int GetFieldColumnCount() const { return m_fieldColumnCount; }

  // ---- geometry (view points unless said otherwise)
  bool FindHorizontalSplitterAt(const Qel::CPoint& point, int* index) const;
  bool FindVerticalSplitterAt(const Qel::CPoint& point, int* index) const;
  int GetHorizontalSplitterPos(int index) const;
  int GetVerticalSplitterPos(int index) const;
  void ClampHorizontalSplitterPoint(Qel::CPoint* point, int index) const;
  void ClampVerticalSplitterPoint(Qel::CPoint* point, int index) const;
  bool CanAddHorizontalSplitterAt(const Qel::CPoint& point) const;
  bool CanAddVerticalSplitterAt(const Qel::CPoint& point) const;
  bool IsNearHorizontalSplitter(const Qel::CPoint& point) const;
  bool IsNearVerticalSplitter(const Qel::CPoint& point) const;
  int GetColumnIndexAt(const Qel::CPoint& point, bool viewPoint) const;
  int GetRowIndexAt(const Qel::CPoint& point, bool viewPoint) const;
  void GetColumnBandRect(Qel::CRect* result, const Qel::CPoint& point, bool viewPoint) const;
  void GetRowBandRect(Qel::CRect* result, const Qel::CPoint& point, bool viewPoint) const;
  bool CanMatchColumns() const;
  bool HasMatchedColumns() const;
  bool CanMatchRows() const;
  bool CanMatchColumnAt(const Qel::CPoint& point) const;
  bool CanMatchRowAt(const Qel::CPoint& point) const;
  void GetResizeLimits(Qel::CRect* result) const;
  void ClampResizePoint(const Qel::CPoint& grab, Qel::CPoint* point) const;
  int SnapSecondVerticalSplitter(const Qel::CPoint& start, const Qel::CPoint& end) const;
  // Image coordinates; -1 means any.
  void CollectCellBlocksAt(int x, int y, Qel::CArray<Qel::CPtr<FormsController::IBlock>>& result) const;
  void SetBlocksSelected(const Qel::CArray<Qel::CPtr<FormsController::IBlock>>& blocks, bool deselect);
  void RereadCells(const Qel::CArray<Qel::CPtr<FormsController::IBlock>>& blocks);

  // ---- edits, each one undo step
  void MoveHorizontalSplitter(int index, const Qel::CPoint& point);
  void MoveVerticalSplitter(int index, const Qel::CPoint& point);
  void DeleteHorizontalSplitter(int index);
  void DeleteVerticalSplitter(int index);
  void AddVerticalSplitter(const Qel::CPoint& point);
  void MatchSelectedColumn(FormsController::ITemplateNode* field);
  // Matches the band at the view point to a row of the document and selects the row's cells.
  void MatchRowAt(int x, int y, bool reread);
  // Adds the column border at start (and a second one at end when the drag cut a column out of the middle of
  // another) and asks for the new column's field while fields are left to match. The box may be rebuilt on return.
  void AddColumnBorders(const Qel::CPoint& start, const Qel::CPoint& end);
  // Adds a horizontal splitter and matches the new band below it: at once, or after asking when ask is set and
  // columns are already matched.
  void AddHorizontalSplitterAt(int x, int y, bool ask);
  void UnmatchSelectedColumns();
  void DeleteSelectedRows();

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  // The bounding rectangle of the region, image pixels (right and bottom outside).
  Qel::CRect TableRect() const { return GetImageBoundingRect(); }
  Qel::CSize Tolerance() const;
  void CreateCellBoxes();
  void SubscribeCells();
  void UnsubscribeCells();
  void CountFieldColumns();
  void UpdateRowCaptionWidth();
  // Keeps the view's count of shown tables in step with whether this box is shown.
  void SetCountedShown(bool shown);
  // The selection of one dimension: the columns' or the rows' set, anchor and cells.
  void SelectBandAt(bool columns, int x, int y, bool toggle);
  void CollectBandCells(bool columns, int index, Qel::CArray<Qel::CPtr<FormsController::IBlock>>& cells) const;
  // Places the list under the pointer on the screen and runs it.
  static void RunMatchList(class CPopupList& list);
  // Runs one engine change of the table inside an undo step and reads the cells beside the line again.
  void Edit(const std::function<void()>& change,
            const std::function<Qel::CArray<Qel::CPtr<FormsController::IBlock>>()>& cells);

  Qel::CArray<Qel::CPtr<FormsController::IBlocks>> m_cellCollections;
  Qel::CPtr<FormsController::ITableColumns> m_columns;
  Qel::CPtr<FormsController::ITableHorizontalSplitters> m_splitters;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITableColumn>> m_columnSink;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITableHorizontalSplitter>> m_splitterSink;
  std::set<int> m_selectedColumns;
  std::set<int> m_selectedRows;
  int m_fieldColumnCount = 0;
  Qel::CRect m_matchFeedback;
  int m_rowCaptionWidth = 0;
  CBox* m_anchorCell = nullptr;
  int m_columnAnchor = -1;
  int m_rowAnchor = -1;
  bool m_selectionGuard = false;
  bool m_countedShown = false;
};

// Drags a table's horizontal splitter (a column border when vertical) to a new place; a splitter must lie at the
// start.
class CTableSplitterMoveOperation : public CBoxDragOperation {
public:
  CTableSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* box, bool horizontal);
  void OnBeginDrag() override;
  void AdjustPoint(Qel::CPoint& point) override;
  void DrawShape(Wex::HDC dc) override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return m_horizontal ? "PM_NSCURSOR" : "PM_WECURSOR"; }
  Qel::CUnicodeString GetPrompt() override;
  int GetIndex() const { return m_index; }

private:
  CPageTableBox* m_box;
  bool m_horizontal;
  int m_index = -1;
};

class CTableHorzSplitterMoveOperation : public CTableSplitterMoveOperation {
public:
  CTableHorzSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* box)
      : CTableSplitterMoveOperation(view, start, box, true) {}
};

class CTableVertSplitterMoveOperation : public CTableSplitterMoveOperation {
public:
  CTableVertSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* box)
      : CTableSplitterMoveOperation(view, start, box, false) {}
};

// Resizes a table: its edges stay 20 image pixels off the inner lines.
class CTableResizeOperation : public CBoxResizeOperation {
public:
  CTableResizeOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* box)
      : CBoxResizeOperation(view, start, box), m_table(box) {}
  void AdjustPoint(Qel::CPoint& point) override;
  // The parent's rectangle less a pixel, taken afresh at each request.
  void GetActiveRect(Qel::CRect& rect) override;

private:
  CPageTableBox* m_table;
};
