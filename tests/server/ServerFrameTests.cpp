// Server projects as the program reaches them: the server's project list and the user's roles there, and the
// validator's main window taking the role the server gives when it opens a project.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ServerStation.h"
#include "Dialogs/Common/LogDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/StationType.h"
#include "Frame/WaitForTaskDlg.h"
#include "Explorer/Base/DocumentIterators.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/ServerListViews.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "WexMenu.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Base/TaskCommentBand.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Explorer/Frames/TaskSuperGridView.h"
#include "Services/PredefinedColumns.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "ModalAnswer.h"
#include "WexDialog.h"
#include "WexDataTransfer.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "Project/ServerLogin.h"
#include "Shared/Keyring.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include "EngineResults.h"
#include "EngineVerification.h"
#include "EngineFieldSettings.h"
#include "EngineDocumentTree.h"
#include "FrameBase/MainFrameBars.h"
#include "Unsup/UnicodeTextFile.h"
#include "WexHtmlHelp.h"
#include "server/TaskReceiver.h"
#include <QFile>
#include <QImage>
#include <QTest>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
// The run's cluster stopped as a crash stops it, and started again; empty when done, else why not.
QString StopServer();
QString StartServer();
}  // namespace QvServerTest

namespace QV_FILE_NS {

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
    Fill(local.Get());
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
    for (int i = 0; i < reader->GetBatches()->GetCount(); ++i)
      batchIds[reader->GetBatches()->GetAt(i)->GetName().Q()] =
          QStringLiteral("{%1}").arg(reader->GetBatches()->GetAt(i)->GetId());
    reader->CloseProject();
    int position = 0;
    for (int stage : Stages())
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
  // Content of the project before it goes to the server, and its queues in the server's order.
  virtual void Fill(IProject*) {}
  virtual std::vector<int> Stages() const { return {300, 400, 1000}; }
  static QString Server() {
    return QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariableIntValue("PGPORT"));
  }
  void AddTask(int stage) { AddTask(stage, batches); }
  // items: the batch ids as the server keeps them ("{12}", "{}").
  void AddTask(int stage, const QString& items) {
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, $2, $3 FROM qv_projects "
        "WHERE name = $1",
        {name, QString::number(stage), items});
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
  std::map<QString, QString> batchIds;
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

// ---- Receiving tasks in the program's main window

namespace {

class ServerInsideMainWindow : public ServerInsideFrame {
protected:
  void SetUp() override {
    ServerInsideFrame::SetUp();
    if (IsSkipped()) return;
    static bool users = [] {
      // A validator who assembles batches too: the tasks here wait at that stage.
      Admin().ExecScript("CREATE ROLE vico LOGIN PASSWORD 'vico-pass' IN ROLE qv_validator, qv_operator;");
      return true;
    }();
    (void)users;
  }
  // Starts the station logged in as the user, with the receiving settings given, and runs body once the project
  // is open in the main window.
  bool Run(int station, const char* user, bool autoReceive, int storedQueue,
           const std::function<void(CMainFrame&)>& body, const std::function<void(CWaitForTaskDlg&)>& wait = {},
           int* exitCode = nullptr) {
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true).Set(autoReceive);
    Qel::CSetup<int>("Shell\\Options\\AutoTaskReceive", "LastQueueForAutoTaskReceive", -1).Set(storedQueue);
    SaveServerCredentials(serverName, user, QString::fromLatin1(user) + "-pass");
    AppTest::CStart start;
    start.commandLine = station == ST_Verificator ? "/Station:Verificator" : "/Station:Validator";
    start.waitForTask = wait;
    return AppTest::RunApp(
        start,
        [&](CLumoApp&) {
          CMainFrame& frame = GetMainFrame();
          if (!frame.OpenProjectByPath(address)) {
            ADD_FAILURE() << "the project did not open";
            return;
          }
          if (!Wex::WexIsQuitting()) body(frame);
        },
        exitCode);
  }
  // The server's id of the task the frame holds; -1 when none.
  static qint64 Held(CMainFrame& frame) { return frame.GetHeldTask() ? frame.GetHeldTask()->GetId() : -1; }
  qint64 TaskId(int index) {
    return Admin()
        .Exec(
            "SELECT t.id FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 ORDER BY t.id "
            "OFFSET $2 LIMIT 1",
            {name, QString::number(index)})
        .Int(0, 0);
  }
};

TEST_F(ServerInsideMainWindow, TheMainWindowTakesFromTheQueueTheServerListsAndPassesOverTasksWithoutItems) {
  struct Case {
    const char* name;
    int station;
    const char* user;
    int storedQueue;
    std::vector<std::pair<int, const char*>> tasks;  // stage, items ("" the project's batch)
    int heldIndex;                                   // which task the window holds
    int queueAfter;
    QStringList rows;
  };
  const Case cases[] = {
      {"a receive queue the server no longer lists is forgotten",
       ST_Validator,
       "vico",
       500,
       {{300, ""}},
       0,
       -1,
       {"300 held"}},
      {"a listed receive queue is kept",
       ST_Validator,
       "vico",
       300,
       {{1000, ""}, {300, ""}},
       1,
       300,
       {"1000 waiting", "300 held"}},
      {"a listed receive queue the user does not work is forgotten",
       ST_Validator,
       "vico",
       1000,
       {{1000, ""}, {300, ""}},
       1,
       -1,
       {"1000 waiting", "300 held"}},
      {"tasks of no batch are completed on the way and the next one is asked for",
       ST_Validator,
       "vico",
       -1,
       {{300, "{}"}, {300, "{}"}, {300, ""}},
       2,
       -1,
       {"400 waiting", "400 waiting", "300 held"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    for (const auto& [stage, items] : c.tasks) AddTask(stage, *items ? QString::fromLatin1(items) : batches);
    const qint64 expected = TaskId(c.heldIndex);
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    EXPECT_TRUE(Run(c.station, c.user, true, c.storedQueue, [&](CMainFrame& frame) {
      EXPECT_EQ(Held(frame), expected);
      EXPECT_EQ(frame.GetTasks().GetAutoReceiveQueueStage(), c.queueAfter);
      EXPECT_EQ(Tasks(), c.rows);
    }));
    EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
    // Closing the window gives the task back.
    EXPECT_FALSE(Tasks().join(",").contains("held")) << Tasks().join(", ").toStdString();
  }
}

TEST_F(ServerInsideMainWindow, WorkHeldElsewhereIsAskedForABoundedNumberOfTimes) {
  AddTask(300);
  // Another station holds the only task: the queues report work, the server hands none out.
  auto other =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  other->SetAddress(address);
  other->SetUserName("frida");
  other->SetPassword("frida-pass");
  ASSERT_TRUE(other->GetTaskManager()->ReceiveTask(nullptr, 300, 0));
  // A second queue the user works, which holds nothing.
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 500, 9 FROM qv_projects WHERE name = $1",
               {name});
  // A request for a task renews the asking station's ticket once its lifetime has run down a little. Each renewal
  // here leaves the ticket half its lifetime, so that every request renews it once: the server counts the requests.
  Admin().ExecScript(
      "CREATE TABLE IF NOT EXISTS test_renewals (user_name name);"
      "CREATE OR REPLACE FUNCTION test_count_renewal() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
      "BEGIN INSERT INTO test_renewals VALUES (NEW.user_name); NEW.expires := now() + interval '300 seconds'; "
      "RETURN NEW; END $$;"
      "DROP TRIGGER IF EXISTS test_count_renewal ON qv_tickets;"
      "CREATE TRIGGER test_count_renewal BEFORE UPDATE ON qv_tickets FOR EACH ROW EXECUTE FUNCTION "
      "test_count_renewal();");
  const auto requests = [] {
    return Admin().Exec("SELECT count(*) FROM test_renewals WHERE user_name = 'vico'").Int(0, 0);
  };
  const auto countFromNow = [] {
    Admin().Exec("UPDATE qv_tickets SET expires = now() + interval '300 seconds' WHERE user_name = 'vico'");
    Admin().Exec("DELETE FROM test_renewals");
  };
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    for (int queue : {-1, 300}) {
      SCOPED_TRACE(queue);
      frame.GetTasks().SetAutoReceiveQueueStage(queue);
      frame.GetTasks().ReceiveTask();  // the station's ticket comes with its first request
      countFromNow();
      EXPECT_FALSE(frame.GetTasks().ReceiveTask());
      EXPECT_EQ(requests(), FormsController::CTaskReceiver::kMaxEmptyAttempts);
    }
    // Work pending only in another queue than the chosen one: one request.
    frame.GetTasks().SetAutoReceiveQueueStage(500);
    countFromNow();
    EXPECT_FALSE(frame.GetTasks().ReceiveTask());
    EXPECT_EQ(requests(), 1);
  }));
  EXPECT_EQ(Tasks(), QStringList{"300 held"});
  EXPECT_TRUE(messages.Records().empty());
  Admin().ExecScript("DROP TRIGGER test_count_renewal ON qv_tickets;");
}

// A project whose batches hold a document with an uncertain reading, one that was never recognised, and none.
class ServerInsideVerification : public ServerInsideMainWindow {
protected:
  void Fill(IProject* local) override {
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section = dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Claim")).Get());
    ASSERT_TRUE(section);
    amountId = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
    const int64_t nameId = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
    for (const char* batch : {"Claims", "More claims"}) {
      Qel::CPtr<IDocument> claim = local->GetBatches()->AddNew(batch)->GetDocuments()->AddNew("Claim 1");
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "12O", FVT_Text, true, {95, 90, 20});
      claim->SetFieldValue(nameId, "Anna", FVT_Text, true, {});
      MarkDocumentsRecognized({claim});
    }
    local->GetBatches()->AddNew("Loose")->GetDocuments()->AddNew("Scan 1");
  }
  // The verifier takes from the first queue.
  std::vector<int> Stages() const override { return {400, 1000}; }
  int64_t amountId = 0;
};

// The server lists batch assembly first: a queue the verifier does not work.
class ServerInsideVerifierWait : public ServerInsideVerification {
protected:
  std::vector<int> Stages() const override { return {300, 400, 1000}; }
};

