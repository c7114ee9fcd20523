/*
 * Finds and reads the parts of a form template on its page image: check boxes, frames, rules,
 * tables, words, captions and barcodes. CInk binarises the page, its connected pieces of ink are
 * classified by their size in millimetres and the ink along their sides, and the finders turn
 * these shapes into blocks, markings or table rules. Words come from one recogniser, made on first
 * need and then kept, and are moved from crop to page pixels before they are compared with shapes.
 * ReadBlockText narrows that recogniser's character set for one block and widens it again, because
 * the caption and word searches share it.
 */
#include "TemplateAnalysis.h"

#include "BarcodeReader.h"
#include "BlockRereading.h"
#include "CheckmarkReader.h"
#include "TextRecognizer.h"

#include "EngineFieldSettings.h"
#include "EngineTextRecognition.h"

#include <QScopeGuard>
#include <QTransform>
#include <algorithm>
#include <utility>
#include <cmath>
#include <leptonica/allheaders.h>

namespace Recognition {

using FormsController::CFoundBlock;
using namespace FormsController;

namespace {

// Words read with less confidence are specks and lines, not captions.
constexpr float kLeastWordConfidence = 40;

// Other stands for each piece of ink that fits no class, and Shapes drops those, so the finders
// handle the remaining four.
enum class EShape { Other, CheckBox, Frame, HorizontalRule, VerticalRule };

// The box is in page pixels. Classify measures the stroke for closed frames and check boxes only;
// a rule keeps the default of 1, so Inside() has a meaning just for the closed kinds.
struct CShape {
  QRect box;
  EShape kind = EShape::Other;
  int stroke = 1;
  // One pixel more than the stroke is taken off each side to clear its blurred edge: a box 100
  // pixels wide with a stroke of 3 leaves 92.
  QRect Inside() const { return box.adjusted(stroke + 1, stroke + 1, -stroke - 1, -stroke - 1); }
};

// The binarised ink of a page and its scale.
class CInk {
public:
  explicit CInk(const QImage& image) : m_grey(GreyImage(image)) {
    // Otsu's method splits any image in two, even one with hardly any ink. The cap keeps a
    // threshold that lands among light shades from turning them into ink.
    m_threshold = std::min(OtsuThreshold(m_grey), kLightestInk);
    m_pixelsPerMm = ImageDpi(image) / 25.4;
  }
  const QImage& Grey() const { return m_grey; }
  // The coordinates are not checked against the page, so callers clip their rectangles to Rect()
  // first.
  bool Dark(int x, int y) const { return m_grey.constScanLine(y)[x] <= m_threshold; }
  double Mm(int pixels) const { return pixels / m_pixelsPerMm; }
  // Millimetres are rounded to whole pixels and never to none, so a margin or tolerance survives
  // on a coarse scan. At 300 dpi, 0.5 mm gives 6 pixels and 0.6 mm gives 7.
  int Pixels(double mm) const { return std::max(1, int(std::lround(mm * m_pixelsPerMm))); }
  QRect Rect() const { return m_grey.rect(); }

  int DarkCount(const QRect& rect) const {
    const QRect r = rect.intersected(Rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) count += Dark(x, y);
    return count;
  }
  // The share is taken of the part on the page, not of the whole rectangle asked for; a rectangle
  // wholly off the page counts as 0, that is, as blank.
  double Density(const QRect& rect) const {
    const QRect r = rect.intersected(Rect());
    return r.isEmpty() ? 0 : double(DarkCount(r)) / (double(r.width()) * r.height());
  }
  // Share of the positions along a band (rows for a horizontal one) with ink somewhere across it.
  double Coverage(const QRect& band, bool horizontal) const {
    const QRect r = band.intersected(Rect());
    if (r.isEmpty()) return 0;
    int covered = 0;
    const int length = horizontal ? r.width() : r.height();
    // Each position counts once, however much ink lies across it, so a side that leans a little
    // but stays within the band is still covered in full. In a band 200 long, 180 positions with
    // ink give 0.9, the least Classify accepts for a side.
    for (int i = 0; i < length; ++i) {
      bool ink = false;
      for (int j = 0; j < (horizontal ? r.height() : r.width()) && !ink; ++j)
        ink = horizontal ? Dark(r.left() + i, r.top() + j) : Dark(r.left() + j, r.top() + i);
      covered += ink;
    }
    return double(covered) / length;
  }
  // The connected pieces of ink inside the area (8-connected), as bounding boxes.
  std::vector<QRect> Components(const QRect& area) const {
    // Ink is cut at the area's edge: a frame that reaches over it comes back as the box of its
    // visible part and will usually fail the test for four sides.
    const QRect r = area.intersected(Rect());
    std::vector<QRect> boxes;
    if (r.isEmpty()) return boxes;
    // Leptonica labels one-bit images, so the area's ink is copied into one, which starts out all
    // paper. It belongs to this method and is destroyed below whether or not the labelling gave a
    // result.
    PIX* pix = pixCreate(r.width(), r.height(), 1);
    if (!pix) return boxes;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < r.height(); ++y) {
      l_uint32* line = data + y * wpl;
      const uchar* row = m_grey.constScanLine(r.top() + y) + r.left();
      for (int x = 0; x < r.width(); ++x)
        if (row[x] <= m_threshold) SET_DATA_BIT(line, x);
    }
    if (BOXA* boxa = pixConnCompBB(pix, 8)) {
      const int n = boxaGetCount(boxa);
      for (int i = 0; i < n; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        // Leptonica's boxes count from the area's corner; adding it gives page pixels, which the
        // shapes and words are compared in.
        if (boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h) == 0) boxes.emplace_back(r.left() + x, r.top() + y, w, h);
      }
      boxaDestroy(&boxa);
    }
    pixDestroy(&pix);
    return boxes;
  }

private:
  QImage m_grey;
  int m_threshold = 128;
  double m_pixelsPerMm = 300 / 25.4;
};

