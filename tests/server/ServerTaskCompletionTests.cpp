// Completing a received task in the task explorer on a real processing server: what the check asks by the task's
// stage and by what its documents still have, the exceptions stage that lets no document go unassigned, and the
// commands' rules by station and role.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineResults.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/ServerListViews.h"
#include "../shell/MenuTestSupport.h"
#include "FrameBase/MainFrameBars.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/CommandHiding.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "Frame/WaitForTaskDlg.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/Keyring.h"
#include "ModalAnswer.h"
#include "TestSupport.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/FieldSuggestsView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"
#include "WexApp.h"
#include "BatchExport.h"
#include "BatchProcessing.h"
#include "ExportOptions.h"
#include "server/PgConnection.h"
#include "../e2e/E2eSupport.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "ServerInsideSupport.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;

namespace {

bool TaskCompletionInside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

Qel::CPtr<IServerConnection> TaskCompletionConnection(const QString& address, const QString& user) {
  auto connection =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName(user);
  connection->SetPassword(user + "-pass");
  return connection;
}

// A project whose batch Monday holds eight one-page documents, with queues at batch assembling, verification,
// validation, batch validation, export confirmation and the exceptions, in that order. Users: a set-up user who puts
// the work there, a validator, a senior corrector and a verifier, each of whom assembles batches too, and a verifier
// who only verifies.
class ServerInsideTaskCompletion : public testing::Test {
protected:
  void SetUp() override {
    if (!TaskCompletionInside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    if (!CKeyring::IsAvailable())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    RegisterEngineClasses();
    QvServerTest::MakeLogins({{"tcomp_setup", "qv_setup"},
                              {"tcomp_val", "qv_validator, qv_operator"},
                              {"tcomp_senior", "qv_senior_corrector, qv_operator"},
                              {"tcomp_vera", "qv_verifier, qv_operator"},
                              {"tcomp_verifier", "qv_verifier"}});
    AppTest::UseFreshSettings();
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "ShowAutoTaskReceiveConfirmationDialogs", true).Set(false);
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true).Set(false);

    static int counter = 0;
    name = QStringLiteral("Task completion %1").arg(++counter);
    const QString server = QvServerTest::ServerAddress();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Completion", 0);
    const Qel::CPtr<IBatch> monday = local->GetBatches()->AddNew("Monday");
    const QString folder = QvTest::NewTempDir();
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 8; ++i) {
      QImage image(200 + i, 150, QImage::Format_RGB32);
      image.fill(Qt::white);
      files.Add(QStringLiteral("%1/c%2.png").arg(folder).arg(i));
      image.save(files[i].Q());
    }
    monday->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    Fill(local.Get(), monday.Get());
    const Qel::CPtr<IServerConnection> setup = TaskCompletionConnection(server, "tcomp_setup");
    address = local->UploadToServer(setup.Get(), name).Q();
    local->CloseProject();
    serverName = setup->GetServerName();
    projectId = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0);
    int position = 0;
    for (int stage : {300, 400, 500, 600, 700, 1000})
      Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, $2, $3)",
                   {QString::number(projectId), QString::number(stage), QString::number(++position)});
  }
  void TearDown() override {
    if (!TaskCompletionInside() || !CKeyring::IsAvailable()) return;
    Admin().Exec("DELETE FROM qv_tickets");
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  }

  // More content of the project before it goes to the server.
  virtual void Fill(IProject*, IBatch*) {}

  // The set-up user puts a task at the stage over the documents of Monday with these indexes.
  void CreateTask(int stage, const std::vector<int>& indexes) {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const Qel::CPtr<IServerConnection> connection = TaskCompletionConnection(address, "tcomp_setup");
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatchDocuments> documents = setup->GetBatches()->GetAt(0)->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> chosen;
    for (int index : indexes) chosen.Add(documents->GetAt(index));
    ASSERT_TRUE(connection->GetTaskManager()->CreateTask(setup.Get(), stage, chosen, {}, nullptr, -1, 0, 0, -1));
    setup->CloseProject();
  }

  // What analysis, rule checking and recognition left on a document, as the engine stores it.
  struct CDocumentState {
    bool analysed = true;
    bool assemblingError = false;
    bool ruleError = false;
    int charsToVerify = 0;
  };
  void SetDocumentState(IDocument* document, const CDocumentState& state) {
    const QByteArray sql = QStringLiteral(
                               "UPDATE qv_project_%1.qv_documents SET is_analyzed = $1, rule_errors = $2, "
                               "verify_chars = $3, assembly_errors = $4 WHERE id = $5")
                               .arg(projectId)
                               .toUtf8();
    Admin().Exec(sql.constData(),
                 {state.analysed ? "1" : "0", state.ruleError ? "1" : "0", QString::number(state.charsToVerify),
                  state.assemblingError ? R"([{"kind":1,"page":0,"item":0,"text":"missing page"}])" : "[]",
                  QString::number(document->GetId())});
  }

  // Each task's stage, whether a station holds it and whether it is finished, in id order.
  QStringList Tasks() {
    QStringList rows;
    auto r = Admin().Exec(
        "SELECT stage, ticket_id IS NOT NULL, finished_at IS NOT NULL FROM qv_tasks WHERE project_id = $1 ORDER BY id",
        {QString::number(projectId)});
    for (int i = 0; i < r.Rows(); i++)
      rows << QStringLiteral("%1 %2%3").arg(r.Text(i, 0), r.Text(i, 1) == u"t" ? "held" : "waiting",
                                            r.Text(i, 2) == u"t" ? " done" : "");
    return rows;
  }

  // Starts the station logged in as the user and runs body once the project is open in the main window.
  bool Run(int station, const char* user, const std::function<void(CMainFrame&)>& body,
           std::function<void(CWaitForTaskDlg&)> waitForTask = {}) {
    SaveServerCredentials(serverName, user, QString::fromLatin1(user) + "-pass");
    AppTest::CStart start;
    start.waitForTask = std::move(waitForTask);
    start.commandLine = station == ST_Verificator ? "/Station:Verificator"
                        : station == ST_Setup     ? "/Station:Setup"
                                                  : "/Station:Validator";
    return AppTest::RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      if (!frame.OpenProjectByPath(address)) {
        ADD_FAILURE() << "the project did not open";
        return;
      }
      if (!Wex::WexIsQuitting()) body(frame);
    });
  }

  // Takes the waiting task of the stage into the main window as the take command does.
  static CTaskExplorerFrame* OpenTaskOfStage(CMainFrame& frame, int stage) {
    const Qel::CPtr<IEnterpriseTask> task = frame.GetTaskManager()->ReceiveTask(frame.GetWorkspace(), stage, 0);
    if (!task) return nullptr;
    frame.GetTasks().OpenTask(task.Get());
    return dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
  }

  QString name, address;
  qint64 projectId = 0;
  Qel::CUnicodeString serverName;
};

