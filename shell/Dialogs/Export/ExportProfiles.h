#pragma once
// A definition's export profiles as the program shows and names them, and the dialogs that make and change one:
// the export settings dialog (one profile's settings) and the export settings wizard (a new profile). Profiles
// of the file kinds (data file, image files) are the ones the export can run; the other kinds are neither offered
// nor edited here.

#include "Dialogs/Export/ExportDefaults.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineScripts.h"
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

// One profile's settings. Works on a copy; after OK GetOptions holds the result.
class CExportSettingsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FOLDER = 1500,
    IDC_BROWSE = 1501,
    IDC_FILE_NAME = 1502,
    IDC_DATA_FORMAT = 1503,
    IDC_EXISTING_FILE = 1504,
    IDC_EXPORT_IMAGES = 1505,
    IDC_IMAGE_FORMAT = 1506,
    IDC_IMAGE_OPTIONS = 1507,
    IDC_REDACTION = 1508,
    IDC_REDACTION_TEXT = 1509,
    IDC_NAMING = 1510,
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

  void OnImageOptions();
  void OnRedaction();
  // The file naming dialog over the name typed so far; after OK the edit shows its template and the profile keeps
  // its index fields and the view it was left in.
  void OnNaming();
  // The data format dialog over the format chosen so far: encoding, separator, XML flags and the field mapping.
  void OnFormatSettings();

private:
  void OnBrowse();
  void OnDocumentsClicked();
  // The format row chosen in the list, written into the image options.
  void ApplyImageFormatRow();
  void ShowRedaction();

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  Qel::CPtr<FormsController::IFileExportOptions> m_file;
  Qel::CPtr<FormsController::IScriptUnit> m_scriptUnit;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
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
