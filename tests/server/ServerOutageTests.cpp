// The server stopped or slow under a station that holds a task: the typing and corrections not yet written kept and
// written once the server is back, each outage told once in the program's words, and paints and menus waiting for the
// server. The fixtures are in ServerFrameFixtures.h.

#include "ServerFrameFixtures.h"
#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ServerStation.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Items/ServerListViews.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "WexCommonDialogs.h"
#include "WexMenu.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "Frame/MainFrameCommandIds.h"
#include "Explorer/Frames/TaskSuperGridView.h"
#include "WexDataTransfer.h"
#include "Explorer/Items/ThumbnailView.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "server/PgConnection.h"
#include "EngineResults.h"
#include "EngineVerification.h"
#include "EngineFieldSettings.h"
#include "EngineDocumentTree.h"
#include "FrameBase/MainFrameBars.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <ostream>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <QTest>

namespace QvServerTest {
// The run's cluster stopped as a crash stops it, and started again; empty when done, else why not. Started as
// scripts/server starts it (the tickets of before resumed), or as the machine's service manager would, leaving that
// to the first program connection.
QString StopServer();
QString StartServer();
QString StartServerUnresumed();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerFrameTest::Inside;
using QvServerFrameTest::ServerInsideTaskExplorer;
using QvServerTest::Admin;

// Every call arms a deadline for its answer, and most are disarmed long before they fall due: a deadline armed while
// the watch sleeps until a later one still cuts its own connection when it falls due, and only that one.
TEST(ServerAnswerDeadline, ADeadlineArmedWhileTheWatchWaitsForALaterOneCutsItsConnectionAndNoOther) {
  int pairs[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  for (auto& pair : pairs) ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const auto closed = qScopeGuard([&] {
    for (const auto& pair : pairs)
      for (const int fd : pair) ::close(fd);
  });
  // A cut connection reads the end of its stream; the bound only keeps a watch that never wakes from hanging here.
  const auto waitForCut = [](int fd) {
    pollfd cut{fd, POLLIN, 0};
    if (poll(&cut, 1, 120000) != 1) return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 0;
  };
  const int later = pairs[0][0], first = pairs[1][0], sooner = pairs[2][0];
  const Server::CPgAnswerDeadline far(later, 3600);
  {
    // Once this one is cut, the watch has looked through its deadlines and sleeps until the far one.
    const Server::CPgAnswerDeadline before(first, 1);
    ASSERT_TRUE(waitForCut(first));
  }
  const Server::CPgAnswerDeadline near(sooner, 1);
  ASSERT_TRUE(waitForCut(sooner)) << "the nearer deadline did not cut its connection";
  EXPECT_TRUE(near.Expired());
  EXPECT_FALSE(far.Expired());
  pollfd untouched{later, POLLIN, 0};
  EXPECT_EQ(poll(&untouched, 1, 0), 0);
}

namespace {

// Monday: three claims of the definition, each with its amount read uncertainly and no name yet.
class ServerInsideOutage : public ServerInsideTaskExplorer {
protected:
  void Fill(IProject* local) override {
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section = dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Claim")).Get());
    ASSERT_TRUE(section);
    amountId = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
    nameId = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
    Qel::CArray<Qel::CPtr<IDocument>> claims;
    for (int i = 1; i <= 3; ++i) {
      Qel::CPtr<IDocument> claim =
          local->GetBatches()->GetAt(0)->GetDocuments()->AddNew(QStringLiteral("Claim %1").arg(i));
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "12O", FVT_Text, true, {95, 90, 20});
      claims.Add(claim);
    }
    MarkDocumentsRecognized(claims);
  }
  std::vector<int> Stages() const override { return {400, 500, 1000}; }
  void TearDown() override {
    // A test that failed half way must not leave the next ones without a server.
    if (stopped) QvServerTest::StartServer();
    ServerInsideTaskExplorer::TearDown();
  }
  void Stop() {
    ASSERT_EQ(QvServerTest::StopServer(), QString());
    stopped = true;
  }
  void Start() {
    ASSERT_EQ(QvServerTest::StartServer(), QString());
    stopped = false;
  }
  // What the server holds of the claim's field.
  QString Stored(const QString& claim, int64_t fieldId) {
    const QString schema = QStringLiteral("qv_project_%1")
                               .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
    const auto r = Admin().Exec(
        QStringLiteral("SELECT v.text FROM %1.qv_field_values v JOIN %1.qv_documents d ON d.id = v.document_id "
                       "WHERE d.name = $1 AND v.field_id = $2")
            .arg(schema)
            .toUtf8()
            .constData(),
        {claim, QString::number(fieldId)});
    return r.Rows() ? r.Text(0, 0) : QStringLiteral("(none)");
  }
  // Everything a person meets while the server is away: every menu of the bar opened, the idle pass that brings
  // the commands and the status bar up to date, and the whole window painted.
  static void Meet(CMainFrame& frame) {
    Wex::CMenuBar& bar = frame.GetMenuReBar().GetCurrentMenu();
    for (QMenu* menu : bar.GetQMenuBar()->findChildren<QMenu*>()) Q_EMIT menu->aboutToShow();
    Wex::RunIdleUpdate();
    frame.GetSafeHwnd()->repaint();
    (void)frame.GetSafeHwnd()->grab();
    QCoreApplication::processEvents();
  }
  // Opens the task's first claim as the user walks the claims in the thumbnails, and types a name into its form
  // without leaving the field.
  static void TypeNameIntoFirstClaim(CMainFrame& frame, CTaskExplorerFrame* explorer, const QString& typed) {
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    explorer->SwitchPagesView(false);
    ASSERT_TRUE(explorer->GetThumbnailView());
    explorer->SetActiveView(explorer->GetThumbnailView()->GetSafeHwnd());
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    ASSERT_EQ(explorer->GetOpenDocument(), first.Get());
    Meet(frame);
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    ASSERT_TRUE(pane && pane->GetFormView());
    IDocumentNode* nameField = first->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(1).Get();
    pane->GetFormView()->SetFocusToNodeControl(nameField, true);
    auto* field = dynamic_cast<CFieldControl*>(pane->GetFormView()->GetActiveControl());
    ASSERT_TRUE(field && field->GetWindow());
    QWidget* editor = field->GetWindow()->GetSafeHwnd();
    editor->setFocus();
    QTest::keyClicks(editor, typed);
    ASSERT_TRUE(pane->IsDocumentModified());
  }
  static Qel::CUnicodeString ConnectionPane(CMainFrame& frame) {
    Wex::RunIdleUpdate();
    CMainFrameStatusBar& bar = frame.GetStatusBarPane();
    return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_CONNECTION_PANE));
  }
  bool stopped = false;
  int64_t amountId = 0, nameId = 0;
};

// The validator types a name into the open claim's form and the server stops before it is written: going on to the
// next claim, the menus, the idle pass and painting meet the lost server without ending the program; the claim stays
// open with the typing, the station says once that it works offline, and once the server is back the next claim
// opens and the name is the server's, the task still the station's.
TEST_F(ServerInsideOutage, AValidatorsTypingWhenTheServerStopsIsKeptAndWrittenOnceItIsBack) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 3);
    const Qel::CPtr<IDocument> first = documents->GetAt(0), second = documents->GetAt(1);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    messages.Clear();

    Stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      Meet(frame);
      EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
      EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
      EXPECT_TRUE(pane->IsDocumentModified()) << "the typing is kept";
      EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"))
          << (messages.Records().empty() ? std::string() : messages.Records().front().text.Q().toStdString());
    }
    // Said once, in the program's words.
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    for (const QString& text : shown) {
      EXPECT_FALSE(text.contains("refused the request") || text.contains("()") || text.contains("libpq") ||
                   text.contains("server closed the connection") || text.contains("Connection refused") ||
                   text.contains("Is the server running"))
          << text.toStdString();
    }

    Start();
    messages.Clear();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), second.Get());
    Meet(frame);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// As a person goes on in the form: the typing leaves its field for the next one while the server is away, and again
