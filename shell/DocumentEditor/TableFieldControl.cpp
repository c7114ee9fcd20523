/*
 * Builds a table field as a tree of controls, one row control per child node and one cell control
 * per child of the row, and lays it out at the widths kept by the header. Changes to nodes or
 * scale mark these widths dirty; the next UpdateColumnWidths asks the cells for their required
 * size. Each row then wraps its text cells to the column widths, takes the tallest cell as its
 * height and places the cells, while the table stacks the rows under the header. Rows also draw
 * the marks around their cells and handle the arrow keys.
 */
#include "DocumentEditor/TableFieldControl.h"

#include "DocumentEditor/ChoiceFieldControl.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/PictureFieldControl.h"
#include "DocumentEditor/SubFormControl.h"
#include "DocumentEditor/TableControlHeader.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"
#include "Tools/ScrollTools.h"
#include "WexGdi.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace FormsController;

// ---- the table

CTableFieldControl::CTableFieldControl(CControlEnvironment* environment, IDocumentNode* node,
                                       IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl), m_header(std::make_unique<CTableControlHeader>(this)) {
  // Needs the header, which the initializer list has created by now, as RebuildChildren marks its
  // widths dirty. Virtual calls made from a constructor reach this class's own versions, so the
  // children made here are table rows.
  RebuildChildren();
}

// The header keeps a plain pointer to the table, so it has to go while the table still exists.
CTableFieldControl::~CTableFieldControl() {
  if (m_header->IsWindow()) m_header->DestroyWindow();
  m_header.reset();
}

// The widths are pixels at the old scale. Measuring again also converts the remembered widths to
// the new one.
void CTableFieldControl::OnScaleChanged() {
  CFieldControl::OnScaleChanged();
  m_header->SetColumnsDirty();
}

void CTableFieldControl::SetRect(const Qel::CRect& rect) {
  CFieldControl::SetRect(rect);
  PlaceHeader();
}

// May be called at any time: without a window or a parent it does nothing, and the next SetRect or
// scroll tries again. Otherwise it creates the header window if needed, brings the widths up to
// date and moves the window to its place.
void CTableFieldControl::PlaceHeader() {
  Wex::CWindow* window = FindWindow();
  if (!window || !window->IsWindow() || !GetParent()) return;
  if (!m_header->IsWindow()) {
    // The empty rectangle is provisional; the real one is set at the end, once the widths and so
    // the header's size are known.
    m_header->Create(window->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0,
                     0);
    m_header->GetSafeHwnd()->setObjectName(QStringLiteral("TableControlHeader"));
  }
  if (m_header->AreColumnsDirty()) m_header->UpdateColumnWidths();
  const Qel::CSize size = m_header->GetHeaderSize();
  // In the table's own window only the vertical scroll position is added back below. The
  // horizontal one is left in, so the captions move sideways together with their columns.
  Qel::CRect target = RectToWindow(window, Qel::CRect(0, 0, size.cx, size.cy));
  // In its own window the table keeps its header at the top of what is shown, at full height.
  if (GetWindow() == window) target.OffsetRect(0, GetScrollPosition().y);
  QWidget* header = m_header->GetSafeHwnd();
  // The window showing the table can change, and the header moves along with it. Qt hides a widget
  // when its parent changes, hence the explicit show.
  if (header->parentWidget() != window->GetSafeHwnd()) {
    header->setParent(window->GetSafeHwnd());
    header->show();
  }
  // An unchanged place costs no repaint. After a move the header is raised, so that it lies above
  // the other child windows.
  if (Qel::CRect(header->geometry()) != target) {
    header->setGeometry(target.Q());
    header->raise();
    header->update();
  }
}

// The header counts towards the size, so a table with little or nothing in its rows still has room
// for its captions. While the widths are dirty the header counts as empty, because its size would
// come from old widths.
Qel::CSize CTableFieldControl::CalcContentSize() {
  Qel::CSize size = CFieldControl::CalcContentSize();
  const Qel::CSize headerSize = m_header->AreColumnsDirty() ? Qel::CSize() : m_header->GetHeaderSize();
  size.cx = std::max(size.cx, headerSize.cx);
  size.cy = std::max(size.cy, headerSize.cy);
  // Keeps a table without contents from shrinking below 10 units in either direction.
  const int least = int(GetEnvironment()->GetDeviceScale().Scale(10));
  return {std::max(size.cx, least), std::max(size.cy, least)};
}

