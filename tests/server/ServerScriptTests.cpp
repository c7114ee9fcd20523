// scripts/server: a loopback processing server in a folder, made, stopped and started again.

#include "EngineServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace FormsController {
void RegisterEngineClasses();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

struct CRun {
  int exitCode;
  QString out;  // standard output
  QString all;  // and standard error after it
};

// What the script said on standard error, line by line.
QStringList ErrorLines(const CRun& run) { return run.all.mid(run.out.size()).split(u'\n', Qt::SkipEmptyParts); }

// What a script said once it ended. It is waited for as long as it takes (the entry's time limit bounds a hang): a
// loaded machine's init took over two minutes, and a wait that gave up read the running script's exit code as 0.
CRun Ended(QProcess& process) {
  const bool ended = process.waitForFinished(-1);
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  const QString all = out + QString::fromUtf8(process.readAllStandardError());
  if (!ended || process.exitStatus() != QProcess::NormalExit)
    return {-1, out, all + QStringLiteral("\n(the script did not end normally: %1)").arg(process.errorString())};
  return {process.exitCode(), out, all};
}

CRun RunScript(const QStringList& args, const QByteArray& input = {},
               const QString& script = QStringLiteral(QV_SOURCE_DIR "/scripts/server")) {
  QProcess process;
  // The worker program beside this test makes the passwords' verifiers: a copied checkout has no build of its own.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QV_WORKER"), QCoreApplication::applicationDirPath() + QStringLiteral("/quorvant-worker"));
  // What the schema makes up to a step is made aside once for all the servers of this run.
  static const QTemporaryDir objects(QStringLiteral("/tmp/qv-server-objects-XXXXXX"));
  env.insert(QStringLiteral("QV_SERVER_OBJECTS_DIR"), objects.path());
  process.setProcessEnvironment(env);
  process.start(script, args);
  process.write(input);
  process.closeWriteChannel();
  return Ended(process);
}

// A server made by `scripts/server init` from a copy of the checkout (CopyCheckout) in a folder of its own, with the
// administrator's password "admin-pass-1", stopped at the end of the test.
struct CScriptServer {
  QTemporaryDir parent{QStringLiteral("/tmp/qv-server-test-XXXXXX")};
  QString script, dir, port;
  bool made = false;

  CRun Run(const QStringList& args, const QByteArray& input = {}) const { return RunScript(args, input, script); }
  testing::AssertionResult Init(const QString& copiedScript) {
    if (!parent.isValid()) return testing::AssertionFailure() << "no folder for the server";
    if (copiedScript.isEmpty()) return testing::AssertionFailure() << "the checkout was not copied";
    script = copiedScript;
    dir = parent.path() + QStringLiteral("/qv-server");
    port = QString::number(QvTest::FreePort());
    const CRun init = Run({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "admin-pass-1\n");
    made = true;
    if (init.exitCode != 0) return testing::AssertionFailure() << init.all.toStdString();
    return testing::AssertionSuccess();
  }
  ~CScriptServer() {
    if (made) Run({QStringLiteral("stop"), dir});
  }
};

// A login to the loopback server on `port`; a refusal fails the test and leaves the connection closed.
std::unique_ptr<Server::CPgConnection> LoginAt(const QString& port, const char* user, const QByteArray& password) {
  auto pg = std::make_unique<Server::CPgConnection>();
  QString message;
  if (pg->Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                   QString::fromLatin1(user), QString::fromLatin1(password)},
                  message) != Server::TPgConnectResult::Connected)
    ADD_FAILURE() << user << ": " << message.toStdString();
  return pg;
}

