#pragma once
// Checking the rules of one document on any thread: what the UI thread read of the definition (the plan) and of
// the document (its stored values) goes in, the errors come out. Nothing here touches engine objects.

#include "EngineRules.h"
#include "FieldText.h"
#include "ProjectStore.h"

#include <QDate>
#include <QLocale>
#include <map>
#include <vector>

namespace FormsController {

class IDocumentTemplate;

struct CRuleField {
  int64_t id = 0;
  QString name;
  CFieldDataType type;
  QLocale locale;
};

struct CPlannedRule {
  int64_t id = 0;
  QString name;
  QString type;
  CRuleSettings settings;
  int64_t ownerFieldId = 0;
  std::vector<int64_t> fieldIds;  // settings.fields, found in the definition
  QString problem;                // a field the rule names that the definition lacks
  bool damagedSettings = false;   // the stored settings are not as this engine writes them
};

// The rules of one definition, ready to run on workers.
struct CRulesPlan {
  std::map<int64_t, CRuleField> fields;
  std::map<QString, int64_t> fieldsByName;  // lower case
  std::vector<CPlannedRule> rules;
  int timeLimitMs = 5000;
  // The day relative date bounds count from, read once: asking the clock on every worker for every value takes
  // the time zone's lock each time.
  QDate today;
  // Texts resolved on the UI thread (the resources are read there), each with %1.. for QString::arg.
  std::map<QString, QString> texts;
  // Set before planning: only that rule is planned, enabled or not.
  int64_t onlyRuleId = 0;
  // The fields as scripts find them, in the order they list them (by lower-case name; of two fields with one such
  // name the later one), and as the text of their keys and names that the script engine reads once per plan.
  std::vector<int64_t> scriptFields;
  QString scriptKeys;
  // The definition's "Rules" module, which every script rule runs with.
  QString rulesModule;
  QString rulesModuleLanguage;
};
// Reads the enabled rules of the definition and its nodes. UI thread.
CRulesPlan MakeRulesPlan(IDocumentTemplate* definition, int timeLimitMs, int64_t onlyRuleId = 0);

struct CFoundRuleError {
  int64_t ruleId = 0;
  QString ruleName;
  bool isError = true;
  int kind = REK_RuleFailed;
  QString text;
  int64_t targetField = 0;
  int64_t targetInstance = 0;
  std::vector<std::pair<int64_t, int64_t>> references;  // (field, instance)
  friend bool operator==(const CFoundRuleError&, const CFoundRuleError&) = default;
};

// The errors of one document with these stored values; any thread (the thread's own script engine).
std::vector<CFoundRuleError> EvaluateRules(const CRulesPlan& plan, const std::vector<CFieldValueRow>& values);

// A custom action's run: what it set (field, instance, text) or why it failed.
struct CCustomActionRun {
  bool ok = true;
  QString error;
  std::vector<std::tuple<int64_t, int64_t, QString>> sets;
};
// Each alias is a parameter of the script, standing for its field (null for a field without a value of its own).
CCustomActionRun RunCustomActionScript(const CRulesPlan& plan, const std::vector<CFieldValueRow>& values,
                                       const QString& script, int64_t fieldId, int64_t instanceId,
                                       const std::vector<CActionFieldSetting>& aliases = {});

// The script languages that run here.
bool IsEcmaScriptLanguage(const QString& language);

// Checks a definition's script module as IScriptUnit::Check does: compiles it without running it, and each error
// names the module.
bool CheckScriptModuleText(const QString& name, const QString& language, const QString& text,
                           Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts);

}  // namespace FormsController
