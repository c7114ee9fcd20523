// The create-task dialog's user list from a real processing server: the users of the chosen stage's queue, the
// choice kept across stages that offer the same user, a task that waits for its user alone, and a server that stops
// answering while the dialog is open.

#include "Dialogs/Server/CreateTaskDlg.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Connection;
using QvServerTest::Inside;
using QvServerTest::ServerAddress;

namespace {

// Documents sent to a stage go to the first stage of the workflow offered, not aside to the exceptions, wherever the
// exceptions stand in the workflow: a confirming Enter puts no work where it waits for a person. The exceptions are
// chosen only when nothing else is offered; whole batches go to recognition.
TEST(CreateTaskDialog, TheStageChosenFirstIsTheFirstOneOfferedBesideTheExceptions) {
  struct Case {
    std::vector<int> stages;
    bool import;
    int chosen;
  };
  const Case cases[] = {{{1000, 300, 400}, false, 300},
                        {{200, 400, 1000}, false, 200},
                        {{500, 1000, 600}, false, 500},
                        {{1000}, false, 1000},
                        {{200, 400, 1000}, true, 200}};
  for (const Case& c : cases) {
    CCreateTaskDlg dialog("Send", nullptr, 0, "", c.import, c.stages, {}, 2);
    EXPECT_EQ(dialog.GetStage(), c.chosen) << c.stages.front() << " " << c.import;
  }
}

int64_t TaskUserId(const char* name) {
  return Admin().Exec("SELECT oid::bigint FROM pg_roles WHERE rolname = $1", {QString::fromLatin1(name)}).Int(0, 0);
}

// The rows of the user list: any user and this file's users (the cluster holds other tests' users too).
QStringList UserRows(const QComboBox* box) {
  QStringList rows;
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toLongLong() == -1 || box->itemText(i).startsWith(u"tu_")) rows << box->itemText(i);
  return rows;
}

// A project with queues at recognition, verification, validation and exceptions; a set-up user who sends work, two
// verifiers, a validator and a senior corrector, and a user of no working role.
class ServerInsideCreateTaskUsers : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    static const bool made = [] {
      Admin().ExecScript(
          "CREATE ROLE tu_setup LOGIN PASSWORD 'tu_setup-pass' IN ROLE qv_setup;"
          "CREATE ROLE tu_vera LOGIN PASSWORD 'tu_vera-pass' IN ROLE qv_verifier;"
          "CREATE ROLE tu_vince LOGIN PASSWORD 'tu_vince-pass' IN ROLE qv_verifier;"
          "CREATE ROLE tu_val LOGIN PASSWORD 'tu_val-pass' IN ROLE qv_validator;"
          "CREATE ROLE tu_sam LOGIN PASSWORD 'tu_sam-pass' IN ROLE qv_senior_corrector;"
          "CREATE ROLE tu_nobody LOGIN PASSWORD 'tu_nobody-pass';");
      return true;
    }();
    (void)made;
    // Only this test's backends are stopped.
    Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'tu_setup'");
    static int counter = 0;
    name = QStringLiteral("Task users %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Users", 0);
    address = local->UploadToServer(Connection(ServerAddress(), "tu_setup").Get(), name).Q();
    local->CloseProject();
    int position = 0;
    for (int stage : {200, 400, 500, 1000})
      Admin().Exec(
          "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects WHERE name = $1",
          {name, QString::number(stage), QString::number(++position)});
    // The project was made under the usual answer time: a loaded machine took longer than a second for its upload.
    Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(answerSeconds);
    connection = Connection(address, "tu_setup");
    manager = connection->GetTaskManager();
  }

  TQueueUsersSource Source() {
    return [this](int stage) { return manager->GetQueueUsers(nullptr, 0, stage); };
  }

  // How long the station waits for the server's answers.
  int answerSeconds = 60;
  QString name, address;
  Qel::CPtr<IServerConnection> connection;
  Qel::CPtr<IServerTaskManager> manager;
};

// The same, the station waiting a second for each answer: for a server that stops answering.
class ServerInsideCreateTaskUsersBriefly : public ServerInsideCreateTaskUsers {
protected:
  void SetUp() override {
    answerSeconds = 1;
    ServerInsideCreateTaskUsers::SetUp();
  }
};

}  // namespace

