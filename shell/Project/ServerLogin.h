#pragma once
// Logging in to a processing server: saved logins in the desktop keyring, the password loop of the verifier
// station, and the client type a station connects as.

#include "EngineServer.h"

#include <functional>

// A saved login, as read back from the keyring.
struct CServerCredentials {
  // An entry exists for the server.
  bool Found = false;
  // The entry could be read back into a user name and a password.
  bool Usable = false;
  Qel::CUnicodeString UserName;
  Qel::CUnicodeString Password;
};

// The server's name as logins are kept under it: host names without case, the rest as given.
Qel::CUnicodeString NormalizeServerName(const Qel::CUnicodeString& serverName);

// Nothing found when no keyring service runs: the user is then asked each time.
void LoadServerCredentials(const Qel::CUnicodeString& serverName, CServerCredentials& record);
// Keeps the login in the keyring, never in a settings file; raises ERR_SH_KEYRING_UNAVAILABLE without one.
void SaveServerCredentials(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                           const Qel::CUnicodeString& password);

// Forgets the login kept for the server, in the keyring and for this run; nothing to forget is no error.
void DeleteServerCredentials(const Qel::CUnicodeString& serverName);

// Keeps a login in memory for the rest of the run, for a desktop without a keyring; LoadServerCredentials finds it
// when the keyring has nothing for the server.
void KeepServerCredentialsForThisRun(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                                     const Qel::CUnicodeString& password);

// Validator 2 → 3, verifier station 3 → 2, set-up station 4 → 5; the others connect as -1.
int StationToServerClientType(int stationType);

// Asks for the server's user name and password, starting from the saved ones (after a refusal: the refused user
// name and why); on OK offers them (OfferServerLogin) and answers true.
using TEnterServerPassword = std::function<bool(const Qel::CUnicodeString& serverName)>;

// A login the user typed for the server: the login loop tries it next, and saves it only once the server took it.
void OfferServerLogin(const Qel::CUnicodeString& serverName, const Qel::CUnicodeString& userName,
                      const Qel::CUnicodeString& password);
// Why the server refused the last login the loop tried, in the program's words, and that login's user name; empty
// when the loop is not asking again after a refusal.
Qel::CUnicodeString GetServerLoginRefusal(const Qel::CUnicodeString& serverName,
                                          Qel::CUnicodeString* userName = nullptr);

// Logs in with the login offered last, else the saved one (or the one the connection has), and while the server
// refuses it asks for another, saying why; a declined question raises ERR_SH_AUTHORITY_ERROR with the reason. A
// login typed is saved once the server accepted it, never before. Other answers (no server there) end the loop;
// the opening reports what follows from them.
void AuthenticateServerConnection(FormsController::IServerConnection* connection,
                                  const TEnterServerPassword& enterPassword);

// What a project on a server keeps of its server: the connection, the verifier station's ticket and the online
// or offline state that the status pane shows. The engine reports offline and online through it.
class CServerSession : public FormsController::IWorkingOfflineCallback {
public:
  CServerSession(int stationType, int userRole) : m_stationType(stationType), m_userRole(userRole) {}

  // Connects to the server the project path names: address, login, client type and role; on the verifier
  // station also holds the connection's scope until `EndOpening` and takes a ticket (ERR_SH_GET_TICKET_FAILED).
  void Connect(const Qel::CUnicodeString& projectPath, const TEnterServerPassword& enterPassword);
  // The same over a connection that exists already.
  void Connect(FormsController::IServerConnection* connection, const Qel::CUnicodeString& projectPath,
               const TEnterServerPassword& enterPassword);
  // The project has opened (or failed to): the scope goes; on success the session follows the engine's reports, and
  // the station's ticket is kept live from then on by the engine's keeper, whatever the station does.
  void EndOpening(bool opened);
  // Keeps the verifier station's ticket valid; see the rules inside. Raises ERR_SH_GET_TICKET_FAILED.
  void RenewTicket(bool force);
  // Releases the ticket and the connection.
  void Close();

  FormsController::IServerConnection* GetConnection() const { return m_connection.Get(); }
  const FormsController::CServerTicket& GetTicket() const { return m_ticket; }
  bool IsOnline() const { return m_online; }
  // "MSG_SH_WORKING_ONLINE" or "MSG_SH_WORKING_OFFLINE" once the project is open; empty before.
  Qel::CUnicodeString GetStatusText() const { return m_statusText; }

  bool OnStartWorkingOffline(Qel::IObject* connection) override;
  void OnWorkingOfflineNotice(Qel::IObject* connection, const Qel::CUnicodeString& text) override;
  void OnStartWorkingOnline(Qel::IObject* connection) override;
  void OnServerNotice(Qel::IObject* connection) override;

private:
  int m_stationType;
  int m_userRole;
  Qel::CPtr<FormsController::IServerConnection> m_connection;
  Qel::CPtr<Qel::IObject> m_scope;
  FormsController::CServerTicket m_ticket;
  bool m_online = false;
  Qel::CUnicodeString m_statusText;
};
