#include "Frame/InstallUpdatesDialog.h"

#include "QelMessage.h"

CProcessInstallUpdatesDialog::CProcessInstallUpdatesDialog(Wex::HWND parent)
    : CForegroundProcessDialog(Qel::GetMessageText("MSG_SH_INSTALL_UPDATES_CAPTION"),
                               Qel::GetMessageText("MSG_SH_INSTALL_UPDATES_CAPTION"), parent) {
  ExpandDetails();
}

void CProcessInstallUpdatesDialog::OnInfo(const Qel::CUnicodeString& text) { AddMessage(text, PMS_Information); }

void CProcessInstallUpdatesDialog::OnWarning(const Qel::CUnicodeString& text) { AddMessage(text, PMS_Warning); }

void CProcessInstallUpdatesDialog::OnError(const Qel::CUnicodeString& text) { AddMessage(text, PMS_Error); }

void CProcessInstallUpdatesDialog::OnProgress(int percent) {
  SetProgress(percent);
  // The bar moves while the engine works; there is no cancel to honour (the update is one transaction).
  ContinueProcessing();
}
