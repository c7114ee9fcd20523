// No login ends or starves another through the server: a session is ended only as the root of a chain of the
// program's waits, with every session of its login; a name or a workflow another station is making is refused at once
// rather than waited for; a transaction left open, the notification queue held, a statement that outlives its cancel
// stop nobody's writes; a login's bounds hold however many calls it makes at once. Each class with its instances,
// against the real server of ServerCluster's run; the logins and the fixture are in ServerGuardFixture.h.

#include "ServerGuardFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::Direct;
using QvServerGuardTest::InProject;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::SqlStateOf;
using QvServerTest::Admin;
using Server::CPgConnection;
using Server::CPgFailure;

namespace {

// A login's connection with every timeout of its own switched off, as an attacker's psql would have it.
std::unique_ptr<CPgConnection> Unbounded(const char* user) {
  std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
  pg->Exec("SET idle_in_transaction_session_timeout = 0");
  pg->Exec("SET statement_timeout = 0");
  pg->Exec("SET lock_timeout = 0");
  return pg;
}

bool Alive(CPgConnection& pg) {
  return SqlStateOf([&] { pg.Exec("SELECT 1"); }) == u"no error";
}

QString PidOf(CPgConnection& pg) { return pg.Exec("SELECT pg_backend_pid()").Text(0, 0); }

// Whether every one of the sessions waits for a lock, and has for longer than a second and a half.
bool WaitLong(const QStringList& pids) {
  return Admin()
             .Exec(
                 "SELECT count(DISTINCT pid) FROM pg_locks WHERE NOT granted AND pid = ANY ($1::integer[]) "
                 "AND waitstart < clock_timestamp() - interval '1.5 seconds'",
                 {u'{' + pids.join(u',') + u'}'})
             .Int(0, 0) == pids.size();
}

// A name another station is making, a user another administrator is making, a workflow another station is changing:
// the second caller is refused at once, and the first goes on to its end; nobody is ended for it, even with the server
// ending what holds up a wait after a second. A project's key another is using cannot be written at all.
TEST_F(ServerInsideGuard, WhatAnotherStationIsMakingIsRefusedAtOnceAndTheMakerGoesOn) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  Admin().Exec("SELECT qv_set_setting('block_seconds', 1)");
  std::unique_ptr<CPgConnection> uploader = Unbounded("gset");
  uploader->Exec("BEGIN");
  const QString made = uploader->Exec("SELECT qv_create_project('An upload under way')").Text(0, 0);
  std::unique_ptr<CPgConnection> maker = Direct("gadm", "gadm-pass");
  maker->Exec("BEGIN");
  maker->Exec("SELECT qv_create_user('gmade', 'qv_operator', $1)", {maker->PasswordVerifier("gmade", "gmade-pass")});
  std::unique_ptr<CPgConnection> changer = Unbounded("gset");
  changer->Exec("BEGIN");
  changer->Exec("SELECT qv_set_project_workflow($1, '{400,1000}')", {p});