// once it is back. The typing stays in its field until the server takes it, and then the server has it.
TEST_F(ServerInsideOutage, AValidatorsTypingLeftForTheNextFieldInTheOutageIsWrittenOnceTheServerIsBack) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    ASSERT_EQ(explorer->GetOpenDocument(), first.Get());
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    ASSERT_TRUE(pane && pane->GetFormView());
    frame.GetSafeHwnd()->show();
    CFormView* form = pane->GetFormView();
    const auto controlOf = [&](int index) -> CControl* {
      form->SetFocusToNodeControl(first->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(index).Get(),
                                  true);
      return form->GetActiveControl();
    };
    // The person clicks from field to field, as the mouse goes through the window library.
    const auto click = [&](CControl* control) {
      const Qel::CRect r = control->RectToWindow(form, control->GetRect());
      const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      // Whatever lies there takes the click: the field's own edit window over the active field.
      QWidget* view = form->GetSafeHwnd();
      QWidget* target = view->childAt(at) ? view->childAt(at) : view;
      QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view, at));
      Meet(frame);
    };
    CControl* const amount = controlOf(0);
    CControl* const name = controlOf(1);
    ASSERT_TRUE(amount && name && amount != name);
    click(name);
    ASSERT_EQ(form->GetActiveControl(), name);
    auto* field = dynamic_cast<CFieldControl*>(name);
    ASSERT_TRUE(field && field->GetWindow());
    QTest::keyClicks(field->GetWindow()->GetSafeHwnd(), "Anna");
    ASSERT_TRUE(pane->IsDocumentModified());
    messages.Clear();

    Stop();
    click(amount);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
    EXPECT_TRUE(pane->IsDocumentModified()) << "the typing is kept";
    EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
    EXPECT_EQ(form->GetActiveControl(), name) << "the typing the server did not take keeps its field";
    EXPECT_TRUE(field->IsModified()) << "the typing is still to be written";
    // Back into the field with the typing, and out again, while the server is still away.
    click(name);
    click(amount);
    Start();
    click(name);
    click(amount);
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
  }));
}

// The station's ticket ran out while the server was away (made so here: the server's own resumption of tickets
// would give it back): back, the server has given the task to its queue again. The station says so once, names the
// typing the server refused and keeps it, lets the task's window go instead of showing that typing as kept, and
// whatever task it shows afterwards is one the server says it holds: the documents open, no refusal follows. The task
// it takes next is this one again, which waits in its queue: the kept name is written into its field then.
TEST_F(ServerInsideOutage, AValidatorWhoseTaskExpiredInTheOutageLetsItGoAndHoldsWhatItShowsNext) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", true, -1, [&](CMainFrame& frame) {
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_TRUE(explorer) << "the task came as the station opened";
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    messages.Clear();

    Stop();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    Start();
    // The ticket ran out while the server was away; the next station to ask sweeps it.
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second'");
    Admin().Exec("SELECT public.qv_sweep_tickets()");
    ASSERT_EQ(Tasks(), QStringList{"500 waiting"});
    messages.Clear();

    const QPointer<QWidget> gone = explorer->GetSafeHwnd();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.count(Qel::GetMessageText("ERR_EN_TASK_LOST").Q()), 1) << shown.join(" | ").toStdString();
    const QString line = Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE").Q().arg("Claim 1", "Name", "Anna");
    EXPECT_EQ(shown.count(Qel::GetMessageText("MSG_SH_UNSTORED_VALUES").Q().arg(line)), 1)
        << shown.join(" | ").toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the lost task's window stays";

    // Receiving goes on: a task the window shows is one the server says the station holds.
    auto* next = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    if (next) {
      EXPECT_NE(Held(frame), -1);
      EXPECT_EQ(Tasks(), QStringList{"500 held"});
      EXPECT_EQ(Stored("Claim 1", nameId), "Anna") << "the kept typing was not written when the task came back";
      EXPECT_EQ(shown.count(Qel::GetMessageText("MSG_SH_KEPT_VALUES_WRITTEN").Q().arg(line)), 1)
          << shown.join(" | ").toStdString();
      messages.Clear();
      next->SwitchPagesView(false);
      next->SetActiveView(next->GetThumbnailView()->GetSafeHwnd());
      next->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      Meet(frame);
      EXPECT_NE(next->GetOpenDocument(), nullptr);
      for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    } else {
      EXPECT_EQ(Held(frame), -1);
      EXPECT_EQ(Stored("Claim 1", nameId), "(none)") << "nobody held the task: the typing was not written";
    }
  }));
}

// Monday's three scanned claims, each with an amount read as "12O" whose letter the reader was unsure of: the
// verifier gets the letters as one group of character pictures and nothing else.
class ServerInsideOutageCharacters : public ServerInsideOutage {
protected:
  void Fill(IProject* local) override {
    ServerInsideTaskExplorer::Fill(local);
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section = dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Claim")).Get());
    ASSERT_TRUE(section);
    Qel::CPtr<ITemplateNode> amount = section->GetFields()->CreateNode(TNT_Text, "Amount");
    amountId = amount->GetId();
    Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(amount.Get());
    settings->SetGroupVerificationMode(1);
    settings->SetGroupVerificationCharset("0123456789O");
    settings->SetFieldVerificationMode(0);
    const Qel::CPtr<IBatchDocuments> documents = local->GetBatches()->GetAt(0)->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> claims;
    for (int d = 0; d < documents->GetCount(); ++d) {
      Qel::CPtr<IDocument> claim = documents->GetAt(d);
      claim->SetTemplate(definition.Get(), 0, 0);
      claim->SetFieldValue(amountId, "12O", FVT_Text, true, {95, 90, 20});
      // Read on the claim's page, a character every ten pixels.
      Qel::CPtr<IText> text =
          claim->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetTextObject();
      Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
      for (int i = 0; i < 3; ++i) {
        text->GetCharParams(i, params.Get());
        params->SetImageRect(Qel::CRect(20 + 10 * i, 20, 28 + 10 * i, 40));
        params->SetPageNumber(0);
        text->SetCharParams(i, 1, params.Get(), CPM_Geometry);
      }
      claims.Add(claim);
    }
    MarkDocumentsRecognized(claims);
  }
};

// The verifier corrects the letters of the task's last group, and the server stops before the run's end saves
// them: the run stays at the group with the corrections, the station says once that it works offline, and once the
// server is back the same move writes the corrections and completes the task.
TEST_F(ServerInsideOutageCharacters, AVerifiersLastCorrectionWhenTheServerStopsIsKeptAndWrittenOnceItIsBack) {
  AddTask(400);
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(
      ST_Verificator, "vera", true, -1,
      [&](CMainFrame& frame) {
        // The task came as the station opened.
        const qint64 task = Held(frame);
        ASSERT_NE(task, -1);
        CVerificationSession* session = frame.GetVerificationSession();
        ASSERT_NE(session, nullptr);
        IVerificationGroup* group = session->GetCurrentGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(GetVerificationGroupKind(group), VGK_Group);
        ASSERT_EQ(group->GetObjectCount(), 3) << "the unsure letter of each claim";
        QStringList claims;
        for (int i = 0; i < group->GetObjectCount(); ++i) {
          auto* letter = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
          ASSERT_TRUE(letter);
          ASSERT_EQ(letter->GetCharacter(), u'O');
          letter->SetCharacter(u'0');
          claims << letter->GetDocument()->GetName().Q();
        }
        ASSERT_TRUE(session->IsCurrentGroupVerified());
        Meet(frame);
        messages.Clear();

        Stop();
        for (int attempt = 0; attempt < 2; ++attempt) {
          SCOPED_TRACE(attempt);
          // The person moves past the last group: the run's end saves it.
          EXPECT_TRUE(session->GoToNeighbourGroup(true)) << "the run stays";
          QCoreApplication::processEvents();
          Meet(frame);
          ASSERT_EQ(frame.GetVerificationSession(), session) << "the run goes on";
          ASSERT_EQ(session->GetCurrentGroup(), group) << "at its last group";
          for (int i = 0; i < group->GetObjectCount(); ++i)
            EXPECT_EQ(dynamic_cast<IGroupVerificationObject*>(group->GetObject(i))->GetCharacter(), u'0');
          EXPECT_EQ(Held(frame), task);
          EXPECT_EQ(frame.GetVerificationMode(), MFM_GroupVerification);
          EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
        }
        // Said once, in the program's words.
        QStringList shown;
        for (const auto& record : messages.Records()) shown << record.text.Q();
        const QStringList words = QvServerTest::OutageWords(serverName);
        // Not an assertion: the server is started again below whatever was said.
        EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        for (const QString& text : shown) EXPECT_TRUE(words.contains(text)) << text.toStdString();

        Start();
        messages.Clear();
        EXPECT_FALSE(session->GoToNeighbourGroup(true)) << "the run's end";
        // The session ends once its own call has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Held(frame) != task; }, 10000));
        EXPECT_EQ(frame.GetVerificationSession(), nullptr);
        for (const QString& claim : claims) EXPECT_EQ(Stored(claim, amountId), "120") << claim.toStdString();
        EXPECT_EQ(Admin()
                      .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 500 AND ticket_id IS NULL",
                            {QString::number(task)})
                      .Int(0, 0),
                  1)
            << "completed, on to the next queue";
        EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
        for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
      },
      [](CWaitForTaskDlg& dialog) { dialog.CloseDialog(Qel::IDOK); }));
}