TEST_F(ServerInsideVerifierWait, TheVerifierWaitsForVerificationWorkUntilItComesOrTheUserStops) {
  struct Case {
    const char* name;
    std::vector<int> quitAnswers;  // one per cancelled wait
    int cancelledWaits;            // then the last showing: a task arrives, or (-1) the poll fails
    bool taskArrives;
    bool quits;
    bool autoAfter;
    size_t warnings;
  };
  const Case cases[] = {
      {"cancel and No: the wait starts over; the task that arrives opens", {Qel::IDNO}, 1, true, false, true, 0},
      {"cancel and Yes: the program ends and gives its ticket back", {Qel::IDYES}, 1, false, true, true, 0},
      {"the poll fails: receiving stops and says so once", {}, 0, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    // Waiting work of a stage the verifier does not work is no task for her: she waits all the same.
    AddTask(300, batchIds.at("Claims"));
    Qel::CScriptedMessageHandler messages;
    for (int a : c.quitAnswers) messages.PushAnswer(a);
    Qel::CMessageHandlerSwitcher use(&messages);
    int showings = 0;
    QString shownText;
    const auto wait = [&](CWaitForTaskDlg& dialog) {
      shownText = dialog.GetDlgItemText(CWaitForTaskDlg::IDC_TEXT).Q();
      if (showings++ < c.cancelledWaits) {
        dialog.CloseDialog(Qel::IDCANCEL);
        return;
      }
      if (c.taskArrives) AddTask(400, batchIds.at("Claims"));
      if (!c.taskArrives && !c.quits) Admin().Exec("REVOKE qv_verifier FROM vera");
      // The thirty-second tick, now.
      dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
    };
    bool autoAfter = true;
    qint64 held = -1;
    int flashes = 0;
    int exitCode = -1;
    EXPECT_TRUE(Run(
        ST_Verificator, "vera", true, -1,
        [&](CMainFrame& frame) {
          autoAfter = frame.GetTasks().IsAutoTaskReceive();
          held = Held(frame);
          flashes = frame.GetRemainingFlashes();
        },
        wait, &exitCode));
    Admin().Exec("GRANT qv_verifier TO vera");
    EXPECT_EQ(showings, c.cancelledWaits + (c.quits ? 0 : 1));
    // The verifier's queue is the first she works, named as the stations name it elsewhere, never by its number.
    EXPECT_TRUE(shownText.contains(Qel::GetMessageText("MSG_SH_QUEUE_VERIFICATION").Q())) << shownText.toStdString();
    EXPECT_FALSE(shownText.contains("400")) << shownText.toStdString();
    EXPECT_EQ(Tasks().value(0), QStringLiteral("300 waiting"));
    if (c.quits) {
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(Admin().Exec("SELECT count(*) FROM qv_tickets WHERE user_name = 'vera'").Int(0, 0), 0);
    } else {
      EXPECT_EQ(autoAfter, c.autoAfter);
      EXPECT_EQ(held != -1, c.taskArrives);
      EXPECT_EQ(flashes, c.taskArrives ? 8 : 0) << "the caption flashes when a waited-for task opens";
    }
    size_t prompts = 0, warnings = 0;
    for (const auto& record : messages.Records()) {
      if (record.text == Qel::GetMessageText("MSG_SH_QUIT_PROMPT")) {
        ++prompts;
        EXPECT_EQ(record.type, unsigned(Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION | Qel::MB_DEFBUTTON2));
      } else {
        ++warnings;
      }
    }
    EXPECT_EQ(prompts, c.quitAnswers.size());
    EXPECT_EQ(warnings, c.warnings);
  }
}

// The batch is made by another station after the verifier opened the project: the task that names it opens its
// uncertain reading, instead of passing the batch on unverified as a task with nothing in it.
TEST_F(ServerInsideVerification, ATaskOverABatchMadeAfterTheStationOpenedShowsItsUncertainCharacters) {
  Qel::CScriptedMessageHandler messages;
  // Should the task never come, the wait is cancelled and the program asked to end.
  messages.PushAnswer(Qel::IDYES);
  Qel::CMessageHandlerSwitcher use(&messages);
  bool sent = false;
  const auto wait = [&](CWaitForTaskDlg& dialog) {
    if (!sent) {
      sent = true;
      Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      auto connection =
          Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
      connection->SetAddress(address);
      connection->SetUserName("frida");
      connection->SetPassword("frida-pass");
      setup->OpenServerProject(connection.Get());
      Qel::CPtr<IDocumentTemplate> definition = setup->GetDocumentDefinitions()->GetAt(0);
      Qel::CPtr<IBatch> late = setup->GetBatches()->AddNew("Late claims");
      Qel::CPtr<IDocument> claim = late->GetDocuments()->AddNew("Claim 9");
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "7S", FVT_Text, true, {95, 20});
      MarkDocumentsRecognized({claim});
      connection->GetTaskManager()->SendBatchToStage(late.Get(), 400);
      setup->CloseProject();
    }
    // The thirty-second tick, now.
    dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
    if (!dialog.m_task) dialog.CloseDialog(Qel::IDCANCEL);
  };
  QString shown;
  EXPECT_TRUE(Run(
      ST_Verificator, "vera", true, -1,
      [&](CMainFrame& frame) {
        CVerificationSession* session = frame.GetVerificationSession();
        ASSERT_NE(session, nullptr) << "the task opened";
        IVerificationGroup* group = session->GetCurrentGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetObjectCount(), 1);
        shown = group->GetObject(0)->GetText().Q();
        EXPECT_EQ(frame.GetVerificationHeading().GetText().Q(), "Amount") << "the field verified, not its document";
      },
      wait));
  EXPECT_TRUE(sent);
  EXPECT_EQ(shown, "7S");
  // Closing the window gave the task back, unverified: it waits for verification still.
  EXPECT_EQ(Tasks(), QStringList{"400 waiting"});
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

TEST_F(ServerInsideVerification, AVerificationTaskWithNothingToVerifyIsCompletedOrGivenBackWithItsLog) {
  struct Case {
    const char* name;
    int station;
    const char* user;
    bool autoReceive;
    const char* batch;
    int logAnswer;  // 0: no prompt
    QStringList rows;
    QString message;  // the one box shown besides the prompt
  };
  // A completed task is done here: verification ends this workflow, and the exceptions queue after it stands beside it.
  const Case cases[] = {
      {"empty log, receiving by hand: completed, and the user is told",
       ST_Validator,
       "vera",
       false,
       "Monday",
       0,
       {"400 waiting done"},
       Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY").Q()},
      {"empty log, receiving automatically: completed silently",
       ST_Verificator,
       "vera",
       true,
       "Monday",
       0,
       {"400 waiting done"},
       {}},
      {"a log declined: the task goes back", ST_Verificator, "vera", true, "Loose", Qel::IDNO, {"400 waiting"}, {}},
      {"a log shown: the task goes back", ST_Verificator, "vera", true, "Loose", Qel::IDYES, {"400 waiting"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    AddTask(400, batchIds.at(c.batch));
    Qel::CScriptedMessageHandler messages;
    if (c.logAnswer) messages.PushAnswer(c.logAnswer);
    Qel::CMessageHandlerSwitcher use(&messages);
    // Nothing goes to the desktop: the log is the program's own window, read and closed as soon as its loop runs.
    int launched = 0;
    const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl&) {
      ++launched;
      return true;
    });
    QStringList logRows;
    int logsShown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
      auto* log = modal ? dynamic_cast<CLogDialog*>(Wex::CWindow::FromHandlePermanent(modal)) : nullptr;
      if (!log || !log->IsModal() || !log->GetSafeHwnd()->isVisible()) return;
      ++logsShown;
      for (int row = 0; row < log->GetList().GetItemCount(); ++row) logRows << log->GetEntryText(row).Q();
      log->CloseDialog(Qel::IDOK);
    });
    watch.start(5);
    QStringList rows;
    bool autoAfter = false;
    EXPECT_TRUE(Run(
        c.station, c.user, c.autoReceive, -1,
        [&](CMainFrame& frame) {
          if (!c.autoReceive) {
            Qel::CPtr<IEnterpriseTask> task = frame.GetTasks().ReceiveTask();
            ASSERT_TRUE(task);
            EXPECT_EQ(frame.GetTasks().OpenTask(task.Get()), CMainFrameTasks::NothingToDo);
          }
          rows = Tasks();
          autoAfter = frame.GetTasks().IsAutoTaskReceive();
          EXPECT_EQ(frame.GetHeldTask(), nullptr);
          EXPECT_EQ(frame.GetVerificationSession(), nullptr);
          EXPECT_EQ(frame.GetVerificationMode(), MFM_Standard);
        },
        [](CWaitForTaskDlg& dialog) { dialog.CloseDialog(Qel::IDOK); }));
    Wex::CHtmlHelp::SetLauncher(previous);
    EXPECT_EQ(rows, c.rows);
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    QStringList expected;
    if (c.logAnswer) expected << Qel::GetMessageText("MSG_SH_SHOW_VERIFY_LOG_PROMPT").Q();
    if (!c.message.isEmpty()) expected << c.message;
    EXPECT_EQ(shown, expected) << shown.join(" | ").toStdString();
    if (c.logAnswer) {
      EXPECT_FALSE(autoAfter) << "a task given back with its log stops the receiving";
    }
    watch.stop();
    EXPECT_EQ(launched, 0);
    ASSERT_EQ(logsShown, c.logAnswer == Qel::IDYES ? 1 : 0);
    if (logsShown) {
      // One row, the problem the run met, shown as an error.
      ASSERT_EQ(logRows.size(), 1);
      EXPECT_TRUE(logRows[0].endsWith(Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", "Loose\\Scan 1").Q()))
          << logRows[0].toStdString();
    }
  }
}

// Each case on a project of its own: the first run verifies the document for good.
class ServerInsideVerificationEnd : public ServerInsideVerification {
protected:
  struct Case {
    const char* name;
    bool fromQueue;  // the user came from the verification queue's explorer
    int tasksAfter;  // tasks that wait at 400 when the first one ends
    QString then;    // what the window holds afterwards
  };
  void RunCase(const Case& c) {
    {
      SCOPED_TRACE(c.name);
      Admin().Exec("DELETE FROM qv_tasks");
      AddTask(400, batchIds.at("Claims"));
      for (int i = 0; i < c.tasksAfter; ++i) AddTask(400, batchIds.at("More claims"));
      Qel::CScriptedMessageHandler messages;
      Qel::CMessageHandlerSwitcher use(&messages);
      EXPECT_TRUE(Run(
          ST_Verificator, "vera", true, -1,
          [&](CMainFrame& frame) {
            const qint64 first = TaskId(0);
            ASSERT_EQ(Held(frame), first);
            CVerificationSession* session = frame.GetVerificationSession();
            ASSERT_NE(session, nullptr);
            IVerificationGroup* group = session->GetCurrentGroup();
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(frame.GetVerificationHeading().GetText().Q(), "Amount");
            EXPECT_EQ(frame.GetVerificationMode(), MFM_FieldVerification);
            ASSERT_EQ(group->GetObjectCount(), 1) << "only the uncertain reading";
            EXPECT_EQ(group->GetObject(0)->GetFieldName().Q(), "Amount");
            EXPECT_EQ(group->GetObject(0)->GetText().Q(), "12O");
            group->GetObject(0)->SetText("120");
            EXPECT_TRUE(session->IsCurrentGroupVerified());
            if (c.fromQueue) frame.GetTasks().SetQueueStage(400);
            // The person moves past the last group: the run has ended.
            EXPECT_FALSE(session->GoToNeighbourGroup(true));
            // The session ends once its own call has returned.
            EXPECT_TRUE(QTest::qWaitFor([&] { return Held(frame) != first; }, 10000));
            EXPECT_EQ(Admin()
                          .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 400 AND ticket_id IS NULL "
                                "AND finished_at IS NOT NULL",
                                {QString::number(first)})
                          .Int(0, 0),
                      1)
                << "completed, and finished: verification ends this workflow, the exceptions queue stands beside it";
            // What was decided is the project's, for every station.
            Qel::CPtr<IBatch> batch =
                frame.GetWorkspace()->GetBatches()->FindBatchById(batchIds.at("Claims").mid(1).chopped(1).toLongLong());
            Qel::CPtr<IDocument> claim = batch->GetDocuments()->GetAt(0);
            EXPECT_TRUE(claim->IsVerified());
            Qel::CPtr<IFieldValue> amount = claim->GetFieldValue(amountId);
            EXPECT_EQ(amount->GetText().Q(), "120");
            EXPECT_EQ(amount->GetCharConfidence(2), 100);
            if (c.then == u"next") {
              EXPECT_EQ(Held(frame), TaskId(1));
              EXPECT_NE(frame.GetVerificationSession(), nullptr);
            } else {
              EXPECT_EQ(Held(frame), -1);
              EXPECT_EQ(frame.GetVerificationSession(), nullptr);
              EXPECT_EQ(frame.GetVerificationMode(), MFM_Standard);
              EXPECT_TRUE(frame.GetVerificationHeading().GetText().IsEmpty());
              EXPECT_FALSE(frame.GetVerificationHeading().GetSafeHwnd()->isVisible());
            }
          },
          [](CWaitForTaskDlg& dialog) { dialog.CloseDialog(Qel::IDOK); }));
      EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
    }
  }
};

