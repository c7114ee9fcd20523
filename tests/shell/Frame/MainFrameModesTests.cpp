// The main frame's verification modes with their bars, the wait-for-task dialog, the About command, the web
// and help commands, and the commands that reach dialogs of other parts of the program.

#include "AppTestSupport.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "ModalAnswer.h"
#include <QPushButton>
#include "EngineCallbacks.h"
#include "Dialogs/Common/AboutDialog.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "Frame/WaitForTaskDlg.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"
#include "WexHtmlHelp.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

struct CServicesReset {
  ~CServicesReset() { GetMainFrameServices() = CMainFrameServices(); }
};

// A task as the server hands it over; the dialog only passes it on.
class CHandedTask : public FormsController::IEnterpriseTask {
public:
  int64_t GetId() override { return 17; }
  int32_t GetStage() override { return 400; }
  Qel::CUnicodeString GetComment() override { return {}; }
  std::vector<Qel::CPtr<FormsController::IBatchItem>> GetBatchItems() override { return {}; }
};

// The visible tool bands by id.
QList<int> VisibleBands(CMainFrameReBar& bar) {
  QList<int> ids;
  for (int i = 0; i < bar.GetBandCount(); i++) {
    if (bar.IsBandVisible(i)) ids << int(bar.GetBandInfo(i).id);
  }
  return ids;
}

QList<Wex::UINT> PaneIds(CMainFrameStatusBar& bar) {
  QList<Wex::UINT> ids;
  for (int i = 0; i < bar.GetPaneCount(); i++) ids << bar.GetPaneId(i);
  return ids;
}

bool MenuHasCommand(Wex::CMenuBar& bar, Wex::UINT id) {
  std::function<bool(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->menu() ? walk(action->menu()) : Wex::GetActionCommand(action) == id) return true;
    }
    return false;
  };
  for (QAction* action : bar.GetQMenuBar()->actions()) {
    if (action->menu() && walk(action->menu())) return true;
  }
  return false;
}

bool Enabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

CReBarBandPositions AllBands() {
  CReBarBandPositions positions;
  for (int id = CMainFrameReBar::BandCount - 1; id >= 0; id--) positions.push_back({id, 200, true, id == 4});
  return positions;
}

}  // namespace

