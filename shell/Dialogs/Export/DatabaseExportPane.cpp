/*
 * Lets the user choose the database, schema and image handling of an export, and runs connection
 * tests, field mapping and table preparation against that database. The connection part keeps its
 * own connection text and writes it into the options before each database action, because the
 * exporter reads the options and not the controls. The pane forwards data exchange and control
 * updates to that part and adds the images, redaction and document filter. Part and pane are given
 * the same options object, so what a button stores there is at once visible to both. The export
 * target is edited as a duplicate and stored in the save pass.
 */
#include "Dialogs/Export/DatabaseExportPane.h"

#include "Views/NestedDialog.h"

#include "DatabaseExport.h"
#include "Exporters.h"
#include "Dialogs/Common/SourceConnectionDialog.h"
#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "Shared/ConnectionString.h"
#include "Shared/Keyring.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace FormsController;

namespace ExportSettings {

// Moves a password out of the connection text into the keyring and leaves a key in its place. The
// result is false when the keyring is unavailable: the password is then in neither place, though
// the key is still set. Any other keyring error is passed on to the caller. A text with neither
// password nor key only takes the parsed form of its text and returns true.
bool KeepConnectionPassword(QString& connection) {
  // Fails before anything is kept when the text cannot be read: it may hold a password.
  CConnectionString parsed{Qel::CUnicodeString(connection)};
  bool kept = true;
  if (parsed.HasPassword() || parsed.Has(CConnectionString::PasswordKey)) {
    // One key serves both as the name of the keyring entry and as the value put into the text, so
    // the two must come from the same call.
    const Qel::CUnicodeString key = parsed.MakePasswordKey();
    if (parsed.HasPassword()) {
      try {
        CKeyring::WritePassword(key, parsed.GetPassword());
      } catch (const Qel::CError& e) {
        if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
        kept = false;
      }
      // This runs even when the keyring refused the password, so the returned text does not carry
      // it in either case.
      parsed.Remove(CConnectionString::Password);
    }
    // A key from another target names another entry: this target's own key is the one to ask for.
    parsed.Set(CConnectionString::PasswordKey, key);
  }
  // The caller's string is assigned last: when anything above throws, it still holds the old text.
  connection = parsed.GetText().Q();
  return kept;
}

QString ShownConnectionString(const QString& connection) {
  if (connection.isEmpty()) return {};
  try {
    return CConnectionString(Qel::CUnicodeString(connection)).GetDisplayText().Q();
  } catch (const Qel::CException&) {
    // A text that does not read as pairs may hold anything: nothing of it is shown.
    return QStringLiteral("********");
  }
}

namespace {

// Callers use the combo without a null check, so a dialog without the schema control ends in an
// internal error here.
QComboBox* SchemaCombo(Wex::CDialog& owner) {
  auto* combo = qobject_cast<QComboBox*>(owner.GetDlgItem(CDatabaseConnectionPart::IDC_SCHEMA));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

void ShowWarning(const Qel::CException& e) { Qel::Warning(e); }

}  // namespace

CDatabaseConnectionPart::CDatabaseConnectionPart(Wex::CDialog& owner, IDatabaseExportOptions* options,
                                                 IDocumentTemplate* definition)
    : m_owner(owner), m_options(options), m_definition(definition) {
  if (!options) Qel::GenerateInternalError();
  // The working copy of the connection: the read-only edit shows only its display form, so the
  // text can never be read back from the control.
  m_connection = m_options->GetConnectionString().Q();
}

void CDatabaseConnectionPart::Init() {
  if (auto* edit = qobject_cast<QLineEdit*>(m_owner.GetDlgItem(IDC_CONNECTION))) edit->setReadOnly(true);
  // Without a stored schema nothing is asked of the database until the user asks.
  if (!m_options->GetSchema().IsEmpty() && !m_connection.isEmpty()) FillSchemaList(true);
}

// Serves the load, validate and save passes of the owning dialog. Validation asks only for a
// connection; a missing schema is accepted. The load pass selects the schema without a warning,
// since filling the list at start may already have given it.
void CDatabaseConnectionPart::Exchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    m_owner.SetDlgItemText(IDC_CONNECTION, ShownConnectionString(m_connection));
    SelectStoredSchema(false);
  } else if (dx.IsValidating()) {
    if (m_connection.isEmpty()) dx.Fail(IDC_CONNECTION, Qel::GetMessageText("MSG_SH_CONNECTION_STRING_EMPTY"));
  } else if (dx.IsSaving()) {
    StoreConnection();
  }
}

