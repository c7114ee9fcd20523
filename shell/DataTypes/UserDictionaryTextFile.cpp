#include "DataTypes/UserDictionaryTextFile.h"

#include "RegularFile.h"

#include "QelMessage.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucnv.h>

namespace DataTypes {

namespace {

// Besides blanks and control characters: the ASCII punctuation that separates words in a list, and the
// typographic quotes, the bullet, the en and em dashes, the no-break space, the angle quotes and the micro sign.
constexpr char16_t ExtraDelimiters[] = {u'!',    u'"',    u'(',    u')',    u'*',    u',',    u'.',    u'/',
                                        u':',    u';',    u'<',    u'=',    u'>',    u'?',    u'[',    u']',
                                        u'{',    u'}',    0x201E, 0x2039, 0x2018, 0x2019, 0x201C, 0x201D,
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
  for (qsizetype i = 0; i <= line.size(); ++i) {
    const bool end = i == line.size() || CUserDictionaryTextFile::IsDelimiter(line[i]);
    if (end) {
      if (start >= 0) add(line.mid(start, i - start));
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
}

QString DecodeWithIcu(const QByteArray& bytes, unsigned codePage, bool* ok) {
  *ok = false;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = nullptr;
  for (const char* pattern : {"windows-%1", "cp%1", "ibm-%1"}) {
    status = U_ZERO_ERROR;
    converter = ucnv_open(QString::fromLatin1(pattern).arg(codePage).toLatin1().constData(), &status);
    if (U_SUCCESS(status) && converter) break;
    converter = nullptr;
  }
  if (!converter) return {};
  // A byte the code page has no character for makes the file unreadable rather than silently changed.
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  QString text;
  text.resize(bytes.size() * 2 + 16);
  status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                       bytes.constData(), int32_t(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return {};
  text.resize(length);
  *ok = true;
  return text;
}

}  // namespace

CUserDictionaryTextFile::CUserDictionaryTextFile(const QString& fileName, CWordSet* words, unsigned codePage)
    : m_fileName(fileName), m_words(words), m_codePage(codePage) {
  if (!m_words) Qel::GenerateInternalError();
}

CUserDictionaryTextFile::CUserDictionaryTextFile(const QString& fileName, unsigned codePage)
    : m_fileName(fileName), m_words(nullptr), m_codePage(codePage) {}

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
  *ok = true;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                          QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes.mid(2));
    *ok = !decode.hasError() && bytes.size() % 2 == 0;
    return text;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes.mid(3));
    *ok = !decode.hasError();
    return text;
  }
  {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (!decode.hasError()) return text;
  }
  return DecodeWithIcu(bytes, codePage, ok);
}

void CUserDictionaryTextFile::Fail(const char* reasonKey) const {
  Qel::ThrowError(Qel::CError("ERR_SH_WORD_FILE_UNREADABLE",
                              {Qel::CUnicodeString(QDir::toNativeSeparators(m_fileName)),
                               Qel::GetMessageText(reasonKey)}));
}

