// A processing server's address, read in one place: what a connection takes, and what is refused without a word of
// a password.

#include "EngineServer.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace FormsController {

namespace {

constexpr int kDefaultServerPort = 5432;
// No address is longer: one that is is refused, and none of it shown (a password in it is still told as such).
constexpr qsizetype kMaxAddressLength = 4096;

// What may be shown of a text that is refused: nothing before its last "@" (a password written wrongly may hold "/"
// or "?", and then stands anywhere before it), nothing from its query or fragment on, and nothing at all when its host
// part reads "name:word", a user and a password without the "@".
QString ShowableRest(const QString& scheme, QString rest) {
  if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) rest = rest.mid(at + 1);
  if (const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[?#]"))); end >= 0) rest.truncate(end);
  QString hostPart = rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/'));
  // An IPv6 host is written in brackets, with its own colons.
  hostPart.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]")));
  static const QRegularExpression portOnly(QStringLiteral("^[^:]*(:[0-9]*)?$"));
  if (!portOnly.match(hostPart).hasMatch()) return {};
  return scheme.isEmpty() ? rest : scheme + QStringLiteral("://") + rest;
}

// A host as an address may name it: a name or IPv4 address, or an IPv6 address in brackets.
bool ReadHost(const QString& text, QString& host) {
  if (text.startsWith(u'[')) {
    static const QRegularExpression v6(QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\]$"));
    const QRegularExpressionMatch m = v6.match(text);
    if (!m.hasMatch()) return false;
    host = m.captured(1).toLower();
    return true;
  }
  // Names are the same in any letter case: one server has one name.
  host = QUrl::fromPercentEncoding(text.toUtf8()).toLower();
  if (host.isEmpty()) return false;
  for (const QChar c : host)
    if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral(":/?#@[]\\%'\"").contains(c))
      return false;
  return true;
}

}  // namespace

QString CServerAddress::Text() const {
  // A path segment as an address writes it: what is no character of a path's segment escaped, as QUrl escapes it.
  const auto segment = [](const QString& name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral("!$&'()*+,;=:@")));
  };
  QString text = QStringLiteral("postgresql://") + (Host.contains(u':') ? u'[' + Host + u']' : Host);
  if (PortWritten) text += u':' + QString::number(Port);
  text += u'/' + segment(Database);
  for (const QString& part : Project.split(u'/', Qt::SkipEmptyParts)) text += u'/' + segment(part);
  return text;
}

QString CServerAddress::ServerName() const {
  const QString host = Host.contains(u':') ? u'[' + Host + u']' : Host;
  return host + (Port != kDefaultServerPort ? u':' + QString::number(Port) : QString()) + u'/' + Database;
}

