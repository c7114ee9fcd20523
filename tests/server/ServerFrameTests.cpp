// Server projects as the program reaches them: the server's project list and the user's roles there, and the
// validator's main window taking the role the server gives when it opens a project.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/StationType.h"
#include "Frame/WaitForTaskDlg.h"
#include "Explorer/DocumentIterators.h"
#include "Explorer/ProjectExplorerFrame.h"
#include "Explorer/TaskCommentBand.h"
#include "Explorer/TaskExplorerFrame.h"
#include "Explorer/ThumbnailView.h"
#include "Frame/ShellSettings.h"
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
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include "EngineResults.h"
#include "EngineVerification.h"
#include "Frame/MainFrameBars.h"
#include "Unsup/UnicodeTextFile.h"
#include "WexHtmlHelp.h"
#include "server/TaskReceiver.h"
#include <QFile>
#include <QImage>
#include <QTest>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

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
      Admin().ExecScript("CREATE ROLE vico LOGIN PASSWORD 'vico-pass' IN ROLE qv_validator;");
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
       {{1000, ""}},
       0,
       -1,
       {"1000 held"}},
      {"a listed receive queue is kept",
       ST_Validator,
       "vico",
       1000,
       {{300, ""}, {1000, ""}},
       1,
       1000,
       {"300 waiting", "1000 held"}},
      {"the verifier takes from the first queue the server lists",
       ST_Verificator,
       "vera",
       -1,
       {{1000, ""}, {300, ""}},
       1,
       300,
       {"1000 waiting", "300 held"}},
      {"tasks without items are completed on the way and the next one is asked for",
       ST_Validator,
       "vico",
       -1,
       {{300, "{}"}, {300, "{987654}"}, {300, ""}},
       2,
       -1,
       {"1000 waiting done", "1000 waiting done", "300 held"}},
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
  other->SetUserName("vera");
  other->SetPassword("vera-pass");
  ASSERT_TRUE(other->GetTaskManager()->ReceiveTask(nullptr, 300, 0));
  // Every request for a task renews the asking station's ticket once: the server counts the requests.
  Admin().ExecScript(
      "CREATE TABLE IF NOT EXISTS test_renewals (user_name name);"
      "CREATE OR REPLACE FUNCTION test_count_renewal() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
      "BEGIN INSERT INTO test_renewals VALUES (NEW.user_name); RETURN NEW; END $$;"
      "DROP TRIGGER IF EXISTS test_count_renewal ON qv_tickets;"
      "CREATE TRIGGER test_count_renewal AFTER UPDATE ON qv_tickets FOR EACH ROW EXECUTE FUNCTION "
      "test_count_renewal();");
  const auto requests = [] {
    return Admin().Exec("SELECT count(*) FROM test_renewals WHERE user_name = 'vico'").Int(0, 0);
  };
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    for (int queue : {-1, 300}) {
      SCOPED_TRACE(queue);
      frame.GetTasks().SetAutoReceiveQueueStage(queue);
      frame.GetTasks().ReceiveTask();  // the station's ticket comes with its first request
      Admin().Exec("DELETE FROM test_renewals");
      EXPECT_FALSE(frame.GetTasks().ReceiveTask());
      EXPECT_EQ(requests(), FormsController::CTaskReceiver::kMaxEmptyAttempts);
    }
    // Work pending only in another queue than the chosen one: one request.
    frame.GetTasks().SetAutoReceiveQueueStage(1000);
    Admin().Exec("DELETE FROM test_renewals");
    EXPECT_FALSE(frame.GetTasks().ReceiveTask());
    EXPECT_EQ(requests(), 1);
  }));
  EXPECT_EQ(Tasks(), QStringList{"300 held"});
  EXPECT_TRUE(messages.Records().empty());
  Admin().ExecScript("DROP TRIGGER test_count_renewal ON qv_tickets;");
}

