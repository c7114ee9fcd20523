// What the batch explorer's own scan and profile import bring is recognised afterwards, as the images added from
// files are: driven in the running program, through its main window, the SANE test scanner and a real hot folder.

#include "AppTestSupport.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/ShellSettings.h"
#include "ScanDialogTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QTreeWidget>
#include "ImportProfiles/ImportProfilesDialog.h"
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Chooses the named entry in the program's own list question (or the profile dialog's row) when it comes up.
class CAcquisitionListAnswer {
public:
  explicit CAcquisitionListAnswer(const QString& answer) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
      // The profile dialog: the row of that name is chosen.
      if (auto* profiles = qobject_cast<ImportProfiles::CImportProfilesDialog*>(QApplication::activeModalWidget())) {
        ++shown;
        QTreeWidget* list = profiles->List();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
          list->topLevelItem(row)->setSelected(list->topLevelItem(row)->text(0) == answer);
        profiles->accept();
        return;
      }
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      dialog->setTextValue(answer);
      dialog->accept();
    });
    m_timer.start(5);
  }
  int shown = 0;

private:
  QTimer m_timer;
};

}  // namespace

TEST(BatchExplorerAcquisition, WhatTheBatchExplorerScansOrImportsWithAProfileIsRecognisedAfterwards) {
  // Every scan shows the scan dialog first: Scan is pressed in it.
  ScanDialogTest::CPressScan pressScan;
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  CBackgroundProcessDialog::SetPollInterval(20);
  EXPECT_TRUE(AppTest::RunWithNewProject("Scans", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    // With a definition in the project there is something to read new documents by.
    workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    frame.OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);

    // An earlier run of the program in this process may have left the thumbnails shown: the grid is asked for.
    explorer->SwitchPagesView(true);
    ASSERT_NE(explorer->GetGridView(), nullptr);
    // The grid comes up with a row selected, which would make that document the target of new pages.
    explorer->GetGridView()->ClearSelection();
    // A scan asked for from outside goes to the batch explorer in the work area.
    EXPECT_TRUE(frame.ScanWithScanner("test:0"));
    ASSERT_EQ(batch->GetDocumentCount(), 1);
    EXPECT_EQ(batch->GetAnalyzedCount(), 1) << "recognition analyses the scanned document first";
    EXPECT_TRUE(batch->GetDocuments()->GetAt(0)->IsUndefined()) << "analysed, matching no definition";

    // A hot-folder profile chosen in the explorer's own list.
    const QString watched = QvTest::NewTempDir("watched");
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(watched + "/letter.png"));
    workspace->GetProjectProperties()->GetHotFolderProfiles()->AddProfile("Inbox", watched);
    {
      CAcquisitionListAnswer answer("Inbox");
      frame.OnCmdMsg(CBatchExplorerFrame::ID_IMPORT_WITH_PROFILE, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(answer.shown, 1);
    }
    ASSERT_EQ(batch->GetDocumentCount(), 2);
    EXPECT_EQ(batch->GetAnalyzedCount(), 2);

    // The option off: a scan is left as it came.
    app.GetShellSettings()->m_recognizeAfterAdding = false;
    explorer->GetGridView()->ClearSelection();
    EXPECT_TRUE(frame.ScanWithScanner("test:0"));
    ASSERT_EQ(batch->GetDocumentCount(), 3);
    EXPECT_EQ(batch->GetAnalyzedCount(), 2);
  }));
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
}

}  // namespace QV_FILE_NS
