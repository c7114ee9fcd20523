// The main frame's project commands, project opening and start-up, the work areas it shows and their
// bookkeeping, the project password and the validator's role on a server project.

#include "AppTestSupport.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "FrameBase/MoveableViewHeader.h"
#include "Frame/ProjectPasswordDialog.h"
#include "Frame/SelectRoleDialog.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "MenuTestSupport.h"
#include "TestSupport.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// An explorer in the work area, as the batch, project, task and queue explorers will be: it says what it shows.
class CKindFrame : public CExplorerFrame, public IWorkAreaFrame {
public:
  // The object becomes the explorer's root, which GetWorkAreaObject reads back through
  // GetRootObject. The layout gets one view, since the tests look at which work area is shown and
  // not at what fills it.
  CKindFrame(TWorkAreaKind kind, Qel::IObject* object, int arg) : CExplorerFrame(object), m_arg(arg), m_kind(kind) {
    m_root.SetViews({1}, 1, 1, 1);
  }
  TWorkAreaKind GetWorkAreaKind() const override { return m_kind; }
  // Only a batch or a task frame names its object. The list and queue kinds answer null although
  // they do have a root, so comparing this with FindBatch makes sense only once the kind is known
  // to be WAK_Batch.
  Qel::IObject* GetWorkAreaObject() const override {
    return m_kind == WAK_Batch || m_kind == WAK_Task ? GetRootObject().Get() : nullptr;
  }
  // The argument counts as the test flag only for the batch list; a nonzero argument given to a
  // frame of another kind does not turn it into a test list.
  bool ShowsTestBatches() const override { return m_kind == WAK_Batches && m_arg != 0; }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override { return CreateAndArrange(parent->GetSafeHwnd()); }
  Wex::HWND CreateView(int viewId) override {
    auto* view = new Wex::CWindow;
    return view->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(viewId));
  }
  CViewLayoutNode* GetLayoutRoot() override { return &m_root; }
  int m_arg;

private:
  TWorkAreaKind m_kind;
  // GetLayoutRoot hands out the address of this member, so that pointer is good only while the
  // frame lives.
  CViewLayoutNode m_root;
};

// Registers the explorers for one test and takes them away after it.
class CExplorerMakers {
public:
  // The makers keep a pointer to this object for m_noService, so it has to outlive the creation of
  // the frames. The tests therefore declare it before RunApp and not inside the callback.
  CExplorerMakers() {
    for (int kind = 0; kind < WAK_Count; kind++) {
      // The kind is captured by value: each maker keeps its own number, where a reference to the
      // loop variable would dangle once the loop has ended.
      SetWorkAreaFrameMaker(TWorkAreaKind(kind), [kind, this](Qel::IObject* object, int arg) {
        // The queue explorers of a project without a server get no task service; the frame still needs a root.
        return std::unique_ptr<Wex::CFrameWindow>(
            new CKindFrame(TWorkAreaKind(kind), object ? object : m_noService.Get(), arg));
      });
    }
  }
  // The body of a destructor runs before the members go, so the makers that captured this object
  // are replaced while m_noService still exists.
  ~CExplorerMakers() {
    for (int kind = 0; kind < WAK_Count; kind++) SetWorkAreaFrameMaker(TWorkAreaKind(kind), {});
  }

private:
  Qel::CPtr<Qel::IObject> m_noService = Qel::MakeObject<Qel::IObject>();
};

// Takes the services away after a test that set some.
struct CServicesReset {
  // The functions stored in the services capture locals of a test by reference. Replacing the
  // whole struct when the scope ends, also after a failed ASSERT has left it early, keeps later
  // tests from calling into locals that are gone.
  ~CServicesReset() { GetMainFrameServices() = CMainFrameServices(); }
};

// Answers the program's modal dialogs in turn: each action gets the dialog when it is up.
class CDialogScript {
public:
  using TAction = std::function<void(Wex::CDialog&)>;
  // A command that opens a modal dialog does not return until the dialog closes, so the test
  // cannot answer it in its next statement. The timer fires inside the dialog's own event loop and
  // gets at it from there.
  CDialogScript() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  // One action serves one dialog, in the order they were added. With the queue empty Poll leaves a
  // dialog alone and it stays up, so a test has to add an action for each dialog it expects.
  void Then(TAction action) { m_actions.push_back(std::move(action)); }
  // Raised before the action runs, so a dialog counts even when its action returns early on a
  // failed ASSERT.
  int answered = 0;

private:
  void Poll() {
    if (m_actions.empty()) return;
    // The cast gives null when no modal window is up or when it is not a Wex::CDialog. Poll then
    // returns without using up an action and looks again at the next tick.
    auto* dialog =
        dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
    // A dialog acted on stays known until its window goes; the next one may live at the same address.
    if (!dialog || dialog->GetSafeHwnd() == m_last.data()) return;
    // The dialog is remembered and the action taken off the queue before the action runs. An
    // action may run an event loop of its own, in which the timer calls Poll again; that inner
    // call must find neither the same dialog nor the same action. Moving the action into a local
    // also keeps it alive after pop_front.
    m_last = dialog->GetSafeHwnd();
    TAction action = std::move(m_actions.front());
    m_actions.pop_front();
    answered++;
    action(*dialog);
  }
  QTimer m_timer;
  std::deque<TAction> m_actions;
  // A QPointer turns null by itself when Qt destroys the widget. A plain pointer would keep the
  // old address and make Poll pass over a new dialog that happens to get the same one.
  QPointer<QWidget> m_last;
};

// The text is set by control id and OnOK is called directly. Nothing here checks that the dialog
// is a password dialog, so the order of a script has to match the order in which the program asks.
void EnterPassword(Wex::CDialog& dialog, const QString& password) {
  dialog.SetDlgItemText(CProjectPasswordDialog::IDC_PASSWORD, password);
  dialog.OnOK();
}

// The password is copied into the action, because the action runs later, when the caller's string
// may be gone: a call such as Password("gamma") passes a temporary.
CDialogScript::TAction Password(const QString& password) {
  return [password](Wex::CDialog& dialog) { EnterPassword(dialog, password); };
}

CDialogScript::TAction Cancel() {
  return [](Wex::CDialog& dialog) { dialog.OnCancel(); };
}

// A project with two work batches and one test batch "February", which is also the name of a work batch.
QString MakeProject(const QString& name, const QString& password = {}) {
  // A project calls its owner to show the batch list. Here the project is made outside the main
  // frame, with no work area to switch, so the call does nothing. The owner is declared before the
  // project and so outlives it.
  struct CNoOwner : IProjectOwner {
    void ShowBatchListWorkArea(bool) override {}
  } owner;
  CShellSettings settings;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(QvTest::NewTempDir(), name);
  FormsController::IProject* workspace = project->GetWorkspace();
  workspace->GetBatches()->AddNew("January");
  workspace->GetBatches()->AddNew("February");
  workspace->GetTestBatches()->AddNew("February");
  workspace->GetTestBatches()->AddNew("Trial");
  // Without a password the property is not touched at all. Otherwise the change is made under a
  // sync writer and takes effect with CommitWrite; the inner scope ends the writer before the
  // project is closed below.
  if (!password.isEmpty()) {
    const Qel::CPtr<FormsController::IProjectProperties> properties = workspace->GetProjectProperties();
    FormsController::CSyncWriter writer(properties.Get());
    properties->SetPassword(password);
    writer.CommitWrite();
  }
  // The path is read while the project is still open, because the workspace is reached through it.
  // After Close the file is free for the program under test to open.
  const QString path = workspace->GetPath();
  project->Close();
  return path;
}

