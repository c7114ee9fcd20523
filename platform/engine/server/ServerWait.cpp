// The UI thread's waits for the server.

#include "ServerWait.h"

#include "EngineCallbacks.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace FormsController::Server {

namespace {

// Most answers come within this: the UI thread waits for them as it always did, without running events in the middle
// of the engine's work. Only a slower call lets timers, queued calls and painting run.
constexpr std::chrono::milliseconds kServerWaitQuietTime{150};

// The program's busy state while the station waits for the server on its UI thread.
class CServerWaitBusyState {
public:
  CServerWaitBusyState() : m_callback(GetRegisteredUICallback()) {
    if (m_callback) m_callback->BeginWaitCursor(Qel::GetMessageText("MSG_EN_WAITING_FOR_SERVER"));
  }
  ~CServerWaitBusyState() {
    if (m_callback) m_callback->EndWaitCursor();
  }
  CServerWaitBusyState(const CServerWaitBusyState&) = delete;
  CServerWaitBusyState& operator=(const CServerWaitBusyState&) = delete;

private:
  Qel::CPtr<IUICallback> m_callback;
};

// Closes a window that was asked to close during a wait. It is deleted later, which Qt does only once the event
// loop that ran the waiting handler has it back: the close then no longer pulls anything from under that handler.
class CServerWaitDeferredClose : public QObject {
public:
  explicit CServerWaitDeferredClose(QObject* window) : m_window(window) {}
  ~CServerWaitDeferredClose() override {
    // QWindow::close and QWidget::close are both slots: the engine reaches a widget without linking the widgets.
    if (m_window) QMetaObject::invokeMethod(m_window.data(), "close");
  }

private:
  QPointer<QObject> m_window;
};

bool IsServerWaitRefusedInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonRelease:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::NonClientAreaMouseMove:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::InputMethod:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
  case QEvent::TabletPress:
  case QEvent::TabletMove:
  case QEvent::TabletRelease:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::DragLeave:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}

// Sees every event of the application while a wait lasts.
class CServerWaitFilter : public QObject {
public:
  // Windows the user closed during the waits, closed once the outermost wait has ended.
  std::vector<QPointer<QObject>> closed;

protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      CServerWait::GiveUpAll();
      return true;
    }
    // Only the window system's close is the user's; the program's own closes go on as ever.
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      if (std::find(closed.begin(), closed.end(), receiver) == closed.end()) closed.emplace_back(receiver);
      CServerWait::GiveUpAll();
      return true;
    }
    return IsServerWaitRefusedInput(event->type());
  }
};

// The waits under way on the UI thread, the innermost last; only the UI thread reaches them.
struct CServerWaitState {
  std::vector<CServerWait*> waits;
  CServerWaitFilter* filter = nullptr;
  // Calls that came during the waits, in their order, and whether they are being run now.
  std::deque<std::function<void()>> deferred;
  bool runningDeferred = false;
  // A call was refused during the waits: the windows are painted again after the last one.
  bool refused = false;
};

CServerWaitState& ServerWaitState() {
  static CServerWaitState state;
  return state;
}

// A call handed to the UI thread runs from Qt's event loop, which nothing raised may leave (the program would end):
// what it raised is told as the station tells any error, a lost server once for the whole outage, and the calls after
// it still run. A document it would have shown is in the store and shows once its batch is read again.
void RunHandedCall(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    Qel::WarningForCurrentException();
  }
}

// Runs the calls that waited, until a wait begins again (one of them may wait for the server itself: the rest go on
// once that one has returned).
void RunDeferredCalls() {
  CServerWaitState& state = ServerWaitState();
  if (state.runningDeferred) return;
  state.runningDeferred = true;
  const auto done = qScopeGuard([&state] { state.runningDeferred = false; });
  while (!state.deferred.empty() && state.waits.empty()) {
    const std::function<void()> call = std::move(state.deferred.front());
    state.deferred.pop_front();
    RunHandedCall(call);
  }
}

}  // namespace

bool IsUIThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace {
std::atomic<bool> g_callsInPlace{false};
}

void RunServerCallsInPlace() { g_callsInPlace.store(true); }

bool ServerCallsRunInPlace() { return g_callsInPlace.load(); }

