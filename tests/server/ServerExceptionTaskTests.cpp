// Exception tasks on a real processing server: listing the tasks that wait in the exceptions queue, adding
// documents to one, changing its comment and deleting it, who may do so; and the main frame's two commands over them
// with their real dialogs, also when the server stops answering while a dialog is open.

#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Services/MainFrameTasks.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ModalAnswer.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexDialog.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace QvServerTest {
// The tests run SQL through this connection to fill the queue table and to read task and document
// rows directly, so their expectations do not depend on the task managers under test.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Connection;
using QvServerTest::Inside;

namespace {

// Finds a control by the number kept in its "ctrlId" property, at whatever depth below the dialog.
// A widget without the property reads as 0, so 0 is no usable id here. With no match the result is
// null, which the callers have to handle.
QWidget* ExceptionControl(QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>())
    if (child->property("ctrlId").toInt() == id) return child;
  return nullptr;
}

// Presses a button the way a user could. A fatal assertion in here ends this helper but not its
// caller, so a script goes on with its next step after a failed press and the dialog may still be
// open.
void ExceptionClick(QWidget* dialog, int id) {
  auto* button = qobject_cast<QPushButton*>(ExceptionControl(dialog, id));
  ASSERT_NE(button, nullptr) << id;
  // The dialog enables its buttons in its update, as after the selection changed.
  auto* window = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(dialog));
  ASSERT_NE(window, nullptr);
  window->UpdateControls();
  // Qt ignores click() on a disabled button, so without this check a command that is not offered
  // would pass as a press that did nothing.
  ASSERT_TRUE(button->isEnabled()) << id;
  // The button's handler runs inside this call. A handler that opens a nested dialog or asks a
  // question does so before click() returns, so the answers have to be prepared beforehand.
  button->click();
}

