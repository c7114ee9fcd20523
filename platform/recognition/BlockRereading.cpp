// Reading chosen blocks of a document page again.

#include "BlockRereading.h"

#include "TextRecognizer.h"

#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace Recognition {

namespace {

// A text block this tall or taller is read as lines, a lower one as a single line.
constexpr double kMultiLineBlockMm = 16.0;

std::optional<CBlockRequest> RequestOf(IBlock* block, double dpi, int threshold) {
  Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
  if (!field) return std::nullopt;
  QRect rect;
  for (const Qel::CRect& r : block->GetRegion()) rect |= r.Q();
  if (rect.isEmpty()) return std::nullopt;
  CBlockRequest request;
  request.rect = rect;
  request.confidenceThreshold = threshold;
  const int type = block->GetBlockType();
  if (type == TBT_Checkmark && field->GetNodeType() == TNT_Checkmark) {
    request.kind = EBlockKind::Checkmark;
  } else if (type == TBT_Text && field->GetNodeType() == TNT_Barcode) {
    request.kind = EBlockKind::Barcode;
  } else if (type == TBT_Text) {
    request.kind = EBlockKind::Text;
    request.layout = rect.height() >= kMultiLineBlockMm / 25.4 * dpi ? ETextLayout::Block : ETextLayout::SingleLine;
  } else {
    return std::nullopt;
  }
  return request;
}

}  // namespace

CFieldReading FieldReadingOf(int64_t fieldId, const CBlockResult& result) {
  CFieldReading reading;
  reading.fieldId = fieldId;
  switch (result.kind) {
  case EBlockKind::Text:
    reading.text = result.text.text;
    // Spaces and line breaks are placed by the reader, not read: they are certain.
    reading.confidence.assign(reading.text.size(), 100);
    for (const CCharacter& c : result.text.characters)
      for (int k = 0; k < c.text.size() && c.position + k < reading.text.size(); ++k)
        reading.confidence[c.position + k] = std::clamp(int(std::lround(c.confidence)), 0, 100);
    break;
  case EBlockKind::Barcode:
    reading.text = result.barcode.found ? result.barcode.value : QString();
    reading.confidence.assign(reading.text.size(), 100);
    break;
  case EBlockKind::Checkmark:
    reading.text = result.checkmark.state == ECheckmarkState::Checked ? QStringLiteral("1") : QStringLiteral("0");
    reading.confidence = {result.checkmark.state == ECheckmarkState::Uncertain ? 0 : 100};
    break;
  }
  return reading;
}

CBlockRereader::CBlockRereader(int confidenceThreshold) : m_confidenceThreshold(confidenceThreshold) {}
CBlockRereader::~CBlockRereader() = default;

void CBlockRereader::ReadBlocks(IPage* page, const std::vector<Qel::CPtr<IBlock>>& blocks) {
  std::vector<CBlockRequest> requests;
  std::vector<int64_t> fields;
  const QImage image = page->GetImage();
  const double dpi = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 300.0;
  for (const auto& block : blocks)
    if (std::optional<CBlockRequest> request = RequestOf(block.Get(), dpi, m_confidenceThreshold)) {
      requests.push_back(*request);
      fields.push_back(block->GetTemplateNode()->GetId());
    }
  if (requests.empty()) return;
  if (!m_recognizer) m_recognizer = std::make_unique<CTextRecognizer>();
  // The regions are page pixels already.
  const std::vector<CBlockResult> results = RecognizeBlocks(image, QTransform(), requests, *m_recognizer);
  std::vector<CFieldReading> readings;
  for (size_t i = 0; i < results.size(); ++i) readings.push_back(FieldReadingOf(fields[i], results[i]));
  StorePageReading(page, readings, m_confidenceThreshold);
}

void InstallBlockRereader() { SetBlockReader(std::make_shared<CBlockRereader>()); }

}  // namespace Recognition
