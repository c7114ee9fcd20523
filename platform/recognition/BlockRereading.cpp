// Reading chosen blocks of a document page again.

#include "BlockRereading.h"

#include "DocumentTree.h"
#include "EngineBarcodeSettings.h"
#include "EngineTextRecognition.h"
#include "FieldDataTypes.h"
#include "TextRecognizer.h"

#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace Recognition {

namespace {

// Turns a block into a request for the recognizer, or into nullopt when it has nothing to read: no
// field, an empty region, or a block type that matches no branch below. ReadBlocks drops such
// blocks, so they yield no result.
std::optional<CBlockRequest> RequestOf(IBlock* block, double dpi, int threshold) {
  Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
  if (!field) return std::nullopt;
  QRect rect;
  // The region may hold several rectangles; their bounding box is read, including the pixels
  // between them.
  for (const Qel::CRect& r : block->GetRegion()) rect |= r.Q();
  if (rect.isEmpty()) return std::nullopt;
  CBlockRequest request;
  request.rect = rect;
  request.confidenceThreshold = threshold;
  const int type = block->GetBlockType();
  // Both the block and its field must be check marks; a check-mark block on another kind of field
  // gets no request.
  if (type == TBT_Checkmark && field->GetNodeType() == TNT_Checkmark) {
    request.kind = EBlockKind::Checkmark;
  } else if (type == TBT_Text && field->GetNodeType() == TNT_Barcode) {
    // Barcode fields lie in text blocks, so this case has to come before the plain text one, which
    // would read the bars as characters.
    request.kind = EBlockKind::Barcode;
    SetBarcodeRequest(field.Get(), request);
  } else if (type == TBT_Text) {
    request.kind = EBlockKind::Text;
    // The height limit is in millimetres and the rectangle in pixels, so the limit is converted:
    // at 300 dpi one millimetre is about 11.8 pixels. A block exactly at the limit already counts
    // as multi-line.
    request.layout = rect.height() >= kMultiLineBlockMm / 25.4 * dpi ? ETextLayout::Block : ETextLayout::SingleLine;
    request.content = ReadingContentOf(field.Get());
    request.letterCase = LetterCaseOf(field.Get());
  } else {
    return std::nullopt;
  }
  return request;
}

}  // namespace

// The field's recognition settings come first: digits when index is its text type, or the sole
// member of its set of several. In all other cases the content follows from the field's data type.
ETextContent ReadingContentOf(ITemplateNode* field) {
  const Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(field);
  if (params) {
    const int type = params->GetTextType();
    // The set is a bit mask with one bit per text type, so equality with the index bit means no
    // other type is allowed.
    if (type == TT_Index || (type == TT_Several && params->GetTextTypeSet() == 1u << TT_Index))
      return ETextContent::Digits;
  }
  return TextContentOf(field);
}

// Maps the stored flags to the reader's own. One stored flag of a row is enough to ask for its
// kind, and check-code variants fold into the base kind: BCT_CheckCode39 | BCT_EAN13 gives
// BT_Code39 | BT_EAN13. Bits in no row are dropped, so the answer can be BT_None.
uint32_t ReaderBarcodeTypes(uint32_t stored) {
  if (stored == kAutodetectBarcodeTypes) return BT_All;
  constexpr std::pair<uint32_t, uint32_t> kinds[] = {
      {BCT_Code39 | BCT_CheckCode39 | BCT_Code39NoAsterisk, BT_Code39},
      {BCT_Interleaved25 | BCT_CheckInterleaved25, BT_ITF},
      {BCT_EAN13, BT_EAN13},
      {BCT_Code128 | BCT_UCC128, BT_Code128},
      {BCT_EAN8, BT_EAN8},
      {BCT_PDF417, BT_PDF417},
      {BCT_Codabar | BCT_CheckCodabar, BT_Codabar},
      {BCT_UPCA, BT_UPCA},
      {BCT_UPCE, BT_UPCE},
      {BCT_Code93, BT_Code93},
      {BCT_Aztec, BT_Aztec},
      {BCT_DataMatrix, BT_DataMatrix},
  };
  uint32_t types = BT_None;
  for (const auto& [ours, reader] : kinds)
    if (stored & ours) types |= reader;
  return types;
}