// Reads the texts in list order. If the dialog has no such list the loop does not start and the
// result is empty, which then fails the caller's comparison.
QStringList ExceptionRows(QWidget* dialog) {
  QStringList rows;
  auto* list = qobject_cast<QListWidget*>(ExceptionControl(dialog, 2151));
  for (int i = 0; list && i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

void ExceptionSelect(QWidget* dialog, int row) {
  auto* list = qobject_cast<QListWidget*>(ExceptionControl(dialog, 2151));
  ASSERT_NE(list, nullptr);
  list->setCurrentRow(row);
}

// The main frame as far as its task commands lend it: work areas are a log, the two exception-task dialogs are the
// program's own.
class CExceptionTaskHost : public CMainFrameTasks::IHost {
public:
  // The test puts in the manager of the user it plays, and with it that user's rights on the
  // server.
  Qel::CPtr<IServerTaskManager> manager;
  // Calls are noted in the order they arrive, so a test can compare the sequence as well as the
  // set. Several overrides below append nothing, so their calls leave no trace here.
  QStringList log;

  Qel::CPtr<IServerTaskManager> GetTaskManager() override { return manager; }
  IProject* GetWorkspace() override { return nullptr; }
  // The comma operator appends to the log first and then yields true, so the command under test
  // sees the work area as shown.
  bool ShowEmptyWorkArea() override { return log << "empty", true; }
  bool ShowQueuesWorkArea() override { return log << "queues", true; }
  bool ShowQueueWorkArea(int stage) override { return log << QStringLiteral("queue %1").arg(stage), true; }
  bool IsQueuesWorkArea() override { return false; }
  bool ShowTaskWorkArea(IEnterpriseTask*) override { return log << "task explorer", true; }
  int StartVerificationTask(IEnterpriseTask*) override { return CMainFrameTasks::OpenedTask; }
  bool EndVerificationSession() override {
    log << "end session";
    return true;
  }
  void SetVerificationMode(int mode) override { log << QStringLiteral("mode %1").arg(mode); }
  bool WaitForTask(Qel::CPtr<IEnterpriseTask>&) override { return false; }
  bool AskSendComment(Qel::CUnicodeString&, const std::function<void(const Qel::CUnicodeString&)>&) override {
    return false;
  }
  bool ChooseExceptionTask(const std::vector<Qel::CUnicodeString>& comments, int& index) override {
    return ChooseExceptionTaskDialog(comments, nullptr, index);
  }
  bool ReviewExceptionTasks(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted) override {
    return ReviewExceptionTasksDialog(comments, deleted, nullptr);
  }
  void ShowAutoTaskReceiveNotice(const Qel::CUnicodeString&) override {}
  void RefreshServerSession() override {}
  void RefreshServerLists() override { log << "refresh"; }
  void RetitleSendCommand() override {}
  void FlashOnTaskArrival() override {}
  void QuitApplication() override {}
};

// A project with queues at verification and exceptions, two batches of documents (Monday: One, Two; Tuesday:
// Three), two exception tasks ("Torn page" over One, "Wrong batch" over Three) and a verification task over Two.
// Users: a set-up user who puts the work there, a verifier, a validator and an operator.
class ServerInsideExceptionTasks : public testing::Test {
protected:
  // Builds the project in two stages: an empty local project is uploaded and closed, then the
  // server copy gets its queues by SQL and its batches, documents and tasks through a set-up
  // user's connection. The queues are inserted before the first task is put in them.
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    // A new settings file for each test keeps the short answer time that the last test sets from
    // reaching another test.
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    QvServerTest::MakeLogins({{"xt_setup", "qv_setup"},
                              {"xt_vera", "qv_verifier"},
                              {"xt_val", "qv_validator"},
                              {"xt_op", "qv_operator"},
                              {"xt_sam", "qv_senior_corrector"}});
    // The counter lives across the tests of this fixture, so they get "Exception tasks 1",
    // "Exception tasks 2" and so on. The queries below find the project by this name and rely on
    // it being unique.
    static int counter = 0;
    name = QStringLiteral("Exception tasks %1").arg(++counter);
    const QString server = QvServerTest::ServerAddress();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Exceptions", 0);
    address = local->UploadToServer(Connection(server, "xt_setup").Get(), name).Q();
    local->CloseProject();
    // The increment runs once per stage, so stage 400 is given position 1 and stage 1000 position
    // 2.
    int position = 0;
    for (int stage : {400, 1000})
      Admin().Exec(
          "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects WHERE name = $1",
          {name, QString::number(stage), QString::number(++position)});
    projectId = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0);

    setup = Connection(address, "xt_setup");
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->OpenServerProject(setup.Get());
    monday = workspace->GetBatches()->AddNew("Monday");
    tuesday = workspace->GetBatches()->AddNew("Tuesday");
    one = monday->GetDocuments()->AddNew("One");
    two = monday->GetDocuments()->AddNew("Two");
    three = tuesday->GetDocuments()->AddNew("Three");
    // The tasks are created in the order torn, wrong, verification. Tasks() sorts by id, and the
    // expected lists in the tests are written in that same order.
    const Qel::CPtr<IServerTaskManager> putter = setup->GetTaskManager();
    torn = putter->CreateTask(workspace.Get(), 1000, {one}, "Torn page", nullptr, -1, 0, 0, -1)->GetId();
    wrong = putter->CreateTask(workspace.Get(), 1000, {three}, "Wrong batch", nullptr, -1, 0, 0, -1)->GetId();
    verification = putter->CreateTask(workspace.Get(), 400, {two}, "", nullptr, -1, 0, 0, -1)->GetId();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp has skipped the test, and then there is nothing
    // to close.
    if (!Inside()) return;
    // The documents and batches are let go before their project is closed, so no handle into it
    // outlives the close.
    one = two = three = nullptr;
    monday = tuesday = nullptr;
    if (workspace) workspace->CloseProject();
  }

  // Opens a further connection for the user and keeps it in the fixture, so that it lives as long
  // as the test uses the manager taken from it.
  Qel::CPtr<IServerTaskManager> Manager(const char* user) {
    connections.push_back(Connection(address, user));
    return connections.back()->GetTaskManager();
  }
  // Each task of the project: id, stage, state, batches (by name) and comment, in id order.
  QStringList Tasks() {
    QStringList rows;
    // The CASE looks at finished_at first, so a finished task reads "done" even if it still has a
    // ticket. The batch ids arrive as one text such as "3,4".
    const auto r = Admin().Exec(
        "SELECT t.id, t.stage, CASE WHEN t.finished_at IS NOT NULL THEN 'done' WHEN t.ticket_id IS NOT NULL "
        "THEN 'held' ELSE 'waiting' END, t.comment, array_to_string(t.batch_ids, ',') FROM qv_tasks t "
        "WHERE t.project_id = $1 ORDER BY t.id",
        {QString::number(projectId)});
    for (int i = 0; i < r.Rows(); ++i) {
      // Ids are turned into batch names. An id that is neither Monday's nor Tuesday's stays a
      // number, so a stray batch shows up in the comparison.
      QStringList batches;
      for (const QString& id : r.Text(i, 4).split(u',', Qt::SkipEmptyParts))
        batches << (id.toLongLong() == monday->GetId()    ? "Monday"
                    : id.toLongLong() == tuesday->GetId() ? "Tuesday"
                                                          : id);
      // The arguments go into one arg() call, so a percent sign in a comment is not taken for a
      // placeholder. Trimming drops the blank left by an empty comment, as in "verification 400
      // waiting [Monday]".
      rows << QStringLiteral("%1 %2 %3 [%4] %5")
                  .arg(TaskName(r.Int(i, 0)), r.Text(i, 1), r.Text(i, 2), batches.join(u','), r.Text(i, 3))
                  .trimmed();
    }
    return rows;
  }
  // The document's stage and task as the server project keeps them.
  QString Document(IDocument* document) {
    // A schema name cannot be a bound parameter in SQL, so the project's number is written into
    // the text while the document's id is passed as $1.
    const QByteArray sql =
        QStringLiteral("SELECT stage, task_id FROM qv_project_%1.qv_documents WHERE id = $1").arg(projectId).toUtf8();
    const auto r = Admin().Exec(sql.constData(), {QString::number(document->GetId())});
    return QStringLiteral("%1 %2").arg(r.Text(0, 0), TaskName(r.Int(0, 1)));
  }
  // Gives the fixture's three tasks readable names. Another value stays a number, which is how a
  // document without a task comes out as "1000 0".
  QString TaskName(int64_t id) const {
    if (id == torn) return "torn";
    if (id == wrong) return "wrong";
    if (id == verification) return "verification";
    return QString::number(id);
  }
  static QStringList Comments(const std::vector<CServerExceptionTask>& tasks) {
    QStringList comments;
    for (const auto& task : tasks) comments << task.Comment.Q();
    return comments;
  }
  // Runs the call and returns the key of the engine error it threw, or "none", so that a call that
  // should have been refused but went through fails the comparison. Exceptions of other types pass
  // on to the test.
  static QString ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Qel::CError& e) {
      return e.Key().Q();
    }
    return "none";
  }

  QString name, address;
  int64_t projectId = -1, torn = -1, wrong = -1, verification = -1;
  // Members are destroyed in reverse order of declaration, so the documents, batches and workspace
  // below go before the connections they were reached through.
  Qel::CPtr<IServerConnection> setup;
  std::vector<Qel::CPtr<IServerConnection>> connections;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> monday, tuesday;
  Qel::CPtr<IDocument> one, two, three;
};

}  // namespace

