#pragma once
// The program's connection dialog for a source database, which the allowed values of a data type and the database
// export both use.

#include "WexDialog.h"

#include <QString>

// The program's connection dialog for a source database: driver, host, port, database, user and password. The
// answer is a connection string (with the password, which the caller hands to the keyring).
class CSourceConnectionDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_DRIVER = 2130,
    IDC_HOST = 2131,
    IDC_PORT = 2132,
    IDC_DATABASE_NAME = 2133,
    IDC_USER = 2134,
    IDC_PASSWORD = 2135,
    IDC_BROWSE_DATABASE = 2136,
  };
  CSourceConnectionDialog(Wex::HWND parent, const QString& connectionString);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  const QString& GetConnectionString() const { return m_connection; }

private:
  Wex::HWND m_parent;
  QString m_connection;
};
