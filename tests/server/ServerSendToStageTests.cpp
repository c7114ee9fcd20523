// Work sent from the project explorer of a server project to a processing stage: the main window opens the
// project on a throw-away PostgreSQL cluster, the user's choices come from a scripted create-task dialog, and what
// the server holds afterwards is read back from its tables.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ServerStation.h"
#include "../shell/ExportRunTestSupport.h"
#include "../shell/MenuTestSupport.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "ExportLedger.h"
#include "FrameBase/MainFrameBars.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Server/CreateTaskDlg.h"
#include "ExportOptions.h"
#include "EngineDefinitions.h"
#include "EngineResults.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/SuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/ShellSettings.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QvServerTest {
// The run's cluster stopped as a crash stops it, and started again; empty when done, else why not.
QString StopServer();
QString StartServer();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;

namespace {

bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

QString Server() { return QvServerTest::ServerAddress(); }

Qel::CPtr<IServerConnection> Station(const QString& address) {
  auto connection =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName("sven");
  connection->SetPassword("sven-pass");
  return connection;
}

// Answers the create-task dialog as the test says and remembers how it was asked.
class CTaskAnswers : public IProjectExplorerDialogs {
public:
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  bool ChooseTask(Wex::HWND, int64_t, bool import, const std::vector<int>& stages, CTaskChoice& choice) override {
    ++asked;
    askedImport = import;
    offeredStages = stages;
    initialStage = choice.stage;
    verificationUsers.clear();
    if (choice.queueUsers)
      for (const CServerUserEntry& user : choice.queueUsers(400)) verificationUsers << user.Name.Q();
    if (!ok) return false;
    choice = answer;
    return true;
  }
  CTaskChoice answer;
  bool ok = true;
  int asked = 0;
  bool askedImport = false;
  int initialStage = 0;
  std::vector<int> offeredStages;
  // Whom the dialog would offer for verification; empty when it offers nobody.
  QStringList verificationUsers;
};

class ServerInsideSendToStage : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    if (!CKeyring::IsAvailable())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    RegisterEngineClasses();
    QvServerTest::MakeLogins({{"sven", "qv_setup, qv_operator"}, {"olive", "qv_operator"}});
    AppTest::UseFreshSettings();
    static int counter = 0;
    name = QStringLiteral("Send project %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Send", 0);
    address = local->UploadToServer(Station(Server()).Get(), name).Q();
    local->CloseProject();
    int position = 0;
    for (int stage : {200, 400, 1000})
      Admin().Exec(
          "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects WHERE name = $1",
          {name, QString::number(stage), QString::number(++position)});
    serverName = Station(address)->GetServerName();
    SaveServerCredentials(serverName, "sven", "sven-pass");
    previous = SetProjectExplorerDialogs(&answers);
  }
  void TearDown() override {
    if (!Inside() || !CKeyring::IsAvailable()) return;
    SetProjectExplorerDialogs(previous);
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  }

  // The project's tasks in id order: stage, priority, comment and the batches by name.
  QStringList Tasks(IProjectBatches* batches) {
    QStringList rows;
    auto r = Admin().Exec(
        "SELECT t.stage, t.priority, t.comment, array_to_string(t.batch_ids, ','), t.ticket_id IS NULL FROM qv_tasks t "
        "JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 ORDER BY t.id",
        {name});
    for (int i = 0; i < r.Rows(); i++) {
      QStringList names;
      for (const QString& id : r.Text(i, 3).split(u',', Qt::SkipEmptyParts))
        if (Qel::CPtr<IBatch> batch = batches->FindBatchById(id.toLongLong())) names << batch->GetName().Q();
      rows << QStringLiteral("%1 p%2 '%3' [%4]%5")
                  .arg(r.Text(i, 0), r.Text(i, 1), r.Text(i, 2), names.join(u','),
                       r.Text(i, 4) == u"t" ? QString() : QStringLiteral(" held"));
    }
    return rows;
  }
  // Export ends the workflow; the exceptions queue, set last as the administrator's example sets it, stands beside
  // it: an exported batch's task is done, not handed to the senior correctors.
  void AddExportQueue() {
    Admin().Exec(
        "INSERT INTO qv_queues (project_id, stage, position) SELECT id, 800, 9 FROM qv_projects WHERE name = $1",
        {name});
    Admin().Exec(
        "UPDATE qv_queues q SET position = 10 FROM qv_projects p WHERE p.id = q.project_id AND p.name = $1 "
        "AND q.stage = 1000",
        {name});
  }
  // The project's tasks in id order: stage, the batch by name, held or waiting, and done once finished.
  QStringList ExportTasks(IProjectBatches* batches) {
    QStringList rows;
    auto r = Admin().Exec(
        "SELECT t.stage, array_to_string(t.batch_ids, ','), t.ticket_id IS NOT NULL, t.finished_at IS NOT NULL "
        "FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1 ORDER BY t.id",
        {name});
    for (int i = 0; i < r.Rows(); i++) {
      const Qel::CPtr<IBatch> batch = batches->FindBatchById(r.Text(i, 1).toLongLong());
      rows << QStringLiteral("%1 %2 %3%4")
                  .arg(r.Text(i, 0), batch ? batch->GetName().Q() : r.Text(i, 1),
                       r.Text(i, 2) == u"t" ? QStringLiteral("held") : QStringLiteral("waiting"),
                       r.Text(i, 3) == u"t" ? QStringLiteral(" done") : QString());
    }
    return rows;
  }
  // The work of the project's open tasks is done: their documents may be sent again.
  void FinishOpenTasks() {
    Admin().Exec(
        "UPDATE qv_tasks t SET finished_at = now() FROM qv_projects p WHERE p.id = t.project_id "
        "AND p.name = $1 AND t.finished_at IS NULL",
        {name});
  }
  qint64 LastTaskId() {
    auto r = Admin().Exec(
        "SELECT coalesce(max(t.id), 0) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id WHERE p.name = $1",
        {name});
    return r.Int(0, 0);
  }
  // Each document's stage and task, in batch order.
  static QStringList Stages(IBatch* batch) {
    QStringList stages;
    Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i)
      stages << QStringLiteral("%1/%2").arg(documents->GetAt(i)->GetStage()).arg(documents->GetAt(i)->GetTaskId());
    return stages;
  }

  // Opens the project in the program as the set-up station and runs the body with its project explorer.
  void WithExplorer(const std::function<void(CMainFrame&, CProjectExplorerFrame&)>& body) {
    AppTest::CStart start;
    start.commandLine = "/Station:Setup";
    bool ran = false;
    EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
      CMainFrame* frame = app.GetMainFrame();
      ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
      ASSERT_TRUE(frame->OpenProjectByPath(address));
      auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow());
      ASSERT_NE(explorer, nullptr) << "a server project opened by the set-up station shows its batches";
      // An error escaping the body would leave the program running without closing.
      try {
        body(*frame, *explorer);
        ran = true;
      } catch (const Qel::CException& e) {
        ADD_FAILURE() << e.GetMessageText().Q().toStdString();
      }
    }));
    EXPECT_TRUE(ran);
  }

  static bool Enabled(CMainFrame& frame, Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(&frame, true);
    return ui.IsEnabled();
  }
  static bool Send(CMainFrame& frame) {
    return frame.OnCmdMsg(CProjectExplorerFrame::ID_SEND_TO_STAGE, Wex::CN_COMMAND, nullptr);
  }

  CTaskAnswers answers;
  IProjectExplorerDialogs* previous = nullptr;
  QString name, address;
  Qel::CUnicodeString serverName;
};

