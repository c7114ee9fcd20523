#pragma once
// A window of the message-driven model on a Qt widget: the widget's events arrive as messages through the
// window's message map; what the map leaves alone is the widget's own behaviour.

#include "WexCmdTarget.h"

#include "QelGeometry.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QPaintEvent;
class QTimer;

namespace Wex {

class CFont;
class CWindowHook;
using HFONT = CFont*;
using HCURSOR = const QCursor*;

// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED: lParam points at it; a handler of the first may change it.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

// WM_GETMINMAXINFO: the smallest and largest size a person can give the window.
struct MINMAXINFO {
  Qel::CPoint ptMinTrackSize;
  Qel::CPoint ptMaxTrackSize;
};

class CWindow : public CCmdTarget {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CWindow();
  ~CWindow() override;

  // ---- handle
  HWND GetSafeHwnd() const { return m_hWnd.data(); }
  operator HWND() const { return GetSafeHwnd(); }
  // False once the widget is gone or the window was destroyed.
  bool IsWindow() const { return !m_hWnd.isNull(); }
  static bool IsWindow(HWND hwnd);
  // The object attached to a widget, or null.
  static CWindow* FromHandlePermanent(HWND hwnd);

  bool Attach(HWND hwnd);
  HWND Detach();
  // Attaching to an existing control is how a window takes over a control's messages. A control that
  // already has a window can be subclassed once more: its window steps aside (hears nothing, is no longer
  // FromHandlePermanent) until the subclassing window detaches or goes, then gets the control back.
  bool SubclassWindow(HWND hwnd) { return Attach(hwnd); }
  HWND UnsubclassWindow() { return Detach(); }
  bool SubclassDlgItem(UINT id, CWindow* parent);
  bool SubclassDlgItem(UINT id, HWND parent);
  // Creates the window's widget (CreateHandleWidget) in parent, placed at rect, and attaches to it.
  HWND Create(HWND parent, const Qel::CRect& rect, const Qel::CUnicodeString& text = {}, DWORD style = 0,
              DWORD exStyle = 0, UINT id = 0);
  // Sends WM_DESTROY and WM_NCDESTROY, lets the widget go and calls PostNcDestroy. A widget is never deleted
  // inside its own event handling: then it is hidden at once and deleted when control returns to the loop.
  bool DestroyWindow();
  // With it set, PostNcDestroy deletes the object; never before the object's own message handling returned.
  void SetDeleteOnDestroy(bool on = true) { m_deleteOnDestroy = on; }
  bool GetDeleteOnDestroy() const { return m_deleteOnDestroy; }

  // ---- messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The map and the command and notification routing; answers whether the message was handled.
  virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A queued message on its way to this window or a child; true eats it.
  virtual bool PreTranslateMessage(MSG* msg);
  // What the window does with a message its map leaves alone.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Reflects a control's notification back to the control's own object; answers whether it handled it.
  static bool ReflectMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // ---- styles: answered from the widget's kind and properties; bits without a widget property are kept
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

  // ---- placement and state
  bool SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
  void MoveWindow(const Qel::CRect& rect, bool repaint = true);
  void MoveWindow(int x, int y, int cx, int cy, bool repaint = true) {
    MoveWindow(Qel::CRect(x, y, x + cx, y + cy), repaint);
  }
  bool ShowWindow(int cmd);
  bool IsWindowVisible() const;
  bool EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  HWND SetFocus();
  static HWND GetFocus();
  HWND SetCapture();
  static bool ReleaseCapture();
  static HWND GetCapture();
  void SetActiveWindow();
  bool SetForegroundWindow();
  static HWND GetActiveWindow();
  Qel::CRect GetClientRect() const;
  void GetClientRect(Qel::CRect* rect) const { *rect = GetClientRect(); }
  // In screen coordinates.
  Qel::CRect GetWindowRect() const;
  void GetWindowRect(Qel::CRect* rect) const { *rect = GetWindowRect(); }
  void ClientToScreen(Qel::CPoint* point) const;
  void ClientToScreen(Qel::CRect* rect) const;
  void ScreenToClient(Qel::CPoint* point) const;
  void ScreenToClient(Qel::CRect* rect) const;
  void MapWindowPoints(HWND to, Qel::CRect* rect) const;
  void Invalidate(bool erase = true);
  void InvalidateRect(const Qel::CRect* rect, bool erase = true);
  void UpdateWindow();
  bool RedrawWindow(const Qel::CRect* rect = nullptr, UINT flags = RDW_INVALIDATE);
  void TrackMouseLeave() { m_trackLeave = true; }

