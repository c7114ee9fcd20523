// What the server gives and nobody else: the time a ticket gets back for a server's outage, judged before any login's
// call can judge the ticket run out; a project's keys, sequences and documents' export identities. Each class with
// its instances by plain SQL as the logins, against the real server of ServerCluster's run; the logins and the
// fixture are in ServerGuardFixture.h.

#include "ServerGuardFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::Direct;
using QvServerGuardTest::InProject;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::SqlStateOf;
using QvServerTest::Admin;
using Server::CPgConnection;

namespace {

struct CLogin {
  std::unique_ptr<CPgConnection> pg;
  QString ticket;
};

CLogin LoginWithTicket(const char* user) {
  CLogin l{Direct(user, QString::fromLatin1(user) + "-pass"), {}};
  l.ticket = l.pg->Exec("SELECT ticket_id FROM qv_acquire_ticket(-1, 0)").Text(0, 0);
  return l;
}

// Seconds the ticket has left past the server's start (negative: it ran out before).
qint64 LeftAtStart(const QString& ticket) {
  return Admin()
      .Exec("SELECT extract(epoch FROM expires - pg_postmaster_start_time())::bigint FROM qv_tickets WHERE id = $1",
            {ticket})
      .Int(0, 0);
}

// As after an outage, with tickets of a day's life: the server's record says its tickets were resumed for another
// start; the victim's ticket ran out five seconds before the start, and each survivor's was renewed well before the
// victim's ran out, so that it outlived the outage and the time the server has run since. Each was given or last
// renewed a ticket's life before it runs out (named, or the server would note the change as a renewal now).
void AsAfterAnOutage(const QString& victim, const QStringList& survivors) {
  Admin().Exec("UPDATE qv_settings SET value = 86400 WHERE name = 'ticket_seconds'");
  Admin().Exec(
      "UPDATE qv_tickets SET expires = pg_postmaster_start_time() - interval '5 seconds', "
      "renewed_at = pg_postmaster_start_time() - interval '5 seconds' - interval '1 day' WHERE id = $1",
      {victim});
  for (const QString& survivor : survivors)
    Admin().Exec(
        "UPDATE qv_tickets SET expires = pg_postmaster_start_time() - (now() - pg_postmaster_start_time()) - "
        "interval '1000 seconds' + interval '1 day', renewed_at = pg_postmaster_start_time() - "
        "(now() - pg_postmaster_start_time()) - interval '1000 seconds' WHERE id = $1",
        {survivor});
  Admin().Exec("UPDATE qv_server_runs SET started_at = pg_postmaster_start_time() - interval '1 hour'");
}

// The tickets live when the server went away get that time back before anything judges them: whatever a login calls
// first after the start (a ticket taken, whose sweep sent every run-out ticket's task back; a renewal of a ticket
// that outlived the outage, from which the resume then reckoned that nothing was missed; a hold for writing, which
// removed the run-out lock of another station from the batch it took), the station that held its task or its batch
// when the server went away holds it after, renews its ticket and writes on. A renewal since the start gets no time
// of the outage.
TEST_F(ServerInsideGuard, TicketsThatRanOutWhileTheServerWasAwayAreJudgedOnlyOnceTheyGotThatTimeBack) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  Admin().Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, 400, ARRAY[$2::bigint])", {p, monday});

  // A ticket taken first: the verifier's task stays its own.
  {
    CLogin verifier = LoginWithTicket("gver");
    const QString task =
        verifier.pg->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {verifier.ticket, p}).Text(0, 0);
    ASSERT_FALSE(task.isEmpty());
    AsAfterAnOutage(verifier.ticket, {});
    CLogin other = LoginWithTicket("gop");
    EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND ticket_id = $2", {task, verifier.ticket}), 1)
        << "the task went back to its queue";
    EXPECT_GT(LeftAtStart(verifier.ticket), 86000);
    EXPECT_EQ(SqlStateOf([&] { verifier.pg->Exec("SELECT qv_renew_ticket($1)", {verifier.ticket}); }), u"no error");
    EXPECT_EQ(SqlStateOf([&] {
                verifier.pg->Exec("SELECT qv_hold_for_write($1, $2, '{B}', ARRAY[$3::bigint], 'here')",
                                  {verifier.ticket, p, monday});
              }),
              u"no error");
    Admin().Exec("DELETE FROM qv_tickets WHERE id IN ($1, $2)", {verifier.ticket, other.ticket});
  }

  // A renewal first, of a ticket that outlived the outage: the ticket that ran out while the server was away still
  // gets the time back when a station resumes, and the renewed one nothing beyond its life.
  {
    CLogin op = LoginWithTicket("gop"), renewer = LoginWithTicket("gop2");
    ASSERT_EQ(op.pg->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {op.ticket, p, monday}).Text(0, 0),
              QString());
    AsAfterAnOutage(op.ticket, {renewer.ticket});
    renewer.pg->Exec("SELECT qv_renew_ticket($1)", {renewer.ticket});
    renewer.pg->Exec("SELECT qv_keep_ticket($1)", {renewer.ticket});
    op.pg->Exec("SELECT qv_resume_tickets()");
    EXPECT_GT(LeftAtStart(op.ticket), 86000) << "the outage was not given back";
    EXPECT_LE(
        Count("SELECT extract(epoch FROM expires - now())::bigint FROM qv_tickets WHERE id = $1", {renewer.ticket}),
        86400)
        << "a renewal since the start was given the outage too";
    EXPECT_EQ(SqlStateOf([&] { op.pg->Exec("SELECT qv_renew_ticket($1)", {op.ticket}); }), u"no error");
    Admin().Exec("DELETE FROM qv_tickets WHERE id IN ($1, $2)", {op.ticket, renewer.ticket});
  }

  // A hold for writing first, by a login whose ticket outlived the outage, on the batch another station had locked:
  // refused, the lock stays the other's, who writes on under it.
  {
    CLogin op = LoginWithTicket("gop"), taker = LoginWithTicket("gop2");
    ASSERT_EQ(op.pg->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {op.ticket, p, monday}).Text(0, 0),
              QString());
    AsAfterAnOutage(op.ticket, {taker.ticket});
    EXPECT_EQ(SqlStateOf([&] {
                taker.pg->Exec("SELECT qv_hold_for_write($1, $2, '{B}', ARRAY[$3::bigint], 'there')",
                               {taker.ticket, p, monday});
              }),
              u"QV007");
    EXPECT_EQ(Count("SELECT count(*) FROM qv_locks WHERE ticket_id = $1 AND kind = 'B' AND object_id = $2",
                    {op.ticket, monday}),
              1);
    op.pg->Exec("BEGIN");
    op.pg->Exec("SELECT qv_hold_for_write($1, $2, '{B}', ARRAY[$3::bigint], 'here')", {op.ticket, p, monday});
    EXPECT_EQ(
        op.pg
            ->Exec(
                InProject("UPDATE $S.qv_batches SET comment = 'still mine' WHERE id = $1", schema, project.id).c_str(),
                {monday})
            .AffectedRows(),
        1);
    op.pg->Exec("COMMIT");
    op.pg->Exec("SELECT qv_unlock_object($1, $2, 'B', $3)", {op.ticket, p, monday});
  }
}

