/*
 * Implements a report-style list: the list object holds rows, columns and selection, and a Qt
 * scroll area with a header view shows them. Mouse input on the viewport becomes window messages
 * in list coordinates and ends in DefWindowProc, where key presses arrive directly. Later changes
 * to a row's state pass through ChangeState, which asks the owner first and reports afterwards.
 * Vertical scroll positions count rows and horizontal ones pixels; list coordinates include the
 * header strip, while viewport coordinates start below it. The row indices kept for focus,
 * selection mark and label edit must follow whenever rows are inserted, deleted or reordered.
 */
#include "WexListCtrl.h"

#include "WexInternal.h"

#include "QelError.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <numeric>

namespace Wex {

namespace {

// Used when InsertColumn is given a negative width.
constexpr int kDefaultColumnWidth = 100;
// The place kept for a check box before the label of column 0. DrawRowDefault puts a 13 pixel box
// 2 pixels into it, which leaves 3 pixels before what follows.
constexpr int kCheckBoxWidth = 18;
// Taken from both sides of a cell before its text is drawn, so a cell 100 pixels wide leaves 92
// for text.
constexpr int kTextMargin = 4;

// GetKeyState sets the top bit of its signed 16-bit result while the key is down, so a pressed key
// reads as negative.
bool KeyDown(int vk) { return GetKeyState(vk) < 0; }

// The edit of a label: Enter commits and Escape cancels through the list.
class CLabelEdit : public QLineEdit {
public:
  // The callback gets true to commit and false to cancel. It is called from inside the edit's own
  // event handlers, so whoever implements it must not delete the edit before those have returned.
  CLabelEdit(QWidget* parent, std::function<void(bool)> finish) : QLineEdit(parent), m_finish(std::move(finish)) {
    // In a dialog too, Enter and Escape end the edit and go no further: not to the default button, not to Cancel.
    setProperty("wexWantAllKeys", true);
  }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return m_finish(true);
    if (e->key() == Qt::Key_Escape) return m_finish(false);
    QLineEdit::keyPressEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    // Losing the keyboard commits the text. A popup such as the edit's own context menu takes the
    // focus only for a while and must not end the edit. When FinishEdit itself hides the edit,
    // this call finds no edit in progress and does nothing.
    if (e->reason() != Qt::PopupFocusReason) m_finish(true);
  }

private:
  std::function<void(bool)> m_finish;
};

// The section whose divider lies under x (header viewport coordinates), found as the header itself finds it
// when a press there starts resizing; -1 when there is none.
int DividerAt(const QHeaderView* header, int x) {
  const int visual = header->visualIndexAt(x);
  if (visual == -1) return -1;
  const int logical = header->logicalIndex(visual);
  // This position already allows for the header's scroll offset, so it can be compared with x
  // directly.
  const int left = header->sectionViewportPosition(logical);
  const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
  int section = -1;
  // A divider can be gripped from both sides. With a grip of 4 and a section from 100 to 200, x =
  // 102 belongs to the section before it, x = 198 to this section, and x = 150 to neither.
  if (x < left + grip) {
    // Hidden sections have no divider to grip, so the search goes left to the nearest visible one.
    // It finds none when everything to the left is hidden or this is the first section.
    for (int v = visual - 1; v >= 0 && section == -1; --v)
      if (!header->isSectionHidden(header->logicalIndex(v))) section = header->logicalIndex(v);
  } else if (x > left + header->sectionSize(logical) - grip) {
    section = logical;
  }
  return section != -1 && header->sectionResizeMode(section) == QHeaderView::Interactive ? section : -1;
}

}  // namespace

// ---- the header's gestures as the header control's notifications; an answer other than 0 stops the gesture

class CListCtrl::CHeaderFilter : public QObject {
public:
  explicit CHeaderFilter(CListCtrl* list) : m_list(list) {}

  // Returning true swallows the event, so the header never starts or continues its own gesture;
  // false lets it work as usual. A left press decides between resizing and a possible move, and
  // the later moves and the release follow the state it leaves.
  bool eventFilter(QObject*, QEvent* e) override {
    QHeaderView* header = m_list->GetHeaderCtrl();
    if (!header) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      const QPoint at = m->position().toPoint();
      // Every left press starts from a clean state, so a gesture whose release never came here
      // cannot affect the next one.
      m_tracking = m_pressed = -1;
      m_dragging = m_dragRefused = false;
      if (const int divider = DividerAt(header, at.x()); divider != -1) {
        // On a refusal both m_tracking and m_pressed are still -1, so the moves and the release
        // that follow report nothing.
        if (m_list->SendHeaderNotify(HDN_BEGINTRACK, divider) != 0) return true;
        m_tracking = divider;
        return false;
      }
      m_pressed = header->logicalIndexAt(at.x());
      m_pressPoint = at;
      return false;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (!(m->buttons() & Qt::LeftButton)) return false;
      if (m_tracking != -1) {
        m_list->SendHeaderNotify(HDN_TRACK, m_tracking);
        // The answer to HDN_TRACK is ignored. The answer to HDN_ITEMCHANGING decides whether the
        // header sees this move, so a refusal leaves the width as it is but the next move asks
        // again.
        return m_list->SendHeaderNotify(HDN_ITEMCHANGING, m_tracking) != 0;
      }
      if (m_pressed != -1 && !m_dragging && header->sectionsMovable() &&
          (m->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the owner is asked, so HDN_BEGINDRAG is sent once for a press however many
        // moves follow.
        m_dragging = true;
        m_dragRefused = m_list->SendHeaderNotify(HDN_BEGINDRAG, m_pressed) != 0;
      }
      // After a refusal the remaining moves of this press are swallowed too; otherwise the header
      // would begin the drag at the next one.
      return m_dragRefused;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton) {
        // The section is -1 when the click lies beyond the last column.
        m_list->SendHeaderNotify(NM_RCLICK, header->logicalIndexAt(m->position().toPoint().x()));
        return false;
      }
      if (m->button() != Qt::LeftButton) return false;
      m_pressed = -1;
      m_dragging = m_dragRefused = false;
      // The section is cleared before the notification, so a handler that causes further header
      // events finds no resize in progress. The release still goes on to the header, which has to
      // end its own resize.
      if (const int tracked = std::exchange(m_tracking, -1); tracked != -1)
        m_list->SendHeaderNotify(HDN_ENDTRACK, tracked);
      return false;
    }
    default:
      return false;
    }
  }

private:
  // The filter is a child of the header, but the list's destructor deletes it, so this pointer
  // stays good for as long as the filter exists.
  CListCtrl* m_list;
  int m_tracking = -1;  // the section whose divider is being dragged
  int m_pressed = -1;   // the section pressed, which may be dragged to another place
  QPoint m_pressPoint;
  bool m_dragging = false;
  bool m_dragRefused = false;
};

// ---- the widget

CListCtrlWidget::CListCtrlWidget(CListCtrl* list, QWidget* parent) : QAbstractScrollArea(parent), m_list(list) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button pressed are delivered too, so the list gets WM_MOUSEMOVE while the
  // pointer merely hovers.
  viewport()->setMouseTracking(true);
  // Qt does not clear the viewport before a paint, so the painting must cover it all: Paint fills
  // the space below the rows, and DrawRowDefault clears each row up to the right edge.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  m_header = new QHeaderView(Qt::Horizontal, this);
  m_header->setSectionsMovable(true);
  m_header->setSectionsClickable(true);
  m_header->setStretchLastSection(false);
  m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The header takes its sections from the columns of its model. The model has no rows; it holds
  // only headings, while the rows live in the list object.
  m_header->setModel(new QStandardItemModel(0, 0, this));
  // The vertical scroll value is a row index, so one step is one row.
  verticalScrollBar()->setSingleStep(1);
}

bool CListCtrlWidget::event(QEvent* e) {
  // A layout request comes when a child's size hint may have changed, as the header's does with
  // another font. The header's height and the margin kept for it are then worked out again.
  if (e->type() == QEvent::LayoutRequest && m_list) m_list->ApplyStyle();
  return QAbstractScrollArea::event(e);
}

