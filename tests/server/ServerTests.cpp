// The processing server: addresses, logging in, working offline, tickets, queues and tasks, against a real
// PostgreSQL cluster that pg_virtualenv makes for this run only and drops afterwards.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelTime.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "server/ServerProjectStore.h"
#include "server/TaskReceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <set>
#include <thread>
#include <utility>
#include "Services/MainFrameTasks.h"

namespace FormsController {
void RegisterEngineClasses();
}

namespace QV_FILE_NS {

using namespace FormsController;
using Server::CPgConnection;
using Server::CPgLogin;
using Server::TPgConnectResult;

namespace {

bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

// The tests inside the cluster, in four runs of a cluster each, so that ctest runs them side by side and each run
// keeps well within its time on a loaded two-core machine. Three shares name their suites, each about a quarter of
// the time of all of them; the last run takes every other suite, so that a suite added later runs there and no suite
// runs twice or not at all.
const QString& InsideTests() {
  static const QString all = QStringLiteral("ServerInside*:ServerLoginInside*:ServerSessionInside*");
  return all;
}
const QStringList& NamedShares() {
  static const QStringList shares = {
      QStringLiteral("ServerInsideGuard.*:ServerInside/ServerInsideStores.*:ServerInsideRecognitionRun.*:"
                     "ServerInsideExceptionTasks.*"),
      QStringLiteral("ServerInsideProjects.*:ServerInsideTaskExplorer.*:ServerInsideProjectLink.*:"
                     "ServerInsideProjectLinkBriefly.*:ServerInsideTaskCompletion.*"),
      QStringLiteral("ServerInsideSendToStage.*:ServerInsideQueues.*:ServerInsideStationWindow.*:ServerInsideOutage.*:"
                     "ServerInsideEditorTestDocument.*:ServerInsideTaskCompletionFlow.*:ServerInsideVerification.*:"
                     "ServerInsideCreateTaskUsers.*:ServerInsideCreateTaskUsersBriefly.*")};
  return shares;
}
// The child station's test is a helper of ATestSkippedInsideIsReportedAsSkipped, not a test of any run.
const QString kNotInAnyShare = QStringLiteral("ServerInside.ChildStationHoldsATask");

void RunShareInThrowAwayCluster(const QString& filter) {
  int exitCode = 0;
  QString out;
  // A share takes two to five minutes on a loaded two-core machine. Each test has four minutes of its own (stretched
  // as the sanitized run stretches every entry's), far beyond the slowest one's pace there: no test fails for the time
  // the others took. The whole run's bound (and the entry's, tests/CMakeLists.txt) is for a run that hangs between its
  // tests.
  const int scale = std::max(1, qEnvironmentVariableIntValue("QV_TEST_TIMEOUT_SCALE"));
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_SERVER_INSIDE"), filter, 3300000 * scale, &exitCode, &out,
                                     240000 * scale))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ]"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QLatin1String("FAILED"))) << out.toStdString();
  // What did not run inside is reported as not run, here and to ctest (the entry's skip pattern).
  const QStringList skipped = QvTest::SkippedTests(out);
  if (!skipped.isEmpty() && !testing::Test::HasFailure()) {
    std::printf("%lld tests skipped inside the cluster: %s\n", static_cast<long long>(skipped.size()),
                qPrintable(skipped.join(u' ')));
    GTEST_SKIP() << skipped.size() << " tests skipped inside the cluster: " << skipped.join(u' ').toStdString();
  }
}

void RunNamedShare(qsizetype share) {
  if (Inside()) GTEST_SKIP() << "already inside the cluster";
  RunShareInThrowAwayCluster(NamedShares().at(share) + QLatin1String(":-") + kNotInAnyShare);
}

TEST(ServerCluster, SlowServerTestsRunInAThrowAwayClusterOfTheirOwn) { RunNamedShare(0); }

TEST(ServerCluster, ProjectAndTaskServerTestsRunInAThrowAwayClusterOfTheirOwn) { RunNamedShare(1); }

TEST(ServerCluster, StationServerTestsRunInAThrowAwayClusterOfTheirOwn) { RunNamedShare(2); }

TEST(ServerCluster, ServerTestsRunInAThrowAwayCluster) {
  if (Inside()) GTEST_SKIP() << "already inside the cluster";
  RunShareInThrowAwayCluster(InsideTests() + QLatin1String(":-") + kNotInAnyShare + QLatin1Char(':') +
                             NamedShares().join(u':'));
}

// The runs together run every test inside the cluster once: a gtest filter's patterns of the named shares all lie
// within the inside tests, no suite is named twice, and the last run leaves out exactly those named.
TEST(ServerCluster, TheRunsShareTheInsideTestsBetweenThem) {
  const QStringList inside = InsideTests().split(u':');
  const QStringList named = NamedShares().join(u':').split(u':');
  EXPECT_EQ(QSet<QString>(named.begin(), named.end()).size(), named.size()) << "a suite is in two shares";
  for (const QString& suite : named) {
    EXPECT_TRUE(suite.endsWith(QLatin1String(".*"))) << suite.toStdString() << ": a share is made of whole suites";
    EXPECT_TRUE(
        std::any_of(inside.begin(), inside.end(), [&](const QString& p) { return suite.startsWith(p.chopped(1)); }))
        << suite.toStdString() << " is no test inside the cluster";
  }
  // Every suite of this binary that runs inside is in exactly one run.
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  int suites = 0, inNamed = 0;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const QString name = QString::fromLatin1(unit.GetTestSuite(i)->name());
    if (!std::any_of(inside.begin(), inside.end(), [&](const QString& p) { return name.startsWith(p.chopped(1)); }))
      continue;
    ++suites;
    if (named.contains(name + QLatin1String(".*"))) ++inNamed;
  }
  EXPECT_EQ(inNamed, named.size()) << "a suite of a named share is gone: " << named.join(u':').toStdString();
  EXPECT_GT(suites - inNamed, 0) << "the last run has nothing left";
}

// A test that skips inside the cluster is counted as skipped, not hidden in the outer test's pass.
TEST(ServerCluster, ATestSkippedInsideIsReportedAsSkipped) {
  if (Inside()) GTEST_SKIP() << "already inside the cluster";
  int exitCode = 0;
  QString out;
  // The child is this test's helper, not a test of the run: its results stay out of the run's result files, where
  // the summary would count its skip as one of the run's.
  struct CResultsAside {
    QByteArray kept = std::exchange(QvTest::ResultOutput(), QByteArray());
    ~CResultsAside() { QvTest::ResultOutput() = kept; }
  } aside;
  // Without a child's project this test skips itself.
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_SERVER_INSIDE"),
                                     QStringLiteral("ServerInside.ChildStationHoldsATask"), 300000, &exitCode, &out))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_EQ(QvTest::SkippedTests(out), QStringList{QStringLiteral("ServerInside.ChildStationHoldsATask")})
      << out.toStdString();
  if (aside.kept.startsWith("xml:")) {
    const QString given = QString::fromLocal8Bit(aside.kept.mid(4));
    const QDir results(given.endsWith(u'/') ? given : QFileInfo(given).path());
    for (const QString& name : results.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
      QFile file(results.filePath(name));
      // Entries beside this one write and replace their result files meanwhile: one gone since the listing holds
      // nothing of the child.
      if (!file.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(file.exists()) << name.toStdString() << ": " << file.errorString().toStdString();
        continue;
      }
      // A result of the child's own; another entry's failure message may quote its name (escaped), which is none.
      EXPECT_FALSE(file.read(1 << 22).contains(R"(<testcase name="ChildStationHoldsATask")")) << name.toStdString();
    }
  }
}

TEST(ServerAddress, OnlyPostgresqlAddressesWithoutPasswordNameAServer) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  struct Case {
    const char* path;
    bool server;
  };
  const Case cases[] = {{"postgresql://capture.example/quorvant/Claims", true},
                        {"postgresql://capture.example:5433/quorvant", true},
                        {"postgresql://capture.example/quorvant/Claims 2024", true},
                        {"postgresql://capture.example", false},
                        {"https://capture.example/quorvant/Claims", false},
                        {"postgres://capture.example/quorvant", false},
                        {"/srv/projects/Claims/Claims.qvproj", false},
                        {"file:///srv/Claims.qvproj", false}};
  for (const Case& c : cases) EXPECT_EQ(connections->IsServerPath(c.path), c.server) << c.path;
}

