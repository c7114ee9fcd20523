// The main frame's command rules, its title and the work state it keeps at its end, and the program's message
// handler while the frame exists.

#include "AppTestSupport.h"
#include "Services/CommandHiding.h"
#include "Frame/MainFrame.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"
#include "WexCommonDialogs.h"
#include "WexStatusBar.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// A work area whose frame handles the project, batch and task commands, as the explorers will; the rules stay
// the main frame's.
class CCommandsFrame : public Wex::CFrameWindow, public IWorkAreaFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // The window deletes itself when destroyed. CCommandsWorkAreaCtrl relies on this, because it
  // gives up its own pointer once the window is created.
  explicit CCommandsFrame(TWorkAreaKind kind) : m_kind(kind) { SetDeleteOnDestroy(true); }
  // Does nothing, because the tests only read whether a command is enabled and never run it. It is
  // enough that the message map leads to a handler.
  void OnAnyCommand(Wex::UINT) {}
  TWorkAreaKind GetWorkAreaKind() const override { return m_kind; }
  Qel::IObject* GetWorkAreaObject() const override { return nullptr; }
  bool CreateWorkAreaWindow(Wex::CWindow*) override { return false; }

private:
  TWorkAreaKind m_kind;
};
// Both ends belong to a range, so 40960 to 40993 also covers 40977 and 40987, which the tests ask
// for.
WEX_MESSAGE_MAP(CCommandsFrame, Wex::CFrameWindow,
                {Wex::MapCommandRange(40734, 40734, &CCommandsFrame::OnAnyCommand),
                 Wex::MapCommandRange(40764, 40764, &CCommandsFrame::OnAnyCommand),
                 Wex::MapCommandRange(40850, 40854, &CCommandsFrame::OnAnyCommand),
                 Wex::MapCommandRange(40960, 40993, &CCommandsFrame::OnAnyCommand),
                 Wex::MapCommandRange(41113, 41113, &CCommandsFrame::OnAnyCommand)})

// kind: what the frame says it shows; WAK_Count for a frame that lists nothing.
class CCommandsWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  explicit CCommandsWorkAreaCtrl(TWorkAreaKind kind = WAK_Count) : m_kind(kind) {}
  // Frames are told apart by kind alone. A frame made for WAK_Count is therefore not taken for one
  // of a WAK_Batch control, and a null or foreign window gives false.
  bool IsShownIn(Wex::CWindow* current) override {
    auto* frame = dynamic_cast<CCommandsFrame*>(current);
    return frame && frame->GetWorkAreaKind() == m_kind;
  }
  bool CreateFrameObject() override {
    m_frame = std::make_unique<CCommandsFrame>(m_kind);
    return true;
  }
  // Needs CreateFrameObject first, since m_frame is used without a check. After release the window
  // owns itself and m_frame is empty, so showing the work area again takes a new frame object.
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override {
    m_frame->Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
    return m_frame.release();
  }

private:
  TWorkAreaKind m_kind;
  std::unique_ptr<CCommandsFrame> m_frame;
};

// Opening projects fills the recent-project list, which outlives a settings file within one process.
void ForgetRecentProjects(CLumoApp& app) {
  CFileList& list = app.GetRecentFiles();
  while (list.CountUsedEntries() > 0) list.RemoveFile(0);
  // Without saving, only the list in memory would be empty.
  list.Save();
}

// The enabled state of a command as its update handler leaves it.
bool Enabled(CMainFrame& frame, Wex::UINT id) {
  // A new CCmdUI for each question means that nothing is carried over, so a change of batch, role
  // or password shows at the next call.
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

// Makes a project in a new directory with one ordinary batch, "January", and one test batch,
// "Trial", then closes it and returns its path. The tests rely on each batch being the only one in
// its list, as they fetch it with GetAt(0).
QString MakeProject(const QString& name) {
  // The owner is declared before the project, so it outlives the project that was given its
  // address.
  struct CNoOwner : IProjectOwner {
    void ShowBatchListWorkArea(bool) override {}
  } owner;
  CShellSettings settings;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, 0);
  project->CreateNew(QvTest::NewTempDir(), name);
  project->GetWorkspace()->GetBatches()->AddNew("January");
  project->GetWorkspace()->GetTestBatches()->AddNew("Trial");
  // The path is read while the project is still open, because it comes from the workspace.
  const QString path = project->GetWorkspace()->GetPath();
  project->Close();
  return path;
}

