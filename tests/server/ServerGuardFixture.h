#pragma once
// The logins and the fixture of the server's guard tests (ServerGuard*Tests.cpp): the users of each role, made once
// in the run, a project the set-up user uploads, and ways round the program to the server by plain SQL.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "ServerInsideSupport.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace FormsController {
void RegisterEngineClasses();
}

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}  // namespace QvServerTest

namespace QvServerGuardTest {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::ErrorKeyOf;
using QvServerTest::Inside;
using Server::CPgConnection;
using Server::CPgFailure;
using Server::CPgLogin;
using Server::TPgConnectResult;

inline int Port() { return qEnvironmentVariableIntValue("PGPORT"); }

inline QString Server(int port = 0) { return QvServerTest::ServerAddress(port); }

inline CPgLogin LoginOf(const QString& user, const QString& password, int port = 0) {
  return CPgLogin{QStringLiteral("localhost"), port ? port : Port(), QStringLiteral("qvserver"), user, password};
}

// A plain connection as that user, going round the program.
inline std::unique_ptr<CPgConnection> Direct(const QString& user, const QString& password) {
  auto pg = std::make_unique<CPgConnection>();
  QString message;
  if (pg->Connect(LoginOf(user, password), message) != TPgConnectResult::Connected)
    throw std::runtime_error(message.toStdString());
  return pg;
}

// The client type the station of each of these logins' roles connects as.
inline int ClientTypeOf(const QString& user) {
  if (user.startsWith(u"gver")) return 2;
  if (user.startsWith(u"gset")) return 5;
  if (user.startsWith(u"gsen")) return 3;
  return -1;
}

inline Qel::CPtr<IServerConnection> Station(const QString& address, const char* user, const char* password) {
  const int clientType = ClientTypeOf(QString::fromLatin1(user));
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName(user);
  connection->SetPassword(password);
  connection->SetClientType(clientType);
  return connection;
}

// Whether the statement reached a row, in a transaction undone at once; why not, when it did not.
inline bool ReachesARow(CPgConnection& pg, const QString& statement, QString& why) {
  pg.Exec("BEGIN");
  // A deleted batch's documents would stop its delete at once; references are checked at a commit that never comes.
  pg.Exec("SET CONSTRAINTS ALL DEFERRED");
  bool reached = false;
  try {
    reached = pg.Exec(statement.toUtf8().constData()).AffectedRows() > 0;
    why = QStringLiteral("no row reached");
  } catch (const CPgFailure& failure) {
    why = failure.SqlState + u' ' + failure.Message;
  }
  pg.Exec("ROLLBACK");
  return reached;
}

class ServerInsideGuard : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    static bool users = [] {
      // The administrator is made by the server's owner; every other user by the administrator, through the
      // server's function, with a verifier made on this side.
      Admin().ExecScript("CREATE ROLE gadm LOGIN PASSWORD 'gadm-pass' IN ROLE qv_administrator;");
      std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
      for (const auto& [user, role] : {std::pair{"gop", "qv_operator"}, std::pair{"gver", "qv_verifier"},
                                       std::pair{"gset", "qv_setup"}, std::pair{"gop2", "qv_operator"},
                                       std::pair{"gsen", "qv_senior_corrector"}, std::pair{"gval", "qv_validator"}})
        adm->Exec("SELECT qv_create_user($1, $2, $3)",
                  {user, role, adm->PasswordVerifier(user, QString::fromLatin1(user) + "-pass")});
      return true;
    }();
    (void)users;
  }
  void TearDown() override {
    if (!Inside()) return;
    Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    Admin().Exec("DELETE FROM qv_settings WHERE name LIKE 'max_tickets_%'");
    // The bounds a test lowered are the server's again for the next one.
    Admin().Exec(
        "UPDATE qv_settings s SET value = d.value FROM (VALUES ('block_seconds', 20), ('statement_seconds', 90), "
        "('idle_seconds', 300), ('notify_queue_permille', 500), ('max_user_tickets', 16), ('max_user_tasks', 50), "
        "('max_locks', 200)) AS d(name, value) WHERE s.name = d.name");
    Admin().Exec("DELETE FROM qv_tickets");
    // A login ended for holding up the others is let in again for the next test.
    Admin().Exec("SELECT qv_let_in(user_name) FROM qv_kept_out");
  }

  // A project uploaded by the set-up user: a batch with a document, a definition, queues 400 and 1000.
  struct CProject {
    QString name;
    QString address;
    qint64 id = 0;
  };
  CProject UploadedProject() {
    static int counter = 0;
    CProject project;
    project.name = QStringLiteral("Guarded %1").arg(++counter);
    const QString folder = QvTest::NewTempDir();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(folder, "Guarded", 0);
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = QDir(folder).filePath("page.png");
    EXPECT_TRUE(image.save(file));
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(file);
    local->GetBatches()->AddNew("Monday")->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    local->GetDocumentDefinitions()->AddNew("Claim form");
    project.address = local->UploadToServer(Station(Server(), "gset", "gset-pass").Get(), project.name).Q();
    local->CloseProject();
    project.id = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {project.name}).Int(0, 0);
    Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 400, 1), ($1, 1000, 2)",
                 {QString::number(project.id)});
    return project;
  }
  static void AddTasks(qint64 project, int count) {
    Admin().Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT $1, 400, '{}' FROM generate_series(1, $2)",
                 {QString::number(project), QString::number(count)});
  }
  static qint64 Count(const char* sql, const QStringList& params = {}) { return Admin().Exec(sql, params).Int(0, 0); }
  // The keys of the uploaded project's batch Monday and of its document.
  static std::pair<QString, QString> MondayAndItsDocument(const CProject& project) {
    const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
    const QString monday =
        Admin()
            .Exec(QStringLiteral("SELECT id FROM %1.qv_batches WHERE name = 'Monday'").arg(schema).toUtf8().constData())
            .Text(0, 0);
    const QString document =
        Admin()
            .Exec(QStringLiteral("SELECT id FROM %1.qv_documents WHERE batch_id = $1").arg(schema).toUtf8().constData(),
                  {monday})
            .Text(0, 0);
    return {monday, document};
  }
};

inline QString SqlStateOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CPgFailure& failure) {
    return failure.SqlState;
  }
  return QStringLiteral("no error");
}

// A statement over a project's schema, by its name ($S), and the project's key ($P).
inline std::string InProject(const char* sql, const QString& schema, qint64 project) {
  return QString::fromLatin1(sql)
      .replace(QStringLiteral("$S"), schema)
      .replace(QStringLiteral("$P"), QString::number(project))
      .toStdString();
}

}  // namespace QvServerGuardTest
