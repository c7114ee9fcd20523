// quorvant-worker: a program without a window that works the automatic stages of a processing server, recognition
// (200) and export (800). It logs in as a user of the server's worker role, takes tasks as the stations take
// theirs, recognises or exports the task's batches with the project's own settings, and sends each task on to the
// next stage of the project's workflow, or to the exceptions with the reason when it fails.
//
//   quorvant-worker [--cores N] [--user NAME] [--poll SECONDS] ADDRESS
//   quorvant-worker --password-verifier    the SCRAM-SHA-256 verifier of the password on standard input (what
//                                          quorvant-server gives the server in place of a password)
//   quorvant-worker --password-file-entry [--user NAME] ADDRESS
//                                          the start of libpq's password file line for the login (host:port:
//                                          database:user:, escaped), which quorvant-server --save-password completes
//   quorvant-worker --help | --version
//
// ADDRESS names a server (postgresql://host[:port]/database: every project the user has a part in) or one project
// on it (…/database/Project). The password is never given on the command line: it is read from the file
// `password` of systemd's credentials folder ($CREDENTIALS_DIRECTORY), else libpq reads it from the user's password
// file (PGPASSFILE, or ~/.pgpass, which libpq refuses while others may read it). SIGTERM or SIGINT ends the program
// after the page at hand; the tasks it was working on are given back, or completed when they were done.
//
// Exit status: 0 ended when asked; 1 the server could not be reached at the start, or the worker ended on an error
// (its service starts it again); 2 a command line or configuration that cannot work, an address with a password in it
// among them; 3 the server refused the login (a wrong password or user, or one that may not log in). Its service
// starts it again after neither 2 nor 3, which would only say the same again.

#include "BatchProcessing.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "ProfileExport.h"
#include "ProgramVersion.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSystem.h"
#include "RecognitionPool.h"
#include "server/PgConnection.h"
#include "server/ServerLink.h"
#include "server/ServerProjectStore.h"
#include "server/ServerWait.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FormsController {
void RegisterEngineClasses();
}

using namespace FormsController;

