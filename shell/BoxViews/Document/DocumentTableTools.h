#pragma once
// The tools of the document box view that edit tables: matching columns and rows to fields and rows, adding lines
// by a click or a drag, and deleting lines. Each is available while the view shows a table. The rules of the box
// creation tool for a press over a table live here too.

#include "BoxViews/Common/BoxesTool.h"

class CDocumentBoxView;
class CPageTableBox;

// The table a box belongs to: the box itself when it is a table's, its parent when it is a cell's, else null.
CPageTableBox* GetTableOfBox(CBox* box);

// Matches the unmatched column (else the unmatched row band) at a click to a field (a row).
class CTableColumnMatchTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9E34;
  explicit CTableColumnMatchTool(CDocumentBoxView* view);
  bool IsAvailable() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  Qel::CUnicodeString GetToolPrompt() override;

private:
  CDocumentBoxView* m_documentView;
};

// Adds a horizontal splitter (Alt) or a column border (Shift) at a click, or a line along a drag.
class CTableSplitterAddTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9C56;
  explicit CTableSplitterAddTool(CDocumentBoxView* view);
  bool IsAvailable() override;
  bool UsesAltKey() override { return true; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  Qel::CUnicodeString GetToolCursor() override { return "PM_STOPCURSOR"; }
  // The keys are read when the prompt is asked for.
  Qel::CUnicodeString GetToolPrompt() override;

private:
  CDocumentBoxView* m_documentView;
};

// Deletes the line at a click.
class CTableSplitterDeleteTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9C6C;
  explicit CTableSplitterDeleteTool(CDocumentBoxView* view);
  bool IsAvailable() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  Qel::CUnicodeString GetToolCursor() override { return "PM_STOPCURSOR"; }
  Qel::CUnicodeString GetToolPrompt() override;

private:
  CDocumentBoxView* m_documentView;
};

// The click of the box creation tool over a table: a line added with Alt (horizontal) or Shift (a column border),
// the unmatched column matched, a line deleted with Ctrl, or the unmatched row band matched, in this order.
// Null when none of these applies; then *dragTakesPress (when given) tells whether that is because the box's own
// drag operation (a handle, a selected outline, a line to move) takes the press, so that the tool builds no click
// operation at all, or because the tool selects as usual.
std::unique_ptr<CClickOperation> CreateTableCreateToolClick(CDocumentBoxView* view, const Qel::CPoint& point,
                                                            unsigned flags, CBox* box, bool* dragTakesPress = nullptr);
// The drag of the box creation tool over a table where a line may be added at the point (after the box's own drag
// operation, before the part change); null elsewhere.
std::unique_ptr<CDragOperation> CreateTableCreateToolDrag(CDocumentBoxView* view, const Qel::CPoint& point, CBox* box);

// Adds the table tools to the view, after its select and creation tools.
void AddDocumentTableTools(CDocumentBoxView* view);
