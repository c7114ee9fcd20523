/*
 * Shows rules as tree items under folders and writes the user's changes back to the engine. A
 * folder stands for one template node or for a whole definition, and a null m_node marks the
 * second case. It makes items for its own rules and, with sub-folders on, further folders for
 * child nodes that have a rule at some depth. Deleting, renaming and enabling go through
 * WriteDefinitionOf, which puts the change under the definition's writer lock.
 */
#include "Views/RuleDefItems.h"

#include "EngineSync.h"
#include "Views/MultiSelTreeView.h"

using namespace FormsController;

namespace {
constexpr Wex::UINT ID_PROPERTIES = 40037;

// Rule changes are writes to the definition that holds the rule: they take its writer lock like every other
// engine write.
template <class F>
void WriteDefinitionOf(const Qel::CPtr<IDocumentTemplate>& definition, F write) {
  // Without a definition there is nothing to lock, so the change is made directly.
  if (!definition) {
    write();
    return;
  }
  CSyncWriter writer(definition.Get());
  write();
  // Reached only when the write returns normally; an exception leaves the block without this
  // commit.
  writer.CommitWrite();
}
}  // namespace

// ---- CRuleDefsItem

CRuleDefsItem::CRuleDefsItem(ITemplateNode* node, bool withSubfolders)
    : CObjectItem(node ? node->GetRuleDefs().Get() : nullptr), m_node(node), m_withSubfolders(withSubfolders) {
  m_rules = node->GetRuleDefs();
}

CRuleDefsItem::CRuleDefsItem(IDocumentTemplate* definition)
    : CObjectItem(definition ? definition->GetRuleDefs().Get() : nullptr),
      m_definition(definition),
      m_withSubfolders(false) {
  if (!definition) Qel::GenerateInternalError();
  m_rules = definition->GetRuleDefs();
  if (!m_rules) Qel::GenerateInternalError();
}

void CRuleDefsItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_TEMPLATE_NODES_TREE_32";
  image.mask = Qel::CUnicodeString();
  image.listFlags = -1;
  image.blended = false;
  if (!m_node) {
    image.index = 0;
    return;
  }
  switch (m_node->GetNodeType()) {
  case 0:
  case 1:
  case 2:
  case 10:
    image.index = 5;
    break;
  case 3:
    image.index = 12;
    break;
  case 4:
    image.index = 8;
    break;
  case 5:
    image.index = 4;
    break;
  case 6:
    image.index = 3;
    break;
  case TNT_Section: {
    auto* section = dynamic_cast<ISectionTemplate*>(m_node.Get());
    image.index = section && section->GetFlagA() ? 1 : 0;
    break;
  }
  case 8:
    image.index = 7;
    break;
  case 9:
    image.index = 0;
    break;
  default:
    Qel::GenerateInternalError();
  }
}

// Checks the node's own rules first and stops at the first rule found. With descendants the search
// goes down to any depth, so a node counts even if only a distant one below it has a rule.
bool CRuleDefsItem::HasRules(ITemplateNode* node, bool withDescendants) {
  Qel::CPtr<IRuleDefs> rules = node->GetRuleDefs();
  if (rules && rules->GetCount() > 0) return true;
  if (!withDescendants) return false;
  Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
  if (!children) return false;
  for (int i = 0; i < children->GetCount(); ++i)
    if (HasRules(children->GetAt(i).Get(), true)) return true;
  return false;
}

bool CRuleDefsItem::HasChildren() {
  if (!m_node) return m_rules->GetCount() > 0;
  // This has to agree with PopulateChildren: a folder without rules of its own still has children
  // when sub-folders are on and a node below has a rule.
  return HasRules(m_node.Get(), m_withSubfolders);
}

void CRuleDefsItem::PopulateChildren() {
  for (int i = 0; i < m_rules->GetCount(); ++i) AddChild(CreateChildItem(m_rules->GetAt(i).Get()));
  if (!m_withSubfolders || !m_node) return;
  Qel::CPtr<ITemplateNodes> children = m_node->GetChildNodes();
  if (!children) return;
  for (int i = 0; i < children->GetCount(); ++i)
    if (HasRules(children->GetAt(i).Get(), true)) AddChild(CreateChildItem(children->GetAt(i).Get()));
}

std::unique_ptr<CTreeItem> CRuleDefsItem::CreateChildItem(Qel::IObject* object) {
  if (auto* rule = dynamic_cast<IRuleDef*>(object)) return std::make_unique<CRuleDefItem>(rule);
  auto* node = dynamic_cast<ITemplateNode*>(object);
  if (!m_withSubfolders || !node) Qel::GenerateInternalError();
  return std::make_unique<CRuleDefsItem>(node, true);
}

void CRuleDefsItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  // The removals share one lock and one commit. The tree items go only afterwards, because the
  // rules to remove are read from them.
  WriteDefinitionOf(m_node ? m_node->GetDocumentTemplate() : m_definition, [&] {
    for (CTreeItem* item : items)
      if (auto* rule = dynamic_cast<CRuleDefItem*>(item)) m_rules->Remove(rule->GetRuleDef());
  });
  for (CTreeItem* item : items) DeleteChild(item);
}

// ---- CRuleDefItem

CRuleDefItem::CRuleDefItem(IRuleDef* rule) : CObjectItem(rule), m_rule(rule) {}

void CRuleDefItem::GetImage(TItemImage& image) {
  const int kind = m_rule->GetIconKind();
  if (kind != 0 && kind != 1) {
    // Any other kind gets a default-constructed image description instead of an error.
    image = TItemImage();
    return;
  }
  image.bitmap = "IDB_PM_RULES_TREE";
  image.mask = "IDB_PM_RULES_TREE_MASK";
  image.index = kind;
  image.listFlags = 8;
  image.blended = false;
}

void CRuleDefItem::Rename(const Qel::CUnicodeString& text) {
  Qel::CUnicodeString name = text;
  name.Trim();
  WriteDefinitionOf(m_rule->GetDocumentTemplate(), [&] { m_rule->SetName(name); });
}

void CRuleDefItem::SetEnabled(bool enabled) {
  WriteDefinitionOf(m_rule->GetDocumentTemplate(), [&] { m_rule->SetEnabled(enabled); });
}

void CRuleDefItem::Open() {
  // Posting lets the current message finish before the command is handled. An item that is in no
  // view does nothing.
  if (CMultiSelTreeView* view = GetView()) view->PostMessage(Wex::WM_COMMAND, ID_PROPERTIES, 0);
}

Qel::CUnicodeString CRuleDefItem::GetParentNodeName() const {
  Qel::CPtr<ITemplateNode> owner = m_rule->GetOwnerNode();
  return owner ? owner->GetName() : Qel::CUnicodeString();
}