// A verifier station with automatic receiving on waits for a task in an empty queue, and the server stops and starts
// again under it: asked while the server is away, the wait says so itself and goes on waiting; asked only once the
// server is back, the connection the server ended is found dead and the request runs on a new one. Either way the
// first task put in the queue afterwards is taken and opened by the wait's next asking, without a click and without
// a message to close, and receiving stays on.
TEST_F(ServerInsideOutageCharacters, AWaitingVerifierTakesTheFirstTaskAfterAnOutageWithoutAClick) {
  struct Case {
    const char* name;
    bool askedWhileAway;
  };
  const QStringList words = QvServerTest::OutageWords(serverName);
  for (const Case& c : {Case{"asked while the server is away", true}, Case{"asked only once it is back", false}}) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    int waits = 0;
    QString saidWhileAway;
    EXPECT_TRUE(Run(
        ST_Verificator, "vera", true, -1,
        [&](CMainFrame& frame) {
          EXPECT_EQ(waits, 1);
          EXPECT_NE(Held(frame), -1) << "the task came";
          EXPECT_NE(frame.GetVerificationSession(), nullptr);
          EXPECT_EQ(Tasks().join(" | "), "400 held");
          EXPECT_TRUE(frame.GetTasks().IsAutoTaskReceive());
          EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
        },
        [&](CWaitForTaskDlg& dialog) {
          // The station is closed once the task came; a wait after it ends the run.
          if (++waits > 1) {
            dialog.CloseDialog(Qel::IDCANCEL);
            return;
          }
          Stop();
          if (c.askedWhileAway) {
            dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
            EXPECT_EQ(dialog.m_task, nullptr);
            saidWhileAway = dialog.GetDlgItemText(CWaitForTaskDlg::IDC_TEXT).Q();
            dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
          }
          Start();
          AddTask(400);
          dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
          EXPECT_NE(dialog.m_task, nullptr) << "taken at the first asking after the outage";
        }));
    if (c.askedWhileAway) {
      EXPECT_TRUE(words.contains(saidWhileAway)) << saidWhileAway.toStdString();
    }
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }
}

// An idle validator in the queue lists through two outages: the lists read every few seconds and the user asks for
// them and for a task again and again. Each outage is told once, in the program's words; the status bar says offline
// while the server is away and online once a call reaches it again.
TEST_F(ServerInsideOutage, EachOutageIsToldOnceInTheProgramsWordsAndTheStatusBarFollowsTheServer) {
  AddTask(500);
  const int interval = CServerQueuesFrameBase::GetChangePollInterval();
  CServerQueuesFrameBase::SetChangePollInterval(20);
  struct CRestore {
    int interval;
    ~CRestore() { CServerQueuesFrameBase::SetChangePollInterval(interval); }
  } restore{interval};
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  const QStringList words = QvServerTest::OutageWords(serverName);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    ASSERT_TRUE(frame.IsQueuesWorkArea());
    Wex::CWindow* queues = frame.GetWorkAreaWindow();
    ASSERT_TRUE(queues);
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    for (int outage = 1; outage <= 2; ++outage) {
      SCOPED_TRACE(outage);
      messages.Clear();
      Stop();
      // The lists' own asking meets the lost server by itself: the status bar says so before anyone asks.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return ConnectionPane(frame) == Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"); }, 20000));
      // The user asks again and again, and takes a task.
      for (int press = 0; press < 3; ++press) {
        queues->SendMessage(Wex::WM_COMMAND, CQueuesExplorerFrame::ID_REFRESH);
        frame.SendMessage(Wex::WM_COMMAND, CServerListView::ID_GET_TASK);
        Meet(frame);
        EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
      }
      EXPECT_EQ(frame.GetHeldTask(), nullptr);
      QStringList shown;
      for (const auto& record : messages.Records()) shown << record.text.Q();
      ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
      EXPECT_TRUE(words.contains(shown[0])) << shown[0].toStdString();

      messages.Clear();
      Start();
      queues->SendMessage(Wex::WM_COMMAND, CQueuesExplorerFrame::ID_REFRESH);
      EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
      for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
    }
    EXPECT_EQ(Tasks(), QStringList{"500 waiting"});
  }));
}

// The server answers the station's reads of the documents slowly: a set-up connection holds their table until the
// station's read has waited longer than the station waits before it runs events (a fifth of a second), and until
// `until` holds when one is given (what the test waits to see happen during the wait), whatever the machine's pace.
class ServerInsideSlowServer : public ServerInsideOutage {
protected:
  class CSlowDocuments {
  public:
    explicit CSlowDocuments(const QString& projectName, std::function<bool()> until = {}) {
      QString message;
      const bool connected = m_holder.Connect({QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                               QStringLiteral("qvserver"), qEnvironmentVariable("PGUSER"),
                                               qEnvironmentVariable("PGPASSWORD")},
                                              message) == Server::TPgConnectResult::Connected;
      EXPECT_TRUE(connected) << message.toStdString();
      if (!connected) return;
      const qint64 project = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {projectName}).Int(0, 0);
      m_holder.Exec("BEGIN");
      m_holder.Exec(QStringLiteral("LOCK TABLE qv_project_%1.qv_documents IN ACCESS EXCLUSIVE MODE")
                        .arg(project)
                        .toUtf8()
                        .constData());
      m_release = std::thread([this, until = std::move(until)] {
        QElapsedTimer bound;
        bound.start();
        // The UI thread may run no events meanwhile: the table goes free from here. The bound is far beyond any
        // machine's pace (the station's own answer time); past it the test fails on what did not happen.
        while (bound.elapsed() < 50000) {
          if (!m_waitedOn) {
            const auto waiting = m_holder.Exec(
                "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                "clock_timestamp() - query_start > interval '400 milliseconds'");
            m_waitedOn = waiting.Int(0, 0) > 0;
          }
          if (m_waitedOn && (!until || until())) break;
          QThread::msleep(10);
        }
        m_holder.Exec("ROLLBACK");
      });
    }
    ~CSlowDocuments() {
      if (m_release.joinable()) m_release.join();
    }
    // Whether a read of the station waited for the table before it went free.
    bool WaitedOn() {
      if (m_release.joinable()) m_release.join();
      return m_waitedOn;
    }

  private:
    Server::CPgConnection m_holder;
    std::thread m_release;
    std::atomic<bool> m_waitedOn = false;
  };

  // The task's claims in the thumbnails of the task explorer, the whole window shown and painted.
  static CThumbnailView* ShowThumbnails(CMainFrame& frame, CTaskExplorerFrame* explorer) {
    explorer->SwitchPagesView(false);
    CThumbnailView* view = explorer->GetThumbnailView();
    if (!view) return nullptr;
    frame.GetSafeHwnd()->show();
    if (!QTest::qWaitForWindowExposed(frame.GetSafeHwnd())) return nullptr;
    Meet(frame);
    return view;
  }
};

