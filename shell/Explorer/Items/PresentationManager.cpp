/*
 * Picks the item that shows an engine object by asking the object for one interface after another;
 * the first that answers decides, so the order of the tests matters for an object with several.
 * Where both forms exist, the flag chooses between list row and tree item. Definition-tree objects
 * go to a maker registered beforehand, which keeps their item classes out of this code.
 */
#include "Explorer/Items/PresentationManager.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Items/DocumentTemplateItems.h"

using namespace FormsController;

namespace {
// A local static is built at its first use, so a maker can be registered even while other static
// objects are still being initialized.
CPresentationManager::TDefinitionTreeItemMaker& DefinitionTreeItemMaker() {
  static CPresentationManager::TDefinitionTreeItemMaker maker;
  return maker;
}
}  // namespace

// Replaces the maker set before; an empty function brings back the null result for definition-tree
// objects.
void CPresentationManager::SetDefinitionTreeItemMaker(TDefinitionTreeItemMaker maker) {
  DefinitionTreeItemMaker() = std::move(maker);
}

std::unique_ptr<CTreeItem> CPresentationManager::CreateItem(Qel::IObject* object, bool asListRow) {
  if (auto* batches = dynamic_cast<IProjectBatches*>(object)) {
    if (asListRow) return std::make_unique<CBatchesListItem>(batches);
    return std::make_unique<CBatchesItem>(batches);
  }
  if (auto* batch = dynamic_cast<IBatch*>(object)) {
    if (asListRow) return std::make_unique<CBatchListItem>(batch);
    return std::make_unique<CBatchItem>(batch);
  }
  if (auto* document = dynamic_cast<IDocument*>(object)) {
    if (asListRow) return std::make_unique<CDocumentListItem>(document);
    return std::make_unique<CDocumentItem>(document);
  }
  if (auto* page = dynamic_cast<IPage*>(object)) {
    if (asListRow) return std::make_unique<CPageListItem>(page);
    return std::make_unique<CPageItem>(page);
  }
  if (auto* database = dynamic_cast<IDocumentTemplatesDB*>(object)) {
    if (asListRow) return std::make_unique<CDocumentTemplatesDBListItem>(database);
    return std::make_unique<CDocumentTemplatesDBItem>(database);
  }
  // A definition is a row only of its database's list, which makes it itself.
  if (auto* definition = dynamic_cast<IDocumentTemplate*>(object)) {
    if (asListRow) return nullptr;
    return std::make_unique<CDocumentTemplateItem>(definition);
  }
  // The definition tree is shown as a tree only.
  if (dynamic_cast<ITemplateNodes*>(object) || dynamic_cast<ISectionTemplate*>(object)) {
    if (asListRow) Qel::GenerateInternalError();
    return DefinitionTreeItemMaker() ? DefinitionTreeItemMaker()(object) : nullptr;
  }
  return nullptr;
}
