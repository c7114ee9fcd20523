/*
 * Sets up an export of documents to a library on a web service and runs it. CWebServiceTarget
 * holds the server side of the options: it reads them, connects, fills the library and content
 * type lists and writes the choices back. The options pane passes its buttons, data exchange and
 * updates on to it. The calls to the service made here go through ServiceCall, which runs them on
 * another thread while the interface waits. The password is kept in the keyring under a key made
 * from server and user. A library, folder or mapping can be chosen only while connected; another
 * address or other advanced settings end the connection.
 */
#include "Dialogs/Export/WebServiceOptions.h"

#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/WebServiceBrowse.h"
#include "Dialogs/Export/WebServiceMapping.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Shared/Keyring.h"
#include "WexCommonDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <exception>

using namespace FormsController;

namespace ExportSettings {

// Runs the call on a thread of its own and returns only when it has ended, so callers may let the
// call write to their local variables by reference. The call must not touch widgets, since it does
// not run on the interface thread.
void ServiceCall(Wex::HWND window, const std::function<void()>& call) {
  std::exception_ptr failure;
  QEventLoop loop;
  QThread* thread = QThread::create([&] {
    try {
      call();
    } catch (...) {
      // An exception must not leave the thread's function, which would end the program. It is kept
      // here and thrown again on the caller's thread, so callers catch it as if they had made the
      // call directly.
      failure = std::current_exception();
    }
  });
  // The loop belongs to the interface thread, so the quit is queued. If the thread ends just
  // before the loop starts, the quit is still waiting and ends the loop at once.
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Remembered so that a window that was disabled before the call is not enabled by it afterwards.
  const bool enabled = window && window->isEnabled();
  // Nothing in the window can start a second call while this one runs; it keeps painting.
  if (enabled) window->setEnabled(false);
  thread->start();
  // A call that has already ended needs no loop. User input is held back while the loop runs, but
  // painting and timers go on.
  if (!thread->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The finished signal comes slightly before the thread has really ended, and deleting a running
  // QThread is fatal. The wait also makes what the call wrote visible here.
  thread->wait();
  delete thread;
  if (enabled) window->setEnabled(true);
  QApplication::restoreOverrideCursor();
  // Thrown last, after the window and the cursor are restored, so that a caller's error message
  // appears in a usable window.
  if (failure) std::rethrow_exception(failure);
}

// Builds the keyring key from scheme, user, host and port; it is empty when there is no user or no
// usable host. Scheme and host are lowercased so that their spelling does not matter, and the port
// is always written: an https address without one gives a key ending in :443, an http address one
// ending in :80.
QString ServiceCredentialKey(const ISharePointExportOptions& options) {
  const Export::CWebServiceSettings settings = Export::WebServiceSettings(options);
  const QUrl url(settings.serverUrl);
  if (settings.userName.isEmpty() || !url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  // The user is written encoded, so that no character of it makes another host or port of the key.
  return QStringLiteral("webservice:%1://%2@%3:%4")
      .arg(scheme, QString::fromLatin1(QUrl::toPercentEncoding(settings.userName)),
           url.host(QUrl::FullyEncoded).toLower())
      .arg(url.port(scheme == QLatin1String("http") ? 80 : 443));
}

// Returns an empty password when there is no key, no entry or no keyring. A profile whose server
// or user was changed without storing the password again no longer matches its key, so the old
// password is not sent to the new server.
QString ReadServicePassword(const ISharePointExportOptions& options) {
  const QString key = ServiceCredentialKey(options);
  // Only the entry made for this server and user: whatever else the options name is not read.
  if (key.isEmpty() || ConnectionOptions(options).GetCredentialKey().Q() != key) return {};
  try {
    const auto password = CKeyring::ReadPassword(Qel::CUnicodeString(key));
    return password ? password->Q() : QString();
  } catch (const Qel::CException&) {
    // No keyring: the password is typed again in the advanced settings.
    return {};
  }
}

// The key is derived from the options, so their server and user must be set before this is called.
// An empty password deletes the keyring entry; without a server or user only the key in the
// options is cleared and the keyring is not touched.
void StoreServicePassword(ISharePointExportOptions& options, const QString& password) {
  const QString key = ServiceCredentialKey(options);
  if (key.isEmpty()) {
    ConnectionOptions(options).SetCredentialKey(Qel::CUnicodeString());
    return;
  }
  // Set before the keyring is written: if that write throws, the options already name the new key
  // and the caller decides what to tell the user.
  ConnectionOptions(options).SetCredentialKey(Qel::CUnicodeString(key));
  if (password.isEmpty())
    CKeyring::DeletePassword(Qel::CUnicodeString(key));
  else
    CKeyring::WritePassword(Qel::CUnicodeString(key), Qel::CUnicodeString(password));
}

Export::CWebServiceSettings ServiceSettingsWithPassword(const ISharePointExportOptions& options) {
  Export::CWebServiceSettings settings = Export::WebServiceSettings(options);
  settings.password = ReadServicePassword(options);
  return settings;
}

// Returns the number the engine reports. The connection lives on this stack frame, which is enough
// because each service call is waited for before the engine goes on.
int RunWebServiceExport(Wex::HWND window, ISharePointExportOptions& options, IBatch& batch,
                        const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  Export::CWebServiceConnection connection;
  connection.SetSettings(ServiceSettingsWithPassword(options));
  int done = 0;
  // The engine stays on the interface thread; only the calls to the service run off it.
  done =
      Export::ExportDocumentsToWebService(options, connection, batch, documents, {},
                                          [window](const std::function<void()>& call) { ServiceCall(window, call); });
  return done;
}

namespace {

// A control that is missing or is not a combo box is an error in the dialog template, so it ends
// in an internal error and callers need no null test.
QComboBox* Combo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// Controls the dialog does not have are passed over.
void Enable(Wex::CDialog& dialog, std::initializer_list<Wex::UINT> ids, bool enabled) {
  for (Wex::UINT id : ids)
    if (Wex::HWND control = dialog.GetDlgItem(id)) control->setEnabled(enabled);
}

}  // namespace

CWebServiceTarget::CWebServiceTarget(Wex::CDialog& host, ISharePointExportOptions* options,
                                     IDocumentTemplate* definition)
    : m_host(host), m_options(options), m_definition(definition) {
  // The options are required. The definition may be null; the field mapping then stays disabled.
  if (!options) Qel::GenerateInternalError();
  ReadRecord();
  m_connection.SetSettings(m_settings);
}

CWebServiceTarget::~CWebServiceTarget() = default;

void CWebServiceTarget::ReadRecord() {
  m_settings = ServiceSettingsWithPassword(*m_options);
  // The address is kept as the options store it, because UpdateUI compares it character by
  // character with the text in the edit.
  m_settings.serverUrl = m_options->GetServerUrl().Q();
  m_libraryId = ConnectionOptions(*m_options).GetLibrary().Q();
  m_folder = m_options->GetFolder().Q();
}

// Each combo row carries its index in m_libraries, so the list and the vector must be changed
// together; an index out of range is an internal error. Returns null when no libraries are loaded
// or no row is chosen. The pointer goes into the vector and is lost at the next Connect.
const Export::CWebLibrary* CWebServiceTarget::SelectedLibrary() const {
  if (!m_hasLibraries) return nullptr;
  QComboBox* combo = Combo(m_host, IDC_LIBRARY);
  if (combo->currentIndex() < 0) return nullptr;
  const int index = combo->currentData().toInt();
  if (index < 0 || index >= int(m_libraries.size())) Qel::GenerateInternalError();
  return &m_libraries[size_t(index)];
}

// Works like SelectedLibrary on the content types. Null means either that there is no list or that
// nothing is chosen in it; m_hasTypeList tells the two apart.
const Export::CWebContentType* CWebServiceTarget::SelectedContentType() const {
  if (!m_hasTypeList) return nullptr;
  QComboBox* combo = Combo(m_host, IDC_CONTENT_TYPE);
  if (combo->currentIndex() < 0) return nullptr;
  const int index = combo->currentData().toInt();
  if (index < 0 || index >= int(m_types.size())) Qel::GenerateInternalError();
  return &m_types[size_t(index)];
}

// Reads the libraries with the current settings and selects the stored one. When the service
// fails, the library list stays empty, the user gets a message, and the closing UpdateUI shows the
// state as disconnected.
void CWebServiceTarget::Connect() {
  m_connection.SetSettings(m_settings);
  QComboBox* libraries = Combo(m_host, IDC_LIBRARY);
  {
    // Signals are blocked while the list is rebuilt, so that clearing and filling it are not taken
    // for a choice by the user, which would reset the folder.
    const QSignalBlocker quiet(libraries);
    libraries->clear();
  }
  m_hasLibraries = false;
  m_libraries.clear();
  try {
    std::vector<Export::CWebLibrary> read;
    bool hasTypes = false;
    // Both answers are read into locals and taken over only when both calls have succeeded, so a
    // failure in the second leaves no half-filled state.
    ServiceCall(m_host.GetSafeHwnd(), [&] {
      read = m_connection.GetLibraries();
      hasTypes = m_connection.HasContentTypes();
    });
    m_libraries = std::move(read);
    m_hasLibraries = true;
    m_hasContentTypes = hasTypes;
    const QSignalBlocker quiet(libraries);
    for (size_t i = 0; i < m_libraries.size(); ++i) libraries->addItem(m_libraries[i].title, int(i));
    // Qt selects the first row added to an empty combo box; this takes that back, so a library
    // counts as chosen only by the stored identifier or by the user.
    libraries->setCurrentIndex(-1);
    m_connected = true;
    // The stored library, by its exact identifier; none when the server no longer has it.
    for (int row = 0; row < libraries->count(); ++row)
      if (m_libraries[size_t(libraries->itemData(row).toInt())].id == m_libraryId) {
        libraries->setCurrentIndex(row);
        break;
      }
    if (const Export::CWebLibrary* library = SelectedLibrary()) {
      // Noted here because OnLibraryChanged does not run for this selection. The stored folder is
      // kept, and choosing the same library again later does not reset it.
      m_libraryUrl = library->url;
      FillContentTypes(library->id);
      if (m_hasTypeList) SelectStoredContentType();
    }
  } catch (const Qel::CException& error) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_SHAREPOINT_CAN_NOT_CONNECT_TO_SERVER", error.GetMessageText()),
                     Qel::MB_OK | Qel::MB_ICONWARNING, {}, m_host.GetSafeHwnd());
  }
  UpdateUI();
}

// Fills the list for one library. If the server has no content types or the call fails,
// m_hasTypeList stays false, and neither validation nor the mapping button then asks for a content
// type.
void CWebServiceTarget::FillContentTypes(const QString& libraryId) {
  QComboBox* combo = Combo(m_host, IDC_CONTENT_TYPE);
  const QSignalBlocker quiet(combo);
  combo->clear();
  m_types.clear();
  m_hasTypeList = false;
  if (!m_hasContentTypes) return;
  try {
    std::vector<Export::CWebContentType> read;
    ServiceCall(m_host.GetSafeHwnd(), [&] { read = m_connection.GetContentTypes(libraryId); });
    m_types = std::move(read);
    m_hasTypeList = true;
    for (size_t i = 0; i < m_types.size(); ++i) combo->addItem(m_types[i].name, int(i));
    combo->setCurrentIndex(-1);
  } catch (const Qel::CException& error) {
    error.Warning();
    m_types.clear();
    m_hasTypeList = false;
  }
}

// Selects by name, the first match winning. If the library has no type of the stored name, nothing
// is selected and validation asks the user to choose one.
void CWebServiceTarget::SelectStoredContentType() {
  QComboBox* combo = Combo(m_host, IDC_CONTENT_TYPE);
  const QString stored = ConnectionOptions(*m_options).GetContentType().Q();
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(-1);
  for (int row = 0; row < combo->count(); ++row)
    if (m_types[size_t(combo->itemData(row).toInt())].name == stored) {
      combo->setCurrentIndex(row);
      break;
    }
}

// Acts only when the library's address differs from the last one, so choosing the same library
// again keeps the folder the user browsed to. A real change sets the folder to the new root and
// reads the content types again.
void CWebServiceTarget::OnLibraryChanged() {
  if (const Export::CWebLibrary* library = SelectedLibrary()) {
    if (library->url != m_libraryUrl) {
      // Another place: the folder goes back to the library's root.
      m_libraryUrl = m_folder = library->url;
      if (m_connected && m_hasContentTypes) {
        FillContentTypes(library->id);
        if (m_hasTypeList) SelectStoredContentType();
      } else {
        Combo(m_host, IDC_CONTENT_TYPE)->clear();
        m_types.clear();
        m_hasTypeList = false;
      }
    }
  } else {
    Combo(m_host, IDC_CONTENT_TYPE)->clear();
    m_types.clear();
    m_hasTypeList = false;
    m_folder.clear();
  }
  m_host.SetDlgItemText(IDC_FOLDER, Qel::CUnicodeString(m_folder));
  UpdateUI();
}

// Needs a chosen library, which UpdateUI ensures by enabling the button only then. Cancel leaves
// the folder as it was.
void CWebServiceTarget::BrowseFolder() {
  const Export::CWebLibrary* library = SelectedLibrary();
  if (!library) Qel::GenerateInternalError();
  CSharePointBrowseDialog dialog(m_connection, *library, m_folder, m_host.GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  m_folder = dialog.GetPath();
  m_host.SetDlgItemText(IDC_FOLDER, Qel::CUnicodeString(m_folder));
}

// Serves three passes: loading reads the options again and shows them, validating normalises and
// checks the address, and saving writes everything back. Saving relies on the validate pass having
// run first.
void CWebServiceTarget::Exchange(Wex::CDataExchange& dx) {
  Qel::CUnicodeString url(m_settings.serverUrl);
  if (dx.IsLoading()) {
    ReadRecord();
    url = Qel::CUnicodeString(m_settings.serverUrl);
    m_host.SetDlgItemText(IDC_FOLDER, Qel::CUnicodeString(m_folder));
  }
  dx.Text(IDC_SERVER_URL, url);
  if (dx.IsValidating()) {
    // The emptiness test comes first, on the text as typed: blanks alone are no address either.
    const QString typed = m_host.GetDlgItemText(IDC_SERVER_URL).Q();
    if (typed.trimmed().isEmpty()) dx.Fail(IDC_SERVER_URL, Qel::CMessage("MSG_SH_SERVER_URL_EMPTY"));
    const QString normalized = Export::NormalizeServerUrl(typed);
    if (normalized != typed) {
      // The edit shows what is stored; a connection made on that address stays made.
      const bool same = m_connected && normalized == m_settings.serverUrl;
      m_host.SetDlgItemText(IDC_SERVER_URL, Qel::CUnicodeString(normalized));
      m_connected = same;
    }
    // Without a connection nothing more is asked for, so a profile can be edited and saved while
    // the server cannot be reached.
    if (m_connected) {
      if (!SelectedLibrary()) dx.Fail(IDC_LIBRARY, Qel::CMessage("MSG_SH_LIBRARY_NOT_SELECTED"));
      if (m_hasTypeList && !SelectedContentType())
        dx.Fail(IDC_CONTENT_TYPE, Qel::CMessage("MSG_SH_CONTENT_TYPE_NOT_SELECTED"));
    }
  }
  if (dx.IsSaving()) {
    // The validate pass normalised the edit's text already: normalising again would take another slash away.
    m_settings.serverUrl = url.Q();
    // With no library chosen, m_libraryId keeps the value read from the options and the stored
    // content type is left alone, so saving without ever connecting does not lose them.
    if (const Export::CWebLibrary* library = SelectedLibrary()) {
      m_libraryId = library->id;
      m_libraryUrl = library->url;
      const Export::CWebContentType* type = SelectedContentType();
      ConnectionOptions(*m_options).SetContentType(Qel::CUnicodeString(type ? type->name : QString()));
    }
    m_options->SetServerUrl(Qel::CUnicodeString(m_settings.serverUrl));
    ConnectionOptions(*m_options).SetCarriedText(Qel::CUnicodeString(m_settings.carriedText));
    m_options->SetUserName(Qel::CUnicodeString(m_settings.userName));
    ConnectionOptions(*m_options).SetProxyServer(Qel::CUnicodeString(m_settings.proxyServer));
    ConnectionOptions(*m_options).SetProxyPort(m_settings.proxyPort);
    ConnectionOptions(*m_options).SetCertificateFile(Qel::CUnicodeString(m_settings.certificateFile));
    ConnectionOptions(*m_options).SetLibrary(Qel::CUnicodeString(m_libraryId));
    m_options->SetFolder(Qel::CUnicodeString(m_folder));
    // The password goes to the keyring, never into the profile.
    try {
      // Must follow the setting of server and user above, since the keyring key is made from them.
      // A keyring failure is only a warning: the other settings are already saved.
      StoreServicePassword(*m_options, m_settings.password);
    } catch (const Qel::CException& error) {
      error.Warning();
    }
  }
}

// Works out the state anew at each call. It can end a connection but never make one: after one
// character is typed into the address and deleted again, the text matches as before, yet the user
// has to connect again.
void CWebServiceTarget::UpdateUI() {
  const QString typed = m_host.GetDlgItemText(IDC_SERVER_URL).Q();
  if (m_settings.serverUrl.isEmpty() || typed != m_settings.serverUrl || !m_hasLibraries) m_connected = false;
  Enable(m_host, {IDC_CONNECT}, !typed.isEmpty() && !m_connected);
  m_host.SetDlgItemText(IDC_STATUS, Qel::GetMessageText(m_connected ? "MSG_SH_SHAREPOINT_STATUS_CONNECTED"
                                                                    : "MSG_SH_SHAREPOINT_STATUS_DISCONNECTED"));
  Enable(m_host, {IDC_LIBRARY, IDC_LIBRARY_LABEL}, m_connected);
  Enable(m_host, {IDC_CONTENT_TYPE, IDC_CONTENT_TYPE_LABEL}, m_connected && m_hasTypeList);
  const bool library = m_connected && SelectedLibrary();
  Enable(m_host, {IDC_FOLDER, IDC_FOLDER_LABEL, IDC_BROWSE}, library);
  // The mapping needs a definition and a library, and also a chosen content type where the library
  // offers a list of them.
  Enable(m_host, {IDC_MAPPING}, library && m_definition && (!m_hasTypeList || SelectedContentType()));
}

// Does nothing for an empty or blank address.
void CWebServiceTarget::OnConnect() {
  const QString typed = m_host.GetDlgItemText(IDC_SERVER_URL).Q();
  if (typed.trimmed().isEmpty()) return;
  m_settings.serverUrl = Export::NormalizeServerUrl(typed);
  // The normalised text goes back into the edit because UpdateUI requires edit and settings to be
  // equal; otherwise the new connection would be dropped at once.
  m_host.SetDlgItemText(IDC_SERVER_URL, Qel::CUnicodeString(m_settings.serverUrl));
  MarkDisconnected();
  Connect();
}

// Returns true when the focus was in the address edit, whether or not connecting worked, so that
// the caller does not also treat Enter as OK.
bool CWebServiceTarget::ConnectOnEnter() {
  Wex::HWND edit = m_host.GetDlgItem(IDC_SERVER_URL);
  if (!edit || !edit->hasFocus()) return false;
  OnConnect();
  return true;
}

void CWebServiceTarget::OnAdvanced() {
  // The dialog says which server its certificates are trusted for: the one typed above, as the export will reach it.
  Export::CWebServiceSettings shown = m_settings;
  shown.serverUrl = Export::NormalizeServerUrl(m_host.GetDlgItemText(IDC_SERVER_URL).Q());
  CSharePointAdvancedDialog dialog(shown, m_host.GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  Export::CWebServiceSettings edited = dialog.GetSettings();
  // The typed address was only for display. Putting the old one back keeps an address not yet
  // connected to out of the settings and lets the comparison see only real changes in the dialog.
  edited.serverUrl = m_settings.serverUrl;
  if (edited == m_settings) return;
  m_settings = edited;
  MarkDisconnected();
  // The combo still holds its rows, but SelectedLibrary now returns null until the user connects
  // again, because the list was read with the old settings.
  m_hasLibraries = false;
  UpdateUI();
}

// Reads the library's columns first and opens the dialog only if that succeeds.
void CWebServiceTarget::OnFieldsMapping() {
  if (m_settings.serverUrl.isEmpty()) Qel::ThrowError(Qel::CError("ERR_SH_EXPORT_EMPTY_SERVER_URL"));
  const Export::CWebLibrary* library = SelectedLibrary();
  if (!library || !m_definition) return;
  m_connection.SetSettings(m_settings);
  Export::CSchemaTable table;
  // A copy, so that the identifier does not depend on the library list while the call runs.
  const QString id = library->id;
  try {
    ServiceCall(m_host.GetSafeHwnd(), [&] { table = m_connection.GetColumns(id); });
  } catch (const Qel::CException& error) {
    error.Warning();
    return;
  }
  // The dialog edits a duplicate; the options take it only after OK.
  ConnectionOptions(*m_options).SetLibrary(Qel::CUnicodeString(id));
  CFieldsMappingDialog dialog(m_host.GetSafeHwnd(), m_definition.Get(), table, m_options.Get());
  dialog.SetCaptionText(Qel::GetMessageText("MSG_SH_MAPPING_DIALOG_CAPTION_SHAREPOINT"));
  if (dialog.DoModal() != Qel::IDOK) return;
  // This overwrites the whole options object with the duplicate. The library therefore has to be
  // set before the dialog is built, or the old identifier would come back with the copy.
  Qel::CopyObject(*m_options, *dialog.GetOptions());
}

}  // namespace ExportSettings

using ExportSettings::CWebServiceTarget;

// ---- CSharePointAdvancedDialog

WEX_MESSAGE_MAP(CSharePointAdvancedDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CSharePointAdvancedDialog::IDC_CERTIFICATE_BROWSE,
                                 &CSharePointAdvancedDialog::OnBrowseCertificate)})

