// Recognition by the processing server's workers against the station's own, on the same pages: one worker process of
// two cores, four of two cores each, and the station's recognition of a project file on as many cores as the four
// have, in turns, round after round, on a PostgreSQL cluster that pg_virtualenv makes for this run and drops
// afterwards.

#include "BatchProcessing.h"
#include "BenchReport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelMessage.h"
#include "RecognitionPool.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

// Each round recognises this many batches of two pages on each side, each batch a task of its own for the workers;
// QV_WORKER_BENCH_BATCHES sets another number (fewer, to run the workers under a profiler).
const int kBatchesPerRound = qEnvironmentVariableIntValue("QV_WORKER_BENCH_BATCHES") > 0
                                 ? qEnvironmentVariableIntValue("QV_WORKER_BENCH_BATCHES")
                                 : 24;
constexpr int kPagesPerBatch = 2;
constexpr int kCoresPerWorker = 2;
constexpr int kWorkers = 4;
constexpr int kRounds = 3;

// QV_WORKER_BENCH_STATEMENTS=1: the benchmark prints the statements of each kind the workers sent per task afterwards
// (the server counts them, pg_stat_statements), and the server's functions they called: where a worker's round trips
// go. Their number a task, and the commits, are told beside the figures in any case.
bool CountStatements() { return qEnvironmentVariableIntValue("QV_WORKER_BENCH_STATEMENTS") > 0; }

// The transactions that wrote, committed or not, by everyone since the server started: each takes a transaction id
// of its own (one that only read takes none, and commits without waiting for the disk). Asked without taking one.
qint64 WritingTransactions(Server::CPgConnection& pg) {
  return pg.Exec("SELECT pg_snapshot_xmax(pg_current_snapshot())::text::bigint").Int(0, 0);
}

Server::CPgLogin SuperuserLogin(const QString& database) {
  return Server::CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), database,
                          qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")};
}

QString ServerAddress() {
  return QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariableIntValue("PGPORT"));
}

QTemporaryDir& Folder() {
  static QTemporaryDir folder;
  return folder;
}

Server::CPgConnection& Admin() {
  static Server::CPgConnection* admin = [] {
    Server::CPgLogin login = SuperuserLogin(QStringLiteral("postgres"));
    QString message;
    auto* pg = new Server::CPgConnection;
    if (pg->Connect(login, message) != Server::TPgConnectResult::Connected)
      throw std::runtime_error(message.toStdString());
    pg->Exec("CREATE DATABASE qvserver");
    login.Database = QStringLiteral("qvserver");
    if (pg->Connect(login, message) != Server::TPgConnectResult::Connected)
      throw std::runtime_error(message.toStdString());
    if (const QString missing = pg->ExecServerSchema(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server"));
        !missing.isEmpty())
      throw std::runtime_error(missing.toStdString() + " missing");
    pg->ExecScript("CREATE ROLE bsetup LOGIN PASSWORD 'bsetup-pass' IN ROLE qv_setup;");
    pg->ExecScript("CREATE EXTENSION pg_stat_statements;");
    // The workers' logins, and their password file, readable by its owner alone.
    QFile file(Folder().filePath(QStringLiteral("pgpass")));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("no password file");
    for (int i = 1; i <= kWorkers + 1; ++i) {
      pg->ExecScript(QStringLiteral("CREATE ROLE bwork%1 LOGIN PASSWORD 'bwork%1-pass' IN ROLE qv_worker;")
                         .arg(i)
                         .toUtf8()
                         .constData());
      file.write(QStringLiteral("localhost:%1:qvserver:bwork%2:bwork%2-pass\n")
                     .arg(qEnvironmentVariableIntValue("PGPORT"))
                     .arg(i)
                     .toUtf8());
    }
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return pg;
  }();
  return *admin;
}

Qel::CPtr<IServerConnection> SetupStation(const QString& address) {
  auto connection =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName("bsetup");
  connection->SetPassword("bsetup-pass");
  return connection;
}

// The pages of the index'th batch of a round (or of the warm-up), the same on every side: filled delivery notes at
// 300 dpi in grey, as a scanner gives them, turned and shifted a little, so that each is matched by its words before
// it is read.
QStringList PageFiles(const QString& folder, int index) {
  static const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  static const QvTest::CPlacement placements[] = {
      {300, QPointF(2, 3), 0.5}, {300, QPointF(-3, 1), -1}, {300, QPointF(1, -2), 1}, {300, QPointF(-1, -1), 0}};
  QDir().mkpath(folder);
  QStringList files;
  for (int p = 0; p < kPagesPerBatch; ++p) {
    const int page = (index * kPagesPerBatch + p) % 4;
    files << QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(p), &QvTest::DeliveryNote(),
                              &fillings[size_t(page % 2)], placements[page], QImage::Format_Grayscale8);
  }
  return files;
}

