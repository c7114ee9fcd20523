// The server as the guard of work one station holds: a task handed out again once its ticket expired, a take or a
// completion whose answer is lost on the way, batches and documents one station holds for writing, locked for the
// others through the server, and what another ticket holds never taken on any path. Against the real server of
// ServerCluster's run; the logins and the fixture are in ServerGuardFixture.h.

#include "EngineSync.h"
#include "ServerGuardFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::Direct;
using QvServerGuardTest::ErrorKeyOf;
using QvServerGuardTest::InProject;
using QvServerGuardTest::Server;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::SqlStateOf;
using QvServerGuardTest::Station;
using QvServerTest::Admin;
using Server::CPgConnection;
using Server::CPgFailure;
using Server::CPgResult;

namespace {

// An expired ticket's task goes back before the newer tasks that wait behind it, however many there are.
TEST_F(ServerInsideGuard, AnExpiredTicketsTaskIsHandedOutBeforeNewerWaitingOnes) {
  const CProject project = UploadedProject();
  AddTasks(project.id, 1);
  // Two stations of the verifier, whose stage the tasks wait at.
  Qel::CPtr<IServerConnection> first = Station(project.address, "gver", "gver-pass");
  Qel::CPtr<IEnterpriseTask> held = first->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(held);
  AddTasks(project.id, 29);
  Admin().Exec(
      "UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE id = "
      "(SELECT ticket_id FROM qv_tasks WHERE id = $1)",
      {QString::number(held->GetId())});
  Qel::CPtr<IEnterpriseTask> next =
      Station(project.address, "gver", "gver-pass")->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetId(), held->GetId());
}

// A login holds for writing only what its work covers: the stations that work through tasks a batch or document of a
// batch their ticket's task covers, and only those who edit definitions a definition; operators, who make and fill
// batches outside tasks, their project's batches within the bound. Each by plain SQL as that login.
TEST_F(ServerInsideGuard, ALoginHoldsForWritingOnlyWhatItsTaskOrRoleCovers) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const QString other = QString::number(monday.toLongLong() + 1000);
  struct CLogin {
    std::unique_ptr<CPgConnection> pg;
    QString ticket;
  };
  const auto login = [&](const char* user, int clientType) {
    CLogin l{Direct(user, QString::fromLatin1(user) + "-pass"), {}};
    l.ticket = l.pg->Exec("SELECT ticket_id FROM qv_acquire_ticket($1, 0)", {QString::number(clientType)}).Text(0, 0);
    return l;
  };
  // '' when held, otherwise the server's refusal.
  const auto hold = [&](CLogin& l, const char* kind, const QString& object) {
    QString answer;
    const QString state = SqlStateOf([&] {
      answer = l.pg->Exec("SELECT qv_lock_object($1, $2, $3, $4, 'here')", {l.ticket, p, kind, object}).Text(0, 0);
    });
    return state == u"no error" ? answer : state;
  };
  const QString refused = QStringLiteral("42501");
  CLogin verifier = login("gver", 2), validator = login("gval", 3), senior = login("gsen", 3);
  for (CLogin* l : {&verifier, &validator, &senior}) {
    EXPECT_EQ(hold(*l, "B", monday), refused) << "no task";
    EXPECT_EQ(hold(*l, "D", document), refused) << "no task";
    EXPECT_EQ(hold(*l, "T", QStringLiteral("1")), refused);
  }
  // The verifier's task over Monday: its batch and documents, nothing beside them.
  Admin().Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, 400, ARRAY[$2::bigint])", {p, monday});
  ASSERT_FALSE(verifier.pg->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {verifier.ticket, p})
                   .Text(0, 0)
                   .isEmpty());
  EXPECT_EQ(hold(verifier, "B", monday), QString());
  EXPECT_EQ(hold(verifier, "D", document), QString());
  EXPECT_EQ(hold(verifier, "B", other), refused);
  EXPECT_EQ(hold(verifier, "T", QStringLiteral("1")), refused);
  EXPECT_EQ(hold(validator, "D", document), refused) << "another station's task";
  // Done with the task, the verifier takes no new hold under it.
  verifier.pg->Exec("SELECT qv_unlock_object($1, $2, 'B', $3)", {verifier.ticket, p, monday});
  verifier.pg->Exec("SELECT qv_complete_task(t.task_id, $1) FROM qv_held_tasks($1) t", {verifier.ticket});
  EXPECT_EQ(hold(verifier, "B", monday), refused);
  // Operators hold batches they fill, no definition; set-up users and administrators definitions too.
  CLogin op = login("gop", -1), setup = login("gset", 5), admin = login("gadm", 5);
  EXPECT_EQ(hold(op, "B", other), QString());
  EXPECT_EQ(hold(op, "T", QStringLiteral("1")), refused);
  EXPECT_EQ(hold(setup, "T", QStringLiteral("1")), QString());
  EXPECT_EQ(hold(admin, "T", QStringLiteral("2")), QString());
}

