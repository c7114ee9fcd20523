// A station's login to a processing server: saved logins in the desktop keyring and the verifier's password loop,
// against the real server of ServerCluster's run.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "Services/StationType.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelTime.h"
#include "server/PgConnection.h"
#include "Shared/Keyring.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace FormsController {
// Objects are created below by class name, so each test or fixture that does so calls this first
// and can then run alone.
void RegisterEngineClasses();
}

namespace QvServerTest {
// Makes the cluster's database and users once (ServerTests.cpp).
FormsController::Server::CPgConnection& Admin();
// The run's cluster stopped as a crash stops it, and started again; empty when done, else why not.
QString StopServer();
// A test that stops the server must start it again, since the tests that run later in the cluster
// use the same one.
QString StartServer();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A station type without a client type maps to -1. ST_Verificator's 2 is the number that ends the
// setting max_tickets_2, which limits the verifiers' tickets in a test further down.
TEST(ServerLogin, StationsConnectAsTheirClientType) {
  const std::pair<int, int> cases[] = {{ST_Admin, -1},      {ST_Operator, -1}, {ST_Validator, 3},
                                       {ST_Verificator, 2}, {ST_Setup, 5},     {ST_Unknown, -1}};
  for (const auto& [station, client] : cases) EXPECT_EQ(StationToServerClientType(station), client) << station;
}

// True when the keyring can be used. Callers skip, or leave out their keyring steps, when it is
// false.
bool NeedKeyring() { return CKeyring::IsAvailable(); }

TEST(ServerLogin, SavedLoginsLiveInTheKeyringUnderTheServersName) {
  if (!NeedKeyring())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  // The keyring outlives the test process, so an entry left by an earlier run must go before the
  // load that expects to find nothing.
  CKeyring::DeletePassword("server:capture.example:5433/quorvant");
  CServerCredentials record;
  // Both flags start as true, so the two false results below show that the load resets them rather
  // than leaving them alone.
  record.Found = record.Usable = true;
  LoadServerCredentials("capture.example:5433/quorvant", record);
  EXPECT_FALSE(record.Found);
  EXPECT_FALSE(record.Usable);

  // Saved with capitals in the host and loaded in lower case, so the entry's name must not depend
  // on case. The quote, line break and braces in the password must survive the stored form
  // unchanged.
  SaveServerCredentials("Capture.Example:5433/quorvant", "anna", "pa\"ss\nword{}");
  LoadServerCredentials("capture.example:5433/quorvant", record);
  EXPECT_TRUE(record.Found && record.Usable);
  EXPECT_EQ(record.UserName, Qel::CUnicodeString("anna"));
  EXPECT_EQ(record.Password, Qel::CUnicodeString("pa\"ss\nword{}"));

  // An entry this program did not write is found but not used.
  for (const char* stored : {"anna:secret", "{\"user\":\"anna\"}", "[1,2]"}) {
    // Writes straight to the keyring, past SaveServerCredentials, to get entries in a wrong form:
    // plain text, an object without a password, and an array.
    CKeyring::WritePassword("server:capture.example:5433/quorvant", stored);
    LoadServerCredentials("capture.example:5433/quorvant", record);
    EXPECT_TRUE(record.Found) << stored;
    EXPECT_FALSE(record.Usable) << stored;
    // The record still holds anna's login from the successful load above when the first entry is
    // read, so empty fields prove that an unusable entry clears what was there.
    EXPECT_TRUE(record.UserName.IsEmpty() && record.Password.IsEmpty()) << stored;
  }
  CKeyring::DeletePassword("server:capture.example:5433/quorvant");
}

// A server is named alike however its address was written, so that a login saved from one address is found from
// another: a project's address leaves the default port out, while a user may type it.
TEST(ServerLogin, OneServerHasOneNameWhetherItsDefaultPortIsWrittenOrNot) {
  RegisterEngineClasses();
  // Makes a new connection for each address, so nothing carries over from the case before. The
  // name comes from the address alone: no login is set and no server is contacted here.
  const auto nameOf = [](const char* address) {
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(address);
    return connection->GetServerName().Q();
  };
  // The name drops both the project and port 5432, so the first three addresses give
  // capture.example/quorvant. Port 5433 is not the default and stays:
  // capture.example:5433/quorvant.
  const struct {
    const char* address;
    const char* name;
  } cases[] = {
      {"postgresql://capture.example:5432/quorvant/Claims", "capture.example/quorvant"},
      {"postgresql://capture.example/quorvant/Claims", "capture.example/quorvant"},
      {"postgresql://capture.example:5432/quorvant", "capture.example/quorvant"},
      {"postgresql://capture.example:5433/quorvant/Claims", "capture.example:5433/quorvant"},
  };
  for (const auto& c : cases) EXPECT_EQ(nameOf(c.address), QString::fromLatin1(c.name)) << c.address;
}

// Where no server answers, nobody is asked who they are: the opening says there is no server there.
TEST(ServerLogin, WithoutAServerAtTheAddressNobodyIsAskedForALogin) {
  RegisterEngineClasses();
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  // A loopback port nothing listens on.
  connection->SetAddress("postgresql://127.0.0.1:9/quorvant/Claims");
  // A login left over for this server could hide a question that should not be asked. Without a
  // keyring there is nothing to delete, and the test still runs.
  if (NeedKeyring()) CKeyring::DeletePassword(Qel::CUnicodeString("server:") + connection->GetServerName());
  int asked = 0;
  // The comma expression counts the question and then returns false, which means the user
  // cancelled. The count therefore tells whether anyone was asked at all.
  AuthenticateServerConnection(connection.Get(), [&](const Qel::CUnicodeString&) { return ++asked, false; });
  EXPECT_EQ(asked, 0);
  Qel::CUnicodeString response;
  // Starts at -1 so that the 0 expected below must have been written by TestConnection.
  int32_t status = -1;
  EXPECT_FALSE(connection->TestConnection(response, status));
  EXPECT_EQ(status, 0);
  // The expected text is built from the same message keys, so the comparison doesn't depend on the
  // wording of the messages.
  EXPECT_EQ(response, Qel::CError("ERR_EN_SERVER_OFFLINE", {connection->GetServerName(),
                                                            Qel::GetMessageText("MSG_EN_SERVER_REASON_NOT_LISTENING")})
                          .GetMessageText());
}

// A station opening a project at an address where nothing listens, without a login saved for it: the verifier's
// session (which takes its ticket as it connects) and any station's opening of the project say that no server
// answers there, and neither asks for a login nor calls the missing user name a refusal.
TEST(ServerLogin, OpeningAProjectWhereNoServerListensSaysThatNoServerAnswers) {
  RegisterEngineClasses();
  const Qel::CUnicodeString address("postgresql://127.0.0.1:9/quorvant/Claims");
  if (NeedKeyring()) CKeyring::DeletePassword("server:127.0.0.1:9/quorvant");
  // The server's name here keeps port 9, which is not the default, and leaves out the project
  // Claims.
  const Qel::CUnicodeString expected =
      Qel::CError("ERR_EN_SERVER_OFFLINE",
                  {"127.0.0.1:9/quorvant", Qel::GetMessageText("MSG_EN_SERVER_REASON_NOT_LISTENING")})
          .GetMessageText();
  int asked = 0;
  const TEnterServerPassword ask = [&](const Qel::CUnicodeString&) { return ++asked, false; };
  // Turns an opening into the text of its error. An opening that throws nothing gives "(opened)",
  // which can't equal the expected message, so an unexpected success fails the comparison.
  const auto said = [](const std::function<void()>& opening) {
    try {
      opening();
    } catch (const Qel::CException& e) {
      return e.GetMessageText();
    }
    return Qel::CUnicodeString("(opened)");
  };
  // The stations may fail at different steps, the verifier already while taking its ticket in
  // Connect. Both steps run inside one call of said, so the same message is expected wherever the
  // error arises.
  for (int station : {ST_Verificator, ST_Validator, ST_Setup}) {
    SCOPED_TRACE(station);
    Qel::CPtr<CServerSession> session(new CServerSession(station, 0));
    EXPECT_EQ(said([&] {
                session->Connect(address, ask);
                Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
                project->OpenServerProject(session->GetConnection());
              }),
              expected);
    // Close is also called on a session whose opening has failed.
    session->Close();
  }
  // The counter is shared by the three stations, so 0 means that none of them asked.
  EXPECT_EQ(asked, 0);
}

TEST(ServerLoginInside, AStationIsAskedWhileTheServerAnswers401) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!NeedKeyring())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  // Called for its effect, not its result: the first call makes the users, and anna must exist
  // before the logins below.
  QvServerTest::Admin();
  struct Case {
    const char* name;
    const char* saved;                 // null: nothing saved; "garbage": an entry that cannot be read back
    std::vector<const char*> entered;  // null: the user cancels
    int asked;
    bool refused;
  };
  // In the third case the saved "nope" is refused, the first question saves "guess", which is
  // refused too, and the second saves "anna-pass", which is right: two questions. A right saved
  // login asks none.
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
    // Each case starts without the entry of the case before, since all of them use the same server
    // name.
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
    // This entry contains the right password but not in the form SaveServerCredentials writes.
    // Were it applied, the login would need no question; the case expects one.
    if (c.saved && Qel::CUnicodeString(c.saved) == Qel::CUnicodeString("garbage"))
      CKeyring::WritePassword(Qel::CUnicodeString("server:") + server, "anna/anna-pass");
    else if (c.saved)
      SaveServerCredentials(server, "anna", c.saved);
    int asked = 0;
    // The callback hands over no password. It saves the login in the keyring under the server's
    // name and returns true for another try, or returns false when the user cancels.
    const auto enter = [&](const Qel::CUnicodeString& name) {
      EXPECT_EQ(name, server) << c.name;
      // The counter moves after it has picked the answer, so the first question gets entry 0. One
      // question more than the case lists makes at() throw instead of reading past the end.
      const char* password = c.entered.at(size_t(asked++));
      if (!password) return false;
      SaveServerCredentials(name, "anna", password);
      return true;
    };
    try {
      AuthenticateServerConnection(connection.Get(), enter);
      // Reached only when the login returned normally, so a case that should be refused fails
      // here.
      EXPECT_FALSE(c.refused) << c.name;
      Qel::CUnicodeString response;
      int32_t status = 0;
      connection->TestConnection(response, status);
      // A fresh request with the login now set on the connection must be accepted, which shows
      // that the right password was really applied.
      EXPECT_EQ(status, 200) << c.name;
    } catch (const Qel::CError& e) {
      EXPECT_TRUE(c.refused) << c.name;
      EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_AUTHORITY_ERROR")) << c.name;
      // Ends the test unless there is exactly one parameter, because the next line reads the first
      // one.
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_EQ(e.Params()[0], Qel::GetMessageText("MSG_EN_SERVER_LOGIN_WRONG")) << e.Params()[0].Q().toStdString();
    }
    EXPECT_EQ(asked, c.asked) << c.name;
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
  }
}

}  // namespace

