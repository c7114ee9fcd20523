/*
 * Shows a table block as a single box that paints, hit-tests and selects its columns itself. Mouse
 * points arrive in view coordinates and are turned into image coordinates before a splitter or
 * column is looked up, since the engine's collections work in image coordinates. Edits change
 * those collections inside an undo step; the collections then report back to the handlers at the
 * end, which ask for repaints and drop removed columns from the selection. The list of selected
 * columns holds plain pointers, so it depends on those reports to stay valid.
 */
#include "BoxViews/Template/TemplateTableBox.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Common/TableGeometry.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Template/TemplateTableOperations.h"
#include "BoxViews/Common/BasePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "Shared/ObjectSelector.h"
#include "Tools/ModifierKeys.h"
#include "Tools/SelectionUndo.h"
#include "Tools/XorShapeDCSwitcher.h"
#include "WexApp.h"
#include "WexWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

using namespace FormsController;
using TableGeometry::kMinDistance;

namespace {

using CColumnSink = CCollectionNotifyImpl<ITemplateBlock>;
using CSplitterSink = CCollectionNotifyImpl<ITableTemplateSplitter>;
using CNodeSink = CCollectionNotifyImpl<ITemplateNode>;

// The smallest rectangle around all parts of a region; a region with no parts leaves the rectangle
// as it was constructed.
Qel::CRect Bounds(const Qel::CArray<Qel::CRect>& region) {
  Qel::CRect bounds;
  for (const Qel::CRect& r : region) bounds.UnionRect(bounds, r);
  return bounds;
}

std::vector<int> Positions(ITableTemplateSplitters* splitters) {
  std::vector<int> positions;
  for (int i = 0; i < splitters->GetCount(); ++i) positions.push_back(splitters->GetAt(i)->GetPosition());
  return positions;
}

}  // namespace

// The base constructor builds child boxes first, which is why they are taken away again here. The
// splitter collections are kept as members, so the destructor can unsubscribe from the same
// objects even if the block has changed by then.
CTemplateTableBox::CTemplateTableBox(CPage* page, Qel::CPtr<ITemplateBlock> block)
    : CTemplateBlockBox(page, std::move(block)) {
  CTemplateBoxView* view = View();
  if (!view) Qel::GenerateInternalError();
  // The columns are drawn by the table itself, not as boxes.
  RemoveAllChildren();
  ITableTemplateBlock* table = Table();
  m_columns = table->GetColumns();
  m_vertical = table->GetVerticalSplitters();
  m_horizontal = table->GetHorizontalSplitters();
  // The box has several notification bases, one for each kind of element, so the cast picks the
  // one that this collection is to call. The destructor must use the same cast to unsubscribe.
  m_vertical->Advise(static_cast<CSplitterSink*>(this), 0);
  m_horizontal->Advise(static_cast<CSplitterSink*>(this), 0);
  // A block without a field, or a field without children, leaves m_columnFields null, and the
  // destructor then has nothing to unsubscribe from.
  if (const Qel::CPtr<ITemplateNode> field = GetBlock()->GetField()) {
    m_columnFields = field->GetChildren();
    if (m_columnFields) m_columnFields->Advise(static_cast<CNodeSink*>(this), 0);
  }
  // The view keeps a count of table boxes; the destructor takes this one back, provided the view
  // can still be reached.
  view->AddTableBoxes(1);
}

CTemplateTableBox::~CTemplateTableBox() {
  if (CTemplateBoxView* view = View()) view->AddTableBoxes(-1);
  if (m_columnFields) m_columnFields->Unadvise(static_cast<CNodeSink*>(this));
  m_vertical->Unadvise(static_cast<CSplitterSink*>(this));
  m_horizontal->Unadvise(static_cast<CSplitterSink*>(this));
}

// A block that is no table block is an internal error, so callers may use the result without a
// null test.
ITableTemplateBlock* CTemplateTableBox::Table() const {
  ITableTemplateBlock* table = TableTemplateBlock(GetBlock().Get());
  if (!table) Qel::GenerateInternalError();
  return table;
}

Qel::CSize CTemplateTableBox::Tolerance() const { return GetImageTolerance(GetPage()); }

Qel::CRect CTemplateTableBox::ColumnRect(ITemplateBlock* column) { return Bounds(column->GetRegion()); }

QWidget* CTemplateTableBox::TopLevelWindow() const {
  CBoxView* view = GetView();
  return view && view->GetSafeHwnd() ? view->GetSafeHwnd()->window() : nullptr;
}

