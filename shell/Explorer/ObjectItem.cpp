/*
 * Ties tree items to engine objects, and finds an object's item by recursing up its engine parents
 * to the root, then descending item by item.
 */
#include "Explorer/ObjectItem.h"

#include "Project/ProjectView.h"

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
  // Without expand, a collapsed ancestor ends the search with null, so closed branches stay
  // closed.
  if (parentItem->IsCollapsed() && !expand) return nullptr;
  parentItem->Expand();
  return static_cast<CObjectItem*>(parentItem->FindChild(object));
}