// The schema's later steps up to the one numbered `last`, by their paths in a checkout.
QStringList SchemaSteps(int last = std::numeric_limits<int>::max()) {
  QStringList steps;
  for (const QString& name : QDir(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server"))
                                 .entryList({QStringLiteral("schema-*.sql")}, QDir::Files))
    if (name.mid(7).chopped(4).toInt() <= last) steps << QStringLiteral("platform/engine/server/") + name;
  return steps;
}

// The number of the schema's last step (steps need not follow one another without a gap).
int LastSchemaStep() {
  int last = 1;
  for (const QString& step : SchemaSteps()) last = std::max(last, step.section(u'-', -1).chopped(4).toInt());
  return last;
}

// What the server script needs of a checkout, copied into `root` (the script and the server's schema); without
// `steps` the schema as it was before its later steps, as an earlier checkout made it; with `lastStep` the schema
// up to that step.
QString CopyCheckout(const QString& root, bool steps = true, int lastStep = std::numeric_limits<int>::max()) {
  const QString checkout = root + QStringLiteral("/checkout");
  QStringList files{QStringLiteral("scripts/server"), QStringLiteral("platform/engine/server/schema.sql"),
                    QStringLiteral("platform/engine/server/objects.sql")};
  if (steps) files << SchemaSteps(lastStep);
  for (const QString& file : files) {
    const QString target = checkout + u'/' + file;
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::exists(target) && !QFile::copy(QStringLiteral(QV_SOURCE_DIR "/") + file, target)) return QString();
  }
  QFile::setPermissions(checkout + QStringLiteral("/scripts/server"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return checkout + QStringLiteral("/scripts/server");
}

// The operating-system account the server runs as: as root the postgres account, otherwise the user's own.
QString ServerAccount() {
  if (geteuid() == 0) return QStringLiteral("postgres");
  const passwd* entry = getpwuid(geteuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

int32_t LoginStatus(const QString& address, const char* user, const char* password) {
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName(user);
  connection->SetPassword(password);
  Qel::CUnicodeString response;
  int32_t status = 0;
  connection->TestConnection(response, status);
  return status;
}

// A connection to the server on loopback that has not logged in: silent from the start, or silent after the server
// asked for the password. Answers how the server ended it within a minute: "closed", or why not.
QString HowTheServerEndsAConnectionThatDoesNotLogIn(const QString& port, bool startup) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return QStringLiteral("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port.toInt()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QString outcome = QStringLiteral("not closed within a minute");
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    outcome = QStringLiteral("no connection");
  } else {
    if (startup) {
      // Protocol 3.0's start-up packet for a user of the server: it answers with its request for the password.
      QByteArray body("\x00\x03\x00\x00", 4);
      for (const char* part : {"user", "otto", "database", "quorvant", ""})
        body.append(part, qsizetype(strlen(part) + 1));
      QByteArray packet(4, '\0');
      const quint32 length = htonl(quint32(body.size() + 4));
      memcpy(packet.data(), &length, 4);
      packet += body;
      if (::send(socket, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) != packet.size())
        outcome = QStringLiteral("start-up not sent");
    }
    char answer[512];
    pollfd wait{socket, POLLIN, 0};
    bool asked = false;
    while (outcome == u"not closed within a minute" && ::poll(&wait, 1, 60000) == 1) {
      const ssize_t got = ::recv(socket, answer, sizeof answer, 0);
      if (got <= 0) {
        outcome = startup && !asked ? QStringLiteral("closed before asking") : QStringLiteral("closed");
        break;
      }
      // 'R': the request for the password, before the server gives up on it ('E').
      if (answer[0] == 'R') asked = true;
    }
  }
  ::close(socket);
  return outcome;
}

// From a checkout in a private folder (as under a private home), with the server's folder there too: as root the
// server runs as the postgres account, which must be let through; as a user, as that user.
TEST(ServerScript, InitMakesALoopbackServerThatStopsAndStartsAgain) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  RegisterEngineClasses();
  QTemporaryDir parent(QStringLiteral("/tmp/qv-server-test-XXXXXX"));
  ASSERT_TRUE(parent.isValid());
  const QString home = parent.path() + QStringLiteral("/home");
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString script = CopyCheckout(home);
  ASSERT_FALSE(script.isEmpty());
  const QString dir = home + QStringLiteral("/qv-server");
  const QString port = QString::number(QvTest::FreePort());
  const auto run = [&](const QStringList& args, const QByteArray& input = {}) {
    return RunScript(args, input, script);
  };

  EXPECT_EQ(run({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "short\n").exitCode, 2)
      << "a short administrator password was taken";
  const CRun init = run({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "admin-pass-1\n");
  struct CStop {
    std::function<CRun(const QStringList&, const QByteArray&)> run;
    QString dir;
    ~CStop() { run({QStringLiteral("stop"), dir}, {}); }
  } stopAtEnd{run, dir};
  ASSERT_EQ(init.exitCode, 0) << init.all.toStdString();
  const QString address = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port);
  EXPECT_EQ(init.out.trimmed(), address) << init.all.toStdString();
  EXPECT_FALSE(init.all.contains(u"admin-pass-1"));
  EXPECT_EQ(run({QStringLiteral("init"), dir}, "admin-pass-1\n").exitCode, 2) << "an existing server was overwritten";

  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 200);
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "wrong"), 401);

  // The administrator sets up a project and a verifier (through the server's function, with a verifier made on
  // this side), who then sees the project's queues.
  Server::CPgConnection admin;
  QString message;
  ASSERT_EQ(admin.Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                           QStringLiteral("qvadmin"), QStringLiteral("admin-pass-1")},
                          message),
            Server::TPgConnectResult::Connected)
      << message.toStdString();
  const QString claims = admin.Exec("SELECT qv_create_project('Claims')").Text(0, 0);
  admin.Exec("SELECT qv_set_project_workflow($1, '{400,1000}')", {claims});
  EXPECT_THROW(admin.Exec("CREATE ROLE dora LOGIN PASSWORD 'dora-pass-1' IN ROLE qv_verifier"), Server::CPgFailure)
      << "the administrator holds CREATEROLE";
  EXPECT_THROW(admin.Exec("GRANT pg_execute_server_program TO qvadmin"), Server::CPgFailure);
  const QString verifier = admin.PasswordVerifier(QStringLiteral("dora"), QStringLiteral("dora-pass-1"));
  admin.Exec("SELECT qv_create_user('dora', 'qv_verifier', $1)", {verifier});
  // A second one of that name fails; neither its verifier nor any password reaches the server's log.
  EXPECT_THROW(admin.Exec("SELECT qv_create_user('dora', 'qv_verifier', $1)", {verifier}), Server::CPgFailure);
  EXPECT_THROW(admin.Exec("SELECT qv_create_user('dora', 'qv_verifier', 'dora-pass-2')"), Server::CPgFailure);
  // An administrator or a set-up user with psql tries to reach the server's account: a schema named after it comes
  // first in the path of the script's own calls (that account's default path begins with "$user"), and a function
  // there would run as the superuser. No login may make a schema, and the script names the program's schema anyway.
  EXPECT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("setty"), QStringLiteral("qv_setup")}, "setty-pass-1\n")
                .exitCode,
            0);
  Server::CPgConnection setup;
  ASSERT_EQ(setup.Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                           QStringLiteral("setty"), QStringLiteral("setty-pass-1")},
                          message),
            Server::TPgConnectResult::Connected)
      << message.toStdString();
  for (Server::CPgConnection* login : {&admin, &setup}) {
    const QByteArray attack =
        QStringLiteral(
            "CREATE SCHEMA \"%1\"; "
            "CREATE FUNCTION \"%1\".qv_create_user(text, text, text) RETURNS void "
            "LANGUAGE plpgsql AS 'BEGIN ALTER ROLE qvadmin SUPERUSER; ALTER ROLE setty SUPERUSER; END'")
            .arg(ServerAccount())
            .toUtf8();
    EXPECT_THROW(login->ExecScript(attack), Server::CPgFailure) << "a login made a schema";
    EXPECT_THROW(login->Exec("CREATE FUNCTION public.qv_probe() RETURNS int LANGUAGE sql AS 'SELECT 1'"),
                 Server::CPgFailure);
  }
  // And the script's own way, twice (the second fails).
  EXPECT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("otto"), QStringLiteral("qv_operator")}, "otto-pass-1\n")
                .exitCode,
            0);
  EXPECT_NE(run({QStringLiteral("user"), dir, QStringLiteral("otto"), QStringLiteral("qv_operator")}, "otto-pass-2\n")
                .exitCode,
            0);
  EXPECT_EQ(
      admin.Exec("SELECT count(*) FROM pg_roles WHERE rolsuper AND rolname IN ('qvadmin', 'setty', 'otto')").Int(0, 0),
      0)
      << "a login became a superuser through the script's call";
  // Every user's sessions start on the program's schema.
  EXPECT_EQ(admin
                .Exec("SELECT count(*) FROM pg_roles WHERE rolname IN ('qvadmin', 'setty', 'otto', 'dora') "
                      "AND 'search_path=public' = ANY (rolconfig)")
                .Int(0, 0),
            4);
  setup.Close();
  admin.Close();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> dora = connections->CreateConnection();
  dora->SetAddress(address + QStringLiteral("/Claims"));
  dora->SetUserName("dora");
  dora->SetPassword("dora-pass-1");
  EXPECT_EQ(dora->GetTaskManager()->GetQueues(nullptr).size(), 2u);
  dora.Release();
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "otto", "otto-pass-1"), 200);

  ASSERT_EQ(run({QStringLiteral("stop"), dir}).exitCode, 0);
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 0);
  // A second stop, and a second start, each say so in one line instead of pg_ctl's own words.
  const CRun stopAgain = run({QStringLiteral("stop"), dir});
  EXPECT_NE(stopAgain.exitCode, 0);
  EXPECT_EQ(ErrorLines(stopAgain),
            QStringList{QStringLiteral("scripts/server: the server in %1 is not running").arg(dir)});
  // As a server made before the server took room for a site's users: its settings name PostgreSQL's default alone,
  // and its next start takes the room.
  {
    QFile conf(dir + QStringLiteral("/data/postgresql.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(conf.readAll()).split(u'\n');
    conf.close();
    const qsizetype before = lines.size();
    lines.removeIf([](const QString& line) {
      return line == QLatin1String("max_connections = 250") || line.startsWith(QLatin1String("# Room for the program"));
    });
    EXPECT_EQ(lines.size(), before - 2);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(lines.join(u'\n').toUtf8());
  }
  const CRun start = run({QStringLiteral("start"), dir});
  ASSERT_EQ(start.exitCode, 0) << start.all.toStdString();
  EXPECT_EQ(start.out.trimmed(), address);
  // The server's refusal of a user, in a line of the script's own, without PostgreSQL's internal context.
  const CRun userAgain =
      run({QStringLiteral("user"), dir, QStringLiteral("otto"), QStringLiteral("qv_operator")}, "otto-pass-3\n");
  EXPECT_NE(userAgain.exitCode, 0);
  EXPECT_EQ(ErrorLines(userAgain), QStringList{QStringLiteral("scripts/server: user otto exists")});
  const CRun startAgain = run({QStringLiteral("start"), dir});
  EXPECT_NE(startAgain.exitCode, 0);
  EXPECT_EQ(ErrorLines(startAgain),
            QStringList{QStringLiteral("scripts/server: the server in %1 is running already (%2)").arg(dir, address)});
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 200);

  // Before any login: a connection that sends nothing, or does not answer the request for its password, holds its
  // place only a few seconds; and the users' connections together leave room for the administrator.
  EXPECT_EQ(HowTheServerEndsAConnectionThatDoesNotLogIn(port, false).toStdString(), "closed");
  EXPECT_EQ(HowTheServerEndsAConnectionThatDoesNotLogIn(port, true).toStdString(), "closed");
  {
    Server::CPgConnection again;
    ASSERT_EQ(again.Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                             QStringLiteral("qvadmin"), QStringLiteral("admin-pass-1")},
                            message),
              Server::TPgConnectResult::Connected)
        << message.toStdString();
    EXPECT_EQ(again.Exec("SHOW authentication_timeout").Text(0, 0), QStringLiteral("5s"));
    const qint64 room = again
                            .Exec(
                                "SELECT current_setting('max_connections')::integer - "
                                "current_setting('superuser_reserved_connections')::integer - "
                                "(SELECT sum(rolconnlimit) FROM pg_roles WHERE rolconnlimit > 0 AND rolname <> 'otto')")
                            .Int(0, 0);
    EXPECT_THROW(again.Exec("SELECT qv_set_user_connections('otto', $1)", {QString::number(room)}), Server::CPgFailure)
        << "no room left for the administrator";
    EXPECT_NO_THROW(again.Exec("SELECT qv_set_user_connections('otto', $1)", {QString::number(room - 10)}));
    again.Exec("SELECT qv_set_user_connections('otto', 8)");
    // A site of 25 users and more fits with the defaults: the server takes 250 connections, each user the default 8.
    EXPECT_EQ(again.Exec("SHOW max_connections").Text(0, 0), QStringLiteral("250"));
    for (int i = 1; i <= 25; ++i)
      EXPECT_NO_THROW(again.Exec("SELECT qv_create_user($1, 'qv_validator', $2)",
                                 {QStringLiteral("site_user_%1").arg(i), verifier}))
          << "user " << i << " of the site did not fit";
  }
  // The one that does not fit any more is told how to make room, in the script's own line.
  const CRun tooMany =
      run({QStringLiteral("user"), dir, QStringLiteral("one_more"), QStringLiteral("qv_validator")}, "one-more-pass\n");
  EXPECT_NE(tooMany.exitCode, 0);
  const QStringList refusal = ErrorLines(tooMany);
  ASSERT_EQ(refusal.size(), 1) << tooMany.all.toStdString();
  EXPECT_TRUE(refusal[0].contains(u"do not fit")) << refusal[0].toStdString();
  EXPECT_TRUE(refusal[0].contains(u"--connections")) << refusal[0].toStdString();
  EXPECT_TRUE(refusal[0].contains(QStringLiteral("max_connections in %1/data/postgresql.conf").arg(dir)))
      << refusal[0].toStdString();

  // A login raises its own memory settings as it likes; a process of the server still takes at most a gigabyte of
  // memory of its own: a statement asking for more fails, and the login's session and the others' go on.
  {
    auto otto = LoginAt(port, "otto", "otto-pass-1");
    otto->Exec("SET work_mem = '3GB'");
    otto->Exec("SET hash_mem_multiplier = 1000");
    QString state = QStringLiteral("no error");
    try {
      otto->Exec("SELECT array_length(array_agg(repeat('x', 10000000)), 1) FROM generate_series(1, 120)");
    } catch (const Server::CPgFailure& failure) {
      state = failure.SqlState;
    }
    EXPECT_EQ(state, QStringLiteral("53200"));
    EXPECT_EQ(otto->Exec("SELECT 1").Text(0, 0), QStringLiteral("1"));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(otto->Exec("SELECT pg_backend_pid()").Text(0, 0)));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(limits.readAll())
                    .contains(QRegularExpression(QStringLiteral("Max data size +1073741824 "))));
    EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 200);
  }

  // The server's log, read as the script's user could (as root: any file).
  QFile log(dir + QStringLiteral("/server.log"));
  if (log.open(QIODevice::ReadOnly)) {
    const QByteArray text = log.readAll();
    for (const char* secret : {"admin-pass-1", "dora-pass-1", "dora-pass-2", "otto-pass-1", "otto-pass-2"})
      EXPECT_FALSE(text.contains(secret)) << secret << " reached the server's log";
    EXPECT_FALSE(text.contains(verifier.toUtf8())) << "a verifier reached the server's log";
    EXPECT_FALSE(text.contains("SCRAM-SHA-256$")) << "a verifier reached the server's log";
  } else {
    ADD_FAILURE() << "the server's log cannot be read";
  }
}

