// Forms drawn here, filled, shifted, turned and saved at two resolutions, read back through analysis and
// recognition with the installed Tesseract English data and ZXing.

#include "PageAnalysis.h"
#include "QelError.h"
#include "PageRecognition.h"
#include "RecognitionTestForms.h"
#include "TextRecognizer.h"

#include <QTransform>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>
#include <vector>

namespace QV_FILE_NS {

using namespace Recognition;

namespace {

struct CFilledPage {
  int filling;
  QvTest::CPlacement placement;
  bool blackAndWhite = false;
  int faxDpiY = 0;  // drawn at the placement's resolution, then pressed to this one vertically
};

// Shifted a few millimetres, turned by a degree, at 200 and 300 dpi, in grey and in black and white, and a fax
// page whose lines are further apart than its dots.
const CFilledPage kFilledPages[] = {
    {0, {300, QPointF(3.0, 2.5), 0.0}},
    {1, {300, QPointF(-2.5, 3.5), 1.0}},
    {0, {200, QPointF(2.0, -3.0), -1.0}},
    {1, {300, QPointF(-1.5, -2.0), 0.5}, true},
    {0, {204, QPointF(1.0, 2.0), 0.0}, true, 196},
};

QImage Scanned(const CFilledPage& filled, const QvTest::CFilling& filling) {
  QImage page = QvTest::DrawPage(QvTest::DeliveryNote(), &filling, filled.placement);
  if (filled.faxDpiY) {
    const int dpm = page.dotsPerMeterX();
    page = page.scaled(page.width(), page.height() * filled.faxDpiY / filled.placement.dpi, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(int(std::lround(filled.faxDpiY / 0.0254)));
  }
  return filled.blackAndWhite ? page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly)
                              : page.convertToFormat(QImage::Format_Grayscale8);
}

class FormRecognition : public testing::Test {
protected:
  static void SetUpTestSuite() {
    recognizer = new CTextRecognizer();
    templates = new std::vector<CPageFingerprint>;
    for (const QvTest::CForm* form : {&QvTest::DeliveryNote(), &QvTest::ExpenseClaim()})
      templates->push_back(MakeFingerprint(QvTest::DrawPage(*form, nullptr, {300, {}, 0}), *recognizer));
  }
  static void TearDownTestSuite() {
    delete recognizer;
    delete templates;
  }
  static std::vector<const CPageFingerprint*> Templates() {
    std::vector<const CPageFingerprint*> list;
    for (const CPageFingerprint& f : *templates) list.push_back(&f);
    return list;
  }

