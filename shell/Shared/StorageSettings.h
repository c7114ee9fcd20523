#pragma once
// Where an external list of values lives, kept as a small XML text: a column of a database table or a
// text file.
//
//   <StorageSettings><StorageType>0</StorageType>
//     <DatabaseStorage><ConnectionString/><Schema/><Table/><Field/></DatabaseStorage>
//     <FileStorage><File/></FileStorage></StorageSettings>
//
// The text comes from project files, so a text that cannot be read is the user's error
// (ERR_SH_BAD_STORAGE_SETTINGS), raised by the accessor that needs the missing part.

#include "QelString.h"

#include <QDomDocument>

class CStorageSettings {
public:
  enum TStorageType { ST_Database = 0, ST_File = 1 };

  explicit CStorageSettings(const Qel::CUnicodeString& text);

  Qel::CUnicodeString GetXmlText() const;

  int GetStorageType() const;
  void SetStorageType(int type);

  // The stored connection string: it never holds a password, only the "Password Key" of the keyring
  // entry that does (CKeyring::ResolvePassword gives it back when the connection is opened).
  Qel::CUnicodeString GetConnectionString() const;
  // A password in the string goes to the keyring. Returns false when no keyring service runs: the
  // password is then dropped (it will be asked for when needed) and the caller should say so.
  bool SetConnectionString(const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetSchema() const;
  void SetSchema(const Qel::CUnicodeString& schema);
  Qel::CUnicodeString GetTable() const;
  void SetTable(const Qel::CUnicodeString& table);
  Qel::CUnicodeString GetField() const;
  void SetField(const Qel::CUnicodeString& field);
  Qel::CUnicodeString GetFile() const;
  void SetFile(const Qel::CUnicodeString& file);

private:
  void buildEmptyDocument();
  QDomElement element(const char* group, const char* name) const;
  Qel::CUnicodeString text(const char* group, const char* name) const;
  void setText(const char* group, const char* name, const Qel::CUnicodeString& value);

  QDomDocument m_document;
};
