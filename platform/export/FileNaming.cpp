#include "FileNaming.h"
#include "FileNameTemplate.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QRegularExpression>
#include <QStringList>

namespace Export {

namespace {

QString Tag(const char* key) { return Qel::GetMessageText(key).Q(); }

// A tag with an argument: the tag text less its closing character, ':', the argument, the closing character.
bool IsArgumentTag(const QString& text, const QString& tag, QString* argument) {
  const QString open = tag.left(tag.size() - 1) + QLatin1Char(':');
  if (text.size() <= tag.size() || !text.startsWith(open) || !text.endsWith(tag.back())) return false;
  *argument = text.mid(open.size(), text.size() - open.size() - 1);
  return true;
}

// Characters no name may hold here: the literal set of the templates, the folder separators and controls.
QString SafeName(const QString& value) {
  QString safe;
  for (const QChar c : value)
    safe += (c.unicode() < 0x20 || QStringLiteral("/\\*?\"<>|:").contains(c)) ? QLatin1Char('_') : c;
  safe = safe.trimmed();
  // "." and ".." are no names of their own.
  if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size()) safe.fill(QLatin1Char('_'));
  return safe;
}

// The deepest import folder an export recreates: its last levels.
constexpr qsizetype MaxImportLevels = 8;

// A file's name may hold 255 bytes; the export adds an extension, a "(2)" and its temporary name's parts to it.
constexpr qsizetype MaxNameBytes = 200;

// The level cut at a character boundary to fit MaxNameBytes: a long barcode or field value still names a file.
QString Shortened(QString level) {
  while (level.toUtf8().size() > MaxNameBytes) {
    level.chop(level.size() > 1 && level.back().isLowSurrogate() ? 2 : 1);
  }
  level = level.trimmed();
  if (!level.isEmpty() && level.count(QLatin1Char('.')) == level.size()) level.fill(QLatin1Char('_'));
  return level;
}

[[noreturn]] void Invalid(const QString& text) {
  Qel::ThrowError(Qel::CError("MSG_EXP_NAME_TEMPLATE_INVALID").Param(text));
}

}  // namespace