QString TaskCompletionText(const char* key) { return Qel::GetMessageText(key).Q(); }

// The error question as the user reads it, its kinds in the order given.
QString TaskCompletionErrors(std::initializer_list<const char*> kinds) {
  QStringList list;
  for (const char* kind : kinds) list << TaskCompletionText(kind);
  return Qel::CMessage("MSG_TASK_ERRORS_LIST_STR", Qel::CUnicodeString(list.join(", "))).Q();
}

TEST_F(ServerInsideTaskCompletion, TheCompletionCheckAsksByTheStageAndWhatTheTasksDocumentsStillHave) {
  // Two documents per stage: the first of each pair is "a", the second "b".
  CreateTask(300, {0, 1});
  CreateTask(500, {2, 3});
  CreateTask(600, {4, 5});
  CreateTask(1000, {6, 7});
  const QString unprocessed = TaskCompletionText("MSG_SH_CLOSE_TASK_WITH_UNPROCESSED_DOCS");
  const QString assembling = TaskCompletionErrors({"MSG_TASK_HAS_ASSEMBLING_ERROR"});
  struct Case {
    const char* name;
    int stage;
    CDocumentState a, b;
    bool setAsideB;            // b is held for a pending exception task
    std::vector<int> answers;  // to the questions, in order
    QStringList asked;
    bool answer;
  };
  const CDocumentState clean, waiting{false}, rule{true, false, true}, chars{true, false, false, 3},
      unassembled{true, true}, everything{true, true, true, 2}, waitingUnassembled{false, true};
  const QString ruleOnly = TaskCompletionErrors({"MSG_TASK_HAS_RULE_ERROR"});
  const QString all = TaskCompletionErrors(
      {"MSG_TASK_HAS_ASSEMBLING_ERROR", "MSG_TASK_HAS_RULE_ERROR", "MSG_TASK_HAS_NEED_VERIFICATION_CHARS"});
  const Case cases[] = {
      {"nothing left (analysed without a definition: processed): no question", 500, clean, clean, false, {}, {}, true},
      {"unprocessed, the user stays", 500, waiting, clean, false, {Qel::IDNO}, {unprocessed}, false},
      {"unprocessed, the user goes on", 500, clean, waiting, false, {Qel::IDYES}, {unprocessed}, true},
      {"only rule errors: no separator", 500, rule, clean, false, {Qel::IDNO}, {ruleOnly}, true},
      {"every kind, in order; Cancel stays", 500, unassembled, everything, false, {Qel::IDCANCEL}, {all}, false},
      {"kinds spread over two documents",
       500,
       CDocumentState{true, true},
       chars,
       false,
       {Qel::IDNO},
       {TaskCompletionErrors({"MSG_TASK_HAS_ASSEMBLING_ERROR", "MSG_TASK_HAS_NEED_VERIFICATION_CHARS"})},
       true},
      {"a document set aside is left to its exception task", 500, clean, everything, true, {}, {}, true},
      {"assembling: unprocessed, then the assembling question",
       300,
       waitingUnassembled,
       clean,
       false,
       {Qel::IDYES, Qel::IDNO},
       {unprocessed, assembling},
       true},
      {"assembling: rule errors and characters do not count", 300, rule, chars, false, {}, {}, true},
      {"batch validation asks nothing", 600, waiting, everything, false, {}, {}, true},
      {"the exceptions ask nothing", 1000, waiting, everything, false, {}, {}, true},
  };
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  // The senior corrector works every stage of the table, the exceptions among them.
  EXPECT_TRUE(Run(ST_Validator, "tcomp_senior", [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = nullptr;
    int stage = -1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.stage != stage) {
        if (explorer) frame.GetTaskManager()->ReturnTask(explorer->GetTask());
        explorer = OpenTaskOfStage(frame, stage = c.stage);
        ASSERT_TRUE(explorer);
      }
      Qel::CArray<Qel::CPtr<IDocument>> own;
      const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
      for (int i = 0; i < documents->GetCount(); ++i)
        if (explorer->IsTaskDocument(documents->GetAt(i).Get())) own.Add(documents->GetAt(i));
      ASSERT_EQ(own.GetSize(), 2);
      SetDocumentState(own[0].Get(), c.a);
      SetDocumentState(own[1].Get(), c.b);
      Qel::CArray<Qel::CPtr<IDocument>> aside;
      if (c.setAsideB) aside.Add(own[1]);
      explorer->AddPendingExceptionTask(aside, "Aside");
      messages.Clear();
      for (int answer : c.answers) messages.PushAnswer(answer);
      EXPECT_EQ(explorer->QueryCompleteTask(), c.answer);
      QStringList asked;
      for (const auto& record : messages.Records()) asked << record.text.Q();
      EXPECT_EQ(asked, c.asked);
      if (c.setAsideB) explorer->ReleaseDocumentFromPendingTask(own[1]->GetId());
    }
  }));
}