TEST(MainFrameModes, ToolBandsFollowTheModeAndTheirStoredState) {
  for (const char* station : {"Admin", "Verificator"}) {
    SCOPED_TRACE(station);
    UseFreshSettings();
    CStart start;
    start.commandLine = QString("/Station:%1").arg(station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
      CMainFrame& frame = GetMainFrame();
      CMainFrameReBar& bar = frame.GetToolReBar();
      const bool verifier = app.GetStationType() == ST_Verificator;
      ASSERT_EQ(bar.GetBandCount(), CMainFrameReBar::BandCount);
      // A stored empty list shows no band.
      GetShellSettings().m_projectExplorerFrame.ToolbarPositions.clear();
      bar.ApplyBandPositions({});
      EXPECT_TRUE(VisibleBands(bar).isEmpty());
      // Stored with every band visible: the verification bands still stay hidden in the standard mode.
      GetShellSettings().m_projectExplorerFrame.ToolbarPositions = AllBands();
      bar.ApplyBandPositions(AllBands());
      EXPECT_EQ(VisibleBands(bar), QList<int>({2, 1, 0}));
      EXPECT_EQ(bar.GetSafeHwnd()->isVisibleTo(frame.GetSafeHwnd()), !verifier);

      struct CStep {
        int mode;
        // Toggle the action tool bar (command 40354) in this mode.
        bool toggle;
        QList<int> visible;
        bool rebarShown;
        bool showActionToolBar;
      };
      const CStep steps[] = {
          {MFM_GroupVerification, false, {3}, true, true},
          {MFM_GroupVerification, true, {}, true, false},
          // One setting serves both modes.
          {MFM_FieldVerification, false, {}, true, false},
          {MFM_FieldVerification, true, {4}, true, true},
          {MFM_Standard, false, {2, 1, 0}, !verifier, true},
          {MFM_GroupVerification, false, {3}, true, true},
      };
      for (const CStep& step : steps) {
        SCOPED_TRACE(step.mode);
        frame.SetVerificationMode(step.mode);
        if (step.toggle) {
          ASSERT_TRUE(Enabled(frame, 40354));
          frame.SendMessage(Wex::WM_COMMAND, 40354);
        }
        EXPECT_EQ(VisibleBands(bar), step.visible);
        EXPECT_EQ(bar.GetSafeHwnd()->isVisibleTo(frame.GetSafeHwnd()), step.rebarShown);
        // The setting is written when the mode is left.
        frame.SetVerificationMode(step.mode == MFM_Standard ? MFM_GroupVerification : MFM_Standard);
        EXPECT_EQ(GetShellSettings().m_verificationSettings.ShowActionToolBar, step.showActionToolBar);
        frame.SetVerificationMode(step.mode);
      }
      frame.SetVerificationMode(MFM_Standard);
      EXPECT_FALSE(Enabled(frame, 40354));
      // The standard layout left in the standard mode is what is stored.
      frame.SendMessage(Wex::WM_COMMAND, 40497);
      frame.SetVerificationMode(MFM_FieldVerification);
      frame.SetVerificationMode(MFM_Standard);
      EXPECT_EQ(VisibleBands(bar), QList<int>({1, 0}));
      // The layout outlives the run; the next runs of this process start from the standard bands again.
      frame.SendMessage(Wex::WM_COMMAND, 40497);
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameModes, MenusPanesAndKeysFollowTheMode) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    CMainFrameMenuReBar& menus = frame.GetMenuReBar();
    CMainFrameStatusBar& status = frame.GetStatusBarPane();
    struct CCase {
      int mode;
      Wex::UINT menuCommand;
      QList<Wex::UINT> panes;
    };
    const CCase cases[] = {
        {MFM_GroupVerification, 40149, {40320, 40169, 40171, 40490}},
        {MFM_FieldVerification, 40538, {40320, 40169, 40171, 40490}},
        {MFM_Standard, 40970, {40487, 40488, 40489, 40490}},
    };
    for (const CCase& c : cases) {
      SCOPED_TRACE(c.mode);
      frame.SetVerificationMode(c.mode);
      EXPECT_EQ(menus.GetMode(), c.mode);
      for (int band = 0; band < menus.GetBandCount(); band++) EXPECT_EQ(menus.IsBandVisible(band), band == c.mode);
      EXPECT_TRUE(MenuHasCommand(menus.GetCurrentMenu(), c.menuCommand));
      EXPECT_EQ(PaneIds(status), c.panes);
      if (c.mode == MFM_Standard) continue;
      // The three verification panes share the bar whatever its width.
      for (int width : {900, 1300}) {
        frame.GetSafeHwnd()->resize(width, 600);
        frame.DoRecalcLayout();
        QCoreApplication::sendPostedEvents();
        status.ResizeVerificationPanes();
        EXPECT_EQ(status.GetPaneWidth(0), status.GetPaneWidth(1));
        EXPECT_EQ(status.GetPaneWidth(1), status.GetPaneWidth(2));
        EXPECT_GT(status.GetPaneWidth(0), 0);
      }
    }
  }));
  Qel::SetUserSettingsFile({});
}

