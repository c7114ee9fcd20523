#pragma once
// Binds a dialog's check boxes to the kinds of definition blocks through one table, whatever subset of them the
// dialog's template holds: a box the dialog lacks is skipped by every operation. Checked types are read in the
// table's order (separator, anchor, anchor barcode, static text, text, barcode, checkmark, checkmark group,
// picture, table, group), not in the types' numeric order.

#include "QelContainers.h"
#include "WexDefs.h"

#include <vector>

namespace Wex {
class CWindow;
}

class CBlockTypeCheckBoxes {
public:
  // firstId: the id of the box of type 0; the box of type t has firstId + t.
  CBlockTypeCheckBoxes(Wex::CWindow* dialog, Wex::UINT firstId);
  // The block types in the table's order.
  static const std::vector<int>& TableOrder();
  // Checks every box there is that is enabled.
  void CheckAllEnabled();
  // Disables and unchecks the boxes of the types.
  void DisableTypes(const Qel::CArray<int>& types);
  // Reads the checked boxes, in the table's order.
  void ReadCheckedTypes();
  // Whether the last read found a checked box (false before the first read).
  bool HasCheckedTypes() const { return !m_checked.empty(); }
  void GetCheckedTypes(Qel::CArray<int>& types) const { types = m_checked; }

private:
  Wex::CWindow* m_dialog;
  Wex::UINT m_firstId;
  Qel::CArray<int> m_checked;
};
