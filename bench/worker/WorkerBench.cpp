// Recognition by the processing server's workers: four worker processes of two cores each against one of two cores,
// on the same pages of a server project, on a PostgreSQL cluster that pg_virtualenv makes for this run and drops
// afterwards.

#include "BenchReport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "server/PgConnection.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

constexpr int kBatches = 16;
// Batches each run begins with before the clock starts, one a worker: each has opened the project and made what it
// keeps of the definition's pages before the pages measured come.
constexpr int kWarmBatches = 4;
constexpr int kPagesPerBatch = 2;
constexpr int kCoresPerWorker = 2;
double g_ratio = 0, g_one = 0, g_four = 0;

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
    pg->ExecScript(
        "CREATE ROLE bsetup LOGIN PASSWORD 'bsetup-pass' IN ROLE qv_setup;"
        "CREATE ROLE bwork1 LOGIN PASSWORD 'bwork1-pass' IN ROLE qv_worker;"
        "CREATE ROLE bwork2 LOGIN PASSWORD 'bwork2-pass' IN ROLE qv_worker;"
        "CREATE ROLE bwork3 LOGIN PASSWORD 'bwork3-pass' IN ROLE qv_worker;"
        "CREATE ROLE bwork4 LOGIN PASSWORD 'bwork4-pass' IN ROLE qv_worker;");
    // The workers' password file, readable by its owner alone.
    QFile file(Folder().filePath(QStringLiteral("pgpass")));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("no password file");
    for (int i = 1; i <= 4; ++i)
      file.write(QStringLiteral("localhost:%1:qvserver:bwork%2:bwork%2-pass\n")
                     .arg(qEnvironmentVariableIntValue("PGPORT"))
                     .arg(i)
                     .toUtf8());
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

// A server project of the delivery-note definition with kBatches batches of filled notes, its workflow recognition
// alone; answers its address and its id.
std::pair<QString, qint64> ProjectOfNotes(const QString& name) {
  const QString root = Folder().filePath(name);
  QDir().mkpath(root + QStringLiteral("/project"));
  QDir().mkpath(root + QStringLiteral("/template"));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(root + QStringLiteral("/project"), "Notes", 0);
  const Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Delivery note");
  std::vector<int64_t> fields;
  QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), root + QStringLiteral("/template"), "Note",
                      QvTest::DeliveryNote(), &fields);
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  for (int b = 0; b < kWarmBatches + kBatches; ++b) {
    const QString folder = root + QStringLiteral("/pages%1").arg(b);
    QDir().mkpath(folder);
    Qel::CArray<Qel::CUnicodeString> files;
    for (int p = 0; p < kPagesPerBatch; ++p)
      files.Add(QvTest::SavePng(
          folder, QStringLiteral("note%1.png").arg(p),
          QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[size_t(b * kPagesPerBatch + p) % fillings.size()],
                           {300, QPointF(1.0, 1.0), 0.0})));
    local->GetBatches()
        ->AddNew(b < kWarmBatches ? QStringLiteral("Warm%1").arg(b + 1) : QStringLiteral("Day%1").arg(b + 1))
        ->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }
  const QString address = local->UploadToServer(SetupStation(ServerAddress()).Get(), name).Q();
  local->CloseProject();
  const qint64 id = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0);
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 1000, 2)",
               {QString::number(id)});
  return {address, id};
}

