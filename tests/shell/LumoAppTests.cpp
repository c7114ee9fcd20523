// Start-up and shut-down of the application object: the station decision with the running program, the
// title, the splash, and what a second start finds of the first.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "Frame/MainFrame.h"
#include "Frame/ShellUICallback.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

// The dialog callback returning false stands for Cancel. Start-up must then fail before the run
// body is reached, and the settings file must not gain a station type, so a cancelled choice
// leaves no trace for the next start.
TEST(LumoApp, CancelledStationChoiceEndsStartUpWithoutAWindow) {
  const QString file = UseFreshSettings(true);
  bool asked = false;
  CStart start;
  start.dialog = [&](int&, bool&) { asked = true; return false; };
  EXPECT_FALSE(RunApp(start, [](CLumoApp&) { ADD_FAILURE() << "the program ran"; }));
  // Without this check the test would also pass if start-up failed before it ever asked.
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("Shell/StartUp/StationType"));
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, InstallAndDeinstallEndStartUp) {
  // The install word stands once before and once after the station switch, so its position on the
  // command line must not matter.
  for (const char* line : {"Deinstall /Station:Admin", "/Station:Admin install"}) {
    UseFreshSettings();
    CStart start;
    start.commandLine = line;
    EXPECT_FALSE(RunApp(start, [](CLumoApp&) {})) << line;
  }
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, StartsTheStationWithItsTitleBarsAndRole) {
  struct Case {
    const char* line;
    int station;
    int role;
    const char* titleKey;
    const char* stationKey;
    bool toolBarsVisible;
  };
  // One row per station: the expected role, the two message keys that make up the title, and
  // whether the tool bars show. Role -1 goes with the local administrator, and only the
  // Verificator row starts with its tool bars hidden.
  const Case cases[] = {
      {"/Station:Admin", ST_Admin, -1, "MSG_SH_PELLOMAR", "MSG_SH_LOCAL_ADMIN", true},
      {"/Station:Verificator", ST_Verificator, 2, "MSG_SH_PELLOMAR_ENTERPRISE", "MSG_SH_VERIFICATOR", false},
      {"/Station:Setup", ST_Setup, 8, "MSG_SH_PELLOMAR_ENTERPRISE", "MSG_SH_ADMIN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Fresh settings for each row keep the station and bar states stored by one start from leaking
    // into the next.
    UseFreshSettings();
    CStart start;
    start.commandLine = c.line;
    const bool ran = RunApp(start, [&](CLumoApp& app) {
      EXPECT_EQ(app.GetStationType(), c.station);
      EXPECT_EQ(app.GetUserRole(), c.role);
      // The title is built from the same message texts the program uses, as product name followed
      // by the station in brackets, so the test does not depend on the wording.
      const Qel::CUnicodeString title =
          Qel::GetMessageText(c.titleKey) + " (" + Qel::GetMessageText(c.stationKey) + ")";
      EXPECT_EQ(Wex::WexGetAppTitle(), title);
      CMainFrame& frame = GetMainFrame();
      EXPECT_TRUE(frame.GetSafeHwnd()->isVisible());
      EXPECT_EQ(frame.GetToolReBar().GetSafeHwnd()->isVisible(), c.toolBarsVisible);
      // A pane index of 0 or more means the pane exists. The connection pane belongs to stations
      // that are not stand-alone, so both sides must agree for every row.
      EXPECT_EQ(frame.GetStatusBarPane().CommandToIndex(CMainFrameStatusBar::ID_CONNECTION_PANE) >= 0,
                !IsStandAloneStation(c.station));
      // The splash has to be gone by the time the run body is called, and no project is open
      // because the command line names none.
      EXPECT_FALSE(app.IsSplashShown());
      EXPECT_EQ(GetCurrentProject(), nullptr);
    });
    EXPECT_TRUE(ran);
  }
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, CtrlHeldAsksEvenWithAStationSwitchAndStoresTheChoice) {
  const QString file = UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
  start.ctrlHeld = true;
  // Starts at -1 so that the later comparison with ST_Operator fails if the dialog was never
  // called.
  int preset = -1;
  // Both parameters are references. The station arrives preset from the command line, and what the
  // callback leaves in them is what gets used and stored: Setup replaces Operator, and the
  // untouched false of showAgain ends up as "0" in the file.
  start.dialog = [&](int& station, bool& showAgain) {
    preset = station;
    EXPECT_FALSE(showAgain);
    station = ST_Setup;
    return true;
  };
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) { EXPECT_EQ(app.GetStationType(), ST_Setup); }));
  EXPECT_EQ(preset, ST_Operator);
  QSettings stored(file, QSettings::IniFormat);
  EXPECT_EQ(stored.value("Shell/StartUp/StationType").toString(), QString("Setup"));
  EXPECT_EQ(stored.value("Shell/StartUp/ShowSelectModeDialog").toString(), QString("0"));
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, ServerStartProjectIsDroppedOnStandAloneStations) {
  UseFreshSettings();
  CStart start;
  // The switch picks the Operator station and the project is given as a server address; the name
  // must already be empty when the run body starts.
  start.commandLine = "/Station:Operator /Project:https://server.example/Projects/Claims";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) { EXPECT_TRUE(app.GetStartProjectName().IsEmpty()); }));
  Qel::SetUserSettingsFile({});
}

