// Receiving tasks from a processing server: eight stations at once against one station alone, on a PostgreSQL
// cluster that pg_virtualenv makes for this run and drops afterwards.

#include "BenchReport.h"
#include "EngineServer.h"
#include "server/PgConnection.h"
#include "server/ServerLink.h"
#include "server/ServerProjectStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <QThread>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

constexpr int kTasks = 2000;
int g_project = 0;
double g_duplicates = -1, g_commits = -1, g_walSyncs = -1, g_eightCommitsPerSync = 0;

// The cluster's superuser, on the database given.
Server::CPgLogin SuperuserLogin(const QString& database) {
  return Server::CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), database,
                          qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")};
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
    // The schema and its later steps, in order, as scripts/server init runs them.
    if (const QString missing = pg->ExecServerSchema(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server"));
        !missing.isEmpty())
      throw std::runtime_error(missing.toStdString() + " missing");
    pg->ExecScript("CREATE ROLE station LOGIN PASSWORD 'station-pass' IN ROLE qv_verifier");
    return pg;
  }();
  return *admin;
}

// A new project whose one queue holds the tasks.
QString ProjectWithTasks(int tasks) {
  const QString name = QStringLiteral("Bench %1").arg(++g_project);
  Admin().Exec("INSERT INTO qv_projects (name) VALUES ($1)", {name});
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 400, 1 FROM qv_projects WHERE name = $1",
               {name});
  // In parts, each its own transaction: every task adds to its queue's kept counts, and the parts one transaction
  // adds are folded only by later ones, so one statement of 100,000 tasks would leave as many parts.
  constexpr int kTasksPerStatement = 1000;
  for (int first = 1; first <= tasks; first += kTasksPerStatement)
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, 400, '{1}' FROM qv_projects, "
        "generate_series($2::integer, $3::integer) WHERE name = $1",
        {name, QString::number(first), QString::number(std::min(tasks, first + kTasksPerStatement - 1))});
  return name;
}

// The server's counts of committed transactions and of WAL flushes to disk so far. Each station's server process
// reports its counts when it ends, so the stations have gone before this is read.
std::pair<qint64, qint64> DurableCounts() {
  Admin().Exec("SELECT pg_stat_clear_snapshot()");
  return {Admin().Exec("SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()").Int(0, 0),
          Admin().Exec("SELECT wal_sync FROM pg_stat_wal").Int(0, 0)};
}

struct CReceiveRun {
  double seconds = 0;
  qint64 received = 0, distinct = 0;
  double commitsPerTask = 0, walSyncsPerTask = 0;
};

// The stations receive and complete every task of a new project of kTasks; how long it takes, how many tasks
// reached a station and how many different ones, and the commits and disk flushes a task cost.
CReceiveRun ReceiveAll(int stations) {
  const QString project = ProjectWithTasks(kTasks);
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  std::vector<Qel::CPtr<IServerConnection>> links;
  for (int i = 0; i < stations; ++i) {
    Qel::CPtr<IServerConnection> c = connections->CreateConnection();
    c->SetAddress(QStringLiteral("postgresql://localhost:%1/qvserver/%2").arg(qEnvironmentVariable("PGPORT"), project));
    c->SetUserName("station");
    c->SetPassword("station-pass");
    // A verifier's station.
    c->SetClientType(2);
    // Logged in with a ticket before the clock starts: a first take with nothing to take.
    c->GetTaskManager()->ReceiveTask(nullptr, 999, 0);
    links.push_back(c);
  }
  const auto before = DurableCounts();
  std::vector<std::vector<int64_t>> received(static_cast<size_t>(stations));
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int i = 0; i < stations; ++i)
    threads.emplace_back([&, i] {
      Qel::CPtr<IServerTaskManager> manager = links[size_t(i)]->GetTaskManager();
      while (Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 400, 0)) {
        received[size_t(i)].push_back(task->GetId());
        manager->CompleteTask(task.Get());
      }
    });
  for (std::thread& t : threads) t.join();
  CReceiveRun run;
  run.seconds = double(clock.nsecsElapsed()) / 1e9;
  // The stations go (their tickets with them), and their server processes report what they did.
  links.clear();
  for (int i = 0; i < 2000; ++i) {
    if (Admin().Exec("SELECT count(*) FROM pg_stat_activity WHERE usename = 'station'").Int(0, 0) == 0) break;
    QThread::msleep(5);
  }
  const auto after = DurableCounts();
  std::set<int64_t> distinct;
  for (const auto& list : received) {
    run.received += qint64(list.size());
    distinct.insert(list.begin(), list.end());
  }
  run.distinct = qint64(distinct.size());
  // The counts also hold the releases of the tickets and this side's few reads: a little over the real cost.
  run.commitsPerTask = double(after.first - before.first) / kTasks;
  run.walSyncsPerTask = double(after.second - before.second) / kTasks;
  return run;
}

