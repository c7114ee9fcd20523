// Schema browsing and database error texts over real SQLite files.

#include "TestSupport.h"
#include "Tools/AdoConnection.h"

#include "QelMessage.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

using Qel::CArray;
using Qel::CUnicodeString;

// Texts the database's own messages are translated to; the real ones are specific to a customer's database.
const char* const kTexts[][2] = {
    {"MSG_SQL_INS_PK_ORDERS", "This order number is taken."},
    {"MSG_SQL_DEL_FK_CUSTOMER", "The customer still has orders."},
    {"MSG_SQL_AMOUNT_LIMIT", "The amount %1 is above the limit of %2."},
};

// Packs the texts into a resource library the way the program's own is built, and registers it.
void registerSqlTexts() {
  // Several tests call this, so the build runs once per process. The flag is set after the last
  // step, so a failed build is tried again by the next caller. An ASSERT here returns from this
  // helper alone; the calling test goes on.
  static bool done = false;
  if (done) return;
  const QString dir = QvTest::NewTempDir();
  // The translation file is keyed by message id, which is why lrelease gets -idbased below. Key
  // and text go straight into the XML without escaping, so entries of kTexts must not hold
  // characters such as & or <.
  QString ts = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
      "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"en\"><context><name></name>\n");
  // Both values go in through one arg call, which does not scan inserted text again. The %1 and %2
  // of the amount text therefore reach the file untouched, to be filled when a message is
  // translated.
  for (const auto& [key, text] : kTexts)
    ts += QStringLiteral("<message id=\"%1\"><source>%2</source><translation>%2</translation></message>\n")
              .arg(QLatin1String(key), QLatin1String(text));
  ts += QStringLiteral("</context></TS>\n");
  // lrelease writes its output into this folder, and the collection file names it by a path
  // relative to itself, so the folder has to sit beside sql.qrc.
  QDir().mkpath(dir + QStringLiteral("/texts/en"));
  QFile tsFile(dir + QStringLiteral("/sql.ts"));
  ASSERT_TRUE(tsFile.open(QIODevice::WriteOnly));
  tsFile.write(ts.toUtf8());
  // Closed before lrelease starts, because a separate process sees only what has been flushed to
  // the disk.
  tsFile.close();
  QFile qrc(dir + QStringLiteral("/sql.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::WriteOnly));
  qrc.write("<RCC><qresource prefix=\"/\"><file>texts/en/sql.qm</file></qresource></RCC>\n");
  qrc.close();
  const QString bin = QLibraryInfo::path(QLibraryInfo::BinariesPath);
  const QString libexec = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
  // execute waits for the tool and returns its exit code, or a negative value if it could not
  // start or crashed. lrelease must finish first: rcc packs the sql.qm it leaves behind.
  ASSERT_EQ(QProcess::execute(bin + QStringLiteral("/lrelease"),
                              {QStringLiteral("-idbased"), QStringLiteral("-silent"), tsFile.fileName(),
                               QStringLiteral("-qm"), dir + QStringLiteral("/texts/en/sql.qm")}),
            0);
  ASSERT_EQ(
      QProcess::execute(libexec + QStringLiteral("/rcc"), {QStringLiteral("--binary"), qrc.fileName(),
                                                           QStringLiteral("-o"), dir + QStringLiteral("/sql.rcc")}),
      0);
  Qel::AddResourceModule("SqlTexts", dir + QStringLiteral("/sql.rcc"));
  done = true;
}

// Runs statements on a file through a connection of its own.
void execOn(const QString& file, const QStringList& statements) {
  // The name is made from the file's path, so this connection replaces neither the default one nor
  // that of another file.
  const QString name = QStringLiteral("setup-") + file;
  {
    // The inner block ends the lives of db and q before removeDatabase is called; Qt expects no
    // open query or database handle on a connection that is being removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // Statements run in order and the first failure stops the rest, so a later one may rely on
    // what an earlier one created.
    for (const QString& s : statements)
      ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
  }
  QSqlDatabase::removeDatabase(name);
}

// Gives each test two fresh SQLite files and a connection that is not yet open. Tests that need
// one schema open mainFile themselves; those that need two call OpenWithAux.
class AdoConnectionTest : public testing::Test {
protected:
  void SetUp() override {
    dir = QvTest::NewTempDir();
    mainFile = dir + QStringLiteral("/main.db");
    auxFile = dir + QStringLiteral("/aux.db");
    // The odd parts of this schema are there for particular tests. AUTOINCREMENT makes SQLite add
    // a table of its own, which table lists must leave out; note has no declared type; the view
    // must not count as a table. The trigger refuses amounts above 1000 with a message reference,
    // so the row of 10 goes in.
    execOn(mainFile, {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
                      QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT UNIQUE, "
                                     "amount REAL, customer INTEGER REFERENCES customers(id), note)"),
                      QStringLiteral("CREATE VIEW order_view AS SELECT number, amount FROM orders"),
                      QStringLiteral("CREATE TRIGGER amount_limit BEFORE INSERT ON orders WHEN NEW.amount > 1000 "
                                     "BEGIN SELECT RAISE(ABORT, 'MSG_SQL_AMOUNT_LIMIT;too high;1000;'); END"),
                      QStringLiteral("INSERT INTO orders (number, amount) VALUES ('A-1', 10)")});
    // No table name is shared with the main file, so a lookup in the wrong schema shows up as an
    // empty result.
    execOn(auxFile, {QStringLiteral("CREATE TABLE archive (payload BLOB, stamp DATETIME)"),
                     QStringLiteral("CREATE VIEW archive_view AS SELECT stamp FROM archive")});
  }

  // Attaches the second file as schema aux on the connection under test. An attachment belongs to
  // one connection, so it has to be made through GetDatabase rather than through execOn. The path
  // is bound as a value and needs no quoting.
  void OpenWithAux() {
    connection.Open(QStringLiteral("Provider=QSQLITE;Database=") + mainFile);
    QSqlQuery q(connection.GetDatabase());
    ASSERT_TRUE(q.prepare(QStringLiteral("ATTACH DATABASE ? AS aux")));
    q.addBindValue(auxFile);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  }

  QString dir, mainFile, auxFile;
  CAdoConnection connection;
};

