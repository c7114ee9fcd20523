// The online state shared by a project's connections to its server.

#include "ServerLink.h"

namespace FormsController::Server {

void CServerLink::SetCallback(IWorkingOfflineCallback* callback, Qel::IObject* connection) {
  std::lock_guard guard(m_mutex);
  m_callback = Qel::CPtr<IWorkingOfflineCallback>(callback);
  m_connection = connection;
}

void CServerLink::ForgetConnection(Qel::IObject* connection) {
  std::lock_guard guard(m_mutex);
  if (m_connection == connection) m_connection = nullptr;
}

bool CServerLink::IsOnline() const {
  std::lock_guard guard(m_mutex);
  return m_online;
}

QString CServerLink::LastReason() const {
  std::lock_guard guard(m_mutex);
  return m_reason;
}

void CServerLink::ReportLost(const QString& reason) {
  Qel::CPtr<IWorkingOfflineCallback> callback;
  Qel::IObject* connection = nullptr;
  {
    std::lock_guard guard(m_mutex);
    m_reason = reason;
    if (!m_online) return;
    m_online = false;
    callback = m_callback;
    connection = m_connection;
  }
  // Called without the lock: the program may ask the link again from its callback.
  if (callback) {
    callback->OnStartWorkingOffline(connection);
    callback->OnWorkingOfflineNotice(connection, reason);
  }
}

void CServerLink::ReportBack() {
  Qel::CPtr<IWorkingOfflineCallback> callback;
  Qel::IObject* connection = nullptr;
  {
    std::lock_guard guard(m_mutex);
    if (m_online) return;
    m_online = true;
    callback = m_callback;
    connection = m_connection;
  }
  if (callback) callback->OnStartWorkingOnline(connection);
}

}  // namespace FormsController::Server
