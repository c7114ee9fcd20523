// The main frame's work area switching, its selection bracket and its bars' commands.

#include "AppTestSupport.h"
#include "Frame/MainFrame.h"
#include "Frame/WorkAreaCtrl.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// A work-area window that may refuse to close.
class CStubbornFrame : public Wex::CFrameWindow {
public:
  // The flag is shared by pointer, so a test can change the answer of a window that is already on
  // screen. The window deletes itself when destroyed, which lets the control give up ownership.
  explicit CStubbornFrame(bool* refuse) : m_refuse(refuse) { SetDeleteOnDestroy(true); }
  bool CanClose() override { return !*m_refuse; }

private:
  bool* m_refuse;
};

// Describes a CStubbornFrame and counts what the main frame asked of it.
class CStubbornWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  explicit CStubbornWorkAreaCtrl(bool* refuse) : m_refuse(refuse) {}
  // False by default even for a window of the right class, so the frame goes on to build a new
  // one. Only with m_sameWhenShown set does the control recognise its window; a null or foreign
  // window fails the cast.
  bool IsShownIn(Wex::CWindow* current) override { return dynamic_cast<CStubbornFrame*>(current) && m_sameWhenShown; }
  // Making the object and making its window are separate steps with separate counters, which lets
  // a test see how far a switch got before it was refused.
  bool CreateFrameObject() override {
    objects++;
    m_frame = std::make_unique<CStubbornFrame>(m_refuse);
    return true;
  }
  // Needs CreateFrameObject to have run before, as it uses m_frame and then empties it. After
  // release the window belongs to itself through its delete-on-destroy setting.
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
  // Holds the frame between the two steps; if the switch is refused, the unused object is freed by
  // the next CreateFrameObject call or with the control.
  std::unique_ptr<CStubbornFrame> m_frame;
};

}  // namespace

TEST(MainFrame, WorkAreaSwitchingClosesFirstAndRefusalKeepsTheOldWindow) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    // Start-up shows the empty work area; it is rebuilt every time it is asked for.
    Wex::CWindow* empty = frame.GetWorkAreaWindow();
    ASSERT_NE(empty, nullptr);
    // QPointer turns null when the widget is destroyed, so a new widget that happens to get the
    // same address cannot be mistaken for the old one.
    QPointer<QWidget> emptyWidget = empty->GetSafeHwnd();
    frame.ShowEmptyWorkArea();
    EXPECT_NE(frame.GetWorkAreaWindow()->GetSafeHwnd(), emptyWidget.data());

    bool refuse = true;
    CStubbornWorkAreaCtrl stubborn(&refuse);
    // Succeeds although the flag is already true, because the window asked to close here is the
    // empty area, not the new one.
    ASSERT_TRUE(frame.SetWorkArea(&stubborn));
    Wex::CWindow* shown = frame.GetWorkAreaWindow();
    EXPECT_NE(dynamic_cast<CStubbornFrame*>(shown), nullptr);
    // Layout gives the work area the room between the bars.
    frame.DoRecalcLayout();
    EXPECT_GT(shown->GetSafeHwnd()->height(), 0);
    // QRect::bottom() is the last row inside the bar, so a work area that starts directly below it
    // lies one past this value.
    EXPECT_GE(shown->GetSafeHwnd()->y(), frame.GetToolReBar().GetSafeHwnd()->geometry().bottom());

    // The old window refuses: nothing changes and the new window is never built.
    CStubbornWorkAreaCtrl next(&refuse);
    EXPECT_FALSE(frame.SetWorkArea(&next));
    // The object is made before the old window is asked, hence one object but no window.
    EXPECT_EQ(next.objects, 1);
    EXPECT_EQ(next.windows, 0);
    EXPECT_EQ(frame.GetWorkAreaWindow(), shown);
    CEmptyWorkAreaCtrl emptyCtrl;
    // The empty area gets no special right: the shown window can refuse it as well.
    EXPECT_FALSE(frame.SetWorkArea(&emptyCtrl));

    // A control that recognises what is shown changes nothing.
    CStubbornWorkAreaCtrl same(&refuse);
    same.m_sameWhenShown = true;
    // False here means there was nothing to do. The zero object count shows that IsShownIn is
    // asked before anything is created.
    EXPECT_FALSE(frame.SetWorkArea(&same));
    EXPECT_EQ(same.objects, 0);

    // Changes the mind of the window on screen, and the same control that was refused before now
    // gets through.
    refuse = false;
    EXPECT_TRUE(frame.SetWorkArea(&next));
    EXPECT_EQ(next.windows, 1);
    // The new frame object exists before the old window goes away, so the two addresses differ
    // even if the old one has been freed.
    EXPECT_NE(frame.GetWorkAreaWindow(), shown);
  }));
  Qel::SetUserSettingsFile({});
}

