// scripts/server: a loopback processing server in a folder, made, stopped and started again.

#include "EngineServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

struct CRun {
  int exitCode;
  QString out;
};

CRun RunScript(const QStringList& args, const QByteArray& input = {}) {
  QProcess script;
  script.start(QStringLiteral(QV_SOURCE_DIR "/scripts/server"), args);
  script.write(input);
  script.closeWriteChannel();
  script.waitForFinished(120000);
  return {script.exitCode(), QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError())};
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

TEST(ServerScript, InitMakesALoopbackServerThatStopsAndStartsAgain) {
  if (qEnvironmentVariableIsSet("QV_SERVER_INSIDE")) GTEST_SKIP() << "runs outside the test cluster";
  if (QStandardPaths::findExecutable(QStringLiteral("pg_config")).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql)";
  RegisterEngineClasses();
  // The server's own user must reach the folder: not inside this run's private temporary folder.
  QTemporaryDir parent(QStringLiteral("/tmp/qv-server-test-XXXXXX"));
  ASSERT_TRUE(parent.isValid());
  QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ExeOther | QFile::ReadOther | QFile::ReadGroup);
  const QString dir = parent.path() + QStringLiteral("/server");
  const QString port = QString::number(QvTest::FreePort());

  EXPECT_EQ(RunScript({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "short\n").exitCode, 2)
      << "a short administrator password was taken";
  const CRun init = RunScript({QStringLiteral("init"), dir, QStringLiteral("--port"), port}, "admin-pass-1\n");
  struct CStop {
    QString dir;
    ~CStop() { RunScript({QStringLiteral("stop"), dir}); }
  } stopAtEnd{dir};
  ASSERT_EQ(init.exitCode, 0) << init.out.toStdString();
  const QString address = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port);
  EXPECT_EQ(init.out.trimmed(), address);
  EXPECT_FALSE(init.out.contains(u"admin-pass-1"));
  EXPECT_EQ(RunScript({QStringLiteral("init"), dir}, "admin-pass-1\n").exitCode, 2)
      << "an existing server was overwritten";

  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 200);
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "wrong"), 401);

  // The administrator sets up a project and a verifier, who then sees the project's queues.
  Server::CPgConnection admin;
  QString message;
  ASSERT_EQ(admin.Connect(Server::CPgLogin{QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("quorvant"),
                                           QStringLiteral("qvadmin"), QStringLiteral("admin-pass-1")},
                          message),
            Server::TPgConnectResult::Connected)
      << message.toStdString();
  admin.Exec("INSERT INTO qv_projects (name) VALUES ('Claims')");
  admin.Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 400, 1 FROM qv_projects");
  admin.Exec("CREATE ROLE dora LOGIN PASSWORD 'dora-pass-1' IN ROLE qv_verifier");
  admin.Close();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> dora = connections->CreateConnection();
  dora->SetAddress(address + QStringLiteral("/Claims"));
  dora->SetUserName("dora");
  dora->SetPassword("dora-pass-1");
  EXPECT_EQ(dora->GetTaskManager()->GetQueues(nullptr).size(), 1u);
  dora.Release();

  ASSERT_EQ(RunScript({QStringLiteral("stop"), dir}).exitCode, 0);
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 0);
  const CRun start = RunScript({QStringLiteral("start"), dir});
  ASSERT_EQ(start.exitCode, 0) << start.out.toStdString();
  EXPECT_EQ(start.out.trimmed(), address);
  EXPECT_EQ(LoginStatus(address + QStringLiteral("/Claims"), "qvadmin", "admin-pass-1"), 200);
}

}  // namespace
