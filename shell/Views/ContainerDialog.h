#pragma once
// A plain dialog that hosts child dialogs at placeholder controls and saves them with itself.

#include "WexDialog.h"

#include <memory>
#include <unordered_map>

class CContainerDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CContainerDialog(const Qel::CUnicodeString& templateName);
  ~CContainerDialog() override;

  // The dialog must already be a window, created with this dialog as its parent.
  void SetNestedDialog(std::unique_ptr<Wex::CDialog> dialog, Wex::UINT placeholderId);
  Wex::CDialog* GetNestedDialog(Wex::UINT placeholderId) const;
  bool HasNestedDialog(Wex::UINT placeholderId) const { return m_nestedDialogs.count(placeholderId) != 0; }

  bool SaveData() override;

protected:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  std::unordered_map<Wex::UINT, std::unique_ptr<Wex::CDialog>> m_nestedDialogs;
};

// Shared by the containers: hides and closes the dialog at an id and deletes it.
template <class TDialog>
void RemoveNestedDialogAt(std::unordered_map<Wex::UINT, std::unique_ptr<TDialog>>& dialogs, Wex::UINT placeholderId) {
  auto it = dialogs.find(placeholderId);
  if (it == dialogs.end()) return;
  if (it->second->IsWindow()) it->second->GetSafeHwnd()->hide();
  it->second->CloseDialog(Qel::IDCANCEL);
  dialogs.erase(it);
}
// Puts a created nested dialog over the placeholder's rectangle, at the bottom of the z-order.
void PlaceNestedDialog(Wex::CWindow& container, Wex::CDialog& dialog, Wex::HWND placeholder);
// Destroys and deletes every nested dialog of a container that goes.
template <class TDialog>
void DestroyNestedDialogs(std::unordered_map<Wex::UINT, std::unique_ptr<TDialog>>& dialogs) {
  for (auto& [id, dialog] : dialogs)
    if (dialog && dialog->IsWindow()) dialog->DestroyWindow();
  dialogs.clear();
}