// Brackets count: two locks need two unlocks, and changes in between are only remembered. Two
// changes give a single refresh when the count returns to zero.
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
    // One lock is still held after the first unlock, so the count has not moved yet.
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before);
    frame.LockSelectionNotify(false);
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before + 1);
    // An empty bracket must cause no refresh, which shows that the remembered change was cleared
    // by the previous report.
    frame.LockSelectionNotify(true);
    frame.LockSelectionNotify(false);
    EXPECT_EQ(frame.GetSelectionRefreshCount(), before + 1);
    // An unlock without a matching lock is an internal error and throws instead of letting the
    // count go below zero.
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
      // The results are gathered over all command items, so one match anywhere in the menu is
      // enough to set the flag.
      newProject |= Wex::GetActionCommand(action) == 40021;
      openProject |= Wex::GetActionCommand(action) == 40016;
    }
    EXPECT_FALSE(newProject);
    EXPECT_TRUE(openProject);
    // The tool bar keeps the button and hides it, so the check asks for its hidden state and not
    // for its absence.
    EXPECT_TRUE(frame.GetToolReBar().GetToolBar(0).IsButtonHidden(40021));
    EXPECT_FALSE(frame.GetToolReBar().GetToolBar(0).IsButtonHidden(40016));
    // The status bar command hides the bar and the setting follows.
    QWidget* bar = frame.GetStatusBarPane().GetSafeHwnd();
    EXPECT_TRUE(bar->isVisible());
    // The command is a toggle: the first one hides the bar and clears the stored setting, and the
    // second brings the bar back.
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
    EXPECT_EQ(status.GetPaneText(status.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)), Res::GetCommandPrompt(40016));
    // Command 0 means no item is highlighted, and the pane returns to the default message.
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
    // A project needs an owner, but no main frame exists yet, so an owner with an empty method is
    // enough. It is declared before the project and therefore outlives it.
    struct CNoOwner : IProjectOwner {
      void ShowBatchListWorkArea(bool) override {}
    } owner;
    CShellSettings settings;
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
    project->CreateNew(folder, "Claims");
    projectFile = project->GetWorkspace()->GetPath();
    // The project is closed before the program starts; the scope also lets go of it and its
    // settings, so only the files on disk are passed on.
    project->Close();
  }
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    const QString projectFolder = QFileInfo(projectFile).absolutePath();
    // The project is opened by its folder with a trailing slash, yet the recent list must hold the
    // full path of the project file.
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
      // The action's parent is the menu that holds it, which gives the popup without knowing its
      // title or position.
      if (Wex::GetActionCommand(action) == CLumoApp::ID_FIRST_RECENT) projectMenu = qobject_cast<QMenu*>(action->parent());
    }
    ASSERT_NE(projectMenu, nullptr);
    // The popup is never really shown, so the signal is sent by hand to make the program fill in
    // the recent entries.
    emit projectMenu->aboutToShow();
    bool listed = false;
    for (QAction* action : projectMenu->actions()) {
      // The entry must start with its number as the shortcut key, "&1 " for the first.
      if (Wex::GetActionCommand(action) == CLumoApp::ID_FIRST_RECENT) listed = action->text().startsWith("&1 ") && action->isEnabled();
    }
    EXPECT_TRUE(listed);

    EXPECT_TRUE(frame.CloseProject());
    EXPECT_EQ(GetCurrentProject(), nullptr);

    // A recent project that cannot be opened leaves the list, and the reason is shown.
    QvTest::CScriptedMessages messages;
    // A newly added path goes to the front of the list, so the first-recent command now points to
    // the missing project and Claims moves to second place.
    app.AddToRecentFiles("/nonexistent/Gone/Gone.qvproj");
    frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    app.GetRecentProjectPaths(recent);
    // Only the failed entry is dropped, which makes Claims first again, and the same command then
    // opens it.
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
    // Submenu items are placed where their parent entry stands, and separators are left out.
    // Positions in the result therefore count commands, not raw menu entries.
    if (action->menu()) items << MenuCommands(action->menu());
    else if (!action->isSeparator()) items << QString("%1 %2").arg(Wex::GetActionCommand(action)).arg(action->text());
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
    // indexOf with an expression must match the whole string, so the pattern needs its closing
    // ".*"; filter further down accepts a partial match and does without it.
    const int position = int(before.indexOf(QRegularExpression("^40017 .*")));
    ASSERT_GE(position, 0);

    frame.ReplaceCommand(40017, 40977, "Cancel task");
    QStringList after = MenuCommands(projectMenu);
    // An equal size and the new text at the old position together show a replacement in place, not
    // a removal with an item added at the end.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.value(position), QString("40977 Cancel task"));
    // The items are joined by line breaks, and the multiline option lets ^ match at the start of
    // each one.
    EXPECT_FALSE(after.join('\n').contains(QRegularExpression("^40017 ", QRegularExpression::MultilineOption)));

    // An id the menus do not hold changes nothing; zero ids are ignored.
    frame.ReplaceCommand(40017, 40978, "Nothing");
    frame.ReplaceCommand(0, 40978, "Nothing");
    frame.ReplaceCommand(40977, 0, "Nothing");
    EXPECT_EQ(MenuCommands(projectMenu), after);

    // A new id that is already there makes a second item of it.
    const QString open = before.filter(QRegularExpression("^40016 ")).value(0);
    // Makes sure command 40016 is in the menu beforehand; otherwise a count of two later on could
    // not mean one old item and one new.
    ASSERT_FALSE(open.isEmpty());
    frame.ReplaceCommand(40977, 40016, "Open again");
    after = MenuCommands(projectMenu);
    EXPECT_EQ(after.filter(QRegularExpression("^40016 ")).size(), 2);
    // The same place has now gone from 40017 to 40977 to 40016, so a replaced item can be replaced
    // again.
    EXPECT_EQ(after.value(position), QString("40016 Open again"));

    // The new item reaches the frame's command handling: its state follows the new command's rule.
    frame.UpdateCommandActions();
    bool enabled = false;
    for (QAction* action : projectMenu->actions()) {
      // Searched by text because two items now share the id 40016.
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
    // Ticks are sent directly and no event loop runs in between, so the real timer cannot
    // interfere. The count goes from 7 after the first tick to 0 after the eighth, and the ninth
    // shows that it does not fall below zero.
    for (int tick = 1; tick <= 9; tick++) {
      frame.SendMessage(Wex::WM_TIMER, CMainFrame::ID_FLASH_TIMER, 0);
      EXPECT_EQ(frame.GetRemainingFlashes(), std::max(8 - tick, 0)) << tick;
    }
    // Started for real, the window timer delivers its ticks.
    frame.FlashOnTaskArrival();
    // Ends the wait after ten seconds, so a timer that never fires fails the check below instead
    // of hanging the test.
    QDeadlineTimer guard(10000);
    while (frame.GetRemainingFlashes() == 8 && !guard.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(frame.GetRemainingFlashes(), 7);
  }));
  Qel::SetUserSettingsFile({});
}
