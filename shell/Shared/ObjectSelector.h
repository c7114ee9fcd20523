#pragma once
// Top-level windows that hold a selection of engine objects implement this.

#include "QelContainers.h"
#include "QelObject.h"

class IObjectSelector {
public:
  virtual ~IObjectSelector() = default;
  virtual void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) = 0;
  virtual void OnSelectionChanged() = 0;
  // Nested brackets hold back the change report until the outermost ends.
  virtual void LockSelectionNotify(bool lock) = 0;
};
