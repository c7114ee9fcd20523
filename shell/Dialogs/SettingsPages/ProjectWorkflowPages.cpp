/*
 * Edits the workflow settings of a project's default batch type, with one page for admin and
 * operator stations and another for the rest. The two AcceptsSelection methods divide the station
 * types so that the pages never both accept a selection. Each page reads the settings into
 * m_settings when it opens and changes them through DoDataExchange. For a project open on a
 * server, the first page also takes the stages from the server's queues, and its Apply sends them
 * to the server before it writes the batch type.
 */
#include "Dialogs/SettingsPages/ProjectWorkflowPages.h"

#include "Dialogs/SettingsPages/ProjectScriptPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineScripts.h"
#include "EngineSync.h"
#include "EngineServer.h"
#include "Services/ApplicationServices.h"
#include "Services/ObjectTexts.h"
#include "Services/StationState.h"
#include "Services/StationType.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexControls.h"

#include <QComboBox>

using namespace FormsController;
using namespace Wex;

namespace {

template <class T>
void RegisterWorkflowPage(const Qel::CUnicodeString& name) {
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// Item data of the unattended entry in the mode list; operator mode has 0.
constexpr int kWorkflowUnattended = 1;

}  // namespace

void RegisterProjectWorkflowPages() {
  RegisterWorkflowPage<CProjectWorkflowPage>("Pellomar.Shell.ProjectWorkflowPage");
  RegisterWorkflowPage<CStandAloneProjectWokflowPage>("Pellomar.Shell.StandAloneProjectWokflowPage");
}

// ---------------------------------------------------------------------------------------------- server page

CProjectWorkflowPage::CProjectWorkflowPage() : CProjectWorkflowPage("IDD_SH_PROP_PROJECT_WORKFLOW") {}

CProjectWorkflowPage::CProjectWorkflowPage(const Qel::CUnicodeString& dialogName)
    : CSettingsItemPage<IProject>(dialogName) {}

// Without a station state the type is unknown, which the server page accepts and the stand-alone
// page refuses.
int CProjectWorkflowPage::StationType() {
  return HasStationState() ? GetStationState().GetStationType() : int(ST_Unknown);
}

bool CProjectWorkflowPage::AcceptsSelection(const CSettingsObjects& objects) {
  const int station = StationType();
  if (station == ST_Admin || station == ST_Operator) return false;
  return CSettingsItemPage<IProject>::AcceptsSelection(objects);
}

Qel::CPtr<IBatchType> CProjectWorkflowPage::DefaultBatchType() const {
  const Qel::CArray<Qel::CPtr<IProject>>& projects = GetEditedObjects();
  if (projects.GetSize() != 1) Qel::GenerateInternalError();
  Qel::CPtr<IProjectProperties> properties = projects[0]->GetProjectProperties();
  Qel::CPtr<IBatchType> type = properties ? GetDefaultBatchType(properties.Get()) : nullptr;
  if (!type) Qel::GenerateInternalError();
  return type;
}

// Prefers the batch check page in the same sheet, so a tick made there counts before it is
// applied. If the sheet has no such page, or there is no sheet, the stored stage decides.
bool CProjectWorkflowPage::IsBatchCheckOn() const {
  CPropertySheet* sheet = GetParentSheet();
  for (int i = 0; sheet && i < sheet->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CProjectBatchCheckPage*>(sheet->GetPage(i))) return page->IsBatchCheckEnabled();
  Qel::CPtr<IBatchTypeStages> stages = GetBatchTypeStages(DefaultBatchType().Get());
  Qel::CPtr<IBatchTypeStage> stage = stages ? stages->GetStage(BSK_BatchCheck) : nullptr;
  return stage && stage->IsEnabled();
}

// Gives a task manager only when the edited project is the very object open as the main frame's
// workspace. Callers take null to mean that there is no server to ask.
Qel::CPtr<IServerTaskManager> CProjectWorkflowPage::ServerTasks() const {
  IMainFrameAccess* frame = GetMainFrameAccess();
  const Qel::CArray<Qel::CPtr<IProject>>& projects = GetEditedObjects();
  if (!frame || projects.GetSize() != 1 || frame->GetWorkspace() != projects[0].Get()) return nullptr;
  return frame->GetTaskManager();
}

// The settings are built in layers: defaults, then the project's record, then the server's queues
// where there are any.
bool CProjectWorkflowPage::OnInitDialog() {
  m_settings = TWorkflowSettings();
  DefaultBatchType()->GetWorkflowSettings(m_settings);
  // On a server the stages are the project's queues there, whoever set them last and however.
  if (const Qel::CPtr<IServerTaskManager> tasks = ServerTasks()) {
    try {
      std::vector<int32_t> stages;
      for (const Qel::CPtr<IEnterpriseQueue>& queue : tasks->GetQueues(GetEditedObjects()[0].Get()))
        stages.push_back(queue->GetStage());
      // Called only once all queues have been read, so a failure while reading them leaves the
      // recorded stages in place.
      ReadWorkflowStages(stages, m_settings);
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      // The page shows the stages as the project's record keeps them; applying sets those.
      e.Warning();
    }
  }
  // The exchange fills this field only while the number is switched on, so it needs a starting
  // text.
  SetDlgItemText(IDC_NUMBER, "0");
  // DoDataExchange does not carry this option; it is shown here and read back in Apply.
  CheckDlgButton(IDC_THIRD_OPTION, m_settings.thirdOption ? BST_CHECKED : BST_UNCHECKED);
  auto* mode = qobject_cast<QComboBox*>(GetDlgItem(IDC_MODE));
  if (!mode) Qel::GenerateInternalError();
  mode->clear();
  mode->addItem(Qel::GetMessageText("MSG_SH_OPERATOR_MODE").Q(), 0);
  mode->addItem(Qel::GetMessageText("MSG_SH_UNATTENDED_MODE").Q(), kWorkflowUnattended);
  return CSettingsItemPage<IProject>::OnInitDialog();
}

void CProjectWorkflowPage::DoDataExchange(CDataExchange& dx) {
  dx.Check(IDC_FIRST_OPTION, m_settings.firstOption);
  // The switch must be exchanged before the number: on loading, the test below reads the box that
  // this line has just set.
  dx.Check(IDC_NUMBER_SWITCH, m_settings.numberSwitch);
  dx.Check(IDC_BATCH_CHECK_STAGE, m_settings.secondOption);
  // The number counts only while it is switched on: then it must be one from 0 to 100.
  if (IsDlgButtonChecked(IDC_NUMBER_SWITCH) == BST_CHECKED) {
    int number = m_settings.number;
    dx.Int(IDC_NUMBER, number, 0, 100);
    m_settings.number = number;
  }
  auto* mode = qobject_cast<QComboBox*>(GetDlgItem(IDC_MODE));
  if (!mode) Qel::GenerateInternalError();
  if (dx.IsLoading()) {
    // Bit n of stageFlags belongs to the control IDC_STAGE_FIRST + n. Flags of 5, binary 0101,
    // tick the first and third boxes. Saving sets or clears just these four bits and leaves higher
    // ones alone.
    for (int bit = 0; bit < 4; ++bit)
      CheckDlgButton(IDC_STAGE_FIRST + UINT(bit), (m_settings.stageFlags >> bit) & 1u ? BST_CHECKED : BST_UNCHECKED);
    mode->setCurrentIndex(mode->findData(m_settings.unattended ? kWorkflowUnattended : 0));
  } else if (dx.IsSaving()) {
    // An enabled batch check requires its stage, so the option is saved as true whatever the
    // exchange has just read.
    if (IsBatchCheckOn()) m_settings.secondOption = true;
    for (int bit = 0; bit < 4; ++bit) {
      const uint32_t mask = 1u << bit;
      if (IsDlgButtonChecked(IDC_STAGE_FIRST + UINT(bit)) == BST_CHECKED)
        m_settings.stageFlags |= mask;
      else
        m_settings.stageFlags &= ~mask;
    }
    m_settings.unattended = mode->currentData().toInt() == kWorkflowUnattended;
  }
}

void CProjectWorkflowPage::DoUpdateUI() {
  CSettingsItemPage<IProject>::DoUpdateUI();
  auto* mode = qobject_cast<QComboBox*>(GetDlgItem(IDC_MODE));
  // Unattended mode hides the stage and number controls without clearing them, so their values are
  // still there on switching back.
  const bool operatorMode = !mode || mode->currentData().toInt() != kWorkflowUnattended;
  for (UINT id : {UINT(IDC_FIRST_OPTION), UINT(IDC_NUMBER_SWITCH), UINT(IDC_STAGE_FIRST), UINT(IDC_STAGE_FIRST + 1),
                  UINT(IDC_STAGE_FIRST + 2), UINT(IDC_STAGE_FIRST + 3), UINT(IDC_BATCH_CHECK_STAGE),
                  UINT(IDC_STAGES_LABEL), UINT(IDC_NUMBER_LABEL), UINT(IDC_NUMBER)})
    if (QWidget* control = GetDlgItem(id)) control->setVisible(operatorMode);
  if (QWidget* batchCheck = GetDlgItem(IDC_BATCH_CHECK_STAGE)) {
    const bool forced = IsBatchCheckOn();
    // When the batch check is later switched off, the box stays ticked but can be edited again.
    if (forced) CheckDlgButton(IDC_BATCH_CHECK_STAGE, BST_CHECKED);
    batchCheck->setEnabled(!forced && !IsReadOnly());
  }
  if (QWidget* number = GetDlgItem(IDC_NUMBER))
    number->setEnabled(IsDlgButtonChecked(IDC_NUMBER_SWITCH) == BST_CHECKED && !IsReadOnly());
}

bool CProjectWorkflowPage::Apply() {
  // Validation and saving must both succeed first, since the server is sent the stages from
  // m_settings.
  if (!ValidateData() || !SaveData()) return false;
  // The server first: when it refuses (the user's role, a stage that still holds tasks) or is away, it says why, the
  // page stays and nothing is written.
  if (const Qel::CPtr<IServerTaskManager> tasks = ServerTasks()) {
    try {
      tasks->SetWorkflow(GetEditedObjects()[0].Get(), WorkflowStages(m_settings));
    } catch (const Qel::CError& e) {
      // Only this error with exactly two parameters is reworded: the first, a stage number as
      // text, is replaced by the stage's name, and the second is passed on. Every other error
      // leaves the method unchanged.
      if (e.Key() != Qel::CUnicodeString("ERR_EN_WORKFLOW_STAGE_HAS_TASKS") || e.Params().size() != 2) throw;
      // Named as the stations name the stage.
      Qel::CError("ERR_EN_WORKFLOW_STAGE_HAS_TASKS", {GetQueueStageName(e.Params()[0].Q().toInt()), e.Params()[1]})
          .Warning();
      return false;
    }
    // The queue lists show the new workflow at once.
    if (IMainFrameAccess* frame = GetMainFrameAccess()) frame->RefreshServerLists();
  }
  Qel::CPtr<IBatchType> type = DefaultBatchType();
  CSyncWriter writer(type.Get(), 1);
  // Read straight from the control, because SaveData does not bring this option into m_settings.
  m_settings.thirdOption = IsDlgButtonChecked(IDC_THIRD_OPTION) == BST_CHECKED;
  type->SetWorkflowSettings(m_settings);
  writer.CommitWrite();
  return true;
}

// ---------------------------------------------------------------------------------------------- stand-alone page

CStandAloneProjectWokflowPage::CStandAloneProjectWokflowPage()
    : CProjectWorkflowPage("IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE") {}

bool CStandAloneProjectWokflowPage::AcceptsSelection(const CSettingsObjects& objects) {
  const int station = StationType();
  if (station != ST_Admin && station != ST_Operator) return false;
  // Calls the common base directly: the parent class's version would refuse the very stations this
  // page is for.
  return CSettingsItemPage<IProject>::AcceptsSelection(objects);
}

// Does not use the parent's version, so no server queues are read and no mode list is needed.
bool CStandAloneProjectWokflowPage::OnInitDialog() {
  m_settings = TWorkflowSettings();
  DefaultBatchType()->GetWorkflowSettings(m_settings);
  CheckDlgButton(IDC_THIRD_OPTION, m_settings.thirdOption ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_NUMBER, "0");
  return CSettingsItemPage<IProject>::OnInitDialog();
}

// Stage flags and mode are not exchanged here, so m_settings keeps them as loaded. As on the other
// page, the switch goes first, and the number is checked against 0 to 100 only while it is on.
void CStandAloneProjectWokflowPage::DoDataExchange(CDataExchange& dx) {
  dx.Check(IDC_NUMBER_SWITCH, m_settings.numberSwitch);
  if (IsDlgButtonChecked(IDC_NUMBER_SWITCH) == BST_CHECKED) {
    int number = m_settings.number;
    dx.Int(IDC_NUMBER, number, 0, 100);
    m_settings.number = number;
  }
}

void CStandAloneProjectWokflowPage::DoUpdateUI() {
  // Skips the parent's update, which would show, hide and force controls according to the mode and
  // the batch check.
  CSettingsItemPage<IProject>::DoUpdateUI();
  if (QWidget* number = GetDlgItem(IDC_NUMBER))
    number->setEnabled(IsDlgButtonChecked(IDC_NUMBER_SWITCH) == BST_CHECKED && !IsReadOnly());
}