// Decides by size first and looks at the ink only for boxes that may be closed frames. Rules are
// told by their box alone: at least 12 mm long and no more than 1.5 mm thick, which also leaves a
// slightly leaning rule some room.
CShape Classify(const CInk& ink, const QRect& box) {
  CShape shape{box};
  const double w = ink.Mm(box.width()), h = ink.Mm(box.height());
  if (w >= 12 && h <= 1.5) {
    shape.kind = EShape::HorizontalRule;
    return shape;
  }
  if (h >= 12 && w <= 1.5) {
    shape.kind = EShape::VerticalRule;
    return shape;
  }
  // Letters and specks end here, before the costlier tests of the sides.
  if (w < 2.5 || h < 2.5) return shape;
  // A closed frame: ink all along each of its four sides, and (nearly) none inside.
  const int side = std::max(2, ink.Pixels(0.6));
  const QRect top(box.left(), box.top(), box.width(), side),
      bottom(box.left(), box.bottom() - side + 1, box.width(), side);
  const QRect left(box.left(), box.top(), side, box.height()),
      right(box.right() - side + 1, box.top(), side, box.height());
  if (ink.Coverage(top, true) < 0.9 || ink.Coverage(bottom, true) < 0.9 || ink.Coverage(left, false) < 0.9 ||
      ink.Coverage(right, false) < 0.9)
    return shape;
  // The stroke is measured on the left side at half height, where no corner thickens it, and for a
  // quarter of the width at most, so that a solid patch does not run on to the far side.
  int stroke = 0;
  const int middle = box.center().y();
  while (stroke < box.width() / 4 && ink.Dark(box.left() + stroke, middle)) ++stroke;
  // The row may start on paper when the side leans, which gives 0; Inside() still needs a stroke
  // of at least 1.
  shape.stroke = std::max(1, stroke);
  // Up to a fifth of the inside may be ink, so a box with a light mark or a frame with thin
  // dividers still passes, while solid patches do not.
  if (ink.Density(shape.Inside().adjusted(1, 1, -1, -1)) > 0.2) return shape;
  // The check box is tried first, so a 10 by 10 mm square is a check box and not a frame. An 11 by
  // 11 mm square is a frame, 50 by 8 mm is a frame, and 8 by 4 mm, with a ratio of 2, stays Other.
  const double ratio = w / h;
  if (w <= 10 && h <= 10 && ratio >= 0.7 && ratio <= 1.4)
    shape.kind = EShape::CheckBox;
  else if (w >= 10 && h >= 3.5 && h <= 30)
    shape.kind = EShape::Frame;
  return shape;
}

std::vector<CShape> Shapes(const CInk& ink, const QRect& area) {
  std::vector<CShape> shapes;
  for (const QRect& box : ink.Components(area)) {
    CShape shape = Classify(ink, box);
    if (shape.kind != EShape::Other) shapes.push_back(shape);
  }
  return shapes;
}

bool Wants(const std::vector<int>& types, int type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Lines of words: a word joins the line whose last word it follows closely on the same height.
std::vector<QRect> TextLines(std::vector<CWord> words) {
  // Going from left to right lets each line grow at its right end, which the gap below is measured
  // from.
  std::sort(words.begin(), words.end(), [](const CWord& a, const CWord& b) { return a.rect.left() < b.rect.left(); });
  std::vector<QRectF> lines;
  for (const CWord& word : words) {
    bool joined = false;
    for (QRectF& line : lines) {
      const double overlap = std::min(line.bottom(), word.rect.bottom()) - std::max(line.top(), word.rect.top());
      const double height = std::min(line.height(), word.rect.height());
      const double gap = word.rect.left() - line.right();
      if (overlap >= 0.5 * height && gap <= 1.5 * std::max(line.height(), word.rect.height())) {
        line |= word.rect;
        joined = true;
        break;
      }
    }
    if (!joined) lines.push_back(word.rect);
  }
  std::vector<QRect> rects;
  for (const QRectF& line : lines) rects.push_back(line.toAlignedRect());
  return rects;
}

bool HasLetterOrDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

void SortReadingOrder(std::vector<CFoundBlock>& blocks) {
  // The tops are compared exactly, so a block one pixel higher comes first even if it lies further
  // right. Blocks with the same corner keep the order they were found in.
  std::stable_sort(blocks.begin(), blocks.end(), [](const CFoundBlock& a, const CFoundBlock& b) {
    return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
  });
}

}  // namespace

