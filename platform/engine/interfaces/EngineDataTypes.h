#pragma once
// A field's data type: how its text becomes a value and what the value must satisfy. The settings belong to the
// field's definition node (ITemplateNode::GetDataTypeParams); every change is one step of the definition's undo.

#include "QelContainers.h"
#include "QelObject.h"
#include "QelString.h"
#include "QelTime.h"

#include <cstdint>

namespace FormsController {

// A date and time format as the data-type pages exchange it (16 bytes).
struct TDateTimeFormat {
  uint32_t flags = 0;
  uint32_t order = 0;  // 0 day-month-year, 1 month-day-year, 2 year-month-day
  char16_t dateSeparator = u'.';
  char16_t timeSeparator = u':';
  uint8_t option = 0;
  uint8_t excluded = 0;  // left out of the field's format summary
  uint16_t padding = 0;
  bool operator==(const TDateTimeFormat&) const = default;
};
static_assert(sizeof(TDateTimeFormat) == 16);

enum TDateTimeFormatFlag : uint32_t {
  DTF_Year = 0x1,
  DTF_Month = 0x2,
  DTF_Day = 0x4,
  DTF_Weekday = 0x8,
  DTF_FourDigitYear = 0x100,
  DTF_MonthName = 0x200,
  DTF_FullMonthName = 0x400,
  DTF_Hours = 0x10000,
  DTF_Minutes = 0x20000,
  DTF_Seconds = 0x40000,
  DTF_AmPm = 0x80000,
  DTF_24Hours = 0x1000000,
  // Bits older projects wrote that this engine ignores.
  DTF_Ignored = 0x800 | 0x2000000,
};

// A bound relative to the day of checking: a minimum lies `count` units before it, a maximum `count` units after it;
// a count of 0 sets no bound.
struct TRelativeDate {
  int32_t unit = 0;  // 0 years, 1 months, 2 days
  int32_t count = 0;
  bool operator==(const TRelativeDate&) const = default;
};
inline constexpr int MaxRelativeDateCount = 500;

// An amount in 1/10,000 of the unit.
struct CCurrency {
  int64_t value = 0;
  auto operator<=>(const CCurrency&) const = default;
};

// One replacement of the text processing: `find` becomes `put`. A word replacement's option holds TWordReplacement
// bits; a symbol substitution's `find` is a set of characters, each of which becomes `put` where its
// TSymbolSubstitutionMode says.
struct CTextReplacement {
  Qel::CUnicodeString find;
  Qel::CUnicodeString put;
  int option = 0;
  bool operator==(const CTextReplacement&) const = default;
};

enum TWordReplacement : int {
  WR_Similar = 1,     // a word one edit away from `find` (at least four letters long) is replaced as well
  WR_WholeField = 2,  // the whole value is compared, not its words
  WR_IgnoreCase = 4,
};
inline constexpr int KnownWordReplacementBits = WR_Similar | WR_WholeField | WR_IgnoreCase;

enum TSymbolSubstitutionMode : int { SSM_Start = 0, SSM_End = 1, SSM_StartAndEnd = 2, SSM_Anywhere = 3 };

// How a recognised text is tidied before it is checked: replacements, trimming, capitalisation and the script that
// corrects it.
class ITextProcessing : public virtual Qel::IObject {
public:
  virtual Qel::CArray<CTextReplacement> GetSymbolReplacements() const = 0;
  virtual void SetSymbolReplacements(const Qel::CArray<CTextReplacement>& replacements) = 0;
  virtual Qel::CArray<CTextReplacement> GetWordReplacements() const = 0;
  virtual void SetWordReplacements(const Qel::CArray<CTextReplacement>& replacements) = 0;
  virtual bool GetTrim() const = 0;
  virtual void SetTrim(bool trim) = 0;
  // 0 as read, 1 upper case, 2 lower case, 3 first letter of each word upper case.
  virtual int GetCapitalization() const = 0;
  virtual void SetCapitalization(int capitalization) = 0;
  virtual bool GetApplyAutocorrectOnce() const = 0;
  virtual void SetApplyAutocorrectOnce(bool once) = 0;
  virtual Qel::CUnicodeString GetAutocorrectScript() const = 0;
  virtual void SetAutocorrectScript(const Qel::CUnicodeString& script) = 0;
  virtual bool GetUseAutocorrectScript() const = 0;
  virtual void SetUseAutocorrectScript(bool use) = 0;
};

class ITextValueDef : public virtual Qel::IObject {
public:
  // 0: no limit.
  virtual int GetMaxLength() const = 0;
  virtual void SetMaxLength(int length) = 0;
  // The whole text must match (ECMAScript syntax as QRegularExpression reads it); empty: anything.
  virtual Qel::CUnicodeString GetRegularExpression() const = 0;
  virtual void SetRegularExpression(const Qel::CUnicodeString& expression) = 0;
  // What the error says when the expression does not match; empty: the engine's own words.
  virtual Qel::CUnicodeString GetRegularExpressionNote() const = 0;
  virtual void SetRegularExpressionNote(const Qel::CUnicodeString& note) = 0;
  // The only texts allowed; empty: any.
  virtual Qel::CArray<Qel::CUnicodeString> GetAllowedValues() const = 0;
  virtual void SetAllowedValues(const Qel::CArray<Qel::CUnicodeString>& values) = 0;
  virtual Qel::CUnicodeString GetAllowedValuesSource() const = 0;
  virtual void SetAllowedValuesSource(const Qel::CUnicodeString& source) = 0;
  virtual bool GetUseBuiltinDictionary() const = 0;
  virtual void SetUseBuiltinDictionary(bool use) = 0;
  virtual Qel::CPtr<ITextProcessing> GetTextProcessing() = 0;
};

// A range is set when minimum and maximum differ.
class INumericValueDef : public virtual Qel::IObject {
public:
  virtual double GetMin() const = 0;
  virtual void SetMin(double value) = 0;
  virtual double GetMax() const = 0;
  virtual void SetMax(double value) = 0;
  virtual bool GetIsInteger() const = 0;
  virtual void SetIsInteger(bool integer) = 0;
  virtual Qel::CPtr<ITextProcessing> GetTextProcessing() = 0;
};

class ICurrencyValueDef : public virtual Qel::IObject {
public:
  virtual CCurrency GetMin() const = 0;
  virtual void SetMin(CCurrency value) = 0;
  virtual CCurrency GetMax() const = 0;
  virtual void SetMax(CCurrency value) = 0;
  virtual Qel::CPtr<ITextProcessing> GetTextProcessing() = 0;
};

// The absolute range is set when the two dates differ (the zero time sets no bound on its side); the relative one
// when a count is not 0.
class IDateTimeValueDef : public virtual Qel::IObject {
public:
  virtual Qel::CArray<TDateTimeFormat> GetFormats() const = 0;
  virtual void SetFormats(const Qel::CArray<TDateTimeFormat>& formats) = 0;
  virtual Qel::CTime GetMinDate() const = 0;
  virtual void SetMinDate(Qel::CTime date) = 0;
  virtual Qel::CTime GetMaxDate() const = 0;
  virtual void SetMaxDate(Qel::CTime date) = 0;
  virtual TRelativeDate GetRelativeMin() const = 0;
  virtual void SetRelativeMin(TRelativeDate bound) = 0;
  virtual TRelativeDate GetRelativeMax() const = 0;
  virtual void SetRelativeMax(TRelativeDate bound) = 0;
  virtual Qel::CPtr<ITextProcessing> GetTextProcessing() = 0;
};

// The data type of a field. Each kind keeps its own definition, so switching a field's kind and back loses nothing.
class IFieldDataTypeParams : public virtual Qel::IObject {
public:
  // FVT_Text, FVT_Date, FVT_Number or FVT_Currency (the node's ITemplateNode::GetDataType, its kind's default when 0).
  virtual int GetDataType() const = 0;
  // The language the value is written in (a Windows language identifier); 0: the field's first recognition language.
  virtual uint16_t GetLanguageId() const = 0;
  virtual void SetLanguageId(uint16_t id) = 0;
  virtual bool GetTextOption() const = 0;
  virtual void SetTextOption(bool option) = 0;
  // A value outside its constraints is a warning rather than an error (it stays valid).
  virtual bool GetTreatErrorsAsWarnings() const = 0;
  virtual void SetTreatErrorsAsWarnings(bool warnings) = 0;
  virtual Qel::CPtr<ITextValueDef> GetTextValueDef() = 0;
  virtual Qel::CPtr<INumericValueDef> GetNumericValueDef() = 0;
  virtual Qel::CPtr<IDateTimeValueDef> GetDateTimeValueDef() = 0;
  virtual Qel::CPtr<ICurrencyValueDef> GetCurrencyValueDef() = 0;
};

}  // namespace FormsController
