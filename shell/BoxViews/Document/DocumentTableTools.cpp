/*
 * Chooses which table operation a press starts, from the box under it, the modifier keys and what
 * the table says is possible at the point. The tools only build operations, which do the editing
 * later, and return null when nothing applies. The free functions at the end make the same kind of
 * choice for the box creation tool, with an order of precedence of their own. Where a click could
 * also grab something the box drags itself, the adding tool and the creation tool leave the press
 * to that drag.
 */
#include "BoxViews/Document/DocumentTableTools.h"

#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentTableOperations.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "QelMessage.h"
#include "Tools/ModifierKeys.h"
#include "WexWindow.h"

namespace {

// The base version is called by its qualified name: a virtual call would come back to the tool's
// own IsAvailable, which calls this function, and never end.
bool TablesShown(CBoxTool& tool, CDocumentBoxView* view) {
  return tool.CBoxTool::IsAvailable() && view->GetShownTablesCount() > 0;
}

// At the press the direction of the drag is not known yet, so either kind of line is enough. The
// drag operation tests again for the direction it finds.
bool CanAddLineAt(CPageTableBox* table, const Qel::CPoint& point) {
  return table->CanAddHorizontalSplitterAt(point) || table->CanAddVerticalSplitterAt(point);
}

// The index is needed only for the calls; the delete operation searches again when it is executed.
bool HasLineAt(CPageTableBox* table, const Qel::CPoint& point) {
  int index = -1;
  return table->FindHorizontalSplitterAt(point, &index) || table->FindVerticalSplitterAt(point, &index);
}

}  // namespace

// A non-null result implies a non-null box, which callers rely on when they use box after testing
// only the table.
CPageTableBox* GetTableOfBox(CBox* box) {
  if (!box) return nullptr;
  if (box->GetKind() == CBox::BK_Table) return dynamic_cast<CPageTableBox*>(box);
  if (dynamic_cast<CTableCellBox*>(box)) return dynamic_cast<CPageTableBox*>(box->GetParent());
  return nullptr;
}

// ---- matching

CTableColumnMatchTool::CTableColumnMatchTool(CDocumentBoxView* view)
    : CBoxTool(view, kCommandId), m_documentView(view) {}

bool CTableColumnMatchTool::IsAvailable() { return TablesShown(*this, m_documentView); }

std::unique_ptr<CClickOperation> CTableColumnMatchTool::CreateClickOperation(const Qel::CPoint& point, unsigned flags,
                                                                             CBox* box) {
  CPageTableBox* table = GetTableOfBox(box);
  if (!table) return nullptr;
  // Ctrl skips the column test, which makes the row band reachable where an unmatched column lies
  // under the same point. Without Ctrl the row is tried only if the column cannot be matched.
  if (!(flags & MKF_Control) && table->CanMatchColumns() && table->CanMatchColumnAt(point))
    return std::make_unique<CTableColumnMatchOperation>(m_view, point, table);
  if (table->CanMatchRows() && table->CanMatchRowAt(point))
    return std::make_unique<CTableRowMatchOperation>(m_view, point, table);
  return nullptr;
}

std::unique_ptr<CDragOperation> CTableColumnMatchTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                           CBox* box) {
  return box ? box->CreateDragOperationAt(point, flags) : nullptr;
}

Qel::CUnicodeString CTableColumnMatchTool::GetToolPrompt() { return Qel::CMessage("MSG_SH_MATCH_COLUMN_PROMPT"); }

// ---- adding lines

CTableSplitterAddTool::CTableSplitterAddTool(CDocumentBoxView* view)
    : CBoxTool(view, kCommandId), m_documentView(view) {}

bool CTableSplitterAddTool::IsAvailable() { return TablesShown(*this, m_documentView); }

std::unique_ptr<CClickOperation> CTableSplitterAddTool::CreateClickOperation(const Qel::CPoint& point, unsigned flags,
                                                                             CBox* box) {
  CPageTableBox* table = GetTableOfBox(box);
  // The drag operation is built only to learn whether there is one, and is destroyed at once. If
  // there is, the press belongs to it and no click is offered.
  if (!table || box->CreateDragOperationAt(point, flags)) return nullptr;
  // With Alt and Shift both held, the horizontal line is tried first and the column border is the
  // fallback.
  if ((flags & MKF_Alt) && table->CanAddHorizontalSplitterAt(point))
    return std::make_unique<CTableSplitterAddOperation>(m_view, point, table, true);
  if ((flags & MKF_Shift) && table->CanAddVerticalSplitterAt(point))
    return std::make_unique<CTableSplitterAddOperation>(m_view, point, table, false);
  return nullptr;
}

