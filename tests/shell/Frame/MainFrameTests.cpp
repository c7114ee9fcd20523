// The main frame's work area switching, its selection bracket and its bars' commands.

#include "AppTestSupport.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Frame/MainFrame.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QWindow>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// A work-area window that may refuse to close.
class CStubbornFrame : public Wex::CFrameWindow {
public:
  explicit CStubbornFrame(bool* refuse, int* asked = nullptr) : m_refuse(refuse), m_asked(asked) {
    SetDeleteOnDestroy(true);
  }
  bool CanClose() override {
    if (m_asked) ++*m_asked;
    return !*m_refuse;
  }

private:
  bool* m_refuse;
  int* m_asked;
};

// Describes a CStubbornFrame and counts what the main frame asked of it.
class CStubbornWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  explicit CStubbornWorkAreaCtrl(bool* refuse, int* asked = nullptr) : m_refuse(refuse), m_asked(asked) {}
  bool IsShownIn(Wex::CWindow* current) override { return dynamic_cast<CStubbornFrame*>(current) && m_sameWhenShown; }
  bool CreateFrameObject() override {
    objects++;
    m_frame = std::make_unique<CStubbornFrame>(m_refuse, m_asked);
    return true;
  }
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override {
    windows++;
    m_frame->Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
    return m_frame.release();
  }
  int objects = 0;
  int windows = 0;
  bool m_sameWhenShown = false;

private:
  bool* m_refuse;
  int* m_asked;
  std::unique_ptr<CStubbornFrame> m_frame;
};

}  // namespace