QString CUserDictionaryTextFile::ReadText() const {
  const FormsController::COpenedRegularFile opened = FormsController::OpenRegularFileForReading(m_fileName);
  if (opened.fd < 0) Fail(opened.notRegular ? "MSG_SH_WORD_FILE_NOT_REGULAR" : "MSG_SH_WORD_FILE_CANNOT_OPEN");
  QByteArray bytes;
  bool tooLarge = false, failed = false;
  struct stat info {};
  if (::fstat(opened.fd, &info) == 0 && info.st_size > MaxFileSize) {
    tooLarge = true;
  } else {
    if (info.st_size > 0) bytes.reserve(qsizetype(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      bytes.append(buffer, got);
      if (bytes.size() > MaxFileSize) {
        tooLarge = true;
        break;
      }
    }
  }
  ::close(opened.fd);
  if (tooLarge) Fail("MSG_SH_WORD_FILE_TOO_LARGE");
  if (failed) Fail("MSG_SH_WORD_FILE_CANNOT_OPEN");
  bool ok = false;
  QString text = DecodeText(bytes, m_codePage, &ok);
  if (!ok) Fail("MSG_SH_WORD_FILE_NOT_TEXT");
  if (text.contains(QChar(0))) Fail("MSG_SH_WORD_FILE_NOT_TEXT");
  return text;
}

template <typename Add>
void CUserDictionaryTextFile::ForEachWordOfText(const QString& text, Add&& add) const {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (end - start > MaxLineLength) Fail("MSG_SH_WORD_FILE_LINE_TOO_LONG");
    // The line itself is only looked at.
    ForEachWord(QStringView(text).mid(start, end - start), [&](QStringView word) {
      if (word.size() < MaxWordLength) add(word);
    });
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
  if (m_words->Count() == 0) *m_words = std::move(read);
  else
    for (const QString& word : read.Words()) m_words->Add(word);
  return true;
}

namespace {

// Keeps the first of each run of equal words in spans sorted stably.
void KeepFirstOfEqual(QStringView text, std::vector<CWordSpan>& spans) {
  const auto same = [text](const CWordSpan& a, const CWordSpan& b) {
    return a.length == b.length && QStringView(text).mid(a.offset, a.length) == QStringView(text).mid(b.offset, b.length);
  };
  spans.erase(std::unique(spans.begin(), spans.end(), same), spans.end());
}

}  // namespace

CDistinctWords CUserDictionaryTextFile::ReadDistinctWords() {
  CDistinctWords read;
  read.text = ReadText();
  // Spans are cheap, but a file of one-letter words has millions of them: they are made distinct a block at a
  // time, so that what is held stays near the number of distinct words.
  constexpr size_t Block = size_t(1) << 20;
  std::vector<CWordSpan> block;
  // A word takes at least two characters of the text, its own and the one that ends it.
  block.reserve(std::min<size_t>(Block, size_t(read.text.size()) / 2 + 1));
  quint32 ordinal = 0;
  const QChar* const begin = read.text.constData();
  ForEachWordOfText(read.text, [&](QStringView word) {
    block.push_back({quint32(word.data() - begin), quint32(word.size()), ordinal++});
    if (block.size() == Block) {
      SortWordSpans(read.text, block);
      KeepFirstOfEqual(read.text, block);
      read.sorted.insert(read.sorted.end(), block.begin(), block.end());
      block.clear();
    }
  });
  if (read.sorted.empty()) {
    read.sorted = std::move(block);
  } else {
    // Blocks come in the file's order, so a stable sort still keeps each word's first place.
    read.sorted.insert(read.sorted.end(), block.begin(), block.end());
  }
  SortWordSpans(read.text, read.sorted);
  KeepFirstOfEqual(read.text, read.sorted);
  read.wordCount = ordinal;
  return read;
}

void SortWordSpans(QStringView text, std::vector<CWordSpan>& spans) {
  // Most significant character first: the spans are dealt into buckets by their character at one depth, and each
  // bucket is dealt again one character deeper. Dealing is stable. Bucket 0 holds words that end at that depth (all
  // equal), 1–255 the characters below U+00FF, 256 all others (sorted there by comparing from that depth); a small
  // bucket is sorted by insertion.
  struct CTask {
    size_t first, last;
    qsizetype depth;
  };
  const auto key = [text](const CWordSpan& s, qsizetype depth) -> int {
    if (depth >= qsizetype(s.length)) return 0;
    const char16_t c = text[s.offset + depth].unicode();
    return c < 255 ? c + 1 : 256;
  };
  const auto lessFrom = [text](qsizetype depth) {
    return [text, depth](const CWordSpan& a, const CWordSpan& b) {
      return text.mid(a.offset + depth, a.length - depth) < text.mid(b.offset + depth, b.length - depth);
    };
  };
  std::vector<CWordSpan> dealt(spans.size());
  std::vector<CTask> tasks{{0, spans.size(), 0}};
  size_t counts[257];
  while (!tasks.empty()) {
    const CTask task = tasks.back();
    tasks.pop_back();
    const size_t n = task.last - task.first;
    if (n < 2) continue;
    CWordSpan* const first = spans.data() + task.first;
    if (n < 32) {
      const auto less = lessFrom(task.depth);
      for (size_t i = 1; i < n; ++i) {
        const CWordSpan moving = first[i];
        size_t j = i;
        for (; j > 0 && less(moving, first[j - 1]); --j) first[j] = first[j - 1];
        first[j] = moving;
      }
      continue;
    }
    std::fill(std::begin(counts), std::end(counts), size_t(0));
    for (size_t i = 0; i < n; ++i) ++counts[key(first[i], task.depth)];
    // All in one bucket: nothing moves, the next character decides.
    const int only = int(std::find(std::begin(counts), std::end(counts), n) - std::begin(counts));
    if (only == 0) continue;
    if (only == 256) {
      std::stable_sort(first, first + n, lessFrom(task.depth));
      continue;
    }
    if (only < 257) {
      tasks.push_back({task.first, task.last, task.depth + 1});
      continue;
    }
    size_t starts[257];
    size_t at = 0;
    for (int b = 0; b < 257; ++b) {
      starts[b] = at;
      at += counts[b];
    }
    CWordSpan* const out = dealt.data() + task.first;
    for (size_t i = 0; i < n; ++i) out[starts[key(first[i], task.depth)]++] = first[i];
    std::copy(out, out + n, first);
    at = task.first;
    for (int b = 0; b < 257; ++b) {
      const size_t end = at + counts[b];
      if (b == 256)
        std::stable_sort(spans.data() + at, spans.data() + end, lessFrom(task.depth));
      else if (b > 0)
        tasks.push_back({at, end, task.depth + 1});
      at = end;
    }
  }
}

}  // namespace DataTypes
