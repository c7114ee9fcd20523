/*
 * Fills the About box when it opens and answers its support button. Set-up puts the icon, version
 * and notices in place, lets the base class finish and then runs m_onReady; the button starts the
 * support tool or shows the same kind of information in a message box.
 */
#include "Dialogs/AboutDialog.h"

#include "Services/ApplicationServices.h"
#include "Services/StationState.h"
#include "Services/StartupServices.h"
#include "QelMessage.h"
#include "QelSystem.h"
#include "ResourceLibrary.h"
#include "Unsup/TraceLog.h"

#include <QLabel>

WEX_MESSAGE_MAP(CAboutDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CAboutDialog::IDC_SUPPORT_INFO, &CAboutDialog::OnSupportInfo)})

CAboutDialog::CAboutDialog() : Wex::CDialog("IDD_SH_ABOUT") {}

Qel::CUnicodeString CAboutDialog::BuildNoticesText() {
  static const char* const keys[] = {
      "MSG_SH_ABOUT_ORVYN",       "MSG_SH_ABOUT_ORVYN_PRODUCTS", "MSG_SH_ABOUT_ADOBE",   "MSG_SH_ABOUT_ADOBE_PRODUCTS",
      "MSG_SH_ABOUT_ISIS",        "MSG_SH_ABOUT_JSCRIPT",        "MSG_SH_ABOUT_UNICODE", "MSG_SH_ABOUT_JASPER",
      "MSG_SH_ABOUT_IMAGE_POWER", "MSG_SH_ABOUT_VESKARD",        "MSG_SH_ABOUT_DJVU",    "MSG_SH_ABOUT_RIGHTS",
      "MSG_SH_ABOUT_TRADEMARKS"};
  Qel::CUnicodeString text;
  for (const char* key : keys) {
    // The blank line goes in only once there is text, so none stands at the start or the end.
    if (!text.IsEmpty()) text += "\n\n";
    text += Qel::GetMessageText(key);
  }
  return text;
}

bool CAboutDialog::OnInitDialog() {
  // Without a station state the type counts as 0, so an icon is still chosen.
  const int station = HasStationState() ? GetStationState().GetStationType() : 0;
  const QIcon icon = Res::GetResourceLibrary().LoadIcon(Qel::CUnicodeString::FromInt(GetApplicationIconId(station)));
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) label->setPixmap(icon.pixmap(48, 48));
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_VERSION))) label->setText(Qel::CVerInfo::GetProductVersion().Q());
  // The control has to be attached before text can be set through m_notices. A missing icon or
  // version label is passed over, but a missing notices control is an internal error.
  if (!m_notices.SubclassDlgItem(IDC_NOTICES, this)) Qel::GenerateInternalError();
  m_notices.SetUnicodeText(BuildNoticesText());
  const bool result = Wex::CDialog::OnInitDialog();
  if (m_onReady) m_onReady();
  return result;
}

void CAboutDialog::OnSupportInfo() {
  // Only the workstation program has a support tool to start.
  if (!IsWorkstationRunning()) Qel::GenerateInternalError();
  if (LaunchSupportTool(GetSafeHwnd())) return;
  // Without the tool the button still answers: with what the tool would have collected first.
  Qel::MessageBoxW(BuildSupportInformation(), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
}
