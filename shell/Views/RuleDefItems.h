#pragma once
// The rule list's items: a folder of the rules of one definition node (optionally with sub-folders for the
// node's descendants that have rules) and the rule definition itself.

#include "EngineDefinitions.h"
#include "Views/ObjectItem.h"

class CRuleDefsItem : public CObjectItem {
public:
  CRuleDefsItem(FormsController::ITemplateNode* node, bool withSubfolders);
  // The rules of the whole definition, stored in no node.
  explicit CRuleDefsItem(FormsController::IDocumentTemplate* definition);

  Qel::CUnicodeString GetItemText() override { return m_node ? m_node->GetName() : m_definition->GetName(); }
  void GetImage(TItemImage& image) override;
  bool HasChildren() override;
  void PopulateChildren() override;
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  TObjectItemKind GetKind() override { return OIK_RuleDefs; }
  const char* GetContextMenuName() override { return "IDR_PM_RULEDEFS_LOCAL"; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

  // Whether the node or (with descendants) a node below it has a rule.
  static bool HasRules(FormsController::ITemplateNode* node, bool withDescendants);

private:
  Qel::CPtr<FormsController::IRuleDefs> m_rules;
  Qel::CPtr<FormsController::ITemplateNode> m_node;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;  // only for the definition's own rules
  bool m_withSubfolders;
};

class CRuleDefItem : public CObjectItem {
public:
  explicit CRuleDefItem(FormsController::IRuleDef* rule);

  Qel::CUnicodeString GetItemText() override { return m_rule->GetName(); }
  void GetImage(TItemImage& image) override;
  bool CanRename() override { return true; }
  // Surrounding blanks are dropped; the engine refuses an empty name.
  void Rename(const Qel::CUnicodeString& text) override;
  bool CanDelete(CTreeItem*) override { return true; }
  void Open() override;
  TObjectItemKind GetKind() override { return OIK_RuleDef; }
  const char* GetContextMenuName() override { return "IDR_PM_RULES_LOCAL"; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject*) override { Qel::GenerateInternalError(); }

  FormsController::IRuleDef* GetRuleDef() const { return m_rule.Get(); }
  Qel::CUnicodeString GetRuleTypeName() const { return m_rule->GetTypeName(); }
  Qel::CUnicodeString GetParentNodeName() const;
  bool IsEnabled() const { return m_rule->IsEnabled(); }
  void SetEnabled(bool enabled);

private:
  Qel::CPtr<FormsController::IRuleDef> m_rule;
};
