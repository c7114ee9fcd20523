// Start-up and shut-down of the application object: the station decision with the running program, the
// title, the splash, and what a second start finds of the first.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "Frame/MainFrame.h"
#include "Services/ApplicationServices.h"
#include "Services/MainFrameServices.h"
#include "Frame/ShellUICallback.h"
#include "Project/ProjectView.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

TEST(LumoApp, CancelledStationChoiceEndsStartUpWithoutAWindow) {
  const QString file = UseFreshSettings(true);
  bool asked = false;
  CStart start;
  start.dialog = [&](int&, bool&) {
    asked = true;
    return false;
  };
  EXPECT_FALSE(RunApp(start, [](CLumoApp&) { ADD_FAILURE() << "the program ran"; }));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("Shell/StartUp/StationType"));
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, InstallAndDeinstallEndStartUp) {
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
  const Case cases[] = {
      {"/Station:Admin", ST_Admin, -1, "MSG_SH_PELLOMAR", "MSG_SH_LOCAL_ADMIN", true},
      {"/Station:Verificator", ST_Verificator, 2, "MSG_SH_PELLOMAR_ENTERPRISE", "MSG_SH_VERIFICATOR", false},
      {"/Station:Setup", ST_Setup, 8, "MSG_SH_PELLOMAR_ENTERPRISE", "MSG_SH_ADMIN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UseFreshSettings();
    CStart start;
    start.commandLine = c.line;
    const bool ran = RunApp(start, [&](CLumoApp& app) {
      EXPECT_EQ(app.GetStationType(), c.station);
      EXPECT_EQ(app.GetUserRole(), c.role);
      const Qel::CUnicodeString title =
          Qel::GetMessageText(c.titleKey) + " (" + Qel::GetMessageText(c.stationKey) + ")";
      EXPECT_EQ(Wex::WexGetAppTitle(), title);
      CMainFrame& frame = GetMainFrame();
      EXPECT_TRUE(frame.GetSafeHwnd()->isVisible());
      EXPECT_EQ(frame.GetToolReBar().GetSafeHwnd()->isVisible(), c.toolBarsVisible);
      EXPECT_EQ(frame.GetStatusBarPane().CommandToIndex(CMainFrameStatusBar::ID_CONNECTION_PANE) >= 0,
                !IsStandAloneStation(c.station));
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
  int preset = -1;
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

TEST(LumoApp, AStandAloneStationGivenAServerProjectSaysWhereItOpensAndOffersTheStartDialog) {
  const Qel::CUnicodeString address("postgresql://server.example/quorvant/Claims");
  const Qel::CUnicodeString refusal =
      Qel::CError("MSG_SH_SERVER_PROJECT_ON_STAND_ALONE_STATION", {address}).GetMessageText();
  ASSERT_TRUE(refusal.Q().contains("Setup Station") && refusal.Q().contains("Verification Station"));
  for (const char* station : {"Admin", "Operator"}) {
    SCOPED_TRACE(station);
    UseFreshSettings();
    QvTest::CScriptedMessages messages;
    int startDialogs = 0;
    GetMainFrameServices().startDialog = [&](Wex::CWindow*) {
      ++startDialogs;
      return CStartWorkingChoice();
    };
    CStart start;
    start.commandLine = QStringLiteral("/Station:%1 /Project:%2").arg(station, address.Q());
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      // The command line's project: refused with the message, then the start dialog as if none had been given.
      ASSERT_TRUE(QvTest::WaitUntil([&] { return startDialogs > 0; }, 10000));
      EXPECT_EQ(GetCurrentProject(), nullptr);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, refusal);
      // Any other road to the opening (the recent list, the automation, a start dialog's choice) says the same.
      EXPECT_FALSE(GetMainFrame().OpenProjectByPath(address));
      ASSERT_EQ(messages.Records().size(), 2u);
      EXPECT_EQ(messages.Records()[1].text, refusal);
      EXPECT_EQ(GetCurrentProject(), nullptr);
    }));
    GetMainFrameServices().startDialog = nullptr;
  }
  Qel::SetUserSettingsFile({});
}

// ---- restarts: each start is this binary run again with one test selected, sharing one settings file

namespace {

const char* const restartFileVariable = "QV_APP_RESTART_FILE";

const char* const startProjectVariable = "QV_APP_START_PROJECT";

// words come first on the child's command line, before the test framework's own flag.
void RunStart(const QString& test, const QString& file, const QStringList& words = {},
              const QString& startProject = {}) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(restartFileVariable, file);
  if (!startProject.isEmpty()) env.insert(startProjectVariable, startProject);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), words + QStringList{"--gtest_filter=LumoAppStart." + test});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_TRUE(child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

QString RestartFile() { return qEnvironmentVariable(restartFileVariable); }

}  // namespace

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
    EXPECT_EQ(app.GetShellSettings()->m_mainFrameRect, Qel::CRect(placed));
    frame.SendMessage(Wex::WM_COMMAND, 40377);
    EXPECT_FALSE(frame.IsFullScreen());
    EXPECT_EQ(window->geometry(), placed);
    // Band positions: the project-view bar hidden, the navigation bar first.
    CMainFrameReBar& bars = frame.GetToolReBar();
    bars.MoveBand(bars.IDToIndex(2), 0);
    frame.SendMessage(Wex::WM_COMMAND, 40498);
    EXPECT_FALSE(bars.IsBandVisible(bars.IDToIndex(1)));
    app.AddToRecentFiles("/srv/projects/Claims/Claims.qvproj/");
    // Leave in full screen: the next start comes back in it.
    frame.SendMessage(Wex::WM_COMMAND, 40377);
  }));
}

