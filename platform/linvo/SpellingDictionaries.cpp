#include "SpellingDictionaries.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kMaxDictionaryBytes = 64LL * 1024 * 1024;
constexpr qint64 kMaxAffixBytes = 16LL * 1024 * 1024;
constexpr int kMaxLine = 1000;

QString& Folder() {
  static QString folder = QStringLiteral("/usr/share/hunspell");
  return folder;
}

// The encoding the .aff beside the .dic names ("SET ..."), read from its head only.
QByteArray EncodingOf(const QString& dicPath) {
  QString affPath = dicPath;
  affPath.chop(4);
  affPath += QStringLiteral(".aff");
  const QFileInfo info(affPath);
  QFile aff(affPath);
  if (!QFileInfo(info.canonicalFilePath()).isFile() || info.size() > kMaxAffixBytes || !aff.open(QIODevice::ReadOnly))
    return "UTF-8";
  for (int line = 0; line < 200 && !aff.atEnd(); ++line) {
    const QByteArray text = aff.readLine(kMaxLine).trimmed();
    if (text.startsWith("SET ")) return text.mid(4).trimmed();
  }
  return "UTF-8";
}

}  // namespace

QString SetBuiltinDictionaryFolder(const QString& folder) { return std::exchange(Folder(), folder); }

QString FindBuiltinDictionaryFile(Linvo::TLanguageId id) {
  if (!Linvo::Languages::IsValidId(id)) return {};
  const QLocale locale = Linvo::Languages::GetLocale(id);
  const QString full = locale.name();  // "de_DE"
  for (const QString& name : {full, full.section('_', 0, 0)}) {
    const QString path = Folder() + '/' + name + QStringLiteral(".dic");
    if (QFileInfo(QFileInfo(path).canonicalFilePath()).isFile()) return path;
  }
  return {};
}

bool ReadBuiltinDictionaryWords(const QString& path, QStringList& words, QString& reason) {
  words.clear();
  const QFileInfo info(path);
  // Installed dictionaries are often links to another locale's file: what counts is what they lead to.
  const QFileInfo target(info.canonicalFilePath());
  if (!target.exists() || !target.isFile()) {
    reason = QStringLiteral("not a regular file");
    return false;
  }
  if (target.size() > kMaxDictionaryBytes) {
    reason = QStringLiteral("larger than 64 MiB");
    return false;
  }
  QFile file(target.filePath());
  if (!file.open(QIODevice::ReadOnly)) {
    reason = file.errorString();
    return false;
  }
  bool counted = false;
  const QByteArray head = file.readLine(64).trimmed();
  const qint64 count = head.toLongLong(&counted);
  if (!counted || count < 0 || count > 10'000'000) {
    reason = QStringLiteral("no word count on its first line");
    return false;
  }
  // The words are decoded after all are read: a file not in the encoding its .aff names is said so, rather than shown
  // as garbled words. An 8-bit encoding decodes any bytes, so there the tell is a file whose every byte above ASCII
  // belongs to a well-formed UTF-8 sequence, which 8-bit text practically never is.
  const QByteArray encoding = EncodingOf(path);
  QStringDecoder decode(encoding.constData(), QStringDecoder::Flag::Stateless);
  if (!decode.isValid()) {
    reason = QStringLiteral("its .aff file names an unknown encoding (%1)").arg(QString::fromLatin1(encoding.left(40)));
    return false;
  }
  const bool eightBit = !QByteArray(decode.name()).toLower().startsWith("utf");
  bool beyondAscii = false, utf8Throughout = true;
  std::vector<QByteArray> raws;
  raws.reserve(size_t(std::min<qint64>(count, 1'000'000)));
  while (!file.atEnd()) {
    QByteArray line = file.readLine(kMaxLine);
    // A line longer than any word: the rest of it is skipped.
    if (!line.endsWith('\n') && !file.atEnd()) {
      while (!file.atEnd() && !file.readLine(kMaxLine).endsWith('\n')) {}
      continue;
    }
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('\t')) continue;
    const int slash = line.indexOf('/');
    if (slash == 0) continue;
    // The word ends at its flags ("/") or at the morphological fields after a blank or tab.
    QByteArray raw = slash > 0 ? line.left(slash) : line;
    for (const char end : {'\t', ' '})
      if (const int at = raw.indexOf(end); at > 0) raw.truncate(at);
    if (eightBit && utf8Throughout && std::any_of(raw.begin(), raw.end(), [](char c) { return uchar(c) >= 0x80; })) {
      beyondAscii = true;
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString asUtf8 = utf8(raw);
      (void)asUtf8;
      if (utf8.hasError()) utf8Throughout = false;
    }
    if (!raw.isEmpty()) raws.push_back(std::move(raw));
  }
  const QString mismatch =
      QStringLiteral("its words are not in the encoding its .aff file names (%1)").arg(QString::fromLatin1(encoding));
  if (eightBit && beyondAscii && utf8Throughout) {
    reason = mismatch;
    return false;
  }
  words.reserve(int(raws.size()));
  for (const QByteArray& raw : raws) {
    QString word = decode(raw);
    if (decode.hasError()) {
      words.clear();
      reason = mismatch;
      return false;
    }
    if (!word.isEmpty()) words << word;
  }
  return true;
}
