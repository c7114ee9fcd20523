#pragma once
// The Export page of a definition's properties: its export profiles in the same list and with the same commands as
// the editor's Export Settings sheet (add with the wizard, change with the settings dialog, rename, delete, switch
// the critical and enabled flags). The page edits copies taken when it comes up; Apply writes them back, replacing
// only the profiles that changed. With several definitions selected it shows no profiles and writes nothing.

#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EngineScripts.h"

void RegisterDocumentTemplateExportPage();

class CDocumentTemplateExportPage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PROFILES = 2142,
    IDC_PLACEHOLDER = 1102,
    IDC_EXPORT_FLAG = 2126,
    IDC_ADD = 2143,
    IDC_EDIT = 1101,
    IDC_DELETE = 0xE120,
    IDC_RENAME = 2144,
  };
  CDocumentTemplateExportPage();
  ~CDocumentTemplateExportPage() override;

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnRename();
  void ShowSelectionPane();

  // Editable: not read-only and exactly one definition.
  bool IsEditable() const;
  ExportSettings::CExportProfileArray& GetProfiles() { return m_profiles; }
  CExportOptionsListCtrl& GetList() { return m_list; }

private:
  void OnUpdateEdit(Wex::CCmdUI* ui);
  void OnUpdateSelection(Wex::CCmdUI* ui);
  void OnProfileDoubleClick(Wex::NMHDR*, Wex::LRESULT*) { OnEdit(); }
  void OnProfileItemChanged(Wex::NMHDR* header, Wex::LRESULT*);
  FormsController::IDocumentTemplate* Definition() const;

  // The array first: the list holds it by reference.
  ExportSettings::CExportProfileArray m_profiles;
  CExportOptionsListCtrl m_list;
  Qel::CPtr<FormsController::IScriptUnit> m_exportScript;
  bool m_serverProject = false;
};