bool CListCtrlWidget::viewportEvent(QEvent* e) {
  // The list object detaches itself when it is destroyed, and the widget may live on for a while
  // as a plain scroll area. The other handlers make the same test.
  if (!m_list) return QAbstractScrollArea::viewportEvent(e);
  switch (e->type()) {
  case QEvent::Paint:
    // The rows are drawn straight from Qt's paint, not through a message: what the owner's drawing raises (a
    // server gone while a row asks it) stops here as it would in any window's paint.
    try {
      m_list->Paint(static_cast<QPaintEvent*>(e));
    } catch (...) {
      Internal::WarnAfterPaint(std::current_exception());
    }
    return true;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel: {
    MSG msg;
    if (!Internal::TranslateInputEvent(viewport(), e, msg)) return false;
    if (e->type() != QEvent::Wheel) {
      // The viewport starts below the header, so its coordinates are moved into those of the whole
      // widget: under a header 24 pixels high, y = 10 in the viewport becomes y = 34. A wheel
      // message keeps the lParam the translation gave it.
      const Qel::CPoint p = m_list->ClientPoint(viewport(), static_cast<QMouseEvent*>(e)->position().toPoint());
      msg.lParam = MAKELPARAM(unsigned(p.x), unsigned(p.y));
    }
    // The focus is taken before the press is sent, so a label edit that has the keyboard commits
    // before the press is matched to a row.
    if (e->type() == QEvent::MouseButtonPress && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    m_list->SendMessage(msg.message, msg.wParam, msg.lParam);
    // The base class does not see these events, so it adds no scrolling of its own to that of
    // OnWheel.
    return true;
  }
  default:
    return QAbstractScrollArea::viewportEvent(e);
  }
}

void CListCtrlWidget::keyPressEvent(QKeyEvent* e) {
  const int vk = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier);
  // A key without a virtual key code is left to Qt.
  if (!m_list || vk == 0) return QAbstractScrollArea::keyPressEvent(e);
  m_list->DefWindowProc(WM_KEYDOWN, WPARAM(vk), 1);
}

void CListCtrlWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  if (!m_list) return;
  // The viewport's resize comes here too (a scroll bar shown or hidden), with its new size already set.
  m_list->OnRowsAreaResized();
  // The page size and the scroll ranges depend on the new viewport size.
  m_list->ApplyStyle();
  // The rows were laid out anew: an open label edit follows its label.
  m_list->PlaceLabelEdit();
}

void CListCtrlWidget::scrollContentsBy(int, int) {
  if (!m_list) return;
  // The header is no part of the scrolled viewport, so its offset is set by hand to keep the
  // headings over their columns.
  m_header->setOffset(horizontalScrollBar()->value());
  // The label edit stays where it was placed while the rows move under it, so scrolling ends it
  // without a commit.
  if (m_list->m_editRow != -1) m_list->CancelEditLabel();
  // The distances passed in are no use for shifting pixels, since the vertical one counts rows;
  // the whole viewport is painted again.
  viewport()->update();
}

// ---- the list

WEX_MESSAGE_MAP(CListCtrl, CWindow, {})

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() {
  // Deleting the filter also cuts the header's signal connections, which use it as their context
  // object. After that the widget is told to forget the list, so later events cannot reach a
  // destroyed object.
  delete m_headerFilter.data();
  if (CListCtrlWidget* w = m_widget.data()) w->DetachList();
}

QWidget* CListCtrl::CreateHandleWidget(QWidget* parent) { return new CListCtrlWidget(this, parent); }

void CListCtrl::OnAttach() {
  CListCtrlWidget* w = Widget();
  QEL_ASSERT(w);
  m_widget = w;
  // The widget may outlive this object (it is deleted later): the filter, and with it every connection of the
  // header to this object, goes with the object.
  auto* gestures = new CHeaderFilter(this);
  gestures->setParent(w->Header());
  m_headerFilter = gestures;
  // A header view is itself a scroll area, so its mouse events arrive at its viewport and not at
  // the header.
  w->Header()->viewport()->installEventFilter(gestures);
  QObject::connect(w->Header(), &QHeaderView::sectionHandleDoubleClicked, gestures,
                   [this](int logical) { SendHeaderNotify(HDN_DIVIDERDBLCLICK, logical); });
  // Qt emits this signal both when the user drags a divider and when code calls resizeSection, so
  // InsertColumn and SetColumnWidth also lead to HDN_ITEMCHANGED.
  QObject::connect(w->Header(), &QHeaderView::sectionResized, gestures, [this](int logical, int, int) {
    NMHEADER n;
    n.hdr.hwndFrom = GetHeaderCtrl();
    n.hdr.code = HDN_ITEMCHANGED;
    n.iItem = logical;
    SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    UpdateScrollBars();
    // The handler of the notification may have destroyed the window, so the widget is looked up
    // again.
    if (Widget()) Widget()->viewport()->update();
  });
  QObject::connect(w->Header(), &QHeaderView::sectionMoved, gestures, [this](int logical, int, int) {
    NMHEADER n;
    n.hdr.hwndFrom = GetHeaderCtrl();
    n.hdr.code = HDN_ENDDRAG;
    n.iItem = logical;
    SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    if (Widget()) Widget()->viewport()->update();
  });
  QObject::connect(w->Header(), &QHeaderView::sectionClicked, gestures, [this](int logical) {
    NMHEADER h;
    h.hdr.hwndFrom = GetHeaderCtrl();
    h.hdr.code = HDN_ITEMCLICK;
    h.iItem = logical;
    // An answer other than 0 to HDN_ITEMCLICK means the click is dealt with, and LVN_COLUMNCLICK
    // is not sent.
    if (SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&h))) return;
    NMLISTVIEW n;
    n.hdr.code = LVN_COLUMNCLICK;
    // The owner is told which sub-item the column shows, not where the column stands: a click on
    // column 2 made for sub-item 5 reports 5.
    n.iSubItem = GetColumnSubItem(logical);
    SendListNotify(&n.hdr);
  });
}

// Header notifications go to the list itself, the header's parent, and not to the list's owner.
// The answer is handed back because for several codes anything but 0 refuses the gesture.
LRESULT CListCtrl::SendHeaderNotify(UINT code, int item) {
  NMHEADER n;
  n.hdr.hwndFrom = GetHeaderCtrl();
  n.hdr.code = code;
  n.iItem = item;
  return SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Null while there is no window, and also when the attached widget is of another class.
CListCtrlWidget* CListCtrl::Widget() const { return qobject_cast<CListCtrlWidget*>(GetSafeHwnd()); }

QHeaderView* CListCtrl::GetHeaderCtrl() const { return Widget() ? Widget()->Header() : nullptr; }

// Fills in the sender, so callers set just the code and the fields of their own notification. The
// handler may delete rows or destroy the window, so whatever the caller knew about them must be
// checked again afterwards.
LRESULT CListCtrl::SendListNotify(NMHDR* header) {
  header->hwndFrom = GetSafeHwnd();
  header->idFrom = GetDlgCtrlID();
  HWND parent = GetNotifyParent(GetSafeHwnd());
  if (parent) return Wex::SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
  // Without a parent window the list's own object answers as the reflection would.
  LRESULT result = 0;
  ReflectMessage(GetSafeHwnd(), WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header), &result);
  return result;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  const DWORD old = m_exStyle;
  // The new style replaces the whole set; no bits are merged with the old ones. Rows that exist
  // already keep the state image they have.
  m_exStyle = style;
  if (Widget()) Widget()->viewport()->update();
  return old;
}

// ---- style and scroll bars

void CListCtrl::ApplyStyle() const {
  CListCtrlWidget* w = Widget();
  if (!w) return;
  const DWORD style = GetStyle();
  const bool header = !(style & LVS_NOCOLUMNHEADER);
  const int headerHeight = header ? w->Header()->sizeHint().height() : 0;
  w->Header()->setVisible(header);
  // The header is placed by hand across the full width, in the strip that the viewport margin
  // below keeps free.
  w->Header()->setGeometry(0, 0, w->width(), headerHeight);
  const Qt::ScrollBarPolicy policy = (style & LVS_NOSCROLL) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  // Both bars are given the same policy here, so testing one of them is enough.
  if (w->verticalScrollBarPolicy() != policy) {
    w->setVerticalScrollBarPolicy(policy);
    w->setHorizontalScrollBarPolicy(policy);
  }
  const_cast<CListCtrlWidget*>(w)->setViewportMargins(0, headerHeight, 0, 0);
  // This comes last because the page size is taken from the viewport's height, which the margin
  // has just changed.
  UpdateScrollBars();
}

