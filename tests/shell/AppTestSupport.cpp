#include "AppTestSupport.h"

#include "Frame/MainFrame.h"
#include "Frame/WaitForTaskDlg.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexWindow.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

namespace AppTest {

namespace {

// The test-wide watchdog sees the window library's modal windows too.
const bool modalWindowsWatched = [] {
  QvTest::ModalWindowProvider() = [] { return Wex::CModalState::GetCurrentModalWindow(); };
  return true;
}();

// Hands each showing of the wait-for-task dialog to the test's answer as soon as its modal loop runs.
class CWaitDialogAnswerer {
public:
  explicit CWaitDialogAnswerer(std::function<void(CWaitForTaskDlg&)> answer) : m_answer(std::move(answer)) {
    (void)modalWindowsWatched;
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Check(); });
    m_timer.start();
  }

private:
  void Check() {
    QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
    auto* dialog = modal ? dynamic_cast<CWaitForTaskDlg*>(Wex::CWindow::FromHandlePermanent(modal)) : nullptr;
    if (!dialog || !dialog->IsModal() || modal == m_answered.data()) return;
    m_answered = modal;
    if (m_answer) {
      m_answer(*dialog);
      return;
    }
    ADD_FAILURE() << "the wait-for-task dialog was shown";
    dialog->m_task = nullptr;
    dialog->CloseDialog(Qel::IDOK);
  }

  std::function<void(CWaitForTaskDlg&)> m_answer;
  QTimer m_timer;
  QPointer<QWidget> m_answered;
};

}  // namespace

QString UseFreshSettings(bool showSelectModeDialog) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  QSettings(file, QSettings::IniFormat)
      .setValue("Shell/StartUp/ShowSelectModeDialog", showSelectModeDialog ? "1" : "0");
  Qel::SetUserSettingsFile(file);
  return file;
}

bool RunApp(const CStart& start, const std::function<void(CLumoApp&)>& body, int* exitCode) {
  CLumoApp app;
  if (!start.processArguments) app.SetCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(start.commandLine)));
  app.SetSelectModeDialogRunner([&start](int& station, bool& showAgain) {
    if (!start.dialog) {
      ADD_FAILURE() << "the select-mode dialog was shown";
      return false;
    }
    return start.dialog(station, showAgain);
  });
  const bool ctrl = start.ctrlHeld;
  Wex::TKeyStateProvider previous =
      Wex::SetKeyStateProvider([ctrl](int key) { return key == Wex::VK_CONTROL && ctrl; });
  bool ran = false;
  CWaitDialogAnswerer waitDialogs(start.waitForTask);
  const int idle = Wex::AddIdleHandler([&] {
    CMainFrame* frame = app.GetMainFrame();
    if (ran || !frame || app.GetMainWindow() != frame) return;
    ran = true;
    body(app);
    if (Wex::WexIsQuitting()) return;
    if (CMainFrame* still = app.GetMainFrame()) still->SendCloseMessage();
  });
  const int code = app.Run();
  if (exitCode) *exitCode = code;
  Wex::RemoveIdleHandler(idle);
  Wex::SetKeyStateProvider(previous);
  return ran;
}

bool RunWithNewProject(const QString& name,
                       const std::function<void(CLumoApp& app, CMainFrame& frame, const QString& folder)>& body) {
  UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = QStringLiteral("/Station:Admin");
  const bool started = RunApp(start, [&](CLumoApp& app) {
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, name);
    body(app, frame, folder);
    CFileList& recent = app.GetRecentFiles();
    while (recent.CountUsedEntries() > 0) recent.RemoveFile(0);
    recent.Save();
  });
  Qel::SetUserSettingsFile({});
  return started;
}

}  // namespace AppTest
