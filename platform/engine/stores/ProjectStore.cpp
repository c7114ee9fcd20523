#include "ProjectStore.h"

#include "DefinitionStore.h"
#include "ImageImport.h"

#include "QelError.h"
#include "QelMessage.h"
#include "SqliteHardening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <span>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FormsController {

namespace {

const char* const ProjectFormatName = "Quorvant project";

QString NewConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("qv-project-%1").arg(++counter);
}

// The steps of the schema: step i takes a file from version i + 1 to i + 2 and adds the tables it names. A new
// file is made with the first schema and every step, so that new and upgraded files cannot differ.
struct CSchemaStep {
  void (*run)(CSqlProjectStore& store);
  std::span<const char* const> tables;
};
const CSchemaStep SchemaSteps[] = {
    {&CDefinitionStore::CreateTables, CDefinitionStore::Tables},
    {&CBatchContentSchema::CreateTables, CBatchContentSchema::Tables},
    {&CHotFolderSchema::CreateTables, CHotFolderSchema::Tables},
    {&CAnalysisSchema::CreateTables, CAnalysisSchema::Tables},
    {&CImportProfileSchema::CreateTables, CImportProfileSchema::Tables},
    {&CPageBlockSchema::CreateTables, CPageBlockSchema::Tables},
    {&CPageResultsSchema::CreateTables, {}},
    {&CReadingSchema::CreateTables, {}},
    {&CBatchCommentSchema::CreateTables, {}},
    {&CDocumentBarcodeSchema::CreateTables, {}},
    {&CPageTableSchema::CreateTables, CPageTableSchema::Tables},
    {&CTemplateNodeLinkSchema::CreateTables, {}},
    {&CDefinitionStore::CreateTableTemplateTables, CDefinitionStore::TableTemplateTables},
    {&CDocumentTreeSchema::CreateTables, CDocumentTreeSchema::Tables},
    {&CLastingKeySchema::CreateTables, {}},
    {&CDataTypeParamsSchema::CreateTables, {}},
    {&CRulesSchema::CreateTables, CRulesSchema::Tables},
    {&CFieldPresentationSchema::CreateTables, {}},
    {&CBatchTypeParamsSchema::CreateTables, CBatchTypeParamsSchema::Tables},
    {&CPageSourceSchema::CreateTables, {}},
    {&CPageAnalysisSchema::CreateTables, {}},
    {&CFormControlTextSchema::CreateTables, {}},
    {&CScriptModuleSchema::CreateTables, {}},
    {&CExportProfileSchema::CreateTables, {}},
    {&CDefinitionSettingsSchema::CreateTables, {}},
    {&CBlockParamsSchema::CreateTables, {}},
    {&CDocumentIdentitySchema::CreateTables, {}},
};
static_assert(std::size(SchemaSteps) == CSqliteProjectStore::SchemaVersion - 1);

// The tables of the first schema, which every project has.
const char* const BaseTables[] = {"qv_batches", "qv_documents", "qv_pages", "qv_images", "qv_named"};

// The tables a file of the schema version has (SQLite's own table of keys with them).
QSet<QString> TablesOfVersion(int version) {
  QSet<QString> tables{QStringLiteral("qv_meta"), QStringLiteral("sqlite_sequence")};
  for (const char* table : BaseTables) tables.insert(QLatin1String(table));
  for (int step = 0; step < std::min<int>(version - 1, int(std::size(SchemaSteps))); ++step)
    for (const char* table : SchemaSteps[step].tables) tables.insert(QLatin1String(table));
  return tables;
}

int NamedListCode(TNamedList list) { return static_cast<int>(list); }

[[noreturn]] void RaiseDamaged(const QString& path) { throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path}); }
[[noreturn]] void RaiseForeign(const QString& path) { throw Qel::CError("ERR_EN_NOT_A_PROJECT_FILE", {path}); }

bool IsDamageCode(const QSqlError& error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok);
  // SQLITE_CORRUPT and SQLITE_NOTADB, also as extended codes.
  return ok && ((code & 0xff) == 11 || (code & 0xff) == 26);
}

uint32_t ReadBigEndian(const QByteArray& bytes, int offset, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | uint8_t(bytes[offset + i]);
  return value;
}

// Checks the file's own header before any database library touches it: a foreign file, a file cut short
// and a header with impossible values are told apart here.
void CheckFileHeader(const QString& path) {
  QFileInfo info(path);
  if (!info.exists() || !info.isFile()) throw Qel::CError("ERR_EN_PROJECT_FILE_NOT_FOUND", {path});
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Qel::CError("ERR_EN_CANT_READ_PROJECT_FILE", {path, file.errorString()});
  const QByteArray header = file.read(100);
  static const QByteArray magic("SQLite format 3\0", 16);
  const qsizetype compared = std::min<qsizetype>(header.size(), magic.size());
  if (compared == 0 || header.left(compared) != magic.left(compared)) RaiseForeign(path);
  if (header.size() < 100) RaiseDamaged(path);
  uint32_t pageSize = ReadBigEndian(header, 16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) RaiseDamaged(path);
  const uint32_t changeCounter = ReadBigEndian(header, 24, 4);
  const uint32_t pageCount = ReadBigEndian(header, 28, 4);
  const uint32_t validFor = ReadBigEndian(header, 92, 4);
  // While a write-ahead log exists, the main file may legitimately lag behind until the log is replayed.
  const QFileInfo wal(path + "-wal");
  const bool logPending = wal.exists() && wal.size() > 0;
  if (!logPending && validFor == changeCounter && qint64(pageCount) * pageSize > info.size()) RaiseDamaged(path);
  if (!logPending && info.size() % pageSize != 0) RaiseDamaged(path);
}

}  // namespace

void HardenSqliteConnection(sqlite3* connection) {
  if (!connection) return;
  sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_enable_load_extension(connection, 0);
}

// ---- what a project file holds beyond the program's own schema

namespace {

QString NormalizedSql(const QString& sql) { return sql.simplified(); }

// A row of SQLite's own description of a table (its columns, its references), as text to compare.
QStringList PragmaRows(const std::function<std::vector<QStringList>(const QString&)>& rows, const QString& pragma,
                       const QString& table, const std::vector<int>& columns) {
  QStringList out;
  for (const QStringList& row :
       rows(QStringLiteral("PRAGMA %1(\"%2\")").arg(pragma, QString(table).replace('"', "\"\"")))) {
    QStringList picked;
    for (int c : columns) picked << row.value(c);
    out << picked.join(QChar(0x1f));
  }
  return out;
}

}  // namespace

// The program's schema as SQLite describes it: every object by kind and name, and each table's columns and
// references.
struct CSchemaShape {
  std::map<QString, QString> objects;  // "kind name" -> normalised sql (empty for what SQLite makes itself)
  std::map<QString, QStringList> columns, references;
};

namespace {

// Reads a database's schema through a reader of rows (each row's values as text). The columns and references are
// asked for only of the tables the program makes itself (all of them without `own`): a table of another kind (a
// virtual table) would run its module's code to answer.
CSchemaShape ReadSchemaShape(const std::function<std::vector<QStringList>(const QString&)>& rows,
                             const CSchemaShape* own) {
  static const QRegularExpression plainTable(QStringLiteral("^CREATE TABLE "),
                                             QRegularExpression::CaseInsensitiveOption);
  CSchemaShape shape;
  for (const QStringList& row : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master"))) {
    const QString sql = NormalizedSql(row.value(2));
    shape.objects[row.value(0) + u' ' + row.value(1)] = sql;
    if (row.value(0) != QLatin1String("table")) continue;
    if (own && !own->columns.count(row.value(1))) continue;
    if (!sql.contains(plainTable)) {
      shape.columns[row.value(1)] = QStringList{QStringLiteral("not a plain table")};
      shape.references[row.value(1)] = QStringList();
      continue;
    }
    // name, type, not null, default, key, hidden (a generated column)
    shape.columns[row.value(1)] = PragmaRows(rows, QStringLiteral("table_xinfo"), row.value(1), {1, 2, 3, 4, 5, 6});
    // the table referred to, from, to, on update, on delete, match
    shape.references[row.value(1)] =
        PragmaRows(rows, QStringLiteral("foreign_key_list"), row.value(1), {2, 3, 4, 5, 6, 7});
  }
  return shape;
}

struct CSchemaReview {
  QStringList foreign;  // objects the program does not make, which may be removed
  QStringList changed;  // the program's own objects, made otherwise: damage
};

// Compares a file's schema with the one the program makes (of its newest version: steps only add, and a file of an
// older version has a part of it). A table of the program's that the file's version has may lack columns of later
// steps, nothing more: its columns as they are made, its references as they are made, no check of its own. A table
// of a later step is the upgrade's to make: one of that name in the way fails the upgrade.
CSchemaReview ReviewSchema(const CSchemaShape& file, const CSchemaShape& own, const QSet<QString>& tablesOfVersion) {
  static const QRegularExpression check(QStringLiteral("\\bCHECK\\b"), QRegularExpression::CaseInsensitiveOption);
  CSchemaReview review;
  for (const auto& [key, sql] : file.objects) {
    const QString kind = key.section(u' ', 0, 0), name = key.section(u' ', 1);
    const auto ownObject = own.objects.find(key);
    const QString said = QStringLiteral("%1 \"%2\"").arg(kind, name);
    if (ownObject == own.objects.end()) {
      // The name of one of the program's objects on something else is the program's object changed.
      bool ownName = false;
      for (const auto& [ownKey, ownSql] : own.objects) ownName = ownName || ownKey.section(u' ', 1) == name;
      (ownName ? review.changed : review.foreign) << said;
      continue;
    }
    if (kind != QLatin1String("table")) {
      if (ownObject->second != sql) review.changed << said;
      continue;
    }
    if (!tablesOfVersion.contains(name)) continue;
    const QStringList& ownColumns = own.columns.at(name);
    const QStringList& ownReferences = own.references.at(name);
    bool same = !sql.contains(check);
    for (const QString& column : file.columns.at(name)) same = same && ownColumns.contains(column);
    for (const QString& reference : file.references.at(name)) same = same && ownReferences.contains(reference);
    if (!same) review.changed << said;
  }
  return review;
}

std::vector<QStringList> QueryRows(QSqlDatabase& db, const QString& sql,
                                   const std::function<void(const QSqlError&)>& fail) {
  QSqlQuery q(db);
  if (!q.exec(sql)) fail(q.lastError());
  std::vector<QStringList> rows;
  while (q.next()) {
    QStringList row;
    for (int c = 0; c < q.record().count(); ++c) row << (q.value(c).isNull() ? QString() : q.value(c).toString());
    rows.push_back(row);
  }
  if (q.lastError().isValid()) fail(q.lastError());
  return rows;
}

}  // namespace

