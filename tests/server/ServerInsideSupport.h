#pragma once
// What the tests inside the throw-away cluster share: whether this run is inside it, the run's server, its own users'
// stations, the key of a refusal, a project's schema, and a user's backends stopped and let go on. Each test file
// names its own users (MakeLogins), so that no two files make the same server objects.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelError.h"
#include "ServerStation.h"
#include "server/PgConnection.h"

#include <QSet>
#include <QString>

#include <csignal>
#include <initializer_list>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace QvServerTest {

FormsController::Server::CPgConnection& Admin();

inline bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

// The run's server (the cluster's port), or the same server on another port.
inline QString ServerAddress(int port = 0) {
  return QStringLiteral("postgresql://localhost:%1/qvserver").arg(port ? port : qEnvironmentVariableIntValue("PGPORT"));
}

// A station logged in as one of the tests' users, whose password is its name and "-pass".
inline Qel::CPtr<FormsController::IServerConnection> Connection(const QString& address, const QString& user) {
  return StationAs(address, user.toUtf8().constData(), (user + QStringLiteral("-pass")).toUtf8().constData());
}

// Makes these logins, each in its role and with the password Connection gives, once in the run.
inline void MakeLogins(std::initializer_list<std::pair<const char*, const char*>> usersAndRoles) {
  static QSet<QString> made;
  for (const auto& [user, role] : usersAndRoles) {
    if (made.contains(QString::fromLatin1(user))) continue;
    Admin().ExecScript(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%1-pass' IN ROLE %2;")
                           .arg(QString::fromLatin1(user), QString::fromLatin1(role))
                           .toUtf8());
    made.insert(QString::fromLatin1(user));
  }
}

// The key of the error the call throws; "no error" when it throws none.
template <class F>
inline QString ErrorKeyOf(F&& f) {
  try {
    f();
  } catch (const Qel::CError& e) {
    return e.Key().Q();
  }
  return QStringLiteral("no error");
}

// The server's id of a project, for statements of the administrator on its schema.
inline QString ProjectSchema(const QString& name) {
  return QStringLiteral("qv_project_%1")
      .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
}

// The backends of a user's connections; stopped ones go on again when this ends, whatever the test did.
class CBackends {
public:
  explicit CBackends(const char* user) {
    const auto r = Admin().Exec("SELECT pid FROM pg_stat_activity WHERE usename = $1", {QString::fromLatin1(user)});
    for (int i = 0; i < r.Rows(); ++i) m_pids.push_back(pid_t(r.Int(i, 0)));
  }
  CBackends(const CBackends&) = delete;
  CBackends& operator=(const CBackends&) = delete;
  ~CBackends() { Continue(); }
  size_t Count() const { return m_pids.size(); }
  // A stopped backend keeps its connection: the network still acknowledges, nothing answers.
  void Stop() {
    // A backend of a connection closed a moment ago may have ended meanwhile.
    for (pid_t pid : m_pids) kill(pid, SIGSTOP);
    m_stopped = true;
  }
  void Continue() {
    if (!m_stopped) return;
    for (pid_t pid : m_pids) kill(pid, SIGCONT);
    m_stopped = false;
  }

private:
  std::vector<pid_t> m_pids;
  bool m_stopped = false;
};

}  // namespace QvServerTest
