#pragma once
// How the barcodes of a barcode field are read: which barcode types are looked for (one type, the automatic set or
// a set of the single types), in which direction the bars run, and the image preprocessing before reading.
//
// The settings live with the field: every setter is one step of the definition's undo, a copy of the definition
// carries them, and a stored value a setter would refuse makes the definition damaged.

#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"

#include <cstdint>
#include <optional>

namespace FormsController {

// The single barcode types, one bit each.
enum TBarcodeTypeBits : uint32_t {
  BCT_Code39 = 0x1,
  BCT_CheckCode39 = 0x2,
  BCT_Interleaved25 = 0x4,
  BCT_CheckInterleaved25 = 0x8,
  BCT_EAN13 = 0x10,
  BCT_Code128 = 0x20,
  BCT_EAN8 = 0x40,
  BCT_PDF417 = 0x80,
  BCT_Codabar = 0x100,
  BCT_CheckCodabar = 0x200,
  BCT_UPCA = 0x400,
  BCT_UPCE = 0x800,
  BCT_Industrial25 = 0x1000,
  BCT_IATA25 = 0x2000,
  BCT_Matrix25 = 0x4000,
  BCT_Code93 = 0x8000,
  BCT_Postnet = 0x10000,
  BCT_UCC128 = 0x20000,
  BCT_Patch = 0x40000,
  BCT_Code39NoAsterisk = 0x80000,
  BCT_Aztec = 0x100000,
  BCT_DataMatrix = 0x200000,
};

// Every single type's bit.
inline constexpr uint32_t kSingleBarcodeTypes = 0x3FFFFF;
// The set of automatic detection as stored: every bit but the check-digit variants, UPC-A, Code 39 without asterisk
// and bit 29.
inline constexpr uint32_t kAutodetectBarcodeTypes = 0xDFF7F9F5;
// The types this reader cannot read; a field looking only for these never finds a barcode.
inline constexpr uint32_t kUnreadableBarcodeTypes =
    BCT_Industrial25 | BCT_IATA25 | BCT_Matrix25 | BCT_Postnet | BCT_Patch;

// The rows of the type list: 0 automatic, 1 to 22 one type each, 23 a set of its own.
inline constexpr int kBarcodeTypeRowCount = 24;
inline constexpr int kCustomBarcodeTypeIndex = 23;

// The flag set of a row 0 to 22; another index is an internal error.
uint32_t BarcodeTypeFlags(int index);
// The text key of a row 0 to 23; another index is an internal error.
const char* BarcodeTypeMessageKey(int index);
// The row whose flag set equals `types` exactly; 23 when none does.
int FindBarcodeTypeIndex(uint32_t types);
// The single types of the automatic set (0x37F9F5).
uint32_t GetAutodetectBarcodeTypes();

// Two types a reader cannot tell apart when both are looked for (the second reads every barcode of the first).
struct CBarcodeTypePair {
  int first;   // row of the plain type
  int second;  // row of its variant
};
// The first such pair the set holds, in the order Code 39, Codabar, EAN-13 / UPC-A, Interleaved 2 of 5.
std::optional<CBarcodeTypePair> FindIndistinguishableBarcodeTypes(uint32_t types);

// The direction the bars are read in.
enum TBarcodeOrientation {
  BO_LeftToRight = 1,
  BO_DownToTop = 2,
  BO_RightToLeft = 4,
  BO_TopToDown = 8,
  BO_Auto = 15,
};
bool IsBarcodeOrientation(int orientation);

class IBarcodeRecognitionParams : public virtual Qel::IObject {
public:
  // A row's flag set or a non-empty set of single types; anything else is an internal error.
  virtual uint32_t GetBarcodeTypes() const = 0;
  virtual void SetBarcodeTypes(uint32_t types) = 0;
  // TBarcodeOrientation; another value is an internal error.
  virtual int GetBarcodeOrientation() const = 0;
  virtual void SetBarcodeOrientation(int orientation) = 0;
  // A copy of the image preprocessing; changing it changes nothing until it is set back (one change).
  virtual Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const = 0;
  virtual void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) = 0;
};

// Those of a barcode field of a definition; null for every other node. An instance of a repeating field answers
// its field's.
Qel::CPtr<IBarcodeRecognitionParams> GetBarcodeRecognitionParams(ITemplateNode* node);
// Those of an anchor barcode (a barcode block without field); null for every other block.
Qel::CPtr<IBarcodeRecognitionParams> GetBlockBarcodeRecognitionParams(ITemplateBlock* block);

}  // namespace FormsController
