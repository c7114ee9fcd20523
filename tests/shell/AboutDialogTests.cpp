// The About box as it opens: icon, version, the notices in order, and the support-tool button.

#include "AppTestSupport.h"
#include "Frame/AboutDialog.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

TEST(AboutDialog, ShowsIconVersionAndTheNoticesInOrder) {
  CAboutDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_ICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
  auto* version = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "9.0.2.2335");
  auto* notices = qobject_cast<QTextEdit*>(dialog.GetDlgItem(CAboutDialog::IDC_NOTICES));
  ASSERT_NE(notices, nullptr);
  const QStringList parts = notices->toPlainText().split("\n\n");
  const char* keys[] = {"MSG_SH_ABOUT_ORVYN",          "MSG_SH_ABOUT_ORVYN_PRODUCTS", "MSG_SH_ABOUT_ADOBE",
                        "MSG_SH_ABOUT_ADOBE_PRODUCTS", "MSG_SH_ABOUT_ISIS",           "MSG_SH_ABOUT_JSCRIPT",
                        "MSG_SH_ABOUT_UNICODE",        "MSG_SH_ABOUT_JASPER",         "MSG_SH_ABOUT_IMAGE_POWER",
                        "MSG_SH_ABOUT_VESKARD",        "MSG_SH_ABOUT_DJVU",           "MSG_SH_ABOUT_RIGHTS",
                        "MSG_SH_ABOUT_TRADEMARKS"};
  ASSERT_EQ(parts.size(), int(std::size(keys)));
  for (int i = 0; i < parts.size(); i++) EXPECT_EQ(parts[i], Qel::GetMessageText(keys[i]).Q()) << keys[i];
  EXPECT_NE(dialog.GetDlgItem(CAboutDialog::IDC_SUPPORT_INFO), nullptr);
  dialog.DestroyWindow();
}

}  // namespace QV_FILE_NS