TEST_F(ServerInsideMainWindow, TheVerifierWaitsForWorkUntilItComesOrTheUserStops) {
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
      if (c.taskArrives) AddTask(300);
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
    EXPECT_TRUE(shownText.contains(Qel::GetMessageText("MSG_SH_QUEUE_ANY").Q()) ||
                shownText.contains(QString::number(300)))
        << shownText.toStdString();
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
  const Case cases[] = {
      {"empty log, receiving by hand: completed, and the user is told",
       ST_Validator,
       "vico",
       false,
       "Monday",
       0,
       {"1000 waiting"},
       Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY").Q()},
      {"empty log, receiving automatically: completed silently",
       ST_Verificator,
       "vera",
       true,
       "Monday",
       0,
       {"1000 waiting"},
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
    QList<QUrl> opened;
    const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl& url) {
      opened << url;
      return true;
    });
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
    if (c.logAnswer) EXPECT_FALSE(autoAfter) << "a task given back with its log stops the receiving";
    ASSERT_EQ(opened.size(), c.logAnswer == Qel::IDYES ? 1 : 0);
    if (!opened.isEmpty()) {
      const QString file = opened.front().toLocalFile();
      EXPECT_TRUE(IsUnicodeTextFile(file));
      QFile log(file);
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      const QByteArray bytes = log.readAll();
      const QString text =
          QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
      EXPECT_EQ(text, Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", "Loose\\Scan 1").Q() + "\n");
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
            EXPECT_EQ(frame.GetVerificationHeading().GetText().Q(), "Claims\\Claim 1");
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
                          .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 1000 AND ticket_id IS NULL",
                                {QString::number(first)})
                          .Int(0, 0),
                      1)
                << "completed, on to the next queue";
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
          QTimer::singleShot(0, [&] {
            QWidget* dialog = Wex::CModalState::GetCurrentModalWindow();
            ASSERT_TRUE(dialog);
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
      Admin().ExecScript("CREATE ROLE taskx_vico2 LOGIN PASSWORD 'taskx-vico2-pass' IN ROLE qv_validator;");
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
    QTimer::singleShot(0, [&] {
      QWidget* dialog = Wex::CModalState::GetCurrentModalWindow();
      ASSERT_TRUE(dialog);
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
  bool ChooseTask(Wex::HWND, int64_t, bool, const std::vector<int>&, CTaskChoice& choice) override {
    captions << choice.caption.Q();
    initialComments << choice.comment.Q();
    if (stages.empty()) return false;
    choice.stage = stages.front();
    stages.erase(stages.begin());
    choice.comment = "Over to verification";
    choice.priority = 3;
    return true;
  }
  std::vector<int> stages;
  QStringList captions, initialComments;

private:
  IProjectExplorerDialogs* m_previous;
};

// Fills the next send dialog with the comment and presses OK; remembers its caption and the comment it started with.
void TaskHandOverAnswerSendDialog(const QString& comment, QString* caption, QString* initial) {
  QTimer::singleShot(0, [=] {
    QWidget* dialog = Wex::CModalState::GetCurrentModalWindow();
    ASSERT_TRUE(dialog);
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
    Admin().ExecScript("CREATE ROLE taskx2_senior LOGIN PASSWORD 'taskx2_senior-pass' IN ROLE qv_senior_corrector;");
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
    TaskHandOverAnswerSendDialog("Back after lunch", &caption, &initial);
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
    TaskHandOverAnswerSendDialog("Stamp missing", &caption, &initial);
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
      Wex::UINT id;
      bool enabled[SelectionCount];  // none, a document, a page, two documents, another task's document
    };
    const Rule rules[] = {
        {"verify", CBatchExplorerFrame::ID_VERIFY, {false, true, true, true, false}},
        {"recognise", CBatchExplorerFrame::ID_RECOGNIZE, {false, true, true, true, false}},
        {"analyse", CBatchExplorerFrame::ID_ANALYZE_FOREGROUND, {false, true, true, true, false}},
        {"set definition", CBatchExplorerFrame::ID_SET_DEFINITION, {false, true, true, true, false}},
        {"cut", Wex::ID_EDIT_CUT, {false, true, true, true, false}},
        {"copy", Wex::ID_EDIT_COPY, {false, true, true, true, false}},
        {"update definitions", CBatchExplorerFrame::ID_UPDATE_TO_LATEST, {false, true, false, true, false}},
        {"mark attachment pages", CBatchExplorerFrame::ID_MARK_ATTACHMENTS, {false, true, true, true, false}},
        {"send documents to exceptions", CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS,
         {false, true, false, true, false}},
        {"send the task on", CTaskExplorerFrame::ID_SEND_TASK_ON, {true, true, true, true, true}},
        {"postpone", CTaskExplorerFrame::ID_POSTPONE_TASK, {true, true, true, true, true}},
        {"cancel", CTaskExplorerFrame::ID_CANCEL_TASK, {true, true, true, true, true}},
        {"integrity", CTaskExplorerFrame::ID_CHECK_BATCH_INTEGRITY, {true, true, true, true, true}},
        {"comment band without a comment", CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND,
         {false, false, false, false, false}},
    };
    for (int selection = None; selection < SelectionCount; ++selection) {
      select(selection);
      for (const Rule& rule : rules) {
        SCOPED_TRACE(testing::Message() << rule.name << ", selection " << selection);
        Wex::CCmdUI ui(rule.id);
        ui.DoUpdate(explorer, true);
        EXPECT_EQ(ui.IsEnabled(), rule.enabled[selection]);
      }
    }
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

}  // namespace QV_FILE_NS