std::unique_ptr<CDragOperation> CTableSplitterAddTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                           CBox* box) {
  if (!box) return nullptr;
  // Comes before the table test, so boxes outside tables keep their own drags under this tool.
  if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  CPageTableBox* table = GetTableOfBox(box);
  if (table && CanAddLineAt(table, point))
    return std::make_unique<CTableSplitterAddDragOperation>(m_view, point, table);
  return nullptr;
}

Qel::CUnicodeString CTableSplitterAddTool::GetToolPrompt() {
  // During a drag the keys do not matter, because the direction comes from the movement.
  if (GetState() == TS_Dragging) return Qel::CMessage("MSG_SH_ADD_SEPARATOR_PROMPT");
  // GetKeyState returns a negative value while the key is down.
  if (Wex::GetKeyState(Wex::VK_SHIFT) < 0) return Qel::CMessage("MSG_SH_ADD_VERT_SEPARATOR_PROMPT");
  if (Wex::GetKeyState(Wex::VK_MENU) < 0) return Qel::CMessage("MSG_SH_ADD_HORZ_SEPARATOR_PROMPT");
  return Qel::CMessage("MSG_SH_ADD_SEPARATOR_PROMPT");
}

// ---- deleting lines

CTableSplitterDeleteTool::CTableSplitterDeleteTool(CDocumentBoxView* view)
    : CBoxTool(view, kCommandId), m_documentView(view) {}

bool CTableSplitterDeleteTool::IsAvailable() { return TablesShown(*this, m_documentView); }

std::unique_ptr<CClickOperation> CTableSplitterDeleteTool::CreateClickOperation(const Qel::CPoint& point, unsigned,
                                                                                CBox* box) {
  CPageTableBox* table = GetTableOfBox(box);
  if (table && HasLineAt(table, point)) return std::make_unique<CTableSplitterDeleteOperation>(m_view, point, table);
  return nullptr;
}

Qel::CUnicodeString CTableSplitterDeleteTool::GetToolPrompt() {
  return Qel::CMessage("MSG_SH_DELETE_SEPARATOR_PROMPT");
}

// ---- the box creation tool over a table

std::unique_ptr<CClickOperation> CreateTableCreateToolClick(CDocumentBoxView* view, const Qel::CPoint& point,
                                                            unsigned flags, CBox* box, bool* dragTakesPress) {
  // Set before the first return, so the caller gets a defined value on every path.
  if (dragTakesPress) *dragTakesPress = false;
  CPageTableBox* table = GetTableOfBox(box);
  if (!table) return nullptr;
  if (box->CreateDragOperationAt(point, flags)) {
    if (dragTakesPress) *dragTakesPress = true;
    return nullptr;
  }
  // Alt settles the press, unlike in CTableSplitterAddTool: if no horizontal line fits, null is
  // returned without trying Shift or matching, and with dragTakesPress false the tool selects as
  // usual. Shift does the same below.
  if (flags & MKF_Alt) {
    if (table->CanAddHorizontalSplitterAt(point))
      return std::make_unique<CTableSplitterAddOperation>(view, point, table, true);
    return nullptr;
  }
  if (flags & MKF_Shift) {
    if (table->CanAddVerticalSplitterAt(point))
      return std::make_unique<CTableSplitterAddOperation>(view, point, table, false);
    return nullptr;
  }
  if (!(flags & MKF_Control) && table->CanMatchColumns() && table->CanMatchColumnAt(point))
    return std::make_unique<CTableColumnMatchOperation>(view, point, table);
  // With Ctrl a line under the point is deleted; without a line there, the press can still match a
  // row band.
  if ((flags & MKF_Control) && HasLineAt(table, point))
    return std::make_unique<CTableSplitterDeleteOperation>(view, point, table);
  // Reached with or without Ctrl. For a plain click it applies when the column at the point cannot
  // be matched.
  if (table->CanMatchRows() && table->CanMatchRowAt(point))
    return std::make_unique<CTableRowMatchOperation>(view, point, table);
  return nullptr;
}

// Does not look at the box's own drag, so the caller has to try that one first; otherwise a press
// on a handle could start a new line.
std::unique_ptr<CDragOperation> CreateTableCreateToolDrag(CDocumentBoxView* view, const Qel::CPoint& point, CBox* box) {
  CPageTableBox* table = GetTableOfBox(box);
  if (table && CanAddLineAt(table, point)) return std::make_unique<CTableSplitterAddDragOperation>(view, point, table);
  return nullptr;
}

void AddDocumentTableTools(CDocumentBoxView* view) {
  view->AddTool(std::make_unique<CTableColumnMatchTool>(view));
  view->AddTool(std::make_unique<CTableSplitterAddTool>(view));
  view->AddTool(std::make_unique<CTableSplitterDeleteTool>(view));
}
