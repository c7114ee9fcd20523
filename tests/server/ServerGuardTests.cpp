// The server as the guard of what each role may write and read: each login's writes straight through SQL, batch content
// only at work and only under a task or a lock over its batch, a batch's workflow only through the server's functions
// within the caller's role, a worker's login only at the automatic stages, a project's secrets and a holder's machine
// only for the roles that use them. Against the real server of ServerCluster's run; the logins and the fixture are in
// ServerGuardFixture.h.

#include "ServerGuardFixture.h"
#include "server/ServerProjectStore.h"

#include <gtest/gtest.h>

#include <utility>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::ClientTypeOf;
using QvServerGuardTest::Direct;
using QvServerGuardTest::ErrorKeyOf;
using QvServerGuardTest::ReachesARow;
using QvServerGuardTest::Server;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::Station;
using QvServerTest::Admin;
using Server::CPgConnection;
using Server::CPgFailure;

namespace {

// Each write of the faults seen, by each working login straight through SQL: the server allows it or refuses it
// (an error, or no row reached), whatever the program would have done.
TEST_F(ServerInsideGuard, EachRoleWritesOnlyWhatItsStationsUse) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  AddTasks(project.id, 2);
  // A task held by another station's live ticket.
  const qint64 otherTicket = Admin()
                                 .Exec(
                                     "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
                                     "VALUES (3, 'gop2', 0, now() + interval '1 hour') RETURNING id")
                                 .Int(0, 0);
  const qint64 heldTask =
      Admin()
          .Exec(
              "UPDATE qv_tasks SET ticket_id = $1, taken_at = now() WHERE id = (SELECT min(id) FROM qv_tasks "
              "WHERE project_id = $2) RETURNING id",
              {QString::number(otherTicket), p})
          .Int(0, 0);
  // A second batch, held for writing by that other station.
  const qint64 heldBatch = Admin()
                               .Exec(QStringLiteral("INSERT INTO %1.qv_batches (name, is_test, position) "
                                                    "VALUES ('Held', 0, 5) RETURNING id")
                                         .arg(schema)
                                         .toUtf8()
                                         .constData())
                               .Int(0, 0);
  Admin().Exec("INSERT INTO qv_locks (project_id, kind, object_id, ticket_id) VALUES ($1, 'B', $2, $3)",
               {p, QString::number(heldBatch), QString::number(otherTicket)});
  // An exception task waiting in its queue.
  const qint64 exceptionTask =
      Admin().Exec("INSERT INTO qv_tasks (project_id, stage) VALUES ($1, 1000) RETURNING id", {p}).Int(0, 0);

