#include "DataTypes/UserDictionaryTextFile.h"

#include "RegularFile.h"

#include "QelMessage.h"

#include <QDir>
#include <QStringDecoder>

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

bool CUserDictionaryTextFile::ReadWords() {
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
  const QString text = DecodeText(bytes, m_codePage, &ok);
  if (!ok) Fail("MSG_SH_WORD_FILE_NOT_TEXT");
  if (text.contains(QChar(0))) Fail("MSG_SH_WORD_FILE_NOT_TEXT");
  // Everything is checked before the first word goes in: a refused file adds nothing.
  CWordSet read;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (end - start > MaxLineLength) Fail("MSG_SH_WORD_FILE_LINE_TOO_LONG");
    // Each word is copied once, out of the file's text; the line itself is only looked at.
    ForEachWord(QStringView(text).mid(start, end - start), [&](QStringView word) {
      if (word.size() < MaxWordLength) read.Add(word.toString());
    });
    start = end + 1;
  }
  if (m_words->Count() == 0) *m_words = std::move(read);
  else
    for (const QString& word : read.Words()) m_words->Add(word);
  return true;
}

}  // namespace DataTypes
