#pragma once
// How the station waits for its server without freezing: the UI thread goes on painting and running its timers
// while a call to the server is under way, refuses what the user does to its windows meanwhile, and lets the user
// give the call up.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;

namespace FormsController::Server {

// Whether the calling thread is the program's UI thread (the application object's).
bool IsUIThread();
// For a program without windows (the worker): nothing of its main thread needs to run while it waits for the server,
// so its calls run on that thread as they are, each bounded by its deadline as ever, rather than being handed to a
// connection thread and back while an event loop runs (two switches of threads a statement, on every statement).
// Set once, before the first connection.
void RunServerCallsInPlace();
bool ServerCallsRunInPlace();
// Whether the calling thread may run the UI thread's events while it waits for the server: it is the UI thread of a
// program whose calls are not run in place, and no window paints (Qt paints one window at a time; a paint run under
// another draws over its painter).
bool MayRunEventsWhileWaiting();

// The UI thread waiting for the server. While one lasts, windows paint and timers and queued calls run, but the
// user's input to the windows is refused (not kept for later: a click meant for the window as it was is not
// replayed on the window as it will be). Escape, or closing a window, gives up every wait under way: each one's
// giveUp makes its call end at once. A window closed so closes once the handler that waited has returned to the
// event loop, so that the call's caller is never pulled from under itself. The program's wait cursor and the
// status that the station waits for the server show meanwhile.
class CServerWait {
public:
  // giveUp runs on the UI thread and must make the awaited call end soon (cutting its connection); without one the
  // wait ends only with its call, which its own deadline bounds.
  explicit CServerWait(std::function<void()> giveUp);
  ~CServerWait();
  CServerWait(const CServerWait&) = delete;
  CServerWait& operator=(const CServerWait&) = delete;

  // Runs the UI thread's events until the loop quits.
  void Exec(QEventLoop& loop);
  // The user gave this wait up.
  bool GivenUp() const { return m_givenUp; }
  // Gives up every wait under way (Escape, a window closed).
  static void GiveUpAll();
  // Whether the UI thread waits for a server call now (timers that would call the server again wait for later).
  static bool IsAnyUnderWay();
  // Runs the call on the UI thread now, or, while a wait is under way, once the last one has ended, after the calls
  // that came before it: what other threads hand the UI thread reaches the project's store, which answers one call
  // at a time and refuses another while it waits. What the call raises is told to the user, never raised here: the
  // calls come from the event loop, which nothing raised may leave.
  static void RunWhenNoneUnderWay(std::function<void()> call);
  // A store refused a call of the UI thread's because it waits for an earlier one: what asked (a window's paint,
  // most often) is asked again, the windows painted once the last wait is over.
  static void NoteRefusedCall();

private:
  std::function<void()> m_giveUp;
  bool m_givenUp = false;
  std::shared_ptr<void> m_busy;
};

// The thread of one database connection that the UI thread hands its calls to. A call of the UI thread runs there
// while the UI thread waits: first briefly without running events, as most answers come at once, then in a
// CServerWait. A call made while a window paints waits without running events throughout, bounded by its own
// deadline: Qt paints one window at a time. Calls of other threads run on their own thread as they are.
class CServerCallThread {
public:
  CServerCallThread() = default;
  ~CServerCallThread();
  CServerCallThread(const CServerCallThread&) = delete;
  CServerCallThread& operator=(const CServerCallThread&) = delete;

  // Runs the call on the connection thread and answers its result (what it raised is raised here); giveUp as
  // CServerWait takes it, givenUp tells whether the user gave the wait up. One call at a time: the caller refuses calls
  // that come while one waits.
  bool Run(const std::function<bool()>& call, const std::function<void()>& giveUp, bool& givenUp);

private:
  void Serve();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_thread;
  const std::function<bool()>* m_call = nullptr;
  bool m_finished = false;
  bool m_result = false;
  std::exception_ptr m_error;
  bool m_stop = false;
  // The UI thread's loop to wake when the call ends; null while it does not run one.
  QEventLoop* m_loop = nullptr;
};

}  // namespace FormsController::Server
