// Whether the confidence of what recognition reads can be trusted: invoice pages with known values, drawn clean at
// 300 dpi, saved as JPEG, turned by up to a degree, sprinkled with specks, printed with letters spaced so wide that a
// reader sees blanks inside values, so narrow that they touch, and with names whose letters carry diacritics, are
// matched and read as the batch reads them (each field's data type applied). Every value is compared with what was
// printed: a misread value should be flagged (some character uncertain) and a right one should not; the characters
// are counted the same way. Plain Tesseract reads the same fields for comparison.

#include "BenchReport.h"
#include "BlockRereading.h"
#include "EngineResults.h"
#include "FieldText.h"
#include "Languages.h"
#include "PageAnalysis.h"
#include "RecognitionTestForms.h"
#include "TextRecognizer.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <omp.h>
#include <algorithm>
#include <tesseract/baseapi.h>

using namespace Recognition;
using namespace FormsController;

namespace {

const QvTest::CForm& Invoice() {
  using L = ETextLayout;
  static const QvTest::CForm form{QStringLiteral("INVOICE"),
                                  {{QStringLiteral("Customer"), QRectF(65, 50, 120, 11), L::SingleLine},
                                   {QStringLiteral("Town"), QRectF(65, 66, 120, 11), L::SingleLine},
                                   {QStringLiteral("Invoice number"), QRectF(65, 82, 60, 11), L::SingleLine},
                                   {QStringLiteral("Order reference"), QRectF(65, 98, 60, 11), L::SingleLine},
                                   {QStringLiteral("Invoice date"), QRectF(65, 114, 60, 11), L::SingleLine},
                                   {QStringLiteral("Quantity"), QRectF(65, 130, 60, 11), L::SingleLine},
                                   {QStringLiteral("Amount due"), QRectF(65, 146, 60, 11), L::SingleLine}},
                                  {},
                                  {}};
  return form;
}

// The data type of each field, in the form's order.
std::vector<CFieldDataType> InvoiceTypes() {
  CFieldDataType text = CFieldDataType::Defaults(FVT_Text);
  CFieldDataType invoice = text;
  invoice.text.expression = QStringLiteral("INV-[0-9]{4}");
  CFieldDataType order = text;
  order.text.expression = QStringLiteral("[A-Z]{2}[0-9]{6}");
  CFieldDataType date = CFieldDataType::Defaults(FVT_Date);
  date.date.formats = {{DTF_Day | DTF_Month | DTF_Year | DTF_FourDigitYear, 0, u'.', u':', 0, 0, 0}};
  CFieldDataType quantity = CFieldDataType::Defaults(FVT_Number);
  quantity.number.integer = true;
  return {text, text, invoice, order, date, quantity, CFieldDataType::Defaults(FVT_Currency)};
}

// Values as an invoice carries them, different on every page; with `diacritics` the customers and towns are written
// with letters an English reader has no data for.
QvTest::CFilling InvoiceFilling(QRandomGenerator& random, bool diacritics = false) {
  static const char* const plainNames[] = {"Margaret Holloway", "Tobias Wainwright", "Olivia Stanbridge",
                                           "Bartholomew Ellis", "Sophie Lindqvist",  "Oscar Bellingham",
                                           "Isabel Okonkwo",    "Liam O'Sullivan",   "Beatrice Solberg"};
  static const char* const plainTowns[] = {"Bristol",   "Plymouth", "Oldham", "Sheffield", "Basingstoke",
                                           "Lowestoft", "Slough",   "Bolton", "Ilkley"};
  static const char* const accentNames[] = {"Søren Ødegård", "José Núñez",       "Zoë Brontë",
                                            "Łukasz Wójcik", "Renée Dufrêne",    "Jürgen Großmann",
                                            "Ängel Åkesson", "François Lefèvre", "Dvořák Čapek"};
  static const char* const accentTowns[] = {"Zürich",   "Malmö", "Besançon", "Kraków", "Århus",
                                            "Göteborg", "Nîmes", "Plzeň",    "Cádiz"};
  const char* const* names = diacritics ? accentNames : plainNames;
  const char* const* towns = diacritics ? accentTowns : plainTowns;
  const auto digits = [&](int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += QChar('0' + random.bounded(10));
    return s;
  };
  const auto letters = [&](int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += QChar('A' + random.bounded(26));
    return s;
  };
  const QDate date = QDate(2026, 1, 1).addDays(random.bounded(365));
  const int amount = random.bounded(1, 2000000);
  return {
      {QString::fromUtf8(names[random.bounded(int(std::size(plainNames)))]),
       QString::fromUtf8(towns[random.bounded(int(std::size(plainTowns)))]), "INV-" + digits(4), letters(2) + digits(6),
       date.toString(QStringLiteral("dd.MM.yyyy")), QString::number(random.bounded(1, 5000)),
       QString::number(amount / 100) + "." + QString::number(amount % 100).rightJustified(2, u'0')},
      {},
      {}};
}

enum class EVariant { Clean, Jpeg, Turned, Specks, Spaced, Touching, Diacritics };
const char* const kVariantNames[] = {"clean", "jpeg", "turned", "specks", "spaced", "touching", "diacritics"};
constexpr int kVariants = int(std::size(kVariantNames));

QImage PageOf(const QvTest::CFilling& filling, EVariant variant, QRandomGenerator& random) {
  QvTest::CPlacement placement{300, {}, 0};
  const auto between = [&](double low, double high) { return low + random.generateDouble() * (high - low); };
  if (variant == EVariant::Turned)
    placement = {300, QPointF(between(-2, 2), between(-2, 2)), (random.bounded(2) ? 1 : -1) * between(0.3, 1.0)};
  if (variant == EVariant::Spaced) placement.valueLetterSpacing = between(135, 160);
  if (variant == EVariant::Touching) placement.valueLetterSpacing = between(80, 88);
  QImage page = QvTest::DrawPage(Invoice(), &filling, placement).convertToFormat(QImage::Format_Grayscale8);
  if (variant == EVariant::Jpeg) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 75);
    QImage decoded = QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_Grayscale8);
    decoded.setDotsPerMeterX(page.dotsPerMeterX());
    decoded.setDotsPerMeterY(page.dotsPerMeterY());
    page = decoded;
  }
  if (variant == EVariant::Specks) {
    // Dust of one to three pixels, as a scanner's glass leaves it, also inside the fields.
    QPainter p(&page);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < 3000; ++i) {
      const double size = between(1, 3);
      p.drawEllipse(QRectF(between(0, page.width()), between(0, page.height()), size, size));
    }
  }
  return page;
}

