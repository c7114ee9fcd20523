// The sample project as a newcomer meets it: Project ▸ Open starts among the samples on a first run, the invoice
// sample opens as a copy in the user's documents (the installed one stays as it was), its batch is recognized and
// exported through the commands the menus send, and the data file holds what the invoices say.

#include "AppTestSupport.h"
#include "E2eSupport.h"
#include "EngineObjects.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/OpenProjectDialog.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "RecognitionTestForms.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Hashes each file's full path and its bytes, so a renamed, added, removed or edited file changes
// the result. Two digests compare only when taken of the same folder path. A file that can't be
// opened gives an empty array.
QByteArray Digest(const QString& folder) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  QStringList files;
  while (it.hasNext()) files << it.next();
  // The iterator promises no order, and the hash depends on it, so the paths are sorted first.
  files.sort();
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    hash.addData(path.toUtf8());
    hash.addData(&file);
  }
  return hash.result();
}

}  // namespace

// The lambda given to RunApp drives the program and stores what it saw in the locals declared
// before it; the expectations after RunApp read them. A failed ASSERT inside the lambda leaves
// only the lambda, so the locals it had not reached keep their starting values.
TEST(EndToEnd, TheSampleProjectOpensAsACopyAndItsInvoicesAreRecognizedAndExported) {
  AppTest::UseFreshSettings();
  CBackgroundProcessDialog::SetPollInterval(50);
  // Declared outside the lambda because its records are read after the program has ended.
  QvTest::CScriptedMessages messages;
  const QString samples = DemoSamplesRoot() + "/Quorvant/English";
  const QString sample = samples + "/Invoices/Invoices.qvproj";
  ASSERT_TRUE(QFileInfo(sample).isFile()) << sample.toStdString();
  const QByteArray installed = Digest(QFileInfo(sample).path());
  // The name is appended without a separator, so the documents path has to end with one.
  const QString copies = Qel::FileSystem::GetSpecialFolder(Qel::FileSystem::SF_Documents).Q() + "Quorvant Samples";
  QDir(copies).removeRecursively();

  QString startFolder, opened, exportFolder, batchName;
  int recognized = -1;
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    // Asks the frame for the command's state first, as a menu does, and sends the command only if
    // it is enabled.
    auto run = [&](Wex::UINT id) {
      Wex::CCmdUI ui(id);
      ui.DoUpdate(frame, true);
      EXPECT_TRUE(ui.IsEnabled()) << id;
      if (ui.IsEnabled()) {
        EXPECT_TRUE(frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
      }
    };
    // Project ▸ Open: the dialog is answered as a person would, with the sample's project file.
    QTimer answer;
    // The timer has to run before the command is sent: the command waits inside the modal dialog,
    // and only the dialog's own event loop lets the timer fire. It ticks until a visible file
    // dialog is found, then stops so that the dialog is answered once.
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      answer.stop();
      // Read before setDirectory moves the dialog away from the folder it started in.
      startFolder = QDir::cleanPath(dialog->directory().absolutePath());
      dialog->setDirectory(QFileInfo(sample).absolutePath());
      dialog->selectFile(QFileInfo(sample).fileName());
      // QFileDialog declares accept protected; through QDialog it is public, and the virtual call
      // still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    run(40016);
    ASSERT_TRUE(frame->GetProject());
    IProject* workspace = frame->GetProject()->GetWorkspace();
    opened = workspace->GetPath().Q();
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    Qel::CPtr<IProjectBatches> batches = workspace->GetBatches();
    ASSERT_EQ(batches->GetCount(), 1);
    Qel::CPtr<IBatch> batch = batches->GetAt(0);
    batchName = batch->GetName().Q();
    ASSERT_EQ(batch->GetDocumentCount(), 3);
    explorer->SelectBatches({batch});
    run(CProjectExplorerFrame::ID_RECOGNIZE);
    // Read as soon as the command returns, so recognition has to be complete by then.
    recognized = batch->GetRecognizedCount();
    run(CProjectExplorerFrame::ID_EXPORT);
    exportFolder = QFileInfo(opened).absoluteDir().filePath("Export");
  }));
  EXPECT_EQ(startFolder, QDir::cleanPath(samples)) << "a first open starts among the samples";
  EXPECT_EQ(opened, copies + "/Invoices/Invoices.qvproj");
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().front().text.Q(),
            Qel::CMessage("MSG_SH_SAMPLE_PROJECT_COPIED", copies + "/Invoices").Q());
  EXPECT_EQ(Digest(QFileInfo(sample).path()), installed) << "the sample stays as it was installed";
  EXPECT_EQ(recognized, 3);

  const std::vector<QStringList> rows = E2eTest::ReadCsv(QDir(exportFolder).filePath(batchName + ".csv"));
  // Stops here on another count, since the loop below indexes rows 1 to 3.
  ASSERT_EQ(rows.size(), 4u) << "a header and one row per invoice";
  EXPECT_EQ(rows[0], (QStringList{"Invoice number", "Invoice date", "Customer", "Net amount", "Tax", "Total", "Paid"}));
  // What the invoices say (the sample's drawing): the numbers, dates, amounts and check marks to the letter, the
  // names within a letter.
  const QStringList expected[] = {
      {"FW-20417", "2026-03-14", "Larkspur Dental Practice", "1,240.00", "248.00", "1,488.00", "1"},
      {"FW-20433", "2026-03-21", "Brookside Primary School", "386.50", "77.30", "463.80", "0"},
      {"FW-20458", "2026-04-02", "Mill Street Bakery", "92.00", "18.40", "110.40", "1"}};
  for (int i = 0; i < 3; ++i) {
    const QStringList& row = rows[size_t(i) + 1];
    SCOPED_TRACE(row.join(" | ").toStdString());
    ASSERT_EQ(row.size(), expected[i].size());
    for (int c = 0; c < expected[i].size(); ++c) {
      // Column 2 is the customer: "Mil Street Bakery" for "Mill Street Bakery" is one edit away
      // and passes, two edits fail.
      if (c == 2)
        EXPECT_LE(QvTest::EditDistance(row[c], expected[i][c]), 1) << row[c].toStdString();
      else
        EXPECT_EQ(row[c], expected[i][c]);
    }
  }
  // An ASSERT that fails earlier skips this line; the same removal at the start of the next run
  // then clears the copy.
  QDir(copies).removeRecursively();
}

}  // namespace QV_FILE_NS
