/*
 * Keeps a scroll position inside a content of known total size and matches two scroll bars to it.
 * Changes of the total, the window size or the position go through LayoutBars, which clamps the
 * position and writes ranges and values to the bars. A bar moved by the user comes back through
 * SetScrollOffset, and m_syncing stops the two directions from feeding each other. m_ownBars tells
 * whether the bars were made in OnAttach and take room from the client area, or were handed in by
 * SetScrollBars.
 */
#include "WexScrollFrame.h"

#include "WexApp.h"
#include "WexGdi.h"

#include <QScrollBar>
#include <cstdlib>
#include <tuple>

namespace Wex {

WEX_MESSAGE_MAP(CScrollFrameWindow, CFrameWindow,
                {MapMessage(WM_SIZE, &CScrollFrameWindow::OnSizeMessage),
                 MapMessage(WM_DESTROY, &CScrollFrameWindow::OnDestroyMessage),
                 MapMessage(WM_MOUSEWHEEL, &CScrollFrameWindow::OnMouseWheelMessage)})

CScrollFrameWindow::CScrollFrameWindow() = default;

// The idle handler captures this, so it must be removed before the object goes; if WM_DESTROY has
// already done so, the call does nothing.
CScrollFrameWindow::~CScrollFrameWindow() { StopIdleUpdates(); }

void CScrollFrameWindow::OnAttach() {
  QWidget* widget = GetSafeHwnd();
  widget->setFocusPolicy(Qt::StrongFocus);
  m_hBar = new QScrollBar(Qt::Horizontal, widget);
  m_vBar = new QScrollBar(Qt::Vertical, widget);
  for (QScrollBar* bar : {m_hBar.data(), m_vBar.data()}) {
    bar->hide();
    ConnectBar(bar);
  }
  // The handle check keeps a second attach from registering the handler twice.
  if (m_idleHandle < 0) m_idleHandle = AddOwnIdleHandler([this] { OnIdleUpdate(); });
  LayoutBars();
}

void CScrollFrameWindow::ConnectBar(QScrollBar* bar) {
  bar->setFocusPolicy(Qt::NoFocus);
  QObject::connect(bar, &QScrollBar::valueChanged, GetSafeHwnd(), [this](int) {
    // LayoutBars sets range and value one after the other, and each can emit valueChanged;
    // reacting then would take a position from bars that are only half updated.
    if (m_syncing || !m_hBar || !m_vBar) return;
    SetScrollOffset(Qel::CPoint(m_hBar->value(), m_vBar->value()));
  });
}

void CScrollFrameWindow::SetScrollBars(QScrollBar* horizontal, QScrollBar* vertical) {
  if (!horizontal || !vertical || !IsWindow()) Qel::GenerateInternalError();
  // Bars handed in by an earlier call belong to their frame and are not deleted here.
  if (m_ownBars) {
    delete m_hBar.data();
    delete m_vBar.data();
  }
  m_ownBars = false;
  m_hBar = horizontal;
  m_vBar = vertical;
  ConnectBar(horizontal);
  ConnectBar(vertical);
  horizontal->setSingleStep(m_line.cx);
  vertical->setSingleStep(m_line.cy);
  LayoutBars();
}

void CScrollFrameWindow::StopIdleUpdates() {
  if (m_idleHandle >= 0) RemoveIdleHandler(m_idleHandle);
  m_idleHandle = -1;
}

Qel::CRect CScrollFrameWindow::GetClientRect() const {
  Qel::CRect rect = CFrameWindow::GetClientRect();
  if (!m_ownBars) return rect;
  // isHidden answers the bar's own flag, so the room is counted even before the window itself is
  // shown, while isVisible would still be false.
  if (m_vBar && !m_vBar->isHidden()) rect.right = std::max(rect.left, rect.right - m_vBar->width());
  if (m_hBar && !m_hBar->isHidden()) rect.bottom = std::max(rect.top, rect.bottom - m_hBar->height());
  return rect;
}

void CScrollFrameWindow::SetScrollSize(const Qel::CSize& total, bool redraw) {
  m_total = Qel::CSize(std::max(0, total.cx), std::max(0, total.cy));
  LayoutBars();
  if (redraw) Invalidate();
}

void CScrollFrameWindow::SetScrollLine(const Qel::CSize& line) {
  m_line = Qel::CSize(std::max(1, line.cx), std::max(1, line.cy));
  if (m_hBar) m_hBar->setSingleStep(m_line.cx);
  if (m_vBar) m_vBar->setSingleStep(m_line.cy);
}

void CScrollFrameWindow::SetScrollOffset(const Qel::CPoint& position, bool redraw) {
  const Qel::CPoint before = m_position;
  m_position = position;
  ClampPosition();
  // A request past the end that clamps back to the old position stops here, without layout or
  // repaint.
  if (m_position == before) return;
  LayoutBars();
  // The pixels move against the position: going from 0 to 30 shifts them by -30.
  if (redraw) ScrollContents(before.x - m_position.x, before.y - m_position.y);
}

void CScrollFrameWindow::ScrollContents(int dx, int dy) {
  QWidget* widget = GetSafeHwnd();
  if (!widget) return;
  const Qel::CRect client = GetClientRect();
  // What is already on the screen moves with the content, as ScrollWindow does: only the strips that come in
  // are painted. Qt copies the pixels when the window paints all of them (an opaque paint) and is not covered;
  // otherwise it repaints the whole area, which is slower but just as right.
  if (widget->isVisible() && std::abs(dx) < client.Width() && std::abs(dy) < client.Height())
    widget->scroll(dx, dy, client.Q());
  else
    Invalidate();
}

bool CScrollFrameWindow::Scroll(int dx, int dy, bool redraw) {
  const Qel::CPoint before = m_position;
  SetScrollOffset(Qel::CPoint(m_position.x + dx, m_position.y + dy), redraw);
  return m_position != before;
}

void CScrollFrameWindow::ClampPosition() {
  const Qel::CRect client = GetClientRect();
  // The inner max keeps the upper bound from falling below 0 when the content is smaller than the
  // client, since std::clamp needs ordered bounds. A total of 500 in a client of 200 allows 0 to
  // 300.
  m_position.x = std::clamp(m_position.x, 0, std::max(0, m_total.cx - client.Width()));
  m_position.y = std::clamp(m_position.y, 0, std::max(0, m_total.cy - client.Height()));
}

void CScrollFrameWindow::LayoutBars() {
  QWidget* widget = GetSafeHwnd();
  if (!widget || !m_hBar || !m_vBar) return;
  if (!m_ownBars) {
    // The frame places the bars; here they only follow the content.
    m_syncing = true;
    const Qel::CRect client = GetClientRect();
    ClampPosition();
    for (const auto& [bar, total, page, value] :
         {std::tuple(m_hBar.data(), m_total.cx, client.Width(), m_position.x),
          std::tuple(m_vBar.data(), m_total.cy, client.Height(), m_position.y)}) {
      bar->setRange(0, std::max(0, total - page));
      bar->setPageStep(std::max(1, page));
      bar->setValue(value);
      bar->setEnabled(total > page);
    }
    m_syncing = false;
    return;
  }
  const int extent = GetSystemMetrics(SM_CXVSCROLL);
  const int width = widget->width(), height = widget->height();
  // A bar takes room from the other axis, which may then need its own bar as well.
  bool needH = m_total.cx > width, needV = m_total.cy > height;
  // With a 300 x 200 window, bars 16 thick and a content of 290 x 400, the vertical bar leaves
  // 284, so the horizontal one is needed too.
  needH = needH || (needV && m_total.cx > width - extent);
  needV = needV || (needH && m_total.cy > height - extent);
  m_syncing = true;
  m_hBar->setVisible(needH);
  m_vBar->setVisible(needV);
  const int clientW = std::max(0, width - (needV ? extent : 0));
  const int clientH = std::max(0, height - (needH ? extent : 0));
  m_hBar->setGeometry(0, height - extent, clientW, extent);
  m_vBar->setGeometry(width - extent, 0, extent, clientH);
  // Clamping reads GetClientRect, which subtracts the shown bars, so their visibility and geometry
  // must be set before this.
  ClampPosition();
  m_hBar->setRange(0, std::max(0, m_total.cx - clientW));
  m_hBar->setPageStep(std::max(1, clientW));
  m_hBar->setValue(m_position.x);
  m_vBar->setRange(0, std::max(0, m_total.cy - clientH));
  m_vBar->setPageStep(std::max(1, clientH));
  m_vBar->setValue(m_position.y);
  m_syncing = false;
}

LRESULT CScrollFrameWindow::OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled) {
  LayoutBars();
  handled = false;
  return 0;
}

LRESULT CScrollFrameWindow::OnDestroyMessage(UINT, WPARAM, LPARAM, bool& handled) {
  StopIdleUpdates();
  handled = false;
  return 0;
}

LRESULT CScrollFrameWindow::OnMouseWheelMessage(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (LOWORD(wParam) & MK_CONTROL) {
    handled = false;
    return 0;
  }
  // The high word is signed: turning the wheel towards the user gives a negative delta.
  const int delta = short(HIWORD(wParam));
  const Qel::CRect client = GetClientRect();
  // One notch away from the user is 120 and gives -3 lines; with a line height of 20 the position
  // goes back by 60.
  const int lines = -delta * 3 / 120;
  if (m_total.cy > client.Height())
    Scroll(0, lines * m_line.cy);
  else
    Scroll(lines * m_line.cx, 0);
  return 0;
}

}  // namespace Wex
