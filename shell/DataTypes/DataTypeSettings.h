#pragma once
// The editing model behind the data-type page of text fields: what decides how the selected fields' values are
// read (their engine data type, their language ids, general or custom content with the recognition language built
// to match, constraints and text processing), read from all fields at once with a defined flag per value, and
// written back to each field on Apply. A value whose defined flag is false is never written.

#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"

#include "QelString.h"
#include "QelTime.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace DataTypes {

// The text a control shows for a value on which the selected fields disagree.
QString Several();

using FormsController::CFieldLanguage;
using FormsController::ITemplateNode;
using CNodes = std::vector<Qel::CPtr<ITemplateNode>>;
using CLanguageList = std::vector<CFieldLanguage>;
using CLanguageRef = std::shared_ptr<const CLanguageList>;

// Language ids in the order they were added, each once: "the first locale" is the first added.
class CLocaleSet {
public:
  void Add(uint16_t id) {
    if (!Has(id)) m_ids.push_back(id);
  }
  bool Has(uint16_t id) const;
  int Count() const { return int(m_ids.size()); }
  bool IsEmpty() const { return m_ids.empty(); }
  uint16_t First() const { return m_ids.empty() ? 0 : m_ids.front(); }
  const std::vector<uint16_t>& Ids() const { return m_ids; }
  // The same ids, in any order.
  bool IsEqual(const CLocaleSet& other) const;
  void KeepFirstOnly() {
    if (m_ids.size() > 1) m_ids.resize(1);
  }

private:
  std::vector<uint16_t> m_ids;
};

// ---- text processing

struct CTextProcessingSettings {
  bool trim = false;
  bool trimDefined = true;
  int capitalization = 0;
  bool capitalizationDefined = true;
  std::vector<FormsController::CTextReplacement> words;
  bool wordsDefined = true;
  std::vector<FormsController::CTextReplacement> symbols;
  bool symbolsDefined = true;
  bool applyOnce = true;
  bool applyOnceDefined = true;
  QString scriptLanguage;
  QString scriptText;
  bool scriptDefined = true;
  bool useScript = false;
  bool useScriptDefined = false;

  bool IsEqual(const CTextProcessingSettings& other) const;
  void ReadFromNodes(const CNodes& nodes);
  void WriteToNode(ITemplateNode* node) const;
  QString GetDescription() const;
};

// ---- text constraints

struct CTextConstraintsSettings {
  int maxLength = 50;
  bool maxLengthDefined = true;
  bool hasLength = true;
  bool hasLengthDefined = true;
  bool usesAllowedValues = true;
  bool constraintTypeDefined = true;
  QString expression;
  bool expressionDefined = true;
  QString expressionNote;
  bool expressionNoteDefined = true;
  std::vector<QString> allowedValues;
  bool allowedValuesDefined = true;
  bool warningsDefined = true;
  bool warnings = true;
  QString source;
  bool sourceDefined = true;

  bool IsEqual(const CTextConstraintsSettings& other) const;
  void ReadFromNodes(const CNodes& nodes);
  void WriteToDataType(FormsController::IFieldDataTypeParams* params) const;
  QString GetDescription() const;
};

// ---- number and amount ranges

template <class V>
struct CNumberRangeConstraints {
  V minimum{};
  bool minimumDefined = true;
  V maximum{};
  bool maximumDefined = true;
  bool hasRange = false;
  bool hasRangeDefined = true;
  bool warnings = false;
  bool warningsDefined = true;

  // Compared as the page compares a dialog's edit: every value but the maximum's flag.
  bool IsEqual(const CNumberRangeConstraints& o) const {
    return minimum == o.minimum && minimumDefined == o.minimumDefined && maximum == o.maximum &&
           hasRange == o.hasRange && hasRangeDefined == o.hasRangeDefined && warnings == o.warnings &&
           warningsDefined == o.warningsDefined;
  }
  void ReadFromNodes(const CNodes& nodes);
  void WriteToDataType(FormsController::IFieldDataTypeParams* params) const;
  QString GetDescription() const;
};
using CDoubleRange = CNumberRangeConstraints<double>;
using CCurrencyRange = CNumberRangeConstraints<FormsController::CCurrency>;

// ---- date and time ranges

struct CDateTimeConstraints {
  bool enabled = false;
  bool enabledDefined = true;
  bool absolute = true;
  bool absoluteDefined = true;
  bool warnings = false;
  bool warningsDefined = true;
  Qel::CTime minDate;
  bool minDateDefined = true;
  Qel::CTime maxDate;
  bool maxDateDefined = true;
  FormsController::TRelativeDate relativeMin;
  bool relativeMinCountDefined = true;
  bool relativeMinUnitDefined = true;
  FormsController::TRelativeDate relativeMax;
  bool relativeMaxCountDefined = true;
  bool relativeMaxUnitDefined = true;