// A paint that reads what it shows from the server waits for the answer without running the events that came
// meanwhile: one of them could paint the same window again under the painter still open, which Qt does not survive.
TEST_F(ServerInsideSlowServer, APaintWaitingForTheServerRunsNoEventsUnderItself) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CThumbnailView* view = ShowThumbnails(frame, explorer);
    ASSERT_TRUE(view);
    bool painting = false, ranUnderPaint = false;
    CSlowDocuments slow(name);
    QTimer::singleShot(0, [&] { ranUnderPaint = painting; });
    painting = true;
    view->GetSafeHwnd()->repaint();
    painting = false;
    EXPECT_TRUE(slow.WaitedOn()) << "the paint read from the server";
    EXPECT_FALSE(ranUnderPaint);
    Meet(frame);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// While the station waits for a slow answer its windows paint; what a paint would read meanwhile is refused, as the
// connection still waits. Nobody is told (the call that waits tells its own outcome), and the windows are painted
// again once the answer has come.
TEST_F(ServerInsideSlowServer, WhatAPaintCouldNotReadDuringAWaitIsPaintedAfterItAndNothingIsTold) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CThumbnailView* view = ShowThumbnails(frame, explorer);
    ASSERT_TRUE(view);
    const Qel::CPtr<IDocument> first = explorer->GetBatch()->GetDocuments()->GetAt(0);
    const int64_t task = first->GetTaskId();
    // The paints of the view during the wait, and the region those after it covered.
    struct CPaints : QObject {
      enum { Before, During, After } phase = Before;
      int before = 0;
      // Read by the thread that holds the server's table until the view painted.
      std::atomic<int> during = 0;
      QRegion after;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (phase == Before) ++before;
        if (phase == During) ++during;
        if (phase == After) after += static_cast<QPaintEvent*>(event)->region();
        return false;
      }
    } paints;
    view->GetSafeHwnd()->installEventFilter(&paints);
    // The view settles first: what its paints set going (the pictures made after a paint) is over.
    for (int quiet = 0, passes = 0; quiet < 3 && passes < 200; ++passes) {
      const int painted = paints.before;
      QCoreApplication::processEvents();
      Wex::RunIdleUpdate();
      quiet = paints.before == painted ? quiet + 1 : 0;
    }
    // The table stays held until the view painted during the wait, however long the loaded machine takes to get
    // there: the test sees what happens during a wait, not a race with the machine's pace.
    CSlowDocuments slow(name, [&] { return paints.during.load() > 0; });
    view->GetSafeHwnd()->update();
    paints.phase = CPaints::During;
    EXPECT_EQ(first->GetTaskId(), task);
    paints.phase = CPaints::After;
    EXPECT_TRUE(slow.WaitedOn()) << "the read waited for the server";
    EXPECT_GE(paints.during.load(), 1) << "the window painted while the station waited";
    const QRect whole = view->GetSafeHwnd()->rect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.after.contains(whole); }, 10000))
        << "the whole view painted again after the wait";
    view->GetSafeHwnd()->removeEventFilter(&paints);
    Meet(frame);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// The task went back to its queue while the station was not looking, and the station fills its menus while a slow
// server keeps it waiting: the idle passes that run during the wait leave the task's window alone (the menu's
// commands are still asking about it), and the first pass after the wait lets it go and says why, once.
TEST_F(ServerInsideSlowServer, ATaskLostWhileAMenuWaitsForTheServerLetsItsWindowGoOnceTheWaitIsOver) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", true, -1, [&](CMainFrame& frame) {
    auto* explorer = dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_TRUE(explorer) << "the task came as the station opened";
    ASSERT_TRUE(ShowThumbnails(frame, explorer));
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second'");
    Admin().Exec("SELECT public.qv_sweep_tickets()");
    ASSERT_EQ(Tasks(), QStringList{"500 waiting"});
    messages.Clear();
    // Going on writes the typing, which the server refuses: the station learns that the task is lost.
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);

    bool filling = false, goneWhileFilling = false;
    const QPointer<QWidget> window = explorer->GetSafeHwnd();
    QObject::connect(window.data(), &QObject::destroyed, [&] { goneWhileFilling = filling; });
    {
      CSlowDocuments slow(name);
      filling = true;
      for (QMenu* menu : frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->findChildren<QMenu*>())
        Q_EMIT menu->aboutToShow();
      filling = false;
      EXPECT_TRUE(slow.WaitedOn()) << "the menus waited for the server";
    }
    EXPECT_FALSE(goneWhileFilling);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Wex::RunIdleUpdate();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        10000))
        << "the lost task's window stays";
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_EQ(shown.count(Qel::GetMessageText("ERR_EN_TASK_LOST").Q()), 1) << shown.join(" | ").toStdString();
  }));
}

// ---- A station holds its work

// The claims of Monday on a server whose tickets live twenty seconds: a station's calls alone would let its ticket
// run out within a minute of reading.
class HeldWorkInside : public ServerInsideOutage {
protected:
  void SetUp() override {
    ServerInsideOutage::SetUp();
    if (IsSkipped()) return;
    Admin().Exec("UPDATE qv_settings SET value = 20 WHERE name = 'ticket_seconds'");
  }
  void TearDown() override {
    if (Inside()) Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    ServerInsideOutage::TearDown();
  }
  // How many values the server keeps of the claim's field: one, once a correction is stored.
  qint64 StoredValues(const QString& claim, int64_t fieldId) {
    const QString schema = QStringLiteral("qv_project_%1")
                               .arg(Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0));
    return Admin()
        .Exec(QStringLiteral("SELECT count(*) FROM %1.qv_field_values v JOIN %1.qv_documents d ON d.id = v.document_id "
                             "WHERE d.name = $1 AND v.field_id = $2")
                  .arg(schema)
                  .toUtf8()
                  .constData(),
              {claim, QString::number(fieldId)})
        .Int(0, 0);
  }
  // The user's tickets that the server counts live for some seconds yet.
  static qint64 LiveTickets(const char* user, int seconds) {
    return Admin()
        .Exec("SELECT count(*) FROM qv_tickets WHERE user_name = $1 AND expires > now() + make_interval(secs => $2)",
              {QString::fromLatin1(user), QString::number(seconds)})
        .Int(0, 0);
  }
  // Goes on to the next claim, which stores what was typed into the first, as a person goes on.
  static void GoOn(CMainFrame& frame, CTaskExplorerFrame* explorer) {
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    Meet(frame);
  }
};

// The validator types a name and then reads on for a minute, three times as long as a ticket lives, touching
// nothing: the station's keeper holds the ticket, and going on stores the name, once, in the task the station still
// holds.
TEST_F(HeldWorkInside, AValidatorIdleForThreeTicketLivesStoresItsCorrectionOnceInItsTask) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    // A person reading: the station's events run, nobody clicks. The wait is the test: a ticket's life three times.
    QTest::qWait(60000);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    EXPECT_GE(LiveTickets("vico", 5), 1) << "the ticket ran out while the station sat idle";
    GoOn(frame, explorer);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_EQ(StoredValues("Claim 1", nameId), 1);
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// The server stops under a validator who has typed a name, for a minute, three times as long as a ticket lives.
// Nobody clicks: the station says by itself that it works offline (once), and that it is online again once the server
// is back; the time the server was stopped was no station's, so the ticket still holds the task, and going on stores
// the name once.
TEST_F(HeldWorkInside, AValidatorsTaskAndTypingOutlastAMinuteWithoutTheServerAndItComesBackWithoutAClick) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    EXPECT_EQ(ConnectionPane(frame), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
    // The keeper has renewed the ticket since it was taken: the server knows the station was there a moment ago.
    ASSERT_TRUE(QvTest::WaitUntil([&] { return LiveTickets("vico", 18) >= 1; }, 30000));

    Stop();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ConnectionPane(frame) == Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"); }, 30000))
        << "the station did not see the server go";
    QTest::qWait(60000);
    // Started again as after a crash: the station's keeper is the first to reach it.
    ASSERT_EQ(QvServerTest::StartServerUnresumed(), QString());
    stopped = false;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ConnectionPane(frame) == Qel::GetMessageText("MSG_SH_WORKING_ONLINE"); }, 30000))
        << "the station did not come back by itself";
    EXPECT_TRUE(QvTest::WaitUntil([&] { return LiveTickets("vico", 5) >= 1; }, 30000))
        << "the ticket did not outlast the outage";
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    EXPECT_TRUE(pane->IsDocumentModified()) << "the typing is kept";
    // The outage is said once at most, in the program's words (the station's own look at its windows met it).
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    EXPECT_LE(shown.size(), 1) << shown.join(" | ").toStdString();
    for (const QString& text : shown)
      EXPECT_TRUE(QvServerTest::OutageWords(serverName).contains(text)) << text.toStdString();
    messages.Clear();

    GoOn(frame, explorer);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_EQ(StoredValues("Claim 1", nameId), 1);
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Tasks(), QStringList{"500 held"});
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

