/*
 * Shows a string as cells, row after row, and turns keys, clicks, drags and scroll actions into a
 * cursor cell, a first visible row and one selection bit per character. A position in the string
 * is row * m_columns + column with absolute rows; drawing and hit testing use visible rows, which
 * are absolute ones less m_firstRow. Input handlers end in MoveCursor, ScrollBy or
 * ChangeSelection, which update the state first and then call the virtual notifications. A drag
 * works on a saved copy of the selection: CommitDrag keeps the result, EndDrag alone puts the copy
 * back.
 */
#include "Dialogs/Common/CharacterGrid.h"

#include "WexDialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <algorithm>

// Columns and rows are at least 1 because the geometry divides by them. The string is kept by
// pointer, and the selection gets its length here, so the string must be complete before the grid
// is made.
CSymbolsWnd::CSymbolsWnd(QSize size, const QString* characters, bool editable, QWidget* parent)
    : QWidget(parent),
      m_characters(characters),
      m_columns(std::max(1, size.width())),
      m_rows(std::max(1, size.height())),
      m_editable(editable),
      m_selection(characters ? int(characters->size()) : 0) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
  // area beside the scroll bar.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves arrive without a pressed button too, which lets the cursor follow the pointer.
  setMouseTracking(true);
  m_scrollBar = new QScrollBar(Qt::Vertical, this);
  m_scrollBar->setObjectName("ctl100");
  // A click on the bar leaves the focus in the grid; losing it would cancel a drag.
  m_scrollBar->setFocusPolicy(Qt::NoFocus);
  connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
    // The bar's own position is set by ScrollBy, so that each move repaints and tells the owner once.
    const int position = m_scrollBar->sliderPosition();
    // At this signal the slider position is already the new one while m_firstRow is still the old
    // one, so a slider dragged to 7 with first row 4 gives ScrollBy(3).
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollBy(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollBy(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollBy(m_rows);
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollBy(-m_rows);
      break;
    case QAbstractSlider::SliderToMinimum:
      ScrollBy(-m_firstRow);
      break;
    case QAbstractSlider::SliderToMaximum:
      // More than is left to scroll; ScrollBy clamps it to the last full page.
      ScrollBy(m_totalRows);
      break;
    case QAbstractSlider::SliderMove:
      ScrollBy(position - m_firstRow);
      break;
    default:
      return;
    }
    // ScrollBy may have clamped or refused the move, so the slider is put back to the row really
    // shown.
    m_scrollBar->setSliderPosition(m_firstRow);
  });
  // Rounds up so that a partly filled last row counts: 17 characters in 8 columns give (17 + 7) /
  // 8 = 3 rows. UpdateGeometry needs the result for the scroll bar.
  m_totalRows = (Length() + m_columns - 1) / m_columns;
  m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  UpdateGeometry();
}

void CSymbolsWnd::CreateInPlaceholder(Wex::UINT id, Wex::CWindow* parentDialog) {
  QWidget* standIn = parentDialog ? parentDialog->GetDlgItem(id) : nullptr;
  if (!standIn) Qel::GenerateInternalError();
  Wex::ReplaceTemplateStandIn(standIn, this);
  m_totalRows = (Length() + m_columns - 1) / m_columns;
  m_firstRow = 0;
  UpdateGeometry();
}

QString CSymbolsWnd::GetCharDescription(QChar ch) const {
  return QStringLiteral(" unicode=") + QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

void CSymbolsWnd::UpdateGeometry() {
  const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
  // The last grid line is drawn at x = m_gridWidth, hence the pixel held back. The minimum of 1
  // keeps later divisions valid while the widget has no real size.
  m_gridWidth = std::max(1, width() - barWidth - 1);
  m_gridHeight = std::max(1, height() - 1);
  UpdateScrollBar();
}

void CSymbolsWnd::UpdateScrollBar() {
  const QSignalBlocker blocker(m_scrollBar);
  m_scrollBar->show();
  // With nothing to scroll the bar is disabled but stays visible, so the cells keep their width.
  if (m_totalRows <= m_rows) {
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setEnabled(false);
    return;
  }
  m_scrollBar->setEnabled(true);
  // Range 0 .. total - 1 with a page of R rows: Qt counts the maximum without the page.
  m_scrollBar->setRange(0, m_totalRows - m_rows);
  m_scrollBar->setPageStep(m_rows);
  m_scrollBar->setSingleStep(1);
  // The value comes after the range, because Qt clamps it to the range in force.
  m_scrollBar->setValue(m_firstRow);
}

void CSymbolsWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateGeometry();
}