Qel::CPtr<IBatch> AddBatch(IProjectBatches* batches, const QString& name, int documents) {
  Qel::CPtr<IBatch> batch = batches->AddNew(name);
  for (int i = 0; i < documents; ++i) batch->GetDocuments()->AddNew(QStringLiteral("%1 %2").arg(name).arg(i + 1));
  return batch;
}

}  // namespace

TEST_F(ServerInsideSendToStage, OneBatchGoesAsATaskOrWithoutOneAsTheDialogSays) {
  struct Case {
    const char* what;
    CTaskChoice answer;
    const char* task;  // the new task, null: none
    QString stage;     // each document's stage afterwards
  };
  // A queue id names the queue of that stage; recognition takes no values of the user's.
  const Case cases[] = {
      {"recognition ignores the dialog's comment, queue and priority",
       {200, 3, 400, true, "ignored"},
       "200 p0 '' [Monday]",
       "200"},
      {"a task with its comment and priority", {1000, 4, -1, true, "Smudged"}, "1000 p4 'Smudged' [Monday]", "1000"},
      {"a task in the chosen queue", {1000, -1, 400, true, "Recheck"}, "400 p0 'Recheck' [Monday]", "400"},
      {"without a task the documents only change their stage", {400, 2, -1, false, "unused"}, nullptr, "400"},
  };
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2);
    AddBatch(batches.Get(), "Tuesday", 1);
    explorer.SelectBatches({});
    EXPECT_FALSE(Enabled(frame, CProjectExplorerFrame::ID_SEND_TO_STAGE)) << "no batch selected";
    explorer.SelectBatches({monday});
    EXPECT_TRUE(Enabled(frame, CProjectExplorerFrame::ID_SEND_TO_STAGE));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Documents whose task is open are sent nowhere else (another task would hand the same work out twice).
      FinishOpenTasks();
      const QStringList before = Tasks(batches.Get());
      answers.answer = c.answer;
      ASSERT_TRUE(Send(frame));
      EXPECT_FALSE(answers.askedImport);
      EXPECT_EQ(answers.initialStage, 1000);
      EXPECT_EQ(answers.offeredStages, (std::vector<int>{200, 400, 1000}));
      const QStringList after = Tasks(batches.Get());
      const QString task = c.task ? QString::number(LastTaskId()) : QStringLiteral("0");
      EXPECT_EQ(Stages(monday.Get()), (QStringList{c.stage + "/" + task, c.stage + "/" + task}));
      if (c.task) {
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), QString::fromLatin1(c.task));
      } else {
        EXPECT_EQ(after, before);
      }
    }
    // Cancel sends nothing.
    const QStringList before = Tasks(batches.Get());
    answers.ok = false;
    ASSERT_TRUE(Send(frame));
    EXPECT_EQ(Tasks(batches.Get()), before);
    EXPECT_EQ(Stages(monday.Get()), (QStringList{"400/0", "400/0"}));
  });
}

