#pragma once
// The one place that turns an engine object into the item that shows it: a plain tree item or a list row.

#include "Views/TreeItem.h"

#include "QelObject.h"

#include <functional>
#include <memory>

class CPresentationManager {
public:
  // The item for the object by its interface, or null for an object that no item shows (the caller shows an
  // empty view). Definition-tree roots and sections have no list row: asking for one is an internal error.
  static std::unique_ptr<CTreeItem> CreateItem(Qel::IObject* object, bool asListRow);

  // The items of a definition's tree (its sections and a section) belong to the definition editor, which sets
  // their maker; without one such an object shows an empty view.
  using TDefinitionTreeItemMaker = std::function<std::unique_ptr<CTreeItem>(Qel::IObject* object)>;
  static void SetDefinitionTreeItemMaker(TDefinitionTreeItemMaker maker);
};
