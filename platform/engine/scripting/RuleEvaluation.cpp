/*
 * Checks a document's field values against its template's rules and runs the scripts of custom
 * actions. MakeRulesPlan first turns the template into a plan of fields, resolved rules, message
 * texts and script keys; evaluation then reads the plan and leaves the template alone. For each
 * document a CRuleEvaluator groups the values by field, checks the rules in plan order and
 * collects the errors found. Scripts see the values through one document object kept in the
 * thread's script engine and reloaded for each document. Custom actions use the same object in
 * writable form, and their changes come back as a list.
 */
#include "RuleEvaluation.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "FieldValueReading.h"
#include "ScriptEngine.h"

#include "QelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <optional>

namespace FormsController {

// ---- settings

QString CRuleSettings::ToJson() const {
  // Fields, message and isError are written in every case, the rest when it differs from its
  // default. FromJson fills the gaps with the same defaults, so a new setting must be added to
  // both.
  QJsonObject o;
  o["fields"] = QJsonArray::fromStringList(fields);
  o["message"] = message;
  o["isError"] = isError;
  if (!condition.isEmpty()) o["condition"] = condition;
  if (!script.isEmpty()) o["script"] = script;
  if (!language.isEmpty()) o["language"] = language;
  if (!op.isEmpty()) o["op"] = op;
  if (!value.isEmpty()) o["value"] = value;
  if (!algorithm.isEmpty()) o["algorithm"] = algorithm;
  if (!items.isEmpty()) o["items"] = QJsonArray::fromStringList(items);
  if (ignoreCase) o["ignoreCase"] = true;
  // The field id is written as text and FromJson reads it as text: an id written as a JSON number
  // would come back as an empty string and be dropped as damage.
  if (!actionFields.empty()) {
    QJsonArray entries;
    for (const CActionFieldSetting& entry : actionFields)
      entries.append(QJsonObject{{"alias", entry.alias},
                                 {"field", QString::number(entry.fieldId)},
                                 {"name", entry.fieldName},
                                 {"writable", entry.writable}});
    o["actionFields"] = entries;
  }
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Reads settings without throwing. Empty text means defaults and is no damage. Text that is too
// long or is no JSON object gives defaults with damaged set, while a bad action entry sets damaged
// but keeps everything else. The damaged pointer may be null.
CRuleSettings CRuleSettings::FromJson(const QString& json, bool* damaged) {
  CRuleSettings s;
  if (damaged) *damaged = false;
  if (json.isEmpty()) return s;
  // Settings come from project files and servers: a text past any the engine writes is damage, not parsed.
  constexpr qsizetype MostSettingsText = 256 * 1024;
  if (json.size() > MostSettingsText) {
    if (damaged) *damaged = true;
    return s;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    if (damaged) *damaged = true;
    return s;
  }
  const QJsonObject o = document.object();
  // A missing value or one that is no array gives an empty list, and an item that is no string
  // gives an empty string. Neither counts as damage.
  auto strings = [](const QJsonValue& v) {
    QStringList list;
    for (const QJsonValue& item : v.toArray()) list << item.toString();
    return list;
  };
  s.fields = strings(o["fields"]);
  s.message = o["message"].toString();
  // Without a stored flag the rule reports errors, not warnings.
  s.isError = o["isError"].toBool(true);
  s.condition = o["condition"].toString();
  s.script = o["script"].toString();
  s.language = o["language"].toString();
  s.op = o["op"].toString();
  s.value = o["value"].toString();
  s.algorithm = o["algorithm"].toString();
  s.items = strings(o["items"]);
  s.ignoreCase = o["ignoreCase"].toBool(false);
  // An entry of another shape is damage: it is dropped, never guessed at.
  for (const QJsonValue& item : o["actionFields"].toArray()) {
    const QJsonObject entry = item.toObject();
    bool ok = false;
    const int64_t id = entry["field"].toString().toLongLong(&ok);
    // Field ids are positive, so "0", "-5" and "abc" are all refused. A missing name becomes empty
    // and a missing writable flag becomes false, which leaves the field read-only for the script.
    if (!ok || id <= 0 || !entry["alias"].isString()) {
      if (damaged) *damaged = true;
      continue;
    }
    s.actionFields.push_back({entry["alias"].toString(), id, entry["name"].toString(), entry["writable"].toBool()});
  }
  return s;
}

// Blanks and case are ignored, and no language at all counts as ECMAScript, so " JScript " and ""
// are accepted and "VBScript" is not.
bool IsEcmaScriptLanguage(const QString& language) {
  const QString l = language.trimmed().toLower();
  return l.isEmpty() || l == "jscript" || l == "javascript" || l == "ecmascript";
}

// ---- the plan

namespace {

// The messages the evaluator may need, fetched once while the plan is made. A key passed to
// CRuleEvaluator::Text must be listed here, or the user sees the bare key instead of a message.
const char* const RuleTextKeys[] = {
    "MSG_EN_RULE_REQUIRED",
    "MSG_EN_RULE_COMPARE",
    "MSG_EN_RULE_SUM",
    "MSG_EN_RULE_CHECK_DIGIT",
    "MSG_EN_RULE_LIST",
    "MSG_EN_RULE_SCRIPT",
    "MSG_EN_RULE_NOT_A_NUMBER",
    "MSG_EN_RULE_NOT_A_DATE",
    "ERR_EN_SCRIPT_FAILED",
    "ERR_EN_SCRIPT_MODULE_FAILED",
    "ERR_EN_SCRIPT_MODULE_LANGUAGE",
    "ERR_EN_SCRIPT_TIMED_OUT",
    "ERR_EN_SCRIPT_LANGUAGE",
    "ERR_EN_RULE_FIELD_MISSING",
    "ERR_EN_RULE_SETTINGS_DAMAGED",
    "ERR_EN_SCRIPT_OUT_OF_MEMORY",
};

// A text as a JSON string.
void AppendRuleJsonText(QString& out, const QString& text) {
  out += u'"';
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'\\') {
      out += u'\\';
      out += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += u"\\u00";
      out += QLatin1Char(hex[u >> 4]);
      out += QLatin1Char(hex[u & 15]);
    } else {
      out += c;
    }
  }
  out += u'"';
}

// Walks the tree depth first, each node before its children. Every node goes into the list,
// because any of them may own rules, but the five types that hold a value become plan fields.
void CollectRuleFields(ITemplateNodes* nodes, CRulesPlan& plan, std::vector<Qel::CPtr<ITemplateNode>>& all) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    all.push_back(node);
    const int type = node->GetNodeType();
    if (type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode || type == TNT_Checkmark) {
      CRuleField field{node->GetId(), node->GetName().Q(), DataTypeOf(node.Get()), LocaleOf(node.Get())};
      // Names are looked up in lower case. emplace keeps the first entry, so when two fields share
      // a name, rules that use it mean the one met first. The name must be read before the next
      // line moves the field away.
      plan.fieldsByName.emplace(field.name.toLower(), field.id);
      plan.fields.emplace(field.id, std::move(field));
    }
    CollectRuleFields(node->GetChildNodes().Get(), plan, all);
  }
}

