#pragma once
// Keeps the controls of a resizable dialog anchored to its edges.

#include "WexWindow.h"

#include <vector>

// Anchor flags.
enum : unsigned {
  CM_LEFT = 0x1,    // left edge stays (with CM_RIGHT: the control stretches horizontally)
  CM_RIGHT = 0x2,   // right edge follows the parent's right edge
  CM_TOP = 0x4,     // top edge stays (with CM_BOTTOM: the control stretches vertically)
  CM_BOTTOM = 0x8,  // bottom edge follows the parent's bottom edge
};

class CControlsMover {
public:
  struct CTableEntry {
    int controlId;
    unsigned flags;  // 0 ends a table
  };

  // The parent must be a window; every pair of the table (ended by flags 0) is registered in order.
  CControlsMover(Wex::CWindow* parent, const CTableEntry* table);
  // The control's distances to the parent's right and bottom edges are taken now.
  void AddControl(int controlId, unsigned flags);
  // Moves and stretches the controls for the parent's present size (call it from DoRecalcLayout).
  void MoveControls();

private:
  struct CEntry {
    int controlId;
    unsigned flags;
    int rightDistance;
    int bottomDistance;
  };
  Qel::CRect ControlRect(Wex::HWND control) const;

  Wex::CWindow* m_parent;
  std::vector<CEntry> m_entries;
};