// A password written into any part of an address is refused as such, whatever else is wrong with the address, and no
// error repeats it, nor any part of the text that could hold it: not a well-formed one, not one written wrongly (a "/",
// "?" or "@" in it, no port, no database), not one with the password in its options or in libpq's key=value form.
TEST(ServerAddress, APasswordInAnyPartOfTheAddressIsRefusedByNameAndNeverRepeated) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  const char* const kPassword = "ERR_EN_SERVER_ADDRESS_PASSWORD";
  const char* const kBad = "ERR_EN_BAD_SERVER_ADDRESS";
  const char* const kUnshown = "ERR_EN_NO_SERVER_ADDRESS";
  const char* const kOptions = "ERR_EN_SERVER_ADDRESS_OPTIONS";
  struct Case {
    const char* address;
    const char* key;
    const char* shown;  // what an entry box may keep of it (the message's own text where it shows one)
    bool written;       // written as an address, not as a file's path
  };
  const Case cases[] = {
      // In the user part.
      {"postgresql://anna:s3cret@capture.example/quorvant/Claims", kPassword,
       "postgresql://capture.example/quorvant/Claims", true},
      {"postgresql://anna:s3cret@capture.example:5433/quorvant", kPassword,
       "postgresql://capture.example:5433/quorvant", true},
      {"postgresql://anna:s3cret%40x@capture.example/quorvant", kPassword, "postgresql://capture.example/quorvant",
       true},
      {"postgresql://anna:s3c@ret@capture.example/quorvant", kPassword, "postgresql://capture.example/quorvant", true},
      {"postgresql://anna:s3c?ret@capture.example/quorvant", kPassword, "postgresql://capture.example/quorvant", true},
      {"postgresql://anna:s3c#ret@capture.example/quorvant", kPassword, "postgresql://capture.example/quorvant", true},
      {"postgresql://anna:s3cret@capture.example", kPassword, "postgresql://capture.example", true},
      {"postgresql://anna:@capture.example/quorvant", kPassword, "postgresql://capture.example/quorvant", true},
      {"postgresql://anna:s3cret@", kPassword, "postgresql://", true},
      {"postgres://anna:s3cret@capture.example/quorvant", kPassword, "postgres://capture.example/quorvant", true},
      // In the options, with and without a project, alone or after a user.
      {"postgresql://capture.example/quorvant?password=s3cret", kPassword, "postgresql://capture.example/quorvant",
       true},
      {"postgresql://capture.example/quorvant/Claims?password=s3cret", kPassword,
       "postgresql://capture.example/quorvant/Claims", true},
      {"postgresql://capture.example/quorvant?sslmode=require&password=s3cret", kPassword,
       "postgresql://capture.example/quorvant", true},
      {"postgresql://capture.example/quorvant?user=anna&password=s3cret", kPassword,
       "postgresql://capture.example/quorvant", true},
      {"postgresql://capture.example/quorvant?%70assword=s3cret", kPassword, "postgresql://capture.example/quorvant",
       true},
      {"postgresql://capture.example/quorvant?sslpassword=s3cret", kPassword, "postgresql://capture.example/quorvant",
       true},
      {"postgresql://capture.example:x/quorvant?password=s3cret", kPassword, "", true},
      {"postgresql://capture.example/quorvant#password=s3cret", kPassword, "postgresql://capture.example/quorvant",
       true},
      // libpq's key=value form: never an address here, and never repeated.
      {"host=capture.example dbname=quorvant password=s3cret", kPassword, "", true},
      {"host=capture.example password = 's3c ret' dbname=quorvant", kPassword, "", true},
      {"host=capture.example dbname=quorvant user=anna", kUnshown, "", true},
      {"capture host=capture.example password=s3cret", kPassword, "", true},
      {"/srv/Claims password = s3cret.qvproj", kPassword, "", true},
      // Written wrongly: no address, and nothing that could be the password is shown; the message repeats the text only
      // whole.
      {"postgresql://anna:s3c/ret@capture.example/quorvant", kUnshown, "postgresql://capture.example/quorvant", true},
      {"postgresql://anna:s3cret/x", kUnshown, "", true},
      {"postgresql://anna:s3cret?x", kUnshown, "", true},
      {"anna:s3cret@capture.example/quorvant", kUnshown, "capture.example/quorvant", false},
      {"postgresql://capture.example", kBad, "postgresql://capture.example", true},
      {"postgres://capture.example/quorvant", kBad, "postgres://capture.example/quorvant", true},
      {"POSTGRES://capture.example", kUnshown, "postgres://capture.example", true},
      {"https://capture.example/quorvant/Claims", kBad, "https://capture.example/quorvant/Claims", false},
      {"/srv/projects/Claims/Claims.qvproj", kBad, "/srv/projects/Claims/Claims.qvproj", false},
      {"/srv/a=b/Claims.qvproj", kBad, "/srv/a=b/Claims.qvproj", false},
      {"postgresql://capture.example:70000/quorvant", kBad, "postgresql://capture.example:70000/quorvant", true},
      // Options the program does not take are refused rather than dropped unheard; a "#" would cut a name short.
      {"postgresql://capture.example/quorvant?sslmode=require", kOptions, "postgresql://capture.example/quorvant",
       true},
      {"postgresql://capture.example/quorvant/Claims#2", kUnshown, "postgresql://capture.example/quorvant/Claims",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const CServerAddressReading reading = ReadServerAddress(c.address);
    EXPECT_FALSE(reading.Address.has_value());
    ASSERT_TRUE(reading.Refusal.has_value());
    EXPECT_EQ(reading.Refusal->Key(), Qel::CUnicodeString(c.key));
    EXPECT_EQ(reading.Shown, QString::fromUtf8(c.shown));
    EXPECT_EQ(reading.Written, c.written);
    // The text as a person reads it: the reason is there, the password nowhere, the text only as it may be shown.
    const QString text = reading.Refusal->GetMessageText().Q();
    EXPECT_FALSE(text.contains(u"s3c") || text.contains(u"ret")) << text.toStdString();
    EXPECT_FALSE(text.startsWith(u"MSG_") || text.startsWith(u"ERR_")) << text.toStdString();
    if (c.key == kPassword) {
      EXPECT_TRUE(text.contains(u"password")) << text.toStdString();
    }
    if (c.key == kBad || c.key == kOptions) {
      EXPECT_TRUE(text.contains(reading.Shown)) << text.toStdString();
    }
    for (const Qel::CUnicodeString& param : reading.Refusal->Params()) EXPECT_EQ(param.Q(), reading.Shown);
    EXPECT_EQ(ServerAddressRefusal(c.address)->Key(), reading.Refusal->Key());
    EXPECT_FALSE(connections->IsServerPath(c.address));
    try {
      connections->CreateConnection()->SetAddress(c.address);
      ADD_FAILURE() << "the address was taken";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), reading.Refusal->Key());
      EXPECT_FALSE(e.GetMessageText().Q().contains(u"s3c"));
    }
  }
}

// An address is read into its parts once: the user part names the user, a project's name is unescaped, and what the
// program shows and logs of it is the address without its user part.
TEST(ServerAddress, AnAddressIsReadIntoItsPartsAndShownWithoutItsUser) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  struct Case {
    const char* address;
    const char* host;
    int port;
    const char* database;
    const char* project;
    const char* user;
    const char* text;
    const char* server;
  };
  const Case cases[] = {
      {"postgresql://capture.example/quorvant/Claims", "capture.example", 5432, "quorvant", "Claims", "",
       "postgresql://capture.example/quorvant/Claims", "capture.example/quorvant"},
      {"postgresql://anna@10.0.0.7:5433/quorvant/Claims%202026", "10.0.0.7", 5433, "quorvant", "Claims 2026", "anna",
       "postgresql://10.0.0.7:5433/quorvant/Claims%202026", "10.0.0.7:5433/quorvant"},
      {"POSTGRESQL://capture.example:5432/quorvant", "capture.example", 5432, "quorvant", "", "",
       "postgresql://capture.example:5432/quorvant", "capture.example/quorvant"},
      {"postgresql://capture.example/quorvant/Claims@2026", "capture.example", 5432, "quorvant", "Claims@2026", "",
       "postgresql://capture.example/quorvant/Claims@2026", "capture.example/quorvant"},
      {"postgresql://[::1]:5433/quorvant/A%23B%3F", "::1", 5433, "quorvant", "A#B?", "",
       "postgresql://[::1]:5433/quorvant/A%23B%3F", "[::1]:5433/quorvant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const CServerAddressReading reading = ReadServerAddress(c.address);
    ASSERT_TRUE(reading.Address.has_value()) << reading.Refusal->GetMessageText().Q().toStdString();
    EXPECT_FALSE(reading.Refusal.has_value());
    EXPECT_TRUE(reading.Written);
    const CServerAddress& a = *reading.Address;
    EXPECT_EQ(a.Host, QString::fromUtf8(c.host));
    EXPECT_EQ(a.Port, c.port);
    EXPECT_EQ(a.Database, QString::fromUtf8(c.database));
    EXPECT_EQ(a.Project, QString::fromUtf8(c.project));
    EXPECT_EQ(a.User, QString::fromUtf8(c.user));
    EXPECT_EQ(a.Text(), QString::fromUtf8(c.text));
    EXPECT_EQ(reading.Shown, a.Text());
    EXPECT_EQ(a.ServerName(), QString::fromUtf8(c.server));
    // Read again from what it shows, it is the same address.
    EXPECT_EQ(ReadServerAddress(a.Text()).Address->Text(), a.Text());
    EXPECT_TRUE(connections->IsServerPath(c.address));
    const Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(c.address);
    EXPECT_EQ(connection->GetServerName().Q(), QString::fromUtf8(c.server));
  }
}

}  // namespace

}  // namespace QV_FILE_NS

// ---- Inside the cluster

namespace QvServerTest {

using namespace FormsController::Server;

namespace {
CPgLogin AdminLogin(const char* database) {
  return CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), QString::fromLatin1(database),
                  qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")};
}

// pg_ctlcluster on the cluster pg_virtualenv made for this run; empty when it did what it was asked, else its words.
QString ControlCluster(const QStringList& arguments) {
  QProcess control;
  control.setProcessChannelMode(QProcess::MergedChannels);
  control.start(QStringLiteral("pg_ctlcluster"), arguments);
  if (!control.waitForFinished(120000)) {
    control.kill();
    control.waitForFinished();
    return QStringLiteral("pg_ctlcluster did not end within two minutes");
  }
  if (control.exitStatus() == QProcess::NormalExit && control.exitCode() == 0) return {};
  return QString::fromLocal8Bit(control.readAll()).trimmed() +
         QStringLiteral(" (pg_ctlcluster %1)").arg(control.exitCode());
}
}  // namespace

// The database of this run, its administrator connection, and the users the tests log in as.
CPgConnection& Admin() {
  static CPgConnection* admin = [] {
    CPgLogin login = AdminLogin("postgres");
    QString message;
    auto* pg = new CPgConnection;
    if (pg->Connect(login, message) != TPgConnectResult::Connected) throw std::runtime_error(message.toStdString());
    pg->Exec("CREATE DATABASE qvserver");
    login.Database = QStringLiteral("qvserver");
    if (pg->Connect(login, message) != TPgConnectResult::Connected) throw std::runtime_error(message.toStdString());
    // The schema and its later steps, in order, as scripts/server init runs them.
    if (const QString missing = pg->ExecServerSchema(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server"));
        !missing.isEmpty())
      throw std::runtime_error(missing.toStdString() + " missing");
    pg->ExecScript(
        "CREATE ROLE anna LOGIN PASSWORD 'anna-pass' IN ROLE qv_verifier;"
        "CREATE ROLE ben LOGIN PASSWORD 'ben-pass' IN ROLE qv_validator;"
        "CREATE ROLE sam LOGIN PASSWORD 'sam-pass' IN ROLE qv_senior_corrector;"
        "CREATE ROLE olga LOGIN PASSWORD 'olga-pass' IN ROLE qv_operator;"
        "CREATE ROLE carl LOGIN PASSWORD 'carl-pass';");
    return pg;
  }();
  return *admin;
}

QString StopServer() {
  Admin();
  // As a crash stops it: no checkpoint, every session cut at once.
  return ControlCluster({QStringLiteral("--mode"), QStringLiteral("immediate"), qEnvironmentVariable("PGVERSION"),
                         QStringLiteral("regress"), QStringLiteral("stop")});
}

QString StartServerUnresumed() {
  if (QString failed =
          ControlCluster({qEnvironmentVariable("PGVERSION"), QStringLiteral("regress"), QStringLiteral("start")});
      !failed.isEmpty())
    return failed;
  // The administrator's session went with the server.
  QString message;
  if (Admin().Connect(AdminLogin("qvserver"), message) != TPgConnectResult::Connected) return message;
  return {};
}

QString StartServer() {
  if (QString failed = StartServerUnresumed(); !failed.isEmpty()) return failed;
  // As scripts/server starts its server: the tickets live when it stopped get the time it was away, before a test
  // makes them run out.
  Admin().Exec("SELECT public.qv_resume_tickets()");
  return {};
}

}  // namespace QvServerTest

