// A field's data type applied to what recognition read, character by character, so that every character of the
// value keeps its confidence, its flags and its place on the page.

#include "EngineResults.h"
#include "FieldText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace FormsController {

namespace {

struct CReadChar {
  QChar ch;
  int confidence = 100;
  uint32_t flags = 0;
  QRect rect;
  bool lookAlike = false;
  int source = -1;  // its place in the text as read; -1: put there by processing
};

using CReadText = std::vector<CReadChar>;

QString TextOf(const CReadText& chars) {
  QString text;
  text.reserve(qsizetype(chars.size()));
  for (const CReadChar& c : chars) text += c.ch;
  return text;
}

bool Refuses(const QString& text, const CFieldDataType& type, const QLocale& locale) {
  const CParsedValue parsed = ParseValue(text, type, locale);
  return std::any_of(parsed.errors.begin(), parsed.errors.end(), [](const CFormatError& e) { return e.isError; });
}

// `length` characters from `at` become `put`: each put character stands where the one it replaces stood, and takes
// the least certainty of all it replaces.
void Replace(CReadText& chars, size_t at, size_t length, const QString& put) {
  CReadChar merged;
  merged.rect = QRect();
  for (size_t k = at; k < at + length; ++k) {
    merged.confidence = std::min(merged.confidence, chars[k].confidence);
    merged.flags |= chars[k].flags;
    merged.rect |= chars[k].rect;
  }
  CReadText replacement;
  for (qsizetype k = 0; k < put.size(); ++k) {
    CReadChar c = merged;
    c.ch = put[k];
    if (size_t(k) < length) c.rect = chars[at + size_t(k)].rect.isValid() ? chars[at + size_t(k)].rect : merged.rect;
    c.source = put.size() == qsizetype(length) ? chars[at + size_t(k)].source : -1;
    replacement.push_back(c);
  }
  chars.erase(chars.begin() + qsizetype(at), chars.begin() + qsizetype(at + length));
  chars.insert(chars.begin() + qsizetype(at), replacement.begin(), replacement.end());
}

// Each character of the entry's set becomes the entry's text where its mode says: anywhere, or in the run of them
// that starts or ends the value (blanks around the value, which trimming takes later, do not count).
void ReplaceSymbols(CReadText& chars, const CTextReplacement& r) {
  const QString set = r.find.Q(), put = r.put.Q();
  if (set.isEmpty()) return;
  const auto inSet = [&](size_t k) { return set.contains(chars[k].ch); };
  std::vector<size_t> at;
  if (r.option == SSM_Anywhere) {
    for (size_t k = 0; k < chars.size(); ++k)
      if (inSet(k)) at.push_back(k);
  } else {
    size_t first = 0, last = chars.size();
    while (first < last && chars[first].ch.isSpace()) ++first;
    while (last > first && chars[last - 1].ch.isSpace()) --last;
    size_t runEnd = first;
    if (r.option == SSM_Start || r.option == SSM_StartAndEnd)
      for (; runEnd < last && inSet(runEnd); ++runEnd) at.push_back(runEnd);
    if (r.option == SSM_End || r.option == SSM_StartAndEnd) {
      size_t runStart = last;
      while (runStart > runEnd && inSet(runStart - 1)) --runStart;
      for (size_t k = runStart; k < last; ++k) at.push_back(k);
    }
  }
  // From the back, so that what a longer text puts does not move the places still to come.
  for (auto k = at.rbegin(); k != at.rend(); ++k) Replace(chars, *k, 1, put);
}

// At most one character added, left out or put in place of another.
bool OneEditApart(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
  const auto same = [cs](QChar x, QChar y) {
    return cs == Qt::CaseSensitive ? x == y : x.toCaseFolded() == y.toCaseFolded();
  };
  const qsizetype n = a.size(), m = b.size();
  if (std::abs(n - m) > 1) return false;
  qsizetype i = 0;
  while (i < n && i < m && same(a[i], b[i])) ++i;
  if (i == n && i == m) return true;
  qsizetype ea = n, eb = m;
  while (ea > i && eb > i && same(a[ea - 1], b[eb - 1])) --ea, --eb;
  return ea - i <= 1 && eb - i <= 1;
}

bool WordMatches(const QString& word, const QString& find, int option) {
  const Qt::CaseSensitivity cs = (option & WR_IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (word.compare(find, cs) == 0) return true;
  // A short word one edit away is another word more often than a misreading of this one.
  constexpr qsizetype kShortestSimilar = 4;
  return (option & WR_Similar) && find.size() >= kShortestSimilar && OneEditApart(word, find, cs);
}

// Words are what lies between spaces; the whole field is what lies between its first and last character that is
// not a blank.
void ReplaceWords(CReadText& chars, const CTextReplacement& r) {
  const QString find = r.find.Q(), put = r.put.Q();
  if (find.isEmpty()) return;
  const auto textBetween = [&](size_t from, size_t to) {
    QString text;
    for (size_t k = from; k < to; ++k) text += chars[k].ch;
    return text;
  };
  if (r.option & WR_WholeField) {
    size_t first = 0, last = chars.size();
    while (first < last && chars[first].ch.isSpace()) ++first;
    while (last > first && chars[last - 1].ch.isSpace()) --last;
    if (first < last && WordMatches(textBetween(first, last), find, r.option)) Replace(chars, first, last - first, put);
    return;
  }
  for (size_t start = 0; start < chars.size();) {
    if (chars[start].ch.isSpace()) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < chars.size() && !chars[end].ch.isSpace()) ++end;
    if (WordMatches(textBetween(start, end), find, r.option)) {
      Replace(chars, start, end - start, put);
      end = start + size_t(put.size());
    }
    start = end;
  }
}

void Process(CReadText& chars, const CTextProcessingData& p) {
  for (const CTextReplacement& r : p.symbols) ReplaceSymbols(chars, r);
  for (const CTextReplacement& r : p.words) ReplaceWords(chars, r);
  if (p.trim) {
    while (!chars.empty() && chars.back().ch.isSpace()) chars.pop_back();
    while (!chars.empty() && chars.front().ch.isSpace()) chars.erase(chars.begin());
  }
  bool wordStart = true;
  for (CReadChar& c : chars) {
    // Only a letter whose other case is one character changes: every character keeps its place.
    const QChar upper = c.ch.toUpper(), lower = c.ch.toLower();
    if (p.capitalization == 1) c.ch = upper;
    if (p.capitalization == 2) c.ch = lower;
    if (p.capitalization == 3) c.ch = wordStart ? upper : c.ch;
    wordStart = c.ch.isSpace();
  }
}

const CTextProcessingData& ProcessingOf(const CFieldDataType& type) {
  switch (type.kind) {
  case FVT_Number:
    return type.number.processing;
  case FVT_Date:
    return type.date.processing;
  case FVT_Currency:
    return type.currency.processing;
  default:
    return type.text.processing;
  }
}

// The first of these steps, each alone and then all of them one after the other, whose text the type accepts replaces
// the text; none: the text stays.
template <typename... Steps>
bool FirstAccepted(CReadText& chars, const CFieldDataType& type, const QLocale& locale, Steps... steps) {
  const QString before = TextOf(chars);
  const auto accepted = [&](const CReadText& candidate) {
    return TextOf(candidate) != before && !Refuses(TextOf(candidate), type, locale);
  };
  bool done = false;
  const auto alone = [&](auto step) {
    if (done) return;
    CReadText candidate = chars;
    step(candidate);
    if (accepted(candidate)) chars = std::move(candidate), done = true;
  };
  (alone(steps), ...);
  if (done) return true;
  CReadText all = chars;
  (steps(all), ...);
  if (!accepted(all)) return false;
  chars = std::move(all);
  return true;
}

void RemoveSpaces(CReadText& chars) {
  std::erase_if(chars, [](const CReadChar& c) { return c.ch.isSpace(); });
}

// Spaces next to a sign (".", "/", "-") are gaps the reader saw in the print of a date, not words.
void CloseSeparators(CReadText& chars) {
  for (size_t k = 0; k < chars.size();) {
    const bool beforeSign = k + 1 < chars.size() && !chars[k + 1].ch.isLetterOrNumber() && !chars[k + 1].ch.isSpace();
    const bool afterSign = k > 0 && !chars[k - 1].ch.isLetterOrNumber() && !chars[k - 1].ch.isSpace();
    if (chars[k].ch.isSpace() && (beforeSign || afterSign))
      chars.erase(chars.begin() + qsizetype(k));
    else
      ++k;
  }
}

// Every character a look-alike prints like: a 1 may be an l or an I.
QString LookAlikesOf(QChar c) {
  switch (c.unicode()) {
  case u'1':
    return QStringLiteral("lI");
  case u'l':
    return QStringLiteral("1I");
  case u'I':
    return QStringLiteral("1l");
  default: {
    const QChar other = LookAlikeOf(c);
    return other.isNull() ? QString() : QString(other);
  }
  }
}

// Under the threshold, as every doubt is told; a threshold of 0 leaves nothing uncertain.
void MakeUncertain(CReadChar& c, int uncertainBelow) {
  if (uncertainBelow <= 0) return;
  c.flags |= CF_Uncertain;
  c.confidence = std::min(c.confidence, uncertainBelow - 1);
}

// Letters that print like digits, read as the digits in a value that holds digits alone; each one a guess.
void LettersAsDigits(CReadText& chars, int uncertainBelow) {
  for (CReadChar& c : chars) {
    const QChar digit = LookAlikeOf(c.ch);
    if (!c.ch.isLetter() || digit.isNull() || !digit.isDigit()) continue;
    c.ch = digit;
    MakeUncertain(c, uncertainBelow);
  }
}

// The fewest look-alikes the reader was not sure of (or could not tell by their word) read as the characters they
// print like, so that the type accepts the text; each one a guess. Nothing changes when no such reading is accepted.
bool SwapLookAlikes(CReadText& chars, const CFieldDataType& type, const QLocale& locale, int uncertainBelow) {
  constexpr size_t kMostDoubts = 6;
  std::vector<size_t> doubts;
  for (size_t k = 0; k < chars.size(); ++k)
    if ((chars[k].lookAlike || (chars[k].flags & CF_Uncertain) || chars[k].confidence < uncertainBelow) &&
        !LookAlikesOf(chars[k].ch).isEmpty())
      doubts.push_back(k);
  if (doubts.empty() || doubts.size() > kMostDoubts) return false;
  // Each choice of other readings, the fewest changes first.
  std::vector<std::vector<std::pair<size_t, QChar>>> choices{{}};
  for (size_t k : doubts) {
    const size_t count = choices.size();
    for (size_t i = 0; i < count; ++i)
      for (QChar other : LookAlikesOf(chars[k].ch)) {
        auto choice = choices[i];
        choice.emplace_back(k, other);
        choices.push_back(std::move(choice));
      }
  }
  std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  for (const auto& choice : choices) {
    if (choice.empty()) continue;
    QString candidate = TextOf(chars);
    for (const auto& [k, other] : choice) candidate[qsizetype(k)] = other;
    if (Refuses(candidate, type, locale)) continue;
    for (const auto& [k, other] : choice) {
      chars[k].ch = other;
      MakeUncertain(chars[k], uncertainBelow);
    }
    return true;
  }
  return false;
}

}  // namespace

