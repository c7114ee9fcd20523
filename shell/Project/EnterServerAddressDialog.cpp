/*
 * Asks for a server address and, in the form with login fields, for the login to go with it. The
 * constructor fills an editable box from the stored history and connects its edits to
 * UpdateControls(), which decides whether OK and the test button can be pressed. With login
 * fields, a changed address also runs ShowStoredLogin(), which derives the server name from the
 * text and shows the login stored under that name. The test button tries the connection and stores
 * nothing. accept() checks the address, then the login, stores or deletes that login, and writes
 * the history last, so a refusal on the way leaves the history as it was.
 */
#include "Project/EnterServerAddressDialog.h"

#include "EngineServer.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Loading and saving both go through this accessor, so they cannot drift apart in key or value
// name.
Qel::CSetupArray<Qel::CUnicodeString> ServerAddressHistorySetting() { return {"Shell\\URLs_List", "URLStrs"}; }

Qel::CPtr<FormsController::IEnterpriseServerConnections> AddressConnections() {
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  // A failed creation ends in an internal error here, so callers use the result without a null
  // check.
  if (!connections) Qel::GenerateInternalError();
  return connections;
}

}  // namespace

QStringList LoadServerAddressHistory() {
  QStringList history;
  for (const Qel::CUnicodeString& entry : ServerAddressHistorySetting().Get()) {
    // Trimming comes before the comparison, so "srv" and " srv " count as one address; the first
    // one read stays, which is the more recent.
    const QString text = entry.Q().trimmed();
    // The setting is outside input: empty entries and repeats go, and so does whatever lies past the limit.
    if (text.isEmpty() || history.contains(text)) continue;
    history << text;
    if (history.size() == kServerAddressHistorySize) break;
  }
  return history;
}

// Stores the list as given. The limit and the absence of repeats come from
// AddToServerAddressHistory(), which accept() calls first.
void SaveServerAddressHistory(const QStringList& history) {
  Qel::CArray<Qel::CUnicodeString> entries;
  for (const QString& entry : history) entries.push_back(entry);
  ServerAddressHistorySetting().Set(entries);
}

QStringList AddToServerAddressHistory(QStringList history, const QString& address) {
  // Removal must come before the prepend, or it would take out the new entry too. [A, B, C] with B
  // becomes [B, A, C]; a full list of 16 with a new address grows to 17 and loses its last entry.
  history.removeAll(address);
  history.prepend(address);
  while (history.size() > kServerAddressHistorySize) history.removeLast();
  return history;
}

