// The project's pages of the settings sheet over a real project file: its name and texts, and the separation and
// turning of imported images that the project keeps for batches of no batch type, written back and read again
// after the project is reopened, and taken by the next image import.

#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/SettingsPages/ProjectPropertyPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Fixture that gives each test a new project file in its own temporary folder. The engine classes
// and settings pages are registered before the project is created by its class name and before a
// test builds a sheet. Sheets are locals of the test bodies, so they are gone by the time TearDown
// closes the project. The scripted messages record what would have been shown, which lets a test
// count refusals.
class ProjectPropertyPages : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Claims", 0);
  }
  void TearDown() override {
    // A test that stops between the close and the open of Reopen leaves the project closed, so
    // closing is conditional.
    if (project->IsOpen()) project->CloseProject();
  }
  // Closes and opens the same project object, so that later reads come from the file and not from
  // values a page left in memory. The path is copied before closing, which keeps it independent of
  // what a closed project reports.
  void Reopen() {
    const QString path = project->GetPath().Q();
    project->CloseProject();
    project->OpenProject(path);
  }
  // Names come in page order, so comparing the list checks the order as well as the set. The tests
  // below rely on that order when they address pages 0 and 1 by index.
  static std::vector<QString> ProjectPageNames(CSettingsDialog& sheet) {
    std::vector<QString> names;
    for (int i = 0; i < sheet.GetPageCount(); ++i) names.push_back(sheet.GetSettingsPage(i)->GetName().Q());
    return names;
  }

  QvTest::CScriptedMessages messages;
  Qel::CPtr<IProject> project;
  QWidget host;
};

}  // namespace

TEST(ProjectNames, BlanksAroundPassOnlyBlanksAndTheReservedCharactersFail) {
  // Outer blanks are no reason to refuse a name, as long as something else remains; the
  // three-blank name below has nothing left.
  EXPECT_TRUE(IsValidProjectName(" Claims 2026 "));
  // Projects, batches and rules share one name test.
  EXPECT_FALSE(IsValidProjectName("O'Brien's claims"));
  EXPECT_FALSE(IsValidProjectName(""));
  EXPECT_FALSE(IsValidProjectName("   "));
  // Each reserved character stands between two letters, as in "a:b", so only that character can be
  // the cause of the refusal. The failure text prints it.
  for (const QChar c : QStringLiteral("\\|/?\"[]:;*<>"))
    EXPECT_FALSE(IsValidProjectName(QStringLiteral("a%1b").arg(c))) << QString(c).toStdString();
}

TEST_F(ProjectPropertyPages, NameAndTextsAreWrittenOnApplyAndReadAgainAfterReopening) {
  CSettingsDialog sheet({project}, false, project->GetUndoStack().Get());
  EXPECT_EQ(ProjectPageNames(sheet),
            (std::vector<QString>{"IDD_SH_PROP_PROJECT_GENERAL", "IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE",
                                  "IDD_SH_PROP_PROJECT_RECOGNITION", "IDD_SH_PROP_PROJECT_BATCHCHECK",
                                  "IDD_SH_PROP_PROJECT_EXPORT", "IDD_SH_PROP_PROJECT_WORKFLOW"}));
  ASSERT_TRUE(sheet.Create(&host));
  CSettingsPage* page = sheet.GetSettingsPage(0);
  EXPECT_EQ(page->GetDlgItemText(CProjectGeneralPage::IDC_NAME), "Claims");
  EXPECT_TRUE(page->GetDlgItemText(CProjectGeneralPage::IDC_INFO).Q().endsWith("Claims.qvproj"));
  // The stored quality is carried along, never offered.
  EXPECT_FALSE(page->GetDlgItem(CProjectGeneralPage::IDC_QUALITY)->isVisibleTo(page->GetSafeHwnd()));

  // A refused name keeps the page with what the user typed, and writes nothing.
  page->SetDlgItemText(CProjectGeneralPage::IDC_NAME, "Claims: 2026");
  // A valid text goes in beside the bad name, to show that the refusal covers the whole page: the
  // project's first text must still be empty afterwards.
  page->SetDlgItemText(CProjectGeneralPage::IDC_FIRST_TEXT, "Motor claims");
  EXPECT_FALSE(sheet.ApplyChanges());
  // Stops the test here if the count is off, since the next line indexes the first record.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_INVALID_PROJECT_NAME"));
  EXPECT_EQ(page->GetDlgItemText(CProjectGeneralPage::IDC_NAME), "Claims: 2026");
  EXPECT_EQ(project->GetName(), "Claims");
  EXPECT_EQ(project->GetProjectProperties()->GetFirstText(), "");

  // The outer blanks are accepted and dropped on storing, so the name is read back as "Claims
  // 2026". The first text is not set again: "Motor claims" must have survived the refused apply on
  // the page to be stored now.
  page->SetDlgItemText(CProjectGeneralPage::IDC_NAME, " Claims 2026 ");
  page->SetDlgItemText(CProjectGeneralPage::IDC_SECOND_TEXT, "Checked weekly");
  ASSERT_TRUE(sheet.ApplyChanges());
  sheet.DestroyWindow();
  Reopen();
  EXPECT_EQ(project->GetName(), "Claims 2026");
  EXPECT_EQ(project->GetProjectProperties()->GetFirstText(), "Motor claims");
  EXPECT_EQ(project->GetProjectProperties()->GetSecondText(), "Checked weekly");
  EXPECT_EQ(project->GetProjectProperties()->GetDefaultBatchType()->GetStoredImageQuality(), 2);
  // The one record is the earlier refusal; the successful apply and the reopening add none.
  EXPECT_EQ(messages.Records().size(), 1u);
}

