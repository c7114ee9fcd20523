// The online state shared by a project's connections to its server.

#include "ServerLink.h"

#include "PgConnection.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <utility>

namespace FormsController::Server {

// Keeps one online/offline state, behind a mutex, for connections that may notice changes on
// different threads. The direct reports change the state and call the program's callback on the
// calling thread. The Keeper methods store what was found and queue the callback to the
// application's thread, where the Take methods hand each finding out once. The error classes ask
// the link before showing themselves, so calls failing for one cause share one message. The free
// functions turn the database library's text into message keys, readable refusals or typed errors.
void CServerLink::SetCallback(IWorkingOfflineCallback* callback, Qel::IObject* connection) {
  std::lock_guard guard(m_mutex);
  m_callback = Qel::CPtr<IWorkingOfflineCallback>(callback);
  m_connection = connection;
}

// Only the current connection is cleared, so a late call from a replaced one leaves its successor
// in place. The callback stays set and is passed null from then on.
void CServerLink::ForgetConnection(Qel::IObject* connection) {
  std::lock_guard guard(m_mutex);
  if (m_connection == connection) m_connection = nullptr;
}

bool CServerLink::IsOnline() const {
  std::lock_guard guard(m_mutex);
  return m_online;
}

QString CServerLink::LastReason() const {
  std::lock_guard guard(m_mutex);
  return m_reason;
}

void CServerLink::ReportLost(const QString& reason) {
  Qel::CPtr<IWorkingOfflineCallback> callback;
  Qel::IObject* connection = nullptr;
  {
    std::lock_guard guard(m_mutex);
    // Stored before the online check, so LastReason follows the newest failure even when the
    // outage was already reported.
    m_reason = reason;
    if (!m_online) return;
    m_online = false;
    // Reset only on the step from online to offline, which gives each outage one notice of its
    // own.
    m_outageTold = false;
    callback = m_callback;
    connection = m_connection;
  }
  // Called without the lock: the program may ask the link again from its callback.
  if (callback) {
    callback->OnStartWorkingOffline(connection);
    callback->OnWorkingOfflineNotice(connection, reason);
  }
}

void CServerLink::ReportBack() {
  Qel::CPtr<IWorkingOfflineCallback> callback;
  Qel::IObject* connection = nullptr;
  {
    std::lock_guard guard(m_mutex);
    if (m_online) return;
    m_online = true;
    callback = m_callback;
    connection = m_connection;
  }
  if (callback) callback->OnStartWorkingOnline(connection);
}

// Online, it answers true and leaves the flag alone. Offline, the exchange sets the flag and
// returns its old value: of three calls failing together, the first gets true and the other two
// false.
bool CServerLink::ClaimOutageNotice() {
  std::lock_guard guard(m_mutex);
  if (m_online) return true;
  return !std::exchange(m_outageTold, true);
}

bool CServerLink::ClaimTaskLossNotice() {
  std::lock_guard guard(m_mutex);
  return !std::exchange(m_taskLossTold, true);
}

void CServerLink::TaskTaken() {
  std::lock_guard guard(m_mutex);
  m_taskLossTold = false;
  // A ticket loss noted before this task was taken must not be counted against the new one.
  m_ticketLost = false;
}

void CServerLink::ReportTicketLost() {
  std::lock_guard guard(m_mutex);
  m_ticketLost = true;
}

bool CServerLink::TakeTicketLost() {
  std::lock_guard guard(m_mutex);
  return std::exchange(m_ticketLost, false);
}

// The lambda holds a weak pointer, so a queued call neither keeps the link alive nor touches a
// destroyed one. This needs the link to be owned by a shared_ptr. Without an application object
// the call is dropped.
void CServerLink::Post(std::function<void(CServerLink&)> what) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  QMetaObject::invokeMethod(
      application,
      [link = weak_from_this(), what = std::move(what)] {
        if (const std::shared_ptr<CServerLink> live = link.lock()) what(*live);
      },
      Qt::QueuedConnection);
}

