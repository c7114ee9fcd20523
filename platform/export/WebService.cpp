/*
 * Talks to a document-library service over HTTPS with libcurl and uploads a batch's documents to
 * it. Each call builds an address under the configured base, sends it through one shared request
 * routine that applies the settings afresh, and reads the JSON answer with checks that raise on
 * malformed data. Library and item addresses in answers must lie under the configured server,
 * since later calls may use them as targets. The exporter fetches the library and its columns
 * first, then maps, writes and uploads one document after another, and marks the confirmed ones
 * exported together. SetSettings must come before any request.
 */
#include "WebService.h"

#include "EngineDefinitions.h"
#include "EngineExport.h"
#include "EngineServiceFields.h"
#include "ExportLedger.h"
#include "QelError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <curl/curl.h>

#include <map>
#include <mutex>

namespace Export {

namespace {

// Answers larger than this are no answer of the protocol: nothing the service says about its libraries needs more.
constexpr qint64 MaxAnswerBytes = 8 * 1024 * 1024;
constexpr int MaxListEntries = 100000;
// A certificate file is a few PEM blocks; a bigger one is no certificate file.
constexpr qint64 MaxCertificateFileBytes = 4 * 1024 * 1024;
constexpr auto ProtocolPath = "/qv-library/v1/";

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl hands the body over in pieces and may call this many times for one answer, so the limit
// counts what is already held plus the new piece. A refused piece ends the transfer with
// CURLE_WRITE_ERROR, which Request reports as a bad answer.
size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<QByteArray*>(user);
  const size_t bytes = size * count;
  // Returning less than given makes the transfer fail: an endless answer is cut off.
  if (answer->size() + qint64(bytes) > MaxAnswerBytes) return 0;
  answer->append(data, qsizetype(bytes));
  return bytes;
}

// Called with one header line at a time. The name "location:" is nine characters, so a line of
// nine or fewer has no value and is passed over; the value is cut to 2048 bytes and serves only an
// error message. The full size is answered for every line, or libcurl would abort the transfer.
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
  auto* location = static_cast<QByteArray*>(user);
  const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
  if (line.size() > 9 && line.left(9).compare("location:", Qt::CaseInsensitive) == 0)
    *location = line.mid(9).trimmed().left(2048);
  return size * count;
}

// Makes an address that leaves its port out equal to one that spells it out: https without a port
// and https with port 443 both give 443.
int DefaultPort(const QUrl& url) {
  return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

Qel::CError WebError(const char* key, const QString& server, const QString& detail = {}) {
  Qel::CError error(key);
  error.Param(Qel::CUnicodeString(server));
  error.Param(Qel::CUnicodeString(detail));
  return error;
}

}  // namespace

