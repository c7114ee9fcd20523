// Working on a received task of a server project in the task explorer: walking only the task's documents, the commands
// by the selection, sending the task on, postponing it, setting documents aside and the task's priorities. The fixtures
// are in ServerFrameFixtures.h.

#include "ServerFrameFixtures.h"
#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Explorer/Base/DocumentIterators.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Base/TaskCommentBand.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Explorer/Frames/TaskSuperGridView.h"
#include "Dialogs/Server/CreateTaskDlg.h"
#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "ModalAnswer.h"
#include "WexDialog.h"
#include "WexDataTransfer.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "EngineVerification.h"
#include "EngineDocumentTree.h"
#include "ServerInsideSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <thread>
#include <QImage>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerFrameTest::Enabled;
using QvServerFrameTest::ServerInsideTaskExplorer;
using QvServerTest::Admin;

namespace {

TEST_F(ServerInsideTaskExplorer, AReceivedTaskOpensInTheTaskExplorerWhichWalksOnlyItsDocumentsAndSendsItOn) {
  // Documents 0 and 2 are the task's; document 1, between them, belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetTask()->GetId(), Held(frame));
    EXPECT_EQ(GetWorkAreaFrame(explorer)->GetWorkAreaKind(), WAK_Task);
    // A task of the batch-assembling stage keeps its own choice of grid or thumbnails.
    CProjectExplorerFrameSettings& views = CShellSettings::Instance()->m_projectExplorerFrame;
    views.ShowListView = true;
    views.ShowListViewInAssemblingQueue = false;
    EXPECT_FALSE(explorer->IsListMode());
    explorer->SetListMode(true);
    EXPECT_TRUE(views.ShowListViewInAssemblingQueue);
    EXPECT_TRUE(views.ShowListView);
    views.ShowListViewInAssemblingQueue = false;
    explorer->SetListMode(false);
    EXPECT_TRUE(views.ShowListView);
    views.ShowListViewInAssemblingQueue = true;
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    ASSERT_EQ(documents->GetCount(), 3);
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    EXPECT_TRUE(explorer->IsDocumentInScope(first.Get()));
    EXPECT_FALSE(explorer->IsDocumentInScope(other.Get()));
    EXPECT_TRUE(explorer->IsDocumentInScope(last.Get()));

    // Another station asking the queue meanwhile gets nothing: the task is this station's.
    auto elsewhere =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    elsewhere->SetAddress(address);
    elsewhere->SetUserName("taskx_vico2");
    elsewhere->SetPassword("taskx-vico2-pass");
    EXPECT_FALSE(elsewhere->GetTaskManager()->ReceiveTask(nullptr, 300, 0));

    struct Walk {
      const char* name;
      bool forward;
      IDocument* current;
      bool confirmWrap;
      int answer;  // to the wrap question; 0: none asked
      IDocument* found;
    };
    CDocumentsIteratorNullFilter every;
    const Walk walks[] = {
        {"from nothing forward: the first of the task", true, nullptr, false, 0, first.Get()},
        {"from nothing backward: the last of the task", false, nullptr, false, 0, last.Get()},
        {"the other task's document in between is passed", true, first.Get(), false, 0, last.Get()},
        {"past the end, asked and agreed: round to the first", true, last.Get(), true, Qel::IDYES, first.Get()},
        {"past the end, asked and refused: nothing", true, last.Get(), true, Qel::IDNO, nullptr},
        {"from outside the task forward: from the first end", true, other.Get(), false, 0, first.Get()},
        {"from outside the task backward: from the last end", false, other.Get(), false, 0, last.Get()},
    };
    for (const Walk& w : walks) {
      SCOPED_TRACE(w.name);
      messages.Clear();
      if (w.answer) messages.PushAnswer(w.answer);
      EXPECT_EQ(explorer->FindDocument(w.forward, &every, false, true, w.confirmWrap, w.current).Get(), w.found);
      EXPECT_EQ(messages.Records().size(), w.answer ? 1u : 0u);
    }

    // Another task's document in the selection is not this station's to change: no command takes it.
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const auto selectionHolds = [&](IDocument* document) {
      CObjectGroups groups;
      explorer->GetSelectedObjects(groups);
      for (const auto& group : groups)
        for (const Qel::CPtr<Qel::IObject>& object : *group) {
          if (auto* page = dynamic_cast<IPage*>(object.Get()); page && page->GetDocument().Get() == document)
            return true;
          if (dynamic_cast<IDocument*>(object.Get()) == document) return true;
        }
      return false;
    };
    const auto recognizeEnabled = [&] {
      Wex::CCmdUI ui(CBatchExplorerFrame::ID_RECOGNIZE);
      ui.DoUpdate(explorer, true);
      return ui.IsEnabled();
    };
    thumbnails->SelectObjects({first, other}, {});
    const Qel::CArray<Qel::CPtr<Qel::IObject>> shown = thumbnails->GetSelectedObjects();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Qel::CPtr<Qel::IObject>& object) {
      return dynamic_cast<IDocument*>(object.Get()) == other.Get();
    }));
    EXPECT_TRUE(selectionHolds(first.Get()));
    EXPECT_FALSE(selectionHolds(other.Get()));
    EXPECT_TRUE(recognizeEnabled());
    thumbnails->ClearSelection();
    thumbnails->SelectObjects({other}, {});
    EXPECT_FALSE(selectionHolds(other.Get()));
    EXPECT_FALSE(recognizeEnabled());

    // The next-document command opens the task's documents one after the other.
    messages.Clear();
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), first.Get());
    explorer->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
    EXPECT_EQ(explorer->GetOpenDocument(), last.Get());

    // Sent on with the comment the user types; the main window moves on to the queues.
    QString caption;
    QvTest::CModalAnswer answer({}, [&](QWidget* dialog) {
      caption = dialog->windowTitle();
      QLineEdit* edit = nullptr;
      QPushButton* ok = nullptr;
      for (QWidget* child : dialog->findChildren<QWidget*>()) {
        const int id = child->property("ctrlId").toInt();
        if (id == 2056) edit = qobject_cast<QLineEdit*>(child);
        if (id == 1) ok = qobject_cast<QPushButton*>(child);
      }
      ASSERT_TRUE(edit && ok);
      edit->setText("Page 2 torn");
      ok->click();
    });
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
    EXPECT_EQ(Tasks(), QStringList{"1000 waiting Page 2 torn"});
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// The server refuses the hand-over at the dialog's OK (the queue of the stage went meanwhile): the dialog stays up
// with the comment typed into it and says why under it; once the queue is back, OK again sends the task on with that
// comment. The validator's Send to Exceptions and the senior corrector's Send the Task to a Stage, each the program's
// own dialog driven through the main window's command.
TEST_F(ServerInsideTaskExplorer, AHandOverTheServerRefusesKeepsItsDialogAndItsCommentUntilItIsSent) {
  QvServerTest::MakeLogins({{"taskx5_senior", "qv_senior_corrector, qv_operator"}});
  struct Case {
    const char* name;
    const char* user;
    Wex::UINT command;
    int stage;
  };
  const Case cases[] = {
      {"a validator sends the task to the exceptions", "vico", CTaskExplorerFrame::ID_SEND_TASK_ON, 1000},
      {"a senior corrector sends the task to a stage", "taskx5_senior", CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("DELETE FROM qv_tasks");
    CreateTask(300, {0, 1, 2});
    const QString stage = QString::number(c.stage);
    const QString position = Admin()
                                 .Exec(
                                     "SELECT q.position FROM qv_queues q JOIN qv_projects p ON p.id = q.project_id "
                                     "WHERE p.name = $1 AND q.stage = $2",
                                     {name, stage})
                                 .Text(0, 0);
    ASSERT_FALSE(position.isEmpty());
    Qel::CScriptedMessageHandler messages;
    Qel::CMessageHandlerSwitcher use(&messages);
    EXPECT_TRUE(Run(ST_Validator, c.user, false, -1, [&](CMainFrame& frame) {
      ASSERT_TRUE(OpenNextTask(frame));
      bool opened = false, stayedAfterRefusal = false, closedAfterSend = false;
      QString refusal, keptComment;
      // The dialog opens once the command has asked the server what it needs; it is answered in its own loop.
      QTimer look;
      look.setInterval(20);
      QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* dialog = nullptr;
        QLineEdit* comment = nullptr;
        QAbstractButton* ok = nullptr;
        QLabel* note = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (!top->isVisible()) continue;
          if (auto* create = qobject_cast<CCreateTaskDlg*>(top)) {
            create->StageBox()->setCurrentIndex(create->StageBox()->findData(c.stage));
            create->SendToQueueBox()->setChecked(true);
            dialog = create;
            comment = create->CommentEdit();
            ok = create->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
          } else if (dynamic_cast<CSendTaskDlg*>(Wex::CWindow::FromHandlePermanent(top))) {
            dialog = top;
            for (QWidget* child : top->findChildren<QWidget*>()) {
              const int id = child->property("ctrlId").toInt();
              if (id == CSendTaskDlg::IDC_COMMENT) comment = qobject_cast<QLineEdit*>(child);
              if (id == Qel::IDOK) ok = qobject_cast<QAbstractButton*>(child);
            }
          }
        }
        if (!dialog) return;
        note = dialog->findChild<QLabel*>(QStringLiteral("sendNote"));
        look.stop();
        opened = true;
        ASSERT_TRUE(comment && ok && note);
        const QPointer<QWidget> shown = dialog;
        comment->clear();
        QTest::keyClicks(comment, "Check the totals");
        Admin().Exec(
            "DELETE FROM qv_queues q USING qv_projects p WHERE p.id = q.project_id AND p.name = $1 AND q.stage = $2",
            {name, stage});
        ok->click();
        stayedAfterRefusal = shown && shown->isVisible();
        if (!stayedAfterRefusal) return;
        refusal = note->isHidden() ? QString() : note->text();
        keptComment = comment->text();
        Admin().Exec(
            "INSERT INTO qv_queues (project_id, stage, position) SELECT id, $2, $3 FROM qv_projects WHERE name = $1",
            {name, stage, position});
        ok->click();
        closedAfterSend = !shown || !shown->isVisible();
        // Whatever happened, the dialog ends so that the command returns.
        if (shown && shown->isVisible()) shown->close();
      });
      look.start();
      frame.SendMessage(Wex::WM_COMMAND, c.command);
      ASSERT_TRUE(opened) << "the program's dialog did not open";
      EXPECT_TRUE(stayedAfterRefusal) << "the dialog closed with the refusal, and the comment with it";
      EXPECT_EQ(refusal, Qel::CError("ERR_EN_NO_SUCH_QUEUE", {stage}).GetMessageText().Q());
      EXPECT_EQ(keptComment, "Check the totals");
      EXPECT_TRUE(closedAfterSend);
      EXPECT_EQ(Tasks(), QStringList{stage + " waiting Check the totals"});
      EXPECT_EQ(Held(frame), -1);
      EXPECT_TRUE(frame.IsQueuesWorkArea());
    }));
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }
}