void CServerLink::Notice() {
  Qel::CPtr<IWorkingOfflineCallback> callback;
  Qel::IObject* connection = nullptr;
  {
    std::lock_guard guard(m_mutex);
    callback = m_callback;
    connection = m_connection;
  }
  if (callback) callback->OnServerNotice(connection);
}

void CServerLink::KeeperLostServer(const QString& reason) {
  Post([reason](CServerLink& link) { link.ReportLost(reason); });
}

void CServerLink::KeeperReachedServerAgain() {
  // Raised at once on the calling thread, so a reader of ServerRun sees the change without waiting
  // for the queued call.
  ++m_serverRun;
  Post([](CServerLink& link) {
    // Does nothing if the link was online all along, as after a quick server restart; the notice
    // below still goes out.
    link.ReportBack();
    link.Notice();
  });
}

// The ticket is stored before the notice is queued, so the callback finds it there. A ticket
// reported twice before being taken is listed once.
void CServerLink::KeeperTicketGone(const QString& ticket) {
  {
    std::lock_guard guard(m_mutex);
    if (!m_goneTickets.contains(ticket)) m_goneTickets << ticket;
  }
  Post([](CServerLink& link) { link.Notice(); });
}

QStringList CServerLink::TakeGoneTickets() {
  std::lock_guard guard(m_mutex);
  return std::exchange(m_goneTickets, {});
}

void CServerLink::KeeperTasksGone(uint64_t version, const std::vector<int64_t>& tasks) {
  {
    std::lock_guard guard(m_mutex);
    // Findings add up within one version and are dropped when it changes: {7} then {9} under
    // version 4 give {7, 9}, and {3} under version 5 leaves {3}.
    if (m_goneTasksVersion != version) m_goneTasks.clear();
    m_goneTasksVersion = version;
    m_goneTasks.insert(tasks.begin(), tasks.end());
  }
  Post([](CServerLink& link) { link.Notice(); });
}

std::set<int64_t> CServerLink::TakeGoneTasks(uint64_t version) {
  std::lock_guard guard(m_mutex);
  // Emptied before the version is compared, so findings for another version are discarded, not
  // kept for a later call.
  std::set<int64_t> gone = std::exchange(m_goneTasks, {});
  // Found while the station counted on other tasks: what it counts on now was not looked at.
  if (m_goneTasksVersion != version) gone.clear();
  return gone;
}

void CServerLink::KeeperToldTaskWaiting() {
  ++m_taskWaitingNotes;
  Post([](CServerLink& link) { link.Notice(); });
}

void CTaskLostError::Warning() const {
  if (m_link && !m_link->ClaimTaskLossNotice()) return;
  Qel::CError::Warning();
}

void CServerOutageError::Warning() const {
  if (m_link && !m_link->ClaimOutageNotice()) return;
  Qel::CError::Warning();
}

QString ServerFailureReason(const QString& libraryText) {
  const QString text = libraryText.toLower();
  const auto has = [&](const char* part) { return text.contains(QLatin1String(part)); };
  // The answer when no test below matches, empty text included. The first match wins: "the
  // database system is starting up" contains "database" but not "does not exist", so it goes on to
  // the starting case.
  const char* key = "MSG_EN_SERVER_REASON_CUT";
  if (has("database") && has("does not exist"))
    key = "MSG_EN_SERVER_LOGIN_NO_DATABASE";
  else if (has("could not translate host name"))
    key = "MSG_EN_SERVER_REASON_UNKNOWN_HOST";
  else if (has("connection refused") || has("is the server running") || has("no such file or directory") ||
           has("no route to host") || has("network is unreachable"))
    key = "MSG_EN_SERVER_REASON_NOT_LISTENING";
  else if (has("starting up") || has("shutting down") || has("in recovery") || has("not yet accepting"))
    key = "MSG_EN_SERVER_REASON_STARTING_OR_STOPPING";
  else if (has("given up"))
    key = "MSG_EN_SERVER_REASON_GIVEN_UP";
  else if (has("timeout expired") || has("no answer"))
    key = "MSG_EN_SERVER_REASON_NO_ANSWER";
  return Qel::GetMessageText(key).Q();
}