// ---- A connection whose answers can be cut: a TCP relay on loopback between a station and the server.

class CRelay {
public:
  CRelay() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("relay: no loopback port");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~CRelay() {
    m_stop = true;
    m_thread.join();
    close(m_listener);
  }
  int Port() const { return m_port; }
  // The next answer the server gives goes nowhere, and the station's connection is cut; answers whether it was.
  void DropNextAnswer() {
    m_dropped = false;
    m_drop = true;
  }
  bool Dropped() const { return m_dropped; }

private:
  void Run() {
    int client = -1, server = -1;
    const auto cut = [&] {
      if (client >= 0) close(client);
      if (server >= 0) close(server);
      client = server = -1;
    };
    while (!m_stop) {
      pollfd fds[3] = {{m_listener, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(fds, 3, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        // One station at a time: a new connection (the station reconnecting) replaces the old one.
        cut();
        client = accept(m_listener, nullptr, nullptr);
        server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(qEnvironmentVariableIntValue("PGPORT")));
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) cut();
        continue;
      }
      char buffer[65536];
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0 || write(server, buffer, size_t(n)) != n) cut();
        continue;
      }
      if (fds[2].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(server, buffer, sizeof buffer);
        // The server answers only after the statement's transaction committed (it flushes at the end of it).
        if (n > 0 && m_drop) {
          m_drop = false;
          m_dropped = true;
          cut();
          continue;
        }
        if (n <= 0 || write(client, buffer, size_t(n)) != n) cut();
      }
    }
    cut();
  }

  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false}, m_drop{false}, m_dropped{false};
  std::thread m_thread;
};

// A take that committed on the server but whose answer was lost is not lost: the station asks again and gets the
// task its ticket holds; a completion whose answer was lost, asked again, does not move the task twice.
TEST_F(ServerInsideGuard, ATakeOrCompletionWhoseAnswerWasLostIsNeitherLostNorDoneTwice) {
  const CProject project = UploadedProject();
  AddTasks(project.id, 2);
  CRelay relay;
  const QString address = Server(relay.Port()) + u'/' + project.name;
  Qel::CPtr<IServerConnection> station = Station(address, "gver", "gver-pass");
  // Plain connections prefer TLS, which the relay passes on as it is; it cuts by timing, not by content.
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  Qel::CPtr<IEnterpriseTask> first = manager->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(first);
  const QString taskHeld =
      QStringLiteral("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL AND project_id = $1");

  relay.DropNextAnswer();
  // The answer lost with its connection, the station asks again at once on a new one and gets the task its ticket
  // took, not a third one, and not the one it already has; nobody is told that the server was away.
  Qel::CPtr<IEnterpriseTask> second;
  EXPECT_EQ(ErrorKeyOf([&] { second = manager->ReceiveTask(nullptr, 400, 0); }), QStringLiteral("no error"));
  ASSERT_TRUE(relay.Dropped());
  EXPECT_EQ(Count(taskHeld.toUtf8().constData(), {QString::number(project.id)}), 2) << "the take committed once";
  EXPECT_TRUE(station->IsOnline());
  ASSERT_TRUE(second);
  EXPECT_NE(second->GetId(), first->GetId());
  EXPECT_FALSE(manager->ReceiveTask(nullptr, 400, 0)) << "nothing else waits";

  relay.DropNextAnswer();
  EXPECT_EQ(ErrorKeyOf([&] { manager->CompleteTask(second.Get()); }), QStringLiteral("ERR_EN_SERVER_OFFLINE"));
  ASSERT_TRUE(relay.Dropped());
  EXPECT_EQ(ErrorKeyOf([&] { manager->CompleteTask(second.Get()); }), QStringLiteral("no error"));
  // Verification ends this project's workflow; the exceptions queue after it stands beside the workflow.
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 400 AND ticket_id IS NULL "
                  "AND finished_at IS NOT NULL AND completed_by IS NOT NULL",
                  {QString::number(second->GetId())}),
            1)
      << "completed once: finished, not past it";
  manager->CompleteTask(first.Get());
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND stage = 400 AND finished_at IS NOT NULL",
                  {QString::number(project.id)}),
            2);
  EXPECT_EQ(
      Count("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND stage = 1000", {QString::number(project.id)}), 0);
}

// ---- Two stations writing one batch

