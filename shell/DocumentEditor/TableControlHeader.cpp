/*
 * Measures, paints and resizes the columns of one table. UpdateColumnWidths fills the width list
 * from the table's cells whenever it is marked dirty, and painting, hit testing and the table's
 * layout all read that list. Widths are in device pixels, while the map of dragged widths holds
 * unscaled ones under a key taken from the column's definition. A drag runs from OnLButtonDown
 * through BeginDrag and MoveDrag to FinishDrag, which alone changes a width, or to CancelDrag,
 * which leaves the widths as they were. A drag is in progress exactly while m_dragColumn is not
 * -1.
 */
#include "DocumentEditor/TableControlHeader.h"

#include "DocumentEditor/TableFieldControl.h"
#include "EngineDefinitions.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <map>

using namespace FormsController;

namespace {

// Widths set by dragging, unscaled, for the life of the program.
std::map<QString, int>& HeaderRememberedWidths() {
  static std::map<QString, int> widths;
  return widths;
}

// n × num / den to the nearest integer, halves away from zero.
int HeaderScaleRounded(int64_t value, int64_t num, int64_t den) {
  // A zero denominator is an internal error, not a width of 0. With a scale of 3/2, 7 becomes 10.5
  // and is rounded to 11.
  if (den == 0) Qel::GenerateInternalError();
  return int(std::llround(double(value) * double(num) / double(den)));
}

}  // namespace

// The right button, the context menu and the loss of focus share one handler, as each simply ends
// a drag. A capture change has its own, because it must first look at who takes the capture.
WEX_MESSAGE_MAP(CTableControlHeader, CControlWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CTableControlHeader::OnPaint),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CTableControlHeader::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CTableControlHeader::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CTableControlHeader::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CTableControlHeader::OnCancelMessage),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CTableControlHeader::OnCancelMessage),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CTableControlHeader::OnCancelMessage),
                 Wex::MapMessage(Wex::WM_CAPTURECHANGED, &CTableControlHeader::OnCaptureChanged)})

CTableControlHeader::CTableControlHeader(CTableFieldControl* table) : CControlWindow(table), m_table(table) {}

// The drag line is a child of the header's parent widget, not of the header, so it would outlive
// the header unless deleted here. If the parent has already deleted it, the QPointer is null and
// the delete does nothing.
CTableControlHeader::~CTableControlHeader() {
  delete m_dragLine.data();
  m_columnWidths.clear();
  if (IsWindow()) DestroyWindow();
}

// Turns an unscaled length into device pixels: at a scale of 5/4, 12 becomes 15.
int CTableControlHeader::Scaled(int value) const {
  const Qel::rational scale = m_table->GetEnvironment()->GetDeviceScale();
  return HeaderScaleRounded(value, scale.Numerator(), scale.Denominator());
}

// The -1 for an unknown column differs from any stored width, so callers test for >= 0 and not for
// > 0.
int CTableControlHeader::GetRememberedWidth(const Qel::CUnicodeString& key) {
  auto it = HeaderRememberedWidths().find(key.Q());
  return it == HeaderRememberedWidths().end() ? -1 : it->second;
}

void CTableControlHeader::ForgetRememberedWidths() { HeaderRememberedWidths().clear(); }

// UpdateColumnWidths and FinishDrag must build the same key for the same column, or a dragged
// width would not be found again. A cell without a definition node has no key and is an internal
// error; a definition without an owning template still gets one, with nothing before the slash.
Qel::CUnicodeString CTableControlHeader::ColumnKey(CFieldControl* cell) {
  if (!cell) Qel::GenerateInternalError();
  Qel::CPtr<ITemplateNode> definition = cell->GetNode()->GetTemplateNode();
  if (!definition) Qel::GenerateInternalError();
  Qel::CPtr<IDocumentTemplate> owner = definition->GetDocumentTemplate();
  // A node's id is never given again in its project; with the definition's identity it names the column
  // wherever the definition is used.
  return QStringLiteral("%1/%2").arg(owner ? owner->GetIdentity().Q() : QString()).arg(definition->GetId());
}