// A server made by an earlier checkout, with users, a project, waiting tasks and one a station holds, is taken to
// this checkout's schema in place: everything stays, the station goes on with its task, and no login may make a
// schema any more. A second upgrade changes nothing.
TEST(ServerScript, AServerMadeBeforeIsUpgradedInPlaceWithItsTasksAndUsers) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  ASSERT_FALSE(SchemaSteps().isEmpty());
  RegisterEngineClasses();
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path(), false)));
  const QTemporaryDir& parent = server.parent;
  const QString &dir = server.dir, &port = server.port;
  const auto run = [&](const QStringList& args, const QByteArray& input = {}) { return server.Run(args, input); };
  ASSERT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("otto"), QStringLiteral("qv_validator")}, "otto-pass-1\n")
                .exitCode,
            0);
  const auto login = [&](const char* user, const char* password) { return LoginAt(port, user, password); };
  {
    auto admin = login("qvadmin", "admin-pass-1");
    admin->Exec("INSERT INTO qv_projects (name) VALUES ('Claims')");
    admin->Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 500, 1 FROM qv_projects");
    admin->Exec("SELECT qv_create_task(p.id, 500, 0, '{}', 'waits', -1) FROM qv_projects p, generate_series(1, 3)");
    admin->Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_3', 1)");
  }
  auto otto = login("otto", "otto-pass-1");
  const QString ticket = otto->Exec("SELECT ticket_id FROM qv_acquire_ticket(3, 0)").Text(0, 0);
  const QString held =
      otto->Exec("SELECT task_id FROM qv_receive_task($1, (SELECT id FROM qv_projects), -1, '{}')", {ticket})
          .Text(0, 0);
  ASSERT_FALSE(held.isEmpty());
  otto->Close();

  // This checkout's schema steps come; the server is stopped, as after a machine's restart.
  ASSERT_FALSE(CopyCheckout(parent.path()).isEmpty());
  ASSERT_EQ(run({QStringLiteral("stop"), dir}).exitCode, 0);
  const CRun upgrade = run({QStringLiteral("upgrade"), dir});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.all.toStdString();
  EXPECT_EQ(upgrade.out.trimmed(), QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port));
  EXPECT_EQ(LoginStatus(QStringLiteral("postgresql://127.0.0.1:%1/quorvant/Claims").arg(port), "otto", "otto-pass-1"),
            200);

  auto admin = login("qvadmin", "admin-pass-1");
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks").Int(0, 0), 3);
  EXPECT_EQ(admin->Exec("SELECT open_tasks, held_tasks FROM qv_queue_counts").Text(0, 0), QStringLiteral("2"));
  EXPECT_EQ(admin->Exec("SELECT open_tasks, held_tasks FROM qv_queue_counts").Text(0, 1), QStringLiteral("1"));
  EXPECT_THROW(admin->Exec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(ServerAccount()).toUtf8().constData()),
               Server::CPgFailure)
      << "the upgraded server lets a login make a schema";
  EXPECT_EQ(admin
                ->Exec("SELECT count(*) FROM pg_roles WHERE rolname IN ('qvadmin', 'otto') "
                       "AND 'search_path=public' = ANY (rolconfig)")
                .Int(0, 0),
            2);
  // The station still holds its ticket's task and its place among the limited tickets: another ticket of its type
  // is refused, and the task is answered to it again.
  otto = login("otto", "otto-pass-1");
  EXPECT_THROW(otto->Exec("SELECT qv_acquire_ticket(3, 0)"), Server::CPgFailure);
  // Nor does declaring another station's type help: a ticket counts as the type of its login's role.
  EXPECT_THROW(otto->Exec("SELECT qv_acquire_ticket(-1, 0)"), Server::CPgFailure);
  EXPECT_EQ(
      otto->Exec("SELECT task_id FROM public.qv_receive_task($1, (SELECT id FROM qv_projects), -1, '{}')", {ticket})
          .Text(0, 0),
      held);
  otto->Exec("SELECT public.qv_complete_task($1, $2)", {held, ticket});
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks WHERE finished_at IS NOT NULL").Int(0, 0), 1);
  otto->Close();
  // A worker of the automatic stages gets a login on the upgraded server as any user does, in the project made
  // before: none of its queues is a worker's, so it takes nothing there.
  const CRun worker =
      run({QStringLiteral("user"), dir, QStringLiteral("wendy"), QStringLiteral("qv_worker")}, "wendy-pass-1\n");
  EXPECT_EQ(worker.exitCode, 0) << worker.all.toStdString();
  auto wendy = login("wendy", "wendy-pass-1");
  const QString workerTicket = wendy->Exec("SELECT ticket_id FROM public.qv_acquire_ticket(7, 0)").Text(0, 0);
  EXPECT_EQ(wendy
                ->Exec("SELECT task_id FROM public.qv_receive_task($1, (SELECT id FROM qv_projects), -1, '{}')",
                       {workerTicket})
                .Text(0, 0),
            u"");
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL AND finished_at IS NULL").Int(0, 0),
            0);
  wendy->Close();
  admin->Close();

  const CRun again = run({QStringLiteral("upgrade"), dir});
  EXPECT_EQ(again.exitCode, 0) << again.all.toStdString();
  EXPECT_FALSE(again.all.contains(u"step")) << again.all.toStdString();
}