// Looks the frame up anew at each call, as switching the work area replaces the window. It gives
// null when the window in the work area is not an IWorkAreaFrame, which is how a test recognises
// the plain work area.
IWorkAreaFrame* ShownFrame() { return GetWorkAreaFrame(GetMainFrame().GetWorkAreaWindow()); }

// Work and test batches are two lists and may share a name, as "February" does, so the caller has
// to say which list is meant. It needs an open project and gives null when no name matches. Tests
// compare the result by pointer with the batch shown, which relies on the list giving the same
// object for a batch at each call.
Qel::CPtr<FormsController::IBatch> FindBatch(bool test, const QString& name) {
  FormsController::IProject* workspace = GetCurrentProject()->GetWorkspace();
  const auto batches = test ? workspace->GetTestBatches() : workspace->GetBatches();
  for (int i = 0; i < batches->GetCount(); i++) {
    if (batches->GetAt(i)->GetName() == Qel::CUnicodeString(name)) return batches->GetAt(i);
  }
  return nullptr;
}

// Every command id of the current menu bar.
QList<Wex::UINT> MenuCommands(CMainFrame& frame) {
  // Walks the submenus to the bottom and collects the commands in menu order. An entry that opens
  // a submenu adds no id of its own, and greyed commands are listed like the others: this tells
  // what is in the menu, not what can be chosen.
  QList<Wex::UINT> ids;
  // The function is held in a std::function that the lambda captures by reference, since a lambda
  // has no name by which it could call itself.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->menu())
        walk(action->menu());
      else if (!action->isSeparator())
        ids << Wex::GetActionCommand(action);
    }
  };
  for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->actions()) {
    if (action->menu()) walk(action->menu());
  }
  return ids;
}

// Asks the frame's command routing for the state of a command, without needing a menu item that
// carries it. Tests use it before sending WM_COMMAND and to learn what a station offers.
bool Enabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

}  // namespace

// Goes through the ways an opening can end: the same project named in another way, a path that
// cannot be opened, a work area that will not close, and a real change of project. They run in one
// program, so each starts from what the one before left open.
TEST(MainFrameProject, OpeningByPathActivatesTheOpenProjectOrReplacesItOnlyWhenItCloses) {
  UseFreshSettings();
  CExplorerMakers makers;
  const QString claims = MakeProject("Claims");
  const QString invoices = MakeProject("Invoices");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(claims));
    // Kept to compare identity: the same pointer afterwards means that the project was brought to
    // the front and not closed and opened again.
    CProject* open = GetCurrentProject();
    // Without a last batch the project shows its batch list.
    ASSERT_NE(ShownFrame(), nullptr);
    EXPECT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batches);
    Wex::CWindow* shown = frame.GetWorkAreaWindow();

    struct CCase {
      const char* name;
      QString path;
      bool sameProject;
    };
    const CCase cases[] = {
        {"the file itself", claims, true},
        {"its folder", QFileInfo(claims).absolutePath(), true},
        {"its folder with a trailing slash", QFileInfo(claims).absolutePath() + "/", true},
        // Another letter case is another file here.
        {"the file in other letters", QFileInfo(claims).absolutePath() + "/CLAIMS.qvproj", false},
    };
    for (const CCase& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.sameProject) {
        EXPECT_TRUE(frame.OpenProjectByPath(c.path));
        EXPECT_EQ(GetCurrentProject(), open);
        // The window pointer must be the same as well. A batch list built anew would have the
        // right kind, and so would slip through a check of the kind alone.
        EXPECT_EQ(frame.GetWorkAreaWindow(), shown);
      } else {
        QvTest::CScriptedMessages messages;
        // The two ways of failing differ: a path that cannot be opened throws, while a work area
        // that refuses to close, further down, makes the call return false.
        EXPECT_THROW(frame.OpenProjectByPath(c.path), Qel::CException);
        // A failed opening leaves the project that was open open, with its work area.
        EXPECT_EQ(GetCurrentProject(), open);
        EXPECT_TRUE(open->IsOpen());
        ASSERT_NE(ShownFrame(), nullptr);
        EXPECT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batches);
        // After a failed opening only the kind of the work area is demanded, not the same window,
        // so the pointer is taken again for cases that may follow.
        shown = frame.GetWorkAreaWindow();
      }
    }

    // A work area that refuses to close keeps the project.
    bool refuse = true;
    // The frame reads the test's flag through a pointer, so the test can change its answer while
    // the window is up. It deletes itself when its window is destroyed, so nobody else may own it
    // from then on.
    struct CStubborn : Wex::CFrameWindow {
      explicit CStubborn(bool* r) : refuse(r) { SetDeleteOnDestroy(true); }
      bool CanClose() override { return !*refuse; }
      bool* refuse;
    };
    // Answers that it is not shown in the current window, so that SetWorkArea has a reason to
    // switch. The frame is made in two steps: CreateFrameObject fills the pointer that
    // CreateFrameWindow then uses, so the second must not be called without the first.
    struct CStubbornCtrl : IMainFrameWorkAreaCtrl {
      bool* refuse;
      std::unique_ptr<CStubborn> frame;
      bool IsShownIn(Wex::CWindow*) override { return false; }
      bool CreateFrameObject() override {
        frame = std::make_unique<CStubborn>(refuse);
        return true;
      }
      Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override {
        frame->Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
        // Ownership ends here: the created window deletes itself, and a unique_ptr that still held
        // it would delete it a second time.
        return frame.release();
      }
    } stubborn;
    stubborn.refuse = &refuse;
    ASSERT_TRUE(frame.SetWorkArea(&stubborn));
    EXPECT_FALSE(frame.OpenProjectByPath(invoices));
    EXPECT_EQ(GetCurrentProject(), open);
    EXPECT_TRUE(open->IsOpen());
    // Only the flag changes between the two attempts with the same path, so the earlier refusal is
    // shown to have come from CanClose and not from the project file.
    refuse = false;
    EXPECT_TRUE(frame.OpenProjectByPath(invoices));
    EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetName(), Qel::CUnicodeString("Invoices"));
    // The default given here is 0, so reading 40030 shows that a value was really stored and not
    // that the default came back.
    EXPECT_EQ(Qel::CSetup<int>(CMainFrame::SARGOpenSection, "SARGOpen", 0).Get(), 40030);
  }));
  // This stands outside the callback: a failed ASSERT in there leaves only the lambda, so the
  // settings file is still put back for the next test.
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, ARefusedOpenFromTheMenuLeavesTheOpenProjectAndItsBatchAsTheyWere) {
  UseFreshSettings();
  CExplorerMakers makers;
  const QString claims = MakeProject("Claims");
  // What a user may pick in the open dialog that is no project of this program.
  const QString folder = QvTest::NewTempDir();
  struct CCase {
    const char* name;
    QByteArray content;
  };
  // The length 16 is given explicitly, because a literal without it would end at its zero byte: 15
  // characters and that byte make 16. With 4080 zero bytes after it the file is 4096 bytes long,
  // so it starts like a database but holds no project.
  const CCase cases[] = {
      {"a text file named as a project", "Claims of March, to be typed in\n"},
      {"an empty file", ""},
      {"a database of another program", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')},
  };
  const Wex::UINT openProject = 40016;  // Project > Open
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(claims));
    // A batch is opened on purpose. The batch list is what a project shows by default, so if it
    // were up beforehand, a project that had been closed and opened again would look the same as
    // one left alone.
    frame.OpenBatch(FindBatch(false, "February").Get());
    CProject* open = GetCurrentProject();
    ASSERT_NE(ShownFrame(), nullptr);
    ASSERT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batch);
    int index = 0;
    for (const CCase& c : cases) {
      SCOPED_TRACE(c.name);
      const QString path = QDir(folder).filePath(QString("Refused%1.qvproj").arg(index++));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
      file.close();
      // The open dialog gets the file as a person picks it.
      int picked = 0;
      // The open dialog runs its own event loop inside ChooseFromMenuBar, so only a timer can
      // answer it. Ticks that come before the dialog is up, or while another modal window is
      // active, do nothing.
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setDirectory(folder);
        dialog->selectFile(QFileInfo(path).fileName());
        ++picked;
        // QFileDialog declares accept as protected, while it is public in QDialog. The call is
        // virtual, so through the base class it still runs the file dialog's own version with its
        // checks of the chosen name.
        static_cast<QDialog*>(dialog)->accept();
      });
      answer.start(5);
      QvTest::CScriptedMessages messages;
      ASSERT_TRUE(MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), openProject));
      answer.stop();
      // Exactly one answer means that the dialog came up and took the file at the first attempt; a
      // dialog that stayed open would have been answered again at the next tick.
      EXPECT_EQ(picked, 1);
      // The refusal is said once, and the project and the batch it showed are there as they were.
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(GetCurrentProject(), open);
      EXPECT_TRUE(open->IsOpen());
      ASSERT_NE(ShownFrame(), nullptr);
      EXPECT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batch);
      auto* batch = dynamic_cast<FormsController::IBatch*>(ShownFrame()->GetWorkAreaObject());
      ASSERT_NE(batch, nullptr);
      // The batch is compared by name, while the project above is compared by pointer: the work
      // area may have been built again, as long as it shows the same batch.
      EXPECT_EQ(batch->GetName(), Qel::CUnicodeString("February"));
    }
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, StartUpOpensTheStartProjectAndItsBatch) {
  const QString project = MakeProject("Claims");
  struct CCase {
    const char* name;
    QString batch;
    // The batch expected in the work area; empty: the batch list.
    QString opened;
    bool test;
  };
  const CCase cases[] = {
      {"a work batch", "January", "January", false},
      {"a name both work and test batches have: the work batch", "February", "February", false},
      {"a test batch", "Trial", "Trial", true},
      {"a name no batch has: the project only", "March", "", false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    CExplorerMakers makers;
    CStart start;
    // The quotes enclose the whole project switch, so that a path with spaces stays one argument.
    // Both values go into one call of arg, which fills the places in one pass; with two calls, a
    // percent sign and digit in the path could be taken for a place.
    start.commandLine = QString("/Station:Admin \"/Project:%1\" /Batch:%2").arg(project, c.batch);
    QvTest::CScriptedMessages messages;
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      ASSERT_NE(GetCurrentProject(), nullptr);
      IWorkAreaFrame* shown = ShownFrame();
      ASSERT_NE(shown, nullptr);
      if (QString(c.opened).isEmpty()) {
        EXPECT_EQ(shown->GetWorkAreaKind(), WAK_Batches);
      } else {
        ASSERT_EQ(shown->GetWorkAreaKind(), WAK_Batch);
        // The name cannot tell the work batch "February" from the test batch of that name, so the
        // objects are compared. The flag of the case says from which list the expected one comes.
        EXPECT_EQ(shown->GetWorkAreaObject(), FindBatch(c.test, c.opened).Get());
        EXPECT_EQ(GetCurrentProject()->GetCurrentBatch(), FindBatch(c.test, c.opened).Get());
      }
    }));
    // The messages are scripted before RunApp, so those of the start-up are caught too. A batch
    // name that nothing matches is passed over in silence: the case "March" also expects no
    // message.
    EXPECT_TRUE(messages.Records().empty());
    Qel::SetUserSettingsFile({});
  }
}