  bool IsEqual(const CDateTimeConstraints& o) const;
  void ReadFromNodes(const CNodes& nodes);
  void WriteToDataType(FormsController::IFieldDataTypeParams* params) const;
  QString GetDescription() const;
};

// ---- the words handed to a language's user dictionary

class CWordsIterator {
public:
  struct CEntry {
    QString word;
    int weight = 0;
  };
  void Add(const QString& word, int weight) { m_entries.push_back({word, weight}); }
  bool Next(CEntry& entry) {
    if (m_cursor >= int(m_entries.size())) return false;
    entry = m_entries[size_t(m_cursor++)];
    return true;
  }
  void Reset() { m_cursor = 0; }

private:
  std::vector<CEntry> m_entries;
  int m_cursor = 0;
};

// ---- the settings

// The engine data types (TFieldDataType); -1 for a selection whose data type is not settled.
enum : int { DT_Mixed = -1, DT_Text = 0, DT_DateTime = 1, DT_Number = 2, DT_Currency = 6 };

// A field's language id: its data type's, else its first recognition language, else its definition's, else
// English (United States).
uint16_t FieldLanguageId(ITemplateNode* node);

class CDataTypeSettings {
public:
  // From the selected fields (at least one).
  explicit CDataTypeSettings(const CNodes& nodes);
  // Fresh, for a kind the user has just chosen.
  CDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined);
  CDataTypeSettings(const CDataTypeSettings&) = default;
  virtual ~CDataTypeSettings() = default;

  virtual void WriteToNode(ITemplateNode* node, bool writeAll);
  // Builds and compiles every language that writing to the node would make, and writes nothing; a language the
  // engine's compiler refuses raises ERR_SH_REGEXP_EXPRESSION_TOO_COMPLEX naming the field.
  virtual void PrepareNode(ITemplateNode* node) {}
  virtual QString GetConstraintsDescription() const { return {}; }
  virtual QString GetGeneralDescription() const { return {}; }
  virtual int GetKind() const { return DT_Mixed; }
  virtual void PickPresetLanguage() {}

  void SetGeneralContent(bool general);
  bool GetGeneralContent() const { return m_generalContent; }
  bool IsGeneralContentDefined() const { return m_generalContentDefined; }
  const CLocaleSet& GetLocales() const { return m_locales; }
  bool AreLocalesDefined() const { return m_localesDefined; }
  void SetLocales(const CLocaleSet& locales) {
    m_locales = locales;
    m_localesDefined = true;
  }
  const std::optional<CFieldLanguage>& GetCustomLanguage() const { return m_customLanguage; }
  bool IsCustomLanguageDefined() const { return m_customLanguageDefined; }
  void SetCustomLanguage(const std::optional<CFieldLanguage>& language) {
    m_customLanguage = language;
    m_customLanguageDefined = true;
  }
  CTextProcessingSettings& TextProcessing() { return m_textProcessing; }
  const CTextProcessingSettings& TextProcessing() const { return m_textProcessing; }
  const CLanguageRef& DefinitionLanguages() const { return m_definitionLanguages; }

protected:
  void WriteLocale(ITemplateNode* node) const;
  // The custom-preset description when custom content holds a language, empty otherwise; nullopt for general
  // content.
  std::optional<QString> CustomDescription() const;
  void PickPreset(int contentType, bool selectableOnly);
  void ReadCustomLanguage(const CNodes& nodes);
  void WriteCustomLanguage(ITemplateNode* node) const;

  CTextProcessingSettings m_textProcessing;
  CLocaleSet m_locales;
  bool m_localesDefined = true;
  bool m_generalContentDefined = true;
  std::optional<CFieldLanguage> m_customLanguage;
  bool m_customLanguageDefined = true;
  CLanguageRef m_definitionLanguages;
  bool m_generalContent = true;
};