TEST_F(ServerInsideGuard, ABatchOrDocumentOneStationWritesIsLockedForTheOthersUntilItsTicketExpires) {
  const CProject project = UploadedProject();
  Qel::CPtr<IProject> one = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IProject> two = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  one->OpenServerProject(Station(project.address, "gop", "gop-pass").Get());
  two->OpenServerProject(Station(project.address, "gop2", "gop2-pass").Get());
  Qel::CPtr<IBatch> batchOne = one->GetBatches()->GetAt(0);
  Qel::CPtr<IBatch> batchTwo = two->GetBatches()->GetAt(0);
  Qel::CPtr<IDocument> documentOne = batchOne->GetDocuments()->GetAt(0);
  Qel::CPtr<IDocument> documentTwo = batchTwo->GetDocuments()->GetAt(0);

  {
    CSyncWriter writer(batchOne.Get());
    batchOne->SetName("Monday, station one");
    // The second station is refused with the engine's lock message, for writing and for deleting.
    EXPECT_EQ(ErrorKeyOf([&] { CSyncWriter other(batchTwo.Get()); }), QStringLiteral("ERR_EN_OBJECT_LOCKED"));
    EXPECT_TRUE(batchTwo->IsLockedForAccess(true));
    EXPECT_TRUE(batchTwo->IsLocked());
    EXPECT_EQ(ErrorKeyOf([&] { two->GetBatches()->DeleteBatch(batchTwo.Get()); }),
              QStringLiteral("ERR_EN_OBJECT_LOCKED"));
    // Its own station still reaches it, and a document of another batch is free.
    EXPECT_FALSE(batchOne->IsLockedForAccess(true));
    writer.CommitWrite();
  }
  // Committed: free for the second station.
  EXPECT_FALSE(batchTwo->IsLocked());
  {
    CSyncPotentialWriter writer(batchTwo.Get());
    EXPECT_EQ(ErrorKeyOf([&] { CSyncPotentialWriter other(batchOne.Get()); }), QStringLiteral("ERR_EN_OBJECT_LOCKED"));
  }

  // A document held by a station whose ticket expires is free again for the others.
  auto holder = std::make_unique<CSyncWriter>(documentOne.Get());
  EXPECT_EQ(ErrorKeyOf([&] { CSyncWriter other(documentTwo.Get()); }), QStringLiteral("ERR_EN_OBJECT_LOCKED"));
  Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE user_name = 'gop'");
  EXPECT_EQ(ErrorKeyOf([&] { CSyncWriter other(documentTwo.Get()); }), QStringLiteral("no error"));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_locks"), 0) << "the expired ticket's locks went with it";
  holder.reset();
  one->CloseProject();
  two->CloseProject();
}

// A station whose ticket expired while it held a document goes on writing as if it held it: the server refuses the
// writes, single ones and transactions alike, once another station holds the document, and the other's stay.
TEST_F(ServerInsideGuard, AStationWhoseTicketExpiredWritesNothingUnderTheLockItLost) {
  const CProject project = UploadedProject();
  Qel::CPtr<IProject> one = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IProject> two = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  one->OpenServerProject(Station(project.address, "gop", "gop-pass").Get());
  two->OpenServerProject(Station(project.address, "gop2", "gop2-pass").Get());
  Qel::CPtr<IDocument> documentOne = one->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  Qel::CPtr<IDocument> documentTwo = two->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  const QString documentId = QString::number(documentOne->GetId());
  const auto stored = [&] {
    return Admin()
        .Exec(QStringLiteral("SELECT name FROM qv_project_%1.qv_documents WHERE id = $1")
                  .arg(project.id)
                  .toUtf8()
                  .constData(),
              {documentId})
        .Text(0, 0);
  };

  auto lost = std::make_unique<CSyncWriter>(documentOne.Get());
  documentOne->SetName("Written while held");
  EXPECT_EQ(stored(), QStringLiteral("Written while held"));
  Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE user_name = 'gop'");
  {
    CSyncWriter other(documentTwo.Get());
    documentTwo->SetName("Written by the new holder");
    other.CommitWrite();
  }
  EXPECT_EQ(ErrorKeyOf([&] { documentOne->SetName("Written after the lock was lost"); }),
            QStringLiteral("ERR_EN_TASK_LOST"));
  EXPECT_EQ(stored(), QStringLiteral("Written by the new holder"));
  lost.reset();
  one->CloseProject();
  two->CloseProject();
}

// The server admits a station's writes only under a live ticket of its user: the station holds one from the moment it
// opens the project, keeps it live as it writes, and an idle station whose ticket expired takes a new one at its next
// write rather than having the write refused (or an update silently reach no row).
TEST_F(ServerInsideGuard, AStationHoldsItsTicketFromOpeningAndWritesAgainAfterItExpiredWhileIdle) {
  const CProject project = UploadedProject();
  const char* live = "SELECT count(*) FROM qv_tickets WHERE user_name = 'gop' AND expires >= now()";
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(Station(project.address, "gop", "gop-pass").Get());
  EXPECT_EQ(Count(live), 1) << "the ticket is taken as the project opens";
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
  const QString stored =
      QStringLiteral("SELECT name FROM qv_project_%1.qv_batches WHERE id = %2").arg(project.id).arg(batch->GetId());

  batch->SetName("Renamed at once");
  EXPECT_EQ(Admin().Exec(stored.toUtf8().constData()).Text(0, 0), QStringLiteral("Renamed at once"));
  // The station sat idle past its ticket's life.
  Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE user_name = 'gop'");
  batch->SetName("Renamed after a pause");
  EXPECT_EQ(Admin().Exec(stored.toUtf8().constData()).Text(0, 0), QStringLiteral("Renamed after a pause"));
  EXPECT_EQ(Count(live), 1);
  workspace->CloseProject();
}

