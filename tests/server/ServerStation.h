#pragma once
// A station's connection to the throw-away server as one of the test's own users.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelMessage.h"

#include <QString>
#include <QStringList>

namespace QvServerTest {

inline Qel::CPtr<FormsController::IServerConnection> StationAs(const QString& address, const char* user,
                                                               const char* password) {
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName(user);
  connection->SetPassword(password);
  return connection;
}

// What a station may say when the server goes away, in the program's words: the outage as the connection saw it.
inline QStringList OutageWords(const Qel::CUnicodeString& serverName) {
  QStringList texts;
  for (const char* reason :
       {"MSG_EN_SERVER_REASON_NOT_LISTENING", "MSG_EN_SERVER_REASON_CUT", "MSG_EN_SERVER_REASON_STARTING_OR_STOPPING"})
    texts << Qel::CError("ERR_EN_SERVER_OFFLINE", {serverName, Qel::GetMessageText(reason)}).GetMessageText().Q();
  return texts;
}

}  // namespace QvServerTest