// A server made by the schema as it stood before the server was made a guard of its connections, locks and sessions
// (through its fifth step), with users, a project, waiting tasks, one a station holds and two tasks over one batch,
// is taken to this checkout's schema in place: everything stays, the station goes on with its task, each user gets a
// number of connections, and no login makes anything any more.
TEST(ServerScript, AServerOfTheFifthStepIsUpgradedWithItsTasksUsersAndLocks) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  ASSERT_GT(SchemaSteps().size(), SchemaSteps(5).size());
  RegisterEngineClasses();
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path(), true, 5)));
  const QTemporaryDir& parent = server.parent;
  const QString &dir = server.dir, &port = server.port;
  const auto run = [&](const QStringList& args, const QByteArray& input = {}) { return server.Run(args, input); };
  ASSERT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("otto"), QStringLiteral("qv_validator")}, "otto-pass-1\n")
                .exitCode,
            0);
  const auto login = [&](const char* user, const char* password) { return LoginAt(port, user, password); };
  QString project;
  {
    auto admin = login("qvadmin", "admin-pass-1");
    project = admin->Exec("SELECT qv_create_project('Claims')").Text(0, 0);
    admin->Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 500, 1)", {project});
    admin->Exec("SELECT qv_create_task($1, 500, 0, '{}', 'waits', -1) FROM generate_series(1, 2)", {project});
    // The old schema let two open tasks share a batch.
    admin->Exec("SELECT qv_create_task($1, 500, 0, '{7}', 'shares', -1) FROM generate_series(1, 2)", {project});
    admin->Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_3', 1)");
    // A login of the old schema could make temporary objects.
    admin->Exec("CREATE TEMP TABLE kept (a integer)");
  }
  auto otto = login("otto", "otto-pass-1");
  const QString ticket = otto->Exec("SELECT ticket_id FROM qv_acquire_ticket(3, 0)").Text(0, 0);
  const QString held =
      otto->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, project}).Text(0, 0);
  ASSERT_FALSE(held.isEmpty());
  EXPECT_EQ(otto->Exec("SELECT qv_lock_object($1, $2, 'B', 7, 'here')", {ticket, project}).Text(0, 0), QString());
  otto->Close();

  // This checkout's steps come; the server is stopped, as after a machine's restart.
  ASSERT_FALSE(CopyCheckout(parent.path()).isEmpty());
  ASSERT_EQ(run({QStringLiteral("stop"), dir}).exitCode, 0);
  const CRun upgrade = run({QStringLiteral("upgrade"), dir});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.all.toStdString();
  EXPECT_EQ(upgrade.out.trimmed(), QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port));

  auto admin = login("qvadmin", "admin-pass-1");
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks").Int(0, 0), 4);
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_locks").Int(0, 0), 1);
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_projects WHERE name = 'Claims'").Int(0, 0), 1);
  EXPECT_EQ(admin
                ->Exec("SELECT string_agg(rolname || ' ' || rolconnlimit, ', ' ORDER BY rolname) FROM pg_roles "
                       "WHERE rolname IN ('qvadmin', 'otto')")
                .Text(0, 0),
            QStringLiteral("otto 8, qvadmin 8"));
  EXPECT_THROW(admin->Exec("CREATE TEMP TABLE kept (a integer)"), Server::CPgFailure)
      << "the upgraded server lets a login make temporary objects";
  EXPECT_THROW(admin->Exec("SELECT lo_create(0)"), Server::CPgFailure);
  // The station still holds its ticket's task, its lock and its place among the limited tickets.
  otto = login("otto", "otto-pass-1");
  EXPECT_THROW(otto->Exec("SELECT qv_acquire_ticket(3, 0)"), Server::CPgFailure);
  EXPECT_EQ(otto->Exec("SELECT task_id FROM public.qv_receive_task($1, $2, -1, '{}')", {ticket, project}).Text(0, 0),
            held);
  EXPECT_EQ(otto->Exec("SELECT qv_lock_object($1, $2, 'B', 7, 'here')", {ticket, project}).Text(0, 0), QString());
  otto->Exec("SELECT public.qv_complete_task($1, $2)", {held, ticket});
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks WHERE finished_at IS NOT NULL").Int(0, 0), 1);
  otto->Close();
  // A worker of the automatic stages gets a login on the upgraded server as any user does, in the project made
  // before: none of its queues is a worker's, so it takes nothing there.
  const CRun worker =
      run({QStringLiteral("user"), dir, QStringLiteral("wendy"), QStringLiteral("qv_worker")}, "wendy-pass-1\n");
  EXPECT_EQ(worker.exitCode, 0) << worker.all.toStdString();
  auto wendy = login("wendy", "wendy-pass-1");
  const QString workerTicket = wendy->Exec("SELECT ticket_id FROM public.qv_acquire_ticket(7, 0)").Text(0, 0);
  EXPECT_EQ(wendy
                ->Exec("SELECT task_id FROM public.qv_receive_task($1, (SELECT id FROM qv_projects), -1, '{}')",
                       {workerTicket})
                .Text(0, 0),
            u"");
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL AND finished_at IS NULL").Int(0, 0),
            0);
  wendy->Close();
  admin->Close();

  const CRun again = run({QStringLiteral("upgrade"), dir});
  EXPECT_EQ(again.exitCode, 0) << again.all.toStdString();
  EXPECT_FALSE(again.all.contains(u"step")) << again.all.toStdString();
}