// The dialog offers the users of the chosen stage's queue; the task then waits for the one chosen.
TEST_F(ServerInsideSendToStage, ATaskForAChosenUserWaitsForThatUser) {
  QvServerTest::MakeLogins({{"send_vera", "qv_verifier"}});
  const qint64 vera = Admin().Exec("SELECT oid::bigint FROM pg_roles WHERE rolname = 'send_vera'").Int(0, 0);
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 1);
    explorer.SelectBatches({monday});
    answers.answer = {400, -1, -1, true, "For Vera"};
    answers.answer.user = vera;
    ASSERT_TRUE(Send(frame));
    EXPECT_TRUE(answers.verificationUsers.contains("send_vera")) << answers.verificationUsers.join(u',').toStdString();
    EXPECT_FALSE(answers.verificationUsers.contains("sven")) << "a set-up user does not verify";
    const auto r = Admin().Exec("SELECT coalesce(assigned_user::bigint, -1) FROM qv_tasks WHERE id = $1",
                                {QString::number(LastTaskId())});
    EXPECT_EQ(r.Int(0, 0), vera);
  });
}

TEST_F(ServerInsideSendToStage, SeveralBatchesGoEachAsATaskOfItsOwnInSelectionOrder) {
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> a = AddBatch(batches.Get(), "Alpha", 2);
    Qel::CPtr<IBatch> b = AddBatch(batches.Get(), "Beta", 1);
    Qel::CPtr<IBatch> c = AddBatch(batches.Get(), "Gamma", 1);
    b->SetPriority(4);
    explorer.SelectBatches({c, a, b});
    answers.answer = {400, 1, 1000, false, "unused"};
    ASSERT_TRUE(Send(frame));
    EXPECT_TRUE(answers.askedImport);
    EXPECT_EQ(answers.initialStage, 200) << "whole batches start at recognition";
    EXPECT_EQ(Tasks(batches.Get()), (QStringList{"400 p0 '' [Alpha]", "400 p4 '' [Beta]", "400 p0 '' [Gamma]"}))
        << "each with its batch's priority, in the grid's order";
    const qint64 last = LastTaskId();
    EXPECT_EQ(Stages(a.Get()),
              (QStringList{QStringLiteral("400/%1").arg(last - 2), QStringLiteral("400/%1").arg(last - 2)}));
    EXPECT_EQ(Stages(c.Get()), (QStringList{QStringLiteral("400/%1").arg(last)}));
  });
}

TEST_F(ServerInsideSendToStage, ASendTheServerRefusesChangesNothing) {
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2);
    explorer.SelectBatches({monday});
    // No queue for the stage: refused by the server, with or without a task.
    for (bool task : {true, false}) {
      SCOPED_TRACE(task);
      answers.answer = {700, -1, -1, task, "x"};
      try {
        explorer.OnSendToStage();
        ADD_FAILURE() << "sent to a stage without a queue";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_NO_SUCH_QUEUE"));
      }
      EXPECT_TRUE(Tasks(batches.Get()).isEmpty());
      EXPECT_EQ(Stages(monday.Get()), (QStringList{"0/0", "0/0"}));
    }
  });
  // Documents of another project are not this server project's: nothing is written for them.
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Other", 0);
  // Keys of its own that the server project's rows do not pair up with.
  for (int i = 0; i < 5; ++i) local->GetBatches()->AddNew(QStringLiteral("Filler %1").arg(i));
  Qel::CPtr<IBatch> foreign = AddBatch(local->GetBatches().Get(), "Foreign", 1);
  Qel::CArray<Qel::CPtr<IDocument>> documents{foreign->GetDocuments()->GetAt(0)};
  Qel::CPtr<IServerTaskManager> manager = Station(address)->GetTaskManager();
  const qint64 before = LastTaskId();
  try {
    manager->CreateTask(local.Get(), 1000, documents, "x", nullptr, -1, 0, 0, -1);
    ADD_FAILURE() << "a task over documents the server does not hold";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_ITEMS_MISSING"));
  }
  EXPECT_EQ(LastTaskId(), before) << "the task row inserted first went with the refusal: one transaction";
  local->CloseProject();
}

