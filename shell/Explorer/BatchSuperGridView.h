#pragma once
// The document grid of a batch: its root row is the batch, and what is dragged onto it is read as parts of
// that batch (documents and pages resolved in its project) or as image files.

#include "Explorer/SuperGridView.h"

class CBatchSuperGridView : public CSuperGridView {
public:
  using CSuperGridView::CSuperGridView;
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(Wex::COleDataObject* data) override;
};
