// A field's custom action as an object of its own: its script and the fields the script names by alias. It is kept
// in the field's rule of type "CustomAction" (script, language and the entries in the rule's settings).

#include "EngineDefinitions.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "QelError.h"
#include "QelObject.h"

#include <QRegularExpression>
#include <set>

namespace FormsController {

namespace {

// One alias entry. It keeps the field's name beside the field pointer because the pointer may be
// null: an entry whose field was deleted can then still be shown by name.
class CCustomActionField : public ICustomActionField {
public:
  CCustomActionField(QString alias, Qel::CPtr<ITemplateNode> field, QString name, bool writable)
      : m_alias(std::move(alias)), m_field(std::move(field)), m_name(std::move(name)), m_writable(writable) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.CustomActionField"; }
  Qel::CUnicodeString GetAlias() const override { return m_alias; }
  Qel::CPtr<ITemplateNode> GetField() const override { return m_field; }
  // The live name wins over the kept one, so a renamed field shows its new name. The kept name
  // answers when there is no field.
  Qel::CUnicodeString GetFieldName() const override {
    return m_field ? m_field->GetName() : Qel::CUnicodeString(m_name);
  }
  bool IsWritable() const override { return m_writable; }
  void SetWritable(bool writable) override { m_writable = writable; }

private:
  QString m_alias;
  Qel::CPtr<ITemplateNode> m_field;
  QString m_name;
  bool m_writable;
};

// The entries in the order they were added. Neither way of adding checks the alias or looks for
// duplicates; SetCustomActionDef does both when the action is stored.
class CCustomActionFields : public ICustomActionFields {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.CustomActionFields"; }
  int GetCount() const override { return int(m_entries.size()); }
  Qel::CPtr<ICustomActionField> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_entries[size_t(index)];
  }
  // An entry added through the interface starts read-only, so a caller who wants the script to
  // change the field must call SetWritable(true) on the returned entry. A null field is an
  // internal error here.
  Qel::CPtr<ICustomActionField> AddField(const Qel::CUnicodeString& alias, ITemplateNode* field) override {
    if (!field) Qel::GenerateInternalError();
    return Add(alias.Q(), Qel::CPtr<ITemplateNode>(field), field->GetName().Q(), false);
  }
  // Unlike AddField, this takes a null field. GetCustomActionDef needs that for stored entries
  // whose field is gone.
  Qel::CPtr<ICustomActionField> Add(QString alias, Qel::CPtr<ITemplateNode> field, QString name, bool writable) {
    Qel::CPtr<ICustomActionField> entry(
        new CCustomActionField(std::move(alias), std::move(field), std::move(name), writable));
    m_entries.push_back(entry);
    return entry;
  }

private:
  std::vector<Qel::CPtr<ICustomActionField>> m_entries;
};

// The action as callers edit it. The entry list exists from construction and is held by its
// concrete class, so that Entries() can reach Add, which the interface does not offer. Field and
// script stay null until set.
class CCustomActionDef : public ICustomActionDef {
public:
  CCustomActionDef() : m_fields(new CCustomActionFields) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.CustomAction"; }
  Qel::CPtr<ITemplateNode> GetField() const override { return m_field; }
  void SetField(ITemplateNode* field) override { m_field = Qel::CPtr<ITemplateNode>(field); }
  Qel::CPtr<ICustomActionFields> GetFields() const override { return Qel::CPtr<ICustomActionFields>(m_fields.Get()); }
  Qel::CPtr<IScript> GetScript() const override { return m_script; }
  void SetScript(IScript* script) override { m_script = Qel::CPtr<IScript>(script); }
  CCustomActionFields& Entries() { return *m_fields; }

private:
  Qel::CPtr<ITemplateNode> m_field;
  Qel::CPtr<CCustomActionFields> m_fields;
  Qel::CPtr<IScript> m_script;
};

// Finds the first rule of the custom action type and returns null when there is none. Any later
// rule of that type is ignored by both loading and storing.
Qel::CPtr<IRuleDef> CustomActionRuleOf(ITemplateNode* field) {
  const Qel::CPtr<IRuleDefs> rules = field->GetRuleDefs();
  for (int i = 0; rules && i < rules->GetCount(); ++i)
    if (rules->GetAt(i)->GetRuleType().Q() == QLatin1String(RuleTypeCustomAction)) return rules->GetAt(i);
  return {};
}

}  // namespace

