/*
 * Turns clicks and drags on a table box into edits of its lines and into column or row matches.
 * Each operation keeps a plain pointer to the table, previews its effect in DrawFeedback or
 * DrawShape and makes the change in Execute or Commit. An edit may replace the table's box, so the
 * match operations look it up again by its engine object once their modal list has closed, and the
 * drag makes its edit as the last step.
 */
#include "BoxViews/Document/DocumentTableOperations.h"

#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Document/TableMatchingPopupLists.h"
#include "BoxViews/Common/BoxView.h"
#include "QelMessage.h"
#include "Tools/XorShapeDCSwitcher.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A drag shorter than this on both axes adds nothing; one that rose less than this is horizontal.
constexpr int kMinDrag = 3;
constexpr int kMaxHorizontalRise = 11;
// A drag longer than this sideways may add two column borders.
constexpr int kTwoBordersDrag = 10;

Qel::CRect TableViewRect(const CPageTableBox* table) {
  Qel::CRect rect;
  table->GetViewRect(rect, false);
  return rect;
}

// The table's box after an edit that may have rebuilt it.
CPageTableBox* TableBoxOf(CBoxView* view, const Qel::CPtr<Qel::IObject>& block) {
  // Null when the object has no table box in the view any more, so callers test the result before
  // using it.
  return dynamic_cast<CPageTableBox*>(view->FindBoxByObject(block));
}

}  // namespace

// The smaller of the two possible margins is used for both axes, so a thin band limits the
// shrinking of a long one. For a band (0, 0, 20, 8) the grown size is 21 by 9, the margins are (21
// - 15) / 2 = 3 and (9 - 5) / 2 = 2, and the result is (2, 2, 19, 7).
Qel::CRect MatchFeedbackRect(Qel::CRect band) {
  band.right += 1;
  band.bottom += 1;
  const int w = band.Width(), h = band.Height();
  const int d = std::min((w - std::max(w - 6, 5)) / 2, (h - std::max(h - 6, 5)) / 2);
  band.DeflateRect(d, d);
  return band;
}

// ---- deleting a line

CTableSplitterDeleteOperation::CTableSplitterDeleteOperation(CBoxView* view, const Qel::CPoint& point,
                                                             CPageTableBox* table)
    : CBoxClickOperation(view, point), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
}

void CTableSplitterDeleteOperation::Execute() {
  m_view->SelectOnly(m_table);
  int index = -1;
  // Horizontal lines are tried first, so a click where two lines cross deletes the horizontal one.
  if (m_table->FindHorizontalSplitterAt(m_point, &index))
    m_table->DeleteHorizontalSplitter(index);
  else if (m_table->FindVerticalSplitterAt(m_point, &index))
    m_table->DeleteVerticalSplitter(index);
}

// ---- adding a line by a click

CTableSplitterAddOperation::CTableSplitterAddOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table,
                                                       bool horizontal)
    : CBoxClickOperation(view, point), m_table(table), m_horizontal(horizontal) {
  if (!m_table) Qel::GenerateInternalError();
}

void CTableSplitterAddOperation::Execute() {
  m_view->SelectOnly(m_table);
  if (m_horizontal)
    m_table->AddHorizontalSplitterAt(m_point.x, m_point.y, true);
  else
    m_table->AddVerticalSplitter(m_point);
}

void CTableSplitterAddOperation::DrawFeedback(Wex::HDC dc) {
  if (!m_table->IsActive()) return;
  const Qel::CRect rect = TableViewRect(m_table);
  CXorShapeDCSwitcher xorState(dc);
  if (m_horizontal) {
    dc->MoveTo(rect.left, m_point.y);
    dc->LineTo(rect.right, m_point.y);
  } else {
    dc->MoveTo(m_point.x, rect.top);
    dc->LineTo(m_point.x, rect.bottom);
  }
}

// ---- matching a column or a row band

CTableColumnMatchOperation::CTableColumnMatchOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table)
    : CBoxClickOperation(view, point), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
  Qel::CRect band;
  // The band is taken once, from the press point, so the feedback and the outline shown during the
  // list are the same rectangle.
  m_table->GetColumnBandRect(&band, point, true);
  m_feedback = MatchFeedbackRect(band);
}

void CTableColumnMatchOperation::DrawFeedback(Wex::HDC dc) {
  if (!m_table->IsActive()) return;
  CXorShapeDCSwitcher xorState(dc);
  dc->Rectangle(m_feedback);
}

void CTableColumnMatchOperation::Execute() {
  // Held by a counted pointer because m_table may be stale after the list has run; the object is
  // what leads back to the current box.
  const Qel::CPtr<Qel::IObject> block = m_table->GetObject();
  m_view->SelectOnly(m_table);
  m_table->ClearSelectedColumns();
  m_table->ClearSelectedRows();
  m_table->SelectColumnAt(m_point.x, m_point.y, false);
  // Paints the new column selection now, before the modal list opens.
  if (m_view->IsWindow()) m_view->UpdateWindow();
  // The band stays outlined while the list asks: the table draws it on every paint until then.
  m_table->SetMatchFeedbackRect(m_feedback);
  {
    // The inner scope destroys the list, which was given m_table, before the table is looked up
    // again.
    CMatchColumnList list(m_view->GetSafeHwnd(), m_table, true);
    if (list.IsWindow()) list.RunModal(true);
  }
  if (CPageTableBox* table = TableBoxOf(m_view, block)) {
    // An empty rectangle ends the outline. If the column can still be matched after that, the list
    // has left it unmatched.
    table->SetMatchFeedbackRect(Qel::CRect());
    // Nothing was chosen: the column is not highlighted any more.
    if (table->CanMatchColumnAt(m_point)) table->ClearSelectedColumns();
  }
}