// The tests above, a minute of wall time each, on a throw-away cluster of their own (ctest's entry server/held-work),
// each with a time of its own: neither fails for the time the other took.
TEST(HeldWorkCluster, TicketsHoldThroughIdleTimeAndOutagesInAThrowAwayCluster) {
  if (Inside()) GTEST_SKIP() << "already inside the cluster";
  const int caseMs = 300000 * std::max(1, qEnvironmentVariableIntValue("QV_TEST_TIMEOUT_SCALE"));
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_SERVER_INSIDE"), QStringLiteral("HeldWorkInside.*"), 3 * caseMs,
                                     &exitCode, &out, caseMs))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ]"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QLatin1String("FAILED"))) << out.toStdString();
  if (!QvTest::SkippedTests(out).isEmpty() && !HasFailure()) GTEST_SKIP() << out.toStdString();
}

// An administrator takes the task from a validator who has typed a name and not stored it yet.
class ServerInsideLostWork : public ServerInsideOutage {
protected:
  void SetUp() override {
    ServerInsideOutage::SetUp();
    if (IsSkipped()) return;
    QvServerTest::MakeLogins({{"lost_adam", "qv_administrator"}});
  }
};

// The station sees the task go without being asked (its keeper looks at what its ticket holds), says so, names the
// value the server did not store and copies it to the clipboard as the user asks. The value is kept: once the
// administrator lets the task go and the station takes it again, the name is written into its field, since nobody
// changed the field meanwhile.
TEST_F(ServerInsideLostWork, ATaskTheAdministratorTakesNamesTheTypingNotStoredOffersItAndWritesItWhenTheTaskIsBack) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    messages.Clear();
    // Told that the task went, then asked whether to copy what was not stored: yes.
    messages.PushAnswer(Qel::IDOK);
    messages.PushAnswer(Qel::IDYES);
    QGuiApplication::clipboard()->clear();

    // The administrator's ticket holds the task from now on.
    const Qel::CPtr<IServerConnection> adam = QvServerTest::StationAs(address, "lost_adam", "lost_adam-pass");
    CServerTicket ticket;
    ASSERT_TRUE(adam->AcquireTicket(ticket));
    Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2",
                 {QString::number(ticket.Id), QString::number(task)});

    const QPointer<QWidget> window = explorer->GetSafeHwnd();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // The idle pass the program's loop runs when it waits for events, as the keeper's note asks for it.
          Wex::RunIdleUpdate();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        30000))
        << "the station went on showing the lost task";
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown[0], Qel::GetMessageText("ERR_EN_TASK_TAKEN_AWAY").Q());
    const QString line = Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE").Q().arg("Claim 1", "Name", "Anna");
    EXPECT_TRUE(shown[1].contains(line)) << shown[1].toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
    EXPECT_EQ(Stored("Claim 1", nameId), "(none)") << "the administrator's task took a value it was not given";
    EXPECT_EQ(Held(frame), -1);
    ASSERT_EQ(frame.GetTasks().GetKeptValues().size(), 1u);

    // The administrator gives the task back to its queue; the station takes it again.
    messages.Clear();
    Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {QString::number(task)});
    CTaskExplorerFrame* again = OpenNextTask(frame);
    ASSERT_TRUE(again);
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_TRUE(frame.GetTasks().GetKeptValues().empty());
    shown.clear();
    for (const auto& record : messages.Records()) shown << record.text.Q();
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].contains(line)) << shown[0].toStdString();
  }));
}

// How a task is taken from the validator that holds it while the station does not know yet.
enum class TTakenAway {
  // The administrator's ticket holds it.
  ByTheAdministrator,
  // The administrator sends it back to its queue. (No other station takes it there while this one holds what it
  // shows.)
  BackToItsQueue,
};

struct CTakenAwayCase {
  const char* name;
  TTakenAway how;
};
void PrintTo(const CTakenAwayCase& c, std::ostream* os) { *os << c.name; }

class ServerInsideLostWrite : public ServerInsideLostWork, public testing::WithParamInterface<CTakenAwayCase> {};

// The validator saves the typed name right after its task was taken from it, before the station learnt of it: the
// write meets the server's refusal, which the station tells in its words for a task taken from it, not in the
// server's. Once it learns of the loss it names the typing, keeps it and writes it when the task is back, as for any
// other loss.
TEST_P(ServerInsideLostWrite, AWriteThatMeetsTheTaskTakenFromTheStationIsToldAsTheTasksLossAndItsTypingIsKept) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    messages.Clear();
    // Told that the task went, then asked whether to copy what was not stored: no.
    messages.PushAnswer(Qel::IDOK);
    messages.PushAnswer(Qel::IDNO);
    const QString id = QString::number(task);
    switch (GetParam().how) {
    case TTakenAway::ByTheAdministrator: {
      const Qel::CPtr<IServerConnection> adam = QvServerTest::StationAs(address, "lost_adam", "lost_adam-pass");
      CServerTicket ticket;
      ASSERT_TRUE(adam->AcquireTicket(ticket));
      Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2", {QString::number(ticket.Id), id});
      break;
    }
    case TTakenAway::BackToItsQueue:
      Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {id});
      break;
    }
    // Saved with the document's Save command. No event is handled between the take and the write: whatever the
    // keeper learnt meanwhile waits in the queue, and the write goes to the server.
    CDocumentFrame* pane = explorer->GetDocumentFrame();
    ASSERT_TRUE(pane);
    pane->SendMessage(Wex::WM_COMMAND, CDocumentFrame::ID_SAVE);
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    ASSERT_FALSE(shown.isEmpty()) << "the refused write was not told";
    EXPECT_EQ(shown[0], Qel::GetMessageText("ERR_EN_TASK_TAKEN_AWAY").Q()) << shown.join(" | ").toStdString();
    EXPECT_EQ(Stored("Claim 1", nameId), "(none)");

    const QPointer<QWidget> window = explorer->GetSafeHwnd();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Wex::RunIdleUpdate();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        30000))
        << "the station went on showing the lost task";
    shown.clear();
    for (const auto& record : messages.Records()) shown << record.text.Q();
    const QString line = Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE").Q().arg("Claim 1", "Name", "Anna");
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[1].contains(line)) << shown[1].toStdString();
    ASSERT_EQ(frame.GetTasks().GetKeptValues().size(), 1u);

    // The task back in its queue, the station takes it again and writes the typing kept.
    messages.Clear();
    Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {id});
    ASSERT_TRUE(OpenNextTask(frame));
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Stored("Claim 1", nameId), "Anna");
    EXPECT_TRUE(frame.GetTasks().GetKeptValues().empty());
  }));
}

INSTANTIATE_TEST_SUITE_P(ServerInside, ServerInsideLostWrite,
                         testing::Values(CTakenAwayCase{"ByTheAdministrator", TTakenAway::ByTheAdministrator},
                                         CTakenAwayCase{"BackToItsQueue", TTakenAway::BackToItsQueue}),
                         [](const testing::TestParamInfo<CTakenAwayCase>& info) { return info.param.name; });

