#pragma once
// A property page that hosts nested dialogs at placeholder controls: it saves and validates them before its
// own data and marks itself modified when the user edits one of its controls or of an editable nested dialog.

#include "Views/NestedDialog.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

class CContainerPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CContainerPage(const Qel::CUnicodeString& templateName);
  ~CContainerPage() override;

  void EnableModifiedTracking(bool enable);
  bool IsModifiedTrackingEnabled() const { return m_changeTracking; }
  // Set by a sheet that rebuilds its pages: activating the page then skips the page's own handling.
  void SetActivationGuard(bool on) { m_activationGuard = on; }

  // Removes the dialog at the placeholder, then creates the new one there.
  void SetNestedDialog(std::unique_ptr<CNestedDialog> dialog, Wex::UINT placeholderId);
  CNestedDialog* GetNestedDialog(Wex::UINT placeholderId) const;
  bool HasNestedDialog(Wex::UINT placeholderId) const { return m_nestedDialogs.count(placeholderId) != 0; }
  void SetNestedDialogEditable(bool editable, Wex::UINT placeholderId);
  void MakeReadOnly();

  bool SaveData() override;
  bool ValidateData() override;
  bool OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  bool OnInitDialog() override;
  virtual bool IsChangeCommand(Wex::WPARAM wParam, Wex::HWND control) {
    return IsControlChangeCommand(wParam, control);
  }
  virtual bool IsChangeNotification(Wex::WPARAM, const Wex::NMHDR* header) {
    return IsControlChangeNotification(header);
  }

protected:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void RemoveNestedDialog(Wex::UINT placeholderId);
  // Puts every pane over its placeholder again, as the page's layout has them now.
  void PlaceNestedDialogs();

  std::unordered_map<Wex::UINT, std::unique_ptr<CNestedDialog>> m_nestedDialogs;
  QPointer<QObject> m_nestedDialogFollower;
  bool m_changeTracking = false;
  bool m_activationGuard = false;
};
