/*
 * Adds SWP_NOMOVE to each proposed position change before it is applied, so only the move is
 * dropped.
 */
#include "Views/FixedEdit.h"

using namespace Wex;

WEX_MESSAGE_MAP(CFixedEdit, CStandardCommandProcessingEdit,
                {MapMessage(WM_WINDOWPOSCHANGING, &CFixedEdit::OnWindowPosChanging)})

LRESULT CFixedEdit::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, bool&) {
  reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
  return 0;
}
