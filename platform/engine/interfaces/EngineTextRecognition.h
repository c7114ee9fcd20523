#pragma once
// How the characters of a field holding text are read: the kind of print (one type, handprint, or a set of types
// with an optional pattern file), how the characters are marked on the form and in how many cells, two yes/no
// options and the case of the letters. The settings live with the field: every setter is one step of the
// definition's undo, a copy of the definition carries them, and a value a setter would refuse makes a stored
// definition damaged.

#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"

#include <cstdint>

namespace FormsController {

enum TTextType {
  TT_Normal = 0,
  TT_Typewriter = 1,
  TT_Matrix = 2,
  TT_Index = 3,
  TT_Handprint = 4,
  TT_OcrA = 5,
  TT_OcrB = 6,
  TT_MicrE13B = 7,
  TT_MicrCmc7 = 8,
  // The types whose bits (bit n for type n) are set in the field's type set.
  TT_Several = 9,
};
// The bits a type set may hold: types 0 to 8.
inline constexpr uint32_t kTextTypeSetBits = 0x1ff;

enum TRecognitionCase {
  RC_Auto = 0,
  RC_Small = 1,
  RC_Capital = 2,
};

inline constexpr int kMaxCellCount = 100;
// The longest pattern file path kept.
inline constexpr int kMaxPatternFilePath = 4096;

class ITextRecognitionParams : public virtual Qel::IObject {
public:
  // TTextType; a value outside it is an internal error.
  virtual int GetTextType() const = 0;
  virtual void SetTextType(int type) = 0;
  // Bits outside kTextTypeSetBits are an internal error.
  virtual uint32_t GetTextTypeSet() const = 0;
  virtual void SetTextTypeSet(uint32_t types) = 0;
  // As given; empty: none. A longer path than kMaxPatternFilePath is an internal error.
  virtual Qel::CUnicodeString GetUserPatternFile() const = 0;
  virtual void SetUserPatternFile(const Qel::CUnicodeString& path) = 0;
  // TMarkingType (EngineDetection.h); a value outside it is an internal error.
  virtual int GetMarkingType() const = 0;
  virtual void SetMarkingType(int marking) = 0;
  // 0 (none given) to kMaxCellCount.
  virtual int GetCellCount() const = 0;
  virtual void SetCellCount(int count) = 0;
  virtual bool GetTextOption1() const = 0;
  virtual void SetTextOption1(bool on) = 0;
  virtual bool GetTextOption2() const = 0;
  virtual void SetTextOption2(bool on) = 0;
  // TRecognitionCase.
  virtual int GetCharacterCase() const = 0;
  virtual void SetCharacterCase(int letterCase) = 0;
  // A copy of the image preprocessing; changing it changes nothing until it is set back (one change).
  virtual Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const = 0;
  virtual void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) = 0;
  // THighlightMode (EngineFieldSettings.h).
  virtual int GetHighlightMode() const = 0;
  virtual void SetHighlightMode(int mode) = 0;
};

// Those of a text, number or date field of a definition; null for every other node. An instance of a repeating
// field answers its field's.
Qel::CPtr<ITextRecognitionParams> GetTextRecognitionParams(ITemplateNode* node);
// Those of an anchor text (a static text block without field), kept with the block; null for every other block. An
// anchor is plain text on the page: its marking is simple text, it has no cells and highlights nothing (setting
// anything else is an internal error).
Qel::CPtr<ITextRecognitionParams> GetBlockTextRecognitionParams(ITemplateBlock* block);

}  // namespace FormsController