// Durable commits of a one-row update per second, each connection updating a row of its own: no program code, no
// rows shared. What one connection and eight get here shows how far the server's disk lets work made of durable
// commits scale on this machine, the stations' receiving among it: where a flush is quick beside the server's work
// per commit, eight connections find few commits to share a flush with.
double PlainDurableUpdatesPerSecond(int connections) {
  constexpr int kCommits = 2 * kTasks;
  Admin().Exec("CREATE TABLE IF NOT EXISTS bench_plain_rows (id integer PRIMARY KEY, n bigint NOT NULL)");
  Admin().Exec("INSERT INTO bench_plain_rows SELECT g, 0 FROM generate_series(1, 8) g ON CONFLICT DO NOTHING");
  std::vector<std::unique_ptr<Server::CPgConnection>> links;
  for (int i = 0; i < connections; ++i) {
    auto pg = std::make_unique<Server::CPgConnection>();
    QString message;
    if (pg->Connect(SuperuserLogin(QStringLiteral("qvserver")), message) != Server::TPgConnectResult::Connected)
      throw std::runtime_error(message.toStdString());
    links.push_back(std::move(pg));
  }
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i)
    threads.emplace_back([&, i] {
      const QString row = QString::number(i + 1);
      for (int n = 0; n < kCommits / connections; ++n)
        links[size_t(i)]->Exec("UPDATE bench_plain_rows SET n = n + 1 WHERE id = $1::integer", {row});
    });
  for (std::thread& t : threads) t.join();
  return kCommits / (double(clock.nsecsElapsed()) / 1e9);
}

// Each round: one station, eight stations, then the plain durable updates of one connection and of eight (below),
// so that the machine's pace weighs on the stations' ratio and its plain bound alike.
void ServerReceive8StationsVersus1(benchmark::State& state) {
  double one = 0, eight = 0, duplicates = 0, lost = 0, commits = 0, syncs = 0, eightCommits = 0, eightSyncs = 0;
  QvBench::CInterleavedRatio ratio, plainRatio, overPlain;
  for (auto _ : state) {
    const CReceiveRun single = ReceiveAll(1);
    const CReceiveRun many = ReceiveAll(8);
    const double plainOne = PlainDurableUpdatesPerSecond(1);
    const double plainEight = PlainDurableUpdatesPerSecond(8);
    one += single.seconds;
    eight += many.seconds;
    // Rates: eight stations' over one station's.
    ratio.Add(many.seconds, single.seconds);
    plainRatio.AddRatio(plainEight / plainOne);
    overPlain.AddRatio(single.seconds / many.seconds / (plainEight / plainOne));
    for (const CReceiveRun& run : {single, many}) {
      duplicates += double(run.received - run.distinct);
      lost += double(kTasks - run.distinct);
    }
    commits = std::max(commits, single.commitsPerTask);
    syncs = std::max(syncs, single.walSyncsPerTask);
    eightCommits += many.commitsPerTask;
    eightSyncs += many.walSyncsPerTask;
  }
  state.counters["one_station_tasks_per_s"] = kTasks * double(state.iterations()) / one;
  state.counters["eight_stations_tasks_per_s"] = kTasks * double(state.iterations()) / eight;
  // Eight stations' rate over one station's: how far receiving scales.
  ratio.SetCounters(state);
  // No limit: the machine's own bound for work of durable commits, measured beside the stations in the same cluster.
  plainRatio.SetCounters(state, "plain_durable_ratio");
  // The stations' ratio over the plain one: what the server's guard does per take costs no scaling of its own.
  overPlain.SetCounters(state, "over_plain");
  // Tasks a station got that another (or it) had already got, and tasks no station got.
  state.counters["duplicates"] = g_duplicates = duplicates;
  state.counters["lost"] = lost;
  // What a take and its completion cost one station alone: committed transactions, and flushes of the WAL.
  state.counters["commits_per_task"] = g_commits = commits;
  state.counters["wal_syncs_per_task"] = g_walSyncs = syncs;
  // How many commits of the eight stations one flush of the WAL made durable: the server's group commit.
  state.counters["eight_commits_per_wal_sync"] = g_eightCommitsPerSync = eightSyncs > 0 ? eightCommits / eightSyncs : 0;
}
BENCHMARK(ServerReceive8StationsVersus1)->Unit(benchmark::kSecond)->Iterations(3);

