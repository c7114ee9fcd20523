/*
 * Builds an MKF_ bit mask, either wholly from GetKeyState, which is negative while a key is down,
 * or partly from mouse message flags, which carry no Alt bit.
 */
#include "ModifierKeys.h"

#include "WexWindow.h"

unsigned GetModifierKeyFlags() {
  unsigned flags = 0;
  if (Wex::GetKeyState(Wex::VK_SHIFT) < 0) flags |= MKF_Shift;
  if (Wex::GetKeyState(Wex::VK_CONTROL) < 0) flags |= MKF_Control;
  if (Wex::GetKeyState(Wex::VK_MENU) < 0) flags |= MKF_Alt;
  return flags;
}

unsigned AddAltKeyFlag(Wex::WPARAM mouseKeyFlags) {
  unsigned flags = 0;
  if (mouseKeyFlags & Wex::MK_SHIFT) flags |= MKF_Shift;
  if (mouseKeyFlags & Wex::MK_CONTROL) flags |= MKF_Control;
  if (Wex::GetKeyState(Wex::VK_MENU) < 0) flags |= MKF_Alt;
  return flags;
}