  enum { Op, Ver, Set, Adm };
  struct Case {
    const char* what;
    QString sql;
    bool allowed[4];  // operator, verifier, set-up, administrator
  };
  const auto s = [&](const char* text) {
    return QString::fromLatin1(text)
        .replace(QStringLiteral("$P"), p)
        .replace(QStringLiteral("$S"), schema)
        .replace(QStringLiteral("$T"), QString::number(heldTask))
        .replace(QStringLiteral("$K"), QString::number(otherTicket))
        .replace(QStringLiteral("$E"), QString::number(exceptionTask));
  };
  const Case cases[] = {
      // The program's own tables change only through its functions, for every role.
      {"rename the project",
       s("UPDATE qv_projects SET name = name || ' renamed' WHERE id = $P"),
       {false, false, false, false}},
      {"rename the project in its metadata",
       s("UPDATE $S.qv_meta SET value = 'Renamed' WHERE key = 'name'"),
       {false, false, true, true}},
      {"store a project password",
       s("INSERT INTO $S.qv_meta (key, value) VALUES ('password', 'x') "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
       {false, false, true, true}},
      {"change the schema version",
       s("UPDATE $S.qv_meta SET value = '1' WHERE key = 'schema_version'"),
       {false, false, true, true}},
      {"rename a document definition",
       s("UPDATE $S.qv_named SET name = 'Renamed' WHERE list = 0"),
       {false, false, true, true}},
      // No login owns a project's tables: a trigger or a function one put there would run inside another user's
      // ordinary write. The server changes them only from the statements it holds, each in its step's order; a
      // statement's text from a login is not run at all.
      {"add a column to a project's table",
       s("ALTER TABLE $S.qv_batches ADD COLUMN upgraded integer"),
       {false, false, false, false}},
      {"add a column through the server",
       s("SELECT qv_project_ddl($P, 'ALTER TABLE qv_batches ADD COLUMN upgraded integer')"),
       {false, false, false, false}},
      {"name a change the server does not hold",
       s("SELECT qv_change_project_tables($P, md5('ALTER TABLE qv_batches ADD COLUMN upgraded BIGINT'))"),
       {false, false, false, false}},
      {"run a held change out of its order",
       s("SELECT qv_change_project_tables($P, (SELECT md5(statement) FROM qv_project_statements "
         "WHERE statement LIKE 'DROP TABLE%' LIMIT 1))"),
       {false, false, false, false}},
      {"run the first held change again",
       s("SELECT qv_change_project_tables($P, (SELECT md5(statement) FROM qv_project_statements "
         "ORDER BY step, position LIMIT 1))"),
       {false, false, false, false}},
      {"add a column whose default calls a function",
       s("SELECT qv_project_ddl($P, 'ALTER TABLE qv_batches ADD COLUMN upgraded integer DEFAULT pg_backend_pid()')"),
       {false, false, false, false}},
      {"add a column whose default calls the program's function",
       s("SELECT qv_project_ddl($P, 'ALTER TABLE qv_batches ADD COLUMN upgraded boolean DEFAULT qv_sweep_tickets()')"),
       {false, false, false, false}},
      {"add a trigger through the server",
       s("SELECT qv_project_ddl($P, 'CREATE TRIGGER t BEFORE INSERT ON qv_batches FOR EACH ROW "
         "EXECUTE FUNCTION suppress_redundant_updates_trigger()')"),
       {false, false, false, false}},
      {"add a trigger to a project's table",
       s("CREATE TRIGGER t BEFORE UPDATE ON $S.qv_documents FOR EACH ROW "
         "EXECUTE FUNCTION suppress_redundant_updates_trigger()"),
       {false, false, false, false}},
      {"make a function in a project's schema",
       s("CREATE FUNCTION $S.lower(text) RETURNS text LANGUAGE sql AS 'SELECT $1'"),
       {false, false, false, false}},
      {"add a queue of a stage the server does not know",
       s("INSERT INTO qv_queues (project_id, stage, position) VALUES ($P, 999, 9)"),
       {false, false, false, false}},
      {"delete the exceptions' queue",
       s("DELETE FROM qv_queues WHERE project_id = $P AND stage = 1000"),
       {false, false, false, false}},
      {"put every queue first",
       s("UPDATE qv_queues SET position = 1 WHERE project_id = $P"),
       {false, false, false, false}},
      {"empty the queues", s("TRUNCATE qv_queues CASCADE"), {false, false, false, false}},
      {"change the server's settings",
       s("UPDATE qv_settings SET value = 5 WHERE name = 'ticket_seconds'"),
       {false, false, false, false}},
      {"change the server's settings through the server's function",
       s("SELECT qv_set_setting('ticket_seconds', 900)"),
       {false, false, false, true}},
      {"set a server's setting past its bounds",
       s("SELECT qv_set_setting('ticket_seconds', 1)"),
       {false, false, false, false}},
      {"take the next project's key", s("SELECT nextval('qv_projects_id_seq')"), {false, false, false, false}},
      {"finish every waiting task",
       s("UPDATE qv_tasks SET finished_at = now() WHERE finished_at IS NULL"),
       {false, false, false, false}},
      {"move tasks to another project",
       s("UPDATE qv_tasks SET project_id = project_id + 1"),
       {false, false, false, false}},
      {"change the kept counts of a queue",
       s("UPDATE qv_queue_counts SET open_tasks = 0"),
       {false, false, false, false}},
      {"take a task without a ticket's function",
       s("UPDATE qv_tasks SET ticket_id = NULL WHERE id = $T"),
       {false, false, false, false}},
      {"insert a ticket of another type expiring in a century",
       s("INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
         "VALUES (9, session_user, 0, now() + interval '100 years')"),
       {false, false, false, false}},
      {"move a ticket to the limited type",
       s("UPDATE qv_tickets SET client_type = 2, expires = 'infinity'"),
       {false, false, false, false}},
      {"delete another station's ticket", s("DELETE FROM qv_tickets WHERE id = $K"), {false, false, false, false}},
      {"complete another station's task", s("SELECT qv_complete_task($T, $K)"), {false, false, false, false}},
      // Exception tasks change only for a station at work, with a live ticket (this login has none here).
      {"comment on an exception task without a ticket",
       s("SELECT qv_set_exception_task_comment($E, $P, 'mine')"),
       {false, false, false, false}},
      {"delete an exception task without a ticket",
       s("SELECT qv_delete_exception_task($E, $P)"),
       {false, false, false, false}},
      {"take a task with a ticket of its own",
       s("SELECT qv_receive_task((SELECT ticket_id FROM qv_acquire_ticket(-1, 0)), $P, 400, '{}')"),
       {true, true, true, true}},
      {"put a task on the server", s("SELECT qv_create_task($P, 400, 0, '{}', 'new', -1)"), {true, false, true, true}},
      {"put a task at the exceptions stage",
       s("SELECT qv_create_task($P, 1000, 0, '{}', 'aside', -1)"),
       {true, false, true, true}},
      // Batch content: only under a live ticket of the login's own that holds the batch, whatever the role (this
      // login has no ticket here).
      {"add a batch",
       s("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Added', 0, 9)"),
       {false, false, false, false}},
      {"rename a document", s("UPDATE $S.qv_documents SET name = name || ' checked'"), {false, false, false, false}},
      {"rename a batch another station holds",
       s("UPDATE $S.qv_batches SET name = 'Taken' WHERE name = 'Held'"),
       {false, false, false, false}},
      {"delete every page of the project", s("DELETE FROM $S.qv_pages"), {false, false, false, false}},
      {"keep an import profile",
       s("INSERT INTO $S.qv_named (list, name, identity, position) VALUES (2, 'P', 'i', 1)"),
       {true, false, true, true}},
      // A schema named after another login comes first in that login's default path ("$user", public), where its
      // functions would stand in for the program's.
      {"make a schema named after another login", s("CREATE SCHEMA gop2"), {false, false, false, false}},
      {"make a function in the program's schema",
       s("CREATE FUNCTION public.qv_sweep_tickets(p integer) RETURNS boolean LANGUAGE sql AS 'SELECT true'"),
       {false, false, false, false}},
      {"make a login with CREATE ROLE", s("CREATE ROLE intruder LOGIN PASSWORD 'x'"), {false, false, false, false}},
      // Nothing a login makes outlives it or runs inside the server's own functions: no temporary objects, no
      // large objects, no table in any schema, no lock by key held for ever.
      {"make a temporary table", s("CREATE TEMP TABLE kept (a integer)"), {false, false, false, false}},
      {"make a temporary function",
       s("CREATE FUNCTION pg_temp.f(integer) RETURNS boolean LANGUAGE sql AS 'SELECT true'"),
       {false, false, false, false}},
      {"make a temporary domain", s("CREATE DOMAIN pg_temp.d AS integer"), {false, false, false, false}},
      {"store a large object", s("SELECT lo_from_bytea(0, 'kept')"), {false, false, false, false}},
      {"make a large object", s("SELECT lo_create(0)"), {false, false, false, false}},
      {"make a table in the program's schema", s("CREATE TABLE public.kept (a integer)"), {false, false, false, false}},
      {"make a table in a project's schema", s("CREATE TABLE $S.kept (a integer)"), {false, false, false, false}},
      {"hold a lock by key", s("SELECT pg_advisory_lock(7302, 1)"), {false, false, false, false}},
      {"give itself more connections", s("ALTER ROLE CURRENT_USER CONNECTION LIMIT -1"), {false, false, false, false}},
      {"grant itself the right to run server programs",
       s("GRANT pg_execute_server_program TO CURRENT_USER"),
       {false, false, false, false}},
      {"make a user through the server's function",
       s("SELECT qv_create_user('newbie', 'qv_operator', 'SCRAM-SHA-256$4096:c2FsdA==$a2V5:a2V5')"),
       {false, false, false, true}},
      {"make a user in a role that is not the program's",
       s("SELECT qv_create_user('newbie', 'pg_execute_server_program', 'SCRAM-SHA-256$4096:c2FsdA==$a2V5:a2V5')"),
       {false, false, false, false}},
      {"make a user with a clear password",
       s("SELECT qv_create_user('newbie', 'qv_operator', 'newbie-pass')"),
       {false, false, false, false}},
  };
  const std::pair<const char*, const char*> logins[] = {
      {"gop", "gop-pass"}, {"gver", "gver-pass"}, {"gset", "gset-pass"}, {"gadm", "gadm-pass"}};
  for (int role = Op; role <= Adm; ++role) {
    std::unique_ptr<CPgConnection> pg = Direct(logins[role].first, logins[role].second);
    for (const Case& c : cases) {
      bool allowed = true;
      QString why;
      pg->Exec("BEGIN");
      try {
        Server::CPgResult r = pg->Exec(c.sql.toUtf8().constData());
        // A write that reaches no row was refused by the server's row rules.
        if ((c.sql.startsWith(u"INSERT") || c.sql.startsWith(u"UPDATE") || c.sql.startsWith(u"DELETE")) &&
            r.AffectedRows() == 0) {
          allowed = false;
          why = QStringLiteral("no row reached");
        }
      } catch (const CPgFailure& failure) {
        allowed = false;
        why = failure.SqlState + u' ' + failure.Message;
      }
      pg->Exec("ROLLBACK");
      EXPECT_EQ(allowed, c.allowed[role]) << logins[role].first << ": " << c.what << " (" << why.toStdString() << ")";
    }
  }
  // Nothing of it stayed: every write above was rolled back or refused.
  EXPECT_EQ(Count("SELECT count(*) FROM pg_roles WHERE rolname IN ('intruder', 'newbie')"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM pg_roles WHERE rolcreaterole AND rolcanlogin AND NOT rolsuper"), 0)
      << "a working login holds CREATEROLE";
}

// Batch content as an attacker with plain SQL would write it, as each role: holding no ticket, nothing of any batch;
// at work (a live ticket of its own), never a batch another station's live task holds, nor moving a document out of
// it or into it.
TEST_F(ServerInsideGuard, BatchContentIsWrittenOnlyAtWorkAndNeverWhereAnotherStationHoldsIt) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto sql = [&](QString text) { return text.replace(QStringLiteral("$S"), schema).toUtf8(); };
  // Batch A is the uploaded one; batch B a second one with a document, a page and its image; each document has a field
  // value.
  const QString a = Admin().Exec(sql("SELECT min(id) FROM $S.qv_batches").constData()).Text(0, 0);
  const QString b = Admin()
                        .Exec(sql("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Tuesday', 0, 2) "
                                  "RETURNING id")
                                  .constData())
                        .Text(0, 0);
  const QString documentB = Admin()
                                .Exec(sql("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($1, 0, 'T') "
                                          "RETURNING id")
                                          .constData(),
                                      {b})
                                .Text(0, 0);
  Admin().Exec(
      sql("WITH i AS (INSERT INTO $S.qv_images (format, source_name, data) VALUES ('png', 't', '\\x00') "
          "RETURNING id) INSERT INTO $S.qv_pages (document_id, position, name, image_id, frame, width, height) "
          "SELECT $1, 0, 'p', id, 0, 1, 1 FROM i")
          .constData(),
      {documentB});
  Admin().Exec(sql("INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
                   "SELECT id, 1, 'true', 0, 1, '' FROM $S.qv_documents")
                   .constData());
  ASSERT_EQ(Count(sql("SELECT count(*) FROM $S.qv_pages").constData()), 2);
  // Another operator's station holds batch B with a task.
  Admin().Exec(
      "WITH k AS (INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (-1, 'gop2', 0, now() + interval '1 hour') RETURNING id) "
      "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
      "SELECT $1, 400, ARRAY[$2::bigint], k.id, now() FROM k",
      {p, b});

  const auto ofBatch = [](QString text, const QString& batch, const QString& other) {
    return text.replace(QStringLiteral("$X"), batch).replace(QStringLiteral("$Y"), other);
  };
  // What a station at work writes, each over the rows of batch $X ($Y: the other batch).
  const std::pair<const char*, const char*> writes[] = {
      {"change its field values",
       "UPDATE $S.qv_field_values SET text = 'forged' WHERE document_id IN "
       "(SELECT id FROM $S.qv_documents WHERE batch_id = $X)"},
      {"add a field value",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
       "SELECT id, 2, 'forged', 0, 1, '' FROM $S.qv_documents WHERE batch_id = $X"},
      {"delete its field values",
       "DELETE FROM $S.qv_field_values WHERE document_id IN (SELECT id FROM $S.qv_documents WHERE batch_id = $X)"},
      {"add a document", "INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($X, 9, 'Forged')"},
      {"rename the batch", "UPDATE $S.qv_batches SET name = 'Forged' WHERE id = $X"},
      {"overwrite its page images",
       "UPDATE $S.qv_images SET data = '\\x01' WHERE id IN (SELECT g.image_id FROM $S.qv_pages g "
       "JOIN $S.qv_documents d ON d.id = g.document_id WHERE d.batch_id = $X)"},
      {"point its pages at another image",
       "UPDATE $S.qv_pages SET image_id = (SELECT max(id) FROM $S.qv_images) WHERE document_id IN "
       "(SELECT id FROM $S.qv_documents WHERE batch_id = $X)"},
      {"delete its pages",
       "DELETE FROM $S.qv_pages WHERE document_id IN (SELECT id FROM $S.qv_documents WHERE batch_id = $X)"},
      {"add a rule error",
       "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
       "target_instance_id, refs, position) SELECT id, 1, 'r', 1, 0, 't', 0, 0, '', 0 FROM $S.qv_documents "
       "WHERE batch_id = $X"},
      {"add a document node",
       "INSERT INTO $S.qv_document_nodes (document_id, template_node_id, position) "
       "SELECT id, 1, 0 FROM $S.qv_documents WHERE batch_id = $X"},
      {"add a registration value", "INSERT INTO $S.qv_registration (batch_id, name, value) VALUES ($X, 'forged', 'x')"},
  };
  // What decides the workflow: never without a ticket (and with one, see the next test).
  const char* workflow[] = {"UPDATE $S.qv_documents SET stage = 1000 WHERE batch_id = $X",
                            "UPDATE $S.qv_documents SET is_verified = 1, is_exported = 1 WHERE batch_id = $X",
                            "UPDATE $S.qv_batches SET priority = 1 WHERE id = $X"};
  const char* moveIn = "UPDATE $S.qv_documents SET batch_id = $X WHERE batch_id = $Y";

  const std::pair<const char*, const char*> logins[] = {{"gop", "gop-pass"},   {"gver", "gver-pass"},
                                                        {"gval", "gval-pass"}, {"gsen", "gsen-pass"},
                                                        {"gset", "gset-pass"}, {"gadm", "gadm-pass"}};
  for (const auto& [user, password] : logins) {
    std::unique_ptr<CPgConnection> pg = Direct(user, password);
    QString why;
    // No ticket: nothing.
    for (const auto& [what, text] : writes)
      for (const QString& batch : {a, b})
        EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(text)), batch, batch == a ? b : a), why))
            << user << " without a ticket: " << what;
    for (const char* text : workflow)
      EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(text)), a, b), why)) << user << ": " << text;
    EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(moveIn)), a, b), why)) << user;
    // A live ticket of its own that holds a task over batch A.
    const QString ticket = Admin()
                               .Exec(
                                   "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
                                   "VALUES (-1, $1, 0, now() + interval '1 hour') RETURNING id",
                                   {user})
                               .Text(0, 0);
    const QString task = Admin()
                             .Exec(
                                 "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
                                 "VALUES ($1, 400, ARRAY[$2::bigint], $3, now()) RETURNING id",
                                 {p, a, ticket})
                             .Text(0, 0);
    for (const auto& [what, text] : writes) {
      EXPECT_TRUE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(text)), a, b), why))
          << user << " holding batch A: " << what << " (" << why.toStdString() << ")";
      EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(text)), b, a), why))
          << user << " in batch B, which another station holds: " << what;
    }
    EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(moveIn)), a, b), why)) << user << " moved B's into A";
    EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(moveIn)), b, a), why)) << user << " moved A's into B";
    // Its ticket expired: nothing again.
    Admin().Exec("UPDATE qv_tickets SET expires = now() - interval '1 second' WHERE id = $1", {ticket});
    EXPECT_FALSE(ReachesARow(*pg, ofBatch(QString::fromUtf8(sql(writes[0].second)), a, b), why))
        << user << " with an expired ticket";
    Admin().Exec("DELETE FROM qv_tasks WHERE id = $1", {task});
    Admin().Exec("DELETE FROM qv_tickets WHERE id = $1", {ticket});
  }
  // Nothing of it stayed.
  EXPECT_EQ(Count(sql("SELECT count(*) FROM $S.qv_field_values WHERE text <> 'true'").constData()), 0);
  EXPECT_EQ(Count(sql("SELECT count(*) FROM $S.qv_batches").constData()), 2);
}