TEST(LumoAppStart, ComeBackInFullScreenAndLeaveIt) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    EXPECT_TRUE(frame.IsFullScreen());
    CMainFrameReBar& bars = frame.GetToolReBar();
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
  QSettings(file, QSettings::IniFormat).setValue("Shell/StartUp/ShowSelectModeDialog", "0");
  RunStart("PlaceTheWindowAndLeaveInFullScreen", file);
  QSettings stored(file, QSettings::IniFormat);
  EXPECT_EQ(stored.value("Shell/Frames/MainFrameRect").toString(), QString("50 40 750 540"));
  EXPECT_TRUE(stored.value("Shell/Frames/ProjectExplorerFrame/ToolbarPositions").toString().startsWith("[2 "));
  RunStart("ComeBackInFullScreenAndLeaveIt", file);
  RunStart("ComeBackAtThePlacementLeft", file);
}

TEST(LumoApp, RegistersItsUICallbackForTheRunAndGivesBackThePreviousOneAtExit) {
  UseFreshSettings();
  FormsController::RegisterEngineClasses();
  // A callback that was there before the program started, as another user of the engine would leave it.
  Qel::CPtr<CShellUICallback> before(new CShellUICallback);
  before->CreateUserSession();
  CStart start;
  start.commandLine = "/Station:Operator";
  CShellUICallback* during = nullptr;
  const bool ran = RunApp(start, [&](CLumoApp& app) {
    during = app.GetUICallback();
    ASSERT_NE(during, nullptr);
    EXPECT_NE(during, before.Get());
    EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), during);
    // The engine's wait cursor reaches the program's callback.
    const int depth = Wex::CWaitCursor::GetDepth();
    FormsController::GetRegisteredUICallback()->BeginWaitCursor("Working");
    EXPECT_EQ(Wex::CWaitCursor::GetDepth(), depth + 1);
    FormsController::GetRegisteredUICallback()->EndWaitCursor();
  });
  EXPECT_TRUE(ran);
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), before.Get());
  before->RestorePreviousCallback();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
  Qel::SetUserSettingsFile({});
}