// An alias becomes a parameter name of the compiled script, so it must be a plain identifier and
// no word of the language. "Document" and "Field" are reserved because RunCustomActionScript
// already declares parameters so named. Case counts: "Total" and "document" pass, while "9a",
// "this" and an empty alias fail.
bool IsValidCustomActionAlias(const QString& alias) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
  static const std::set<QString> reserved = {
      "Document",   "Field",     "arguments", "await",  "break",    "case",    "catch",      "class",     "const",
      "continue",   "debugger",  "default",   "delete", "do",       "else",    "enum",       "eval",      "export",
      "extends",    "false",     "finally",   "for",    "function", "if",      "implements", "import",    "in",
      "instanceof", "interface", "let",       "new",    "null",     "package", "private",    "protected", "public",
      "return",     "static",    "super",     "switch", "this",     "throw",   "true",       "try",       "typeof",
      "undefined",  "var",       "void",      "while",  "with",     "yield"};
  return alias.size() <= 255 && identifier.match(alias).hasMatch() && !reserved.count(alias);
}

// Builds a new action object from the rule's settings, or returns null when the field has no such
// rule. Edits to the entries of the result reach the rule when it is handed to SetCustomActionDef.
Qel::CPtr<ICustomActionDef> GetCustomActionDef(ITemplateNode* field) {
  if (!field) Qel::GenerateInternalError();
  const Qel::CPtr<IRuleDef> rule = CustomActionRuleOf(field);
  if (!rule) return {};
  const CRuleSettings settings = GetRuleSettings(rule.Get());
  Qel::CPtr<CCustomActionDef> action(new CCustomActionDef);
  action->SetField(field);
  Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  script->SetLanguage(settings.language.isEmpty() ? QStringLiteral("JScript") : settings.language);
  script->SetText(settings.script);
  action->SetScript(script.Get());
  const Qel::CPtr<IDocumentTemplate> definition = field->GetDocumentTemplate();
  const Qel::CPtr<ITemplateNodes> nodes = definition ? definition->GetTemplateNodes() : nullptr;
  for (const CActionFieldSetting& entry : settings.actionFields) {
    Qel::CPtr<ITemplateNode> node = nodes ? nodes->FindById(entry.fieldId) : nullptr;
    // A field marked deleted counts as not found. The entry is still added, with a null field and
    // its stored name, so the caller can see which alias lost its field.
    if (node && node->IsDeleted()) node = nullptr;
    action->Entries().Add(entry.alias, node, entry.fieldName, entry.writable);
  }
  return Qel::CPtr<ICustomActionDef>(action.Get());
}

// Stores the action in the field's rule, replacing what was there. A null action removes the rule,
// and does nothing if there is none.
void SetCustomActionDef(ITemplateNode* field, ICustomActionDef* action) {
  if (!field) Qel::GenerateInternalError();
  const Qel::CPtr<IRuleDefs> rules = field->GetRuleDefs();
  if (!rules) Qel::GenerateInternalError();
  Qel::CPtr<IRuleDef> rule = CustomActionRuleOf(field);
  if (!action) {
    if (rule) rules->Remove(rule.Get());
    return;
  }
  // Starts from the stored settings so that those an action does not carry, such as message or
  // condition, survive. Entries, script and language are replaced below.
  CRuleSettings settings = rule ? GetRuleSettings(rule.Get()) : CRuleSettings();
  settings.actionFields.clear();
  std::set<QString> aliases;
  const Qel::CPtr<ICustomActionFields> entries = action->GetFields();
  for (int i = 0; entries && i < entries->GetCount(); ++i) {
    const Qel::CPtr<ICustomActionField> entry = entries->GetAt(i);
    const Qel::CPtr<ITemplateNode> node = entry->GetField();
    // An entry whose field is gone is left out of the stored settings, and its alias is not
    // checked.
    if (!node || node->IsDeleted()) continue;
    const QString alias = entry->GetAlias().Q();
    // The set refuses a second equal alias, since two parameters of one name would be ambiguous.
    // The settings changed so far are a local copy, so this exception leaves the stored rule as it
    // was.
    if (!IsValidCustomActionAlias(alias) || !aliases.insert(alias).second)
      throw Qel::CError("ERR_EN_ACTION_ALIAS_INVALID", {alias});
    settings.actionFields.push_back({alias, node->GetId(), node->GetName().Q(), entry->IsWritable()});
  }
  const Qel::CPtr<IScript> script = action->GetScript();
  settings.script = script ? script->GetText().Q() : QString();
  settings.language = script ? script->GetLanguage().Q() : QString();
  // The rule is added after the alias checks, so a rejected action leaves no empty rule behind.
  if (!rule) rule = rules->Add(QStringLiteral("Custom action"), QString::fromLatin1(RuleTypeCustomAction));
  SetRuleSettings(rule.Get(), settings);
}

// Makes the class creatable by name; the string is the same one CCustomActionDef::GetClassName
// returns.
void RegisterCustomActionClass() {
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.CustomAction",
                                    [] { return static_cast<Qel::IObject*>(new CCustomActionDef); });
}

}  // namespace FormsController
