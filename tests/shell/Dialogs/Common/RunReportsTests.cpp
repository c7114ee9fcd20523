// What the running program tells the user: runs over batches end with what they did and why they did nothing,
// and the windows they meet (the Add Images dialog, message boxes) read whole with the desktop's icons.

#include "AppTestSupport.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "ExportRunTestSupport.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelSetup.h"
#include "Services/ShellSettings.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "Unsup/FileList.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"
#include "WexWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using AppTest::CStart;
using AppTest::RunApp;

namespace {

using ExportTest::CFinishedRunCloser;

QString StatusText(CMainFrame& frame) {
  CMainFrameStatusBar& bar = frame.GetStatusBarPane();
  return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)).Q();
}

Qel::CUnicodeString Number(int value) { return Qel::CUnicodeString::FromInt(value); }

// The projects a test made leave the recent list, which the process keeps from one start to the next.
void ForgetRecentProjects() {
  CFileList& list = GetLumoApp().GetRecentFiles();
  while (list.CountUsedEntries() > 0) list.RemoveFile(0);
  list.Save();
}

}  // namespace

TEST(RunReports, RunsOverBatchesSayWhatTheyDidAndWhyNothing) {
  CBackgroundProcessDialog::SetPollInterval(20);
  EXPECT_TRUE(AppTest::RunWithNewProject("Runs", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    // Two scanned pages and no document definition: nothing can be recognised or exported.
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 2; ++i) {
      QImage page(400, 300, QImage::Format_RGB32);
      page.fill(Qt::white);
      const QString path = QStringLiteral("%1/page%2.png").arg(folder).arg(i);
      ASSERT_TRUE(page.save(path));
      files.Add(path);
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    Qel::CPtr<IBatch> empty = workspace->GetBatches()->AddNew("Empty");
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    auto run = [&](Wex::UINT id) {
      Wex::CCmdUI ui(id);
      ui.DoUpdate(&frame, true);
      ASSERT_TRUE(ui.IsEnabled()) << id;
      frame.OnCmdMsg(id, Wex::CN_COMMAND, nullptr);
    };

    QvTest::CScriptedMessages messages;
    // Without a definition, the documents count as erroneous: the user's standing answer exports them.
    GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    GetShellSettings().m_skipErroneousDocumentsExport = false;
    explorer->SelectBatches({batch});
    {
      // The export's warning keeps its dialog open with the details shown; the status bar says what was written.
      CFinishedRunCloser closer;
      run(CProjectExplorerFrame::ID_EXPORT);
      EXPECT_EQ(closer.closed, 1);
      EXPECT_TRUE(closer.detailsShown);
      // Documents without a definition go to the batch type's settings, which take none of them here: each is named.
      const QString notTaken =
          Qel::CError("MSG_SH_DOCUMENT_NOT_TAKEN_BY_EXPORT_SETTINGS", {"page0"}).GetMessageText().Q();
      EXPECT_TRUE(std::any_of(closer.lines.begin(), closer.lines.end(), [&](const QString& line) {
        return line.contains(notTaken);
      })) << closer.lines.join('\n').toStdString();
      const QString said = Qel::CMessage("MSG_SH_EXPORT_ENDED", Number(0), Number(2), Qel::CUnicodeString()).Q();
      EXPECT_TRUE(StatusText(frame).startsWith(said.chopped(1))) << StatusText(frame).toStdString();
      EXPECT_TRUE(StatusText(frame).contains("Export")) << "the folder is named";
    }
    {
      // Recognition ends, says how far it got, and why it read nothing.
      CFinishedRunCloser closer;
      messages.Handler().Clear();
      run(CProjectExplorerFrame::ID_RECOGNIZE);
      EXPECT_EQ(StatusText(frame), Qel::CMessage("MSG_SH_RECOGNITION_ENDED", Number(0), Number(2)).Q());
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("MSG_SH_NOTHING_RECOGNIZED", Number(2)));
    }
    // A batch without documents gives nothing to do, and that is said.
    explorer->SelectBatches({empty});
    for (const Wex::UINT id : {CProjectExplorerFrame::ID_RECOGNIZE, CProjectExplorerFrame::ID_EXPORT}) {
      SCOPED_TRACE(id);
      messages.Handler().Clear();
      frame.OnCmdMsg(id, Wex::CN_COMMAND, nullptr);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("MSG_SH_BATCHES_HAVE_NO_DOCUMENTS"));
    }
    ForgetRecentProjects();
  }));
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
  Qel::SetUserSettingsFile({});
}

