#pragma once
// One script as the script editor edits it, whatever engine object keeps it: the text and language being edited
// stay apart from the engine object until the editor saves them; a check parses a copy and never changes or runs
// the engine's script.

#include "EngineRules.h"
#include "EngineScripts.h"
#include "Scripts/SourceColoring.h"

#include "QelContainers.h"
#include "QelString.h"

#include <memory>
#include <vector>

class CCommonScriptHolder {
public:
  CCommonScriptHolder(Qel::CUnicodeString caption, Qel::CUnicodeString text, Qel::CUnicodeString language,
                      TScriptContext context, bool readOnly);
  virtual ~CCommonScriptHolder() = default;

  virtual bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) = 0;
  virtual Qel::CUnicodeString GetSourceText() const = 0;
  virtual void SetSourceText(const Qel::CUnicodeString& text) = 0;
  virtual Qel::CUnicodeString GetSourceLanguage() const = 0;
  virtual void SetSourceLanguage(const Qel::CUnicodeString& language) = 0;

  const Qel::CUnicodeString& GetCaption() const { return m_caption; }
  const Qel::CUnicodeString& GetText() const { return m_text; }
  const Qel::CUnicodeString& GetLanguage() const { return m_language; }
  TScriptContext GetContext() const { return m_context; }
  bool IsReadOnly() const { return m_readOnly; }

  void SetText(const Qel::CUnicodeString& text);
  void SetLanguage(const Qel::CUnicodeString& language);
  void Save();
  void Reload();
  // A changed text, or a language other than the engine object's.
  bool IsModified() const;

protected:
  // Checks the held text and language on a fresh script object.
  bool CheckOnNewScript(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const;

private:
  Qel::CUnicodeString m_caption;
  Qel::CUnicodeString m_text;
  Qel::CUnicodeString m_language;
  TScriptContext m_context;
  bool m_readOnly;
  bool m_modified = false;
};

// Another object's script shown for reference: copied once, never written.
class CConstScriptHolder : public CCommonScriptHolder {
public:
  CConstScriptHolder(FormsController::IScript* script, const Qel::CUnicodeString& caption, TScriptContext context);
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) override;
  Qel::CUnicodeString GetSourceText() const override { return GetText(); }
  void SetSourceText(const Qel::CUnicodeString&) override { Qel::GenerateInternalError(); }
  Qel::CUnicodeString GetSourceLanguage() const override { return GetLanguage(); }
  void SetSourceLanguage(const Qel::CUnicodeString&) override { Qel::GenerateInternalError(); }
};

class CScriptHolder : public CCommonScriptHolder {
public:
  CScriptHolder(FormsController::IScript* script, const Qel::CUnicodeString& caption, TScriptContext context,
                bool readOnly);
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) override;
  Qel::CUnicodeString GetSourceText() const override;
  void SetSourceText(const Qel::CUnicodeString& text) override;
  Qel::CUnicodeString GetSourceLanguage() const override;
  void SetSourceLanguage(const Qel::CUnicodeString& language) override;

private:
  FormsController::IScript& Script() const;
  Qel::CPtr<FormsController::IScript> m_script;
};

// A named script module of a definition; its text and language are written back through the module, each write a
// change of the definition.
class CScriptUnitHolder : public CCommonScriptHolder {
public:
  CScriptUnitHolder(FormsController::IScriptUnit* unit, const Qel::CUnicodeString& caption, TScriptContext context,
                    bool readOnly);
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) override;
  Qel::CUnicodeString GetSourceText() const override;
  void SetSourceText(const Qel::CUnicodeString& text) override;
  Qel::CUnicodeString GetSourceLanguage() const override;
  void SetSourceLanguage(const Qel::CUnicodeString& language) override;
  FormsController::IScriptUnit* GetUnit() const { return m_unit.Get(); }

private:
  FormsController::IScriptUnit& Unit() const;
  Qel::CPtr<FormsController::IScriptUnit> m_unit;
};

using CScriptHolders = std::vector<std::unique_ptr<CCommonScriptHolder>>;

// A working copy of a rule's script ("ScriptingSupport.Script") with the rule's language and text, for editing.
Qel::CPtr<FormsController::IScript> CreateRuleScriptCopy(FormsController::IRuleDef* rule);
// Writes the copy's language and text back into the rule's settings (one change of the definition).
void StoreRuleScript(FormsController::IRuleDef* rule, FormsController::IScript* script);
// Read-only holders for the scripts of the definition's other Script rules (context 1), definition-level rules
// first, then section by section, each node's rules before its children's; `skip` is left out.
void AddDefinitionScriptHolders(FormsController::IDocumentTemplate* definition, FormsController::IRuleDef* skip,
                                CScriptHolders& holders);
