// Help of the running program: the help file by station and interface language, the help and tutorial
// commands opening their pages, their state on stations that hide them, and a missing page told to the user.

#include "AppTestSupport.h"
#include "Dialogs/Common/AboutDialog.h"
#include "Frame/MainFrame.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexHtmlHelp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include "WexHelpWindow.h"
#include <QListWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// Runs the whole program inside a test and checks where its help commands lead. Most tests pick
// fresh settings, put a station on the command line and hand RunApp a callback that works on the
// running program; what was opened is compared inside the callback or after it. Pages meant for a
// browser are caught by a recording launcher, while the tests of the program's own windows empty
// PATH and read the windows directly. Settings file, language, PATH and launcher are shared by the
// whole process, so what a test changes it puts back at its end.
void WritePage(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // A fatal assertion leaves just the function it stands in: the test is marked failed, but the
  // caller carries on without the page.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html></html>");
}

// Replaces the launcher for one test and records what it was given.
class CRecordingLauncher {
public:
  // The new launcher is installed while m_previous is being initialized, and opened is declared
  // before it, so the list already exists when the first address can arrive. The lambda holds
  // this, so the object has to stay where it was built and must not be copied.
  CRecordingLauncher()
      : m_previous(Wex::CHtmlHelp::SetLauncher([this](const QUrl& url) {
          opened.push_back(url);
          return true;
        })) {}
  // Puts the earlier launcher back before the list is gone, since the installed lambda writes into
  // it. Nested recorders have to end in reverse order of their creation.
  ~CRecordingLauncher() { Wex::CHtmlHelp::SetLauncher(m_previous); }
  std::vector<QUrl> opened;

private:
  Wex::CHtmlHelp::TLauncher m_previous;
};

// Asks the program for the command's state the way a menu does, through an update object. An
// update that nobody handles is reported as a failure of its own, so a disabled result is not
// confused with an unknown command.
bool IsCommandEnabled(CLumoApp& app, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  EXPECT_TRUE(ui.DoUpdate(&app)) << id;
  return ui.IsEnabled();
}

}  // namespace

TEST(LumoAppHelp, HelpFileFollowsStationAndLanguage) {
  const QDir program(Qel::FileSystem::GetEXEDir().Q());
  struct Named {
    int station;
    int language;
    const char* file;
  };
  // Two stations for each of the two base names, with the language number appended as it is: Setup
  // with 12 gives QuorvantDistributed12.chm, so numbers of two digits are covered too.
  const Named named[] = {
      {ST_Verificator, 1, "QuorvantDistributed1.chm"},
      {ST_Admin, 7, "QuorvantStandAlone7.chm"},
      {ST_Operator, 0, "QuorvantStandAlone0.chm"},
      {ST_Setup, 12, "QuorvantDistributed12.chm"},
  };
  for (const Named& n : named)
    EXPECT_EQ(CLumoApp::BuildHelpFileName(n.station, n.language).Q(), program.filePath(n.file)) << n.file;

  // The running program names its help by the number of its interface language, never by its code.
  struct Case {
    const char* line;
    const char* language;
    const char* file;
  };
  // The code "xx" belongs to no language here and is expected to end at number 0, the same file as
  // for "en".
  const Case cases[] = {
      {"/Station:Admin", "en", "QuorvantStandAlone0.chm"},
      {"/Station:Validator", "en", "QuorvantDistributed0.chm"},
      {"/Station:Operator", "xx", "QuorvantStandAlone0.chm"},
  };
  // The language code outlives each run of the program, so it is kept here and restored after the
  // loop.
  const Qel::CUnicodeString language = Qel::GetCurrentLanguageCode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UseFreshSettings();
    // Set before RunApp, because the help file is already chosen when the callback gets the
    // program.
    Qel::SetCurrentLanguageCode(c.language);
    CStart start;
    start.commandLine = c.line;
    EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
      EXPECT_EQ(Wex::CHtmlHelp::GetCurrentHelp(), &app.GetHelp());
      EXPECT_EQ(app.GetHelp().GetHelpFile().Q(), program.filePath(c.file));
      // The pages lie in a folder beside the help file, named like it without the suffix:
      // QuorvantStandAlone0.chm goes with QuorvantStandAlone0.
      EXPECT_EQ(app.GetHelp().GetHelpFolder().Q(), program.filePath(QFileInfo(c.file).completeBaseName()));
    }));
  }
  Qel::SetCurrentLanguageCode(language);
  Qel::SetUserSettingsFile({});
}

