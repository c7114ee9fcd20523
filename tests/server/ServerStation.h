#pragma once
// A station's connection to the throw-away server as one of the test's own users.

#include "EngineObjects.h"
#include "EngineServer.h"

#include <QString>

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

}  // namespace QvServerTest