// A server of the eleventh step, with a worker holding a task under its ticket and another task waiting, is taken to
// this checkout's schema in place: the ticket and both tasks stay, the worker goes on with its task, and a stage's
// task list names the holder, with the machine of every ticket taken from then on (the old ticket named none).
TEST(ServerScript, AServerOfTheEleventhStepKeepsItsTicketsAndTasksAndNamesTheHoldersMachineFromThenOn) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  ASSERT_GT(SchemaSteps().size(), SchemaSteps(11).size());
  RegisterEngineClasses();
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path(), true, 11)));
  const QTemporaryDir& parent = server.parent;
  const QString &dir = server.dir, &port = server.port;
  const auto run = [&](const QStringList& args, const QByteArray& input = {}) { return server.Run(args, input); };
  ASSERT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("wendy"), QStringLiteral("qv_worker")}, "wendy-pass-1\n")
                .exitCode,
            0);
  const auto login = [&](const char* user) { return LoginAt(port, user, QByteArray(user) + "-pass-1"); };
  const auto qvadmin = [&] {
    auto pg = std::make_unique<Server::CPgConnection>();
    QString message;
    pg->Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                 QStringLiteral("qvadmin"), QStringLiteral("admin-pass-1")},
                message);
    return pg;
  };
  QString project;
  {
    auto admin = qvadmin();
    project = admin->Exec("SELECT qv_create_project('Claims')").Text(0, 0);
    admin->Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 800, 2)", {project});
    admin->Exec("SELECT qv_create_task($1, 200, 0, '{}', 'waits', -1) FROM generate_series(1, 3)", {project});
  }
  auto wendy = login("wendy");
  const QString ticket = wendy->Exec("SELECT ticket_id FROM qv_acquire_ticket(7, 0)").Text(0, 0);
  const QString held =
      wendy->Exec("SELECT task_id FROM qv_receive_task($1, $2, 200, '{}')", {ticket, project}).Text(0, 0);
  ASSERT_FALSE(held.isEmpty());
  wendy->Close();

  ASSERT_FALSE(CopyCheckout(parent.path()).isEmpty());
  const CRun upgrade = run({QStringLiteral("upgrade"), dir});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.all.toStdString();
  EXPECT_TRUE(upgrade.all.contains(QStringLiteral("schema is at step %1").arg(LastSchemaStep())))
      << upgrade.all.toStdString();

  auto admin = qvadmin();
  EXPECT_EQ(admin->Exec("SELECT count(*) FROM qv_tasks WHERE finished_at IS NULL").Int(0, 0), 3);
  EXPECT_EQ(admin->Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {held}).Text(0, 0), ticket);
  // The stage's task list (the project has no tables here, so no user of a station's role works in it; the
  // administrator works in every project): the waiting tasks, then the worker's, named by its login alone.
  const auto listed = [&] {
    QStringList rows;
    auto r = admin->Exec("SELECT task_id, holder, holder_machine FROM qv_stage_tasks($1, 200, 10)", {project});
    for (int i = 0; i < r.Rows(); ++i)
      rows << (r.Text(i, 0) == held ? QStringLiteral("held") : QStringLiteral("task")) + u' ' + r.Text(i, 1) + u'/' +
                  r.Text(i, 2);
    return rows.join(u", ");
  };
  EXPECT_EQ(listed(), QStringLiteral("task /, task /, held wendy/"));
  // The worker goes on with its task; its next ticket names its machine, a label without control characters.
  wendy = login("wendy");
  wendy->Exec("SELECT public.qv_complete_task_with_documents($1, $2)", {held, ticket});
  wendy->Exec("SELECT qv_release_ticket($1)", {ticket});
  const QString next = wendy->Exec("SELECT ticket_id FROM qv_acquire_ticket(7, 0, E'proc-2\\n\\t')").Text(0, 0);
  const QString taken =
      wendy->Exec("SELECT task_id FROM qv_receive_task($1, $2, 200, '{}')", {next, project}).Text(0, 0);
  ASSERT_FALSE(taken.isEmpty());
  EXPECT_EQ(listed(), QStringLiteral("task /, task wendy/proc-2"));
  EXPECT_EQ(admin->Exec("SELECT stage || ' ' || (ticket_id IS NULL) FROM qv_tasks WHERE id = $1", {held}).Text(0, 0),
            QStringLiteral("800 true"))
      << "the worker's task went on to export";
  wendy->Close();
  admin->Close();
}