// Brings the options up to date with the part. Besides the save pass, the build, test, mapping and
// prepare buttons call it first, so their effect on the options remains even if the dialog they
// open is cancelled.
void CDatabaseConnectionPart::StoreConnection() {
  m_options->SetConnectionString(Qel::CUnicodeString(m_connection));
  // A list never read (no connection asked for yet) says nothing about the stored schema, which stays.
  QComboBox* combo = SchemaCombo(m_owner);
  // With rows in the list, the selected one is stored, and a list without a selection stores an
  // empty schema.
  if (combo->count() > 0)
    m_options->SetSchema(Qel::CUnicodeString(combo->currentIndex() >= 0 ? combo->currentText() : QString()));
}

void CDatabaseConnectionPart::UpdateUI() {
  const bool connection = !m_connection.isEmpty();
  const bool definition = m_definition != nullptr;
  // The list can be used only once it has been read from the database; an empty one has nothing to
  // choose.
  if (Wex::HWND w = m_owner.GetDlgItem(IDC_SCHEMA)) w->setEnabled(SchemaCombo(m_owner)->count() > 0);
  for (Wex::UINT id : {IDC_TEST, IDC_REFRESH})
    if (Wex::HWND w = m_owner.GetDlgItem(id)) w->setEnabled(connection);
  // Both actions work from the definition's fields: without a definition they are hidden, and with
  // one they still wait for a connection.
  for (Wex::UINT id : {IDC_MAPPING, IDC_PREPARE})
    if (Wex::HWND w = m_owner.GetDlgItem(id)) {
      w->setVisible(definition);
      w->setEnabled(definition && connection);
    }
}

// Selects the schema held in the options, not the one last shown in the list. A negative index
// from the lookup clears the selection. The warning needs a filled list, because an empty one
// means that the schemas were not read, not that the stored one is gone.
void CDatabaseConnectionPart::SelectStoredSchema(bool warn) {
  QComboBox* combo = SchemaCombo(m_owner);
  QStringList schemas;
  for (int i = 0; i < combo->count(); ++i) schemas << combo->itemText(i);
  const QString stored = m_options->GetSchema().Q();
  const int index = Export::ReselectSchema(schemas, stored);
  combo->setCurrentIndex(index);
  // The stored schema is never silently replaced by another: gone, it is named and none is selected.
  if (warn && index < 0 && !stored.isEmpty() && combo->count() > 0)
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_DB_SCHEMA_NOT_FOUND", Qel::CUnicodeString(stored)),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, m_owner.GetSafeHwnd());
}

// Rereads the schemas with the connection in the options, so callers must store a changed
// connection first. On failure the list stays empty, and an empty list makes StoreConnection leave
// the stored schema alone. With showErrors false, both the connection error and the warning about
// a missing schema are held back.
void CDatabaseConnectionPart::FillSchemaList(bool showErrors) {
  QComboBox* combo = SchemaCombo(m_owner);
  combo->clear();
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_CONNECTING_TO_DB"));
    // What was last stored, not what the edit shows.
    combo->addItems(
        Export::WithDatabaseExporter(*m_options, [](Export::IDatabaseExporter& db) { return db.GetSchemas(); }));
  } catch (const Qel::CException& e) {
    if (showErrors) ShowWarning(e);
  }
  // Qt can make the first row current when an empty combo is filled; selecting again here keeps
  // that row from passing for the user's choice.
  SelectStoredSchema(showErrors);
  UpdateUI();
}