// Returns the characters a reading is limited to, or an empty string for no limit. The text type
// is used as a bit number, so it must be below 32.
QString AnchorTextCharacters(int textType, uint32_t textTypeSet) {
  // Index digits and the two magnetic fonts print digits (the magnetic fonts' own symbols are in no language
  // Tesseract has); every other print may hold anything.
  constexpr uint32_t digitTypes = (1u << TT_Index) | (1u << TT_MicrE13B) | (1u << TT_MicrCmc7);
  const uint32_t types = textType == TT_Several ? textTypeSet : (1u << textType);
  // The digits apply only when no other print is in the set: index digits with a magnetic font are
  // limited, and one further type lifts the limit. An empty set sets no limit either.
  if (types && !(types & ~digitTypes)) return QStringLiteral("0123456789");
  return {};
}

// Words of one character in a row are run together and longer words end the run: "T O T A L No 5"
// becomes "TOTAL No 5". Two spaced-out words side by side become one, as the spaces alone do not
// tell them apart.
QString JoinCharactersStandingApart(const QString& text) {
  QStringList out;
  QString run;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word.size() == 1) {
      run += word;
      continue;
    }
    if (!run.isEmpty()) out << std::exchange(run, QString());
    out << word;
  }
  // A run that reaches the end of the text has no longer word after it to write it out.
  if (!run.isEmpty()) out << run;
  return out.join(QLatin1Char(' '));
}

namespace {

// Paper for every run of ink along a row (or a column) at least `least` pixels long: the rules and frame edges of a
// block, which Tesseract reads as letters or lets swallow the ones they touch.
void EraseRuns(QImage& binary, int least, bool horizontal) {
  // The image must have one byte per pixel, 0 for ink and anything else for paper. The outer index
  // is the row for horizontal runs and the column for vertical ones, so one loop serves both
  // directions.
  const int outer = horizontal ? binary.height() : binary.width();
  const int inner = horizontal ? binary.width() : binary.height();
  const auto at = [&](int o, int i) -> uchar& { return horizontal ? binary.scanLine(o)[i] : binary.scanLine(i)[o]; };
  std::vector<std::pair<int, int>> runs;
  for (int o = 0; o < outer; ++o)
    for (int i = 0; i < inner;) {
      if (at(o, i)) {
        ++i;
        continue;
      }
      const int start = i;
      while (i < inner && !at(o, i)) ++i;
      if (i - start >= least) runs.emplace_back(o, start);
    }
  for (const auto& [o, start] : runs)
    for (int i = start; i < inner && !at(o, i); ++i) at(o, i) = 255;
}

// Paper for every patch of ink (eight neighbours) whose width and height both stay below `limit` pixels.
void ErasePatches(QImage& binary, int limit) {
  const int w = binary.width(), h = binary.height();
  std::vector<char> seen(size_t(w) * h);
  std::vector<QPoint> patch, stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A pixel is marked as seen when it goes on the stack, not when it comes off, so it is
      // stacked once even though several neighbours reach it. The explicit stack keeps a large
      // patch from exhausting the call stack.
      if (binary.constScanLine(y)[x] || seen[size_t(y) * w + x]) continue;
      patch.clear();
      stack.assign(1, QPoint(x, y));
      seen[size_t(y) * w + x] = 1;
      QRect extent(x, y, 1, 1);
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        patch.push_back(p);
        extent |= QRect(p, QSize(1, 1));
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = p.x() + dx, ny = p.y() + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || binary.constScanLine(ny)[nx] || seen[size_t(ny) * w + nx])
              continue;
            seen[size_t(ny) * w + nx] = 1;
            stack.emplace_back(nx, ny);
          }
      }
      // Both sides must be below the limit: with 6, a patch of 5 by 5 goes, while one of 6 by 2
      // stays, as it may be a dash or part of a letter.
      if (extent.width() < limit && extent.height() < limit)
        for (const QPoint& p : patch) binary.scanLine(p.y())[p.x()] = 255;
    }
}

}  // namespace

