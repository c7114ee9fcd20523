// The station's main window on a server project: the verifier's ticket kept on the main frame's timer, a server
// that stops answering under the station, and a store call that waits for it while the window goes on painting.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "Project/ProjectView.h"
#include "Project/ServerLogin.h"
#include "ProjectStore.h"
#include "ServerInsideSupport.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::CBackends;
using QvServerTest::Connection;
using QvServerTest::ErrorKeyOf;
using QvServerTest::Inside;
using QvServerTest::MakeLogins;
using QvServerTest::ServerAddress;

namespace {

// The users of these tests: a set-up user who uploads the project, a verifier whose station opens it.
void MakeUsers() { MakeLogins({{"window_setup", "qv_setup"}, {"window_verifier", "qv_verifier"}}); }

class ServerInsideStationWindow : public testing::Test {
public:
  qint64 TicketSecondsLeft(qint64 ticket) {
    return Admin()
        .Exec("SELECT extract(epoch FROM expires - now())::bigint FROM qv_tickets WHERE id = $1",
              {QString::number(ticket)})
        .Int(0, 0);
  }
  const QString& Address() const { return address; }

protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Admin();
    MakeUsers();
    AppTest::UseFreshSettings();
    // The notice that receiving stopped would wait for a click.
    Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "ShowAutoTaskReceiveConfirmationDialogs", true).Set(false);
    static int counter = 0;
    name = QStringLiteral("Station %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Station", 0);
    local->GetBatches()->AddNew("Monday");
    address = local->UploadToServer(Connection(ServerAddress(), "window_setup").Get(), name).Q();
    local->CloseProject();
    Admin().Exec(
        "INSERT INTO qv_queues (project_id, stage, position) SELECT id, 400, 1 FROM qv_projects WHERE name = $1",
        {name});
    serverName = Connection(address, "window_setup")->GetServerName();
  }
  void TearDown() override {
    if (!Inside()) return;
    Admin().Exec("DELETE FROM qv_tickets");
    if (CKeyring::IsAvailable()) CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  }
  // The login the station finds for the server.
  void Login(const QString& user) {
    if (CKeyring::IsAvailable())
      SaveServerCredentials(serverName, user, user + "-pass");
    else
      KeepServerCredentialsForThisRun(serverName, user, user + "-pass");
  }
  QString name, address;
  Qel::CUnicodeString serverName;
};

// Runs the verifier station logged in as store_verifier on the project; `waiting` runs while the station, with the
// project open and the queue empty, waits for a task: its main window is up and answering. The wait then ends and the
// station quits.
bool RunVerifierWaiting(ServerInsideStationWindow& test,
                        const std::function<void(CMainFrame&, CServerSession&)>& waiting) {
  Qel::CScriptedMessageHandler messages;
  // Cancelling the wait asks whether to quit.
  messages.PushAnswer(Qel::IDYES);
  Qel::CMessageHandlerSwitcher use(&messages);
  bool ran = false;
  AppTest::CStart start;
  start.commandLine = "/Station:Verificator";
  start.waitForTask = [&](CWaitForTaskDlg& dialog) {
    CMainFrame& frame = GetMainFrame();
    CServerSession* session = frame.GetProject() ? frame.GetProject()->GetServerSession() : nullptr;
    if (session && !ran) {
      ran = true;
      waiting(frame, *session);
    }
    dialog.CloseDialog(Qel::IDCANCEL);
  };
  const bool started = AppTest::RunApp(start, [&](CLumoApp&) {
    if (!GetMainFrame().OpenProjectByPath(test.Address())) ADD_FAILURE() << "the project did not open";
  });
  return started && ran;
}

