// The background process dialog: polling a task, its end states, cancel and detach, and a real import.

#include "ProcessDialogTestSupport.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"

#include "EngineTaskPages.h"
#include "ImportTask.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <mutex>

namespace QV_FILE_NS {

using namespace ProcessTest;
using namespace FormsController;
using ProcessTest::CProject;

namespace {

// A task whose state, counts and messages the test sets; it records what the dialog asks of it.
class CScriptedTask : public IBackgroundTask, public IStoredPageCount {
public:
  bool IsValid() const override { return valid; }
  int GetState() const override { return state; }
  void Detach(bool on) override { calls << QString("detach %1").arg(on); }
  void SetDetachedOptions(int priority, int flags) override {
    calls << QString("options %1 %2").arg(priority).arg(flags);
  }
  void Cancel() override {
    calls << "cancel";
    if (failCancel) Qel::ThrowError(Qel::CError("ERR_EN_IMPORT_FAILED", {"busy"}));
  }
  void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& out, int first, int last) const override {
    out.RemoveAll();
    for (int i = first; i < int(messages.size()) && (last < 0 || i <= last); ++i) out.Add(messages[size_t(i)]);
  }
  int GetProgress() const override { return progress; }
  int GetDoneCount() const override { return done; }
  int GetLeftCount() const override { return left; }
  int GetStoredPageCount() const override { return pages; }

  void Say(int type, const QString& text) {
    messages.push_back(
        Qel::CPtr<IBackgroundTaskMessage>(new CTaskMessage(type, Qel::CError("ERR_EN_IMPORT_FAILED", {text}))));
  }

  bool valid = true;
  int state = BTS_Running;
  int progress = 0, done = 0, left = 0, pages = -1;
  bool failCancel = false;
  std::vector<Qel::CPtr<IBackgroundTaskMessage>> messages;
  mutable QStringList calls;
};

class BackgroundProcessDialog : public CProcessFixture {
protected:
  BackgroundProcessDialog() : task(new CScriptedTask) {}
  std::unique_ptr<CBackgroundProcessDialog> Open() {
    return std::make_unique<CBackgroundProcessDialog>(Qel::CPtr<IBackgroundTask>(task.Get()), "Done %1, left %2",
                                                      "Import", "Starting", nullptr);
  }
  static void Tick(CBackgroundProcessDialog& dialog) {
    dialog.SendMessage(Wex::WM_TIMER, CBackgroundProcessDialog::POLL_TIMER_ID);
  }
  static QString TextOf(const QString& text) {
    return Qel::CError("ERR_EN_IMPORT_FAILED", {text}).GetMessageText().Q();
  }
  Qel::CPtr<CScriptedTask> task;
};

}  // namespace

TEST_F(BackgroundProcessDialog, ATaskOverBeforeTheDialogOpensIsNeverShownModally) {
  SetLeaveOn(true, false, false);
  task->state = BTS_Done;
  task->progress = 100;
  auto dialog = Open();
  EXPECT_FALSE(dialog->IsWindow());
  EXPECT_EQ(dialog->GetResult(), Qel::IDOK);

  // Something to read keeps it open, in its finished state.
  task->Say(BTM_Error, "page 3 unreadable");
  auto kept = Open();
  ASSERT_TRUE(kept->IsWindow());
  EXPECT_EQ(kept->GetText().Q(), Qel::CMessage("MSG_SH_COMPLETE").Q());
}

TEST_F(BackgroundProcessDialog, PollsShowProgressCountsAndEachMessageOnceInOrder) {
  auto dialog = Open();
  dialog->ExpandDetails();
  task->progress = 30;
  task->done = 3;
  task->left = 7;
  task->Say(BTM_Information, "one");
  task->Say(BTM_Warning, "two");
  Tick(*dialog);
  EXPECT_EQ(dialog->GetProgress(), 30);
  EXPECT_EQ(dialog->GetText().Q(), "Done 3, left 7");
  task->Say(BTM_Error, "three");
  Tick(*dialog);
  Tick(*dialog);
  EXPECT_EQ(ListTexts(dialog->GetList()), (QStringList{TextOf("one"), TextOf("two"), TextOf("three")}));
  EXPECT_EQ(dialog->GetList().GetItemImage(1), CLogDialog::IMAGE_WARNING);
  EXPECT_EQ(dialog->GetListedMessageCount(), 3);
  EXPECT_EQ(dialog->GetErrorCount(), 1);
}

