// The foreground process dialog: modal towards its parent while the work runs, cancel, and the end of the run.

#include "ProcessDialogTestSupport.h"

#include "Dialogs/Common/ForegroundProcessDialog.h"

#include <QTimer>

namespace QV_FILE_NS {

using namespace ProcessTest;

namespace {
// Checks how the foreground process dialog blocks its parent, takes a cancel and ends, with the
// test body playing the worker that polls ContinueProcessing and calls Finish. SetLeaveOn is set
// before the dialog is built and influences whether Finish waits for the user. Where it waits, the
// closing command has to be queued on a timer beforehand, because Finish does not return until the
// dialog is closed.
class ForegroundProcessDialog : public CProcessFixture {};
}  // namespace

TEST_F(ForegroundProcessDialog, TheParentTakesNoInputWhileTheWorkRuns) {
  SetLeaveOn(false, false, false);
  QWidget parent;
  parent.show();
  parent.activateWindow();
  CForegroundProcessDialog dialog("Caption", "Working", &parent);
  EXPECT_TRUE(dialog.IsModalActive());
  EXPECT_FALSE(parent.isEnabled());
  EXPECT_TRUE(dialog.ContinueProcessing());
  dialog.Finish(true);
  EXPECT_TRUE(parent.isEnabled());
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_EQ(dialog.GetResult(), Qel::IDOK);
}

// Only the third option is on, and Finish(false) must meet it. The one information counted comes
// from Finish itself, since the test adds none.
TEST_F(ForegroundProcessDialog, NotAllDoneAddsOneInformationThatCanKeepTheDialogOpen) {
  SetLeaveOn(false, false, true);
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  bool waited = false;
  QTimer::singleShot(0, [&] {
    waited = dialog.IsWindow() && dialog.GetText() == Qel::CMessage("MSG_SH_COMPLETE");
    dialog.SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  });
  dialog.Finish(false);
  EXPECT_TRUE(waited);
  EXPECT_EQ(dialog.GetInfoCount(), 1);
  EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(ForegroundProcessDialog, ACancelledRunStaysOpenWithEveryOptionOff) {
  SetLeaveOn(false, false, false);
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  EXPECT_TRUE(dialog.IsWindow()) << "Cancel only asks the worker to stop";
  EXPECT_FALSE(dialog.ContinueProcessing());
  bool waited = false;
  // A cancelled run waits even with all options off, so this timer is what lets Finish return. The
  // same command that asked for a stop earlier now closes the dialog.
  QTimer::singleShot(0, [&] {
    waited = dialog.IsWindow() && dialog.GetText() == Qel::CMessage("MSG_SH_OPERATION_CANCELED");
    dialog.SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  });
  dialog.Finish(true);
  EXPECT_TRUE(waited);
}

TEST_F(ForegroundProcessDialog, TheCloseBoxDoesNothingWhileCancelIsDisabled) {
  SetLeaveOn(false, false, false);
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.GetDlgItem(Qel::IDCANCEL)->setEnabled(false);
  dialog.SendMessage(Wex::WM_CLOSE);
  EXPECT_TRUE(dialog.ContinueProcessing());
  dialog.GetDlgItem(Qel::IDCANCEL)->setEnabled(true);
  dialog.SendMessage(Wex::WM_CLOSE);
  EXPECT_FALSE(dialog.ContinueProcessing());
  // The second close request cancelled the run, so Finish will wait and needs this queued answer.
  QTimer::singleShot(0, [&] { dialog.SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
  dialog.Finish(true);
}

TEST_F(ForegroundProcessDialog, AQuittingApplicationStopsTheWorkAndTheDialogWaitsForNobody) {
  SetLeaveOn(true, true, true);  // a finished run would stay open
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  EXPECT_TRUE(dialog.ContinueProcessing());
  Wex::WexQuitApp(3);
  EXPECT_FALSE(dialog.ContinueProcessing());
  // No closing command is queued: Finish must return by itself although every option is on.
  dialog.Finish(false);
  EXPECT_FALSE(dialog.IsWindow());
  // The quit request belongs to the main loop, which takes it when it runs.
  struct CMainLoop : Wex::CMessageLoop {
    int Run() { return RunLoop(false, nullptr, 0); }
  } mainLoop;
  // Running the loop takes the exit code 3 and clears the quit state, which would otherwise reach
  // later tests in the same process.
  EXPECT_EQ(mainLoop.Run(), 3);
  EXPECT_FALSE(Wex::WexIsQuitting());
}

TEST_F(ForegroundProcessDialog, FinishWithoutAWindowIsAnInternalError) {
  SetLeaveOn(false, false, false);
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.Finish(true);
  EXPECT_THROW(dialog.Finish(true), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
