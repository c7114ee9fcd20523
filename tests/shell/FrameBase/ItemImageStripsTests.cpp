// The bitmap strips that explorer items draw from: each loads into the tree's 16 x 15 image list with the cells
// the items use. A strip of another height cannot be cut into such cells, and drawing the row would fail.

#include "FrameBase/ImageListHolder.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

TEST(ItemImageStrips, EveryStripFitsTheTreesImageListWithTheCellsItemsUse) {
  struct {
    const char* bitmap;
    const char* mask;
    int listFlags;
    int highestIndex;
  } const strips[] = {
      {"IDB_PM_PROJECT_TREE_ITEMS", "IDB_PM_PROJECT_TREE_ITEMS_MASK", 8, 1},  // the batch collection
      {"IDB_PM_PROJECT_TREE_32", "IDB_PM_PROJECT_TREE_MASK", 32, 17},         // batches and test batches
      {"IDB_PM_RULES_TREE", "IDB_PM_RULES_TREE_MASK", 8, 1},                  // rules
      {"IDB_PM_TEMPLATE_NODES_TREE_32", "", -1, 12},                          // rule folders by node type
      {"IDB_PM_LANGUAGE_DB32", "IDB_PM_LANGUAGE_DB32_MASK", 32, 6},           // language folders and languages
  };
  const Qel::CSize cell = GetSmallBitmapSize();
  for (const auto& s : strips) {
    SCOPED_TRACE(s.bitmap);
    Wex::CImageList* list = nullptr;
    EXPECT_NO_THROW(list = CImageListHolder::LoadImageList(s.bitmap, s.mask, s.listFlags, cell.cx, cell.cy));
    ASSERT_TRUE(list);
    EXPECT_GT(list->GetImageCount(), s.highestIndex);
  }
}

}  // namespace QV_FILE_NS