// A station's reading of the queue counts that the queues view shows, for a project whose one queue holds the tasks.
class CQueueViewReader {
public:
  explicit CQueueViewReader(int tasks) : m_tasks(tasks) {
    const QString project = ProjectWithTasks(tasks);
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    m_connection = connections->CreateConnection();
    m_connection->SetAddress(
        QStringLiteral("postgresql://localhost:%1/qvserver/%2").arg(qEnvironmentVariable("PGPORT"), project));
    m_connection->SetUserName("station");
    m_connection->SetPassword("station-pass");
    m_manager = m_connection->GetTaskManager();
  }
  // Logged in, and the server's plans and pages warm.
  void Warm() {
    for (int i = 0; i < 20; ++i) m_manager->GetQueues(nullptr);
  }
  // Answers the seconds they took.
  double Read(int readings) {
    QElapsedTimer clock;
    clock.start();
    int64_t seen = 0;
    for (int i = 0; i < readings; ++i)
      for (const Qel::CPtr<IEnterpriseQueue>& queue : m_manager->GetQueues(nullptr)) seen += queue->GetTaskCount();
    m_nanoseconds += clock.nsecsElapsed();
    m_readings += readings;
    if (seen != int64_t(m_tasks) * readings) throw std::runtime_error("the queue counts are wrong");
    return double(clock.nsecsElapsed()) / 1e9;
  }
  double SecondsPerReading() const { return double(m_nanoseconds) / 1e9 / double(m_readings); }

private:
  int m_tasks;
  Qel::CPtr<IServerConnection> m_connection;
  Qel::CPtr<IServerTaskManager> m_manager;
  qint64 m_nanoseconds = 0;
  int m_readings = 0;
};

// The queues view reads kept counts and index lookups: a queue of 100,000 tasks costs about what one of 1,000 does.
void QueueViewRefresh100kVersus1kTasks(benchmark::State& state) {
  double small = 0, large = 0;
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    CQueueViewReader few(1000), many(100000);
    // What a server that has run a while has done with a fill: vacuumed the tables (the kept counts' old row
    // versions gone, the visibility known) and written the new pages out, so that neither runs under the readings.
    Admin().Exec("VACUUM ANALYZE qv_queue_count_parts");
    Admin().Exec("VACUUM ANALYZE qv_tasks");
    Admin().Exec("CHECKPOINT");
    few.Warm();
    many.Warm();
    // In turns, so that whatever else the machine does weighs on both alike.
    for (int round = 0; round < 20; ++round) {
      const double fewSeconds = few.Read(10);
      ratio.Add(fewSeconds, many.Read(10));
    }
    small = few.SecondsPerReading();
    large = many.SecondsPerReading();
  }
  state.counters["ms_per_refresh_1k"] = small * 1000;
  state.counters["ms_per_refresh_100k"] = large * 1000;
  ratio.SetCounters(state);
}
BENCHMARK(QueueViewRefresh100kVersus1kTasks)->Unit(benchmark::kSecond)->Iterations(1);

