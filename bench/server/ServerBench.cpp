// Receiving tasks from a processing server: eight stations at once against one station alone, on a PostgreSQL
// cluster that pg_virtualenv makes for this run and drops afterwards.

#include "BenchReport.h"
#include "EngineServer.h"
#include "server/PgConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <thread>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

constexpr int kTasksPerStation = 400;
int g_project = 0;
double g_ratio = 0;

Server::CPgConnection& Admin() {
  static Server::CPgConnection* admin = [] {
    Server::CPgLogin login{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                           QStringLiteral("postgres"), qEnvironmentVariable("PGUSER"),
                           qEnvironmentVariable("PGPASSWORD")};
    QString message;
    auto* pg = new Server::CPgConnection;
    if (pg->Connect(login, message) != Server::TPgConnectResult::Connected)
      throw std::runtime_error(message.toStdString());
    pg->Exec("CREATE DATABASE qvserver");
    login.Database = QStringLiteral("qvserver");
    if (pg->Connect(login, message) != Server::TPgConnectResult::Connected)
      throw std::runtime_error(message.toStdString());
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("schema.sql missing");
    pg->ExecScript(schema.readAll());
    pg->ExecScript("CREATE ROLE station LOGIN PASSWORD 'station-pass' IN ROLE qv_validator");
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
  Admin().Exec(
      "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, 400, '{1}' FROM qv_projects, "
      "generate_series(1, $2) WHERE name = $1",
      {name, QString::number(tasks)});
  return name;
}

// Seconds for the stations to receive and complete every task of a new project.
double ReceiveAll(int stations) {
  const QString project = ProjectWithTasks(stations * kTasksPerStation);
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  std::vector<Qel::CPtr<IServerConnection>> links;
  for (int i = 0; i < stations; ++i) {
    Qel::CPtr<IServerConnection> c = connections->CreateConnection();
    c->SetAddress(QStringLiteral("postgresql://localhost:%1/qvserver/%2").arg(qEnvironmentVariable("PGPORT"), project));
    c->SetUserName("station");
    c->SetPassword("station-pass");
    c->SetClientType(3);
    c->GetTaskManager()->GetQueues(nullptr);  // logged in before the clock starts
    links.push_back(c);
  }
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int i = 0; i < stations; ++i)
    threads.emplace_back([&, i] {
      Qel::CPtr<IServerTaskManager> manager = links[size_t(i)]->GetTaskManager();
      while (Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 400, 0)) manager->CompleteTask(task.Get());
    });
  for (std::thread& t : threads) t.join();
  return double(clock.nsecsElapsed()) / 1e9;
}

void BM_ReceiveTasks8StationsVersus1(benchmark::State& state) {
  double one = 0, eight = 0;
  for (auto _ : state) {
    one += ReceiveAll(1);
    eight += ReceiveAll(8);
  }
  const double oneRate = kTasksPerStation * double(state.iterations()) / one;
  const double eightRate = 8.0 * kTasksPerStation * double(state.iterations()) / eight;
  state.counters["one_station_tasks_per_s"] = oneRate;
  state.counters["eight_stations_tasks_per_s"] = eightRate;
  // Eight stations' rate over one station's: how far receiving scales.
  state.counters["ratio"] = g_ratio = eightRate / oneRate;
}
BENCHMARK(BM_ReceiveTasks8StationsVersus1)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) {
    // The benchmark runs again inside a throw-away cluster of its own, on a port of its own.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (tool.isEmpty()) {
      std::printf("BM_ReceiveTasks8StationsVersus1: not measured (pg_virtualenv is not installed)\n");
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
    QStringList args{QStringLiteral("-t"), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    inside.start(tool, args);
    inside.waitForFinished(-1);
    return inside.exitCode();
  }
  RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A lower limit: eight stations together take tasks at least four times as fast as one.
  if (g_ratio > 0)
    std::printf("BM_ReceiveTasks8StationsVersus1 ratio: %.2f (at least 4.00) %s\n", g_ratio,
                g_ratio >= 4.0 ? "ok" : "UNDER");
  benchmark::Shutdown();
  return 0;
}
