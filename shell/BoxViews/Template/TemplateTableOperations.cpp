/*
 * Turns clicks and drags on a template's table into changes of its grid: splitters added, moved or
 * deleted, columns added, the table resized. The operations choose the edit and draw the feedback,
 * while the table box supplies the hit tests, the limits and the edits themselves. A click acts in
 * Execute. A drag keeps its start and current points, and both the drawing and Commit work from
 * them, so the shape on screen matches the edit made. Broken preconditions, such as a null box or
 * no splitter under the press, end in an internal error.
 */
#include "BoxViews/Template/TemplateTableOperations.h"

#include "BoxViews/Template/TemplateBoxViewPopups.h"

#include "BoxViews/Template/TemplateTableBox.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "QelMessage.h"
#include "Tools/XorShapeDCSwitcher.h"
#include "WexControlsExtra.h"
#include "WexWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

using namespace FormsController;

namespace {

// A stroke shorter than this on both axes adds nothing; a flatter one than this is horizontal.
constexpr int kDragThreshold = 3;
// Compared with a strict less-than, so a horizontal stroke may stray at most 10 pixels vertically.
constexpr int kFlatStroke = 11;
// Compared with a strict greater-than: a stroke must cover at least 11 pixels sideways before it
// can span a column.
constexpr int kColumnStroke = 10;

// Lets a constructor reject a null box in its initializer list, before its body calls the box.
CTemplateTableBox* Checked(CTemplateTableBox* box) {
  if (!box) Qel::GenerateInternalError();
  return box;
}

// The lists run inside a definition view: anything else is a fault of the caller.
CTemplateBoxView* TableTemplateView(CBoxView* view) {
  // A null view fails here as well, since the cast of a null pointer yields null.
  auto* templateView = dynamic_cast<CTemplateBoxView*>(view);
  if (!templateView) Qel::GenerateInternalError();
  return templateView;
}

}  // namespace

// Shrinks the column's rectangle by the same inset on all sides, so the margin stays even. Each
// axis offers up to 3 pixels but tries to keep 5 of its size, and the smaller offer wins. For 40
// by 8 the offers are 3 and 1, so the marker becomes 38 by 6. A side under 4 pixels gives a
// negative inset, which enlarges the rectangle instead.
Qel::CRect GetColumnMarkerRect(const CTemplateTableBox* box, const Qel::CPoint& point) {
  Qel::CRect rect = box->GetColumnRectAt(point.x, point.y);
  rect.right += 1;
  rect.bottom += 1;
  const int width = rect.Width(), height = rect.Height();
  const int inset = std::min((width - std::max(width - 6, 5)) / 2, (height - std::max(height - 6, 5)) / 2);
  rect.DeflateRect(inset, inset);
  return rect;
}