// Edits the connection in its own dialog and takes it over only after the password has been dealt
// with. An error there leaves the former connection in place, while an unavailable keyring only
// brings a message and the new connection is still accepted.
void CDatabaseConnectionPart::OnBuild() {
  StoreConnection();
  CSourceConnectionDialog dialog(m_owner.GetSafeHwnd(), m_connection);
  if (dialog.DoModal() != Qel::IDOK) return;
  QString connection = dialog.GetConnectionString();
  try {
    if (!KeepConnectionPassword(connection))
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SOURCE_PASSWORD_NOT_KEPT"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                       m_owner.GetSafeHwnd());
  } catch (const Qel::CException& e) {
    ShowWarning(e);
    return;
  }
  m_connection = connection;
  // This must come before the list is filled, which connects with what the options hold. The
  // refill is silent, as the new database need not have the schema stored for the former one.
  m_options->SetConnectionString(Qel::CUnicodeString(m_connection));
  FillSchemaList(false);
  m_owner.SetDlgItemText(IDC_CONNECTION, ShownConnectionString(m_connection));
  UpdateUI();
}

// The test is reading the schemas: if that does not throw, the connection works, and the list read
// is dropped without touching the combo.
void CDatabaseConnectionPart::OnTest() {
  StoreConnection();
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_CONNECTING_TO_DB"));
    Export::WithDatabaseExporter(*m_options, [](Export::IDatabaseExporter& db) { return db.GetSchemas(); });
  } catch (const Qel::CException& e) {
    // The driver's own text, as a warning: the settings stay as they are.
    ShowWarning(e);
    return;
  }
  Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DB_CONNECTION_TEST_SUCCEEDED"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                   m_owner.GetSafeHwnd());
}

// Opens the field mapping with the tables read from the database; when they cannot be read, the
// dialog does not open at all.
void CDatabaseConnectionPart::OnMapping() {
  if (!m_definition) Qel::GenerateInternalError();
  StoreConnection();
  // The tables as the database has them: the definition's (none yet: every column is a new one) and those its
  // groups may be given.
  Export::CSchema schema;
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_CONNECTING_TO_DB"));
    schema = Export::WithDatabaseExporter(*m_options, [](Export::IDatabaseExporter& db) { return db.GetTables(); });
  } catch (const Qel::CException& e) {
    ShowWarning(e);
    return;
  }
  CFieldMappingDlg dialog(m_owner.GetSafeHwnd(), m_options.Get(), m_definition.Get(), schema);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The contents are copied into the existing object instead of replacing the pointer, because the
  // pane holds the same object. The dialog's copy was made after StoreConnection, so it brings
  // back the connection and schema just stored.
  Qel::CopyObject(*m_options, *dialog.GetOptions());
}

// Has the exporter create or extend the tables for the definition, then puts together one message
// from what it reports: created tables first, then the added columns of each table.
void CDatabaseConnectionPart::OnPrepare() {
  if (!m_definition) Qel::GenerateInternalError();
  StoreConnection();
  Export::CPreparedDatabase prepared;
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_UPDATING_DB"));
    prepared = Export::WithDatabaseExporter(
        *m_options, [&](Export::IDatabaseExporter& db) { return db.PrepareDatabase(m_definition.Get()); });
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, m_owner.GetSafeHwnd());
    return;
  }
  // The groups' tables made are named with the definition's; columns added to tables that were there follow, table
  // by table ("table.column" is a column of a group's table).
  QStringList created = prepared.createdGroupTables;
  if (prepared.createdTable) created.prepend(prepared.table);
  QStringList lines;
  if (!created.isEmpty())
    lines << Qel::CMessage("MSG_SH_DB_TABLE_CREATED", Qel::CUnicodeString(created.join(QStringLiteral(", ")))).Q();
  // A list of pairs keeps the tables in the order in which they are first met. With "Invoices" as
  // the definition's table, the names "Total", "Lines.Qty" and "Lines.Price" give two entries:
  // Invoices with Total, and Lines with Qty and Price.
  std::vector<std::pair<QString, QStringList>> added;
  for (const QString& name : prepared.addedColumns) {
    // Only the first dot separates table and column, so any further dot stays in the column's
    // name.
    const qsizetype dot = name.indexOf(u'.');
    const QString table = dot < 0 ? prepared.table : name.left(dot);
    auto it = std::find_if(added.begin(), added.end(), [&](const auto& entry) { return entry.first == table; });
    if (it == added.end()) it = added.insert(added.end(), {table, {}});
    it->second << (dot < 0 ? name : name.mid(dot + 1));
  }
  for (const auto& [table, names] : added)
    lines << Qel::CMessage("MSG_SH_DB_COLUMNS_ADDED", Qel::CUnicodeString(table),
                           Qel::CUnicodeString(names.join(QStringLiteral(", "))))
                 .Q();
  QString text = lines.join(u'\n');
  // No lines means that nothing was created or added: the tables already fitted, and the message
  // says so instead of being empty.
  if (text.isEmpty()) text = Qel::CMessage("MSG_SH_DB_TABLE_READY", Qel::CUnicodeString(prepared.table)).Q();
  Qel::MessageBoxW(Qel::CUnicodeString(text), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, m_owner.GetSafeHwnd());
}

}  // namespace ExportSettings