// A key a menu item shows is the key its command has in the frame's tables, and a command with a key shows it: on the
// menu bar of every station, in each of the main window's modes.
TEST(MainFrameModes, EveryMenuShowsTheKeyThatGivesItsCommand) {
  for (const char* station : {"Admin", "Operator", "Validator", "Verificator", "Setup"}) {
    UseFreshSettings();
    CStart start;
    start.commandLine = QString("/Station:%1").arg(station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      for (int mode : {MFM_Standard, MFM_GroupVerification, MFM_FieldVerification}) {
        SCOPED_TRACE(QString("%1, mode %2").arg(station).arg(mode).toStdString());
        frame.SetVerificationMode(mode);
        EXPECT_EQ(AppTest::MenuKeyMismatches(frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar(), frame)
                      .join('\n')
                      .toStdString(),
                  "");
      }
      frame.SetVerificationMode(MFM_Standard);
    }));
  }
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameModes, TheWaitForTaskDialogEndsWithTheTaskOrAfterOneError) {
  struct CCase {
    const char* name;
    // What each tick gets: 0 nothing, 1 a task, 2 an error.
    std::vector<int> ticks;
    int expectedEmpty;
    bool expectedTask;
    size_t expectedWarnings;
  };
  const CCase cases[] = {
      {"a task at the first tick", {1}, 0, true, 0},
      {"two empty ticks refresh the queues, the third brings a task", {0, 0, 1}, 2, true, 0},
      {"an error ends the wait once, without a task", {0, 2}, 1, false, 1},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    int tick = 0;
    int empty = 0;
    Qel::CPtr<FormsController::IEnterpriseTask> task = Qel::MakeObject<CHandedTask>();
    CWaitForTaskDlg dialog(
        "Verification",
        [&]() -> Qel::CPtr<FormsController::IEnterpriseTask> {
          const int what = c.ticks.at(size_t(tick++));
          if (what == 2) throw Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT");
          return what == 1 ? task : nullptr;
        },
        [&] { empty++; });
    QvTest::CScriptedMessages messages;
    QString text;
    QTimer::singleShot(0, [&] {
      text = dialog.GetDlgItemText(CWaitForTaskDlg::IDC_TEXT).Q();
      // The ticks of the thirty-second timer, as the timer sends them.
      while (dialog.IsWindow() && tick < int(c.ticks.size()))
        dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
    });
    EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
    EXPECT_TRUE(text.contains("Verification"));
    EXPECT_EQ(tick, int(c.ticks.size()));
    EXPECT_EQ(empty, c.expectedEmpty);
    EXPECT_EQ(dialog.m_task.Get(), c.expectedTask ? task.Get() : nullptr);
    EXPECT_EQ(messages.Records().size(), c.expectedWarnings);
  }
}

