#pragma once
// Child dialogs of the data-type dialogs stand inside a placeholder control of their parent and take part in its
// layout (the placeholder holds a layout of its own), so that they grow and shrink with it.

#include "WexDialog.h"

// Creates the child's window inside the parent's placeholder, replacing what stood there before.
void EmbedChildDialog(Wex::CDialog& parent, Wex::CDialog& child, Wex::UINT placeholderId);