namespace {

// The width the header needs for the caption of a cell's column: its title, or its name without one, with the edge
// the caption keeps on either side.
int HeaderCaptionWidth(CFieldControl* cell, const QFont& font) {
  // Without a definition there is no caption to fit, and 0 leaves the width to the cell's
  // contents.
  Qel::CPtr<ITemplateNode> column = cell->GetNode()->GetTemplateNode();
  if (!column) return 0;
  // OnPaint chooses between title and name in the same way; the two must agree, or the width is
  // fitted to a text that is not the one drawn.
  const Qel::CUnicodeString caption = column->GetTitle().IsEmpty() ? column->GetName() : column->GetTitle();
  // The last 2 pixels are the ones OnPaint takes off the column for its caption area, one on each
  // side.
  return QFontMetrics(font).horizontalAdvance(caption.Q()) + 2 * Wex::GetSystemMetrics(Wex::SM_CXEDGE) + 2;
}

}  // namespace

// Goes through all cells row by row, as rows may differ in their number of cells. A column appears
// in the list when the first row that has it is reached. A table without rows ends with no
// columns, but with its widths up to date.
void CTableControlHeader::UpdateColumnWidths() {
  // Layout calls this for the table and again for every row, so the measuring is done only once
  // after each SetColumnsDirty.
  if (!m_columnsDirty) return;
  m_columnWidths.clear();
  // Runs parallel to m_columnWidths: whether the column at that index has a dragged width.
  std::vector<bool> remembered;
  const Qel::rational scale = m_table->GetEnvironment()->GetDeviceScale();
  // The unit is a divisor below, so a very small scale must not bring it to 0.
  const int unit = std::max(1, Scaled(12));
  const int cap = Scaled(360);
  Wex::HFONT font = CreateCaptionFont();
  const QFont captionFont = font->GetQFont();
  // captionFont is a copy, so the handle can be given up before the cells are measured.
  Wex::DeleteObject(font);
  for (int r = 0; r < m_table->GetChildCount(); ++r) {
    CControl* row = m_table->GetChild(r);
    for (int c = 0; c < row->GetChildCount(); ++c) {
      auto* cell = dynamic_cast<CFieldControl*>(row->GetChild(c));
      if (!cell) Qel::GenerateInternalError();
      if (c >= int(remembered.size())) {
        // Cells are visited from index 0 without gaps, so a new column can only be the next one.
        // The two lists depend on this to stay in step.
        if (c != int(remembered.size())) Qel::GenerateInternalError();
        // The first row that has the column supplies the cell for the key.
        const int stored = GetRememberedWidth(ColumnKey(cell));
        remembered.push_back(stored >= 0);
        if (stored >= 0) {
          // A dragged width is taken as it is, without the grid and the cap, so the operator can
          // go beyond 360 units.
          m_columnWidths.push_back(HeaderScaleRounded(stored, scale.Numerator(), scale.Denominator()));
          continue;
        }
      } else if (remembered[size_t(c)]) {
        // The contents of later rows do not widen a dragged column.
        continue;
      }
      // A column is as wide as its widest cell, and never narrower than its caption ("Quantit" was cut).
      const int needed = std::max(int(cell->CalcRequiredSize().cx), HeaderCaptionWidth(cell, captionFont));
      // Rounds up to a whole unit, then applies the cap. At scale 1, a need of 50 gives (50 + 11)
      // / 12 * 12 = 60, and a need of 400 gives 408, cut to 360. The division has to come before
      // the multiplication, as its truncation does the rounding.
      const int width = std::min((needed + unit - 1) / unit * unit, cap);
      if (c >= int(m_columnWidths.size()))
        m_columnWidths.push_back(width);
      else
        m_columnWidths[size_t(c)] = std::max(m_columnWidths[size_t(c)], width);
    }
  }
  m_columnsDirty = false;
  if (IsWindow()) Invalidate(true);
}

