// The main frame's bars as a person meets them: the tool bands where they were left after restarts, and what a
// tool button says when the pointer rests on it.

#include "AppTestSupport.h"
#include "Frame/MainFrame.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"
#include "WexCmdTarget.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QHelpEvent>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QToolBar>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// Lets the frame and the bar finish the layouts that their size changes posted.
void SettleLayout() {
  for (int i = 0; i < 4; i++) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// ---- restarts: each start is this binary run again with one test selected, sharing one settings file

const char* const settingsVariable = "QV_BARS_SETTINGS";
const char* const stationVariable = "QV_BARS_STATION";
const char* const placeVariable = "QV_BARS_PLACE";
const char* const reportVariable = "QV_BARS_REPORT";

constexpr int windowWidth = 780;

// The report of a start as one text, for comparing starts.
std::string Text(const QStringList& lines) { return lines.join("; ").toStdString(); }

// One line per band in bar order, "id shown left top width height", then "bar <height>".
QStringList RunStart(const QString& settings, const QString& station, bool place) {
  const QString report = QvTest::NewTempDir() + "/bands.txt";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(settingsVariable, settings);
  env.insert(stationVariable, station);
  env.insert(placeVariable, place ? "1" : "0");
  env.insert(reportVariable, report);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MainFrameBarsStart.ReportTheToolBands"});
  EXPECT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_TRUE(child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  QFile file(report);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QList<int> Numbers(const QString& line) {
  QList<int> numbers;
  for (const QString& part : line.split(' ')) numbers << part.toInt();
  return numbers;
}

}  // namespace

TEST(MainFrameBarsStart, ReportTheToolBands) {
  const QString settings = qEnvironmentVariable(settingsVariable);
  if (settings.isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(settings);
  CStart start;
  start.commandLine = "/Station:" + qEnvironmentVariable(stationVariable);
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    QWidget* window = frame.GetSafeHwnd();
    if (qEnvironmentVariable(placeVariable) == "1") {
      window->showNormal();
      window->setGeometry(10, 10, windowWidth, 560);
    }
    SettleLayout();
    ASSERT_EQ(window->width(), windowWidth);
    CMainFrameReBar& bar = frame.GetToolReBar();
    QStringList lines;
    for (int i = 0; i < bar.GetBandCount(); i++) {
      const QRect r = bar.GetBandRect(i).Q();
      lines << QString("%1 %2 %3 %4 %5 %6")
                   .arg(bar.GetBandInfo(i).id)
                   .arg(bar.IsBandVisible(i))
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
      // No band is narrower than its buttons.
      if (bar.IsBandVisible(i)) {
        EXPECT_GE(r.width(), bar.GetBandChild(i)->GetSafeHwnd()->sizeHint().width()) << i;
      }
    }
    lines << QString("bar %1").arg(bar.GetBarHeight());
    QFile report(qEnvironmentVariable(reportVariable));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(lines.join('\n').toUtf8());
  }));
}

TEST(MainFrameBars, ToolBandsComeBackAsTheyWereLeft) {
  for (const char* station : {"Admin", "Validator", "Setup"}) {
    SCOPED_TRACE(station);
    const QString settings = QvTest::NewTempDir() + "/settings.ini";
    QSettings(settings, QSettings::IniFormat).setValue("Shell/StartUp/ShowSelectModeDialog", "0");
    const QStringList first = RunStart(settings, station, true);
    ASSERT_EQ(first.size(), CMainFrameReBar::BandCount + 1);
    // What the first start stored: every band, with its width.
    const QString stored = QSettings(settings, QSettings::IniFormat)
                               .value("Shell/Frames/ProjectExplorerFrame/ToolbarPositions")
                               .toString();
    EXPECT_EQ(stored.count('['), CMainFrameReBar::BandCount) << stored.toStdString();
    // Nothing changed: the second and third starts show the same rows, bands and widths.
    EXPECT_EQ(Text(RunStart(settings, station, false)), Text(first));
    EXPECT_EQ(Text(RunStart(settings, station, false)), Text(first));
  }
}

