#pragma once
// Where a text field's allowed values may come from besides the list kept with the field: a text file (one value
// per line) or one column of a database table. The place is a small XML text written by the definition editor:
//
//   <StorageSettings><StorageType>0 database | 1 file</StorageType>
//     <DatabaseStorage><ConnectionString/><Schema/><Table/><Field/></DatabaseStorage>
//     <FileStorage><File/></FileStorage></StorageSettings>
//
// Everything in it comes from a project and is outside input: the file must be an absolute path to a regular file
// of bounded size whose head reads as text; the schema, table and column are quoted as identifiers and no text of
// the source ever becomes part of a statement otherwise. A connection string names its password by a keyring key
// only; the station resolves it through the resolver the program sets.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace FormsController {

struct CAllowedValuesSourceDescription {
  int storageType = -1;  // 0 database, 1 file, -1 unreadable text
  QString connectionString;
  QString schema;
  QString table;
  QString field;
  QString file;
};

// Reads the XML text; storageType -1 when it is not a storage-settings text.
CAllowedValuesSourceDescription ParseAllowedValuesSource(const QString& text);
// A short name of the source for messages: the file, or the schema, table and column (never the connection string).
QString DescribeAllowedValuesSource(const CAllowedValuesSourceDescription& source);

// The largest file taken as a source, the longest line, and the most values a source may give.
inline constexpr qint64 MaxAllowedValuesFileSize = 32 * 1024 * 1024;
inline constexpr int MaxAllowedValueLength = 4096;
inline constexpr int MaxAllowedValuesCount = 1000000;

struct CAllowedValuesRead {
  bool ok = false;
  std::vector<QString> values;  // in source order, each once
  QString error;                // the reason, when not ok
};

// Reads the values now. A password the connection string names by key comes from the resolver.
CAllowedValuesRead ReadAllowedValuesSource(const QString& text);

// Given a connection string, gives it back with its password put in (from the keyring), or nothing when it has
// none to give. Without a resolver a string that needs a password is opened without one.
using TSourcePasswordResolver = std::function<std::optional<QString>(const QString& connectionString)>;
void SetAllowedValuesPasswordResolver(TSourcePasswordResolver resolver);

// The values of a source as a set for checking, read once and kept for a short while (a file until it changes);
// null with the reason when the source cannot be read.
std::shared_ptr<const std::unordered_set<QString>> GetAllowedValuesOfSource(const QString& text, QString* error);
// Forgets every kept set (a source was edited; tests).
void ForgetAllowedValuesSources();

}  // namespace FormsController
