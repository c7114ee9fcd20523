/*
 * Edits how a project's default batch type exports its results, with a second set of options for
 * image export and a script for the post-export stage. OnInitDialog takes working copies of the
 * options and the script, the button handlers change only these copies, and Apply writes them to
 * the project under one write lock. The check boxes are not mirrored in members: their state is
 * read from the controls when it is needed. Both helpers for the batch type and its stage raise an
 * internal error instead of returning nothing.
 */
#include "Dialogs/SettingsPages/ProjectExportPage.h"

#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportSummaryPanes.h"
#include "EngineSync.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* ProjectExportPageName = "Pellomar.Shell.ProjectExportPage";

// Keeps the page's options apart from those of the project and of the dialogs, so that an edit
// does not reach the project before Apply.
Qel::CPtr<IExportOptions> CopyOfOptions(const IExportOptions& options) {
  return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(options));
}

Qel::CPtr<IExportOptions> FreshOptions(int type) {
  return Qel::CPtr<IExportOptions>(ExportSettings::CreateDefaultExportOptions(type).Get());
}

// The primary export of the project's own type writes files (data, or page images) or database rows; the
// settings dialog of this page offers nothing else, so settings of another kind are shown as fresh data-file ones.
bool IsPrimaryExportKind(const IExportOptions& options) {
  return options.GetKind() == EK_File || options.GetKind() == EK_Database;
}

}  // namespace

void RegisterProjectExportPage() {
  if (!Qel::IsRegisteredClassName(ProjectExportPageName))
    Qel::RegisterCreateObjectFunction(ProjectExportPageName,
                                      [] { return static_cast<Qel::IObject*>(new CProjectExportPage); });
}

WEX_MESSAGE_MAP(CProjectExportPage, CSettingsItemPage<Qel::IObject>,
                {MapControl(BN_CLICKED, CProjectExportPage::IDC_EXPORT_SETTINGS, &CProjectExportPage::OnExportSettings),
                 MapControl(BN_CLICKED, CProjectExportPage::IDC_EDIT_SCRIPT,
                            &CProjectExportPage::OnEditPostExportScript),
                 MapControl(BN_CLICKED, CProjectExportPage::IDC_UNRECOGNIZED_SETTINGS,
                            &CProjectExportPage::OnUnrecognizedExportSettings),
                 MapControl(BN_CLICKED, CProjectExportPage::IDC_EXPORT_UNRECOGNIZED,
                            &CProjectExportPage::OnExportUnrecognizedClicked),
                 MapControl(BN_CLICKED, CProjectExportPage::IDC_POST_EXPORT, &CProjectExportPage::OnPostExportClicked)})

CProjectExportPage::CProjectExportPage() : CSettingsItemPage<Qel::IObject>("IDD_SH_PROP_PROJECT_EXPORT") {}

CProjectExportPage::~CProjectExportPage() = default;

// The selected object is the project, but what the page edits is its properties object.
Qel::CPtr<Qel::IObject> CProjectExportPage::GetEditedObject(Qel::IObject* selected) {
  auto* project = dynamic_cast<IProject*>(selected);
  if (!project) return {};
  return Qel::CPtr<Qel::IObject>(project->GetProjectProperties().Get());
}

// The page works for exactly one project; any other number of edited objects is an internal error.
Qel::CPtr<IProjectProperties> CProjectExportPage::Properties() const {
  if (GetEditedObjects().GetSize() != 1) Qel::GenerateInternalError();
  return Qel::CheckedCast<IProjectProperties>(GetEditedObjects()[0]);
}

Qel::CPtr<IBatchType> CProjectExportPage::DefaultType() const {
  Qel::CPtr<IBatchType> type = GetDefaultBatchType(Properties().Get());
  if (!type) Qel::GenerateInternalError();
  return type;
}