// ---- keys that are never given again

namespace {

// The tables whose keys SQLite would give again after their largest row was deleted, in an order in which every
// table comes after those it refers to, and the columns of other tables that name their keys without a reference
// (a row deleted before this step may still be named there: its key must not come back either).
struct CLastingKeyTable {
  const char* table;
  std::vector<std::pair<const char*, const char*>> namedBy;
};
const CLastingKeyTable LastingKeyTables[] = {
    {"qv_batches", {}},
    {"qv_named", {{"qv_documents", "template_id"}, {"qv_batches", "batch_type_id"}}},
    {"qv_images", {{"qv_pages", "registration_image_id"}}},
    {"qv_documents", {{"qv_hot_folder_files", "document_id"}}},
    {"qv_pages",
     {{"qv_page_registrations", "page_id"}, {"qv_page_block_regions", "page_id"}, {"qv_page_tables", "page_id"}}},
    {"qv_registration", {}},
    {"qv_field_values", {}},
    {"qv_document_nodes", {{"qv_field_values", "instance_id"}, {"qv_document_nodes", "parent_id"}}},
};

}  // namespace

void CLastingKeySchema::CreateTables(CSqlProjectStore& store) {
  // A server's keys are identities, which are never given again already.
  if (!dynamic_cast<CSqliteProjectStore*>(&store)) return;
  // SQLite cannot add AUTOINCREMENT to a table: each is made again under its own name with its rows and indexes.
  // Dropping a table that others refer to leaves their rows without it until its rows are back; the references
  // are checked when the transaction commits.
  store.Exec("PRAGMA defer_foreign_keys=ON");
  static const QRegularExpression plainKey(QStringLiteral("\\bid INTEGER PRIMARY KEY\\b(?! AUTOINCREMENT)"));
  for (const CLastingKeyTable& entry : LastingKeyTables) {
    const QString table = QLatin1String(entry.table);
    QSqlQuery q = store.Exec("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (!q.next()) throw Qel::CError("ERR_EN_DATABASE_ERROR", {store.Location(), "no table " + table});
    QString definition = q.value(0).toString();
    q.finish();
    if (!definition.contains(plainKey)) continue;
    definition.replace(plainKey, QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"));
    QStringList indexes;
    q = store.Exec(
        "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL "
        "ORDER BY name",
        {table});
    while (q.next()) indexes << q.value(0).toString();
    q.finish();
    store.Exec("CREATE TEMP TABLE qv_rekeyed_rows AS SELECT * FROM " + table);
    store.Exec("DROP TABLE " + table);
    store.Exec(definition);
    store.Exec("INSERT INTO " + table + " SELECT * FROM temp.qv_rekeyed_rows");
    store.Exec("DROP TABLE temp.qv_rekeyed_rows");
    for (const QString& index : indexes) store.Exec(index);
    // The largest key named anywhere is the last one given.
    QStringList candidates{"SELECT MAX(id) AS k FROM " + table};
    for (const auto& [other, column] : entry.namedBy)
      candidates << QStringLiteral("SELECT MAX(%1) AS k FROM %2").arg(QLatin1String(column), QLatin1String(other));
    q = store.Exec("SELECT MAX(k) FROM (" + candidates.join(" UNION ALL ") + ")");
    const QVariant last = q.next() ? q.value(0) : QVariant();
    q.finish();
    store.Exec("DELETE FROM sqlite_sequence WHERE name = ?", {table});
    if (!last.isNull()) store.Exec("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {table, last});
  }
}

// ---- CStoreRowsApart

CStoreRowsApart::CStoreRowsApart(const QSqlDriver* driver) : QSqlResult(driver) {}

bool CStoreRowsApart::Take(QSqlQuery& query) {
  m_record = query.record();
  m_rowsAffected = query.numRowsAffected();
  const int columns = m_record.count();
  while (query.next()) {
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row << query.value(i);
    m_rows.push_back(std::move(row));
  }
  setSelect(query.isSelect());
  setActive(true);
  setAt(QSql::BeforeFirstRow);
  return true;
}

QVariant CStoreRowsApart::data(int column) {
  if (at() < 0 || size_t(at()) >= m_rows.size() || column < 0 || column >= m_rows[size_t(at())].size())
    return QVariant();
  return m_rows[size_t(at())][column];
}

bool CStoreRowsApart::isNull(int column) { return data(column).isNull(); }

bool CStoreRowsApart::fetch(int row) {
  if (row < 0 || size_t(row) >= m_rows.size()) return false;
  setAt(row);
  return true;
}

bool CStoreRowsApart::fetchLast() { return fetch(int(m_rows.size()) - 1); }

int CStoreRowsApart::size() { return isSelect() ? int(m_rows.size()) : -1; }

// ---- CSqlProjectStore

CSqlProjectStore::CSqlProjectStore(const QString& connectionName, const QString& location)
    : m_connection(connectionName), m_location(location) {}

CDefinitionStore& CSqlProjectStore::Definitions() {
  if (!m_definitions) m_definitions = std::make_unique<CDefinitionStore>(*this);
  return *m_definitions;
}

CSqlProjectStore::~CSqlProjectStore() {
  {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase CSqlProjectStore::Database() const { return QSqlDatabase::database(m_connection, false); }

void CSqlProjectStore::RaiseDatabaseError(const QSqlError& error) const {
  if (IsDamageCode(error)) RaiseDamaged(m_location);
  throw Qel::CError("ERR_EN_DATABASE_ERROR", {m_location, error.text()});
}

QSqlQuery CSqlProjectStore::Exec(const QString& sql, const QVariantList& values) {
  if (!FetchesRowsWhileRead()) return ExecApart(sql, values);
  QSqlQuery query(Database());
  query.setForwardOnly(FetchesRowsWhileRead());
  if (values.isEmpty() && !PreparesStatementsWithoutValues()) {
    const QString statement = AdaptStatement(sql);
    const bool reading = statement.startsWith(u"SELECT", Qt::CaseInsensitive);
    if (!RunBounded([&] { return query.exec(statement); }, reading)) RaiseDatabaseError(query.lastError());
    return query;
  }
  const QString statement = AdaptStatement(sql);
  if (!RunBounded([&] { return query.prepare(statement); }, true)) RaiseDatabaseError(query.lastError());
  for (const QVariant& v : values) query.addBindValue(v);
  if (!RunBounded([&] { return query.exec(); })) RaiseDatabaseError(query.lastError());
  return query;
}

QSqlQuery CSqlProjectStore::ExecApart(const QString& sql, const QVariantList& values) {
  auto* rows = new CStoreRowsApart(Database().driver());
  QSqlQuery answer(rows);
  const QString statement = AdaptStatement(sql);
  const bool direct = values.isEmpty() && !PreparesStatementsWithoutValues();
  bool prepared = false;
  QSqlQuery* lent = direct ? nullptr : LendQuery(statement, values.size(), prepared);
  std::optional<QSqlQuery> own;
  if (!lent) own.emplace(Database()).setForwardOnly(false);
  QSqlQuery& query = lent ? *lent : *own;
  bool ok = false;
  try {
    if (direct) {
      const bool reading = statement.startsWith(u"SELECT", Qt::CaseInsensitive);
      ok = RunBounded([&] { return query.exec(statement) && rows->Take(query); }, reading);
    } else if (prepared || (prepared = RunBounded([&] { return query.prepare(statement); }, true))) {
      for (const QVariant& v : values) query.addBindValue(v);
      ok = RunBounded([&] { return query.exec() && rows->Take(query); });
    }
  } catch (...) {
    // On failure alone: a run cut short gives the lent query back as such (a finished run tells how it ended).
    if (lent) ReturnQuery(*lent, TLentRun::Interrupted, QSqlError());
    throw;
  }
  const QSqlError error = query.lastError();
  if (!lent)
    LetGo(*own);
  else if (ReturnQuery(*lent, !prepared ? TLentRun::NotPrepared : ok ? TLentRun::Ran : TLentRun::Failed, error))
    return ExecApart(sql, values);
  if (!ok) RaiseDatabaseError(error);
  return answer;
}

QSqlRecord CSqlProjectStore::TableRecord(const QString& table) {
  QSqlDatabase db = Database();
  QSqlRecord record;
  if (!RunBounded(
          [&] {
            record = db.record(table);
            return !record.isEmpty();
          },
          true))
    RaiseDatabaseError(db.lastError());
  return record;
}

void CSqlProjectStore::ReadRows(const QString& sql, const std::vector<int64_t>& values,
                                const std::function<void(const CDirectRow&)>& row) {
  class CQueryRow : public CDirectRow {
  public:
    explicit CQueryRow(const QSqlQuery& query) : m_query(query) {}
    int64_t Integer(int column) const override { return m_query.value(column).toLongLong(); }
    QString Text(int column) const override { return m_query.value(column).toString(); }

  private:
    const QSqlQuery& m_query;
  };
  QVariantList bound;
  for (const int64_t value : values) bound << qlonglong(value);
  QSqlQuery query = Exec(sql, bound);
  const CQueryRow current(query);
  while (query.next()) row(current);
}

void CSqlProjectStore::BeginWriteTransaction() {
  QSqlDatabase db = Database();
  if (!RunBounded([&] { return db.transaction(); }, true)) RaiseDatabaseError(db.lastError());
}

CSqlProjectStore::CTransaction::CTransaction(CSqlProjectStore& store) : m_store(store) {
  m_store.BeginWriteTransaction();
}

CSqlProjectStore::CTransaction::~CTransaction() {
  if (m_done) return;
  QSqlDatabase db = m_store.Database();
  // A rollback that finds no answer ends with its connection, which the server then rolls back.
  m_store.RunBounded([&] { return db.rollback(); });
  m_store.EndWriteTransaction();
}

void CSqlProjectStore::CTransaction::Commit() {
  QSqlDatabase db = m_store.Database();
  if (!m_store.RunBounded([&] { return db.commit(); })) {
    const QSqlError error = db.lastError();
    m_store.RunBounded([&] { return db.rollback(); });
    m_done = true;
    m_store.EndWriteTransaction();
    m_store.RaiseDatabaseError(error);
  }
  m_done = true;
  m_store.EndWriteTransaction();
}

CSqlProjectStore::CReadSnapshot::CReadSnapshot(CSqlProjectStore& store, const QString& begin) : m_store(store) {
  m_store.Exec(begin);
  m_open = true;
}

CSqlProjectStore::CReadSnapshot::~CReadSnapshot() {
  if (!m_open) return;
  try {
    m_store.Exec(QStringLiteral("ROLLBACK"));
  } catch (...) {
    // Left by an error: that error is the one reported.
  }
}

void CSqlProjectStore::CReadSnapshot::End() {
  m_open = false;
  m_store.Exec(QStringLiteral("ROLLBACK"));
}

QString CSqlProjectStore::GetMeta(const QString& key) {
  QSqlQuery q = Exec("SELECT value FROM qv_meta WHERE key = ?", {key});
  return q.next() ? q.value(0).toString() : QString();
}

std::optional<QString> CSqlProjectStore::GetMetaWithin(const QString& key, qsizetype maxBytes) {
  const QString bytes = ByteLengthOf(QStringLiteral("value"));
  QSqlQuery q =
      Exec(QStringLiteral("SELECT CASE WHEN %1 <= CAST(? AS BIGINT) THEN value END, %1 FROM qv_meta WHERE key = ?")
               .arg(bytes),
           {qlonglong(maxBytes), key});
  if (!q.next()) return QString();
  if (q.value(1).toLongLong() > maxBytes) return std::nullopt;
  return q.value(0).toString();
}

void CSqlProjectStore::SetMeta(const QString& key, const QString& value) {
  CTransaction t(*this);
  Exec("DELETE FROM qv_meta WHERE key = ?", {key});
  // An empty value is no value.
  if (!value.isEmpty()) Exec("INSERT INTO qv_meta (key, value) VALUES (?, ?)", {key, value});
  t.Commit();
}

std::vector<CBatchRow> CSqlProjectStore::LoadBatches() {
  std::vector<CBatchRow> rows;
  QSqlQuery q = Exec("SELECT id, name, is_test, batch_type_id, priority, flag FROM qv_batches ORDER BY position, id");
  // is_test: 0 a work batch, 1 a test batch, 2 a definition's own test batch (a test batch to older programs).
  while (q.next())
    rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(2).toInt() == 2,
                    q.value(3).toLongLong(), q.value(4).toInt(), q.value(5).toInt()});
  return rows;
}

int64_t CSqlProjectStore::InsertBatch(const QString& name, bool test, bool definitionTest) {
  CTransaction t(*this);
  QSqlQuery q = Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_batches");
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  const int64_t id = InsertReturningKey("INSERT INTO qv_batches (name, is_test, position) VALUES (?, ?, ?)",
                                        {name, definitionTest ? 2 : int(test), position});
  t.Commit();
  return id;
}

void CSqlProjectStore::RenameBatch(int64_t id, const QString& name) {
  const CContentHold hold(*this, 'B', id);
  Exec("UPDATE qv_batches SET name = ? WHERE id = ?", {name, qlonglong(id)});
}

void CSqlProjectStore::DeleteBatch(int64_t id) {
  const CContentHold hold(*this, 'B', id);
  CTransaction t(*this);
  QSqlQuery q = Exec("SELECT id FROM qv_documents WHERE batch_id = ?", {qlonglong(id)});
  std::vector<int64_t> documents;
  while (q.next()) documents.push_back(q.value(0).toLongLong());
  q.finish();
  std::vector<qlonglong> images;
  for (int64_t d : documents) {
    q = Exec("SELECT DISTINCT image_id FROM qv_pages WHERE document_id = ?", {qlonglong(d)});
    while (q.next()) images.push_back(q.value(0).toLongLong());
    q.finish();
    Exec("DELETE FROM qv_pages WHERE document_id = ?", {qlonglong(d)});
    Exec("DELETE FROM qv_registration WHERE document_id = ?", {qlonglong(d)});
    Exec("DELETE FROM qv_field_values WHERE document_id = ?", {qlonglong(d)});
    Exec("DELETE FROM qv_document_nodes WHERE document_id = ?", {qlonglong(d)});
    Exec("DELETE FROM qv_documents WHERE id = ?", {qlonglong(d)});
  }
  Exec("DELETE FROM qv_registration WHERE batch_id = ?", {qlonglong(id)});
  // Only this batch's images: others that no page names are kept for the undo of a deletion elsewhere, and so are
  // this batch's images that an undo step still names (a copy of its pages deleted in another batch).
  for (qlonglong image : images)
    if (!m_heldImages.count(image))
      Exec("DELETE FROM qv_images WHERE id = ? AND NOT EXISTS (SELECT 1 FROM qv_pages p WHERE p.image_id = ?)",
           {image, image});
  Exec("DELETE FROM qv_batches WHERE id = ?", {qlonglong(id)});
  t.Commit();
}

int CSqlProjectStore::CountDocuments(int64_t batchId) {
  QSqlQuery q = Exec("SELECT COUNT(*) FROM qv_documents WHERE batch_id = ?", {qlonglong(batchId)});
  return q.next() ? q.value(0).toInt() : 0;
}

std::vector<CDocumentRow> CSqlProjectStore::LoadDocuments(int64_t batchId) {
  std::vector<CDocumentRow> rows;
  QSqlQuery q = Exec(
      "SELECT d.id, d.name, (SELECT COUNT(*) FROM qv_pages p WHERE p.document_id = d.id) "
      "FROM qv_documents d WHERE d.batch_id = ? ORDER BY d.position, d.id",
      {qlonglong(batchId)});
  while (q.next()) rows.push_back({q.value(0).toLongLong(), batchId, q.value(1).toString(), q.value(2).toInt()});
  return rows;
}

std::optional<CDocumentRow> CSqlProjectStore::LoadDocument(int64_t documentId) {
  QSqlQuery q = Exec(
      "SELECT d.id, d.batch_id, d.name, (SELECT COUNT(*) FROM qv_pages p WHERE p.document_id = d.id) "
      "FROM qv_documents d WHERE d.id = ?",
      {qlonglong(documentId)});
  if (!q.next()) return std::nullopt;
  return CDocumentRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toInt()};
}

std::vector<CPageRow> CSqlProjectStore::InsertPages(int64_t documentId, int firstPosition,
                                                    const std::vector<CNewImageFile>& files) {
  std::vector<CPageRow> pages;
  int position = firstPosition;
  for (const CNewImageFile& file : files) {
    const bool shared = std::any_of(file.pages.begin(), file.pages.end(),
                                    [](const CNewImageFile::CPageImage& page) { return page.data.isEmpty(); });
    if (shared) CheckImageToStore(file.data, file.sourceName);
    for (const CNewImageFile::CPageImage& page : file.pages) CheckImageToStore(page.data, page.name);
    const int64_t fileImageId =
        shared ? InsertReturningKey("INSERT INTO qv_images (format, source_name, data) VALUES (?, ?, ?)",
                                    {file.format, file.sourceName, file.data})
               : 0;
    for (const CNewImageFile::CPageImage& page : file.pages) {
      const int64_t imageId =
          page.data.isEmpty() ? fileImageId
                              : InsertReturningKey("INSERT INTO qv_images (format, source_name, data) VALUES (?, ?, ?)",
                                                   {file.format, file.sourceName, page.data});
      const int64_t pageId = InsertReturningKey(
          "INSERT INTO qv_pages (document_id, position, name, image_id, frame, width, height, preview, source_label, "
          "change_stamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
          {qlonglong(documentId), position++, page.name, qlonglong(imageId), page.frame, page.size.width(),
           page.size.height(),
           page.preview.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(page.preview),
           file.importSubfolder.isNull() ? QString(QLatin1String("")) : file.importSubfolder});
      pages.push_back({pageId, documentId, page.name, imageId, page.frame, file.format, page.size, 1});
    }
  }
  return pages;
}

CNewDocument CSqlProjectStore::InsertDocument(int64_t batchId, const QString& name,
                                              const std::vector<CNewImageFile>& files) {
  const CContentHold hold(*this, 'B', batchId);
  CTransaction t(*this);
  CNewDocument result = InsertDocumentRows(batchId, name, files);
  t.Commit();
  return result;
}

CNewDocument CSqlProjectStore::InsertDocumentRows(int64_t batchId, const QString& name,
                                                  const std::vector<CNewImageFile>& files) {
  // Another connection may have deleted the batch since the caller looked at it.
  if (!Exec("SELECT 1 FROM qv_batches WHERE id = ?", {qlonglong(batchId)}).next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  QSqlQuery q =
      Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_documents WHERE batch_id = ?", {qlonglong(batchId)});
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  q.finish();
  CNewDocument result;
  result.document.id =
      InsertReturningKey("INSERT INTO qv_documents (batch_id, position, name, export_key) VALUES (?, ?, ?, ?)",
                         {qlonglong(batchId), position, name, qlonglong(NewDocumentExportKey())});
  result.document.batchId = batchId;
  result.document.name = name;
  result.pages = InsertPages(result.document.id, 1, files);
  result.document.pageCount = int(result.pages.size());
  return result;
}

std::vector<CPageRow> CSqlProjectStore::AppendPages(int64_t documentId, const std::vector<CNewImageFile>& files) {
  const CContentHold hold(*this, 'd', documentId);
  CTransaction t(*this);
  if (!Exec("SELECT 1 FROM qv_documents WHERE id = ?", {qlonglong(documentId)}).next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  QSqlQuery q =
      Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_pages WHERE document_id = ?", {qlonglong(documentId)});
  const int position = q.next() ? q.value(0).toInt() : 1;
  q.finish();
  std::vector<CPageRow> pages = InsertPages(documentId, position, files);
  t.Commit();
  return pages;
}

void CSqlProjectStore::RenameDocument(int64_t id, const QString& name) {
  const CContentHold hold(*this, 'd', id);
  Exec("UPDATE qv_documents SET name = ? WHERE id = ?", {name, qlonglong(id)});
}

void CSqlProjectStore::DeleteDocuments(const std::vector<int64_t>& ids) {
  CContentPlan plan;
  plan.deletedDocuments = ids;
  ApplyPlan(plan);
}

std::vector<CPageRow> CSqlProjectStore::LoadPages(int64_t documentId) {
  std::vector<CPageRow> rows;
  QSqlQuery q = Exec(
      "SELECT p.id, p.name, p.image_id, p.frame, i.format, p.width, p.height, p.change_stamp, i.id "
      "FROM qv_pages p LEFT JOIN qv_images i ON i.id = p.image_id WHERE p.document_id = ? ORDER BY p.position, p.id",
      {qlonglong(documentId)});
  while (q.next()) {
    // A page whose image is not there is damage, said of that page; nothing of the file is changed for it.
    if (q.value(8).isNull()) {
      const QString page = q.value(1).toString();
      q.finish();
      QSqlQuery document = Exec("SELECT name FROM qv_documents WHERE id = ?", {qlonglong(documentId)});
      throw Qel::CError("ERR_EN_PAGE_IMAGE_MISSING",
                        {page, document.next() ? document.value(0).toString() : QString(), m_location});
    }
    rows.push_back({q.value(0).toLongLong(), documentId, q.value(1).toString(), q.value(2).toLongLong(),
                    q.value(3).toInt(), q.value(4).toString(), QSize(q.value(5).toInt(), q.value(6).toInt()),
                    q.value(7).toLongLong()});
  }
  return rows;
}

void CSqlProjectStore::RenamePage(int64_t id, const QString& name) {
  const CContentHold hold(*this, 'p', id);
  Exec("UPDATE qv_pages SET name = ? WHERE id = ?", {name, qlonglong(id)});
}

QByteArray CSqlProjectStore::LoadImageData(int64_t imageId, qint64 maxBytes, const QString& owner) {
  return LoadImageBytes(QStringLiteral("qv_images"), imageId, maxBytes, owner);
}

QByteArray CSqlProjectStore::LoadImageBytes(const QString& table, int64_t id, qint64 maxBytes, const QString& owner) {
  // The database measures the image first and hands it over only within the bound: a row of the file may hold an
  // image far larger than any this program takes (another program's, or one kept under an older limit).
  const QString bytes = BlobLengthOf(QStringLiteral("data"));
  QSqlQuery q =
      Exec(QStringLiteral("SELECT CASE WHEN %1 BETWEEN 0 AND CAST(? AS BIGINT) THEN data END, %1, source_name "
                          "FROM %2 WHERE id = ?")
               .arg(bytes, table),
           {qlonglong(maxBytes), qlonglong(id)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const qint64 stored = q.value(1).toLongLong();
  if (stored < 0) RaiseDamaged(m_location);
  if (stored > maxBytes)
    throw Qel::CError("ERR_EN_STORED_IMAGE_TOO_LARGE",
                      {owner.isEmpty() ? q.value(2).toString() : owner,
                       Qel::CUnicodeString::FromInt((stored + 1024 * 1024 - 1) / (1024 * 1024)),
                       Qel::CUnicodeString::FromInt(maxBytes / (1024 * 1024))});
  return q.value(0).toByteArray();
}

std::optional<int64_t> CSqlProjectStore::FindDocumentOfPage(int64_t pageId) {
  QSqlQuery q = Exec("SELECT document_id FROM qv_pages WHERE id = ?", {qlonglong(pageId)});
  if (!q.next()) return std::nullopt;
  return q.value(0).toLongLong();
}

std::vector<CNamedRow> CSqlProjectStore::LoadNamed(TNamedList list) {
  std::vector<CNamedRow> rows;
  QSqlQuery q =
      Exec("SELECT id, name, identity FROM qv_named WHERE list = ? ORDER BY position, id", {NamedListCode(list)});
  while (q.next()) rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
  return rows;
}

CNamedRow CSqlProjectStore::InsertNamed(TNamedList list, const QString& name, const QString& identity) {
  CTransaction t(*this);
  QSqlQuery q = Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = ?", {NamedListCode(list)});
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  q.finish();
  CNamedRow row{0, name, identity};
  row.id = InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (?, ?, ?, ?)",
                              {NamedListCode(list), name, identity, position});
  t.Commit();
  return row;
}

void CSqlProjectStore::RenameNamed(TNamedList list, int64_t id, const QString& name) {
  Exec("UPDATE qv_named SET name = ? WHERE list = ? AND id = ?", {name, NamedListCode(list), qlonglong(id)});
}

void CSqlProjectStore::DeleteNamed(TNamedList list, const std::vector<int64_t>& ids) {
  CTransaction t(*this);
  if (list == TNamedList::ImportProfiles)
    for (int64_t id : ids) Exec("DELETE FROM qv_import_profiles WHERE id = ?", {qlonglong(id)});
  if (list == TNamedList::BatchTypes)
    for (int64_t id : ids) Exec("DELETE FROM qv_batch_type_params WHERE batch_type_id = ?", {qlonglong(id)});
  for (int64_t id : ids) Exec("DELETE FROM qv_named WHERE list = ? AND id = ?", {NamedListCode(list), qlonglong(id)});
  t.Commit();
}

void CBatchTypeParamsSchema::CreateTables(CSqlProjectStore& store) {
  store.Exec(
      "CREATE TABLE IF NOT EXISTS qv_batch_type_params (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "batch_type_id INTEGER NOT NULL REFERENCES qv_named(id), name TEXT NOT NULL, required INTEGER NOT NULL, "
      "position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX IF NOT EXISTS qv_batch_type_params_type ON qv_batch_type_params (batch_type_id)");
}

void CPageSourceSchema::CreateTables(CSqlProjectStore& store) {
  // Pages imported before this step came from files: kind 0 and the file name they already carry.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_pages)");
    bool present = false;
    while (columns.next()) present = present || columns.value(1).toString() == QLatin1String("source_kind");
    columns.finish();
    if (!present) store.Exec("ALTER TABLE qv_pages ADD COLUMN source_kind INTEGER NOT NULL DEFAULT 0");
  } else {
    store.Exec("ALTER TABLE qv_pages ADD COLUMN IF NOT EXISTS source_kind INTEGER NOT NULL DEFAULT 0");
  }
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_pages)");
    bool present = false;
    while (columns.next()) present = present || columns.value(1).toString() == QLatin1String("source_label");
    columns.finish();
    if (!present) store.Exec("ALTER TABLE qv_pages ADD COLUMN source_label TEXT NOT NULL DEFAULT ''");
  } else {
    store.Exec("ALTER TABLE qv_pages ADD COLUMN IF NOT EXISTS source_label TEXT NOT NULL DEFAULT ''");
  }
}

std::vector<std::pair<QString, bool>> CSqlProjectStore::LoadBatchTypeParams(int64_t batchTypeId) {
  std::vector<std::pair<QString, bool>> params;
  QSqlQuery q = Exec("SELECT name, required FROM qv_batch_type_params WHERE batch_type_id = ? ORDER BY position, id",
                     {qlonglong(batchTypeId)});
  while (q.next()) params.emplace_back(q.value(0).toString(), q.value(1).toInt() != 0);
  return params;
}

void CSqlProjectStore::SaveBatchTypeParams(int64_t batchTypeId, const std::vector<std::pair<QString, bool>>& params) {
  CTransaction t(*this);
  if (!Exec("SELECT 1 FROM qv_named WHERE id = ?", {qlonglong(batchTypeId)}).next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  Exec("DELETE FROM qv_batch_type_params WHERE batch_type_id = ?", {qlonglong(batchTypeId)});
  int position = 0;
  for (const auto& [name, required] : params)
    Exec("INSERT INTO qv_batch_type_params (batch_type_id, name, required, position) VALUES (?, ?, ?, ?)",
         {qlonglong(batchTypeId), name, required ? 1 : 0, ++position});
  t.Commit();
}

void CSqlProjectStore::WriteBatchType(const CBatchTypeWrite& write) {
  CTransaction t(*this);
  if (!Exec("SELECT 1 FROM qv_named WHERE list = ? AND id = ?",
            {NamedListCode(TNamedList::BatchTypes), qlonglong(write.id)})
           .next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (write.name)
    Exec("UPDATE qv_named SET name = ? WHERE list = ? AND id = ?",
         {*write.name, NamedListCode(TNamedList::BatchTypes), qlonglong(write.id)});
  if (write.params) {
    Exec("DELETE FROM qv_batch_type_params WHERE batch_type_id = ?", {qlonglong(write.id)});
    int position = 0;
    for (const auto& [name, required] : *write.params)
      Exec("INSERT INTO qv_batch_type_params (batch_type_id, name, required, position) VALUES (?, ?, ?, ?)",
           {qlonglong(write.id), name, required ? 1 : 0, ++position});
  }
  for (const auto& [key, value] : write.values) {
    Exec("DELETE FROM qv_meta WHERE key = ?", {key});
    if (!value.isEmpty()) Exec("INSERT INTO qv_meta (key, value) VALUES (?, ?)", {key, value});
  }
  t.Commit();
}

CNamedRow CSqlProjectStore::CopyBatchType(int64_t sourceId, const QString& name, const QString& identity,
                                          const QString& sourcePrefix,
                                          const std::function<QString(int64_t)>& prefixOf) {
  CTransaction t(*this);
  const QVariant code = NamedListCode(TNamedList::BatchTypes);
  if (!Exec("SELECT 1 FROM qv_named WHERE list = ? AND id = ?", {code, qlonglong(sourceId)}).next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  QSqlQuery q = Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = ?", {code});
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  q.finish();
  CNamedRow row{0, name, identity};
  row.id = InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (?, ?, ?, ?)",
                              {code, name, identity, position});
  // Compared by its start, not with LIKE, where the underscores of the keys would match any character.
  std::vector<std::pair<QString, QString>> values;
  QSqlQuery read = Exec("SELECT key, value FROM qv_meta WHERE substr(key, 1, length(CAST(? AS TEXT))) = ?",
                        {sourcePrefix, sourcePrefix});
  while (read.next()) values.emplace_back(read.value(0).toString(), read.value(1).toString());
  read.finish();
  const QString prefix = prefixOf(row.id);
  for (const auto& [key, value] : values) {
    const QString copied = prefix + key.mid(sourcePrefix.size());
    Exec("DELETE FROM qv_meta WHERE key = ?", {copied});
    Exec("INSERT INTO qv_meta (key, value) VALUES (?, ?)", {copied, value});
  }
  Exec(
      "INSERT INTO qv_batch_type_params (batch_type_id, name, required, position) "
      "SELECT ?, name, required, position FROM qv_batch_type_params WHERE batch_type_id = ?",
      {qlonglong(row.id), qlonglong(sourceId)});
  t.Commit();
  return row;
}

void CSqlProjectStore::DeleteBatchType(int64_t id, const QString& prefix) {
  // Its batches go over to the project's own type: they are written as any batch is.
  std::vector<int64_t> batches;
  {
    QSqlQuery q = Exec("SELECT id FROM qv_batches WHERE batch_type_id = ?", {qlonglong(id)});
    while (q.next()) batches.push_back(q.value(0).toLongLong());
  }
  const CContentHold hold(*this, 'B', batches);
  CTransaction t(*this);
  Exec("UPDATE qv_batches SET batch_type_id = 0 WHERE batch_type_id = ?", {qlonglong(id)});
  Exec("DELETE FROM qv_batch_type_params WHERE batch_type_id = ?", {qlonglong(id)});
  Exec("DELETE FROM qv_meta WHERE substr(key, 1, length(CAST(? AS TEXT))) = ?", {prefix, prefix});
  Exec("DELETE FROM qv_named WHERE list = ? AND id = ?", {NamedListCode(TNamedList::BatchTypes), qlonglong(id)});
  t.Commit();
}

// ---- CSqliteProjectStore

// SQLite lets a writer that finds the file locked poll for it with growing sleeps, so a connection that writes
// again and again (the UI thread while the user works) can keep a background import from ever getting its turn
// until the busy timeout fails it. The writers of one process on one file therefore take turns in the order they
// asked; SQLite's own lock and busy timeout still stand between processes.
struct CWriteTurns {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<uint64_t> waiting;
  uint64_t nextTicket = 0;
  bool held = false;
};

namespace {

constexpr std::chrono::milliseconds WriteTurnTimeout{10000};  // as the connections' busy timeout

std::shared_ptr<CWriteTurns> WriteTurnsOf(const QString& path) {
  static std::mutex mutex;
  static std::map<QString, std::weak_ptr<CWriteTurns>> turns;
  const QFileInfo info(path);
  const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
  std::lock_guard guard(mutex);
  std::shared_ptr<CWriteTurns> found = turns[key].lock();
  if (!found) {
    found = std::make_shared<CWriteTurns>();
    turns[key] = found;
  }
  return found;
}

}  // namespace

// ---- holds of the programs that have one project file open

// What one process holds of a project file, for the other processes that have it open (a second program window on
// the file, opened by Open Batch in New Instance or by the file itself): the batches, documents and definitions it
// holds for writing, as advisory locks of one byte each on a lock file beside the project ("<file>-holds"). The locks
// are the open file description's (not the process's: they never meet SQLite's own locks on the project file) and go
// with the process however it ends; this process's connections to the file share one description, so that they never
// refuse each other (the engine's own locks keep them apart). Byte 0 says who has the file open: each process holds it
// for reading; the last one to let the file go (the only one that can take it for writing) removes the lock file.
class CFileHolds {
public:
  explicit CFileHolds(const QString& path) : m_path(path + QStringLiteral("-holds")) { Attach(); }
  ~CFileHolds() {
    if (m_fd < 0) return;
    // Alone with the file: nobody else may be between opening the lock file and taking its byte 0 without checking
    // afterwards that the name still leads to the file it holds (Attach).
    if (Lock(F_WRLCK, 0, false)) ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
  }
  CFileHolds(const CFileHolds&) = delete;
  CFileHolds& operator=(const CFileHolds&) = delete;

  // True when this process holds the object now (taken, or held already); false when another process does.
  bool Hold(char kind, int64_t id) {
    std::lock_guard guard(m_mutex);
    if (m_fd < 0) return true;
    int& count = m_counts[{kind, id}];
    if (count > 0 || Lock(F_WRLCK, Offset(kind, id), false)) {
      ++count;
      return true;
    }
    m_counts.erase({kind, id});
    return false;
  }
  void Release(char kind, int64_t id) {
    std::lock_guard guard(m_mutex);
    const auto it = m_counts.find({kind, id});
    if (it == m_counts.end() || --it->second > 0) return;
    m_counts.erase(it);
    if (m_fd >= 0) Lock(F_UNLCK, Offset(kind, id), false);
  }
  // Whether another process holds the object.
  bool HeldElsewhere(char kind, int64_t id) {
    std::lock_guard guard(m_mutex);
    if (m_fd < 0 || m_counts.count({kind, id})) return false;
    return Conflicts(Offset(kind, id));
  }
  // Whether any other process has the file open: only then is there anyone to ask about holds.
  bool SharedWithOthers() {
    std::lock_guard guard(m_mutex);
    return m_fd >= 0 && Conflicts(0);
  }

private:
  // Each kind a range of its own, one byte an object.
  static off_t Offset(char kind, int64_t id) {
    const off_t range = kind == 'B' ? 1 : kind == 'D' ? 2 : kind == 'T' ? 3 : 4;
    return (range << 48) + off_t(id & ((int64_t(1) << 48) - 1));
  }
  bool Lock(short type, off_t at, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    for (;;) {
      if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
      if (errno != EINTR) return false;
    }
  }
  bool Conflicts(off_t at) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(m_fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }
  void Attach() {
    const QByteArray name = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
      m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
      // A folder this user cannot write, or a file system without such locks: the file is opened as before, its
      // holds this process's own.
      if (m_fd < 0) return;
      struct stat opened {
      }, named{};
      if (!Lock(F_RDLCK, 0, true) || ::fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
      }
      // The last holder removed the lock file between our opening and our lock: a new one is made.
      if (::stat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        return;
      ::close(m_fd);
      m_fd = -1;
    }
  }

  QString m_path;
  int m_fd = -1;
  std::mutex m_mutex;
  std::map<std::pair<char, int64_t>, int> m_counts;
};

namespace {

std::shared_ptr<CFileHolds> FileHoldsOf(const QString& path) {
  static std::mutex mutex;
  static std::map<QString, std::weak_ptr<CFileHolds>> holds;
  const QFileInfo info(path);
  if (!info.exists()) return nullptr;
  const QString key = info.canonicalFilePath();
  std::lock_guard guard(mutex);
  std::shared_ptr<CFileHolds> found = holds[key].lock();
  if (!found) {
    found = std::make_shared<CFileHolds>(key);
    holds[key] = found;
  }
  return found;
}

}  // namespace

CSqliteProjectStore::CSqliteProjectStore(const QString& connectionName, const QString& path)
    : CSqlProjectStore(connectionName, path), m_turns(WriteTurnsOf(path)) {}

bool CSqliteProjectStore::HoldForWriting(char kind, int64_t id, QString& holder) {
  if (!m_holds || m_holds->Hold(kind, id)) return true;
  holder = Qel::GetMessageText("MSG_EN_HELD_BY_ANOTHER_PROGRAM").Q();
  return false;
}

void CSqliteProjectStore::ReleaseHold(char kind, int64_t id) {
  if (m_holds) m_holds->Release(kind, id);
}

QString CSqliteProjectStore::HolderElsewhere(char kind, int64_t id) {
  if (!m_holds || !m_holds->HeldElsewhere(kind, id)) return QString();
  return Qel::GetMessageText("MSG_EN_HELD_BY_ANOTHER_PROGRAM").Q();
}

QStringList CSqliteProjectStore::HoldContent(const std::vector<std::pair<char, int64_t>>& objects) {
  if (!m_holds || objects.empty() || !m_holds->SharedWithOthers()) return {};
  // The batches and documents the write names, as the file holds them now.
  std::set<int64_t> batches, documents, pages;
  for (const auto& [kind, id] : objects) {
    if (kind == 'B') batches.insert(id);
    if (kind == 'd') documents.insert(id);
    if (kind == 'p') pages.insert(id);
  }
  const auto keys = [](const std::set<int64_t>& ids) {
    QStringList list;
    for (const int64_t id : ids) list << QString::number(id);
    return list.join(u',');
  };
  if (!pages.empty()) {
    QSqlQuery q = Exec(QStringLiteral("SELECT DISTINCT document_id FROM qv_pages WHERE id IN (%1)").arg(keys(pages)));
    while (q.next()) documents.insert(q.value(0).toLongLong());
  }
  if (!documents.empty()) {
    QSqlQuery q =
        Exec(QStringLiteral("SELECT DISTINCT batch_id FROM qv_documents WHERE id IN (%1)").arg(keys(documents)));
    while (q.next()) batches.insert(q.value(0).toLongLong());
  }
  const auto refuse = [&](const QString& table, int64_t id) {
    QSqlQuery q = Exec(QStringLiteral("SELECT name FROM %1 WHERE id = ?").arg(table), {qlonglong(id)});
    throw Qel::CError("ERR_EN_OBJECT_LOCKED", {q.next() ? q.value(0).toString() : QString::number(id)});
  };
  for (const int64_t document : documents)
    if (m_holds->HeldElsewhere('D', document)) refuse(QStringLiteral("qv_documents"), document);
  for (const int64_t batch : batches)
    if (m_holds->HeldElsewhere('B', batch)) refuse(QStringLiteral("qv_batches"), batch);
  return {};
}

namespace {

class CSqliteDirectRow : public CSqlProjectStore::CDirectRow {
public:
  explicit CSqliteDirectRow(sqlite3_stmt* statement) : m_statement(statement) {}
  int64_t Integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
  QString Text(int column) const override {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_statement, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(m_statement, column) / 2) : QString();
  }

private:
  sqlite3_stmt* m_statement;
};

// Runs a prepared reading statement with its values; a failure raises the connection's own message. The statement
// is reset afterwards, which ends its read of the database.
void RunSqliteRows(sqlite3* connection, sqlite3_stmt* statement, const std::vector<int64_t>& values,
                   const std::function<void(const CSqlProjectStore::CDirectRow&)>& row,
                   const std::function<void(const QSqlError&)>& raise) {
  struct CReset {
    sqlite3_stmt* statement;
    ~CReset() {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  } reset{statement};
  auto fail = [&](int code) {
    raise(QSqlError(QStringLiteral("Unable to read"), QString::fromUtf8(sqlite3_errmsg(connection)),
                    QSqlError::StatementError, QString::number(code)));
    Qel::GenerateInternalError();
  };
  int code = SQLITE_OK;
  for (size_t i = 0; i < values.size(); ++i) {
    code = sqlite3_bind_int64(statement, int(i + 1), values[i]);
    if (code != SQLITE_OK) fail(code);
  }
  const CSqliteDirectRow current(statement);
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) row(current);
  if (code != SQLITE_DONE) fail(code);
}

sqlite3_stmt* PrepareSqlite(sqlite3* connection, const QByteArray& text, unsigned flags,
                            const std::function<void(const QSqlError&)>& raise) {
  sqlite3_stmt* statement = nullptr;
  const int code = sqlite3_prepare_v3(connection, text.constData(), int(text.size()), flags, &statement, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(statement);
    raise(QSqlError(QStringLiteral("Unable to read"), QString::fromUtf8(sqlite3_errmsg(connection)),
                    QSqlError::StatementError, QString::number(code)));
    Qel::GenerateInternalError();
  }
  return statement;
}

sqlite3* SqliteHandleOf(const QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.data());
}

}  // namespace

// A read-only connection with the statements it has run, kept for the next: the same few are run again and again.
class CSqliteReadConnection {
public:
  CSqliteReadConnection(const QString& path, const std::function<void(const QSqlError&)>& raise) {
    const int code =
        sqlite3_open_v2(path.toUtf8().constData(), &m_connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
      const QString message = m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection)) : QString();
      sqlite3_close_v2(m_connection);
      m_connection = nullptr;
      raise(QSqlError(QStringLiteral("Unable to open"), message, QSqlError::ConnectionError, QString::number(code)));
      Qel::GenerateInternalError();
    }
    sqlite3_busy_timeout(m_connection, 10000);
    HardenSqliteConnection(m_connection);
  }
  ~CSqliteReadConnection() {
    for (auto& [text, statement] : m_statements) sqlite3_finalize(statement);
    sqlite3_close_v2(m_connection);
  }
  void ReadRows(const QString& sql, const std::vector<int64_t>& values,
                const std::function<void(const CSqlProjectStore::CDirectRow&)>& row,
                const std::function<void(const QSqlError&)>& raise) {
    const QByteArray text = sql.toUtf8();
    auto it = m_statements.find(text);
    if (it == m_statements.end()) {
      // Statements of other sizes come and go: the kept ones stay few.
      if (m_statements.size() >= 16) {
        for (auto& [kept, statement] : m_statements) sqlite3_finalize(statement);
        m_statements.clear();
      }
      it = m_statements.emplace(text, PrepareSqlite(m_connection, text, SQLITE_PREPARE_PERSISTENT, raise)).first;
    }
    RunSqliteRows(m_connection, it->second, values, row, raise);
  }

private:
  sqlite3* m_connection = nullptr;
  std::map<QByteArray, sqlite3_stmt*> m_statements;
};

