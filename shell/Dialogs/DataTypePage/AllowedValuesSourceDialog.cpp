/*
 * Lets the user pick a text file or a database column as a source of values, working on copies of
 * the stored strings until WriteTo puts them into a settings object. The database lists form a
 * chain: Connect opens the connection and calls FillSchemas, which goes on to FillTables and that
 * to FillFields. While a connection is open, each link drops a remembered name that its new list
 * does not offer. DoUpdateUI derives from the radio buttons, the path and the remembered names
 * which controls are enabled, OK among them. The path and the type are read from the controls when
 * data is saved, so WriteTo belongs after a DoModal that ended with IDOK.
 */
#include "Dialogs/DataTypePage/AllowedValuesSourceDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"
#include "Dialogs/Common/SourceConnectionDialog.h"

#include "Shared/ConnectionString.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Item data of the row that stands for no schema. The other rows carry their name as a string, and
// toLongLong gives 0 for a name such as "public", so it is not taken for this row.
constexpr qlonglong NotChosen = -2;

using DataTypeDialogs::Combo;

// What the connection edit shows: never a password.
QString DisplayConnection(const QString& text) {
  if (text.isEmpty()) return {};
  try {
    return CConnectionString(Qel::CUnicodeString(text)).GetDisplayText().Q();
  } catch (const Qel::CException&) {
    // Text that cannot be parsed is shown as nothing, not as it stands, because it could hold the
    // password.
    return {};
  }
}

}  // namespace

// The settings are only read here and no reference to them is kept, so a cancelled dialog leaves
// them as they were.
CAllowedValuesSourceDialog::CAllowedValuesSourceDialog(Wex::HWND parent, const CStorageSettings& settings)
    : CDialog("IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE"), m_parent(parent) {
  // A fresh source has no type yet, and a stored one may be damaged: both start as a file.
  m_type = CStorageSettings::ST_File;
  try {
    m_type = settings.GetStorageType();
  } catch (const Qel::CError&) {}
  m_connection = settings.GetConnectionString().Q();
  m_schema = settings.GetSchema().Q();
  m_table = settings.GetTable().Q();
  m_field = settings.GetField().Q();
  m_file = settings.GetFile().Q();
}

CAllowedValuesSourceDialog::~CAllowedValuesSourceDialog() { m_ado.reset(); }

bool CAllowedValuesSourceDialog::OnInitDialog() {
  const std::pair<Wex::UINT, void (CAllowedValuesSourceDialog::*)()> buttons[] = {
      {IDC_BUILD_CONNECTION, &CAllowedValuesSourceDialog::OnBuildConnection},
      {IDC_BROWSE, &CAllowedValuesSourceDialog::OnBrowse},
      {IDC_DATABASE, &CAllowedValuesSourceDialog::OnDatabaseClicked}};
  // The init-capture copies the member pointer into the lambda, which is called long after the
  // local array has gone.
  for (const auto& [id, handler] : buttons)
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
      QObject::connect(button, &QAbstractButton::clicked, button, [this, h = handler] { (this->*h)(); });
  // The toggled signal also fires when the button is switched off or set from code, so the
  // controls follow a change in either direction.
  if (auto* file = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FILE)))
    QObject::connect(file, &QAbstractButton::toggled, file, [this] { DoUpdateUI(); });
  // QComboBox emits activated for a choice by the user, not for clear or setCurrentIndex. The Fill
  // methods can therefore rebuild the lists without re-entering these handlers.
  QObject::connect(Combo(this, IDC_SCHEMA), &QComboBox::activated, GetSafeHwnd(), [this] { OnSchemaChanged(); });
  QObject::connect(Combo(this, IDC_TABLE), &QComboBox::activated, GetSafeHwnd(), [this] { OnTableChanged(); });
  QObject::connect(Combo(this, IDC_FIELD), &QComboBox::activated, GetSafeHwnd(), [this] { OnFieldChanged(); });
  if (auto* path = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PATH)))
    QObject::connect(path, &QLineEdit::textChanged, path, [this] { DoUpdateUI(); });
  // The edit shows display text that differs from the real connection string, so typing into it
  // could not be taken back. A new connection comes from OnBuildConnection.
  if (auto* connection = qobject_cast<QLineEdit*>(GetDlgItem(IDC_CONNECTION))) connection->setReadOnly(true);
  return CDialog::OnInitDialog();
}

void CAllowedValuesSourceDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_PATH, QDir::toNativeSeparators(m_file));
    SetDlgItemText(IDC_CONNECTION, DisplayConnection(m_connection));
    CheckDlgButton(IDC_DATABASE, m_type == CStorageSettings::ST_Database ? 1 : 0);
    CheckDlgButton(IDC_FILE, m_type == CStorageSettings::ST_File ? 1 : 0);
    // A stored database source is opened at once, so that its schema, table and field can be found
    // and selected in the lists. A source that starts as a file waits for OnDatabaseClicked.
    if (m_type == CStorageSettings::ST_Database && !m_connection.isEmpty()) Connect(m_connection);
    DoUpdateUI();
    return;
  }
  if (dx.IsSaving()) {
    m_file = GetDlgItemText(IDC_PATH).Q().trimmed();
    m_type = IsDlgButtonChecked(IDC_DATABASE) == 1 ? CStorageSettings::ST_Database : CStorageSettings::ST_File;
  }
}