// The windows below the application reach its main frame through the station's services, for the run only.
TEST(LumoApp, LendsItsMainFrameToTheWindowsBelowForTheRunOnly) {
  UseFreshSettings();
  FormsController::RegisterEngineClasses();
  EXPECT_EQ(GetMainFrameAccess(), nullptr);
  EXPECT_FALSE(IsWorkstationRunning());
  CStart start;
  start.commandLine = "/Station:Operator";
  bool reached = false;
  const bool ran = RunApp(start, [&](CLumoApp& app) {
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(IsWorkstationRunning());
    EXPECT_EQ(GetMainFrameAccess(), static_cast<IMainFrameAccess*>(app.GetMainFrame()));
    EXPECT_EQ(GetCurrentProject(), app.GetMainFrame()->GetProject());
    EXPECT_EQ(&GetMainFrameAccess()->GetTasks(), &app.GetMainFrame()->GetTasks());
    reached = true;
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(reached);
  EXPECT_EQ(GetMainFrameAccess(), nullptr);
  EXPECT_FALSE(IsWorkstationRunning());
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, EndsWithoutAUICallbackWhenStartUpStopsEarly) {
  UseFreshSettings();
  FormsController::RegisterEngineClasses();
  CStart start;
  start.commandLine = "/Station:Admin Deinstall";
  EXPECT_FALSE(RunApp(start, [](CLumoApp&) {}));
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
  Qel::SetUserSettingsFile({});
}

// ---- the words the process was started with, read from the first

TEST(LumoAppStart, DeinstallAsTheFirstWordEndsStartUp) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  CStart start;
  start.processArguments = true;
  EXPECT_FALSE(RunApp(start, [](CLumoApp&) { ADD_FAILURE() << "the program ran"; }));
}

TEST(LumoAppStart, StationAndProjectAsTheFirstWordsTakeEffect) {
  if (RestartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(RestartFile());
  const Qel::CUnicodeString project = qEnvironmentVariable(startProjectVariable);
  CStart start;
  start.processArguments = true;
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    EXPECT_EQ(app.GetStationType(), ST_Operator);
    EXPECT_EQ(app.GetStartProjectName(), project);
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetPath(), project);
  }));
}

TEST(LumoApp, ReadsTheWordsItWasStartedWithFromTheFirst) {
  // A stored station and no question: only the word itself can stop the start.
  const QString stopped = QvTest::NewTempDir() + "/settings.ini";
  {
    QSettings settings(stopped, QSettings::IniFormat);
    settings.setValue("Shell/StartUp/ShowSelectModeDialog", "0");
    settings.setValue("Shell/StartUp/StationType", "Admin");
  }
  RunStart("DeinstallAsTheFirstWordEndsStartUp", stopped, {"Deinstall"});

  // Without the station word the select-mode dialog would be asked, and the project would stay closed.
  QString projectFile;
  {
    UseFreshSettings();
    struct CNoOwner : IProjectOwner {
      void ShowBatchListWorkArea(bool) override {}
    } owner;
    CShellSettings settings;
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
    project->CreateNew(QvTest::NewTempDir(), "Claims");
    projectFile = project->GetWorkspace()->GetPath().Q();
    project->Close();
    Qel::SetUserSettingsFile({});
  }
  const QString asking = QvTest::NewTempDir() + "/settings.ini";
  QSettings(asking, QSettings::IniFormat).setValue("Shell/StartUp/ShowSelectModeDialog", "1");
  RunStart("StationAndProjectAsTheFirstWordsTakeEffect", asking, {"/Station:Operator", "/Project:" + projectFile},
           projectFile);
  // The file alone, as a file manager or a shell passes it, opens the same way; named from its own folder, it is
  // opened (and remembered) by its whole path.
  RunStart("StationAndProjectAsTheFirstWordsTakeEffect", asking, {"/Station:Operator", projectFile}, projectFile);
  const QString folder = QFileInfo(projectFile).absolutePath();
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder));
  RunStart("StationAndProjectAsTheFirstWordsTakeEffect", asking,
           {QFileInfo(projectFile).fileName(), "/Station:Operator"}, projectFile);
  QDir::setCurrent(here);
}