// A batch sent again while its task is open, at any stage and held by any station, gets no second task: by plain SQL
// as each login that puts work on the server, and through a station's own sends. A station setting documents of the
// task it holds aside at the exceptions stage still may; once the task is done the batch is new work again.
TEST_F(ServerInsideGuard, ABatchWhoseTaskIsOpenGetsNoSecondOneWhoeverSendsIt) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 0)", {p});
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const auto openTasks = [&] {
    return Count("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND finished_at IS NULL AND $2 = ANY (batch_ids)",
                 {p, monday});
  };
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IServerConnection> station = Station(project.address, "gop", "gop-pass");
  workspace->OpenServerProject(station.Get());
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  const Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.Add(batch->GetDocuments()->GetAt(0));
  manager->SendBatchToStage(batch.Get(), 200);
  ASSERT_EQ(openTasks(), 1);
  const QString first =
      Admin().Exec("SELECT id FROM qv_tasks WHERE project_id = $1 AND finished_at IS NULL", {p}).Text(0, 0);

  // Waiting, then held by another station: a new task over the batch is refused, whoever asks and at whatever stage.
  const auto refusedBySql = [&](const char* user, int stage) {
    std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
    return SqlStateOf([&] {
      pg->Exec("SELECT qv_create_task($1, $2, 0, ARRAY[$3::bigint], 'again', -1)", {p, QString::number(stage), monday});
    });
  };
  for (int held = 0; held < 2; ++held) {
    SCOPED_TRACE(held ? "held by a verifier" : "waiting");
    for (const char* user : {"gop", "gset", "gadm"})
      for (int stage : {200, 400, 1000}) EXPECT_EQ(refusedBySql(user, stage), QStringLiteral("QV006")) << user << stage;
    EXPECT_EQ(ErrorKeyOf([&] { manager->SendBatchToStage(batch.Get(), 400); }),
              QStringLiteral("ERR_EN_SERVER_WORK_IN_OPEN_TASK"));
    EXPECT_EQ(
        ErrorKeyOf([&] { manager->CreateTask(workspace.Get(), 1000, documents, "again", nullptr, -1, 0, 0, -1); }),
        QStringLiteral("ERR_EN_SERVER_WORK_IN_OPEN_TASK"));
    EXPECT_EQ(openTasks(), 1);
    if (!held) {
      Admin().Exec("UPDATE qv_tasks SET stage = 400 WHERE id = $1", {first});
      std::unique_ptr<CPgConnection> verifier = Direct("gver", "gver-pass");
      ASSERT_EQ(verifier
                    ->Exec("SELECT t.task_id FROM qv_acquire_ticket(2, 0) k, qv_receive_task(k.ticket_id, $1, 400, "
                           "'{}') t",
                           {p})
                    .Text(0, 0),
                first);
    }
  }
  // A second task over the same documents by two plain calls is refused as well.
  {
    std::unique_ptr<CPgConnection> admin = Direct("gadm", "gadm-pass");
    admin->Exec("SELECT qv_acquire_ticket(-1, 0)");
    admin->Exec("BEGIN");
    const QString empty = admin->Exec("SELECT qv_create_task($1, 200, 0, '{}', 'sneaked', -1)", {p}).Text(0, 0);
    EXPECT_EQ(SqlStateOf([&] {
                admin->Exec("SELECT qv_mark_documents($1, 200, $2, ARRAY[$3::bigint], ARRAY[$4::bigint])",
                            {p, empty, document, monday});
              }),
              QStringLiteral("QV006"));
    admin->Exec("ROLLBACK");
  }

  // The senior corrector holding the task sets its document aside at the exceptions stage.
  {
    Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL WHERE id = $1", {first});
    std::unique_ptr<CPgConnection> senior = Direct("gsen", "gsen-pass");
    senior->Exec("BEGIN");
    const QString ticket = senior->Exec("SELECT ticket_id FROM qv_acquire_ticket(3, 0)").Text(0, 0);
    ASSERT_EQ(senior->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, p}).Text(0, 0), first);
    const QString aside =
        senior->Exec("SELECT qv_create_task($1, 1000, 0, ARRAY[$2::bigint], 'torn', -1)", {p, monday}).Text(0, 0);
    EXPECT_EQ(senior
                  ->Exec("SELECT qv_mark_documents($1, 1000, $2, ARRAY[$3::bigint], ARRAY[$4::bigint])",
                         {p, aside, document, monday})
                  .Int(0, 0),
              1);
    senior->Exec("ROLLBACK");
  }

  // Done, the batch is new work.
  Admin().Exec("UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, finished_at = now() WHERE id = $1", {first});
  EXPECT_EQ(ErrorKeyOf([&] { manager->SendBatchToStage(batch.Get(), 400); }), QStringLiteral("no error"));
  EXPECT_EQ(openTasks(), 1);
  workspace->CloseProject();
}

