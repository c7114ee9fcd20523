#include "Explorer/Items/BatchSuperGridView.h"

#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Items/BatchItems.h"

std::unique_ptr<CBaseDataSource> CBatchSuperGridView::CanAcceptDrop(Wex::COleDataObject* data) {
  auto* root = dynamic_cast<CBatchItem*>(GetRootItem());
  // Until it shows a batch the grid takes what any grid takes.
  if (!root) return CSuperGridView::CanAcceptDrop(data);
  if (root->IsObjectDeleted()) return nullptr;
  return ReadDropData(data, std::make_unique<CBatchPartDataSource>(root->GetBatch()));
}
