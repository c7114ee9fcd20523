// The settings sheet as the project explorer keeps it beside its grid of batches, over a real project file: the
// Properties command, the sheet following the grid's selection at idle time, applying before it moves on,
// several batches edited as one, a refused name, and the sheet's own pages and exchange of undecided values.

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Services/ShellSettings.h"
#include "TestSupport.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

enum : Wex::UINT { IDC_NAME = 1094, IDC_COMMENT = 1584, IDC_PRIORITY = 2259 };

class SettingsSheet : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    settings.m_batchesColumns->Load();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    for (int i = 0; i < SettingsPageCatalogueSize; ++i)
      Qel::CSetup<bool>("Shell\\SettingsPages", GetSettingsPageClassName(i), false).Set(false);
    a = m_project->GetBatches()->AddNew("A");
    a->GetDocuments()->AddNew("D1");
    a->GetDocuments()->AddNew("D2");
    b = m_project->GetBatches()->AddNew("B");
    b->SetPriority(3);
  }
  void TearDown() override {
    if (m_frame) m_frame->DestroyWindow();
    a = b = nullptr;
    m_project->CloseProject();
  }
  CProjectExplorerFrame& Open() {
    m_frame = new CProjectExplorerFrame(m_project.Get(), false);
    EXPECT_TRUE(m_frame->CreateAndArrange(&m_host));
    m_host.resize(800, 400);
    m_host.show();
    return *m_frame;
  }
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(m_frame, true);
    return ui.IsEnabled();
  }
  bool Run(Wex::UINT id) { return m_frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr); }
  // The grid's selection changes as a click would change it; the sheet follows at the next idle moment.
  void SelectAndIdle(const Qel::CArray<Qel::CPtr<IBatch>>& batches) {
    m_frame->SelectBatches(batches);
    m_frame->OnIdleUpdate();
  }
  CSettingsDialog* Sheet() const { return m_frame->GetPropertiesDialog(); }
  CSettingsPage* Page() const { return Sheet()->GetActiveSettingsPage(); }
  QString Text(Wex::UINT id) const { return Page()->GetDlgItemText(id); }
  void Type(Wex::UINT id, const QString& text) {
    QWidget* control = Page()->GetDlgItem(id);
    ASSERT_TRUE(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) edit->selectAll();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    QTest::keyClicks(control, text);
  }
  static QString Multiple() { return Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q(); }

  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  QWidget m_host;
  CProjectExplorerFrame* m_frame = nullptr;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IBatch> a, b;
};

}  // namespace

