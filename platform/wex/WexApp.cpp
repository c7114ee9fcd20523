#include "WexApp.h"

#include "WexCommonDialogs.h"
#include "WexDialog.h"
#include "WexFrame.h"
#include "WexInternal.h"

#include "QelMessage.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QInputEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <map>
#include <vector>
#include <utility>

namespace Wex {

namespace {

struct CAppState {
  CWinApp* app = nullptr;
  std::vector<CMessageLoop*> loops;
  bool quitting = false;
  int quitCode = 0;
  Qel::CUnicodeString userRoot, machineRoot;
  bool idleNeeded = false;
  bool idleQueued = false;
  // An idle pass ran while a message was still being handled.
  bool idleInsideDispatch = false;
  int nextIdleHandle = 1;
  std::map<int, std::function<void()>> idleHandlers;
  std::vector<QPointer<QWidget>> modalWindows;
  int waitDepth = 0;
  UINT_PTR nextTimerId = 1;
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
  CWexMessageHandler boxes;
};

CAppState& State() {
  static CAppState state;
  return state;
}

bool IsQueuedInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
    return true;
  default:
    return false;
  }
}

// What a window manager does for the keyboard, done where none does it (X without one): a window that shows asks
// for the keyboard, and when the window that had it hides, it goes to the window that is to be worked in next: the
// modal one, else the window it was over, else the main window. Without this the keyboard stayed with a window
// behind a new dialog, or with none after a dialog closed, and the user's keys went to the wrong window or nowhere.
// A window manager does the same itself; asking it again changes nothing there. Other platforms (the tests'
// offscreen one, Wayland) give the keyboard themselves or let no program take it.
class CKeyboardKeeper {
public:
  static bool Applies() {
    static const bool applies = QGuiApplication::platformName() == QLatin1String("xcb");
    return applies;
  }

  void OnShow(QWidget* window) {
    if (!TakesKeyboard(window)) return;
    ++m_shown;
    // Once the show is done: the window system gets the request with the window mapped or about to be.
    QTimer::singleShot(0, window, [this, window] {
      if (window->isVisible()) Ask(window);
    });
  }

  void OnHide(QWidget* window) {
    if (!TakesKeyboard(window)) return;
    QWindow* handle = window->windowHandle();
    // A window that was given the keyboard and closes before the window system said so had it all the same (a
    // dialog that closes as soon as its question is answered), unless a window still shown has it.
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!handle || (focus != handle && (m_asked != window || (focus && focus->isVisible())))) return;
    // The windows it was over, nearest first: the nearest may close with it (a question whose answer closes its
    // dialog), and may be gone by the time the keyboard is handed on.
    std::vector<QPointer<QWidget>> under;
    for (QWidget* w = window->parentWidget() ? window->parentWidget()->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
      under.emplace_back(w);
    QPointer<QWidget> hidden = window;
    const unsigned shownBefore = m_shown;
    // Once the close is done: a modal loop it ends has returned, and a window shown in its place has asked itself.
    QTimer::singleShot(0, qApp, [this, under = std::move(under), hidden, shownBefore] {
      if (m_shown != shownBefore) return;
      const auto open = [&](QWidget* w) { return w && w != hidden && w->isVisible(); };
      QWidget* nearest = nullptr;
      for (const QPointer<QWidget>& w : under)
        if (open(w)) {
          nearest = w;
          break;
        }
      QWidget* next = nullptr;
      for (QWidget* candidate :
           {static_cast<QWidget*>(CModalState::GetCurrentModalWindow()), QApplication::activeModalWidget(), nearest,
            State().app && State().app->GetMainWindow() ? State().app->GetMainWindow()->GetSafeHwnd()
                                                        : static_cast<QWidget*>(nullptr)})
        if (open(candidate)) {
          next = candidate->window();
          break;
        }
      if (!next || !next->windowHandle() || QGuiApplication::focusWindow() == next->windowHandle()) return;
      Ask(next);
    });
  }

private:
  static bool TakesKeyboard(QWidget* window) {
    if (!window->isWindow() || window->testAttribute(Qt::WA_ShowWithoutActivating) ||
        window->testAttribute(Qt::WA_DontShowOnScreen) || (window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
      return false;
    // Popups, tips and floating palettes never take the keyboard from the window they serve.
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
      return false;
    default:
      return true;
    }
  }

  void Ask(QWidget* window) {
    m_asked = window;
    Internal::ActivateWindow(window);
  }

  unsigned m_shown = 0;
  // The window last asked to be given the keyboard.
  QPointer<QWidget> m_asked;
};

// Runs loop filters and PreTranslateMessage for queued messages, and notes when there was work for idle.
class CEventRouter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous() &&
        watched->isWidgetType() && CKeyboardKeeper::Applies()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) {
        if (event->type() == QEvent::Show)
          m_keyboard.OnShow(widget);
        else
          m_keyboard.OnHide(widget);
      }
    }
    const int type = int(event->type());
    const bool posted = type == Internal::PostedMessageEventType();
    if (!posted && !IsQueuedInput(event->type())) return false;
    if (!watched->isWidgetType()) return false;
    Internal::NoteActivity();
    // Input that Qt hands on to parents arrives here again as the same event: it is one message.
    if (!posted) {
      if (event == m_lastEvent && type == m_lastType && m_lastTarget && watched != m_lastTarget &&
          watched->isWidgetType() && static_cast<QWidget*>(watched)->isAncestorOf(m_lastTarget))
        return false;
      m_lastEvent = event;
      m_lastType = type;
      m_lastTarget = static_cast<QWidget*>(watched);
    }
    auto* widget = static_cast<QWidget*>(watched);
    MSG msg;
    if (!Internal::TranslateInputEvent(widget, event, msg)) return false;
    try {
      CMessageLoop* loop = CMessageLoop::GetCurrentLoop();
      if (loop && loop->FilterMessage(&msg)) return true;
      for (QWidget* w = widget; w; w = w->parentWidget()) {
        CWindow* window = CWindow::FromHandlePermanent(w);
        if (window && window->PreTranslateMessage(&msg)) return true;
        // A window the library did not make (a message box, Qt's file dialog) keeps its input: Return in a box
        // over a dialog must not press the dialog's default button, nor a key run its owner's accelerators.
        if (!window && w->isWindow()) break;
      }
    } catch (...) {
      Qel::WarningForCurrentException();
      return true;
    }
    if (posted && !CWindow::FromHandlePermanent(widget)) {
      Internal::DefaultWidgetProc(widget, msg.message, msg.wParam, msg.lParam);
      return true;
    }
    return false;
  }

