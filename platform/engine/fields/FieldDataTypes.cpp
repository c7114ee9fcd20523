/*
 * Presents a field's data-type record as a tree of small settings objects and works out which
 * kind, settings and locale a field's value is read with. The objects hold no settings, only the
 * field: a getter reads the whole record and picks one value, a setter checks its argument,
 * changes a fresh copy and writes the whole record back. CFieldDataTypeParams is the root and
 * hands out the objects for text, number, date and currency, and these hand out the text
 * processing of their kind. The free functions at the end also serve nodes that have no stored
 * settings.
 */
#include "FieldDataTypes.h"
#include "FieldValueReading.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Linvo.h"

namespace FormsController {

namespace {

// Every object reads the field's settings afresh and writes them back whole, so two objects of one field never
// disagree and each setter is one step of the definition's undo.
class CDataTypePart : public virtual Qel::IObject {
public:
  // field must not be null: Read and Edit use it unchecked.
  explicit CDataTypePart(IFieldDataTypeStore* field) : m_field(field) {}

protected:
  CFieldDataType Read() const { return m_field->ReadDataType(); }
  // change works on a copy, and the write comes after it. A check inside change that ends in an
  // error therefore leaves the stored record as it was. Each call is a write of its own, so a
  // caller that sets three values makes three changes.
  template <class F>
  void Edit(F&& change) {
    CFieldDataType type = m_field->ReadDataType();
    change(type);
    m_field->WriteDataType(type);
  }
  Qel::CPtr<IFieldDataTypeStore> m_field;
};

// The result points into type, so it must not outlive it. A kind other than date, number and
// currency gets the text settings.
CTextProcessingData& ProcessingIn(CFieldDataType& type, int kind) {
  switch (kind) {
  case FVT_Date:
    return type.date.processing;
  case FVT_Number:
    return type.number.processing;
  case FVT_Currency:
    return type.currency.processing;
  default:
    return type.text.processing;
  }
}

Qel::CArray<CTextReplacement> ToArray(const std::vector<CTextReplacement>& list) {
  return Qel::CArray<CTextReplacement>(list.begin(), list.end());
}

// One bad entry refuses the whole list: an empty search text, or an option outside 0 to
// highestOption, both ends allowed. An empty list passes and clears the replacements. The
// replacement text itself is not checked.
std::vector<CTextReplacement> CheckedReplacements(const Qel::CArray<CTextReplacement>& list, int highestOption) {
  std::vector<CTextReplacement> out;
  for (const CTextReplacement& r : list) {
    if (r.find.IsEmpty() || r.option < 0 || r.option > highestOption) Qel::GenerateInternalError();
    out.push_back(r);
  }
  return out;
}

// One class serves all four kinds: m_kind picks which part of the record Get and Set reach.
// Changing the trimming of a date thus leaves that of a text alone, though both lie in the same
// record.
class CTextProcessingObject : public ITextProcessing, public CDataTypePart {
public:
  CTextProcessingObject(IFieldDataTypeStore* field, int kind) : CDataTypePart(field), m_kind(kind) {}
  Qel::CArray<CTextReplacement> GetSymbolReplacements() const override { return ToArray(Get().symbols); }
  void SetSymbolReplacements(const Qel::CArray<CTextReplacement>& list) override {
    // The check runs inside the change, between read and write, so a refused list writes nothing.
    Set([&](CTextProcessingData& p) { p.symbols = CheckedReplacements(list, SSM_Anywhere); });
  }
  Qel::CArray<CTextReplacement> GetWordReplacements() const override { return ToArray(Get().words); }
  void SetWordReplacements(const Qel::CArray<CTextReplacement>& list) override {
    Set([&](CTextProcessingData& p) { p.words = CheckedReplacements(list, KnownWordReplacementBits); });
  }
  bool GetTrim() const override { return Get().trim; }
  void SetTrim(bool trim) override {
    Set([&](CTextProcessingData& p) { p.trim = trim; });
  }
  int GetCapitalization() const override { return Get().capitalization; }
  void SetCapitalization(int value) override {
    // Four values are allowed, 0 to 3; 4 is an internal error, not cut down to 3.
    if (value < 0 || value > 3) Qel::GenerateInternalError();
    Set([&](CTextProcessingData& p) { p.capitalization = value; });
  }
  bool GetApplyAutocorrectOnce() const override { return Get().autocorrectOnce; }
  void SetApplyAutocorrectOnce(bool once) override {
    Set([&](CTextProcessingData& p) { p.autocorrectOnce = once; });
  }
  Qel::CUnicodeString GetAutocorrectScript() const override { return Get().autocorrectScript; }
  void SetAutocorrectScript(const Qel::CUnicodeString& script) override {
    Set([&](CTextProcessingData& p) { p.autocorrectScript = script.Q(); });
  }
  bool GetUseAutocorrectScript() const override { return Get().useAutocorrectScript; }
  void SetUseAutocorrectScript(bool use) override {
    Set([&](CTextProcessingData& p) { p.useAutocorrectScript = use; });
  }

private:
  // Returns a copy, made before the local record that ProcessingIn points into goes away.
  // Returning a reference here would leave it dangling.
  CTextProcessingData Get() const {
    CFieldDataType type = Read();
    return ProcessingIn(type, m_kind);
  }
  // Wraps Edit so that the setters above see just their kind's part, while the whole record is
  // still read and written.
  template <class F>
  void Set(F&& change) {
    Edit([&](CFieldDataType& type) { change(ProcessingIn(type, m_kind)); });
  }
  int m_kind;
};

// A text of exactly MaxDataTypeSettingLength passes. The error names the limit, so it can be shown
// to the user, unlike the internal errors for values out of range.
QString Bounded(const Qel::CUnicodeString& text) {
  // The stored record refuses longer settings as damage: refuse them here, where the caller can still be told.
  if (text.Length() > MaxDataTypeSettingLength)
    throw Qel::CError("ERR_EN_SETTING_TOO_LONG", {Qel::CUnicodeString::FromInt(MaxDataTypeSettingLength)});
  return text.Q();
}

class CTextValueDef : public ITextValueDef, public CDataTypePart {
public:
  using CDataTypePart::CDataTypePart;
  int GetMaxLength() const override { return Read().text.maxLength; }
  void SetMaxLength(int length) override {
    // 0 is allowed as well as MaxStoredTextLength itself.
    if (length < 0 || length > MaxStoredTextLength) Qel::GenerateInternalError();
    Edit([&](CFieldDataType& t) { t.text.maxLength = length; });
  }
  Qel::CUnicodeString GetRegularExpression() const override { return Read().text.expression; }
  void SetRegularExpression(const Qel::CUnicodeString& expression) override {
    // Checked before Edit begins, so a text that is too long costs neither a read nor a write.
    const QString value = Bounded(expression);
    Edit([&](CFieldDataType& t) { t.text.expression = value; });
  }
  Qel::CUnicodeString GetRegularExpressionNote() const override { return Read().text.expressionNote; }
  void SetRegularExpressionNote(const Qel::CUnicodeString& note) override {
    const QString value = Bounded(note);
    Edit([&](CFieldDataType& t) { t.text.expressionNote = value; });
  }
  Qel::CArray<Qel::CUnicodeString> GetAllowedValues() const override {
    Qel::CArray<Qel::CUnicodeString> values;
    // The loop holds on to a member of the temporary record, which keeps the whole record alive
    // until the loop ends. The record is read once, not once per value.
    for (const QString& v : Read().text.allowed) values.push_back(v);
    return values;
  }
  void SetAllowedValues(const Qel::CArray<Qel::CUnicodeString>& values) override {
    std::vector<QString> list;
    // The limit holds for each value, not for the list as a whole. The first value that is too
    // long ends the call before anything is written.
    for (const Qel::CUnicodeString& v : values) list.push_back(Bounded(v));
    Edit([&](CFieldDataType& t) { t.text.allowed = list; });
  }
  Qel::CUnicodeString GetAllowedValuesSource() const override { return Read().text.allowedSource; }
  void SetAllowedValuesSource(const Qel::CUnicodeString& source) override {
    const QString value = Bounded(source);
    Edit([&](CFieldDataType& t) { t.text.allowedSource = value; });
  }
  bool GetUseBuiltinDictionary() const override { return Read().text.builtinDictionary; }
  void SetUseBuiltinDictionary(bool use) override {
    Edit([&](CFieldDataType& t) { t.text.builtinDictionary = use; });
  }
  // Makes a new object on each call. Two of them still agree, since both read the field's record.
  Qel::CPtr<ITextProcessing> GetTextProcessing() override {
    return Qel::CPtr<ITextProcessing>(new CTextProcessingObject(m_field.Get(), FVT_Text));
  }
};

// Refuses NaN and both infinities, for which JSON has no number.
double FiniteNumber(double value) {
  if (!std::isfinite(value)) Qel::GenerateInternalError();
  return value;
}

// Neither setter compares the two bounds with each other, so a caller can move a range in either
// order: from 0 to 10 up to 20 to 30, min may be set first although it then lies above max for a
// moment.
class CNumericValueDef : public INumericValueDef, public CDataTypePart {
public:
  using CDataTypePart::CDataTypePart;
  double GetMin() const override { return Read().number.min; }
  void SetMin(double value) override {
    Edit([&](CFieldDataType& t) { t.number.min = FiniteNumber(value); });
  }
  double GetMax() const override { return Read().number.max; }
  void SetMax(double value) override {
    Edit([&](CFieldDataType& t) { t.number.max = FiniteNumber(value); });
  }
  bool GetIsInteger() const override { return Read().number.integer; }
  void SetIsInteger(bool integer) override {
    Edit([&](CFieldDataType& t) { t.number.integer = integer; });
  }
  Qel::CPtr<ITextProcessing> GetTextProcessing() override {
    return Qel::CPtr<ITextProcessing>(new CTextProcessingObject(m_field.Get(), FVT_Number));
  }
};

// The limit is 2 to the power 53, 9007199254740992, both signs included: up to there a double
// holds every whole number exactly, and one more would already be rounded.
CCurrency BoundedAmount(CCurrency value) {
  if (value.value > (int64_t(1) << 53) || value.value < -(int64_t(1) << 53)) Qel::GenerateInternalError();
  return value;
}

class CCurrencyValueDef : public ICurrencyValueDef, public CDataTypePart {
public:
  using CDataTypePart::CDataTypePart;
  CCurrency GetMin() const override { return {Read().currency.min}; }
  void SetMin(CCurrency value) override {
    Edit([&](CFieldDataType& t) { t.currency.min = BoundedAmount(value).value; });
  }
  CCurrency GetMax() const override { return {Read().currency.max}; }
  void SetMax(CCurrency value) override {
    Edit([&](CFieldDataType& t) { t.currency.max = BoundedAmount(value).value; });
  }
  Qel::CPtr<ITextProcessing> GetTextProcessing() override {
    return Qel::CPtr<ITextProcessing>(new CTextProcessingObject(m_field.Get(), FVT_Currency));
  }
};

// unit must be 0, 1 or 2 and count must lie between 0 and MaxRelativeDateCount; a negative count
// is refused, not read as the other direction.
TRelativeDate CheckedRelative(TRelativeDate bound) {
  if (bound.unit < 0 || bound.unit > 2 || bound.count < 0 || bound.count > MaxRelativeDateCount)
    Qel::GenerateInternalError();
  return bound;
}

class CDateTimeValueDef : public IDateTimeValueDef, public CDataTypePart {
public:
  using CDataTypePart::CDataTypePart;
  Qel::CArray<TDateTimeFormat> GetFormats() const override {
    // Kept in a local so that begin and end belong to the same list. Two calls of Read would give
    // iterators into two different copies.
    const CFieldDataType t = Read();
    return Qel::CArray<TDateTimeFormat>(t.date.formats.begin(), t.date.formats.end());
  }
  void SetFormats(const Qel::CArray<TDateTimeFormat>& formats) override {
    if (formats.size() > size_t(MaxDateTimeFormats)) Qel::GenerateInternalError();
    std::vector<TDateTimeFormat> list;
    // f is a copy, so cleaning it leaves the caller's array as it was. A format with a field out
    // of range refuses the whole list, while unknown flag bits are merely cleared.
    for (TDateTimeFormat f : formats) {
      if (f.order > 2 || f.option > 1 || f.excluded > 1) Qel::GenerateInternalError();
      // Bits this engine does not read are dropped rather than kept as a promise it cannot keep.
      f.flags &= ReadDateTimeFormatFlags;
      // Whatever the caller left in the padding stays out of the record.
      f.padding = 0;
      list.push_back(f);
    }
    Edit([&](CFieldDataType& t) { t.date.formats = list; });
  }
  Qel::CTime GetMinDate() const override { return Qel::CTime(Read().date.min); }
  void SetMinDate(Qel::CTime date) override {
    // Kept as milliseconds since the epoch, the form in which GetMinDate builds the time again.
    Edit([&](CFieldDataType& t) { t.date.min = date.MSecsSinceEpoch(); });
  }
  Qel::CTime GetMaxDate() const override { return Qel::CTime(Read().date.max); }
  void SetMaxDate(Qel::CTime date) override {
    Edit([&](CFieldDataType& t) { t.date.max = date.MSecsSinceEpoch(); });
  }
  TRelativeDate GetRelativeMin() const override { return Read().date.relativeMin; }
  void SetRelativeMin(TRelativeDate bound) override {
    Edit([&](CFieldDataType& t) { t.date.relativeMin = CheckedRelative(bound); });
  }
  TRelativeDate GetRelativeMax() const override { return Read().date.relativeMax; }
  void SetRelativeMax(TRelativeDate bound) override {
    Edit([&](CFieldDataType& t) { t.date.relativeMax = CheckedRelative(bound); });
  }
  Qel::CPtr<ITextProcessing> GetTextProcessing() override {
    return Qel::CPtr<ITextProcessing>(new CTextProcessingObject(m_field.Get(), FVT_Date));
  }
};

class CFieldDataTypeParams : public IFieldDataTypeParams, public CDataTypePart {
public:
  using CDataTypePart::CDataTypePart;
  // There is a getter only: the kind comes with the record and is not changed through this object.
  int GetDataType() const override { return Read().kind; }
  uint16_t GetLanguageId() const override { return Read().languageId; }
  void SetLanguageId(uint16_t id) override {
    Edit([&](CFieldDataType& t) { t.languageId = id; });
  }
  bool GetTextOption() const override { return Read().textOption; }
  void SetTextOption(bool option) override {
    Edit([&](CFieldDataType& t) { t.textOption = option; });
  }
  bool GetTreatErrorsAsWarnings() const override { return Read().warnings; }
  void SetTreatErrorsAsWarnings(bool warnings) override {
    Edit([&](CFieldDataType& t) { t.warnings = warnings; });
  }
  // The parts are given for every kind, whatever GetDataType says. Each gets the field itself and
  // has no tie to this object.
  Qel::CPtr<ITextValueDef> GetTextValueDef() override {
    return Qel::CPtr<ITextValueDef>(new CTextValueDef(m_field.Get()));
  }
  Qel::CPtr<INumericValueDef> GetNumericValueDef() override {
    return Qel::CPtr<INumericValueDef>(new CNumericValueDef(m_field.Get()));
  }
  Qel::CPtr<IDateTimeValueDef> GetDateTimeValueDef() override {
    return Qel::CPtr<IDateTimeValueDef>(new CDateTimeValueDef(m_field.Get()));
  }
  Qel::CPtr<ICurrencyValueDef> GetCurrencyValueDef() override {
    return Qel::CPtr<ICurrencyValueDef>(new CCurrencyValueDef(m_field.Get()));
  }
};

}  // namespace

Qel::CPtr<IFieldDataTypeParams> MakeFieldDataTypeParams(IFieldDataTypeStore* field) {
  return Qel::CPtr<IFieldDataTypeParams>(new CFieldDataTypeParams(field));
}

// A date, number or currency data type wins over the node type. FVT_Text does not: a TNT_Number
// node with FVT_Text is still a number. To read such a node as text its data type must be
// ChosenTextDataType.
int DataTypeKindOf(int nodeType, int dataType) {
  switch (dataType) {
  case FVT_Date:
  case FVT_Number:
  case FVT_Currency:
    return dataType;
  case ChosenTextDataType:
    return FVT_Text;
  default:
    break;
  }
  switch (nodeType) {
  case TNT_Number:
    return FVT_Number;
  case TNT_Date:
    return FVT_Date;
  default:
    return FVT_Text;
  }
}

// Asks DataTypeKindOf what plain FVT_Text would come to. For TNT_Date that is a date, so the
// answer is ChosenTextDataType; for a node that is text anyway it is FVT_Text.
int TextDataTypeOf(int nodeType) {
  return DataTypeKindOf(nodeType, FVT_Text) == FVT_Text ? int(FVT_Text) : ChosenTextDataType;
}

// field must not be null. A node that keeps settings is found by the cast and gives its record;
// for the others the kind is worked out from node type and data type.
CFieldDataType FieldDataTypeOf(ITemplateNode* field) {
  if (const auto* store = dynamic_cast<const IFieldDataTypeStore*>(field)) return store->ReadDataType();
  return CFieldDataType::Defaults(DataTypeKindOf(field->GetNodeType(), field->GetDataType()));
}

CFieldDataType DataTypeOf(ITemplateNode* field) { return FieldDataTypeOf(field); }

// Gives the first usable locale, tried in the order data type, recognition languages of the field,
// then those of the definition.
QLocale LocaleOf(ITemplateNode* field) {
  Qel::CArray<uint16_t> languages;
  // The language the data type names comes first: a value is written in it whatever the field is read with.
  if (const uint16_t id = FieldDataTypeOf(field).languageId) languages.push_back(id);
  for (uint16_t id : field->GetRecognitionLanguages()) languages.push_back(id);
  // The definition is asked only when the list is empty. A field that names a language without a
  // usable locale does not fall back to it.
  if (languages.empty())
    if (const Qel::CPtr<IDocumentTemplate> definition = field->GetDocumentTemplate())
      languages = definition->GetRecognitionLanguages();
  for (uint16_t id : languages)
    if (Linvo::Languages::IsValidId(id)) {
      const QLocale locale = Linvo::Languages::GetLocale(id);
      // A language Qt has no locale for is passed over and the next one tried.
      if (locale.language() != QLocale::AnyLanguage) return locale;
    }
  // No usable language at all: the C locale gives the same result on every machine.
  return QLocale::c();
}

}  // namespace FormsController
