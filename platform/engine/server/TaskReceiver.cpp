// Receiving tasks for a station.

#include "TaskReceiver.h"

#include "EngineObjects.h"

namespace FormsController {

CTaskReceiver::CTaskReceiver(Qel::CPtr<IServerTaskManager> manager, IProject* workspace, bool firstQueueOnly)
    : m_manager(std::move(manager)), m_workspace(workspace), m_firstQueueOnly(firstQueueOnly) {
  QEL_ASSERT(m_manager);
}

namespace {

// The queues whose tasks the server hands this user; the others' work is not the station's to wait for.
std::vector<Qel::CPtr<IEnterpriseQueue>> WorkedQueues(IServerTaskManager& manager, IProject* workspace) {
  std::vector<Qel::CPtr<IEnterpriseQueue>> queues = manager.GetQueues(workspace);
  std::erase_if(queues, [](const Qel::CPtr<IEnterpriseQueue>& q) { return !q->IsWorkedByUser(); });
  return queues;
}

}  // namespace

Qel::CPtr<IEnterpriseTask> CTaskReceiver::ReceiveTask(const std::function<void(const Qel::CException&)>& report) {
  try {
    std::vector<Qel::CPtr<IEnterpriseQueue>> queues = WorkedQueues(*m_manager, m_workspace.Get());
    const bool listed = std::any_of(queues.begin(), queues.end(), [&](const Qel::CPtr<IEnterpriseQueue>& q) {
      return q->GetStage() == m_queueStage;
    });
    if (!listed) m_queueStage = -1;
    if (m_firstQueueOnly && !queues.empty()) m_queueStage = queues.front()->GetStage();
    int emptyAttempts = 0;
    for (;;) {
      Qel::CPtr<IEnterpriseTask> task = m_manager->ReceiveTask(m_workspace.Get(), m_queueStage, 0);
      if (task) {
        std::vector<Qel::CPtr<IBatchItem>> items;
        try {
          items = task->GetBatchItems();
        } catch (const Qel::CException&) {
          // Work the station cannot read goes back to its queue for a station that can, never on as done.
          try {
            m_manager->ReturnTask(task.Get());
          } catch (const Qel::CException&) {
            // Not given back now: it goes back when the ticket expires. The first error is the one to tell.
          }
          throw;
        }
        if (!items.empty()) return task;
        // Nothing to work on: it goes on at once and the next task is asked for.
        m_manager->CompleteTask(task.Get());
        continue;
      }
      // Work another station holds or took a moment ago may still be reported: ask again, but not for ever.
      if (++emptyAttempts >= kMaxEmptyAttempts) return nullptr;
      queues = WorkedQueues(*m_manager, m_workspace.Get());
      bool pending = false, pendingHere = false;
      for (const Qel::CPtr<IEnterpriseQueue>& queue : queues) {
        if (queue->GetPendingCount1() > 0 || queue->GetPendingCount2() > 0 || queue->GetPendingCount3() > 0) {
          pending = true;
          if (queue->GetStage() == m_queueStage) pendingHere = true;
        }
      }
      if (pendingHere) continue;
      if (m_queueStage != -1 || !pending) return nullptr;
    }
  } catch (const Qel::CException& e) {
    report(e);
    return nullptr;
  }
}

bool CTaskReceiver::ReceiveAutomatically(const std::function<TOpenResult(IEnterpriseTask*)>& open,
                                         const std::function<Qel::CPtr<IEnterpriseTask>()>& wait,
                                         const std::function<void(const Qel::CException&)>& report) {
  for (;;) {
    Qel::CPtr<IEnterpriseTask> task = ReceiveTask(report);
    if (!task) task = wait();
    if (!task) return false;
    switch (open(task.Get())) {
    case Opened:
      return true;
    case NothingToDo:
      continue;
    case Stop:
      return false;
    }
  }
}

}  // namespace FormsController