namespace {

// checkOnly: the template is only read through, every tag of the syntax accepted, and nothing is named.
QString Expand(const QString& text, const CFileNameValues& values, bool allowSubfolders, bool checkOnly) {
  // "/" between levels is the stored "\" as typed here.
  const QString trimmed = StoredFileNameTemplate(text).trimmed();
  if (trimmed.isEmpty()) Invalid(text);
  const QString plain[][2] = {
      {Tag("MSG_EN_DEFAULT_PROJECT_TITLE"), values.project},
      {Tag("MSG_EN_DEFAULT_BATCH_TITLE"), values.batch},
      {Tag("MSG_EN_DEFAULT_TEMPLATE_TITLE"), values.definition},
      {Tag("MSG_EN_DEFAULT_SOURCEFILE_VALUE"), values.sourceFile},
      {Tag("MSG_EN_DEFAULT_BATCH_TYPE_VALUE"), values.batchType},
      {Tag("MSG_EN_DEFAULT_TIME_VALUE"), values.time},
      {Tag("MSG_EN_DEFAULT_BARCODE_VALUE"), values.barcode},
  };
  const QString subfolderTag = Tag("MSG_EN_DEFAULT_IMPORT_SUBFOLDER_VALUE");
  const QString indexTag = Tag("MSG_EN_DEFAULT_INDEX_VALUE");
  const QString registrationTag = Tag("MSG_EN_DEFAULT_REG_PARAM_VALUE");

  QString result;
  qsizetype at = 0;
  while (at < trimmed.size()) {
    const qsizetype open = trimmed.indexOf(QLatin1Char('<'), at);
    const QString literal = trimmed.mid(at, open < 0 ? -1 : open - at);
    for (const QChar c : literal)
      if (QStringLiteral("/*?\"<>|:").contains(c) || (c == QLatin1Char('\\') && !allowSubfolders)) Invalid(text);
    result += literal;
    if (open < 0) break;
    const qsizetype close = trimmed.indexOf(QLatin1Char('>'), open);
    if (close < 0) Invalid(text);
    const QString tag = trimmed.mid(open, close - open + 1);
    at = close + 1;
    // A tag that gives a value stands in the check as a name: "<Batch>.<Barcode>" is no "." of a name.
    const QString checked = QStringLiteral("x");
    bool known = false;
    for (const auto& [name, value] : plain)
      if (tag == name) {
        result += checkOnly ? checked : SafeName(value);
        known = true;
        break;
      }
    if (known) continue;
    QString argument;
    if (tag == subfolderTag) {
      if (!allowSubfolders) Invalid(text);
      if (checkOnly) continue;
      // The levels of the stored folder, each a safe name; "..", "." and empty levels name no folder, and an
      // absolute path is taken as relative. At most a few levels: a deep stored path cannot make a deep tree.
      QStringList levels;
      for (const QString& level :
           values.importSubfolder.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        const QString trimmed = level.trimmed();
        if (trimmed.isEmpty() || trimmed.count(QLatin1Char('.')) == trimmed.size()) continue;
        const QString safe = SafeName(trimmed);
        if (!safe.isEmpty()) levels << safe;
      }
      while (levels.size() > MaxImportLevels) levels.removeFirst();
      // The template's own "\" after the tag closes the last level; none is left dangling when there is none.
      result += levels.join(QLatin1Char('\\'));
      continue;
    }
    if (tag == registrationTag) continue;  // the bare form names no parameter
    if (IsArgumentTag(tag, registrationTag, &argument)) {
      if (argument.isEmpty()) Invalid(text);
      result +=
          checkOnly ? checked : SafeName(values.registrationValue ? values.registrationValue(argument) : QString());
      continue;
    }
    if (tag == indexTag || IsArgumentTag(tag, indexTag, &argument)) {
      if (checkOnly) {
        result += checked;
        continue;
      }
      QStringList given;
      if (tag == indexTag) {
        if (values.indexValues) given = values.indexValues();
      } else {
        for (const QString& field : argument.split(QLatin1Char(';')))
          given << (values.fieldValue ? values.fieldValue(field) : QString());
      }
      QStringList fieldValues;
      for (const QString& value : given)
        if (const QString safe = SafeName(value); !safe.isEmpty()) fieldValues << safe;
      result += fieldValues.join(QLatin1Char('_'));
      continue;
    }
    Invalid(text);
  }
  if (allowSubfolders) {
    // A name whose own level comes out empty ("<Batch>\<Definition>" for a document without a definition) takes
    // the fallback there: its folders must not become the file's name.
    const bool nameless = result.section(QLatin1Char('\\'), -1).trimmed().isEmpty();
    // Empty levels are dropped: "\\" and a leading "\" make no folder of their own.
    QStringList parts;
    for (const QString& part : result.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
      const QString level = part.trimmed();
      if (level.isEmpty()) continue;
      // No level may climb out of the export folder.
      if (level.count(QLatin1Char('.')) == level.size()) Invalid(text);
      parts << level;
    }
    if (nameless && !parts.isEmpty() && !checkOnly && !SafeName(values.fallback).isEmpty())
      parts << SafeName(values.fallback);
    result = parts.join(QLatin1Char('/'));
  }
  result = result.trimmed();
  if (checkOnly) return result;
  if (result.isEmpty()) result = SafeName(values.fallback);
  QStringList levels = result.split(QLatin1Char('/'));
  for (QString& level : levels) level = Shortened(level);
  result = levels.join(QLatin1Char('/'));
  if (result.isEmpty()) Invalid(text);
  return result;
}

}  // namespace

QString ExpandFileNameTemplate(const QString& text, const CFileNameValues& values, bool allowSubfolders) {
  return Expand(text, values, allowSubfolders, false);
}

bool IsFileNameTemplateValid(const QString& text) {
  try {
    Expand(text, {}, true, true);
    return true;
  } catch (const Qel::CError&) {
    return false;
  }
}

}  // namespace Export
