#pragma once
// The picture shown while the program starts, chosen by the station.

#include "WexWindow.h"

#include <QPixmap>

class CSplashWnd : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CSplashWnd();
  ~CSplashWnd() override;
  void Create(int stationType);
  const QPixmap& GetBitmap() const { return m_bitmap; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  QPixmap m_bitmap;
  QIcon m_icon;
};
