// The project's workflow pages in a real settings sheet over a real project: which station gets which page, the
// number's range only while it is switched on, the batch check forcing its stage, and the record written back
// whole so that what a page does not show keeps its stored value.

#include "Dialogs/SettingsPages/ProjectScriptPages.h"
#include "Dialogs/SettingsPages/ProjectWorkflowPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "QelMessage.h"
#include "QelSystem.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project that lives as long as this object. Tests declare it before any sheet, so that it is
// destroyed, and the project closed, after the sheets over it.
struct CWorkflowProject {
  CWorkflowProject() {
    RegisterEngineClasses();
    RegisterSettingsPages();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Workflow", 0);
  }
  ~CWorkflowProject() { workspace->CloseProject(); }
  Qel::CPtr<IBatchType> DefaultType() { return GetDefaultBatchType(workspace->GetProjectProperties().Get()); }
  // Reads the record from the batch type on each call, so it shows what was written and not what a
  // page holds.
  TWorkflowSettings Stored() {
    TWorkflowSettings settings;
    DefaultType()->GetWorkflowSettings(settings);
    return settings;
  }
  Qel::CPtr<IProject> workspace;
};

// The sheet of the project's properties as the given station shows it.
struct CWorkflowSheet {
  // The station is set before the sheet is built, since it decides which workflow page the sheet
  // gets. A null station leaves the state empty. Both page pointers stay null if the sheet has no
  // such page.
  CWorkflowSheet(IProject* project, const char* station) {
    if (station) {
      state.emplace();
      bool show = true;
      state->ParseCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(QStringLiteral("/Station:%1").arg(station))),
                              show);
    }
    sheet.emplace(CSettingsObjects{Qel::CPtr<Qel::IObject>(project)}, false, nullptr);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      // Finds the stand-alone page too, as it derives from this class.
      if (auto* found = dynamic_cast<CProjectWorkflowPage*>(sheet->GetSettingsPage(i))) {
        page = found;
        index = i;
      }
      if (auto* found = dynamic_cast<CProjectBatchCheckPage*>(sheet->GetSettingsPage(i))) batchCheck = found;
    }
    EXPECT_TRUE(sheet->Create(&host));
    // A constructor cannot use ASSERT, so a missing page is passed over here and the tests check
    // the pointer themselves.
    if (page) {
      EXPECT_TRUE(sheet->SetActivePage(index));
    }
  }
  // The window and then the sheet go while the host widget and the station state still exist. The
  // page pointers are of no use after that.
  ~CWorkflowSheet() {
    if (sheet->IsWindow()) sheet->DestroyWindow();
    sheet.reset();
  }
  QWidget host;
  std::optional<CStationState> state;
  std::optional<CSettingsDialog> sheet;
  CProjectWorkflowPage* page = nullptr;
  CProjectBatchCheckPage* batchCheck = nullptr;
  int index = -1;
};

}  // namespace

TEST(ProjectWorkflowPages, EachStationShowsOneOfTheTwoPages) {
  CWorkflowProject project;
  // Only Admin and Operator get the stand-alone page; no station at all counts with the others.
  struct {
    const char* station;
    bool standAlone;
  } const cases[] = {{"Admin", true},        {"Operator", true}, {"Validator", false},
                     {"Verificator", false}, {"Setup", false},   {nullptr, false}};
  for (const auto& c : cases) {
    // The sheet and its station state end with each turn, so one case does not carry over into the
    // next.
    CWorkflowSheet sheet(project.workspace.Get(), c.station);
    ASSERT_TRUE(sheet.page) << (c.station ? c.station : "none");
    EXPECT_EQ(dynamic_cast<CStandAloneProjectWokflowPage*>(sheet.page) != nullptr, c.standAlone)
        << (c.station ? c.station : "none");
    EXPECT_EQ(sheet.page->GetName().Q(),
              c.standAlone ? "IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE" : "IDD_SH_PROP_PROJECT_WORKFLOW");
  }
}

TEST(ProjectWorkflowPages, AFreshProjectShowsNoSampleOfNoneTicked) {
  CWorkflowProject project;
  // One station for each of the two pages, so both are checked.
  for (const char* station : {"Admin", "Setup"}) {
    CWorkflowSheet sheet(project.workspace.Get(), station);
    ASSERT_TRUE(sheet.page) << station;
    EXPECT_NE(sheet.page->IsDlgButtonChecked(CProjectWorkflowPage::IDC_NUMBER_SWITCH), Wex::BST_CHECKED) << station;
    EXPECT_FALSE(sheet.page->GetDlgItem(CProjectWorkflowPage::IDC_NUMBER)->isEnabled()) << station;
  }
}