TEST_F(ServerInsideVerificationEnd, AVerificationTaskOpensItsGroupAndItsEndSavesCompletesAndGoesBackToTheQueue) {
  RunCase({"back to the queue the user came from", true, 1, "nothing"});
}

TEST_F(ServerInsideVerificationEnd, AVerificationTaskOpensItsGroupAndItsEndSavesCompletesAndTakesTheNext) {
  RunCase({"automatic receiving opens the next task", false, 1, "next"});
}

TEST_F(ServerInsideVerification, ACancelledVerificationTaskGoesBackUnsaved) {
  AddTask(400, batchIds.at("Claims"));
  Qel::CScriptedMessageHandler messages;
  messages.PushAnswer(Qel::IDYES);
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Verificator, "vera", true, -1, [&](CMainFrame& frame) {
    ASSERT_NE(frame.GetVerificationSession(), nullptr);
    frame.GetVerificationSession()->GetCurrentGroup()->GetObject(0)->SetText("999");
    frame.SendMessage(Wex::WM_COMMAND, 40977);
    EXPECT_EQ(frame.GetVerificationSession(), nullptr);
    EXPECT_EQ(frame.GetHeldTask(), nullptr);
    EXPECT_EQ(frame.GetVerificationMode(), MFM_Standard);
    EXPECT_FALSE(frame.GetTasks().IsAutoTaskReceive());
    EXPECT_EQ(Tasks(), QStringList{"400 waiting"});
    Qel::CPtr<IBatch> batch =
        frame.GetWorkspace()->GetBatches()->FindBatchById(batchIds.at("Claims").mid(1).chopped(1).toLongLong());
    EXPECT_FALSE(batch->GetDocuments()->GetAt(0)->IsVerified());
    EXPECT_EQ(batch->GetDocuments()->GetAt(0)->GetFieldValue(amountId)->GetText().Q(), "12O");
  }));
  ASSERT_GE(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CANCEL_TASK_PROMPT"));
}

TEST_F(ServerInsideVerification, AVerificationTaskSentToTheExceptionsTakesTheCommentTheUserGives) {
  AddTask(400, batchIds.at("Claims"));
  struct Case {
    const char* name;
    bool ok;
    QStringList rows;
  };
  const Case cases[] = {{"cancelled: the task stays", false, {"400 held"}},
                        {"OK: on to the exceptions with the comment", true, {"1000 waiting Amount smudged"}}};
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(
      ST_Verificator, "vera", true, -1,
      [&](CMainFrame& frame) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          ASSERT_NE(frame.GetVerificationSession(), nullptr);
          // The comment dialog, answered as the user would.
          QString caption;
          QvTest::CModalAnswer answer({}, [&](QWidget* dialog) {
            caption = dialog->windowTitle();
            QLineEdit* edit = nullptr;
            QPushButton* button = nullptr;
            for (QWidget* child : dialog->findChildren<QWidget*>()) {
              const int id = child->property("ctrlId").toInt();
              if (id == 2056) edit = qobject_cast<QLineEdit*>(child);
              if (id == (c.ok ? 1 : 2)) button = qobject_cast<QPushButton*>(child);
            }
            ASSERT_TRUE(edit && button);
            edit->setText("Amount smudged");
            button->click();
          });
          frame.SendMessage(Wex::WM_COMMAND, 40993);
          EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
          EXPECT_EQ(Tasks(), c.rows);
          EXPECT_EQ(frame.GetVerificationSession() != nullptr, !c.ok);
          EXPECT_EQ(frame.GetVerificationMode(), c.ok ? MFM_Standard : MFM_FieldVerification);
        }
      },
      // The queue is empty afterwards: the user stops waiting.
      [](CWaitForTaskDlg& dialog) { dialog.CloseDialog(Qel::IDOK); }));
  EXPECT_TRUE(messages.Records().empty());
}

}  // namespace

// ---- Working on a received task in the task explorer

namespace {

class ServerInsideTaskExplorer : public ServerInsideMainWindow {
protected:
  void SetUp() override {
    ServerInsideMainWindow::SetUp();
    if (IsSkipped()) return;
    static bool users = [] {
      Admin().ExecScript(
          "CREATE ROLE taskx_vico2 LOGIN PASSWORD 'taskx-vico2-pass' IN ROLE qv_validator, qv_operator;");
      return true;
    }();
    (void)users;
  }
  // Monday: three documents of one page each.
  void Fill(IProject* local) override {
    const Qel::CPtr<IBatch> monday = local->GetBatches()->GetAt(0);
    const QString folder = QvTest::NewTempDir();
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 3; ++i) {
      QImage image(300 + i, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      files.Add(QStringLiteral("%1/t%2.png").arg(folder).arg(i));
      image.save(files[i].Q());
    }
    monday->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }
  // A set-up station puts a task at the stage over the documents of Monday with these indexes.
  void CreateTask(int stage, const std::vector<int>& indexes, const QString& comment = {}) {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName("frida");
    connection->SetPassword("frida-pass");
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatchDocuments> documents = setup->GetBatches()->GetAt(0)->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> chosen;
    for (int index : indexes) chosen.Add(documents->GetAt(index));
    ASSERT_TRUE(connection->GetTaskManager()->CreateTask(setup.Get(), stage, chosen, comment, nullptr, -1, 0, 0, -1));
    setup->CloseProject();
  }
  // Receives the next task into the main window as the user's take command does.
  static CTaskExplorerFrame* OpenNextTask(CMainFrame& frame) {
    const Qel::CPtr<IEnterpriseTask> task = frame.GetTasks().ReceiveTask();
    if (!task) return nullptr;
    frame.GetTasks().OpenTask(task.Get());
    return dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
  }
};

TEST_F(ServerInsideTaskExplorer, AReceivedTaskOpensInTheTaskExplorerWhichWalksOnlyItsDocumentsAndSendsItOn) {
  // Documents 0 and 2 are the task's; document 1, between them, belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetTask()->GetId(), Held(frame));
    EXPECT_EQ(GetWorkAreaFrame(explorer)->GetWorkAreaKind(), WAK_Task);
    // A task of the batch-assembling stage keeps its own choice of grid or thumbnails.
    CProjectExplorerFrameSettings& views = CShellSettings::Instance()->m_projectExplorerFrame;
    views.ShowListView = true;
    views.ShowListViewInAssemblingQueue = false;
    EXPECT_FALSE(explorer->IsListMode());
    explorer->SetListMode(true);
    EXPECT_TRUE(views.ShowListViewInAssemblingQueue);
    EXPECT_TRUE(views.ShowListView);
    views.ShowListViewInAssemblingQueue = false;
    explorer->SetListMode(false);
    EXPECT_TRUE(views.ShowListView);
    views.ShowListViewInAssemblingQueue = true;
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 3);
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    EXPECT_TRUE(explorer->IsDocumentInScope(first.Get()));
    EXPECT_FALSE(explorer->IsDocumentInScope(other.Get()));
    EXPECT_TRUE(explorer->IsDocumentInScope(last.Get()));

    // Another station asking the queue meanwhile gets nothing: the task is this station's.
    auto elsewhere =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    elsewhere->SetAddress(address);
    elsewhere->SetUserName("taskx_vico2");
    elsewhere->SetPassword("taskx-vico2-pass");
    EXPECT_FALSE(elsewhere->GetTaskManager()->ReceiveTask(nullptr, 300, 0));

    struct Walk {
      const char* name;
      bool forward;
      IDocument* current;
      bool confirmWrap;
      int answer;  // to the wrap question; 0: none asked
      IDocument* found;
    };
    CDocumentsIteratorNullFilter every;
    const Walk walks[] = {
        {"from nothing forward: the first of the task", true, nullptr, false, 0, first.Get()},
        {"from nothing backward: the last of the task", false, nullptr, false, 0, last.Get()},
        {"the other task's document in between is passed", true, first.Get(), false, 0, last.Get()},
        {"past the end, asked and agreed: round to the first", true, last.Get(), true, Qel::IDYES, first.Get()},
        {"past the end, asked and refused: nothing", true, last.Get(), true, Qel::IDNO, nullptr},
        {"from outside the task forward: from the first end", true, other.Get(), false, 0, first.Get()},
        {"from outside the task backward: from the last end", false, other.Get(), false, 0, last.Get()},
    };
    for (const Walk& w : walks) {
      SCOPED_TRACE(w.name);
      messages.Clear();
      if (w.answer) messages.PushAnswer(w.answer);
      EXPECT_EQ(explorer->FindDocument(w.forward, &every, false, true, w.confirmWrap, w.current).Get(), w.found);
      EXPECT_EQ(messages.Records().size(), w.answer ? 1u : 0u);
    }