QImage AnchorTextImage(const QImage& image, const QRect& area, const FormsController::CBlockTextReading& reading) {
  // The area must meet the image, because QImage::copy takes a null rectangle as the whole image;
  // ReadBlockText checks this before it calls.
  QImage block = GreyImage(image).copy(area.intersected(image.rect()));
  const int dpiX = ImageDpi(image), dpiY = ImageDpiY(image);
  // An amount of 0 leaves the block in its shades. A negative one means automatic, which matters
  // only to the size of speckles below.
  if (reading.preprocessAmount != 0 && !block.isNull()) {
    // Cleaning starts from black ink on white paper: grey scans and coloured paper lose their shades.
    const int threshold = std::min(OtsuThreshold(block), kLightestInk);
    for (int y = 0; y < block.height(); ++y) {
      uchar* line = block.scanLine(y);
      for (int x = 0; x < block.width(); ++x) line[x] = line[x] <= threshold ? 0 : 255;
    }
    if (reading.removeLines) {
      // A rule runs across half the block at least; a frame's side down three quarters of it, which no letter of
      // a line the block is drawn around reaches.
      EraseRuns(block, std::max(8, block.width() / 2), true);
      // The rows went first, and what they erased shortens the columns. In a block 100 pixels
      // high, frame edges 3 thick at top and bottom leave 94 of a side, still above the 75 asked
      // for here.
      EraseRuns(block, std::max(8, block.height() * 3 / 4), false);
    }
    if (reading.removeSpeckles) {
      // The amount is the largest speckle in tenths of a millimetre; automatic takes half a millimetre.
      const double mm = reading.preprocessAmount > 0 ? reading.preprocessAmount / 10.0 : 0.5;
      // The coarser resolution is used, so that a scan with unequal axes does not lose larger
      // marks than intended. At 300 dpi the automatic half millimetre gives a limit of 6 pixels,
      // and an amount of 10 gives 12.
      ErasePatches(block, std::max(2, int(std::lround(mm / 25.4 * std::min(dpiX, dpiY)))));
    }
  }
  // Turned so that its lines run left to right, as Tesseract reads them.
  int degrees = 0;
  // QTransform turns clockwise on an image, so print that runs upwards needs 90 degrees and print
  // that runs downwards 270.
  switch (reading.orientation) {
  case FormLayout::TO_DownUp:
    degrees = 90;
    break;
  case FormLayout::TO_UpDown:
    degrees = 270;
    break;
  case FormLayout::TO_UpsideDown:
    degrees = 180;
    break;
  default:
    break;
  }
  if (degrees) block = GreyImage(block.transformed(QTransform().rotate(degrees)));
  // A quarter turn swaps the axes and their resolutions with them: a block scanned at 300 by 200
  // dpi is 200 by 300 afterwards. The recogniser would otherwise get a wrong scale for the print.
  const bool across = degrees == 90 || degrees == 270;
  block.setDotsPerMeterX(qRound((across ? dpiY : dpiX) / 0.0254));
  block.setDotsPerMeterY(qRound((across ? dpiX : dpiY) / 0.0254));
  return block;
}

CTemplateImageAnalyzer::CTemplateImageAnalyzer() = default;
CTemplateImageAnalyzer::~CTemplateImageAnalyzer() = default;

// Made on first use, so that a search for shapes alone does not pay for starting Tesseract.
// Settings made on it last until they are changed, for every later reader.
CTextRecognizer& CTemplateImageAnalyzer::Recognizer() {
  if (!m_recognizer) m_recognizer = std::make_unique<CTextRecognizer>();
  return *m_recognizer;
}

namespace {

// The words of an area of the page, in page pixels, without specks and without what lies inside frames.
std::vector<CWord> WordsIn(CTextRecognizer& recognizer, const QImage& image, const QRect& area,
                           const std::vector<uint16_t>& languages, const std::vector<CShape>& shapes) {
  const QRect r = area.intersected(image.rect());
  std::vector<CWord> words;
  if (r.width() < 8 || r.height() < 8) return words;
  QImage crop = GreyImage(image).copy(r);
  // The crop is given the page's resolution again, which tells Tesseract the size of the print.
  crop.setDotsPerMeterX(image.dotsPerMeterX());
  crop.setDotsPerMeterY(image.dotsPerMeterY());
  for (CWord word : recognizer.ReadWords(crop, languages)) {
    if (word.confidence < kLeastWordConfidence || !HasLetterOrDigit(word.text)) continue;
    word.rect.translate(r.topLeft());
    const QRect box = word.rect.toAlignedRect();
    // The shapes must be in the same pixels as the image. A word belongs to a frame when its
    // centre lies inside, so one that merely touches the frame's edge is kept.
    const bool framed = std::any_of(shapes.begin(), shapes.end(), [&](const CShape& s) {
      return (s.kind == EShape::Frame || s.kind == EShape::CheckBox) && s.box.contains(box.center());
    });
    if (!framed) words.push_back(word);
  }
  return words;
}

// Orders by the left edge only, so the words must all be of one line.
QString JoinWords(std::vector<CWord> words) {
  std::sort(words.begin(), words.end(), [](const CWord& a, const CWord& b) { return a.rect.left() < b.rect.left(); });
  QStringList texts;
  for (const CWord& word : words) texts << word.text;
  return texts.join(' ');
}

// The words of a line next to a rectangle, the nearest first, as long as they follow each other closely.
// The first word may stand as far as `reach` from the rectangle.
std::vector<CWord> AdjacentWords(std::vector<CWord> words, const QRect& rect, bool before, int reach) {
  // With `before`, the search walks leftwards from the rectangle's left edge, otherwise rightwards
  // from its right edge. The result is in that walking order; JoinWords puts it back into reading
  // order.
  std::sort(words.begin(), words.end(), [&](const CWord& a, const CWord& b) {
    return before ? a.rect.right() > b.rect.right() : a.rect.left() < b.rect.left();
  });
  std::vector<CWord> kept;
  double edge = before ? rect.left() : rect.right();
  const double centre = rect.center().y();
  for (const CWord& word : words) {
    if (word.rect.top() > centre + rect.height() / 2.0 || word.rect.bottom() < centre - rect.height() / 2.0) continue;
    const double gap = before ? edge - word.rect.right() : word.rect.left() - edge;
    const double allowed = kept.empty() ? double(reach) : 1.5 * word.rect.height();
    // Before the first word is found, unsuitable ones are passed over; after it, the first bad gap
    // ends the caption. With the rectangle at 500 and a word from 400 to 480, 30 pixels high, the
    // next word must end at 355 or later. An overlap of 2 pixels is allowed for rounded boxes.
    if (gap < -2 || gap > allowed) {
      if (!kept.empty()) break;
      continue;
    }
    kept.push_back(word);
    edge = before ? word.rect.left() : word.rect.right();
  }
  return kept;
}

}  // namespace