  struct Case {
    const char* what;
    std::unique_ptr<CPgConnection> login;
    QString sql;
    QStringList params;
    const char* refused;
  };
  Case cases[] = {
      {"the project's name",
       Direct("gadm", "gadm-pass"),
       QStringLiteral("SELECT qv_create_project('An upload under way')"),
       {},
       "55P03"},
      {"the user's name",
       Direct("gadm", "gadm-pass"),
       QStringLiteral("SELECT qv_create_user('gmade', 'qv_verifier', $1)"),
       {Admin().PasswordVerifier(QStringLiteral("gmade"), QStringLiteral("other-pass"))},
       "55P03"},
      {"the project's workflow",
       Direct("gadm", "gadm-pass"),
       QStringLiteral("SELECT qv_set_project_workflow($1, '{1000}')"),
       {p},
       "55P03"},
      {"the project's key, written directly",
       Direct("gset", "gset-pass"),
       QStringLiteral("INSERT INTO qv_projects (id, name) VALUES ($1, 'Guessed')"),
       {made},
       "42501"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString message;
    try {
      c.login->Exec(c.sql.toUtf8().constData(), c.params);
      message = QStringLiteral("taken");
    } catch (const CPgFailure& failure) {
      EXPECT_EQ(failure.SqlState, QString::fromLatin1(c.refused)) << failure.Message.toStdString();
      message = failure.Message;
    }
    // Refused for what the other is doing, not after waiting for the other's lock until a timeout.
    if (QLatin1String(c.refused) == u"55P03") {
      EXPECT_TRUE(message.contains(u"being")) << message.toStdString();
    }
  }
  // A sweep finds nobody to end: nobody waited.
  EXPECT_EQ(Direct("gsen", "gsen-pass")->Exec("SELECT qv_end_blockers()").Int(0, 0), 0);
  for (CPgConnection* first : {uploader.get(), maker.get(), changer.get()}) {
    EXPECT_TRUE(Alive(*first));
    first->Exec("COMMIT");
  }
  EXPECT_EQ(Count("SELECT count(*) FROM qv_projects WHERE name = 'An upload under way'"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM pg_roles r WHERE r.rolname = 'gmade' AND pg_has_role(r.oid, 'qv_operator', "
                  "'MEMBER')"),
            1);
  EXPECT_EQ(Count("SELECT count(*) FROM qv_queues WHERE project_id = $1", {p}), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out"), 0);
  Admin().Exec("DROP ROLE gmade");
  Admin().Exec("SELECT qv_set_setting('block_seconds', 20)");
}

// A chain of waits: a station's receive waits for a lock another login holds, and the station's second connection,
// renewing the same ticket, waits for the receive. Only the root is ended, with every session of its login, and its
// login is kept out; the station's sessions go on and its receive and renewal are answered. A chain whose root is the
// administrator ends nobody, not the station waiting in the middle of it either.
TEST_F(ServerInsideGuard, OnlyTheRootOfAChainOfWaitsIsEndedWithEverySessionOfItsLogin) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  Admin().Exec(
      "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT $1, 400, ARRAY[$2::bigint] "
      "FROM generate_series(1, 2)",
      {p, monday});
  // Another station's lock of a document in the project: a receive reads the project's documents to pass over a task
  // whose batch holds one.
  Admin().Exec(
      "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (-1, 'gop2', 0, now() + interval '1 hour')");
  Admin().Exec(
      "INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) "
      "SELECT $1, 'D', 987654, max(id) FROM qv_tickets WHERE user_name = 'gop2'",
      {p});
  Admin().Exec("SELECT qv_set_setting('block_seconds', 1)");
  const QString lockDocuments = QStringLiteral("LOCK TABLE %1.qv_documents IN ACCESS EXCLUSIVE MODE").arg(schema);
  (void)document;

  struct Case {
    const char* root;
    bool ended;
  };
  for (const Case& c : {Case{"gadm", false}, Case{"gver", true}}) {
    SCOPED_TRACE(c.root);
    // The root: one session holds the table, another is idle, a third runs a statement of its own.
    std::unique_ptr<CPgConnection> holder = Unbounded(c.root);
    std::unique_ptr<CPgConnection> idle = Unbounded(c.root);
    std::unique_ptr<CPgConnection> busy = Unbounded(c.root);
    holder->Exec("BEGIN");
    holder->Exec(lockDocuments.toUtf8().constData());
    const QString busyPid = PidOf(*busy);
    std::thread sleeping([&] { SqlStateOf([&] { busy->Exec("SELECT pg_sleep(600)"); }); });

    std::unique_ptr<CPgConnection> receiver = Unbounded("gsen");
    std::unique_ptr<CPgConnection> renewer = Unbounded("gsen");
    const QString ticket = receiver->Exec("SELECT ticket_id FROM qv_acquire_ticket(3, 0)").Text(0, 0);
    const QString receiverPid = PidOf(*receiver), renewerPid = PidOf(*renewer);
    // A ticket taken a while ago: the receive renews it, and holds its row meanwhile.
    Admin().Exec("UPDATE qv_tickets SET expires = now() + interval '1 minute' WHERE id = $1", {ticket});
    QString received, renewed;
    const auto answer = [](CPgConnection& pg, const char* sql, const QStringList& params) {
      try {
        return pg.Exec(sql, params).Text(0, 0);
      } catch (const CPgFailure& failure) {
        return QStringLiteral("failed: ") + failure.SqlState + u' ' + failure.Message;
      }
    };
    std::thread receiving([&] {
      received = answer(*receiver, "SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, p});
    });
    // The receive waits for the table, holding its ticket's row; then the renewal waits for the receive.
    EXPECT_TRUE(QvTest::WaitUntil([&] { return WaitLong({receiverPid}); }, 60000));
    std::thread renewing([&] { renewed = answer(*renewer, "SELECT qv_renew_ticket($1)", {ticket}); });
    EXPECT_TRUE(QvTest::WaitUntil([&] { return WaitLong({receiverPid, renewerPid}); }, 60000));

    std::unique_ptr<CPgConnection> sweeper = Direct("gop", "gop-pass");
    EXPECT_EQ(sweeper->Exec("SELECT qv_end_blockers()").Int(0, 0), c.ended ? 1 : 0);
    const bool holderAlive = Alive(*holder), idleAlive = Alive(*idle);
    if (holderAlive) holder->Exec("ROLLBACK");
    receiving.join();
    renewing.join();
    const bool busyAlive = Count("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::integer", {busyPid}) == 1;
    Admin().Exec("SELECT pg_cancel_backend($1::integer)", {busyPid});
    sleeping.join();
    EXPECT_FALSE(received.isEmpty() || received.startsWith(u"failed")) << received.toStdString();
    EXPECT_FALSE(renewed.isEmpty() || renewed.startsWith(u"failed")) << renewed.toStdString();
    EXPECT_TRUE(Alive(*receiver));
    EXPECT_TRUE(Alive(*renewer));
    EXPECT_TRUE(Alive(*sweeper));
    EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out WHERE user_name = 'gsen'"), 0);
    // The root's login: every session of it ended, or, an administrator's, none.
    EXPECT_EQ(holderAlive, !c.ended);
    EXPECT_EQ(idleAlive, !c.ended);
    EXPECT_EQ(busyAlive, !c.ended);
    EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out WHERE user_name = $1", {QString::fromLatin1(c.root)}),
              c.ended ? 1 : 0);
    if (c.ended) {
      EXPECT_THROW(Direct(c.root, QString::fromLatin1(c.root) + "-pass"), std::runtime_error);
    }
    receiver->Exec("SELECT qv_release_ticket($1)", {ticket});
  }
  Admin().Exec("SELECT qv_set_setting('block_seconds', 20)");
}

// A login listens inside a transaction it keeps open, with its own timeout off, and another fills the server's
// notification queue meanwhile; a second login keeps a batch's row in a transaction left open. A station's task write
// goes on while the queue is held past the server's bound (the task's note is not sent into it), and both sessions
// idle past the server's bound for a transaction are ended by the next sweep, whatever they set for themselves; the
// batch is written then.
TEST_F(ServerInsideGuard, ATransactionLeftOpenOrTheNotificationQueueHeldStopsNoOnesWrites) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const QString tuesday =
      Admin()
          .Exec(InProject("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Tuesday', 0, 2) RETURNING id",
                          schema, project.id)
                    .c_str())
          .Text(0, 0);
  Admin().Exec("SELECT qv_set_setting('notify_queue_permille', 0)");
  std::unique_ptr<CPgConnection> listener = Unbounded("gver");
  listener->Exec("LISTEN qv_task_waiting");
  listener->Exec("BEGIN");
  listener->Exec("SELECT 1");
  // The set-up user holds Tuesday, to write it at all.
  Admin().Exec(
      "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (5, 'gset', 0, now() + interval '1 hour')");
  Admin().Exec(
      "INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) "
      "SELECT $1, 'B', $2, max(id) FROM qv_tickets WHERE user_name = 'gset'",
      {p, tuesday});
  std::unique_ptr<CPgConnection> keeper = Unbounded("gset");
  keeper->Exec("BEGIN");
  ASSERT_EQ(
      keeper
          ->Exec(InProject("UPDATE $S.qv_batches SET position = position WHERE id = $1", schema, project.id).c_str(),
                 {tuesday})
          .AffectedRows(),
      1);
  std::unique_ptr<CPgConnection> filler = Direct("gop2", "gop2-pass");
  filler->Exec("SELECT pg_notify('filler', g || repeat('x', 7000)) FROM generate_series(1, 200) g");
  EXPECT_GT(Admin().Exec("SELECT pg_notification_queue_usage()").Text(0, 0).toDouble(), 0.0);

  // A station's task write, while the queue is held: a task over Monday with its document.
  std::unique_ptr<CPgConnection> op = Direct("gop", "gop-pass");
  op->Exec("SELECT qv_acquire_ticket(-1, 0)");
  EXPECT_EQ(SqlStateOf([&] {
              op->Exec("BEGIN");
              const QString task =
                  op->Exec("SELECT qv_create_task($1, 1000, 0, ARRAY[$2::bigint], 'while the queue is held', -1, 1)",
                           {p, monday})
                      .Text(0, 0);
              op->Exec("SELECT qv_mark_documents($1, 1000, $2, ARRAY[$3::bigint], ARRAY[$4::bigint])",
                       {p, task, document, monday});
              op->Exec("COMMIT");
            }),
            QStringLiteral("no error"));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE project_id = $1 AND comment = 'while the queue is held'", {p}),
            1);