// Plain division rounds towards zero and would put a point just above the grid into row 0; here -1
// over 10 gives -((1 + 9) / 10) = -1, which callers recognise as outside.
int CSymbolsWnd::FloorDiv(int a, int b) {
  if (b <= 0) return 0;
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

QRect CSymbolsWnd::CellRect(int visibleRow, int column) const {
  if (visibleRow < 0 || visibleRow >= m_rows || column < 0 || column >= m_columns) return {};
  // Multiplying before dividing spreads the spare pixels over the cells. With a width of 100 and 8
  // columns, column 1 covers 13 to 24, between the lines at 12 and 25 that paintEvent computes in
  // the same way.
  const int left = m_gridWidth * column / m_columns + 1;
  const int right = m_gridWidth * (column + 1) / m_columns;
  const int top = m_gridHeight * visibleRow / m_rows + 1;
  const int bottom = m_gridHeight * (visibleRow + 1) / m_rows;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool CSymbolsWnd::HasChar(int row, int column) const {
  // The column needs its own check: with 8 columns, row 0 column 8 would otherwise pass as row 1
  // column 0. The length check leaves out the unused end of the last row.
  return row >= 0 && column >= 0 && column < m_columns && Position(row, column) < Length();
}

int CSymbolsWnd::PositionAt(QPoint point) const {
  const int row = RowAt(point.y());
  const int column = ColumnAt(point.x());
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return -1;
  return HasChar(m_firstRow + row, column) ? Position(m_firstRow + row, column) : -1;
}

void CSymbolsWnd::SetFont(const QString& face, int points) {
  // The cap uses the cell height at the time of the call, so the grid should have its final size
  // before a font is set.
  const int cellHeight = m_gridHeight / m_rows;
  if (points != 0 && !face.isEmpty()) {
    QFont font(face.left(31));
    // Points become pixels, rounded by adding half of 72: 11 points at 96 dpi give (1056 + 36) /
    // 72 = 15.
    const int pixels = (points * logicalDpiY() + 36) / 72;
    font.setPixelSize(std::max(1, std::min(pixels, cellHeight - 2)));
    m_font = font;
  } else {
    m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  }
  m_textHeight = QFontMetrics(m_font).height();
  update();
}

QChar CSymbolsWnd::GetFirstVisibleChar() const {
  const int position = m_firstRow * m_columns;
  // An empty string gives a null character, without touching m_characters.
  return position < Length() ? m_characters->at(position) : QChar();
}

QChar CSymbolsWnd::GetLastVisibleChar() const {
  if (Length() == 0) return {};
  if (m_firstRow + m_rows >= m_totalRows) return m_characters->back();
  // There is at least one more row below, so the last visible row is full and this index is valid.
  return m_characters->at((m_firstRow + m_rows) * m_columns - 1);
}

void CSymbolsWnd::SetScrollPosition(int row) {
  m_firstRow = row;
  const QSignalBlocker blocker(m_scrollBar);
  m_scrollBar->setValue(row);
}

// Clamps the target so that the last page stays full: with 60 rows, 10 of them visible, moving 10
// down from row 45 stops at 50. A disabled grid does not scroll, not even for MoveCursor, and a
// move that changes nothing is not reported.
void CSymbolsWnd::ScrollBy(int rows) {
  if (!isEnabled()) return;
  const int last = std::max(0, m_totalRows - m_rows);
  const int row = std::clamp(m_firstRow + rows, 0, last);
  if (row == m_firstRow) return;
  SetScrollPosition(row);
  // Drawn at once rather than queued, so the new rows are on screen before the owner hears of the
  // scroll.
  repaint();
  OnScrolled();
}

void CSymbolsWnd::MoveCursor(int row, int column, bool rowToTop) {
  if (!HasChar(row, column)) return;
  if (row == m_cursorRow && column == m_cursorColumn) return;
  // The old cell is marked for repainting before the fields change; the new one is marked after
  // scrolling, since its place depends on m_firstRow. One more pixel on each side covers the grid
  // lines.
  update(CellRect(m_cursorRow - m_firstRow, m_cursorColumn).adjusted(-1, -1, 1, 1));
  m_cursorRow = row;
  m_cursorColumn = column;
  if (row < m_firstRow)
    ScrollBy(row - m_firstRow);
  else if (row > m_firstRow + m_rows - 1 || (rowToTop && row > m_firstRow)) {
    // Without rowToTop the row just comes into view at the bottom. With it the row goes to the top
    // as far as the last page allows: row 58 of 60, with 10 visible and first row 0, scrolls by
    // min(58, 50) = 50.
    if (!rowToTop)
      ScrollBy(row - (m_firstRow + m_rows - 1));
    else
      ScrollBy(std::min(row - m_firstRow, m_totalRows - m_rows - m_firstRow));
  }
  update(CellRect(m_cursorRow - m_firstRow, m_cursorColumn).adjusted(-1, -1, 1, 1));
  OnCurrentCharChanged(m_characters->at(Position(row, column)));
}

void CSymbolsWnd::SetSelection(const QBitArray& selection) {
  // A grid that is not editable refuses the owner's calls as well, so an owner has to switch
  // editing on to show a set there.
  if (!m_editable || selection == m_selection) return;
  ChangeSelection(selection);
}

// The grid's own changes: the drag and range work, refused before they start when the grid is not editable.
void CSymbolsWnd::ChangeSelection(const QBitArray& selection) {
  if (selection == m_selection) return;
  QBitArray sized = selection;
  // Keeps one bit for each character, since painting and key handling test bits by position
  // without checking the size.
  sized.resize(Length());
  // With nothing selected there is no run to extend. Callers that want to keep the anchor save it
  // and put it back after this call.
  if (sized.count(true) == 0) m_rangeAnchor = -1;
  m_selection = sized;
  update();
  // Comes last because the owner may read GetSelection from inside the notification.
  OnSelectionChanged();
}

void CSymbolsWnd::ToggleChar(int position) {
  if (position < 0 || position >= Length() || !m_editable) return;
  // The change is made in a copy, so that ChangeSelection can see a difference and report it.
  QBitArray selection = m_selection;
  selection.toggleBit(position);
  ChangeSelection(selection);
}

void CSymbolsWnd::Beep() { QApplication::beep(); }

// ---------------------------------------------------------------------------------------------- keyboard

void CSymbolsWnd::keyPressEvent(QKeyEvent* event) {
  // Qt may merge repeated key presses into one event; the count makes each of them take effect.
  const int n = std::max(1, event->count());
  const int current = HasChar(m_cursorRow, m_cursorColumn) ? Position(m_cursorRow, m_cursorColumn) : -1;
  switch (event->key()) {
  case Qt::Key_Escape:
    if (!m_dragging) {
      // Without a drag to cancel, Escape is passed on to the parent, where a dialog can use it.
      event->ignore();
      return;
    }
    EndDrag();
    break;
  case Qt::Key_Space:
    if (current < 0)
      Beep();
    else if (n % 2 == 1) {
      // An odd number of presses equals one toggle, and an even number cancels out.
      if (m_editable)
        ToggleChar(current);
      else
        Beep();
    }
    break;
  case Qt::Key_PageUp:
    MoveCursor(m_cursorRow - m_rows * n, m_cursorColumn, false);
    break;
  case Qt::Key_PageDown:
    MoveCursor(m_cursorRow + m_rows * n, m_cursorColumn, false);
    break;
  case Qt::Key_End:
    MoveCursor(std::max(m_rows, m_totalRows) - 1, m_columns - 1, false);
    break;
  case Qt::Key_Home:
    MoveCursor(0, 0, false);
    break;
  case Qt::Key_Left:
    // The cursor does not wrap at the end of a row: column -1 holds no character, so MoveCursor
    // leaves it in place.
    MoveCursor(m_cursorRow, m_cursorColumn - n, false);
    break;
  case Qt::Key_Right:
    MoveCursor(m_cursorRow, m_cursorColumn + n, false);
    break;
  case Qt::Key_Up:
    MoveCursor(m_cursorRow - n, m_cursorColumn, false);
    break;
  case Qt::Key_Down:
    MoveCursor(m_cursorRow + n, m_cursorColumn, false);
    break;
  case Qt::Key_Insert:
    // Insert only selects and Delete only deselects; when the character already has that state,
    // the key is refused with a beep.
    if (current >= 0 && m_editable && !m_selection.testBit(current))
      ToggleChar(current);
    else
      Beep();
    break;
  case Qt::Key_Delete:
    if (current >= 0 && m_editable && m_selection.testBit(current))
      ToggleChar(current);
    else
      Beep();
    break;
  default:
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------------------------- mouse

void CSymbolsWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  PressAt(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
}

// Qt sends a double click in place of the second press, so two quick clicks toggle twice.
void CSymbolsWnd::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CSymbolsWnd::PressAt(QPoint point, bool shift) {
  const int row = RowAt(point.y());
  const int column = ColumnAt(point.x());
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return;
  activateWindow();
  setFocus(Qt::MouseFocusReason);
  MoveCursor(m_firstRow + row, column, false);
  const int position = PositionAt(point);
  // The cursor and focus have already moved by now: a grid that is not editable can still be
  // browsed, and only the selection is refused.
  if (position < 0 || !m_editable) {
    Beep();
    return;
  }
  if (shift) {
    SelectRange(position);
    return;
  }
  // The pressed character sets the direction: starting on a selected one makes the whole drag
  // deselect.
  m_dragMode = !m_selection.testBit(position);
  m_dragStartSelection = m_selection;
  // The start includes the rows scrolled away, so it stays on its cell while the grid scrolls.
  // With height 200, 10 rows and first row 5, y = 30 is stored as 130, which is absolute row 6.
  m_dragStart = QPoint(point.x(), point.y() + m_gridHeight * m_firstRow / m_rows);
  m_band = {};
  ApplyDrag(point);
  // The owner is notified inside ApplyDrag and may set another selection there, so the drag starts
  // only if the pressed character really took the new state.
  if (m_selection.testBit(position) == m_dragMode) m_dragging = true;
}

void CSymbolsWnd::SelectRange(int position) {
  if (position < 0 || position >= Length()) Qel::GenerateInternalError();
  QBitArray selection = m_selection;
  if (m_rangeAnchor < 0) {
    selection.setBit(position);
    m_rangeAnchor = position;
  } else {
    // The run takes the state of the anchor and follows string order, not a rectangle: with 5
    // selected as anchor, a Shift-click on 9 selects 5 to 9. The anchor then moves to 9 for the
    // next run.
    const bool state = m_selection.testBit(m_rangeAnchor);
    const int from = std::min(m_rangeAnchor, position);
    const int to = std::max(m_rangeAnchor, position);
    for (int p = from; p <= to; ++p) selection.setBit(p, state);
    m_rangeAnchor = position;
  }
  const int anchor = m_rangeAnchor;
  ChangeSelection(selection);
  // An emptied selection forgets the anchor; the run just chosen keeps it.
  m_rangeAnchor = anchor;
  m_dragAnchor = m_rangeAnchor;
  m_dragStartSelection = m_selection;
}

void CSymbolsWnd::ApplyDrag(QPoint point) {
  const int scrolled = m_gridHeight * m_firstRow / m_rows;
  // Back to client coordinates, because the band is drawn there and the grid may have scrolled
  // since the press.
  const QPoint start(m_dragStart.x(), m_dragStart.y() - scrolled);
  m_band = QRect(start, point).normalized();
  update();
  const int startRow = FloorDiv(m_rows * m_dragStart.y(), m_gridHeight);
  const int startColumn = ColumnAt(m_dragStart.x());
  m_dragAnchor = HasChar(startRow, startColumn) ? Position(startRow, startColumn) : -1;
  const int endRow = m_firstRow + RowAt(point.y());
  const int endColumn = ColumnAt(point.x());
  // Each step starts again from the selection before the drag, so cells that the band leaves get
  // their old state back. A band from row 2, column 6 to row 4, column 3 changes columns 3 to 6 in
  // rows 2 to 4.
  QBitArray selection = m_dragStartSelection;
  selection.resize(Length());
  // The pointer may be outside the grid during a drag, so the rows and columns are cut to those
  // that exist.
  const int rowFrom = std::max(0, std::min(startRow, endRow));
  const int rowTo = std::min(m_totalRows - 1, std::max(startRow, endRow));
  const int columnFrom = std::max(0, std::min(startColumn, endColumn));
  const int columnTo = std::min(m_columns - 1, std::max(startColumn, endColumn));
  for (int row = rowFrom; row <= rowTo; ++row)
    for (int column = columnFrom; column <= columnTo; ++column)
      if (HasChar(row, column)) selection.setBit(Position(row, column), m_dragMode);
  ChangeSelection(selection);
}

void CSymbolsWnd::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint point = event->position().toPoint();
  m_lastPointer = point;
  const int row = RowAt(point.y());
  const int column = ColumnAt(point.x());
  const bool overCell = row >= 0 && row < m_rows && column >= 0 && column < m_columns;
  // Comes before ApplyDrag because in a drag the row may be outside the visible ones; MoveCursor
  // then scrolls, and the band has to be worked out with the new first row.
  if (overCell || m_dragging) MoveCursor(m_firstRow + row, column, false);
  if (!m_dragging) return;
  if (!(event->buttons() & Qt::LeftButton)) {
    // The button is up although no release was handled; the drag is cancelled and its changes
    // undone.
    EndDrag();
    return;
  }
  ApplyDrag(point);
  // Outside the cells the grid keeps scrolling towards the pointer while the button is held.
  if (!overCell) QTimer::singleShot(50, this, &CSymbolsWnd::AutoScroll);
}

// Repeats the last move from a timer. mouseMoveEvent starts the next timer itself, so the chain
// ends once the pointer is over a cell, the drag is over or the button is up.
void CSymbolsWnd::AutoScroll() {
  if (!m_dragging || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
  QMouseEvent move(QEvent::MouseMove, QPointF(m_lastPointer), mapToGlobal(QPointF(m_lastPointer)), Qt::NoButton,
                   QApplication::mouseButtons(), QApplication::keyboardModifiers());
  mouseMoveEvent(&move);
}

void CSymbolsWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  CommitDrag();
}

void CSymbolsWnd::CommitDrag() {
  if (!m_dragging) return;
  // EndDrag restores this copy, so making it equal to the current selection first is what keeps
  // the result of the drag.
  m_dragStartSelection = m_selection;
  m_rangeAnchor = m_dragAnchor;
  EndDrag();
}

void CSymbolsWnd::EndDrag() {
  if (m_dragging) {
    // Cleared before the selection changes, so an owner notified from there already sees the drag
    // as over.
    m_dragging = false;
    // Restoring an empty selection would reset the anchor, so it is saved across the call.
    const int anchor = m_rangeAnchor;
    ChangeSelection(m_dragStartSelection);
    m_rangeAnchor = anchor;
  }
  m_band = {};
  m_dragStartSelection.clear();
  m_dragAnchor = m_rangeAnchor;
  update();
}

void CSymbolsWnd::wheelEvent(QWheelEvent* event) {
  if (!isEnabled() || (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) return;
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  const int lines = QApplication::wheelScrollLines();
  if (lines < 0) {
    ScrollBy(delta > 0 ? -m_rows : m_rows);
    return;
  }
  // One wheel notch is 120 units and a positive delta means up: -120 at 3 lines gives 3 rows down.
  // A single event moves by at most one page.
  int rows = int((qint64(-delta) * lines) / 120);
  rows = std::clamp(rows, -m_rows, m_rows);
  ScrollBy(rows);
  event->accept();
}

void CSymbolsWnd::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void CSymbolsWnd::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Losing the focus during a drag cancels it and restores the earlier selection.
  EndDrag();
}

void CSymbolsWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) EndDrag();
}

// ---------------------------------------------------------------------------------------------- painting

void CSymbolsWnd::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(QRect(0, 0, m_gridWidth + 1, m_gridHeight + 1), colours.color(QPalette::Base));
  painter.setPen(colours.color(QPalette::Mid));
  for (int column = 0; column <= m_columns; ++column) {
    const int x = m_gridWidth * column / m_columns;
    painter.drawLine(x, 0, x, m_gridHeight);
  }
  for (int row = 0; row <= m_rows; ++row) {
    const int y = m_gridHeight * row / m_rows;
    painter.drawLine(0, y, m_gridWidth, y);
  }
  painter.setFont(m_font);
  for (int row = 0; row < m_rows; ++row)
    for (int column = 0; column < m_columns; ++column) {
      const QRect cell = CellRect(row, column);
      if (!cell.intersects(event->rect())) continue;
      const int absolute = m_firstRow + row;
      if (!HasChar(absolute, column)) {
        painter.fillRect(cell, colours.color(QPalette::Base));
        continue;
      }
      const int position = Position(absolute, column);
      const bool selected = m_selection.testBit(position);
      painter.fillRect(cell, colours.color(selected ? QPalette::Highlight : QPalette::Base));
      painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter.save();
      // The clip keeps a wide glyph inside its cell, and the restore below removes it before the
      // next cell.
      painter.setClipRect(cell);
      const QRect text(cell.left(), cell.top() + (cell.height() - m_textHeight - 1) / 2, cell.width(), m_textHeight);
      painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString(m_characters->at(position)));
      painter.restore();
    }
  // While dragging, the band takes the place of the focus frame. CellRect is empty when the cursor
  // is scrolled out of view, and then no frame is drawn.
  if (hasFocus() && !m_dragging) {
    const QRect cursor = CellRect(m_cursorRow - m_firstRow, m_cursorColumn);
    if (!cursor.isEmpty()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = cursor.adjusted(1, 1, -1, -1);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
  }
  if (!m_band.isEmpty()) {
    painter.setClipRect(QRect(0, 0, m_gridWidth + 1, m_gridHeight + 1));
    // Combining white with the pixels by exclusive or inverts them, so the band shows on plain and
    // on selected cells.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_band);
  }
}
