// The ticket keeper of a station or worker.

#include "TicketKeeper.h"

#include "ServerLink.h"
#include "ServerProjectStore.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace FormsController::Server {

namespace {
// The server's answer when the ticket is gone (ran out, or is not the caller's).
const QLatin1String kTicketGone("QV002");
// A thread asked to stop is waited for this long before it is left to end in the background.
constexpr auto kStopWait = std::chrono::milliseconds(1500);
}  // namespace

void ResumeTickets(CPgConnection& pg) {
  try {
    pg.Exec("SELECT public.qv_resume_tickets()");
  } catch (const CPgFailure&) {
    // A server without the step, one that ended the connection, or another session resuming for longer than the
    // function waits: whatever follows meets what lasts of it.
  }
}

struct CTicketKeeper::CState {
  CPgLogin login;
  std::shared_ptr<CServerLink> link;
  // A station's keeper listens for waiting tasks and follows the tickets it is given; a worker's keeps one ticket.
  bool station = false;
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  bool ended = false;
  QString ticket;
  std::vector<int64_t> tasks;
  uint64_t version = 0;
};

CTicketKeeper::CTicketKeeper(const CPgLogin& login, std::shared_ptr<CServerLink> link)
    : m_state(std::make_shared<CState>()) {
  m_state->login = login;
  m_state->link = std::move(link);
  m_state->station = true;
  m_thread = std::thread([state = m_state] { Run(state); });
}

CTicketKeeper::CTicketKeeper(IServerConnection* connection)
    : m_state(std::make_shared<CState>()), m_ticket(HeldTicket(connection)) {
  QString project;
  if (m_ticket.isEmpty() || !GetConnectionLogin(connection, m_state->login, project)) return;
  m_state->ticket = m_ticket;
  m_thread = std::thread([state = m_state] { Run(state); });
}

CTicketKeeper::~CTicketKeeper() { Stop(); }

void CTicketKeeper::Keep(const QString& ticket, const std::vector<int64_t>& tasks, uint64_t version) {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->ticket = ticket;
    m_state->tasks = tasks;
    m_state->version = version;
  }
  m_state->changed.notify_all();
}

void CTicketKeeper::Stop() {
  if (!m_thread.joinable()) return;
  std::unique_lock lock(m_state->mutex);
  m_state->stop = true;
  m_state->changed.notify_all();
  const bool ended = m_state->changed.wait_for(lock, kStopWait, [this] { return m_state->ended; });
  lock.unlock();
  // What the thread uses is its own (the state is shared): it may end after this object.
  if (ended)
    m_thread.join();
  else
    m_thread.detach();
}

void CTicketKeeper::Run(const std::shared_ptr<CState>& state) {
  CPgConnection pg;
  // The server answered this keeper before; a connection to it failed since (an outage); when it was started.
  bool reached = false, away = false;
  QString started;
  // The ticket that was found gone, which is not asked for again.
  QString gone;
  const auto turn = [&](const QString& ticket, const std::vector<int64_t>& tasks, uint64_t version) {
    bool again = false;
    if (!pg.IsOpen()) {
      QString message;
      if (pg.Connect(state->login, message) != TPgConnectResult::Connected) {
        if (reached && !away && state->link) state->link->KeeperLostServer(message);
        away = true;
        return;
      }
      ResumeTickets(pg);
      QString run;
      try {
        run = pg.Exec("SELECT pg_postmaster_start_time()::text").Text(0, 0);
        if (state->station) pg.Exec("LISTEN qv_task_waiting");
      } catch (const CPgFailure&) {
        pg.Close();
        return;
      }
      // Back after an outage, or on a server started anew: the station's connections of before are gone with it.
      again = reached && (away || run != started);
      reached = true;
      away = false;
      started = run;
    }
    // So too when the station's own calls found the server gone while this connection still reaches it.
    if (state->link && (again || !state->link->IsOnline())) state->link->KeeperReachedServerAgain();
    if (ticket.isEmpty() || ticket == gone) return;
    try {
      if (!state->station || tasks.empty()) {
        pg.Exec("SELECT public.qv_keep_ticket($1::bigint)", {ticket});
        return;
      }
      // The tasks the ticket holds, asked with the keeping: one the station counts on that it no longer holds was
      // taken from it.
      const QString held = pg.Exec(
                                 "SELECT public.qv_keep_ticket($1::bigint), "
                                 "array_to_string(ARRAY(SELECT task_id FROM public.qv_held_tasks($1::bigint)), ',')",
                                 {ticket})
                               .Text(0, 1);
      std::vector<int64_t> missing;
      const QStringList ids = held.split(u',', Qt::SkipEmptyParts);
      for (const int64_t task : tasks)
        if (!ids.contains(QString::number(task))) missing.push_back(task);
      if (!missing.empty() && state->link) state->link->KeeperTasksGone(version, missing);
    } catch (const CPgFailure& failure) {
      if (failure.SqlState == kTicketGone) {
        // Ran out (or was let go): the station's next look lets it and its tasks go; a worker's keeper ends.
        gone = ticket;
        if (state->link) state->link->KeeperTicketGone(ticket);
        return;
      }
      // Cut off: the next turn connects again. A refusal of anything else is asked again at the next turn.
      if (failure.Lost || !pg.IsOpen()) pg.Close();
    }
  };

  std::unique_lock lock(state->mutex);
  while (!state->stop) {
    const QString ticket = state->ticket;
    const std::vector<int64_t> tasks = state->tasks;
    const uint64_t version = state->version;
    lock.unlock();
    turn(ticket, tasks, version);
    const bool workerDone = !state->station && !gone.isEmpty();
    lock.lock();
    if (workerDone) break;
    // Until the next turn: a station's keeper hears waiting tasks meanwhile, in short steps so that a stop or a new
    // ticket is seen at once.
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnMs);
    while (!state->stop && std::chrono::steady_clock::now() < next) {
      if (state->station && pg.IsOpen()) {
        lock.unlock();
        const bool told = pg.WaitForNotification(100);
        lock.lock();
        if (told && !state->stop && state->link) state->link->KeeperToldTaskWaiting();
        if (!pg.IsOpen()) break;
      } else {
        state->changed.wait_until(lock, next, [&] { return state->stop; });
      }
      if (state->ticket != ticket) break;
    }
  }
  lock.unlock();
  pg.Close();
  lock.lock();
  state->ended = true;
  state->changed.notify_all();
}

}  // namespace FormsController::Server
