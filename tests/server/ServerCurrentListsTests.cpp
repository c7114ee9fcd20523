// What a station's lists show is the server's: a batch another station made comes into the set-up station's batch
// list while it is on screen, the queue figures follow the server's tasks while the station waits for one, and a
// waiting station takes a task as soon as the server tells of it. The fixtures are in ServerFrameFixtures.h.

#include "ServerFrameFixtures.h"
#include "ServerStation.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/ServerListViews.h"
#include "Explorer/Items/SuperGridView.h"
#include "Explorer/Items/BatchItems.h"
#include "Views/ObjectItem.h"
#include "server/ServerWait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerFrameTest::ServerInsideTaskExplorer;
using QvServerTest::Admin;

namespace {

class ServerInsideCurrentLists : public ServerInsideTaskExplorer {
protected:
  void SetUp() override {
    ServerInsideTaskExplorer::SetUp();
    if (IsSkipped()) return;
    static const bool made = [] {
      Admin().ExecScript("CREATE ROLE lists_olga LOGIN PASSWORD 'lists-olga-pass' IN ROLE qv_operator;");
      return true;
    }();
    (void)made;
  }
  void TearDown() override {
    CWaitForTaskDlg::SetPollPeriodMs(int(CWaitForTaskDlg::PollPeriod));
    ServerInsideTaskExplorer::TearDown();
  }
  std::vector<int> Stages() const override { return {400, 500, 1000}; }
  // The cell of the queues list's row of the stage, as the station shows it.
  static QString QueuesCell(CServerListView* list, Wex::LPARAM stage, int columnId) {
    const int row = list->FindItemByData(stage);
    if (row < 0) return QStringLiteral("(no row)");
    const int column = list->GetColumnData(columnId);
    return column < 0 ? QStringLiteral("(hidden)") : list->GetItemText(row, column).Q();
  }
  // The tasks waiting at the stage, as the server's rows have them.
  QString Waiting(int stage) {
    return Admin()
        .Exec(
            "SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 "
            "AND t.stage = $2::integer AND t.ticket_id IS NULL AND t.finished_at IS NULL",
            {name, QString::number(stage)})
        .Text(0, 0);
  }
};

// An operator's station adds a batch while the set-up station shows its batch list: nobody there does anything, and
// the list, which asks the store every three seconds while it is on screen, shows the batch at its next asking.
TEST_F(ServerInsideCurrentLists, ABatchAnotherStationMadeComesIntoTheSetUpStationsListAtItsNextAskingWithoutAClick) {
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Setup, "frida", false, -1, [&](CMainFrame& frame) {
    auto* list = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_TRUE(list) << "the set-up station opened on no batch list";
    frame.GetSafeHwnd()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.GetSafeHwnd()));
    // Three seconds at most between askings: a batch is there within five.
    EXPECT_LE(CProjectExplorerFrame::GetBatchesPollInterval(), 3000);
    const Qel::CPtr<IProjectBatches> batches = list->GetBatches();
    const int before = batches->GetCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetBatchesPollsAnswered() > 0; }, 30000));

    {
      Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      other->OpenServerProject(QvServerTest::StationAs(address, "lists_olga", "lists-olga-pass").Get());
      other->GetBatches()->AddNew("Tuesday");
      other->CloseProject();
    }
    // An asking that began after the batch was made (the one under way may have begun before).
    const int asked = list->GetBatchesPollsAnswered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetBatchesPollsAnswered() >= asked + 2; }, 30000));
    ASSERT_EQ(batches->GetCount(), before + 1);
    EXPECT_EQ(batches->GetAt(before)->GetName(), Qel::CUnicodeString("Tuesday"));
    CSuperGridView* grid = list->GetGrid();
    ASSERT_TRUE(grid);
    // The list's row of the batch, and its name as the row shows it.
    auto* row = dynamic_cast<CBatchListItem*>(CObjectItem::FindItemByObject(
        CObjectItem::FromTreeItem(grid->GetRootItem()), batches->GetAt(before).Get(), false));
    ASSERT_TRUE(row) << "the batch list shows no row of the new batch";
    EXPECT_EQ(row->GetColumnText(0).Q(), QStringLiteral("Tuesday"));
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// The validator's station waits for a task with the queues on screen (it works validation, not verification). A task
// comes to wait for verification: the figures behind the wait become the server's, though the wait holds the station.
// Then a task comes to wait for validation: the server tells of it, and the wait takes it at once (its own asking,
// every thirty seconds, is put out of the way here).
TEST_F(ServerInsideCurrentLists, AWaitingValidatorsQueueFiguresFollowTheServerAndTheServersNoteBringsItsTask) {
  CWaitForTaskDlg::SetPollPeriodMs(3600000);
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  int showings = 0;
  QString figure, server;
  bool closedByItself = false;
  const auto wait = [&](CWaitForTaskDlg& dialog) {
    if (showings++ > 0) {
      ADD_FAILURE() << "the wait came again";
      dialog.CloseDialog(Qel::IDCANCEL);
      return;
    }
    CMainFrame& frame = GetMainFrame();
    auto* queues = dynamic_cast<CQueuesExplorerFrame*>(frame.GetWorkAreaWindow());
    CQueuesListView* list = queues ? queues->GetQueuesView() : nullptr;
    if (!list) {
      ADD_FAILURE() << "the wait shows no queues behind it";
      dialog.CloseDialog(Qel::IDCANCEL);
      return;
    }
    CreateTask(400, {0});
    (void)QTest::qWaitFor([&] { return QueuesCell(list, 400, CQueuesListView::COL_EST_TASKS) == Waiting(400); }, 30000);
    figure = QueuesCell(list, 400, CQueuesListView::COL_EST_TASKS);
    server = Waiting(400);
    const QPointer<QWidget> shown = dialog.GetSafeHwnd();
    CreateTask(500, {1});
    closedByItself = QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); }, 30000);
    if (!closedByItself) dialog.CloseDialog(Qel::IDCANCEL);
  };
  EXPECT_TRUE(Run(
      ST_Validator, "vico", true, 500,
      [&](CMainFrame& frame) {
        EXPECT_NE(Held(frame), -1) << "the waited-for task did not open";
        EXPECT_EQ(Tasks(), (QStringList{"400 waiting", "500 held"}));
      },
      wait));
  EXPECT_EQ(showings, 1);
  EXPECT_EQ(server, "1");
  EXPECT_EQ(figure, server) << "the queue figures stayed as they were while the station waited";
  EXPECT_TRUE(closedByItself) << "the server's note did not end the wait";
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

}  // namespace

}  // namespace QV_FILE_NS