QString NormalizeServerUrl(QString url) {
  url = url.trimmed();
  url.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const int schemeEnd = url.indexOf(QLatin1String("://"));
  const QString scheme = schemeEnd > 0 ? url.left(schemeEnd) : QString();
  if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
      scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
    url = scheme.toLower() + url.mid(schemeEnd);
  else
    url.prepend(QLatin1String("https://"));
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// State behind the connection. The handle stays null until it is first needed and is freed by the
// connection's destructor. The base is the parsed form of settings.serverUrl and SetSettings
// replaces both together, because the checks read the base while messages fall back on the typed
// address when it has no host.
struct CWebServiceConnection::CData {
  CURL* curl = nullptr;
  CWebServiceSettings settings;
  QUrl base;
  bool hasContentTypes = false;

  QString Server() const { return base.host().isEmpty() ? settings.serverUrl : base.host(); }

  // Runs before each request, so an unusable address raises before libcurl sees it. Credentials in
  // the address are refused because they have settings of their own, and a query because Endpoint
  // puts its own there.
  void CheckBase() const {
    if (settings.serverUrl.trimmed().isEmpty()) Qel::ThrowError(Qel::CError("MSG_EXP_WEB_NO_ADDRESS"));
    if (!base.isValid() || base.host().isEmpty() || !base.userName().isEmpty() || !base.password().isEmpty() ||
        base.hasQuery() || base.hasFragment())
      Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ADDRESS", settings.serverUrl));
    // Nothing, credentials least of all, goes over plain http.
    if (base.scheme() != QLatin1String("https")) Qel::ThrowError(WebError("MSG_EXP_WEB_NOT_HTTPS", Server()));
  }

  // The service may sit below the root of its host: a base path of /docs or /docs/ gives
  // /docs/qv-library/v1/items for the name "items". The trailing slash goes first because
  // ProtocolPath begins with one.
  QUrl Endpoint(const char* name, const QUrlQuery& query) const {
    QUrl url = base;
    QString path = base.path();
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QLatin1String(ProtocolPath) + QLatin1String(name));
    url.setQuery(query);
    return url;
  }

  // One request; answers the body of a 2xx answer and raises for everything else.
  QByteArray Request(const QUrl& url, curl_mime* form, long* status = nullptr) {
    CheckBase();
    if (!curl) {
      InitCurl();
      curl = curl_easy_init();
      if (!curl) Qel::ThrowError(WebError("MSG_EXP_WEB_CANNOT_CONNECT", Server(), QStringLiteral("libcurl")));
    }
    // The reset also drops all options, so everything below, the certificate checks included, must
    // be set again for each request.
    curl_easy_reset(curl);  // keeps the open connection for the next request
    QByteArray answer, location;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect is never followed: it could carry the credentials to another host.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Names the directory of system certificates outright, because CAINFO below replaces libcurl's
    // default bundle; with both set, certificates from either place are accepted.
    curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    QByteArray certificates;
    if (!settings.certificateFile.isEmpty()) {
      const QFileInfo info(settings.certificateFile);
      if (!info.isFile() || info.isSymLink() || info.size() > MaxCertificateFileBytes)
        Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_CERTIFICATE_FILE", Server(), settings.certificateFile));
      certificates = QFile::encodeName(settings.certificateFile);
      curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.constData());
    }
    const QByteArray proxy = settings.proxyServer.trimmed().toUtf8();
    // Without a proxy in the settings none is taken from the environment either.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
      if (settings.proxyPort > 0) curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(settings.proxyPort));
      curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!user.isEmpty() || !password.isEmpty()) {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Both timeouts get at least 1, because libcurl reads 0 as its own default for connecting and
    // as no limit for a stalled transfer. With 30, a transfer is cut after 30 seconds below one
    // byte per second; its whole length has no limit, so a large file may take longer as long as
    // it moves.
    const long timeout = std::max(1, settings.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &location);
    if (form) curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    const CURLcode result = curl_easy_perform(curl);
    // The password leaves the handle with this request.
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
    if (result != CURLE_OK) {
      const QString detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)).trimmed();
      switch (result) {
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
        Qel::ThrowError(WebError("MSG_EXP_WEB_UNTRUSTED", Server(), detail));
      case CURLE_WRITE_ERROR:
        Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", Server(), detail));
      default:
        Qel::ThrowError(WebError("MSG_EXP_WEB_CANNOT_CONNECT", Server(), detail));
      }
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (status) *status = code;
    if (code >= 300 && code < 400) {
      // The location may be relative: /login resolves against the requested address and names the
      // same host, while a full address names its own. The target is only reported.
      const QUrl target = url.resolved(QUrl::fromEncoded(location));
      Qel::ThrowError(
          WebError("MSG_EXP_WEB_REDIRECTED", Server(), target.host().isEmpty() ? target.toString() : target.host()));
    }
    if (code == 401 || code == 403)
      Qel::ThrowError(WebError("MSG_EXP_WEB_LOGIN_REFUSED", Server(), QString::number(code)));
    if (code < 200 || code >= 300)
      Qel::ThrowError(WebError("MSG_EXP_WEB_SERVER_ERROR", Server(), QString::number(code)));
    return answer;
  }

  QJsonObject RequestObject(const QUrl& url, curl_mime* form = nullptr, long* status = nullptr) {
    return ObjectOf(Request(url, form, status));
  }

  // The size is tested again because the public readers such as ItemsIn take bytes that need not
  // have come through Request. Only an object is accepted at the top; a bare list is refused even
  // when it parses.
  QJsonObject ObjectOf(const QByteArray& answer) const {
    if (answer.size() > MaxAnswerBytes) Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", Server()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
      Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", Server(), error.errorString()));
    return document.object();
  }

  QJsonArray ListOf(const QJsonObject& object, const char* name) const {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isArray() || value.toArray().size() > MaxListEntries)
      Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", Server(), QLatin1String(name)));
    return value.toArray();
  }

  // An optional text may be absent, but null, a number or a text over 4096 characters still
  // raises. The readers of libraries, content types and items rely on this for entries that are
  // not objects: toObject turns those into an empty object, and the first required text then
  // fails.
  QString TextOf(const QJsonObject& object, const char* name, bool required = true) const {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isString() && value.toString().size() <= 4096) return value.toString();
    if (!required && value.isUndefined()) return {};
    Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", Server(), QLatin1String(name)));
  }

  // Scheme, host, port and path are compared part by part, since a plain prefix test would let a
  // longer host name through. With a base path of /docs, /docs and /docs/a pass but /docs2 does
  // not, because the slash is part of the test. QUrl's path() answers the decoded form, so dots
  // written as %2E meet the /../ test as well.
  bool IsOnServer(const QString& text) const {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || DefaultPort(url) != DefaultPort(base))
      return false;
    QString root = base.path();
    if (root.endsWith(QLatin1Char('/'))) root.chop(1);
    const QString path = url.path();
    if (path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/.."))) return false;
    return path == root || path.startsWith(root + QLatin1Char('/'));
  }

  QString UrlOf(const QJsonObject& object, const char* name) const {
    const QString url = TextOf(object, name);
    // An address elsewhere would take the next request, and the credentials, off the configured server.
    if (!IsOnServer(url)) Qel::ThrowError(WebError("MSG_EXP_WEB_FOREIGN_ADDRESS", Server(), url));
    return url;
  }
};

