/*
 * Lets a user edit a definition's export profiles and export script on working copies, which reach
 * the definition only through Apply. OnInitDialog duplicates the stored profiles into m_profiles
 * and copies the export script into m_exportScript; the list shows m_profiles by reference, so its
 * row numbers are also indexes into that array. The add and edit commands change the array,
 * refresh the list, rebuild the summary pane and mark the page modified. Unless exactly one
 * definition is selected, the page has no definition to work on and its commands and Apply do
 * nothing.
 */
#include "Dialogs/DefinitionPages/ExportPage.h"

#include "Dialogs/Export/ExportSummaryPanes.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportWizard.h"
#include "EngineObjects.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Services/ProjectPaths.h"
#include "WexApp.h"

using namespace FormsController;
using namespace ExportSettings;
using namespace Wex;

namespace {

inline constexpr const char* DefinitionExportPageName = "Pellomar.Shell.DocumentTemplateExportPage";

// A definition that hosts no scripts and one that lacks the export module both end in the same
// internal error, so callers may use the result without a null check.
Qel::CPtr<IScriptUnit> ExportModuleOf(IDocumentTemplate* definition) {
  auto* host = dynamic_cast<IScriptHost*>(definition);
  Qel::CPtr<IScriptUnit> unit = host ? host->GetScriptUnits()->FindByName(ExportScriptModuleName) : nullptr;
  if (!unit) Qel::GenerateInternalError();
  return unit;
}

// Climbs from the definition through its database to the owning project and looks for a server
// part in the project path. If a link of that chain is missing the answer is false, so the
// definition counts as local and the export flag is shown.
bool IsExportPageDefinitionOnServer(IDocumentTemplate* definition) {
  auto* definitions = dynamic_cast<IDocumentTemplatesDB*>(definition->GetDatabase().Get());
  auto* project = definitions ? dynamic_cast<IProject*>(definitions->GetOwner().Get()) : nullptr;
  return project && !GetServerFromProjectPath(project->GetPath()).IsEmpty();
}

}  // namespace

void RegisterDocumentTemplateExportPage() {
  // The check makes a repeated call harmless, because the creating function is registered just
  // once for the name.
  if (!Qel::IsRegisteredClassName(DefinitionExportPageName))
    Qel::RegisterCreateObjectFunction(DefinitionExportPageName,
                                      [] { return static_cast<Qel::IObject*>(new CDocumentTemplateExportPage); });
}

// Edit needs exactly one selected row, while delete and rename accept one or more. A double click
// reaches OnEdit as a notification, not as a command with an update handler, which is why OnEdit
// tests IsEditable and the selection itself.
WEX_MESSAGE_MAP(CDocumentTemplateExportPage, CSettingsItemPage<IDocumentTemplate>,
                {MapCommand(CDocumentTemplateExportPage::IDC_ADD, &CDocumentTemplateExportPage::OnAdd),
                 MapCommand(CDocumentTemplateExportPage::IDC_EDIT, &CDocumentTemplateExportPage::OnEdit),
                 MapUpdateUI(CDocumentTemplateExportPage::IDC_EDIT, &CDocumentTemplateExportPage::OnUpdateEdit),
                 MapCommand(CDocumentTemplateExportPage::IDC_DELETE, &CDocumentTemplateExportPage::OnDelete),
                 MapUpdateUI(CDocumentTemplateExportPage::IDC_DELETE, &CDocumentTemplateExportPage::OnUpdateSelection),
                 MapCommand(CDocumentTemplateExportPage::IDC_RENAME, &CDocumentTemplateExportPage::OnRename),
                 MapUpdateUI(CDocumentTemplateExportPage::IDC_RENAME, &CDocumentTemplateExportPage::OnUpdateSelection),
                 MapNotify(NM_DBLCLK, CDocumentTemplateExportPage::IDC_PROFILES,
                           &CDocumentTemplateExportPage::OnProfileDoubleClick),
                 MapNotify(LVN_ITEMCHANGED, CDocumentTemplateExportPage::IDC_PROFILES,
                           &CDocumentTemplateExportPage::OnProfileItemChanged)})

CDocumentTemplateExportPage::CDocumentTemplateExportPage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT"), m_list(m_profiles) {}

CDocumentTemplateExportPage::~CDocumentTemplateExportPage() = default;

// Null stands for no selection as well as for several definitions, and callers have to check for
// it.
IDocumentTemplate* CDocumentTemplateExportPage::Definition() const {
  return GetEditedObjects().GetSize() == 1 ? GetEditedObjects()[0].Get() : nullptr;
}

