#pragma once
// Keeping a ticket live on a connection and a thread of its own, whatever the thread that works under it does. A
// station's or worker's own calls keep the ticket only as they come: a person reading a document for ten minutes, a
// page that takes long to read, or a call waiting for the server makes none for as long as that lasts, and a ticket
// that runs out meanwhile hands the task to another station. A process that ends (killed, crashed) takes its keeper
// with it: its ticket then runs out after its life, as before.

#include "EngineServer.h"
#include "PgConnection.h"

#include <QString>
#include <memory>
#include <thread>
#include <vector>

namespace FormsController::Server {

class CServerLink;

// The first call of a program connection: the tickets live when the server went away get the time it was away
// (`qv_resume_tickets`, once per start of the server). A failure is no failure of the connection: the call that
// follows meets it, if it lasts.
void ResumeTickets(CPgConnection& pg);

class CTicketKeeper {
public:
  // A station's keeper: keeps the ticket it is given (`Keep`) for as long as it lives. It connects again by itself,
  // once a second, after the server went away, and tells `link` of what it learns: the server gone and back (the
  // station's other connections then connect anew before their next call), the ticket gone, a task the station
  // counted on no longer its ticket's, and a task that came to wait (it listens on `qv_task_waiting`).
  CTicketKeeper(const CPgLogin& login, std::shared_ptr<CServerLink> link);
  // A worker's keeper: keeps the ticket the connection holds now until it is stopped or the server lets the ticket go.
  explicit CTicketKeeper(IServerConnection* connection);
  ~CTicketKeeper();
  CTicketKeeper(const CTicketKeeper&) = delete;
  CTicketKeeper& operator=(const CTicketKeeper&) = delete;

  // The ticket to keep (empty: none) and the tasks the station counts on under it, as its list's `version` has them.
  void Keep(const QString& ticket, const std::vector<int64_t>& tasks, uint64_t version);
  // The ticket it was made to keep (a worker's).
  const QString& Ticket() const { return m_ticket; }
  // Ends the keeping. A keeper stuck in a call to a server that does not answer is left to end by itself, in the
  // background: the caller does not wait for the server.
  void Stop();

  // How often it keeps, and tries the server again after an outage.
  static constexpr int kTurnMs = 1000;

private:
  struct CState;
  static void Run(const std::shared_ptr<CState>& state);
  std::shared_ptr<CState> m_state;
  std::thread m_thread;
  QString m_ticket;
};

}  // namespace FormsController::Server
