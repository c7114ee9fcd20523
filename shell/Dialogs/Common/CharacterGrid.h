#pragma once
// A grid that shows a string cell by cell, a fixed number of columns wide and rows high, with a scroll bar for
// the rest, and lets the user choose any of its characters: by keyboard, clicks, Shift-clicks for runs and a band
// dragged over cells. What the characters mean is its owner's business: it hears of them through the virtual
// operations.

#include "QelString.h"
#include "WexWindow.h"

#include <QBitArray>
#include <QFont>
#include <QRect>
#include <QWidget>

class QScrollBar;

class CSymbolsWnd : public QWidget {
  Q_OBJECT
public:
  // size: columns and visible rows. characters: shown, owned by the creator and unchanged while shown.
  CSymbolsWnd(QSize size, const QString* characters, bool editable, QWidget* parent = nullptr);

  // Takes the place of the dialog's control as its window.
  virtual void CreateInPlaceholder(Wex::UINT id, Wex::CWindow* parentDialog);
  virtual void OnCurrentCharChanged(QChar) {}
  virtual void OnSelectionChanged() {}
  virtual void OnScrolled() {}
  virtual QString GetCharDescription(QChar ch) const;

  // With a face and a size in points, that font no taller than a cell allows; otherwise the default GUI font.
  void SetFont(const QString& face, int points);
  const QBitArray& GetSelection() const { return m_selection; }
  void SetSelection(const QBitArray& selection);
  void SetEditable(bool editable) { m_editable = editable; }
  bool IsEditable() const { return m_editable; }
  // row: absolute. A cell without a character moves nothing.
  void MoveCursor(int row, int column, bool rowToTop);
  int GetCursorRow() const { return m_cursorRow; }
  int GetCursorColumn() const { return m_cursorColumn; }
  // The character of the first visible cell; the string's last one when the last row is visible, else the
  // character of the last visible cell.
  QChar GetFirstVisibleChar() const;
  QChar GetLastVisibleChar() const;
  int GetFirstVisibleRow() const { return m_firstRow; }
  int GetTotalRows() const { return m_totalRows; }
  void ScrollBy(int rows);
  QScrollBar* GetScrollBar() const { return m_scrollBar; }
  bool IsDragging() const { return m_dragging; }

  // Cell geometry in client coordinates; an empty rectangle for a row outside the visible ones.
  QRect CellRect(int visibleRow, int column) const;
  // The position shown at a client point, -1 for none.
  int PositionAt(QPoint point) const;

protected:
  // A refused action: the system's warning sound.
  virtual void Beep();
  void ToggleChar(int position);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  int Length() const { return m_characters ? int(m_characters->size()) : 0; }
  bool HasChar(int row, int column) const;
  int Position(int row, int column) const { return row * m_columns + column; }
  // Floor division, for points above or left of the cell area.
  static int FloorDiv(int a, int b);
  int RowAt(int y) const { return FloorDiv(m_rows * y, m_gridHeight); }
  int ColumnAt(int x) const { return FloorDiv(m_columns * x, m_gridWidth); }
  void UpdateGeometry();
  void UpdateScrollBar();
  void SetScrollPosition(int row);
  void ChangeSelection(const QBitArray& selection);
  void PressAt(QPoint point, bool shift);
  void SelectRange(int position);
  void ApplyDrag(QPoint point);
  void CommitDrag();
  void EndDrag();
  void AutoScroll();

  const QString* m_characters;
  int m_columns;
  int m_rows;
  bool m_editable;
  QBitArray m_selection;
  int m_cursorRow = 0;
  int m_cursorColumn = 0;
  QFont m_font;
  int m_textHeight = 20;
  int m_totalRows = 1;
  int m_firstRow = 0;
  int m_gridWidth = 1;
  int m_gridHeight = 1;
  QScrollBar* m_scrollBar = nullptr;
  int m_rangeAnchor = -1;
  int m_dragAnchor = -1;
  bool m_dragMode = false;
  bool m_dragging = false;
  QBitArray m_dragStartSelection;
  QPoint m_dragStart;
  QPoint m_lastPointer;
  QRect m_band;
};
