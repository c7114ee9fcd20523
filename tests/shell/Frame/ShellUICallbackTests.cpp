// The engine's UI callback: its registration with the user session, wait cursors and the simple progress window.

#include "ProcessDialogTestSupport.h"

#include "Frame/ShellUICallback.h"

#include "EngineCallbacks.h"

#include <QTimer>

namespace QV_FILE_NS {

using namespace ProcessTest;
using ProcessTest::CProject;

namespace {

// Drives the shell's UI callback through the interfaces the engine sees. CreateUserSession puts a
// callback in the registered place and RestorePreviousCallback gives that place back, so callbacks
// nest like a stack. Wait cursors are counted for each callback, and the simple progress window is
// reached behind its interface by a dynamic cast. The registration outlasts a single test, so
// every test that registers a callback also restores the previous one before it ends.
class ShellUICallback : public CProcessFixture {
protected:
  ShellUICallback() { SetLeaveOn(false, false, false); }
};

}  // namespace

TEST_F(ShellUICallback, RegistersWithTheSessionAndGivesBackThePreviousCallback) {
  FormsController::RegisterEngineClasses();
  Qel::CPtr<CShellUICallback> first(new CShellUICallback);
  first->CreateUserSession();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), first.Get());
  EXPECT_EQ(first->IsSilent(), 0) << "without a previous callback";
  // A callback that is already registered refuses a second session by throwing.
  EXPECT_THROW(first->CreateUserSession(), Qel::CInternalError);

  Qel::CPtr<CShellUICallback> second(new CShellUICallback);
  second->CreateUserSession();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), second.Get());
  // Unwinding runs in the reverse order of registration: the second hands the place to the first,
  // and the first, which had no predecessor, leaves null.
  second->RestorePreviousCallback();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), first.Get());
  first->RestorePreviousCallback();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);

  // This one never created a session, so it has nothing to restore and must throw.
  Qel::CPtr<CShellUICallback> none(new CShellUICallback);
  EXPECT_THROW(none->RestorePreviousCallback(), Qel::CInternalError);
}

TEST_F(ShellUICallback, ACallbackThatGaveThePlaceBackLeavesTheRegistrationAloneWhenItGoes) {
  FormsController::RegisterEngineClasses();
  Qel::CPtr<CShellUICallback> first(new CShellUICallback);
  Qel::CPtr<CShellUICallback> second(new CShellUICallback);
  first->CreateUserSession();
  second->CreateUserSession();
  second->RestorePreviousCallback();
  first->RestorePreviousCallback();
  ASSERT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
  // The second still holds the first as its predecessor: the first outlives its own pointer.
  first.Release();
  // This drops the last hold on the first callback as well, so the check below covers the end of
  // both.
  second.Release();
  EXPECT_EQ(FormsController::GetRegisteredUICallback().Get(), nullptr);
}

TEST_F(ShellUICallback, NestedWaitCursorsBalance) {
  Qel::CPtr<CShellUICallback> callback(new CShellUICallback);
  // The depth is global and need not start at zero, so the test compares against the depth it
  // found.
  const int depth = Wex::CWaitCursor::GetDepth();
  callback->BeginWaitCursor("Opening");
  callback->BeginWaitCursor("Reading");
  EXPECT_EQ(Wex::CWaitCursor::GetDepth(), depth + 2);
  callback->EndWaitCursor();
  callback->EndWaitCursor();
  EXPECT_EQ(Wex::CWaitCursor::GetDepth(), depth);
  EXPECT_EQ(callback->GetWaitCursorCount(), 0);
  // One end more than begins throws instead of taking the count below zero.
  EXPECT_THROW(callback->EndWaitCursor(), Qel::CInternalError);
  // Cursors still open when the callback goes are taken down with it.
  callback->BeginWaitCursor("Left open");
  callback.Release();
  EXPECT_EQ(Wex::CWaitCursor::GetDepth(), depth);
}

