// libpq under the server objects.

#include "PgConnection.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <poll.h>

namespace FormsController::Server {

namespace {

// libpq's texts end with a line feed and, in verbose form, carry the SQLSTATE after the severity.
const QRegularExpression& SqlStateInText() {
  static const QRegularExpression pattern(QStringLiteral("(?:FATAL|ERROR):\\s+([0-9A-Z]{5}):\\s*"));
  return pattern;
}

QString CleanText(const char* text) { return QString::fromUtf8(text).trimmed(); }

[[noreturn]] void ThrowFailure(pg_conn* conn, pg_result* result) {
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
  throw CPgFailure{QString::fromLatin1(state ? state : ""), CleanText(PQerrorMessage(conn)),
                   PQstatus(conn) == CONNECTION_BAD, QString::fromUtf8(detail ? detail : "")};
}

}  // namespace

CPgResult::CPgResult(pg_result* result) : m_result(result) {}
CPgResult::~CPgResult() { PQclear(m_result); }
CPgResult::CPgResult(CPgResult&& o) noexcept : m_result(std::exchange(o.m_result, nullptr)) {}
CPgResult& CPgResult::operator=(CPgResult&& o) noexcept {
  if (this != &o) {
    PQclear(m_result);
    m_result = std::exchange(o.m_result, nullptr);
  }
  return *this;
}
int CPgResult::Rows() const { return PQntuples(m_result); }
int CPgResult::AffectedRows() const { return QByteArray(PQcmdTuples(m_result)).toInt(); }
bool CPgResult::IsNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }
QString CPgResult::Text(int row, int column) const { return QString::fromUtf8(PQgetvalue(m_result, row, column)); }
qint64 CPgResult::Int(int row, int column) const { return QByteArray(PQgetvalue(m_result, row, column)).toLongLong(); }

CPgConnection::~CPgConnection() { Close(); }

void CPgConnection::Close() {
  if (m_conn) PQfinish(std::exchange(m_conn, nullptr));
}

bool CPgConnection::IsOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

TPgConnectResult CPgConnection::Connect(const CPgLogin& login, QString& message) {
  Close();
  const QByteArray host = login.Host.toUtf8(), port = QByteArray::number(login.Port), db = login.Database.toUtf8(),
                   user = login.User.toUtf8(), password = login.Password.toUtf8(),
                   timeout = QByteArray::number(login.TimeoutSeconds);
  // The password goes as a parameter of its own, never through a connection string that could be logged.
  const char* keys[] = {
      "host", "port", "dbname", "user", "password", "sslmode", "connect_timeout", "application_name", "client_encoding",
      nullptr};
  const char* values[] = {host.constData(),
                          port.constData(),
                          db.constData(),
                          user.constData(),
                          password.constData(),
                          login.RequireTls ? "require" : "prefer",
                          timeout.constData(),
                          "Quorvant",
                          "UTF8",
                          nullptr};
  pg_conn* conn = PQconnectStartParams(keys, values, 0);
  if (!conn) {
    message = QStringLiteral("out of memory");
    return TPgConnectResult::Unreachable;
  }
  // Verbose texts carry the server's SQLSTATE, which is the only sound way to tell a refused login.
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    pollfd fd{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = poll(&fd, 1, login.TimeoutSeconds * 1000);
    if (ready == 0) {
      PQfinish(conn);
      message = QStringLiteral("no answer from %1:%2 within %3 seconds")
                    .arg(login.Host)
                    .arg(login.Port)
                    .arg(login.TimeoutSeconds);
      return TPgConnectResult::Unreachable;
    }
    if (ready < 0 && errno != EINTR) break;
    state = PQconnectPoll(conn);
  }
  if (PQstatus(conn) == CONNECTION_OK) {
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    m_conn = conn;
    message.clear();
    return TPgConnectResult::Connected;
  }
  QString text = CleanText(PQerrorMessage(conn));
  const QRegularExpressionMatch match = SqlStateInText().match(text);
  const QString sqlState = match.hasMatch() ? match.captured(1) : QString();
  // 28P01 wrong password (also an unknown user: the server does not say which), 28000 no right to log in; a server
  // that wants a password that was not given is refused on this side.
  const bool refused = sqlState == u"28P01" || sqlState == u"28000" || PQconnectionNeedsPassword(conn);
  text.remove(QRegularExpression(QStringLiteral("(?<=:)\\s+[0-9A-Z]{5}:(?=\\s)")));
  text.remove(QRegularExpression(QStringLiteral("\\n(?:DETAIL|HINT|LOCATION):[^\\n]*")));
  message = text.simplified();
  PQfinish(conn);
  return refused ? TPgConnectResult::Refused : TPgConnectResult::Unreachable;
}

CPgResult CPgConnection::Exec(const char* sql, const QStringList& params) {
  if (!m_conn) throw CPgFailure{QString(), QStringLiteral("not connected"), true, QString()};
  std::vector<QByteArray> bytes;
  std::vector<const char*> values;
  bytes.reserve(size_t(params.size()));
  for (const QString& p : params) {
    bytes.push_back(p.toUtf8());
    values.push_back(p.isNull() ? nullptr : bytes.back().constData());
  }
  CPgResult result(PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
  // PQexecParams answers null only when it could not even allocate; the connection's text then says why.
  const ExecStatusType status = PQresultStatus(result.Raw());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  ThrowFailure(m_conn, result.Raw());
}

void CPgConnection::ExecScript(const QByteArray& script) {
  if (!m_conn) throw CPgFailure{QString(), QStringLiteral("not connected"), true, QString()};
  CPgResult result(PQexec(m_conn, script.constData()));
  const ExecStatusType status = PQresultStatus(result.Raw());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
  ThrowFailure(m_conn, result.Raw());
}

QString CPgConnection::PasswordVerifier(const QString& user, const QString& password) {
  if (!m_conn) return QString();
  char* verifier =
      PQencryptPasswordConn(m_conn, password.toUtf8().constData(), user.toUtf8().constData(), "scram-sha-256");
  if (!verifier) return QString();
  const QString text = QString::fromLatin1(verifier);
  PQfreemem(verifier);
  return text;
}

CPgTransaction::CPgTransaction(CPgConnection& connection) : m_connection(connection) { m_connection.Exec("BEGIN"); }

CPgTransaction::~CPgTransaction() {
  if (!m_open || !m_connection.IsOpen()) return;
  try {
    m_connection.Exec("ROLLBACK");
  } catch (const CPgFailure&) {
    // A connection that fails now has lost the transaction on the server as well.
  }
}

void CPgTransaction::Commit() {
  m_connection.Exec("COMMIT");
  m_open = false;
}

}  // namespace FormsController::Server