bool CDocumentTemplateExportPage::IsEditable() const { return !IsReadOnly() && Definition(); }

bool CDocumentTemplateExportPage::OnInitDialog() {
  // The array is emptied and refilled in place, since m_list keeps a reference to it. The script
  // copy stays null without a single definition, and Apply takes that as a reason to write
  // nothing.
  m_profiles.clear();
  m_exportScript = nullptr;
  m_serverProject = false;
  // Several definitions have no one list to show: the page stays empty and writes nothing.
  if (IDocumentTemplate* definition = Definition()) {
    const Qel::CPtr<IExportProfiles> stored = definition->GetExportProfiles();
    for (int i = 0; i < stored->GetCount(); ++i)
      m_profiles.push_back(Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*stored->GetAt(i))));
    m_exportScript = CopyOfExportScript(*ExportModuleOf(definition));
    m_serverProject = IsExportPageDefinitionOnServer(definition);
    if (HWND flag = GetDlgItem(IDC_EXPORT_FLAG)) {
      // The flag is hidden for a project on a server, and Apply then leaves the stored flag alone.
      flag->setVisible(!m_serverProject);
      if (!m_serverProject) CheckDlgButton(IDC_EXPORT_FLAG, definition->GetExportFlag() ? 1 : 0);
    }
  } else if (HWND flag = GetDlgItem(IDC_EXPORT_FLAG)) {
    flag->setVisible(false);
  }
  const bool result = CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
  m_list.SetReadOnly(!IsEditable());
  m_list.Init(IDC_PROFILES, this);
  // This comes after Init because the choice of pane depends on the list's selected rows.
  ShowSelectionPane();
  return result;
}

void CDocumentTemplateExportPage::DoUpdateUI() {
  const bool editable = IsEditable();
  // Controls may be updated before the list has a window; the selection then counts as empty.
  const size_t selected = m_list.IsWindow() ? m_list.GetSelectedRows().size() : 0;
  if (HWND button = GetDlgItem(IDC_ADD)) button->setEnabled(editable);
  if (HWND button = GetDlgItem(IDC_DELETE)) button->setEnabled(editable && selected >= 1);
  if (HWND button = GetDlgItem(IDC_EDIT)) button->setEnabled(editable && selected == 1);
  if (HWND flag = GetDlgItem(IDC_EXPORT_FLAG)) flag->setEnabled(editable);
  CSettingsItemPage<IDocumentTemplate>::DoUpdateUI();
}

void CDocumentTemplateExportPage::OnUpdateEdit(CCmdUI* ui) {
  ui->Enable(IsEditable() && m_list.IsWindow() && m_list.GetSelectedRows().size() == 1);
}

void CDocumentTemplateExportPage::OnUpdateSelection(CCmdUI* ui) {
  ui->Enable(IsEditable() && m_list.IsWindow() && !m_list.GetSelectedRows().empty());
}

void CDocumentTemplateExportPage::ShowSelectionPane() {
  const std::vector<int> rows = m_list.IsWindow() ? m_list.GetSelectedRows() : std::vector<int>{};
  if (rows.empty() || !Definition()) {
    SetNestedDialog(std::make_unique<CNoSelectionExportDialog>(), IDC_PLACEHOLDER);
  } else {
    // With several rows selected the pane describes the first one.
    IExportOptions& profile = *m_profiles[size_t(rows.front())];
    SetNestedDialog(ExportSettings::MakeExportSummaryPane(profile), IDC_PLACEHOLDER);
  }
  // A profile changes only through the settings dialog.
  SetNestedDialogEditable(false, IDC_PLACEHOLDER);
  UpdateControls();
}

void CDocumentTemplateExportPage::OnProfileItemChanged(NMHDR* header, LRESULT*) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The list reports other item changes here too. The exclusive or keeps only the state bits that
  // flipped, so a row that merely gains the focus does not rebuild the pane, but one that becomes
  // selected or unselected does.
  if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return;
  ShowSelectionPane();
}

