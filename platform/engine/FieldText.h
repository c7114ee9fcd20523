#pragma once
// Field texts inside the engine: characters with their parameters, recognition's variants, how they are kept in a
// row of the project, and how a field's data type reads them.

#include "EngineDocumentTree.h"

#include <QByteArray>
#include <QLocale>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace FormsController {

struct CCharData {
  uint32_t flags = 0;
  QRect rect;
  int page = -1;
  int confidence = 100;
  friend bool operator==(const CCharData&, const CCharData&) = default;
};

// An alternative reading of [start, end) of the text as read.
struct CVariantData {
  int start = 0;
  int end = 0;
  QString replacement;
  int confidence = 0;
  friend bool operator==(const CVariantData&, const CVariantData&) = default;
};

struct CTextData {
  QString text;
  std::vector<CCharData> chars;  // one per UTF-16 code unit of the text
  std::vector<CVariantData> variants;
  friend bool operator==(const CTextData&, const CTextData&) = default;
  bool IsUncertain() const;
};

// The most characters a stored value may have; a longer one is damage, not a value.
inline constexpr int MaxStoredTextLength = 1 << 20;

// Stored form: a fixed record per character, and the variants as a list. Unpacking refuses (nullopt) anything the
// engine does not write: a wrong size, unknown flag bits, a confidence beyond 100, a negative rectangle, variants
// outside the text.
QByteArray PackChars(const std::vector<CCharData>& chars);
std::optional<std::vector<CCharData>> UnpackChars(const QByteArray& bytes, qsizetype length);
QByteArray PackVariants(const std::vector<CVariantData>& variants);
std::optional<std::vector<CVariantData>> UnpackVariants(const QByteArray& bytes, qsizetype length);
// Parameters of a value stored with one confidence per character only (written before characters had parameters,
// or by a writer that knows only confidence): uncertain under the threshold.
std::vector<CCharData> CharsFromConfidence(const QByteArray& confidence, qsizetype length, int uncertainBelow);
QByteArray ConfidenceOf(const std::vector<CCharData>& chars);

// Grapheme clusters: the boundary at or before / at or after a position.
int ClusterStartAtOrBefore(const QString& text, int position);
int ClusterEndAtOrAfter(const QString& text, int position);

// A field's data type: how its text becomes a value. Kinds are the value types (TFieldValueType).
struct CDataTypeSettings {
  int kind = 0;
  // Digits after the decimal separator at most: -1 any (number), the locale's currency digits (currency: -1 means
  // the locale's).
  int decimals = -1;
  // Date: the format; empty means the locale's short format, also with four-digit years.
  QString dateFormat;
  bool allowEmpty = true;
  static CDataTypeSettings Defaults(int kind);
};

struct CParsedValue {
  std::vector<CFormatError> errors;
  QDateTime date;
  double number = 0;
  bool hasFraction = false;
  int64_t currency = 0;  // 1/10,000 units
};
CParsedValue ParseValue(const QString& text, const CDataTypeSettings& type, const QLocale& locale);

}  // namespace FormsController
