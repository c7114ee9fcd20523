#pragma once
// The settings of an export into a database: the connection (built in the program's connection dialog, its
// password kept in the keyring), the schema, a test, the field mapping, the preparation of the database, where the
// page images go and which documents are exported. The pane sits in the export settings dialog; the wizard's
// connection page repeats its connection part.

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "WexDialog.h"

#include <QString>
#include <QStringList>

namespace ExportSettings {

// A password in the connection text goes to the keyring under the string's own key and leaves the text, which
// keeps only that key. False when no keyring runs: the password is dropped (it is asked for when needed).
bool KeepConnectionPassword(QString& connection);
// The text as it may be shown: any password masked.
QString ShownConnectionString(const QString& connection);

// The connection part of the database pane and of the wizard's connection page: controls 1151 (the connection,
// shown masked and read only), 1456 (build), 1467 (schemas), 1466 (read the schemas again), 1681 (test), 1682
// (field mapping), 2372 (prepare the database). The owner routes its clicks here.
class CDatabaseConnectionPart {
public:
  enum : Wex::UINT {
    IDC_CONNECTION = 1151,
    IDC_BUILD = 1456,
    IDC_SCHEMA = 1467,
    IDC_REFRESH = 1466,
    IDC_TEST = 1681,
    IDC_MAPPING = 1682,
    IDC_PREPARE = 2372,
  };
  CDatabaseConnectionPart(Wex::CDialog& owner, FormsController::IDatabaseExportOptions* options,
                          FormsController::IDocumentTemplate* definition);

  // At the first show: with a stored schema the list is read (errors shown), so that the load can select it.
  void Init();
  void Exchange(Wex::CDataExchange& dx);
  void UpdateUI();

  void OnBuild();
  void OnRefresh() { FillSchemaList(true); }
  void OnTest();
  void OnMapping();
  void OnPrepare();

  const QString& GetConnection() const { return m_connection; }
  // Reads the schemas of the stored connection into the list; selects the stored one by its exact name, or
  // (a stored one the database no longer has) names it in a warning and selects none.
  void FillSchemaList(bool showErrors);

private:
  void SelectStoredSchema(bool warn);
  void StoreConnection();

  Wex::CDialog& m_owner;
  Qel::CPtr<FormsController::IDatabaseExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  QString m_connection;
};

}  // namespace ExportSettings

// The database pane (TExportType 1). Edits the options it is given in place, on SaveData. mode: the export
// settings dialog's (2, a batch's export: the documents are chosen by the explorer, the document boxes are off).
class CDatabaseExportOptionsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_EXPORT_IMAGES = 1460,
    IDC_TO_FOLDER = 1615,
    IDC_TO_DATABASE = 1626,
    IDC_FOLDER = 1617,
    IDC_BROWSE = 2217,
    IDC_IMAGE_FORMAT = 2218,
    IDC_IMAGE_NAMING = 2220,
    IDC_IMAGE_NAME_LABEL = 2235,
    IDC_IMAGE_NAME_SAMPLE = 2236,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
    IDC_MARKER = 2253,
    IDC_CORRECT = 2214,
    IDC_ERRONEOUS = 2215,
  };
  CDatabaseExportOptionsDialog(FormsController::IDatabaseExportOptions* options,
                               FormsController::IDocumentTemplate* definition, int mode);
  ~CDatabaseExportOptionsDialog() override;
  // Creates the pane from its template as a child window of the parent (the export settings dialog's place).
  Wex::HWND Create(Wex::HWND parent);

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  ExportSettings::CDatabaseConnectionPart& Connection() { return m_connection; }
  Qel::CPtr<FormsController::IDatabaseExportOptions> GetOptions() const { return m_options; }

  void OnBrowse();
  void OnImageFormat();
  // The names of the image files saved in the folder: the file naming dialog over the image naming options (no
  // subfolders; an empty template names each file after its document).
  void OnImageFileNaming();
  void OnRedactFields();

private:
  void OnBuild() { m_connection.OnBuild(); }
  void OnRefresh() { m_connection.OnRefresh(); }
  void OnTest() { m_connection.OnTest(); }
  void OnMapping() { m_connection.OnMapping(); }
  void OnPrepare() { m_connection.OnPrepare(); }
  void OnCorrect();
  void OnErroneous();

  Qel::CPtr<FormsController::IDatabaseExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  int m_mode;
  ExportSettings::CDatabaseConnectionPart m_connection;
  // The working copy of the export target, which keeps the naming view; stored into the options on save.
  Qel::CPtr<FormsController::CExportTarget> m_exportTarget;
};
