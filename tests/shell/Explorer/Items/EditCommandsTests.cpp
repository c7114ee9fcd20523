// The main window's Edit menu and its keys, sent as a person presses them in the running program: undo and redo
// of the engine's steps, delete and select all in the document grid and the thumbnails, rename in place, and
// the project keys that must keep working when the menu bar has the focus.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Frame/MainFrame.h"
#include "Services/ShellSettings.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "Unsup/FileList.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using AppTest::CStart;
using AppTest::RunApp;

namespace {

QString WritePage(const QString& folder, int number) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString path = QStringLiteral("%1/page%2.png").arg(folder).arg(number);
  image.save(path);
  return path;
}

// A new project on the administrator's station with one batch of single-page documents, opened in the batch
// explorer, its grid or its thumbnails shown.
struct CBatchAtWork {
  CMainFrame& frame;
  Qel::CPtr<IBatch> batch;

  CBatchAtWork(CMainFrame& mainFrame, const QString& folder, int documents) : frame(mainFrame) {
    frame.CreateNewProject(folder, "Edits");
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    batch = workspace->GetBatches()->AddNew("Monday");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < documents; ++i) files.Add(WritePage(folder, i));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    frame.OpenBatch(batch.Get());
    frame.GetSafeHwnd()->activateWindow();
    QApplication::setActiveWindow(frame.GetSafeHwnd());
  }
  CBatchExplorerFrame* Explorer() const { return dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow()); }
  int Documents() const { return batch->GetDocumentCount(); }
  int Pages() const { return batch->GetPageCount(); }
  IUndoStack* Undo() const {
    return dynamic_cast<IUndoable*>(GetCurrentProject()->GetWorkspace())->GetUndoStack().Get();
  }
};

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(target, Qt::Key(key), modifiers);
  // The application remembers the last modifiers it saw: leave it with none held.
  if (modifiers & Qt::ControlModifier) QTest::keyRelease(target, Qt::Key_Control);
}

// The projects a test made leave the recent list, which the process keeps from one start to the next.
void ForgetRecentProjects() {
  CFileList& list = GetLumoApp().GetRecentFiles();
  while (list.CountUsedEntries() > 0) list.RemoveFile(0);
  list.Save();
}

QAction* MenuAction(CMainFrame& frame, Wex::UINT id) {
  for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions())
    if (Wex::GetActionCommand(action) == id) return action;
  return nullptr;
}

}  // namespace

TEST(EditCommands, TheEditMenuOffersTheRoutedCommandsWithTheirKeysAndNoMenuItemOwnsAKey) {
  AppTest::UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    const struct {
      Wex::UINT id;
      const char* key;
    } items[] = {{0xE12B, "Ctrl+Z"}, {0xE12C, "Ctrl+Y"}, {0xE123, "Ctrl+X"}, {0xE122, "Ctrl+C"},
                 {0xE125, "Ctrl+V"}, {0xE120, "Del"},    {0xE12A, "Ctrl+A"}, {40402, "F2"}};
    for (const auto& item : items) {
      SCOPED_TRACE(item.id);
      QAction* action = MenuAction(frame, item.id);
      ASSERT_NE(action, nullptr);
      EXPECT_TRUE(action->text().endsWith(QString("\t") + item.key)) << action->text().toStdString();
    }
    // The keys belong to the accelerator tables alone: a menu item holding one too would make it ambiguous.
    for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetCommandActions())
      EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
  }));
  Qel::SetUserSettingsFile({});
}

TEST(EditCommands, ProjectKeysWorkWhileTheMenuBarHasTheFocus) {
  AppTest::UseFreshSettings();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [](CLumoApp& app) {
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    CMainFrame& frame = GetMainFrame();
    frame.GetSafeHwnd()->activateWindow();
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    // Where the focus is after a menu was closed with Escape.
    QMenuBar* bar = frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar();
    ASSERT_NE(bar, nullptr);
    bar->setFocus(Qt::ShortcutFocusReason);
    QString title;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        title = dialog->windowTitle();
        dialog->reject();
      }
    });
    answer.start(5);
    Press(bar, Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(title.isNull()) << "Ctrl+O did not open the project dialog";
    title = QString();
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    bar->setFocus(Qt::ShortcutFocusReason);
    Press(bar, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(title, Qel::GetMessageText("MSG_SH_NEW_PROJECT_CAPTION").Q());
  }));
  Qel::SetUserSettingsFile({});
}

