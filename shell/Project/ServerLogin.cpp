/*
 * Logs a server connection in, keeps the logins for it, and holds the connection of an open
 * project. AuthenticateServerConnection tries a login and on a 401 answer calls the question its
 * caller gave, which hands its answer back through OfferServerLogin and a map of attempts both
 * share. Saved logins come from the keyring first and from a map in memory second; the keyring and
 * both maps are keyed by NormalizeServerName, so one server has one entry in each. A
 * CServerSession goes through Connect, then EndOpening, and ends with Close; RenewTicket needs the
 * connection that Connect leaves.
 */
#include "Project/ServerLogin.h"

#include "Services/StationType.h"
#include "QelMessage.h"
#include "QelTime.h"
#include "Shared/Keyring.h"
#include "WexApp.h"
#include "server/ServerProjectStore.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QJsonObject>
#include <map>

namespace {

Qel::CUnicodeString KeyringKey(const Qel::CUnicodeString& serverName) {
  return Qel::CUnicodeString("server:") + NormalizeServerName(serverName);
}

// An entry is a small JSON object; anything longer was not written by this program.
constexpr int kMaxEntrySize = 8192;

// Logins entered while no keyring answered, by normalised server name; never written anywhere.
std::map<QString, std::pair<Qel::CUnicodeString, Qel::CUnicodeString>>& RunLogins() {
  static std::map<QString, std::pair<Qel::CUnicodeString, Qel::CUnicodeString>> logins;
  return logins;
}

bool FindRunLogin(const Qel::CUnicodeString& serverName, CServerCredentials& record) {
  const auto it = RunLogins().find(NormalizeServerName(serverName).Q());
  if (it == RunLogins().end()) return false;
  record.Found = record.Usable = true;
  record.UserName = it->second.first;
  record.Password = it->second.second;
  return true;
}

// Logins typed and not yet taken by the server, and the refusals the loop asks again after, by server name.
struct CLoginAttempt {
  // True from OfferServerLogin until the loop records a refusal. An entry with false holds just
  // the refused user name and the reason, and the loop then starts from the saved login.
  bool offered = false;
  Qel::CUnicodeString userName;
  Qel::CUnicodeString password;
  Qel::CUnicodeString refusal;
};
std::map<QString, CLoginAttempt>& LoginAttempts() {
  static std::map<QString, CLoginAttempt> attempts;
  return attempts;
}

// Keeps an accepted login in the keyring, or for this run where no keyring answers (saying so once).
void KeepAcceptedLogin(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                       const Qel::CUnicodeString& password) {
  try {
    SaveServerCredentials(serverName, userName, password);
  } catch (const Qel::CError& e) {
    if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
    KeepServerCredentialsForThisRun(serverName, userName, password);
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  }
}

}  // namespace

// The loop clears the server's entry when it starts, so an offer counts only when made from inside
// its question. The refusal of an earlier login stays in the entry until the loop replaces or
// erases it.
void OfferServerLogin(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                      const Qel::CUnicodeString& password) {
  CLoginAttempt& attempt = LoginAttempts()[NormalizeServerName(serverName).Q()];
  attempt.offered = true;
  attempt.userName = userName;
  attempt.password = password;
}

Qel::CUnicodeString GetServerLoginRefusal(const Qel::CUnicodeString& serverName, Qel::CUnicodeString* userName) {
  const auto it = LoginAttempts().find(NormalizeServerName(serverName).Q());
  if (it == LoginAttempts().end()) return {};
  if (userName) *userName = it->second.userName;
  return it->second.refusal;
}

void KeepServerCredentialsForThisRun(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                                     const Qel::CUnicodeString& password) {
  RunLogins()[NormalizeServerName(serverName).Q()] = {userName, password};
}

// Case is ignored in the host name but not after the first slash: " Srv.Local/Main " becomes
// "srv.local/Main". Changing this rule changes the keyring keys, and logins saved before would no
// longer be found.
Qel::CUnicodeString NormalizeServerName(const Qel::CUnicodeString& serverName) {
  QString name = serverName.Q().trimmed();
  const qsizetype slash = name.indexOf(u'/');
  const QString host = slash < 0 ? name : name.left(slash);
  return host.toLower() + (slash < 0 ? QString() : name.mid(slash));
}