// A type without stages and one without a post-export stage are treated alike, so callers need no
// null check.
Qel::CPtr<IBatchTypeStage> CProjectExportPage::PostExportStage() const {
  Qel::CPtr<IBatchTypeStages> stages = GetBatchTypeStages(DefaultType().Get());
  Qel::CPtr<IBatchTypeStage> stage = stages ? stages->GetStage(BSK_PostExport) : nullptr;
  if (!stage) Qel::GenerateInternalError();
  return stage;
}

bool CProjectExportPage::OnInitDialog() {
  // The sheet's Help asks the page's window for its topic.
  GetSafeHwnd()->setProperty("wexHelpTopic", GetHelpTopic().Q());
  const Qel::CPtr<IBatchType> type = DefaultType();
  const Qel::CPtr<IExportOptions> stored = type->GetExportOptions();
  // Options that are missing or of an unsuitable kind are replaced in the page's copy only; the
  // project keeps its own until Apply.
  m_primary =
      stored && IsPrimaryExportKind(*stored) ? CopyOfOptions(*stored) : FreshOptions(ExportSettings::ET_DataFile);
  const Qel::CPtr<IExportOptions> unrecognized = type->GetImageExportOptions();
  // Null is a valid state here: the type has no image export options, and Apply leaves them alone
  // unless the user ticks the box or opens their settings.
  m_unrecognized = unrecognized ? CopyOfOptions(*unrecognized) : nullptr;
  CheckDlgButton(IDC_EXPORT_UNRECOGNIZED, m_unrecognized && m_unrecognized->IsEnabled() ? BST_CHECKED : BST_UNCHECKED);
  ShowExportPane();
  const Qel::CPtr<IBatchTypeStage> stage = PostExportStage();
  CheckDlgButton(IDC_POST_EXPORT, stage->IsEnabled() ? BST_CHECKED : BST_UNCHECKED);
  // The editor works on this separate script object, which receives the text and the language of
  // the stage's script.
  m_script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  const Qel::CPtr<IScript> script = stage->GetScript();
  if (!m_script || !script) Qel::GenerateInternalError();
  m_script->SetText(script->GetText());
  m_script->SetLanguage(script->GetLanguage());
  return CSettingsItemPage<Qel::IObject>::OnInitDialog();
}

void CProjectExportPage::LoadFromObjects() {
  // Every value is taken when the window comes up.
  if (GetEditedObjects().GetSize() != 1) Qel::GenerateInternalError();
}

// The pane is built from the current m_primary, so it must be made anew each time that pointer is
// replaced.
void CProjectExportPage::ShowExportPane() {
  if (GetEditedObjects().GetSize() != 1 || !m_primary) Qel::GenerateInternalError();
  SetNestedDialog(ExportSettings::MakeExportSummaryPane(*m_primary), IDC_PLACEHOLDER);
  // The settings change only through their dialog.
  SetNestedDialogEditable(false, IDC_PLACEHOLDER);
}

void CProjectExportPage::DoUpdateUI() {
  const bool editable = !IsReadOnly();
  if (HWND button = GetDlgItem(IDC_EXPORT_SETTINGS)) button->setEnabled(editable);
  if (HWND button = GetDlgItem(IDC_UNRECOGNIZED_SETTINGS)) button->setEnabled(editable);
  // The button needs the box to be ticked because OnEditPostExportScript treats an unticked box as
  // an internal error.
  if (HWND button = GetDlgItem(IDC_EDIT_SCRIPT))
    button->setEnabled(editable && IsDlgButtonChecked(IDC_POST_EXPORT) == BST_CHECKED);
  CSettingsItemPage<Qel::IObject>::DoUpdateUI();
}

void CProjectExportPage::OnExportSettings() {
  if (GetEditedObjects().GetSize() != 1 || !m_primary) Qel::GenerateInternalError();
  if (IsReadOnly()) return;
  CExportSettingsDialog dialog(GetSafeHwnd(), m_primary.Get(), nullptr, nullptr, 1);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The page keeps a copy of its own, since the dialog object ends with this method.
  m_primary = CopyOfOptions(*dialog.GetOptions());
  ShowExportPane();
  LoadData();
  SetModified(true);
}

