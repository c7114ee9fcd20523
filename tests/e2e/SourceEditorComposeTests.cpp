// Typing through the input method in a real X session: a compose sequence sent by the X server's test extension to
// the source editor's window gives one character, as a user with a compose key types it. Runs where the test
// binary is started on the xcb platform (ctest's entry "e2e/compose" starts it under xvfb-run); elsewhere it
// skips, saying why.

#include "EngineObjects.h"
#include "EngineUndo.h"
#include "QelObject.h"
#include "Scripts/SourceEditor.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Runs a tool of the X session; its exit code, -1 when it did not start or ran too long.
int ComposeTestRun(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) return -1;
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Delivers events until the condition holds or the time is up.
template <class F>
bool ComposeTestWaitFor(F condition, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace

TEST(SourceEditorCompose, AComposeSequenceTypedInTheEditorWindowGivesOneCharacter) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X session: ctest runs it as e2e/compose under xvfb-run (platform here: "
                 << QGuiApplication::platformName().toStdString() << ")";
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
  if (xdotool.isEmpty() || setxkbmap.isEmpty()) GTEST_SKIP() << "xdotool and setxkbmap are not installed";
  // Right Alt becomes the compose key of the session's keyboard.
  ASSERT_EQ(ComposeTestRun(setxkbmap, {"-layout", "us", "-option", "", "-option", "compose:ralt"}), 0);

  RegisterEngineClasses();
  QWidget window;
  window.setWindowTitle("Compose");
  window.resize(480, 240);
  CSourceEditor editor;
  ASSERT_TRUE(editor.Create(&window, Qel::CRect(0, 0, 480, 240)));
  editor.SetLanguage("JScript");
  Qel::CPtr<IText> text = CSourceEditor::MakeEngineText("var s = '';");
  Qel::CPtr<IUndoStack> undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  text->SetUndoStack(undo.Get());
  editor.SetText(text.Get());
  editor.MoveCaret(9, 0);  // between the quotes
  window.show();
  ASSERT_TRUE(ComposeTestWaitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 10000));
  const QString id = QString::number(window.winId());
  ASSERT_EQ(ComposeTestRun(xdotool, {"windowactivate", "--sync", id}) == 0 ||
                ComposeTestRun(xdotool, {"windowfocus", "--sync", id}) == 0,
            true);
  editor.SetFocus();
  ASSERT_TRUE(ComposeTestWaitFor([&] { return editor.GetSafeHwnd()->hasFocus(); }, 10000));

  // Compose, apostrophe, e: the keys reach the window through the server, like a keyboard's.
  ASSERT_EQ(ComposeTestRun(xdotool, {"key", "--delay", "30", "Multi_key", "apostrophe", "e"}), 0);
  ASSERT_TRUE(ComposeTestWaitFor([&] { return text->GetLength() > 11; }, 10000)) << "no character arrived";
  // Nothing else that may still be on its way.
  ASSERT_EQ(ComposeTestRun(xdotool, {"key", "End"}), 0);
  ASSERT_TRUE(ComposeTestWaitFor([&] { return editor.GetCaret() == text->GetLength(); }, 10000));
  EXPECT_EQ(text->GetChars().Q(), QString::fromUtf8("var s = '\xC3\xA9';"));
  EXPECT_EQ(editor.GetCaretColumn(), 13);
}

}  // namespace QV_FILE_NS