namespace QV_FILE_NS {

namespace {

using QvServerTest::Admin;

class COfflineLog : public IWorkingOfflineCallback {
public:
  bool OnStartWorkingOffline(Qel::IObject*) override {
    events.push_back("offline");
    return true;
  }
  void OnWorkingOfflineNotice(Qel::IObject*, const Qel::CUnicodeString& text) override { notices.push_back(text.Q()); }
  void OnStartWorkingOnline(Qel::IObject*) override { events.push_back("online"); }
  std::vector<std::string> events;
  QStringList notices;
};

class ServerInside : public testing::Test {
protected:
  static bool Child() { return qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"); }
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    if (!Child()) Admin();
  }
  void TearDown() override {
    if (!Inside() || Child()) return;
    Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    Admin().Exec("DELETE FROM qv_settings WHERE name LIKE 'max_tickets_%'");
    // Every test starts without stations: tickets a test left behind would count against the next one's limits.
    Admin().Exec("DELETE FROM qv_tickets");
  }

  // A new project with queues for the stages, in that order.
  QString NewProject(std::initializer_list<int> stages) {
    static int counter = 0;
    const QString name = QStringLiteral("Project %1").arg(++counter);
    const qint64 id = Admin().Exec("INSERT INTO qv_projects (name) VALUES ($1) RETURNING id", {name}).Int(0, 0);
    int position = 0;
    for (int stage : stages)
      Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, $2, $3)",
                   {QString::number(id), QString::number(stage), QString::number(++position)});
    return name;
  }
  // Waiting tasks; `batches` is a PostgreSQL array literal of batch ids.
  void AddTasks(const QString& project, int stage, int count, const QString& batches = QStringLiteral("{}"),
                int priority = 0) {
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids, priority) "
        "SELECT id, $2, $3, $5 FROM qv_projects, generate_series(1, $4) WHERE name = $1",
        {project, QString::number(stage), batches, QString::number(count), QString::number(priority)});
  }
  static qint64 Count(const char* sql, const QStringList& params = {}) { return Admin().Exec(sql, params).Int(0, 0); }

  static QString Address(const QString& project = QString(), int port = 0) {
    QString address =
        QStringLiteral("postgresql://localhost:%1/qvserver").arg(port ? port : qEnvironmentVariableIntValue("PGPORT"));
    if (!project.isEmpty()) address += u'/' + project;
    return address;
  }
  // The stations' user by default works verification and the exceptions, the stages these tests hand out. A
  // station connects as the client type of its user's role unless told otherwise.
  static constexpr int kRolesType = std::numeric_limits<int>::min();
  static Qel::CPtr<IServerConnection> Station(const QString& project, const char* user = "sam",
                                              const char* password = "sam-pass", int clientType = kRolesType) {
    if (clientType == kRolesType) {
      const std::string name(user);
      clientType = name == "anna" ? 2 : name == "ben" || name == "sam" ? 3 : -1;
    }
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(Address(project));
    connection->SetUserName(user);
    connection->SetPassword(password);
    connection->SetClientType(clientType);
    return connection;
  }
};

template <class F>
Qel::CUnicodeString ErrorKeyOf(F&& f) {
  try {
    f();
  } catch (const Qel::CError& e) {
    return e.Key();
  }
  return "no error";
}

TEST_F(ServerInside, LoginAnswers200Or401AsTheServerDecides) {
  struct Case {
    const char* name;
    const char* user;
    std::vector<const char*> passwords;
    std::vector<int> statuses;
    const char* refusal;  // the text a refusal gives, in the program's words
  };
  const char* wrong = "MSG_EN_SERVER_LOGIN_WRONG";
  const Case cases[] = {
      {"right password", "anna", {"anna-pass"}, {200}, wrong},
      {"wrong twice, then right", "anna", {"nope", "guess", "anna-pass"}, {401, 401, 200}, wrong},
      {"no saved password", "anna", {""}, {401}, wrong},
      {"no user name", "", {""}, {401}, "ERR_EN_SERVER_NO_USER"},
      // The server answers an unknown user as a wrong password: it does not tell which names it knows.
      {"unknown role", "nobody", {"whatever"}, {401}, wrong},
      // Nor does it tell a role that may not log in from a wrong password.
      {"group role that may not log in", "qv_verifier", {"whatever"}, {401}, wrong},
  };
  for (const Case& c : cases) {
    Qel::CPtr<IServerConnection> connection = Station(QString(), c.user, "");
    std::vector<int> statuses;
    for (const char* password : c.passwords) {
      connection->SetPassword(password);
      Qel::CUnicodeString response;
      int32_t status = -1;
      EXPECT_TRUE(connection->TestConnection(response, status)) << c.name;
      statuses.push_back(status);
      if (status == 401) {
        // The program's own words for why, never the database library's text, nor any password.
        EXPECT_EQ(response, Qel::GetMessageText(c.refusal)) << c.name << ": " << response.Q().toStdString();
        if (*password) {
          EXPECT_FALSE(response.Q().contains(QString::fromUtf8(password))) << c.name;
        }
      }
    }
    EXPECT_EQ(statuses, c.statuses) << c.name;
  }
}

TEST_F(ServerInside, RequiringTlsRefusesAPlainConnection) {
  Qel::CPtr<IServerConnection> connection = Station(QString());
  connection->SetRequireTls(true);
  Qel::CUnicodeString response;
  int32_t status = -1;
  const bool reached = connection->TestConnection(response, status);
  const bool serverOffersTls = Admin().Exec("SHOW ssl").Text(0, 0) == u"on";
  if (serverOffersTls) {
    EXPECT_TRUE(reached);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(Admin()
                    .Exec("SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                          "WHERE a.usename = 'sam'")
                    .Text(0, 0) == u"t");
  } else {
    EXPECT_FALSE(reached);
    // Said in the program's words, not the database library's.
    EXPECT_EQ(response, Qel::CError("ERR_EN_SERVER_OFFLINE",
                                    {connection->GetServerName(), Qel::GetMessageText("MSG_EN_SERVER_REASON_CUT")})
                            .GetMessageText());
  }
}

TEST_F(ServerInside, ARefusedLoginCarriesTheServersTextIntoTheError) {
  const QString project = NewProject({400});
  Qel::CPtr<IServerConnection> connection = Station(project, "anna", "nope");
  try {
    connection->GetTaskManager()->GetQueues(nullptr);
    ADD_FAILURE() << "a refused login answered";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_LOGIN_REFUSED"));
    ASSERT_EQ(e.Params().size(), 2u);
    EXPECT_EQ(e.Params()[1], Qel::GetMessageText("MSG_EN_SERVER_LOGIN_WRONG")) << e.Params()[1].Q().toStdString();
  }
  EXPECT_TRUE(connection->IsOnline());
}

TEST_F(ServerInside, AServerThatIsDownSwitchesToOfflineWithAClearMessage) {
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(Address(QStringLiteral("Claims"), QvTest::FreePort()));
  connection->SetUserName("ben");
  Qel::CPtr<COfflineLog> log(new COfflineLog);
  connection->SetWorkingOfflineCallback(log.Get());
  Qel::CUnicodeString response;
  int32_t status = -1;
  EXPECT_FALSE(connection->TestConnection(response, status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(response.Q().contains(Qel::GetMessageText("MSG_EN_SERVER_REASON_NOT_LISTENING").Q()))
      << response.Q().toStdString();
  EXPECT_FALSE(connection->IsOnline());
  EXPECT_EQ(log->events, std::vector<std::string>{"offline"});
  EXPECT_EQ(ErrorKeyOf([&] { connection->GetTaskManager()->GetQueues(nullptr); }),
            Qel::CUnicodeString("ERR_EN_SERVER_OFFLINE"));
  // Still down: no second offline report.
  EXPECT_EQ(log->events.size(), 1u);
}

TEST_F(ServerInside, ALostConnectionGoesOfflineLeavesNothingHalfDoneAndComesBack) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> connection = Station(project);
  Qel::CPtr<COfflineLog> log(new COfflineLog);
  connection->SetWorkingOfflineCallback(log.Get());
  Qel::CPtr<IServerTaskManager> manager = connection->GetTaskManager();
  ASSERT_EQ(manager->GetQueues(nullptr).size(), 1u);
  // An outage: the server gone, not only the connection (one it ends while it runs is made again at once).
  ASSERT_EQ(QvServerTest::StopServer(), QString());
  EXPECT_EQ(ErrorKeyOf([&] { manager->ReceiveTask(nullptr, 400, 0); }), Qel::CUnicodeString("ERR_EN_SERVER_OFFLINE"));
  EXPECT_FALSE(connection->IsOnline());
  ASSERT_EQ(QvServerTest::StartServer(), QString());
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                  "WHERE p.name = $1 AND t.ticket_id IS NOT NULL",
                  {project}),
            0);
  // The next request reconnects and the work goes on.
  Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(log->events, (std::vector<std::string>{"offline", "online"}));
  ASSERT_EQ(log->notices.size(), 1);
  manager->CompleteTask(task.Get());
}