// Runs the program's loop as it runs between the user's steps, until its idle pass has gone by once in that loop
// (not in one a command waits in); false when none came (nothing asked for one) within five seconds.
bool LetTheIdlePassRun() {
  bool ran = false;
  QEventLoop loop;
  const int level = QThread::currentThread()->loopLevel() + 1;
  const int handle = Wex::AddIdleHandler([&] {
    if (QThread::currentThread()->loopLevel() != level) return;
    ran = true;
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  Wex::RemoveIdleHandler(handle);
  return ran;
}

// What the windows name follows what they show after each step, with no click after it: the title names the project
// and the task's batch, the document caption the document each next-document command opens, and the title drops the
// batch of the task sent on.
TEST_F(ServerInsideTaskExplorer, TheCaptionAndTheTitleNameWhatIsShownWithoutWaitingForAClick) {
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    const QString project = frame.GetWorkspace()->GetName().Q();
    const auto title = [&] { return frame.GetSafeHwnd()->windowTitle(); };
    LetTheIdlePassRun();
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    const QString batch = explorer->GetBatch()->GetName().Q();
    EXPECT_TRUE(LetTheIdlePassRun());
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
    EXPECT_TRUE(title().contains(batch)) << title().toStdString();
    const auto caption = [&] {
      CDocumentFrameCaption* shown = explorer->GetDocumentCaption();
      return shown ? shown->GetCaptionText() : QStringLiteral("(no caption)");
    };
    // Each move as a menu click makes it: a message through the loop.
    for (int move = 0; move < 2; ++move) {
      explorer->PostMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_NEXT_DOCUMENT);
      EXPECT_TRUE(LetTheIdlePassRun());
      ASSERT_TRUE(explorer->GetOpenDocument());
      const QString name = explorer->GetOpenDocument()->GetName().Q();
      EXPECT_TRUE(caption().startsWith(name))
          << move << ": " << caption().toStdString() << " for " << name.toStdString();
    }
    QvTest::CModalAnswer answer({}, [&](QWidget* dialog) {
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctrlId").toInt() == 1)
          if (auto* ok = qobject_cast<QPushButton*>(child)) ok->click();
    });
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    ASSERT_TRUE(frame.IsQueuesWorkArea());
    EXPECT_TRUE(LetTheIdlePassRun());
    EXPECT_FALSE(title().contains(batch)) << title().toStdString();
    EXPECT_TRUE(title().startsWith(project)) << title().toStdString();
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Answers the create-task dialog of a senior corrector's send-on with the next stage of the list, and remembers
// how it was asked.
class CTaskHandOverStages : public IProjectExplorerDialogs {
public:
  CTaskHandOverStages() : m_previous(SetProjectExplorerDialogs(this)) {}
  ~CTaskHandOverStages() override { SetProjectExplorerDialogs(m_previous); }
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  bool ChooseTask(Wex::HWND, int64_t, bool, const std::vector<int>& given, CTaskChoice& choice) override {
    captions << choice.caption.Q();
    initialComments << choice.comment.Q();
    offered = given;
    if (stages.empty()) {
      if (!furthestOffered || given.empty()) return false;
      choice.stage = given.back();
    } else {
      choice.stage = stages.front();
      stages.erase(stages.begin());
    }
    choice.comment = "Over to verification";
    choice.priority = 3;
    choice.sendToQueue = sendToQueue;
    return true;
  }
  std::vector<int> stages;
  bool sendToQueue = true;
  QStringList captions, initialComments;
  // What the last dialog offered; with no stages given, the last of them is chosen when furthestOffered.
  std::vector<int> offered;
  bool furthestOffered = false;

private:
  IProjectExplorerDialogs* m_previous;
};

// Fills the next send dialog with the comment and presses OK; remembers its caption and the comment it started with.
// The dialog is answered while the answer the caller keeps lives.
std::unique_ptr<QvTest::CModalAnswer> TaskHandOverAnswerSendDialog(const QString& comment, QString* caption,
                                                                   QString* initial) {
  return std::make_unique<QvTest::CModalAnswer>(QString(), [=](QWidget* dialog) {
    *caption = dialog->windowTitle();
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      const int id = child->property("ctrlId").toInt();
      if (id == 2056) edit = qobject_cast<QLineEdit*>(child);
      if (id == 1) ok = qobject_cast<QPushButton*>(child);
    }
    ASSERT_TRUE(edit && ok);
    *initial = edit->text();
    edit->setText(comment);
    ok->click();
  });
}

TEST_F(ServerInsideTaskExplorer, ASeniorCorrectorSendsTheTaskToAStageAndARetriedHandOverMakesNoExceptionTaskTwice) {
  QvServerTest::MakeLogins({{"taskx2_senior", "qv_senior_corrector, qv_operator"}});
  CreateTask(300, {0, 1, 2}, "Check page 2\nand page 3");
  CTaskHandOverStages dialogs;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx2_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    // The comment of the station before shows on one line above the views, whole in the tip.
    CTaskCommentBand* band = explorer->GetCommentBand();
    ASSERT_TRUE(band);
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->GetDisplayText(), QStringLiteral("Check page 2 and page 3"));
    EXPECT_EQ(band->GetTipText(), QStringLiteral("Check page 2\r\nand page 3"));
    Wex::CCmdUI toggle(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    toggle.DoUpdate(explorer, true);
    EXPECT_TRUE(toggle.IsEnabled());
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    EXPECT_TRUE(band->isHidden());

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> torn;
    torn.Add(documents->GetAt(1));
    explorer->AddPendingExceptionTask(torn, "Page torn");
    EXPECT_EQ(explorer->LookupDocumentValue(torn[0]->GetId()), Qel::CUnicodeString("Page torn"));

    // The first hand-over names a stage without a queue: the exception task is made, the task stays here.
    dialogs.stages = {777, 400};
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    ASSERT_EQ(dialogs.captions.size(), 1);
    EXPECT_EQ(dialogs.captions[0], Qel::GetMessageText("MSG_SH_SEND_TO_STAGE_CAPTION").Q());
    EXPECT_EQ(dialogs.initialComments[0],
              Qel::CMessage("MSG_SH_PREVIOUS_COMMENT", Qel::CUnicodeString("Check page 2\nand page 3")).Q());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
    EXPECT_EQ(Tasks(), (QStringList{"300 held Check page 2\nand page 3", "1000 waiting Page torn"}));
    EXPECT_TRUE(explorer->GetPendingExceptionTasks().empty());

    // Tried again: the task goes on with the typed comment and priority, and no second exception task is made.
    messages.Clear();
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    EXPECT_EQ(Tasks(), (QStringList{"400 waiting Over to verification", "1000 waiting Page torn"}));
    EXPECT_EQ(Admin().Exec("SELECT priority FROM qv_tasks WHERE id = $1", {QString::number(TaskId(0))}).Int(0, 0), 3);
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

TEST_F(ServerInsideTaskExplorer, DocumentsSentToAStageWithoutAQueueEndTheirTaskAndALostTaskLetsTheFrameGo) {
  QvServerTest::MakeLogins({{"taskx3_senior", "qv_senior_corrector, qv_operator"}});
  // Document 1 belongs to no task; document 2 is set aside and goes to its own exception task.
  CreateTask(300, {0, 2});
  const auto documents = [&] {
    const QString project = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Text(0, 0);
    const QByteArray sql =
        QStringLiteral("SELECT stage, task_id <> 0 FROM qv_project_%1.qv_documents ORDER BY id").arg(project).toUtf8();
    QStringList rows;
    auto r = Admin().Exec(sql.constData(), {});
    for (int i = 0; i < r.Rows(); ++i) rows << r.Text(i, 0) + (r.Text(i, 1) == u"t" ? " in a task" : "");
    return rows;
  };
  const QStringList before = documents();
  CTaskHandOverStages dialogs;
  dialogs.sendToQueue = false;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx3_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(explorer->GetBatch()->GetDocuments()->GetAt(2));
    explorer->AddPendingExceptionTask(aside, "Smudged");
    dialogs.stages = {400};
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    // The task ends: nobody is to take it again with nothing in it. Its document went on to verification alone.
    EXPECT_EQ(Tasks(), (QStringList{"300 waiting done", "1000 waiting Smudged"}));
    EXPECT_EQ(documents(), (QStringList{"400", before.value(1), "1000 in a task"}));
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();

    // A task this station no longer holds (its ticket let it go meanwhile): each hand-over tells the user and lets
    // the frame go, instead of leaving a frame that can hand nothing over.
    struct Lost {
      const char* name;
      Wex::UINT command;
      std::vector<int> answers;
    };
    const Lost cases[] = {
        {"send on", CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE, {}},
        {"postpone", CTaskExplorerFrame::ID_POSTPONE_TASK, {}},
        {"cancel", CTaskExplorerFrame::ID_CANCEL_TASK, {Qel::IDYES}},
    };
    for (const Lost& c : cases) {
      SCOPED_TRACE(c.name);
      Admin().Exec("DELETE FROM qv_tasks");
      CreateTask(300, {0});
      messages.Clear();
      explorer = OpenNextTask(frame);
      ASSERT_TRUE(explorer);
      Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL");
      dialogs.stages = {400};
      QString caption, initial;
      std::unique_ptr<QvTest::CModalAnswer> answer;
      if (c.command == CTaskExplorerFrame::ID_POSTPONE_TASK)
        answer = TaskHandOverAnswerSendDialog("Later", &caption, &initial);
      for (int answer : c.answers) messages.PushAnswer(answer);
      frame.SendMessage(Wex::WM_COMMAND, c.command);
      ASSERT_EQ(messages.Records().size(), c.answers.size() + 1);
      EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("ERR_EN_TASK_LOST"));
      EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
      EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
      EXPECT_EQ(Held(frame), -1);
      EXPECT_TRUE(frame.IsQueuesWorkArea());
    }
  }));
}