// Adds one owner's rules to the plan; owner 0 stands for the document itself. The plan's fields
// must already be complete, since the names in the settings are resolved here.
void PlanRules(IRuleDefs* rules, int64_t owner, CRulesPlan& plan) {
  for (int i = 0; rules && i < rules->GetCount(); ++i) {
    const Qel::CPtr<IRuleDef> rule = rules->GetAt(i);
    // When one rule is asked for by id, it is planned even if it is disabled. Otherwise the
    // enabled rules are taken.
    if (plan.onlyRuleId ? rule->GetId() != plan.onlyRuleId : !rule->IsEnabled()) continue;
    // Custom actions are stored as rules but check nothing; RunCustomActionScript runs them.
    if (rule->GetRuleType().Q() == QLatin1String(RuleTypeCustomAction)) continue;
    CPlannedRule planned;
    planned.id = rule->GetId();
    planned.name = rule->GetName().Q();
    planned.type = rule->GetRuleType().Q();
    planned.settings = CRuleSettings::FromJson(rule->GetSettingsText(), &planned.damagedSettings);
    // A node that holds no value, such as a group, is not in the plan's fields. Its rules count as
    // having no owner field, so their errors do not point at it.
    planned.ownerFieldId = plan.fields.count(owner) ? owner : 0;
    // Turns names into ids, ignoring case and outer blanks: " Total " finds "total". The first
    // unknown name is kept as the rule's problem and ends the search; Check then reports it
    // instead of evaluating with half of the fields.
    for (const QString& name : planned.settings.fields) {
      auto it = plan.fieldsByName.find(name.trimmed().toLower());
      if (it == plan.fieldsByName.end()) {
        planned.problem = name;
        break;
      }
      planned.fieldIds.push_back(it->second);
    }
    // A rule of a field with no fields of its own reads its field.
    if (planned.fieldIds.empty() && planned.problem.isEmpty() && planned.ownerFieldId)
      planned.fieldIds.push_back(planned.ownerFieldId);
    plan.rules.push_back(std::move(planned));
  }
}

}  // namespace

// Gathers what evaluation needs. The steps depend on each other: fields first, then the rules that
// refer to them by name, and last the keys for scripts. A null template gives a plan with texts
// but no fields or rules. A non-zero onlyRuleId limits the plan to that rule.
CRulesPlan MakeRulesPlan(IDocumentTemplate* definition, int timeLimitMs, int64_t onlyRuleId) {
  CRulesPlan plan;
  plan.timeLimitMs = timeLimitMs;
  plan.onlyRuleId = onlyRuleId;
  // The day is fixed once, so all values read with this plan are read against the same date, even
  // if a batch runs past midnight.
  plan.today = QDate::currentDate();
  // Each placeholder is filled with itself, so the stored text still holds "{1}" to "{4}" for
  // CRuleEvaluator::Text to fill in later.
  for (const char* key : RuleTextKeys)
    plan.texts[QLatin1String(key)] = Qel::CError(key, {"{1}", "{2}", "{3}", "{4}"}).GetMessageText().Q();
  if (!definition) return plan;
  std::vector<Qel::CPtr<ITemplateNode>> nodes;
  CollectRuleFields(definition->GetTemplateNodes().Get(), plan, nodes);
  // The document's own rules come first, then those of the nodes in tree order. Errors are
  // reported in this order.
  PlanRules(definition->GetRuleDefs().Get(), 0, plan);
  for (const Qel::CPtr<ITemplateNode>& node : nodes) PlanRules(node->GetRuleDefs().Get(), node->GetId(), plan);
  // The shared module is looked for when the template object also hosts scripts. Without a host or
  // a module the text stays empty, and script rules run without it.
  if (auto* host = dynamic_cast<IScriptHost*>(definition)) {
    if (Qel::CPtr<IScriptUnit> module = host->GetScriptUnits()->FindByName(RulesScriptModuleName)) {
      plan.rulesModule = module->GetText().Q();
      plan.rulesModuleLanguage = module->GetLanguage().Q();
    }
  }
  // Builds two lists in one order, sorted by lower-case name: the keys the scripts look up and the
  // ids DocumentObject writes values for. Fields "Total" and "Date" give
  // [["date","Date"],["total","Total"]], and the ids of Date and Total in that order. Scripts find
  // a field's data by its position, so the two must stay in step.
  std::map<QString, const CRuleField*> byKey;
  for (const auto& [id, field] : plan.fields) byKey[field.name.toLower()] = &field;
  plan.scriptKeys = QStringLiteral("[");
  for (const auto& [key, field] : byKey) {
    if (!plan.scriptFields.empty()) plan.scriptKeys += u',';
    plan.scriptKeys += u'[';
    AppendRuleJsonText(plan.scriptKeys, key);
    plan.scriptKeys += u',';
    AppendRuleJsonText(plan.scriptKeys, field->name);
    plan.scriptKeys += u']';
    plan.scriptFields.push_back(field->id);
  }
  plan.scriptKeys += u']';
  return plan;
}