// Passes the engine's requests on to the program's callback, noting the frame's status text as each wait begins.
class CWaitWatcher : public FormsController::IUICallback {
public:
  // The counted pointer in m_next keeps the program's callback alive while the watcher stands in
  // its place.
  explicit CWaitWatcher(FormsController::IUICallback* next) : m_next(next) {}
  int32_t IsSilent() override { return m_next->IsSilent(); }
  void BeginWaitCursor(const Qel::CUnicodeString& text) override {
    // The text is noted before the call is passed on, so it is what the user saw when the wait
    // began, not something the program's own handling put there.
    statusTexts.push_back(GetMainFrame().GetMessageText());
    m_next->BeginWaitCursor(text);
  }
  void EndWaitCursor() override { m_next->EndWaitCursor(); }
  bool IsPainting() override { return m_next->IsPainting(); }
  void RepaintWindows() override { m_next->RepaintWindows(); }
  Qel::CPtr<FormsController::ISimpleProgressDialog> CreateSimpleProgressDialog(
      const Qel::CUnicodeString& text) override {
    return m_next->CreateSimpleProgressDialog(text);
  }
  std::vector<Qel::CUnicodeString> statusTexts;

private:
  Qel::CPtr<FormsController::IUICallback> m_next;
};

}  // namespace

TEST(MainFrameRules, OpeningAProjectSaysSoWhileTheEngineWorks) {
  UseFreshSettings();
  const QString path = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    auto session = Qel::CreateObject<FormsController::IUserSession>("Pellomar7Controller.UserSession");
    // Kept so that the program's callback can be put back once the project is open.
    Qel::CPtr<FormsController::IUICallback> program(session->GetUICallback());
    ASSERT_TRUE(program);
    Qel::CPtr<CWaitWatcher> watcher(new CWaitWatcher(program.Get()));
    session->SetUICallback(watcher.Get());
    GetMainFrame().OpenProjectByPath(path);
    session->SetUICallback(program.Get());
    ASSERT_NE(GetCurrentProject(), nullptr);
    ASSERT_FALSE(watcher->statusTexts.empty());
    // The first entry belongs to the first wait, so the message must already be showing when the
    // engine starts its work, not just at some later point.
    EXPECT_EQ(watcher->statusTexts.front(), Qel::GetMessageText("ERR_SH_OPENING_PROJECT"));
    EXPECT_NE(GetMainFrame().GetMessageText(), Qel::GetMessageText("ERR_SH_OPENING_PROJECT"))
        << "the text outlived the opening";
    ForgetRecentProjects(app);
  }));
  Qel::SetUserSettingsFile({});
}

