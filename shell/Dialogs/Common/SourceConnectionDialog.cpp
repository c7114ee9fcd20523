/*
 * Edits a connection string through separate fields for an SQLite file or a PostgreSQL server. The
 * data exchange works in both directions: loading parses the string into the controls, and saving
 * checks the controls and merges them into the parsed string again. The driver list steers the
 * rest, since its choice decides which controls are enabled, which checks apply and which keys are
 * kept. The stored string changes at the very end of a saving exchange, so a failed check or a
 * cancelled dialog leaves the earlier one in place.
 */
#include "Dialogs/Common/SourceConnectionDialog.h"

#include "Shared/ConnectionString.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace {

// A template without the combo box is a fault of the program, not of the user.
QComboBox* ConnectionCombo(const Wex::CDialog* dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog->GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

}  // namespace

CSourceConnectionDialog::CSourceConnectionDialog(Wex::HWND parent, const QString& connectionString)
    : CDialog("IDD_SH_SOURCE_CONNECTION"), m_parent(parent), m_connection(connectionString) {}

bool CSourceConnectionDialog::OnInitDialog() {
  QComboBox* driver = ConnectionCombo(this, IDC_DRIVER);
  // The data of each entry is Qt's driver name, and the code compares that data; the visible text
  // comes from the message table and may differ by language.
  driver->addItem(Qel::GetMessageText("MSG_SH_SOURCE_DRIVER_SQLITE").Q(), QStringLiteral("QSQLITE"));
  driver->addItem(Qel::GetMessageText("MSG_SH_SOURCE_DRIVER_POSTGRESQL").Q(), QStringLiteral("QPSQL"));
  // Connected after the entries were added, so filling the list does not trigger the update.
  QObject::connect(driver, &QComboBox::currentIndexChanged, driver, [this] { DoUpdateUI(); });
  if (auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD))) password->setEchoMode(QLineEdit::Password);
  if (auto* browse = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_BROWSE_DATABASE)))
    QObject::connect(browse, &QAbstractButton::clicked, browse, [this] {
      Wex::CFileDialog dialog(true, {}, {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY, {}, GetSafeHwnd());
      if (dialog.DoModal() == Qel::IDOK) SetDlgItemText(IDC_DATABASE_NAME, dialog.GetPathName());
    });
  return CDialog::OnInitDialog();
}

void CSourceConnectionDialog::DoUpdateUI() {
  // A server needs host, port, user and password but has no file to browse for; SQLite is the
  // reverse. The database edit stays enabled for both, as a name or as a path.
  const bool server = ConnectionCombo(this, IDC_DRIVER)->currentData().toString() == QLatin1String("QPSQL");
  for (Wex::UINT id : {IDC_HOST, IDC_PORT, IDC_USER, IDC_PASSWORD})
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(server);
  if (QWidget* browse = GetDlgItem(IDC_BROWSE_DATABASE)) browse->setEnabled(!server);
}

void CSourceConnectionDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    CConnectionString connection;
    // A string that cannot be parsed leaves the connection empty, so the dialog opens with its
    // defaults instead of failing.
    try {
      if (!m_connection.isEmpty()) connection = CConnectionString(Qel::CUnicodeString(m_connection));
    } catch (const Qel::CException&) {}
    // The entries are looked up by exact case, so "qpsql" has to become "QPSQL" first.
    QString provider = connection.Get(CConnectionString::Provider).Q().toUpper();
    if (provider.isEmpty()) provider = QStringLiteral("QSQLITE");
    QComboBox* driver = ConnectionCombo(this, IDC_DRIVER);
    // An unknown driver gives -1 from the search, which is raised to 0, the SQLite entry.
    driver->setCurrentIndex(std::max(0, driver->findData(provider)));
    SetDlgItemText(IDC_HOST, connection.Get("Host"));
    SetDlgItemText(IDC_PORT, connection.Get("Port"));
    SetDlgItemText(IDC_DATABASE_NAME, connection.Get("Database"));
    SetDlgItemText(IDC_USER, connection.Get("User ID"));
    // A kept password stays in the keyring; the edit starts empty and an empty one keeps it.
    SetDlgItemText(IDC_PASSWORD, QString());
    // Setting the index signals a change only when it differs from the current one, so the
    // controls are updated explicitly.
    DoUpdateUI();
    return;
  }
  const QString provider = ConnectionCombo(this, IDC_DRIVER)->currentData().toString();
  const QString database = GetDlgItemText(IDC_DATABASE_NAME).Q().trimmed();
  if (database.isEmpty()) dx.Fail(IDC_DATABASE_NAME, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
  // A relative path would depend on the working directory of whichever process opens the file.
  if (provider == QLatin1String("QSQLITE") && !QFileInfo(database).isAbsolute())
    dx.Fail(IDC_DATABASE_NAME, Qel::CMessage("MSG_SH_ALLOWED_VALUES_PATH_IS_RELATIVE", Qel::CUnicodeString(database)));
  const QString port = GetDlgItemText(IDC_PORT).Q().trimmed();
  // An empty port is accepted and later removes the key; "0", "70000" and "abc" are refused.
  if (provider == QLatin1String("QPSQL") && !port.isEmpty()) {
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 1 || number > 65535)
      dx.Fail(IDC_PORT, Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(1),
                                      Qel::CUnicodeString::FromInt(65535)));
  }
  // An exchange that neither loads nor saves runs the checks above and stops here.
  if (!dx.IsSaving()) return;
  CConnectionString connection;
  try {
    // Starting from the earlier string keeps the keys this dialog has no control for.
    if (!m_connection.isEmpty()) connection = CConnectionString(Qel::CUnicodeString(m_connection));
  } catch (const Qel::CException&) {
    connection = CConnectionString();
  }
  connection.Set(CConnectionString::Provider, Qel::CUnicodeString(provider));
  connection.Set("Database", Qel::CUnicodeString(database));
  if (provider == QLatin1String("QPSQL")) {
    connection.Set("Host", Qel::CUnicodeString(GetDlgItemText(IDC_HOST).Q().trimmed()));
    if (port.isEmpty())
      connection.Remove("Port");
    else
      connection.Set("Port", Qel::CUnicodeString(port));
    connection.Set("User ID", Qel::CUnicodeString(GetDlgItemText(IDC_USER).Q().trimmed()));
    const Qel::CUnicodeString password = GetDlgItemText(IDC_PASSWORD);
    if (!password.IsEmpty()) connection.Set(CConnectionString::Password, password);
  } else {
    // After a change to SQLite no server data, password or password key may linger in the string.
    for (const char* name : {"Host", "Port", "User ID", CConnectionString::Password, CConnectionString::PasswordKey})
      connection.Remove(name);
  }
  m_connection = connection.GetText().Q();
}
