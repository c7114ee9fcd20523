#pragma once
// The report-style list view: rows with item data, indentation, states and sub-item texts under a header of
// columns, drawn by the list or by its owner row by row. It keeps the list view's rules: its own Shift/Ctrl
// selection, LVN_ITEMCHANGING before (the owner may refuse) and LVN_ITEMCHANGED after every state change, label
// editing through an edit control that can be subclassed, and notifications to the parent. The header's
// gestures reach the list itself as the header control's notifications (HDN_BEGINTRACK, HDN_TRACK,
// HDN_ENDTRACK, HDN_ITEMCHANGING, HDN_ITEMCHANGED, HDN_ITEMCLICK, HDN_DIVIDERDBLCLICK, HDN_BEGINDRAG,
// HDN_ENDDRAG, NM_RCLICK). Painting and hit tests touch the visible rows only.

#include "WexGdi.h"
#include "WexWindow.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QHeaderView;
class QLineEdit;

namespace Wex {

// ---- styles
enum : DWORD {
  LVS_REPORT = 0x0001,
  LVS_SINGLESEL = 0x0004,
  LVS_SHOWSELALWAYS = 0x0008,
  LVS_SHAREIMAGELISTS = 0x0040,
  LVS_EDITLABELS = 0x0200,
  LVS_OWNERDRAWFIXED = 0x0400,
  LVS_NOSCROLL = 0x2000,
  LVS_NOCOLUMNHEADER = 0x4000,
};
enum : DWORD {
  LVS_EX_GRIDLINES = 0x1,
  LVS_EX_CHECKBOXES = 0x4,
  LVS_EX_FULLROWSELECT = 0x20,
  LVS_EX_LABELTIP = 0x4000,
};
// ---- item fields, states and searches
enum : UINT { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8, LVIF_INDENT = 0x10 };
enum : UINT {
  LVIS_FOCUSED = 0x1,
  LVIS_SELECTED = 0x2,
  LVIS_CUT = 0x4,
  LVIS_DROPHILITED = 0x8,
  LVIS_STATEIMAGEMASK = 0xF000,
};
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
enum : UINT { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2, LVNI_BELOW = 0x200 };
enum : int { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };
enum : UINT {
  LVHT_NOWHERE = 0x1,
  LVHT_ONITEMICON = 0x2,
  LVHT_ONITEMLABEL = 0x4,
  LVHT_ONITEMSTATEICON = 0x8,
  LVHT_ONITEM = 0xE,
  LVHT_ABOVE = 0x8,
  LVHT_BELOW = 0x10
};
enum : int { LVCFMT_LEFT = 0x0, LVCFMT_RIGHT = 0x1, LVCFMT_CENTER = 0x2 };
enum : UINT { LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8, LVCF_ORDER = 0x20 };
enum : int { LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2 };
enum : int { HDF_SORTDOWN = 0x200, HDF_SORTUP = 0x400 };
enum : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8
};

// ---- notifications
constexpr UINT LVN_ITEMCHANGING = UINT(-100), LVN_ITEMCHANGED = UINT(-101), LVN_INSERTITEM = UINT(-102),
               LVN_DELETEITEM = UINT(-103), LVN_DELETEALLITEMS = UINT(-104), LVN_COLUMNCLICK = UINT(-108),
               LVN_BEGINDRAG = UINT(-109), LVN_BEGINRDRAG = UINT(-111), LVN_KEYDOWN = UINT(-155),
               LVN_BEGINLABELEDIT = UINT(-175), LVN_ENDLABELEDIT = UINT(-176);
constexpr UINT HDN_ITEMCHANGING = UINT(-320), HDN_ITEMCHANGED = UINT(-321), HDN_ITEMCLICK = UINT(-322),
               HDN_DIVIDERDBLCLICK = UINT(-325), HDN_BEGINTRACK = UINT(-326), HDN_ENDTRACK = UINT(-327),
               HDN_TRACK = UINT(-328), HDN_BEGINDRAG = UINT(-310), HDN_ENDDRAG = UINT(-311);

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  Qel::CPoint ptAction;
  LPARAM lParam = 0;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