// Per character of `read`: whether it is wrong against `truth` (a character put in place of another or in addition),
// by the alignment of least edits; `missed` counts characters of the truth left out, each with whether a
// neighbouring read character is flagged.
struct CAlignment {
  std::vector<bool> wrong;
  std::vector<int> missedAfter;  // read positions (-1: before the first) after which a character was left out
};

CAlignment Align(const QString& read, const QString& truth) {
  const int n = int(read.size()), m = int(truth.size());
  std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
  for (int i = 0; i <= n; ++i) d[size_t(i)][0] = i;
  for (int j = 0; j <= m; ++j) d[0][size_t(j)] = j;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= m; ++j)
      d[size_t(i)][size_t(j)] = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                          d[size_t(i - 1)][size_t(j - 1)] + (read[i - 1] == truth[j - 1] ? 0 : 1)});
  CAlignment a;
  a.wrong.assign(size_t(n), false);
  int i = n, j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 &&
        d[size_t(i)][size_t(j)] == d[size_t(i - 1)][size_t(j - 1)] + (read[i - 1] == truth[j - 1] ? 0 : 1)) {
      a.wrong[size_t(i - 1)] = read[i - 1] != truth[j - 1];
      --i, --j;
    } else if (i > 0 && d[size_t(i)][size_t(j)] == d[size_t(i - 1)][size_t(j)] + 1) {
      a.wrong[size_t(i - 1)] = true;
      --i;
    } else {
      a.missedAfter.push_back(i - 1);
      --j;
    }
  }
  return a;
}

