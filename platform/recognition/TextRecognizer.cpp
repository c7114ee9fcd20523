#include "TextRecognizer.h"

#include "CheckmarkReader.h"
#include "EngineResults.h"
#include "Languages.h"
#include "Linvo.h"
#include "QelError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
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

// What the network thought of the place where a symbol stands: the highest probability (0 to 1) it gave each
// candidate at any step of the line there. The choice list's figures are ratings on another scale.
struct CSymbolDoubts {
  bool known = false;
  std::map<std::string, float> peaks;
  float PeakOf(const char* symbol) const {
    const auto at = peaks.find(symbol);
    return at == peaks.end() ? 0.0f : at->second;
  }
};

CSymbolDoubts DoubtsOf(const tesseract::ResultIterator& it) {
  CSymbolDoubts doubts;
  tesseract::ChoiceIterator choices(it);
  auto note = [&](const char* text, float probability) {
    if (!text) return;
    float& peak = doubts.peaks[text];
    peak = std::max(peak, probability);
  };
  if (const auto* steps = choices.Timesteps(); steps && !steps->empty()) {
    doubts.known = true;
    for (const auto& step : *steps)
      for (const auto& [text, probability] : step) note(text, probability);
  }
  return doubts;
}

// How sure the network was of the symbol: its highest probability where it stands. Tesseract's own symbol
// confidence stays high for a character that a smear has turned into another one; the probabilities show the
// doubt. 100 when the steps are not known.
float PeakProbability(const CSymbolDoubts& doubts, const char* symbol) {
  return doubts.known ? 100 * doubts.PeakOf(symbol) : 100;
}

// How far the network's choice lay ahead of its next-best symbol at the place (0 to 100): a character read where
// another one came close is a guess however high Tesseract rates it. 100 when the steps are not known.
float SecondChoiceGap(const CSymbolDoubts& doubts, const char* symbol) {
  if (!doubts.known) return 100;
  float second = 0;
  for (const auto& [text, peak] : doubts.peaks)
    if (text != symbol && !text.empty() && text != " ") second = std::max(second, peak);
  return std::max(0.0f, 100 * (doubts.PeakOf(symbol) - second));
}

// Characters that print alike in many faces: one read where the network also saw its look-alike is a guess.
constexpr const char* kLookAlikes[][4] = {{"O", "0", nullptr, nullptr}, {"I", "l", "1", "|"}};
// The look-alike "lies close" when the network gave it at least this share of the chosen symbol's probability.
constexpr float kLookAlikeShare = 0.1f;

bool HasCloseLookAlike(const CSymbolDoubts& doubts, const char* symbol) {
  for (const auto& group : kLookAlikes) {
    if (std::none_of(std::begin(group), std::end(group), [&](const char* g) { return g && !std::strcmp(g, symbol); }))
      continue;
    const float chosen = doubts.PeakOf(symbol);
    for (const char* other : group)
      if (other && std::strcmp(other, symbol) != 0 && doubts.PeakOf(other) >= kLookAlikeShare * chosen &&
          doubts.PeakOf(other) > 0)
        return true;
  }
  return false;
}

// A dot of the smallest print a form carries: anything inked smaller is scanner noise, which Tesseract would
// otherwise read as a full stop, a quote or even a letter.
constexpr double kDotMm = 0.3;

// Turns to paper every connected patch of ink (eight neighbours) smaller than a dot.
void RemoveSpecks(QImage& grey, int threshold, int dpiX, int dpiY) {
  const double limitX = kDotMm / 25.4 * dpiX, limitY = kDotMm / 25.4 * dpiY;
  // A round dot of that size: a patch with as many pixels is a mark, not a speck.
  const double limitArea = M_PI / 4 * limitX * limitY;
  const int w = grey.width(), h = grey.height();
  std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
  std::vector<int> stack, patch;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (seen[size_t(y0) * w + x0] || grey.constScanLine(y0)[x0] > threshold) continue;
      seen[size_t(y0) * w + x0] = 1;
      stack.assign(1, y0 * w + x0);
      patch.clear();
      int left = x0, right = x0, top = y0, bottom = y0;
      bool speck = true;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % w, y = at / w;
        if (speck) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
          patch.push_back(at);
          speck = right - left + 1 < limitX && bottom - top + 1 < limitY && double(patch.size()) < limitArea;
        }
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
          const uchar* line = grey.constScanLine(ny);
          for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
            uint8_t& mark = seen[size_t(ny) * w + nx];
            if (mark || line[nx] > threshold) continue;
            mark = 1;
            stack.push_back(ny * w + nx);
          }
        }
      }
      if (speck)
        for (int at : patch) grey.scanLine(at / w)[at % w] = 255;
    }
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