void CTemplateTableBox::NotifySelectionChanged() const {
  CBoxView* view = GetView();
  if (!view || !view->IsWindow()) return;
  // Only a top-level window that is an IObjectSelector is told; with any other window, or before
  // the view has a window, nothing happens.
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(view->GetTopLevelParent())))
    selector->OnSelectionChanged();
}

// A copy that holds a reference to each column, so a caller's loop does not depend on the live
// collection.
Qel::CArray<Qel::CPtr<ITemplateBlock>> CTemplateTableBox::ColumnsSnapshot() const {
  Qel::CArray<Qel::CPtr<ITemplateBlock>> columns;
  for (int i = 0; i < m_columns->GetCount(); ++i) columns.Add(m_columns->GetAt(i));
  return columns;
}

// ---- selected columns

bool CTemplateTableBox::IsColumnSelected(ITemplateBlock* column) const {
  return std::find(m_selectedColumns.begin(), m_selectedColumns.end(), column) != m_selectedColumns.end();
}

ITemplateBlock* CTemplateTableBox::GetFirstSelectedColumn() const {
  return m_selectedColumns.empty() ? nullptr : m_selectedColumns.front();
}

void CTemplateTableBox::GetSelectedColumns(Qel::CArray<Qel::CPtr<ITemplateBlock>>& columns) const {
  columns.clear();
  for (ITemplateBlock* column : m_selectedColumns) columns.Add(Qel::CPtr<ITemplateBlock>(column));
}

// A column that is not in the list is ignored, so the report handlers may call this for any
// removed column.
void CTemplateTableBox::RemoveSelectedColumn(ITemplateBlock* column) { std::erase(m_selectedColumns, column); }

// Adds to the columns already selected instead of replacing them, and never lists one twice. The
// order of selection is kept, and GetFirstSelectedColumn returns the oldest entry.
void CTemplateTableBox::SelectColumn(ITemplateBlock* column) {
  if (!column) Qel::GenerateInternalError();
  if (!IsColumnSelected(column)) m_selectedColumns.push_back(column);
  Invalidate();
  NotifySelectionChanged();
}

void CTemplateTableBox::ClearSubSelection() {
  if (m_selectedColumns.empty()) return;
  m_selectedColumns.clear();
  Invalidate();
}

// No selected column gives null, not an empty array, so the caller must test the pointer.
std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> CTemplateTableBox::GetSubSelection() {
  if (m_selectedColumns.empty()) return nullptr;
  auto objects = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
  for (ITemplateBlock* column : m_selectedColumns) objects->Add(Qel::CPtr<Qel::IObject>(column));
  return objects;
}

// Selected columns do not outlive the selection of the table itself.
void CTemplateTableBox::OnSelecting(bool selected) {
  if (!selected) m_selectedColumns.clear();
}

// A click works in two stages. The first one on an unselected table selects the table only, added
// to the other boxes with toggle and alone without it. Once the table is selected, a further click
// inside a column picks that column, while one on the outline or on an uncovered part concerns the
// table as a whole.
void CTemplateTableBox::ClickSelect(int x, int y, bool toggle) {
  CBoxView* view = GetView();
  if (!IsSelected()) {
    if (toggle)
      SetSelected(true);
    else
      view->SelectOnly(this);
    return;
  }
  Qel::CPtr<ITemplateBlock> column;
  if (!HitTestOutline(x, y, true) && GetColumnAt(x, y, column)) {
    // Columns are picked only when the table is the sole selected box. With two boxes selected, a
    // toggle click on a column therefore takes the whole table out of the selection.
    if (toggle && view->GetSelectedCount() > 1) {
      SetSelected(false);
    } else {
      view->SelectOnly(this);
      if (!toggle) {
        m_selectedColumns.clear();
        m_selectedColumns.push_back(column.Get());
        Invalidate();
      } else if (IsColumnSelected(column.Get())) {
        RemoveSelectedColumn(column.Get());
        // Losing the last selected column changes the rectangle GetRect reports from that column
        // back to the whole table, so the whole box is repainted. While other columns stay
        // selected, this column's strip is enough.
        if (m_selectedColumns.empty())
          Invalidate();
        else
          InvalidateColumn(column.Get());
      } else {
        // Tested before the column is added, so an empty list means that this is the first one and
        // the box goes from table selection to column selection.
        if (m_selectedColumns.empty())
          Invalidate();
        else
          InvalidateColumn(column.Get());
        m_selectedColumns.push_back(column.Get());
      }
    }
  } else if (!m_selectedColumns.empty()) {
    // A plain click away from the columns goes back to the table as a whole; a toggle click there
    // leaves the selected columns as they are.
    if (!toggle) {
      m_selectedColumns.clear();
      Invalidate();
    }
  } else if (toggle) {
    // No column is selected here, so the toggle applies to the table itself.
    SetSelected(false);
  } else {
    view->SelectOnly(this);
  }
  NotifySelectionChanged();
}

