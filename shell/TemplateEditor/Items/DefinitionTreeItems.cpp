/*
 * Builds the tree rows of a definition: the root over its section collection, the sections below
 * it, and the fields nested below those. Each item holds the collection of its children; a
 * notification processor on that collection keeps the rows in step, so edits here change the nodes
 * and not the rows. Renaming and deleting run inside an undo step or group and a
 * CDefinitionTreeWrite. Before nodes are deleted, DeleteTemplateNodes looks for rules that name
 * them and asks the user what to do with those.
 */
#include "TemplateEditor/Items/DefinitionTreeItems.h"

#include "EngineDefinitionInstances.h"
#include "EngineRules.h"
#include "EngineSync.h"
#include "Explorer/Items/ExplorerView.h"
#include "Explorer/Items/PresentationManager.h"
#include "FrameBase/ImageListHolder.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"

#include <QWidget>
#include <optional>
#include <set>

using namespace FormsController;

namespace {

const char definitionTreeSource[] = "TemplateEditor/Items/DefinitionTreeItems.cpp";

// Stops with an internal error for an item without a node, such as the root, so the result is not
// tested by its caller.
ITemplateNode* NodeOfItem(CTreeItem* item) {
  auto* object = dynamic_cast<CObjectItem*>(item);
  if (!object) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  auto* node = dynamic_cast<ITemplateNode*>(object->GetKeyObject());
  if (!node) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return node;
}

// A write of the definition: inside the editor the writer lock is already held and the change is stored with
// the editor's save; elsewhere the write takes the lock and commits itself.
class CDefinitionTreeWrite {
public:
  explicit CDefinitionTreeWrite(IDocumentTemplate* definition) {
    auto* shared = dynamic_cast<ISharedObject*>(definition);
    if (!shared) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
    // An empty m_writer records that the caller already holds the lock. Commit then does nothing
    // and leaves the storing to that holder.
    if (!shared->IsLockedByCaller()) m_writer.emplace(definition);
  }
  void Commit() {
    if (m_writer) m_writer->CommitWrite();
  }

private:
  std::optional<CSyncWriter> m_writer;
};

// Takes in the whole branch, so a rule that names a field inside a deleted group is found as well.
// The set holds plain pointers and is valid only while the nodes are.
void CollectDefinitionTreeNodes(ITemplateNode* node, std::set<ITemplateNode*>& set) {
  set.insert(node);
  if (Qel::CPtr<ITemplateNodes> children = node->GetChildren())
    for (int i = 0; i < children->GetCount(); ++i) CollectDefinitionTreeNodes(children->GetAt(i).Get(), set);
}

// The rules of one holder that refer to a field of the set.
using CRuleGroup = std::pair<Qel::CPtr<IRuleDefs>, Qel::CArray<Qel::CPtr<IRuleDef>>>;

void CollectRuleGroupOf(IRuleDefs* rules, IDocumentTemplate* definition, const std::set<ITemplateNode*>& set,
                        std::vector<CRuleGroup>& groups) {
  if (!rules) return;
  CRuleGroup group{Qel::CPtr<IRuleDefs>(rules), {}};
  Qel::CPtr<ITemplateNodes> all = definition->GetTemplateNodes();
  for (int i = 0; i < rules->GetCount(); ++i) {
    Qel::CPtr<IRuleDef> rule = rules->GetAt(i);
    // Rules name their fields by text, so each name is looked up in the definition first; a name
    // that finds no field does not count.
    for (const QString& name : GetRuleSettings(rule.Get()).fields) {
      Qel::CPtr<ITemplateNode> field = all->FindByName(Qel::CUnicodeString(name));
      if (field && set.count(field.Get())) {
        group.second.Add(rule);
        // One hit is enough. A rule that names two of the fields would otherwise be listed twice
        // and later removed twice.
        break;
      }
    }
  }
  // Holders without an affected rule are left out, so an empty result means that no rule is in the
  // way.
  if (!group.second.IsEmpty()) groups.push_back(std::move(group));
}

// Walks from parent to children, so the group of a parent comes before those of its children. A
// node of the set ends the walk for its whole branch, since its descendants are in the set too.
void CollectRuleGroups(std::vector<CRuleGroup>& groups, ITemplateNode* node, IDocumentTemplate* definition,
                       const std::set<ITemplateNode*>& set) {
  // The rules of a node that goes go with it.
  if (set.count(node)) return;
  CollectRuleGroupOf(node->GetRuleDefs().Get(), definition, set, groups);
  if (Qel::CPtr<ITemplateNodes> children = node->GetChildren())
    for (int i = 0; i < children->GetCount(); ++i) CollectRuleGroups(groups, children->GetAt(i).Get(), definition, set);
}

// Null when the topmost item is not a definition root, for example when a section is itself the
// top of the tree.
CDocumentTemplateRootItem* RootItemOf(const CTreeItem* item) {
  const CTreeItem* top = item;
  while (top->GetParent()) top = top->GetParent();
  return dynamic_cast<CDocumentTemplateRootItem*>(const_cast<CTreeItem*>(top));
}

}  // namespace