namespace {

constexpr int32_t kStageRecognition = 200;
constexpr int32_t kStageExport = 800;
// The kind of client the server counts a worker's tickets as.
constexpr int32_t kClientTypeWorker = 7;
// Tasks a project is worked for before it is opened again.
constexpr int kTasksPerOpening = 200;
// Exit statuses its service does not start it again after (RestartPreventExitStatus).
constexpr int kExitUsage = 2;
constexpr int kExitLoginRefused = 3;

std::atomic<bool> g_stop{false};

void OnStopSignal(int) { g_stop.store(true); }

bool Stopping() { return g_stop.load(); }

// One line of the log: standard output, which a service manager keeps.
void Log(const QString& line) {
  const QByteArray text =
      (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  std::fflush(stdout);
}

QString OneLine(const QString& text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified(); }

// "1 document", "2 documents".
QString Counted(int count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// A reason as a part of the log's line, which joins several with "; ": one line, without its own full stop.
QString Reason(const QString& text) {
  QString line = OneLine(text);
  while (line.endsWith(QLatin1Char('.'))) line.chop(1);
  return line;
}

// What an error says, in the worker's words: the engine's texts about the server speak to a person at a station.
QString ErrorText(const Qel::CException& error) {
  if (const auto* known = dynamic_cast<const Qel::CError*>(&error)) {
    const QString key = known->Key().Q();
    const std::vector<Qel::CUnicodeString>& params = known->Params();
    if (key == u"ERR_EN_SERVER_OFFLINE" && params.size() == 2)
      return QStringLiteral("the processing server %1 cannot be reached: %2").arg(params[0].Q(), Reason(params[1].Q()));
    if (key == u"ERR_EN_SERVER_NO_ANSWER" && params.size() == 2)
      return QStringLiteral("the processing server %1 gave no answer within %2 seconds")
          .arg(params[0].Q(), params[1].Q());
    if (key == u"ERR_EN_TICKET_EXPIRED") return QStringLiteral("the worker's session on the processing server expired");
  }
  return Reason(error.GetMessageText().Q());
}

// The password systemd hands the service ("LoadCredential=password:…"), when it does: a regular file of at most a
// line, in a folder only the service reads. Empty otherwise, and libpq then reads the user's password file.
QString CredentialPassword(QString& error) {
  const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
  if (folder.isEmpty()) return {};
  const QString path = folder + QStringLiteral("/password");
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (info.isSymLink() || !info.isFile() || info.size() > 1024) {
    error = QStringLiteral("%1 is no password file").arg(path);
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
  }
  QString password = QString::fromUtf8(file.read(1025));
  while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r'))) password.chop(1);
  return password;
}

QString AccountName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Whether the error cuts the worker off from its task rather than telling of the task's documents: the server out of
// reach, the task or ticket gone (another worker may hold the task by now), or the export folder held by another
// export all the while the worker waited (the task is taken again later, not sent to the exceptions).
bool IsCutOff(const Qel::CException& error) {
  if (dynamic_cast<const Server::CServerOutageError*>(&error)) return true;
  const auto* known = dynamic_cast<const Qel::CError*>(&error);
  return known && (known->Key().Q() == u"ERR_EN_TASK_LOST" || known->Key().Q() == u"ERR_EN_TICKET_EXPIRED" ||
                   known->Key().Q() == u"ERR_EN_SERVER_OFFLINE" || known->Key().Q() == u"MSG_EXP_FOLDER_BUSY");
}

// Keeps the ticket tasks are taken under live while the worker works on them, on a thread and a connection of its own
// (kept between them, idle, while the project stays open under the ticket: one login for all of them). The task's own
// calls keep it only as they come: a page that takes long to read (a large one on a busy machine) or a store that waits
// for the server makes none for as long as that lasts, and a ticket that expires meanwhile hands the task to another
// worker while this one still works on it.
class CTicketKeeper {
public:
  explicit CTicketKeeper(IServerConnection* connection) : m_ticket(Server::HeldTicket(connection)) {
    Server::CPgLogin login;
    QString project;
    if (m_ticket.isEmpty() || !Server::GetConnectionLogin(connection, login, project)) return;
    m_thread = std::thread([this, login, ticket = m_ticket] { Keep(login, ticket); });
  }
  ~CTicketKeeper() { Stop(); }
  CTicketKeeper(const CTicketKeeper&) = delete;
  CTicketKeeper& operator=(const CTicketKeeper&) = delete;

  // The ticket it keeps: a connection that had to take another since keeps that one with a keeper of its own.
  const QString& Ticket() const { return m_ticket; }

  // While the worker has no task: the project connection's own asking for work keeps the ticket then, as it keeps it
  // while no keeper runs; the keeper's connection stays, for the next task. Resume: the worker took a task again.
  void Idle() { SetIdle(true); }
  void Resume() { SetIdle(false); }

  // Once the project is closed: its ticket is the project connection's own to keep again, or to let go.
  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

private:
  void SetIdle(bool idle) {
    {
      std::lock_guard lock(m_mutex);
      m_idle = idle;
    }
    m_wake.notify_all();
  }

  void Keep(const Server::CPgLogin& login, const QString& ticket) {
    Server::CPgConnection pg;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      if (m_idle) {
        m_wake.wait(lock, [this] { return m_stop || !m_idle; });
        continue;
      }
      lock.unlock();
      try {
        QString message;
        if (pg.IsOpen() || pg.Connect(login, message) == Server::TPgConnectResult::Connected)
          pg.Exec("SELECT public.qv_keep_ticket($1)", {ticket});
      } catch (const Server::CPgFailure& failure) {
        // Gone (expired, or the server let it go): the task's next call hears it and leaves the task. A server out
        // of reach is asked again at the next turn.
        if (failure.SqlState == u"QV002") return;
        pg.Close();
      }
      lock.lock();
      // The server renews a ticket only once a tenth of its life has gone: asking once a second costs nothing.
      m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; });
    }
  }

  QString m_ticket;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  bool m_idle = false;
};

// A run's progress as recognition reports it: it stops after the pages at hand once the program is asked to end,
// and keeps what failed.
class CRunProgress : public IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override { return Stopping(); }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject*) override {}
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int) override {}
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject* object, const Qel::CException& error) override {
    if (IsCutOff(error)) {
      away = ErrorText(error);
      return false;
    }
    QString name;
    if (auto* item = dynamic_cast<IBatchItem*>(object)) name = item->GetName().Q() + QStringLiteral(": ");
    failures << name + ErrorText(error);
    return true;
  }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&,
                  unsigned flags) override {
    return Qel::CMessageHandler::GetDefaultReturnValue(flags);
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}

  QStringList failures;
  // Why the worker was cut off from its task, when it was.
  QString away;
};

// One project the worker takes tasks of: its connection and the project opened over it.
struct CProject {
  QString address;
  Qel::CPtr<IServerConnection> connection;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IServerTaskManager> manager;
  // It could not be opened at the last attempt (said in the log then).
  bool unopened = false;
  // Tasks worked since it was opened.
  int worked = 0;
  // Found unworkable (the server out of reach, a task no longer the worker's) while a recognition run of it was
  // still on the pool: closed, and opened again at the next turn, once nothing of it is worked any more.
  bool broken = false;
  // Keeps the ticket the project's tasks are taken under live while they are worked, from the first task taken until
  // the project is closed or holds another ticket, idle while the worker waits for work: one login for every turn and
  // task, not one each (each login costs the server a process, a password exchange and its caches filled anew).
  std::unique_ptr<CTicketKeeper> keeper;
};