// The read-only connections of side readers between two uses; closed with the store.
struct CSqliteSideConnections {
  std::mutex mutex;
  std::vector<std::unique_ptr<CSqliteReadConnection>> idle;
  bool closed = false;
};

namespace {

// Reads through a connection of its own, taken from the store's idle ones or opened at the first read, and given
// back when done: in write-ahead-log mode it reads beside the project's connection, which may write meanwhile, and
// sees what that connection had committed.
class CSqliteSideReader : public CSqlProjectStore::CSideReader {
public:
  CSqliteSideReader(QString path, std::shared_ptr<CSqliteSideConnections> connections)
      : m_path(std::move(path)), m_connections(std::move(connections)) {}
  ~CSqliteSideReader() override {
    if (!m_connection) return;
    std::lock_guard guard(m_connections->mutex);
    if (!m_connections->closed) m_connections->idle.push_back(std::move(m_connection));
  }
  void ReadRows(const QString& sql, const std::vector<int64_t>& values,
                const std::function<void(const CSqlProjectStore::CDirectRow&)>& row) override {
    const auto raise = [this](const QSqlError& error) { Raise(error); };
    if (!m_connection) {
      {
        std::lock_guard guard(m_connections->mutex);
        if (!m_connections->idle.empty()) {
          m_connection = std::move(m_connections->idle.back());
          m_connections->idle.pop_back();
        }
      }
      if (!m_connection) m_connection = std::make_unique<CSqliteReadConnection>(m_path, raise);
    }
    m_connection->ReadRows(sql, values, row, raise);
  }

private:
  [[noreturn]] void Raise(const QSqlError& error) const {
    if (IsDamageCode(error)) RaiseDamaged(m_path);
    throw Qel::CError("ERR_EN_DATABASE_ERROR", {m_path, error.text()});
  }
  QString m_path;
  std::shared_ptr<CSqliteSideConnections> m_connections;
  std::unique_ptr<CSqliteReadConnection> m_connection;
};

}  // namespace

