#include "Views/ContainerPage.h"

#include "Views/ContainerDialog.h"

#include "QelError.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <vector>

using namespace Wex;

namespace {

// Calls back when the page it watches is resized or shown.
class CContainerPageFollower : public QObject {
public:
  CContainerPageFollower(std::function<void()> place, QWidget* page) : QObject(page), m_place(std::move(place)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) m_place();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> m_place;
};

}  // namespace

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
  // The placeholder keeps its room in the page's layout while the pane covers it, and the panes follow their
  // placeholders whenever the page is laid out again: the page is laid out after its panes are placed, and again
  // at every resize of the sheet, which moved a placeholder that was not the page's first control from under its pane.
  QSizePolicy policy = placeholder->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  placeholder->setSizePolicy(policy);
  placeholder->hide();
  dialog->Create(GetSafeHwnd());
  m_nestedDialogs.emplace(placeholderId, std::move(dialog));
  PlaceNestedDialogs();
  if (!m_nestedDialogFollower) {
    m_nestedDialogFollower = new CContainerPageFollower([this] { PlaceNestedDialogs(); }, GetSafeHwnd());
    GetSafeHwnd()->installEventFilter(m_nestedDialogFollower);
  }
}

void CContainerPage::PlaceNestedDialogs() {
  if (!IsWindow()) return;
  // A hidden placeholder hears of its own size only when shown: the page's layout says where it is now.
  if (QLayout* layout = GetSafeHwnd()->layout()) layout->activate();
  for (auto& [id, dialog] : m_nestedDialogs)
    if (HWND placeholder = GetDlgItem(id); placeholder && dialog->IsWindow())
      PlaceNestedDialog(*this, *dialog, placeholder);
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