CSharePointAdvancedDialog::CSharePointAdvancedDialog(const Export::CWebServiceSettings& settings, Wex::HWND parent)
    : Wex::CDialog("IDD_SH_EXPORT_SHAREPOINT_ADVANCED"), m_parent(parent), m_settings(settings) {
  // The settings have no switches of their own: a user or password means credentials are used, and
  // a proxy host or a port other than 0 means a proxy is used. OnOK clears the unused values to
  // keep this true.
  m_useCredentials = !settings.userName.isEmpty() || !settings.password.isEmpty();
  m_useProxy = !settings.proxyServer.isEmpty() || settings.proxyPort != 0;
}

CSharePointAdvancedDialog::~CSharePointAdvancedDialog() = default;

// User, password and proxy are always shown on loading but read back only while their option is
// chosen. A bad port in the disabled proxy field therefore does not keep the dialog from closing.
void CSharePointAdvancedDialog::DoDataExchange(Wex::CDataExchange& dx) {
  dx.Radio({{IDC_USE_CREDENTIALS, 1}, {IDC_CURRENT_USER, 0}}, m_useCredentials);
  dx.Check(IDC_USE_PROXY, m_useProxy);
  Qel::CUnicodeString certificate(m_settings.certificateFile);
  dx.Text(IDC_CERTIFICATE, certificate);
  if (dx.IsSaving()) m_settings.certificateFile = certificate.Q().trimmed();
  if (dx.IsLoading() || IsDlgButtonChecked(IDC_USE_CREDENTIALS)) {
    Qel::CUnicodeString user(m_settings.userName), password(m_settings.password);
    dx.Text(IDC_USER, user);
    dx.Text(IDC_PASSWORD, password);
    if (dx.IsSaving()) {
      // User and password are taken exactly as typed, since blanks may belong to them; the
      // certificate path and proxy host are trimmed.
      m_settings.userName = user.Q();
      m_settings.password = password.Q();
    }
  }
  if (dx.IsLoading() || IsDlgButtonChecked(IDC_USE_PROXY)) {
    Qel::CUnicodeString host(m_settings.proxyServer);
    int port = m_settings.proxyPort;
    dx.Text(IDC_PROXY_HOST, host);
    dx.Int(IDC_PROXY_PORT, port, 0, 65535);
    if (dx.IsSaving()) {
      m_settings.proxyServer = host.Q().trimmed();
      m_settings.proxyPort = port;
    }
  }
}