CWebServiceConnection::CWebServiceConnection() : m_data(std::make_unique<CData>()) {}

CWebServiceConnection::~CWebServiceConnection() {
  if (m_data->curl) curl_easy_cleanup(m_data->curl);
}

// The comparison has to come before the old settings are overwritten. User name, password and
// timeout are left out of it, because Request sets them anew each time and an open connection can
// go on serving.
void CWebServiceConnection::SetSettings(const CWebServiceSettings& settings) {
  const bool sameServer =
      settings.serverUrl == m_data->settings.serverUrl && settings.proxyServer == m_data->settings.proxyServer &&
      settings.proxyPort == m_data->settings.proxyPort && settings.certificateFile == m_data->settings.certificateFile;
  m_data->settings = settings;
  m_data->base = QUrl(settings.serverUrl, QUrl::StrictMode);
  if (!m_data->base.path().isEmpty() && !m_data->base.path().startsWith(QLatin1Char('/'))) m_data->base = QUrl();
  m_data->hasContentTypes = false;
  // Another server, proxy or trust: no connection of the old settings is used again.
  if (!sameServer && m_data->curl) {
    curl_easy_cleanup(m_data->curl);
    m_data->curl = nullptr;
  }
}

const CWebServiceSettings& CWebServiceConnection::GetSettings() const { return m_data->settings; }

QString CWebServiceConnection::ServerName() const { return m_data->Server(); }

bool CWebServiceConnection::IsOnServer(const QString& url) const { return m_data->IsOnServer(url); }

std::vector<CWebLibrary> CWebServiceConnection::GetLibraries() {
  return LibrariesIn(m_data->Request(m_data->Endpoint("libraries", {}), nullptr));
}

// Turns the bytes into libraries, with UrlOf checking each address. The contentTypes flag is
// stored only after all entries were read, so an answer that raises leaves the earlier value; a
// missing flag counts as false.
std::vector<CWebLibrary> CWebServiceConnection::LibrariesIn(const QByteArray& bytes) {
  const QJsonObject answer = m_data->ObjectOf(bytes);
  std::vector<CWebLibrary> libraries;
  for (const QJsonValue& value : m_data->ListOf(answer, "libraries")) {
    const QJsonObject library = value.toObject();
    libraries.push_back(
        {m_data->TextOf(library, "id"), m_data->TextOf(library, "title"), m_data->UrlOf(library, "url")});
  }
  m_data->hasContentTypes = answer.value(QLatin1String("contentTypes")).toBool(false);
  return libraries;
}

bool CWebServiceConnection::HasContentTypes() const { return m_data->hasContentTypes; }