CServerAddressReading ReadServerAddress(const Qel::CUnicodeString& given) {
  const QString& text = given.Q();
  CServerAddressReading reading;
  const auto refuse = [&](const char* key, bool withText = false) {
    reading.Refusal = withText ? Qel::CError(key, {reading.Shown}) : Qel::CError(key);
    return reading;
  };
  const bool tooLong = text.size() > kMaxAddressLength;
  const auto bad = [&] {
    if (tooLong) reading.Shown.clear();
    // The text is repeated only whole: a part of it would read as an address the program takes.
    return reading.Shown.isEmpty() || reading.Shown != text ? refuse("ERR_EN_NO_SERVER_ADDRESS")
                                                            : refuse("ERR_EN_BAD_SERVER_ADDRESS", true);
  };
  static const QRegularExpression password(QStringLiteral("password"), QRegularExpression::CaseInsensitiveOption);

  static const QRegularExpression uri(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://(.*)$"),
                                      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch form = uri.match(text);
  if (!form.hasMatch()) {
    // libpq takes any text with "=" in it for its key=value form ("host=… dbname=… password=…"): none is an
    // address here, and any of it may be a secret.
    static const QRegularExpression keyValue(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    static const QRegularExpression keyed(QStringLiteral("password\\s*="), QRegularExpression::CaseInsensitiveOption);
    if (keyValue.match(text).hasMatch()) {
      reading.Written = true;
      return keyed.match(text).hasMatch() ? refuse("ERR_EN_SERVER_ADDRESS_PASSWORD")
                                          : refuse("ERR_EN_NO_SERVER_ADDRESS");
    }
    // A word before the pairs ("capture host=… password=…") makes it no key=value text that reads, but its password
    // is as secret: refused unshown, and never looked for as a file's path.
    if (keyed.match(text).hasMatch()) {
      reading.Written = true;
      return refuse("ERR_EN_SERVER_ADDRESS_PASSWORD");
    }
    reading.Shown = ShowableRest({}, text);
    return bad();
  }
  const QString scheme = form.captured(1).toLower();
  reading.Written = scheme == u"postgresql" || scheme == u"postgres";
  const QString rest = form.captured(2);
  reading.Shown = ShowableRest(scheme, rest);

  // The user part ends at the last "@" before the first "/", as far as libpq reads one: a password in it may hold
  // "?", "#" or "@".
  const qsizetype slash = rest.indexOf(u'/');
  const qsizetype at = rest.left(slash < 0 ? rest.size() : slash).lastIndexOf(u'@');
  const QString userPart = at < 0 ? QString() : rest.left(at);
  if (userPart.contains(u':')) return refuse("ERR_EN_SERVER_ADDRESS_PASSWORD");
  const QString after = rest.mid(at + 1);
  const qsizetype queryAt = after.indexOf(u'?');
  const qsizetype fragmentAt = after.indexOf(u'#');
  if (queryAt >= 0 && password.match(QUrl::fromPercentEncoding(after.mid(queryAt).toUtf8())).hasMatch())
    return refuse("ERR_EN_SERVER_ADDRESS_PASSWORD");
  if (fragmentAt >= 0 && password.match(QUrl::fromPercentEncoding(after.mid(fragmentAt).toUtf8())).hasMatch())
    return refuse("ERR_EN_SERVER_ADDRESS_PASSWORD");

  // postgresql://host[:port]/database[/project]: a "#" would cut the project's name short, and options after "?"
  // would be dropped unheard (a TLS the address asks for among them).
  const qsizetype end = std::min(queryAt < 0 ? after.size() : queryAt, fragmentAt < 0 ? after.size() : fragmentAt);
  const QString place = after.left(end);
  const qsizetype pathAt = place.indexOf(u'/');
  const QString hostPort = pathAt < 0 ? place : place.left(pathAt);
  static const QRegularExpression hostAndPort(QStringLiteral("^(\\[[^\\]]*\\]|[^:\\[\\]]*)(?::([0-9]{1,5}))?$"));
  const QRegularExpressionMatch hp = hostAndPort.match(hostPort);
  CServerAddress address;
  if (scheme != u"postgresql" || fragmentAt >= 0 || !hp.hasMatch() || !ReadHost(hp.captured(1), address.Host))
    return bad();
  if (hp.hasCaptured(2)) {
    address.Port = hp.captured(2).toInt();
    address.PortWritten = true;
    if (address.Port < 1 || address.Port > 65535) return bad();
  }
  QStringList path;
  for (const QString& segment : place.mid(pathAt < 0 ? place.size() : pathAt).split(u'/', Qt::SkipEmptyParts))
    path << QUrl::fromPercentEncoding(segment.toUtf8());
  if (path.isEmpty()) return bad();
  address.Database = path.first();
  address.Project = path.mid(1).join(u'/');
  address.User = QUrl::fromPercentEncoding(userPart.toUtf8());
  if (tooLong) return bad();
  if (queryAt >= 0) {
    reading.Shown = address.Text();
    return refuse("ERR_EN_SERVER_ADDRESS_OPTIONS", true);
  }
  reading.Shown = address.Text();
  reading.Address = address;
  return reading;
}

std::optional<Qel::CError> ServerAddressRefusal(const Qel::CUnicodeString& text) {
  return ReadServerAddress(text).Refusal;
}

}  // namespace FormsController
