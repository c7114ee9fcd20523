/*
 * Shows the rules of a template node or of a whole definition as a multi-select tree list, and
 * lets the user add, edit, delete, rename, enable and sort them. Init must come first, since it
 * makes the window and columns; SetTemplateNode or SetDocumentTemplate then picks the root item
 * and sorts the rows. Mouse, key and header messages end in the same commands the owning page can
 * call. A command changes the rule in the definition at once, brings the rows into line and calls
 * ChangedEngine, so nothing waits for the sheet to apply. The sort column and flag outlive the
 * window through two stored settings.
 */
#include "Dialogs/SettingsPages/RuleListControl.h"

#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/Common/SelectRuleTypeDialog.h"
#include "EngineSync.h"
#include "Views/RuleDefItems.h"
#include "ResourceLibrary.h"
#include "Scripts/ScriptEditor.h"
#include "Shared/ObjectNames.h"
#include "Tools/SelectionUndo.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <algorithm>
#include <vector>

using namespace FormsController;
using namespace Wex;

namespace {

constexpr const char* RuleListOptionsSection = "Shell\\Options";
// The frame a control's edge takes, and the side of a small icon, as the list measures its cells.
constexpr int kRuleListEdge = 2;
constexpr int kRuleListSmallIcon = 16;
// Header items that do not act as buttons; the rule list sorts by them.
constexpr DWORD kRuleListNoSortHeader = 0x8000;

// The setting is a local static, so it is built on first use and every list in the process shares
// the one instance: Init reads it and OnRuleDestroy writes it back.
Qel::CCacheSetup<int>& RuleListSortColumnSetting() {
  static Qel::CCacheSetup<int> setting(RuleListOptionsSection, "RulesSortColumn", 0);
  return setting;
}
Qel::CCacheSetup<bool>& RuleListSortFlagSetting() {
  static Qel::CCacheSetup<bool> setting(RuleListOptionsSection, "RulesSortOrderColumnAscending", true);
  return setting;
}

// Reduces the result to -1, 0 or 1, so that CompareRows can turn the order round by multiplying
// with its sign.
int RuleListCompareText(const Qel::CUnicodeString& a, const Qel::CUnicodeString& b) {
  const int r = a.Compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// A rule with no owner node belongs to the definition itself and gets an empty name, so such rules
// compare as equal in the owner column.
Qel::CUnicodeString RuleListOwnerName(IRuleDef* rule) {
  Qel::CPtr<ITemplateNode> owner = rule->GetOwnerNode();
  return owner ? owner->GetName() : Qel::CUnicodeString();
}

// The definition a node belongs to: its writer lock guards every rule change, and its undo stack takes them.
Qel::CPtr<IDocumentTemplate> RuleListDefinitionOf(ITemplateNode* node) {
  return node ? node->GetDocumentTemplate() : nullptr;
}

// The rules a rule is stored among: its node's, or the definition's own.
Qel::CPtr<IRuleDefs> RuleListCollectionOf(IRuleDef* rule, ITemplateNode* fallbackNode) {
  // The owner node is asked first. Only a rule without one falls back to its definition, then to
  // the definition of the fallback node; the result is null when none of these is found, so
  // callers must test it.
  if (Qel::CPtr<ITemplateNode> owner = rule->GetOwnerNode()) return owner->GetRuleDefs();
  Qel::CPtr<IDocumentTemplate> definition = rule->GetDocumentTemplate();
  if (!definition) definition = RuleListDefinitionOf(fallbackNode);
  return definition ? definition->GetRuleDefs() : nullptr;
}

// Runs the change while the writer is held and commits it afterwards. If the change throws,
// CommitWrite is not reached. A null definition is an internal error, because there would be
// nothing to lock.
template <class F>
void RuleListWrite(const Qel::CPtr<IDocumentTemplate>& definition, F write) {
  if (!definition) Qel::GenerateInternalError();
  CSyncWriter writer(definition.Get());
  write();
  writer.CommitWrite();
}

// Appends the nodes depth first, a parent before its children, and leaves what the vector already
// holds. A null collection ends the recursion.
void RuleListCollectNodes(ITemplateNodes* nodes, std::vector<Qel::CPtr<ITemplateNode>>& into) {
  if (!nodes) return;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (!node) continue;
    into.push_back(node);
    RuleListCollectNodes(node->GetChildNodes().Get(), into);
  }
}

// The root of the third mode: every rule of the definition whose settings name the node.
class CRuleDefsUsedTemplateItem : public CObjectItem {
public:
  explicit CRuleDefsUsedTemplateItem(ITemplateNode* node) : CObjectItem(node), m_node(node) {
    if (!node) Qel::GenerateInternalError();
  }
  Qel::CUnicodeString GetItemText() override { return m_node->GetName(); }
  TObjectItemKind GetKind() override { return OIK_RuleDefsUsedTemplate; }
  const char* GetContextMenuName() override { return nullptr; }
  // Runs the whole search again: nothing is cached, so the answer follows the definition as it is
  // now, at the cost of a walk over all its nodes.
  bool HasChildren() override { return !HandlingRules().empty(); }
  void PopulateChildren() override {
    for (const Qel::CPtr<IRuleDef>& rule : HandlingRules()) AddChild(CreateChildItem(rule.Get()));
  }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    auto* rule = dynamic_cast<IRuleDef*>(object);
    if (!rule) Qel::GenerateInternalError();
    return std::make_unique<CRuleDefItem>(rule);
  }
  void Delete(const Qel::CArray<CTreeItem*>& items) override {
    // The rules found here may be stored in different places, so each is removed from its own
    // collection, all within one write.
    RuleListWrite(RuleListDefinitionOf(m_node.Get()), [&] {
      for (CTreeItem* item : items)
        if (auto* ruleItem = dynamic_cast<CRuleDefItem*>(item))
          if (Qel::CPtr<IRuleDefs> rules = RuleListCollectionOf(ruleItem->GetRuleDef(), m_node.Get()))
            rules->Remove(ruleItem->GetRuleDef());
    });
    // The rows go only after the write, since the loop above still needs them to reach their
    // rules.
    for (CTreeItem* item : items) DeleteChild(item);
  }

private:
  // Collects the definition's own rules first, then those of the nodes in depth-first order. The
  // result is empty when the node has no definition.
  std::vector<Qel::CPtr<IRuleDef>> HandlingRules() const {
    std::vector<Qel::CPtr<IRuleDef>> found;
    Qel::CPtr<IDocumentTemplate> definition = RuleListDefinitionOf(m_node.Get());
    if (!definition) return found;
    const QString name = m_node->GetName().Q();
    auto take = [&](IRuleDefs* rules) {
      if (!rules) return;
      for (int i = 0; i < rules->GetCount(); ++i) {
        Qel::CPtr<IRuleDef> rule = rules->GetAt(i);
        // The match is by name and ignores case: a node called "Total" is found by a rule that
        // lists "total". Nodes that share a name therefore share these rules too.
        if (rule && GetRuleSettings(rule.Get()).fields.contains(name, Qt::CaseInsensitive)) found.push_back(rule);
      }
    };
    take(definition->GetRuleDefs().Get());
    std::vector<Qel::CPtr<ITemplateNode>> nodes;
    RuleListCollectNodes(definition->GetTemplateNodes().Get(), nodes);
    for (const Qel::CPtr<ITemplateNode>& node : nodes) take(node->GetRuleDefs().Get());
    return found;
  }