TEST_F(ServerInsideTaskCompletion, YesToTheErrorQuestionLeadsToTheDocumentWithErrorsAndKeepsTheTask) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "tcomp_val", [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenTaskOfStage(frame, 500);
    ASSERT_TRUE(explorer);
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    for (int i = 0; i < 3; ++i) SetDocumentState(documents->GetAt(i).Get(), {});
    SetDocumentState(documents->GetAt(1).Get(), {true, false, true});
    // The main window's Tasks menu offers the command while the task explorer holds the work area.
    Wex::CCmdUI offered(CTaskExplorerFrame::ID_COMPLETE_TASK);
    offered.DoUpdate(&frame, true);
    EXPECT_TRUE(offered.IsEnabled());
    messages.PushAnswer(Qel::IDYES);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_COMPLETE_TASK);
    // The document has no form to show its errors in: the walk says so in the task's own words.
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[0].text.Q(), TaskCompletionErrors({"MSG_TASK_HAS_RULE_ERROR"}));
    EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_TASK_DOCUMENT_ERROR_SEARCH_FINISHED"));
    EXPECT_EQ(explorer->GetOpenDocument(), documents->GetAt(1).Get());
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});

    // No: the task goes on to the next queue, and the main window back to the queues.
    messages.Clear();
    messages.PushAnswer(Qel::IDNO);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_COMPLETE_TASK);
    EXPECT_EQ(Tasks(), QStringList{"600 waiting"});
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(frame.GetTasks().GetHeldTask(), nullptr);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskCompletion, AnExceptionsTaskIsCompletedOnlyWhenEveryDocumentWentToAnExceptionTask) {
  CreateTask(1000, {0, 1});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "tcomp_senior", [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenTaskOfStage(frame, 1000);
    ASSERT_TRUE(explorer);
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> first, second;
    first.Add(documents->GetAt(0));
    second.Add(documents->GetAt(1));
    explorer->AddPendingExceptionTask(first, "Torn");
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_COMPLETE_TASK);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("ERR_SH_TASK_HAS_UNASSIGNED_DOCS"));
    EXPECT_EQ(Tasks(), QStringList{"1000 held"}) << "nothing made, nothing handed back";
    EXPECT_EQ(explorer->GetPendingExceptionTasks().size(), 1u);

    messages.Clear();
    explorer->AddPendingExceptionTask(second, "Blurred");
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_COMPLETE_TASK);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    // The last queue: the task is finished, and its documents wait in the two new exception tasks.
    EXPECT_EQ(Tasks(), (QStringList{"1000 waiting done", "1000 waiting", "1000 waiting"}));
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskCompletion, EveryTaskCommandIsOfferedByStationAndRole) {
  CreateTask(300, {0, 1});
  CreateTask(300, {2, 3});
  CreateTask(300, {4, 5});
  enum { Validator, SeniorCorrector, Verifier, UserCount };
  struct User {
    int station;
    const char* name;
  };
  const User users[UserCount] = {
      {ST_Validator, "tcomp_val"}, {ST_Validator, "tcomp_senior"}, {ST_Verificator, "tcomp_vera"}};
  struct Rule {
    const char* name;
    Wex::UINT id;
    bool offered[UserCount];  // enabled and not hidden, with a document of the task selected
  };
  const Rule rules[] = {
      {"complete the task", CTaskExplorerFrame::ID_COMPLETE_TASK, {true, true, false}},
      {"postpone", CTaskExplorerFrame::ID_POSTPONE_TASK, {true, true, false}},
      {"send the task on", CTaskExplorerFrame::ID_SEND_TASK_ON, {true, true, true}},
      {"send documents to exceptions", CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS, {true, true, false}},
      {"verify", CBatchExplorerFrame::ID_VERIFY, {true, true, true}},
      {"recognise", CBatchExplorerFrame::ID_RECOGNIZE, {true, true, true}},
      {"analyse", CBatchExplorerFrame::ID_ANALYZE, {true, true, true}},
      {"check rules (no definition)", CBatchExplorerFrame::ID_CHECK_RULES, {false, false, false}},
      {"assemble", CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS, {true, true, true}},
      {"update definitions", CBatchExplorerFrame::ID_UPDATE_TO_LATEST, {true, true, true}},
      {"set definition", CBatchExplorerFrame::ID_SET_DEFINITION, {true, true, true}},
      {"rotate page images", CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST, {true, true, true}},
      {"page resolution", CBatchExplorerFrame::ID_SET_RESOLUTION, {true, true, true}},
      {"save page images", CBatchExplorerFrame::ID_SAVE_PAGE_IMAGES, {true, true, true}},
      {"page properties of a bare page", CBatchExplorerFrame::ID_PAGE_PROPERTIES, {true, true, true}},
      {"document priority", CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST, {false, true, false}},
      {"batch priority", CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST, {false, true, false}},
      {"batch type", CBatchExplorerFrame::ID_CHANGE_BATCH_TYPE, {false, true, false}},
      {"next document error", CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR, {true, true, true}},
      {"next unassembled document", CBatchExplorerFrame::ID_NEXT_UNASSEMBLED, {true, true, true}},
      {"export", CBatchExplorerFrame::ID_EXPORT, {false, false, false}},
  };
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  for (int user = Validator; user < UserCount; ++user) {
    SCOPED_TRACE(users[user].name);
    EXPECT_TRUE(Run(users[user].station, users[user].name, [&](CMainFrame& frame) {
      CTaskExplorerFrame* explorer = OpenTaskOfStage(frame, 300);
      ASSERT_TRUE(explorer);
      explorer->SwitchPagesView(false);
      CThumbnailView* thumbnails = explorer->GetThumbnailView();
      ASSERT_TRUE(thumbnails);
      explorer->SetActiveView(thumbnails->GetSafeHwnd());
      const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
      for (int i = 0; i < documents->GetCount(); ++i)
        if (explorer->IsTaskDocument(documents->GetAt(i).Get())) {
          thumbnails->SelectObjects({documents->GetAt(i)}, {});
          break;
        }
      for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        Wex::CCmdUI ui(rule.id);
        ui.DoUpdate(explorer, true);
        EXPECT_EQ(ui.IsEnabled() && !IsShellCommandHidden(rule.id), rule.offered[user]);
      }
    }));
  }
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Monday also holds a claim whose amount was read "12O", its last character unsure.
class ServerInsideTaskCompletionFlow : public ServerInsideTaskCompletion {
protected:
  void Fill(IProject* local, IBatch* monday) override {
    const Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section);
    amount = section->GetChildNodes()->CreateNode(TNT_Text, "Amount")->GetId();
    const Qel::CPtr<IDocument> claim = monday->GetDocuments()->AddNew("Claim 1");
    claim->SetTemplate(definition.Get(), 0, 0);
    Qel::CArray<int> confidence;
    for (int c : {95, 90, 20}) confidence.Add(c);
    claim->SetFieldValue(amount, "12O", FVT_Text, true, confidence);
    MarkDocumentsRecognized({claim});
  }
  int64_t amount = 0;

  // The first program: an operator on the validation station completes the assembling task from the Tasks menu,
  // which sends the batch on to verification. The task's id.
  qint64 SendClaimToVerification() {
    CreateTask(300, {8});
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    qint64 taskId = -1;
    EXPECT_TRUE(Run(ST_Validator, "tcomp_val", [&](CMainFrame& frame) {
      CTaskExplorerFrame* explorer = OpenTaskOfStage(frame, 300);
      ASSERT_TRUE(explorer);
      taskId = explorer->GetTask()->GetId();
      ASSERT_TRUE(
          MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CTaskExplorerFrame::ID_COMPLETE_TASK));
      EXPECT_TRUE(frame.IsQueuesWorkArea());
    }));
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    EXPECT_EQ(Tasks(), QStringList{"400 waiting"});
    return taskId;
  }

  // The second program: the verification station, whose user only verifies, receives the task from its queue as it
  // opens the project, and its work area shows the verification. The unsure O becomes a zero by keyboard and the
  // rest is confirmed to the end, where the station shows its queues again (and, as it receives automatically,
  // waits once for a next task, which does not come). `received` runs as the task has opened.
  void VerifyByKeyboard(qint64 taskId, const std::function<void()>& received, int expectedWaits) {
    bool sawVerification = false;
    int waits = 0;
    const auto stopWaiting = [&](CWaitForTaskDlg& dialog) {
      ++waits;
      dialog.m_task = nullptr;
      dialog.CloseDialog(Qel::IDOK);
    };
    EXPECT_TRUE(Run(
        ST_Verificator, "tcomp_verifier",
        [&](CMainFrame& frame) {
          auto* verification = dynamic_cast<CVerificationFrame*>(frame.GetWorkAreaWindow());
          ASSERT_TRUE(verification) << "the received task opens its verification in the work area";
          sawVerification = true;
          ASSERT_TRUE(frame.GetHeldTask());
          EXPECT_EQ(frame.GetHeldTask()->GetId(), taskId);
          EXPECT_EQ(Tasks(), QStringList{"400 held"});
          received();
          QApplication::setActiveWindow(frame.GetSafeHwnd());
          const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << "the keyboard goes somewhere in the verification";
            ASSERT_TRUE(frame.GetSafeHwnd()->isAncestorOf(focus));
            QTest::keyClick(focus, k, modifiers);
          };
          CGroupVerificationView* group = verification->GetGroupView();
          if (group && group->GetSafeHwnd()->isVisible()) {
            EXPECT_EQ(frame.GetVerificationMode(), MFM_GroupVerification);
            key(Qt::Key_0);
          } else {
            EXPECT_EQ(frame.GetVerificationMode(), MFM_FieldVerification);
            key(Qt::Key_Right);
            key(Qt::Key_Right);
            key(Qt::Key_0);
          }
          for (int pressed = 0; frame.GetVerificationSession() && pressed < 20; ++pressed) {
            if (frame.GetVerificationMode() == MFM_GroupVerification)
              key(Qt::Key_Return, Qt::ControlModifier);
            else
              key(Qt::Key_Return);
            QCoreApplication::processEvents();
          }
          ASSERT_TRUE(QvTest::WaitUntil([&] { return frame.IsQueuesWorkArea(); }, 10000));
          EXPECT_EQ(frame.GetVerificationSession(), nullptr);
          EXPECT_EQ(frame.GetHeldTask(), nullptr);
          EXPECT_EQ(frame.GetVerificationMode(), MFM_Standard);
        },
        stopWaiting));
    EXPECT_EQ(waits, expectedWaits);
    EXPECT_TRUE(sawVerification);
  }
};

