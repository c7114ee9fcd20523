#include "Project/ServerLogin.h"

#include "Frame/StationType.h"
#include "Shared/Keyring.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

Qel::CUnicodeString KeyringKey(const Qel::CUnicodeString& serverName) {
  return Qel::CUnicodeString("server:") + NormalizeServerName(serverName);
}

// An entry is a small JSON object; anything longer was not written by this program.
constexpr int kMaxEntrySize = 8192;

}  // namespace

Qel::CUnicodeString NormalizeServerName(const Qel::CUnicodeString& serverName) {
  QString name = serverName.Q().trimmed();
  const qsizetype slash = name.indexOf(u'/');
  const QString host = slash < 0 ? name : name.left(slash);
  return host.toLower() + (slash < 0 ? QString() : name.mid(slash));
}

void LoadServerCredentials(const Qel::CUnicodeString& serverName, CServerCredentials& record) {
  record = CServerCredentials();
  std::optional<Qel::CUnicodeString> stored;
  try {
    stored = CKeyring::ReadPassword(KeyringKey(serverName));
  } catch (const Qel::CError& e) {
    if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
    return;
  }
  if (!stored) return;
  record.Found = true;
  if (stored->Q().size() > kMaxEntrySize) return;
  const QJsonDocument document = QJsonDocument::fromJson(stored->Q().toUtf8());
  const QJsonObject entry = document.object();
  if (!document.isObject() || !entry.value(u"user").isString() || !entry.value(u"password").isString()) return;
  record.UserName = entry.value(u"user").toString();
  record.Password = entry.value(u"password").toString();
  record.Usable = true;
}

void SaveServerCredentials(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                           const Qel::CUnicodeString& password) {
  const QJsonObject entry{{QStringLiteral("user"), userName.Q()}, {QStringLiteral("password"), password.Q()}};
  CKeyring::WritePassword(KeyringKey(serverName), QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

int StationToServerClientType(int stationType) {
  switch (stationType) {
  case ST_Validator:
    return 3;
  case ST_Verificator:
    return 2;
  case ST_Setup:
    return 5;
  default:
    return -1;
  }
}

void AuthenticateServerConnection(FormsController::IServerConnection* connection, int stationType,
                                  const TEnterServerPassword& enterPassword) {
  QEL_ASSERT(connection);
  if (stationType != ST_Verificator) return;
  const Qel::CUnicodeString server = connection->GetServerName();
  for (;;) {
    CServerCredentials saved;
    LoadServerCredentials(server, saved);
    const bool apply = saved.Found && saved.Usable;
    connection->SetUserName(apply ? saved.UserName : Qel::CUnicodeString());
    connection->SetPassword(apply ? saved.Password : Qel::CUnicodeString());
    Qel::CUnicodeString response;
    int32_t status = 0;
    connection->TestConnection(response, status);
    if (status != 401) return;
    if (!enterPassword || !enterPassword(server)) Qel::ThrowError(Qel::CError("ERR_SH_AUTHORITY_ERROR", {response}));
  }
}
