#include "Explorer/BatchSuperGridView.h"

#include "Explorer/BatchPartDataSource.h"
#include "Explorer/Items/BatchItems.h"
#include "Frame/PersistentObjectDataSource.h"

#include "QelError.h"

std::unique_ptr<CBaseDataSource> CBatchSuperGridView::CanAcceptDrop(Wex::COleDataObject* data) {
  auto* root = dynamic_cast<CBatchItem*>(GetRootItem());
  // Until it shows a batch the grid takes what any grid takes.
  if (!root) return CSuperGridView::CanAcceptDrop(data);
  if (!data || root->IsObjectDeleted()) return nullptr;
  auto parts = std::make_unique<CBatchPartDataSource>(root->GetBatch());
  if (data->IsDataAvailable(parts->GetClipboardFormat())) {
    try {
      if (parts->LoadFromDataObject(data)) return parts;
    } catch (const Qel::CError&) {
      // Any program can offer the format: what cannot be read is no drop.
    }
    return nullptr;
  }
  auto files = std::make_unique<CFileDataSource>();
  if (data->IsDataAvailable(files->GetClipboardFormat()) && files->LoadFromDataObject(data)) return files;
  return nullptr;
}
