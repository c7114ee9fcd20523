#include "DatabaseExport.h"

#include "SourceConnection.h"
#include "BatchExport.h"
#include "DataWriters.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineExport.h"
#include "EngineServiceFields.h"
#include "ExportLedger.h"
#include "QelError.h"
#include "QelMessage.h"
#include "SqliteHardening.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>

namespace Export {

using namespace FormsController;

namespace {

const QString SqliteDriver = QStringLiteral("QSQLITE");
const QString PostgresDriver = QStringLiteral("QPSQL");
// The binary column of the page images when they are stored in the database.
const QString ImagesColumn = QStringLiteral("PageImages");
// PostgreSQL keeps the first 63 bytes of a longer name: two names that differ later would become one.
constexpr int PostgresNameBytes = 63;

[[noreturn]] void Fail(const char* key, std::initializer_list<QString> params) {
  std::vector<Qel::CUnicodeString> values;
  for (const QString& p : params) values.emplace_back(p);
  Qel::ThrowError(Qel::CError(key, values));
}

QString Value(const std::map<QString, QString>& pairs, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto it = pairs.find(QString::fromLatin1(name));
    if (it != pairs.end()) return it->second;
  }
  return {};
}

QAtomicInteger<quint64> ConnectionCounter;

// How long an export has waited for a database another export writes: the busy handler of its SQLite connection
// tells the wait's scope and gives up at the export's bound.
struct CBusyWait {
  QString target;
  QElapsedTimer waited;
  qint64 reported = 0;
  bool gaveUp = false;
};

int WaitWhileBusy(void* context, int count) {
  auto* wait = static_cast<CBusyWait*>(context);
  if (count == 0) {
    wait->waited.start();
    wait->reported = 0;
    wait->gaveUp = false;
  }
  const qint64 waited = wait->waited.elapsed();
  if (waited >= ExportWaitMilliseconds()) {
    wait->gaveUp = true;
    return 0;
  }
  if (waited - wait->reported >= 500) {
    wait->reported = waited;
    if (!ReportExportWait(wait->target, int(waited))) {
      wait->gaveUp = true;
      return 0;
    }
  }
  // The other export holds the file for as long as its transaction runs; there is no event to wait for.
  QThread::msleep(20);
  return 1;
}

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.data());
}

// One connection of a database export, removed with the object.
class CExportConnection {
public:
  explicit CExportConnection(const QString& connectionString) {
    const auto pairs = ParseSourceConnectionString(connectionString);
    if (!pairs) Fail("MSG_EXP_DB_CONNECTION_STRING_INVALID", {});
    m_driver = Value(*pairs, {"provider"}).toUpper();
    if (m_driver.isEmpty()) m_driver = SqliteDriver;
    // Only a driver of this list is loaded: a project names no library to load.
    if (!IsExportDatabaseDriver(m_driver) || !QSqlDatabase::isDriverAvailable(m_driver))
      Fail("MSG_EXP_DB_DRIVER_NOT_ALLOWED", {m_driver});
    m_name = QStringLiteral("qv-database-export-%1").arg(ConnectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_name);
    const QString database = Value(*pairs, {"database", "data source", "initial catalog"});
    if (m_driver == SqliteDriver) {
      const QFileInfo file(database);
      // A database file is a path from a project: absolute, and a regular file when it is there.
      if (database.isEmpty() || !file.isAbsolute() || (file.exists() && !file.isFile()))
        Fail("MSG_EXP_DB_CANNOT_CONNECT", {database, QStringLiteral("not a database file")});
      db.setDatabaseName(database);
      db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
      db.setDatabaseName(database);
      db.setHostName(Value(*pairs, {"host", "server"}));
      bool portOk = false;
      const int port = Value(*pairs, {"port"}).toInt(&portOk);
      if (portOk) db.setPort(port);
      db.setUserName(Value(*pairs, {"user id", "uid", "user"}));
      // The stored string holds no password; the keyring gives the one its key names.
      if (const std::optional<QString> password = ResolveSourcePassword(connectionString)) db.setPassword(*password);
      // A server that does not answer must not hold the export for long; neither must a statement.
      db.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c statement_timeout=60000'"));
    }
    m_where = m_driver == SqliteDriver ? QDir::toNativeSeparators(database)
                                       : Value(*pairs, {"host", "server"}) + u'/' + database;
    m_busy.target = m_where;
    if (!db.open()) {
      const QString reason = db.lastError().text();
      Fail("MSG_EXP_DB_CANNOT_CONNECT", {m_where, reason});
    }
    if (m_driver == SqliteDriver) {
      // The user's database, not the program's: nothing of its schema runs beside the export's own statements
      // (triggers, views, extensions, functions that are not innocuous). Another export writing it is waited for,
      // as long as an export waits for a folder, telling the wait's scope.
      sqlite3* handle = SqliteHandle(db);
      if (!handle) Fail("MSG_EXP_DB_CANNOT_CONNECT", {m_where, QStringLiteral("no SQLite connection")});
      HardenSqliteConnection(handle);
      sqlite3_busy_handler(handle, &WaitWhileBusy, &m_busy);
    }
  }
  ~CExportConnection() {
    {
      QSqlDatabase db = QSqlDatabase::database(m_name, false);
      if (db.isOpen()) {
        // Whatever a failure left unfinished is undone.
        if (m_inTransaction) db.rollback();
        db.close();
      }
    }
    QSqlDatabase::removeDatabase(m_name);
  }
  // Begins the export's transaction holding the database for writing: an SQLite file is locked for writing at once
  // (another export's rows are committed or not there), a PostgreSQL schema's exports take one after the other by
  // an advisory lock of the transaction. What to write is decided after it, from what the project holds then.
  void Begin(const QString& schema) {
    QSqlDatabase db = Database();
    if (IsSqlite()) {
      QSqlQuery begin(db);
      if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (m_busy.gaveUp) Busy();
        Fail("MSG_EXP_DB_STATEMENT_FAILED", {begin.lastError().text()});
      }
      m_inTransaction = true;
      return;
    }
    if (!db.transaction()) Fail("MSG_EXP_DB_STATEMENT_FAILED", {db.lastError().text()});
    m_inTransaction = true;
    QSqlQuery hold(db);
    if (!hold.prepare(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext(?), hashtext(?))")))
      Fail("MSG_EXP_DB_STATEMENT_FAILED", {hold.lastError().text()});
    m_busy.waited.start();
    m_busy.reported = 0;
    for (;;) {
      hold.addBindValue(QStringLiteral("qv_exported_documents"));
      hold.addBindValue(schema);
      if (!hold.exec()) Fail("MSG_EXP_DB_STATEMENT_FAILED", {hold.lastError().text()});
      const bool held = hold.next() && hold.value(0).toBool();
      hold.finish();
      if (held) return;
      const qint64 waited = m_busy.waited.elapsed();
      if (waited >= ExportWaitMilliseconds()) Busy();
      if (waited - m_busy.reported >= 500) {
        m_busy.reported = waited;
        if (!ReportExportWait(m_where, int(waited))) Busy();
      }
      QThread::msleep(50);
    }
  }
  // False with the driver's text when the database did not keep the transaction.
  bool Commit(QString* reason) {
    QSqlDatabase db = Database();
    const bool kept = db.commit();
    if (!kept && reason) *reason = db.lastError().text();
    m_inTransaction = !kept;
    return kept;
  }
  CExportConnection(const CExportConnection&) = delete;
  CExportConnection& operator=(const CExportConnection&) = delete;

  QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }
  const QString& Driver() const { return m_driver; }
  bool IsSqlite() const { return m_driver == SqliteDriver; }
  // Every name is quoted here, never by the driver (which hands back unchanged a name that starts or ends with a
  // quote, so that its rest became SQL): one it cannot quote so that it stays one name is refused, naming it.
  QString Quote(const QString& name) const {
    if (!IsQuotableExportName(m_driver, name)) Fail("MSG_EXP_DB_NAME_NOT_QUOTABLE", {name});
    return QuoteExportName(name);
  }
  // schema.table, each quoted; no schema (or SQLite's "main"): the table alone.
  QString TableName(const QString& schema, const QString& table) const {
    if (schema.isEmpty() || (IsSqlite() && schema == QLatin1String("main"))) return Quote(table);
    return Quote(schema) + u'.' + Quote(table);
  }

private:
  [[noreturn]] void Busy() const {
    Fail("MSG_EXP_DB_BUSY", {m_where, QString::number(m_busy.waited.elapsed() / 1000)});
  }

  QString m_driver;
  QString m_name;
  QString m_where;
  bool m_inTransaction = false;
  CBusyWait m_busy;
};

QSqlQuery Run(const CExportConnection& connection, const QString& statement, const QVariantList& values = {}) {
  // One statement a call: PostgreSQL runs every statement of an unprepared text, so a second one is refused here
  // whatever made it.
  if (!IsSingleStatement(statement)) Qel::GenerateInternalError();
  QSqlQuery query(connection.Database());
  query.setForwardOnly(true);
  // A statement without values is run as it is: PostgreSQL prepares no statement that changes tables.
  if (values.isEmpty()) {
    if (!query.exec(statement)) Fail("MSG_EXP_DB_STATEMENT_FAILED", {query.lastError().text()});
    return query;
  }
  if (!query.prepare(statement)) Fail("MSG_EXP_DB_STATEMENT_FAILED", {query.lastError().text()});
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) Fail("MSG_EXP_DB_STATEMENT_FAILED", {query.lastError().text()});
  return query;
}

QStringList Schemas(const CExportConnection& connection) {
  if (connection.IsSqlite()) return {QStringLiteral("main")};
  QStringList schemas;
  QSqlQuery query =
      Run(connection, QStringLiteral("SELECT nspname FROM pg_catalog.pg_namespace "
                                     "WHERE nspname NOT LIKE 'pg\\_%' AND nspname <> 'information_schema' "
                                     "ORDER BY nspname"));
  while (query.next()) schemas << query.value(0).toString();
  return schemas;
}

// The column type (TExportColumnType) of a declared type, and the most characters it takes (0: no limit).
std::pair<int, int> ColumnType(QString declared) {
  declared = declared.trimmed().toLower();
  int length = 0;
  static const QRegularExpression sized(
      QStringLiteral("^(?:character varying|varchar|character|char|nvarchar|nchar)"
                     "\\s*\\(\\s*(\\d+)\\s*\\)"));
  if (const auto m = sized.match(declared); m.hasMatch()) length = m.captured(1).toInt();
  const auto has = [&](const char* part) { return declared.contains(QLatin1String(part)); };
  if (has("int") || has("serial")) return {1, 0};
  if (has("timestamp") || has("datetime")) return {4, 0};
  if (has("date")) return {2, 0};
  if (has("time")) return {3, 0};
  if (has("blob") || has("bytea") || has("binary")) return {5, 0};
  if (has("bool")) return {7, 0};
  if (has("numeric") || has("decimal") || has("real") || has("double") || has("float") || has("money")) return {8, 0};
  return {0, length};
}

struct CTableColumn {
  CSchemaColumn column;
  int maxLength = 0;
};

// Whether PostgreSQL holds the name as it is: not empty, no NUL, not longer than it keeps.
bool PostgresName(const QString& name) {
  return !name.isEmpty() && !name.contains(QChar(0)) && name.toUtf8().size() <= PostgresNameBytes;
}