// An index outside the columns is an internal error too, so callers limit their loops by
// GetColumnCount.
int CTableControlHeader::GetColumnWidth(int column) const {
  if (m_columnsDirty || column < 0 || column >= GetColumnCount()) Qel::GenerateInternalError();
  return m_columnWidths[size_t(column)];
}

// Each column takes its width plus one pixel of grid line. With widths 50 and 60 the results are
// 51 for column 0, 112 for column 1 and 0 for column -1, which UpdateDragLine uses for the left
// side of the first column.
int CTableControlHeader::GetSplitterX(int column) const {
  int x = 0;
  for (int i = 0; i <= column && i < GetColumnCount(); ++i) x += m_columnWidths[size_t(i)] + 1;
  return x;
}

// The caller owns the handle: UpdateColumnWidths and GetCaptionHeight delete it once they have
// their measurements. The font follows the screen device scale, whereas the column widths follow
// the device scale.
Wex::HFONT CTableControlHeader::CreateCaptionFont() const {
  const Qel::rational scale = m_table->GetEnvironment()->GetScreenDeviceScale();
  return CreateScaledFont(m_table->GetFontDescription(), scale.Numerator(), scale.Denominator());
}

int CTableControlHeader::GetCaptionHeight() {
  Wex::HFONT font = CreateCaptionFont();
  const int height = QFontMetrics(font->GetQFont()).height();
  Wex::DeleteObject(font);
  return height;
}

// Widths 50 and 60 give 110 + 2 + 1 = 113: the columns, a grid line after each, and one more
// pixel. Without columns the width is 0, but the height stays that of a caption plus its upper and
// lower edges.
Qel::CSize CTableControlHeader::GetHeaderSize() {
  int sum = 0;
  for (int width : m_columnWidths) sum += width;
  const int width = sum > 0 ? sum + GetColumnCount() + 1 : 0;
  return {width, GetCaptionHeight() + 2};
}

int CTableControlHeader::HitTestSplitter(Qel::CPoint point) {
  const int height = GetHeaderSize().cy;
  if (point.y < 0 || point.y >= height) return -1;
  for (int i = 0; i < GetColumnCount(); ++i) {
    const int x = GetSplitterX(i);
    // Six pixels around the splitter react: for a splitter at 51, those from 48 to 53. Where two
    // such ranges overlap beside a very narrow column, the left column wins.
    if (point.x >= x - 3 && point.x <= x + 2) return i;
  }
  return -1;
}

// The position in the header serves directly as the index among the definition's child nodes, and
// one outside them is an internal error.
int CTableControlHeader::GetColumnNodeIndex(int column) const {
  Qel::CPtr<ITemplateNode> table = m_table->GetNode()->GetTemplateNode();
  Qel::CPtr<ITemplateNodes> children = table ? table->GetChildNodes() : nullptr;
  // Every column of the definition is shown in the form.
  if (!children || column < 0 || column >= children->GetCount()) {
    Qel::GenerateInternalError();
  }
  return column;
}

// ---- dragging

void CTableControlHeader::UpdateDragLine(Qel::CPoint point) {
  // The line moves by the distance the pointer has moved since the press, so grabbing the splitter
  // a few pixels to one side does not make it jump.
  const int x = GetSplitterX(m_dragColumn) + (point.x - m_dragStartX);
  const int least = GetSplitterX(m_dragColumn - 1) + Scaled(8);
  m_dragLineX = std::max(x, least);
}

