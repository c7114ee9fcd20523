#pragma once
// The header above the rows of a table in the document form. It owns the widths of the table's columns: it fits
// them to the cells on a grid of 12 units (at most 360), lets the operator drag the splitter between two captions,
// and remembers a dragged width for that column (unscaled) until the program ends, across tables, documents and
// zooms. It paints the captions as raised cells.

#include "DocumentEditor/ControlWindow.h"
#include "QelContainers.h"

#include <QPointer>

class CTableFieldControl;
class CFieldControl;

class CTableControlHeader : public CControlWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CTableControlHeader(CTableFieldControl* table);
  ~CTableControlHeader() override;

  void SetColumnsDirty() { m_columnsDirty = true; }
  bool AreColumnsDirty() const { return m_columnsDirty; }
  void UpdateColumnWidths();
  int GetColumnCount() const { return int(m_columnWidths.size()); }
  // Reading a width while the widths are out of date is an internal error.
  int GetColumnWidth(int column) const;
  Qel::CSize GetHeaderSize();
  // The first pixel after column i's grid line; 0 before the first column.
  int GetSplitterX(int column) const;
  int GetCaptionHeight();
  // The column whose right splitter lies under the point, or -1.
  int HitTestSplitter(Qel::CPoint point);
  int GetColumnNodeIndex(int column) const;
  int GetDragColumn() const { return m_dragColumn; }
  int GetDragLineX() const { return m_dragLineX; }

  // The remembered width of a column of this key (unscaled), or -1.
  static int GetRememberedWidth(const Qel::CUnicodeString& key);
  static void ForgetRememberedWidths();
  // The key a column is remembered by: its definition node's identity.
  static Qel::CUnicodeString ColumnKey(CFieldControl* cell);

  void BeginDrag(Qel::CPoint point);
  void MoveDrag(Qel::CPoint point);
  void FinishDrag(Qel::CPoint point);
  void CancelDrag();

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnCancelMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnCaptureChanged(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);

private:
  int Scaled(int value) const;
  void UpdateDragLine(Qel::CPoint point);
  // The feedback line is a one-pixel strip over the parent window; showing it twice hides it again.
  void DrawDragLine();
  Wex::HFONT CreateCaptionFont() const;

  CTableFieldControl* m_table;
  Qel::CArray<int> m_columnWidths;
  bool m_columnsDirty = true;
  int m_dragColumn = -1;
  int m_dragStartX = -1;
  int m_dragLineX = -1;
  QPointer<QWidget> m_dragLine;
};
