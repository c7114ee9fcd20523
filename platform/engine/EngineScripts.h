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