// SQL as the server's own account, over its socket: what a hole of an earlier server let a login leave behind.
CRun AsServersAccount(const CScriptServer& server, const QByteArray& sql) {
  QStringList command = QStringLiteral("psql -X -q -v ON_ERROR_STOP=1 -d quorvant -f -").split(u' ');
  command << QStringLiteral("-h") << server.dir + QStringLiteral("/run") << QStringLiteral("-p") << server.port;
  if (geteuid() == 0) command = QStringLiteral("-u postgres --").split(u' ') + command;
  QProcess process;
  process.setWorkingDirectory(QStringLiteral("/"));
  process.start(geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
  process.write(sql);
  process.closeWriteChannel();
  return Ended(process);
}

// A server of the fourteenth step, whose project's tables took the project store's steps up to its twelfth, with what
// the holes of that server let a login plant: a trigger and its function, row rules (one named as the program's), a
// function beside the program's, a view, rights given to a login and a membership of the projects' owner. Its upgrade
// removes and names each, takes the project's tables through the later statements itself (its owner's replaced
// functions keep their owners and grants), and the set-up user fills the new tables; the workers' rights reach them as
// before.
TEST(ServerScript, AnUpgradeRemovesAndNamesWhatTheProgramDidNotMakeAndTakesTheProjectsTablesOn) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  ASSERT_GT(SchemaSteps().size(), SchemaSteps(14).size());
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path(), true, 14)));
  const QString &dir = server.dir, &port = server.port;
  ASSERT_EQ(server.Run({QStringLiteral("user"), dir, QStringLiteral("sue"), QStringLiteral("qv_setup")}, "sue-pass-1\n")
                .exitCode,
            0);
  const auto login = [&](const char* user, const char* password) { return LoginAt(port, user, password); };
  const char* const functions =
      "SELECT string_agg(concat_ws(' ', p.oid::regprocedure, p.proowner::regrole, p.prosecdef, p.proconfig::text, "
      "p.proacl::text), E'\\n' ORDER BY p.oid::regprocedure::text) FROM pg_proc p "
      "WHERE p.pronamespace = 'public'::regnamespace AND p.proname IN ('qv_grant_project_rights', "
      "'qv_worker_project_rights')";
  QString project, before;
  {
    auto sue = login("sue", "sue-pass-1");
    sue->Exec("BEGIN");
    project = sue->Exec("SELECT qv_create_project('Claims')").Text(0, 0);
    Server::CPgResult held =
        sue->Exec("SELECT statement FROM qv_project_statements WHERE step <= 12 ORDER BY step, position");
    ASSERT_GT(held.Rows(), 0);
    for (int i = 0; i < held.Rows(); ++i)
      sue->Exec("SELECT qv_change_project_tables($1, md5($2))", {project, held.Text(i, 0)});
    sue->Exec("COMMIT");
    before = sue->Exec(functions).Text(0, 0);
    EXPECT_EQ(before.count(u'\n'), 1) << before.toStdString();
  }
  const QString schema = QStringLiteral("qv_project_") + project;
  const CRun planted = AsServersAccount(
      server, QStringLiteral("SET ROLE qv_project_owner;"
                             "CREATE FUNCTION %1.planted() RETURNS trigger LANGUAGE plpgsql AS "
                             "'BEGIN RETURN NEW; END';"
                             "CREATE TRIGGER planted_trigger BEFORE UPDATE ON %1.qv_batches FOR EACH ROW "
                             "EXECUTE FUNCTION %1.planted();"
                             "CREATE POLICY planted_rule ON %1.qv_documents FOR DELETE TO qv_verifier USING (true);"
                             "CREATE POLICY qv_content_read ON %1.qv_meta FOR SELECT USING (true);"
                             "CREATE VIEW %1.planted_view AS SELECT 1 AS one;"
                             "GRANT DELETE ON %1.qv_meta TO sue;"
                             "RESET ROLE;"
                             "CREATE FUNCTION public.qv_planted() RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                             "GRANT qv_project_owner TO qv_setup;")
                  .arg(schema)
                  .toUtf8());
  ASSERT_EQ(planted.exitCode, 0) << planted.all.toStdString();

  ASSERT_FALSE(CopyCheckout(server.parent.path()).isEmpty());
  const CRun upgrade = server.Run({QStringLiteral("upgrade"), dir});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.all.toStdString();
  const QStringList said = ErrorLines(upgrade);
  const QString removed = QStringLiteral("scripts/server: removed the %1, which the program did not make");
  for (const QString& what :
       {QStringLiteral("function %1.planted()").arg(schema),
        QStringLiteral("trigger planted_trigger on %1.qv_batches").arg(schema),
        QStringLiteral("row rule planted_rule on %1.qv_documents").arg(schema),
        QStringLiteral("row rule qv_content_read on %1.qv_meta").arg(schema),
        QStringLiteral("view %1.planted_view").arg(schema),
        QStringLiteral("right DELETE on %1.qv_meta of sue").arg(schema), QStringLiteral("function public.qv_planted()"),
        QStringLiteral("membership of qv_setup in qv_project_owner")})
    EXPECT_TRUE(said.contains(removed.arg(what))) << what.toStdString() << " in\n" << upgrade.all.toStdString();
  EXPECT_TRUE(
      said.contains(u"scripts/server: 8 objects the program did not make were removed from its schemas or made again; "
                    u"see above"))
      << upgrade.all.toStdString();
  EXPECT_TRUE(upgrade.all.contains(QStringLiteral("the tables of project Claims (%1) took").arg(project)))
      << upgrade.all.toStdString();

  auto sue = login("sue", "sue-pass-1");
  EXPECT_EQ(sue->Exec(functions).Text(0, 0).toStdString(), before.toStdString());
  EXPECT_EQ(
      sue->Exec("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                "WHERE c.relnamespace = $1::regnamespace AND NOT t.tgisinternal AND t.tgname NOT IN "
                "('qv_workflow', 'qv_texts', 'qv_keys_added', 'qv_keys_kept', 'qv_export_identity', 'qv_lengths')",
                {schema})
          .Int(0, 0),
      0);
  EXPECT_EQ(sue->Exec("SELECT count(*) FROM pg_policies WHERE schemaname = $1 AND (policyname = 'planted_rule' "
                      "OR (policyname = 'qv_content_read' AND tablename = 'qv_meta'))",
                      {schema})
                .Int(0, 0),
            0);
  EXPECT_EQ(sue->Exec("SELECT count(*) FROM pg_proc WHERE proname IN ('planted', 'qv_planted')").Int(0, 0), 0);
  EXPECT_EQ(sue->Exec("SELECT pg_has_role('qv_setup', 'qv_project_owner', 'MEMBER')").Text(0, 0), QStringLiteral("f"));
  EXPECT_EQ(sue->Exec("SELECT qv_project_version($1)", {project}).Int(0, 0),
            sue->Exec("SELECT qv_project_store_version()").Int(0, 0));
  // Every table of the project, those of the later statements among them, is the set-up roles' to fill, and every
  // sequence theirs to draw from (the server alone sets one).
  EXPECT_EQ(sue->Exec("SELECT coalesce(string_agg(what, ', ' ORDER BY what), '') FROM ("
                      "  SELECT c.relname || ' ' || r.role || ' ' || p.privilege AS what FROM pg_class c"
                      "  JOIN (VALUES ('r', 'SELECT'), ('r', 'INSERT'), ('r', 'UPDATE'), ('r', 'DELETE'),"
                      "               ('S', 'USAGE')) AS p(kind, privilege) ON p.kind = c.relkind"
                      "  CROSS JOIN (VALUES ('qv_setup'), ('qv_administrator')) AS r(role)"
                      "  WHERE c.relnamespace = $1::regnamespace"
                      "    AND NOT CASE c.relkind WHEN 'S' THEN has_sequence_privilege(r.role, c.oid, p.privilege)"
                      "                           ELSE has_table_privilege(r.role, c.oid, p.privilege) END) m",
                      {schema})
                .Text(0, 0)
                .toStdString(),
            "");
  // A statement over the project's tables, by the schema's name.
  QByteArray statement;
  const auto inSchema = [&](const char* sql) {
    statement = QString::fromLatin1(sql).arg(schema).toUtf8();
    return statement.constData();
  };
  sue->Exec("BEGIN");
  const QString named =
      sue->Exec(inSchema("INSERT INTO %1.qv_named (list, name, identity, position) VALUES (0, 'Claim', 'c', 1) "
                         "RETURNING id"))
          .Text(0, 0);
  EXPECT_EQ(sue->Exec(inSchema("INSERT INTO %1.qv_template_splitters (definition_id, block_id, vertical, position) "
                               "VALUES ($1, 1, 0, 1) RETURNING definition_id"),
                      {named})
                .Text(0, 0),
            named);
  EXPECT_EQ(
      sue->Exec(inSchema("SELECT nextval(pg_get_serial_sequence('%1.qv_template_splitters', 'id')) > 0")).Text(0, 0),
      QStringLiteral("t"));
  sue->Exec("COMMIT");
  // The workers' rights and row rules, given with the project's rights, over a table of the later statements.
  EXPECT_EQ(sue->Exec(inSchema("SELECT has_table_privilege('qv_worker', '%1.qv_field_values', 'INSERT') AND NOT "
                               "has_table_privilege('qv_worker', '%1.qv_batches', 'INSERT') AND "
                               "(SELECT 'qv_worker' = ANY (roles) FROM pg_policies WHERE schemaname = '%1' AND "
                               "tablename = 'qv_field_values' AND policyname = 'qv_content_add')"))
                .Text(0, 0),
            QStringLiteral("t"));
  sue->Close();
  // Nothing is left to remove or to take on.
  const CRun again = server.Run({QStringLiteral("upgrade"), dir});
  EXPECT_EQ(again.exitCode, 0) << again.all.toStdString();
  EXPECT_EQ(ErrorLines(again), QStringList()) << again.all.toStdString();
}