void RegisterDefinitionTreeItems() {
  // Answers for the section collection and for sections, and returns null for other objects. Rows
  // of fields come from CreateChildItem of the row above them.
  CPresentationManager::SetDefinitionTreeItemMaker([](Qel::IObject* object) -> std::unique_ptr<CTreeItem> {
    if (auto* nodes = dynamic_cast<ITemplateNodes*>(object))
      return std::make_unique<CDocumentTemplateRootItem>(nodes->GetDocumentTemplate().Get());
    if (auto* section = dynamic_cast<ISectionTemplate*>(object))
      return std::make_unique<CSubdocumentTemplateItem>(section);
    return nullptr;
  });
}

// Settles the rules and says whether the deletion may go on; removing the nodes is left to the
// caller. Yes removes the rules that name the fields, No keeps them, and both return true. Cancel
// returns false with nothing changed. Without such rules no question is asked.
bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) {
  if (nodes.IsEmpty()) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  std::set<ITemplateNode*> set;
  bool section = false;
  for (const auto& node : nodes) {
    CollectDefinitionTreeNodes(node.Get(), set);
    // Looks at the nodes passed in, not at their branches; one section among them is enough for
    // the page wording of the question.
    section = section || node->GetType() == TNT_Section;
  }
  // The first node stands for all, so the nodes must belong to one definition.
  Qel::CPtr<IDocumentTemplate> definition = nodes[0]->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  std::vector<CRuleGroup> groups;
  CollectRuleGroupOf(definition->GetRuleDefs().Get(), definition.Get(), set, groups);
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int i = 0; i < sections->GetCount(); ++i)
    CollectRuleGroups(groups, sections->GetAt(i).Get(), definition.Get(), set);
  if (groups.empty()) return true;
  const int answer = Qel::MessageBoxW(
      Qel::GetMessageText(section ? "MSG_SH_PAGE_FIELDS_ARE_USED_BY_RULES" : "MSG_SH_FIELDS_ARE_USED_BY_RULES"),
      Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION);
  if (answer == Qel::IDCANCEL) return false;
  if (answer == Qel::IDYES) {
    CDefinitionTreeWrite write(definition.Get());
    // Goes backwards through the groups, so the rules of child nodes are removed before those of
    // their parents and of the definition. The groups were complete beforehand, so removing rules
    // does not disturb the search.
    for (auto group = groups.rbegin(); group != groups.rend(); ++group)
      for (const auto& rule : group->second) group->first->Remove(rule.Get());
    write.Commit();
  }
  return true;
}

// ---- CTemplateNodeItem

CTemplateNodeItem::CTemplateNodeItem(Qel::IObject* object, ITemplateNodes* children)
    : CObjectItem(object), m_children(children) {
  // Without a child collection there is nothing to listen to, and the item stays a leaf.
  if (m_children) m_processor = new CCollectionNotifyProcessor<ITemplateNode>(m_children.Get(), this);
}

CTemplateNodeItem::~CTemplateNodeItem() {
  // The processor listens to the collection, so it is let go before the collection is.
  m_processor = nullptr;
  m_children = nullptr;
}

// Null outside an explorer view, or when that view's frame is not a template frame site; Open does
// nothing then.
ITemplateFrameSite* CTemplateNodeItem::GetSite() const {
  auto* view = dynamic_cast<CExplorerView*>(GetView());
  return view ? dynamic_cast<ITemplateFrameSite*>(view->GetExplorerFrame()) : nullptr;
}

Qel::CUnicodeString CTemplateNodeItem::GetItemText() { return GetNode()->GetName(); }

