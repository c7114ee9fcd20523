#pragma once
// The fixtures of the server frame tests (ServerFrameTests.cpp, ServerTaskExplorerTests.cpp, ServerOutageTests.cpp): a
// project uploaded to the run's server with its queues, the program started on it as a station of the user's role, and
// a task made over its documents for the task explorer.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "Project/ServerLogin.h"
#include "QelSetup.h"
#include "ServerInsideSupport.h"
#include "Services/StationType.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}  // namespace QvServerTest

namespace QvServerFrameTest {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Inside;

inline bool Enabled(CMainFrame& frame, Wex::UINT id) {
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
    QvServerTest::MakeLogins({{"frida", "qv_setup"}, {"vera", "qv_verifier"}});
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
  static QString Server() { return QvServerTest::ServerAddress(); }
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
    start.commandLine = station == ST_Verificator ? "/Station:Verificator"
                        : station == ST_Setup     ? "/Station:Setup"
                                                  : "/Station:Validator";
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

}  // namespace QvServerFrameTest