CSqliteProjectStore::~CSqliteProjectStore() {
  EndWriteTransaction();
  if (m_sideConnections) {
    std::lock_guard guard(m_sideConnections->mutex);
    m_sideConnections->closed = true;
    m_sideConnections->idle.clear();
  }
}

void CSqliteProjectStore::ReadRows(const QString& sql, const std::vector<int64_t>& values,
                                   const std::function<void(const CDirectRow&)>& row) {
  sqlite3* connection = SqliteHandleOf(Database());
  if (!connection) return CSqlProjectStore::ReadRows(sql, values, row);
  const auto raise = [this](const QSqlError& error) { RaiseDatabaseError(error); };
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(PrepareSqlite(connection, sql.toUtf8(), 0, raise),
                                                                  sqlite3_finalize);
  RunSqliteRows(connection, statement.get(), values, row, raise);
}

std::function<std::unique_ptr<CSqlProjectStore::CSideReader>()> CSqliteProjectStore::SideReaderMaker() {
  sqlite3* connection = SqliteHandleOf(Database());
  // Changes not yet committed here are invisible to another connection.
  if (!connection || !sqlite3_get_autocommit(connection)) return {};
  if (!m_sideConnections) m_sideConnections = std::make_shared<CSqliteSideConnections>();
  return [path = Location(), connections = m_sideConnections]() -> std::unique_ptr<CSideReader> {
    return std::make_unique<CSqliteSideReader>(path, connections);
  };
}

