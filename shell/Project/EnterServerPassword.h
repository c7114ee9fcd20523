#pragma once
// Asks for the user name and password of a processing server, starting from the login saved for it (or, after a
// refusal, from the user name refused, saying why), and offers what the user enters on OK to the login loop, which
// saves it once the server accepted it.

#include "WexDialog.h"

class CEnterServerPassword : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_SERVER_TEXT = 1810, IDC_USER_NAME = 1811, IDC_PASSWORD = 1812 };

  explicit CEnterServerPassword(const Qel::CUnicodeString& serverName);

  // Runs without a parent (the main window may not exist yet while a project opens); 1 on OK.
  int DoModal() { return Wex::CDialog::DoModal(nullptr); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;

private:
  Qel::CUnicodeString m_serverName;
  Qel::CUnicodeString m_userName;
  Qel::CUnicodeString m_password;
};

// The loop's question (ServerLogin.h) as the real dialog.
bool AskServerPassword(const Qel::CUnicodeString& serverName);