std::vector<CFoundBlock> CTemplateImageAnalyzer::FindBlocks(const QImage& image, const std::vector<int>& types,
                                                            const QRect& area, const std::vector<uint16_t>& languages) {
  std::vector<CFoundBlock> found;
  if (image.isNull()) return found;
  const CInk ink(image);
  const QRect within = area.intersected(ink.Rect());
  if (within.isEmpty()) return found;
  const int tolerance = ink.Pixels(1.0);
  const QRect loose = within.adjusted(-tolerance, -tolerance, tolerance, tolerance);
  // Ink is looked at a little beyond the area, so that a frame the area cuts is seen whole and left out.
  const int beyond = ink.Pixels(5.0);
  const std::vector<CShape> shapes = Shapes(ink, within.adjusted(-beyond, -beyond, beyond, beyond));
  for (const CShape& shape : shapes) {
    // Shapes outside the area make no blocks, but they stay in the list, as WordsIn below uses
    // them to leave out the words inside frames.
    if (!loose.contains(shape.box)) continue;
    switch (shape.kind) {
    case EShape::CheckBox:
      if (Wants(types, TBT_Checkmark)) found.push_back({TBT_Checkmark, shape.box});
      break;
    case EShape::Frame:
      if (Wants(types, TBT_Text)) found.push_back({TBT_Text, shape.Inside()});
      break;
    case EShape::HorizontalRule:
      // A rule is either a separator or a writing line, never both; when both types are asked for,
      // the separator wins.
      if (Wants(types, TBT_Separator)) {
        found.push_back({TBT_Separator, shape.box.adjusted(0, -ink.Pixels(0.5), 0, ink.Pixels(0.5))});
      } else if (Wants(types, TBT_Text)) {
        // The line a field is written on: its text stands on the line.
        const QRect above(shape.box.left(), shape.box.top() - ink.Pixels(6), shape.box.width(), ink.Pixels(6));
        // The strip must be nearly blank, or the rule underlines print rather than marking a place
        // to write. The two rows next to the rule are left out, as its blurred edge would count as
        // ink.
        if (ink.Density(above.adjusted(0, 0, 0, -2)) < 0.05) found.push_back({TBT_Text, above.intersected(within)});
      }
      break;
    case EShape::VerticalRule:
      if (Wants(types, TBT_Separator))
        found.push_back({TBT_Separator, shape.box.adjusted(-ink.Pixels(0.5), 0, ink.Pixels(0.5), 0)});
      break;
    case EShape::Other:
      break;
    }
  }
  // The words found are given one type only, so a caller that asks for both static text and
  // anchors gets static text. The barcode types below are chosen in the same way, with the anchor
  // first.
  const int textType = Wants(types, TBT_StaticText) ? int(TBT_StaticText)
                       : Wants(types, TBT_Anchor)   ? int(TBT_Anchor)
                                                    : -1;
  if (textType >= 0) {
    const int margin = ink.Pixels(0.5);
    for (const QRect& line : TextLines(WordsIn(Recognizer(), image, within, languages, shapes))) {
      const QRect rect = line.adjusted(-margin, -margin, margin, margin).intersected(within);
      if (!rect.isEmpty()) found.push_back({textType, rect});
    }
  }
  const int barcodeType = Wants(types, TBT_AnchorBarcode) ? int(TBT_AnchorBarcode)
                          : Wants(types, TBT_Barcode)     ? int(TBT_Barcode)
                                                          : -1;
  if (barcodeType >= 0) {
    const CBarcodeResult barcode = ReadBarcode(image, within, BT_All);
    if (barcode.found && !barcode.rect.isEmpty()) {
      const int margin = ink.Pixels(1.0);
      found.push_back({barcodeType, barcode.rect.adjusted(-margin, -margin, margin, margin).intersected(within)});
    }
  }
  // Blocks were added kind by kind, so they need sorting to come out in page order.
  SortReadingOrder(found);
  return found;
}

