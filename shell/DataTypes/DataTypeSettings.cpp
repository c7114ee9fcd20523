/*
 * Reads the data type settings of one or more template fields into a single settings object and
 * writes that object back to fields. A setting is held as a value with a "Defined" flag; the flag
 * is cleared when the fields read disagree, and a cleared setting is left alone on writing, so a
 * mixed selection keeps its differences. CDataTypeSettings holds the shared part, and the text,
 * number, currency and date classes add their own. Their WriteToNode sets the data type first,
 * then the locale, the constraints and text processing, and the recognition language last, because
 * later steps read what earlier ones stored. PrepareNode checks without changing the field.
 */
#include "DataTypes/DataTypeSettings.h"

#include "EngineTextRecognition.h"
#include "FieldDataTypes.h"
#include "Linvo.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace DataTypes {

namespace {

// Looks up a message by key. The overload below also fills in its parameters, converting each to
// CUnicodeString first.
QString Text(const char* key) { return Qel::GetMessageText(key).Q(); }
template <class... P>
QString Text(const char* key, const P&... params) {
  return Qel::CMessage(key, Qel::CUnicodeString(params)...).Q();
}

// Treats a null node and a node without data type parameters alike, as an internal error, so
// callers use the result without a null check.
Qel::CPtr<IFieldDataTypeParams> ParamsOf(ITemplateNode* node) {
  Qel::CPtr<IFieldDataTypeParams> params = node ? node->GetDataTypeParams() : nullptr;
  if (!params) Qel::GenerateInternalError();
  return params;
}

int DataTypeOf(ITemplateNode* node) { return ParamsOf(node)->GetDataType(); }

// Text processing hangs on the value definition of the field's current data type, so changing the
// type changes which object this returns. A type other than the four listed is an internal error,
// which also limits what CTextProcessingSettings can read or write.
Qel::CPtr<ITextProcessing> TextProcessingOf(ITemplateNode* node) {
  Qel::CPtr<IFieldDataTypeParams> params = ParamsOf(node);
  switch (params->GetDataType()) {
  case FVT_Text:
    return params->GetTextValueDef()->GetTextProcessing();
  case FVT_Date:
    return params->GetDateTimeValueDef()->GetTextProcessing();
  case FVT_Number:
    return params->GetNumericValueDef()->GetTextProcessing();
  case FVT_Currency:
    return params->GetCurrencyValueDef()->GetTextProcessing();
  default:
    Qel::GenerateInternalError();
  }
}

bool UsesGeneralContent(ITemplateNode* node) {
  const std::optional<CFieldLanguage> language = GetFieldLanguage(node);
  // A language built for the field follows its data type; a preset is the user's own choice.
  return !language || language->fieldLanguage;
}

// Flattens a group into its language ids and descends into nested groups. A group {A, {B, C}} adds
// A, B and C, in that order.
void CollectGroupIds(const CFieldLanguage& group, CLocaleSet& set) {
  for (const CFieldLanguage& member : group.members) {
    if (member.group)
      CollectGroupIds(member, set);
    else
      set.Add(member.languageId);
  }
}

// Gives several ids only for a text field holding plain text in a group that was built for the
// field. In other cases, a preset that is a group included, the field counts as having the one id
// that FieldLanguageId finds.
CLocaleSet CollectLocaleSet(ITemplateNode* node) {
  CLocaleSet set;
  const std::optional<CFieldLanguage> language = GetFieldLanguage(node);
  // The cheap tests on the language come first, and the optional must be known to hold a value
  // before its members are read.
  if (language && language->group && DataTypeOf(node) == FVT_Text && language->contentType == LCT_Text &&
      language->fieldLanguage)
    CollectGroupIds(*language, set);
  else
    set.Add(FieldLanguageId(node));
  return set;
}

// Tells whether the field has text recognition parameters. The WriteToNode methods test this
// before they build a recognition language of their own for the field.
bool HasTextParams(ITemplateNode* node) { return bool(GetTextRecognitionParams(node)); }

uint16_t EnglishUnitedStates() {
  // The id is looked up by name once and then kept for the life of the process.
  static const uint16_t id = Linvo::Languages::GetId("EnglishUnitedStates");
  return id;
}

// Fifteen significant digits hide the rounding noise of a double: 0.1 + 0.2 shows as 0.3, not as
// 0.30000000000000004.
QString NumberText(double value) { return QString::number(value, 'g', 15); }
// A currency value counts ten-thousandths, so a stored 12500 is 1.25 and prints as "1.25". The C
// locale keeps the decimal point the same whatever language the interface uses.
QString NumberText(CCurrency value) { return QLocale::c().toString(double(value.value) / 10000.0, 'f', 2); }

// Reads the integer-only choice back from the expression itself: a language whose expression lacks
// this character class takes whole numbers only. The test is for the literal text of the class, so
// spelling the class differently where number expressions are built would change the answer here.
bool IsIntegerOnlyLanguage(const CFieldLanguage& language) {
  return !language.expression.contains(QStringLiteral("[.,\\s\\-=]"));
}

}  // namespace

QString Several() { return Text("MSG_SH_MULTIPLE_SELECTION"); }

// ---------------------------------------------------------------------------------------------- locale sets

bool CLocaleSet::Has(uint16_t id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }

// Compares the sets without regard to order, so {1, 2} equals {2, 1}. With equal counts, checking
// one direction is enough as long as an id does not occur twice in a set.
bool CLocaleSet::IsEqual(const CLocaleSet& other) const {
  if (Count() != other.Count()) return false;
  return std::all_of(m_ids.begin(), m_ids.end(), [&](uint16_t id) { return other.Has(id); });
}

// Finds the language a field reads in by going from the most specific source to the most general:
// the id in its data type parameters, where 0 means none, then the first of the node's own
// recognition languages, then the first of its template's, and at last United States English. The
// result is therefore usable even for a field with nothing set.
uint16_t FieldLanguageId(ITemplateNode* node) {
  if (const uint16_t id = ParamsOf(node)->GetLanguageId()) return id;
  const Qel::CArray<uint16_t> own = node->GetRecognitionLanguages();
  if (!own.empty()) return own[0];
  if (Qel::CPtr<IDocumentTemplate> definition = node->GetDocumentTemplate()) {
    const Qel::CArray<uint16_t> ids = definition->GetRecognitionLanguages();
    if (!ids.empty()) return ids[0];
  }
  return EnglishUnitedStates();
}

// ---------------------------------------------------------------------------------------------- text processing

bool CTextProcessingSettings::IsEqual(const CTextProcessingSettings& o) const {
  return trim == o.trim && trimDefined == o.trimDefined && capitalization == o.capitalization &&
         capitalizationDefined == o.capitalizationDefined && words == o.words && wordsDefined == o.wordsDefined &&
         symbols == o.symbols && symbolsDefined == o.symbolsDefined && applyOnce == o.applyOnce &&
         applyOnceDefined == o.applyOnceDefined && scriptLanguage == o.scriptLanguage && scriptText == o.scriptText &&
         scriptDefined == o.scriptDefined && useScript == o.useScript;
}

// The first node supplies the values, and later nodes can only clear flags. With trim on, off and
// on in three nodes, trim stays true from the first and trimDefined ends false, even though the
// third node agrees again. An empty list is an internal error, as there would be nothing to take
// values from.
void CTextProcessingSettings::ReadFromNodes(const CNodes& nodes) {
  if (nodes.empty()) Qel::GenerateInternalError();
  bool first = true;
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    const Qel::CPtr<ITextProcessing> p = TextProcessingOf(node.Get());
    const auto w = p->GetWordReplacements();
    const auto s = p->GetSymbolReplacements();
    // Copied into vectors so that the lists can be compared as a whole and kept in the members.
    // The comparison is sensitive to order: the same replacements in another order count as
    // different.
    const std::vector<CTextReplacement> nodeWords(w.begin(), w.end()), nodeSymbols(s.begin(), s.end());
    // The engine keeps the script's text only; its language is JScript.
    const QString language = QStringLiteral("JScript");
    const QString script = p->GetAutocorrectScript().Q();
    if (first) {
      trim = p->GetTrim();
      capitalization = p->GetCapitalization();
      words = nodeWords;
      symbols = nodeSymbols;
      applyOnce = p->GetApplyAutocorrectOnce();
      scriptLanguage = language;
      scriptText = script;
      useScript = p->GetUseAutocorrectScript();
      trimDefined = capitalizationDefined = wordsDefined = symbolsDefined = applyOnceDefined = scriptDefined =
          useScriptDefined = true;
      first = false;
      continue;
    }
    if (p->GetTrim() != trim) trimDefined = false;
    if (p->GetCapitalization() != capitalization) capitalizationDefined = false;
    // Once the lists are known to differ, comparing them again for further nodes could change
    // nothing, so it is skipped.
    if (wordsDefined && nodeWords != words) wordsDefined = false;
    if (symbolsDefined && nodeSymbols != symbols) symbolsDefined = false;
    if (p->GetApplyAutocorrectOnce() != applyOnce) applyOnceDefined = false;
    if (scriptDefined && (language != scriptLanguage || script != scriptText)) scriptDefined = false;
    if (p->GetUseAutocorrectScript() != useScript) useScriptDefined = false;
  }
}