void CListCtrl::UpdateScrollBars() const {
  CListCtrlWidget* w = Widget();
  if (!w) return;
  const int page = GetCountPerPage();
  QScrollBar* v = w->verticalScrollBar();
  v->setPageStep(std::max(page, 1));
  // The highest value puts the last row at the bottom of the page: 50 rows with 12 to a page give
  // 0 to 38. Qt pulls the current value back when the range shrinks.
  v->setRange(0, std::max(0, GetItemCount() - page));
  const int width = w->Header()->length();
  QScrollBar* h = w->horizontalScrollBar();
  h->setPageStep(w->viewport()->width());
  h->setSingleStep(std::max(1, w->viewport()->width() / 10));
  // The horizontal range is in pixels: columns 600 wide in a viewport of 400 can be scrolled by
  // 200.
  h->setRange(0, std::max(0, width - w->viewport()->width()));
}

// ---- columns

int CListCtrl::InsertColumn(int column, const Qel::CUnicodeString& heading, int format, int width, int subItem) {
  CListCtrlWidget* w = Widget();
  QEL_ASSERT(w);
  // A position past the end appends: with 3 columns, 99 becomes 3.
  column = std::clamp(column, 0, GetColumnCount());
  CColumn c;
  c.text = heading;
  c.format = format;
  // A negative subItem ties the column to its index at this moment. Columns inserted before it
  // later do not change that number.
  c.subItem = subItem < 0 ? column : subItem;
  // m_columns and the model's columns must stay parallel, since the header's logical index is used
  // as the index into m_columns. This entry goes in first because the header calls below can
  // already send notifications.
  m_columns.insert(m_columns.begin() + column, c);
  QHeaderView* h = w->Header();
  auto* model = static_cast<QStandardItemModel*>(h->model());
  model->insertColumn(column);
  model->setHorizontalHeaderItem(column, new QStandardItem(heading.Q()));
  h->resizeSection(column, width < 0 ? kDefaultColumnWidth : width);
  ApplyStyle();
  w->viewport()->update();
  return column;
}

bool CListCtrl::DeleteColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) return false;
  // The texts of the rows are not touched and the other columns keep their sub-item numbers:
  // deleting the middle one of columns showing 0, 1 and 2 leaves columns showing 0 and 2.
  m_columns.erase(m_columns.begin() + column);
  static_cast<QStandardItemModel*>(GetHeaderCtrl()->model())->removeColumn(column);
  ApplyStyle();
  Widget()->viewport()->update();
  return true;
}

int CListCtrl::GetColumnWidth(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  return GetHeaderCtrl()->sectionSize(column);
}

bool CListCtrl::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= GetColumnCount()) return false;
  // The owner is asked just when the width would really change, with a negative width counted as
  // 0. An answer other than 0 refuses the change.
  if (GetColumnWidth(column) != std::max(width, 0) && SendHeaderNotify(HDN_ITEMCHANGING, column) != 0) return false;
  GetHeaderCtrl()->resizeSection(column, std::max(width, 0));
  UpdateScrollBars();
  PlaceLabelEdit();
  Widget()->viewport()->update();
  return true;
}

int CListCtrl::GetColumnFormat(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  return m_columns[size_t(column)].format;
}

bool CListCtrl::SetColumnFormat(int column, int format) {
  if (column < 0 || column >= GetColumnCount()) return false;
  m_columns[size_t(column)].format = format;
  QHeaderView* h = GetHeaderCtrl();
  // The header shows a single sort arrow while any column may carry a sort flag, so the last
  // flagged one gets it. With no flag left, the arrow is hidden.
  int marked = -1;
  for (int i = 0; i < GetColumnCount(); ++i)
    if (m_columns[size_t(i)].format & (HDF_SORTUP | HDF_SORTDOWN)) marked = i;
  h->setSortIndicatorShown(marked != -1);
  if (marked != -1)
    h->setSortIndicator(marked,
                        (m_columns[size_t(marked)].format & HDF_SORTDOWN) ? Qt::DescendingOrder : Qt::AscendingOrder);
  Widget()->viewport()->update();
  return true;
}

Qel::CUnicodeString CListCtrl::GetColumnText(int column) const {
  if (column < 0 || column >= GetColumnCount()) return {};
  return m_columns[size_t(column)].text;
}

bool CListCtrl::SetColumnText(int column, const Qel::CUnicodeString& text) {
  if (column < 0 || column >= GetColumnCount()) return false;
  m_columns[size_t(column)].text = text;
  static_cast<QStandardItemModel*>(GetHeaderCtrl()->model())->horizontalHeaderItem(column)->setText(text.Q());
  return true;
}

int CListCtrl::GetColumnSubItem(int column) const {
  if (column < 0 || column >= GetColumnCount()) return -1;
  return m_columns[size_t(column)].subItem;
}

// Gives the place, counted from the left, at which the column is shown now; the column's own index
// does not change when the user drags it.
int CListCtrl::GetColumnOrder(int column) const {
  if (column < 0 || column >= GetColumnCount()) return -1;
  return GetHeaderCtrl()->visualIndex(column);
}

std::vector<int> CListCtrl::GetColumnOrderArray() const {
  std::vector<int> order;
  for (int v = 0; v < GetColumnCount(); ++v) order.push_back(GetHeaderCtrl()->logicalIndex(v));
  return order;
}

bool CListCtrl::SetColumnOrderArray(const std::vector<int>& order) {
  if (int(order.size()) != GetColumnCount()) return false;
  QHeaderView* h = GetHeaderCtrl();
  // Without this, each move would emit sectionMoved and reach the owner as HDN_ENDDRAG, as though
  // the user had dragged the column.
  const QSignalBlocker block(h);
  // Places are filled from the left, and a move to place v shifts just the sections from v
  // onwards, so earlier places stay settled. For {2, 0, 1} on columns in their first order, moving
  // column 2 to place 0 already gives the result. The current place is looked up anew at each step
  // because the moves change it.
  for (int v = 0; v < int(order.size()); ++v) h->moveSection(h->visualIndex(order[size_t(v)]), v);
  Widget()->viewport()->update();
  return true;
}

// Measured from the start of the columns, without scrolling; callers subtract the horizontal
// scroll position where they need list coordinates.
int CListCtrl::ColumnLeft(int column) const { return GetHeaderCtrl()->sectionPosition(column); }

// ---- rows

int CListCtrl::InsertItem(int row, const Qel::CUnicodeString& text, LPARAM data, int indent) {
  if (!IsWindow()) return -1;
  row = std::clamp(row, 0, GetItemCount());
  CRow r;
  r.texts.push_back(text);
  r.data = data;
  r.indent = indent;
  // A list with check boxes gives a new row an unchecked one, as the system list does.
  if (m_exStyle & LVS_EX_CHECKBOXES) r.state = INDEXTOSTATEIMAGEMASK(1);
  m_rows.insert(m_rows.begin() + row, std::move(r));
  // Indices at or after the new row move with their rows: the focus on row 4 becomes 5 when a row
  // is inserted at 2. An index of -1 is below any row and stays.
  if (m_selectionMark >= row) ++m_selectionMark;
  if (m_focused >= row) ++m_focused;
  if (m_editRow >= row) ++m_editRow;
  UpdateScrollBars();
  Widget()->viewport()->update();
  // Sent once the row is in place and the kept indices fit again, so the handler can already use
  // the row.
  NMLISTVIEW n;
  n.hdr.code = LVN_INSERTITEM;
  n.iItem = row;
  n.lParam = data;
  SendListNotify(&n.hdr);
  return row;
}

bool CListCtrl::DeleteItem(int row) {
  if (!ValidRow(row)) return false;
  // The edit is ended while its row still exists, since ending it sends a notification about that
  // row.
  if (m_editRow == row) CancelEditLabel();
  // The owner is told before the row goes, so it can still read the row and release what its data
  // refers to.
  NMLISTVIEW n;
  n.hdr.code = LVN_DELETEITEM;
  n.iItem = row;
  n.lParam = m_rows[size_t(row)].data;
  SendListNotify(&n.hdr);
  if (!ValidRow(row)) return false;
  if (m_rows[size_t(row)].state & LVIS_SELECTED) --m_selectedCount;
  m_rows.erase(m_rows.begin() + row);
  // An index on the deleted row becomes -1 and those behind it move down by one; those before it
  // stay. Deleting row 2 turns 5 into 4.
  for (int* index : {&m_selectionMark, &m_focused, &m_editRow}) {
    if (*index == row)
      *index = -1;
    else if (*index > row)
      --*index;
  }
  UpdateScrollBars();
  Widget()->viewport()->update();
  return true;
}

bool CListCtrl::DeleteAllItems() {
  // The rows are then deleted from the last one back, so no other row has to move, and the owner
  // hears of each one through DeleteItem.
  if (m_editRow != -1) CancelEditLabel();
  while (!m_rows.empty()) DeleteItem(GetItemCount() - 1);
  m_selectedCount = 0;
  m_selectionMark = m_focused = -1;
  return true;
}