TEST_F(ServerInsideTaskExplorer, AValidatorPostponesWithACommentAndIsToldThatSetAsideDocumentsGoWithTheTask) {
  CreateTask(300, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    // No comment: no band, and nothing to show it for.
    ASSERT_TRUE(explorer->GetCommentBand());
    EXPECT_TRUE(explorer->GetCommentBand()->isHidden());
    Wex::CCmdUI toggle(CTaskExplorerFrame::ID_TOGGLE_COMMENT_BAND);
    toggle.DoUpdate(explorer, true);
    EXPECT_FALSE(toggle.IsEnabled());

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(documents->GetAt(2));
    explorer->AddPendingExceptionTask(aside, "");
    EXPECT_FALSE(explorer->LookupDocumentValue(aside[0]->GetId()).IsEmpty()) << "set aside without a comment";

    // Postponed with a comment; asked about the set-aside document, the user lets its task be made.
    QString caption, initial;
    auto answer = TaskHandOverAnswerSendDialog("Back after lunch", &caption, &initial);
    messages.PushAnswer(Qel::IDYES);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_POSTPONE_TASK);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_POSTPONE_TASK_PROMPRT").Q());
    EXPECT_EQ(initial, QString());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CREATE_SUBTASKS_BEFORE_POSTPONE"));
    EXPECT_EQ(Tasks(), (QStringList{"300 waiting Back after lunch", "1000 waiting"}));
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);

    // Taken up again, the task starts from the comment it was put off with.
    Admin().Exec("UPDATE qv_tasks SET postponed_until = NULL");
    messages.Clear();
    explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetCommentBand()->GetDisplayText(), QStringLiteral("Back after lunch"));
    Qel::CArray<Qel::CPtr<IDocument>> first;
    first.Add(explorer->GetBatch()->GetDocuments()->GetAt(0));
    explorer->AddPendingExceptionTask(first, "Blurred");
    // A validator sends the whole task to the exceptions: the set-aside document goes with it, and the user is told.
    answer = TaskHandOverAnswerSendDialog("Stamp missing", &caption, &initial);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_SEND_TO_EXCEPTION_CAPTION").Q());
    EXPECT_EQ(initial, Qel::CMessage("MSG_SH_PREVIOUS_COMMENT", Qel::CUnicodeString("Back after lunch")).Q());
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_PENDING_EXCEPTIONS_GO_WITH_TASK"));
    EXPECT_EQ(Tasks(), (QStringList{"1000 waiting Stamp missing", "1000 waiting"}));
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskExplorer, ACancelledTaskGoesBackWholeWhenTheUserLetsNoExceptionTaskBeMade) {
  CreateTask(300, {0, 1});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(explorer->GetBatch()->GetDocuments()->GetAt(1));
    explorer->AddPendingExceptionTask(aside, "Unreadable");
    // No to the cancel question changes nothing.
    messages.PushAnswer(Qel::IDNO);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_CANCEL_TASK);
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
    // Yes, then No to making the exception task: the task goes back with all its documents.
    messages.Clear();
    messages.PushAnswer(Qel::IDYES);
    messages.PushAnswer(Qel::IDNO);
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_CANCEL_TASK);
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_CANCEL_TASK_PROMPT"));
    EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_CREATE_SUBTASKS_BEFORE_CANCEL"));
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Held(frame), -1);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
  }));
}

