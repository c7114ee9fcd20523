#pragma once
// Reading a page's blocks once the page is registered to its template.

#include "RecognitionTypes.h"

#include <QImage>
#include <QStringList>
#include <QTransform>

namespace Recognition {

class CTextRecognizer;

enum class EBlockKind { Text, Barcode, Checkmark };

struct CBlockRequest {
  EBlockKind kind = EBlockKind::Text;
  QRectF rect;  // template pixels
  // Text blocks
  ETextLayout layout = ETextLayout::SingleLine;
  ETextContent content = ETextContent::Any;
  ELetterCase letterCase = ELetterCase::Auto;
  std::vector<uint16_t> languages{0x0409};
  // The field's user words, which recognition prefers.
  QStringList userWords;
  int confidenceThreshold = 60;
  // Barcode blocks: EBarcodeType flags
  uint32_t barcodeTypes = BT_All;
  // Check-mark blocks
  CCheckmarkThresholds checkmark;
};

struct CBlockResult {
  EBlockKind kind = EBlockKind::Text;
  QRect pageRect;  // where the block was read on the page
  CTextResult text;
  CBarcodeResult barcode;
  CCheckmarkResult checkmark;
};

// Reads every block of a page; `templateToPage` maps the blocks' template rectangles onto the page.
std::vector<CBlockResult> RecognizeBlocks(const QImage& page, const QTransform& templateToPage,
                                          const std::vector<CBlockRequest>& blocks, CTextRecognizer& recognizer);

}  // namespace Recognition
