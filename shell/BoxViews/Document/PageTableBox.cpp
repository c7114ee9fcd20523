/*
 * Draws a table block of a document page with its column captions, row numbers, splitters and
 * cells, and turns mouse work on it into changes of the engine's table. Cell boxes are direct
 * children of the table box; columns, splitters and rows are read live from the engine
 * collections, whose notifications keep boxes and captions in step. An edit generally opens an
 * undo step, changes the engine table, finds the table's box again through the view, rereads the
 * affected cells and commits. That second lookup matters, because engine changes and rereading may
 * rebuild the boxes. Exclusion areas, which reread the fields they cover, and the splitter and
 * resize drags are here too.
 */
#include "BoxViews/Document/PageTableBox.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Common/TableGeometry.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentTableOperations.h"
#include "BoxViews/Document/TableMatchingPopupLists.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "QelMessage.h"
#include "EngineFieldFlags.h"
#include "Tools/SelectionUndo.h"
#include "Tools/XorShapeDCSwitcher.h"
#include "WexApp.h"
#include "WexWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <utility>

using namespace FormsController;

namespace {

using TableGeometry::kMinDistance;
// The cells this far on each side of a changed line are read again.
constexpr int kRereadOffset = 10;

using CBlockList = Qel::CArray<Qel::CPtr<IBlock>>;

// Smallest rectangle around all rectangles of the block's region: (10,10,20,20) and (30,5,40,15)
// give (10,5,40,20). The first rectangle replaces the starting value instead of being joined to
// it, so the starting value cannot widen the result. A block without rectangles returns that
// starting value, which is why the exclusion code asks HasRegion first.
Qel::CRect BoundsOf(IBlock* block) {
  Qel::CRect bounds;
  bool first = true;
  for (const Qel::CRect& r : block->GetRegion()) {
    bounds = first ? r
                   : Qel::CRect(std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom));
    first = false;
  }
  return bounds;
}

QPolygon OutlinePolygon(const CBox& box) {
  QPolygon polygon;
  for (const Qel::CPoint& p : box.GetOutlinePoints(1)) polygon << p.Q();
  return polygon;
}

void DrawLine(QPainter& painter, const CBoxView* view, QPoint a, QPoint b, const QPen& pen) {
  TableGeometry::DrawLine(painter, view->GetBWImageMode(), a, b, pen);
}

}  // namespace

// ---- cells

Wex::COLORREF CTableCellBox::GetColor() const { return CBlockColorSettings::Get().TableBlockColor; }

// A press that lands on a cell must still be able to drag a splitter or an edge of the table, so
// the cell passes the point on unchanged to the table box. Under any other parent there is no
// drag.
std::unique_ptr<CDragOperation> CTableCellBox::CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) {
  auto* table = dynamic_cast<CPageTableBox*>(GetParent());
  return table ? table->CreateDragOperationAt(point, flags) : nullptr;
}

void CTableCellBox::Draw(Wex::HDC dc) {
  if (!IsSelected()) return;
  Qel::CRect rect;
  GetViewRect(rect, false);
  QPainter* painter = dc->GetPainter();
  painter->save();
  // A light tint of the cell colour under the image's dark parts.
  painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  // The tint is combined with the image by a bitwise AND: a white pixel (all bits set) becomes the
  // tint, a black one stays black, so the text remains readable. The extra pixel in width and
  // height below takes in the right and bottom edge.
  const QColor tint = Wex::ToQColor(ColorTowardsWhite(GetColor(), 8));
  painter->fillRect(QRect(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1), tint);
  painter->restore();
  CBox::Draw(dc);
}

// ---- exclusion areas

CPageExclusionBox::~CPageExclusionBox() {
  // Fields noted before a change that never finished are still read.
  if (!m_overlapped.empty() && GetParent()) {
    // The list is copied and emptied before the call, so nothing that runs during the reading
    // finds the same fields still waiting. There is no owner window here because the box is
    // already being destroyed.
    const CBlockList blocks = m_overlapped;
    m_overlapped.clear();
    RereadBlocks(blocks, Qel::CMessage("MSG_SH_REREADING_UNRECOGNIZABLE"), nullptr);
  }
}

void CPageExclusionBox::GetTipText(Qel::CUnicodeString& text) const { text = Qel::CMessage("MSG_SH_EXCLUSION_BLOCK"); }

void CPageExclusionBox::Draw(Wex::HDC dc) {
  Qel::CRect rect;
  GetViewRect(rect, false);
  QPainter* painter = dc->GetPainter();
  painter->save();
  // The hatch is fixed to the box, so that it scrolls with it.
  painter->setBrushOrigin(rect.left, rect.top);
  // With the odd-even rule, parts that the outline encloses twice stay free of the hatch, so an
  // area with a hole shows the hole.
  QPainterPath path;
  path.addPolygon(OutlinePolygon(*this));
  path.setFillRule(Qt::OddEvenFill);
  painter->fillPath(path, QBrush(Wex::ToQColor(GetColor()), Qt::BDiagPattern));
  painter->restore();
  CPageBlockBox::Draw(dc);
}

// First half of a pair with Reread: this notes the fields under the old region, Reread adds those
// under the new one. A field that the area has moved away from is therefore read again as well as
// one it now covers. An area without a region covers nothing and notes nothing.
void CPageExclusionBox::BeforeChange() {
  if (GetBlock()->HasRegion()) CollectOverlappedBlocks();
}

// Adds the fields under the new region to those noted by BeforeChange, then reads them all in one
// batch. If the area touched no field before or after the change, nothing is read.
void CPageExclusionBox::Reread() {
  if (GetBlock()->HasRegion()) CollectOverlappedBlocks();
  if (m_overlapped.empty()) return;
  const CBlockList blocks = m_overlapped;
  m_overlapped.clear();
  QWidget* owner = GetView()->IsWindow() ? GetView()->GetSafeHwnd() : nullptr;
  // Reading may rebuild boxes: nothing of this box is used afterwards.
  RereadBlocks(blocks, Qel::CMessage("MSG_SH_REREADING_UNRECOGNIZABLE"), owner);
}

// Walks all boxes of the page from the root and appends each block that can be read and whose
// bounds meet the bounds of this area. Bounds are compared, not exact regions, so a field beside
// an L-shaped area may be included. The list is added to, not restarted, and a block already in it
// is skipped; that lets BeforeChange and Reread both call this.
void CPageExclusionBox::CollectOverlappedBlocks() {
  const Qel::CRect area = BoundsOf(GetBlock().Get());
  const CBox* root = GetPage()->GetRootBox();
  // The walk calls itself, so it needs a named std::function that the lambda captures by
  // reference.
  std::function<void(const CBox*)> walk = [&](const CBox* box) {
    for (int i = 0; i < box->GetChildCount(); ++i) {
      const CBox* child = box->GetChild(i);
      if (auto* blockBox = dynamic_cast<const CPageBlockBox*>(child)) {
        const Qel::CPtr<IBlock>& block = blockBox->GetBlock();
        const int type = block->GetBlockType();
        // Groups, checkmark groups and tables are not read themselves. The walk still goes down
        // into them, so their fields and cells are found on their own.
        const bool reads = type != TBT_CheckmarkGroup && type != TBT_Group && type != TBT_Table;
        if (reads && block != GetBlock() && block->HasRegion() &&
            std::find(m_overlapped.begin(), m_overlapped.end(), block) == m_overlapped.end() &&
            BoundsOf(block.Get()).Intersects(area))
          m_overlapped.push_back(block);
      }
      // Done for every child, whether or not it is a block box, since blocks may sit below boxes
      // of other kinds.
      walk(child);
    }
  };
  walk(root);
}

// ---- the table box

CPageTableBox::CPageTableBox(CDocumentPage* page, Qel::CPtr<IBlock> block) : CPageBlockBox(page, std::move(block)) {
  // Both collections are kept for the life of the box: the geometry methods read them on each
  // call, and the destructor must unsubscribe from the same objects.
  m_columns = Table()->GetColumns();
  m_splitters = Table()->GetHorizontalSplitters();
  // The block box made boxes for the rows: a table shows its cells instead.
  RemoveAllChildren();
  // Has to follow the removal of the row boxes, because the cell boxes are added as children of
  // the same box and would be removed with them.
  CreateCellBoxes();
  SubscribeCells();
  // Columns and splitters get sinks of their own, apart from the box's own block notifications,
  // because any change in them only needs an Update. The lambdas hold a bare pointer to this box,
  // so the destructor has to detach the sinks before the box goes.
  m_columnSink = Qel::MakeObject<CCollectionNotifyFunctions<ITableColumn>>();
  m_columnSink->changed = [this](auto*, auto*, auto*) { Update(); };
  m_columnSink->reset = [this] { Update(); };
  m_columns->Advise(m_columnSink.Get(), 0);
  m_splitterSink = Qel::MakeObject<CCollectionNotifyFunctions<ITableHorizontalSplitter>>();
  m_splitterSink->changed = [this](auto*, auto*, auto*) { Update(); };
  m_splitterSink->reset = [this] { Update(); };
  m_splitters->Advise(m_splitterSink.Get(), 0);
  CountFieldColumns();
  UpdateRowCaptionWidth();
  SetCountedShown(IsActive());
}

