#pragma once
// The document grid of a batch: its root row is the batch, and what is dragged onto it is read as parts of
// that batch (documents and pages resolved in its project) or as image files.

#include "EngineObjects.h"
#include "Explorer/Items/SuperGridView.h"

class CBatchSuperGridView : public CSuperGridView {
public:
  using CSuperGridView::CSuperGridView;
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(Wex::COleDataObject* data) override;
};

// The grid as the batch explorer frame shows it: it gives the frame the objects of its selected rows, and makes
// itself the frame's active view when it takes the focus. It deletes itself with its window.
class CBatchExplorerGrid : public CBatchSuperGridView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CBatchExplorerGrid(FormsController::IBatch* batch);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
};
