// Reading and parsing flexible layout descriptions. A description file comes from outside: its kind, size and
// encoding are checked before its text is believed, and every line is checked before anything is made of it.

#include "EngineFlexibleDescription.h"

#include "QelError.h"
#include "QelMessage.h"
#include "RegularFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <set>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FormsController {

// One object for the whole process, made at the first call. The reference is not const, so a
// change made through it holds for later reads and parses.
CFlexibleDescriptionLimits& FlexibleDescriptionLimits() {
  static CFlexibleDescriptionLimits limits;
  return limits;
}

namespace {

// The second parameter is added only when there is one, such as the limit for a file that is too
// big.
[[noreturn]] void RefuseDescriptionFile(const char* key, const QString& path, const QString& more = {}) {
  std::vector<Qel::CUnicodeString> params{Qel::CUnicodeString(path)};
  if (!more.isEmpty()) params.emplace_back(more);
  throw Qel::CError(key, std::move(params));
}

// Decodes all of the bytes or nothing.
bool DecodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes, QString& text) {
  // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
  // would keep it, waiting for more input.
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  text = decoder.decode(bytes);
  return !decoder.hasError();
}

// A high surrogate without its low one (or the other way round) is no character: decoders let it through.
bool HasLoneSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A proper pair is stepped over as one. A low surrogate met first, or a high one at the very
    // end, falls to the branch below.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    else if (text[i].isSurrogate())
      return true;
  }
  return false;
}

}  // namespace

QString ReadFlexibleDescriptionFile(const QString& path) {
  const qint64 limit = FlexibleDescriptionLimits().fileBytes;
  if (path.isEmpty()) RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE", path);
  const ::Image::COpenedRegularFile opened = ::Image::OpenRegularFileForReading(path);
  if (opened.notRegular) RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE", path);
  if (opened.fd < 0)
    RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_UNREADABLE", path,
                          QString::fromLocal8Bit(strerror(opened.error)));
  // Until the descriptor is closed, failures are only noted in regular, tooBig and readError;
  // refusing at once would throw past the close and leak it.
  const int fd = opened.fd;
  QByteArray bytes;
  struct stat status {};
  // Asks the open descriptor, not the path, so a file put under the same name meanwhile makes no
  // difference. The flag tells only that fstat worked; the kind of file was settled when it was
  // opened.
  const bool regular = ::fstat(fd, &status) == 0;
  bool tooBig = regular && status.st_size > limit;
  int readError = 0;
  if (regular && !tooBig) {
    // The size may change meanwhile: never more than the limit and one byte is read.
    bytes.resize(qsizetype(limit) + 1);
    qsizetype got = 0;
    // One read may bring fewer bytes than asked for, so it goes on until the end of the file or a
    // full buffer; a read interrupted by a signal is repeated.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        readError = errno;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    // The extra byte tells a full file from one that is too long: with a limit of 100, 100 bytes
    // read pass and 101 do not.
    tooBig = got > limit;
  }
  ::close(fd);
  if (!regular) RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE", path);
  if (tooBig) RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_TOO_BIG", path, QString::number(limit));
  if (readError)
    RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_UNREADABLE", path, QString::fromLocal8Bit(strerror(readError)));

  QString text;
  bool decoded = false;
  // The byte order mark chooses the encoding and is cut off before decoding, so that it does not
  // end up in front of the header word.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    decoded = DecodeStrict(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3), text);
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const auto encoding = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    // UTF-16 has two bytes to a unit and the mark has two as well, so an odd size, say 7, means a
    // cut unit.
    decoded = bytes.size() % 2 == 0 && DecodeStrict(encoding, QByteArrayView(bytes).sliced(2), text);
  } else {
    // Without a byte order mark only UTF-8 is taken; a zero byte says the file is no text at all.
    decoded = !bytes.contains('\0') && DecodeStrict(QStringConverter::Utf8, bytes, text);
  }
  // An empty file passes as empty text; the parser then refuses it for want of a header.
  if (!decoded || HasLoneSurrogate(text)) RefuseDescriptionFile("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT", path);
  return text;
}