TEST_F(BackgroundProcessDialog, AMessageTypeOutsideTheThreeIsReportedAndPollingGoesOn) {
  auto dialog = Open();
  task->Say(7, "odd");
  messages.Handler().Clear();
  Tick(*dialog);
  EXPECT_EQ(messages.Records().size(), 1u) << "the internal error was reported, not thrown out of the timer";
  EXPECT_TRUE(dialog->IsWindow());
}

TEST_F(BackgroundProcessDialog, CancelTwiceCallsCancelTwiceAndTheDialogStays) {
  auto dialog = Open();
  dialog->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  dialog->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  EXPECT_EQ(task->calls, (QStringList{"cancel", "cancel"}));
  EXPECT_TRUE(dialog->IsWindow());
  EXPECT_FALSE(dialog->WasCancelled());
  // The task stops later; the run is then reported as cancelled and the dialog waits for Close.
  task->state = BTS_Cancelled;
  Tick(*dialog);
  ASSERT_TRUE(dialog->IsWindow());
  EXPECT_EQ(dialog->GetText().Q(), Qel::CMessage("MSG_SH_OPERATION_CANCELED").Q());
  dialog->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  EXPECT_FALSE(dialog->IsWindow());
  EXPECT_EQ(task->calls.size(), 2);
}

TEST_F(BackgroundProcessDialog, AFailingCancelIsReportedAndPollingGoesOn) {
  auto dialog = Open();
  task->failCancel = true;
  messages.Handler().Clear();
  dialog->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(dialog->IsWindow());
  task->progress = 50;
  Tick(*dialog);
  EXPECT_EQ(dialog->GetProgress(), 50);
}

TEST_F(BackgroundProcessDialog, EndedNotAllShowsItsTextButIsNotCancelled) {
  SetLeaveOn(true, false, true);
  auto dialog = Open();
  task->state = BTS_EndedNotAll;
  Tick(*dialog);
  ASSERT_TRUE(dialog->IsWindow()) << "the not-all message is information, and LeaveOnInfo is on";
  EXPECT_EQ(dialog->GetInfoCount(), 1);
  dialog->ExpandDetails();
  EXPECT_EQ(ListTexts(dialog->GetList()), QStringList{Qel::CMessage("MSG_SH_NOT_ALL_REQUIRED_PAGES_PROCESSED").Q()});
  EXPECT_FALSE(dialog->WasCancelled());
  EXPECT_EQ(dialog->GetText().Q(), Qel::CMessage("MSG_SH_COMPLETE").Q());

  SetLeaveOn(true, false, false);
  task->state = BTS_Running;
  auto closing = Open();
  task->state = BTS_EndedNotAll;
  Tick(*closing);
  EXPECT_FALSE(closing->IsWindow());
}

// "Not all of the pages were processed" is said when it is so: some work failed, or a cancel came between work done
// (files, or pages of a long file, stored) and work left; not for a cancel before anything was stored or after all.
// A task that stores pages has them counted in its progress.
TEST_F(BackgroundProcessDialog, TheNotAllTextIsSaidOnlyWhenItIsSoAndStoredPagesAreCounted) {
  struct CCase {
    int state, done, left, pages;
    bool said;
  } cases[] = {
      {BTS_Cancelled, 0, 1, -1, false}, {BTS_Cancelled, 0, 1, 0, false}, {BTS_Cancelled, 0, 1, 20, true},
      {BTS_Cancelled, 3, 0, -1, false}, {BTS_Cancelled, 3, 7, -1, true}, {BTS_EndedNotAll, 5, 0, -1, true},
      {BTS_Done, 5, 0, 30, false},
  };
  SetLeaveOn(true, true, true);
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.done << "/" << c.left << " " << c.pages);
    task->state = BTS_Running;
    task->done = c.done;
    task->left = c.left + 1;
    task->pages = c.pages < 0 ? -1 : std::max(0, c.pages - 1);
    task->Say(BTM_Information, "begun");
    auto dialog = std::make_unique<CBackgroundProcessDialog>(
        Qel::CPtr<IBackgroundTask>(task.Get()), "Done %1, left %2, pages %3", "Import", "Starting", nullptr);
    ASSERT_TRUE(dialog->IsWindow());
    EXPECT_EQ(dialog->GetText().Q(),
              c.pages < 0
                  ? QString("Done %1, left %2, pages %3").arg(c.done).arg(c.left + 1)
                  : QString("Done %1, left %2, pages %3").arg(c.done).arg(c.left + 1).arg(std::max(0, c.pages - 1)));
    task->state = c.state;
    task->left = c.left;
    task->pages = c.pages;
    Tick(*dialog);
    ASSERT_TRUE(dialog->IsWindow());
    dialog->ExpandDetails();
    EXPECT_EQ(ListTexts(dialog->GetList()).contains(Qel::CMessage("MSG_SH_NOT_ALL_REQUIRED_PAGES_PROCESSED").Q()),
              c.said);
    dialog->DestroyWindow();
    task->messages.clear();
  }
}