using namespace ExportSettings;

// ---- the pane

WEX_MESSAGE_MAP(
    CDatabaseExportOptionsDialog, Wex::CDialog,
    {Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_BUILD, &CDatabaseExportOptionsDialog::OnBuild),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_REFRESH, &CDatabaseExportOptionsDialog::OnRefresh),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_TEST, &CDatabaseExportOptionsDialog::OnTest),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_MAPPING, &CDatabaseExportOptionsDialog::OnMapping),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_PREPARE, &CDatabaseExportOptionsDialog::OnPrepare),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_BROWSE,
                     &CDatabaseExportOptionsDialog::OnBrowse),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_IMAGE_FORMAT,
                     &CDatabaseExportOptionsDialog::OnImageFormat),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_REDACT_FIELDS,
                     &CDatabaseExportOptionsDialog::OnRedactFields),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_IMAGE_NAMING,
                     &CDatabaseExportOptionsDialog::OnImageFileNaming),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_CORRECT,
                     &CDatabaseExportOptionsDialog::OnCorrect),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseExportOptionsDialog::IDC_ERRONEOUS,
                     &CDatabaseExportOptionsDialog::OnErroneous)})

CDatabaseExportOptionsDialog::CDatabaseExportOptionsDialog(IDatabaseExportOptions* options,
                                                           IDocumentTemplate* definition, int mode)
    : Wex::CDialog("IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB"),
      m_options(options),
      m_definition(definition),
      m_mode(mode),
      m_connection(*this, options, definition) {
  // The pane edits a duplicate of the stored export target; the save pass stores it.
  if (options)
    if (const Qel::CPtr<CExportTarget> stored = GetExportTargetProperty(*options))
      m_exportTarget = Qel::CheckedCast<CExportTarget>(Qel::DuplicateObject(*stored));
  // From here on the target is never null; the save pass and the file naming dialog dereference it
  // without a check.
  if (!m_exportTarget) m_exportTarget = CreateExportTarget();
}

CDatabaseExportOptionsDialog::~CDatabaseExportOptionsDialog() = default;

Wex::HWND CDatabaseExportOptionsDialog::Create(Wex::HWND parent) { return CreateChildDialog(*this, parent); }

bool CDatabaseExportOptionsDialog::OnInitDialog() {
  m_connection.Init();
  // The fields to redact are picked from the definition, so without one the box and its button are
  // hidden.
  if (!m_definition)
    for (Wex::UINT id : {IDC_REDACT, IDC_REDACT_FIELDS})
      if (Wex::HWND w = GetDlgItem(id)) w->hide();
  // A batch's export: the explorer chose the documents, the boxes below the marker do not apply.
  if (m_mode == 2)
    for (Wex::UINT id : {IDC_MARKER, IDC_CORRECT, IDC_ERRONEOUS})
      if (Wex::HWND w = GetDlgItem(id)) w->hide();
  return Wex::CDialog::OnInitDialog();
}