// Writes an aspect only when it is defined and differs from what the field holds. The first
// condition protects the differences within a mixed selection; the second avoids calling a setter
// when nothing changes.
void CTextProcessingSettings::WriteToNode(ITemplateNode* node) const {
  const Qel::CPtr<ITextProcessing> p = TextProcessingOf(node);
  if (trimDefined && p->GetTrim() != trim) p->SetTrim(trim);
  if (capitalizationDefined && p->GetCapitalization() != capitalization) p->SetCapitalization(capitalization);
  if (wordsDefined) {
    const auto current = p->GetWordReplacements();
    if (std::vector<CTextReplacement>(current.begin(), current.end()) != words)
      p->SetWordReplacements(Qel::CArray<CTextReplacement>(words.begin(), words.end()));
  }
  if (symbolsDefined) {
    const auto current = p->GetSymbolReplacements();
    if (std::vector<CTextReplacement>(current.begin(), current.end()) != symbols)
      p->SetSymbolReplacements(Qel::CArray<CTextReplacement>(symbols.begin(), symbols.end()));
  }
  if (applyOnceDefined && p->GetApplyAutocorrectOnce() != applyOnce) p->SetApplyAutocorrectOnce(applyOnce);
  // No text removes the script rather than keeping an empty one.
  if (scriptDefined && p->GetAutocorrectScript().Q() != scriptText) p->SetAutocorrectScript(scriptText);
  if (useScriptDefined && p->GetUseAutocorrectScript() != useScript) p->SetUseAutocorrectScript(useScript);
}

QString CTextProcessingSettings::GetDescription() const {
  if (!trimDefined || !capitalizationDefined || !wordsDefined || !symbolsDefined || !applyOnceDefined || !scriptDefined)
    return Several();
  // The parts come in a fixed order and are joined with "; ". Nothing switched on gives an empty
  // string.
  QStringList parts;
  if (applyOnce) parts << Text("MSG_SH_AUTOCORRECT_APPLY_ONLY_ONCE");
  if (trim) parts << Text("MSG_SH_TEXT_PROCESSING_TRIM");
  if (capitalization) {
    // Indexed by the capitalization value itself. Entry 0 is not reached, because the test above
    // skips 0, but it keeps the others in place: 2 picks the lower case text.
    static const char* const names[] = {"MSG_SH_TEXT_CAPITALIZATION_NONE", "MSG_SH_TEXT_CAPITALIZATION_UPPER",
                                        "MSG_SH_TEXT_CAPITALIZATION_LOWER", "MSG_SH_TEXT_CAPITALIZATION_FIRST_UPPER"};
    // Must come before the array access, as the value is taken from the field and is not limited
    // anywhere above.
    if (capitalization < 0 || capitalization > 3) Qel::GenerateInternalError();
    parts << Text("MSG_SH_TEXT_PROCESSING_CAPITALIZATION", Text(names[capitalization]));
  }
  if (!words.empty()) parts << Text("MSG_SH_TEXT_PROCESSING_WORD_AUTOREPLACE");
  if (!symbols.empty()) parts << Text("MSG_SH_TEXT_PROCESSING_SYMBOL_AUTOREPLACE");
  if (useScript) parts << Text("MSG_SH_TEXT_PROCESSING_AUTOCORRECT_SCRIPT");
  return parts.join(QStringLiteral("; "));
}

// ---------------------------------------------------------------------------------------------- text constraints

bool CTextConstraintsSettings::IsEqual(const CTextConstraintsSettings& o) const {
  return maxLength == o.maxLength && maxLengthDefined == o.maxLengthDefined &&
         usesAllowedValues == o.usesAllowedValues && constraintTypeDefined == o.constraintTypeDefined &&
         expression == o.expression && expressionDefined == o.expressionDefined && expressionNote == o.expressionNote &&
         expressionNoteDefined == o.expressionNoteDefined && allowedValues == o.allowedValues &&
         allowedValuesDefined == o.allowedValuesDefined && warningsDefined == o.warningsDefined &&
         warnings == o.warnings && source.compare(o.source, Qt::CaseInsensitive) == 0 &&
         sourceDefined == o.sourceDefined;
}

// Works like the text processing reader: values from the first node, flags cleared by later ones.
// Two extra values are derived, not stored by the engine: hasLength means a maximum length other
// than 0, and usesAllowedValues means that the regular expression is empty.
void CTextConstraintsSettings::ReadFromNodes(const CNodes& nodes) {
  if (nodes.empty()) Qel::GenerateInternalError();
  bool first = true;
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    const Qel::CPtr<IFieldDataTypeParams> params = ParamsOf(node.Get());
    const Qel::CPtr<ITextValueDef> def = params->GetTextValueDef();
    const int length = def->GetMaxLength();
    const QString nodeExpression = def->GetRegularExpression().Q();
    const QString note = def->GetRegularExpressionNote().Q();
    std::vector<QString> values;
    for (const Qel::CUnicodeString& v : def->GetAllowedValues()) values.push_back(v.Q());
    const QString nodeSource = def->GetAllowedValuesSource().Q();
    const bool nodeWarnings = params->GetTreatErrorsAsWarnings();
    if (first) {
      maxLength = length;
      hasLength = length != 0;
      expression = nodeExpression;
      usesAllowedValues = nodeExpression.isEmpty();
      expressionNote = note;
      allowedValues = values;
      source = nodeSource;
      warnings = nodeWarnings;
      maxLengthDefined = hasLengthDefined = constraintTypeDefined = expressionDefined = expressionNoteDefined =
          allowedValuesDefined = warningsDefined = sourceDefined = true;
      first = false;
      continue;
    }
    if (length != maxLength) maxLengthDefined = false;
    // Whether there is a limit is tracked apart from its size. Lengths 10 and 20 leave maxLength
    // undefined but hasLength defined and true; lengths 10 and 0 make both undefined.
    if (hasLengthDefined && (length != 0) != hasLength) hasLengthDefined = false;
    if (nodeExpression != expression) expressionDefined = false;
    if (nodeExpression.isEmpty() != usesAllowedValues) constraintTypeDefined = false;
    if (allowedValuesDefined && values != allowedValues) allowedValuesDefined = false;
    if (nodeWarnings != warnings) warningsDefined = false;
    if (note != expressionNote) expressionNoteDefined = false;
    // Sources that differ only in letter case count as the same, in line with IsEqual; the
    // spelling kept is that of the first node.
    if (sourceDefined && nodeSource.compare(source, Qt::CaseInsensitive) != 0) sourceDefined = false;
  }
}

void CTextConstraintsSettings::WriteToDataType(IFieldDataTypeParams* params) const {
  const Qel::CPtr<ITextValueDef> def = params->GetTextValueDef();
  if (maxLengthDefined && def->GetMaxLength() != maxLength) def->SetMaxLength(maxLength);
  // When some fields use an expression and others a list of values, the kind of constraint is
  // undefined, and none of the four settings inside is written. Each field then keeps its own
  // kind. The length above and the warnings below do not depend on the kind and are written
  // regardless.
  if (constraintTypeDefined) {
    if (allowedValuesDefined) {
      // Brought into the same form as allowedValues, so that the two lists can be compared in
      // order before anything is set.
      std::vector<QString> current;
      for (const Qel::CUnicodeString& v : def->GetAllowedValues()) current.push_back(v.Q());
      if (current != allowedValues) {
        Qel::CArray<Qel::CUnicodeString> values;
        for (const QString& v : allowedValues) values.push_back(v);
        def->SetAllowedValues(values);
      }
    }
    // This comparison is exact, so a change of letter case alone is written to the field, although
    // reading counts such sources as equal.
    if (sourceDefined && def->GetAllowedValuesSource().Q() != source) def->SetAllowedValuesSource(source);
    if (expressionDefined && def->GetRegularExpression().Q() != expression) def->SetRegularExpression(expression);
    if (expressionNoteDefined && def->GetRegularExpressionNote().Q() != expressionNote)
      def->SetRegularExpressionNote(expressionNote);
  }
  if (warningsDefined && params->GetTreatErrorsAsWarnings() != warnings) params->SetTreatErrorsAsWarnings(warnings);
}