    // Another task's document in the selection is not this station's to change: no command takes it.
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const auto selectionHolds = [&](IDocument* document) {
      CObjectGroups groups;
      explorer->GetSelectedObjects(groups);
      for (const auto& group : groups)
        for (const Qel::CPtr<Qel::IObject>& object : *group) {
          if (auto* page = dynamic_cast<IPage*>(object.Get()); page && page->GetDocument().Get() == document) return true;
          if (dynamic_cast<IDocument*>(object.Get()) == document) return true;
        }
      return false;
    };
    const auto recognizeEnabled = [&] {
      Wex::CCmdUI ui(CBatchExplorerFrame::ID_RECOGNIZE);
      ui.DoUpdate(explorer, true);
      return ui.IsEnabled();
    };
    thumbnails->SelectObjects({first, other}, {});
    const Qel::CArray<Qel::CPtr<Qel::IObject>> shown = thumbnails->GetSelectedObjects();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Qel::CPtr<Qel::IObject>& object) {
      return dynamic_cast<IDocument*>(object.Get()) == other.Get();
    }));
    EXPECT_TRUE(selectionHolds(first.Get()));
    EXPECT_FALSE(selectionHolds(other.Get()));
    EXPECT_TRUE(recognizeEnabled());
    thumbnails->ClearSelection();
    thumbnails->SelectObjects({other}, {});
    EXPECT_FALSE(selectionHolds(other.Get()));
    EXPECT_FALSE(recognizeEnabled());

    // The next-document command opens the task's documents one after the other.
    messages.Clear();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), last.Get());

    // Sent on with the comment the user types; the main window moves on to the queues.
    QString caption;
    QvTest::CModalAnswer answer({}, [&](QWidget* dialog) {
      caption = dialog->windowTitle();
      QLineEdit* edit = nullptr;
      QPushButton* ok = nullptr;
      for (QWidget* child : dialog->findChildren<QWidget*>()) {
        const int id = child->property("ctrlId").toInt();
        if (id == 2056) edit = qobject_cast<QLineEdit*>(child);
        if (id == 1) ok = qobject_cast<QPushButton*>(child);
      }
      ASSERT_TRUE(edit && ok);
      edit->setText("Page 2 torn");
      ok->click();
    });
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
    EXPECT_EQ(Tasks(), QStringList{"1000 waiting Page 2 torn"});
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Runs the program's loop as it runs between the user's steps, until its idle pass has gone by once in that loop
// (not in one a command waits in); false when none came (nothing asked for one) within five seconds.
bool LetTheIdlePassRun() {
  bool ran = false;
  QEventLoop loop;
  const int level = QThread::currentThread()->loopLevel() + 1;
  const int handle = Wex::AddIdleHandler([&] {
    if (QThread::currentThread()->loopLevel() != level) return;
    ran = true;
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  Wex::RemoveIdleHandler(handle);
  return ran;
}

// What the windows name follows what they show after each step, with no click after it: the title names the project
// and the task's batch, the document caption the document each next-document command opens, and the title drops the
// batch of the task sent on.
TEST_F(ServerInsideTaskExplorer, TheCaptionAndTheTitleNameWhatIsShownWithoutWaitingForAClick) {
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    const QString project = frame.GetWorkspace()->GetName().Q();
    const auto title = [&] { return frame.GetSafeHwnd()->windowTitle(); };
    LetTheIdlePassRun();
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const QString batch = explorer->GetBatch()->GetName().Q();
    EXPECT_TRUE(LetTheIdlePassRun());
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
    EXPECT_TRUE(title().contains(batch)) << title().toStdString();
    const auto caption = [&] {
      CDocumentFrameCaption* shown = explorer->GetDocumentCaption();
      return shown ? shown->GetCaptionText() : QStringLiteral("(no caption)");
    };
    // Each move as a menu click makes it: a message through the loop.
    for (int move = 0; move < 2; ++move) {
      explorer->PostMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      EXPECT_TRUE(LetTheIdlePassRun());
      ASSERT_TRUE(explorer->GetOpenDocument());
      const QString name = explorer->GetOpenDocument()->GetName().Q();
      EXPECT_TRUE(caption().startsWith(name)) << move << ": " << caption().toStdString() << " for "
                                              << name.toStdString();
    }
    QvTest::CModalAnswer answer({}, [&](QWidget* dialog) {
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctrlId").toInt() == 1)
          if (auto* ok = qobject_cast<QPushButton*>(child)) ok->click();
    });
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    ASSERT_TRUE(frame.IsQueuesWorkArea());
    EXPECT_TRUE(LetTheIdlePassRun());
    EXPECT_FALSE(title().contains(batch)) << title().toStdString();
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Answers the create-task dialog of a senior corrector's send-on with the next stage of the list, and remembers
// how it was asked.
class CTaskHandOverStages : public IProjectExplorerDialogs {
public:
  CTaskHandOverStages() : m_previous(SetProjectExplorerDialogs(this)) {}
  ~CTaskHandOverStages() override { SetProjectExplorerDialogs(m_previous); }
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  bool ChooseTask(Wex::HWND, int64_t, bool, const std::vector<int>& given, CTaskChoice& choice) override {
    captions << choice.caption.Q();
    initialComments << choice.comment.Q();
    offered = given;
    if (stages.empty()) {
      if (!furthestOffered || given.empty()) return false;
      choice.stage = given.back();
    } else {
      choice.stage = stages.front();
      stages.erase(stages.begin());
    }
    choice.comment = "Over to verification";
    choice.priority = 3;
    choice.sendToQueue = sendToQueue;
    return true;
  }
  std::vector<int> stages;
  bool sendToQueue = true;
  QStringList captions, initialComments;
  // What the last dialog offered; with no stages given, the last of them is chosen when furthestOffered.
  std::vector<int> offered;
  bool furthestOffered = false;

private:
  IProjectExplorerDialogs* m_previous;
};

// Fills the next send dialog with the comment and presses OK; remembers its caption and the comment it started with.
// The dialog is answered while the answer the caller keeps lives.
std::unique_ptr<QvTest::CModalAnswer> TaskHandOverAnswerSendDialog(const QString& comment, QString* caption,
                                                                   QString* initial) {
  return std::make_unique<QvTest::CModalAnswer>(QString(), [=](QWidget* dialog) {
    *caption = dialog->windowTitle();
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      const int id = child->property("ctrlId").toInt();
      if (id == 2056) edit = qobject_cast<QLineEdit*>(child);
      if (id == 1) ok = qobject_cast<QPushButton*>(child);
    }
    ASSERT_TRUE(edit && ok);
    *initial = edit->text();
    edit->setText(comment);
    ok->click();
  });
}

TEST_F(ServerInsideTaskExplorer, ASeniorCorrectorSendsTheTaskToAStageAndARetriedHandOverMakesNoExceptionTaskTwice) {
  static bool senior = [] {
    Admin().ExecScript(
        "CREATE ROLE taskx2_senior LOGIN PASSWORD 'taskx2_senior-pass' IN ROLE qv_senior_corrector, qv_operator;");
    return true;
  }();
  (void)senior;
  CreateTask(300, {0, 1, 2}, "Check page 2\nand page 3");
  CTaskHandOverStages dialogs;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx2_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    // The comment of the station before shows on one line above the views, whole in the tip.
    CTaskCommentBand* band = explorer->GetCommentBand();
    ASSERT_TRUE(band);
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->GetDisplayText(), QStringLiteral("Check page 2 and page 3"));
    EXPECT_EQ(band->GetTipText(), QStringLiteral("Check page 2\r\nand page 3"));
    Wex::CCmdUI toggle(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    toggle.DoUpdate(explorer, true);
    EXPECT_TRUE(toggle.IsEnabled());
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    EXPECT_TRUE(band->isHidden());

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> torn;
    torn.Add(documents->GetAt(1));
    explorer->AddPendingExceptionTask(torn, "Page torn");
    EXPECT_EQ(explorer->LookupDocumentValue(torn[0]->GetId()), Qel::CUnicodeString("Page torn"));

    // The first hand-over names a stage without a queue: the exception task is made, the task stays here.
    dialogs.stages = {777, 400};
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    ASSERT_EQ(dialogs.captions.size(), 1);
    EXPECT_EQ(dialogs.captions[0], Qel::GetMessageText("MSG_SH_SEND_TO_STAGE_CAPTION").Q());
    EXPECT_EQ(dialogs.initialComments[0],
              Qel::CMessage("MSG_SH_PREVIOUS_COMMENT", Qel::CUnicodeString("Check page 2\nand page 3")).Q());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
    EXPECT_EQ(Tasks(), (QStringList{"300 held Check page 2\nand page 3", "1000 waiting Page torn"}));
    EXPECT_TRUE(explorer->GetPendingExceptionTasks().empty());

    // Tried again: the task goes on with the typed comment and priority, and no second exception task is made.
    messages.Clear();
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    EXPECT_EQ(Tasks(), (QStringList{"400 waiting Over to verification", "1000 waiting Page torn"}));
    EXPECT_EQ(Admin().Exec("SELECT priority FROM qv_tasks WHERE id = $1", {QString::number(TaskId(0))}).Int(0, 0), 3);
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

TEST_F(ServerInsideTaskExplorer, DocumentsSentToAStageWithoutAQueueEndTheirTaskAndALostTaskLetsTheFrameGo) {
  static bool senior = [] {
    Admin().ExecScript(
        "CREATE ROLE taskx3_senior LOGIN PASSWORD 'taskx3_senior-pass' IN ROLE qv_senior_corrector, qv_operator;");
    return true;
  }();
  (void)senior;
  // Document 1 belongs to no task; document 2 is set aside and goes to its own exception task.
  CreateTask(300, {0, 2});
  const auto documents = [&] {
    const QString project =
        Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Text(0, 0);
    const QByteArray sql = QStringLiteral("SELECT stage, task_id <> 0 FROM qv_project_%1.qv_documents ORDER BY id")
                               .arg(project)
                               .toUtf8();
    QStringList rows;
    auto r = Admin().Exec(sql.constData(), {});
    for (int i = 0; i < r.Rows(); ++i) rows << r.Text(i, 0) + (r.Text(i, 1) == u"t" ? " in a task" : "");
    return rows;
  };
  const QStringList before = documents();
  CTaskHandOverStages dialogs;
  dialogs.sendToQueue = false;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx3_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(explorer->GetBatch()->GetDocuments()->GetAt(2));
    explorer->AddPendingExceptionTask(aside, "Smudged");
    dialogs.stages = {400};
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    // The task ends: nobody is to take it again with nothing in it. Its document went on to verification alone.
    EXPECT_EQ(Tasks(), (QStringList{"300 waiting done", "1000 waiting Smudged"}));
    EXPECT_EQ(documents(), (QStringList{"400", before.value(1), "1000 in a task"}));
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();

    // A task this station no longer holds (its ticket let it go meanwhile): each hand-over tells the user and lets
    // the frame go, instead of leaving a frame that can hand nothing over.
    struct Lost {
      const char* name;
      Wex::UINT command;
      std::vector<int> answers;
    };
    const Lost cases[] = {
        {"send on", CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE, {}},
        {"postpone", CTaskExplorerFrame::ID_POSTPONE_TASK, {}},
        {"cancel", CTaskExplorerFrame::ID_CANCEL_TASK, {Qel::IDYES}},
    };
    for (const Lost& c : cases) {
      SCOPED_TRACE(c.name);
      Admin().Exec("DELETE FROM qv_tasks");
      CreateTask(300, {0});
      messages.Clear();
      explorer = OpenNextTask(frame);
      ASSERT_TRUE(explorer);
      Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL");
      dialogs.stages = {400};
      QString caption, initial;
      std::unique_ptr<QvTest::CModalAnswer> answer;
      if (c.command == CTaskExplorerFrame::ID_POSTPONE_TASK)
        answer = TaskHandOverAnswerSendDialog("Later", &caption, &initial);
      for (int answer : c.answers) messages.PushAnswer(answer);
      frame.SendMessage(Wex::WM_COMMAND, c.command);
      ASSERT_EQ(messages.Records().size(), c.answers.size() + 1);
      EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("ERR_EN_TASK_LOST"));
      EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
      EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
      EXPECT_EQ(Held(frame), -1);
      EXPECT_TRUE(frame.IsQueuesWorkArea());
    }
  }));
}

