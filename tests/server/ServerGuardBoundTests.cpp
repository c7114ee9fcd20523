// The server's bounds on every login: tickets counted by the client type of its login's roles, locks and transactions
// held open with their timeouts off that stall no other station, its connections, the objects it holds and the texts it
// stores bounded, a statement ended past the server's bound, and a session that holds up the program's own waits ended
// and kept out. Against the real server of ServerCluster's run; the logins and the fixture are in ServerGuardFixture.h.

#include "EngineSync.h"
#include "QelSetup.h"
#include "ServerGuardFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::Direct;
using QvServerGuardTest::ErrorKeyOf;
using QvServerGuardTest::InProject;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::SqlStateOf;
using QvServerGuardTest::Station;
using QvServerTest::Admin;
using Server::CPgConnection;
using Server::CPgFailure;

namespace {

// A station's connections answer within this time; the server ends what holds them up for longer than a second.
// A call still waiting at the end of that time is given up with ERR_EN_SERVER_NO_ANSWER: a call that ends without an
// error was answered in time, however loaded the machine, which a clock would not tell.
constexpr int kBoundSeconds = 6;

Qel::CPtr<IServerConnection> BoundStation(const QString& address, const char* user, const char* password) {
  Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
  Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(kBoundSeconds);
  Qel::CPtr<IServerConnection> station = Station(address, user, password);
  Qel::SetUserSettingsFile({});
  return station;
}

// A ticket counts as the client type of its login's roles, whatever the station declares: a verifier that says it is
// a validator station, or a set-up user that says it is an operator's, is held to its own type's limit.
TEST_F(ServerInsideGuard, ATicketCountsAsTheClientTypeOfItsLoginsRolesNotTheDeclaredOne) {
  const CProject project = UploadedProject();
  Admin().Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_2', 1), ('max_tickets_5', 1)");
  // Each limited type is full: another station holds its one place.
  Admin().Exec(
      "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (2, 'gop2', 2, now() + interval '1 hour'), (5, 'gop2', 8, now() + interval '1 hour')");
  constexpr int kRefused = -99;
  struct Case {
    const char* user;
    int declared;
    int counted;  // the ticket's type, or kRefused
  };
  const Case cases[] = {
      {"gver", 2, kRefused}, {"gver", 3, kRefused}, {"gver", -1, kRefused}, {"gset", -1, kRefused},
      {"gset", 3, kRefused}, {"gop", 2, -1},        {"gop", 5, -1},         {"gsen", 3, 3},
      {"gsen", 5, 3},        {"gsen", 2, kRefused}, {"gadm", 3, 3},         {"gadm", 2, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user << " declares client type " << c.declared);
    std::unique_ptr<CPgConnection> pg = Direct(c.user, QString::fromLatin1(c.user) + "-pass");
    int counted = kRefused;
    try {
      const QString ticket =
          pg->Exec("SELECT ticket_id FROM qv_acquire_ticket($1::integer, 0)", {QString::number(c.declared)}).Text(0, 0);
      counted = int(pg->Exec("SELECT client_type FROM qv_tickets WHERE id = $1", {ticket}).Int(0, 0));
    } catch (const CPgFailure& failure) {
      EXPECT_EQ(failure.SqlState, QStringLiteral("QV001")) << failure.Message.toStdString();
    }
    EXPECT_EQ(counted, c.counted);
    Admin().Exec("DELETE FROM qv_tickets WHERE user_name <> 'gop2'");
  }
  // The program's own path: a verifier's station set up as a validator's gets no ticket beyond the verifiers' limit,
  // and says why; a senior corrector's validator station gets one.
  Qel::CPtr<IServerConnection> verifier = Station(project.address, "gver", "gver-pass");
  verifier->SetClientType(3);
  CServerTicket ticket;
  EXPECT_FALSE(verifier->AcquireTicket(ticket));
  EXPECT_TRUE(verifier->GetLastErrorText().Q().contains(u'1')) << verifier->GetLastErrorText().Q().toStdString();
  Qel::CPtr<IServerConnection> senior = Station(project.address, "gsen", "gsen-pass");
  EXPECT_TRUE(senior->AcquireTicket(ticket));
  senior->ReleaseTicket(ticket);
}

// A login holds its own task's row locked in a transaction it keeps open, with its timeouts switched off, while its
// ticket expires: the sweep that hands the task back reached into that row and held every receive on every project.
TEST_F(ServerInsideGuard, ATaskRowHeldOpenByItsExpiredTicketStallsNoReceive) {
  const CProject project = UploadedProject();
  const CProject other = UploadedProject();
  AddTasks(project.id, 1);
  AddTasks(other.id, 1);
  std::unique_ptr<CPgConnection> holder = Direct("gver", "gver-pass");
  const QString ticket = holder->Exec("SELECT ticket_id FROM qv_acquire_ticket(2, 0)").Text(0, 0);
  holder->Exec("SET idle_in_transaction_session_timeout = 0");
  holder->Exec("SET statement_timeout = 0");
  holder->Exec("SET lock_timeout = 0");
  const QString task =
      holder->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, QString::number(project.id)})
          .Text(0, 0);
  ASSERT_FALSE(task.isEmpty());
  holder->Exec("BEGIN");
  holder->Exec("SELECT id FROM qv_held_task($1, $2)", {task, ticket});
  Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE id = $1", {ticket});

  Qel::CPtr<IServerConnection> station = BoundStation(other.address, "gsen", "gsen-pass");
  Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'block_seconds'");
  Qel::CPtr<IEnterpriseTask> received;
  EXPECT_EQ(ErrorKeyOf([&] { received = station->GetTaskManager()->ReceiveTask(nullptr, 400, 0); }),
            QStringLiteral("no error"));
  EXPECT_TRUE(received);
  // Its task goes back once nobody holds its row any more.
  holder->Exec("ROLLBACK");
  Qel::CPtr<IEnterpriseTask> handedBack =
      BoundStation(project.address, "gsen", "gsen-pass")->GetTaskManager()->ReceiveTask(nullptr, 400, 0);
  ASSERT_TRUE(handedBack);
  EXPECT_EQ(QString::number(handedBack->GetId()), task);
  Admin().Exec("UPDATE qv_settings SET value = 20 WHERE name = 'block_seconds'");
}