QString CTextConstraintsSettings::GetDescription() const {
  if (!maxLengthDefined || !expressionDefined || !constraintTypeDefined || !warningsDefined || !expressionNoteDefined ||
      !sourceDefined)
    return Several();
  // Without any constraint the text is empty, even when errors are treated as warnings, since that
  // setting says nothing by itself.
  if (maxLength == 0 && expression.isEmpty() && allowedValues.empty() && source.isEmpty()) return {};
  QStringList parts;
  if (warnings) parts << Text("MSG_SH_CONSTRAINTS_TREAT_ERRORS_AS_WARNINGS");
  if (maxLength > 0) parts << Text("MSG_SH_TEXT_CONSTRAINT_LENGTH", Qel::CUnicodeString::FromInt(maxLength));
  // Line breaks in the expression become spaces so that the summary stays on one line.
  if (!expression.isEmpty())
    parts << Text("MSG_SH_TEXT_CONSTRAINT_REGULAR_EXPRESSION",
                  QString(expression).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
  if (!allowedValues.empty()) parts << Text("MSG_SH_TEXT_CONSTRAINT_ALLOWED_VALUES");
  if (!source.isEmpty()) parts << Text("MSG_SH_TEXT_CONSTRAINT_ALLOWED_VALUES_SOURCE");
  return parts.join(QStringLiteral("; "));
}

// ---------------------------------------------------------------------------------------------- ranges

namespace {
// Lets the range template read and write its bounds without knowing which value definition holds
// them. There is no general definition, so using the template with a value type that has no
// specialization fails to compile.
template <class V>
struct CRangeAccess;
template <>
struct CRangeAccess<double> {
  static std::pair<double, double> Read(IFieldDataTypeParams* p) {
    const Qel::CPtr<INumericValueDef> def = p->GetNumericValueDef();
    if (!def) Qel::GenerateInternalError();
    return {def->GetMin(), def->GetMax()};
  }
  // A null pointer means "leave this bound alone", which is how a bound that differs between
  // fields passes through a write unchanged.
  static void Write(IFieldDataTypeParams* p, const double* min, const double* max) {
    const Qel::CPtr<INumericValueDef> def = p->GetNumericValueDef();
    if (min && def->GetMin() != *min) def->SetMin(*min);
    if (max && def->GetMax() != *max) def->SetMax(*max);
  }
};
template <>
struct CRangeAccess<CCurrency> {
  static std::pair<CCurrency, CCurrency> Read(IFieldDataTypeParams* p) {
    const Qel::CPtr<ICurrencyValueDef> def = p->GetCurrencyValueDef();
    if (!def) Qel::GenerateInternalError();
    return {def->GetMin(), def->GetMax()};
  }
  static void Write(IFieldDataTypeParams* p, const CCurrency* min, const CCurrency* max) {
    const Qel::CPtr<ICurrencyValueDef> def = p->GetCurrencyValueDef();
    if (min && def->GetMin() != *min) def->SetMin(*min);
    if (max && def->GetMax() != *max) def->SetMax(*max);
  }
};
}  // namespace

// Takes the bounds from the first node and compares those of the later ones with them. The bounds
// and the presence of a range have separate flags: ranges 1 to 5 and 1 to 9 leave the minimum and
// hasRange defined and only the maximum undefined.
template <class V>
void CNumberRangeConstraints<V>::ReadFromNodes(const CNodes& nodes) {
  if (nodes.empty()) Qel::GenerateInternalError();
  const Qel::CPtr<IFieldDataTypeParams> first = ParamsOf(nodes[0].Get());
  std::tie(minimum, maximum) = CRangeAccess<V>::Read(first.Get());
  // The fields store no separate "has a range" setting, so equal bounds stand for none. This holds
  // for 0 and 0 and just as well for 5 and 5.
  hasRange = !(minimum == maximum);
  warnings = first->GetTreatErrorsAsWarnings();
  minimumDefined = maximumDefined = hasRangeDefined = warningsDefined = true;
  const bool firstHasRange = hasRange;
  for (size_t i = 1; i < nodes.size(); ++i) {
    const Qel::CPtr<IFieldDataTypeParams> p = ParamsOf(nodes[i].Get());
    const auto [min, max] = CRangeAccess<V>::Read(p.Get());
    // Bounds can only be compared with the first node's when that node has a range at all.
    if (firstHasRange) {
      if (!(min == minimum)) minimumDefined = false;
      if (!(max == maximum)) maximumDefined = false;
    } else {
      minimum = min;
      maximum = max;
    }
    if (!(min == max) != hasRange) hasRangeDefined = false;
    if (p->GetTreatErrorsAsWarnings() != warnings) warningsDefined = false;
  }
}

// Leaves the bounds alone when some fields have a range and others do not, since neither answer
// would suit them all. The warnings setting is independent of that and is written either way.
template <class V>
void CNumberRangeConstraints<V>::WriteToDataType(IFieldDataTypeParams* params) const {
  if (hasRangeDefined) {
    if (!hasRange) {
      // Two equal bounds are what ReadFromNodes takes for "no range", so writing zero to both
      // removes the range in a form that reads back the same.
      const V zero{};
      CRangeAccess<V>::Write(params, &zero, &zero);
    } else {
      CRangeAccess<V>::Write(params, minimumDefined ? &minimum : nullptr, maximumDefined ? &maximum : nullptr);
    }
  }
  if (warningsDefined && params->GetTreatErrorsAsWarnings() != warnings) params->SetTreatErrorsAsWarnings(warnings);
}

// A mixed selection gives the "multiple selection" text. A field without a range gives an empty
// one, whatever its warnings setting.
template <class V>
QString CNumberRangeConstraints<V>::GetDescription() const {
  if (!minimumDefined || !maximumDefined || !hasRangeDefined || !warningsDefined) return Several();
  if (!hasRange) return {};
  QString text;
  if (warnings) text = Text("MSG_SH_CONSTRAINTS_TREAT_ERRORS_AS_WARNINGS") + QStringLiteral("; ");
  return text + Text("MSG_SH_NUMBER_CONSTRAINT_MIN_VALUE", NumberText(minimum)) + QStringLiteral("; ") +
         Text("MSG_SH_NUMBER_CONSTRAINT_MAX_VALUE", NumberText(maximum));
}

// The member templates are defined in this source file, so other source files can link only
// against the instantiations made here. A further value type needs a line here, a CRangeAccess
// specialization and a NumberText overload.
template struct CNumberRangeConstraints<double>;
template struct CNumberRangeConstraints<CCurrency>;

namespace {
// Two dates that are both set are compared by calendar day: 09:00 and 17:00 on the same day are
// equal. If either is zero the exact comparison applies, so an unset date equals only another
// unset one.
bool AreDatesEqual(Qel::CTime a, Qel::CTime b) {
  if (!a.IsZero() && !b.IsZero()) return a.ToQDateTime().date() == b.ToQDateTime().date();
  return a == b;
}
}  // namespace

bool CDateTimeConstraints::IsEqual(const CDateTimeConstraints& o) const {
  return enabled == o.enabled && enabledDefined == o.enabledDefined && absolute == o.absolute &&
         absoluteDefined == o.absoluteDefined && warnings == o.warnings && warningsDefined == o.warningsDefined &&
         minDate == o.minDate && minDateDefined == o.minDateDefined && maxDate == o.maxDate &&
         maxDateDefined == o.maxDateDefined && relativeMin == o.relativeMin &&
         relativeMinCountDefined == o.relativeMinCountDefined && relativeMinUnitDefined == o.relativeMinUnitDefined &&
         relativeMax == o.relativeMax && relativeMaxCountDefined == o.relativeMaxCountDefined &&
         relativeMaxUnitDefined == o.relativeMaxUnitDefined;
}

// A field can carry absolute dates, dates relative to some day, both or neither, and this reduces
// the selection to one mode. The dates are taken from the first node that has absolute ones and
// the relative limits from the first that has those, which need not be the same node. Later nodes
// of the same sort are compared with these and clear flags where they differ.
void CDateTimeConstraints::ReadFromNodes(const CNodes& nodes) {
  if (nodes.empty()) Qel::GenerateInternalError();
  bool anyAbsolute = false, anyRelative = false;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Qel::CPtr<IFieldDataTypeParams> p = ParamsOf(nodes[i].Get());
    const Qel::CPtr<IDateTimeValueDef> def = p->GetDateTimeValueDef();
    const Qel::CTime min = def->GetMinDate(), max = def->GetMaxDate();
    const TRelativeDate rmin = def->GetRelativeMin(), rmax = def->GetRelativeMax();
    // A minimum and maximum on the same day, or both unset, mean that there is no absolute
    // constraint.
    const bool hasAbsolute = !AreDatesEqual(min, max);
    // A relative limit counts as present when its count is not 0. The unit alone does not matter,
    // so "0 months" is no constraint.
    const bool hasRelative = rmin.count != 0 || rmax.count != 0;
    const bool nodeEnabled = hasAbsolute || hasRelative;
    if (i == 0) {
      warnings = p->GetTreatErrorsAsWarnings();
      minDate = min;
      maxDate = max;
      relativeMin = rmin;
      relativeMax = rmax;
      enabled = nodeEnabled;
      // Absolute wins when a field has both sorts, and it is also the starting mode for a field
      // with no constraint.
      absolute = hasAbsolute || !hasRelative;
      enabledDefined = absoluteDefined = warningsDefined = minDateDefined = maxDateDefined = relativeMinCountDefined =
          relativeMinUnitDefined = relativeMaxCountDefined = relativeMaxUnitDefined = true;
      anyAbsolute = hasAbsolute;
      anyRelative = hasRelative;
      continue;
    }
    if (p->GetTreatErrorsAsWarnings() != warnings) warningsDefined = false;
    if (hasAbsolute) {
      // The first node with absolute dates supplies the values and is not compared with anything,
      // as what was stored until now came from a node without such dates.
      if (!anyAbsolute) {
        minDate = min;
        maxDate = max;
        anyAbsolute = true;
      } else {
        if (!AreDatesEqual(min, minDate)) minDateDefined = false;
        if (!AreDatesEqual(max, maxDate)) maxDateDefined = false;
      }
    }
    if (hasRelative) {
      if (!anyRelative) {
        relativeMin = rmin;
        relativeMax = rmax;
        anyRelative = true;
      } else {
        if (rmin.count != relativeMin.count) relativeMinCountDefined = false;
        if (rmin.unit != relativeMin.unit) relativeMinUnitDefined = false;
        if (rmax.count != relativeMax.count) relativeMaxCountDefined = false;
        if (rmax.unit != relativeMax.unit) relativeMaxUnitDefined = false;
      }
    }
    if (nodeEnabled != enabled) enabledDefined = false;
    // Fields without a constraint have no say in the mode, so they do not make it undefined. Their
    // difference shows in enabledDefined instead.
    if (nodeEnabled && hasAbsolute != absolute) absoluteDefined = false;
  }
}