TEST_F(ServerInsideExceptionTasks, ExceptionTasksAreListedJoinedCommentedAndDeletedEachInOneTransaction) {
  const Qel::CPtr<IServerTaskManager> validator = Manager("xt_val");
  EXPECT_EQ(Comments(validator->GetExceptionTasks(nullptr)), QStringList({"Torn page", "Wrong batch"}));

  // Two joins the torn-page task and leaves the verification task; Three's batch joins its batches.
  validator->AddToExceptionTask(nullptr, torn, {two}, nullptr);
  EXPECT_EQ(Document(two.Get()), "1000 torn");
  validator->AddToExceptionTask(nullptr, torn, {three}, nullptr);
  EXPECT_EQ(Document(three.Get()), "1000 torn");
  // By now Three has left this task and it has no document of the fixture, yet it can still be
  // given a comment and be deleted.
  validator->SetExceptionTaskComment(nullptr, wrong, "Date smeared");
  EXPECT_EQ(Comments(validator->GetExceptionTasks(nullptr)), QStringList({"Torn page", "Date smeared"}));
  validator->DeleteExceptionTask(nullptr, wrong);
  // The torn-page task gained Tuesday from Three. The verification task keeps waiting with its
  // batch, although its document Two has gone to the other task.
  EXPECT_EQ(Tasks(),
            QStringList({"torn 1000 waiting [Monday,Tuesday] Torn page", "verification 400 waiting [Monday]"}));
  EXPECT_EQ(Document(one.Get()), "1000 torn");

  // A task a station holds is not listed, and like a deleted task or one of another stage it is not changed.
  // The exceptions queue is the senior corrector's to take from.
  const Qel::CPtr<IServerTaskManager> taker = Manager("xt_sam");
  // The torn-page task is the one left at stage 1000, so this call takes it, and the validator's
  // list is empty afterwards.
  ASSERT_TRUE(taker->ReceiveTask(nullptr, 1000, 0));
  EXPECT_TRUE(validator->GetExceptionTasks(nullptr).empty());
  struct Refused {
    const char* name;
    std::function<void()> call;
    const char* error;
  };
  const Qel::CPtr<IServerTaskManager> operatorManager = Manager("xt_op");
  // The calls capture by reference and run in the loop below. The operator's row names a task of
  // another stage on purpose: the expected error is the missing permission, so that refusal has to
  // come before the one about the task.
  const Refused refused[] = {
      {"held", [&] { validator->SetExceptionTaskComment(nullptr, torn, "x"); }, "ERR_EN_EXCEPTION_TASK_GONE"},
      {"deleted", [&] { validator->DeleteExceptionTask(nullptr, wrong); }, "ERR_EN_EXCEPTION_TASK_GONE"},
      {"another stage", [&] { validator->DeleteExceptionTask(nullptr, verification); }, "ERR_EN_EXCEPTION_TASK_GONE"},
      {"documents to a gone task", [&] { validator->AddToExceptionTask(nullptr, wrong, {one}, nullptr); },
       "ERR_EN_EXCEPTION_TASK_GONE"},
      {"an operator", [&] { operatorManager->DeleteExceptionTask(nullptr, verification); },
       "ERR_EN_SERVER_NOT_PERMITTED"},
  };
  for (const Refused& r : refused) EXPECT_EQ(ErrorOf(r.call), r.error) << r.name;
  EXPECT_EQ(Document(one.Get()), "1000 torn") << "a refused join moves no document";
  EXPECT_EQ(Tasks(), QStringList({"torn 1000 held [Monday,Tuesday] Torn page", "verification 400 waiting [Monday]"}));
}

