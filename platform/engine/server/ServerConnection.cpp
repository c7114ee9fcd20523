// Connections to a processing server, its tickets, queues and tasks.

#include "EngineDefinitionList.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "PgConnection.h"
#include "ServerLink.h"
#include "ServerProjectStore.h"
#include "TicketKeeper.h"
#include "QelMessage.h"
#include "QelTime.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <map>
#include <set>

#include <QScopeGuard>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

namespace FormsController {

namespace {

using Server::CPgConnection;
using Server::CPgFailure;
using Server::CPgLogin;
using Server::CPgResult;
using Server::CPgTransaction;
using Server::TPgConnectResult;

constexpr int kDefaultPort = 5432;
// What the server's task functions answer: the ticket expired, or it does not hold the task (any more).
const QLatin1String kTicketGone("QV002"), kTaskNotHeld("QV003");

// A PostgreSQL array literal of the ids.
QString IdList(const std::vector<int64_t>& ids) {
  QStringList texts;
  for (int64_t id : ids) texts << QString::number(id);
  return u'{' + texts.join(u',') + u'}';
}

bool IsServerAddress(const Qel::CUnicodeString& path) { return ReadServerAddress(path).Address.has_value(); }

// Keeps the connection logged in while the program opens a project over it.
class CConnectionScope : public Qel::IObject {
public:
  explicit CConnectionScope(Qel::CPtr<IServerConnection> connection) : m_connection(std::move(connection)) {}

private:
  Qel::CPtr<IServerConnection> m_connection;
};

class CServerConnection;

class CEnterpriseQueue : public IEnterpriseQueue {
public:
  // waiting, held, postponed, documents, batches, highest priority, assigned to the user
  CEnterpriseQueue(int32_t stage, const std::array<int32_t, 7>& counts, bool worked)
      : m_stage(stage), m_counts(counts), m_worked(worked) {}
  int32_t GetStage() override { return m_stage; }
  int32_t GetPendingCount1() override { return m_counts[0]; }
  int32_t GetPendingCount2() override { return m_counts[1]; }
  int32_t GetPendingCount3() override { return m_counts[2]; }
  int32_t GetDocumentCount() override { return m_counts[3]; }
  int32_t GetBatchCount() override { return m_counts[4]; }
  int32_t GetMaxPriority() override { return m_counts[5]; }
  int32_t GetUserAssignedCount() override { return m_counts[6]; }
  bool IsWorkedByUser() override { return m_worked; }

private:
  int32_t m_stage;
  std::array<int32_t, 7> m_counts;
  bool m_worked;
};

class CEnterpriseTask : public IEnterpriseTask {
public:
  CEnterpriseTask(int64_t id, int32_t stage, std::vector<int64_t> batchIds, IProject* workspace,
                  Qel::CUnicodeString comment)
      : m_id(id),
        m_stage(stage),
        m_batchIds(std::move(batchIds)),
        m_workspace(workspace),
        m_comment(std::move(comment)) {}
  int64_t GetId() override { return m_id; }
  int32_t GetStage() override { return m_stage; }
  Qel::CUnicodeString GetComment() override { return m_comment; }
  std::vector<Qel::CPtr<IBatchItem>> GetBatchItems() override {
    std::vector<Qel::CPtr<IBatchItem>> items;
    if (!m_workspace || !m_workspace->IsOpen()) return items;
    Qel::CPtr<IProjectBatches> batches = m_workspace->GetBatches();
    const auto missing = [&] {
      return std::find_if(m_batchIds.begin(), m_batchIds.end(),
                          [&](int64_t id) { return !batches->FindBatchById(id); });
    };
    // Another station may have made the batch after this one read the project's list: the list is read again.
    if (missing() != m_batchIds.end())
      if (auto* storage = dynamic_cast<IStorageFile*>(batches.Get())) storage->Refresh();
    // A batch the station still cannot read is no empty task: its documents would go on unworked.
    if (const auto gone = missing(); gone != m_batchIds.end())
      throw Qel::CError("ERR_EN_TASK_BATCH_UNREADABLE", {QString::number(m_id), QString::number(*gone)});
    for (int64_t id : m_batchIds) items.emplace_back(batches->FindBatchById(id));
    return items;
  }

private:
  int64_t m_id;
  int32_t m_stage;
  std::vector<int64_t> m_batchIds;
  Qel::CPtr<IProject> m_workspace;
  Qel::CUnicodeString m_comment;
};

class CServerTaskManager : public IServerTaskManager {
public:
  explicit CServerTaskManager(CServerConnection* connection);
  std::vector<Qel::CPtr<IEnterpriseQueue>> GetQueues(IProject* workspace) override;
  Qel::CPtr<IEnterpriseTask> ReceiveTask(IProject* workspace, int32_t stage, int32_t flags) override;
  void CompleteTask(IEnterpriseTask* task) override;
  void ReturnTask(IEnterpriseTask* task) override;
  void PostponeTask(IEnterpriseTask* task, const Qel::CUnicodeString& comment, int32_t seconds) override;
  void SendTaskToStage(IEnterpriseTask* task, int32_t flags, int32_t stage, const Qel::CUnicodeString& comment,
                       int32_t priority) override;
  Qel::CPtr<IEnterpriseQueue> GetQueue(IProject* workspace, int32_t queueId) override;
  Qel::CPtr<IEnterpriseTask> CreateTask(IProject* workspace, int32_t stage,
                                        const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                        const Qel::CUnicodeString& comment, IEnterpriseQueue* queue, int32_t priority,
                                        int32_t flags, int32_t options, int64_t assignedUser) override;
  std::vector<CServerUserEntry> GetQueueUsers(IProject* workspace, int64_t batchId, int32_t stage) override;
  void SendBatchToStage(IBatch* batch, int32_t stage) override;
  void SendDocumentsToStage(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int32_t stage) override;
  void SendTaskDocumentsToStage(IEnterpriseTask* task, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                int32_t stage) override;
  std::vector<CServerExceptionTask> GetExceptionTasks(IProject* workspace) override;
  void AddToExceptionTask(IProject* workspace, int64_t exceptionTask,
                          const Qel::CArray<Qel::CPtr<IDocument>>& documents, IEnterpriseTask* from) override;
  void DeleteExceptionTask(IProject* workspace, int64_t exceptionTask) override;
  void SetExceptionTaskComment(IProject* workspace, int64_t exceptionTask, const Qel::CUnicodeString& comment) override;
  std::vector<CServerTaskEntry> GetQueueTasks(IProject* workspace, int32_t stage, int32_t limit) override;
  std::vector<CServerTaskEntry> GetPostponedTasks(IProject* workspace) override;
  Qel::CPtr<IEnterpriseTask> TakeTask(IProject* workspace, int64_t taskId) override;
  int64_t GetQueuesChangeMark(IProject* workspace) override;
  void CheckTaskHeld(IEnterpriseTask* task) override;
  void SetWorkflow(IProject* workspace, const std::vector<int32_t>& stages) override;

private:
  // Takes a task with the statement (ticket, project and the other parameters), under a new ticket when the old
  // one expired meanwhile; null when the server answered no task.
  Qel::CPtr<IEnterpriseTask> Take(IProject* workspace, const char* sql, const std::function<QStringList()>& params);
  // Inside a transaction: runs one of the server's exception-task changes, telling a task that is gone.
  void ChangeExceptionTask(int64_t exceptionTask, const char* sql, const QStringList& params);
  // Inside a transaction: a new waiting task of the project at the stage over the batches; answers its id.
  int64_t InsertTask(int32_t stage, const std::vector<int64_t>& batchIds, const QString& comment, int32_t priority,
                     int64_t assignedUser, size_t documentCount);
  // Inside a transaction: the documents (ids) of the project take the stage and the task (0: none). Every one must
  // be there in its batch.
  void MarkDocuments(const std::vector<std::pair<int64_t, int64_t>>& documents, int32_t stage, int64_t taskId);
  // Inside a transaction: the task waiting at the stage (no station holds it) whose documents are exactly these
  // (they were sent there before), with its batches and comment; none otherwise. A part of a task's documents sent
  // on its own is new work.
  struct CWaitingTask {
    int64_t id = 0;
    std::vector<int64_t> batchIds;
    QString comment;
  };
  std::optional<CWaitingTask> TaskHoldingAll(const std::vector<std::pair<int64_t, int64_t>>& documents, int32_t stage);
  // Runs one change of a task held by this station as one statement of the server's (which moves the task's
  // documents with it where the change does).
  void ChangeTask(IEnterpriseTask* task, const char* sql, QStringList params);
  Qel::CPtr<CServerConnection> m_connection;
};

// One connection per station (and per thread: a connection is used by one thread at a time).
class CServerConnection : public IServerConnection {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ServerConnection"; }
  ~CServerConnection() override {
    // The keeper goes first: it would keep the ticket released below.
    m_keeper.reset();
    m_link->ForgetConnection(this);
    // A ticket the connection took for itself goes with it, and the tasks it held go back to their queues at once
    // rather than when the ticket expires. A ticket the program acquired is the program's to release.
    if (!m_ticketOwned || m_ticketId == -1 || !m_pg.IsOpen()) return;
    try {
      m_pg.Exec("SELECT public.qv_release_ticket($1)", {QString::number(m_ticketId)});
    } catch (const CPgFailure&) {
      // Unreachable now: the ticket expires on the server.
    }
  }