// One part found anywhere is enough. The parts must stay lower case, because they are compared
// with lowered text.
bool IsLostConnectionText(const QString& libraryText) {
  const QString text = libraryText.toLower();
  for (const char* part : {"server closed the connection", "no connection to the server", "connection to server",
                           "could not receive data", "could not send data", "ssl syscall", "terminating connection",
                           "connection reset", "broken pipe", "not connected", "end of file"})
    if (text.contains(QLatin1String(part))) return true;
  return false;
}

QString ServerRefusalText(const QString& libraryText) {
  static const QRegularExpression severity(QStringLiteral("^(?:ERROR|FATAL|PANIC|WARNING):\\s+(?:[0-9A-Z]{5}:\\s+)?"));
  // Trimmed first, because the patterns are anchored to the ends of the line. "ERROR:  42501:
  // permission denied" followed by a CONTEXT line becomes "permission denied".
  QString first = libraryText.trimmed().section(u'\n', 0, 0).trimmed();
  first.remove(severity);
  // A driver that adds its own code after the server's text ("… (42501)") says nothing a person needs.
  static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
  first.remove(code);
  return first.trimmed();
}

void ThrowIfTooLong(const Qel::CUnicodeString& serverName, const QString& sqlState, const QString& libraryText) {
  if (sqlState != u"22001") return;
  static const QRegularExpression bound(QStringLiteral("holds at most ([0-9]{1,12}) (characters|bytes)"));
  const QRegularExpressionMatch match = bound.match(ServerRefusalText(libraryText));
  // PostgreSQL's own "value too long for type ..." carries the same SQLSTATE but not this wording,
  // so it returns here and the caller goes on with its general handling.
  if (!match.hasMatch()) return;
  throw Qel::CError(match.captured(2) == u"bytes" ? "ERR_EN_SERVER_DATA_TOO_LONG" : "ERR_EN_SERVER_TEXT_TOO_LONG",
                    {serverName, match.captured(1)});
}

void ThrowLoginWithoutUser(const CPgLogin& login, const Qel::CUnicodeString& serverName,
                           const std::shared_ptr<CServerLink>& link) {
  // Nobody was asked for a login where no server answers: that is what the user is to hear, not a refusal.
  if (!CPgConnection::Answers(login)) {
    const QString reason = Qel::GetMessageText("MSG_EN_SERVER_REASON_NOT_LISTENING").Q();
    if (!link) throw Qel::CError("ERR_EN_SERVER_OFFLINE", {serverName, reason});
    // Reported before the throw, so the link is offline when the error's Warning claims the
    // outage's single notice. ServerFailureReason maps this text to the same message key as the
    // reason above.
    link->ReportLost(QStringLiteral("connection refused"));
    throw CServerOutageError(link, "ERR_EN_SERVER_OFFLINE", {serverName, reason});
  }
  // The reason ends the refusal's sentence, which has its own full stop.
  QString reason = Qel::CError("ERR_EN_SERVER_NO_USER").GetMessageText().Q();
  while (reason.endsWith(u'.')) reason.chop(1);
  throw Qel::CError("ERR_EN_SERVER_LOGIN_REFUSED", {serverName, reason});
}

std::vector<int64_t> TaskBatchIds(const QString& listed) {
  // Counted before splitting: a list of a million commas is not made into a million strings.
  if (listed.count(u',') >= MaxTaskBatches) return {0};
  std::vector<int64_t> ids;
  for (const QStringView id : QStringView(listed).split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const qlonglong value = id.toLongLong(&ok);
    // Text that is no number, zero, a negative or an overflowing value becomes 0, while empty
    // entries are skipped: "12,,x,15" gives {12, 0, 15}, and an empty list gives no ids.
    ids.push_back(ok && value > 0 ? int64_t(value) : 0);
  }
  return ids;
}

}  // namespace FormsController::Server