// The label edit's notifications: pszText is null when the edit was cancelled. The answer to
// LVN_ENDLABELEDIT: non-zero accepts the text, -1 keeps the edit open for a correction.
struct NMLVDISPINFO {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  LPARAM lParam = 0;
  const Qel::CUnicodeString* pszText = nullptr;
};

struct NMHEADER {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;
};

struct LVHITTESTINFO {
  Qel::CPoint pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

enum : UINT { ODT_LISTVIEW = 102 };

class CListCtrl;

// The list's widget: a scroll area whose viewport shows the rows under a header.
class CListCtrlWidget : public QAbstractScrollArea {
  Q_OBJECT
public:
  CListCtrlWidget(CListCtrl* list, QWidget* parent);
  QHeaderView* Header() const { return m_header; }
  void DetachList() { m_list = nullptr; }

protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;

private:
  friend class CListCtrl;
  CListCtrl* m_list;
  QHeaderView* m_header;
};

class CListCtrl : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CListCtrl();
  ~CListCtrl() override;

  using TCompare = std::function<int(LPARAM, LPARAM, LPARAM)>;

  // ---- styles of the list itself
  DWORD GetExtendedStyle() const { return m_exStyle; }
  DWORD SetExtendedStyle(DWORD style);

  // ---- columns (index = column number; order = where the header shows it)
  int InsertColumn(int column, const Qel::CUnicodeString& heading, int format = LVCFMT_LEFT, int width = -1,
                   int subItem = -1);
  bool DeleteColumn(int column);
  int GetColumnCount() const { return int(m_columns.size()); }
  int GetColumnWidth(int column) const;
  bool SetColumnWidth(int column, int width);
  int GetColumnFormat(int column) const;
  // Alignment bits and the header's sort marks (HDF_SORTUP, HDF_SORTDOWN).
  bool SetColumnFormat(int column, int format);
  Qel::CUnicodeString GetColumnText(int column) const;
  bool SetColumnText(int column, const Qel::CUnicodeString& text);
  int GetColumnSubItem(int column) const;
  int GetColumnOrder(int column) const;
  std::vector<int> GetColumnOrderArray() const;
  bool SetColumnOrderArray(const std::vector<int>& order);
  QHeaderView* GetHeaderCtrl() const;

  // ---- rows
  int GetItemCount() const { return int(m_rows.size()); }
  int InsertItem(int row, const Qel::CUnicodeString& text, LPARAM data = 0, int indent = 0);
  bool DeleteItem(int row);
  bool DeleteAllItems();
  Qel::CUnicodeString GetItemText(int row, int subItem) const;
  bool SetItemText(int row, int subItem, const Qel::CUnicodeString& text);
  LPARAM GetItemData(int row) const;
  bool SetItemData(int row, LPARAM data);
  int GetItemIndent(int row) const;
  bool SetItemIndent(int row, int indent);
  int GetItemImage(int row) const;
  bool SetItemImage(int row, int image);
  UINT GetItemState(int row, UINT mask) const;
  // Row -1 changes every row. Each row whose state changes is reported with LVN_ITEMCHANGED.
  bool SetItemState(int row, UINT state, UINT mask);
  bool GetCheck(int row) const;
  bool SetCheck(int row, bool check = true);
  int GetNextItem(int start, UINT flags) const;
  int GetSelectedCount() const { return m_selectedCount; }
  int GetSelectionMark() const { return m_selectionMark; }
  int SetSelectionMark(int row);
  // The first row whose item data is data, -1 when none.
  int FindItemByData(LPARAM data, int start = -1) const;

