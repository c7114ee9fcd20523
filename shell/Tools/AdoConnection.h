#pragma once
// A connection to a database the user points the program at, for choosing schemas, tables and columns.
//
// Connection strings have the "Name=Value;" form (see CConnectionString). "Provider" names the Qt SQL
// driver: QSQLITE (the default; "Database" is the file), QPSQL ("Host", "Port", "Database",
// "User ID", "Password"), QODBC (the other values form the ODBC connection string). Other values go to
// the driver as connection options. A "Password Key" is resolved from the keyring when opening.

#include "QelContainers.h"
#include "QelError.h"
#include "Shared/Keyring.h"

#include <QSqlDatabase>
#include <cstdint>

class QSqlError;
class QSqlQuery;

struct TAdoProviderType {
  Qel::CUnicodeString TypeName;
  int32_t DataType = 0;  // the QMetaType id of the values the driver gives for the type
  int32_t ColumnSize = 0;
  Qel::CUnicodeString CreateParams;
  Qel::CUnicodeString LiteralPrefix;
  Qel::CUnicodeString LiteralSuffix;
  bool AutoUniqueValue = false;
  bool IsLong = false;
};

struct TAdoNameRule {
  Qel::CUnicodeString InvalidChars;
  Qel::CUnicodeString InvalidStartingChars;
  int32_t MaxLen = -1;  // -1: no limit known
};

struct TAdoLiteralInfo {
  Qel::CUnicodeString QuotePrefix;
  Qel::CUnicodeString QuoteSuffix;
  TAdoNameRule TableName;
  TAdoNameRule ProcedureName;
  TAdoNameRule ColumnName;
};

struct TAdoColumn {
  Qel::CUnicodeString Name;
  Qel::CUnicodeString TypeName;  // as the table declares it
};

// A failure of the database, with the database's own texts (translated where the resource library has
// a text for them), one per line.
class CAdoException : public Qel::CException {
public:
  explicit CAdoException(Qel::CArray<Qel::CUnicodeString> messages) : m_messages(std::move(messages)) {}
  const Qel::CArray<Qel::CUnicodeString>& Messages() const { return m_messages; }
  Qel::CUnicodeString GetMessageText() const override;
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CAdoException>(*this); }

private:
  Qel::CArray<Qel::CUnicodeString> m_messages;
};

// One error as the database server family reports it whose messages the resource library translates:
// its native number and text.
struct TProviderError {
  int NativeError = 0;
  Qel::CUnicodeString Text;
};

// The user-facing text of one provider error; empty when the error is to be dropped.
Qel::CUnicodeString TranslateProviderError(int nativeError, const Qel::CUnicodeString& text);
// A Qt SQL driver's error in the terms TranslateProviderError knows.
TProviderError ProviderErrorFromSqlError(const QString& driverName, const QSqlError& error);
// Raises the CAdoException of the errors; with no message left, `fallback` is the only message.
[[noreturn]] void ThrowAdoException(const Qel::CArray<TProviderError>& errors, const Qel::CUnicodeString& fallback);

class CAdoConnection {
public:
  enum { adUseServer = 2, adUseClient = 3 };

  CAdoConnection();
  virtual ~CAdoConnection();
  CAdoConnection(const CAdoConnection&) = delete;
  CAdoConnection& operator=(const CAdoConnection&) = delete;

  // Asked for a password that the string names by key and the keyring cannot give.
  void SetPasswordPrompt(TPasswordPrompt prompt) { m_prompt = std::move(prompt); }

  void Open(const Qel::CUnicodeString& connectionString, int cursorLocation = adUseClient);
  void Close();
  bool IsOpen() const;
  void SetCommandTimeout(int seconds);

  void GetSchemaNames(Qel::CArray<Qel::CUnicodeString>& names);
  // Base tables only, no views; empty restrictions restrict nothing.
  void GetTableNames(Qel::CArray<Qel::CUnicodeString>& names, const Qel::CUnicodeString& schema = {},
                     const Qel::CUnicodeString& tableName = {});
  void GetColumnNames(const Qel::CUnicodeString& table, Qel::CArray<Qel::CUnicodeString>& names,
                      const Qel::CUnicodeString& schema = {});
  void GetColumns(const Qel::CUnicodeString& table, Qel::CArray<TAdoColumn>& columns,
                  const Qel::CUnicodeString& schema = {});

  // A name for use in a statement, quoted with the driver's quote characters so that whatever it holds
  // stays one name.
  Qel::CUnicodeString QuoteIdentifier(const Qel::CUnicodeString& name) const;

  const Qel::CUnicodeString& GetConnectionString() const { return m_connectionString; }
  const Qel::CArray<TAdoProviderType>& GetProviderTypes() const { return m_providerTypes; }
  const TAdoLiteralInfo& GetLiterals() const { return m_literals; }
  const Qel::CUnicodeString& GetSchemaSeparator() const { return m_schemaSeparator; }
  // The open connection, for reading values; the connection must be open.
  QSqlDatabase GetDatabase() const;

protected:
  virtual void LoadSchemaInfo();
  virtual void OnBeforeSchemaQuery() {}

private:
  bool isSQLite() const;
  QSqlQuery runSchemaQuery(const QString& sql, const QVariantList& values);
  [[noreturn]] void throwSqlError(const QSqlError& error) const;
  void resetCaches();

  // The Qt SQL connection name; empty while no connection object exists.
  QString m_connection;
  Qel::CUnicodeString m_connectionString;
  Qel::CArray<TAdoProviderType> m_providerTypes;
  TAdoLiteralInfo m_literals;
  Qel::CUnicodeString m_schemaSeparator;
  TPasswordPrompt m_prompt;
};
