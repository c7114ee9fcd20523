#pragma once
// The box of a table on a page template. It draws the table's columns (their field names above the table), the
// part no column covers (hatched) and the splitters itself instead of holding child boxes, keeps the columns
// selected below the box's own selection, and makes the edits of the table's grid, each one undo step on the
// definition's undo stack. The engine's reports of columns, splitters and column fields repaint it.

#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxViewPopups.h"
#include "EngineDefinitionTables.h"

#include <memory>
#include <vector>

class CTemplateTableColumnAddOperation;

class CTemplateTableBox : public CTemplateBlockBox,
                          public CCollectionNotifyImpl<FormsController::ITableTemplateSplitter>,
                          public CCollectionNotifyImpl<FormsController::ITemplateNode>,
                          public ITemplateTableColumnTarget {
public:
  // Any block type, for the column create tool.
  static constexpr int kAnyBlockType = 0x7FFFFFFF;

  CTemplateTableBox(CPage* page, Qel::CPtr<FormsController::ITemplateBlock> block);
  ~CTemplateTableBox() override;

  int GetKind() const override { return BK_Table; }
  void GetRect(Qel::CRect& rect) const override;
  bool CanChangeParts() const override { return false; }
  void Delete() override;
  std::unique_ptr<CDragOperation> CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) override;
  void ClearSubSelection() override;
  std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> GetSubSelection() override;
  void OnSelecting(bool selected) override;
  void GetMargins(Qel::CRect& margins) const override;
  void Draw(Wex::HDC dc) override;
  std::unique_ptr<CDragOperation> CreateResizeOperation(int x, int y) override;
  Qel::CUnicodeString GetContextMenuName() const override;

  FormsController::ITableTemplateBlock* Table() const;

  // ---- selected columns (in the order they were selected)
  void ClickSelect(int x, int y, bool toggle);
  void SelectColumn(FormsController::ITemplateBlock* column);
  int GetSelectedColumnCount() const { return int(m_selectedColumns.size()); }
  FormsController::ITemplateBlock* GetFirstSelectedColumn() const;
  void GetSelectedColumns(Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>>& columns) const;
  bool IsColumnSelected(FormsController::ITemplateBlock* column) const;
  void InvalidateColumn(FormsController::ITemplateBlock* column);

  // ---- geometry (view coordinates)
  Qel::CPtr<FormsController::ITableTemplateSplitter> FindHorzSplitterAt(int x, int y) const;
  Qel::CPtr<FormsController::ITableTemplateSplitter> FindVertSplitterAt(int x, int y) const;
  int GetHorzSplitterViewY(FormsController::ITableTemplateSplitter* splitter) const;
  int GetVertSplitterViewX(FormsController::ITableTemplateSplitter* splitter) const;
  void ClampHorzSplitterMove(Qel::CPoint& point, FormsController::ITableTemplateSplitter* splitter) const;
  void ClampVertSplitterMove(Qel::CPoint& point, FormsController::ITableTemplateSplitter* splitter) const;
  bool CanAddHorzSplitterAt(int x, int y) const;
  bool CanAddVertSplitterAt(int x, int y) const;
  int GetNewColumnEdge(int x1, int y1, int x2, int y2) const;
  bool GetColumnAt(int x, int y, Qel::CPtr<FormsController::ITemplateBlock>& column) const;
  Qel::CRect GetColumnRectAt(int x, int y) const;
  void GetFreeColumnFields(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) const;
  std::unique_ptr<CTemplateTableColumnAddOperation> CreateColumnAddOperation(int x, int y, int blockType);
  Qel::CRect GetResizeLimitRect() const;
  void ClampResizePoint(int pressX, int pressY, Qel::CPoint& point) const;

  // ---- edits, each one undo step
  void MoveHorzSplitter(FormsController::ITableTemplateSplitter* splitter, int x, int y);
  void MoveVertSplitter(FormsController::ITableTemplateSplitter* splitter, int x, int y);
  void DeleteHorzSplitter(FormsController::ITableTemplateSplitter* splitter);
  void DeleteVertSplitter(FormsController::ITableTemplateSplitter* splitter);
  void AddHorzSplitter(int x, int y);
  void AddVertSplitter(int x, int y);
  void AddColumnByDrag(int x1, int y1, int x2, int y2);
  void AddNewColumn(int x, int y, int blockType) override;
  void FitExistingColumn(int x, int y, FormsController::ITemplateNode* field) override;

  // The rectangle drawn in XOR while the popup of a new column is open (view coordinates; empty otherwise).
  const Qel::CRect& GetFeedbackRect() const { return m_feedbackRect; }
  void SetFeedbackRect(const Qel::CRect& rect);

  // Columns (the block's child blocks).
  void OnItemsAdded(Qel::IObject* source,
                    const CCollectionNotifyImpl<FormsController::ITemplateBlock>::CElements& items) override;
  void OnItemsChanged(Qel::IObject* source,
                      const CCollectionNotifyImpl<FormsController::ITemplateBlock>::CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source,
                      const CCollectionNotifyImpl<FormsController::ITemplateBlock>::CElements& items) override;
  // Splitters.
  void OnItemsAdded(Qel::IObject* source,
                    const CCollectionNotifyImpl<FormsController::ITableTemplateSplitter>::CElements& items) override;
  void OnItemsChanged(Qel::IObject* source,
                      const CCollectionNotifyImpl<FormsController::ITableTemplateSplitter>::CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source,
                      const CCollectionNotifyImpl<FormsController::ITableTemplateSplitter>::CElements& items) override;
  // Column fields.
  void OnItemsAdded(Qel::IObject*, const CCollectionNotifyImpl<FormsController::ITemplateNode>::CElements&) override {}
  void OnItemsChanged(Qel::IObject* source,
                      const CCollectionNotifyImpl<FormsController::ITemplateNode>::CElements& items) override;
  void OnItemsRemoved(Qel::IObject*, const CCollectionNotifyImpl<FormsController::ITemplateNode>::CElements&) override {
  }
  void OnCollectionReset(Qel::IObject* source) override;

private:
  Qel::CRect TableRect() const { return GetImageBoundingRect(); }
  Qel::CSize Tolerance() const;
  // A column's rectangle in image pixels: the bounds of its region.
  static Qel::CRect ColumnRect(FormsController::ITemplateBlock* column);
  QWidget* TopLevelWindow() const;
  void NotifySelectionChanged() const;
  void InvalidateSplitterLine(int position, bool vertical);
  void RemoveSelectedColumn(FormsController::ITemplateBlock* column);
  Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>> ColumnsSnapshot() const;

  // Plain references, in the order they were selected: a column that goes leaves the list (OnItemsRemoved).
  std::vector<FormsController::ITemplateBlock*> m_selectedColumns;
  Qel::CPtr<FormsController::ITemplateNodes> m_columnFields;
  Qel::CRect m_feedbackRect;
  Qel::CPtr<FormsController::ITableTemplateSplitters> m_vertical;
  Qel::CPtr<FormsController::ITableTemplateSplitters> m_horizontal;
  Qel::CPtr<FormsController::ITableTemplateColumns> m_columns;
};
