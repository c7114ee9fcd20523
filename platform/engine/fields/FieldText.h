#pragma once
// Field texts inside the engine: characters with their parameters, recognition's variants, how they are kept in a
// row of the project, and how a field's data type reads them.

#include "EnginePictureExport.h"
#include "EngineDataTypes.h"
#include "EngineDocumentTree.h"
#include "EngineObjects.h"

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

// The stored settings of one kind's definition (EngineDataTypes.h).
struct CTextProcessingData {
  std::vector<CTextReplacement> symbols;
  std::vector<CTextReplacement> words;
  bool trim = false;
  int capitalization = 0;
  bool autocorrectOnce = false;
  QString autocorrectScript;
  bool useAutocorrectScript = false;
  friend bool operator==(const CTextProcessingData&, const CTextProcessingData&) = default;
};

// A field's data type: how its text becomes a value and what the value must satisfy, as stored with the field.
struct CFieldDataType {
  int kind = FVT_Text;  // TFieldValueType
  uint16_t languageId = 0;
  bool textOption = false;
  bool warnings = false;  // constraint violations are warnings
  struct {
    int maxLength = 0;
    QString expression;
    QString expressionNote;
    std::vector<QString> allowed;
    QString allowedSource;
    bool builtinDictionary = false;
    CTextProcessingData processing;
  } text;
  struct {
    double min = 0;
    double max = 0;
    bool integer = false;
    CTextProcessingData processing;
  } number;
  struct {
    // Empty: the locale's short format (also with four-digit years) or its long one.
    std::vector<TDateTimeFormat> formats;
    int64_t min = 0;  // ms since 1970; 0: no bound
    int64_t max = 0;
    TRelativeDate relativeMin;
    TRelativeDate relativeMax;
    CTextProcessingData processing;
  } date;
  struct {
    int64_t min = 0;  // 1/10,000 units
    int64_t max = 0;
    CTextProcessingData processing;
  } currency;
  bool allowEmpty = true;
  static CFieldDataType Defaults(int kind);
  bool operator==(const CFieldDataType& o) const;
};

// The longest text one setting may hold, and the format bits the engine reads; stored settings past them are damage.
inline constexpr int MaxDataTypeSettingLength = 4096;
inline constexpr int MaxDateTimeFormats = 64;
inline constexpr uint32_t ReadDateTimeFormatFlags = DTF_Year | DTF_Month | DTF_Day | DTF_Weekday | DTF_FourDigitYear |
                                                    DTF_MonthName | DTF_FullMonthName | DTF_Hours | DTF_Minutes |
                                                    DTF_Seconds | DTF_AmPm | DTF_24Hours;

// Stored form: JSON with only what differs from the defaults (an empty text is all defaults). Unpacking refuses
// (nullopt) what the engine does not write: unknown kinds, lengths, counts or flag bits past their bounds, a text
// over 64 KiB.
QString PackDataType(const CFieldDataType& type);
std::optional<CFieldDataType> UnpackDataType(const QString& stored, int kind);

// How a text field's characters are read (EngineTextRecognition.h) apart from its marking, which the node's flags
// hold. It is kept in the same stored record as the data type, under a key of its own that the data type leaves
// alone: the data type and these settings are each written without touching the other.
struct CTextRecognitionData {
  int textType = 0;
  uint32_t textTypeSet = 0;
  QString patternFile;
  int cellCount = 0;
  bool option1 = false;
  bool option2 = false;
  int letterCase = 0;
  // The image preprocessing before reading: 0 off, -1 automatic, 1 to 30 the amount; two options; the text's
  // orientation (0 to 3).
  int preprocessAmount = 0;
  bool preprocessOption1 = false;
  bool preprocessOption2 = false;
  int orientation = 0;
  // How uncertain characters are highlighted in verification (0 to 4).
  int highlightMode = 2;
  friend bool operator==(const CTextRecognitionData&, const CTextRecognitionData&) = default;
};
// The stored record with the settings put in (nothing for the defaults).
QString WithTextRecognition(const QString& stored, const CTextRecognitionData& data);
// The settings a stored record holds (the defaults without any); nullopt for what the engine does not write.
std::optional<CTextRecognitionData> TextRecognitionOf(const QString& stored);