// Gives back the box's count in the view, then detaches the sinks and the cell collections. All of
// them call into this box, so a subscription left behind would reach a destroyed object.
CPageTableBox::~CPageTableBox() {
  // A view that is no document view any more is going away with its count.
  if (m_countedShown)
    if (auto* view = dynamic_cast<CDocumentBoxView*>(GetView())) view->DecrementShownTables();
  m_splitters->Unadvise(m_splitterSink.Get());
  m_columns->Unadvise(m_columnSink.Get());
  UnsubscribeCells();
}

// The block as a table. The pointer is borrowed from the block held by the base box; code that
// uses it across an engine change keeps its own counted pointer to the block.
ITableBlock* CPageTableBox::Table() const {
  auto* table = dynamic_cast<ITableBlock*>(GetBlock().Get());
  if (!table) Qel::GenerateInternalError();
  return table;
}

// Three view pixels expressed in image units, so that the grab distance looks the same on screen
// at every zoom. At half size, for example, it is 6 image pixels.
Qel::CSize CPageTableBox::Tolerance() const { return GetPage()->ViewToImage(Qel::CSize(3, 3)); }

// Makes a box for each cell, row after row, directly under the table box; rows get none. A row
// whose cell collection is null is skipped. Child positions follow the order of creation and later
// additions, so a child index must not be taken for a row or column number.
void CPageTableBox::CreateCellBoxes() {
  Qel::CPtr<IBlocks> rows = GetBlock()->GetChildBlocks();
  for (int r = 0; r < rows->GetCount(); ++r) {
    Qel::CPtr<IBlocks> cells = rows->GetAt(r)->GetChildBlocks();
    for (int c = 0; cells && c < cells->GetCount(); ++c)
      AddChild(std::make_unique<CTableCellBox>(DocumentPage(), cells->GetAt(c)));
  }
}

void CPageTableBox::SubscribeCells() {
  Qel::CPtr<IBlocks> rows = GetBlock()->GetChildBlocks();
  for (int r = 0; r < rows->GetCount(); ++r)
    if (Qel::CPtr<IBlocks> cells = rows->GetAt(r)->GetChildBlocks()) {
      // The collection itself is remembered, not its row, so that it can be unsubscribed even
      // after the row has left the table.
      m_cellCollections.push_back(cells);
      cells->Advise(this, 0);
    }
}

// Emptying the list makes a second call do nothing, and lets OnCollectionReset subscribe anew
// without keeping old entries.
void CPageTableBox::UnsubscribeCells() {
  for (const auto& cells : m_cellCollections) cells->Unadvise(this);
  m_cellCollections.clear();
}

// Counts the fields the template offers for the columns, leaving out excluded nodes.
// CanMatchColumns takes it as the upper limit. It is read at construction and after a collection
// reset, not on each Update.
void CPageTableBox::CountFieldColumns() {
  Qel::CPtr<ITemplateNode> field = GetBlock()->GetTemplateNode();
  if (!field) Qel::GenerateInternalError();
  Qel::CPtr<ITemplateNodes> children = field->GetChildNodes();
  m_fieldColumnCount = 0;
  for (int i = 0; children && i < children->GetCount(); ++i)
    if (!IsTemplateNodeExcluded(children->GetAt(i).Get())) ++m_fieldColumnCount;
}

// The flag records whether this box holds one count in the view. It changes only together with the
// view's counter, so calls with true, true, false make one increment and one decrement. Without a
// document view it stays as it was, and a later call can still do the counting.
void CPageTableBox::SetCountedShown(bool shown) {
  if (shown == m_countedShown) return;
  // Only the document view counts its tables (for its table tools); a page shown elsewhere has none to count.
  auto* view = dynamic_cast<CDocumentBoxView*>(GetView());
  if (!view) return;
  if (shown)
    view->IncrementShownTables();
  else
    view->DecrementShownTables();
  m_countedShown = shown;
}

void CPageTableBox::UpdateRowCaptionWidth() {
  // The rows are numbered in their order: the widest number is the last row's.
  const int rows = GetBlock()->GetChildBlocks()->GetCount();
  // Without rows there is nothing to number, and without a view there is no font to measure with.
  if (rows == 0 || !GetView()) {
    m_rowCaptionWidth = 0;
    return;
  }
  const QString caption = Qel::CMessage("MSG_SH_INSTANCE_INDEX_SUFFIX", Qel::CUnicodeString::FromInt(rows)).Q();
  // The 2 extra pixels are the gap to the table: text 18 pixels wide gives a width of 20, and Draw
  // ends the number 2 pixels left of the row.
  m_rowCaptionWidth = QFontMetrics(GetView()->GetViewSettings()->GetLabelFont()).horizontalAdvance(caption) + 2;
}

// The caption width is renewed first because GetMargins returns it, and the base update may ask
// for the box's area. The count in the view follows whether the block still has a region.
void CPageTableBox::Update() {
  UpdateRowCaptionWidth();
  SetCountedShown(GetBlock()->HasRegion());
  CPageBlockBox::Update();
  Invalidate();
}

// Columns and rows are selected only as parts of a selected table, so deselecting the table drops
// both sets. Selecting it leaves them alone, which lets SelectAt select the table first and pick
// the column or row afterwards.
void CPageTableBox::OnSelecting(bool selected) {
  if (selected) return;
  ClearSelectedColumns();
  ClearSelectedRows();
}

// Changes only the set of selected columns. Unlike SelectBandAt it does not select the column's
// cells and does not move the anchor of a Shift range.
void CPageTableBox::SelectColumn(int index, bool selected) {
  if (index < 0 || index >= m_columns->GetCount()) Qel::GenerateInternalError();
  if (selected)
    m_selectedColumns.insert(index);
  else
    m_selectedColumns.erase(index);
  Invalidate();
}

void CPageTableBox::SelectRow(int index, bool selected) {
  if (index < 0 || index >= GetBlock()->GetChildBlocks()->GetCount()) Qel::GenerateInternalError();
  if (selected)
    m_selectedRows.insert(index);
  else
    m_selectedRows.erase(index);
  Invalidate();
}

void CPageTableBox::ClearSelectedColumns() {
  if (m_selectedColumns.empty()) return;
  // The anchor goes with the set, so the next Shift click starts a range at the clicked column and
  // not at one that is no longer selected.
  m_columnAnchor = -1;
  m_selectedColumns.clear();
  Invalidate();
}

void CPageTableBox::ClearSelectedRows() {
  if (m_selectedRows.empty()) return;
  m_rowAnchor = -1;
  m_selectedRows.clear();
  Invalidate();
}

// The rectangle carries four widths, not a position: row numbers need room on the left, column
// captions need it above, the right and bottom need none.
void CPageTableBox::GetMargins(Qel::CRect& margins) const {
  const int label = GetView() ? GetView()->GetViewSettings()->GetLabelHeight() : 0;
  margins = Qel::CRect(m_rowCaptionWidth, label, 0, 0);
}

