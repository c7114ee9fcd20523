// The server address dialog of the verifier station against the real server of ServerCluster's run: the test
// button with a right and a wrong login, the login kept in the keyring on OK and used by the next connection
// without a question, and "no login" forgetting it.

#include "EngineServer.h"
#include "Project/EnterServerAddressDialog.h"
#include "Project/ServerLogin.h"
#include "Project/ServerProjectDialogs.h"
#include "QelMessage.h"
#include "Services/StationType.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace FormsController {
void RegisterEngineClasses();
}
namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

TEST(ServerLoginInside, TheAddressDialogsTestButtonAndTheVerifiersKeptLogin) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  QvServerTest::Admin();
  const QString address = QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT"));
  const Qel::CUnicodeString server = QStringLiteral("localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT"));
  DeleteServerCredentials(server);

  QvTest::CScriptedMessages messages;
  {
    CEnterServerAddressDialog dialog(nullptr, {}, true);
    dialog.AddressBox()->setEditText(address);
    EXPECT_TRUE(dialog.NoLoginButton()->isChecked()) << "nothing is kept for the server yet";
    EXPECT_FALSE(dialog.UserEdit()->isEnabled());
    dialog.WithLoginButton()->setChecked(true);
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "a login needs a user name and a password";
    dialog.UserEdit()->setText("anna");
    dialog.PasswordEdit()->setText("wrong-pass");
    ASSERT_TRUE(dialog.OkButton()->isEnabled());

    // A wrong password: the server is reached, the login refused, and the message never shows the password.
    EXPECT_FALSE(dialog.TestConnection());
    ASSERT_EQ(messages.Records().size(), 1u);
    const QString refused = messages.Records()[0].text.Q();
    EXPECT_TRUE(refused.startsWith(Qel::CMessage("MSG_SH_TEST_CONNECTION_REFUSED", QString()).Q().trimmed()))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains("wrong-pass"));

    dialog.PasswordEdit()->setText("anna-pass");
    EXPECT_TRUE(dialog.TestConnection());
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[1].text, Qel::CMessage("MSG_SH_TEST_CONNECTION_SUCCEED"));

    // A password over 200 characters is refused by name, and nothing is kept.
    dialog.PasswordEdit()->setText(QString(201, u'p'));
    dialog.accept();
    EXPECT_TRUE(dialog.GetAddress().isEmpty());
    ASSERT_EQ(messages.Records().size(), 3u);
    EXPECT_EQ(messages.Records()[2].text, Qel::CMessage("MSG_SH_PASSWORD_STRING_EXCEED", QString("200")));
    CServerCredentials none;
    LoadServerCredentials(server, none);
    EXPECT_FALSE(none.Found);

    dialog.PasswordEdit()->setText("anna-pass");
    dialog.accept();
    EXPECT_EQ(dialog.GetAddress(), address);
  }
  EXPECT_EQ(LoadServerAddressHistory().value(0), address);
  EXPECT_FALSE(LoadServerAddressHistory().join(' ').contains("anna-pass")) << "the history keeps addresses only";

  // The kept login is used next time: no question, and the server lets the verifier in.
  const Qel::CPtr<IServerConnection> connection = ConnectWithSavedLogin(address, ST_Verificator, UR_None);
  Qel::CUnicodeString response;
  int32_t status = 0;
  connection->TestConnection(response, status);
  EXPECT_EQ(status, 200) << response.Q().toStdString();
  EXPECT_EQ(messages.Records().size(), 3u);

  // The next dialog shows it; "no login" and OK forget it.
  {
    CEnterServerAddressDialog dialog(nullptr, {}, true);
    EXPECT_EQ(dialog.AddressBox()->currentText(), address);
    EXPECT_TRUE(dialog.WithLoginButton()->isChecked());
    EXPECT_EQ(dialog.UserEdit()->text(), "anna");
    EXPECT_EQ(dialog.PasswordEdit()->text(), "anna-pass");
    dialog.NoLoginButton()->setChecked(true);
    dialog.accept();
  }
  CServerCredentials forgotten;
  LoadServerCredentials(server, forgotten);
  EXPECT_FALSE(forgotten.Found);
}

TEST(ServerAddressDialog, AnAddressThatIsNoServerIsNamedAndATestOfAClosedPortSaysWhy) {
  RegisterEngineClasses();
  QvTest::CScriptedMessages messages;
  CEnterServerAddressDialog dialog(nullptr, {}, false);
  // Nothing listens on the port: the test says so and OK stays possible (the server may come up later).
  const QString closed = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(QvTest::FreePort());
  dialog.AddressBox()->setEditText(closed);
  EXPECT_FALSE(dialog.TestConnection());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_FALSE(messages.Records()[0].text.IsEmpty());
  EXPECT_NE(messages.Records()[0].text, Qel::CMessage("MSG_SH_TEST_CONNECTION_SUCCEED"));
}

// An address with a password in it, typed into the box, is refused by OK and by the test alike: the message names no
// part of the password, and the box keeps only what may be shown of the address, never the password.
TEST(ServerAddressDialog, AnAddressWithAPasswordIsRefusedAndTheBoxKeepsNothingOfIt) {
  RegisterEngineClasses();
  const QString server = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(QvTest::FreePort());
  struct Case {
    QString typed;
    QString kept;
  };
  const Case cases[] = {
      {QStringLiteral("postgresql://anna:S3cret@") + server.mid(13), server},
      {server + QStringLiteral("?user=anna&password=S3cret"), server},
      {QStringLiteral("host=127.0.0.1 password=S3cret"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    for (const bool test : {false, true}) {
      QvTest::CScriptedMessages messages;
      CEnterServerAddressDialog dialog(nullptr, {}, false);
      dialog.AddressBox()->setEditText(c.typed);
      if (test)
        EXPECT_FALSE(dialog.TestConnection());
      else
        dialog.accept();
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_FALSE(messages.Records()[0].text.Q().contains(QStringLiteral("S3cret")));
      EXPECT_EQ(dialog.AddressBox()->currentText(), c.kept);
    }
  }
}

}  // namespace QV_FILE_NS
