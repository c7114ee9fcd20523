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

// Validator 2 → 3, verifier station 3 → 2, set-up station 4 → 5; the others connect as -1.
int StationToServerClientType(int stationType);

// Asks for the server's user name and password, starting from the saved ones; on OK saves them and answers true.
using TEnterServerPassword = std::function<bool(const Qel::CUnicodeString& serverName)>;

// On the verifier station: logs in with the saved login (or none), and while the server answers 401 asks for
// another; a declined question raises ERR_SH_AUTHORITY_ERROR with the server's answer. Other answers end the
// loop; the opening reports what follows from them. Other stations do nothing here.
void AuthenticateServerConnection(FormsController::IServerConnection* connection, int stationType,
                                  const TEnterServerPassword& enterPassword);