TEST_F(ServerInsideTaskCompletionFlow,
       AVerifierStationVerifiesTheReceivedTaskByKeyboardAndTheExportHoldsTheCorrection) {
  const qint64 taskId = SendClaimToVerification();
  // The claim went on with its task: it waits for verification now, not for batch assembling.
  const QByteArray stageOfClaim =
      QStringLiteral("SELECT stage FROM qv_project_%1.qv_documents WHERE task_id = $1").arg(projectId).toUtf8();
  EXPECT_EQ(Admin().Exec(stageOfClaim.constData(), {QString::number(taskId)}).Int(0, 0), 400);

  // The finished task goes on to the next queue.
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  VerifyByKeyboard(
      taskId, [] {}, 1);
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  EXPECT_EQ(Tasks(), QStringList{"500 waiting"});

  RegisterExportClasses();
  Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  setup->OpenServerProject(TaskCompletionConnection(address, "tcomp_setup").Get());
  const Qel::CPtr<IBatch> monday = setup->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> claims;
  claims.Add(monday->GetDocuments()->GetAt(8));
  std::vector<Export::CExportColumn> columns;
  Export::AppendDefinitionColumns(claims[0]->GetTemplate()->GetTemplateNodes().Get(), columns);
  const QString folder = QvTest::NewTempDir();
  const QStringList written = Export::ExportBatchData(*CreateFileExportOptions(), *monday, claims, columns, folder);
  setup->CloseProject();
  ASSERT_EQ(written.size(), 1);
  QFile file(written[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.read(1 << 20));
  EXPECT_TRUE(text.contains("120")) << text.toStdString();
  EXPECT_FALSE(text.contains("12O")) << text.toStdString();
}

// The server refuses the verifier's results: the person is told, and the task goes back to verification instead of
// carrying the unsure "12O" on to export as verified.
TEST_F(ServerInsideTaskCompletionFlow, AVerificationWhoseResultsTheServerRefusesGoesBackToItsQueueNotOnToExport) {
  const qint64 taskId = SendClaimToVerification();
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  const QString schema = QStringLiteral("qv_project_%1").arg(projectId);
  // Only the package's closing write is refused: each field's own write goes through, as on a server that fails
  // at the end.
  VerifyByKeyboard(
      taskId,
      [&] {
        Admin().ExecScript(
            QStringLiteral(
                "CREATE FUNCTION public.qv_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'the disk is full'; END$$; "
                "CREATE TRIGGER qv_test_refuse BEFORE UPDATE OF is_verified, verify_chars ON %1.qv_documents "
                "FOR EACH STATEMENT EXECUTE FUNCTION public.qv_test_refuse();")
                .arg(schema)
                .toUtf8());
      },
      0);
  Admin().ExecScript(QStringLiteral("DROP TRIGGER qv_test_refuse ON %1.qv_documents; "
                                    "DROP FUNCTION public.qv_test_refuse();")
                         .arg(schema)
                         .toUtf8());
  bool told = false;
  for (const auto& record : messages.Records()) told |= record.text.Q().contains("the disk is full");
  EXPECT_TRUE(told) << "the person hears why the results were not kept";
  EXPECT_EQ(Tasks(), QStringList{"400 waiting"});
  const QByteArray stageOfClaim =
      QStringLiteral("SELECT stage FROM %1.qv_documents WHERE task_id = $1").arg(schema).toUtf8();
  EXPECT_EQ(Admin().Exec(stageOfClaim.constData(), {QString::number(taskId)}).Int(0, 0), 400);
}

// A definition made of the delivery note form; the project reads every character Tesseract was not wholly sure of
// as uncertain.
class ServerInsideRecognitionRun : public ServerInsideTaskCompletion {
protected:
  void Fill(IProject* local, IBatch*) override {
    local->GetProjectProperties()->SetConfidenceThreshold(100);
    const Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Delivery note");
    std::vector<int64_t> fields;
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), QvTest::NewTempDir(), "Note", QvTest::DeliveryNote(),
                        &fields);
  }
  // Filled notes as files, as the Add Images dialog chooses them.
  static QStringList NoteFiles(int count = 3) {
    const QString folder = QvTest::NewTempDir();
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    QStringList files;
    for (int i = 0; i < count; ++i)
      files << QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(i), &QvTest::DeliveryNote(),
                                &fillings[size_t(i) % fillings.size()], {300, QPointF(1.0, 1.0), 0.0});
    return files;
  }
  // Each document's stage and its task's stage (none: 0), in the batch's order.
  QStringList DocumentStages(qint64 batchId) {
    const QByteArray sql = QStringLiteral(
                               "SELECT d.stage, coalesce(t.stage, 0), t.finished_at IS NOT NULL "
                               "FROM qv_project_%1.qv_documents d LEFT JOIN qv_tasks t ON t.id = d.task_id "
                               "WHERE d.batch_id = $1 ORDER BY d.position, d.id")
                               .arg(projectId)
                               .toUtf8();
    QStringList rows;
    auto r = Admin().Exec(sql.constData(), {QString::number(batchId)});
    for (int i = 0; i < r.Rows(); i++)
      rows << QStringLiteral("%1 in %2%3").arg(r.Text(i, 0), r.Text(i, 1), r.Text(i, 2) == u"t" ? " done" : "");
    return rows;
  }
};