// ---- restarts: each start is this binary run again with one test selected, sharing one settings file

namespace {

// The variable carries the settings file path to the child process. It also separates the two uses
// of the LumoAppStart tests: without it they skip themselves in an ordinary run.
const char* const restartFileVariable = "QV_APP_RESTART_FILE";

// Runs one LumoAppStart test in a new process and waits for it, so each start begins with no state
// but the settings file. The function returns void because ASSERT_TRUE needs that, and a failure
// there leaves only this helper, not the calling test.
void RunStart(const QString& test, const QString& file) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(restartFileVariable, file);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LumoAppStart." + test});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  // The exit code alone is not enough: a filter that matches nothing, or a test that skips itself,
  // also exits with 0. Requiring one passed test catches a renamed test or a lost variable.
  EXPECT_TRUE(child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

QString RestartFile() {
  return qEnvironmentVariable(restartFileVariable);
}

}  // namespace

// First of three starts that must run in order. It leaves a placement of 50, 40 with size 700 by
// 500, a changed bar layout, one recent project and full-screen mode for the starts that follow.
TEST(LumoAppStart, PlaceTheWindowAndLeaveInFullScreen) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    QWidget* window = frame.GetSafeHwnd();
    window->showNormal();
    window->setGeometry(50, 40, 700, 500);
    const QRect placed = window->geometry();
    // Full screen and back gives the same placement.
    frame.SendMessage(Wex::WM_COMMAND, 40377);
    EXPECT_TRUE(frame.IsFullScreen());
    EXPECT_NE(window->geometry(), placed);
    // While the window fills the screen the settings keep the normal rectangle; storing the
    // full-screen one would lose the place to return to.
    EXPECT_EQ(app.GetShellSettings()->m_mainFrameRect, Qel::CRect(placed));
    frame.SendMessage(Wex::WM_COMMAND, 40377);
    EXPECT_FALSE(frame.IsFullScreen());
    EXPECT_EQ(window->geometry(), placed);
    // Band positions: the project-view bar hidden, the navigation bar first.
    CMainFrameReBar& bars = frame.GetToolReBar();
    // Bands are addressed by id through IDToIndex, because moving a band changes the index of
    // others.
    bars.MoveBand(bars.IDToIndex(2), 0);
    frame.SendMessage(Wex::WM_COMMAND, 40498);
    EXPECT_FALSE(bars.IsBandVisible(bars.IDToIndex(1)));
    // The trailing slash is deliberate: the next start expects the path back without it.
    app.AddToRecentFiles("/srv/projects/Claims/Claims.qvproj/");
    // Leave in full screen: the next start comes back in it.
    frame.SendMessage(Wex::WM_COMMAND, 40377);
  }));
}