void SetBarcodeRequest(ITemplateNode* field, CBlockRequest& request) {
  const Qel::CPtr<IBarcodeRecognitionParams> params = GetBarcodeRecognitionParams(field);
  // Without parameters the request keeps the types and direction it was constructed with.
  if (!params) return;
  request.barcodeTypes = ReaderBarcodeTypes(params->GetBarcodeTypes());
  request.barcodeDirection = ReaderBarcodeDirection(params->GetBarcodeOrientation());
}

// A stored value outside the four named directions means that the bars may run in any direction.
EBarcodeDirection ReaderBarcodeDirection(int stored) {
  switch (stored) {
  case BO_LeftToRight:
    return EBarcodeDirection::LeftToRight;
  case BO_DownToTop:
    return EBarcodeDirection::DownToTop;
  case BO_RightToLeft:
    return EBarcodeDirection::RightToLeft;
  case BO_TopToDown:
    return EBarcodeDirection::TopToDown;
  default:
    return EBarcodeDirection::Any;
  }
}

ELetterCase LetterCaseOf(ITemplateNode* field) {
  const Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(field);
  if (!params) return ELetterCase::Auto;
  switch (params->GetCharacterCase()) {
  case RC_Small:
    return ELetterCase::Small;
  case RC_Capital:
    return ELetterCase::Capital;
  default:
    return ELetterCase::Auto;
  }
}

// Fields that are not text, number or date answer Any before their data type is looked at. A text
// field can still answer Number or Date, since the data type decides, not the node type alone;
// currency counts as a number.
ETextContent TextContentOf(const ITemplateNode* field) {
  const int node = field->GetNodeType();
  if (node != TNT_Text && node != TNT_Number && node != TNT_Date) return ETextContent::Any;
  switch (DataTypeKindOf(node, field->GetDataType())) {
  case FVT_Number:
  case FVT_Currency:
    return ETextContent::Number;
  case FVT_Date:
    return ETextContent::Date;
  default:
    return ETextContent::Any;
  }
}

// A null field, or one without data type parameters, leaves the type unset, and Apply then changes
// nothing.
CFieldTypeOf::CFieldTypeOf(ITemplateNode* field) {
  if (!field || !field->GetDataTypeParams()) return;
  type = DataTypeOf(field);
  locale = LocaleOf(field);
}

// Typing concerns text alone: barcode and check-mark readings pass through unchanged.
void CFieldTypeOf::Apply(CFieldReading& reading, const CBlockResult& result, int uncertainBelow) const {
  if (!type || result.kind != EBlockKind::Text) return;
  reading.valueType = type->kind;
  ApplyDataTypeToReading(reading, *type, locale, uncertainBelow);
}

// Recognition's alternatives as variants of the value: each uncertain symbol's own, and for a word with more than
// one uncertain symbol the word with each of them replaced by its likeliest alternative.
static std::vector<CFieldReading::CVariant> VariantsOf(const CTextResult& text) {
  std::vector<CFieldReading::CVariant> variants;
  const int end = int(text.text.size());
  for (const CCharacter& c : text.characters) {
    // Variants point into the text by position, so a character reaching past its end is left out.
    if (c.position + c.text.size() > end) continue;
    for (const auto& [symbol, confidence] : c.alternatives)
      variants.push_back(
          {c.position, int(c.position + c.text.size()), symbol, std::clamp(int(std::lround(confidence)), 0, 100)});
  }
  for (size_t first = 0; first < text.characters.size();) {
    // A word: characters up to the next space or line break placed by the reader.
    size_t last = first;
    // Characters belong to one word while each starts where the previous one ends. With positions
    // 0, 1 and 3 the first word is 0 to 1, because position 2 holds a separator that is not among
    // the characters.
    while (last + 1 < text.characters.size() &&
           text.characters[last + 1].position == text.characters[last].position + text.characters[last].text.size())
      ++last;
    const int start = text.characters[first].position;
    const int stop = int(text.characters[last].position + text.characters[last].text.size());
    // A word is only as sure as its weakest replacement; characters kept as read do not lower the
    // figure.
    int replaced = 0, confidence = 100;
    QString word;
    for (size_t i = first; i <= last; ++i) {
      const CCharacter& c = text.characters[i];
      if (!c.alternatives.empty()) {
        word += c.alternatives.front().first;
        confidence = std::min(confidence, std::clamp(int(std::lround(c.alternatives.front().second)), 0, 100));
        ++replaced;
      } else {
        word += c.text;
      }
    }
    // With one replacement the symbol's own variant already says the same. For "lO7" at position 0
    // with alternatives "1" (80) and "0" (65), the symbols give {0, 1, "1", 80} and {1, 2, "0",
    // 65}, and the word adds {0, 3, "107", 65}.
    if (replaced > 1 && stop <= end) variants.push_back({start, stop, word, confidence});
    first = last + 1;
  }
  return variants;
}