bool MayRunEventsWhileWaiting() {
  if (!IsUIThread() || ServerCallsRunInPlace()) return false;
  const Qel::CPtr<IUICallback> callback = GetRegisteredUICallback();
  return !callback || !callback->IsPainting();
}

CServerWait::CServerWait(std::function<void()> giveUp) : m_giveUp(std::move(giveUp)) {
  CServerWaitState& state = ServerWaitState();
  if (state.waits.empty()) {
    state.filter = new CServerWaitFilter;
    QCoreApplication::instance()->installEventFilter(state.filter);
  }
  state.waits.push_back(this);
  m_busy = std::make_shared<CServerWaitBusyState>();
}

CServerWait::~CServerWait() {
  m_busy.reset();
  CServerWaitState& state = ServerWaitState();
  state.waits.erase(std::find(state.waits.begin(), state.waits.end(), this));
  if (!state.waits.empty()) return;
  if (std::exchange(state.refused, false))
    if (const Qel::CPtr<IUICallback> callback = GetRegisteredUICallback()) callback->RepaintWindows();
  if (!state.deferred.empty())
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { RunDeferredCalls(); }, Qt::QueuedConnection);
  std::unique_ptr<CServerWaitFilter> filter(std::exchange(state.filter, nullptr));
  for (const QPointer<QObject>& window : filter->closed)
    if (window) (new CServerWaitDeferredClose(window.data()))->deleteLater();
}

void CServerWait::Exec(QEventLoop& loop) { loop.exec(); }

bool CServerWait::IsAnyUnderWay() { return !ServerWaitState().waits.empty(); }

void CServerWait::NoteRefusedCall() {
  if (IsUIThread()) ServerWaitState().refused = true;
}

void CServerWait::RunWhenNoneUnderWay(std::function<void()> call) {
  CServerWaitState& state = ServerWaitState();
  if (state.waits.empty() && state.deferred.empty()) {
    RunHandedCall(call);
    return;
  }
  state.deferred.push_back(std::move(call));
  if (state.waits.empty()) RunDeferredCalls();
}

void CServerWait::GiveUpAll() {
  // A giveUp only cuts a connection; the waits end as their calls return.
  for (CServerWait* wait : ServerWaitState().waits) {
    if (wait->m_givenUp || !wait->m_giveUp) continue;
    wait->m_givenUp = true;
    wait->m_giveUp();
  }
}

CServerCallThread::~CServerCallThread() {
  {
    std::lock_guard guard(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CServerCallThread::Serve() {
  std::unique_lock guard(m_mutex);
  for (;;) {
    m_changed.wait(guard, [this] { return m_stop || (m_call && !m_finished); });
    if (m_stop) return;
    const std::function<bool()>& call = *m_call;
    guard.unlock();
    bool result = false;
    std::exception_ptr error;
    try {
      result = call();
    } catch (...) {
      error = std::current_exception();
    }
    guard.lock();
    m_result = result;
    m_error = error;
    m_finished = true;
    // Posted under the lock: the UI thread lets its loop go only after it has seen the call finished, under it.
    if (m_loop) QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_changed.notify_all();
  }
}

bool CServerCallThread::Run(const std::function<bool()>& call, const std::function<void()>& giveUp, bool& givenUp) {
  givenUp = false;
  std::unique_lock guard(m_mutex);
  if (!m_thread.joinable()) m_thread = std::thread([this] { Serve(); });
  m_call = &call;
  m_finished = false;
  m_changed.notify_all();
  const auto finished = [this] { return m_finished; };
  if (!IsUIThread()) {
    m_changed.wait(guard, finished);
  } else if (!m_changed.wait_for(guard, kServerWaitQuietTime, finished) && !MayRunEventsWhileWaiting()) {
    // No events may run under a paint; the call's own deadline bounds the wait.
    m_changed.wait(guard, finished);
  } else if (!m_finished) {
    QEventLoop loop;
    m_loop = &loop;
    guard.unlock();
    {
      CServerWait wait(giveUp);
      for (;;) {
        wait.Exec(loop);
        guard.lock();
        if (m_finished) break;
        guard.unlock();
      }
      m_loop = nullptr;
      givenUp = wait.GivenUp();
      guard.unlock();
    }
    guard.lock();
  }
  m_call = nullptr;
  if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
  return m_result;
}

}  // namespace FormsController::Server
