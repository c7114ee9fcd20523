/*
 * Keeps the settings in a DOM document and reads or writes them through named elements, without a
 * second copy in fields. The getters and setters go through text and setText, which find their
 * element with element and child; a missing one raises ERR_SH_BAD_STORAGE_SETTINGS.
 * SetConnectionString does more: it moves a password into the keyring before the string enters the
 * document.
 */
#include "Shared/StorageSettings.h"

#include "QelError.h"
#include "Shared/ConnectionString.h"
#include "Shared/Keyring.h"

namespace {

const char* const kRoot = "StorageSettings";
const char* const kStorageType = "StorageType";
const char* const kDatabase = "DatabaseStorage";
const char* const kFile = "FileStorage";

[[noreturn]] void badSettings(const QString& detail) { throw Qel::CError("ERR_SH_BAD_STORAGE_SETTINGS", {detail}); }

// Raises with the element's name as the detail, so lookups can be chained without null tests.
QDomElement child(const QDomNode& parent, const char* name) {
  const QDomElement e = parent.firstChildElement(QString::fromLatin1(name));
  if (e.isNull()) badSettings(QString::fromLatin1(name));
  return e;
}

}  // namespace

CStorageSettings::CStorageSettings(const Qel::CUnicodeString& text) {
  if (text.IsEmpty()) {
    buildEmptyDocument();
    return;
  }
  QString error;
  int line = 0;
  int column = 0;
  // Only text that is not well-formed XML fails here, with the parser's message followed by line
  // and column, as in "(3:14)". Missing elements come to light later, in child.
  if (!m_document.setContent(text.Q(), &error, &line, &column))
    badSettings(QStringLiteral("%1 (%2:%3)").arg(error).arg(line).arg(column));
}

// The elements the accessors look up are all made here, even the empty ones, because setText fills
// an existing element and does not create one.
void CStorageSettings::buildEmptyDocument() {
  QDomElement root = m_document.createElement(QString::fromLatin1(kRoot));
  QDomElement type = m_document.createElement(QString::fromLatin1(kStorageType));
  type.appendChild(m_document.createTextNode(QString::number(ST_Database)));
  root.appendChild(type);
  QDomElement database = m_document.createElement(QString::fromLatin1(kDatabase));
  for (const char* name : {"ConnectionString", "Schema", "Table", "Field"})
    database.appendChild(m_document.createElement(QString::fromLatin1(name)));
  root.appendChild(database);
  QDomElement file = m_document.createElement(QString::fromLatin1(kFile));
  file.appendChild(m_document.createElement(QStringLiteral("File")));
  root.appendChild(file);
  m_document.appendChild(root);
}

// An indent of -1 adds no white space, so the text stays on one line unless a value has line
// breaks.
Qel::CUnicodeString CStorageSettings::GetXmlText() const { return m_document.toString(-1); }

// A null name gives the group element itself; this is how StorageType, which has no children of
// its own, is reached.
QDomElement CStorageSettings::element(const char* group, const char* name) const {
  const QDomElement root = child(m_document, kRoot);
  return name ? child(child(root, group), name) : child(root, group);
}

Qel::CUnicodeString CStorageSettings::text(const char* group, const char* name) const {
  return element(group, name).text();
}

// QDomElement is a handle to a shared node, so editing this local one changes m_document. The old
// children go first, or the new text would be joined to the old.
void CStorageSettings::setText(const char* group, const char* name, const Qel::CUnicodeString& value) {
  QDomElement e = element(group, name);
  while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
  if (!value.IsEmpty()) e.appendChild(m_document.createTextNode(value));
}

// The comparison is exact: "0" and "1" are accepted, while an empty text, "01" or "2" raises.
int CStorageSettings::GetStorageType() const {
  const QString type = text(kStorageType, nullptr).Q();
  if (type == QString::number(ST_Database)) return ST_Database;
  if (type == QString::number(ST_File)) return ST_File;
  badSettings(QString::fromLatin1(kStorageType));
}

void CStorageSettings::SetStorageType(int type) { setText(kStorageType, nullptr, QString::number(type)); }

Qel::CUnicodeString CStorageSettings::GetConnectionString() const { return text(kDatabase, "ConnectionString"); }

bool CStorageSettings::SetConnectionString(const Qel::CUnicodeString& text) {
  // Fails before anything changes when the string cannot be read: it may hold a password.
  CConnectionString connection(text);
  bool kept = true;
  // A string with only a key writes nothing to the keyring but gets its key made anew. One with
  // neither is stored without a key, and the result is true.
  if (connection.HasPassword() || connection.Has(CConnectionString::PasswordKey)) {
    const Qel::CUnicodeString key = connection.MakePasswordKey();
    if (connection.HasPassword()) {
      try {
        CKeyring::WritePassword(key, connection.GetPassword());
      } catch (const Qel::CError& e) {
        if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
        // The key is still set below, so ResolvePassword later finds it and can ask for the
        // password.
        kept = false;
      }
      connection.Remove(CConnectionString::Password);
    }
    // A key kept from an earlier target names another entry; this target's own key is the one to ask for.
    connection.Set(CConnectionString::PasswordKey, key);
  }
  // The document changes last, so a keyring failure that is raised leaves the earlier string in
  // place.
  setText(kDatabase, "ConnectionString", connection.GetText());
  return kept;
}

Qel::CUnicodeString CStorageSettings::GetSchema() const { return text(kDatabase, "Schema"); }
void CStorageSettings::SetSchema(const Qel::CUnicodeString& schema) { setText(kDatabase, "Schema", schema); }
Qel::CUnicodeString CStorageSettings::GetTable() const { return text(kDatabase, "Table"); }
void CStorageSettings::SetTable(const Qel::CUnicodeString& table) { setText(kDatabase, "Table", table); }
Qel::CUnicodeString CStorageSettings::GetField() const { return text(kDatabase, "Field"); }
void CStorageSettings::SetField(const Qel::CUnicodeString& field) { setText(kDatabase, "Field", field); }
Qel::CUnicodeString CStorageSettings::GetFile() const { return text(kFile, "File"); }
void CStorageSettings::SetFile(const Qel::CUnicodeString& file) { setText(kFile, "File", file); }
