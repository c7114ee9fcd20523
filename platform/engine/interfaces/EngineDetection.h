#pragma once
// Finding blocks on a page template's image: at a point, inside a region, a whole check-box group; and what a
// block's image says about it (a name from its caption, the marking of its characters, its region fitted to the
// print). The engine does not read images itself: the recognition layer registers its analyser with the process
// (SetTemplateImageAnalyzer); without one these operations are refused.
//
// Every operation that changes the definition is one step on its undo stack; the new blocks reach the page's block
// collection, and its sinks, while the call runs.

#include "EngineBarcodeSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionTables.h"

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

namespace FormsController {

// How the characters of a text field are laid out on the form.
enum TMarkingType {
  MT_SimpleText = 0,
  MT_UnderlinedText = 1,
  MT_TextInFrame = 2,
  MT_GreyBoxes = 10,
  MT_CharBoxSeries = 11,
  MT_SimpleComb = 12,
  MT_CombInFrame = 13,
  MT_PartitionedFrame = 14,
};
int GetTextMarking(ITemplateNode* field);
// One step on the definition's undo stack; a value outside TMarkingType is an internal error.
void SetTextMarking(ITemplateNode* field, int marking);

// What the analysis of a page image finds: a block kind (TTemplateBlockType) and its rectangle in image pixels.
struct CFoundBlock {
  int blockType = 0;
  QRect rect;
  bool operator==(const CFoundBlock&) const = default;
};

// A ruled table found on a page image: its outer frame and the positions of the inner rules that run across it,
// ascending (x for the column borders, y for the row borders).
struct CFoundTable {
  QRect rect;
  std::vector<int> columnRules;
  std::vector<int> rowRules;
};

// How a block's own text is read: its words in the languages, or (barcode) the barcode of the stored type set
// (EngineBarcodeSettings.h) with its bars running in the stored orientation.
struct CBlockTextReading {
  bool barcode = false;
  uint32_t barcodeTypes = kAutodetectBarcodeTypes;
  int barcodeOrientation = BO_Auto;
  std::vector<uint16_t> languages;
  // A text's print and reading settings, as its block keeps them (EngineTextRecognition.h, EngineFieldSettings.h):
  // the text type (with the set of types for several), characters standing apart, text over several lines, the
  // letter case, the text orientation, the preprocessing amount (0 off, -1 automatic) with its two options
  // (speckles, lines).
  int textType = 0;
  uint32_t textTypeSet = 0;
  bool charactersApart = false;
  bool severalLines = false;
  int letterCase = 0;
  int orientation = 0;
  int preprocessAmount = 0;
  bool removeSpeckles = false;
  bool removeLines = false;
};

// The image analysis behind the operations below. Languages are Windows language identifiers.
class ITemplateImageAnalyzer {
public:
  virtual ~ITemplateImageAnalyzer() = default;
  // The blocks of the kinds asked for that lie inside the area, top to bottom, left to right.
  virtual std::vector<CFoundBlock> FindBlocks(const QImage& image, const std::vector<int>& types, const QRect& area,
                                              const std::vector<uint16_t>& languages) = 0;
  // The smallest block of the kinds asked for under the point; none when nothing printed is there.
  virtual std::optional<CFoundBlock> FindBlockAt(const QImage& image, const QPoint& point,
                                                 const std::vector<int>& types,
                                                 const std::vector<uint16_t>& languages) = 0;
  // The rectangle fitted to what is printed at it: inside the frame around it, else around its ink; the rectangle
  // itself when nothing is there.
  virtual QRect FitBlock(const QImage& image, const QRect& rect, int blockType) = 0;
  // The marking (TMarkingType) of a text block's rectangle.
  virtual int FindMarking(const QImage& image, const QRect& rect) = 0;
  // The caption printed next to a rectangle: on its line to the left, else just above it; empty without one.
  virtual QString ReadCaption(const QImage& image, const QRect& rect, const std::vector<uint16_t>& languages) = 0;
  // The caption printed on a rectangle's line right of it, as beside a check box; empty without one.
  virtual QString ReadCaptionAfter(const QImage& image, const QRect& rect, const std::vector<uint16_t>& languages) = 0;
  // The largest ruled table (a closed frame divided by rules) inside the area; none without one.
  virtual std::optional<CFoundTable> FindTable(const QImage& image, const QRect& area) = 0;
  // The inner rules that cross the rectangle from side to side: vertical ones (their x) or horizontal ones (their
  // y), ascending; the rectangle's own frame is not counted.
  virtual std::vector<int> FindRules(const QImage& image, const QRect& rect, bool vertical) = 0;
  // What is printed in the rectangle: its words line by line, or (barcode) the value of the barcode there; empty
  // when nothing is read.
  virtual QString ReadBlockText(const QImage& image, const QRect& rect, const CBlockTextReading& reading) = 0;
};
// Replaces the process's analyser (null: none). UI thread only.
void SetTemplateImageAnalyzer(std::shared_ptr<ITemplateImageAnalyzer> analyzer);

// The analysis operations of one page template. Block kinds asked for that are none of 0 to 5 and 11 are left out.
class IPageTemplateAnalysis : public virtual Qel::IObject {
public:
  // Creates the block found under the point (image pixels), unless a block of the page already covers it.
  virtual void DetectBlockAtPoint(const Qel::CPoint& point, const Qel::CArray<int>& types) = 0;
  // Creates the blocks found inside the region that no block of the page covers yet.
  virtual void DetectBlocks(const Qel::CArray<int>& types, const Qel::CArray<Qel::CRect>& region) = 0;
  // Creates a check-box group field around the check boxes found in the region, with a check box field each. The
  // text names the group (empty: a name of the engine's); with captions, each check box is named after the caption
  // printed beside it where that makes a free, valid name. Nothing is created without a check box.
  virtual void DetectCheckmarkGroup(const Qel::CUnicodeString& text, bool captions,
                                    const Qel::CArray<Qel::CRect>& region) = 0;
  // The caption printed next to the block, as a field name would be written: without a closing colon.
  virtual Qel::CUnicodeString SuggestFieldName(ITemplateBlock* block) = 0;
  // Sets the marking of the text block's field from the image.
  virtual void DetectMarking(ITemplateBlock* block) = 0;
  // Fits each rectangle of the block's region to what is printed there.
  virtual void AdjustBlockRegion(ITemplateBlock* block) = 0;
  // Creates a table field whose block is the largest ruled table found in the region (unless a table of the page
  // already overlaps it), with a splitter at each of its inner rules.
  virtual void DetectTable(const Qel::CArray<Qel::CRect>& region) = 0;
  // Adds a splitter of the table block (type 8) at each rule of the image that crosses it where it has none yet:
  // vertical splitters at the column borders, horizontal ones at the row borders.
  virtual void DetectVerticalSplitters(ITemplateBlock* table) = 0;
  virtual void DetectHorizontalSplitters(ITemplateBlock* table) = 0;
  // The text printed in a static text block's region of the page image (read in the block's own language, else in
  // the definition's), or the value of the barcode in an anchor barcode's (of its own types, its bars in its own
  // direction); refused (ERR_EN_BLOCK_TEXT_NOT_READ) when the page has no image or nothing is read there.
  virtual Qel::CUnicodeString ReadBlockText(ITemplateBlock* block) = 0;
};
// The analysis of a page template of the definition model; anything else is an internal error.
Qel::CPtr<IPageTemplateAnalysis> PageTemplateAnalysis(IPageTemplate* page);

}  // namespace FormsController