  Qel::CPtr<ITemplateNode> m_node;
};

}  // namespace

bool IsValidRuleName(const Qel::CUnicodeString& name) { return IsValidObjectName(name); }

// Only script rules have an editor; a null rule or one of another type gives false.
bool HasRuleEditor(IRuleDef* rule) { return rule && rule->GetRuleType().Q() == QLatin1String(RuleTypeScript); }

// False means either that the type has no editor or that the editor itself returned false. AddRule
// has to tell these apart, so it asks HasRuleEditor first.
bool EditRuleDef(HWND parent, IRuleDef* rule) {
  if (!HasRuleEditor(rule)) return false;
  // With a document of the definition in a test batch, the editor can run the rule on it.
  const Qel::CPtr<IDocument> testDocument = FindDefinitionTestDocument(rule->GetDocumentTemplate().Get());
  return EditRuleScript(parent, rule, testDocument.Get());
}

// Every change the list makes is one step of the definition's undo history.
class CRuleListUndoGroup {
public:
  // The group is open for the lifetime of this object, so it must be a named local that outlives
  // the command it wraps. The owner is read once, here, so the list must already have its node or
  // definition.
  explicit CRuleListUndoGroup(const CRuleListControl& list) : m_group(list.UndoOwner()) {}

private:
  CUndoGroup m_group;
};

