#include "WexFrame.h"

#include "WexApp.h"

#include <QAction>
#include <QTimer>

namespace Wex {

WEX_MESSAGE_MAP(CFrameWindow, CWindow, {MapMessage(WM_SIZE, &CFrameWindow::OnSizeMessage)})

CFrameWindow::CFrameWindow() = default;
CFrameWindow::~CFrameWindow() = default;

bool CFrameWindow::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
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
    if (IsWindow()) SendMessage(WM_COMMAND, MAKEWPARAM(GetActionCommand(action), 0), 0);
  });
}

void CFrameWindow::RemoveCommandAction(QAction* action) {
  m_actions.removeAll(action);
  if (action) QObject::disconnect(action, &QAction::triggered, action, nullptr);
}

void CFrameWindow::UpdateCommandActions() {
  m_actions.removeAll(nullptr);
  for (const QPointer<QAction>& action : std::as_const(m_actions)) {
    if (!action || action->isSeparator() || GetActionCommand(action) == 0) continue;
    CActionCmdUI ui(action);
    ui.DoUpdate(this, true);
  }
}

void CFrameWindow::DelayRecalcLayout() {
  if (m_layoutPending || !IsWindow()) return;
  m_layoutPending = true;
  QTimer::singleShot(0, GetSafeHwnd(), [this] {
    m_layoutPending = false;
    try {
      DoRecalcLayout();
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  });
}

void CFrameWindow::SetMinTrackSize(const Qel::CSize& size) {
  if (IsWindow()) GetSafeHwnd()->setMinimumSize(size.Q());
}

void CFrameWindow::SetMaxTrackSize(const Qel::CSize& size) {
  if (IsWindow()) GetSafeHwnd()->setMaximumSize(size.Q());
}

LRESULT CFrameWindow::OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled) {
  DoRecalcLayout();
  handled = false;
  return 0;
}

}  // namespace Wex