// A station locked on its start project (ProhibitChangePath with a start project, in the user's settings or the
// machine's) opens no other, whichever way it is asked: a project file opened by its type starts the program with that
// file as its start project, which is refused with a word while the locked project opens on its batch; the recent
// list and opening by path are refused alike, and the locked project still comes to the front. The machine's lock
// holds over the user's own settings. The Administrator's station, which sets projects up, is not locked.
TEST(MainFrameProject, AStationLockedOnItsProjectOpensNoOtherWhicheverWayItIsAsked) {
  const QString claims = MakeProject("Claims");
  const QString invoices = MakeProject("Invoices");
  struct CCase {
    const char* name;
    bool machine;  // the lock in the machine's settings, the user's own unlocked and naming the other project
    const char* station;
    bool locked;
  };
  const CCase cases[] = {
      {"the user's lock", false, "Operator", true},
      {"the machine's lock over the user's settings", true, "Operator", true},
      {"the Administrator's station", false, "Admin", false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString userFile = UseFreshSettings();
    const QString machineFile = QvTest::NewTempDir() + "/machine.ini";
    // The machine's file is redirected in every case, also where nothing is written to it, so that
    // the settings of the computer that runs the tests have no part in the result.
    Qel::SetMachineSettingsFile(machineFile);
    {
      // The inner scope matters: QSettings may hold its values back until it is destroyed, and the
      // program must find them in the file when it starts.
      QSettings lock(c.machine ? machineFile : userFile, QSettings::IniFormat);
      lock.setValue("Shell/StartUp/ProhibitChangePath", "1");
      lock.setValue("Shell/StartUp/Project", claims);
      lock.setValue("Shell/StartUp/Batch", "January");
      // The user's file contradicts the machine's on both points, the lock and the project. If it
      // were heard, "Invoices" would open, so opening "Claims" proves which one wins.
      if (c.machine) {
        QSettings user(userFile, QSettings::IniFormat);
        user.setValue("Shell/StartUp/ProhibitChangePath", "0");
        user.setValue("Shell/StartUp/Project", invoices);
      }
    }
    CExplorerMakers makers;
    CStart start;
    // As the desktop starts it for a project file opened by its type.
    start.commandLine = QString("/Station:%1 \"/Project:%2\"").arg(c.station, invoices);
    QvTest::CScriptedMessages messages;
    EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
      ASSERT_NE(GetCurrentProject(), nullptr);
      CMainFrame& frame = GetMainFrame();
      if (!c.locked) {
        EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetName(), Qel::CUnicodeString("Invoices"));
        EXPECT_TRUE(messages.Records().empty());
        // Leaves only the callback; the two settings files are still put back after RunApp.
        return;
      }
      EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetName(), Qel::CUnicodeString("Claims"));
      ASSERT_NE(ShownFrame(), nullptr);
      ASSERT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batch);
      EXPECT_EQ(ShownFrame()->GetWorkAreaObject(), FindBatch(false, "January").Get());
      CProject* open = GetCurrentProject();
      // From the recent list, and by its path.
      app.AddToRecentFiles(invoices);
      frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT);
      EXPECT_FALSE(frame.OpenProjectByPath(invoices));
      EXPECT_FALSE(frame.OpenProjectByPath(QFileInfo(invoices).absolutePath()));
      // One message comes from the start-up, which was given the other project, one from the
      // recent list and two from the openings by path, the file and its folder: 1 + 1 + 2 = 4.
      ASSERT_EQ(messages.Records().size(), 4u);
      for (const auto& record : messages.Records()) {
        EXPECT_TRUE(record.text.Q().contains(claims)) << record.text.Q().toStdString();
        EXPECT_TRUE(record.text.Q().contains(QFileInfo(invoices).absolutePath())) << record.text.Q().toStdString();
      }
      // Nor is a new project made.
      const QString fresh = QvTest::NewTempDir();
      frame.CreateNewProject(fresh, "Fresh");
      ASSERT_EQ(messages.Records().size(), 5u);
      // CreateNewProject is not asked for a result here. That it did nothing is seen from the
      // fifth message and from the folder, which must still be empty.
      EXPECT_TRUE(QDir(fresh).isEmpty());
      // The five refusals are cleared away, so that the check at the end sees only what opening
      // the locked project itself might say.
      messages.Handler().Clear();
      EXPECT_EQ(GetCurrentProject(), open);
      EXPECT_TRUE(open->IsOpen());
      EXPECT_EQ(ShownFrame()->GetWorkAreaObject(), FindBatch(false, "January").Get());
      EXPECT_TRUE(frame.OpenProjectByPath(claims));
      EXPECT_EQ(GetCurrentProject(), open);
      EXPECT_TRUE(messages.Records().empty());
    }));
    Qel::SetMachineSettingsFile({});
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, WithoutAStartProjectTheStartDialogChoosesWhatOpens) {
  const QString project = MakeProject("Claims");
  struct CCase {
    const char* name;
    bool showStartupDialog;
    int choice;
    // The project open afterwards ("" none).
    QString expected;
  };
  const CCase cases[] = {
      {"the start dialog turned off", false, CStartWorkingChoice::RecentProject, ""},
      {"closed without a choice", true, CStartWorkingChoice::None, ""},
      {"a recent project", true, CStartWorkingChoice::RecentProject, "Claims"},
      {"a server project, whose dialogs decline", true, CStartWorkingChoice::ServerProject, ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    // The user turned the start dialog on or off in an earlier run.
    CStart earlier;
    earlier.commandLine = "/Station:Admin";
    // The flag is set in a run of its own, because the second run has to read it from the stored
    // settings. No fresh settings file may be taken between the two runs, or the flag would be
    // lost.
    EXPECT_TRUE(
        RunApp(earlier, [&](CLumoApp&) { GetShellSettings().m_dialogFlags.ShowStartupDialog = c.showStartupDialog; }));
    // The services are set only after the earlier run, so the counters below count what the second
    // start-up asks and nothing of the first.
    CServicesReset reset;
    int shown = 0;
    int serverAsked = 0;
    // The service gives the project's path with each choice, so a path by itself must not open
    // anything: the case closed without a choice gets the path too and still expects no project.
    GetMainFrameServices().startDialog = [&](Wex::CWindow* parent) {
      shown++;
      EXPECT_EQ(parent, &GetMainFrame());
      return CStartWorkingChoice{c.choice, project};
    };
    GetMainFrameServices().serverAddress = [&](Wex::CWindow*, const Qel::CUnicodeString&) {
      serverAsked++;
      return Qel::CUnicodeString();
    };
    GetMainFrameServices().serverProjects = [](Wex::CWindow*, const Qel::CUnicodeString&) {
      return Qel::CUnicodeString();
    };
    CStart start;
    start.commandLine = "/Station:Admin";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      // With the dialog turned off the service is not called at all, although its answer would
      // have been a recent project. The count tells this apart from a dialog that was shown and
      // whose answer was dropped.
      EXPECT_EQ(shown, c.showStartupDialog ? 1 : 0);
      EXPECT_EQ(serverAsked, c.choice == CStartWorkingChoice::ServerProject ? 1 : 0);
      if (QString(c.expected).isEmpty()) {
        EXPECT_EQ(GetCurrentProject(), nullptr);
        // Without a project there is still a window in the work area, so code that uses the window
        // must not take it as a sign that a project is open.
        EXPECT_NE(GetMainFrame().GetWorkAreaWindow(), nullptr);
      } else {
        ASSERT_NE(GetCurrentProject(), nullptr);
        EXPECT_EQ(GetCurrentProject()->GetWorkspace()->GetName(), Qel::CUnicodeString(c.expected));
      }
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, TheLastBatchAndTheTestBatchListComeBackWithTheProject) {
  const QString project = MakeProject("Claims");
  struct CCase {
    const char* name;
    const char* station;
    // What the user leaves shown: a batch (work or test) or the batch list (test or not).
    QString batch;
    bool test;
    // What the next opening shows.
    TWorkAreaKind expectedKind;
    bool expectedTest;
  };
  // Both sides of each rule are here. "Trial" comes back as a batch on the Admin station, while on
  // the Operator station the same steps end in the list of work batches. The test batch list
  // likewise survives on Setup and not on Operator.
  const CCase cases[] = {
      {"a work batch on the administrator station", "Admin", "January", false, WAK_Batch, false},
      {"a test batch on the administrator station", "Admin", "Trial", true, WAK_Batch, true},
      {"a test batch on the operator station is not reopened", "Operator", "Trial", true, WAK_Batches, false},
      {"a work batch on the operator station", "Operator", "February", false, WAK_Batch, false},
      {"the test batch list on the set-up station", "Setup", "", true, WAK_Batches, true},
      {"the test batch list on the operator station is not kept", "Operator", "", true, WAK_Batches, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    CExplorerMakers makers;
    CStart start;
    start.commandLine = QString("/Station:%1").arg(c.station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      ASSERT_TRUE(frame.OpenProjectByPath(project));
      if (!c.batch.isEmpty())
        frame.OpenBatch(FindBatch(c.test, c.batch).Get());
      else
        frame.ShowBatchListWorkArea(c.test);
      // What was shown has to be noted by the time the project is closed; the second opening, in
      // the same run, then reads it back. A close that is refused would make the rest of the test
      // meaningless, so it ends here.
      ASSERT_TRUE(frame.CloseProject());
      EXPECT_EQ(GetCurrentProject(), nullptr);
      ASSERT_TRUE(frame.OpenProjectByPath(project));
      IWorkAreaFrame* shown = ShownFrame();
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->GetWorkAreaKind(), c.expectedKind);
      if (c.expectedKind == WAK_Batch) {
        // The batch is looked up again, because the objects of the first opening went with the
        // closed project and a pointer kept from then could not match.
        EXPECT_EQ(shown->GetWorkAreaObject(), FindBatch(c.test, c.batch).Get());
      } else {
        EXPECT_EQ(shown->ShowsTestBatches(), c.expectedTest);
      }
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, AnAbsentOrUnreadableLastBatchGivesTheBatchList) {
  const QString project = MakeProject("Claims");
  // The second value has an explicit length of 9: two control bytes and the seven letters of
  // "garbage". The letter g is no hex digit, so it ends the escape before it.
  for (const QByteArray& stored : {QByteArray(), QByteArray("\x01\x02garbage", 9)}) {
    SCOPED_TRACE(stored.size());
    UseFreshSettings();
    CExplorerMakers makers;
    CStart start;
    start.commandLine = "/Station:Admin";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      Qel::CRegistryKey key;
      ASSERT_TRUE(key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\WorkSettings\\", true));
      // The value is stored under the project's name and has to be there before the project is
      // opened, as the opening is what reads it.
      key.SetBinaryValue("Claims", stored);
      CMainFrame& frame = GetMainFrame();
      ASSERT_TRUE(frame.OpenProjectByPath(project));
      ASSERT_NE(ShownFrame(), nullptr);
      EXPECT_EQ(ShownFrame()->GetWorkAreaKind(), WAK_Batches);
      EXPECT_FALSE(ShownFrame()->ShowsTestBatches());
    }));
    Qel::SetUserSettingsFile({});
  }
}

// The steps run in one program, each from the state the last one left, so their order is part of
// the test. A step put between two others needs its expected stage worked out from its neighbours.
TEST(MainFrameProject, WorkAreaBookkeepingOfQueuesBatchListsAndRoles) {
  UseFreshSettings();
  CExplorerMakers makers;
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    struct CStep {
      const char* name;
      std::function<bool()> act;
      // When false, the action must return false and leave the window as it was. When true, the
      // return value is not looked at, only the stage and the kind afterwards.
      bool switched;
      int queueStage;
      TWorkAreaKind kind;
    };
    // Stage 5 is set by the first step and survives the refused request for 7 and the batch list
    // commands; the list of all queues sets it to -1, which means no queue. The step that repeats
    // a batch list command turns its result into false by hand, because the command's answer does
    // not say whether anything was switched, so there the window pointer decides.
    const CStep steps[] = {
        {"one queue remembers its stage", [&] { return frame.ShowQueueWorkArea(5); }, true, 5, WAK_Queue},
        {"another queue while one is shown changes nothing", [&] { return frame.ShowQueueWorkArea(7); }, false, 5,
         WAK_Queue},
        {"the batch list command keeps the queue", [&] { return frame.OnShowBatchList(40764); }, true, 5, WAK_Batches},
        {"the same batch list again changes nothing", [&] { return frame.OnShowBatchList(40764) && false; }, false, 5,
         WAK_Batches},
        {"the test batch list command keeps it too", [&] { return frame.OnShowBatchList(40850); }, true, 5,
         WAK_Batches},
        {"the queues forget it", [&] { return frame.ShowQueuesWorkArea(); }, true, -1, WAK_Queues},
        {"the queues again change nothing", [&] { return frame.ShowQueuesWorkArea(); }, false, -1, WAK_Queues},
        {"a queue, then", [&] { return frame.ShowQueueWorkArea(3); }, true, 3, WAK_Queue},
        {"the batch list shown by the program forgets it",
         [&] {
           frame.ShowBatchListWorkArea(false);
           return true;
         },
         true, -1, WAK_Batches},
        {"a queue, then a batch",
         [&] {
           // The stage is 4 after this call and -1 after the next. Without the queue in between
           // the stage would be -1 from the step before, and the check would prove nothing.
           frame.ShowQueueWorkArea(4);
           frame.OpenBatch(FindBatch(false, "January").Get());
           return true;
         },
         true, -1, WAK_Batch},
    };
    for (const CStep& step : steps) {
      SCOPED_TRACE(step.name);
      Wex::CWindow* before = frame.GetWorkAreaWindow();
      const bool result = step.act();
      if (!step.switched) {
        EXPECT_FALSE(result);
        EXPECT_EQ(frame.GetWorkAreaWindow(), before);
      }
      EXPECT_EQ(frame.GetQueueStage(), step.queueStage);
      ASSERT_NE(ShownFrame(), nullptr);
      EXPECT_EQ(ShownFrame()->GetWorkAreaKind(), step.kind);
    }
    // The batch shown is the project's current batch; opening it again changes nothing.
    Wex::CWindow* batchWindow = frame.GetWorkAreaWindow();
    frame.OpenBatch(FindBatch(false, "January").Get());
    EXPECT_EQ(frame.GetWorkAreaWindow(), batchWindow);
    EXPECT_EQ(GetCurrentProject()->GetCurrentBatch(), FindBatch(false, "January").Get());
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, TheValidatorsSendCommandsFollowTheRoleAndTheWorkArea) {
  struct CCase {
    int role;
    QList<Wex::UINT> presentAfterQueues;
    QList<Wex::UINT> absentAfterQueues;
  };
  // Commands 41113 and 40993 exclude each other: the senior corrector gets the first, the other
  // two roles the second. Command 41123 is expected for none of them while the queues are shown.
  const CCase cases[] = {
      {UR_SeniorCorrector, {41113}, {40993, 41123}},
      {UR_Corrector, {40993}, {41113, 41123}},
      {UR_Verifier, {40993}, {41113, 41123}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.role);
    UseFreshSettings();
    CExplorerMakers makers;
    CStart start;
    start.commandLine = "/Station:Validator";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
      CMainFrame& frame = GetMainFrame();
      // The role is set before the queues are asked for, since the menu is read after that switch
      // and has to reflect both the role and the work area.
      app.SetUserRole(c.role);
      ASSERT_TRUE(frame.ShowQueuesWorkArea());
      EXPECT_EQ(frame.GetHeldTask(), nullptr);
      const QList<Wex::UINT> ids = MenuCommands(frame);
      for (Wex::UINT id : c.presentAfterQueues) EXPECT_TRUE(ids.contains(id)) << id;
      for (Wex::UINT id : c.absentAfterQueues) EXPECT_FALSE(ids.contains(id)) << id;
      // Asking for the queues again changes neither the work area nor the commands.
      EXPECT_FALSE(frame.ShowQueuesWorkArea());
      // The lists are compared whole and in order, so a command added twice by the repeated
      // request would be noticed as well as one that went away.
      EXPECT_EQ(MenuCommands(frame), ids);
    }));
    Qel::SetUserSettingsFile({});
  }
}