  void SetAddress(const Qel::CUnicodeString& text) override {
    CServerAddressReading reading = ReadServerAddress(text);
    if (reading.Refusal) throw *reading.Refusal;
    const CServerAddress& address = *reading.Address;
    m_pg.Close();
    m_login.Host = address.Host;
    m_login.Port = address.Port;
    m_login.Database = address.Database;
    m_login.AnswerSeconds = Server::PgAnswerSecondsSetting();
    if (!address.User.isEmpty() && m_login.User.isEmpty()) m_login.User = address.User;
    m_project = address.Project;
    m_projectId = -1;
    // Logins are kept under the server's name.
    m_serverName = address.ServerName();
  }
  Qel::CUnicodeString GetServerName() const override { return m_serverName; }
  void SetUserName(const Qel::CUnicodeString& user) override {
    m_login.User = user.Q();
    m_pg.Close();
  }
  void SetPassword(const Qel::CUnicodeString& password) override {
    m_login.Password = password.Q();
    m_pg.Close();
  }
  void SetRequireTls(bool require) override {
    m_login.RequireTls = require;
    m_pg.Close();
  }

  bool TestConnection(Qel::CUnicodeString& response, int32_t& status) override {
    RequireAddress();
    // Without a user name libpq would log in as whoever the environment names; the station must say who it is.
    // Whether a server is there at all is told all the same, without logging in.
    if (m_login.User.isEmpty()) {
      m_pg.Close();
      if (!Server::CPgConnection::Answers(m_login)) {
        response = Qel::CError("ERR_EN_SERVER_OFFLINE",
                               {m_serverName, Qel::GetMessageText("MSG_EN_SERVER_REASON_NOT_LISTENING")})
                       .GetMessageText();
        status = 0;
        return false;
      }
      response = Qel::CError("ERR_EN_SERVER_NO_USER").GetMessageText();
      status = 401;
      return true;
    }
    QString message;
    switch (m_pg.Connect(m_login, message)) {
    case TPgConnectResult::Connected:
      GoOnline();
      response = Qel::CUnicodeString();
      status = 200;
      return true;
    case TPgConnectResult::Refused:
      response = LoginRefusal();
      status = 401;
      return true;
    case TPgConnectResult::Unreachable:
      GoOffline(message);
      response =
          Qel::CError("ERR_EN_SERVER_OFFLINE", {m_serverName, Server::ServerFailureReason(message)}).GetMessageText();
      status = 0;
      return false;
    }
    return false;
  }

  void SetWorkingOfflineCallback(IWorkingOfflineCallback* callback) override { m_link->SetCallback(callback, this); }
  void SetUserRole(int32_t role) override { m_userRole = role; }
  void SetClientType(int32_t clientType) override { m_clientType = clientType; }
  Qel::CPtr<Qel::IObject> GetConnectionScope() override {
    EnsureConnected();
    return Qel::CPtr<Qel::IObject>(new CConnectionScope(Qel::CPtr<IServerConnection>(this)));
  }

  bool AcquireTicket(CServerTicket& ticket) override {
    try {
      ticket = NewTicket();
      m_ticketId = ticket.Id;
      m_ticketOwned = false;
      return true;
    } catch (const Qel::CError& e) {
      m_lastError = e.GetMessageText();
      return false;
    }
  }

  bool RenewTicket(CServerTicket& ticket) override {
    try {
      Run(
          [&] {
            try {
              ticket.ExpiryTick =
                  ExpiryTick(m_pg.Exec("SELECT public.qv_renew_ticket($1)", {QString::number(ticket.Id)}).Int(0, 0));
            } catch (const CPgFailure& failure) {
              if (failure.SqlState != kTicketGone) throw;
              // The tasks the ticket held went back to their queues: the station holds them no more.
              if (ticket.Id == m_ticketId) TicketGone();
              throw Qel::CError("ERR_EN_TICKET_EXPIRED");
            }
          },
          true);
      return true;
    } catch (const Qel::CError& e) {
      m_lastError = e.GetMessageText();
      return false;
    }
  }

  void ReleaseTicket(CServerTicket& ticket) override {
    if (ticket.Id == -1) return;
    const int64_t id = std::exchange(ticket.Id, -1);
    if (m_ticketId == id) m_ticketId = -1;
    // The tasks the ticket held go back to their queues with it.
    Run([&] { m_pg.Exec("SELECT public.qv_release_ticket($1)", {QString::number(id)}); });
  }

  Qel::CUnicodeString GetLastErrorText() const override { return m_lastError; }
  bool IsOnline() const override { return m_link->IsOnline(); }
  Qel::CPtr<IServerTaskManager> GetTaskManager() override {
    return Qel::CPtr<IServerTaskManager>(new CServerTaskManager(this));
  }

  std::vector<CServerProjectEntry> GetProjects() override {
    std::vector<CServerProjectEntry> projects;
    Run([&] {
      CPgResult r = m_pg.Exec("SELECT id, name FROM public.qv_projects ORDER BY name, id");
      for (int i = 0; i < r.Rows(); i++) {
        const QString name = r.Text(i, 1);
        // The same form as the address an upload answers, the name escaped where an address needs it.
        CServerAddress address;
        address.Host = m_login.Host;
        address.Port = m_login.Port;
        address.PortWritten = m_login.Port != kDefaultPort;
        address.Database = m_login.Database;
        address.Project = name;
        projects.push_back({r.Int(i, 0), name, Qel::CUnicodeString(address.Text())});
      }
    });
    return projects;
  }

  std::vector<int32_t> GetUserRoles(int64_t projectId) override {
    std::vector<int32_t> roles;
    Run([&] {
      // The server grants by group roles; a project's schema is open to the working roles, so a user who cannot
      // use it holds no role there.
      CPgResult r = m_pg.Exec(
          "SELECT g.rolname FROM pg_roles g WHERE g.rolname IN ('qv_verifier', 'qv_validator', "
          "'qv_senior_corrector', 'qv_setup', 'qv_administrator') AND pg_has_role(current_user, g.oid, 'MEMBER') "
          "AND CASE WHEN EXISTS (SELECT 1 FROM public.qv_projects p JOIN pg_namespace n ON n.nspname = 'qv_project_' "
          "|| "
          "p.id WHERE p.id = $1::bigint) THEN has_schema_privilege(current_user, 'qv_project_' || $1, 'USAGE') "
          "ELSE false END ORDER BY g.rolname",
          {QString::number(projectId)});
      for (int i = 0; i < r.Rows(); i++) {
        const QString role = r.Text(i, 0);
        if (role == u"qv_verifier") roles.push_back(kServerRoleVerifier);
        if (role == u"qv_validator") roles.push_back(kServerRoleCorrector);
        if (role == u"qv_senior_corrector") roles.push_back(kServerRoleSeniorCorrector);
        if (role == u"qv_setup") roles.push_back(kServerRoleSetup);
        if (role == u"qv_administrator") roles.push_back(kServerRoleAll);
      }
    });
    std::sort(roles.begin(), roles.end());
    return roles;
  }