QString RoundPrefix(int round) { return QStringLiteral("R%1-").arg(round); }

// A project file of the delivery-note definition with `warm` batches to warm up on and kBatchesPerRound batches for
// each round, in that order; the pages of each round are the same pages in the same order.
Qel::CPtr<IProject> ProjectOfNotes(const QString& name, int warm) {
  const QString root = Folder().filePath(name);
  QDir().mkpath(root + QStringLiteral("/project"));
  QDir().mkpath(root + QStringLiteral("/template"));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(root + QStringLiteral("/project"), name, 0);
  const Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Delivery note");
  std::vector<int64_t> fields;
  QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), root + QStringLiteral("/template"), "Note",
                      QvTest::DeliveryNote(), &fields);
  int folder = 0;
  const auto add = [&](const QString& batch, int index) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (const QString& file : PageFiles(root + QStringLiteral("/pages/%1").arg(folder++), index)) files.Add(file);
    local->GetBatches()->AddNew(batch)->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  };
  for (int b = 0; b < warm; ++b) add(QStringLiteral("Warm%1").arg(b + 1), b);
  for (int round = 1; round <= kRounds; ++round)
    for (int b = 0; b < kBatchesPerRound; ++b) add(RoundPrefix(round) + QString::number(b + 1), b);
  return local;
}

// The batches of the project whose names start with the prefix.
std::vector<Qel::CPtr<IBatch>> BatchesNamed(IProject& project, const QString& prefix) {
  std::vector<Qel::CPtr<IBatch>> found;
  const Qel::CPtr<IProjectBatches> batches = project.GetBatches();
  for (int i = 0; i < batches->GetCount(); ++i)
    if (batches->GetAt(i)->GetName().Q().startsWith(prefix)) found.push_back(batches->GetAt(i));
  return found;
}

// The station's own recognition of a project file, as Batch ▸ Recognize runs it over the batches chosen: one run on
// a pool of as many cores as the workers have together, or of as many as one worker has.
class CStation {
public:
  CStation(const QString& name, int cores) : m_project(ProjectOfNotes(name, 1)), m_pool(cores) {
    // The recognisers loaded and the definition's fingerprint made before the pages measured come.
    Recognise(QStringLiteral("Warm"));
  }
  ~CStation() { m_project->CloseProject(); }

  // Pages a second of the round's pages.
  double Round(int round) {
    QElapsedTimer clock;
    clock.start();
    const int read = Recognise(RoundPrefix(round));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (read != kBatchesPerRound * kPagesPerBatch) throw std::runtime_error("the station did not read every page");
    return read / seconds;
  }

private:
  int Recognise(const QString& prefix) {
    std::vector<Qel::CPtr<IBatchItem>> items;
    for (const Qel::CPtr<IBatch>& batch : BatchesNamed(*m_project, prefix)) items.push_back(batch);
    return Recognition::RecognizeItems(items, m_pool, m_fingerprints, nullptr, m_options, true);
  }

  Qel::CPtr<IProject> m_project;
  Recognition::CRecognitionPool m_pool;
  Recognition::CTemplateFingerprints m_fingerprints;
  Recognition::CProcessingOptions m_options;
};

