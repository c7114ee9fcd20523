// The About box as it opens: icon, version, the notices in order, and the support-tool button.

#include "AppTestSupport.h"
#include "Dialogs/AboutDialog.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

// Creates the About dialog without a parent window and checks what its controls hold, first on its
// own and then inside a running application. Both tests look the controls up by ID and destroy the
// window at the end. The second depends on user settings, so it switches to a fresh settings file,
// does its work in the callback that RunApp calls once the main frame is up, and resets the file
// afterwards.
TEST(AboutDialog, ShowsIconVersionAndTheNoticesInOrder) {
  CAboutDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_ICON));
  ASSERT_NE(icon, nullptr);
  // Measured in device-independent pixels: at a ratio of 2 a 96 by 96 pixmap still counts as 48 by
  // 48.
  EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
  auto* version = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "9.0.2.2335");
  auto* notices = qobject_cast<QTextEdit*>(dialog.GetDlgItem(CAboutDialog::IDC_NOTICES));
  ASSERT_NE(notices, nullptr);
  // A blank line separates the notices, so a message text containing one would count as two parts.
  const QStringList parts = notices->toPlainText().split("\n\n");
  const char* keys[] = {"MSG_SH_ABOUT_ORVYN",          "MSG_SH_ABOUT_ORVYN_PRODUCTS", "MSG_SH_ABOUT_ADOBE",
                        "MSG_SH_ABOUT_ADOBE_PRODUCTS", "MSG_SH_ABOUT_ISIS",           "MSG_SH_ABOUT_JSCRIPT",
                        "MSG_SH_ABOUT_UNICODE",        "MSG_SH_ABOUT_JASPER",         "MSG_SH_ABOUT_IMAGE_POWER",
                        "MSG_SH_ABOUT_VESKARD",        "MSG_SH_ABOUT_DJVU",           "MSG_SH_ABOUT_RIGHTS",
                        "MSG_SH_ABOUT_TRADEMARKS"};
  // Has to stop the test on a mismatch, since the loop runs over parts and extra ones would index
  // past the end of keys.
  ASSERT_EQ(parts.size(), int(std::size(keys)));
  for (int i = 0; i < parts.size(); i++) EXPECT_EQ(parts[i], Qel::GetMessageText(keys[i]).Q()) << keys[i];
  EXPECT_NE(dialog.GetDlgItem(CAboutDialog::IDC_SUPPORT_INFO), nullptr);
  dialog.DestroyWindow();
}

// Support Information answers on every computer: it starts the support tool where one is installed, and shows
// what support asks for first where none is.
TEST(AboutDialog, SupportInformationStartsTheToolOrShowsTheInformation) {
  using namespace AppTest;
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
  // A failed ASSERT inside the body leaves only the lambda, so the settings reset after RunApp
  // still happens.
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    struct CCase {
      const char* tool;
      int boxes;
    };
    for (const CCase& c : {CCase{"/nonexistent/quorvant-sysinfo", 1}, CCase{"/bin/true", 0}}) {
      SCOPED_TRACE(c.tool);
      Qel::WriteSetupText(Qel::STT_User, "Shell\\Options", "SysInfo", c.tool);
      QvTest::CScriptedMessages messages;
      CAboutDialog dialog;
      ASSERT_TRUE(dialog.Create(nullptr));
      auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CAboutDialog::IDC_SUPPORT_INFO));
      ASSERT_NE(button, nullptr);
      button->click();
      // Also guards the Records()[0] access below.
      ASSERT_EQ(int(messages.Records().size()), c.boxes);
      if (c.boxes) {
        const QString text = messages.Records()[0].text.Q();
        EXPECT_TRUE(text.contains(dialog.GetDlgItemText(CAboutDialog::IDC_VERSION).Q())) << text.toStdString();
        EXPECT_TRUE(text.contains(Qel::GetMessageText("MSG_SH_LOCAL_USER").Q())) << "the station";
        EXPECT_TRUE(text.contains(Qel::FileSystem::GetEXEDir().Q())) << text.toStdString();
      }
      dialog.DestroyWindow();
    }
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
