// Installing updates from another project through the main frame's command: the password step, the question
// about checked-out definitions, the project file chosen in the open dialog and the progress dialog that shows
// what was taken; a refused file leaves the project as it was and says why.

#include "AppTestSupport.h"
#include "EngineSync.h"
#include "Frame/InstallUpdatesDialog.h"
#include "Frame/MainFrame.h"
#include "Frame/ProjectPasswordDialog.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// Runs one statement straight on the project's SQLite file, past the engine. The ASSERTs leave
// only this function on failure, so the caller goes on and the test is marked as failed.
void ExecSql(const QString& path, const QString& sql) {
  {
    // The inner block ends the lives of the query and the database handle before removeDatabase is
    // called. Qt wants no open handle on a connection when its name is removed, and the name
    // "edit" can then be used again by the next call.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  QSqlDatabase::removeDatabase("edit");
}

// The project worked in: "Invoice" with one section, a batch, the password "s3cret".
QString MakeWorkProject(bool checkedOut) {
  FormsController::RegisterEngineClasses();
  Qel::CPtr<FormsController::IProject> project =
      Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Claims", 0);
  project->GetDocumentDefinitions()->AddNew("Invoice")->GetTemplateNodes()->CreateNode(FormsController::TNT_Section,
                                                                                       "Old part");
  project->GetBatches()->AddNew("Work")->GetDocuments()->AddNew("D1");
  const Qel::CPtr<FormsController::IProjectProperties> properties = project->GetProjectProperties();
  {
    // The password is set under a writer on the properties object and committed before the block
    // closes, so the change is complete before the project is closed below.
    FormsController::CSyncWriter writer(properties.Get());
    properties->SetPassword("s3cret");
    writer.CommitWrite();
  }
  const QString path = project->GetPath().Q();
  // Closed before the file is touched from outside and before the application opens it by path.
  // The UPDATE that may follow has no WHERE clause; it can do without one because "Invoice" is the
  // one definition added here.
  project->CloseProject();
  // A version of "Invoice" waits to be published.
  if (checkedOut) ExecSql(path, "UPDATE qv_definitions SET pending_version = 2, published_version = 1");
  return path;
}

// The set-up project: the new "Invoice" (two sections), "Receipt" and the batch type "Express".
QString MakeSetupProject() {
  FormsController::RegisterEngineClasses();
  Qel::CPtr<FormsController::IProject> project =
      Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Setup", 0);
  // The name matches the definition in the work project, so the install has to replace that one:
  // the expected result holds a single "Invoice", with the sections Head and Body instead of "Old
  // part".
  Qel::CPtr<FormsController::IDocumentTemplate> invoice = project->GetDocumentDefinitions()->AddNew("Invoice");
  invoice->GetTemplateNodes()->CreateNode(FormsController::TNT_Section, "Head");
  invoice->GetTemplateNodes()->CreateNode(FormsController::TNT_Section, "Body");
  project->GetDocumentDefinitions()->AddNew("Receipt");
  project->GetBatchTypes()->AddNew("Express");
  // This batch must not travel with the updates. The expected list after an install names "batch
  // Work" and no "batch Setup batch".
  project->GetBatches()->AddNew("Setup batch");
  const QString path = project->GetPath().Q();
  project->CloseProject();
  return path;
}

// Flattens a workspace into lines that one comparison can check: definitions with their sections,
// then batch types, then batches. After an install this gives "Invoice:Head,Body", "Receipt:",
// "type Express", "batch Work"; a definition without sections keeps its bare colon. The order
// within each group is the collection's own, and the comparison depends on it.
QStringList Sections(FormsController::IProject* workspace) {
  QStringList out;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> db = workspace->GetDocumentDefinitions();
  for (int i = 0; i < db->GetCount(); i++) {
    QStringList sections;
    Qel::CPtr<FormsController::ITemplateNodes> nodes = db->GetAt(i)->GetTemplateNodes();
    for (int s = 0; s < nodes->GetCount(); s++) sections << nodes->GetAt(s)->GetName().Q();
    out << db->GetAt(i)->GetName().Q() + ":" + sections.join(',');
  }
  for (int i = 0; i < workspace->GetBatchTypes()->GetCount(); i++)
    out << "type " + workspace->GetBatchTypes()->GetAt(i)->GetName().Q();
  for (int i = 0; i < workspace->GetBatches()->GetCount(); i++)
    out << "batch " + workspace->GetBatches()->GetAt(i)->GetName().Q();
  return out;
}

bool MenuHolds(CMainFrame& frame, Wex::UINT id) {
  // Held in a std::function because the lambda calls itself for nested popups.
  std::function<bool(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      // An entry that opens a popup is judged by what the popup holds, not by its own command;
      // separators are passed over.
      if (action->menu() ? walk(action->menu()) : (!action->isSeparator() && Wex::GetActionCommand(action) == id))
        return true;
    }
    return false;
  };
  for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->actions())
    if (action->menu() && walk(action->menu())) return true;
  return false;
}

