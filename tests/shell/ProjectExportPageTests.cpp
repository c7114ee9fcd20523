// The project's export page as a user reaches it: Project ▸ Project Properties in the running program, the Export
// page of its sheet, the settings dialog behind its button, and what the sheet's OK writes into the project's own
// batch type, read again after the project was closed and opened.

#include "AppTestSupport.h"
#include "Dialogs/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/ProjectExportPage.h"
#include "Dialogs/SettingsDialog.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "Frame/MainFrame.h"
#include "Frame/MainFrameCommandIds.h"
#include "ModalAnswer.h"
#include "Project/ProjectView.h"
#include "Services/ApplicationServices.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

void Press(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
}

// A click as the mouse gives it: the box turns over and its dialog hears of it.
void Click(Wex::CWindow& page, Wex::UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  ASSERT_TRUE(button) << id;
  button->click();
}

void ChooseFormat(CExportSettingsDialog& dialog, int format) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportSettingsDialog::IDC_DATA_FORMAT));
  ASSERT_TRUE(combo);
  const int index = combo->findData(format);
  ASSERT_GE(index, 0);
  combo->setCurrentIndex(index);
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CExportSettingsDialog::IDC_DATA_FORMAT, Wex::CBN_SELCHANGE),
                     Wex::LPARAM(combo));
}

// Project ▸ Project Properties, the Export page activated, body run on it while the sheet is up; then the sheet's
// OK. Answers whether the page was there.
bool OnExportPage(CMainFrame& frame, const std::function<void(CSettingsDialog&, CProjectExportPage&)>& body) {
  bool found = false;
  QvTest::CModalAnswer answer("IDD_SH_PROP_PROJECT_GENERAL", [&](QWidget* modal) {
    auto* sheet = dynamic_cast<CSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    if (!sheet) {
      ADD_FAILURE() << "the modal window is no settings sheet";
      modal->close();
      return;
    }
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<CProjectExportPage*>(sheet->GetSettingsPage(i))) {
        found = true;
        EXPECT_TRUE(sheet->SetActivePage(i));
        EXPECT_EQ(page->GetName().Q(), "IDD_SH_PROP_PROJECT_EXPORT");
        body(*sheet, *page);
      }
    Press(*sheet, Qel::IDOK);
  });
  frame.SendMessage(Wex::WM_COMMAND, ID_PROJECT_PROPERTIES);
  EXPECT_EQ(answer.Answered(), 1);
  return found;
}

Qel::CPtr<IBatchType> OwnType() {
  return GetDefaultBatchType(GetCurrentProject()->GetWorkspace()->GetProjectProperties().Get());
}

Qel::CPtr<IBatchTypeStage> PostExportStage() { return GetBatchTypeStages(OwnType().Get())->GetStage(BSK_PostExport); }

}  // namespace