TEST_F(ProjectPropertyPages, EveryTabCaptionOfTheSheetShowsWholeWithoutScrollArrows) {
  CSettingsDialog sheet({project}, false, project->GetUndoStack().Get());
  ASSERT_TRUE(sheet.Create(&host));
  // Tab rectangles mean something only once Qt has laid the widgets out, so the sheet is shown and
  // pending events are handled before measuring.
  sheet.GetSafeHwnd()->show();
  QCoreApplication::processEvents();
  auto* tabs = sheet.GetSafeHwnd()->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  ASSERT_EQ(bar->count(), 6);
  const QFontMetrics metrics(bar->font());
  for (int i = 0; i < bar->count(); ++i) {
    SCOPED_TRACE(bar->tabText(i).toStdString());
    const QRect tab = bar->tabRect(i);
    EXPECT_GE(tab.left(), 0);
    // QRect::right() is left + width - 1, so in a bar 400 pixels wide the last tab may end at 399
    // at most.
    EXPECT_LE(tab.right(), bar->width() - 1) << "the caption runs past the sheet";
    // The ampersand only marks the shortcut letter and is not drawn, so it is left out of the
    // width the caption needs. A tab narrower than that would cut its text.
    EXPECT_GE(tab.width(), metrics.horizontalAdvance(QString(bar->tabText(i)).remove('&')));
  }
  sheet.DestroyWindow();
}

TEST_F(ProjectPropertyPages, ImportOptionsOfTheProjectAreWrittenOnceAndTakenByTheNextImport) {
  // What the last import chose for batches of no type is offered until the project's own options change.
  SaveImageImportOptions(AIC_NewDocuments, *CreateImageGroupingOptions(), *CreateImageLoadingOptions(), 0);
  // The cases run in turn on one project, each over what the one before stored, so neighbouring
  // cases differ in mode and in rotation. Rotation item 0 appears twice: with the box ticked it is
  // stored as IR_Clockwise, without it as IR_None.
  struct TCase {
    Wex::UINT radio;
    int kind;  // item of the separator kind combo, -1: untouched
    bool rotate;
    int rotation;  // item of the rotation combo
    int mode;
    int storedRotation;
  } const cases[] = {
      {CProjectImagesPreprocessingPage::IDC_DOCUMENT_PER_PAGE, -1, true, 2, SM_PagePerDocument, IR_UpsideDown},
      {CProjectImagesPreprocessingPage::IDC_SEPARATOR_PAGES, 1, false, 0, SM_BarcodeSeparator, IR_None},
      {CProjectImagesPreprocessingPage::IDC_DOCUMENT_PER_FILE, -1, true, 0, SM_FilePerDocument, IR_Clockwise},
  };
  for (const TCase& c : cases) {
    CSettingsDialog sheet({project}, false, project->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(&host));
    ASSERT_TRUE(sheet.SetActivePage(1));
    CSettingsPage* page = sheet.GetSettingsPage(1);
    qobject_cast<QRadioButton*>(page->GetDlgItem(c.radio))->setChecked(true);
    if (c.kind >= 0)
      qobject_cast<QComboBox*>(page->GetDlgItem(CProjectImagesPreprocessingPage::IDC_SEPARATOR_KIND))
          ->setCurrentIndex(c.kind);
    qobject_cast<QCheckBox*>(page->GetDlgItem(CProjectImagesPreprocessingPage::IDC_ROTATE))->setChecked(c.rotate);
    // Brings the enabled states in line with the buttons set above before they are checked.
    page->UpdateControls();
    EXPECT_EQ(page->GetDlgItem(CProjectImagesPreprocessingPage::IDC_ROTATION)->isEnabled(), c.rotate);
    // The kind combo belongs to separator pages alone, the one case with a kind of 0 or more.
    EXPECT_EQ(page->GetDlgItem(CProjectImagesPreprocessingPage::IDC_SEPARATOR_KIND)->isEnabled(), c.kind >= 0);
    // Set even while the combo is disabled, as in the second case, to prove that a selection
    // without the tick is not stored.
    qobject_cast<QComboBox*>(page->GetDlgItem(CProjectImagesPreprocessingPage::IDC_ROTATION))
        ->setCurrentIndex(c.rotation);
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
    Reopen();

    const Qel::CPtr<IBatchType> type = project->GetProjectProperties()->GetDefaultBatchType();
    EXPECT_EQ(type->GetId(), 0);
    EXPECT_EQ(type->GetImageGroupingOptions()->GetSeparationMode(), c.mode);
    EXPECT_EQ(type->GetImageLoadingOptions()->GetRotation(), c.storedRotation);
    int choice = 0;
    Qel::CPtr<IImageGroupingOptions> grouping;
    Qel::CPtr<IImageLoadingOptions> loading;
    // Asks as an import for batches of no type would, with 0 and the project. The answer must be
    // the project's options and not the defaults saved at the start of the test.
    LoadImageImportOptions(choice, grouping, loading, 0, project.Get());
    EXPECT_EQ(grouping->GetSeparationMode(), c.mode);
    EXPECT_EQ(loading->GetRotation(), c.storedRotation);

    // The page shows what is stored when it opens again.
    CSettingsDialog again({project}, false, nullptr);
    ASSERT_TRUE(again.Create(&host));
    ASSERT_TRUE(again.SetActivePage(1));
    EXPECT_EQ(again.GetSettingsPage(1)->IsDlgButtonChecked(c.radio), Wex::BST_CHECKED);
    // The window goes before the next turn creates another sheet on the same host.
    again.DestroyWindow();
  }
  EXPECT_TRUE(messages.Records().empty());
}

}  // namespace QV_FILE_NS
