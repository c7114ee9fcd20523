/*
 * Converts a field's text details and settings to compact stored forms and back, and checks a
 * field's text against its data type. Character records become fixed-size binary, while variants
 * and settings become JSON; the readers that return an optional give nothing once a stored value
 * has the wrong kind or range. Several kinds of settings share one JSON record: PackDataType
 * writes the data type, and the With functions each replace one keyed part that a matching Of
 * function reads back. Writers leave defaults out, so an empty string stands for a record without
 * special settings. ParseValue reads text by kind and locale and gathers errors and warnings; for
 * dates it tries the pictures of DatePicturesOf in order.
 */
#include "FieldText.h"

#include "AllowedValuesSource.h"
#include "EngineBarcodeSettings.h"
#include "EngineCheckmarkValues.h"
#include "EngineServiceFields.h"

#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineTextRecognition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>

namespace FormsController {

namespace {

// flags u32, left, top, width, height i32, page i16, confidence u8, one spare byte.
constexpr qsizetype CharRecordSize = 24;

// Stored bytes are little-endian whatever the machine, so a record written on one platform can be
// read on another. The Qt call also copes with an address that is not aligned.
void Put32(char* at, uint32_t v) { qToLittleEndian<quint32>(v, at); }
uint32_t Get32(const char* at) { return qFromLittleEndian<quint32>(at); }

}  // namespace

// One uncertain character is enough to make the whole text uncertain; a text without characters is
// certain.
bool CTextData::IsUncertain() const {
  for (const CCharData& c : chars)
    if (c.flags & CF_Uncertain) return true;
  return false;
}

// Writes one 24-byte record per character, in text order, with no header or count: three
// characters give 72 bytes. UnpackChars therefore needs the text's length from its caller to check
// the size. The buffer starts zeroed, which leaves the spare byte at offset 23 at the zero that
// UnpackChars demands.
QByteArray PackChars(const std::vector<CCharData>& chars) {
  QByteArray bytes(qsizetype(chars.size()) * CharRecordSize, '\0');
  char* at = bytes.data();
  for (const CCharData& c : chars) {
    Put32(at, c.flags);
    // A QRect with zero width and height is null even when its left and top are not zero. Such a
    // position is dropped here, because UnpackChars refuses a record that has a position but no
    // area.
    Put32(at + 4, uint32_t(c.rect.isNull() ? 0 : c.rect.left()));
    Put32(at + 8, uint32_t(c.rect.isNull() ? 0 : c.rect.top()));
    Put32(at + 12, uint32_t(c.rect.isNull() ? 0 : c.rect.width()));
    Put32(at + 16, uint32_t(c.rect.isNull() ? 0 : c.rect.height()));
    // The page is kept in 16 bits with its sign, so -1 comes back as -1. A page above 32767 would
    // not survive the cast.
    qToLittleEndian<qint16>(qint16(c.page), at + 20);
    at[22] = char(uint8_t(c.confidence));
    at += CharRecordSize;
  }
  return bytes;
}

// All or nothing: a single bad record discards the whole list, so a caller never gets characters
// that are partly read. The length is that of the text the records belong to, and the byte count
// must match it exactly.
std::optional<std::vector<CCharData>> UnpackChars(const QByteArray& bytes, qsizetype length) {
  // The length is bounded before it is multiplied, so the product cannot overflow, and nothing is
  // allocated for a length the data does not back up.
  if (length < 0 || length > MaxStoredTextLength || bytes.size() != length * CharRecordSize) return std::nullopt;
  std::vector<CCharData> chars;
  chars.resize(static_cast<size_t>(length));
  const char* at = bytes.constData();
  for (CCharData& c : chars) {
    c.flags = Get32(at);
    const int32_t left = int32_t(Get32(at + 4)), top = int32_t(Get32(at + 8));
    const int32_t width = int32_t(Get32(at + 12)), height = int32_t(Get32(at + 16));
    c.page = qFromLittleEndian<qint16>(at + 20);
    c.confidence = uint8_t(at[22]);
    // Flags outside the known set, a confidence above 100, a page below -1, a negative coordinate
    // or a spare byte in use each mark the record as damaged.
    if ((c.flags & ~KnownCharFlags) || c.confidence > 100 || c.page < -1 || width < 0 || height < 0 || left < 0 ||
        top < 0 || at[23] != 0)
      return std::nullopt;
    // A rectangle is either a real area or all zeros. Left 5, top 5, width 10, height 0 is neither
    // and fails, while four zeros leave the character with the null rectangle it already has.
    if (width > 0 && height > 0)
      c.rect = QRect(left, top, width, height);
    else if (left || top || width || height)
      return std::nullopt;
    at += CharRecordSize;
  }
  return chars;
}

// Each variant becomes an array of four in the order start, end, replacement, confidence, for
// example [0,2,"d",80]. An empty list is stored as no bytes at all, not as "[]", and
// UnpackVariants reads no bytes as an empty list.
QByteArray PackVariants(const std::vector<CVariantData>& variants) {
  if (variants.empty()) return {};
  QJsonArray list;
  for (const CVariantData& v : variants) list.append(QJsonArray{v.start, v.end, v.replacement, v.confidence});
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The length is that of the text the variants refer to. It limits both the accepted size of the
// JSON and the positions inside it, so the right text must be at hand before its variants can be
// read.
std::optional<std::vector<CVariantData>> UnpackVariants(const QByteArray& bytes, qsizetype length) {
  std::vector<CVariantData> variants;
  if (bytes.isEmpty()) return variants;
  // A variant is a few characters: a list longer than a few per character is no list the engine wrote.
  if (bytes.size() > 64 * (length + 1) + 4096) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  for (const QJsonValue& entry : document.array()) {
    const QJsonArray v = entry.toArray();
    if (v.size() != 4 || !v[0].isDouble() || !v[1].isDouble() || !v[2].isString() || !v[3].isDouble())
      return std::nullopt;
    // A number that is not whole, or does not fit an int, turns into -1 here, and the range check
    // that follows then refuses it.
    CVariantData d{v[0].toInt(-1), v[1].toInt(-1), v[2].toString(), v[3].toInt(-1)};
    // The end may equal the start or the text's length: for a text of 5 characters, 3 to 5 is
    // accepted and 3 to 6 is not.
    if (d.start < 0 || d.end < d.start || d.end > length || d.confidence < 0 || d.confidence > 100 ||
        d.replacement.size() > 256)
      return std::nullopt;
    variants.push_back(std::move(d));
  }
  return variants;
}

// Builds character records when just a confidence per character is known; rectangles and pages
// keep their defaults. With bytes 90 and 40, a length of 3 and a limit of 50, the result is 90,
// then 40 marked uncertain, then 100 for the missing byte. The length must not be negative.
std::vector<CCharData> CharsFromConfidence(const QByteArray& confidence, qsizetype length, int uncertainBelow) {
  std::vector<CCharData> chars;
  chars.resize(static_cast<size_t>(length));
  for (qsizetype i = 0; i < length; ++i) {
    // The byte is read as unsigned and capped, so a stored 200 counts as 100 and not as a negative
    // number.
    const int c = i < confidence.size() ? std::min(100, int(uchar(confidence[i]))) : 100;
    chars[size_t(i)].confidence = c;
    if (c < uncertainBelow) chars[size_t(i)].flags = CF_Uncertain;
  }
  return chars;
}

// One byte per character, in the form CharsFromConfidence takes. Flags, rectangles and pages are
// lost on this way, so PackChars is the one to use when they matter.
QByteArray ConfidenceOf(const std::vector<CCharData>& chars) {
  QByteArray bytes;
  bytes.reserve(qsizetype(chars.size()));
  for (const CCharData& c : chars) bytes.append(char(c.confidence));
  return bytes;
}

namespace {

// Boundaries are looked for in a stretch around the position, not in the whole text, so that an edit of a long
// text costs no more than one of a short one. No real cluster is longer than the margin; the stretch does not
// begin inside a surrogate pair or a run of regional indicators, whose pairs are counted from the run's start.
constexpr int kClusterSearchMargin = 64;

// A regional indicator takes two UTF-16 units, so the last unit of a text can never start one. The
// index must not be negative; the caller checks that before it looks back.
bool IsRegionalIndicatorAt(const QString& text, int i) {
  return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() &&
         QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) >= 0x1F1E6 &&
         QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) <= 0x1F1FF;
}

// Gives the index where the search stretch begins. From position 200 it starts at 136, or at 135
// when 136 is the second half of a surrogate pair. Inside a run of regional indicators it then
// walks back one indicator, two units, at a time to the run's start, since a flag is a pair of
// them and starting at an odd one would pair them wrongly.
int ClusterSearchFrom(const QString& text, int position) {
  int from = std::max(0, position - kClusterSearchMargin);
  if (from > 0 && text.at(from).isLowSurrogate()) --from;
  while (from >= 2 && IsRegionalIndicatorAt(text, from) && IsRegionalIndicatorAt(text, from - 2)) from -= 2;
  return from;
}

// Gives the exclusive end of the stretch, moved one unit on when it would cut a surrogate pair in
// two.
int ClusterSearchTo(const QString& text, int position) {
  int to = std::min(int(text.size()), position + kClusterSearchMargin);
  if (to < text.size() && text.at(to).isLowSurrogate()) ++to;
  return to;
}

}  // namespace

