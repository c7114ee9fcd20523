#include "TextRecognizer.h"

#include "CheckmarkReader.h"
#include "Languages.h"
#include "Linvo.h"
#include "QelError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace Recognition {

namespace {

// Tesseract's debugging output must not reach the program's standard error.
void Silence(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

// libgomp is already loaded by Qt Core before main runs, so OMP_THREAD_LIMIT set by the program comes too
// late; the limit on active parallel levels is per thread and may be set at any time.
void ApplyThreading(bool tesseractThreads) { omp_set_max_active_levels(tesseractThreads ? 1 : 0); }

// The inked part of a block; null when the block holds nothing but paper.
QRect InkBounds(const QImage& grey) {
  const int threshold = std::min(OtsuThreshold(grey), 200);
  int left = grey.width(), right = -1, top = grey.height(), bottom = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (line[x] <= threshold) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = y;
      }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// How sure the network was of the symbol: its highest probability at any step of the line where it stands.
// Tesseract's own symbol confidence stays high for a character that a smear has turned into another one; the
// probabilities show the doubt. 100 when the steps are not known.
float PeakProbability(const tesseract::ResultIterator& it, const char* symbol) {
  tesseract::ChoiceIterator choices(it);
  const std::vector<std::vector<std::pair<const char*, float>>>* steps = choices.Timesteps();
  if (!steps || steps->empty()) return 100;
  float peak = 0;
  for (const auto& step : *steps)
    for (const auto& [text, probability] : step)
      if (text && std::strcmp(text, symbol) == 0) peak = std::max(peak, probability);
  return 100 * peak;
}

// The other symbols the reader weighed for an uncertain one, most likely first; kept as the value's variants.
std::vector<std::pair<QString, float>> Alternatives(const tesseract::ResultIterator& it, const QString& chosen) {
  constexpr size_t kMaxAlternatives = 4;
  std::vector<std::pair<QString, float>> found;
  tesseract::ChoiceIterator choice(it);
  do {
    const char* text = choice.GetUTF8Text();
    if (!text) continue;
    const QString symbol = QString::fromUtf8(text);
    if (symbol.isEmpty() || symbol == chosen) continue;
    if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == symbol; })) continue;
    found.emplace_back(symbol, std::clamp(choice.Confidence(), 0.0f, 100.0f));
  } while (choice.Next());
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (found.size() > kMaxAlternatives) found.resize(kMaxAlternatives);
  return found;
}

QString LanguageName(uint16_t id) {
  if (Linvo::Languages::IsValidId(id)) return Linvo::Languages::GetDisplayName(id).Q();
  return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
}

}  // namespace

bool CTextResult::HasUncertainCharacters() const {
  for (const CCharacter& c : characters)
    if (c.uncertain) return true;
  return false;
}