// The connection part goes first in each pass, then the images, and last the filter of documents,
// which a batch skips.
void CDatabaseExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  m_connection.Exchange(dx);
  const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_EXPORT_IMAGES, m_options->ExportsImages() ? 1 : 0);
    // No separate flag says where the images go: the page grouping EPG_Database stands for the
    // database, and any other grouping means a folder.
    const bool inDatabase = images->GetPageGrouping() == EPG_Database;
    CheckDlgButton(IDC_TO_FOLDER, inDatabase ? 0 : 1);
    CheckDlgButton(IDC_TO_DATABASE, inDatabase ? 1 : 0);
    SetDlgItemText(IDC_FOLDER, images->GetFolder().IsEmpty()
                                   ? Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q()
                                   : images->GetFolder().Q());
    CheckDlgButton(IDC_REDACT, m_options->GetRedactedFields().IsEmpty() ? 0 : 1);
  }
  const bool exportImages = IsDlgButtonChecked(IDC_EXPORT_IMAGES) == 1;
  const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
  // The folder matters only when images are exported and go to a folder; otherwise its text is not
  // checked.
  if (dx.IsValidating() && exportImages && toFolder) {
    const QString folder = GetDlgItemText(IDC_FOLDER).Q();
    if (folder.isEmpty()) dx.Fail(IDC_FOLDER, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_EMPTY"));
    // The export writes into an existing folder given by its whole path.
    if (!QDir::isAbsolutePath(folder) || !Qel::FileSystem::CheckName(Qel::CUnicodeString(folder)))
      dx.Fail(IDC_FOLDER, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_INVALID"));
  }
  if (dx.IsSaving()) {
    m_options->SetExportsImages(exportImages);
    if (toFolder) {
      images->SetFolder(Qel::CUnicodeString(GetDlgItemText(IDC_FOLDER).Q()));
      // The grouping of files follows from the image format: a format that holds several pages
      // gives one file per document, any other one file per page.
      images->SetPageGrouping(ExportSettings::IsMultiPageImageFormat(images->GetFormat()) ? EPG_FilePerDocument
                                                                                          : EPG_FilePerPage);
    } else {
      images->SetFolder({});
      images->SetPageGrouping(EPG_Database);
    }
    // The box itself is not stored. It is loaded as checked when there are redacted fields, so
    // clearing it has to empty their list or it would come back checked.
    if (IsDlgButtonChecked(IDC_REDACT) != 1) m_options->SetRedactedFields({});
    SetExportTargetProperty(*m_options, *m_exportTarget);
  }
  // In a batch the two boxes are hidden, and saving them would overwrite the stored filter.
  if (m_mode == 2) return;
  const int allowed = m_options->GetAllowedDocuments();
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_CORRECT, allowed == 0 || allowed == 2 ? 1 : 0);
    CheckDlgButton(IDC_ERRONEOUS, allowed == 1 || allowed == 2 ? 1 : 0);
  } else if (dx.IsSaving()) {
    const bool correct = IsDlgButtonChecked(IDC_CORRECT) == 1, erroneous = IsDlgButtonChecked(IDC_ERRONEOUS) == 1;
    // The filter is 0 for correct documents only, 1 for erroneous only and 2 for both. Correct
    // alone gives 0, both boxes give 2 and erroneous alone gives 1, which matches the load above;
    // with neither checked the result is 0.
    m_options->SetAllowedDocuments(!erroneous ? 0 : correct ? 2 : 1);
  }
}