Qel::CUnicodeString CListCtrl::GetItemText(int row, int subItem) const {
  if (!ValidRow(row) || subItem < 0) return {};
  const auto& texts = m_rows[size_t(row)].texts;
  // A row stores texts only as far as one was set, so a sub-item beyond them reads as empty.
  return size_t(subItem) < texts.size() ? texts[size_t(subItem)] : Qel::CUnicodeString();
}

bool CListCtrl::SetItemText(int row, int subItem, const Qel::CUnicodeString& text) {
  if (!ValidRow(row) || subItem < 0) return false;
  auto& texts = m_rows[size_t(row)].texts;
  // Setting sub-item 3 on a row with one text makes four entries, those between being empty.
  if (texts.size() <= size_t(subItem)) texts.resize(size_t(subItem) + 1);
  texts[size_t(subItem)] = text;
  InvalidateRow(row);
  return true;
}

LPARAM CListCtrl::GetItemData(int row) const { return ValidRow(row) ? m_rows[size_t(row)].data : 0; }

bool CListCtrl::SetItemData(int row, LPARAM data) {
  if (!ValidRow(row)) return false;
  m_rows[size_t(row)].data = data;
  return true;
}

int CListCtrl::GetItemIndent(int row) const { return ValidRow(row) ? m_rows[size_t(row)].indent : 0; }

bool CListCtrl::SetItemIndent(int row, int indent) {
  if (!ValidRow(row)) return false;
  m_rows[size_t(row)].indent = indent;
  InvalidateRow(row);
  return true;
}

int CListCtrl::GetItemImage(int row) const { return ValidRow(row) ? m_rows[size_t(row)].image : -1; }

bool CListCtrl::SetItemImage(int row, int image) {
  if (!ValidRow(row)) return false;
  m_rows[size_t(row)].image = image;
  InvalidateRow(row);
  return true;
}

UINT CListCtrl::GetItemState(int row, UINT mask) const { return ValidRow(row) ? m_rows[size_t(row)].state & mask : 0; }

// A row of -1 means all rows. True says that the row was found, not that the owner agreed to the
// change.
bool CListCtrl::SetItemState(int row, UINT state, UINT mask) {
  if (row == -1) {
    for (int r = 0; r < GetItemCount(); ++r) ChangeState(r, state, mask);
    return true;
  }
  if (!ValidRow(row)) return false;
  ChangeState(row, state, mask);
  return true;
}

void CListCtrl::ChangeState(int row, UINT state, UINT mask, Qel::CPoint action) {
  if (!ValidRow(row)) return;
  const UINT old = m_rows[size_t(row)].state;
  // Bits outside the mask keep their value: LVIS_SELECTED and LVIS_FOCUSED both set, with state 0
  // and mask LVIS_SELECTED, leaves just LVIS_FOCUSED.
  const UINT now = (old & ~mask) | (state & mask);
  // Setting what is already set sends nothing to the owner.
  if (now == old) return;
  NMLISTVIEW changing;
  changing.hdr.code = LVN_ITEMCHANGING;
  changing.iItem = row;
  changing.uNewState = now;
  changing.uOldState = old;
  changing.uChanged = LVIF_STATE;
  changing.ptAction = action;
  changing.lParam = m_rows[size_t(row)].data;
  // The owner may refuse the change, and may have changed the rows while it was asked.
  if (SendListNotify(&changing.hdr) != 0 || !ValidRow(row) || m_rows[size_t(row)].state != old) return;
  if ((now & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL) && !(old & LVIS_SELECTED)) {
    // The search starts from the top each time, because the notifications sent for a row may have
    // changed the others.
    for (int other = GetNextItem(-1, LVNI_SELECTED); other != -1; other = GetNextItem(-1, LVNI_SELECTED)) {
      if (other == row) break;
      ChangeState(other, 0, LVIS_SELECTED);
      // A row that refuses to give up its selection keeps it: the loop would ask it for ever.
      if (GetItemState(other, LVIS_SELECTED)) return;
    }
  }
  CRow& r = m_rows[size_t(row)];
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // One row has the focus: the one that had it loses it first, and its change is reported first.
    if (m_focused != -1 && m_focused != row) ChangeState(m_focused, 0, LVIS_FOCUSED);
    m_focused = row;
  } else if (!(now & LVIS_FOCUSED) && m_focused == row) {
    m_focused = -1;
  }
  // The count moves only when the selected bit really flips, so it matches the number of selected
  // rows. GetNextItem relies on it to answer at once when nothing is selected.
  if ((now ^ old) & LVIS_SELECTED) m_selectedCount += (now & LVIS_SELECTED) ? 1 : -1;
  r.state = now;
  InvalidateRow(row);
  // Sent last, when state, focus index and count agree, so the handler sees the finished change.
  NMLISTVIEW n;
  n.hdr.code = LVN_ITEMCHANGED;
  n.iItem = row;
  n.uNewState = now;
  n.uOldState = old;
  n.uChanged = LVIF_STATE;
  n.ptAction = action;
  n.lParam = r.data;
  SendListNotify(&n.hdr);
}

// State image 1 is an unchecked box and 2 a checked one; 0 means the row has no box and counts as
// not checked.
bool CListCtrl::GetCheck(int row) const { return GetItemState(row, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2); }

