#pragma once
// What the tree view drags and accepts: a data source that knows whether it carries anything and which
// clipboard format it renders.

#include "WexDataTransfer.h"

class CBaseDataSource : public Wex::COleDataSource {
public:
  virtual bool HasData() const = 0;
  virtual Wex::CLIPFORMAT GetClipboardFormat() const = 0;
};