TEST(EditCommands, DeleteSelectAllUndoAndRedoInTheGridAndTheThumbnails) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    QvTest::CScriptedMessages messages;
    CBatchAtWork work(GetMainFrame(), folder, 3);
    CBatchExplorerFrame* explorer = work.Explorer();
    ASSERT_NE(explorer, nullptr);
    explorer->SwitchPagesView(true);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    QWidget* gridWindow = grid->GetSafeHwnd();
    gridWindow->setFocus(Qt::OtherFocusReason);
    explorer->SetActiveView(gridWindow);

    // Ctrl+A selects every document row, Delete deletes them after the question.
    Press(gridWindow, Qt::Key_A, Qt::ControlModifier);
    Qel::CArray<CTreeItem*> selected;
    grid->GetSelectedItems(selected, true);
    EXPECT_EQ(int(selected.GetSize()), 3);
    messages.Handler().PushAnswer(Qel::IDYES);
    Press(gridWindow, Qt::Key_Delete);
    EXPECT_EQ(work.Documents(), 0);
    // Ctrl+Z brings them back, Ctrl+Y takes them again, Ctrl+Z once more.
    Press(gridWindow, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(work.Documents(), 3);
    Press(gridWindow, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(work.Documents(), 0);
    Press(gridWindow, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(work.Documents(), 3);

    // A page moved into another document is one step back.
    Qel::CPtr<IDocument> first = work.batch->GetDocuments()->GetAt(0);
    Qel::CPtr<IDocument> last = work.batch->GetDocuments()->GetAt(2);
    first->InsertPages({last->GetPages()->GetAt(0)}, -1);
    ASSERT_EQ(first->GetPageCount(), 2);
    Press(gridWindow, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(first->GetPageCount(), 1);
    EXPECT_EQ(work.batch->GetDocuments()->GetAt(2)->GetPageCount(), 1);
    Press(gridWindow, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(first->GetPageCount(), 2);
    Press(gridWindow, Qt::Key_Z, Qt::ControlModifier);

    // The thumbnails take the same keys.
    explorer->SwitchPagesView(false);
    CThumbnailView* thumbnails = explorer->GetThumbnailView();
    ASSERT_NE(thumbnails, nullptr);
    QWidget* thumbnailWindow = thumbnails->GetSafeHwnd();
    thumbnailWindow->setFocus(Qt::OtherFocusReason);
    explorer->SetActiveView(thumbnailWindow);
    Press(thumbnailWindow, Qt::Key_A, Qt::ControlModifier);
    messages.Handler().PushAnswer(Qel::IDYES);
    const int pages = work.Pages();
    ASSERT_GT(pages, 0);
    Press(thumbnailWindow, Qt::Key_Delete);
    EXPECT_LT(work.Pages(), pages);
    Press(thumbnailWindow, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(work.Pages(), pages);

    // With nothing left to undo the command is off, and the key does nothing.
    while (work.Undo()->CanUndo()) work.Undo()->Undo();
    Wex::CCmdUI ui(CBatchExplorerFrame::ID_EDIT_UNDO);
    ui.DoUpdate(&GetMainFrame(), true);
    EXPECT_FALSE(ui.IsEnabled());
    ForgetRecentProjects();
  }));
  Qel::SetUserSettingsFile({});
}

// A document deleted and brought back by Undo comes back as it went: the tool bar's commands are as they were
// before the delete, in the grid and in the thumbnails.
TEST(EditCommands, AfterADeletedDocumentIsUndoneTheToolBarIsAsBeforeTheDelete) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    QvTest::CScriptedMessages messages;
    CBatchAtWork work(GetMainFrame(), folder, 3);
    CBatchExplorerFrame* explorer = work.Explorer();
    ASSERT_NE(explorer, nullptr);
    const Wex::UINT commands[] = {CBatchExplorerFrame::ID_RECOGNIZE, CBatchExplorerFrame::ID_VERIFY,
                                  CBatchExplorerFrame::ID_EXPORT, Wex::ID_EDIT_CLEAR};
    const auto states = [&] {
      QStringList on;
      for (Wex::UINT id : commands) {
        Wex::CCmdUI ui(id);
        ui.DoUpdate(&GetMainFrame(), true);
        on << QStringLiteral("%1:%2").arg(id).arg(ui.IsEnabled() ? "on" : "off");
      }
      return on.join(' ');
    };
    for (bool grid : {true, false}) {
      SCOPED_TRACE(grid ? "grid" : "thumbnails");
      explorer->SwitchPagesView(grid);
      QWidget* view = grid ? explorer->GetGridView()->GetSafeHwnd() : explorer->GetThumbnailView()->GetSafeHwnd();
      view->setFocus(Qt::OtherFocusReason);
      explorer->SetActiveView(view);
      Press(view, Qt::Key_A, Qt::ControlModifier);
      const QString before = states();
      EXPECT_FALSE(before.contains("off")) << before.toStdString();
      messages.Handler().PushAnswer(Qel::IDYES);
      const int pages = work.Pages();
      Press(view, Qt::Key_Delete);
      ASSERT_LT(work.Pages(), pages);
      Press(view, Qt::Key_Z, Qt::ControlModifier);
      ASSERT_EQ(work.Pages(), pages);
      EXPECT_EQ(states().toStdString(), before.toStdString());
    }
    ForgetRecentProjects();
  }));
  Qel::SetUserSettingsFile({});
}