void CTemplateTableBox::InvalidateColumn(ITemplateBlock* column) {
  CBoxView* view = GetView();
  if (!view || !view->IsWindow()) return;
  // The caption is painted above the column, so the area reaches up by the label height: a column
  // starting at view y 100 with labels of 14 is repainted from 86. The other sides grow a little
  // for the frame of a selected column.
  Qel::CRect rect = GetPage()->ImageToView(ColumnRect(column));
  const int label = view->GetViewSettings()->GetLabelHeight();
  rect.left -= 1;
  rect.top -= label;
  rect.right += 2;
  rect.bottom += 1;
  {
    const Qel::CRect client = view->ContentToClient(rect);
    view->InvalidateRect(&client, false);
  }
}

// With columns selected, the box reports only the area around them. Each side is widened by its
// margin but by at least 5: selected columns spanning x 100 to 200 and y 50 to 300 in the view,
// with a label height of 14, give 95 to 205 and 36 to 305.
void CTemplateTableBox::GetRect(Qel::CRect& rect) const {
  if (m_selectedColumns.empty()) {
    CBox::GetRect(rect);
    return;
  }
  Qel::CRect bounds;
  for (ITemplateBlock* column : m_selectedColumns) bounds.UnionRect(bounds, ColumnRect(column));
  rect = GetPage()->ImageToView(bounds);
  Qel::CRect margins;
  GetMargins(margins);
  rect.left -= std::max(margins.left, 5);
  rect.top -= std::max(margins.top, 5);
  rect.right += std::max(margins.right, 5);
  rect.bottom += std::max(margins.bottom, 5);
  if (rect.Width() == 0) rect.right = rect.left + 1;
  if (rect.Height() == 0) rect.bottom = rect.top + 1;
}

// Only the top has a margin, as room for the column captions; without a view it is 0.
void CTemplateTableBox::GetMargins(Qel::CRect& margins) const {
  const int label = GetView() ? GetView()->GetViewSettings()->GetLabelHeight() : 0;
  margins = Qel::CRect(0, label, 0, 0);
}

Qel::CUnicodeString CTemplateTableBox::GetContextMenuName() const {
  return m_selectedColumns.empty() ? "IDR_PM_PAGE_EDITOR_LOCAL_TABLE_BOX" : "IDR_PM_PAGE_EDITOR_LOCAL_COLUMN";
}

std::unique_ptr<CDragOperation> CTemplateTableBox::CreateResizeOperation(int x, int y) {
  return std::make_unique<CTemplateTableResizeOperation>(GetView(), Qel::CPoint(x, y), this);
}

std::unique_ptr<CDragOperation> CTemplateTableBox::CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) {
  // The base class gets the first say, and splitters are tried only when it offers no operation.
  // With Control held no splitter is dragged. Where two splitters cross, the horizontal one wins
  // because it is looked up first.
  if (std::unique_ptr<CDragOperation> own = CBox::CreateDragOperationAt(point, flags)) return own;
  if (flags & MKF_Control) return nullptr;
  if (FindHorzSplitterAt(point.x, point.y))
    return std::make_unique<CTemplateTableHorzSplitterMoveOperation>(GetView(), point, this);
  if (FindVertSplitterAt(point.x, point.y))
    return std::make_unique<CTemplateTableVertSplitterMoveOperation>(GetView(), point, this);
  return nullptr;
}

void CTemplateTableBox::Delete() {
  // Without selected columns the whole table block goes, by the base class; otherwise only the
  // columns go, together with those of their fields that have no other use.
  if (m_selectedColumns.empty()) {
    CTemplateBlockBox::Delete();
    return;
  }
  CTemplateBoxView* view = View();
  CSelectionUndoEvent::CSelection objects;
  Qel::CArray<Qel::CPtr<ITemplateNode>> fields;
  // The columns are held here: the removals report back and take them out of the selected list.
  const std::vector<Qel::CPtr<ITemplateBlock>> columns(m_selectedColumns.begin(), m_selectedColumns.end());
  // The fields are judged before any column is removed, since the test counts the blocks each
  // field still has. A field whose only block is this column has a count of 1 and is deleted too;
  // one that also has a block elsewhere has 2 and stays.
  for (const auto& column : columns) {
    objects.Add(Qel::CPtr<Qel::IObject>(column.Get()));
    const Qel::CPtr<ITemplateNode> field = column->GetField();
    if (!field) Qel::GenerateInternalError();
    const auto blocks = field->ListBlocks();
    if (blocks.empty()) Qel::GenerateInternalError();
    // A field linked to another node, or with blocks elsewhere, stays.
    if (!field->GetLinkedNode() && blocks.size() == 1) fields.Add(field);
  }
  CSelectionUndoStep step(view->GetUndoStack().Get(), TopLevelWindow(), objects);
  // The question is asked only when fields would be lost. At this point nothing has been changed,
  // so a refusal just leaves the step uncommitted.
  if (!fields.empty() && !view->ConfirmDeleteTemplateNodes(fields)) return;
  // This box stays: only its columns go.
  const Qel::CPtr<ITemplateBlock> table = GetBlock();
  for (const auto& column : columns)
    if (!column->IsDeleted()) m_columns->RemoveColumn(column.Get());
  m_selectedColumns.clear();
  // The fields go after their columns, and through the held table block, whose field owns the
  // collection they are in.
  if (!fields.empty()) table->GetField()->GetChildren()->DeleteNodes(fields);
  step.Commit(table.Get(), false);
  Invalidate();
}