// Worker processes of the project, each of two cores, logged in and warmed by a batch each; the clock then runs from
// the first of the measured batches sent to recognition to the last task finished. Answers pages a second.
double RecogniseWithWorkers(int workers) {
  const auto [address, id] = ProjectOfNotes(QStringLiteral("Bench %1").arg(workers));
  std::vector<std::unique_ptr<QProcess>> processes;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"PGUSER", "PGPASSWORD"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("PGPASSFILE"), Folder().filePath(QStringLiteral("pgpass")));
  for (int i = 1; i <= workers; ++i) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvant-worker"),
                   {QStringLiteral("--cores"), QString::number(kCoresPerWorker), QStringLiteral("--poll"),
                    QStringLiteral("1"), QStringLiteral("--user"), QStringLiteral("bwork%1").arg(i), address});
    processes.push_back(std::move(process));
  }
  std::vector<QString> logs(processes.size());
  const auto readLogs = [&] {
    for (size_t i = 0; i < processes.size(); ++i) logs[i] += QString::fromUtf8(processes[i]->readAll());
  };
  for (size_t i = 0; i < processes.size(); ++i) {
    while (!logs[i].contains(u"projects to work") && processes[i]->state() != QProcess::NotRunning) {
      processes[i]->waitForReadyRead(1000);
      readLogs();
    }
  }
  // Tasks still to be worked; one sent to the exceptions is no longer waited for, and fails the run.
  const auto open = [&] {
    return Admin()
        .Exec("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND finished_at IS NULL AND stage <> 1000",
              {QString::number(id)})
        .Int(0, 0);
  };
  // The set-up user sends the batches of the given names to recognition, each as a task of its own.
  Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  const Qel::CPtr<IServerConnection> connection = SetupStation(address);
  setup->OpenServerProject(connection.Get());
  const auto send = [&](const QString& prefix, int count) {
    const Qel::CPtr<IProjectBatches> batches = setup->GetBatches();
    for (int i = 0; i < batches->GetCount() && count > 0; ++i)
      if (batches->GetAt(i)->GetName().Q().startsWith(prefix)) {
        connection->GetTaskManager()->SendBatchToStage(batches->GetAt(i).Get(), 200);
        --count;
      }
  };
  const auto wait = [&](QElapsedTimer& clock) {
    while (open() > 0 && clock.elapsed() < 1800000) {
      readLogs();
      QThread::msleep(20);
    }
  };
  QElapsedTimer warming;
  warming.start();
  send(QStringLiteral("Warm"), workers);
  wait(warming);
  QElapsedTimer clock;
  clock.start();
  send(QStringLiteral("Day"), kBatches);
  wait(clock);
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  setup->CloseProject();
  for (auto& process : processes) {
    process->terminate();
    process->waitForFinished(60000);
  }
  readLogs();
  const qint64 recognised =
      Admin()
          .Exec(QStringLiteral("SELECT count(*) FROM qv_project_%1.qv_documents d JOIN qv_project_%1.qv_batches b "
                               "ON b.id = d.batch_id WHERE d.is_recognized <> 0 AND b.name LIKE 'Day%'")
                    .arg(id)
                    .toUtf8()
                    .constData())
          .Int(0, 0);
  if (recognised != kBatches * kPagesPerBatch || open() > 0) {
    for (const QString& log : logs) std::fprintf(stderr, "%s\n", qPrintable(log));
    throw std::runtime_error("the workers did not recognise every page");
  }
  return kBatches * kPagesPerBatch / seconds;
}

void RecognitionWorkers4Versus1(benchmark::State& state) {
  for (auto _ : state) {
    g_one = RecogniseWithWorkers(1);
    g_four = RecogniseWithWorkers(4);
  }
  state.counters["one_worker_pages_per_s"] = g_one;
  state.counters["four_workers_pages_per_s"] = g_four;
  state.counters["ratio"] = g_ratio = g_four / g_one;
}
BENCHMARK(RecognitionWorkers4Versus1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The pages are drawn with their text: a GUI application without a display (offscreen).
  QGuiApplication app(argc, argv);
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) {
    // The benchmark runs again inside a throw-away cluster of its own, on a port of its own.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (tool.isEmpty()) {
      std::printf("RecognitionWorkers4Versus1: not measured (pg_virtualenv is not installed)\n");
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
  // The server's schema and its users, before any station logs in.
  Admin();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  const int cores = std::max(1, int(std::thread::hardware_concurrency()));
  std::printf("workers: %d cores on this machine; four workers of %d cores each want %d\n", cores, kCoresPerWorker,
              4 * kCoresPerWorker);
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The aim: four workers recognise at least three and a half times the pages a second of one, where the machine
  // (or machines) give them the cores; with fewer cores than they are given the figure is bounded by the cores.
  if (g_ratio > 0)
    std::printf("RecognitionWorkers4Versus1 ratio: %.2f (aim 3.50 with %d cores; this machine has %d) %s\n", g_ratio,
                4 * kCoresPerWorker, cores, g_ratio >= 3.5 ? "ok" : "UNDER");
  benchmark::Shutdown();
  return 0;
}