void CTableFieldControl::RecalcLayout(CControl* changed) {
  CControl::RecalcLayout(changed);
  // Has to come before the rows are measured, as their heights depend on how the text wraps at
  // these widths.
  m_header->UpdateColumnWidths();
  int y = m_header->GetHeaderSize().cy;
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* row = GetChild(i);
    const Qel::CSize size = row->CalcContentSize();
    row->SetRect({0, y, size.cx, y + size.cy});
    // The extra pixel is the gap after a row. With a header 20 high and rows 30 high, the rows
    // take 20 to 50 and 51 to 81.
    y += size.cy + 1;
  }
}

// Takes a rectangle in the table's coordinates, scrolls the table's own window if there is one,
// and then asks the parent to do the same for the rectangle as it now lies.
void CTableFieldControl::ScrollIntoView(Qel::CRect rect) {
  if (auto* window = dynamic_cast<Wex::CScrollFrameWindow*>(GetWindow()); window && window->IsWindow()) {
    Qel::CRect visible = window->GetClientRect();
    // The client rectangle is moved by the scroll position, to be compared with a rectangle given
    // in content coordinates.
    visible.OffsetRect(window->GetScrollPosition());
    // What lies under the header counts as hidden.
    visible.top += m_header->GetHeaderSize().cy;
    const Qel::CSize offset = CalcScrollToMakeVisible(visible, rect, false);
    if (offset.cx || offset.cy) window->Scroll(offset.cx, offset.cy, true);
    // Read again after scrolling, so that the rectangle passed to the parent reflects the position
    // actually reached.
    const Qel::CPoint position = window->GetScrollPosition();
    rect.OffsetRect(-position.x, -position.y);
  }
  if (GetParent()) {
    // From the table's coordinates to those of its parent.
    rect.OffsetRect(GetRect().TopLeft());
    GetParent()->ScrollIntoView(rect);
  }
}

Wex::COLORREF CTableFieldControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_BTNSHADOW); }

std::unique_ptr<CControl> CTableFieldControl::CreateChildControl(IDocumentNode* node, IFormControl*) {
  return std::make_unique<CTableRowControl>(GetEnvironment(), node);
}

// Replaces all rows. Without a child collection the table is left with none. The widths are only
// marked dirty here and are measured by a later layout.
void CTableFieldControl::RebuildChildren() {
  DeleteAllChildControls();
  if (IDocumentNodes* rows = GetChildCollection())
    for (int i = 0; i < rows->GetCount(); ++i) AddChildControl(CreateChildControl(rows->GetAt(i).Get(), nullptr));
  m_header->SetColumnsDirty();
}

std::unique_ptr<CFieldControlWindow> CTableFieldControl::CreateControlWindow() {
  return std::make_unique<CTableWindow>(this);
}

void CTableFieldControl::OnItemsAdded(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  // Marked before the base class handles the change, so that a layout run in there already
  // measures anew. The call at the end then has work to do only if no such layout took place. The
  // two handlers below keep the same order.
  m_header->SetColumnsDirty();
  CFieldControl::OnItemsAdded(nodes);
  m_header->UpdateColumnWidths();
}

void CTableFieldControl::OnItemsChanged(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  m_header->SetColumnsDirty();
  CFieldControl::OnItemsChanged(nodes);
  m_header->UpdateColumnWidths();
}

void CTableFieldControl::OnItemsRemoved(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  m_header->SetColumnsDirty();
  CFieldControl::OnItemsRemoved(nodes);
  m_header->UpdateColumnWidths();
}

void CTableWindow::ScrollContents(int dx, int dy) {
  CFieldControlWindow::ScrollContents(dx, dy);
  auto* table = static_cast<CTableFieldControl*>(GetControl());
  // Scrolling the contents carries the header along, so it is put back at the top, and after it
  // the windows of the controls in the table are placed again.
  table->PlaceHeader();
  PlaceControlWindowsAgain(this, table);
}

// ---- rows