// Add Images with three files on the set-up station, from the project explorer and again from the batch's
// explorer, recognised after adding: every document is recognised, and once verified each waits for export. The
// verifier's task over them then has nothing to ask and goes on with its documents to the next queue.
TEST_F(ServerInsideRecognitionRun, ThreeFilesAddedAreRecognisedVerifiedAndTheirTaskGoesOnWithThem) {
  E2eTest::CChosenFiles chosen;
  chosen.files = NoteFiles();
  IProjectExplorerDialogs* previous = SetProjectExplorerDialogs(&chosen);
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  qint64 batchId = -1;
  EXPECT_TRUE(Run(ST_Setup, "tcomp_setup", [&](CMainFrame& frame) {
    auto run = [&](Wex::UINT id) {
      Wex::CCmdUI ui(id);
      ui.DoUpdate(&frame, true);
      ASSERT_TRUE(ui.IsEnabled()) << id;
      EXPECT_TRUE(frame.OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
    };
    ASSERT_NE(dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    IProject* workspace = frame.GetWorkspace();
    run(CProjectExplorerFrame::ID_NEW_BATCH);
    const Qel::CPtr<IProjectBatches> batches = workspace->GetBatches();
    ASSERT_EQ(batches->GetCount(), 2);
    const Qel::CPtr<IBatch> batch = batches->GetAt(1);
    batchId = batch->GetId();
    run(CProjectExplorerFrame::ID_ADD_IMAGES);
    const Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 3);
    // One more from the batch's own explorer, where its add command ends.
    frame.OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(explorer->AddImages(NoteFiles(1), nullptr, nullptr, nullptr));
    ASSERT_EQ(documents->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const Qel::CPtr<IDocument> document = documents->GetAt(i);
      EXPECT_TRUE(document->GetTemplate());
      EXPECT_TRUE(document->IsRecognized());
      EXPECT_EQ(GetAwaitedStep(document.Get()), AS_Verification);
    }

    // The batch verified from its explorer, every uncertain character confirmed.
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    Qel::CArray<CTreeItem*> items;
    for (int i = 0; i < 4; ++i) {
      CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()),
                                                        documents->GetAt(i).Get(), true);
      ASSERT_NE(item, nullptr);
      items.Add(item);
    }
    grid->SelectItems(items);
    explorer->SetActiveView(grid->GetSafeHwnd());
    QvTest::CModalAnswer answer({}, [&](QWidget* modal) {
      auto* dialog = dynamic_cast<CVerificationDialog*>(Wex::CWindow::FromHandlePermanent(modal));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      for (int moves = 0; dialog->GetSession()->GetCurrentGroup() && moves < 1000; ++moves) {
        IVerificationGroup* group = dialog->GetSession()->GetCurrentGroup();
        for (int i = 0; i < group->GetObjectCount(); ++i)
          group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
        dialog->GetSession()->GoToNeighbourGroup(true);
      }
    });
    messages.Clear();
    frame.SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_VERIFY);
    ASSERT_FALSE(messages.Records().empty());
    EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_VERIFICATION_COMPLETE"));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(documents->GetAt(i)->IsVerified());
      EXPECT_EQ(GetAwaitedStep(documents->GetAt(i).Get()), AS_Export);
    }
  }));
  SetProjectExplorerDialogs(previous);
  ASSERT_GT(batchId, 0);

  // A verification task over the batch: completed by the verifier, it goes on to validation with its documents.
  {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const Qel::CPtr<IServerConnection> connection = TaskCompletionConnection(address, "tcomp_setup");
    setup->OpenServerProject(connection.Get());
    connection->GetTaskManager()->SendBatchToStage(setup->GetBatches()->GetAt(1).Get(), 400);
    setup->CloseProject();
  }
  EXPECT_EQ(DocumentStages(batchId), QStringList(4, "400 in 400"));
  const Qel::CPtr<IServerConnection> verifier = TaskCompletionConnection(address, "tcomp_vera");
  const Qel::CPtr<IEnterpriseTask> task = verifier->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(task);
  verifier->GetTaskManager()->CompleteTask(task.Get());
  EXPECT_EQ(DocumentStages(batchId), QStringList(4, "500 in 500"));
}