  // Runs a request against the server, connecting first when needed. A lost connection switches to offline and
  // raises ERR_EN_SERVER_OFFLINE; the server then has rolled back whatever the request had begun. A `repeatable`
  // request (one that asked twice does what it does once) that finds its connection gone runs again on a new one;
  // a server that does not answer is not asked again at once.
  // A request the server answered brings the station back online: the project store's connection may have been the
  // one that lost the server, while this one never did.
  template <class F>
  void Run(F&& request, bool repeatable = false) {
    // Whatever the request did to the ticket and the tasks the station holds, the keeper keeps that.
    const auto publish = qScopeGuard([this] { PublishToKeeper(); });
    EnsureConnected();
    try {
      request();
      GoOnline();
    } catch (const CPgFailure& failure) {
      // A connection the server ended (it stopped, or a backend was ended) is lost, whatever libpq thinks yet.
      const bool lost = failure.Lost || (failure.SqlState.isEmpty() && Server::IsLostConnectionText(failure.Message)) ||
                        failure.SqlState.startsWith(u"08") || failure.SqlState == u"57P01" ||
                        failure.SqlState == u"57P02" || failure.SqlState == u"57P03";
      // A connection the server ended while the station was idle (it stopped and started again meanwhile) is found
      // dead by the first request after: that request runs on a new connection at once. The station goes offline
      // only when that fails as well, so a server that is back is never reported away.
      if (lost && repeatable && !failure.NoAnswer && !failure.GivenUp) {
        m_pg.Close();
        Run(request, false);
        return;
      }
      if (lost) {
        m_pg.Close();
        GoOffline(failure.Message);
        if (failure.GivenUp) throw Server::CServerOutageError(m_link, "ERR_EN_SERVER_WAIT_GIVEN_UP", {m_serverName});
        if (failure.NoAnswer)
          throw Server::CServerOutageError(m_link, "ERR_EN_SERVER_NO_ANSWER",
                                           {m_serverName, QString::number(m_login.AnswerSeconds)});
        throw Server::CServerOutageError(m_link, "ERR_EN_SERVER_OFFLINE",
                                         {m_serverName, Server::ServerFailureReason(failure.Message)});
      }
      if (failure.SqlState == u"42501")
        throw Qel::CError("ERR_EN_SERVER_NOT_PERMITTED", {Server::ServerRefusalText(failure.Message)});
      // A lock or a write under a task that moved on to another ticket (an administrator took it) or back to its
      // queue.
      if (failure.SqlState == u"QV009") throw Server::CTaskLostError(m_link, "ERR_EN_TASK_TAKEN_AWAY");
      Server::ThrowIfTooLong(m_serverName, failure.SqlState, failure.Message);
      // Work already in an open task is not put in a second one; the server names that task.
      if (failure.SqlState == u"QV006") throw Qel::CError("ERR_EN_SERVER_WORK_IN_OPEN_TASK", {failure.Detail});
      // Another station holds a batch or document the request names: the server names it.
      if (failure.SqlState == u"QV007") throw Qel::CError("ERR_EN_OBJECT_LOCKED", {failure.Detail});
      throw Qel::CError("ERR_EN_SERVER_ERROR", {m_serverName, Server::ServerRefusalText(failure.Message)});
    }
  }

  int64_t ProjectId() {
    if (m_projectId != -1) return m_projectId;
    if (m_project.isEmpty()) throw Qel::CError("ERR_EN_NO_SERVER_PROJECT", {m_serverName});
    CPgResult r = m_pg.Exec("SELECT id FROM public.qv_projects WHERE name = $1", {m_project});
    if (r.Rows() != 1) throw Qel::CError("ERR_EN_SERVER_PROJECT_NOT_FOUND", {m_project, m_serverName});
    return m_projectId = r.Int(0, 0);
  }

  // The ticket this station works under; without one, a new one when the request may take it. The server's task
  // functions renew it in the transaction of the change itself.
  QString Ticket(bool mayAcquire) {
    if (m_ticketId == -1) {
      if (!mayAcquire) throw Qel::CError("ERR_EN_TASK_LOST");
      m_ticketId = NewTicketInRun().Id;
      m_ticketOwned = true;
    }
    return QString::number(m_ticketId);
  }
  bool HasTicket() const { return m_ticketId != -1; }
  // The server let the ticket go (it expired): the tasks it held went back to their queues.
  void TicketGone() {
    m_ticketId = -1;
    m_heldTasks.clear();
    PublishToKeeper();
  }

  // The station keeps its ticket live on a keeper of its own from now on, whatever it does meanwhile (Server::
  // StartTicketKeeper).
  void StartKeeper() {
    if (m_keeper) return;
    m_keeper = std::make_unique<Server::CTicketKeeper>(m_login, m_link);
    m_published.reset();
    PublishToKeeper();
  }

  // What the keeper found while the station did nothing: the ticket gone, or tasks the station counted on taken
  // from it, which are lost from then on (until the station takes one again).
  void TakeKeeperNews() {
    for (const QString& gone : m_link->TakeGoneTickets())
      if (HasTicket() && Ticket(false) == gone) TicketGone();
    const std::set<int64_t> gone = m_link->TakeGoneTasks(m_heldVersion);
    for (const int64_t task : gone) {
      m_heldTasks.erase(task);
      m_takenUnder.erase(task);
      m_lostTasks.insert(task);
    }
    if (!gone.empty()) PublishToKeeper();
  }
  // Tasks the keeper found taken from the station.
  std::set<int64_t>& LostTasks() { return m_lostTasks; }
  // The station took a task: the keeper is handed a new list, even when the station still counted on the task (its
  // loss was learnt otherwise, or not yet), so that what the keeper found missing before the take is never taken
  // for a loss of the task taken again.
  void NewTakeGeneration() { m_published.reset(); }

  // Tickets past their expiry go, and the tasks they held go back to their queues; true when there were any.
  bool DropExpiredTickets() { return m_pg.Exec("SELECT public.qv_sweep_tickets()").Text(0, 0) == u"t"; }

  // Tasks this station knows it holds. A task the ticket holds beyond these was taken by a request whose answer
  // was lost (or whose change failed with the connection): the next receive hands it out again.
  std::set<int64_t>& HeldTasks() { return m_heldTasks; }
  // The ticket each task was taken under: while the station works under that ticket the task is its own (a change
  // that failed on the way leaves it the ticket's); once the ticket went, so did the task.
  std::map<int64_t, int64_t>& TakenUnder() { return m_takenUnder; }
  int64_t TicketId() const { return m_ticketId; }

  CPgConnection& Pg() { return m_pg; }
  const CPgLogin& Login() const { return m_login; }
  const QString& Project() const { return m_project; }
  const std::shared_ptr<Server::CServerLink>& Link() const { return m_link; }

private:
  void RequireAddress() const {
    if (m_login.Host.isEmpty()) Qel::GenerateInternalError();
  }

  void EnsureConnected() {
    RequireAddress();
    // The server came back (or was started anew) under the station's keeper: this connection went with it, whatever
    // libpq may think yet, and a new one is made before the request rather than fail it.
    if (m_pg.IsOpen() && m_serverRun != m_link->ServerRun()) m_pg.Close();
    if (m_pg.IsOpen()) return;
    if (m_login.User.isEmpty()) Server::ThrowLoginWithoutUser(m_login, m_serverName, m_link);
    QString message;
    switch (m_pg.Connect(m_login, message)) {
    case TPgConnectResult::Connected:
      m_serverRun = m_link->ServerRun();
      Server::ResumeTickets(m_pg);
      if (std::exchange(m_connectedBefore, true)) ReclaimHeldTasks();
      GoOnline();
      return;
    case TPgConnectResult::Refused:
      throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED", {m_serverName, LoginRefusal()});
    case TPgConnectResult::Unreachable:
      GoOffline(message);
      throw Server::CServerOutageError(m_link, "ERR_EN_SERVER_OFFLINE",
                                       {m_serverName, Server::ServerFailureReason(message)});
    }
  }