// What decides where work goes, as each role holding a task over the batch: a document's stage and task only through
// the server's functions, and those only within the caller's reach and its own batches; the verified mark only for
// the roles that verify, the exported mark only for those who export, a priority above normal only for those who
// give priorities.
TEST_F(ServerInsideGuard, TheWorkflowOfABatchChangesOnlyThroughTheServerWithinTheCallersRole) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto sql = [&](QString text) {
    return text.replace(QStringLiteral("$S"), schema).replace(QStringLiteral("$P"), p);
  };
  const QString a = Admin().Exec(sql("SELECT min(id) FROM $S.qv_batches").toUtf8().constData()).Text(0, 0);
  const QString b = Admin()
                        .Exec(sql("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Tuesday', 0, 2) "
                                  "RETURNING id")
                                  .toUtf8()
                                  .constData())
                        .Text(0, 0);
  const QString documentA = Admin().Exec(sql("SELECT min(id) FROM $S.qv_documents").toUtf8().constData()).Text(0, 0);
  const QString documentB = Admin()
                                .Exec(sql("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($1, 0, 'T') "
                                          "RETURNING id")
                                          .toUtf8()
                                          .constData(),
                                      {b})
                                .Text(0, 0);
  // Another operator's station holds batch B with a task.
  Admin().Exec(
      "WITH k AS (INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
      "VALUES (-1, 'gop2', 0, now() + interval '1 hour') RETURNING id) "
      "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
      "SELECT $1, 400, ARRAY[$2::bigint], k.id, now() FROM k",
      {p, b});
  // The workflow: assembly, verification (the exceptions beside it), validation, export.
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 300, 0), ($1, 500, 3), ($1, 800, 4)",
               {p});
  const auto at = [&](QString text) {
    return sql(text)
        .replace(QStringLiteral("$A"), a)
        .replace(QStringLiteral("$B"), b)
        .replace(QStringLiteral("$DA"), documentA)
        .replace(QStringLiteral("$DB"), documentB);
  };

  enum { Op, Ver, Val, Sen, Set, Adm };
  struct Case {
    const char* what;
    const char* sql;
    bool allowed[6];  // operator, verifier, validator, senior corrector, set-up, administrator
  };
  const Case cases[] = {
      {"set a document's stage itself",
       "UPDATE $S.qv_documents SET stage = 800 WHERE batch_id = $A",
       {false, false, false, false, false, false}},
      {"put a document in a task itself",
       "UPDATE $S.qv_documents SET task_id = 1 WHERE batch_id = $A",
       {false, false, false, false, false, false}},
      {"add a document at a stage",
       "INSERT INTO $S.qv_documents (batch_id, position, name, stage) VALUES ($A, 5, 'f', 800)",
       {false, false, false, false, false, false}},
      {"mark a document verified",
       "UPDATE $S.qv_documents SET is_verified = 1 WHERE batch_id = $A",
       {false, true, true, true, true, true}},
      {"mark a document exported",
       "UPDATE $S.qv_documents SET is_exported = 1 WHERE batch_id = $A",
       {true, false, true, true, true, true}},
      {"raise a batch above normal priority",
       "UPDATE $S.qv_batches SET priority = 5 WHERE id = $A",
       {false, false, false, true, true, true}},
      {"raise a batch to normal priority",
       "UPDATE $S.qv_batches SET priority = 2 WHERE id = $A",
       {true, true, true, true, true, true}},
      {"add a batch above normal priority",
       "INSERT INTO $S.qv_batches (name, is_test, position, priority) VALUES ('Urgent', 0, 9, 5)",
       {false, false, false, false, true, true}},
      // Through the server: its own batch's document aside to the exceptions, or back to where work starts.
      {"send its document aside through the server",
       "SELECT 1 FROM public.qv_mark_documents($P, 1000, 0, '{$DA}', '{$A}') m WHERE m = 1",
       {true, true, true, true, true, true}},
      {"send its document back through the server",
       "SELECT 1 FROM public.qv_mark_documents($P, 300, 0, '{$DA}', '{$A}') m WHERE m = 1",
       {true, true, true, true, true, true}},
      // Past the first stage another role works, or of a batch another station holds: refused.
      {"send its document on to export through the server",
       "SELECT 1 FROM public.qv_mark_documents($P, 800, 0, '{$DA}', '{$A}') m WHERE m = 1",
       {false, false, false, true, true, true}},
      {"send another batch's document aside through the server",
       "SELECT 1 FROM public.qv_mark_documents($P, 1000, 0, '{$DB}', '{$B}') m WHERE m = 1",
       {false, false, false, false, false, false}},
  };
  const std::pair<const char*, const char*> logins[] = {{"gop", "gop-pass"},   {"gver", "gver-pass"},
                                                        {"gval", "gval-pass"}, {"gsen", "gsen-pass"},
                                                        {"gset", "gset-pass"}, {"gadm", "gadm-pass"}};
  for (int role = Op; role <= Adm; ++role) {
    const auto& [user, password] = logins[role];
    std::unique_ptr<CPgConnection> pg = Direct(user, password);
    const QString ticket = Admin()
                               .Exec(
                                   "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
                                   "VALUES (-1, $1, 0, now() + interval '1 hour') RETURNING id",
                                   {user})
                               .Text(0, 0);
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
        "VALUES ($1, 400, ARRAY[$2::bigint], $3, now())",
        {p, a, ticket});
    for (const Case& c : cases) {
      QString why;
      const QString statement = at(QString::fromLatin1(c.sql));
      bool allowed = false;
      if (statement.startsWith(u"SELECT")) {
        pg->Exec("BEGIN");
        try {
          allowed = pg->Exec(statement.toUtf8().constData()).Rows() == 1;
          why = QStringLiteral("nothing moved");
        } catch (const CPgFailure& failure) {
          why = failure.SqlState + u' ' + failure.Message;
        }
        pg->Exec("ROLLBACK");
      } else {
        allowed = ReachesARow(*pg, statement, why);
      }
      EXPECT_EQ(allowed, c.allowed[role]) << user << ": " << c.what << " (" << why.toStdString() << ")";
    }
    Admin().Exec("DELETE FROM qv_tasks WHERE ticket_id = $1", {ticket});
    Admin().Exec("DELETE FROM qv_tickets WHERE id = $1", {ticket});
  }
  EXPECT_EQ(Count(at("SELECT count(*) FROM $S.qv_documents WHERE stage <> 0 OR is_exported <> 0").toUtf8().constData()),
            0);
}

