// The keyboard in a real X session without a window manager: a window that opens over another takes it, and one
// that closes gives it back to the window under it, whether it closed by a click, by Esc or by Return. Nobody else
// does either there: a window left without the keyboard runs none of its keys, and one behind a new window gets the
// keys meant for it. The tests run where the test binary is started on the xcb platform (ctest's entry
// "shell/x-focus" starts it under xvfb-run); elsewhere they skip, saying why.

#include "ProcessDialogTestSupport.h"
#include "TemplateEditorTestSupport.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDefinitions.h"
#include "EngineSync.h"
#include "EngineTasks.h"
#include "Explorer/Base/BatchExportTask.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "Explorer/Items/ExplorerView.h"
#include "ImageServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "Scripts/SourceEditor.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A task that is over, with something to read: its run window stays open until the user closes it.
class CEndedTask : public IBackgroundTask {
public:
  bool IsValid() const override { return true; }
  int GetState() const override { return BTS_Done; }
  void Detach(bool) override {}
  void SetDetachedOptions(int, int) override {}
  void Cancel() override {}
  void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& out, int first, int last) const override {
    out.RemoveAll();
    if (first <= 0 && last != 0) out.Add(m_message);
  }
  int GetProgress() const override { return 100; }
  int GetDoneCount() const override { return 3; }
  int GetLeftCount() const override { return 0; }

private:
  Qel::CPtr<IBackgroundTaskMessage> m_message{
      new CTaskMessage(BTM_Warning, Qel::CError("ERR_EN_IMPORT_FAILED", {"a profile reported something"}))};
};

class KeyboardX : public ProcessTest::CProcessFixture {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X session: ctest runs it as shell/x-focus under xvfb-run (platform here: "
                   << QGuiApplication::platformName().toStdString() << ")";
    m_xdotool = QStandardPaths::findExecutable("xdotool");
    if (m_xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    // The window under the others: a plain top-level window with a line to type into, given the keyboard as a
    // person's first click would.
    owner = std::make_unique<QWidget>();
    owner->setWindowTitle("Owner");
    owner->resize(500, 300);
    auto* layout = new QVBoxLayout(owner.get());
    edit = new QLineEdit(owner.get());
    layout->addWidget(edit);
    owner->show();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return owner->windowHandle() && owner->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(X({"windowfocus", "--sync", QString::number(owner->winId())}));
    ASSERT_TRUE(HasKeyboard(owner.get()));
    edit->setFocus();
  }
  void TearDown() override {
    if (owner) owner->close();
    owner.reset();
  }
  bool X(const QStringList& arguments) const {
    QProcess process;
    process.start(m_xdotool, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  static bool HasKeyboard(QWidget* window) {
    return QvTest::WaitUntil(
        [&] { return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle(); }, 30000);
  }
  static bool Shown(QWidget* window) {
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
  }
  bool ClickOn(QWidget* control) const { return ClickAt(control->mapToGlobal(control->rect().center())); }
  bool ClickAt(QPoint at, int button = 1) const {
    return X({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
           X({"click", QString::number(button)});
  }
  // The keys typed now arrive in the owner's line.
  void ExpectTheOwnerTakesKeys() {
    edit->clear();
    ASSERT_TRUE(X({"type", "--delay", "20", "ok"}));
    EXPECT_TRUE(QvTest::WaitUntil([&] { return edit->text() == "ok"; }, 30000))
        << "typed: \"" << edit->text().toStdString() << "\"";
  }

  std::unique_ptr<QWidget> owner;
  QLineEdit* edit = nullptr;

private:
  QString m_xdotool;
};

}  // namespace

// The run window of an export from the project explorer stays open when the export reported something; the user
// reads it and clicks Close.
TEST_F(KeyboardX, TheRunWindowTakesTheKeyboardAndGivesItBackWhenClosedWithTheMouse) {
  SetLeaveOn(true, true, true);
  CBackgroundProcessDialog dialog(Qel::CPtr<IBackgroundTask>(new CEndedTask), "Done %1, left %2", "Export", "Exporting",
                                  owner.get());
  ASSERT_TRUE(dialog.IsWindow()) << "a task that reported something keeps its window";
  bool hadKeyboard = false, clicked = false;
  QTimer close;
  close.setInterval(20);
  QObject::connect(&close, &QTimer::timeout, [&] {
    QWidget* window = dialog.IsWindow() ? dialog.GetSafeHwnd() : nullptr;
    if (!Shown(window)) return;
    close.stop();
    hadKeyboard = HasKeyboard(window);
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(Qel::IDCANCEL));
    clicked = button && ClickOn(button);
  });
  close.start();
  dialog.DoModal();
  close.stop();
  EXPECT_TRUE(hadKeyboard) << "the run window had the keyboard while it was open";
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(HasKeyboard(owner.get())) << "the window under it has the keyboard again";
  ExpectTheOwnerTakesKeys();
}

// Tools > Document Definitions, looked at and left with Esc.
TEST_F(KeyboardX, DocumentDefinitionsLeftWithEscGiveTheKeyboardBack) {
  ProcessTest::CProject project;
  bool hadKeyboard = false, pressed = false;
  QTimer escape;
  escape.setInterval(20);
  QObject::connect(&escape, &QTimer::timeout, [&] {
    QWidget* list = QApplication::activeModalWidget();
    if (!Shown(list)) return;
    escape.stop();
    hadKeyboard = HasKeyboard(list);
    pressed = X({"key", "Escape"});
  });
  escape.start();
  RunTemplateListDialog(owner.get(), project.workspace->GetDocumentDefinitions().Get(), nullptr, false);
  escape.stop();
  EXPECT_TRUE(hadKeyboard) << "the list had the keyboard while it was open";
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(HasKeyboard(owner.get())) << "the window under it has the keyboard again";
  ExpectTheOwnerTakesKeys();
}

// The script editor over the window, left with Esc after a change: the question whether to save it is answered
// No with its key, and the editor closes with the question. The keyboard goes back to the window under both, not to
// the main window or nowhere.
TEST_F(KeyboardX, AQuestionThatClosesItsDialogGivesTheKeyboardToTheWindowUnderBoth) {
  ProcessTest::CProject project;
  Qel::CPtr<FormsController::IScript> script = Qel::CreateObject<FormsController::IScript>("ScriptingSupport.Script");
  script->SetLanguage("JScript");
  script->SetText("return true;");
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "Batch check", SC_BatchCheck, false));
  CScriptEditor editor(holders);
  // The question is a real box, as in the program.
  Wex::CMessageBoxHandler boxes;
  Qel::CMessageHandlerSwitcher real(&boxes);
  bool editorHadKeyboard = false, questionHadKeyboard = false, escaped = false, answered = false;
  QTimer drive;
  drive.setInterval(20);
  QObject::connect(&drive, &QTimer::timeout, [&] {
    if (!escaped) {
      QWidget* window = editor.IsWindow() ? editor.GetSafeHwnd() : nullptr;
      if (!Shown(window)) return;
      editorHadKeyboard = HasKeyboard(window);
      CSourceEditor* source = editor.GetSourceEditor();
      source->MoveCaret(source->GetEngineText()->GetLength(), 0);
      source->InsertString(" // changed");
      escaped = X({"key", "Escape"});
      if (!escaped) drive.stop();
      return;
    }
    auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Shown(question)) return;
    drive.stop();
    questionHadKeyboard = HasKeyboard(question);
    answered = X({"key", "n"});
  });
  drive.start();
  editor.DoModal(owner.get());
  drive.stop();
  EXPECT_TRUE(editorHadKeyboard) << "the editor had the keyboard while it was open";
  EXPECT_TRUE(escaped);
  EXPECT_TRUE(questionHadKeyboard) << "the question had the keyboard";
  EXPECT_TRUE(answered);
  EXPECT_EQ(script->GetText().Q(), "return true;") << "No keeps the script as it was";
  EXPECT_TRUE(HasKeyboard(owner.get())) << "the window under the editor has the keyboard again";
  ExpectTheOwnerTakesKeys();
}