bool CListCtrl::SetCheck(int row, bool check) {
  // A check is a state change like any other, so the owner is asked first and may refuse it.
  return SetItemState(row, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
  // The search begins after start, so -1 begins at row 0 and passing the last result back goes on
  // from there. With both flags a row must have both states; with neither, any row matches.
  const UINT want =
      ((flags & LVNI_SELECTED) ? UINT(LVIS_SELECTED) : 0) | ((flags & LVNI_FOCUSED) ? UINT(LVIS_FOCUSED) : 0);
  // At most one row has the focus and its index is kept, so no search is needed.
  if (want == LVIS_FOCUSED && !(flags & LVNI_BELOW)) return m_focused > start ? m_focused : -1;
  if (want == LVIS_SELECTED && m_selectedCount == 0) return -1;
  for (int r = std::max(start + 1, 0); r < GetItemCount(); ++r)
    if ((m_rows[size_t(r)].state & want) == want) return r;
  return -1;
}

// Returns the former mark. A row that does not exist clears it.
int CListCtrl::SetSelectionMark(int row) { return std::exchange(m_selectionMark, ValidRow(row) ? row : -1); }

int CListCtrl::FindItemByData(LPARAM data, int start) const {
  for (int r = std::max(start + 1, 0); r < GetItemCount(); ++r)
    if (m_rows[size_t(r)].data == data) return r;
  return -1;
}

// ---- geometry

int CListCtrl::GetRowHeight() const {
  const QWidget* w = GetSafeHwnd();
  const int text = w ? QFontMetrics(w->font()).height() + 2 : 16;
  const int image = m_smallImages ? m_smallImages->GetImageSize().cy : 0;
  // With a font 15 pixels high a row is 17, or 24 if the images are that high. At least 1 is
  // returned because other methods divide by this height.
  return std::max({text, image, 1});
}

int CListCtrl::GetHeaderHeight() const {
  CListCtrlWidget* w = Widget();
  // The same size hint sets the header's height and the viewport margin in ApplyStyle, so
  // coordinates worked out from it match what is shown.
  return w && !(GetStyle() & LVS_NOCOLUMNHEADER) ? w->Header()->sizeHint().height() : 0;
}

Qel::CRect CListCtrl::GetListClientRect() const {
  CListCtrlWidget* w = Widget();
  if (!w) return {};
  const QRect v = w->viewport()->geometry();
  // The area starts at the top of the header and ends with the viewport, so scroll bars are left
  // out. QRect's right and bottom are the last pixels inside, hence the added 1.
  return Qel::CRect(0, 0, v.right() + 1, v.bottom() + 1);
}

Qel::CPoint CListCtrl::ClientPoint(QWidget* from, QPoint p) const {
  const QPoint q = from->mapTo(Widget(), p);
  return Qel::CPoint(q.x(), q.y());
}

int CListCtrl::GetTopIndex() const { return Widget() ? Widget()->verticalScrollBar()->value() : 0; }

int CListCtrl::GetCountPerPage() const {
  CListCtrlWidget* w = Widget();
  if (!w) return 0;
  // Counts whole rows only: a viewport 250 pixels high with rows of 20 holds 12.
  return std::max(0, w->viewport()->height() / GetRowHeight());
}

bool CListCtrl::GetItemRect(int row, Qel::CRect* rect, int code) const {
  if (!ValidRow(row) || !rect) return false;
  const int h = GetRowHeight();
  // Under a header of 24 with rows of 20 and row 5 at the top, row 7 starts at 24 + 2 * 20 = 64.
  // Rows scrolled out of view are answered too, with a position outside the visible area.
  const int top = GetHeaderHeight() + (row - GetTopIndex()) * h;
  const int x0 = -GetScrollPos(0);
  const int width = GetHeaderCtrl()->length();
  *rect = Qel::CRect(x0, top, x0 + width, top + h);
  // GetSubItemRect calls back here with LVIR_BOUNDS, which does not enter this branch, so the two
  // methods do not go round in circles.
  if (code == LVIR_LABEL && GetColumnCount() > 0) {
    Qel::CRect sub;
    GetSubItemRect(row, 0, LVIR_LABEL, &sub);
    *rect = sub;
  }
  return true;
}

bool CListCtrl::GetSubItemRect(int row, int subItem, int code, Qel::CRect* rect) const {
  // A list without columns still answers for sub-item 0, with the bounds of the row.
  if (!ValidRow(row) || !rect || subItem < 0 || subItem >= std::max(GetColumnCount(), 1)) return false;
  Qel::CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  if (GetColumnCount() == 0) {
    *rect = bounds;
    return true;
  }
  const int left = bounds.left + ColumnLeft(subItem);
  *rect = Qel::CRect(left, bounds.top, left + GetColumnWidth(subItem), bounds.bottom);
  // Sub-item 0 of the bounds reaches over the whole row, as the list view answers it.
  if (subItem == 0 && code == LVIR_BOUNDS) rect->right = bounds.right;
  if (subItem == 0 && code == LVIR_LABEL) {
    // What stands before the label is added up: one level of indent with images 16 wide, a check
    // box and the image make 16 + 18 + 16 = 50 pixels.
    int indent = m_rows[size_t(row)].indent * (m_smallImages ? m_smallImages->GetImageSize().cx : 16);
    if (m_exStyle & LVS_EX_CHECKBOXES) indent += kCheckBoxWidth;
    if (m_smallImages) indent += m_smallImages->GetImageSize().cx;
    // In a column narrower than that the label shrinks to nothing instead of turning inside out.
    rect->left = std::min(rect->right, rect->left + indent);
  }
  return true;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  info->iItem = -1;
  info->iSubItem = 0;
  info->flags = LVHT_NOWHERE;
  const Qel::CRect client = GetListClientRect();
  const int headerHeight = GetHeaderHeight();
  // The point is in list coordinates, so anything above this height lies on the header and counts
  // as above the rows.
  if (info->pt.y < headerHeight) {
    info->flags = LVHT_ABOVE;
    return -1;
  }
  // The reverse of GetItemRect: with a header of 24, rows of 20 and row 5 at the top, y = 64 gives
  // 5 + 40 / 20 = 7.
  const int row = GetTopIndex() + (info->pt.y - headerHeight) / GetRowHeight();
  if (info->pt.y >= client.bottom || !ValidRow(row)) {
    info->flags = info->pt.y >= client.bottom ? LVHT_BELOW : LVHT_NOWHERE;
    return -1;
  }
  const int x = info->pt.x + GetScrollPos(0);
  // A point right of the last column hits no row, even beside one, and keeps LVHT_NOWHERE.
  if (x < 0 || x >= GetHeaderCtrl()->length()) return -1;
  info->iItem = row;
  Qel::CRect label;
  GetSubItemRect(row, 0, LVIR_LABEL, &label);
  const int boxLeft = ColumnLeft(0) - GetScrollPos(0) + m_rows[size_t(row)].indent * 16;
  if ((m_exStyle & LVS_EX_CHECKBOXES) && info->pt.x >= boxLeft && info->pt.x < boxLeft + kCheckBoxWidth)
    info->flags = LVHT_ONITEMSTATEICON;
  else if (info->pt.x < label.left && m_smallImages)
    info->flags = LVHT_ONITEMICON;
  else
    info->flags = LVHT_ONITEMLABEL;
  return row;
}

int CListCtrl::HitTest(Qel::CPoint point, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  const int row = HitTest(&info);
  if (flags) *flags = info.flags;
  return row;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  const int row = HitTest(info);
  if (row == -1) return -1;
  const int x = info->pt.x + GetScrollPos(0);
  info->iSubItem = GetHeaderCtrl()->logicalIndexAt(x);
  if (info->iSubItem < 0) info->iSubItem = 0;
  return row;
}

bool CListCtrl::EnsureVisible(int row, bool partialOk) {
  if (!ValidRow(row) || (GetStyle() & LVS_NOSCROLL)) return false;
  const int top = GetTopIndex();
  const int page = std::max(GetCountPerPage(), 1);
  QScrollBar* v = Widget()->verticalScrollBar();
  // The ranges are brought up to date first; a value set against an old, shorter range would be
  // cut off.
  UpdateScrollBars();
  // The list scrolls no further than needed. A row above the page becomes the first one and a row
  // below it the last: row 20 with 10 to a page puts row 11 at the top.
  if (row < top)
    v->setValue(row);
  else if (row >= top + page)
    v->setValue(row - page + 1);
  return true;
}

bool CListCtrl::Scroll(Qel::CSize size) {
  CListCtrlWidget* w = Widget();
  if (!w || (GetStyle() & LVS_NOSCROLL)) return false;
  UpdateScrollBars();
  // The height is in pixels and the bar counts rows, so any remainder is rounded away from zero:
  // with rows of 20, 30 scrolls two rows and -5 scrolls one row back.
  const int rows = size.cy / GetRowHeight() + (size.cy % GetRowHeight() != 0 ? (size.cy > 0 ? 1 : -1) : 0);
  w->verticalScrollBar()->setValue(w->verticalScrollBar()->value() + rows);
  w->horizontalScrollBar()->setValue(w->horizontalScrollBar()->value() + size.cx);
  return true;
}

int CListCtrl::GetScrollPos(int bar) const {
  CListCtrlWidget* w = Widget();
  if (!w) return 0;
  return bar == 0 ? w->horizontalScrollBar()->value() : w->verticalScrollBar()->value();
}

int CListCtrl::GetScrollLimit(int bar) const {
  CListCtrlWidget* w = Widget();
  if (!w) return 0;
  UpdateScrollBars();
  return bar == 0 ? w->horizontalScrollBar()->maximum() : w->verticalScrollBar()->maximum();
}

int CListCtrl::GetScrollPage(int bar) const {
  CListCtrlWidget* w = Widget();
  if (!w) return 0;
  return bar == 0 ? w->horizontalScrollBar()->pageStep() : w->verticalScrollBar()->pageStep();
}

void CListCtrl::InvalidateRow(int row) {
  CListCtrlWidget* w = Widget();
  if (!w || !ValidRow(row)) return;
  const int top = GetTopIndex();
  // Rows out of view need no paint. The limit lies a little past the whole rows of a page, so a
  // row cut off at the bottom is still included.
  if (row < top || row > top + GetCountPerPage() + 1) return;
  const int h = GetRowHeight();
  // These are viewport coordinates, so the header's height is not added.
  w->viewport()->update(0, (row - top) * h, w->viewport()->width(), h);
}

bool CListCtrl::RedrawItems(int first, int last) {
  for (int r = std::max(first, 0); r <= last && r < GetItemCount(); ++r) InvalidateRow(r);
  return true;
}

// ---- sorting

void CListCtrl::SortRows(const std::function<bool(int, int)>& less) {
  // Indices are sorted, not rows, so less is given row numbers from before the sort. The sort is
  // stable, and rows that compare equal keep their order.
  std::vector<int> order(m_rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), less);
  ApplyOrder(order);
}

bool CListCtrl::ReorderItems(const std::vector<int>& order) {
  if (order.size() != m_rows.size()) return false;
  // The order must name each row once: {0, 0, 1} is turned down at the second 0. ApplyOrder moves
  // rows out of the old list, so a repeated index would pick up an emptied row and lose another.
  std::vector<char> seen(order.size());
  for (int row : order) {
    if (!ValidRow(row) || seen[size_t(row)]) return false;
    seen[size_t(row)] = 1;
  }
  ApplyOrder(order);
  return true;
}