// Pages of a background recognition that reach the UI thread while an earlier page's store still waits for the
// server (a second connection holds the pages table) wait for their turn: every document is stored and recognised,
// and nothing is refused as busy.
TEST_F(ServerInsideRecognitionRun, PagesArrivingWhileAStoreWaitsForTheServerAreStoredInTheirTurn) {
  Recognition::InstallBatchProcessor();
  const auto noProcessor = qScopeGuard([] { SetBatchProcessor(nullptr); });
  Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  const Qel::CPtr<IServerConnection> connection = TaskCompletionConnection(address, "tcomp_setup");
  setup->OpenServerProject(connection.Get());
  const Qel::CPtr<IBatch> batch = setup->GetBatches()->AddNew("Held");
  Qel::CArray<Qel::CUnicodeString> files;
  for (const QString& file : NoteFiles()) files.Add(file);
  batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  const Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
  ASSERT_EQ(documents->GetCount(), 3);

  Server::CPgConnection holder;
  QString message;
  ASSERT_EQ(
      holder.Connect({QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), QStringLiteral("qvserver"),
                      qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")},
                     message),
      Server::TPgConnectResult::Connected)
      << message.toStdString();
  holder.Exec("BEGIN");
  holder.Exec(
      QStringLiteral("LOCK TABLE qv_project_%1.qv_pages IN EXCLUSIVE MODE").arg(projectId).toUtf8().constData());
  // The task's calls come to the UI thread as queued calls to the application: the fingerprints, each page, the
  // end. The first page's store waits for the table; once every other call has come meanwhile, the table goes free.
  struct CCalls : QObject {
    std::function<void()> allCame;
    int count = 0;
    bool eventFilter(QObject* receiver, QEvent* event) override {
      if (receiver == QCoreApplication::instance() && event->type() == QEvent::MetaCall && ++count == 5)
        QTimer::singleShot(0, QCoreApplication::instance(), allCame);
      return false;
    }
  } calls;
  bool released = false;
  calls.allCame = [&] {
    holder.Exec("ROLLBACK");
    released = true;
  };
  // What the import left queued goes first: only the task's calls are counted.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->installEventFilter(&calls);
  const Qel::CPtr<IBackgroundTask> task = batch->StartRecognitionTask({Qel::CPtr<IBatchItem>(batch.Get())}, 2, 0, 0);
  ASSERT_TRUE(task);
  EXPECT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 180000));
  QCoreApplication::instance()->removeEventFilter(&calls);
  if (!released) holder.Exec("ROLLBACK");
  EXPECT_TRUE(released) << "the calls came while the table was held";
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  for (const auto& m : messages) EXPECT_NE(m->GetType(), BTM_Error) << m->GetText().Q().toStdString();
  EXPECT_EQ(task->GetState(), BTS_Done);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(documents->GetAt(i)->IsRecognized());
    EXPECT_EQ(GetAwaitedStep(documents->GetAt(i).Get()), AS_Verification);
  }
  setup->CloseProject();
}

// The station's connections to the server are cut in the middle of a recognition run, once its first page is stored,
// in the foreground and as a background task: the run ends or goes on, and nothing falls over. A second run after it
// reads every page left.
TEST_F(ServerInsideRecognitionRun, AConnectionCutInTheMiddleOfARunEndsOrGoesOnAndASecondRunReadsWhatIsLeft) {
  Recognition::InstallBatchProcessor();
  const auto noProcessor = qScopeGuard([] { SetBatchProcessor(nullptr); });
  // From a thread of its own, which the UI thread waits for without running events: asked on the UI thread, the
  // server's answer is awaited running events, and the queued calls behind the one being delivered (the cut comes
  // in the middle of its delivery) would run before it: the task's end before its last page.
  const auto cut = [] {
    qint64 ended = 0;
    QString failure;
    std::thread([&] {
      try {
        ended = Admin()
                    .Exec(
                        "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
                        "WHERE usename = 'tcomp_setup'")
                    .Int(0, 0);
      } catch (const Server::CPgFailure& error) {
        failure = error.Message;
      }
    }).join();
    EXPECT_GE(ended, 1) << "the cut ended none of the station's connections " << failure.toStdString();
  };
  struct CCutAfterFirstPage : IBatchProcessCallback {
    bool IsAborted(Qel::IObject*) override { return false; }
    void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
    void OnRunStarted(Qel::IObject*) override {}
    void OnRunFinished(Qel::IObject*) override {}
    void OnItemFinished(Qel::IObject*) override {}
    void OnItemSkipped(Qel::IObject*) override {}
    void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
    void SetItemProgress(Qel::IObject*, int) override {
      if (!cutOnce) return;
      cutOnce();
      cutOnce = nullptr;
    }
    void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
    bool ReportError(Qel::IObject*, const Qel::CException& error) override {
      errors << error.GetMessageText().Q();
      return true;
    }
    int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&,
                    unsigned) override {
      return 0;
    }
    void SetUncancellableText(const Qel::CUnicodeString&) override {}
    std::function<void()> cutOnce;
    QStringList errors;
  };
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const Qel::CPtr<IServerConnection> connection = TaskCompletionConnection(address, "tcomp_setup");
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatch> batch = setup->GetBatches()->AddNew(background ? "Cut behind" : "Cut in front");
    Qel::CArray<Qel::CUnicodeString> files;
    for (const QString& file : NoteFiles(2)) files.Add(file);
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    const Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 2);
    if (background) {
      // The task's first page comes to the UI thread as a queued call to the application, after the fingerprints.
      struct CCalls : QObject {
        std::function<void()> cutOnce;
        int count = 0;
        bool eventFilter(QObject* receiver, QEvent* event) override {
          if (receiver == QCoreApplication::instance() && event->type() == QEvent::MetaCall && ++count == 2 && cutOnce)
            std::exchange(cutOnce, nullptr)();
          return false;
        }
      } calls;
      calls.cutOnce = cut;
      QCoreApplication::processEvents();
      QCoreApplication::instance()->installEventFilter(&calls);
      const Qel::CPtr<IBackgroundTask> task =
          batch->StartRecognitionTask({Qel::CPtr<IBatchItem>(batch.Get())}, 2, 0, 0);
      ASSERT_TRUE(task);
      EXPECT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 180000));
      QCoreApplication::instance()->removeEventFilter(&calls);
      EXPECT_FALSE(calls.cutOnce) << "cut in the middle";
    } else {
      CCutAfterFirstPage progress;
      progress.cutOnce = cut;
      try {
        batch->RecognizeItems({Qel::CPtr<IBatchItem>(batch.Get())}, 2, &progress, 0);
      } catch (const Qel::CException& error) {
        std::printf("run ended: %s\n", qPrintable(error.GetMessageText().Q()));
      }
      EXPECT_FALSE(progress.cutOnce) << "cut in the middle";
    }
    // A second run reads what the first left.
    CCutAfterFirstPage again;
    EXPECT_NO_THROW(batch->RecognizeItems({Qel::CPtr<IBatchItem>(batch.Get())}, 2, &again, 0));
    EXPECT_EQ(again.errors, QStringList());
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(documents->GetAt(i)->IsRecognized());
    }
    setup->CloseProject();
  }
}

