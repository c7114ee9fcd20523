#pragma once
// The work area of the definition editor while the definition has no sections: one line that reads like a link
// and, clicked, asks the editor window to start its new-section wizard.

#include "WexWindow.h"

class CCreateSectionLinkFrame : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_NEW_SECTION = 40117 };

  CCreateSectionLinkFrame();
  ~CCreateSectionLinkFrame() override;

  // A visible child of the parent; the parent's work-area layout sizes it.
  Wex::HWND Create(Wex::HWND parent);

  const Qel::CRect& GetLinkRect() const { return m_linkRect; }
  bool IsHot() const { return m_isHot; }
  // The prompt's font at the form-layout scale, underlined while hot; the caller owns it.
  Wex::HFONT CreateLinkFont() const;

  virtual Wex::LRESULT OnMouseLeave();

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseLeaveMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) { return OnMouseLeave(); }

private:
  Qel::CRect m_linkRect;
  bool m_isHot = false;
};