// A handler that sets its handled argument to false lets the base class act on the message as
// well; the ones that leave it alone keep the message to themselves.
WEX_MESSAGE_MAP(CRuleListControl, CMultiSelTreeView,
                {MapMessage(WM_LBUTTONDOWN, &CRuleListControl::OnRuleButtonDown),
                 MapMessage(WM_LBUTTONDBLCLK, &CRuleListControl::OnRuleDoubleClick),
                 MapMessage(WM_KEYDOWN, &CRuleListControl::OnRuleKeyDown),
                 MapMessage(WM_DESTROY, &CRuleListControl::OnRuleDestroy),
                 MapMessage(WM_CONTEXTMENU, &CRuleListControl::OnRuleContextMenu),
                 MapReflectedMessage(WM_NOTIFY, &CRuleListControl::OnRuleNotify)})

CRuleListControl::CRuleListControl() = default;

CRuleListControl::~CRuleListControl() {
  m_node = nullptr;
  m_definition = nullptr;
}

// Replaces the page's placeholder control with this list and sets up columns, styles and the
// remembered sorting. It has to run before a root is set, because SetTemplateNode and
// SetDocumentTemplate work on the columns made here.
void CRuleListControl::Init(UINT id, CDialog* page) {
  if (!page) Qel::GenerateInternalError();
  m_page = page;
  QWidget* standIn = page->GetDlgItem(id);
  if (!standIn) Qel::GenerateInternalError();
  CreateInPlaceOfStandIn(*this, standIn,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_EDITLABELS);
  while (GetColumnCount() > 0) DeleteColumn(0);
  // The three columns take four fifths of the width and leave the last fifth for the owner column.
  // At the minimum of 200 they are 80, 40 and 40 wide, and UpdateOwnerColumn adds another 40.
  const int width = std::max(GetClientRect().Width(), 200);
  InsertColumn(kNameColumn, Qel::GetMessageText("MSG_SH_COL_NAME"), LVCFMT_LEFT, width * 2 / 5);
  InsertColumn(kTypeColumn, Qel::GetMessageText("MSG_SH_COL_TYPE"), LVCFMT_LEFT, width / 5);
  InsertColumn(kEnabledColumn, Qel::GetMessageText("MSG_SH_COL_ENABLED"), LVCFMT_LEFT, width / 5);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  // The first argument is taken away and the second added: the header must be visible and its
  // items must act as buttons, or no column click would arrive to sort by.
  ModifyStyle(LVS_NOCOLUMNHEADER | kRuleListNoSortHeader, LVS_EDITLABELS);
  // The list lays its header out again now: a page made under a tab already shown is never resized after this, and
  // its list stayed without a header (the strip showing what was painted there before) until the sheet was resized.
  QEvent relayout(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(GetSafeHwnd(), &relayout);
  m_sortColumn = RuleListSortColumnSetting().Get();
  m_sortFlag = RuleListSortFlagSetting().Get();
  // The stored number comes from outside the program's control, and CompareRows raises an internal
  // error for an unknown column, so a value out of range goes back to 0.
  if (m_sortColumn < 0 || m_sortColumn > kOwnerColumn) m_sortColumn = 0;
}

// The mode decides which item becomes the root: the node's own rules, those of the node and below,
// or the rules that name the node. The root is made before any member changes, so an unknown mode
// raises its error with the old state intact.
void CRuleListControl::SetTemplateNode(ITemplateNode* node, int mode) {
  if (!node) Qel::GenerateInternalError();
  std::unique_ptr<CTreeItem> root;
  switch (mode) {
  case RLM_Node:
    root = std::make_unique<CRuleDefsItem>(node, false);
    break;
  case RLM_NodeAndBelow:
    root = std::make_unique<CRuleDefsItem>(node, true);
    break;
  case RLM_HandlingNode:
    root = std::make_unique<CRuleDefsUsedTemplateItem>(node);
    break;
  default:
    Qel::GenerateInternalError();
  }
  m_mode = mode;
  m_node = node;
  m_definition = nullptr;
  // Must follow the assignment of m_mode, which it reads, and come before the sorting, which marks
  // the columns that are there.
  UpdateOwnerColumn();
  SetRootItem(std::move(root), false);
  SortRows();
}

// The owner column is needed only where rules of different nodes stand side by side under one
// root. It is the last column, so the column count alone tells whether it is shown.
void CRuleListControl::UpdateOwnerColumn() {
  const bool wanted = m_mode == RLM_HandlingNode;
  const bool shown = GetColumnCount() > kOwnerColumn;
  if (wanted && !shown) {
    InsertColumn(kOwnerColumn, Qel::GetMessageText("MSG_SH_COL_RULE_PARENT"), LVCFMT_LEFT,
                 std::max(GetClientRect().Width(), 200) / 5);
  } else if (!wanted && shown) {
    DeleteColumn(kOwnerColumn);
    // Sorting by a column that has just gone would leave no header marked, so the list returns to
    // sorting by name.
    if (m_sortColumn == kOwnerColumn) {
      m_sortColumn = kNameColumn;
      m_sortFlag = true;
    }
  }
}

// Shows the definition's own rules. Of m_node and m_definition just one is set at a time, and
// GetDefinition relies on that to find the right definition in either case.
void CRuleListControl::SetDocumentTemplate(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  auto root = std::make_unique<CRuleDefsItem>(definition);
  m_mode = RLM_Node;
  m_node = nullptr;
  m_definition = definition;
  UpdateOwnerColumn();
  SetRootItem(std::move(root), false);
  SortRows();
}

// Null until a node or a definition has been set, or when the node has no definition; AddRule
// treats that as an internal error.
Qel::CPtr<IDocumentTemplate> CRuleListControl::GetDefinition() const {
  return m_definition ? m_definition : RuleListDefinitionOf(m_node.Get());
}

Qel::IObject* CRuleListControl::UndoOwner() const { return GetDefinition().Get(); }

// ---- sorting

int CRuleListControl::CompareRows(CTreeItem* a, CTreeItem* b) const {
  // Orders any two different rows of the tree, not just siblings. SortChildren passes only
  // siblings, for which the climbing loops below do nothing.
  if (!a || !b || a == b) Qel::GenerateInternalError();
  // The deeper row climbs to the level of the other. If it meets the other on the way it lies
  // inside it, and the container comes first.
  while (a->GetLevel() > b->GetLevel()) {
    a = a->GetParent();
    if (!a) Qel::GenerateInternalError();
    if (a == b) return 1;
  }
  while (b->GetLevel() > a->GetLevel()) {
    b = b->GetParent();
    if (!b) Qel::GenerateInternalError();
    if (b == a) return -1;
  }
  // With the levels equal, both climb until they share a parent, so rows of different groups are
  // ordered as their groups are.
  while (a->GetParent() != b->GetParent()) {
    a = a->GetParent();
    b = b->GetParent();
    if (!a || !b) Qel::GenerateInternalError();
  }
  auto* ruleA = dynamic_cast<CRuleDefItem*>(a);
  auto* ruleB = dynamic_cast<CRuleDefItem*>(b);
  // Rules come before groups whichever way the list is sorted, which is why the sign is not
  // applied here.
  if (!ruleA != !ruleB) return ruleA ? -1 : 1;
  // A true flag reverses the comparison: "A" against "B" gives -1, times -1 makes 1, so "B" comes
  // first. ApplySortMarks shows the down mark for the same value.
  const int sign = m_sortFlag ? -1 : 1;
  // Groups have no type, state or owner to compare, so they go by their text under every sort
  // column.
  if (!ruleA) return sign * RuleListCompareText(a->GetText(), b->GetText());
  IRuleDef* x = ruleA->GetRuleDef();
  IRuleDef* y = ruleB->GetRuleDef();
  switch (m_sortColumn) {
  case kNameColumn:
    return sign * RuleListCompareText(x->GetName(), y->GetName());
  case kTypeColumn:
    // Rules equal in the sorted column are ordered by name with the arguments swapped and without
    // the sign, so their order stays Z to A in both directions. The two cases below do the same.
    if (x->GetTypeName() == y->GetTypeName()) return RuleListCompareText(y->GetName(), x->GetName());
    return sign * RuleListCompareText(x->GetTypeName(), y->GetTypeName());
  case kEnabledColumn:
    if (x->IsEnabled() == y->IsEnabled()) return RuleListCompareText(y->GetName(), x->GetName());
    // With the flag true the sign is -1, so an enabled rule compares as smaller and the enabled
    // rules come first.
    return sign * (x->IsEnabled() ? 1 : -1);
  case kOwnerColumn:
    if (RuleListOwnerName(x) == RuleListOwnerName(y)) return RuleListCompareText(y->GetName(), x->GetName());
    return sign * RuleListCompareText(RuleListOwnerName(x), RuleListOwnerName(y));
  default:
    Qel::GenerateInternalError();
  }
}

// Sorts one level, then goes down into each child. A collapsed item is skipped together with
// everything under it.
void CRuleListControl::SortChildren(CTreeItem* parent) {
  if (!parent || parent->IsCollapsed()) return;
  Qel::CArray<CTreeItem*> children;
  parent->GetChildren(children);
  std::vector<CTreeItem*> ordered(children.begin(), children.end());
  // The comparison must give a strict order, hence the test for below zero; rows that compare as
  // equal keep the places they had.
  std::stable_sort(ordered.begin(), ordered.end(), [&](CTreeItem* a, CTreeItem* b) { return CompareRows(a, b) < 0; });
  Qel::CArray<const void*> keys;
  // The new order is handed over as item keys rather than pointers, so the list is built from the
  // sorted rows.
  for (CTreeItem* child : ordered) keys.push_back(child->GetKey());
  parent->ReorderChildren(keys);
  for (CTreeItem* child : ordered) SortChildren(child);
}

void CRuleListControl::ApplySortMarks() {
  for (int column = 0; column < GetColumnCount(); ++column) {
    // Both marks are cleared on every column before one is set, so the previously sorted column
    // loses its mark.
    int format = GetColumnFormat(column) & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == m_sortColumn) format |= m_sortFlag ? HDF_SORTDOWN : HDF_SORTUP;
    SetColumnFormat(column, format);
  }
}