// A project's keys are the server's to give. A login adds no row with a key ahead of its table's sequence (a batch,
// a run of documents), changes no row's key, sets no sequence (back, or to its end) but through an upload of its
// own; a document's export identity is one the program gives, unique in its project and kept, its run a bounded name.
// Another operator then adds its batch and documents as the program does, and they take their keys.
TEST_F(ServerInsideGuard, AProjectsKeysAndExportIdentitiesAreTheServersToGive) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString s = QStringLiteral("qv_project_%1").arg(project.id);
  const auto sql = [&](const char* statement) { return InProject(statement, s, project.id); };
  const auto [monday, document] = MondayAndItsDocument(project);
  const QString refused = QStringLiteral("42501"), invalid = QStringLiteral("22023");
  CLogin attacker = LoginWithTicket("gop"), victim = LoginWithTicket("gop2");
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  const auto state = [](CPgConnection& pg, const std::string& statement, const QStringList& params = {}) {
    return SqlStateOf([&] { pg.Exec(statement.c_str(), params); });
  };
  const QString ahead = QString::number(Count(sql("SELECT coalesce(max(id), 0) FROM $S.qv_batches").c_str()) + 1000000);

  // Keys ahead of the sequence, and keys changed.
  EXPECT_EQ(state(*attacker.pg,
                  sql("INSERT INTO $S.qv_batches (id, name, is_test, position) VALUES ($1, 'ahead', 0, 9)"), {ahead}),
            refused);
  const QString own =
      attacker.pg
          ->Exec(sql("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('own', 0, 9) RETURNING id").c_str())
          .Text(0, 0);
  ASSERT_EQ(attacker.pg->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {attacker.ticket, p, own}).Text(0, 0),
            QString());
  EXPECT_EQ(state(*attacker.pg, sql("UPDATE $S.qv_batches SET id = id + 5 WHERE id = $1"), {own}), refused);
  EXPECT_EQ(state(*attacker.pg,
                  sql("INSERT INTO $S.qv_documents (id, batch_id, position, name) "
                      "SELECT g, $1, g, 'taken' FROM generate_series((SELECT max(id) FROM $S.qv_documents) + 1000000, "
                      "(SELECT max(id) FROM $S.qv_documents) + 1001000) g"),
                  {own}),
            refused);
  // Sequences: set back, set to their end, or through the upload's call outside an upload.
  for (const char* statement :
       {"SELECT setval('$S.qv_documents_id_seq', 1)", "SELECT setval('$S.qv_batches_id_seq', 9223372036854775807)",
        "SELECT qv_follow_given_keys('$S.qv_documents', 9000000000)"})
    for (CPgConnection* pg : {setup.get(), attacker.pg.get()})
      EXPECT_EQ(state(*pg, sql(statement)), refused) << statement;
  EXPECT_EQ(Count("SELECT count(*) FROM information_schema.role_usage_grants WHERE object_schema = $1 "
                  "AND object_type = 'SEQUENCE' AND privilege_type = 'UPDATE' AND grantee LIKE 'qv\\_%' "
                  "AND grantee <> 'qv_project_owner'",
                  {s}),
            0);
  EXPECT_EQ(Count("SELECT count(*) FROM pg_class c, aclexplode(c.relacl) a WHERE c.relnamespace = $1::regnamespace "
                  "AND c.relkind = 'S' AND a.privilege_type = 'UPDATE' AND a.grantee <> c.relowner",
                  {s}),
            0);

  // Export identities: another's, one the program does not give, changed; a run's name that is a path or too long.
  const QString victimsKey =
      Admin().Exec(sql("SELECT export_key FROM $S.qv_documents WHERE id = $1").c_str(), {document}).Text(0, 0);
  ASSERT_GE(victimsKey.toLongLong(), qint64(1) << 40);
  for (const auto& [values, expected] :
       {std::pair{QStringLiteral("$2::bigint, ''"), QStringLiteral("23505")},
        std::pair{QStringLiteral("5, ''"), invalid}, std::pair{QStringLiteral("4611686018427387904, ''"), invalid},
        std::pair{QStringLiteral("1099511627776, '../../elsewhere'"), invalid},
        std::pair{QStringLiteral("1099511627777, repeat('a', 65)"), invalid}})
    EXPECT_EQ(state(*attacker.pg,
                    sql("INSERT INTO $S.qv_documents (batch_id, position, name, export_key, export_run) "
                        "VALUES ($1, 1, 'mine', ") +
                        values.toStdString() + ")",
                    values.contains(u"$2") ? QStringList{own, victimsKey} : QStringList{own}),
              expected)
        << values.toStdString();
  const QString mine = attacker.pg
                           ->Exec(sql("INSERT INTO $S.qv_documents (batch_id, position, name, export_key, export_run) "
                                      "VALUES ($1, 1, 'mine', 1099511627778, '0123456789abcdef') RETURNING id")
                                      .c_str(),
                                  {own})
                           .Text(0, 0);
  EXPECT_EQ(state(*attacker.pg, sql("UPDATE $S.qv_documents SET export_key = $2 WHERE id = $1"), {mine, victimsKey}),
            refused);
  EXPECT_EQ(state(*attacker.pg, sql("UPDATE $S.qv_documents SET export_key = 0 WHERE id = $1"), {mine}), refused);
  EXPECT_EQ(state(*attacker.pg, sql("UPDATE $S.qv_documents SET export_run = repeat('b', 100) WHERE id = $1"), {mine}),
            invalid);
  EXPECT_EQ(
      state(*attacker.pg, sql("UPDATE $S.qv_documents SET export_run = 'fedcba9876543210' WHERE id = $1"), {mine}),
      u"no error");

  // The other operator's batch and documents take their keys, as the program adds them.
  const QString batch =
      victim.pg
          ->Exec(
              sql("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('victim', 0, 10) RETURNING id").c_str())
          .Text(0, 0);
  EXPECT_GT(batch.toLongLong(), own.toLongLong());
  ASSERT_EQ(victim.pg->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {victim.ticket, p, batch}).Text(0, 0),
            QString());
  EXPECT_EQ(victim.pg
                ->Exec(sql("INSERT INTO $S.qv_documents (batch_id, position, name, export_key) "
                           "SELECT $1, g, 'page ' || g, 1099511627779 + g FROM generate_series(1, 20) g")
                           .c_str(),
                       {batch})
                .AffectedRows(),
            20);
  EXPECT_EQ(Count(sql("SELECT count(DISTINCT export_key) FROM $S.qv_documents WHERE export_key <> 0").c_str()),
            Count(sql("SELECT count(*) FROM $S.qv_documents WHERE export_key <> 0").c_str()));
}

}  // namespace
}  // namespace QV_FILE_NS
