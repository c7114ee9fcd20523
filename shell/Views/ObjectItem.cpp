/*
 * Finds the tree item of an engine object and loads the context menu that fits a view's selection.
 * The search climbs the engine's parent chain to the root item's object, then comes back down,
 * expanding the items it passes and looking up the next child by its object. The menu's item goes
 * through the checked cast.
 */
#include "Views/ObjectItem.h"

#include "Services/ProjectPaths.h"
#include "ResourceLibrary.h"
#include "Views/MultiSelTreeView.h"
#include "WexMenu.h"

CObjectItem::CObjectItem(Qel::IObject* object) : m_object(object) {
  if (!object) Qel::GenerateInternalError();
}

CObjectItem* CObjectItem::FromTreeItem(CTreeItem* item) {
  auto* objectItem = dynamic_cast<CObjectItem*>(item);
  if (!objectItem) Qel::GenerateInternalError();
  return objectItem;
}

CObjectItem* CObjectItem::FindItemByObject(CObjectItem* root, Qel::IObject* object, bool expand) {
  if (!object) Qel::GenerateInternalError();
  if (root->GetObject() == object) return root;
  Qel::CPtr<Qel::IObject> parent = GetEngineObjectParent(object);
  if (!parent) return nullptr;
  CObjectItem* parentItem = FindItemByObject(root, parent.Get(), expand);
  if (!parentItem) return nullptr;
  if (parentItem->IsCollapsed() && !expand) return nullptr;
  parentItem->Expand();
  return static_cast<CObjectItem*>(parentItem->FindChild(object));
}

std::unique_ptr<Wex::CMenu> LoadSelectionContextMenu(CMultiSelTreeView& view) {
  // An empty selection keeps the root item. With several rows, the marked row's parent is taken,
  // and a mark that has no row ends as an internal error.
  CTreeItem* item = view.GetRootItem();
  const int mark = view.GetSelectionMark();
  if (view.GetSelectedCount() == 1)
    item = view.GetRowItem(mark);
  else if (view.GetSelectedCount() > 1)
    item = view.GetRowItem(mark) ? view.GetRowItem(mark)->GetParent() : nullptr;
  if (!item) Qel::GenerateInternalError();
  const char* name = CObjectItem::FromTreeItem(item)->GetContextMenuName();
  if (!name) return nullptr;
  auto menu = std::make_unique<Wex::CMenu>();
  menu->LoadItems(Res::GetResourceLibrary().LoadMenu(name).items);
  return menu;
}
