#pragma once
// The status bar of the program's frames: the system's status font, and a double click on a pane sends
// the pane's id as a command.

#include "WexStatusBar.h"

class CPellomarStatusBar : public Wex::CStatusBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  Wex::HWND Create(Wex::HWND parent);
  // The index of the pane at a point of the bar, -1 when none.
  int HitTestPane(const Qel::CPoint& point) const;

protected:
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
};