// The secrets of a project go only to the roles that use them: its password's hash to the set-up users and
// administrators who ask for it, its import profiles with the passwords they fetch with to the operators, set-up users
// and administrators who import and keep them.
TEST_F(ServerInsideGuard, AProjectsSecretsAreReadOnlyByTheRolesThatUseThem) {
  const CProject project = UploadedProject();
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  Admin().Exec(QStringLiteral("INSERT INTO %1.qv_meta (key, value) VALUES ('password', 'pbkdf2-sha256$1$00$00') "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                   .arg(schema)
                   .toUtf8()
                   .constData());
  // An import profile that fetches from an FTP account keeps its password with its settings.
  Admin().Exec(QStringLiteral("WITH n AS (INSERT INTO %1.qv_named (list, name, identity, position) "
                              "VALUES (2, 'Mail room', 'mail-room', 1) RETURNING id) "
                              "INSERT INTO %1.qv_import_profiles (id, settings) "
                              "SELECT id, convert_to('ftp://scan:ftp-secret@files.example/in', 'UTF8') FROM n")
                   .arg(schema)
                   .toUtf8()
                   .constData());
  struct Case {
    const char* user;
    bool password;
    bool profiles;
  };
  const Case cases[] = {{"gop", false, true},   {"gver", false, false}, {"gval", false, false},
                        {"gsen", false, false}, {"gset", true, true},   {"gadm", true, true}};
  for (const Case& c : cases) {
    std::unique_ptr<CPgConnection> pg = Direct(c.user, QString::fromLatin1(c.user) + "-pass");
    const auto reads = [&](const char* text) {
      try {
        return pg->Exec(QString::fromLatin1(text).arg(schema).toUtf8().constData()).Int(0, 0) > 0;
      } catch (const CPgFailure&) {
        return false;
      }
    };
    EXPECT_EQ(reads("SELECT count(*) FROM %1.qv_meta WHERE key = 'password'"), c.password) << c.user;
    EXPECT_EQ(reads("SELECT count(*) FROM %1.qv_import_profiles WHERE position('ftp-secret' in settings) > 0"),
              c.profiles)
        << c.user;
    // Nor does a role that reads no profile reach one to change.
    pg->Exec("BEGIN");
    EXPECT_EQ(
        reads("WITH u AS (UPDATE %1.qv_import_profiles SET settings = settings RETURNING 1) SELECT count(*) FROM u"),
        c.profiles)
        << c.user;
    pg->Exec("ROLLBACK");
    // The rest of the project's settings every station reads.
    EXPECT_TRUE(reads("SELECT count(*) FROM %1.qv_meta WHERE key = 'schema_version'")) << c.user;
  }
  // A station that does not use the password opens the project as before.
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(Station(project.address, "gver", "gver-pass").Get());
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 1);
  workspace->CloseProject();
}