// Paints from back to front: hatch, columns, splitters, rows, the band being matched, then the
// outline. Everything is read from the engine at paint time, so an engine change needs only an
// Invalidate to show, except for the cached width of the row numbers.
void CPageTableBox::Draw(Wex::HDC dc) {
  QPainter& painter = *dc->GetPainter();
  const CPage* page = GetPage();
  const CBoxView* view = GetView();
  const QColor color = Wex::ToQColor(GetColor());
  const Qel::CRect table = page->ImageToView(TableRect());
  painter.save();
  // The part of the table no cell covers is hatched.
  {
    // Starts from the outline of the table and cuts out each cell's rectangle; what remains are
    // bands without a row and places without a cell.
    QRegion uncovered(OutlinePolygon(*this));
    for (int i = 0; i < GetChildCount(); ++i) {
      Qel::CRect cell;
      GetChild(i)->GetViewRect(cell, false);
      uncovered -= QRegion(cell.Q());
    }
    TableGeometry::HatchUncovered(painter, uncovered, table,
                                  Wex::ToQColor(CBlockColorSettings::Get().ExclusionBlockColor));
  }
  const QFont& font = view->GetViewSettings()->GetLabelFont();
  const int label = view->GetViewSettings()->GetLabelHeight();
  painter.setFont(font);
  // Columns with their field captions above the table.
  for (int c = 0; c < m_columns->GetCount(); ++c) {
    Qel::CPtr<ITableColumn> column = m_columns->GetAt(c);
    const bool selected = m_selectedColumns.count(c) > 0;
    const QPen pen(color, selected ? 2 : 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const int left = page->ImageToView(Qel::CPoint(column->GetLeft(), 0)).x;
    const int right = page->ImageToView(Qel::CPoint(column->GetRight(), 0)).x;
    if (Qel::CPtr<ITemplateNode> field = column->GetField()) {
      // A QRect made from two points includes both of them, hence the -1. With left 100, right
      // 180, table top 50 and label height 16 it runs from (100,34) to (179,49): 80 by 16 pixels,
      // ending just above the table. A column without a field gets no caption.
      const QRect caption(QPoint(left, table.top - label), QPoint(right - 1, table.top - 1));
      if (selected)
        painter.fillRect(caption, color);
      else if (!view->GetBWImageMode())
        painter.fillRect(caption, QColor(255, 255, 255, 75));
      painter.setPen(selected ? Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW)) : color);
      const QString text = QFontMetrics(font).elidedText(field->GetName().Q(), Qt::ElideRight, caption.width());
      painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    // Each column draws both its borders, so a border between two columns is drawn for each of
    // them, and a selected column gets its thicker line on both sides.
    DrawLine(painter, view, QPoint(left, table.top), QPoint(left, table.bottom - 1), pen);
    DrawLine(painter, view, QPoint(right, table.top), QPoint(right, table.bottom - 1), pen);
  }
  // Splitters, then the rows with their numbers left of the table.
  const QPen tablePen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  for (int i = 0; i < m_splitters->GetCount(); ++i) {
    const int y = page->ImageToView(Qel::CPoint(0, m_splitters->GetAt(i)->GetPosition())).y;
    DrawLine(painter, view, QPoint(table.left, y), QPoint(table.right, y), tablePen);
  }
  Qel::CPtr<IBlocks> rows = GetBlock()->GetChildBlocks();
  for (int r = 0; r < rows->GetCount(); ++r) {
    const bool selected = m_selectedRows.count(r) > 0;
    const Qel::CRect band = page->ImageToView(BoundsOf(rows->GetAt(r).Get()));
    // With the row at 100 and a caption width of 20 this covers pixels 80 to 98, which is 19 wide
    // and holds the 18 pixels of text measured in UpdateRowCaptionWidth.
    const QRect caption(QPoint(band.left - m_rowCaptionWidth, band.top), QPoint(band.left - 2, band.bottom - 1));
    if (selected)
      painter.fillRect(caption, color);
    else if (!view->GetBWImageMode())
      painter.fillRect(caption, QColor(255, 255, 255, 75));
    painter.setPen(selected ? Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW)) : color);
    // Row indexes start at 0 and the shown numbers at 1, so the last number shown is the row count
    // that UpdateRowCaptionWidth measured.
    painter.drawText(caption, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     Qel::CMessage("MSG_SH_INSTANCE_INDEX_SUFFIX", Qel::CUnicodeString::FromInt(r + 1)).Q());
    if (selected) {
      const QPen pen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
      DrawLine(painter, view, QPoint(band.left, band.top), QPoint(band.right, band.top), pen);
      DrawLine(painter, view, QPoint(band.left, band.bottom), QPoint(band.right, band.bottom), pen);
    }
  }
  painter.restore();
  // An empty rectangle means that no band is being matched. The inner scope ends the changed
  // drawing state before the outline is drawn.
  if (!m_matchFeedback.IsRectEmpty()) {
    CXorShapeDCSwitcher xorState(dc);
    dc->Rectangle(m_matchFeedback);
  }
  // With columns or rows selected the table's own outline stays thin.
  if (IsSelected() && (!m_selectedColumns.empty() || !m_selectedRows.empty())) {
    painter.save();
    painter.setPen(tablePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(OutlinePolygon(*this));
    painter.restore();
  } else {
    CBox::Draw(dc);
  }
}

// ---- geometry

bool CPageTableBox::FindHorizontalSplitterAt(const Qel::CPoint& point, int* index) const {
  *index = -1;
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  const Qel::CRect table = TableRect();
  if (!table.PtInRect(p)) return false;
  const int tolerance = Tolerance().cy;
  // The search starts with the tolerance as the distance to beat, so it finds the nearest splitter
  // that is strictly closer than that. With splitters at 100 and 104, a tolerance of 6 and the
  // point at 103, the distances are 3 and 1 and the second wins. At equal distances the first one
  // stays.
  int best = tolerance;
  for (int i = 0; i < m_splitters->GetCount(); ++i) {
    const int d = std::abs(p.y - m_splitters->GetAt(i)->GetPosition());
    if (d < best) {
      best = d;
      *index = i;
    }
  }
  return *index >= 0;
}

// Splitter i is the right border of column i. The last column's right border is the edge of the
// table and belongs to resizing, so a table of 4 columns has the splitters 0 to 2. All methods
// that take a vertical splitter index follow this.
bool CPageTableBox::FindVerticalSplitterAt(const Qel::CPoint& point, int* index) const {
  *index = -1;
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  if (!TableRect().PtInRect(p)) return false;
  const int tolerance = Tolerance().cx;
  int best = tolerance;
  for (int i = 0; i + 1 < m_columns->GetCount(); ++i) {
    const int d = std::abs(p.x - m_columns->GetAt(i)->GetRight());
    if (d < best) {
      best = d;
      *index = i;
    }
  }
  return *index >= 0;
}

// Unlike the search for a splitter to drag, this counts a point exactly at the tolerance as near
// and does not ask whether the point is inside the table. Callers test the table's area
// themselves.
bool CPageTableBox::IsNearHorizontalSplitter(const Qel::CPoint& point) const {
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  const int tolerance = Tolerance().cy;
  for (int i = 0; i < m_splitters->GetCount(); ++i)
    if (std::abs(p.y - m_splitters->GetAt(i)->GetPosition()) <= tolerance) return true;
  return false;
}

bool CPageTableBox::IsNearVerticalSplitter(const Qel::CPoint& point) const {
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  const int tolerance = Tolerance().cx;
  for (int i = 0; i + 1 < m_columns->GetCount(); ++i)
    if (std::abs(p.x - m_columns->GetAt(i)->GetRight()) <= tolerance) return true;
  return false;
}

// Returns a view coordinate. The x of 0 is only a filler for the conversion, and the result uses y
// alone.
int CPageTableBox::GetHorizontalSplitterPos(int index) const {
  if (index < 0 || index >= m_splitters->GetCount()) Qel::GenerateInternalError();
  return GetPage()->ImageToView(Qel::CPoint(0, m_splitters->GetAt(index)->GetPosition())).y;
}

int CPageTableBox::GetVerticalSplitterPos(int index) const {
  if (index < 0 || index + 1 >= m_columns->GetCount()) Qel::GenerateInternalError();
  return GetPage()->ImageToView(Qel::CPoint(m_columns->GetAt(index)->GetRight(), 0)).x;
}

// Keeps a dragged splitter between its neighbours, so that the order of the splitters does not
// change. With splitters at 100, 200 and 300, the one at 200 is limited by 100 and 300, while the
// first is limited by the top of the table and 200. The point comes in and goes out in view
// coordinates; the limits are image coordinates.
void CPageTableBox::ClampHorizontalSplitterPoint(Qel::CPoint* point, int index) const {
  const int count = m_splitters->GetCount();
  if (index < 0 || index >= count) Qel::GenerateInternalError();
  Qel::CPoint p = GetPage()->ViewToImage(*point);
  const Qel::CRect table = TableRect();
  const int maximum = index == count - 1 ? table.bottom : m_splitters->GetAt(index + 1)->GetPosition();
  const int minimum = index == 0 ? table.top : m_splitters->GetAt(index - 1)->GetPosition();
  p.y = TableGeometry::ClampLine(p.y, minimum, maximum);
  *point = GetPage()->ImageToView(p);
}

void CPageTableBox::ClampVerticalSplitterPoint(Qel::CPoint* point, int index) const {
  const int count = m_columns->GetCount();
  if (index < 0 || index + 1 >= count) Qel::GenerateInternalError();
  Qel::CPoint p = GetPage()->ViewToImage(*point);
  const Qel::CRect table = TableRect();
  // The last splitter has index count - 2. With 4 columns that is splitter 2, limited on the right
  // by the table's edge and on the left by the right border of column 1.
  const int maximum = index == count - 2 ? table.right : m_columns->GetAt(index + 1)->GetRight();
  const int minimum = index == 0 ? table.left : m_columns->GetAt(index - 1)->GetRight();
  p.x = TableGeometry::ClampLine(p.x, minimum, maximum);
  *point = GetPage()->ImageToView(p);
}

bool CPageTableBox::CanAddHorizontalSplitterAt(const Qel::CPoint& point) const {
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  const Qel::CRect table = TableRect();
  std::vector<int> lines;
  for (int i = 0; i < m_splitters->GetCount(); ++i) lines.push_back(m_splitters->GetAt(i)->GetPosition());
  // The position across the line comes first, then the position along it. The vertical version
  // below swaps the axes in every argument.
  return TableGeometry::CanAddLine(p.y, p.x, table.top, table.bottom, table.left, table.right, lines);
}

bool CPageTableBox::CanAddVerticalSplitterAt(const Qel::CPoint& point) const {
  const Qel::CPoint p = GetPage()->ViewToImage(point);
  const Qel::CRect table = TableRect();
  std::vector<int> lines;
  for (int i = 0; i + 1 < m_columns->GetCount(); ++i) lines.push_back(m_columns->GetAt(i)->GetRight());
  return TableGeometry::CanAddLine(p.x, p.y, table.left, table.right, table.top, table.bottom, lines);
}

