#pragma once
// Reading chosen blocks of a document page again after the user changed their regions on the page
// (IBatch::RereadBlocks).

#include "PageRecognition.h"

#include "EngineResults.h"
#include "FieldText.h"

#include <QLocale>
#include <optional>

#include <memory>

namespace Recognition {

class CTextRecognizer;

// The engine's block reader: reads text, barcode and check-mark blocks where they now lie on the page (their
// regions are page pixels already) and stores the fields' values. Blocks of other kinds read nothing. Runs on the
// UI thread with one recogniser made when first needed.
class CBlockRereader : public FormsController::IBlockReader {
public:
  explicit CBlockRereader(int confidenceThreshold = 60);
  ~CBlockRereader() override;
  void ReadBlocks(FormsController::IPage* page, const std::vector<Qel::CPtr<FormsController::IBlock>>& blocks) override;

private:
  int m_confidenceThreshold;
  std::unique_ptr<CTextRecognizer> m_recognizer;
};

// A text block this tall or taller (in millimetres) is read as lines, a lower one as a single line.
inline constexpr double kMultiLineBlockMm = 16.0;

// Registers a CBlockRereader as the process's block reader.
void InstallBlockRereader();

// What a field's data type lets its text hold: numbers and currencies, dates, anything else.
ETextContent TextContentOf(const FormsController::ITemplateNode* field);
// What the field's text may hold: digits alone where it is printed in index digits only, else as its data type says.
ETextContent ReadingContentOf(FormsController::ITemplateNode* field);
// The case the field's letters are given in.
ELetterCase LetterCaseOf(FormsController::ITemplateNode* field);
// The barcode types and the direction a barcode field is read with (its own settings; every type and any
// direction without them).
void SetBarcodeRequest(FormsController::ITemplateNode* field, CBlockRequest& request);
// The reader's types of a stored barcode type set: automatic detection reads every type the reader knows; the types
// the reader cannot read are left out.
uint32_t ReaderBarcodeTypes(uint32_t storedTypes);
// The reader's direction of a stored bar orientation; automatic (and anything else) reads every way.
EBarcodeDirection ReaderBarcodeDirection(int storedOrientation);

// A block's result as a field's value: text and barcodes with a confidence per character, a check mark as "1" or
// "0" (uncertain: confidence 0); a barcode that decoded nothing is kept empty and not valid.
FormsController::CFieldReading FieldReadingOf(int64_t fieldId, const CBlockResult& result);

// How a field's text reading becomes its value: its data type and the locale of its language (set on the UI thread,
// applied anywhere). Fields that hold no text have none.
struct CFieldTypeOf {
  explicit CFieldTypeOf(FormsController::ITemplateNode* field);
  // ApplyDataTypeToReading for a text block's reading; other readings stay as they are.
  void Apply(FormsController::CFieldReading& reading, const CBlockResult& result, int uncertainBelow) const;

  std::optional<FormsController::CFieldDataType> type;
  QLocale locale;
};

}  // namespace Recognition
