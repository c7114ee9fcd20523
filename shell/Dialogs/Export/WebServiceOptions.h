#pragma once
// The web-service export's settings: the options pane of the export settings dialog, its advanced connection
// dialog, and the part both the pane and the wizard's library page share (server, library, folder, content type,
// field mapping). Calls to the service run off the interface thread with the window busy (ServiceCall).

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "WebService.h"
#include "Views/NestedDialog.h"
#include "WexDialog.h"

#include <functional>
#include <memory>

namespace ExportSettings {

// Runs a call to the service on a thread of its own under a wait cursor, the window disabled meanwhile while the
// interface keeps painting; what the call raised is raised here. The connection's own timeouts end a stalled call.
void ServiceCall(Wex::HWND window, const std::function<void()>& call);

// The keyring key of the options' password: the service's server (scheme, host, port) and the user it was entered
// for. Empty without a user or a server address.
QString ServiceCredentialKey(const FormsController::ISharePointExportOptions& options);
// The password the keyring keeps for the options' server and user; empty without a user, an entry or a keyring
// (the user is asked again in the advanced settings). A key the options name is not read unless it is that one:
// a project cannot hand another entry of the keyring (the station's server login, another service's password) to
// the host it names.
QString ReadServicePassword(const FormsController::ISharePointExportOptions& options);
// Keeps the password in the keyring under the key of the options' server and user (ServiceCredentialKey), which the
// options note; an empty one removes the entry. The options never hold it.
void StoreServicePassword(FormsController::ISharePointExportOptions& options, const QString& password);

// The settings of the options with the password from the keyring: what an export connects with.
Export::CWebServiceSettings ServiceSettingsWithPassword(const FormsController::ISharePointExportOptions& options);

// Runs the export of the documents through the options' service with the window busy; marks as the exporter does.
// Answers the documents uploaded; raises the exporter's failure.
int RunWebServiceExport(Wex::HWND window, FormsController::ISharePointExportOptions& options,
                        FormsController::IBatch& batch,
                        const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

// Server, library, folder, content type and field mapping on a dialog that has the controls below: the options
// pane and the wizard's library page both work through it.
class CWebServiceTarget {
public:
  enum : Wex::UINT {
    IDC_SERVER_URL = 1114,
    IDC_CONNECT = 2073,
    IDC_STATUS = 2075,
    IDC_ADVANCED = 1974,
    IDC_LIBRARY = 2071,
    IDC_LIBRARY_LABEL = 2077,
    IDC_CONTENT_TYPE = 2044,
    IDC_CONTENT_TYPE_LABEL = 2079,
    IDC_FOLDER = 2056,
    IDC_FOLDER_LABEL = 2078,
    IDC_BROWSE = 1451,
    IDC_MAPPING = 1977
  };
  CWebServiceTarget(Wex::CDialog& host, FormsController::ISharePointExportOptions* options,
                    FormsController::IDocumentTemplate* definition);
  ~CWebServiceTarget();

  // Reads the working record from the options (construction step and the load pass).
  void ReadRecord();
  void Exchange(Wex::CDataExchange& dx);
  void UpdateUI();
  void Connect();
  void OnConnect();
  void OnAdvanced();
  void OnLibraryChanged();
  void BrowseFolder();
  void OnFieldsMapping();
  // Enter in the address edit: connects; answers whether it was there.
  bool ConnectOnEnter();

  bool IsConnected() const { return m_connected; }
  const Export::CWebServiceSettings& Settings() const { return m_settings; }
  Export::CWebServiceConnection& Connection() { return m_connection; }
  QString Folder() const { return m_folder; }
  const Export::CWebLibrary* SelectedLibrary() const;
  const Export::CWebContentType* SelectedContentType() const;
  bool HasContentTypeList() const { return m_hasTypeList; }

private:
  void FillContentTypes(const QString& libraryId);
  void SelectStoredContentType();
  void MarkDisconnected() { m_connected = false; }

  Wex::CDialog& m_host;
  Qel::CPtr<FormsController::ISharePointExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Export::CWebServiceConnection m_connection;
  Export::CWebServiceSettings m_settings;
  QString m_libraryId;
  QString m_libraryUrl;
  QString m_folder;
  bool m_hasLibraries = false;
  std::vector<Export::CWebLibrary> m_libraries;
  bool m_hasTypeList = false;  // the content type collection is not null
  std::vector<Export::CWebContentType> m_types;
  bool m_connected = false;
  bool m_hasContentTypes = false;
};

}  // namespace ExportSettings

// User name, password, proxy and the extra certificate file of a web-service connection, edited on a copy.
class CSharePointAdvancedDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_USE_CREDENTIALS = 1983,
    IDC_CURRENT_USER = 1989,
    IDC_USER = 1071,
    IDC_PASSWORD = 1985,
    IDC_USER_LABEL = 1996,
    IDC_PASSWORD_LABEL = 1997,
    IDC_USE_PROXY = 1986,
    IDC_PROXY_HOST = 1987,
    IDC_PROXY_PORT = 1988,
    IDC_PROXY_HOST_LABEL = 1998,
    IDC_PROXY_PORT_LABEL = 1999,
    IDC_CERTIFICATE = 2391,
    IDC_CERTIFICATE_BROWSE = 2392,
    IDC_CERTIFICATE_SCOPE = 2393
  };
  CSharePointAdvancedDialog(const Export::CWebServiceSettings& settings, Wex::HWND parent);
  ~CSharePointAdvancedDialog() override;
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  const Export::CWebServiceSettings& GetSettings() const { return m_settings; }
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;
  void OnBrowseCertificate();
  // What the dialog says of the certificate file's trust: for the server of the address only (host and port).
  static Qel::CUnicodeString CertificateScopeText(const QString& certificateFile, const QString& serverUrl);