// Found without Usable means that an entry exists but is too long, is no JSON object or lacks a
// text for user or password. A login kept for this run is looked up only when the keyring has no
// entry or is unavailable.
void LoadServerCredentials(const Qel::CUnicodeString& serverName, CServerCredentials& record) {
  record = CServerCredentials();
  std::optional<Qel::CUnicodeString> stored;
  try {
    stored = CKeyring::ReadPassword(KeyringKey(serverName));
  } catch (const Qel::CError& e) {
    if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
    FindRunLogin(serverName, record);
    return;
  }
  if (!stored) {
    FindRunLogin(serverName, record);
    return;
  }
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
  CKeyring::WritePassword(KeyringKey(serverName),
                          QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

void DeleteServerCredentials(const Qel::CUnicodeString& serverName) {
  RunLogins().erase(NormalizeServerName(serverName).Q());
  try {
    CKeyring::DeletePassword(KeyringKey(serverName));
  } catch (const Qel::CError& e) {
    if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
  }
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

// Returns on any answer other than 401, so a return alone does not prove that the server took the
// login. The connection keeps the login that was tried last.
void AuthenticateServerConnection(FormsController::IServerConnection* connection,
                                  const TEnterServerPassword& enterPassword) {
  QEL_ASSERT(connection);
  // Every station logs in as a user of its own: without a saved login, or with one the server refuses, the user is
  // asked, or a setup or validator station could never reach a server it was not given a login for elsewhere.
  const Qel::CUnicodeString server = connection->GetServerName();
  const QString key = NormalizeServerName(server).Q();
  // What was typed and not taken goes with the loop: the next login starts from what is saved.
  LoginAttempts().erase(key);
  const auto forget = qScopeGuard([&] { LoginAttempts().erase(key); });
  for (;;) {
    CLoginAttempt offered;
    if (const auto it = LoginAttempts().find(key); it != LoginAttempts().end() && it->second.offered)
      offered = it->second;
    Qel::CUnicodeString userName;
    if (offered.offered) {
      connection->SetUserName(offered.userName);
      connection->SetPassword(offered.password);
      userName = offered.userName;
    } else {
      CServerCredentials saved;
      LoadServerCredentials(server, saved);
      // A login the caller gave the connection stands until one is saved for the server.
      if (saved.Found && saved.Usable) {
        connection->SetUserName(saved.UserName);
        connection->SetPassword(saved.Password);
        userName = saved.UserName;
      }
    }
    Qel::CUnicodeString response;
    int32_t status = 0;
    connection->TestConnection(response, status);
    if (status == 200 && offered.offered) KeepAcceptedLogin(server, offered.userName, offered.password);
    if (status != 401) return;
    // Without a user name nothing was refused: the question is the first one.
    if (userName.IsEmpty()) {
      LoginAttempts().erase(key);
    } else {
      CLoginAttempt& refused = LoginAttempts()[key];
      // Clears the offered flag and the password along with the old reason. If the question
      // answers true without an offer, the next round therefore starts from the saved login.
      refused = CLoginAttempt();
      refused.userName = userName;
      refused.refusal = response;
    }
    // An empty function counts as a declined question, which makes the first 401 final.
    if (!enterPassword || !enterPassword(server)) Qel::ThrowError(Qel::CError("ERR_SH_AUTHORITY_ERROR", {response}));
  }
}

void CServerSession::Connect(const Qel::CUnicodeString& projectPath, const TEnterServerPassword& enterPassword) {
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  QEL_ASSERT(connections);
  Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
  QEL_ASSERT(connection);
  Connect(connection.Get(), projectPath, enterPassword);
}

// m_connection is set last, so a login or ticket that fails leaves the session without a
// connection and Connect can be called again. The address must come before the login, which looks
// logins up under the connection's server name.
void CServerSession::Connect(FormsController::IServerConnection* connection, const Qel::CUnicodeString& projectPath,
                             const TEnterServerPassword& enterPassword) {
  QEL_ASSERT(connection && !m_connection);
  Qel::CPtr<FormsController::IServerConnection> held(connection);
  held->SetAddress(projectPath);
  AuthenticateServerConnection(held.Get(), enterPassword);
  held->SetClientType(StationToServerClientType(m_stationType));
  held->SetUserRole(m_userRole);
  if (m_stationType == ST_Verificator) {
    m_scope = held->GetConnectionScope();
    if (!held->AcquireTicket(m_ticket)) {
      m_scope = nullptr;
      Qel::ThrowError(Qel::CError("ERR_SH_GET_TICKET_FAILED"));
    }
  }
  m_connection = held;
}

// Must follow Connect whether or not the opening worked, since it lets the scope go before
// anything else. A failed opening closes the session, which also releases the ticket.
void CServerSession::EndOpening(bool opened) {
  m_scope = nullptr;
  if (!m_connection) return;
  if (!opened) {
    Close();
    return;
  }
  m_connection->SetWorkingOfflineCallback(this);
  m_online = true;
  m_statusText = Qel::GetMessageText("MSG_SH_WORKING_ONLINE");
  FormsController::Server::StartTicketKeeper(m_connection.Get());
}

// Takes a ticket when none is held, renews the held one when forced, and otherwise replaces it
// only after its expiry tick. With ExpiryTick 5000 a call at 5000 returns at once, and one at 5001
// releases the ticket and acquires another.
void CServerSession::RenewTicket(bool force) {
  if (!m_connection || m_stationType != ST_Verificator) Qel::GenerateInternalError();
  bool ok = true;
  if (m_ticket.Id == -1) {
    ok = m_connection->AcquireTicket(m_ticket);
  } else if (force) {
    ok = m_connection->RenewTicket(m_ticket);
  } else if (Qel::CTime::GetTickCount() <= m_ticket.ExpiryTick) {
    return;
  } else {
    m_connection->ReleaseTicket(m_ticket);
    // An id of -1 stands for no ticket: RenewTicket then acquires one and Close has nothing to
    // release. It is set between the release and the acquire, so the released id is not used
    // again.
    m_ticket.Id = -1;
    ok = m_connection->AcquireTicket(m_ticket);
  }
  if (!ok) Qel::ThrowError(Qel::CError("ERR_SH_GET_TICKET_FAILED"));
}

void CServerSession::Close() {
  m_scope = nullptr;
  if (!m_connection) return;
  // Moved out first, so m_connection is null during the release and a second Close returns early.
  // The callback is taken off before the release too, so an offline report caused by it does not
  // reach this session.
  Qel::CPtr<FormsController::IServerConnection> connection = std::move(m_connection);
  connection->SetWorkingOfflineCallback(nullptr);
  if (m_ticket.Id != -1) {
    try {
      connection->ReleaseTicket(m_ticket);
    } catch (const Qel::CException&) {
      // A server out of reach lets the ticket expire by itself.
    }
    m_ticket.Id = -1;
  }
  m_online = false;
  m_statusText.Empty();
}

bool CServerSession::OnStartWorkingOffline(Qel::IObject*) {
  m_online = false;
  m_statusText = Qel::GetMessageText("MSG_SH_WORKING_OFFLINE");
  Wex::RequestIdleUpdate();
  return true;
}

void CServerSession::OnWorkingOfflineNotice(Qel::IObject*, const Qel::CUnicodeString&) {}

void CServerSession::OnStartWorkingOnline(Qel::IObject*) {
  m_online = true;
  m_statusText = Qel::GetMessageText("MSG_SH_WORKING_ONLINE");
  // The status bar shows it without waiting for the user's next step.
  Wex::RequestIdleUpdate();
}

void CServerSession::OnServerNotice(Qel::IObject*) { Wex::RequestIdleUpdate(); }
