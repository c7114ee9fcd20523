#pragma once
// The base of the engine's background tasks: state, counters and messages, cancel, the worker thread, the way to the
// user-interface thread, and the stop when the project closes.

#include "EngineResults.h"
#include "EngineTasks.h"
#include "QelError.h"

#include <QPointer>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

namespace FormsController {

class CProjectContext;

// What the engine's background tasks share: state, counters and messages read from any thread, cancel, the worker
// thread, the way to the UI thread, and the stop when the project closes.
//
// The one thread model: the work runs on a worker thread of the task's own (StartWorker), which keeps the task
// alive, touches no object of the model and ends with WorkerDone; whatever the model or the views must hear is posted
// to the UI thread (Post), where it runs in order and only while the task still reports. A task whose whole work
// belongs to the UI thread starts no worker and runs its steps through Post alone. The project's close stops the task
// and waits for its worker (JoinProject); a task that has told its end on the UI thread leaves it (LeaveProject).
class CBackgroundTaskBase : public IBackgroundTask, public IProjectTask {
public:
  CBackgroundTaskBase();
  ~CBackgroundTaskBase() override;
  CBackgroundTaskBase(const CBackgroundTaskBase&) = delete;
  CBackgroundTaskBase& operator=(const CBackgroundTaskBase&) = delete;

  bool IsValid() const override { return m_valid; }
  int GetState() const override { return m_state; }
  void Detach(bool detach) override { m_detached = detach; }
  void SetDetachedOptions(int priority, int flags) override;
  void Cancel() override { RaiseCancel(); }
  void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first, int last) const override;
  int GetProgress() const override { return m_progress; }
  int GetDoneCount() const override { return m_done; }
  int GetLeftCount() const override { return m_left; }

  // The project closes: stop, wait for the worker, and report no more; the state is the one the worker ended in
  // (cancelled for a task without a worker).
  void StopForClose() override;

protected:
  // UI thread: the task is stopped when the project of the batch closes, until it leaves it.
  void JoinProject(IBatch* batch);
  // UI thread: the task has told its end; the project's close no longer waits for it.
  void LeaveProject();
  // Runs `work` on a thread of its own, which keeps the task alive; `work` ends with WorkerDone.
  void StartWorker(std::function<void()> work);
  // The worker's last step: the state it ended in (told on the UI thread later) and leave to StopForClose.
  void WorkerDone(int finalState);
  void AddMessage(int type, const Qel::CError& error);
  // Calls on the UI thread later, unless the task was stopped by then.
  void Post(std::function<void()> onUIThread);
  // Waits up to `milliseconds` unless the task is cancelled or stopped meanwhile; false once it is.
  bool WaitUnlessCancelled(qint64 milliseconds);

  std::atomic<int> m_state{BTS_Waiting};
  std::atomic<int> m_finalState{BTS_Cancelled};
  std::atomic<int> m_progress{0};
  std::atomic<int> m_done{0};
  std::atomic<int> m_left{0};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_valid{true};
  std::atomic<bool> m_detached{false};

private:
  // Sets the cancel and wakes a wait for it.
  void RaiseCancel();

  mutable std::mutex m_mutex;
  // A cancel, or the worker's end.
  std::condition_variable m_changed;
  // No worker is at work (none was started, or it is done).
  bool m_workerDone = true;
  std::vector<Qel::CPtr<IBackgroundTaskMessage>> m_messages;
  QPointer<QThread> m_thread;
  // The project whose close stops the task; UI thread only.
  Qel::CPtr<CProjectContext> m_project;
};

}  // namespace FormsController