// Both borders are excluded, so a point exactly on one belongs to no column: with columns 100 to
// 200 and 200 to 300, x = 200 gives -1. Only x is looked at, which lets SelectAt use this for the
// captions above the table.
int CPageTableBox::GetColumnIndexAt(const Qel::CPoint& point, bool viewPoint) const {
  const Qel::CPoint p = viewPoint ? GetPage()->ViewToImage(point) : point;
  for (int i = 0; i < m_columns->GetCount(); ++i) {
    Qel::CPtr<ITableColumn> column = m_columns->GetAt(i);
    if (column->GetLeft() < p.x && p.x < column->GetRight()) return i;
  }
  return -1;
}

// Gives -1 on a row's edge and also in a band between splitters that has no row, and the matching
// code relies on the second case. Only y is looked at, so it also works for the row numbers left
// of the table.
int CPageTableBox::GetRowIndexAt(const Qel::CPoint& point, bool viewPoint) const {
  const Qel::CPoint p = viewPoint ? GetPage()->ViewToImage(point) : point;
  Qel::CPtr<IBlocks> rows = GetBlock()->GetChildBlocks();
  for (int r = 0; r < rows->GetCount(); ++r) {
    const Qel::CRect band = BoundsOf(rows->GetAt(r).Get());
    if (band.top < p.y && p.y < band.bottom) return r;
  }
  return -1;
}

// Finds the band between two splitters whether or not it has a row. It depends on the splitters
// being ordered from top to bottom. In a table from 0 to 400 with splitters at 100 and 250, y =
// 180 gives 100 to 250, and y = 300 gives 250 to 400. A point on a splitter belongs to the band
// below it.
void CPageTableBox::GetRowBandRect(Qel::CRect* result, const Qel::CPoint& point, bool viewPoint) const {
  const Qel::CPoint p = viewPoint ? GetPage()->ViewToImage(point) : point;
  Qel::CRect band = TableRect();
  if (!band.PtInRect(p)) Qel::GenerateInternalError();
  for (int i = 0; i < m_splitters->GetCount(); ++i) {
    const int position = m_splitters->GetAt(i)->GetPosition();
    if (p.y < position) {
      band.bottom = position;
      break;
    }
    band.top = position;
  }
  *result = viewPoint ? GetPage()->ImageToView(band) : band;
}

// The point must lie strictly inside the table's height and strictly inside a column; a point on a
// border raises an internal error. Callers check the point or take one from the middle.
void CPageTableBox::GetColumnBandRect(Qel::CRect* result, const Qel::CPoint& point, bool viewPoint) const {
  const Qel::CPoint p = viewPoint ? GetPage()->ViewToImage(point) : point;
  const Qel::CRect table = TableRect();
  if (!(table.top < p.y && p.y < table.bottom)) Qel::GenerateInternalError();
  const int index = GetColumnIndexAt(p, false);
  if (index < 0) Qel::GenerateInternalError();
  Qel::CPtr<ITableColumn> column = m_columns->GetAt(index);
  const Qel::CRect band(column->GetLeft(), table.top, column->GetRight(), table.bottom);
  *result = viewPoint ? GetPage()->ImageToView(band) : band;
}

bool CPageTableBox::HasMatchedColumns() const {
  for (int i = 0; i < m_columns->GetCount(); ++i)
    if (m_columns->GetAt(i)->GetField()) return true;
  return false;
}

// True while the template has more fields than there are columns with one: 3 matched columns of 4
// fields leave one to choose.
bool CPageTableBox::CanMatchColumns() const {
  int matched = 0;
  for (int i = 0; i < m_columns->GetCount(); ++i)
    if (m_columns->GetAt(i)->GetField()) ++matched;
  return matched < m_fieldColumnCount;
}

bool CPageTableBox::CanMatchRows() const {
  // A number of splitters cuts the table into one band more. With 4 splitters there are 5 bands,
  // so 3 rows leave two bands to match.
  return GetBlock()->GetChildBlocks()->GetCount() < m_splitters->GetCount() + 1;
}

bool CPageTableBox::CanMatchColumnAt(const Qel::CPoint& point) const {
  Qel::CRect rect;
  GetViewRect(rect, false);
  // The outline and the places near a splitter are left to resizing and dragging, so a click there
  // does not ask for a match.
  if (!rect.PtInRect(point) || HitTestOutline(point.x, point.y, true) || IsNearVerticalSplitter(point)) return false;
  const int index = GetColumnIndexAt(point, true);
  return index >= 0 && !m_columns->GetAt(index)->GetField();
}

bool CPageTableBox::CanMatchRowAt(const Qel::CPoint& point) const {
  Qel::CRect rect;
  GetViewRect(rect, false);
  // The test for a near splitter is needed for the result too: GetRowIndexAt gives -1 on the edge
  // of an existing row, which would otherwise look like a band without one.
  if (!rect.PtInRect(point) || HitTestOutline(point.x, point.y, true) || IsNearHorizontalSplitter(point)) return false;
  return GetRowIndexAt(point, true) == -1;
}

// Tells how far each side may be pushed inwards: the left side up to kMinDistance before the first
// column's right border, the right side down to kMinDistance after the last column's left border,
// and likewise with the splitters for top and bottom. These are four separate limits and not a
// normal rectangle. With a single column from 100 to 200, left is 200 - kMinDistance and right is
// 100 + kMinDistance, so left can be the larger.
void CPageTableBox::GetResizeLimits(Qel::CRect* result) const {
  const Qel::CRect table = TableRect();
  const int columns = m_columns->GetCount(), splitters = m_splitters->GetCount();
  Qel::CRect limits;
  limits.left = columns ? m_columns->GetAt(0)->GetRight() - kMinDistance : table.right - kMinDistance;
  limits.right = columns ? m_columns->GetAt(columns - 1)->GetLeft() + kMinDistance : table.left + kMinDistance;
  limits.top = splitters ? m_splitters->GetAt(0)->GetPosition() - kMinDistance : table.bottom - kMinDistance;
  limits.bottom =
      splitters ? m_splitters->GetAt(splitters - 1)->GetPosition() + kMinDistance : table.top + kMinDistance;
  // Corner to corner, so that each side converts on its own.
  const Qel::CPoint a = GetPage()->ImageToView(Qel::CPoint(limits.left, limits.top));
  const Qel::CPoint b = GetPage()->ImageToView(Qel::CPoint(limits.right, limits.bottom));
  *result = Qel::CRect(a.x, a.y, b.x, b.y);
}

void CPageTableBox::ClampResizePoint(const Qel::CPoint& grab, Qel::CPoint* point) const {
  Qel::CRect limits, rect;
  GetResizeLimits(&limits);
  GetViewRect(rect, false);
  TableGeometry::ClampResizePoint(limits, rect, grab, point);
}

int CPageTableBox::SnapSecondVerticalSplitter(const Qel::CPoint& start, const Qel::CPoint& end) const {
  if (!CanAddVerticalSplitterAt(start)) Qel::GenerateInternalError();
  const Qel::CPoint s = GetPage()->ViewToImage(start), e = GetPage()->ViewToImage(end);
  Qel::CRect band;
  GetColumnBandRect(&band, s, false);
  const int x = TableGeometry::SnapColumnEdge(s.x, e.x, band.left, band.right);
  // A negative result means that there is no second line. It is returned as it is, because
  // converting it to view coordinates could turn it into something that looks like a position.
  if (x < 0) return -1;
  return GetPage()->ImageToView(Qel::CPoint(x, 0)).x;
}

// Appends the cells crossed by a vertical line at x, a horizontal line at y, or both; -1 means
// that the coordinate is not tested. Edges are included, so a line on the border of cells 100 to
// 200 and 200 to 300 finds both. Nothing is cleared and repeated cells are not filtered, so a
// caller that adds up several lines may get a cell twice.
void CPageTableBox::CollectCellBlocksAt(int x, int y, CBlockList& result) const {
  for (CBox* box = NextBox(nullptr, false); box; box = NextBox(box, false)) {
    if (box == this) continue;
    auto* blockBox = dynamic_cast<CPageBlockBox*>(box);
    if (!blockBox) Qel::GenerateInternalError();
    const Qel::CRect r = BoundsOf(blockBox->GetBlock().Get());
    if ((x == -1 || (r.left <= x && x <= r.right)) && (y == -1 || (r.top <= y && y <= r.bottom)))
      result.push_back(blockBox->GetBlock());
  }
}

// The flag works in reverse: true deselects. Blocks that have no box in this table any more are
// passed over.
void CPageTableBox::SetBlocksSelected(const CBlockList& blocks, bool deselect) {
  for (const auto& block : blocks)
    if (CBox* box = FindBox(Qel::CPtr<Qel::IObject>(block.Get()))) box->SetSelected(!deselect);
}