// Needs a popup whose window already exists. The screen is the one under the popup's centre, or
// else the primary one; with neither, the popup stays where it is.
void AdjustPopupToScreen(Wex::CWindow& popup) {
  if (!popup.IsWindow()) Qel::GenerateInternalError();
  Qel::CRect rect = popup.GetWindowRect();
  const QScreen* screen = QGuiApplication::screenAt(rect.Q().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const Qel::CRect room(screen->availableGeometry());
  // Only an overhang at the right or bottom gives a shift, and it is negative. In a room from 0 to
  // 1000, a popup from 900 to 1100 moves by -100.
  const int dx = rect.right > room.right ? room.right - rect.right : 0;
  const int dy = rect.bottom > room.bottom ? room.bottom - rect.bottom : 0;
  rect.OffsetRect(dx, dy);
  // Runs second so that the left and top edges win when the popup is larger than the room: its
  // start stays visible and the far end is cut off.
  rect.OffsetRect(std::max(0, room.left - rect.left), std::max(0, room.top - rect.top));
  popup.SetWindowPos(nullptr, rect.left, rect.top, 0, 0, Wex::SWP_NOSIZE | Wex::SWP_NOZORDER | Wex::SWP_NOACTIVATE);
}

void DrawTableVerticalLine(Wex::HDC dc, const CTemplateTableBox* box, int x) {
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  dc->MoveTo(x, rect.top);
  dc->LineTo(x, rect.bottom);
}

// ---- splitter delete and add

void CTemplateTableSplitterDeleteOperation::Execute() {
  m_view->SelectOnly(m_box);
  // Where splitters cross, the horizontal one is taken, because the vertical one is looked up only
  // when no horizontal one is hit. With neither under the point nothing is deleted.
  if (const Qel::CPtr<ITableTemplateSplitter> horizontal = m_box->FindHorzSplitterAt(m_point.x, m_point.y))
    m_box->DeleteHorzSplitter(horizontal.Get());
  else if (const Qel::CPtr<ITableTemplateSplitter> vertical = m_box->FindVertSplitterAt(m_point.x, m_point.y))
    m_box->DeleteVertSplitter(vertical.Get());
}

void CTemplateTableSplitterAddOperation::Execute() {
  m_view->SelectOnly(m_box);
  if (m_horizontal)
    m_box->AddHorzSplitter(m_point.x, m_point.y);
  else
    m_box->AddVertSplitter(m_point.x, m_point.y);
}

void CTemplateTableSplitterAddOperation::DrawFeedback(Wex::HDC dc) {
  if (!m_box->IsActive()) return;
  Qel::CRect rect;
  m_box->GetViewRect(rect, false);
  CXorShapeDCSwitcher xorState(dc);
  if (m_horizontal) {
    dc->MoveTo(rect.left, m_point.y);
    dc->LineTo(rect.right, m_point.y);
  } else {
    DrawTableVerticalLine(dc, m_box, m_point.x);
  }
}

// ---- column add

CTemplateTableColumnAddOperation::CTemplateTableColumnAddOperation(
    CBoxView* view, CTemplateTableBox* box, const Qel::CArray<Qel::CPtr<ITemplateNode>>& freeFields,
    const Qel::CPoint& point, int blockType)
    : CBoxClickOperation(view, point),
      m_box(Checked(box)),
      m_freeFields(freeFields),
      m_blockType(blockType),
      m_feedbackRect(GetColumnMarkerRect(box, point)) {}

CTemplateTableColumnAddOperation::~CTemplateTableColumnAddOperation() = default;

void CTemplateTableColumnAddOperation::OnBegin() { m_view->SelectOnly(m_box); }

void CTemplateTableColumnAddOperation::DrawFeedback(Wex::HDC dc) {
  CXorShapeDCSwitcher xorState(dc);
  dc->Rectangle(m_feedbackRect);
}

void CTemplateTableColumnAddOperation::Execute() {
  // A definite block type with no free field leaves nothing to choose from, so the column is added
  // at once. With kAnyBlockType the list opens even when there are no free fields.
  if (m_blockType != CTemplateTableBox::kAnyBlockType && m_freeFields.empty()) {
    m_box->AddNewColumn(m_point.x, m_point.y, m_blockType);
    return;
  }
  CTemplateBoxView* view = TableTemplateView(m_view);
  // The marker is drawn by the table box while the list is open.
  m_box->SetFeedbackRect(m_feedbackRect);
  // The list gets a pointer to m_freeFields, not its own array, so it must be gone before this
  // operation is.
  std::unique_ptr<CSetTableColumnList> list;
  if (m_blockType != CTemplateTableBox::kAnyBlockType)
    list = std::make_unique<CSetTableColumnTypedList>(m_box, m_point, m_blockType, &m_freeFields);
  else
    list = std::make_unique<CSetTableColumnCommonList>(m_box, m_point, &m_freeFields, false);
  if (!list->Show(view)) Qel::GenerateInternalError();
  // Has to follow Show, as the window must exist to be measured, and precede RunModal, which holds
  // control while the list is in use.
  AdjustPopupToScreen(*list);
  list->RunModal(true);
  // The list goes first and the marker after it; the empty rectangle tells the box to draw no
  // marker.
  list.reset();
  m_box->SetFeedbackRect(Qel::CRect());
}

// ---- splitter add by dragging

CTemplateTableSplitterAddDragOperation::TKind CTemplateTableSplitterAddDragOperation::GetKind() const {
  // Classifies the stroke afresh on each call, so the kind can change while the mouse moves. From
  // (100,100), a stroke to (140,105) is horizontal; one to (130,115) is too steep for that and
  // becomes a column range or a vertical splitter.
  const int dx = std::abs(m_current.x - m_start.x), dy = std::abs(m_current.y - m_start.y);
  if (dx < kDragThreshold && dy < kDragThreshold) return None;
  // A flat stroke that may not add a horizontal splitter gives None; it does not fall through to
  // the vertical kinds. The test uses the start point, where the splitter would go.
  if (dy < dx && dy < kFlatStroke) return m_box->CanAddHorzSplitterAt(m_start.x, m_start.y) ? Horizontal : None;
  if (!m_box->CanAddVertSplitterAt(m_start.x, m_start.y)) return None;
  // An edge of -1 means that no column can be spanned, and the stroke then counts as a plain
  // vertical splitter.
  if (dx > kColumnStroke && m_box->GetNewColumnEdge(m_start.x, m_start.y, m_current.x, m_current.y) != -1)
    return ColumnRange;
  return Vertical;
}

void CTemplateTableSplitterAddDragOperation::OnBeginDrag() { m_view->SelectOnly(m_box); }

Qel::CUnicodeString CTemplateTableSplitterAddDragOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_ADD_SEPARATOR_DRAG_PROMPT");
}