// Converts one result into a field's reading. Text fills the confidence, flags, rectangles and
// look-alike marks with one entry per QChar; barcodes and check marks leave all but the confidence
// empty, which ReadBlocks checks when it joins cells.
CFieldReading FieldReadingOf(int64_t fieldId, const CBlockResult& result) {
  CFieldReading reading;
  reading.fieldId = fieldId;
  switch (result.kind) {
  case EBlockKind::Text:
    reading.text = result.text.text;
    // Spaces and line breaks are placed by the reader, not read: they are certain.
    reading.confidence.assign(reading.text.size(), 100);
    reading.flags.assign(reading.text.size(), 0);
    reading.rects.assign(reading.text.size(), QRect());
    reading.lookAlike.assign(reading.text.size(), 0);
    for (const CCharacter& c : result.text.characters)
      for (int k = 0; k < c.text.size() && c.position + k < reading.text.size(); ++k) {
        // A character of several QChars gives each of them the same confidence, flags and
        // rectangle.
        reading.confidence[c.position + k] = std::clamp(int(std::lround(c.confidence)), 0, 100);
        if (c.uncertain) reading.flags[c.position + k] |= FormsController::CF_Uncertain;
        reading.rects[c.position + k] = c.rect;
        if (c.lookAlike) reading.lookAlike[c.position + k] = 1;
      }
    reading.variants = VariantsOf(result.text);
    break;
  case EBlockKind::Barcode:
    reading.text = result.barcode.found ? result.barcode.value : QString();
    reading.confidence.assign(reading.text.size(), 100);
    // A barcode block that decodes nothing missed its value rather than read an empty one: the empty value is kept,
    // marked not valid, so that verification shows the field.
    reading.valid = result.barcode.found;
    break;
  case EBlockKind::Checkmark:
    // An uncertain mark is stored as "0" with confidence 0, which tells it from a mark surely
    // unchecked, "0" with 100.
    reading.text = result.checkmark.state == ECheckmarkState::Checked ? QStringLiteral("1") : QStringLiteral("0");
    reading.confidence = {result.checkmark.state == ECheckmarkState::Uncertain ? 0 : 100};
    break;
  }
  return reading;
}

CBlockRereader::CBlockRereader(int confidenceThreshold) : m_confidenceThreshold(confidenceThreshold) {}
CBlockRereader::~CBlockRereader() = default;

namespace {

// The table a cell block lies in (cell, row, table); null for any other block.
IBlock* TableOfCell(IBlock* block) {
  Qel::CPtr<IBlock> row = block->GetParentBlock();
  Qel::CPtr<IBlock> table = row ? row->GetParentBlock() : nullptr;
  return table && table->GetBlockType() == TBT_Table ? table.Get() : nullptr;
}

// Every cell of the column field in the table, row by row: a column's value holds one line per row.
std::vector<Qel::CPtr<IBlock>> CellsOfColumn(IBlock* table, ITemplateNode* field) {
  std::vector<Qel::CPtr<IBlock>> cells;
  Qel::CPtr<IBlocks> rows = table->GetChildBlocks();
  for (int r = 0; rows && r < rows->GetCount(); ++r) {
    Qel::CPtr<IBlocks> row = rows->GetAt(r)->GetChildBlocks();
    for (int c = 0; row && c < row->GetCount(); ++c)
      if (row->GetAt(c)->GetTemplateNode().Get() == field) cells.push_back(row->GetAt(c));
  }
  return cells;
}

}  // namespace