TEST(LumoAppHelp, CommandsOpenTheirPages) {
  UseFreshSettings();
  const QString dir = QvTest::NewTempDir();
  const QString folder = QDir(dir).filePath("QuorvantStandAlone0");
  WritePage(folder + "/index.html");
  WritePage(folder + "/keywords.html");
  WritePage(folder + "/Tutorial/tutorial_all.html");
  CRecordingLauncher launcher;
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    // Has to happen inside the callback: the start of the program picks a help file by station,
    // which this replaces. No .chm file is created; the pages are found in the folder of the same
    // name.
    app.GetHelp().SetHelpFile(folder + ".chm");
    const Wex::UINT ids[] = {CLumoApp::ID_HELP_INDEX, CLumoApp::ID_HELP_CONTENTS, CLumoApp::ID_HELP_CONTENTS2,
                             CLumoApp::ID_HELP_TUTORIAL};
    for (Wex::UINT id : ids) {
      EXPECT_TRUE(IsCommandEnabled(app, id)) << id;
      EXPECT_TRUE(app.OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
    }
  }));
  // Index opens the whole keyword index, not the contents, and filters it by nothing (no internal name).
  QUrl index = QUrl::fromLocalFile(folder + "/keywords.html");
  // For QUrl a query that is present but has no value differs from no query at all, so the
  // comparison below also fails if the filter part is left out.
  index.setQuery("q=");
  // In the order of ids above. The index page stands twice because both contents commands open it,
  // and comparing whole vectors also catches an extra or a missing call.
  const std::vector<QUrl> expected = {index, QUrl::fromLocalFile(folder + "/index.html"),
                                      QUrl::fromLocalFile(folder + "/index.html"),
                                      QUrl::fromLocalFile(folder + "/Tutorial/tutorial_all.html")};
  EXPECT_EQ(launcher.opened, expected);
  Qel::SetUserSettingsFile({});
}

TEST(LumoAppHelp, HiddenCommandIsDisabled) {
  const QString file = UseFreshSettings();
  // The temporary QSettings writes its file when it is destroyed at the end of this statement, so
  // the value is on disk before the program starts and reads it.
  QSettings(file, QSettings::IniFormat).setValue("Shell/Options/CanAccessExplorer", "0");
  CStart start;
  start.commandLine = "/Station:Verificator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    // Just this one of the two contents commands follows the option; ID_HELP_CONTENTS2 stays
    // enabled although it opens the same page.
    EXPECT_FALSE(IsCommandEnabled(app, CLumoApp::ID_HELP_CONTENTS));
    EXPECT_TRUE(IsCommandEnabled(app, CLumoApp::ID_HELP_INDEX));
    EXPECT_TRUE(IsCommandEnabled(app, CLumoApp::ID_HELP_CONTENTS2));
    EXPECT_TRUE(IsCommandEnabled(app, CLumoApp::ID_HELP_TUTORIAL));
  }));
  Qel::SetUserSettingsFile({});
}

TEST(LumoAppHelp, MissingPageIsToldToTheUser) {
  UseFreshSettings();
  const QString folder = QDir(QvTest::NewTempDir()).filePath("QuorvantStandAlone0");
  // The help folder exists and has its index, so the error can come only from the tutorial page
  // that is not there.
  WritePage(folder + "/index.html");
  CRecordingLauncher launcher;
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    app.GetHelp().SetHelpFile(folder + ".chm");
    try {
      app.OnCmdMsg(CLumoApp::ID_HELP_TUTORIAL, Wex::CN_COMMAND, nullptr);
      // Reached when the command returns without throwing, which would otherwise let the test pass
      // unnoticed.
      ADD_FAILURE() << "a missing tutorial page went unnoticed";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), "ERR_SH_HELP_NOT_FOUND");
      // Guards the access to the first parameter below; on failure it leaves the callback, not the
      // test.
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_EQ(e.Params()[0].Q(), folder + "/Tutorial/tutorial_all.html");
      EXPECT_TRUE(e.GetMessageText().Q().contains(folder + "/Tutorial/tutorial_all.html"));
    }
  }));
  // The page is looked for before the launcher is called, so a missing one gives no address to
  // open.
  EXPECT_TRUE(launcher.opened.empty());
  Qel::SetUserSettingsFile({});
}