// A batch sent again to the stage where its task already waits, as a whole or as its documents, stays in that one
// task; a batch whose task is open elsewhere gets no second one.
TEST_F(ServerInsideTaskCompletion, ABatchSentAgainToTheStageOfItsWaitingTaskStaysInThatTask) {
  Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  const Qel::CPtr<IServerConnection> connection = TaskCompletionConnection(address, "tcomp_setup");
  setup->OpenServerProject(connection.Get());
  const Qel::CPtr<IServerTaskManager> manager = connection->GetTaskManager();
  const Qel::CPtr<IBatch> monday = setup->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < monday->GetDocuments()->GetCount(); ++i) documents.Add(monday->GetDocuments()->GetAt(i));
  manager->SendBatchToStage(monday.Get(), kStageExceptions);
  EXPECT_EQ(Tasks(), QStringList{"1000 waiting"});
  const int64_t first = documents[0]->GetTaskId();
  manager->SendBatchToStage(monday.Get(), kStageExceptions);
  const Qel::CPtr<IEnterpriseTask> again = manager->CreateTask(setup.Get(), kStageExceptions, documents,
                                                               Qel::CUnicodeString("again"), nullptr, -1, 0, 0, -1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetId(), first);
  EXPECT_EQ(Tasks(), QStringList{"1000 waiting"});
  EXPECT_EQ(manager->GetExceptionTasks(setup.Get()).size(), 1u);
  for (const Qel::CPtr<IDocument>& document : documents) {
    EXPECT_EQ(document->GetTaskId(), first);
    EXPECT_EQ(document->GetStage(), kStageExceptions);
  }
  // Nor is it made a second task elsewhere while that one is open: its documents would leave the task that names
  // the batch, and a station would receive that task with nothing in it.
  try {
    manager->SendBatchToStage(monday.Get(), 400);
    ADD_FAILURE() << "sent into a second task";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key().Q(), QStringLiteral("ERR_EN_SERVER_WORK_IN_OPEN_TASK"));
  }
  EXPECT_EQ(Tasks(), QStringList{"1000 waiting"});
  for (const Qel::CPtr<IDocument>& document : documents) EXPECT_EQ(document->GetTaskId(), first);
  setup->CloseProject();
}