QChar LookAlikeOf(QChar c) {
  switch (c.unicode()) {
  case u'O':
  case u'o':
    return u'0';
  case u'0':
    return u'O';
  case u'l':
  case u'I':
  case u'|':
    return u'1';
  case u'1':
    return u'l';
  case u'S':
    return u'5';
  case u'5':
    return u'S';
  case u'B':
    return u'8';
  case u'8':
    return u'B';
  default:
    return {};
  }
}

void ApplyDataTypeToReading(CFieldReading& reading, const CFieldDataType& type, const QLocale& locale,
                            int uncertainBelow) {
  const QString raw = reading.text;
  if (raw.isEmpty()) return;
  CReadText chars(size_t(raw.size()));
  for (qsizetype i = 0; i < raw.size(); ++i) {
    CReadChar& c = chars[size_t(i)];
    c.ch = raw[i];
    c.confidence = size_t(i) < reading.confidence.size() ? reading.confidence[size_t(i)] : 100;
    c.flags = size_t(i) < reading.flags.size() ? reading.flags[size_t(i)] : 0;
    if (size_t(i) < reading.rects.size()) c.rect = reading.rects[size_t(i)];
    c.lookAlike = size_t(i) < reading.lookAlike.size() && reading.lookAlike[size_t(i)];
    c.source = int(i);
  }
  Process(chars, ProcessingOf(type));
  if (Refuses(TextOf(chars), type, locale)) {
    const auto swapLookAlikes = [&](CReadText& c) { SwapLookAlikes(c, type, locale, uncertainBelow); };
    const auto lettersAsDigits = [uncertainBelow](CReadText& c) { LettersAsDigits(c, uncertainBelow); };
    switch (type.kind) {
    case FVT_Number:
    case FVT_Currency:
      // A number has no spaces: "15000 .00" is 15000.00 read with a gap.
      FirstAccepted(chars, type, locale, RemoveSpaces, lettersAsDigits);
      break;
    case FVT_Date:
      FirstAccepted(chars, type, locale, CloseSeparators, RemoveSpaces, swapLookAlikes);
      break;
    default:
      // A code whose expression has no spaces: the reader's spaces are gaps in its print.
      FirstAccepted(chars, type, locale, RemoveSpaces, swapLookAlikes);
      break;
    }
  }
  QString text = TextOf(chars);
  const bool refused = Refuses(text, type, locale);
  // A blank beside a sign that joins ("INV - 1004", "INV -1908", "12 /4") is more often a gap the reader saw in print
  // than one the writer put there: the characters around it are in doubt, whatever the reader's confidence says.
  // After a full stop or a comma a blank is what people write.
  const auto joins = [](QChar c) { return c == u'-' || c == u'/' || c == u'\\' || c == u'_' || c == u'\u2013'; };
  std::vector<bool> besideGap(chars.size(), false);
  for (size_t k = 1; k + 1 < chars.size(); ++k) {
    if (!chars[k].ch.isSpace()) continue;
    size_t before = k, after = k;
    while (before > 0 && chars[before - 1].ch.isSpace()) --before;
    while (after < chars.size() && chars[after].ch.isSpace()) ++after;
    if (before == 0 || after == chars.size()) continue;
    const QChar left = chars[before - 1].ch, right = chars[after].ch;
    if (joins(left) || joins(right)) besideGap[before - 1] = besideGap[after] = true;
  }
  std::vector<CFieldReading::CVariant> lookAlikeVariants;
  for (size_t k = 0; k < chars.size(); ++k) {
    CReadChar& c = chars[k];
    if (c.ch.isSpace()) {
      c.confidence = 100, c.flags &= ~uint32_t(CF_Uncertain);
      continue;
    }
    if (refused || besideGap[k]) {
      MakeUncertain(c, uncertainBelow);
      continue;
    }
    // A look-alike stays in doubt when the type admits the other reading as well.
    const QChar other = LookAlikeOf(c.ch);
    if (!c.lookAlike || other.isNull()) continue;
    QString swapped = text;
    swapped[qsizetype(k)] = other;
    if (!Refuses(swapped, type, locale)) {
      MakeUncertain(c, uncertainBelow);
      lookAlikeVariants.push_back({int(k), int(k) + 1, QString(other), c.confidence});
    }
  }
  // The variants recognition gave for characters that kept their place.
  std::vector<int> placed(size_t(raw.size()), -1);
  for (size_t k = 0; k < chars.size(); ++k)
    if (chars[k].source >= 0 && placed[size_t(chars[k].source)] < 0) placed[size_t(chars[k].source)] = int(k);
  std::vector<CFieldReading::CVariant> variants;
  for (const CFieldReading::CVariant& v : reading.variants) {
    if (v.start < 0 || v.end > raw.size() || v.start >= v.end) continue;
    const int start = placed[size_t(v.start)];
    bool kept = start >= 0;
    for (int k = v.start; kept && k < v.end; ++k) kept = placed[size_t(k)] == start + (k - v.start);
    if (kept) variants.push_back({start, start + (v.end - v.start), v.replacement, v.confidence});
  }
  for (const CFieldReading::CVariant& v : lookAlikeVariants)
    if (std::none_of(variants.begin(), variants.end(), [&](const auto& w) {
          return w.start == v.start && w.end == v.end && w.replacement == v.replacement;
        }))
      variants.push_back(v);
  if (text != raw) {
    // What was read, for the one who verifies the value.
    int least = 100;
    for (const CReadChar& c : chars) least = std::min(least, c.confidence);
    variants.push_back({0, int(text.size()), raw, least});
  }
  reading.text = text;
  reading.valid = reading.valid && !refused;
  reading.confidence.clear(), reading.flags.clear(), reading.rects.clear(), reading.lookAlike.clear();
  for (const CReadChar& c : chars) {
    reading.confidence.push_back(c.confidence);
    reading.flags.push_back(c.flags);
    reading.rects.push_back(c.rect);
  }
  reading.variants = std::move(variants);
}

}  // namespace FormsController