// ---- evaluation

namespace {

// A value with warnings only (a data type's advice) is still a value.
bool RuleParsedOk(const CParsedValue& parsed) {
  for (const CFormatError& e : parsed.errors)
    if (e.isError) return false;
  return true;
}

// One instance of a field with its text. Instance 0 stands in when the field has no value, and
// field 0 marks a fixed value taken from a rule's settings.
struct CRuleValue {
  int64_t fieldId = 0;
  int64_t instanceId = 0;
  QString text;
};

// What scripts of rules and custom actions see, made once per script engine: the document object, whose data each
// document replaces (load), and one frozen rule object per rule name, whose messages each run starts anew (begin)
// and the evaluator collects after it (messages).
const char* const RuleScriptStateBody = R"js(
  var keysText = null, keys = [], index = Object.create(null), exact = Object.create(null);
  var names = Object.freeze([]), data = [], made = [], sets = null, writable = false;
  function entryOf(name) {
    // A field named as it is spelt is found without a lower-case copy of its name, which cost scripts that read
    // many fields a seventh of a batch's check.
    if (typeof name === 'string') {
      var found = exact[name];
      if (found !== undefined) return found;
    }
    var key = String(name).toLowerCase();
    if (!Object.prototype.hasOwnProperty.call(index, key)) throw new Error('No field ' + name);
    return index[key];
  }
  function field(name) {
    var n = entryOf(name);
    if (made[n]) return made[n];
    var rows = data[n], list = [];
    for (var j = 0; j < rows.length; j++) {
      var r = rows[j];
      list[j] = Object.freeze({ FieldId: r[1], InstanceId: r[2], IsEmpty: r[0] === '', Text: r[0],
                                Valid: r[3], Value: r.length > 5 ? new Date(r[5]) : r[4] });
    }
    Object.freeze(list);
    var first = list[0];
    return made[n] = Object.freeze({ Name: keys[n][1], Text: first.Text, Value: first.Value, IsEmpty: first.IsEmpty,
                                     Valid: first.Valid, Instances: list, Count: list.length });
  }
  var document = Object.freeze({
    Field: field,
    get Fields() { return names; },
    SetField: function(name, text, instance) {
      if (!writable) throw new Error('The document cannot be changed here');
      var rows = data[entryOf(name)];
      var i = instance === undefined ? 0 : Number(instance);
      if (!(i >= 0 && i < rows.length && i === Math.floor(i))) throw new Error('No instance ' + instance + ' of ' + name);
      sets.push([rows[i][1], rows[i][2], String(text)]);
    }
  });
  var current = [];
  function note(isError) {
    return function(message) {
      current.push([isError, String(message), Array.prototype.slice.call(arguments, 1).map(String)]);
    };
  }
  var fail = note(true), warn = note(false), rules = new Map();
  return Object.freeze({
    load: function(keysJson, json, documentSets, documentWritable) {
      if (keysJson !== keysText) {
        keys = JSON.parse(keysJson);
        index = Object.create(null);
        exact = Object.create(null);
        var list = [];
        for (var n = 0; n < keys.length; n++) {
          index[keys[n][0]] = n;
          exact[keys[n][1]] = n;
          list.push(keys[n][1]);
        }
        names = Object.freeze(list);
        keysText = keysJson;
      }
      data = JSON.parse(json);
      made = [];
      sets = documentSets;
      writable = documentWritable;
      return document;
    },
    begin: function(name) {
      current = [];
      var r = rules.get(name);
      if (!r) {
        r = Object.freeze({ Name: name, Fail: fail, Warn: warn });
        rules.set(name, r);
      }
      return r;
    },
    messages: function() { return current; }
  });
)js";

// The functions load, begin and messages share the variables of one closure, so callers rely on
// Kept handing back the same object for the key "rules". Changing the body means checking
// AppendInstance and CheckScript, which depend on its array positions.
QJSValue RuleScriptState(CScriptEngine& engine) { return engine.Kept("rules", RuleScriptStateBody); }

// Checks one document. It keeps a reference to the plan, which must outlive it, and copies the
// values. Parsed values and the read-only script document are kept for reuse, so an evaluator must
// not be given other values later.
class CRuleEvaluator {
public:
  // Groups the rows by field and keeps their order within a field. That order decides which
  // instance FirstOf returns and which number a script passes to SetField.
  CRuleEvaluator(const CRulesPlan& plan, const std::vector<CFieldValueRow>& values) : m_plan(plan) {
    for (const CFieldValueRow& row : values) {
      m_values[row.fieldId].push_back({row.fieldId, row.instanceId, row.text});
      m_textSize += row.text.size();
    }
  }

  // Moves the errors out, so it is meant to be called once per evaluator.
  std::vector<CFoundRuleError> Run() {
    for (const CPlannedRule& rule : m_plan.rules) Check(rule);
    return std::move(m_found);
  }