// Another connection (a background import) may write at the same time: a transaction that only later asks for
// the write lock could find the database changed under it and fail, so it takes the lock at the start.
void CSqliteProjectStore::BeginWriteTransaction() {
  if (!m_holdsTurn) {
    std::unique_lock guard(m_turns->mutex);
    const uint64_t ticket = m_turns->nextTicket++;
    m_turns->waiting.push_back(ticket);
    const bool mine = m_turns->changed.wait_for(guard, WriteTurnTimeout,
                                                [&] { return !m_turns->held && m_turns->waiting.front() == ticket; });
    if (mine) {
      m_turns->waiting.pop_front();
      m_turns->held = m_holdsTurn = true;
    } else {
      // A writer of this process holds the file for long: SQLite's busy timeout decides from here.
      m_turns->waiting.erase(std::find(m_turns->waiting.begin(), m_turns->waiting.end(), ticket));
      m_turns->changed.notify_all();
    }
  }
  try {
    Exec("BEGIN IMMEDIATE");
  } catch (...) {
    // On failure alone: a transaction that never began gives up its turn (a begun one keeps it to its end).
    EndWriteTransaction();
    throw;
  }
}

void CSqliteProjectStore::EndWriteTransaction() {
  if (!m_holdsTurn) return;
  {
    std::lock_guard guard(m_turns->mutex);
    m_turns->held = m_holdsTurn = false;
  }
  m_turns->changed.notify_all();
}