std::optional<CFoundBlock> CTemplateImageAnalyzer::FindBlockAt(const QImage& image, const QPoint& point,
                                                               const std::vector<int>& types,
                                                               const std::vector<uint16_t>& languages) {
  if (image.isNull() || !image.rect().contains(point)) return std::nullopt;
  const CInk ink(image);
  // Frames and rules are looked for on the whole page, words only on the band of lines around the point.
  std::vector<CFoundBlock> candidates;
  // Plain text blocks go with the shapes, because FindBlocks makes them from frames and rules and
  // not from words. The other group needs Tesseract or the barcode reader, hence the narrow band:
  // 177 pixels to each side of the point at 300 dpi.
  std::vector<int> shapeTypes, textTypes;
  for (int type : types)
    (type == TBT_StaticText || type == TBT_Anchor || type == TBT_Barcode || type == TBT_AnchorBarcode ? textTypes
                                                                                                      : shapeTypes)
        .push_back(type);
  if (!shapeTypes.empty()) candidates = FindBlocks(image, shapeTypes, ink.Rect(), languages);
  if (!textTypes.empty()) {
    const int band = ink.Pixels(15);
    const QRect around(0, point.y() - band, image.width(), 2 * band);
    for (const CFoundBlock& block : FindBlocks(image, textTypes, around, languages)) candidates.push_back(block);
  }
  const int tolerance = ink.Pixels(0.5);
  std::optional<CFoundBlock> best;
  for (const CFoundBlock& block : candidates) {
    if (!block.rect.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point)) continue;
    const int64_t area = int64_t(block.rect.width()) * block.rect.height();
    // The smallest block at the point wins, so a check box inside a larger block can still be
    // picked. Of two equal ones the earlier stays, which puts shapes before words. The areas are
    // 64-bit, as a large scan may overflow an int.
    if (!best || area < int64_t(best->rect.width()) * best->rect.height()) best = block;
  }
  return best;
}

// Returns the rectangle unchanged when there is neither a frame nor ink to fit it to. A frame may
// move its edges outwards; fitting to ink can only shrink it.
QRect CTemplateImageAnalyzer::FitBlock(const QImage& image, const QRect& rect, int blockType) {
  if (image.isNull()) return rect;
  const CInk ink(image);
  const int reach = ink.Pixels(2.0);
  const QRect around = rect.adjusted(-reach, -reach, reach, reach).intersected(ink.Rect());
  // A frame at the block: the block is what lies inside it (a check box is its frame).
  for (const CShape& shape : Shapes(ink, around)) {
    if (shape.kind != EShape::Frame && shape.kind != EShape::CheckBox) continue;
    if (!shape.box.contains(rect.center())) continue;
    // Keeps a small block from jumping to a frame drawn round more than itself: for one 30 pixels
    // wide, a frame of up to 60 is taken.
    if (shape.box.width() > 2 * rect.width() || shape.box.height() > 2 * rect.height()) continue;
    return blockType == TBT_Checkmark || shape.kind == EShape::CheckBox ? shape.box : shape.Inside();
  }
  // Otherwise the ink inside the block with a little paper round it.
  const QRect inside = rect.intersected(ink.Rect());
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (ink.Dark(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The right edge is still at its starting value of -1, so no ink was found and the other limits
  // mean nothing.
  if (right < 0) return rect;
  const int margin = ink.Pixels(0.5);
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin).intersected(rect);
}

// A frame round the block's centre is looked for before a rule below it, and simple text is what
// remains when neither is there.
int CTemplateImageAnalyzer::FindMarking(const QImage& image, const QRect& rect) {
  if (image.isNull()) return MT_SimpleText;
  const CInk ink(image);
  const int reach = ink.Pixels(3.0);
  const QRect around = rect.adjusted(-reach, -reach, reach, reach).intersected(ink.Rect());
  const std::vector<CShape> shapes = Shapes(ink, around);
  for (const CShape& shape : shapes) {
    if (shape.kind != EShape::Frame || !shape.box.contains(rect.center())) continue;
    // Cells: strokes across the frame's whole height inside it.
    // Away from the frame's own strokes, whose blurred edges would count as cells.
    const QRect inside = shape.Inside().adjusted(shape.stroke + 1, 1, -shape.stroke - 1, -1);
    int dividers = 0;
    bool inStroke = false;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      int dark = 0;
      for (int y = inside.top(); y <= inside.bottom(); ++y) dark += ink.Dark(x, y);
      // A divider must darken 70 percent of the column, which letters seldom do: with 60 rows
      // inside, 42 must be ink. Neighbouring dark columns count as one divider, however thick it
      // is.
      const bool stroke = dark >= 0.7 * inside.height();
      if (stroke && !inStroke) ++dividers;
      inStroke = stroke;
    }
    // Two dividers make at least three cells. A single one is not enough for a comb and leaves a
    // plain text frame.
    return dividers >= 2 ? MT_CombInFrame : MT_TextInFrame;
  }
  for (const CShape& shape : shapes) {
    if (shape.kind != EShape::HorizontalRule) continue;
    const int overlap = std::min(shape.box.right(), rect.right()) - std::max(shape.box.left(), rect.left());
    // The rule may lie up to 3 mm above or below the block's lower edge and must run under at
    // least half its width, so a short stroke or a neighbour's line does not count.
    if (std::abs(shape.box.center().y() - rect.bottom()) <= reach && overlap >= rect.width() / 2)
      return MT_UnderlinedText;
  }
  return MT_SimpleText;
}