CEnterServerAddressDialog::CEnterServerAddressDialog(QWidget* parent, const Qel::CUnicodeString& caption,
                                                     bool withLogin)
    : QDialog(parent), m_loginControls(withLogin), m_history(LoadServerAddressHistory()) {
  setObjectName(QStringLiteral("enterServerAddressDialog"));
  setWindowTitle(caption.IsEmpty() ? Qel::GetMessageText("MSG_SH_OPEN_SERVER_PROJECT_CAPTION").Q() : caption.Q());
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Qel::GetMessageText("MSG_SH_SERVER_ADDRESS_PROMPT").Q(), this);
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  m_addressBox = new QComboBox(this);
  m_addressBox->setObjectName(QString::number(IDC_ADDRESS));
  m_addressBox->setEditable(true);
  // Without this, Enter in the box would add the typed text to the list; the history is to change
  // only in accept().
  m_addressBox->setInsertPolicy(QComboBox::NoInsert);
  m_addressBox->setMinimumContentsLength(40);
  m_addressBox->addItems(m_history);
  m_addressBox->setCurrentIndex(m_history.isEmpty() ? -1 : 0);
  m_addressBox->lineEdit()->selectAll();
  m_addressBox->lineEdit()->setMaxLength(2048);
  label->setBuddy(m_addressBox);
  row->addWidget(m_addressBox, 1);
  m_test = new QPushButton(Qel::GetMessageText("MSG_SH_TEST_CONNECTION_BUTTON").Q(), this);
  m_test->setObjectName(QString::number(IDC_TEST));
  // Push buttons in a dialog are auto-default, so Enter could otherwise run the test instead of
  // OK.
  m_test->setAutoDefault(false);
  row->addWidget(m_test);
  layout->addLayout(row);

  // Without login fields the four pointers set here stay null, so other methods must check
  // m_loginControls before using them.
  if (m_loginControls) {
    auto* group = new QGroupBox(Qel::GetMessageText("MSG_SH_SERVER_LOGIN_GROUP").Q(), this);
    auto* form = new QFormLayout(group);
    m_noLogin = new QRadioButton(Qel::GetMessageText("MSG_SH_SERVER_NO_LOGIN").Q(), group);
    m_noLogin->setObjectName(QString::number(IDC_NO_LOGIN));
    // Both radio buttons have the group as parent, which makes them exclusive: checking one
    // unchecks the other.
    m_withLogin = new QRadioButton(Qel::GetMessageText("MSG_SH_SERVER_WITH_LOGIN").Q(), group);
    m_withLogin->setObjectName(QString::number(IDC_WITH_LOGIN));
    m_user = new QLineEdit(group);
    m_user->setObjectName(QString::number(IDC_USER));
    m_password = new QLineEdit(group);
    m_password->setObjectName(QString::number(IDC_PASSWORD));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(m_noLogin);
    form->addRow(m_withLogin);
    form->addRow(Qel::GetMessageText("MSG_SH_SERVER_USER_LABEL").Q(), m_user);
    form->addRow(Qel::GetMessageText("MSG_SH_SERVER_PASSWORD_LABEL").Q(), m_password);
    layout->addWidget(group);
    connect(m_noLogin, &QRadioButton::toggled, this, &CEnterServerAddressDialog::UpdateControls);
    connect(m_withLogin, &QRadioButton::toggled, this, &CEnterServerAddressDialog::UpdateControls);
    connect(m_user, &QLineEdit::textChanged, this, &CEnterServerAddressDialog::UpdateControls);
    connect(m_password, &QLineEdit::textChanged, this, &CEnterServerAddressDialog::UpdateControls);
    // A change of the address replaces the login shown, even one typed by hand, with what is
    // stored for the server now named. The slot ends in UpdateControls(), which uses m_ok, so the
    // text must not change before m_ok is set below.
    connect(m_addressBox, &QComboBox::currentTextChanged, this, &CEnterServerAddressDialog::ShowStoredLogin);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Words only, as in the message boxes: without a desktop theme Qt puts its own old images on them.
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  m_ok = buttons->button(QDialogButtonBox::Ok);
  // accept() is virtual, so the signal runs the override with its checks although the base class
  // is named here.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(m_test, &QPushButton::clicked, this, [this] { TestConnection(); });
  connect(m_addressBox, &QComboBox::currentTextChanged, this, &CEnterServerAddressDialog::UpdateControls);
  // The box was filled before its signals were connected, so the first login and button states are
  // set by hand.
  if (m_loginControls) ShowStoredLogin();
  UpdateControls();
}

// Lets a connection object work out the name from the address. accept() takes the name from
// GetServerName() too, so a login is looked up under the name it was saved with.
Qel::CUnicodeString CEnterServerAddressDialog::ServerNameOfText() const {
  const QString text = m_addressBox->currentText().trimmed();
  if (text.isEmpty()) return {};
  try {
    const Qel::CPtr<FormsController::IServerConnection> connection = AddressConnections()->CreateConnection();
    connection->SetAddress(text);
    return connection->GetServerName();
  } catch (const Qel::CException&) {
    // Typing goes through forms that name no server yet; only OK and the test report them.
    return {};
  }
}

// While the text names no server, nothing is looked up and the credentials keep their initial
// values.
void CEnterServerAddressDialog::ShowStoredLogin() {
  if (!m_loginControls) return;
  CServerCredentials saved;
  const Qel::CUnicodeString server = ServerNameOfText();
  if (!server.IsEmpty()) LoadServerCredentials(server, saved);
  (saved.Found ? m_withLogin : m_noLogin)->setChecked(true);
  // An entry that is found but not usable selects the login button and leaves both fields empty,
  // so OK stays disabled until the user fills them in or chooses no login.
  m_user->setText(saved.Found && saved.Usable ? saved.UserName.Q() : QString());
  m_password->setText(saved.Found && saved.Usable ? saved.Password.Q() : QString());
  // The setters above signal only real changes, so this call covers the case where the login stays
  // the same.
  UpdateControls();
}

bool CEnterServerAddressDialog::IsLoginComplete() const {
  // The order matters: m_noLogin is null in the form without login fields.
  if (!m_loginControls || m_noLogin->isChecked()) return true;
  return !m_user->text().isEmpty() && !m_password->text().isEmpty();
}

// Works only from the current state of the widgets, so it may run repeatedly, as it does when a
// switch toggles both radio buttons.
void CEnterServerAddressDialog::UpdateControls() {
  if (m_loginControls) {
    m_user->setEnabled(m_withLogin->isChecked());
    m_password->setEnabled(m_withLogin->isChecked());
  }
  const bool ready = !m_addressBox->currentText().trimmed().isEmpty() && IsLoginComplete();
  m_ok->setEnabled(ready);
  m_test->setEnabled(ready);
}