private:
  Wex::HWND m_parent;
  Export::CWebServiceSettings m_settings;
  int m_useCredentials = 0;
  bool m_useProxy = false;
};

// The options pane of the web-service export type, a child window of the export settings dialog's type area.
// Edits the options given; Apply validates and saves (false when a check refused, its message shown).
class CSharePointExportOptionsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_CORRECT_DOCUMENTS = 2214,
    IDC_ERRONEOUS_DOCUMENTS = 2215,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
    IDC_FILE_NAMING = 2220,
    IDC_IMAGE_FORMAT = 2218
  };
  CSharePointExportOptionsDialog(Wex::HWND parent, FormsController::ISharePointExportOptions* options,
                                 FormsController::IDocumentTemplate* definition);
  ~CSharePointExportOptionsDialog() override;

  bool Apply() { return ValidateData() && SaveData(); }
  ExportSettings::CWebServiceTarget& Target() { return *m_target; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;
  virtual void BrowseFolder() { m_target->BrowseFolder(); }
  virtual void OnLibraryChanged() { m_target->OnLibraryChanged(); }

  void OnFieldsMapping() { m_target->OnFieldsMapping(); }
  void OnAdvanced() { m_target->OnAdvanced(); }
  void OnConnect() { m_target->OnConnect(); }
  void OnFileNaming();
  void OnImageFormat();
  void OnRedactionFields();
  void OnCorrectClicked();
  void OnErroneousClicked();

private:
  Qel::CPtr<FormsController::ISharePointExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::CExportTarget> m_exportTarget;
  std::unique_ptr<ExportSettings::CWebServiceTarget> m_target;
};

// What a web-service profile does, as the export pages show the selected profile.
class CDocumentTemplateExportToSharePointDialog : public CNestedDialog {
public:
  explicit CDocumentTemplateExportToSharePointDialog(FormsController::ISharePointExportOptions* options);
  bool OnInitDialog() override;

private:
  Qel::CPtr<FormsController::ISharePointExportOptions> m_options;
};