// A look-alike is told by its neighbours in the word: a digit among digits, a letter among letters, or a letter of a
// word the dictionary knows. One standing alone or between a letter and a digit ("B0STON", "5S") is not told. A
// capital I and a small l print alike in many faces: an I inside a word before a small letter ("IIkley") and an l with
// no small letter beside it are not told either.
void MarkLookAlikes(CTextResult& result, const std::vector<bool>& inDictionary) {
  auto& chars = result.characters;
  auto adjacent = [&](size_t a, size_t b) { return chars[a].position + chars[a].text.size() == chars[b].position; };
  auto single = [](const CCharacter& c) { return c.text.size() == 1 ? c.text[0] : QChar(); };
  for (size_t i = 0; i < chars.size(); ++i) {
    const QChar c = single(chars[i]);
    if (c.isNull() || FormsController::LookAlikeOf(c).isNull()) continue;
    if (c.isLetter() && i < inDictionary.size() && inDictionary[i]) continue;
    QChar before, after;
    if (i > 0 && adjacent(i - 1, i)) before = single(chars[i - 1]);
    if (i + 1 < chars.size() && adjacent(i, i + 1)) after = single(chars[i + 1]);
    const bool digit = c.isDigit();
    int told = 0, against = 0;
    for (const QChar neighbour : {before, after})
      if (neighbour.isLetterOrNumber()) ++(neighbour.isDigit() == digit ? told : against);
    bool open = against > 0 || told == 0;
    if (c == u'I') open = open || (!before.isNull() && after.isLower());
    if (c == u'l') open = open || !(before.isLower() || after.isLower());
    chars[i].lookAlike = open;
  }
}

// A sign standing alone at the start or the end of the text that the reader doubted (".", ";", "'" after a value) is a
// clump of specks too big to be taken for dust, not something printed in the field.
void DropSpeckSigns(CTextResult& result, std::vector<bool>& inDictionary, int confidenceThreshold) {
  auto& chars = result.characters;
  const auto speck = [&](const CCharacter& c) {
    return c.text.size() == 1 && !c.text[0].isLetterOrNumber() && c.confidence < float(confidenceThreshold);
  };
  while (chars.size() > 1 && speck(chars.back()) && chars.back().position > 0 &&
         result.text[chars.back().position - 1].isSpace()) {
    result.text.truncate(chars.back().position - 1);
    chars.pop_back();
    if (inDictionary.size() > chars.size()) inDictionary.resize(chars.size());
  }
  while (chars.size() > 1 && speck(chars.front()) && chars.front().position == 0 && result.text.size() > 1 &&
         result.text[1].isSpace()) {
    result.text.remove(0, 2);
    chars.erase(chars.begin());
    if (!inDictionary.empty()) inDictionary.erase(inDictionary.begin());
    for (CCharacter& c : chars) c.position -= 2;
  }
}

// A small letter right before a capital one in the same word ("tIkley") is seldom printed so: more often a speck or
// a broken stroke turned a capital into a small letter, or the other way round. The small letter is a guess.
void MarkCaseBreaks(CTextResult& result, int confidenceThreshold) {
  auto& chars = result.characters;
  for (size_t i = 0; i + 1 < chars.size(); ++i) {
    const CCharacter& next = chars[i + 1];
    CCharacter& c = chars[i];
    if (c.text.size() != 1 || next.text.size() != 1 || c.position + 1 != next.position) continue;
    if (!c.text[0].isLower() || !next.text[0].isUpper()) continue;
    c.confidence = std::min(c.confidence, float(std::max(0, confidenceThreshold - 1)));
    c.uncertain = c.confidence < float(confidenceThreshold);
  }
}

// Ink of a block in patches (eight neighbours): each pixel's patch, and each patch's extent and size.
struct CInkPatches {
  int width = 0;
  std::vector<int> label;  // per pixel, -1 for paper
  std::vector<QRect> box;
  std::vector<int> area;
};