// Return in the run window of a task still at work is the window's OK: the task runs on without it to its end, and the
// keys go back to the window under it. The window starts with the keyboard at itself: at its Details button, Return
// opened the details instead. The task is a real export whose folder another export holds until Return is pressed.
TEST_F(KeyboardX, ReturnInTheRunWindowOfATaskAtWorkLetsItRunOn) {
  ProcessTest::CProject project;
  RegisterExportClasses();
  const Qel::CPtr<IDocumentTemplate> definition = project.workspace->GetDocumentDefinitions()->AddNew("Names");
  const Qel::CPtr<IDocument> document = project.batch->GetDocuments()->AddNew("D1");
  document->SetTemplate(definition.Get(), 0, 0);
  const QString out = QvTest::NewTempDir();
  {
    const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
    options->SetFileFormat(DFF_Csv);
    options->SetFolder(out);
    options->SetSubfolderPerBatch(0);
    options->SetAllowedDocuments(2);
    const Qel::CPtr<IBatchType> own = project.workspace->GetProjectProperties()->GetDefaultBatchType();
    CSyncWriter writer(own.Get());
    own->SetExportOptions(options.Get());
    writer.CommitWrite();
  }
  std::optional<Export::CExportFolderLock> held(std::in_place, out);
  ASSERT_TRUE(held->IsHeld());
  const Qel::CPtr<IBackgroundTask> task = StartBatchSettingsExportTask({{project.batch, {document}}});
  CBackgroundProcessDialog dialog(task, "Done %1, left %2", "Export", "Exporting", owner.get());
  ASSERT_TRUE(dialog.IsWindow());
  bool hadKeyboard = false, pressed = false, detailsInstead = false;
  QTimer press;
  press.setInterval(20);
  QObject::connect(&press, &QTimer::timeout, [&] {
    QWidget* window = dialog.IsWindow() ? dialog.GetSafeHwnd() : nullptr;
    if (!Shown(window) || dialog.GetListedMessageCount() == 0) return;
    press.stop();
    hadKeyboard = HasKeyboard(window);
    pressed = X({"key", "Return"});
    // What the key did: the window closed, or its details opened.
    EXPECT_TRUE(QvTest::WaitUntil([&] { return !dialog.IsWindow() || !dialog.AreDetailsCollapsed(); }, 30000));
    if (dialog.IsWindow()) {
      detailsInstead = true;
      dialog.EndDialog(Qel::IDCANCEL);
    }
    held.reset();
  });
  press.start();
  dialog.DoModal();
  press.stop();
  held.reset();
  EXPECT_TRUE(hadKeyboard) << "the run window had the keyboard while it was open";
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(detailsInstead) << "Return pressed the Details button";
  EXPECT_EQ(dialog.GetResult(), Qel::IDOK);
  ASSERT_TRUE(QvTest::WaitUntil([&] { return task->GetState() >= BTS_Done; }, 30000));
  EXPECT_EQ(task->GetState(), int(BTS_Done)) << "the task ran on to its end";
  EXPECT_TRUE(document->IsExported());
  EXPECT_TRUE(HasKeyboard(owner.get())) << "the window under it has the keyboard again";
}

}  // namespace QV_FILE_NS