// The help the build installs beside the program: F1 in the main window opens its contents, and every
// topic the program names and every link of its pages leads to a page that is there.
TEST(LumoAppHelp, InstalledHelpAnswersF1AndEveryTopicTheProgramNames) {
  struct Case {
    const char* line;
    const char* folder;
  };
  for (const Case& c :
       {Case{"/Station:Operator", "QuorvantStandAlone0"}, Case{"/Station:Verificator", "QuorvantDistributed0"}}) {
    SCOPED_TRACE(c.line);
    UseFreshSettings();
    const QDir folder(QDir(Qel::FileSystem::GetEXEDir().Q()).filePath(c.folder));
    CRecordingLauncher launcher;
    CStart start;
    start.commandLine = c.line;
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      QWidget* window = GetMainFrame().GetSafeHwnd();
      QApplication::setActiveWindow(window);
      QTest::keyClick(window, Qt::Key_F1);
    }));
    // Exactly one page for one key press; it also guards the access to the first element.
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(folder.filePath("index.html")));

    const char* topics[] = {"index",
                            "keywords",
                            "Tutorial/tutorial_all",
                            "Appendix/support",
                            "Appendix/buy",
                            "Operator_work/Group_verification",
                            "Operator_work/Field_verification",
                            "Operator_work/Operator_verification",
                            "Templates/Templates_main"};
    for (const char* topic : topics)
      EXPECT_TRUE(QFileInfo(folder.filePath(QString(topic) + ".html")).isFile()) << topic;

    QDirIterator pages(folder.path(), {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (pages.hasNext()) {
      const QString page = pages.next();
      count++;
      QFile file(page);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
      const QString text = QString::fromUtf8(file.readAll());
      // Takes links to files of the help itself. A target containing a colon, a question mark or a
      // hash does not match, so web addresses and links such as "page.html#part" are passed over.
      QRegularExpressionMatchIterator links = QRegularExpression(R"re((?:href|src)="([^"#?:]+)")re").globalMatch(text);
      while (links.hasNext()) {
        // Links are relative to the page that holds them: "../index.html" in
        // Tutorial/tutorial_all.html means index.html in the help folder.
        const QString target = QFileInfo(page).dir().filePath(links.next().captured(1));
        EXPECT_TRUE(QFileInfo(target).isFile()) << page.toStdString() << " links to " << target.toStdString();
      }
    }
    // Without a lower bound an empty or absent folder would pass, as the loop would have no link
    // to check.
    EXPECT_GT(count, 10);
  }
  Qel::SetUserSettingsFile({});
}

// With no browser on the computer help still answers: F1, Help > Index and a search open the installed pages in
// the program's own help window, whose index and search lead to the pages of each task.
TEST(LumoAppHelp, HelpOpensInTheProgramsOwnWindowWithItsIndexAndSearch) {
  UseFreshSettings();
  // No desktop opener either: nothing may go outside the program.
  const QByteArray path = qgetenv("PATH");
  // An empty folder as the whole search path leaves no browser or opener to be found by name. The
  // launcher is not replaced in this test, so the program's own choice of where to show help is
  // what runs.
  qputenv("PATH", QvTest::NewTempDir().toLocal8Bit());
  const QDir folder(QDir(Qel::FileSystem::GetEXEDir().Q()).filePath("QuorvantStandAlone0"));
  QvTest::CScriptedMessages messages;
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    QWidget* window = GetMainFrame().GetSafeHwnd();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_F1);
    Wex::CHelpWindow* help = Wex::CHelpWindow::Existing();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), folder.filePath("index.html"));
    EXPECT_GE(help->Contents()->topLevelItemCount(), 8) << "the contents list the pages of the index page";

    // Help > Index: the index tab with every keyword, and a keyword typed finds its page.
    EXPECT_TRUE(app.OnCmdMsg(CLumoApp::ID_HELP_INDEX, Wex::CN_COMMAND, nullptr));
    EXPECT_EQ(help->Tabs()->currentIndex(), 1);
    EXPECT_TRUE(help->IndexFilter()->text().isEmpty());
    // The filter hides rows instead of removing them, so count() alone would include keywords the
    // user cannot see.
    int shown = 0;
    for (int row = 0; row < help->IndexList()->count(); ++row)
      shown += help->IndexList()->item(row)->isHidden() ? 0 : 1;
    EXPECT_GE(shown, 15);
    help->IndexFilter()->setText("export");
    QTest::keyClick(help->IndexFilter(), Qt::Key_Return);
    EXPECT_TRUE(help->CurrentPage().endsWith("/Tasks/export.html")) << help->CurrentPage().toStdString();

    // Search: pages holding every word, and a result opens its page.
    help->Tabs()->setCurrentIndex(2);
    // Typing is enough to fill the results; no Return is sent before they are read.
    QTest::keyClicks(help->SearchField(), "hot folder");
    QListWidgetItem* images = nullptr;
    for (int row = 0; row < help->SearchResults()->count(); ++row)
      if (help->SearchResults()->item(row)->text().startsWith("Adding, scanning"))
        images = help->SearchResults()->item(row);
    ASSERT_NE(images, nullptr) << "the page on bringing images in speaks of hot folders";
    // Emits the signal directly, because whether one click or two activates an item depends on the
    // platform's style.
    Q_EMIT help->SearchResults()->itemActivated(images);
    EXPECT_TRUE(help->CurrentPage().endsWith("/Tasks/images.html")) << help->CurrentPage().toStdString();
    EXPECT_TRUE(help->Browser()->toPlainText().contains("hot folder", Qt::CaseInsensitive));
    EXPECT_TRUE(help->Search("zzzz nothing like this").isEmpty());
    help->close();
  }));
  qputenv("PATH", path);
  EXPECT_TRUE(messages.Records().empty()) << "nothing was refused";
  Qel::SetUserSettingsFile({});
}