  // Both past the bound: the next sweep ends them.
  const QStringList idle = {PidOf(*listener), PidOf(*keeper)};
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'idle_seconds'");
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        return Count(
                   "SELECT count(*) FROM pg_stat_activity WHERE pid = ANY ($1::integer[]) "
                   "AND state LIKE 'idle in transaction%' AND state_change < clock_timestamp() - interval '1.5 "
                   "seconds'",
                   {u'{' + idle.join(u',') + u'}'}) == 2;
      },
      60000));
  std::unique_ptr<CPgConnection> sweeper = Direct("gsen", "gsen-pass");
  sweeper->Exec("SELECT qv_sweep_tickets()");
  EXPECT_FALSE(Alive(*listener));
  EXPECT_FALSE(Alive(*keeper));
  EXPECT_TRUE(Alive(*filler));
  EXPECT_TRUE(Alive(*op));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out"), 0) << "a login left idle holds up nobody's wait";
  std::unique_ptr<CPgConnection> writer = Direct("gset", "gset-pass");
  writer->Exec("SET lock_timeout = '10s'");
  EXPECT_EQ(
      writer
          ->Exec(InProject("UPDATE $S.qv_batches SET name = 'Written after' WHERE id = $1", schema, project.id).c_str(),
                 {tuesday})
          .AffectedRows(),
      1);
  Admin().Exec("SELECT qv_set_setting('idle_seconds', 300)");
  Admin().Exec("SELECT qv_set_setting('notify_queue_permille', 500)");
}

