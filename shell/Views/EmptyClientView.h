#pragma once
// The blank client area of a frame that has no view open; the frame sizes it.

#include "WexWindow.h"

class CEmptyClientView : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CEmptyClientView(Wex::HWND parent);
  ~CEmptyClientView() override;

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
};