// A station writes outside a task by holding the batch while it writes: a background import into a batch another
// station holds is refused with the engine's lock message and adds nothing; once that station lets it go the import
// goes in, and nothing stays held afterwards, so the other station may take the batch again.
TEST_F(ServerInsideGuard, AStationHoldsTheBatchItImportsIntoOnlyWhileItWrites) {
  const CProject project = UploadedProject();
  Qel::CPtr<IProject> one = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IProject> two = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  one->OpenServerProject(Station(project.address, "gop", "gop-pass").Get());
  two->OpenServerProject(Station(project.address, "gop2", "gop2-pass").Get());
  Qel::CPtr<IBatch> batchOne = one->GetBatches()->GetAt(0);
  Qel::CPtr<IBatch> batchTwo = two->GetBatches()->GetAt(0);
  QImage image(30, 40, QImage::Format_RGB32);
  image.fill(Qt::darkRed);
  const QString file = QDir(QvTest::NewTempDir()).filePath("more.png");
  ASSERT_TRUE(image.save(file));
  const auto import = [&] {
    Qel::CPtr<IBackgroundTask> task = batchOne->StartAddImageFiles({Qel::CUnicodeString(file)}, nullptr, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 60000));
    Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
    task->GetMessages(messages, 0, -1);
    QStringList keys;
    for (int i = 0; i < messages.GetSize(); ++i)
      if (messages[i]->GetType() == BTM_Error) keys << messages[i]->GetError().Key().Q();
    return keys;
  };
  const char* documents = "SELECT count(*) FROM qv_project_%1.qv_documents";
  const auto documentCount = [&] { return Count(QString::fromLatin1(documents).arg(project.id).toUtf8().constData()); };
  {
    CSyncWriter writer(batchTwo.Get());
    EXPECT_EQ(import(), QStringList{QStringLiteral("ERR_EN_OBJECT_LOCKED")});
    EXPECT_EQ(documentCount(), 1);
  }
  EXPECT_EQ(import(), QStringList());
  EXPECT_EQ(documentCount(), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM qv_locks"), 0) << "the import let the batch go";
  EXPECT_EQ(ErrorKeyOf([&] { CSyncWriter other(batchTwo.Get()); }), QStringLiteral("no error"));
  one->CloseProject();
  two->CloseProject();
}

// Work lies in one task at a time, and a task holds work: a login's task over a batch that takes none of its
// documents is refused when its transaction ends, and documents of a task waiting for another station (or held by
// one) are not taken out of it by sending them to a stage without a task, by plain SQL nor through a station.
TEST_F(ServerInsideGuard, NoTaskIsMadeEmptyAndNoneLosesItsDocumentsToAnotherStation) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const auto taskOfDocument = [&] {
    return Admin()
        .Exec(QStringLiteral("SELECT task_id FROM qv_project_%1.qv_documents WHERE id = $1")
                  .arg(project.id)
                  .toUtf8()
                  .constData(),
              {document})
        .Text(0, 0);
  };
  // An empty task, over the batch or over nothing, is refused at the commit; one that takes the document is made.
  for (const char* user : {"gop", "gset", "gadm"}) {
    std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
    pg->Exec("SELECT qv_acquire_ticket(-1, 0)");
    for (const bool overMonday : {true, false}) {
      pg->Exec("BEGIN");
      if (overMonday)
        pg->Exec("SELECT qv_create_task($1, 400, 0, ARRAY[$2::bigint], 'empty', -1)", {p, monday});
      else
        pg->Exec("SELECT qv_create_task($1, 400, 0, '{}', 'empty', -1)", {p});
      EXPECT_EQ(SqlStateOf([&] { pg->Exec("COMMIT"); }), QStringLiteral("QV008")) << user << " " << overMonday;
    }
    EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE project_id = $1", {p}), 0) << user;
  }

  // A station's task over Monday waits at verification.
  Qel::CPtr<IProject> one = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IServerConnection> stationOne = Station(project.address, "gop", "gop-pass");
  one->OpenServerProject(stationOne.Get());
  stationOne->GetTaskManager()->SendBatchToStage(one->GetBatches()->GetAt(0).Get(), 400);
  const QString task = taskOfDocument();
  ASSERT_NE(task, QStringLiteral("0"));
  // Another operator sends the document on without a task: by plain SQL, then through its station.
  {
    std::unique_ptr<CPgConnection> pg = Direct("gop2", "gop2-pass");
    pg->Exec("SELECT qv_acquire_ticket(-1, 0)");
    for (const char* stage : {"400", "1000"})
      EXPECT_EQ(SqlStateOf([&] {
                  pg->Exec("SELECT qv_mark_documents($1, $2, 0, ARRAY[$3::bigint], ARRAY[$4::bigint])",
                           {p, stage, document, monday});
                }),
                QStringLiteral("QV006"))
          << stage;
  }
  Qel::CPtr<IProject> two = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IServerConnection> stationTwo = Station(project.address, "gop2", "gop2-pass");
  two->OpenServerProject(stationTwo.Get());
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.Add(two->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0));
  EXPECT_EQ(ErrorKeyOf([&] { stationTwo->GetTaskManager()->SendDocumentsToStage(documents, 400); }),
            QStringLiteral("ERR_EN_SERVER_WORK_IN_OPEN_TASK"));
  EXPECT_EQ(taskOfDocument(), task) << "the waiting task keeps its document";
  // Done with, the task lets its document go: then it is anyone's to send.
  Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE id = $1", {task});
  EXPECT_EQ(ErrorKeyOf([&] { stationTwo->GetTaskManager()->SendDocumentsToStage(documents, 400); }),
            QStringLiteral("no error"));
  EXPECT_EQ(taskOfDocument(), QStringLiteral("0"));
  one->CloseProject();
  two->CloseProject();
}

