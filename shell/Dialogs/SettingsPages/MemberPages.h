#pragma once
// The Columns page of table fields and the Fields page of group fields in the settings sheet: the members of one
// compound field, renamed in place (the new name is written at once, one step of the definition's undo), and a
// nested settings sheet on the chosen members. With several tables or groups selected the list only says so.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

class QTableWidget;

// Registers the pages under their catalogue names.
void RegisterMemberPages();

class CCompoundFieldMembersPage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CCompoundFieldMembersPage(const Qel::CUnicodeString& dialogName, int nodeType, int blockType, Wex::UINT listId,
                            Wex::UINT propertiesId, bool severalMembers);

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoUpdateUI() override;
  bool Apply() override;
  void AttachObjects() override;
  void DetachObjects() override;
  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;

  // A member's name typed in place; false (with a message, the old name kept) when it is refused.
  bool RenameMember(int row, const QString& text);
  void OnProperties();
  // Builds the nested sheet on the chosen members; null when none can be edited.
  std::unique_ptr<class CSettingsDialog> MakeMemberSheet() const;

  QTableWidget* Members() const;
  const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& GetMembers() const { return m_members; }
  std::vector<int> SelectedRows() const;

private:
  void FillList();

  int m_nodeType;
  int m_blockType;
  Wex::UINT m_listId;
  Wex::UINT m_propertiesId;
  bool m_severalMembers;
  bool m_filling = false;
  Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> m_members;
  Qel::CPtr<FormsController::ITemplateNodes> m_watched;
};

class CTableTemplateFieldColumnsPage : public CCompoundFieldMembersPage {
public:
  enum : Wex::UINT { IDC_COLUMNS = 1785, IDC_PROPERTIES = 1786 };
  CTableTemplateFieldColumnsPage();
};

class CGroupTemplateFieldFieldsPage : public CCompoundFieldMembersPage {
public:
  enum : Wex::UINT { IDC_FIELDS = 1221, IDC_PROPERTIES = 1220 };
  CGroupTemplateFieldFieldsPage();
};
