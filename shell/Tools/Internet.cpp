/*
 * Splits a URL into its parts and joins parts back into a URL, with QUrl doing the parsing and a
 * fixed table deciding which schemes are accepted and what their default ports are. CrackUrl and
 * CreateUrl both consult that table, so an address whose scheme is absent from it is refused in
 * either direction. Failures leave through ThrowInternetException as a CInternetException, which
 * holds only a number and looks up its message text when asked.
 */
#include "Tools/Internet.h"

#include "QelMessage.h"

#include <QUrl>

namespace {

struct TScheme {
  const char* name;
  int32_t type;
  int32_t defaultPort;
};

// A default port of 0 marks a scheme that has none: CrackUrl then reports 0 unless the URL names a
// port, and CreateUrl writes no port for 0.
const TScheme kSchemes[] = {
    {"ftp", Internet::INTERNET_SCHEME_FTP, 21},
    {"gopher", Internet::INTERNET_SCHEME_GOPHER, 70},
    {"http", Internet::INTERNET_SCHEME_HTTP, 80},
    {"https", Internet::INTERNET_SCHEME_HTTPS, 443},
    {"file", Internet::INTERNET_SCHEME_FILE, 0},
    {"news", Internet::INTERNET_SCHEME_NEWS, 119},
    {"mailto", Internet::INTERNET_SCHEME_MAILTO, 0},
    {"socks", Internet::INTERNET_SCHEME_SOCKS, 1080},
    {"javascript", Internet::INTERNET_SCHEME_JAVASCRIPT, 0},
    {"vbscript", Internet::INTERNET_SCHEME_VBSCRIPT, 0},
    {"res", Internet::INTERNET_SCHEME_RES, 0},
};

const TScheme* findScheme(const QString& scheme) {
  for (const TScheme& s : kSchemes)
    if (scheme.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const TScheme* findScheme(int32_t type) {
  for (const TScheme& s : kSchemes)
    if (s.type == type) return &s;
  return nullptr;
}

}  // namespace

namespace Internet {

CInternetException::CInternetException(int32_t errorCode) : m_errorCode(errorCode) {}

Qel::CUnicodeString CInternetException::GetMessageText() const {
  // The server's own answer wins over the text of the number; an empty answer falls through to the
  // switch.
  if (!m_text.IsEmpty()) return m_text;
  switch (m_errorCode) {
  case ERROR_INSUFFICIENT_BUFFER:
    return Qel::GetMessageText("ERR_TOOLS_INTERNET_URL_TOO_LONG");
  case ERROR_INTERNET_INVALID_URL:
    return Qel::GetMessageText("ERR_TOOLS_INTERNET_INVALID_URL");
  case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
    return Qel::GetMessageText("ERR_TOOLS_INTERNET_UNRECOGNIZED_SCHEME");
  default:
    return Qel::GetMessageText("ERR_TOOLS_INTERNET_ERROR").SubstParam(int64_t(m_errorCode));
  }
}

}  // namespace Internet

void ThrowInternetException(int32_t errorCode) { throw Internet::CInternetException(errorCode); }

// The parts are reset before parsing, so a refused URL leaves them at their defaults and not with
// the values of an earlier call.
void CUrlParts::CrackUrl(const Qel::CUnicodeString& url) {
  *this = CUrlParts();
  const QUrl u(url.Q(), QUrl::StrictMode);
  if (url.IsEmpty() || !u.isValid() || u.scheme().isEmpty())
    ThrowInternetException(Internet::ERROR_INTERNET_INVALID_URL);
  const TScheme* scheme = findScheme(u.scheme());
  if (!scheme) ThrowInternetException(Internet::ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  Scheme = u.scheme();
  SchemeType = scheme->type;
  Port = u.port(scheme->defaultPort);
  HostName = u.host(QUrl::FullyEncoded);
  UrlPath = u.path(QUrl::FullyEncoded);
  // Credentials are handed out as the person typed them, not in their escaped form.
  UserName = u.userName(QUrl::FullyDecoded);
  Password = u.password(QUrl::FullyDecoded);
  // The leading marks are kept, so "?x=1" and "#top" become "?x=1#top" and CreateUrl can append
  // the text unchanged.
  if (u.hasQuery()) ExtraInfo = QLatin1Char('?') + u.query(QUrl::FullyEncoded);
  if (u.hasFragment()) ExtraInfo += QLatin1Char('#') + u.fragment(QUrl::FullyEncoded);
}

Qel::CUnicodeString CUrlParts::CreateUrl() const {
  QUrl u;
  // The scheme text takes precedence; SchemeType counts only when Scheme is empty.
  const TScheme* scheme = Scheme.IsEmpty() ? findScheme(SchemeType) : findScheme(Scheme.Q());
  if (!scheme) ThrowInternetException(Internet::ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  u.setScheme(Scheme.IsEmpty() ? QString::fromLatin1(scheme->name) : Scheme.Q());
  u.setHost(HostName.Q(), QUrl::StrictMode);
  if (Port != 0 && Port != scheme->defaultPort) u.setPort(Port);
  // Credentials are held decoded, so DecodedMode is needed to have a literal percent sign escaped
  // and not read as the start of an escape.
  if (!UserName.IsEmpty()) u.setUserName(UserName.Q(), QUrl::DecodedMode);
  if (!Password.IsEmpty()) u.setPassword(Password.Q(), QUrl::DecodedMode);
  if (!UrlPath.IsEmpty()) u.setPath(UrlPath.Q(), QUrl::StrictMode);
  QString text = u.toString(QUrl::FullyEncoded);
  if (!u.isValid()) ThrowInternetException(Internet::ERROR_INTERNET_INVALID_URL);
  text += ExtraInfo.Q();
  // The limit counts the terminating character, so 1023 characters pass and 1024 raise the error.
  if (text.size() >= kMaxUrlLength) ThrowInternetException(Internet::ERROR_INSUFFICIENT_BUFFER);
  return text;
}