// No makers are registered here, unlike in the tests around it: the point is what the program does
// with its own explorers when there is no server behind the project.
TEST(MainFrameProject, AProjectFileShowsThePlainWorkAreaInPlaceOfTheQueuesWithTheSameBookkeeping) {
  UseFreshSettings();
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    // The program's own queue explorers, which need a server's task service; a project file has none.
    ASSERT_TRUE(HasWorkAreaFrameMaker(WAK_Queues));
    ASSERT_TRUE(HasWorkAreaFrameMaker(WAK_Queue));
    app.SetUserRole(UR_Corrector);
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    EXPECT_NE(frame.GetWorkAreaWindow(), nullptr);
    // A window without a frame interface is the plain work area. IsQueuesWorkArea must still say
    // yes, so that flag follows the bookkeeping and cannot be worked out from the window shown.
    EXPECT_EQ(ShownFrame(), nullptr);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
    EXPECT_TRUE(MenuCommands(frame).contains(40993));
    // A queue asked for goes back to the queues.
    EXPECT_TRUE(frame.ShowQueueWorkArea(5));
    // The stage 5 that was asked for is not kept: with the queues in place of the single queue it
    // is back at -1.
    EXPECT_EQ(frame.GetQueueStage(), -1);
    EXPECT_TRUE(frame.IsQueuesWorkArea());
    EXPECT_EQ(ShownFrame(), nullptr);
    EXPECT_EQ(frame.GetHeldTask(), nullptr);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, ServerRoleChoiceOfTheValidator) {
  const Qel::CUnicodeString address = "postgresql://capture.example/claims/Claims";
  struct CCase {
    const char* name;
    // The server's entries: address and the user's role codes there.
    std::vector<CMainFrameServices::CServerProjectRoles> entries;
    // The entry the dialog selects (-1: no dialog expected).
    int dialogPick;
    bool result;
    int role;
    const char* message;
  };
  // Role code 10 leads to a choice of three, and row 1, counted from zero, is the corrector. Codes
  // 2 and 3 each leave one role, which is set without a dialog. Code 5 leaves none, and its
  // message differs from the one for a server that does not list the project.
  const CCase cases[] = {
      {"role 10 offers all three", {{address, {10}}}, 1, true, UR_Corrector, nullptr},
      {"a verifier only is set at once", {{address, {2}}}, -1, true, UR_Verifier, nullptr},
      {"an address in other letters matches",
       {{"POSTGRESQL://Capture.Example/claims/Claims", {3}}},
       -1,
       true,
       UR_Corrector,
       nullptr},
      {"a role this station cannot take is refused with the reason",
       {{address, {5}}},
       -1,
       false,
       -1,
       "MSG_SH_NO_ROLE_IN_SERVER_PROJECT"},
      {"a server without the project says so",
       {{"postgresql://capture.example/claims/Other", {10}}},
       -1,
       false,
       -1,
       "MSG_SH_ERROR_OPEN_PROJECT_NO_PROJECT"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    CServicesReset reset;
    GetMainFrameServices().serverProjectRoles = [&](FormsController::IServerConnection*) { return c.entries; };
    CStart start;
    start.commandLine = "/Station:Validator";
    EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
      // The role starts at -1, so a role found afterwards was set by ChooseServerRole and is not
      // left from the start-up.
      app.SetUserRole(-1);
      QvTest::CScriptedMessages messages;
      CDialogScript script;
      QStringList offered;
      if (c.dialogPick >= 0) {
        script.Then([&](Wex::CDialog& dialog) {
          auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectRoleDialog::IDC_ROLE_LIST));
          ASSERT_NE(list, nullptr);
          for (int i = 0; i < list->count(); i++) offered << list->item(i)->text();
          list->setCurrentRow(c.dialogPick);
          dialog.OnOK();
        });
      }
      EXPECT_EQ(GetMainFrame().ChooseServerRole(address), c.result);
      EXPECT_EQ(script.answered, c.dialogPick >= 0 ? 1 : 0);
      if (c.dialogPick >= 0) {
        // The order is checked along with the texts, because the test picks by row: if the entries
        // changed places, row 1 would give another role.
        EXPECT_EQ(offered, QStringList({Qel::GetMessageText("MSG_SH_SENIOR_CORRECTOR_ROLE").Q(),
                                        Qel::GetMessageText("MSG_SH_CORRECTOR_ROLE").Q(),
                                        Qel::GetMessageText("MSG_SH_VERIFICATOR_ROLE").Q()}));
      }
      // The role is compared only after a success; the -1 in the refused cases is not checked.
      if (c.result) {
        EXPECT_EQ(app.GetUserRole(), c.role);
      }
      if (c.message) {
        ASSERT_EQ(messages.Records().size(), 1u);
        EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText(c.message));
      } else {
        EXPECT_TRUE(messages.Records().empty());
      }
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, SelectRoleDialogStartsFromTheLastRoleTheUserMayStillTake) {
  struct CCase {
    const char* name;
    std::vector<int> roles;
    int lastSelected;
    int expectedSelected;
  };
  const CCase cases[] = {
      {"the last role, allowed", {UR_SeniorCorrector, UR_Corrector, UR_Verifier}, UR_Verifier, UR_Verifier},
      {"the last role no longer allowed: the first entry",
       {UR_Corrector, UR_Verifier},
       UR_SeniorCorrector,
       UR_Corrector},
      {"no last role", {UR_Verifier}, -1, UR_Verifier},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    // The last role is put in the settings before the dialog is made, in a fresh file, so no
    // earlier choice can stand in it. The dialog runs here without the main frame.
    Qel::CSetup<int>("Shell\\Dialogs", "LastSelectedRole", -1).Set(c.lastSelected);
    CSelectRoleDialog dialog(c.roles);
    CDialogScript script;
    int selected = 0;
    int rows = 0;
    script.Then([&](Wex::CDialog& d) {
      auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(CSelectRoleDialog::IDC_ROLE_LIST));
      rows = list->count();
      // This is read before the list is touched, as the steps below clear the selection that the
      // dialog made. The 0 is what is noted when there is no current entry.
      selected = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : 0;
      // A double click beside the entries, with nothing selected, chooses nothing.
      list->clearSelection();
      list->setCurrentRow(-1);
      // The notification is sent to the dialog by hand, in the form in which a list box reports a
      // double click, with the control id and the code in one parameter.
      d.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CSelectRoleDialog::IDC_ROLE_LIST, Wex::LBN_DBLCLK),
                    Wex::LPARAM(list));
      EXPECT_TRUE(d.IsWindow());
      // The controls are brought up to date before the button is read, as its state follows the
      // selection that was just taken away.
      d.UpdateControls();
      EXPECT_FALSE(d.GetDlgItem(Qel::IDOK)->isEnabled());
      // The last row is chosen so that the result can differ from what was preselected. In the
      // second case the dialog starts on the corrector and must give back the verifier. The double
      // click also has to close the dialog, since nothing else here presses OK.
      list->setCurrentRow(rows - 1);
      d.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CSelectRoleDialog::IDC_ROLE_LIST, Wex::LBN_DBLCLK),
                    Wex::LPARAM(list));
    });
    EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
    EXPECT_EQ(rows, int(c.roles.size()));
    EXPECT_EQ(selected, c.expectedSelected);
    EXPECT_EQ(dialog.m_role, c.roles.back());
    // The choice is stored for the next time, so what the dialog gives back and what it remembers
    // have to agree.
    EXPECT_EQ(Qel::CSetup<int>("Shell\\Dialogs", "LastSelectedRole", -1).Get(), c.roles.back());
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, AProjectPasswordIsAskedOncePerOpeningOnTheStationsThatSetProjectsUp) {
  const QString locked = MakeProject("Locked", "s3cret");
  const QString open = MakeProject("Open");
  struct CCase {
    const char* name;
    const char* station;
    QString project;
    // The answers to the password dialogs of two guarded commands in a row.
    std::vector<QString> answers;
    int expectedDialogs;
    int expectedRuns;
    const char* message;
  };
  // Two commands are run in each case. A right password serves both: 1 dialog, 2 runs. Two that do
  // not match stop both: 2 dialogs, 0 runs, and "S3CRET" shows that letter case counts. A
  // cancelled dialog stops the first command only, and the second asks again: 2 dialogs, 1 run.
  const CCase cases[] = {
      {"right password, asked once", "Admin", locked, {"s3cret"}, 1, 2, nullptr},
      {"set-up station too", "Setup", locked, {"s3cret"}, 1, 2, nullptr},
      {"wrong password ends both commands, each asking",
       "Admin",
       locked,
       {"secret", "S3CRET"},
       2,
       0,
       "MSG_SH_WRONG_PROJECT_PASSWORD"},
      {"cancelled, then given", "Admin", locked, {"", "s3cret"}, 2, 1, nullptr},
      {"never on the operator station", "Operator", locked, {}, 0, 2, nullptr},
      {"never for a project without one", "Admin", open, {}, 0, 2, nullptr},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshSettings();
    CServicesReset reset;
    int runs = 0;
    // The service is reached only after the password check has let the command through, so
    // counting its calls counts the commands that really ran.
    GetMainFrameServices().batchTypes = [&](Wex::CWindow*, FormsController::IBatchTypes* types) {
      EXPECT_NE(types, nullptr);
      runs++;
    };
    CStart start;
    start.commandLine = QString("/Station:%1").arg(c.station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      ASSERT_TRUE(frame.OpenProjectByPath(c.project));
      QvTest::CScriptedMessages messages;
      CDialogScript script;
      // An empty answer in the table means that the dialog is cancelled, not that an empty
      // password is entered.
      for (const QString& answer : c.answers) script.Then(answer.isEmpty() ? Cancel() : Password(answer));
      // Two guarded commands in a row: the batch types where the station has them, else the check alone.
      for (int i = 0; i < 2; i++) {
        if (Enabled(frame, 40960)) {
          frame.SendMessage(Wex::WM_COMMAND, 40960);
          continue;
        }
        // Where the command is not enabled, the check is called directly. It throws a
        // CUserException when the password is not given, which passes over the count, so both
        // branches count in the same way.
        try {
          frame.EnsureProjectPasswordEntered();
          runs++;
        } catch (const Qel::CUserException&) {}
      }
      EXPECT_EQ(script.answered, c.expectedDialogs);
      EXPECT_EQ(runs, c.expectedRuns);
      if (c.message) {
        ASSERT_FALSE(messages.Records().empty());
        EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText(c.message));
      } else {
        EXPECT_TRUE(messages.Records().empty());
      }
      // The next opening asks again.
      if (c.expectedRuns == 2 && c.expectedDialogs == 1) {
        ASSERT_TRUE(frame.CloseProject());
        ASSERT_TRUE(frame.OpenProjectByPath(c.project));
        // Only the state is asked here. A guarded command would open a dialog, and with the script
        // used up nobody would answer it.
        EXPECT_TRUE(frame.IsProjectPasswordPending());
      }
    }));
    Qel::SetUserSettingsFile({});
  }
}