class CTextDataTypeSettings : public CDataTypeSettings {
public:
  explicit CTextDataTypeSettings(const CNodes& nodes);
  CTextDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined,
                        int contentType, bool contentTypeDefined);
  CTextDataTypeSettings(const CTextDataTypeSettings&) = default;

  void WriteToNode(ITemplateNode* node, bool writeAll) override;
  void PrepareNode(ITemplateNode* node) override;
  QString GetConstraintsDescription() const override { return m_constraints.GetDescription(); }
  QString GetGeneralDescription() const override;
  int GetKind() const override { return DT_Text; }
  void PickPresetLanguage() override { PickPreset(m_contentType, false); }

  bool NeedsNewTextLanguage(ITemplateNode* node) const;
  CTextConstraintsSettings& Constraints() { return m_constraints; }
  int GetContentType() const { return m_contentType; }
  bool IsContentTypeDefined() const { return m_contentTypeDefined; }
  bool IsIntegerOnly() const { return m_integerOnly; }
  bool IsIntegerOnlyDefined() const { return m_integerOnlyDefined; }
  const std::vector<QString>& UserWords() const { return m_userWords; }
  bool HasUserDictionary() const { return m_hasUserDictionary; }
  bool IsUserDictionaryDefined() const { return m_userDictionaryDefined; }
  bool UsesBuiltinDictionary() const { return m_useBuiltinDictionary; }
  bool IsBuiltinDictionaryDefined() const { return m_builtinDictionaryDefined; }
  // The dialogs' edits: each value becomes defined.
  void SetUseBuiltinDictionary(bool on) {
    m_useBuiltinDictionary = on;
    m_builtinDictionaryDefined = true;
  }
  void SetHasUserDictionary(bool on) {
    m_hasUserDictionary = on;
    m_userDictionaryDefined = true;
  }
  void SetIntegerOnly(bool on) {
    m_integerOnly = on;
    m_integerOnlyDefined = true;
  }
  // Adds a word unless the dictionary holds it; true when added.
  bool AddUserWord(const QString& word) {
    if (word.isEmpty() || std::find(m_userWords.begin(), m_userWords.end(), word) != m_userWords.end()) return false;
    m_userWords.push_back(word);
    return true;
  }
  std::vector<QString>& EditUserWords() { return m_userWords; }

private:
  CFieldLanguage CreateContentTypeLanguage(ITemplateNode* node) const;
  CFieldLanguage MakeGroupLanguage() const;
  bool IsSameUserWords(const std::optional<CFieldLanguage>& language) const;

  CTextConstraintsSettings m_constraints;
  bool m_useBuiltinDictionary = false;
  bool m_builtinDictionaryDefined = true;
  std::vector<QString> m_userWords;
  bool m_hasUserDictionary = false;
  bool m_userDictionaryDefined = true;
  bool m_contentTypeDefined = true;
  int m_contentType = FormsController::LCT_Text;
  bool m_integerOnly = true;
  bool m_integerOnlyDefined = true;
};

class CNumberDataTypeSettings : public CDataTypeSettings {
public:
  explicit CNumberDataTypeSettings(const CNodes& nodes);
  CNumberDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined);
  CNumberDataTypeSettings(const CNumberDataTypeSettings&) = default;

  void WriteToNode(ITemplateNode* node, bool writeAll) override;
  QString GetConstraintsDescription() const override { return m_range.GetDescription(); }
  QString GetGeneralDescription() const override;
  int GetKind() const override { return DT_Number; }
  void PickPresetLanguage() override { PickPreset(FormsController::LCT_Number, true); }

  bool NeedsNewNumberLanguage(ITemplateNode* node) const;
  CDoubleRange& Range() { return m_range; }
  bool IsInteger() const { return m_integer; }
  bool IsIntegerDefined() const { return m_integerDefined; }
  void SetInteger(bool integer) {
    m_integer = integer;
    m_integerDefined = true;
  }

private:
  bool m_integer = true;
  bool m_integerDefined = true;
  CDoubleRange m_range;
};

class CDateTimeDataTypeSettings : public CDataTypeSettings {
public:
  explicit CDateTimeDataTypeSettings(const CNodes& nodes);
  CDateTimeDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined);
  CDateTimeDataTypeSettings(const CDateTimeDataTypeSettings&) = default;

  void WriteToNode(ITemplateNode* node, bool writeAll) override;
  void PrepareNode(ITemplateNode* node) override;
  QString GetConstraintsDescription() const override { return m_constraints.GetDescription(); }
  QString GetGeneralDescription() const override;
  int GetKind() const override { return DT_DateTime; }
  void PickPresetLanguage() override { PickPreset(FormsController::LCT_Date, true); }

  const FormsController::TDateTimeFormat& Summary() const { return m_summary; }
  void SetOrder(uint32_t order) {
    m_summary.order = order;
    m_orderDefined = true;
  }
  void SetShowsMonthName(bool on);
  void SetShowsWeekday(bool on);
  void SetShowsTime(bool on);
  bool IsOrderDefined() const { return m_orderDefined; }
  bool IsMonthNameDefined() const { return m_monthNameDefined; }
  bool IsWeekdayDefined() const { return m_weekdayDefined; }
  bool IsTimeDefined() const { return m_timeDefined; }
  CDateTimeConstraints& Constraints() { return m_constraints; }
  // The date the general description's samples show; today unless a test sets one.
  static void SetSampleDate(std::optional<QDateTime> when);

  // The date language for a field of the language id; the expression is compiled by the engine's compiler.
  CFieldLanguage BuildDateLanguage(ITemplateNode* node) const;
  bool NeedsNewDateLanguage(ITemplateNode* node) const;