namespace {

// Counts the ticket calls that reach the real connection.
class CCountingConnection : public IServerConnection {
public:
  // Wraps a real connection so that a test can see which ticket calls a session makes and in what
  // order. Every method passes its arguments on unchanged; the three ticket methods first note
  // their name in calls.
  explicit CCountingConnection(Qel::CPtr<IServerConnection> inner) : m_inner(std::move(inner)) {}
  void SetAddress(const Qel::CUnicodeString& a) override { m_inner->SetAddress(a); }
  Qel::CUnicodeString GetServerName() const override { return m_inner->GetServerName(); }
  void SetUserName(const Qel::CUnicodeString& u) override { m_inner->SetUserName(u); }
  void SetPassword(const Qel::CUnicodeString& p) override { m_inner->SetPassword(p); }
  void SetRequireTls(bool r) override { m_inner->SetRequireTls(r); }
  bool TestConnection(Qel::CUnicodeString& r, int32_t& s) override { return m_inner->TestConnection(r, s); }
  void SetWorkingOfflineCallback(IWorkingOfflineCallback* c) override { m_inner->SetWorkingOfflineCallback(c); }
  void SetUserRole(int32_t r) override { m_inner->SetUserRole(r); }
  void SetClientType(int32_t t) override { m_inner->SetClientType(t); }
  Qel::CPtr<Qel::IObject> GetConnectionScope() override { return m_inner->GetConnectionScope(); }
  bool AcquireTicket(CServerTicket& t) override {
    // Noted before the call is passed on, so an attempt that fails or throws is listed as well.
    calls.push_back("acquire");
    return m_inner->AcquireTicket(t);
  }
  bool RenewTicket(CServerTicket& t) override {
    calls.push_back("renew");
    return m_inner->RenewTicket(t);
  }
  void ReleaseTicket(CServerTicket& t) override {
    calls.push_back("release");
    m_inner->ReleaseTicket(t);
  }
  Qel::CUnicodeString GetLastErrorText() const override { return m_inner->GetLastErrorText(); }
  bool IsOnline() const override { return m_inner->IsOnline(); }
  Qel::CPtr<IServerTaskManager> GetTaskManager() override { return m_inner->GetTaskManager(); }
  std::vector<CServerProjectEntry> GetProjects() override { return m_inner->GetProjects(); }
  std::vector<int32_t> GetUserRoles(int64_t projectId) override { return m_inner->GetUserRoles(projectId); }
  // In the order of the calls. Tests read it directly and clear it to look at one step alone.
  std::vector<std::string> calls;

private:
  Qel::CPtr<IServerConnection> m_inner;
};

// Gives each test a counted connection, a project to open and anna's saved login, and afterwards
// undoes the server settings and tickets a test may have left. The database is shared by the
// tests, so such leftovers would change the next one.
class ServerSessionInside : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    if (!NeedKeyring())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    RegisterEngineClasses();
    // SetUp runs before each test, so the project may exist already; the conflict clause then
    // leaves it as it is.
    QvServerTest::Admin().Exec("INSERT INTO qv_projects (name) VALUES ('Claims') ON CONFLICT DO NOTHING");
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    connection = Qel::CPtr<CCountingConnection>(new CCountingConnection(connections->CreateConnection()));
    path = QStringLiteral("postgresql://localhost:%1/qvserver/Claims").arg(qEnvironmentVariable("PGPORT"));
    // Saved under the server's name, without the project that path ends in, because logins belong
    // to a server and not to a project.
    SaveServerCredentials(QStringLiteral("localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT")), "anna",
                          "anna-pass");
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped the test, and outside the cluster there is
    // no server to reset.
    if (IsSkipped()) return;
    QvServerTest::Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    QvServerTest::Admin().Exec("DELETE FROM qv_settings WHERE name LIKE 'max_tickets_%'");
    QvServerTest::Admin().Exec("DELETE FROM qv_tickets");
  }
  Qel::CPtr<CCountingConnection> connection;
  Qel::CUnicodeString path;
};

