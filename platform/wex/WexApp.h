#pragma once
// The application object, message loops (main and modal), modal state, idle update, windowless timers and
// the wait cursor.

#include "WexWindow.h"

#include <QPointer>
#include <vector>

class QEventLoop;

namespace Wex {

// A loop that runs messages until it is ended. The application is the main loop; dialogs, popups and
// progress waits run modal loops on top of it.
class CMessageLoop {
public:
  CMessageLoop() = default;
  CMessageLoop(const CMessageLoop&) = delete;
  CMessageLoop& operator=(const CMessageLoop&) = delete;
  virtual ~CMessageLoop();

  // Sees every queued message while this loop is the innermost one; true eats it.
  virtual bool FilterMessage(MSG* msg) { return false; }

  // Runs until EndModalLoop (or the application quits, which answers -1). owner: the window the loop serves.
  int RunModalLoop(HWND owner = nullptr, unsigned flags = 0);
  void EndModalLoop(int result);
  bool IsRunning() const { return m_running; }
  bool IsModalLoop() const { return m_modal; }
  HWND GetOwner() const { return m_owner; }
  unsigned GetFlags() const { return m_flags; }

  // Handles every message already queued (and, with a loop, only while that loop runs); answers false when
  // the application has been told to quit.
  static bool PumpMessages(CMessageLoop* loop = nullptr, unsigned min = 0, unsigned max = 0);
  // Waits until a message arrives and handles it.
  static void WaitMessage();
  static CMessageLoop* GetCurrentLoop();

protected:
  int RunLoop(bool modal, HWND owner, unsigned flags);

private:
  QEventLoop* m_eventLoop = nullptr;
  bool m_running = false;
  bool m_modal = false;
  bool m_ended = false;
  int m_result = 0;
  HWND m_owner = nullptr;
  unsigned m_flags = 0;
};

class CFrameWindow;

class CWinApp : public CCmdTarget, public CMessageLoop {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CWinApp();
  ~CWinApp() override;

  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return m_exitCode; }
  // InitInstance, the main loop until WexQuitApp, ExitInstance; answers the exit code.
  virtual int Run();
  // Runs when the queue has emptied after some work: update command states, titles, layouts.
  virtual void OnIdleUpdate();

  CWindow* GetMainWindow() const { return m_mainWindow; }
  void SetMainWindow(CWindow* window);
  void SetExitCode(int code) { m_exitCode = code; }

private:
  CWindow* m_mainWindow = nullptr;
  int m_exitCode = 0;
};

CWinApp* GetApp();
// Runs the application object with the settings roots of the user and of the machine.
int WexMain(const Qel::CUnicodeString& userRoot, const Qel::CUnicodeString& machineRoot);
Qel::CUnicodeString WexGetUserRoot();
Qel::CUnicodeString WexGetMachineRoot();
// Ends every loop; the main loop returns the code.
void WexQuitApp(int code);
bool WexIsQuitting();
void WexSetAppTitle(const Qel::CUnicodeString& title);
Qel::CUnicodeString WexGetAppTitle();

// ---- idle update: runs once the queue is empty after messages were handled
void RequestIdleUpdate();
// A hook run at each idle update besides the application's; answers a handle to remove it.
int AddIdleHandler(std::function<void()> handler);
void RemoveIdleHandler(int handle);
// Runs the idle update now (a frame that must show its state at once).
void RunIdleUpdate();

// ---- windowless timers
using TTimerProc = void (*)(HWND, UINT, UINT_PTR, DWORD);
// With hwnd, the window's timer (WM_TIMER); without, a timer that calls proc; answers the timer's id.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TTimerProc proc);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Gives the keyboard back to a control that had it before another window took it: its window is asked to become
// the active one, and the control gets the focus. Without a window manager nobody else does, and a window without
// the keyboard runs none of its shortcuts. Nothing happens for a control that is gone or hidden.
void HandKeyboardBack(QWidget* control);

// While a modal window runs, its owner is disabled; nests. When it ends, the keyboard goes back to the control that
// had it when it began.
class CModalState {
public:
  CModalState(HWND modal, HWND owner, bool begin = true);
  ~CModalState();
  CModalState(const CModalState&) = delete;
  CModalState& operator=(const CModalState&) = delete;
  void Begin();
  void End();
  static HWND GetCurrentModalWindow();

private:
  QPointer<QWidget> m_modal;
  QPointer<QWidget> m_owner;
  QPointer<QWidget> m_focus;
  bool m_active = false;
  bool m_ownerWasEnabled = true;
};

// The wait cursor while it lives, optionally with a status text on a frame; nests.
class CWaitCursor {
public:
  CWaitCursor();
  explicit CWaitCursor(const Qel::CUnicodeString& statusText, CFrameWindow* frame = nullptr);
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  static int GetDepth();

private:
  CFrameWindow* m_frame = nullptr;
  Qel::CUnicodeString m_statusText;
  Qel::CUnicodeString m_previousText;
  bool m_textSet = false;
};

}  // namespace Wex
