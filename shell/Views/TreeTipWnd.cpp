/*
 * Shows a tip window over a label and paints the label's text in it, with a plain or a selected
 * look. ShowTip stores what to draw, sizes the window and shows it; OnPaint draws from those
 * stored fields, and HideTip clears the font, colour and key and repaints the owner underneath. A
 * change of the application's state arrives as WM_ACTIVATEAPP and also hides the tip.
 */
#include "Views/TreeTipWnd.h"

#include "QelError.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>

using namespace Wex;

WEX_MESSAGE_MAP(CTreeTipWnd, CFrameWindow,
                {MapMessage(WM_PAINT, &CTreeTipWnd::OnPaint), MapMessage(WM_ACTIVATEAPP, &CTreeTipWnd::OnActivateApp)})

CTreeTipWnd::CTreeTipWnd(HWND owner) : m_owner(owner) {
  Create(owner, Qel::CRect(0, 0, 1, 1), {}, WS_POPUP | WS_DISABLED);
  ModifyStyleEx(GetExStyle(), 0);
  // Qt reports activation as a signal; sending it on as WM_ACTIVATEAPP lets the message map deal
  // with it.
  m_appState = QObject::connect(
      qApp, &QGuiApplication::applicationStateChanged, GetSafeHwnd(),
      [this](Qt::ApplicationState state) { SendMessage(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0); });
}

CTreeTipWnd::~CTreeTipWnd() {
  QObject::disconnect(m_appState);
  if (IsWindow()) DestroyWindow();
}

QWidget* CTreeTipWnd::CreateHandleWidget(QWidget* parent) {
  QWidget* widget = CFrameWindow::CreateHandleWidget(parent);
  // Disabled: the mouse and the window-under-the-point test go to the owner beneath.
  widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus);
  widget->setAttribute(Qt::WA_ShowWithoutActivating);
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

void CTreeTipWnd::ShowTip(const Qel::CUnicodeString& text, int key, const Qel::CRect& trigger, HFONT font,
                          bool selected, bool honourSuppression, COLORREF textColor) {
  if (!font || text.IsEmpty()) Qel::GenerateInternalError();
  // Suppression is on from construction, so the first tip needs a request that does not honour it.
  if (honourSuppression && m_suppressed) return;
  m_suppressed = false;
  const bool visible = IsWindowVisible();
  // Text, key and font decide whether this is the tip already on screen. If so, the window stays
  // up and at most the selected look is repainted, which avoids flicker.
  if (visible && text == m_text && key == m_key && font == m_font) {
    if (selected != m_selected) {
      m_selected = selected;
      Invalidate();
    }
    return;
  }
  m_text = text;
  m_key = key;
  m_trigger = trigger;
  m_font = font;
  m_selected = selected;
  m_textColor = textColor;
  if (visible)
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  // The width comes from the text, the height from the label. A label from 100 to 160 with text
  // 200 wide gives a window from 98 to 302, before the monitor adjustment.
  const int width = QFontMetrics(font->GetQFont()).horizontalAdvance(text.Q());
  m_windowRect =
      AdjustRectToMonitor(Qel::CRect(trigger.left - 2, trigger.top, trigger.left + width + 2, trigger.bottom), m_owner);
  MoveWindow(m_windowRect, false);
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void CTreeTipWnd::SetSelectedLook(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  if (IsWindowVisible()) Invalidate();
}

void CTreeTipWnd::HideTip() {
  // Reset even when the window is already hidden, so GetKey stops naming a row. m_windowRect is
  // kept, as the repaint of the owner below needs it.
  m_font = nullptr;
  m_textColor = COLORREF(-1);
  m_key = -1;
  if (!IsWindowVisible()) return;
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  if (m_owner && GetCapture() == m_owner) ReleaseCapture();
  if (CWindow* owner = CWindow::FromHandlePermanent(m_owner)) {
    Qel::CRect under = m_windowRect;
    // The tip's rectangle is in screen coordinates, while RedrawWindow takes the owner's client
    // coordinates.
    owner->ScreenToClient(&under);
    owner->RedrawWindow(&under, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

LRESULT CTreeTipWnd::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  CPaintDC dc(this);
  // HideTip clears the font, so a paint that arrives after it draws nothing.
  if (!m_font) return 0;
  const int saved = dc.SaveDC();
  dc.SelectObject(m_font);
  const COLORREF back = GetSysColor(m_selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF fore = GetSysColor(m_selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // A colour of the label's own wins over the system colour in the selected look too.
  if (m_textColor != COLORREF(-1)) fore = m_textColor;
  Qel::CRect client = GetClientRect();
  dc.FillSolidRect(client, back);
  if (m_selected)
    dc.DrawFocusRect(client);
  else
    dc.FrameRect(client, GetSysColorBrush(COLOR_HIGHLIGHT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(fore);
  // DT_NOPREFIX shows an ampersand in the label as it is instead of underlining the next letter.
  dc.DrawText(m_text, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  dc.RestoreDC(saved);
  return 0;
}

// Leaves the message unhandled so that further processing still sees it. On activation the trigger
// shrinks to the pixel under the pointer: a pointer at 40, 70 gives the rectangle 40, 70, 41, 71.
LRESULT CTreeTipWnd::OnActivateApp(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  if (IsWindowVisible()) HideTip();
  if (wParam) {
    const QPoint at = QCursor::pos();
    m_trigger = Qel::CRect(at.x(), at.y(), at.x() + 1, at.y() + 1);
  }
  return 0;
}