  static CTextRecognizer* recognizer;
  static std::vector<CPageFingerprint>* templates;
};

CTextRecognizer* FormRecognition::recognizer = nullptr;
std::vector<CPageFingerprint>* FormRecognition::templates = nullptr;

TEST_F(FormRecognition, FilledPagesAreMatchedAndRead) {
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  const std::vector<CBlockRequest> blocks = QvTest::FormBlocks(QvTest::DeliveryNote(), 300);
  const QvTest::CForm& form = QvTest::DeliveryNote();
  int characters = 0, errors = 0;
  for (const CFilledPage& filled : kFilledPages) {
    const QvTest::CFilling& filling = fillings[filled.filling];
    const QImage page = Scanned(filled, filling);
    const CPageMatch match = AnalyzePage(page, Templates(), *recognizer);
    SCOPED_TRACE(testing::Message() << filled.placement.dpi << " dpi, turned " << filled.placement.rotationDegrees
                                    << (filled.blackAndWhite ? ", black and white" : "") << " " << filled.faxDpiY);
    ASSERT_EQ(match.templateIndex, 0) << "score " << match.score;
    const std::vector<CBlockResult> results = RecognizeBlocks(page, match.templateToPage, blocks, *recognizer);
    size_t i = 0;
    for (; i < form.fields.size(); ++i) {
      const QString read = results[i].text.text;
      characters += int(filling.values[i].size());
      errors += QvTest::EditDistance(read, filling.values[i]);
      if (read != filling.values[i])
        std::cout << "read \"" << read.toStdString() << "\" for \"" << filling.values[i].toStdString() << "\"\n";
    }
    for (size_t c = 0; c < form.checkboxes.size(); ++c, ++i) {
      const ECheckmarkState expected = filling.checks[c] == QvTest::ECheckDrawing::Empty ? ECheckmarkState::Empty
                                       : filling.checks[c] == QvTest::ECheckDrawing::LightTick
                                           ? ECheckmarkState::Uncertain
                                           : ECheckmarkState::Checked;
      EXPECT_EQ(int(results[i].checkmark.state), int(expected))
          << form.checkboxes[c].label.toStdString() << " fill " << results[i].checkmark.fillRatio;
      EXPECT_TRUE(results[i].checkmark.frameFound) << form.checkboxes[c].label.toStdString();
    }
    for (size_t b = 0; b < form.barcodes.size(); ++b, ++i) {
      EXPECT_TRUE(results[i].barcode.found);
      EXPECT_EQ(results[i].barcode.value, filling.barcodes[b]);
      EXPECT_EQ(results[i].barcode.type, form.barcodes[b].type);
    }
  }
  EXPECT_GE(1.0 - double(errors) / characters, 0.98) << errors << " of " << characters << " characters wrong";
}

// A page lying exactly on its template, however its registration came out (a few hundredths of a degree of turn are
// usual), is read from its own pixels: each text block reads exactly what the recogniser alone reads in the same
// rectangle of the page, and reads it right.
TEST_F(FormRecognition, AnUnmovedPageReadsAsTheRecogniserAloneReadsIt) {
  const QvTest::CForm& form = QvTest::DeliveryNote();
  const QvTest::CFilling filling = QvTest::DeliveryNoteFillings()[0];
  const QImage page = QvTest::DrawPage(form, &filling, {300, {}, 0}).convertToFormat(QImage::Format_Grayscale8);
  std::vector<CBlockRequest> blocks = QvTest::FormBlocks(form, 300);
  blocks.resize(form.fields.size());
  // Whole pixels, so that "the same rectangle" means the same pixels.
  for (CBlockRequest& b : blocks) b.rect = QRectF(b.rect.toRect());
  const CPageMatch match = AnalyzePage(page, Templates(), *recognizer);
  ASSERT_EQ(match.templateIndex, 0);
  auto turnedAbout = [](const QPointF& centre, double degrees) {
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(degrees) *
           QTransform::fromTranslate(centre.x(), centre.y());
  };
  const QPointF middle(page.width() / 2.0, page.height() / 2.0);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const QRect rect = blocks[i].rect.toRect();
    const double halfDiagonal = std::hypot(rect.width(), rect.height()) / 2;
    // The turn that moves this block's far corner by 0.45 pixels.
    const double belowHalfPixel = 0.45 / halfDiagonal * 180 / M_PI;
    std::vector<std::pair<const char*, QTransform>> cases{
        {"as registered", match.templateToPage},
        {"unturned", QTransform()},
        {"turned below half a pixel at the far corner", turnedAbout(middle, belowHalfPixel)}};
    // A page lying on its template within a pixel and a tenth of a degree keeps its pixels, however wide the block:
    // 0.073° and 0.6 px is what such a page was once registered with, and moved the far corner of a 12 cm field by
    // a pixel, so that the field was resampled and its thin strokes blurred.
    const QTransform unmoved = turnedAbout(middle, 0.073) * QTransform::fromTranslate(0.6, -0.4);
    cases.push_back({"lying on its template within a pixel and a tenth of a degree", unmoved});
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << form.fields[i].label.toStdString() << ", " << c.first);
      const CBlockResult read = RecognizeBlocks(page, c.second, {blocks[i]}, *recognizer).front();
      const QRect landed = read.pageRect;
      if (c.second == unmoved || c.second.isIdentity()) {
        EXPECT_EQ(landed, rect);
      }
      EXPECT_LE((landed.topLeft() - rect.topLeft()).manhattanLength(), 4);
      EXPECT_EQ(landed.size(), rect.size());
      const CTextResult alone =
          recognizer->Recognize(page, landed, blocks[i].layout, blocks[i].languages, blocks[i].confidenceThreshold);
      EXPECT_EQ(read.text.text, alone.text);
      EXPECT_EQ(read.text.text, filling.values[i]);
      ASSERT_EQ(read.text.characters.size(), alone.characters.size());
      for (size_t k = 0; k < alone.characters.size(); ++k) {
        EXPECT_EQ(read.text.characters[k].rect, alone.characters[k].rect) << k;
        EXPECT_FLOAT_EQ(read.text.characters[k].confidence, alone.characters[k].confidence) << k;
      }
    }
  }
  // A block whose far corner a turn moves by more than half a pixel is cut out along the turn: the rectangle it was
  // read in is the turned block's bounding box, larger than the block. Past a tenth of a degree, or a pixel away, a
  // page no longer lies on its template.
  const QRect customer = blocks[0].rect.toRect();
  const CBlockResult turned = RecognizeBlocks(page, turnedAbout(middle, 1.0), {blocks[0]}, *recognizer).front();
  EXPECT_GT(turned.pageRect.height(), customer.height() + 10);
  const CBlockResult past = RecognizeBlocks(page, turnedAbout(middle, 0.15), {blocks[0]}, *recognizer).front();
  EXPECT_GT(past.pageRect.height(), customer.height());
  const CBlockResult away = RecognizeBlocks(page, QTransform::fromTranslate(0, 3), {blocks[0]}, *recognizer).front();
  EXPECT_EQ(away.pageRect, customer.translated(0, 3));
}

