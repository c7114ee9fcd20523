// The server password dialog as the verifier's login loop shows it: the real dialog from its template, offscreen,
// answered by typing into it, against the real server of ServerCluster's run.

#include "EngineServer.h"
#include "Services/StationType.h"
#include "Project/EnterServerPassword.h"
#include "Project/ServerProjectDialogs.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "Shared/Keyring.h"
#include "server/PgConnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace FormsController {
void RegisterEngineClasses();
}
namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QWidget* OpenPasswordDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == u"IDD_SH_ENTER_SERVER_PASSWORD" && w->isVisible()) return w;
  return nullptr;
}

// What the dialog showed when it came up.
struct CShown {
  QString serverText;
  QString userName;
  QString password;
  bool passwordHidden = false;
  // The password the keyring held for the server meanwhile.
  QString kept;
  // The text above the login stood whole in its label, from its first line to its last, as the dialog showed.
  bool wholeText = false;
};

// Answers each dialog that opens, in turn: a password typed and OK, or (null) Cancel.
class CDialogAnswers : public QObject {
public:
  explicit CDialogAnswers(std::vector<const char*> answers) : m_answers(std::move(answers)) {
    // Checked on every turn of the dialog's own modal loop, not on a clock.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { Answer(); });
    m_timer.start();
  }
  std::vector<CShown> shown;
  // The server whose kept login each showing notes; empty: none.
  Qel::CUnicodeString server;

private:
  void Answer() {
    QWidget* dialog = OpenPasswordDialog();
    if (!dialog || dialog == m_answered) return;
    m_answered = dialog;
    CShown s;
    auto* text = dialog->findChild<QLabel*>("serverText");
    s.serverText = text->text();
    // As shown: the label is as high as its wrapped text needs at its width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    s.wholeText =
        text->isVisible() && text->height() >= text->heightForWidth(text->width()) && text->geometry().top() >= 0;
    auto* user = dialog->findChild<QLineEdit*>("userEdit");
    auto* password = dialog->findChild<QLineEdit*>("passwordEdit");
    s.userName = user->text();
    s.password = password->text();
    s.passwordHidden = password->echoMode() == QLineEdit::Password;
    if (!server.IsEmpty()) {
      CServerCredentials saved;
      LoadServerCredentials(server, saved);
      s.kept = saved.Password.Q();
    }
    shown.push_back(s);
    const char* answer = m_answers.at(shown.size() - 1);
    if (!answer) {
      dialog->findChild<QPushButton*>("cancelButton")->click();
      return;
    }
    user->setText("anna");
    password->setText(QString::fromUtf8(answer));
    dialog->findChild<QPushButton*>("okButton")->click();
  }
  std::vector<const char*> m_answers;
  QTimer m_timer;
  // Guarded: the next attempt's dialog may be made at the address of the one answered and deleted before it.
  QPointer<QWidget> m_answered;
};