// Gathers the fields of the blocks, makes one request per readable block, recognizes them in one
// call and joins the results per field before storing the page's readings together. Choosing a
// single cell therefore rereads its whole column.
void CBlockRereader::ReadBlocks(IPage* page, const std::vector<Qel::CPtr<IBlock>>& blocks) {
  // A field is read from one block, or, for a table's column, from every cell of the column.
  std::vector<std::pair<int64_t, std::vector<Qel::CPtr<IBlock>>>> fields;
  for (const auto& block : blocks) {
    Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
    if (!field) continue;
    const int64_t id = field->GetId();
    // The first block of a field decides; further cells of a column add nothing, as the whole
    // column is taken already.
    if (std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == id; })) continue;
    IBlock* table = TableOfCell(block.Get());
    fields.push_back({id, table ? CellsOfColumn(table, field.Get()) : std::vector<Qel::CPtr<IBlock>>{block}});
  }
  std::vector<CBlockRequest> requests;
  // Runs parallel to the requests: owners[i] is the index in fields that result i belongs to,
  // which relies on results coming in request order.
  std::vector<size_t> owners;
  const QImage image = page->GetImage();
  // Dots per metre become dots per inch: 11811 gives about 300, which is also assumed when the
  // image states no resolution.
  const double dpi = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 300.0;
  for (size_t f = 0; f < fields.size(); ++f)
    for (const auto& block : fields[f].second)
      if (std::optional<CBlockRequest> request = RequestOf(block.Get(), dpi, m_confidenceThreshold)) {
        requests.push_back(*request);
        owners.push_back(f);
      }
  // Leaving here stores nothing and spares making the recognizer, which is created on first need
  // and kept for later calls.
  if (requests.empty()) return;
  if (!m_recognizer) m_recognizer = std::make_unique<CTextRecognizer>();
  // The regions are page pixels already.
  const std::vector<CBlockResult> results = RecognizeBlocks(image, QTransform(), requests, *m_recognizer);
  std::vector<CFieldReading> readings;
  // Index of each field's entry in readings; -1 until its first result arrives.
  std::vector<int> readingOf(fields.size(), -1);
  for (size_t i = 0; i < results.size(); ++i) {
    const size_t f = owners[i];
    CFieldReading part = FieldReadingOf(fields[f].first, results[i]);
    // Each cell of a column is a value of the field's type.
    CFieldTypeOf(fields[f].second.front()->GetTemplateNode().Get()).Apply(part, results[i], m_confidenceThreshold);
    if (readingOf[f] < 0) {
      readingOf[f] = int(readings.size());
      readings.push_back(part);
      continue;
    }
    // The next row of a column: a line break placed here is certain.
    CFieldReading& whole = readings[size_t(readingOf[f])];
    // Taken before the text grows, with one added for the line break: after "12" the next cell
    // starts at 3, so its variant {0, 1} becomes {3, 4}.
    const int offset = int(whole.text.size()) + 1;
    whole.text += QLatin1Char('\n') + part.text;
    whole.confidence.push_back(100);
    whole.confidence.insert(whole.confidence.end(), part.confidence.begin(), part.confidence.end());
    // Parameters go with their characters, or not at all when one of the parts has none.
    if (!whole.flags.empty() && part.flags.size() == part.confidence.size()) {
      // The line break gets an entry of its own here too, which keeps these lists aligned with the
      // text.
      whole.flags.push_back(0);
      whole.flags.insert(whole.flags.end(), part.flags.begin(), part.flags.end());
      whole.rects.push_back(QRect());
      whole.rects.insert(whole.rects.end(), part.rects.begin(), part.rects.end());
    } else {
      // Once emptied they stay empty for the rest of the column, because the condition above asks
      // for flags already present.
      whole.flags.clear();
      whole.rects.clear();
    }
    for (CFieldReading::CVariant variant : part.variants) {
      variant.start += offset, variant.end += offset;
      whole.variants.push_back(std::move(variant));
    }
  }
  StorePageReading(page, readings, m_confidenceThreshold);
}

void InstallBlockRereader() { SetBlockReader(std::make_shared<CBlockRereader>()); }

}  // namespace Recognition