// Moves a position that falls inside a grapheme cluster back to the cluster's start. For "e"
// followed by a combining accent, position 1 becomes 0, while 0 and 2 stay. Positions outside the
// text are first brought to its nearest end.
int ClusterStartAtOrBefore(const QString& text, int position) {
  position = std::clamp(position, 0, int(text.size()));
  const int from = ClusterSearchFrom(text, position);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             QStringView(text).mid(from, ClusterSearchTo(text, position) - from));
  // The finder sees just the stretch, so positions are shifted by its start on the way in and
  // again on the way out.
  finder.setPosition(position - from);
  if (finder.isAtBoundary()) return position;
  const qsizetype previous = finder.toPreviousBoundary();
  // The finder answers -1 when it has no earlier boundary; the start of the stretch is then the
  // best answer.
  return previous < 0 ? from : from + int(previous);
}

// The counterpart of ClusterStartAtOrBefore: a position inside a cluster moves forward to its end,
// so 1 in "e" plus a combining accent becomes 2. Used together, the two widen a range until it
// cuts no cluster.
int ClusterEndAtOrAfter(const QString& text, int position) {
  position = std::clamp(position, 0, int(text.size()));
  const int from = ClusterSearchFrom(text, position);
  const int to = ClusterSearchTo(text, position);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).mid(from, to - from));
  finder.setPosition(position - from);
  if (finder.isAtBoundary()) return position;
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? to : from + int(next);
}

// The common starting point of PackDataType and UnpackDataType: one leaves out what equals these
// values, the other starts from them. Changing a default therefore changes the meaning of records
// already stored without that key.
CFieldDataType CFieldDataType::Defaults(int kind) {
  CFieldDataType type;
  type.kind = kind;
  return type;
}

// Compares member by member, nested settings included. A member added to the data type must be
// added here too, or two types that differ just in it count as equal.
bool CFieldDataType::operator==(const CFieldDataType& o) const {
  return kind == o.kind && languageId == o.languageId && textOption == o.textOption && warnings == o.warnings &&
         allowEmpty == o.allowEmpty && text.maxLength == o.text.maxLength && text.expression == o.text.expression &&
         text.expressionNote == o.text.expressionNote && text.allowed == o.text.allowed &&
         text.allowedSource == o.text.allowedSource && text.builtinDictionary == o.text.builtinDictionary &&
         text.processing == o.text.processing && number.min == o.number.min && number.max == o.number.max &&
         number.integer == o.number.integer && number.processing == o.number.processing &&
         date.formats == o.date.formats && date.min == o.date.min && date.max == o.date.max &&
         date.relativeMin == o.date.relativeMin && date.relativeMax == o.date.relativeMax &&
         date.processing == o.date.processing && currency.min == o.currency.min && currency.max == o.currency.max &&
         currency.processing == o.currency.processing;
}

namespace {

// Bounds of what the engine writes; anything past them in a stored definition is damage.
constexpr int MaxDataTypeJson = 64 * 1024;
// Counted in UTF-16 units, as QString::size does, and used as the default limit of the string
// reader below.
constexpr int MaxTextSetting = MaxDataTypeSettingLength;
// Applies to each replacement list by itself, not to both together.
constexpr int MaxListEntries = 1000;
// Older projects also wrote bits this engine ignores.
constexpr uint32_t KnownFormatFlags = ReadDateTimeFormatFlags | DTF_Ignored;

// Each replacement is an array of find, put and option, read back by position in
// UnpackTextReplacements, so the order must stay the same in both.
QJsonArray PackTextReplacements(const std::vector<CTextReplacement>& list) {
  QJsonArray array;
  for (const CTextReplacement& r : list)
    array.append(QJsonArray{QJsonValue(r.find.Q()), QJsonValue(r.put.Q()), QJsonValue(r.option)});
  return array;
}

// Writes just what is set. On reading, a key that is absent leaves the value that the target
// already had.
QJsonObject PackTextProcessing(const CTextProcessingData& p) {
  QJsonObject o;
  if (!p.symbols.empty()) o["symbols"] = PackTextReplacements(p.symbols);
  if (!p.words.empty()) o["words"] = PackTextReplacements(p.words);
  if (p.trim) o["trim"] = true;
  if (p.capitalization) o["capitalization"] = p.capitalization;
  if (p.autocorrectOnce) o["autocorrectOnce"] = true;
  if (!p.autocorrectScript.isEmpty()) o["script"] = p.autocorrectScript;
  if (p.useAutocorrectScript) o["useScript"] = true;
  return o;
}

// Reads a stored object field by field; the first value of a wrong kind or out of bounds makes it fail.
class CDataTypeJsonReader {
public:
  // Keeps its own copy of the object, so a temporary may be passed in.
  explicit CDataTypeJsonReader(const QJsonObject& o) : m_o(o) {}
  bool ok() const { return m_ok; }
  // For callers that look at a value themselves, such as UnpackRelativeDate, and need their
  // finding to count in ok().
  void Fail() { m_ok = false; }
  // As in the other keyed readers, an absent key is no failure and leaves the output untouched, so
  // the caller's default stands. A failure is remembered and never reset, which lets callers read
  // a row of keys and ask ok() once at the end.
  bool Bool(const char* key, bool& out) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isBool()) return Failed();
    out = v.toBool();
    return true;
  }
  // Both bounds are inclusive, and the range test runs on the stored number before it is narrowed
  // to T, so an oversized value fails instead of wrapping round.
  template <class T>
  bool Int(const char* key, T& out, int64_t low, int64_t high) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    return IntOf(v, out, low, high);
  }
  bool Double(const char* key, double& out) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    // NaN and infinity are refused because a range compared with them would check nothing
    // sensible.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return Failed();
    out = v.toDouble();
    return true;
  }
  bool String(const char* key, QString& out, int limit = MaxTextSetting) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isString() || v.toString().size() > limit) return Failed();
    out = v.toString();
    return true;
  }
  // An absent key leaves the old content in the output. A caller that reuses one variable for
  // several sections has to clear it in between, as UnpackDataType does.
  bool Object(const char* key, QJsonObject& out) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isObject()) return Failed();
    out = v.toObject();
    return true;
  }
  // The limit counts entries, not characters; what the entries hold is left to the caller to
  // check.
  bool Array(const char* key, QJsonArray& out, int limit) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isArray() || v.toArray().size() > limit) return Failed();
    out = v.toArray();
    return true;
  }
  // Also used directly for array entries, which have no key. With bounds 0 and 3, the number 2 is
  // taken, while 2.5, 4 and the string "2" fail.
  template <class T>
  bool IntOf(const QJsonValue& v, T& out, int64_t low, int64_t high) {
    // Doubles hold integers exactly up to 2^53, far past any bound used here.
    if (!v.isDouble()) return Failed();
    const double d = v.toDouble();
    if (d != std::floor(d) || d < double(low) || d > double(high)) return Failed();
    out = T(int64_t(d));
    return true;
  }

private:
  // Marks the reader as failed and returns false in one step, so that the readers above can end
  // with it.
  bool Failed() {
    m_ok = false;
    return false;
  }
  QJsonObject m_o;
  bool m_ok = true;
};