// Worker processes working one server project of their own, the set-up station that sends them its batches, and what
// they logged.
class CWorkers {
public:
  // Worker logins first .. first + count − 1.
  CWorkers(const QString& name, int first, int count) : m_name(name) {
    const Qel::CPtr<IProject> local = ProjectOfNotes(name, count);
    m_address = local->UploadToServer(SetupStation(ServerAddress()).Get(), name).Q();
    local->CloseProject();
    m_id = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0);
    Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 1000, 2)",
                 {QString::number(m_id)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"PGUSER", "PGPASSWORD"}) env.remove(QString::fromLatin1(variable));
    env.insert(QStringLiteral("PGPASSFILE"), Folder().filePath(QStringLiteral("pgpass")));
    for (int i = first; i < first + count; ++i) {
      auto process = std::make_unique<QProcess>();
      process->setProcessEnvironment(env);
      process->setProcessChannelMode(QProcess::MergedChannels);
      QStringList command{QCoreApplication::applicationDirPath() + QStringLiteral("/quorvant-worker"),
                          QStringLiteral("--cores"),
                          QString::number(kCoresPerWorker),
                          QStringLiteral("--poll"),
                          QStringLiteral("1"),
                          QStringLiteral("--user"),
                          QStringLiteral("bwork%1").arg(i),
                          m_address};
      // QV_WORKER_BENCH_WRAP runs each worker under a command that ends by running the worker in its own process
      // ("%1" in it standing for the worker's login): a profiler, such as
      // "valgrind --tool=callgrind --callgrind-out-file=/tmp/worker-%1.out".
      const QString wrap = qEnvironmentVariable("QV_WORKER_BENCH_WRAP");
      if (!wrap.isEmpty())
        command =
            QProcess::splitCommand(QString(wrap).replace(QStringLiteral("%1"), QStringLiteral("bwork%1").arg(i))) +
            command;
      process->start(command.first(), command.mid(1));
      m_processes.push_back(std::move(process));
    }
    m_logs.resize(m_processes.size());
    for (size_t i = 0; i < m_processes.size(); ++i)
      while (!m_logs[i].contains(u"projects to work") && m_processes[i]->state() != QProcess::NotRunning) {
        m_processes[i]->waitForReadyRead(1000);
        ReadLogs();
      }
    m_setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_connection = SetupStation(m_address);
    m_setup->OpenServerProject(m_connection.Get());
    // A batch each: every worker has opened the project and made what it keeps of the definition's pages.
    Work(QStringLiteral("Warm"), count);
  }

  ~CWorkers() {
    m_setup->CloseProject();
    for (auto& process : m_processes) {
      process->terminate();
      process->waitForFinished(60000);
    }
  }

  // Pages a second of the round's pages.
  double Round(int round) {
    const double seconds = Work(RoundPrefix(round), kBatchesPerRound);
    const qint64 recognised =
        Admin()
            .Exec(QStringLiteral("SELECT count(*) FROM qv_project_%1.qv_documents d JOIN qv_project_%1.qv_batches b "
                                 "ON b.id = d.batch_id WHERE d.is_recognized <> 0 AND b.name LIKE $1")
                      .arg(m_id)
                      .toUtf8()
                      .constData(),
                  {RoundPrefix(round) + QLatin1Char('%')})
            .Int(0, 0);
    if (recognised != kBatchesPerRound * kPagesPerBatch) Fail("the workers did not recognise every page");
    return recognised / seconds;
  }

  // The transactions that wrote over the rounds' tasks, per task: durable commits, each waiting for the disk.
  double WritesPerTask() const { return m_roundTasks ? double(m_roundWrites) / double(m_roundTasks) : 0; }

