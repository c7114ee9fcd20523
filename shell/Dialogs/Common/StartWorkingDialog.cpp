/*
 * Offers the ways to begin work and reports which one was taken. The installer hands the main
 * frame a function that builds the dialog from the station type and the recent projects, runs it,
 * and copies out the choice and path. Inside the dialog the station type decides which recent
 * projects are listed and which buttons are enabled. Opening a listed project ends in OnOK, which
 * also fills in the path, while the buttons end in OnChoice, which records the kind of start
 * alone.
 */
#include "Dialogs/Common/StartWorkingDialog.h"

#include "Services/MainFrameServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "Services/ProjectPaths.h"

#include "QelFile.h"
#include "QelMessage.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

using namespace Wex;

void InstallStartWorkingDialog(CStartWorkingSource source) {
  CMainFrameServices& services = GetMainFrameServices();
  // The first dialog put in place wins; a later call leaves it alone and its source is dropped.
  if (services.startDialog) return;
  services.startDialog = [source = std::move(source)](CWindow* parent) {
    CStartWorkingDlg dialog(source.stationType(), source.recentProjects());
    dialog.DoModal(parent ? parent->GetSafeHwnd() : nullptr);
    CStartWorkingChoice choice;
    // The result of DoModal is not needed: the choice starts as SC_None and changes only when a
    // project or a button is taken, so a cancelled dialog reports SC_None with an empty path.
    choice.choice = dialog.GetChoice();
    choice.recentProjectPath = dialog.GetPath();
    return choice;
  };
}

// Each range covers a single id. The range form passes the id to the handler, which lets one
// handler serve the three buttons.
WEX_MESSAGE_MAP(CStartWorkingDlg, CDialog,
                {MapCommandRange<CStartWorkingDlg>(CStartWorkingDlg::IDC_NEW_PROJECT, CStartWorkingDlg::IDC_NEW_PROJECT,
                                                   BN_CLICKED, &CStartWorkingDlg::OnChoice),
                 MapCommandRange<CStartWorkingDlg>(CStartWorkingDlg::IDC_OPEN_PROJECT_FILE,
                                                   CStartWorkingDlg::IDC_OPEN_PROJECT_FILE, BN_CLICKED,
                                                   &CStartWorkingDlg::OnChoice),
                 MapCommandRange<CStartWorkingDlg>(CStartWorkingDlg::IDC_OPEN_SERVER_PROJECT,
                                                   CStartWorkingDlg::IDC_OPEN_SERVER_PROJECT, BN_CLICKED,
                                                   &CStartWorkingDlg::OnChoice),
                 MapControl(BN_CLICKED, CStartWorkingDlg::IDC_SHOW_AGAIN, &CStartWorkingDlg::OnShowAgainClicked)})

CStartWorkingDlg::CStartWorkingDlg(int stationType, const QStringList& recentPaths)
    : CDialog("IDD_SH_BEGIN_WORK_DLG"), m_stationType(stationType), m_recentPaths(recentPaths) {}

bool CStartWorkingDlg::OnInitDialog() {
  auto* list = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_PROJECTS));
  if (!list) Qel::GenerateInternalError();
  list->setRootIsDecorated(false);
  // Several rows can be selected at once, so both DoUpdateUI and OnOK have to check that exactly
  // one is.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [this] { OnOK(); });
  QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [this] { UpdateControls(); });
  FillProjectList();
  if (list->topLevelItemCount() > 0) {
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
  }
  // Admin can create a project or open a file, Setup can do all three, and Operator can open a
  // file only. Validator and Verificator are limited to server projects; other stations get the
  // file and the server button.
  const bool admin = m_stationType == ST_Admin;
  const bool setup = m_stationType == ST_Setup;
  const bool local = admin || m_stationType == ST_Operator;
  if (HWND button = GetDlgItem(IDC_NEW_PROJECT)) button->setEnabled(admin || setup);
  if (HWND button = GetDlgItem(IDC_OPEN_PROJECT_FILE))
    button->setEnabled(m_stationType != ST_Validator && m_stationType != ST_Verificator);
  if (HWND button = GetDlgItem(IDC_OPEN_SERVER_PROJECT)) button->setEnabled(!local);
  return CDialog::OnInitDialog();
}