void CSharePointAdvancedDialog::DoUpdateUI() {
  const bool credentials = IsDlgButtonChecked(IDC_USE_CREDENTIALS);
  ExportSettings::CWebServiceTarget* none = nullptr;
  (void)none;
  for (Wex::UINT id : {IDC_USER_LABEL, IDC_USER, IDC_PASSWORD_LABEL, IDC_PASSWORD})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(credentials);
  const bool proxy = IsDlgButtonChecked(IDC_USE_PROXY);
  for (Wex::UINT id : {IDC_PROXY_HOST_LABEL, IDC_PROXY_HOST, IDC_PROXY_PORT, IDC_PROXY_PORT_LABEL})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(proxy);
  // A certificate file comes with the project: whoever made the project chose it. The export asks no other address
  // than its own server's and follows no redirect, so the file is trusted for that server only; the user is told
  // which one.
  const Qel::CUnicodeString scope = CertificateScopeText(GetDlgItemText(IDC_CERTIFICATE).Q(), m_settings.serverUrl);
  // Written only when it differs, so that repeated updates leave the control alone.
  if (GetDlgItemText(IDC_CERTIFICATE_SCOPE) != scope) SetDlgItemText(IDC_CERTIFICATE_SCOPE, scope);
}

// Has three answers: no file, a file but no usable server address yet, or a file together with the
// server it counts for. The port is always shown: a host server1 without a port appears as
// server1:443, with port 8443 as server1:8443.
Qel::CUnicodeString CSharePointAdvancedDialog::CertificateScopeText(const QString& certificateFile,
                                                                    const QString& serverUrl) {
  if (certificateFile.trimmed().isEmpty()) return Qel::GetMessageText("MSG_SH_CERTIFICATES_OF_THE_SYSTEM_ONLY");
  const QUrl url(serverUrl);
  if (serverUrl.isEmpty() || !url.isValid() || url.host().isEmpty())
    return Qel::GetMessageText("MSG_SH_CERTIFICATE_FILE_FOR_NO_SERVER_YET");
  const QString server = QStringLiteral("%1:%2").arg(url.host(QUrl::FullyEncoded)).arg(url.port(443));
  return Qel::CMessage("MSG_SH_CERTIFICATE_FILE_FOR_THIS_SERVER_ONLY", Qel::CUnicodeString(server));
}

