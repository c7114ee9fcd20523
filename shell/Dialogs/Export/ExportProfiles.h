#pragma once
// A definition's export profiles as the program shows and names them, and the dialogs that make and change one:
// the export settings dialog (one profile's settings) and the export settings wizard (a new profile). Profiles
// of the file kinds (data file, image files) are the ones the export can run; the other kinds are neither offered
// nor edited here.

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportPanes.h"
#include "Dialogs/Export/FileExportPane.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineScripts.h"
#include "Views/NestedDialog.h"
#include "WexDialog.h"

#include <memory>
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
// Whether saving the edited profiles would change the definition's stored ones (their number, order or any setting).
bool ExportProfilesChanged(FormsController::IExportProfiles& stored, const CExportProfileArray& profiles);
// Asked before edited profiles are saved: whether to keep profiles none of which is critical. Nothing is asked when
// the profiles are those stored (settings saved as they were, as the sample's are): the user changed nothing to
// judge. True: save.
bool ConfirmProfilesWithoutCritical(FormsController::IExportProfiles& stored, const CExportProfileArray& profiles,
                                    Wex::HWND parent);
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

class CExportSettingsDialog;

// The type band of the export settings dialog (the project's and a batch type's settings): another type, once
// confirmed, shows that type's pane over fresh options; what the old pane held is dropped.
class CSelectExportTypeNestedDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPE = 1660 };
  CSelectExportTypeNestedDialog(CExportSettingsDialog& owner, int type, int mode);
  Wex::HWND CreateChild(Wex::HWND parent);
  bool OnInitDialog() override;
  void OnTypeChanged();
  int GetType() const { return m_type; }

private:
  CExportSettingsDialog& m_owner;
  int m_type;
  int m_mode;
};

// One export's settings: a frame around the pane of the export's type (ExportPanes.h). Works on a copy of the
// options it is given (fresh data-file defaults when none); after OK GetOptions holds the result, Cancel leaves
// the caller's options as they were. Modes: TExportSettingsMode.
class CExportSettingsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PANE = 2224,
    IDC_BAND = 2251,
    IDC_SAVE_AS_DEFINITION_SETTINGS = 100,
    // The file panes' controls, which a test or a caller reaches through the dialog.
    IDC_LAYOUT = CFileExportOptionsDialog::IDC_LAYOUT,
    IDC_DATA_FORMAT = CFileExportOptionsDialog::IDC_DATA_FORMAT,
    IDC_EXPORT_IMAGES = CFileExportOptionsDialog::IDC_EXPORT_IMAGES,
    IDC_IMAGE_FORMAT = CFileExportOptionsDialog::IDC_IMAGE_FORMAT,
    IDC_IMAGE_OPTIONS = CFileExportOptionsDialog::IDC_IMAGE_OPTIONS,
    IDC_REDACTION = CFileExportOptionsDialog::IDC_REDACTION,
    IDC_REDACTION_TEXT = CFileExportOptionsDialog::IDC_REDACTION_TEXT,
    IDC_FORMAT_SETTINGS = CFileExportOptionsDialog::IDC_FORMAT_SETTINGS,
    IDC_CORRECT_DOCUMENTS = CFileExportOptionsDialog::IDC_CORRECT_DOCUMENTS,
    IDC_ERRONEOUS_DOCUMENTS = CFileExportOptionsDialog::IDC_ERRONEOUS_DOCUMENTS,
  };
  // definitionSource: the project's definitions, into which "Save as Definition Settings" copies the settings
  // (shown on the administrator and set-up stations only); null: no such button.
  CExportSettingsDialog(Wex::HWND parent, FormsController::IExportOptions* options,
                        FormsController::IScriptUnit* scriptUnit, FormsController::IDocumentTemplate* definition,
                        int mode, FormsController::IDocumentTemplatesDB* definitionSource = nullptr);
  ~CExportSettingsDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }
  Qel::CPtr<FormsController::IScriptUnit> GetScriptUnit() const { return m_scriptUnit; }
  int GetMode() const { return m_mode; }
  int GetShownType() const { return m_shownType; }
  CExportOptionsPane* GetPane() const { return m_pane.get(); }
  CSelectExportTypeNestedDialog* GetTypeBand() const { return m_band.get(); }
  // The file pane's layout child dialog and its layout list (null / false when the pane is not a file pane).
  ExportSettings::CFileLayoutDialog* GetLayoutDialog() const;
  bool ChangeLayout(int kind);

  // Places the type's pane: over the working copy when it is of the type, else over fresh options of the type.
  void ShowTypePane(int type);

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  // The pane's checks (the dialog has no values of its own).
  bool ValidateData() override;
  void OnOK() override;
  // The pane saves, the settings are named uniquely among the chosen definition's profiles and added to them.
  void OnSaveAsDefinitionSettings();
  // Commands of the pane's controls sent to the dialog reach the pane.
  bool OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) override;

private:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  // What the pane writes of the options it shows as they were loaded: OK with nothing changed since gives back the
  // options as they came, byte for byte (a pane's reading of them is not a change of the user's).
  QString SavedText() const;

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  Qel::CPtr<FormsController::IExportOptions> m_given;
  QString m_shownText;
  Qel::CPtr<FormsController::IScriptUnit> m_scriptUnit;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitionSource;
  int m_mode;
  int m_shownType = -1;
  std::unique_ptr<CExportOptionsPane> m_pane;
  std::unique_ptr<CSelectExportTypeNestedDialog> m_band;
};

namespace ExportSettings {
// "Save as Definition Settings" names the copy by the type's list word, then with " 2", " 3" ... until no profile
// of the definition bears it (compared exactly).
Qel::CUnicodeString MakeUniqueDestinationProfileName(const CExportProfileArray& profiles, int type);
}  // namespace ExportSettings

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