TEST(MainFrameProject, SettingAPasswordAsksTwiceUntilBothEntriesAgree) {
  UseFreshSettings();
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    const auto properties = GetCurrentProject()->GetWorkspace()->GetProjectProperties();
    EXPECT_FALSE(Enabled(frame, 40853));
    QvTest::CScriptedMessages messages;
    {
      // No old password is asked; two different entries ask both again; the second pair agrees.
      CDialogScript script;
      // The four answers are two pairs. "alpha" and "beta" differ, which gives the one message
      // checked below and a new round; "gamma" twice ends it. The script lives in its own block,
      // so its timer is gone before the next script starts and the two cannot compete for a
      // dialog.
      for (const char* answer : {"alpha", "beta", "gamma", "gamma"}) script.Then(Password(answer));
      frame.SendMessage(Wex::WM_COMMAND, 40852);
      EXPECT_EQ(script.answered, 4);
    }
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_WRONG_PROJECT_PASSWORD"));
    EXPECT_TRUE(properties->CheckPassword("gamma"));
    // Whoever has just set the password counts as having entered it, so the commands that follow
    // in this opening do not ask for it.
    EXPECT_FALSE(frame.IsProjectPasswordPending());
    {
      // Changing it asks for the old one first; cancelling the repeat leaves it as it was.
      CDialogScript script;
      script.Then(Password("gamma"));
      script.Then(Password("delta"));
      script.Then(Cancel());
      frame.SendMessage(Wex::WM_COMMAND, 40852);
      // Three dialogs: the old password, the new one, and the repeat that is cancelled. Since the
      // change is dropped as a whole, "gamma" must still be right below.
      EXPECT_EQ(script.answered, 3);
    }
    EXPECT_TRUE(properties->CheckPassword("gamma"));
    {
      // Removing it needs it.
      ASSERT_TRUE(Enabled(frame, 40853));
      CDialogScript script;
      script.Then(Password("gamma"));
      frame.SendMessage(Wex::WM_COMMAND, 40853);
      EXPECT_EQ(script.answered, 1);
    }
    EXPECT_FALSE(properties->HasPassword());
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, ASecondInstanceServesTheSameStationOnTheShownBatch) {
  UseFreshSettings();
  CExplorerMakers makers;
  // The quotes in the name are there for the arguments below. These are a list with one entry for
  // each switch, so the path goes in as it is and needs no quoting or escaping.
  const QString project = MakeProject("Claims \"2024\"");
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    EXPECT_TRUE(Enabled(frame, 40854));
    // From the batch list the batch switch is there with an empty value.
    EXPECT_EQ(frame.BuildNewInstanceArguments(),
              QStringList(
                  {"/Station:Operator", "/Project:" + GetCurrentProject()->GetWorkspace()->GetPath().Q(), "/Batch:"}));
    frame.OpenBatch(FindBatch(false, "February").Get());
    // Opening a batch changes only the last switch; the arguments are built from what is shown at
    // the moment of the call.
    EXPECT_EQ(frame.BuildNewInstanceArguments().last(), "/Batch:February");
  }));
  Qel::SetUserSettingsFile({});
}