CTableRowControl::CTableRowControl(CControlEnvironment* environment, IDocumentNode* node)
    : CFieldControl(environment, node, nullptr) {
  // Cells are added in the order of their nodes, and a cell's index is its column number
  // throughout the layout, the header and the arrow keys.
  if (IDocumentNodes* cells = GetChildCollection())
    for (int i = 0; i < cells->GetCount(); ++i) AddChildControl(CreateChildControl(cells->GetAt(i).Get(), nullptr));
}

// A row is constructed before it is added to its table, so this must not be called from the row's
// constructor.
CTableFieldControl* CTableRowControl::GetTable() const {
  auto* table = dynamic_cast<CTableFieldControl*>(GetParent());
  if (!table) Qel::GenerateInternalError();
  return table;
}

// Chooses the control by the node's type; a type not listed cannot be a table column and is an
// internal error. Only CTableCellControl takes part in the wrapping to the column width in
// RecalcLayout.
std::unique_ptr<CControl> CTableRowControl::CreateChildControl(IDocumentNode* node, IFormControl* layoutControl) {
  CControlEnvironment* environment = GetEnvironment();
  switch (node->GetType()) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return std::make_unique<CTableCellControl>(environment, node, layoutControl);
  case TNT_Picture:
    return std::make_unique<CPictureFieldControl>(environment, node, layoutControl);
  case TNT_Checkmark:
    return std::make_unique<CCheckmarkCellControl>(environment, node, layoutControl);
  case TNT_CheckmarkGroup:
    return std::make_unique<CChoiceFieldControl>(environment, node, layoutControl);
  case TNT_Group:
  case TNT_Section:
    return std::make_unique<CSubFormControl>(environment, node, layoutControl);
  default:
    Qel::GenerateInternalError();
  }
}

// Needs two passes: the height of a text cell is known only after it has been wrapped to its
// column, and every cell is then given the height of the tallest.
void CTableRowControl::RecalcLayout(CControl* changed) {
  CControl::RecalcLayout(changed);
  CTableControlHeader* header = GetTable()->GetHeader();
  header->UpdateColumnWidths();
  int height = 0;
  // Rows may have fewer cells than the table has columns, so only the indexes that exist on both
  // sides are used.
  const int columns = std::min(GetChildCount(), header->GetColumnCount());
  for (int i = 0; i < columns; ++i) {
    CControl* cell = GetChild(i);
    if (auto* text = dynamic_cast<CTableCellControl*>(cell)) text->SetColumnWidth(header->GetColumnWidth(i));
    height = std::max(height, int(cell->CalcContentSize().cy));
  }
  int x = 0;
  for (int i = 0; i < columns; ++i) {
    const int width = header->GetColumnWidth(i);
    GetChild(i)->SetRect({x, 0, x + width, height});
    // The same step as in the header's GetSplitterX, which keeps cells and captions aligned:
    // widths 50 and 60 put the cells at 0 to 50 and 51 to 111.
    x += width + 1;
  }
}

Wex::COLORREF CTableRowControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_BTNSHADOW); }

// A higher number takes precedence, and callers combine states with max. A cell that is no field
// or has no value counts as 0, even when highlighted.
int CTableRowControl::GetCellState(CControl* cell) {
  auto* field = dynamic_cast<CFieldControl*>(cell);
  if (!field) return 0;
  Qel::CPtr<IFieldValue> value = field->GetNode()->GetValue();
  if (!value) return 0;
  if (field->IsHighlighted()) return 3;
  int state = 0;
  // The worst entry decides: two warnings and one error give 2.
  for (const CFormatError& entry : value->GetFormatErrors()) state = std::max(state, entry.isError ? 2 : 1);
  return state;
}

