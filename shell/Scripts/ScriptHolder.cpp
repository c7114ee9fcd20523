/*
 * Keeps the working copy of a script's text and language apart from the engine object it came
 * from. The common holder carries the copy and decides whether it differs, while the derived
 * holders supply the reading and writing of their source, a script object or a definition's script
 * unit. Edits arrive through SetText and SetLanguage, Save pushes them to the source and Reload
 * fetches the source again. The functions at the end turn rules into such holders by walking a
 * definition's tree, and copy a rule's script out of its settings and back.
 */
#include "Scripts/ScriptHolder.h"

#include "EngineDefinitions.h"
#include "QelError.h"
#include "QelObject.h"

using namespace FormsController;

CCommonScriptHolder::CCommonScriptHolder(Qel::CUnicodeString caption, Qel::CUnicodeString text,
                                         Qel::CUnicodeString language, TScriptContext context, bool readOnly)
    : m_caption(std::move(caption)),
      m_text(std::move(text)),
      m_language(std::move(language)),
      m_context(context),
      m_readOnly(readOnly) {}

// The flag comes from comparing with the source, not from the mere call: with "a" in the source,
// setting "ab" marks the holder modified and setting "a" again clears the mark.
void CCommonScriptHolder::SetText(const Qel::CUnicodeString& text) {
  if (m_readOnly) Qel::GenerateInternalError();
  m_text = text;
  m_modified = m_text.Q() != GetSourceText().Q();
}

void CCommonScriptHolder::SetLanguage(const Qel::CUnicodeString& language) {
  if (m_readOnly) Qel::GenerateInternalError();
  // No flag is set here, because IsModified compares the language with the source each time it is
  // asked.
  m_language = language;
}

// Text and language are both written, even if only one changed. Nothing is checked here; the
// caller has to run Check beforehand.
void CCommonScriptHolder::Save() {
  if (m_readOnly) Qel::GenerateInternalError();
  SetSourceText(m_text);
  SetSourceLanguage(m_language);
  m_modified = false;
}

// Drops the working copy in favour of the source. After a Save this changes nothing that was
// saved, as the source already has it.
void CCommonScriptHolder::Reload() {
  if (m_readOnly) Qel::GenerateInternalError();
  m_text = GetSourceText();
  m_language = GetSourceLanguage();
  m_modified = false;
}

bool CCommonScriptHolder::IsModified() const { return m_modified || m_language.Q() != GetSourceLanguage().Q(); }

// Checks the working copy on a script object made for this call, so that text not yet saved never
// reaches the source. True means the script passed.
bool CCommonScriptHolder::CheckOnNewScript(Qel::CArray<Qel::CUnicodeString>& errors,
                                           Qel::CArray<Qel::CUnicodeString>& texts) const {
  Qel::CPtr<IScript> copy = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  if (!copy) Qel::GenerateInternalError();
  copy->SetLanguage(m_language);
  copy->SetText(m_text);
  return copy->Check(errors, texts);
}

// ---- a copy for reference

namespace {
// Raises the error for a null script while the base class is still being constructed, before a
// holder without a source can exist.
Qel::CUnicodeString ScriptLanguageOf(IScript* script) {
  if (!script) Qel::GenerateInternalError();
  return script->GetLanguage();
}
}  // namespace

// The text argument tests for null itself because C++ leaves the order of the arguments open: it
// may be evaluated before ScriptLanguageOf has refused a null script.
CConstScriptHolder::CConstScriptHolder(IScript* script, const Qel::CUnicodeString& caption, TScriptContext context)
    : CCommonScriptHolder(caption, script ? script->GetText() : Qel::CUnicodeString(), ScriptLanguageOf(script),
                          context, true) {}

bool CConstScriptHolder::Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) {
  return CheckOnNewScript(errors, texts);
}

// ---- a script object

CScriptHolder::CScriptHolder(IScript* script, const Qel::CUnicodeString& caption, TScriptContext context, bool readOnly)
    : CCommonScriptHolder(caption, script ? script->GetText() : Qel::CUnicodeString(), ScriptLanguageOf(script),
                          context, readOnly),
      m_script(script) {}

// Reading and writing the source both go through here, so a missing script object ends in an
// internal error instead of a null access.
IScript& CScriptHolder::Script() const {
  if (!m_script) Qel::GenerateInternalError();
  return *m_script;
}

bool CScriptHolder::Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) {
  return CheckOnNewScript(errors, texts);
}
Qel::CUnicodeString CScriptHolder::GetSourceText() const { return Script().GetText(); }
void CScriptHolder::SetSourceText(const Qel::CUnicodeString& text) { Script().SetText(text); }
Qel::CUnicodeString CScriptHolder::GetSourceLanguage() const { return Script().GetLanguage(); }
void CScriptHolder::SetSourceLanguage(const Qel::CUnicodeString& language) { Script().SetLanguage(language); }

// ---- a definition's script module

namespace {
FormsController::IScriptUnit* CheckedUnit(FormsController::IScriptUnit* unit) {
  if (!unit) Qel::GenerateInternalError();
  return unit;
}
}  // namespace

