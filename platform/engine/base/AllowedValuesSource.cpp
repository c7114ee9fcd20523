/*
 * Reads the list of values a field may take from outside: a text file, or one column of an SQLite
 * or PostgreSQL table, as described by a small XML text. GetAllowedValuesOfSource is the way in
 * with a cache, keyed by that text; when it holds nothing fresh it calls ReadAllowedValuesSource,
 * which parses the text and passes it to ReadFile or ReadDatabase. Both gather values through
 * AddValue and put a failure into the result as a message. Cache and password resolver are shared
 * by the process, each behind its own lock, and neither lock is held while a source is read. A
 * resolver must be set before a source that needs it is read.
 */
#include "AllowedValuesSource.h"
#include "SourceConnection.h"

#include "QelMessage.h"
#include "RegularFile.h"
#include "WordFileText.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <chrono>
#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace FormsController {

namespace {

// The error object is made only for its message text and is not thrown.
QString Message(const char* key, const QString& param = {}) {
  return Qel::CError(key, {Qel::CUnicodeString(param)}).GetMessageText().Q();
}

std::mutex& ResolverLock() {
  static std::mutex lock;
  return lock;
}
TSourcePasswordResolver& Resolver() {
  static TSourcePasswordResolver resolver;
  return resolver;
}

// "Name=Value;" pairs, values optionally quoted with ' or " (a doubled quote inside stands for one); names compare
// without regard to case. Nothing else is read: a string that does not parse opens nothing.
std::optional<std::map<QString, QString>> ParseConnectionString(const QString& s) {
  std::map<QString, QString> pairs;
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    while (i < n && (s[i].isSpace() || s[i] == u';')) ++i;
    if (i >= n) break;
    // A name runs to the next equals sign. In Host;Port=5 it would be Host;Port, and the semicolon
    // in it shows a pair without a value, so the whole string is refused.
    const qsizetype eq = s.indexOf(u'=', i);
    if (eq < 0) return std::nullopt;
    const QString name = s.mid(i, eq - i).trimmed().toLower();
    if (name.isEmpty() || name.contains(u';')) return std::nullopt;
    i = eq + 1;
    while (i < n && s[i] == u' ') ++i;
    QString value;
    if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
      const QChar quote = s[i++];
      // Reads up to the closing quote: 'it''s' gives it's, and semicolons inside are part of the
      // value. A quote that is never closed refuses the string.
      for (;;) {
        if (i >= n) return std::nullopt;
        if (s[i] == quote) {
          if (i + 1 < n && s[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += s[i++];
      }
      while (i < n && s[i].isSpace()) ++i;
      // After the closing quote only spaces may come before the semicolon or the end.
      if (i < n && s[i] != u';') return std::nullopt;
    } else {
      // An unquoted value ends at the next semicolon and loses the spaces around it; a quote
      // further inside is an ordinary character.
      const qsizetype end = s.indexOf(u';', i);
      value = s.mid(i, (end < 0 ? n : end) - i).trimmed();
      i = end < 0 ? n : end;
    }
    // When a name is given twice, the later value replaces the earlier.
    pairs[name] = value;
  }
  return pairs;
}

// Takes the value of the first name that is present, even if it is empty, and an empty string when
// none is. The names have to be in lower case, as the parser stores them.
QString Get(const std::map<QString, QString>& pairs, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto it = pairs.find(QString::fromLatin1(name));
    if (it != pairs.end()) return it->second;
  }
  return {};
}

// A name inside double quotes, each quote in it doubled: whatever it holds stays one name (SQLite and PostgreSQL).
QString QuoteIdentifier(const QString& name) {
  // A column called a"b becomes "a""b", so the quote cannot end the name early.
  QString quoted = name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

// Empty and overlong values are dropped without an error, and repeated ones are kept once, in the
// order first seen. The trimming also removes the carriage return that a line of a CRLF file still
// has.
void AddValue(CAllowedValuesRead& read, std::unordered_set<QString>& seen, const QString& raw) {
  const QString value = raw.trimmed();
  if (value.isEmpty() || value.size() > MaxAllowedValueLength) return;
  if (seen.insert(value).second) read.values.push_back(value);
}

// On every failure ok stays false and the list is empty, so a partly read list is never returned.
CAllowedValuesRead ReadFile(const QString& path) {
  CAllowedValuesRead read;
  const QString shown = QDir::toNativeSeparators(path);
  // What a relative path means would depend on the program's current folder, so it is refused.
  if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
    read.error = Message("ERR_EN_ALLOWED_VALUES_PATH_RELATIVE", shown);
    return read;
  }
  // The reader of word files a user imports into a list: the list imported is the list this source gives.
  const CWordFileText file = ReadWordFileText(path, MaxAllowedValuesFileSize, DefaultWordFileCodePage());
  switch (file.problem) {
  case TWordFileProblem::None:
    break;
  case TWordFileProblem::NotRegular:
    read.error = Message("ERR_EN_ALLOWED_VALUES_NOT_A_FILE", shown);
    return read;
  case TWordFileProblem::CannotOpen:
    read.error = Message("ERR_EN_ALLOWED_VALUES_FILE_UNREADABLE", shown);
    return read;
  case TWordFileProblem::TooLarge:
    read.error = Message("ERR_EN_ALLOWED_VALUES_FILE_TOO_LARGE", shown);
    return read;
  case TWordFileProblem::NotText:
    read.error = Message("ERR_EN_ALLOWED_VALUES_NOT_TEXT", shown);
    return read;
  }
  const QString& text = file.text;
  std::unordered_set<QString> seen;
  qsizetype start = 0;
  // The comparison includes the end, so the last line is read without a line break after it. An
  // empty file takes one pass, adds nothing and is a good, empty list.
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    // The one extra character leaves room for the carriage return of a CRLF file.
    if (end - start > MaxAllowedValueLength + 1) {
      read.values.clear();
      read.error = Message("ERR_EN_ALLOWED_VALUES_LINE_TOO_LONG", shown);
      return read;
    }
    AddValue(read, seen, text.mid(start, end - start));
    // Tested after each line, so the list cannot grow more than one past the limit before the
    // reading stops.
    if (int(read.values.size()) > MaxAllowedValuesCount) {
      read.values.clear();
      read.error = Message("ERR_EN_ALLOWED_VALUES_TOO_MANY", shown);
      return read;
    }
    start = end + 1;
  }
  read.ok = true;
  return read;
}