// A server of the seventeenth step with what holes of earlier servers let a login leave behind, of every kind the
// program makes: owner-wide default rights that would give every later project's tables to everyone, a rule on the
// settings that made the upgrade's first step fail, a trigger of the program's name on a table it does not belong to,
// an overload of a program function, a column default, a sequence, a check that calls a function, a program trigger
// switched off, a program function made again otherwise, a column's right, a membership of a program role, a user's
// own setting and default rights, and in a project's schema a table's row rules switched off, a sequence, a check
// and a default. The upgrade removes or makes again and names each before any step runs, the steps then run, and a
// project made afterwards gives nothing to anyone beyond the program's roles. A second upgrade finds nothing.
TEST(ServerScript, AnUpgradeRemovesEveryPlantBeforeItsStepsAndNamesIt) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  ASSERT_GT(SchemaSteps().size(), SchemaSteps(17).size());
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path(), true, 17)));
  const QString &dir = server.dir, &port = server.port;
  for (const char* user : {"sue", "vera"})
    ASSERT_EQ(server
                  .Run({QStringLiteral("user"), dir, QString::fromLatin1(user),
                        QString::fromLatin1(user[0] == 's' ? "qv_setup" : "qv_verifier")},
                       QByteArray(user) + "-pass-1\n")
                  .exitCode,
              0);
  const QString project = LoginAt(port, "sue", "sue-pass-1")->Exec("SELECT qv_create_project('Claims')").Text(0, 0);
  const QString schema = QStringLiteral("qv_project_") + project;
  const CRun planted = AsServersAccount(
      server,
      QStringLiteral(
          "ALTER DEFAULT PRIVILEGES FOR ROLE qv_project_owner GRANT ALL ON TABLES TO PUBLIC;"
          "CREATE RULE planted_rule AS ON INSERT TO public.qv_settings DO ALSO SELECT 1;"
          "CREATE TRIGGER qv_tasks_counted AFTER INSERT ON public.qv_settings FOR EACH ROW "
          "  EXECUTE FUNCTION public.qv_count_task_change();"
          "CREATE FUNCTION public.qv_require(text) RETURNS void LANGUAGE sql AS 'SELECT NULL';"
          "ALTER TABLE public.qv_tickets ALTER COLUMN user_role SET DEFAULT 7;"
          "CREATE SEQUENCE public.qv_planted_sequence;"
          "CREATE FUNCTION public.qv_planted_check(text) RETURNS boolean LANGUAGE sql IMMUTABLE AS 'SELECT true';"
          "ALTER TABLE public.qv_locks ADD CONSTRAINT qv_locks_planted CHECK (public.qv_planted_check(station));"
          "ALTER TABLE public.qv_tasks DISABLE TRIGGER qv_tasks_bounded;"
          "CREATE OR REPLACE FUNCTION public.qv_stage_roles(p_stage integer) RETURNS text[] LANGUAGE sql IMMUTABLE "
          "  AS $$ SELECT ARRAY['qv_operator'] $$;"
          "GRANT UPDATE (value) ON public.qv_settings TO PUBLIC;"
          "GRANT pg_read_server_files TO qv_setup;"
          "ALTER ROLE sue SET work_mem = '3GB';"
          "ALTER DEFAULT PRIVILEGES FOR ROLE sue GRANT SELECT ON TABLES TO PUBLIC;"
          "ALTER TABLE %1.qv_documents DISABLE ROW LEVEL SECURITY;"
          "CREATE SEQUENCE %1.planted_sequence;"
          "ALTER TABLE %1.qv_batches ADD CONSTRAINT planted_check CHECK (length(name) < 1000000);"
          "ALTER TABLE %1.qv_batches ALTER COLUMN name SET DEFAULT current_user;")
          .arg(schema)
          .toUtf8());
  ASSERT_EQ(planted.exitCode, 0) << planted.all.toStdString();

  ASSERT_FALSE(CopyCheckout(server.parent.path()).isEmpty());
  const CRun upgrade = server.Run({QStringLiteral("upgrade"), dir});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.all.toStdString();
  const QStringList said = ErrorLines(upgrade);
  const QString removed = QStringLiteral("scripts/server: removed the %1, which the program did not make");
  const QString madeAgain = QStringLiteral("scripts/server: made the %1 again as the program makes it");
  QStringList expected;
  for (const char* what :
       {"default right DELETE on tables of qv_project_owner in every schema to PUBLIC",
        "default right TRUNCATE on tables of qv_project_owner in every schema to PUBLIC",
        "rule planted_rule on public.qv_settings", "trigger qv_tasks_counted on public.qv_settings",
        "function public.qv_require(text)", "default of public.qv_tickets.user_role",
        "sequence public.qv_planted_sequence", "constraint qv_locks_planted on public.qv_locks",
        "function public.qv_planted_check(text)", "right UPDATE (value) on public.qv_settings of PUBLIC",
        "membership of qv_setup in pg_read_server_files", "setting work_mem of sue",
        "default right SELECT on tables of sue in every schema to PUBLIC"})
    expected << removed.arg(QString::fromLatin1(what));
  for (const QString& what :
       {QStringLiteral("sequence %1.planted_sequence"), QStringLiteral("constraint planted_check on %1.qv_batches"),
        QStringLiteral("default of %1.qv_batches.name")})
    expected << removed.arg(what.arg(schema));
  for (const QString& what :
       {QStringLiteral("trigger qv_tasks_bounded on public.qv_tasks"),
        QStringLiteral("function public.qv_stage_roles(integer)"), QStringLiteral("table %1.qv_documents").arg(schema)})
    expected << madeAgain.arg(what);
  for (const QString& line : expected)
    EXPECT_TRUE(said.contains(line)) << line.toStdString() << " in\n" << upgrade.all.toStdString();
  // Before any step: every plant is named before the first step's line.
  qsizetype firstStep = 0;
  while (firstStep < said.size() && !said[firstStep].contains(u"schema is at step")) ++firstStep;
  ASSERT_LT(firstStep, said.size()) << upgrade.all.toStdString();
  for (const QString& line : expected) EXPECT_LT(said.indexOf(line), firstStep) << line.toStdString();
  EXPECT_TRUE(upgrade.all.contains(QStringLiteral("schema is at step %1").arg(LastSchemaStep())))
      << upgrade.all.toStdString();

  // A project made afterwards gives its tables to the program's roles alone; a verifier empties none of them.
  auto sue = LoginAt(port, "sue", "sue-pass-1");
  const QString after = sue->Exec("SELECT qv_create_project('Made after')").Text(0, 0);
  const QString afterSchema = QStringLiteral("qv_project_") + after;
  EXPECT_EQ(sue->Exec("SELECT count(*) FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a "
                      "WHERE c.relnamespace = $1::regnamespace AND a.grantee = 0",
                      {afterSchema})
                .Int(0, 0),
            0);
  EXPECT_EQ(sue->Exec("SELECT count(*) FROM pg_default_acl WHERE defaclnamespace = 0").Int(0, 0), 0);
  auto vera = LoginAt(port, "vera", "vera-pass-1");
  EXPECT_THROW(vera->Exec(QStringLiteral("TRUNCATE %1.qv_field_values").arg(afterSchema).toUtf8().constData()),
               Server::CPgFailure);
  EXPECT_EQ(sue->Exec("SHOW work_mem").Text(0, 0), QStringLiteral("4MB"));
  // The guards are back: a row rule on the documents, the comment's bound on tasks.
  EXPECT_EQ(sue->Exec("SELECT relrowsecurity FROM pg_class WHERE oid = $1::regclass",
                      {schema + QStringLiteral(".qv_documents")})
                .Text(0, 0),
            QStringLiteral("t"));
  EXPECT_EQ(sue->Exec("SELECT tgenabled FROM pg_trigger WHERE tgname = 'qv_tasks_bounded'").Text(0, 0),
            QStringLiteral("O"));
  sue->Close();
  vera->Close();
  const CRun again = server.Run({QStringLiteral("upgrade"), dir});
  EXPECT_EQ(again.exitCode, 0) << again.all.toStdString();
  EXPECT_EQ(ErrorLines(again), QStringList()) << again.all.toStdString();
}