// A call to the server runs the UI thread's timers while it waits: a tick that comes under the asking, or after the
// task came and before the dialog is gone, asks nothing more and leaves the task that came as the wait's answer.
TEST(MainFrameModes, ATickUnderTheAskingOrAfterTheTaskCameKeepsTheTask) {
  Qel::CPtr<FormsController::IEnterpriseTask> task = Qel::MakeObject<CHandedTask>();
  int asked = 0;
  CWaitForTaskDlg* waiting = nullptr;
  CWaitForTaskDlg dialog(
      "Verification",
      [&]() -> Qel::CPtr<FormsController::IEnterpriseTask> {
        // The server hands out each task once: asked again, it answers nothing.
        if (++asked > 1) return nullptr;
        // A tick the timer sends while the server is being asked.
        waiting->SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
        return task;
      },
      [] {});
  waiting = &dialog;
  QvTest::CScriptedMessages messages;
  QTimer::singleShot(0, [&] {
    dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
    // One more tick, already on its way when the task came.
    dialog.SendMessage(Wex::WM_TIMER, CWaitForTaskDlg::ID_POLL_TIMER);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog.m_task.Get(), task.Get());
  EXPECT_TRUE(messages.Records().empty());
}

TEST(MainFrameModes, AboutWebAndHelpCommandsAreAlwaysThere) {
  UseFreshSettings();
  Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "WebSiteUrl", "").Set("https://example.org/site");
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    for (Wex::UINT id : {40002u, 40891u, 40254u, 40257u, 40258u}) EXPECT_TRUE(Enabled(frame, id)) << id;

    // The About box comes up over the main frame, without the wait cursor of its opening.
    QString version;
    int waitDepth = -1;
    QTimer::singleShot(0, [&] {
      QCoreApplication::processEvents();
      auto* dialog =
          dynamic_cast<CAboutDialog*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr);
      version = dialog->GetDlgItemText(CAboutDialog::IDC_VERSION).Q();
      waitDepth = Wex::CWaitCursor::GetDepth();
      dialog->OnCancel();
    });
    const int depthBefore = Wex::CWaitCursor::GetDepth();
    frame.SendMessage(Wex::WM_COMMAND, 40002);
    EXPECT_EQ(waitDepth, depthBefore);

    std::vector<QUrl> opened;
    const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    frame.SendMessage(Wex::WM_COMMAND, 40891);
    frame.SendMessage(Wex::WM_COMMAND, 40254);
    Wex::CHtmlHelp::SetLauncher(previous);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("source"), "QV main window");
    // The feedback page is told the version the About box shows: the build has one.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("version"), version);
    EXPECT_TRUE(QRegularExpression("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$").match(version).hasMatch())
        << version.toStdString();
    EXPECT_NE(version, "0.0.0.0");
    EXPECT_EQ(opened[1], QUrl("https://example.org/site"));

    // Without a browser, the web page and the feedback page say that they could not be opened, as help does.
    {
      const Wex::CHtmlHelp::TLauncher none = Wex::CHtmlHelp::SetLauncher([](const QUrl&) { return false; });
      QvTest::CScriptedMessages messages;
      frame.SendMessage(Wex::WM_COMMAND, 40891);
      frame.SendMessage(Wex::WM_COMMAND, 40254);
      Wex::CHtmlHelp::SetLauncher(none);
      ASSERT_EQ(messages.Records().size(), 2u);
      EXPECT_TRUE(messages.Records()[0].text.Q().contains("orvyn.com/feedback"))
          << messages.Records()[0].text.Q().toStdString();
      EXPECT_TRUE(messages.Records()[1].text.Q().contains("https://example.org/site"));
      for (const auto& record : messages.Records()) EXPECT_TRUE(record.text.Q().contains("web browser"));
    }

    // A help topic that is not installed is told, not dropped.
    app.GetHelp().SetHelpFile(QDir(QvTest::NewTempDir()).filePath("QuorvantStandAlone0.chm"));
    QvTest::CScriptedMessages messages;
    frame.SendMessage(Wex::WM_COMMAND, 40257);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_TRUE(messages.Records()[0].text.Q().contains("Appendix"));
  }));
  Qel::SetUserSettingsFile({});
}

