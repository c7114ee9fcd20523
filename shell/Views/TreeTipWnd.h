#pragma once
// The full text of a clipped label, shown exactly over the label in its font and colours while the mouse
// rests on it. Input passes through it to the owner underneath.

#include "WexFrame.h"
#include "WexGdi.h"

class CTreeTipWnd : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CTreeTipWnd(Wex::HWND owner);
  ~CTreeTipWnd() override;

  // trigger: the label's screen rectangle. With honourSuppression a suppressed tip stays hidden; a request
  // without it ends the suppression. textColor -1 keeps the window text colour.
  void ShowTip(const Qel::CUnicodeString& text, int key, const Qel::CRect& trigger, Wex::HFONT font, bool selected,
               bool honourSuppression, Wex::COLORREF textColor = Wex::COLORREF(-1));
  void HideTip();
  void Suppress() { m_suppressed = true; }
  // The row under the tip was selected or deselected by other means than the pointer (a key, a command).
  void SetSelectedLook(bool selected);

  bool IsSuppressed() const { return m_suppressed; }
  bool IsSelectedLook() const { return m_selected; }
  int GetKey() const { return m_key; }
  const Qel::CUnicodeString& GetText() const { return m_text; }
  // In screen coordinates.
  const Qel::CRect& GetTipRect() const { return m_windowRect; }
  const Qel::CRect& GetTriggerRect() const { return m_trigger; }

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnActivateApp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);

private:
  bool m_selected = false;
  int m_key = -1;
  Qel::CRect m_trigger;
  Qel::CUnicodeString m_text;
  Qel::CRect m_windowRect;
  Wex::HWND m_owner;
  // Ended with this object: its window may outlive it, and the application's state changes go on after both.
  QMetaObject::Connection m_appState;
  Wex::COLORREF m_textColor = Wex::COLORREF(-1);
  Wex::HFONT m_font = nullptr;
  bool m_suppressed = true;
};