// ---- drawing

void CTemplateTableBox::Draw(Wex::HDC dc) {
  // Painting goes from back to front: the hatching of uncovered parts, the captions and tints of
  // the columns, the splitter lines over both, the marker of a column being added, and last what
  // the base class draws for a block.
  QPainter& painter = *dc->GetPainter();
  const CPage* page = GetPage();
  const CBoxView* view = GetView();
  const QColor color = Wex::ToQColor(GetColor());
  Qel::CRect table;
  GetViewRect(table, false);
  const Qel::CRect imageTable = TableRect();
  const int label = view->GetViewSettings()->GetLabelHeight();
  const Qel::CArray<Qel::CPtr<ITemplateBlock>> columns = ColumnsSnapshot();
  painter.save();
  {
    QPolygon outline;
    // The outline is clipped to the table and each column is cut out of it, so the hatching falls
    // only on areas between splitters that no column occupies.
    for (const Qel::CPoint& p : GetOutlinePoints(GetSelectionState())) outline << p.Q();
    QRegion uncovered(outline);
    uncovered &= QRegion(table.Q());
    for (const auto& column : columns) uncovered -= QRegion(page->ImageToView(ColumnRect(column.Get())).Q());
    TableGeometry::HatchUncovered(painter, uncovered, table,
                                  Wex::ToQColor(CBlockColorSettings::Get().ExclusionBlockColor));
  }
  painter.setFont(view->GetViewSettings()->GetLabelFont());
  const QFontMetrics metrics(view->GetViewSettings()->GetLabelFont());
  const QPen pen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  for (const auto& column : columns) {
    const bool selected = IsColumnSelected(column.Get());
    const Qel::CRect rect = page->ImageToView(ColumnRect(column.Get()));
    // QRect takes its bottom right corner as part of the rectangle, hence the -1: the caption ends
    // just left of the column's right edge and just above the table.
    const QRect caption(QPoint(rect.left, table.top - label), QPoint(rect.right - 1, table.top - 1));
    // The pale backing keeps the caption legible over the image and is left out in black and white
    // mode. A selected caption is filled with the table's colour, and its text then takes the
    // window colour.
    if (!view->GetBWImageMode()) painter.fillRect(caption, QColor(255, 255, 255, 75));
    if (selected) painter.fillRect(caption, color);
    painter.setPen(selected ? Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW)) : color);
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(column->GetName().Q(), Qt::ElideRight, caption.width()));
    if (selected) {
      // The column is tinted in a pale shade of the table's colour.
      const QColor tint(color.red() / 8 + 223, color.green() / 8 + 223, color.blue() / 8 + 223);
      painter.save();
      // The tint is combined with the image by a bitwise AND, so white paper takes the tint and
      // black print stays black. Its channels run from 223 (for 0) to 254 (for 255, as 255 / 8 is
      // 31), which keeps the shade light for any table colour.
      painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      painter.setPen(pen);
      painter.setBrush(tint);
      painter.drawRect(QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom)));
      painter.restore();
    }
  }
  for (int position : Positions(m_vertical.Get())) {
    // One x serves both ends, so the line is upright in the view; its ends come from the table's
    // top and bottom.
    const int x = page->ImageToView(Qel::CPoint(position, 0)).x;
    const Qel::CPoint top = page->ImageToView(Qel::CPoint(position, imageTable.top));
    const Qel::CPoint bottom = page->ImageToView(Qel::CPoint(position, imageTable.bottom));
    TableGeometry::DrawLine(painter, view->GetBWImageMode(), QPoint(x, top.y), QPoint(x, bottom.y), pen);
  }
  for (int position : Positions(m_horizontal.Get())) {
    const Qel::CPoint left = page->ImageToView(Qel::CPoint(imageTable.left, position));
    const Qel::CPoint right = page->ImageToView(Qel::CPoint(imageTable.right, position));
    TableGeometry::DrawLine(painter, view->GetBWImageMode(), left.Q(), right.Q(), pen);
  }
  painter.restore();
  // The marker is set while a column is being added and is empty otherwise. The switcher lives
  // only in this block, so the base class below draws in the normal mode again.
  if (!m_feedbackRect.IsRectEmpty()) {
    CXorShapeDCSwitcher xorState(dc);
    dc->Rectangle(m_feedbackRect);
  }
  CTemplateBlockBox::Draw(dc);
}