TEST_F(ServerSessionInside, TheVerifiersTicketIsRenewedByTheRules) {
  Qel::CPtr<CServerSession> session(new CServerSession(ST_Verificator, UR_Verifier));
  // No callback is needed to ask for a password: the login saved by SetUp is right.
  session->Connect(connection.Get(), path, nullptr);
  EXPECT_EQ(connection->calls, std::vector<std::string>{"acquire"});
  const int64_t first = session->GetTicket().Id;
  EXPECT_NE(first, -1);

  // Before the expiry nothing goes to the server without force; with force the ticket is renewed in place.
  session->RenewTicket(false);
  EXPECT_EQ(connection->calls.size(), 1u);
  session->RenewTicket(true);
  EXPECT_EQ(connection->calls.back(), "renew");
  EXPECT_EQ(session->GetTicket().Id, first);

  // After the expiry the old ticket is released before a new one is acquired.
  QvServerTest::Admin().Exec("UPDATE qv_settings SET value = 0 WHERE name = 'ticket_seconds'");
  // With a lifetime of 0 seconds the renewed ticket expires at once. The loop below waits until
  // the tick count has passed its expiry.
  session->RenewTicket(true);
  while (Qel::CTime::GetTickCount() <= session->GetTicket().ExpiryTick) std::this_thread::yield();
  // The normal lifetime is back before the next renewal, so that the new ticket is not granted
  // already expired.
  QvServerTest::Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
  connection->calls.clear();
  // Not forced: the expiry alone must lead to the exchange. The earlier unforced call, on a ticket
  // still valid, made no call to the server.
  session->RenewTicket(false);
  EXPECT_EQ(connection->calls, (std::vector<std::string>{"release", "acquire"}));
  EXPECT_NE(session->GetTicket().Id, first);

  // A server that grants no ticket: the station's error.
  QvServerTest::Admin().Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_2', 1)");
  // The first session still holds its ticket, so with a limit of 1 there is none left for this
  // one.
  Qel::CPtr<CServerSession> second(new CServerSession(ST_Verificator, UR_Verifier));
  try {
    // This overload takes no connection, so the second session's calls do not show up in the
    // counted list.
    second->Connect(path, nullptr);
    ADD_FAILURE() << "a second verifier got a ticket beyond the limit";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_GET_TICKET_FAILED"));
  }
  // A failed Connect leaves the session without a connection.
  EXPECT_FALSE(second->GetConnection());
  session->Close();
  EXPECT_EQ(connection->calls.back(), "release");
  // An Id of -1 stands for no ticket, which is the state after Close as well as for a station that
  // never took one.
  EXPECT_EQ(session->GetTicket().Id, -1);
}

