// The batch types of a real project file through their dialogs: the list (Tools > Batch Types) with New, Copy,
// Properties, Delete and the in-place rename; the wizard that writes nothing before Finish and starts from the
// project's own type; the sheet that writes every page under one writer lock; the Recognition page's definition
// list and classification tree; the chooser of the explorers with the project's own type first and its memory;
// everything read back after the project is reopened.

#include "BatchTypes/BatchTypeNames.h"
#include "BoxViews/Template/BlockTypeCheckBoxes.h"
#include "BoxViews/Template/SelectBlockTypesDialog.h"
#include "BatchTypes/BatchTypeWizard.h"
#include "BatchTypes/BatchTypesListDlg.h"
#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Import/ImportOptionControls.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "Services/MainFrameServices.h"
#include "Services/StationType.h"
#include "Shared/CollectionNotifyImpl.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace BatchTypes;

namespace {

// Gives each test a project of its own in a new folder, with message boxes answered and recorded
// through messages. Tests change the project through the dialogs, then check the engine's objects,
// often after Reopen.
class BatchTypeDialogs : public ::testing::Test {
protected:
  // The classes are registered first, because the project object is then asked for by its class
  // name.
  void SetUp() override {
    RegisterEngineClasses();
    RegisterExportClasses();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Claims", 0);
  }
  // The project can already be closed here, for example when Reopen has closed it and the opening
  // then failed.
  void TearDown() override {
    if (project->IsOpen()) project->CloseProject();
  }
  // The path is read while the project is still open. Callers fetch the types again afterwards, so
  // that what they check was read back from the file.
  void Reopen() {
    const QString path = project->GetPath().Q();
    project->CloseProject();
    project->OpenProject(path);
  }
  Qel::CPtr<IBatchTypes> Types() { return project->GetBatchTypes(); }
  Qel::CPtr<IBatchType> DefaultType() { return project->GetProjectProperties()->GetDefaultBatchType(); }
  // Lists the names in the collection's order, which need not be the order of the dialog: that one
  // sorts its rows.
  QStringList Names() {
    QStringList names;
    for (int i = 0; i < Types()->GetCount(); ++i) names << Types()->GetAt(i)->GetName().Q();
    return names;
  }
  static QStringList Rows(QTreeWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) rows << list->topLevelItem(r)->text(0);
    return rows;
  }
  static QStringList Rows(QListWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->count(); ++r) rows << list->item(r)->text();
    return rows;
  }
  // A missing child is reported by its object name and comes back as null. EXPECT is used because
  // gtest's ASSERT macros return without a value and so cannot stand in a function that returns
  // one.
  template <class T>
  static T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    EXPECT_TRUE(child) << name;
    return child;
  }

  QString folder;
  Qel::CPtr<IProject> project;
  QvTest::CScriptedMessages messages;
};

}  // namespace

// Two sets of rules are compared on the same input: CheckWizardName answers with a message key,
// empty when the name is good, and IsListRenameAllowed with a plain yes or no.
TEST(BatchTypeNames, TheWizardAndTheListRefuseTheirOwnCharactersAndNumbersAreSkippedWhenTaken) {
  RegisterEngineClasses();
  const Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Names", 0);
  const Qel::CPtr<IBatchTypes> types = project->GetBatchTypes();
  const Qel::CPtr<IBatchType> own = types->AddNew("Claims");
  types->AddNew("Orders");
  struct Case {
    QString typed;
    const char* wizard;  // message key, "" accepted
    bool list;
  };
  // 50 characters pass and 51 fail. The name with "*" is also 51 long, and the wizard reports its
  // length, not the character. The two rule sets differ on purpose-made rows: a tab, "<" and ">"
  // are refused only by the wizard, an apostrophe only by the list.
  const Case cases[] = {
      {QString(50, 'x'), "", true},
      {QString(51, 'x'), "MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE", false},
      {QString(50, 'x') + "*", "MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE", false},
      {"   ", "MSG_SH_INVALID_BATCHTYPE_NAME", false},
      {"Tab\there", "MSG_SH_INVALID_BATCHTYPE_NAME", true},
      {"Quote\"d", "MSG_SH_INVALID_BATCHTYPE_NAME", false},
      {"a<b", "MSG_SH_INVALID_BATCHTYPE_NAME", true},
      {"a>b", "MSG_SH_INVALID_BATCHTYPE_NAME", true},
      {"it's", "", false},
      {"Orders", "MSG_SH_BATCH_TYPE_NAME_ALREADY_EXISTS", false},
      {"Claims", "", true},
      {"  Claims  ", "", true},
      {"a;b", "MSG_SH_INVALID_BATCHTYPE_NAME", false},
  };
  // The type being renamed is passed along, so its own name "Claims" is no duplicate, while
  // "Orders" belongs to another type and is refused.
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWizardName(*types, c.typed, own.Get()), QString(c.wizard)) << c.typed.toStdString();
    EXPECT_EQ(IsListRenameAllowed(*types, c.typed, own.Get()), c.list) << c.typed.toStdString();
  }
  // Creating: any type of the name is another one.
  EXPECT_EQ(CheckWizardName(*types, "Claims", nullptr), "MSG_SH_BATCH_TYPE_NAME_ALREADY_EXISTS");
  const QString prefix = Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME_PREFIX").Q();
  // Numbering starts at 1 and takes the first free number: with prefix + "1" free that is the
  // answer, and once it has been added the answer is prefix + "2".
  EXPECT_EQ(MakeDefaultBatchTypeName(*types), prefix + "1");
  types->AddNew(prefix + "1");
  EXPECT_EQ(MakeDefaultBatchTypeName(*types), prefix + "2");
  // Test batches are numbered differently: the bare prefix comes first. With "Test", "Test1" and
  // "Test2" taken the answer is "Test3", but with only "Test1" taken it is "Test".
  EXPECT_EQ(::MakeDefaultTestBatchName("Test", {"Test", "Test1", "Test2"}), "Test3");
  EXPECT_EQ(::MakeDefaultTestBatchName("Test", {"Test1"}), "Test");
  // This test does not use the fixture, so no TearDown closes the project for it.
  project->CloseProject();
}