// Fault of the project explorer's export, which ran a loop of its own: it dropped the lines an export script reports
// (Batch > Export shows them), and its status line named no folder ("into ."). It runs the one export path of every
// command now: in the foreground and as a background task alike the script's lines are listed, and the status line
// says where the export went, the script's name where there is no folder.
TEST(RunReports, TheProjectExplorersExportListsWhatAScriptReportsAndSaysWhereItWent) {
  CBackgroundProcessDialog::SetPollInterval(20);
  EXPECT_TRUE(AppTest::RunWithNewProject("Scripts", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
    const auto script = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
    script->SetName("Notify");
    script->SetScriptLanguage("JScript");
    script->SetScriptText("return 'sent ' + Document.Name;");
    script->SetAllowedDocuments(2);
    definition->GetExportProfiles()->Insert(-1, script.Get());
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    QvTest::CScriptedMessages messages;
    // Defined, not recognised, the documents count as erroneous: the user's standing answer exports them.
    GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    GetShellSettings().m_skipErroneousDocumentsExport = false;
    for (const bool background : {false, true}) {
      SCOPED_TRACE(background ? "in the background" : "in the foreground");
      Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(background);
      const QString name = background ? QStringLiteral("Tuesday") : QStringLiteral("Monday");
      const Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew(name);
      batch->GetDocuments()->AddNew(name + " letter")->SetTemplate(definition.Get(), 0, 0);
      explorer->SelectBatches({batch});
      CFinishedRunCloser closer;
      frame.OnCmdMsg(CProjectExplorerFrame::ID_EXPORT, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(closer.closed, 1);
      const QString line = Qel::CMessage("MSG_SH_EXPORT_SCRIPT_REPORT", Qel::CUnicodeString("Notify"),
                                         Qel::CUnicodeString("sent " + name + " letter"))
                               .Q();
      EXPECT_TRUE(std::any_of(closer.lines.begin(), closer.lines.end(), [&](const QString& listed) {
        return listed.contains(line);
      })) << closer.lines.join('\n').toStdString();
      EXPECT_EQ(StatusText(frame), Qel::CMessage("MSG_SH_EXPORT_ENDED", Number(1), Number(1), "Notify").Q());
      EXPECT_EQ(batch->GetExportedCount(), 1);
    }
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
    ForgetRecentProjects();
  }));
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
  Qel::SetUserSettingsFile({});
}

TEST(RunReports, AddImagesOpensItsOwnFileDialogWithEveryColumnInView) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, "Files");
    Qel::CPtr<IBatch> batch = GetCurrentProject()->GetWorkspace()->GetBatches()->AddNew("Monday");
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    explorer->SelectBatches({batch});
    QString title;
    int columnsWidth = 0, viewWidth = 0, nameWidth = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->windowTitle();
      if (auto* list = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = list->header();
        for (int section = 0; section < header->count(); ++section)
          if (!header->isSectionHidden(section)) columnsWidth += header->sectionSize(section);
        nameWidth = header->sectionSize(0);
        viewWidth = list->viewport()->width();
      }
      dialog->reject();
    });
    answer.start(5);
    frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    EXPECT_EQ(title, Qel::CMessage("MSG_SH_ADD_IMAGES_CAPTION").Q());
    EXPECT_GE(nameWidth, 200);
    EXPECT_LE(columnsWidth, viewWidth) << "a column is cut";
    EXPECT_EQ(batch->GetDocumentCount(), 0);
  }));
}

TEST(RunReports, MessageBoxesShowTheThemesIconsNotQtsOwn) {
  // The window library's own boxes, as the running program shows them.
  Wex::CWexMessageHandler handler;
  Qel::CMessageHandlerSwitcher use(&handler);
  const struct {
    unsigned type;
    QStyle::StandardPixmap qtOwn;
  } kinds[] = {{Qel::MB_ICONHAND, QStyle::SP_MessageBoxCritical},
               {Qel::MB_ICONQUESTION, QStyle::SP_MessageBoxQuestion},
               {Qel::MB_ICONEXCLAMATION, QStyle::SP_MessageBoxWarning},
               {Qel::MB_ICONASTERISK, QStyle::SP_MessageBoxInformation}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.type);
    QImage shown, qtOwn;
    bool buttonIcons = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answer.stop();
      shown = box->iconPixmap().toImage();
      const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
      qtOwn = box->style()->standardIcon(kind.qtOwn, nullptr, box).pixmap(size, size).toImage();
      for (QAbstractButton* button : box->buttons()) buttonIcons |= !button->icon().isNull();
      box->buttons().front()->click();
    });
    answer.start(5);
    Qel::MessageBoxW("Batch \"Monday\" has no documents.", Qel::MB_OK | kind.type);
    ASSERT_FALSE(shown.isNull());
    EXPECT_NE(shown.convertToFormat(QImage::Format_ARGB32), qtOwn.convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(buttonIcons);
  }
}

}  // namespace QV_FILE_NS