TEST_F(ServerInsideTaskExplorer, AValidatorPostponesWithACommentAndIsToldThatSetAsideDocumentsGoWithTheTask) {
  CreateTask(300, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    // No comment: no band, and nothing to show it for.
    ASSERT_TRUE(explorer->GetCommentBand());
    EXPECT_TRUE(explorer->GetCommentBand()->isHidden());
    Wex::CCmdUI toggle(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    toggle.DoUpdate(explorer, true);
    EXPECT_FALSE(toggle.IsEnabled());

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(documents->GetAt(2));
    explorer->AddPendingExceptionTask(aside, "");
    EXPECT_FALSE(explorer->LookupDocumentValue(aside[0]->GetId()).IsEmpty()) << "set aside without a comment";

    // Postponed with a comment; asked about the set-aside document, the user lets its task be made.
    QString caption, initial;
    auto answer = TaskHandOverAnswerSendDialog("Back after lunch", &caption, &initial);
    messages.PushAnswer(Qel::IDYES);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_POSTPONE_TASK);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_POSTPONE_TASK_PROMPRT").Q());
    EXPECT_EQ(initial, QString());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CREATE_SUBTASKS_BEFORE_POSTPONE"));
    EXPECT_EQ(Tasks(), (QStringList{"300 waiting Back after lunch", "1000 waiting"}));
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);

    // Taken up again, the task starts from the comment it was put off with.
    Admin().Exec("UPDATE qv_tasks SET postponed_until = NULL");
    messages.Clear();
    explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetCommentBand()->GetDisplayText(), QStringLiteral("Back after lunch"));
    Qel::CArray<Qel::CPtr<IDocument>> first;
    first.Add(explorer->GetBatch()->GetDocuments()->GetAt(0));
    explorer->AddPendingExceptionTask(first, "Blurred");
    // A validator sends the whole task to the exceptions: the set-aside document goes with it, and the user is told.
    answer = TaskHandOverAnswerSendDialog("Stamp missing", &caption, &initial);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
    EXPECT_EQ(initial,
              Qel::CMessage("MSG_SH_PREVIOUS_COMMENT", Qel::CUnicodeString("Back after lunch")).Q());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_PENDING_EXCEPTIONS_GO_WITH_TASK"));
    EXPECT_EQ(Tasks(), (QStringList{"1000 waiting Stamp missing", "1000 waiting"}));
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskExplorer, ACancelledTaskGoesBackWholeWhenTheUserLetsNoExceptionTaskBeMade) {
  CreateTask(300, {0, 1});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(explorer->GetBatch()->GetDocuments()->GetAt(1));
    explorer->AddPendingExceptionTask(aside, "Unreadable");
    // No to the cancel question changes nothing.
    messages.PushAnswer(Qel::IDNO);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_CANCEL_TASK);
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
    // Yes, then No to making the exception task: the task goes back with all its documents.
    messages.Clear();
    messages.PushAnswer(Qel::IDYES);
    messages.PushAnswer(Qel::IDNO);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_CANCEL_TASK);
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CANCEL_TASK_PROMPT"));
    EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_CREATE_SUBTASKS_BEFORE_CANCEL"));
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskExplorer, EveryCommandFollowsItsRuleByTheSelection) {
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    const Qel::CPtr<IPage> page = first->GetPages()->GetAt(0);

    enum { None, Document, Page, TwoDocuments, OtherTasks, SelectionCount };
    const auto select = [&](int selection) {
      thumbnails->ClearSelection();
      switch (selection) {
      case Document: thumbnails->SelectObjects({first}, {}); break;
      case Page: thumbnails->SelectObjects({}, {page}); break;
      case TwoDocuments: thumbnails->SelectObjects({first, last}, {}); break;
      case OtherTasks: thumbnails->SelectObjects({other}, {}); break;
      default: break;
      }
    };
    struct Rule {
      const char* name;
      std::vector<Wex::UINT> ids;
      bool enabled[SelectionCount];  // none, a document, a page, two documents, another task's document
    };
    constexpr bool T = true, F = false;
    using E = CBatchExplorerFrame;
    using X = CTaskExplorerFrame;
    // Documents of one page each, without a definition; a validator station, whose user is no senior corrector.
    const Rule rules[] = {
        {"documents or pages",
         {E::ID_VERIFY, E::ID_RECOGNIZE, E::ID_RECOGNIZE_TEMPLATES, E::ID_ANALYZE, E::ID_ANALYZE_FOREGROUND,
          E::ID_SET_DEFINITION, Wex::ID_EDIT_CUT, Wex::ID_EDIT_COPY, E::ID_MARK_ATTACHMENTS},
         {F, T, T, T, F}},
        {"documents",
         {E::ID_UPDATE_TO_LATEST, E::ID_CLEAR_ANALYSIS, E::ID_CLEAR_RECOGNITION, E::ID_ASSEMBLE_DOCUMENTS},
         {F, T, F, T, F}},
        {"a document with a definition", {E::ID_CHECK_RULES}, {F, F, F, F, F}},
        {"a document of more than one page, or an assembled one", {E::ID_SPLIT_DOCUMENTS}, {F, F, F, F, F}},
        {"more than one document that can merge", {E::ID_MERGE_DOCUMENTS}, {F, F, F, T, F}},
        {"one bare page", {E::ID_PAGE_PROPERTIES}, {F, T, F, F, F}},
        {"items with pages",
         {E::ID_PAGE_IMAGE_FIRST, E::ID_PAGE_IMAGE_FIRST + 1, E::ID_PAGE_IMAGE_FIRST + 2, E::ID_PAGE_IMAGE_FIRST + 3,
          E::ID_PAGE_IMAGE_FIRST + 4, E::ID_PAGE_IMAGE_FIRST + 5, E::ID_PAGE_IMAGE_LAST, E::ID_SET_RESOLUTION,
          E::ID_SAVE_PAGE_IMAGES},
         {F, T, T, T, F}},
        // With nothing selected, the images go into the batch.
        {"one item, or a first one in a document", {E::ID_ADD_IMAGES, E::ID_SCAN}, {T, T, T, T, T}},
        {"paste: nothing cut, nothing on the clipboard", {Wex::ID_EDIT_PASTE}, {F, F, F, F, F}},
        {"a server and documents", {X::ID_SEND_DOCUMENTS_TO_EXCEPTIONS}, {F, T, F, T, F}},
        {"pending exception tasks: none yet",
         {X::ID_ADD_TO_PENDING_EXCEPTION_TASK, X::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS,
          X::ID_EDIT_PENDING_EXCEPTION_TASKS},
         {F, F, F, F, F}},
        {"administrator, set-up station or senior corrector",
         {E::ID_DOCUMENT_PRIORITY_FIRST, E::ID_DOCUMENT_PRIORITY_FIRST + 2, E::ID_DOCUMENT_PRIORITY_LAST,
          E::ID_BATCH_PRIORITY_FIRST, E::ID_BATCH_PRIORITY_LAST, E::ID_CHANGE_BATCH_TYPE},
         {F, F, F, F, F}},
        {"a server with the task service",
         {X::ID_SEND_TASK_ON, X::ID_SEND_TASK_TO_STAGE, X::ID_POSTPONE_TASK, X::ID_CANCEL_TASK},
         {T, T, T, T, T}},
        {"always",
         {X::ID_CHECK_BATCH_INTEGRITY, E::ID_SHOW_GRID, E::ID_SHOW_THUMBNAILS, E::ID_NEW_DEFINITION,
          E::ID_IMPORT_DEFINITION, E::ID_BATCH_PROPERTIES, E::ID_NO_ACTION},
         {T, T, T, T, T}},
        {"the batch holds documents",
         {E::ID_NEXT_DOCUMENT_ERROR, E::ID_PREVIOUS_DOCUMENT_ERROR, E::ID_NEXT_UNVERIFIED, E::ID_PREVIOUS_UNVERIFIED,
          E::ID_NEXT_RULE_ERROR, E::ID_PREVIOUS_RULE_ERROR, E::ID_NEXT_UNASSEMBLED, E::ID_PREVIOUS_UNASSEMBLED,
          E::ID_EDIT_FIND, E::ID_NEXT_DOCUMENT, E::ID_PREVIOUS_DOCUMENT},
         {T, T, T, T, T}},
        {"find next: nothing looked for yet", {E::ID_FIND_NEXT}, {F, F, F, F, F}},
        {"comment band without a comment", {X::ID_TOGGLE_COMMENT_BAND}, {F, F, F, F, F}},
    };
    // The same with the last document set aside: its pending task can be joined, left and reviewed.
    const Rule pendingRules[] = {
        {"join", {X::ID_ADD_TO_PENDING_EXCEPTION_TASK}, {F, T, F, T, F}},
        {"leave: a selected document is set aside", {X::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS}, {F, F, F, T, F}},
        {"review", {X::ID_EDIT_PENDING_EXCEPTION_TASKS}, {T, T, T, T, T}},
    };
    QGuiApplication::clipboard()->clear();
    const auto check = [&](const Rule* begin, const Rule* end) {
      for (int selection = None; selection < SelectionCount; ++selection) {
        select(selection);
        for (const Rule* rule = begin; rule != end; ++rule)
          for (Wex::UINT id : rule->ids) {
            SCOPED_TRACE(testing::Message() << rule->name << ", command " << id << ", selection " << selection);
            Wex::CCmdUI ui(id);
            ui.DoUpdate(explorer, true);
            EXPECT_EQ(ui.IsEnabled(), rule->enabled[selection]);
          }
      }
    };
    check(std::begin(rules), std::end(rules));
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(last);
    explorer->AddPendingExceptionTask(aside, "Later");
    check(std::begin(pendingRules), std::end(pendingRules));
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

TEST_F(ServerInsideTaskExplorer, TheGridShowsTheTaskTableKeepsOtherTasksOutAndTheWalksSpeakOfTheTask) {
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(true);
    ASSERT_TRUE(explorer->GetGridView());
    CTaskSuperGridView* grid = CastToTaskSuperGridView(explorer->GetGridView()->GetSafeHwnd());
    // The task table's columns, with the task's own (the exception note, the task id); the batch table is another.
    CShellSettings& settings = GetShellSettings();
    EXPECT_EQ(&grid->GetColumns(), static_cast<CListColumns*>(settings.m_taskColumns.get()));
    EXPECT_NE(&grid->GetColumns(), static_cast<CListColumns*>(settings.m_batchColumns.get()));

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1);
    EXPECT_TRUE(grid->IsOperationAllowed(first.Get()));
    EXPECT_TRUE(grid->IsOperationAllowed(first->GetPages()->GetAt(0).Get()));
    EXPECT_FALSE(grid->IsOperationAllowed(other.Get()));
    EXPECT_FALSE(grid->IsOperationAllowed(other->GetPages()->GetAt(0).Get()));
    EXPECT_TRUE(grid->IsOperationAllowed(explorer->GetBatch()));

    // Dropped files and batch parts are taken; anything else is refused.
    const QString folder = QvTest::NewTempDir();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(folder + "/dropped.png"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(folder + "/dropped.png")});
    Wex::COleDataObject filesObject(&files);
    EXPECT_NE(grid->CanAcceptDrop(&filesObject), nullptr);
    QMimeData text;
    text.setText("dropped.png");
    Wex::COleDataObject textObject(&text);
    EXPECT_EQ(grid->CanAcceptDrop(&textObject), nullptr);

    // No document of the task has anything left to look at: the walks say so of the task, not of the batch.
    struct Walk {
      Wex::UINT command;
      const char* finished;
    };
    for (const Walk& w : {Walk{CBatchExplorerFrame::ID_NEXT_UNVERIFIED, "MSG_SH_TASK_DOCUMENT_UNCERTAIN_SEARCH_FINISHED"},
                          Walk{CBatchExplorerFrame::ID_PREVIOUS_RULE_ERROR,
                               "MSG_SH_TASK_DOCUMENT_RULE_ERROR_SEARCH_FINISHED"}}) {
      SCOPED_TRACE(w.finished);
      messages.Clear();
      explorer->SendMessage(Wex::WM_COMMAND, w.command);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText(w.finished));
    }
  }));
}