TEST_F(ServerInsideTaskExplorer, EveryCommandFollowsItsRuleByTheSelection) {
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    const Qel::CPtr<IPage> page = first->GetPages()->GetAt(0);

    enum { None, Document, Page, TwoDocuments, OtherTasks, SelectionCount };
    const auto select = [&](int selection) {
      thumbnails->ClearSelection();
      switch (selection) {
      case Document:
        thumbnails->SelectObjects({first}, {});
        break;
      case Page:
        thumbnails->SelectObjects({}, {page});
        break;
      case TwoDocuments:
        thumbnails->SelectObjects({first, last}, {});
        break;
      case OtherTasks:
        thumbnails->SelectObjects({other}, {});
        break;
      default:
        break;
      }
    };
    struct Rule {
      const char* name;
      std::vector<Wex::UINT> ids;
      bool enabled[SelectionCount];  // none, a document, a page, two documents, another task's document
    };
    constexpr bool T = true, F = false;
    using E = CBatchExplorerFrame;
    using X = CTaskExplorerFrame;
    // Documents of one page each, without a definition; a validator station, whose user is no senior corrector.
    const Rule rules[] = {
        {"documents or pages",
         {E::ID_VERIFY, E::ID_RECOGNIZE, E::ID_RECOGNIZE_TEMPLATES, E::ID_ANALYZE, E::ID_ANALYZE_FOREGROUND,
          E::ID_SET_DEFINITION, Wex::ID_EDIT_CUT, Wex::ID_EDIT_COPY, E::ID_MARK_ATTACHMENTS},
         {F, T, T, T, F}},
        {"documents",
         {E::ID_UPDATE_TO_LATEST, E::ID_CLEAR_ANALYSIS, E::ID_CLEAR_RECOGNITION, E::ID_ASSEMBLE_DOCUMENTS},
         {F, T, F, T, F}},
        {"a document with a definition", {E::ID_CHECK_RULES}, {F, F, F, F, F}},
        {"a document of more than one page, or an assembled one", {E::ID_SPLIT_DOCUMENTS}, {F, F, F, F, F}},
        {"more than one document that can merge", {E::ID_MERGE_DOCUMENTS}, {F, F, F, T, F}},
        {"one bare page", {E::ID_PAGE_PROPERTIES}, {F, T, F, F, F}},
        {"items with pages",
         {E::ID_PAGE_IMAGE_FIRST, E::ID_PAGE_IMAGE_FIRST + 1, E::ID_PAGE_IMAGE_FIRST + 2, E::ID_PAGE_IMAGE_FIRST + 3,
          E::ID_PAGE_IMAGE_FIRST + 4, E::ID_PAGE_IMAGE_FIRST + 5, E::ID_PAGE_IMAGE_LAST, E::ID_SET_RESOLUTION,
          E::ID_SAVE_PAGE_IMAGES},
         {F, T, T, T, F}},
        // With nothing selected, the images go into the batch.
        {"one item, or a first one in a document", {E::ID_ADD_IMAGES, E::ID_SCAN}, {T, T, T, T, T}},
        {"paste: nothing cut, nothing on the clipboard", {Wex::ID_EDIT_PASTE}, {F, F, F, F, F}},
        {"a server and documents", {X::ID_SEND_DOCUMENTS_TO_EXCEPTIONS}, {F, T, F, T, F}},
        {"pending exception tasks: none yet",
         {X::ID_ADD_TO_PENDING_EXCEPTION_TASK, X::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS,
          X::ID_EDIT_PENDING_EXCEPTION_TASKS},
         {F, F, F, F, F}},
        {"administrator, set-up station or senior corrector",
         {E::ID_DOCUMENT_PRIORITY_FIRST, E::ID_DOCUMENT_PRIORITY_FIRST + 2, E::ID_DOCUMENT_PRIORITY_LAST,
          E::ID_BATCH_PRIORITY_FIRST, E::ID_BATCH_PRIORITY_LAST, E::ID_CHANGE_BATCH_TYPE},
         {F, F, F, F, F}},
        {"a server with the task service",
         {X::ID_SEND_TASK_ON, X::ID_SEND_TASK_TO_STAGE, X::ID_POSTPONE_TASK, X::ID_CANCEL_TASK},
         {T, T, T, T, T}},
        {"always",
         {X::ID_CHECK_BATCH_INTEGRITY, E::ID_SHOW_GRID, E::ID_SHOW_THUMBNAILS, E::ID_NEW_DEFINITION,
          E::ID_IMPORT_DEFINITION, E::ID_BATCH_PROPERTIES, E::ID_NO_ACTION},
         {T, T, T, T, T}},
        {"the batch holds documents",
         {E::ID_NEXT_DOCUMENT_ERROR, E::ID_PREVIOUS_DOCUMENT_ERROR, E::ID_NEXT_UNVERIFIED, E::ID_PREVIOUS_UNVERIFIED,
          E::ID_NEXT_RULE_ERROR, E::ID_PREVIOUS_RULE_ERROR, E::ID_NEXT_UNASSEMBLED, E::ID_PREVIOUS_UNASSEMBLED,
          E::ID_EDIT_FIND, E::ID_NEXT_DOCUMENT, E::ID_PREVIOUS_DOCUMENT},
         {T, T, T, T, T}},
        {"find next: nothing looked for yet", {E::ID_FIND_NEXT}, {F, F, F, F, F}},
        {"comment band without a comment", {X::ID_TOGGLE_COMMENT_BAND}, {F, F, F, F, F}},
    };
    // The same with the last document set aside: its pending task can be joined, left and reviewed.
    const Rule pendingRules[] = {
        {"join", {X::ID_ADD_TO_PENDING_EXCEPTION_TASK}, {F, T, F, T, F}},
        {"leave: a selected document is set aside", {X::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS}, {F, F, F, T, F}},
        {"review", {X::ID_EDIT_PENDING_EXCEPTION_TASKS}, {T, T, T, T, T}},
    };
    QGuiApplication::clipboard()->clear();
    const auto check = [&](const Rule* begin, const Rule* end) {
      for (int selection = None; selection < SelectionCount; ++selection) {
        select(selection);
        for (const Rule* rule = begin; rule != end; ++rule)
          for (Wex::UINT id : rule->ids) {
            SCOPED_TRACE(testing::Message() << rule->name << ", command " << id << ", selection " << selection);
            Wex::CCmdUI ui(id);
            ui.DoUpdate(explorer, true);
            EXPECT_EQ(ui.IsEnabled(), rule->enabled[selection]);
          }
      }
    };
    check(std::begin(rules), std::end(rules));
    Qel::CArray<Qel::CPtr<IDocument>> aside;
    aside.Add(last);
    explorer->AddPendingExceptionTask(aside, "Later");
    check(std::begin(pendingRules), std::end(pendingRules));
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

TEST_F(ServerInsideTaskExplorer, TheGridShowsTheTaskTableKeepsOtherTasksOutAndTheWalksSpeakOfTheTask) {
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(true);
    ASSERT_TRUE(explorer->GetGridView());
    CTaskSuperGridView* grid = CastToTaskSuperGridView(explorer->GetGridView()->GetSafeHwnd());
    // The task table's columns, with the task's own (the exception note, the task id); the batch table is another.
    CShellSettings& settings = GetShellSettings();
    EXPECT_EQ(&grid->GetColumns(), static_cast<CListColumns*>(settings.m_taskColumns.get()));
    EXPECT_NE(&grid->GetColumns(), static_cast<CListColumns*>(settings.m_batchColumns.get()));

    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1);
    EXPECT_TRUE(grid->IsOperationAllowed(first.Get()));
    EXPECT_TRUE(grid->IsOperationAllowed(first->GetPages()->GetAt(0).Get()));
    EXPECT_FALSE(grid->IsOperationAllowed(other.Get()));
    EXPECT_FALSE(grid->IsOperationAllowed(other->GetPages()->GetAt(0).Get()));
    EXPECT_TRUE(grid->IsOperationAllowed(explorer->GetBatch()));

    // Dropped files and batch parts are taken; anything else is refused.
    const QString folder = QvTest::NewTempDir();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(folder + "/dropped.png"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(folder + "/dropped.png")});
    Wex::COleDataObject filesObject(&files);
    EXPECT_NE(grid->CanAcceptDrop(&filesObject), nullptr);
    QMimeData text;
    text.setText("dropped.png");
    Wex::COleDataObject textObject(&text);
    EXPECT_EQ(grid->CanAcceptDrop(&textObject), nullptr);

    // No document of the task has anything left to look at: the walks say so of the task, not of the batch.
    struct Walk {
      Wex::UINT command;
      const char* finished;
    };
    for (const Walk& w :
         {Walk{CBatchExplorerFrame::ID_NEXT_UNVERIFIED, "MSG_SH_TASK_DOCUMENT_UNCERTAIN_SEARCH_FINISHED"},
          Walk{CBatchExplorerFrame::ID_PREVIOUS_RULE_ERROR, "MSG_SH_TASK_DOCUMENT_RULE_ERROR_SEARCH_FINISHED"}}) {
      SCOPED_TRACE(w.finished);
      messages.Clear();
      explorer->SendMessage(Wex::WM_COMMAND, w.command);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText(w.finished));
    }
  }));
}