// The program's own idle pass reaches the explorer in the work area: its view captions follow their views' texts
// without anything else asking them to.
TEST(MainFrameProject, TheProgramsIdlePassReachesTheWorkAreasExplorer) {
  UseFreshSettings();
  const QString project = MakeProject("Idle");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    frame.OpenBatch(FindBatch(false, "February").Get());
    Wex::CWindow* work = frame.GetWorkAreaWindow();
    ASSERT_NE(work, nullptr);
    // Collects the captions anew at each call, so no pointer from before the idle pass is used
    // after it. Headers with NoIdleRefresh are left out, as the idle pass is not meant to change
    // them.
    auto headers = [&] {
      std::vector<CMoveableViewHeader*> found;
      for (QWidget* widget : work->GetSafeHwnd()->findChildren<QWidget*>())
        if (auto* header = dynamic_cast<CMoveableViewHeader*>(Wex::CWindow::FromHandlePermanent(widget)))
          if (!(header->GetFlags() & CMoveableViewHeader::NoIdleRefresh)) found.push_back(header);
      return found;
    };
    ASSERT_FALSE(headers().empty()) << "the batch's explorer shows its views under captions";
    CMoveableViewHeader* header = headers().front();
    Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(header->GetViewWindow());
    ASSERT_NE(view, nullptr);
    // Only the view's own text is changed, and the caption is not told. If the caption shows it
    // after the next line, the idle pass carried it there.
    view->SetWindowText("Seen by the idle pass");
    Wex::RunIdleUpdate();
    QStringList captions;
    for (CMoveableViewHeader* shown : headers()) captions << shown->GetCaptionText();
    EXPECT_TRUE(captions.contains("Seen by the idle pass")) << captions.join(" | ").toStdString();
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, ARecentProjectLeavesTheListOnlyWhenItIsGone) {
  UseFreshSettings();
  const QString kept = MakeProject("Kept");
  const QString gone = MakeProject("Gone");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CFileList& list = app.GetRecentFiles();
    while (list.CountUsedEntries() > 0) list.RemoveFile(0);
    // The newest entry comes first, so adding the gone project before the kept one puts the kept
    // one at position 0 and the gone one at position 1.
    app.AddToRecentFiles(gone);
    app.AddToRecentFiles(kept);
    // The kept project cannot be opened for now: its file is there but cannot be read as a project (a copy still
    // on its way, a share that answers rubbish); the gone one was deleted.
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("half a copy");
    file.close();
    ASSERT_TRUE(QDir(QFileInfo(gone).absolutePath()).removeRecursively());
    QvTest::CScriptedMessages messages;
    CMainFrame& frame = GetMainFrame();
    // The list holds the newest first: 40279 is the kept project, 40280 the gone one.
    frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT + 1);
    // The later entry was opened first on purpose. When the gone project leaves position 1,
    // position 0 does not move, so this command still means the kept project.
    frame.SendMessage(Wex::WM_COMMAND, CLumoApp::ID_FIRST_RECENT);
    EXPECT_EQ(messages.Records().size(), 2u);
    ASSERT_EQ(list.CountUsedEntries(), 1);
    EXPECT_EQ(list.GetFileName(0).Q(), QFileInfo(kept).absoluteFilePath());
    EXPECT_EQ(GetCurrentProject(), nullptr);
  }));
  Qel::SetUserSettingsFile({});
}