// A recognition task taken, with its pages read from the server: waiting for the pool, or recognised on it.
struct CRecognitionAtWork {
  Qel::CPtr<IEnterpriseTask> task;
  QString what;
  QElapsedTimer timer;
  CRunProgress progress;
  std::vector<Qel::CPtr<IBatchItem>> items;
  // The task's pages, those with nothing to read too.
  int pages = 0;
  // Null when the task holds no document to recognise, or its documents could not be read.
  std::unique_ptr<Recognition::CRecognitionRun> run;
  bool started = false;
  // What failed before the pool had the pages, and why the worker was cut off from the task, if it was.
  QStringList failures;
  QString away;
};

class CWorker {
public:
  CWorker(const CServerAddress& address, QString user, QString password, int cores, int pollSeconds)
      : m_address(address.Text()),
        m_wholeServer(address.Project.isEmpty()),
        m_user(std::move(user)),
        m_password(std::move(password)),
        m_pool(cores),
        m_pollSeconds(pollSeconds) {}

  int Run() {
    Log(QStringLiteral("worker %1 on %2 starts: %3 as %4, %5")
            .arg(::getpid())
            .arg(QSysInfo::machineHostName(), m_address, m_user, Counted(m_pool.GetWorkerCount(), "core", "cores")));
    QElapsedTimer sinceListed;
    bool listed = false;
    while (!Stopping()) {
      if (!listed || sinceListed.elapsed() > 60000) {
        // A project added on the server meanwhile is worked too; a server that cannot be asked now is asked again
        // at the next round, the projects known meanwhile worked on.
        sinceListed.restart();
        if (ListProjects())
          listed = true;
        else if (!listed)
          // A refused login stays refused however often the worker starts again; a server not answering yet may
          // answer at the next start, which the service manager then makes.
          return m_loginRefused ? kExitLoginRefused : 1;
      }
      bool worked = false;
      for (auto& [address, project] : m_projects) {
        // Export first: what it sends on leaves the workflow, and recognition's work reaches it sooner.
        if (!Stopping()) worked = ExportOne(project) || worked;
        if (!Stopping()) worked = WorkRecognition(project) || worked;
      }
      // What the engine queued for the program's loop (its timers, its calls and deletions for later) runs here.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (!worked) {
        for (auto& [address, project] : m_projects)
          if (project.keeper) project.keeper->Idle();
        Pause();
      }
    }
    for (auto& [address, project] : m_projects) Close(project);
    m_projects.clear();
    Log(QStringLiteral("worker %1 stops").arg(::getpid()));
    return 0;
  }