// Turns the names into standard strings, which compare with plain literals and which googletest
// can print when a check fails.
std::vector<std::string> plain(const CArray<CUnicodeString>& names) {
  std::vector<std::string> out;
  for (const CUnicodeString& n : names) out.push_back(n.ToUtf8().toStdString());
  return out;
}

// The connection string names no provider, yet the file must open as SQLite. After Close the
// string, the provider types and the literals must be back at their empty state, with -1 as the
// table name's length.
TEST_F(AdoConnectionTest, OpensAndClosesWithTheProvidersQuoteLiterals) {
  connection.Open(QStringLiteral("Database=") + mainFile);
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.GetLiterals().QuotePrefix, "\"");
  EXPECT_EQ(connection.GetLiterals().QuoteSuffix, "\"");
  EXPECT_EQ(connection.GetSchemaSeparator(), ".");
  EXPECT_FALSE(connection.GetProviderTypes().empty());
  connection.Close();
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_TRUE(connection.GetConnectionString().IsEmpty());
  EXPECT_TRUE(connection.GetProviderTypes().empty());
  EXPECT_EQ(connection.GetLiterals().TableName.MaxLen, -1);
}

TEST_F(AdoConnectionTest, SchemasAreListedOnceEach) {
  OpenWithAux();
  // The old entry must be gone afterwards: the call replaces the array's content instead of adding
  // to it.
  CArray<CUnicodeString> names{"stale"};
  connection.GetSchemaNames(names);
  EXPECT_EQ(plain(names), (std::vector<std::string>{"main", "aux"}));
}

// An empty schema or table name means no filter on that part, and both filters apply together. So
// orders alone finds one table, while orders within aux finds none. Asking for order_view by name
// still gives nothing, as it is a view.
TEST_F(AdoConnectionTest, TablesAreFilteredByTypeSchemaAndName) {
  OpenWithAux();
  struct Case {
    const char* schema;
    const char* table;
    std::vector<std::string> expected;
  } cases[] = {
      {"", "", {"customers", "orders", "archive"}},
      {"main", "", {"customers", "orders"}},
      {"aux", "", {"archive"}},
      {"", "orders", {"orders"}},
      {"", "order_view", {}},
      {"aux", "orders", {}},
  };
  // Leaving both filters out must equal passing them empty: customers, orders and archive make
  // three.
  CArray<CUnicodeString> all;
  connection.GetTableNames(all);
  EXPECT_EQ(all.size(), 3u);
  for (const Case& c : cases) {
    CArray<CUnicodeString> names;
    connection.GetTableNames(names, c.schema, c.table);
    std::vector<std::string> got = plain(names);
    // Both sides are sorted because the order of the tables is not part of what is checked.
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "schema '" << c.schema << "' table '" << c.table << "'";
  }
}