// The program's own dialog, not a script: the send is made at its OK.
class CStandardTaskDialog : public CTaskAnswers {
public:
  bool ChooseTask(Wex::HWND parent, int64_t batchType, bool import, const std::vector<int>& stages,
                  CTaskChoice& choice) override {
    return IProjectExplorerDialogs::ChooseTask(parent, batchType, import, stages, choice);
  }
};

// The create-task dialog up now, if any.
CCreateTaskDlg* OpenTaskDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CCreateTaskDlg*>(top); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// The server refuses the send (the batch's documents lie in an open task): the dialog stays up with the comment typed
// into it and says why; once the other task is done, OK again sends the documents as a task with that comment.
TEST_F(ServerInsideSendToStage, ASendTheServerRefusesKeepsTheDialogAndItsCommentUntilItIsSent) {
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2);
    explorer.SelectBatches({monday});
    answers.answer = {1000, -1, -1, true, "first"};
    ASSERT_TRUE(Send(frame));
    const qint64 first = LastTaskId();
    ASSERT_EQ(Tasks(batches.Get()), QStringList{"1000 p0 'first' [Monday]"});

    CStandardTaskDialog standard;
    SetProjectExplorerDialogs(&standard);
    const auto restore = qScopeGuard([&] { SetProjectExplorerDialogs(&answers); });
    QString refusal, keptComment;
    bool opened = false, stayedAfterRefusal = false, closedAfterSend = false;
    QPointer<CCreateTaskDlg> seen;
    // The dialog opens once the command has asked the server for the project's queues.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      seen = OpenTaskDialog();
      if (!seen) return;
      look.stop();
      opened = true;
      seen->StageBox()->setCurrentIndex(seen->StageBox()->findData(400));
      seen->SendToQueueBox()->setChecked(true);
      QTest::keyClicks(seen->CommentEdit(), "Check the totals");
      QPushButton* ok = seen->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      ok->click();
      stayedAfterRefusal = seen && seen->isVisible();
      if (!stayedAfterRefusal) return;
      refusal = seen->SendNote()->isHidden() ? QString() : seen->SendNote()->text();
      keptComment = seen->CommentEdit()->text();
      FinishOpenTasks();
      ok->click();
      closedAfterSend = !seen || !seen->isVisible();
      // Whatever happened, the dialog ends so that the command returns.
      if (seen && seen->isVisible()) seen->reject();
    });
    look.start();
    ASSERT_TRUE(Send(frame));
    ASSERT_TRUE(opened) << "the program's dialog did not open";
    EXPECT_TRUE(stayedAfterRefusal) << "the dialog closed with the refusal, and the comment with it";
    EXPECT_TRUE(refusal.contains(QString::number(first))) << "says why: " << refusal.toStdString();
    EXPECT_EQ(keptComment, "Check the totals");
    EXPECT_TRUE(closedAfterSend);
    EXPECT_EQ(Tasks(batches.Get()), (QStringList{"1000 p0 'first' [Monday]", "400 p0 'Check the totals' [Monday]"}));
  });
}

// Counts the documents a batch's collection says changed, as the batch lists hear of them.
class CSendToStageChangeSink : public ICollectionNotifySink<IDocument> {
public:
  void OnCollectionChanged(Qel::IObject*, const CElements*, const CElements*, const CElements* changed) override {
    for (size_t i = 0; changed && i < changed->size(); ++i) names << (*changed)[i]->GetName().Q();
  }
  void OnCollectionReset(Qel::IObject*) override {}
  QStringList names;
};