// A station waiting for a task, as the wait-for-task window waits: its ticket keeper listens for the server's note of
// a task that came to wait, and the station asks its queue at the note (looking for one every 100 ms, as the window
// does; its own asking every thirty seconds never comes into it here). Each round a task is made waiting on the
// server (another session's insert) and the time until the station holds it is taken: the median of the rounds, with
// their spread.
void ServerWaitingStationTakesATaskItIsToldOf(benchmark::State& state) {
  constexpr int kRounds = 9;
  const QString project = ProjectWithTasks(0);
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> station = connections->CreateConnection();
  station->SetAddress(
      QStringLiteral("postgresql://localhost:%1/qvserver/%2").arg(qEnvironmentVariable("PGPORT"), project));
  station->SetUserName("station");
  station->SetPassword("station-pass");
  station->SetClientType(2);
  const Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  // Logged in with a ticket: a first take with nothing to take; then the keeper listens.
  manager->ReceiveTask(nullptr, 400, 0);
  Server::StartTicketKeeper(station.Get());
  const std::shared_ptr<Server::CServerLink> link = Server::GetConnectionLink(station.Get());
  QvBench::CInterleavedRatio wake;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      uint64_t seen = link->TaskWaitingNotes();
      QElapsedTimer clock;
      clock.start();
      Admin().Exec(
          "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, 400, '{1}' FROM qv_projects WHERE "
          "name = $1",
          {project});
      Qel::CPtr<IEnterpriseTask> task;
      while (!task && clock.elapsed() < 60000) {
        // The first round, which is not counted, asks anyway after a while: the keeper may not listen yet.
        if (link->TaskWaitingNotes() != seen || (round == 0 && clock.elapsed() > 5000)) {
          seen = link->TaskWaitingNotes();
          task = manager->ReceiveTask(nullptr, 400, 0);
        } else {
          QThread::msleep(100);
        }
      }
      if (!task) throw std::runtime_error("the waiting station was told of no task within a minute");
      if (round > 0) wake.AddRatio(double(clock.nsecsElapsed()) / 1e9);
      manager->CompleteTask(task.Get());
    }
  }
  wake.SetCounters(state, "wake_seconds");
}
BENCHMARK(ServerWaitingStationTakesATaskItIsToldOf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) {
    // The benchmark runs again inside a throw-away cluster of its own, on a port of its own.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (tool.isEmpty()) {
      std::printf("ServerReceive8StationsVersus1: not measured (pg_virtualenv is not installed)\n");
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
    // pg_virtualenv turns fsync off for speed; the queue is measured as a server runs it, every commit on disk.
    QStringList args{QStringLiteral("-t"), QStringLiteral("-o"), QStringLiteral("fsync=on"),
                     QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    inside.start(tool, args);
    inside.waitForFinished(-1);
    return inside.exitCode();
  }
  RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  const bool durable = Admin().Exec("SHOW fsync").Text(0, 0) == u"on";
  std::printf("server: fsync %s\n", durable ? "on" : "OFF (figures say nothing about a real server)");
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Lower and upper limits: eight stations together take tasks at least five times as fast as one, no task twice,
  // and a take with its completion costs at most two commits to disk.
  const std::string receive = "ServerReceive8StationsVersus1";
  if (!durable) std::printf("%s: fsync is off, the ratios below say nothing about a real server\n", receive.c_str());
  if (reporter.PrintBound(receive + " ratio", receive, "ratio", 5.0, true)) {
    std::printf("%s duplicates: %.0f (at most 0) %s\n", receive.c_str(), g_duplicates,
                g_duplicates == 0 ? "ok" : "OVER");
    std::printf("%s commits per task: %.2f, WAL flushes per task: %.2f (at most 2) %s\n", receive.c_str(), g_commits,
                g_walSyncs, g_commits <= 2.05 && g_walSyncs <= 2.05 ? "ok" : "OVER");
    std::printf("%s eight stations' commits per WAL flush: %.2f\n", receive.c_str(), g_eightCommitsPerSync);
    // No limit: the machine's own bound for work of durable commits, in the same rounds.
    std::printf(
        "%s plain durable updates, eight connections over one: %s (this machine's scaling of durable commits)\n",
        receive.c_str(), reporter.Describe(receive, "plain_durable_ratio").c_str());
    // Lower limit: the stations' receiving scales at least nine tenths as far as plain durable commits do on this
    // machine, in the same rounds: what the server's guard does per take costs no scaling of its own.
    reporter.PrintBound(receive + " ratio over the plain durable ratio", receive, "over_plain", 0.9, true);
  }
  // Upper limit: refreshing the queues view of 100,000 tasks takes at most twice as long as of 1,000.
  reporter.PrintBound("QueueViewRefresh100kVersus1kTasks ratio", "QueueViewRefresh100kVersus1kTasks", "ratio", 2.0,
                      false);
  // Upper limit: a waiting station holds a task two seconds at most after it came to wait.
  reporter.PrintBound("ServerWaitingStationTakesATaskItIsToldOf seconds from waiting to taken",
                      "ServerWaitingStationTakesATaskItIsToldOf", "wake_seconds", 2.0, false);
  benchmark::Shutdown();
  return 0;
}