TEST_F(ServerInside, AUserWithoutAProgramRoleIsRefusedTheQueues) {
  const QString project = NewProject({400});
  Qel::CPtr<IServerConnection> connection = Station(project, "carl", "carl-pass");
  EXPECT_EQ(ErrorKeyOf([&] { connection->GetTaskManager()->GetQueues(nullptr); }),
            Qel::CUnicodeString("ERR_EN_SERVER_NOT_PERMITTED"));
}

TEST_F(ServerInside, AStationCannotTouchAnotherStationsTicketOrTask) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> anna = Station(project, "anna", "anna-pass", 2);
  Qel::CPtr<IEnterpriseTask> held = anna->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  // Ben goes round the program, straight to the database.
  CPgConnection ben;
  QString message;
  ASSERT_EQ(ben.Connect(CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                 QStringLiteral("qvserver"), QStringLiteral("ben"), QStringLiteral("ben-pass")},
                        message),
            TPgConnectResult::Connected)
      << message.toStdString();
  const QString id = QString::number(held->GetId());
  EXPECT_THROW(ben.Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {id}), Server::CPgFailure);
  EXPECT_THROW(ben.Exec("DELETE FROM qv_tickets WHERE id = (SELECT ticket_id FROM qv_tasks WHERE id = $1)", {id}),
               Server::CPgFailure);
  // Nor through the server's functions with the other station's ticket.
  EXPECT_THROW(ben.Exec("SELECT qv_return_task($1, (SELECT ticket_id FROM qv_tasks WHERE id = $1))", {id}),
               Server::CPgFailure);
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id IS NOT NULL", {id}), 1);
  anna->GetTaskManager()->CompleteTask(held.Get());
}

TEST_F(ServerInside, TicketsAreLimitedPerClientTypeRenewedAndReleased) {
  Admin().Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_2', 2)");
  const QString project = NewProject({400});
  Qel::CPtr<IServerConnection> a = Station(project, "anna", "anna-pass", 2),
                               b = Station(project, "anna", "anna-pass", 2),
                               c = Station(project, "anna", "anna-pass", 2),
                               other = Station(project, "ben", "ben-pass", 3);
  CServerTicket ta, tb, tc, to;
  ASSERT_TRUE(a->AcquireTicket(ta));
  ASSERT_TRUE(b->AcquireTicket(tb));
  EXPECT_NE(ta.Id, tb.Id);
  EXPECT_FALSE(c->AcquireTicket(tc));
  EXPECT_EQ(tc.Id, -1);
  EXPECT_TRUE(c->GetLastErrorText().Q().contains(u'2')) << c->GetLastErrorText().Q().toStdString();
  EXPECT_TRUE(other->AcquireTicket(to)) << "another client type has its own limit";
  // The server holds the limit, also against a station that goes round the program.
  CPgConnection direct;
  QString message;
  ASSERT_EQ(direct.Connect(CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                    QStringLiteral("qvserver"), QStringLiteral("anna"), QStringLiteral("anna-pass")},
                           message),
            TPgConnectResult::Connected);
  EXPECT_THROW(
      direct.Exec("INSERT INTO qv_tickets (client_type, user_role, expires) VALUES (2, 2, now() + interval '1 hour')"),
      Server::CPgFailure);
  a->ReleaseTicket(ta);
  EXPECT_EQ(ta.Id, -1);
  EXPECT_TRUE(c->AcquireTicket(tc));

  // The expiry follows the server's lifetime, a little early on this side.
  Admin().Exec("UPDATE qv_settings SET value = 100 WHERE name = 'ticket_seconds'");
  ASSERT_TRUE(b->RenewTicket(tb));
  const int64_t left = tb.ExpiryTick - Qel::CTime::GetTickCount();
  EXPECT_GT(left, 80000);
  EXPECT_LE(left, 100000);
  // A ticket the server let go cannot be renewed; released and acquired again, the station has a new one.
  Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE id = $1", {QString::number(tb.Id)});
  EXPECT_FALSE(b->RenewTicket(tb));
  EXPECT_FALSE(b->GetLastErrorText().IsEmpty());
  const int64_t old = tb.Id;
  b->ReleaseTicket(tb);
  ASSERT_TRUE(b->AcquireTicket(tb));
  EXPECT_NE(tb.Id, old);
}

TEST_F(ServerInside, AnExpiredTicketsTaskGoesBackToItsQueue) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> a = Station(project), b = Station(project);
  Qel::CPtr<IEnterpriseTask> held = a->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  EXPECT_FALSE(b->GetTaskManager()->ReceiveTask(nullptr, 400, 0)) << "a task held by a live ticket was handed out";
  Admin().Exec(
      "UPDATE qv_tickets SET expires = now() - interval '1 millisecond' WHERE id = "
      "(SELECT ticket_id FROM qv_tasks WHERE id = $1)",
      {QString::number(held->GetId())});
  Qel::CPtr<IEnterpriseTask> again = b->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetId(), held->GetId());
  // The first station learns that it lost the task; the second one finishes it.
  EXPECT_EQ(ErrorKeyOf([&] { a->GetTaskManager()->CompleteTask(held.Get()); }),
            Qel::CUnicodeString("ERR_EN_TASK_LOST"));
  b->GetTaskManager()->CompleteTask(again.Get());
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND finished_at IS NOT NULL",
                  {QString::number(held->GetId())}),
            1);
}

// Takes and completions keep the station's ticket alive without writing it at every call: it is renewed once a
// tenth of its lifetime has gone, or when the server's lifetime was shortened, and never has less than nine tenths
// of it left after a call.
TEST_F(ServerInside, TakesAndCompletionsRenewTheTicketOnlyOnceATenthOfItsLifetimeHasGone) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 4);
  Qel::CPtr<IServerConnection> station = Station(project);
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  const QString ticket =
      Admin().Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {QString::number(task->GetId())}).Text(0, 0);
  const auto version = [&] {
    return Admin().Exec("SELECT xmin::text FROM qv_tickets WHERE id = $1", {ticket}).Text(0, 0);
  };
  const auto secondsLeft = [&] {
    return Admin()
        .Exec("SELECT extract(epoch FROM expires - now())::integer FROM qv_tickets WHERE id = $1", {ticket})
        .Int(0, 0);
  };
  const auto leave = [&](int seconds) {
    Admin().Exec("UPDATE qv_tickets SET expires = now() + make_interval(secs => $2::integer) WHERE id = $1",
                 {ticket, QString::number(seconds)});
  };
  const QString fresh = version();
  manager->CompleteTask(task.Get());
  task = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  EXPECT_EQ(version(), fresh) << "a fresh ticket was written again";
  struct Case {
    const char* name;
    int secondsLeft, lifetime;
    bool take;
    int atLeast, atMost;
  };
  for (const Case& c : {Case{"a take, a tenth gone", 530, 600, true, 590, 600},
                        Case{"a completion, a tenth gone", 530, 600, false, 590, 600},
                        Case{"a take, nearly fresh", 560, 600, true, 550, 560},
                        Case{"a completion, the lifetime shortened", 560, 100, false, 90, 100}}) {
    SCOPED_TRACE(c.name);
    Admin().Exec("UPDATE qv_settings SET value = $1 WHERE name = 'ticket_seconds'", {QString::number(c.lifetime)});
    leave(c.secondsLeft);
    if (c.take) {
      manager->ReturnTask(task.Get());
      leave(c.secondsLeft);
      task = manager->ReceiveTask(nullptr, 400, 0);
      ASSERT_TRUE(task);
    } else {
      manager->CompleteTask(task.Get());
      task = manager->ReceiveTask(nullptr, 400, 0);
      ASSERT_TRUE(task);
    }
    EXPECT_GE(secondsLeft(), c.atLeast);
    EXPECT_LE(secondsLeft(), c.atMost);
  }
}

TEST_F(ServerInside, AStationThatClosesGivesItsTasksBackAtOnce) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> closing = Station(project);
  Qel::CPtr<IEnterpriseTask> held = closing->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  closing.Release();
  Qel::CPtr<IEnterpriseTask> again = Station(project)->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetId(), held->GetId());
}

TEST_F(ServerInside, EightStationsReceiveAThousandTasksEachExactlyOnce) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1000);
  constexpr int kStations = 8;
  std::vector<Qel::CPtr<IServerConnection>> stations;
  for (int i = 0; i < kStations; ++i) stations.push_back(Station(project));
  std::vector<std::vector<int64_t>> received(kStations);
  std::vector<std::string> failures(kStations);
  std::vector<std::thread> threads;
  for (int i = 0; i < kStations; ++i)
    threads.emplace_back([&, i] {
      try {
        Qel::CPtr<IServerTaskManager> manager = stations[size_t(i)]->GetTaskManager();
        while (Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 400, 0)) {
          received[size_t(i)].push_back(task->GetId());
          manager->CompleteTask(task.Get());
        }
      } catch (const Qel::CException& e) {
        failures[size_t(i)] = e.GetMessageText().Q().toStdString();
      }
    });
  for (std::thread& t : threads) t.join();
  std::set<int64_t> all;
  size_t total = 0;
  int busy = 0;
  for (int i = 0; i < kStations; ++i) {
    EXPECT_EQ(failures[size_t(i)], "") << "station " << i;
    total += received[size_t(i)].size();
    all.insert(received[size_t(i)].begin(), received[size_t(i)].end());
    if (!received[size_t(i)].empty()) ++busy;
  }
  EXPECT_EQ(total, 1000u) << "a task was handed out twice or lost";
  EXPECT_EQ(all.size(), 1000u);
  EXPECT_GT(busy, 1) << "the stations did not work side by side";
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                  "WHERE p.name = $1 AND t.finished_at IS NOT NULL",
                  {project}),
            1000);
}

// Runs only as the child process of the next test: takes a task, keeps its ticket live as a station does, says which
// task it holds, and waits to be killed.
TEST_F(ServerInside, ChildStationHoldsATask) {
  const QString project = qEnvironmentVariable("QV_SERVER_CHILD_PROJECT");
  if (project.isEmpty()) GTEST_SKIP() << "runs as the child of AStationKilledWhileHoldingATaskLosesIt";
  Qel::CPtr<IServerConnection> station = Station(project);
  Qel::CPtr<IEnterpriseTask> task = station->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  Server::StartTicketKeeper(station.Get());
  printf("HOLDING %lld\n", static_cast<long long>(task->GetId()));
  fflush(stdout);
  char line[8];
  while (fgets(line, sizeof line, stdin)) {}
}

