// Server projects as the program reaches them: the server's project list and the user's roles there, and the
// validator's main window taking the role the server gives when it opens a project.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/StationType.h"
#include "Frame/WaitForTaskDlg.h"
#include "Project/ServerLogin.h"
#include "Shared/Keyring.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

using namespace FormsController;
using QvServerTest::Admin;

namespace {

bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

constexpr Wex::UINT ID_QUEUES = 40987;

bool Enabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

class ServerInsideFrame : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    if (!CKeyring::IsAvailable())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    RegisterEngineClasses();
    Admin();
    static bool users = [] {
      Admin().ExecScript(
          "CREATE ROLE frida LOGIN PASSWORD 'frida-pass' IN ROLE qv_setup;"
          "CREATE ROLE vera LOGIN PASSWORD 'vera-pass' IN ROLE qv_verifier;");
      return true;
    }();
    (void)users;
    AppTest::UseFreshSettings();
    // The notice that receiving stopped would wait for a click.
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "ShowAutoTaskReceiveConfirmationDialogs", true).Set(false);

    static int counter = 0;
    name = QStringLiteral("Frame project %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Frame", 0);
    local->GetBatches()->AddNew("Monday");
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(Server());
    connection->SetUserName("frida");
    connection->SetPassword("frida-pass");
    address = local->UploadToServer(connection.Get(), name).Q();
    // The batch's id as the server project has it.
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    auto readerConnection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    readerConnection->SetAddress(address);
    readerConnection->SetUserName("frida");
    readerConnection->SetPassword("frida-pass");
    reader->OpenServerProject(readerConnection.Get());
    batches = QStringLiteral("{%1}").arg(reader->GetBatches()->GetAt(0)->GetId());
    reader->CloseProject();
    int position = 0;
    for (int stage : {300, 400, 1000})
      Admin().Exec(
          "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects "
          "WHERE name = $1",
          {name, QString::number(stage), QString::number(++position)});
    serverName = readerConnection->GetServerName();
  }
  void TearDown() override {
    if (!Inside() || !CKeyring::IsAvailable()) return;
    Admin().Exec("DELETE FROM qv_tickets");
    // The login saved for this server would answer the other tests' stations.
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  }
  static QString Server() {
    return QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariableIntValue("PGPORT"));
  }
  void AddTask(int stage) {
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, $2, $3 FROM qv_projects "
        "WHERE name = $1",
        {name, QString::number(stage), batches});
  }
  // Each task's stage, whether a station holds it, whether it is finished and its comment, in id order.
  QStringList Tasks() {
    QStringList rows;
    auto r = Admin().Exec(
        "SELECT t.stage, t.ticket_id IS NOT NULL, t.finished_at IS NOT NULL, coalesce(t.comment, '') FROM qv_tasks t "
        "JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 ORDER BY t.id",
        {name});
    for (int i = 0; i < r.Rows(); i++)
      rows << QStringLiteral("%1 %2%3 %4")
                  .arg(r.Text(i, 0), r.Text(i, 1) == u"t" ? "held" : "waiting", r.Text(i, 2) == u"t" ? " done" : "",
                       r.Text(i, 3))
                  .trimmed();
    return rows;
  }
  QString name, address, batches;
  Qel::CUnicodeString serverName;
};

}  // namespace

namespace {

TEST_F(ServerInsideFrame, TheServerListsItsProjectsAndTheRolesEachUserHoldsThere) {
  static bool users = [] {
    Admin().ExecScript(
        "CREATE ROLE otto LOGIN PASSWORD 'otto-pass' IN ROLE qv_administrator;"
        "CREATE ROLE sara LOGIN PASSWORD 'sara-pass' IN ROLE qv_senior_corrector, qv_validator;"
        "CREATE ROLE nils LOGIN PASSWORD 'nils-pass';");
    return true;
  }();
  (void)users;
  struct Case {
    const char* user;
    std::vector<int32_t> roles;
  };
  const Case cases[] = {{"vera", {kServerRoleVerifier}},
                        {"frida", {kServerRoleSetup}},
                        {"otto", {kServerRoleAll}},
                        {"sara", {kServerRoleCorrector, kServerRoleSeniorCorrector}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(Server());
    connection->SetUserName(c.user);
    connection->SetPassword(QString::fromLatin1(c.user) + "-pass");
    const std::vector<CServerProjectEntry> projects = connection->GetProjects();
    const auto mine = std::find_if(projects.begin(), projects.end(),
                                   [&](const CServerProjectEntry& e) { return e.Name == Qel::CUnicodeString(name); });
    ASSERT_NE(mine, projects.end());
    EXPECT_EQ(mine->Address.Q(), address) << "the entry's address opens the project";
    EXPECT_EQ(connection->GetUserRoles(mine->Id), c.roles);
    EXPECT_TRUE(connection->GetUserRoles(987654).empty()) << "a project the server does not have";
  }
  // A user without a program role is refused the list with the server's reason.
  auto outsider =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  outsider->SetAddress(Server());
  outsider->SetUserName("nils");
  outsider->SetPassword("nils-pass");
  try {
    outsider->GetProjects();
    ADD_FAILURE() << "listed without a role";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_NOT_PERMITTED"));
  }
  // A wrong password is the server's refusal, not an empty list.
  auto refused =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  refused->SetAddress(Server());
  refused->SetUserName("vera");
  refused->SetPassword("nope");
  try {
    refused->GetProjects();
    ADD_FAILURE() << "listed with a wrong password";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_LOGIN_REFUSED"));
  }
}

TEST_F(ServerInsideFrame, AValidatorTakesTheRoleTheServerGivesOnTheProject) {
  Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true).Set(false);
  auto probe =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  probe->SetAddress(Server());
  struct Case {
    const char* user;
    int role;  // UR_None: the opening is refused
  };
  for (const Case& c : {Case{"vera", UR_Verifier}, Case{"frida", UR_None}}) {
    SCOPED_TRACE(c.user);
    SaveServerCredentials(probe->GetServerName(), c.user, QString::fromLatin1(c.user) + "-pass");
    AppTest::CStart start;
    start.commandLine = "/Station:Validator";
    EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
      CMainFrame& frame = GetMainFrame();
      Qel::CScriptedMessageHandler messages;
      Qel::CMessageHandlerSwitcher use(&messages);
      const bool opened = frame.OpenProjectByPath(address);
      EXPECT_EQ(opened, c.role != UR_None);
      if (opened) {
        EXPECT_EQ(app.GetUserRole(), c.role);
        EXPECT_TRUE(frame.IsQueuesWorkArea());
        EXPECT_TRUE(Enabled(frame, ID_QUEUES));
      } else {
        ASSERT_EQ(messages.Records().size(), 1u);
        EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_NO_ROLE_IN_SERVER_PROJECT"));
      }
    }));
  }
}

}  // namespace
