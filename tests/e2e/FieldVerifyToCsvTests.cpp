// The program as an operator uses it: a claim whose amount was misread breaks the office's rule of known amounts;
// in the verification window opened from the batch explorer the amount is retyped in field verification by keyboard,
// the rule clears, every field is confirmed with Enter, and the exported data file holds the corrected amount.

#include "AppTestSupport.h"
#include "E2eSupport.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineRules.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "Services/ShellSettings.h"
#include "TestSupport.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Export/ExportDefaults.h"

#include <QApplication>
#include <QDirIterator>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

TEST(EndToEnd, AFieldBreakingARuleIsRetypedInFieldVerificationAndTheDataFileHoldsTheValue) {
  AppTest::UseFreshSettings();
  const QString root = QvTest::NewTempDir("e2e-field-verify");
  CBackgroundProcessDialog::SetPollInterval(50);
  QvTest::CScriptedMessages messages;

  bool reachedExport = false, ruleCleared = false, dialogClosed = false;
  QString typedInto;
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(root, "Claims");
    ASSERT_TRUE(frame->GetProject());
    IProject* workspace = frame->GetProject()->GetWorkspace();
    Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section);
    const int64_t amount = section->GetChildNodes()->CreateNode(TNT_Text, "Amount")->GetId();
    const int64_t name = section->GetChildNodes()->CreateNode(TNT_Text, "Name")->GetId();
    CRuleSettings known;
    known.fields = {"Amount"};
    known.items = {"120", "5"};
    known.message = "Unknown amount";
    SetRuleSettings(definition->GetRuleDefs()->Add("Known amount", RuleTypeList).Get(), known);

    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    Qel::CPtr<IDocument> claim = batch->GetDocuments()->AddNew("Claim 1");
    claim->SetTemplate(definition.Get(), 0, 0);
    Qel::CArray<int> amountConfidence, nameConfidence;
    for (int c : {95, 90, 20}) amountConfidence.Add(c);
    for (int c : {10, 99, 99, 99}) nameConfidence.Add(c);
    claim->SetFieldValue(amount, "12O", FVT_Text, true, amountConfidence);
    claim->SetFieldValue(name, "Anna", FVT_Text, true, nameConfidence);
    MarkDocumentsRecognized({claim});
    claim->CheckRules();
    ASSERT_GT(claim->GetRuleErrors()->GetCount(), 0) << "the misread amount breaks the rule";

    auto run = [&](Wex::UINT id) {
      Wex::CCmdUI ui(id);
      ui.DoUpdate(frame, true);
      EXPECT_TRUE(ui.IsEnabled()) << id;
      if (ui.IsEnabled()) {
        EXPECT_TRUE(frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
      }
    };
    frame->OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    CObjectItem* item =
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), claim.Get(), true);
    ASSERT_NE(item, nullptr);
    grid->SelectItems({item});
    explorer->SetActiveView(grid->GetSafeHwnd());

    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVerificationDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      QPointer<QWidget> window = dialog->GetSafeHwnd();
      QApplication::setActiveWindow(window);
      CFieldVerificationView* view = dialog->GetFrame()->GetFieldView();
      ASSERT_NE(view, nullptr) << "the claim's values wait for field verification";
      ASSERT_NE(view->GetFieldWindow(), nullptr);
      IContextVerificationObject* object = view->GetFieldWindow()->GetObject();
      ASSERT_EQ(object->GetFieldName().Q(), "Amount");
      // The letter O over the last digit: two steps right, then the zero typed over it.
      QWidget* field = view->GetFieldWindow()->GetSafeHwnd();
      // The operator types at once: the keys must reach the field the window opened on, not another pane.
      EXPECT_TRUE(QvTest::WaitUntil([&] { return QApplication::focusWidget() == field; }, 5000))
          << "focus is on "
          << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->metaObject()->className())
                                          : "nothing");
      QTest::keyClick(field, Qt::Key_Right);
      QTest::keyClick(field, Qt::Key_Right);
      QTest::keyClick(field, Qt::Key_0);
      typedInto = view->GetFieldWindow()->GetText()->GetChars().Q();
      QTest::keyClick(field, Qt::Key_Return);
      Qel::CArray<Qel::CPtr<IRuleError>> errors;
      object->GetRuleErrors(errors);
      ruleCleared = errors.GetSize() == 0;
      // Enter confirms each field left, up to the end of the run.
      for (int pressed = 0; window && dialog->GetSession()->GetCurrentGroup() && pressed < 20; ++pressed) {
        CFieldVerificationView* current = dialog->GetFrame()->GetFieldView();
        ASSERT_TRUE(current && current->GetFieldWindow());
        QTest::keyClick(current->GetFieldWindow()->GetSafeHwnd(), Qt::Key_Return);
        QCoreApplication::processEvents();
      }
      QCoreApplication::processEvents();
      dialogClosed = !window || !dialog->IsWindow();
    });
    run(CBatchExplorerFrame::ID_VERIFY);
    EXPECT_TRUE(dialogClosed);
    EXPECT_TRUE(claim->IsVerified());
    // The claim was made by hand, not assembled from pages, which the export counts as erroneous: it is told once
    // to take such documents without asking.
    GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    GetShellSettings().m_skipErroneousDocumentsExport = false;
    // The batch's settings are those of the project's own type: a data file in the project's folder, taking
    // erroneous documents too (settings for correct ones only would leave the claim out).
    {
      const Qel::CPtr<IFileExportOptions> options =
          ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
      options->SetFolder(root);
      options->SetAllowedDocuments(2);
      const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
      CSyncWriter writer(own.Get());
      own->SetExportOptions(options.Get());
      writer.CommitWrite();
    }
    run(CBatchExplorerFrame::ID_EXPORT);
    reachedExport = true;
  }));
  ASSERT_TRUE(reachedExport);
  EXPECT_EQ(typedInto, "120");
  EXPECT_TRUE(ruleCleared);

  QString csv;
  for (QDirIterator it(root, {"*.csv"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) csv = it.next();
  ASSERT_FALSE(csv.isEmpty()) << "a data file was written";
  const std::vector<QStringList> rows = E2eTest::ReadCsv(csv);
  ASSERT_EQ(rows.size(), 2u) << "a header and the claim";
  const int column = rows[0].indexOf("Amount");
  ASSERT_GE(column, 0);
  EXPECT_EQ(rows[1][column], "120");
  EXPECT_EQ(rows[1][rows[0].indexOf("Name")], "Anna");
}

}  // namespace QV_FILE_NS