TEST_F(FormRecognition, BlankPageAndOtherFormsStayUnmatched) {
  EXPECT_FALSE(AnalyzePage(QvTest::BlankPage(300), Templates(), *recognizer).IsMatched());
  const CFilledPage& filled = kFilledPages[1];
  const QvTest::CFilling filling = QvTest::DeliveryNoteFillings()[0];
  const QImage claim = QvTest::DrawPage(QvTest::ExpenseClaim(), nullptr, filled.placement);
  // The claim is one of the templates: only without it may the claim page be unmatched.
  EXPECT_EQ(AnalyzePage(claim, Templates(), *recognizer).templateIndex, 1);
  const std::vector<const CPageFingerprint*> deliveryOnly{&(*templates)[0]};
  EXPECT_FALSE(AnalyzePage(claim, deliveryOnly, *recognizer).IsMatched());
}

}  // namespace

namespace {

void ExpectRefused(const QByteArray& bytes, const char* what) {
  try {
    CPageFingerprint::Deserialize(bytes);
    ADD_FAILURE() << what << " was read";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), QStringLiteral("ERR_RCG_BAD_FINGERPRINT")) << what;
  }
}

TEST_F(FormRecognition, StoredFingerprintMatchesAsTheOriginalAndDamagedOnesAreRefused) {
  const CPageFingerprint& original = (*templates)[0];
  const QByteArray bytes = original.Serialize();
  const CPageFingerprint restored = CPageFingerprint::Deserialize(bytes);
  EXPECT_EQ(restored.Serialize(), bytes);
  ASSERT_EQ(restored.anchors.size(), original.anchors.size());
  const QvTest::CFilling filling = QvTest::DeliveryNoteFillings()[1];
  const QImage page = QvTest::DrawPage(QvTest::DeliveryNote(), &filling, kFilledPages[1].placement);
  const CPageMatch match = AnalyzePage(page, {&(*templates)[1], &restored}, *recognizer);
  EXPECT_EQ(match.templateIndex, 1);
  // The check box "Express delivery" lands within a millimetre of where it was drawn.
  const QRectF box = QvTest::FormBlocks(QvTest::DeliveryNote(), 300)[7].rect;
  QTransform drawn;
  const double mm = 300 / 25.4;
  drawn.translate(kFilledPages[1].placement.shiftMm.x() * mm, kFilledPages[1].placement.shiftMm.y() * mm);
  drawn.translate(105 * mm, 148.5 * mm)
      .rotate(kFilledPages[1].placement.rotationDegrees)
      .translate(-105 * mm, -148.5 * mm);
  EXPECT_LE(QLineF(match.MapRect(box).center(), drawn.map(box.center())).length(), mm);

  ExpectRefused(QByteArray(), "nothing");
  ExpectRefused(bytes.left(bytes.size() - 1), "a cut-off fingerprint");
  ExpectRefused(bytes.left(30), "a fingerprint cut off in its words");
  ExpectRefused(bytes + QByteArray(1, '\0'), "a fingerprint with something after it");
  QByteArray foreign = bytes;
  foreign[0] = 'X';
  ExpectRefused(foreign, "a foreign file");
  QByteArray newer = bytes;
  newer[5] = 2;
  ExpectRefused(newer, "a later version");
  QByteArray endless = bytes;
  // The first word's length follows the count.
  endless[26] = char(0x7f);
  ExpectRefused(endless, "a word longer than the fingerprint");
  QByteArray countless = bytes;
  // The anchor count follows magic, version, resolution and size.
  countless[22] = char(0x7f);
  ExpectRefused(countless, "an impossible number of words");
}

TEST_F(FormRecognition, TemplateWithoutWordsIsRefused) {
  try {
    MakeFingerprint(QvTest::BlankPage(200), *recognizer);
    ADD_FAILURE() << "a blank template was accepted";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), QStringLiteral("ERR_RCG_TEMPLATE_WITHOUT_WORDS"));
  }
}

}  // namespace

}  // namespace QV_FILE_NS