int64_t CSqliteProjectStore::InsertReturningKey(const QString& sql, const QVariantList& values) {
  QSqlQuery q = Exec(sql, values);
  const QVariant key = q.lastInsertId();
  if (!key.isValid()) Qel::GenerateInternalError();
  return key.toLongLong();
}

void CSqliteProjectStore::ConnectReadWrite(bool create) {
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connection);
  db.setDatabaseName(m_location);
  // Without the create flag a vanished file is an error instead of a new empty database.
  db.setConnectOptions(create ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
                              : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_URI"));
  if (!create) db.setDatabaseName("file:" + QUrl::toPercentEncoding(m_location, "/") + "?mode=rw");
  if (!db.open()) RaiseDatabaseError(db.lastError());
  HardenSqliteConnection(SqliteHandleOf(db));
  // Opened for writing: what this process holds of it is seen by any other program that has it open.
  if (m_location != QLatin1String(":memory:")) m_holds = FileHoldsOf(m_location);
  QSqlQuery journal = Exec("PRAGMA journal_mode=WAL");
  if (!journal.next() || journal.value(0).toString().compare("wal", Qt::CaseInsensitive) != 0)
    throw Qel::CError("ERR_EN_DATABASE_ERROR", {m_location, "write-ahead log unavailable"});
  journal.finish();
  // A committed page must survive a power cut.
  Exec("PRAGMA synchronous=FULL");
  Exec("PRAGMA foreign_keys=ON");
}