// Puts a fresh CCmdUI through the frame's command update and reads the state back, so the answer
// does not depend on a menu entry being there.
bool Enabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

// Answers the dialogs of one run as a person would, and notes what the progress dialog showed.
class CUser {
public:
  // Sending the command blocks while its modal dialogs are up, so the answers have to come from a
  // timer that fires inside their event loops. Create the object before the command is sent and
  // keep it alive until the command returns.
  CUser(QString password, QString file) : m_password(std::move(password)), m_file(std::move(file)) {
    m_timer.setInterval(2);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  int passwordDialogs = 0;
  int fileDialogs = 0;
  // These flags only ever go from false to true, so a state seen on a single tick is still known
  // at the end.
  bool progressShown = false, cancelEverEnabled = false, detailsEverCollapsed = false;
  QString caption;
  // Both stay at -1 when no tick found the progress dialog finished, which the expected 100 and 3
  // then expose.
  int finalProgress = -1, infoLines = -1;

private:
  // Handles at most one dialog per tick. The file dialog is a Qt dialog and is found through
  // QApplication; the other two are found through the Wex modal state and told apart by their
  // class.
  void Poll() {
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      fileDialogs++;
      // An empty file name plays the user who cancels the file dialog.
      if (m_file.isEmpty()) {
        files->reject();
      } else {
        files->selectFile(m_file);
        // QFileDialog declares accept as protected, while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(files)->accept();
      }
      return;
    }
    Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow());
    if (auto* password = dynamic_cast<CProjectPasswordDialog*>(window)) {
      // Each password dialog is answered once, even if later ticks still find it open. The handle
      // is stored before OnOK, so a tick during that call leaves the dialog alone. As a QPointer
      // it turns null when the widget is destroyed, so a new dialog at the same address is not
      // taken for the old one.
      if (password->GetSafeHwnd() == m_lastPassword.data()) return;
      m_lastPassword = password->GetSafeHwnd();
      passwordDialogs++;
      password->SetDlgItemText(CProjectPasswordDialog::IDC_PASSWORD, m_password);
      password->OnOK();
      return;
    }
    if (auto* progress = dynamic_cast<CProcessInstallUpdatesDialog*>(window)) {
      progressShown = true;
      caption = progress->GetSafeHwnd()->windowTitle();
      detailsEverCollapsed |= progress->AreDetailsCollapsed();
      // An enabled button means one of two things. With the modal work over, the results are read
      // first and then the button is pressed, which lets the command return. With the work still
      // active, it counts as a cancel offered too early.
      Wex::HWND cancel = progress->GetDlgItem(Qel::IDCANCEL);
      // Finished: the button closes the dialog now.
      if (cancel && cancel->isEnabled() && !progress->IsModalActive()) {
        finalProgress = progress->GetProgress();
        infoLines = progress->GetInfoCount();
        progress->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
      } else if (cancel && cancel->isEnabled()) {
        cancelEverEnabled = true;
      }
    }
  }
  QString m_password, m_file;
  QTimer m_timer;
  QPointer<QWidget> m_lastPassword;
};

}  // namespace

