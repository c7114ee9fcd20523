#include "Views/ContainerPage.h"

#include "Views/ContainerDialog.h"

#include "QelError.h"

#include <QWidget>
#include <vector>

using namespace Wex;

WEX_MESSAGE_MAP(CContainerPage, CPropertyPage, {MapMessage(WM_DESTROY, &CContainerPage::OnDestroy)})

CContainerPage::CContainerPage(const Qel::CUnicodeString& templateName) : CPropertyPage(templateName) {}

CContainerPage::~CContainerPage() { m_nestedDialogs.clear(); }

void CContainerPage::EnableModifiedTracking(bool enable) {
  // Wizard pages never track: there is no Apply to offer.
  if (enable && IsWindow() && IsWizard()) Qel::GenerateInternalError();
  m_changeTracking = enable;
}

void CContainerPage::RemoveNestedDialog(UINT placeholderId) { RemoveNestedDialogAt(m_nestedDialogs, placeholderId); }

void CContainerPage::SetNestedDialog(std::unique_ptr<CNestedDialog> dialog, UINT placeholderId) {
  if (!IsWindow()) Qel::GenerateInternalError();
  RemoveNestedDialog(placeholderId);
  if (!dialog || HasNestedDialog(placeholderId)) Qel::GenerateInternalError();
  HWND placeholder = GetDlgItem(placeholderId);
  if (!placeholder) Qel::GenerateInternalError();
  placeholder->hide();
  dialog->Create(GetSafeHwnd());
  PlaceNestedDialog(*this, *dialog, placeholder);
  m_nestedDialogs.emplace(placeholderId, std::move(dialog));
}

CNestedDialog* CContainerPage::GetNestedDialog(UINT placeholderId) const {
  auto it = m_nestedDialogs.find(placeholderId);
  if (it == m_nestedDialogs.end()) Qel::GenerateInternalError();
  return it->second.get();
}

void CContainerPage::SetNestedDialogEditable(bool editable, UINT placeholderId) {
  CNestedDialog* dialog = GetNestedDialog(placeholderId);
  if (dialog->IsEditable() != editable) dialog->SetEditable(editable);
}

void CContainerPage::MakeReadOnly() {
  m_changeTracking = false;
  std::vector<HWND> nestedWindows;
  for (auto& [id, dialog] : m_nestedDialogs)
    if (dialog->IsWindow()) {
      nestedWindows.push_back(dialog->GetSafeHwnd());
      SetNestedDialogEditable(false, id);
    }
  if (!IsWindow()) return;
  for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && std::find(nestedWindows.begin(), nestedWindows.end(), child) == nestedWindows.end())
      SetControlEditable(child, false);
}

bool CContainerPage::SaveData() {
  for (auto& [id, dialog] : m_nestedDialogs)
    if (!dialog->SaveData()) return false;
  return CPropertyPage::SaveData();
}

bool CContainerPage::ValidateData() {
  for (auto& [id, dialog] : m_nestedDialogs)
    if (!dialog->ValidateData()) return false;
  return CPropertyPage::ValidateData();
}

bool CContainerPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const bool result = CPropertyPage::OnCommand(wParam, lParam);
  if (m_changeTracking && IsWindow() && GetParentSheet() && IsChangeCommand(wParam, reinterpret_cast<HWND>(lParam)))
    SetModified(true);
  return result;
}

bool CContainerPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (m_activationGuard && header && header->code == PSN_SETACTIVE) {
    *result = 0;
    return true;
  }
  const bool handled = CPropertyPage::OnNotify(wParam, lParam, result);
  if (m_changeTracking && IsWindow() && GetParentSheet() && IsChangeNotification(wParam, header)) SetModified(true);
  return handled;
}

bool CContainerPage::OnInitDialog() {
  if (IsWizard()) m_changeTracking = false;
  return CPropertyPage::OnInitDialog();
}

LRESULT CContainerPage::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  DestroyNestedDialogs(m_nestedDialogs);
  handled = false;
  return 0;
}