TEST_F(AdoConnectionTest, ColumnsComeWithTheirDeclaredTypes) {
  OpenWithAux();
  CArray<TAdoColumn> columns;
  // Columns are expected in the order of the CREATE TABLE statement. The type is the declared
  // text, so note, declared without one, gives an empty string.
  connection.GetColumns("orders", columns);
  std::vector<std::pair<std::string, std::string>> got;
  for (const TAdoColumn& c : columns)
    got.emplace_back(c.Name.ToUtf8().toStdString(), c.TypeName.ToUtf8().toStdString());
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, std::string>>{
                {"id", "INTEGER"}, {"number", "TEXT"}, {"amount", "REAL"}, {"customer", "INTEGER"}, {"note", ""}}));

  CArray<CUnicodeString> names;
  // The schema comes last here. The table archive exists in aux alone, so the same question to
  // main must give an empty list and also clear the two names left from the call before.
  connection.GetColumnNames("archive", names, "aux");
  EXPECT_EQ(plain(names), (std::vector<std::string>{"payload", "stamp"}));
  connection.GetColumnNames("archive", names, "main");
  EXPECT_TRUE(names.empty());
}

TEST_F(AdoConnectionTest, NamesFromOutsideNeverBecomeStatements) {
  OpenWithAux();
  CArray<CUnicodeString> names;
  // If the name were pasted into a statement, its apostrophe would end the literal and the rest
  // would run as SQL. Treated as a value, it is just a table that does not exist.
  connection.GetColumnNames("orders'); DROP TABLE orders; --", names);
  EXPECT_TRUE(names.empty());
  // Pasted into a condition, this schema name would make it true for every row and list tables; as
  // a value it matches no schema.
  connection.GetTableNames(names, "main' OR '1'='1", "");
  EXPECT_TRUE(names.empty());

  // Names that Qt's own escaping would pass through unquoted stay one name each.
  QSqlQuery q(connection.GetDatabase());
  // Each name would mean something else without proper quoting: a.b would be table b in schema a,
  // and "customers" with its own quotes would be the existing table customers.
  for (const char* hostile : {"x\"; DROP TABLE orders; --", "\"customers\"", "[a] OR 1", "a.b"}) {
    const QString quoted = connection.QuoteIdentifier(hostile);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (v)").arg(quoted))) << hostile;
    // The lookup gets the raw name, not the quoted one, and must find the single column v of the
    // table just created.
    connection.GetColumnNames(hostile, names);
    EXPECT_EQ(plain(names), (std::vector<std::string>{"v"})) << hostile;
  }
  // The table orders must have outlived both names carrying a DROP, and customers must still have
  // its own columns rather than those of its quoted namesake.
  connection.GetTableNames(names, "main", "orders");
  EXPECT_EQ(names.size(), 1u);
  connection.GetColumnNames("customers", names);
  EXPECT_EQ(plain(names), (std::vector<std::string>{"id", "name"}));
}

TEST_F(AdoConnectionTest, OpeningFailuresAreClear) {
  // Each case pairs a connection string with the key of the expected error. Keys are compared
  // instead of texts, so the check does not depend on the wording or language of the message.
  const struct {
    QString text;
    const char* key;
  } cases[] = {
      {QStringLiteral("Database=") + dir + QStringLiteral("/missing.db"), "ERR_SH_DB_FILE_NOT_FOUND"},
      {QStringLiteral("Provider=NoSuchDriver;Database=x"), "ERR_SH_DB_PROVIDER_MISSING"},
      {QStringLiteral("Provider=QSQLITE;Database=\"unclosed"), "ERR_SH_BAD_CONNECTION_STRING"},
  };
  for (const auto& c : cases) {
    try {
      connection.Open(c.text);
      ADD_FAILURE() << "opened " << c.text.toStdString();
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), c.key);
    }
  }
  // SQLite by default creates a file that is not there when it opens it. A mistyped path must be
  // reported without leaving an empty database behind.
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/missing.db")));
}

