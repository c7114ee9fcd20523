// The queues work area of a validator station on a real processing server, with other stations taking and returning
// tasks meanwhile: the queues list and its counts, a stage's task list with its next-task row, taking a task from
// either, tasks postponed by the user that come back at their time, and a task with nothing of this project in it.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/ServerListViews.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/SettingsPages/ProjectWorkflowPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Services/ObjectTexts.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/StationType.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"
#include "server/ServerProjectStore.h"
#include "ServerInsideSupport.h"

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <gtest/gtest.h>

#include <map>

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

// ---- what the lists write, without a server

TEST(QueueListTexts, TheEstimatedTaskCountTakesEveryTaskAndBatchAndATaskPerStartedTenDocuments) {
  struct Case {
    int tasks, batches, documents, estimated;
  };
  for (const Case& c : {Case{1, 2, 15, 5}, Case{0, 0, 0, 0}, Case{0, 0, 10, 1}, Case{0, 0, 11, 2}, Case{3, 0, -15, 2}})
    EXPECT_EQ(EstimateQueueTasks(c.tasks, c.batches, c.documents), c.estimated)
        << c.tasks << " " << c.batches << " " << c.documents;
}

TEST(QueueListTexts, NamesOfStagesPrioritiesAndTheNextTaskCounts) {
  EXPECT_EQ(GetQueueStageName(150).Q(), QStringLiteral("Rescan"));
  EXPECT_EQ(GetQueueStageName(250).Q(), QStringLiteral("250"));
  EXPECT_EQ(GetTaskPriorityName(7).Q(), QStringLiteral("7"));
  const QString batches = Qel::GetMessageText("MSG_SH_NUM_OF_BATCHES").Q();
  const QString documents = Qel::GetMessageText("MSG_SH_NUM_OF_DOCUMENTS").Q();
  const QString tasks = Qel::GetMessageText("MSG_SH_NUM_OF_TASKS").Q();
  struct Case {
    int batches, documents, tasks;
    QString text;
  };
  for (const Case& c : {Case{2, 0, 5, "2 " + batches + ", 5 " + tasks},
                        Case{1, 3, 1, "1 " + batches + ", 3 " + documents + ", 1 " + tasks}, Case{0, 0, 0, ""}})
    EXPECT_EQ(CTasksListView::FormatQueueCounts(c.batches, c.documents, c.tasks).Q(), c.text);
}

// ---- on the server

// The text of a list's cell by row item data and column id; "(no row)" when the list has no such row.
QString QueuesCell(CServerListView* list, Wex::LPARAM data, int columnId) {
  const int row = list->FindItemByData(data);
  if (row < 0) return QStringLiteral("(no row)");
  const int column = list->GetColumnData(columnId);
  return column < 0 ? QStringLiteral("(hidden)") : list->GetItemText(row, column).Q();
}