// The station keeps its ticket live for as long as it runs, whatever it does (here: nothing, for several of the
// ticket's lives); killed, it keeps nothing, and its task goes back to the queue once the ticket's life has gone.
TEST_F(ServerInside, AStationKilledWhileHoldingATaskLosesItBackToTheQueue) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Admin().Exec("UPDATE qv_settings SET value = 3 WHERE name = 'ticket_seconds'");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QV_SERVER_CHILD_PROJECT"), project);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ServerInside.ChildStationHoldsATask")});
  QByteArray out;
  while (!out.contains("HOLDING ") || out.indexOf('\n', out.indexOf("HOLDING ")) < 0) {
    ASSERT_TRUE(child.waitForReadyRead(60000)) << out.toStdString();
    out += child.readAllStandardOutput();
  }
  const int at = out.indexOf("HOLDING ") + 8;
  const qint64 id = out.mid(at, out.indexOf('\n', at) - at).toLongLong();
  const QString ticket = Admin().Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {QString::number(id)}).Text(0, 0);
  // Alive, the station renews its ticket by itself, over and over, and no other station gets its task.
  Qel::CPtr<IServerTaskManager> other = Station(project)->GetTaskManager();
  QStringList renewals;
  ASSERT_TRUE(QvTest::WaitUntil(
      [&] {
        const QString expires = Admin().Exec("SELECT expires::text FROM qv_tickets WHERE id = $1", {ticket}).Text(0, 0);
        if (renewals.isEmpty() || renewals.back() != expires) renewals << expires;
        return renewals.size() >= 4;
      },
      60000))
      << "the station's ticket was not renewed while it did nothing";
  EXPECT_FALSE(other->ReceiveTask(nullptr, 400, 0)) << "the task of a live station went back";
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id = $2", {QString::number(id), ticket}), 1);

  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(60000));
  // Killed: once the ticket's life has gone, the task is another station's to take.
  Qel::CPtr<IEnterpriseTask> task;
  ASSERT_TRUE(QvTest::WaitUntil([&] { return bool(task = other->ReceiveTask(nullptr, 400, 0)); }, 60000))
      << "the killed station's task never went back";
  EXPECT_EQ(task->GetId(), id);
}

// The first program connection after the server started gives the tickets that were live when it went away the time
// it was away (from the last renewal the server knows of to its start), once; a ticket that had run out before that
// stays run out. Here the server's record says it was resumed for another start, as after a restart. The life was
// shortened a while before: a ticket given under the longer one still runs past the start on its own, and does not
// hide when the server was last there.
TEST_F(ServerInside, TicketsLiveWhenTheServerWentAwayGetTheTimeItWasAwayOnce) {
  Admin().Exec("UPDATE qv_settings SET value = 20 WHERE name = 'ticket_seconds'");
  const QString project = NewProject({400});
  Qel::CPtr<IServerConnection> a = Station(project), b = Station(project), c = Station(project);
  CServerTicket ta, tb, tc;
  ASSERT_TRUE(a->AcquireTicket(ta));
  ASSERT_TRUE(b->AcquireTicket(tb));
  ASSERT_TRUE(c->AcquireTicket(tc));
  // a was renewed last, seventy seconds before the server's start: its twenty seconds ran out while the server was
  // away. b ran out long before that. c, a killed station's, was given ten minutes five minutes before the start.
  const auto renewed = [](const CServerTicket& ticket, int renewedBefore, int expiresAfter) {
    Admin().Exec(
        "UPDATE qv_tickets SET renewed_at = pg_postmaster_start_time() - make_interval(secs => $2), "
        "expires = pg_postmaster_start_time() + make_interval(secs => $3) WHERE id = $1",
        {QString::number(ticket.Id), QString::number(renewedBefore), QString::number(expiresAfter)});
  };
  renewed(ta, 70, -50);
  renewed(tb, 220, -200);
  renewed(tc, 300, 300);
  Admin().Exec("UPDATE qv_server_runs SET started_at = pg_postmaster_start_time() - interval '1 hour'");
  const auto leftAtStart = [&](int64_t id) {
    return Admin()
        .Exec("SELECT extract(epoch FROM expires - pg_postmaster_start_time())::integer FROM qv_tickets WHERE id = $1",
              {QString::number(id)})
        .Int(0, 0);
  };
  // Any working login's connection resumes: a station's.
  CPgConnection pg;
  QString message;
  ASSERT_EQ(pg.Connect(CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                QStringLiteral("qvserver"), QStringLiteral("sam"), QStringLiteral("sam-pass")},
                       message),
            TPgConnectResult::Connected)
      << message.toStdString();
  EXPECT_EQ(pg.Exec("SELECT public.qv_resume_tickets()").Text(0, 0), QStringLiteral("t"));
  // a: its last renewal (seventy seconds before the start) to the start is given back, the twenty seconds it had.
  EXPECT_EQ(leftAtStart(ta.Id), 20);
  EXPECT_EQ(leftAtStart(tb.Id), -200);
  EXPECT_EQ(leftAtStart(tc.Id), 370) << "live when the server went away, it gets the same time";
  EXPECT_EQ(pg.Exec("SELECT public.qv_resume_tickets()").Text(0, 0), QStringLiteral("f")) << "resumed twice";
  EXPECT_EQ(leftAtStart(ta.Id), 20);
}

// The station's keeper sees what its ticket holds while the station makes no call: a task the administrator took
// over is lost to the station at its next look, which asks nothing of the server, and is said to have been taken.
TEST_F(ServerInside, AStationsKeeperTellsOfATaskTakenFromItWhileItMakesNoCall) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> station = Station(project);
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  Qel::CPtr<IEnterpriseTask> held = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  Server::StartTicketKeeper(station.Get());
  EXPECT_NO_THROW(manager->CheckTaskHeld(held.Get()));
  Qel::CPtr<IServerConnection> other = Station(project);
  CServerTicket taker;
  ASSERT_TRUE(other->AcquireTicket(taker));
  Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2",
               {QString::number(taker.Id), QString::number(held->GetId())});
  Qel::CUnicodeString key;
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        key = ErrorKeyOf([&] { manager->CheckTaskHeld(held.Get()); });
        return key != Qel::CUnicodeString("no error");
      },
      30000));
  EXPECT_EQ(key, Qel::CUnicodeString("ERR_EN_TASK_TAKEN_AWAY"));
  // Lost it stays, until the station takes it again.
  EXPECT_EQ(ErrorKeyOf([&] { manager->CheckTaskHeld(held.Get()); }), Qel::CUnicodeString("ERR_EN_TASK_TAKEN_AWAY"));
  Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {QString::number(held->GetId())});
  Qel::CPtr<IEnterpriseTask> again = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetId(), held->GetId());
  EXPECT_NO_THROW(manager->CheckTaskHeld(again.Get()));
}

// A look of the keeper made before the station took its task again is no word on the task taken again. The task is
// taken from the station and given back while the station did not look (it learns such a loss by its writes, or
// is busy in a box); it takes the task again at once. What the keeper had found missing before that take is not
// told after it: the station keeps a task its ticket holds, and a look after the take finds it held.
TEST_F(ServerInside, WhatTheKeeperFoundMissingBeforeATakeIsNotToldOfTheTaskTakenAgain) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> station = Station(project);
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  Qel::CPtr<IEnterpriseTask> held = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  const QString task = QString::number(held->GetId());
  const QString ticket = Admin().Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {task}).Text(0, 0);
  Server::StartTicketKeeper(station.Get());
  // Waits until the keeper looked at what the ticket holds: its expiry set back to half a life, which its next look
  // renews in the statement that reads the ticket's tasks. Two looks in turn: the first one's answer is in the
  // station's hands before the second begins.
  const auto keeperLooked = [&] {
    for (int look = 0; look < 2; ++look) {
      const QString marked =
          Admin()
              .Exec(
                  "UPDATE qv_tickets SET expires = now() + make_interval(secs => coalesce((SELECT s.value FROM "
                  "qv_settings s WHERE s.name = 'ticket_seconds'), 600) / 2.0) WHERE id = $1 RETURNING expires::text",
                  {ticket})
              .Text(0, 0);
      ASSERT_TRUE(QvTest::WaitUntil(
          [&] {
            return Admin().Exec("SELECT expires::text FROM qv_tickets WHERE id = $1", {ticket}).Text(0, 0) != marked;
          },
          30000))
          << "the keeper did not look";
    }
  };
  Qel::CPtr<IServerConnection> other = Station(project);
  CServerTicket taker;
  ASSERT_TRUE(other->AcquireTicket(taker));
  Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2", {QString::number(taker.Id), task});
  ASSERT_NO_FATAL_FAILURE(keeperLooked());
  // Given back; the station takes it again before it looked at what its keeper found.
  Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {task});
  Qel::CPtr<IEnterpriseTask> again = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->GetId(), held->GetId());
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id = $2", {task, ticket}), 1);
  EXPECT_NO_THROW(manager->CheckTaskHeld(again.Get())) << "a loss found before the take was told after it";
  // The keeper's looks after the take find the task held.
  ASSERT_NO_FATAL_FAILURE(keeperLooked());
  EXPECT_NO_THROW(manager->CheckTaskHeld(again.Get()));
  // A loss after the take is told still.
  Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2", {QString::number(taker.Id), task});
  ASSERT_NO_FATAL_FAILURE(keeperLooked());
  EXPECT_EQ(ErrorKeyOf([&] { manager->CheckTaskHeld(again.Get()); }), Qel::CUnicodeString("ERR_EN_TASK_TAKEN_AWAY"));
}

