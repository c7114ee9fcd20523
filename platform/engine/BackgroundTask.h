#pragma once
// The base of the engine's background tasks: a worker thread, state, counters and messages, cancel, the way to the
// user-interface thread, and the stop when the project closes.

#include "EngineResults.h"
#include "EngineTasks.h"
#include "QelError.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

namespace FormsController {

// What the engine's background tasks share: state, counters and messages read from any thread, cancel, the
// worker thread, the way to the UI thread, and the stop when the project closes.
class CBackgroundTaskBase : public IBackgroundTask, public IProjectTask {
public:
  bool IsValid() const override { return m_valid; }
  int GetState() const override { return m_state; }
  void Detach(bool detach) override { m_detached = detach; }
  void SetDetachedOptions(int priority, int flags) override;
  void Cancel() override { m_cancel = true; }
  void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first, int last) const override;
  int GetProgress() const override { return m_progress; }
  int GetDoneCount() const override { return m_done; }
  int GetLeftCount() const override { return m_left; }

  // The project closes: stop, wait for the worker, and report no more.
  void StopForClose() override;

protected:
  // Runs `work` on a thread of its own, which keeps the task alive; `work` ends with WorkerDone.
  void StartWorker(std::function<void()> work);
  // The worker's last step: the state it ended in (told on the UI thread later) and leave to StopForClose.
  void WorkerDone(int finalState);
  void AddMessage(int type, const Qel::CError& error);
  // Calls on the UI thread later, unless the task was stopped by then.
  void Post(std::function<void()> onUIThread);

  std::atomic<int> m_state{BTS_Waiting};
  std::atomic<int> m_finalState{0};
  std::atomic<int> m_progress{0};
  std::atomic<int> m_done{0};
  std::atomic<int> m_left{0};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_valid{true};
  std::atomic<bool> m_detached{false};

private:
  mutable std::mutex m_mutex;
  std::condition_variable m_workerFinished;
  bool m_workerDone = false;
  std::vector<Qel::CPtr<IBackgroundTaskMessage>> m_messages;
  QPointer<QThread> m_thread;
};

}  // namespace FormsController
