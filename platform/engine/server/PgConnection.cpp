// libpq under the server objects.

#include "PgConnection.h"

#include "QelSetup.h"
#include "ServerWait.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>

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

// One thread for every deadline of the process: it sleeps until the nearest one and cuts that connection.
class CDeadlineWatch {
public:
  static CDeadlineWatch& Instance() {
    // Never destroyed: connections may still be closing while the program's statics go.
    static CDeadlineWatch* watch = new CDeadlineWatch;
    return *watch;
  }
  uint64_t Arm(int socket, int seconds) {
    std::lock_guard guard(m_mutex);
    const uint64_t id = ++m_lastId;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    m_armed.emplace(id, CEntry{socket, deadline, {}});
    Wake(deadline);
    return id;
  }
  // Runs the action on a thread of its own once the seconds have passed, unless disarmed first.
  uint64_t ArmAction(int seconds, std::function<void()> action) {
    std::lock_guard guard(m_mutex);
    const uint64_t id = ++m_lastId;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    m_armed.emplace(id, CEntry{-1, deadline, std::move(action)});
    Wake(deadline);
    return id;
  }
  void Disarm(uint64_t id) {
    std::lock_guard guard(m_mutex);
    m_armed.erase(id);
    m_expired.erase(id);
  }
  bool Expired(uint64_t id) {
    std::lock_guard guard(m_mutex);
    return m_expired.count(id) != 0;
  }

private:
  using Clock = std::chrono::steady_clock;
  struct CEntry {
    int socket;
    Clock::time_point deadline;
    std::function<void()> action;
  };
  // Every call arms a deadline and disarms it when answered, most long before it falls due: the watch is woken only
  // for one nearer than the one it sleeps until (each wake is a switch of threads, a statement's cost again).
  void Wake(Clock::time_point deadline) {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Watch(); });
    if (deadline < m_sleepsUntil) m_changed.notify_all();
  }
  void Watch() {
    std::unique_lock guard(m_mutex);
    for (;;) {
      auto next = Clock::time_point::max();
      for (const auto& [id, entry] : m_armed)
        if (!m_expired.count(id)) next = std::min(next, entry.deadline);
      // Set under the lock the armers take: a deadline armed before this wait began was counted in `next`.
      m_sleepsUntil = next;
      if (next == Clock::time_point::max())
        m_changed.wait(guard);
      else
        m_changed.wait_until(guard, next);
      m_sleepsUntil = Clock::time_point::min();
      const auto now = Clock::now();
      for (const auto& [id, entry] : m_armed) {
        if (m_expired.count(id) || entry.deadline > now) continue;
        if (entry.action) {
          // Off this thread: the action may wait for the server, and the other deadlines may not.
          std::thread(entry.action).detach();
          m_expired.insert(id);
          continue;
        }
        // The call blocked on this socket sees the end of the stream and fails as a lost connection. The socket
        // is still open: it is closed only after the deadline is disarmed, which waits for this lock.
        ::shutdown(entry.socket, SHUT_RDWR);
        m_expired.insert(id);
      }
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint64_t, CEntry> m_armed;
  std::set<uint64_t> m_expired;
  // What the watch sleeps until; the least time point while it looks through its deadlines (it sees every one armed
  // meanwhile before it sleeps again).
  Clock::time_point m_sleepsUntil = Clock::time_point::min();
  uint64_t m_lastId = 0;
  std::thread m_thread;
};

// Margin of this side's deadline over the server's statement timeout, so that a merely slow statement is stopped by
// the server, which says so, rather than cut here.
constexpr int kDeadlineMarginSeconds = 2;

}  // namespace

