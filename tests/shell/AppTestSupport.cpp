#include "AppTestSupport.h"

#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "Frame/WaitForTaskDlg.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexCmdTarget.h"
#include "WexFrame.h"
#include "WexMenu.h"
#include "WexWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <functional>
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
  // The pointer of the window system without a screen stays where the test before left it, and the program's windows
  // come at the same places each start: resting on a tool button of the new frame, it would put that button's prompt
  // in the status bar whenever a window above it closes, over the message the test reads there. A person's pointer
  // rests where they put it; a test that wants it on a window puts it there.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) QCursor::setPos(-10000, -10000);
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
  // The start dialog is modal: unless a test put its own in place, it is closed without a choice at once.
  CMainFrameServices& services = GetMainFrameServices();
  const bool ownStartDialog = !services.startDialog;
  if (ownStartDialog) services.startDialog = [](Wex::CWindow*) { return CStartWorkingChoice(); };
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
  if (ownStartDialog) GetMainFrameServices().startDialog = nullptr;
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

CAddImagesDialogAnswer::CAddImagesDialogAnswer(QString file) : m_file(std::move(file)), m_timer(new QTimer) {
  QObject::connect(m_timer, &QTimer::timeout, [this] { Step(); });
  m_timer->start(5);
}

CAddImagesDialogAnswer::~CAddImagesDialogAnswer() { delete m_timer; }

void CAddImagesDialogAnswer::Step() {
  QWidget* active = QApplication::activeModalWidget();
  if (auto* preprocessing = active ? active->findChild<QCheckBox*>("rotatePages") : nullptr) {
    rotateWasChecked = preprocessing->isChecked();
    if (auto* separation = active->findChild<QRadioButton*>("documentPerFile"))
      separationWasEnabled = separation->isEnabled();
    preprocessing->setChecked(rotation > 0);
    if (auto* combo = active->findChild<QComboBox*>("rotation"); combo && rotation > 0)
      combo->setCurrentIndex(combo->findData(rotation));
    static_cast<QDialog*>(active)->accept();
    return;
  }
  auto* dialog = qobject_cast<QFileDialog*>(active);
  if (!dialog) return;
  if (!m_preprocessed) {
    if (startFolder.isEmpty()) startFolder = QDir::cleanPath(dialog->directory().absolutePath());
    ++shown;
    auto* current = dialog->findChild<QRadioButton*>("addToCurrentDocument");
    auto* fresh = dialog->findChild<QRadioButton*>("addAsNewDocuments");
    if (!current || !fresh) return;
    choiceEnabled = current->isEnabled();
    currentDocumentChecked = current->isChecked();
    if (choice >= 0) (choice == 0 ? current : fresh)->setChecked(true);
    m_preprocessed = true;
    if (rotation >= 0) {
      // The sheet runs its own loop: it is opened after this step returns.
      if (auto* button = dialog->findChild<QPushButton*>("imagePreprocessing"))
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
      return;
    }
  }
  dialog->setDirectory(QFileInfo(m_file).absolutePath());
  dialog->selectFile(QFileInfo(m_file).fileName());
  static_cast<QDialog*>(dialog)->accept();
}

QStringList MenuKeyMismatches(QMenuBar* bar, Wex::CFrameWindow& frame,
                              const QList<QPair<unsigned, QString>>& keysOfViews, bool greyedExcused) {
  QStringList found;
  const auto registered = [&](unsigned command) {
    // The frame's keys are its shortcuts (and those of the frames inside it), each naming its command.
    QList<QKeySequence> keys;
    for (QShortcut* shortcut : frame.GetSafeHwnd()->findChildren<QShortcut*>())
      if (shortcut->isEnabled() && shortcut->property("command").toUInt() == command) keys << shortcut->key();
    for (const auto& [viewCommand, key] : keysOfViews)
      if (viewCommand == command) keys << QKeySequence::fromString(key, QKeySequence::PortableText);
    return keys;
  };
  std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const QString name = path + " > " + QString(action->text()).remove('&');
      if (action->menu()) {
        walk(action->menu(), name);
        continue;
      }
      const unsigned command = Wex::GetActionCommand(action);
      if (command == 0) continue;
      if (greyedExcused) {
        Wex::CCmdUI ui(command);
        ui.DoUpdate(&frame, true);
        if (!ui.IsEnabled()) continue;
      }
      const QString text = action->text();
      const qsizetype tab = text.indexOf('\t');
      const QString shownText = tab < 0 ? QString() : text.mid(tab + 1);
      // Menus spell Page Down "PgDn" as people write it; Qt's name for the key is "PgDown".
      const QKeySequence shown =
          QKeySequence::fromString(QString(shownText).replace("PgDn", "PgDown"), QKeySequence::PortableText);
      const QList<QKeySequence> keys = registered(command);
      QStringList names;
      for (const QKeySequence& key : keys) names << key.toString(QKeySequence::PortableText);
      // The tables match keys as the frame does, by virtual key: Enter and Return are one key there.
      const auto sameKey = [&](const QKeySequence& key) {
        return key[0].keyboardModifiers() == shown[0].keyboardModifiers() &&
               Wex::VirtualKeyFromQt(key[0].key()) == Wex::VirtualKeyFromQt(shown[0].key());
      };
      const bool bad =
          tab < 0 ? !keys.isEmpty() : shown.count() != 1 || std::none_of(keys.begin(), keys.end(), sameKey);
      if (bad)
        found << QString("%1 (%2): shows \"%3\", keys [%4]").arg(name).arg(command).arg(shownText, names.join(", "));
    }
  };
  for (QAction* action : bar->actions())
    if (action->menu()) walk(action->menu(), QString(action->text()).remove('&'));
  return found;
}

}  // namespace AppTest
