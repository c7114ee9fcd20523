#pragma once
// The scroll that brings a rectangle of a scrolled content into view.

#include "QelGeometry.h"

namespace Wex {
class CScrollFrameWindow;
}

// The offset (dx, dy) in content coordinates that shows target within the visible rectangle; alignLeading
// aligns the left and top edges of a target at least as large as the view.
Qel::CSize CalcScrollToMakeVisible(const Qel::CRect& visible, const Qel::CRect& target, bool alignLeading);

// Scrolls the window (which must exist) so that target, in content coordinates, comes into view.
void ScrollToMakeVisible(Wex::CScrollFrameWindow* window, const Qel::CRect& target, bool alignLeading);