  // Why the server refused the last login, in the program's words. A wrong password and an unknown user get the
  // same answer from the server, which keeps the names of its users to itself.
  QString LoginRefusal() const {
    return Qel::GetMessageText(m_pg.LastConnectState() == u"28000" ? "MSG_EN_SERVER_LOGIN_NOT_PERMITTED"
                                                                   : "MSG_EN_SERVER_LOGIN_WRONG")
        .Q();
  }

  // Back after a lost connection: what the ticket holds now is what this station holds. A task it counted on and
  // no longer holds went back (or its change reached the server before the answer was lost); one the ticket holds
  // that the station did not count on is handed back to it by the next receive.
  void ReclaimHeldTasks() {
    if (m_ticketId == -1) return;
    std::set<int64_t> held;
    try {
      CPgResult r = m_pg.Exec("SELECT task_id FROM public.qv_held_tasks($1)", {QString::number(m_ticketId)});
      for (int i = 0; i < r.Rows(); ++i) held.insert(r.Int(i, 0));
    } catch (const CPgFailure& failure) {
      // The ticket expired while the server was away: what it held went back to the queues.
      if (failure.SqlState == kTicketGone) TicketGone();
      // Lost again at once: the request that follows meets it and says so.
      return;
    }
    std::erase_if(m_heldTasks, [&](int64_t id) { return !held.count(id); });
  }

  void GoOffline(const QString& reason) {
    m_lastError = reason;
    m_link->ReportLost(reason);
  }

  void GoOnline() { m_link->ReportBack(); }

  // Hands the keeper the ticket and the tasks the station holds now, when they changed.
  void PublishToKeeper() {
    if (!m_keeper) return;
    const std::pair<int64_t, std::set<int64_t>> now{m_ticketId, m_heldTasks};
    if (m_published && *m_published == now) return;
    m_published = now;
    ++m_heldVersion;
    m_keeper->Keep(m_ticketId == -1 ? QString() : QString::number(m_ticketId),
                   std::vector<int64_t>(m_heldTasks.begin(), m_heldTasks.end()), m_heldVersion);
  }

  static int64_t ExpiryTick(int64_t lifetimeMs) {
    // A little early on this side, so that a renewal goes out before the server lets the ticket go.
    return Qel::CTime::GetTickCount() + lifetimeMs - std::min<int64_t>(lifetimeMs / 10, 10000);
  }

  CServerTicket NewTicket() {
    CServerTicket ticket;
    Run([&] { ticket = NewTicketInRun(); });
    return ticket;
  }

  // The server sweeps expired tickets and holds the limit per client type (it answers QV001).
  CServerTicket NewTicketInRun() {
    try {
      // The machine names the ticket's holder in the other stations' task lists.
      CPgResult r =
          m_pg.Exec("SELECT ticket_id, lifetime_ms FROM public.qv_acquire_ticket($1::integer, $2::integer, $3::text)",
                    {QString::number(m_clientType), QString::number(m_userRole), Server::MachineLabel()});
      return CServerTicket{r.Int(0, 0), ExpiryTick(r.Int(0, 1))};
    } catch (const CPgFailure& failure) {
      if (failure.SqlState != u"QV001") throw;
      throw Qel::CError("ERR_EN_TICKET_LIMIT", {m_serverName, failure.Detail});
    }
  }

