#pragma once
// Rules of document definitions and the scripts that run with them: the catalogue of rule types, each rule's
// settings, the errors and warnings a check leaves on a document, and the script engine's services for editors.

#include "EngineDocumentTree.h"
#include "EngineNotify.h"
#include "EngineTasks.h"

#include "QelGeometry.h"
#include "QelString.h"

#include <QStringList>

namespace FormsController {

class IDocument;
class IRuleDef;
class ITemplateNode;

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