// Writes one sort of constraint and clears the other, so that a field does not keep both. The
// steps that clear also test first and call a setter only when there is something to remove.
void CDateTimeConstraints::WriteToDataType(IFieldDataTypeParams* params) const {
  if (warningsDefined && params->GetTreatErrorsAsWarnings() != warnings) params->SetTreatErrorsAsWarnings(warnings);
  // Without a known mode it is unclear which sort to write and which to clear, so the dates stay
  // as they are. The warnings setting does not depend on the mode and has already been written.
  if (!enabledDefined || !absoluteDefined) return;
  const Qel::CPtr<IDateTimeValueDef> def = params->GetDateTimeValueDef();
  const auto clearAbsolute = [&] {
    if (!def->GetMinDate().IsZero()) def->SetMinDate(Qel::CTime());
    if (!def->GetMaxDate().IsZero()) def->SetMaxDate(Qel::CTime());
  };
  // Sets the counts to 0 and keeps the units, which is enough for ReadFromNodes to see no relative
  // constraint.
  const auto clearRelative = [&] {
    TRelativeDate r = def->GetRelativeMin();
    if (r.count) def->SetRelativeMin({r.unit, 0});
    r = def->GetRelativeMax();
    if (r.count) def->SetRelativeMax({r.unit, 0});
  };
  if (!enabled) {
    clearAbsolute();
    clearRelative();
  } else if (absolute) {
    if (minDateDefined && def->GetMinDate() != minDate) def->SetMinDate(minDate);
    if (maxDateDefined && def->GetMaxDate() != maxDate) def->SetMaxDate(maxDate);
    clearRelative();
  } else {
    clearAbsolute();
    // Count and unit have separate flags, so each can be replaced while the other stays the
    // field's own. If the count 5 is defined and the unit is mixed, a field with 3 months becomes
    // 5 months and one with 3 days becomes 5 days.
    const auto merge = [](TRelativeDate r, TRelativeDate wanted, bool countDefined, bool unitDefined) {
      if (countDefined) r.count = wanted.count;
      if (unitDefined) r.unit = wanted.unit;
      return r;
    };
    if (relativeMinCountDefined || relativeMinUnitDefined) {
      const TRelativeDate r =
          merge(def->GetRelativeMin(), relativeMin, relativeMinCountDefined, relativeMinUnitDefined);
      if (!(r == def->GetRelativeMin())) def->SetRelativeMin(r);
    }
    if (relativeMaxCountDefined || relativeMaxUnitDefined) {
      const TRelativeDate r =
          merge(def->GetRelativeMax(), relativeMax, relativeMaxCountDefined, relativeMaxUnitDefined);
      if (!(r == def->GetRelativeMax())) def->SetRelativeMax(r);
    }
  }
}

// Whether a constraint is enabled is tested first: if that differs the text says so, and if no
// field has one the text is empty and the remaining flags do not matter.
QString CDateTimeConstraints::GetDescription() const {
  if (!enabledDefined) return Several();
  if (!enabled) return {};
  if (!absoluteDefined || !warningsDefined || !minDateDefined || !maxDateDefined || !relativeMinCountDefined ||
      !relativeMinUnitDefined || !relativeMaxCountDefined || !relativeMaxUnitDefined)
    return Several();
  QString text;
  if (warnings) text = Text("MSG_SH_CONSTRAINTS_TREAT_ERRORS_AS_WARNINGS") + QStringLiteral("; ");
  if (absolute) {
    const auto date = [](Qel::CTime t) { return t.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy")); };
    return text + Text("MSG_SH_DATETIME_CONSTRAINT_MIN_VALUE", date(minDate)) + QStringLiteral("; ") +
           Text("MSG_SH_DATETIME_CONSTRAINT_MAX_VALUE", date(maxDate));
  }
  // Turns the engine's unit codes into words: a count of 2 with unit 1 is shown as 2 with the text
  // for months. A code outside 0 to 2 is an internal error.
  const auto unit = [](int u) {
    switch (u) {
    case 0:
      return Text("MSG_SH_YEARS");
    case 1:
      return Text("MSG_SH_MONTHS");
    case 2:
      return Text("MSG_SH_DAYS");
    default:
      Qel::GenerateInternalError();
    }
  };
  return text +
         Text("MSG_SH_DATETIME_CONSTRAINT_RELATIVE_MIN_VALUE", QString::number(relativeMin.count),
              unit(relativeMin.unit)) +
         QStringLiteral("; ") +
         Text("MSG_SH_DATETIME_CONSTRAINT_RELATIVE_MAX_VALUE", QString::number(relativeMax.count),
              unit(relativeMax.unit));
}

// ---------------------------------------------------------------------------------------------- presets

const CFieldLanguage* FindPresetLanguage(const CLanguageList& languages, int contentType, uint16_t id,
                                         bool selectableOnly) {
  for (const CFieldLanguage& language : languages) {
    if (language.contentType != contentType) continue;
    if (selectableOnly && !language.selectable) continue;
    if (language.Covers(id)) return &language;
  }
  return nullptr;
}

QString GetContentTypeDescription(int contentType) {
  // The content type is the index, so the order of the keys must follow the content type values. A
  // new content type needs a key here and a wider check below.
  static const char* const keys[] = {"MSG_SH_GENERAL_TEXT_DESCRIPTION",     "MSG_SH_GENERAL_TEXTNUMBER_DESCRIPTION",
                                     "MSG_SH_GENERAL_TEXTDATE_DESCRIPTION", "MSG_SH_GENERAL_TEXTCURRENCY_DESCRIPTION",
                                     "MSG_SH_GENERAL_NAME_DESCRIPTION",     "MSG_SH_GENERAL_ADDRESS_DESCRIPTION",
                                     "MSG_SH_GENERAL_CODE_DESCRIPTION"};
  if (contentType < 0 || contentType > 6) Qel::GenerateInternalError();
  return Text(keys[contentType]);
}

QString GetCustomPresetDescription(const CFieldLanguage& language) {
  // The project's language of a locale is kept by its internal name ("EnglishUnitedStates"); people read the
  // locale's name, which is also all its description says.
  const CFieldLanguage* project =
      language.group || language.languageId == 0 ? nullptr : FindProjectLanguageById(language.languageId);
  if (project && project->name == language.name && Linvo::Languages::IsValidId(language.languageId)) {
    const QString shown = Linvo::Languages::GetDisplayName(language.languageId).Q();
    QString text = Text("MSG_SH_CUSTOM_PRESET_NAME", shown);
    // The description is added only when it tells more than the name just shown, otherwise the
    // same words would appear twice.
    if (!language.description.isEmpty() && language.description != shown)
      text += QStringLiteral("\r\n") + Text("MSG_SH_CUSTOM_PRESET_DESCRIPTION", language.description);
    return text;
  }
  return Text("MSG_SH_CUSTOM_PRESET_NAME", language.name) + QStringLiteral("\r\n") +
         Text("MSG_SH_CUSTOM_PRESET_DESCRIPTION", language.description);
}

// ---------------------------------------------------------------------------------------------- the base

CDataTypeSettings::CDataTypeSettings(const CNodes& nodes) {
  if (nodes.empty()) Qel::GenerateInternalError();
  m_textProcessing.ReadFromNodes(nodes);
  ITemplateNode* first = nodes[0].Get();
  m_generalContent = UsesGeneralContent(first);
  m_locales = CollectLocaleSet(first);
  // Made as a shared constant list, so several settings objects can refer to one list.
  m_definitionLanguages =
      std::make_shared<const CLanguageList>(GetDefinitionUserLanguages(first->GetDocumentTemplate().Get()));
  // A preset is remembered only when the first node uses one. The others must then have exactly
  // the same language, or the preset becomes undefined.
  if (!m_generalContent) {
    m_customLanguage = GetFieldLanguage(first);
    for (size_t i = 1; i < nodes.size(); ++i)
      if (GetFieldLanguage(nodes[i].Get()) != m_customLanguage) m_customLanguageDefined = false;
  }
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (UsesGeneralContent(nodes[i].Get()) != m_generalContent) m_generalContentDefined = false;
    // Once one node differs the answer is settled, and the locale sets of the remaining nodes are
    // not collected.
    if (m_localesDefined) m_localesDefined = CollectLocaleSet(nodes[i].Get()).IsEqual(m_locales);
  }
  // Later code takes the first locale as the language to work with, so an empty set, such as a
  // group without members would give, is refused here.
  if (m_locales.IsEmpty()) Qel::GenerateInternalError();
}