void CDocumentTemplateExportPage::OnAdd() {
  if (!IsEditable()) return;
  const std::vector<int> rows = m_list.GetSelectedRows();
  IExportOptions* selected = rows.empty() ? nullptr : m_profiles[size_t(rows.front())].Get();
  CExportSettingsWizard wizard(m_profiles, Definition(), m_exportScript.Get(), selected);
  if (wizard.DoModal(GetSafeHwnd()) != CExportSettingsWizard::WizardFinish) return;
  // A new profile goes right after the first selected row, or to the end without a selection. With
  // four profiles and row 1 selected it gets index 2; with none selected, index 4.
  const int at = rows.empty() ? int(m_profiles.size()) : rows.front() + 1;
  m_profiles.insert(m_profiles.begin() + at, wizard.GetOptions());
  // The list must know the new row before it can be selected.
  m_list.Refresh();
  m_list.ClearSelection();
  m_list.SelectRow(at);
  ShowSelectionPane();
  SetModified(true);
}

void CDocumentTemplateExportPage::OnEdit() {
  if (!IsEditable()) return;
  const std::vector<int> rows = m_list.GetSelectedRows();
  if (rows.empty()) return;
  const int row = rows.front();
  const Qel::CPtr<IExportOptions> old = m_profiles[size_t(row)];
  Qel::CPtr<IExportOptions> result;
  {
    // Every kind of profile: the dialog shows the pane of its type.
    CExportSettingsDialog dialog(GetSafeHwnd(), old.Get(), m_exportScript.Get(), Definition(), 0);
    if (dialog.DoModal() != Qel::IDOK) return;
    result = dialog.GetOptions();
    // The dialog may hand back a changed script; without one the present working copy stays.
    if (Qel::CPtr<IScriptUnit> unit = dialog.GetScriptUnit()) m_exportScript = unit;
  }
  // Name, critical flag and enabled flag belong to the list's own commands, so the edited profile
  // takes them over from the one it replaces.
  result->SetName(old->GetName());
  result->SetCritical(old->IsCritical());
  result->SetEnabled(old->IsEnabled());
  m_profiles[size_t(row)] = result;
  m_list.Refresh();
  ShowSelectionPane();
  SetModified(true);
}

void CDocumentTemplateExportPage::OnDelete() {
  if (!IsEditable()) return;
  m_list.DeleteSelectedProfiles();
  ShowSelectionPane();
}

void CDocumentTemplateExportPage::OnRename() {
  if (!IsEditable()) return;
  // Renaming works on the focused row, not on the selection, and does nothing without one. The
  // list takes the keyboard focus first because label editing in a list view requires it.
  const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) return;
  m_list.SetFocus();
  m_list.EditLabel(focused);
}

bool CDocumentTemplateExportPage::Apply() {
  IDocumentTemplate* definition = Definition();
  // Several definitions, or a page that may not write: nothing is asked and nothing written.
  if (!definition || IsReadOnly() || !m_exportScript) return true;
  // The user may still decline here, before anything has been written.
  if (!ConfirmProfilesWithoutCritical(*definition->GetExportProfiles(), m_profiles, GetSafeHwnd())) return false;
  if (!ValidateData() || !SaveData()) return false;
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_UPDATE"));
    if (!m_serverProject) {
      const bool flag = IsDlgButtonChecked(IDC_EXPORT_FLAG) != 0;
      if (flag != definition->GetExportFlag()) definition->SetExportFlag(flag);
    }
    const Qel::CPtr<IExportProfiles> stored = definition->GetExportProfiles();
    // The stored collection is matched to the array by position. Surplus entries go first, from
    // the end, so that the remaining indexes stay valid: five stored and three edited removes 4,
    // then 3. Next, differing entries among the kept ones are replaced, and extra ones inserted.
    // Deleting the first of three profiles therefore removes the last stored entry and replaces
    // the other two. Duplicates are stored, so later edits on the page do not reach the
    // definition.
    for (int i = stored->GetCount() - 1; i >= int(m_profiles.size()); --i) stored->Remove(i);
    const int kept = stored->GetCount();
    for (int i = 0; i < kept; ++i)
      if (!Qel::IsEqualBySerialization(*stored->GetAt(i), *m_profiles[size_t(i)]))
        stored->Replace(i, Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*m_profiles[size_t(i)])).Get());
    for (size_t i = size_t(kept); i < m_profiles.size(); ++i)
      stored->Insert(-1, Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*m_profiles[i])).Get());
    const Qel::CPtr<IScriptUnit> unit = ExportModuleOf(definition);
    // Text and language are set only when they differ, which avoids needless changes to the
    // definition.
    if (unit->GetText() != m_exportScript->GetText()) unit->SetText(m_exportScript->GetText());
    if (unit->GetLanguage() != m_exportScript->GetLanguage()) unit->SetLanguage(m_exportScript->GetLanguage());
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller; other engine errors are shown and make Apply fail.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