CTableRowMatchOperation::CTableRowMatchOperation(CBoxView* view, const Qel::CPoint& point, CPageTableBox* table)
    : CBoxClickOperation(view, point), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
  Qel::CRect band;
  m_table->GetRowBandRect(&band, point, true);
  m_feedback = MatchFeedbackRect(band);
}

void CTableRowMatchOperation::DrawFeedback(Wex::HDC dc) {
  if (!m_table->IsActive()) return;
  CXorShapeDCSwitcher xorState(dc);
  dc->Rectangle(m_feedback);
}

void CTableRowMatchOperation::Execute() {
  const Qel::CPtr<Qel::IObject> block = m_table->GetObject();
  m_view->SelectOnly(m_table);
  m_table->SetMatchFeedbackRect(m_feedback);
  {
    // The row list gets the press point itself; unlike the column match, no band is selected
    // beforehand, so there is no selection to clear afterwards.
    CMatchRowList list(m_view->GetSafeHwnd(), m_table, m_point);
    if (list.IsWindow()) list.RunModal(true);
  }
  if (CPageTableBox* table = TableBoxOf(m_view, block)) table->SetMatchFeedbackRect(Qel::CRect());
}

// ---- adding a line by a drag

CTableSplitterAddDragOperation::CTableSplitterAddDragOperation(CBoxView* view, const Qel::CPoint& start,
                                                               CPageTableBox* table)
    : CBoxDragOperation(view, start), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
}

// Anything that is neither too short nor nearly horizontal counts as vertical. With dx = 40, dy =
// 8 the drag is horizontal; with dx = 40, dy = 11 it is vertical, because the rise must stay below
// 11; with dx = 5, dy = 5 it is vertical too, because dy must be less than dx; dx = 2, dy = 2
// gives D_None.
CTableSplitterAddDragOperation::TDirection CTableSplitterAddDragOperation::GetDirection() const {
  const int dx = std::abs(m_current.x - m_start.x), dy = std::abs(m_current.y - m_start.y);
  if (dx < kMinDrag && dy < kMinDrag) return D_None;
  if (dy < dx && dy < kMaxHorizontalRise) return D_Horizontal;
  return D_Vertical;
}

// Tests the start and not the current point, since that is where the line goes. D_None yields
// false, which keeps a short drag from drawing or committing anything.
bool CTableSplitterAddDragOperation::IsDirectionAllowed() const {
  switch (GetDirection()) {
  case D_Horizontal:
    return m_table->CanAddHorizontalSplitterAt(m_start);
  case D_Vertical:
    return m_table->CanAddVerticalSplitterAt(m_start);
  default:
    return false;
  }
}

void CTableSplitterAddDragOperation::OnBeginDrag() { m_view->SelectOnly(m_table); }

Qel::CUnicodeString CTableSplitterAddDragOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_ADD_SEPARATOR_DRAG_PROMPT");
}

void CTableSplitterAddDragOperation::DrawShape(Wex::HDC dc) {
  if (!m_table->IsActive() || !IsDirectionAllowed()) return;
  const Qel::CRect table = TableViewRect(m_table);
  CXorShapeDCSwitcher xorState(dc);
  const TDirection direction = GetDirection();
  // A drag of dx = 11, dy = 12 is vertical and wide enough to ask for a second border, while dx =
  // 10 leaves a single one. An edge of -1 means there is no second border, and the drawing falls
  // through to the single line.
  if (direction == D_Vertical && std::abs(m_current.x - m_start.x) > kTwoBordersDrag) {
    const int edge = m_table->SnapSecondVerticalSplitter(m_start, m_current);
    if (edge != -1) {
      Qel::CRect column(m_start.x, table.top, edge, table.bottom);
      // A drag to the left puts edge before m_start.x, so the sides are put in order before the
      // rectangle is clipped to the table.
      column.NormalizeRect();
      column.IntersectRect(column, table);
      column.right += 1;
      column.bottom += 1;
      dc->Rectangle(column);
      return;
    }
  }
  if (direction == D_Horizontal) {
    dc->MoveTo(table.left, m_start.y);
    dc->LineTo(table.right, m_start.y);
  } else {
    dc->MoveTo(m_start.x, table.top);
    dc->LineTo(m_start.x, table.bottom);
  }
}

// Takes the same decisions as DrawShape, in the same order, so that the edit matches the last
// preview. A change to the thresholds or the snapping in one has to be made in the other.
void CTableSplitterAddDragOperation::Commit() {
  if (!IsDirectionAllowed()) return;
  // The table's box may not outlive the edit: nothing of it is used afterwards.
  CPageTableBox* table = m_table;
  if (GetDirection() == D_Horizontal) {
    table->AddHorizontalSplitterAt(m_start.x, m_start.y, true);
    return;
  }
  if (std::abs(m_current.x - m_start.x) > kTwoBordersDrag) {
    const int edge = table->SnapSecondVerticalSplitter(m_start, m_current);
    if (edge != -1) {
      // The second border goes to the snapped edge, not to where the mouse was released; only the
      // y comes from the release point.
      table->AddColumnBorders(m_start, Qel::CPoint(edge, m_current.y));
      return;
    }
  }
  table->AddVerticalSplitter(m_start);
}
