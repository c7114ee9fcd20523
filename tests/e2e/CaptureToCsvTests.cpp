// The program started as a user starts it, on a new project: a batch is made, three filled delivery notes are
// added, recognised and exported through the commands the menus send, and the data file holds what was written
// on the forms.

#include "AppTestSupport.h"
#include "E2eSupport.h"
#include "EngineObjects.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "RecognitionTestForms.h"
#include "TestSupport.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "QelSetup.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using E2eTest::CChosenFiles;
using E2eTest::ReadCsv;

namespace {

// The delivery note as a definition of one section, one field per block of the form, named after the form.
void DefineDeliveryNote(IProject* workspace, const QString& folder) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  // A new definition may already hold a node. The first one is then reused instead of adding
  // another, and the cast below relies on it being a section.
  Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
  auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
  // The blank form is drawn at 300 dpi with no shift, the same resolution that is passed to
  // FormBlocks below, so the block rectangles fit this image pixel for pixel.
  const QString image = QDir(folder).filePath("template.png");
  ASSERT_TRUE(QvTest::DrawPage(QvTest::DeliveryNote(), nullptr, {300, {}, 0}).save(image));
  Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(image);
  const QvTest::CForm& form = QvTest::DeliveryNote();
  // Counts the blocks across all three groups, which are taken to come as fields, then check
  // boxes, then barcodes. With 5 fields and 2 check boxes, n = 5 is the first check box and n = 7
  // becomes "Barcode 1". The test reads the columns of the data file in this same order.
  size_t n = 0;
  for (const Recognition::CBlockRequest& block : QvTest::FormBlocks(form, 300)) {
    QString name;
    int type = TNT_Text;
    if (n < form.fields.size()) {
      name = form.fields[n].label;
    } else if (n < form.fields.size() + form.checkboxes.size()) {
      name = form.checkboxes[n - form.fields.size()].label;
      type = TNT_Checkmark;
    } else {
      name = QStringLiteral("Barcode %1").arg(n - form.fields.size() - form.checkboxes.size() + 1);
      type = TNT_Barcode;
    }
    // toAlignedRect rounds outwards, so the whole block stays inside: a span from 10.4 to 20.6
    // becomes 10 to 21.
    page->GetBlocks()->CreateField(type, {Qel::CRect(block.rect.toAlignedRect())}, name);
    ++n;
  }
}

}  // namespace