void CListCtrl::ApplyOrder(const std::vector<int>& order) {
  std::vector<CRow> rows;
  rows.reserve(m_rows.size());
  std::vector<int> newIndex(m_rows.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // order[i] is the old index of the row that goes to place i, and newIndex is the reverse. For
    // {2, 0, 1} the old row 2 goes to 0, 0 to 1 and 1 to 2, so the focus on row 2 ends up on row
    // 0.
    newIndex[size_t(order[i])] = int(i);
    rows.push_back(std::move(m_rows[size_t(order[i])]));
  }
  m_rows = std::move(rows);
  for (int* index : {&m_selectionMark, &m_focused, &m_editRow})
    if (*index != -1) *index = newIndex[size_t(*index)];
  Widget()->viewport()->update();
}

bool CListCtrl::SortItems(const TCompare& compare, LPARAM data) {
  if (!compare) return false;
  // The data is copied out by old index, since that is how the sort names the rows.
  std::vector<LPARAM> params;
  for (const CRow& r : m_rows) params.push_back(r.data);
  SortRows([&](int a, int b) { return compare(params[size_t(a)], params[size_t(b)], data) < 0; });
  return true;
}

bool CListCtrl::SortItemsEx(const TCompare& compare, LPARAM data) {
  if (!compare) return false;
  // The compare function reads the rows by index, so the rows stay in place until the order is known.
  SortRows([&](int a, int b) { return compare(a, b, data) < 0; });
  return true;
}

bool CListCtrl::OnScroll(int horzCode, int vertCode, int count) {
  // The positions are kept to tell at the end whether anything moved; at the end of a range the
  // answer is false. A negative code leaves its direction alone, and a count below 1 still scrolls
  // once.
  const int h = GetScrollPos(0), v = GetScrollPos(1);
  // The thumb codes go to where the thumb is being dragged to.
  auto message = [this](int code, bool vertical) {
    const QScrollBar* bar = vertical ? Widget()->verticalScrollBar() : Widget()->horizontalScrollBar();
    const bool thumb = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    return MAKEWPARAM(unsigned(code), thumb ? unsigned(bar->sliderPosition()) : 0u);
  };
  if (!Widget()) return false;
  for (int i = 0; i < std::max(count, 1); ++i) {
    if (horzCode >= 0) DefWindowProc(WM_HSCROLL, message(horzCode, false), 0);
    if (vertCode >= 0) DefWindowProc(WM_VSCROLL, message(vertCode, true), 0);
  }
  return h != GetScrollPos(0) || v != GetScrollPos(1);
}

// ---- images

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  // Only the small images are kept; a list of another kind is not taken.
  if (kind != LVSIL_SMALL) return nullptr;
  CImageList* old = std::exchange(m_smallImages, list);
  // The image height can change the height of a row, and with it the page size and the scroll
  // range.
  UpdateScrollBars();
  if (Widget()) Widget()->viewport()->update();
  return old;
}

// ---- label editing

CWindow* CListCtrl::EditLabel(int row) {
  // An edit still open is dropped without a commit before a new one starts.
  if (m_editRow != -1) FinishEdit(false);
  if (row == -1 || !ValidRow(row) || !IsWindow()) return nullptr;
  // Done before m_editRow is set, because scrolling cancels an edit in progress.
  EnsureVisible(row, false);
  m_editRow = row;
  m_editWidget = new CLabelEdit(Widget()->viewport(), [this](bool commit) { FinishEdit(commit); });
  m_editWidget->setFrame(true);
  m_editWidget->setText(GetItemText(row, 0).Q());
  // No size of its own until it is placed: the window told of the edit may give it the width of its cell.
  m_editWidget->resize(0, 0);
  QObject::connect(m_editWidget, &QLineEdit::textChanged, m_editWidget, [this] { PlaceLabelEdit(); });
  // The edit gets its window object before the owner is told, so a handler of LVN_BEGINLABELEDIT
  // can already find it, subclass it or change its text.
  m_edit = std::make_unique<CWindow>();
  m_edit->Attach(m_editWidget);
  NMLVDISPINFO n;
  n.hdr.code = LVN_BEGINLABELEDIT;
  n.iItem = row;
  n.lParam = GetItemData(row);
  // An answer other than 0 forbids the edit. The handler may also have ended the edit itself or
  // removed the row, so both are checked before going on.
  if (SendListNotify(&n.hdr) != 0 || m_editRow != row || !m_editWidget) {
    if (m_editWidget) {
      m_edit.reset();
      delete std::exchange(m_editWidget, nullptr);
    }
    m_editRow = -1;
    return nullptr;
  }
  PlaceLabelEdit();
  m_editWidget->selectAll();
  m_editWidget->show();
  m_editWidget->setFocus(Qt::OtherFocusReason);
  return m_edit.get();
}

HWND CListCtrl::GetEditControl() const { return m_editWidget; }

void CListCtrl::PlaceLabelEdit() {
  if (m_editRow == -1 || !m_editWidget) return;
  Qel::CRect label;
  GetSubItemRect(m_editRow, 0, LVIR_LABEL, &label);
  // The label's place is in list coordinates, but the edit is a child of the viewport, which
  // starts below the header.
  const QPoint at = Widget()->viewport()->mapFrom(Widget(), QPoint(label.left, label.top));
  // The edit grows with what is typed, as a label edit does, and never gets narrower than it is: the label it
  // stands on stays covered, whatever was deleted from the text.
  const QFontMetrics metrics(m_editWidget->font());
  const int textWidth = metrics.horizontalAdvance(m_editWidget->text()) + 3 * metrics.averageCharWidth();
  // With a label 80 wide, text needing 120 and an edit now 100 wide, the edit becomes 120. The
  // three extra average characters leave room to type on.
  const int width = std::max({label.Width(), textWidth, m_editWidget->width(), 60});
  const int height = std::max({label.Height(), m_editWidget->height(), metrics.height() + 6});
  // Through the edit's window, whoever that is now: a window that subclassed the edit may keep it elsewhere.
  if (CWindow* edit = CWindow::FromHandlePermanent(m_editWidget))
    edit->SetWindowPos(nullptr, at.x(), at.y(), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CListCtrl::CancelEditLabel() {
  if (m_editRow != -1) FinishEdit(false);
}

void CListCtrl::FinishEdit(bool commit) {
  // m_ending stops a second run from inside the first: the handler or a message box can take the
  // keyboard from the edit, and its focus loss calls here again.
  if (m_editRow == -1 || m_ending || !m_editWidget) return;
  m_ending = true;
  const int row = m_editRow;
  const Qel::CUnicodeString text(m_editWidget->text());
  NMLVDISPINFO n;
  n.hdr.code = LVN_ENDLABELEDIT;
  n.iItem = row;
  n.lParam = GetItemData(row);
  // A null text tells the owner that the edit was cancelled.
  n.pszText = commit ? &text : nullptr;
  bool keepOpen = false;
  LRESULT accepted = 0;
  try {
    n.hdr.hwndFrom = GetSafeHwnd();
    n.hdr.idFrom = GetDlgCtrlID();
    HWND parent = GetNotifyParent(GetSafeHwnd());
    if (parent) {
      CWindow* owner = CWindow::FromHandlePermanent(parent);
      if (owner) {
        // The owner's handler is called directly, so a CException it throws arrives at the catch
        // below. A notification nobody handles counts as 0, which leaves the label as it was.
        if (!owner->OnWndMsg(WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n), &accepted)) accepted = 0;
      }
    } else {
      ReflectMessage(GetSafeHwnd(), WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n), &accepted);
    }
  } catch (const Qel::CException&) {
    // A name the owner refused is shown to the user, and the edit stays open for a correction.
    Qel::WarningForCurrentException();
    // Only a commit can be kept open for correction; a cancelled edit closes even if the handler
    // failed.
    keepOpen = commit;
  }
  m_ending = false;
  // An owner answering -1 refused the name and wants the edit kept open.
  if (commit && accepted == -1) keepOpen = true;
  if (keepOpen && m_editWidget) {
    m_editWidget->setFocus(Qt::OtherFocusReason);
    m_editWidget->selectAll();
    return;
  }
  // The owner decides whether the list stores the text itself. The row is checked again because
  // the handler may have deleted rows.
  if (commit && accepted && ValidRow(row)) SetItemText(row, 0, text);
  // The row and the edit pointer are cleared before the edit is hidden, so the focus it then loses
  // does not start another commit.
  m_editRow = -1;
  if (m_editWidget) {
    QLineEdit* edit = std::exchange(m_editWidget, nullptr);
    m_edit.reset();
    edit->hide();
    // Not deleted at once, because this often runs inside the edit's own key or focus handler.
    edit->deleteLater();
  }
  if (IsWindow() && GetSafeHwnd()->isVisible()) GetSafeHwnd()->setFocus(Qt::OtherFocusReason);
}