TEST_F(ServerInsideExceptionTasks, TheHeldTaskJoinsTheExceptionTaskTheUserChoosesAndEndsThere) {
  CExceptionTaskHost host;
  host.manager = Manager("xt_vera");
  CMainFrameTasks tasks(host, true);
  const Qel::CPtr<IEnterpriseTask> held = host.manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  tasks.HoldTask(held.Get());

  struct Case {
    const char* name;
    int button;  // OK (1) with the second row chosen, or Cancel (2)
    QStringList tasks;
    QString two;
  };
  // The order matters, since both cases share one held task: Cancel leaves it held for the second
  // case, while OK finishes it.
  const Case cases[] = {
      {"cancelled: the task stays held",
       2,
       {"torn 1000 waiting [Monday] Torn page", "wrong 1000 waiting [Tuesday] Wrong batch",
        "verification 400 held [Monday]"},
       "400 verification"},
      {"OK: its documents and batches join the chosen task",
       1,
       {"torn 1000 waiting [Monday] Torn page", "wrong 1000 waiting [Monday,Tuesday] Wrong batch",
        "verification 400 done [Monday]"},
       "1000 wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.log.clear();
    QStringList rows;
    // The answer has to exist before the command runs, because the command opens the dialog and
    // returns once it is closed. The rows are copied out for checking after the dialog has gone.
    QvTest::CModalAnswer answer("IDD_SH_ADD_TO_EXCEPTIONS", [&](QWidget* dialog) {
      rows = ExceptionRows(dialog);
      // Row 1 is "Wrong batch". It is chosen in the cancelled case too, which shows that a
      // selection without OK moves nothing.
      ExceptionSelect(dialog, 1);
      ExceptionClick(dialog, c.button);
    });
    tasks.AddTaskToExceptionTask();
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(rows, QStringList({"Torn page", "Wrong batch"}));
    EXPECT_EQ(Tasks(), c.tasks);
    EXPECT_EQ(Document(two.Get()), c.two);
    EXPECT_EQ(tasks.GetHeldTask() != nullptr, c.button != 1);
    // After OK the host is asked for these steps in exactly this order. After Cancel it must not
    // have been asked for anything that it logs.
    EXPECT_EQ(host.log, c.button == 1 ? QStringList({"empty", "end session", "mode 0", "queues"}) : QStringList());
  }
}

TEST_F(ServerInsideExceptionTasks, TheReviewedTasksAreDeletedOrTakeTheirNewCommentsOnlyOnOk) {
  CExceptionTaskHost host;
  host.manager = Manager("xt_val");
  CMainFrameTasks tasks(host, false);
  QvTest::CScriptedMessages messages;
  // The same script runs first with Cancel and then with OK. It works on row 0 both times, so the
  // second pass depends on the first having left both tasks as they were.
  for (int button : {2, 1}) {
    SCOPED_TRACE(button);
    QvTest::CModalAnswer answer("IDD_SH_VIEW_EXCEPTIONS_TASKS", [&](QWidget* dialog) {
      // The torn-page task goes; the other's comment is edited.
      ExceptionSelect(dialog, 0);
      // The question comes up during the click on the next line, so its answer is queued first.
      messages.Handler().PushAnswer(Qel::IDYES);
      ExceptionClick(dialog, 40993);
      // With the torn-page row gone from the list, row 0 is now "Wrong batch", the task whose
      // comment is edited.
      ExceptionSelect(dialog, 0);
      QvTest::CModalAnswer edit("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* nested) {
        qobject_cast<QLineEdit*>(ExceptionControl(nested, 2056))->setText("Date smeared");
        ExceptionClick(nested, 1);
      });
      ExceptionClick(dialog, 40994);
      EXPECT_EQ(edit.Answered(), 1);
      ExceptionClick(dialog, button);
    });
    tasks.EditExceptionTasks();
    EXPECT_EQ(answer.Answered(), 1);
  }
  EXPECT_EQ(Tasks(), QStringList({"wrong 1000 waiting [Tuesday] Date smeared", "verification 400 waiting [Monday]"}));
  EXPECT_EQ(Document(one.Get()), "1000 0") << "the deleted task's document waits at the exceptions stage";
  // The log is not cleared between the passes, so a single "refresh" means that the cancelled one
  // did not refresh the lists.
  EXPECT_EQ(host.log, QStringList({"refresh"}));
}