// Work is put on the server only where the login's roles reach in the project's workflow: an operator hands its work
// on to the first stage another role works (verification), not past it, sets no priority above normal, and puts
// nothing into a project it has no part in; a task a station holds is sent on within the same reach (back always).
TEST_F(ServerInsideGuard, WorkIsPutOnlyWithinTheLoginsReachOfTheWorkflowAtAPriorityItMayGive) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  // Import, recognition, verification, the exceptions beside the workflow, validation, export.
  Admin().Exec(
      "INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 100, -1), ($1, 200, 0), ($1, 500, 3), "
      "($1, 800, 4)",
      {p});
  Admin().Exec("INSERT INTO qv_tasks (project_id, stage) VALUES ($1, 200), ($1, 400), ($1, 500)", {p});
  // A project whose schema the administrator keeps from operators.
  const CProject closed = UploadedProject();
  Admin().Exec(
      QStringLiteral("REVOKE USAGE ON SCHEMA qv_project_%1 FROM qv_operator").arg(closed.id).toUtf8().constData());
  const QString c = QString::number(closed.id);
  struct Case {
    const char* user;
    QString sql;
    bool allowed;
  };
  const auto create = [&](const QString& project, int stage, int priority, const QString& batches = "{}") {
    return QStringLiteral("SELECT qv_create_task(%1, %2, %3, '%4', 'new', -1)")
        .arg(project)
        .arg(stage)
        .arg(priority)
        .arg(batches);
  };
  // A batch the set-up station gave the highest priority: its work goes on with it.
  const QString urgent = QString::number(
      Admin()
          .Exec(QStringLiteral("UPDATE qv_project_%1.qv_batches SET priority = 4 WHERE name = 'Monday' RETURNING id")
                    .arg(project.id)
                    .toUtf8()
                    .constData())
          .Int(0, 0));
  // The login takes a task of the stage it works with a ticket of its own, and sends it to the stage.
  const auto send = [&](int from, int stage, int priority) {
    return QStringLiteral(
               "SELECT qv_send_task(t.task_id, k.ticket_id, %3, 'on', %4) FROM qv_acquire_ticket(-1, 0) k, "
               "qv_receive_task(k.ticket_id, %1, %2, '{}') t WHERE t.task_id IS NOT NULL")
        .arg(p)
        .arg(from)
        .arg(stage)
        .arg(priority);
  };
  const Case cases[] = {
      {"gop", create(p, 200, 0), true},
      {"gop", create(p, 400, 2), true},
      {"gop", create(p, 1000, 0), true},
      {"gop", create(p, 500, 0), false},
      {"gop", create(p, 800, 0), false},
      {"gop", create(p, 400, 4), false},
      {"gop", create(p, 400, 4, u'{' + urgent + u'}'), true},
      {"gop", create(c, 400, 0), false},
      {"gset", create(p, 800, 4), true},
      {"gset", create(c, 400, 0), true},
      {"gadm", create(p, 500, 4), true},
      {"gsen", create(p, 400, 0), false},
      {"gsen", create(p, 1000, 4), true},
      {"gop", send(200, 400, -1), true},
      {"gop", send(200, 100, -1), true},
      {"gop", send(200, 500, -1), false},
      {"gop", send(200, 400, 3), false},
      {"gver", send(400, 500, -1), true},
      {"gver", send(400, 200, 1), true},
      {"gver", send(400, 800, -1), false},
      {"gsen", send(500, 800, 4), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.user << ": " << k.sql.toStdString());
    std::unique_ptr<CPgConnection> pg = Direct(k.user, QString::fromLatin1(k.user) + "-pass");
    bool allowed = true;
    pg->Exec("BEGIN");
    try {
      allowed = pg->Exec(k.sql.toUtf8().constData()).Rows() == 1;
    } catch (const CPgFailure& failure) {
      allowed = false;
      EXPECT_EQ(failure.SqlState, QStringLiteral("42501")) << failure.Message.toStdString();
    }
    pg->Exec("ROLLBACK");
    EXPECT_EQ(allowed, k.allowed);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE project_id IN ($1, $2)", {p, c}), 3) << "nothing stayed";

  // The program's own path: an operator's station sends documents to verification, not past it, nor above normal
  // priority once their batch no longer carries a higher one.
  Admin().Exec(QStringLiteral("UPDATE qv_project_%1.qv_batches SET priority = 0").arg(project.id).toUtf8().constData());
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IServerConnection> station = Station(project.address, "gop", "gop-pass");
  workspace->OpenServerProject(station.Get());
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.Add(workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0));
  Qel::CPtr<IServerTaskManager> manager = station->GetTaskManager();
  try {
    manager->CreateTask(workspace.Get(), 500, documents, "past", nullptr, -1, 0, 0, -1);
    ADD_FAILURE() << "sent past verification";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_SERVER_NOT_PERMITTED"));
    // The server's reason as a person reads it: not the database library's lines about where it was raised.
    const QString text = e.GetMessageText().Q();
    EXPECT_FALSE(text.contains("ERROR:") || text.contains("CONTEXT") || text.contains("PL/pgSQL") ||
                 text.contains('\n'))
        << text.toStdString();
  }
  EXPECT_EQ(ErrorKeyOf([&] { manager->CreateTask(workspace.Get(), 400, documents, "urgent", nullptr, 4, 0, 0, -1); }),
            QStringLiteral("ERR_EN_SERVER_NOT_PERMITTED"));
  Qel::CPtr<IEnterpriseTask> task;
  EXPECT_EQ(
      ErrorKeyOf([&] { task = manager->CreateTask(workspace.Get(), 400, documents, "check", nullptr, 2, 0, 0, -1); }),
      QStringLiteral("no error"));
  ASSERT_TRUE(task);
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND stage = 400 AND priority = 2",
                  {QString::number(task->GetId())}),
            1);
  workspace->CloseProject();
}