TEST_F(ServerInsideTaskExplorer, SetAsideDocumentsJoinLeaveAndAreReviewedThroughTheCommands) {
  CreateTask(300, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> d0 = documents->GetAt(0), d1 = documents->GetAt(1), d2 = documents->GetAt(2);
    const auto select = [&](Qel::CArray<Qel::CPtr<IDocument>> chosen) {
      thumbnails->ClearSelection();
      thumbnails->SelectObjects(chosen, {});
    };
    // Each pending exception task as "comment: document indexes".
    const auto pending = [&] {
      QStringList rows;
      for (const auto& entry : explorer->GetPendingExceptionTasks()) {
        QStringList members;
        for (int64_t id : entry->documents)
          for (int i = 0; i < documents->GetCount(); ++i)
            if (documents->GetAt(i)->GetId() == id) members << QString::number(i);
        rows << entry->comment.Q() + ": " + members.join(' ');
      }
      return rows;
    };
    const auto sendToExceptions = [&](const QString& comment) {
      QvTest::CModalAnswer answer("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* dialog) {
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
          if (child->property("ctrlId").toInt() == 2056) qobject_cast<QLineEdit*>(child)->setText(comment);
        }
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS);
      EXPECT_EQ(answer.Answered(), 1);
    };
    const auto enabled = [&](Wex::UINT id) { return Enabled(frame, id); };

    select({d0, d1});
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK)) << "nothing to join yet";
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS));
    sendToExceptions("Torn");
    select({d1, d2});
    sendToExceptions("Blurred");
    // Document 1 moved on; the first entry keeps document 0.
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 1 2"}));
    select({d1});
    sendToExceptions("Upside down");
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 2", "Upside down: 1"}));

    // Joining the entry the user picks: a document already there stays, one from another entry moves, and the
    // entry it leaves empty goes.
    select({d2, d1});
    EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK));
    {
      QStringList rows;
      QvTest::CModalAnswer answer("IDD_SH_ADD_TO_EXCEPTIONS", [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        list->setCurrentRow(1);
        dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(dialog))->UpdateControls();
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK);
      EXPECT_EQ(answer.Answered(), 1);
      EXPECT_EQ(rows, (QStringList{"Torn", "Blurred", "Upside down"}));
    }
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 2 1"}));

    // Taken back: only a selected document held by an entry lets the command run.
    select({d0});
    EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS);
    EXPECT_EQ(pending(), QStringList{"Blurred: 2 1"});
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS));
    EXPECT_TRUE(explorer->LookupDocumentValue(d0->GetId()).IsEmpty());

    // The review: one entry's comment changed, OK keeps it; a dropped entry frees its documents.
    select({d0});
    sendToExceptions("Stamp");
    for (bool drop : {false, true}) {
      SCOPED_TRACE(drop ? "dropped" : "renamed");
      QvTest::CModalAnswer answer("IDD_SH_VIEW_EXCEPTIONS_TASKS", [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        list->setCurrentRow(0);
        auto* window = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(dialog));
        window->UpdateControls();
        QvTest::CModalAnswer edit("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* nested) {
          for (QWidget* child : nested->findChildren<QWidget*>())
            if (child->property("ctrlId").toInt() == 2056) qobject_cast<QLineEdit*>(child)->setText("Blurred twice");
          for (QWidget* child : nested->findChildren<QWidget*>())
            if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
        });
        if (drop) messages.PushAnswer(Qel::IDYES);
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == (drop ? 40993 : 40994)) qobject_cast<QPushButton*>(child)->click();
        window->UpdateControls();
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS));
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS);
      EXPECT_EQ(answer.Answered(), 1);
      EXPECT_EQ(pending(), drop ? QStringList{"Stamp: 0"} : (QStringList{"Blurred twice: 2 1", "Stamp: 0"}));
    }
    EXPECT_TRUE(explorer->LookupDocumentValue(d1->GetId()).IsEmpty());
    // Nothing of this reached the server: the set-aside documents become tasks only when the task is handed over.
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
  }));
}

TEST_F(ServerInsideTaskExplorer, ASeniorCorrectorSetsThePriorityOfTheTasksSelectedDocumentsOnly) {
  static bool senior = [] {
    Admin().ExecScript(
        "CREATE ROLE taskx4_senior LOGIN PASSWORD 'taskx4_senior-pass' IN ROLE qv_senior_corrector, qv_operator;");
    return true;
  }();
  (void)senior;
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx4_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    first->SetPriority(1);
    other->SetPriority(2);
    last->SetPriority(3);
    thumbnails->SelectObjects({first, other, last}, {});
    // The command's mark, by value 0..4.
    const auto marks = [&] {
      QString text;
      for (Wex::UINT id = CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST;
           id <= CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST; ++id) {
        Wex::CCmdUI ui(id);
        ui.DoUpdate(explorer, true);
        EXPECT_TRUE(ui.IsEnabled()) << id;
        text += ui.GetCheck() ? 'x' : '-';
      }
      return text;
    };
    EXPECT_EQ(marks(), "-----") << "priorities 1 and 3: no value is every document's";
    frame.SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST);
    EXPECT_EQ(first->GetPriority(), 4);
    EXPECT_EQ(last->GetPriority(), 4);
    EXPECT_EQ(other->GetPriority(), 2) << "another task's document is not this station's to change";
    EXPECT_EQ(marks(), "----x");
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

TEST_F(ServerInsideTaskExplorer, ATaskWithNothingOfItsOwnIsNeitherOpenedEmptyNorSent) {
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    // The server names a batch this project does not have: the task goes back untouched, and the user is told.
    AddTask(300, "{987654}");
    const Qel::CPtr<IEnterpriseTask> unknown = frame.GetTaskManager()->ReceiveTask(frame.GetWorkspace(), 300, 0);
    ASSERT_TRUE(unknown);
    // Nothing shows the task, so the main window does not count it as opened: receiving stops there.
    EXPECT_EQ(frame.GetTasks().OpenTask(unknown.Get()), CMainFrameTasks::StopReceiving);
    EXPECT_EQ(frame.GetTasks().GetHeldTask(), nullptr);
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(
        messages.Records()[0].text,
        Qel::CError("ERR_EN_TASK_BATCH_UNREADABLE", {QString::number(unknown->GetId()), "987654"}).GetMessageText());

    // A task of no batch at all has nothing to work on.
    Admin().Exec("DELETE FROM qv_tasks");
    AddTask(300, "{}");
    messages.Clear();
    const Qel::CPtr<IEnterpriseTask> none = frame.GetTaskManager()->ReceiveTask(frame.GetWorkspace(), 300, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(frame.GetTasks().OpenTask(none.Get()), CMainFrameTasks::StopReceiving);
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TASK"));

    // A task over the batch whose documents all belong to no task opens, but is not sent on.
    Admin().Exec("DELETE FROM qv_tasks");
    AddTask(300);
    messages.Clear();
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CDocumentsIteratorNullFilter every;
    EXPECT_FALSE(explorer->FindDocument(true, &every, false, false, false, nullptr));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TASK"));
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
  }));
}

}  // namespace

// ---- The server stopped under a station that holds a task with a correction not yet written

namespace {

// Monday: three claims of the definition, each with its amount read uncertainly and no name yet.
// The exceptions queue comes first in this project's workflow; a senior corrector who works no assembly.
class ServerInsideTaskExplorerReach : public ServerInsideTaskExplorer {
protected:
  std::vector<int> Stages() const override { return {1000, 300, 400, 500}; }
};

// An exception task goes back into the workflow as far as assembly, the first stage another role works, and no
// further: the send dialog offers only that, and the furthest stage it offers is taken.
TEST_F(ServerInsideTaskExplorerReach, ASeniorCorrectorIsOfferedOnlyTheStagesTheServerTakesTheTaskTo) {
  static bool senior = [] {
    Admin().ExecScript("CREATE ROLE taskx4_senior LOGIN PASSWORD 'taskx4_senior-pass' IN ROLE qv_senior_corrector;");
    return true;
  }();
  (void)senior;
  CreateTask(1000, {0, 1}, "Torn");
  CTaskHandOverStages dialogs;
  dialogs.furthestOffered = true;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx4_senior", false, -1, [&](CMainFrame& frame) {
    ASSERT_TRUE(OpenNextTask(frame));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    EXPECT_EQ(dialogs.offered, (std::vector<int>{1000, 300}));
    EXPECT_EQ(Tasks(), QStringList{"300 waiting Over to verification"});
    EXPECT_EQ(Held(frame), -1);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

class ServerInsideOutage : public ServerInsideTaskExplorer {
protected:
  void Fill(IProject* local) override {
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section = dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Claim")).Get());
    ASSERT_TRUE(section);
    amountId = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
    nameId = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
    Qel::CArray<Qel::CPtr<IDocument>> claims;
    for (int i = 1; i <= 3; ++i) {
      Qel::CPtr<IDocument> claim =
          local->GetBatches()->GetAt(0)->GetDocuments()->AddNew(QStringLiteral("Claim %1").arg(i));
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "12O", FVT_Text, true, {95, 90, 20});
      claims.Add(claim);
    }
    MarkDocumentsRecognized(claims);
  }
  std::vector<int> Stages() const override { return {400, 500, 1000}; }
  void TearDown() override {
    // A test that failed half way must not leave the next ones without a server.
    if (stopped) QvServerTest::StartServer();
    ServerInsideTaskExplorer::TearDown();
  }
  void Stop() {
    ASSERT_EQ(QvServerTest::StopServer(), QString());
    stopped = true;
  }
  void Start() {
    ASSERT_EQ(QvServerTest::StartServer(), QString());
    stopped = false;
  }
  // What the server holds of the claim's field.
  QString Stored(const QString& claim, int64_t fieldId) {
    const QString schema = QStringLiteral("qv_project_%1")
                               .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
    const auto r = Admin().Exec(
        QStringLiteral("SELECT v.text FROM %1.qv_field_values v JOIN %1.qv_documents d ON d.id = v.document_id "
                       "WHERE d.name = $1 AND v.field_id = $2")
            .arg(schema)
            .toUtf8()
            .constData(),
        {claim, QString::number(fieldId)});
    return r.Rows() ? r.Text(0, 0) : QStringLiteral("(none)");
  }
  // Everything a person meets while the server is away: every menu of the bar opened, the idle pass that brings
  // the commands and the status bar up to date, and the whole window painted.
  static void Meet(CMainFrame& frame) {
    Wex::CMenuBar& bar = frame.GetMenuReBar().GetCurrentMenu();
    for (QMenu* menu : bar.GetQMenuBar()->findChildren<QMenu*>()) Q_EMIT menu->aboutToShow();
    Wex::RunIdleUpdate();
    frame.GetSafeHwnd()->repaint();
    (void)frame.GetSafeHwnd()->grab();
    QCoreApplication::processEvents();
  }
  // Opens the task's first claim as the user walks the claims in the thumbnails, and types a name into its form
  // without leaving the field.
  static void TypeNameIntoFirstClaim(CMainFrame& frame, CTaskExplorerFrame* explorer, const QString& typed) {
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    explorer->SwitchPagesView(false);
    ASSERT_TRUE(explorer->GetThumbnailView());
    explorer->SetActiveView(explorer->GetThumbnailView()->GetSafeHwnd());
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    ASSERT_EQ(explorer->GetOpenDocument(), first.Get());
    Meet(frame);
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    ASSERT_TRUE(pane && pane->GetFormView());
    IDocumentNode* nameField = first->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(1).Get();
    pane->GetFormView()->SetFocusToNodeControl(nameField, true);
    auto* field = dynamic_cast<CFieldControl*>(pane->GetFormView()->GetActiveControl());
    ASSERT_TRUE(field && field->GetWindow());
    QWidget* editor = field->GetWindow()->GetSafeHwnd();
    editor->setFocus();
    QTest::keyClicks(editor, typed);
    ASSERT_TRUE(pane->IsDocumentModified());
  }
  static Qel::CUnicodeString ConnectionPane(CMainFrame& frame) {
    Wex::RunIdleUpdate();
    CMainFrameStatusBar& bar = frame.GetStatusBarPane();
    return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_CONNECTION_PANE));
  }
  bool stopped = false;
  int64_t amountId = 0, nameId = 0;
};