private:
  // Sends the batches as a task each while the workers are stopped, lets them go on, and answers the seconds from
  // the first task taken to the last one finished: a worker with nothing to do asks the queues once a second, and
  // the first of that wait is no part of what the workers do with their tasks.
  double Work(const QString& prefix, int count) {
    Signal(SIGSTOP);
    int sent = 0;
    for (const Qel::CPtr<IBatch>& batch : BatchesNamed(*m_setup, prefix))
      if (sent++ < count) m_connection->GetTaskManager()->SendBatchToStage(batch.Get(), 200);
    // From here on only the workers write: the set-up station sent its batches, the benchmark only reads.
    const qint64 writingBefore = WritingTransactions(Admin());
    Signal(SIGCONT);
    QElapsedTimer waiting;
    waiting.start();
    while (Count("ticket_id IS NULL") == count) {
      if (waiting.elapsed() > 600000) Fail("no worker took a task");
      QThread::usleep(2000);
    }
    QElapsedTimer clock;
    clock.start();
    // When counting: per ticket (a worker), when it was first and last seen holding a task, in seconds after the
    // first task was taken: how far the round's start and end spread over the workers.
    std::map<qint64, std::pair<double, double>> held;
    // Tasks still to be worked; one sent to the exceptions is no longer waited for, and fails the run.
    while (Count("true") > 0) {
      if (clock.elapsed() > 1800000) Fail("the workers did not finish");
      ReadLogs();
      if (CountStatements()) {
        const Server::CPgResult rows = Admin().Exec(
            "SELECT DISTINCT ticket_id FROM qv_tasks WHERE project_id = $1 AND stage = 200 AND ticket_id IS NOT NULL",
            {QString::number(m_id)});
        const double now = double(clock.nsecsElapsed()) / 1e9;
        for (int i = 0; i < rows.Rows(); ++i) {
          auto [it, added] = held.try_emplace(rows.Int(i, 0), now, now);
          if (!added) it->second.second = now;
        }
      }
      QThread::msleep(10);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (count == kBatchesPerRound) {
      m_roundTasks += count;
      m_roundWrites += WritingTransactions(Admin()) - writingBefore;
    }
    if (CountStatements() && count == kBatchesPerRound) {
      std::printf("%s, %.2f s:", qPrintable(m_name), seconds);
      for (const auto& [ticket, span] : held) std::printf(" [%.2f-%.2f s]", span.first, span.second);
      std::printf("\n");
    }
    if (Admin()
            .Exec("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND stage = 1000", {QString::number(m_id)})
            .Int(0, 0) > 0)
      Fail("a task went to the exceptions");
    return seconds;
  }

  // Every worker, each by its own process id: a worker that ended has none, and a signal to process 0 would go to
  // the benchmark's own process group.
  void Signal(int signal) {
    for (auto& process : m_processes) {
      const qint64 pid = process->processId();
      if (process->state() != QProcess::Running || pid <= 0) Fail("a worker ended");
      ::kill(pid_t(pid), signal);
    }
  }

  // The project's open tasks of recognition that meet the condition.
  qint64 Count(const char* condition) {
    return Admin()
        .Exec(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND finished_at IS NULL AND "
                             "stage = 200 AND %1")
                  .arg(QLatin1String(condition))
                  .toUtf8()
                  .constData(),
              {QString::number(m_id)})
        .Int(0, 0);
  }

  void ReadLogs() {
    for (size_t i = 0; i < m_processes.size(); ++i) m_logs[i] += QString::fromUtf8(m_processes[i]->readAll());
  }

  [[noreturn]] void Fail(const char* what) {
    ReadLogs();
    for (const QString& log : m_logs) std::fprintf(stderr, "%s\n", qPrintable(log));
    throw std::runtime_error(what);
  }

  QString m_name;
  QString m_address;
  qint64 m_id = 0;
  qint64 m_roundTasks = 0;
  qint64 m_roundWrites = 0;
  std::vector<std::unique_ptr<QProcess>> m_processes;
  std::vector<QString> m_logs;
  Qel::CPtr<IProject> m_setup;
  Qel::CPtr<IServerConnection> m_connection;
};