  // ---- geometry (client coordinates: the header occupies the top of the client area)
  int GetRowHeight() const;
  int GetHeaderHeight() const;
  Qel::CRect GetListClientRect() const;
  bool GetItemRect(int row, Qel::CRect* rect, int code) const;
  bool GetSubItemRect(int row, int subItem, int code, Qel::CRect* rect) const;
  int HitTest(LVHITTESTINFO* info) const;
  int HitTest(Qel::CPoint point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  bool EnsureVisible(int row, bool partialOk);
  // Scrolls by pixels; vertical scrolling goes by whole rows.
  bool Scroll(Qel::CSize size);
  // Horizontal position in pixels, vertical in rows.
  int GetScrollPos(int bar) const;
  int GetScrollLimit(int bar) const;
  int GetScrollPage(int bar) const;
  bool RedrawItems(int first, int last);

  // ---- sorting: compare gets the item data of two rows (SortItems) or their indexes (SortItemsEx)
  bool SortItems(const TCompare& compare, LPARAM data);
  bool SortItemsEx(const TCompare& compare, LPARAM data);
  // Puts the rows into an order known beforehand: order[i] is the present row that becomes row i. False, and
  // nothing moved, when order is not a permutation of the rows.
  bool ReorderItems(const std::vector<int>& order);

  // ---- label editing
  CWindow* EditLabel(int row);
  HWND GetEditControl() const;
  // Ends the open edit as cancelled.
  void CancelEditLabel();
  int GetEditRow() const { return m_editRow; }

  // ---- images
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const { return kind == LVSIL_SMALL ? m_smallImages : nullptr; }

  // ---- owner drawing
  virtual void DrawItem(DRAWITEMSTRUCT* draw);
  // Drawn over the rows at the end of every paint (client coordinates), for marks that span rows.
  virtual void DrawOverRows(CDC& dc) {}

  // Scrolls by scroll-bar codes (SB_*, -1 for none) count times; answers whether a position changed.
  virtual bool OnScroll(int horzCode, int vertCode, int count);

  // The list's own behaviour for a message its map leaves alone.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The number of rows the last paint drew (what painting a page costs).
  int GetLastPaintedRowCount() const { return m_lastPainted; }

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  void OnAttach() override;
  // The rows' area took a new size: the window's own, or a scroll bar came or went. Runs before the scroll bars'
  // ranges are worked out again, so a list that fits a column to the area refits it here.
  virtual void OnRowsAreaResized() {}
  LRESULT SendListNotify(NMHDR* header);
  // Header notifications reach the list itself, as the header control's parent.
  LRESULT SendHeaderNotify(UINT code, int item);

private:
  friend class CListCtrlWidget;
  class CHeaderFilter;
  struct CRow {
    std::vector<Qel::CUnicodeString> texts;
    LPARAM data = 0;
    int indent = 0;
    int image = -1;
    UINT state = 0;
  };
  struct CColumn {
    Qel::CUnicodeString text;
    int format = LVCFMT_LEFT;
    int subItem = 0;
  };

  CListCtrlWidget* Widget() const;
  bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }
  void ApplyStyle() const;
  void UpdateScrollBars() const;
  void Paint(QPaintEvent* event);
  void DrawRowDefault(CDC& dc, int row, const Qel::CRect& bounds);
  void ChangeState(int row, UINT state, UINT mask, Qel::CPoint action = {});
  void SelectOnly(int row);
  void SelectRange(int from, int to, bool keepOthers);
  void MoveFocusTo(int row, bool shift, bool ctrl);
  void OnButtonDown(UINT message, WPARAM flags, Qel::CPoint point);
  void OnMouseMove(WPARAM flags, Qel::CPoint point);
  void OnButtonUp(UINT message, WPARAM flags, Qel::CPoint point);
  void OnKeyDown(int key);
  void OnWheel(int delta);
  void FinishEdit(bool commit);
  // Puts the open label edit over its label, asking the edit's window (SetWindowPos).
  void PlaceLabelEdit();
  void InvalidateRow(int row);
  int ColumnLeft(int column) const;
  void SortRows(const std::function<bool(int, int)>& less);
  void ApplyOrder(const std::vector<int>& order);
  Qel::CPoint ClientPoint(QWidget* from, QPoint p) const;

  QPointer<QObject> m_headerFilter;
  // The widget outlives a destroyed window's handle: it must forget this object when the object goes.
  QPointer<CListCtrlWidget> m_widget;
  std::vector<CRow> m_rows;
  std::vector<CColumn> m_columns;
  DWORD m_exStyle = 0;
  int m_selectedCount = 0;
  int m_selectionMark = -1;
  int m_focused = -1;
  CImageList* m_smallImages = nullptr;
  int m_editRow = -1;
  std::unique_ptr<CWindow> m_edit;
  QLineEdit* m_editWidget = nullptr;
  bool m_ending = false;
  int m_lastPainted = 0;
  // A button press that may become a drag.
  UINT m_pressButton = 0;
  Qel::CPoint m_pressPoint;
  int m_pressRow = -1;
  bool m_pressDragged = false;
};

}  // namespace Wex
