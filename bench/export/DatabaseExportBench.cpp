// Exporting 1,000 documents of 20 fields into a database table (rows with bound values in one transaction, the
// documents marked exported after the commit) against a plain bulk insert of the same rows in one transaction.
// "ratio" is the export's time over the bulk insert's; the limit is 2, for PostgreSQL (inside a throw-away cluster
// that pg_virtualenv makes for this run) and for SQLite.

#include "DatabaseExport.h"
#include "EngineResults.h"
#include "ExportOptions.h"
#include "export/ExportBenchSupport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>

using namespace FormsController;

namespace {

// Each round handles 1,000 rows of 21 values: the document's id and its 20 field texts. The field
// count also shapes the page, as the fields sit 19 pixels apart from y = 10. The last starts at 10
// + 19 * 19 = 371, and more than 25 would run off a form 500 high.
constexpr int kDatabaseBenchDocuments = 1000;
constexpr int kDatabaseBenchFields = 20;

struct CDatabaseBenchProject : QvBench::CExportBenchProject {
  // In creation order, so index i is the field named "Field i"; the stored readings and the rows
  // of the bulk insert both rely on this order.
  std::vector<Qel::CPtr<ITemplateNode>> fields;
};

// Stays null until a benchmark asks for the project, which tells main whether there is one to
// close.
CDatabaseBenchProject* g_databaseBenchProject = nullptr;

// One small page per document matched to the definition's page, its 20 values stored in one transaction as
// recognition stores them.
CDatabaseBenchProject& DatabaseBenchProject() {
  // Built on the first call and kept, so that both benchmarks export the same documents when they
  // run in one process.
  static CDatabaseBenchProject p = [] {
    CDatabaseBenchProject made;
    QImage form(400, 500, QImage::Format_Grayscale8);
    form.fill(Qt::white);
    // 3937 dots per metre times 0.0254 is 100 dpi, so the form measures 4 by 5 inches.
    form.setDotsPerMeterX(3937);
    form.setDotsPerMeterY(3937);
    made.MakeDefinition(form, "Database", "Invoice");
    for (int i = 0; i < kDatabaseBenchFields; ++i) {
      const Qel::CPtr<ITemplateNode> field =
          made.page->GetBlocks()
              ->CreateField(TNT_Text, {Qel::CRect(QRect(10, 10 + i * 19, 300, 16))}, {})
              ->GetTemplateNode();
      // These names must agree with the column names that BulkInsertOnce writes out, because the
      // table is made from this definition.
      field->SetName(Qel::CUnicodeString(QStringLiteral("Field %1").arg(i)));
      made.fields.push_back(field);
    }
    made.AddDocuments(kDatabaseBenchDocuments, "Documents", [&made](IDocument& document, int d) {
      std::vector<CFieldReading> readings;
      for (int i = 0; i < kDatabaseBenchFields; ++i) {
        CFieldReading reading;
        reading.fieldId = made.fields[size_t(i)]->GetId();
        reading.valueType = FVT_Text;
        reading.text = QStringLiteral("Value %1 of document %2").arg(i).arg(d);
        // One confidence per UTF-16 unit of the text: "Value 3 of document 12" gets 22 entries of
        // 100.
        reading.confidence.assign(size_t(reading.text.size()), 100);
        readings.push_back(std::move(reading));
      }
      StorePageAnalysisAndReading(document.GetPages()->GetAt(0).Get(), made.section->GetId(), made.page->GetId(),
                                  readings, 0);
    });
    return made;
  }();
  g_databaseBenchProject = &p;
  return p;
}

// A connection of the benchmark's own to the same database, for the bulk insert and for emptying the table.
class CBenchConnection {
public:
  // The connection is registered under one fixed name, so only one object of this class may live
  // at a time; a second would replace the first one's connection.
  CBenchConnection(const QString& driver, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("bench"));
    db.setDatabaseName(database);
    // The login comes from the PG variables that pg_virtualenv sets for the program it runs;
    // SQLite needs no more than the file name.
    if (driver == QLatin1String("QPSQL")) {
      db.setHostName(qEnvironmentVariable("PGHOST"));
      db.setPort(qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt());
      db.setUserName(qEnvironmentVariable("PGUSER"));
      db.setPassword(qEnvironmentVariable("PGPASSWORD"));
    }
    if (!db.open()) std::printf("bench connection: %s\n", qPrintable(db.lastError().text()));
  }
  ~CBenchConnection() {
    // Passing false keeps the lookup from opening a closed connection just to close it. The handle
    // is a temporary, gone before the next statement, since removeDatabase must not run while a
    // copy of the connection is held.
    QSqlDatabase::database(QStringLiteral("bench"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  }
  // Looked up by name on each call and not kept as a member, so that no copy is left when the
  // destructor removes the connection.
  QSqlDatabase Database() const { return QSqlDatabase::database(QStringLiteral("bench")); }
  void Exec(const QString& sql) const {
    QSqlQuery q(Database());
    if (!q.exec(sql)) std::printf("bench: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
  }
};

// The same rows as the export writes, inserted plainly: values already in memory, one prepared statement, one
// transaction.
double BulkInsertOnce(const CBenchConnection& connection, const std::vector<QVariantList>& rows) {
  // The clock covers the transaction's start, the preparing, the rows and the commit; the result
  // is in milliseconds.
  QElapsedTimer timer;
  timer.start();
  QSqlDatabase db = connection.Database();
  db.transaction();
  QSqlQuery insert(db);
  // Names and placeholders grow together to 21 each. Values are bound by position, so a row must
  // hold the id first and then the texts in field order.
  QStringList names{QStringLiteral("\"RecordID\"")}, marks{QStringLiteral("?")};
  for (int i = 0; i < kDatabaseBenchFields; ++i) {
    names << QStringLiteral("\"Field %1\"").arg(i);
    marks << QStringLiteral("?");
  }
  insert.prepare(QStringLiteral("INSERT INTO \"Invoice\" (%1) VALUES (%2)").arg(names.join(','), marks.join(',')));
  for (const QVariantList& row : rows) {
    // Binding fills the placeholders from the left, and exec sets the position back to the first,
    // so one prepared statement takes row after row.
    for (const QVariant& value : row) insert.addBindValue(value);
    if (!insert.exec()) std::printf("bench insert: %s\n", qPrintable(insert.lastError().text()));
  }
  // Lets go of what the statement still holds in the database before the transaction ends.
  insert.finish();
  db.commit();
  return double(timer.nsecsElapsed()) / 1e6;
}

// Times one export and one bulk insert per round, each into an emptied table. The connection
// string and the driver with its database name must lead to the same database, because the
// benchmark's own connection clears what the export wrote.
void RunDatabaseExportBench(benchmark::State& state, const QString& driver, const QString& database,
                            const QString& connectionString) {
  CDatabaseBenchProject& p = DatabaseBenchProject();
  const auto options = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  options->SetConnectionString(Qel::CUnicodeString(connectionString));
  CBenchConnection connection(driver, database);
  // The drop must come before the export prepares its table; from then on the table is only
  // emptied, so both sides write into the same one.
  connection.Exec(QStringLiteral("DROP TABLE IF EXISTS \"Invoice\""));
  Export::PrepareExportDatabase(*options, p.definition.Get());
  std::vector<QVariantList> rows;
  for (const auto& document : p.documents) {
    // The rows are read from the documents before any clock starts, so the plain insert pays only
    // for the database work.
    QVariantList row{QVariant::fromValue<qlonglong>(document->GetId())};
    for (const auto& field : p.fields) row << Export::ExportedFieldText(*document, field->GetId());
    rows.push_back(row);
  }
  QvBench::CInterleavedRatio ratio;
  double exportTotal = 0, bulkTotal = 0;
  // Turns over after each round, so that neither side always runs second.
  bool bulkFirst = false;
  for (auto _ : state) {
    double bulkMs = 0;
    if (bulkFirst) {
      connection.Exec(QStringLiteral("DELETE FROM \"Invoice\""));
      bulkMs = BulkInsertOnce(connection, rows);
    }
    // Emptied before the timer starts: the delete is not counted, and the export does not meet
    // rows with the same ids from the run before.
    connection.Exec(QStringLiteral("DELETE FROM \"Invoice\""));
    QElapsedTimer timer;
    timer.start();
    Export::ExportDocumentsToDatabase(*options, *p.batch, p.documents);
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;
    if (!bulkFirst) {
      connection.Exec(QStringLiteral("DELETE FROM \"Invoice\""));
      bulkMs = BulkInsertOnce(connection, rows);
    }
    bulkFirst = !bulkFirst;
    exportTotal += exportMs;
    bulkTotal += bulkMs;
    // The base goes first, then the run being judged: 40 ms for the bulk insert and 60 ms for the
    // export make 1.5.
    ratio.Add(bulkMs, exportMs);
  }
  const double n = double(state.iterations());
  state.counters["export_ms"] = exportTotal / n;
  state.counters["bulk_ms"] = bulkTotal / n;
  ratio.SetCounters(state);
}

void BM_DatabaseExportSqliteVersusBulkInsert(benchmark::State& state) {
  const QString file = DatabaseBenchProject().folder.filePath("export.sqlite");
  RunDatabaseExportBench(state, QStringLiteral("QSQLITE"), file, QStringLiteral("Provider=QSQLITE;Database=") + file);
}
// An even number of rounds lets each side go first equally often, here twice.
BENCHMARK(BM_DatabaseExportSqliteVersusBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_DatabaseExportPostgresVersusBulkInsert(benchmark::State& state) {
  // main sets this variable for the copy it starts under pg_virtualenv. Without the check, the
  // DROP TABLE could reach whatever database the user's environment points at.
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_BENCH_INSIDE")) {
    state.SkipWithError("runs inside a throw-away cluster only");
    return;
  }
  const QString database = qEnvironmentVariable("PGDATABASE");
  // The string names no password; libpq takes PGPASSWORD from the environment when a connection
  // gives none.
  RunDatabaseExportBench(state, QStringLiteral("QPSQL"), database,
                         QStringLiteral("Provider=QPSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
                             .arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", "5432"), database,
                                  qEnvironmentVariable("PGUSER")));
}
BENCHMARK(BM_DatabaseExportPostgresVersusBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

// Started by hand, the program looks for pg_virtualenv, runs itself again inside it and passes on
// the exit code, so the SQLite benchmark is then measured in the child too. In the child, or
// without the tool, it runs the benchmarks itself.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_BENCH_INSIDE")) {
    // The benchmark runs again inside a throw-away cluster of its own, on a port of its own.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (!tool.isEmpty()) {
      QTcpServer probe;
      // Port 0 lets the system pick a free port; the probe is closed again so that the cluster can
      // take it.
      probe.listen(QHostAddress::LocalHost, 0);
      const int port = probe.serverPort();
      probe.close();
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // Keeps the child from starting a further child, and lets the PostgreSQL benchmark run.
      env.insert(QStringLiteral("QV_DBEXPORT_BENCH_INSIDE"), QStringLiteral("1"));
      env.insert(QStringLiteral("PGPORT"), QString::number(port));
      env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
      QProcess inside;
      inside.setProcessEnvironment(env);
      inside.setProcessChannelMode(QProcess::ForwardedChannels);
      QStringList args{QStringLiteral("-t"), QCoreApplication::applicationFilePath()};
      // The program's own name is left out, as its path is already given; the rest, such as a
      // filter, reaches the child.
      for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
      inside.start(tool, args);
      // Waits without limit, since the default of 30 seconds could end before the benchmarks do.
      inside.waitForFinished(-1);
      return inside.exitCode();
    }
    std::printf("BM_DatabaseExportPostgresVersusBulkInsert: not measured (pg_virtualenv is not installed)\n");
  }
  return QvBench::RunExportBenchmarks(argc, argv, {{"BM_DatabaseExport", 2.0}}, [] {
    if (g_databaseBenchProject) g_databaseBenchProject->workspace->CloseProject();
  });
}
