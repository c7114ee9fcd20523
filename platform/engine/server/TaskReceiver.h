#pragma once
// Taking tasks from a server's queues for a station: the queue to take from, tasks with nothing in them, and the
// automatic receiving that opens one task after the other.

#include "EngineServer.h"

#include <functional>

namespace FormsController {

class CTaskReceiver {
public:
  // What opening a task came to.
  enum TOpenResult { Opened = 0, NothingToDo = 1, Stop = 2 };
  // Attempts that find no task while the queues still report waiting work, before the receiver gives up.
  static constexpr int kMaxEmptyAttempts = 5;

  // `firstQueueOnly`: verifier stations (and verifiers on validator stations) always take from the first queue.
  CTaskReceiver(Qel::CPtr<IServerTaskManager> manager, IProject* workspace, bool firstQueueOnly);

  // The stage tasks are taken from; -1 for any queue.
  int32_t GetQueueStage() const { return m_queueStage; }
  void SetQueueStage(int32_t stage) { m_queueStage = stage; }

  // The next task with something in it, or null. Only the queues the user works count: a queue the server no
  // longer lists among them is forgotten first, and the first of them is the verifier's. Tasks of no batch are
  // completed on the way; a task naming a batch the station cannot read goes back to its queue and is an error. A
  // server error goes to `report` and answers null.
  Qel::CPtr<IEnterpriseTask> ReceiveTask(const std::function<void(const Qel::CException&)>& report);

  // Takes and opens tasks until one is open (true), opening one says stop (false), or no task comes and `wait`
  // (which waits for one, polling the server) answers null because the user gave up (false).
  bool ReceiveAutomatically(const std::function<TOpenResult(IEnterpriseTask*)>& open,
                            const std::function<Qel::CPtr<IEnterpriseTask>()>& wait,
                            const std::function<void(const Qel::CException&)>& report);

private:
  Qel::CPtr<IServerTaskManager> m_manager;
  Qel::CPtr<IProject> m_workspace;
  bool m_firstQueueOnly;
  int32_t m_queueStage = -1;
};

}  // namespace FormsController