void CStartWorkingDlg::FillProjectList() {
  auto* list = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_PROJECTS));
  if (!list) Qel::GenerateInternalError();
  list->clear();
  list->setColumnCount(2);
  list->setHeaderLabels(
      {Qel::GetMessageText("MSG_SH_PROJECT_NAME").Q(), Qel::GetMessageText("MSG_SH_PROJECT_PATH").Q()});
  // Before the dialog is laid out the list has no width of its own yet: the template's least width stands in.
  const int width = std::max(list->viewport()->width(), list->minimumWidth() - 2 * list->frameWidth());
  // The second column takes what remains after the division, so no pixel is lost to rounding: a
  // width of 400 gives 133 and 267.
  list->header()->resizeSection(0, width / 3);
  list->header()->resizeSection(1, width - width / 3);
  // Setup is in both groups and lists local and server projects alike; Admin and Operator see
  // local ones, all other stations server ones.
  const bool localListed = m_stationType == ST_Admin || m_stationType == ST_Operator || m_stationType == ST_Setup;
  const bool serverListed = m_stationType != ST_Admin && m_stationType != ST_Operator;
  for (int i = 0; i < m_recentPaths.size(); ++i) {
    const Qel::CUnicodeString path = m_recentPaths[i];
    // A path that names a server marks a server project; an empty server part means a local one.
    const bool server = !GetServerFromProjectPath(path).IsEmpty();
    if (server ? !serverListed : !localListed) continue;
    QString name = Qel::FileSystem::GetNameExt(path).Q();
    const qsizetype extension = name.lastIndexOf(QLatin1String(".qvproj"));
    if (extension >= 0) name.truncate(extension);
    auto* item = new QTreeWidgetItem(list, QStringList{name, Qel::FileSystem::GetDrivePath(path).Q()});
    // Skipped projects make row and list position differ, so the position is stored with the row.
    // If an Admin's first path is on a server, the first row carries 1, not 0.
    item->setData(0, Qt::UserRole, i);
    // The limit counts the rows shown, so projects skipped for this station do not use it up.
    if (list->topLevelItemCount() >= MaxListedProjects) break;
  }
}

void CStartWorkingDlg::DoDataExchange(CDataExchange& dx) {
  dx.Check(IDC_SHOW_AGAIN, GetShellSettings().m_dialogFlags.ShowStartupDialog);
}

void CStartWorkingDlg::OnShowAgainClicked() {
  // The setting follows the box at once, whichever way the dialog ends.
  SaveData();
}

void CStartWorkingDlg::DoUpdateUI() {
  auto* list = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_PROJECTS));
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(list && list->selectedItems().size() == 1);
}

void CStartWorkingDlg::OnOK() {
  auto* list = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_PROJECTS));
  // Double-clicking and the Return key lead here without passing the button's enabled state.
  if (!list || list->selectedItems().size() != 1) return;
  const int index = list->selectedItems().front()->data(0, Qt::UserRole).toInt();
  // The stored position came from this same list, which does not change while the dialog is open,
  // so a value outside it is a program fault.
  if (index < 0 || index >= m_recentPaths.size()) Qel::GenerateInternalError();
  m_choice = SC_Recent;
  m_path = m_recentPaths[index];
  CDialog::OnOK();
}

// The path stays empty for these choices; asking for the file or the server project is left to the
// caller.
void CStartWorkingDlg::OnChoice(UINT id) {
  switch (id) {
  case IDC_NEW_PROJECT:
    m_choice = SC_NewProject;
    break;
  case IDC_OPEN_PROJECT_FILE:
    m_choice = SC_ProjectFile;
    break;
  case IDC_OPEN_SERVER_PROJECT:
    m_choice = SC_ServerProject;
    break;
  default:
    // Reported, and the dialog still ends.
    CDialog::OnOK();
    Qel::GenerateInternalError();
  }
  CDialog::OnOK();
}