// Relies on what the first start stored. It then leaves full screen, and this changed mode is what
// the third start finds.
TEST(LumoAppStart, ComeBackInFullScreenAndLeaveIt) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_TRUE(frame.IsFullScreen());
    CMainFrameReBar& bars = frame.GetToolReBar();
    // Index 0 must now hold band id 2, as the previous start moved it there, and band 1 must still
    // be hidden.
    EXPECT_EQ(bars.GetBandInfo(0).id, 2u);
    EXPECT_FALSE(bars.IsBandVisible(bars.IDToIndex(1)));
    EXPECT_TRUE(bars.IsBandVisible(bars.IDToIndex(0)));
    Qel::CArray<Qel::CUnicodeString> recent;
    app.GetRecentProjectPaths(recent);
    EXPECT_EQ(recent, Qel::CArray<Qel::CUnicodeString>({"/srv/projects/Claims/Claims.qvproj"}));
    // Leaving after a restart shows the window normal at the rectangle of the earlier run.
    frame.SendMessage(Wex::WM_COMMAND, 40377);
    EXPECT_FALSE(frame.IsFullScreen());
    EXPECT_FALSE(frame.GetSafeHwnd()->isMaximized());
    EXPECT_EQ(frame.GetSafeHwnd()->geometry(), QRect(50, 40, 700, 500));
  }));
}

// Third start: full screen was left in the second one, so the window must come up directly at the
// normal rectangle without any command.
TEST(LumoAppStart, ComeBackAtThePlacementLeft) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_FALSE(frame.IsFullScreen());
    EXPECT_EQ(frame.GetSafeHwnd()->geometry(), QRect(50, 40, 700, 500));
  }));
}

TEST(LumoApp, FullScreenAndLayoutSurviveRestarts) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  // The temporary QSettings object is destroyed at the end of the statement, which writes the
  // value to disk before the first child process opens the file.
  QSettings(file, QSettings::IniFormat).setValue("Shell/StartUp/ShowSelectModeDialog", "0");
  RunStart("PlaceTheWindowAndLeaveInFullScreen", file);
  QSettings stored(file, QSettings::IniFormat);
  // The rectangle is stored as left, top, right and bottom, so 50 + 700 gives 750 and 40 + 500
  // gives 540.
  EXPECT_EQ(stored.value("Shell/Frames/MainFrameRect").toString(), QString("50 40 750 540"));
  // The list begins with 2 because the first start moved that band to the front.
  EXPECT_TRUE(stored.value("Shell/Frames/ProjectExplorerFrame/ToolbarPositions").toString().startsWith("[2 "));
  RunStart("ComeBackInFullScreenAndLeaveIt", file);
  RunStart("ComeBackAtThePlacementLeft", file);
}

TEST(LumoApp, RegistersItsUICallbackForTheRunAndGivesBackThePreviousOneAtExit) {
  UseFreshSettings();
  FormsController::RegisterEngineClasses();
  // A callback that was there before the program started, as another user of the engine would leave it.
  Qel::CPtr<CShellUICallback> before(new CShellUICallback);
  // Creating the session makes this callback the registered one, so the program finds it in place
  // and has to put it back later.
  before->CreateUserSession();
  CStart start;
  start.commandLine = "/Station:Operator";
  CShellUICallback* during = nullptr;
  const bool ran = RunApp(start, [&](CLumoApp& app) {
    during = app.GetUICallback();
    // A failed ASSERT inside the lambda leaves only the lambda, which is why the pointer is
    // checked again after the run.
    ASSERT_NE(during, nullptr);
    EXPECT_NE(during, before.Get());
    EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), during);
    // The engine's wait cursor reaches the program's callback.
    const int depth = Wex::CWaitCursor::GetDepth();
    // Begin and End go through the engine's registered pointer, not the program's own, so the
    // depth rising by one proves that the two are connected.
    FormsController::GetRegisteredUICallback()->BeginWaitCursor("Working");
    EXPECT_EQ(Wex::CWaitCursor::GetDepth(), depth + 1);
    FormsController::GetRegisteredUICallback()->EndWaitCursor();
  });
  EXPECT_TRUE(ran);
  // The pointer is only compared here and not followed, since the run that supplied the object is
  // over.
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), before.Get());
  // Undoes the session made above, so the registration is empty again for later tests.
  before->RestorePreviousCallback();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
  Qel::SetUserSettingsFile({});
}

// Counterpart of the test above for a start that ends early: with nothing registered beforehand,
// nothing may stay registered afterwards.
TEST(LumoApp, EndsWithoutAUICallbackWhenStartUpStopsEarly) {
  UseFreshSettings();
  FormsController::RegisterEngineClasses();
  CStart start;
  start.commandLine = "/Station:Admin Deinstall";
  EXPECT_FALSE(RunApp(start, [](CLumoApp&) {}));
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
  Qel::SetUserSettingsFile({});
}
