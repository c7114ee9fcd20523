#pragma once
// A libpq connection with the few things the server objects need: a login that tells a refused login from an
// unreachable server by the server's SQLSTATE, statements with text parameters, and transactions.

#include "QelString.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace FormsController::Server {

// Where and as whom to connect.
struct CPgLogin {
  QString Host;
  int Port = 5432;
  QString Database;
  QString User;
  QString Password;
  bool RequireTls = false;
  int TimeoutSeconds = 10;
  // How long a statement may run before the server stops it, and how long this side waits for an answer before it
  // takes the server for gone. A stopped server still acknowledges on the network, so only this side's own
  // deadline notices it.
  int AnswerSeconds = 60;
};

// The libpq parameters of every connection to a server apart from the password: keepalives, the network's user
// timeout and the statement timeout, so that a server that went away is noticed on both sides.
std::vector<std::pair<QByteArray, QByteArray>> PgConnectionOptions(const CPgLogin& login);
// The answer time from the engine's setting ("Engine", "ServerAnswerSeconds").
int PgAnswerSecondsSetting();

// The SCRAM-SHA-256 verifier of a password, as libpq makes it for a login, without a server: what the server keeps
// of a password it is never given. Empty when libpq cannot make one.
QString ScramVerifier(const QString& password);

// Cuts the network connection under a call that gets no answer before the deadline: the call then fails at once as
// a lost connection instead of waiting for ever. The socket must stay open while the deadline is armed.
class CPgAnswerDeadline {
public:
  CPgAnswerDeadline(int socket, int seconds);
  ~CPgAnswerDeadline();
  CPgAnswerDeadline(const CPgAnswerDeadline&) = delete;
  CPgAnswerDeadline& operator=(const CPgAnswerDeadline&) = delete;
  // The deadline passed and the connection was cut.
  bool Expired() const;

private:
  uint64_t m_id = 0;
};

// While it lives, asks the server (over a connection of its own, as that login) to end the sessions that have held
// up this station's call for longer than the server allows: halfway through the answer time and shortly before it
// ends. A login that switched its own timeouts off so holds up nobody for the whole of a station's answer time.
class CPgBlockerRescue {
public:
  CPgBlockerRescue(const CPgLogin& login, int seconds);
  ~CPgBlockerRescue();
  CPgBlockerRescue(const CPgBlockerRescue&) = delete;
  CPgBlockerRescue& operator=(const CPgBlockerRescue&) = delete;

private:
  uint64_t m_ids[2] = {0, 0};
};

enum class TPgConnectResult { Connected, Refused, Unreachable };

// One result; rows and columns read as text.
class CPgResult {
public:
  explicit CPgResult(pg_result* result);
  ~CPgResult();
  CPgResult(CPgResult&& o) noexcept;
  CPgResult(const CPgResult&) = delete;
  CPgResult& operator=(const CPgResult&) = delete;
  CPgResult& operator=(CPgResult&& o) noexcept;
  int Rows() const;
  int AffectedRows() const;
  bool IsNull(int row, int column) const;
  QString Text(int row, int column) const;
  qint64 Int(int row, int column) const;
  pg_result* Raw() const { return m_result; }

private:
  pg_result* m_result;
};

class CPgConnection {
public:
  CPgConnection() = default;
  ~CPgConnection();
  CPgConnection(const CPgConnection&) = delete;
  CPgConnection& operator=(const CPgConnection&) = delete;

  // Closes any previous connection first. On failure `message` holds the server's or the network's text, and
  // LastConnectState() the server's SQLSTATE when it gave one (28P01 wrong password or unknown user, 28000 not
  // permitted to log in, 3D000 no such database).
  TPgConnectResult Connect(const CPgLogin& login, QString& message);
  const QString& LastConnectState() const { return m_connectState; }
  // Whether a server answers at the login's address at all, without logging in (no user needed), within the
  // login's connect time.
  static bool Answers(const CPgLogin& login);
  void Close();
  bool IsOpen() const;

  // Runs one statement. A failure raises `CPgFailure`; `Lost` tells whether the connection went with it.
  CPgResult Exec(const char* sql, const QStringList& params = {});
  // Runs a script of several statements without parameters (a schema); a failure raises `CPgFailure`.
  void ExecScript(const QByteArray& script);
  // Waits up to `milliseconds` for a notification on a channel the connection listens to (LISTEN): true when one
  // came, all that came taken. False when none came, or the connection went meanwhile (it is then closed).
  bool WaitForNotification(int milliseconds);
  // Runs the server's schema and its later steps (schema-N.sql) from folder, in order, as `scripts/server init`
  // does. Empty when all ran; otherwise the step that is missing. A failing step raises `CPgFailure`.
  QString ExecServerSchema(const QString& folder);
  // The SCRAM-SHA-256 verifier of a password, made on this side, for qv_create_user and qv_set_user_password: the
  // clear password never goes to the server. Empty when not connected.
  QString PasswordVerifier(const QString& user, const QString& password);

private:
  // Sends a request (send answers libpq's result of sending) and waits for its answer within the answer time.
  CPgResult Run(const std::function<int()>& send);
  // False when the answer time passed first.
  bool WaitForAnswer();
  pg_conn* m_conn = nullptr;
  QString m_connectState;
  int m_answerSeconds = 60;
  // The login the connection was made with, for a rescue while a call waits.
  CPgLogin m_login;
  bool m_busy = false;
  // The user gave up waiting for the answer to the request under way.
  bool m_givenUp = false;
};

// A statement failed: the server's SQLSTATE (empty when none), its text, and whether the connection is gone.
struct CPgFailure {
  QString SqlState;
  QString Message;
  bool Lost = false;
  // The server's detail line, when it gave one.
  QString Detail;
  // No answer came within the answer time; the connection was given up.
  bool NoAnswer = false;
  // The user gave up waiting for the answer; the connection was cut.
  bool GivenUp = false;
};

// Runs the statements between its creation and Commit in one transaction; without Commit it rolls back.
class CPgTransaction {
public:
  explicit CPgTransaction(CPgConnection& connection);
  ~CPgTransaction();
  void Commit();

private:
  CPgConnection& m_connection;
  bool m_open = true;
};

}  // namespace FormsController::Server