TEST_F(ServerInsideTaskExplorer, SetAsideDocumentsJoinLeaveAndAreReviewedThroughTheCommands) {
  CreateTask(300, {0, 1, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> d0 = documents->GetAt(0), d1 = documents->GetAt(1), d2 = documents->GetAt(2);
    const auto select = [&](Qel::CArray<Qel::CPtr<IDocument>> chosen) {
      thumbnails->ClearSelection();
      thumbnails->SelectObjects(chosen, {});
    };
    // Each pending exception task as "comment: document indexes".
    const auto pending = [&] {
      QStringList rows;
      for (const auto& entry : explorer->GetPendingExceptionTasks()) {
        QStringList members;
        for (int64_t id : entry->documents)
          for (int i = 0; i < documents->GetCount(); ++i)
            if (documents->GetAt(i)->GetId() == id) members << QString::number(i);
        rows << entry->comment.Q() + ": " + members.join(' ');
      }
      return rows;
    };
    const auto sendToExceptions = [&](const QString& comment) {
      QvTest::CModalAnswer answer("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* dialog) {
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
          if (child->property("ctrlId").toInt() == 2056) qobject_cast<QLineEdit*>(child)->setText(comment);
        }
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_DOCUMENTS_TO_EXCEPTIONS);
      EXPECT_EQ(answer.Answered(), 1);
    };
    const auto enabled = [&](Wex::UINT id) { return Enabled(frame, id); };

    select({d0, d1});
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK)) << "nothing to join yet";
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS));
    sendToExceptions("Torn");
    select({d1, d2});
    sendToExceptions("Blurred");
    // Document 1 moved on; the first entry keeps document 0.
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 1 2"}));
    select({d1});
    sendToExceptions("Upside down");
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 2", "Upside down: 1"}));

    // Joining the entry the user picks: a document already there stays, one from another entry moves, and the
    // entry it leaves empty goes.
    select({d2, d1});
    EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK));
    {
      QStringList rows;
      QvTest::CModalAnswer answer("IDD_SH_ADD_TO_EXCEPTIONS", [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        list->setCurrentRow(1);
        dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(dialog))->UpdateControls();
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_ADD_TO_PENDING_EXCEPTION_TASK);
      EXPECT_EQ(answer.Answered(), 1);
      EXPECT_EQ(rows, (QStringList{"Torn", "Blurred", "Upside down"}));
    }
    EXPECT_EQ(pending(), (QStringList{"Torn: 0", "Blurred: 2 1"}));

    // Taken back: only a selected document held by an entry lets the command run.
    select({d0});
    EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS);
    EXPECT_EQ(pending(), QStringList{"Blurred: 2 1"});
    EXPECT_FALSE(enabled(CTaskExplorerFrame::ID_REMOVE_FROM_PENDING_EXCEPTION_TASKS));
    EXPECT_TRUE(explorer->LookupDocumentValue(d0->GetId()).IsEmpty());

    // The review: one entry's comment changed, OK keeps it; a dropped entry frees its documents.
    select({d0});
    sendToExceptions("Stamp");
    for (bool drop : {false, true}) {
      SCOPED_TRACE(drop ? "dropped" : "renamed");
      QvTest::CModalAnswer answer("IDD_SH_VIEW_EXCEPTIONS_TASKS", [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        list->setCurrentRow(0);
        auto* window = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(dialog));
        window->UpdateControls();
        QvTest::CModalAnswer edit("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* nested) {
          for (QWidget* child : nested->findChildren<QWidget*>())
            if (child->property("ctrlId").toInt() == 2056) qobject_cast<QLineEdit*>(child)->setText("Blurred twice");
          for (QWidget* child : nested->findChildren<QWidget*>())
            if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
        });
        if (drop) messages.PushAnswer(Qel::IDYES);
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == (drop ? 40993 : 40994)) qobject_cast<QPushButton*>(child)->click();
        window->UpdateControls();
        for (QWidget* child : dialog->findChildren<QWidget*>())
          if (child->property("ctrlId").toInt() == 1) qobject_cast<QPushButton*>(child)->click();
      });
      EXPECT_TRUE(enabled(CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS));
      frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_EDIT_PENDING_EXCEPTION_TASKS);
      EXPECT_EQ(answer.Answered(), 1);
      EXPECT_EQ(pending(), drop ? QStringList{"Stamp: 0"} : (QStringList{"Blurred twice: 2 1", "Stamp: 0"}));
    }
    EXPECT_TRUE(explorer->LookupDocumentValue(d1->GetId()).IsEmpty());
    // Nothing of this reached the server: the set-aside documents become tasks only when the task is handed over.
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
  }));
}