// Entries are appended to the output, and those read before a bad one stay in it; on false the
// caller must throw the whole result away. The highest allowed option differs between symbols and
// words, so it is passed in.
bool UnpackTextReplacements(const QJsonArray& array, int highestOption, std::vector<CTextReplacement>& out) {
  for (const QJsonValue& v : array) {
    const QJsonArray entry = v.toArray();
    if (!v.isArray() || entry.size() != 3 || !entry[0].isString() || !entry[1].isString() || !entry[2].isDouble())
      return false;
    const double option = entry[2].toDouble();
    // The text to find must not be empty, while the text to put in its place may be. The option's
    // range is tested before its cast to int, which keeps the cast defined for huge numbers.
    if (entry[0].toString().isEmpty() || entry[0].toString().size() > MaxTextSetting ||
        entry[1].toString().size() > MaxTextSetting || option < 0 || option > highestOption ||
        option != double(int(option)))
      return false;
    out.push_back({entry[0].toString(), entry[1].toString(), int(option)});
  }
  return true;
}

// An empty object is valid and leaves the settings as they were, which is how a section without
// stored processing passes through.
bool UnpackTextProcessing(const QJsonObject& o, CTextProcessingData& p) {
  CDataTypeJsonReader r(o);
  QJsonArray symbols;
  QJsonArray words;
  // The results of these calls can be ignored because the reader remembers a failure. The two
  // lists are converted in the return line, and not before all keys have been read well.
  r.Array("symbols", symbols, MaxListEntries);
  r.Array("words", words, MaxListEntries);
  r.Bool("trim", p.trim);
  r.Int("capitalization", p.capitalization, 0, 3);
  r.Bool("autocorrectOnce", p.autocorrectOnce);
  // The script gets the limit of the whole record instead of that of a single setting.
  r.String("script", p.autocorrectScript, MaxDataTypeJson);
  r.Bool("useScript", p.useAutocorrectScript);
  return r.ok() && UnpackTextReplacements(symbols, SSM_Anywhere, p.symbols) &&
         UnpackTextReplacements(words, KnownWordReplacementBits, p.words);
}

// Stored as unit and count: [1,3] is three months. ShiftedBoundDate shows what the units mean.
QJsonArray PackRelativeDate(TRelativeDate d) { return QJsonArray{d.unit, d.count}; }

// Takes the object beside its reader because the reader hands out no raw values. Failures are
// recorded in the reader, so the caller may ignore the return value and rely on ok().
bool UnpackRelativeDate(CDataTypeJsonReader& r, const QJsonObject& o, const char* key, TRelativeDate& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return true;
  const QJsonArray a = v.toArray();
  if (!v.isArray() || a.size() != 2) {
    r.Fail();
    return false;
  }
  return r.IntOf(a[0], out.unit, 0, 2) && r.IntOf(a[1], out.count, 0, MaxRelativeDateCount);
}

}  // namespace

// Writes just what differs from the defaults, so a plain data type gives an empty string. The kind
// is not part of the result and must be stored elsewhere, since UnpackDataType asks for it. The
// result also holds none of the keyed parts that the With functions add; putting it in place of an
// existing record needs KeepOwnRecordParts or the like to carry them over.
QString PackDataType(const CFieldDataType& t) {
  const CFieldDataType d = CFieldDataType::Defaults(t.kind);
  QJsonObject o;
  if (t.languageId) o["language"] = t.languageId;
  if (t.textOption) o["textOption"] = true;
  if (t.warnings) o["warnings"] = true;
  // Stored the other way round from the member, so that an absent key means an empty value is
  // allowed.
  if (!t.allowEmpty) o["required"] = true;
  QJsonObject text;
  if (t.text.maxLength) text["maxLength"] = t.text.maxLength;
  if (!t.text.expression.isEmpty()) text["expression"] = t.text.expression;
  if (!t.text.expressionNote.isEmpty()) text["note"] = t.text.expressionNote;
  if (!t.text.allowed.empty()) {
    QJsonArray allowed;
    for (const QString& value : t.text.allowed) allowed.append(value);
    text["allowed"] = allowed;
  }
  if (!t.text.allowedSource.isEmpty()) text["source"] = t.text.allowedSource;
  if (t.text.builtinDictionary) text["dictionary"] = true;
  // Compared with the defaults of this kind rather than with an empty value, since it is the
  // defaults that reading starts from.
  if (t.text.processing != d.text.processing) text["processing"] = PackTextProcessing(t.text.processing);
  if (!text.isEmpty()) o["text"] = text;
  QJsonObject number;
  // A bound of zero is left out, so a range from 0 to 10 is stored as its maximum alone.
  if (t.number.min) number["min"] = t.number.min;
  if (t.number.max) number["max"] = t.number.max;
  if (t.number.integer) number["integer"] = true;
  if (t.number.processing != d.number.processing) number["processing"] = PackTextProcessing(t.number.processing);
  if (!number.isEmpty()) o["number"] = number;
  QJsonObject date;
  // Each format is an array of six numbers that UnpackDataType reads by position; a new member has
  // to change both places and the size check there.
  if (!t.date.formats.empty()) {
    QJsonArray formats;
    for (const TDateTimeFormat& f : t.date.formats)
      formats.append(QJsonArray{qint64(f.flags), qint64(f.order), int(f.dateSeparator), int(f.timeSeparator),
                                int(f.option), int(f.excluded)});
    date["formats"] = formats;
  }
  if (t.date.min) date["min"] = qint64(t.date.min);
  if (t.date.max) date["max"] = qint64(t.date.max);
  // Written when either part is set, so that a unit chosen with a count of zero is kept too.
  if (t.date.relativeMin.count || t.date.relativeMin.unit) date["relativeMin"] = PackRelativeDate(t.date.relativeMin);
  if (t.date.relativeMax.count || t.date.relativeMax.unit) date["relativeMax"] = PackRelativeDate(t.date.relativeMax);
  if (t.date.processing != d.date.processing) date["processing"] = PackTextProcessing(t.date.processing);
  if (!date.isEmpty()) o["date"] = date;
  QJsonObject currency;
  if (t.currency.min) currency["min"] = qint64(t.currency.min);
  if (t.currency.max) currency["max"] = qint64(t.currency.max);
  if (t.currency.processing != d.currency.processing)
    currency["processing"] = PackTextProcessing(t.currency.processing);
  if (!currency.isEmpty()) o["currency"] = currency;
  if (o.isEmpty()) return {};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Gives either a complete data type or nothing, never one that is partly read. Keys it does not
// know are passed over, which is what lets other parts, such as "barcode" or "field", live in the
// same record.
std::optional<CFieldDataType> UnpackDataType(const QString& stored, int kind) {
  CFieldDataType t = CFieldDataType::Defaults(kind);
  // No record is the normal state of a field with default settings, not an error.
  if (stored.isEmpty()) return t;
  if (stored.size() > MaxDataTypeJson) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  CDataTypeJsonReader r(o);
  r.Int("language", t.languageId, 0, 0xffff);
  r.Bool("textOption", t.textOption);
  r.Bool("warnings", t.warnings);
  bool required = false;
  r.Bool("required", required);
  // Set from a local that starts as false, so a record without the key allows empty values.
  t.allowEmpty = !required;
  QJsonObject text, number, date, currency;
  r.Object("text", text);
  r.Object("number", number);
  r.Object("date", date);
  r.Object("currency", currency);
  // Tested before the sections are read: a "text" that is no object would otherwise look like an
  // empty section and pass with defaults.
  if (!r.ok()) return std::nullopt;

  CDataTypeJsonReader rt(text);
  QJsonArray allowed;
  QJsonObject processing;
  rt.Int("maxLength", t.text.maxLength, 0, MaxStoredTextLength);
  rt.String("expression", t.text.expression);
  rt.String("note", t.text.expressionNote);
  // The size limit of the record takes hold long before this count: an entry needs at least three
  // characters, so 65536 characters hold fewer than 22000 of them.
  rt.Array("allowed", allowed, MaxListEntries * 100);
  rt.String("source", t.text.allowedSource);
  rt.Bool("dictionary", t.text.builtinDictionary);
  rt.Object("processing", processing);
  if (!rt.ok() || !UnpackTextProcessing(processing, t.text.processing)) return std::nullopt;
  for (const QJsonValue& v : allowed) {
    if (!v.isString() || v.toString().size() > MaxTextSetting) return std::nullopt;
    t.text.allowed.push_back(v.toString());
  }

  CDataTypeJsonReader rn(number);
  // Cleared before each section, because reading an absent key leaves the variable as it is.
  // Without this, a number section with no processing would take over that of the text section.
  // The date and currency sections do the same.
  processing = {};
  rn.Double("min", t.number.min);
  rn.Double("max", t.number.max);
  rn.Bool("integer", t.number.integer);
  rn.Object("processing", processing);
  if (!rn.ok() || !UnpackTextProcessing(processing, t.number.processing)) return std::nullopt;

  CDataTypeJsonReader rd(date);
  QJsonArray formats;
  processing = {};
  constexpr int64_t Years10000 = 253402300799999;  // the last millisecond of the year 9999
  rd.Array("formats", formats, MaxDateTimeFormats);
  // Milliseconds from the start of 1970; negative values are dates before it.
  rd.Int("min", t.date.min, -Years10000, Years10000);
  rd.Int("max", t.date.max, -Years10000, Years10000);
  // A failure of either call is kept in the reader and caught by the ok() test below.
  UnpackRelativeDate(rd, date, "relativeMin", t.date.relativeMin);
  UnpackRelativeDate(rd, date, "relativeMax", t.date.relativeMax);
  rd.Object("processing", processing);
  if (!rd.ok() || !UnpackTextProcessing(processing, t.date.processing)) return std::nullopt;
  for (const QJsonValue& v : formats) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 6) return std::nullopt;
    TDateTimeFormat f;
    // The flags are range-checked first and then tested for unknown bits, so an unfamiliar format
    // is refused rather than half understood. DTF_Ignored is among the known bits, so records that
    // carry it still load.
    if (!rd.IntOf(a[0], f.flags, 0, 0xffffffffLL) || (f.flags & ~KnownFormatFlags) || !rd.IntOf(a[1], f.order, 0, 2) ||
        !rd.IntOf(a[2], f.dateSeparator, 0, 0xffff) || !rd.IntOf(a[3], f.timeSeparator, 0, 0xffff) ||
        !rd.IntOf(a[4], f.option, 0, 1) || !rd.IntOf(a[5], f.excluded, 0, 1))
      return std::nullopt;
    t.date.formats.push_back(f);
  }

  CDataTypeJsonReader rc(currency);
  processing = {};
  // Amounts are whole ten-thousandths of the currency unit, and JSON numbers are doubles, exact
  // for whole numbers up to this bound. It allows amounts of about 900 billion units.
  constexpr int64_t MaxAmount = int64_t(1) << 53;
  rc.Int("min", t.currency.min, -MaxAmount, MaxAmount);
  rc.Int("max", t.currency.max, -MaxAmount, MaxAmount);
  rc.Object("processing", processing);
  if (!rc.ok() || !UnpackTextProcessing(processing, t.currency.processing)) return std::nullopt;
  return t;
}

