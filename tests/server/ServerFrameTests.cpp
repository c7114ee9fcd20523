// Server projects as the program reaches them: the server's project list and the user's roles there, the validator's
// main window taking the role the server gives when it opens a project, the main window receiving tasks from the
// queues, and a verifier's verification tasks. The fixtures are in ServerFrameFixtures.h.

#include "ServerFrameFixtures.h"
#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Dialogs/Common/LogDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "ModalAnswer.h"
#include "WexDataTransfer.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "EngineResults.h"
#include "EngineVerification.h"
#include "EngineDocumentTree.h"
#include "WexHtmlHelp.h"
#include "server/TaskReceiver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <thread>
#include <QTest>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerFrameTest::Enabled;
using QvServerFrameTest::ServerInsideFrame;
using QvServerFrameTest::ServerInsideMainWindow;
using QvServerTest::Admin;

namespace {

constexpr Wex::UINT ID_QUEUES = 40987;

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

// ---- Receiving tasks in the program's main window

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
  // The station's ticket keeper renews the ticket on a session of its own (the one that listens for waiting tasks),
  // whatever the station asks: its renewals are no requests and are not counted.
  Admin().ExecScript(
      "CREATE TABLE IF NOT EXISTS test_renewals (user_name name);"
      "CREATE OR REPLACE FUNCTION test_count_renewal() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
      "BEGIN IF NOT 'qv_task_waiting' = ANY (ARRAY(SELECT pg_listening_channels())) THEN "
      "INSERT INTO test_renewals VALUES (NEW.user_name); END IF; NEW.expires := now() + interval '300 seconds'; "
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

}  // namespace QV_FILE_NS