// Draws each side of the cell's frame on the grid line shared with the neighbour there, in the
// worse of the two states. The result is thus the same whichever of the two cells is drawn last.
// With a warning here and an error in the cell to the right, the right side gets the error colour
// and the other sides the warning colour.
void CTableRowControl::DrawChildDecoration(Wex::CDC* dc, CControl* cell) {
  if (!cell) Qel::GenerateInternalError();
  Qel::CRect frame = cell->GetRect();
  // The grid lines on the left and above lie one pixel outside the cell. The right and bottom
  // coordinates already fall on the next lines, as the rectangle does not include them.
  frame.left -= 1;
  frame.top -= 1;
  const int own = GetCellState(cell);
  const CMarkColorSettings* colors = CMarkColorSettings::Instance();
  // Red and yellow stand in when there are no colour settings.
  const Wex::COLORREF errorColor = colors ? Wex::COLORREF(colors->ErrorMarkColor.Get()) : Wex::RGB(255, 0, 0);
  const Wex::COLORREF warningColor = colors ? Wex::COLORREF(colors->WarningMarkColor.Get()) : Wex::RGB(255, 255, 0);
  struct CEdge {
    Wex::UINT key;
    Qel::CPoint from, to;
  };
  // Each side carries the arrow key that leads to the neighbour across it.
  const CEdge edges[] = {
      {Wex::VK_UP, {frame.left, frame.top}, {frame.right, frame.top}},
      {Wex::VK_LEFT, {frame.left, frame.top}, {frame.left, frame.bottom}},
      {Wex::VK_DOWN, {frame.left, frame.bottom}, {frame.right, frame.bottom}},
      {Wex::VK_RIGHT, {frame.right, frame.top}, {frame.right, frame.bottom}},
  };
  for (const CEdge& edge : edges) {
    CControl* neighbour = GetNeighbourCell(cell, edge.key);
    const int state = std::max(own, neighbour ? GetCellState(neighbour) : 0);
    if (state == 0) continue;
    CDCCustomizer scope(dc);
    // Errors and highlighting share the error colour; only the last argument tells state 3 from
    // the others.
    scope.SelectObject(CreateFramePen(dc, 1, state == 1 ? warningColor : errorColor, state != 3));
    dc->MoveTo(edge.from.x, edge.from.y);
    dc->LineTo(edge.to.x, edge.to.y);
  }
}

// Returns null at the edge of the table, and above or below also when the other row is too short
// to have this column. Left and right stay within the row; going on to the next row is left to
// MoveActiveCell.
CControl* CTableRowControl::GetNeighbourCell(CControl* cell, Wex::UINT key) const {
  const int index = IndexOf(cell);
  if (index < 0) Qel::GenerateInternalError();
  switch (key) {
  case Wex::VK_LEFT:
    return index > 0 ? GetChild(index - 1) : nullptr;
  case Wex::VK_RIGHT:
    return index + 1 < GetChildCount() ? GetChild(index + 1) : nullptr;
  case Wex::VK_UP:
  case Wex::VK_DOWN: {
    CControl* table = GetParent();
    const int row = table ? table->IndexOf(this) : -1;
    const int other = key == Wex::VK_UP ? row - 1 : row + 1;
    // A missing table gives row -1, so the first test also keeps the null pointer from being used.
    if (row < 0 || other < 0 || other >= table->GetChildCount()) return nullptr;
    CControl* otherRow = table->GetChild(other);
    return index < otherRow->GetChildCount() ? otherRow->GetChild(index) : nullptr;
  }
  default:
    return nullptr;
  }
}

bool CTableRowControl::HandleKeyDown(Wex::UINT key) {
  switch (key) {
  case Wex::VK_LEFT:
  case Wex::VK_UP:
  case Wex::VK_RIGHT:
  case Wex::VK_DOWN:
    // The key counts as handled even if there is no cell to move to.
    MoveActiveCell(key);
    return true;
  default:
    return false;
  }
}