  // The document as scripts see it: Document.Field(name) with Text, Value, IsEmpty, Valid and Instances.
  QJSValue DocumentObject(CScriptEngine& engine, bool writable) {
    // One read-only object serves every rule of the document.
    if (!writable && !m_document.isUndefined()) return m_document;
    // The values go over as one JSON text of arrays: building the objects property by property from here costs
    // more than the scripts that read them, and so does a text of objects, whose every key the engine makes anew.
    // Each field: its instances, each [text, field id, instance id, valid, value(, date)], in the order of the
    // plan's keys, which the engine reads once per plan.
    QString json;
    // A guess that saves regrowing the text. The length of the values is doubled because a text
    // field's value is written twice, as Text and as Value. Two fields with 10 characters between
    // them reserve 64 + 80 + 20 = 164.
    json.reserve(64 + qsizetype(m_plan.scriptFields.size()) * 40 + m_textSize * 2);
    json += u'[';
    for (const int64_t fieldId : m_plan.scriptFields) {
      if (json.size() > 1) json += u',';
      json += u'[';
      // The ids were taken from the plan's own fields, so at() finds each of them.
      const CRuleField& field = m_plan.fields.at(fieldId);
      const auto it = m_values.find(field.id);
      // A field without values gets one blank instance with instance id 0. The script side reads
      // the first instance of a field without checking, so the list may not be empty.
      if (it == m_values.end() || it->second.empty()) {
        AppendInstance(json, field, {field.id, 0, QString()});
      } else {
        for (size_t i = 0; i < it->second.size(); ++i) {
          if (i > 0) json += u',';
          AppendInstance(json, field, it->second[i]);
        }
      }
      json += u']';
    }
    json += u']';
    // The script's SetField appends [field id, instance id, text] to this array. It is shared with
    // the engine, not copied, so Sets() shows the changes after the script has run.
    QJSValue sets = engine.Engine().newArray();
    // The engine keeps one document object and one set of rule objects, and each document and rule only hands it
    // new data: a check makes no functions or objects of its own beyond the values the scripts ask for, which is
    // most of what the engine's memory would otherwise do.
    QJSValue document =
        RuleScriptState(engine).property(QStringLiteral("load")).call({m_plan.scriptKeys, json, sets, writable});
    m_sets = sets;
    // A writable document is not kept, because each one needs its own list of changes.
    if (!writable) m_document = document;
    return document;
  }
  // Undefined until DocumentObject has been called.
  QJSValue Sets() const { return m_sets; }

private:
  // One instance as the script side reads it: [text, field id, instance id, valid, value] and, for a date, its
  // ISO text to make the value of.
  void AppendInstance(QString& json, const CRuleField& field, const CRuleValue& v) const {
    // The positions are fixed by the field function in RuleScriptStateBody, which reads them by
    // index. Text "12" in instance 3 of number field 7 becomes ["12",7,3,true,12].
    json += u'[';
    AppendRuleJsonText(json, v.text);
    json += u',';
    json += QString::number(qlonglong(v.fieldId));
    json += u',';
    json += QString::number(qlonglong(v.instanceId));
    // An empty text is valid and has a null value, so a script can tell a field left empty from
    // one that cannot be read.
    if (v.text.isEmpty()) {
      json += u",true,null]";
      return;
    }
    const CParsedValue& parsed = Parsed(v, field);
    // Text that does not fit the data type stays visible to the script as Text, with Valid false
    // and a null Value.
    if (!RuleParsedOk(parsed)) {
      json += u",false,null]";
      return;
    }
    json += u",true,";
    if (field.type.kind == FVT_Number) {
      AppendNumber(json, parsed.number);
    } else if (field.type.kind == FVT_Currency) {
      // The parsed currency is a whole number of ten-thousandths: 123400 is 12.34. Number()
      // divides in the same way, so rules and scripts see equal amounts.
      AppendNumber(json, double(parsed.currency) / 10000.0);
    } else if (field.type.kind == FVT_Date) {
      // JSON has no dates. The value's place holds null and the date follows as a sixth item,
      // whose presence tells the script side to make a Date of it.
      json += u"null,";
      AppendRuleJsonText(json, parsed.date.toString(Qt::ISODateWithMs));
    } else {
      AppendRuleJsonText(json, v.text);
    }
    json += u']';
  }
  // As JSON writes a number: the shortest text that reads back the same, and null for what is no number.
  static void AppendNumber(QString& json, double d) {
    // JSON cannot write infinity or NaN, and one such word would make the parse of the whole
    // document's data fail.
    if (std::isfinite(d))
      json += QString::number(d, 'g', QLocale::FloatingPointShortest);
    else
      json += u"null";
  }