// Builds a Qt date picture from a format's flags. Year, month, day and four-digit year with order
// 0 and separator "." give "dd.MM.yyyy"; with order 2 and "-" they give "yyyy-MM-dd". A format
// with neither a full date nor hours and minutes gives an empty picture, which ParseValue passes
// over.
QString DatePictureOf(const TDateTimeFormat& format) {
  QString picture;
  // Day, month and year go in together or not at all: a format with just month and year adds no
  // date part.
  if ((format.flags & (DTF_Year | DTF_Month | DTF_Day)) == (DTF_Year | DTF_Month | DTF_Day)) {
    const QString day = QStringLiteral("dd");
    const QString month = (format.flags & DTF_MonthName)
                              ? ((format.flags & DTF_FullMonthName) ? QStringLiteral("MMMM") : QStringLiteral("MMM"))
                              : QStringLiteral("MM");
    const QString year = (format.flags & DTF_FourDigitYear) ? QStringLiteral("yyyy") : QStringLiteral("yy");
    // A separator of zero means none, so the sections touch, as in "ddMMyyyy".
    const QString separator = format.dateSeparator ? QString(QChar(format.dateSeparator)) : QString();
    if (format.flags & DTF_Weekday) picture += QStringLiteral("dddd ");
    // Order 1 puts the month first and order 2 the year first; other values fall back to the day
    // first.
    switch (format.order) {
    case 1:
      picture += month + separator + day + separator + year;
      break;
    case 2:
      picture += year + separator + month + separator + day;
      break;
    default:
      picture += day + separator + month + separator + year;
      break;
    }
  }
  // The time needs both hours and minutes, and seconds count just on top of these. It follows the
  // date after a space, or stands alone when there is no date part.
  if ((format.flags & (DTF_Hours | DTF_Minutes)) == (DTF_Hours | DTF_Minutes)) {
    const QString separator = format.timeSeparator ? QString(QChar(format.timeSeparator)) : QString();
    if (!picture.isEmpty()) picture += QChar(' ');
    picture += (format.flags & DTF_24Hours) ? QStringLiteral("HH") : QStringLiteral("hh");
    picture += separator + QStringLiteral("mm");
    if (format.flags & DTF_Seconds) picture += separator + QStringLiteral("ss");
    if (format.flags & DTF_AmPm) picture += QStringLiteral(" AP");
  }
  return picture;
}

