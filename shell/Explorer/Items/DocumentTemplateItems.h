/*
 * Tree items hold their engine object in a Qel::CPtr and answer name, state and child count
 * straight from it. The list classes derive from them, keep their constructors and replace what a
 * grid needs, such as columns, cell text and the type of child row. The database item also holds a
 * processor that is given the item itself, and its destructor has to let go of that processor
 * before anything else.
 */
#pragma once
// The project's document definitions in the explorer: the definitions database node with one child per
// definition, and the list rows of both.

#include "EngineDefinitions.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Services/ListItem.h"
#include "Views/ObjectItem.h"

class CDocumentTemplateItem : public CObjectItem {
public:
  explicit CDocumentTemplateItem(FormsController::IDocumentTemplate* definition);

  Qel::CUnicodeString GetItemText() override { return m_definition->GetName(); }
  void GetImage(TItemImage& image) override;
  bool NeedsDeleteConfirmation() override { return false; }
  bool CanRename() override { return true; }
  // Surrounding blanks are dropped; any check of the name is the engine's.
  void Rename(const Qel::CUnicodeString& text) override;
  bool CanDelete(CTreeItem* item) override;
  // Deletes the definitions of the items in one engine call.
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  // Width and drawing depend on the same IsFlagged test, so a row reserves these 12 units only
  // when DrawStateMark paints something.
  int GetStateMarkWidth() override { return IsFlagged() ? 12 : 0; }
  void DrawStateMark(Wex::CDC* dc, const Qel::CRect& rect) override;
  TObjectItemKind GetKind() override { return OIK_DocumentTemplate; }
  // Runs the definition editor until it is closed.
  void Open() override;
  const char* GetContextMenuName() override { return "IDR_PM_DOCUMENTTEMPLATE_LOCAL"; }
  // A definition is a leaf: asking it for a child is an internal error.
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject*) override { Qel::GenerateInternalError(); }

  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }
  bool IsFlagged() const;

private:
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
};

class CDocumentTemplatesDBItem : public CObjectItem {
public:
  explicit CDocumentTemplatesDBItem(FormsController::IDocumentTemplatesDB* database);
  ~CDocumentTemplatesDBItem() override;

  Qel::CUnicodeString GetItemText() override;
  void GetImage(TItemImage& image) override;
  // Asks the database and not the created children, so the answer holds before PopulateChildren
  // has run.
  bool HasChildren() override { return m_database->GetCount() > 0; }
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_DocumentTemplatesDB; }
  const char* GetContextMenuName() override { return "IDR_PM_DOCUMENTTEMPLATES_DB_LOCAL"; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

protected:
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_database;
  // Declared after m_database, so it is destroyed before that reference goes.
  Qel::CPtr<CCollectionNotifyProcessor<FormsController::IDocumentTemplate>> m_processor;
};

class CDocumentTemplateListItem : public CDocumentTemplateItem, public CListItem {
public:
  using CDocumentTemplateItem::CDocumentTemplateItem;
  CItemIcon GetCellImage(int columnId) override;
  CListColumns& GetColumns() override;
  Qel::CUnicodeString GetColumnText(int columnId) override;
};

class CDocumentTemplatesDBListItem : public CDocumentTemplatesDBItem, public CListItem {
public:
  using CDocumentTemplatesDBItem::CDocumentTemplatesDBItem;
  // In a list the database is a plain row without children, however many definitions it has.
  bool HasChildren() override { return false; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  CListColumns& GetColumns() override;
  // The column id is ignored: each column gets the same title.
  Qel::CUnicodeString GetColumnText(int) override { return GetItemText(); }
};