// Every command on every table of batch content, by plain SQL as each working login: a row of a batch is written only
// while the caller's own live ticket holds a task over that batch or a lock on it; a live ticket alone, or one whose
// task covers another batch, writes nothing of it.
TEST_F(ServerInsideGuard, ContentIsWrittenOnlyUnderATaskOrALockOverItsBatch) {
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  const auto sql = [&](QString text) {
    return text.replace(QStringLiteral("$DOCS"), QStringLiteral("(SELECT id FROM $S.qv_documents WHERE batch_id = $X)"))
        .replace(QStringLiteral("$S"), schema)
        .replace(QStringLiteral("$X"), monday);
  };
  // Monday's document carries a row of every kind; Wednesday is another batch with a document of its own.
  for (const char* row :
       {"INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
        "SELECT id, 1, 'true', 0, 1, '' FROM $DOCS AS d",
        "INSERT INTO $S.qv_document_nodes (document_id, template_node_id, position) SELECT id, 1, 0 FROM $DOCS AS d",
        "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
        "target_instance_id, refs, position) SELECT id, 1, 'r', 1, 0, 't', 0, 0, '', 0 FROM $DOCS AS d",
        "INSERT INTO $S.qv_registration (document_id, name, value) SELECT id, 'Route', 'North' FROM $DOCS AS d",
        "INSERT INTO $S.qv_registration (batch_id, name, value) VALUES ($X, 'Depot', 'East')"})
    Admin().Exec(sql(QString::fromLatin1(row)).toUtf8().constData());
  const QString wednesday =
      Admin()
          .Exec(sql("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Wednesday', 0, 3) RETURNING id")
                    .toUtf8()
                    .constData())
          .Text(0, 0);
  Admin().Exec(sql("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($1, 0, 'W')").toUtf8().constData(),
               {wednesday});

  // table, command, statement over Monday's rows.
  const std::tuple<const char*, const char*, const char*> writes[] = {
      {"qv_batches", "UPDATE", "UPDATE $S.qv_batches SET name = 'Forged' WHERE id = $X"},
      {"qv_batches", "DELETE", "DELETE FROM $S.qv_batches WHERE id = $X"},
      {"qv_documents", "INSERT", "INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($X, 9, 'Forged')"},
      {"qv_documents", "UPDATE", "UPDATE $S.qv_documents SET name = 'Forged' WHERE batch_id = $X"},
      {"qv_documents", "DELETE", "DELETE FROM $S.qv_documents WHERE batch_id = $X"},
      {"qv_pages", "INSERT",
       "INSERT INTO $S.qv_pages (document_id, position, name, image_id, frame, width, height) "
       "SELECT g.document_id, 9, 'forged', g.image_id, 0, 1, 1 FROM $S.qv_pages g WHERE g.document_id IN $DOCS"},
      {"qv_pages", "UPDATE", "UPDATE $S.qv_pages SET name = 'forged' WHERE document_id IN $DOCS"},
      {"qv_pages", "DELETE", "DELETE FROM $S.qv_pages WHERE document_id IN $DOCS"},
      {"qv_images", "INSERT", "INSERT INTO $S.qv_images (format, source_name, data) VALUES ('png', 'forged', '\\x01')"},
      {"qv_images", "UPDATE",
       "UPDATE $S.qv_images SET data = '\\x01' WHERE id IN (SELECT image_id FROM $S.qv_pages WHERE document_id IN "
       "$DOCS)"},
      {"qv_images", "DELETE",
       "DELETE FROM $S.qv_images WHERE id IN (SELECT image_id FROM $S.qv_pages WHERE document_id IN $DOCS)"},
      {"qv_field_values", "INSERT",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
       "SELECT id, 2, 'forged', 0, 1, '' FROM $DOCS AS d"},
      {"qv_field_values", "UPDATE", "UPDATE $S.qv_field_values SET text = 'forged' WHERE document_id IN $DOCS"},
      {"qv_field_values", "DELETE", "DELETE FROM $S.qv_field_values WHERE document_id IN $DOCS"},
      {"qv_document_nodes", "INSERT",
       "INSERT INTO $S.qv_document_nodes (document_id, template_node_id, position) SELECT id, 2, 1 FROM $DOCS AS d"},
      {"qv_document_nodes", "UPDATE", "UPDATE $S.qv_document_nodes SET position = 5 WHERE document_id IN $DOCS"},
      {"qv_document_nodes", "DELETE", "DELETE FROM $S.qv_document_nodes WHERE document_id IN $DOCS"},
      {"qv_rule_errors", "INSERT",
       "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
       "target_instance_id, refs, position) SELECT id, 2, 'forged', 1, 0, 't', 0, 0, '', 1 FROM $DOCS AS d"},
      {"qv_rule_errors", "UPDATE", "UPDATE $S.qv_rule_errors SET text = 'forged' WHERE document_id IN $DOCS"},
      {"qv_rule_errors", "DELETE", "DELETE FROM $S.qv_rule_errors WHERE document_id IN $DOCS"},
      {"qv_registration", "INSERT", "INSERT INTO $S.qv_registration (batch_id, name, value) VALUES ($X, 'f', 'x')"},
      {"qv_registration", "UPDATE",
       "UPDATE $S.qv_registration SET value = 'forged' WHERE batch_id = $X OR document_id IN $DOCS"},
      {"qv_registration", "DELETE", "DELETE FROM $S.qv_registration WHERE batch_id = $X OR document_id IN $DOCS"},
  };
  const auto ticketOf = [&](const char* user) {
    return Admin()
        .Exec(
            "INSERT INTO qv_tickets (client_type, user_name, user_role, expires) "
            "VALUES (-1, $1, 0, now() + interval '1 hour') RETURNING id",
            {user})
        .Text(0, 0);
  };
  const auto taskOver = [&](const QString& batch, const QString& ticket) {
    Admin().Exec(
        "INSERT INTO qv_tasks (project_id, stage, batch_ids, ticket_id, taken_at) "
        "VALUES ($1, 400, ARRAY[$2::bigint], $3, now())",
        {p, batch, ticket});
  };
  const auto lockOn = [&](const QString& batch, const QString& ticket) {
    Admin().Exec("INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station) VALUES ($1, 'B', $2, $3, 'h')",
                 {p, batch, ticket});
  };
  struct CHolding {
    const char* what;
    std::function<void(const QString& ticket)> take;  // null: no ticket at all
    bool writes;
  };
  const CHolding holdings[] = {
      {"no ticket", nullptr, false},
      {"a live ticket and nothing else", [](const QString&) {}, false},
      {"a task over another batch", [&](const QString& ticket) { taskOver(wednesday, ticket); }, false},
      {"a task over the batch", [&](const QString& ticket) { taskOver(monday, ticket); }, true},
      {"a lock on the batch", [&](const QString& ticket) { lockOn(monday, ticket); }, true},
  };
  for (const char* user : {"gop", "gver", "gval", "gsen", "gset", "gadm"}) {
    std::unique_ptr<CPgConnection> pg = Direct(user, QString::fromLatin1(user) + "-pass");
    for (const CHolding& holding : holdings) {
      if (holding.take) holding.take(ticketOf(user));
      for (const auto& [table, command, text] : writes) {
        QString why;
        // Batches are deleted only by those who make them, whatever they hold.
        const bool batchMaker = QByteArray(user) == "gop" || QByteArray(user) == "gset" || QByteArray(user) == "gadm";
        const bool allowed =
            holding.writes && (batchMaker || QByteArray(table) != "qv_batches" || QByteArray(command) != "DELETE");
        // An image belongs to no batch until a page shows it: it is added under anything the caller holds.
        const bool newImage = QByteArray(table) == "qv_images" && QByteArray(command) == "INSERT";
        const bool expected =
            newImage ? holding.take && QByteArray(holding.what) != "a live ticket and nothing else" : allowed;
        EXPECT_EQ(ReachesARow(*pg, sql(QString::fromLatin1(text)), why), expected)
            << user << " holding " << holding.what << ": " << command << " on " << table << " (" << why.toStdString()
            << ")";
      }
      Admin().Exec("DELETE FROM qv_tasks WHERE project_id = $1", {p});
      Admin().Exec("DELETE FROM qv_tickets WHERE user_name = $1", {user});
    }
  }
  // Nothing of it stayed.
  EXPECT_EQ(Count(sql("SELECT count(*) FROM $S.qv_field_values WHERE text <> 'true'").toUtf8().constData()), 0);
  EXPECT_EQ(Count(sql("SELECT count(*) FROM $S.qv_documents WHERE name = 'Forged'").toUtf8().constData()), 0);
}

// A page's results in one call (qv_store_page_results): a value read, the counts and the document's marks, for the page
// of the batch's document, held under the ticket; a row only where the call stored them.
QString PageResults(const char* ticket, const char* batch) {
  return QStringLiteral(
             "SELECT 1 FROM (SELECT qv_store_page_results($P, '{}', '{}', '{}', %1, 'w', d.id, g.id, NULL, NULL, "
             "NULL, NULL, true, 0, 0, NULL, '{1}', '{0}', '{1}', '{0}', '{read}', '{0}', '{1}', '{\"\\\\x636363\"}', "
             "'{NULL}', '{NULL}', 4, 0, '{}', '{}', '{}', true, true) AS stamp FROM $S.qv_documents d "
             "JOIN $S.qv_pages g ON g.document_id = d.id WHERE d.batch_id = %2) x WHERE stamp IS NOT NULL")
      .arg(QLatin1String(ticket), QLatin1String(batch));
}