private:
  const QEvent* m_lastEvent = nullptr;
  int m_lastType = 0;
  QPointer<QWidget> m_lastTarget;
  CKeyboardKeeper m_keyboard;
};

void RunIdleNow() {
  CAppState& s = State();
  s.idleNeeded = false;
  // A handler waiting in a loop of its own (a server call, a progress window) lets a pass run before it has changed
  // what it changes: the title, the captions and the commands are brought up to date again once it is done.
  if (Internal::DispatchDepth() > 0) s.idleInsideDispatch = true;
  try {
    if (s.app) s.app->OnIdleUpdate();
    HWND modal = CModalState::GetCurrentModalWindow();
    if (modal)
      if (auto* frame = dynamic_cast<CFrameWindow*>(CWindow::FromHandlePermanent(modal))) frame->OnIdleUpdate();
    // A dialog shown beside its owner rather than over it (a property sheet that follows the selection) is neither
    // the main window nor the modal one: its buttons follow what it shows all the same. Each is looked up again, as
    // an update may close windows.
    QList<QPointer<QWidget>> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != modal && top->isVisible()) shown << top;
    for (const QPointer<QWidget>& top : shown) {
      if (!top || !top->isVisible()) continue;
      auto* dialog = dynamic_cast<CDialog*>(CWindow::FromHandlePermanent(top.data()));
      if (dialog && dialog != (s.app ? s.app->GetMainWindow() : nullptr)) dialog->OnIdleUpdate();
    }
    // A handler may close windows whose own handlers come later in this pass; those are gone with them.
    const auto handlers = s.idleHandlers;
    for (const auto& [handle, handler] : handlers)
      if (s.idleHandlers.count(handle)) handler();
  } catch (...) {
    Qel::WarningForCurrentException();
  }
}

void OnAboutToBlock() {
  CAppState& s = State();
  if (!s.idleNeeded || s.idleQueued) return;
  s.idleQueued = true;
  // Not from inside the dispatcher: the update may itself pump or open windows.
  QTimer::singleShot(0, qApp, [] {
    State().idleQueued = false;
    if (State().idleNeeded) RunIdleNow();
  });
}

}  // namespace

void Internal::EnsureEventRouter() {
  static CEventRouter* router = nullptr;
  if (router || !qApp) return;
  router = new CEventRouter;
  router->setParent(qApp);
  qApp->installEventFilter(router);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, router, &OnAboutToBlock);
}

void Internal::NoteActivity() { State().idleNeeded = true; }

void Internal::NoteDispatchEnded() {
  if (Internal::DispatchDepth() == 0 && std::exchange(State().idleInsideDispatch, false)) NoteActivity();
}

// ---------------------------------------------------------------------------------------------- loops

CMessageLoop::~CMessageLoop() {
  auto& loops = State().loops;
  loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
}

