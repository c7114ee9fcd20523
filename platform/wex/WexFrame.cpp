/*
 * Routes a frame's commands, keys and layout requests. Triggered actions and matching accelerator
 * keys both end as WM_COMMAND sent to the frame, and both take their enabled state from a CCmdUI
 * sent round the command routing first. Deferred layouts pass through a zero timer, with
 * m_layoutPending joining requests made before it fires.
 */
#include "WexFrame.h"

#include "WexApp.h"
#include "WexInternal.h"

#include "ResourceLibrary.h"

#include <QAction>
#include <QTimer>

namespace Wex {

WEX_MESSAGE_MAP(CFrameWindow, CWindow, {MapMessage(WM_SIZE, &CFrameWindow::OnSizeMessage)})

CFrameWindow::CFrameWindow() = default;
CFrameWindow::~CFrameWindow() = default;

bool CFrameWindow::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
  // Testing for this stops a frame that is its own work area from calling itself without end.
  if (m_workArea && m_workArea != this && m_workArea->OnCmdMsg(id, code, ui)) return true;
  if (CWindow::OnCmdMsg(id, code, ui)) return true;
  // The application is last, and only for top-level frames: a frame inside another frame's work area is
  // followed by that outer frame before the application.
  CWinApp* app = GetApp();
  return app && IsWindow() && GetSafeHwnd()->isWindow() && app->OnCmdMsg(id, code, ui);
}

bool CFrameWindow::HasCommandHandler(UINT id) {
  if (m_workArea && m_workArea != this && m_workArea->HasCommandHandler(id)) return true;
  if (CWindow::HasCommandHandler(id)) return true;
  CWinApp* app = GetApp();
  return app && IsWindow() && GetSafeHwnd()->isWindow() && app->HasCommandHandler(id);
}

void CFrameWindow::AddCommandAction(QAction* action) {
  m_actions.append(action);
  QObject::connect(action, &QAction::triggered, action, [this, action] {
    // The id is read when the action fires, so a command assigned later is the one sent. The
    // window is tested then too, as the action may outlive it.
    if (IsWindow()) SendMessage(WM_COMMAND, MAKEWPARAM(GetActionCommand(action), 0), 0);
  });
}

void CFrameWindow::RemoveCommandAction(QAction* action) {
  m_actions.removeAll(action);
  // AddCommandAction made the action its own receiver, so this leaves connections to other
  // receivers alone.
  if (action) QObject::disconnect(action, &QAction::triggered, action, nullptr);
}

void CFrameWindow::UpdateCommandActions() {
  m_actions.removeAll(nullptr);
  for (const QPointer<QAction>& action : std::as_const(m_actions)) {
    // Deleted actions were purged above, but an update handler run by this loop can delete a later
    // one.
    if (!action || action->isSeparator() || GetActionCommand(action) == 0) continue;
    CActionCmdUI ui(action);
    ui.DoUpdate(this, true);
  }
}

void CFrameWindow::DelayRecalcLayout() {
  if (m_layoutPending || !IsWindow()) return;
  m_layoutPending = true;
  HWND window = GetSafeHwnd();
  QTimer::singleShot(0, window, [this, window] {
    // The widget may outlive this object by an event loop turn (a pane let go while a run pumps messages): the
    // layout is then nobody's to do.
    if (CWindow::FromHandlePermanent(window) != this) return;
    // Cleared before the layout runs, so that a request made during it queues another run.
    m_layoutPending = false;
    try {
      DoRecalcLayout();
    } catch (...) {
      // Exceptions must not travel through Qt's event loop.
      Qel::WarningForCurrentException();
    }
  });
}

void CFrameWindow::AddAccelerators(const Res::CAcceleratorTable& table) { m_accelerators.push_back(table); }

void CFrameWindow::LoadAccelerators(const Qel::CUnicodeString& key) {
  AddAccelerators(Res::GetResourceLibrary().LoadAccelerators(key));
}

void CFrameWindow::RemoveAccelerators(const Qel::CUnicodeString& key) {
  std::erase_if(m_accelerators, [&](const Res::CAcceleratorTable& t) { return t.key == key; });
}

bool CFrameWindow::TranslateAccelerator(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  const Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  // Other modifiers, such as the keypad's, are masked out. The rest must match exactly:
  // Ctrl+Shift+S does not trigger an entry for Ctrl+S.
  const Qt::KeyboardModifiers pressed = Internal::LastKeyModifiers() & mask;
  for (const Res::CAcceleratorTable& table : m_accelerators)
    for (const Res::CAccelerator& a : table.accelerators) {
      if (WPARAM(VirtualKeyFromQt(a.key)) != msg->wParam || (a.modifiers & mask) != pressed) continue;
      CCmdUI ui(UINT(a.command));
      ui.DoUpdate(this, true);
      // A disabled command swallows its key, as a greyed menu item does.
      if (ui.IsEnabled()) SendMessage(WM_COMMAND, MAKEWPARAM(UINT(a.command), 1), 0);
      return true;
    }
  return false;
}

bool CFrameWindow::PreTranslateMessage(MSG* msg) {
  return TranslateAccelerator(msg) || CWindow::PreTranslateMessage(msg);
}

void CFrameWindow::SetMinTrackSize(const Qel::CSize& size) {
  // Nothing is remembered without a window, so call this after creation.
  if (IsWindow()) GetSafeHwnd()->setMinimumSize(size.Q());
}

void CFrameWindow::SetMaxTrackSize(const Qel::CSize& size) {
  if (IsWindow()) GetSafeHwnd()->setMaximumSize(size.Q());
}

LRESULT CFrameWindow::OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled) {
  DoRecalcLayout();
  // Leaves WM_SIZE open to further handling after the layout.
  handled = false;
  return 0;
}

}  // namespace Wex