// The task explorer's commands as the validation station reaches them: its menu bar holds only Project, View, Tasks
// and Help, so the walks over the task's documents and the choice of grid or thumbnails come by key, the batch's
// priority from the batch's context menu, clearing a document's recognition from its context menu, and the set-aside
// for exceptions from the Tasks menu.
TEST_F(ServerInsideTaskCompletionFlow, EveryTaskExplorerCommandIsReachedByKeyOrMenuOnTheValidationStation) {
  CreateTask(500, {0, 1, 8});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "tcomp_senior", [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenTaskOfStage(frame, 500);
    ASSERT_TRUE(explorer);
    const Qel::CPtr<IBatch> monday(explorer->GetBatch());
    const Qel::CPtr<IBatchDocuments> documents = monday->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), second = documents->GetAt(1), claim = documents->GetAt(8);
    SetDocumentState(first.Get(), {});
    SetDocumentState(second.Get(), {true, false, true});
    // The claim's unsure character, as recognition counts it.
    Admin().Exec(QStringLiteral("UPDATE qv_project_%1.qv_documents SET uncertain_chars = 1 WHERE id = $1")
                     .arg(projectId)
                     .toUtf8()
                     .constData(),
                 {QString::number(claim->GetId())});
    explorer->SwitchPagesView(true);
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    const auto grid = [&] { return explorer->GetGridView(); };
    const auto focusGrid = [&] {
      if (!grid()) return false;
      // The main window active again, as after a dialog closed.
      QApplication::setActiveWindow(frame.GetSafeHwnd());
      explorer->SetActiveView(grid()->GetSafeHwnd());
      grid()->SetFocus();
      return true;
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_TRUE(focus && explorer->GetSafeHwnd()->isAncestorOf(focus)) << "the keyboard is in the task explorer";
      QTest::keyClick(focus, k, modifiers);
      QCoreApplication::processEvents();
    };
    // The row of the object in the grid clicked with the right button, and the item of the command chosen.
    const auto fromContextMenu = [&](Qel::IObject* object, Wex::UINT command) {
      if (!focusGrid()) return false;
      CObjectItem* root = CObjectItem::FromTreeItem(grid()->GetRootItem());
      CObjectItem* item =
          root && root->GetObject() == object ? root : CObjectItem::FindItemByObject(root, object, true);
      if (!item) return false;
      const int row = grid()->FindItemRow(item);
      QWidget* viewport = static_cast<QAbstractScrollArea*>(grid()->GetSafeHwnd())->viewport();
      // The batch itself has no row: its menu comes with a click on the grid's free space below the rows.
      QPoint at(8, viewport->height() - 4);
      if (row >= 0) {
        // Scrolled to, as the user would before clicking.
        grid()->EnsureVisible(row, false);
        Qel::CRect label;
        if (!grid()->GetItemRect(row, &label, Wex::LVIR_LABEL)) return false;
        at = viewport->mapFrom(grid()->GetSafeHwnd(), QPoint(label.left + 4, (label.top + label.bottom) / 2));
      }
      bool chosen = false;
      const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
        QList<QMenu*> menus{menu};
        while (!menus.isEmpty())
          for (QAction* action : menus.takeFirst()->actions()) {
            if (action->menu()) {
              Q_EMIT action->menu()->aboutToShow();
              menus << action->menu();
            } else if (Wex::GetActionCommand(action) == command) {
              if (!action->isEnabled() || !action->isVisible()) continue;
              chosen = true;
              return action;
            }
          }
        return nullptr;
      });
      QTest::mousePress(viewport, Qt::RightButton, {}, at);
      QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &request);
      QCoreApplication::processEvents();
      Wex::SetPopupMenuDriver(previous);
      return chosen;
    };

    // Keys, from the grid with the first document open.
    explorer->OpenDocument(first.Get(), nullptr);
    ASSERT_TRUE(focusGrid());
    struct KeyCase {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      std::function<bool()> done;
    };
    const KeyCase keys[] = {
        {"next document", Qt::Key_PageDown, Qt::ControlModifier,
         [&] { return explorer->GetOpenDocument() == second.Get(); }},
        {"previous document", Qt::Key_PageUp, Qt::ControlModifier,
         [&] { return explorer->GetOpenDocument() == first.Get(); }},
        {"next unverified place", Qt::Key_Down, Qt::AltModifier,
         [&] { return explorer->GetOpenDocument() == claim.Get(); }},
        {"back to the first", Qt::Key_PageUp, Qt::ControlModifier,
         [&] { return explorer->GetOpenDocument() == second.Get(); }},
        {"previous unverified place (round the end)", Qt::Key_Up, Qt::AltModifier,
         [&] { return explorer->GetOpenDocument() == claim.Get(); }},
        {"next rule error (round the end)", Qt::Key_F8, Qt::NoModifier,
         [&] { return explorer->GetOpenDocument() == second.Get(); }},
        {"previous rule error (the only one)", Qt::Key_F8, Qt::ShiftModifier,
         [&] { return explorer->GetOpenDocument() == second.Get(); }},
        // The claim's unsure character is an error of the document too.
        {"next document error", Qt::Key_F9, Qt::NoModifier, [&] { return explorer->GetOpenDocument() == claim.Get(); }},
        {"previous document error", Qt::Key_F9, Qt::ShiftModifier,
         [&] { return explorer->GetOpenDocument() == second.Get(); }},
    };
    for (const KeyCase& c : keys) {
      SCOPED_TRACE(c.name);
      // Questions of going round the end are answered yes.
      for (int i = 0; i < 4; ++i) messages.PushAnswer(Qel::IDYES);
      ASSERT_TRUE(focusGrid());
      key(c.key, c.modifiers);
      EXPECT_TRUE(c.done());
      messages.Clear();
    }

    // The batch's context menu: its priority.
    ASSERT_TRUE(fromContextMenu(monday.Get(), CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST + 3));
    EXPECT_EQ(monday->GetPriority(), 3);

    // The Tasks menu sets the selected document aside for the exceptions (the claim: a loose page is no document).
    ASSERT_TRUE(focusGrid());
    CObjectItem* item =
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid()->GetRootItem()), claim.Get(), true);
    ASSERT_TRUE(item);
    grid()->SelectItems({item});
    QvTest::CModalAnswer answer("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* dialog) {
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctrlId").toInt() == 2056) qobject_cast<QLineEdit*>(child)->setText("Torn");
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
    });
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(),
                                            CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS));
    EXPECT_EQ(answer.Answered(), 1);
    ASSERT_EQ(explorer->GetPendingExceptionTasks().size(), 1u);
    EXPECT_EQ(explorer->GetPendingExceptionTasks()[0]->comment.Q(), "Torn");

    // The document's context menu takes its recognition off (asked first); its definition stays.
    ASSERT_TRUE(claim->IsRecognized());
    messages.PushAnswer(Qel::IDYES);
    ASSERT_TRUE(fromContextMenu(claim.Get(), CBatchExplorerFrame::ID_CLEAR_RECOGNITION));
    EXPECT_FALSE(claim->IsRecognized());
    EXPECT_TRUE(claim->GetTemplate());
    messages.Clear();

    // The pages view by key: the thumbnails, then the grid again, each from the keys of the view it replaces.
    ASSERT_TRUE(focusGrid());
    key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(explorer->IsListMode());
    ASSERT_TRUE(explorer->GetThumbnailView());
    explorer->GetThumbnailView()->SetFocus();
    key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(explorer->IsListMode());
    EXPECT_TRUE(explorer->GetGridView()) << "the grid takes its place again";
  }));
}

// The verifier station's flow above on its own throw-away cluster, as the end-to-end run (label e2e) starts it.
TEST(ServerTaskFlowCluster, AReceivedTaskIsVerifiedCompletedAndExportedInAThrowAwayCluster) {
  if (TaskCompletionInside()) GTEST_SKIP() << "already inside the cluster";
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_SERVER_INSIDE"),
                                     QStringLiteral("ServerInsideTaskCompletionFlow.AVerifierStation*"), 600000,
                                     &exitCode, &out))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
  if (!QvTest::SkippedTests(out).isEmpty() && !HasFailure()) GTEST_SKIP() << out.toStdString();
}

}  // namespace

}  // namespace QV_FILE_NS
