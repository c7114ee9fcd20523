#pragma once
// The operations that edit the grid of a table on a page template: adding, deleting and moving its splitters,
// adding a column (directly, or by choosing its field from a popup list), drawing a column range with a drag, and
// resizing the table around its splitters. Each is a thin layer over the table box, which makes the edits.

#include "BoxViews/Common/BoxesDragOperation.h"
#include "EngineDefinitionTables.h"
#include "Views/PopupList.h"

#include <vector>

class CTemplateTableBox;
class CTemplateBoxView;

// The rectangle drawn around the column area at a point while a column list is open (view coordinates): the area
// grown by one pixel at the right and bottom, then inset so that a side of about 5 pixels is left.
Qel::CRect GetColumnMarkerRect(const CTemplateTableBox* box, const Qel::CPoint& point);
// Moves the popup's window wholly onto the screen.
void AdjustPopupToScreen(Wex::CWindow& popup);
// A vertical line across the table box at the view x.
void DrawTableVerticalLine(Wex::HDC dc, const CTemplateTableBox* box, int x);

class CTemplateTableSplitterDeleteOperation : public CBoxClickOperation {
public:
  CTemplateTableSplitterDeleteOperation(CBoxView* view, const Qel::CPoint& point, CTemplateTableBox* box)
      : CBoxClickOperation(view, point), m_box(box) {}
  void Execute() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_DELETE_SEPARATOR_CURSOR"; }

private:
  CTemplateTableBox* m_box;
};

class CTemplateTableSplitterAddOperation : public CBoxClickOperation {
public:
  CTemplateTableSplitterAddOperation(CBoxView* view, const Qel::CPoint& point, CTemplateTableBox* box, bool horizontal)
      : CBoxClickOperation(view, point), m_box(box), m_horizontal(horizontal) {}
  void Execute() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ADD_SEPARATOR_CURSOR"; }
  bool UsesAltKey() override { return m_horizontal; }
  void DrawFeedback(Wex::HDC dc) override;

private:
  CTemplateTableBox* m_box;
  bool m_horizontal;
};

class CTemplateTableColumnAddOperation : public CBoxClickOperation {
public:
  CTemplateTableColumnAddOperation(CBoxView* view, CTemplateTableBox* box,
                                   const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& freeFields,
                                   const Qel::CPoint& point, int blockType);
  ~CTemplateTableColumnAddOperation() override;
  void OnBegin() override;
  void Execute() override;
  void DrawFeedback(Wex::HDC dc) override;
  const Qel::CRect& GetFeedbackRect() const { return m_feedbackRect; }

private:
  CTemplateTableBox* m_box;
  Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> m_freeFields;
  int m_blockType;
  Qel::CRect m_feedbackRect;
};

class CTemplateTableSplitterAddDragOperation : public CBoxDragOperation {
public:
  CTemplateTableSplitterAddDragOperation(CBoxView* view, const Qel::CPoint& start, CTemplateTableBox* box)
      : CBoxDragOperation(view, start), m_box(box) {}
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ADD_SEPARATOR_CURSOR"; }
  Qel::CUnicodeString GetPrompt() override;
  void DrawShape(Wex::HDC dc) override;
  // What a release at the current point would do.
  enum TKind { None, Horizontal, Vertical, ColumnRange };
  TKind GetKind() const;

private:
  CTemplateTableBox* m_box;
};

class CTemplateTableHorzSplitterMoveOperation : public CBoxDragOperation {
public:
  CTemplateTableHorzSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CTemplateTableBox* box);
  ~CTemplateTableHorzSplitterMoveOperation() override;
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_NSCURSOR"; }
  Qel::CUnicodeString GetPrompt() override;
  void AdjustPoint(Qel::CPoint& point) override;
  void DrawShape(Wex::HDC dc) override;

private:
  CTemplateTableBox* m_box;
  Qel::CPtr<FormsController::ITableTemplateSplitter> m_splitter;
};

class CTemplateTableVertSplitterMoveOperation : public CBoxDragOperation {
public:
  CTemplateTableVertSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CTemplateTableBox* box);
  ~CTemplateTableVertSplitterMoveOperation() override;
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_WECURSOR"; }
  Qel::CUnicodeString GetPrompt() override;
  void AdjustPoint(Qel::CPoint& point) override;
  void DrawShape(Wex::HDC dc) override;

private:
  CTemplateTableBox* m_box;
  Qel::CPtr<FormsController::ITableTemplateSplitter> m_splitter;
};

// Resizes a table without letting its outline cross its splitters.
class CTemplateTableResizeOperation : public CBoxResizeOperation {
public:
  CTemplateTableResizeOperation(CBoxView* view, const Qel::CPoint& start, CTemplateTableBox* box);
  void AdjustPoint(Qel::CPoint& point) override;

private:
  CTemplateTableBox* m_table;
};
