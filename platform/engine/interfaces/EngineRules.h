#pragma once
// Rules of document definitions and the scripts that run with them: the catalogue of rule types, each rule's
// settings, the errors and warnings a check leaves on a document, and the script engine's services for editors.

#include "EngineDocumentTree.h"
#include "EngineNotify.h"
#include "EngineTasks.h"

#include "QelGeometry.h"
#include "QelString.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace FormsController {

class IDocument;
class IRuleDef;
class ITemplateNode;
class IScript;

// IRuleType::GetFlags, as the rule-type chooser reads them.
enum TRuleTypeFlag : int {
  RTF_NotListed = 2,    // never offered for a new rule
  RTF_RussianOnly = 4,  // offered only for a Russian definition
  RTF_Internal = 8,     // kept by the engine for other purposes (a field's custom action)
};

// The names of the rule types as IRuleDef::GetRuleType stores them.
inline constexpr const char* RuleTypeScript = "Script";
inline constexpr const char* RuleTypeRequired = "Required";
inline constexpr const char* RuleTypeCompare = "Compare";
inline constexpr const char* RuleTypeSum = "Sum";
inline constexpr const char* RuleTypeCheckDigit = "CheckDigit";
inline constexpr const char* RuleTypeList = "List";
inline constexpr const char* RuleTypeCustomAction = "CustomAction";

// What a rule of any type keeps beside its definition (stored as JSON with the rule). Fields are named as in the
// definition (without case); what each type does with them:
// - Script: `script` runs with `Document` and `Rule` (a false result fails the rule with `message`);
// - Required: every instance of every field holds a value;
// - Compare: fields[0] `op` fields[1] (or `value` when there is one field): numbers, dates or texts;
// - Sum: fields[0] equals the sum of every instance of the other fields (table columns), within half a cent;
// - CheckDigit: each field's last digit checks its others (`algorithm` "luhn" or "mod11");
// - List: each field's value is one of `items` (`ignoreCase`).
// `condition` (a script expression) makes the rule apply only where it is true. `language` names the script
// language a project stored; only ECMAScript runs ("", "JScript", "JavaScript", "ECMAScript").
// A field a custom action's script uses under an alias (kept by node id, with the name it had for a field that goes).
struct CActionFieldSetting {
  QString alias;
  int64_t fieldId = 0;
  QString fieldName;
  bool writable = false;
  friend bool operator==(const CActionFieldSetting&, const CActionFieldSetting&) = default;
};

struct CRuleSettings {
  QStringList fields;
  QString message;
  bool isError = true;
  QString condition;
  QString script;
  QString language;
  QString op;
  QString value;
  QString algorithm;
  QStringList items;
  bool ignoreCase = false;
  // CustomAction: the fields its script names by alias.
  std::vector<CActionFieldSetting> actionFields;

  QString ToJson() const;
  // Settings that are not JSON of this shape give the defaults, with `damaged` set.
  static CRuleSettings FromJson(const QString& json, bool* damaged = nullptr);
  friend bool operator==(const CRuleSettings&, const CRuleSettings&) = default;
};

// A rule definition's settings; writing them is one change of the definition (undoable like the rest of it).
CRuleSettings GetRuleSettings(IRuleDef* rule);
void SetRuleSettings(IRuleDef* rule, const CRuleSettings& settings);
// The custom action of a field (the script of its rule of type "CustomAction"); empty when it has none.
QString GetCustomAction(ITemplateNode* field);
void SetCustomAction(ITemplateNode* field, const QString& script);

// One field of a custom action: the script names it by its alias; only a writable one may be changed by it.
class ICustomActionField : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetAlias() const = 0;
  // Null when the field is no longer in the definition.
  virtual Qel::CPtr<ITemplateNode> GetField() const = 0;
  // The field's name, also of a field that is gone (the name it had when the action was stored).
  virtual Qel::CUnicodeString GetFieldName() const = 0;
  virtual bool IsWritable() const = 0;
  virtual void SetWritable(bool writable) = 0;
};

class ICustomActionFields : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ICustomActionField> GetAt(int index) const = 0;
  // A new entry at the end, read-only.
  virtual Qel::CPtr<ICustomActionField> AddField(const Qel::CUnicodeString& alias, ITemplateNode* field) = 0;
};

// "Pellomar7Controller.CustomAction": a field's custom action as an object of its own. Nothing is stored until it
// is set on its field (SetCustomActionDef); changing it afterwards changes the field only when it is set again.
class ICustomActionDef : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<ITemplateNode> GetField() const = 0;
  virtual void SetField(ITemplateNode* field) = 0;
  virtual Qel::CPtr<ICustomActionFields> GetFields() const = 0;
  virtual Qel::CPtr<IScript> GetScript() const = 0;
  virtual void SetScript(IScript* script) = 0;
};