struct CTally {
  int characters = 0;               // printed
  int errors = 0;                   // edits from what was printed to what was read
  int plainErrors = 0;              // the same for plain Tesseract
  int wrong = 0, wrongFlagged = 0;  // characters
  int right = 0, rightFlagged = 0;
  int wrongValues = 0, wrongValuesFlagged = 0;  // values read otherwise than printed, and those of them flagged
  int rightValues = 0, rightValuesFlagged = 0;
};

void Count(const CFieldReading& reading, const QString& truth, const QString& plain, CTally& t) {
  t.characters += int(truth.size());
  t.errors += QvTest::EditDistance(reading.text, truth);
  const bool valueFlagged =
      std::any_of(reading.flags.begin(), reading.flags.end(), [](uint32_t f) { return (f & CF_Uncertain) != 0; });
  if (reading.text != truth)
    ++t.wrongValues, t.wrongValuesFlagged += valueFlagged;
  else
    ++t.rightValues, t.rightValuesFlagged += valueFlagged;
  t.plainErrors += QvTest::EditDistance(plain, truth);
  const CAlignment a = Align(reading.text, truth);
  const auto flagged = [&](int i) {
    return i >= 0 && size_t(i) < reading.flags.size() && (reading.flags[size_t(i)] & CF_Uncertain);
  };
  for (int i = 0; i < reading.text.size(); ++i) {
    if (reading.text[i].isSpace() && !a.wrong[size_t(i)]) continue;
    // A wrong space cannot be flagged itself: it counts as flagged when a character beside it is.
    const bool flag = reading.text[i].isSpace() ? flagged(i - 1) || flagged(i + 1) : flagged(i);
    if (a.wrong[size_t(i)])
      ++t.wrong, t.wrongFlagged += flag;
    else
      ++t.right, t.rightFlagged += flag;
  }
  for (int after : a.missedAfter) ++t.wrong, t.wrongFlagged += flagged(after) || flagged(after + 1);
}