std::vector<CWebContentType> CWebServiceConnection::GetContentTypes(const QString& libraryId) {
  QUrlQuery query;
  // The id is encoded beforehand because QUrlQuery leaves + and % as they stand, and many servers
  // read + as a blank. Encoded, A+B travels as A%2BB.
  query.addQueryItem(QStringLiteral("library"), QString::fromUtf8(QUrl::toPercentEncoding(libraryId)));
  return ContentTypesIn(m_data->Request(m_data->Endpoint("contenttypes", query), nullptr));
}

std::vector<CWebContentType> CWebServiceConnection::ContentTypesIn(const QByteArray& bytes) const {
  const QJsonObject answer = m_data->ObjectOf(bytes);
  std::vector<CWebContentType> types;
  for (const QJsonValue& value : m_data->ListOf(answer, "contentTypes")) {
    const QJsonObject type = value.toObject();
    types.push_back({m_data->TextOf(type, "id", false), m_data->TextOf(type, "name")});
  }
  return types;
}

std::vector<CWebItem> CWebServiceConnection::GetItems(const QString& folderUrl) {
  // Checked here although Request does it again: with an unusable base, IsOnServer would refuse
  // the folder, and the error would blame the folder's address instead of the settings.
  m_data->CheckBase();
  if (!m_data->IsOnServer(folderUrl)) Qel::ThrowError(WebError("MSG_EXP_WEB_FOREIGN_ADDRESS", ServerName(), folderUrl));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("folder"), QString::fromUtf8(QUrl::toPercentEncoding(folderUrl)));
  return ItemsIn(m_data->Request(m_data->Endpoint("items", query), nullptr));
}

std::vector<CWebItem> CWebServiceConnection::ItemsIn(const QByteArray& bytes) const {
  const QJsonObject answer = m_data->ObjectOf(bytes);
  std::vector<CWebItem> items;
  for (const QJsonValue& value : m_data->ListOf(answer, "items")) {
    const QJsonObject item = value.toObject();
    items.push_back({m_data->UrlOf(item, "url"), item.value(QLatin1String("folder")).toBool(false)});
  }
  return items;
}

CSchemaTable CWebServiceConnection::GetColumns(const QString& libraryId) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("library"), QString::fromUtf8(QUrl::toPercentEncoding(libraryId)));
  return ColumnsIn(m_data->Request(m_data->Endpoint("columns", query), nullptr));
}

CSchemaTable CWebServiceConnection::ColumnsIn(const QByteArray& bytes) const {
  const QJsonObject answer = m_data->ObjectOf(bytes);
  CSchemaTable table;
  table.name = m_data->TextOf(answer, "name");
  table.kind = 0;
  for (const QJsonValue& value : m_data->ListOf(answer, "columns")) {
    const QJsonObject column = value.toObject();
    // toInt gives its default for a missing, non-numeric or fractional value, so a column without
    // a type becomes -1 and is refused, while one without a key gets 0 and passes.
    const int type = column.value(QLatin1String("type")).toInt(-1);
    const int key = column.value(QLatin1String("key")).toInt(0);
    if (type < 0 || type > 10 || key < 0 || key > 4)
      Qel::ThrowError(WebError("MSG_EXP_WEB_BAD_ANSWER", ServerName(), QStringLiteral("columns")));
    table.columns.push_back({m_data->TextOf(column, "name"), type, key});
  }
  return table;
}