void QueuesSelect(CServerListView* list, Wex::LPARAM data) {
  for (int row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, Wex::LVIS_SELECTED);
  const int row = list->FindItemByData(data);
  ASSERT_GE(row, 0) << data;
  list->SetItemState(row, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  list->SetSelectionMark(row);
}

bool QueuesEnabled(Wex::CWindow* view, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  if (!view->OnCmdMsg(id, Wex::CN_UPDATE_COMMAND_UI, &ui)) return false;
  return ui.IsEnabled();
}

// The action of the command in the main window's menu bar and the menu that holds it; none when the bar has none.
std::pair<QMenu*, QAction*> MenuBarCommand(CMainFrame& main, Wex::UINT id) {
  for (QMenuBar* bar : main.GetSafeHwnd()->findChildren<QMenuBar*>())
    for (QAction* item : bar->actions())
      if (QMenu* menu = item->menu())
        for (QAction* action : menu->actions())
          if (!action->menu() && Wex::GetActionCommand(action) == id) return {menu, action};
  return {nullptr, nullptr};
}

class ServerInsideQueues : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    if (!CKeyring::IsAvailable())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    RegisterEngineClasses();
    QvServerTest::MakeLogins({{"queues_setup", "qv_setup"},
                              {"queues_sara", "qv_senior_corrector"},
                              {"queues_otto", "qv_senior_corrector"},
                              {"queues_olga", "qv_senior_corrector"},
                              {"queues_vera", "qv_verifier"}});
    AppTest::UseFreshSettings();
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true).Set(false);
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "ShowAutoTaskReceiveConfirmationDialogs", true).Set(false);
    // The lists ask the server often, so that a change of another station shows without a long wait.
    CServerQueuesFrameBase::SetChangePollInterval(50);

    static int counter = 0;
    name = QStringLiteral("Queues project %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Queues", 0);
    const Qel::CPtr<IBatch> monday = local->GetBatches()->AddNew("Monday");
    const QString folder = QvTest::NewTempDir();
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 6; ++i) {
      QImage image(300 + i, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      files.Add(QStringLiteral("%1/q%2.png").arg(folder).arg(i));
      image.save(files[i].Q());
    }
    monday->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    auto connection = Connection(ServerAddress(), "queues_setup");
    address = local->UploadToServer(connection.Get(), name).Q();
    serverName = connection->GetServerName();
    int position = 0;
    for (int stage : Stages())
      Admin().Exec(
          "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects WHERE name = $1",
          {name, QString::number(stage), QString::number(++position)});
  }
  void TearDown() override {
    CServerQueuesFrameBase::SetChangePollInterval(3000);
    if (!Inside() || !CKeyring::IsAvailable()) return;
    Admin().Exec("DELETE FROM qv_tickets");
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  }
  virtual std::vector<int> Stages() const { return {500, 600, 1000}; }
  // The set-up station puts a task at the stage over the documents of Monday with these indexes; answers its id.
  int64_t CreateTask(int stage, const std::vector<int>& indexes, int priority = -1, const QString& comment = {}) {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    auto connection = Connection(address, "queues_setup");
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatchDocuments> documents = setup->GetBatches()->GetAt(0)->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> chosen;
    for (int index : indexes) chosen.Add(documents->GetAt(index));
    const Qel::CPtr<IEnterpriseTask> task =
        connection->GetTaskManager()->CreateTask(setup.Get(), stage, chosen, comment, nullptr, priority, 0, 0, -1);
    setup->CloseProject();
    return task ? task->GetId() : -1;
  }
  // Each task's id, whether a station holds it and whether it is finished.
  QString TaskState(int64_t id) {
    auto r =
        Admin().Exec("SELECT stage, ticket_id IS NOT NULL, finished_at IS NOT NULL FROM qv_tasks WHERE id = $1::bigint",
                     {QString::number(id)});
    if (r.Rows() != 1) return QStringLiteral("gone");
    return QStringLiteral("%1 %2%3").arg(r.Text(0, 0), r.Text(0, 1) == u"t" ? "held" : "waiting",
                                         r.Text(0, 2) == u"t" ? " done" : "");
  }
  // Starts the validator station as the user with the project open, and runs body in its queues work area.
  bool Run(const char* user, const std::function<void(CMainFrame&, CQueuesExplorerFrame&)>& body) {
    SaveServerCredentials(serverName, user, QString::fromLatin1(user) + "-pass");
    AppTest::CStart start;
    start.commandLine = "/Station:Validator";
    return AppTest::RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      if (!frame.OpenProjectByPath(address)) {
        ADD_FAILURE() << "the project did not open";
        return;
      }
      auto* queues = dynamic_cast<CQueuesExplorerFrame*>(frame.GetWorkAreaWindow());
      if (!queues) {
        ADD_FAILURE() << "the work area shows no queues";
        return;
      }
      if (!Wex::WexIsQuitting()) body(frame, *queues);
    });
  }
  QString name, address;
  Qel::CUnicodeString serverName;
};