TEST(EndToEnd, ANewProjectsBatchOfThreeFormsIsRecognisedAndExportedToCsvThroughTheCommands) {
  AppTest::UseFreshSettings();
  const QString root = QvTest::NewTempDir("e2e");
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  // Which filling each form carries. Forms 2 and 3 share filling 1 and differ only in how they are
  // placed; the checks at the end use the same table to find what row d should say.
  const int used[] = {0, 1, 1};
  // The third form is drawn at 200 dpi although the definition was made from a 300 dpi image, so
  // recognition has to match across resolutions as well as shifts.
  const QvTest::CPlacement placements[] = {
      {300, QPointF(3.0, 2.5), 0.0}, {300, QPointF(-2.5, 3.5), 1.0}, {200, QPointF(2.0, -3.0), -1.0}};
  CChosenFiles chosen;
  for (int i = 0; i < 3; ++i) {
    const QString path = QDir(root).filePath(QStringLiteral("form%1.png").arg(i + 1));
    ASSERT_TRUE(QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[used[i]], placements[i]).save(path));
    chosen.files << path;
  }
  IProjectExplorerDialogs* previous = SetProjectExplorerDialogs(&chosen);
  CBackgroundProcessDialog::SetPollInterval(50);

  QString exportFolder, batchName;
  // A fatal assertion inside the callback below returns from the callback only. This flag, set
  // after the export command, tells the rest of the test whether the callback got that far.
  bool reachedExport = false;
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    // A person starts working once the main window is on the screen and the splash screen has gone.
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(root, "Deliveries");
    ASSERT_TRUE(frame->GetProject());
    IProject* workspace = frame->GetProject()->GetWorkspace();
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr) << "an open project shows its batches";
    DefineDeliveryNote(workspace, root);

    // Every command goes through the main window's routing, as the menus send it.
    auto run = [&](Wex::UINT id) {
      // The command's state is refreshed first, as a menu does before it opens. A disabled command
      // is reported as a failure and not sent.
      Wex::CCmdUI ui(id);
      ui.DoUpdate(frame, true);
      EXPECT_TRUE(ui.IsEnabled()) << id;
      if (ui.IsEnabled()) {
        EXPECT_TRUE(frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
      }
    };
    // A new project shows its work batches, where the first New Batch goes.
    Qel::CPtr<IProjectBatches> batches = explorer->GetBatches();
    EXPECT_FALSE(explorer->ShowsTestBatches());
    // The explorer must list the project's own batch collection, since the counts below are read
    // from it after each command.
    EXPECT_EQ(batches.Get(), workspace->GetBatches().Get());
    run(CProjectExplorerFrame::ID_NEW_BATCH);
    ASSERT_EQ(batches->GetCount(), 1);
    Qel::CPtr<IBatch> batch = batches->GetAt(0);
    // Kept outside the callback because the data file is looked up by the batch name after the
    // program has ended.
    batchName = batch->GetName().Q();
    run(CProjectExplorerFrame::ID_ADD_IMAGES);
    ASSERT_EQ(batch->GetDocumentCount(), 3);
    run(CProjectExplorerFrame::ID_RECOGNIZE);
    // Read without waiting, so recognition has to be complete by the time the command returns.
    EXPECT_EQ(batch->GetRecognizedCount(), 3);
    E2eTest::ExportBatchesToCsv(*workspace);
    run(CProjectExplorerFrame::ID_EXPORT);
    reachedExport = true;
    // The Export folder lies beside the project file: a project at /a/b/c gives /a/b/Export.
    exportFolder = QFileInfo(workspace->GetPath().Q()).absoluteDir().filePath("Export");
  }));
  // The program holds a plain pointer to `chosen`, which lives in this function. The former
  // dialogs are put back before the next assertion that could leave the test early.
  SetProjectExplorerDialogs(previous);
  ASSERT_TRUE(reachedExport);

  const std::vector<QStringList> rows = ReadCsv(QDir(exportFolder).filePath(batchName + ".csv"));
  ASSERT_EQ(rows.size(), 4u) << "a header and one row per form";
  const QvTest::CForm& form = QvTest::DeliveryNote();
  const size_t columns = form.fields.size() + form.checkboxes.size() + form.barcodes.size();
  ASSERT_EQ(size_t(rows[0].size()), columns);
  EXPECT_EQ(rows[0][0], form.fields[0].label);
  // Both counts run over all three forms, so the limit at the end applies to their total and one
  // poor field can be made up for by the others.
  int characters = 0, wrong = 0;
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    const QvTest::CFilling& filling = fillings[used[d]];
    const QStringList& row = rows[d + 1];
    ASSERT_EQ(size_t(row.size()), columns);
    // Runs on through the three loops without a reset, so each group starts at the column where
    // the one before it ended.
    size_t c = 0;
    for (; c < form.fields.size(); ++c) {
      characters += int(filling.values[c].size());
      wrong += QvTest::EditDistance(row[int(c)], filling.values[c]);
    }
    for (size_t k = 0; k < form.checkboxes.size(); ++k, ++c)
      if (filling.checks[k] != QvTest::ECheckDrawing::LightTick) {
        // A light tick may be read either way and is not compared. Its column is still stepped
        // over in the loop header, which keeps the barcode columns in line.
        EXPECT_EQ(row[int(c)], filling.checks[k] == QvTest::ECheckDrawing::Empty ? "0" : "1") << k;
      }
    // Barcodes have to match exactly and do not enter the character count.
    for (size_t b = 0; b < form.barcodes.size(); ++b, ++c) EXPECT_EQ(row[int(c)], filling.barcodes[b]);
  }
  // The cast keeps the division from being done in whole numbers. With 200 characters, 4 wrong
  // give 0.98 and pass, while 5 give 0.975 and fail.
  EXPECT_GE(1.0 - double(wrong) / characters, 0.98) << wrong << " of " << characters << " characters wrong";
}

}  // namespace QV_FILE_NS