TEST(EditCommands, F2RenamesABatchInABoxThatCoversItsLabelAndGrowsWithTheText) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Names", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    Qel::CPtr<IBatch> batch = GetCurrentProject()->GetWorkspace()->GetBatches()->AddNew("A batch with a long name");
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    explorer->SelectBatches({batch});
    CSuperGridView* grid = explorer->GetGrid();
    ASSERT_NE(grid, nullptr);
    frame.GetSafeHwnd()->activateWindow();
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    grid->GetSafeHwnd()->setFocus(Qt::OtherFocusReason);

    Press(grid->GetSafeHwnd(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(grid->GetEditControl());
    ASSERT_NE(edit, nullptr) << "F2 started no rename";
    EXPECT_EQ(edit->text(), "A batch with a long name");
    const int row = grid->GetSelectionMark();
    ASSERT_GE(row, 0);
    const Qel::CRect cell = grid->GetCellRect(row);
    const QRect box(edit->parentWidget()->mapTo(grid->GetSafeHwnd(), edit->pos()), edit->size());
    // The box starts at the label and reaches the cell's end: the old label cannot show beside it.
    EXPECT_GE(box.right() + 1, cell.right);
    EXPECT_GE(box.width(), edit->fontMetrics().horizontalAdvance(edit->text()));
    EXPECT_GE(box.height(), cell.Height());
    const int width = box.width();
    edit->setText(edit->text() + QString(40, QChar('x')));
    EXPECT_GT(edit->width(), width) << "the box grows with the text";
    const int grown = edit->width();
    edit->setText("B");
    EXPECT_EQ(edit->width(), grown) << "the box does not shrink back over the label";
    Press(edit, Qt::Key_Return);
    EXPECT_EQ(batch->GetName(), Qel::CUnicodeString("B"));
  }));
}

TEST(EditCommands, TheViewMenuMarksTheBatchListShown) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, "Lists");
    // A new project opens on its work batches.
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    EXPECT_FALSE(explorer->ShowsTestBatches());
    QAction* work = MenuAction(frame, 40764);
    QAction* test = MenuAction(frame, 40850);
    ASSERT_TRUE(work && test);
    auto* menu = qobject_cast<QMenu*>(work->parent());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    EXPECT_TRUE(work->isChecked());
    EXPECT_FALSE(test->isChecked());
    emit menu->aboutToHide();
    frame.SendMessage(Wex::WM_COMMAND, 40850);
    emit menu->aboutToShow();
    EXPECT_FALSE(work->isChecked());
    EXPECT_TRUE(test->isChecked());
    emit menu->aboutToHide();
    ForgetRecentProjects();
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
