#pragma once
// Small input and window functions of the text-field windows and the form layout controls.

#include "WexWindow.h"

#include <cstdint>

// Flags of the keys and mouse buttons down now: 1 Shift, 2 Ctrl, 4 Alt, 8 left, 16 middle, 32 right button.
uint32_t GetKeyAndButtonState();
// Invalidates the whole client area with its background and repaints it at once.
void RedrawClientArea(Wex::CWindow& window);
// The value with bit 31 set: the key under which a layout control finds its related control.
uint32_t SetHighBit(uint32_t value);