TEST_F(ServerInsideQueues, TheQueuesShowTheServersCountsAndFollowWhatOtherStationsTakeAndReturn) {
  const int64_t a = CreateTask(500, {0, 1}, 3);
  CreateTask(500, {2});
  const int64_t c = CreateTask(600, {3, 4, 5});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame&, CQueuesExplorerFrame& frame) {
    CQueuesListView* list = frame.GetQueuesView();
    ASSERT_TRUE(list);
    EXPECT_FALSE(frame.GetPostponedView()) << "no postponed tasks, no pane for them";
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemData(0), -1) << "the senior corrector's list begins with any queue";
    EXPECT_EQ(QueuesCell(list, -1, CQueuesListView::COL_STAGE), Qel::GetMessageText("MSG_SH_QUEUE_ANY").Q());
    const QString high = GetTaskPriorityName(3).Q(), lowest = GetTaskPriorityName(0).Q();
    struct Row {
      Wex::LPARAM stage;
      QString estimated, priority;
    };
    // The tasks a station can take at the stage, as the server's rows have them.
    const auto waiting = [&](Wex::LPARAM stage) {
      return Admin()
          .Exec(
              "SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 "
              "AND ($2::integer = -1 OR t.stage = $2::integer) AND t.ticket_id IS NULL AND t.finished_at IS NULL",
              {name, QString::number(stage)})
          .Text(0, 0);
    };
    const auto expectRows = [&](const std::vector<Row>& rows) {
      for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        QvTest::WaitUntil([&] { return QueuesCell(list, row.stage, CQueuesListView::COL_EST_TASKS) == row.estimated; },
                          10000);
        EXPECT_EQ(QueuesCell(list, row.stage, CQueuesListView::COL_EST_TASKS), row.estimated);
        EXPECT_EQ(QueuesCell(list, row.stage, CQueuesListView::COL_EST_TASKS), waiting(row.stage));
        EXPECT_EQ(QueuesCell(list, row.stage, CQueuesListView::COL_MAX_PRIORITY), row.priority);
      }
    };
    // 500: two tasks over three documents; 600: one task over three documents. A task is one task to the list
    // however many documents and batch entries it holds.
    expectRows({{500, "2", high}, {600, "1", lowest}, {1000, "0", ""}, {-1, "3", ""}});
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_ASSIGNED), "");

    // A second station takes the first task of 500 and gives it back; a third takes the task of 600 and
    // completes it, which finishes it: 600 ends the workflow, and the exceptions queue after it stands beside it.
    auto otto = Connection(address, "queues_otto");
    const Qel::CPtr<IServerTaskManager> ottoTasks = otto->GetTaskManager();
    const Qel::CPtr<IEnterpriseTask> taken = ottoTasks->ReceiveTask(nullptr, 500, 0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->GetId(), a);
    expectRows({{500, "1", lowest}, {-1, "2", ""}});
    ottoTasks->ReturnTask(taken.Get());
    expectRows({{500, "2", high}, {-1, "3", ""}});
    auto olga = Connection(address, "queues_olga");
    const Qel::CPtr<IEnterpriseTask> third = olga->GetTaskManager()->ReceiveTask(nullptr, 600, 0);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetId(), c);
    expectRows({{600, "0", ""}, {-1, "2", ""}});
    olga->GetTaskManager()->CompleteTask(third.Get());
    expectRows({{600, "0", ""}, {1000, "0", ""}, {-1, "2", ""}});
  }));
  EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
}

// Every batch of the project is Normal. A task put at a stage without a priority of its own takes its batch's, and a
// task postponed to later is none a station can take now: its higher priority is not the queue's highest.
TEST_F(ServerInsideQueues, TheHighestPriorityIsThatOfTheTasksAStationCanTakeAndATaskWithoutOneTakesItsBatchs) {
  const QString schema =
      QStringLiteral("qv_project_%1").arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
  Admin().Exec(QStringLiteral("UPDATE %1.qv_batches SET priority = 2").arg(schema).toUtf8().constData());
  const int64_t automatic = CreateTask(500, {0, 1});
  const int64_t later = CreateTask(500, {2}, 4);
  EXPECT_EQ(Admin().Exec("SELECT priority FROM qv_tasks WHERE id = $1", {QString::number(automatic)}).Int(0, 0), 2);
  Admin().Exec("UPDATE qv_tasks SET postponed_until = now() + interval '1 hour' WHERE id = $1",
               {QString::number(later)});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame&, CQueuesExplorerFrame& frame) {
    CQueuesListView* list = frame.GetQueuesView();
    ASSERT_TRUE(list);
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_EST_TASKS), "1");
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_MAX_PRIORITY), GetTaskPriorityName(2).Q());
    // Its time comes: now it is the highest.
    Admin().Exec("UPDATE qv_tasks SET postponed_until = now() - interval '1 second' WHERE id = $1",
                 {QString::number(later)});
    frame.OnRefresh();
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_EST_TASKS), "2");
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_MAX_PRIORITY), GetTaskPriorityName(4).Q());
  }));
  EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
}

// The project's queues as a station reads them.
std::vector<int> QueueStages(IServerTaskManager& tasks) {
  std::vector<int> stages;
  for (const Qel::CPtr<IEnterpriseQueue>& queue : tasks.GetQueues(nullptr)) stages.push_back(queue->GetStage());
  return stages;
}