void RecognitionConfidence(benchmark::State& state) {
  const std::vector<CFieldDataType> types = InvoiceTypes();
  const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
  const int threshold = 60;
  CTextRecognizer recognizer;
  const CPageFingerprint print = MakeFingerprint(QvTest::DrawPage(Invoice(), nullptr, {300, {}, 0}), recognizer);
  std::vector<CBlockRequest> blocks = QvTest::FormBlocks(Invoice(), 300);
  for (size_t b = 0; b < blocks.size(); ++b) {
    blocks[b].confidenceThreshold = threshold;
    blocks[b].content = types[b].kind == FVT_Number || types[b].kind == FVT_Currency ? ETextContent::Number
                        : types[b].kind == FVT_Date                                  ? ETextContent::Date
                                                                                     : ETextContent::Any;
  }
  tesseract::TessBaseAPI plain;
  plain.SetVariable("debug_file", "/dev/null");
  plain.Init(FormsController::FindTessdataFolder().Q().toUtf8().constData(), "eng", tesseract::OEM_LSTM_ONLY);
  omp_set_max_active_levels(0);
  const int pagesPerVariant = int(state.range(0));
  CTally all, byVariant[kVariants];
  for (auto _ : state) {
    QRandomGenerator random(72);
    for (int v = 0; v < kVariants; ++v)
      for (int n = 0; n < pagesPerVariant; ++n) {
        const QvTest::CFilling filling = InvoiceFilling(random, EVariant(v) == EVariant::Diacritics);
        const QImage page = PageOf(filling, EVariant(v), random);
        const CPageMatch match = AnalyzePage(page, {&print}, recognizer);
        if (!match.IsMatched()) {
          state.SkipWithError("a page was not matched");
          return;
        }
        const std::vector<CBlockResult> results = RecognizeBlocks(page, match.templateToPage, blocks, recognizer);
        // Plain Tesseract reads the fields of the page as it lies on its template: a turned one turned back first.
        QImage straight = page;
        if (EVariant(v) == EVariant::Turned) {
          straight = QImage(page.size(), QImage::Format_Grayscale8);
          straight.fill(255);
          QPainter p(&straight);
          p.setRenderHint(QPainter::SmoothPixmapTransform);
          p.setTransform(match.templateToPage.inverted());
          p.drawImage(0, 0, page);
        }
        for (size_t b = 0; b < blocks.size(); ++b) {
          CFieldReading reading = FieldReadingOf(int64_t(b + 1), results[b]);
          ApplyDataTypeToReading(reading, types[b], locale, threshold);
          const QImage crop = straight.copy(blocks[b].rect.toAlignedRect());
          plain.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
          plain.SetImage(crop.constBits(), crop.width(), crop.height(), 1, int(crop.bytesPerLine()));
          plain.SetSourceResolution(300);
          std::unique_ptr<char[]> text(plain.GetUTF8Text());
          const QString plainText = QString::fromUtf8(text.get()).trimmed();
          Count(reading, filling.values[b], plainText, all);
          Count(reading, filling.values[b], plainText, byVariant[v]);
          // Misread values, and values read right but flagged.
          const bool flagged = std::any_of(reading.flags.begin(), reading.flags.end(),
                                           [](uint32_t f) { return (f & CF_Uncertain) != 0; });
          if (std::getenv("QV_BENCH_VERBOSE") && (reading.text != filling.values[b] || flagged)) {
            QString flags;
            for (uint32_t f : reading.flags) flags += f & CF_Uncertain ? u'^' : u' ';
            for (int c : reading.confidence) flags += QString(" %1").arg(c);
            std::printf("%s: %s read %s (plain %s)\n%*s%s\n", kVariantNames[v], qPrintable(filling.values[b]),
                        qPrintable(reading.text), qPrintable(plainText),
                        int(strlen(kVariantNames[v]) + 8 + filling.values[b].toUtf8().size()), "", qPrintable(flags));
          }
        }
      }
  }
  plain.End();
  const auto share = [](int part, int whole) { return whole ? double(part) / whole : 0.0; };
  state.counters["characters"] = all.characters;
  state.counters["values"] = all.wrongValues + all.rightValues;
  state.counters["misread_values"] = all.wrongValues;
  // At least 0.95: misread values with a character flagged uncertain.
  state.counters["wrong_flagged"] = all.wrongValues ? share(all.wrongValuesFlagged, all.wrongValues) : 1.0;
  // At most 0.05: values read right with a character flagged uncertain.
  state.counters["right_flagged"] = share(all.rightValuesFlagged, all.rightValues);
  // The same by characters.
  state.counters["misread"] = all.wrong;
  state.counters["char_wrong_flagged"] = all.wrong ? share(all.wrongFlagged, all.wrong) : 1.0;
  state.counters["char_right_flagged"] = share(all.rightFlagged, all.right);
  // Not below plain Tesseract's on the same fields.
  state.counters["accuracy"] = 1.0 - share(all.errors, all.characters);
  state.counters["tesseract_accuracy"] = 1.0 - share(all.plainErrors, all.characters);
  state.counters["accuracy_over_tesseract"] = share(all.plainErrors - all.errors, all.characters);
  for (int v = 0; v < kVariants; ++v) {
    const std::string name = kVariantNames[v];
    state.counters[name + "_wrong_flagged"] =
        byVariant[v].wrongValues ? share(byVariant[v].wrongValuesFlagged, byVariant[v].wrongValues) : 1.0;
    state.counters[name + "_misread_values"] = byVariant[v].wrongValues;
    state.counters[name + "_accuracy"] = 1.0 - share(byVariant[v].errors, byVariant[v].characters);
    state.counters[name + "_tesseract_accuracy"] = 1.0 - share(byVariant[v].plainErrors, byVariant[v].characters);
    state.counters[name + "_right_flagged"] = share(byVariant[v].rightValuesFlagged, byVariant[v].rightValues);
    state.counters[name + "_misread"] = byVariant[v].wrong;
  }
}

}  // namespace

// Pages per variant.
BENCHMARK(RecognitionConfidence)->Arg(12)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
