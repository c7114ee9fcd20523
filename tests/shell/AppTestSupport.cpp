#include "AppTestSupport.h"

#include "Frame/MainFrame.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexWindow.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace AppTest {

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

}  // namespace AppTest