// Logins that lock a project's table, a row of it and the queues, in transactions they keep open with their own
// timeouts switched off, hold up a station's opening, writing and receiving no longer than the server's bound: the
// waiting station has the server end them.
TEST_F(ServerInsideGuard, AStationOpensWritesAndReceivesWhileOtherLoginsHoldLocksWithTheirTimeoutsOff) {
  const CProject project = UploadedProject();
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  AddTasks(project.id, 1);
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'block_seconds'");
  const auto hostile = [](const char* user, const QString& statement) {
    std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
    pg->Exec("SET idle_in_transaction_session_timeout = 0");
    pg->Exec("SET statement_timeout = 0");
    pg->Exec("SET lock_timeout = 0");
    pg->Exec("BEGIN");
    pg->Exec(statement.toUtf8().constData());
    return pg;
  };
  const auto ended = [](CPgConnection& pg) {
    return SqlStateOf([&] { pg.Exec("SELECT 1"); }) != QStringLiteral("no error");
  };

  // Opening, while a verifier holds the batches' table.
  std::unique_ptr<CPgConnection> tableLock =
      hostile("gver", QStringLiteral("LOCK TABLE %1.qv_batches IN ACCESS EXCLUSIVE MODE").arg(schema));
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IServerConnection> station = BoundStation(project.address, "gop", "gop-pass");
  EXPECT_EQ(ErrorKeyOf([&] { workspace->OpenServerProject(station.Get()); }), QStringLiteral("no error"));
  EXPECT_TRUE(ended(*tableLock)) << "the session that held the table up goes on";

  // Writing a batch whose row another operator tries to hold. A login locks no row it may not write: this one is at
  // work, but holds neither a task over the batch nor its lock.
  Admin().Exec(
      "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (-1, 'gop2', 0, now() + interval '1 hour')");
  std::unique_ptr<CPgConnection> rowLock =
      hostile("gop2", QStringLiteral("SELECT id FROM %1.qv_batches FOR UPDATE").arg(schema));
  EXPECT_EQ(rowLock
                ->Exec(QStringLiteral("SELECT count(*) FROM (SELECT id FROM %1.qv_batches FOR UPDATE) r")
                           .arg(schema)
                           .toUtf8()
                           .constData())
                .Int(0, 0),
            0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
  EXPECT_EQ(ErrorKeyOf([&] {
              CSyncWriter writer(batch.Get());
              batch->SetName("Written while held");
              writer.CommitWrite();
            }),
            QStringLiteral("no error"));

  // Putting work on the server and receiving, while a set-up user tries to hold the queues: no login locks a table
  // of the program's schema against its writers.
  std::unique_ptr<CPgConnection> queuesLock = Direct("gset", "gset-pass");
  queuesLock->Exec("BEGIN");
  EXPECT_EQ(SqlStateOf([&] { queuesLock->Exec("LOCK TABLE public.qv_queues"); }), QStringLiteral("42501"));
  queuesLock->Exec("ROLLBACK");
  Qel::CPtr<IEnterpriseTask> received;
  EXPECT_EQ(ErrorKeyOf([&] { received = station->GetTaskManager()->ReceiveTask(workspace.Get(), -1, 0); }),
            QStringLiteral("no error"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM %1.qv_batches WHERE name = 'Written while held'")
                      .arg(schema)
                      .toUtf8()
                      .constData()),
            1);
  workspace->CloseProject();
  Admin().Exec("UPDATE qv_settings SET value = 20 WHERE name = 'block_seconds'");
}

// One login opened every connection the server takes, the administrator's too. Each user now has a number of its own,
// and all of them together fit the server.
TEST_F(ServerInsideGuard, NoLoginTakesTheConnectionsOfTheOthers) {
  std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
  adm->Exec("SELECT qv_create_user('gcon', 'qv_operator', $1, 3)", {adm->PasswordVerifier("gcon", "gcon-pass")});
  std::vector<std::unique_ptr<CPgConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(Direct("gcon", "gcon-pass"));
  EXPECT_THROW(Direct("gcon", "gcon-pass"), std::runtime_error) << "a fourth connection of that user";
  EXPECT_NO_THROW(Direct("gadm", "gadm-pass"));
  EXPECT_NO_THROW(Direct("gop", "gop-pass"));
  // A number that does not fit beside the others' is refused; a login does not raise its own.
  EXPECT_EQ(SqlStateOf([&] { adm->Exec("SELECT qv_set_user_connections('gcon', 1000)"); }), QStringLiteral("53300"));
  EXPECT_EQ(SqlStateOf([&] { held[0]->Exec("SELECT qv_set_user_connections('gcon', 50)"); }), QStringLiteral("42501"));
  EXPECT_EQ(Count("SELECT rolconnlimit FROM pg_roles WHERE rolname = 'gcon'"), 3);
  EXPECT_EQ(Count("SELECT rolconnlimit FROM pg_roles WHERE rolname = 'gop'"), 8) << "a user's number unless given";
  EXPECT_LE(Count("SELECT sum(rolconnlimit) FROM pg_roles WHERE rolconnlimit > 0"),
            Count("SELECT current_setting('max_connections')::integer - "
                  "current_setting('superuser_reserved_connections')::integer"));
}

// A login held every batch, document and definition of every project, as many as it liked; one whose transaction
// stayed open after taking a lock held up every other station asking for the same object.
TEST_F(ServerInsideGuard, ALoginHoldsForWritingOnlyInItsProjectsABoundedNumberAndNeverWaits) {
  const CProject project = UploadedProject();
  const CProject other = UploadedProject();
  const QString p = QString::number(project.id);
  const auto lock = [&](CPgConnection& pg, const QString& ticket, const QString& projectId, const char* kind,
                        const QString& object) {
    return pg.Exec("SELECT qv_lock_object($1, $2, $3, $4, 'here')", {ticket, projectId, kind, object}).Text(0, 0);
  };
  // In a project it has no part in (its role may not use the project's schema), a login holds nothing.
  Admin().Exec(
      QStringLiteral("REVOKE USAGE ON SCHEMA qv_project_%1 FROM qv_operator").arg(other.id).toUtf8().constData());
  std::unique_ptr<CPgConnection> op = Direct("gop", "gop-pass");
  const QString opTicket = op->Exec("SELECT ticket_id FROM qv_acquire_ticket(-1, 0)").Text(0, 0);
  EXPECT_EQ(SqlStateOf([&] { lock(*op, opTicket, QString::number(other.id), "B", QStringLiteral("1")); }),
            QStringLiteral("42501"));
  // A bounded number of objects per ticket.
  Admin().Exec("UPDATE qv_settings SET value = 3 WHERE name = 'max_locks'");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lock(*op, opTicket, p, "B", QString::number(1000 + i)), QString());
  EXPECT_EQ(SqlStateOf([&] { lock(*op, opTicket, p, "B", QStringLiteral("1004")); }), QStringLiteral("54000"));
  Admin().Exec("UPDATE qv_settings SET value = 200 WHERE name = 'max_locks'");
  // A lock taken in a transaction left open makes the others' answer "held", at once.
  std::unique_ptr<CPgConnection> op2 = Direct("gop2", "gop2-pass");
  const QString op2Ticket = op2->Exec("SELECT ticket_id FROM qv_acquire_ticket(-1, 0)").Text(0, 0);
  op2->Exec("SET statement_timeout = 0");
  op2->Exec("BEGIN");
  EXPECT_EQ(lock(*op2, op2Ticket, p, "B", QStringLiteral("2001")), QString());
  // Any wait for a lock ends the call with an error here, and the other transaction stays open: an answer at all shows
  // that the call never waited, whatever the machine's speed.
  op->Exec("SET lock_timeout = '1s'");
  QString answer;
  EXPECT_EQ(SqlStateOf([&] { answer = lock(*op, opTicket, p, "B", QStringLiteral("2001")); }),
            QStringLiteral("no error"))
      << "the call waited for the lock";
  EXPECT_NE(answer, QString());
  op2->Exec("ROLLBACK");
}

