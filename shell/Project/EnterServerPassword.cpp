#include "Project/EnterServerPassword.h"

#include "Project/EnterServerAddressDialog.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"

CEnterServerPassword::CEnterServerPassword(const Qel::CUnicodeString& serverName)
    : Wex::CDialog("IDD_SH_ENTER_SERVER_PASSWORD"), m_serverName(serverName) {}

bool CEnterServerPassword::OnInitDialog() {
  // After a refusal the dialog says why, keeps the user name tried and never the password the server refused.
  Qel::CUnicodeString refusedUser;
  const Qel::CUnicodeString refusal = GetServerLoginRefusal(m_serverName, &refusedUser);
  if (!refusal.IsEmpty()) {
    m_userName = refusedUser;
    m_password.Empty();
    SetDlgItemText(IDC_SERVER_TEXT, Qel::CMessage("MSG_SH_ENTER_SERVER_PASSWORD_AGAIN", m_serverName, refusal));
  } else {
    CServerCredentials saved;
    LoadServerCredentials(m_serverName, saved);
    if (saved.Found && saved.Usable) {
      m_userName = saved.UserName;
      m_password = saved.Password;
    }
    SetDlgItemText(IDC_SERVER_TEXT, Qel::CMessage("MSG_SH_ENTER_SERVER_PASSWORD", m_serverName));
  }
  const bool result = Wex::CDialog::OnInitDialog();
  // The user most often came back for the password: a known user name goes on to it.
  GotoDlgCtrl(GetDlgItem(m_userName.IsEmpty() ? IDC_USER_NAME : IDC_PASSWORD));
  return result;
}

void CEnterServerPassword::DoDataExchange(Wex::CDataExchange& dx) {
  dx.NotEmptyText(IDC_USER_NAME, m_userName);
  dx.Text(IDC_PASSWORD, m_password);
  // As the address dialog: a login the keyring entry is not meant for is refused by name, its text never shown.
  if (dx.IsLoading()) return;
  if (GetDlgItemText(IDC_USER_NAME).Q().size() > kServerLoginMaxLength)
    dx.Fail(IDC_USER_NAME, Qel::CMessage("MSG_SH_LOGIN_STRING_EXCEED", QString::number(kServerLoginMaxLength)));
  if (GetDlgItemText(IDC_PASSWORD).Q().size() > kServerLoginMaxLength)
    dx.Fail(IDC_PASSWORD, Qel::CMessage("MSG_SH_PASSWORD_STRING_EXCEED", QString::number(kServerLoginMaxLength)));
}

void CEnterServerPassword::OnOK() {
  if (!ValidateData() || !SaveData()) return;
  // Tried next; kept only once the server accepted it.
  OfferServerLogin(m_serverName, m_userName.Trim(), m_password);
  CloseDialog(Qel::IDOK);
}

bool AskServerPassword(const Qel::CUnicodeString& serverName) {
  CEnterServerPassword dialog(serverName);
  return dialog.DoModal() == Qel::IDOK;
}