// What every field keeps beside its kind's settings (EngineFieldSettings.h), in the same stored record under a key
// of its own, so that a node of any kind may carry it.
struct CFieldSettingsData {
  QString note;
  bool singleValueTextOption = false;
  bool generalOption = false;
  int usageCode = 0;
  bool verify = true;
  int groupVerificationMode = 1;
  int fieldVerificationMode = 1;
  QString groupVerificationCharset = QStringLiteral("0123456789");
  bool pictureOption = false;
  friend bool operator==(const CFieldSettingsData&, const CFieldSettingsData&) = default;
};
QString WithFieldSettings(const QString& stored, const CFieldSettingsData& data);
std::optional<CFieldSettingsData> FieldSettingsOf(const QString& stored);

// A picture field's export settings (EnginePictureExport.h), in the same record under a key of their own.
QString WithPictureExport(const QString& stored, const CPictureExportSettings& data);
std::optional<CPictureExportSettings> PictureExportOf(const QString& stored);
// How a barcode field's barcodes are read (EngineBarcodeSettings.h), in the same stored record under a key of its
// own.
struct CBarcodeRecognitionData {
  uint32_t types = 0xDFF7F9F5;  // the automatic set
  int orientation = 15;         // automatic
  int preprocessAmount = 0;
  bool preprocessOption1 = false;
  bool preprocessOption2 = false;
  friend bool operator==(const CBarcodeRecognitionData&, const CBarcodeRecognitionData&) = default;
};
QString WithBarcodeRecognition(const QString& stored, const CBarcodeRecognitionData& data);
std::optional<CBarcodeRecognitionData> BarcodeRecognitionOf(const QString& stored);
// Whether a barcode type set is one a setter writes: a row's set or a non-empty set of single types.
bool IsStorableBarcodeTypeSet(uint32_t types);
// How a check mark's value reads as text and its export name (EngineCheckmarkValues.h), under a key of its own.
struct CCheckmarkData {
  int valueForm = 0;
  QString checkedText;
  QString uncheckedText;
  QString exportName;
  // Of a group.
  int minCount = 0;
  int maxCount = 1;
  QString emptyText;
  QString severalText;
  bool warnings = false;
  // How the marks are read, beside the kind the node's row keeps.
  bool typeOption = false;
  int preprocessAmount = 0;
  bool preprocessOption1 = false;
  bool preprocessOption2 = false;
  friend bool operator==(const CCheckmarkData&, const CCheckmarkData&) = default;
};
QString WithCheckmarkData(const QString& stored, const CCheckmarkData& data);
std::optional<CCheckmarkData> CheckmarkDataOf(const QString& stored);
// The source of a service field (EngineServiceFields.h), under a key of its own.
struct CServiceSourceData {
  int source = 0;
  QString name;
  friend bool operator==(const CServiceSourceData&, const CServiceSourceData&) = default;
};
QString WithServiceSource(const QString& stored, const CServiceSourceData& data);
std::optional<CServiceSourceData> ServiceSourceOf(const QString& stored);
// The record `into` with the keyed parts of `from` that a data-type write does not rebuild.
QString KeepOwnRecordParts(const QString& into, const QString& from);

// Windows-style date and time pictures of a format as QLocale reads them ("dd.MM.yyyy", "HH:mm").
QString DatePictureOf(const TDateTimeFormat& format);

struct CParsedValue {
  std::vector<CFormatError> errors;
  QDateTime date;
  double number = 0;
  bool hasFraction = false;
  int64_t currency = 0;  // 1/10,000 units
};
// `today` decides relative date bounds.
CParsedValue ParseValue(const QString& text, const CFieldDataType& type, const QLocale& locale,
                        QDate today = QDate::currentDate());
// The pictures a date of the type is read with, in the order they are tried: the type's own formats, else the
// locale's short one, the same with a four-digit year, and its long one; then those whose day and month sections
// stand apart again, taking a day or month without its leading zero.
// With each picture the most digits it can read (-1: not known), so that a text with more is not tried with it.
// And, for a picture made only of day, month and year numbers, what each of its sections needs in order (2: exactly
// two digits, "dd" and "MM"; 0: not checked), and whether a picture needs a name (a month's or a day's): a text whose
// digit groups or letters cannot fit is not tried with it either.
struct CDatePictures {
  QStringList pictures;
  std::vector<int> mostDigits;
  std::vector<std::vector<int>> sectionDigits;
  std::vector<bool> needsName;
};
CDatePictures DatePicturesOf(const CFieldDataType& type, const QLocale& locale);
// The same reading with the date pictures given (DatePicturesOf of the same type and locale), for many values of
// one field.
CParsedValue ParseValue(const QString& text, const CFieldDataType& type, const QLocale& locale, QDate today,
                        const CDatePictures* datePictures);

}  // namespace FormsController