// Statements that go on past the server's bound for one, whatever they catch: a block that catches the cancel itself,
// or every error, and starts again. The sweep ends their sessions a little past the bound; an administrator's runs on.
TEST_F(ServerInsideGuard, AStatementThatCatchesItsCancelIsEndedALittlePastTheBound) {
  Admin().Exec("UPDATE qv_settings SET value = 1 WHERE name = 'statement_seconds'");
  struct Case {
    const char* user;
    const char* caught;
    bool ended;
  };
  const Case cases[] = {{"gop", "query_canceled", true}, {"gop2", "OTHERS", true}, {"gadm", "query_canceled", false}};
  std::vector<std::unique_ptr<CPgConnection>> sessions;
  std::vector<std::thread> running;
  QStringList pids;
  for (const Case& c : cases) {
    sessions.push_back(Unbounded(c.user));
    pids << PidOf(*sessions.back());
  }
  for (size_t i = 0; i < std::size(cases); ++i)
    running.emplace_back([&, i] {
      SqlStateOf([&] {
        sessions[i]->Exec(QStringLiteral("DO $$ BEGIN LOOP BEGIN PERFORM pg_sleep(600); "
                                         "EXCEPTION WHEN %1 THEN NULL; END; END LOOP; END $$")
                              .arg(QString::fromLatin1(cases[i].caught))
                              .toUtf8()
                              .constData());
      });
    });
  // Past the bound and past its grace (the bound again, at most ten seconds) before anyone sweeps.
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        return Count(
                   "SELECT count(*) FROM pg_stat_activity WHERE pid = ANY ($1::integer[]) AND state = 'active' "
                   "AND query_start < clock_timestamp() - interval '2.5 seconds'",
                   {u'{' + pids.join(u',') + u'}'}) == 3;
      },
      60000));
  std::unique_ptr<CPgConnection> sweeper = Direct("gsen", "gsen-pass");
  sweeper->Exec("SELECT qv_sweep_tickets()");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].user);
    EXPECT_TRUE(QvTest::WaitUntil(
        [&] {
          return (Count("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::integer", {pids[int(i)]}) == 0) ==
                 cases[i].ended;
        },
        60000));
  }
  EXPECT_TRUE(Alive(*sweeper));
  Admin().Exec("SELECT pg_terminate_backend($1::integer)", {pids[2]});
  for (std::thread& t : running) t.join();
  EXPECT_EQ(Count("SELECT count(*) FROM qv_kept_out"), 0);
  Admin().Exec("SELECT qv_set_setting('statement_seconds', 90)");
}