namespace {

// Starts out as an error. A caller that wants the data type to decide passes the result through
// DataTypeViolation.
CFormatError Error(const char* key, const QString& param = {}) {
  Qel::CError error(key, {Qel::CUnicodeString(param)});
  return {true, error.GetMessageText()};
}

CFormatError FormatError2(const char* key, const QString& first, const QString& second) {
  Qel::CError error(key, {Qel::CUnicodeString(first), Qel::CUnicodeString(second)});
  return {true, error.GetMessageText()};
}

// A broken constraint: an error, or a warning when the data type says so.
CFormatError DataTypeViolation(const CFieldDataType& type, CFormatError error) {
  // Just broken constraints come through here. A text that cannot be read as a number, amount or
  // date stays an error even when the data type asks for warnings.
  error.isError = !type.warnings;
  return error;
}

// A number as people write it in the locale: group separators are allowed where the locale puts them, one decimal
// separator; anything else makes it no number.
bool ParseLocaleNumber(QString text, const QLocale& locale, double& value, int& decimals) {
  // In a locale that groups with "." and has "," as decimal separator, "1.234,5" loses its group
  // separator and becomes "1234,5". The separator is then found at index 4, which gives 1 decimal,
  // and "1234.5" is what gets converted.
  text = text.trimmed();
  text.remove(locale.groupSeparator());
  // People type an ordinary space where such a locale groups with a no-break one.
  if (locale.groupSeparator() == QStringLiteral("\u00a0")) text.remove(QChar(' '));
  const QString point = locale.decimalPoint();
  static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+([.][0-9]+)?$"));
  QString plain = text;
  const qsizetype at = plain.indexOf(point);
  if (at >= 0 && plain.indexOf(point, at + 1) >= 0) return false;
  // Counted before the separator is replaced, because its length in the locale may differ from
  // that of ".".
  decimals = at >= 0 ? int(plain.size() - at - point.size()) : 0;
  if (at >= 0) plain.replace(at, point.size(), QStringLiteral("."));
  if (!shape.match(plain).hasMatch()) return false;
  bool ok = false;
  value = plain.toDouble(&ok);
  return ok;
}

// The sign is -1 for the earliest date and 1 for the latest. With 18 years and -1, 1 March 2026
// becomes 1 March 2008. Qt moves a day that the target month lacks to that month's last day, so
// one month before 31 March 2026 is 28 February.
QDate ShiftedBoundDate(QDate today, TRelativeDate bound, int sign) {
  const int count = sign * bound.count;
  switch (bound.unit) {
  case 0:
    return today.addYears(count);
  case 1:
    return today.addMonths(count);
  default:
    return today.addDays(count);
  }
}

void CheckValueRange(const CFieldDataType& type, double value, double min, double max, const QString& minText,
                     const QString& maxText, CParsedValue& parsed) {
  // Equal bounds set no range.
  if (min == max) return;
  // Both bounds belong to the range: with 1 to 10, the value 10 passes. The texts of the bounds
  // are used just in the messages, so the caller can show amounts in another form than the one
  // compared.
  if (value < min) parsed.errors.push_back(DataTypeViolation(type, Error("ERR_EN_VALUE_BELOW_MINIMUM", minText)));
  if (value > max) parsed.errors.push_back(DataTypeViolation(type, Error("ERR_EN_VALUE_ABOVE_MAXIMUM", maxText)));
}

// Length, expression and allowed values are checked independently, so one text can collect several
// errors. The caller passes the text already trimmed and not empty.
void CheckTextConstraints(const QString& text, const CFieldDataType& type, CParsedValue& parsed) {
  // A maximum of 0 means no limit. The length is in UTF-16 units, so a character outside the basic
  // plane counts as two.
  if (type.text.maxLength > 0 && text.size() > type.text.maxLength)
    parsed.errors.push_back(DataTypeViolation(type, FormatError2("ERR_EN_VALUE_TOO_LONG", QString::number(text.size()),
                                                                 QString::number(type.text.maxLength))));
  if (!type.text.expression.isEmpty()) {
    // Anchored at both ends, so the whole text has to match: "[0-9]{3}" accepts "123" and refuses
    // "1234".
    const QRegularExpression expression(QRegularExpression::anchoredPattern(type.text.expression));
    // An expression that does not compile checks nothing: the definition's checks report it where it is edited.
    if (expression.isValid() && !expression.match(text).hasMatch()) {
      // A note given with the expression becomes the message itself, in place of the general one.
      CFormatError error = type.text.expressionNote.isEmpty() ? Error("ERR_EN_VALUE_NOT_MATCHING", text)
                                                              : CFormatError{true, type.text.expressionNote};
      parsed.errors.push_back(DataTypeViolation(type, error));
    }
  }
  const bool hasList = !type.text.allowed.empty();
  // The comparison is exact, upper and lower case included.
  const bool inList =
      hasList && std::find(type.text.allowed.begin(), type.text.allowed.end(), text) != type.text.allowed.end();
  // Without a source the list alone decides, and an empty list allows every text.
  if (type.text.allowedSource.isEmpty()) {
    if (hasList && !inList) parsed.errors.push_back(DataTypeViolation(type, Error("ERR_EN_VALUE_NOT_ALLOWED", text)));
    return;
  }
  // A value is allowed by the field's own list or by its source. A source that cannot be read never makes a value
  // valid: it is a warning of its own, and the field's list still decides.
  QString unreadable;
  const std::shared_ptr<const std::unordered_set<QString>> values =
      GetAllowedValuesOfSource(type.text.allowedSource, &unreadable);
  if (!values) {
    parsed.errors.push_back(Error("ERR_EN_ALLOWED_VALUES_SOURCE_UNREADABLE", unreadable));
    parsed.errors.back().isError = false;
    if (hasList && !inList) parsed.errors.push_back(DataTypeViolation(type, Error("ERR_EN_VALUE_NOT_ALLOWED", text)));
    return;
  }
  // A source that can be read but holds no values still restricts: just the field's own list can
  // then allow the text.
  if (!inList && values->count(text) == 0)
    parsed.errors.push_back(DataTypeViolation(type, Error("ERR_EN_VALUE_NOT_ALLOWED", text)));
}

}  // namespace

namespace {

// The most digits a date picture made only of numeric day, month and year sections ("d", "dd", "M", "MM", "yy",
// "yyyy") and separators without digits or letters can read (the date parser reads at most two digits for each of
// them, four for "yyyy"); -1 for any other picture.
int MostDigitsOfPicture(const QString& picture) {
  // For "dd.MM.yyyy" the sum is 2 + 2 + 4 = 8, so ParseValue need not try a text with nine digits
  // against it.
  int most = 0;
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    qsizetype run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (c == QLatin1Char('d') || c == QLatin1Char('M')) {
      // Three or more of these letters stand for a name, whose text has no fixed relation to a
      // digit count.
      if (run > 2) return -1;
      most += 2;
    } else if (c == QLatin1Char('y')) {
      if (run != 2 && run != 4) return -1;
      // Other letters, such as those of a time, as well as quotes and spaces give -1 below, so
      // pictures with a time are not judged by their digits.
      most += int(run);
    } else if (c.isLetterOrNumber() || c == QLatin1Char('\'') || c.isSpace()) {
      return -1;
    }
    i += run;
  }
  return most;
}

// The digits each section of a numbers-only picture needs, in order (see CDatePictures); empty for another picture.
std::vector<int> SectionDigitsOfPicture(const QString& picture) {
  // "dd.MM.yyyy" gives 2, 2, 0 and "d.M.yyyy" gives 0, 0, 0, where 0 means that the section sets
  // no digit count to test. The order is that of the picture, so the list can be compared with the
  // digit groups of a text one by one.
  std::vector<int> sections;
  if (MostDigitsOfPicture(picture) < 0) return sections;
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    qsizetype run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (c == QLatin1Char('d') || c == QLatin1Char('M'))
      sections.push_back(run == 2 ? 2 : 0);
    else if (c == QLatin1Char('y'))
      sections.push_back(0);
    i += run;
  }
  return sections;
}

// True when the picture reads a month's or a day's name ("MMM", "dddd"): a text without a letter never fits it.
bool PictureNeedsName(const QString& picture) {
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    qsizetype run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if ((c == QLatin1Char('d') || c == QLatin1Char('M')) && run >= 3) return true;
    i += run;
  }
  return false;
}

// The picture with its two-digit day and month sections ("dd", "MM") made one-or-two-digit ("d", "M"), so that
// "1.3.2026" is read as "01.03.2026" is; empty when the picture has no such section, or when one of them touches
// another section or a quoted text (without a separator between them, a shorter number would be read into the
// next section).
QString PictureWithoutLeadingZeros(const QString& picture) {
  // Inside quotes the letters are plain text and must not be shortened, so a picture with quotes
  // is left alone altogether.
  if (picture.contains(QLatin1Char('\''))) return {};
  QString relaxed;
  bool changed = false;
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    qsizetype run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (run == 2 && (c == QLatin1Char('d') || c == QLatin1Char('M'))) {
      // Looks at the characters on both sides of the run. "dd.MM.yyyy" becomes "d.M.yyyy", whereas
      // in "ddMMyyyy" the day touches the month and the answer is empty.
      const bool apartBefore = i == 0 || !picture[i - 1].isLetterOrNumber();
      const bool apartAfter = i + run == picture.size() || !picture[i + run].isLetterOrNumber();
      if (!apartBefore || !apartAfter) return {};
      relaxed += c;
      changed = true;
    } else {
      relaxed += picture.mid(i, run);
    }
    i += run;
  }
  // An unchanged picture is reported as empty, so the caller does not add it a second time.
  return changed ? relaxed : QString();
}

}  // namespace

// Lists the pictures in the order ParseValue tries them, where the first that fits wins, so the
// order is part of the result. For "dd.MM.yyyy", in a locale that adds no separator, the list is
// that picture, then its "/" and "-" forms, then "d.M.yyyy", "d/M/yyyy" and "d-M-yyyy". The other
// three lists run parallel to it by index.
CDatePictures DatePicturesOf(const CFieldDataType& type, const QLocale& locale) {
  CDatePictures out;
  QStringList& pictures = out.pictures;
  for (const TDateTimeFormat& format : type.date.formats)
    if (!format.excluded) pictures.push_back(DatePictureOf(format));
  // A separator does not change what a date in a given order means: the field's own comes first, then those people
  // write (".", "/", "-") and the locale's, in the same order of day, month and year.
  QString separators = QStringLiteral("./-");
  // Takes whatever stands between the letters of the locale's short date, leaving out spaces,
  // quotes and separators already listed.
  for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
    if (!c.isLetterOrNumber() && !c.isSpace() && c != QLatin1Char('\'') && !separators.contains(c)) separators += c;
  for (const TDateTimeFormat& format : type.date.formats) {
    // A format without a separator gets no variants, because its sections are meant to touch.
    if (format.excluded || !format.dateSeparator) continue;
    for (const QChar separator : separators) {
      TDateTimeFormat other = format;
      other.dateSeparator = separator.unicode();
      const QString picture = DatePictureOf(other);
      if (!pictures.contains(picture)) pictures.push_back(picture);
    }
  }
  // Reached when the type has no formats or all are excluded. The locale's own dates are then
  // read, the short one also with a four-digit year: "dd.MM.yy" adds "dd.MM.yyyy".
  if (pictures.isEmpty()) {
    static const QRegularExpression shortYear(QStringLiteral("\\by{1,2}\\b"));
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    pictures = {shortFormat, QString(shortFormat).replace(shortYear, QStringLiteral("yyyy")),
                locale.dateFormat(QLocale::LongFormat)};
  }
  // Days and months written without their leading zero, tried after every picture as it stands, so that a text
  // one of those reads is read as before.
  const qsizetype own = pictures.size();
  for (qsizetype i = 0; i < own; ++i) {
    const QString relaxed = PictureWithoutLeadingZeros(pictures[i]);
    if (!relaxed.isEmpty() && !pictures.contains(relaxed)) pictures.push_back(relaxed);
  }
  // Done last, when the list of pictures is final, so that the index means the same picture in
  // each list.
  for (const QString& picture : pictures) {
    out.mostDigits.push_back(MostDigitsOfPicture(picture));
    out.sectionDigits.push_back(SectionDigitsOfPicture(picture));
    out.needsName.push_back(PictureNeedsName(picture));
  }
  return out;
}

