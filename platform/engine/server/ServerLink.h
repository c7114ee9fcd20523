#pragma once
// The one online state of a project's connections to its server (the task service and the project store): either
// of them that loses the server takes both offline, and the first request that reaches it again brings them back.

#include "EngineServer.h"

#include <QString>
#include <mutex>

namespace FormsController::Server {

class CServerLink {
public:
  // The program's callback and the connection object it is told about; null to stop the reports.
  void SetCallback(IWorkingOfflineCallback* callback, Qel::IObject* connection);
  // The connection object went: reports name none any more.
  void ForgetConnection(Qel::IObject* connection);
  bool IsOnline() const;
  QString LastReason() const;
  // A connection lost the server (reason: what the network or the server said); reported once. The callback runs
  // on the thread of the connection that noticed (a worker's own project connection has no link: it fails its
  // own work and says so there).
  void ReportLost(const QString& reason);
  // A request reached the server again.
  void ReportBack();

private:
  mutable std::mutex m_mutex;
  bool m_online = true;
  QString m_reason;
  Qel::CPtr<IWorkingOfflineCallback> m_callback;
  Qel::IObject* m_connection = nullptr;
};

}  // namespace FormsController::Server