TEST_F(AdoConnectionTest, ADamagedFileGivesTheDatabasesText) {
  const QString junk = dir + QStringLiteral("/junk.db");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A full block of the same letter has no SQLite header, so the file exists but cannot be read as
  // a database.
  f.write(QByteArray(4096, 'j'));
  f.close();
  CArray<CUnicodeString> names;
  try {
    // SQLite may not look at the content until the first statement, so opening can succeed and
    // listing the schemas fail. Both calls are in the try block, and either may throw.
    connection.Open(QStringLiteral("Database=") + junk);
    connection.GetSchemaNames(names);
    ADD_FAILURE() << "a damaged file was read";
  } catch (const CAdoException& e) {
    ASSERT_EQ(e.Messages().size(), 1u);
    EXPECT_GE(e.GetMessageText().FindNoCase("not a database"), 0) << e.GetMessageText();
  }
}

TEST_F(AdoConnectionTest, QueryingWithoutAConnectionIsAnInternalError) {
  CArray<CUnicodeString> names;
  EXPECT_THROW(connection.GetSchemaNames(names), Qel::CInternalError);
  EXPECT_THROW(connection.GetTableNames(names), Qel::CInternalError);
  EXPECT_THROW(connection.GetColumnNames("orders", names), Qel::CInternalError);
  // Opened first, so that the error below is due to the negative timeout and not to the missing
  // connection.
  connection.Open(QStringLiteral("Database=") + mainFile);
  EXPECT_THROW(connection.SetCommandTimeout(-1), Qel::CInternalError);
}

// Checks how an error number and text become a key of kTexts. For 2627 with 'PK_Orders' the name
// is put in capitals after MSG_SQL_INS_, giving MSG_SQL_INS_PK_ORDERS. For 547 a DELETE gives
// MSG_SQL_DEL_FK_CUSTOMER, while an INSERT leads to no known text. Without a matching text the
// original message stays as it was. A text without apostrophes, such as pk_orders, is taken whole
// as the name.
TEST(ProviderErrorTest, TranslationTable) {
  registerSqlTexts();
  const struct {
    int native;
    const char* text;
    const char* expected;
  } cases[] = {
      // duplicate key: the first name in apostrophes is the constraint
      {2627, "Violation of PRIMARY KEY constraint 'PK_Orders'. Cannot insert duplicate key in object 'Orders'.",
       "This order number is taken."},
      {2627, "Violation of UNIQUE KEY constraint 'UQ_Other'.", "Violation of UNIQUE KEY constraint 'UQ_Other'."},
      {2627, "pk_orders", "This order number is taken."},
      {2627, "Violation of constraint ''.", "Violation of constraint ''."},
      // duplicate index row: the second name is the index
      {2601, "Cannot insert duplicate key row in object 'Orders' with unique index 'PK_Orders'.",
       "This order number is taken."},
      // statement conflicts: the statement kind chooses the prefix
      {547, "DELETE statement conflicted with COLUMN REFERENCE constraint 'FK_Customer'.",
       "The customer still has orders."},
      {547, "delete statement conflicted with COLUMN REFERENCE constraint 'FK_Customer'.",
       "The customer still has orders."},
      {547, "INSERT statement conflicted with COLUMN FOREIGN KEY constraint 'FK_Customer'.",
       "INSERT statement conflicted with COLUMN FOREIGN KEY constraint 'FK_Customer'."},
      {547, "MERGE statement conflicted with constraint 'FK_Customer'.",
       "MERGE statement conflicted with constraint 'FK_Customer'."},
      {547, "DELETE", "DELETE"},
      // the statement-terminated follower is dropped
      {3621, "The statement has been terminated.", ""},
      // message references raised by the database
      {50000, "MSG_SQL_AMOUNT_LIMIT;a;b;", "The amount a is above the limit of b."},
      {50000, "MSG_SQL_AMOUNT_LIMIT;a;b", "The amount a is above the limit of %2."},
      {50000, "MSG_SQL_UNKNOWN_TEXT;a;", "MSG_SQL_UNKNOWN_TEXT;a;"},
      {50000, "Arithmetic overflow.", "Arithmetic overflow."},
  };
  // In the raised references a parameter counts only when a semicolon closes it: "a;b;" fills both
  // places, while "a;b" fills the first and leaves %2 standing.
  for (const auto& c : cases)
    EXPECT_EQ(TranslateProviderError(c.native, c.text), c.expected) << c.native << " " << c.text;
}

