/*
 * Picks the item class for an engine object by probing its interfaces, with separate classes for
 * list rows and tree nodes.
 */
#include "Explorer/PresentationManager.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Items/BatchItems.h"

using namespace FormsController;

std::unique_ptr<CTreeItem> CPresentationManager::CreateItem(Qel::IObject* object, bool asListRow) {
  if (auto* batches = dynamic_cast<IProjectBatches*>(object)) {
    if (asListRow) return std::make_unique<CBatchesListItem>(batches);
    return std::make_unique<CBatchesItem>(batches);
  }
  if (auto* batch = dynamic_cast<IBatch*>(object)) {
    if (asListRow) return std::make_unique<CBatchListItem>(batch);
    return std::make_unique<CBatchItem>(batch);
  }
  // The definition tree is shown as a tree only.
  if (asListRow && (dynamic_cast<ITemplateNodes*>(object) || dynamic_cast<ISectionTemplate*>(object)))
    Qel::GenerateInternalError();
  // Null means no item class was chosen here, as for template nodes requested as tree items, so
  // callers must test the result.
  return nullptr;
}
