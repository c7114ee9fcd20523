/*
 * Keeps one map for the whole program from an export type's number to the functions that make its
 * pane and its fresh options. A request for a pane tries the map first, then the built-in file
 * panes, and last a pane that says the type is not available. A pane is made in two steps: the
 * object over the caller's options, then its window through CreateChild. The last two functions
 * are shared by panes that let the user choose which documents are exported.
 */
#include "Dialogs/Export/ExportPanes.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/FileExportPane.h"
#include "Dialogs/Export/ImageFilePane.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Views/NestedDialog.h"

#include <map>

using namespace FormsController;

namespace ExportPaneRegistry {

struct CRegistered {
  TExportPaneFactory factory;
  TExportFreshOptions fresh;
};

// The map is built on the first call, so a registration that runs while another source file's
// statics are being initialised still finds it ready.
std::map<int, CRegistered>& Panes() {
  static std::map<int, CRegistered> panes;
  return panes;
}

// The panes of the file types, which the program always has; a registration of the type replaces them.
std::unique_ptr<CExportOptionsPane> BuiltInPane(int type, IExportOptions& options, const CExportPaneContext& context) {
  // Data-file and image-file options share this interface, so the cast only proves that they are
  // file options; the type number picks the pane.
  auto* file = dynamic_cast<IFileExportOptions*>(&options);
  if (!file) Qel::GenerateInternalError();
  if (type == ExportSettings::ET_DataFile) return std::make_unique<CFileExportOptionsDialog>(file, context);
  if (type == ExportSettings::ET_ImageFile) return std::make_unique<CImageFileExportOptionsDialog>(file, context);
  Qel::GenerateInternalError();
}

// Shown for a type whose pane this program was built without: it says so and leaves the options as they came.
class CUnavailableExportPane : public CExportOptionsPane {
public:
  CUnavailableExportPane(int type, IExportOptions& options, const CExportPaneContext& context)
      : CExportOptionsPane("IDD_SH_EXPORT_PANE_NOT_AVAILABLE", &options, context), m_type(type) {}
  bool OnInitDialog() override {
    SetDlgItemText(
        1001, Qel::CMessage("MSG_SH_EXPORT_PANE_NOT_AVAILABLE", ExportSettings::GetExportDestinationTypeName(m_type)));
    return CExportOptionsPane::OnInitDialog();
  }

private:
  int m_type;
};

}  // namespace ExportPaneRegistry

using namespace ExportPaneRegistry;

CExportOptionsPane::CExportOptionsPane(const Qel::CUnicodeString& templateKey, IExportOptions* options,
                                       const CExportPaneContext& context)
    : CContainerDialog(templateKey),
      m_options(options),
      m_definition(context.definition),
      m_scriptUnit(context.scriptUnit),
      m_context(context) {
  // The pane edits the options in place and has no default to fall back on, so null is refused
  // here.
  if (!options) Qel::GenerateInternalError();
}

CExportOptionsPane::~CExportOptionsPane() = default;

Wex::HWND CExportOptionsPane::CreateChild(Wex::HWND parent) {
  CreateChildDialog(*this, parent);
  // In Qt isWindow() is true for a top-level widget. The check makes sure the pane really became a
  // child that the dialog can put in its layout.
  if (!IsWindow() || GetSafeHwnd()->isWindow()) Qel::GenerateInternalError();
  return GetSafeHwnd();
}

void RegisterExportOptionsPane(int type, TExportPaneFactory factory, TExportFreshOptions fresh) {
  // The factory is required but fresh may be empty: MakeFreshExportOptions then uses the program's
  // defaults, or raises an error for the script type.
  if (type < ExportSettings::ET_DataFile || type > ExportSettings::ET_ImageFile || !factory)
    Qel::GenerateInternalError();
  Panes()[type] = {std::move(factory), std::move(fresh)};
}

bool HasExportOptionsPane(int type) {
  return type == ExportSettings::ET_DataFile || type == ExportSettings::ET_ImageFile || Panes().count(type) != 0;
}

std::unique_ptr<CExportOptionsPane> MakeExportOptionsPane(int type, IExportOptions& options,
                                                          const CExportPaneContext& context) {
  const auto it = Panes().find(type);
  // A registered pane is looked up before the built-in ones, which is what lets a registration
  // replace them. A factory that returns null is an internal error, not a reason to try the next
  // choice.
  if (it != Panes().end()) {
    std::unique_ptr<CExportOptionsPane> pane = it->second.factory(options, context);
    if (!pane) Qel::GenerateInternalError();
    return pane;
  }
  if (type == ExportSettings::ET_DataFile || type == ExportSettings::ET_ImageFile)
    return BuiltInPane(type, options, context);
  return std::make_unique<CUnavailableExportPane>(type, options, context);
}

Qel::CPtr<IExportOptions> MakeFreshExportOptions(int type, const CExportPaneContext& context) {
  const auto it = Panes().find(type);
  if (it != Panes().end() && it->second.fresh) {
    Qel::CPtr<IExportOptions> fresh = it->second.fresh(context);
    if (!fresh) Qel::GenerateInternalError();
    return fresh;
  }
  // Script options belong to a definition's script module: only their pane's registration makes them.
  if (type == ExportSettings::ET_Script)
    Qel::ThrowError(
        Qel::CError("MSG_SH_EXPORT_PANE_NOT_AVAILABLE", {ExportSettings::GetExportDestinationTypeName(type)}));
  return ExportSettings::CreateDefaultExportOptionsOfType(type);
}

bool IsExportTypeShownInMode(int type, int mode) {
  using namespace ExportSettings;
  switch (mode) {
  case ESM_DefinitionProfile:
    // The range test relies on the type numbers running without a gap from ET_DataFile (0) to
    // ET_ImageFile (4).
    return type >= ET_DataFile && type <= ET_ImageFile;
  case ESM_TypeSettings:
    return type == ET_ImageFile || type == ET_DataFile || type == ET_Database;
  case ESM_BatchExport:
    return type == ET_DataFile || type == ET_Database || type == ET_WebService || type == ET_ImageFile;
  case ESM_UnrecognizedDocuments:
    return type == ET_DataFile || type == ET_ImageFile;
  }
  return false;
}

void ExchangeExportedDocuments(Wex::CDataExchange& dx, Wex::UINT correctId, Wex::UINT erroneousId,
                               IExportOptions& options) {
  // Stored values: 0 is correct documents, 1 erroneous, 2 both. A stored 2 ticks both boxes;
  // clearing the first then saves 1.
  const int allowed = options.GetAllowedDocuments();
  bool correct = allowed == 0 || allowed == 2, erroneous = allowed == 1 || allowed == 2;
  dx.Check(correctId, correct);
  dx.Check(erroneousId, erroneous);
  // Erroneous is tested first, so two clear boxes would be stored as 0, the same as correct
  // documents alone.
  if (dx.IsSaving()) options.SetAllowedDocuments(!erroneous ? 0 : correct ? 2 : 1);
}

void KeepOneDocumentKindChecked(Wex::CDialog& dialog, Wex::UINT clicked, Wex::UINT other) {
  // For the click handler of either box: if clearing the clicked box left none ticked, the other
  // one is ticked in its place.
  if (!dialog.IsDlgButtonChecked(clicked) && !dialog.IsDlgButtonChecked(other)) dialog.CheckDlgButton(other, 1);
}