// Builds the date pictures anew for each date it reads. A caller with many values of one type and
// locale can call DatePicturesOf once and pass the result to the other overload.
CParsedValue ParseValue(const QString& text, const CFieldDataType& type, const QLocale& locale, QDate today) {
  return ParseValue(text, type, locale, today, nullptr);
}

// Returns whatever could be read along with all errors and warnings found, so a value that just
// breaks a constraint is still filled in. Pictures passed in must come from the same type and
// locale, or dates are read in another field's formats. The current day is a parameter because
// relative bounds are counted from it.
CParsedValue ParseValue(const QString& text, const CFieldDataType& type, const QLocale& locale, QDate today,
                        const CDatePictures* datePictures) {
  CParsedValue parsed;
  const QString trimmed = text.trimmed();
  // A text of nothing but spaces counts as empty. A missing required value is an error even when
  // the type turns broken constraints into warnings.
  if (trimmed.isEmpty()) {
    if (!type.allowEmpty) parsed.errors.push_back(Error("ERR_EN_VALUE_REQUIRED"));
    return parsed;
  }
  switch (type.kind) {
  case FVT_Number: {
    int decimals = 0;
    if (!ParseLocaleNumber(trimmed, locale, parsed.number, decimals)) {
      parsed.errors.push_back(Error("ERR_EN_NOT_A_NUMBER", trimmed));
      break;
    }
    parsed.hasFraction = parsed.number != std::floor(parsed.number);
    // What counts is the value, not the way it is written: 5.00 has two decimals but no fraction,
    // so an integer field accepts it, while 5.25 is refused.
    if (type.number.integer && decimals > 0 && parsed.hasFraction)
      parsed.errors.push_back(Error("ERR_EN_NOT_AN_INTEGER", trimmed));
    CheckValueRange(type, parsed.number, type.number.min, type.number.max, locale.toString(type.number.min),
                    locale.toString(type.number.max), parsed);
    break;
  }
  case FVT_Currency: {
    // The sign and the three-letter code are both removed wherever they stand, so an amount may
    // have its currency before or after it. Spaces left over at the ends are trimmed by
    // ParseLocaleNumber.
    QString amount = trimmed;
    for (const QString& sign :
         {locale.currencySymbol(QLocale::CurrencySymbol), locale.currencySymbol(QLocale::CurrencyIsoCode)})
      if (!sign.isEmpty()) amount.remove(sign);
    int decimals = 0;
    double value = 0;
    if (!ParseLocaleNumber(amount, locale, value, decimals)) {
      parsed.errors.push_back(Error("ERR_EN_NOT_AN_AMOUNT", trimmed));
      break;
    }
    // A currency's minor units are two digits in nearly every locale; ICU's data behind QLocale does not say.
    constexpr int allowed = 2;
    // Reported but not fatal: an amount with three decimals is still stored and checked against
    // its range.
    if (decimals > allowed) parsed.errors.push_back(Error("ERR_EN_TOO_MANY_DECIMALS", QString::number(allowed)));
    parsed.number = value;
    // Kept as whole ten-thousandths: 12.5 becomes 125000, and the remainder 5000 shows that it has
    // a fraction. Rounding, not cutting off, makes up for decimals that a double cannot hold
    // exactly.
    parsed.currency = std::llround(value * 10000.0);
    parsed.hasFraction = parsed.currency % 10000 != 0;
    // The value and the bounds are all in ten-thousandths here; just the message texts are divided
    // back into currency units.
    CheckValueRange(type, double(parsed.currency), double(type.currency.min), double(type.currency.max),
                    locale.toCurrencyString(double(type.currency.min) / 10000.0),
                    locale.toCurrencyString(double(type.currency.max) / 10000.0), parsed);
    break;
  }
  case FVT_Date: {
    QDateTime when;
    // The list is built just when the caller brought none. The reference then picks one of the two
    // without copying.
    const CDatePictures own = datePictures ? CDatePictures() : DatePicturesOf(type, locale);
    const CDatePictures& pictures = datePictures ? *datePictures : own;
    // A text with more digits than a picture can read is not read with it: the attempt would fail anyway.
    const auto digits = std::count_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    // Nor is it tried with a picture whose two-digit day or month would meet a single digit ("1.3.2026" against
    // "dd.MM.yyyy"), or that reads a name when the text has no letter: each such attempt fails, and each costs.
    std::vector<int> groups;
    bool hasLetter = false;
    // Collects the length of each run of digits: "1.3.2026" gives 1, 1, 4. A run starts at a digit
    // whose predecessor is not one.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
      if (trimmed[i].isDigit()) {
        if (i == 0 || !trimmed[i - 1].isDigit()) groups.push_back(0);
        ++groups.back();
      } else if (trimmed[i].isLetter()) {
        hasLetter = true;
      }
    }
    for (qsizetype p = 0; p < pictures.pictures.size(); ++p) {
      const QString& picture = pictures.pictures[p];
      if (picture.isEmpty()) continue;
      const size_t at = size_t(p);
      // The index tests here and below let a picture without matching entries in the parallel
      // lists go to the parser untested.
      if (at < pictures.mostDigits.size() && pictures.mostDigits[at] >= 0 && digits > pictures.mostDigits[at]) continue;
      if (at < pictures.needsName.size() && pictures.needsName[at] && !hasLetter) continue;
      // Lengths are compared just when there are as many digit groups as sections. "01032026" is
      // one group against the three sections of "ddMMyyyy", so nothing is ruled out and the parser
      // decides.
      if (at < pictures.sectionDigits.size() && pictures.sectionDigits[at].size() == groups.size()) {
        const std::vector<int>& sections = pictures.sectionDigits[at];
        bool fits = true;
        // With groups 1, 1, 4 the picture "dd.MM.yyyy", whose sections are 2, 2, 0, is skipped at
        // the first section, and "d.M.yyyy" with 0, 0, 0 is tried later in the list.
        for (size_t k = 0; k < sections.size() && fits; ++k) fits = sections[k] != 2 || groups[k] == 2;
        if (!fits) continue;
      }
      // The first picture that gives a valid date ends the search, so a text that fits several is
      // read by the earliest in the list.
      when = locale.toDateTime(trimmed, picture);
      if (when.isValid()) break;
    }
    if (!when.isValid()) {
      parsed.errors.push_back(Error("ERR_EN_NOT_A_DATE", trimmed));
      break;
    }
    // Set before the bounds are checked, so a date outside them is still handed back with its
    // errors.
    parsed.date = when;
    const QDate date = when.date();
    // The absolute range counts whole days, as the dates are shown.
    const QDate first = type.date.min ? QDateTime::fromMSecsSinceEpoch(type.date.min).date() : QDate();
    const QDate last = type.date.max ? QDateTime::fromMSecsSinceEpoch(type.date.max).date() : QDate();
    // Two bounds on the same day set no range, in line with CheckValueRange. When neither is set
    // the block is entered, but both tests inside it do nothing.
    if (first != last || !first.isValid()) {
      if (first.isValid() && date < first)
        parsed.errors.push_back(
            DataTypeViolation(type, Error("ERR_EN_DATE_TOO_EARLY", locale.toString(first, QLocale::ShortFormat))));
      if (last.isValid() && date > last)
        parsed.errors.push_back(
            DataTypeViolation(type, Error("ERR_EN_DATE_TOO_LATE", locale.toString(last, QLocale::ShortFormat))));
    }
    // A count of zero means no bound, whatever the unit. With three months and today 15 May 2026,
    // the earliest allowed day is 15 February 2026, which itself passes. This check comes on top
    // of the absolute range, so a date can break both.
    if (type.date.relativeMin.count) {
      const QDate earliest = ShiftedBoundDate(today, type.date.relativeMin, -1);
      if (date < earliest)
        parsed.errors.push_back(
            DataTypeViolation(type, Error("ERR_EN_DATE_TOO_EARLY", locale.toString(earliest, QLocale::ShortFormat))));
    }
    // The same in the other direction: the count is added to today, so this bound limits how far
    // ahead a date may lie.
    if (type.date.relativeMax.count) {
      const QDate latest = ShiftedBoundDate(today, type.date.relativeMax, 1);
      if (date > latest)
        parsed.errors.push_back(
            DataTypeViolation(type, Error("ERR_EN_DATE_TOO_LATE", locale.toString(latest, QLocale::ShortFormat))));
    }
    break;
  }
  default:
    // Every other kind is treated as text; the value fields of the result stay as they were, and
    // just errors and warnings are added.
    CheckTextConstraints(trimmed, type, parsed);
    break;
  }
  return parsed;
}

