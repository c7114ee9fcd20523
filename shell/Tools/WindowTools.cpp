/*
 * Packs the pressed keys and buttons into one flag word, repaints a window at once and marks
 * numbers by their top bit.
 */
#include "WindowTools.h"

#include <array>
#include <utility>

uint32_t GetKeyAndButtonState() {
  static constexpr std::array<std::pair<int, uint32_t>, 6> kKeys{{
      {Wex::VK_SHIFT, 1},
      {Wex::VK_CONTROL, 2},
      {Wex::VK_MENU, 4},
      {Wex::VK_LBUTTON, 8},
      {Wex::VK_MBUTTON, 16},
      {Wex::VK_RBUTTON, 32},
  }};
  uint32_t state = 0;
  // GetKeyState is negative while a key is down; Shift with the left button gives 1 + 8 = 9.
  for (const auto& [key, flag] : kKeys)
    if (Wex::GetKeyState(key) < 0) state |= flag;
  return state;
}

void RedrawClientArea(Wex::CWindow& window) {
  window.InvalidateRect(nullptr, true);
  window.UpdateWindow();
}

uint32_t SetHighBit(uint32_t value) { return value | 0x80000000u; }