// The validator types a name into the open claim's form and the server stops before it is written: going on to the
// next claim, the menus, the idle pass and painting meet the lost server without ending the program; the claim stays
// open with the typing, the station says once that it works offline, and once the server is back the next claim
// opens and the name is the server's, the task still the station's.
TEST_F(ServerInsideOutage, AValidatorsTypingWhenTheServerStopsIsKeptAndWrittenOnceItIsBack) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 3);
    const Qel::CPtr<IDocument> first = documents->GetAt(0), second = documents->GetAt(1);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    messages.Clear();

    Stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      Meet(frame);
      EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
      EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
      EXPECT_TRUE(pane->IsDocumentModified()) << "the typing is kept";
      EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"))
          << (messages.Records().empty() ? std::string() : messages.Records().front().text.Q().toStdString());
    }
    // Said once, in the program's words.
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    for (const QString& text : shown) {
      EXPECT_FALSE(text.contains("refused the request") || text.contains("()") || text.contains("libpq") ||
                   text.contains("server closed the connection") || text.contains("Connection refused") ||
                   text.contains("Is the server running"))
          << text.toStdString();
    }

    Start();
    messages.Clear();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), second.Get());
    Meet(frame);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// As a person goes on in the form: the typing leaves its field for the next one while the server is away, and again
// once it is back. The typing stays in its field until the server takes it, and then the server has it.
TEST_F(ServerInsideOutage, AValidatorsTypingLeftForTheNextFieldInTheOutageIsWrittenOnceTheServerIsBack) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    ASSERT_EQ(explorer->GetOpenDocument(), first.Get());
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    ASSERT_TRUE(pane && pane->GetFormView());
    frame.GetSafeHwnd()->show();
    CFormView* form = pane->GetFormView();
    const auto controlOf = [&](int index) -> CControl* {
      form->SetFocusToNodeControl(first->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(index).Get(),
                                  true);
      return form->GetActiveControl();
    };
    // The person clicks from field to field, as the mouse goes through the window library.
    const auto click = [&](CControl* control) {
      const Qel::CRect r = control->RectToWindow(form, control->GetRect());
      const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      // Whatever lies there takes the click: the field's own edit window over the active field.
      QWidget* view = form->GetSafeHwnd();
      QWidget* target = view->childAt(at) ? view->childAt(at) : view;
      QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view, at));
      Meet(frame);
    };
    CControl* const amount = controlOf(0);
    CControl* const name = controlOf(1);
    ASSERT_TRUE(amount && name && amount != name);
    click(name);
    ASSERT_EQ(form->GetActiveControl(), name);
    auto* field = dynamic_cast<CFieldControl*>(name);
    ASSERT_TRUE(field && field->GetWindow());
    QTest::keyClicks(field->GetWindow()->GetSafeHwnd(), "Anna");
    ASSERT_TRUE(pane->IsDocumentModified());
    messages.Clear();

    Stop();
    click(amount);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
    EXPECT_TRUE(pane->IsDocumentModified()) << "the typing is kept";
    EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
    EXPECT_EQ(form->GetActiveControl(), name) << "the typing the server did not take keeps its field";
    EXPECT_TRUE(field->IsModified()) << "the typing is still to be written";
    // Back into the field with the typing, and out again, while the server is still away.
    click(name);
    click(amount);
    Start();
    click(name);
    click(amount);
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
  }));
}

// The server stays away longer than the station's ticket lives: back, it has given the task to its queue again.
// The station says so once, lets the task's window go instead of showing typing as kept that the server refused,
// and whatever task it shows afterwards is one the server says it holds: the documents open, no refusal follows.
TEST_F(ServerInsideOutage, AValidatorWhoseTaskExpiredInTheOutageLetsItGoAndHoldsWhatItShowsNext) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", true, -1, [&](CMainFrame& frame) {
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_TRUE(explorer) << "the task came as the station opened";
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    messages.Clear();

    Stop();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    Start();
    // The ticket ran out while the server was away; the next station to ask sweeps it.
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second'");
    Admin().Exec("SELECT public.qv_sweep_tickets()");
    ASSERT_EQ(Tasks(), QStringList{"500 waiting"});
    messages.Clear();

    const QPointer<QWidget> gone = explorer->GetSafeHwnd();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.count(Qel::GetMessageText("ERR_EN_TASK_LOST").Q()), 1) << shown.join(" | ").toStdString();
    EXPECT_EQ(Stored("Claim 1", nameId), "(none)") << "nobody held the task: the typing was not written";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the lost task's window stays";

    // Receiving goes on: a task the window shows is one the server says the station holds.
    auto* next = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    if (next) {
      EXPECT_NE(Held(frame), -1);
      EXPECT_EQ(Tasks(), QStringList{"500 held"});
      messages.Clear();
      next->SwitchPagesView(false);
      next->SetActiveView(next->GetThumbnailView()->GetSafeHwnd());
      next->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      Meet(frame);
      EXPECT_NE(next->GetOpenDocument(), nullptr);
      for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    } else {
      EXPECT_EQ(Held(frame), -1);
    }
  }));
}

// Monday's three scanned claims, each with an amount read as "12O" whose letter the reader was unsure of: the
// verifier gets the letters as one group of character pictures and nothing else.
class ServerInsideOutageCharacters : public ServerInsideOutage {
protected:
  void Fill(IProject* local) override {
    ServerInsideTaskExplorer::Fill(local);
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section = dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Claim")).Get());
    ASSERT_TRUE(section);
    Qel::CPtr<ITemplateNode> amount = section->GetFields()->CreateNode(TNT_Text, "Amount");
    amountId = amount->GetId();
    Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(amount.Get());
    settings->SetGroupVerificationMode(1);
    settings->SetGroupVerificationCharset("0123456789O");
    settings->SetFieldVerificationMode(0);
    const Qel::CPtr<IBatchDocuments> documents = local->GetBatches()->GetAt(0)->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> claims;
    for (int d = 0; d < documents->GetCount(); ++d) {
      Qel::CPtr<IDocument> claim = documents->GetAt(d);
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "12O", FVT_Text, true, {95, 90, 20});
      // Read on the claim's page, a character every ten pixels.
      Qel::CPtr<IText> text =
          claim->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetTextObject();
      Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
      for (int i = 0; i < 3; ++i) {
        text->GetCharParams(i, params.Get());
        params->SetImageRect(Qel::CRect(20 + 10 * i, 20, 28 + 10 * i, 40));
        params->SetPageNumber(0);
        text->SetCharParams(i, 1, params.Get(), CPM_Geometry);
      }
      claims.Add(claim);
    }
    MarkDocumentsRecognized(claims);
  }
};

// The verifier corrects the letters of the task's last group, and the server stops before the run's end saves
// them: the run stays at the group with the corrections, the station says once that it works offline, and once the
// server is back the same move writes the corrections and completes the task.
TEST_F(ServerInsideOutageCharacters, AVerifiersLastCorrectionWhenTheServerStopsIsKeptAndWrittenOnceItIsBack) {
  AddTask(400);
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(
      ST_Verificator, "vera", true, -1,
      [&](CMainFrame& frame) {
        // The task came as the station opened.
        const qint64 task = Held(frame);
        ASSERT_NE(task, -1);
        CVerificationSession* session = frame.GetVerificationSession();
        ASSERT_NE(session, nullptr);
        IVerificationGroup* group = session->GetCurrentGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(GetVerificationGroupKind(group), VGK_Group);
        ASSERT_EQ(group->GetObjectCount(), 3) << "the unsure letter of each claim";
        QStringList claims;
        for (int i = 0; i < group->GetObjectCount(); ++i) {
          auto* letter = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
          ASSERT_TRUE(letter);
          ASSERT_EQ(letter->GetCharacter(), u'O');
          letter->SetCharacter(u'0');
          claims << letter->GetDocument()->GetName().Q();
        }
        ASSERT_TRUE(session->IsCurrentGroupVerified());
        Meet(frame);
        messages.Clear();

        Stop();
        for (int attempt = 0; attempt < 2; ++attempt) {
          SCOPED_TRACE(attempt);
          // The person moves past the last group: the run's end saves it.
          EXPECT_TRUE(session->GoToNeighbourGroup(true)) << "the run stays";
          QCoreApplication::processEvents();
          Meet(frame);
          ASSERT_EQ(frame.GetVerificationSession(), session) << "the run goes on";
          ASSERT_EQ(session->GetCurrentGroup(), group) << "at its last group";
          for (int i = 0; i < group->GetObjectCount(); ++i)
            EXPECT_EQ(dynamic_cast<IGroupVerificationObject*>(group->GetObject(i))->GetCharacter(), u'0');
          EXPECT_EQ(Held(frame), task);
          EXPECT_EQ(frame.GetVerificationMode(), MFM_GroupVerification);
          EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
        }
        // Said once, in the program's words.
        QStringList shown;
        for (const auto& record : messages.Records()) shown << record.text.Q();
        const QStringList words = QvServerTest::OutageWords(serverName);
        // Not an assertion: the server is started again below whatever was said.
        EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        for (const QString& text : shown) EXPECT_TRUE(words.contains(text)) << text.toStdString();

        Start();
        messages.Clear();
        EXPECT_FALSE(session->GoToNeighbourGroup(true)) << "the run's end";
        // The session ends once its own call has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Held(frame) != task; }, 10000));
        EXPECT_EQ(frame.GetVerificationSession(), nullptr);
        for (const QString& claim : claims) EXPECT_EQ(Stored(claim, amountId), "120") << claim.toStdString();
        EXPECT_EQ(Admin()
                      .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 500 AND ticket_id IS NULL",
                            {QString::number(task)})
                      .Int(0, 0),
                  1)
            << "completed, on to the next queue";
        EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
        for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
      },
      [](CWaitForTaskDlg& dialog) { dialog.CloseDialog(Qel::IDOK); }));
}

