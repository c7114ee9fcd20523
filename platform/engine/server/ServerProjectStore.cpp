// Projects on a processing server, stored through the engine's SQL project store on PostgreSQL.

#include "ServerProjectStore.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ServerLink.h"
#include "ServerWait.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <libpq-fe.h>
#include <sys/socket.h>

namespace FormsController::Server {

namespace {

QString NewConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("qv-server-project-%1").arg(++counter);
}

QString ServerNameOf(const CPgLogin& login) {
  return login.Host + (login.Port != 5432 ? u':' + QString::number(login.Port) : QString()) + u'/' + login.Database;
}

// Built from the project's key only, never from its name: nothing a user types reaches a statement's text.
QString SchemaOf(int64_t projectId) { return QStringLiteral("qv_project_%1").arg(projectId); }

// The rights of the program's roles in a project's tables, given by the server (which owns them), again after an
// upgrade for the tables its steps added. The set-up station and the administrator keep the project's settings and
// definitions; the stations at work read them and write batch content only.
void GrantProjectRights(CSqlProjectStore& store, int64_t projectId) {
  store.Exec("SELECT public.qv_grant_project_rights(?)", {qlonglong(projectId)});
}

// A change of a project's tables, which no login owns: the server makes it, and only tables, columns and indexes.
bool IsProjectTableChange(const QString& sql) {
  static const QRegularExpression change(QStringLiteral(
      "^(CREATE TABLE (?!temp\\.)|CREATE (UNIQUE )?INDEX |ALTER TABLE |DROP TABLE (?!temp\\.)|DROP INDEX )"));
  return change.match(sql).hasMatch();
}

// The database driver's options text: the same parameters as every other connection to the server.
QString DriverOptions(const CPgLogin& login) {
  QStringList options;
  for (const auto& [key, value] : PgConnectionOptions(login))
    options << QStringLiteral("%1='%2'").arg(QString::fromLatin1(key), QString::fromUtf8(value));
  return options.join(u';');
}

// The driver's libpq connection, which the answer deadline watches. Qt 6 names the handle's type after the struct
// ("pg_conn*"), Qt 5 after the typedef ("PGconn*").
pg_conn* HandleOf(const QSqlDatabase& db) {
  if (!db.driver()) return nullptr;
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
    return nullptr;
  return *static_cast<pg_conn* const*>(handle.constData());
}

}  // namespace

CServerProjectStore::CServerProjectStore(const QString& connectionName, const QString& location, const CPgLogin& login,
                                         std::shared_ptr<CServerLink> link)
    : CSqlProjectStore(connectionName, location),
      m_serverName(ServerNameOf(login)),
      m_login(login),
      m_link(std::move(link)),
      m_thread(QThread::currentThread()) {}

CServerProjectStore::~CServerProjectStore() = default;

std::unique_ptr<CServerProjectStore> CServerProjectStore::Connect(const CPgLogin& login, const QString& location,
                                                                  std::shared_ptr<CServerLink> link) {
  // Without a user name the database library would log in as whoever the environment names.
  if (login.User.isEmpty())
    throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED",
                      {ServerNameOf(login), Qel::CError("ERR_EN_SERVER_NO_USER").GetMessageText()});
  std::unique_ptr<CServerProjectStore> store(
      new CServerProjectStore(NewConnectionName(), location, login, std::move(link)));
  // The database driver does not tell a refused login from a server out of reach; the server's own answer does.
  {
    CPgConnection probe;
    QString message;
    TPgConnectResult result = TPgConnectResult::Unreachable;
    store->RunOffUIThread(
        [&] {
          result = probe.Connect(login, message);
          return true;
        },
        nullptr);
    switch (result) {
    case TPgConnectResult::Connected:
      break;
    case TPgConnectResult::Refused:
      throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED",
                        {ServerNameOf(login),
                         Qel::GetMessageText(probe.LastConnectState() == u"28000" ? "MSG_EN_SERVER_LOGIN_NOT_PERMITTED"
                                                                                  : "MSG_EN_SERVER_LOGIN_WRONG")});
    case TPgConnectResult::Unreachable:
      throw Qel::CError("ERR_EN_SERVER_OFFLINE", {ServerNameOf(login), ServerFailureReason(message)});
    }
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", store->m_connection);
  db.setHostName(login.Host);
  db.setPort(login.Port);
  db.setDatabaseName(login.Database);
  db.setUserName(login.User);
  // Given as its own parameter, never inside an address or a connection string the program keeps.
  db.setPassword(login.Password);
  db.setConnectOptions(DriverOptions(login));
  if (!store->RunOffUIThread([&] { return db.open(); }, nullptr)) {
    const QString text = db.lastError().databaseText().trimmed();
    throw Qel::CError("ERR_EN_SERVER_OFFLINE", {store->m_serverName, ServerFailureReason(text)});
  }
  // Without its connection no call could be bounded: a server that stops answering would hold the station for ever.
  if (!HandleOf(db)) Qel::GenerateInternalError();
  return store;
}

void CServerProjectStore::UseSchema(int64_t projectId, bool local) {
  if (!local) m_projectId = projectId;
  m_tablesOf = projectId;
  Exec(QStringLiteral("SET %1 search_path TO %2, public").arg(local ? "LOCAL" : "SESSION", SchemaOf(projectId)));
}

std::unique_ptr<CServerProjectStore> CServerProjectStore::Open(const CPgLogin& login, const QString& project,
                                                               const QString& location,
                                                               std::shared_ptr<CServerLink> link) {
  if (project.isEmpty()) throw Qel::CError("ERR_EN_NO_SERVER_PROJECT", {ServerNameOf(login)});
  std::unique_ptr<CServerProjectStore> store = Connect(login, location, std::move(link));
  QSqlQuery q = store->Exec("SELECT id FROM public.qv_projects WHERE name = ?", {project});
  if (!q.next()) throw Qel::CError("ERR_EN_SERVER_PROJECT_NOT_FOUND", {project, store->m_serverName});
  const int64_t id = q.value(0).toLongLong();
  q.finish();
  q = store->Exec("SELECT to_regclass(?) IS NOT NULL", {SchemaOf(id) + ".qv_meta"});
  if (!q.next() || !q.value(0).toBool())
    throw Qel::CError("ERR_EN_SERVER_PROJECT_NOT_FOUND", {project, store->m_serverName});
  store->UseSchema(id, false);
  const QString version = store->GetMeta("schema_version");
  if (version.toInt() > CSqliteProjectStore::SchemaVersion)
    throw Qel::CError("ERR_EN_PROJECT_SCHEMA_TOO_NEW",
                      {location, version, Qel::CUnicodeString::FromInt(CSqliteProjectStore::SchemaVersion)});
  if (version.toInt() < 1 || store->GetMeta("project_id").isEmpty())
    throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {location});
  if (version.toInt() < CSqliteProjectStore::SchemaVersion) store->Upgrade(version.toInt());
  return store;
}

void CServerProjectStore::Upgrade(int fromVersion) {
  // The server would refuse the schema change to others anyway; they are told whom to ask before anything starts.
  QSqlQuery q = Exec(
      "SELECT pg_has_role(current_user, 'qv_administrator', 'MEMBER') OR "
      "pg_has_role(current_user, 'qv_setup', 'MEMBER')");
  if (!q.next() || !q.value(0).toBool())
    throw Qel::CError("ERR_EN_SERVER_PROJECT_NEEDS_UPGRADE",
                      {m_location, QString::number(fromVersion), QString::number(CSqliteProjectStore::SchemaVersion)});
  q.finish();
  try {
    CTransaction t(*this);
    // Stations that open the old project at once wait here for one another: only the first upgrades.
    QSqlQuery stored = Exec("SELECT value FROM qv_meta WHERE key = 'schema_version' FOR UPDATE");
    const int now = stored.next() ? stored.value(0).toInt() : 0;
    stored.finish();
    if (now != fromVersion) {
      t.Commit();
      if (now != CSqliteProjectStore::SchemaVersion) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {m_location});
      return;
    }
    RunSchemaSteps(*this, fromVersion);
    GrantProjectRights(*this, m_projectId);
    t.Commit();
  } catch (const Qel::CError& error) {
    if (error.Key().Q() == "ERR_EN_PROJECT_FILE_DAMAGED") throw;
    throw Qel::CError("ERR_EN_PROJECT_UPGRADE_FAILED", {m_location, error.GetMessageText()});
  }
}

std::function<std::unique_ptr<IProjectStore>()> CServerProjectStore::ConnectionMaker() const {
  return [login = m_login, location = m_location, projectId = m_projectId]() -> std::unique_ptr<IProjectStore> {
    std::unique_ptr<CServerProjectStore> store = Connect(login, location, nullptr);
    store->UseSchema(projectId, false);
    if (store->GetMeta("schema_version") != QString::number(CSqliteProjectStore::SchemaVersion))
      throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {location});
    return store;
  };
}

void CServerProjectStore::BeginWriteTransaction() {
  CSqlProjectStore::BeginWriteTransaction();
  m_inTransaction = true;
  if (m_holds.empty() || QThread::currentThread() != m_thread) return;
  try {
    Fence();
  } catch (...) {
    // The transaction's owner never got it: it ends here.
    QSqlDatabase db = Database();
    RunBounded([&] { return db.rollback(); }, false);
    EndWriteTransaction();
    throw;
  }
}

void CServerProjectStore::Fence() {
  QStringList tickets, kinds, objects;
  for (const auto& [object, hold] : m_holds) {
    tickets << (hold.ticket.isEmpty() ? QStringLiteral("-1") : hold.ticket);
    kinds << QString(QLatin1Char(object.first));
    objects << QString::number(object.second);
  }
  const auto array = [](const QStringList& items) { return u'{' + items.join(u',') + u'}'; };
  Exec("SELECT public.qv_fence(?, ?::bigint[], ?::\"char\"[], ?::bigint[])",
       {qlonglong(m_projectId), array(tickets), array(kinds), array(objects)});
}

void CServerProjectStore::EndWriteTransaction() { m_inTransaction = false; }

bool CServerProjectStore::RunBounded(const std::function<bool()>& call, bool repeatable) {
  // A write of its own while this station holds locks goes in a transaction of its own, which shows them first.
  if (!repeatable && std::exchange(m_writes, false) && !m_inTransaction && !m_holds.empty() && !m_waiting &&
      QThread::currentThread() == m_thread) {
    CTransaction t(*this);
    if (!RunBoundedCall(call, false)) return false;
    t.Commit();
    return true;
  }
  return RunBoundedCall(call, repeatable);
}

bool CServerProjectStore::RunBoundedCall(const std::function<bool()>& call, bool repeatable) {
  if (m_waiting) {
    m_refusedWhileWaiting = true;
    return false;
  }
  if (m_lost) {
    // A transaction does not outlive its connection: the rest of it fails (for the reason the connection went),
    // and the next one connects again.
    if (m_inTransaction) return false;
    Reconnect();
  }
  if (RunOnce(call)) return true;
  // A connection found gone (the server restarted, a backend was ended) had not run a call that changes nothing:
  // it runs on a new one. A server that does not answer is not asked again at once, nor one the user gave up on.
  if (!m_lost || m_noAnswer || m_givenUp || !repeatable || m_inTransaction) return false;
  Reconnect();
  return RunOnce(call);
}

bool CServerProjectStore::RunOffUIThread(const std::function<bool()>& call, const std::function<void()>& giveUp) {
  if (!IsUIThread()) return call();
  if (!m_calls) m_calls = std::make_unique<CServerCallThread>();
  m_waiting = true;
  const auto done = qScopeGuard([this] {
    m_waiting = false;
    m_refusedWhileWaiting = false;
  });
  bool givenUp = false;
  const bool ok = m_calls->Run(call, giveUp, givenUp);
  m_givenUp = m_givenUp || givenUp;
  return ok;
}

bool CServerProjectStore::RunOnce(const std::function<bool()>& call) {
  m_noAnswer = m_givenUp = false;
  pg_conn* handle = HandleOf(Database());
  const int socket = handle ? PQsocket(handle) : -1;
  bool ok = false, expired = false;
  {
    CPgAnswerDeadline deadline(socket, m_login.AnswerSeconds);
    // Given up, the call meets the end of its connection as when the deadline cuts it. The socket stays open
    // until the call has returned.
    ok = RunOffUIThread(call, [socket] {
      if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
    });
    expired = deadline.Expired();
  }
  if (expired || m_givenUp) {
    m_noAnswer = expired && !m_givenUp;
    m_lost = true;
  } else if (!ok && handle && PQstatus(handle) == CONNECTION_BAD) {
    m_lost = true;
  }
  if (m_lost && m_link)
    m_link->ReportLost(m_givenUp ? QStringLiteral("the wait was given up")
                       : expired ? QStringLiteral("no answer within %1 seconds").arg(m_login.AnswerSeconds)
                                 : QString::fromUtf8(PQerrorMessage(handle)).trimmed());
  // A call that got through brings the station back online, though the task service's connection may have been the
  // one that lost the server.
  else if (ok && m_link)
    m_link->ReportBack();
  return ok && !expired && !m_givenUp;
}

void CServerProjectStore::LetGo(QSqlQuery& query) {
  // A query made while another call waited never reached the server; on a connection that went, the driver's
  // request to forget the statement fails at once.
  if (m_waiting || m_lost) {
    query = QSqlQuery();
    return;
  }
  RunOnce([&] {
    query = QSqlQuery();
    return true;
  });
}

void CServerProjectStore::Reconnect() {
  QSqlDatabase db = Database();
  db.close();
  if (!RunOffUIThread([&] { return db.open(); }, nullptr))
    throw CServerOutageError(m_link, "ERR_EN_SERVER_OFFLINE",
                             {m_serverName, ServerFailureReason(db.lastError().databaseText().trimmed())});
  m_lost = false;
  if (m_projectId != -1) UseSchema(m_projectId, false);
  if (m_link) m_link->ReportBack();
}

void CServerProjectStore::Upload(CSqlProjectStore& source, const CPgLogin& login, const QString& project,
                                 const QString& location) {
  if (project.trimmed().isEmpty()) throw Qel::CError("ERR_EN_NO_SERVER_PROJECT", {ServerNameOf(login)});
  std::unique_ptr<CServerProjectStore> target = Connect(login, location, nullptr);
  // The source is read as one snapshot: a background import committing meanwhile is either wholly in or out.
  source.Exec("BEGIN");
  try {
    CTransaction t(*target);
    if (target->Exec("SELECT 1 FROM public.qv_projects WHERE name = ?", {project}).next())
      throw Qel::CError("ERR_EN_SERVER_PROJECT_EXISTS", {project, target->m_serverName});
    // No login may make a schema: the server makes the project's row and its schema.
    QSqlQuery q = target->Exec("SELECT public.qv_create_project(?)", {project});
    if (!q.next()) Qel::GenerateInternalError();
    const int64_t id = q.value(0).toLongLong();
    q.finish();
    const QString schema = SchemaOf(id);
    target->UseSchema(id, true);
    CreateProjectTables(*target);
    // The rows come as a user of the project: set-up users and administrators write every table.
    GrantProjectRights(*target, id);
    // Rows refer to each other both ways (sections and their pages); references are checked at the commit.
    target->Exec("SET CONSTRAINTS ALL DEFERRED");
    const QSqlDatabase db = target->Database();
    for (const QString& table : ProjectTableNames()) {
      QSqlQuery rows = source.Exec(QStringLiteral("SELECT * FROM %1").arg(table));
      const QSqlRecord record = rows.record();
      QStringList columns, marks;
      for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
        marks << QStringLiteral("?");
      }
      QSqlQuery insert(db);
      const QString statement =
          QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", "));
      if (!target->RunBounded([&] { return insert.prepare(statement); }, true))
        target->RaiseDatabaseError(insert.lastError());
      while (rows.next()) {
        for (int i = 0; i < record.count(); ++i) insert.bindValue(i, rows.value(i));
        if (!target->RunBounded([&] { return insert.exec(); }, false)) target->RaiseDatabaseError(insert.lastError());
      }
      target->LetGo(insert);
      if (rows.lastError().isValid())
        throw Qel::CError("ERR_EN_DATABASE_ERROR", {source.Location(), rows.lastError().text()});
      // Rows came with their keys: new rows on the server go on after the largest the file ever gave, so that a
      // key of a row deleted before the upload does not come back.
      QSqlQuery given = source.Exec("SELECT seq FROM sqlite_sequence WHERE name = ?", {table});
      const qlonglong lastGiven = given.next() ? given.value(0).toLongLong() : 0;
      given.finish();
      QSqlQuery sequence = target->Exec(
          "SELECT pg_get_serial_sequence(table_schema || '.' || table_name, 'id') FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ? AND column_name = 'id'",
          {schema, table});
      if (sequence.next() && !sequence.value(0).isNull())
        target->Exec(QStringLiteral("SELECT setval(?, GREATEST(COALESCE((SELECT MAX(id) FROM %1), 0), ?) + 1, false)")
                         .arg(table),
                     {sequence.value(0).toString(), lastGiven});
    }
    target->Exec("UPDATE qv_meta SET value = ? WHERE key = 'name'", {project});
    t.Commit();
  } catch (...) {
    source.Exec("ROLLBACK");
    throw;
  }
  source.Exec("ROLLBACK");
}

bool CServerProjectStore::HoldForWriting(char kind, int64_t id, QString& holder) {
  if (!m_station || QThread::currentThread() != m_thread) return true;
  holder = HoldObject(m_station.Get(), kind, id);
  if (!holder.isEmpty()) return false;
  CHold& hold = m_holds[{kind, id}];
  ++hold.count;
  hold.ticket = HeldTicket(m_station.Get());
  return true;
}

void CServerProjectStore::ReleaseHold(char kind, int64_t id) {
  if (!m_station || QThread::currentThread() != m_thread) return;
  const auto hold = m_holds.find({kind, id});
  if (hold != m_holds.end() && --hold->second.count <= 0) m_holds.erase(hold);
  try {
    ReleaseObject(m_station.Get(), kind, id);
  } catch (const Qel::CError&) {
    // The server is out of reach: the lock goes with the ticket when it expires.
  }
}

QString CServerProjectStore::HolderElsewhere(char kind, int64_t id) {
  if (!m_station || QThread::currentThread() != m_thread) return QString();
  try {
    return ObjectHolder(m_station.Get(), kind, id);
  } catch (const Qel::CError&) {
    // Out of reach, nobody is known to hold it; a write then fails on its own.
    return QString();
  }
}

// The stand-alone file's statements, as PostgreSQL takes them. Keys are identities that are never used again
// (rows put back by an undo keep their own keys), and references may be checked at the end of a transaction.
QString CServerProjectStore::AdaptStatement(const QString& sql) const {
  m_writes = sql.startsWith(u"UPDATE ") || sql.startsWith(u"INSERT ") || sql.startsWith(u"DELETE ");
  if (sql.startsWith(u"PRAGMA defer_foreign_keys")) return QStringLiteral("SET CONSTRAINTS ALL DEFERRED");
  if (!sql.startsWith(u"CREATE ") && !sql.startsWith(u"ALTER TABLE") && !sql.startsWith(u"DROP ")) return sql;
  static const QRegularExpression key(QStringLiteral("\\bINTEGER PRIMARY KEY( AUTOINCREMENT)?"));
  static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"));
  static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
  static const QRegularExpression reference(QStringLiteral("(REFERENCES \\w+\\(\\w+\\))"));
  QString s = sql;
  if (s.startsWith(u"CREATE TABLE") || s.startsWith(u"ALTER TABLE")) {
    s.replace(key, QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    s.replace(integer, QStringLiteral("BIGINT"));
    s.replace(blob, QStringLiteral("BYTEA"));
    s.replace(reference, QStringLiteral("\\1 DEFERRABLE INITIALLY IMMEDIATE"));
  }
  // The statement is the program's own text, never a user's; it goes to the server as a literal.
  if (m_tablesOf != -1 && IsProjectTableChange(s))
    return QStringLiteral("SELECT public.qv_project_ddl(%1, '%2')")
        .arg(m_tablesOf)
        .arg(s.replace(u'\'', QStringLiteral("''")));
  return s;
}

int64_t CServerProjectStore::InsertReturningKey(const QString& sql, const QVariantList& values) {
  QSqlQuery q = Exec(sql + QStringLiteral(" RETURNING id"), values);
  if (!q.next()) Qel::GenerateInternalError();
  return q.value(0).toLongLong();
}

void CServerProjectStore::RaiseDatabaseError(const QSqlError& error) const {
  const QString state = error.nativeErrorCode();
  const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText().trimmed();
  if (m_refusedWhileWaiting) throw Qel::CError("ERR_EN_SERVER_BUSY", {m_serverName});
  if (m_givenUp) throw CServerOutageError(m_link, "ERR_EN_SERVER_WAIT_GIVEN_UP", {m_serverName});
  if (m_noAnswer)
    throw CServerOutageError(m_link, "ERR_EN_SERVER_NO_ANSWER", {m_serverName, QString::number(m_login.AnswerSeconds)});
  if (m_lost)
    throw CServerOutageError(
        m_link, "ERR_EN_SERVER_OFFLINE",
        {m_serverName, ServerFailureReason(!text.trimmed().isEmpty() || !m_link ? text : m_link->LastReason())});
  if (state == u"42501") throw Qel::CError("ERR_EN_SERVER_NOT_PERMITTED", {text});
  // A lock this station wrote under is no longer its own: its ticket expired, and another station may hold it now.
  if (state == u"QV005") throw Qel::CError("ERR_EN_TASK_LOST");
  // The driver's own text of a connection that went ("… ()") is no refusal of the server's.
  if (state.startsWith(u"08") || state.startsWith(u"57P") || !Database().isOpen() ||
      (state.isEmpty() && IsLostConnectionText(text)))
    throw CServerOutageError(m_link, "ERR_EN_SERVER_OFFLINE", {m_serverName, ServerFailureReason(text)});
  throw Qel::CError("ERR_EN_SERVER_ERROR", {m_serverName, text});
}

}  // namespace FormsController::Server