QString CTemplateImageAnalyzer::ReadCaption(const QImage& image, const QRect& rect,
                                            const std::vector<uint16_t>& languages) {
  if (image.isNull()) return {};
  const CInk ink(image);
  // The strip is taller than the block so that the letters of a caption are not cut through when
  // read; AdjacentWords then keeps only the words level with the block.
  const int half = std::max(rect.height() / 2, ink.Pixels(3));
  const QRect left(rect.left() - ink.Pixels(100), rect.top() - half, ink.Pixels(100), rect.height() + 2 * half);
  const std::vector<CShape> shapes = Shapes(ink, left.united(rect));
  // A caption on the left is preferred: its nearest word may stand 40 mm away, and the strip of
  // 100 mm leaves room for the words before it.
  std::vector<CWord> words =
      AdjacentWords(WordsIn(Recognizer(), image, left, languages, shapes), rect, true, ink.Pixels(40));
  if (!words.empty()) return JoinWords(words);
  // Above the block: the lowest line there.
  const QRect above(rect.left() - ink.Pixels(2), rect.top() - ink.Pixels(12), rect.width() + ink.Pixels(4),
                    ink.Pixels(12));
  std::vector<CWord> all = WordsIn(Recognizer(), image, above, languages, shapes);
  if (all.empty()) return {};
  // The lowest word is the one nearest the block and stands for its line. With a height of 30
  // pixels, words whose centres are within 15 of its own belong to the line, and higher lines are
  // dropped.
  const auto lowest = std::max_element(
      all.begin(), all.end(), [](const CWord& a, const CWord& b) { return a.rect.center().y() < b.rect.center().y(); });
  const QRectF base = lowest->rect;
  std::vector<CWord> line;
  for (const CWord& word : all)
    if (std::abs(word.rect.center().y() - base.center().y()) <= base.height() / 2) line.push_back(word);
  return JoinWords(line);
}

QString CTemplateImageAnalyzer::ReadCaptionAfter(const QImage& image, const QRect& rect,
                                                 const std::vector<uint16_t>& languages) {
  if (image.isNull()) return {};
  const CInk ink(image);
  const int half = std::max(rect.height() / 2, ink.Pixels(3));
  // The nearest word may stand no more than 10 mm away, far less than on the left, since text
  // further right may well belong to the next block. Without one the caption is empty; nothing
  // above is tried.
  const QRect right(rect.right() + 1, rect.top() - half, ink.Pixels(80), rect.height() + 2 * half);
  const std::vector<CShape> shapes = Shapes(ink, right);
  return JoinWords(AdjacentWords(WordsIn(Recognizer(), image, right, languages, shapes), rect, false, ink.Pixels(10)));
}

namespace {

// A rule crosses the rectangle when it has ink on this share of the rectangle's length.
constexpr double kRuleCoverage = 0.8;

// The rules that cross the rectangle, without the frame's own sides.
std::vector<int> RulesIn(const CInk& ink, const QRect& rect, bool vertical) {
  std::vector<int> rules;
  const QRect r = rect.intersected(ink.Rect());
  if (r.isEmpty()) return rules;
  const int first = vertical ? r.left() : r.top(), last = vertical ? r.right() : r.bottom();
  const int length = vertical ? r.height() : r.width();
  const int thickest = ink.Pixels(1.5);
  auto crosses = [&](int at) {
    int dark = 0;
    for (int i = 0; i < length; ++i) dark += vertical ? ink.Dark(at, r.top() + i) : ink.Dark(r.left() + i, at);
    // Each row or column is judged alone, so the rule must run almost parallel to the rectangle:
    // one 4 pixels thick that leans by 20 over its length fills about a fifth of any column and is
    // not seen.
    return dark >= kRuleCoverage * length;
  };
  std::vector<std::pair<int, int>> runs;
  for (int at = first; at <= last; ++at) {
    if (!crosses(at)) continue;
    if (!runs.empty() && runs.back().second == at - 1)
      runs.back().second = at;
    else
      runs.emplace_back(at, at);
  }
  const int margin = ink.Pixels(1.5);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto [from, to] = runs[i];
    if (to - from + 1 > thickest) continue;
    // Only the first and the last run can be the frame's own sides, and only within 1.5 mm of the
    // edge. The rest are returned by their middle in page pixels, in rising order: a run from 200
    // to 203 gives 201.
    if (i == 0 && from - first <= margin) continue;
    if (i + 1 == runs.size() && last - to <= margin) continue;
    rules.push_back((from + to) / 2);
  }
  return rules;
}