void CWebServiceConnection::Upload(const CWebUpload& upload) {
  m_data->CheckBase();
  if (!m_data->IsOnServer(upload.folderUrl))
    Qel::ThrowError(WebError("MSG_EXP_WEB_FOREIGN_ADDRESS", ServerName(), upload.folderUrl));
  QJsonObject values;
  for (const auto& [column, value] : upload.values) values.insert(column, value);
  const QByteArray valuesText = QJsonDocument(values).toJson(QJsonDocument::Compact);
  QUrlQuery query;
  const auto encoded = [](const QString& text) { return QString::fromUtf8(QUrl::toPercentEncoding(text)); };
  query.addQueryItem(QStringLiteral("library"), encoded(upload.libraryId));
  query.addQueryItem(QStringLiteral("folder"), encoded(upload.folderUrl));
  query.addQueryItem(QStringLiteral("name"), encoded(upload.fileName));
  query.addQueryItem(QStringLiteral("contentType"), encoded(upload.contentType));

  // curl_mime_init ties the form to a handle, so one must exist before Request would make it;
  // Request then finds and uses this one.
  if (!m_data->curl) {
    InitCurl();
    m_data->curl = curl_easy_init();
  }
  // Frees the form on each way out, the errors Request raises included, and only after the
  // transfer that reads from it.
  struct CForm {
    curl_mime* mime;
    ~CForm() { curl_mime_free(mime); }
  } form{curl_mime_init(m_data->curl)};
  curl_mimepart* part = curl_mime_addpart(form.mime);
  curl_mime_name(part, "values");
  curl_mime_data(part, valuesText.constData(), size_t(valuesText.size()));
  curl_mime_type(part, "application/json");
  part = curl_mime_addpart(form.mime);
  curl_mime_name(part, "file");
  const QByteArray fileName = upload.fileName.toUtf8();
  curl_mime_filename(part, fileName.constData());
  curl_mime_data(part, upload.content.constData(), size_t(upload.content.size()));
  curl_mime_type(part, "application/octet-stream");

  long status = 0;
  const QJsonObject answer = m_data->RequestObject(m_data->Endpoint("upload", query), form.mime, &status);
  // Only the server's own account of what it stored counts: the file's digest and size and every value.
  const QByteArray digest = QCryptographicHash::hash(upload.content, QCryptographicHash::Sha256).toHex();
  // Any 2xx status gets past Request, yet only 201 counts here. The digest is compared as text
  // with Qt's lower-case hex, so one in capitals is not confirmed, and the values must match
  // exactly, with no column missing, added or changed. A missing size reads as -1, which no file
  // has. When this raises, the server may still have stored the file.
  const bool confirmed = status == 201 && answer.value(QLatin1String("sha256")).toString().toLatin1() == digest &&
                         answer.value(QLatin1String("size")).toInteger(-1) == upload.content.size() &&
                         answer.value(QLatin1String("values")).toObject() == values;
  if (!confirmed) Qel::ThrowError(WebError("MSG_EXP_WEB_NOT_CONFIRMED", ServerName(), upload.fileName));
}

// Normalizing here gives SetSettings one spelling to compare, so an address typed with or without
// its trailing slash keeps the open connection. The timeout stays at the struct's default.
CWebServiceSettings WebServiceSettings(const FormsController::ISharePointExportOptions& options) {
  CWebServiceSettings settings;
  settings.serverUrl = NormalizeServerUrl(options.GetServerUrl().Q());
  settings.proxyServer = ConnectionOptions(options).GetProxyServer().Q();
  settings.proxyPort = ConnectionOptions(options).GetProxyPort();
  settings.carriedText = ConnectionOptions(options).GetCarriedText().Q();
  settings.userName = options.GetUserName().Q();
  settings.certificateFile = ConnectionOptions(options).GetCertificateFile().Q();
  return settings;
}

namespace {

// One field's way into a column, worked out per definition and used for all its documents. The
// format is filled only for a column of type 0.
struct CMappedValue {
  QString column;
  int64_t fieldId = 0;
  QString format;
};

// The fields of a definition that go into existing columns of the library: a stored target that names no column
// of the library, or one whose type does not take the field, sends nothing (the service makes no columns).
std::vector<CMappedValue> MappedValues(FormsController::ISharePointExportOptions& options,
                                       FormsController::IDocumentTemplate* definition, const CSchemaTable& table) {
  std::vector<CMappedValue> values;
  if (!definition) return values;
  // The mappings are prepared on a duplicate, so what the mapper adds or changes there does not
  // touch the caller's options.
  const auto copy = Qel::CheckedCast<FormsController::IExportOptions>(Qel::DuplicateObject(options));
  CFieldMapper mapper(definition, *copy);
  mapper.PrepareFieldMappings();
  const auto list = copy->GetFieldMappings();
  QSet<QString> used;
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto entry = list->GetAt(i);
    FormsController::ITemplateNode* field = mapper.FieldOf(*entry);
    if (!field || entry->IsExcluded()) continue;
    QString name = RemoveNameMarkers(entry->GetTarget().Q()).trimmed();
    // A target that is empty once its markers and blanks are gone stands for a column named like
    // the field.
    if (name.isEmpty()) name = field->GetName().Q();
    const int column = FindSchemaColumn(&table, name, entry->GetKind());
    if (column < 0) continue;
    const CSchemaColumn& found = table.columns[size_t(column)];
    // The first entry whose type fits gets the column, and later ones naming it are dropped. An
    // entry refused for its type does not reserve the column, so a following one may still take
    // it.
    if (used.contains(found.name) || !IsColumnTypeAccepted(field, entry->GetKind(), found.type)) continue;
    used.insert(found.name);
    values.push_back({found.name, field->GetId(), found.type == 0 ? entry->GetFormat().Q() : QString()});
  }
  return values;
}

}  // namespace