// In a real X session without a window manager nobody gives the new main window the keyboard; it asks for it itself,
// so that its keys work before anyone clicks it. Runs where the test binary is started on the xcb platform (ctest's
// entry "shell/x-focus" starts it under xvfb-run); elsewhere it skips, saying why (offscreen windows are given the
// keyboard as they show).
TEST(MainFrameX, TheMainWindowHasTheKeyboardAfterStartWithoutAWindowManager) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X session: ctest runs it as shell/x-focus under xvfb-run (platform here: "
                 << QGuiApplication::platformName().toStdString() << ")";
  AppTest::UseFreshSettings();
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  bool active = false;
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    QWidget* window = app.GetMainFrame()->GetSafeHwnd();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 30000));
    active = QvTest::WaitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 30000);
  }));
  EXPECT_TRUE(active) << "the main window has the keyboard";
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, WorkAreaSwitchingClosesFirstAndRefusalKeepsTheOldWindow) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    // Start-up shows the empty work area; it is rebuilt every time it is asked for.
    Wex::CWindow* empty = frame.GetWorkAreaWindow();
    ASSERT_NE(empty, nullptr);
    QPointer<QWidget> emptyWidget = empty->GetSafeHwnd();
    frame.ShowEmptyWorkArea();
    EXPECT_NE(frame.GetWorkAreaWindow()->GetSafeHwnd(), emptyWidget.data());

    bool refuse = true;
    CStubbornWorkAreaCtrl stubborn(&refuse);
    ASSERT_TRUE(frame.SetWorkArea(&stubborn));
    Wex::CWindow* shown = frame.GetWorkAreaWindow();
    EXPECT_NE(dynamic_cast<CStubbornFrame*>(shown), nullptr);
    // Layout gives the work area the room between the bars.
    frame.DoRecalcLayout();
    EXPECT_GT(shown->GetSafeHwnd()->height(), 0);
    EXPECT_GE(shown->GetSafeHwnd()->y(), frame.GetToolReBar().GetSafeHwnd()->geometry().bottom());

    // The old window refuses: nothing changes and the new window is never built.
    CStubbornWorkAreaCtrl next(&refuse);
    EXPECT_FALSE(frame.SetWorkArea(&next));
    EXPECT_EQ(next.objects, 1);
    EXPECT_EQ(next.windows, 0);
    EXPECT_EQ(frame.GetWorkAreaWindow(), shown);
    CEmptyWorkAreaCtrl emptyCtrl;
    EXPECT_FALSE(frame.SetWorkArea(&emptyCtrl));

    // A control that recognises what is shown changes nothing.
    CStubbornWorkAreaCtrl same(&refuse);
    same.m_sameWhenShown = true;
    EXPECT_FALSE(frame.SetWorkArea(&same));
    EXPECT_EQ(same.objects, 0);

    refuse = false;
    EXPECT_TRUE(frame.SetWorkArea(&next));
    EXPECT_EQ(next.windows, 1);
    EXPECT_NE(frame.GetWorkAreaWindow(), shown);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, NestedSelectionBracketsReportOnceAndOnlyAfterAChange) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    const int before = frame.GetSelectionRefreshCount();
    frame.LockSelectionNotify(true);
    frame.LockSelectionNotify(true);
    frame.OnSelectionChanged();
    frame.OnSelectionChanged();
    frame.LockSelectionNotify(false);
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before);
    frame.LockSelectionNotify(false);
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before + 1);
    frame.LockSelectionNotify(true);
    frame.LockSelectionNotify(false);
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before + 1);
    EXPECT_THROW(frame.LockSelectionNotify(false), Qel::CInternalError);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, BarsFollowTheStationAndTheirCommands) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    // The operator's menu has no commands of the administrator and set-up stations.
    bool newProject = false, openProject = false;
    for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions()) {
      newProject |= Wex::GetActionCommand(action) == 40021;
      openProject |= Wex::GetActionCommand(action) == 40016;
    }
    EXPECT_FALSE(newProject);
    EXPECT_TRUE(openProject);
    EXPECT_TRUE(frame.GetToolReBar().GetToolBar(0).IsButtonHidden(40021));
    EXPECT_FALSE(frame.GetToolReBar().GetToolBar(0).IsButtonHidden(40016));
    // The status bar command hides the bar and the setting follows.
    QWidget* bar = frame.GetStatusBarPane().GetSafeHwnd();
    EXPECT_TRUE(bar->isVisible());
    frame.SendMessage(Wex::WM_COMMAND, 40020);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(GetShellSettings().m_projectExplorerFrame.ShowStatusBar);
    frame.SendMessage(Wex::WM_COMMAND, 40020);
    EXPECT_TRUE(bar->isVisible());
    // A tool bar band toggles.
    CMainFrameReBar& rebar = frame.GetToolReBar();
    frame.SendMessage(Wex::WM_COMMAND, 40497);
    EXPECT_FALSE(rebar.IsBandVisible(rebar.IDToIndex(2)));
    frame.SendMessage(Wex::WM_COMMAND, 40497);
    EXPECT_TRUE(rebar.IsBandVisible(rebar.IDToIndex(2)));
    // A highlighted menu command shows its prompt in the message pane.
    frame.SetMenuPrompt(40016);
    CMainFrameStatusBar& status = frame.GetStatusBarPane();
    EXPECT_EQ(status.GetPaneText(status.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)),
              Res::GetCommandPrompt(40016));
    frame.SetMenuPrompt(0);
    EXPECT_EQ(status.GetPaneText(status.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)),
              Qel::GetMessageText("MSG_DEF_MESSAGE"));
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, OpensClosesAndRemembersProjects) {
  UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  QString projectFile;
  {
    struct CNoOwner : IProjectOwner {
      void ShowBatchListWorkArea(bool) override {}
    } owner;
    CShellSettings settings;
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
    project->CreateNew(folder, "Claims");
    projectFile = project->GetWorkspace()->GetPath();
    project->Close();
  }
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    const QString projectFolder = QFileInfo(projectFile).absolutePath();
    frame.OpenProjectByPath(projectFolder + "/");
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_TRUE(GetCurrentProject()->IsOpen());
    frame.UpdateTitle();
    EXPECT_TRUE(frame.GetWindowText().StartsWith("Claims - ")) << frame.GetWindowText().ToUtf8().constData();
    Qel::CArray<Qel::CUnicodeString> recent;
    app.GetRecentProjectPaths(recent);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0], Qel::CUnicodeString(projectFile));
    // The recent-projects item of the menu shows the project.
    QMenu* projectMenu = nullptr;
    for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions()) {
      if (Wex::GetActionCommand(action) == CLumoApp::ID_FIRST_RECENT)
        projectMenu = qobject_cast<QMenu*>(action->parent());
    }
    ASSERT_NE(projectMenu, nullptr);
    emit projectMenu->aboutToShow();
    bool listed = false;
    for (QAction* action : projectMenu->actions()) {
      if (Wex::GetActionCommand(action) == CLumoApp::ID_FIRST_RECENT)
        listed = action->text().startsWith("&1 ") && action->isEnabled();
    }
    EXPECT_TRUE(listed);

    EXPECT_TRUE(frame.CloseProject());
    EXPECT_EQ(GetCurrentProject(), nullptr);

    // A recent project that cannot be opened leaves the list, and the reason is shown.
    QvTest::CScriptedMessages messages;
    app.AddToRecentFiles("/nonexistent/Gone/Gone.qvproj");
    frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    app.GetRecentProjectPaths(recent);
    EXPECT_EQ(recent, Qel::CArray<Qel::CUnicodeString>({Qel::CUnicodeString(projectFile)}));
    EXPECT_EQ(messages.Records().size(), 1u);
    // The remaining entry opens.
    frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT);
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_TRUE(GetCurrentProject()->IsOpen());
  }));
  Qel::SetUserSettingsFile({});
}