void CRuleListControl::SortRows() {
  ApplySortMarks();
  SortChildren(GetRootItem());
}

// A second click on the same column turns the order round; another column starts with the flag
// true. The choice is saved only when the window is destroyed.
void CRuleListControl::OnColumnHeaderClick(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  if (column == m_sortColumn) {
    m_sortFlag = !m_sortFlag;
  } else {
    m_sortColumn = column;
    m_sortFlag = true;
  }
  SortRows();
  // Sorting may have moved rows out of view, so the list scrolls to the marked one; a mark below 0
  // means there is none.
  if (const int mark = GetSelectionMark(); mark >= 0) EnsureVisible(mark, false);
}

// ---- selection

CTreeItem* CRuleListControl::SelectedSingleItem() {
  // Gives null both for no selection and for several rows, so the commands built on it act on
  // exactly one item.
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  return items.GetSize() == 1 ? items[0] : nullptr;
}

CRuleDefItem* CRuleListControl::SelectedRuleItem() { return dynamic_cast<CRuleDefItem*>(SelectedSingleItem()); }

bool CRuleListControl::IsRuleDefSelected() { return SelectedRuleItem() != nullptr; }

IRuleDef* CRuleListControl::GetSelectedRuleDef() {
  CRuleDefItem* item = SelectedRuleItem();
  return item ? item->GetRuleDef() : nullptr;
}