bool CEnterServerAddressDialog::TestConnection() {
  const QString text = m_addressBox->currentText().trimmed();
  Qel::CUnicodeString response;
  int32_t status = 0;
  bool reached = false;
  bool withLogin = false;
  try {
    const Qel::CPtr<FormsController::IServerConnection> connection = AddressConnections()->CreateConnection();
    connection->SetAddress(text);
    if (m_loginControls && m_withLogin->isChecked()) {
      connection->SetUserName(m_user->text());
      connection->SetPassword(m_password->text());
      withLogin = true;
    } else {
      // The form without login fields has nothing to read from the user, so it tries the login
      // stored for the server. The name is known only after SetAddress().
      CServerCredentials saved;
      LoadServerCredentials(connection->GetServerName(), saved);
      if (saved.Found && saved.Usable) {
        connection->SetUserName(saved.UserName);
        connection->SetPassword(saved.Password);
        withLogin = true;
      }
    }
    // The wait cursor lasts until the try block is left, so it is gone before a message box opens,
    // also after an exception.
    Wex::CWaitCursor wait;
    reached = connection->TestConnection(response, status);
  } catch (const Qel::CException& e) {
    e.Warning();
    // As for OK: a refused address keeps in the box only what may be shown of it.
    if (const FormsController::CServerAddressReading reading = FormsController::ReadServerAddress(text);
        reading.Refusal)
      m_addressBox->setEditText(reading.Shown);
    return false;
  }
  // Both are needed: a server that answers with another status, such as 401, was reached but still
  // gets the error box.
  if (reached && status == 200) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEST_CONNECTION_SUCCEED"), Qel::MB_OK | Qel::MB_ICONINFORMATION);
    return true;
  }
  // The server's own text says why; a login the server refused is named as such (without one, the text says so).
  const Qel::CUnicodeString reason =
      status == 401 && withLogin ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_TEST_CONNECTION_REFUSED", response))
                                 : response;
  Qel::MessageBoxW(reason, Qel::MB_OK | Qel::MB_ICONERROR);
  return false;
}

void CEnterServerAddressDialog::accept() {
  const QString text = m_addressBox->currentText().trimmed();
  // The same conditions that enable OK, repeated because accept() is public and can be called
  // without the button.
  if (text.isEmpty() || !IsLoginComplete()) return;
  Qel::CUnicodeString server;
  // The form is checked, and an address with a password in it refused, naming what is wrong and never the password.
  const FormsController::CServerAddressReading reading = FormsController::ReadServerAddress(text);
  try {
    const Qel::CPtr<FormsController::IEnterpriseServerConnections> connections = AddressConnections();
    // Thrown rather than shown here, so that it ends like an error from SetAddress(): a warning,
    // the focus back in the box and the dialog still open.
    if (reading.Refusal) Qel::ThrowError(*reading.Refusal);
    const Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(text);
    server = connection->GetServerName();
  } catch (const Qel::CException& e) {
    e.Warning();
    // A refused address keeps in the box only what may be shown of it: a password is never kept there, nor in the
    // history.
    if (reading.Refusal) m_addressBox->setEditText(reading.Shown);
    m_addressBox->setFocus();
    return;
  }
  if (m_loginControls) {
    if (m_withLogin->isChecked()) {
      // Exactly 200 characters pass and 201 are refused. Both lengths are checked before anything
      // is stored.
      if (m_user->text().size() > kServerLoginMaxLength) {
        Qel::MessageBoxW(Qel::CMessage("MSG_SH_LOGIN_STRING_EXCEED", QString::number(kServerLoginMaxLength)),
                         Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
        m_user->setFocus();
        return;
      }
      if (m_password->text().size() > kServerLoginMaxLength) {
        Qel::MessageBoxW(Qel::CMessage("MSG_SH_PASSWORD_STRING_EXCEED", QString::number(kServerLoginMaxLength)),
                         Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
        m_password->setFocus();
        return;
      }
      try {
        SaveServerCredentials(server, m_user->text().trimmed(), m_password->text());
      } catch (const Qel::CError& e) {
        // Only an unavailable keyring has a fallback: the login is kept for this run, the user is
        // told, and the dialog still closes as accepted. Another error leaves accept() before the
        // address and the history are set.
        if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
        KeepServerCredentialsForThisRun(server, m_user->text().trimmed(), m_password->text());
        Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
      }
    } else {
      // Otherwise ShowStoredLogin() would bring the old login back the next time this server is
      // named.
      DeleteServerCredentials(server);
    }
  }
  // Nothing refuses the input from here on; the early returns above leave m_address untouched.
  m_address = text;
  m_history = AddToServerAddressHistory(m_history, text);
  SaveServerAddressHistory(m_history);
  // The qualified call closes the dialog; an unqualified one would call this method again.
  QDialog::accept();
}