TEST(ProviderErrorTest, ExceptionKeepsEveryMessageOrFallsBack) {
  registerSqlTexts();
  // Returns the messages carried by the exception. The last line gives a value that none of the
  // expected lists contains, so a call that returns normally fails the comparison.
  auto messagesOf = [](const CArray<TProviderError>& errors) {
    try {
      ThrowAdoException(errors, "driver text");
    } catch (const CAdoException& e) {
      return plain(e.Messages());
    }
    return std::vector<std::string>{"not thrown"};
  };
  // The driver's text stands in when there are no errors, and also when every error was dropped in
  // translation. In the mixed case the dropped 3621 leaves no gap, and the other two keep their
  // order.
  EXPECT_EQ(messagesOf({}), (std::vector<std::string>{"driver text"}));
  EXPECT_EQ(messagesOf({{3621, "The statement has been terminated."}}), (std::vector<std::string>{"driver text"}));
  EXPECT_EQ(messagesOf({{2627, "constraint 'PK_Orders'"}, {3621, "The statement has been terminated."}, {1, "more"}}),
            (std::vector<std::string>{"This order number is taken.", "more"}));
}

// Follows a reference from the trigger to the finished text. The amount 5000 exceeds 1000, so the
// insert is aborted with MSG_SQL_AMOUNT_LIMIT;too high;1000; as its message. The parts after the
// key fill %1 and %2, so the wording comes from the trigger and the 5000 does not appear.
TEST_F(AdoConnectionTest, ADatabaseTriggersMessageReferenceIsTranslated) {
  registerSqlTexts();
  connection.Open(QStringLiteral("Database=") + mainFile);
  QSqlQuery q(connection.GetDatabase());
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO orders (number, amount) VALUES (?, ?)")));
  q.addBindValue(QStringLiteral("B-1"));
  q.addBindValue(5000);
  ASSERT_FALSE(q.exec());
  try {
    ThrowAdoException({ProviderErrorFromSqlError(QStringLiteral("QSQLITE"), q.lastError())}, q.lastError().text());
  } catch (const CAdoException& e) {
    EXPECT_EQ(e.GetMessageText(), "The amount too high is above the limit of 1000.");
  }
}

TEST(ProviderErrorTest, PostgresUniqueViolationNamesItsConstraint) {
  registerSqlTexts();
  // The error is built by hand, so neither a server nor the PostgreSQL driver is needed. State
  // 23505 must be mapped to 2627, and the constraint must be found although PostgreSQL puts it in
  // double quotes, so that both databases share one set of texts.
  const QSqlError error(QStringLiteral("QPSQL: Unable to create query"),
                        QStringLiteral("ERROR:  duplicate key value violates unique constraint \"pk_orders\""),
                        QSqlError::StatementError, QStringLiteral("23505"));
  const TProviderError provider = ProviderErrorFromSqlError(QStringLiteral("QPSQL"), error);
  EXPECT_EQ(provider.NativeError, 2627);
  EXPECT_EQ(TranslateProviderError(provider.NativeError, provider.Text), "This order number is taken.");
}

}  // namespace

// ---- PostgreSQL: a throw-away cluster from pg_virtualenv, which runs this binary again inside it