TEST_F(ServerInsideStationWindow, TheVerifierStationRenewsItsTicketOnTheMainFramesTimer) {
  Login("window_verifier");
  EXPECT_TRUE(RunVerifierWaiting(*this, [&](CMainFrame& frame, CServerSession& session) {
    const qint64 ticket = session.GetTicket().Id;
    Admin().Exec("UPDATE qv_tickets SET expires = now() + interval '30 seconds' WHERE id = $1",
                 {QString::number(ticket)});
    frame.SendMessage(Wex::WM_TIMER, CMainFrame::ID_TICKET_TIMER);
    // The server's whole lifetime of a ticket again (600 seconds), not the half minute it had left.
    EXPECT_GT(TicketSecondsLeft(ticket), 500);
  }));
}

TEST_F(ServerInsideStationWindow, AStationWhoseServerStopsAnsweringStaysUsableGoesOfflineAndComesBack) {
  Login("window_verifier");
  Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(1);
  EXPECT_TRUE(RunVerifierWaiting(*this, [&](CMainFrame& frame, CServerSession& session) {
    CProject* project = frame.GetProject();
    EXPECT_EQ(project->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    CBackends backends("window_verifier");
    ASSERT_GT(backends.Count(), 0u);
    backends.Stop();
    // The window runs its events while the renewal waits for a server that does not answer.
    bool inCall = false, answeredDuringCall = false;
    QTimer::singleShot(300, [&] { answeredDuringCall = inCall; });
    QElapsedTimer waited;
    waited.start();
    inCall = true;
    frame.SendMessage(Wex::WM_TIMER, CMainFrame::ID_TICKET_TIMER);
    inCall = false;
    EXPECT_TRUE(answeredDuringCall);
    EXPECT_LT(waited.elapsed(), 40000) << "given up after the answer time, not after the minute of the default one";
    EXPECT_FALSE(session.GetConnection()->IsOnline());
    EXPECT_EQ(project->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));

    // The server answers again: the next renewal reconnects and the station is online.
    backends.Continue();
    frame.SendMessage(Wex::WM_TIMER, CMainFrame::ID_TICKET_TIMER);
    EXPECT_TRUE(session.GetConnection()->IsOnline());
    EXPECT_EQ(project->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
  }));
}

// Tells of each paint of a widget.
class CServerWaitPaintWatch : public QObject {
public:
  CServerWaitPaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted)) {
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) m_painted();
    return false;
  }

private:
  std::function<void()> m_painted;
};

TEST_F(ServerInsideStationWindow, AStoreCallWaitingForAStoppedServerShowsTheStationWaitingWhileItPaints) {
  Login("window_verifier");
  Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(1);
  EXPECT_TRUE(RunVerifierWaiting(*this, [&](CMainFrame& frame, CServerSession&) {
    auto* batches = dynamic_cast<IStorageFile*>(frame.GetProject()->GetWorkspace()->GetBatches().Get());
    ASSERT_TRUE(batches);
    QWidget* window = frame.GetSafeHwnd();
    CBackends backends("window_verifier");
    ASSERT_GT(backends.Count(), 0u);
    backends.Stop();
    Qel::CUnicodeString statusMeanwhile;
    bool waitCursorMeanwhile = false, inCall = false, repaintAsked = false, paintedDuringCall = false;
    CServerWaitPaintWatch paints(window, [&] { paintedDuringCall = paintedDuringCall || (inCall && repaintAsked); });
    QTimer::singleShot(0, [&] {
      statusMeanwhile = frame.GetMessageText();
      waitCursorMeanwhile =
          QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
      repaintAsked = true;
      window->update();
    });
    inCall = true;
    EXPECT_EQ(ErrorKeyOf([&] { batches->Refresh(); }), "ERR_EN_SERVER_NO_ANSWER");
    inCall = false;
    EXPECT_TRUE(paintedDuringCall);
    EXPECT_EQ(statusMeanwhile, Qel::GetMessageText("MSG_EN_WAITING_FOR_SERVER"));
    EXPECT_TRUE(waitCursorMeanwhile);
    EXPECT_NE(frame.GetMessageText(), statusMeanwhile) << "the status says so no longer";
    EXPECT_EQ(frame.GetProject()->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));

    backends.Continue();
    EXPECT_NO_THROW(batches->Refresh());
    EXPECT_EQ(frame.GetProject()->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