// One login keeps its transaction open after taking a task, another holds the advisory lock tickets were once
// counted under: neither stalls a third station, whose ticket and receive answer within its answer time.
TEST_F(ServerInsideGuard, ALoginHoldingATransactionOrALockOpenStallsNoOtherStationsReceive) {
  const CProject project = UploadedProject();
  AddTasks(project.id, 3);
  Admin().Exec("INSERT INTO qv_settings (name, value) VALUES ('max_tickets_2', 5)");
  std::unique_ptr<CPgConnection> taker = Direct("gver", "gver-pass");
  const QString ticket = taker->Exec("SELECT ticket_id FROM qv_acquire_ticket(2, 0)").Text(0, 0);
  taker->Exec("BEGIN");
  ASSERT_EQ(taker
                ->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}') WHERE task_id IS NOT NULL",
                       {ticket, QString::number(project.id)})
                .Rows(),
            1);
  // A lock by key that a login could keep for ever is not to be had at all.
  std::unique_ptr<CPgConnection> locker = Direct("gop", "gop-pass");
  EXPECT_EQ(ErrorKeyOf([&] {
              try {
                locker->Exec("SELECT pg_advisory_lock(7201, 2)");
              } catch (const CPgFailure& failure) {
                throw Qel::CError(failure.SqlState);
              }
            }),
            QStringLiteral("42501"));

  Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
  constexpr int kAnswerSeconds = 3;
  Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(kAnswerSeconds);
  Qel::CPtr<IServerConnection> station = Station(project.address, "gver", "gver-pass");
  Qel::SetUserSettingsFile({});
  // Answered at all is answered within the answer time: a call past it is given up with ERR_EN_SERVER_NO_ANSWER.
  Qel::CPtr<IEnterpriseTask> task;
  const QString error = ErrorKeyOf([&] { task = station->GetTaskManager()->ReceiveTask(nullptr, 400, 0); });
  EXPECT_EQ(error, QStringLiteral("no error"));
  EXPECT_TRUE(task) << "no task was received";
  taker->Exec("ROLLBACK");
  locker->Close();
  taker->Close();
  station.Release();
}