int CMessageLoop::RunModalLoop(HWND owner, unsigned flags) { return RunLoop(true, owner, flags); }

int CMessageLoop::RunLoop(bool modal, HWND owner, unsigned flags) {
  QEL_ASSERT(!m_running);
  Internal::EnsureEventRouter();
  CAppState& s = State();
  m_modal = modal;
  m_owner = owner;
  m_flags = flags;
  m_result = 0;
  if (s.quitting) {
    if (modal) return -1;
    s.quitting = false;  // the main loop takes the quit request, even one made before it ran
    return s.quitCode;
  }
  QEventLoop loop;
  m_eventLoop = &loop;
  m_running = true;
  s.loops.push_back(this);
  Internal::NoteActivity();
  if (!m_ended) loop.exec(QEventLoop::AllEvents);
  s.loops.erase(std::remove(s.loops.begin(), s.loops.end(), this), s.loops.end());
  // The main loop takes the quit request; modal loops leave it for the loops around them.
  if (!modal && s.quitting) {
    s.quitting = false;
    m_result = s.quitCode;
  }
  m_running = false;
  m_ended = false;
  m_eventLoop = nullptr;
  return m_result;
}

void CMessageLoop::EndModalLoop(int result) {
  m_result = result;
  m_ended = true;
  if (m_eventLoop) m_eventLoop->exit(0);
}

bool CMessageLoop::PumpMessages(CMessageLoop* loop, unsigned, unsigned) {
  Internal::EnsureEventRouter();
  if (State().quitting) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (State().quitting) return false;
  return !loop || loop->IsRunning() || !loop->m_ended;
}

void CMessageLoop::WaitMessage() {
  Internal::EnsureEventRouter();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

CMessageLoop* CMessageLoop::GetCurrentLoop() {
  auto& loops = State().loops;
  return loops.empty() ? nullptr : loops.back();
}

// ---------------------------------------------------------------------------------------------- application

WEX_MESSAGE_MAP(CWinApp, CCmdTarget, {})

CWinApp::CWinApp() {
  QEL_ASSERT(!State().app);
  State().app = this;
  // Where there is an application there is a display: boxes that no switch takes are shown.
  Qel::SetDefaultMessageHandler(&State().boxes);
}

CWinApp::~CWinApp() {
  if (State().app == this) {
    State().app = nullptr;
    Qel::SetDefaultMessageHandler(nullptr);
  }
}

int CWinApp::Run() {
  Internal::EnsureEventRouter();
  bool started = false;
  try {
    started = InitInstance();
  } catch (...) {
    // An error that ends start-up is reported like any other; the program then shuts down in order.
    Qel::WarningForCurrentException();
    m_exitCode = 1;
  }
  if (!started) return ExitInstance();
  if (!State().quitting) {
    m_exitCode = RunLoop(false, nullptr, 0);
  } else {
    m_exitCode = State().quitCode;
  }
  return ExitInstance();
}

void CWinApp::OnIdleUpdate() {
  if (auto* frame = dynamic_cast<CFrameWindow*>(m_mainWindow); frame && frame->IsWindow()) frame->OnIdleUpdate();
}

void CWinApp::SetMainWindow(CWindow* window) {
  m_mainWindow = window;
  HWND widget = window ? window->GetSafeHwnd() : nullptr;
  Qel::SetMainWindow(widget);
  // The object library keeps a plain pointer: it must not outlive the widget.
  if (widget) {
    QObject::connect(widget, &QObject::destroyed, [widget] {
      if (Qel::GetMainWindow() == widget) Qel::SetMainWindow(nullptr);
    });
  }
}

CWinApp* GetApp() { return State().app; }

int WexMain(const Qel::CUnicodeString& userRoot, const Qel::CUnicodeString& machineRoot) {
  CAppState& s = State();
  s.userRoot = userRoot;
  s.machineRoot = machineRoot;
  QEL_ASSERT(s.app);
  return s.app->Run();
}

Qel::CUnicodeString WexGetUserRoot() { return State().userRoot; }
Qel::CUnicodeString WexGetMachineRoot() { return State().machineRoot; }

void WexQuitApp(int code) {
  CAppState& s = State();
  s.quitting = true;
  s.quitCode = code;
  // Inner loops end first; the main loop then answers the code.
  const auto loops = s.loops;
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) (*it)->EndModalLoop((*it)->IsModalLoop() ? -1 : code);
}

bool WexIsQuitting() { return State().quitting; }

void WexSetAppTitle(const Qel::CUnicodeString& title) {
  // Only ours: as Qt's display name, the window system would append it to every title, and frames already
  // compose their titles with it ("Project - Quorvant - Batch" would end in a second "— Quorvant").
  Qel::SetApplicationTitle(title);
}

