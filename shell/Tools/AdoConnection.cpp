#include "Tools/AdoConnection.h"

#include "QelMessage.h"
#include "Shared/ConnectionString.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Native errors of the server family whose messages the "MSG_SQL_" texts translate.
enum : int {
  kDuplicateKey = 2627,      // unique or primary key constraint
  kDuplicateIndex = 2601,    // unique index
  kStatementConflict = 547,  // foreign key or check constraint, named by statement kind
  kStatementEnded = 3621,    // "the statement has been terminated": only follows another error
};

// The n-th name in apostrophes decides the message; without it the whole text is the name.
Qel::CUnicodeString TranslateNamedSqlError(const Qel::CUnicodeString& text, int n, const char* prefix) {
  const QString& s = text.Q();
  // Apostrophes pair up from the left, so name n lies between entries 2n and 2n+1 of this list. In
  // "constraint 'PK_A' ... object 'dbo.T'" n = 0 gives PK_A and n = 1 gives dbo.T.
  QList<qsizetype> apostrophes;
  for (qsizetype i = 0; i < s.size(); ++i)
    if (s[i] == QLatin1Char('\'')) apostrophes << i;
  QString name = s;
  if (apostrophes.size() >= 2 * n + 2) {
    const qsizetype open = apostrophes[2 * n];
    name = s.mid(open + 1, apostrophes[2 * n + 1] - open - 1);
  }
  if (name.isEmpty()) return text;
  // Keys are looked up in capitals: MSG_SQL_INS_ and pk_a make MSG_SQL_INS_PK_A.
  const Qel::CUnicodeString key = (QString::fromLatin1(prefix) + name).toUpper();
  return Qel::MessageExists(key) ? Qel::GetMessageText(key) : text;
}

// The first word of the text tells the kind of statement, in any case: "INSERT statement
// conflicted with constraint 'FK_A'" is looked up as MSG_SQL_INS_FK_A. A text with another first
// word, or without a blank, comes back unchanged.
Qel::CUnicodeString TranslateStatementSqlError(const Qel::CUnicodeString& text) {
  const int blank = text.Find(u' ');
  if (blank < 0) return text;
  const Qel::CUnicodeString word = text.Left(blank);
  if (word.CompareNoCase("INSERT") == 0) return TranslateNamedSqlError(text, 0, "MSG_SQL_INS_");
  if (word.CompareNoCase("UPDATE") == 0) return TranslateNamedSqlError(text, 0, "MSG_SQL_UPD_");
  if (word.CompareNoCase("DELETE") == 0) return TranslateNamedSqlError(text, 0, "MSG_SQL_DEL_");
  return text;
}

// "KEY;param;param;": a message of the resource library raised by the database itself (a trigger).
Qel::CUnicodeString TranslateMessageReference(const Qel::CUnicodeString& text) {
  const QStringList parts = text.Q().split(QLatin1Char(';'));
  const Qel::CUnicodeString key = parts.first();
  // The texts are the database's own; a database that names one we do not have keeps its text.
  if (!Qel::MessageExists(key)) return text;
  Qel::CUnicodeString message = Qel::GetMessageText(key);
  // The closing semicolon leaves one more part, which is skipped: "MSG_SQL_X;A;B;" splits into
  // four parts, and only A and B are parameters.
  for (qsizetype i = 1; i + 1 < parts.size(); ++i) message.SubstParam(parts[i]);
  return message;
}

// Values the driver takes as such; everything else in a connection string is a connection option.
bool isDriverValue(const Qel::CUnicodeString& name) {
  // Putting the name into an empty connection string and asking Has leaves it to CConnectionString
  // to decide which names match.
  CConnectionString one;
  one.Set(name, {});
  for (const char* known :
       {"Provider", "Host", "Port", "Database", "User ID", "Password", CConnectionString::PasswordKey})
    if (one.Has(known)) return true;
  return false;
}

// A null string would be bound as SQL NULL, and "NULL = ''" restricts everything away.
QString bindable(const Qel::CUnicodeString& value) { return value.Q().isNull() ? QStringLiteral("") : value.Q(); }

// The quoted form libpq reads in a connection string, where an unquoted blank would end the value:
// O'Hara becomes 'O\'Hara'.
QString quotedOption(const QString& value) {
  QString v = value;
  // Backslashes go first. In the other order the backslash just put before an apostrophe would be
  // doubled too, and the apostrophe would end the value.
  v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

}  // namespace