// The set-up station sets the project's workflow on its workflow page: the page shows the queues the server has; a
// stage that still holds an open task may not leave (the page says which and stays, nothing changes); the stages
// ticked then are what the server has, in the workflow's order, and what a second station reads. The server takes a
// workflow from set-up users and administrators alone, and a sound one only.
TEST_F(ServerInsideQueues, TheWorkflowSetOnTheSetUpStationsPageIsTheServersAndWhatAnotherStationReads) {
  RegisterSettingsPages();
  const int64_t open = CreateTask(500, {0});
  const Qel::CPtr<IServerTaskManager> second = Connection(address, "queues_sara")->GetTaskManager();
  SaveServerCredentials(serverName, "queues_setup", "queues_setup-pass");
  QvTest::CScriptedMessages messages;
  AppTest::CStart start;
  start.commandLine = "/Station:Setup";
  bool ran = false;
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(frame->OpenProjectByPath(address));
    // The export settings of a server project propose a folder relative to whoever exports, never this user's home.
    const auto data = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
    EXPECT_EQ(ExportSettings::DefaultLayoutFolder(*data), Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME").Q());
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(frame->GetWorkspace())}, false, nullptr);
    CProjectWorkflowPage* page = nullptr;
    int index = -1;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* found = dynamic_cast<CProjectWorkflowPage*>(sheet.GetSettingsPage(i))) {
        page = found;
        index = i;
      }
    ASSERT_TRUE(page);
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(index));
    const auto ticked = [&](Wex::UINT id) { return page->IsDlgButtonChecked(id) == Wex::BST_CHECKED; };
    // Validation, and batch validation as the batch check: the server's queues, whatever the record said.
    EXPECT_FALSE(ticked(CProjectWorkflowPage::IDC_STAGE_FIRST));
    EXPECT_FALSE(ticked(CProjectWorkflowPage::IDC_STAGE_FIRST + 1));
    EXPECT_TRUE(ticked(CProjectWorkflowPage::IDC_STAGE_FIRST + 2));
    EXPECT_FALSE(ticked(CProjectWorkflowPage::IDC_STAGE_FIRST + 3));
    EXPECT_TRUE(ticked(CProjectWorkflowPage::IDC_BATCH_CHECK_STAGE));

    // Validation left out while its task waits: refused, said with the stage's name.
    page->CheckDlgButton(CProjectWorkflowPage::IDC_STAGE_FIRST + 2, Wex::BST_UNCHECKED);
    page->CheckDlgButton(CProjectWorkflowPage::IDC_STAGE_FIRST + 1, Wex::BST_CHECKED);
    page->SetModified(true);
    EXPECT_FALSE(sheet.ApplyChanges());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text,
              Qel::CError("ERR_EN_WORKFLOW_STAGE_HAS_TASKS", {GetQueueStageName(500), "1"}).GetMessageText());
    EXPECT_EQ(QueueStages(*second), (std::vector<int>{500, 600, 1000}));

    // Kept, with verification before it.
    messages.Handler().Clear();
    page->CheckDlgButton(CProjectWorkflowPage::IDC_STAGE_FIRST + 2, Wex::BST_CHECKED);
    page->SetModified(true);
    EXPECT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    ran = true;
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(QueueStages(*second), (std::vector<int>{200, 400, 500, 600, 800, 1000}));
  EXPECT_EQ(TaskState(open), "500 waiting");

  // The server is the guard: not for a validator, and no workflow it could not run.
  try {
    second->SetWorkflow(nullptr, {200, 800, 1000});
    ADD_FAILURE() << "a senior corrector set the workflow";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_NOT_PERMITTED"));
  }
  const Qel::CPtr<IServerTaskManager> setup = Connection(address, "queues_setup")->GetTaskManager();
  for (const std::vector<int32_t>& wrong :
       std::vector<std::vector<int32_t>>{{}, {200, 800}, {200, 200, 1000}, {250, 1000}, {200, 800, 1000, 150}}) {
    SCOPED_TRACE(wrong.size());
    EXPECT_THROW(setup->SetWorkflow(nullptr, wrong), Qel::CError);
  }
  EXPECT_EQ(QueueStages(*second), (std::vector<int>{200, 400, 500, 600, 800, 1000}));
  // Finished tasks of a stage left out stay, under the exceptions.
  Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE id = $1", {QString::number(open)});
  setup->SetWorkflow(nullptr, {200, 800, 1000});
  EXPECT_EQ(QueueStages(*second), (std::vector<int>{200, 800, 1000}));
  EXPECT_EQ(TaskState(open), "1000 waiting done");
}