namespace {

// Double-clicks the row of the batch (or of an object under it) in the project explorer's grid, as the mouse would.
void DoubleClickBatchRow(CProjectExplorerFrame& explorer, Qel::IObject* batch) {
  // A failed ASSERT leaves only this helper and not the test that called it; the caller then goes
  // on and fails when the expected work area does not come.
  CSuperGridView* grid = explorer.GetGrid();
  ASSERT_NE(grid, nullptr);
  CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), batch, true);
  ASSERT_NE(item, nullptr);
  const int row = grid->FindItemRow(item);
  ASSERT_GE(row, 0);
  Qel::CRect rect;
  ASSERT_TRUE(grid->GetItemRect(row, &rect, Wex::LVIR_LABEL));
  // The point lies 4 pixels inside the label's left edge and halfway down the row: a label from 20
  // to 40 is hit at 30. It is taken from the label because the test needs a click on the item
  // itself, not beside it.
  const Wex::LPARAM at = Wex::MAKELPARAM(unsigned(rect.left + 4), unsigned((rect.top + rect.bottom) / 2));
  // Windows reports a double click as four messages, where the second press is replaced by
  // WM_LBUTTONDBLCLK. The grid gets the same sequence, so the first press can select the row
  // before the double click opens it.
  grid->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, at);
  grid->SendMessage(Wex::WM_LBUTTONUP, 0, at);
  grid->SendMessage(Wex::WM_LBUTTONDBLCLK, Wex::MK_LBUTTON, at);
  grid->SendMessage(Wex::WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST(MainFrameProject, ADoubleClickOnABatchRowShowsTheBatchInTheBatchExplorer) {
  UseFreshSettings();
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    for (const bool test : {false, true}) {
      SCOPED_TRACE(test ? "a test batch" : "a work batch");
      frame.ShowBatchListWorkArea(test);
      auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
      ASSERT_NE(explorer, nullptr);
      // The batch is held for the whole pass, because the explorer that lists it is replaced
      // during the wait and the checks after it compare pointers. Both lists have a "February", so
      // a mix-up of the two would show.
      const Qel::CPtr<FormsController::IBatch> february = FindBatch(test, "February");
      DoubleClickBatchRow(*explorer, february.Get());
      // The explorer that was clicked goes away only after the click.
      ASSERT_TRUE(
          QvTest::WaitUntil([&] { return ShownFrame() && ShownFrame()->GetWorkAreaKind() == WAK_Batch; }, 5000));
      auto* shown = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->GetBatch(), february.Get());
      EXPECT_EQ(shown->IsTestBatchFrame(), test);
      EXPECT_EQ(GetCurrentProject()->GetCurrentBatch(), february.Get());
      // Which of the two views comes up is left open; the explorer only has to have one of them.
      EXPECT_TRUE(shown->GetGridView() || shown->GetThumbnailView());
    }
    ASSERT_TRUE(frame.CloseProject());
  }));
  Qel::SetUserSettingsFile({});
}