// The page's buttons depend on what is selected here, so they are refreshed on idle rather than on
// each selection change. The page may lack a window at that point, hence the check.
void CRuleListControl::OnIdleUpdate() {
  CMultiSelTreeView::OnIdleUpdate();
  if (m_page && m_page->IsWindow()) m_page->UpdateControls();
}

// The rules have already been changed in the definition, which Cancel cannot take back, so the
// sheet is told to offer closing instead. On a page outside a property sheet this does nothing.
void CRuleListControl::ChangedEngine() {
  auto* page = dynamic_cast<CPropertyPage*>(m_page);
  if (CPropertySheet* sheet = page ? page->GetParentSheet() : nullptr) sheet->CancelToClose();
}

// ---- the commands

void CRuleListControl::AddRule() {
  Qel::CPtr<IDocumentTemplate> definition = GetDefinition();
  if (!definition) Qel::GenerateInternalError();
  CSelectRuleTypeDialog chooser(GetSafeHwnd(), definition.Get());
  if (chooser.DoModal() != Qel::IDOK) return;
  Qel::CPtr<IRuleType> type(chooser.GetChosenType());
  if (!type) Qel::GenerateInternalError();

  // The new rule goes into the selected group, or the group of the selected rule, or the root when
  // there is no single selection. That group must be a CRuleDefsItem, so adding under the root of
  // the third mode ends in an internal error.
  CTreeItem* group = SelectedSingleItem();
  if (dynamic_cast<CRuleDefItem*>(group)) group = group->GetParent();
  if (!group) group = GetRootItem();
  auto* folder = dynamic_cast<CRuleDefsItem*>(group);
  if (!folder) Qel::GenerateInternalError();
  Qel::CPtr<IRuleDefs> rules = dynamic_cast<IRuleDefs*>(folder->GetObject());
  if (!rules) Qel::GenerateInternalError();

  // A new rule is named after its type, made unique among the node's rules so that it can be saved as it is.
  const Qel::CUnicodeString title = type->GetTitle();
  Qel::CUnicodeString name = title;
  // Tries the plain title, then numbers from 2 up: if "Check" and "Check 2" exist, the rule
  // becomes "Check 3". The loop ends because the collection is finite.
  for (int n = 2;; ++n) {
    bool taken = false;
    for (int i = 0; i < rules->GetCount() && !taken; ++i) taken = rules->GetAt(i)->GetName() == name;
    if (!taken) break;
    name = Qel::CUnicodeString(QStringLiteral("%1 %2").arg(title.Q()).arg(n));
  }
  Qel::CPtr<IRuleDef> rule;
  RuleListWrite(definition, [&] { rule = rules->Add(name, type->GetName()); });
  if (!rule) Qel::GenerateInternalError();
  // The rule is already stored when its editor opens, so if the editor returns false a second
  // write takes it out again. Types without an editor keep the rule as added.
  if (HasRuleEditor(rule.Get()) && !EditRuleDef(GetSafeHwnd(), rule.Get())) {
    RuleListWrite(definition, [&] { rules->Remove(rule.Get()); });
    return;
  }
  CTreeItem* item = nullptr;
  // A collapsed group is opened and the row looked up by its rule; an open one already has its
  // rows, so the new row is appended by hand. Sorting comes after, which is why the item pointer
  // is kept rather than a row number.
  if (group->IsCollapsed()) {
    ExpandItem(group);
    item = CObjectItem::FindItemByObject(folder, rule.Get(), false);
  } else {
    group->AddChild(folder->CreateChildItem(rule.Get()));
    item = group->GetLastChild();
  }
  SortRows();
  if (item) {
    ClearSelection();
    SelectAndFocusItem(item);
  }
  ChangedEngine();
}