TEST_F(ServerInsideSendToStage, TheBatchExplorerSendsItsSelectedDocumentsAndRecognitionIgnoresTheDialog) {
  struct Case {
    const char* what;
    CTaskChoice answer;
    const char* task;  // the new task, null: none
    QString stage;     // the selected documents' stage afterwards
  };
  const Case cases[] = {
      {"recognition ignores the dialog's comment, queue and priority",
       {200, 3, 400, true, "ignored"},
       "200 p0 '' [Monday]",
       "200"},
      {"a task with its comment and priority", {1000, 4, -1, true, "Smudged"}, "1000 p4 'Smudged' [Monday]", "1000"},
      {"a task in the chosen queue", {1000, -1, 400, true, "Recheck"}, "400 p0 'Recheck' [Monday]", "400"},
      {"without a task the documents only change their stage", {400, 2, -1, false, "unused"}, nullptr, "400"},
  };
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 3);
    frame.OpenBatch(monday.Get());
    auto* batchFrame = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(batchFrame, nullptr);
    CBatchSuperGridView* grid = batchFrame->GetGridView();
    ASSERT_NE(grid, nullptr);
    auto select = [&](std::initializer_list<int> rows) {
      Qel::CArray<CTreeItem*> items;
      for (int row : rows) {
        Qel::CPtr<IDocument> document = monday->GetDocuments()->GetAt(row);
        CObjectItem* item =
            CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), document.Get(), true);
        ASSERT_NE(item, nullptr);
        items.Add(item);
      }
      grid->ClearSelection();
      if (!items.IsEmpty()) grid->SelectItems(items);
      batchFrame->SetActiveView(grid->GetSafeHwnd());
    };
    select({});
    EXPECT_FALSE(Enabled(frame, CBatchExplorerFrame::ID_SEND_TO_STAGE)) << "no document selected";
    select({0, 2});
    ASSERT_TRUE(Enabled(frame, CBatchExplorerFrame::ID_SEND_TO_STAGE));
    auto heard = Qel::MakeObject<CSendToStageChangeSink>();
    monday->GetDocuments()->Advise(heard.Get(), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Documents whose task is open are sent nowhere else (another task would hand the same work out twice).
      FinishOpenTasks();
      const QStringList before = Tasks(batches.Get());
      answers.answer = c.answer;
      heard->names.clear();
      ASSERT_TRUE(frame.OnCmdMsg(CBatchExplorerFrame::ID_SEND_TO_STAGE, Wex::CN_COMMAND, nullptr));
      // The lists showing the documents hear of their new stage, as of any change made here.
      const QStringList sent{monday->GetDocuments()->GetAt(0)->GetName().Q(),
                             monday->GetDocuments()->GetAt(2)->GetName().Q()};
      EXPECT_EQ(heard->names, sent);
      EXPECT_FALSE(answers.askedImport);
      EXPECT_EQ(answers.offeredStages, (std::vector<int>{200, 400, 1000}));
      const QString task = c.task ? QString::number(LastTaskId()) : QStringLiteral("0");
      const QStringList stages = Stages(monday.Get());
      EXPECT_EQ(stages[0], c.stage + "/" + task);
      EXPECT_EQ(stages[2], c.stage + "/" + task);
      EXPECT_EQ(stages[1], "0/0") << "a document that was not selected stays where it is";
      const QStringList after = Tasks(batches.Get());
      if (c.task) {
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), QString::fromLatin1(c.task));
      } else {
        EXPECT_EQ(after, before);
      }
    }
    // Cancel sends nothing.
    const QStringList before = Tasks(batches.Get());
    answers.ok = false;
    ASSERT_TRUE(frame.OnCmdMsg(CBatchExplorerFrame::ID_SEND_TO_STAGE, Wex::CN_COMMAND, nullptr));
    EXPECT_EQ(Tasks(batches.Get()), before);
    EXPECT_EQ(Stages(monday.Get()), (QStringList{"400/0", "0/0", "400/0"}));
    monday->GetDocuments()->Unadvise(heard.Get());
  });
}

