/*
 * Hosts dialogs inside another dialog, each owned by a map under the id of the control whose place
 * it takes. Saving runs through the map before the container's own data, and destroying the window
 * empties it.
 */
#include "Views/ContainerDialog.h"

#include "QelError.h"

using namespace Wex;

void PlaceNestedDialog(CWindow& container, CDialog& dialog, HWND placeholder) {
  QWidget* host = container.GetSafeHwnd();
  // The placeholder may sit in an inner widget: at (10, 20) in a box at (5, 30), it maps to (15,
  // 50) in the host.
  const QRect rect(placeholder->mapTo(host, QPoint(0, 0)), placeholder->size());
  QWidget* widget = dialog.GetSafeHwnd();
  // Qt hides a widget whose parent changes, hence the show further down.
  if (widget->parentWidget() != host) widget->setParent(host);
  dialog.MoveWindow(Qel::CRect(rect), false);
  widget->lower();
  widget->show();
  dialog.Invalidate(true);
}

WEX_MESSAGE_MAP(CContainerDialog, CDialog, {MapMessage(WM_DESTROY, &CContainerDialog::OnDestroy)})

CContainerDialog::CContainerDialog(const Qel::CUnicodeString& templateName) : CDialog(templateName) {}

CContainerDialog::~CContainerDialog() { m_nestedDialogs.clear(); }

void CContainerDialog::SetNestedDialog(std::unique_ptr<CDialog> dialog, UINT placeholderId) {
  if (!IsWindow()) Qel::GenerateInternalError();
  // The emplace below would not overwrite an entry, so an earlier dialog at this id goes first.
  RemoveNestedDialogAt(m_nestedDialogs, placeholderId);
  if (!dialog || !dialog->IsWindow()) Qel::GenerateInternalError();
  HWND placeholder = GetDlgItem(placeholderId);
  if (!placeholder) Qel::GenerateInternalError();
  PlaceNestedDialog(*this, *dialog, placeholder);
  m_nestedDialogs.emplace(placeholderId, std::move(dialog));
}

CDialog* CContainerDialog::GetNestedDialog(UINT placeholderId) const {
  auto it = m_nestedDialogs.find(placeholderId);
  if (it == m_nestedDialogs.end()) Qel::GenerateInternalError();
  return it->second.get();
}

bool CContainerDialog::SaveData() {
  // The first failure stops the save, but dialogs visited before it, in no fixed order, have
  // already saved.
  for (auto& [id, dialog] : m_nestedDialogs)
    if (!dialog->SaveData()) return false;
  return CDialog::SaveData();
}

LRESULT CContainerDialog::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  DestroyNestedDialogs(m_nestedDialogs);
  handled = false;
  return 0;
}