// What the status bar said of a run in one project (an export's outcome, as the explorers leave it there) is gone once
// another project opens, or the project closes: it told of work that is not in front of the user any more.
TEST(MainFrameRules, AnotherProjectOpensWithoutTheLastOnesStatusText) {
  UseFreshSettings();
  const QString first = MakeProject("Claims");
  const QString second = MakeProject("Invoices");
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    // The idle text is read from the frame instead of being written out here, so the test does not
    // depend on its wording.
    const Qel::CUnicodeString idle = frame.GetDefaultMessageText();
    const Qel::CUnicodeString exported("3 documents of \"March\" exported to /tmp/Export");
    frame.OpenProjectByPath(first);
    frame.SetMessageText(exported);
    ASSERT_EQ(frame.GetMessageText(), exported);
    // The second project is opened without closing the first, so this covers the direct change
    // from one to the other. Closing is tested separately below.
    ASSERT_TRUE(frame.OpenProjectByPath(second));
    EXPECT_EQ(frame.GetMessageText(), idle);
    Wex::CStatusBar* bar = frame.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // The frame's own text and the pane of the status bar are checked separately, because the pane
    // is what the user sees.
    EXPECT_EQ(bar->GetPaneText(bar->CommandToIndex(bar->GetMessagePaneId())), idle);
    frame.SetMessageText(exported);
    ASSERT_TRUE(frame.CloseProject());
    EXPECT_EQ(frame.GetMessageText(), idle);
    ForgetRecentProjects(app);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameRules, ProjectAndBatchCommandsFollowTheirRules) {
  UseFreshSettings();
  const QString path = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    // A second instance is the frame's own command; the definition list waits for its dialog.
    frame.OpenProjectByPath(path);
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_TRUE(Enabled(frame, 40854));
    EXPECT_FALSE(Enabled(frame, 40734));
    frame.CloseProject();

    CCommandsWorkAreaCtrl commands;
    ASSERT_TRUE(frame.SetWorkArea(&commands));
    // The work area has handlers for all these commands, so a disabled state here comes from the
    // frame's rules and not from a missing handler.
    for (Wex::UINT id : {40764u, 40850u, 40854u, 40852u, 40853u, 40734u, 40960u, 40977u, 40987u})
      EXPECT_FALSE(Enabled(frame, id)) << id << " without a project";

    frame.OpenProjectByPath(path);
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    // Set again after the opening, so the checks below meet a frame that handles the commands
    // whatever work area the project brought up.
    ASSERT_TRUE(frame.SetWorkArea(&commands));
    EXPECT_TRUE(Enabled(frame, 40854));
    // The expected value comes from the hiding rules: with its conditions met, a command is
    // enabled exactly when the station does not hide it.
    EXPECT_EQ(Enabled(frame, 40852), !IsShellCommandHidden(40852));
    EXPECT_FALSE(Enabled(frame, 40853)) << "the project has no password to remove";
    // A password is what the command for removing one was waiting for, so only the station's
    // hiding rules can still disable it.
    project->GetWorkspace()->GetProjectProperties()->SetPassword("secret");
    EXPECT_EQ(Enabled(frame, 40853), !IsShellCommandHidden(40853));
    // The lists are dialogs that are not part of the program yet.
    EXPECT_FALSE(Enabled(frame, 40734));
    EXPECT_FALSE(Enabled(frame, 40960));
    // Batch lists and queues need a work area that shows batches or queues.
    EXPECT_FALSE(Enabled(frame, 40764));
    EXPECT_FALSE(Enabled(frame, 40987));
    CCommandsWorkAreaCtrl batchArea(WAK_Batch);
    ASSERT_TRUE(frame.SetWorkArea(&batchArea));
    // By default the operator station shows 40764 and hides 40987, so the first is expected
    // enabled and the second, two lines down, disabled.
    EXPECT_EQ(Enabled(frame, 40764), !IsShellCommandHidden(40764));
    EXPECT_FALSE(Enabled(frame, 40850)) << "the test batches belong to the administrator and set-up stations";
    EXPECT_EQ(Enabled(frame, 40987), !IsShellCommandHidden(40987));
    // No task is held.
    EXPECT_FALSE(Enabled(frame, 40977));
    EXPECT_FALSE(Enabled(frame, 40993));
    // The automatic task-receive switch shows its state.
    Wex::CCmdUI autoReceive(2280);
    autoReceive.DoUpdate(&frame, true);
    EXPECT_EQ(autoReceive.GetCheck(), 1);
    // The batch shown when the window goes is kept as the project's work state, as the title test
    // below checks. Clearing it here leaves no batch to be kept.
    project->SetCurrentBatch(nullptr);
    ForgetRecentProjects(app);
  }));

  // The administrator sees the test batches once a batch is shown.
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    frame.OpenProjectByPath(path);
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    CCommandsWorkAreaCtrl commands(WAK_Batch);
    ASSERT_TRUE(frame.SetWorkArea(&commands));
    EXPECT_FALSE(Enabled(frame, 40854)) << "a new instance on a batch is the operator's";
    // The station and the work area are the same as before this line, so the current batch is what
    // makes the commands below available.
    project->SetCurrentBatch(project->GetWorkspace()->GetBatches()->GetAt(0).Get());
    EXPECT_EQ(Enabled(frame, 40850), !IsShellCommandHidden(40764));
    EXPECT_EQ(Enabled(frame, 40764), !IsShellCommandHidden(40764));
    project->SetCurrentBatch(nullptr);
    ForgetRecentProjects(app);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameRules, BatchListsNeedASeniorCorrectorOnTheValidatorAndAFreePath) {
  UseFreshSettings();
  const QString path = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Validator";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    frame.OpenProjectByPath(path);
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    CCommandsWorkAreaCtrl commands(WAK_Batch);
    ASSERT_TRUE(frame.SetWorkArea(&commands));
    // The batch is set before the roles are tried, so the role is the only thing that differs
    // between the two checks of 40764.
    project->SetCurrentBatch(project->GetWorkspace()->GetBatches()->GetAt(0).Get());
    app.SetUserRole(UR_Corrector);
    EXPECT_FALSE(Enabled(frame, 40764));
    // The role is changed in the middle of the run and has to count at the next update, without a
    // restart or a new work area.
    app.SetUserRole(UR_SeniorCorrector);
    EXPECT_EQ(Enabled(frame, 40764), !IsShellCommandHidden(40764));
    EXPECT_FALSE(Enabled(frame, 40850));
    project->SetCurrentBatch(nullptr);
  }));

  // An operator started on one batch that may not change its path stays on it.
  start.commandLine = QString("/Station:Operator /ProhibitChangePath /Project:\"%1\" /Batch:January").arg(path);
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    // Makes sure the batch on the command line was accepted as the start batch; otherwise the
    // check of 40764 below would be testing an ordinary operator run.
    ASSERT_FALSE(app.GetStartBatchName().IsEmpty());
    // The project was opened from the command line during start-up, so there is no
    // OpenProjectByPath in this run.
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    CCommandsWorkAreaCtrl commands(WAK_Batch);
    ASSERT_TRUE(frame.SetWorkArea(&commands));
    project->SetCurrentBatch(project->GetWorkspace()->GetBatches()->GetAt(0).Get());
    EXPECT_FALSE(Enabled(frame, 40764));
    // Staying on one batch does not stop the operator from starting another instance.
    EXPECT_EQ(Enabled(frame, 40854), true);
    project->SetCurrentBatch(nullptr);
    ForgetRecentProjects(app);
  }));
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameRules, TheTitleNamesTheShownBatchAndTheWorkStateOutlivesTheWindow) {
  UseFreshSettings();
  const QString path = MakeProject("Claims");
  CStart start;
  start.commandLine = "/Station:Admin";
  // Declared outside the run so that January's reference can still be compared with the stored one
  // when the window is gone.
  Qel::CPtr<FormsController::IPersistentReference> shown;
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    CMainFrame& frame = GetMainFrame();
    frame.OpenProjectByPath(path);
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    auto trial = project->GetWorkspace()->GetTestBatches()->GetAt(0);
    project->SetCurrentBatch(trial.Get());
    // The title is asked to update after each change of batch, so the checks do not depend on the
    // change doing it by itself.
    frame.UpdateTitle();
    // The title is built from project, program and batch. A test batch also gets the caption of
    // the test batches behind its name, which the title for January further down lacks.
    EXPECT_EQ(frame.GetWindowText(), Qel::CUnicodeString("Claims - ") + Wex::WexGetAppTitle() + " - Trial " +
                                         Qel::GetMessageText("MSG_SH_TEST_BATCHES_CAPTION"));
    auto january = project->GetWorkspace()->GetBatches()->GetAt(0);
    project->SetCurrentBatch(january.Get());
    frame.UpdateTitle();
    EXPECT_EQ(frame.GetWindowText(), Qel::CUnicodeString("Claims - ") + Wex::WexGetAppTitle() + " - January");
    shown = january->GetReference();
    // The window goes with the project open and January shown.
    ForgetRecentProjects(app);
  }));
  ASSERT_TRUE(shown);
  Qel::CRegistryKey key;
  // The batch reference is a binary value named after the project in the WorkSettings section,
  // while the flag for test batches, read at the end, has a section of its own with the project's
  // name.
  ASSERT_TRUE(key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\WorkSettings\\"));
  QByteArray stored;
  ASSERT_TRUE(key.QueryBinaryValue("Claims", stored));
  Qel::CMemoryFile file(stored);
  Qel::CArchive archive(&file, Qel::CArchive::load);
  // The archive creates the object from what was stored, so its type is not known in advance and
  // the cast below has to confirm it.
  Qel::CPtr<Qel::IObject> object = archive.ReadObject();
  auto* reference = dynamic_cast<FormsController::IPersistentReference*>(object.Get());
  ASSERT_NE(reference, nullptr);
  // The loaded reference is a different object from the one taken during the run, so the two are
  // compared by what they serialise to and not by address.
  EXPECT_TRUE(Qel::IsEqualBySerialization(*reference, *shown));
  // The default is true, so false can come only from a stored value. Trial was shown first and
  // January last, which shows that the state at the end counts.
  EXPECT_FALSE(Qel::CSetup<bool>("\\Shell\\Options\\WorkSettings\\Claims", "ShowTestBatches", true).Get());
  Qel::SetUserSettingsFile({});
}

