#pragma once
// A tree item that stands for one engine object: it reports the object and its kind, names its context menu,
// opens the object, makes the items of its child objects and filters which child objects it shows. Children are
// keyed by their engine object.

#include "Views/TreeItem.h"

#include "QelObject.h"

#include <memory>

class CMultiSelTreeView;
namespace Wex {
class CMenu;
}

// What an object item stands for, as views and frames see it.
enum TObjectItemKind {
  OIK_Batches = 1,
  OIK_DocumentTemplatesDB = 2,
  OIK_Batch = 3,
  OIK_Document = 4,
  OIK_Page = 5,
  OIK_DocumentTemplate = 6,
  OIK_RuleDefs = 7,
  OIK_RuleDef = 8,
  OIK_RuleDefsUsedTemplate = 9,
  OIK_LanguageRoot = 10,
  OIK_PredefinedLanguageCategory = 14,
  OIK_Language = 15,
  OIK_DocumentTemplateRoot = 16,
  OIK_SubdocumentTemplate = 17,
  OIK_TemplateField = 18,
};

class CObjectItem : public CTreeItem {
public:
  const void* GetKey() override { return GetKeyObject(); }

  virtual Qel::IObject* GetKeyObject() { return GetObject(); }
  virtual Qel::IObject* GetObject() { return m_object.Get(); }
  virtual TObjectItemKind GetKind() = 0;
  virtual void Open() {}
  // A menu resource key, or null for no menu.
  virtual const char* GetContextMenuName() = 0;
  // False: the object gets no child item. With a null object: whether the item shows children at all.
  virtual bool ShowsChildObject(Qel::IObject* object) { return true; }
  virtual std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) = 0;
  virtual void OnRefresh() {}

  // The item under root that shows the object, expanding the path to it when expand is set; null when there is
  // none (or the path is collapsed and expand is clear).
  static CObjectItem* FindItemByObject(CObjectItem* root, Qel::IObject* object, bool expand);
  // The object item that a view's operation requires; any other item is an internal error.
  static CObjectItem* FromTreeItem(CTreeItem* item);

protected:
  explicit CObjectItem(Qel::IObject* object);
  // For items that have no engine object of their own and are keyed otherwise.
  CObjectItem() = default;

private:
  Qel::CPtr<Qel::IObject> m_object;
};

// The menu that the selection's item names: the row's own for one row, its parent's for several, the root's for
// none (null when that item has no menu).
std::unique_ptr<Wex::CMenu> LoadSelectionContextMenu(CMultiSelTreeView& view);
