#pragma once
// What the recognition layer reads from a page: text with per-character confidence, barcodes and check marks.

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace Recognition {

// How a text block is laid out, which decides Tesseract's page segmentation mode.
enum class ETextLayout { SingleLine, SingleWord, Block };

// The case a field's letters are given in, whatever the print shows.
enum class ELetterCase { Auto, Small, Capital };

// What a field's data type (or its print) lets its text hold; a character read against it is uncertain.
enum class ETextContent {
  Any,
  Number,  // digits, signs, separators and currency signs
  Date,    // digits, letters (month names) and separators
  Digits,  // digits alone: index digits
};

struct CCharacter {
  QString text;          // one symbol as Tesseract reads it (usually one character)
  int position = 0;      // where it starts in CTextResult::text
  float confidence = 0;  // 0 to 100
  QRect rect;            // on the page
  bool uncertain = false;
  // It prints like another character (O/0, l/1, S/5, B/8) and neither its word's other characters nor the dictionary
  // tell which it is: the field's data type decides.
  bool lookAlike = false;
  // Other symbols the reader considered here, most likely first, with their confidence (0 to 100).
  std::vector<std::pair<QString, float>> alternatives;
};

struct CTextResult {
  // Words separated by one space, lines by '\n'.
  QString text;
  std::vector<CCharacter> characters;
  bool HasUncertainCharacters() const;
};

// A word of a page with its place, as the analysis pass reads it.
struct CWord {
  QString text;
  QRectF rect;
  float confidence = 0;
};

// Symbologies a barcode block accepts (flags).
enum EBarcodeType : uint32_t {
  BT_None = 0,
  BT_Code39 = 1u << 0,
  BT_Code93 = 1u << 1,
  BT_Code128 = 1u << 2,
  BT_Codabar = 1u << 3,
  BT_EAN8 = 1u << 4,
  BT_EAN13 = 1u << 5,
  BT_UPCA = 1u << 6,
  BT_UPCE = 1u << 7,
  BT_ITF = 1u << 8,
  BT_DataBar = 1u << 9,
  BT_DataBarExpanded = 1u << 10,
  BT_PDF417 = 1u << 11,
  BT_QRCode = 1u << 12,
  BT_DataMatrix = 1u << 13,
  BT_Aztec = 1u << 14,
  BT_MaxiCode = 1u << 15,
  BT_All = (1u << 16) - 1,
};
// The direction a barcode's bars are read in: any, or one given (bars that read from the bottom up lie turned a
// quarter to the left).
enum class EBarcodeDirection { Any, LeftToRight, DownToTop, RightToLeft, TopToDown };
// The symbology's name ("Code128", "QRCode"); empty for none or several.
QString BarcodeTypeName(uint32_t type);

struct CBarcodeResult {
  bool found = false;
  QString value;
  uint32_t type = BT_None;  // exactly one EBarcodeType when found
  QRect rect;               // on the page
};

enum class ECheckmarkState { Empty, Checked, Uncertain };

// Fill ratios of the box interior: at most `emptyAt` reads empty, at least `checkedAt` reads checked, between
// is uncertain.
struct CCheckmarkThresholds {
  double emptyAt = 0.03;
  double checkedAt = 0.08;
};

struct CCheckmarkResult {
  ECheckmarkState state = ECheckmarkState::Uncertain;
  double fillRatio = 0;
  QRect frame;  // the box's frame as found on the page; the expected box when no frame was found
  bool frameFound = false;
};

}  // namespace Recognition