TEST_F(SettingsSheet, PropertiesOpenTheSheetBesideTheFrameAndItFollowsTheSelection) {
  Open();
  // Nothing selected in the grid: the frame's selection is the batch collection, which no page edits.
  m_frame->SelectBatches({});
  EXPECT_FALSE(Enabled(CExplorerFrame::ID_PROPERTIES));
  Run(CExplorerFrame::ID_PROPERTIES);
  EXPECT_FALSE(m_frame->IsPropertiesDialogVisible());

  m_frame->SelectBatches({a});
  EXPECT_TRUE(Enabled(CExplorerFrame::ID_PROPERTIES));
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  ASSERT_TRUE(m_frame->IsPropertiesDialogVisible());
  EXPECT_FALSE(Sheet()->IsModal());
  ASSERT_EQ(Sheet()->GetPageCount(), 3);
  EXPECT_EQ(Sheet()->GetSettingsPage(1)->GetName(), "IDD_SH_PROP_BATCH_PROCESSING");
  // A page the user has not opened has no window and is not applied.
  EXPECT_FALSE(Sheet()->GetSettingsPage(1)->IsWindow());
  EXPECT_EQ(Sheet()->GetSafeHwnd()->windowTitle(), "A Properties");
  EXPECT_EQ(Text(IDC_NAME), "A");
  EXPECT_EQ(Text(1079), "0 pages in 2 documents");

  // An edit that is not applied yet goes to its batch before the sheet shows the next one.
  Type(IDC_COMMENT, "checked twice");
  EXPECT_TRUE(Page()->IsModified());
  SelectAndIdle({b});
  EXPECT_EQ(a->GetComment(), "checked twice");
  EXPECT_EQ(Text(IDC_NAME), "B");
  EXPECT_EQ(Text(IDC_COMMENT), "");
  EXPECT_EQ(Text(IDC_PRIORITY), GetTaskPriorityName(3).Q());
  EXPECT_EQ(Sheet()->GetSafeHwnd()->windowTitle(), "B Properties");

  // The page the user had open stays open for a selection of the same kind, and a new sheet opens on it.
  ASSERT_TRUE(Sheet()->SetActivePage(1));
  EXPECT_EQ(Text(1596), "0");
  SelectAndIdle({a});
  EXPECT_EQ(Page()->GetName(), "IDD_SH_PROP_BATCH_PROCESSING");
  EXPECT_TRUE(Qel::CSetup<bool>("Shell\\SettingsPages", "Pellomar.Shell.BatchProcessingPage", false).Get());
  {
    CSettingsDialog another({b}, false, nullptr);
    ASSERT_TRUE(another.Create(&m_host));
    EXPECT_EQ(another.GetActiveIndex(), 1);
  }
  ASSERT_TRUE(Sheet()->SetActivePage(0));
  SelectAndIdle({b});
  // Without a refresh request the idle update leaves the sheet alone.
  m_frame->OnIdleUpdate();
  EXPECT_EQ(Text(IDC_NAME), "B");

  // A selection no page takes clears the sheet to the empty page, whose Cancel says Close.
  SelectAndIdle({});
  ASSERT_TRUE(m_frame->IsPropertiesDialogVisible());
  EXPECT_EQ(Page()->GetName(), "IDD_SH_PROP_EMPTY");
  EXPECT_EQ(Sheet()->GetSafeHwnd()->windowTitle(), "Properties");
  EXPECT_EQ(qobject_cast<QPushButton*>(Sheet()->GetDlgItem(Qel::IDCANCEL))->text(), "Close");

  SelectAndIdle({a});
  EXPECT_EQ(Text(IDC_COMMENT), "checked twice");
  EXPECT_TRUE(m_frame->ClosePropertiesDialog());
  EXPECT_FALSE(m_frame->IsPropertiesDialogVisible());
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(SettingsSheet, SeveralBatchesAreEditedAsOneAndDisagreeingValuesAreLeftAlone) {
  a->SetComment("first");
  Open();
  m_frame->SelectBatches({a, b});
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  EXPECT_EQ(Sheet()->GetSafeHwnd()->windowTitle(), Multiple() + " Properties");
  EXPECT_EQ(Text(IDC_NAME), Multiple());
  EXPECT_FALSE(Page()->GetDlgItem(IDC_NAME)->isEnabled());
  EXPECT_EQ(Text(IDC_PRIORITY), Multiple());
  EXPECT_EQ(Text(IDC_COMMENT), Multiple());

  // Applying without touching the undecided values writes none of them, and no name.
  ASSERT_TRUE(Sheet()->ApplyChanges());
  EXPECT_EQ(a->GetComment(), "first");
  EXPECT_EQ(b->GetComment(), "");
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_EQ(b->GetName(), "B");

  // A comment typed in goes to both; OK closes the sheet.
  Type(IDC_COMMENT, "both");
  Sheet()->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  EXPECT_EQ(a->GetComment(), "both");
  EXPECT_EQ(b->GetComment(), "both");
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_FALSE(m_frame->IsPropertiesDialogVisible());
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(SettingsSheet, ARefusedNameKeepsTheSheetAndTheInputUntilItIsMended) {
  Open();
  m_frame->SelectBatches({a});
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  struct TCase {
    const char* name;
    const char* message;
  } const cases[] = {
      {"B", "MSG_SH_BATCH_ALREADY_EXIST"}, {"A:1", "MSG_SH_INVALID_BATCH_NAME"}, {"", "MSG_SH_INVALID_BATCH_NAME"}};
  for (const TCase& c : cases) {
    messages.Handler().Clear();
    Type(IDC_NAME, c.name);
    Sheet()->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    ASSERT_TRUE(m_frame->IsPropertiesDialogVisible()) << c.name;
    ASSERT_EQ(messages.Records().size(), 1u) << c.name;
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText(c.message)) << c.name;
    EXPECT_EQ(a->GetName(), "A");
  }
  // Moving the selection on does not throw the refused input away: the sheet stays on the batch.
  messages.Handler().Clear();
  Type(IDC_NAME, "B");
  SelectAndIdle({b});
  EXPECT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(Text(IDC_NAME), "B");
  EXPECT_EQ(static_cast<CBatchGeneralPage*>(Page())->GetEditedObjects()[0].Get(), a.Get());
  // Nor does closing: the sheet stays.
  EXPECT_FALSE(m_frame->ClosePropertiesDialog());
  EXPECT_TRUE(m_frame->IsPropertiesDialogVisible());
  // Its own name is no clash.
  Type(IDC_NAME, "A");
  EXPECT_TRUE(Sheet()->ApplyChanges());
  Type(IDC_NAME, "Renamed");
  EXPECT_TRUE(m_frame->ClosePropertiesDialog());
  EXPECT_EQ(a->GetName(), "Renamed");
}

TEST_F(SettingsSheet, OneApplyIsOneUndoStep) {
  Qel::CPtr<IUndoStack> undo = m_project->GetUndoStack();
  undo->Clear();
  CSettingsDialog sheet({a}, false, undo.Get());
  ASSERT_TRUE(sheet.Create(&m_host));
  sheet.GetSettingsPage(0)->SetDlgItemText(IDC_NAME, "Renamed");
  sheet.GetSettingsPage(0)->SetDlgItemText(IDC_COMMENT, "note");
  ASSERT_TRUE(sheet.ApplyChanges());
  EXPECT_EQ(a->GetName(), "Renamed");
  EXPECT_EQ(a->GetComment(), "note");
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_FALSE(undo->CanUndo());
  // The page heard the change it did not make and shows it.
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(IDC_NAME), "A");

  // Moving on to another selection writes the pending edit once: one step, undone at once.
  sheet.GetSettingsPage(0)->SetDlgItemText(IDC_NAME, "Second");
  ASSERT_TRUE(sheet.RebuildPages({b}, true));
  EXPECT_EQ(a->GetName(), "Second");
  undo->Undo();
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_FALSE(undo->CanUndo());
}