TEST_F(BatchTypeDialogs, ANewTypeIsWrittenOnlyAtFinishAndStartsFromTheProjectsOwnTypeWithADataFileExport) {
  // The project's own type: settings a new type inherits, and a web-service export it does not.
  {
    const Qel::CPtr<IBatchType> own = DefaultType();
    // All settings are changed under one writer and committed before the block ends, so the wizard
    // later starts from the finished type.
    CSyncWriter writer(own.Get(), 1);
    own->SetStoredImageQuality(4);
    own->SetRecognitionFlag(false);
    own->SetDescription("Inherited");
    // The export is the one setting that must not be inherited. Choosing web service here makes it
    // differ from the data file export expected of the new type at the end.
    own->SetExportOptions(ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService).Get());
    GetBatchTypeStages(own.Get())->GetStage(BSK_BatchCheck)->SetEnabled(true);
    TWorkflowSettings workflow;
    workflow.number = 40;
    own->SetWorkflowSettings(workflow);
    writer.CommitWrite();
  }
  CBatchTypesListDlg list(Types().Get(), ST_Admin);
  int runs = 0;
  // The list hands over the wizard it has built, and the test plays the user. The value returned
  // is the dialog's result, so each way out has to match what was done to the wizard: rejected on
  // the first run, finished on the second.
  list.runWizard = [&](CBatchTypeWizard& wizard) {
    ++runs;
    EXPECT_TRUE(wizard.IsCreation());
    EXPECT_EQ(wizard.PageOrder().back(), int(CBatchTypeWizard::General));
    wizard.show();
    // The General page is the last one in the order, and five successful steps lead to it from the
    // first page.
    for (int step = 0; step < 5; ++step) EXPECT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), int(CBatchTypeWizard::General));
    QLineEdit* name = wizard.GeneralPage()->NameEdit();
    // The number is 1 in both runs, because the rejected first run left no type behind that could
    // have taken it.
    EXPECT_EQ(name->text(), Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME_PREFIX").Q() + "1");
    // Nothing reached the project while the pages were gone through.
    EXPECT_EQ(Types()->GetCount(), 0);
    if (runs == 1) {
      wizard.reject();
      return int(QDialog::Rejected);
    }
    // One character over the limit of 50: Finish must refuse, report the limit and leave the
    // wizard usable, since the same wizard is finished below.
    name->setText(QString(51, 'n'));
    EXPECT_FALSE(wizard.Finish());
    EXPECT_EQ(messages.Records().size(), 1u);
    // The lambda returns an int, so ASSERT cannot be used in it. The check keeps a missing message
    // from being read out of an empty list.
    if (!messages.Records().empty()) {
      EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE", "50"));
    }
    EXPECT_EQ(Types()->GetCount(), 0);
    // The surrounding spaces are cut off before the name is stored: the list shows "Motor"
    // afterwards.
    name->setText("  Motor  ");
    wizard.GeneralPage()->AddParam("Client", true);
    EXPECT_TRUE(wizard.Finish());
    return int(QDialog::Accepted);
  };
  // The first call runs the wizard that is rejected, the second one the wizard that is finished,
  // so the count stays 0 and then the single name appears.
  list.OnNew();
  EXPECT_EQ(Types()->GetCount(), 0);
  list.OnNew();
  ASSERT_EQ(Names(), QStringList{"Motor"});
  EXPECT_EQ(Rows(list.List()), QStringList{"Motor"});

  Reopen();
  const Qel::CPtr<IBatchType> type = Types()->GetAt(0);
  EXPECT_EQ(type->GetDescription(), "Inherited");
  EXPECT_EQ(type->GetStoredImageQuality(), 4);
  EXPECT_FALSE(type->GetRecognitionFlag());
  EXPECT_TRUE(GetBatchTypeStages(type.Get())->GetStage(BSK_BatchCheck)->IsEnabled());
  TWorkflowSettings workflow;
  type->GetWorkflowSettings(workflow);
  EXPECT_EQ(workflow.number, 40);
  // The batch check forces its stage on.
  EXPECT_TRUE(workflow.secondOption);
  const Qel::CPtr<IExportOptions> exported = type->GetExportOptions();
  ASSERT_TRUE(exported);
  // Description, image quality, recognition flag and workflow number came over from the project's
  // own type, but its web service export did not: the new type has a data file export.
  EXPECT_EQ(ExportSettings::GetExportTypeIndex(*exported), int(ExportSettings::ET_DataFile));
  ASSERT_EQ(type->GetRegistrationParameters()->GetCount(), 1);
  EXPECT_EQ(type->GetRegistrationParameters()->GetName(0), "Client");
  EXPECT_FALSE(type->HasClassification());
}