// ---- errors

Qel::CUnicodeString CAdoException::GetMessageText() const {
  QStringList lines;
  for (const Qel::CUnicodeString& m : m_messages) lines << m.Q();
  return lines.join(QLatin1Char('\n'));
}

// The number decides where the name stands: 2627 names the constraint first, 2601 names the table
// first and the index second. Both use the MSG_SQL_INS_ texts, also when an UPDATE caused the
// duplicate.
Qel::CUnicodeString TranslateProviderError(int nativeError, const Qel::CUnicodeString& text) {
  switch (nativeError) {
  case kDuplicateKey:
    return TranslateNamedSqlError(text, 0, "MSG_SQL_INS_");
  case kDuplicateIndex:
    return TranslateNamedSqlError(text, 1, "MSG_SQL_INS_");
  case kStatementConflict:
    return TranslateStatementSqlError(text);
  case kStatementEnded:
    return {};
  default:
    return text.Find("MSG_SQL_") >= 0 ? TranslateMessageReference(text) : text;
  }
}

// Gives a PostgreSQL unique violation (23505) the form of error 2627, so that both share one
// translation: "users_pkey" becomes 'users_pkey' and is looked up as MSG_SQL_INS_USERS_PKEY. The
// -1 of other errors matches no case in TranslateProviderError and ends in its default branch.
TProviderError ProviderErrorFromSqlError(const QString& driverName, const QSqlError& error) {
  QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
  if (driverName == QLatin1String("QPSQL") && error.nativeErrorCode() == QLatin1String("23505")) {
    // PostgreSQL names the violated unique constraint in double quotes.
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    // Without a complete pair of quotes close is -1, and the text is passed on as it is, still as
    // a duplicate key.
    if (close > open) {
      const QString name = text.mid(open + 1, close - open - 1);
      return {kDuplicateKey, text.left(open) + QLatin1Char('\'') + name + QLatin1Char('\'') + text.mid(close + 1)};
    }
    return {kDuplicateKey, text};
  }
  // Other numbers of other drivers mean other things: only message references are translated.
  return {-1, text};
}

void ThrowAdoException(const Qel::CArray<TProviderError>& errors, const Qel::CUnicodeString& fallback) {
  Qel::CArray<Qel::CUnicodeString> messages;
  for (const TProviderError& e : errors) {
    Qel::CUnicodeString text = TranslateProviderError(e.NativeError, e.Text);
    if (!text.IsEmpty()) messages.push_back(std::move(text));
  }
  // The exception carries at least one message, even if each error was dropped as empty.
  if (messages.empty()) messages.push_back(fallback);
  throw CAdoException(std::move(messages));
}

// ---- connection

CAdoConnection::CAdoConnection() { resetCaches(); }

CAdoConnection::~CAdoConnection() { Close(); }

void CAdoConnection::resetCaches() {
  m_literals = TAdoLiteralInfo();
  m_schemaSeparator.Empty();
  m_providerTypes.clear();
}