TEST_F(ServerInsideTaskExplorer, ASeniorCorrectorSetsThePriorityOfTheTasksSelectedDocumentsOnly) {
  QvServerTest::MakeLogins({{"taskx4_senior", "qv_senior_corrector, qv_operator"}});
  // Documents 0 and 2 are the task's; document 1 belongs to no task.
  CreateTask(300, {0, 2});
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx4_senior", false, -1, [&](CMainFrame& frame) {
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_TRUE(thumbnails);
    explorer->SetActiveView(thumbnails->GetSafeHwnd());
    const Qel::CPtr<IBatchDocuments> documents = explorer->GetBatch()->GetDocuments();
    const Qel::CPtr<IDocument> first = documents->GetAt(0), other = documents->GetAt(1), last = documents->GetAt(2);
    first->SetPriority(1);
    other->SetPriority(2);
    last->SetPriority(3);
    thumbnails->SelectObjects({first, other, last}, {});
    // The command's mark, by value 0..4.
    const auto marks = [&] {
      QString text;
      for (Wex::UINT id = CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST;
           id <= CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST; ++id) {
        Wex::CCmdUI ui(id);
        ui.DoUpdate(explorer, true);
        EXPECT_TRUE(ui.IsEnabled()) << id;
        text += ui.GetCheck() ? 'x' : '-';
      }
      return text;
    };
    EXPECT_EQ(marks(), "-----") << "priorities 1 and 3: no value is every document's";
    frame.SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST);
    EXPECT_EQ(first->GetPriority(), 4);
    EXPECT_EQ(last->GetPriority(), 4);
    EXPECT_EQ(other->GetPriority(), 2) << "another task's document is not this station's to change";
    EXPECT_EQ(marks(), "----x");
  }));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