// ---- selection rules

void CListCtrl::SelectOnly(int row) {
  // Each search goes on from the row just handled, so a row whose owner refuses to deselect it is
  // asked once and passed over. With row -1 everything is deselected and the focus stays where it
  // is.
  for (int r = GetNextItem(-1, LVNI_SELECTED); r != -1; r = GetNextItem(r, LVNI_SELECTED))
    if (r != row) ChangeState(r, 0, LVIS_SELECTED);
  if (ValidRow(row)) ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The range may run either way, and its end gets the focus: from 7 to 3 selects rows 3 to 7 and
// focuses 3.
void CListCtrl::SelectRange(int from, int to, bool keepOthers) {
  const int lo = std::min(from, to), hi = std::max(from, to);
  if (!keepOthers)
    for (int r = GetNextItem(-1, LVNI_SELECTED); r != -1; r = GetNextItem(r, LVNI_SELECTED))
      if (r < lo || r > hi) ChangeState(r, 0, LVIS_SELECTED);
  for (int r = lo; r <= hi; ++r) ChangeState(r, LVIS_SELECTED, LVIS_SELECTED);
  ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
}

void CListCtrl::MoveFocusTo(int row, bool shift, bool ctrl) {
  // Needs at least one row. Clamping lets callers step past either end, so Up on the first row
  // stays there.
  row = std::clamp(row, 0, GetItemCount() - 1);
  const bool single = GetStyle() & LVS_SINGLESEL;
  // Shift selects from the mark to the row and leaves the mark, so the next Shift move starts from
  // the same place. Ctrl moves the focus alone; a plain move selects the row and sets the mark
  // there.
  if (shift && !single && m_selectionMark != -1) {
    SelectRange(m_selectionMark, row, ctrl);
  } else if (ctrl && !single) {
    ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    SelectOnly(row);
    m_selectionMark = row;
  }
  EnsureVisible(row, false);
}

// ---- input

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const Qel::CPoint point = PointFromLParam(lParam);
  switch (message) {
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
    OnButtonDown(message, wParam, point);
    return 0;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    OnButtonUp(message, wParam, point);
    return 0;
  case WM_MOUSEMOVE:
    OnMouseMove(wParam, point);
    return 0;
  case WM_MOUSEWHEEL:
    // The turn is in the high word and is signed; the cast keeps a turn towards the user negative.
    OnWheel(short(HIWORD(wParam)));
    return 0;
  case WM_KEYDOWN:
    OnKeyDown(int(wParam));
    return 0;
  case WM_VSCROLL:
  case WM_HSCROLL: {
    QScrollBar* bar = message == WM_VSCROLL ? Widget()->verticalScrollBar() : Widget()->horizontalScrollBar();
    switch (int(LOWORD(wParam))) {
    case SB_LINEUP:
      bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case SB_LINEDOWN:
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case SB_PAGEUP:
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case SB_PAGEDOWN:
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case SB_TOP:
      bar->setValue(bar->minimum());
      break;
    case SB_BOTTOM:
      bar->setValue(bar->maximum());
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The high word holds the position OnScroll packed there, in rows for the vertical bar and
      // in pixels for the horizontal one.
      bar->setValue(int(HIWORD(wParam)));
      break;
    default:
      break;
    }
    return 0;
  }
  default:
    return CWindow::DefWindowProc(message, wParam, lParam);
  }
}

void CListCtrl::OnButtonDown(UINT message, WPARAM flags, Qel::CPoint point) {
  // The commit comes before the hit test, because its handler may change the rows.
  if (m_editRow != -1) FinishEdit(true);
  const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
  const bool dbl = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
  const bool ctrl = (flags & MK_CONTROL) || KeyDown(VK_CONTROL);
  const bool shift = (flags & MK_SHIFT) || KeyDown(VK_SHIFT);
  UINT where = 0;
  const int row = HitTest(point, &where);
  // A double click is just reported. No press is recorded, so the release that follows does not
  // count as another click.
  if (dbl) {
    NMLISTVIEW n;
    n.hdr.code = right ? UINT(NM_RCLICK) : UINT(NM_DBLCLK);
    n.iItem = row;
    n.ptAction = point;
    SendListNotify(&n.hdr);
    return;
  }
  m_pressButton = right ? MK_RBUTTON : MK_LBUTTON;
  m_pressPoint = point;
  m_pressRow = row;
  m_pressDragged = false;
  const bool single = GetStyle() & LVS_SINGLESEL;
  if (row == -1) {
    // A press on empty space clears the selection unless Ctrl or Shift is held. The press stays
    // recorded with row -1, so its release is still reported.
    if (!ctrl && !shift) SelectOnly(-1);
    return;
  }
  if (!right && where == LVHT_ONITEMSTATEICON && (m_exStyle & LVS_EX_CHECKBOXES)) {
    // Toggling the box leaves the selection and the focus alone.
    SetCheck(row, !GetCheck(row));
    return;
  }
  if (right) {
    // A right press on a selected row keeps the whole selection, so a context menu can act on all
    // of it; on another row it selects that one alone.
    if (!(m_rows[size_t(row)].state & LVIS_SELECTED))
      SelectOnly(row);
    else
      ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    if (m_selectionMark == -1) m_selectionMark = row;
    return;
  }
  if (shift && !single && m_selectionMark != -1) {
    SelectRange(m_selectionMark, row, ctrl);
  } else if (ctrl && !single) {
    const bool selected = m_rows[size_t(row)].state & LVIS_SELECTED;
    // Selection and focus change in one call, so the owner is asked and told once for this row.
    ChangeState(row, (selected ? 0u : UINT(LVIS_SELECTED)) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, point);
    m_selectionMark = row;
  } else if (!(m_rows[size_t(row)].state & LVIS_SELECTED)) {
    SelectOnly(row);
    m_selectionMark = row;
  } else {
    // A press on a selected row keeps the selection for a drag; the release makes it the only one.
    ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    m_selectionMark = row;
  }
}

void CListCtrl::OnMouseMove(WPARAM flags, Qel::CPoint point) {
  // Nothing to do without a recorded press, once the drag was reported, or when the pressed button
  // is no longer down.
  if (!m_pressButton || m_pressDragged || !(flags & m_pressButton)) return;
  const int dx = point.x - m_pressPoint.x, dy = point.y - m_pressPoint.y;
  if (std::abs(dx) + std::abs(dy) < QApplication::startDragDistance()) return;
  m_pressDragged = true;
  NMLISTVIEW n;
  n.hdr.code = m_pressButton == MK_RBUTTON ? LVN_BEGINRDRAG : LVN_BEGINDRAG;
  n.iItem = m_pressRow;
  // The drag is reported from where the button went down, not from where the pointer is now.
  n.ptAction = m_pressPoint;
  n.lParam = GetItemData(m_pressRow);
  SendListNotify(&n.hdr);
}

void CListCtrl::OnButtonUp(UINT message, WPARAM flags, Qel::CPoint point) {
  const UINT button = message == WM_RBUTTONUP ? MK_RBUTTON : MK_LBUTTON;
  // A release counts only for the button whose press was recorded.
  if (m_pressButton != button) return;
  m_pressButton = 0;
  // A press that became a drag is not reported as a click as well.
  if (m_pressDragged) return;
  const bool ctrl = (flags & MK_CONTROL) || KeyDown(VK_CONTROL);
  const bool shift = (flags & MK_SHIFT) || KeyDown(VK_SHIFT);
  // This finishes what OnButtonDown put off: a plain click on one of five selected rows keeps all
  // five while the button is down and leaves that row alone on release.
  if (button == MK_LBUTTON && m_pressRow != -1 && !ctrl && !shift && GetSelectedCount() > 1) SelectOnly(m_pressRow);
  NMLISTVIEW n;
  n.hdr.code = button == MK_RBUTTON ? NM_RCLICK : NM_CLICK;
  n.iItem = m_pressRow;
  n.ptAction = point;
  SendListNotify(&n.hdr);
}

void CListCtrl::OnWheel(int delta) {
  if (GetStyle() & LVS_NOSCROLL) return;
  // One notch is 120, and a turn away from the user scrolls up: 240 with 3 lines a notch moves 6
  // rows towards the top.
  const int lines = -delta / 120 * QApplication::wheelScrollLines();
  Widget()->verticalScrollBar()->setValue(GetTopIndex() + lines);
}

