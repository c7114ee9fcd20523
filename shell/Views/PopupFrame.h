#pragma once
// A top-most popup with its own modal loop that closes when the user clicks outside it or when it loses
// activation; the click that closed it still reaches the window it was aimed at.

#include "WexApp.h"
#include "WexFrame.h"

class CPopupFrame : public Wex::CFrameWindow, public Wex::CMessageLoop {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CPopupFrame(bool keepOutsideClick, bool swallowOutsideMoves);
  ~CPopupFrame() override;

  // Runs until ClosePopup; the window is destroyed afterwards.
  void RunModal(bool flag);
  void ClosePopup();
  // Closes and tells OnPopupClosed, once per run.
  void CloseAndNotify();

  bool FilterMessage(Wex::MSG* msg) override;
  // A click outside closed the popup.
  virtual void OnPopupClosed() {}

protected:
  // A frameless top-most tool window: it takes no mouse grab, so that clicks outside reach their targets.
  QWidget* CreateHandleWidget(QWidget* parent) override;
  Wex::LRESULT OnActivate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDeactivateMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  bool IsInside(Wex::HWND window) const;

  bool m_keepOutsideClick;
  bool m_swallowOutsideMoves;
  bool m_closedNotified = false;
};