TEST(ServerLoginInside, TheRealPasswordDialogIsShownWhileTheServerAnswers401) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  QvServerTest::Admin();
  struct Case {
    const char* name;
    const char* saved;  // the password saved for anna; null: nothing saved
    std::vector<const char*> typed;
    bool refused;
  };
  const Case cases[] = {
      {"wrong saved, wrong typed, then right: three attempts", "nope", {"guess", "anna-pass"}, false},
      {"nothing saved, right typed", nullptr, {"anna-pass"}, false},
      {"cancelled", "nope", {nullptr}, true},
  };
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  for (const Case& c : cases) {
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT")));
    const Qel::CUnicodeString server = connection->GetServerName();
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
    if (c.saved) SaveServerCredentials(server, "anna", c.saved);
    CDialogAnswers answers(c.typed);
    answers.server = server;
    bool refused = false;
    try {
      AuthenticateServerConnection(connection.Get(), &AskServerPassword);
    } catch (const Qel::CError& e) {
      refused = true;
      EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_AUTHORITY_ERROR")) << c.name;
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_EQ(e.Params()[0], Qel::GetMessageText("MSG_EN_SERVER_LOGIN_WRONG")) << e.Params()[0].Q().toStdString();
    }
    EXPECT_EQ(refused, c.refused) << c.name;
    ASSERT_EQ(answers.shown.size(), c.typed.size()) << c.name;
    for (size_t i = 0; i < answers.shown.size(); ++i) {
      const CShown& s = answers.shown[i];
      EXPECT_TRUE(s.serverText.contains(server.Q())) << s.serverText.toStdString();
      EXPECT_TRUE(s.passwordHidden);
      EXPECT_TRUE(s.wholeText) << s.serverText.toStdString();
      // After a refusal the dialog says why in one line of its own, keeps the user name, and never offers the
      // refused password again.
      const bool refusedBefore = i > 0 || c.saved;
      EXPECT_EQ(s.serverText, refusedBefore ? Qel::CMessage("MSG_SH_ENTER_SERVER_PASSWORD_AGAIN", server,
                                                            Qel::GetMessageText("MSG_EN_SERVER_LOGIN_WRONG"))
                                                  .Q()
                                            : Qel::CMessage("MSG_SH_ENTER_SERVER_PASSWORD", server).Q())
          << c.name << " #" << i;
      EXPECT_EQ(s.userName, refusedBefore ? QStringLiteral("anna") : QString()) << c.name << " #" << i;
      EXPECT_EQ(s.password, QString()) << c.name << " #" << i;
      // Nothing typed is kept before the server took it.
      EXPECT_EQ(s.kept, QString::fromUtf8(c.saved ? c.saved : "")) << c.name << " #" << i;
    }
    if (!c.refused) {
      Qel::CUnicodeString response;
      int32_t status = 0;
      connection->TestConnection(response, status);
      EXPECT_EQ(status, 200) << c.name;
      // What was typed last is what the keyring keeps.
      CServerCredentials saved;
      LoadServerCredentials(server, saved);
      EXPECT_EQ(saved.Password, Qel::CUnicodeString("anna-pass")) << c.name;
    }
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
  }
}

// The setup station opens and uploads projects through the server's project list; a station that was never given
// a login must be asked for one there, or it could not reach the server at all.
TEST(ServerLoginInside, ASetupStationWithoutASavedLoginIsAskedBeforeTheProjectList) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE") || qEnvironmentVariableIsSet("QV_SERVER_CHILD_PROJECT"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  QvServerTest::Admin();
  const QString address = QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariable("PGPORT"));
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  const Qel::CUnicodeString server = [&] {
    Qel::CPtr<IServerConnection> probe = connections->CreateConnection();
    probe->SetAddress(address);
    return probe->GetServerName();
  }();
  CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
  CDialogAnswers answers({"anna-pass"});
  Qel::CPtr<IServerConnection> connection = ConnectWithSavedLogin(address, ST_Setup, UR_None);
  ASSERT_EQ(answers.shown.size(), 1u);
  EXPECT_TRUE(answers.shown[0].userName.isEmpty());
  Qel::CUnicodeString response;
  int32_t status = 0;
  connection->TestConnection(response, status);
  EXPECT_EQ(status, 200) << response.Q().toStdString();
  CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
}

TEST(ServerPasswordDialog, AUserNameIsNeededBeforeOkTakesIt) {
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  const Qel::CUnicodeString server("dialog.example/quorvant");
  CKeyring::DeletePassword("server:dialog.example/quorvant");
  int result = -1;
  bool stayedOpen = false;
  QWidget* answered = nullptr;
  // Checked on every turn of the dialog's own modal loop until it is up.
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* dialog = OpenPasswordDialog();
    if (!dialog || answered) return;
    answered = dialog;
    dialog->findChild<QLineEdit*>("passwordEdit")->setText("secret");
    // Blanks are no user name: the dialog stays and nothing is saved.
    dialog->findChild<QLineEdit*>("userEdit")->setText("   ");
    dialog->findChild<QPushButton*>("okButton")->click();
    stayedOpen = OpenPasswordDialog() == dialog;
    CServerCredentials saved;
    LoadServerCredentials(server, saved);
    EXPECT_FALSE(saved.Found);
    dialog->findChild<QPushButton*>("cancelButton")->click();
  });
  driver.start();
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher use(&messages);
  CEnterServerPassword dialog(server);
  result = dialog.DoModal();
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(result, int(Qel::IDOK));
  CServerCredentials saved;
  LoadServerCredentials(server, saved);
  EXPECT_FALSE(saved.Found);
}

}  // namespace

}  // namespace QV_FILE_NS