// Batch > Export in the set-up station writes the batch's documents and the Export queue's task over the batch is
// done: it leaves the queue (finished, the Export queue being the last) instead of waiting there for good. A task
// over a batch that was not exported waits on.
TEST_F(ServerInsideSendToStage, ExportingABatchCompletesItsExportTaskAndLeavesTheOthersWaiting) {
  AddExportQueue();
  const QString folder = QvTest::NewTempDir();
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    IProject* workspace = frame.GetWorkspace();
    const Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    const Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2),
                            tuesday = AddBatch(batches.Get(), "Tuesday", 1),
                            wednesday = AddBatch(batches.Get(), "Wednesday", 1);
    for (const Qel::CPtr<IBatch>& batch : {monday, tuesday, wednesday})
      for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
        batch->GetDocuments()->GetAt(i)->SetTemplate(definition.Get(), 0, 0);
    const Qel::CPtr<IServerTaskManager> manager = frame.GetTaskManager();
    ASSERT_TRUE(manager);
    manager->SendBatchToStage(monday.Get(), 800);
    manager->SendBatchToStage(tuesday.Get(), 800);
    manager->SendBatchToStage(wednesday.Get(), 800);
    ASSERT_EQ(ExportTasks(batches.Get()),
              (QStringList{"800 Monday waiting", "800 Tuesday waiting", "800 Wednesday waiting"}));
    // The batches' settings: a data file in a folder of the test's, taking documents made by hand as they are.
    GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    GetShellSettings().m_skipErroneousDocumentsExport = false;
    {
      const Qel::CPtr<IFileExportOptions> options =
          ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
      options->SetFolder(folder);
      options->SetAllowedDocuments(2);
      const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
      CSyncWriter writer(own.Get());
      own->SetExportOptions(options.Get());
      writer.CommitWrite();
    }
    // Export Batch in the batch list does the same for the batch it exports.
    explorer.SelectBatches({tuesday});
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CProjectExplorerFrame::ID_EXPORT));
    EXPECT_TRUE(tuesday->GetDocuments()->GetAt(0)->IsExported());
    EXPECT_EQ(ExportTasks(batches.Get()),
              (QStringList{"800 Monday waiting", "800 Tuesday waiting done", "800 Wednesday waiting"}));
    frame.OpenBatch(monday.Get());
    auto* batchFrame = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(batchFrame, nullptr);
    CBatchSuperGridView* grid = batchFrame->GetGridView();
    ASSERT_NE(grid, nullptr);
    Qel::CArray<CTreeItem*> items;
    for (int row = 0; row < monday->GetDocuments()->GetCount(); ++row) {
      CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()),
                                                        monday->GetDocuments()->GetAt(row).Get(), true);
      ASSERT_NE(item, nullptr);
      items.Add(item);
    }
    grid->SelectItems(items);
    batchFrame->SetActiveView(grid->GetSafeHwnd());
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CBatchExplorerFrame::ID_EXPORT));
    for (int row = 0; row < monday->GetDocuments()->GetCount(); ++row)
      EXPECT_TRUE(monday->GetDocuments()->GetAt(row)->IsExported()) << row;
    EXPECT_TRUE(QDirIterator(folder, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories).hasNext())
        << "a data file was written";
    EXPECT_EQ(ExportTasks(batches.Get()),
              (QStringList{"800 Monday waiting done", "800 Tuesday waiting done", "800 Wednesday waiting"}));
  });
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Export Batch let run on in the background (Return, its progress window's OK, while the task waits for a folder
// another export holds) completes the Export queue's tasks over what it exported once it has exported it, not when it
// is let go. The documents were exported before and go again: a batch whose export then fails keeps its task waiting,
// marked as its documents are, here and after Batch > Export in the batch explorer.
TEST_F(ServerInsideSendToStage, AnExportLetRunOnCompletesTheExportTasksOfWhatItExportedOnceItHasEnded) {
  AddExportQueue();
  CBackgroundProcessDialog::SetPollInterval(20);
  const auto restore =
      qScopeGuard([] { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); });
  const QString folder = QvTest::NewTempDir(), elsewhere = QvTest::NewTempDir();
  // A folder that cannot be made: its parent is a file.
  const QString blocked = QvTest::NewTempDir() + QStringLiteral("/a file");
  {
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const auto dataFile = [](const QString& into) {
    const Qel::CPtr<IFileExportOptions> options =
        ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
    options->SetFolder(into);
    options->SetAllowedDocuments(2);
    return options;
  };
  const auto setExport = [](IBatchType* type, IFileExportOptions* options) {
    CSyncWriter writer(type);
    type->SetExportOptions(options);
    writer.CommitWrite();
  };
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    IProject* workspace = frame.GetWorkspace();
    const Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    const Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2),
                            tuesday = AddBatch(batches.Get(), "Tuesday", 1);
    for (const Qel::CPtr<IBatch>& batch : {monday, tuesday})
      for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
        batch->GetDocuments()->GetAt(i)->SetTemplate(definition.Get(), 0, 0);
    // Monday goes by the project's own type into one folder, Tuesday by a type of its own into another.
    GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    GetShellSettings().m_skipErroneousDocumentsExport = false;
    setExport(workspace->GetProjectProperties()->GetDefaultBatchType().Get(), dataFile(folder).Get());
    const Qel::CPtr<IBatchType> own = workspace->GetBatchTypes()->AddNew("Tuesdays");
    setExport(own.Get(), dataFile(elsewhere).Get());
    tuesday->SetBatchType(own->GetId());
    // Both exported once, before their tasks came to the Export queue.
    explorer.SelectBatches({monday, tuesday});
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CProjectExplorerFrame::ID_EXPORT));
    ASSERT_EQ(monday->GetExportedCount() + tuesday->GetExportedCount(), 3);
    const Qel::CPtr<IServerTaskManager> manager = frame.GetTaskManager();
    ASSERT_TRUE(manager);
    manager->SendBatchToStage(monday.Get(), 800);
    manager->SendBatchToStage(tuesday.Get(), 800);
    ASSERT_EQ(ExportTasks(batches.Get()), (QStringList{"800 Monday waiting", "800 Tuesday waiting"}));
    // Tuesday's folder cannot be made now.
    setExport(own.Get(), dataFile(blocked + QStringLiteral("/out")).Get());
    ASSERT_TRUE(messages.Records().empty()) << messages.Records()[0].text.Q().toStdString();

    // Both again, let run on while Monday waits for its folder.
    const QString started = Qel::CMessage("MSG_SH_EXPORT_STARTED").Q();
    const auto status = [&] {
      CMainFrameStatusBar& bar = frame.GetStatusBarPane();
      return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)).Q();
    };
    messages.PushAnswer(Qel::IDYES);
    {
      std::optional<Export::CExportFolderLock> held(std::in_place, folder);
      ASSERT_TRUE(held->IsHeld());
      ExportTest::CLetRunOnWhenItWaits letRunOn([&] { held.reset(); });
      ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CProjectExplorerFrame::ID_EXPORT));
      ASSERT_TRUE(letRunOn.pressed);
    }
    ASSERT_EQ(messages.Records().size(), 1u) << "asked whether the exported documents go again";
    // Monday went out while the window was let go, Tuesday's turn is to come: nothing is completed yet.
    EXPECT_EQ(status(), started);
    EXPECT_EQ(ExportTasks(batches.Get()), (QStringList{"800 Monday waiting", "800 Tuesday waiting"}))
        << "a task is completed when its export has ended";
    ASSERT_TRUE(QvTest::WaitUntil([&] { return status() != started; }, 60000)) << "the end is said when it comes";
    const QString failed =
        Qel::CMessage("MSG_SH_EXPORT_FAILED_STATUS", QDir::toNativeSeparators(blocked + "/out"), "").Q();
    EXPECT_TRUE(status().startsWith(failed)) << status().toStdString();
    EXPECT_EQ(ExportTasks(batches.Get()), (QStringList{"800 Monday waiting done", "800 Tuesday waiting"}))
        << "Monday's export ended whole, Tuesday's failed";

    // Batch > Export in the batch explorer fails for Tuesday the same way: its task still waits.
    frame.OpenBatch(tuesday.Get());
    auto* batchFrame = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(batchFrame, nullptr);
    CBatchSuperGridView* grid = batchFrame->GetGridView();
    ASSERT_NE(grid, nullptr);
    CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()),
                                                      tuesday->GetDocuments()->GetAt(0).Get(), true);
    ASSERT_NE(item, nullptr);
    Qel::CArray<CTreeItem*> items;
    items.Add(item);
    grid->SelectItems(items);
    batchFrame->SetActiveView(grid->GetSafeHwnd());
    messages.PushAnswer(Qel::IDYES);
    {
      ExportTest::CFinishedRunCloser closer;
      ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CBatchExplorerFrame::ID_EXPORT));
      EXPECT_EQ(closer.closed, 1) << "the failure is shown in the run's window";
    }
    EXPECT_EQ(ExportTasks(batches.Get()), (QStringList{"800 Monday waiting done", "800 Tuesday waiting"}));
  });
  // Nothing was said in a box but the question whether exported documents go again.
  const QString again = Qel::GetMessageText("MSG_SH_EXPORT_ALREADY_EXPORTED_DOCUMENTS").Q();
  for (const auto& record : messages.Records())
    if (record.text.Q() != again) ADD_FAILURE() << record.text.Q().toStdString();
}