CInkPatches InkPatchesOf(const QImage& grey, int threshold) {
  CInkPatches ink;
  const int w = grey.width(), h = grey.height();
  ink.width = w;
  ink.label.assign(size_t(w) * size_t(h), -1);
  std::vector<int> stack;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (ink.label[size_t(y0) * w + x0] >= 0 || grey.constScanLine(y0)[x0] > threshold) continue;
      const int id = int(ink.box.size());
      QRect box(x0, y0, 1, 1);
      int area = 0;
      ink.label[size_t(y0) * w + x0] = id;
      stack.assign(1, y0 * w + x0);
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % w, y = at / w;
        box |= QRect(x, y, 1, 1);
        ++area;
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
          const uchar* line = grey.constScanLine(ny);
          for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
            int& mark = ink.label[size_t(ny) * w + nx];
            if (mark >= 0 || line[nx] > threshold) continue;
            mark = id;
            stack.push_back(ny * w + nx);
          }
        }
      }
      ink.box.push_back(box);
      ink.area.push_back(area);
    }
  return ink;
}

// A mark over or under a letter (the dots of "ü", the ring of "Å", the accent of "ó", a cedilla) is a patch of ink
// of its own close above or below a larger one. A reader without data for the marked letter reads the plain one, and
// is sure of it: "Zürich" comes out as "Zurich" at full confidence. Each "i" and "j" read takes the dot nearest to it;
// a mark left over makes the letter or digit it stands on a guess ("î" and "ï" read as "i" leave one).
void MarkUnreadMarks(CTextResult& result, const QImage& grey, int threshold, int confidenceThreshold) {
  if (result.characters.empty()) return;
  const CInkPatches ink = InkPatchesOf(grey, threshold);
  const int w = grey.width(), h = grey.height();
  const auto labelAt = [&](int x, int y) { return ink.label[size_t(y) * w + x]; };
  // The patch nearest under (step 1) or over (step -1) a patch within its columns, with the gap between them.
  const auto neighbourOf = [&](int id, int step) {
    const QRect& box = ink.box[size_t(id)];
    int found = -1, gap = h;
    for (int x = box.left(); x <= box.right(); ++x)
      for (int y = step > 0 ? box.bottom() + 1 : box.top() - 1, d = 0; y >= 0 && y < h && d < gap; y += step, ++d)
        if (const int other = labelAt(x, y); other >= 0 && other != id) {
          found = other, gap = d;
          break;
        }
    return std::pair(found, gap);
  };
  struct CMark {
    QRect box;
    bool dot;  // as an i's dot
  };
  std::vector<CMark> marks;
  for (size_t id = 0; id < ink.box.size(); ++id) {
    const QRect& box = ink.box[id];
    for (const int step : {1, -1}) {
      const auto [body, gap] = neighbourOf(int(id), step);
      if (body < 0) continue;
      const QRect& bodyBox = ink.box[size_t(body)];
      if (ink.area[id] >= ink.area[size_t(body)] || box.height() * 2 > bodyBox.height() || gap * 2 > bodyBox.height())
        continue;
      // A dot stands on a stem about as wide as itself (an accent or a ring does not).
      bool dot = false;
      if (step > 0 && box.width() * 10 <= box.height() * 17) {
        const int x = box.center().x();
        const int y = std::min(bodyBox.bottom(), box.bottom() + 1 + gap + bodyBox.height() / 4);
        if (labelAt(x, y) == body) {
          int from = x, to = x;
          while (from > 0 && labelAt(from - 1, y) == body) --from;
          while (to < w - 1 && labelAt(to + 1, y) == body) ++to;
          dot = box.width() * 10 <= (to - from + 1) * 15;
        }
      }
      marks.push_back({box, dot});
      break;
    }
  }
  if (marks.empty()) return;
  const auto distance = [](const QRect& a, const QRect& b) { return std::abs(a.center().x() - b.center().x()); };
  // Which character a mark stands on: the nearest by its middle among those of its line.
  const auto ownerOf = [&](const QRect& mark) {
    CCharacter* best = nullptr;
    for (CCharacter& c : result.characters) {
      if (c.rect.isEmpty() || mark.bottom() < c.rect.top() - c.rect.height() / 2 ||
          mark.top() > c.rect.bottom() + c.rect.height() / 2)
        continue;
      if (!best || distance(c.rect, mark) < distance(best->rect, mark)) best = &c;
    }
    return best;
  };
  // The dots of the i's and j's read, each the nearest free one.
  std::vector<std::tuple<int, size_t, size_t>> pairs;
  for (size_t c = 0; c < result.characters.size(); ++c) {
    const CCharacter& character = result.characters[c];
    if (character.text != u"i" && character.text != u"j") continue;
    for (size_t m = 0; m < marks.size(); ++m)
      if (marks[m].dot && ownerOf(marks[m].box) &&
          distance(character.rect, marks[m].box) <= 2 * character.rect.height())
        pairs.emplace_back(distance(character.rect, marks[m].box), c, m);
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<bool> dotted(result.characters.size(), false), taken(marks.size(), false);
  for (const auto& [d, c, m] : pairs)
    if (!dotted[c] && !taken[m]) dotted[c] = taken[m] = true;
  for (size_t m = 0; m < marks.size(); ++m) {
    if (taken[m]) continue;
    CCharacter* c = ownerOf(marks[m].box);
    if (!c || c->text.size() != 1 || !c->text[0].isLetterOrNumber() ||
        c->text[0].decompositionTag() != QChar::NoDecomposition)
      continue;
    c->confidence = std::min(c->confidence, float(std::max(0, confidenceThreshold - 1)));
    c->uncertain = c->confidence < float(confidenceThreshold);
  }
}

}  // namespace

