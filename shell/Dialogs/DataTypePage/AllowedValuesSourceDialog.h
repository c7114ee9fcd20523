#pragma once
// Where a field's allowed values also come from: a text file (an absolute path to an existing file) or one column
// of a database table (SQLite or PostgreSQL through the program's connection layer; schemas, tables and columns are
// listed from the database). The connection is made in the program's own connection dialog; a password typed there
// goes to the keyring when the source is kept, and the stored source only names its keyring entry.

#include "Shared/StorageSettings.h"
#include "Tools/AdoConnection.h"

#include "WexDialog.h"

#include <memory>

class CAllowedValuesSourceDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_PATH = 2056,
    IDC_BROWSE = 2083,
    IDC_FILE = 2116,
    IDC_DATABASE = 2117,
    IDC_CONNECTION = 2118,
    IDC_BUILD_CONNECTION = 2119,
    IDC_SCHEMA = 2120,
    IDC_TABLE = 2121,
    IDC_FIELD = 2122,
  };
  CAllowedValuesSourceDialog(Wex::HWND parent, const CStorageSettings& settings);
  ~CAllowedValuesSourceDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;

  // Writes the chosen type and, for it, the connection and names or the file; false when a password could not be
  // kept in the keyring (it was dropped and will be asked for).
  bool WriteTo(CStorageSettings& settings) const;

  // Opens the connection and fills the lists; a connection that fails is reported and leaves them empty.
  void Connect(const QString& connectionString);
  bool IsConnected() const;
  void OnBuildConnection();
  void OnBrowse();
  void OnDatabaseClicked();
  void OnSchemaChanged();
  void OnTableChanged();
  void OnFieldChanged();
  int GetStorageType() const { return m_type; }
  const QString& GetSchema() const { return m_schema; }
  const QString& GetTable() const { return m_table; }
  const QString& GetField() const { return m_field; }

private:
  void FillSchemas();
  void FillTables();
  void FillFields();

  Wex::HWND m_parent;
  int m_type;
  QString m_connection;
  QString m_schema;
  QString m_table;
  QString m_field;
  QString m_file;
  std::unique_ptr<CAdoConnection> m_ado;
};
