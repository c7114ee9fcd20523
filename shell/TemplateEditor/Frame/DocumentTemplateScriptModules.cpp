// The definition's script modules in the script editor: the chosen module to edit, the other one and every other
// script of the definition beside it to read.

#include "EngineRules.h"
#include "EngineScripts.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/ScriptEditor.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "Tools/SelectionUndo.h"

using namespace FormsController;

namespace {

const char* const ScriptModulesSource = "TemplateEditor\\Frame\\DocumentTemplateFrame";

std::unique_ptr<CCommonScriptHolder> ScriptModuleHolder(IScriptUnits* units, bool rules, bool readOnly) {
  Qel::CPtr<IScriptUnit> unit = units->FindByName(rules ? RulesScriptModuleName : ExportScriptModuleName);
  if (!unit) Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  return std::make_unique<CScriptUnitHolder>(
      unit.Get(), Qel::GetMessageText(rules ? "MSG_RUL_RULE_SCRIPT_MODULE" : "MSG_RUL_EXPORT_SCRIPT_MODULE"),
      rules ? SC_RulesModule : SC_ExportModule, readOnly);
}

}  // namespace

void CDocumentTemplateFrame::MakeScriptModuleHolders(IDocumentTemplate* definition, bool rulesFirst,
                                                     CScriptHolders& holders) {
  if (!definition) Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  // The engine's script services must be there before any script is shown.
  if (!Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport"))
    Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  auto* host = dynamic_cast<IScriptHost*>(definition);
  if (!host) Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  Qel::CPtr<IScriptUnits> units = host->GetScriptUnits();
  if (!units) Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  holders.push_back(ScriptModuleHolder(units.Get(), rulesFirst, false));
  holders.push_back(ScriptModuleHolder(units.Get(), !rulesFirst, true));
  // A definition's export profiles are file exports only, which carry no script: there are none to list here.
  CScriptHolders others;
  AddDefinitionScriptHolders(definition, nullptr, others);
  for (auto& holder : others) holders.push_back(std::move(holder));
}

void CDocumentTemplateFrame::EditScriptModule(Wex::UINT id) {
  if (id != ID_RULES_SCRIPT_MODULE && id != ID_EXPORT_SCRIPT_MODULE)
    Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  if (!m_definition || IsTesting()) Qel::GenerateInternalError(ScriptModulesSource, __LINE__);
  CScriptHolders holders;
  MakeScriptModuleHolders(m_definition.Get(), id == ID_RULES_SCRIPT_MODULE, holders);
  // The module's text and language are written as the editor saves; all of it is one step to undo.
  CUndoGroup group(m_undoStack.Get());
  CScriptEditor editor(holders);
  editor.DoModal(GetSafeHwnd());
}