// The send dialog (Send to Exceptions) that is up, with its comment field and its OK button; all null while none is.
struct CShownSendDialog {
  QWidget* dialog = nullptr;
  QLineEdit* comment = nullptr;
  QAbstractButton* ok = nullptr;
};
CShownSendDialog ShownSendDialog() {
  CShownSendDialog shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !dynamic_cast<CSendTaskDlg*>(Wex::CWindow::FromHandlePermanent(top))) continue;
    shown.dialog = top;
    for (QWidget* child : top->findChildren<QWidget*>()) {
      const int id = child->property("ctrlId").toInt();
      if (id == CSendTaskDlg::IDC_COMMENT) shown.comment = qobject_cast<QLineEdit*>(child);
      if (id == Qel::IDOK) shown.ok = qobject_cast<QAbstractButton*>(child);
    }
  }
  return shown;
}

// The program's own message boxes, read and answered as a person does: each once the program's loop has run its idle
// pass under it (anyone reads a box for longer than that), with its default button; with No once too many came (the
// question asked again and again would never end). Notes each box's text, and those that opened while another box or
// dialog was up.
class CBoxReader {
public:
  CBoxReader() {
    m_idle = Wex::AddIdleHandler([this] {
      for (CSeen& seen : m_seen)
        if (seen.box && seen.box == QApplication::activeModalWidget()) seen.idleUnder = true;
    });
    m_look.setInterval(10);
    QObject::connect(&m_look, &QTimer::timeout, [this] { Look(); });
    m_look.start();
  }
  ~CBoxReader() { Wex::RemoveIdleHandler(m_idle); }
  CBoxReader(const CBoxReader&) = delete;
  CBoxReader& operator=(const CBoxReader&) = delete;

  // Whether a box or a dialog other than `self` is up.
  static bool OtherWindowUp(const QWidget* self) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == self || !top->isVisible()) continue;
      if (qobject_cast<QMessageBox*>(top) || top->isModal() ||
          dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(top)))
        return true;
    }
    return false;
  }
  static bool AnyBoxUp() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(top) && top->isVisible()) return true;
    return false;
  }

  QStringList texts;
  QStringList piled;
  // The buttons the next boxes are answered with, one a box, before the default button.
  std::vector<QMessageBox::StandardButton> answers;

private:
  struct CSeen {
    QPointer<QMessageBox> box;
    bool idleUnder = false;
  };
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    auto seen = std::find_if(m_seen.begin(), m_seen.end(), [&](const CSeen& s) { return s.box == box; });
    if (seen == m_seen.end()) {
      m_seen.push_back({box, false});
      texts << box->text();
      if (OtherWindowUp(box)) piled << box->text();
      Wex::RequestIdleUpdate();
      return;
    }
    if (!seen->idleUnder) {
      Wex::RequestIdleUpdate();
      return;
    }
    QAbstractButton* answer =
        texts.size() > 12 && box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->defaultButton();
    if (!answers.empty()) {
      if (QAbstractButton* asked = box->button(answers.front())) answer = asked;
      answers.erase(answers.begin());
    }
    if (!answer && !box->buttons().isEmpty()) answer = box->buttons().front();
    if (answer) answer->click();
  }
  std::vector<CSeen> m_seen;
  QTimer m_look;
  int m_idle = 0;
};

class ServerInsideLostVerification : public ServerInsideOutageCharacters {
protected:
  void SetUp() override {
    ServerInsideOutageCharacters::SetUp();
    if (IsSkipped()) return;
    QvServerTest::MakeLogins({{"lost_vadam", "qv_administrator"}});
  }
};

// A verifier with automatic receiving on corrects the letters of its task, and the administrator takes the task. Real
// boxes, each read only after the program's loop ran under it: the loss is told once, nothing asks to save results
// the server would refuse, the corrections not stored are named once, and no box opens over another. The station
// then waits for its next task with no box up; the administrator gives the task back, the station takes it again and
// writes the kept corrections into their fields, said in a box of its own, and works the task taken again to its end.
TEST_F(ServerInsideLostVerification, ALostTaskIsToldOnceWithNoBoxOverAnotherAndNoQuestionToSaveWhatTheServerRefuses) {
  CreateTask(400, {0, 1, 2});
  // The program's own boxes, each running its own loop.
  Wex::CWexMessageHandler shown;
  Qel::CMessageHandlerSwitcher use(&shown);
  CBoxReader boxes;
  int waits = 0;
  bool boxUnderWait = false;
  qint64 task = -1;
  QString ticket;
  qint64 heldAgainByItsTicket = -1;
  QStringList lines, claims;
  EXPECT_TRUE(Run(
      ST_Verificator, "vera", true, -1,
      [&](CMainFrame& frame) {
        task = Held(frame);
        ASSERT_NE(task, -1);
        ticket = Admin().Exec("SELECT ticket_id FROM qv_tasks WHERE id = $1", {QString::number(task)}).Text(0, 0);
        CVerificationSession* session = frame.GetVerificationSession();
        ASSERT_NE(session, nullptr);
        IVerificationGroup* group = session->GetCurrentGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetObjectCount(), 3);
        for (int i = 0; i < group->GetObjectCount(); ++i) {
          auto* letter = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
          ASSERT_TRUE(letter);
          letter->SetCharacter(u'0');
          claims << letter->GetDocument()->GetName().Q();
          lines << Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE")
                       .Q()
                       .arg(letter->GetDocument()->GetName().Q(), letter->GetFieldName().Q(), "120");
        }
        ASSERT_TRUE(session->GetUndoStack() && session->GetUndoStack()->IsModified());

        const Qel::CPtr<IServerConnection> adam = QvServerTest::StationAs(address, "lost_vadam", "lost_vadam-pass");
        CServerTicket ticket;
        ASSERT_TRUE(adam->AcquireTicket(ticket));
        Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2",
                     {QString::number(ticket.Id), QString::number(task)});

        // The program's own loop, as it runs while nobody touches the station, until it has waited for a task the
        // second time (the task taken again had nothing left to verify once the kept corrections were written into
        // it) and nothing is up; a bound only so that a station that never gets there ends the test.
        QEventLoop loop;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
          Wex::RequestIdleUpdate();
          if (waits > 1 && !CBoxReader::OtherWindowUp(nullptr)) loop.quit();
        });
        look.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(waits, 2) << "the station did not wait for its next task";
        EXPECT_TRUE(frame.GetTasks().GetKeptValues().empty()) << "the kept corrections were not written";
        for (const QString& claim : claims) EXPECT_EQ(Stored(claim, amountId), "120") << claim.toStdString();
      },
      [&](CWaitForTaskDlg& dialog) {
        if (++waits > 1) {
          // Receiving ends here, so that the test does.
          dialog.m_task = nullptr;
          dialog.CloseDialog(Qel::IDOK);
          return;
        }
        boxUnderWait = CBoxReader::AnyBoxUp();
        Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $1", {QString::number(task)});
        dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
        EXPECT_NE(dialog.m_task, nullptr) << "the task given back was not taken";
        heldAgainByItsTicket =
            Admin()
                .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id = $2", {QString::number(task), ticket})
                .Int(0, 0);
      }));
  const QString told = Qel::GetMessageText("ERR_EN_TASK_TAKEN_AWAY").Q();
  const QString named = lines.join(u'\n');
  const QStringList expected{told, Qel::GetMessageText("MSG_SH_UNSTORED_VALUES").Q().arg(named),
                             Qel::GetMessageText("MSG_SH_KEPT_VALUES_WRITTEN").Q().arg(named)};
  EXPECT_EQ(boxes.texts, expected) << boxes.texts.join("\n----\n").toStdString();
  EXPECT_TRUE(boxes.piled.isEmpty()) << "opened over another box or dialog:\n"
                                     << boxes.piled.join("\n----\n").toStdString();
  EXPECT_FALSE(boxUnderWait) << "the wait for the next task opened under a box";
  // The task taken again is the station's, held by the ticket that held it before the loss, and the loss told before
  // let it not go: the station worked it to its end, and it went on to the next queue, nobody's.
  EXPECT_EQ(heldAgainByItsTicket, 1);
  EXPECT_EQ(Admin()
                .Exec("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 500 AND ticket_id IS NULL",
                      {QString::number(task)})
                .Int(0, 0),
            1)
      << "the task taken again was let go";
}

