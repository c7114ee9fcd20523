#pragma once
// How views tell the frame around them of their selection: the frame collects it with a registered message, and
// a frame with a settings sheet beside it is asked to let the sheet follow.

#include "QelContainers.h"
#include "QelObject.h"
#include "WexDefs.h"

#include <memory>
#include <vector>

// The registered message by which the frame collects the selection of its active view: lParam points at a
// CObjectGroups that the view fills with one or more groups of selected objects.
inline constexpr const char* WM_ORVYN_PELLOMAR8_GETOBJECTS = "WM_ORVYN_PELLOMAR8_GETOBJECTS";
using CObjectGroups = std::vector<std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>>>;

// A frame whose settings sheet follows the selection of its views (the explorer frames).
class IPropertiesSheetHolder {
public:
  // The sheet follows the selection at the next idle moment.
  virtual void RequestPropertiesRefresh() = 0;

protected:
  ~IPropertiesSheetHolder() = default;
};

// Asks the frame holding the view, if any, to show the view's new selection in its settings sheet.
void RequestPropertiesRefreshOf(Wex::HWND view);