// A document's row under its batch in the project's list opens the batch and, in it, the document (it raised an
// internal error: only the batch's own explorer could open documents).
TEST(MainFrameProject, ADoubleClickOnADocumentRowOpensItsBatchAndTheDocument) {
  UseFreshSettings();
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    QvTest::CScriptedMessages messages;
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    const Qel::CPtr<FormsController::IBatch> february = FindBatch(false, "February");
    // The document is added before the batch list is shown, so that the grid built for the list
    // can already hold its row.
    const Qel::CPtr<FormsController::IDocument> form = february->GetDocuments()->AddNew("Form");
    frame.ShowBatchListWorkArea(false);
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    DoubleClickBatchRow(*explorer, form.Get());
    ASSERT_TRUE(QvTest::WaitUntil([&] { return ShownFrame() && ShownFrame()->GetWorkAreaKind() == WAK_Batch; }, 5000));
    auto* shown = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetBatch(), february.Get());
    EXPECT_EQ(shown->GetOpenDocument(), form.Get());
    // A message does not stop the test, but each one is reported with its text, which says more
    // than a count that is not zero.
    for (const auto& box : messages.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
    ASSERT_TRUE(frame.CloseProject());
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameProject, ARightClickOnABatchRowShowsTheBatchMenuWhoseCommandsReachTheExplorer) {
  UseFreshSettings();
  const QString project = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    ASSERT_TRUE(frame.OpenProjectByPath(project));
    frame.ShowBatchListWorkArea(false);
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    CSuperGridView* grid = explorer->GetGrid();
    ASSERT_NE(grid, nullptr);
    const Qel::CPtr<FormsController::IBatch> february = FindBatch(false, "February");
    CObjectItem* item =
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), february.Get(), true);
    ASSERT_NE(item, nullptr);
    const int row = grid->FindItemRow(item);
    ASSERT_GE(row, 0);
    // The selection is emptied first, so that the row found selected later was selected by the
    // right click.
    grid->ClearSelection();
    Qel::CRect label;
    ASSERT_TRUE(grid->GetItemRect(row, &label, Wex::LVIR_LABEL));
    QWidget* viewport = static_cast<QAbstractScrollArea*>(grid->GetSafeHwnd())->viewport();
    // The row's rectangle is in the coordinates of the grid's window, while Qt delivers the mouse
    // to the viewport inside it. Without the mapping, the click would be off by whatever lies
    // between the two, such as a header.
    const QPoint at = viewport->mapFrom(grid->GetSafeHwnd(), QPoint(label.left + 4, (label.top + label.bottom) / 2));

    // The menu as it opens: its texts, and whether the window's routing enabled each command.
    const QString properties = Qel::GetMessageText("MNU_PROPERTIES").Q();
    std::vector<std::pair<QString, bool>> shown;
    int opened = 0;
    // The driver takes the place of the menu's own loop: it gets the menu when it would open and
    // returns the entry to choose, or null for none. It captures locals of this test, so the
    // previous driver has to be put back before they go.
    const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
      ++opened;
      shown.clear();
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        shown.push_back({action->text(), action->isEnabled()});
        if (action->text() == properties) chosen = action;
      }
      return chosen;
    });
    // The mouse as the window system delivers it here: the press of the right button over the row, then the
    // context-menu request that goes with the press. The release goes to the menu that the request opened.
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // The simulated press does not bring a context-menu request with it, so the request is sent
    // separately, at the same point as the press.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    QCoreApplication::processEvents();
    Wex::SetPopupMenuDriver(previous);

    // The clicked row became the selection, and the batch menu opened once.
    Qel::CArray<CTreeItem*> selected;
    grid->GetSelectedItems(selected, false);
    ASSERT_EQ(selected.GetSize(), 1);
    EXPECT_EQ(selected[0], static_cast<CTreeItem*>(item));
    EXPECT_EQ(opened, 1);
    const auto entry = std::find_if(shown.begin(), shown.end(), [&](const auto& e) { return e.first == properties; });
    // The entry is looked for among the texts noted in the driver, as the menu itself may be gone
    // by now.
    ASSERT_NE(entry, shown.end()) << "the batch menu has no Properties";
    EXPECT_TRUE(entry->second);
    // Properties went through the main window to the explorer, which shows the batch's properties beside it.
    ASSERT_TRUE(explorer->IsPropertiesDialogVisible());
    EXPECT_TRUE(explorer->GetPropertiesDialog()->GetSafeHwnd()->windowTitle().contains("February"));
    // The view's own commands come the same way: select all from the main window selects every batch row.
    frame.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(0xE12A, 0), 0);
    EXPECT_EQ(grid->GetSelectedCount(), grid->GetItemCount());
    // The project has two work batches, January and February. Without this line an empty grid,
    // with 0 of 0 rows selected, would pass the check above.
    EXPECT_EQ(grid->GetItemCount(), 2);
    ASSERT_TRUE(frame.CloseProject());
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