  CPgLogin m_login;
  CPgConnection m_pg;
  Qel::CUnicodeString m_serverName;
  QString m_project;
  int64_t m_projectId = -1;
  int32_t m_userRole = 0;
  int32_t m_clientType = -1;
  int64_t m_ticketId = -1;
  // The ticket was taken by the connection itself, not acquired by the program.
  bool m_ticketOwned = false;
  std::set<int64_t> m_heldTasks;
  std::map<int64_t, int64_t> m_takenUnder;
  // A connection was open before: the next one is a reconnection.
  bool m_connectedBefore = false;
  // The server's run (as the keeper saw it come back) the connection was made in.
  uint64_t m_serverRun = 0;
  // The station's own keeper of its ticket, once started; what it was last handed, and the number of that list.
  std::unique_ptr<Server::CTicketKeeper> m_keeper;
  std::optional<std::pair<int64_t, std::set<int64_t>>> m_published;
  uint64_t m_heldVersion = 0;
  std::set<int64_t> m_lostTasks;
  Qel::CUnicodeString m_lastError;
  // Shared with the project store opened over this connection.
  std::shared_ptr<Server::CServerLink> m_link = std::make_shared<Server::CServerLink>();
};

CServerTaskManager::CServerTaskManager(CServerConnection* connection) : m_connection(connection) {}

std::vector<Qel::CPtr<IEnterpriseQueue>> CServerTaskManager::GetQueues(IProject*) {
  std::vector<Qel::CPtr<IEnterpriseQueue>> queues;
  // A reading: asked again on a new connection when the old one was found cut.
  m_connection->Run(
      [&] {
        queues.clear();
        CPgConnection& pg = m_connection->Pg();
        m_connection->DropExpiredTickets();
        // One row of kept counts per queue, and index lookups for what depends on the clock or the user: however many
        // tasks wait, the lists cost the same. Every piece of work waits in a task here (a batch or documents put at a
        // stage become a task there, and nothing hands out documents outside one), so no documents or batches wait
        // besides the tasks: counting those of the tasks again would make one task look like several. The highest
        // priority is that of the tasks a station can take now.
        CPgResult r = pg.Exec(
            "SELECT q.stage, coalesce(c.open_tasks, 0) - p.n, coalesce(c.held_tasks, 0), p.n, 0, 0, "
            "coalesce(m.priority, 0), a.n, public.qv_caller_in(public.qv_stage_roles(q.stage)) "
            "FROM public.qv_queues q LEFT JOIN public.qv_queue_counts c ON c.project_id = q.project_id AND c.stage = "
            "q.stage "
            "CROSS JOIN LATERAL (SELECT count(*) AS n FROM public.qv_tasks t WHERE t.project_id = q.project_id "
            "AND t.stage = q.stage AND t.ticket_id IS NULL AND t.finished_at IS NULL AND t.postponed_until IS NOT NULL "
            "AND t.postponed_until > now()) p "
            "LEFT JOIN LATERAL (SELECT t.priority FROM public.qv_tasks t WHERE t.project_id = q.project_id AND t.stage "
            "= "
            "q.stage AND t.ticket_id IS NULL AND t.finished_at IS NULL "
            "AND (t.postponed_until IS NULL OR t.postponed_until <= now()) ORDER BY t.priority DESC, t.id LIMIT 1) m "
            "ON true "
            "CROSS JOIN LATERAL (SELECT count(*) AS n FROM public.qv_tasks t WHERE t.project_id = q.project_id "
            "AND t.stage = q.stage AND t.ticket_id IS NULL AND t.finished_at IS NULL AND t.assigned_user IS NOT NULL "
            "AND t.assigned_user = (SELECT oid FROM pg_roles WHERE rolname = session_user)) a "
            "WHERE q.project_id = $1 ORDER BY q.position, q.stage",
            {QString::number(m_connection->ProjectId())});
        const auto count = [&](int row, int column) {
          return int32_t(std::clamp<int64_t>(r.Int(row, column), 0, std::numeric_limits<int32_t>::max()));
        };
        for (int row = 0; row < r.Rows(); ++row)
          queues.emplace_back(new CEnterpriseQueue(int32_t(r.Int(row, 0)),
                                                   {count(row, 1), count(row, 2), count(row, 3), count(row, 4),
                                                    count(row, 5), int32_t(r.Int(row, 6)), count(row, 7)},
                                                   r.Text(row, 8) == u"t"));
      },
      true);
  return queues;
}

Qel::CPtr<IEnterpriseTask> CServerTaskManager::ReceiveTask(IProject* workspace, int32_t stage, int32_t) {
  return Take(workspace,
              "SELECT task_id, task_stage, array_to_string(batch_ids, ','), task_comment "
              "FROM public.qv_receive_task($1, $2, $3::integer, $4::bigint[]) WHERE task_id IS NOT NULL",
              [&] {
                const std::set<int64_t>& held = m_connection->HeldTasks();
                return QStringList{QString::number(stage), IdList(std::vector<int64_t>(held.begin(), held.end()))};
              });
}

Qel::CPtr<IEnterpriseTask> CServerTaskManager::TakeTask(IProject* workspace, int64_t taskId) {
  return Take(workspace,
              "SELECT task_id, task_stage, array_to_string(batch_ids, ','), task_comment "
              "FROM public.qv_take_task($1, $2, $3::bigint) WHERE task_id IS NOT NULL",
              [&] { return QStringList{QString::number(taskId)}; });
}

Qel::CPtr<IEnterpriseTask> CServerTaskManager::Take(IProject* workspace, const char* sql,
                                                    const std::function<QStringList()>& params) {
  Qel::CPtr<IEnterpriseTask> task;
  m_connection->Run(
      [&] {
        CPgConnection& pg = m_connection->Pg();
        const QString project = QString::number(m_connection->ProjectId());
        // One statement, one transaction on the server: expired tickets are swept, the ticket renewed and the task
        // marked taken together, and two stations never get one task.
        const auto take = [&] { return pg.Exec(sql, QStringList{m_connection->Ticket(true), project} + params()); };
        CPgResult r = [&] {
          try {
            return take();
          } catch (const CPgFailure& failure) {
            if (failure.SqlState != kTicketGone) throw;
          }
          // The ticket expired while the station was idle: it goes on under a new one.
          m_connection->TicketGone();
          return take();
        }();
        if (r.Rows() != 1) return;
        std::vector<int64_t> batchIds;
        batchIds = Server::TaskBatchIds(r.Text(0, 2));
        m_connection->HeldTasks().insert(r.Int(0, 0));
        m_connection->LostTasks().erase(r.Int(0, 0));
        m_connection->TakenUnder()[r.Int(0, 0)] = m_connection->TicketId();
        m_connection->NewTakeGeneration();
        m_connection->Link()->TaskTaken();
        task = Qel::CPtr<IEnterpriseTask>(
            new CEnterpriseTask(r.Int(0, 0), int32_t(r.Int(0, 1)), std::move(batchIds), workspace, r.Text(0, 3)));
        // Asked again on a new connection when the old one was found cut: a take whose answer was lost is handed out
        // again to the ticket that holds it, so asking twice never takes two tasks.
      },
      true);
  // A task is worked with the definitions as published now, not as the station or worker read them when it opened
  // the project: a definition published since then is read again before the task's documents are.
  if (task && workspace) {
    try {
      RefreshPublishedDefinitions(workspace);
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException&) {
      // The server went again: the task's own reads meet it next and say so.
    }
  }
  return task;
}

namespace {

// Rows of id, stage, priority, user name, creation time (ms), comment, postponed ('t' or 'f'), and, when the reading
// has them, the holder's login and machine.
std::vector<CServerTaskEntry> TaskEntries(const CPgResult& r, bool withHolder = false) {
  std::vector<CServerTaskEntry> tasks;
  for (int i = 0; i < r.Rows(); ++i) {
    CServerTaskEntry& task = tasks.emplace_back();
    task.Id = r.Int(i, 0);
    task.Stage = int32_t(r.Int(i, 1));
    task.Priority = int32_t(r.Int(i, 2));
    task.UserName = r.Text(i, 3);
    task.CreatedMs = r.Int(i, 4);
    task.Comment = r.Text(i, 5);
    task.Postponed = r.Text(i, 6) == u"t";
    if (!withHolder) continue;
    task.Holder = r.Text(i, 7);
    // The server keeps a clean label; a server's answer is checked all the same before a list shows it.
    task.HolderMachine = Server::MachineLabel(r.Text(i, 8));
  }
  return tasks;
}

const char* const kTaskEntryColumns =
    "SELECT t.id, t.stage, t.priority, coalesce(u.rolname::text, ''), "
    "(extract(epoch FROM t.created_at) * 1000)::bigint, t.comment, "
    "coalesce(t.postponed_until > now(), false) FROM public.qv_tasks t LEFT JOIN pg_roles u ON u.oid = "
    "t.assigned_user ";

}  // namespace

std::vector<CServerTaskEntry> CServerTaskManager::GetQueueTasks(IProject*, int32_t stage, int32_t limit) {
  std::vector<CServerTaskEntry> tasks;
  m_connection->Run(
      [&] {
        tasks = TaskEntries(
            m_connection->Pg().Exec("SELECT task_id, task_stage, task_priority, assigned_user, created_ms, "
                                    "task_comment, postponed, holder, "
                                    "holder_machine FROM public.qv_stage_tasks($1::bigint, $2::integer, $3::integer)",
                                    {QString::number(m_connection->ProjectId()), QString::number(stage),
                                     QString::number(std::max(limit, 0))}),
            true);
      },
      true);
  return tasks;
}

std::vector<CServerTaskEntry> CServerTaskManager::GetPostponedTasks(IProject*) {
  std::vector<CServerTaskEntry> tasks;
  const QByteArray sql = QByteArray(kTaskEntryColumns) +
                         "WHERE t.project_id = $1 AND t.postponed_by = session_user AND t.ticket_id IS NULL "
                         "AND t.finished_at IS NULL AND t.postponed_by IS NOT NULL AND t.postponed_until > now() "
                         "ORDER BY t.postponed_until, t.id";
  m_connection->Run(
      [&] {
        tasks = TaskEntries(m_connection->Pg().Exec(sql.constData(), {QString::number(m_connection->ProjectId())}));
      },
      true);
  return tasks;
}

void CServerTaskManager::CheckTaskHeld(IEnterpriseTask* task) {
  if (!task) return;
  if (m_connection->Link()->TakeTicketLost()) m_connection->TicketGone();
  // Taken from the station while it did nothing (the keeper saw it go): lost as a task whose ticket went.
  m_connection->TakeKeeperNews();
  if (m_connection->LostTasks().count(task->GetId()))
    throw Server::CTaskLostError(m_connection->Link(), "ERR_EN_TASK_TAKEN_AWAY");
  const auto taken = m_connection->TakenUnder().find(task->GetId());
  if (taken == m_connection->TakenUnder().end()) return;
  if (m_connection->TicketId() != taken->second) throw Server::CTaskLostError(m_connection->Link());
}

int64_t CServerTaskManager::GetQueuesChangeMark(IProject*) {
  int64_t mark = 0;
  m_connection->Run(
      [&] {
        // The kept counter of changes, and the postponed tasks whose time has not come: when one's time comes the
        // second number drops although no task changed.
        CPgResult r = m_connection->Pg().Exec(
            "SELECT (SELECT coalesce(sum(changes), 0) FROM public.qv_queue_counts WHERE project_id = $1)::bigint, "
            "(SELECT count(*) FROM public.qv_tasks t WHERE t.project_id = $1 AND t.ticket_id IS NULL "
            "AND t.finished_at IS NULL AND t.postponed_until IS NOT NULL AND t.postponed_until > now())",
            {QString::number(m_connection->ProjectId())});
        mark = (r.Int(0, 0) << 20) ^ r.Int(0, 1);
      },
      true);
  return mark;
}

void CServerTaskManager::SetWorkflow(IProject*, const std::vector<int32_t>& stages) {
  std::vector<int64_t> codes(stages.begin(), stages.end());
  m_connection->Run([&] {
    try {
      // The server checks the caller's role, the stages and the open tasks of those left out, and sets the queues
      // in one statement.
      m_connection->Pg().Exec("SELECT public.qv_set_project_workflow($1::bigint, $2::integer[])",
                              {QString::number(m_connection->ProjectId()), IdList(codes)});
    } catch (const CPgFailure& failure) {
      if (failure.SqlState != u"QVW01") throw;
      // "stage,count", two numbers; anything else is said as no stage.
      const QStringList detail = failure.Detail.left(32).split(u',');
      bool stage = false, count = false;
      const int code = detail.value(0).toInt(&stage);
      const qlonglong open = detail.value(1).toLongLong(&count);
      throw Qel::CError("ERR_EN_WORKFLOW_STAGE_HAS_TASKS",
                        {QString::number(stage ? code : 0), QString::number(count ? open : 0)});
    }
  });
}

void CServerTaskManager::ChangeTask(IEnterpriseTask* task, const char* sql, QStringList params) {
  QEL_ASSERT(task);
  const int64_t id = task->GetId();
  // Whatever the answer, the station no longer counts on the task: if the change did not reach the server, the
  // task is still the ticket's and the next receive hands it out again.
  m_connection->HeldTasks().erase(id);
  m_connection->Run([&] {
    CPgConnection& pg = m_connection->Pg();
    QStringList values = params;
    values.prepend(m_connection->Ticket(false));
    values.prepend(QString::number(id));
    // One statement, one transaction: the server moves the task's documents with it in the same call.
    try {
      pg.Exec(sql, values);
    } catch (const CPgFailure& failure) {
      if (failure.SqlState == kTicketGone) m_connection->TicketGone();
      if (failure.SqlState == kTicketGone || failure.SqlState == kTaskNotHeld) throw Qel::CError("ERR_EN_TASK_LOST");
      if (failure.SqlState == u"23503") throw Qel::CError("ERR_EN_NO_SUCH_QUEUE", {values.value(2)});
      throw;
    }
  });
  m_connection->TakenUnder().erase(id);
}

void CServerTaskManager::CompleteTask(IEnterpriseTask* task) {
  // The task goes on to the queue after its own, and its documents with it: they wait at the task's stage, not at
  // the one just done. After the last queue it is finished. Asked again after an answer that was lost, the server
  // answers as it did the first time. The server moves the documents in the same call, under the caller's rights.
  ChangeTask(task, "SELECT public.qv_complete_task_with_documents($1, $2)", {});
}

void CServerTaskManager::ReturnTask(IEnterpriseTask* task) {
  ChangeTask(task, "SELECT public.qv_return_task($1, $2)", {});
}

void CServerTaskManager::PostponeTask(IEnterpriseTask* task, const Qel::CUnicodeString& comment, int32_t seconds) {
  if (seconds < 0) Qel::GenerateInternalError();
  ChangeTask(task, "SELECT public.qv_postpone_task($1, $2, $3::integer, $4)", {QString::number(seconds), comment.Q()});
}

void CServerTaskManager::SendTaskToStage(IEnterpriseTask* task, int32_t, int32_t stage,
                                         const Qel::CUnicodeString& comment, int32_t priority) {
  // The server moves the task's documents with it in the same call: their stage is the server's to change.
  ChangeTask(task, "SELECT public.qv_send_task_with_documents($1, $2, $3::integer, $4, $5::integer)",
             {QString::number(stage), comment.Q(), QString::number(priority)});
}

namespace {

// The ids of the documents and of their batches, in order; a document no longer in its batch is no work to send.
std::vector<std::pair<int64_t, int64_t>> DocumentKeys(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<std::pair<int64_t, int64_t>> keys;
  for (const Qel::CPtr<IDocument>& document : documents) {
    if (!document || document->IsDeleted()) Qel::GenerateInternalError();
    const Qel::CPtr<IBatch> batch = document->GetBatch();
    if (!batch) Qel::GenerateInternalError();
    keys.emplace_back(document->GetId(), batch->GetId());
  }
  return keys;
}

}  // namespace

Qel::CPtr<IEnterpriseQueue> CServerTaskManager::GetQueue(IProject* workspace, int32_t queueId) {
  for (const Qel::CPtr<IEnterpriseQueue>& queue : GetQueues(workspace))
    if (queue->GetStage() == queueId) return queue;
  return nullptr;
}

int64_t CServerTaskManager::InsertTask(int32_t stage, const std::vector<int64_t>& batchIds, const QString& comment,
                                       int32_t priority, int64_t assignedUser, size_t documentCount) {
  try {
    CPgResult r = m_connection->Pg().Exec(
        "SELECT public.qv_create_task($1::bigint, $2::integer, $3::integer, $4::bigint[], $5, $6::bigint, $7::integer)",
        {QString::number(m_connection->ProjectId()), QString::number(stage), QString::number(std::max(priority, 0)),
         // A null text would be sent as NULL; a task without a comment has an empty one.
         IdList(batchIds), comment.isNull() ? QStringLiteral("") : comment, QString::number(assignedUser),
         QString::number(std::min<size_t>(documentCount, size_t(std::numeric_limits<int32_t>::max())))});
    return r.Int(0, 0);
  } catch (const CPgFailure& failure) {
    if (failure.SqlState == u"23503") throw Qel::CError("ERR_EN_NO_SUCH_QUEUE", {QString::number(stage)});
    if (failure.SqlState == u"22023")
      throw Qel::CError("ERR_EN_SERVER_USER_NOT_IN_QUEUE", {QString::number(assignedUser), QString::number(stage)});
    throw;
  }
}

std::vector<CServerUserEntry> CServerTaskManager::GetQueueUsers(IProject*, int64_t, int32_t stage) {
  std::vector<CServerUserEntry> users;
  m_connection->Run(
      [&] {
        users.clear();
        CPgResult r =
            m_connection->Pg().Exec("SELECT user_id, user_name FROM public.qv_queue_users($1::bigint, $2::integer)",
                                    {QString::number(m_connection->ProjectId()), QString::number(stage)});
        for (int i = 0; i < r.Rows(); i++) users.push_back({r.Int(i, 0), Qel::CUnicodeString(r.Text(i, 1))});
      },
      true);
  return users;
}

void CServerTaskManager::MarkDocuments(const std::vector<std::pair<int64_t, int64_t>>& documents, int32_t stage,
                                       int64_t taskId) {
  if (documents.empty()) return;
  std::vector<int64_t> ids, batches;
  for (const auto& [id, batch] : documents) {
    ids.push_back(id);
    batches.push_back(batch);
  }
  // A document's stage and task are the server's to change: it checks the task, the stage and the caller's reach.
  const int changed = m_connection->Pg()
                          .Exec(
                              "SELECT public.qv_mark_documents($1::bigint, $2::integer, $3::bigint, $4::bigint[], "
                              "$5::bigint[])",
                              {QString::number(m_connection->ProjectId()), QString::number(stage),
                               QString::number(taskId), IdList(ids), IdList(batches)})
                          .Int(0, 0);
  if (changed != int(documents.size())) throw Qel::CError("ERR_EN_SERVER_ITEMS_MISSING", {m_connection->Project()});
}

std::optional<CServerTaskManager::CWaitingTask> CServerTaskManager::TaskHoldingAll(
    const std::vector<std::pair<int64_t, int64_t>>& documents, int32_t stage) {
  if (documents.empty()) return std::nullopt;
  std::vector<int64_t> ids;
  for (const auto& [id, batch] : documents) ids.push_back(id);
  // The schema's name is made from the project's key, never from its name.
  const QByteArray sql = QStringLiteral(
                             "SELECT t.id, array_to_string(t.batch_ids, ','), t.comment, "
                             "(SELECT count(*) FROM qv_project_%1.qv_documents d WHERE d.task_id = t.id), "
                             "(SELECT count(*) FROM qv_project_%1.qv_documents d WHERE d.id = ANY($3::bigint[]) "
                             "AND d.task_id = t.id AND d.stage = t.stage) "
                             "FROM public.qv_tasks t WHERE t.project_id = $1::bigint AND t.stage = $2::integer "
                             "AND t.finished_at IS NULL AND t.ticket_id IS NULL "
                             "AND t.id = (SELECT d.task_id FROM qv_project_%1.qv_documents d "
                             "WHERE d.id = ANY($3::bigint[]) LIMIT 1)")
                             .arg(m_connection->ProjectId())
                             .toUtf8();
  CPgResult r = m_connection->Pg().Exec(
      sql.constData(), {QString::number(m_connection->ProjectId()), QString::number(stage), IdList(ids)});
  if (r.Rows() != 1 || r.Int(0, 3) != int64_t(ids.size()) || r.Int(0, 4) != int64_t(ids.size())) return std::nullopt;
  CWaitingTask task;
  task.id = r.Int(0, 0);
  task.batchIds = Server::TaskBatchIds(r.Text(0, 1));
  task.comment = r.Text(0, 2);
  return task;
}

Qel::CPtr<IEnterpriseTask> CServerTaskManager::CreateTask(IProject* workspace, int32_t stage,
                                                          const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                          const Qel::CUnicodeString& comment, IEnterpriseQueue* queue,
                                                          int32_t priority, int32_t, int32_t, int64_t assignedUser) {
  if (priority < -1 || assignedUser < -1) Qel::GenerateInternalError();
  const auto keys = DocumentKeys(documents);
  // The automatic priority is the work's own: the highest of its batches', as a batch sent whole carries its own.
  if (priority == -1)
    for (const Qel::CPtr<IDocument>& document : documents)
      if (const Qel::CPtr<IBatch> batch = document->GetBatch()) priority = std::max(priority, batch->GetPriority());
  const int32_t target = queue ? queue->GetStage() : stage;
  std::vector<int64_t> batchIds;
  for (const auto& key : keys)
    if (std::find(batchIds.begin(), batchIds.end(), key.second) == batchIds.end()) batchIds.push_back(key.second);
  Qel::CPtr<IEnterpriseTask> task;
  m_connection->Run([&] {
    // The server moves documents only for a station at work, with a live ticket; taken before the transaction, so
    // that a change rolled back takes no ticket with it.
    m_connection->Ticket(true);
    CPgTransaction transaction(m_connection->Pg());
    // Documents sent again to the stage where their task waits stay in that task: a second one would hand the
    // same work out twice.
    if (const std::optional<CWaitingTask> waiting = TaskHoldingAll(keys, target)) {
      transaction.Commit();
      task = Qel::CPtr<IEnterpriseTask>(
          new CEnterpriseTask(waiting->id, target, waiting->batchIds, workspace, waiting->comment));
      return;
    }
    const int64_t id = InsertTask(target, batchIds, comment.Q(), priority, assignedUser, keys.size());
    MarkDocuments(keys, target, id);
    transaction.Commit();
    task = Qel::CPtr<IEnterpriseTask>(new CEnterpriseTask(id, target, batchIds, workspace, comment));
  });
  NotifyDocumentsStageChanged(documents);
  return task;
}

void CServerTaskManager::SendBatchToStage(IBatch* batch, int32_t stage) {
  if (!batch || batch->IsDeleted()) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  const Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
  for (int i = 0; i < collection->GetCount(); ++i) documents.Add(collection->GetAt(i));
  const auto keys = DocumentKeys(documents);
  const int64_t batchId = batch->GetId();
  const int32_t priority = batch->GetPriority();
  m_connection->Run([&] {
    m_connection->Ticket(true);
    CPgTransaction transaction(m_connection->Pg());
    // A batch the server project does not hold is refused before a task names it.
    const QByteArray sql = QStringLiteral("SELECT 1 FROM qv_project_%1.qv_batches WHERE id = $1::bigint")
                               .arg(m_connection->ProjectId())
                               .toUtf8();
    if (m_connection->Pg().Exec(sql.constData(), {QString::number(batchId)}).Rows() != 1)
      throw Qel::CError("ERR_EN_SERVER_ITEMS_MISSING", {m_connection->Project()});
    // A batch sent again to the stage where its task waits stays in that task.
    if (TaskHoldingAll(keys, stage)) {
      transaction.Commit();
      return;
    }
    const int64_t id = InsertTask(stage, {batchId}, QString(), priority, -1, keys.size());
    MarkDocuments(keys, stage, id);
    transaction.Commit();
  });
  NotifyDocumentsStageChanged(documents);
}

void CServerTaskManager::SendDocumentsToStage(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int32_t stage) {
  const auto keys = DocumentKeys(documents);
  m_connection->Run([&] {
    m_connection->Ticket(true);
    CPgTransaction transaction(m_connection->Pg());
    // The stage must be one the project has a queue for, as for a task.
    if (m_connection->Pg()
            .Exec("SELECT 1 FROM public.qv_queues WHERE project_id = $1::bigint AND stage = $2::integer",
                  {QString::number(m_connection->ProjectId()), QString::number(stage)})
            .Rows() != 1)
      throw Qel::CError("ERR_EN_NO_SUCH_QUEUE", {QString::number(stage)});
    MarkDocuments(keys, stage, 0);
    transaction.Commit();
  });
  NotifyDocumentsStageChanged(documents);
}

void CServerTaskManager::SendTaskDocumentsToStage(IEnterpriseTask* task,
                                                  const Qel::CArray<Qel::CPtr<IDocument>>& documents, int32_t stage) {
  QEL_ASSERT(task);
  const auto keys = DocumentKeys(documents);
  const int64_t id = task->GetId();
  // As with any change of a held task: whatever the answer, the station no longer counts on it.
  m_connection->HeldTasks().erase(id);
  m_connection->Run([&] {
    CPgConnection& pg = m_connection->Pg();
    CPgTransaction transaction(pg);
    if (pg.Exec("SELECT 1 FROM public.qv_queues WHERE project_id = $1::bigint AND stage = $2::integer",
                {QString::number(m_connection->ProjectId()), QString::number(stage)})
            .Rows() != 1)
      throw Qel::CError("ERR_EN_NO_SUCH_QUEUE", {QString::number(stage)});
    try {
      // The documents move while the task still holds their batches; then the task ends.
      MarkDocuments(keys, stage, 0);
      pg.Exec("SELECT public.qv_end_task($1::bigint, $2::bigint)", {QString::number(id), m_connection->Ticket(false)});
    } catch (const CPgFailure& failure) {
      if (failure.SqlState == kTicketGone) m_connection->TicketGone();
      // Its documents lie in a task its ticket no longer holds: the task went back to its queue.
      if (failure.SqlState == kTicketGone || failure.SqlState == kTaskNotHeld || failure.SqlState == u"QV006")
        throw Qel::CError("ERR_EN_TASK_LOST");
      throw;
    }
    transaction.Commit();
  });
  m_connection->TakenUnder().erase(id);
  NotifyDocumentsStageChanged(documents);
}

std::vector<CServerExceptionTask> CServerTaskManager::GetExceptionTasks(IProject*) {
  std::vector<CServerExceptionTask> tasks;
  m_connection->Run(
      [&] {
        tasks.clear();
        CPgResult r = m_connection->Pg().Exec("SELECT task_id, task_comment FROM public.qv_exception_tasks($1::bigint)",
                                              {QString::number(m_connection->ProjectId())});
        for (int i = 0; i < r.Rows(); i++) tasks.push_back({r.Int(i, 0), Qel::CUnicodeString(r.Text(i, 1))});
      },
      true);
  return tasks;
}

void CServerTaskManager::ChangeExceptionTask(int64_t exceptionTask, const char* sql, const QStringList& params) {
  try {
    m_connection->Pg().Exec(sql, params);
  } catch (const CPgFailure& failure) {
    if (failure.SqlState == u"QV004") throw Qel::CError("ERR_EN_EXCEPTION_TASK_GONE", {QString::number(exceptionTask)});
    if (failure.SqlState == kTicketGone) m_connection->TicketGone();
    if (failure.SqlState == kTicketGone || failure.SqlState == kTaskNotHeld) throw Qel::CError("ERR_EN_TASK_LOST");
    throw;
  }
}

void CServerTaskManager::AddToExceptionTask(IProject*, int64_t exceptionTask,
                                            const Qel::CArray<Qel::CPtr<IDocument>>& documents, IEnterpriseTask* from) {
  const auto keys = DocumentKeys(documents);
  std::vector<int64_t> batchIds;
  for (const auto& key : keys)
    if (std::find(batchIds.begin(), batchIds.end(), key.second) == batchIds.end()) batchIds.push_back(key.second);
  const int64_t fromId = from ? from->GetId() : -1;
  // Whatever the answer, the station no longer counts on the task it hands over, as with any change of a held task.
  if (from) m_connection->HeldTasks().erase(fromId);
  m_connection->Run([&] {
    CPgConnection& pg = m_connection->Pg();
    // The server changes exception tasks only for a station with a live ticket; taken before the transaction, so
    // that a change rolled back takes no ticket with it.
    m_connection->Ticket(true);
    CPgTransaction transaction(pg);
    const QString project = QString::number(m_connection->ProjectId());
    const QString task = QString::number(exceptionTask);
    ChangeExceptionTask(exceptionTask,
                        "SELECT public.qv_add_to_exception_task($1::bigint, $2::bigint, $3::bigint[], "
                        "nullif($4::bigint, -1), nullif($5::bigint, -1))",
                        {task, project, IdList(batchIds), QString::number(fromId),
                         from ? m_connection->Ticket(false) : QStringLiteral("-1")});
    MarkDocuments(keys, kStageExceptions, exceptionTask);
    if (from) {
      // The documents of the task handed over go with it, moved by the server.
      pg.Exec("SELECT public.qv_mark_documents($1::bigint, $2::integer, $3::bigint, '{}', '{}', $4::bigint)",
              {project, QString::number(kStageExceptions), task, QString::number(fromId)});
    }
    transaction.Commit();
  });
  if (from) m_connection->TakenUnder().erase(fromId);
}

void CServerTaskManager::DeleteExceptionTask(IProject*, int64_t exceptionTask) {
  m_connection->Run([&] {
    CPgConnection& pg = m_connection->Pg();
    m_connection->Ticket(true);
    CPgTransaction transaction(pg);
    const QString task = QString::number(exceptionTask);
    // Its documents leave it in the same call: their task is the server's to change.
    ChangeExceptionTask(exceptionTask, "SELECT public.qv_delete_exception_task_with_documents($1::bigint, $2::bigint)",
                        {task, QString::number(m_connection->ProjectId())});
    transaction.Commit();
  });
}

void CServerTaskManager::SetExceptionTaskComment(IProject*, int64_t exceptionTask, const Qel::CUnicodeString& comment) {
  m_connection->Run([&] {
    m_connection->Ticket(true);
    // In a transaction of its own: a statement left behind on a lost connection is rolled back, not run alone.
    CPgTransaction transaction(m_connection->Pg());
    ChangeExceptionTask(exceptionTask, "SELECT public.qv_set_exception_task_comment($1::bigint, $2::bigint, $3)",
                        {QString::number(exceptionTask), QString::number(m_connection->ProjectId()),
                         comment.Q().isNull() ? QStringLiteral("") : comment.Q()});
    transaction.Commit();
  });
}

class CServerConnections : public IEnterpriseServerConnections {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ServerConnections"; }
  bool IsServerPath(const Qel::CUnicodeString& path) override { return IsServerAddress(path); }
  Qel::CPtr<IServerConnection> CreateConnection() override {
    return Qel::CPtr<IServerConnection>(new CServerConnection);
  }
};

}  // namespace

namespace {

// The stages the operator mode switches on, by the record's switches, in the workflow's order.
struct CWorkflowStage {
  int32_t stage;
  uint32_t flag;  // the stage flag bit; 0: the second option (the batch check)
};
constexpr CWorkflowStage kOperatorStages[] = {{300, 1u << 0}, {400, 1u << 1}, {500, 1u << 2}, {600, 0}, {700, 1u << 3}};
constexpr int32_t kStageRecognitionCode = 200, kStageExportCode = 800;

}  // namespace

std::vector<int32_t> WorkflowStages(const TWorkflowSettings& settings) {
  std::vector<int32_t> stages{kStageRecognitionCode};
  if (!settings.unattended)
    for (const CWorkflowStage& s : kOperatorStages)
      if (s.flag ? (settings.stageFlags & s.flag) != 0 : settings.secondOption) stages.push_back(s.stage);
  stages.push_back(kStageExportCode);
  stages.push_back(kStageExceptions);
  return stages;
}

void ReadWorkflowStages(const std::vector<int32_t>& stages, TWorkflowSettings& settings) {
  const auto has = [&](int32_t stage) { return std::find(stages.begin(), stages.end(), stage) != stages.end(); };
  bool any = false;
  for (const CWorkflowStage& s : kOperatorStages) {
    any = any || has(s.stage);
    if (!s.flag)
      settings.secondOption = has(s.stage);
    else if (has(s.stage))
      settings.stageFlags |= s.flag;
    else
      settings.stageFlags &= ~s.flag;
  }
  settings.unattended = !stages.empty() && !any;
}

namespace Server {
QString MachineLabel() { return MachineLabel(QSysInfo::machineHostName()); }

QString MachineLabel(const QString& name) {
  constexpr int kMaxCharacters = 64;
  QList<uint> kept;
  for (const uint c : name.toUcs4()) {
    const QChar::Category category = QChar::category(char32_t(c));
    if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph || c == 0x180e)
      continue;
    kept.push_back(c);
  }
  QString label = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).trimmed();
  const QList<uint> points = label.toUcs4();
  if (points.size() > kMaxCharacters)
    label = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMaxCharacters);
  return label;
}