void CTemplateNodeItem::PopulateChildren() {
  if (!m_children) return;
  // The derived class chooses the kind of row: the root makes sections, while sections and fields
  // make fields.
  for (int i = 0; i < m_children->GetCount(); ++i) AddChild(CreateChildItem(m_children->GetAt(i).Get()));
}

void CTemplateNodeItem::Rename(const Qel::CUnicodeString& text) {
  Qel::CUnicodeString name = text;
  // Blanks at the ends are dropped before the test, so " Total " becomes "Total", and a name of
  // blanks alone brings the message and leaves the old name.
  name.Trim();
  if (name.IsEmpty()) {
    Qel::MessageBoxW(GetEmptyNameMessage(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return;
  }
  ITemplateNode* node = GetNode();
  Qel::CPtr<IDocumentTemplate> definition = node->GetDocumentTemplate();
  // The write is opened before the undo step and committed after it, so the step is complete when
  // the change is stored. An exception in between skips both commits.
  CDefinitionTreeWrite write(definition.Get());
  QWidget* window = GetView() ? GetView()->GetSafeHwnd() : nullptr;
  CSelectionUndoStep step(definition.Get(), window ? window->window() : nullptr, node);
  node->SetName(name);
  step.CommitKeepSelection(true);
  write.Commit();
}

bool CTemplateNodeItem::CanDelete(CTreeItem* other) {
  auto* object = dynamic_cast<CObjectItem*>(other);
  auto* node = object ? dynamic_cast<ITemplateNode*>(object->GetKeyObject()) : nullptr;
  if (!node || !GetNode()) return false;
  // Only siblings can go together, because Delete hands all the nodes to a single collection.
  return node->GetParent() == GetNode()->GetParent();
}

void CTemplateNodeItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  Qel::CPtr<IDocumentTemplate> definition = GetNode()->GetDocumentTemplate();
  Qel::CArray<Qel::CPtr<ITemplateNode>> nodes;
  // The nodes are collected before anything is deleted: the rows follow the collection, so the
  // items, this one included, may be gone after DeleteNodes. Nothing after that call may touch
  // them.
  for (CTreeItem* item : items) nodes.Add(Qel::CPtr<ITemplateNode>(NodeOfItem(item)));
  // The rules that go and the nodes are one step: one undo brings both back.
  CUndoGroup group(definition.Get());
  // Cancel ends here, before a node is touched. With Yes the rules are already removed by now,
  // within the open undo group.
  if (!DeleteTemplateNodes(nodes)) return;
  Qel::CPtr<ITemplateNode> parent = GetNode()->GetParent();
  // Nodes without a parent are sections, which lie in the definition's own collection.
  Qel::CPtr<ITemplateNodes> siblings = parent ? parent->GetChildren() : definition->GetTemplateNodes();
  if (!siblings) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  CDefinitionTreeWrite write(definition.Get());
  siblings->DeleteNodes(nodes);
  write.Commit();
}

// ---- CDocumentTemplateRootItem

// The item's object is the section collection: the tree is rooted there, and a section's parent object (what
// FindItemByObject walks up through) is that collection.
CDocumentTemplateRootItem::CDocumentTemplateRootItem(IDocumentTemplate* definition)
    : CTemplateNodeItem(definition ? definition->GetTemplateNodes().Get() : nullptr,
                        definition ? definition->GetTemplateNodes().Get() : nullptr),
      m_definition(definition) {
  // The base class is initialised before this test can run; the null checks in the initialisers
  // let a null definition get as far as this error.
  if (!definition) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
}

// The root's object is a collection and not a node, so the base class's way of asking the node for
// its name does not work here.
Qel::CUnicodeString CDocumentTemplateRootItem::GetItemText() { return m_definition->GetName(); }

const char* CDocumentTemplateRootItem::GetContextMenuName() {
  auto* view = dynamic_cast<CExplorerView*>(GetView());
  // The kind the view currently shows decides the menu. With subdocument templates as that kind,
  // the root and its sections share one menu.
  if (view && view->GetCurrentKind() == OIK_SubdocumentTemplate) return "IDR_PM_TREELOCAL_SUBDOCUMENT_TEMPLATE";
  return "IDR_PM_TREELOCAL_SUBDOCUMENT_TEMPLATES";
}

std::unique_ptr<CTreeItem> CDocumentTemplateRootItem::CreateChildItem(Qel::IObject* object) {
  auto* node = dynamic_cast<ITemplateNode*>(object);
  if (!node) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return std::make_unique<CSubdocumentTemplateItem>(node);
}

// Rename asks for this text when a name is blank. The root has no node to rename, so getting here
// is an internal error.
Qel::CUnicodeString CDocumentTemplateRootItem::GetEmptyNameMessage() {
  Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return {};
}

// ---- CSubdocumentTemplateItem

CSubdocumentTemplateItem::CSubdocumentTemplateItem(ITemplateNode* section)
    : CTemplateNodeItem(section, section ? section->GetChildren().Get() : nullptr), m_node(section) {
  if (!section) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
}

// altImageFlag chooses the pair 13 and 14 over 0 and 1, and kindFlag the second of the pair:
// kindFlag alone gives 1, both together give 14.
int CSubdocumentTemplateItem::SectionImage(bool kindFlag, bool altImageFlag) {
  if (altImageFlag) return kindFlag ? 14 : 13;
  return kindFlag ? 1 : 0;
}

void CSubdocumentTemplateItem::GetImage(TItemImage& image) {
  auto* section = dynamic_cast<ISectionTemplate*>(m_node.Get());
  image.bitmap = "IDB_PM_TEMPLATE_NODES_TREE_32";
  image.mask = {};
  image.listFlags = -1;
  image.blended = false;
  // A node that does not offer the section interface gets the first image, and its flags are not
  // asked.
  image.index = section ? SectionImage(section->GetFlagA(), section->GetFlagB()) : 0;
}

void CSubdocumentTemplateItem::Open() {
  if (ITemplateFrameSite* site = GetSite()) site->ShowSection(m_node.Get());
}

const char* CSubdocumentTemplateItem::GetContextMenuName() {
  auto* view = dynamic_cast<CExplorerView*>(GetView());
  if (view && view->GetCurrentKind() == OIK_SubdocumentTemplate) return "IDR_PM_TREELOCAL_SUBDOCUMENT_TEMPLATE";
  return "IDR_PM_TREELOCAL_TEMPLATE_FIELD";
}

std::unique_ptr<CTreeItem> CSubdocumentTemplateItem::CreateChildItem(Qel::IObject* object) {
  auto* node = dynamic_cast<ITemplateNode*>(object);
  if (!node) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return std::make_unique<CTemplateFieldItem>(node);
}

Qel::CUnicodeString CSubdocumentTemplateItem::GetEmptyNameMessage() {
  return Qel::GetMessageText("MSG_SH_EMPTY_LAYOUT_TEMPLATE_NAME");
}

// ---- CTemplateFieldItem

CTemplateFieldItem::CTemplateFieldItem(ITemplateNode* field)
    : CTemplateNodeItem(field, field ? field->GetChildren().Get() : nullptr), m_node(field) {
  if (!field) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
}

// Types that share an icon share a case: text, number and date all give 5. A new node type needs a
// case here, or drawing its row ends in the internal error below.
int CTemplateFieldItem::FieldImage(int nodeType) {
  switch (nodeType) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
    return 5;
  case TNT_Barcode:
    return 9;
  case TNT_Picture:
    return 12;
  case TNT_Checkmark:
    return 8;
  case TNT_CheckmarkGroup:
    return 4;
  case TNT_Group:
  case TNT_Section:
    return 3;
  case TNT_Table:
    return 7;
  default:
    break;
  }
  Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return 3;
}

void CTemplateFieldItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_TEMPLATE_NODES_TREE_32";
  image.mask = {};
  image.listFlags = -1;
  image.blended = false;
  image.index = FieldImage(m_node->GetType());
}

void CTemplateFieldItem::OnRefresh() {
  // Worked out on refresh and kept, because DrawStateMark runs with each painting. A change to the
  // blocks shows only after the next refresh.
  m_hasBlock = !m_node->GetBlocks().IsEmpty();
  if (m_hasBlock) return;
  // A repeated field gives its blocks to its instances, which are not among any node's children: it is placed on
  // the page through them. Asking the field for them costs as many steps as it has instances, where a walk over
  // the definition cost every field of it for every field.
  auto* links = dynamic_cast<ITemplateNodeLinks*>(m_node.Get());
  // A node without links has no instances to ask, so the false set above stands.
  if (!links) return;
  for (const Qel::CPtr<ITemplateNode>& instance : links->GetBlockCollection())
    if (instance && !instance->GetBlocks().IsEmpty()) {
      // The first instance with a block settles it; the others are not asked.
      m_hasBlock = true;
      return;
    }
}

void CTemplateFieldItem::DrawStateMark(Wex::CDC* dc, const Qel::CRect& rect) {
  // The mark points out a field with no place on any page, so a field with a block draws nothing.
  if (m_hasBlock) return;
  TItemImage mark;
  mark.bitmap = "IDR_PM_TEMPLATE_NODE_ADD_STATES_16";
  mark.index = 0;
  mark.listFlags = -1;
  // Set 6 above the middle of the row: for a row from 100 to 120 the middle is 110 and the mark
  // starts at 104.
  CImageListHolder::DrawImage(dc, mark, rect.left, (rect.top + rect.bottom) / 2 - 6, Wex::CLR_NONE, Wex::CLR_NONE, 0,
                              12, 16);
}

