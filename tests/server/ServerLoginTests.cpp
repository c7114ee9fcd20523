// A station's login to a processing server: saved logins in the desktop keyring and the verifier's password loop,
// against the real server of ServerCluster's run.

#include "EngineServer.h"
#include "Frame/StationType.h"
#include "Project/ServerLogin.h"
#include "Shared/Keyring.h"

#include <gtest/gtest.h>

namespace FormsController {
void RegisterEngineClasses();
}

namespace FormsController::Server {
class CPgConnection;
}
namespace QvServerTest {
// Makes the cluster's database and users once (ServerTests.cpp).
FormsController::Server::CPgConnection& Admin();
}

using namespace FormsController;

namespace {

TEST(ServerLogin, StationsConnectAsTheirClientType) {
  const std::pair<int, int> cases[] = {{ST_Admin, -1}, {ST_Operator, -1}, {ST_Validator, 3},
                                       {ST_Verificator, 2}, {ST_Setup, 5}, {ST_Unknown, -1}};
  for (const auto& [station, client] : cases) EXPECT_EQ(StationToServerClientType(station), client) << station;
}

bool NeedKeyring() { return CKeyring::IsAvailable(); }

TEST(ServerLogin, SavedLoginsLiveInTheKeyringUnderTheServersName) {
  if (!NeedKeyring()) GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  CKeyring::DeletePassword("server:capture.example:5433/quorvant");
  CServerCredentials record;
  record.Found = record.Usable = true;
  LoadServerCredentials("capture.example:5433/quorvant", record);
  EXPECT_FALSE(record.Found);
  EXPECT_FALSE(record.Usable);

  SaveServerCredentials("Capture.Example:5433/quorvant", "anna", "pa\"ss\nword{}");
  LoadServerCredentials("capture.example:5433/quorvant", record);
  EXPECT_TRUE(record.Found && record.Usable);
  EXPECT_EQ(record.UserName, Qel::CUnicodeString("anna"));
  EXPECT_EQ(record.Password, Qel::CUnicodeString("pa\"ss\nword{}"));

  // An entry this program did not write is found but not used.
  for (const char* stored : {"anna:secret", "{\"user\":\"anna\"}", "[1,2]"}) {
    CKeyring::WritePassword("server:capture.example:5433/quorvant", stored);
    LoadServerCredentials("capture.example:5433/quorvant", record);
    EXPECT_TRUE(record.Found) << stored;
    EXPECT_FALSE(record.Usable) << stored;
    EXPECT_TRUE(record.UserName.IsEmpty() && record.Password.IsEmpty()) << stored;
  }
  CKeyring::DeletePassword("server:capture.example:5433/quorvant");
}

TEST(ServerLogin, OnlyTheVerifierStationLogsInHere) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress("postgresql://capture.example/quorvant/Claims");
  int asked = 0;
  for (int station : {ST_Admin, ST_Operator, ST_Validator, ST_Setup})
    AuthenticateServerConnection(connection.Get(), station, [&](const Qel::CUnicodeString&) { return ++asked, false; });
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(connection->IsOnline()) << "a request went out";
}

TEST(ServerLoginInside, TheVerifierIsAskedWhileTheServerAnswers401) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!NeedKeyring()) GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  QvServerTest::Admin();
  struct Case {
    const char* name;
    const char* saved;  // null: nothing saved; "garbage": an entry that cannot be read back
    std::vector<const char*> entered;  // null: the user cancels
    int asked;
    bool refused;
  };
  const Case cases[] = {
      {"saved login is right", "anna-pass", {}, 0, false},
      {"nothing saved, the right one entered", nullptr, {"anna-pass"}, 1, false},
      {"wrong twice, then right", "nope", {"guess", "anna-pass"}, 2, false},
      {"an unreadable entry is not applied", "garbage", {"anna-pass"}, 1, false},
      {"cancelled", "nope", {nullptr}, 1, true},
  };
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  for (const Case& c : cases) {
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT")));
    const Qel::CUnicodeString server = connection->GetServerName();
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
    if (c.saved && Qel::CUnicodeString(c.saved) == Qel::CUnicodeString("garbage"))
      CKeyring::WritePassword(Qel::CUnicodeString("server:") + server, "anna/anna-pass");
    else if (c.saved)
      SaveServerCredentials(server, "anna", c.saved);
    int asked = 0;
    const auto enter = [&](const Qel::CUnicodeString& name) {
      EXPECT_EQ(name, server) << c.name;
      const char* password = c.entered.at(size_t(asked++));
      if (!password) return false;
      SaveServerCredentials(name, "anna", password);
      return true;
    };
    try {
      AuthenticateServerConnection(connection.Get(), ST_Verificator, enter);
      EXPECT_FALSE(c.refused) << c.name;
      Qel::CUnicodeString response;
      int32_t status = 0;
      connection->TestConnection(response, status);
      EXPECT_EQ(status, 200) << c.name;
    } catch (const Qel::CError& e) {
      EXPECT_TRUE(c.refused) << c.name;
      EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_AUTHORITY_ERROR")) << c.name;
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_TRUE(e.Params()[0].Q().contains(u"authentication failed")) << e.Params()[0].Q().toStdString();
    }
    EXPECT_EQ(asked, c.asked) << c.name;
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
  }
}

}  // namespace