// Rereads the cells with the table's name in the wait text. This must be the last use of the box
// by its caller, because reading may rebuild the page's boxes; whoever needs the table afterwards
// looks it up by its block.
void CPageTableBox::RereadCells(const CBlockList& blocks) {
  if (blocks.empty()) return;
  Qel::CUnicodeString title;
  GetTipText(title);
  Invalidate();
  QWidget* owner = GetView()->IsWindow() ? GetView()->GetSafeHwnd() : nullptr;
  // A failure is a warning: the edit stays.
  RereadBlocks(blocks, Qel::CMessage("MSG_SH_REREADING_FIELD", title), owner);
}

// ---- edits

void CPageTableBox::Edit(const std::function<void()>& change, const std::function<CBlockList()>& cells) {
  // The view and a counted pointer to the block are taken before the change, since the members of
  // this box may be gone after it. The cells come as a function and not as a list because they
  // must be found after the change, when the borders have their new places.
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())});
  change();
  // The change may have rebuilt the boxes: the table's box is looked up again, and this one is not used.
  if (auto* table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
    table->RereadCells(cells());
  // The commit comes after the rereading, so the new border and the newly read values belong to
  // one undo step.
  step.CommitKeepSelection(false);
}

namespace {
// The cells of the table's box at x or y, looked up when it is asked for (after the change).
std::function<CBlockList()> CellsAt(CBoxView* view, const Qel::CPtr<IBlock>& block, std::vector<Qel::CPoint> lines) {
  // Everything is captured by value, so the function does not depend on the box that made it. If
  // the table's box is gone by then, the result is empty and nothing is read.
  return [view, block, lines] {
    CBlockList cells;
    if (auto* table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
      for (const Qel::CPoint& line : lines) table->CollectCellBlocksAt(line.x, line.y, cells);
    return cells;
  };
}
}  // namespace

void CPageTableBox::MoveHorizontalSplitter(int index, const Qel::CPoint& point) {
  if (index < 0 || index >= m_splitters->GetCount()) Qel::GenerateInternalError();
  const int y = GetPage()->ViewToImage(point).y;
  Qel::CPtr<ITableHorizontalSplitter> splitter = m_splitters->GetAt(index);
  // Where it is already: nothing to do and nothing to undo.
  if (splitter->GetPosition() == y) return;
  // Two lines find the cells on both sides: a splitter moved to 200 rereads those crossed by y =
  // 190 and y = 210.
  Edit([&] { splitter->SetPosition(y); },
       CellsAt(GetView(), GetBlock(), {Qel::CPoint(-1, y - kRereadOffset), Qel::CPoint(-1, y + kRereadOffset)}));
}

void CPageTableBox::MoveVerticalSplitter(int index, const Qel::CPoint& point) {
  if (index < 0 || index + 1 >= m_columns->GetCount()) Qel::GenerateInternalError();
  const int x = GetPage()->ViewToImage(point).x;
  Qel::CPtr<ITableColumn> column = m_columns->GetAt(index);
  // As with the horizontal splitters, a drag that ends where it began leaves no undo step.
  if (column->GetRight() == x) return;
  Edit([&] { column->SetRight(x); },
       CellsAt(GetView(), GetBlock(), {Qel::CPoint(x - kRereadOffset, -1), Qel::CPoint(x + kRereadOffset, -1)}));
}

void CPageTableBox::DeleteHorizontalSplitter(int index) {
  ITableBlock* table = Table();
  if (index < 0 || index >= m_splitters->GetCount()) Qel::GenerateInternalError();
  // The position is read before the deletion, since the splitter cannot be asked afterwards. One
  // line is enough here: once the splitter is gone, a joined cell runs across its old place.
  const int y = m_splitters->GetAt(index)->GetPosition();
  const Qel::CPtr<IBlock> keep = GetBlock();
  Edit([&] { table->DeleteHorizontalSplitter(y); }, CellsAt(GetView(), keep, {Qel::CPoint(-1, y)}));
}

void CPageTableBox::DeleteVerticalSplitter(int index) {
  ITableBlock* table = Table();
  if (index < 0 || index + 1 >= m_columns->GetCount()) Qel::GenerateInternalError();
  // Read ahead for the same reason as in DeleteHorizontalSplitter. The engine deletes by position
  // and not by index.
  const int x = m_columns->GetAt(index)->GetRight();
  const Qel::CPtr<IBlock> keep = GetBlock();
  Edit([&] { table->DeleteColumnBorder(x); }, CellsAt(GetView(), keep, {Qel::CPoint(x, -1)}));
}

void CPageTableBox::AddVerticalSplitter(const Qel::CPoint& point) {
  const int x = GetPage()->ViewToImage(point).x;
  ITableBlock* table = Table();
  const Qel::CRect rect = TableRect();
  if (x < rect.left || x > rect.right) Qel::GenerateInternalError();
  const Qel::CPtr<IBlock> keep = GetBlock();
  Edit([&] { table->AddColumnBorder(x); },
       CellsAt(GetView(), keep, {Qel::CPoint(x - kRereadOffset, -1), Qel::CPoint(x + kRereadOffset, -1)}));
}

// Gives the one selected column a field, rereads its cells and selects them together with the
// table. Any other number of selected columns is an internal error, so code that offers the
// choice, such as AddColumnBorders, first sets the selection to exactly one.
void CPageTableBox::MatchSelectedColumn(ITemplateNode* field) {
  if (m_selectedColumns.size() != 1) Qel::GenerateInternalError();
  const int index = *m_selectedColumns.begin();
  if (index >= m_columns->GetCount()) Qel::GenerateInternalError();
  Qel::CPtr<ITableColumn> column = m_columns->GetAt(index);
  if (column->GetField().Get() == field) return;
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())});
  column->SetField(field);
  // The middle of the column is used because cell edges count as hits: a line on the border would
  // also take the cells of the next column.
  const int centre = (column->GetLeft() + column->GetRight()) / 2;
  // The trailing call runs the lookup at once. It goes through the view because SetField may
  // already have replaced this box.
  CBlockList cells = CellsAt(view, block, {Qel::CPoint(centre, -1)})();
  CSelectionUndoEvent::CSelection after{Qel::CPtr<Qel::IObject>(block.Get())};
  if (auto* table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())))) {
    table->RereadCells(cells);
    // Reading may rebuild the boxes again.
    if ((table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())))))
      table->SetBlocksSelected(cells, false);
  }
  // The selection recorded for the time after the change is the table plus the cells of the
  // column.
  for (const auto& cell : cells) after.push_back(Qel::CPtr<Qel::IObject>(cell.Get()));
  step.Commit(after, false);
}

// Takes the fields away from the selected columns; the borders stay. Cells and columns are
// gathered into locals first, because the selected set is cleared and this box may be replaced
// before the work is done.
void CPageTableBox::UnmatchSelectedColumns() {
  if (m_selectedColumns.empty()) Qel::GenerateInternalError();
  CBlockList cells;
  std::vector<Qel::CPtr<ITableColumn>> columns;
  for (int index : m_selectedColumns) {
    if (index >= m_columns->GetCount()) Qel::GenerateInternalError();
    Qel::CPtr<ITableColumn> column = m_columns->GetAt(index);
    CollectCellBlocksAt((column->GetLeft() + column->GetRight()) / 2, -1, cells);
    columns.push_back(column);
  }
  // Columns without a field: nothing changes, nothing to undo.
  if (std::none_of(columns.begin(), columns.end(), [](const auto& c) { return bool(c->GetField()); })) {
    ClearSelectedColumns();
    return;
  }
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoEvent::CSelection before{Qel::CPtr<Qel::IObject>(block.Get())};
  // The cells are recorded as selected before the change, so that undoing can bring back the
  // selection the user saw.
  for (const auto& cell : cells) before.push_back(Qel::CPtr<Qel::IObject>(cell.Get()));
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(), before);
  // Must come before the fields are cleared: clearing them may rebuild the boxes, and after that
  // only the locals are used.
  ClearSelectedColumns();
  for (const auto& column : columns) column->ClearField();
  if (auto* table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
    table->Update();
  step.Commit(CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())}, false);
}

// Deletes the selected rows in one undo step. The first loop only gathers the cells for the
// recorded selection and one point per row; the engine is changed in the second loop.
void CPageTableBox::DeleteSelectedRows() {
  if (m_selectedRows.empty()) Qel::GenerateInternalError();
  Qel::CPtr<IBlocks> rows = GetBlock()->GetChildBlocks();
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoEvent::CSelection before{Qel::CPtr<Qel::IObject>(block.Get())};
  std::vector<Qel::CPoint> centres;
  // From the last row up, so that the rows still to go keep their places.
  for (auto it = m_selectedRows.rbegin(); it != m_selectedRows.rend(); ++it) {
    if (*it >= rows->GetCount()) Qel::GenerateInternalError();
    Qel::CPtr<IBlock> row = rows->GetAt(*it);
    Qel::CPtr<IBlocks> cells = row->GetChildBlocks();
    for (int c = 0; cells && c < cells->GetCount(); ++c)
      before.push_back(Qel::CPtr<Qel::IObject>(cells->GetAt(c).Get()));
    const Qel::CRect band = BoundsOf(row.Get());
    // The engine deletes the row at a point. The middle keeps clear of the edges shared with the
    // neighbours: a row from 100 to 140 is named by y = 120.
    centres.push_back(Qel::CPoint((band.left + band.right) / 2, (band.top + band.bottom) / 2));
  }
  ITableBlock* table = Table();
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(), before);
  // The indexes are dropped before the rows go, since they would name other rows afterwards. The
  // deletion works from the gathered points alone.
  ClearSelectedRows();
  for (const Qel::CPoint& centre : centres) table->DeleteRowAt(centre);
  if (auto* box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
    box->Update();
  step.Commit(CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())}, false);
}