// The table's columns in their order; empty when the schema has no such table.
std::vector<CTableColumn> TableColumns(const CExportConnection& connection, const QString& schema,
                                       const QString& table) {
  std::vector<CTableColumn> columns;
  if (connection.IsSqlite()) {
    // The name is bound: pragma_table_info takes it as a value.
    QSqlQuery query = Run(connection, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
    while (query.next()) {
      const auto [type, length] = ColumnType(query.value(1).toString());
      columns.push_back({{query.value(0).toString(), type, query.value(2).toInt() > 0 ? 2 : 1}, length});
    }
    return columns;
  }
  // A name PostgreSQL cannot hold (it would cut it, or refuse it) names no table there.
  if (!PostgresName(schema) || !PostgresName(table)) return columns;
  // Read from the catalog itself: the information_schema views answer the same but cost several times the export's
  // own statements on a fresh connection. Type and length are worked out as those views do (a domain as its base
  // type, an array or a type of another schema by kind), and only what the user may see of the table is listed.
  // The names are bound and quoted by the server, so that the lookup takes them exactly as they are.
  QSqlQuery query =
      Run(connection,
          QStringLiteral(
              "SELECT a.attname, "
              "CASE WHEN t.typtype = 'd' THEN "
              "CASE WHEN bt.typelem <> 0 AND bt.typlen = -1 THEN 'ARRAY' "
              "WHEN bt.typnamespace = 'pg_catalog'::regnamespace THEN format_type(t.typbasetype, NULL) "
              "ELSE 'USER-DEFINED' END "
              "ELSE CASE WHEN t.typelem <> 0 AND t.typlen = -1 THEN 'ARRAY' "
              "WHEN t.typnamespace = 'pg_catalog'::regnamespace THEN format_type(a.atttypid, NULL) "
              "ELSE 'USER-DEFINED' END END, "
              "CASE WHEN s.typmod = -1 THEN NULL WHEN s.typid IN (1042, 1043) THEN s.typmod - 4 "
              "WHEN s.typid IN (1560, 1562) THEN s.typmod END, "
              "c.relkind IN ('r', 'p') AND (pg_has_role(c.relowner, 'USAGE') "
              "OR has_table_privilege(c.oid, 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
              "OR has_any_column_privilege(c.oid, 'INSERT, UPDATE, REFERENCES')) "
              "AND EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'p' "
              "AND a.attnum = ANY (k.conkey)) "
              "FROM pg_catalog.pg_class c "
              "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
              "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
              "LEFT JOIN pg_catalog.pg_type bt ON t.typtype = 'd' AND bt.oid = t.typbasetype "
              "CROSS JOIN LATERAL (SELECT CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS typid, "
              "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS typmod) s "
              "WHERE c.oid = to_regclass(quote_ident(?) || '.' || quote_ident(?)) "
              "AND c.relkind IN ('r', 'v', 'f', 'p') AND NOT pg_is_other_temp_schema(c.relnamespace) "
              "AND a.attnum > 0 AND NOT a.attisdropped "
              "AND (pg_has_role(c.relowner, 'USAGE') "
              "OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
              "ORDER BY a.attnum"),
          {schema, table});
  while (query.next()) {
    const auto [type, length] = ColumnType(query.value(1).toString());
    const int declared = query.value(2).isNull() ? length : query.value(2).toInt();
    columns.push_back({{query.value(0).toString(), type, query.value(3).toBool() ? 2 : 1}, declared});
  }
  return columns;
}

QStringList TableNames(const CExportConnection& connection, const QString& schema) {
  QStringList tables;
  QSqlQuery query =
      connection.IsSqlite()
          ? Run(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                           "'sqlite\\_%' ESCAPE '\\' ORDER BY name"))
          : Run(connection,
                QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
                               "table_type = 'BASE TABLE' ORDER BY table_name"),
                {schema});
  while (query.next()) tables << query.value(0).toString();
  return tables;
}

QString CheckedSchema(const CExportConnection& connection, const QString& stored) {
  if (connection.IsSqlite()) {
    if (!stored.isEmpty() && stored != QLatin1String("main")) Fail("MSG_EXP_DB_SCHEMA_MISSING", {stored});
    return QStringLiteral("main");
  }
  const QString schema = stored.isEmpty() ? QStringLiteral("public") : stored;
  // One of the schemas Schemas lists, by exact name: a system schema, or a name PostgreSQL would cut to another's,
  // is not one. Looked up by the server's own quoting of the bound name, which costs a fresh connection less than
  // reading the list.
  bool there =
      PostgresName(schema) && !schema.startsWith(QLatin1String("pg_")) && schema != QLatin1String("information_schema");
  if (there) {
    QSqlQuery query = Run(connection, QStringLiteral("SELECT to_regnamespace(quote_ident(?)) IS NOT NULL"), {schema});
    there = query.next() && query.value(0).toBool();
  }
  if (!there) Fail("MSG_EXP_DB_SCHEMA_MISSING", {schema});
  return schema;
}

// One exported column of a table: where its value comes from.
struct CRowColumn {
  enum TSource { Key, Field, Images, ParentKey, RowNumber } source = Field;
  QString name;
  int64_t fieldId = 0;
  QString fieldName;
  QString format;
  int type = 0;
  int maxLength = 0;
};

// One table the definition's documents fill: the definition's own (group 0, a row per document) or a group's (a
// row per instance of the group, keyed to the document's row).
struct CTablePlan {
  QString name;
  int64_t groupId = 0;
  std::vector<CRowColumn> columns;
  std::vector<CTableColumn> existing;
};