Qel::CUnicodeString WexGetAppTitle() { return Qel::GetApplicationTitle(); }

// ---------------------------------------------------------------------------------------------- idle

void RequestIdleUpdate() {
  Internal::EnsureEventRouter();
  Internal::NoteActivity();
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

int AddIdleHandler(std::function<void()> handler) {
  const int handle = State().nextIdleHandle++;
  State().idleHandlers.emplace(handle, std::move(handler));
  return handle;
}

void RemoveIdleHandler(int handle) { State().idleHandlers.erase(handle); }

void RunIdleUpdate() { RunIdleNow(); }

// ---------------------------------------------------------------------------------------------- timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TTimerProc proc) {
  if (hwnd) {
    CWindow* window = CWindow::FromHandlePermanent(hwnd);
    return window ? window->SetTimer(id, elapse) : 0;
  }
  QEL_ASSERT(proc);
  CAppState& s = State();
  auto it = id ? s.timers.find(id) : s.timers.end();
  if (it == s.timers.end()) {
    id = s.nextTimerId++;
    it = s.timers.emplace(id, std::make_unique<QTimer>()).first;
  }
  QTimer* timer = it->second.get();
  QObject::disconnect(timer, nullptr, nullptr, nullptr);
  QObject::connect(timer, &QTimer::timeout, timer, [proc, id] {
    Internal::NoteActivity();
    try {
      proc(nullptr, WM_TIMER, id, DWORD(QDateTime::currentMSecsSinceEpoch()));
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  });
  timer->start(int(elapse));
  return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd) {
    CWindow* window = CWindow::FromHandlePermanent(hwnd);
    return window && window->KillTimer(id);
  }
  auto& timers = State().timers;
  auto it = timers.find(id);
  if (it == timers.end()) return false;
  it->second->stop();
  it->second.release()->deleteLater();
  timers.erase(it);
  return true;
}

// ---------------------------------------------------------------------------------------------- modal state

CModalState::CModalState(HWND modal, HWND owner, bool begin) : m_modal(modal), m_owner(owner) {
  if (begin) Begin();
}

CModalState::~CModalState() { End(); }

void Internal::ActivateWindow(QWidget* widget) {
  if (!widget) return;
  QWidget* window = widget->window();
  if (QWindow* handle = window->windowHandle())
    handle->requestActivate();
  else
    window->activateWindow();
}

void HandKeyboardBack(QWidget* control) {
  if (!control || !control->isVisible()) return;
  Internal::ActivateWindow(control);
  control->setFocus(Qt::ActiveWindowFocusReason);
}

void CModalState::Begin() {
  if (m_active) return;
  m_active = true;
  m_focus = QApplication::focusWidget();
  if (m_owner) {
    m_ownerWasEnabled = !m_owner->testAttribute(Qt::WA_ForceDisabled);
    m_owner->setEnabled(false);
  }
  // The modal window may be a child window of its owner: it stays usable.
  if (m_modal) m_modal->setEnabled(true);
  State().modalWindows.push_back(m_modal);
}

void CModalState::End() {
  if (!m_active) return;
  m_active = false;
  if (m_owner && m_ownerWasEnabled) m_owner->setEnabled(true);
  auto& stack = State().modalWindows;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (*it == m_modal) {
      stack.erase(std::next(it).base());
      break;
    }
  // A control of the modal window itself had no keyboard to give back.
  if (m_focus && !(m_modal && (m_focus == m_modal || m_modal->isAncestorOf(m_focus)))) HandKeyboardBack(m_focus);
}

HWND CModalState::GetCurrentModalWindow() {
  auto& stack = State().modalWindows;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (*it) return it->data();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------- wait cursor

CWaitCursor::CWaitCursor() {
  ++State().waitDepth;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::CWaitCursor(const Qel::CUnicodeString& statusText, CFrameWindow* frame) : CWaitCursor() {
  m_frame = frame;
  if (!m_frame && GetApp()) m_frame = dynamic_cast<CFrameWindow*>(GetApp()->GetMainWindow());
  if (m_frame && !statusText.IsEmpty()) {
    m_statusText = statusText;
    m_previousText = m_frame->GetMessageText();
    m_frame->SetMessageText(statusText);
    m_textSet = true;
  }
}

CWaitCursor::~CWaitCursor() {
  // A message put up while the wait lasted (what the work waited for said how it ended) stays; only the wait's own
  // text gives way to the one before it.
  if (m_textSet && m_frame && m_frame->GetMessageText().Q() == m_statusText.Q())
    m_frame->SetMessageText(m_previousText);
  QGuiApplication::restoreOverrideCursor();
  --State().waitDepth;
}

int CWaitCursor::GetDepth() { return State().waitDepth; }

}  // namespace Wex
