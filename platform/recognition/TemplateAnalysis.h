#pragma once
// What a page template's image shows, for finding its blocks: framed fields, check boxes and rules from the
// connected components of its ink (Leptonica), printed captions from its words (Tesseract), barcodes (ZXing).

#include "EngineDetection.h"

#include <memory>

namespace Recognition {

class CTextRecognizer;

// How an anchor text is read (its block's settings, CBlockTextReading): its area cut out as grey, binarised and
// cleaned of rules and speckles when its preprocessing asks, turned by its orientation; read as one line of print
// unless its text may run over several lines; with digits alone for index digits and the magnetic fonts; characters
// standing apart joined into words; its letters in the case asked for.
QImage AnchorTextImage(const QImage& image, const QRect& area, const FormsController::CBlockTextReading& reading);
// The characters a print may give (empty: any).
QString AnchorTextCharacters(int textType, uint32_t textTypeSet);
// Single characters between spaces ("I N V O I C E") become one word; longer words stay apart.
QString JoinCharactersStandingApart(const QString& text);

// The engine's template image analyser (ITemplateImageAnalyzer). Sizes are judged in millimetres at the image's
// resolution:
// - a check box is a closed, empty, square-ish frame of 2.5 to 10 mm a side;
// - a framed field is a closed, empty frame at least 10 mm wide and 3.5 to 30 mm high; its text block lies inside it;
// - a rule is a line at least 12 mm long and at most 1.5 mm thick: a separator, or, for text fields, the line a
//   field is written on (the block above it);
// - static texts and anchors are the lines of printed words outside every frame;
// - barcodes are what ZXing reads in the area;
// - a table is a closed frame at least 12 mm a side crossed by rules (80 % of its length, at most 1.5 mm thick).
// Runs on the UI thread with one recogniser made when first needed.
class CTemplateImageAnalyzer : public FormsController::ITemplateImageAnalyzer {
public:
  CTemplateImageAnalyzer();
  ~CTemplateImageAnalyzer() override;
  std::vector<FormsController::CFoundBlock> FindBlocks(const QImage& image, const std::vector<int>& types,
                                                       const QRect& area,
                                                       const std::vector<uint16_t>& languages) override;
  std::optional<FormsController::CFoundBlock> FindBlockAt(const QImage& image, const QPoint& point,
                                                          const std::vector<int>& types,
                                                          const std::vector<uint16_t>& languages) override;
  QRect FitBlock(const QImage& image, const QRect& rect, int blockType) override;
  int FindMarking(const QImage& image, const QRect& rect) override;
  QString ReadCaption(const QImage& image, const QRect& rect, const std::vector<uint16_t>& languages) override;
  QString ReadCaptionAfter(const QImage& image, const QRect& rect, const std::vector<uint16_t>& languages) override;
  std::optional<FormsController::CFoundTable> FindTable(const QImage& image, const QRect& area) override;
  std::vector<int> FindRules(const QImage& image, const QRect& rect, bool vertical) override;
  QString ReadBlockText(const QImage& image, const QRect& rect,
                        const FormsController::CBlockTextReading& reading) override;

private:
  CTextRecognizer& Recognizer();
  std::unique_ptr<CTextRecognizer> m_recognizer;
};

// Registers a CTemplateImageAnalyzer as the process's template image analyser.
void InstallTemplateImageAnalyzer();

}  // namespace Recognition