// A login's bounds are counted again when the transactions that take tickets, tasks and objects commit, each under a
// lock of the login's own: calls made at once on several connections, each in a transaction of its own that has not
// committed when the next counts, cannot all pass a bound.
TEST_F(ServerInsideGuard, ALoginsBoundsHoldWhenItsCallsComeAtOnce) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  AddTasks(project.id, 3);
  Admin().Exec("SELECT qv_set_setting('max_user_tickets', 3)");
  Admin().Exec("SELECT qv_set_setting('max_user_tasks', 1)");
  Admin().Exec("SELECT qv_set_setting('max_locks', 2)");
  // Each connection's call counts before any of the others has committed; the commits are counted one after another.
  const auto atOnce = [](const char* user, int calls, const std::function<void(CPgConnection&, int)>& call) {
    std::vector<std::unique_ptr<CPgConnection>> connections;
    for (int i = 0; i < calls; ++i) {
      connections.push_back(Direct(user, QString::fromLatin1(user) + "-pass"));
      connections.back()->Exec("BEGIN");
      call(*connections.back(), i);
    }
    QStringList committed;
    for (auto& connection : connections) committed << SqlStateOf([&] { connection->Exec("COMMIT"); });
    return committed;
  };
  const QString ok = QStringLiteral("no error"), refused = QStringLiteral("54000");
  EXPECT_EQ(atOnce("gop", 4, [](CPgConnection& pg, int) { pg.Exec("SELECT qv_acquire_ticket(-1, 0)"); }),
            (QStringList{ok, ok, ok, refused}));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tickets WHERE user_name = 'gop'"), 3);
  const QStringList opTickets = [] {
    QStringList t;
    auto r = Admin().Exec("SELECT id FROM qv_tickets WHERE user_name = 'gop' ORDER BY id");
    for (int i = 0; i < r.Rows(); ++i) t << r.Text(i, 0);
    return t;
  }();
  EXPECT_EQ(
      atOnce("gop", 3,
             [&](CPgConnection& pg, int i) {
               pg.Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {opTickets[i], p, QString::number(6001 + i)});
             }),
      (QStringList{ok, ok, refused}));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_locks"), 2);
  QStringList senTickets;
  for (int i = 0; i < 2; ++i)
    senTickets << Direct("gsen", "gsen-pass")->Exec("SELECT ticket_id FROM qv_acquire_ticket(3, 0)").Text(0, 0);
  EXPECT_EQ(atOnce("gsen", 2,
                   [&](CPgConnection& pg, int i) {
                     EXPECT_FALSE(pg.Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {senTickets[i], p})
                                      .Text(0, 0)
                                      .isEmpty());
                   }),
            (QStringList{ok, refused}));
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL"), 1);
  // A transaction that would not see the others' commits is not counted in at all.
  std::unique_ptr<CPgConnection> snapshot = Direct("gver", "gver-pass");
  snapshot->Exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
  snapshot->Exec("SELECT qv_acquire_ticket(2, 0)");
  EXPECT_EQ(SqlStateOf([&] { snapshot->Exec("COMMIT"); }), QStringLiteral("25001"));
  Admin().Exec("SELECT qv_set_setting('max_user_tickets', 16)");
  Admin().Exec("SELECT qv_set_setting('max_user_tasks', 50)");
  Admin().Exec("SELECT qv_set_setting('max_locks', 200)");
}

}  // namespace

}  // namespace QV_FILE_NS