// The tables and columns the definition's documents fill, against the tables as the database has them (none: as
// the export would make them). `readColumns` gives a table's columns in the database.
std::vector<CTablePlan> PlanTables(IDatabaseExportOptions& options, IDocumentTemplate* definition,
                                   const QString& rootTable,
                                   const std::function<std::vector<CTableColumn>(const QString&)>& readColumns) {
  // The stored mapping stays as it is: the names are resolved on a copy.
  const auto copy = Qel::CheckedCast<IDatabaseExportOptions>(Qel::DuplicateObject(options));
  CFieldMapper mapper(definition, *copy);
  mapper.PrepareFieldMappings();
  // Which tables there are does not depend on what they hold: the groups' tables are known before they are read.
  mapper.RebuildTargets(rootTable, {});
  std::vector<CTablePlan> plans{{rootTable, 0, {}, {}}};
  for (const auto& [group, table] : mapper.GroupTables()) plans.push_back({table, group, {}, {}});
  CSchema schema;
  for (CTablePlan& plan : plans) {
    plan.existing = readColumns(plan.name);
    if (plan.existing.empty()) continue;
    CSchemaTable described{plan.name, 0, {}};
    for (const CTableColumn& column : plan.existing) described.columns.push_back(column.column);
    schema.push_back(std::move(described));
  }
  const std::vector<CMappedTarget> targets = mapper.RebuildTargets(rootTable, schema);
  const Qel::CPtr<IFieldMappingList> list = copy->GetFieldMappings();
  const auto planOf = [&](const QString& table) -> CTablePlan* {
    for (CTablePlan& plan : plans)
      if (plan.name == table) return &plan;
    return nullptr;
  };
  for (int i = 0; i < list->GetCount(); ++i) {
    const CMappedTarget& target = targets[size_t(i)];
    if (!target.Exported()) continue;
    CTablePlan* plan = planOf(target.table);
    if (!plan) Qel::GenerateInternalError();
    const Qel::CPtr<IFieldMapping> entry = list->GetAt(i);
    CRowColumn column;
    column.name = target.column;
    if (entry->GetKind() == FMK_PrimaryKey) {
      column.source = CRowColumn::Key;
      column.type = 1;
    } else if (entry->GetKind() == FMK_Field) {
      ITemplateNode* field = mapper.FieldOf(*entry);
      if (!field) continue;
      column.fieldId = field->GetId();
      column.fieldName = field->GetName().Q();
      column.format = entry->GetFormat().Q();
    } else {
      continue;
    }
    plan->columns.push_back(std::move(column));
  }
  if (options.ExportsImages() && options.GetImageOptions()->GetPageGrouping() == EPG_Database) {
    CRowColumn images;
    images.source = CRowColumn::Images;
    images.name = ImagesColumn;
    images.type = 5;
    plans.front().columns.push_back(std::move(images));
  }
  const auto holdsValues = [](const CTablePlan& plan) {
    return std::any_of(plan.columns.begin(), plan.columns.end(), [](const CRowColumn& c) {
      return c.source == CRowColumn::Field || c.source == CRowColumn::Images;
    });
  };
  if (std::none_of(plans.begin(), plans.end(), holdsValues)) Qel::ThrowError(Qel::CError("MSG_EXP_NOTHING_MAPPED"));
  // A group's table without a field of its own is not written; one with fields gets its two key columns first.
  for (size_t p = 1; p < plans.size();) {
    if (!holdsValues(plans[p])) {
      plans.erase(plans.begin() + std::ptrdiff_t(p));
      continue;
    }
    const CSchemaTable* described = nullptr;
    for (const CSchemaTable& table : schema)
      if (table.name == plans[p].name) described = &table;
    const auto keyName = [&](const QString& name, int kind) {
      const int found = FindSchemaColumn(described, name, kind);
      return found >= 0 ? described->columns[size_t(found)].name : name;
    };
    CRowColumn parent{CRowColumn::ParentKey, keyName(GroupParentKeyColumn, FMK_ForeignKey), 0, {}, {}, 1, 0};
    CRowColumn row{CRowColumn::RowNumber, keyName(GroupRowKeyColumn, FMK_PrimaryKey), 0, {}, {}, 1, 0};
    plans[p].columns.insert(plans[p].columns.begin(), {parent, row});
    ++p;
  }
  for (CTablePlan& plan : plans)
    for (CRowColumn& column : plan.columns)
      for (const CTableColumn& found : plan.existing)
        if (found.column.name == column.name) {
          column.type = found.column.type;
          column.maxLength = found.maxLength;
        }
  return plans;
}

QString DeclaredType(const CExportConnection& connection, const CRowColumn& column) {
  switch (column.source) {
  case CRowColumn::Key:
  case CRowColumn::ParentKey:
  case CRowColumn::RowNumber:
    return connection.IsSqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
  case CRowColumn::Images:
    return connection.IsSqlite() ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
  case CRowColumn::Field:
    break;
  }
  return QStringLiteral("TEXT");
}

// The table in which the export notes whose rows it wrote: a row per document and table, by the document's project
// (its identifier, the same on every station of a server project) and number. A row the definition's table holds under
// a document's key is that document's only when this table says so; two projects' documents of one number never
// pass for each other.
const QString LedgerTable = QStringLiteral("qv_exported_documents");

void MakeLedgerTable(const CExportConnection& connection, const QString& schema) {
  if (!TableColumns(connection, schema, LedgerTable).empty()) return;
  const QString number = connection.IsSqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
  Run(connection, QStringLiteral("CREATE TABLE ") + connection.TableName(schema, LedgerTable) + QStringLiteral(" (") +
                      connection.Quote(QStringLiteral("table_name")) + QStringLiteral(" TEXT NOT NULL, ") +
                      connection.Quote(QStringLiteral("project")) + QStringLiteral(" TEXT NOT NULL, ") +
                      connection.Quote(QStringLiteral("document")) + u' ' + number +
                      QStringLiteral(" NOT NULL, PRIMARY KEY (") + connection.Quote(QStringLiteral("table_name")) +
                      QStringLiteral(", ") + connection.Quote(QStringLiteral("project")) + QStringLiteral(", ") +
                      connection.Quote(QStringLiteral("document")) + QStringLiteral("))"));
}