TEST_F(ServerInside, TasksAreReturnedPostponedAndSentOnInOneStepEach) {
  const QString project = NewProject({300, 400, 1000});
  AddTasks(project, 400, 1);
  Qel::CPtr<IServerConnection> station = Station(project);
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  auto counts = [&](int stage) {
    for (const Qel::CPtr<IEnterpriseQueue>& q : manager->GetQueues(nullptr))
      if (q->GetStage() == stage)
        return std::vector<int>{q->GetPendingCount1(), q->GetPendingCount2(), q->GetPendingCount3()};
    return std::vector<int>{};
  };
  std::vector<int32_t> order;
  for (const Qel::CPtr<IEnterpriseQueue>& q : manager->GetQueues(nullptr)) order.push_back(q->GetStage());
  EXPECT_EQ(order, (std::vector<int32_t>{300, 400, 1000}));

  Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, -1, 0);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->GetStage(), 400);
  EXPECT_EQ(counts(400), (std::vector<int>{0, 1, 0}));
  manager->ReturnTask(task.Get());
  EXPECT_EQ(counts(400), (std::vector<int>{1, 0, 0}));

  task = manager->ReceiveTask(nullptr, 400, 0);
  manager->PostponeTask(task.Get(), "Back after lunch", 3600);
  EXPECT_EQ(counts(400), (std::vector<int>{0, 0, 1}));
  EXPECT_FALSE(manager->ReceiveTask(nullptr, 400, 0)) << "a postponed task was handed out";
  Admin().Exec("UPDATE qv_tasks SET postponed_until = now() - interval '1 second' WHERE id = $1",
               {QString::number(task->GetId())});

  task = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  // The comment written when it was put off comes with it to the station that takes it next.
  EXPECT_EQ(task->GetComment(), Qel::CUnicodeString("Back after lunch"));
  // A stage without a queue is refused and the task stays with the station.
  EXPECT_EQ(ErrorKeyOf([&] { manager->SendTaskToStage(task.Get(), 0, 777, "x", -1); }),
            Qel::CUnicodeString("ERR_EN_NO_SUCH_QUEUE"));
  EXPECT_EQ(counts(400), (std::vector<int>{0, 1, 0}));
  manager->SendTaskToStage(task.Get(), 0, kStageExceptions, "Stamp is unreadable; it's 'odd'", 5);
  EXPECT_EQ(counts(1000), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(Admin()
                .Exec("SELECT comment || '|' || priority FROM qv_tasks WHERE id = $1", {QString::number(task->GetId())})
                .Text(0, 0),
            QStringLiteral("Stamp is unreadable; it's 'odd'|5"));
  EXPECT_EQ(ErrorKeyOf([&] { manager->ReturnTask(task.Get()); }), Qel::CUnicodeString("ERR_EN_TASK_LOST"))
      << "a task sent on is no longer the station's";

  // Completing goes on to the next queue; after the last one the task is finished.
  task = manager->ReceiveTask(nullptr, 1000, 0);
  manager->CompleteTask(task.Get());
  EXPECT_EQ(counts(1000), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND finished_at IS NOT NULL",
                  {QString::number(task->GetId())}),
            1);
}

// ---- Receiving for a station

// Counts the requests a receiver makes of the real task service.
class CCountingManager : public IServerTaskManager {
public:
  explicit CCountingManager(Qel::CPtr<IServerTaskManager> inner) : m_inner(std::move(inner)) {}
  std::vector<Qel::CPtr<IEnterpriseQueue>> GetQueues(IProject* w) override { return m_inner->GetQueues(w); }
  Qel::CPtr<IEnterpriseTask> ReceiveTask(IProject* w, int32_t stage, int32_t flags) override {
    ++receives;
    return m_inner->ReceiveTask(w, stage, flags);
  }
  void CompleteTask(IEnterpriseTask* t) override {
    ++completes;
    m_inner->CompleteTask(t);
  }
  void ReturnTask(IEnterpriseTask* t) override { m_inner->ReturnTask(t); }
  void PostponeTask(IEnterpriseTask* t, const Qel::CUnicodeString& c, int32_t s) override {
    m_inner->PostponeTask(t, c, s);
  }
  void SendTaskToStage(IEnterpriseTask* t, int32_t f, int32_t s, const Qel::CUnicodeString& c, int32_t p) override {
    m_inner->SendTaskToStage(t, f, s, c, p);
  }
  Qel::CPtr<IEnterpriseQueue> GetQueue(IProject* w, int32_t id) override { return m_inner->GetQueue(w, id); }
  Qel::CPtr<IEnterpriseTask> CreateTask(IProject* w, int32_t s, const Qel::CArray<Qel::CPtr<IDocument>>& d,
                                        const Qel::CUnicodeString& c, IEnterpriseQueue* q, int32_t p, int32_t f,
                                        int32_t o, int64_t u) override {
    return m_inner->CreateTask(w, s, d, c, q, p, f, o, u);
  }
  std::vector<CServerUserEntry> GetQueueUsers(IProject* w, int64_t b, int32_t s) override {
    return m_inner->GetQueueUsers(w, b, s);
  }
  void SendBatchToStage(IBatch* b, int32_t s) override { m_inner->SendBatchToStage(b, s); }
  void SendDocumentsToStage(const Qel::CArray<Qel::CPtr<IDocument>>& d, int32_t s) override {
    m_inner->SendDocumentsToStage(d, s);
  }
  void SendTaskDocumentsToStage(IEnterpriseTask* t, const Qel::CArray<Qel::CPtr<IDocument>>& d, int32_t s) override {
    m_inner->SendTaskDocumentsToStage(t, d, s);
  }
  std::vector<CServerExceptionTask> GetExceptionTasks(IProject* w) override { return m_inner->GetExceptionTasks(w); }
  void AddToExceptionTask(IProject* w, int64_t t, const Qel::CArray<Qel::CPtr<IDocument>>& d,
                          IEnterpriseTask* from) override {
    m_inner->AddToExceptionTask(w, t, d, from);
  }
  void DeleteExceptionTask(IProject* w, int64_t t) override { m_inner->DeleteExceptionTask(w, t); }
  void SetExceptionTaskComment(IProject* w, int64_t t, const Qel::CUnicodeString& c) override {
    m_inner->SetExceptionTaskComment(w, t, c);
  }
  int receives = 0, completes = 0;

private:
  Qel::CPtr<IServerTaskManager> m_inner;
};

class ServerInsideReceiving : public ServerInside {
protected:
  void SetUp() override {
    ServerInside::SetUp();
    if (IsSkipped()) return;
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Local", 0);
    batch = QStringLiteral("{%1}").arg(workspace->GetBatches()->AddNew("January")->GetId());
  }
  Qel::CPtr<CCountingManager> Manager(const QString& project, const char* user = "sam") {
    const std::string password = std::string(user) + "-pass";
    return Qel::CPtr<CCountingManager>(
        new CCountingManager(Station(project, user, password.c_str())->GetTaskManager()));
  }
  std::function<void(const Qel::CException&)> Report() {
    return [this](const Qel::CException& e) { reported.push_back(e.GetMessageText().Q()); };
  }
  Qel::CPtr<IProject> workspace;
  QString batch;
  QStringList reported;
};

// Queues 300, 400 and 500 in that order; sam works 400 and 500, anna 400 only, olga 300 only.
TEST_F(ServerInsideReceiving, TheQueueToTakeFromFollowsTheServersListOfTheUsersQueues) {
  struct Case {
    const char* name;
    const char* user;
    bool firstQueueOnly;
    int chosen;
    int taskStage;
    bool received;
    int stageAfter;
  };
  const Case cases[] = {
      {"a queue the server does not list is forgotten", "sam", false, 700, 400, true, -1},
      {"a listed queue is kept", "sam", false, 400, 400, true, 400},
      {"a listed queue the user does not work is forgotten", "sam", false, 300, 500, true, -1},
      {"the verifier always takes the first queue the user works", "sam", true, -1, 500, false, 400},
      {"the verifier's first queue has the task", "sam", true, 500, 400, true, 400},
      {"a verifier is handed no batch-assembly task", "anna", true, -1, 300, false, 400},
      {"nor from any queue", "anna", false, -1, 300, false, -1},
      {"an operator is", "olga", false, -1, 300, true, -1},
  };
  for (const Case& c : cases) {
    const QString project = NewProject({300, 400, 500});
    AddTasks(project, c.taskStage, 1, batch);
    CTaskReceiver receiver(Manager(project, c.user), workspace.Get(), c.firstQueueOnly);
    receiver.SetQueueStage(c.chosen);
    EXPECT_EQ(bool(receiver.ReceiveTask(Report())), c.received) << c.name;
    EXPECT_EQ(receiver.GetQueueStage(), c.stageAfter) << c.name;
    EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                    "WHERE p.name = $1 AND t.ticket_id IS NULL",
                    {project}),
              c.received ? 0 : 1)
        << c.name;
  }
  EXPECT_TRUE(reported.isEmpty());
}

// The server itself refuses, whatever the station asks: a station that goes round the receiver gets nothing either.
TEST_F(ServerInsideReceiving, TheServerHandsOutOnlyTasksOfStagesTheUsersRolesWork) {
  struct Case {
    const char* user;
    int asked;
    int taskStage;
    bool received;
  };
  const Case cases[] = {
      {"anna", 300, 300, false}, {"anna", -1, 300, false},  {"anna", 1000, 1000, false}, {"anna", -1, 400, true},
      {"olga", 300, 300, true},  {"olga", -1, 300, true},   {"olga", 400, 400, false},   {"ben", -1, 400, false},
      {"ben", 500, 500, true},   {"sam", 1000, 1000, true}, {"sam", -1, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user << " asks for " << c.asked << ", a task waits at " << c.taskStage);
    const QString project = NewProject({300, 400, 500, 1000});
    AddTasks(project, c.taskStage, 1, batch);
    const std::string password = std::string(c.user) + "-pass";
    // The station stays open meanwhile: closing, it would give back what it took.
    const Qel::CPtr<IServerConnection> station = Station(project, c.user, password.c_str());
    const Qel::CPtr<IEnterpriseTask> task = station->GetTaskManager()->ReceiveTask(nullptr, c.asked, 0);
    EXPECT_EQ(bool(task), c.received);
    if (task) {
      EXPECT_EQ(task->GetStage(), c.taskStage);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                    "WHERE p.name = $1 AND t.ticket_id IS NULL",
                    {project}),
              c.received ? 0 : 1);
  }
}

