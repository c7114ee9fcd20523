/*
 * Shows a frameless picture for the station type, centred on the primary screen. Create loads the
 * bitmap and icon, sizes the window to the bitmap and paints it at once; OnPaint draws the kept
 * bitmap again whenever asked. Create expects one call per object, as it asserts that no bitmap is
 * loaded yet.
 */
#include "Frame/SplashWnd.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Unsup/TraceLog.h"
#include "WexGdi.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

WEX_MESSAGE_MAP(CSplashWnd, Wex::CWindow, {Wex::MapMessage(Wex::WM_PAINT, &CSplashWnd::OnPaint)})

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd() {
  if (IsWindow()) DestroyWindow();
}

void CSplashWnd::Create(int stationType) {
  QEL_ASSERT(m_bitmap.isNull());
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  m_bitmap = QPixmap::fromImage(library.LoadBitmap(GetSplashBitmapName(stationType)));
  QEL_ASSERT(!m_bitmap.isNull());
  m_icon = library.LoadIcon(Qel::CUnicodeString::FromInt(GetApplicationIconId(stationType)));
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  // Half the spare width goes to each side: a bitmap 600 wide on a screen 1024 wide starts at 212.
  const int x = (screen.width() - m_bitmap.width()) / 2;
  const int y = (screen.height() - m_bitmap.height()) / 2;
  Wex::CWindow::Create(nullptr, Qel::CRect(x, y, x + m_bitmap.width(), y + m_bitmap.height()),
                       Qel::GetMessageText("MSG_SH_PELLOMAR"), Wex::WS_POPUP);
  QWidget* widget = GetSafeHwnd();
  // Changing the flags hides a widget in Qt, so this has to precede show().
  widget->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  widget->setWindowIcon(m_icon);
  widget->setGeometry(x, y, m_bitmap.width(), m_bitmap.height());
  widget->show();
  // repaint() draws immediately, without waiting for the event loop.
  widget->repaint();
}

Wex::LRESULT CSplashWnd::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_bitmap.isNull()) {
    handled = false;
    return 0;
  }
  Wex::CPaintDC dc(this);
  dc.GetPainter()->drawPixmap(0, 0, m_bitmap);
  return 0;
}
