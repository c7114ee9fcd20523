#pragma once
// Barcodes of a block, read with ZXing-C++.

#include "RecognitionTypes.h"

#include <QImage>

namespace Recognition {

// Reads the first barcode of one of `types` (EBarcodeType flags) in `box` (page pixels) of `page`, its bars read
// in `direction`. Nothing found is a result with found == false, not an error.
CBarcodeResult ReadBarcode(const QImage& page, const QRect& box, uint32_t types,
                           EBarcodeDirection direction = EBarcodeDirection::Any);

}  // namespace Recognition
