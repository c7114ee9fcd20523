#pragma once
// The progress of taking updates from another project: the engine's lines go to the details, which show from the
// start, and its percent moves the bar.

#include "Dialogs/Common/ForegroundProcessDialog.h"
#include "EngineCallbacks.h"

class CProcessInstallUpdatesDialog : public CForegroundProcessDialog, public FormsController::IProcessCallback {
public:
  explicit CProcessInstallUpdatesDialog(Wex::HWND parent);

  // FormsController::IProcessCallback
  void OnInfo(const Qel::CUnicodeString& text) override;
  void OnWarning(const Qel::CUnicodeString& text) override;
  void OnError(const Qel::CUnicodeString& text) override;
  void OnProgress(int percent) override;
};