bool GetConnectionLogin(IServerConnection* connection, CPgLogin& login, QString& project) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) return false;
  login = own->Login();
  project = own->Project();
  return true;
}
std::shared_ptr<CServerLink> GetConnectionLink(IServerConnection* connection) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  return own ? own->Link() : nullptr;
}

QString HoldObject(IServerConnection* connection, char kind, int64_t id) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  QString holder;
  own->Run(
      [&] {
        const auto hold = [&] {
          return own->Pg()
              .Exec("SELECT public.qv_lock_object($1, $2, $3, $4, $5)",
                    {own->Ticket(true), QString::number(own->ProjectId()), QString(QLatin1Char(kind)),
                     QString::number(id), QSysInfo::machineHostName()})
              .Text(0, 0);
        };
        try {
          holder = hold();
        } catch (const CPgFailure& failure) {
          if (failure.SqlState != kTicketGone) throw;
          // Objects held for a task were the task's: with its ticket the task went back to its queue, and a new
          // ticket would hold nothing the station may write. Outside a task a new ticket does.
          const bool heldTasks = !own->HeldTasks().empty();
          own->TicketGone();
          if (heldTasks) throw CTaskLostError(own->Link());
          holder = hold();
        }
      },
      true);
  return holder;
}

QString HeldTicket(IServerConnection* connection) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  return own->HasTicket() ? own->Ticket(false) : QString();
}