// A command line the window would not start from is refused before any window, with the usage, and a start without
// a display says so in one line: both on the error output with the exit code 2, never the window library's abort.
TEST(LumoApp, RefusesUnknownSwitchesAndAMissingDisplayInAFewWords) {
  const QString program = QvTest::RuntimeDir() + "/quorvant";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  const QString usage = "\nUsage: quorvant .*\n +PROJECT-FILE +";
  struct CCase {
    QStringList words;
    const char* display;  // DISPLAY, or none
    const char* printed;  // a pattern of the error output
  } cases[] = {
      {{"-h"}, nullptr, "^Quorvant: \"-h\" is not a switch of this program\\.%1"},
      {{"/Station:Admin", "--foo"}, nullptr, "^Quorvant: \"--foo\" is not a switch of this program\\.%1"},
      {{"/Stationn:Admin"}, ":1", "^Quorvant: \"/Stationn:Admin\" is not a switch[^\n]*%1"},
      {{"a.qvproj", "/Station:Admin", "b.qvproj"}, nullptr, "^Quorvant: [^\n]*\"b\\.qvproj\" is a second one\\.%1"},
      {{}, nullptr, "^Quorvant: there is no display[^\n]*\\(DISPLAY is not set\\)[^\n]*\n$"},
      {{"/Station:Admin", "a.qvproj"}, nullptr, "^Quorvant: there is no display[^\n]*\n$"},
      {{"-platform", "xcb", "/Station:Admin"}, ":99999", "^Quorvant: the display \":99999\" cannot be opened[^\n]*\n$"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.words.join(' ').toStdString());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (c.display) env.insert("DISPLAY", c.display);
    env.insert("XDG_CONFIG_HOME", QvTest::NewTempDir());
    env.insert("XDG_DATA_HOME", QvTest::NewTempDir());
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QvTest::NewTempDir());
    child.start(program, c.words);
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
      child.kill();
      child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program waits for something";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    QString printed = QString::fromLatin1(c.printed);
    printed.replace("%1", usage);
    const QRegularExpression pattern(printed, QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(pattern.match(err).hasMatch()) << err.toStdString();
  }
}

TEST(LumoApp, TheProgramStopsAtDeinstall) {
  const QString program = QvTest::RuntimeDir() + "/quorvant";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A user who never chose a station: the program would ask, and wait for an answer nobody gives.
  env.insert("XDG_CONFIG_HOME", QvTest::NewTempDir());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(program, {"Deinstall"});
  ASSERT_TRUE(child.waitForStarted());
  const bool ended = child.waitForFinished(30000);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  EXPECT_TRUE(ended) << "the program went on starting";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

// The commands that need no window run where there is no display at all, as over ssh or in a package's scripts: the
// version and the usage are printed, and the user's own registration writes (and takes away again) the installed
// menu entry with this program in it and the automation service's activation file. A folder that cannot take the
// files is said on the error output, with the exit code 1.
TEST(LumoApp, CommandsThatNeedNoWindowRunWithoutADisplay) {
  const QString program = QvTest::RuntimeDir() + "/quorvant";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  const QString data = QvTest::NewTempDir();
  const QString entry = data + "/applications/org.quorvant.Workstation.desktop";
  const QString service = data + "/dbus-1/services/org.quorvant.Workstation.service";
  const QString notAFolder = QvTest::NewTempDir() + "/file";
  {
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct CCase {
    QStringList words;
    QString dataFolder;
    int exitCode;
    const char* printed;  // a pattern of what it printed (standard output, or the error output on failure)
    bool registered;      // the two files are there afterwards
  } cases[] = {
      {{"--version"}, data, 0, "^Quorvant \\d+\\.\\d+\\S*\n$", false},
      {{"/Station:Admin", "--help"}, data, 0, "^Usage: quorvant .*\n +/Project:PATH ", false},
      {{"Install"}, data, 0, "^$", true},
      {{"Deinstall"}, data, 0, "^$", false},
      {{"install", "/Station:Operator"}, notAFolder, 1, "^Quorvant: .+\n$", false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.words.join(' ').toStdString());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("XDG_DATA_HOME", c.dataFolder);
    env.insert("XDG_CONFIG_HOME", QvTest::NewTempDir());
    child.setProcessEnvironment(env);
    child.start(program, c.words);
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
      child.kill();
      child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program waits for something";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), c.exitCode) << err.toStdString();
    const QRegularExpression pattern(c.printed, QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(pattern.match(c.exitCode == 0 ? out : err).hasMatch()) << out.toStdString() << err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    EXPECT_EQ(QFileInfo::exists(entry), c.registered);
    EXPECT_EQ(QFileInfo::exists(service), c.registered);
    if (!c.registered || !QFileInfo::exists(entry)) continue;
    // The installed entry, line by line, but for the program it starts.
    QFile installed(QStringLiteral(QV_SOURCE_DIR "/dist/org.quorvant.Workstation.desktop")), own(entry);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly) && own.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(installed.readAll()).split('\n');
    const QStringList written = QString::fromUtf8(own.readAll()).split('\n');
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
      if (expected[i].startsWith("Exec="))
        EXPECT_EQ(written[i], "Exec=\"" + QFileInfo(program).absoluteFilePath() + "\" /Project:%f");
      else if (expected[i].startsWith("TryExec="))
        EXPECT_EQ(written[i], "TryExec=" + QFileInfo(program).absoluteFilePath());
      else
        EXPECT_EQ(written[i], expected[i]);
    }
    EXPECT_TRUE(written.contains("MimeType=application/x-quorvant-project;"));
  }
}

// The screens program renders the main window of every station one after another, as scripts/screens runs it, for a
// user who never ran the program: no station stops at a window that waits for an answer.
TEST(LumoApp, TheScreensProgramRendersEveryStationWithoutAWindowWaiting) {
  const QString program = QvTest::RuntimeDir() + "/quorvant-screens";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  const QString folder = QvTest::NewTempDir();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QvTest::NewTempDir());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const char* station : {"Admin", "Operator", "Validator", "Verificator", "Setup"}) {
    SCOPED_TRACE(station);
    const QString picture = QStringLiteral("%1/main-%2.png").arg(folder, station);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {"main", station, picture});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
      child.kill();
      child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(ended) << "the station waited: " << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_FALSE(QImage(picture).isNull()) << output;
  }
}