std::vector<std::pair<QByteArray, QByteArray>> PgConnectionOptions(const CPgLogin& login) {
  const int answer = std::max(1, login.AnswerSeconds);
  return {
      {"sslmode", login.RequireTls ? "require" : "prefer"},
      {"connect_timeout", QByteArray::number(std::max(2, login.TimeoutSeconds))},
      {"keepalives", "1"},
      {"keepalives_idle", "10"},
      {"keepalives_interval", "5"},
      {"keepalives_count", "3"},
      // Data the server does not acknowledge for this long ends the connection.
      {"tcp_user_timeout", QByteArray::number(answer * 1000)},
      {"options", "-c statement_timeout=" + QByteArray::number(answer * 1000)},
      {"application_name", "Quorvant"},
      {"client_encoding", "UTF8"},
  };
}

int PgAnswerSecondsSetting() {
  const Qel::CSetup<int> machine("Engine", "ServerAnswerSeconds", 60, Qel::STT_Machine);
  return std::clamp(Qel::CSetup<int>("Engine", "ServerAnswerSeconds", machine.Get(), Qel::STT_User).Get(), 1, 3600);
}

// A session of another login that holds up this one's call: the server ends it once it has held the call up for
// longer than the server's bound, asked over a connection of its own while the call still waits.
void EndBlockers(const CPgLogin& login) {
  CPgConnection pg;
  QString message;
  if (pg.Connect(login, message) != TPgConnectResult::Connected) return;
  try {
    pg.Exec("SELECT public.qv_end_blockers()");
  } catch (const CPgFailure&) {
    // A server without the function, or one out of reach: the call waits on until its own deadline.
  }
}

CPgBlockerRescue::CPgBlockerRescue(const CPgLogin& login, int seconds) {
  // Halfway through the answer time, and once more shortly before it ends.
  const int half = std::max(1, seconds / 2), late = std::max(1, seconds - 1);
  m_ids[0] = CDeadlineWatch::Instance().ArmAction(half, [login] { EndBlockers(login); });
  if (late > half) m_ids[1] = CDeadlineWatch::Instance().ArmAction(late, [login] { EndBlockers(login); });
}
CPgBlockerRescue::~CPgBlockerRescue() {
  for (const uint64_t id : m_ids)
    if (id) CDeadlineWatch::Instance().Disarm(id);
}

CPgAnswerDeadline::CPgAnswerDeadline(int socket, int seconds) {
  if (socket >= 0) m_id = CDeadlineWatch::Instance().Arm(socket, seconds + kDeadlineMarginSeconds);
}
CPgAnswerDeadline::~CPgAnswerDeadline() {
  if (m_id) CDeadlineWatch::Instance().Disarm(m_id);
}
bool CPgAnswerDeadline::Expired() const { return m_id && CDeadlineWatch::Instance().Expired(m_id); }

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

bool CPgConnection::WaitForNotification(int milliseconds) {
  if (!m_conn || m_busy) return false;
  const auto take = [this] {
    bool any = false;
    while (PGnotify* notification = PQnotifies(m_conn)) {
      PQfreemem(notification);
      any = true;
    }
    return any;
  };
  if (take()) return true;
  pollfd fd{PQsocket(m_conn), POLLIN, 0};
  if (fd.fd < 0 || poll(&fd, 1, std::max(0, milliseconds)) <= 0) return false;
  if (!PQconsumeInput(m_conn)) {
    Close();
    return false;
  }
  return take();
}