namespace {

// The part keys share one JSON object with the keys PackDataType writes, such as "text" and
// "date", so a new one must differ from all of these.
constexpr const char* TextRecognitionKey = "recognition";

// The stored record as an object; a record that is no object (checked when the definition was read) counts as empty.
QJsonObject StoredRecordObject(const QString& stored) {
  // Used on the way to writing, where a damaged or oversized record counts as empty and is
  // replaced by a fresh one. Readers go through RecordPartOf, which reports damage instead.
  if (stored.isEmpty() || stored.size() > MaxDataTypeJson) return {};
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
  return document.isObject() ? document.object() : QJsonObject();
}

// The stored record with one keyed part replaced (an empty part removed); the record's other parts stay as they are.
QString WithRecordPart(const QString& stored, const char* key, const QJsonObject& part) {
  QJsonObject o = StoredRecordObject(stored);
  if (part.isEmpty())
    o.remove(key);
  else
    o[key] = part;
  // When the last part goes, the record becomes an empty string again and not "{}", which matches
  // what PackDataType gives for defaults.
  if (o.isEmpty()) return {};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// One keyed part of a stored record (empty when the record has none); nothing when the record is not what this engine
// writes.
std::optional<QJsonObject> RecordPartOf(const QString& stored, const char* key) {
  // The two outcomes must be kept apart: an empty object means that the part was never set and
  // defaults apply, while nullopt means that the record is damaged.
  if (stored.isEmpty()) return QJsonObject();
  if (stored.size() > MaxDataTypeJson) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  // The reader fails if the key holds something other than an object. An absent key leaves the
  // part empty, which is fine.
  CDataTypeJsonReader outer(document.object());
  QJsonObject part;
  outer.Object(key, part);
  if (!outer.ok()) return std::nullopt;
  return part;
}

}  // namespace

// Settings that are zero, false or empty are left out, and when nothing is left the whole part
// disappears from the record.
QString WithTextRecognition(const QString& stored, const CTextRecognitionData& data) {
  QJsonObject r;
  if (data.textType) r["type"] = data.textType;
  if (data.textTypeSet) r["types"] = qint64(data.textTypeSet);
  if (!data.patternFile.isEmpty()) r["pattern"] = data.patternFile;
  if (data.cellCount) r["cells"] = data.cellCount;
  if (data.option1) r["option1"] = true;
  if (data.option2) r["option2"] = true;
  if (data.letterCase) r["case"] = data.letterCase;
  if (data.preprocessAmount) r["preprocess"] = data.preprocessAmount;
  if (data.preprocessOption1) r["preprocess1"] = true;
  if (data.preprocessOption2) r["preprocess2"] = true;
  if (data.orientation) r["orientation"] = data.orientation;
  // Compared with its default instead of with zero, so that a chosen zero is stored whenever the
  // default is something else.
  if (data.highlightMode != CTextRecognitionData().highlightMode) r["highlight"] = data.highlightMode;
  return WithRecordPart(stored, TextRecognitionKey, r);
}

// Starts from the defaults and overwrites what is stored, so a record without this part gives
// plain defaults.
std::optional<CTextRecognitionData> TextRecognitionOf(const QString& stored) {
  CTextRecognitionData data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, TextRecognitionKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  r.Int("type", data.textType, TT_Normal, TT_Several);
  r.Int("types", data.textTypeSet, 0, kTextTypeSetBits);
  r.String("pattern", data.patternFile, kMaxPatternFilePath);
  r.Int("cells", data.cellCount, 0, kMaxCellCount);
  r.Bool("option1", data.option1);
  r.Bool("option2", data.option2);
  r.Int("case", data.letterCase, RC_Auto, RC_Capital);
  // -1 is a valid stored amount, so the lower bound is not zero; the barcode and checkmark readers
  // allow it too.
  r.Int("preprocess", data.preprocessAmount, -1, FormLayout::MaxPreprocessAmount);
  r.Bool("preprocess1", data.preprocessOption1);
  r.Bool("preprocess2", data.preprocessOption2);
  r.Int("orientation", data.orientation, 0, FormLayout::MaxTextOrientation);
  r.Int("highlight", data.highlightMode, 0, MaxHighlightMode);
  // A number within the range can still carry a bit outside the mask: with a mask of 5, the number
  // 2 is small enough but not part of it. Hence the second test.
  if (!r.ok() || (data.textTypeSet & ~kTextTypeSetBits)) return std::nullopt;
  return data;
}

namespace {

constexpr const char* FieldSettingsKey = "field";
// Declared up here, far from its own functions, because KeepOwnRecordParts needs it as well.
constexpr const char* PictureExportKey = "pictureExport";
// The longest note kept with a field.
constexpr int MaxFieldNote = 4096;

}  // namespace

// Like the other With functions, it returns a new record and leaves its argument alone; the caller
// has to store the result for the change to last.
QString WithFieldSettings(const QString& stored, const CFieldSettingsData& data) {
  const CFieldSettingsData defaults;
  QJsonObject f;
  if (!data.note.isEmpty()) f["note"] = data.note;
  if (data.singleValueTextOption) f["singleValue"] = true;
  if (data.generalOption) f["general"] = true;
  if (data.usageCode) f["usage"] = data.usageCode;
  // Written just when it is switched off, so an absent key leaves the default in force.
  if (!data.verify) f["verify"] = false;
  if (data.groupVerificationMode != defaults.groupVerificationMode) f["groupMode"] = data.groupVerificationMode;
  if (data.fieldVerificationMode != defaults.fieldVerificationMode) f["fieldMode"] = data.fieldVerificationMode;
  if (data.groupVerificationCharset != defaults.groupVerificationCharset) f["charset"] = data.groupVerificationCharset;
  if (data.pictureOption) f["picture"] = true;
  return WithRecordPart(stored, FieldSettingsKey, f);
}

// Keys and bounds have to follow WithFieldSettings: a key renamed in one place alone is not
// noticed as an error but silently read as the default.
std::optional<CFieldSettingsData> FieldSettingsOf(const QString& stored) {
  CFieldSettingsData data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, FieldSettingsKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  r.String("note", data.note, MaxFieldNote);
  r.Bool("singleValue", data.singleValueTextOption);
  r.Bool("general", data.generalOption);
  r.Int("usage", data.usageCode, FUC_Recognized, FUC_Service);
  r.Bool("verify", data.verify);
  r.Int("groupMode", data.groupVerificationMode, 0, 2);
  r.Int("fieldMode", data.fieldVerificationMode, 0, 2);
  r.String("charset", data.groupVerificationCharset, MaxVerificationCharset);
  r.Bool("picture", data.pictureOption);
  if (!r.ok()) return std::nullopt;
  return data;
}

namespace {

constexpr const char* BarcodeRecognitionKey = "barcode";

}  // namespace

// Accepts either the autodetect value as a whole or any mix of single types, but not an empty set
// and not other bits.
bool IsStorableBarcodeTypeSet(uint32_t types) {
  if (types == 0) return false;
  return types == kAutodetectBarcodeTypes || (types & ~kSingleBarcodeTypes) == 0;
}

// Does not check the types. The caller must pass a set that IsStorableBarcodeTypeSet accepts,
// since BarcodeRecognitionOf refuses the whole part otherwise.
QString WithBarcodeRecognition(const QString& stored, const CBarcodeRecognitionData& data) {
  const CBarcodeRecognitionData defaults;
  QJsonObject b;
  if (data.types != defaults.types) b["types"] = qint64(data.types);
  if (data.orientation != defaults.orientation) b["orientation"] = data.orientation;
  if (data.preprocessAmount) b["preprocess"] = data.preprocessAmount;
  if (data.preprocessOption1) b["preprocess1"] = true;
  if (data.preprocessOption2) b["preprocess2"] = true;
  return WithRecordPart(stored, BarcodeRecognitionKey, b);
}

std::optional<CBarcodeRecognitionData> BarcodeRecognitionOf(const QString& stored) {
  CBarcodeRecognitionData data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, BarcodeRecognitionKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  // The full 32-bit range is let in here because the exact rule, IsStorableBarcodeTypeSet, is
  // applied after all keys are read.
  r.Int("types", data.types, 1, 0xFFFFFFFFll);
  r.Int("orientation", data.orientation, BO_LeftToRight, BO_Auto);
  r.Int("preprocess", data.preprocessAmount, -1, FormLayout::MaxPreprocessAmount);
  r.Bool("preprocess1", data.preprocessOption1);
  r.Bool("preprocess2", data.preprocessOption2);
  // The range test on the orientation covers its two ends; IsBarcodeOrientation has the last word
  // on the values between them.
  if (!r.ok() || !IsStorableBarcodeTypeSet(data.types) || !IsBarcodeOrientation(data.orientation)) return std::nullopt;
  return data;
}

namespace {

constexpr const char* CheckmarkKey = "checkmark";

}  // namespace

QString WithCheckmarkData(const QString& stored, const CCheckmarkData& data) {
  QJsonObject c;
  if (data.valueForm) c["form"] = data.valueForm;
  if (!data.checkedText.isEmpty()) c["checked"] = data.checkedText;
  if (!data.uncheckedText.isEmpty()) c["unchecked"] = data.uncheckedText;
  if (!data.exportName.isEmpty()) c["exportName"] = data.exportName;
  if (data.minCount) c["min"] = data.minCount;
  // Left out when it is 1, not when it is 0, because a maximum of zero is not allowed by the
  // reader.
  if (data.maxCount != 1) c["max"] = data.maxCount;
  if (!data.emptyText.isEmpty()) c["emptyText"] = data.emptyText;
  if (!data.severalText.isEmpty()) c["severalText"] = data.severalText;
  if (data.warnings) c["warnings"] = true;
  if (data.typeOption) c["typeOption"] = true;
  if (data.preprocessAmount) c["preprocess"] = data.preprocessAmount;
  if (data.preprocessOption1) c["preprocess1"] = true;
  if (data.preprocessOption2) c["preprocess2"] = true;
  return WithRecordPart(stored, CheckmarkKey, c);
}

std::optional<CCheckmarkData> CheckmarkDataOf(const QString& stored) {
  CCheckmarkData data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, CheckmarkKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  r.Int("form", data.valueForm, CVF_Digits, MaxCheckmarkValueForm);
  r.String("checked", data.checkedText, MaxCheckmarkText);
  r.String("unchecked", data.uncheckedText, MaxCheckmarkText);
  r.String("exportName", data.exportName, MaxCheckmarkText);
  // The stored minimum is at most 1 and the stored maximum at least 1, so the two cannot
  // contradict each other and need no test against one another.
  r.Int("min", data.minCount, 0, 1);
  r.Int("max", data.maxCount, 1, INT_MAX);
  r.String("emptyText", data.emptyText, MaxCheckmarkText);
  r.String("severalText", data.severalText, MaxCheckmarkText);
  r.Bool("warnings", data.warnings);
  r.Bool("typeOption", data.typeOption);
  r.Int("preprocess", data.preprocessAmount, -1, FormLayout::MaxPreprocessAmount);
  r.Bool("preprocess1", data.preprocessOption1);
  r.Bool("preprocess2", data.preprocessOption2);
  if (!r.ok()) return std::nullopt;
  return data;
}

namespace {

constexpr const char* ServiceSourceKey = "service";

}  // namespace

// A source of zero and an empty name are both left out, so clearing the two removes the part from
// the record.
QString WithServiceSource(const QString& stored, const CServiceSourceData& data) {
  QJsonObject o;
  if (data.source) o["source"] = data.source;
  if (!data.name.isEmpty()) o["name"] = data.name;
  return WithRecordPart(stored, ServiceSourceKey, o);
}

// The source and the name are checked separately; whether they go together is not tested here.
std::optional<CServiceSourceData> ServiceSourceOf(const QString& stored) {
  CServiceSourceData data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, ServiceSourceKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  r.Int("source", data.source, SS_None, MaxServiceSource);
  r.String("name", data.name, MaxServiceSourceName);
  if (!r.ok()) return std::nullopt;
  return data;
}

// Copies the barcode, checkmark, service and picture export parts of one record over those of
// another. A part that the source record lacks stays as it is in the target, and so do the
// target's data type, "recognition" and "field". A source record that cannot be read changes
// nothing.
QString KeepOwnRecordParts(const QString& into, const QString& from) {
  QString kept = into;
  const QJsonObject source = StoredRecordObject(from);
  // A new part that should survive such a replacement has to be added to this list, or it is
  // dropped without an error.
  for (const char* key : {BarcodeRecognitionKey, CheckmarkKey, ServiceSourceKey, PictureExportKey}) {
    const QJsonValue part = source.value(QLatin1String(key));
    if (part.isObject()) kept = WithRecordPart(kept, key, part.toObject());
  }
  return kept;
}

}  // namespace FormsController