// A closed frame at least 12 mm a side: ink all along each of its four sides.
bool IsTableFrame(const CInk& ink, const QRect& box) {
  // Classify cannot serve here: it accepts frames of at most 30 mm in height and with little ink
  // inside, while a table may be higher and is full of rules and text.
  if (ink.Mm(box.width()) < 12 || ink.Mm(box.height()) < 12) return false;
  const int side = std::max(2, ink.Pixels(0.6));
  return ink.Coverage(QRect(box.left(), box.top(), box.width(), side), true) >= 0.9 &&
         ink.Coverage(QRect(box.left(), box.bottom() - side + 1, box.width(), side), true) >= 0.9 &&
         ink.Coverage(QRect(box.left(), box.top(), side, box.height()), false) >= 0.9 &&
         ink.Coverage(QRect(box.right() - side + 1, box.top(), side, box.height()), false) >= 0.9;
}

}  // namespace

std::optional<CFoundTable> CTemplateImageAnalyzer::FindTable(const QImage& image, const QRect& area) {
  const CInk ink(image);
  std::optional<CFoundTable> best;
  // Rules that touch the frame are one piece of ink with it, so a whole grid comes back as a
  // single box.
  for (const QRect& box : ink.Components(area)) {
    // The size is compared first, which spares the scan for rules on pieces that could not replace
    // the best table so far.
    if (best && int64_t(box.width()) * box.height() <= int64_t(best->rect.width()) * best->rect.height()) continue;
    if (!IsTableFrame(ink, box)) continue;
    CFoundTable table{box, RulesIn(ink, box, true), RulesIn(ink, box, false)};
    // A frame without rules inside is a box, not a table; one rule in either direction is enough.
    if (table.columnRules.empty() && table.rowRules.empty()) continue;
    best = std::move(table);
  }
  return best;
}

std::vector<int> CTemplateImageAnalyzer::FindRules(const QImage& image, const QRect& rect, bool vertical) {
  // The rectangle is treated as a frame here too, so an outermost rule within 1.5 mm of its edge
  // is taken for its side and left out.
  return RulesIn(CInk(image), rect, vertical);
}

QString CTemplateImageAnalyzer::ReadBlockText(const QImage& image, const QRect& rect,
                                              const FormsController::CBlockTextReading& reading) {
  const QRect within = rect.intersected(image.rect());
  if (image.isNull() || within.isEmpty()) return {};
  // A barcode's value is returned as it was decoded; the joining of characters and the letter case
  // below apply to print only.
  if (reading.barcode) {
    // A set of only the types this reader cannot read finds nothing, as it would on a document.
    const uint32_t types = ReaderBarcodeTypes(reading.barcodeTypes);
    if (types == BT_None) return {};
    const CBarcodeResult result = ReadBarcode(image, within, types, ReaderBarcodeDirection(reading.barcodeOrientation));
    return result.found ? result.value : QString();
  }
  const QImage block = AnchorTextImage(image, within, reading);
  CTextRecognizer& recognizer = Recognizer();
  // The limit must be set before either way of reading, and the guard after it lifts it on every
  // exit, an exception included.
  recognizer.SetCharacterSet(AnchorTextCharacters(reading.textType, reading.textTypeSet));
  // The recogniser reads the rest of the template's text with any characters.
  const auto anyCharacters = qScopeGuard([&recognizer] { recognizer.SetCharacterSet({}); });
  QString text;
  if (reading.severalLines) {
    // Frames are not left out here: the block itself may be drawn inside one.
    std::vector<CWord> words = WordsIn(recognizer, block, block.rect(), reading.languages, {});
    // Tesseract's words are grouped into lines by height before each line is ordered from left to
    // right. The first word of a line is the measure: with its centre at 100 and a height of 30, a
    // word at 115 still joins and one at 116 starts a new line.
    std::sort(words.begin(), words.end(),
              [](const CWord& a, const CWord& b) { return a.rect.center().y() < b.rect.center().y(); });
    QStringList lines;
    std::vector<CWord> line;
    for (const CWord& word : words) {
      if (!line.empty() &&
          std::abs(word.rect.center().y() - line.front().rect.center().y()) > line.front().rect.height() / 2) {
        lines << JoinWords(line);
        line.clear();
      }
      line.push_back(word);
    }
    if (!line.empty()) lines << JoinWords(line);
    text = lines.join(' ');
  } else {
    // One line of print: Tesseract reads it as that, which a lone word or a spaced-out title needs.
    text = recognizer.Recognize(block, ETextLayout::SingleLine, reading.languages, 0).text.simplified();
  }
  if (reading.charactersApart) text = JoinCharactersStandingApart(text);
  // A setting other than capital or small leaves the letters as they were read.
  if (reading.letterCase == RC_Capital) text = text.toUpper();
  if (reading.letterCase == RC_Small) text = text.toLower();
  return text;
}

// One analyzer is shared by all who use the installed object, and its recogniser with it. Calls
// that read text must not overlap, as ReadBlockText changes the character set while it runs.
void InstallTemplateImageAnalyzer() { SetTemplateImageAnalyzer(std::make_shared<CTemplateImageAnalyzer>()); }

}  // namespace Recognition