// Works as a toggle, so callers use it in pairs around a change of m_dragLineX: once to hide the
// line at its old place and once to show it at the new one.
void CTableControlHeader::DrawDragLine() {
  if (m_dragLineX == -1 || !IsWindow()) return;
  QWidget* header = GetSafeHwnd();
  QWidget* parent = header->parentWidget();
  if (!parent) return;
  if (m_dragLine && m_dragLine->isVisible()) {
    m_dragLine->hide();
    return;
  }
  if (!m_dragLine) {
    // Being a child of the header's parent, the line can reach below the header over the rows.
    m_dragLine = new QWidget(parent);
    m_dragLine->setObjectName(QStringLiteral("TableHeaderDragLine"));
    m_dragLine->setAutoFillBackground(true);
    QPalette palette = m_dragLine->palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_dragLine->setPalette(palette);
    // The line lies close to the pointer during a drag and must not take the mouse events meant
    // for what is under it.
    m_dragLine->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const int height = int(m_table->GetClientRect().Height());
  // m_dragLineX counts from the header's left edge and geometry from the parent's, hence the
  // header's position is added.
  m_dragLine->setGeometry(header->x() + m_dragLineX, header->y(), 1, std::max(1, height));
  m_dragLine->raise();
  m_dragLine->show();
}

// m_dragColumn must be set already, as the line starts at that column's splitter and not at the
// pointer.
void CTableControlHeader::BeginDrag(Qel::CPoint point) {
  SetCapture();
  m_dragStartX = point.x;
  m_dragLineX = GetSplitterX(m_dragColumn);
  DrawDragLine();
}

void CTableControlHeader::MoveDrag(Qel::CPoint point) {
  DrawDragLine();
  UpdateDragLine(point);
  DrawDragLine();
}

// Hides the line, works out its final place from the release point and turns its shift into the
// new width. The widths are not marked dirty, so an UpdateColumnWidths during the layout that
// follows leaves the new width alone.
void CTableControlHeader::FinishDrag(Qel::CPoint point) {
  DrawDragLine();
  UpdateDragLine(point);
  const int column = m_dragColumn;
  // The key comes from a cell of the first row, so a drag cannot be finished in a table without
  // rows.
  if (column < 0 || column >= GetColumnCount() || m_table->GetChildCount() == 0) Qel::GenerateInternalError();
  // With a width of 60, a splitter at 112 and the line released at 132, the new width is 80.
  m_columnWidths[size_t(column)] += m_dragLineX - GetSplitterX(column);
  auto* cell = dynamic_cast<CFieldControl*>(m_table->GetChild(0)->GetChild(column));
  const Qel::rational scale = m_table->GetEnvironment()->GetDeviceScale();
  // Swapping numerator and denominator takes the scale out again: 90 pixels at 3/2 are stored as
  // 60.
  HeaderRememberedWidths()[ColumnKey(cell).Q()] =
      HeaderScaleRounded(m_columnWidths[size_t(column)], scale.Denominator(), scale.Numerator());
  // Cleared before the capture is released, so that a capture change caused by the release finds
  // no drag to cancel.
  m_dragColumn = -1;
  m_dragStartX = -1;
  ReleaseCapture();
  m_table->GetEnvironment()->RecalcLayout(m_table);
  Invalidate(true);
}

void CTableControlHeader::CancelDrag() {
  DrawDragLine();
  // The toggle above shows the line if it was hidden, so it is hidden here in either case.
  if (m_dragLine) m_dragLine->hide();
  // Noted before the reset, since the capture must be released after it and only if there was a
  // drag.
  const bool dragging = m_dragColumn != -1;
  m_dragColumn = -1;
  m_dragStartX = -1;
  if (dragging) ReleaseCapture();
}

// ---- messages

Wex::LRESULT CTableControlHeader::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  // Out-of-date widths are not drawn; UpdateColumnWidths invalidates the window once it has new
  // ones.
  if (m_columnsDirty) return 0;
  const Qel::CSize size = GetHeaderSize();
  dc.FillSolidRect({0, 0, size.cx, size.cy}, Wex::GetSysColor(Wex::COLOR_BTNFACE));
  CDCCustomizer scope(&dc);
  scope.SelectObject(CreateCaptionFont());
  scope.SetTextColor(Wex::RGB(0, 0, 0));
  scope.SetBkMode(Wex::TRANSPARENT);
  Wex::HPEN black = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::RGB(0, 0, 0));
  Wex::HPEN light = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::GetSysColor(Wex::COLOR_BTNHIGHLIGHT));
  Qel::CPtr<ITemplateNode> table = m_table->GetNode()->GetTemplateNode();
  Qel::CPtr<ITemplateNodes> columns = table ? table->GetChildNodes() : nullptr;
  const int h = size.cy;
  int x = 0;
  for (int i = 0; i < GetColumnCount(); ++i) {
    const int width = m_columnWidths[size_t(i)];
    Wex::HPEN previous = dc.SelectObject(light);
    // The light pen goes up the left side and along the top, then the black one down the right
    // side and back along the bottom, which makes the caption look raised. The right side at x +
    // width is the column's grid line.
    dc.MoveTo(x, h - 1);
    dc.LineTo(x, 0);
    dc.LineTo(x + width, 0);
    dc.SelectObject(black);
    dc.LineTo(x + width, h - 1);
    dc.LineTo(x - 1, h - 1);
    // Puts the earlier pen back, so that neither of the two pens is still selected when they are
    // deleted after the loop.
    dc.SelectObject(previous);
    Qel::CUnicodeString caption;
    if (columns) {
      Qel::CPtr<ITemplateNode> column = columns->GetAt(GetColumnNodeIndex(i));
      caption = column->GetTitle().IsEmpty() ? column->GetName() : column->GetTitle();
    }
    Qel::CRect area(x + 1, 1, x + width - 1, h - 1);
    Qel::CRect measure = area;
    // DT_CALCRECT only measures and changes the rectangle it is given, hence the copy of the area.
    dc.DrawText(caption, &measure, Wex::DT_CALCRECT | Wex::DT_NOPREFIX | Wex::DT_SINGLELINE);
    // Centres the caption: 60 pixels of text in an area of 100 start 20 in. If the text is wider
    // than the area the difference is negative, and the edge width keeps the beginning of the
    // caption in view.
    area.left += std::max(int(area.Width() - measure.Width()) / 2, Wex::GetSystemMetrics(Wex::SM_CXEDGE));
    if (area.left < area.right) dc.DrawText(caption, &area, Wex::DT_NOPREFIX | Wex::DT_SINGLELINE | Wex::DT_VCENTER);
    x += width + 1;
  }
  Wex::DeleteObject(black);
  Wex::DeleteObject(light);
  return 0;
}