// Works from the current state of the boxes, not from the stored options, so controls follow a
// click before anything is saved. The name template and image format are the exception: they are
// read from the image options.
void CDatabaseExportOptionsDialog::DoUpdateUI() {
  m_connection.UpdateUI();
  const bool exportImages = IsDlgButtonChecked(IDC_EXPORT_IMAGES) == 1;
  const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
  const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
  for (Wex::UINT id : {IDC_FOLDER, IDC_BROWSE})
    if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(toFolder);
  for (Wex::UINT id : {IDC_TO_FOLDER, IDC_TO_DATABASE, IDC_IMAGE_FORMAT})
    if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(exportImages);
  // The image file names, with the format's extension as the files get it; no line while the template is empty
  // (each file is named after its document).
  const QString naming = images->GetFileNaming()->GetTemplate().Q().trimmed();
  // A template "Scan" with the extension "tif" is shown as "Scan.tif".
  if (!naming.isEmpty())
    SetDlgItemText(IDC_IMAGE_NAME_SAMPLE, naming + u'.' + images->GetFileExtension(images->GetFormat()).Q());
  for (Wex::UINT id : {IDC_IMAGE_NAME_LABEL, IDC_IMAGE_NAME_SAMPLE})
    if (Wex::HWND w = GetDlgItem(id)) {
      w->setVisible(!naming.isEmpty());
      w->setEnabled(exportImages && toFolder);
    }
  if (Wex::HWND w = GetDlgItem(IDC_IMAGE_NAMING)) w->setEnabled(exportImages && toFolder);
  if (Wex::HWND w = GetDlgItem(IDC_REDACT)) w->setEnabled(exportImages && m_definition);
  // Choosing fields needs all three: images exported, a definition to choose from and the
  // redaction box checked.
  if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS))
    w->setEnabled(exportImages && m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  for (Wex::UINT id : {IDC_CORRECT, IDC_ERRONEOUS})
    if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(m_mode != 2);
}

void CDatabaseExportOptionsDialog::OnBrowse() {
  QFileDialog dialog(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_EXPORT_TO_DB").Q(), GetDlgItemText(IDC_FOLDER).Q());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only the control's text changes here; the options get the folder in the save pass, after
  // validation.
  SetDlgItemText(IDC_FOLDER, QDir::cleanPath(dialog.selectedFiles().front()));
}

void CDatabaseExportOptionsDialog::OnImageFormat() {
  // Images in the database are one file per document: only the formats of several pages are offered.
  const bool inDatabase = IsDlgButtonChecked(IDC_TO_DATABASE) == 1;
  // The dialog is given the image options themselves, not a duplicate, so nothing is copied back
  // and its result is not looked at. Whether the images go to the database is taken from the
  // button, as that choice may not be saved yet.
  CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), m_options->GetImageOptions().Get(), m_mode, inDatabase);
  dialog.DoModal();
}

// Edits a duplicate of the naming options, so cancelling changes nothing. After OK the naming goes
// straight into the options, while the export target goes into the pane's duplicate and reaches
// the options only in the save pass.
void CDatabaseExportOptionsDialog::OnImageFileNaming() {
  const Qel::CPtr<IFileNamingOptions> stored = m_options->GetImageOptions()->GetFileNaming();
  const auto naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*stored));
  // Image files of a database export lie in the one folder: no subfolder tags.
  CFileNamingOptionsDialog dialog(GetSafeHwnd(), naming.Get(), false, *m_exportTarget, m_definition.Get(), false);
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CopyObject(*m_exportTarget, dialog.GetTarget());
  Qel::CopyObject(*stored, *dialog.GetNaming());
}

// The dialog edits a local list, which is stored only on OK. Clearing the redaction box afterwards
// still empties it in the save pass.
void CDatabaseExportOptionsDialog::OnRedactFields() {
  if (!m_definition) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_options->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), m_definition.Get(), fields);
  if (dialog.DoModal() != Qel::IDOK) return;
  m_options->SetRedactedFields(fields);
}

// Together with OnErroneous this keeps at least one box checked: when a click clears the last one,
// the other is checked in its place. With only the correct box checked, clearing it switches to
// erroneous documents.
void CDatabaseExportOptionsDialog::OnCorrect() {
  if (IsDlgButtonChecked(IDC_CORRECT) != 1 && IsDlgButtonChecked(IDC_ERRONEOUS) != 1) CheckDlgButton(IDC_ERRONEOUS, 1);
}

void CDatabaseExportOptionsDialog::OnErroneous() {
  if (IsDlgButtonChecked(IDC_CORRECT) != 1 && IsDlgButtonChecked(IDC_ERRONEOUS) != 1) CheckDlgButton(IDC_CORRECT, 1);
}
