#include "DataTypes/UserDictionaryTextFile.h"

#include "RegularFile.h"
#include "WordFileText.h"

#include "QelMessage.h"

#include <QDir>
#include <QtEndian>
#include <QSysInfo>

#include <algorithm>
#include <memory>

namespace DataTypes {

namespace {

// Besides blanks and control characters: the ASCII punctuation that separates words in a list, and the
// typographic quotes, the bullet, the en and em dashes, the no-break space, the angle quotes and the micro sign.
constexpr char16_t ExtraDelimiters[] = {u'!',   u'"',   u'(',   u')',   u'*',   u',',   u'.',   u'/',
                                        u':',   u';',   u'<',   u'=',   u'>',   u'?',   u'[',   u']',
                                        u'{',   u'}',   0x201E, 0x2039, 0x2018, 0x2019, 0x201C, 0x201D,
                                        0x2022, 0x2013, 0x2014, 0x203A, 0x00A0, 0x00AB, 0x00B5, 0x00BB};

// Which ASCII characters end a word, looked up rather than searched: a long file asks once per character.
struct CAsciiDelimiters {
  bool ends[128] = {};
  constexpr CAsciiDelimiters() {
    for (int c = 0; c <= 0x20; ++c) ends[c] = true;
    for (char16_t d : ExtraDelimiters)
      if (d < 128) ends[d] = true;
  }
};
constexpr CAsciiDelimiters AsciiDelimiters;

// Calls add with each word of the line, in order, as a view into it.
template <typename Add>
void ForEachWord(QStringView line, Add&& add) {
  qsizetype start = -1;
  for (qsizetype i = 0; i < line.size(); ++i) {
    // ASCII from the table here, without a call: a long file asks once per character.
    const char16_t c = line[i].unicode();
    if (c < 128 ? AsciiDelimiters.ends[c] : CUserDictionaryTextFile::IsDelimiter(QChar(c))) {
      if (start >= 0) add(line.mid(start, i - start));
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
  if (start >= 0) add(line.mid(start));
}

}  // namespace

CUserDictionaryTextFile::CUserDictionaryTextFile(const QString& fileName, CWordSet* words, unsigned codePage)
    : m_fileName(fileName), m_words(words), m_codePage(codePage) {
  if (!m_words) Qel::GenerateInternalError();
}

CUserDictionaryTextFile::CUserDictionaryTextFile(const QString& fileName, unsigned codePage, bool wholeLines)
    : m_fileName(fileName), m_words(nullptr), m_codePage(codePage), m_wholeLines(wholeLines) {}

bool CUserDictionaryTextFile::IsDelimiter(QChar c) {
  if (c.unicode() < 128) return AsciiDelimiters.ends[c.unicode()];
  if (c.isSpace()) return true;
  for (char16_t d : ExtraDelimiters)
    if (c.unicode() == d) return true;
  return false;
}

std::vector<QString> CUserDictionaryTextFile::SplitLine(const QString& line) {
  std::vector<QString> words;
  ForEachWord(line, [&](QStringView word) { words.push_back(word.toString()); });
  return words;
}

QString CUserDictionaryTextFile::DecodeText(const QByteArray& bytes, unsigned codePage, bool* ok) {
  return FormsController::DecodeWordFileText(bytes, codePage, ok);
}

void CUserDictionaryTextFile::Fail(const char* reasonKey) const {
  Qel::ThrowError(Qel::CError("ERR_SH_WORD_FILE_UNREADABLE", {Qel::CUnicodeString(QDir::toNativeSeparators(m_fileName)),
                                                              Qel::GetMessageText(reasonKey)}));
}

QString CUserDictionaryTextFile::ReadText() const {
  // The engine's reader, which a data type's file of allowed values is read with too.
  FormsController::CWordFileText read = FormsController::ReadWordFileText(m_fileName, MaxFileSize, m_codePage);
  switch (read.problem) {
  case FormsController::TWordFileProblem::None:
    break;
  case FormsController::TWordFileProblem::NotRegular:
    Fail("MSG_SH_WORD_FILE_NOT_REGULAR");
  case FormsController::TWordFileProblem::CannotOpen:
    Fail("MSG_SH_WORD_FILE_CANNOT_OPEN");
  case FormsController::TWordFileProblem::TooLarge:
    Fail("MSG_SH_WORD_FILE_TOO_LARGE");
  case FormsController::TWordFileProblem::NotText:
    Fail("MSG_SH_WORD_FILE_NOT_TEXT");
  }
  return std::move(read.text);
}

template <typename Add>
void CUserDictionaryTextFile::ForEachWordOfText(const QString& text, Add&& add) const {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (end - start > MaxLineLength) Fail("MSG_SH_WORD_FILE_LINE_TOO_LONG");
    // The line itself is only looked at.
    const QStringView line = QStringView(text).mid(start, end - start);
    if (m_wholeLines) {
      const QStringView value = line.trimmed();
      if (!value.isEmpty() && value.size() < MaxWordLength) add(value);
    } else {
      ForEachWord(line, [&](QStringView word) {
        if (word.size() < MaxWordLength) add(word);
      });
    }
    start = end + 1;
  }
}

bool CUserDictionaryTextFile::ReadWords() {
  if (!m_words) Qel::GenerateInternalError();
  const QString text = ReadText();
  // Everything is checked before the first word goes in: a refused file adds nothing.
  CWordSet read;
  // Each word is copied once, out of the file's text.
  ForEachWordOfText(text, [&](QStringView word) { read.Add(word.toString()); });
  if (m_words->Count() == 0)
    *m_words = std::move(read);
  else
    for (const QString& word : read.Words()) m_words->Add(word);
  return true;
}

namespace {

// A span while it is sorted, with four code units of its word from the depth being sorted: the first in the highest
// bits, 0 past the word's end (no word holds U+0000). Comparing two keys compares those units as strings compare
// them, so a run is dealt by reading the text once per four units rather than once per unit: in the sort's order
// the text is read where it is least likely to be in the cache, and a long list's text does not fit there. The
// fields have no initial values, so that a long list's buffers are not cleared before they are written.
struct CKeyedSpan {
  quint64 key;
  quint32 offset, length, ordinal;
  // A later copy of a word before it: only the first is kept.
  bool repeat;
};

quint64 KeyAt(const char16_t* text, const CKeyedSpan& span, quint32 depth) {
  const quint32 left = span.length > depth ? span.length - depth : 0;
  const char16_t* const at = text + span.offset + depth;
  if (left >= 4) {
    // The four units in one read, in the machine's own order as the text holds them: the first comes out highest
    // on a big-endian machine, lowest on a little-endian one, where the units are turned round.
    const quint64 units = qFromUnaligned<quint64>(at);
    // The end of a word is told by a unit of 0: a word holding one would sort among equal words.
    if (((units - 0x0001000100010001ull) & ~units & 0x8000800080008000ull) != 0) Qel::GenerateInternalError();
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
      return units;
    else
      return units << 48 | (units << 16 & 0x0000FFFF00000000ull) | (units >> 16 & 0x00000000FFFF0000ull) | units >> 48;
  }
  quint64 key = 0;
  for (quint32 i = 0; i < 4; ++i) {
    const char16_t c = i < left ? at[i] : char16_t(0);
    if (c == 0 && i < left) Qel::GenerateInternalError();
    key = key << 16 | c;
  }
  return key;
}

// Puts items in ascending order of key, equal keys in their order (stable): a few by insertion, more by dealing
// them a byte at a time from the lowest, only on the bytes in which some keys differ.
void SortByKey(CKeyedSpan* items, CKeyedSpan* spare, size_t count, quint64 differ) {
  if (count < 32) {
    for (size_t i = 1; i < count; ++i) {
      const CKeyedSpan moving = items[i];
      size_t j = i;
      for (; j > 0 && moving.key < items[j - 1].key; --j) items[j] = items[j - 1];
      items[j] = moving;
    }
    return;
  }
  CKeyedSpan* from = items;
  CKeyedSpan* to = spare;
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xFF) == 0) continue;
    size_t starts[256] = {};
    for (size_t i = 0; i < count; ++i) ++starts[(from[i].key >> shift) & 0xFF];
    size_t at = 0;
    for (size_t& start : starts) {
      const size_t n = start;
      start = at;
      at += n;
    }
    for (size_t i = 0; i < count; ++i) to[starts[(from[i].key >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + count, items);
}

// Sorts the items stably by their words' code units, using spare (as many items) for dealing. Each run of equal
// words after the first is marked as a repeat.
void SortKeyed(const char16_t* units, CKeyedSpan* items, CKeyedSpan* spare, size_t count) {
  // Each task is a run of items whose words agree in their first depth units.
  struct CTask {
    size_t first, last;
    quint32 depth;
  };
  std::vector<CTask> tasks{{0, count, 0}};
  while (!tasks.empty()) {
    const CTask task = tasks.back();
    tasks.pop_back();
    CKeyedSpan* const first = items + task.first;
    const size_t n = task.last - task.first;
    quint64 differ = 0;
    for (size_t i = 0; i < n; ++i) {
      first[i].key = KeyAt(units, first[i], task.depth);
      differ |= first[i].key ^ first[0].key;
    }
    if (differ != 0) SortByKey(first, spare + task.first, n, differ);
    // A run of equal keys whose words end within these four units holds one word; others go four units deeper.
    for (size_t at = 0; at < n;) {
      size_t end = at + 1;
      while (end < n && first[end].key == first[at].key) ++end;
      if (end - at > 1) {
        if ((first[at].key & 0xFFFF) == 0) {
          for (size_t i = at + 1; i < end; ++i) first[i].repeat = true;
        } else {
          tasks.push_back({task.first + at, task.first + end, task.depth + 4});
        }
      }
      at = end;
    }
  }
}

// The count spans that forEach hands out, sorted by their words' code units, only the first of each word kept. The
// result is allocated at its size, after the sort.
template <typename ForEach>
std::vector<CWordSpan> DistinctSortedSpans(QStringView text, size_t count, ForEach&& forEach) {
  if (count == 0) return {};
  const auto buffers = std::make_unique_for_overwrite<CKeyedSpan[]>(2 * count);
  CKeyedSpan* const items = buffers.get();
  size_t filled = 0;
  forEach([&](const CWordSpan& span) {
    if (filled == count || span.offset > size_t(text.size()) || span.length > size_t(text.size()) - span.offset)
      Qel::GenerateInternalError();
    items[filled++] = {0, span.offset, span.length, span.ordinal, false};
  });
  if (filled != count) Qel::GenerateInternalError();
  SortKeyed(text.utf16(), items, items + count, count);
  std::vector<CWordSpan> sorted;
  sorted.reserve(size_t(std::count_if(items, items + count, [](const CKeyedSpan& i) { return !i.repeat; })));
  for (size_t i = 0; i < count; ++i)
    if (!items[i].repeat) sorted.push_back({items[i].offset, items[i].length, items[i].ordinal});
  return sorted;
}

// Spans kept in chunks of a fixed size as they are taken, none reserved ahead: memory reserved but never written is
// where the next large blocks land, and each of their pages then costs a fault on its first write.
class CSpanChunks {
public:
  void Add(const CWordSpan& span) {
    if (m_count == m_chunks.size() * ChunkSize) m_chunks.push_back(std::make_unique<CWordSpan[]>(ChunkSize));
    m_chunks.back()[m_count % ChunkSize] = span;
    ++m_count;
  }
  size_t Count() const { return m_count; }
  void Clear() {
    m_chunks.clear();
    m_count = 0;
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (size_t i = 0; i < m_count; ++i) f(m_chunks[i / ChunkSize][i % ChunkSize]);
  }

private:
  static constexpr size_t ChunkSize = 4096;
  std::vector<std::unique_ptr<CWordSpan[]>> m_chunks;
  size_t m_count = 0;
};

}  // namespace

CDistinctWords CUserDictionaryTextFile::ReadDistinctWords() {
  CDistinctWords read;
  read.text = ReadText();
  // Spans are cheap, but a file of one-letter words has millions of them: they are made distinct a block at a
  // time, so that what is held stays near the number of distinct words.
  constexpr size_t Block = DistinctBlock;
  CSpanChunks block;
  std::vector<CWordSpan> earlier;
  const auto blockSpans = [&block](auto&& f) { block.ForEach(f); };
  quint32 ordinal = 0;
  const QChar* const begin = read.text.constData();
  ForEachWordOfText(read.text, [&](QStringView word) {
    block.Add({quint32(word.data() - begin), quint32(word.size()), ordinal++});
    if (block.Count() == Block) {
      const std::vector<CWordSpan> distinct = DistinctSortedSpans(read.text, block.Count(), blockSpans);
      earlier.insert(earlier.end(), distinct.begin(), distinct.end());
      block.Clear();
    }
  });
  if (earlier.empty()) {
    read.sorted = DistinctSortedSpans(read.text, block.Count(), blockSpans);
  } else {
    // Blocks come in the file's order, so a stable sort still keeps each word's first place.
    block.ForEach([&earlier](const CWordSpan& span) { earlier.push_back(span); });
    block.Clear();
    read.sorted = DistinctSortedSpans(read.text, earlier.size(), [&earlier](auto&& f) {
      for (const CWordSpan& span : earlier) f(span);
    });
  }
  read.wordCount = ordinal;
  return read;
}

}  // namespace DataTypes