// Gives each database read a connection name of its own: Qt keeps connections by name, and one
// must not be used from another thread.
QAtomicInteger<quint64> ConnectionCounter;

CAllowedValuesRead ReadDatabase(const CAllowedValuesSourceDescription& source) {
  CAllowedValuesRead read;
  const QString shown = DescribeAllowedValuesSource(source);
  const auto pairs = ParseConnectionString(source.connectionString);
  if (!pairs || source.table.isEmpty() || source.field.isEmpty()) {
    read.error = Message("ERR_EN_ALLOWED_VALUES_BAD_SOURCE", shown);
    return read;
  }
  for (const QString& name : {source.schema, source.table, source.field})
    if (name.contains(QChar(0)) || name.size() > 512) {
      read.error = Message("ERR_EN_ALLOWED_VALUES_BAD_SOURCE", shown);
      return read;
    }
  QString provider = Get(*pairs, {"provider"}).toUpper();
  if (provider.isEmpty()) provider = QStringLiteral("QSQLITE");
  // Only these two drivers are let through; QuoteIdentifier follows the quoting they share.
  if (provider != QLatin1String("QSQLITE") && provider != QLatin1String("QPSQL")) {
    read.error = Message("ERR_EN_ALLOWED_VALUES_BAD_SOURCE", shown);
    return read;
  }
  const QString name = QStringLiteral("qv-allowed-values-%1").arg(ConnectionCounter.fetchAndAddRelaxed(1));
  {
    // The inner block ends the lives of db and query before removeDatabase, which Qt requires: a
    // connection must not be removed while objects still use it.
    QSqlDatabase db = QSqlDatabase::addDatabase(provider, name);
    const QString database = Get(*pairs, {"database", "data source", "initial catalog"});
    if (provider == QLatin1String("QSQLITE")) {
      // A database file is outside input like any other: absolute, regular, opened for reading only.
      if (!QFileInfo(database).isAbsolute() || !QFileInfo(database).isFile())
        read.error = Message("ERR_EN_ALLOWED_VALUES_DATABASE_UNREADABLE", shown);
      db.setDatabaseName(database);
      // A database locked by another program is waited for up to 2000 milliseconds.
      db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    } else {
      db.setDatabaseName(database);
      db.setHostName(Get(*pairs, {"host", "server"}));
      bool portOk = false;
      const int port = Get(*pairs, {"port"}).toInt(&portOk);
      // A port that is missing or not a number leaves the driver's default.
      if (portOk) db.setPort(port);
      db.setUserName(Get(*pairs, {"user id", "uid", "user"}));
      QString password = Get(*pairs, {"password", "pwd"});
      // A password written in the string wins; the resolver is asked only when there is none and a
      // password key is given.
      if (password.isEmpty() && !Get(*pairs, {"password key"}).isEmpty()) {
        TSourcePasswordResolver resolver;
        {
          const std::lock_guard<std::mutex> hold(ResolverLock());
          // The resolver is copied and then called without the lock, so a slow one holds up nobody
          // else, and it may itself set another resolver without a deadlock.
          resolver = Resolver();
        }
        if (resolver)
          if (const std::optional<QString> resolved = resolver(source.connectionString)) password = *resolved;
      }
      db.setPassword(password);
      // A server that does not answer must not hold a check for long.
      db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    // Not tried when the file check above has already set an error, which also keeps that message.
    if (read.error.isEmpty() && !db.open()) read.error = Message("ERR_EN_ALLOWED_VALUES_DATABASE_UNREADABLE", shown);
    if (read.error.isEmpty()) {
      QString from = QuoteIdentifier(source.table);
      if (!source.schema.isEmpty()) from = QuoteIdentifier(source.schema) + u'.' + from;
      QSqlQuery query(db);
      query.setForwardOnly(true);
      std::unordered_set<QString> seen;
      // Names cannot be bound as query parameters, so they are quoted into the statement.
      if (!query.exec(QStringLiteral("SELECT ") + QuoteIdentifier(source.field) + QStringLiteral(" FROM ") + from)) {
        read.error = Message("ERR_EN_ALLOWED_VALUES_DATABASE_UNREADABLE", shown);
      } else {
        while (query.next()) {
          const QVariant value = query.value(0);
          // A NULL in the column adds no value and is not an error.
          if (!value.isNull()) AddValue(read, seen, value.toString());
          if (int(read.values.size()) > MaxAllowedValuesCount) {
            read.values.clear();
            read.error = Message("ERR_EN_ALLOWED_VALUES_TOO_MANY", shown);
            break;
          }
        }
        read.ok = read.error.isEmpty();
      }
      // Lets go of the statement before the connection is closed.
      query.finish();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return read;
}

// Holds either the values or the error of one read; values is null after a failure. Size and time
// stay at -1 for anything but a file.
struct CCachedSource {
  std::shared_ptr<const std::unordered_set<QString>> values;
  QString error;
  std::chrono::steady_clock::time_point readAt;
  qint64 fileSize = -1;
  qint64 fileModified = -1;
};

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}
// Keyed by the whole source text, so two texts that differ only in spacing have separate entries.
std::map<QString, CCachedSource>& Cache() {
  static std::map<QString, CCachedSource> cache;
  return cache;
}
// A database list is read again after this long; a file whenever its size or time changes.
constexpr auto DatabaseKeepTime = std::chrono::seconds(60);

}  // namespace

CAllowedValuesSourceDescription ParseAllowedValuesSource(const QString& text) {
  CAllowedValuesSourceDescription source;
  // 65536 characters at most; a longer text gives an empty description without being parsed.
  if (text.size() > 64 * 1024) return source;
  QXmlStreamReader xml(text);
  QString group;
  bool root = false;
  int type = -1;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const QStringView name = xml.name();
    if (name == QLatin1String("StorageSettings")) {
      root = true;
    } else if (name == QLatin1String("DatabaseStorage") || name == QLatin1String("FileStorage")) {
      // Remembers the group, because the fields below count only inside the right one: a Table
      // under FileStorage is ignored.
      group = name.toString();
    } else if (name == QLatin1String("StorageType")) {
      bool ok = false;
      type = xml.readElementText().trimmed().toInt(&ok);
      if (!ok) type = -1;
    } else {
      // Reads on to the element's end and skips its children, so nothing nested in an unknown
      // element is taken for a setting.
      const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
      if (group == QLatin1String("DatabaseStorage")) {
        if (name == QLatin1String("ConnectionString"))
          source.connectionString = value;
        else if (name == QLatin1String("Schema"))
          source.schema = value;
        else if (name == QLatin1String("Table"))
          source.table = value;
        else if (name == QLatin1String("Field"))
          source.field = value;
      } else if (group == QLatin1String("FileStorage") && name == QLatin1String("File")) {
        source.file = value;
      }
    }
  }
  // What was gathered is given back only if the whole text was well formed, had its root element
  // and named type 0 (database) or 1 (file).
  if (xml.hasError() || !root || (type != 0 && type != 1)) return CAllowedValuesSourceDescription{};
  source.storageType = type;
  return source;
}