Wex::LRESULT CTableControlHeader::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // A drag must have been finished or cancelled before the next press arrives.
  if (m_dragColumn != -1) Qel::GenerateInternalError();
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  const int column = HitTestSplitter(point);
  if (column >= 0) {
    Wex::SetCursor(Wex::LoadCursor(Wex::IDC_SIZEWE));
    // Set before BeginDrag, which reads it.
    m_dragColumn = column;
    BeginDrag(point);
  } else {
    Wex::SetCursor(Wex::LoadCursor(Wex::IDC_ARROW));
  }
  return 0;
}

Wex::LRESULT CTableControlHeader::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  if (m_dragColumn != -1) {
    Wex::SetCursor(Wex::LoadCursor(Wex::IDC_SIZEWE));
    MoveDrag(point);
  } else {
    Wex::SetCursor(Wex::LoadCursor(HitTestSplitter(point) >= 0 ? Wex::IDC_SIZEWE : Wex::IDC_ARROW));
  }
  return 0;
}

Wex::LRESULT CTableControlHeader::OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // A release after a cancelled drag, or after a press away from the splitters, finds no drag and
  // changes nothing.
  if (m_dragColumn != -1) {
    Wex::SetCursor(Wex::LoadCursor(Wex::IDC_SIZEWE));
    FinishDrag(Wex::PointFromLParam(lParam));
  }
  return 0;
}

// Ends a drag without applying it and reports the message as not handled, so it is not used up
// here.
Wex::LRESULT CTableControlHeader::OnCancelMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_dragColumn != -1) CancelDrag();
  handled = false;
  return 0;
}

Wex::LRESULT CTableControlHeader::OnCaptureChanged(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  // The window taking the capture comes as the message's parameter.
  if (m_dragColumn != -1 && reinterpret_cast<QWidget*>(lParam) != GetSafeHwnd()) CancelDrag();
  handled = false;
  return 0;
}