namespace {

// The ids of a menu's command items, depth first, with their texts.
QStringList MenuCommands(QMenu* menu) {
  QStringList items;
  for (QAction* action : menu->actions()) {
    if (action->menu())
      items << MenuCommands(action->menu());
    else if (!action->isSeparator())
      items << QString("%1 %2").arg(Wex::GetActionCommand(action)).arg(action->text());
  }
  return items;
}

}  // namespace

TEST(MainFrame, ReplacedCommandsTakeThePlaceOfTheOldItem) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    QMenuBar* bar = frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* projectMenu = nullptr;
    for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions()) {
      if (Wex::GetActionCommand(action) == 40017) projectMenu = qobject_cast<QMenu*>(action->parent());
    }
    ASSERT_NE(projectMenu, nullptr);
    const QStringList before = MenuCommands(projectMenu);
    const int position = int(before.indexOf(QRegularExpression("^40017 .*")));
    ASSERT_GE(position, 0);

    frame.ReplaceCommand(40017, 40977, "Cancel task");
    QStringList after = MenuCommands(projectMenu);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.value(position), QString("40977 Cancel task"));
    EXPECT_FALSE(after.join('\n').contains(QRegularExpression("^40017 ", QRegularExpression::MultilineOption)));

    // An id the menus do not hold changes nothing; zero ids are ignored.
    frame.ReplaceCommand(40017, 40978, "Nothing");
    frame.ReplaceCommand(0, 40978, "Nothing");
    frame.ReplaceCommand(40977, 0, "Nothing");
    EXPECT_EQ(MenuCommands(projectMenu), after);

    // A new id that is already there makes a second item of it.
    const QString open = before.filter(QRegularExpression("^40016 ")).value(0);
    ASSERT_FALSE(open.isEmpty());
    frame.ReplaceCommand(40977, 40016, "Open again");
    after = MenuCommands(projectMenu);
    EXPECT_EQ(after.filter(QRegularExpression("^40016 ")).size(), 2);
    EXPECT_EQ(after.value(position), QString("40016 Open again"));

    // The new item reaches the frame's command handling: its state follows the new command's rule.
    frame.UpdateCommandActions();
    bool enabled = false;
    for (QAction* action : projectMenu->actions()) {
      if (action->text() == "Open again") enabled = action->isEnabled();
    }
    EXPECT_TRUE(enabled);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, AnArrivingTaskFlashesTheWindowEightTimes) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.FlashOnTaskArrival();
    EXPECT_EQ(frame.GetRemainingFlashes(), 8);
    for (int tick = 1; tick <= 9; tick++) {
      frame.SendMessage(Wex::WM_TIMER, CMainFrame::ID_FLASH_TIMER, 0);
      EXPECT_EQ(frame.GetRemainingFlashes(), std::max(8 - tick, 0)) << tick;
    }
    // Started for real, the window timer delivers its ticks.
    frame.FlashOnTaskArrival();
    QDeadlineTimer guard(10000);
    while (frame.GetRemainingFlashes() == 8 && !guard.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(frame.GetRemainingFlashes(), 7);
  }));
  Qel::SetUserSettingsFile({});
}