namespace FormsController {

// The accepted numbers have gaps: 1 and 5 are refused. PictureExportOf relies on this after its
// plain range test from 0 to 7.
bool IsPictureExportFormat(int format) {
  return format == 0 || format == 2 || format == 3 || format == 4 || format == 6 || format == 7;
}

// Numbers are compared with their defaults, not with zero, so a zero that differs from the default
// is stored and comes back.
QString WithPictureExport(const QString& stored, const CPictureExportSettings& data) {
  const CPictureExportSettings defaults;
  QJsonObject p;
  if (data.format != defaults.format) p["format"] = data.format;
  if (data.colourType != defaults.colourType) p["colour"] = data.colourType;
  if (data.compression != defaults.compression) p["compression"] = data.compression;
  if (data.quality != defaults.quality) p["quality"] = data.quality;
  if (data.resolution != defaults.resolution) p["resolution"] = data.resolution;
  if (!data.fileNameTemplate.isEmpty()) p["name"] = data.fileNameTemplate;
  return WithRecordPart(stored, PictureExportKey, p);
}

std::optional<CPictureExportSettings> PictureExportOf(const QString& stored) {
  CPictureExportSettings data;
  const std::optional<QJsonObject> part = RecordPartOf(stored, PictureExportKey);
  if (!part) return std::nullopt;
  CDataTypeJsonReader r(*part);
  r.Int("format", data.format, 0, 7);
  r.Int("colour", data.colourType, 0, 2);
  r.Int("compression", data.compression, 0, 7);
  r.Int("quality", data.quality, 0, 100);
  r.Int("resolution", data.resolution, 0, MaxPictureExportResolution);
  r.String("name", data.fileNameTemplate, MaxPictureFileNameTemplate);
  // A resolution of 0 is accepted on its own; any other has to lie between the minimum and the
  // maximum. The range test above cannot express that gap, so the lower limit is tested here.
  if (!r.ok() || !IsPictureExportFormat(data.format) ||
      (data.resolution != 0 && data.resolution < MinPictureExportResolution))
    return std::nullopt;
  return data;
}

}  // namespace FormsController
