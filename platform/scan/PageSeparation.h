#pragma once
// What makes an imported page a separator between documents: an empty page by the empty-page settings, or a page
// with the separator barcode.

#include "EngineImportOptions.h"

#include <QImage>
#include <functional>

namespace ScanManager {

// Whether the page is empty by the settings. Margins (in 1/1440 inch, by the page's resolution, 200 dpi when it
// has none) are left out unless they are disabled. A pixel darker than the second limit (percent of white, 50
// when not set) is ink; the page is empty while its ink stays at most the first limit (tenths of a percent of
// the area looked at, 5 when not set). A page whose margins leave nothing to look at is not empty.
bool IsEmptyPage(const QImage& page, const FormsController::IEmptyPageSettings& settings);

// The barcode kinds (Recognition::EBarcodeType flags) a separator barcode type stands for; type 0 is any kind
// read here. 0 for a kind no reader here knows (IATA, industrial and matrix 2 of 5, POSTNET, patch codes).
uint32_t SeparatorBarcodeKinds(int separatorType);

// Whether the page carries a barcode of the options' separator type (any kind for 0) with the options' value
// (any value when it is empty), read anywhere on the page and in any of the four turns. The value read is given
// when it is one.
bool IsBarcodeSeparatorPage(const QImage& page, const FormsController::IImageGroupingOptions& options,
                            QString* value = nullptr);

// The separator test of grouping options in separation mode 3 or 4; unset for the other modes. A barcode type
// no reader here knows is refused (MSG_SCN_SEPARATOR_BARCODE_NOT_SUPPORTED with the profile name given).
// Works on a copy of the options, so the result may run on any thread. A barcode separator gives its value.
std::function<bool(const QImage&, QString* barcode)> SeparatorTest(
    const FormsController::IImageGroupingOptions& options, const QString& profileName);

}  // namespace ScanManager