CScriptUnitHolder::CScriptUnitHolder(IScriptUnit* unit, const Qel::CUnicodeString& caption, TScriptContext context,
                                     bool readOnly)
    : CCommonScriptHolder(caption, CheckedUnit(unit)->GetText(), unit->GetLanguage(), context, readOnly),
      m_unit(unit) {}

IScriptUnit& CScriptUnitHolder::Unit() const {
  if (!m_unit) Qel::GenerateInternalError();
  return *m_unit;
}

bool CScriptUnitHolder::Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) {
  return CheckOnNewScript(errors, texts);
}
Qel::CUnicodeString CScriptUnitHolder::GetSourceText() const { return Unit().GetText(); }
void CScriptUnitHolder::SetSourceText(const Qel::CUnicodeString& text) {
  // Saving writes text and language every time: an unchanged one is no change of the definition.
  if (Unit().GetText().Q() != text.Q()) Unit().SetText(text);
}
Qel::CUnicodeString CScriptUnitHolder::GetSourceLanguage() const { return Unit().GetLanguage(); }
// After an edit of the text alone, Save still calls this with the old language; the comparison
// then leaves the unit unwritten.
void CScriptUnitHolder::SetSourceLanguage(const Qel::CUnicodeString& language) {
  if (Unit().GetLanguage().Q() != language.Q()) Unit().SetLanguage(language);
}

// ---- scripts of a definition's rules

Qel::CPtr<IScript> CreateRuleScriptCopy(IRuleDef* rule) {
  if (!rule) Qel::GenerateInternalError();
  // The settings are read once into a new script object. Later changes of that object do not reach
  // the rule until StoreRuleScript is called.
  const CRuleSettings settings = GetRuleSettings(rule);
  Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  if (!script) Qel::GenerateInternalError();
  // A rule stored without a language is ECMAScript, which the editor names JScript.
  script->SetLanguage(settings.language.isEmpty() ? QStringLiteral("JScript") : settings.language);
  script->SetText(settings.script);
  return script;
}

void StoreRuleScript(IRuleDef* rule, IScript* script) {
  if (!rule || !script) Qel::GenerateInternalError();
  // The current settings are read first and only language and script are replaced, so the rule's
  // other settings are written back as they were.
  CRuleSettings settings = GetRuleSettings(rule);
  settings.language = script->GetLanguage().Q();
  settings.script = script->GetText().Q();
  SetRuleSettings(rule, settings);
}

namespace {

// Adds a read-only holder for each Script rule of one list. A null list adds nothing, but a null
// rule within a list is an internal error.
void AddRuleScriptHolders(IRuleDefs* rules, IDocumentTemplate* definition, IRuleDef* skip, CScriptHolders& out) {
  if (!rules) return;
  for (int i = 0; i < rules->GetCount(); ++i) {
    Qel::CPtr<IRuleDef> rule = rules->GetAt(i);
    if (!rule) Qel::GenerateInternalError();
    // The rule being edited is recognized by its object, not by its name, so another rule of the
    // same name is still listed.
    if (rule.Get() == skip || rule->GetRuleType().Q() != QLatin1String(RuleTypeScript)) continue;
    // A rule without an owner node gets an empty name in the middle of its caption.
    Qel::CPtr<ITemplateNode> owner = rule->GetOwnerNode();
    const Qel::CUnicodeString caption =
        Qel::CError("MSG_RUL_FULL_NAME",
                    {rule->GetName(), owner ? owner->GetName() : Qel::CUnicodeString(), definition->GetName()})
            .GetMessageText();
    Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule.Get());
    out.push_back(std::make_unique<CConstScriptHolder>(script.Get(), caption, SC_Rule));
  }
}

// Goes depth first, a node's own rules before those of its children: for a section with rule A and
// a child node with rule B, A is listed before B. A node without children ends the descent.
void AddNodeScriptHolders(ITemplateNode* node, IDocumentTemplate* definition, IRuleDef* skip, CScriptHolders& out) {
  AddRuleScriptHolders(node->GetRuleDefs().Get(), definition, skip, out);
  Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
  if (!children) return;
  for (int i = 0; i < children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> child = children->GetAt(i);
    if (!child) Qel::GenerateInternalError();
    AddNodeScriptHolders(child.Get(), definition, skip, out);
  }
}

}  // namespace

void AddDefinitionScriptHolders(IDocumentTemplate* definition, IRuleDef* skip, CScriptHolders& holders) {
  if (!definition) Qel::GenerateInternalError();
  // Collected apart and handed over at the end, so an error during the walk leaves the caller's
  // array as it was. On success its earlier content is replaced, not extended; the definition's
  // own rules come first, then those of its sections in order.
  CScriptHolders found;
  AddRuleScriptHolders(definition->GetRuleDefs().Get(), definition, skip, found);
  if (Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes()) {
    for (int i = 0; i < sections->GetCount(); ++i) {
      Qel::CPtr<ITemplateNode> section = sections->GetAt(i);
      if (!section) Qel::GenerateInternalError();
      AddNodeScriptHolders(section.Get(), definition, skip, found);
    }
  }
  holders = std::move(found);
}
