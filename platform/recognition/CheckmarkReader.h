#pragma once
// Check boxes: our own measurement of how much of the box's interior is inked.

#include "RecognitionTypes.h"

#include <QImage>

namespace Recognition {

// Reads the check box expected at `box` (page pixels). The frame is looked for around it by projection, so a
// box a little off its place still reads; the interior inside the frame is binarised (Otsu) and its fill ratio
// compared with the thresholds. Without a frame the expected box itself is measured.
CCheckmarkResult ReadCheckmark(const QImage& page, const QRect& box, const CCheckmarkThresholds& thresholds);

// Otsu's threshold of a grey image: pixels at or below it are ink.
int OtsuThreshold(const QImage& grey);
// The threshold never goes above this: paper is never ink, however faint the page, and a page with nothing but
// paper would otherwise split its own grain into ink and background.
inline constexpr int kLightestInk = 200;

}  // namespace Recognition