  // ---- text, font, ids, relatives
  void SetWindowText(const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetWindowText() const;
  int GetWindowTextLength() const { return GetWindowText().Length(); }
  void SetFont(HFONT font, bool redraw = true);
  // The font the window draws with; owned by the window.
  HFONT GetFont() const;
  UINT GetDlgCtrlID() const;
  void SetDlgCtrlID(UINT id);
  HWND GetDlgItem(UINT id) const;
  HWND GetParent() const;
  HWND GetTopLevelParent() const;
  // Sends WM_CLOSE; a window may refuse to close (CanClose).
  void SendCloseMessage() { SendMessage(WM_CLOSE); }
  virtual bool CanClose() { return true; }

  // ---- timers: WM_TIMER with the id in wParam
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
  bool KillTimer(UINT_PTR id);

protected:
  // The widget Create makes; a plain widget that paints through WM_PAINT. CreationStyle tells which kind.
  virtual QWidget* CreateHandleWidget(QWidget* parent);
  DWORD CreationStyle() const { return m_createStyle; }
  virtual void OnAttach() {}
  // Called after the window is gone; deletes the object when delete-on-destroy is set.
  virtual void PostNcDestroy();
  // The paint event being handled (CPaintDC reads it), or null.
  QPaintEvent* CurrentPaintEvent() const { return m_paintEvent; }
  // An idle handler (AddIdleHandler) that runs only while this is a window, and as one of its messages does: an
  // update that destroys the window leaves the object alive until it returns.
  int AddOwnIdleHandler(std::function<void()> handler);
  friend class CPaintDC;
  friend class CWindowHook;

  // Translates one Qt event; answers whether the widget must not see it.
  bool HandleEvent(QEvent* event);
  // Runs a message through WindowProc with exceptions stopped at this boundary.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Sends each printable character of text as WM_CHAR; answers whether the window handled any.
  bool DispatchCharacters(const QString& text);
  // Delivers a message that came from the loop (timer, posted message); the object may be gone afterwards.
  void DeliverFromLoop(UINT message, WPARAM wParam, LPARAM lParam);
  void EnterDispatch();
  // Answers false when the object was deleted on the way out.
  bool LeaveDispatch();
  void OnWidgetDestroyed();
  bool OwnsWidget() const { return m_ownsWidget; }
  void SetOwnsWidget(bool on) { m_ownsWidget = on; }

private:
  void FinishDestroy();
  // Forgets the widget as this window's; widgetStays hands it back to a window this one subclassed it from.
  void ReleaseHandle(bool widgetStays);

  QPointer<QWidget> m_hWnd;
  QWidget* m_attached = nullptr;
  CWindowHook* m_hook = nullptr;
  bool m_ownsWidget = false;
  bool m_deleteOnDestroy = false;
  int m_dispatchDepth = 0;
  bool m_ncDestroyPending = false;
  bool m_destroying = false;
  bool m_trackLeave = false;
  QPaintEvent* m_paintEvent = nullptr;
  std::map<UINT_PTR, std::unique_ptr<QTimer>> m_timers;
  mutable std::unique_ptr<CFont> m_font;
  DWORD m_extraStyle = 0;
  DWORD m_createStyle = 0;
  DWORD m_extraExStyle = 0;
};

// ---- free functions on handles
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The default processing of a window (its object's DefWindowProc), skipping its message map.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool IsWindow(HWND hwnd);
UINT GetDlgCtrlID(HWND hwnd);
// The nearest ancestor that has an attached window: where a control's notifications go.
HWND GetNotifyParent(HWND control);
// Sends WM_COMMAND with (id, code) and the control to its notify parent.
LRESULT SendCommandNotification(HWND control, UINT code);
// Sends WM_NOTIFY with an NMHDR (extended structures begin with one) to the control's notify parent.
LRESULT SendNotify(HWND control, NMHDR* header);

// Whether the UI thread is painting a window now: a window of this library in its WM_PAINT, or any widget with a
// painter open on its window's backing store. Qt paints one window at a time, so nothing may run the event loop
// meanwhile: a paint that came from it would draw over the painter under way.
bool IsPainting();

// ---- key state: a provider that tests can replace (a key held at start-up, shift-clicks)
using TKeyStateProvider = std::function<bool(int virtualKey)>;
// Returns the previous provider; an empty provider restores the real keyboard and mouse.
TKeyStateProvider SetKeyStateProvider(TKeyStateProvider provider);
// The high bit (negative value) when the key or button is down.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);
// The virtual-key code of a Qt key (0 when there is none); keypad tells the numeric keypad's + and - apart.
int VirtualKeyFromQt(int qtKey, bool keypad = false);

// ---- cursors
HCURSOR LoadCursor(int id);
// Sets the cursor of the window that is answering WM_SETCURSOR (or the override cursor outside it).
HCURSOR SetCursor(HCURSOR cursor);

// ---- monitors
Qel::CRect GetMonitorScreenRect(HWND hwnd, bool workArea = false);
Qel::CRect AdjustRectToMonitor(const Qel::CRect& rect, HWND hwnd);

}  // namespace Wex
