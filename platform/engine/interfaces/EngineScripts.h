#pragma once
// Scripts as objects of their own ("ScriptingSupport.Script"), and the script stages of batch types: the batch
// check before export and the script after it.

#include "EngineObjects.h"

#include "QelContainers.h"
#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// The language and text of one script (a project's batch-check or post-export script, a rule's script as an editor
// holds it). Checking parses the text only; it never runs it.
class IScript : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetLanguage() const = 0;
  virtual void SetLanguage(const Qel::CUnicodeString& language) = 0;
  virtual Qel::CUnicodeString GetText() const = 0;
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  // True when the text compiles. Otherwise errors gets the problem as the user reads it (line and column in it),
  // and texts the place ("line:column"). A language the engine does not run cannot be confirmed and fails.
  virtual bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const = 0;
};

// The named script modules of a definition: code its scripts of one kind share. "Rules" is there for every rule
// script of the definition to call, "Export" for its export scripts. Each setter is one change of the definition.
inline constexpr const char* RulesScriptModuleName = "Rules";
inline constexpr const char* ExportScriptModuleName = "Export";

class IScriptUnit : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual Qel::CUnicodeString GetLanguage() const = 0;
  virtual void SetLanguage(const Qel::CUnicodeString& language) = 0;
  virtual Qel::CUnicodeString GetText() const = 0;
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  // As IScript::Check, with the module's name in each error.
  virtual bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const = 0;
};

class IScriptUnits : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IScriptUnit> GetAt(int index) const = 0;
  // Null when the holder has no module of that name (compared without case).
  virtual Qel::CPtr<IScriptUnit> FindByName(const Qel::CUnicodeString& name) const = 0;
};

// An object that keeps script modules (a definition).
class IScriptHost : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IScriptUnits> GetScriptUnits() = 0;
};

// IBatchTypeStages::GetStage: the script stages of a batch type.
enum TBatchTypeStageKind { BSK_PostExport = 0, BSK_BatchCheck = 1 };

// A script stage of a batch type: whether it runs, and its script. Each setter writes to the project at once (a
// project file and a server project alike).
class IBatchTypeStage : public virtual Qel::IObject {
public:
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // A copy; changing it changes nothing until SetScript.
  virtual Qel::CPtr<IScript> GetScript() const = 0;
  virtual void SetScript(IScript* script) = 0;
};

class IBatchTypeStages : public virtual Qel::IObject {
public:
  // TBatchTypeStageKind; null for another kind.
  virtual Qel::CPtr<IBatchTypeStage> GetStage(int kind) = 0;
};

// The project's own processing settings, kept as a batch type of id 0 that no batch-type list shows.
Qel::CPtr<IBatchType> GetDefaultBatchType(IProjectProperties* properties);
// The script stages of a batch type of the project (its default one included).
Qel::CPtr<IBatchTypeStages> GetBatchTypeStages(IBatchType* batchType);

void RegisterScriptClass();

}  // namespace FormsController