TEST_F(ServerSessionInside, OperatorsConnectWithoutATicket) {
  Qel::CPtr<CServerSession> session(new CServerSession(ST_Operator, UR_None));
  int asked = 0;
  session->Connect(connection.Get(), path, [&](const Qel::CUnicodeString&) { return ++asked, false; });
  session->EndOpening(true);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(connection->calls.empty());
  EXPECT_EQ(session->GetTicket().Id, -1);
  // ST_Operator has no client type and holds no ticket, so even a forced renewal is an error of
  // the caller and throws rather than doing nothing.
  EXPECT_THROW(session->RenewTicket(true), Qel::CInternalError);
  session->Close();
}

TEST_F(ServerSessionInside, TheStatusFollowsTheEngineOfflineAndBack) {
  Qel::CPtr<CServerSession> session(new CServerSession(ST_Validator, UR_None));
  // A login given to the connection is the one used while none is saved for the server.
  CKeyring::DeletePassword(QStringLiteral("server:localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT")));
  connection->SetUserName("ben");
  connection->SetPassword("ben-pass");
  // With anna's entry deleted and no callback to ask, the connection can only log in as ben.
  session->Connect(connection.Get(), path, nullptr);
  // The status text stays empty while the project is being opened; it appears once EndOpening has
  // been called.
  EXPECT_TRUE(session->GetStatusText().IsEmpty());
  session->EndOpening(true);
  EXPECT_EQ(session->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
  Qel::CPtr<IServerTaskManager> manager = connection->GetTaskManager();
  // A call that works before the outage, so the failure after the stop is due to the stopped
  // server and not to the login or the manager.
  manager->GetQueues(nullptr);
  // An outage: the server gone, not only the connection (one it ends while it runs is made again at once).
  ASSERT_EQ(QvServerTest::StopServer(), QString());
  // The order matters: the session is checked only after a call has failed, since that call is
  // what meets the outage.
  EXPECT_THROW(manager->GetQueues(nullptr), Qel::CError);
  EXPECT_FALSE(session->IsOnline());
  EXPECT_EQ(session->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_OFFLINE"));
  ASSERT_EQ(QvServerTest::StartServer(), QString());
  // The same manager and session are used again without a new Connect; one call that succeeds
  // brings the status back to online.
  manager->GetQueues(nullptr);
  EXPECT_TRUE(session->IsOnline());
  EXPECT_EQ(session->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE"));
  session->Close();
}

}  // namespace

}  // namespace QV_FILE_NS