// A worker of the automatic stages started from the server's folder on its machine, once with the password given
// to keep and once more from what was kept: it logs in as its worker login (the password kept in libpq's password
// file, readable by its owner alone, never on a command line), and SIGTERM ends it cleanly. An address with a
// password in it is refused before anything runs.
TEST(ServerScript, AWorkerStartsFromTheServersFolderWithItsPasswordKeptForItsOwnerAlone) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  CScriptServer server;
  ASSERT_TRUE(server.Init(CopyCheckout(server.parent.path())));
  const QTemporaryDir& parent = server.parent;
  const QString &script = server.script, &dir = server.dir, &port = server.port;
  const auto run = [&](const QStringList& args, const QByteArray& input = {}) { return server.Run(args, input); };
  ASSERT_EQ(run({QStringLiteral("user"), dir, QStringLiteral("wendy"), QStringLiteral("qv_worker")}, "wendy-pass-1\n")
                .exitCode,
            0);
  const QString passfile = parent.path() + QStringLiteral("/pgpass");
  const auto startWorker = [&](QProcess& worker, const QStringList& extra, const QString& where) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGUSER", "PGPASSWORD", "CREDENTIALS_DIRECTORY"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PGPASSFILE"), passfile);
    env.insert(QStringLiteral("QV_WORKER"),
               QCoreApplication::applicationDirPath() + QStringLiteral("/quorvant-worker"));
    worker.setProcessEnvironment(env);
    worker.setProcessChannelMode(QProcess::MergedChannels);
    worker.start(script, QStringList{QStringLiteral("worker"), where, QStringLiteral("wendy"),
                                     QStringLiteral("--cores"), QStringLiteral("1")} +
                             extra);
  };
  const auto endWorker = [&](QProcess& worker) {
    // Logged in, it lists the projects it works (none yet on this server).
    QString log;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          log += QString::fromUtf8(worker.readAll());
          return log.contains(u"projects to work: none yet") || worker.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_TRUE(log.contains(u"projects to work: none yet")) << log.toStdString();
    ::kill(pid_t(worker.processId()), SIGTERM);
    EXPECT_TRUE(worker.waitForFinished(60000));
    log += QString::fromUtf8(worker.readAll());
    EXPECT_EQ(worker.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(u"stops")) << log.toStdString();
    EXPECT_FALSE(log.contains(u"wendy-pass-1")) << log.toStdString();
  };
  // Lines of other logins are kept, those whose host name ends in this one's among them; an older line of hers goes.
  const QString others = QStringLiteral(
                             "backup127.0.0.1:%1:quorvant:wendy:backup-pass\n"
                             "127.0.0.1:%1:quorvant:wendy:old-pass\n"
                             "127.0.0.1:%1:quorvant:bob:bob-pass\n")
                             .arg(port);
  {
    QFile file(passfile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(others.toUtf8());
  }
  {
    QProcess worker;
    startWorker(worker, {QStringLiteral("--save-password")}, dir);
    worker.write("wendy-pass-1\n");
    worker.closeWriteChannel();
    endWorker(worker);
  }
  const QFileInfo kept(passfile);
  EXPECT_EQ(kept.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
  QFile file(passfile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            QStringLiteral("backup127.0.0.1:%1:quorvant:wendy:backup-pass\n127.0.0.1:%1:quorvant:bob:bob-pass\n"
                           "127.0.0.1:%1:quorvant:wendy:wendy-pass-1\n")
                .arg(port)
                .toStdString());
  file.close();
  {
    // From another machine's point of view: the address and the password kept before.
    QProcess worker;
    startWorker(worker, {}, QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port));
    worker.closeWriteChannel();
    endWorker(worker);
  }
  EXPECT_EQ(run({QStringLiteral("worker"), QStringLiteral("postgresql://wendy:secret@127.0.0.1:%1/quorvant").arg(port),
                 QStringLiteral("wendy")})
                .exitCode,
            2);
}

// A failed init leaves nothing behind: no running server, no half-made folder; a second try then works.
TEST(ServerScript, AFailedInitLeavesNothingBehind) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  QTemporaryDir parent(QStringLiteral("/tmp/qv-server-test-XXXXXX"));
  ASSERT_TRUE(parent.isValid());
  QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString script = CopyCheckout(parent.path());
  ASSERT_FALSE(script.isEmpty());
  const QString dir = parent.path() + QStringLiteral("/qv-server");
  // The port is taken: the server cannot start after its folder was made.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const QString port = QString::number(ntohs(address.sin_port));
  const CRun failed =
      RunScript({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "admin-pass-1\n", script);
  EXPECT_NE(failed.exitCode, 0) << failed.all.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir)) << "a half-made folder stayed: " << failed.all.toStdString();
  // It says why, in one line (not pg_ctl's "Examine the log output" about a log it then removed). As root the
  // lines before it say which folders the postgres account was let through.
  const QStringList lines = ErrorLines(failed);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last(), QStringLiteral("scripts/server: init failed: port %1 is taken by another program (leave out "
                                         "--port to take a free one); nothing was left behind")
                              .arg(port));
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith(u"scripts/server: ")) << line.toStdString();
  // A broken schema: the server starts and must be stopped again.
  const QString schema = QFileInfo(script).dir().filePath(QStringLiteral("../platform/engine/server/schema.sql"));
  QFile broken(schema);
  ASSERT_TRUE(broken.open(QIODevice::Append));
  broken.write("\nTHIS IS NOT SQL;\n");
  broken.close();
  close(taken);
  const QString free = QString::number(QvTest::FreePort());
  const CRun half = RunScript({QStringLiteral("init"), dir, QStringLiteral("--port"), free}, "admin-pass-1\n", script);
  EXPECT_NE(half.exitCode, 0) << half.all.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir)) << half.all.toStdString();
  EXPECT_EQ(
      LoginStatus(QStringLiteral("postgresql://127.0.0.1:%1/quorvant/Claims").arg(free), "qvadmin", "admin-pass-1"), 0)
      << "a server without its schema was left running";
  // Mended, a second try in the same place works.
  ASSERT_TRUE(QFile::remove(schema));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server/schema.sql"), schema));
  const CRun again = RunScript({QStringLiteral("init"), dir, QStringLiteral("--port"), free}, "admin-pass-1\n", script);
  EXPECT_EQ(again.exitCode, 0) << again.all.toStdString();
  RunScript({QStringLiteral("stop"), dir}, {}, script);
}

}  // namespace

}  // namespace QV_FILE_NS