// The pages of a document as one file of the image options' format (TIF or PDF), read back as bytes.
QByteArray DocumentImageFile(IImageSavingOptions& images, IDocument& document,
                             const Qel::CArray<Qel::CPtr<IPersistentReference>>& redacted, const QString& folder) {
  const std::vector<Qel::CPtr<Image::IImage>> pages = ExportedPageImages(document, redacted);
  if (pages.empty()) return {};
  const QString path = folder + QStringLiteral("/pages.") + images.GetFileExtension(images.GetFormat()).Q();
  const QStringList written = WritePageImages(images, EFA_Rewrite, pages, path);
  QByteArray bytes;
  for (const QString& file : written) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) Fail("MSG_EXP_WRITE_FAILED", {file, in.errorString()});
    bytes += in.readAll();
    in.close();
    QFile::remove(file);
  }
  return bytes;
}

// A document's name as a file name in the image folder: nothing that makes a folder or leaves it.
QString SafeFileName(const QString& name) {
  QString safe;
  for (const QChar c : name) safe += (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_') ? c : u'_';
  safe = safe.trimmed();
  return safe.isEmpty() ? QStringLiteral("document") : safe.left(120);
}

// The text at the place, or an empty one past the end: read where it is, not copied.
const QString& TextAt(const QStringList& texts, int place) {
  static const QString none;
  return place < texts.size() ? texts.at(place) : none;
}

// The instances of the group in the document's tree, in its order: each row of a table, each occurrence of a
// section, or the group's one node.
void CollectGroupInstances(IDocumentNode* node, int64_t groupId, std::vector<Qel::CPtr<IDocumentNode>>& instances) {
  const Qel::CPtr<ITemplateNode> own = node->GetTemplateNode();
  const Qel::CPtr<IDocumentNodes> repeated = node->GetInstances();
  if (own && own->GetId() == groupId) {
    if (!repeated) {
      instances.emplace_back(node);
      return;
    }
    for (int i = 0; i < repeated->GetCount(); ++i) instances.push_back(repeated->GetAt(i));
    return;
  }
  const Qel::CPtr<IDocumentNodes> list = repeated ? repeated : node->GetChildren();
  for (int i = 0; list && i < list->GetCount(); ++i) CollectGroupInstances(list->GetAt(i).Get(), groupId, instances);
}

}  // namespace

bool IsExportDatabaseDriver(const QString& provider) { return provider == SqliteDriver || provider == PostgresDriver; }

bool IsQuotableExportName(const QString& driverName, const QString& name) {
  // A dot would read as a schema's part to whoever looks at the table later, a name looking quoted already as
  // another name; control characters have no place in a name and hide what it is.
  const bool control =
      std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
  return !name.trimmed().isEmpty() && !control && !name.contains(u'.') && !name.startsWith(u'"') &&
         !name.startsWith(u'[') && !name.startsWith(u'`') &&
         !(driverName == PostgresDriver && name.toUtf8().size() > PostgresNameBytes);
}