// Builds settings without reading any field. The locales and their flag are taken as passed in,
// and the list of languages is not checked: SetGeneralContent and PickPreset raise an internal
// error if they need it and it is null.
CDataTypeSettings::CDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales, bool localesDefined)
    : m_locales(locales), m_localesDefined(localesDefined), m_definitionLanguages(std::move(definitionLanguages)) {}

// An explicit choice replaces a mixed state, hence the flag. Going over to a preset picks a
// language if none is held yet. Going back to general content keeps the preset, so a later return
// finds it again.
void CDataTypeSettings::SetGeneralContent(bool general) {
  m_generalContent = general;
  m_generalContentDefined = true;
  if (!general && !m_customLanguage) {
    if (!m_definitionLanguages) Qel::GenerateInternalError();
    PickPresetLanguage();
  }
}

// Looks in the definition's languages first and in the project's only if nothing fits there; the
// limit to selectable languages applies to the first search alone. Only the first locale is
// considered. If neither list has a match m_customLanguage stays empty, and WriteCustomLanguage
// refuses to write in that state.
void CDataTypeSettings::PickPreset(int contentType, bool selectableOnly) {
  const uint16_t id = m_locales.First();
  m_customLanguage.reset();
  if (!m_definitionLanguages) Qel::GenerateInternalError();
  const CFieldLanguage* found = FindPresetLanguage(*m_definitionLanguages, contentType, id, selectableOnly);
  if (!found) found = FindPresetLanguage(ProjectLanguages(), contentType, id, false);
  if (found) m_customLanguage = *found;
}

void CDataTypeSettings::WriteLocale(ITemplateNode* node) const {
  if (!m_localesDefined) return;
  // A single id is all that the field's parameters take. Callers that may hold several locales
  // must test the count beforehand, as the text settings do.
  if (m_locales.Count() != 1) Qel::GenerateInternalError();
  // The id the field reads in now counts, so an id the field takes from its definition is not written again.
  if (FieldLanguageId(node) != m_locales.First()) ParamsOf(node)->SetLanguageId(m_locales.First());
}

// Has three outcomes: no value for general content, meaning that the caller describes it itself;
// the text of the preset; or an empty string when the presets differ or none is chosen.
std::optional<QString> CDataTypeSettings::CustomDescription() const {
  if (m_generalContent) return std::nullopt;
  if (m_customLanguageDefined && m_customLanguage) return GetCustomPresetDescription(*m_customLanguage);
  return QString();
}

// Different presets in the selection are left as they are. A preset that counts as defined but is
// missing is an internal error.
void CDataTypeSettings::WriteCustomLanguage(ITemplateNode* node) const {
  if (!m_customLanguageDefined) return;
  if (!m_customLanguage) Qel::GenerateInternalError();
  SetFieldLanguage(node, m_customLanguage);
}

// The shared write, which does not touch the field's data type. The locale is written only for
// general content, as a preset brings a language of its own.
void CDataTypeSettings::WriteToNode(ITemplateNode* node, bool writeAll) {
  if (m_generalContentDefined && m_generalContent) WriteLocale(node);
  if (writeAll) m_textProcessing.WriteToNode(node);
}

// ---------------------------------------------------------------------------------------------- text

CTextDataTypeSettings::CTextDataTypeSettings(const CNodes& nodes) : CDataTypeSettings(nodes) {
  m_constraints.ReadFromNodes(nodes);
  ITemplateNode* first = nodes[0].Get();
  const std::optional<CFieldLanguage> language = GetFieldLanguage(first);
  m_contentType = language ? language->contentType : LCT_Text;
  const auto contentOf = [](ITemplateNode* node) {
    const std::optional<CFieldLanguage> l = GetFieldLanguage(node);
    return l ? l->contentType : int(LCT_Text);
  };
  if (!m_generalContent) {
    m_integerOnlyDefined = false;
    for (size_t i = 1; i < nodes.size(); ++i)
      if (contentOf(nodes[i].Get()) != m_contentType) m_contentTypeDefined = false;
    return;
  }
  m_useBuiltinDictionary = ParamsOf(first)->GetTextValueDef()->GetUseBuiltinDictionary();
  if (language && !language->group && language->userDictionary) {
    m_hasUserDictionary = true;
    // Repeated words are dropped and the first occurrence keeps its place: a, b, a becomes a, b.
    // IsSameUserWords relies on this list having no repeats.
    for (const QString& w : language->words)
      if (std::find(m_userWords.begin(), m_userWords.end(), w) == m_userWords.end()) m_userWords.push_back(w);
  }
  // Integer-only has a meaning just for number content. It is undefined for the rest, so that no
  // value is shown or passed on as a real choice.
  m_integerOnlyDefined = m_contentType == LCT_Number;
  if (m_integerOnlyDefined) {
    // Number content can only have come from a language, and the choice is read from that
    // language's expression, which a group does not offer.
    if (!language || language->group) Qel::GenerateInternalError();
    m_integerOnly = IsIntegerOnlyLanguage(*language);
  }
  for (size_t i = 1; i < nodes.size(); ++i) {
    ITemplateNode* node = nodes[i].Get();
    if (ParamsOf(node)->GetTextValueDef()->GetUseBuiltinDictionary() != m_useBuiltinDictionary)
      m_builtinDictionaryDefined = false;
    const std::optional<CFieldLanguage> other = GetFieldLanguage(node);
    if (other && !other->group && m_userDictionaryDefined && !IsSameUserWords(other)) m_userDictionaryDefined = false;
    // With different content types the integer choice loses its meaning too, so both flags are
    // cleared.
    if (contentOf(node) != m_contentType) {
      m_contentTypeDefined = false;
      m_integerOnlyDefined = false;
    } else if (m_integerOnlyDefined && other && !other->group && IsIntegerOnlyLanguage(*other) != m_integerOnly) {
      m_integerOnlyDefined = false;
    }
  }
}