void CProjectExportPage::OnExportUnrecognizedClicked() {
  // Ticking the box for the first time creates default options to enable. Clearing it keeps them,
  // so ticking it again brings the same settings back.
  if (IsDlgButtonChecked(IDC_EXPORT_UNRECOGNIZED) == BST_CHECKED && !m_unrecognized)
    m_unrecognized = FreshOptions(ExportSettings::ET_ImageFile);
  SetModified(true);
}

void CProjectExportPage::OnPostExportClicked() {
  SetModified(true);
  // The script's button follows the box at once.
  UpdateControls();
}

void CProjectExportPage::OnUnrecognizedExportSettings() {
  if (IsReadOnly()) return;
  // The dialog needs options to start from. They stay with the page even if the dialog is
  // cancelled, and Apply then stores them with the state of the check box.
  if (!m_unrecognized) m_unrecognized = FreshOptions(ExportSettings::ET_ImageFile);
  CExportSettingsDialog dialog(GetSafeHwnd(), m_unrecognized.Get(), nullptr, nullptr, 3);
  if (dialog.DoModal() != Qel::IDOK) return;
  m_unrecognized = CopyOfOptions(*dialog.GetOptions());
  SetModified(true);
}

void CProjectExportPage::OnEditPostExportScript() {
  if (IsDlgButtonChecked(IDC_POST_EXPORT) != BST_CHECKED || !m_script) Qel::GenerateInternalError();
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(m_script.Get(), Qel::GetMessageText("MSG_SH_POSTEXPORT_SCRIPT"),
                                                    SC_PostExport, IsReadOnly()));
  CScriptEditor editor(holders);
  editor.DoModal(GetSafeHwnd());
  // The editor wrote into the page's copy only; the sheet's apply takes it to the project.
  if (editor.IsSaved()) SetModified(true);
}

// Hands the type a fresh copy, so that later edits on the page do not work on the object given to
// the project.
void CProjectExportPage::SavePrimaryExportOptions(IBatchType& type) {
  if (GetEditedObjects().GetSize() != 1 || !m_primary) Qel::GenerateInternalError();
  const Qel::CPtr<IExportOptions> copy = CopyOfOptions(*m_primary);
  type.SetExportOptions(copy.Get());
}

bool CProjectExportPage::Apply() {
  // A page whose window never came up has nothing of its own to write.
  if (!m_primary || !m_script) return true;
  // Saving comes before the lock is taken, so a failure here leaves the project untouched.
  if (!SaveData()) return false;
  const Qel::CPtr<IProjectProperties> properties = Properties();
  const Qel::CPtr<IBatchType> type = DefaultType();
  // All changes to the type and its stage lie between this lock and CommitWrite; a further setting
  // to be stored belongs in the same stretch.
  CSyncWriter lock(properties.Get(), 1);
  SavePrimaryExportOptions(*type);
  if (m_unrecognized) {
    // The enabled state comes from the check box at this moment and replaces whatever the options
    // carried until now.
    m_unrecognized->SetEnabled(IsDlgButtonChecked(IDC_EXPORT_UNRECOGNIZED) == BST_CHECKED);
    type->SetImageExportOptions(m_unrecognized.Get());
  }
  const Qel::CPtr<IBatchTypeStage> stage = PostExportStage();
  // The script is stored even when the stage is switched off, so its text is still there when the
  // stage is enabled again.
  stage->SetEnabled(IsDlgButtonChecked(IDC_POST_EXPORT) == BST_CHECKED);
  stage->SetScript(m_script.Get());
  lock.CommitWrite();
  // What the user confirmed for the project's own type before no longer stands for it.
  ExportSettings::ForgetDefaultExportOptionsOwner(0);
  return true;
}