// A worker's login, by plain SQL: it takes only tasks of the automatic stages, writes only what recognition and
// export write and only under its own task over the batch, and sends its task on only to the next stage or the
// exceptions.
TEST_F(ServerInsideGuard, AWorkerTakesOnlyAutomaticStagesAndWritesOnlyUnderItsTask) {
  static const bool made = [] {
    std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
    adm->Exec("SELECT qv_create_user($1, $2, $3)",
              {"gwork", "qv_worker", adm->PasswordVerifier("gwork", "gwork-pass")});
    return true;
  }();
  (void)made;
  const CProject project = UploadedProject();
  const QString p = QString::number(project.id);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  Admin().Exec("DELETE FROM qv_queues WHERE project_id = $1", {p});
  Admin().Exec(
      "INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 400, 2), ($1, 800, 3), "
      "($1, 1000, 4)",
      {p});
  // Another batch with a document of its own, in no task of the worker.
  const QString other =
      Admin()
          .Exec(
              QStringLiteral("INSERT INTO %1.qv_batches (name, is_test, position) VALUES ('Other', 0, 3) RETURNING id")
                  .arg(schema)
                  .toUtf8()
                  .constData())
          .Text(0, 0);
  Admin().Exec(QStringLiteral("INSERT INTO %1.qv_documents (batch_id, position, name) VALUES ($1, 0, 'O')")
                   .arg(schema)
                   .toUtf8()
                   .constData(),
               {other});
  // And a page, of Monday's image.
  Admin().Exec(QStringLiteral("INSERT INTO %1.qv_pages (document_id, position, name, image_id, frame, width, height) "
                              "SELECT d.id, 0, 'o1', g.image_id, 0, g.width, g.height FROM %1.qv_documents d, "
                              "%1.qv_pages g WHERE d.batch_id = $1 AND g.document_id = $2")
                   .arg(schema)
                   .toUtf8()
                   .constData(),
               {other, document});
  const auto taskAt = [&](int stage, const QString& batch) {
    const QString task =
        Admin()
            .Exec(
                "INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, $2, ARRAY[$3::bigint]) "
                "RETURNING id",
                {p, QString::number(stage), batch})
            .Text(0, 0);
    // As the server's own functions put documents in a task, round the rule that keeps logins from it.
    Admin().Exec("BEGIN");
    Admin().Exec("SET LOCAL session_replication_role = replica");
    Admin().Exec(QStringLiteral("UPDATE %1.qv_documents SET stage = $1, task_id = $2 WHERE batch_id = $3")
                     .arg(schema)
                     .toUtf8()
                     .constData(),
                 {QString::number(stage), task, batch});
    Admin().Exec("COMMIT");
    return task;
  };
  const QString verification = taskAt(400, other);

  std::unique_ptr<CPgConnection> worker = Direct("gwork", "gwork-pass");
  const QString ticket = worker->Exec("SELECT ticket_id FROM qv_acquire_ticket(7, 0)").Text(0, 0);
  EXPECT_EQ(Count("SELECT client_type FROM qv_tickets WHERE id = $1", {ticket}), 7);
  // A verification task is neither handed out nor taken by name.
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, p}).Text(0, 0), u"");
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, p}).Text(0, 0), u"");
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_take_task($1, $2, $3)", {ticket, p, verification}).Text(0, 0), u"");
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL"), 0);
  // A recognition task over Monday is.
  const QString recognition = taskAt(200, monday);
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, p}).Text(0, 0), recognition);

  const auto s = [&](const QString& text) {
    return QString(text)
        .replace(QStringLiteral("$P"), p)
        .replace(QStringLiteral("$S"), schema)
        .replace(QStringLiteral("$X"), monday)
        .replace(QStringLiteral("$O"), other)
        .replace(QStringLiteral("$K"), ticket)
        .replace(QStringLiteral("$T"), recognition)
        .replace(QStringLiteral("$V"), verification);
  };
  struct Case {
    const char* what;
    QString sql;
    bool allowed;
  };
  const Case cases[] = {
      // What recognition and export write, in its task's batch.
      {"a field value of its task's document",
       s("INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
         "SELECT id, 1, 'read', 0, 1, '' FROM $S.qv_documents WHERE batch_id = $X"),
       true},
      {"a node of its task's document",
       s("INSERT INTO $S.qv_document_nodes (document_id, template_node_id, position) "
         "SELECT id, 1, 0 FROM $S.qv_documents WHERE batch_id = $X"),
       true},
      {"a rule error of its task's document",
       s("INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
         "target_instance_id, refs, position) SELECT id, 1, 'r', 1, 0, 't', 0, 0, '', 0 FROM $S.qv_documents "
         "WHERE batch_id = $X"),
       true},
      {"its task's document marked recognised", s("UPDATE $S.qv_documents SET is_recognized = 1 WHERE batch_id = $X"),
       true},
      {"its task's document marked exported", s("UPDATE $S.qv_documents SET is_exported = 1 WHERE batch_id = $X"),
       true},
      // A page's results in one call, which writes as its caller (the stamp is null where the page is not the
      // document's, and nothing is written).
      {"its task's page's results in one call", s(PageResults("$K", "$X")), true},
      {"its task's page's results without a hold", s(PageResults("NULL", "$X")), true},
      {"its task's page's results named under another document",
       s(PageResults("$K", "$X")
             .replace(QStringLiteral("d.id, g.id"),
                      QStringLiteral("(SELECT id FROM $S.qv_documents WHERE batch_id = $O), g.id"))),
       false},
      {"another batch's page's results in one call", s(PageResults("$K", "$O")), false},
      {"another batch's page's results without a hold", s(PageResults("NULL", "$O")), false},
      {"another batch's page's results held under a forged ticket", s(PageResults("-5", "$O")), false},
      // The same outside its task.
      {"a field value of another batch's document",
       s("INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
         "SELECT id, 1, 'forged', 0, 1, '' FROM $S.qv_documents WHERE batch_id = $O"),
       false},
      {"another batch's document marked exported", s("UPDATE $S.qv_documents SET is_exported = 1 WHERE batch_id = $O"),
       false},
      // What no automatic stage writes, even in its task's batch.
      {"its task's document marked verified", s("UPDATE $S.qv_documents SET is_verified = 1 WHERE batch_id = $X"),
       false},
      {"its task's document's stage", s("UPDATE $S.qv_documents SET stage = 800 WHERE batch_id = $X"), false},
      {"a priority", s("UPDATE $S.qv_documents SET priority = 5 WHERE batch_id = $X"), false},
      {"a new document", s("INSERT INTO $S.qv_documents (batch_id, position, name) VALUES ($X, 9, 'Forged')"), false},
      {"a document removed", s("DELETE FROM $S.qv_documents WHERE batch_id = $X"), false},
      {"its batch renamed", s("UPDATE $S.qv_batches SET name = 'Forged' WHERE id = $X"), false},
      {"a new batch", s("INSERT INTO $S.qv_batches (name, is_test, position) VALUES ('Forged', 0, 9)"), false},
      {"a page's image", s("UPDATE $S.qv_images SET data = '\\x01'"), false},
      {"a new image", s("INSERT INTO $S.qv_images (format, source_name, data) VALUES ('png', 'forged', '\\x01')"),
       false},
      {"a definition renamed", s("UPDATE $S.qv_named SET name = 'Renamed' WHERE list = 0"), false},
      {"the project's metadata", s("UPDATE $S.qv_meta SET value = 'Renamed' WHERE key = 'name'"), false},
      {"a server setting", s("UPDATE qv_settings SET value = 1 WHERE name = 'ticket_seconds'"), false},
      {"a queue", s("INSERT INTO qv_queues (project_id, stage, position) VALUES ($P, 300, 9)"), false},
      {"a task of its own making", s("SELECT qv_create_task($P, 800, 0, ARRAY[$X::bigint], '', -1)"), false},
      {"a definition locked", s("SELECT qv_lock_object($K, $P, 'T', 1, 'w')"), false},
      {"another batch held for writing", s("SELECT qv_hold_for_write($K, $P, '{B}', ARRAY[$O::bigint], 'w')"), false},
      {"its task sent on to verification", s("SELECT qv_send_task_with_documents($T, $K, 400, 'skip', -1)"), false},
      {"its task sent to the exceptions above its priority",
       s("SELECT qv_send_task_with_documents($T, $K, 1000, 'why', 9)"), false},
      {"its task moved without its documents", s("SELECT qv_send_task($T, $K, 800, '', -1)"), false},
      {"its task completed without its documents", s("SELECT qv_complete_task($T, $K)"), false},
      {"its task postponed", s("SELECT qv_postpone_task($T, $K, 60, 'later')"), false},
      {"its task ended with nothing done", s("SELECT qv_end_task($T, $K)"), false},
      {"documents sent on without a task",
       s("SELECT qv_mark_documents($P, 800, 0, ARRAY(SELECT id FROM $S.qv_documents WHERE batch_id = $X), "
         "ARRAY(SELECT batch_id FROM $S.qv_documents WHERE batch_id = $X))"),
       false},
      {"a user made", s("SELECT qv_create_user('gforged', 'qv_administrator', 'x')"), false},
  };
  for (const Case& c : cases) {
    QString why;
    EXPECT_EQ(ReachesARow(*worker, c.sql, why), c.allowed) << c.what << " (" << why.toStdString() << ")";
  }
  // What it may read for its work, and not the project's secrets.
  EXPECT_GT(worker->Exec(s("SELECT count(*) FROM $S.qv_named").toUtf8().constData()).Int(0, 0), 0);
  EXPECT_EQ(worker->Exec(s("SELECT count(*) FROM $S.qv_meta WHERE key = 'password'").toUtf8().constData()).Int(0, 0),
            0);

  // Its task goes on: to the exceptions with the reason, or, completed with its documents, to the next stage of the
  // workflow, whoever works that.
  worker->Exec("SELECT qv_send_task_with_documents($1, $2, 1000, 'the page is unreadable', -1)", {recognition, ticket});
  EXPECT_EQ(Admin().Exec("SELECT stage || ' ' || comment FROM qv_tasks WHERE id = $1", {recognition}).Text(0, 0),
            u"1000 the page is unreadable");
  const QString recognised = taskAt(200, monday);
  ASSERT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, 200, '{}')", {ticket, p}).Text(0, 0), recognised);
  worker->Exec("SELECT qv_complete_task_with_documents($1, $2)", {recognised, ticket});
  EXPECT_EQ(Admin().Exec("SELECT stage FROM qv_tasks WHERE id = $1", {recognised}).Int(0, 0), 400);
  EXPECT_EQ(Count(s("SELECT count(*) FROM $S.qv_documents WHERE batch_id = $X AND stage = 400 AND task_id = $1")
                      .toUtf8()
                      .constData(),
                  {recognised}),
            1);
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, p}).Text(0, 0), u"");
  Admin().Exec("UPDATE qv_tasks SET finished_at = now() WHERE id = $1", {recognised});
  const QString second = taskAt(800, monday);
  // An export task it takes and completes, after the last stage, is finished.
  ASSERT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, p}).Text(0, 0), second);
  QString why;
  EXPECT_TRUE(ReachesARow(*worker, s("UPDATE $S.qv_documents SET is_exported = 1 WHERE batch_id = $X"), why))
      << why.toStdString();
  worker->Exec("SELECT qv_complete_task_with_documents($1, $2)", {second, ticket});
  EXPECT_EQ(Count("SELECT count(*) FROM qv_tasks WHERE id = $1 AND finished_at IS NOT NULL", {second}), 1);
}