// What one ticket holds, another does not take, on any path: documents of a task a verifier holds are not moved into
// an operator's task made before; batches another station holds, or that do not exist, do not join an exception task;
// a batch another station's task covers is neither locked nor held for writing, nor is a document of it; a document
// of a waiting exception task does not move to another batch; nor is a task made over a batch another station has
// locked. The verifier goes on writing its batch, and an operator's station that writes it is told it is held.
TEST_F(ServerInsideGuard, WhatAnotherTicketHoldsIsNotTakenOnAnyPath) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const auto newBatch = [&](const char* name) {
    return Admin()
        .Exec(InProject("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ($1, 0, 9) RETURNING id", schema,
                        project.id)
                  .c_str(),
              {QString::fromLatin1(name)})
        .Text(0, 0);
  };
  const QString tuesday = newBatch("Tuesday"), wednesday = newBatch("Wednesday"), thursday = newBatch("Thursday");
  const QString tuesdayDocument =
      Admin()
          .Exec(InProject("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($1, 1, 'T') RETURNING id",
                          schema, project.id)
                    .c_str(),
                {tuesday})
          .Text(0, 0);
  const auto ticketOf = [](CPgConnection& pg, int type) {
    return pg.Exec("SELECT ticket_id FROM qv_acquire_ticket($1, 0)", {QString::number(type)}).Text(0, 0);
  };
  // Monday goes to verification, and the verifier takes it.
  std::unique_ptr<CPgConnection> op = Direct("gop", "gop-pass");
  const QString opTicket = ticketOf(*op, -1);
  op->Exec("BEGIN");
  const QString verification =
      op->Exec("SELECT qv_create_task($1, 400, 0, ARRAY[$2::bigint], '', -1, 1)", {p, monday}).Text(0, 0);
  op->Exec("SELECT qv_mark_documents($1, 400, $2, ARRAY[$3::bigint], ARRAY[$4::bigint])",
           {p, verification, document, monday});
  op->Exec("COMMIT");
  std::unique_ptr<CPgConnection> verifier = Direct("gver", "gver-pass");
  const QString verifierTicket = ticketOf(*verifier, 2);
  ASSERT_EQ(verifier->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {verifierTicket, p}).Text(0, 0),
            verification);
  // Tasks made before, as a login of an earlier server could make them: one of the operator's over Monday, and an
  // exception task over Tuesday, holding Tuesday's document, that waits in its queue.
  const QString earlier =
      Admin()
          .Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, 1000, ARRAY[$2::bigint]) RETURNING id",
                {p, monday})
          .Text(0, 0);
  const QString exception =
      Admin()
          .Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, 1000, ARRAY[$2::bigint]) RETURNING id",
                {p, tuesday})
          .Text(0, 0);
  std::unique_ptr<CPgConnection> validator = Direct("gval", "gval-pass");
  ticketOf(*validator, 3);
  validator->Exec("SELECT qv_mark_documents($1, 1000, $2, ARRAY[$3::bigint], ARRAY[$4::bigint])",
                  {p, exception, tuesdayDocument, tuesday});
  std::unique_ptr<CPgConnection> op2 = Direct("gop2", "gop2-pass");
  const QString op2Ticket = ticketOf(*op2, -1);
  ASSERT_EQ(op2->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'op2')", {op2Ticket, p, wednesday}).Text(0, 0), u"");
  // A document added to Monday while the verifier holds its task, in no task of its own: held with its batch.
  const QString added =
      verifier
          ->Exec(
              InProject("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($1, 2, 'Added') RETURNING id",
                        schema, project.id)
                  .c_str(),
              {monday})
          .Text(0, 0);
  ASSERT_FALSE(added.isEmpty());

  struct Attack {
    const char* name;
    CPgConnection* login;
    QByteArray sql;
    const char* refused;  // the SQL state; "held" for a lock answered with its holder
  };
  const Attack attacks[] = {
      {"move the verifier's documents into an earlier task", op.get(),
       QStringLiteral("SELECT qv_mark_documents(%1, 1000, %2, ARRAY[%3::bigint], ARRAY[%4::bigint])")
           .arg(p, earlier, document, monday)
           .toUtf8(),
       "QV006"},
      {"add the verifier's batch to an exception task", validator.get(),
       QStringLiteral("SELECT qv_add_to_exception_task(%1, %2, ARRAY[%3::bigint], NULL, NULL)")
           .arg(exception, p, monday)
           .toUtf8(),
       "QV007"},
      {"add a batch that does not exist to an exception task", validator.get(),
       QStringLiteral("SELECT qv_add_to_exception_task(%1, %2, ARRAY[987654321::bigint], NULL, NULL)")
           .arg(exception, p)
           .toUtf8(),
       "22023"},
      {"lock the verifier's batch", op.get(),
       QStringLiteral("SELECT qv_lock_object(%1, %2, 'B', %3, 'op')").arg(opTicket, p, monday).toUtf8(), "held"},
      {"lock a document of the verifier's batch", op.get(),
       QStringLiteral("SELECT qv_lock_object(%1, %2, 'D', %3, 'op')").arg(opTicket, p, document).toUtf8(), "held"},
      {"hold the verifier's batch for writing", op.get(),
       QStringLiteral("SELECT qv_hold_for_write(%1, %2, '{B}', ARRAY[%3::bigint], 'op')")
           .arg(opTicket, p, monday)
           .toUtf8(),
       "QV007"},
      {"move a document of a waiting exception task to another batch", op.get(),
       QByteArray(InProject("UPDATE $S.qv_documents SET batch_id = %1 WHERE id = %2", schema, project.id).c_str())
           .replace("%1", thursday.toUtf8())
           .replace("%2", tuesdayDocument.toUtf8()),
       "42501"},
      {"lock a document outside any task in the verifier's batch", op.get(),
       QStringLiteral("SELECT qv_lock_object(%1, %2, 'D', %3, 'op')").arg(opTicket, p, added).toUtf8(), "held"},
      {"put a document outside any task in the verifier's batch into a second task over it", op.get(),
       QStringLiteral("SELECT qv_mark_documents(%1, 400, qv_create_task(%1, 400, 0, ARRAY[%2::bigint], '', -1, 1), "
                      "ARRAY[%3::bigint], ARRAY[%2::bigint])")
           .arg(p, monday, added)
           .toUtf8(),
       "QV007"},
      {"make a task over a batch another station has locked", op.get(),
       QStringLiteral("SELECT qv_create_task(%1, 400, 0, ARRAY[%2::bigint], '', -1, 1)").arg(p, wednesday).toUtf8(),
       "QV007"},
  };
  // The operator holds Tuesday and Thursday, through locks of its own, to write them at all.
  for (const QString& batch : {tuesday, thursday})
    ASSERT_EQ(op->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'op')", {opTicket, p, batch}).Text(0, 0), u"");
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    a.login->Exec("BEGIN");
    QString outcome;
    try {
      const QString answer = a.login->Exec(a.sql.constData()).Text(0, 0);
      outcome = QString::fromLatin1(a.refused) == u"held" && !answer.isEmpty() ? QStringLiteral("held") : answer;
    } catch (const CPgFailure& failure) {
      outcome = failure.SqlState;
    }
    a.login->Exec("ROLLBACK");
    EXPECT_EQ(outcome, QString::fromLatin1(a.refused));
  }
  EXPECT_EQ(
      Count(InProject("SELECT task_id FROM $S.qv_documents WHERE id = $1", schema, project.id).c_str(), {document}),
      verification.toLongLong());
  EXPECT_EQ(Count(InProject("SELECT batch_id FROM $S.qv_documents WHERE id = $1", schema, project.id).c_str(),
                  {tuesdayDocument}),
            tuesday.toLongLong());
  EXPECT_EQ(Count("SELECT count(*) FROM qv_locks WHERE object_id = $1 AND kind = 'B'", {monday}), 0);
  // The verifier writes its batch as before; an operator's station that writes it hears it is held.
  EXPECT_EQ(
      verifier
          ->Exec(InProject("UPDATE $S.qv_documents SET name = 'Verified' WHERE id = $1", schema, project.id).c_str(),
                 {document})
          .AffectedRows(),
      1);
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(Station(project.address, "gop2", "gop2-pass").Get());
  Qel::CPtr<IBatch> batch;
  for (int i = 0; i < workspace->GetBatches()->GetCount(); ++i)
    if (workspace->GetBatches()->GetAt(i)->GetName().Q() == u"Monday") batch = workspace->GetBatches()->GetAt(i);
  ASSERT_TRUE(batch);
  EXPECT_EQ(ErrorKeyOf([&] {
              CSyncWriter writer(batch.Get());
              batch->SetName("Taken over");
              writer.CommitWrite();
            }),
            QStringLiteral("ERR_EN_OBJECT_LOCKED"));
  workspace->CloseProject();
  EXPECT_EQ(Count(InProject("SELECT count(*) FROM $S.qv_batches WHERE name = 'Monday'", schema, project.id).c_str()),
            1);
}