// Starts settings for a chosen content type without fields. The built-in dictionary starts
// switched on only for plain text in a language that has one, because WriteToNode raises an
// internal error when it is asked to use a missing dictionary.
CTextDataTypeSettings::CTextDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales,
                                             bool localesDefined, int contentType, bool contentTypeDefined)
    : CDataTypeSettings(std::move(definitionLanguages), locales, localesDefined),
      m_contentTypeDefined(contentTypeDefined),
      m_contentType(contentType) {
  m_integerOnlyDefined = contentTypeDefined && contentType == LCT_Number;
  m_useBuiltinDictionary = contentType == LCT_Text && HasBuiltinDictionary(locales.First());
}

// Compares the words as sets: order and repeats do not matter, so {a, b, a} matches {b, a}. No
// dictionary on either side counts as the same; a dictionary on one side only does not.
bool CTextDataTypeSettings::IsSameUserWords(const std::optional<CFieldLanguage>& language) const {
  const bool has = language && !language->group && language->userDictionary;
  if (!has && !m_hasUserDictionary) return true;
  if (has != m_hasUserDictionary) return false;
  std::vector<QString> words;
  for (const QString& w : language->words)
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  if (words.size() != m_userWords.size()) return false;
  return std::all_of(words.begin(), words.end(), [&](const QString& w) {
    return std::find(m_userWords.begin(), m_userWords.end(), w) != m_userWords.end();
  });
}

// Goes from the general obstacle to the detail: mixed content gives nothing, a preset describes
// itself, and several locales get one fixed text. Only then come the content type and the
// dictionary lines, the built-in one for plain text alone.
QString CTextDataTypeSettings::GetGeneralDescription() const {
  if (!m_generalContentDefined) return {};
  if (const std::optional<QString> custom = CustomDescription()) return *custom;
  if (m_locales.Count() > 1) return Text("MSG_SH_MULTI_LANGUAGE_TEXT_DESCRIPTION");
  QString text = GetContentTypeDescription(m_contentType);
  if (m_contentType == LCT_Text) {
    text += QStringLiteral("\r\n");
    text += !m_builtinDictionaryDefined ? Text("MSG_SH_TEXT_NOT_UNIFORM_BUILTIN_DICTIONARY")
            : m_useBuiltinDictionary    ? Text("MSG_SH_TEXT_USE_BUILTIN_DICTIONARY")
                                        : Text("MSG_SH_TEXT_DOESNT_USE_BUILTIN_DICRIONARY");
  }
  text += QStringLiteral("\r\n");
  text += !m_userDictionaryDefined ? Text("MSG_SH_TEXT_NOT_UNIFORM_USER_DICTIONARY")
          : m_hasUserDictionary    ? Text("MSG_SH_TEXT_USE_USER_DICTIONARY")
                                   : Text("MSG_SH_TEXT_DOESNT_USE_USER_DICRIONARY");
  return text;
}

// Decides whether the field's language has to be built anew, so that an unchanged field keeps the
// one it has. It is asked only for a single locale; the callers deal with several before.
// WriteToNode stores the locale first, so the id compared here is the new one.
bool CTextDataTypeSettings::NeedsNewTextLanguage(ITemplateNode* node) const {
  const std::optional<CFieldLanguage> language = GetFieldLanguage(node);
  const uint16_t id = FieldLanguageId(node);
  // A field without a language of its own reads plain text in its language ids already: it needs one only for
  // another content, words of its own or the dictionary, not because the sheet was applied.
  if (!language)
    return m_contentType != LCT_Text || !m_userWords.empty() ||
           (m_builtinDictionaryDefined &&
            (m_useBuiltinDictionary || ParamsOf(node)->GetTextValueDef()->GetUseBuiltinDictionary()));
  if (language->contentType != m_contentType) return true;
  // A group cannot serve a single locale and is replaced, except for currency content in United
  // States English, where a group is kept as it is. Either way the decision ends here, without
  // looking at ids or words.
  if (language->group) return !(m_contentType == LCT_Currency && id == EnglishUnitedStates());
  // Another id is normally reason enough. Currency is the exception: moving between two locales
  // where neither has a currency language of its own changes nothing.
  if (language->languageId != id &&
      (m_contentType != LCT_Currency || HasOwnCurrencyLanguage(id) || HasOwnCurrencyLanguage(language->languageId)))
    return true;
  // CreateContentTypeLanguage marks its copies as derived, so a plain language without the mark
  // was not made there. Number and currency languages come from builders of their own and are not
  // held to this.
  if (!language->derived && m_contentType != LCT_Number && m_contentType != LCT_Currency) return true;
  if (m_userDictionaryDefined && !IsSameUserWords(language)) return true;
  if (m_builtinDictionaryDefined &&
      ParamsOf(node)->GetTextValueDef()->GetUseBuiltinDictionary() != m_useBuiltinDictionary)
    return true;
  return false;
}

// Number and currency content have their own builders. Other content starts as a copy of the
// project's language for the field's id, and a locale without one is an internal error. The name
// and description are cleared because they belong to the language copied from.
CFieldLanguage CTextDataTypeSettings::CreateContentTypeLanguage(ITemplateNode* node) const {
  const uint16_t id = FieldLanguageId(node);
  if (m_contentType == LCT_Number)
    return CreateNumberLanguage(id, m_integerOnly, m_integerOnlyDefined, GetFieldLanguage(node),
                                ParamsOf(node)->GetNumericValueDef()->GetIsInteger());
  if (m_contentType == LCT_Currency) return CreateCurrencyLanguage(id);
  const CFieldLanguage* prototype = FindProjectLanguageById(id);
  if (!prototype) Qel::GenerateInternalError();
  CFieldLanguage language = *prototype;
  // This mark makes UsesGeneralContent see the language as following the data type. Without it the
  // field would read back as using a preset.
  language.fieldLanguage = true;
  language.name.clear();
  language.description.clear();
  language.contentType = m_contentType;
  language.derived = true;
  language.languageId = id;
  // Off in the copy whatever the project's language says; WriteToNode switches it on when the
  // settings ask for the dictionary.
  language.builtinDictionary = false;
  return language;
}

// Builds one group with a copy of the project's language for each locale, in the order of the set.
// The members are marked as built for the field, and CollectLocaleSet later gets the ids back from
// them.
CFieldLanguage CTextDataTypeSettings::MakeGroupLanguage() const {
  CFieldLanguage group;
  group.group = true;
  for (uint16_t id : m_locales.Ids()) {
    const CFieldLanguage* prototype = FindProjectLanguageById(id);
    if (!prototype) Qel::GenerateInternalError();
    CFieldLanguage member = *prototype;
    member.fieldLanguage = true;
    group.members.push_back(std::move(member));
  }
  return group;
}

// Changes nothing in the field. It builds the number language that would be needed and throws an
// error with the field's name if the expression does not compile, so a caller that runs it first
// learns of the failure before any write. An empty expression is accepted without compiling.
void CTextDataTypeSettings::PrepareNode(ITemplateNode* node) {
  // A number language's expression is the engine's to read; one it refuses is never written.
  if (m_generalContentDefined && m_generalContent && m_contentTypeDefined && m_localesDefined &&
      m_locales.Count() == 1 && HasTextParams(node) && m_contentType == LCT_Number && NeedsNewTextLanguage(node)) {
    const CFieldLanguage language = CreateContentTypeLanguage(node);
    if (!language.expression.isEmpty() && !CompilesAsRegularExpression(language.expression))
      throw Qel::CError("ERR_SH_REGEXP_EXPRESSION_TOO_COMPLEX", {node->GetName()});
  }
}

// The order matters: the parameters depend on the data type, and the language built at the end
// depends on the locale stored before it. The language is touched only when it is clear what
// content the fields are to have.
void CTextDataTypeSettings::WriteToNode(ITemplateNode* node, bool writeAll) {
  if (!node) Qel::GenerateInternalError();
  // A number or date field keeps text as a type of its own, as 0 there names the field's own kind.
  const int text = TextDataTypeOf(node->GetNodeType());
  if (node->GetDataType() != text) node->SetDataType(text);
  // WriteLocale accepts exactly one id, so with several the locales go into the group language
  // further down instead.
  if (m_locales.Count() == 1) WriteLocale(node);
  if (writeAll) {
    m_constraints.WriteToDataType(ParamsOf(node).Get());
    m_textProcessing.WriteToNode(node);
  }
  if (!m_generalContentDefined || !m_contentTypeDefined) return;
  if (!m_generalContent) {
    WriteCustomLanguage(node);
    return;
  }
  if (!m_localesDefined || !HasTextParams(node)) return;
  if (m_locales.Count() > 1) {
    SetFieldLanguage(node, MakeGroupLanguage());
    return;
  }
  // A different built-in dictionary setting is itself a reason for a new language, so returning
  // here does not lose such a change.
  if (!NeedsNewTextLanguage(node)) return;
  CFieldLanguage language = CreateContentTypeLanguage(node);
  if (!m_userWords.empty()) {
    CWordsIterator words;
    for (const QString& w : m_userWords) words.Add(w, 100);
    // The copied language may bring words of its own; they are cleared so that the dictionary
    // holds just the words of these settings, as the iterator returns them.
    language.userDictionary = true;
    language.words.clear();
    CWordsIterator::CEntry entry;
    while (words.Next(entry)) language.words.push_back(entry.word);
  }
  if (m_builtinDictionaryDefined) {
    const Qel::CPtr<ITextValueDef> def = ParamsOf(node)->GetTextValueDef();
    if (def->GetUseBuiltinDictionary() != m_useBuiltinDictionary) def->SetUseBuiltinDictionary(m_useBuiltinDictionary);
    // The choice is kept in two places, the value definition and the language, and both must
    // agree. A language without a built-in dictionary cannot be asked to use one.
    if (m_useBuiltinDictionary) {
      if (!HasBuiltinDictionary(FieldLanguageId(node))) Qel::GenerateInternalError();
      language.builtinDictionary = true;
    }
  }
  SetFieldLanguage(node, language);
}