private:
  Qel::CPtr<IServerConnection> NewConnection(const QString& address) {
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName(m_user);
    connection->SetPassword(m_password);
    connection->SetClientType(kClientTypeWorker);
    return connection;
  }

  // The projects of the address: the one it names, or every one of the server the user may work in. False when the
  // server could not be asked.
  bool ListProjects() {
    QStringList addresses;
    try {
      const Qel::CPtr<IServerConnection> server = NewConnection(m_address);
      Qel::CUnicodeString response;
      int32_t status = 0;
      if (!server->TestConnection(response, status) || status != 200) {
        // The connection's answer speaks to a person at a station: the worker says it in its own words.
        m_loginRefused = status == 401;
        ListingFailed(status == 401 ? QStringLiteral("the server refuses the login: %1").arg(Reason(response.Q()))
                                    : QStringLiteral("the processing server %1 cannot be reached: %2")
                                          .arg(server->GetServerName().Q(),
                                               Server::ServerFailureReason(server->GetLastErrorText().Q())));
        return false;
      }
      // An address with a project after the database names that project alone.
      if (!m_wholeServer) {
        addresses << m_address;
      } else {
        for (const CServerProjectEntry& entry : server->GetProjects()) addresses << entry.Address.Q();
      }
    } catch (const Qel::CException& e) {
      ListingFailed(QStringLiteral("the server's projects cannot be read: %1").arg(ErrorText(e)));
      return false;
    }
    m_listingFailure.clear();
    if (!m_listed || addresses != *m_listed) {
      m_listed = addresses;
      Log(QStringLiteral("projects to work: %1")
              .arg(addresses.isEmpty() ? QStringLiteral("none yet") : addresses.join(QStringLiteral(", "))));
    }
    for (const QString& address : addresses) {
      if (m_projects.count(address)) continue;
      CProject project;
      project.address = address;
      m_projects.emplace(address, std::move(project));
    }
    return true;
  }

  // Said once for as long as it stays so.
  void ListingFailed(const QString& why) {
    if (std::exchange(m_listingFailure, why) != why) Log(why);
  }

  // Opens the project when it is not open yet; false when it cannot be, which is said once until it opens again.
  bool Open(CProject& project) {
    if (project.workspace) return true;
    try {
      project.connection = NewConnection(project.address);
      project.workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      project.workspace->OpenServerProject(project.connection.Get());
      project.manager = project.connection->GetTaskManager();
      if (std::exchange(project.unopened, false)) Log(QStringLiteral("%1 is open again").arg(project.address));
      return true;
    } catch (const Qel::CException& e) {
      if (!std::exchange(project.unopened, true))
        Log(QStringLiteral("%1 cannot be opened: %2").arg(project.address, ErrorText(e)));
      Close(project);
      return false;
    }
  }

  static void Close(CProject& project) {
    // Before the ticket is let go with the project.
    project.keeper.reset();
    try {
      if (project.workspace) project.workspace->CloseProject();
    } catch (const Qel::CException&) {
      // Closing a project of a server out of reach: its ticket expires there.
    }
    project.manager = nullptr;
    project.workspace = nullptr;
    project.connection = nullptr;
    project.worked = 0;
    project.broken = false;
  }

  // Takes and works one export task; false when none waited (or the project cannot be worked now).
  bool ExportOne(CProject& project) {
    if (project.broken || !Open(project)) return false;
    Qel::CPtr<IEnterpriseTask> task;
    try {
      task = project.manager->ReceiveTask(project.workspace.Get(), kStageExport, 0);
    } catch (const Qel::CException& e) {
      Log(QStringLiteral("%1: no task taken: %2").arg(project.address, ErrorText(e)));
      // Opened again at the next turn: the server may have gone and come back meanwhile.
      LetGo(project);
      return false;
    }
    if (!task) return false;
    KeepTicket(project);
    QElapsedTimer timer;
    timer.start();
    const QString what =
        QStringLiteral("task %1 (export) of %2").arg(task->GetId()).arg(project.workspace->GetName().Q());
    // What the work came to: done (with what failed, if anything), stopped part-way, or cut off from the task (the
    // server out of reach, the ticket gone): then it is no fault of the documents, and the task is not sent on.
    QStringList failures;
    QString away;
    bool whole = true;
    int done = 0;
    try {
      std::vector<Qel::CPtr<IBatch>> batches;
      for (const Qel::CPtr<IBatchItem>& item : task->GetBatchItems())
        if (const auto batch = Qel::QueryInterface<IBatch>(item)) batches.push_back(batch);
      CRunProgress progress;
      whole = Export(*task, batches, progress, done);
      failures = progress.failures;
      away = progress.away;
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      if (IsCutOff(e))
        away = ErrorText(e);
      else
        failures << ErrorText(e);
    }
    const QString unit = Counted(done, "document exported", "documents exported");
    SendOn(project, *task, what, timer, away, whole, failures, unit);
    // The project keeps every batch it has read: a worker that runs for weeks opens it afresh now and then.
    if (++project.worked >= kTasksPerOpening && project.workspace) LetGo(project);
    return true;
  }

  // Sends the task on as its work came out, and logs its line: back to its queue when the worker was cut off from it
  // or is to end, to the exceptions with what failed, else on to the next stage. What failed is said where the task
  // goes. A task that cannot be sent on (no longer this worker's, or the server out of reach) goes back to its queue
  // when its ticket expires, and the project is let go.
  void SendOn(CProject& project, IEnterpriseTask& task, const QString& what, const QElapsedTimer& timer,
              const QString& away, bool whole, const QStringList& failures, const QString& unit) {
    QString outcome;
    try {
      if (!away.isEmpty()) {
        outcome = QStringLiteral("left: %1 (it goes back to its queue)").arg(away);
        project.manager->ReturnTask(&task);
      } else if (!whole) {
        project.manager->ReturnTask(&task);
        outcome = QStringLiteral("given back, the worker stops (%1)").arg(unit);
      } else if (!failures.isEmpty()) {
        const QString reason = failures.join(QStringLiteral("; ")).left(2000);
        project.manager->SendTaskToStage(&task, 0, kStageExceptions, reason, -1);
        outcome = QStringLiteral("sent to the exceptions: %1").arg(reason);
      } else {
        project.manager->CompleteTask(&task);
        outcome = QStringLiteral("completed, %1").arg(unit);
      }
    } catch (const Qel::CException& e) {
      outcome += (outcome.isEmpty() ? QString() : QStringLiteral("; ")) + ErrorText(e);
      LetGo(project);
    }
    Log(QStringLiteral("%1: %2 in %3 s").arg(what, outcome).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
  }

  // The task's documents of the batch: those the task holds.
  static Qel::CArray<Qel::CPtr<IDocument>> TaskDocuments(IBatch& batch, int64_t taskId) {
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    const Qel::CPtr<IBatchDocuments> all = batch.GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i)
      if (all->GetAt(i)->GetTaskId() == taskId) documents.Add(all->GetAt(i));
    return documents;
  }

  // The ticket the project's connection holds now, kept live on a thread of its own by the project's keeper, made
  // anew when the connection holds another ticket than the one kept.
  static void KeepTicket(CProject& project) {
    if (!project.keeper || project.keeper->Ticket() != Server::HeldTicket(project.connection.Get()))
      project.keeper = std::make_unique<CTicketKeeper>(project.connection.Get());
    else
      project.keeper->Resume();
  }

  // Closes the project, or, while a recognition run of it is on the pool, has it closed once that run is concluded.
  void LetGo(CProject& project) {
    if (m_recognising == &project)
      project.broken = true;
    else
      Close(project);
  }

  // Takes and works the project's recognition tasks as long as they come (up to a turn's worth, so that a worker of
  // several projects works each in turn), the next one taken, its pages read from the server and handed to the pool
  // while the pool recognises the pages of the last: the cores never wait for the server's round trips between
  // tasks, nor for a task's slowest page. An export task that waits meanwhile is worked between two tasks.
  // False when no task waited (or the project cannot be worked now).
  bool WorkRecognition(CProject& project) {
    // Tasks a turn; a run's pages and the next task's reading overlap within a turn only.
    constexpr int kTasksPerTurn = 16;
    std::unique_ptr<CRecognitionAtWork> running = TakeRecognition(project);
    if (!running) {
      if (project.broken) Close(project);
      return false;
    }
    m_recognising = &project;
    KeepTicket(project);
    Begin(*running);
    for (int taken = 1; running;) {
      std::unique_ptr<CRecognitionAtWork> next;
      if (taken < kTasksPerTurn && !Stopping() && !project.broken && running->away.isEmpty()) {
        next = TakeRecognition(project);
        if (next) {
          ++taken;
          KeepTicket(project);
          // Its pages follow this task's on the pool: a core done with this task's pages goes on with them at once,
          // while this one's last pages are read, stored and the task is handed on.
          Begin(*next);
        }
      }
      if (running->started) running->run->WaitForPool();
      Conclude(project, *running);
      running = std::move(next);
      // What the engine queued for the program's loop runs between tasks, as the main loop runs it.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (running && !Stopping() && !project.broken) ExportOne(project);
    }
    m_recognising = nullptr;
    if (project.broken || (project.worked >= kTasksPerOpening && project.workspace)) Close(project);
    return true;
  }

  // A recognition task of the project, taken, with its documents and their pages read; null when none waited or the
  // server could not be asked (the project is then let go).
  std::unique_ptr<CRecognitionAtWork> TakeRecognition(CProject& project) {
    if (project.broken || !Open(project)) return nullptr;
    Qel::CPtr<IEnterpriseTask> task;
    try {
      task = project.manager->ReceiveTask(project.workspace.Get(), kStageRecognition, 0);
    } catch (const Qel::CException& e) {
      Log(QStringLiteral("%1: no task taken: %2").arg(project.address, ErrorText(e)));
      // Opened again at the next turn: the server may have gone and come back meanwhile.
      project.broken = true;
      return nullptr;
    }
    if (!task) return nullptr;
    auto at = std::make_unique<CRecognitionAtWork>();
    at->timer.start();
    at->task = task;
    at->what = QStringLiteral("task %1 (recognition) of %2").arg(task->GetId()).arg(project.workspace->GetName().Q());
    try {
      for (const Qel::CPtr<IBatchItem>& item : task->GetBatchItems())
        if (const auto batch = Qel::QueryInterface<IBatch>(item))
          for (const Qel::CPtr<IDocument>& document : TaskDocuments(*batch, task->GetId()))
            at->items.push_back(document);
      if (!at->items.empty()) {
        at->pages = int(Recognition::PagesOfItems(at->items).size());
        // Matching pages not matched yet first, as a station's recognition after adding does.
        at->run = std::make_unique<Recognition::CRecognitionRun>(at->items, m_pool, m_fingerprints, &at->progress,
                                                                 m_options, [] { return Stopping(); });
      }
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Failed(*at, e);
    }
    return at;
  }

  // Hands the task's pages to the pool, unless the program is to end (the task is then given back untouched) or
  // reading them failed.
  void Begin(CRecognitionAtWork& at) {
    if (!at.run || Stopping() || !at.failures.isEmpty() || !at.away.isEmpty()) return;
    try {
      at.run->Start();
      at.started = true;
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Failed(at, e);
    }
  }

  static void Failed(CRecognitionAtWork& at, const Qel::CException& e) {
    if (IsCutOff(e))
      at.away = ErrorText(e);
    else
      at.failures << ErrorText(e);
  }

  // Stores the rest of the task's pages, marks its documents and sends the task on: to the next stage when every
  // document was recognised, to the exceptions with what failed, or back to its queue when the worker was cut off
  // from it or is to end before its last page.
  void Conclude(CProject& project, CRecognitionAtWork& at) {
    int done = 0;
    bool whole = true;
    if (at.started) {
      try {
        done = at.run->Finish();
      } catch (const Qel::CInternalError&) {
        throw;
      } catch (const Qel::CException& e) {
        Failed(at, e);
      }
    } else if (at.run && at.failures.isEmpty() && at.away.isEmpty()) {
      // Taken, but the program was asked to end before its pages went to the pool.
      whole = false;
    }
    at.run.reset();
    at.failures += at.progress.failures;
    if (at.away.isEmpty()) at.away = at.progress.away;
    if (at.away.isEmpty() && whole) {
      if (Stopping() && done < at.pages && at.failures.isEmpty()) {
        whole = false;
      } else if (at.failures.isEmpty()) {
        // A document no definition took, or whose pages could not all be read, needs a person: it is named.
        try {
          for (const Qel::CPtr<IBatchItem>& item : at.items)
            if (auto* document = dynamic_cast<IDocument*>(item.Get()); document && !document->IsRecognized())
              at.failures << QStringLiteral("%1 is not recognized").arg(document->GetName().Q());
        } catch (const Qel::CInternalError&) {
          throw;
        } catch (const Qel::CException& e) {
          Failed(at, e);
        }
      }
    }
    const QString unit = Counted(done, "page recognized", "pages recognized");
    SendOn(project, *at.task, at.what, at.timer, at.away, whole, at.failures, unit);
    ++project.worked;
  }

  // Exports the task's documents not exported yet with the batches' own settings, by the export layer's one path
  // as the stations export: each document by its definition's profiles, else by its batch type's. A document that no
  // settings take, or whose profile failed, is said in the task's comment; what a profile reports goes to the log.
  bool Export(IEnterpriseTask& task, const std::vector<Qel::CPtr<IBatch>>& batches, CRunProgress& progress, int& done) {
    QStringList& failures = progress.failures;
    class CWatcher : public Export::IExportRunWatcher {
    public:
      explicit CWatcher(QStringList& failures) : m_failures(failures) {}
      bool Continue() override { return !Stopping(); }
      void Started(const QString&, int, int) override {}
      void Failed(const QString& text) override { m_failures << Reason(text); }
      void Reported(const QString&, const QString& line) override { Log(OneLine(line)); }
      bool EndsRun(const Qel::CException& error) override { return IsCutOff(error); }

    private:
      QStringList& m_failures;
    };
    for (const Qel::CPtr<IBatch>& batch : batches) {
      if (Stopping()) return false;
      Qel::CArray<Qel::CPtr<IDocument>> documents;
      for (const Qel::CPtr<IDocument>& document : TaskDocuments(*batch, task.GetId()))
        if (!document->IsExported()) documents.Add(document);
      if (documents.IsEmpty()) continue;
      const qsizetype failedBefore = failures.size();
      CWatcher watcher(failures);
      // A folder or database another export holds is waited for (up to the export's bound): said once in the log, and
      // given up when the worker is to stop.
      bool told = false;
      const Export::CExportWaitScope waiting([&told](const QString& target, int) {
        if (!std::exchange(told, true))
          Log(QStringLiteral("waiting for %1, which another export is writing").arg(target));
        return !Stopping();
      });
      // A profile's relative folder lies in the worker's own documents folder: a server project has no folder.
      const Export::CExportRunOutcome outcome = Export::RunExportPlan(
          *batch, Export::PlanBatchSettingsExport(*batch, documents, nullptr), QString(), watcher);
      for (const Qel::CPtr<IDocument>& document : documents) done += document->IsExported() ? 1 : 0;
      if (outcome.cancelled) return false;
      // A document the profiles ran over and still did not mark (a file left as it was) is not out either.
      if (failures.size() == failedBefore)
        for (const Qel::CPtr<IDocument>& document : documents)
          if (!document->IsExported()) failures << QStringLiteral("%1 is not exported").arg(document->GetName().Q());
    }
    return true;
  }

  // Waits before the queues are asked again: until the server tells of a task that came to wait, or for the poll's
  // seconds at most (a server that cannot tell is asked then). Ends the wait at once when the program is to end.
  void Pause() {
    // However many notes come (a login may send them too), the queues are asked no oftener than this.
    constexpr qint64 kLeastPauseMs = 50;
    ListenForWork();
    QElapsedTimer waited;
    waited.start();
    const qint64 bound = qint64(m_pollSeconds) * 1000;
    while (!Stopping() && waited.elapsed() < bound) {
      // In steps, so that a stop is seen within one.
      const int step = int(std::clamp<qint64>(bound - waited.elapsed(), 1, 100));
      if (!m_told.IsOpen()) {
        QThread::msleep(step);
      } else if (m_told.WaitForNotification(step)) {
        if (waited.elapsed() < kLeastPauseMs) QThread::msleep(kLeastPauseMs - waited.elapsed());
        return;
      }
    }
  }

  // Listens on a connection of its own, with the login of a project open on the server, for the note the server sends
  // when a task comes to wait. Tried again at most once a minute while it cannot be.
  void ListenForWork() {
    if (m_told.IsOpen() || (m_listenTried.isValid() && m_listenTried.elapsed() < 60000)) return;
    m_listenTried.start();
    for (auto& [address, project] : m_projects) {
      Server::CPgLogin login;
      QString name;
      if (!project.connection || !Server::GetConnectionLogin(project.connection.Get(), login, name)) continue;
      QString message;
      try {
        if (m_told.Connect(login, message) == Server::TPgConnectResult::Connected) {
          m_told.Exec("LISTEN qv_task_waiting");
          return;
        }
      } catch (const Server::CPgFailure&) {
        // Asked at the poll's pace meanwhile.
      }
      m_told.Close();
    }
  }

  // Without its user part: what the log says of it.
  QString m_address;
  bool m_wholeServer;
  bool m_loginRefused = false;
  QString m_user;
  QString m_password;
  Recognition::CRecognitionPool m_pool;
  Recognition::CTemplateFingerprints m_fingerprints;
  Recognition::CProcessingOptions m_options;
  int m_pollSeconds;
  std::map<QString, CProject> m_projects;
  // The project whose recognition run is on the pool, or whose next task is read meanwhile.
  CProject* m_recognising = nullptr;
  // Where the server tells of tasks that came to wait, and when listening there was last tried.
  Server::CPgConnection m_told;
  QElapsedTimer m_listenTried;
  std::optional<QStringList> m_listed;
  QString m_listingFailure;
};

