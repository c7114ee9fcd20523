// The project's export page as a user reaches it: Project ▸ Project Properties in the running program, the Export
// page of its sheet, the settings dialog behind its button, and what the sheet's OK writes into the project's own
// batch type, read again after the project was closed and opened.

#include "AppTestSupport.h"
#include "DialogComboTest.h"
#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/SettingsPages/ProjectExportPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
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

using ComboTest::Choose;
using ComboTest::ComboData;

int Chosen(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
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

// The image export of unrecognised documents through Project ▸ Project Properties ▸ Export: settings that add every
// document's pages to the end of one file (as a quick export of images leaves them) offer only the formats a file of
// several pages takes; page images alone are not offered that layout anew; what the settings dialog and the sheet
// confirmed is in the project when it is opened again, and shown so.
TEST(ProjectExportPage, UnrecognisedDocumentsImageSettingsThatAddToAFileOfferOnlyMultiPageFormats) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Images", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    const QString path = GetCurrentProject()->GetWorkspace()->GetPath().Q();
    const std::vector<int> multiPage{ExportSettings::IFR_Tif, ExportSettings::IFR_Pdf, ExportSettings::IFR_PdfA};
    {
      const Qel::CPtr<IFileExportOptions> images =
          ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile);
      images->GetImageOptions()->SetFormat(EIF_Jpg);
      images->SetExistingFileAction(EFA_Append);
      images->SetFileGrouping(2);
      SetExportTargetKind(*images, ETK_OneFile);
      OwnType()->SetImageExportOptions(images.Get());
    }
    // Through the page's Settings... for unrecognised documents, then OK in both.
    const auto inSettings = [&](const std::function<void(CExportSettingsDialog&)>& body) {
      ASSERT_TRUE(OnExportPage(frame, [&](CSettingsDialog&, CProjectExportPage& page) {
        if (page.IsDlgButtonChecked(CProjectExportPage::IDC_EXPORT_UNRECOGNIZED) != Wex::BST_CHECKED)
          Click(page, CProjectExportPage::IDC_EXPORT_UNRECOGNIZED);
        QvTest::CModalAnswer settings("IDD_SH_EXPORT_SETTINGS_DIALOG", [&](QWidget* modal) {
          auto* dialog = dynamic_cast<CExportSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
          ASSERT_TRUE(dialog);
          body(*dialog);
          Press(*dialog, Qel::IDOK);
        });
        Click(page, CProjectExportPage::IDC_UNRECOGNIZED_SETTINGS);
        EXPECT_EQ(settings.Answered(), 1);
      }));
    };
    inSettings([&](CExportSettingsDialog& dialog) {
      EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_LAYOUT),
                (std::vector<int>{ETK_OneFile, ETK_SeparateFiles, ETK_HotFolder, ETK_Template}))
          << "the layout the settings were written with stays shown";
      EXPECT_EQ(Chosen(dialog, CExportSettingsDialog::IDC_LAYOUT), ETK_OneFile);
      EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
      EXPECT_EQ(Chosen(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), ExportSettings::IFR_Tif) << "JPG is gone";
      // To the template: the file is still added to, and PDF chosen.
      Choose(dialog, CExportSettingsDialog::IDC_LAYOUT, ETK_Template);
      auto* named = dynamic_cast<CDataExportUsingTemplateDialog*>(dialog.GetLayoutDialog());
      ASSERT_TRUE(named);
      EXPECT_EQ(named->GetSelectedExistingFileAction(), EFA_Append);
      EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
      Choose(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT, ExportSettings::IFR_Pdf);
      named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "unrecognised");
    });

    ASSERT_TRUE(frame.CloseProject());
    ASSERT_TRUE(frame.OpenProjectByPath(path));
    const auto kept = Qel::CheckedCast<IFileExportOptions>(OwnType()->GetImageExportOptions());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetExistingFileAction(), EFA_Append);
    EXPECT_EQ(kept->GetImageOptions()->GetFormat(), EIF_Pdf);
    EXPECT_EQ(GetOrDeriveExportTarget(*kept)->Kind, ETK_Template);

    inSettings([&](CExportSettingsDialog& dialog) {
      EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_LAYOUT),
                (std::vector<int>{ETK_SeparateFiles, ETK_HotFolder, ETK_Template}));
      EXPECT_EQ(Chosen(dialog, CExportSettingsDialog::IDC_LAYOUT), ETK_Template);
      EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
      EXPECT_EQ(Chosen(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), ExportSettings::IFR_Pdf);
    });
  }));
}

// The data export's "ask what to do" with a file there, chosen through Project ▸ Project Properties ▸ Export ▸
// Settings... in the template layout: kept in the project and shown again when it is opened anew. Page images alone
// have nothing to ask about.
TEST(ProjectExportPage, TheDataExportCanBeSetToAskAboutAFileThereAndTheProjectKeepsIt) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Asking", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    const QString path = GetCurrentProject()->GetWorkspace()->GetPath().Q();
    OwnType()->SetExportOptions(ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile).Get());
    const auto inSettings = [&](const std::function<void(CExportSettingsDialog&)>& body) {
      ASSERT_TRUE(OnExportPage(frame, [&](CSettingsDialog&, CProjectExportPage& page) {
        QvTest::CModalAnswer settings("IDD_SH_EXPORT_SETTINGS_DIALOG", [&](QWidget* modal) {
          auto* dialog = dynamic_cast<CExportSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
          ASSERT_TRUE(dialog);
          body(*dialog);
          Press(*dialog, Qel::IDOK);
        });
        Click(page, CProjectExportPage::IDC_EXPORT_SETTINGS);
        EXPECT_EQ(settings.Answered(), 1);
      }));
    };
    inSettings([&](CExportSettingsDialog& dialog) {
      if (Chosen(dialog, CExportSettingsDialog::IDC_LAYOUT) != ETK_Template)
        Choose(dialog, CExportSettingsDialog::IDC_LAYOUT, ETK_Template);
      auto* named = dynamic_cast<CDataExportUsingTemplateDialog*>(dialog.GetLayoutDialog());
      ASSERT_TRUE(named);
      EXPECT_EQ(ComboData(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE),
                (std::vector<int>{EFA_Append, EFA_AddSuffix, EFA_Rewrite, EFA_Ask}));
      Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_Ask);
      named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "data");
    });
    ASSERT_TRUE(frame.CloseProject());
    ASSERT_TRUE(frame.OpenProjectByPath(path));
    const auto kept = Qel::CheckedCast<IFileExportOptions>(OwnType()->GetExportOptions());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetExistingFileAction(), EFA_Ask);
    inSettings([&](CExportSettingsDialog& dialog) {
      auto* named = dynamic_cast<CDataExportUsingTemplateDialog*>(dialog.GetLayoutDialog());
      ASSERT_TRUE(named);
      EXPECT_EQ(Chosen(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE), EFA_Ask);
    });
  }));
}

}  // namespace QV_FILE_NS