TEST_F(ServerInsideTaskExplorer, ATaskWithNothingOfItsOwnIsNeitherOpenedEmptyNorSent) {
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "vico", false, -1, [&](CMainFrame& frame) {
    // The server names a batch this project does not have: the task goes back untouched, and the user is told.
    AddTask(300, "{987654}");
    const Qel::CPtr<IEnterpriseTask> unknown = frame.GetTaskManager()->ReceiveTask(frame.GetWorkspace(), 300, 0);
    ASSERT_TRUE(unknown);
    // Nothing shows the task, so the main window does not count it as opened: receiving stops there.
    EXPECT_EQ(frame.GetTasks().OpenTask(unknown.Get()), CMainFrameTasks::StopReceiving);
    EXPECT_EQ(frame.GetTasks().GetHeldTask(), nullptr);
    EXPECT_EQ(dynamic_cast<CTaskExplorerFrame*>(frame.GetWorkAreaWindow()), nullptr);
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(
        messages.Records()[0].text,
        Qel::CError("ERR_EN_TASK_BATCH_UNREADABLE", {QString::number(unknown->GetId()), "987654"}).GetMessageText());

    // A task of no batch at all has nothing to work on.
    Admin().Exec("DELETE FROM qv_tasks");
    AddTask(300, "{}");
    messages.Clear();
    const Qel::CPtr<IEnterpriseTask> none = frame.GetTaskManager()->ReceiveTask(frame.GetWorkspace(), 300, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(frame.GetTasks().OpenTask(none.Get()), CMainFrameTasks::StopReceiving);
    EXPECT_EQ(Tasks(), QStringList{"300 waiting"});
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TASK"));

    // A task over the batch whose documents all belong to no task opens, but is not sent on.
    Admin().Exec("DELETE FROM qv_tasks");
    AddTask(300);
    messages.Clear();
    CTaskExplorerFrame* explorer = OpenNextTask(frame);
    ASSERT_TRUE(explorer);
    CDocumentsIteratorNullFilter every;
    EXPECT_FALSE(explorer->FindDocument(true, &every, false, false, false, nullptr));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_ON);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TASK"));
    EXPECT_EQ(Tasks(), QStringList{"300 held"});
    EXPECT_EQ(frame.GetWorkAreaWindow(), explorer);
  }));
}