TEST_F(ServerInsideQueues, ARefreshKeepsTheSelectionByStageAndTheLastStageIsSelectedAtTheNextStart) {
  CreateTask(600, {0});
  Qel::CSetup<int>("Shell\\QueuesListView", "LastStage", -1).Set(600);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame&, CQueuesExplorerFrame& frame) {
    CQueuesListView* list = frame.GetQueuesView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetSelectedStage(), 600);
    QueuesSelect(list, 1000);
    frame.OnRefresh();
    EXPECT_EQ(list->GetSelectedStage(), 1000);
  }));
  EXPECT_EQ(Qel::CSetup<int>("Shell\\QueuesListView", "LastStage", -1).Get(), 1000) << "kept when the list went";
  // A stage the server no longer offers: the first row is selected.
  Qel::CSetup<int>("Shell\\QueuesListView", "LastStage", -1).Set(777);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame&, CQueuesExplorerFrame& frame) {
    EXPECT_EQ(frame.GetQueuesView()->GetSelectedStage(), -1);
    EXPECT_EQ(frame.GetQueuesView()->GetNextItem(-1, Wex::LVNI_SELECTED), 0);
  }));
}

TEST_F(ServerInsideQueues, AStagesTaskListKeepsItsNextTaskRowFirstTakesTheChosenTaskAndClosesToTheQueues) {
  const int64_t a = CreateTask(500, {0, 1}, 3, "first");
  const int64_t b = CreateTask(500, {2}, -1, "second");
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
    CQueuesListView* queues = frame.GetQueuesView();
    QueuesSelect(queues, 500);
    ASSERT_TRUE(QueuesEnabled(queues, CQueuesListView::ID_OPEN_QUEUE));
    queues->SendMessage(Wex::WM_COMMAND, CQueuesListView::ID_OPEN_QUEUE);
    auto* queue = dynamic_cast<CQueueExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->GetStage(), 500);
    EXPECT_EQ(main.GetQueueStage(), 500);
    CTasksListView* tasks = queue->GetTasksView();
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->GetWindowText().Q(),
              Qel::GetMessageText("MSG_SH_STAGE_CAPTION").Q().arg(GetQueueStageName(500).Q()));
    ASSERT_EQ(tasks->GetItemCount(), 3);
    const QString next =
        Qel::GetMessageText("MSG_SH_AUTOTASK").Q() + " (" + CTasksListView::FormatQueueCounts(0, 0, 2).Q() + ")";
    EXPECT_EQ(QueuesCell(tasks, -1, CTasksListView::COL_COMMENT), next);
    EXPECT_EQ(tasks->GetItemData(1), a) << "the higher priority first";
    EXPECT_EQ(QueuesCell(tasks, a, CTasksListView::COL_PRIORITY), GetTaskPriorityName(3).Q());
    EXPECT_EQ(QueuesCell(tasks, b, CTasksListView::COL_COMMENT), "second");
    EXPECT_EQ(QueuesCell(tasks, b, CTasksListView::COL_TASK_ID), QString::number(b));
    EXPECT_EQ(tasks->GetNextItem(-1, Wex::LVNI_SELECTED), 0) << "the first row is chosen after a filling";
    // Sorting by any column, either way, keeps the next-task row on top.
    for (int column = 0; column < tasks->GetColumnCount(); ++column)
      for (int twice = 0; twice < 2; ++twice) {
        emit tasks->GetHeaderCtrl()->sectionClicked(column);
        EXPECT_EQ(tasks->GetItemData(0), -1) << column;
        EXPECT_EQ(tasks->GetItemCount(), 3);
      }
    // The chosen task, not the next one, is taken and opened.
    QueuesSelect(tasks, b);
    ASSERT_TRUE(QueuesEnabled(tasks, CServerListView::ID_GET_TASK));
    tasks->TakeTask();
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetTask()->GetId(), b);
    EXPECT_EQ(TaskState(b), "500 held");
    EXPECT_EQ(TaskState(a), "500 waiting");
  }));
  EXPECT_TRUE(messages.Records().empty());
}

// The menu bar is made as the station starts, before the user logs in to a server project: the Tasks menu offers
// Open Queue once it knows the user is a senior corrector, and to no other role.
TEST_F(ServerInsideQueues, TheTasksMenuOffersOpenQueueToTheSeniorCorrectorAlone) {
  CreateTask(600, {0});
  for (const char* user : {"queues_sara", "queues_vera"}) {
    SCOPED_TRACE(user);
    const bool senior = qstrcmp(user, "queues_sara") == 0;
    EXPECT_TRUE(Run(user, [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
      const auto [menu, action] = MenuBarCommand(main, CQueuesListView::ID_OPEN_QUEUE);
      ASSERT_TRUE(menu && action) << "the Tasks menu has the command";
      QueuesSelect(frame.GetQueuesView(), 600);
      frame.GetQueuesView()->SetFocus();
      emit menu->aboutToShow();
      EXPECT_EQ(action->isVisible(), senior);
      if (!senior) return;
      EXPECT_TRUE(action->isEnabled());
      action->trigger();
      auto* queue = dynamic_cast<CQueueExplorerFrame*>(main.GetWorkAreaWindow());
      ASSERT_TRUE(queue) << "the stage's task list opens from the menu";
      EXPECT_EQ(queue->GetStage(), 600);
    }));
  }
}