void CTemplateTableSplitterAddDragOperation::DrawShape(Wex::HDC dc) {
  if (!m_box->IsActive()) return;
  const TKind kind = GetKind();
  if (kind == None) return;
  Qel::CRect table;
  m_box->GetViewRect(table, false);
  CXorShapeDCSwitcher xorState(dc);
  switch (kind) {
  case Horizontal:
    // The line stays at the height of the press, which is also where Commit adds the splitter.
    dc->MoveTo(table.left, m_start.y);
    dc->LineTo(table.right, m_start.y);
    break;
  case ColumnRange: {
    const int edge = m_box->GetNewColumnEdge(m_start.x, m_start.y, m_current.x, m_current.y);
    // The edge can lie on either side of the press, hence the min and max. A press at 120 with an
    // edge at 80 gives a band from 80 to 120.
    Qel::CRect band(std::min(m_start.x, edge), table.top, std::max(m_start.x, edge), table.bottom);
    band.IntersectRect(band, table);
    // Takes in the last column and row of pixels; the right edge line below subtracts the 1 again.
    band.right += 1;
    band.bottom += 1;
    dc->Rectangle(band);
    QPainter& painter = *dc->GetPainter();
    painter.save();
    // The two edges are painted in normal mode to show in their own colour. The save and restore
    // pair hands the painter back in the mode the switcher had set.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_3DLIGHT)), 1));
    painter.drawLine(band.left, table.top, band.left, table.bottom);
    painter.drawLine(band.right - 1, table.top, band.right - 1, table.bottom);
    painter.restore();
    break;
  }
  // Only Vertical arrives here, as None has already returned.
  default:
    DrawTableVerticalLine(dc, m_box, m_start.x);
    break;
  }
}

void CTemplateTableSplitterAddDragOperation::Commit() {
  // The box may not outlive the edit: nothing of it is used afterwards.
  CTemplateTableBox* box = m_box;
  // Only a column range uses the point of release; both splitter kinds are added where the stroke
  // began.
  switch (GetKind()) {
  case Horizontal:
    box->AddHorzSplitter(m_start.x, m_start.y);
    break;
  case ColumnRange:
    box->AddColumnByDrag(m_start.x, m_start.y, m_current.x, m_current.y);
    break;
  case Vertical:
    box->AddVertSplitter(m_start.x, m_start.y);
    break;
  case None:
    break;
  }
}

// ---- splitter moves

CTemplateTableHorzSplitterMoveOperation::CTemplateTableHorzSplitterMoveOperation(CBoxView* view,
                                                                                 const Qel::CPoint& start,
                                                                                 CTemplateTableBox* box)
    : CBoxDragOperation(view, start), m_box(Checked(box)) {
  if (!view) Qel::GenerateInternalError();
  // The splitter is looked up once, at the press, and kept for the whole drag, so later steps
  // still mean the same one when the mouse is far from it. Create this operation only where a
  // horizontal splitter is hit.
  m_splitter = m_box->FindHorzSplitterAt(start.x, start.y);
  if (!m_splitter) Qel::GenerateInternalError();
}