QImage GreyImage(const QImage& image) {
  return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

int ImageDpi(const QImage& image) {
  const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
  return dpi > 0 ? dpi : 300;
}

int ImageDpiY(const QImage& image) {
  const int dpi = qRound(image.dotsPerMeterY() * 0.0254);
  return dpi > 0 ? dpi : ImageDpi(image);
}

CTextRecognizer::CTextRecognizer(CTextRecognizerOptions options) : m_options(std::move(options)) {
  if (m_options.tessdataFolder.isEmpty()) m_options.tessdataFolder = FormsController::FindTessdataFolder().Q();
}

CTextRecognizer::~CTextRecognizer() {
  if (m_api) m_api->End();
}

QString CTextRecognizer::LanguageCodes(const std::vector<uint16_t>& languages, const QString& tessdataFolder) {
  QEL_ASSERT(!languages.empty());
  QStringList codes;
  for (uint16_t id : languages) {
    const QString code = FormsController::TesseractLanguageCode(id).Q();
    const bool installed = !code.isEmpty() && !tessdataFolder.isEmpty() &&
                           QFileInfo(QDir(tessdataFolder).filePath(code + QStringLiteral(".traineddata"))).isFile();
    if (!installed) throw Qel::CError("ERR_RCG_LANGUAGE_NOT_INSTALLED", {LanguageName(id)});
    if (!codes.contains(code)) codes << code;
  }
  return codes.join(QLatin1Char('+'));
}

void CTextRecognizer::Prepare(const std::vector<uint16_t>& languages) {
  ApplyThreading(m_options.tesseractThreads);
  const QString codes = LanguageCodes(languages, m_options.tessdataFolder);
  if (m_api && codes == m_loadedLanguages) return;
  if (!m_api)
    m_api = std::make_unique<tesseract::TessBaseAPI>();
  else
    m_api->End();
  m_loadedLanguages.clear();
  Silence(*m_api);
  const QByteArray folder = QFile::encodeName(m_options.tessdataFolder);
  if (m_api->Init(folder.constData(), codes.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0)
    throw Qel::CError("ERR_RCG_LANGUAGE_NOT_LOADED", {codes, m_options.tessdataFolder});
  Silence(*m_api);
  m_loadedLanguages = codes;
}

CTextResult CTextRecognizer::Recognize(const QImage& page, const QRect& box, ETextLayout layout,
                                       const std::vector<uint16_t>& languages, int confidenceThreshold) {
  const QRect area = box.intersected(page.rect());
  if (area.width() < 3 || area.height() < 3) {
    Prepare(languages);
    return {};
  }
  QImage crop = page.copy(area);
  crop.setDotsPerMeterX(page.dotsPerMeterX());
  crop.setDotsPerMeterY(page.dotsPerMeterY());
  CTextResult result = Recognize(crop, layout, languages, confidenceThreshold);
  for (CCharacter& c : result.characters) c.rect.translate(area.topLeft());
  return result;
}

CTextResult CTextRecognizer::Recognize(const QImage& block, ETextLayout layout, const std::vector<uint16_t>& languages,
                                       int confidenceThreshold) {
  Prepare(languages);
  CTextResult result;
  if (block.width() < 3 || block.height() < 3) return result;
  const QImage whole = GreyImage(block);
  const QRect ink = InkBounds(whole);
  if (ink.isNull()) return result;
  // Tesseract reads a single word only from a tight picture of it, and every layout reads faster without the
  // empty rest of the block; a little paper around the ink keeps the letters' outer edges.
  const int border = std::clamp(ink.height() / 4, 4, 24);
  const QRect area = ink.adjusted(-border, -border, border, border).intersected(whole.rect());
  const QImage grey = whole.copy(area);
  tesseract::TessBaseAPI& api = *m_api;
  // Keeps the network's probabilities per step, which the characters' confidence is read from.
  api.SetVariable("lstm_choice_mode", "2");
  api.SetPageSegMode(layout == ETextLayout::SingleLine   ? tesseract::PSM_SINGLE_LINE
                     : layout == ETextLayout::SingleWord ? tesseract::PSM_SINGLE_WORD
                                                         : tesseract::PSM_SINGLE_BLOCK);
  api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
  api.SetSourceResolution(ImageDpi(block));
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return result;
  }
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it && !it->Empty(tesseract::RIL_SYMBOL)) {
    bool first = true;
    do {
      if (!first) {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
          result.text += QLatin1Char('\n');
        else if (it->IsAtBeginningOf(tesseract::RIL_WORD))
          result.text += QLatin1Char(' ');
      }
      first = false;
      std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
      if (!symbol) continue;
      CCharacter c;
      c.text = QString::fromUtf8(symbol.get());
      c.position = int(result.text.size());
      c.confidence = std::min(it->Confidence(tesseract::RIL_SYMBOL), PeakProbability(*it, symbol.get()));
      c.uncertain = c.confidence < float(confidenceThreshold);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
        c.rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(area.topLeft());
      if (c.uncertain) c.alternatives = Alternatives(*it, c.text);
      result.text += c.text;
      result.characters.push_back(std::move(c));
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  api.Clear();
  return result;
}

std::vector<CWord> CTextRecognizer::ReadWords(const QImage& image, const std::vector<uint16_t>& languages) {
  Prepare(languages);
  std::vector<CWord> words;
  const QImage grey = GreyImage(image);
  tesseract::TessBaseAPI& api = *m_api;
  // Words need no per-character doubts, and keeping them costs time on a whole page.
  api.SetVariable("lstm_choice_mode", "0");
  api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
  api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
  api.SetSourceResolution(ImageDpi(image));
  if (api.Recognize(nullptr) == 0) {
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
      do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
        words.push_back({QString::fromUtf8(text.get()), QRectF(left, top, right - left, bottom - top),
                         it->Confidence(tesseract::RIL_WORD)});
      } while (it->Next(tesseract::RIL_WORD));
    }
  }
  api.Clear();
  return words;
}

}  // namespace Recognition
