#pragma once
// The modifier keys as the mouse tools take them: 1 Shift, 2 Control, 4 Alt.

#include "WexDefs.h"

enum : unsigned { MKF_Shift = 1, MKF_Control = 2, MKF_Alt = 4 };

// The three keys read from the keyboard state.
unsigned GetModifierKeyFlags();
// Shift and Control from a mouse message's key flags, Alt from the keyboard state.
unsigned AddAltKeyFlag(Wex::WPARAM mouseKeyFlags);