void CRuleListControl::EditSelectedRule() {
  CRuleDefItem* item = SelectedRuleItem();
  if (!item || !item->GetRuleDef()) Qel::GenerateInternalError();
  Qel::CPtr<IRulesSupport> support = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport");
  // A rule whose type is not among the registered ones cannot be edited, and the command ends
  // quietly.
  if (!support || !support->FindRuleType(item->GetRuleDef()->GetRuleType())) return;
  if (!EditRuleDef(GetSafeHwnd(), item->GetRuleDef())) return;
  SelectAndFocusItem(item);
  ChangedEngine();
  SortRows();
}

void CRuleListControl::DeleteSelectedRule() {
  CRuleDefItem* item = SelectedRuleItem();
  if (!item) Qel::GenerateInternalError();
  if (Qel::MessageBoxW(Qel::CMessage("MSG_SH_DELETE_RULEDEF_CONFIRM", item->GetRuleDef()->GetName()),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDYES)
    return;
  CTreeItem* group = item->GetParent();
  if (!group) Qel::GenerateInternalError();
  // Goes through the group's own Delete, so the rule is removed from the collection that kind of
  // group works on.
  group->Delete({item});
  // Group rows of nodes that have no rules left go with their last rule; the root stays.
  while (group->GetParent() && group->GetChildCount() == 0) {
    CTreeItem* parent = group->GetParent();
    parent->DeleteChild(group);
    group = parent;
  }
  ChangedEngine();
}

// A null item is ignored, so the space key with no single rule selected does nothing.
void CRuleListControl::ToggleRule(CRuleDefItem* item) {
  if (!item) return;
  item->SetEnabled(!item->IsEnabled());
  SelectAndFocusItem(item);
  RedrawItem(item, false);
  ChangedEngine();
  // The state affects the order only when the list is sorted by it; otherwise the row stays where
  // it is and the redraw is enough.
  if (m_sortColumn == kEnabledColumn) SortRows();
}

void CRuleListControl::ToggleSelectedRule() { ToggleRule(SelectedRuleItem()); }

// ---- renaming

TRuleRenameResult CRuleListControl::CheckRuleRename(IRuleDef* rule, const Qel::CUnicodeString& text) {
  if (!rule) Qel::GenerateInternalError();
  // Tested before the validity check, so leaving a name as it is never brings up a refusal, even
  // if the name would not pass today.
  if (text == rule->GetName()) return RRR_Unchanged;
  switch (CheckObjectName(text)) {
  case ONC_BadLength:
    return RRR_BadLength;
  case ONC_BadCharacters:
    return RRR_BadName;
  case ONC_Valid:
    break;
  }
  // Names are kept trimmed, so the test of uniqueness looks at the name as it will be kept.
  const Qel::CUnicodeString kept = NormalizeObjectName(text);
  // Adding only outer spaces, as in "Total " for "Total", comes to the same name and counts as no
  // change.
  if (kept == rule->GetName()) return RRR_Unchanged;
  Qel::CPtr<IRuleDefs> rules = RuleListCollectionOf(rule, nullptr);
  if (rules)
    for (int i = 0; i < rules->GetCount(); ++i) {
      Qel::CPtr<IRuleDef> other = rules->GetAt(i);
      // The rule itself is skipped by identity. Uniqueness holds within one collection, so rules
      // of different nodes may share a name.
      if (other.Get() != rule && other->GetName() == kept) return RRR_Duplicate;
    }
  return RRR_Valid;
}

// Returns true only when the name was changed. Each refusal shows its message here, while an
// unchanged name returns false silently.
bool CRuleListControl::RenameRule(CRuleDefItem* item, const Qel::CUnicodeString& text) {
  if (!item) Qel::GenerateInternalError();
  const char* refusal = nullptr;
  switch (CheckRuleRename(item->GetRuleDef(), text)) {
  case RRR_Unchanged:
    return false;
  case RRR_BadLength:
    Qel::MessageBoxW(GetObjectNameLengthMessage(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    return false;
  case RRR_BadName:
    refusal = "MSG_SH_INVALID_RULE_NAME";
    break;
  case RRR_Duplicate:
    refusal = "MSG_SH_RULE_ALREADY_EXIST";
    break;
  case RRR_Valid:
    break;
  }
  if (refusal) {
    Qel::MessageBoxW(Qel::GetMessageText(refusal), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    return false;
  }
  item->Rename(text);
  RedrawItem(item, false);
  SortRows();
  ChangedEngine();
  return true;
}

// ---- drawing

Qel::CRect CRuleListControl::GetCheckBoxRect(int row) const {
  Qel::CRect cell;
  if (!GetSubItemRect(row, kEnabledColumn, LVIR_BOUNDS, &cell)) return {};
  // The box is 16 - 2 = 14 units wide and centred in the enabled cell: in a cell from 100 to 180
  // the left edge is (100 + 180 - 14) / 2 = 133 and the right 147. Drawing and hit testing both
  // use this rectangle, so they cannot drift apart. A row without such a cell gives an empty one.
  const int side = kRuleListSmallIcon - kRuleListEdge;
  const int left = (cell.left + cell.right - side) / 2, top = (cell.top + cell.bottom - side) / 2;
  return Qel::CRect(left, top, left + side, top + side);
}

void CRuleListControl::DrawItem(DRAWITEMSTRUCT* draw) {
  // The base draws the row first; the other columns and the check box are then painted over it.
  // Group rows and rules already deleted stop after the base drawing.
  CMultiSelTreeView::DrawItem(draw);
  const int row = int(draw->itemID);
  auto* item = dynamic_cast<CRuleDefItem*>(GetRowItem(row));
  if (!item || item->IsObjectDeleted()) return;
  CDC& dc = *draw->hDC;
  const int saved = dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  auto text = [&](int column, const Qel::CUnicodeString& value) {
    Qel::CRect cell;
    if (column >= GetColumnCount() || !GetSubItemRect(row, column, LVIR_BOUNDS, &cell)) return;
    cell.left += kRuleListEdge;
    cell.right -= kRuleListEdge;
    dc.DrawText(value, &cell, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  };
  Qel::CPtr<IRulesSupport> support = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport");
  Qel::CPtr<IRuleType> type = support ? support->FindRuleType(item->GetRuleDef()->GetRuleType()) : nullptr;
  // When the type is not registered there is no title to show, so the name kept with the rule
  // stands in.
  text(kTypeColumn, type ? type->GetTitle() : item->GetRuleTypeName());
  if (m_mode == RLM_HandlingNode) {
    Qel::CPtr<ITemplateNode> owner = item->GetRuleDef()->GetOwnerNode();
    text(kOwnerColumn, owner ? owner->GetName() : Qel::CUnicodeString());
  }
  Qel::CRect box = GetCheckBoxRect(row);
  if (!box.IsRectEmpty())
    dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (item->IsEnabled() ? UINT(DFCS_CHECKED) : 0u));
  dc.RestoreDC(saved);
}

std::unique_ptr<CMenu> CRuleListControl::GetContextMenu() { return LoadSelectionContextMenu(*this); }

// ---- mouse and keys

LRESULT CRuleListControl::OnRuleContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  SetFocus();
  std::unique_ptr<CMenu> menu = GetContextMenu();
  // A menu with no entries gives no popup, and the message ends without showing anything.
  QMenu* popup = menu && menu->GetMenuItemCount() > 0 ? menu->GetSubMenu(0) : nullptr;
  if (!popup) return 0;
  // The page that holds the list carries out what the menu offers.
  const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD, PointFromLParam(lParam), nullptr);
  // Zero means the menu was closed without a choice. The page is checked again because it may have
  // gone while the menu was open.
  if (command && m_page && m_page->IsWindow()) m_page->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return 0;
}

LRESULT CRuleListControl::OnRuleButtonDown(UINT, WPARAM, LPARAM lParam, bool& handled) {
  SetFocus();
  const Qel::CPoint point = PointFromLParam(lParam);
  const TRowHitInfo hit = HitTestPoint(point);
  auto* item = dynamic_cast<CRuleDefItem*>(hit.item);
  // A click in the check box toggles the rule and stops here, so the base does not handle it as an
  // ordinary click; ToggleRule selects the row itself.
  if (item && GetCheckBoxRect(hit.row).PtInRect(point)) {
    ToggleRule(item);
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT CRuleListControl::OnRuleDoubleClick(UINT, WPARAM, LPARAM lParam, bool& handled) {
  const Qel::CPoint point = PointFromLParam(lParam);
  const TRowHitInfo hit = HitTestPoint(point);
  // Only a double click on a row outside its check box, with a single rule selected, opens the
  // editor; the rest goes to the base.
  if (!IsRuleDefSelected() || !hit.item || hit.row < 0 || GetCheckBoxRect(hit.row).PtInRect(point)) {
    handled = false;
    return 0;
  }
  // Has to be declared before the edit, so that what the editor changes falls inside one undo
  // step.
  CRuleListUndoGroup group(*this);
  EditSelectedRule();
  return 0;
}

LRESULT CRuleListControl::OnRuleKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  // While a name is being edited the keys belong to the edit, and combinations with Ctrl or Shift
  // are left to the base. A negative key state means the key is down.
  if (GetEditRow() != -1 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) return 0;
  switch (int(wParam)) {
  case VK_SPACE:
    ToggleSelectedRule();
    return 0;  // the base moves on with the key as well
  case VK_DELETE:
    // Delete is kept from the base even when no single rule is selected.
    handled = true;
    if (IsRuleDefSelected()) DeleteSelectedRule();
    return 0;
  case VK_F2: {
    handled = true;
    Qel::CArray<CTreeItem*> items;
    GetSelectedItems(items, false);
    // With several rows selected, the first one is renamed.
    if (!items.IsEmpty()) BeginRename(items[0]);
    return 0;
  }
  default:
    return 0;
  }
}

LRESULT CRuleListControl::OnRuleNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_COLUMNCLICK:
    OnColumnHeaderClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    return 0;
  case LVN_ENDLABELEDIT: {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    auto* item = dynamic_cast<CRuleDefItem*>(GetRowItem(info->iItem));
    // A null text means the edit was cancelled, so there is nothing to check or store.
    if (!info->pszText || !item) {
      handled = false;
      return 0;
    }
    // Copied before the edit is released below, so the name does not depend on the notification's
    // pointer afterwards.
    const Qel::CUnicodeString text = *info->pszText;
    // The edit closes either way: a refused name leaves the old one in place.
    ReleaseLabelEdit();
    RenameRule(item, text);
    RedrawItem(item, false);
    return 0;
  }
  default:
    handled = false;
    return 0;
  }
}

LRESULT CRuleListControl::OnRuleDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // Saved while the window is going down, so the next list starts with this order; with several
  // lists open, the last one destroyed decides.
  RuleListSortColumnSetting() = m_sortColumn;
  RuleListSortFlagSetting() = m_sortFlag;
  handled = false;
  return 0;
}
