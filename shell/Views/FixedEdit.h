#pragma once
// The in-place edit of a tree view's label: it stays where the view puts it. The list around it still
// decides its size, but its attempts to move the edit (when it lays out its rows) are turned away.

#include "Tools/StandardCommandProcessingEdit.h"

class CFixedEdit : public CStandardCommandProcessingEdit {
  WEX_DECLARE_MESSAGE_MAP()

protected:
  Wex::LRESULT OnWindowPosChanging(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
};