TPgConnectResult CPgConnection::Connect(const CPgLogin& login, QString& message) {
  // A timer of the station may run while the connection is being made; it does not make a second one meanwhile.
  if (m_busy) {
    message = QStringLiteral("an earlier request is still waiting for its answer");
    return TPgConnectResult::Unreachable;
  }
  m_busy = true;
  const auto idle = qScopeGuard([this] { m_busy = false; });
  Close();
  m_connectState.clear();
  const QByteArray host = login.Host.toUtf8(), port = QByteArray::number(login.Port), db = login.Database.toUtf8(),
                   user = login.User.toUtf8(), password = login.Password.toUtf8();
  const auto options = PgConnectionOptions(login);
  // The password goes as a parameter of its own, never through a connection string that could be logged.
  std::vector<const char*> keys{"host", "port", "dbname", "user", "password"};
  std::vector<const char*> values{host.constData(), port.constData(), db.constData(), user.constData(),
                                  password.constData()};
  for (const auto& [key, value] : options) {
    keys.push_back(key.constData());
    values.push_back(value.constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  pg_conn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
  if (!conn) {
    message = QStringLiteral("out of memory");
    return TPgConnectResult::Unreachable;
  }
  // Verbose texts carry the server's SQLSTATE, which is the only sound way to tell a refused login.
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  // On the UI thread the station paints while the server is reached, and the user may give the wait up; not under a
  // paint, which the answer's deadline bounds instead.
  const bool uiThread = MayRunEventsWhileWaiting();
  std::optional<CServerWait> wait;
  bool givenUp = false;
  int socket = -1;
  while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    // libpq may try the server's addresses one after another, each on a socket of its own.
    socket = PQsocket(conn);
    const bool reading = state == PGRES_POLLING_READING;
    int ready = 0;
    if (uiThread) {
      if (!wait)
        wait.emplace([&] {
          givenUp = true;
          ::shutdown(socket, SHUT_RDWR);
        });
      QEventLoop loop;
      QSocketNotifier notifier(qintptr(socket), reading ? QSocketNotifier::Read : QSocketNotifier::Write);
      QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = 1;
        loop.quit();
      });
      QTimer::singleShot(login.TimeoutSeconds * 1000, &loop, &QEventLoop::quit);
      wait->Exec(loop);
      if (givenUp) {
        PQfinish(conn);
        message = QStringLiteral("the wait was given up");
        return TPgConnectResult::Unreachable;
      }
    } else {
      pollfd fd{socket, short(reading ? POLLIN : POLLOUT), 0};
      ready = poll(&fd, 1, login.TimeoutSeconds * 1000);
    }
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
    m_answerSeconds = std::max(1, login.AnswerSeconds);
    m_login = login;
    message.clear();
    return TPgConnectResult::Connected;
  }
  QString text = CleanText(PQerrorMessage(conn));
  const QRegularExpressionMatch match = SqlStateInText().match(text);
  const QString sqlState = match.hasMatch() ? match.captured(1) : QString();
  // 28P01 wrong password (also an unknown user: the server does not say which), 28000 no right to log in; a server
  // that wants a password that was not given is refused on this side.
  const bool refused = sqlState == u"28P01" || sqlState == u"28000" || PQconnectionNeedsPassword(conn);
  m_connectState = sqlState.isEmpty() && PQconnectionNeedsPassword(conn) ? QStringLiteral("28P01") : sqlState;
  text.remove(QRegularExpression(QStringLiteral("(?<=:)\\s+[0-9A-Z]{5}:(?=\\s)")));
  text.remove(QRegularExpression(QStringLiteral("\\n(?:DETAIL|HINT|LOCATION):[^\\n]*")));
  message = text.simplified();
  PQfinish(conn);
  return refused ? TPgConnectResult::Refused : TPgConnectResult::Unreachable;
}

bool CPgConnection::Answers(const CPgLogin& login) {
  const QByteArray host = login.Host.toUtf8(), port = QByteArray::number(login.Port), db = login.Database.toUtf8(),
                   timeout = QByteArray::number(std::max(2, login.TimeoutSeconds));
  const char* keys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
  const char* values[] = {host.constData(), port.constData(), db.constData(), timeout.constData(), nullptr};
  // A server that answers at all, even one that refuses the (missing) login, is there.
  const PGPing ping = PQpingParams(keys, values, 0);
  return ping == PQPING_OK || ping == PQPING_REJECT;
}