void CSharePointAdvancedDialog::OnOK() {
  if (!ValidateData() || !SaveData()) return;
  // Cleared only after saving, because the exchange leaves the old values in place when an option
  // is off. Without this, the next opening would show the option as still chosen.
  if (!m_useCredentials) m_settings.userName.clear(), m_settings.password.clear();
  if (!m_useProxy) m_settings.proxyServer.clear(), m_settings.proxyPort = 0;
  CloseDialog(Qel::IDOK);
}

void CSharePointAdvancedDialog::OnBrowseCertificate() {
  QFileDialog dialog(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_SHAREPOINT_CERTIFICATE_FILE").Q());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("PEM (*.pem *.crt)"), QStringLiteral("* (*)")});
  dialog.setOptions(QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SetDlgItemText(IDC_CERTIFICATE, Qel::CUnicodeString(dialog.selectedFiles().front()));
}

// ---- CSharePointExportOptionsDialog

WEX_MESSAGE_MAP(
    CSharePointExportOptionsDialog, Wex::CDialog,
    {Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_MAPPING, &CSharePointExportOptionsDialog::OnFieldsMapping),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_ADVANCED, &CSharePointExportOptionsDialog::OnAdvanced),
     Wex::MapControl(Wex::BN_CLICKED, CSharePointExportOptionsDialog::IDC_FILE_NAMING,
                     &CSharePointExportOptionsDialog::OnFileNaming),
     Wex::MapControl(Wex::BN_CLICKED, CSharePointExportOptionsDialog::IDC_REDACT_FIELDS,
                     &CSharePointExportOptionsDialog::OnRedactionFields),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_CONNECT, &CSharePointExportOptionsDialog::OnConnect),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_BROWSE, &CSharePointExportOptionsDialog::BrowseFolder),
     Wex::MapControl(Wex::CBN_SELCHANGE, CWebServiceTarget::IDC_LIBRARY,
                     &CSharePointExportOptionsDialog::OnLibraryChanged),
     Wex::MapControl(Wex::BN_CLICKED, CSharePointExportOptionsDialog::IDC_IMAGE_FORMAT,
                     &CSharePointExportOptionsDialog::OnImageFormat),
     Wex::MapControl(Wex::BN_CLICKED, CSharePointExportOptionsDialog::IDC_CORRECT_DOCUMENTS,
                     &CSharePointExportOptionsDialog::OnCorrectClicked),
     Wex::MapControl(Wex::BN_CLICKED, CSharePointExportOptionsDialog::IDC_ERRONEOUS_DOCUMENTS,
                     &CSharePointExportOptionsDialog::OnErroneousClicked)})

