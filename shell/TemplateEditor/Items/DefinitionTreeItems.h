#pragma once
// The rows of the definition tree: the definition at the root, its sections, and their fields, groups, tables and
// columns as the engine nests them. Each item follows its node's child collection, shows the node's icon, marks
// fields that have no block on any page, renames its node (one undo step) and deletes nodes only after the rule
// check of DeleteTemplateNodes.

#include "EngineDefinitions.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Views/ObjectItem.h"

class QWidget;

// What the tree items ask of the frame that shows the definition: the explorer frame of the tree's view implements
// it.
class ITemplateFrameSite {
public:
  virtual ~ITemplateFrameSite() = default;
  // Shows the section in the page layout pane and the form pane.
  virtual void ShowSection(FormsController::ITemplateNode* section) = 0;
  // A pane's selection changed to the node (null: nothing); origin is the pane's window, excluded from the update.
  virtual void SyncSelection(FormsController::ITemplateNode* node, QWidget* origin) = 0;
};

// Whether the nodes may be deleted: when rules of other nodes refer to fields among them (or below them), asks
// whether those rules go too. Cancel answers false; Yes removes the rules and answers true; No keeps them.
// Deletes no node itself.
bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes);

// Explorer views rooted in a definition's sections or in a section show these items from then on.
void RegisterDefinitionTreeItems();

class CTemplateNodeItem : public CObjectItem {
public:
  ~CTemplateNodeItem() override;
  bool NeedsDeleteConfirmation() override { return false; }
  bool HasChildren() override { return m_children && m_children->GetCount() > 0; }
  void Rename(const Qel::CUnicodeString& text) override;
  bool CanDelete(CTreeItem* other) override;
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  Qel::CUnicodeString GetItemText() override;
  void PopulateChildren() override;
  virtual Qel::CUnicodeString GetEmptyNameMessage() = 0;

  FormsController::ITemplateNodes* GetChildCollection() const { return m_children.Get(); }
  // The node; null for the definition's root item.
  virtual FormsController::ITemplateNode* GetNode() const = 0;
  // The frame of the tree's view as the items see it; null outside such a frame.
  ITemplateFrameSite* GetSite() const;

  // ---- dragging rows (DefinitionNodeDragDrop.cpp)
  void AddToDataSource(CBaseDataSource* source) override;
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  // Whether the dragged node may be dropped on the target node: into it (into) or after it.
  static bool CanDropNode(FormsController::ITemplateNode* target, FormsController::ITemplateNode* dragged, bool into);

protected:
  CTemplateNodeItem(Qel::IObject* object, FormsController::ITemplateNodes* children);

private:
  Qel::CPtr<FormsController::ITemplateNodes> m_children;
  Qel::CPtr<CCollectionNotifyProcessor<FormsController::ITemplateNode>> m_processor;
};

class CDocumentTemplateRootItem : public CTemplateNodeItem {
public:
  explicit CDocumentTemplateRootItem(FormsController::IDocumentTemplate* definition);
  bool CanRename() override { return false; }
  bool CanDelete(CTreeItem*) override { return false; }
  Qel::CUnicodeString GetItemText() override;
  TObjectItemKind GetKind() override { return OIK_DocumentTemplateRoot; }
  const char* GetContextMenuName() override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  Qel::CUnicodeString GetEmptyNameMessage() override;
  FormsController::ITemplateNode* GetNode() const override { return nullptr; }
  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }

private:
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
};

class CSubdocumentTemplateItem : public CTemplateNodeItem {
public:
  explicit CSubdocumentTemplateItem(FormsController::ITemplateNode* section);
  bool CanRename() override { return true; }
  void GetImage(TItemImage& image) override;
  TObjectItemKind GetKind() override { return OIK_SubdocumentTemplate; }
  void Open() override;
  const char* GetContextMenuName() override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  Qel::CUnicodeString GetEmptyNameMessage() override;
  FormsController::ITemplateNode* GetNode() const override { return m_node.Get(); }
  // The image of a section in the strip, by its two flags.
  static int SectionImage(bool kindFlag, bool altImageFlag);

private:
  Qel::CPtr<FormsController::ITemplateNode> m_node;
};

class CTemplateFieldItem : public CTemplateNodeItem {
public:
  explicit CTemplateFieldItem(FormsController::ITemplateNode* field);
  bool CanRename() override { return true; }
  void GetImage(TItemImage& image) override;
  int GetStateMarkWidth() override { return m_hasBlock ? 0 : 12; }
  void DrawStateMark(Wex::CDC* dc, const Qel::CRect& rect) override;
  Qel::CUnicodeString GetStateMarkTip(int x) override;
  TObjectItemKind GetKind() override { return OIK_TemplateField; }
  void Open() override;
  const char* GetContextMenuName() override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  void OnRefresh() override;
  Qel::CUnicodeString GetEmptyNameMessage() override;
  FormsController::ITemplateNode* GetNode() const override { return m_node.Get(); }
  bool HasBlock() const { return m_hasBlock; }
  // The image of a field node in the strip, by its node type.
  static int FieldImage(int nodeType);

private:
  Qel::CPtr<FormsController::ITemplateNode> m_node;
  bool m_hasBlock = false;
};
