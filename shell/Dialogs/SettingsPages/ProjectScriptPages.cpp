/*
 * Lets the user switch the batch check of a project on or off and edit its script. Opening the
 * page copies the stored script into a new object; the editor changes that copy, and Apply writes
 * it back with the check box state under one writer lock. The check box is read and set directly,
 * without a data exchange. IsBatchCheckEnabled also serves the workflow page, which asks for the
 * current state.
 */
#include "Dialogs/SettingsPages/ProjectScriptPages.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"

using namespace FormsController;

namespace {

// Exactly one project with properties is required, so callers can use the result without a null
// test.
Qel::CPtr<IProjectProperties> ProjectPropertiesOf(const Qel::CArray<Qel::CPtr<IProject>>& projects) {
  if (projects.GetSize() != 1) Qel::GenerateInternalError();
  Qel::CPtr<IProjectProperties> properties = projects[0]->GetProjectProperties();
  if (!properties) Qel::GenerateInternalError();
  return properties;
}

}  // namespace

void RegisterProjectScriptPages() {
  const Qel::CUnicodeString name = "Pellomar.Shell.ProjectBatchCheckPage";
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new CProjectBatchCheckPage); });
}

WEX_MESSAGE_MAP(CProjectBatchCheckPage, CSettingsItemPage<IProject>,
                {Wex::MapControl(Wex::BN_CLICKED, CProjectBatchCheckPage::IDC_EDIT_SCRIPT,
                                 &CProjectBatchCheckPage::OnEditScript)})

CProjectBatchCheckPage::CProjectBatchCheckPage() : CSettingsItemPage<IProject>("IDD_SH_PROP_PROJECT_BATCHCHECK") {}

// Walks from the project's properties through its default batch type to the batch check stage. A
// missing link is an internal error here, whereas IsBatchCheckEnabled answers false for a missing
// type or stage.
Qel::CPtr<IBatchTypeStage> CProjectBatchCheckPage::Stage() const {
  Qel::CPtr<IBatchType> defaults = GetDefaultBatchType(ProjectPropertiesOf(GetEditedObjects()).Get());
  if (!defaults) Qel::GenerateInternalError();
  Qel::CPtr<IBatchTypeStages> stages = GetBatchTypeStages(defaults.Get());
  Qel::CPtr<IBatchTypeStage> stage = stages ? stages->GetStage(BSK_BatchCheck) : nullptr;
  if (!stage) Qel::GenerateInternalError();
  return stage;
}

bool CProjectBatchCheckPage::OnInitDialog() {
  Qel::CPtr<IBatchTypeStage> stage = Stage();
  CheckDlgButton(IDC_BATCH_CHECK, stage->IsEnabled() ? Wex::BST_CHECKED : Wex::BST_UNCHECKED);
  Qel::CPtr<IScript> stored = stage->GetScript();
  m_script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  if (!m_script || !stored) Qel::GenerateInternalError();
  // Text and language are copied one by one, so edits do not touch the stored script.
  m_script->SetText(stored->GetText());
  m_script->SetLanguage(stored->GetLanguage());
  return CSettingsItemPage<IProject>::OnInitDialog();
}

void CProjectBatchCheckPage::OnEditScript() {
  if (!m_script) Qel::GenerateInternalError();
  CScriptHolders holders;
  // The holder gets a bare pointer; m_script keeps the object alive while the modal editor runs.
  holders.push_back(std::make_unique<CScriptHolder>(m_script.Get(), Qel::GetMessageText("MSG_SH_BATCHCHECK_SCRIPT"),
                                                    SC_BatchCheck, IsReadOnly()));
  CScriptEditor editor(holders);
  editor.DoModal(GetSafeHwnd());
  // The editor wrote into the page's copy only; the sheet's apply takes it to the project.
  if (editor.IsSaved()) SetModified(true);
}

bool CProjectBatchCheckPage::IsBatchCheckEnabled() {
  // With a window, a tick that is not yet applied already counts.
  if (IsWindow()) return IsDlgButtonChecked(IDC_BATCH_CHECK) == Wex::BST_CHECKED;
  Qel::CPtr<IBatchType> defaults = GetDefaultBatchType(ProjectPropertiesOf(GetEditedObjects()).Get());
  Qel::CPtr<IBatchTypeStages> stages = defaults ? GetBatchTypeStages(defaults.Get()) : nullptr;
  Qel::CPtr<IBatchTypeStage> stage = stages ? stages->GetStage(BSK_BatchCheck) : nullptr;
  return stage && stage->IsEnabled();
}

bool CProjectBatchCheckPage::Apply() {
  if (!m_script) return true;  // never opened: nothing to write
  Qel::CPtr<IProjectProperties> properties = ProjectPropertiesOf(GetEditedObjects());
  CSyncWriter lock(properties.Get(), 1);
  // The stage is fetched after the lock is taken, and the commit comes last, so an error in
  // between leaves without committing.
  Qel::CPtr<IBatchTypeStage> stage = Stage();
  stage->SetEnabled(IsDlgButtonChecked(IDC_BATCH_CHECK) == Wex::BST_CHECKED);
  stage->SetScript(m_script.Get());
  lock.CommitWrite();
  return true;
}
