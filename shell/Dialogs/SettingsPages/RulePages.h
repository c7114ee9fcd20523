#pragma once
// The settings pages of rules: the rules page of a definition node (the rule list with its filter and buttons)
// and the general page of rule definitions (name, enabled state and type).

#include "Dialogs/SettingsPages/RuleListControl.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "Views/NestedDialog.h"

#include "QelSetup.h"

// Registers the rule pages under their catalogue names.
void RegisterRulePages();

// The remembered filter of every rules page (TRuleListMode).
Qel::CCacheSetup<int>& RulesShowModeSetting();

class CTemplateNodeRulePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_RULES = 1418,
    IDC_ADD = 1419,
    IDC_EDIT = 1420,
    IDC_RENAME = 1421,
    IDC_DELETE = 1422,
    IDC_FILTER = 1760,
    ID_TOGGLE_RULE = 40415,
    ID_RULE_PROPERTIES = 40037,
    ID_REFRESH = 40988,
  };
  CTemplateNodeRulePage();
  ~CTemplateNodeRulePage() override;

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool Apply() override;
  void DoUpdateUI() override;

  CRuleListControl& GetRuleList() { return m_list; }
  int GetSelectedMode() const;
  // Binds the list again with the filter's mode.
  void Rebind();

  void OnAdd();
  void OnEdit();
  void OnRename();
  void OnDelete();
  void OnToggle();
  void OnFilterClosed();
  // The selected rule's own settings in a sheet of their own.
  void OnRuleProperties();

private:
  Wex::LRESULT OnPageDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  bool IsSingle() const { return GetEditedObjects().GetSize() == 1; }
  FormsController::ITemplateNode* Node() const;
  Qel::IObject* UndoOwner() const;

  CRuleListControl m_list;
};

// The rules page of a document definition: the rules of the whole definition, stored in none of its nodes. The
// filter has one choice here (the rules stored in the definition itself); otherwise it works as the node's page.
class CDocumentTemplateRulePage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CDocumentTemplateRulePage();
  ~CDocumentTemplateRulePage() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool Apply() override;
  void DoUpdateUI() override;

  CRuleListControl& GetRuleList() { return m_list; }
  void Rebind();

  void OnAdd();
  void OnEdit();
  void OnRename();
  void OnDelete();
  void OnToggle();
  void OnRuleProperties();

private:
  bool IsSingle() const { return GetEditedObjects().GetSize() == 1; }
  FormsController::IDocumentTemplate* Definition() const;

  CRuleListControl m_list;
};

// One rule: its name, whether it is checked, and its type.
class CRuleDefDialog : public CNestedDialog {
public:
  enum : Wex::UINT { IDC_ENABLED = 1272, IDC_NAME = 1284, IDC_TYPE = 1285 };
  explicit CRuleDefDialog(FormsController::IRuleDef* rule);

  bool LoadData() override;
  bool SaveData() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  Qel::CPtr<FormsController::IRuleDef> m_rule;
  bool m_enabled = true;
  Qel::CUnicodeString m_name;
};

// Several rules: nothing to edit together.
class CUndefinedRuleDefDialog : public CNestedDialog {
public:
  CUndefinedRuleDefDialog() : CNestedDialog("IDD_SH_PROP_UNDEFINED_RULE_DEF") {}
};

class CRuleDefGeneralPage : public CSettingsItemPage<FormsController::IRuleDef> {
public:
  enum : Wex::UINT { IDC_PLACEHOLDER = 1102 };
  CRuleDefGeneralPage();
  bool OnInitDialog() override;
};