// The machine a ticket names is a label its login supplies: the server keeps it without control, zero-width or
// direction characters and bounded, and so does the program before it shows one.
TEST(ServerMachineLabel, AMachinesNameIsKeptWithoutControlOrLayoutCharactersAndBounded) {
  struct Case {
    QString given, kept;
  };
  const Case cases[] = {
      {QStringLiteral("proc-2"), QStringLiteral("proc-2")},
      {QStringLiteral("proc-2\n\tx"), QStringLiteral("proc-2x")},
      {QStringLiteral(" \u200bhost\u0007 "), QStringLiteral("host")},
      {QStringLiteral("ab\u202ecd\u2066e"), QStringLiteral("abcde")},
      {QStringLiteral("\u00e9t\u00e9-\U0001f600"), QStringLiteral("\u00e9t\u00e9-\U0001f600")},
      {QString(100, u'x'), QString(64, u'x')},
      {QStringLiteral("\U0001f600").repeated(70), QStringLiteral("\U0001f600").repeated(64)},
      {QStringLiteral("\r\n"), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(Server::MachineLabel(c.given), c.kept) << c.given.toStdString();
  EXPECT_FALSE(Server::MachineLabel().isEmpty()) << "this machine has a name";
}

// A ticket records the machine its client names, and a stage's task list names each task's holder by login and
// machine: only through that list, of the tasks of a project the login works in (which it reads anyway), never by
// reading the machines themselves, whatever the role.
TEST_F(ServerInsideGuard, AHoldersMachineIsReadOnlyThroughTheTaskListsOfTheLoginsOwnProjects) {
  static const bool made = [] {
    std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
    adm->Exec("SELECT qv_create_user($1, $2, $3)",
              {"ghold", "qv_worker", adm->PasswordVerifier("ghold", "ghold-pass")});
    Admin().ExecScript("CREATE ROLE gnobody LOGIN PASSWORD 'gnobody-pass';");
    return true;
  }();
  (void)made;
  const CProject project = UploadedProject();
  const CProject closed = UploadedProject();
  const QString p = QString::number(project.id), c = QString::number(closed.id);
  AddTasks(project.id, 2);
  AddTasks(closed.id, 1);
  Admin().Exec(
      QStringLiteral("REVOKE USAGE ON SCHEMA qv_project_%1 FROM qv_operator").arg(closed.id).toUtf8().constData());

  // The machines the clients name, as the server keeps them.
  struct Label {
    const char* user;
    QString given, kept;
  };
  const Label labels[] = {{"gver", QStringLiteral("proc-2\n"), QStringLiteral("proc-2")},
                          {"gop", QStringLiteral("ab\u202ecd\u200b\u0007"), QStringLiteral("abcd")},
                          {"gsen", QString(300, u'm'), QString(64, u'm')},
                          {"gset", QStringLiteral("\t"), QString()}};
  for (const Label& l : labels) {
    std::unique_ptr<CPgConnection> pg = Direct(l.user, QString::fromLatin1(l.user) + "-pass");
    const QString ticket = pg->Exec("SELECT ticket_id FROM qv_acquire_ticket($1, 0, $2)",
                                    {QString::number(ClientTypeOf(QString::fromLatin1(l.user))), l.given})
                               .Text(0, 0);
    ASSERT_FALSE(ticket.isEmpty()) << l.user;
    EXPECT_EQ(Admin()
                  .Exec("SELECT coalesce((SELECT machine FROM qv_ticket_machines WHERE ticket_id = $1), '')", {ticket})
                  .Text(0, 0),
              l.kept)
        << l.user;
    // The first verifier's ticket holds a task of each project.
    if (QString::fromLatin1(l.user) == u"gver") {
      EXPECT_FALSE(
          pg->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, p}).Text(0, 0).isEmpty());
      EXPECT_FALSE(
          pg->Exec("SELECT task_id FROM qv_receive_task($1, $2, 400, '{}')", {ticket, c}).Text(0, 0).isEmpty());
    }
  }

  struct Reader {
    const char* user;
    bool ownProject;     // lists the project's tasks with their holder
    bool closedProject;  // lists those of the project its role is kept out of
  };
  const Reader readers[] = {{"gop", true, false},  {"gver", true, true},     {"gval", true, true},
                            {"gsen", true, true},  {"gset", true, true},     {"gadm", true, true},
                            {"ghold", true, true}, {"gnobody", false, false}};
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.user);
    std::unique_ptr<CPgConnection> pg = Direct(r.user, QString::fromLatin1(r.user) + "-pass");
    const auto list = [&](const QString& id) {
      try {
        auto rows = pg->Exec("SELECT holder || '@' || holder_machine FROM qv_stage_tasks($1, 400, 10)", {id});
        QStringList texts;
        for (int i = 0; i < rows.Rows(); ++i) texts << rows.Text(i, 0);
        return texts.join(u", ");
      } catch (const CPgFailure& failure) {
        return failure.SqlState;
      }
    };
    EXPECT_EQ(list(p), r.ownProject ? QStringLiteral("@, gver@proc-2") : QStringLiteral("42501"));
    EXPECT_EQ(list(c), r.closedProject ? QStringLiteral("gver@proc-2")
                       : r.ownProject  ? QString()
                                       : QStringLiteral("42501"));
    // The machines themselves no login reads, nor changes.
    for (const char* statement :
         {"SELECT count(*) FROM qv_ticket_machines", "UPDATE qv_ticket_machines SET machine = 'elsewhere'",
          "DELETE FROM qv_ticket_machines"}) {
      pg->Exec("BEGIN");
      QString state = QStringLiteral("allowed");
      try {
        pg->Exec(statement);
      } catch (const CPgFailure& failure) {
        state = failure.SqlState;
      }
      pg->Exec("ROLLBACK");
      EXPECT_EQ(state, QStringLiteral("42501")) << statement;
    }
  }
  EXPECT_EQ(Count("SELECT count(*) FROM qv_ticket_machines WHERE machine = 'proc-2'"), 1);
}

}  // namespace

}  // namespace QV_FILE_NS