// A greyed command says why in its tool tip and status text: what is missing on this station or in this window.
TEST(MainFrameModes, GreyedCommandsSayWhy) {
  const auto reason = [](CMainFrame& frame, Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(&frame, true);
    return ui.IsEnabled() ? QString() : ui.GetDisabledReason().Q();
  };
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    EXPECT_EQ(reason(GetMainFrame(), 40483), Qel::CMessage("MSG_SH_DISABLED_NOT_ON_STATION", "Operator").Q());
  }));
  start.commandLine = "/Station:Admin";
  const QString folder = QvTest::NewTempDir();
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_EQ(reason(frame, 40483), Qel::GetMessageText("MSG_SH_DISABLED_NO_PROJECT").Q());
    // The menu item shows it beside its own prompt, and only while it is greyed.
    QAction* properties = nullptr;
    for (QAction* action : frame.GetSafeHwnd()->findChildren<QAction*>())
      for (QObject* holder : action->associatedObjects())
        if (qobject_cast<QMenu*>(holder) && Wex::GetActionCommand(action) == 40483) properties = action;
    ASSERT_NE(properties, nullptr);
    const QString prompt = Res::GetCommandPrompt(40483).Q();
    Wex::CActionCmdUI(properties).DoUpdate(&frame, true);
    EXPECT_FALSE(properties->isEnabled());
    const QString noProject = Qel::GetMessageText("MSG_SH_DISABLED_NO_PROJECT").Q();
    EXPECT_EQ(properties->statusTip(), prompt + ' ' + noProject);
    // A greyed menu item does not take the mouse: its menu shows the reason as the item's tool tip.
    EXPECT_EQ(properties->toolTip(), noProject);
    for (QObject* holder : properties->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(holder)) {
        EXPECT_TRUE(menu->toolTipsVisible());
      }
    frame.CreateNewProject(folder, "Claims");
    ASSERT_NE(GetCurrentProject(), nullptr);
    Wex::CActionCmdUI(properties).DoUpdate(&frame, true);
    EXPECT_TRUE(properties->isEnabled());
    EXPECT_EQ(properties->statusTip(), prompt);
    EXPECT_FALSE(properties->toolTip().contains(noProject));
    EXPECT_EQ(reason(frame, 40977), Qel::GetMessageText("MSG_SH_DISABLED_NO_TASK").Q()) << "no task held";
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameModes, TheToolsCommandsOfAnOpenProjectAreEnabled) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  const QString folder = QvTest::NewTempDir();
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, "Claims");
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_TRUE(Enabled(frame, 40960)) << "the batch types";
    EXPECT_TRUE(Enabled(frame, 40214)) << "the import profiles";
    EXPECT_TRUE(Enabled(frame, 40734)) << "the definition list";
    EXPECT_TRUE(Enabled(frame, 40916));
    EXPECT_TRUE(Enabled(frame, 40918));
    // The project's own sheet shows the project's pages (the batch check among them); closing it changes nothing.
    EXPECT_TRUE(Enabled(frame, 40483));
    {
      QvTest::CScriptedMessages messages;
      bool batchCheckShown = false;
      QTimer poll;
      poll.setInterval(10);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* sheet = QvTest::ModalWindowProvider() ? QvTest::ModalWindowProvider()() : nullptr;
        if (!sheet) sheet = QApplication::activeModalWidget();
        if (!sheet || !sheet->isVisible()) return;
        poll.stop();
        for (QWidget* child : sheet->findChildren<QWidget*>())
          batchCheckShown = batchCheckShown || child->property("ctrlId").toInt() == 2127;
        sheet->close();
      });
      poll.start();
      frame.SendMessage(Wex::WM_COMMAND, 40483);
      EXPECT_TRUE(batchCheckShown);
      EXPECT_TRUE(messages.Records().empty());
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    CServicesReset reset;
    CMainFrameServices& services = GetMainFrameServices();
    int sheets = 0;
    services.settingsSheet = [&](Wex::CWindow*, const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
      EXPECT_EQ(objects.size(), 1u);
      EXPECT_EQ(objects[0].Get(), static_cast<Qel::IObject*>(GetCurrentProject()->GetWorkspace()));
      sheets++;
      return true;
    };
    // The user turns script debugging off in the options: the script environment follows at once.
    services.applicationOptions = [](Wex::CWindow*) {
      Qel::CSetup<bool>("Shell\\Script", "DisableDebuging", false).Set(true);
    };
    EXPECT_TRUE(Enabled(frame, 40483));
    EXPECT_TRUE(Enabled(frame, 40003));
    frame.SendMessage(Wex::WM_COMMAND, 40483);
    EXPECT_EQ(sheets, 1);
    auto scripting = Qel::CreateObject<FormsController::IScriptingEnvironment>("ScriptingSupport.ScriptingEnvironment");
    EXPECT_TRUE(scripting->IsDebuggingEnabled());
    frame.SendMessage(Wex::WM_COMMAND, 40003);
    EXPECT_FALSE(scripting->IsDebuggingEnabled());
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameModes, UploadAsksForEachUnpublishedDefinitionAndOffersTheUploadedProject) {
  struct CCase {
    const char* name;
    // Answers to the questions in turn.
    std::vector<int> answers;
    int unpublished;
    QString returned;
    int expectedUploads;
    int expectedQuestions;
    bool expectedOpening;
  };
  const CCase cases[] = {
      {"declining the second definition uploads nothing", {Qel::IDYES, Qel::IDNO}, 2, "x", 0, 2, false},
      {"an upload that did not happen asks nothing more", {Qel::IDYES}, 1, "", 1, 1, false},
      {"yes opens the uploaded project", {Qel::IDYES}, 0, "postgresql://host/db/Claims", 1, 1, true},
      {"no keeps the local project", {Qel::IDNO}, 0, "postgresql://host/db/Claims", 1, 1, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    const QString folder = QvTest::NewTempDir();
    CServicesReset reset;
    int uploads = 0;
    CMainFrameServices& services = GetMainFrameServices();
    services.serverAddress = [](Wex::CWindow*, const Qel::CUnicodeString& caption) {
      EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_UPLOAD_PROJECT_CAPTION"));
      return Qel::CUnicodeString("postgresql://host/db");
    };
    services.hasUnpublishedChanges = [&](FormsController::IDocumentTemplatesDB*, int index) {
      return index < c.unpublished;
    };
    services.uploadProject = [&](CProject* project, const Qel::CUnicodeString& address) {
      EXPECT_EQ(project, GetCurrentProject());
      EXPECT_EQ(address, Qel::CUnicodeString("postgresql://host/db"));
      uploads++;
      return Qel::CUnicodeString(c.returned);
    };
    CStart start;
    // Uploading belongs to the set-up station.
    start.commandLine = "/Station:Setup";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      frame.CreateNewProject(folder, "Claims");
      const auto definitions = GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions();
      for (int i = 0; i < 3; i++) definitions->AddNew(Qel::CUnicodeString::FromInt(i));
      ASSERT_TRUE(Enabled(frame, 40945));
      QvTest::CScriptedMessages messages;
      for (int answer : c.answers) messages.Handler().PushAnswer(answer);
      // Opening the uploaded project fails here: no server answers at that address, so nobody is asked for a login,
      // the attempt shows in the error it leaves, and the local project stays open as it was.
      QvTest::CModalAnswer login("IDD_SH_ENTER_SERVER_PASSWORD",
                                 [](QWidget* dialog) { dialog->findChild<QPushButton*>("cancelButton")->click(); });
      frame.SendMessage(Wex::WM_COMMAND, 40945);
      EXPECT_EQ(login.Answered(), 0);
      EXPECT_EQ(uploads, c.expectedUploads);
      const size_t questions = size_t(c.expectedQuestions);
      ASSERT_GE(messages.Records().size(), questions);
      EXPECT_EQ(messages.Records().size() > questions, c.expectedOpening);
      EXPECT_NE(GetCurrentProject(), nullptr);
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameModes, ADefinitionEditorThatKeepsItsDefinitionKeepsTheProjectAsItWas) {
  UseFreshSettings();
  CServicesReset reset;
  std::vector<bool> asked;
  bool editorAgrees = false;
  GetMainFrameServices().closeDefinitionEditor = [&](bool force) {
    asked.push_back(force);
    return force || editorAgrees;
  };
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, "Claims");
    CProject* project = GetCurrentProject();
    Wex::CWindow* workArea = frame.GetWorkAreaWindow();
    Qel::CSetup<int> remembered(CMainFrame::SARGOpenSection, "SARGOpen", 40030);
    remembered.Set(40031);
    EXPECT_FALSE(frame.CloseProject());
    EXPECT_EQ(GetCurrentProject(), project);
    EXPECT_EQ(frame.GetWorkAreaWindow(), workArea);
    EXPECT_EQ(remembered.Get(), 40031);
    editorAgrees = true;
    EXPECT_TRUE(frame.CloseProject());
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(remembered.Get(), 40030);
  }));
  // Both closings asked without force; the end of the program forces it.
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(std::vector<bool>(asked.begin(), asked.begin() + 2), std::vector<bool>({false, false}));
  EXPECT_TRUE(asked.back());
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