void CListCtrl::OnKeyDown(int key) {
  NMLVKEYDOWN k;
  k.hdr.code = LVN_KEYDOWN;
  k.wVKey = WORD(key);
  SendListNotify(&k.hdr);
  // The owner hears of the key first and may have emptied the list or destroyed its window. The
  // focus is read after this for the same reason.
  if (!IsWindow() || GetItemCount() == 0) return;
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
  const int focus = m_focused;
  const int page = std::max(GetCountPerPage(), 1);
  switch (key) {
  case VK_UP:
    MoveFocusTo(focus == -1 ? 0 : focus - 1, shift, ctrl);
    break;
  case VK_DOWN:
    MoveFocusTo(focus == -1 ? 0 : focus + 1, shift, ctrl);
    break;
  case VK_HOME:
    MoveFocusTo(0, shift, ctrl);
    break;
  case VK_END:
    MoveFocusTo(GetItemCount() - 1, shift, ctrl);
    break;
  case VK_PRIOR:
    // One row of the old page stays in view: with 10 rows to a page, Page Up goes from row 25 to
    // 16 and Page Down to 34.
    MoveFocusTo(focus == -1 ? 0 : focus - page + 1, shift, ctrl);
    break;
  case VK_NEXT:
    MoveFocusTo(focus == -1 ? 0 : focus + page - 1, shift, ctrl);
    break;
  case VK_SPACE:
    // Ctrl with Space toggles the selection of the focused row; Space otherwise toggles its check
    // box, if the list has them.
    if (focus != -1 && ctrl && !(GetStyle() & LVS_SINGLESEL))
      ChangeState(focus, (m_rows[size_t(focus)].state & LVIS_SELECTED) ? 0u : UINT(LVIS_SELECTED), LVIS_SELECTED);
    else if (focus != -1 && (m_exStyle & LVS_EX_CHECKBOXES))
      SetCheck(focus, !GetCheck(focus));
    break;
  case VK_F2:
    if (focus != -1 && (GetStyle() & LVS_EDITLABELS)) EditLabel(focus);
    break;
  case VK_RETURN: {
    NMHDR n;
    n.code = NM_RETURN;
    SendListNotify(&n);
    break;
  }
  default:
    break;
  }
}

// ---- painting: only the rows that meet the area to paint

void CListCtrl::Paint(QPaintEvent* event) {
  CListCtrlWidget* w = Widget();
  QPainter painter(w->viewport());
  CDC dc(&painter);
  // Shifts the origin so that drawing in list coordinates lands in the viewport, whose top is the
  // first row and not the header.
  dc.SetViewportOrg(0, -GetHeaderHeight());
  if (HFONT font = GetFont()) dc.SelectObject(font);
  const QRect area = event->rect();
  const int h = GetRowHeight();
  const int top = GetTopIndex();
  // With rows of 20 and row 5 at the top, an area from y = 30 to 70 covers rows 6 to 8. The last
  // row is limited to those that exist, so it can come before the first.
  const int first = top + area.top() / h;
  const int last = std::min(GetItemCount() - 1, top + area.bottom() / h);
  const Qel::CRect client = GetListClientRect();
  m_lastPainted = 0;
  const bool ownerDraw = GetStyle() & LVS_OWNERDRAWFIXED;
  // While a label is edited the list still counts as focused for an owner-drawn row.
  const bool focus = w->hasFocus() || (m_editWidget && m_editWidget->hasFocus());
  for (int row = first; row <= last; ++row) {
    Qel::CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    ++m_lastPainted;
    if (ownerDraw) {
      const UINT state = m_rows[size_t(row)].state;
      DRAWITEMSTRUCT d;
      d.CtlType = ODT_LISTVIEW;
      d.CtlID = GetDlgCtrlID();
      d.itemID = UINT(row);
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = ((state & LVIS_SELECTED) ? UINT(ODS_SELECTED) : 0u) |
                    ((state & LVIS_FOCUSED) && focus ? UINT(ODS_FOCUS) : 0u);
      d.hwndItem = GetSafeHwnd();
      d.hDC = &dc;
      d.rcItem = bounds;
      d.itemData = UINT_PTR(m_rows[size_t(row)].data);
      // Whatever the owner's drawing changes in the device context is undone before the next row.
      const int saved = dc.SaveDC();
      DrawItem(&d);
      dc.RestoreDC(saved);
    } else {
      DrawRowDefault(dc, row, bounds);
    }
  }
  // The part below the last row and right of the columns is the window's background.
  const int below = GetHeaderHeight() + (std::max(last, first - 1) - top + 1) * h;
  if (below < client.bottom)
    dc.FillSolidRect(Qel::CRect(0, below, client.right, client.bottom), GetSysColor(COLOR_WINDOW));
  // Last, so that it lies over the rows and the background.
  DrawOverRows(dc);
}

// An owner-drawn list that does not override this gets the ordinary rows.
void CListCtrl::DrawItem(DRAWITEMSTRUCT* draw) { DrawRowDefault(*draw->hDC, int(draw->itemID), draw->rcItem); }

void CListCtrl::DrawRowDefault(CDC& dc, int row, const Qel::CRect& bounds) {
  const CRow& r = m_rows[size_t(row)];
  const bool focus = Widget()->hasFocus();
  // Without the focus a selected row is shown only if the style asks for it, and then in the grey
  // face colour with normal text.
  const bool selected = (r.state & LVIS_SELECTED) && (focus || (GetStyle() & LVS_SHOWSELALWAYS));
  const COLORREF back = !selected ? GetSysColor(COLOR_WINDOW)
                        : focus   ? GetSysColor(COLOR_HIGHLIGHT)
                                  : GetSysColor(COLOR_BTNFACE);
  const COLORREF text = selected && focus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  const Qel::CRect client = GetListClientRect();
  // The whole strip is cleared first, out to the right edge, since nothing else erases what stood
  // beside the label or past the last column.
  dc.FillSolidRect(Qel::CRect(bounds.left, bounds.top, std::max(bounds.right, client.right), bounds.bottom),
                   GetSysColor(COLOR_WINDOW));
  dc.SetBkMode(TRANSPARENT);
  // Columns are visited by index, not from left to right; their place on screen comes from the
  // header, so a dragged column draws correctly.
  for (int column = 0; column < GetColumnCount(); ++column) {
    Qel::CRect cell;
    GetSubItemRect(row, column, LVIR_LABEL, &cell);
    if (column == 0) {
      int x = bounds.left + ColumnLeft(0) + r.indent * 16;
      if (m_exStyle & LVS_EX_CHECKBOXES) {
        // A row whose state image was removed shows no check box, only its place.
        if (r.state & LVIS_STATEIMAGEMASK) {
          // The box is centred in the row: in a cell 20 pixels high it starts (20 - 13) / 2 = 3
          // pixels down.
          Qel::CRect box(x + 2, cell.top + (cell.Height() - 13) / 2, x + 15, cell.top + (cell.Height() - 13) / 2 + 13);
          dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (GetCheck(row) ? UINT(DFCS_CHECKED) : 0u));
        }
        x += kCheckBoxWidth;
      }
      if (m_smallImages && r.image >= 0) m_smallImages->Draw(&dc, r.image, Qel::CPoint(x, cell.top), ILD_TRANSPARENT);
    }
    const bool fullRow = m_exStyle & LVS_EX_FULLROWSELECT;
    // Without full row selection only the label of column 0 takes the selection colour.
    if (column == 0 || fullRow) dc.FillSolidRect(cell, back);
    dc.SetTextColor(column == 0 || fullRow ? text : GetSysColor(COLOR_WINDOWTEXT));
    Qel::CRect t = cell;
    t.left += kTextMargin;
    t.right -= kTextMargin;
    // The low two bits hold the alignment; the rest of the format carries other flags, such as the
    // sort arrows.
    const int fmt = m_columns[size_t(column)].format & 3;
    const UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // The text is found by the column's sub-item number, which can differ from its index.
    dc.DrawText(GetItemText(row, m_columns[size_t(column)].subItem), &t,
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (column == 0 && (r.state & LVIS_FOCUSED) && focus) dc.DrawFocusRect(cell);
  }
  if (m_exStyle & LVS_EX_GRIDLINES) {
    // The grid line takes the bottom pixel line of the row itself, so it adds nothing to the row
    // height.
    dc.FillSolidRect(Qel::CRect(bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom),
                     GetSysColor(COLOR_BTNFACE));
  }
}

}  // namespace Wex