// The narrowest selection wins: selected columns lose their fields, else selected rows are
// deleted, and only without either is the table itself deleted.
void CPageTableBox::Delete() {
  if (!m_selectedColumns.empty()) return UnmatchSelectedColumns();
  if (!m_selectedRows.empty()) return DeleteSelectedRows();
  CPageBlockBox::Delete();
}

// A table is one rectangle, so any other number is an internal error. Only sides that really moved
// cause a reading, and the cells are gathered before the region changes, while the old edges still
// fit them. Moving the right edge from 500 to 450 rereads the cells crossed by x = 490.
void CPageTableBox::SetRegion(const CRectList& rects) {
  if (rects.GetSize() != 1) Qel::GenerateInternalError();
  const Qel::CRect old = TableRect(), next = *rects.begin();
  CBlockList cells;
  if (next.left != old.left) CollectCellBlocksAt(old.left + kRereadOffset, -1, cells);
  if (next.right != old.right) CollectCellBlocksAt(old.right - kRereadOffset, -1, cells);
  if (next.top != old.top) CollectCellBlocksAt(-1, old.top + kRereadOffset, cells);
  if (next.bottom != old.bottom) CollectCellBlocksAt(-1, old.bottom - kRereadOffset, cells);
  // A corner cell lies on two sides and is found twice when both move; it is read once.
  CBlockList unique;
  for (const auto& cell : cells)
    if (std::find(unique.begin(), unique.end(), cell) == unique.end()) unique.push_back(cell);
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  Qel::CArray<Qel::CRect> region(rects.begin(), rects.end());
  block->SetRegion(region);
  if (auto* table = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
    table->RereadCells(unique);
}

// The base box goes first, so a drag it offers at this point wins over a splitter. Where two
// splitters cross, the horizontal one is taken.
std::unique_ptr<CDragOperation> CPageTableBox::CreateDragOperationAt(const Qel::CPoint& point, unsigned flags) {
  std::unique_ptr<CDragOperation> operation = CBox::CreateDragOperationAt(point, flags);
  if (operation || (flags & 2)) return operation;
  // The index only shows that a splitter was found. The operation searches again from the same
  // point and keeps its own index.
  int index = -1;
  if (FindHorizontalSplitterAt(point, &index))
    return std::make_unique<CTableHorzSplitterMoveOperation>(GetView(), point, this);
  if (FindVerticalSplitterAt(point, &index))
    return std::make_unique<CTableVertSplitterMoveOperation>(GetView(), point, this);
  return nullptr;
}

std::unique_ptr<CDragOperation> CPageTableBox::CreateResizeOperation(int x, int y) {
  return std::make_unique<CTableResizeOperation>(GetView(), Qel::CPoint(x, y), this);
}

// ---- column and row selection

namespace {
// The key state is negative while the key is down, because the highest bit of the value is set.
bool KeyHeld(int key) { return Wex::GetKeyState(key) < 0; }
}  // namespace

// Tests the places in order: the outline, the strip of column captions above the table, the strip
// of row numbers at its left, and last the rest of the table. A click without toggle or Shift
// first drops the selected columns and rows. With toggle the table is added to the selection;
// without it the table becomes the only selected box.
void CPageTableBox::SelectAt(int x, int y, bool toggle) {
  if (!toggle && !KeyHeld(Wex::VK_SHIFT)) {
    ClearSelectedColumns();
    ClearSelectedRows();
    Invalidate();
  }
  CBoxView* view = GetView();
  const Qel::CPoint point(x, y);
  auto selectTable = [&] {
    if (toggle)
      SetSelected(true);
    else
      view->SelectOnly(this);
  };
  if (HitTestOutline(x, y, true)) {
    if (toggle)
      SetSelected(!IsSelected());
    else
      view->SelectOnly(this);
    return;
  }
  const Qel::CRect table = GetPage()->ImageToView(TableRect());
  const int label = view->GetViewSettings()->GetLabelHeight();
  // The strip has the height of the labels, the same room that Draw fills and GetMargins reserves.
  // Columns and rows are not selected together, so the rows are cleared here, and the columns in
  // the strip of row numbers.
  if (Qel::CRect(table.left, table.top - label, table.right, table.top).PtInRect(point)) {
    selectTable();
    ClearSelectedRows();
    const int column = GetColumnIndexAt(point, true);
    // Only a column with a field has a caption to click. Elsewhere in the strip a plain click
    // selects just the table.
    if (column >= 0 && m_columns->GetAt(column)->GetField())
      SelectColumnAt(x, y, toggle);
    else if (!toggle)
      ClearSelectedColumns();
    Invalidate();
    return;
  }
  if (Qel::CRect(table.left - m_rowCaptionWidth, table.top, table.left, table.bottom).PtInRect(point)) {
    selectTable();
    ClearSelectedColumns();
    if (GetRowIndexAt(point, true) >= 0)
      SelectRowAt(x, y, toggle);
    else if (!toggle)
      ClearSelectedRows();
    Invalidate();
    return;
  }
  if (toggle)
    SetSelected(!IsSelected());
  else
    view->SelectOnly(this);
}

void CPageTableBox::SelectColumnAt(int x, int y, bool toggle) { SelectBandAt(true, x, y, toggle); }

void CPageTableBox::SelectRowAt(int x, int y, bool toggle) { SelectBandAt(false, x, y, toggle); }

void CPageTableBox::CollectBandCells(bool columns, int index, CBlockList& cells) const {
  if (columns) {
    Qel::CPtr<ITableColumn> column = m_columns->GetAt(index);
    CollectCellBlocksAt((column->GetLeft() + column->GetRight()) / 2, -1, cells);
  } else {
    const Qel::CRect band = BoundsOf(GetBlock()->GetChildBlocks()->GetAt(index).Get());
    CollectCellBlocksAt(-1, (band.top + band.bottom) / 2, cells);
  }
}

// Selects or deselects a column or row together with its cells; one body serves both, with the set
// and the anchor chosen by the flag. Clicking a band that is already selected does nothing unless
// toggle is given, and then it is taken out.
void CPageTableBox::SelectBandAt(bool columns, int x, int y, bool toggle) {
  const int index = columns ? GetColumnIndexAt(Qel::CPoint(x, y), true) : GetRowIndexAt(Qel::CPoint(x, y), true);
  if (index < 0) return;
  std::set<int>& selected = columns ? m_selectedColumns : m_selectedRows;
  int& anchor = columns ? m_columnAnchor : m_rowAnchor;
  if (selected.count(index)) {
    if (!toggle) return;
    selected.erase(index);
    CBlockList cells;
    CollectBandCells(columns, index, cells);
    {
      // The guard keeps OnCellSelectionChanged from treating these cells as clicked by the user,
      // which with Shift held would start a range of cells. The old value is put back, not simply
      // false, so nested use works.
      const bool guard = std::exchange(m_selectionGuard, true);
      SetBlocksSelected(cells, true);
      m_selectionGuard = guard;
    }
    // With the last band gone the table is deselected too, and OnSelecting then clears the other
    // set as well.
    if (selected.empty()) SetSelected(false);
    Invalidate();
    if (anchor == index) anchor = -1;
    return;
  }
  CBlockList cells;
  if (KeyHeld(Wex::VK_SHIFT)) {
    if (anchor == -1) anchor = index;
    // Only the set: the cells selected before keep their selection.
    if (!KeyHeld(Wex::VK_CONTROL)) selected.clear();
    // Goes from the anchor towards the clicked band in either direction and stops before it, as it
    // is added below. Anchor 1 and click 4 give 1, 2, 3 and then 4; anchor 4 and click 1 give 4,
    // 3, 2 and then 1. Without an earlier anchor the loop does not run.
    const int step = index > anchor ? 1 : -1;
    for (int i = anchor; i != index; i += step) {
      selected.insert(i);
      CollectBandCells(columns, i, cells);
    }
  } else {
    anchor = index;
  }
  selected.insert(index);
  CollectBandCells(columns, index, cells);
  {
    const bool guard = std::exchange(m_selectionGuard, true);
    SetBlocksSelected(cells, false);
    m_selectionGuard = guard;
  }
  Invalidate();
}

// Follows clicks on cells. Without Shift it only remembers the cell selected last as the anchor;
// with Shift it selects the block of cells between the anchor and this one. Changes made by the
// table itself are kept out by the guard.
void CPageTableBox::OnCellSelectionChanged(CBox* cell) {
  if (!cell || cell->GetParent() != this) Qel::GenerateInternalError();
  if (m_selectionGuard) return;
  if (!KeyHeld(Wex::VK_SHIFT)) {
    if (cell->IsSelected())
      m_anchorCell = cell;
    else if (cell == m_anchorCell)
      m_anchorCell = nullptr;
    return;
  }
  if (!cell->IsSelected()) {
    if (cell == m_anchorCell) m_anchorCell = nullptr;
    return;
  }
  if (!m_anchorCell) m_anchorCell = cell;
  const bool guard = std::exchange(m_selectionGuard, true);
  // Restores the guard on every way out, including the early return below.
  struct CRestore {
    bool& flag;
    bool value;
    ~CRestore() { flag = value; }
  } restore{m_selectionGuard, guard};
  // This may deselect the anchor cell. The guard is already set, so that does not reset the anchor
  // while the range still needs it.
  if (!KeyHeld(Wex::VK_CONTROL)) GetView()->SelectOnly(cell);
  if (cell == m_anchorCell) return;
  const Qel::CRect a = m_anchorCell->GetImageBoundingRect(), b = cell->GetImageBoundingRect();
  // The range runs from centre to centre. It is normalised because the second cell may lie above
  // or to the left, and grown by 1 because two cells of one row can give a height of zero: centres
  // (150,50) and (350,50) become (149,49) to (351,51), which has an area to intersect.
  Qel::CRect range(a.CenterPoint().x, a.CenterPoint().y, b.CenterPoint().x, b.CenterPoint().y);
  range.NormalizeRect();
  range.InflateRect(1, 1);
  for (int i = 0; i < GetChildCount(); ++i) {
    CBox* child = GetChild(i);
    if (child->GetImageBoundingRect().Intersects(range)) child->SetSelected(true);
  }
}

// ---- matching rows and columns

void CPageTableBox::SetMatchFeedbackRect(const Qel::CRect& rect) {
  // The band lies inside the table: the box's area covers it before and after.
  Invalidate();
  // The rectangle is in view coordinates. Passing an empty one takes the band away again.
  m_matchFeedback = rect;
  Invalidate();
}

void CPageTableBox::RunMatchList(CPopupList& list) {
  // A list without a window is not run. Callers look at the engine afterwards to learn whether
  // something was chosen, so this case looks to them like no choice.
  if (!list.IsWindow()) return;
  list.RunModal(true);
}

// Makes a row of the band at a view point and selects it with its cells. With reread false the
// cells are not read here; AddHorizontalSplitterAt uses that to read them later together with the
// row above.
void CPageTableBox::MatchRowAt(int x, int y, bool reread) {
  ITableBlock* table = Table();
  const Qel::CPoint image = GetPage()->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect bounds = TableRect();
  if (!(bounds.left <= image.x && image.x <= bounds.right && bounds.top <= image.y && image.y <= bounds.bottom))
    Qel::GenerateInternalError();
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())});
  table->MatchRowAt(image);
  // The engine's reports may have rebuilt the boxes: the table's box is looked up again.
  CBlockList cells = CellsAt(view, block, {Qel::CPoint(-1, image.y)})();
  auto* box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  if (box && reread) {
    box->RereadCells(cells);
    box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  }
  if (box) {
    // The old bands are cleared first, so only the new row ends up selected. If the engine made no
    // row at the point, SelectRowAt finds none and does nothing.
    box->ClearSelectedColumns();
    box->ClearSelectedRows();
    box->SelectRowAt(x, y, false);
    box->SetBlocksSelected(cells, false);
  }
  CSelectionUndoEvent::CSelection after{Qel::CPtr<Qel::IObject>(block.Get())};
  for (const auto& cell : cells) after.push_back(Qel::CPtr<Qel::IObject>(cell.Get()));
  step.Commit(after, false);
}