// The short form shown in messages: the file's path, or a name such as public.cities.name, without
// the first part when no schema is given. The connection string is left out, and any password in
// it with it.
QString DescribeAllowedValuesSource(const CAllowedValuesSourceDescription& source) {
  if (source.storageType == 1) return QDir::toNativeSeparators(source.file);
  if (source.storageType == 0) {
    QStringList parts;
    if (!source.schema.isEmpty()) parts << source.schema;
    parts << source.table << source.field;
    return parts.join(u'.');
  }
  return {};
}

// Reads the source anew on each call and keeps the values in their order.
CAllowedValuesRead ReadAllowedValuesSource(const QString& text) {
  const CAllowedValuesSourceDescription source = ParseAllowedValuesSource(text);
  switch (source.storageType) {
  case 1:
    return ReadFile(source.file);
  case 0:
    return ReadDatabase(source);
  default: {
    CAllowedValuesRead read;
    read.error = Message("ERR_EN_ALLOWED_VALUES_BAD_SOURCE", QString());
    return read;
  }
  }
}

// Replaces the earlier resolver; an empty one means that no password is resolved.
void SetAllowedValuesPasswordResolver(TSourcePasswordResolver resolver) {
  const std::lock_guard<std::mutex> hold(ResolverLock());
  Resolver() = std::move(resolver);
}

