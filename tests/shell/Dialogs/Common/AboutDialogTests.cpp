// The About box as it opens: icon, version, the notices in order, and the support-tool button.

#include "AppTestSupport.h"
#include "Dialogs/Common/AboutDialog.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

TEST(AboutDialog, ShowsIconVersionAndTheNoticesInOrder) {
  // The program's version, which the build numbers by the history.
  const QString saved = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("9.0.2.4065");
  const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationVersion(saved); });
  CAboutDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_ICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
  auto* version = qobject_cast<QLabel*>(dialog.GetDlgItem(CAboutDialog::IDC_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "9.0.2.4065");
  auto* notices = qobject_cast<QTextEdit*>(dialog.GetDlgItem(CAboutDialog::IDC_NOTICES));
  ASSERT_NE(notices, nullptr);
  const QStringList parts = notices->toPlainText().split("\n\n");
  const char* keys[] = {"MSG_SH_ABOUT_ORVYN",          "MSG_SH_ABOUT_ORVYN_PRODUCTS", "MSG_SH_ABOUT_ADOBE",
                        "MSG_SH_ABOUT_ADOBE_PRODUCTS", "MSG_SH_ABOUT_UNICODE",        "MSG_SH_ABOUT_RIGHTS",
                        "MSG_SH_ABOUT_TRADEMARKS",     "MSG_SH_ABOUT_LIBRARIES"};
  const auto libraries = CAboutDialog::ShownLibraries();
  ASSERT_EQ(parts.size(), int(std::size(keys) + libraries.size()));
  for (int i = 0; i < int(std::size(keys)); i++) EXPECT_EQ(parts[i], Qel::GetMessageText(keys[i]).Q()) << keys[i];
  // Each library the program links, with its licence.
  for (size_t i = 0; i < libraries.size(); ++i) {
    const QString& part = parts[int(std::size(keys) + i)];
    EXPECT_TRUE(part.startsWith(libraries[i].name)) << part.toStdString();
    EXPECT_TRUE(part.contains(libraries[i].licence)) << part.toStdString();
  }
  // No credit for what the program does not use.
  for (const char* absent : {"JasPer", "Image Power", "Veskard", "DjVu", "JScript", "Poppler"})
    EXPECT_FALSE(notices->toPlainText().contains(absent)) << absent;
  EXPECT_NE(dialog.GetDlgItem(CAboutDialog::IDC_SUPPORT_INFO), nullptr);
  dialog.DestroyWindow();
}

// The libraries the program's binary is linked with are the ones the box names, and Licences... shows the text
// of each one's licence as this system keeps it.
TEST(AboutDialog, NamesEveryLibraryTheProgramLinksAndShowsEachLicence) {
  QProcess ldd;
  ldd.start("ldd", {QvTest::RuntimeDir() + "/quorvant", QvTest::RuntimeDir() + "/quorvant-pdf-reader"});
  ASSERT_TRUE(ldd.waitForFinished(60000));
  const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(linked.contains("libQt6Pdf")) << "the PDF reader is built beside the program: " << linked.toStdString();
  ASSERT_TRUE(linked.contains("libQt6Core")) << linked.toStdString();
  // The objects the program loads, as ldd lists them: "libQt6Core.so.6 => /lib/…".
  QStringList objects;
  for (const QString& line : linked.split('\n', Qt::SkipEmptyParts)) objects << line.trimmed().section(' ', 0, 0);
  QStringList names;
  for (const auto& library : CAboutDialog::ShownLibraries(objects)) names << library.name;
  const struct {
    const char* soname;
    const char* name;
  } expected[] = {{"libQt6Core", "Qt 6"},
                  {"libtesseract", "Tesseract"},
                  {"liblept", "Leptonica"},
                  {"libZXing", "ZXing-C++"},
                  {"libQt6Pdf", "Qt PDF"},
                  {"libopenjp2", "OpenJPEG"},
                  {"libtiff", "LibTIFF"},
                  {"libjpeg", "libjpeg-turbo"},
                  {"libsane", "SANE"},
                  {"libcurl", "libcurl"},
                  {"libsqlite3", "SQLite"},
                  {"libpq.", "libpq"},
                  {"libqt6keychain", "QtKeychain"},
                  {"libicu", "ICU"},
                  {"libX11.", "Xlib"}};
  for (const auto& e : expected) {
    // Named exactly when linked: a library the program no longer links is no longer credited.
    EXPECT_EQ(names.contains(e.name), linked.contains(e.soname)) << e.soname;
  }
  // The drawings the program holds, and the library of the PDF reader it starts, are credited whatever it loads.
  EXPECT_TRUE(names.contains("Breeze icons"));
  QStringList always;
  for (const CAboutDialog::CLinkedLibrary& library : CAboutDialog::ShownLibraries({})) always << library.name;
  EXPECT_EQ(always, (QStringList{"Qt PDF", "Breeze icons"}));

  CAboutDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CAboutDialog::IDC_LICENSES));
  ASSERT_NE(button, nullptr);
  QStringList missing;
  int shown = 0;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_TRUE(window && window->objectName() == "licences");
    auto* list = window->findChild<QListWidget*>("libraries");
    auto* text = window->findChild<QTextBrowser*>("licenceText");
    ASSERT_TRUE(list && text);
    shown = list->count();
    const QString notFound = Qel::GetMessageText("MSG_SH_ABOUT_LICENCE_NOT_FOUND").Q().section('%', 0, 0);
    for (int row = 0; row < list->count(); ++row) {
      list->setCurrentRow(row);
      if (text->toPlainText().isEmpty() || text->toPlainText().startsWith(notFound)) missing << list->item(row)->text();
    }
    static_cast<QDialog*>(window)->accept();
  });
  button->click();
  EXPECT_EQ(shown, int(CAboutDialog::ShownLibraries().size()));
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
  dialog.DestroyWindow();

  // A library whose licence this system does not keep is said so, naming where it was looked for.
  const CAboutDialog::CLinkedLibrary none{"None", "nothing", "nobody", "Nothing Licence", {"no-such-package*"}, "", {}};
  const QString said = CAboutDialog::LicenceText(none, QvTest::NewTempDir(), QvTest::NewTempDir());
  EXPECT_TRUE(said.contains("Nothing Licence")) << said.toStdString();
}

// Support Information answers on every computer: it starts the support tool where one is installed, and shows
// what support asks for first where none is.
TEST(AboutDialog, SupportInformationStartsTheToolOrShowsTheInformation) {
  using namespace AppTest;
  UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Operator";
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
