#pragma once
// The project's batch-check page: whether batches are checked by a script before export, and that script, edited
// in the script editor over a working copy that reaches the project when the sheet applies.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"
#include "EngineScripts.h"

// Registers the project's script pages under their catalogue names.
void RegisterProjectScriptPages();

class CProjectBatchCheckPage : public CSettingsItemPage<FormsController::IProject> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_BATCH_CHECK = 2127, IDC_EDIT_SCRIPT = 1629 };
  CProjectBatchCheckPage();

  bool OnInitDialog() override;
  bool Apply() override;
  void OnEditScript();
  // The check box while the page has a window, else the stored state.
  bool IsBatchCheckEnabled();
  FormsController::IScript* GetScript() const { return m_script.Get(); }

private:
  Qel::CPtr<FormsController::IBatchTypeStage> Stage() const;
  Qel::CPtr<FormsController::IScript> m_script;
};
