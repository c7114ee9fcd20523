#pragma once
// The rules of one definition node as the rules page shows them: sorted, switched on and off, added through the
// rule-type chooser and the type's editor, edited, renamed and deleted. Every change goes to the engine at once;
// the owning page's sheet then offers Close instead of Cancel.

#include "EngineDefinitions.h"
#include "WexDialog.h"
#include "EngineRules.h"
#include "Views/MultiSelTreeView.h"
#include "WexDialog.h"

class CRuleDefItem;
class CRuleDefsItem;

// What the list shows of the bound node.
enum TRuleListMode : int {
  RLM_Node = 1,          // the rules stored in the node
  RLM_NodeAndBelow = 2,  // and, in a group row per node below it, the rules stored there
  RLM_HandlingNode = 3,  // every rule of the definition that refers to the node, with the node that stores it
};

// Why a rename was refused (RRR_Valid: it may go ahead).
enum TRuleRenameResult { RRR_Valid, RRR_Unchanged, RRR_BadLength, RRR_BadName, RRR_Duplicate };

// A rule name passes the names test of every object (Shared/ObjectNames.h).
bool IsValidRuleName(const Qel::CUnicodeString& name);

// Opens the editor of the rule's type over the parent; true when the user confirmed. A type this program has no
// editor for answers false without showing anything.
bool HasRuleEditor(FormsController::IRuleDef* rule);
bool EditRuleDef(Wex::HWND parent, FormsController::IRuleDef* rule);

class CRuleListControl : public CMultiSelTreeView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { kNameColumn = 0, kTypeColumn = 1, kEnabledColumn = 2, kOwnerColumn = 3 };

  CRuleListControl();
  ~CRuleListControl() override;

  // Puts the list in place of the page's stand-in control and reads the sort settings.
  void Init(Wex::UINT id, Wex::CDialog* page);
  void SetTemplateNode(FormsController::ITemplateNode* node, int mode);
  // The rules of the whole definition, those stored in no node (shown as in the first mode).
  void SetDocumentTemplate(FormsController::IDocumentTemplate* definition);
  FormsController::ITemplateNode* GetTemplateNode() const { return m_node.Get(); }
  // The definition whose rules are shown: the bound one, or the bound node's.
  Qel::CPtr<FormsController::IDocumentTemplate> GetDefinition() const;
  int GetMode() const { return m_mode; }

  void AddRule();
  void EditSelectedRule();
  void DeleteSelectedRule();
  void ToggleSelectedRule();
  bool IsRuleDefSelected();
  FormsController::IRuleDef* GetSelectedRuleDef();

  // Renames the rule of the item after the checks; a refusal is shown and leaves the old name.
  bool RenameRule(CRuleDefItem* item, const Qel::CUnicodeString& text);
  static TRuleRenameResult CheckRuleRename(FormsController::IRuleDef* rule, const Qel::CUnicodeString& text);

  // Sorting: a click on a column header, as the header reports it.
  void OnColumnHeaderClick(int column);
  int GetSortColumn() const { return m_sortColumn; }
  bool IsSortFlagSet() const { return m_sortFlag; }
  int CompareRows(CTreeItem* a, CTreeItem* b) const;
  void SortRows();
  // The rectangle of the enabled check box of a row (client coordinates).
  Qel::CRect GetCheckBoxRect(int row) const;

  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;
  std::unique_ptr<Wex::CMenu> GetContextMenu() override;
  void OnSelectionChanged(CTreeItem*) override {}
  // The page's buttons follow the selection: a page inside a sheet has no idle pass of its own.
  void OnIdleUpdate() override;
  void OnRootChanged() override {}
  int GetTreeColumn() const override { return 0; }

private:
  Wex::LRESULT OnRuleButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRuleDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRuleKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRuleNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRuleDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRuleContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  void ToggleRule(CRuleDefItem* item);
  void SortChildren(CTreeItem* parent);
  void ApplySortMarks();
  void UpdateOwnerColumn();
  void ChangedEngine();
  CRuleDefItem* SelectedRuleItem();
  CTreeItem* SelectedSingleItem();
  Qel::IObject* UndoOwner() const;
  friend class CRuleListUndoGroup;

  Wex::CDialog* m_page = nullptr;
  Qel::CPtr<FormsController::ITemplateNode> m_node;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  int m_mode = RLM_Node;
  int m_sortColumn = 0;
  bool m_sortFlag = true;
};