// Cuts a column at the start of a drag and, if the drag ended well inside the same column, at its
// end too. It then offers a list of fields for the new column. Borders, choice and rereading share
// one undo step.
void CPageTableBox::AddColumnBorders(const Qel::CPoint& start, const Qel::CPoint& end) {
  if (!CanAddVerticalSplitterAt(start)) Qel::GenerateInternalError();
  ITableBlock* table = Table();
  CDocumentPage* page = DocumentPage();
  const Qel::CPoint s = page->ViewToImage(start), e = page->ViewToImage(end);
  Qel::CRect band;
  GetColumnBandRect(&band, s, false);
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  // A counted copy, because the match list may rebuild the boxes and this box's members must not
  // be used after that.
  const Qel::CPtr<ITableColumns> columns = m_columns;
  auto columnAt = [&](int x) -> Qel::CPtr<ITableColumn> {
    for (int i = 0; i < columns->GetCount(); ++i) {
      Qel::CPtr<ITableColumn> column = columns->GetAt(i);
      if (column->GetLeft() < x && x < column->GetRight()) return column;
    }
    return nullptr;
  };
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())});
  table->AddColumnBorder(s.x);
  // By default the left part keeps the old field and the right part is new, so the cells left of
  // the cut are read again.
  int rereadX = s.x - kRereadOffset;
  // With a column from 100 to 400, a start at 200 and an end at 300 the result is 100 to 200, 200
  // to 300 and 300 to 400. An end too close to either border, or beyond it, adds no second border,
  // and the new column then reaches to the old border on that side.
  if (band.left + kMinDistance < e.x && e.x < band.right - kMinDistance) {
    // The drag cut a new column out of the middle of the old one.
    table->AddColumnBorder(e.x);
  } else if (e.x < s.x) {
    // The new column is the left part: the old column's field goes to the right part.
    Qel::CPtr<ITableColumn> left = columnAt(s.x - kMinDistance);
    if (!left) Qel::GenerateInternalError();
    if (Qel::CPtr<ITemplateNode> field = left->GetField()) {
      Qel::CPtr<ITableColumn> right = columnAt(s.x + kRereadOffset);
      // This depends on the engine leaving the field on the left part after the cut. If the right
      // part already has one, the assumption is broken and the work stops. The field is cleared on
      // the left before it is set on the right, so two columns do not hold it at once.
      if (!right || right->GetField()) Qel::GenerateInternalError();
      left->ClearField();
      right->SetField(field.Get());
    }
    rereadX = s.x + kRereadOffset;
  }
  CBlockList reread = CellsAt(view, block, {Qel::CPoint(rereadX, -1)})();
  CSelectionUndoEvent::CSelection after{Qel::CPtr<Qel::IObject>(block.Get())};
  auto* box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  if (box && box->CanMatchColumns()) {
    // A point just beside the first cut, on the side the drag went to, lies in the new column in
    // both cases above.
    const int newX = e.x >= s.x ? s.x + kMinDistance : s.x - kMinDistance;
    Qel::CPtr<ITableColumn> column = columnAt(newX);
    if (!column || column->GetField()) Qel::GenerateInternalError();
    int index = -1;
    for (int i = 0; i < columns->GetCount(); ++i)
      if (columns->GetAt(i) == column) index = i;
    box->ClearSelectedColumns();
    // The match list works on the selected column, and MatchSelectedColumn demands exactly one.
    // The index is looked up by identity because the cuts have shifted the numbering.
    box->m_selectedColumns.insert(index);
    Qel::CRect feedback;
    // The y in the middle of the table meets the demand of GetColumnBandRect for a point strictly
    // inside its height.
    box->GetColumnBandRect(&feedback, page->ImageToView(Qel::CPoint(newX, (band.top + band.bottom) / 2)), true);
    box->SetMatchFeedbackRect(MatchFeedbackRect(feedback));
    {
      CMatchColumnList list(view->GetSafeHwnd(), box, true);
      RunMatchList(list);
    }
    // The choice may have rebuilt the boxes.
    box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
    if (box) {
      box->SetMatchFeedbackRect(Qel::CRect());
      // No field after the list has closed means that nothing was chosen: the borders stay, but
      // the new column is not left selected.
      if (!column->GetField()) {
        box->ClearSelectedColumns();
      } else {
        CBlockList cells;
        box->CollectCellBlocksAt((column->GetLeft() + column->GetRight()) / 2, -1, cells);
        for (const auto& cell : cells) after.push_back(Qel::CPtr<Qel::IObject>(cell.Get()));
      }
    }
  }
  // The cells of the column that kept the old field are read last, after the choice, so no list or
  // feedback is open when the boxes may be rebuilt.
  if (box && !reread.empty()) box->RereadCells(reread);
  step.Commit(after, false);
  if ((box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())))))
    box->Invalidate();
}