TEST_F(ServerInsideExceptionTasks, AServerThatStopsAnsweringWhileTheReviewIsOpenChangesNothingAndSaysWhy) {
  // The reviewing station waits a second for an answer; the project was made and filled under the usual bound (a
  // loaded machine took longer than a second for one of those calls).
  Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(1);
  CExceptionTaskHost host;
  host.manager = Manager("xt_val");
  CMainFrameTasks tasks(host, false);
  QvTest::CScriptedMessages messages;
  // Plays the whole review, deletion and comment edit included, and calls beforeOk just before OK
  // is pressed. A caller can thus disturb the server after the dialog has been filled and before
  // the changes are sent.
  const auto review = [&](const std::function<void()>& beforeOk) {
    QvTest::CModalAnswer answer("IDD_SH_VIEW_EXCEPTIONS_TASKS", [&](QWidget* dialog) {
      ExceptionSelect(dialog, 0);
      messages.Handler().PushAnswer(Qel::IDYES);
      ExceptionClick(dialog, 40993);
      ExceptionSelect(dialog, 0);
      QvTest::CModalAnswer edit("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* nested) {
        qobject_cast<QLineEdit*>(ExceptionControl(nested, 2056))->setText("Date smeared");
        ExceptionClick(nested, 1);
      });
      ExceptionClick(dialog, 40994);
      beforeOk();
      ExceptionClick(dialog, 1);
    });
    tasks.EditExceptionTasks();
  };

  // The process ids are kept outside the script because the processes must be resumed after the
  // review has ended with an error.
  std::vector<pid_t> backends;
  bool inCall = false, answeredDuringCall = false;
  QElapsedTimer waited;
  const QString error = ErrorOf([&] {
    review([&] {
      // Picks out the server processes that serve the reviewing user. The administrator's own
      // process is not among them and can still answer queries.
      const auto r = Admin().Exec("SELECT pid FROM pg_stat_activity WHERE usename = 'xt_val'");
      for (int i = 0; i < r.Rows(); ++i) backends.push_back(pid_t(r.Int(i, 0)));
      // A stopped process keeps its socket open, so the client meets silence and not a closed
      // connection. The signal works because the server runs on the same machine as the test.
      for (pid_t pid : backends) kill(pid, SIGSTOP);
      // The timer is due after 300 ms, well within the one-second answer time. It fires during the
      // wait only if events are processed then, and inCall tells that apart from a firing after
      // the call has returned.
      QTimer::singleShot(300, [&] { answeredDuringCall = inCall; });
      inCall = true;
      waited.start();
    });
  });
  inCall = false;
  // The processes are resumed before the first assertion that could end the test, so a failure
  // does not leave them stopped.
  for (pid_t pid : backends) kill(pid, SIGCONT);
  ASSERT_FALSE(backends.empty());
  EXPECT_EQ(error, "ERR_EN_SERVER_NO_ANSWER");
  EXPECT_TRUE(answeredDuringCall) << "the window ran its events while the server was waited for";
  EXPECT_LT(waited.elapsed(), 40000) << "given up after the answer time, not after the minute of the default one";
  // The first change (the last task's comment) was not made, and the walk stopped there.
  EXPECT_EQ(Tasks(), QStringList({"torn 1000 waiting [Monday] Torn page", "wrong 1000 waiting [Tuesday] Wrong batch",
                                  "verification 400 waiting [Monday]"}));

  // The server answers again: the same review goes through on a new connection.
  review([] {});
  // Both changes are in place after one more review, so the failed attempt has left nothing behind
  // that blocks them.
  EXPECT_EQ(Tasks(), QStringList({"wrong 1000 waiting [Tuesday] Date smeared", "verification 400 waiting [Monday]"}));
}

}  // namespace QV_FILE_NS