// ---- geometry

Qel::CPtr<ITableTemplateSplitter> CTemplateTableBox::FindHorzSplitterAt(int x, int y) const {
  // The comparison is made in image units with a tolerance for this page, and a distance equal to
  // the tolerance still hits. Only y counts; the x of the point plays no part in the search.
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CPtr<ITableTemplateSplitter> nearest = m_horizontal->FindNearest(p.y);
  if (nearest && std::abs(p.y - nearest->GetPosition()) <= Tolerance().cy) return nearest;
  return nullptr;
}

Qel::CPtr<ITableTemplateSplitter> CTemplateTableBox::FindVertSplitterAt(int x, int y) const {
  // The counterpart for vertical splitters: only x counts, with the horizontal tolerance.
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CPtr<ITableTemplateSplitter> nearest = m_vertical->FindNearest(p.x);
  if (nearest && std::abs(p.x - nearest->GetPosition()) <= Tolerance().cx) return nearest;
  return nullptr;
}

int CTemplateTableBox::GetHorzSplitterViewY(ITableTemplateSplitter* splitter) const {
  return GetPage()->ImageToView(Qel::CPoint(0, splitter->GetPosition())).y;
}

int CTemplateTableBox::GetVertSplitterViewX(ITableTemplateSplitter* splitter) const {
  return GetPage()->ImageToView(Qel::CPoint(splitter->GetPosition(), 0)).x;
}

// Changes the view point in place so that the splitter stays between its neighbours. The first and
// last splitters have a neighbour on one side only, and the table's edge stands in for the other:
// with splitters at 100 and 200 in a table from 0 to 300, the one at 200 gets the limits 100 and
// 300.
void CTemplateTableBox::ClampHorzSplitterMove(Qel::CPoint& point, ITableTemplateSplitter* splitter) const {
  Qel::CPoint p = GetPage()->ViewToImage(point);
  const Qel::CRect table = TableRect();
  const Qel::CPtr<ITableTemplateSplitter> next = m_horizontal->GetNext(splitter);
  const Qel::CPtr<ITableTemplateSplitter> previous = m_horizontal->GetPrevious(splitter);
  p.y = TableGeometry::ClampLine(p.y, previous ? previous->GetPosition() : table.top,
                                 next ? next->GetPosition() : table.bottom);
  point = GetPage()->ImageToView(p);
}

void CTemplateTableBox::ClampVertSplitterMove(Qel::CPoint& point, ITableTemplateSplitter* splitter) const {
  Qel::CPoint p = GetPage()->ViewToImage(point);
  const Qel::CRect table = TableRect();
  const Qel::CPtr<ITableTemplateSplitter> next = m_vertical->GetNext(splitter);
  const Qel::CPtr<ITableTemplateSplitter> previous = m_vertical->GetPrevious(splitter);
  p.x = TableGeometry::ClampLine(p.x, previous ? previous->GetPosition() : table.left,
                                 next ? next->GetPosition() : table.right);
  point = GetPage()->ImageToView(p);
}

bool CTemplateTableBox::CanAddHorzSplitterAt(int x, int y) const {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect table = TableRect();
  // The coordinate the line will have comes first, then the one across it, each followed by its
  // own pair of limits. CanAddVertSplitterAt passes the same values with the axes exchanged.
  return TableGeometry::CanAddLine(p.y, p.x, table.top, table.bottom, table.left, table.right,
                                   Positions(m_horizontal.Get()));
}

bool CTemplateTableBox::CanAddVertSplitterAt(int x, int y) const {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect table = TableRect();
  return TableGeometry::CanAddLine(p.x, p.y, table.left, table.right, table.top, table.bottom,
                                   Positions(m_vertical.Get()));
}