int ExportDocumentsToWebService(FormsController::ISharePointExportOptions& options, CWebServiceConnection& connection,
                                FormsController::IBatch& batch,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                const std::function<void(int)>& progress, const TServiceCall& serviceCall) {
  // The work passed to this holds references to locals, and its results are read right after, so
  // serviceCall must have finished it, and passed on its errors, before returning.
  const auto call = [&serviceCall](const std::function<void()>& work) { serviceCall ? serviceCall(work) : work(); };
  for (const auto& document : documents)
    if (!document || document->IsDeleted() || document->GetBatch().Get() != &batch) Qel::GenerateInternalError();
  const QString libraryId = ConnectionOptions(options).GetLibrary().Q();
  if (libraryId.isEmpty()) Qel::ThrowError(Qel::CError("MSG_EXP_WEB_NO_LIBRARY"));
  QString folder;
  CSchemaTable table;
  call([&] {
    for (const CWebLibrary& library : connection.GetLibraries())
      if (library.id == libraryId) folder = library.url;
    if (!folder.isEmpty()) table = connection.GetColumns(libraryId);
  });
  // A library's address cannot be empty, as UrlOf would have raised, so an empty folder here means
  // that no library has the id.
  if (folder.isEmpty()) Qel::ThrowError(WebError("MSG_EXP_WEB_LIBRARY_GONE", connection.ServerName(), libraryId));
  if (!options.GetFolder().IsEmpty()) folder = options.GetFolder().Q();

  const auto images = options.GetImageOptions();
  const QString extension = images->GetFileExtension(images->GetFormat()).Q();
  const auto redacted = options.GetRedactedFields();
  const auto naming = options.GetFileNaming();
  QTemporaryDir scratch;
  if (!scratch.isValid()) Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(scratch.path()));
  std::map<int64_t, std::vector<CMappedValue>> mappedByDefinition;
  // What the server confirmed is marked exported whatever happens to the documents after it: on the way out of
  // a failure as at the end, in one transaction.
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> confirmed;
  const auto markConfirmed = [&] {
    if (!confirmed.IsEmpty()) MarkExported(batch, confirmed);
  };
  int done = 0;
  FormsController::CTypedValueReader reader;
  for (const auto& document : documents) {
    CWebUpload upload;
    try {
      FormsController::FillServiceFields(document.Get());
      const auto definition = document->GetTemplate();
      const int64_t definitionKey = definition ? definition->GetId() : 0;
      auto mapped = mappedByDefinition.find(definitionKey);
      // Worked out at the first document of a definition and reused for its others. Documents
      // without a definition share key 0 and send their file without values.
      if (mapped == mappedByDefinition.end())
        mapped = mappedByDefinition.emplace(definitionKey, MappedValues(options, definition.Get(), table)).first;
      upload.libraryId = libraryId;
      upload.folderUrl = folder;
      upload.contentType = ConnectionOptions(options).GetContentType().Q();
      // One file name serves all documents: each file is read into memory and closed before the
      // next document writes over it, and the folder is removed along with scratch.
      const QString path = scratch.filePath(QStringLiteral("document.") + extension);
      const QString name = WriteDocumentFile(*images, *naming, redacted, batch, *document, path);
      upload.fileName = name + QLatin1Char('.') + extension;
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(path));
      upload.content = file.readAll();
      file.close();
      for (const CMappedValue& value : mapped->second)
        upload.values.emplace_back(value.column, ExportedFieldText(*document, value.fieldId, value.format, reader));
      call([&] { connection.Upload(upload); });
    } catch (const Qel::CException& error) {
      // With three documents and the second failing, the first is marked here, the second is named
      // in the error and the third is not tried.
      markConfirmed();
      Qel::ThrowError(
          Qel::CError("MSG_EXP_WEB_DOCUMENT_FAILED").Param(document->GetName()).Param(error.GetMessageText()));
    }
    confirmed.Add(document);
    ++done;
    if (progress) progress(done);
  }
  markConfirmed();
  return done;
}

}  // namespace Export