QStringList ProjectTableNames() {
  QStringList names{QStringLiteral("qv_meta")};
  for (const char* table : BaseTables) names << QLatin1String(table);
  for (const CSchemaStep& step : SchemaSteps)
    for (const char* table : step.tables) names << QLatin1String(table);
  return names;
}

void RunSchemaSteps(CSqlProjectStore& store, int fromVersion) {
  if (fromVersion < 1) Qel::GenerateInternalError();
  for (int version = fromVersion; version < CSqliteProjectStore::SchemaVersion; ++version)
    SchemaSteps[version - 1].run(store);
  store.Exec("UPDATE qv_meta SET value = ? WHERE key = 'schema_version'",
             {QString::number(CSqliteProjectStore::SchemaVersion)});
}

void CreateProjectTables(CSqlProjectStore& store) {
  store.Exec("CREATE TABLE qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  store.Exec(
      "CREATE TABLE qv_batches (id INTEGER PRIMARY KEY, name TEXT NOT NULL, is_test INTEGER NOT NULL, "
      "position INTEGER NOT NULL)");
  store.Exec(
      "CREATE TABLE qv_documents (id INTEGER PRIMARY KEY, batch_id INTEGER NOT NULL REFERENCES qv_batches(id), "
      "position INTEGER NOT NULL, name TEXT NOT NULL)");
  store.Exec("CREATE INDEX qv_documents_batch ON qv_documents (batch_id, position)");
  store.Exec(
      "CREATE TABLE qv_images (id INTEGER PRIMARY KEY, format TEXT NOT NULL, source_name TEXT NOT NULL, "
      "data BLOB NOT NULL)");
  store.Exec(
      "CREATE TABLE qv_pages (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES qv_documents(id), "
      "position INTEGER NOT NULL, name TEXT NOT NULL, image_id INTEGER NOT NULL REFERENCES qv_images(id), "
      "frame INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_pages_document ON qv_pages (document_id, position)");
  store.Exec("CREATE INDEX qv_pages_image ON qv_pages (image_id)");
  store.Exec(
      "CREATE TABLE qv_named (id INTEGER PRIMARY KEY, list INTEGER NOT NULL, name TEXT NOT NULL, "
      "identity TEXT NOT NULL, position INTEGER NOT NULL)");
  for (const CSchemaStep& step : SchemaSteps) step.run(store);
}

void CSqliteProjectStore::CreateSchema(const QString& name, const QString& identifier) {
  CTransaction t(*this);
  CreateProjectTables(*this);
  const std::pair<const char*, QString> meta[] = {
      {"format", ProjectFormatName},
      {"schema_version", QString::number(SchemaVersion)},
      {"file_version", QString::number(0x90003)},
      {"project_id", identifier},
      {"name", name},
  };
  for (const auto& [key, value] : meta) Exec("INSERT INTO qv_meta (key, value) VALUES (?, ?)", {QString(key), value});
  t.Commit();
}

void CSqliteProjectStore::Upgrade(int fromVersion) {
  if (fromVersion >= SchemaVersion) return;
  try {
    CTransaction t(*this);
    // Only the first writer upgrades; another one that opened the same old file meanwhile finds it done.
    if (GetMeta("schema_version") != QString::number(fromVersion)) {
      t.Commit();
      if (GetMeta("schema_version") != QString::number(SchemaVersion)) RaiseDamaged(m_location);
      return;
    }
    RunSchemaSteps(*this, fromVersion);
    t.Commit();
  } catch (const Qel::CError& error) {
    if (error.Key().Q() == "ERR_EN_PROJECT_FILE_DAMAGED") throw;
    throw Qel::CError("ERR_EN_PROJECT_UPGRADE_FAILED", {m_location, error.GetMessageText()});
  }
}

std::unique_ptr<CSqliteProjectStore> CSqliteProjectStore::Create(const QString& path, const QString& name,
                                                                 const QString& identifier) {
  if (QFileInfo::exists(path)) throw Qel::CError("ERR_EN_PROJECT_EXISTS", {path});
  std::unique_ptr<CSqliteProjectStore> store(new CSqliteProjectStore(NewConnectionName(), path));
  try {
    store->ConnectReadWrite(true);
    store->CreateSchema(name, identifier);
  } catch (...) {
    // On failure alone: only what this call created is removed.
    store.reset();
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    throw;
  }
  return store;
}

