/*
 * Parses a connection string into ordered name and value pairs and writes it back in several
 * forms. Pairs keep the spelling they arrived with; names are reduced to a canonical form only
 * when compared or when a target is built. The constructor stores through Set, so find decides
 * there, as in the accessors, which names are the same. The password key is a hash of the target
 * text, which makes canonicalName and quoted part of the key's format: changing either can change
 * the keys of existing strings.
 */
#include "Shared/ConnectionString.h"

#include "QelError.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

// Names that mean the same value, reduced to one spelling.
QString canonicalName(const QString& name) {
  // Inner runs of spaces collapse as well, so "User  Name" becomes "user name" and then "user id".
  // One lookup is enough, because no replacement is itself listed as a synonym.
  const QString n = name.simplified().toLower();
  static const std::pair<const char*, const char*> synonyms[] = {
      {"pwd", "password"},         {"uid", "user id"},     {"user", "user id"},
      {"user name", "user id"},    {"server", "host"},     {"initial catalog", "database"},
      {"data source", "database"}, {"driver", "provider"},
  };
  for (const auto& [from, to] : synonyms)
    if (n == QLatin1String(from)) return QString::fromLatin1(to);
  return n;
}

bool needsQuotes(const QString& value) {
  // These are the values the parser would otherwise cut at a semicolon, take as quoted or trim. An
  // equals sign needs no quotes, since the parser splits at the first one, after the name.
  return value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('"')) ||
         value.startsWith(QLatin1Char('\'')) || value != value.trimmed();
}

QString quoted(const QString& value) {
  if (!needsQuotes(value)) return value;
  QString v = value;
  // Inner quotes are doubled, which the parser undoes: a;"b is written as "a;""b".
  v.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

// The text itself may hold a password, so it is not part of the message.
[[noreturn]] void badString() { throw Qel::CError("ERR_SH_BAD_CONNECTION_STRING"); }

}  // namespace

CConnectionString::CConnectionString(const Qel::CUnicodeString& text) {
  const QString& s = text.Q();
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    while (i < n && (s[i].isSpace() || s[i] == QLatin1Char(';'))) ++i;
    if (i >= n) break;
    const qsizetype eq = s.indexOf(QLatin1Char('='), i);
    if (eq < 0) badString();
    const QString name = s.mid(i, eq - i).trimmed();
    // A semicolon in the name means an earlier part had no equals sign: "Host;Port=1" yields the
    // name "Host;Port" and is refused.
    if (name.isEmpty() || name.contains(QLatin1Char(';'))) badString();
    i = eq + 1;
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    QString value;
    if (i < n && (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\''))) {
      const QChar quote = s[i++];
      for (;;) {
        if (i >= n) badString();
        if (s[i] == quote) {
          // A doubled quote is one literal character; a single one closes the value. The other
          // kind of quote is ordinary text inside.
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
      if (i < n && s[i] != QLatin1Char(';')) badString();
    } else {
      const qsizetype end = s.indexOf(QLatin1Char(';'), i);
      value = s.mid(i, (end < 0 ? n : end) - i).trimmed();
      i = end < 0 ? n : end;
    }
    // A repeated name overwrites the earlier value and keeps the first spelling and place:
    // "Server=a;Host=b" leaves one pair, Server with b.
    Set(name, value);
  }
}

int CConnectionString::find(const Qel::CUnicodeString& name) const {
  const QString wanted = canonicalName(name);
  for (size_t k = 0; k < m_pairs.size(); ++k)
    if (canonicalName(m_pairs[k].first) == wanted) return int(k);
  return -1;
}

bool CConnectionString::Has(const Qel::CUnicodeString& name) const { return find(name) >= 0; }

// An absent name and an empty value look the same here; Has tells them apart.
Qel::CUnicodeString CConnectionString::Get(const Qel::CUnicodeString& name) const {
  const int k = find(name);
  return k < 0 ? Qel::CUnicodeString() : m_pairs[size_t(k)].second;
}

void CConnectionString::Set(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value) {
  const int k = find(name);
  if (k < 0)
    m_pairs.emplace_back(name, value);
  else
    m_pairs[size_t(k)].second = value;
}

void CConnectionString::Remove(const Qel::CUnicodeString& name) {
  const int k = find(name);
  if (k >= 0) m_pairs.erase(m_pairs.begin() + k);
}

Qel::CUnicodeString CConnectionString::GetText() const {
  QStringList parts;
  for (const auto& [name, value] : m_pairs) parts << name.Q() + QLatin1Char('=') + quoted(value.Q());
  return parts.join(QLatin1Char(';'));
}

Qel::CUnicodeString CConnectionString::GetDisplayText() const {
  CConnectionString shown = *this;
  // Works on a copy, and the check keeps Set from adding a password pair to a string that has
  // none.
  if (shown.HasPassword()) shown.Set(Password, "****");
  return shown.GetText();
}

Qel::CUnicodeString CConnectionString::GetTarget() const {
  QStringList parts;
  for (const auto& [name, value] : m_pairs) {
    const QString n = canonicalName(name);
    // The key is left out along with the password, so storing the key in the string does not alter
    // the hash it is made from.
    if (n == QLatin1String("password") || n == QLatin1String("password key")) continue;
    parts << n + QLatin1Char('=') + quoted(value.Q());
  }
  // Sorting removes the influence of order: "UID=u1;Server=db1" and "Host=db1;User=u1" both give
  // "host=db1;user id=u1".
  std::sort(parts.begin(), parts.end());
  return parts.join(QLatin1Char(';'));
}

Qel::CUnicodeString CConnectionString::MakePasswordKey() const {
  // 32 hex digits are the first 16 bytes of the digest.
  const QByteArray digest = QCryptographicHash::hash(GetTarget().ToUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("db-") + QString::fromLatin1(digest.toHex().left(32));
}