TEST(ProjectWorkflowPages, TheNumberIsCheckedOnlyWhileSwitchedOnAndTheRecordIsWrittenWhole) {
  CWorkflowProject project;
  // Values that differ from what the page is about to set, or that it does not show, so that a
  // record written only in part would be noticed.
  TWorkflowSettings stored;
  stored.unattended = true;
  stored.stageFlags = 0x30 | 0x2;  // bits above the four shown stay as they are
  stored.numberSwitch = true;
  stored.number = 40;
  stored.firstOption = false;
  project.DefaultType()->SetWorkflowSettings(stored);
  QvTest::CScriptedMessages messages;
  {
    CWorkflowSheet sheet(project.workspace.Get(), "Admin");
    ASSERT_TRUE(sheet.page);
    CProjectWorkflowPage& page = *sheet.page;
    EXPECT_EQ(page.GetDlgItemText(CProjectWorkflowPage::IDC_NUMBER).Q(), "40");
    struct {
      const char* text;
      bool accepted;
    } const numbers[] = {{"0", true}, {"100", true}, {"101", false}, {"-1", false}, {"ten", false}, {"", false}};
    // Both ends of the range, 0 and 100, are accepted. The order matters: 100 is the last accepted
    // number and the refused texts after it must not replace it. The loop leaves the box empty,
    // which is refused while the switch is on.
    for (const auto& n : numbers) {
      page.SetDlgItemText(CProjectWorkflowPage::IDC_NUMBER, n.text);
      EXPECT_EQ(sheet.sheet->ApplyChanges(), n.accepted) << n.text;
    }
    // Switched off, the text is not looked at and the stored number stays.
    page.CheckDlgButton(CProjectWorkflowPage::IDC_NUMBER_SWITCH, Wex::BST_UNCHECKED);
    // A second change in the same apply, to prove that the record is really written while the
    // number is passed over.
    page.CheckDlgButton(CProjectWorkflowPage::IDC_THIRD_OPTION, Wex::BST_CHECKED);
    // Succeeds although the number box is still empty from the loop, since the switch is now off.
    ASSERT_TRUE(sheet.sheet->ApplyChanges());
  }
  // Read after the block, when the sheet is gone.
  const TWorkflowSettings after = project.Stored();
  EXPECT_FALSE(after.numberSwitch);
  // The number went from 40 to 0 and then to 100; neither the refused texts nor the empty one
  // applied with the switch off changed it.
  EXPECT_EQ(after.number, 100);
  EXPECT_TRUE(after.thirdOption);
  // What the stand-alone page does not show kept its stored value.
  EXPECT_TRUE(after.unattended);
  // 0x30 | 0x2 is 0x32, unchanged by the applies.
  EXPECT_EQ(after.stageFlags, 0x32u);
  EXPECT_FALSE(after.firstOption);
}

TEST(ProjectWorkflowPages, TheBatchCheckForcesItsStageAndUnattendedModeHidesTheOperatorSettings) {
  CWorkflowProject project;
  TWorkflowSettings stored;
  stored.secondOption = false;
  // A bit above the four stages shown, which must come through the apply untouched.
  stored.stageFlags = 0x100;
  project.DefaultType()->SetWorkflowSettings(stored);
  QvTest::CScriptedMessages messages;
  CWorkflowSheet sheet(project.workspace.Get(), "Validator");
  ASSERT_TRUE(sheet.page);
  ASSERT_TRUE(sheet.batchCheck);
  CProjectWorkflowPage& page = *sheet.page;
  page.UpdateControls();
  // While the batch check is off, its stage is free to be ticked and starts unticked.
  EXPECT_TRUE(page.GetDlgItem(CProjectWorkflowPage::IDC_BATCH_CHECK_STAGE)->isEnabled());
  EXPECT_EQ(page.IsDlgButtonChecked(CProjectWorkflowPage::IDC_BATCH_CHECK_STAGE), Wex::BST_UNCHECKED);

  // The batch-check page's switch, not yet applied, already decides.
  for (int i = 0; i < sheet.sheet->GetPageCount(); ++i)
    if (sheet.sheet->GetSettingsPage(i) == sheet.batchCheck) sheet.sheet->SetActivePage(i);
  sheet.batchCheck->CheckDlgButton(CProjectBatchCheckPage::IDC_BATCH_CHECK, Wex::BST_CHECKED);
  // Nothing has been applied, so the stored option is still off; the forced tick below can only
  // come from the other page's switch.
  sheet.sheet->SetActivePage(sheet.index);
  page.UpdateControls();
  EXPECT_FALSE(page.GetDlgItem(CProjectWorkflowPage::IDC_BATCH_CHECK_STAGE)->isEnabled());
  EXPECT_EQ(page.IsDlgButtonChecked(CProjectWorkflowPage::IDC_BATCH_CHECK_STAGE), Wex::BST_CHECKED);

  // The third stage box, which stands for bit 2, or 0x4.
  page.CheckDlgButton(CProjectWorkflowPage::IDC_STAGE_FIRST + 2, Wex::BST_CHECKED);
  auto* mode = qobject_cast<QComboBox*>(page.GetDlgItem(CProjectWorkflowPage::IDC_MODE));
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->currentText(), Qel::GetMessageText("MSG_SH_OPERATOR_MODE").Q());
  // The item is found by its data and not by its position. Data 1 is stored as unattended mode.
  mode->setCurrentIndex(mode->findData(1));
  page.UpdateControls();
  // isHidden tells whether the control itself was hidden, whether or not the sheet is on screen.
  for (Wex::UINT id : {Wex::UINT(CProjectWorkflowPage::IDC_FIRST_OPTION), Wex::UINT(CProjectWorkflowPage::IDC_NUMBER),
                       Wex::UINT(CProjectWorkflowPage::IDC_STAGE_FIRST)})
    EXPECT_TRUE(page.GetDlgItem(id)->isHidden()) << id;
  EXPECT_FALSE(page.GetDlgItem(CProjectWorkflowPage::IDC_THIRD_OPTION)->isHidden());
  ASSERT_TRUE(sheet.sheet->ApplyChanges());
  const TWorkflowSettings after = project.Stored();
  EXPECT_TRUE(after.unattended);
  // Written by the batch-check page in the same apply; the workflow page's record must not put the
  // old value back.
  EXPECT_TRUE(after.secondOption);
  // 0x100 was stored and 0x4 ticked, which makes 0x104: the tick counts even though its box is now
  // hidden. The batch check's stage adds no bit here and is checked on the stage itself below.
  EXPECT_EQ(after.stageFlags, 0x104u);
  EXPECT_TRUE(GetBatchTypeStages(project.DefaultType().Get())->GetStage(BSK_BatchCheck)->IsEnabled());
  EXPECT_TRUE(messages.Records().empty());
}

}  // namespace QV_FILE_NS
