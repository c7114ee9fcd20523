#pragma once
// A definition's export profiles as the program shows and names them, and the dialogs that make and change one:
// the export settings dialog (one profile's settings) and the export settings wizard (a new profile). Profiles
// of the file kinds (data file, image files) are the ones the export can run; the other kinds are neither offered
// nor edited here.

#include "Dialogs/Export/ExportDefaults.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineScripts.h"
#include "ExportTarget.h"
#include "Views/ContainerDialog.h"
#include "Views/NestedDialog.h"
#include "WexDialog.h"

#include <vector>

namespace ExportSettings {

using CExportProfileArray = std::vector<Qel::CPtr<FormsController::IExportOptions>>;

// The type's word in lists of profiles (MSG_SH_EXPORT_DESTINATION_TYPE_*), and its caption (MSG_SH_EXPORT_TO_*).
Qel::CUnicodeString GetExportDestinationTypeName(int type);
Qel::CUnicodeString GetExportTypeCaption(int type);
// The name a list shows: an unnamed profile is the primary one.
Qel::CUnicodeString GetExportProfileDisplayName(const FormsController::IExportOptions& options);
// A profile decides whether documents count as exported when it is critical, enabled and takes correct documents.
bool IsCountedCritical(const FormsController::IExportOptions& options);
bool HasCriticalExportProfile(const CExportProfileArray& profiles);
// The first profile bearing the name (an unnamed one bears the primary profile's name), -1 when none.
int FindExportProfileByName(const CExportProfileArray& profiles, const Qel::CUnicodeString& name);
bool IsExportProfileNameUsed(const CExportProfileArray& profiles, const Qel::CUnicodeString& name);
// The caption of the type, then the caption with " 2", " 3" ... until no profile bears it.
Qel::CUnicodeString MakeUniqueExportProfileName(int type, const CExportProfileArray& profiles);
// What a rename of the profile at index to typed gives: the trimmed text, or while another profile bears that the
// text as typed followed by " 2", " 3" ...; empty when the trimmed text is empty (the name stays).
Qel::CUnicodeString RenamedExportProfileName(const CExportProfileArray& profiles, int index,
                                             const Qel::CUnicodeString& typed);

}  // namespace ExportSettings

namespace ExportSettings {
class CFileLayoutDialog;
}

// One profile's settings. Works on a copy; after OK GetOptions holds the result. The file layout's own settings
// are edited in the layout's child dialog under the layout list.
class CExportSettingsDialog : public CContainerDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_DATA_FORMAT = 1503,
    IDC_LAYOUT = 2314,
    IDC_LAYOUT_PLACEHOLDER = 2315,
    IDC_EXPORT_IMAGES = 1505,
    IDC_IMAGE_FORMAT = 1506,
    IDC_IMAGE_OPTIONS = 1507,
    IDC_REDACTION = 1508,
    IDC_REDACTION_TEXT = 1509,
    IDC_FORMAT_SETTINGS = 2219,
    IDC_CORRECT_DOCUMENTS = 2214,
    IDC_ERRONEOUS_DOCUMENTS = 2215,
  };
  // Mode 0, a profile of a definition, is the one there is. The script unit goes with script profiles, which are
  // not offered; it is kept so that the caller's unit comes back unchanged.
  CExportSettingsDialog(Wex::HWND parent, FormsController::IExportOptions* options,
                        FormsController::IScriptUnit* scriptUnit, FormsController::IDocumentTemplate* definition,
                        int mode);
  ~CExportSettingsDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }
  Qel::CPtr<FormsController::IScriptUnit> GetScriptUnit() const { return m_scriptUnit; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  // The layout's child dialog first: a refusal there keeps the dialog open and writes nothing.
  bool ValidateData() override;

  void OnImageOptions();
  void OnRedaction();
  // The layout's child dialog, of the kind the layout list shows.
  ExportSettings::CFileLayoutDialog* GetLayoutDialog() const;
  // As a user's pick in the layout list: any change but one from a fixed layout to the template layout asks first
  // and starts the new layout from its defaults; to the template layout the old layout's settings are saved and
  // the template layout shows what they name. False: the layout stayed.
  bool ChangeLayout(int kind);
  // The data format dialog over the format chosen so far: encoding, separator, XML flags and the field mapping.
  void OnFormatSettings();

private:
  void OnLayoutChanged();
  // Replaces the layout's child dialog; without defaults the present one is saved first (false when it refuses).
  bool SetLayout(int kind, bool useDefaults);
  void RefreshFormatInformation();
  void OnDocumentsClicked();
  // The format row chosen in the list, written into the image options.
  void ApplyImageFormatRow();
  void ShowRedaction();

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  Qel::CPtr<FormsController::IFileExportOptions> m_file;
  Qel::CPtr<FormsController::IScriptUnit> m_scriptUnit;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  // The layout being edited, shared with the template layout's dialog (its naming views).
  Qel::CPtr<FormsController::CExportTarget> m_target;
  int m_mode = 0;
  int m_type = 0;
};

// The read-only summaries the export page shows beside its list.
class CNoSelectionExportDialog : public CNestedDialog {
public:
  CNoSelectionExportDialog() : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_NOT_SELECTED") {}
};

class CDocumentTemplateExportToFileDialog : public CNestedDialog {
public:
  explicit CDocumentTemplateExportToFileDialog(FormsController::IFileExportOptions* options);
  bool OnInitDialog() override;

private:
  Qel::CPtr<FormsController::IFileExportOptions> m_options;
};