bool CTextResult::HasUncertainCharacters() const {
  for (const CCharacter& c : characters)
    if (c.uncertain) return true;
  return false;
}

void MarkAgainstContent(CTextResult& result, ETextContent content, int confidenceThreshold) {
  if (content == ETextContent::Any) return;
  const auto allowed = [content](QChar c) {
    if (c.isDigit() || c.isSpace()) return true;
    switch (content) {
    case ETextContent::Number:
      return c.category() == QChar::Symbol_Currency || QStringView(u".,-+'()\u2212").contains(c);
    case ETextContent::Date:
      return c.isLetter() || QStringView(u"./-:,").contains(c);
    case ETextContent::Digits:
      return false;
    case ETextContent::Any:
      break;
    }
    return true;
  };
  for (CCharacter& c : result.characters)
    if (!std::all_of(c.text.begin(), c.text.end(), allowed)) {
      c.confidence = std::min(c.confidence, float(std::max(0, confidenceThreshold - 1)));
      c.uncertain = c.confidence < float(confidenceThreshold);
    }
}

void ApplyLetterCase(CTextResult& result, ELetterCase letterCase) {
  if (letterCase == ELetterCase::Auto) return;
  const auto convert = [letterCase](QString& text) {
    for (QChar& c : text) {
      if (c.isSurrogate()) continue;
      c = letterCase == ELetterCase::Capital ? c.toUpper() : c.toLower();
    }
  };
  convert(result.text);
  for (CCharacter& c : result.characters) {
    convert(c.text);
    for (auto& alternative : c.alternatives) convert(alternative.first);
  }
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

QString CTextRecognizer::LanguageCodes(const std::vector<uint16_t>& languages, const QString& tessdataFolder,
                                       std::vector<uint16_t>* missing) {
  QEL_ASSERT(!languages.empty());
  QStringList codes;
  std::vector<uint16_t> absent;
  for (uint16_t id : languages) {
    const QString code = FormsController::TesseractLanguageCode(id).Q();
    const bool installed = !code.isEmpty() && !tessdataFolder.isEmpty() &&
                           QFileInfo(QDir(tessdataFolder).filePath(code + QStringLiteral(".traineddata"))).isFile();
    if (!installed) {
      absent.push_back(id);
      continue;
    }
    if (!codes.contains(code)) codes << code;
  }
  // A field is read with the languages there are; only one with none of them cannot be read at all.
  if (codes.isEmpty()) throw Qel::CError("ERR_RCG_LANGUAGE_NOT_INSTALLED", {LanguageName(absent.front())});
  if (missing) *missing = std::move(absent);
  return codes.join(QLatin1Char('+'));
}

void CTextRecognizer::SetUserWords(const QStringList& words) {
  // One word a line in the file Tesseract reads: a word may hold neither a line break nor other control
  // characters, and blanks would make it several words.
  QStringList clean;
  QSet<QString> seen;
  for (const QString& word : words) {
    QString w;
    for (const QChar c : word)
      if (!c.isSpace() && c.category() != QChar::Other_Control) w += c;
    if (!w.isEmpty() && !seen.contains(w)) {
      seen.insert(w);
      clean << w;
    }
  }
  m_userWords = clean;
}

QString CTextRecognizer::LoadedUserWordsFile() const {
  if (!m_api) return {};
  std::string value;
  return m_api->GetVariableAsString("user_words_file", &value) ? QString::fromStdString(value) : QString();
}

void CTextRecognizer::Prepare(const std::vector<uint16_t>& languages) {
  ApplyThreading(m_options.tesseractThreads);
  const QString codes = LanguageCodes(languages, m_options.tessdataFolder, &m_missingLanguages);
  if (m_api && codes == m_loadedLanguages && m_userWords == m_loadedUserWords) return;
  if (!m_api)
    m_api = std::make_unique<tesseract::TessBaseAPI>();
  else
    m_api->End();
  m_loadedLanguages.clear();
  m_loadedUserWords.clear();
  Silence(*m_api);
  // Tesseract takes user words only from a file named when it loads; the file lives in a folder of this
  // recogniser's own, which no other process can write.
  QByteArray wordsFile;
  if (!m_userWords.isEmpty()) {
    if (!m_wordsFolder) m_wordsFolder = std::make_unique<QTemporaryDir>();
    if (!m_wordsFolder->isValid()) throw Qel::CError("ERR_RCG_LANGUAGE_NOT_LOADED", {codes, m_wordsFolder->path()});
    const QString path = m_wordsFolder->filePath(QStringLiteral("user.words"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((m_userWords.join(QLatin1Char('\n')) + u'\n').toUtf8()) < 0 ||
        !file.commit())
      throw Qel::CError("ERR_RCG_LANGUAGE_NOT_LOADED", {codes, path});
    wordsFile = QFile::encodeName(path);
  }
  std::vector<std::string> names, values;
  if (!wordsFile.isEmpty()) {
    names.emplace_back("user_words_file");
    values.emplace_back(wordsFile.constData());
  }
  const QByteArray folder = QFile::encodeName(m_options.tessdataFolder);
  if (m_api->Init(folder.constData(), codes.toUtf8().constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false) != 0)
    throw Qel::CError("ERR_RCG_LANGUAGE_NOT_LOADED", {codes, m_options.tessdataFolder});
  Silence(*m_api);
  m_loadedLanguages = codes;
  m_loadedUserWords = m_userWords;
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
  QImage whole = GreyImage(block);
  // Specks go before the ink is measured: one far from the text would otherwise widen the picture as well.
  RemoveSpecks(whole, std::min(OtsuThreshold(whole), 200), ImageDpi(block), ImageDpiY(block));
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
  api.SetVariable("tessedit_char_whitelist", m_allowed.toUtf8().constData());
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
  std::vector<bool> inDictionary;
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
      const CSymbolDoubts doubts = DoubtsOf(*it);
      c.confidence = std::min({it->Confidence(tesseract::RIL_SYMBOL), PeakProbability(doubts, symbol.get()),
                               SecondChoiceGap(doubts, symbol.get())});
      inDictionary.push_back(it->WordIsFromDictionary());
      // A look-alike the network nearly chose instead makes the character a guess, however sure it was of the rest.
      if (HasCloseLookAlike(doubts, symbol.get()))
        c.confidence = std::min(c.confidence, float(std::max(0, confidenceThreshold - 1)));
      c.uncertain = c.confidence < float(confidenceThreshold);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
        c.rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(area.topLeft());
      // Kept for every character until the whole text is read: its neighbours may yet make it a guess.
      c.alternatives = Alternatives(*it, c.text);
      result.text += c.text;
      result.characters.push_back(std::move(c));
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  api.Clear();
  MarkUnreadMarks(result, whole, std::min(OtsuThreshold(whole), 200), confidenceThreshold);
  DropSpeckSigns(result, inDictionary, confidenceThreshold);
  MarkLookAlikes(result, inDictionary);
  MarkCaseBreaks(result, confidenceThreshold);
  // Read without some of its languages, no character of the field can be trusted: a letter of the missing one may
  // have been read as the nearest of another.
  if (!m_missingLanguages.empty())
    for (CCharacter& c : result.characters) {
      c.uncertain = true;
      c.confidence = std::min(c.confidence, float(std::max(0, confidenceThreshold - 1)));
    }
  for (CCharacter& c : result.characters)
    if (!c.uncertain) c.alternatives.clear();
  return result;
}

std::vector<CWord> CTextRecognizer::ReadWords(const QImage& image, const std::vector<uint16_t>& languages) {
  Prepare(languages);
  std::vector<CWord> words;
  const QImage grey = GreyImage(image);
  tesseract::TessBaseAPI& api = *m_api;
  // Words need no per-character doubts, and keeping them costs time on a whole page.
  api.SetVariable("lstm_choice_mode", "0");
  api.SetVariable("tessedit_char_whitelist", m_allowed.toUtf8().constData());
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