CTemplateTableHorzSplitterMoveOperation::~CTemplateTableHorzSplitterMoveOperation() = default;

void CTemplateTableHorzSplitterMoveOperation::OnBeginDrag() { m_view->SelectOnly(m_box); }

Qel::CUnicodeString CTemplateTableHorzSplitterMoveOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_MOVE_SEPARATOR_PROMPT");
}

void CTemplateTableHorzSplitterMoveOperation::AdjustPoint(Qel::CPoint& point) {
  CBoxDragOperation::AdjustPoint(point);
  // Comes after the base class's adjustment so that the splitter's limits have the last word.
  m_box->ClampHorzSplitterMove(point, m_splitter.Get());
}

void CTemplateTableHorzSplitterMoveOperation::DrawShape(Wex::HDC dc) {
  Qel::CRect rect;
  m_box->GetViewRect(rect, false);
  CXorShapeDCSwitcher xorState(dc);
  // Draws two lines, the splitter's present place and the place it would move to. In XOR mode they
  // cancel out while both are at the same height.
  const int now = m_box->GetHorzSplitterViewY(m_splitter.Get());
  dc->MoveTo(rect.left, now);
  dc->LineTo(rect.right, now);
  dc->MoveTo(rect.left, m_current.y);
  dc->LineTo(rect.right, m_current.y);
}

void CTemplateTableHorzSplitterMoveOperation::Commit() {
  m_box->MoveHorzSplitter(m_splitter.Get(), m_current.x, m_current.y);
}

CTemplateTableVertSplitterMoveOperation::CTemplateTableVertSplitterMoveOperation(CBoxView* view,
                                                                                 const Qel::CPoint& start,
                                                                                 CTemplateTableBox* box)
    : CBoxDragOperation(view, start), m_box(Checked(box)) {
  if (!view) Qel::GenerateInternalError();
  // Same rule as for the horizontal move: the press must hit a vertical splitter, which is then
  // kept until Commit.
  m_splitter = m_box->FindVertSplitterAt(start.x, start.y);
  if (!m_splitter) Qel::GenerateInternalError();
}

CTemplateTableVertSplitterMoveOperation::~CTemplateTableVertSplitterMoveOperation() = default;

void CTemplateTableVertSplitterMoveOperation::OnBeginDrag() { m_view->SelectOnly(m_box); }

Qel::CUnicodeString CTemplateTableVertSplitterMoveOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_MOVE_SEPARATOR_PROMPT");
}

void CTemplateTableVertSplitterMoveOperation::AdjustPoint(Qel::CPoint& point) {
  CBoxDragOperation::AdjustPoint(point);
  m_box->ClampVertSplitterMove(point, m_splitter.Get());
}

void CTemplateTableVertSplitterMoveOperation::DrawShape(Wex::HDC dc) {
  CXorShapeDCSwitcher xorState(dc);
  DrawTableVerticalLine(dc, m_box, m_box->GetVertSplitterViewX(m_splitter.Get()));
  DrawTableVerticalLine(dc, m_box, m_current.x);
}

void CTemplateTableVertSplitterMoveOperation::Commit() {
  m_box->MoveVertSplitter(m_splitter.Get(), m_current.x, m_current.y);
}

// ---- resize

CTemplateTableResizeOperation::CTemplateTableResizeOperation(CBoxView* view, const Qel::CPoint& start,
                                                             CTemplateTableBox* box)
    : CBoxResizeOperation(view, start, box), m_table(Checked(box)) {}

void CTemplateTableResizeOperation::AdjustPoint(Qel::CPoint& point) {
  CBoxResizeOperation::AdjustPoint(point);
  // The table's limits are applied last, over the base class's result, and are given the press
  // point as well as the moving one.
  m_table->ClampResizePoint(m_start.x, m_start.y, point);
}