Qel::CUnicodeString CTemplateFieldItem::GetStateMarkTip(int x) {
  if (x < 0) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  // The text is given for x from 0 to 11; from 12 on the tip is empty. The same 12 is passed to
  // DrawImage in DrawStateMark, so change the two together.
  return x < 12 ? Qel::GetMessageText("MSG_SH_FIELD_WITHOUT_REGION") : Qel::CUnicodeString();
}

// Brings up the field's section, then makes the field the selection, and ends with the focus in
// the tree. Without a site or a definition root above the row it does nothing.
void CTemplateFieldItem::Open() {
  ITemplateFrameSite* site = GetSite();
  CDocumentTemplateRootItem* root = RootItemOf(this);
  if (!site || !root) return;
  Qel::CPtr<ITemplateNode> top(m_node.Get());
  while (Qel::CPtr<ITemplateNode> parent = top->GetParent()) top = parent;
  // The climb ends at the node without a parent, which must be the section; a field outside any
  // section is an internal error.
  if (top->GetType() != TNT_Section) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  auto* sectionItem = dynamic_cast<CSubdocumentTemplateItem*>(CObjectItem::FindItemByObject(root, top.Get(), false));
  if (!sectionItem) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  // The section has to be shown before the selection is passed on, or the panes would be told of a
  // field they do not show yet.
  sectionItem->Open();
  QWidget* window = GetView() ? GetView()->GetSafeHwnd() : nullptr;
  // The null goes first to clear the selection and the field second, so that the field is what
  // remains. Both name the tree's window as their origin.
  site->SyncSelection(nullptr, window);
  site->SyncSelection(m_node.Get(), window);
  // Showing the section may have moved the focus, so the tree takes it back at the end.
  if (window) window->setFocus();
}

const char* CTemplateFieldItem::GetContextMenuName() {
  Qel::CPtr<ITemplateNode> parent = m_node->GetParent();
  if (!parent) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  // Tested before the field's own type, so a table's child gets the column menu whatever its type
  // is.
  if (parent->GetType() == TNT_Table) return "IDR_PM_TREELOCAL_TEMPLATE_FIELD_COLUMN";
  switch (m_node->GetType()) {
  case TNT_CheckmarkGroup:
    return "IDR_PM_TREELOCAL_TEMPLATE_FIELD_CHECKMARKGROUP";
  case TNT_Group:
    return "IDR_PM_TREELOCAL_TEMPLATE_FIELD_GROUP";
  case TNT_Table:
    return "IDR_PM_TREELOCAL_TEMPLATE_FIELD_TABLE";
  default:
    return "IDR_PM_TREELOCAL_TEMPLATE_FIELD";
  }
}

// Groups, checkmark groups and tables nest through this: their children are field rows of the same
// class, to any depth.
std::unique_ptr<CTreeItem> CTemplateFieldItem::CreateChildItem(Qel::IObject* object) {
  auto* node = dynamic_cast<ITemplateNode*>(object);
  if (!node) Qel::GenerateInternalError(definitionTreeSource, __LINE__);
  return std::make_unique<CTemplateFieldItem>(node);
}

// Shown by Rename when nothing is left of the typed name after trimming.
Qel::CUnicodeString CTemplateFieldItem::GetEmptyNameMessage() {
  return Qel::GetMessageText("MSG_SH_EMPTY_TEMPLATE_BLOCK_NAME");
}