// Each round: one worker, four workers, then the station, each on the round's own batches of the same pages.
void RecognitionWorkersVersusStation(benchmark::State& state) {
  CWorkers one(QStringLiteral("One worker"), 1, 1);
  CWorkers four(QStringLiteral("Four workers"), 2, kWorkers);
  CStation station(QStringLiteral("Station"), kWorkers * kCoresPerWorker);
  // The same recognition on one worker's cores: how far the machine itself gives four times the pages on four times
  // the cores, which four workers over one cannot pass.
  CStation stationOfOne(QStringLiteral("Station of one worker's cores"), kCoresPerWorker);
  QvBench::CInterleavedRatio scaling, overStation, machine;
  double oneRate = 0, fourRate = 0, stationRate = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const double a = one.Round(round);
    const double b = four.Round(round);
    const double c = station.Round(round);
    const double d = stationOfOne.Round(round);
    oneRate += a / kRounds;
    fourRate += b / kRounds;
    stationRate += c / kRounds;
    scaling.AddRatio(b / a);
    // Pages per core-minute of the four workers over the station's on as many cores: the pages a second alike.
    overStation.AddRatio(b / c);
    machine.AddRatio(c / d);
  }
  state.counters["one_worker_pages_per_min"] = oneRate * 60;
  state.counters["four_workers_pages_per_min"] = fourRate * 60;
  state.counters["station_pages_per_min"] = stationRate * 60;
  // What the workers asked of the server a task (of two pages), over all their tasks: statements, and transactions
  // that wrote (durable commits) over the rounds'.
  const double tasks = double(1 + kWorkers + 2 * kRounds * kBatchesPerRound);
  state.counters["statements_per_task"] =
      double(Admin()
                 .Exec("SELECT coalesce(sum(s.calls), 0)::bigint FROM pg_stat_statements s JOIN pg_roles r "
                       "ON r.oid = s.userid WHERE r.rolname LIKE 'bwork%'")
                 .Int(0, 0)) /
      tasks;
  state.counters["page_stores_per_task"] =
      double(Admin()
                 .Exec("SELECT coalesce(sum(s.calls), 0)::bigint FROM pg_stat_statements s JOIN pg_roles r "
                       "ON r.oid = s.userid WHERE r.rolname LIKE 'bwork%' AND s.query LIKE '%qv_store_page_results%'")
                 .Int(0, 0)) /
      tasks;
  state.counters["commits_per_task"] = (one.WritesPerTask() + four.WritesPerTask()) / 2;
  scaling.SetCounters(state, "four_over_one");
  overStation.SetCounters(state, "over_station");
  machine.SetCounters(state, "station_four_over_one");
}
BENCHMARK(RecognitionWorkersVersusStation)->Unit(benchmark::kSecond)->Iterations(kRounds);

// The workers' statements of each kind per task they worked, most frequent first; the idle workers' asking for
// tasks (once a second) is among them.
void PrintStatements() {
  const double tasks = double(1 + kWorkers + 2 * kRounds * kBatchesPerRound);
  const Server::CPgResult rows = Admin().Exec(
      "SELECT sum(s.calls)::bigint, round(sum(s.total_exec_time) * 1000)::bigint, q FROM pg_stat_statements s "
      "JOIN pg_roles r ON r.oid = s.userid, "
      "LATERAL (SELECT left(regexp_replace(regexp_replace(s.query, '^PREPARE \\S+ AS ', ''), '\\s+', ' ', 'g'), "
      "150) AS q) t WHERE r.rolname LIKE 'bwork%' GROUP BY q ORDER BY 1 DESC LIMIT 40");
  double calls = 0;
  std::printf("the workers' statements per task worked (%.0f tasks):\n", tasks);
  for (int i = 0; i < rows.Rows(); ++i) {
    const double n = double(rows.Int(i, 0));
    calls += n;
    std::printf("%8.2f calls %8.3f ms  %s\n", n / tasks, double(rows.Int(i, 1)) / 1000 / n,
                qPrintable(rows.Text(i, 2)));
  }
  const qint64 all = Admin()
                         .Exec(
                             "SELECT coalesce(sum(s.calls), 0)::bigint FROM pg_stat_statements s JOIN pg_roles r "
                             "ON r.oid = s.userid WHERE r.rolname LIKE 'bwork%'")
                         .Int(0, 0);
  std::printf("%8.2f calls a task in these, %.2f in all\n", calls / tasks, double(all) / tasks);
  // Each connection made costs the server a process, a password exchange and its caches filled anew.
  const qint64 sessions =
      Admin().Exec("SELECT sessions FROM pg_stat_database WHERE datname = current_database()").Int(0, 0);
  std::printf("%8.2f connections made a task worked (the benchmark's own among them)\n", double(sessions) / tasks);
  // The server's functions the statements call (the row rules' among them), by the time they took in all.
  const Server::CPgResult functions = Admin().Exec(
      "SELECT funcname, calls, round(total_time * 1000)::bigint, round(self_time * 1000)::bigint "
      "FROM pg_stat_user_functions ORDER BY total_time DESC LIMIT 25");
  std::printf("the server's functions per task worked (calls, total and own ms):\n");
  for (int i = 0; i < functions.Rows(); ++i)
    std::printf("%8.2f calls %8.3f ms %8.3f ms  %s\n", double(functions.Int(i, 1)) / tasks,
                double(functions.Int(i, 2)) / 1000 / tasks, double(functions.Int(i, 3)) / 1000 / tasks,
                qPrintable(functions.Text(i, 0)));
}

}  // namespace