TEST_F(SettingsSheet, ChangesElsewhereReloadThePageAndARemovedBatchClearsTheSheet) {
  Open();
  m_frame->SelectBatches({a});
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  a->SetComment("from elsewhere");
  EXPECT_EQ(Text(IDC_COMMENT), "from elsewhere");
  // Even while the sheet is hidden.
  Sheet()->GetSafeHwnd()->hide();
  m_project->GetBatches()->DeleteBatch(a.Get());
  EXPECT_EQ(Page()->GetName(), "IDD_SH_PROP_EMPTY");
}

TEST_F(SettingsSheet, AHiddenFrameClosesItsSheetAtIdleWritingItFirst) {
  Open();
  m_frame->SelectBatches({a});
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  Type(IDC_COMMENT, "kept");
  m_host.hide();
  m_frame->RequestPropertiesRefresh();
  m_frame->OnIdleUpdate();
  EXPECT_FALSE(m_frame->IsPropertiesDialogVisible());
  EXPECT_EQ(a->GetComment(), "kept");
}

TEST_F(SettingsSheet, TheSheetTakesOnlyRegisteredPagesThatAcceptEveryObject) {
  // A batch with a document is taken by no page; so is an empty selection at construction.
  EXPECT_EQ(CSettingsDialog({a, a->GetDocuments()->GetAt(0)}, false, nullptr).GetPageCount(), 0);
  EXPECT_EQ(CSettingsDialog({}, false, nullptr).GetPageCount(), 0);
  // The same batch twice is edited once.
  CSettingsDialog sheet({a, a}, true, nullptr);
  ASSERT_EQ(sheet.GetPageCount(), 3);
  EXPECT_EQ(static_cast<CBatchGeneralPage*>(sheet.GetSettingsPage(0))->GetEditedObjects().GetSize(), 1);
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetName(), "IDD_SH_PROP_BATCH_GENERAL");
  // A read-only sheet cannot be confirmed, and its pages cannot be edited.
  ASSERT_TRUE(sheet.Create(&m_host));
  EXPECT_FALSE(sheet.GetDlgItem(Qel::IDOK)->isEnabled());
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(sheet.GetSettingsPage(0)->GetDlgItem(IDC_COMMENT))->isReadOnly());
  // The same selection in another order leaves the page as it is.
  const Qel::CUnicodeString before = sheet.GetSettingsPage(0)->GetDlgItemText(IDC_NAME);
  CSettingsPage* page = sheet.GetSettingsPage(0);
  EXPECT_TRUE(sheet.RebuildPages({a}, true));
  EXPECT_EQ(sheet.GetSettingsPage(0), page);
  EXPECT_EQ(page->GetDlgItemText(IDC_NAME), before);
  // A selection no page takes leaves the sheet unchanged.
  EXPECT_FALSE(sheet.RebuildPages({m_project->GetBatches()}, true));
  EXPECT_EQ(sheet.GetSettingsPage(0), page);
  sheet.DestroyWindow();

  // A look at the sheet as a person sees it.
  Open();
  m_frame->SelectBatches({a});
  ASSERT_TRUE(Run(CExplorerFrame::ID_PROPERTIES));
  Type(IDC_COMMENT, "Scanned on Monday");
  Sheet()->GetSafeHwnd()->adjustSize();
  const QString folder = QvTest::ScreensDir();
  EXPECT_TRUE(Sheet()->GetSafeHwnd()->grab().save(folder + "/SettingsSheetBatch.png"));
  m_frame->SelectBatches({a, b});
  m_frame->OnIdleUpdate();
  ASSERT_TRUE(Sheet()->SetActivePage(1));
  EXPECT_EQ(Text(1596), "0");
  EXPECT_TRUE(Sheet()->GetSafeHwnd()->grab().save(folder + "/SettingsSheetBatchesProcessing.png"));
}