// An alias a script can name: a script identifier (letters, digits, "_" and "$", not beginning with a digit), none
// of \ | / ? " ' [ ] : ; *, not a word of the language, and neither "Document" nor "Field", which every action has.
bool IsValidCustomActionAlias(const QString& alias);
// The field's action with its entries (a field gone from the definition keeps its entry, without field); null when
// the field has none.
Qel::CPtr<ICustomActionDef> GetCustomActionDef(ITemplateNode* field);
// Stores the action on the field as one change (null removes it). An empty, repeated or ill-formed alias is refused
// naming it (ERR_EN_ACTION_ALIAS_INVALID) before anything is written; entries whose field is gone are dropped.
void SetCustomActionDef(ITemplateNode* field, ICustomActionDef* action);

class IRuleType : public virtual Qel::IObject {
public:
  // The name rules of the type store (IRuleDef::GetRuleType).
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual Qel::CUnicodeString GetTitle() const = 0;
  virtual int GetFlags() const = 0;  // TRuleTypeFlag
};

// Where a script's text is wrong.
struct CScriptProblem {
  bool ok = true;
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  QString message;
};

// "Pellomar7Controller.RulesSupport": the catalogue of rule types and the script engine's services to editors.
class IRulesSupport : public virtual Qel::IObject {
public:
  virtual int GetRuleTypeCount() const = 0;
  virtual Qel::CPtr<IRuleType> GetRuleType(int index) const = 0;
  // By the stored name (exact); null for a type this engine does not know.
  virtual Qel::CPtr<IRuleType> FindRuleType(const Qel::CUnicodeString& name) const = 0;
  // Whether the text is a script that compiles; where it does not.
  virtual CScriptProblem CheckScript(const Qel::CUnicodeString& script) const = 0;
  // The members of an object of the scripts' object model ("Document", "Field", "Rule"), for completion.
  virtual QStringList ListMembers(const Qel::CUnicodeString& objectName) const = 0;
};

// IRuleError::GetKind.
enum TRuleErrorKind : int {
  REK_RuleFailed = 0,    // the document breaks the rule
  REK_ScriptFailed = 1,  // the rule could not be checked: its script threw, ran too long or is not ECMAScript
};

// An error or a warning a rule left on a document.
class IRuleError : public virtual Qel::IObject {
public:
  virtual bool IsError() const = 0;
  virtual int GetKind() const = 0;  // TRuleErrorKind
  virtual Qel::CUnicodeString GetText() const = 0;
  Qel::CUnicodeString GetMessage() const { return GetText(); }
  // The node it is about (null when it is about the whole document, or the node is gone).
  virtual Qel::CPtr<IDocumentNode> GetTarget() const = 0;
  // The nodes the rule read.
  virtual Qel::CArray<Qel::CPtr<IDocumentNode>> GetReferences() const = 0;
  virtual Qel::CUnicodeString GetRuleName() const = 0;
  // The key of the rule definition.
  virtual int64_t GetRuleId() const = 0;
  // A message that blocks nothing (a warning without a rule behind it).
  virtual bool IsMessageOnly() const = 0;
};

// A document's rule errors, in the order the check found them. Reset whenever the document is checked again.
class IRuleErrors : public INotifySource<ICollectionNotifySink<IRuleError>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IRuleError> GetAt(int index) const = 0;
};

// What a custom action answers.
class ICustomActionResult : public virtual Qel::IObject {
public:
  virtual bool IsSuccess() const = 0;
  virtual Qel::CUnicodeString GetErrorText() const = 0;
};

// What a rule under test found on a document: the texts of its errors and warnings, in the order found.
struct CRuleTestResult {
  QStringList errors;
  QStringList warnings;
};
// Runs one rule, with the given script in place of its stored one, on a document of the rule's definition, in the
// engine's script engine under the project's time limit, as a rule check does; a disabled rule runs too. Nothing
// is stored: the document's errors and the rule stay as they were. UI thread.
CRuleTestResult TestRuleScript(IDocument* document, IRuleDef* rule, const QString& language, const QString& script);

// How long one script call may run, from the project's setting "ScriptTimeLimitMs" (5,000 unless set).
int ScriptTimeLimit(IDocument* document);
class IBatch;
// Sets it for the batch's project (stored with the project).
void SetScriptTimeLimit(IBatch* batch, int milliseconds);

// How many threads check rules at once: 0 (the default) every core. For measuring one worker against all.
void SetRuleCheckWorkers(int workers);

void RegisterRulesClasses();

}  // namespace FormsController
