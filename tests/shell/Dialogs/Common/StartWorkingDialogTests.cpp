// The start dialog: which recent projects each station is offered and how many, how their names read, which other
// ways to start each station has, and the "show at start" setting, which follows its box at once.

#include "Dialogs/Common/StartWorkingDialog.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

class StartWorkingDialog : public ::testing::Test {
protected:
  void Open(int station, const QStringList& recent) {
    dialog = std::make_unique<CStartWorkingDlg>(station, recent);
    ASSERT_TRUE(dialog->Create(nullptr));
  }
  QTreeWidget* List() const { return qobject_cast<QTreeWidget*>(dialog->GetDlgItem(CStartWorkingDlg::IDC_PROJECTS)); }
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) names << List()->topLevelItem(i)->text(0);
    return names;
  }
  bool Enabled(Wex::UINT id) const { return dialog->GetDlgItem(id)->isEnabled(); }

  // The view settings the box edits, as the running program has them.
  CShellSettings settings;
  std::unique_ptr<CStartWorkingDlg> dialog;
};

const QStringList StartLocalAndServer = {"/data/Claims.qvproj", "postgresql://host/db/Orders", "/data/Notes.qvproj",
                                         "postgresql://host/db/Invoices"};

}  // namespace

TEST_F(StartWorkingDialog, EachStationIsOfferedItsKindOfProjectAndItsWaysToStart) {
  struct TCase {
    int station;
    QStringList names;
    bool newProject, projectFile, serverProject;
    int first;  // index of the first listed project in the recent list
  } const cases[] = {
      {ST_Admin, {"Claims", "Notes"}, true, true, false, 0},
      {ST_Operator, {"Claims", "Notes"}, false, true, false, 0},
      {ST_Validator, {"Orders", "Invoices"}, false, false, true, 1},
      {ST_Verificator, {"Orders", "Invoices"}, false, false, true, 1},
      {ST_Setup, {"Claims", "Orders", "Notes", "Invoices"}, true, true, true, 0},
  };
  for (const TCase& c : cases) {
    Open(c.station, StartLocalAndServer);
    EXPECT_EQ(Names(), c.names) << "station " << c.station;
    EXPECT_EQ(Enabled(CStartWorkingDlg::IDC_NEW_PROJECT), c.newProject) << "station " << c.station;
    EXPECT_EQ(Enabled(CStartWorkingDlg::IDC_OPEN_PROJECT_FILE), c.projectFile) << "station " << c.station;
    EXPECT_EQ(Enabled(CStartWorkingDlg::IDC_OPEN_SERVER_PROJECT), c.serverProject) << "station " << c.station;
    // The first row is chosen, and OK opens it.
    EXPECT_TRUE(Enabled(Qel::IDOK));
    qobject_cast<QPushButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
    EXPECT_EQ(dialog->GetChoice(), CStartWorkingDlg::SC_Recent);
    EXPECT_EQ(dialog->GetPath().Q(), StartLocalAndServer[c.first]);
  }
}

TEST_F(StartWorkingDialog, SixProjectsAreListedUnderTheirNamesWithoutTheLastExtension) {
  QStringList recent;
  recent << "postgresql://host/db/Skipped";
  recent << "/data/Claims.qvproj"
         << "/data/old.qvproj.qvproj"
         << "/data/Plain"
         << "/data/a.qvproj.bak";
  for (int i = 0; i < 5; ++i) recent << QStringLiteral("/data/More%1.qvproj").arg(i);
  Open(ST_Admin, recent);
  // Skipped server projects do not count towards the six.
  EXPECT_EQ(Names(), (QStringList{"Claims", "old.qvproj", "Plain", "a", "More0", "More1"}));
  EXPECT_EQ(List()->topLevelItem(0)->text(1), "/data/");
  // Picking another row and double-clicking it opens that one.
  List()->clearSelection();
  List()->topLevelItem(2)->setSelected(true);
  emit List()->itemDoubleClicked(List()->topLevelItem(2), 0);
  EXPECT_EQ(dialog->GetChoice(), CStartWorkingDlg::SC_Recent);
  EXPECT_EQ(dialog->GetPath(), "/data/Plain");
}

TEST_F(StartWorkingDialog, WithoutRecentProjectsOnlyTheButtonsChoose) {
  struct TCase {
    Wex::UINT button;
    int choice;
  } const cases[] = {{CStartWorkingDlg::IDC_NEW_PROJECT, CStartWorkingDlg::SC_NewProject},
                     {CStartWorkingDlg::IDC_OPEN_PROJECT_FILE, CStartWorkingDlg::SC_ProjectFile},
                     {CStartWorkingDlg::IDC_OPEN_SERVER_PROJECT, CStartWorkingDlg::SC_ServerProject}};
  for (const TCase& c : cases) {
    Open(ST_Setup, {});
    dialog->UpdateControls();
    EXPECT_FALSE(Enabled(Qel::IDOK));
    dialog->OnOK();  // Enter with no row: the dialog stays
    EXPECT_TRUE(dialog->GetSafeHwnd()->isVisible());
    EXPECT_EQ(dialog->GetChoice(), CStartWorkingDlg::SC_None);
    qobject_cast<QPushButton*>(dialog->GetDlgItem(c.button))->click();
    EXPECT_EQ(dialog->GetChoice(), c.choice);
  }
}

TEST_F(StartWorkingDialog, UncheckingTheBoxTurnsTheDialogOffEvenWhenCancelled) {
  GetShellSettings().m_dialogFlags.ShowStartupDialog = true;
  Open(ST_Admin, StartLocalAndServer);
  auto* box = qobject_cast<QCheckBox*>(dialog->GetDlgItem(CStartWorkingDlg::IDC_SHOW_AGAIN));
  EXPECT_TRUE(box->isChecked());
  box->click();
  qobject_cast<QPushButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->click();
  EXPECT_EQ(dialog->GetChoice(), CStartWorkingDlg::SC_None);
  EXPECT_FALSE(GetShellSettings().m_dialogFlags.ShowStartupDialog);
}

}  // namespace QV_FILE_NS