TEST_F(BatchTypeDialogs, TheParameterListsKeysSelectAllRenameOneToggleRequiredAndDelete) {
  CBatchTypesListDlg list(Types().Get(), ST_Admin);
  list.runWizard = [&](CBatchTypeWizard& wizard) -> int {
    wizard.show();
    // QApplication::focusWidget answers only for the active window, and the checks for the
    // in-place editor below depend on it.
    QApplication::setActiveWindow(&wizard);
    for (int step = 0; step < 5; ++step) wizard.Next();
    for (const char* name : {"A", "B", "C"}) wizard.GeneralPage()->AddParam(name, false);
    QTreeWidget* params = wizard.GeneralPage()->ParamList();
    params->setFocus();
    // Gives the check boxes of the second column as one string from top to bottom: "101" means
    // that the first and third parameters are required.
    const auto required = [params] {
      QString flags;
      for (int r = 0; r < params->topLevelItemCount(); ++r)
        flags += params->topLevelItem(r)->checkState(1) == Qt::Checked ? '1' : '0';
      return flags;
    };
    QTest::keyClick(params, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(params->selectedItems().size(), 3);
    QTest::keyClick(params, Qt::Key_Space);
    EXPECT_EQ(required(), "111") << "every selected row";
    // Renaming in place wants exactly one row.
    QTest::keyClick(params, Qt::Key_F2);
    // Three rows are selected at this point, so F2 must not have opened an editor.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    params->clearSelection();
    params->topLevelItem(1)->setSelected(true);
    // Only the middle row is selected now, and the key turns its box off again: "111" becomes
    // "101".
    QTest::keyClick(params, Qt::Key_Space);
    EXPECT_EQ(required(), "101");
    QTest::keyClick(params, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_TRUE(editor);
    // Without the editor the key clicks below would go to a null widget. The wizard is rejected
    // first, so that the list still gets a proper result.
    if (!editor) {
      wizard.reject();
      return int(QDialog::Rejected);
    }
    // While a name is edited the list's keys are the editor's: Delete deletes a letter, not the row.
    QTest::keyClick(editor, Qt::Key_End);
    // The cursor is at the end of the text, so the key has nothing to delete there. The unchanged
    // row count shows that the list did not take it.
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(params->topLevelItemCount(), 3);
    QTest::keyClick(editor, Qt::Key_Escape);
    params->setFocus();
    // The middle row is still selected from before, so this makes two selected rows. Delete then
    // removes A and B, and C remains.
    params->topLevelItem(0)->setSelected(true);
    QTest::keyClick(params, Qt::Key_Delete);
    EXPECT_EQ(params->topLevelItemCount(), 1);
    if (params->topLevelItemCount() == 1) {
      EXPECT_EQ(params->topLevelItem(0)->text(0), "C");
    }
    wizard.reject();
    return int(QDialog::Rejected);
  };
  list.OnNew();
}

// Follows one edit of an existing type from the sheet's controls to the reopened project, and
// counts the change reports on the way to show what is written at once and what only on OK.
TEST_F(BatchTypeDialogs, TheSheetWritesEveryPageUnderOneLockAndALoadedClassificationTurnsCancelIntoClose) {
  const Qel::CPtr<IBatchType> type = Types()->AddNew("Claims");
  type->GetRegistrationParameters()->Add("A", false);
  type->GetRegistrationParameters()->Add("Gone", false);
  const Qel::CPtr<CCollectionNotifyFunctions<IBatchType>> sink(new CCollectionNotifyFunctions<IBatchType>);
  QStringList reports;
  // Each report becomes "added/removed/changed", with a null list counted as 0: a single changed
  // type reads "0/0/1".
  sink->changed = [&](const auto* added, const auto* removed, const auto* changed) {
    reports << QStringLiteral("%1/%2/%3")
                   .arg(added ? added->size() : 0)
                   .arg(removed ? removed->size() : 0)
                   .arg(changed ? changed->size() : 0);
  };
  // Advised only after the type was added, so that its creation is not among the reports.
  Types()->Advise(sink.Get(), 0);
  {
    // Given an existing type, the wizard class works as a property sheet, and IsCreation is false.
    CBatchTypeWizard sheet(project.Get(), type.Get(), ST_Operator);
    sheet.show();
    EXPECT_FALSE(sheet.IsCreation());
    sheet.GeneralPage()->NameEdit()->setText("Claims 2024");
    sheet.GeneralPage()->DescriptionEdit()->setText("All claims");
    // A renamed to B and a new A in the same run: the stored A becomes B and a new A is added.
    QTreeWidget* params = sheet.GeneralPage()->ParamList();
    params->topLevelItem(0)->setText(0, "B");
    params->topLevelItem(1)->setSelected(true);
    // The first row is taken out of the selection explicitly, because DeleteSelectedParams must
    // remove "Gone" and keep the row just renamed to "B".
    params->topLevelItem(0)->setSelected(false);
    sheet.GeneralPage()->DeleteSelectedParams();
    // The name is free again because its old bearer is now "B". The new parameter is required
    // while the renamed one is not, so the checks after reopening can tell the two apart.
    sheet.GeneralPage()->AddParam("A", true);
    sheet.RecognitionPage()->SecondFlagCheck()->setChecked(true);
    Find<QCheckBox>(sheet.WorkflowPage(), "numberSwitch")->setChecked(true);
    Find<QSpinBox>(sheet.WorkflowPage(), "number")->setValue(70);
    sheet.BatchCheckPage()->EnabledCheck()->setChecked(true);
    // Nothing is written before OK.
    EXPECT_EQ(type->GetName(), "Claims");
    EXPECT_TRUE(reports.isEmpty());

    // A classification file is written at once: Cancel can no longer take it back.
    QFile tree(folder + "/invoices.cfl");
    ASSERT_TRUE(tree.open(QIODevice::WriteOnly));
    // The name line is what the page's status shows after loading. The two classes are not used by
    // any section, which is why the page asks a question.
    tree.write("QVCFL 1\nname=Invoices\ntext=Supplier invoices\nclass=Invoice\nclass=Credit note\n");
    tree.close();
    // The answer has to be waiting before the load, because the question comes up during that
    // call.
    messages.Handler().PushAnswer(Qel::IDYES);  // no section uses its classes: keep it anyway
    sheet.RecognitionPage()->LoadClassificationFile(tree.fileName());
    EXPECT_TRUE(type->HasClassification());
    EXPECT_EQ(sheet.CancelButton()->text(), Qel::GetMessageText("MSG_SH_BTN_CLOSE").Q());
    EXPECT_EQ(sheet.RecognitionPage()->ClassificationStatus()->text(), "Invoices");
    // Loading the file has already changed the stored type once. The list is cleared afterwards,
    // so the next check counts only what accept writes.
    EXPECT_EQ(reports, QStringList{"0/0/1"});
    reports.clear();
    sheet.accept();
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
  }
  // One report of the whole edit.
  EXPECT_EQ(reports, QStringList{"0/0/1"});
  Types()->Unadvise(sink.Get());
  Reopen();
  const Qel::CPtr<IBatchType> read = Types()->GetAt(0);
  EXPECT_EQ(read->GetName(), "Claims 2024");
  EXPECT_EQ(read->GetDescription(), "All claims");
  EXPECT_TRUE(read->GetSecondRecognitionFlag());
  EXPECT_TRUE(read->HasClassification());
  const Qel::CPtr<IBatchTypeRegistrationParameters> params = read->GetRegistrationParameters();
  ASSERT_EQ(params->GetCount(), 2);
  // The stored parameter kept its place and its optional state under the new name, "Gone" is no
  // longer there, and the new required "A" follows at the end.
  EXPECT_EQ(params->GetName(0), "B");
  EXPECT_FALSE(params->IsRequired(0));
  EXPECT_EQ(params->GetName(1), "A");
  EXPECT_TRUE(params->IsRequired(1));
  TWorkflowSettings workflow;
  read->GetWorkflowSettings(workflow);
  EXPECT_EQ(workflow.number, 70);
  // The sheet did not set this option directly: it comes with the batch check enabled above.
  EXPECT_TRUE(workflow.secondOption);
}

TEST_F(BatchTypeDialogs, TheDefinitionListMovesItsRowsAndForgetsADefinitionDeletedElsewhere) {
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project->GetDocumentDefinitions();
  // The order of creation matters for the checks below: made[0] is Invoice, made[1] Order, made[2]
  // Receipt and made[3] Claim.
  std::vector<Qel::CPtr<IDocumentTemplate>> made;
  for (const char* name : {"Invoice", "Order", "Receipt", "Claim"}) made.push_back(definitions->AddNew(name));
  const Qel::CPtr<IBatchType> type = Types()->AddNew("Claims");
  // Kept although not in use: the sheet must not lose it.
  type->SetDefinitionIds({made[1]->GetId()});
  CBatchTypeWizard sheet(project.Get(), type.Get(), ST_Admin);
  sheet.show();
  CRecognitionPage* page = sheet.RecognitionPage();
  // The type has a definition id but does not use its list, so the page shows "Order" in a
  // disabled list instead of dropping it.
  EXPECT_TRUE(page->AllRadio()->isChecked());
  EXPECT_FALSE(page->DefinitionList()->isEnabled());
  EXPECT_EQ(Rows(page->DefinitionList()), QStringList{"Order"});
  page->ListedRadio()->setChecked(true);
  EXPECT_TRUE(page->DefinitionList()->isEnabled());
  {
    CSelectBatchTypeTemplateDlg chooser(*page, definitions.Get());
    // The chooser offers only the definitions that the page does not list yet, so "Order" is
    // missing here.
    EXPECT_EQ(Rows(chooser.List()), (QStringList{"Invoice", "Receipt", "Claim"}));
    chooser.List()->clearSelection();
    chooser.List()->item(1)->setSelected(true);
    chooser.AddChosen();
    // The chooser stays for more, without what it moved.
    EXPECT_EQ(Rows(chooser.List()), (QStringList{"Invoice", "Claim"}));
    definitions->AddNew("Policy");
    // A definition added to the project while the chooser is open appears in it without reopening.
    EXPECT_EQ(Rows(chooser.List()), (QStringList{"Invoice", "Claim", "Policy"}));
    chooser.List()->clearSelection();
    chooser.List()->item(0)->setSelected(true);
    chooser.List()->item(1)->setSelected(true);
    chooser.AddChosen();
  }
  QListWidget* list = page->DefinitionList();
  // Chosen definitions are appended in the order they were added: "Receipt" from the first round,
  // then "Invoice" and "Claim". "Policy" was never chosen and stays out.
  ASSERT_EQ(Rows(list), (QStringList{"Order", "Receipt", "Invoice", "Claim"}));
  struct Move {
    std::vector<int> selected;
    bool up;
    QStringList after;
    std::vector<int> selectedAfter;
  };
  // Each move starts from the result of the one before. Rows 0 and 2 up changes nothing, not even
  // for row 2, because row 0 is already at the top. Rows 1 and 2 up pass "Order" as a block. Row 3
  // down is stopped by the end of the list. Rows 0 and 2 down each trade places with the row below
  // and end at 1 and 3.
  const Move moves[] = {
      {{0, 2}, true, {"Order", "Receipt", "Invoice", "Claim"}, {0, 2}},
      {{1, 2}, true, {"Receipt", "Invoice", "Order", "Claim"}, {0, 1}},
      {{3}, false, {"Receipt", "Invoice", "Order", "Claim"}, {3}},
      {{0, 2}, false, {"Invoice", "Receipt", "Claim", "Order"}, {1, 3}},
  };
  for (const Move& move : moves) {
    // The selection moves with the rows, so what the last move left selected has to be cleared
    // before the next one.
    list->clearSelection();
    for (int r : move.selected) list->item(r)->setSelected(true);
    page->MoveSelected(move.up);
    EXPECT_EQ(Rows(list), move.after);
    std::vector<int> selected;
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->isSelected()) selected.push_back(r);
    EXPECT_EQ(selected, move.selectedAfter);
  }
  // Renamed and deleted in the project while the sheet is open.
  made[2]->SetName("Receipt 2");
  // The new name appears in the same row, and the order made by the moves is kept.
  EXPECT_EQ(Rows(list), (QStringList{"Invoice", "Receipt 2", "Claim", "Order"}));
  definitions->DeleteTemplates({made[3]});
  EXPECT_EQ(Rows(list), (QStringList{"Invoice", "Receipt 2", "Order"}));
  sheet.accept();
  // The ids are stored in the order of the page's rows, "Invoice", "Receipt 2", "Order", and
  // without the deleted definition.
  EXPECT_EQ(type->GetDefinitionIds(), (std::vector<int64_t>{made[0]->GetId(), made[2]->GetId(), made[1]->GetId()}));
  EXPECT_TRUE(type->GetUsesDefinitionList());
}

TEST_F(BatchTypeDialogs, TheListCopiesDeletesRenamesAndSortsAndTheChooserRemembersItsChoicePerProject) {
  Types()->AddNew("Orders");
  const Qel::CPtr<IBatchType> claims = Types()->AddNew("claims");
  CBatchTypesListDlg list(Types().Get(), ST_Admin);
  // Sorting ignores case: by character code the "O" (79) would come before the "c" (99) and put
  // "Orders" first.
  EXPECT_EQ(Rows(list.List()), (QStringList{"claims", "Orders"}));
  // The list is already sorted by this column, so sorting by it again turns the order round, and
  // the second call turns it back.
  list.SortBy(0);
  EXPECT_EQ(Rows(list.List()), (QStringList{"Orders", "claims"}));
  list.SortBy(0);
  list.List()->clearSelection();
  list.List()->topLevelItem(0)->setSelected(true);
  list.OnCopy();
  // The copy gets a number in brackets and is sorted in at once, between its source and "Orders".
  EXPECT_EQ(Rows(list.List()), (QStringList{"claims", "claims (2)", "Orders"}));
  // The rename rules of the list: a quote is refused silently, a good name taken.
  list.RenameRow(0, "it's");
  EXPECT_EQ(claims->GetName(), "claims");
  EXPECT_TRUE(messages.Records().empty());
  // The row is sorted again after the rename, so "Motor" now stands behind "claims (2)". The
  // variable claims still refers to this type further down.
  list.RenameRow(0, "Motor");
  EXPECT_EQ(claims->GetName(), "Motor");
  EXPECT_EQ(Rows(list.List()), (QStringList{"claims (2)", "Motor", "Orders"}));
  // Delete asks; No keeps everything.
  list.List()->clearSelection();
  list.List()->topLevelItem(0)->setSelected(true);
  messages.Handler().PushAnswer(Qel::IDNO);
  list.DeleteSelected();
  // The refused deletion leaves the selection as it was, so the second call asks about the same
  // row, "claims (2)".
  EXPECT_EQ(Types()->GetCount(), 3);
  messages.Handler().PushAnswer(Qel::IDYES);
  list.DeleteSelected();
  EXPECT_EQ(Rows(list.List()), (QStringList{"Motor", "Orders"}));

  // The chooser: the project's own type first, the last choice remembered, a deleted one falls back.
  {
    CSelectBatchTypeDlg chooser(Types().Get(), -1);
    // Two types are left in the project, and the entry for its own type makes three.
    ASSERT_EQ(chooser.Combo()->count(), 3);
    EXPECT_EQ(chooser.Combo()->itemText(0), Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q());
    EXPECT_EQ(chooser.Combo()->currentIndex(), 0);
    chooser.Combo()->setCurrentIndex(chooser.Combo()->findText("Motor"));
    // A type added while it is open is offered at once, the choice kept.
    Types()->AddNew("Added");
    EXPECT_EQ(chooser.Combo()->count(), 4);
    // Compared by text, because a new entry can shift the index of the chosen one.
    EXPECT_EQ(chooser.Combo()->currentText(), "Motor");
    chooser.accept();
    EXPECT_EQ(chooser.GetChosenId(), claims->GetId());
  }
  {
    // accept stored the choice, so a new chooser for the same project starts with it.
    CSelectBatchTypeDlg chooser(Types().Get(), -1);
    EXPECT_EQ(chooser.Combo()->currentText(), "Motor");
  }
  Types()->Delete(claims.Get());
  {
    CSelectBatchTypeDlg chooser(Types().Get(), -1);
    EXPECT_EQ(chooser.Combo()->currentIndex(), 0);
    chooser.accept();
    // The project's own type is reported with the id 0, and the chooser falls back to it once the
    // remembered type has been deleted.
    EXPECT_EQ(chooser.GetChosenId(), 0);
  }
}

TEST_F(BatchTypeDialogs, TestBatchesAreMadeWithDefaultNamesAndTypesAndAnOpenedOneBlocksTheWholeDeletion) {
  const QString prefix = Qel::GetMessageText("MSG_SH_DEFAULT_TEST_BATCH_NAME_PREFIX").Q();
  const Qel::CPtr<IProjectBatches> tests = project->GetTestBatches();
  // The bare prefix and the numbers 1 and 2 are taken, so the dialog has to propose number 3.
  for (const QString& name : {prefix, prefix + "1", prefix + "2"}) tests->AddNew(name);
  const Qel::CPtr<IBatchType> motor = Types()->AddNew("Motor");
  {
    CChooseTestBatchDialog chooser(project.Get(), "definition", nullptr);
    chooser.runNewBatchDialog = [&](CNewTestBatchDialog& dialog) {
      EXPECT_EQ(dialog.NameEdit()->text(), prefix + "3");
      EXPECT_EQ(dialog.TypeCombo()->currentIndex(), 0);
      // A name taken keeps the dialog open.
      dialog.NameEdit()->setText(prefix + "1");
      dialog.accept();
      // The result is still 0 because the refused accept did not close the dialog. One message
      // tells the user about the name.
      EXPECT_EQ(dialog.result(), 0);
      EXPECT_EQ(messages.Records().size(), 1u);
      // An empty name is not refused: the batch is created under the default name, prefix + "3".
      dialog.NameEdit()->setText("");
      dialog.DescriptionEdit()->setText("Scanned on Monday");
      dialog.TypeCombo()->setCurrentIndex(dialog.TypeCombo()->findText("Motor"));
      dialog.accept();
      return dialog.result();
    };
    chooser.OnNewBatch();
    ASSERT_EQ(tests->GetCount(), 4);
    const Qel::CPtr<IBatch> made = tests->GetAt(3);
    EXPECT_EQ(made->GetName().Q(), prefix + "3");
    EXPECT_EQ(made->GetBatchType(), motor->GetId());
    EXPECT_EQ(made->GetComment(), "Scanned on Monday");
    // The new batch is appended as the fourth row and made the current one.
    EXPECT_EQ(chooser.GetList()->indexOfTopLevelItem(chooser.GetList()->currentItem()), 3);
    // Each row says what the batch is for and of which type it is; a batch of the project's own type names it so.
    const auto row = [&](int r) {
      const QTreeWidgetItem* item = chooser.GetList()->topLevelItem(r);
      return QStringList{item->text(0), item->text(1), item->text(2)};
    };
    const QString own = Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q();
    EXPECT_EQ(row(3), (QStringList{prefix + "3", "Scanned on Monday", "Motor"}));
    EXPECT_EQ(row(0), (QStringList{prefix, "", own}));
    EXPECT_EQ(chooser.GetList()->columnCount(), 3);
    // The batch type chosen is proposed next time.
    CNewTestBatchDialog again(project.Get(), {}, nullptr);
    EXPECT_EQ(again.TypeCombo()->currentText(), "Motor");
    // No names are passed to this dialog, so the bare prefix is free and is proposed without a
    // number, although the project holds such a batch.
    EXPECT_EQ(again.NameEdit()->text(), prefix);

    // Clears the earlier messages, so that the positions below count from this deletion: record 0
    // is the question and record 1 the refusal.
    messages.Handler().Clear();
    chooser.GetList()->clearSelection();
    for (int r : {0, 1, 2}) chooser.GetList()->topLevelItem(r)->setSelected(true);
    {
      // The second batch is open (its lock held).
      const CSyncReader open(tests->GetAt(1).Get());
      messages.Handler().PushAnswer(Qel::IDYES);
      chooser.DeleteSelected();
      ASSERT_EQ(messages.Records().size(), 2u);
      EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_CANT_DELETE_OPENED_BATCH"));
      // The other two selected batches were not locked, yet they stay as well: one open batch
      // stops the whole deletion.
      EXPECT_EQ(tests->GetCount(), 4);
    }
    // The reader was released at the end of the block above, so the same three rows can be deleted
    // now, which leaves 4 - 3 = 1 batch.
    for (int r : {0, 1, 2}) chooser.GetList()->topLevelItem(r)->setSelected(true);
    // The Delete key in the list asks as the button does.
    messages.Handler().PushAnswer(Qel::IDYES);
    QTest::keyClick(chooser.GetList(), Qt::Key_Delete);
    EXPECT_EQ(tests->GetCount(), 1);
    EXPECT_EQ(chooser.GetList()->topLevelItemCount(), 1);
  }
  {
    // The columns share the list at first; the widths a user leaves are those of the next chooser.
    CChooseTestBatchDialog first(project.Get(), "definition", nullptr);
    first.show();
    const int third = first.GetList()->columnWidth(0);
    EXPECT_GT(third, 20);
    EXPECT_EQ(first.GetList()->columnWidth(1), third);
    EXPECT_GE(first.GetList()->columnWidth(2), third);  // the last one takes what is left over
    first.GetList()->setColumnWidth(1, third + 40);
    // Leaving by Cancel also keeps the column widths: the second chooser opens with the second
    // column 40 wider.
    first.reject();
    CChooseTestBatchDialog second(project.Get(), "definition", nullptr);
    second.show();
    EXPECT_EQ(second.GetList()->columnWidth(0), third);
    EXPECT_EQ(second.GetList()->columnWidth(1), third + 40);
    second.reject();
  }
  Reopen();
  ASSERT_EQ(project->GetTestBatches()->GetCount(), 1);
  // The one batch left is the one made in the dialog, and it still carries its type after
  // reopening.
  EXPECT_EQ(project->GetTestBatches()->GetAt(0)->GetName().Q(), prefix + "3");
  EXPECT_EQ(project->GetTestBatches()->GetAt(0)->GetBatchType(), motor->GetId());
}

// The chooser proposes the batch chosen last, found by its id, and opens where the user left it.
// A name the list cuts shows whole in a tip while the mouse rests on it (a whole one shows none), and the list
// opens again where it was closed.
TEST_F(BatchTypeDialogs, ACutNameShowsWholeInATipAndTheListOpensWhereItWasClosed) {
  const QString longName = "Claims of the northern region received by post";
  Types()->AddNew(longName);
  Types()->AddNew("Orders");
  const QRect left(120, 80, 640, 420);
  {
    CBatchTypesListDlg list(Types().Get(), ST_Admin);
    list.show();
    list.setGeometry(left);
    QTreeWidget* rows = list.List();
    rows->setColumnWidth(0, 60);
    // QList::value gives a null pointer when nothing was found, where indexing an empty list would
    // be invalid. The check below then stops the test.
    QTreeWidgetItem* cut = rows->findItems(longName, Qt::MatchExactly, 0).value(0);
    QTreeWidgetItem* whole = rows->findItems("Orders", Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(cut && whole);
    EXPECT_TRUE(list.IsNameCut(cut));
    EXPECT_FALSE(list.IsNameCut(whole));
    // Sends the help event a resting mouse would cause and returns the tip's text, or an empty
    // string when no tip came up.
    const auto tipAt = [&](QTreeWidgetItem* item) {
      // A tip shown before goes first (it fades out on its own timer).
      QToolTip::hideText();
      EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
      // visualItemRect is in viewport coordinates, so the point fits the event sent to the
      // viewport. The tip itself also needs the global position.
      const QPoint at = rows->visualItemRect(item).topLeft() + QPoint(10, 3);
      QHelpEvent help(QEvent::ToolTip, at, rows->viewport()->mapToGlobal(at));
      QApplication::sendEvent(rows->viewport(), &help);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(cut), longName);
    EXPECT_EQ(tipAt(whole), QString());
    rows->setColumnWidth(0, 600);
    // The same row that had a tip at width 60 has none at 600, so the tip depends on the column's
    // width and not only on the name.
    EXPECT_EQ(tipAt(cut), QString()) << "wide enough, nothing to tip";
    list.reject();
  }
  CBatchTypesListDlg again(Types().Get(), ST_Admin);
  // The first list was left by reject, so Cancel remembers the window too. Only the size is
  // compared, not the position.
  EXPECT_EQ(again.geometry().size(), left.size());
  again.reject();
}

TEST_F(BatchTypeDialogs, TheChooserKeepsTheChosenBatchByItsIdAndItsWindowWhereItWasLeft) {
  const Qel::CPtr<IProjectBatches> tests = project->GetTestBatches();
  for (const char* name : {"North", "South", "West"}) tests->AddNew(name);
  const QRect left(140, 90, 720, 430);
  {
    CChooseTestBatchDialog chooser(project.Get(), "definition", nullptr);
    chooser.show();
    // Row 2 is "West", the last of the three. accept below stores both this choice and the
    // window's geometry.
    chooser.GetList()->setCurrentItem(chooser.GetList()->topLevelItem(2));
    chooser.setGeometry(left);
    chooser.accept();
    ASSERT_TRUE(chooser.GetBatch());
    EXPECT_EQ(chooser.GetBatch()->GetName().Q(), "West");
  }
  // A batch before it deleted moves its row, not the choice.
  tests->DeleteBatch(tests->GetAt(0).Get());
  CChooseTestBatchDialog again(project.Get(), "definition", nullptr);
  again.show();
  ASSERT_TRUE(again.GetList()->currentItem());
  // "West" has moved from row 2 to row 1. Had the row been remembered, the choice would now point
  // past the end of the list.
  EXPECT_EQ(again.GetList()->currentItem()->text(0), "West");
  EXPECT_EQ(again.geometry().size(), left.size());
  again.reject();
  // The chosen batch gone: the first one is proposed.
  tests->DeleteBatch(tests->GetAt(1).Get());
  CChooseTestBatchDialog third(project.Get(), "definition", nullptr);
  ASSERT_TRUE(third.GetList()->currentItem());
  // With "North" and "West" deleted, only "South" is left, and it is proposed although it was
  // never chosen.
  EXPECT_EQ(third.GetList()->currentItem()->text(0), "South");
}

TEST(BlockTypeCheckBoxes, SelectAllSkipsADisabledTypeAndTypesAreReadInTheTablesOrder) {
  QvTest::CScriptedMessages boxes;
  CSelectBlockTypesDialog dialog(false);
  dialog.Create(nullptr);
  dialog.DisableTypes({1});
  // DoModal below blocks until the dialog ends, so the steps are queued first and run from its
  // event loop.
  QTimer::singleShot(0, [&] {
    // The control of a block type has the id kFirstTypeId plus the type's number.
    auto box = [&](int type) {
      return qobject_cast<QCheckBox*>(dialog.GetDlgItem(CSelectBlockTypesDialog::kFirstTypeId + Wex::UINT(type)));
    };
    ASSERT_TRUE(box(0) && box(1) && box(2) && box(11));
    CBlockTypeCheckBoxes reader(&dialog, CSelectBlockTypesDialog::kFirstTypeId);
    EXPECT_FALSE(reader.HasCheckedTypes());
    QPushButton* all = dialog.GetSafeHwnd()->findChild<QPushButton*>("selectAll");
    ASSERT_TRUE(all);
    all->click();
    EXPECT_TRUE(box(0)->isChecked() && box(2)->isChecked() && box(11)->isChecked());
    EXPECT_FALSE(box(1)->isChecked());
    // The boxes are read on request: the reader is asked again after the click on Select all and
    // only then has checked types.
    reader.ReadCheckedTypes();
    EXPECT_TRUE(reader.HasCheckedTypes());
    // Select all had checked type 2, and this click clears it again, so 0 and 11 remain for the
    // result.
    box(2)->click();
    // Sending the OK command ends the modal loop, and DoModal returns IDOK.
    dialog.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  Qel::CArray<int> types;
  // Asked after the dialog has ended, so the types must have been collected when OK was handled
  // and not from the boxes now.
  dialog.GetSelectedTypes(types);
  // Separator first, then anchor barcode: the table's order, not the numbers'.
  EXPECT_EQ(std::vector<int>(types.begin(), types.end()), (std::vector<int>{0, 11}));
}

}  // namespace QV_FILE_NS
