#pragma once
// Tool-bar buttons made in code rather than from a tool-bar resource: text buttons that size themselves to
// their text, and buttons whose drop-down arrow reports TBN_DROPDOWN to the bar's notify parent, which
// reflects it back to the bar.

#include "WexToolBar.h"

namespace Wex {

class CImageList;

enum : UINT {
  TBN_DROPDOWN = UINT(-710),
  TBSTATE_ENABLED = 0x04,
  BTNS_GROUP = 0x04,
  BTNS_DROPDOWN = 0x08,
  BTNS_AUTOSIZE = 0x10,
  BTNS_SHOWTEXT = 0x40,
};

struct TBBUTTON {
  int iBitmap = -1;
  UINT idCommand = 0;
  UINT fsState = 0;
  UINT fsStyle = 0;
  std::intptr_t dwData = 0;
  Qel::CUnicodeString text;
};

// TBN_DROPDOWN: the button whose arrow was pressed.
struct NMTOOLBAR {
  NMHDR hdr;
  UINT iItem = 0;
  Qel::CRect rcButton;
};

// Inserts a button at index (-1 appends); its image is the image list's image iBitmap. Buttons inserted
// after the bar got its notify target are not routed: insert them first.
void InsertToolBarButton(CToolBar& bar, int index, const TBBUTTON& button, const CImageList* images);
// Where the button is, in the bar's client coordinates.
Qel::CRect GetToolBarItemRect(const CToolBar& bar, int index);
// Buttons take the height; a button that sizes itself to its text keeps the width its text needs.
void SetToolBarButtonSize(CToolBar& bar, const Qel::CSize& size);

}  // namespace Wex