// The exceptions queue comes first in this project's workflow; a senior corrector who works no assembly.
class ServerInsideTaskExplorerReach : public ServerInsideTaskExplorer {
protected:
  std::vector<int> Stages() const override { return {1000, 300, 400, 500}; }
};

// An exception task goes back into the workflow as far as assembly, the first stage another role works, and no
// further: the send dialog offers only that, and the furthest stage it offers is taken.
TEST_F(ServerInsideTaskExplorerReach, ASeniorCorrectorIsOfferedOnlyTheStagesTheServerTakesTheTaskTo) {
  QvServerTest::MakeLogins({{"taskx6_senior", "qv_senior_corrector"}});
  CreateTask(1000, {0, 1}, "Torn");
  CTaskHandOverStages dialogs;
  dialogs.furthestOffered = true;
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  EXPECT_TRUE(Run(ST_Validator, "taskx6_senior", false, -1, [&](CMainFrame& frame) {
    ASSERT_TRUE(OpenNextTask(frame));
    frame.SendMessage(Wex::WM_COMMAND, CTaskExplorerFrame::ID_SEND_TASK_TO_STAGE);
    EXPECT_EQ(dialogs.offered, (std::vector<int>{1000, 300}));
    EXPECT_EQ(Tasks(), QStringList{"300 waiting Over to verification"});
    EXPECT_EQ(Held(frame), -1);
    for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
