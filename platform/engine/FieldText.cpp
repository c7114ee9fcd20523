/*
 * Turns the parameters of a text's characters and its variants into bytes for storage and back,
 * finds grapheme boundaries, and reads a text as a number, amount or date. The unpacking functions
 * mirror the packing ones and give up at the first value out of range, so a change to a stored
 * form has to be made on both sides. Parsing does not stop its caller: problems are gathered in
 * the result beside whatever value was read.
 */
#include "FieldText.h"

#include "EngineObjects.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtEndian>
#include <cmath>

namespace FormsController {

namespace {

// flags u32, left, top, width, height i32, page i16, confidence u8, one spare byte.
constexpr qsizetype CharRecordSize = 24;

// The byte order is fixed, so stored records read the same on every machine.
void Put32(char* at, uint32_t v) { qToLittleEndian<quint32>(v, at); }
uint32_t Get32(const char* at) { return qFromLittleEndian<quint32>(at); }

}  // namespace

bool CTextData::IsUncertain() const {
  for (const CCharData& c : chars)
    if (c.flags & CF_Uncertain) return true;
  return false;
}

QByteArray PackChars(const std::vector<CCharData>& chars) {
  // Filling with zeros matters for the spare byte at offset 23, which is not set below and which
  // UnpackChars requires to be zero.
  QByteArray bytes(qsizetype(chars.size()) * CharRecordSize, '\0');
  char* at = bytes.data();
  for (const CCharData& c : chars) {
    Put32(at, c.flags);
    // A null rectangle can still have a position; it is written as four zeros because UnpackChars
    // refuses a position without a size.
    Put32(at + 4, uint32_t(c.rect.isNull() ? 0 : c.rect.left()));
    Put32(at + 8, uint32_t(c.rect.isNull() ? 0 : c.rect.top()));
    Put32(at + 12, uint32_t(c.rect.isNull() ? 0 : c.rect.width()));
    Put32(at + 16, uint32_t(c.rect.isNull() ? 0 : c.rect.height()));
    qToLittleEndian<qint16>(qint16(c.page), at + 20);
    at[22] = char(uint8_t(c.confidence));
    at += CharRecordSize;
  }
  return bytes;
}

std::optional<std::vector<CCharData>> UnpackChars(const QByteArray& bytes, qsizetype length) {
  // The loop below reads 24 bytes per character without looking at the end, so the size must match
  // exactly: 3 characters need 72 bytes.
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
    if ((c.flags & ~KnownCharFlags) || c.confidence > 100 || c.page < -1 || width < 0 || height < 0 || left < 0 ||
        top < 0 || at[23] != 0)
      return std::nullopt;
    // Four zeros leave the rectangle null, as PackChars wrote it; a partly filled one, such as 10,
    // 20, 0, 5, refuses the whole value.
    if (width > 0 && height > 0)
      c.rect = QRect(left, top, width, height);
    else if (left || top || width || height)
      return std::nullopt;
    at += CharRecordSize;
  }
  return chars;
}