// The row rules' write check, as a login's own call: whether the login may write a row of Monday's document, of
// another document of Monday, and a row of no batch and no document, and whether it is at work, across what the
// login's and another login's live or expired tickets hold (a lock of the batch or of the document, a task over the
// batch, open or done). The check's answer over the holds is also the answer of the separate checks it is made of.
TEST_F(ServerInsideGuard, TheRowRulesWriteCheckAnswersForWhatEachLiveTicketHolds) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const QString otherDocument = QString::number(document.toLongLong() + 1000);
  std::unique_ptr<CPgConnection> gop = Direct("gop", "gop-pass");
  const auto ticket = [](const char* user) {
    return Admin()
        .Exec(
            "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
            "VALUES (1, $1, 0, now() + interval '1 hour') RETURNING id",
            {QString::fromLatin1(user)})
        .Text(0, 0);
  };
  const auto expire = [](const QString& id) {
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE id = $1", {id});
  };
  const auto lock = [&](const QString& id, const char* kind, const QString& object) {
    Admin().Exec("INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) VALUES ($1, $2, $3, $4)",
                 {p, QString::fromLatin1(kind), object, id});
  };
  const auto unlock = [&] { Admin().Exec("DELETE FROM qv_locks WHERE project_id = $1", {p}); };
  const auto task = [&](const QString& id) {
    return Admin()
        .Exec(
            "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
            "VALUES ($1, 400, ARRAY[$2::bigint], $3, now()) RETURNING id",
            {p, monday, id})
        .Text(0, 0);
  };
  const auto finish = [](const QString& id) {
    Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE id = $1", {id});
  };
  // 't' or 'f' for the document, the other document, the row of neither, and being at work.
  const auto answers = [&] {
    const CPgResult r = gop->Exec(
        "SELECT qv_may_write($1, $2, $3), qv_may_write($1, $2, $4), qv_may_write($1, NULL, 0), qv_at_work($1), "
        "qv_making_project($1) OR (qv_at_work($1) AND qv_held_by_caller($1, $2, $3) "
        "AND NOT qv_held_by_others($1, $2, $3)), "
        "qv_making_project($1) OR (qv_at_work($1) AND qv_held_by_caller($1, $2, $4) "
        "AND NOT qv_held_by_others($1, $2, $4))",
        {p, monday, document, otherDocument});
    EXPECT_EQ(r.Text(0, 0).toStdString(), r.Text(0, 4).toStdString()) << "the document, as the separate checks answer";
    EXPECT_EQ(r.Text(0, 1).toStdString(), r.Text(0, 5).toStdString())
        << "the other document, as the separate checks answer";
    return (r.Text(0, 0) + r.Text(0, 1) + r.Text(0, 2) + r.Text(0, 3)).toStdString();
  };

  EXPECT_EQ(answers(), "ffff") << "no ticket";
  const QString own = ticket("gop");
  EXPECT_EQ(answers(), "fftt") << "a live ticket holding nothing";
  lock(own, "B", monday);
  EXPECT_EQ(answers(), "tttt") << "its lock of the batch";
  const QString others = ticket("gop2");
  lock(others, "D", document);
  EXPECT_EQ(answers(), "fttt") << "and another login's lock of the document";
  expire(others);
  EXPECT_EQ(answers(), "tttt") << "the other login's ticket expired";
  unlock();
  lock(own, "D", document);
  EXPECT_EQ(answers(), "tftt") << "its lock of the document alone";
  unlock();
  const QString mine = task(own);
  EXPECT_EQ(answers(), "tttt") << "its task over the batch";
  finish(mine);
  EXPECT_EQ(answers(), "fftt") << "its task done";
  const QString live = ticket("gop2");
  lock(own, "B", monday);
  task(live);
  EXPECT_EQ(answers(), "fftt") << "its lock of the batch, and another login's task over it";
  expire(own);
  EXPECT_EQ(answers(), "ffff") << "its ticket expired";
}

}  // namespace

}  // namespace QV_FILE_NS
