/*
 * Turns a word file on disk, or UTF-16 bytes already in memory, into text. Bytes are read under a
 * size limit, decoded by their byte order mark, else as UTF-8, else through a code page, and the
 * result is then checked once more. Failures come back as a problem value or a false ok, so
 * callers look at these before using the text.
 */
#include "WordFileText.h"

#include "Linvo.h"
#include "RegularFile.h"

#include <QStringDecoder>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucnv.h>

namespace FormsController {

namespace {

// Every surrogate stands in a pair, high then low: a lone or reversed one is no character of any text.
bool SurrogatesPaired(const QString& text) {
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c.isLowSurrogate()) return false;
    if (c.isHighSurrogate()) {
      if (i + 1 >= size || !text[i + 1].isLowSurrogate()) return false;
      // Steps over the low half, which would otherwise be met next and refused as a lone one: D83D
      // DE00 passes, DE00 D83D fails at its first unit.
      ++i;
    }
  }
  return true;
}

QString DecodeWithIcu(const QByteArray& bytes, unsigned codePage, bool* ok) {
  *ok = false;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = nullptr;
  for (const char* pattern : {"windows-%1", "cp%1", "ibm-%1"}) {
    // ICU calls do nothing when handed a failed status, so each name tried needs a fresh one.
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
  // Room is counted in UTF-16 units, two for each byte and 16 over: 10 bytes get 36. Output that
  // needs more ends as an overflow status, refused below with the other failures.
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

QString DecodedWordFileBytes(const QByteArray& bytes, unsigned codePage, bool* ok) {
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
    // Without a mark UTF-8 goes first, as it rejects most code page text: a lone E9 before an
    // ASCII letter is invalid and leads on to the code page.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (!decode.hasError()) return text;
  }
  return DecodeWithIcu(bytes, codePage, ok);
}

}  // namespace

// An empty input is good text, so only ok tells it from a refusal, which also returns an empty
// string.
QString DecodeWordFileText(const QByteArray& bytes, unsigned codePage, bool* ok) {
  QString text = DecodedWordFileBytes(bytes, codePage, ok);
  if (*ok && (text.contains(QChar(0)) || !SurrogatesPaired(text))) *ok = false;
  if (!*ok) return {};
  return text;
}

CWordFileBytes ReadWordFileBytes(const QString& path, qint64 maxSize) {
  CWordFileBytes read;
  const ::Image::COpenedRegularFile opened = ::Image::OpenRegularFileForReading(path);
  if (opened.fd < 0) {
    read.problem = opened.notRegular ? TWordFileProblem::NotRegular : TWordFileProblem::CannotOpen;
    read.error = opened.error;
    return read;
  }
  QByteArray& bytes = read.bytes;
  bool tooLarge = false, failed = false;
  struct stat info {};
  // Refuses a large file before reading it. When fstat fails the read goes on, and the loop keeps
  // the limit; exactly maxSize bytes still pass.
  if (::fstat(opened.fd, &info) == 0 && info.st_size > maxSize) {
    tooLarge = true;
  } else {
    if (info.st_size > 0) bytes.reserve(qsizetype(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        read.error = errno;
        failed = true;
        break;
      }
      if (got == 0) break;
      bytes.append(buffer, got);
      // The size may grow while it is read.
      if (bytes.size() > maxSize) {
        tooLarge = true;
        break;
      }
    }
  }
  ::close(opened.fd);
  // A partial read is dropped, so a cut-off list is not taken for a whole one.
  if (tooLarge || failed) {
    bytes.clear();
    read.problem = tooLarge ? TWordFileProblem::TooLarge : TWordFileProblem::CannotOpen;
  }
  return read;
}

CWordFileText ReadWordFileText(const QString& path, qint64 maxSize, unsigned codePage) {
  CWordFileText read;
  const CWordFileBytes file = ReadWordFileBytes(path, maxSize);
  if (file.problem != TWordFileProblem::None) {
    read.problem = file.problem;
    return read;
  }
  bool ok = false;
  read.text = DecodeWordFileText(file.bytes, codePage, &ok);
  if (!ok) read.problem = TWordFileProblem::NotText;
  return read;
}

CUnicodeTextLines DecodeUnicodeTextLines(const QByteArray& bytes) {
  CUnicodeTextLines read;
  if (bytes.startsWith("\xFE\xFF")) {
    read.problem = TUnicodeTextProblem::ReversedByteOrder;
    return read;
  }
  if (!bytes.startsWith("\xFF\xFE")) {
    read.problem = TUnicodeTextProblem::NoMark;
    return read;
  }
  // The word lists' decoding, which holds UTF-16 to its pairs, its even length and no NUL.
  bool ok = false;
  // The code page 0 is never used: the mark checked above selects UTF-16 first.
  const QString text = DecodeWordFileText(bytes, 0, &ok);
  if (!ok) {
    read.problem = TUnicodeTextProblem::NotText;
    return read;
  }
  qsizetype start = 0;
  // A final line break adds no empty line, but one in the middle counts: "a\r\n\r\nb\n" gives "a",
  // "" and "b".
  while (start < text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    qsizetype last = end;
    if (last > start && text[last - 1] == u'\r') --last;
    read.lines.push_back(text.mid(start, last - start));
    start = end + 1;
  }
  return read;
}

unsigned DefaultWordFileCodePage() {
  const int codePage = Linvo::Languages::GetCodePage(Linvo::Languages::GetSystemDefaultLanguage(), 0);
  return codePage > 0 ? unsigned(codePage) : 1252u;
}

}  // namespace FormsController