// The x in the view where a column dragged from the first point to the second would end. The drag
// must start where a vertical splitter may be added, or it is an internal error. A result of -1
// means that there is no such edge, so it must be tested before being used as a coordinate.
int CTemplateTableBox::GetNewColumnEdge(int x1, int y1, int x2, int y2) const {
  if (!CanAddVertSplitterAt(x1, y1)) Qel::GenerateInternalError();
  const Qel::CPoint start = GetPage()->ViewToImage(Qel::CPoint(x1, y1));
  const Qel::CPoint end = GetPage()->ViewToImage(Qel::CPoint(x2, y2));
  const Qel::CRect area = m_columns->GetColumnRect(start.x);
  const int x = TableGeometry::SnapColumnEdge(start.x, end.x, area.left, area.right);
  if (x < 0) return -1;
  return GetPage()->ImageToView(Qel::CPoint(x, end.y)).x;
}

// There are two ways to fail: outside the table the output is left untouched, and over an
// uncovered part it is set to null. Callers should go by the return value.
bool CTemplateTableBox::GetColumnAt(int x, int y, Qel::CPtr<ITemplateBlock>& column) const {
  Qel::CRect rect;
  GetViewRect(rect, false);
  if (!rect.PtInRect(Qel::CPoint(x, y))) return false;
  column = m_columns->GetColumnAt(GetPage()->ViewToImage(Qel::CPoint(x, y)).x);
  return bool(column);
}

Qel::CRect CTemplateTableBox::GetColumnRectAt(int x, int y) const {
  return GetPage()->ImageToView(m_columns->GetColumnRect(GetPage()->ViewToImage(Qel::CPoint(x, y)).x));
}

// Adds to the list the child fields that have no column in this table block; it does not empty the
// list first. A field whose only column lies in another block of the same table counts as free
// here, because the parent block is compared and not the mere presence of blocks.
void CTemplateTableBox::GetFreeColumnFields(Qel::CArray<Qel::CPtr<ITemplateNode>>& fields) const {
  const Qel::CPtr<ITemplateNode> field = GetBlock()->GetField();
  if (!field || field->GetType() != TNT_Table) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNodes> children = field->GetChildren();
  for (int i = 0; children && i < children->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> child = children->GetAt(i);
    // Groups and tables inside a table get no column.
    if (child->GetType() == TNT_Group || child->GetType() == TNT_Table) {
      if (!child->ListOwnBlocks().empty()) Qel::GenerateInternalError();
      continue;
    }
    const auto blocks = child->ListOwnBlocks();
    const bool here = std::any_of(blocks.begin(), blocks.end(), [&](const Qel::CPtr<ITemplateBlock>& b) {
      return b->GetParentBlock() == GetBlock();
    });
    if (!here) fields.Add(child);
  }
}

std::unique_ptr<CTemplateTableColumnAddOperation> CTemplateTableBox::CreateColumnAddOperation(int x, int y,
                                                                                              int blockType) {
  // A column can be made only for these four block types, or with the type left open.
  if (blockType != kAnyBlockType && blockType != TBT_Text && blockType != TBT_Barcode && blockType != TBT_Checkmark &&
      blockType != TBT_Picture)
    return nullptr;
  Qel::CPtr<ITemplateBlock> column;
  // What remains is a point inside the table, off its outline and its vertical splitters, over an
  // area that no column occupies yet.
  if (!ContainsPoint(x, y) || HitTestOutline(x, y, true) || FindVertSplitterAt(x, y) || GetColumnAt(x, y, column))
    return nullptr;
  Qel::CArray<Qel::CPtr<ITemplateNode>> free;
  GetFreeColumnFields(free);
  // With fixed columns no new field may be made, so there must be an existing one left to place.
  if (GetBlock()->GetField()->HasFixedColumns() && free.empty()) return nullptr;
  return std::make_unique<CTemplateTableColumnAddOperation>(View(), this, free, Qel::CPoint(x, y), blockType);
}

Qel::CRect CTemplateTableBox::GetResizeLimitRect() const {
  // The limits depend on the positions of the splitters as well as on the table, so they must be
  // asked for again after a splitter has moved.
  const Qel::CRect limits =
      TableGeometry::ResizeLimits(TableRect(), Positions(m_vertical.Get()), Positions(m_horizontal.Get()));
  const Qel::CPoint a = GetPage()->ImageToView(Qel::CPoint(limits.left, limits.top));
  const Qel::CPoint b = GetPage()->ImageToView(Qel::CPoint(limits.right, limits.bottom));
  return Qel::CRect(a.x, a.y, b.x, b.y);
}

void CTemplateTableBox::ClampResizePoint(int pressX, int pressY, Qel::CPoint& point) const {
  Qel::CRect rect;
  GetViewRect(rect, false);
  TableGeometry::ClampResizePoint(GetResizeLimitRect(), rect, Qel::CPoint(pressX, pressY), &point);
}

// ---- edits