TEST_F(ServerInsideQueues, ATaskTakenElsewhereMeanwhileIsToldAndTheListReadAgainAndTheCloseButtonLeavesTheQueue) {
  const int64_t a = CreateTask(500, {0});
  const int64_t b = CreateTask(500, {1});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame&) {
    // The list is not asked again before the take: only the take finds the task gone.
    CServerQueuesFrameBase::SetChangePollInterval(0);
    ASSERT_TRUE(main.ShowQueueWorkArea(500));
    auto* queue = dynamic_cast<CQueueExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(queue);
    CTasksListView* tasks = queue->GetTasksView();
    QueuesSelect(tasks, a);
    auto otto = Connection(address, "queues_otto");
    ASSERT_TRUE(otto->GetTaskManager()->TakeTask(nullptr, a));
    tasks->TakeTask();
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_NO_TASKS"));
    EXPECT_EQ(main.GetWorkAreaWindow(), queue) << "the queue stays";
    // Read again: the task taken elsewhere shows as taken, by its holder.
    EXPECT_EQ(QueuesCell(tasks, a, CTasksListView::COL_STATE), Qel::GetMessageText("MSG_SH_TAKEN_STATE").Q());
    EXPECT_EQ(QueuesCell(tasks, a, CTasksListView::COL_USER),
              QStringLiteral("queues_otto (%1)").arg(Server::MachineLabel()));
    EXPECT_EQ(QueuesCell(tasks, b, CTasksListView::COL_STATE), "");
    EXPECT_EQ(TaskState(a), "500 held");
    // The caption's close button goes back to the queues.
    queue->OnCloseView(tasks->GetSafeHwnd());
    EXPECT_TRUE(main.IsQueuesWorkArea());
    EXPECT_EQ(main.GetQueueStage(), -1);
  }));
}

TEST_F(ServerInsideQueues, TasksTheUserPostponedShowBelowTheQueuesAndComeBackAtTheirTime) {
  const int64_t a = CreateTask(500, {0});
  const int64_t b = CreateTask(500, {1});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
    EXPECT_FALSE(frame.GetPostponedView());
    CQueuesListView* queues = frame.GetQueuesView();
    EXPECT_EQ(QueuesCell(queues, 500, CQueuesListView::COL_EST_TASKS), "2");
    // The same user postpones both tasks at another station of theirs; another user's postponing is not theirs.
    auto elsewhere = Connection(address, "queues_sara");
    const Qel::CPtr<IServerTaskManager> manager = elsewhere->GetTaskManager();
    for (int i = 0; i < 2; ++i) {
      const Qel::CPtr<IEnterpriseTask> task = manager->ReceiveTask(nullptr, 500, 0);
      ASSERT_TRUE(task);
      manager->PostponeTask(task.Get(), "later", 3600);
    }
    ASSERT_TRUE(QvTest::WaitUntil([&] { return frame.GetPostponedView(); }, 10000));
    CPostponedTasksView* postponed = frame.GetPostponedView();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return postponed->GetItemCount() == 2; }, 10000));
    EXPECT_EQ(QueuesCell(queues, 500, CQueuesListView::COL_EST_TASKS), "0") << "no task to take before its time";
    EXPECT_EQ(postponed->GetWindowText(), Qel::GetMessageText("MSG_SH_POSTPONED_TASKS_CAPTION"));
    EXPECT_EQ(QueuesCell(postponed, a, CPostponedTasksView::COL_STAGE), GetQueueStageName(500).Q());
    EXPECT_EQ(QueuesCell(postponed, a, CPostponedTasksView::COL_COMMENT), "later");
    EXPECT_EQ(QueuesCell(queues, 500, CQueuesListView::COL_ASSIGNED), "");
    EXPECT_EQ(main.GetTasks().ReceiveTask(), nullptr) << "a postponed task waits for its time";

    // Task b's time comes (the server's clock is moved for it): it leaves the postponed list and waits in its queue.
    Admin().Exec("UPDATE qv_tasks SET postponed_until = now() - interval '1 second' WHERE id = $1::bigint",
                 {QString::number(b)});
    ASSERT_TRUE(QvTest::WaitUntil([&] { return postponed->GetItemCount() == 1; }, 10000));
    EXPECT_EQ(postponed->GetItemData(0), a);
    EXPECT_TRUE(
        QvTest::WaitUntil([&] { return QueuesCell(queues, 500, CQueuesListView::COL_EST_TASKS) == "1"; }, 10000))
        << QueuesCell(queues, 500, CQueuesListView::COL_EST_TASKS).toStdString();

    // Task a is taken up before its time from the list.
    QueuesSelect(postponed, a);
    ASSERT_TRUE(QueuesEnabled(postponed, CServerListView::ID_GET_TASK));
    postponed->TakeTask();
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetTask()->GetId(), a);
  }));
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(ServerInsideQueues, ATaskWithNothingOfThisProjectGoesBackAtOnceAndTheUserIsTold) {
  // A task whose batches this project does not have.
  Admin().Exec(
      "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT id, 600, '{987654}' FROM qv_projects "
      "WHERE name = $1",
      {name});
  const int64_t empty =
      Admin()
          .Exec("SELECT max(t.id) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1", {name})
          .Int(0, 0);
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
    CQueuesListView* queues = frame.GetQueuesView();
    QueuesSelect(queues, 600);
    queues->TakeTask();
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text,
              Qel::CError("ERR_EN_TASK_BATCH_UNREADABLE", {QString::number(empty), "987654"}).GetMessageText());
    EXPECT_EQ(TaskState(empty), "600 waiting") << "handed back, not held by nobody";
    EXPECT_TRUE(main.IsQueuesWorkArea());
    EXPECT_EQ(main.GetHeldTask(), nullptr);
    // An empty queue: nothing to take.
    messages.Clear();
    QueuesSelect(queues, 1000);
    queues->TakeTask();
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_NO_TASKS"));
  }));
}