bool CAllowedValuesSourceDialog::IsConnected() const { return m_ado && m_ado->IsOpen(); }

void CAllowedValuesSourceDialog::DoUpdateUI() {
  const bool database = IsDlgButtonChecked(IDC_DATABASE) == 1;
  const bool file = IsDlgButtonChecked(IDC_FILE) == 1;
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_CONNECTION, database);
  enable(IDC_BUILD_CONNECTION, database);
  // The lists need a live connection, not just a stored string, since their rows are read from the
  // database.
  for (Wex::UINT id : {IDC_SCHEMA, IDC_TABLE, IDC_FIELD}) enable(id, database && IsConnected());
  enable(IDC_PATH, file);
  enable(IDC_BROWSE, file);
  // A path of blanks counts as empty. For a database the table and the field are required but the
  // schema is not, because an empty m_schema is a valid choice.
  const bool ok = (file && !GetDlgItemText(IDC_PATH).Q().trimmed().isEmpty()) ||
                  (database && !m_connection.isEmpty() && !m_table.isEmpty() && !m_field.isEmpty());
  enable(Qel::IDOK, ok);
}

// Replaces the current connection and refills the lists. An empty string is a caller's error and
// raises an internal error, so callers test for it first or pass what the connection dialog
// returned.
void CAllowedValuesSourceDialog::Connect(const QString& connectionString) {
  if (connectionString.isEmpty()) Qel::GenerateInternalError();
  if (m_ado) m_ado->Close();
  m_ado = std::make_unique<CAdoConnection>();
  try {
    m_ado->Open(Qel::CUnicodeString(connectionString));
  } catch (const Qel::CInternalError&) {
    // Handlers are tried in order, so the two special cases stand before CException. An internal
    // error goes on to the caller, a CUserException ends the attempt without a message from here,
    // and the rest is shown as a warning.
    throw;
  } catch (const Qel::CUserException&) {
    m_ado.reset();
  } catch (const Qel::CException& e) {
    m_ado.reset();
    Qel::Warning(e);
  }
  // This runs after a failed attempt too, when it empties the lists of the previous connection.
  FillSchemas();
  DoUpdateUI();
}

void CAllowedValuesSourceDialog::FillSchemas() {
  QComboBox* combo = Combo(this, IDC_SCHEMA);
  combo->clear();
  // Only the lists are emptied here. m_schema, m_table and m_field keep their names, so a stored
  // source whose database cannot be reached right now is not lost.
  if (!IsConnected()) {
    Combo(this, IDC_TABLE)->clear();
    Combo(this, IDC_FIELD)->clear();
    return;
  }
  Qel::CArray<Qel::CUnicodeString> names;
  try {
    m_ado->GetSchemaNames(names);
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException&) {
    // A failure to list schemas is treated as having none: the row for no schema is the only one
    // left, and the tables are then asked for with an empty schema name.
    names.RemoveAll();
  }
  for (const Qel::CUnicodeString& name : names) combo->addItem(name.Q(), name.Q());
  combo->addItem(Qel::GetMessageText("MSG_SH_DBSHEMA_NOT_CHOOSED").Q(), NotChosen);
  // A remembered schema that is no longer listed is forgotten and the row for no schema selected,
  // so that m_schema and the combo agree before the tables are read.
  int index = m_schema.isEmpty() ? -1 : combo->findData(m_schema);
  if (index < 0) {
    m_schema.clear();
    index = combo->findData(NotChosen);
  }
  combo->setCurrentIndex(index);
  FillTables();
}