// ---------------------------------------------------------------------------------------------- number

CNumberDataTypeSettings::CNumberDataTypeSettings(const CNodes& nodes) : CDataTypeSettings(nodes) {
  m_range.ReadFromNodes(nodes);
  m_integer = ParamsOf(nodes[0].Get())->GetNumericValueDef()->GetIsInteger();
  for (size_t i = 1; i < nodes.size(); ++i)
    if (ParamsOf(nodes[i].Get())->GetNumericValueDef()->GetIsInteger() != m_integer) m_integerDefined = false;
}

CNumberDataTypeSettings::CNumberDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales,
                                                 bool localesDefined)
    : CDataTypeSettings(std::move(definitionLanguages), locales, localesDefined) {}

// Fields that mix whole and decimal numbers get an empty text, as neither description would fit.
QString CNumberDataTypeSettings::GetGeneralDescription() const {
  if (!m_generalContentDefined) return {};
  if (const std::optional<QString> custom = CustomDescription()) return *custom;
  if (!m_integerDefined) return {};
  return Text(m_integer ? "MSG_SH_GENERAL_INTEGER_NUMBER_DESCRIPTION" : "MSG_SH_GENERAL_DOUBLE_NUMBER_DESCRIPTION");
}

// The parameters are fetched after the data type is set, so that they are those of a number field.
// The whole-number setting is written even when writeAll is false and also for presets; the
// language follows only when the content is the same for the whole selection.
void CNumberDataTypeSettings::WriteToNode(ITemplateNode* node, bool writeAll) {
  if (!node) Qel::GenerateInternalError();
  if (node->GetDataType() != FVT_Number) node->SetDataType(FVT_Number);
  WriteLocale(node);
  const Qel::CPtr<IFieldDataTypeParams> params = ParamsOf(node);
  if (writeAll) {
    m_range.WriteToDataType(params.Get());
    m_textProcessing.WriteToNode(node);
  }
  const Qel::CPtr<INumericValueDef> def = params->GetNumericValueDef();
  // Stored before the language is built, as CreateNumberLanguage below is also given the field's
  // own value. For a mixed selection that value is still the field's old one.
  if (m_integerDefined && def->GetIsInteger() != m_integer) def->SetIsInteger(m_integer);
  if (!m_generalContentDefined) return;
  if (!m_generalContent) {
    WriteCustomLanguage(node);
    return;
  }
  if (HasTextParams(node) && NeedsNewNumberLanguage(node))
    SetFieldLanguage(node, CreateNumberLanguage(FieldLanguageId(node), m_integer, m_integerDefined,
                                                GetFieldLanguage(node), def->GetIsInteger()));
}

// ---------------------------------------------------------------------------------------------- currency

CSimpleCurrencyDataTypeSettings::CSimpleCurrencyDataTypeSettings(const CNodes& nodes) : CDataTypeSettings(nodes) {
  m_range.ReadFromNodes(nodes);
}

CSimpleCurrencyDataTypeSettings::CSimpleCurrencyDataTypeSettings(CLanguageRef definitionLanguages,
                                                                 const CLocaleSet& locales, bool localesDefined)
    : CDataTypeSettings(std::move(definitionLanguages), locales, localesDefined) {}

QString CSimpleCurrencyDataTypeSettings::GetGeneralDescription() const {
  if (!m_generalContentDefined) return {};
  if (const std::optional<QString> custom = CustomDescription()) return *custom;
  return Text("MSG_SH_GENERAL_CURRENCY_DESCRIPTION");
}

// Follows the same order as the number settings, with the range and the text processing written
// only on writeAll.
void CSimpleCurrencyDataTypeSettings::WriteToNode(ITemplateNode* node, bool writeAll) {
  if (!node) Qel::GenerateInternalError();
  // Must be noted before the type changes. A field that has just become a currency field gets a
  // currency language without asking whether its old one would do.
  const bool wasCurrency = node->GetDataType() == FVT_Currency;
  if (!wasCurrency) node->SetDataType(FVT_Currency);
  WriteLocale(node);
  if (writeAll) {
    m_range.WriteToDataType(ParamsOf(node).Get());
    m_textProcessing.WriteToNode(node);
  }
  if (!m_generalContentDefined) return;
  if (!m_generalContent) {
    WriteCustomLanguage(node);
    return;
  }
  if (!HasTextParams(node)) return;
  const uint16_t id = m_locales.First();
  if (!wasCurrency || NeedsNewCurrencyLanguage(GetFieldLanguage(node), id)) {
    const CFieldLanguage language = CreateCurrencyLanguage(id);
    // The same language again is no change (a field of the United Kingdom is given its group at every write).
    SetFieldLanguage(node, language);
  }
}

// ---------------------------------------------------------------------------------------------- date and time

namespace {
// One value shared by all date settings in the process. It lives in a function so that it is
// created on first use.
std::optional<QDateTime>& SampleDate() {
  static std::optional<QDateTime> when;
  return when;
}

// Merges a field's formats, of which there may be several, into one, so that fields can be
// compared aspect by aspect.
TDateTimeFormat SummaryOf(ITemplateNode* node) {
  return MergeDateFormats(ParamsOf(node)->GetDateTimeValueDef()->GetFormats());
}

// Time counts as shown only with both hours and minutes; one of the two bits alone does not.
bool ShowsTimeFlags(uint32_t flags) { return (flags & (DTF_Hours | DTF_Minutes)) == (DTF_Hours | DTF_Minutes); }
}  // namespace

// Fixes the moment used in the sample dates of the description. Passing no value returns to the
// current time.
void CDateTimeDataTypeSettings::SetSampleDate(std::optional<QDateTime> when) { SampleDate() = std::move(when); }

// Order, month name, weekday and time are compared separately, so a selection that differs in one
// keeps the others editable.
CDateTimeDataTypeSettings::CDateTimeDataTypeSettings(const CNodes& nodes) : CDataTypeSettings(nodes) {
  m_constraints.ReadFromNodes(nodes);
  m_summary = SummaryOf(nodes[0].Get());
  for (size_t i = 1; i < nodes.size(); ++i) {
    const TDateTimeFormat other = SummaryOf(nodes[i].Get());
    if (other.order != m_summary.order) m_orderDefined = false;
    // The exclusive or leaves the bits that differ and the mask picks the one of interest. If one
    // field shows the weekday and the other does not, only the weekday test below fires.
    if ((other.flags ^ m_summary.flags) & DTF_MonthName) m_monthNameDefined = false;
    if ((other.flags ^ m_summary.flags) & DTF_Weekday) m_weekdayDefined = false;
    if (ShowsTimeFlags(other.flags) != ShowsTimeFlags(m_summary.flags)) m_timeDefined = false;
  }
}

// Without fields to read, the date order comes from the interface's locale, not from the locales
// passed in, and the three options of the format start switched off.
CDateTimeDataTypeSettings::CDateTimeDataTypeSettings(CLanguageRef definitionLanguages, const CLocaleSet& locales,
                                                     bool localesDefined)
    : CDataTypeSettings(std::move(definitionLanguages), locales, localesDefined),
      m_summary(MakeDateFormat(DateOrderOf(InterfaceLocale()), false, false, false)) {}