TEST_F(ServerInsideCreateTaskUsers, EachStageOffersTheUsersOfItsQueueAndKeepsAChoiceItOffersToo) {
  CCreateTaskDlg dialog("Send", nullptr, 0, "", false, {200, 400, 500, 1000}, Source());
  QComboBox* stage = dialog.StageBox();
  QComboBox* user = dialog.UserBox();
  struct Case {
    int stage;
    QStringList users;
  };
  const QString any = Qel::CMessage("MSG_SH_ANY_USER").Q();
  const Case cases[] = {
      {1000, {any, "tu_sam"}},
      {400, {any, "tu_sam", "tu_vera", "tu_vince"}},
      {500, {any, "tu_sam", "tu_val"}},
      {200, {any, "tu_setup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    stage->setCurrentIndex(stage->findData(c.stage));
    EXPECT_EQ(UserRows(user), c.users);
    EXPECT_TRUE(dialog.UserNote()->isHidden());
  }

  // tu_sam works verification and validation alike; tu_vera only verification.
  stage->setCurrentIndex(stage->findData(400));
  user->setCurrentIndex(user->findText("tu_sam"));
  stage->setCurrentIndex(stage->findData(500));
  EXPECT_EQ(user->currentText(), "tu_sam");
  EXPECT_EQ(dialog.GetUserId(), TaskUserId("tu_sam"));
  stage->setCurrentIndex(stage->findData(400));
  user->setCurrentIndex(user->findText("tu_vera"));
  stage->setCurrentIndex(stage->findData(500));
  EXPECT_EQ(user->currentText(), any) << "a user the stage does not offer falls back to any user";
  EXPECT_EQ(dialog.GetUserId(), -1);

  // The user goes with the task's other values: off for recognition and without a task.
  stage->setCurrentIndex(stage->findData(200));
  EXPECT_FALSE(user->isEnabled());
  stage->setCurrentIndex(stage->findData(400));
  EXPECT_TRUE(user->isEnabled());
  dialog.SendToQueueBox()->setChecked(false);
  EXPECT_FALSE(user->isEnabled());
}

TEST_F(ServerInsideCreateTaskUsers, ATaskForAUserWaitsForThatUserAndAUserTheQueueDoesNotOfferIsRefused) {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(connection.Get());
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
  Qel::CArray<Qel::CPtr<IDocument>> documents{batch->GetDocuments()->AddNew("One")};
  const auto assigned = [&](int64_t task) {
    return Admin()
        .Exec(
            "SELECT coalesce(u.rolname, '') FROM qv_tasks t LEFT JOIN pg_roles u ON u.oid = t.assigned_user "
            "WHERE t.id = $1",
            {QString::number(task)})
        .Text(0, 0);
  };
  Qel::CPtr<IEnterpriseTask> task =
      manager->CreateTask(workspace.Get(), 400, documents, "for Vera", nullptr, -1, 0, 0, TaskUserId("tu_vera"));
  ASSERT_TRUE(task);
  EXPECT_EQ(assigned(task->GetId()), "tu_vera");

  // Only Vera's station takes it; Vince's finds nothing waiting for him.
  Qel::CPtr<IServerConnection> vince = Connection(address, "tu_vince");
  EXPECT_FALSE(vince->GetTaskManager()->ReceiveTask(nullptr, 400, 0));
  Qel::CPtr<IServerConnection> vera = Connection(address, "tu_vera");
  Qel::CPtr<IEnterpriseTask> taken = vera->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetId(), task->GetId());

  try {
    manager->CreateTask(workspace.Get(), 400, documents, "", nullptr, -1, 0, 0, TaskUserId("tu_val"));
    ADD_FAILURE() << "a validator given a verification task";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_SERVER_USER_NOT_IN_QUEUE");
  }
  try {
    manager->CreateTask(workspace.Get(), 400, documents, "", nullptr, -1, 0, 0, TaskUserId("tu_nobody"));
    ADD_FAILURE() << "a user of no working role given a task";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_SERVER_USER_NOT_IN_QUEUE");
  }
  documents.RemoveAll();
  batch = nullptr;
  workspace->CloseProject();
}

TEST_F(ServerInsideCreateTaskUsersBriefly, AServerThatStopsAnsweringMidDialogLeavesAnyUserAndSaysWhy) {
  CCreateTaskDlg dialog("Send", nullptr, 0, "", false, {200, 400, 500, 1000}, Source());
  QComboBox* stage = dialog.StageBox();
  QComboBox* user = dialog.UserBox();
  stage->setCurrentIndex(stage->findData(400));
  ASSERT_EQ(UserRows(user).size(), 4);
  user->setCurrentIndex(user->findText("tu_vera"));

  std::vector<pid_t> backends;
  const auto r = Admin().Exec("SELECT pid FROM pg_stat_activity WHERE usename = 'tu_setup'");
  for (int i = 0; i < r.Rows(); ++i) backends.push_back(pid_t(r.Int(i, 0)));
  ASSERT_FALSE(backends.empty());
  for (pid_t pid : backends) kill(pid, SIGSTOP);
  // The window goes on running its events while the list waits for the server.
  bool inCall = false, answeredDuringCall = false;
  QTimer::singleShot(300, [&] { answeredDuringCall = inCall; });
  QElapsedTimer waited;
  waited.start();
  inCall = true;
  stage->setCurrentIndex(stage->findData(500));
  inCall = false;
  for (pid_t pid : backends) kill(pid, SIGCONT);
  EXPECT_TRUE(answeredDuringCall);
  EXPECT_LT(waited.elapsed(), 40000) << "given up after the answer time, not after the minute of the default one";
  EXPECT_EQ(user->count(), 1);
  EXPECT_EQ(user->itemText(0), Qel::CMessage("MSG_SH_ANY_USER").Q());
  EXPECT_FALSE(dialog.UserNote()->isHidden());
  EXPECT_EQ(dialog.UserNote()->text(),
            Qel::CError("ERR_EN_SERVER_NO_ANSWER", {connection->GetServerName(), "1"}).GetMessageText().Q());
  // Still usable: the other values can be chosen, and the task can go to any user.
  EXPECT_TRUE(user->isEnabled());
  dialog.PriorityBox()->setCurrentIndex(dialog.PriorityBox()->findData(3));
  EXPECT_EQ(dialog.GetPriority(), 3);
  EXPECT_EQ(dialog.GetUserId(), -1);

  // The server answers again: the next stage asks on a new connection.
  stage->setCurrentIndex(stage->findData(400));
  EXPECT_EQ(UserRows(user).size(), 4);
  EXPECT_TRUE(dialog.UserNote()->isHidden());
}

// What the dialog offers the server takes: the stages of the project's queues within the user's reach only (there is
// no exceptions queue here), and to an operator no priority above normal. Each stage offered at the highest priority
// offered becomes a task; a stage past the reach is refused.
TEST_F(ServerInsideCreateTaskUsers, TheDialogOffersOnlyStagesAndPrioritiesTheServerTakes) {
  QvServerTest::MakeLogins({{"tu_olga", "qv_operator"}});
  Admin().Exec("DELETE FROM qv_queues WHERE stage = 1000 AND project_id = (SELECT id FROM qv_projects WHERE name = $1)",
               {name});
  Qel::CPtr<IServerConnection> olga = Connection(address, "tu_olga");
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(olga.Get());
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
  Qel::CArray<Qel::CPtr<IDocument>> documents{batch->GetDocuments()->AddNew("One")};
  const Qel::CPtr<IServerTaskManager> operatorTasks = olga->GetTaskManager();
  // An operator's work goes on along the workflow as far as verification, which another role works.
  const std::vector<int> stages = StagesForNewWork(operatorTasks->GetQueues(workspace.Get()), false);
  for (bool import : {false, true}) {
    SCOPED_TRACE(import);
    CCreateTaskDlg dialog("Send", nullptr, 0, "", import, stages, {}, 2);
    std::vector<int> offered;
    for (int i = 0; i < dialog.StageBox()->count(); ++i) offered.push_back(dialog.StageBox()->itemData(i).toInt());
    EXPECT_EQ(offered, (std::vector<int>{200, 400}));
    // Recognition for whole batches; without an exceptions queue, the first stage for documents too.
    EXPECT_EQ(dialog.GetStage(), 200);
    QList<int> priorities;
    for (int i = 0; i < dialog.PriorityBox()->count(); ++i) priorities << dialog.PriorityBox()->itemData(i).toInt();
    EXPECT_EQ(priorities, (QList<int>{-1, 0, 1, 2}));
    if (import) continue;
    // A document lies in one open task at a time: each stage's task has a document of its own.
    for (int stage : offered) {
      SCOPED_TRACE(stage);
      const Qel::CArray<Qel::CPtr<IDocument>> own{batch->GetDocuments()->AddNew(QStringLiteral("At %1").arg(stage))};
      EXPECT_TRUE(operatorTasks->CreateTask(workspace.Get(), stage, own, "", nullptr, priorities.back(), 0, 0, -1));
    }
  }
  for (int stage : {500, 1000}) {
    try {
      operatorTasks->CreateTask(workspace.Get(), stage, documents, "", nullptr, -1, 0, 0, -1);
      ADD_FAILURE() << "a task past the operator's reach or at a stage without a queue";
    } catch (const Qel::CError&) {}
  }
  documents.RemoveAll();
  batch = nullptr;
  workspace->CloseProject();
}

}  // namespace QV_FILE_NS
