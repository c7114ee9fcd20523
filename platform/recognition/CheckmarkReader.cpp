/*
 * Decides whether a check box is ticked by counting the dark pixels inside it. ReadCheckmark cuts
 * the box and a margin around it out of the page, separates ink from paper with OtsuThreshold, and
 * sums the ink by column and by row. FindFrameLines searches those two sums for the printed
 * border, and the share of ink within it picks the state. Positions inside the cut-out use its own
 * coordinates and are shifted back to page pixels for the reported frame.
 */
#include "CheckmarkReader.h"

#include "TextRecognizer.h"

#include <algorithm>
#include <array>

namespace Recognition {

namespace {

// Positions are indexes into one projection. -1 in first means that no pair was found; the
// thicknesses are counted inwards from the outer edges.
struct CEdges {
  int first = -1, last = -1;  // outer edges of the two frame lines
  int firstThickness = 0, lastThickness = 0;
};

// The pair of frame lines `length` apart (within a quarter) that rise and fall most sharply in the projection.
// Edges, not levels, so that a filled box yields its outer border rather than any two inked lines.
CEdges FindFrameLines(const std::vector<int>& projection, int length, int lineLength) {
  CEdges best;
  const int n = int(projection.size());
  // For a 40 by 40 box the lines may stand 30 to 50 pixels apart, and each must hold at least 20
  // inked pixels.
  const int tolerance = std::max(2, length / 4);
  const int strong = std::max(2, lineLength / 2);
  // Past either end counts as no ink, so a line on the border of the cut-out still gets its full
  // rise or fall.
  auto at = [&](int i) { return i >= 0 && i < n ? projection[i] : 0; };
  int bestScore = 0;
  for (int first = 0; first < n; ++first) {
    if (at(first) < strong) continue;
    const int rise = at(first) - at(first - 1);
    for (int last = first + length - tolerance; last <= first + length + tolerance && last < n; ++last) {
      if (last <= first || at(last) < strong) continue;
      const int score = rise + at(last) - at(last + 1);
      if (score > bestScore) bestScore = score, best.first = first, best.last = last;
    }
  }
  if (best.first < 0) return best;
  // The cap keeps a filled box, whose inner columns are strong too, from passing as one thick line
  // that leaves no interior.
  const int maxThickness = std::max(1, length / 4);
  while (best.firstThickness < maxThickness && at(best.first + best.firstThickness) >= strong) ++best.firstThickness;
  while (best.lastThickness < maxThickness && at(best.last - best.lastThickness) >= strong) ++best.lastThickness;
  return best;
}

}  // namespace

int OtsuThreshold(const QImage& grey) {
  std::array<int64_t, 256> histogram{};
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) ++histogram[row[x]];
  }
  const int64_t total = int64_t(grey.width()) * grey.height();
  double sumAll = 0;
  for (int v = 0; v < 256; ++v) sumAll += double(v) * double(histogram[v]);
  double sumBelow = 0, bestVariance = 0;
  int64_t countBelow = 0;
  int best = -1;
  for (int v = 0; v < 255; ++v) {
    countBelow += histogram[v];
    sumBelow += double(v) * double(histogram[v]);
    const int64_t countAbove = total - countBelow;
    if (countBelow == 0 || countAbove == 0) continue;
    const double meanBelow = sumBelow / double(countBelow);
    const double meanAbove = (sumAll - sumBelow) / double(countAbove);
    const double variance = double(countBelow) * double(countAbove) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    if (variance > bestVariance) bestVariance = variance, best = v;
  }
  // Still -1 when the image has a single grey level, so that nothing counts as ink. With two
  // levels, 10 and 240, the splits at 10 to 239 tie and the first, 10, is returned.
  return best;
}

CCheckmarkResult ReadCheckmark(const QImage& page, const QRect& box, const CCheckmarkThresholds& thresholds) {
  CCheckmarkResult result;
  result.frame = box;
  const int margin = std::max(box.width(), box.height()) / 2;
  const QRect search = box.adjusted(-margin, -margin, margin, margin).intersected(page.rect());
  if (search.isEmpty() || box.width() < 4 || box.height() < 4) return result;
  const QImage grey = GreyImage(page.copy(search));
  const int threshold = std::min(OtsuThreshold(grey), kLightestInk);
  const int w = grey.width(), h = grey.height();
  std::vector<uint8_t> ink(size_t(w) * h);
  std::vector<int> columns(w), rows(h);
  for (int y = 0; y < h; ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (line[x] > threshold) continue;
      ink[size_t(y) * w + x] = 1;
      ++columns[x], ++rows[y];
    }
  }
  // Measured when no frame is found: the expected box less one pixel a side, in the cut-out's
  // coordinates.
  QRect interior = box.translated(-search.topLeft()).adjusted(1, 1, -1, -1);
  const CEdges across = FindFrameLines(columns, box.width(), box.height());
  const CEdges down = FindFrameLines(rows, box.height(), box.width());
  if (across.first >= 0 && down.first >= 0) {
    result.frameFound = true;
    result.frame = QRect(QPoint(across.first, down.first), QPoint(across.last, down.last)).translated(search.topLeft());
    // Keep off the frame's inner edge: a line drawn at a slant or a little blurred leaves ink beside it.
    const int inset = std::max(1, std::min(box.width(), box.height()) / 20);
    // With frame lines at 20 and 60, 2 pixels thick, and an inset of 2, the interior runs from 24
    // to 56 inclusive.
    interior = QRect(QPoint(across.first + across.firstThickness + inset, down.first + down.firstThickness + inset),
                     QPoint(across.last - across.lastThickness - inset, down.last - down.lastThickness - inset));
  }
  interior = interior.intersected(QRect(0, 0, w, h));
  // Thick lines on a small box can leave nothing to measure; the state then keeps its default,
  // even with frameFound set.
  if (interior.width() < 2 || interior.height() < 2) return result;
  int64_t inked = 0;
  for (int y = interior.top(); y <= interior.bottom(); ++y)
    for (int x = interior.left(); x <= interior.right(); ++x) inked += ink[size_t(y) * w + x];
  result.fillRatio = double(inked) / (double(interior.width()) * interior.height());
  result.state = result.fillRatio <= thresholds.emptyAt     ? ECheckmarkState::Empty
                 : result.fillRatio >= thresholds.checkedAt ? ECheckmarkState::Checked
                                                            : ECheckmarkState::Uncertain;
  return result;
}

}  // namespace Recognition