TEST_F(ServerInsideReceiving, ATaskWithNothingInItIsCompletedAndTheNextOneTaken) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 2, QStringLiteral("{}"), 9);
  AddTasks(project, 400, 1, batch, 1);
  Qel::CPtr<CCountingManager> manager = Manager(project);
  CTaskReceiver receiver(manager, workspace.Get(), false);
  Qel::CPtr<IEnterpriseTask> task = receiver.ReceiveTask(Report());
  ASSERT_TRUE(task);
  ASSERT_EQ(task->GetBatchItems().size(), 1u);
  EXPECT_EQ(task->GetBatchItems().front()->GetName(), Qel::CUnicodeString("January"));
  EXPECT_EQ(manager->completes, 2);
  EXPECT_EQ(manager->receives, 3);
  EXPECT_TRUE(reported.isEmpty());
}

// A batch the station cannot read is no empty task: completed, its documents would go on unworked.
TEST_F(ServerInsideReceiving, ATaskOfABatchTheStationCannotReadGoesBackAndIsAnError) {
  const QString project = NewProject({400});
  AddTasks(project, 400, 1, QStringLiteral("{987654}"), 8);  // a batch the project does not have
  AddTasks(project, 400, 1, batch, 1);
  Qel::CPtr<CCountingManager> manager = Manager(project);
  CTaskReceiver receiver(manager, workspace.Get(), false);
  EXPECT_FALSE(receiver.ReceiveTask(Report()));
  EXPECT_EQ(manager->completes, 0);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains("987654")) << reported[0].toStdString();
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                  "WHERE p.name = $1 AND t.ticket_id IS NULL AND t.finished_at IS NULL AND t.stage = 400",
                  {project}),
            2)
      << "both still wait, the unreadable one given back";
}

TEST_F(ServerInsideReceiving, WorkReportedButNotHandedOutIsAskedForABoundedNumberOfTimes) {
  const QString project = NewProject({400, 500});
  AddTasks(project, 400, 1, batch);
  // Another station holds the only task: the queues report work, the server hands none out.
  Qel::CPtr<IServerConnection> holder = Station(project);
  ASSERT_TRUE(holder->GetTaskManager()->ReceiveTask(nullptr, 400, 0));
  for (int chosen : {-1, 400}) {
    Qel::CPtr<CCountingManager> manager = Manager(project);
    CTaskReceiver receiver(manager, workspace.Get(), false);
    receiver.SetQueueStage(chosen);
    EXPECT_FALSE(receiver.ReceiveTask(Report()));
    EXPECT_EQ(manager->receives, CTaskReceiver::kMaxEmptyAttempts) << chosen;
  }
  // Work pending only in another queue than the chosen one: one request.
  Qel::CPtr<CCountingManager> manager = Manager(project);
  CTaskReceiver receiver(manager, workspace.Get(), false);
  receiver.SetQueueStage(500);
  EXPECT_FALSE(receiver.ReceiveTask(Report()));
  EXPECT_EQ(manager->receives, 1);
}

TEST_F(ServerInsideReceiving, AutomaticReceivingOpensTasksUntilOneIsOpenOrTheUserGivesUp) {
  struct Case {
    const char* name;
    int tasks;
    std::vector<CTaskReceiver::TOpenResult> opens;
    bool waitGivesUp;
    bool result;
    int opened;
    int waits;
  };
  using R = CTaskReceiver;
  const Case cases[] = {
      {"the first task opens", 2, {R::Opened}, true, true, 1, 0},
      {"nothing to do, then the next one opens", 3, {R::NothingToDo, R::NothingToDo, R::Opened}, true, true, 3, 0},
      {"a task returned with its log stops", 2, {R::Stop}, true, false, 1, 0},
      {"empty queue, the user gives up", 0, {}, true, false, 0, 1},
      {"every task had nothing to do, then the user gives up", 2, {R::NothingToDo, R::NothingToDo}, true, false, 2, 1},
      {"the wait brings a task that opens", 0, {R::Opened}, false, true, 1, 1},
  };
  for (const Case& c : cases) {
    const QString project = NewProject({400});
    AddTasks(project, 400, c.tasks, batch);
    Qel::CPtr<CCountingManager> manager = Manager(project);
    CTaskReceiver receiver(manager, workspace.Get(), false);
    int opened = 0, waits = 0;
    const bool result = receiver.ReceiveAutomatically(
        [&](IEnterpriseTask* task) {
          manager->CompleteTask(task);
          return c.opens.at(size_t(opened++));
        },
        [&]() -> Qel::CPtr<IEnterpriseTask> {
          ++waits;
          if (c.waitGivesUp) return nullptr;
          // A task arrives while the station waits.
          AddTasks(project, 400, 1, batch);
          return receiver.ReceiveTask(Report());
        },
        Report());
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(opened, c.opened) << c.name;
    EXPECT_EQ(waits, c.waits) << c.name;
  }
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ServerInsideReceiving, AServerErrorIsReportedAndAnswersNoTask) {
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> down = connections->CreateConnection();
  down->SetAddress(Address(QStringLiteral("Claims"), QvTest::FreePort()));
  down->SetUserName("ben");
  CTaskReceiver receiver(down->GetTaskManager(), workspace.Get(), false);
  EXPECT_FALSE(receiver.ReceiveTask(Report()));
  ASSERT_EQ(reported.size(), 1);
}

}  // namespace

// ---- The main frame's task receiving

namespace {

// The frame around the task receiving: work areas and dialogs are recorded as a log; opening a verification task,
// the wait dialog and the send dialog answer from scripts. Tasks and queues are the real server's.
class CScriptedFrame : public CMainFrameTasks::IHost {
public:
  Qel::CPtr<IServerTaskManager> manager;
  Qel::CPtr<IProject> workspace;
  std::vector<int> verificationResults;                                 // per opened verification task
  std::vector<std::function<bool(Qel::CPtr<IEnterpriseTask>&)>> waits;  // per wait dialog
  CMainFrameTasks* tasks = nullptr;
  QStringList log;
  bool sendAnswer = true;
  // The window in the work area refuses to go (its results could not be stored).
  bool emptyRefused = false;

