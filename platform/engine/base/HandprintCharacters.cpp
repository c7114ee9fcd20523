// What the line recogniser of a Tesseract data file reads: the characters of its own character table. The file is
// installed data, but read as any outside file is: a regular file, a head that holds together, a table of a bounded
// size.

#include "Languages.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace FormsController {

namespace {

// Components of a data file: the LSTM recogniser and its character table.
constexpr int kHandprintRecogniser = 17;
constexpr int kHandprintCharacterTable = 21;
constexpr qint64 kMaxCharacterTable = 4 << 20;

}  // namespace

QString ReadHandprintCharacters(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return QString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const qint64 size = file.size();
  const QByteArray head = file.read(4);
  if (head.size() != 4) return QString();
  const qint32 entries = qFromLittleEndian<qint32>(head.constData());
  if (entries <= kHandprintCharacterTable || entries > 1000) return QString();
  const QByteArray table = file.read(qint64(entries) * 8);
  if (table.size() != entries * 8) return QString();
  std::vector<qint64> offsets;
  for (int i = 0; i < entries; ++i) offsets.push_back(qFromLittleEndian<qint64>(table.constData() + i * 8));
  if (offsets[kHandprintRecogniser] <= 0) return QString();
  const qint64 start = offsets[kHandprintCharacterTable];
  if (start <= 0 || start >= size) return QString();
  // The component ends where the next one present begins, or with the file.
  qint64 end = size;
  for (qint64 offset : offsets)
    if (offset > start) end = std::min(end, offset);
  if (end - start > kMaxCharacterTable || !file.seek(start)) return QString();
  const QByteArray text = file.read(end - start);
  if (text.size() != end - start) return QString();
  // The first line counts the entries; each further line starts with one entry, "NULL" standing for the space.
  const QList<QByteArray> lines = text.split('\n');
  QString characters;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype blank = line.indexOf(' ');
    const QByteArray entry = blank < 0 ? line : line.left(blank);
    const QString unichar = entry == "NULL" ? QStringLiteral(" ") : QString::fromUtf8(entry);
    for (QChar c : unichar)
      if (!characters.contains(c)) characters.append(c);
  }
  std::sort(characters.begin(), characters.end());
  return characters;
}

}  // namespace FormsController