namespace {

// The source only names the text in the message; lines are counted from 1.
[[noreturn]] void RefuseLine(const QString& source, int line, const Qel::CUnicodeString& what) {
  throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_SYNTAX",
                    {Qel::CUnicodeString(source), Qel::CUnicodeString::FromInt(line), what});
}

// Words separated by blanks; a word in double quotes may hold blanks (and no quote).
bool SplitDescriptionWords(const QString& line, QStringList& words) {
  // The line field text "Total sum" gives three words, the last without its quotes, and "" gives
  // an empty word. False means a quote that is not closed, stands inside a bare word or is
  // followed directly by more text; words may then be partly filled.
  words.clear();
  qsizetype i = 0;
  while (true) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i == line.size()) return true;
    if (line[i] == u'"') {
      const qsizetype end = line.indexOf(u'"', i + 1);
      if (end < 0) return false;
      words << line.mid(i + 1, end - i - 1);
      i = end + 1;
      if (i < line.size() && line[i] != u' ' && line[i] != u'\t') return false;
    } else {
      qsizetype end = i;
      while (end < line.size() && line[end] != u' ' && line[end] != u'\t') {
        if (line[end] == u'"') return false;
        ++end;
      }
      words << line.mid(i, end - i);
      i = end;
    }
  }
}

// Kinds are matched with case, so Text is not text. The caller takes a negative result as an
// unknown kind.
int DescriptionFieldKind(const QString& word) {
  static const std::pair<const char*, int> kinds[] = {{"text", TNT_Text},       {"number", TNT_Number},
                                                      {"date", TNT_Date},       {"barcode", TNT_Barcode},
                                                      {"picture", TNT_Picture}, {"checkmark", TNT_Checkmark}};
  for (const auto& [name, kind] : kinds)
    if (word == QLatin1String(name)) return kind;
  return -1;
}

// A quoted word may be empty or have blanks at its ends, so both are refused here. The length is
// counted in UTF-16 units.
bool IsDescriptionFieldName(const QString& name) {
  static const QString forbidden = QStringLiteral("\\|/?\"[]:;*<>");
  if (name.trimmed() != name || name.isEmpty() || name.size() > 100) return false;
  for (QChar c : name)
    if (forbidden.contains(c) || c.category() == QChar::Other_Control) return false;
  return true;
}

// The rest of the line after the keyword, as it stands.
QString DescriptionRest(const QString& line, const QString& keyword) {
  // Works on the raw line and not on the split words, so quotes and inner runs of blanks stay in
  // the result.
  return line.trimmed().mid(keyword.size()).trimmed();
}

}  // namespace