CSharePointExportOptionsDialog::CSharePointExportOptionsDialog(Wex::HWND parent, ISharePointExportOptions* options,
                                                               IDocumentTemplate* definition)
    : Wex::CDialog("IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT"), m_options(options), m_definition(definition) {
  if (!options) Qel::GenerateInternalError();
  // The pane edits a duplicate of the stored export target; the save pass stores it.
  if (const Qel::CPtr<CExportTarget> stored = GetExportTargetProperty(*options))
    m_exportTarget = Qel::CheckedCast<CExportTarget>(Qel::DuplicateObject(*stored));
  else
    m_exportTarget = CreateExportTarget();
  // Must exist before the window is created, since data exchange, updates and the Enter handler
  // all go through it.
  m_target = std::make_unique<CWebServiceTarget>(*this, options, definition);
  Create(parent);
}

CSharePointExportOptionsDialog::~CSharePointExportOptionsDialog() = default;

bool CSharePointExportOptionsDialog::OnInitDialog() {
  // Turns the dialog into a plain child widget, so that it sits inside the surrounding dialog
  // instead of opening as a window of its own.
  if (Wex::HWND window = GetSafeHwnd()) window->setWindowFlags(Qt::Widget);
  if (!m_definition)
    for (Wex::UINT id : {IDC_REDACT, IDC_REDACT_FIELDS})
      if (Wex::HWND control = GetDlgItem(id)) control->hide();
  // Enter in the address connects; elsewhere it belongs to the dialog around the pane.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(CWebServiceTarget::IDC_SERVER_URL)))
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { m_target->ConnectOnEnter(); });
  return Wex::CDialog::OnInitDialog();
}

void CSharePointExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  m_target->Exchange(dx);
  const int allowed = m_options->GetAllowedDocuments();
  // The stored value is 0 for correct documents only, 1 for erroneous only and 2 for both. Both
  // boxes ticked save as 2, erroneous alone as 1, and anything else as 0.
  bool correct = allowed == 0 || allowed == 2, erroneous = allowed == 1 || allowed == 2;
  dx.Check(IDC_CORRECT_DOCUMENTS, correct);
  dx.Check(IDC_ERRONEOUS_DOCUMENTS, erroneous);
  bool redact = !m_options->GetRedactedFields().IsEmpty();
  // Without a definition the box is hidden and not exchanged, so redact keeps its value from the
  // options and the save below does not clear the stored fields.
  if (m_definition) dx.Check(IDC_REDACT, redact);
  if (dx.IsSaving()) {
    m_options->SetAllowedDocuments(erroneous ? (correct ? 2 : 1) : 0);
    // There is no stored switch: an empty list means no redaction. Ticking the box without
    // choosing fields therefore shows it unticked at the next loading.
    if (!redact) m_options->SetRedactedFields({});
    SetExportTargetProperty(*m_options, *m_exportTarget);
  }
}

void CSharePointExportOptionsDialog::DoUpdateUI() {
  m_target->UpdateUI();
  if (Wex::HWND control = GetDlgItem(IDC_REDACT)) control->setEnabled(bool(m_definition));
  if (Wex::HWND control = GetDlgItem(IDC_REDACT_FIELDS))
    control->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT));
}

