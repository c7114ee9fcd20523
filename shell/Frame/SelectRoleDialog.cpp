/*
 * Offers the known roles that the caller also allows, and remembers the last pick in the settings.
 * Opening fills the list and sets m_role before the base class runs the data exchange; on saving,
 * the exchange brings the selection back to m_role and stores it. m_roles is a reference, so the
 * caller's vector must outlive the dialog.
 */
#include "Frame/SelectRoleDialog.h"

#include "Services/StationType.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <algorithm>

namespace {

struct CRoleEntry {
  int role;
  const char* text;
};

constexpr CRoleEntry roleEntries[] = {
    {UR_SeniorCorrector, "MSG_SH_SENIOR_CORRECTOR_ROLE"},
    {UR_Corrector, "MSG_SH_CORRECTOR_ROLE"},
    {UR_Verifier, "MSG_SH_VERIFICATOR_ROLE"},
};

Qel::CSetup<int> LastSelectedRole() { return Qel::CSetup<int>("Shell\\Dialogs", "LastSelectedRole", -1); }

}  // namespace

WEX_MESSAGE_MAP(CSelectRoleDialog, Wex::CDialog,
                {Wex::MapControl(Wex::LBN_DBLCLK, CSelectRoleDialog::IDC_ROLE_LIST,
                                 &CSelectRoleDialog::OnDblClkRoleList)})

CSelectRoleDialog::CSelectRoleDialog(const std::vector<int>& roles)
    : Wex::CDialog("IDD_SH_SELECT_ROLE"), m_roles(roles) {}

bool CSelectRoleDialog::OnInitDialog() {
  if (!m_list.SubclassDlgItem(IDC_ROLE_LIST, this)) Qel::GenerateInternalError();
  const auto allowed = [&](int role) { return std::find(m_roles.begin(), m_roles.end(), role) != m_roles.end(); };
  for (const CRoleEntry& entry : roleEntries) {
    if (!allowed(entry.role)) continue;
    const int index = m_list.AddString(Qel::GetMessageText(entry.text));
    // The role is kept as item data because positions shift when a role is left out.
    m_list.SetItemData(index, entry.role);
  }
  // The data exchange selects the entry of m_role.
  const int last = LastSelectedRole().Get();
  // A stored role counts only if still allowed: with UR_SeniorCorrector stored but only
  // UR_Corrector and UR_Verifier allowed, the first entry is taken instead. An empty list leaves
  // m_role at -1.
  if (allowed(last))
    m_role = last;
  else if (m_list.GetCount() > 0)
    m_role = int(m_list.GetItemData(0));
  return Wex::CDialog::OnInitDialog();
}

void CSelectRoleDialog::DoUpdateUI() {
  if (Wex::HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(m_list.IsWindow() && m_list.GetCurSel() >= 0);
}

void CSelectRoleDialog::OnDblClkRoleList() {
  // A double click beside the entries selects nothing and so chooses nothing.
  if (m_list.GetCurSel() >= 0) OnOK();
}

void CSelectRoleDialog::DoDataExchange(Wex::CDataExchange& dx) {
  std::intptr_t role = m_role;
  dx.ListData(IDC_ROLE_LIST, role);
  m_role = int(role);
  // Without a selection the stored role stays as it was.
  if (dx.IsSaving() && m_list.GetCurSel() >= 0) LastSelectedRole().Set(int(m_list.GetItemData(m_list.GetCurSel())));
}