TEST_F(ShellUICallback, AProgressWindowClosedByTheUserKeepsPumpingAndIgnoresLaterText) {
  Qel::CPtr<CShellUICallback> callback(new CShellUICallback);
  Qel::CPtr<FormsController::ISimpleProgressDialog> progress = callback->CreateSimpleProgressDialog("Updating");
  auto* simple = dynamic_cast<CShellSimpleProgressDialog*>(progress.Get());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(progress->GetDialogFlags(), 0);
  progress->SetText("Step 1");
  progress->SetProgress(20);
  EXPECT_EQ(simple->GetDialog()->GetText().Q(), "Step 1");
  EXPECT_EQ(simple->GetDialog()->GetProgress(), 20);
  EXPECT_TRUE(progress->ContinueProcessing());

  // Only the window goes here; the progress object and the dialog object behind it stay usable.
  simple->GetDialog()->DestroyWindow();
  bool pumped = false;
  // A zero timer fires only when events are processed, so the flag proves that ContinueProcessing
  // still pumps without a window. It also returns true, because closing the window is not a
  // cancel.
  QTimer::singleShot(0, [&] { pumped = true; });
  EXPECT_TRUE(progress->ContinueProcessing());
  EXPECT_TRUE(pumped);
  progress->SetText("Step 2");
  progress->SetProgress(200);
  // The last text set before the window closed stays.
  EXPECT_EQ(simple->GetDialog()->GetText().Q(), "Step 1");
  progress.Release();
}

TEST_F(ShellUICallback, CancelInTheProgressWindowStopsTheEngine) {
  Qel::CPtr<CShellUICallback> callback(new CShellUICallback);
  Qel::CPtr<FormsController::ISimpleProgressDialog> progress = callback->CreateSimpleProgressDialog("Updating");
  auto* simple = dynamic_cast<CShellSimpleProgressDialog*>(progress.Get());
  simple->GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  EXPECT_FALSE(progress->ContinueProcessing());
  // A cancelled run stays open after the engine lets go, until Close.
  QTimer::singleShot(0, [simple] { simple->GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
  // The timer must be queued before this call, which returns only after the second IDCANCEL,
  // acting as Close, has arrived.
  progress.Release();
}

TEST_F(ShellUICallback, BoxesWhileTheProgressWindowIsUpComeToTheFrontThroughThePreviousHandler) {
  Qel::CPtr<CShellUICallback> callback(new CShellUICallback);
  QWidget owner;
  owner.show();
  Qel::CPtr<FormsController::ISimpleProgressDialog> progress = callback->CreateSimpleProgressDialog("Updating");
  // The answer is queued beforehand, so the box returns IDNO without a click.
  messages.Handler().PushAnswer(Qel::IDNO);
  QWidget child(&owner);
  EXPECT_EQ(Qel::MessageBoxW("Replace?", Qel::MB_YESNO, "Caption", &child), Qel::IDNO);
  // Exactly one record, with text, caption and type unchanged, shows that the box reached the
  // handler installed before the progress window.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), "Replace?");
  EXPECT_EQ(messages.Records()[0].caption.Q(), "Caption");
  EXPECT_EQ(messages.Records()[0].type, unsigned(Qel::MB_YESNO));
  progress.Release();
}

TEST_F(ShellUICallback, TheEngineImportUsesTheRegisteredProgressWindow) {
  FormsController::RegisterEngineClasses();
  Qel::CPtr<CShellUICallback> callback(new CShellUICallback);
  callback->CreateUserSession();
  CProject project;
  project.batch->AddImageFiles(WritePages(QvTest::NewTempDir(), 3), nullptr, nullptr, nullptr, 0);
  // Three pages give three documents, so the import ran to its end with the callback registered.
  EXPECT_EQ(project.batch->GetDocumentCount(), 3);
  callback->RestorePreviousCallback();
}

}  // namespace QV_FILE_NS
