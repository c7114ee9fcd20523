#pragma once
// The scroll that brings a rectangle of a scrolled content into view.

#include "QelGeometry.h"

// The offset (dx, dy) in content coordinates that shows target within the visible rectangle; alignLeading
// aligns the left and top edges of a target at least as large as the view.
Qel::CSize CalcScrollToMakeVisible(const Qel::CRect& visible, const Qel::CRect& target, bool alignLeading);
