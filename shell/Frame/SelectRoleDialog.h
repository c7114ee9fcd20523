#pragma once
// Asks a validator which role to take in a server project, among the roles the server allows the user.

#include "WexControls.h"
#include "WexDialog.h"

#include <vector>

// The roles a user with these server role codes may take, in the order offered: senior corrector (6),
// corrector (3), verifier (2); code 10 allows all three.
std::vector<int> CollectAllowedServerRoles(const std::vector<int>& roles);

class CSelectRoleDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT IDC_ROLE_LIST = 2137;

  explicit CSelectRoleDialog(const std::vector<int>& roles);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  // The chosen role after OK; -1 before.
  int m_role = -1;

protected:
  void OnDblClkRoleList();

private:
  const std::vector<int>& m_roles;
  Wex::CListBox m_list;
};
