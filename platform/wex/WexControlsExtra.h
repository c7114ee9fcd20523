#pragma once
// More of the standard controls' model: the cursor position a click notification is judged by, the deletion
// notice of owner-drawn combo box entries, and the geometry of a combo box's drop-down list.

#include "WexControls.h"

#include <QObject>
#include <functional>
#include <memory>

namespace Wex {

// The cursor position in screen coordinates.
Qel::CPoint GetCursorPos();

// WM_DELETEITEM's record: an entry of an owner-drawn control is going away.
struct DELETEITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  HWND hwndItem = nullptr;
  UINT_PTR itemData = 0;
};

// Calls sink for every entry of the combo box just before it is removed, whichever way it goes (DeleteString,
// ResetContent, the widget's own clearing), while the entry's data can still be read. The watch ends with this
// object, which the box's own object keeps.
class CItemDeletionWatch {
public:
  CItemDeletionWatch(CComboBox& box, std::function<void(DELETEITEMSTRUCT*)> sink);
  ~CItemDeletionWatch();
  CItemDeletionWatch(const CItemDeletionWatch&) = delete;
  CItemDeletionWatch& operator=(const CItemDeletionWatch&) = delete;

private:
  std::unique_ptr<QObject> m_context;
};

// The width of the drop-down list: the width set with SetDroppedWidth or the box's own, whichever is larger.
int GetDroppedWidth(const CComboBox& box);
// Where the dropped list box lies in screen coordinates: the box with its list below it, as many rows high as the
// list shows before it scrolls.
Qel::CRect GetDroppedControlRect(const CComboBox& box);

}  // namespace Wex