QString QuoteExportName(const QString& name) {
  QString quoted = name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

bool IsSingleStatement(const QString& statement) {
  // A ';' counts only outside quoted names and texts: the statements are ours, their names quoted by QuoteExportName.
  QChar open;
  for (const QChar c : statement) {
    if (!open.isNull()) {
      if (c == open) open = QChar();  // a doubled quote closes and opens again: same state after both
      continue;
    }
    if (c == u'"' || c == u'\'')
      open = c;
    else if (c == u';' || c == QChar(0))
      return false;
  }
  return open.isNull();
}

QStringList ListExportSchemas(const QString& connectionString) {
  const CExportConnection connection(connectionString);
  return Schemas(connection);
}

int ReselectSchema(const QStringList& schemas, const QString& stored) {
  if (stored.isEmpty()) return -1;
  return int(schemas.indexOf(stored));
}

CSchema ReadExportTables(const QString& connectionString, const QString& schema) {
  const CExportConnection connection(connectionString);
  const QString checked = CheckedSchema(connection, schema);
  CSchema tables;
  for (const QString& table : TableNames(connection, checked)) {
    CSchemaTable described{table, 0, {}};
    for (const CTableColumn& column : TableColumns(connection, checked, table)) {
      described.columns.push_back(column.column);
      // A table with a primary key of its own keeps its key columns apart from the field columns.
      if (column.column.keyKind == 2) described.kind = 1;
    }
    tables.push_back(std::move(described));
  }
  return tables;
}

QString ExportTableName(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  return definition->GetName().Q().trimmed();
}

CPreparedDatabase PrepareExportDatabase(IDatabaseExportOptions& options, IDocumentTemplate* definition) {
  CExportConnection connection(options.GetConnectionString().Q());
  const QString schema = CheckedSchema(connection, options.GetSchema().Q());
  CPreparedDatabase prepared;
  prepared.table = ExportTableName(definition);
  const std::vector<CTablePlan> plans = PlanTables(options, definition, prepared.table, [&](const QString& table) {
    return TableColumns(connection, schema, table);
  });
  // Every table in one transaction: a failure leaves the database as it was.
  connection.Begin(schema);
  MakeLedgerTable(connection, schema);
  for (const CTablePlan& plan : plans) {
    const QString table = connection.TableName(schema, plan.name);
    if (plan.existing.empty()) {
      QStringList declared;
      // The document's key is the table's: a document is in it at most once, and a run finds it there.
      for (const CRowColumn& column : plan.columns)
        declared << connection.Quote(column.name) + u' ' + DeclaredType(connection, column) +
                        (column.source == CRowColumn::Key && plan.groupId == 0 ? QStringLiteral(" PRIMARY KEY")
                                                                               : QString());
      Run(connection,
          QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + declared.join(QStringLiteral(", ")) + u')');
      if (plan.groupId == 0)
        prepared.createdTable = true;
      else
        prepared.createdGroupTables << plan.name;
      continue;
    }
    // Only what is missing is added: what the table holds stays as it is.
    for (const CRowColumn& column : plan.columns) {
      const bool there = std::any_of(plan.existing.begin(), plan.existing.end(),
                                     [&](const CTableColumn& found) { return found.column.name == column.name; });
      if (there) continue;
      Run(connection, QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                          connection.Quote(column.name) + u' ' + DeclaredType(connection, column));
      prepared.addedColumns << (plan.groupId == 0 ? column.name : plan.name + u'.' + column.name);
    }
  }
  QString reason;
  if (!connection.Commit(&reason)) Fail("MSG_EXP_DB_STATEMENT_FAILED", {reason});
  return prepared;
}

int ExportDocumentsToDatabase(IDatabaseExportOptions& options, IBatch& batch,
                              const Qel::CArray<Qel::CPtr<IDocument>>& given) {
  CheckDocumentsOfBatch(batch, given);
  if (given.IsEmpty()) return 0;
  // Which documents the user asked for again is what their marks said when they were chosen; what to write is
  // decided under the database's hold, from what the project holds then.
  const std::vector<bool> chosen = MarksWhenChosen(batch, given);
  CExportConnection connection(options.GetConnectionString().Q());
  const QString schema = CheckedSchema(connection, options.GetSchema().Q());
  // One transaction for the whole export: a failure anywhere leaves no row of it, nor a note of one.
  connection.Begin(schema);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = LeaveOutTakenElsewhere(batch, given, chosen);
  if (documents.IsEmpty()) return 0;
  // Each document's identity in the table, and its mark, as the project holds them now.
  const std::vector<CExportIdentity> identities = ReadExportIdentities(&batch, documents);
  const std::vector<bool> marks = ReadExportMarks(&batch, documents);
  const QString projectIdentifier = ExportProjectIdentifier(*documents[0]);
  // The documents by definition, each definition's rows into its table, in the order the documents came.
  struct CGroup {
    Qel::CPtr<IDocumentTemplate> definition;
    std::vector<Qel::CPtr<IDocument>> documents;
    // Each document's place among those written.
    std::vector<int> places;
    std::vector<CTablePlan> tables;
    std::vector<QString> statements;
  };
  std::vector<CGroup> groups;
  // The documents' definitions are read once, together, for their groups, their service fields and their trees.
  const std::vector<Qel::CPtr<IDocumentTemplate>> definitions = ReadDocumentDefinitions(documents);
  // Service fields take their sources' values as they are at export.
  FillServiceFields(documents, definitions);
  for (int i = 0; i < documents.GetSize(); ++i) {
    const Qel::CPtr<IDocument>& document = documents[i];
    const Qel::CPtr<IDocumentTemplate>& definition = definitions[size_t(i)];
    if (!definition) Qel::GenerateInternalError();
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const CGroup& g) { return g.definition.Get() == definition.Get(); });
    if (group == groups.end()) group = groups.insert(groups.end(), CGroup{definition, {}, {}, {}, {}});
    group->documents.push_back(document);
    group->places.push_back(i);
  }

  for (CGroup& group : groups) {
    const QString rootTable = ExportTableName(group.definition.Get());
    if (rootTable == LedgerTable) Fail("MSG_EXP_DB_TABLE_IS_LEDGER", {rootTable});
    group.tables = PlanTables(options, group.definition.Get(), rootTable,
                              [&](const QString& table) { return TableColumns(connection, schema, table); });
    for (const CTablePlan& plan : group.tables) {
      if (plan.existing.empty()) Fail("MSG_EXP_DB_TABLE_MISSING", {plan.name});
      QStringList names, marks;
      for (const CRowColumn& column : plan.columns) {
        const bool there = std::any_of(plan.existing.begin(), plan.existing.end(),
                                       [&](const CTableColumn& found) { return found.column.name == column.name; });
        if (!there) Fail("MSG_EXP_DB_COLUMN_MISSING", {plan.name, column.name, column.fieldName});
        names << connection.Quote(column.name);
        marks << QStringLiteral("?");
      }
      group.statements.push_back(QStringLiteral("INSERT INTO ") + connection.TableName(schema, plan.name) +
                                 QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (") +
                                 marks.join(u',') + u')');
    }
  }

  const Qel::CPtr<IImageSavingOptions> images = options.GetImageOptions();
  const bool imagesInTable = options.ExportsImages() && images->GetPageGrouping() == EPG_Database;
  const bool imageFiles = options.ExportsImages() && !imagesInTable;
  const auto redacted = options.GetRedactedFields();
  std::unique_ptr<QTemporaryDir> scratch;
  // A document's pages for its binary column are one file of the format, written as the file export writes one.
  Qel::CPtr<IImageSavingOptions> oneFile;
  if (imagesInTable) {
    scratch = std::make_unique<QTemporaryDir>();
    if (!scratch->isValid()) Fail("MSG_EXP_WRITE_FAILED", {QDir::tempPath(), scratch->errorString()});
    oneFile = Qel::CheckedCast<IImageSavingOptions>(Qel::DuplicateObject(*images));
    oneFile->SetPageGrouping(EPG_FilePerDocument);
  }
  // Image files are written whole under temporary names before the rows are committed, and put in place only then.
  std::unique_ptr<CImageFileSet> files;
  QString folder;
  // The image folder is held while its files are written and put in place, and the run's temporaries carry its
  // name, recorded before the first is written: whatever stops the run, the next export into the folder removes
  // them.
  std::unique_ptr<CExportFolderLock> imageHold;
  std::unique_ptr<CExportLedger> imageLedger;
  const QString imageRun = NewExportRunId();
  int scratchNames = 0;
  struct CDropRun {
    std::unique_ptr<CExportLedger>& ledger;
    const QString& run;
    ~CDropRun() {
      if (!ledger) return;
      try {
        ledger->DropRun(run);
      } catch (const Qel::CException&) {
        // Left for the next export into the folder to settle.
      }
    }
  } dropRun{imageLedger, imageRun};
  if (imageFiles) {
    folder = QDir::cleanPath(images->GetFolder().Q());
    if (folder.isEmpty() || !QFileInfo(folder).isAbsolute() || !QFileInfo(folder).isDir())
      Fail("MSG_EXP_FOLDER_MISSING", {folder});
    imageHold = std::make_unique<CExportFolderLock>(folder);
    auto ledger = std::make_unique<CExportLedger>(folder, imageHold->IsHeld());
    ledger->BeginRun(imageRun, {}, {QString(QLatin1String(""))});
    imageLedger = std::move(ledger);
    files = std::make_unique<CImageFileSet>(*images, EFA_AddSuffix, [&](const QString& target) {
      ++scratchNames;
      return CScratchNames{RunTemporaryName(target, imageRun, scratchNames),
                           RunKeptName(target, imageRun, scratchNames)};
    });
  }
  const auto namer = DocumentFileNamer(*images->GetFileNaming(), batch);

  MakeLedgerTable(connection, schema);
  const QString ledger = connection.TableName(schema, LedgerTable);
  const auto prepareStatement = [&](const QString& statement) {
    auto query = std::make_unique<QSqlQuery>(connection.Database());
    if (!IsSingleStatement(statement) || !query->prepare(statement))
      Fail("MSG_EXP_DB_STATEMENT_FAILED", {query->lastError().text()});
    return query;
  };
  const std::unique_ptr<QSqlQuery> findOwn =
      prepareStatement(QStringLiteral("SELECT 1 FROM ") + ledger + QStringLiteral(" WHERE ") +
                       connection.Quote(QStringLiteral("table_name")) + QStringLiteral(" = ? AND ") +
                       connection.Quote(QStringLiteral("project")) + QStringLiteral(" = ? AND ") +
                       connection.Quote(QStringLiteral("document")) + QStringLiteral(" = ?"));
  const std::unique_ptr<QSqlQuery> noteOwn = prepareStatement(
      QStringLiteral("INSERT INTO ") + ledger + QStringLiteral(" (") + connection.Quote(QStringLiteral("table_name")) +
      QStringLiteral(", ") + connection.Quote(QStringLiteral("project")) + QStringLiteral(", ") +
      connection.Quote(QStringLiteral("document")) + QStringLiteral(") VALUES (?, ?, ?)"));
  int written = 0;
  FormsController::CTypedValueReader reader;
  // A field's text as its column takes it: bound, never part of the statement. The document's name is read only for
  // a failure's message.
  const auto bindField = [](QSqlQuery& insert, const CRowColumn& column, const QString& text, IDocument& document) {
    if (column.maxLength > 0 && text.size() > column.maxLength)
      Fail("MSG_EXP_DB_VALUE_TOO_LONG", {document.GetName().Q(), column.fieldName, QString::number(column.maxLength)});
    if (text.isEmpty() && column.type != 0) {
      insert.addBindValue(QVariant());
    } else if (column.type == 1) {
      bool ok = false;
      const qlonglong number = text.trimmed().toLongLong(&ok);
      if (!ok) Fail("MSG_EXP_DB_VALUE_NOT_NUMBER", {document.GetName().Q(), column.fieldName});
      insert.addBindValue(number);
    } else {
      // An empty value of a text column is an empty text, not a missing one.
      if (text.isNull())
        insert.addBindValue(QString(QLatin1String("")));
      else
        insert.addBindValue(text);
    }
  };
  for (const CGroup& group : groups) {
    // The document's key column of the definition's table, when the mapping exports it: a document whose key is in
    // the table already was written by a run that stopped before it marked it. Unmarked, it is marked and not
    // written again; marked, the user asked for it again, and its rows are replaced.
    const auto keyColumn = std::find_if(group.tables.front().columns.begin(), group.tables.front().columns.end(),
                                        [](const CRowColumn& column) { return column.source == CRowColumn::Key; });
    std::unique_ptr<QSqlQuery> findKey;
    std::vector<std::unique_ptr<QSqlQuery>> removeRows;
    if (keyColumn != group.tables.front().columns.end()) {
      const auto& prepare = prepareStatement;
      const QString rootTable = connection.TableName(schema, group.tables.front().name);
      findKey = prepare(QStringLiteral("SELECT 1 FROM ") + rootTable + QStringLiteral(" WHERE ") +
                        connection.Quote(keyColumn->name) + QStringLiteral(" = ?"));
      removeRows.push_back(prepare(QStringLiteral("DELETE FROM ") + rootTable + QStringLiteral(" WHERE ") +
                                   connection.Quote(keyColumn->name) + QStringLiteral(" = ?")));
      for (size_t t = 1; t < group.tables.size(); ++t)
        for (const CRowColumn& column : group.tables[t].columns)
          if (column.source == CRowColumn::ParentKey)
            removeRows.push_back(
                prepare(QStringLiteral("DELETE FROM ") + connection.TableName(schema, group.tables[t].name) +
                        QStringLiteral(" WHERE ") + connection.Quote(column.name) + QStringLiteral(" = ?")));
    }
    std::vector<std::unique_ptr<QSqlQuery>> inserts;
    std::vector<std::vector<std::pair<int64_t, QString>>> fieldColumns;
    for (size_t t = 0; t < group.tables.size(); ++t) {
      inserts.push_back(std::make_unique<QSqlQuery>(connection.Database()));
      if (!IsSingleStatement(group.statements[t])) Qel::GenerateInternalError();
      if (!inserts.back()->prepare(group.statements[t]))
        Fail("MSG_EXP_DB_STATEMENT_FAILED", {inserts.back()->lastError().text()});
      fieldColumns.emplace_back();
      for (const CRowColumn& column : group.tables[t].columns)
        if (column.source == CRowColumn::Field) fieldColumns.back().emplace_back(column.fieldId, column.format);
    }
    // The trees of the next few documents are asked for together before their rows are made: one by one, the walk
    // would wait on memory at every level of every tree. Each row then reads the tree held here.
    constexpr size_t TreesAhead = 16;
    std::vector<Qel::CPtr<IDocumentNode>> ahead;
    for (size_t d = 0; d < group.documents.size(); ++d) {
      const Qel::CPtr<IDocument>& document = group.documents[d];
      if (d % TreesAhead == 0) {
        ahead.clear();
        std::vector<IDocumentNode*> roots;
        for (size_t a = d; a < std::min(d + TreesAhead, group.documents.size()); ++a) {
          ahead.push_back(GetDocumentRootNode(*group.documents[a], group.definition.Get()));
          roots.push_back(ahead.back().Get());
        }
        PrefetchDocumentTrees(roots);
      }
      // Whether this export wrote the document's rows into the table before, and whether the table holds a row under
      // its key. A document is known by its own identity; one made before there were such identities by its
      // project's identifier with its number, as the table knows it since then.
      const CExportIdentity& identity = identities[size_t(group.places[d])];
      const QString project = identity.own ? QString(QLatin1String("")) : projectIdentifier;
      const QVariant key = QVariant::fromValue<qlonglong>(identity.number);
      findOwn->addBindValue(group.tables.front().name);
      findOwn->addBindValue(project);
      findOwn->addBindValue(key);
      if (!findOwn->exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), findOwn->lastError().text()});
      const bool own = findOwn->next();
      findOwn->finish();
      bool keyTaken = false;
      if (findKey) {
        findKey->addBindValue(key);
        if (!findKey->exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), findKey->lastError().text()});
        keyTaken = findKey->next();
        findKey->finish();
      }
      // A row under the key that this export did not write for the document is another's: it is left as it is
      // and the export says why it cannot write the document.
      if (keyTaken && !own)
        Fail("MSG_EXP_DB_KEY_HELD_BY_ANOTHER",
             {document->GetName().Q(), group.tables.front().name, QString::number(identity.number)});
      // Written before and not marked: a run stopped between its commit and its marks, or another program or
      // station on the project (or a copy of it) wrote it. It is marked, not written again; marked, the user asked for
      // it again, and its rows are replaced.
      if (own && !marks[size_t(group.places[d])] && (keyTaken || !findKey)) {
        ++written;
        continue;
      }
      if (keyTaken)
        for (const auto& remove : removeRows) {
          remove->addBindValue(key);
          if (!remove->exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), remove->lastError().text()});
          remove->finish();
        }
      if (!own) {
        noteOwn->addBindValue(group.tables.front().name);
        noteOwn->addBindValue(project);
        noteOwn->addBindValue(key);
        if (!noteOwn->exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), noteOwn->lastError().text()});
        noteOwn->finish();
      }
      // The definition's table: one row for the document.
      {
        QSqlQuery& insert = *inserts.front();
        const QStringList texts =
            ExportedFieldTexts(*document, ahead[d % TreesAhead].Get(), fieldColumns.front(), reader);
        int field = 0;
        for (const CRowColumn& column : group.tables.front().columns) {
          switch (column.source) {
          case CRowColumn::Key:
          case CRowColumn::ParentKey:
            insert.addBindValue(key);
            break;
          case CRowColumn::RowNumber:
            insert.addBindValue(QVariant::fromValue<qlonglong>(1));
            break;
          case CRowColumn::Images:
            insert.addBindValue(DocumentImageFile(*oneFile, *document, redacted, scratch->path()));
            break;
          case CRowColumn::Field:
            bindField(insert, column, TextAt(texts, field++), *document);
            break;
          }
        }
        if (!insert.exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), insert.lastError().text()});
      }
      // Each group's table: a row for each instance of the group, in the document's order, keyed to its row.
      if (group.tables.size() > 1)
        if (IDocumentNode* root = ahead[d % TreesAhead].Get())
          for (size_t t = 1; t < group.tables.size(); ++t) {
            std::vector<Qel::CPtr<IDocumentNode>> instances;
            CollectGroupInstances(root, group.tables[t].groupId, instances);
            QSqlQuery& insert = *inserts[t];
            qlonglong number = 0;
            for (const Qel::CPtr<IDocumentNode>& instance : instances) {
              const QStringList texts = ExportedFieldTexts(*instance, fieldColumns[t], reader);
              int field = 0;
              ++number;
              for (const CRowColumn& column : group.tables[t].columns) {
                if (column.source == CRowColumn::ParentKey)
                  insert.addBindValue(key);
                else if (column.source == CRowColumn::RowNumber)
                  insert.addBindValue(QVariant::fromValue<qlonglong>(number));
                else if (column.source == CRowColumn::Field)
                  bindField(insert, column, TextAt(texts, field++), *document);
                else
                  Qel::GenerateInternalError();
              }
              if (!insert.exec()) Fail("MSG_EXP_DB_ROW_FAILED", {document->GetName().Q(), insert.lastError().text()});
            }
          }
      if (files) {
        // Named by the image naming template; without one after the document.
        QString name = namer(*document);
        if (name.isEmpty()) name = SafeFileName(document->GetName().Q());
        files->Add(ExportedPageImages(*document, redacted),
                   folder + u'/' + name + u'.' + images->GetFileExtension(images->GetFormat()).Q());
      }
      ++written;
    }
    for (const auto& insert : inserts) insert->finish();
    if (findKey) findKey->finish();
  }
  QStringList placed;
  if (files) placed = files->Commit(folder);
  QString reason;
  if (!connection.Commit(&reason)) {
    // The rows are gone: so go the files that belonged to them.
    for (const QString& file : placed) QFile::remove(file);
    Fail("MSG_EXP_DB_COMMIT_FAILED", {reason});
  }
  MarkExported(batch, documents);
  return written;
}

}  // namespace Export
