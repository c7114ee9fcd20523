#pragma once
// The settings of the blocks of a page template that belong to no field: separators, anchors, static texts (anchor
// texts) and anchor barcodes. Each setter is one change of the definition (one undo step); a setter refuses values
// out of range; a stored value out of range makes the definition damaged.

#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"

#include <optional>

namespace FormsController {

// The kinds of anchor marks. 6 to 9 (triangles) may be stored but are not offered for editing.
enum TAnchorType {
  AT_BlackSquare = 0,
  AT_Cross = 1,
  AT_LeftTopCorner = 2,
  AT_LeftBottomCorner = 3,
  AT_RightTopCorner = 4,
  AT_RightBottomCorner = 5,
  AT_TimingMarks = 10,
};
inline constexpr int MaxAnchorType = 10;
inline constexpr int MaxBlockLevel = 100;
// The longest text or barcode value kept with a block.
inline constexpr int MaxBlockText = 1024;

class IFreeBlockSettings : public virtual Qel::IObject {
public:
  virtual bool GetFirstOption() const = 0;
  virtual void SetFirstOption(bool on) = 0;
  // Whether the block's text (or barcode value) is checked on the page; the text and level below apply then.
  virtual bool GetTextCheck() const = 0;
  virtual void SetTextCheck(bool on) = 0;
  // TAnchorType (0 to 10), of anchors.
  virtual int GetAnchorType() const = 0;
  virtual void SetAnchorType(int type) = 0;
  // The text of a static text block, up to MaxBlockText characters.
  virtual Qel::CUnicodeString GetText() const = 0;
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  // How closely the text must match, 0 to 100; new blocks have 80.
  virtual int GetLevel() const = 0;
  virtual void SetLevel(int level) = 0;
  // The value of an anchor barcode, up to MaxBlockText characters, and its option.
  virtual Qel::CUnicodeString GetBarcodeValue() const = 0;
  virtual void SetBarcodeValue(const Qel::CUnicodeString& value) = 0;
  virtual bool GetBarcodeOption() const = 0;
  virtual void SetBarcodeOption(bool on) = 0;
  // The language a static text block is read in; none: the recognition languages of its definition. Setting one
  // on another kind of block, or one past the stored bounds of a language, is an internal error.
  virtual std::optional<CFieldLanguage> GetLanguage() const = 0;
  virtual void SetLanguage(const std::optional<CFieldLanguage>& language) = 0;
};

// The settings of a block without field of a definition; null for a field's block and foreign objects.
Qel::CPtr<IFreeBlockSettings> GetFreeBlockSettings(ITemplateBlock* block);

}  // namespace FormsController