// Every bound is the login's, whatever number of tickets it takes: tickets, objects held, tasks held. What a login
// writes that other stations are shown is bounded and of one class of characters: a lock's station label of a megabyte
// with a line break and a direction mark, a ticket's machine of millions of characters, a task's comment, a
// postponement to a far year, a batch's name of a megabyte, characters that show as nothing in any of them.
TEST_F(ServerInsideGuard, EveryBoundIsTheLoginsAndEveryTextItStoresIsBoundedAndPlain) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  AddTasks(project.id, 3);
  Admin().Exec("UPDATE qv_settings SET value = 3 WHERE name IN ('max_user_tickets', 'max_locks')");
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'max_user_tasks'");
  std::unique_ptr<CPgConnection> op = Direct("gop", "gop-pass");
  QStringList tickets;
  for (int i = 0; i < 3; ++i) tickets << op->Exec("SELECT ticket_id FROM qv_acquire_ticket(-1, 0)").Text(0, 0);
  EXPECT_EQ(SqlStateOf([&] { op->Exec("SELECT qv_acquire_ticket(-1, 0)"); }), QStringLiteral("54000"));
  // Objects of ids that do not exist yet, spread over the login's tickets.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(op->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {tickets[i], p, QString::number(5001 + i)})
                  .Text(0, 0),
              u"");
  for (const QString& ticket : tickets)
    EXPECT_EQ(SqlStateOf([&] {
                op->Exec("SELECT qv_lock_object($1, $2, 'B', 5009, 'here')", {ticket, p});
              }),
              QStringLiteral("54000"));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_locks"), 3);
  // Tasks held: one at a time for this login, over all its tickets.
  std::unique_ptr<CPgConnection> verifier = Direct("gver", "gver-pass");
  const QString v1 = verifier->Exec("SELECT ticket_id FROM qv_acquire_ticket(2, 0)").Text(0, 0);
  const QString v2 = verifier->Exec("SELECT ticket_id FROM qv_acquire_ticket(2, 0)").Text(0, 0);
  EXPECT_FALSE(verifier->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {v1, p}).Text(0, 0).isEmpty());
  EXPECT_EQ(SqlStateOf([&] {
              verifier->Exec("SELECT qv_receive_task($1, $2, 400, '{}')", {v2, p});
            }),
            QStringLiteral("54000"));
  Admin().Exec("UPDATE qv_settings SET value = 16 WHERE name = 'max_user_tickets'");
  Admin().Exec("UPDATE qv_settings SET value = 200 WHERE name = 'max_locks'");
  Admin().Exec("UPDATE qv_settings SET value = 50 WHERE name = 'max_user_tasks'");

  // Texts.
  const QString label = QStringLiteral("front\n\u200fdesk") + QString(1 << 20, u'x');
  EXPECT_EQ(op->Exec("SELECT qv_lock_object($1, $2, 'B', 5100, $3)", {tickets[0], p, label}).Text(0, 0), u"");
  EXPECT_EQ(Admin().Exec("SELECT station FROM qv_locks WHERE object_id = 5100").Text(0, 0),
            QStringLiteral("frontdesk") + QString(55, u'x'));
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  const QString machine = setup
                              ->Exec("SELECT ticket_id FROM qv_acquire_ticket(5, 0, $1)",
                                     {QStringLiteral("\u202eproc") + QString(3'000'000, u'9')})
                              .Text(0, 0);
  EXPECT_EQ(Admin().Exec("SELECT machine FROM qv_ticket_machines WHERE ticket_id = $1", {machine}).Text(0, 0),
            QStringLiteral("proc") + QString(60, u'9'));
  const QString held = verifier->Exec("SELECT task_id FROM qv_held_tasks($1)", {v1}).Text(0, 0);
  ASSERT_FALSE(held.isEmpty());
  EXPECT_EQ(SqlStateOf([&] {
              verifier->Exec("SELECT qv_postpone_task($1, $2, 60, $3)", {held, v1, QString(4001, u'c')});
            }),
            QStringLiteral("22001"));
  EXPECT_EQ(SqlStateOf([&] {
              verifier->Exec("SELECT qv_postpone_task($1, $2, 2000000000, 'later')", {held, v1});
            }),
            QStringLiteral("22023"));
  verifier->Exec("SELECT qv_postpone_task($1, $2, 60, $3)", {held, v1, QStringLiteral("two\nlines\u202e\u0007")});
  EXPECT_EQ(Admin().Exec("SELECT comment FROM qv_tasks WHERE id = $1", {held}).Text(0, 0),
            QStringLiteral("two\nlines"));
  // A project's name is one plain line.
  EXPECT_EQ(SqlStateOf([&] { setup->Exec("SELECT qv_create_project($1)", {QStringLiteral("Claims\u202e")}); }),
            QStringLiteral("22023"));

  // Every text of that kind keeps one class of characters, whatever it holds besides (tag characters, fillers that
  // are letters, a grapheme joiner, a variation selector, a blank Braille pattern, stacked marks): a label, a comment,
  // the names and comments of a project's batches and definitions. A name is bounded as a whole.
  const QString invisible = QStringLiteral("\U000E0041\u115F\u3164\u034F\uFE0F\u2800");
  const QString stacked = QStringLiteral("e") + QString(3505, QChar(0x0301));
  const QString fourMarks = QStringLiteral("e") + QString(4, QChar(0x0301));
  EXPECT_EQ(op->Exec("SELECT qv_lock_object($1, $2, 'B', 5101, $3)",
                     {tickets[0], p, QStringLiteral("front") + invisible + QStringLiteral("desk")})
                .Text(0, 0),
            QStringLiteral(""));
  EXPECT_EQ(Admin().Exec("SELECT station FROM qv_locks WHERE object_id = 5101").Text(0, 0),
            QStringLiteral("frontdesk"));
  op->Exec("BEGIN");
  const QString commented = op->Exec("SELECT qv_create_task($1, 1000, 0, '{}', $2, -1)",
                                     {p, QStringLiteral("look") + invisible + QStringLiteral(" ") + stacked})
                                .Text(0, 0);
  EXPECT_EQ(op->Exec("SELECT comment FROM qv_tasks WHERE id = $1", {commented}).Text(0, 0),
            QStringLiteral("look ") + fourMarks);
  op->Exec("ROLLBACK");
  const std::string schema = QStringLiteral("qv_project_%1").arg(project.id).toStdString();
  // The operator renames a batch it holds.
  const QString monday = MondayAndItsDocument(project).first;
  EXPECT_EQ(op->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {tickets[0], p, monday}).Text(0, 0), QString());
  const auto batchNamed = [&](const QString& name) {
    return op->Exec(
        ("UPDATE " + schema + ".qv_batches SET name = $1, comment = $2 WHERE id = $3 RETURNING name || '|' || comment")
            .c_str(),
        {name, QStringLiteral("two\nlines\u200d") + invisible, monday});
  };
  EXPECT_EQ(SqlStateOf([&] { batchNamed(QStringLiteral("\u200fMonday\n") + QString(1 << 20, u'x')); }),
            QStringLiteral("22001"));
  EXPECT_EQ(SqlStateOf([&] { batchNamed(QString(256, u'x')); }), QStringLiteral("22001"));
  EXPECT_EQ(batchNamed(QStringLiteral("\u200fMon") + invisible + QStringLiteral("day\nnext ") + stacked).Text(0, 0),
            QStringLiteral("Mondaynext ") + fourMarks + QStringLiteral("|two\nlines"));
  EXPECT_EQ(setup
                ->Exec(("INSERT INTO " + schema +
                        ".qv_named (list, name, identity, position) VALUES (0, $1, 'x', 9) "
                        "RETURNING name")
                           .c_str(),
                       {QStringLiteral("Claim") + invisible + QStringLiteral(" form\u202e")})
                .Text(0, 0),
            QStringLiteral("Claim form"));
  // A login's temporary files are bounded, and it cannot lift the bound.
  EXPECT_EQ(op->Exec("SHOW temp_file_limit").Text(0, 0), QStringLiteral("1GB"));
  EXPECT_EQ(SqlStateOf([&] { op->Exec("SET temp_file_limit = -1"); }), QStringLiteral("42501"));
}