TEST(ProjectExportPage, ProjectPropertiesEditsTheOwnTypesExportAndTheProjectKeepsItWhenOpenedAgain) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Exports", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    const QString path = GetCurrentProject()->GetWorkspace()->GetPath().Q();
    // The project's own type was given a web service: the page offers the kinds it edits, starting from a data file.
    OwnType()->SetExportOptions(ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService).Get());
    ASSERT_EQ(OwnType()->GetExportOptions()->GetKind(), EK_WebService);
    ASSERT_FALSE(OwnType()->GetImageExportOptions());
    ASSERT_FALSE(PostExportStage()->IsEnabled());

    ASSERT_TRUE(OnExportPage(frame, [&](CSettingsDialog&, CProjectExportPage& page) {
      ASSERT_EQ(page.GetPrimaryOptions()->GetKind(), EK_File);
      const int format = Qel::CheckedCast<IFileExportOptions>(page.GetPrimaryOptions())->GetFileFormat();
      ASSERT_NE(format, DFF_Xml);
      CNestedDialog* pane = page.GetNestedDialog(CProjectExportPage::IDC_PLACEHOLDER);
      ASSERT_TRUE(dynamic_cast<CDocumentTemplateExportToFileDialog*>(pane)) << "the data file's summary";
      EXPECT_FALSE(page.GetDlgItem(CProjectExportPage::IDC_EDIT_SCRIPT)->isEnabled()) << "no script while it is off";

      // Cancel in the settings dialog changes nothing; OK takes the settings and shows them anew.
      for (const bool ok : {false, true}) {
        int mode = -1;
        QvTest::CModalAnswer settings("IDD_SH_EXPORT_SETTINGS_DIALOG", [&](QWidget* modal) {
          auto* dialog = dynamic_cast<CExportSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
          ASSERT_TRUE(dialog);
          mode = dialog->GetMode();
          ChooseFormat(*dialog, DFF_Xml);
          Press(*dialog, ok ? Qel::IDOK : Qel::IDCANCEL);
        });
        Click(page, CProjectExportPage::IDC_EXPORT_SETTINGS);
        EXPECT_EQ(settings.Answered(), 1);
        EXPECT_EQ(mode, 1) << "the primary export's mode";
        EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(page.GetPrimaryOptions())->GetFileFormat(),
                  ok ? int(DFF_Xml) : format);
        EXPECT_EQ(page.GetNestedDialog(CProjectExportPage::IDC_PLACEHOLDER) != pane, ok)
            << "the pane is made anew on OK";
        EXPECT_TRUE(page.GetNestedDialog(CProjectExportPage::IDC_PLACEHOLDER));
      }
      // Ticked the first time, unrecognised documents get image-file settings of their own.
      EXPECT_FALSE(page.GetUnrecognizedOptions());
      Click(page, CProjectExportPage::IDC_EXPORT_UNRECOGNIZED);
      ASSERT_TRUE(page.GetUnrecognizedOptions());
      EXPECT_EQ(ExportSettings::GetExportTypeIndex(*page.GetUnrecognizedOptions()), ExportSettings::ET_ImageFile);
      Click(page, CProjectExportPage::IDC_POST_EXPORT);
      EXPECT_TRUE(page.GetDlgItem(CProjectExportPage::IDC_EDIT_SCRIPT)->isEnabled());
      page.GetScript()->SetText("Log('exported');");
    }));

    ASSERT_TRUE(frame.CloseProject());
    ASSERT_TRUE(frame.OpenProjectByPath(path));
    const Qel::CPtr<IExportOptions> primary = OwnType()->GetExportOptions();
    ASSERT_TRUE(primary);
    ASSERT_EQ(primary->GetKind(), EK_File);
    EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(primary)->GetFileFormat(), DFF_Xml);
    ASSERT_TRUE(OwnType()->GetImageExportOptions());
    EXPECT_TRUE(OwnType()->GetImageExportOptions()->IsEnabled());
    EXPECT_TRUE(PostExportStage()->IsEnabled());
    EXPECT_EQ(PostExportStage()->GetScript()->GetText().Q(), "Log('exported');");

    // Opened again the page shows what was kept; unticked, the image settings stay, switched off.
    ASSERT_TRUE(OnExportPage(frame, [&](CSettingsDialog&, CProjectExportPage& page) {
      EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(page.GetPrimaryOptions())->GetFileFormat(), DFF_Xml);
      EXPECT_EQ(page.IsDlgButtonChecked(CProjectExportPage::IDC_EXPORT_UNRECOGNIZED), Wex::BST_CHECKED);
      EXPECT_EQ(page.IsDlgButtonChecked(CProjectExportPage::IDC_POST_EXPORT), Wex::BST_CHECKED);
      Click(page, CProjectExportPage::IDC_EXPORT_UNRECOGNIZED);
      Click(page, CProjectExportPage::IDC_POST_EXPORT);
    }));
    ASSERT_TRUE(frame.CloseProject());
    ASSERT_TRUE(frame.OpenProjectByPath(path));
    ASSERT_TRUE(OwnType()->GetImageExportOptions()) << "kept, not removed";
    EXPECT_FALSE(OwnType()->GetImageExportOptions()->IsEnabled());
    EXPECT_FALSE(PostExportStage()->IsEnabled());
    EXPECT_EQ(PostExportStage()->GetScript()->GetText().Q(), "Log('exported');") << "the script stays with the stage";
  }));
}

}  // namespace QV_FILE_NS