std::optional<std::map<QString, QString>> ParseSourceConnectionString(const QString& connectionString) {
  return ParseConnectionString(connectionString);
}

// Gives nothing when the string does not parse, has no password key or no resolver is set. The
// resolver receives the whole connection string, not just the key.
std::optional<QString> ResolveSourcePassword(const QString& connectionString) {
  const auto pairs = ParseConnectionString(connectionString);
  if (!pairs || Get(*pairs, {"password key"}).isEmpty()) return std::nullopt;
  TSourcePasswordResolver resolver;
  {
    const std::lock_guard<std::mutex> hold(ResolverLock());
    resolver = Resolver();
  }
  if (!resolver) return std::nullopt;
  return resolver(connectionString);
}

// Returns null when the source could not be read, with the reason in *error; after a good read
// *error is empty. The error pointer may be null.
std::shared_ptr<const std::unordered_set<QString>> GetAllowedValuesOfSource(const QString& text, QString* error) {
  const CAllowedValuesSourceDescription source = ParseAllowedValuesSource(text);
  // Taken before the reading: a file changed in the meantime is kept under its old size and time,
  // so the next call sees a difference and reads it again.
  qint64 size = -1, modified = -1;
  if (source.storageType == 1) {
    const QFileInfo info(source.file);
    size = info.size();
    modified = info.lastModified().toMSecsSinceEpoch();
  }
  const auto now = std::chrono::steady_clock::now();
  {
    const std::lock_guard<std::mutex> hold(CacheLock());
    const auto it = Cache().find(text);
    if (it != Cache().end()) {
      const CCachedSource& kept = it->second;
      // Failures are kept on the same terms as values. A database read at second 0 answers from
      // here at second 59 and is read again at 60, error or not.
      const bool fresh = source.storageType == 1 ? kept.fileSize == size && kept.fileModified == modified
                                                 : now - kept.readAt < DatabaseKeepTime;
      if (fresh) {
        if (error) *error = kept.error;
        return kept.values;
      }
    }
  }
  // The lock is free during the read, so other sources are not held up. Two threads may then read
  // the same source at once, and the later one's entry stays.
  CAllowedValuesRead read = ReadAllowedValuesSource(text);
  CCachedSource entry;
  entry.readAt = now;
  entry.fileSize = size;
  entry.fileModified = modified;
  if (read.ok)
    entry.values = std::make_shared<const std::unordered_set<QString>>(read.values.begin(), read.values.end());
  else
    entry.error = read.error;
  if (error) *error = entry.error;
  const std::lock_guard<std::mutex> hold(CacheLock());
  Cache()[text] = entry;
  return entry.values;
}

// Drops kept errors along with the values, so the next call reads its source again. Sets already
// handed out live on through their shared pointers.
void ForgetAllowedValuesSources() {
  const std::lock_guard<std::mutex> hold(CacheLock());
  Cache().clear();
}

}  // namespace FormsController