// A call a login makes last as long as it likes with its own timeouts off: the server's sweep cancels a program
// login's statement past the server's bound, whatever it runs. The administrator's runs on.
TEST_F(ServerInsideGuard, TheServerEndsAStatementThatRunsPastItsBound) {
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'statement_seconds'");
  std::unique_ptr<CPgConnection> op = Direct("gop", "gop-pass");
  std::unique_ptr<CPgConnection> admin = Direct("gadm", "gadm-pass");
  op->Exec("SET statement_timeout = 0");
  const QString opPid = op->Exec("SELECT pg_backend_pid()").Text(0, 0);
  const QString adminPid = admin->Exec("SELECT pg_backend_pid()").Text(0, 0);
  QString opState, adminState;
  std::thread running([&] { opState = SqlStateOf([&] { op->Exec("SELECT pg_sleep(600)"); }); });
  std::thread reading([&] { adminState = SqlStateOf([&] { admin->Exec("SELECT pg_sleep(600)"); }); });
  // Both statements are past the bound before anyone sweeps.
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        return Count(
                   "SELECT count(*) FROM pg_stat_activity WHERE pid IN ($1, $2) AND state = 'active' "
                   "AND query_start < clock_timestamp() - interval '1.5 seconds'",
                   {opPid, adminPid}) == 2;
      },
      60000));
  std::unique_ptr<CPgConnection> sweeper = Direct("gver", "gver-pass");
  sweeper->Exec("SELECT qv_sweep_tickets()");
  running.join();
  EXPECT_EQ(opState, QStringLiteral("57014")) << "cancelled";
  EXPECT_EQ(Count("SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND state = 'active'", {adminPid}), 1)
      << "the administrator's statement was ended";
  Admin().Exec("SELECT pg_cancel_backend($1::integer)", {adminPid});
  reading.join();
  Admin().Exec("UPDATE qv_settings SET value = 90 WHERE name = 'statement_seconds'");
}

