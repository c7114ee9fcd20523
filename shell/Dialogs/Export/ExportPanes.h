#pragma once
// The panes of the export settings dialog: one per export type, each editing options of its type in place. The
// dialog finds a type's pane in a registry, so that the panes of every kind of export plug in where they are
// built; the data-file and image-file panes are there from the start.

#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineScripts.h"
#include "Views/ContainerDialog.h"

#include <functional>
#include <memory>

// The context the dialog is opened in (TExportSettingsMode).
enum TExportSettingsMode {
  ESM_DefinitionProfile = 0,      // one profile of a document definition
  ESM_TypeSettings = 1,           // the export settings of the project or of a batch type, with a choice of type
  ESM_BatchExport = 2,            // the export of a batch from an explorer (also the quick export's Settings)
  ESM_UnrecognizedDocuments = 3,  // the export of unrecognised documents (project and batch-type settings)
};

// What a pane is given besides its options.
struct CExportPaneContext {
  FormsController::IDocumentTemplate* definition = nullptr;  // the profile's definition; null outside mode 0
  FormsController::IScriptUnit* scriptUnit = nullptr;        // the dialog's copy of the definition's export unit
  int mode = ESM_DefinitionProfile;
};

// A pane edits the options it was made with, in place, in the window library's passes: SaveData writes them. It
// is a container (a nested pane may sit in it), made from its own template as a child of the dialog.
class CExportOptionsPane : public CContainerDialog {
public:
  CExportOptionsPane(const Qel::CUnicodeString& templateKey, FormsController::IExportOptions* options,
                     const CExportPaneContext& context);
  ~CExportOptionsPane() override;

  // Creates the pane's window as a child widget of the parent and loads its controls.
  Wex::HWND CreateChild(Wex::HWND parent);
  // What the dialog's OK takes (it keeps a duplicate).
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }
  const CExportPaneContext& GetContext() const { return m_context; }
  int GetMode() const { return m_context.mode; }
  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }

private:
  Qel::CPtr<FormsController::IExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IScriptUnit> m_scriptUnit;
  CExportPaneContext m_context;
};

// Makes the pane object over the options (no window yet).
using TExportPaneFactory = std::function<std::unique_ptr<CExportOptionsPane>(FormsController::IExportOptions& options,
                                                                             const CExportPaneContext& context)>;
// Fresh options of the type, for a dialog whose working copy is of another type.
using TExportFreshOptions =
    std::function<Qel::CPtr<FormsController::IExportOptions>(const CExportPaneContext& context)>;

// type: TExportType. Registering a type again replaces its pane; without fresh, the type's program defaults.
void RegisterExportOptionsPane(int type, TExportPaneFactory factory, TExportFreshOptions fresh = {});
bool HasExportOptionsPane(int type);
// The type's pane over the options; a type without a registered pane gets a pane that says so and keeps the
// options as they came.
std::unique_ptr<CExportOptionsPane> MakeExportOptionsPane(int type, FormsController::IExportOptions& options,
                                                          const CExportPaneContext& context);
Qel::CPtr<FormsController::IExportOptions> MakeFreshExportOptions(int type, const CExportPaneContext& context);
// Whether a mode may show the type (mode 0 every type; 1 image file, data file, database; 2 data file,
// database, web service, image file; 3 data file, image file).
bool IsExportTypeShownInMode(int type, int mode);

// Shared by the file panes: which documents a profile exports, as two check boxes of which one stays checked.
void ExchangeExportedDocuments(Wex::CDataExchange& dx, Wex::UINT correctId, Wex::UINT erroneousId,
                               FormsController::IExportOptions& options);
void KeepOneDocumentKindChecked(Wex::CDialog& dialog, Wex::UINT clicked, Wex::UINT other);