// A project whose workflow begins with recognition, which workers and operators' stations work, and whose queues a
// worker of the automatic stages takes from.
class ServerInsideHeldTasks : public ServerInsideQueues {
protected:
  void SetUp() override {
    ServerInsideQueues::SetUp();
    if (IsSkipped()) return;
    QvServerTest::MakeLogins({{"queues_wendy", "qv_worker"}});
  }
  std::vector<int> Stages() const override { return {200, 500, 1000}; }
  // The ticket that holds the task; empty while none does.
  static QString HoldingTicket(int64_t task) {
    return Admin()
        .Exec("SELECT coalesce(ticket_id::text, '') FROM qv_tasks WHERE id = $1", {QString::number(task)})
        .Text(0, 0);
  }
};

TEST_F(ServerInsideHeldTasks, AStagesTaskListNamesTheWorkerAndTheStationThatHoldItsTasksAndTakesNeither) {
  const int64_t a = CreateTask(200, {0, 1}, 3, "first");
  const int64_t b = CreateTask(200, {2}, 2, "second");
  const int64_t c = CreateTask(200, {3}, 1, "third");
  // A worker takes the first task as the worker program does, under a ticket of its own kind of client; an
  // operator's station takes the second by its id.
  auto wendy = Connection(address, "queues_wendy");
  wendy->SetClientType(7);
  const Qel::CPtr<IEnterpriseTask> byWorker = wendy->GetTaskManager()->ReceiveTask(nullptr, 200, 0);
  ASSERT_TRUE(byWorker);
  ASSERT_EQ(byWorker->GetId(), a);
  auto station = Connection(address, "queues_setup");
  ASSERT_TRUE(station->GetTaskManager()->TakeTask(nullptr, b));
  const QString workerTicket = HoldingTicket(a), stationTicket = HoldingTicket(b);
  const QString machine = Server::MachineLabel();
  const QString taken = Qel::GetMessageText("MSG_SH_TAKEN_STATE").Q();
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
    // The senior corrector opens the stage's task list from the queues, as from the menu.
    CQueuesListView* queues = frame.GetQueuesView();
    QueuesSelect(queues, 200);
    ASSERT_TRUE(QueuesEnabled(queues, CQueuesListView::ID_OPEN_QUEUE));
    queues->SendMessage(Wex::WM_COMMAND, CQueuesListView::ID_OPEN_QUEUE);
    auto* queue = dynamic_cast<CQueueExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(queue);
    CTasksListView* tasks = queue->GetTasksView();
    ASSERT_TRUE(tasks);
    struct Row {
      int64_t task;
      QString state, user;
    };
    for (const Row& row : {Row{a, taken, "queues_wendy (" + machine + ")"},
                           Row{b, taken, "queues_setup (" + machine + ")"}, Row{c, "", ""}}) {
      SCOPED_TRACE(row.task);
      EXPECT_EQ(QueuesCell(tasks, row.task, CTasksListView::COL_STATE), row.state);
      EXPECT_EQ(QueuesCell(tasks, row.task, CTasksListView::COL_USER), row.user);
    }
    EXPECT_EQ(tasks->GetItemData(0), -1) << "the next-task row stays first";
    EXPECT_EQ(tasks->GetItemCount(), 4);

    // Neither held row is taken, by command or by Enter: the user is told who works on it, and nothing changes.
    for (const Row& row :
         {Row{a, "", "queues_wendy (" + machine + ")"}, Row{b, "", "queues_setup (" + machine + ")"}}) {
      SCOPED_TRACE(row.task);
      messages.Clear();
      QueuesSelect(tasks, row.task);
      ASSERT_TRUE(QueuesEnabled(tasks, CServerListView::ID_GET_TASK));
      if (row.task == a)
        tasks->SendMessage(Wex::WM_COMMAND, CServerListView::ID_GET_TASK);
      else
        tasks->SendMessage(Wex::WM_KEYDOWN, Wex::VK_RETURN);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_TASK_HELD").Q().arg(row.user));
      EXPECT_EQ(main.GetWorkAreaWindow(), queue);
      EXPECT_EQ(main.GetHeldTask(), nullptr);
    }
    EXPECT_EQ(HoldingTicket(a), workerTicket);
    EXPECT_EQ(HoldingTicket(b), stationTicket);
    EXPECT_EQ(TaskState(c), "200 waiting");

    // The worker gives its task back: the list follows, and the row waits again.
    wendy->GetTaskManager()->ReturnTask(byWorker.Get());
    QvTest::WaitUntil([&] { return QueuesCell(tasks, a, CTasksListView::COL_STATE).isEmpty(); }, 10000);
    EXPECT_EQ(QueuesCell(tasks, a, CTasksListView::COL_STATE), "");
    EXPECT_EQ(QueuesCell(tasks, a, CTasksListView::COL_USER), "");
    EXPECT_EQ(QueuesCell(tasks, b, CTasksListView::COL_STATE), taken);
  }));
}

