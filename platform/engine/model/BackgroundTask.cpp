/*
 * Carries a background task through its life: it starts the worker thread, queues calls for the
 * user-interface thread, and lets a cancel or a project close reach a waiting worker. One mutex
 * guards the messages and the worker's done flag, and one condition variable wakes both the
 * worker's timed wait and the close that waits for the worker's end. JoinProject comes before
 * LeaveProject, and work given to StartWorker must end in WorkerDone, or StopForClose waits for
 * good.
 */
#include "BackgroundTask.h"

#include "EngineModel.h"
#include "server/ServerWait.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>

namespace FormsController {

CBackgroundTaskBase::CBackgroundTaskBase() = default;

CBackgroundTaskBase::~CBackgroundTaskBase() = default;

// A task joins one project in its life: LeaveProject keeps m_project, so a second join is refused.
void CBackgroundTaskBase::JoinProject(IBatch* batch) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || !IsUIThread() || m_project) Qel::GenerateInternalError();
  m_project = own->Context();
  if (m_project->m_workspace) m_project->m_workspace->AddTask(this);
}

void CBackgroundTaskBase::LeaveProject() {
  if (!IsUIThread()) Qel::GenerateInternalError();
  if (m_project && m_project->m_workspace) m_project->m_workspace->RemoveTask(this);
}

void CBackgroundTaskBase::StartWorker(std::function<void()> work) {
  {
    std::lock_guard guard(m_mutex);
    if (!m_workerDone || m_thread) Qel::GenerateInternalError();
    m_workerDone = false;
  }
  Qel::CPtr<CBackgroundTaskBase> self(this);
  QThread* thread = QThread::create([self, work = std::move(work)] { work(); });
  m_thread = thread;
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void CBackgroundTaskBase::SetDetachedOptions(int priority, int flags) {
  if (flags != 0 || priority < 0 || priority > 2) Qel::GenerateInternalError();
  static const QThread::Priority priorities[] = {QThread::NormalPriority, QThread::LowPriority,
                                                 QThread::LowestPriority};
  if (m_thread && m_thread->isRunning()) m_thread->setPriority(priorities[priority]);
}

// A negative or too large `last` means the final message: with five stored, first 2 and last -1
// give 2, 3 and 4.
void CBackgroundTaskBase::GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first,
                                      int last) const {
  messages.RemoveAll();
  std::lock_guard guard(m_mutex);
  const int count = int(m_messages.size());
  if (last < 0 || last >= count) last = count - 1;
  for (int i = std::max(0, first); i <= last; ++i) messages.Add(m_messages[size_t(i)]);
}

void CBackgroundTaskBase::AddMessage(int type, const Qel::CError& error) {
  std::lock_guard guard(m_mutex);
  m_messages.push_back(Qel::CPtr<IBackgroundTaskMessage>(new CTaskMessage(type, error)));
}

// Validity is tested when the call runs, not when it is posted, so a call still queued at
// StopForClose is dropped.
void CBackgroundTaskBase::Post(std::function<void()> onUIThread) {
  Qel::CPtr<CBackgroundTaskBase> self(this);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self, call = std::move(onUIThread)] {
        // Never in the middle of the station's wait for its server: the call may ask the same store.
        Server::CServerWait::RunWhenNoneUnderWay([self, call] {
          if (self->m_valid) call();
        });
      },
      Qt::QueuedConnection);
}

bool CBackgroundTaskBase::WaitUnlessCancelled(qint64 milliseconds) {
  std::unique_lock guard(m_mutex);
  m_changed.wait_for(guard, std::chrono::milliseconds(std::max<qint64>(0, milliseconds)),
                     [this] { return m_cancel.load(); });
  return !m_cancel;
}

void CBackgroundTaskBase::RaiseCancel() {
  m_cancel = true;
  // Taken once so that a wait which found no cancel yet is waiting by the time it is woken.
  { std::lock_guard guard(m_mutex); }
  m_changed.notify_all();
}

void CBackgroundTaskBase::WorkerDone(int finalState) {
  // Stored before the done flag, since StopForClose copies it to m_state as soon as it sees the
  // flag.
  m_finalState = finalState;
  std::lock_guard guard(m_mutex);
  m_workerDone = true;
  m_changed.notify_all();
}

void CBackgroundTaskBase::StopForClose() {
  RaiseCancel();
  {
    std::unique_lock guard(m_mutex);
    m_changed.wait(guard, [this] { return m_workerDone; });
  }
  m_valid = false;
  m_state = m_finalState.load();
}

}  // namespace FormsController
