#pragma once
// A project on a processing server: the same rows as a stand-alone project, in a PostgreSQL schema of its own
// ("qv_project_<id>", listed in qv_projects), images in bytea.

#include "EngineServer.h"
#include "PgConnection.h"
#include "ProjectStore.h"

#include <QHash>
#include <list>
#include <map>

class QThread;

namespace FormsController::Server {

class CServerLink;
class CServerCallThread;

// The login and the project name that a connection made by "Pellomar7Controller.ServerConnections" was given;
// false for any other connection object.
bool GetConnectionLogin(IServerConnection* connection, CPgLogin& login, QString& project);
// The online state that connection shares with the project store opened over it; null for any other object.
std::shared_ptr<CServerLink> GetConnectionLink(IServerConnection* connection);
// Batches ('B'), documents ('D') and definitions ('T') of the connection's project held for writing under its ticket:
// HoldObject answers an empty text when the station holds it now, otherwise who does ("user@station"); ObjectHolder
// answers who else holds it. A lock goes with its ticket.
QString HoldObject(IServerConnection* connection, char kind, int64_t id);
void ReleaseObject(IServerConnection* connection, char kind, int64_t id);
// The ticket the connection holds now; empty without one.
QString HeldTicket(IServerConnection* connection);
// The connection holds a ticket (a new one when it held none): the server admits a station's writes only at work.
void KeepTicket(IServerConnection* connection);
// The server let that ticket go (it expired): the connection holds it no more, nor the tasks it held.
void ForgetTicket(IServerConnection* connection, const QString& ticket);
// A station's connection keeps its ticket live from now on, on a connection and thread of its own (CTicketKeeper),
// whatever the station does, and follows the server through outages by itself; it stops when the connection goes.
// Any other connection object keeps its ticket as it does.
void StartTicketKeeper(IServerConnection* connection);
QString ObjectHolder(IServerConnection* connection, char kind, int64_t id);
// A machine's name as a ticket records it, to name its holder in the task lists: without control, zero-width or
// direction characters, trimmed, at most 64 characters. A label only, which decides nothing. Without a name: this
// machine's.
QString MachineLabel();
QString MachineLabel(const QString& name);

// The statements that make and change a project's tables on a server (with the rows a step moves into a table it makes
// again), each with the project-store step that runs it (0: the first tables of a new project; step N takes a project
// of schema version N to N + 1), in the order the engine runs them. The server holds the same and runs them itself, in
// that order, for each project: as it makes one, and at its upgrade.
std::vector<std::pair<int, QString>> ProjectTableStatements();

class CServerProjectStore : public CSqlProjectStore {
public:
  // Opens the project of that name; `location` is its address, kept as the project's path. A project whose tables are
  // in an older format raises ERR_EN_SERVER_PROJECT_NEEDS_UPGRADE: only the server's upgrade, run by its owner, changes
  // them. `link` hears when the connection is lost and back.
  static std::unique_ptr<CServerProjectStore> Open(const CPgLogin& login, const QString& project,
                                                   const QString& location,
                                                   std::shared_ptr<CServerLink> link = nullptr);
  // Copies every row of a stand-alone project into a new project of that name on the server, in one transaction:
  // afterwards the project is there whole, or not at all. A name the server has already raises
  // ERR_EN_SERVER_PROJECT_EXISTS.
  static void Upload(CSqlProjectStore& source, const CPgLogin& login, const QString& project, const QString& location);

  ~CServerProjectStore() override;
  // The statements a connection keeps prepared at most: the server holds each in the memory of the connection's
  // session, for every station and worker connected.
  static constexpr size_t KeptStatements = 128;
  // The station's connection to the server, whose ticket holds the batches and documents this station writes. The
  // server admits a station's writes only under a live ticket of its user: the station takes one as it opens the
  // project (without one, its first write takes it).
  void SetStation(Qel::CPtr<IServerConnection> connection);
  bool HoldForWriting(char kind, int64_t id, QString& holder) override;
  void ReleaseHold(char kind, int64_t id) override;
  QString HolderElsewhere(char kind, int64_t id) override;
  QStringList HoldContent(const std::vector<std::pair<char, int64_t>>& objects) override;
  void ReleaseContent(const QStringList& holds) noexcept override;
  // A page's results as one call of the server (qv_store_page_results), after one reading of the document's values and
  // pages: two round trips and one commit, where the statements one by one took some forty of each.
  int64_t StorePageResults(const CPageResultsRow& results) override;
  QString AdaptStatement(const QString& sql) const override;
  QString ByteLengthOf(const QString& expression) const override {
    return QStringLiteral("octet_length(%1)").arg(expression);
  }
  QString BlobLengthOf(const QString& column) const override {
    return QStringLiteral("COALESCE(octet_length(%1), 0)").arg(column);
  }
  bool PreparesStatementsWithoutValues() const override { return false; }
  // Logs in again as this connection did (the password is kept in memory only, as the database driver keeps it),
  // on the project's schema, without the station's online state: a worker's connection fails its own work.
  std::function<std::unique_ptr<IProjectStore>()> ConnectionMaker() const override;

protected:
  int64_t InsertReturningKey(const QString& sql, const QVariantList& values) override;
  [[noreturn]] void RaiseDatabaseError(const class QSqlError& error) const override;
  void BeginWriteTransaction() override;
  void EndWriteTransaction() override;
  bool RunBounded(const std::function<bool()>& call, bool repeatable) override;
  void LetGo(QSqlQuery& query) override;
  bool FetchesRowsWhileRead() const override { return false; }
  QSqlQuery* LendQuery(const QString& statement, qsizetype values, bool& prepared) override;
  bool ReturnQuery(QSqlQuery& query, TLentRun run, const QSqlError& error) override;
  // One bounded call; marks the connection lost (and tells the link) when it went, did not answer or the user gave
  // the wait up.
  bool RunOnce(const std::function<bool()>& call);
  // Runs a call that reaches the server off the UI thread, on this connection's own thread, while the UI thread
  // waits without freezing; giveUp (null: none) cuts the call short when the user gives the wait up.
  bool RunOffUIThread(const std::function<bool()>& call, const std::function<void()>& giveUp);

private:
  CServerProjectStore(const QString& connectionName, const QString& location, const CPgLogin& login,
                      std::shared_ptr<CServerLink> link);
  static std::unique_ptr<CServerProjectStore> Connect(const CPgLogin& login, const QString& location,
                                                      std::shared_ptr<CServerLink> link);
  void UseSchema(int64_t projectId, bool local);
  // Opens the database connection again after it was lost, with the project's schema.
  void Reconnect();
  // Raises unless the server's record of the project's tables says they are in this engine's format.
  void CheckTables(const QString& location);