// Recognition's tasks are the operators' and workers' work, not the senior corrector's: the server hands them to no
// one else, so the "any queue" row neither counts them nor takes them, while their own row shows them.
TEST_F(ServerInsideHeldTasks, TheAnyQueueRowCountsAndTakesOnlyTheQueuesTheUserWorks) {
  CreateTask(200, {0, 1}, 4);
  CreateTask(200, {2});
  const int64_t validation = CreateTask(500, {3});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run("queues_sara", [&](CMainFrame& main, CQueuesExplorerFrame& frame) {
    CQueuesListView* list = frame.GetQueuesView();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetItemData(0), -1);
    // Tasks, each once: its documents and batches wait in it, not beside it.
    EXPECT_EQ(QueuesCell(list, 500, CQueuesListView::COL_EST_TASKS), "1");
    EXPECT_EQ(QueuesCell(list, 200, CQueuesListView::COL_EST_TASKS), "2") << "their own row shows them";
    EXPECT_EQ(QueuesCell(list, -1, CQueuesListView::COL_EST_TASKS), "1") << "only what the user may take";
    QueuesSelect(list, -1);
    list->TakeTask();
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(main.GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetTask()->GetId(), validation) << "the highest priority of recognition was not taken";
  }));
  EXPECT_TRUE(messages.Records().empty());
}

class ServerInsideOneQueue : public ServerInsideQueues {
protected:
  std::vector<int> Stages() const override { return {400}; }
};

TEST_F(ServerInsideOneQueue, AVerifierSeesNoAnyQueueRowAndTakesFromTheOnlyQueueWithoutASelection) {
  Qel::CSetup<int>("Shell\\QueuesListView", "LastStage", -1).Set(-1);
  EXPECT_TRUE(Run("queues_vera", [&](CMainFrame&, CQueuesExplorerFrame& frame) {
    CQueuesListView* list = frame.GetQueuesView();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemData(0), 400);
    EXPECT_EQ(list->GetSelectedStage(), 400) << "the only queue is chosen";
    list->SetItemState(0, 0, Wex::LVIS_SELECTED);
    EXPECT_TRUE(QueuesEnabled(list, CServerListView::ID_GET_TASK));
    EXPECT_FALSE(QueuesEnabled(list, CQueuesListView::ID_OPEN_QUEUE)) << "only for the senior corrector";
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