bool CPgConnection::WaitForAnswer() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(m_answerSeconds + kDeadlineMarginSeconds);
  const bool uiThread = MayRunEventsWhileWaiting();
  std::optional<CServerWait> wait;
  while (PQisBusy(m_conn)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    if (uiThread) {
      // The station goes on drawing itself and running its timers while the server thinks; what the user does
      // is refused until the answer comes (or the deadline passes, or the user gives the wait up).
      const int socket = PQsocket(m_conn);
      if (!wait)
        wait.emplace([this, socket] {
          m_givenUp = true;
          ::shutdown(socket, SHUT_RDWR);
        });
      QEventLoop loop;
      QSocketNotifier readable(qintptr(socket), QSocketNotifier::Read);
      QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
      QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
      wait->Exec(loop);
    } else {
      pollfd fd{PQsocket(m_conn), POLLIN, 0};
      if (poll(&fd, 1, int(left)) < 0 && errno != EINTR) return true;
    }
    // A broken connection ends the wait: its result says so.
    if (!PQconsumeInput(m_conn)) return true;
  }
  return true;
}

CPgResult CPgConnection::Run(const std::function<int()>& send) {
  if (!m_conn) throw CPgFailure{QString(), QStringLiteral("not connected"), true, QString()};
  // A timer of the station may run while a request waits for its answer; one connection serves one request.
  if (m_busy)
    throw CPgFailure{QString(), QStringLiteral("an earlier request is still waiting for its answer"), false, QString()};
  m_busy = true;
  m_givenUp = false;
  const auto idle = qScopeGuard([this] { m_busy = false; });
  if (!send()) {
    const bool lost = PQstatus(m_conn) == CONNECTION_BAD;
    throw CPgFailure{QString(), CleanText(PQerrorMessage(m_conn)), lost, QString()};
  }
  bool answered = false;
  {
    const CPgBlockerRescue rescue(m_login, m_answerSeconds);
    answered = WaitForAnswer();
  }
  if (m_givenUp) {
    Close();
    throw CPgFailure{QString(), QStringLiteral("the wait was given up"), true, QString(), false, true};
  }
  if (!answered) {
    Close();
    throw CPgFailure{QString(), QStringLiteral("no answer within %1 seconds").arg(m_answerSeconds), true, QString(),
                     true};
  }
  // Of a script's results the first failure counts; otherwise the last result is the answer.
  CPgResult answer(nullptr);
  bool failed = false;
  while (pg_result* next = PQgetResult(m_conn)) {
    CPgResult result(next);
    const ExecStatusType status = PQresultStatus(next);
    if (failed) continue;
    failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    answer = std::move(result);
  }
  const ExecStatusType status = PQresultStatus(answer.Raw());
  if (answer.Raw() && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) return answer;
  ThrowFailure(m_conn, answer.Raw());
}

CPgResult CPgConnection::Exec(const char* sql, const QStringList& params) {
  std::vector<QByteArray> bytes;
  std::vector<const char*> values;
  bytes.reserve(size_t(params.size()));
  for (const QString& p : params) {
    bytes.push_back(p.toUtf8());
    values.push_back(p.isNull() ? nullptr : bytes.back().constData());
  }
  return Run(
      [&] { return PQsendQueryParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0); });
}

void CPgConnection::ExecScript(const QByteArray& script) {
  Run([&] { return PQsendQuery(m_conn, script.constData()); });
}

QString CPgConnection::ExecServerSchema(const QString& folder) {
  const QDir dir(folder);
  QStringList steps = dir.entryList({QStringLiteral("schema-*.sql")}, QDir::Files);
  std::sort(steps.begin(), steps.end(), [](const QString& a, const QString& b) {
    return a.mid(7).chopped(4).toInt() < b.mid(7).chopped(4).toInt();
  });
  steps.prepend(QStringLiteral("schema.sql"));
  for (const QString& step : steps) {
    QFile schema(dir.filePath(step));
    if (!schema.open(QIODevice::ReadOnly)) return step;
    ExecScript(schema.readAll());
  }
  return QString();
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

QString ScramVerifier(const QString& password) {
  // libpq wants a connection object only to keep its error text in: one whose options do not parse is made without
  // reaching out to any server.
  pg_conn* conn = PQconnectStart("qv_verifier_only=1");
  if (!conn) return QString();
  const auto finish = qScopeGuard([conn] { PQfinish(conn); });
  char* verifier = PQencryptPasswordConn(conn, password.toUtf8().constData(), "", "scram-sha-256");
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