// A session is ended only for holding up a wait of the program's own, never for a wait the caller queued on purpose,
// and never an administrator's: a verifier that queues a table lock behind the administrator's reading, or an operator
// that queues one behind another station's write, ends nobody. A set-up user that holds up a station's receive by
// locking the documents its tasks' batches are read from is ended and kept out, so that connecting again gains it
// nothing, until the administrator lets it in.
TEST_F(ServerInsideGuard, ASessionIsEndedOnlyForHoldingUpTheProgramsOwnWaitsAndIsThenKeptOut) {
  const CProject project = UploadedProject();
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  AddTasks(project.id, 1);
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'block_seconds'");
  const auto open = [](const char* user) {
    std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
    pg->Exec("SET idle_in_transaction_session_timeout = 0");
    pg->Exec("SET statement_timeout = 0");
    pg->Exec("SET lock_timeout = 0");
    return pg;
  };
  const auto alive = [](CPgConnection& pg) { return SqlStateOf([&] { pg.Exec("SELECT 1"); }) == u"no error"; };
  // Whether a lock request has waited longer than the bound.
  const auto waitedLong = [] {
    return Count(
               "SELECT count(*) FROM pg_locks WHERE NOT granted "
               "AND waitstart < clock_timestamp() - interval '1.5 seconds'") > 0;
  };
  struct Case {
    const char* holder;
    const char* holds;
    const char* queuer;
  };
  const Case cases[] = {{"gadm", "SELECT count(*) FROM $S.qv_batches", "gver"},
                        {"gop2", "UPDATE $S.qv_batches SET name = name", "gop"}};
  Admin().Exec(
      "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (-1, 'gop2', 0, now() + interval '1 hour')");
  Admin().Exec(InProject("INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) SELECT $P, 'B', b.id, "
                         "(SELECT max(id) FROM qv_tickets WHERE user_name = 'gop2') FROM $S.qv_batches b",
                         schema, project.id)
                   .c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    std::unique_ptr<CPgConnection> holder = open(c.holder);
    holder->Exec("BEGIN");
    holder->Exec(InProject(c.holds, schema, project.id).c_str());
    std::unique_ptr<CPgConnection> queuer = open(c.queuer);
    queuer->Exec("BEGIN");
    std::thread queued(
        [&] { SqlStateOf([&] { queuer->Exec(InProject("LOCK TABLE $S.qv_batches", schema, project.id).c_str()); }); });
    EXPECT_TRUE(QvTest::WaitUntil(waitedLong, 60000));
    std::unique_ptr<CPgConnection> sweeper = Direct("gsen", "gsen-pass");
    EXPECT_EQ(sweeper->Exec("SELECT qv_end_blockers()").Int(0, 0), 0);
    EXPECT_TRUE(alive(*holder));
    holder->Exec("ROLLBACK");
    queued.join();
    EXPECT_TRUE(alive(*queuer));
    queuer->Exec("ROLLBACK");
  }

  // The documents held by a set-up user, where the receive looks for another station's lock of a document of a
  // waiting task's batch: a station's receive ends it, and it stays out until let in.
  Admin().Exec("DELETE FROM qv_locks");
  Admin().Exec("DELETE FROM qv_tasks WHERE project_id = $1", {QString::number(project.id)});
  Admin().Exec(InProject("INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT $P, 400, ARRAY[min(id)] "
                         "FROM $S.qv_batches",
                         schema, project.id)
                   .c_str());
  Admin().Exec(
      "INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) "
      "SELECT $1, 'D', 987654, max(id) FROM qv_tickets WHERE user_name = 'gop2'",
      {QString::number(project.id)});
  std::unique_ptr<CPgConnection> queues = open("gset");
  queues->Exec("BEGIN");
  queues->Exec(InProject("LOCK TABLE $S.qv_documents", schema, project.id).c_str());
  Qel::CPtr<IServerConnection> station = BoundStation(project.address, "gsen", "gsen-pass");
  Qel::CPtr<IEnterpriseTask> received;
  EXPECT_EQ(ErrorKeyOf([&] { received = station->GetTaskManager()->ReceiveTask(nullptr, -1, 0); }),
            QStringLiteral("no error"));
  EXPECT_TRUE(received);
  EXPECT_FALSE(alive(*queues));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out WHERE user_name = 'gset' AND until > now()"), 1);
  EXPECT_THROW(Direct("gset", "gset-pass"), std::runtime_error) << "connected again while kept out";
  std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
  EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out"), 1);
  adm->Exec("SELECT qv_let_in('gset')");
  EXPECT_NO_THROW(Direct("gset", "gset-pass"));
  EXPECT_EQ(Count("SELECT rolconnlimit FROM pg_roles WHERE rolname = 'gset'"), 8);
  Admin().Exec("UPDATE qv_settings SET value = 20 WHERE name = 'block_seconds'");
}

}  // namespace

}  // namespace QV_FILE_NS
