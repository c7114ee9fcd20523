#pragma once
// The windows that belong to one form control: a container's scrolling window, an active field's window. They
// forward painting, mouse and keys to their control; the field's window also carries the field's tip.

#include "DocumentEditor/FieldToolTip.h"
#include "WexScrollFrame.h"

class CControl;
class CFieldControl;

class CControlWindow : public Wex::CScrollFrameWindow {
public:
  explicit CControlWindow(CControl* control);
  CControl* GetControl() const { return m_control; }
  // A child of the control's host window, with an empty rectangle.
  Wex::HWND CreateFor(Wex::CWindow* host);
  // Line size a fifth of the client, total size the control's content; a client of no size changes nothing.
  void UpdateScrollSizes();

private:
  CControl* m_control;
};

class CFieldControlWindow : public CControlWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CFieldControlWindow(CFieldControl* control);
  ~CFieldControlWindow() override;

  CFieldControl* GetFieldControl() const;
  const CFieldTipInfo& GetTipInfo() const { return m_tipInfo; }
  CFieldTipInfo& GetTipInfo() { return m_tipInfo; }
  CFieldToolTipCtrl& GetToolTip() { return m_tip; }
  // Brings the field's tip up to date.
  void OnIdleUpdate() override;

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonDown(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnButtonUp(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnShowTip();
  void OnUpdateShowTip(Wex::CCmdUI* ui);

private:
  void DispatchMouse(Qel::CPoint clientPoint, Wex::UINT message);

  CFieldTipInfo m_tipInfo;
  CFieldToolTipCtrl m_tip;
};