// The server stops while the set-up station shows its batch list: the cells keep what they showed, drawn again and
// again, and the outage is told once in the program's words; once the server is back they show its values again.
TEST_F(ServerInsideSendToStage, TheBatchListKeepsItsLastValuesWhileTheServerIsAwayAndTellsTheOutageOnce) {
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  bool stopped = false;
  WithExplorer([&](CMainFrame&, CProjectExplorerFrame& explorer) {
    const Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    const Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 2);
    CSuperGridView* grid = explorer.GetGrid();
    ASSERT_NE(grid, nullptr);
    QCoreApplication::processEvents();
    auto* row = dynamic_cast<CBatchListItem*>(
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), monday.Get(), true));
    ASSERT_NE(row, nullptr);
    // Name, documents, pages, the shares of verified and exported documents, and the comment.
    const int columns[] = {0, 2, 3, 7, 8, 10};
    const auto cells = [&] {
      QStringList texts;
      for (int column : columns) texts << row->GetColumnText(column).Q();
      return texts;
    };
    (void)grid->GetSafeHwnd()->grab();
    const QStringList before = cells();
    ASSERT_EQ(before, (QStringList{"Monday", "2", "0", "0%", "0%", ""}));
    messages.Clear();

    ASSERT_EQ(QvServerTest::StopServer(), QString());
    stopped = true;
    for (int paint = 0; paint < 3; ++paint) {
      SCOPED_TRACE(paint);
      (void)grid->GetSafeHwnd()->grab();
      QCoreApplication::processEvents();
      EXPECT_EQ(cells(), before);
    }
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    const QStringList words = QvServerTest::OutageWords(serverName);
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    for (const QString& text : shown) EXPECT_TRUE(words.contains(text)) << text.toStdString();

    // Another station verifies one of Monday's documents meanwhile.
    ASSERT_EQ(QvServerTest::StartServer(), QString());
    stopped = false;
    const QString schema = QStringLiteral("qv_project_%1")
                               .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
    Admin().Exec(QStringLiteral("UPDATE %1.qv_documents SET is_verified = 1 WHERE name = 'Monday 1'")
                     .arg(schema)
                     .toUtf8()
                     .constData());
    messages.Clear();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          (void)grid->GetSafeHwnd()->grab();
          return cells() == QStringList{"Monday", "2", "0", "50% (1)", "0%", ""};
        },
        10000))
        << cells().join(" | ").toStdString();
  });
  if (stopped) QvServerTest::StartServer();
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// The set-up station shows its batch list while an operator's station recognises documents of a batch and the
// server marks another verified: the list draws the new shares by itself, nobody touching it.
TEST_F(ServerInsideSendToStage, TheBatchListShowsTheSharesAnotherStationChangedWithoutBeingTouched) {
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  CSuperGridView::SetCountsPollInterval(50);
  WithExplorer([&](CMainFrame& frame, CProjectExplorerFrame& explorer) {
    // On the screen, as the program shows it: only what is seen is drawn.
    frame.GetSafeHwnd()->show();
    const Qel::CPtr<IProjectBatches> batches = explorer.GetBatches();
    const Qel::CPtr<IBatch> monday = AddBatch(batches.Get(), "Monday", 4);
    CSuperGridView* grid = explorer.GetGrid();
    ASSERT_NE(grid, nullptr);
    QCoreApplication::processEvents();
    auto* row = dynamic_cast<CBatchListItem*>(
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), monday.Get(), true));
    ASSERT_NE(row, nullptr);
    enum { Documents = 2, Read = 6, Verified = 7 };
    const auto shown = [&] {
      return QStringList{row->GetShownText(Documents).Q(), row->GetShownText(Read).Q(),
                         row->GetShownText(Verified).Q()};
    };
    ASSERT_TRUE(QvTest::WaitUntil(
        [&] {
          return shown() == QStringList{"4", "0%", "0%"};
        },
        10000))
        << shown().join(" | ").toStdString();

    // The operator's own station, its own connection and store.
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName("olive");
    connection->SetPassword("olive-pass");
    Qel::CPtr<IProject> operatorStation = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    operatorStation->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatch> theirs = operatorStation->GetBatches()->FindBatchById(monday->GetId());
    ASSERT_TRUE(theirs);
    MarkDocumentsRecognized(
        {theirs->GetDocuments()->GetAt(0), theirs->GetDocuments()->GetAt(1), theirs->GetDocuments()->GetAt(2)});
    operatorStation->CloseProject();
    EXPECT_TRUE(QvTest::WaitUntil(
        [&] {
          return shown() == QStringList{"4", "75% (3)", "0%"};
        },
        10000))
        << shown().join(" | ").toStdString();

    const QString schema = QStringLiteral("qv_project_%1")
                               .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
    Admin().Exec(QStringLiteral("UPDATE %1.qv_documents SET is_verified = 1 WHERE name = 'Monday 2'")
                     .arg(schema)
                     .toUtf8()
                     .constData());
    EXPECT_TRUE(QvTest::WaitUntil(
        [&] {
          return shown() == QStringList{"4", "75% (3)", "25% (1)"};
        },
        10000))
        << shown().join(" | ").toStdString();
  });
  CSuperGridView::SetCountsPollInterval(3000);
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

}  // namespace QV_FILE_NS