  QString Text(const char* key, const QStringList& args = {}) const {
    // A key the plan does not hold is used as the text itself, so an error is still reported.
    auto it = m_plan.texts.find(QLatin1String(key));
    const QString pattern = it == m_plan.texts.end() ? QString::fromLatin1(key) : it->second;
    // One pass, so that a value holding "{2}" stays as it is.
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
          pattern[i + 1] <= '4') {
        const int n = pattern[i + 1].unicode() - '1';
        // A placeholder without an argument disappears from the message. With arguments "A{2}" and
        // "b", the pattern "{1}: {2}" gives "A{2}: b".
        if (n < args.size()) text += args[n];
        i += 2;
        continue;
      }
      text += pattern[i];
    }
    return text;
  }
  // Gives an empty name for an id the plan does not know, which includes the 0 of a fixed value.
  QString FieldName(int64_t id) const {
    auto it = m_plan.fields.find(id);
    return it == m_plan.fields.end() ? QString() : it->second.name;
  }
  // The static empty list lets this return a reference even when the field has no values.
  const std::vector<CRuleValue>& ValuesOf(int64_t fieldId) const {
    static const std::vector<CRuleValue> none;
    auto it = m_values.find(fieldId);
    return it == m_values.end() ? none : it->second;
  }
  // A field without values gives an empty text with instance 0, so callers test the text and need
  // no separate check for a missing value.
  CRuleValue FirstOf(int64_t fieldId) const {
    const auto& values = ValuesOf(fieldId);
    return values.empty() ? CRuleValue{fieldId, 0, QString()} : values.front();
  }

  // Records one error. With field 0 it points at the rule's owner field and at no instance. The
  // references list all instances of all fields of the rule, not just the one at fault; a field
  // without values is listed with instance 0.
  void Add(const CPlannedRule& rule, bool isError, int kind, const QString& text, int64_t field, int64_t instance) {
    CFoundRuleError e;
    e.ruleId = rule.id;
    e.ruleName = rule.name;
    e.isError = isError;
    e.kind = kind;
    e.text = text;
    e.targetField = field ? field : rule.ownerFieldId;
    e.targetInstance = field ? instance : 0;
    for (int64_t id : rule.fieldIds) {
      const auto& values = ValuesOf(id);
      if (values.empty()) e.references.emplace_back(id, 0);
      for (const CRuleValue& v : values) e.references.emplace_back(id, v.instanceId);
    }
    m_found.push_back(std::move(e));
  }
  // Reports that the document broke the rule. The message set on the rule replaces the built-in
  // one, and the rule's settings decide between error and warning.
  void Fail(const CPlannedRule& rule, const QString& fallback, int64_t field, int64_t instance) {
    Add(rule, rule.settings.isError, REK_RuleFailed, rule.settings.message.isEmpty() ? fallback : rule.settings.message,
        field, instance);
  }
  // Reports that a script could not do its work. This is an error even for a rule that only warns,
  // because the document was not checked. Time and memory limits are tested first, as they have
  // texts of their own. The shift by 20 turns bytes into megabytes: 67108864 becomes 64.
  void ScriptFailed(const CPlannedRule& rule, const CScriptOutcome& outcome) {
    const QString text =
        outcome.timedOut ? Text("ERR_EN_SCRIPT_TIMED_OUT", {rule.name, QString::number(m_plan.timeLimitMs)})
        : outcome.outOfMemory
            ? Text("ERR_EN_SCRIPT_OUT_OF_MEMORY", {rule.name, QString::number(ScriptMemoryLimitBytes() >> 20)})
        : !outcome.module.isEmpty()
            ? Text("ERR_EN_SCRIPT_MODULE_FAILED",
                   {outcome.module, QString::number(outcome.line), rule.name, outcome.message})
            : Text("ERR_EN_SCRIPT_FAILED", {rule.name, QString::number(outcome.line), outcome.message});
    Add(rule, true, REK_ScriptFailed, text, 0, 0);
  }

  // A value as a number: by the field's data type when it has one, else as written in C notation.
  // A field's value read by its own data type, once a document: several rules and the scripts' view read it.
  const CParsedValue& Parsed(const CRuleValue& v, const CRuleField& field) const {
    // The cache key holds field and instance but not the data type. A value read by another
    // field's type would be stored under the wrong meaning, hence the check.
    if (v.fieldId != field.id) Qel::GenerateInternalError();
    // A map does not move its entries when it grows, so a reference returned earlier stays valid
    // while more values are parsed. CheckCompare depends on this when it holds the left value and
    // reads the right one.
    auto [it, added] = m_parsed.try_emplace({v.fieldId, v.instanceId});
    if (added) it->second = ParseValue(v.text, field.type, field.locale, m_plan.today);
    return it->second;
  }
  // Gives nothing when the text is no number. Number and currency fields are read by their own
  // type and locale. Other fields, and fixed values from the settings, are read in C notation, so
  // "1.5" is a number whatever the locale.
  std::optional<double> Number(const CRuleValue& v) const {
    auto it = m_plan.fields.find(v.fieldId);
    if (it != m_plan.fields.end() && (it->second.type.kind == FVT_Number || it->second.type.kind == FVT_Currency)) {
      const CParsedValue& parsed = Parsed(v, it->second);
      if (!RuleParsedOk(parsed)) return std::nullopt;
      return it->second.type.kind == FVT_Currency ? double(parsed.currency) / 10000.0 : parsed.number;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(v.text.trimmed(), &ok);
    return ok ? std::optional<double>(d) : std::nullopt;
  }

  // Tells whether the rule applies to this document; a blank condition means it does. A condition
  // that fails to compile or run is reported and counts as not met, so the rule itself is skipped.
  bool ConditionHolds(const CPlannedRule& rule) {
    if (rule.settings.condition.trimmed().isEmpty()) return true;
    CScriptEngine& engine = CScriptEngine::ForThisThread();
    CScriptOutcome outcome;
    // The condition is an expression and is wrapped to return its result: Total > 5 is compiled as
    // "return (Total > 5);". The shared rules module is not passed in here.
    QJSValue function = engine.Function("Document", "return (" + rule.settings.condition + ");", &outcome);
    if (!outcome.ok) {
      ScriptFailed(rule, outcome);
      return false;
    }
    outcome = engine.Call(function, {DocumentObject(engine, false)}, m_plan.timeLimitMs);
    if (!outcome.ok) {
      ScriptFailed(rule, outcome);
      return false;
    }
    // The result is converted as scripts do it: 0, an empty string, null and undefined mean that
    // the condition does not hold.
    return outcome.value.toBool();
  }

  // The tests before the type's own check go in a fixed order: settings, fields, language,
  // condition. The first three report one error and stop. A condition that does not hold stops
  // without a report.
  void Check(const CPlannedRule& rule) {
    // A rule whose settings cannot be read checks nothing, and says so rather than pass every document.
    if (rule.damagedSettings) {
      Add(rule, true, REK_ScriptFailed, Text("ERR_EN_RULE_SETTINGS_DAMAGED", {rule.name}), 0, 0);
      return;
    }
    if (!rule.problem.isEmpty()) {
      Add(rule, true, REK_ScriptFailed, Text("ERR_EN_RULE_FIELD_MISSING", {rule.name, rule.problem}), 0, 0);
      return;
    }
    // The language matters when the rule has something to run. A list rule without a condition is
    // checked whatever language its settings name.
    if ((!rule.settings.condition.isEmpty() || rule.type == QLatin1String(RuleTypeScript)) &&
        !IsEcmaScriptLanguage(rule.settings.language)) {
      Add(rule, true, REK_ScriptFailed, Text("ERR_EN_SCRIPT_LANGUAGE", {rule.name, rule.settings.language}), 0, 0);
      return;
    }
    if (!ConditionHolds(rule)) return;
    const QString& type = rule.type;
    if (type == QLatin1String(RuleTypeRequired))
      CheckRequired(rule);
    else if (type == QLatin1String(RuleTypeCompare))
      CheckCompare(rule);
    else if (type == QLatin1String(RuleTypeSum))
      CheckSum(rule);
    else if (type == QLatin1String(RuleTypeCheckDigit))
      CheckDigits(rule);
    else if (type == QLatin1String(RuleTypeList))
      CheckList(rule);
    else if (type == QLatin1String(RuleTypeScript))
      CheckScript(rule);
  }

  // Each blank instance is reported by itself: the texts "a", " " and "" give two errors. A field
  // with no values at all gives one, with instance 0.
  void CheckRequired(const CPlannedRule& rule) {
    for (int64_t id : rule.fieldIds) {
      const auto& values = ValuesOf(id);
      if (values.empty()) Fail(rule, Text("MSG_EN_RULE_REQUIRED", {FieldName(id)}), id, 0);
      for (const CRuleValue& v : values)
        if (v.text.trimmed().isEmpty()) Fail(rule, Text("MSG_EN_RULE_REQUIRED", {FieldName(id)}), id, v.instanceId);
    }
  }

  // Compares the first instance of the first field with that of the second, or with the fixed
  // value when there is one field. The left field's type decides whether the two are compared as
  // dates, numbers or text.
  void CheckCompare(const CPlannedRule& rule) {
    if (rule.fieldIds.empty()) return;
    const CRuleValue left = FirstOf(rule.fieldIds[0]);
    const CRuleValue right =
        rule.fieldIds.size() > 1 ? FirstOf(rule.fieldIds[1]) : CRuleValue{0, 0, rule.settings.value};
    // With one side empty there is nothing to compare, and the rule passes. Whether a field may be
    // empty is for a required rule to say.
    if (left.text.isEmpty() || right.text.isEmpty()) return;
    int order = 0;
    const CRuleField* leftField = Field(left.fieldId);
    const int kind = leftField ? leftField->type.kind : FVT_Text;
    if (kind == FVT_Date) {
      const CParsedValue& a = Parsed(left, *leftField);
      const CRuleField* rightField = Field(right.fieldId);
      // A fixed value has no field of its own, so it is read by the left field's type and locale,
      // the way the user would type it into that field.
      const CParsedValue b = rightField ? Parsed(right, *rightField)
                                        : ParseValue(right.text, leftField->type, leftField->locale, m_plan.today);
      if (!RuleParsedOk(a) || !RuleParsedOk(b)) {
        // When both sides are unreadable, the left one is reported.
        const CRuleValue& bad = RuleParsedOk(a) ? right : left;
        Fail(rule, Text("MSG_EN_RULE_NOT_A_DATE", {FieldName(bad.fieldId), bad.text}), bad.fieldId, bad.instanceId);
        return;
      }
      order = a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    } else {
      const auto a = Number(left), b = Number(right);
      // Texts that both read as numbers are compared as numbers whatever the field type: "10" is
      // greater than "9", while as text "10" would come first.
      const bool numeric = kind == FVT_Number || kind == FVT_Currency || (a && b);
      if (numeric) {
        // This can happen when the left field is a number or currency field; for other types
        // numeric is true only if both sides were read.
        if (!a || !b) {
          const CRuleValue& bad = a ? right : left;
          Fail(rule, Text("MSG_EN_RULE_NOT_A_NUMBER", {FieldName(bad.fieldId), bad.text}), bad.fieldId, bad.instanceId);
          return;
        }
        order = *a < *b ? -1 : *a > *b ? 1 : 0;
      } else {
        // Case counts here, so "abc" and "ABC" differ. The next line reduces the result to -1, 0
        // or 1, as in the other branches.
        order = QString::compare(left.text, right.text, Qt::CaseSensitive);
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
      }
    }
    // No operator means equality. One outside the list below holds for no pair of values, so the
    // rule then reports a failure.
    const QString op = rule.settings.op.isEmpty() ? QStringLiteral("==") : rule.settings.op;
    const bool holds = op == "=="   ? order == 0
                       : op == "!=" ? order != 0
                       : op == "<"  ? order < 0
                       : op == "<=" ? order <= 0
                       : op == ">"  ? order > 0
                       : op == ">=" ? order >= 0
                                    : false;
    if (!holds)
      Fail(rule,
           Text("MSG_EN_RULE_COMPARE",
                {FieldName(left.fieldId), op, right.fieldId ? FieldName(right.fieldId) : rule.settings.value}),
           left.fieldId, left.instanceId);
  }

  // The first field is the total and the others are the parts. Of the total the first instance is
  // read, of the parts every instance, so a table column can be summed. With fewer than two
  // fields, or with an empty total, nothing is checked.
  void CheckSum(const CPlannedRule& rule) {
    if (rule.fieldIds.size() < 2) return;
    const CRuleValue total = FirstOf(rule.fieldIds[0]);
    if (total.text.isEmpty()) return;
    const auto expected = Number(total);
    if (!expected) {
      Fail(rule, Text("MSG_EN_RULE_NOT_A_NUMBER", {FieldName(total.fieldId), total.text}), total.fieldId,
           total.instanceId);
      return;
    }
    double sum = 0;
    for (size_t i = 1; i < rule.fieldIds.size(); ++i)
      for (const CRuleValue& v : ValuesOf(rule.fieldIds[i])) {
        // A blank part adds nothing and is no error.
        if (v.text.trimmed().isEmpty()) continue;
        const auto n = Number(v);
        // One unreadable part ends the check with an error on that part, since a sum without it
        // would blame the total.
        if (!n) {
          Fail(rule, Text("MSG_EN_RULE_NOT_A_NUMBER", {FieldName(v.fieldId), v.text}), v.fieldId, v.instanceId);
          return;
        }
        sum += *n;
      }
    // The tolerance is half of the second decimal, as doubles do not hold decimal fractions
    // exactly: 0.1 + 0.2 against 0.3 passes, 10.00 against 10.01 fails.
    if (std::abs(sum - *expected) >= 0.005)
      Fail(rule, Text("MSG_EN_RULE_SUM", {FieldName(total.fieldId), QString::number(sum, 'f', 2)}), total.fieldId,
           total.instanceId);
  }

  // Spaces and hyphens are dropped first, so grouped numbers can be checked as written. Any other
  // character that is no digit fails the check, apart from a final X in mod11. Fewer than two
  // characters fail too, as there is nothing for a check digit to check. An algorithm name other
  // than mod11 means Luhn.
  static bool DigitsCheck(const QString& algorithm, const QString& text) {
    QString digits;
    for (QChar c : text)
      if (c != ' ' && c != '-') digits += c;
    if (digits.size() < 2) return false;
    if (algorithm.toLower() == "mod11") {
      // The last character checks the others, weighted 2, 3, ... from the right; 10 is written X.
      int sum = 0;
      for (int i = int(digits.size()) - 2, weight = 2; i >= 0; --i, ++weight) {
        // isDigit also accepts digits of other scripts; the second test leaves 0 to 9, which the
        // subtraction below relies on.
        if (!digits[i].isDigit() || digits[i].unicode() > '9') return false;
        sum += (digits[i].unicode() - '0') * weight;
      }
      // The outer remainder turns 11 into 0 when the sum divides evenly. For 0-306-40615-2 the
      // weighted sum is 130, 130 % 11 is 9, and 11 - 9 gives the check digit 2.
      const int check = (11 - sum % 11) % 11;
      const QChar last = digits.back().toUpper();
      return check == 10 ? last == 'X'
                         : (last.unicode() >= '0' && last.unicode() <= '9' && last.unicode() - '0' == check);
    }
    // Luhn.
    int sum = 0;
    // Doubling starts at the second character from the right, so the check digit itself counts
    // once.
    bool twice = false;
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
      const ushort c = digits[i].unicode();
      if (c < '0' || c > '9') return false;
      int d = c - '0';
      // Taking 9 from a two-digit product equals adding its digits. For "59" the 9 counts as 9 and
      // the 5 becomes 10, then 1; the sum is 10 and the number passes.
      if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
      sum += d;
      twice = !twice;
    }
    return sum % 10 == 0;
  }

  void CheckDigits(const CPlannedRule& rule) {
    // Every instance is checked and reported by itself. Blank ones are skipped.
    for (int64_t id : rule.fieldIds)
      for (const CRuleValue& v : ValuesOf(id))
        if (!v.text.trimmed().isEmpty() && !DigitsCheck(rule.settings.algorithm, v.text))
          Fail(rule, Text("MSG_EN_RULE_CHECK_DIGIT", {FieldName(id), v.text}), id, v.instanceId);
  }

  // A value must equal a list item in full, blanks included, so "A " does not match "A". Empty
  // values pass, and an empty list fails every other value.
  void CheckList(const CPlannedRule& rule) {
    const Qt::CaseSensitivity cs = rule.settings.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int64_t id : rule.fieldIds)
      for (const CRuleValue& v : ValuesOf(id))
        if (!v.text.isEmpty() && !rule.settings.items.contains(v.text, cs))
          Fail(rule, Text("MSG_EN_RULE_LIST", {FieldName(id), v.text}), id, v.instanceId);
  }

  // Compiles the rule's script as a function of Document and Rule, runs it and turns the messages
  // it left into errors. If it fails to compile or run, that one failure is reported and messages
  // noted before it are not.
  void CheckScript(const CPlannedRule& rule) {
    CScriptEngine& engine = CScriptEngine::ForThisThread();
    CScriptOutcome outcome;
    // A module with nothing but blanks is no module: the rule runs as it would without one.
    std::optional<CScriptModule> module;
    if (!m_plan.rulesModule.trimmed().isEmpty()) {
      // The module has a language setting of its own, so it is tested apart from the rule's, which
      // Check has already passed.
      if (!IsEcmaScriptLanguage(m_plan.rulesModuleLanguage)) {
        Add(rule, true, REK_ScriptFailed,
            Text("ERR_EN_SCRIPT_MODULE_LANGUAGE",
                 {QLatin1String(RulesScriptModuleName), rule.name, m_plan.rulesModuleLanguage}),
            0, 0);
        return;
      }
      module = CScriptModule{QLatin1String(RulesScriptModuleName), m_plan.rulesModule};
    }
    // Points into the local module, which must therefore live until the call below is done. The
    // same module goes to both Function and Call.
    const CScriptModule* shared = module ? &*module : nullptr;
    QJSValue function = engine.Function("Document, Rule", rule.settings.script, &outcome, shared);
    if (!outcome.ok) {
      ScriptFailed(rule, outcome);
      return;
    }
    const QJSValue state = RuleScriptState(engine);
    // Must come before the script runs: begin starts a new message list, and without it this rule
    // would also report the messages of the rule before it.
    QJSValue ruleObject = state.property(QStringLiteral("begin")).call({rule.name});
    outcome = engine.Call(function, {DocumentObject(engine, false), ruleObject}, m_plan.timeLimitMs, shared);
    if (!outcome.ok) {
      ScriptFailed(rule, outcome);
      return;
    }
    const QJSValue messages = state.property(QStringLiteral("messages")).call();
    const int count = messages.property("length").toInt();
    for (int i = 0; i < count; ++i) {
      const QJSValue m = messages.property(quint32(i));
      // A message is [is error, text, names], the names being what the script passed after the
      // text. The first name picks the field the error points at.
      const QJSValue names = m.property(2);
      int64_t field = 0, instance = 0;
      if (names.property("length").toInt() > 0) {
        // With an unknown name the field stays 0, and Add then points at the rule's owner field.
        auto it = m_plan.fieldsByName.find(names.property(0).toString().toLower());
        if (it != m_plan.fieldsByName.end()) {
          field = it->second;
          instance = FirstOf(field).instanceId;
        }
      }
      // Rule.Fail gives an error when the rule itself is set to report errors, else a warning;
      // Rule.Warn gives a warning in both cases. The script's text is used as it is, without the
      // rule's own message.
      Add(rule, m.property(0).toBool() && rule.settings.isError, REK_RuleFailed, m.property(1).toString(), field,
          instance);
    }
    // A script may also report by returning false. Its own messages take precedence, so a failure
    // is not reported twice. A result that is no boolean, such as undefined from a script without
    // a return, counts as passed.
    if (outcome.value.isBool() && !outcome.value.toBool() && count == 0) {
      const int64_t field = rule.fieldIds.empty() ? 0 : rule.fieldIds.front();
      Fail(rule, Text("MSG_EN_RULE_SCRIPT", {rule.name}), field, field ? FirstOf(field).instanceId : 0);
    }
  }

  // Null for an id outside the plan, as with the fixed value in CheckCompare.
  const CRuleField* Field(int64_t id) const {
    auto it = m_plan.fields.find(id);
    return it == m_plan.fields.end() ? nullptr : &it->second;
  }

  const CRulesPlan& m_plan;
  std::map<int64_t, std::vector<CRuleValue>> m_values;
  qsizetype m_textSize = 0;
  // Filled by the const readers, hence mutable. The key is field id and instance id.
  mutable std::map<std::pair<int64_t, int64_t>, CParsedValue> m_parsed;
  std::vector<CFoundRuleError> m_found;
  QJSValue m_sets;
  // The read-only document, undefined until a condition or script first needs it. A document whose
  // rules have neither pays nothing for the script view.
  QJSValue m_document;
};

}  // namespace

