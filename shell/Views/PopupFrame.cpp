#include "Views/PopupFrame.h"

#include "QelError.h"

#include <QPointer>
#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QWidget>
#include <algorithm>
#include <vector>

using namespace Wex;

namespace {

const char kDeactivateMessage[] = "WM_ORVYN_PELLOMAR8_POPUP_FRAME_DEACTIVATE";

// Messages the window library does not otherwise name: the non-client and extra-button forms of the mouse.
enum : UINT {
  WM_NCMOUSEMOVE = 0x00A0,
  WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCXBUTTONDBLCLK = 0x00AD,
  WM_XBUTTONDOWN = 0x020B,
  WM_XBUTTONDBLCLK = 0x020D,
};

bool IsButtonPress(UINT message) {
  switch (message) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK:
  case WM_XBUTTONDOWN:
  case WM_XBUTTONDBLCLK:
    return true;
  default:
    // The non-client presses, WM_NCLBUTTONDOWN ... WM_NCXBUTTONDBLCLK, other than the releases.
    return message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK && (message - WM_NCLBUTTONDOWN) % 3 != 1;
  }
}

// The flags that tell a closing popup whether closing it took messages from the queue (another modal loop
// ran while it closed). The event dispatcher wakes up exactly when a loop goes to fetch events.
std::vector<bool*>& RetrievedFlags() {
  static std::vector<bool*> flags;
  return flags;
}
QMetaObject::Connection& RetrievalHook() {
  static QMetaObject::Connection hook;
  return hook;
}

void RegisterRetrievedFlag(bool* flag) {
  auto& flags = RetrievedFlags();
  if (flags.empty() == bool(RetrievalHook())) Qel::GenerateInternalError();
  if (flags.empty()) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) Qel::GenerateInternalError();
    RetrievalHook() = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] {
      for (bool* f : RetrievedFlags()) *f = true;
    });
  }
  flags.push_back(flag);
}

void UnregisterRetrievedFlag(bool* flag) {
  auto& flags = RetrievedFlags();
  flags.erase(std::remove(flags.begin(), flags.end(), flag), flags.end());
  if (flags.empty()) {
    if (!QObject::disconnect(RetrievalHook())) Qel::GenerateInternalError();
    RetrievalHook() = {};
  }
}

}  // namespace

WEX_MESSAGE_MAP(CPopupFrame, CFrameWindow,
                {MapMessage(WM_ACTIVATE, &CPopupFrame::OnActivate),
                 MapRegisteredMessage(kDeactivateMessage, &CPopupFrame::OnDeactivateMessage)})

CPopupFrame::CPopupFrame(bool keepOutsideClick, bool swallowOutsideMoves)
    : m_keepOutsideClick(keepOutsideClick), m_swallowOutsideMoves(swallowOutsideMoves) {}

CPopupFrame::~CPopupFrame() = default;

QWidget* CPopupFrame::CreateHandleWidget(QWidget* parent) {
  auto* widget = new QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
  return widget;
}

void CPopupFrame::RunModal(bool flag) {
  m_closedNotified = false;
  QPointer<QWidget> focus = QApplication::focusWidget();
  if (IsWindow()) {
    // A window that still holds the mouse (the view whose drag opened the popup, before its button-up handler is
    // through) lets it go: the presses on the popup are the popup's. The popup takes the keyboard while it is up.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && !IsInside(grabber)) ReleaseCapture();
    GetSafeHwnd()->show();
    GetSafeHwnd()->activateWindow();
    if (CWindow* area = GetWorkAreaWindow(); area && area->IsWindow())
      area->GetSafeHwnd()->setFocus(Qt::PopupFocusReason);
  }
  RunModalLoop(GetSafeHwnd(), flag ? 15u : 14u);
  if (IsWindow()) DestroyWindow();
  if (focus && focus->isVisible()) {
    focus->window()->activateWindow();
    focus->setFocus(Qt::PopupFocusReason);
  }
}

void CPopupFrame::ClosePopup() {
  if (IsRunning()) EndModalLoop(0);
  if (IsWindow()) GetSafeHwnd()->hide();
}

void CPopupFrame::CloseAndNotify() {
  ClosePopup();
  if (!m_closedNotified) {
    m_closedNotified = true;
    OnPopupClosed();
  }
}

bool CPopupFrame::IsInside(HWND window) const {
  HWND self = GetSafeHwnd();
  return window && self && (window == self || self->isAncestorOf(window));
}

bool CPopupFrame::FilterMessage(MSG* msg) {
  // Being top-most, the popup lies above every window outside it.
  if (msg->hwnd && !IsInside(msg->hwnd) && IsWindow()) {
    if (IsButtonPress(msg->message)) {
      bool retrieved = false;
      RegisterRetrievedFlag(&retrieved);
      CloseAndNotify();
      UnregisterRetrievedFlag(&retrieved);
      // Letting the press go on delivers it to the window it was aimed at, after the popup has closed.
      return retrieved || m_keepOutsideClick;
    }
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) return m_swallowOutsideMoves;
  }
  return CMessageLoop::FilterMessage(msg);
}

LRESULT CPopupFrame::OnActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  // The owner keeps its caption drawn active while the popup is up.
  if (QWidget* owner = GetSafeHwnd()->parentWidget())
    if (CWindow* top = CWindow::FromHandlePermanent(owner->window());
        top && (LOWORD(wParam) != WA_INACTIVE || top->GetSafeHwnd() != CWindow::GetActiveWindow()))
      top->SendMessage(WM_NCACTIVATE, 1, 0);
  if (LOWORD(wParam) == WA_INACTIVE) PostMessage(RegisterWindowMessage(kDeactivateMessage));
  return 0;
}

LRESULT CPopupFrame::OnDeactivateMessage(UINT, WPARAM, LPARAM, bool&) {
  ClosePopup();
  return 0;
}