const char* const kUsage =
    "usage: quorvant-worker [--cores N] [--user NAME] [--poll SECONDS] postgresql://host[:port]/database[/project]\n";

int Usage(const QString& why) {
  std::fprintf(stderr, "quorvant-worker: %s\n%s", qPrintable(why), kUsage);
  return kExitUsage;
}

int PrintHelp() {
  std::printf(
      "%s"
      "Works the recognition and export stages of a processing server's projects: every project of the server the\n"
      "user works on, or the one the address names.\n"
      "  --user NAME       the login, a user of the role qv_worker (the address's user part, else the account's name)\n"
      "  --cores N         pages recognized at once (every core unless given)\n"
      "  --poll SECONDS    how often the queues are asked while none has work (2)\n"
      "  --password-verifier    prints the SCRAM-SHA-256 verifier of the password on standard input\n"
      "  --password-file-entry  prints the start of the login's line of libpq's password file\n"
      "  --help, --version\n"
      "The password comes from $CREDENTIALS_DIRECTORY/password (systemd's LoadCredential=password:FILE),\n"
      "else from libpq's password file (PGPASSFILE or ~/.pgpass, readable by its owner alone); never from the\n"
      "command line or the address, which is refused with one.\n"
      "Exit status: 0 ended when asked; 1 the server could not be reached, or an error ended it; 2 a command line\n"
      "or configuration that cannot work; 3 the server refused the login.\n",
      kUsage);
  return 0;
}