private:
  void WriteDateFormats(FormsController::IDateTimeValueDef* def) const;

  FormsController::TDateTimeFormat m_summary;
  bool m_orderDefined = true;
  bool m_monthNameDefined = true;
  bool m_weekdayDefined = true;
  bool m_timeDefined = true;
  CDateTimeConstraints m_constraints;
};

class CSimpleCurrencyDataTypeSettings : public CDataTypeSettings {
public:
  explicit CSimpleCurrencyDataTypeSettings(const CNodes& nodes);
  CSimpleCurrencyDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined);
  CSimpleCurrencyDataTypeSettings(const CSimpleCurrencyDataTypeSettings&) = default;

  void WriteToNode(ITemplateNode* node, bool writeAll) override;
  QString GetConstraintsDescription() const override { return m_range.GetDescription(); }
  QString GetGeneralDescription() const override;
  int GetKind() const override { return DT_Currency; }
  void PickPresetLanguage() override { PickPreset(FormsController::LCT_Currency, true); }

  CCurrencyRange& Range() { return m_range; }

private:
  CCurrencyRange m_range;
};

std::unique_ptr<CDataTypeSettings> CloneDataTypeSettings(const CDataTypeSettings& settings);
// The settings of an engine data type over the fields (-1 the base); another value is an internal error.
std::unique_ptr<CDataTypeSettings> CreateDataTypeSettingsFromNodes(int dataType, const CNodes& nodes);

// ---- languages, presets and descriptions

// The first language of the list, in its order, of the content type that covers the id (and, with the test on,
// is offered by the dialogs); null when none.
const CFieldLanguage* FindPresetLanguage(const CLanguageList& languages, int contentType, uint16_t id,
                                         bool selectableOnly);
QString GetContentTypeDescription(int contentType);
QString GetCustomPresetDescription(const CFieldLanguage& language);

// The number language's expression (engine dialect) and alphabet.
QString BuildNumberPattern(bool integerOnly);
QString NumberAlphabet();
CFieldLanguage CreateNumberLanguage(uint16_t id, bool integerOnly, bool integerOnlyDefined,
                                    const std::optional<CFieldLanguage>& current, bool fieldInteger);
// Currency languages by language id.
QString GetCurrencyLanguageName(uint16_t id);
bool HasOwnCurrencyLanguage(uint16_t id);
CFieldLanguage CreateCurrencyLanguage(uint16_t id);
bool NeedsNewCurrencyLanguage(const std::optional<CFieldLanguage>& language, uint16_t id);

// Date formats.
// The order of day, month and year in the locale's short dates: 0 day-month-year, 1 month-day-year, 2 year first.
uint32_t DateOrderOf(const QLocale& locale);
// The locale the program's interface speaks: the system's where it has the interface's language (its country then
// decides, as English of the United Kingdom writes the day first), else the interface language's own.
QLocale InterfaceLocale();
FormsController::TDateTimeFormat MakeDateFormat(uint32_t order, bool monthName, bool weekday, bool time);
FormsController::TDateTimeFormat MergeDateFormats(const Qel::CArray<FormsController::TDateTimeFormat>& formats);
QString GetDatePicture(const FormsController::TDateTimeFormat& format);
QString GetTimePicture(const FormsController::TDateTimeFormat& format);
std::vector<FormsController::TDateTimeFormat> BuildSampleFormats(uint32_t order, bool monthName, bool weekday,
                                                                 bool time);

// Date patterns (engine dialect).
QString MakeLetterClassBody(const std::vector<char16_t>& letters);
QString BuildAlternatives(const QString& a, const QString& b);
QString BuildThreeFormsPattern(QString x, QString y, const QString& z);
QString BuildMonthNamePattern(QString full, QString afterDay, QString abbreviation);
QString BuildMonthPart(uint16_t languageId, bool byName);
QString BuildTimePart(const FormsController::TDateTimeFormat& summary, const QString& classBody);
QString BuildDatePart(const FormsController::TDateTimeFormat& summary, uint16_t languageId, const QString& classBody);
QString BuildDateTimePattern(const FormsController::TDateTimeFormat& summary, uint16_t languageId,
                             const QString& localeAlphabet);
QString GetDateAlphabet(const FormsController::TDateTimeFormat& summary, const QString& localeAlphabet);
// The letters of a language as its recognition language reads them.
QString GetLocaleAlphabet(uint16_t languageId);
// Compiles an expression with the engine's compiler; false when it refuses it.
bool CompilesAsRegularExpression(const QString& expression);

}  // namespace DataTypes