// Adds a splitter and deals with the band below it: either a list asks what to do with the band,
// or it is matched as a row at once. If the new line cuts a row, the upper part is read again too.
void CPageTableBox::AddHorizontalSplitterAt(int x, int y, bool ask) {
  ITableBlock* table = Table();
  CDocumentPage* page = DocumentPage();
  const Qel::CPoint image = page->ViewToImage(Qel::CPoint(x, y));
  const Qel::CRect bounds = TableRect();
  if (image.y < bounds.top || image.y > bounds.bottom) Qel::GenerateInternalError();
  CBoxView* view = GetView();
  const Qel::CPtr<IBlock> block = GetBlock();
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(block.Get())});
  // Asked before the splitter is added, because afterwards the old row no longer covers both
  // sides.
  const bool inRow = GetRowIndexAt(image, false) >= 0;
  table->AddHorizontalSplitter(image.y);
  CBlockList reread;
  if (inRow) reread = CellsAt(view, block, {Qel::CPoint(-1, image.y - kRereadOffset)})();
  auto* box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  if (!box) Qel::GenerateInternalError();
  const Qel::CPoint below(image.x, image.y + kRereadOffset);
  // The band under a new splitter is expected to have no row yet. For a row from 100 to 300 cut at
  // 200, the upper part is reread at y = 190 and the point below is y = 210.
  if (box->GetRowIndexAt(below, false) >= 0) Qel::GenerateInternalError();
  const Qel::CPoint newBand = page->ImageToView(below);
  // Without a matched column, or when the caller does not want to ask, the band is matched
  // directly. Its reading is left to the end of this method.
  if (box->HasMatchedColumns() && ask) {
    Qel::CRect feedback;
    box->GetRowBandRect(&feedback, newBand, true);
    box->SetMatchFeedbackRect(MatchFeedbackRect(feedback));
    {
      CMatchRowList list(view->GetSafeHwnd(), box, newBand);
      RunMatchList(list);
    }
    if ((box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())))))
      box->SetMatchFeedbackRect(Qel::CRect());
  } else {
    box->MatchRowAt(newBand.x, newBand.y, false);
  }
  CSelectionUndoEvent::CSelection after{Qel::CPtr<Qel::IObject>(block.Get())};
  box = dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  // The band has a row now only if it was matched. Its cells then join the recorded selection and
  // are read in one batch with the upper part.
  if (box && box->GetRowIndexAt(below, false) >= 0) {
    CBlockList cells;
    box->CollectCellBlocksAt(-1, below.y, cells);
    for (const auto& cell : cells) {
      after.push_back(Qel::CPtr<Qel::IObject>(cell.Get()));
      reread.push_back(cell);
    }
  }
  if (box) box->RereadCells(reread);
  step.Commit(after, false);
}

// ---- notifications: the row collection and every row's cell collection

void CPageTableBox::OnItemsAdded(Qel::IObject* source, const CElements& items) {
  // The same handler serves the row collection and the cell collection of every row; the source
  // tells which one reports. Blocks from the row collection are rows, others are cells.
  const bool rows = source == static_cast<Qel::IObject*>(GetBlock()->GetChildBlocks().Get());
  for (const auto& item : items) {
    if (!rows) {
      AddChild(std::make_unique<CTableCellBox>(DocumentPage(), item));
      GetChild(GetChildCount() - 1)->Invalidate();
      continue;
    }
    Qel::CPtr<IBlocks> cells = item->GetChildBlocks();
    for (int c = 0; cells && c < cells->GetCount(); ++c) {
      AddChild(std::make_unique<CTableCellBox>(DocumentPage(), cells->GetAt(c)));
      GetChild(GetChildCount() - 1)->Invalidate();
    }
    if (cells) {
      // A new row must be listened to from now on, and its collection remembered for unsubscribing
      // later.
      m_cellCollections.push_back(cells);
      cells->Advise(this, 0);
    }
  }
  UpdateRowCaptionWidth();
  DocumentPage()->UpdateHiddenBlocks();
}

void CPageTableBox::OnItemsRemoved(Qel::IObject* source, const CElements& items) {
  const bool rows = source == static_cast<Qel::IObject*>(GetBlock()->GetChildBlocks().Get());
  // Every cell of the table must have a box directly under it, so a missing one is an internal
  // error. The box is invalidated before its removal, while its area is still known.
  auto removeCell = [&](const Qel::CPtr<IBlock>& cell) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(cell.Get()));
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    // The anchor of a Shift range may be a cell that is no longer selected: it must not outlive its box.
    if (box == m_anchorCell) m_anchorCell = nullptr;
    box->Invalidate();
    RemoveChild(box);
  };
  for (const auto& item : items) {
    if (!rows) {
      removeCell(item);
      continue;
    }
    Qel::CPtr<IBlocks> cells = item->GetChildBlocks();
    if (!cells) continue;
    // The row's collection is unsubscribed and forgotten along with the row, so that later changes
    // in a removed row do not reach this table.
    auto it = std::find(m_cellCollections.begin(), m_cellCollections.end(), cells);
    if (it != m_cellCollections.end()) {
      cells->Unadvise(this);
      m_cellCollections.erase(it);
    }
    for (int c = 0; c < cells->GetCount(); ++c) removeCell(cells->GetAt(c));
  }
  Invalidate();
  UpdateRowCaptionWidth();
  DocumentPage()->UpdateHiddenBlocks();
}

void CPageTableBox::OnItemsChanged(Qel::IObject* source, const CElements& items) {
  // A row's band is drawn from the table; only its cells have boxes.
  if (source == static_cast<Qel::IObject*>(GetBlock()->GetChildBlocks().Get())) {
    Invalidate();
    return;
  }
  for (const auto& item : items) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(item.Get()));
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    box->Update();
  }
}

// Rebuilds everything in a fixed order: the old collections are left through the remembered list,
// the anchor is cleared before its box is destroyed, and only then are new boxes and subscriptions
// made. The count of fields is renewed here as well.
void CPageTableBox::OnCollectionReset(Qel::IObject*) {
  UnsubscribeCells();
  m_anchorCell = nullptr;
  RemoveAllChildren();
  CreateCellBoxes();
  SubscribeCells();
  CountFieldColumns();
  Update();
  DocumentPage()->UpdateHiddenBlocks();
}

// ---- operations

CTableSplitterMoveOperation::CTableSplitterMoveOperation(CBoxView* view, const Qel::CPoint& start, CPageTableBox* box,
                                                         bool horizontal)
    : CBoxDragOperation(view, start), m_box(box), m_horizontal(horizontal) {
  // The splitter is found once, at the start of the drag, and its index is kept until the commit.
  // An operation made at a point without a splitter is an internal error, so CreateDragOperationAt
  // searches first.
  if (!m_view || !m_box) Qel::GenerateInternalError();
  const bool found =
      m_horizontal ? m_box->FindHorizontalSplitterAt(start, &m_index) : m_box->FindVerticalSplitterAt(start, &m_index);
  if (!found) Qel::GenerateInternalError();
}

void CTableSplitterMoveOperation::OnBeginDrag() { m_view->SelectOnly(m_box); }

void CTableSplitterMoveOperation::AdjustPoint(Qel::CPoint& point) {
  if (m_horizontal)
    m_box->ClampHorizontalSplitterPoint(&point, m_index);
  else
    m_box->ClampVerticalSplitterPoint(&point, m_index);
}

void CTableSplitterMoveOperation::DrawShape(Wex::HDC dc) {
  // After Commit has cleared the pointer there is nothing left to draw.
  if (!m_box) return;
  Qel::CRect rect;
  m_box->GetViewRect(rect, false);
  CXorShapeDCSwitcher xorState(dc);
  // Where the line is, and where it goes.
  if (m_horizontal) {
    // The engine's position does not change before Commit, so this remains the starting place for
    // the whole drag.
    const int y = m_box->GetHorizontalSplitterPos(m_index);
    dc->MoveTo(rect.left, y);
    dc->LineTo(rect.right, y);
    dc->MoveTo(rect.left, m_current.y);
    dc->LineTo(rect.right, m_current.y);
  } else {
    const int x = m_box->GetVerticalSplitterPos(m_index);
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom);
    dc->MoveTo(m_current.x, rect.top);
    dc->LineTo(m_current.x, rect.bottom);
  }
}

void CTableSplitterMoveOperation::Commit() {
  // The box may not outlive the edit: nothing of it is used afterwards.
  CPageTableBox* box = m_box;
  // Cleared before the move and not after it, so that a repaint caused by the move finds no box to
  // draw with.
  m_box = nullptr;
  if (m_horizontal)
    box->MoveHorizontalSplitter(m_index, m_current);
  else
    box->MoveVerticalSplitter(m_index, m_current);
}

Qel::CUnicodeString CTableSplitterMoveOperation::GetPrompt() { return Qel::CMessage("MSG_SH_MOVE_SEPARATOR_PROMPT"); }

// A table may be resized within the box that contains it, less one pixel on each side.
void CTableResizeOperation::GetActiveRect(Qel::CRect& rect) {
  m_table->GetParent()->GetViewRect(rect, false);
  rect.DeflateRect(1, 1);
}

// The table's own limits are applied after the general ones and so have the last word: no side can
// be pushed past the first or last inner line.
void CTableResizeOperation::AdjustPoint(Qel::CPoint& point) {
  CBoxResizeOperation::AdjustPoint(point);
  m_table->ClampResizePoint(m_start, &point);
}
