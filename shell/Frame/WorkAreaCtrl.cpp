/*
 * Builds the blank child window that fills the work area, and the pane placeholder that swallows
 * its background erase. CreateFrameWindow holds the new object in m_window only until the window
 * exists; after that the window is to delete it.
 */
#include "Frame/WorkAreaCtrl.h"

#include <QPalette>
#include <QWidget>

CEmptyWorkAreaCtrl::CEmptyWorkAreaCtrl() = default;
CEmptyWorkAreaCtrl::~CEmptyWorkAreaCtrl() = default;

Wex::CFrameWindow* CEmptyWorkAreaCtrl::CreateFrameWindow(Wex::CWindow* parent) {
  m_window = std::make_unique<Wex::CFrameWindow>();
  m_window->SetDeleteOnDestroy(true);
  if (!m_window->Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 0)) {
    // A window that never came to be does not delete its object.
    m_window.reset();
    return nullptr;
  }
  QWidget* widget = m_window->GetSafeHwnd();
  // The button-shadow colour of an empty work area.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(112));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  widget->show();
  // SetDeleteOnDestroy(true) has made the window the owner of its object, so m_window must let go
  // here or the object would be deleted twice.
  return m_window.release();
}

WEX_MESSAGE_MAP(CFrameTempView, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_ERASEBKGND, &CFrameTempView::OnEraseBackground)})

CFrameTempView::CFrameTempView(int viewId) : m_viewId(viewId) { SetDeleteOnDestroy(true); }

Wex::LRESULT CFrameTempView::OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = true;
  return 1;
}