// May be called repeatedly: without a connection name it only clears the string and the caches.
// The password prompt is kept for a later Open.
void CAdoConnection::Close() {
  if (!m_connection.isEmpty()) {
    {
      // The inner block ends this handle's life before removeDatabase, since Qt warns about a
      // connection still in use and breaks the queries left on it. The false keeps database() from
      // opening a closed connection.
      QSqlDatabase db = QSqlDatabase::database(m_connection, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
  }
  m_connectionString.Empty();
  resetCaches();
}

// Steps depend on their order: the settings must be on db before db.open(), and LoadSchemaInfo
// needs the open connection. Once the connection is registered m_connection holds its name, so
// after a later failure Close or the next Open can remove it.
void CAdoConnection::Open(const Qel::CUnicodeString& connectionString, int cursorLocation) {
  // Every query here reads its rows at once: the client-side cursor is how Qt SQL works anyway.
  Q_UNUSED(cursorLocation);
  m_connectionString = connectionString;
  if (!m_connection.isEmpty()) {
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
  }
  CConnectionString connection(connectionString);
  // The password goes into this local object; m_connectionString keeps the text as the caller
  // passed it.
  CKeyring::ResolvePassword(connection, m_prompt);

  // The name is taken in any case and with or without its Q: "sqlite" becomes QSQLITE, and
  // "PostgreSQL" becomes QPOSTGRESQL and then QPSQL.
  QString driver = connection.Get(CConnectionString::Provider).Q().trimmed().toUpper();
  if (driver.isEmpty()) driver = QStringLiteral("QSQLITE");
  if (!driver.startsWith(QLatin1Char('Q'))) driver.prepend(QLatin1Char('Q'));
  if (driver == QLatin1String("QPOSTGRESQL")) driver = QStringLiteral("QPSQL");
  if (!QSqlDatabase::isDriverAvailable(driver))
    throw Qel::CError("ERR_SH_DB_PROVIDER_MISSING", {connection.Get(CConnectionString::Provider)});

  // Qt keeps connections by name for the whole program, and adding a name again replaces the
  // earlier connection. A new UUID keeps several CAdoConnection objects apart.
  const QString name = QStringLiteral("ado-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
  m_connection = name;
  QStringList options;
  if (driver == QLatin1String("QODBC")) {
    // The ODBC driver manager reads its own connection string; user and password are added by Qt.
    CConnectionString odbc;
    for (const auto& [key, value] : connection.Pairs()) {
      CConnectionString one;
      one.Set(key, {});
      if (!one.Has(CConnectionString::Provider) && !one.Has("User ID") && !one.Has(CConnectionString::Password) &&
          !one.Has(CConnectionString::PasswordKey))
        odbc.Set(key, value);
    }
    db.setDatabaseName(odbc.GetText());
  } else {
    db.setDatabaseName(connection.Get("Database"));
    db.setHostName(connection.Get("Host"));
    // Names that isDriverValue does not know become options. QPSQL passes them into libpq's
    // connection string, hence the quoting there.
    for (const auto& [key, value] : connection.Pairs())
      if (!isDriverValue(key))
        options << key.Q() + QLatin1Char('=') + (driver == QLatin1String("QPSQL") ? quotedOption(value) : value.Q());
  }
  if (connection.Has("Port")) {
    int32_t port = 0;
    // Accepts 1 to 65535, so 0 and 70000 raise the error. Without a Port entry the driver's
    // default stays in force.
    if (!connection.Get("Port").Value(port) || port <= 0 || port > 65535)
      throw Qel::CError("ERR_SH_BAD_CONNECTION_STRING");
    db.setPort(port);
  }
  db.setUserName(connection.Get("User ID"));
  db.setPassword(connection.GetPassword());
  db.setConnectOptions(options.join(QLatin1Char(';')));

  // SQLite would create a missing file and show an empty database instead of the mistyped path.
  if (driver == QLatin1String("QSQLITE")) {
    const QString file = db.databaseName();
    if (file.isEmpty() || (file != QLatin1String(":memory:") && !QFileInfo(file).isFile()))
      throw Qel::CError("ERR_SH_DB_FILE_NOT_FOUND", {file});
  }
  if (!db.open()) throwSqlError(db.lastError());
  LoadSchemaInfo();
  // Set after LoadSchemaInfo, whose queries therefore still run under the limit the database had
  // by default. 600 seconds become 600000 ms.
  SetCommandTimeout(600);
}

bool CAdoConnection::IsOpen() const {
  return !m_connection.isEmpty() && QSqlDatabase::database(m_connection, false).isOpen();
}

// The result shares the connection instead of copying it. Callers must drop it and its queries
// before Close or another Open, and use it only in the thread that opened the connection.
QSqlDatabase CAdoConnection::GetDatabase() const {
  QEL_ASSERT(!m_connection.isEmpty());
  return QSqlDatabase::database(m_connection, false);
}

bool CAdoConnection::isSQLite() const { return GetDatabase().driverName() == QLatin1String("QSQLITE"); }

// Also works when open() itself failed, as the driver name is known once the connection is
// registered. error.text() serves as the message if translation leaves nothing.
void CAdoConnection::throwSqlError(const QSqlError& error) const {
  const QString driver = m_connection.isEmpty() ? QString() : GetDatabase().driverName();
  ThrowAdoException({ProviderErrorFromSqlError(driver, error)}, error.text());
}

// Zero differs by driver: PostgreSQL then sets no limit, while SQLite does not wait for a lock at
// all. Drivers other than these two keep their own setting.
void CAdoConnection::SetCommandTimeout(int seconds) {
  QEL_ASSERT(!m_connection.isEmpty());
  QEL_ASSERT(seconds >= 0);
  QSqlDatabase db = GetDatabase();
  // Computed in 64 bits, because above 2147483 seconds the product leaves the int range.
  const qint64 ms = qint64(seconds) * 1000;
  QString sql;
  // SQLite has no statement limit; what makes it wait is another writer's lock.
  if (db.driverName() == QLatin1String("QSQLITE"))
    sql = QStringLiteral("PRAGMA busy_timeout = %1").arg(ms);
  else if (db.driverName() == QLatin1String("QPSQL"))
    sql = QStringLiteral("SET statement_timeout = %1").arg(ms);
  if (sql.isEmpty()) return;
  QSqlQuery q(db);
  if (!q.exec(sql)) throwSqlError(q.lastError());
}

// Values fill the question marks by position, so one that is used twice must be passed twice. The
// query comes back executed and standing before its first row, ready for next(). Derived classes
// can act before each run through OnBeforeSchemaQuery.
QSqlQuery CAdoConnection::runSchemaQuery(const QString& sql, const QVariantList& values) {
  QSqlDatabase db = GetDatabase();
  OnBeforeSchemaQuery();
  QSqlQuery q(db);
  // Has to be set before the query runs; the rows can then be read only once, from first to last.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throwSqlError(q.lastError());
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throwSqlError(q.lastError());
  return q;
}

void CAdoConnection::LoadSchemaInfo() {
  QEL_ASSERT(IsOpen());
  QSqlDatabase db = GetDatabase();
  m_providerTypes.clear();
  if (isSQLite()) {
    // SQLite's storage classes; any declared type name maps onto one of them.
    const std::pair<const char*, QMetaType::Type> classes[] = {{"INTEGER", QMetaType::LongLong},
                                                               {"REAL", QMetaType::Double},
                                                               {"TEXT", QMetaType::QString},
                                                               {"BLOB", QMetaType::QByteArray},
                                                               {"NUMERIC", QMetaType::Double}};
    for (const auto& [typeName, type] : classes) {
      TAdoProviderType t;
      t.TypeName = typeName;
      t.DataType = int32_t(type);
      // Text and bytes have no fixed length and are written between quotes, bytes as in X'0AFF'.
      // The numeric classes get empty quotes.
      t.IsLong = type == QMetaType::QString || type == QMetaType::QByteArray;
      t.LiteralPrefix = type == QMetaType::QString ? "'" : type == QMetaType::QByteArray ? "X'" : "";
      t.LiteralSuffix = t.LiteralPrefix.IsEmpty() ? "" : "'";
      m_providerTypes.push_back(t);
    }
  } else if (db.driverName() == QLatin1String("QPSQL")) {
    // typtype 'b' keeps base types, and typelem = 0 leaves out arrays.
    QSqlQuery q = runSchemaQuery(QStringLiteral("SELECT typname, typlen FROM pg_catalog.pg_type "
                                                "WHERE typtype = 'b' AND typelem = 0 ORDER BY typname"),
                                 {});
    while (q.next()) {
      TAdoProviderType t;
      t.TypeName = q.value(0).toString();
      t.ColumnSize = q.value(1).toInt();
      // PostgreSQL marks types of variable length by a negative typlen: text has -1 and counts as
      // long, int4 has 4 and does not.
      t.IsLong = t.ColumnSize < 0;
      m_providerTypes.push_back(t);
    }
  }

  m_literals = TAdoLiteralInfo();
  m_schemaSeparator.Empty();
  // The driver's own escaping of a plain name shows its quote characters.
  const QString probe = db.driver()->escapeIdentifier(QStringLiteral("a"), QSqlDriver::FieldName);
  // For "a" in double quotes the position is 1, and what stands before and after it becomes the
  // quote pair. A driver that returns the bare name leaves both empty, and QuoteIdentifier falls
  // back to double quotes.
  const qsizetype at = probe.indexOf(QLatin1Char('a'));
  if (at >= 0) {
    m_literals.QuotePrefix = probe.left(at);
    m_literals.QuoteSuffix = probe.mid(at + 1);
  }
  m_schemaSeparator = ".";
  if (db.driverName() == QLatin1String("QPSQL")) {
    // The server reports its own limit, 63 in a standard build, and all three name rules take it.
    // Other drivers keep -1.
    QSqlQuery q = runSchemaQuery(QStringLiteral("SELECT current_setting('max_identifier_length')::int"), {});
    if (q.next())
      m_literals.TableName.MaxLen = m_literals.ProcedureName.MaxLen = m_literals.ColumnName.MaxLen = q.value(0).toInt();
  }
}

Qel::CUnicodeString CAdoConnection::QuoteIdentifier(const Qel::CUnicodeString& name) const {
  QEL_ASSERT(!m_connection.isEmpty());
  // Not QSqlDriver::escapeIdentifier itself: it passes through names that already look quoted
  // (and splits table names at dots), so a crafted name could end the quotes and add SQL of its own.
  const QString prefix = m_literals.QuotePrefix.IsEmpty() ? QStringLiteral("\"") : m_literals.QuotePrefix.Q();
  const QString suffix = m_literals.QuoteSuffix.IsEmpty() ? prefix : m_literals.QuoteSuffix.Q();
  QString inner = name.Q();
  // Only the closing quote can end the name, so only it is doubled: a"b becomes "a""b", and with
  // brackets a]b becomes [a]]b]. A dot stays part of the name, so schema and table must be quoted
  // separately.
  inner.replace(suffix, suffix + suffix);
  return prefix + inner + suffix;
}

void CAdoConnection::GetSchemaNames(Qel::CArray<Qel::CUnicodeString>& names) {
  QEL_ASSERT(!m_connection.isEmpty());
  names.clear();
  QSqlQuery q =
      isSQLite()
          ? runSchemaQuery(
                QStringLiteral("SELECT schema FROM pragma_table_list WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"), {})
          : runSchemaQuery(QStringLiteral("SELECT schema_name FROM information_schema.schemata"), {});
  while (q.next()) {
    const Qel::CUnicodeString name = q.value(0).toString();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
}

void CAdoConnection::GetTableNames(Qel::CArray<Qel::CUnicodeString>& names, const Qel::CUnicodeString& schema,
                                   const Qel::CUnicodeString& tableName) {
  QEL_ASSERT(!m_connection.isEmpty());
  names.clear();
  const QString s = bindable(schema), t = bindable(tableName);
  // Each restriction is bound twice: the first mark lets every row through when the value is
  // empty, the second compares. Without a schema, a table name present in two schemas is listed
  // twice.
  QSqlQuery q =
      isSQLite()
          ? runSchemaQuery(QStringLiteral("SELECT name FROM pragma_table_list WHERE type = 'table' "
                                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                          "AND (? = '' OR schema = ?) AND (? = '' OR name = ?)"),
                           {s, s, t, t})
          : runSchemaQuery(
                QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_type = 'BASE TABLE' "
                               "AND (? = '' OR table_schema = ?) AND (? = '' OR table_name = ?) "
                               "ORDER BY table_schema, table_name"),
                {s, s, t, t});
  while (q.next()) names.push_back(q.value(0).toString());
}

void CAdoConnection::GetColumns(const Qel::CUnicodeString& table, Qel::CArray<TAdoColumn>& columns,
                                const Qel::CUnicodeString& schema) {
  QEL_ASSERT(!m_connection.isEmpty());
  columns.clear();
  // An unknown table gives an empty list, not an error. Without a schema SQLite picks one table by
  // its own search order, while information_schema returns the columns of same-named tables in all
  // schemas, one schema after another.
  QSqlQuery q =
      isSQLite()
          ? (schema.IsEmpty()
                 ? runSchemaQuery(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {bindable(table)})
                 : runSchemaQuery(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"),
                                  {bindable(table), bindable(schema)}))
          : runSchemaQuery(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                          "WHERE table_name = ? AND (? = '' OR table_schema = ?) "
                                          "ORDER BY table_schema, ordinal_position"),
                           {bindable(table), bindable(schema), bindable(schema)});
  while (q.next()) columns.push_back({q.value(0).toString(), q.value(1).toString()});
}

void CAdoConnection::GetColumnNames(const Qel::CUnicodeString& table, Qel::CArray<Qel::CUnicodeString>& names,
                                    const Qel::CUnicodeString& schema) {
  Qel::CArray<TAdoColumn> columns;
  // names is cleared only after this call, so it keeps its contents if the query throws.
  GetColumns(table, columns, schema);
  names.clear();
  for (const TAdoColumn& c : columns) names.push_back(c.Name);
}