// Needs an open connection. After a failed query it warns and goes on with whatever names were
// collected.
void CAllowedValuesSourceDialog::FillTables() {
  if (!IsConnected()) Qel::GenerateInternalError();
  QComboBox* combo = Combo(this, IDC_TABLE);
  combo->clear();
  Qel::CArray<Qel::CUnicodeString> names;
  try {
    m_ado->GetTableNames(names, Qel::CUnicodeString(m_schema));
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  for (const Qel::CUnicodeString& name : names) combo->addItem(name.Q(), name.Q());
  // A table name survives a change of schema if the new schema lists it too: with "orders" in
  // both, "orders" stays selected. Otherwise the index is -1, nothing is selected and m_table is
  // emptied.
  const int index = m_table.isEmpty() ? -1 : combo->findData(m_table);
  if (index < 0) m_table.clear();
  combo->setCurrentIndex(index);
  FillFields();
}

void CAllowedValuesSourceDialog::FillFields() {
  QComboBox* combo = Combo(this, IDC_FIELD);
  combo->clear();
  // Without a table there are no columns to ask for. The field is forgotten as well, which makes
  // DoUpdateUI disable OK for a database source.
  if (m_table.isEmpty() || !IsConnected()) {
    m_field.clear();
    DoUpdateUI();
    return;
  }
  Qel::CArray<Qel::CUnicodeString> names;
  try {
    m_ado->GetColumnNames(Qel::CUnicodeString(m_table), names, Qel::CUnicodeString(m_schema));
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  for (const Qel::CUnicodeString& name : names) combo->addItem(name.Q(), name.Q());
  const int index = m_field.isEmpty() ? -1 : combo->findData(m_field);
  if (index < 0) m_field.clear();
  combo->setCurrentIndex(index);
  DoUpdateUI();
}

void CAllowedValuesSourceDialog::OnSchemaChanged() {
  QComboBox* combo = Combo(this, IDC_SCHEMA);
  const QVariant data = combo->currentData();
  const QString schema = (!data.isValid() || data.toLongLong() == NotChosen) ? QString() : data.toString();
  // Picking the same row again must not query the database a second time.
  if (schema == m_schema) return;
  m_schema = schema;
  FillTables();
}

void CAllowedValuesSourceDialog::OnTableChanged() {
  const QString table = Combo(this, IDC_TABLE)->currentData().toString();
  if (table == m_table) return;
  m_table = table;
  FillFields();
}

void CAllowedValuesSourceDialog::OnFieldChanged() {
  m_field = Combo(this, IDC_FIELD)->currentData().toString();
  DoUpdateUI();
}

void CAllowedValuesSourceDialog::OnDatabaseClicked() {
  // Covers a dialog that opened on the file choice with a connection string stored: the connection
  // is opened when the user first turns to the database.
  if (!IsConnected() && !m_connection.isEmpty()) Connect(m_connection);
  DoUpdateUI();
}

void CAllowedValuesSourceDialog::OnBuildConnection() {
  CSourceConnectionDialog dialog(GetSafeHwnd(), m_connection);
  if (dialog.DoModal() != Qel::IDOK) return;
  const QString connection = dialog.GetConnectionString();
  // Connect has already given up the old connection when the new one fails. The stored string is
  // therefore cleared in that case, not kept from before.
  Connect(connection);
  if (IsConnected()) {
    m_connection = connection;
    SetDlgItemText(IDC_CONNECTION, DisplayConnection(m_connection));
  } else {
    m_connection.clear();
    SetDlgItemText(IDC_CONNECTION, QString());
  }
  // Needed although Connect ends with the same call, because m_connection has changed since and OK
  // depends on it.
  DoUpdateUI();
}

void CAllowedValuesSourceDialog::OnBrowse() {
  Wex::CFileDialog dialog(true, "txt", {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY,
                          Qel::GetMessageText("MSG_SH_TEXT_FILE") + "|*.txt;||", GetSafeHwnd());
  dialog.SetTitle(Qel::GetMessageText("MSG_SH_BROWSE_ALLOWED_VALUES_SOURCE"));
  if (dialog.DoModal() != Qel::IDOK) return;
  // Setting the text fires textChanged and so updates OK. m_file takes the path later, when data
  // is saved.
  SetDlgItemText(IDC_PATH, QDir::toNativeSeparators(dialog.GetPathName().Q()));
}

void CAllowedValuesSourceDialog::OnOK() {
  // m_type and m_file are stale until this has run, and the checks below rely on both. Each failed
  // check returns before CloseDialog, so the dialog stays open with the path focused.
  if (!SaveData()) return;
  if (m_type == CStorageSettings::ST_File) {
    // Relative to what? The checking station's folder is not this one's: only a full path names one file.
    if (!QFileInfo(m_file).isAbsolute()) {
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_ALLOWED_VALUES_PATH_IS_RELATIVE", Qel::CUnicodeString(m_file)),
                       Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
      if (QWidget* edit = GetDlgItem(IDC_PATH)) edit->setFocus();
      return;
    }
    const QFileInfo info(m_file);
    if (!info.exists() || !info.isFile()) {
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_ALLOWED_VALUES_FILE_DOES_NOT_EXIST", Qel::CUnicodeString(m_file)),
                       Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
      if (QWidget* edit = GetDlgItem(IDC_PATH)) edit->setFocus();
      return;
    }
    // Resolves redundant parts, so "/data/lists/../values.txt" is kept as "/data/values.txt".
    m_file = QDir::cleanPath(m_file);
    SetDlgItemText(IDC_PATH, QDir::toNativeSeparators(m_file));
  }
  CloseDialog(Qel::IDOK);
}

bool CAllowedValuesSourceDialog::WriteTo(CStorageSettings& settings) const {
  settings.SetStorageType(m_type);
  if (m_type == CStorageSettings::ST_Database) {
    // The result is held back until the schema, table and field are written too, so the settings
    // are complete when the message appears. Values of the type that was not chosen are not
    // touched by this method.
    const bool kept = settings.SetConnectionString(Qel::CUnicodeString(m_connection));
    settings.SetSchema(Qel::CUnicodeString(m_schema));
    settings.SetTable(Qel::CUnicodeString(m_table));
    settings.SetField(Qel::CUnicodeString(m_field));
    if (!kept)
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SOURCE_PASSWORD_NOT_KEPT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return kept;
  }
  settings.SetFile(Qel::CUnicodeString(m_file));
  return true;
}