TEST(SettingsExchange, UndecidedValuesShowAsSuchAndAreWrittenOnlyOnceDecided) {
  QvTest::CScriptedMessages messages;
  const QString dir = QvTest::NewTempDir();
  QFile file(dir + "/IDD_TEST_EXCHANGE.ui");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><class>T</class>
<widget class="QWidget" name="T"><layout class="QVBoxLayout" name="l">
<item><widget class="QCheckBox" name="c"><property name="ctrlId" stdset="0"><number>10</number></property></widget></item>
<item><widget class="QRadioButton" name="y"><property name="ctrlId" stdset="0"><number>11</number></property></widget></item>
<item><widget class="QRadioButton" name="n"><property name="ctrlId" stdset="0"><number>12</number></property></widget></item>
<item><widget class="QComboBox" name="b"><property name="ctrlId" stdset="0"><number>13</number></property></widget></item>
<item><widget class="QLineEdit" name="e"><property name="ctrlId" stdset="0"><number>14</number></property></widget></item>
</layout></widget></ui>)");
  file.close();

  struct CValues {
    bool check = false, checkDefined = false;
    bool yes = false, yesDefined = false;
    std::intptr_t data = 0;
    bool dataDefined = false;
    Qel::CUnicodeString text;
    bool textDefined = false;
    int minLength = 2, maxLength = 4;
  } values;
  class CTestDialog : public Wex::CDialog {
  public:
    explicit CTestDialog(CValues& v) : m_v(v) {}
    void DoDataExchange(Wex::CDataExchange& dx) override {
      ExchangeMultiCheck(dx, 10, m_v.check, m_v.checkDefined);
      ExchangeMultiRadioBool(dx, 11, 12, m_v.yes, m_v.yesDefined);
      ExchangeMultiListData(dx, 13, m_v.data, m_v.dataDefined);
      ExchangeMultiTextLimited(dx, 14, m_v.text, m_v.textDefined, m_v.minLength, m_v.maxLength);
    }
    bool OnInitDialog() override {
      auto* combo = qobject_cast<QComboBox*>(GetDlgItem(13));
      combo->addItem("one", 1);
      combo->addItem("two", 2);
      return CDialog::OnInitDialog();
    }
    CValues& m_v;
  } dialog(values);
  dialog.SetTemplateFile(dir + "/IDD_TEST_EXCHANGE.ui");
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* check = qobject_cast<QCheckBox*>(dialog.GetDlgItem(10));
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(13));
  // Loaded undecided: an indeterminate box, no radio checked, a first list entry for disagreeing objects.
  EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(dialog.IsDlgButtonChecked(11) || dialog.IsDlgButtonChecked(12));
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  EXPECT_EQ(dialog.GetDlgItemText(14), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  // Saved untouched, everything stays undecided.
  ASSERT_TRUE(dialog.ValidateData() && dialog.SaveData());
  EXPECT_FALSE(values.checkDefined || values.yesDefined || values.dataDefined || values.textDefined);
  // Clicking cycles the box through all three states; decided values are written and the extra entry goes.
  QSet<int> states;
  for (int i = 0; i < 3; ++i) {
    check->click();
    states.insert(check->checkState());
  }
  EXPECT_EQ(states.size(), 3);
  check->setCheckState(Qt::Checked);
  dialog.CheckDlgButton(12, Wex::BST_CHECKED);
  combo->setCurrentIndex(2);
  dialog.SetDlgItemText(14, " abc ");
  ASSERT_TRUE(dialog.ValidateData() && dialog.SaveData());
  EXPECT_TRUE(values.check && values.checkDefined);
  EXPECT_TRUE(!values.yes && values.yesDefined);
  EXPECT_TRUE(values.data == 2 && values.dataDefined);
  EXPECT_TRUE(values.text == "abc" && values.textDefined);
  EXPECT_EQ(combo->count(), 2);
  // Decided values load two-state; a text outside its bounds is refused with the bounds.
  ASSERT_TRUE(dialog.LoadData());
  EXPECT_FALSE(check->isTristate());
  dialog.SetDlgItemText(14, "abcdef");
  EXPECT_FALSE(dialog.ValidateData());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", "2", "4"));
  // A decided yes/no pair left with neither checked is refused.
  dialog.SetDlgItemText(14, "abc");
  dialog.CheckDlgButton(12, Wex::BST_UNCHECKED);
  EXPECT_FALSE(dialog.ValidateData());
  EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_RADIO_UNCHECKED"));
  dialog.DestroyWindow();
}

TEST(SettingsExchange, BatchNamesRefuseTheCharactersOfTheNameRules) {
  for (const char* name : {"", "a\\b", "a|b", "a/b", "a?b", "a\"b", "a'b", "a[b", "a]b", "a:b", "a;b", "a*b"})
    EXPECT_FALSE(IsValidBatchName(name)) << name;
  EXPECT_TRUE(IsValidBatchName("Batch 1 (Monday)"));
  // The text that stands for several batches must pass, or several batches could never be applied.
  EXPECT_TRUE(IsValidBatchName(Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION)));
}

// What a batch holds reads in the singular for one page or one document.
TEST(BatchContents, OnePageAndOneDocumentReadInTheSingular) {
  const struct {
    int pages, documents;
    const char* text;
  } cases[] = {{1, 1, "1 page in 1 document"},
               {0, 0, "0 pages in 0 documents"},
               {1, 2, "1 page in 2 documents"},
               {12, 1, "12 pages in 1 document"}};
  for (const auto& c : cases) EXPECT_EQ(FormatBatchContents(c.pages, c.documents).Q(), c.text);
}

}  // namespace QV_FILE_NS