namespace {

TEST(AdoConnectionPostgres, InAThrowAwayCluster) {
  // The inner run has this variable set; without the check a run of all tests inside the cluster
  // would start another cluster.
  if (qEnvironmentVariableIsSet("QV_PG_INSIDE")) GTEST_SKIP() << "already inside the cluster";
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) GTEST_SKIP() << "no QPSQL driver (libqt6sql6-psql)";
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_PG_INSIDE"), QStringLiteral("AdoConnectionInsidePostgres.*"),
                                     300000, &exitCode, &out))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  // The exit code is also 0 when the inner test is skipped or the filter matches nothing. Looking
  // for one passed test proves that it really ran.
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST(AdoConnectionInsidePostgres, SchemasTablesColumnsAndErrors) {
  if (!qEnvironmentVariableIsSet("QV_PG_INSIDE"))
    GTEST_SKIP() << "runs inside AdoConnectionPostgres.InAThrowAwayCluster";
  registerSqlTexts();
  const QString target =
      QStringLiteral("Provider=QPSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
          .arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
               qEnvironmentVariable("PGDATABASE"), qEnvironmentVariable("PGUSER"));
  CAdoConnection connection;
  // The refused password must throw, and the same object must then be able to open with the right
  // one.
  EXPECT_THROW(connection.Open(target + QStringLiteral(";Password=wrong")), CAdoException);
  // The password is put in quotes so that a semicolon in it does not end the value.
  connection.Open(target + QStringLiteral(";Password=\"%1\"").arg(qEnvironmentVariable("PGPASSWORD")));
  ASSERT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.GetLiterals().QuotePrefix, "\"");
  // PostgreSQL keeps at most 63 bytes of an identifier in its standard build.
  EXPECT_EQ(connection.GetLiterals().TableName.MaxLen, 63);
  EXPECT_FALSE(connection.GetProviderTypes().empty());

  QSqlQuery q(connection.GetDatabase());
  // Two schemas each hold a table named orders, to tell filtered from unfiltered lookups. The
  // UNIQUE constraint is named pk_orders so that breaking it leads to a text in kTexts.
  for (const char* sql : {"CREATE SCHEMA sales", "CREATE SCHEMA archive",
                          "CREATE TABLE sales.orders (id serial PRIMARY KEY, number text CONSTRAINT pk_orders UNIQUE, "
                          "amount numeric(10,2))",
                          "CREATE VIEW sales.order_view AS SELECT number FROM sales.orders",
                          "CREATE TABLE archive.orders (payload bytea)"})
    ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
  // No statement here sets a timeout, so the session must already have this one when Open returns.
  ASSERT_TRUE(q.exec(QStringLiteral("SHOW statement_timeout")) && q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("10min"));

  CArray<CUnicodeString> names;
  connection.GetSchemaNames(names);
  // Each schema is counted on its own instead of comparing the whole list, so other schemas of the
  // server do not matter.
  for (const char* schema : {"public", "sales", "archive"})
    EXPECT_EQ(std::count(names.begin(), names.end(), CUnicodeString(schema)), 1) << schema;
  connection.GetTableNames(names, "sales");
  EXPECT_EQ(plain(names), (std::vector<std::string>{"orders"}));
  // Without a schema the name appears once for each schema that has the table, here sales and
  // archive; the result does not say which is which.
  connection.GetTableNames(names, "", "orders");
  EXPECT_EQ(plain(names), (std::vector<std::string>{"orders", "orders"}));
  connection.GetTableNames(names, "sales", "order_view");
  EXPECT_TRUE(names.empty());

  CArray<TAdoColumn> columns;
  connection.GetColumns("orders", columns, "sales");
  std::vector<std::pair<std::string, std::string>> got;
  for (const TAdoColumn& c : columns)
    got.emplace_back(c.Name.ToUtf8().toStdString(), c.TypeName.ToUtf8().toStdString());
  // The server's names for the types are expected, not the words of the statement: serial is
  // reported as integer, and numeric(10,2) loses its precision.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"id", "integer"}, {"number", "text"}, {"amount", "numeric"}}));

  // The id comes from the sequence and differs between the two rows, so the second insert can
  // break only pk_orders. The driver's real error then takes the same path as the hand-built one
  // above.
  ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO sales.orders (number) VALUES ('A-1')")));
  ASSERT_FALSE(q.exec(QStringLiteral("INSERT INTO sales.orders (number) VALUES ('A-1')")));
  try {
    ThrowAdoException({ProviderErrorFromSqlError(QStringLiteral("QPSQL"), q.lastError())}, q.lastError().text());
  } catch (const CAdoException& e) {
    EXPECT_EQ(e.GetMessageText(), "This order number is taken.");
  }
}

}  // namespace

}  // namespace QV_FILE_NS
