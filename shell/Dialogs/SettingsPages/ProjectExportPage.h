#pragma once
// The project's export page: what the batches of the project's own batch type export (a read-only summary of the
// primary settings, changed in the export settings dialog), whether and how documents of no definition are
// exported as images, and the script run after an export. The page works on copies taken when it comes up; the
// sheet's apply writes them into the project's own batch type in one write.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineScripts.h"

void RegisterProjectExportPage();

class CProjectExportPage : public CSettingsItemPage<Qel::IObject> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_EXPORT_SETTINGS = 1101,
    IDC_PLACEHOLDER = 1102,
    IDC_POST_EXPORT = 2082,
    IDC_UNRECOGNIZED_SETTINGS = 2083,
    IDC_EXPORT_UNRECOGNIZED = 2250,
    IDC_EDIT_SCRIPT = 1629,
  };
  CProjectExportPage();
  ~CProjectExportPage() override;

  // The project's properties stand for a selected project; anything else is refused.
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CUnicodeString GetHelpTopic() const { return "IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_default"; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void LoadFromObjects() override;
  bool Apply() override;

  virtual void OnExportSettings();
  virtual void OnEditPostExportScript();
  void OnUnrecognizedExportSettings();
  void OnExportUnrecognizedClicked();
  void OnPostExportClicked();
  // Builds the read-only summary of the primary settings in the placeholder, replacing the one shown.
  void ShowExportPane();

  FormsController::IExportOptions* GetPrimaryOptions() const { return m_primary.Get(); }
  FormsController::IExportOptions* GetUnrecognizedOptions() const { return m_unrecognized.Get(); }
  FormsController::IScript* GetScript() const { return m_script.Get(); }

private:
  Qel::CPtr<FormsController::IProjectProperties> Properties() const;
  Qel::CPtr<FormsController::IBatchType> DefaultType() const;
  Qel::CPtr<FormsController::IBatchTypeStage> PostExportStage() const;
  void SavePrimaryExportOptions(FormsController::IBatchType& type);

  Qel::CPtr<FormsController::IExportOptions> m_primary;
  Qel::CPtr<FormsController::IExportOptions> m_unrecognized;
  Qel::CPtr<FormsController::IScript> m_script;
};