// Gives a whole description or throws at the first bad line. The size is checked here too, since
// the text need not come from ReadFlexibleDescriptionFile.
CFlexibleDescription ParseFlexibleDescription(const QString& text, const QString& source) {
  const CFlexibleDescriptionLimits& limits = FlexibleDescriptionLimits();
  if (text.size() > limits.fileBytes) RefuseLine(source, 1, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_TOO_LONG"));
  CFlexibleDescription description;
  std::set<QString> names;
  QStringList comment;
  bool headerSeen = false;
  // Empty parts are kept, so index + 1 is the true line number in messages.
  const QStringList lines = text.split(u'\n');
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const int number = int(index + 1);
    QString line = lines[index];
    // The end of a CRLF line must go before the character check, which would refuse it as a
    // control character.
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.size() > limits.lineLength)
      RefuseLine(
          source, number,
          Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_LINE_TOO_LONG", Qel::CUnicodeString::FromInt(limits.lineLength)));
    if (HasLoneSurrogate(line))
      RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_CONTROL_CHARACTER"));
    for (QChar c : line)
      if (c != u'\t' && (c.category() == QChar::Other_Control || c.isNonCharacter()))
        RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_CONTROL_CHARACTER"));
    const QString trimmed = line.trimmed();
    // Stands after the length and character checks, so these hold for comment lines too. Past this
    // point the line has at least one word, which words.front() needs.
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    QStringList words;
    if (!SplitDescriptionWords(trimmed, words))
      RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_QUOTES"));
    const QString keyword = words.front();
    // The first line that is neither blank nor a comment must be exactly: flexible-layout 1.
    if (!headerSeen) {
      if (words.size() != 2 || keyword != QLatin1String("flexible-layout") || words[1] != QLatin1String("1"))
        RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_HEADER"));
      headerSeen = true;
      continue;
    }
    // A repeated name or number replaces the earlier one, while comment lines add up.
    if (keyword == QLatin1String("name")) {
      description.name = DescriptionRest(trimmed, keyword);
    } else if (keyword == QLatin1String("number")) {
      bool ok = false;
      // A wrong count of words leaves ok false, so a missing number is refused like a malformed
      // one.
      const int value = words.size() == 2 ? words[1].toInt(&ok) : 0;
      if (!ok || value < 0) RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_NUMBER"));
      description.number = value;
    } else if (keyword == QLatin1String("comment")) {
      comment << DescriptionRest(trimmed, keyword);
    } else if (keyword == QLatin1String("field")) {
      CFlexibleDescriptionElement element;
      element.line = number;
      if (words.size() < 3) RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_FIELD"));
      element.nodeType = DescriptionFieldKind(words[1]);
      if (element.nodeType < 0)
        RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_KIND", Qel::CUnicodeString(words[1])));
      element.name = words[2];
      if (!IsDescriptionFieldName(element.name))
        RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_NAME", Qel::CUnicodeString(words[2])));
      // Names that differ only in case count as the same: after Total, TOTAL is refused.
      if (!names.insert(element.name.toLower()).second)
        RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_TWICE", Qel::CUnicodeString(words[2])));
      if (words.size() != 3) {
        // page <n> at <left> <top> <width> <height>
        int values[5] = {};
        bool ok = words.size() == 10 && words[3] == QLatin1String("page") && words[5] == QLatin1String("at");
        // Word 5 is "at", so the page is word 4 and the rectangle words 6 to 9: field text Sum
        // page 2 at 10 20 300 40 gives page 2 and the rectangle 10, 20, 300, 40. The first word
        // that is no integer ends the loop with ok false.
        for (int k = 0; ok && k < 5; ++k) values[k] = words[k == 0 ? 4 : 5 + k].toInt(&ok);
        ok = ok && values[0] >= 1 && values[1] >= 0 && values[2] >= 0 && values[3] >= 1 && values[4] >= 1 &&
             values[1] <= limits.coordinate && values[2] <= limits.coordinate && values[3] <= limits.coordinate &&
             values[4] <= limits.coordinate;
        if (!ok) RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_PLACE"));
        element.page = values[0];
        element.rect = QRect(values[1], values[2], values[3], values[4]);
      }
      // Asked before adding, so the limit itself is allowed: with a limit of 3 the third field
      // finds 2 and goes in, the fourth finds 3 and is refused.
      if (int(description.elements.size()) == limits.elements)
        RefuseLine(
            source, number,
            Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_TOO_MANY", Qel::CUnicodeString::FromInt(limits.elements)));
      description.elements.push_back(element);
    } else {
      RefuseLine(source, number, Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_KEYWORD", Qel::CUnicodeString(keyword)));
    }
  }
  // Reached with text of blank and comment lines alone; the message names the last line.
  if (!headerSeen) RefuseLine(source, int(lines.size()), Qel::CMessage("MSG_EN_FLEXIBLE_DESCRIPTION_HEADER"));
  description.comment = comment.join(u'\n');
  return description;
}

}  // namespace FormsController