// This setter and the two after it change one aspect of the summary and mark it as defined, so
// that WriteDateFormats applies it to each field written, even if the fields differed before.
void CDateTimeDataTypeSettings::SetShowsMonthName(bool on) {
  m_summary.flags = on ? (m_summary.flags | DTF_MonthName) : (m_summary.flags & ~DTF_MonthName);
  m_monthNameDefined = true;
}
void CDateTimeDataTypeSettings::SetShowsWeekday(bool on) {
  m_summary.flags = on ? (m_summary.flags | DTF_Weekday) : (m_summary.flags & ~DTF_Weekday);
  m_weekdayDefined = true;
}
// Sets or clears both bits together, since ShowsTimeFlags takes half a time for none.
void CDateTimeDataTypeSettings::SetShowsTime(bool on) {
  m_summary.flags = on ? (m_summary.flags | DTF_Hours | DTF_Minutes) : (m_summary.flags & ~(DTF_Hours | DTF_Minutes));
  m_timeDefined = true;
}

// Shows the chosen format by example, writing one moment in each sample format and in the first
// locale. An id that is not valid falls back to United States English. Any undefined aspect gives
// the "multiple selection" text, since there is no single format to show.
QString CDateTimeDataTypeSettings::GetGeneralDescription() const {
  if (!m_generalContentDefined) return {};
  if (const std::optional<QString> custom = CustomDescription()) return *custom;
  const uint16_t id = m_locales.First();
  const QLocale locale = Linvo::Languages::IsValidId(id) ? Linvo::Languages::GetLocale(id)
                                                         : QLocale(QLocale::English, QLocale::UnitedStates);
  if (!m_orderDefined || !m_monthNameDefined || !m_weekdayDefined || !m_timeDefined) return Several();
  const QDateTime when = SampleDate().value_or(QDateTime::currentDateTime());
  QString text = Text("MSG_SH_GENERAL_DATE_DESCRIPTION") + QStringLiteral("\r\n");
  for (const TDateTimeFormat& f : BuildSampleFormats(m_summary.order, m_summary.flags & DTF_MonthName,
                                                     m_summary.flags & DTF_Weekday, ShowsTimeFlags(m_summary.flags))) {
    QString sample = locale.toString(when.date(), GetDatePicture(f));
    if (ShowsTimeFlags(f.flags)) sample += QStringLiteral(" ") + locale.toString(when.time(), GetTimePicture(f));
    text += sample + QStringLiteral("\r\n");
  }
  return text;
}

// Starts from the field's own merged format and replaces only the defined aspects. If just the
// weekday is defined and switched off, a field with weekday and time loses the weekday and keeps
// its time.
void CDateTimeDataTypeSettings::WriteDateFormats(IDateTimeValueDef* def) const {
  const Qel::CArray<TDateTimeFormat> formats = def->GetFormats();
  const TDateTimeFormat current = MergeDateFormats(formats);
  TDateTimeFormat merged = current;
  if (m_orderDefined) merged.order = m_summary.order;
  if (m_monthNameDefined) merged.flags = (merged.flags & ~DTF_MonthName) | (m_summary.flags & DTF_MonthName);
  if (m_weekdayDefined) merged.flags = (merged.flags & ~DTF_Weekday) | (m_summary.flags & DTF_Weekday);
  if (m_timeDefined)
    merged.flags = (merged.flags & ~(DTF_Hours | DTF_Minutes)) | (m_summary.flags & (DTF_Hours | DTF_Minutes));
  // The field keeps its own formats, however many, until an aspect of them changes.
  if (merged == current) return;
  // From here on the field has a single format: the merged one takes the place of the whole list.
  def->SetFormats(Qel::CArray<TDateTimeFormat>{merged});
}

// The pattern and the alphabet both come from m_summary and the letters of the field's locale, so
// a change of either can make the language out of date. The id is read from the node, so
// WriteToNode stores the locale first.
CFieldLanguage CDateTimeDataTypeSettings::BuildDateLanguage(ITemplateNode* node) const {
  const uint16_t id = FieldLanguageId(node);
  const QString alphabet = GetLocaleAlphabet(id);
  CFieldLanguage language;
  language.alphabet = GetDateAlphabet(m_summary, alphabet);
  language.languageId = id;
  language.expression = BuildDateTimePattern(m_summary, id, alphabet);
  language.contentType = LCT_Date;
  return language;
}

// A missing language, a preset, a group, another locale or an empty expression settle the matter
// quickly. Otherwise the wanted language is built and compared with the present one.
bool CDateTimeDataTypeSettings::NeedsNewDateLanguage(ITemplateNode* node) const {
  const std::optional<CFieldLanguage> language = GetFieldLanguage(node);
  if (!language || !language->fieldLanguage || language->group) return true;
  if (language->languageId != FieldLanguageId(node) || language->expression.isEmpty()) return true;
  const CFieldLanguage wanted = BuildDateLanguage(node);
  // The alphabets are compared as collections of letters: "abc" and "cab" are the same, while
  // "aab" and "ab" are not.
  return language->expression != wanted.expression ||
         !std::is_permutation(language->alphabet.begin(), language->alphabet.end(), wanted.alphabet.begin(),
                              wanted.alphabet.end());
}

// Checks without changing the field. It applies only where a language of its own would be built,
// so presets and fields without text parameters pass.
void CDateTimeDataTypeSettings::PrepareNode(ITemplateNode* node) {
  if (!m_generalContentDefined || !m_generalContent || !HasTextParams(node)) return;
  if (!NeedsNewDateLanguage(node)) return;
  if (!CompilesAsRegularExpression(BuildDateLanguage(node).expression))
    throw Qel::CError("ERR_SH_REGEXP_EXPRESSION_TOO_COMPLEX", {node->GetName()});
}

// The formats are written before the choice between preset and general content, so a field with a
// preset receives them too. Mixed content ends the write earlier and leaves formats and language
// alone.
void CDateTimeDataTypeSettings::WriteToNode(ITemplateNode* node, bool writeAll) {
  if (!node) Qel::GenerateInternalError();
  if (node->GetDataType() != FVT_Date) node->SetDataType(FVT_Date);
  WriteLocale(node);
  const Qel::CPtr<IFieldDataTypeParams> params = ParamsOf(node);
  if (writeAll) {
    m_constraints.WriteToDataType(params.Get());
    m_textProcessing.WriteToNode(node);
  }
  if (!m_generalContentDefined) return;
  WriteDateFormats(params->GetDateTimeValueDef().Get());
  if (!m_generalContent) {
    WriteCustomLanguage(node);
    return;
  }
  if (!HasTextParams(node) || !NeedsNewDateLanguage(node)) return;
  const CFieldLanguage language = BuildDateLanguage(node);
  // Repeated at the point of writing, so that an expression that does not compile is not stored
  // even if PrepareNode was not called. By now the type, locale and formats are already set, which
  // is why running PrepareNode first is worthwhile.
  if (!CompilesAsRegularExpression(language.expression))
    throw Qel::CError("ERR_SH_REGEXP_EXPRESSION_TOO_COMPLEX", {node->GetName()});
  SetFieldLanguage(node, language);
}

// ---------------------------------------------------------------------------------------------- making and cloning

std::unique_ptr<CDataTypeSettings> CloneDataTypeSettings(const CDataTypeSettings& settings) {
  switch (settings.GetKind()) {
  case DT_Text:
    return std::make_unique<CTextDataTypeSettings>(static_cast<const CTextDataTypeSettings&>(settings));
  case DT_DateTime:
    return std::make_unique<CDateTimeDataTypeSettings>(static_cast<const CDateTimeDataTypeSettings&>(settings));
  case DT_Number:
    return std::make_unique<CNumberDataTypeSettings>(static_cast<const CNumberDataTypeSettings&>(settings));
  case DT_Currency:
    return std::make_unique<CSimpleCurrencyDataTypeSettings>(
        static_cast<const CSimpleCurrencyDataTypeSettings&>(settings));
  default:
    Qel::GenerateInternalError();
  }
}

// Takes one of the DT_ kinds, not the FVT_ codes that the nodes use. The mixed kind gets the base
// class, which holds only what the types have in common. The nodes must not be empty, or the base
// constructor raises an internal error.
std::unique_ptr<CDataTypeSettings> CreateDataTypeSettingsFromNodes(int dataType, const CNodes& nodes) {
  switch (dataType) {
  case DT_Mixed:
    return std::make_unique<CDataTypeSettings>(nodes);
  case DT_Text:
    return std::make_unique<CTextDataTypeSettings>(nodes);
  case DT_DateTime:
    return std::make_unique<CDateTimeDataTypeSettings>(nodes);
  case DT_Number:
    return std::make_unique<CNumberDataTypeSettings>(nodes);
  case DT_Currency:
    return std::make_unique<CSimpleCurrencyDataTypeSettings>(nodes);
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace DataTypes