// A verifier station with automatic receiving on waits for a task in an empty queue, and the server stops and starts
// again under it: asked while the server is away, the wait says so itself and goes on waiting; asked only once the
// server is back, the connection the server ended is found dead and the request runs on a new one. Either way the
// first task put in the queue afterwards is taken and opened by the wait's next asking, without a click and without
// a message to close, and receiving stays on.
TEST_F(ServerInsideOutageCharacters, AWaitingVerifierTakesTheFirstTaskAfterAnOutageWithoutAClick) {
  struct Case {
    const char* name;
    bool askedWhileAway;
  };
  const QStringList words = QvServerTest::OutageWords(serverName);
  for (const Case& c : {Case{"asked while the server is away", true}, Case{"asked only once it is back", false}}) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    int waits = 0;
    QString saidWhileAway;
    EXPECT_TRUE(Run(
        ST_Verificator, "vera", true, -1,
        [&](CMainFrame& frame) {
          EXPECT_EQ(waits, 1);
          EXPECT_NE(Held(frame), -1) << "the task came";
          EXPECT_NE(frame.GetVerificationSession(), nullptr);
          EXPECT_EQ(Tasks(), QStringList{"400 held"});
          EXPECT_TRUE(frame.GetTasks().IsAutoTaskReceive());
          EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
        },
        [&](CWaitForTaskDlg& dialog) {
          // The station is closed once the task came; a wait after it ends the run.
          if (++waits > 1) {
            dialog.CloseDialog(Qel::IDCANCEL);
            return;
          }
          Stop();
          if (c.askedWhileAway) {
            dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
            EXPECT_EQ(dialog.m_task, nullptr);
            saidWhileAway = dialog.GetDlgItemText(CWaitForTaskDlg::IDC_TEXT).Q();
            dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
          }
          Start();
          AddTask(400);
          dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
          EXPECT_NE(dialog.m_task, nullptr) << "taken at the first asking after the outage";
        }));
    if (c.askedWhileAway) {
      EXPECT_TRUE(words.contains(saidWhileAway)) << saidWhileAway.toStdString();
    }
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }
}

// An idle validator in the queue lists through two outages: the lists read every few seconds and the user asks for
// them and for a task again and again. Each outage is told once, in the program's words; the status bar says offline
// while the server is away and online once a call reaches it again.
TEST_F(ServerInsideOutage, EachOutageIsToldOnceInTheProgramsWordsAndTheStatusBarFollowsTheServer) {
  AddTask(500);
  const int interval = CServerQueuesFrameBase::GetChangePollInterval();
  CServerQueuesFrameBase::SetChangePollInterval(20);
  struct CRestore {
    int interval;
    ~CRestore() { CServerQueuesFrameBase::SetChangePollInterval(interval); }
  } restore{interval};
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  const QStringList words = QvServerTest::OutageWords(serverName);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    ASSERT_TRUE(frame.IsQueuesWorkArea());
    Wex::CWindow* queues = frame.GetWorkAreaWindow();
    ASSERT_TRUE(queues);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    for (int outage = 1; outage <= 2; ++outage) {
      SCOPED_TRACE(outage);
      messages.Clear();
      Stop();
      // The lists' own asking meets the lost server by itself: the status bar says so before anyone asks.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return ConnectionPane(frame) == Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"); }, 20000));
      // The user asks again and again, and takes a task.
      for (int press = 0; press < 3; ++press) {
        queues->SendMessage(Wex::WM_COMMAND, CQueuesExplorerFrame::ID_REFRESH);
        frame.SendMessage(Wex::WM_COMMAND, CServerListView::ID_GET_TASK);
        Meet(frame);
        EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
      }
      EXPECT_EQ(frame.GetHeldTask(), nullptr);
      QStringList shown;
      for (const auto& record : messages.Records()) shown << record.text.Q();
      ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
      EXPECT_TRUE(words.contains(shown[0])) << shown[0].toStdString();

      messages.Clear();
      Start();
      queues->SendMessage(Wex::WM_COMMAND, CQueuesExplorerFrame::ID_REFRESH);
      EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
      for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    }
    EXPECT_EQ(Tasks(), QStringList{"500 waiting"});
  }));
}

// The server answers the station's reads of the documents slowly: a set-up connection holds their table until the
// station's read has waited longer than the station waits before it runs events (a fifth of a second).
class ServerInsideSlowServer : public ServerInsideOutage {
protected:
  class CSlowDocuments {
  public:
    explicit CSlowDocuments(const QString& projectName) {
      QString message;
      const bool connected = m_holder.Connect({QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                               QStringLiteral("qvserver"), qEnvironmentVariable("PGUSER"),
                                               qEnvironmentVariable("PGPASSWORD")},
                                              message) == Server::TPgConnectResult::Connected;
      EXPECT_TRUE(connected) << message.toStdString();
      if (!connected) return;
      const qint64 project = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {projectName}).Int(0, 0);
      m_holder.Exec("BEGIN");
      m_holder.Exec(QStringLiteral("LOCK TABLE qv_project_%1.qv_documents IN ACCESS EXCLUSIVE MODE")
                        .arg(project)
                        .toUtf8()
                        .constData());
      m_release = std::thread([this] {
        QElapsedTimer bound;
        bound.start();
        // The UI thread may run no events meanwhile: the table goes free from here.
        while (bound.elapsed() < 30000) {
          const auto waiting = m_holder.Exec(
              "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
              "clock_timestamp() - query_start > interval '400 milliseconds'");
          if (waiting.Int(0, 0) > 0) {
            m_waitedOn = true;
            break;
          }
          QThread::msleep(10);
        }
        m_holder.Exec("ROLLBACK");
      });
    }
    ~CSlowDocuments() {
      if (m_release.joinable()) m_release.join();
    }
    // Whether a read of the station waited for the table before it went free.
    bool WaitedOn() {
      if (m_release.joinable()) m_release.join();
      return m_waitedOn;
    }

  private:
    Server::CPgConnection m_holder;
    std::thread m_release;
    std::atomic<bool> m_waitedOn = false;
  };

  // The task's claims in the thumbnails of the task explorer, the whole window shown and painted.
  static CThumbnailView* ShowThumbnails(CMainFrame& frame, CTaskExplorerFrame* explorer) {
    explorer->SwitchPagesView(false);
    CThumbnailView* view = explorer->GetThumbnailView();
    if (!view) return nullptr;
    frame.GetSafeHwnd()->show();
    if (!QTest::qWaitForWindowExposed(frame.GetSafeHwnd())) return nullptr;
    Meet(frame);
    return view;
  }
};

// A paint that reads what it shows from the server waits for the answer without running the events that came
// meanwhile: one of them could paint the same window again under the painter still open, which Qt does not survive.
TEST_F(ServerInsideSlowServer, APaintWaitingForTheServerRunsNoEventsUnderItself) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CThumbnailView* view = ShowThumbnails(frame, explorer);
    ASSERT_TRUE(view);
    bool painting = false, ranUnderPaint = false;
    CSlowDocuments slow(name);
    QTimer::singleShot(0, [&] { ranUnderPaint = painting; });
    painting = true;
    view->GetSafeHwnd()->repaint();
    painting = false;
    EXPECT_TRUE(slow.WaitedOn()) << "the paint read from the server";
    EXPECT_FALSE(ranUnderPaint);
    Meet(frame);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// While the station waits for a slow answer its windows paint; what a paint would read meanwhile is refused, as the
// connection still waits. Nobody is told (the call that waits tells its own outcome), and the windows are painted
// again once the answer has come.
TEST_F(ServerInsideSlowServer, WhatAPaintCouldNotReadDuringAWaitIsPaintedAfterItAndNothingIsTold) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CThumbnailView* view = ShowThumbnails(frame, explorer);
    ASSERT_TRUE(view);
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    const int64_t task = first->GetTaskId();
    // The paints of the view during the wait, and the region those after it covered.
    struct CPaints : QObject {
      enum { Before, During, After } phase = Before;
      int before = 0, during = 0;
      QRegion after;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (phase == Before) ++before;
        if (phase == During) ++during;
        if (phase == After) after += static_cast<QPaintEvent*>(event)->region();
        return false;
      }
    } paints;
    view->GetSafeHwnd()->installEventFilter(&paints);
    // The view settles first: what its paints set going (the pictures made after a paint) is over.
    for (int quiet = 0, passes = 0; quiet < 3 && passes < 200; ++passes) {
      const int painted = paints.before;
      QCoreApplication::processEvents();
      Wex::RunIdleUpdate();
      quiet = paints.before == painted ? quiet + 1 : 0;
    }
    CSlowDocuments slow(name);
    view->GetSafeHwnd()->update();
    paints.phase = CPaints::During;
    EXPECT_EQ(first->GetTaskId(), task);
    paints.phase = CPaints::After;
    EXPECT_TRUE(slow.WaitedOn()) << "the read waited for the server";
    EXPECT_GE(paints.during, 1) << "the window painted while the station waited";
    const QRect whole = view->GetSafeHwnd()->rect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.after.contains(whole); }, 10000))
        << "the whole view painted again after the wait";
    view->GetSafeHwnd()->removeEventFilter(&paints);
    Meet(frame);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// The task went back to its queue while the station was not looking, and the station fills its menus while a slow
// server keeps it waiting: the idle passes that run during the wait leave the task's window alone (the menu's
// commands are still asking about it), and the first pass after the wait lets it go and says why, once.
TEST_F(ServerInsideSlowServer, ATaskLostWhileAMenuWaitsForTheServerLetsItsWindowGoOnceTheWaitIsOver) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", true, -1, [&](CMainFrame& frame) {
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_TRUE(explorer) << "the task came as the station opened";
    ASSERT_TRUE(ShowThumbnails(frame, explorer));
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second'");
    Admin().Exec("SELECT public.qv_sweep_tickets()");
    ASSERT_EQ(Tasks(), QStringList{"500 waiting"});
    messages.Clear();
    // Going on writes the typing, which the server refuses: the station learns that the task is lost.
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);

    bool filling = false, goneWhileFilling = false;
    const QPointer<QWidget> window = explorer->GetSafeHwnd();
    QObject::connect(window.data(), &QObject::destroyed, [&] { goneWhileFilling = filling; });
    {
      CSlowDocuments slow(name);
      filling = true;
      for (QMenu* menu : frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->findChildren<QMenu*>())
        Q_EMIT menu->aboutToShow();
      filling = false;
      EXPECT_TRUE(slow.WaitedOn()) << "the menus waited for the server";
    }
    EXPECT_FALSE(goneWhileFilling);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Wex::RunIdleUpdate();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        10000))
        << "the lost task's window stays";
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.count(Qel::GetMessageText("ERR_EN_TASK_LOST").Q()), 1) << shown.join(" | ").toStdString();
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