// Enter in the address connects and leaves the pane open.
void CSharePointExportOptionsDialog::OnOK() {
  if (m_target->ConnectOnEnter()) return;
  Wex::CDialog::OnOK();
}

void CSharePointExportOptionsDialog::OnFileNaming() {
  const auto naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_options->GetFileNaming()));
  CFileNamingOptionsDialog dialog(GetSafeHwnd(), naming.Get(), true, *m_exportTarget, m_definition.Get(), true);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The target goes into the pane's duplicate and reaches the options with the save pass, while
  // the naming options are set on the options at once. Cancel changes neither.
  Qel::CopyObject(*m_exportTarget, dialog.GetTarget());
  ConnectionOptions(*m_options)
      .SetFileNaming(Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*dialog.GetNaming())));
}

void CSharePointExportOptionsDialog::OnImageFormat() {
  CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), m_options->GetImageOptions().Get(), 0, true);
  dialog.DoModal();
}

void CSharePointExportOptionsDialog::OnRedactionFields() {
  if (!m_definition) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_options->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), m_definition.Get(), fields);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The chosen fields are stored at once, not in the save pass; that pass only clears them when
  // the box is unticked.
  m_options->SetRedactedFields(fields);
}

// Keeps at least one of the two boxes ticked: unticking the last one ticks the other. With only
// correct documents ticked, a click on that box leaves erroneous documents alone, saved as 1.
void CSharePointExportOptionsDialog::OnCorrectClicked() {
  if (!IsDlgButtonChecked(IDC_CORRECT_DOCUMENTS) && !IsDlgButtonChecked(IDC_ERRONEOUS_DOCUMENTS))
    CheckDlgButton(IDC_ERRONEOUS_DOCUMENTS, 1);
}