QByteArray PackVariants(const std::vector<CVariantData>& variants) {
  // No variants are stored as no bytes, which UnpackVariants reads back as an empty list and not
  // as damage.
  if (variants.empty()) return {};
  QJsonArray list;
  for (const CVariantData& v : variants) list.append(QJsonArray{v.start, v.end, v.replacement, v.confidence});
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<CVariantData>> UnpackVariants(const QByteArray& bytes, qsizetype length) {
  std::vector<CVariantData> variants;
  if (bytes.isEmpty()) return variants;
  // A variant is a few characters: a list longer than a few per character is no list the engine wrote.
  if (bytes.size() > 64 * (length + 1) + 4096) return std::nullopt;
  // The size limit above comes before parsing, so oversized data costs no JSON work; a text of 10
  // characters allows 64 * 11 + 4096 = 4,800 bytes.
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  for (const QJsonValue& entry : document.array()) {
    const QJsonArray v = entry.toArray();
    if (v.size() != 4 || !v[0].isDouble() || !v[1].isDouble() || !v[2].isString() || !v[3].isDouble())
      return std::nullopt;
    // A number that is not whole, such as 1.5, passes isDouble but becomes -1 here, and the range
    // test then refuses it.
    CVariantData d{v[0].toInt(-1), v[1].toInt(-1), v[2].toString(), v[3].toInt(-1)};
    if (d.start < 0 || d.end < d.start || d.end > length || d.confidence < 0 || d.confidence > 100 ||
        d.replacement.size() > 256)
      return std::nullopt;
    variants.push_back(std::move(d));
  }
  return variants;
}

std::vector<CCharData> CharsFromConfidence(const QByteArray& confidence, qsizetype length, int uncertainBelow) {
  std::vector<CCharData> chars;
  chars.resize(static_cast<size_t>(length));
  for (qsizetype i = 0; i < length; ++i) {
    // Characters beyond the stored bytes count as fully certain, and bytes above 100 are cut to
    // 100.
    const int c = i < confidence.size() ? std::min(100, int(uchar(confidence[i]))) : 100;
    chars[size_t(i)].confidence = c;
    // The threshold itself is certain: under 80, a confidence of 79 is flagged and 80 is not.
    if (c < uncertainBelow) chars[size_t(i)].flags = CF_Uncertain;
  }
  return chars;
}

QByteArray ConfidenceOf(const std::vector<CCharData>& chars) {
  QByteArray bytes;
  bytes.reserve(qsizetype(chars.size()));
  for (const CCharData& c : chars) bytes.append(char(c.confidence));
  return bytes;
}

// For "e", a combining accent and "x", the boundaries are 0, 2 and 3: position 1 gives 0 here and
// 2 in ClusterEndAtOrAfter. Positions outside the text are clamped to its ends first.
int ClusterStartAtOrBefore(const QString& text, int position) {
  position = std::clamp(position, 0, int(text.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(position);
  if (finder.isAtBoundary()) return position;
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? 0 : int(previous);
}

int ClusterEndAtOrAfter(const QString& text, int position) {
  position = std::clamp(position, 0, int(text.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(position);
  if (finder.isAtBoundary()) return position;
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? int(text.size()) : int(next);
}

CDataTypeSettings CDataTypeSettings::Defaults(int kind) {
  CDataTypeSettings settings;
  settings.kind = kind;
  return settings;
}

namespace {

CFormatError Error(const char* key, const QString& param = {}) {
  Qel::CError error(key, {Qel::CUnicodeString(param)});
  return {true, error.GetMessageText()};
}

// A number as people write it in the locale: group separators are allowed where the locale puts them, one decimal
// separator; anything else makes it no number.
bool ParseLocaleNumber(QString text, const QLocale& locale, double& value, int& decimals) {
  text = text.trimmed();
  text.remove(locale.groupSeparator());
  // Where the locale groups with a no-break space, an ordinary space typed in its place is
  // accepted too.
  if (locale.groupSeparator() == QStringLiteral("\u00a0")) text.remove(QChar(' '));
  const QString point = locale.decimalPoint();
  static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+([.][0-9]+)?$"));
  QString plain = text;
  const qsizetype at = plain.indexOf(point);
  if (at >= 0 && plain.indexOf(point, at + 1) >= 0) return false;
  // Digits are counted in the text, so trailing zeros count: "12,50" with a decimal comma gives 5
  // - 2 - 1 = 2.
  decimals = at >= 0 ? int(plain.size() - at - point.size()) : 0;
  if (at >= 0) plain.replace(at, point.size(), QStringLiteral("."));
  if (!shape.match(plain).hasMatch()) return false;
  bool ok = false;
  value = plain.toDouble(&ok);
  return ok;
}

}  // namespace

CParsedValue ParseValue(const QString& text, const CDataTypeSettings& type, const QLocale& locale) {
  CParsedValue parsed;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    // An empty text has no value to read, so the result keeps its defaults, with or without the
    // error.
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
    // This looks at the value, not the text: "12.00" has two decimals but no fraction. Too many
    // decimals add an error, yet the number stays in the result.
    parsed.hasFraction = parsed.number != std::floor(parsed.number);
    if (type.decimals >= 0 && decimals > type.decimals)
      parsed.errors.push_back(Error("ERR_EN_TOO_MANY_DECIMALS", QString::number(type.decimals)));
    break;
  }
  case FVT_Currency: {
    QString amount = trimmed;
    // Symbol and ISO code are both taken out before parsing; a space left beside the digits is
    // trimmed by ParseLocaleNumber.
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
    const int allowed = type.decimals >= 0 ? type.decimals : 2;
    if (decimals > allowed) parsed.errors.push_back(Error("ERR_EN_TOO_MANY_DECIMALS", QString::number(allowed)));
    parsed.number = value;
    // Rounding keeps binary fractions from losing a unit: 12.34 becomes 123400, whose remainder by
    // 10000 is 3400, so it has a fraction.
    parsed.currency = std::llround(value * 10000.0);
    parsed.hasFraction = parsed.currency % 10000 != 0;
    break;
  }
  case FVT_Date: {
    QDate date;
    if (!type.dateFormat.isEmpty()) {
      date = locale.toDate(trimmed, type.dateFormat);
    } else {
      // Tried in this order until one fits. The second turns a lone "y" or "yy" into "yyyy", so
      // "d/M/yy" becomes "d/M/yyyy", while a format that has four already stays unchanged.
      for (const QString& format :
           {locale.dateFormat(QLocale::ShortFormat),
            QString(locale.dateFormat(QLocale::ShortFormat))
                .replace(QRegularExpression(QStringLiteral("\\by{1,2}\\b")), QStringLiteral("yyyy")),
            locale.dateFormat(QLocale::LongFormat)}) {
        date = locale.toDate(trimmed, format);
        if (date.isValid()) break;
      }
    }
    if (!date.isValid())
      parsed.errors.push_back(Error("ERR_EN_NOT_A_DATE", trimmed));
    else
      parsed.date = QDateTime(date, QTime(0, 0));
    break;
  }
  // Other kinds take any text without an error and fill in no value.
  default:
    break;
  }
  return parsed;
}

}  // namespace FormsController