TEST(MainFrameBars, NarrowerWindowShrinksStoredBandsBeforeBreakingARow) {
  const QString settings = QvTest::NewTempDir() + "/settings.ini";
  QSettings stored(settings, QSettings::IniFormat);
  stored.setValue("Shell/StartUp/ShowSelectModeDialog", "0");
  // Widths stored by a wider window: the last band took the rest of an 1800-pixel row.
  stored.setValue("Shell/Frames/ProjectExplorerFrame/ToolbarPositions", "[0 330 1 1],[1 220 1 0],[2 1200 1 0]");
  stored.sync();
  const QStringList lines = RunStart(settings, "Admin", true);
  // Every band has a line, the hidden verification bands after the three stored ones, then the bar's.
  ASSERT_EQ(lines.size(), CMainFrameReBar::BandCount + 1);
  const QList<int> standard = Numbers(lines[0]), view = Numbers(lines[1]), navigation = Numbers(lines[2]);
  // One row: the last band gives up its room first; the others keep the widths they were left with.
  for (const QList<int>& band : {standard, view, navigation}) {
    EXPECT_EQ(band[1], 1);
    EXPECT_EQ(band[3], standard[3]);
  }
  EXPECT_EQ(standard[4], 329);
  EXPECT_EQ(view[4], 219);
  EXPECT_EQ(navigation[2] + navigation[4], windowWidth);
}

TEST(MainFrameBars, AHoveredToolButtonTipsItsNameAndPromptsInTheStatusBar) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    SettleLayout();
    Wex::CToolBar& bar = frame.GetToolReBar().GetToolBar(0);
    QAction* open = bar.GetButtonAction(bar.CommandToIndex(40016));
    ASSERT_TRUE(open);
    QWidget* button = static_cast<QToolBar*>(bar.GetSafeHwnd())->widgetForAction(open);
    ASSERT_TRUE(button && button->isVisible());
    CMainFrameStatusBar& status = frame.GetStatusBarPane();
    const int pane = status.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE);
    const Qel::CUnicodeString idle = status.GetPaneText(pane);
    ASSERT_FALSE(idle.IsEmpty());

    const QPoint at = button->rect().center();
    QEnterEvent enter(at, button->mapTo(button->window(), at), button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(status.GetPaneText(pane), Res::GetCommandPrompt(40016));
    EXPECT_EQ(status.GetPaneText(pane), "Opens a project file.");

    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), "Open Project");
    QToolTip::hideText();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(status.GetPaneText(pane), idle);
  }));
  Qel::SetUserSettingsFile({});
}

// A greyed button says why when the pointer rests on it, the big scan-and-read buttons as the small ones: the pointer
// is moved onto each through the window system, and the tip that comes is read.
TEST(MainFrameBars, AGreyedButtonOfEveryBandSaysWhyWhenThePointerRestsOnIt) {
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    QWidget* window = frame.GetSafeHwnd();
    window->resize(1000, 600);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    SettleLayout();
    frame.OnIdleUpdate();
    const auto buttonOf = [&](Wex::UINT command) -> QToolButton* {
      for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->defaultAction() && Wex::GetActionCommand(button->defaultAction()) == command && button->isVisible())
          return button;
      return nullptr;
    };
    const QString noProject = Qel::GetMessageText("MSG_SH_DISABLED_NO_PROJECT").Q();
    struct CCase {
      Wex::UINT command;
      const char* name;
    };
    // Add Images and Recognize are big buttons with a menu; Close Project a small one.
    for (const CCase& c : {CCase{40030, "Add Images"}, CCase{40039, "Recognize"}, CCase{40017, "Close Project"}}) {
      SCOPED_TRACE(c.name);
      QToolButton* button = buttonOf(c.command);
      ASSERT_NE(button, nullptr);
      ASSERT_FALSE(button->isEnabled());
      QTest::mouseMove(window, QPoint(1, 1));
      QToolTip::hideText();
      QTest::mouseMove(button, button->rect().center());
      const QString expected = QString(c.name) + '\n' + noProject;
      // A tip shown before may linger while it fades: the one of this button is waited for, and read.
      QvTest::WaitUntil([&] { return QToolTip::isVisible() && QToolTip::text().startsWith(c.name); }, 5000);
      EXPECT_EQ(QToolTip::text().toStdString(), expected.toStdString());
    }
    QToolTip::hideText();
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