// ---- errors that end start-up: shown, and the program ends in order

TEST(LumoApp, AnUnknownStationIsShownAndEndsTheProgramInOrder) {
  struct Case {
    const char* line;
    bool dialogAnswersNoStation;
  };
  // The display name "Administrator" is what the chooser and the title say, not a switch word.
  const Case cases[] = {{"/Station:operator", false}, {"/Station:Administrator", false}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UseFreshSettings(true);
    QvTest::CScriptedMessages messages;
    CStart start;
    start.commandLine = c.line;
    if (c.dialogAnswersNoStation)
      start.dialog = [](int& station, bool&) {
        station = ST_Unknown;
        return true;
      };
    int code = 0;
    EXPECT_FALSE(RunApp(
        start, [](CLumoApp&) { ADD_FAILURE() << "the program ran"; }, &code));
    EXPECT_NE(code, 0);
    ASSERT_EQ(messages.Records().size(), 1u);
    // The message names every word the switch takes, so that the user can correct the line.
    EXPECT_EQ(messages.Records()[0].text,
              Qel::CError("ERR_SH_UNKNOWN_STATION_TYPE", {"Admin, Operator, Validator, Verificator, Setup"})
                  .GetMessageText());
    // Nothing of the run is left behind for the next one.
    EXPECT_EQ(Wex::GetApp(), nullptr);
  }
  Qel::SetUserSettingsFile({});
}

TEST(LumoApp, TheSplashStaysUntilTheMainWindowHasBeenPainted) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Setup";
  // Sees the main window's first paint, wherever in start-up or in the loop it comes.
  struct CPaintSpy : QObject {
    bool painted = false;
    bool splashAtFirstPaint = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (painted || event->type() != QEvent::Paint || !Wex::GetApp()) return false;
      CMainFrame* frame = GetLumoApp().GetMainFrame();
      if (!frame || watched != frame->GetSafeHwnd()) return false;
      painted = true;
      splashAtFirstPaint = GetLumoApp().IsSplashShown();
      return false;
    }
  } spy;
  qApp->installEventFilter(&spy);
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    QDeadlineTimer deadline(30000);
    while (app.IsSplashShown() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(app.IsSplashShown());
  }));
  qApp->removeEventFilter(&spy);
  EXPECT_TRUE(spy.painted);
  EXPECT_TRUE(spy.splashAtFirstPaint);
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