// The active control must be a direct child of this row, anything else being an internal error.
// Left from the first cell leads to the last cell of the row above, right from the last cell to
// the first of the row below, while up and down keep the column. If the row there has no cells,
// the focus stays.
void CTableRowControl::MoveActiveCell(Wex::UINT key) {
  CControlEnvironment* environment = GetEnvironment();
  CControl* active = environment->GetActiveControl();
  if (!active || active->GetParent() != this) Qel::GenerateInternalError();
  CControl* target = nullptr;
  CControl* table = GetParent();
  const int row = table->IndexOf(this);
  if (key == Wex::VK_LEFT) {
    target = GetNeighbourCell(active, key);
    if (!target && row > 0) {
      CControl* previous = table->GetChild(row - 1);
      if (previous->GetChildCount()) target = previous->GetChild(previous->GetChildCount() - 1);
    }
  } else if (key == Wex::VK_RIGHT) {
    target = GetNeighbourCell(active, key);
    if (!target && row + 1 < table->GetChildCount()) {
      CControl* next = table->GetChild(row + 1);
      if (next->GetChildCount()) target = next->GetChild(0);
    }
  } else {
    target = GetNeighbourCell(active, key);
  }
  if (!target) return;
  // The key comes from the active cell's own window, which the move destroys: the move runs once that window has
  // finished with the key. The target is found again by its node, as the rows may change meanwhile.
  auto* view = dynamic_cast<CFormView*>(environment);
  auto* targetField = dynamic_cast<CFieldControl*>(target);
  // Without a live form view there is no widget to tie the delayed call to, so the move is made at
  // once.
  if (!view || !targetField || !view->IsWindow()) return environment->SetActiveControl(target);
  // As the timer's context object the widget cancels the call if it is destroyed first, and the
  // lambda checks its own QPointer before it touches the view.
  QPointer<QWidget> viewWidget(view->GetSafeHwnd());
  const Qel::CPtr<IDocumentNode> node(targetField->GetNode());
  QTimer::singleShot(0, viewWidget, [view, viewWidget, node] {
    if (!viewWidget || !view->GetRootControl()) return;
    // If the node has lost its control by then, nothing is found and the active cell stays as it
    // is.
    if (CFieldControl* control = view->GetRootControl()->FindNodeControl(node.Get(), true))
      view->SetActiveControl(control);
  });
}

// Tells each affected cell about its change and lays out at most once, after all of them know.
// Nodes without a control in this row are skipped.
void CTableRowControl::OnItemsChanged(const Qel::CArray<Qel::CPtr<IDocumentNode>>& nodes) {
  bool resize = false;
  for (const Qel::CPtr<IDocumentNode>& node : nodes) {
    CFieldControl* cell = FindNodeControl(node.Get(), false);
    if (!cell) continue;
    cell->OnNodeChanged();
    // One cell that needs more room is enough, so the others are not asked.
    if (!resize) resize = cell->NeedsResize();
  }
  if (resize) {
    // One cell can change the width of its whole column and so move the cells of every row, which
    // is why the header's widths are measured again and not just this row.
    GetTable()->GetHeader()->SetColumnsDirty();
    GetEnvironment()->RecalcLayout(nullptr);
  }
  GetEnvironment()->OnErrorsChanged();
}

// ---- cells

void CTableCellControl::SetRect(const Qel::CRect& rect) {
  // The end of a layout: the flag gathered by CalcRequiredSize and SetColumnWidth is used up here,
  // once the cell has its new place.
  CTextFieldControl::SetRect(rect);
  if (m_needsRepaint) Invalidate();
  m_needsRepaint = false;
}

// Gives the size of the text plus margins of 4 across and 2 down, so a cell without text needs
// just {4, 2}. GetTextWidth and SetColumnWidth take off the same 4 and must change together with
// it.
Qel::CSize CTableCellControl::CalcRequiredSize() {
  CFormattedText* text = GetDisplayedText();
  if (!text) return {4, 2};
  if (!text->IsLayoutValid()) {
    // Text without a valid layout is laid out at a wide 1152 to learn how much room it would like.
    // A valid layout is measured as it stands, at the width last set.
    text->SetWidth(1152);
    m_needsRepaint = true;
  }
  Qel::CSize size;
  text->GetLayoutSize(size);
  return {size.cx + 4, size.cy + 2};
}

int CTableCellControl::GetTextWidth() const { return GetClientRect().Width() - 4; }

// Wraps the text to its column, a column of 60 leaving 56 for the text, and notes whether the cell
// has to be drawn again. RecalcLayout calls it before it asks for the cell's height.
void CTableCellControl::SetColumnWidth(int width) {
  CFormattedText* text = GetDisplayedText();
  if (!text) return;
  const bool invalid = !text->IsLayoutValid();
  // The old size can only be read from a valid layout; an invalid one asks for a repaint in any
  // case.
  Qel::CSize old(-1, -1);
  if (!invalid) text->GetLayoutSize(old);
  text->SetWidth(width - 4);
  Qel::CSize now;
  text->GetLayoutSize(now);
  // A request still pending from CalcRequiredSize must survive, so the flag is only ever added to
  // here; SetRect clears it.
  m_needsRepaint = m_needsRepaint || invalid || now != old;
}

Wex::COLORREF CCheckmarkCellControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }
