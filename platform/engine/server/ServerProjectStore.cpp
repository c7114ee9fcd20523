// Projects on a processing server, stored through the engine's SQL project store on PostgreSQL.

#include "ServerProjectStore.h"

#include "QelError.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <atomic>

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

// The program's group roles work in every project, whoever uploaded it. The set-up station and the administrator
// keep the project's settings and definitions; the stations at work read them and write batch content only.
const char* const WorkingRoles =
    "qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup";
const char* const SetupRoles = "qv_administrator, qv_setup";
const char* const ContentRoles = "qv_operator, qv_validator, qv_verifier, qv_senior_corrector";
// What the stations at work change: documents, pages and what recognition and verification keep of them. Every
// other table (settings, definitions, their templates) only the set-up roles write.
const char* const ContentTables[] = {"qv_documents",
                                     "qv_images",
                                     "qv_pages",
                                     "qv_registration",
                                     "qv_field_values",
                                     "qv_document_nodes",
                                     "qv_page_tables",
                                     "qv_page_registrations",
                                     "qv_page_block_regions",
                                     "qv_template_fingerprints",
                                     "qv_hot_folder_files",
                                     "qv_rule_errors"};

// The rights of the roles in a new project's schema, which then belongs to qv_project_owner: not to the user who
// uploaded it, so that every set-up user and administrator may upgrade it.
void GrantProjectRights(CSqlProjectStore& store, const QString& schema) {
  const QStringList tables = ProjectTableNames();
  // Every row is in: the references deferred while copying are checked now, as a table cannot change hands with
  // checks pending.
  store.Exec("SET CONSTRAINTS ALL IMMEDIATE");
  store.Exec(QStringLiteral("ALTER SCHEMA %1 OWNER TO qv_project_owner").arg(schema));
  for (const QString& table : tables)
    store.Exec(QStringLiteral("ALTER TABLE %1.%2 OWNER TO qv_project_owner").arg(schema, table));
  store.Exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, WorkingRoles));
  store.Exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, WorkingRoles));
  store.Exec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, SetupRoles));
  store.Exec(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, WorkingRoles));
  for (const char* table : ContentTables) {
    if (!tables.contains(QLatin1String(table))) Qel::GenerateInternalError();
    store.Exec(
        QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1.%2 TO %3").arg(schema, QLatin1String(table), ContentRoles));
  }
  // Batches are made and deleted by operators; every station may change one (its priority, its mark).
  store.Exec(QStringLiteral("GRANT UPDATE ON %1.qv_batches TO %2").arg(schema, ContentRoles));
  store.Exec(QStringLiteral("GRANT INSERT, DELETE ON %1.qv_batches TO qv_operator").arg(schema));
  // Operators keep import profiles: rows of that list only, of a table that also lists definitions.
  store.Exec(
      QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1.qv_named, %1.qv_import_profiles TO qv_operator").arg(schema));
  store.Exec(QStringLiteral("ALTER TABLE %1.qv_named ENABLE ROW LEVEL SECURITY").arg(schema));
  store.Exec(QStringLiteral("CREATE POLICY qv_named_read ON %1.qv_named FOR SELECT USING (true)").arg(schema));
  store.Exec(QStringLiteral("CREATE POLICY qv_named_setup ON %1.qv_named TO %2 USING (true) WITH CHECK (true)")
                 .arg(schema, SetupRoles));
  store.Exec(QStringLiteral("CREATE POLICY qv_named_profiles ON %1.qv_named TO qv_operator USING (list = %2) "
                            "WITH CHECK (list = %2)")
                 .arg(schema)
                 .arg(static_cast<int>(TNamedList::ImportProfiles)));
}

}  // namespace

CServerProjectStore::CServerProjectStore(const QString& connectionName, const QString& location,
                                         const QString& serverName)
    : CSqlProjectStore(connectionName, location), m_serverName(serverName), m_thread(QThread::currentThread()) {}

CServerProjectStore::~CServerProjectStore() = default;

std::unique_ptr<CServerProjectStore> CServerProjectStore::Connect(const CPgLogin& login, const QString& location) {
  // Without a user name the database library would log in as whoever the environment names.
  if (login.User.isEmpty())
    throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED",
                      {ServerNameOf(login), Qel::CError("ERR_EN_SERVER_NO_USER").GetMessageText()});
  // The database driver does not tell a refused login from a server out of reach; the server's own answer does.
  {
    CPgConnection probe;
    QString message;
    switch (probe.Connect(login, message)) {
    case TPgConnectResult::Connected:
      break;
    case TPgConnectResult::Refused:
      throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED", {ServerNameOf(login), message});
    case TPgConnectResult::Unreachable:
      throw Qel::CError("ERR_EN_SERVER_OFFLINE", {ServerNameOf(login), message});
    }
  }
  std::unique_ptr<CServerProjectStore> store(
      new CServerProjectStore(NewConnectionName(), location, ServerNameOf(login)));
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", store->m_connection);
  db.setHostName(login.Host);
  db.setPort(login.Port);
  db.setDatabaseName(login.Database);
  db.setUserName(login.User);
  // Given as its own parameter, never inside an address or a connection string the program keeps.
  db.setPassword(login.Password);
  db.setConnectOptions(QStringLiteral("connect_timeout=%1;sslmode=%2")
                           .arg(login.TimeoutSeconds)
                           .arg(login.RequireTls ? QStringLiteral("require") : QStringLiteral("prefer")));
  if (!db.open()) {
    const QString text = db.lastError().databaseText().trimmed();
    throw Qel::CError("ERR_EN_SERVER_OFFLINE", {store->m_serverName, text});
  }
  return store;
}

void CServerProjectStore::UseSchema(int64_t projectId, bool local) {
  Exec(QStringLiteral("SET %1 search_path TO %2, public").arg(local ? "LOCAL" : "SESSION", SchemaOf(projectId)));
}

std::unique_ptr<CServerProjectStore> CServerProjectStore::Open(const CPgLogin& login, const QString& project,
                                                               const QString& location) {
  if (project.isEmpty()) throw Qel::CError("ERR_EN_NO_SERVER_PROJECT", {ServerNameOf(login)});
  std::unique_ptr<CServerProjectStore> store = Connect(login, location);
  QSqlQuery q = store->Exec("SELECT id FROM qv_projects WHERE name = ?", {project});
  if (!q.next()) throw Qel::CError("ERR_EN_SERVER_PROJECT_NOT_FOUND", {project, store->m_serverName});
  const int64_t id = q.value(0).toLongLong();
  q.finish();
  q = store->Exec("SELECT to_regclass(?) IS NOT NULL", {SchemaOf(id) + ".qv_meta"});
  if (!q.next() || !q.value(0).toBool())
    throw Qel::CError("ERR_EN_SERVER_PROJECT_NOT_FOUND", {project, store->m_serverName});
  store->UseSchema(id, false);
  store->m_login = login;
  store->m_project = project;
  const QString version = store->GetMeta("schema_version");
  if (version.toInt() > CSqliteProjectStore::SchemaVersion)
    throw Qel::CError("ERR_EN_PROJECT_SCHEMA_TOO_NEW",
                      {location, version, Qel::CUnicodeString::FromInt(CSqliteProjectStore::SchemaVersion)});
  if (version.toInt() != CSqliteProjectStore::SchemaVersion || store->GetMeta("project_id").isEmpty())
    throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {location});
  return store;
}

void CServerProjectStore::Upload(CSqlProjectStore& source, const CPgLogin& login, const QString& project,
                                 const QString& location) {
  if (project.trimmed().isEmpty()) throw Qel::CError("ERR_EN_NO_SERVER_PROJECT", {ServerNameOf(login)});
  std::unique_ptr<CServerProjectStore> target = Connect(login, location);
  // The source is read as one snapshot: a background import committing meanwhile is either wholly in or out.
  source.Exec("BEGIN");
  try {
    CTransaction t(*target);
    if (target->Exec("SELECT 1 FROM qv_projects WHERE name = ?", {project}).next())
      throw Qel::CError("ERR_EN_SERVER_PROJECT_EXISTS", {project, target->m_serverName});
    QSqlQuery q = target->Exec("INSERT INTO qv_projects (name) VALUES (?) RETURNING id", {project});
    if (!q.next()) Qel::GenerateInternalError();
    const int64_t id = q.value(0).toLongLong();
    q.finish();
    const QString schema = SchemaOf(id);
    target->Exec("CREATE SCHEMA " + schema);
    target->UseSchema(id, true);
    CreateProjectTables(*target);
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
      if (!insert.prepare(
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", "))))
        target->RaiseDatabaseError(insert.lastError());
      while (rows.next()) {
        for (int i = 0; i < record.count(); ++i) insert.bindValue(i, rows.value(i));
        if (!insert.exec()) target->RaiseDatabaseError(insert.lastError());
      }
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
    GrantProjectRights(*target, schema);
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
  return holder.isEmpty();
}

void CServerProjectStore::ReleaseHold(char kind, int64_t id) {
  if (!m_station || QThread::currentThread() != m_thread) return;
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
  if (sql.startsWith(u"PRAGMA defer_foreign_keys")) return QStringLiteral("SET CONSTRAINTS ALL DEFERRED");
  if (!sql.startsWith(u"CREATE TABLE") && !sql.startsWith(u"ALTER TABLE")) return sql;
  static const QRegularExpression key(QStringLiteral("\\bINTEGER PRIMARY KEY( AUTOINCREMENT)?"));
  static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"));
  static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
  static const QRegularExpression reference(QStringLiteral("(REFERENCES \\w+\\(\\w+\\))"));
  QString s = sql;
  s.replace(key, QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
  s.replace(integer, QStringLiteral("BIGINT"));
  s.replace(blob, QStringLiteral("BYTEA"));
  s.replace(reference, QStringLiteral("\\1 DEFERRABLE INITIALLY IMMEDIATE"));
  return s;
}

std::function<std::unique_ptr<IProjectStore>()> CServerProjectStore::ConnectionMaker() const {
  return [login = m_login, project = m_project, location = Location()]() -> std::unique_ptr<IProjectStore> {
    return Open(login, project, location);
  };
}

int64_t CServerProjectStore::InsertReturningKey(const QString& sql, const QVariantList& values) {
  QSqlQuery q = Exec(sql + QStringLiteral(" RETURNING id"), values);
  if (!q.next()) Qel::GenerateInternalError();
  return q.value(0).toLongLong();
}

void CServerProjectStore::RaiseDatabaseError(const QSqlError& error) const {
  const QString state = error.nativeErrorCode();
  const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText().trimmed();
  if (state == u"42501") throw Qel::CError("ERR_EN_SERVER_NOT_PERMITTED", {text});
  if (state.startsWith(u"08") || !Database().isOpen()) throw Qel::CError("ERR_EN_SERVER_OFFLINE", {m_serverName, text});
  throw Qel::CError("ERR_EN_SERVER_ERROR", {m_serverName, text});
}

}  // namespace FormsController::Server