CSqliteProjectStore::CFileFacts CSqliteProjectStore::CheckProjectFile(const QString& path) {
  CheckFileHeader(path);
  const QString connection = NewConnectionName();
  CFileFacts facts;
  QStringList foreign, changed;
  // After the connection's handle, which goes with the block below, and also when that raises.
  const auto dropConnection = qScopeGuard([&] { QSqlDatabase::removeDatabase(connection); });
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    // Reading a file in WAL mode creates the log and its index beside it. Without a log there is nothing
    // beyond the file itself to read, and a file that turns out damaged or foreign is left as it was found,
    // with nothing new beside it.
    const bool logExists = QFileInfo::exists(path + "-wal");
    db.setDatabaseName("file:" + QUrl::toPercentEncoding(path, "/") +
                       (logExists ? "?mode=ro" : "?mode=ro&immutable=1"));
    db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000");
    auto fail = [&](const QSqlError& error) {
      db.close();
      if (IsDamageCode(error)) RaiseDamaged(path);
      // Any other refusal of a file with a database header: most likely not ours (no meta table).
      RaiseForeign(path);
    };
    if (!db.open()) fail(db.lastError());
    HardenSqliteConnection(SqliteHandleOf(db));
    QSqlQuery q(db);
    QMap<QString, QString> meta;
    if (!q.exec("SELECT key, value FROM qv_meta")) fail(q.lastError());
    while (q.next()) meta.insert(q.value(0).toString(), q.value(1).toString());
    if (q.lastError().isValid()) fail(q.lastError());
    q.finish();
    // A project has the tables of its schema; a file that has lost them is damaged, whatever its header says.
    bool schemaOk = false;
    facts.schemaVersion = meta.value("schema_version").toInt(&schemaOk);
    QStringList names;
    for (const char* table : BaseTables) names << QString("'%1'").arg(QLatin1String(table));
    for (int step = 0; step < std::min<int>(facts.schemaVersion - 1, int(std::size(SchemaSteps))); ++step)
      for (const char* table : SchemaSteps[step].tables) names << QString("'%1'").arg(QLatin1String(table));
    if (!q.exec("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN (" + names.join(", ") + ")") ||
        !q.next())
      fail(q.lastError());
    const int tables = q.value(0).toInt();
    q.finish();
    // Whatever the program does not make is looked for in a project of a schema it knows: SQLite would run a
    // trigger of the file with the program's own writes, a view or an index on an expression when they are read.
    if (meta.value("format") == ProjectFormatName && schemaOk && facts.schemaVersion >= 1 &&
        facts.schemaVersion <= SchemaVersion) {
      const CSchemaShape& own = OwnSchemaShape();
      const CSchemaReview review =
          ReviewSchema(ReadSchemaShape([&](const QString& sql) { return QueryRows(db, sql, fail); }, &own), own,
                       TablesOfVersion(facts.schemaVersion));
      foreign = review.foreign;
      changed = review.changed;
    }
    db.close();
    if (meta.value("format") != ProjectFormatName) RaiseForeign(path);
    bool versionOk = false;
    facts.fileVersion = int32_t(meta.value("file_version").toLongLong(&versionOk));
    if (!versionOk || !schemaOk || facts.schemaVersion < 1 || meta.value("project_id").isEmpty()) RaiseDamaged(path);
    if (facts.schemaVersion <= SchemaVersion && tables != int(names.size())) RaiseDamaged(path);
    if (!changed.isEmpty()) throw Qel::CError("ERR_EN_PROJECT_SCHEMA_CHANGED", {path, changed.join(", ")});
    if (!foreign.isEmpty()) throw Qel::CError("ERR_EN_PROJECT_FOREIGN_OBJECTS", {path, foreign.join(", ")});
  }
  return facts;
}

const CSchemaShape& CSqliteProjectStore::OwnSchemaShape() {
  // Made once, in memory, by the same steps that make a new project file.
  static const CSchemaShape shape = [] {
    std::unique_ptr<CSqliteProjectStore> store(
        new CSqliteProjectStore(NewConnectionName(), QStringLiteral(":memory:")));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", store->m_connection);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) store->RaiseDatabaseError(db.lastError());
    {
      CTransaction t(*store);
      CreateProjectTables(*store);
      t.Commit();
    }
    return ReadSchemaShape(
        [&](const QString& sql) {
          return QueryRows(db, sql, [&](const QSqlError& error) { store->RaiseDatabaseError(error); });
        },
        nullptr);
  }();
  return shape;
}

void CSqliteProjectStore::RemoveForeignObjects(const QString& path) {
  // Only a project file that is whole apart from what it holds beyond the program's schema is touched at all.
  try {
    CheckProjectFile(path);
    return;
  } catch (const Qel::CError& error) {
    if (error.Key().Q() != QLatin1String("ERR_EN_PROJECT_FOREIGN_OBJECTS")) throw;
  }
  const CSchemaShape& own = OwnSchemaShape();
  std::unique_ptr<CSqliteProjectStore> store(new CSqliteProjectStore(NewConnectionName(), path));
  store->ConnectReadWrite(false);
  QSqlDatabase db = store->Database();
  const auto fail = [&](const QSqlError& error) { store->RaiseDatabaseError(error); };
  CTransaction t(*store);
  const CSchemaReview review =
      ReviewSchema(ReadSchemaShape([&](const QString& sql) { return QueryRows(db, sql, fail); }, &own), own,
                   TablesOfVersion(store->StoredSchemaVersion()));
  // The program's own objects changed are damage, which removing would not mend.
  if (!review.changed.isEmpty()) throw Qel::CError("ERR_EN_PROJECT_SCHEMA_CHANGED", {path, review.changed.join(", ")});
  // Triggers and views first: a table they name is then removed without them.
  QStringList statements;
  for (const char* kind : {"trigger", "view", "index", "table"})
    for (const QString& object : review.foreign)
      if (object.section(u' ', 0, 0) == QLatin1String(kind)) {
        QString name = object.section(u' ', 1);
        name = name.mid(1, name.size() - 2);
        statements << QStringLiteral("DROP %1 IF EXISTS \"%2\"")
                          .arg(QString::fromLatin1(kind).toUpper(), name.replace(u'"', QStringLiteral("\"\"")));
      }
  for (const QString& statement : statements) store->Exec(statement);
  t.Commit();
}

int32_t CSqliteProjectStore::ReadFileVersion(const QString& path) { return CheckProjectFile(path).fileVersion; }

std::unique_ptr<CSqliteProjectStore> CSqliteProjectStore::Open(const QString& path) {
  const CFileFacts facts = CheckProjectFile(path);
  if (facts.fileVersion != 0x90003)
    throw Qel::CError("ERR_EN_PROJECT_VERSION_UNSUPPORTED",
                      {path, Qel::CUnicodeString::FromHex(uint32_t(facts.fileVersion))});
  // A newer program wrote this file: nothing here may touch it.
  if (facts.schemaVersion > SchemaVersion)
    throw Qel::CError("ERR_EN_PROJECT_SCHEMA_TOO_NEW", {path, Qel::CUnicodeString::FromInt(facts.schemaVersion),
                                                        Qel::CUnicodeString::FromInt(SchemaVersion)});
  std::unique_ptr<CSqliteProjectStore> store(new CSqliteProjectStore(NewConnectionName(), path));
  store->ConnectReadWrite(false);
  store->Upgrade(facts.schemaVersion);
  if (store->GetMeta("schema_version") != QString::number(SchemaVersion)) RaiseDamaged(path);
  return store;
}

std::unique_ptr<CSqliteProjectStore> CSqliteProjectStore::OpenForReading(const QString& path) {
  const CFileFacts facts = CheckProjectFile(path);
  if (facts.fileVersion != 0x90003 || facts.schemaVersion < 2)
    throw Qel::CError("ERR_EN_PROJECT_VERSION_UNSUPPORTED",
                      {path, Qel::CUnicodeString::FromHex(uint32_t(facts.fileVersion))});
  if (facts.schemaVersion > SchemaVersion)
    throw Qel::CError("ERR_EN_PROJECT_SCHEMA_TOO_NEW", {path, Qel::CUnicodeString::FromInt(facts.schemaVersion),
                                                        Qel::CUnicodeString::FromInt(SchemaVersion)});
  std::unique_ptr<CSqliteProjectStore> store(new CSqliteProjectStore(NewConnectionName(), path));
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", store->m_connection);
  // As when the file was checked: without a log nothing beside the file is read, and nothing is created there.
  const bool logExists = QFileInfo::exists(path + "-wal");
  db.setDatabaseName("file:" + QUrl::toPercentEncoding(path, "/") + (logExists ? "?mode=ro" : "?mode=ro&immutable=1"));
  db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000");
  if (!db.open()) store->RaiseDatabaseError(db.lastError());
  HardenSqliteConnection(SqliteHandleOf(db));
  if (store->StoredSchemaVersion() != facts.schemaVersion) RaiseDamaged(path);
  return store;
}

std::unique_ptr<CSqliteProjectStore> CSqliteProjectStore::OpenAnotherConnection(const QString& path) {
  std::unique_ptr<CSqliteProjectStore> store(new CSqliteProjectStore(NewConnectionName(), path));
  store->ConnectReadWrite(false);
  if (store->GetMeta("schema_version") != QString::number(SchemaVersion)) RaiseDamaged(path);
  return store;
}

std::function<std::unique_ptr<IProjectStore>()> CSqliteProjectStore::ConnectionMaker() const {
  return [path = Location()]() -> std::unique_ptr<IProjectStore> { return OpenAnotherConnection(path); };
}

}  // namespace FormsController