int main(int argc, char** argv) {
  // The pages are drawn with their text: a GUI application without a display (offscreen).
  QGuiApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) {
    // The benchmark runs again inside a throw-away cluster of its own, on a port of its own.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (tool.isEmpty()) {
      std::printf("RecognitionWorkersVersusStation: not measured (pg_virtualenv is not installed)\n");
      return 0;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_SERVER_INSIDE"), QStringLiteral("1"));
    env.insert(QStringLiteral("PGPORT"), QString::number(port));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    QProcess inside;
    inside.setProcessEnvironment(env);
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{QStringLiteral("-t")};
    args << QStringLiteral("-o") << QStringLiteral("shared_preload_libraries=pg_stat_statements");
    if (CountStatements()) args << QStringLiteral("-o") << QStringLiteral("track_functions=all");
    args << QCoreApplication::applicationFilePath();
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    inside.start(tool, args);
    inside.waitForFinished(-1);
    return inside.exitCode();
  }
  RegisterEngineClasses();
  // The program's texts, as the program has them: a field's data type words its errors from them.
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  // The server's schema and its users, before any station logs in.
  Admin();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  const int cores = std::max(1, int(std::thread::hardware_concurrency()));
  std::printf("workers: %d cores on this machine; four workers of %d cores each, and the station, want %d\n", cores,
              kCoresPerWorker, kWorkers * kCoresPerWorker);
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The aims, where the machine gives the workers their cores (with fewer, the figures are bounded by the cores):
  // four workers recognise at least 3.6 times the pages a second of one, and at least nine tenths of
  // the pages per core-minute of the station's own recognition, so that the server's task handling, the fetching
  // of the pages and the storing of their values cost at most a tenth.
  const std::string name = "RecognitionWorkersVersusStation";
  reporter.PrintBound(name + " four workers over one", name, "four_over_one", 3.6, true);
  reporter.PrintBound(name + " four workers over the station on as many cores", name, "over_station", 0.9, true);
  std::printf(
      "%s the station on four times the cores over the station on one worker's (the machine's own bound of "
      "four workers over one): %s\n",
      name.c_str(), reporter.Describe(name, "station_four_over_one").c_str());
  // Beside them, what a task of two pages asks of the server: a page's results go as one statement and in one
  // transaction, one commit for each page stored; the other commits are the task's own (its taking and handing on,
  // its documents' assembly) and the ticket's renewals.
  std::printf("%s statements a task: %s\n", name.c_str(), reporter.Describe(name, "statements_per_task").c_str());
  std::printf("%s commits a task: %s, of which pages stored (a statement and a commit each): %s\n", name.c_str(),
              reporter.Describe(name, "commits_per_task").c_str(),
              reporter.Describe(name, "page_stores_per_task").c_str());
  if (CountStatements()) PrintStatements();
  benchmark::Shutdown();
  return 0;
}