namespace {

// The commands of a tool bar's buttons, separators as 0, hidden buttons left out.
std::vector<Wex::UINT> ShownButtons(Wex::CToolBar& bar) {
  std::vector<Wex::UINT> ids;
  for (int i = 0; i < bar.GetButtonCount(); i++) {
    const Wex::UINT id = bar.GetItemID(i);
    if (id == 0 || !bar.IsButtonHidden(id)) ids.push_back(id);
  }
  return ids;
}

bool MenuHasCommand(CMainFrame& frame, Wex::UINT id) {
  for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions()) {
    if (Wex::GetActionCommand(action) == id) return true;
  }
  return false;
}

}  // namespace

TEST(MainFrame, TaskToolBarFollowsTheStation) {
  struct CCase {
    const char* station;
    std::vector<Wex::UINT> buttons;
  };
  // The validator loses the two buttons before the last; the verifier does not return tasks.
  const CCase cases[] = {
      {"Validator", {40970, 40969, 40977, 40993}},
      {"Verificator", {40970, 40977, 0, 2280, 40993}},
  };
  for (const CCase& c : cases) {
    UseFreshSettings();
    CStart start;
    start.commandLine = QString("/Station:%1").arg(c.station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      Wex::CToolBar& tasks = frame.GetTasksToolBar();
      ASSERT_TRUE(tasks.IsWindow());
      EXPECT_EQ(ShownButtons(tasks), c.buttons) << c.station;
      EXPECT_EQ(tasks.GetButtonText(40970), Qel::GetMessageText("MSG_SH_GET_TASK"));
      EXPECT_EQ(tasks.GetButtonText(40969), Qel::GetMessageText("MSG_SH_RETURN_TASK"));
      EXPECT_TRUE(frame.GetTasksReBar().IsBandVisible(0));
      // Stations of the server work have no set-up or scan-and-read bars.
      EXPECT_FALSE(frame.GetSetupReBar().IsWindow());
      EXPECT_FALSE(frame.GetScanReadReBar().IsWindow());

      // The band toggles and the setting follows; the menu item shows the state.
      frame.SendMessage(Wex::WM_COMMAND, 41121);
      EXPECT_FALSE(frame.GetTasksReBar().IsBandVisible(0));
      EXPECT_FALSE(GetShellSettings().m_projectExplorerFrame.ShowTasksToolBar);
      Wex::CCmdUI ui(41121);
      ui.DoUpdate(&frame, true);
      EXPECT_TRUE(ui.IsEnabled());
      EXPECT_EQ(ui.GetCheck(), 0);
      frame.SendMessage(Wex::WM_COMMAND, 41121);
      EXPECT_TRUE(frame.GetTasksReBar().IsBandVisible(0));
      EXPECT_TRUE(GetShellSettings().m_projectExplorerFrame.ShowTasksToolBar);
    }));
  }
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, HiddenTaskToolBarStaysHiddenAtTheNextStart) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) { GetMainFrame().SendMessage(Wex::WM_COMMAND, 41121); }));
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_FALSE(frame.GetTasksReBar().IsBandVisible(0));
    // Shown again for the starts that follow.
    frame.SendMessage(Wex::WM_COMMAND, 41121);
    EXPECT_TRUE(frame.GetTasksReBar().IsBandVisible(0));
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, VerificationHeadingIsDockedHiddenAndToggledByItsCommand) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Verificator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    CVerificationHeading& heading = frame.GetVerificationHeading();
    ASSERT_TRUE(heading.IsWindow());
    EXPECT_EQ(heading.GetMode(), 1);
    EXPECT_FALSE(heading.GetSafeHwnd()->isVisible());
    heading.SetText("Invoices - field verification");
    EXPECT_EQ(heading.GetText(), Qel::CUnicodeString("Invoices - field verification"));

    frame.SendMessage(Wex::WM_COMMAND, 41000);
    EXPECT_FALSE(GetShellSettings().m_verificationSettings.ShowInfoBar);
    EXPECT_FALSE(heading.GetSafeHwnd()->isVisible());
    frame.SendMessage(Wex::WM_COMMAND, 41000);
    EXPECT_TRUE(GetShellSettings().m_verificationSettings.ShowInfoBar);
    ASSERT_TRUE(heading.GetSafeHwnd()->isVisible());
    // Laid out at once: the heading takes its line under the bars and the work area starts below it.
    EXPECT_GT(heading.GetSafeHwnd()->height(), 0);
    EXPECT_GE(heading.GetSafeHwnd()->y(), frame.GetTasksReBar().GetSafeHwnd()->geometry().bottom());
    EXPECT_GE(frame.GetWorkAreaWindow()->GetSafeHwnd()->y(), heading.GetSafeHwnd()->geometry().bottom());
    Wex::CCmdUI ui(41000);
    ui.DoUpdate(&frame, true);
    EXPECT_EQ(ui.GetCheck(), 1);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, ValidatorWithoutBarsKeepsTheTaskToolBarAndTheHeading) {
  QSettings(UseFreshSettings(), QSettings::IniFormat).setValue("Shell/Options/Nifiganet", "1");
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_FALSE(frame.HasBars());
    EXPECT_FALSE(frame.GetMenuReBar().IsWindow());
    EXPECT_FALSE(frame.GetToolReBar().IsWindow());
    ASSERT_TRUE(frame.GetTasksToolBar().IsWindow());
    EXPECT_TRUE(frame.GetVerificationHeading().IsWindow());
    // Without bars the visibility commands are not the frame's.
    const bool shown = frame.GetTasksReBar().IsBandVisible(0);
    frame.SendMessage(Wex::WM_COMMAND, 41121);
    EXPECT_EQ(frame.GetTasksReBar().IsBandVisible(0), shown);
    EXPECT_EQ(GetShellSettings().m_projectExplorerFrame.ShowTasksToolBar, shown);
    // Retitling still reaches the task tool bar.
    frame.ReplaceCommand(40993, 41123, Qel::GetMessageText("MSG_SH_CREATE_TASK_PROMPT"));
    EXPECT_EQ(frame.GetTasksToolBar().CommandToIndex(40993), -1);
    EXPECT_EQ(frame.GetTasksToolBar().CommandToIndex(41123), 3);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, ReplacedCommandReachesTheTaskToolBarAndItsButtonSendsIt) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    Wex::CToolBar& tasks = frame.GetTasksToolBar();
    const int index = tasks.CommandToIndex(40993);
    ASSERT_GE(index, 0);
    const QString text = tasks.GetButtonAction(index)->text();
    frame.ReplaceCommand(40993, 41113, "Send to Stage");
    EXPECT_EQ(tasks.CommandToIndex(40993), -1);
    EXPECT_EQ(tasks.CommandToIndex(41113), index);
    EXPECT_EQ(tasks.GetButtonAction(index)->text(), text);
    EXPECT_TRUE(MenuHasCommand(frame, 41113));
    EXPECT_FALSE(MenuHasCommand(frame, 40993));
    // An old id the bar does not hold leaves it alone.
    const std::vector<Wex::UINT> before = ShownButtons(tasks);
    frame.ReplaceCommand(40993, 41123, "Create Task");
    EXPECT_EQ(ShownButtons(tasks), before);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, SetupAndScanReadBarsBelongToTheirStations) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Setup";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.GetSetupToolBar().IsWindow());
    EXPECT_EQ(ShownButtons(frame.GetSetupToolBar()), (std::vector<Wex::UINT>{40734, 40960, 40214, 0, 40483}));
    EXPECT_FALSE(frame.GetTasksReBar().IsWindow());
    EXPECT_FALSE(frame.GetVerificationHeading().IsWindow());
    EXPECT_FALSE(frame.GetScanReadReBar().IsWindow());
    frame.SendMessage(Wex::WM_COMMAND, 41120);
    EXPECT_FALSE(frame.GetSetupReBar().IsBandVisible(0));
    EXPECT_FALSE(GetShellSettings().m_projectExplorerFrame.ShowProjectSetupToolBar);
  }));
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_FALSE(frame.GetSetupReBar().IsWindow());
    EXPECT_FALSE(frame.GetTasksReBar().IsWindow());
    ASSERT_TRUE(frame.GetScanReadReBar().IsWindow());
    // Until its tool bar is there the command keeps the user's choice for it.
    frame.SendMessage(Wex::WM_COMMAND, 40232);
    EXPECT_FALSE(GetShellSettings().m_projectExplorerFrame.ShowScanReadToolbar);
    Wex::CCmdUI ui(40232);
    ui.DoUpdate(&frame, true);
    EXPECT_EQ(ui.GetCheck(), 0);
    frame.SendMessage(Wex::WM_COMMAND, 40232);
    EXPECT_TRUE(GetShellSettings().m_projectExplorerFrame.ShowScanReadToolbar);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, RefreshFrameStatusBarUpdatesThePanesAtOnce) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    CMainFrameStatusBar& status = frame.GetStatusBarPane();
    const int pane = status.CommandToIndex(CMainFrameStatusBar::ID_INFO_PANE_1);
    status.SetPaneText(pane, "stale");
    RefreshFrameStatusBar(&frame);
    EXPECT_EQ(status.GetPaneText(pane), Qel::CUnicodeString());
    // A frame without a status bar is left alone.
    RefreshFrameStatusBar(nullptr);
  }));
  Qel::SetUserSettingsFile({});
}