TEST(MainFrameInstallUpdates, TheCommandTakesTheChosenProjectsDefinitionsAfterPasswordAndQuestion) {
  // One set-up project serves all cases, since it is only read from; the work project is changed
  // by an install and is made anew for each case.
  const QString setup = MakeSetupProject();
  // Has the name of a project file but holds plain text. The block below closes it, so the text is
  // on disk before the application reads it.
  const QString notAProject = QDir(QvTest::NewTempDir()).filePath("notes.qvproj");
  {
    QFile file(notAProject);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Invoice;Receipt\n");
  }
  const QStringList before{"Invoice:Old part", "batch Work"};
  const QStringList after{"Invoice:Head,Body", "Receipt:", "type Express", "batch Work"};
  struct CCase {
    const char* name;
    bool checkedOut;
    QString password;
    int answer;  // to the checked-out question, when it is asked
    QString file;
    QStringList expected;
    int fileDialogs;
    bool progress;
    const char* message;  // the text of the last message box, if any
  };
  // The number after the expected content tells how far the command got: 0 file dialogs where the
  // password or the checked-out question ended it, 1 where the user reached the file choice.
  const CCase cases[] = {
      {"installed", false, "s3cret", 0, setup, after, 1, true, nullptr},
      {"checked out, the user goes on", true, "s3cret", Qel::IDYES, setup, after, 1, true,
       "MSG_SH_IGNORE_CHECKEDOUT_TEMPLATES"},
      {"checked out, the user stops", true, "s3cret", Qel::IDNO, setup, before, 0, false,
       "MSG_SH_IGNORE_CHECKEDOUT_TEMPLATES"},
      {"wrong password", false, "secret", 0, setup, before, 0, false, "MSG_SH_WRONG_PROJECT_PASSWORD"},
      {"no file chosen", false, "s3cret", 0, QString(), before, 1, false, nullptr},
      {"a file that is no project", false, "s3cret", 0, notAProject, before, 1, true, "ERR_EN_NOT_A_PROJECT_FILE"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    const QString work = MakeWorkProject(c.checkedOut);
    CStart start;
    start.commandLine = "/Station:Admin";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      ASSERT_TRUE(frame.OpenProjectByPath(work));
      EXPECT_TRUE(MenuHolds(frame, 40918));
      EXPECT_TRUE(Enabled(frame, 40918));
      // Set up before the command, so its message boxes are recorded and answered by script. An
      // answer of 0 in the table means that none is queued.
      QvTest::CScriptedMessages messages;
      if (c.answer) messages.Handler().PushAnswer(c.answer);
      // Created after the project is open, so the counts cover the command alone.
      CUser user(c.password, c.file);
      frame.SendMessage(Wex::WM_COMMAND, 40918);
      EXPECT_EQ(user.passwordDialogs, 1);
      EXPECT_EQ(user.fileDialogs, c.fileDialogs);
      EXPECT_EQ(Sections(GetCurrentProject()->GetWorkspace()), c.expected);
      if (c.message) {
        // The refusal text is built with the path of the file as its argument; the MSG_ texts are
        // compared as they stand.
        const QString expected = QString(c.message).startsWith("ERR_")
                                     ? Qel::CMessage(c.message, Qel::CUnicodeString(notAProject)).Q()
                                     : Qel::GetMessageText(c.message).Q();
        // Stops here when nothing was recorded, because back() on an empty list is undefined.
        ASSERT_FALSE(messages.Records().empty());
        EXPECT_TRUE(messages.Records().back().text.Q().contains(expected))
            << messages.Records().back().text.Q().toStdString();
      } else {
        EXPECT_TRUE(messages.Records().empty());
      }
      if (!c.progress) {
        EXPECT_FALSE(user.progressShown);
      }
      // Content equal to the full result marks a finished install; the refused file also has
      // progress set but keeps the old content, so it skips these checks.
      if (c.progress && c.expected == after) {
        // The dialog showed its details all along, offered no cancel while the engine worked, and ends full.
        EXPECT_TRUE(user.progressShown);
        EXPECT_EQ(user.caption, Qel::GetMessageText("MSG_SH_INSTALL_UPDATES_CAPTION").Q());
        EXPECT_FALSE(user.detailsEverCollapsed);
        EXPECT_FALSE(user.cancelEverEnabled);
        EXPECT_EQ(user.finalProgress, 100);
        EXPECT_EQ(user.infoLines, 3);
      }
      // The dialog is gone before any message about a refusal.
      EXPECT_EQ(Wex::CModalState::GetCurrentModalWindow(), nullptr);
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameInstallUpdates, TheOperatorStationHasNoCommandToInstallUpdates) {
  UseFreshSettings();
  // The same kind of project for which the Admin station has the command enabled, so the station
  // makes the difference.
  const QString work = MakeWorkProject(false);
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(work));
    EXPECT_FALSE(Enabled(frame, 40918));
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

// The definition editor open on a definition that the updates replace: it shows the installed definition, not the
// one that was replaced, and opening it from the list again keeps it there.
TEST(MainFrameInstallUpdates, TheOpenDefinitionEditorShowsTheInstalledDefinition) {
  const QString setup = MakeSetupProject();
  UseFreshSettings();
  const QString work = MakeWorkProject(false);
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(work));
    const Qel::CPtr<FormsController::IDocumentTemplatesDB> definitions =
        GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions();
    // The id is noted before the install because the definition object itself is replaced;
    // afterwards the id leads to the new one.
    const int64_t id = definitions->GetAt(0)->GetId();
    CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definitions->GetAt(0).Get());
    CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->GetExplorerFrame());
    // Reads the sections from the editor's own definition, not from the project's list. A missing
    // or deleted definition gives "<replaced>", so a stale editor shows up as a plain mismatch.
    const auto shownSections = [&] {
      QStringList names;
      FormsController::IDocumentTemplate* shown = editor->GetDocumentTemplate();
      if (!shown || shown->IsDeleted()) return QStringList{"<replaced>"};
      const Qel::CPtr<FormsController::ITemplateNodes> nodes = shown->GetTemplateNodes();
      for (int s = 0; s < nodes->GetCount(); s++) names << nodes->GetAt(s)->GetName().Q();
      return names;
    };
    ASSERT_EQ(shownSections(), QStringList{"Old part"});

    QvTest::CScriptedMessages messages;
    CUser user("s3cret", setup);
    frame.SendMessage(Wex::WM_COMMAND, 40918);
    ASSERT_TRUE(user.progressShown);
    // The editor takes the new definition when the list's report has been delivered.
    QCoreApplication::processEvents();
    ASSERT_EQ(CDocumentTemplateEditors::Instance().GetEditor(), editor);
    // Compares object identity: the editor must hold the very object that the list gives for the
    // id, not one with equal content.
    EXPECT_EQ(editor->GetDocumentTemplate(), definitions->FindById(id).Get());
    EXPECT_EQ(shownSections(), QStringList({"Head", "Body"}));
    ASSERT_TRUE(editor->GetExplorerFrame());
    EXPECT_EQ(editor->GetExplorerFrame()->GetDocumentTemplate(), definitions->FindById(id).Get());

    // Opened from the definition list again: the same editor on the same definition, nothing asked.
    CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definitions->FindById(id).Get());
    EXPECT_EQ(CDocumentTemplateEditors::Instance().GetEditor(), editor);
    EXPECT_EQ(shownSections(), QStringList({"Head", "Body"}));
    // The recorder has been in place since before the install, so this covers both the install and
    // the second opening.
    EXPECT_TRUE(messages.Records().empty());
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