void CTemplateTableBox::MoveHorzSplitter(ITableTemplateSplitter* splitter, int x, int y) {
  // The position is set just as given; keeping it between the neighbours is the work of
  // ClampHorzSplitterMove, to be done beforehand. The step is opened before the change so that the
  // change falls inside it.
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  splitter->SetPosition(GetPage()->ViewToImage(Qel::CPoint(x, y)).y);
  Update();
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::MoveVertSplitter(ITableTemplateSplitter* splitter, int x, int y) {
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  splitter->SetPosition(GetPage()->ViewToImage(Qel::CPoint(x, y)).x);
  Update();
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::DeleteHorzSplitter(ITableTemplateSplitter* splitter) {
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  // No repaint is asked for here: the collection's report does it through InvalidateSplitterLine.
  m_horizontal->Remove(splitter);
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::DeleteVertSplitter(ITableTemplateSplitter* splitter) {
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  m_vertical->Remove(splitter);
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::AddHorzSplitter(int x, int y) {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect table = TableRect();
  // A point on the table's edge passes this check; the stricter test, which also looks at the
  // other splitters, is CanAddHorzSplitterAt.
  if (p.y < table.top || p.y > table.bottom) Qel::GenerateInternalError();
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  m_horizontal->Add(p.y);
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::AddVertSplitter(int x, int y) {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect table = TableRect();
  if (p.x < table.left || p.x > table.right) Qel::GenerateInternalError();
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  m_vertical->Add(p.x);
  step.CommitKeepSelection(false);
}

void CTemplateTableBox::AddNewColumn(int x, int y, int blockType) {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  // The point only names the area between splitters that the column is to fill, and y has no
  // influence. The step is committed with the new column instead of the table.
  const Qel::CPtr<ITemplateBlock> column = m_columns->AddNewColumn(blockType, p.x);
  step.Commit(column.Get(), true);
  Invalidate();
}

void CTemplateTableBox::FitExistingColumn(int x, int y, ITemplateNode* field) {
  const Qel::CPoint p = GetPage()->ViewToImage(Qel::CPoint(x, y));
  CSelectionUndoStep step(View()->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  // Unlike AddNewColumn, this places a field that already exists, such as one from
  // GetFreeColumnFields.
  const Qel::CPtr<ITemplateBlock> column = m_columns->FitExistingColumn(field, p.x);
  step.Commit(column.Get(), true);
  Invalidate();
}

void CTemplateTableBox::AddColumnByDrag(int x1, int y1, int x2, int y2) {
  if (!CanAddVertSplitterAt(x1, y1)) Qel::GenerateInternalError();
  // Emptied at the start so that a column found selected at the end is known to have been selected
  // during this operation.
  m_selectedColumns.clear();
  const Qel::CPoint start = GetPage()->ViewToImage(Qel::CPoint(x1, y1));
  const Qel::CPoint end = GetPage()->ViewToImage(Qel::CPoint(x2, y2));
  // The area is read before the first splitter goes in, because that splitter divides it.
  const Qel::CRect area = m_columns->GetColumnRect(start.x);
  CTemplateBoxView* view = View();
  CSelectionUndoStep step(view->GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection{GetObject()});
  m_vertical->Add(start.x);
  // Take an area from 100 to 300 and a drag from 200. Ending at 250 adds a second splitter there,
  // so the new column area is 200 to 250. Ending at 320 adds none, and the area is 200 to 300.
  // Ending at 90 adds none either, and the area is 100 to 200; a column already standing there has
  // to make way.
  if (area.left + kMinDistance < end.x && end.x < area.right - kMinDistance) {
    // The drag marked out a new column area between the two splitters.
    m_vertical->Add(end.x);
  } else if (end.x < start.x) {
    // Dragged left past the area's edge: the column's field moves to the part on the other side of the drag.
    if (const Qel::CPtr<ITemplateBlock> left = m_columns->GetColumnAt(start.x - kMinDistance)) {
      // The field is taken before its column is removed, and is then fitted just right of the
      // start point. In the example it moves to 200 to 300 and leaves 100 to 200 free.
      const Qel::CPtr<ITemplateNode> field = left->GetField();
      m_columns->RemoveColumn(left.Get());
      if (field) m_columns->FitExistingColumn(field.Get(), start.x + kMinDistance);
    }
  }
  Qel::CArray<Qel::CPtr<ITemplateNode>> free;
  GetFreeColumnFields(free);
  // With fixed columns and no free field there is nothing to offer, so only the splitters are
  // added.
  if (!(GetBlock()->GetField()->HasFixedColumns() && free.empty())) {
    // The anchor lies one kMinDistance from the start on the side dragged to, which puts it inside
    // the new area and not on the splitter. The marker and the list both use it.
    const Qel::CPoint anchor = GetPage()->ImageToView(
        Qel::CPoint(end.x >= start.x ? start.x + kMinDistance : start.x - kMinDistance, start.y));
    m_feedbackRect = GetColumnMarkerRect(this, anchor);
    if (view->IsWindow()) {
      const Qel::CRect client = view->ContentToClient(m_feedbackRect);
      view->InvalidateRect(&client, true);
    }
    {
      // The list runs modally while the marker is on screen. The inner block ends its life before
      // the marker is taken away, and the free fields it points to outlive it.
      CSetTableColumnCommonList list(this, anchor, &free, true);
      if (!list.Show(view)) Qel::GenerateInternalError();
      AdjustPopupToScreen(list);
      list.RunModal(true);
    }
    if (view->IsWindow()) {
      // The marker's rectangle is needed for this repaint, so it is emptied only afterwards.
      const Qel::CRect client = view->ContentToClient(m_feedbackRect);
      view->InvalidateRect(&client, true);
    }
    m_feedbackRect = Qel::CRect();
  }
  if (ITemplateBlock* first = GetFirstSelectedColumn())
    step.Commit(first, true);
  else
    step.Commit(GetObject().Get(), true);
  Invalidate();
}

void CTemplateTableBox::SetFeedbackRect(const Qel::CRect& rect) {
  CBoxView* view = GetView();
  // Both the old and the new place are repainted, so the previous marker disappears; passing an
  // empty rectangle just removes it.
  for (const Qel::CRect& changed : {m_feedbackRect, rect})
    if (view && view->IsWindow() && !changed.IsRectEmpty()) {
      const Qel::CRect client = view->ContentToClient(changed);
      view->InvalidateRect(&client, true);
    }
  m_feedbackRect = rect;
}

// ---- reports

void CTemplateTableBox::OnItemsAdded(Qel::IObject* source, const CColumnSink::CElements& items) {
  // Only the column collection may report blocks as added here; any other source is an internal
  // error.
  if (source != static_cast<Qel::IObject*>(m_columns.Get())) Qel::GenerateInternalError();
  for (const auto& column : items) InvalidateColumn(column.Get());
}

void CTemplateTableBox::OnItemsChanged(Qel::IObject*, const CColumnSink::CElements&) { Invalidate(); }

void CTemplateTableBox::OnItemsRemoved(Qel::IObject*, const CColumnSink::CElements& items) {
  // Needed because the selection holds plain pointers, which must not outlast the columns.
  for (const auto& column : items) RemoveSelectedColumn(column.Get());
  Invalidate();
}

void CTemplateTableBox::InvalidateSplitterLine(int position, bool vertical) {
  CBoxView* view = GetView();
  if (!view || !view->IsWindow()) return;
  // The table's rectangle is collapsed to a line at the splitter and then widened by one view
  // pixel on each side: a line at view x 120 repaints 119 to 121.
  Qel::CRect line = TableRect();
  if (vertical)
    line.left = line.right = position;
  else
    line.top = line.bottom = position;
  Qel::CRect rect = GetPage()->ImageToView(line);
  rect.InflateRect(1, 1);
  {
    const Qel::CRect client = view->ContentToClient(rect);
    view->InvalidateRect(&client, false);
  }
}

void CTemplateTableBox::OnItemsAdded(Qel::IObject* source, const CSplitterSink::CElements& items) {
  // Both splitter collections report to the same handler, so the source decides the direction of
  // the line.
  const bool vertical = source == static_cast<Qel::IObject*>(m_vertical.Get());
  for (const auto& splitter : items) InvalidateSplitterLine(splitter->GetPosition(), vertical);
}

void CTemplateTableBox::OnItemsChanged(Qel::IObject*, const CSplitterSink::CElements&) { Invalidate(); }

void CTemplateTableBox::OnItemsRemoved(Qel::IObject* source, const CSplitterSink::CElements& items) {
  // The removed splitter still gives its position, which is where the old line has to be painted
  // over.
  const bool vertical = source == static_cast<Qel::IObject*>(m_vertical.Get());
  for (const auto& splitter : items) InvalidateSplitterLine(splitter->GetPosition(), vertical);
}

void CTemplateTableBox::OnItemsChanged(Qel::IObject*, const CNodeSink::CElements&) { Invalidate(); }

void CTemplateTableBox::OnCollectionReset(Qel::IObject* source) {
  // A reset does not say which columns went, so the whole column selection is dropped. A reset of
  // the splitters or fields leaves it alone.
  if (source == static_cast<Qel::IObject*>(m_columns.Get())) m_selectedColumns.clear();
  Invalidate();
}