void CSharePointExportOptionsDialog::OnErroneousClicked() {
  if (!IsDlgButtonChecked(IDC_CORRECT_DOCUMENTS) && !IsDlgButtonChecked(IDC_ERRONEOUS_DOCUMENTS))
    CheckDlgButton(IDC_CORRECT_DOCUMENTS, 1);
}

// ---- CDocumentTemplateExportToSharePointDialog

CDocumentTemplateExportToSharePointDialog::CDocumentTemplateExportToSharePointDialog(ISharePointExportOptions* options)
    : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT"), m_options(options) {
  if (!options) Qel::GenerateInternalError();
}

// Fills a summary that is only read, taking its text straight from the options. An empty file name
// template is shown as the default name, and the two lines this export has no text for are hidden.
bool CDocumentTemplateExportToSharePointDialog::OnInitDialog() {
  SetDlgItemText(1001, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SERVER", m_options->GetServerUrl()));
  SetDlgItemText(1002, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_LIBRARY", ConnectionOptions(*m_options).GetLibrary(),
                                     ConnectionOptions(*m_options).GetContentType()));
  SetDlgItemText(1003, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SERVICE_FOLDER", m_options->GetFolder()));
  const Qel::CUnicodeString naming = m_options->GetFileNaming()->GetTemplate();
  SetDlgItemText(
      1004, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME",
                          naming.IsEmpty() ? Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_DEFAULT_NAME")
                                           : Qel::CUnicodeString(ExportSettings::ShownFileNameTemplate(naming.Q()))));
  for (Wex::UINT id : {1005u, 1006u})
    if (Wex::HWND line = GetDlgItem(id)) line->hide();
  return CNestedDialog::OnInitDialog();
}