namespace {

// A project made on disk before the program starts; answers its file.
QString MakeProject(const QString& folder, const char* name) {
  struct CNoOwner : IProjectOwner {
    void ShowBatchListWorkArea(bool) override {}
  } owner;
  CShellSettings settings;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(folder, name);
  const QString file = project->GetWorkspace()->GetPath().Q();
  project->Close();
  return file;
}

}  // namespace

TEST(MainFrame, ExitClosesTheProjectOnceAndEndsTheRun) {
  const QString settingsFile = UseFreshSettings();
  const QString projectFile = MakeProject(QvTest::NewTempDir(), "Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  Qel::CPtr<CProject> project;
  int code = -1;
  EXPECT_TRUE(RunApp(
      start,
      [&](CLumoApp& app) {
        CMainFrame& frame = GetMainFrame();
        frame.OpenProjectByPath(projectFile);
        project = Qel::CPtr<CProject>(GetCurrentProject());
        ASSERT_TRUE(project && project->IsOpen());
        bool refuse = true;
        int asked = 0;
        CStubbornWorkAreaCtrl stubborn(&refuse, &asked);
        ASSERT_TRUE(frame.SetWorkArea(&stubborn));
        // The work area refuses: the project stays open and the program goes on.
        frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_APP_EXIT);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(project->IsOpen());
        EXPECT_FALSE(Wex::WexIsQuitting());
        refuse = false;
        frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_APP_EXIT);
        EXPECT_EQ(asked, 2);
        EXPECT_FALSE(project->IsOpen());
        EXPECT_TRUE(Wex::WexIsQuitting());
        // The loop ends; the window is not closed (and asked again) on the way, it goes at shut-down.
        ASSERT_EQ(app.GetMainFrame(), &frame);
        EXPECT_TRUE(frame.GetSafeHwnd()->isVisible());
      },
      &code));
  EXPECT_EQ(code, 0);
  // Shut-down destroyed the window, which kept its bars and placement, and saved the view settings.
  QSettings stored(settingsFile, QSettings::IniFormat);
  EXPECT_TRUE(stored.contains("Shell/Frames/ProjectExplorerFrame/ToolbarPositions"))
      << stored.allKeys().join(' ').toStdString();
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, TheWindowManagersCloseAsksAndEndsTheRunLikeExit) {
  const QString settingsFile = UseFreshSettings();
  const QString projectFile = MakeProject(QvTest::NewTempDir(), "Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  Qel::CPtr<CProject> project;
  int code = -1;
  EXPECT_TRUE(RunApp(
      start,
      [&](CLumoApp& app) {
        CMainFrame& frame = GetMainFrame();
        frame.OpenProjectByPath(projectFile);
        project = Qel::CPtr<CProject>(GetCurrentProject());
        ASSERT_TRUE(project && project->IsOpen());
        bool refuse = true;
        int asked = 0;
        CStubbornWorkAreaCtrl stubborn(&refuse, &asked);
        ASSERT_TRUE(frame.SetWorkArea(&stubborn));
        QWindow* handle = frame.GetSafeHwnd()->windowHandle();
        ASSERT_NE(handle, nullptr);
        // The title bar's close button: the window system asks the window to close.
        EXPECT_FALSE(handle->close());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(app.GetMainFrame(), &frame);
        EXPECT_TRUE(frame.GetSafeHwnd()->isVisible());
        EXPECT_TRUE(project->IsOpen());
        EXPECT_FALSE(Wex::WexIsQuitting());
        refuse = false;
        handle->close();
        EXPECT_EQ(asked, 2);
        // Not hidden and left running: the window is gone, the project closed and the program ends.
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        EXPECT_FALSE(project->IsOpen());
        EXPECT_TRUE(Wex::WexIsQuitting());
      },
      &code));
  EXPECT_EQ(code, 0);
  QSettings stored(settingsFile, QSettings::IniFormat);
  EXPECT_TRUE(stored.contains("Shell/Frames/ProjectExplorerFrame/ToolbarPositions"))
      << stored.allKeys().join(' ').toStdString();
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, ANewProjectThatCannotBeCreatedLeavesTheOpenOneOpen) {
  UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  const QString claims = MakeProject(folder, "Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.OpenProjectByPath(claims);
    Qel::CPtr<CProject> open(GetCurrentProject());
    ASSERT_TRUE(open && open->IsOpen());

    // Through the menu: the dialog is the program's own, and starts beside the open project, not inside it.
    QvTest::CScriptedMessages messages;
    QString title;
    QString directory;
    int dialogs = 0;
    // The name is taken: the project folder "Claims" exists already and holds files. The refusal names it and the
    // dialog comes back for another name, which the user cancels.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->property("answered").toBool()) return;
      dialog->setProperty("answered", true);
      if (++dialogs > 1) return static_cast<QDialog*>(dialog)->reject();
      title = dialog->windowTitle();
      directory = dialog->directory().absolutePath();
      dialog->selectFile(QDir(folder).filePath("Claims.qvproj"));
      static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    frame.SendMessage(Wex::WM_COMMAND, 40021);  // Project ▸ New
    answer.stop();
    EXPECT_EQ(title, Qel::GetMessageText("MSG_SH_NEW_PROJECT_CAPTION").Q());
    EXPECT_EQ(directory, QDir(folder).absolutePath());
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_TRUE(messages.Records()[0].text.Q().contains(QDir(folder).filePath("Claims")));
    EXPECT_EQ(GetCurrentProject(), open.Get());
    EXPECT_TRUE(open->IsOpen());
    EXPECT_TRUE(frame.GetWorkAreaWindow() != nullptr);

    // A name that is free: the new project replaces the open one, and brings its own list columns.
    frame.CreateNewProject(folder, "Invoices");
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_NE(GetCurrentProject(), open.Get());
    EXPECT_FALSE(open->IsOpen());
    EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetName(), Qel::CUnicodeString("Invoices"));
    EXPECT_NE(GetShellSettings().m_batchColumns->GetCustomColumnsManager(), nullptr);
    EXPECT_NE(GetShellSettings().m_batchesColumns->GetCustomColumnsManager(), nullptr);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrame, ACopyOfTheProjectTakesTheSelectedBatchOrNoneWhenTheUserAgrees) {
  struct CCase {
    const char* name;
    // The batch selected in the batch list, or none.
    const char* selected;
    // The answer to "no batch selected", when it is asked.
    int answer;
    bool copied;
    QStringList batches;
  };
  const CCase cases[] = {
      {"the selected batch goes along", "Evening", 0, true, {"Evening"}},
      {"without a selection the user may go on without a batch", nullptr, Qel::IDOK, true, {}},
      {"or stop before any dialog", nullptr, Qel::IDCANCEL, false, {}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    const QString folder = QvTest::NewTempDir();
    const QString copyFolder = QDir(QvTest::NewTempDir()).filePath("Support copy");
    CStart start;
    start.commandLine = "/Station:Admin";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      frame.CreateNewProject(folder, "Claims");
      FormsController::IProject* workspace = GetCurrentProject()->GetWorkspace();
      workspace->GetBatches()->AddNew("Morning")->GetDocuments()->AddNew("M1");
      Qel::CPtr<FormsController::IBatch> evening = workspace->GetBatches()->AddNew("Evening");
      evening->GetDocuments()->AddNew("E1");
      auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
      ASSERT_NE(explorer, nullptr);
      Qel::CArray<Qel::CPtr<FormsController::IBatch>> selection;
      if (c.selected) selection.push_back(evening);
      explorer->SelectBatches(selection);
      ASSERT_EQ(frame.FindBatchOfWorkArea().Get(), c.selected ? evening.Get() : nullptr);

      QvTest::CScriptedMessages messages;
      if (c.answer) messages.Handler().PushAnswer(c.answer);
      bool dialogShown = false;
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialogShown = true;
        // What the user types is the new project's folder; an extension is dropped from it.
        dialog->selectFile(copyFolder + ".qvproj");
        static_cast<QDialog*>(dialog)->accept();
      });
      frame.SendMessage(Wex::WM_COMMAND, 40916);
      EXPECT_EQ(messages.Records().size(), c.selected ? 0u : 1u);
      EXPECT_EQ(dialogShown, c.copied);
      const QString file = QDir(copyFolder).filePath("Support copy.qvproj");
      ASSERT_EQ(QFileInfo::exists(file), c.copied);
      if (!c.copied) return;
      Qel::CPtr<FormsController::IProject> copy =
          Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
      copy->OpenProject(file);
      QStringList names;
      for (int i = 0; i < copy->GetBatches()->GetCount(); i++) names << copy->GetBatches()->GetAt(i)->GetName().Q();
      EXPECT_EQ(names, c.batches);
      copy->CloseProject();
      // The open project is the one the user works in still.
      EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetBatches()->GetCount(), 2);
    }));
    Qel::SetUserSettingsFile({});
  }
}

}  // namespace QV_FILE_NS
