// The barcode type list of the barcode pages and the rules over it.

#include "EngineBarcodeSettings.h"

#include "QelError.h"

namespace FormsController {

namespace {

// flags is one type's value, except in row 0, which holds the whole autodetect set, and in the
// last row, which holds 0. key is a string literal, so the pointer BarcodeTypeMessageKey hands out
// stays valid.
struct CBarcodeTypeRow {
  uint32_t flags;
  const char* key;
};

// In the order the type list offers them; row 23 (a set of its own) has no fixed flags.
constexpr CBarcodeTypeRow kBarcodeTypeRows[kBarcodeTypeRowCount] = {
    {kAutodetectBarcodeTypes, "MSG_SH_AUTODETECT"},
    {BCT_Codabar, "MSG_SH_CODABAR"},
    {BCT_CheckCodabar, "MSG_SH_CHECK_CODABAR"},
    {BCT_Code39, "MSG_SH_CODE39"},
    {BCT_Code39NoAsterisk, "MSG_SH_CODE39_WITHOUT_ASTERISK"},
    {BCT_CheckCode39, "MSG_SH_CHECK_CODE39"},
    {BCT_Code93, "MSG_SH_CODE93"},
    {BCT_Code128, "MSG_SH_CODE128"},
    {BCT_EAN8, "MSG_SH_EAN8"},
    {BCT_EAN13, "MSG_SH_EAN13"},
    {BCT_IATA25, "MSG_SH_IATA25"},
    {BCT_Interleaved25, "MSG_SH_INTERLEAVED25"},
    {BCT_CheckInterleaved25, "MSG_SH_CHECK_INTERLEAVED25"},
    {BCT_PDF417, "MSG_SH_PDF417"},
    {BCT_UCC128, "MSG_SH_UCC128"},
    {BCT_UPCA, "MSG_SH_UPCA"},
    {BCT_UPCE, "MSG_SH_UPCE"},
    {BCT_Industrial25, "MSG_SH_INDUSTRIAL25"},
    {BCT_Matrix25, "MSG_SH_MATRIX25"},
    {BCT_Postnet, "MSG_SH_POSTNET"},
    {BCT_Patch, "MSG_SH_PATCH"},
    {BCT_Aztec, "MSG_SH_AZTEC"},
    {BCT_DataMatrix, "MSG_SH_DATAMATRIX"},
    {0, "MSG_SH_ADVANCED_BARCODES"},
};

// Starts at row 1 so that the autodetect set never passes for a single type. The value must be in
// the table: no return follows the internal error.
int RowOf(uint32_t single) {
  for (int i = 1; i < kCustomBarcodeTypeIndex; ++i)
    if (kBarcodeTypeRows[i].flags == single) return i;
  Qel::GenerateInternalError();
}

}  // namespace

// Refuses the last row, whose 0 is no set to read with; BarcodeTypeMessageKey takes it, since it
// has a label to show.
uint32_t BarcodeTypeFlags(int index) {
  if (index < 0 || index >= kCustomBarcodeTypeIndex) Qel::GenerateInternalError();
  return kBarcodeTypeRows[index].flags;
}

const char* BarcodeTypeMessageKey(int index) {
  if (index < 0 || index >= kBarcodeTypeRowCount) Qel::GenerateInternalError();
  return kBarcodeTypeRows[index].key;
}

// Compares the whole set, not single bits: BCT_EAN8 gives 8, and a set that equals no row gives
// 23.
int FindBarcodeTypeIndex(uint32_t types) {
  for (int i = 0; i < kCustomBarcodeTypeIndex; ++i)
    if (kBarcodeTypeRows[i].flags == types) return i;
  return kCustomBarcodeTypeIndex;
}

uint32_t GetAutodetectBarcodeTypes() {
  uint32_t types = 0;
  for (int i = 1; i < kCustomBarcodeTypeIndex; ++i)
    if (kBarcodeTypeRows[i].flags & kAutodetectBarcodeTypes) types |= kBarcodeTypeRows[i].flags;
  return types;
}

// Pairs are tried in this order and the first one found is returned: with both Code39 and both
// Codabar types set the answer is rows 3 and 5, and the Codabar pair shows only once that one is
// resolved.
std::optional<CBarcodeTypePair> FindIndistinguishableBarcodeTypes(uint32_t types) {
  constexpr uint32_t pairs[][2] = {{BCT_Code39, BCT_CheckCode39},
                                   {BCT_Codabar, BCT_CheckCodabar},
                                   {BCT_EAN13, BCT_UPCA},
                                   {BCT_Interleaved25, BCT_CheckInterleaved25}};
  for (const auto& pair : pairs)
    if ((types & pair[0]) && (types & pair[1])) return CBarcodeTypePair{RowOf(pair[0]), RowOf(pair[1])};
  return std::nullopt;
}

// Compares with each constant rather than a range, so a number between two of them is refused.
bool IsBarcodeOrientation(int orientation) {
  return orientation == BO_LeftToRight || orientation == BO_DownToTop || orientation == BO_RightToLeft ||
         orientation == BO_TopToDown || orientation == BO_Auto;
}

}  // namespace FormsController