TEST(MainFrameRules, ABoxWithItsOwnIconKeepsItWhileTheFrameExists) {
  UseFreshSettings();
  // Real boxes right below the program's handler, as at run time.
  Wex::CWexMessageHandler boxes;
  // Declared after boxes, so the switcher is gone before the handler it points to.
  Qel::CMessageHandlerSwitcher showBoxes(&boxes);
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    QImage shown;
    // Showing the box blocks until it is closed, so the inspection has to be queued beforehand.
    // The timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      // The picture is copied out before the click, since the box cannot be relied on once it has
      // closed.
      shown = box->iconPixmap().toImage();
      box->button(QMessageBox::Ok)->click();
    });
    // IDOK comes from the click on the Ok button in the queued function above.
    EXPECT_EQ(Qel::GetCurrentMessageHandler()->ShowMessageWithIcon(
                  nullptr, "Online again", {}, Qel::MB_OK | Qel::MB_ICONINFORMATION, "IDI_PM_ONLINE_SIGN"),
              Qel::IDOK);
    // The expected icon is drawn at the size the style uses for message boxes, as the images are
    // compared pixel by pixel.
    const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const QImage icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_ONLINE_SIGN").pixmap(size, size).toImage();
    // Two null images would compare equal, so the captured one must first be shown to hold
    // something.
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, icon);
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