TEST_F(BackgroundProcessDialog, OKWhileRunningDetachesTheTask) {
  auto dialog = Open();
  dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK);
  EXPECT_EQ(task->calls, (QStringList{"detach 1", "options 2 0"}));
  EXPECT_FALSE(dialog->IsWindow());
}

TEST_F(BackgroundProcessDialog, AnInvalidTaskEndsTheModalRunWithCancel) {
  auto dialog = Open();
  QTimer::singleShot(0, [this, d = dialog.get()] {
    task->valid = false;
    Tick(*d);
  });
  EXPECT_EQ(dialog->DoModal(), Qel::IDCANCEL);
  EXPECT_FALSE(dialog->IsWindow());
}

// A second program that holds the project file for writing: a write of this program waits for it (up to the store's
// busy timeout) until it lets go.
class CSecondWriter {
public:
  explicit CSecondWriter(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
    db.setDatabaseName(path);
    m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
  ~CSecondWriter() {
    LetGo();
    QSqlDatabase::removeDatabase(Name);
  }
  bool Holds() const { return m_held; }
  void LetGo() {
    QSqlDatabase db = QSqlDatabase::database(Name, false);
    if (m_held) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    m_held = false;
    db.close();
  }

private:
  static constexpr const char* Name = "second-writer";
  bool m_held = false;
};

// The poll interval set back when the test ends, whichever way it ends.
struct CPollInterval {
  explicit CPollInterval(Wex::UINT milliseconds) { CBackgroundProcessDialog::SetPollInterval(milliseconds); }
  ~CPollInterval() { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); }
};

// The import is held at its first commit by a second writer of the project file until the click on Details has been
// handled: the dialog is sure to open on a running import, and the click to come while it runs, however the machine
// schedules the import's threads and the dialog's timers.
TEST_F(BackgroundProcessDialog, ARealImportIsPolledOnTheTimerWhileInputIsHandled) {
  EXPECT_EQ(CBackgroundProcessDialog::GetPollInterval(), 1000u) << "the default, unless a test before left its own";
  SetLeaveOn(true, false, false);
  CProject project;
  const Qel::CArray<Qel::CUnicodeString> files = WritePages(QvTest::NewTempDir(), 6);
  CSecondWriter writer(project.workspace->GetPath().Q());
  ASSERT_TRUE(writer.Holds());
  Qel::CPtr<IBackgroundTask> import = project.batch->StartAddImageFiles(files, nullptr, 0);
  // A short poll: the end of the import is seen soon after it comes.
  const CPollInterval poll(5);
  CBackgroundProcessDialog dialog(import, Qel::CMessage("MSG_SH_FILE_PROCESS_PROGRESS"), "Import", "Adding files",
                                  nullptr);
  ASSERT_TRUE(dialog.IsWindow()) << "the import cannot be over while its first commit waits";
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    // A click while the modal run polls is handled at once; showing the details keeps the dialog open at the end.
    EXPECT_TRUE(dialog.IsWindow());
    const int state = import->GetState();
    EXPECT_TRUE(state == BTS_Waiting || state == BTS_Running) << state;
    EXPECT_EQ(project.batch->GetDocumentCount(), 0);
    if (dialog.IsWindow()) {
      qobject_cast<QPushButton*>(dialog.GetDlgItem(CProcessDialog::IDC_PROCESS_DETAILS))->click();
      clicked = !dialog.AreDetailsCollapsed();
    }
    writer.LetGo();
  });
  // Close ends the finished run.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (dialog.IsWindow() && dialog.GetText() == Qel::CMessage("MSG_SH_COMPLETE"))
      qobject_cast<QPushButton*>(dialog.GetDlgItem(Qel::IDCANCEL))->click();
  });
  closer.start(5);
  const int result = dialog.DoModal();
  closer.stop();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(result, Qel::IDCANCEL);
  EXPECT_EQ(import->GetState(), BTS_Done);
  EXPECT_EQ(dialog.GetErrorCount(), 0);
  EXPECT_EQ(project.batch->GetDocumentCount(), 6);
}

}  // namespace QV_FILE_NS
