#pragma once
// The export script of a definition's profile: its language and text (shown only), edited in the script editor
// together with the definition's export module (the rules module and the rule scripts beside them, read only).
// Saving checks the script; one that fails the check, or one in a language the engine does not run, is refused
// with the check's messages. The pane sits in the export settings dialog (mode 0); the wizard's script page uses
// the same part.

#include "EngineDefinitions.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "WexDialog.h"

// A copy of one of a definition's script modules: "Export" for an export page to edit (the module itself writes
// into the definition at once, and a page writes nothing before Apply), "Rules" shown beside it read only.
Qel::CPtr<FormsController::IScriptUnit> CopyOfExportScript(FormsController::IScriptUnit& unit);

namespace ExportSettings {

// Controls 1627/1628 (language), 2221 (the text) and 1629 (edit) of the pane and the page.
class CScriptExportPart {
public:
  enum : Wex::UINT { IDC_JSCRIPT = 1627, IDC_VBSCRIPT = 1628, IDC_TEXT = 2221, IDC_EDIT = 1629 };
  // A script without a language starts as "JScript". The definition is required; the unit (the host's copy of
  // the definition's "Export" module) is needed only to open the editor.
  CScriptExportPart(Wex::CDialog& owner, FormsController::IScriptExportOptions* options,
                    FormsController::IScriptUnit* exportUnit, FormsController::IDocumentTemplate* definition);

  void Exchange(Wex::CDataExchange& dx);
  void OnLanguageChanged();
  void OnEdit();
  // The working copy of the script (its language and text), written into the options on every save.
  FormsController::IScript& Script() const { return *m_script; }

private:
  void Show();
  void StoreLanguage();

  Wex::CDialog& m_owner;
  Qel::CPtr<FormsController::IScriptExportOptions> m_options;
  Qel::CPtr<FormsController::IScriptUnit> m_unit;
  FormsController::IDocumentTemplate* m_definition;
  Qel::CPtr<FormsController::IScript> m_script;
};

// The paths of the definition's nodes for completion: each section, then its nodes depth first, "\" between.
QStringList CollectDefinitionFieldPaths(FormsController::IDocumentTemplate* definition);

}  // namespace ExportSettings

// The script pane (TExportType 2, mode 0 only).
class CScriptExportOptionsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_CORRECT = 2214, IDC_ERRONEOUS = 2215 };
  CScriptExportOptionsDialog(FormsController::IScriptExportOptions* options,
                             FormsController::IDocumentTemplate* definition, FormsController::IScriptUnit* exportUnit);
  ~CScriptExportOptionsDialog() override;
  // Creates the pane from its template as a child window of the parent (the export settings dialog's place).
  Wex::HWND Create(Wex::HWND parent);

  void DoDataExchange(Wex::CDataExchange& dx) override;
  ExportSettings::CScriptExportPart& Part() { return m_part; }

private:
  void OnLanguage() { m_part.OnLanguageChanged(); }
  void OnEdit() { m_part.OnEdit(); }
  void OnCorrect();
  void OnErroneous();

  Qel::CPtr<FormsController::IScriptExportOptions> m_options;
  ExportSettings::CScriptExportPart m_part;
};