  Qel::CPtr<IServerTaskManager> GetTaskManager() override { return manager; }
  IProject* GetWorkspace() override { return workspace.Get(); }
  bool ShowEmptyWorkArea() override { return log << (emptyRefused ? "empty refused" : "empty"), !emptyRefused; }
  bool ShowQueuesWorkArea() override { return log << "queues", true; }
  bool ShowQueueWorkArea(int stage) override { return log << QStringLiteral("queue %1").arg(stage), true; }
  bool IsQueuesWorkArea() override { return log.isEmpty() || log.back() == u"queues"; }
  bool ShowTaskWorkArea(IEnterpriseTask*) override { return log << "task explorer", true; }
  int StartVerificationTask(IEnterpriseTask* task) override {
    const int result = verificationResults.at(size_t(opened++));
    log << QStringLiteral("verify %1").arg(result);
    // Nothing to verify: the frame completes the task (1) or gives it back with its log (2).
    if (result == 1) manager->CompleteTask(task);
    if (result == 2) manager->ReturnTask(task);
    return result;
  }
  bool EndVerificationSession() override {
    log << "end session";
    return true;
  }
  void SetVerificationMode(int mode) override { log << QStringLiteral("mode %1").arg(mode); }
  bool WaitForTask(Qel::CPtr<IEnterpriseTask>& task) override {
    log << "wait";
    return waits.at(size_t(waited++))(task);
  }
  bool AskSendComment(Qel::CUnicodeString& comment,
                      const std::function<void(const Qel::CUnicodeString&)>& send) override {
    comment = "Stamp unreadable";
    if (!sendAnswer) return false;
    send(comment);
    return true;
  }
  bool ChooseExceptionTask(const std::vector<Qel::CUnicodeString>&, int&) override { return false; }
  bool ReviewExceptionTasks(std::vector<Qel::CUnicodeString>&, std::vector<char>&) override { return false; }
  void ShowAutoTaskReceiveNotice(const Qel::CUnicodeString& text) override { log << "notice: " + text.Q(); }
  void RefreshServerSession() override {}
  void RefreshServerLists() override {}
  void RetitleSendCommand() override {}
  void FlashOnTaskArrival() override { log << "flash"; }
  void QuitApplication() override { log << "quit"; }
  int opened = 0, waited = 0;
};

class ServerInsideFrameTasks : public ServerInsideReceiving {
protected:
  void SetUp() override {
    ServerInsideReceiving::SetUp();
    if (IsSkipped()) return;
    project = NewProject({400, 1000});
    frame.manager = Manager(project);
    frame.workspace = workspace;
  }
  qint64 Waiting(int stage) {
    return Count(
        "SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 AND "
        "t.stage = $2 AND t.ticket_id IS NULL AND t.finished_at IS NULL",
        {project, QString::number(stage)});
  }
  qint64 Finished() {
    return Count(
        "SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 AND "
        "t.finished_at IS NOT NULL",
        {project});
  }
  QString project;
  CScriptedFrame frame;
  Qel::CScriptedMessageHandler messages;
};

TEST_F(ServerInsideFrameTasks, AutomaticReceivingRunsAsALoopUntilATaskIsOpenOrTheUserStops) {
  Qel::CMessageHandlerSwitcher use(&messages);
  // A long unattended run: every task has nothing to verify, then one opens. Each goes on in the same loop.
  AddTasks(project, 400, 300, batch);
  frame.verificationResults.assign(300, 1);
  frame.verificationResults.back() = 0;
  CMainFrameTasks tasks(frame, false);
  tasks.SetAutoTaskReceive(true);
  tasks.SetAutoReceiveQueueStage(400);
  EXPECT_TRUE(tasks.ReceiveTasksAutomatically());
  EXPECT_EQ(frame.opened, 300);
  EXPECT_EQ(frame.log.first(), QStringLiteral("empty"));
  EXPECT_EQ(frame.log.back(), QStringLiteral("verify 0"));
  ASSERT_NE(tasks.GetHeldTask(), nullptr);
  // Verification is this workflow's last stage; the exceptions queue after it stands beside the workflow.
  EXPECT_EQ(Finished(), 299) << "tasks with nothing to verify are completed, and that finishes them";
  EXPECT_EQ(Waiting(1000), 0) << "a completed task is no exception";
  EXPECT_TRUE(messages.Records().empty());
}

// The verification session has run out of groups, but its window refuses to go (the server was away when its
// results were to be stored): the session, its task and the window stay as they were, and nothing is completed;
// once the window goes, the session ends and the task is completed.
TEST_F(ServerInsideFrameTasks, AVerificationWindowThatRefusesToGoKeepsItsSessionAndTask) {
  Qel::CMessageHandlerSwitcher use(&messages);
  AddTasks(project, 400, 1, batch);
  frame.verificationResults = {0};
  CMainFrameTasks tasks(frame, false);
  tasks.SetAutoTaskReceive(true);
  ASSERT_TRUE(tasks.ReceiveTasksAutomatically());
  ASSERT_NE(tasks.GetHeldTask(), nullptr);
  frame.log.clear();
  frame.emptyRefused = true;
  tasks.OnVerificationSessionEnded();
  EXPECT_EQ(frame.log, QStringList{"empty refused"});
  EXPECT_NE(tasks.GetHeldTask(), nullptr);
  EXPECT_EQ(Finished(), 0);
  frame.emptyRefused = false;
  frame.log.clear();
  tasks.SetAutoTaskReceive(false);
  tasks.OnVerificationSessionEnded();
  EXPECT_EQ(frame.log, (QStringList{"empty", "end session", "mode 0", "queues"}));
  EXPECT_EQ(tasks.GetHeldTask(), nullptr);
  EXPECT_EQ(Finished(), 1);
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(ServerInsideFrameTasks, TheWaitForTaskAsksBeforeQuittingAndStopsWhenItsPollFails) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // quit prompt answers, one per cancelled wait
    int waitsBeforeOk;         // cancelled waits before the dialog ends with OK (-1: never)
    bool taskArrives;
    bool result;
    QStringList tail;
    bool autoAfter;
  };
  const Case cases[] = {
      {"cancel, No: the wait starts over, then a task arrives and opens",
       {Qel::IDNO},
       1,
       true,
       true,
       {"queues", "wait", "wait", "empty", "verify 0", "flash"},
       true},
      {"cancel, Yes: the program ends", {Qel::IDYES}, -1, false, false, {"queues", "wait", "quit"}, true},
      {"the poll failed: receiving stops and says so",
       {},
       0,
       false,
       true,
       {"queues", "wait", "notice: " + Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED").Q()},
       false},
  };
  for (const Case& c : cases) {
    CScriptedFrame scripted;
    scripted.manager = frame.manager;
    scripted.workspace = workspace;
    scripted.verificationResults = {0};
    Qel::CScriptedMessageHandler answers;
    for (int a : c.answers) answers.PushAnswer(a);
    Qel::CMessageHandlerSwitcher use(&answers);
    CMainFrameTasks tasks(scripted, true);
    tasks.SetAutoTaskReceive(true);
    for (int i = 0; i < 3; ++i)
      scripted.waits.push_back([&, i](Qel::CPtr<IEnterpriseTask>& task) {
        if (c.waitsBeforeOk < 0 || i < c.waitsBeforeOk) return false;
        if (c.taskArrives) {
          AddTasks(project, 400, 1, batch);
          task = tasks.ReceiveTask();
        }
        return true;
      });
    EXPECT_EQ(tasks.ReceiveTasksAutomatically(), c.result) << c.name;
    EXPECT_EQ(scripted.log.mid(scripted.log.size() - c.tail.size()), c.tail)
        << c.name << ": " << scripted.log.join(", ").toStdString();
    EXPECT_EQ(tasks.IsAutoTaskReceive(), c.autoAfter) << c.name;
    ASSERT_EQ(answers.Records().size(), c.answers.size()) << c.name;
    for (const auto& record : answers.Records()) {
      EXPECT_EQ(record.text, Qel::GetMessageText("MSG_SH_QUIT_PROMPT"));
      EXPECT_EQ(record.type, unsigned(Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION | Qel::MB_DEFBUTTON2));
    }
    // The verifier takes from the first queue the server lists.
    EXPECT_EQ(tasks.GetAutoReceiveQueueStage(), 400) << c.name;
    Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE finished_at IS NULL");
  }
}

TEST_F(ServerInsideFrameTasks, ATaskIsCancelledBackToItsQueueOrSentToTheExceptions) {
  AddTasks(project, 400, 1, batch);
  frame.verificationResults = {0, 0, 0};
  CMainFrameTasks tasks(frame, false);
  tasks.SetAutoTaskReceive(true);
  ASSERT_TRUE(tasks.ReceiveTasksAutomatically());
  ASSERT_NE(tasks.GetHeldTask(), nullptr);
  EXPECT_EQ(Waiting(400), 0);

  // No keeps the task.
  messages.PushAnswer(Qel::IDNO);
  {
    Qel::CMessageHandlerSwitcher use(&messages);
    tasks.CancelTask();
  }
  EXPECT_NE(tasks.GetHeldTask(), nullptr);
  EXPECT_EQ(Waiting(400), 0);

  // Yes gives it back; automatic receiving stops, and the user sees the queues.
  messages.Clear();
  messages.PushAnswer(Qel::IDYES);
  frame.log.clear();
  {
    Qel::CMessageHandlerSwitcher use(&messages);
    tasks.CancelTask();
  }
  EXPECT_EQ(tasks.GetHeldTask(), nullptr);
  EXPECT_EQ(Waiting(400), 1);
  EXPECT_FALSE(tasks.IsAutoTaskReceive());
  EXPECT_EQ(frame.log,
            (QStringList{"empty", "end session", "mode 0",
                         "notice: " + Qel::GetMessageText("MSG_SH_AUTO_TASK_RECEIVE_CANCELED").Q(), "queues"}));

  // Taken again by hand from the queue's explorer, and sent on: back to that queue afterwards.
  Qel::CPtr<IEnterpriseTask> task = tasks.ReceiveTask();
  ASSERT_TRUE(task);
  ASSERT_EQ(tasks.OpenTask(task.Get()), 0);
  tasks.SetQueueStage(400);
  frame.log.clear();
  tasks.SendTaskToExceptions();
  EXPECT_EQ(Waiting(1000), 1);
  // This task itself: other tests of the cluster send tasks of their own with comments.
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND comment = 'Stamp unreadable' AND stage = 1000",
                  {QString::number(task->GetId())}),
            1);
  EXPECT_EQ(frame.log, (QStringList{"empty", "end session", "mode 0", "queue 400"}));
}

// A loss told late, after its box: the box runs the program's loop, in which the station may have let the lost task
// go already, and taken another one or the same one again. What the station holds then is its own, held by its
// ticket: the late telling lets none of it go and shows nothing.
TEST_F(ServerInsideFrameTasks, ALossToldLateLetsGoNothingTheStationHoldsNow) {
  enum THeld { Nothing, Another, TheSameAgain };
  struct Case {
    const char* name;
    THeld held;
  };
  const Case cases[] = {
      {"the lost task was let go already", Nothing},
      {"another task was taken meanwhile", Another},
      {"the same task was given back and taken again", TheSameAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddTasks(project, 400, c.held == Another ? 2 : 1, batch);
    CScriptedFrame scripted;
    scripted.manager = frame.manager;
    scripted.workspace = workspace;
    scripted.verificationResults = {0, 0};
    CMainFrameTasks tasks(scripted, false);
    tasks.SetAutoReceiveQueueStage(400);
    const Qel::CPtr<IEnterpriseTask> lost = tasks.ReceiveTask();
    ASSERT_TRUE(lost);
    ASSERT_EQ(tasks.OpenTask(lost.Get()), 0);
    // The loss told first lets the task go.
    tasks.OnTaskLost(lost.Get());
    ASSERT_EQ(tasks.GetHeldTask(), nullptr);
    Qel::CPtr<IEnterpriseTask> held;
    if (c.held == TheSameAgain)
      Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {QString::number(lost->GetId())});
    if (c.held != Nothing) {
      held = tasks.ReceiveTask();
      ASSERT_TRUE(held);
      ASSERT_EQ(tasks.OpenTask(held.Get()), 0);
      ASSERT_EQ(held->GetId() == lost->GetId(), c.held == TheSameAgain);
    }
    const QString ticket =
        held ? Admin().Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {QString::number(held->GetId())}).Text(0, 0)
             : QString();
    scripted.log.clear();

    tasks.OnTaskLost(lost.Get());
    EXPECT_EQ(tasks.GetHeldTask(), held.Get());
    EXPECT_TRUE(scripted.log.isEmpty()) << scripted.log.join(", ").toStdString();
    if (held) {
      EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id = $2 AND finished_at IS NULL",
                      {QString::number(held->GetId()), ticket}),
                1);
    }
    Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE finished_at IS NULL");
  }
}

TEST_F(ServerInsideFrameTasks, TheEndOfAVerificationTaskCompletesItAndGoesOn) {
  struct Case {
    const char* name;
    int queueStage;
    bool autoReceive;
    QString then;
  };
  const Case cases[] = {
      {"back to the queue the user came from", 400, true, "queue 400"},
      {"automatic receiving takes the next task", -1, true, "verify 0"},
      {"otherwise the queues", -1, false, "queues"},
  };
  for (const Case& c : cases) {
    AddTasks(project, 400, 2, batch);
    CScriptedFrame scripted;
    scripted.manager = frame.manager;
    scripted.workspace = workspace;
    scripted.verificationResults = {0, 0};
    CMainFrameTasks tasks(scripted, false);
    tasks.SetAutoReceiveQueueStage(400);
    Qel::CPtr<IEnterpriseTask> task = tasks.ReceiveTask();
    ASSERT_TRUE(task);
    ASSERT_EQ(tasks.OpenTask(task.Get()), 0);
    tasks.SetQueueStage(c.queueStage);
    tasks.SetAutoTaskReceive(c.autoReceive);
    const qint64 finishedBefore = Finished();
    scripted.log.clear();
    tasks.OnVerificationSessionEnded();
    // Verification ends this workflow: the exceptions queue after it takes no completed task.
    EXPECT_EQ(Finished(), finishedBefore + 1) << c.name << ": completed, and with it finished";
    EXPECT_EQ(Waiting(1000), 0) << c.name;
    EXPECT_EQ(scripted.log.mid(0, 3), (QStringList{"empty", "end session", "mode 0"})) << c.name;
    EXPECT_EQ(scripted.log.back(), c.then) << c.name << ": " << scripted.log.join(", ").toStdString();
    Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE finished_at IS NULL");
  }
}

}  // namespace

}  // namespace QV_FILE_NS