// The help window and the About box's window of library licenses close as a dialog closes: with their Close button,
// and with Esc wherever the keyboard is in them. Each is opened as a person opens it: F1, and About's button.
TEST(LumoAppHelp, TheHelpAndTheLicenseWindowsCloseWithTheirButtonAndWithEsc) {
  UseFreshSettings();
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QvTest::NewTempDir().toLocal8Bit());
  QvTest::CScriptedMessages messages;
  // The ways to close, used for both windows. In the help window EscInList means the filter line
  // of the index; in the window of licenses it is the list of libraries.
  enum TWay { Button, EscInList, EscInText };
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    QWidget* window = GetMainFrame().GetSafeHwnd();
    for (TWay way : {Button, EscInList, EscInText}) {
      SCOPED_TRACE(int(way));
      QApplication::setActiveWindow(window);
      QTest::keyClick(window, Qt::Key_F1);
      // A QPointer turns null if closing deletes the window, so the wait below can accept a window
      // that is hidden or gone.
      QPointer<Wex::CHelpWindow> help = Wex::CHelpWindow::Existing();
      ASSERT_TRUE(help && help->isVisible());
      ASSERT_NE(help->CloseButton(), nullptr);
      EXPECT_TRUE(help->CloseButton()->isVisible());
      QApplication::setActiveWindow(help);
      switch (way) {
      case Button:
        QTest::mouseClick(help->CloseButton(), Qt::LeftButton);
        break;
      case EscInList:
        help->IndexFilter()->setFocus();
        QTest::keyClick(help->IndexFilter(), Qt::Key_Escape);
        break;
      case EscInText:
        help->Browser()->setFocus();
        QTest::keyClick(help->Browser(), Qt::Key_Escape);
        break;
      }
      EXPECT_TRUE(QvTest::WaitUntil([&] { return !help || !help->isVisible(); }, 10000)) << "the help window closed";
      // The next round sends F1 to the main window, so it waits until that window is active again.
      EXPECT_TRUE(QvTest::WaitUntil([&] { return QApplication::activeWindow() == window; }, 10000))
          << "the main window has the keyboard again";
    }
    // About ▸ Library Licenses: the window over the About box, closed each way.
    CAboutDialog about;
    ASSERT_TRUE(about.Create(window));
    auto* licenses = qobject_cast<QAbstractButton*>(about.GetDlgItem(CAboutDialog::IDC_LICENSES));
    ASSERT_NE(licenses, nullptr);
    for (TWay way : {Button, EscInList, EscInText}) {
      SCOPED_TRACE(int(way));
      bool shown = false;
      // The click on the button returns only after the modal window has closed, so the window has
      // to be answered from a timer that fires within its loop.
      QTimer answer;
      answer.setInterval(5);
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Until the expected window is up, each tick returns and the next one looks again 5 ms
        // later.
        if (!dialog || dialog->objectName() != "licences" || !dialog->isVisible()) return;
        // Stopped before any key or click is sent, so that no further tick answers the same window
        // twice.
        answer.stop();
        shown = true;
        auto* close = dialog->findChild<QPushButton*>("close");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isVisible());
        switch (way) {
        case Button:
          QTest::mouseClick(close, Qt::LeftButton);
          break;
        case EscInList:
          QTest::keyClick(dialog->findChild<QListWidget*>("libraries"), Qt::Key_Escape);
          break;
        case EscInText:
          QTest::keyClick(dialog->findChild<QTextBrowser*>("licenceText"), Qt::Key_Escape);
          break;
        }
        // Closed, the dialog leaves its loop; left open, it is closed here so that the test goes on to say so.
        QTimer::singleShot(0, dialog, [dialog] {
          if (dialog->isVisible()) {
            ADD_FAILURE() << "the window of licenses stayed open";
            dialog->reject();
          }
        });
      });
      answer.start();
      QApplication::setActiveWindow(about.GetSafeHwnd());
      // Focus is put on the button first, since the check after closing expects it to return to
      // exactly this widget.
      licenses->setFocus();
      licenses->click();
      // Stays false if the window of licenses did not appear, in which case none of the checks in
      // the timer ran.
      EXPECT_TRUE(shown);
      EXPECT_TRUE(about.IsWindow()) << "only the window of licenses closed, not the About box";
      EXPECT_TRUE(QvTest::WaitUntil([&] { return QApplication::focusWidget() == licenses; }, 10000))
          << "the About box has the keyboard again";
    }
    about.DestroyWindow();
  }));
  qputenv("PATH", path);
  EXPECT_TRUE(messages.Records().empty());
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
