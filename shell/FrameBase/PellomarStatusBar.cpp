/*
 * Sets up a status bar with a small system font and turns a double click on a pane into a posted
 * WM_COMMAND carrying that pane's id.
 */
#include "FrameBase/PellomarStatusBar.h"

#include <QFontDatabase>
#include <QWidget>

WEX_MESSAGE_MAP(CPellomarStatusBar, Wex::CStatusBar,
                {Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CPellomarStatusBar::OnLButtonDblClk)})

Wex::HWND CPellomarStatusBar::Create(Wex::HWND parent) {
  Wex::HWND hwnd = Wex::CStatusBar::Create(parent, Wex::WS_CHILD | Wex::WS_VISIBLE);
  if (hwnd) hwnd->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
  return hwnd;
}

int CPellomarStatusBar::HitTestPane(const Qel::CPoint& point) const {
  for (int i = 0; i < GetPaneCount(); i++) {
    if (GetPaneRect(i).Q().contains(QPoint(point.x, point.y))) return i;
  }
  return -1;
}

Wex::LRESULT CPellomarStatusBar::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  const int index = HitTestPane(Wex::PointFromLParam(lParam));
  if (index >= 0) {
    // The command is posted, not sent, so it runs after this handler has returned.
    if (auto* target = dynamic_cast<Wex::CWindow*>(GetNotifyTarget()); target && target->IsWindow())
      target->PostMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(GetPaneId(index), 0), 0);
  }
  // Reported as unhandled in both cases, whether or not a pane was hit.
  handled = false;
  return 0;
}