// The start of the login's line in libpq's password file, "host:port:database:user:", each field escaped as libpq
// reads it: quorvant-server --save-password adds the password, which never passes through here.
QString PasswordFileEntry(const CServerAddress& address, const QString& user) {
  const auto escaped = [](QString field) {
    return field.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
  };
  return QStringList{escaped(address.Host), QString::number(address.Port), escaped(address.Database), escaped(user),
                     QString()}
      .join(QLatin1Char(':'));
}

// The SCRAM-SHA-256 verifier of the password on the first line of standard input, for quorvant-server, which gives
// the server that verifier and never the password.
int PrintPasswordVerifier() {
  constexpr size_t kMaxPassword = 1024;
  std::string line;
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    if (line.size() >= kMaxPassword) {
      std::fprintf(stderr, "quorvant-worker: the password is longer than %zu bytes\n", kMaxPassword);
      return kExitUsage;
    }
    line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const QString verifier =
      line.empty() ? QString() : Server::ScramVerifier(QString::fromUtf8(line.data(), qsizetype(line.size())));
  std::fill(line.begin(), line.end(), '\0');
  if (verifier.isEmpty()) {
    std::fprintf(stderr, "quorvant-worker: no password on standard input\n");
    return kExitUsage;
  }
  std::printf("%s\n", qPrintable(verifier));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Qel::SetProcessMemoryPolicy();
  if (argc == 2 && std::strcmp(argv[1], "--password-verifier") == 0) return PrintPasswordVerifier();
  // No window and no display: but a searchable PDF's text layer is drawn with a font, which Qt gives only a GUI
  // application, so the worker is one on the platform that draws off any screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(QvProgramVersion()));

  const int allCores = std::max(1, int(std::thread::hardware_concurrency()));
  int cores = allCores;
  int poll = 2;
  QString user;
  QString addressText;
  bool entryOnly = false;
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const auto value = [&]() -> QString { return i + 1 < arguments.size() ? arguments[++i] : QString(); };
    bool number = true;
    if (argument == u"--cores") {
      cores = value().toInt(&number);
      if (!number || cores < 1 || cores > 1024) return Usage(QStringLiteral("--cores takes a number of cores"));
    } else if (argument == u"--poll") {
      poll = value().toInt(&number);
      if (!number || poll < 1 || poll > 3600) return Usage(QStringLiteral("--poll takes a number of seconds"));
    } else if (argument == u"--user") {
      user = value();
      if (user.isEmpty()) return Usage(QStringLiteral("--user takes a user name"));
    } else if (argument == u"--password" || argument.startsWith(u"--password=")) {
      return Usage(QStringLiteral("a password is never given on the command line (see --help)"));
    } else if (argument == u"--password-file-entry") {
      entryOnly = true;
    } else if (argument == u"--help") {
      return PrintHelp();
    } else if (argument == u"--version") {
      std::printf("quorvant-worker %s\n", QvProgramVersion());
      return 0;
    } else if (argument.startsWith(u"--")) {
      // Without what follows a "=", which may be a value not to be repeated.
      return Usage(QStringLiteral("unknown argument %1").arg(argument.section(QLatin1Char('='), 0, 0)));
    } else if (!addressText.isEmpty()) {
      // Not repeated: a second address may be one with a password.
      return Usage(QStringLiteral("one server address only"));
    } else {
      addressText = argument;
    }
  }
  if (addressText.isEmpty()) return Usage(QStringLiteral("no server address"));

  // Texts and settings as the program has them; no window, no settings dialog.
  Qel::FileSystem::SetRelativeApplicationDataPath("Orvyn/Quorvant/9.0");
  Qel::AddResourcePrefix("Shell", Qel::FileSystem::GetDataDir());
  RegisterEngineClasses();
  // A definition's export profiles are read as the classes the program registers for them.
  RegisterExportClasses();
  // No window to keep drawn while the server answers.
  Server::RunServerCallsInPlace();

  // Read once, and refused before anything is logged, saying why: no part of it that may hold a password is printed.
  const CServerAddressReading reading = ReadServerAddress(addressText);
  if (reading.Refusal) return Usage(OneLine(reading.Refusal->GetMessageText().Q()));
  const CServerAddress& address = *reading.Address;
  if (user.isEmpty()) user = address.User.isEmpty() ? AccountName() : address.User;
  if (user.isEmpty()) return Usage(QStringLiteral("no user name (--user)"));
  if (entryOnly) {
    std::printf("%s\n", qPrintable(PasswordFileEntry(address, user)));
    return 0;
  }

  QString error;
  const QString password = CredentialPassword(error);
  if (!error.isEmpty()) return Usage(error);

  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  try {
    CWorker worker(address, user, password, cores, poll);
    return worker.Run();
  } catch (const Qel::CException& e) {
    Log(QStringLiteral("the worker ends: %1").arg(ErrorText(e)));
    return 1;
  }
}
