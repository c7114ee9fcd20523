#pragma once
// The one online state of a project's connections to its server (the task service and the project store): either
// of them that loses the server takes both offline, and the first request that reaches it again brings them back.

#include "EngineServer.h"

#include "QelError.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace FormsController::Server {

class CServerLink : public std::enable_shared_from_this<CServerLink> {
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
  // Whether an error of this outage is still to be told: true once per outage (and always while online), so that
  // the calls that all fail alike while the server is away show one box between them.
  bool ClaimOutageNotice();
  // Whether the loss of the station's task is still to be told: once per task taken, whichever call meets it
  // first (a write, a lock, or the station looking at the task it shows).
  bool ClaimTaskLossNotice();
  // A task was taken: its loss, if it comes, is to be told again.
  void TaskTaken();
  // The project store wrote under a ticket or lock the server no longer counts as the station's; the task service
  // lets the ticket and its tasks go when it next looks (TakeTicketLost answers whether that happened since).
  void ReportTicketLost();
  bool TakeTicketLost();

  // What the station's ticket keeper (`CTicketKeeper`) learns on its own thread while the station itself may do
  // nothing. Each is handed to the thread the program's callback runs on (the application's), whose next idle moment
  // looks at it (`IWorkingOfflineCallback::OnServerNotice`).
  // The keeper could not reach the server where it could before: the station is offline.
  void KeeperLostServer(const QString& reason);
  // The keeper reached the server again after an outage, or found it started anew: the station is online, and the
  // connections the server ended meanwhile are made anew before their next call (`ServerRun` changed).
  void KeeperReachedServerAgain();
  // Changes whenever the server came back (or was started anew) under the keeper.
  uint64_t ServerRun() const { return m_serverRun.load(); }
  // The server let the ticket go (it ran out): the station holds it no more, nor its tasks.
  void KeeperTicketGone(const QString& ticket);
  QStringList TakeGoneTickets();
  // Tasks the station counted on (as the station's `version` of its held tasks listed them) that its ticket no
  // longer holds: a senior corrector or the administrator took them, or they were finished elsewhere.
  void KeeperTasksGone(uint64_t version, const std::vector<int64_t>& tasks);
  // Those found gone while the station's list of held tasks was still `version`, taken once.
  std::set<int64_t> TakeGoneTasks(uint64_t version);
  // The server told of a task that came to wait in a queue (of any project, at any stage).
  void KeeperToldTaskWaiting();
  uint64_t TaskWaitingNotes() const { return m_taskWaitingNotes.load(); }

private:
  // Runs `what` on the application's thread, with the link if it still lives then.
  void Post(std::function<void(CServerLink&)> what);
  // Tells the program that there is something to look at (on the application's thread).
  void Notice();
  mutable std::mutex m_mutex;
  bool m_online = true;
  bool m_outageTold = false;
  bool m_taskLossTold = false;
  bool m_ticketLost = false;
  QString m_reason;
  Qel::CPtr<IWorkingOfflineCallback> m_callback;
  Qel::IObject* m_connection = nullptr;
  QStringList m_goneTickets;
  uint64_t m_goneTasksVersion = 0;
  std::set<int64_t> m_goneTasks;
  std::atomic<uint64_t> m_serverRun{0};
  std::atomic<uint64_t> m_taskWaitingNotes{0};
};

// The server is out of reach (or did not answer, or the wait for it was given up). Every call fails so until it is
// back: reported, the error shows once per outage of its link; the status bar tells the rest.
class CServerOutageError : public Qel::CError {
public:
  CServerOutageError(std::shared_ptr<CServerLink> link, Qel::CUnicodeString key,
                     std::vector<Qel::CUnicodeString> params)
      : Qel::CError(std::move(key), std::move(params)), m_link(std::move(link)) {}
  void Warning() const override;
  // The outage is told by the caller's own means: no message of it follows for this outage.
  void ClaimNotice() const {
    if (m_link) m_link->ClaimOutageNotice();
  }
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CServerOutageError>(*this); }

private:
  std::shared_ptr<CServerLink> m_link;
};

// A call refused because the store still waits for the answer to an earlier one: it came from what the UI thread
// runs meanwhile (painting, the idle pass, a timer). Told to nobody: the call that waits tells its own outcome, and
// the windows are painted again once the wait is over.
class CServerBusyError : public Qel::CError {
public:
  explicit CServerBusyError(Qel::CUnicodeString serverName)
      : Qel::CError("ERR_EN_SERVER_BUSY", {std::move(serverName)}) {}
  void Warning() const override {}
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CServerBusyError>(*this); }
};

// The station no longer holds its task: the ticket that held it expired (the server was away longer than it
// lives) or the lock it wrote under moved on, and the task went back to its queue (ERR_EN_TASK_LOST); or another
// station took it while this one held it (ERR_EN_TASK_TAKEN_AWAY). Told once per task taken.
class CTaskLostError : public Qel::CError {
public:
  explicit CTaskLostError(std::shared_ptr<CServerLink> link, Qel::CUnicodeString key = "ERR_EN_TASK_LOST")
      : Qel::CError(std::move(key)), m_link(std::move(link)) {}
  void Warning() const override;
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CTaskLostError>(*this); }

private:
  std::shared_ptr<CServerLink> m_link;
};

// The program's own words for why a connection to a server failed or went, from the database library's text:
// no server at the address, an unknown host, a server starting or stopping, no answer in time, or the connection cut.
QString ServerFailureReason(const QString& libraryText);
// Whether the database library's text tells of a connection that went (rather than a statement refused).
bool IsLostConnectionText(const QString& libraryText);
// What the server said of a statement it refused, as a person reads it: its first line without the severity, the
// error code or the lines that name where in the server's functions it was raised.
QString ServerRefusalText(const QString& libraryText);
// The server's refusal of a text or of bytes longer than it stores where they were to go (SQLSTATE 22001, "... holds at
// most N characters", or bytes) raised in the program's words (ERR_EN_SERVER_TEXT_TOO_LONG,
// ERR_EN_SERVER_DATA_TOO_LONG); nothing happens for any other refusal.
void ThrowIfTooLong(const Qel::CUnicodeString& serverName, const QString& sqlState, const QString& libraryText);

struct CPgLogin;
// A login without a user name goes nowhere: where no server answers at the login's address that is what is raised
// (ERR_EN_SERVER_OFFLINE, told to `link` when given), else the login's refusal.
[[noreturn]] void ThrowLoginWithoutUser(const CPgLogin& login, const Qel::CUnicodeString& serverName,
                                        const std::shared_ptr<CServerLink>& link);

// The batches a task row names, as the server lists them ("12,15"). An entry that is no positive number, and a list
// of more than MaxTaskBatches, stand for a batch no station has (id 0), which the station reports as unreadable.
inline constexpr int MaxTaskBatches = 100000;
std::vector<int64_t> TaskBatchIds(const QString& listed);

}  // namespace FormsController::Server