  QString m_serverName;
  CPgLogin m_login;
  std::shared_ptr<CServerLink> m_link;
  int64_t m_projectId = -1;
  // The project whose tables the statements of this connection change (through the server), also while an upload
  // makes them.
  int64_t m_tablesOf = -1;
  bool m_inTransaction = false;
  // The connection went (or was given up); the next statement outside a transaction connects again.
  bool m_lost = false;
  // The last call was given up for want of an answer.
  bool m_noAnswer = false;
  // The user gave up waiting for the last call.
  bool m_givenUp = false;
  // The server's run (as the station's keeper saw it come back) the connection was made in.
  uint64_t m_serverRun = 0;
  // The UI thread waits for a call of this connection and runs events meanwhile: a call those events make is refused
  // (it would run between the statements of the one that waits, on its connection).
  bool m_waiting = false;
  bool m_refusedWhileWaiting = false;
  std::unique_ptr<CServerCallThread> m_calls;
  Qel::CPtr<IServerConnection> m_station;
  // Locks are asked for on the thread that opened the project; a worker thread's lock stays in this process.
  QThread* m_thread = nullptr;
  // The batches and documents this station holds for writing: how often, and under which ticket. Every write
  // transaction shows them to the server first, which refuses it when a ticket expired or a lock moved on.
  struct CHold {
    int count = 0;
    QString ticket;
  };
  std::map<std::pair<char, int64_t>, CHold> m_holds;
  void Fence();
  // The station holds a ticket before it writes.
  void TakeTicket();
  // Before a write: the ticket the writes go under (the station's, or the one a worker's connection was made under)
  // stays live, renewed on this connection, so that writes outside any task are not refused once an idle station's
  // ticket expired. A station whose ticket the server let go takes a new one; what the old one held is lost, and a
  // write under its locks fails as before.
  void KeepTicketLive();
  QString m_workerTicket;
  // The ticket the writes went under when it was last kept, when that was (the tick clock's milliseconds), and how long
  // after that it is asked for again: the server renews a ticket only once a tenth of its life has gone, so it is
  // asked once in each tenth of what was left, rather than before every write.
  QString m_keptTicket;
  int64_t m_keptTick = 0;
  int64_t m_keepAgainMs = 0;
  // The ticket a write of batch content goes under for the hold of what it names: none where the station holds it
  // already, or where no ticket is to be had.
  QString HoldTicket(char kind, int64_t id);
  // After a call under the station's ticket failed: true when the server had let the ticket go and the station has
  // taken a new one, under which the call, which failed whole, may go again.
  bool TicketRetaken(const Qel::CError& error);
  // The station's locks as the fence shows them to the server before a write: tickets, kinds and objects, as the
  // server's arrays; empty lists when the station holds none (or the write is not the station's thread's).
  void FenceArrays(QStringList& tickets, QStringList& kinds, QStringList& objects) const;
  // Holds of writes not yet given back (the server was out of reach): given back at the next call that gets through.
  std::vector<QStringList> m_unreleased;
  void GiveBackHolds() noexcept;
  bool RunBoundedCall(const std::function<bool()>& call, bool repeatable);
  // The queries of the statements with values this connection ran, each prepared once on the server and run again on
  // its preparation, the one used last first (LendQuery, ReturnQuery).
  struct CKeptQuery {
    QString statement;
    std::unique_ptr<QSqlQuery> query;
    qsizetype values = 0;
    // The statement is prepared on the query in this connection's session; otherwise it is prepared (anew) first.
    bool prepared = false;
    // Lent to a run further up the stack; it was prepared then, outside any transaction.
    bool lent = false;
    bool lentPrepared = false;
    bool lentOutsideTransaction = false;
    // The session (one per connection made) its preparation belongs to.
    uint64_t session = 0;
  };
  std::list<CKeptQuery> m_kept;
  QHash<QString, std::list<CKeptQuery>::iterator> m_keptByStatement;
  uint64_t m_session = 0;
  // The connection is made again: what the session that went prepared went with it.
  void ForgetKeptQueries();
  // The statement being run changes rows (set as it is adapted, just before it runs).
  mutable bool m_writes = false;
};

}  // namespace FormsController::Server