void KeepTicket(IServerConnection* connection) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  if (own->HasTicket()) return;
  own->Run([&] { own->Ticket(true); }, true);
}

void StartTicketKeeper(IServerConnection* connection) {
  if (auto* own = dynamic_cast<CServerConnection*>(connection)) own->StartKeeper();
}

void ForgetTicket(IServerConnection* connection, const QString& ticket) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  if (own->HasTicket() && own->Ticket(false) == ticket) own->TicketGone();
}

void ReleaseObject(IServerConnection* connection, char kind, int64_t id) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  if (!own->HasTicket()) return;
  own->Run(
      [&] {
        own->Pg().Exec(
            "SELECT public.qv_unlock_object($1, $2, $3, $4)",
            {own->Ticket(false), QString::number(own->ProjectId()), QString(QLatin1Char(kind)), QString::number(id)});
      },
      true);
}

QString ObjectHolder(IServerConnection* connection, char kind, int64_t id) {
  auto* own = dynamic_cast<CServerConnection*>(connection);
  if (!own) Qel::GenerateInternalError();
  QString holder;
  own->Run(
      [&] {
        CPgResult r = own->Pg().Exec(
            "SELECT k.user_name || '@' || l.station FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = "
            "l.ticket_id "
            "WHERE l.project_id = $1 AND l.kind = $2 AND l.object_id = $3 AND k.expires >= now() AND l.ticket_id <> $4",
            {QString::number(own->ProjectId()), QString(QLatin1Char(kind)), QString::number(id),
             own->HasTicket() ? own->Ticket(false) : QStringLiteral("-1")});
        if (r.Rows() == 1) holder = r.Text(0, 0);
      },
      true);
  return holder;
}
}  // namespace Server

Qel::IObject* CreateServerConnectionsObject() { return new CServerConnections; }

}  // namespace FormsController