class ServerInsideVerifierSend : public ServerInsideLostVerification {};

// The verifier sends its task to the exceptions with the main window's command while the server refuses it (the
// exceptions queue is gone) or is stopped: the program's comment dialog stays with the comment and says why under it,
// and the task stays the station's with its verification window. The corrections made in the run are stored at the
// first OK, asked once, while the task is still the station's. Once the server takes the task at OK again, the dialog
// closes, the task waits at the exceptions with the comment, and the station goes on to wait for its next task. A task
// the administrator took meanwhile closes the dialog at OK: the loss is told, and the station goes on as after it.
TEST_F(ServerInsideVerifierSend, TheSendIsMadeAtOkWhileTheTaskAndItsWindowStandAndAFailureKeepsTheComment) {
  enum TFault { Refused, Stopped, Taken };
  struct Case {
    const char* name;
    TFault fault;
    bool corrects;  // letters corrected before the send: the question to save them comes at the first OK
  };
  const Case cases[] = {
      // The corrections stored make the claims verified: the case that stores them comes last.
      {"the server is stopped", Stopped, false},
      {"the administrator took the task", Taken, false},
      {"the server refuses the send", Refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    CreateTask(400, {0, 1, 2});
    const QString position = Admin()
                                 .Exec(
                                     "SELECT q.position FROM qv_queues q JOIN qv_projects p ON p.id = q.project_id "
                                     "WHERE p.name = $1 AND q.stage = 1000",
                                     {name})
                                 .Text(0, 0);
    ASSERT_FALSE(position.isEmpty());
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    int waits = 0;
    qint64 task = -1;
    QStringList claims;
    Qel::CPtr<IServerConnection> adam;
    EXPECT_TRUE(Run(
        ST_Verificator, "vera", true, -1,
        [&](CMainFrame& frame) {
          task = Held(frame);
          ASSERT_NE(task, -1);
          CVerificationSession* session = frame.GetVerificationSession();
          ASSERT_NE(session, nullptr);
          IVerificationGroup* group = session->GetCurrentGroup();
          ASSERT_NE(group, nullptr);
          ASSERT_EQ(group->GetObjectCount(), 3);
          if (c.corrects) {
            for (int i = 0; i < group->GetObjectCount(); ++i) {
              auto* letter = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
              ASSERT_TRUE(letter);
              letter->SetCharacter(u'0');
              claims << letter->GetDocument()->GetName().Q();
            }
            ASSERT_TRUE(session->GetUndoStack() && session->GetUndoStack()->IsModified());
            messages.PushAnswer(Qel::IDYES);
          }
          const QPointer<QWidget> window = frame.GetWorkAreaWindow()->GetSafeHwnd();
          bool opened = false, stayed = false, windowStayed = false, closedAfterSend = false;
          QString reason, kept;
          // The dialog is answered in its own loop, once it is up.
          QTimer look;
          look.setInterval(20);
          QObject::connect(&look, &QTimer::timeout, [&] {
            const CShownSendDialog shownDialog = ShownSendDialog();
            QWidget* dialog = shownDialog.dialog;
            QLineEdit* comment = shownDialog.comment;
            QAbstractButton* ok = shownDialog.ok;
            if (!dialog) return;
            look.stop();
            opened = true;
            auto* note = dialog->findChild<QLabel*>(QStringLiteral("sendNote"));
            ASSERT_TRUE(comment && ok && note);
            const QPointer<QWidget> shown = dialog;
            QTest::keyClicks(comment, "Page two missing");
            if (c.fault == Stopped) {
              Stop();
            } else if (c.fault == Refused) {
              Admin().Exec(
                  "DELETE FROM qv_queues q USING qv_projects p WHERE p.id = q.project_id AND p.name = $1 AND "
                  "q.stage = 1000",
                  {name});
            } else {
              adam = QvServerTest::StationAs(address, "lost_vadam", "lost_vadam-pass");
              CServerTicket ticket;
              ASSERT_TRUE(adam->AcquireTicket(ticket));
              Admin().Exec("UPDATE qv_tasks SET ticket_id = $1 WHERE id = $2",
                           {QString::number(ticket.Id), QString::number(task)});
            }
            ok->click();
            stayed = shown && shown->isVisible();
            windowStayed = window && frame.GetWorkAreaWindow() && frame.GetWorkAreaWindow()->GetSafeHwnd() == window &&
                           frame.GetVerificationSession() == session && Held(frame) == task;
            if (stayed) {
              reason = note->isHidden() ? QString() : note->text();
              kept = comment->text();
            }
            if (c.fault == Stopped)
              Start();
            else if (c.fault == Refused)
              Admin().Exec(
                  "INSERT INTO qv_queues (project_id, stage, position) SELECT id, 1000, $2 FROM qv_projects "
                  "WHERE name = $1",
                  {name, position});
            if (stayed) {
              ok->click();
              closedAfterSend = !shown || !shown->isVisible();
            }
            // Whatever happened, the dialog ends so that the command returns.
            if (shown && shown->isVisible()) shown->close();
          });
          look.start();
          frame.SendMessage(Wex::WM_COMMAND, ID_SEND_TO_EXCEPTIONS);
          ASSERT_TRUE(opened) << "the program's dialog did not open";
          if (c.fault == Taken) {
            EXPECT_FALSE(stayed) << "the dialog of a lost task stayed";
          } else {
            EXPECT_TRUE(stayed) << "the dialog closed with the failure, and the comment with it";
            EXPECT_TRUE(windowStayed) << "the task's window went before the server took the task";
            if (c.fault == Stopped)
              EXPECT_TRUE(QvServerTest::OutageWords(serverName).contains(reason)) << reason.toStdString();
            else
              EXPECT_EQ(reason, Qel::CError("ERR_EN_NO_SUCH_QUEUE", {"1000"}).GetMessageText().Q());
            EXPECT_EQ(kept, "Page two missing");
            EXPECT_TRUE(closedAfterSend);
          }
          EXPECT_EQ(Held(frame), -1);
          EXPECT_EQ(frame.GetVerificationSession(), nullptr);
          EXPECT_EQ(waits, 1) << "the station did not go on to wait for its next task";
        },
        [&](CWaitForTaskDlg& dialog) {
          ++waits;
          // Receiving ends here, so that the test does.
          dialog.m_task = nullptr;
          dialog.CloseDialog(Qel::IDOK);
        }));
    QStringList told;
    for (const auto& record : messages.Records()) told << record.text.Q();
    if (c.fault == Taken) {
      EXPECT_EQ(Tasks().join(" | "), "400 held");
      // Told once, whether the station saw the loss before the call or the server answered the call with it.
      ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
      EXPECT_TRUE(told.front() == Qel::GetMessageText("ERR_EN_TASK_TAKEN_AWAY").Q() ||
                  told.front() == Qel::GetMessageText("ERR_EN_TASK_LOST").Q())
          << told.front().toStdString();
    } else {
      EXPECT_EQ(Tasks().join(" | "), "1000 waiting Page two missing");
      EXPECT_EQ(told.join(" | "), c.corrects ? Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT").Q() : QString());
    }
    for (const QString& claim : claims) EXPECT_EQ(Stored(claim, amountId), "120") << claim.toStdString();
  }
}

// What keeps the verifier's send at the comment dialog's OK, other than the server being away: the verification
// window's own question answered Cancel (the person's choice: the dialog stays as it was, nothing more is said), or
// results the server refuses to store (the dialog says why under the comment, with no box of its own). The program's
// real boxes, each answered from its own loop. Either way the task, its window and the comment stay; OK again sends the
// task with the comment, after the question asked again: No gives the corrections up, Yes stores them.
TEST_F(ServerInsideVerifierSend, AWindowThatHoldsTheSendBackSaysWhyUnderTheCommentUnlessThePersonCancelled) {
  enum THold { Cancelled, Refused };
  struct Case {
    const char* name;
    THold hold;
    QMessageBox::StandardButton again;  // the answer to the question at the second OK
    const char* stored;
  };
  // The corrections stored make the claims verified: the case that stores them comes last.
  for (const Case& c : {Case{"the save question answered Cancel", Cancelled, QMessageBox::No, "12O"},
                        Case{"the server refuses the results", Refused, QMessageBox::Yes, "120"}}) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    const QString schema = QvServerTest::ProjectSchema(name);
    CreateTask(400, {0, 1, 2});
    Wex::CWexMessageHandler shown;
    Qel::CMessageHandlerSwitcher use(&shown);
    CBoxReader boxes;
    int waits = 0;
    QStringList claims, boxesAtFirstOk;
    QString reason, kept;
    bool opened = false, stayed = false, windowStayed = false, closedAfterSend = false;
    EXPECT_TRUE(Run(
        ST_Verificator, "vera", true, -1,
        [&](CMainFrame& frame) {
          const qint64 task = Held(frame);
          ASSERT_NE(task, -1);
          CVerificationSession* session = frame.GetVerificationSession();
          ASSERT_NE(session, nullptr);
          IVerificationGroup* group = session->GetCurrentGroup();
          ASSERT_NE(group, nullptr);
          ASSERT_EQ(group->GetObjectCount(), 3);
          for (int i = 0; i < group->GetObjectCount(); ++i) {
            auto* letter = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
            ASSERT_TRUE(letter);
            letter->SetCharacter(u'0');
            claims << letter->GetDocument()->GetName().Q();
          }
          ASSERT_TRUE(session->GetUndoStack() && session->GetUndoStack()->IsModified());
          if (c.hold == Cancelled) {
            boxes.answers = {QMessageBox::Cancel};
          } else {
            boxes.answers = {QMessageBox::Yes};
            Admin().Exec(QStringLiteral("ALTER TABLE %1.qv_field_values ADD CONSTRAINT claims_refused_here "
                                        "CHECK (text IS DISTINCT FROM '120') NOT VALID")
                             .arg(schema)
                             .toUtf8()
                             .constData());
          }
          const QPointer<QWidget> window = frame.GetWorkAreaWindow()->GetSafeHwnd();
          QTimer look;
          look.setInterval(20);
          QObject::connect(&look, &QTimer::timeout, [&] {
            const CShownSendDialog shownDialog = ShownSendDialog();
            QWidget* dialog = shownDialog.dialog;
            QLineEdit* comment = shownDialog.comment;
            QAbstractButton* ok = shownDialog.ok;
            if (!dialog) return;
            look.stop();
            opened = true;
            auto* note = dialog->findChild<QLabel*>(QStringLiteral("sendNote"));
            ASSERT_TRUE(comment && ok && note);
            const QPointer<QWidget> shown = dialog;
            QTest::keyClicks(comment, "Stamp torn off");
            ok->click();
            boxesAtFirstOk = boxes.texts;
            stayed = shown && shown->isVisible();
            windowStayed = window && frame.GetWorkAreaWindow() && frame.GetWorkAreaWindow()->GetSafeHwnd() == window &&
                           frame.GetVerificationSession() == session && Held(frame) == task;
            if (stayed) {
              reason = note->isHidden() ? QString() : note->text();
              kept = comment->text();
            }
            if (c.hold == Refused)
              Admin().Exec(QStringLiteral("ALTER TABLE %1.qv_field_values DROP CONSTRAINT claims_refused_here")
                               .arg(schema)
                               .toUtf8()
                               .constData());
            boxes.answers = {c.again};
            if (stayed) {
              ok->click();
              closedAfterSend = !shown || !shown->isVisible();
            }
            // Whatever happened, the dialog ends so that the command returns.
            if (shown && shown->isVisible()) shown->close();
          });
          look.start();
          frame.SendMessage(Wex::WM_COMMAND, ID_SEND_TO_EXCEPTIONS);
          EXPECT_EQ(Held(frame), -1);
          EXPECT_EQ(frame.GetVerificationSession(), nullptr);
        },
        [&](CWaitForTaskDlg& dialog) {
          ++waits;
          // Receiving ends here, so that the test does.
          dialog.m_task = nullptr;
          dialog.CloseDialog(Qel::IDOK);
        }));
    ASSERT_TRUE(opened) << "the program's dialog did not open";
    const QString question = Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT").Q();
    EXPECT_EQ(boxesAtFirstOk, QStringList{question})
        << "no box but the question: " << boxesAtFirstOk.join(" | ").toStdString();
    EXPECT_TRUE(stayed) << "the dialog closed, and the comment with it";
    EXPECT_TRUE(windowStayed) << "the task's window went before the server took the task";
    if (c.hold == Cancelled)
      EXPECT_EQ(reason, QString()) << "the person's own Cancel needs no word";
    else
      EXPECT_TRUE(reason.contains("claims_refused_here")) << "not said why: " << reason.toStdString();
    EXPECT_EQ(kept, "Stamp torn off");
    EXPECT_TRUE(closedAfterSend);
    EXPECT_EQ(boxes.texts, (QStringList{question, question})) << boxes.texts.join(" | ").toStdString();
    EXPECT_EQ(waits, 1) << "the station did not go on to wait for its next task";
    EXPECT_EQ(Tasks().join(" | "), "1000 waiting Stamp torn off");
    for (const QString& claim : claims) EXPECT_EQ(Stored(claim, amountId), c.stored) << claim.toStdString();
  }
}

// A kept value is not written over what another station stored in the field meanwhile: the user is told which value
// stays unwritten, and may copy it.
TEST_F(ServerInsideLostWork, AKeptValueWhoseFieldChangedMeanwhileIsNotWrittenAndTheUserIsTold) {
  CreateTask(500, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const qint64 task = Held(frame);
    ASSERT_NO_FATAL_FAILURE(TypeNameIntoFirstClaim(frame, explorer, "Anna"));
    messages.Clear();
    // The ticket runs out while the station is away: the task goes back to its queue.
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE user_name = 'vico'");
    Admin().Exec("SELECT public.qv_sweep_tickets()");
    const QPointer<QWidget> window = explorer->GetSafeHwnd();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          Wex::RunIdleUpdate();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        30000));
    ASSERT_EQ(frame.GetTasks().GetKeptValues().size(), 1u);
    // Another validator takes the task meanwhile, stores another name and hands the task back.
    {
      Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      const Qel::CPtr<IServerConnection> connection =
          QvServerTest::StationAs(address, "taskx_vico2", "taskx-vico2-pass");
      connection->SetClientType(3);
      other->OpenServerProject(connection.Get());
      const Qel::CPtr<IEnterpriseTask> taken = connection->GetTaskManager()->ReceiveTask(other.Get(), 500, 0);
      ASSERT_TRUE(taken);
      EXPECT_EQ(taken->GetId(), task);
      const Qel::CPtr<IBatchItem> batch = taken->GetBatchItems().front();
      batch->GetBatch()->GetDocuments()->GetAt(0)->SetFieldValue(nameId, "Berta", FVT_Text, true, {});
      connection->GetTaskManager()->ReturnTask(taken.Get());
      other->CloseProject();
    }
    messages.Clear();
    ASSERT_TRUE(OpenNextTask(frame));
    EXPECT_EQ(Held(frame), task);
    EXPECT_EQ(Stored("Claim 1", nameId), "Berta");
    EXPECT_TRUE(frame.GetTasks().GetKeptValues().empty());
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    const QString line = Qel::GetMessageText("MSG_SH_UNSTORED_VALUE_LINE").Q().arg("Claim 1", "Name", "Anna");
    EXPECT_EQ(shown[0], Qel::GetMessageText("MSG_SH_KEPT_VALUES_CHANGED").Q().arg(line));
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