// Makes a new evaluator for each call, so no parsed value or script document is carried from one
// document to the next.
std::vector<CFoundRuleError> EvaluateRules(const CRulesPlan& plan, const std::vector<CFieldValueRow>& values) {
  return CRuleEvaluator(plan, values).Run();
}

namespace {

// What an alias stands for in a custom action's script: the field's values as Document.Field gives them, and a
// Text that can be set (also SetText(text, instance)) when the entry is writable.
const char* const ActionAliasBody = R"js(
  return function(document, name, alias, writable) {
    var f = document.Field(name), o = {};
    Object.keys(f).forEach(function(k) { if (k !== 'Text') o[k] = f[k]; });
    function set(text, instance) {
      if (!writable) throw new Error('The field ' + alias + ' cannot be changed by this action');
      document.SetField(name, text, instance);
    }
    Object.defineProperty(o, 'Text', { enumerable: true, get: function() { return f.Text; }, set: set });
    o.SetText = set;
    return Object.freeze(o);
  };
)js";

}  // namespace

// Compiles and runs a custom action's script and returns the changes it asked for, without
// applying them. Every failure comes back as a message in the result. The plan supplies the
// fields, the date and the time limit; its rules are not checked here.
CCustomActionRun RunCustomActionScript(const CRulesPlan& plan, const std::vector<CFieldValueRow>& values,
                                       const QString& script, int64_t fieldId, int64_t instanceId,
                                       const std::vector<CActionFieldSetting>& aliases) {
  CCustomActionRun run;
  CScriptEngine& engine = CScriptEngine::ForThisThread();
  CScriptOutcome outcome;
  // The parameter names are built in the same order as the arguments further down: Document,
  // Field, then the aliases. Both loops run over the same list, so that name and value stay
  // paired.
  QString parameters = QStringLiteral("Document, Field");
  for (const CActionFieldSetting& entry : aliases) {
    // Stored aliases come from project files and servers: one that is no plain name never reaches the compiler.
    if (!IsValidCustomActionAlias(entry.alias)) {
      run.ok = false;
      run.error = Qel::CError("ERR_EN_ACTION_ALIAS_INVALID", {entry.alias}).GetMessageText().Q();
      return run;
    }
    parameters += QStringLiteral(", ") + entry.alias;
  }
  QJSValue function = engine.Function(parameters, script, &outcome);
  if (!outcome.ok) {
    run.ok = false;
    run.error =
        Qel::CError("ERR_EN_ACTION_FAILED", {QString::number(outcome.line), outcome.message}).GetMessageText().Q();
    return run;
  }
  CRuleEvaluator evaluator(plan, values);
  // The evaluator serves here for its view of the values alone. Asking for a writable document
  // lets the script call SetField.
  QJSValue document = evaluator.DocumentObject(engine, true);
  auto it = plan.fields.find(fieldId);
  // The field that owns the action is undefined for the script when it holds no value of its own,
  // as with a button or a picture.
  QJSValue field = it == plan.fields.end() ? QJSValue() : document.property("Field").call({it->second.name});
  (void)instanceId;
  QJSValueList arguments{document, field};
  // The alias object reads Text from the field as it was at the start and sends a new Text to
  // Document.SetField, which records it. A script that sets Text and reads it again therefore gets
  // the old text.
  const QJSValue makeAlias = engine.Kept("actionAlias", ActionAliasBody);
  for (const CActionFieldSetting& entry : aliases) {
    // A field without a value of its own (a picture, a table, one gone) is there as null.
    auto named = plan.fields.find(entry.fieldId);
    arguments << (named == plan.fields.end()
                      ? QJSValue(QJSValue::NullValue)
                      : makeAlias.call({document, named->second.name, entry.alias, entry.writable}));
  }
  outcome = engine.Call(function, arguments, plan.timeLimitMs);
  // A failed run returns before the changes are collected, so a script that stops halfway changes
  // nothing.
  if (!outcome.ok) {
    run.ok = false;
    run.error = outcome.timedOut
                    ? Qel::CError("ERR_EN_ACTION_TIMED_OUT", {QString::number(plan.timeLimitMs)}).GetMessageText().Q()
                : outcome.outOfMemory
                    ? Qel::CError("ERR_EN_ACTION_OUT_OF_MEMORY", {QString::number(ScriptMemoryLimitBytes() >> 20)})
                          .GetMessageText()
                          .Q()
                    : Qel::CError("ERR_EN_ACTION_FAILED", {QString::number(outcome.line), outcome.message})
                          .GetMessageText()
                          .Q();
    return run;
  }
  // The changes come in the order the script made them, each as field id, instance id and text.
  // Setting a field twice leaves two entries, so the order must be kept for the last one to win.
  const QJSValue sets = evaluator.Sets();
  const int count = sets.property("length").toInt();
  for (int i = 0; i < count; ++i) {
    const QJSValue s = sets.property(quint32(i));
    run.sets.emplace_back(int64_t(s.property(0).toNumber()), int64_t(s.property(1).toNumber()),
                          s.property(2).toString());
  }
  return run;
}

}  // namespace FormsController
