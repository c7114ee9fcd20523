// The server as the guard: what each role may write, through plain SQL with its own login; tickets and tasks
// only through the server's functions; a take or a completion whose answer is lost on the way; batches and
// documents one station holds for writing, locked for the others through the server. Against the real server of
// ServerCluster's run.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "server/ServerProjectStore.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <utility>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace FormsController {
void RegisterEngineClasses();
}

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using Server::CPgConnection;
using Server::CPgFailure;
using Server::CPgLogin;
using Server::TPgConnectResult;

namespace {

bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

int Port() { return qEnvironmentVariableIntValue("PGPORT"); }

QString Server(int port = 0) { return QStringLiteral("postgresql://localhost:%1/qvserver").arg(port ? port : Port()); }

CPgLogin LoginOf(const QString& user, const QString& password, int port = 0) {
  return CPgLogin{QStringLiteral("localhost"), port ? port : Port(), QStringLiteral("qvserver"), user, password};
}

// A plain connection as that user, going round the program.
std::unique_ptr<CPgConnection> Direct(const QString& user, const QString& password) {
  auto pg = std::make_unique<CPgConnection>();
  QString message;
  if (pg->Connect(LoginOf(user, password), message) != TPgConnectResult::Connected)
    throw std::runtime_error(message.toStdString());
  return pg;
}

// The client type the station of each of these logins' roles connects as.
int ClientTypeOf(const QString& user) {
  if (user.startsWith(u"gver")) return 2;
  if (user.startsWith(u"gset")) return 5;
  if (user.startsWith(u"gsen")) return 3;
  return -1;
}

Qel::CPtr<IServerConnection> Station(const QString& address, const char* user, const char* password) {
  const int clientType = ClientTypeOf(QString::fromLatin1(user));
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName(user);
  connection->SetPassword(password);
  connection->SetClientType(clientType);
  return connection;
}

template <class F>
QString ErrorKeyOf(F&& f) {
  try {
    f();
  } catch (const Qel::CError& e) {
    return e.Key().Q();
  }
  return QStringLiteral("no error");
}

// Whether the statement reached a row, in a transaction undone at once; why not, when it did not.
bool ReachesARow(CPgConnection& pg, const QString& statement, QString& why) {
  pg.Exec("BEGIN");
  // A deleted batch's documents would stop its delete at once; references are checked at a commit that never comes.
  pg.Exec("SET CONSTRAINTS ALL DEFERRED");
  bool reached = false;
  try {
    reached = pg.Exec(statement.toUtf8().constData()).AffectedRows() > 0;
    why = QStringLiteral("no row reached");
  } catch (const CPgFailure& failure) {
    why = failure.SqlState + u' ' + failure.Message;
  }
  pg.Exec("ROLLBACK");
  return reached;
}

class ServerInsideGuard : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    static bool users = [] {
      // The administrator is made by the server's owner; every other user by the administrator, through the
      // server's function, with a verifier made on this side.
      Admin().ExecScript("CREATE ROLE gadm LOGIN PASSWORD 'gadm-pass' IN ROLE qv_administrator;");
      std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
      for (const auto& [user, role] : {std::pair{"gop", "qv_operator"}, std::pair{"gver", "qv_verifier"},
                                       std::pair{"gset", "qv_setup"}, std::pair{"gop2", "qv_operator"},
                                       std::pair{"gsen", "qv_senior_corrector"}, std::pair{"gval", "qv_validator"}})
        adm->Exec("SELECT qv_create_user($1, $2, $3)",
                  {user, role, adm->PasswordVerifier(user, QString::fromLatin1(user) + "-pass")});
      return true;
    }();
    (void)users;
  }
  void TearDown() override {
    if (!Inside()) return;
    Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    Admin().Exec("DELETE FROM qv_settings WHERE name LIKE 'max_tickets_%'");
    Admin().Exec("DELETE FROM qv_tickets");
    // A login ended for holding up the others is let in again for the next test.
    Admin().Exec("SELECT qv_let_in(user_name) FROM qv_kept_out");
  }

  // A project uploaded by the set-up user: a batch with a document, a definition, queues 400 and 1000.
  struct CProject {
    QString name;
    QString address;
    qint64 id = 0;
  };
  CProject UploadedProject() {
    static int counter = 0;
    CProject project;
    project.name = QStringLiteral("Guarded %1").arg(++counter);
    const QString folder = QvTest::NewTempDir();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(folder, "Guarded", 0);
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = QDir(folder).filePath("page.png");
    EXPECT_TRUE(image.save(file));
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(file);
    local->GetBatches()->AddNew("Monday")->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    local->GetDocumentDefinitions()->AddNew("Claim form");
    project.address = local->UploadToServer(Station(Server(), "gset", "gset-pass").Get(), project.name).Q();
    local->CloseProject();
    project.id = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {project.name}).Int(0, 0);
    Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 400, 1), ($1, 1000, 2)",
                 {QString::number(project.id)});
    return project;
  }
  static void AddTasks(qint64 project, int count) {
    Admin().Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT $1, 400, '{}' FROM generate_series(1, $2)",
                 {QString::number(project), QString::number(count)});
  }
  static qint64 Count(const char* sql, const QStringList& params = {}) { return Admin().Exec(sql, params).Int(0, 0); }
  // The keys of the uploaded project's batch Monday and of its document.
  static std::pair<QString, QString> MondayAndItsDocument(const CProject& project) {
    const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
    const QString monday =
        Admin()
            .Exec(QStringLiteral("SELECT id FROM %1.qv_batches WHERE name = 'Monday'").arg(schema).toUtf8().constData())
            .Text(0, 0);
    const QString document =
        Admin()
            .Exec(QStringLiteral("SELECT id FROM %1.qv_documents WHERE batch_id = $1").arg(schema).toUtf8().constData(),
                  {monday})
            .Text(0, 0);
    return {monday, document};
  }
};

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
      {"rename the project",
       s("UPDATE qv_projects SET name = name || ' renamed' WHERE id = $P"),
       {false, false, true, true}},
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
      {"add a queue",
       s("INSERT INTO qv_queues (project_id, stage, position) VALUES ($P, 777, 9)"),
       {false, false, true, true}},
      {"change the server's settings",
       s("UPDATE qv_settings SET value = 5 WHERE name = 'ticket_seconds'"),
       {false, false, false, true}},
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

// ---- Attacks on the server as a whole, each by a login through plain SQL, and the program's own path after it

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

QString SqlStateOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CPgFailure& failure) {
    return failure.SqlState;
  }
  return QStringLiteral("no error");
}

}  // namespace

// The set-up user's way to the administrator: a temporary domain over a temporary function, checked as the project's
// owner while the server adds a column. Nothing of it can be made, and nothing it could have left runs later.
TEST_F(ServerInsideGuard, ATemporaryObjectCannotRunInsideTheServersOwnChangeOfAProject) {
  const CProject project = UploadedProject();
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  EXPECT_EQ(SqlStateOf([&] {
              setup->Exec(
                  "CREATE FUNCTION pg_temp.f(integer) RETURNS boolean LANGUAGE plpgsql AS "
                  "'BEGIN EXECUTE ''CREATE ROLE intruder LOGIN SUPERUSER''; RETURN true; END'");
            }),
            QStringLiteral("42501"));
  EXPECT_EQ(SqlStateOf([&] { setup->Exec("CREATE DOMAIN pg_temp.d AS integer CHECK (pg_temp.f(VALUE))"); }),
            QStringLiteral("42501"));
  EXPECT_EQ(SqlStateOf([&] { setup->Exec("CREATE TEMP TABLE t (a integer)"); }), QStringLiteral("42501"));
  // No schema at all takes anything from a login.
  EXPECT_EQ(Count("SELECT count(*) FROM pg_namespace n, pg_roles r WHERE n.nspname NOT LIKE 'pg\\_%' "
                  "AND r.rolcanlogin AND NOT r.rolsuper AND (has_schema_privilege(r.oid, n.oid, 'CREATE') "
                  "OR has_database_privilege(r.oid, current_database(), 'CREATE') "
                  "OR has_database_privilege(r.oid, current_database(), 'TEMPORARY'))"),
            0);
  EXPECT_EQ(Count("SELECT count(*) FROM pg_largeobject_metadata"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM pg_roles WHERE rolname = 'intruder'"), 0);
  // The program's own path still works: the project opens for a station.
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(Station(project.address, "gop", "gop-pass").Get());
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 1);
  workspace->CloseProject();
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

  // Putting work on the server and receiving, while a set-up user holds the queues.
  std::unique_ptr<CPgConnection> queuesLock = hostile("gset", QStringLiteral("LOCK TABLE public.qv_queues"));
  Qel::CPtr<IEnterpriseTask> received;
  EXPECT_EQ(ErrorKeyOf([&] { received = station->GetTaskManager()->ReceiveTask(workspace.Get(), -1, 0); }),
            QStringLiteral("no error"));
  EXPECT_TRUE(ended(*queuesLock));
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

// The server holds every statement the engine's steps make or change a project's tables with (and the rows a step
// moves into a table it makes again), in the engine's order, and runs them itself: a project it makes has every one,
// and no login names one to it.
TEST_F(ServerInsideGuard, TheServerHoldsEveryChangeOfAProjectsTablesInTheEnginesOrder) {
  const std::vector<std::pair<int, QString>> engine = Server::ProjectTableStatements();
  Server::CPgResult held = Admin().Exec("SELECT step, statement FROM qv_project_statements ORDER BY step, position");
  QStringList missing;
  for (size_t i = 0; i < engine.size(); ++i) {
    if (int(i) < held.Rows() && held.Int(int(i), 0) == engine[i].first && held.Text(int(i), 1) == engine[i].second)
      continue;
    missing << QStringLiteral("(%1, %2, '%3')")
                   .arg(engine[i].first)
                   .arg(i + 1)
                   .arg(QString(engine[i].second).replace(u'\'', QStringLiteral("''")));
  }
  EXPECT_EQ(size_t(held.Rows()), engine.size());
  EXPECT_TRUE(missing.isEmpty()) << "the server's schema lacks, by step and position:\n"
                                 << missing.join(QStringLiteral(",\n")).toStdString();
  EXPECT_TRUE(std::any_of(engine.begin(), engine.end(), [](const auto& s) { return s.second.startsWith(u"INSERT"); }))
      << "no step moves rows";

  // A project the server makes has its tables whole at once; no statement is a login's to name afterwards.
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  setup->Exec("BEGIN");
  const QString project = setup->Exec("SELECT qv_create_project('Made by the server')").Text(0, 0);
  EXPECT_EQ(setup->Exec("SELECT qv_project_version($1)", {project}).Int(0, 0), CSqliteProjectStore::SchemaVersion);
  EXPECT_EQ(setup
                ->Exec("SELECT count(*) FROM pg_tables WHERE schemaname = $1 AND tableowner = 'qv_project_owner'",
                       {QStringLiteral("qv_project_") + project})
                .Int(0, 0),
            ProjectTableNames().size());
  for (const auto& [step, statement] : {engine.front(), engine.back()}) {
    setup->Exec("SAVEPOINT s");
    EXPECT_EQ(SqlStateOf([&] {
                setup->Exec("SELECT qv_change_project_tables($1, md5($2))", {project, statement});
              }),
              QStringLiteral("42501"))
        << statement.toStdString();
    setup->Exec("ROLLBACK TO SAVEPOINT s");
  }
  setup->Exec("ROLLBACK");
  EXPECT_EQ(Count("SELECT count(*) FROM pg_proc WHERE proname IN ('qv_project_ddl', 'qv_statement_makes_relation')"),
            0);
}

// The set-up roles' rights over a project's tables and sequences: a project the server makes leaves no table or
// sequence a set-up role cannot fill, and neither does one an older server half made (its tables given their rights one
// by one, its schema without default rights) once the server's upgrade took it through the later statements.
TEST_F(ServerInsideGuard, TheSetUpRolesCanFillEveryTableAndSequenceOfAProjectTheServerMadeOrUpgraded) {
  // Each right of a set-up role over the schema, its tables and its sequences that the role lacks.
  const char* const missing =
      "SELECT coalesce(string_agg(what, ', ' ORDER BY what), '') FROM ("
      "  SELECT c.relname || ' ' || r.role || ' ' || p.privilege AS what FROM pg_class c"
      "  JOIN (VALUES ('r', 'SELECT'), ('r', 'INSERT'), ('r', 'UPDATE'), ('r', 'DELETE'), ('S', 'USAGE'),"
      "               ('S', 'UPDATE')) AS p(kind, privilege) ON p.kind = c.relkind"
      "  CROSS JOIN (VALUES ('qv_setup'), ('qv_administrator')) AS r(role)"
      "  WHERE c.relnamespace = $1::regnamespace"
      "    AND NOT CASE c.relkind WHEN 'S' THEN has_sequence_privilege(r.role, c.oid, p.privilege)"
      "                           ELSE has_table_privilege(r.role, c.oid, p.privilege) END"
      "  UNION ALL SELECT 'schema ' || r.role FROM (VALUES ('qv_setup'), ('qv_administrator')) AS r(role)"
      "  WHERE NOT has_schema_privilege(r.role, $1::regnamespace::oid, 'USAGE')) m";
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  const QString project = setup->Exec("SELECT qv_create_project('Made by the server, its rights')").Text(0, 0);
  const QString schema = QStringLiteral("qv_project_") + project;
  EXPECT_EQ(setup->Exec(missing, {schema}).Text(0, 0).toStdString(), "");
  EXPECT_GT(Count("SELECT count(*) FROM pg_class WHERE relnamespace = $1::regnamespace AND relkind = 'S'", {schema}),
            0);

  // Half made by an older server: the tables of its first half, their rights one by one, no default rights.
  const QString half = Admin().Exec("INSERT INTO qv_projects (name) VALUES ('Half made') RETURNING id").Text(0, 0);
  const QString halfSchema = QStringLiteral("qv_project_") + half;
  const int middle = Count(
      "SELECT position FROM qv_project_statements ORDER BY step, position OFFSET "
      "(SELECT count(*) / 2 FROM qv_project_statements) LIMIT 1");
  Admin().Exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION qv_project_owner").arg(halfSchema).toUtf8().constData());
  Server::CPgResult firstHalf =
      Admin().Exec("SELECT statement FROM qv_project_statements WHERE position < $1 ORDER BY step, position",
                   {QString::number(middle)});
  QByteArray script = QStringLiteral("SET ROLE qv_project_owner; SET search_path = %1;").arg(halfSchema).toUtf8();
  for (int i = 0; i < firstHalf.Rows(); ++i) script += firstHalf.Text(i, 0).toUtf8() + ';';
  script += QStringLiteral(
                "GRANT ALL ON ALL TABLES IN SCHEMA %1 TO qv_setup, qv_administrator; RESET ROLE; "
                "RESET search_path;")
                .arg(halfSchema)
                .toUtf8();
  Admin().ExecScript(script);
  Admin().Exec(
      "INSERT INTO qv_project_tables (project_id, step, position) "
      "SELECT $1, step, position FROM qv_project_statements WHERE position = $2",
      {half, QString::number(middle)});
  EXPECT_EQ(Count("SELECT count(*) FROM pg_default_acl WHERE defaclnamespace = $1::regnamespace", {halfSchema}), 0);
  EXPECT_LT(Count("SELECT qv_project_version($1)", {half}), CSqliteProjectStore::SchemaVersion);
  Server::CPgResult upgraded = Admin().Exec("SELECT * FROM qv_upgrade_projects()");
  ASSERT_EQ(upgraded.Rows(), 1);
  EXPECT_TRUE(upgraded.Text(0, 0).contains(u"Half made")) << upgraded.Text(0, 0).toStdString();
  EXPECT_EQ(Count("SELECT qv_project_version($1)", {half}), CSqliteProjectStore::SchemaVersion);
  EXPECT_EQ(setup->Exec(missing, {halfSchema}).Text(0, 0).toStdString(), "");
  for (const QString& made : {schema, halfSchema})
    Admin().Exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(made).toUtf8().constData());
  Admin().Exec("DELETE FROM qv_projects WHERE id IN ($1, $2)", {project, half});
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
  EXPECT_EQ(ErrorKeyOf([&] { manager->ReceiveTask(nullptr, 400, 0); }), QStringLiteral("ERR_EN_SERVER_OFFLINE"));
  ASSERT_TRUE(relay.Dropped());
  EXPECT_EQ(Count(taskHeld.toUtf8().constData(), {QString::number(project.id)}), 2) << "the take committed";
  // Asked again, the station gets the task its ticket took, not a third one, and not the one it already has.
  Qel::CPtr<IEnterpriseTask> second = manager->ReceiveTask(nullptr, 400, 0);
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
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 400, 2), ($1, 800, 3), "
               "($1, 1000, 4)",
               {p});
  // Another batch with a document of its own, in no task of the worker.
  const QString other =
      Admin()
          .Exec(QStringLiteral("INSERT INTO %1.qv_batches (name, is_test, position) VALUES ('Other', 0, 3) RETURNING id")
                    .arg(schema)
                    .toUtf8()
                    .constData())
          .Text(0, 0);
  Admin().Exec(QStringLiteral("INSERT INTO %1.qv_documents (batch_id, position, name) VALUES ($1, 0, 'O')")
                   .arg(schema)
                   .toUtf8()
                   .constData(),
               {other});
  const auto taskAt = [&](int stage, const QString& batch) {
    const QString task = Admin()
                             .Exec("INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, $2, ARRAY[$3::bigint]) "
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
  EXPECT_EQ(worker->Exec("SELECT task_id FROM qv_receive_task($1, $2, -1, '{}')", {ticket, p}).Text(0, 0),
            recognition);

  const auto s = [&](const char* text) {
    return QString::fromLatin1(text)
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
      // The same outside its task.
      {"a field value of another batch's document",
       s("INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
         "SELECT id, 1, 'forged', 0, 1, '' FROM $S.qv_documents WHERE batch_id = $O"),
       false},
      {"another batch's document marked exported",
       s("UPDATE $S.qv_documents SET is_exported = 1 WHERE batch_id = $O"), false},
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
  EXPECT_EQ(worker->Exec(s("SELECT count(*) FROM $S.qv_meta WHERE key = 'password'").toUtf8().constData()).Int(0, 0), 0);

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

// ---- Each kind of attack on the server, by plain SQL as the attacking login, and the station's own path after it

namespace {

// A statement over a project's schema, by its name ($S), and the project's key ($P).
std::string InProject(const char* sql, const QString& schema, qint64 project) {
  return QString::fromLatin1(sql)
      .replace(QStringLiteral("$S"), schema)
      .replace(QStringLiteral("$P"), QString::number(project))
      .toStdString();
}

}  // namespace

// No login changes a project's tables, whatever it writes: a set-up user who sets the project's stored version back and
// names the last step's statements again, or who runs the server's own runner of statements, changes nothing; the
// administrator's login runs neither that nor the server's upgrade, nor writes the server's record of the tables. A
// station then opens the project as before, its field values all there.
TEST_F(ServerInsideGuard, NoLoginChangesAProjectsTablesWhateverItWrites) {
  const CProject project = UploadedProject();
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto [monday, document] = MondayAndItsDocument(project);
  Admin().Exec(InProject("INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
                         "VALUES ($1, 1, 'kept', 0, 1, '\\x00')",
                         schema, project.id)
                   .c_str(),
               {document});
  const auto tableOf = [&] {
    return Count(InProject("SELECT '$S.qv_field_values'::regclass::oid", schema, project.id).c_str());
  };
  const qint64 table = tableOf();
  std::unique_ptr<CPgConnection> setup = Direct("gset", "gset-pass");
  std::unique_ptr<CPgConnection> admin = Direct("gadm", "gadm-pass");
  setup->Exec(InProject("UPDATE $S.qv_meta SET value = '14' WHERE key = 'schema_version'", schema, project.id).c_str());
  const char* const attacks[] = {
      "SELECT qv_change_project_tables($P, (SELECT md5(statement) FROM qv_project_statements WHERE step = 14 "
      "ORDER BY position LIMIT 1))",
      "SELECT qv_change_project_tables($P, (SELECT md5(statement) FROM qv_project_statements ORDER BY step DESC, "
      "position DESC LIMIT 1))",
      "SELECT qv_run_project_statements($P)",
      "SELECT * FROM qv_upgrade_projects()",
      "UPDATE qv_project_tables SET step = 14, position = 1 WHERE project_id = $P",
      "SELECT * FROM qv_remove_foreign_objects('{}')",
  };
  for (const char* attack : attacks)
    for (CPgConnection* login : {setup.get(), admin.get()})
      EXPECT_EQ(SqlStateOf([&] { login->Exec(InProject(attack, schema, project.id).c_str()); }),
                QStringLiteral("42501"))
          << attack;
  EXPECT_EQ(tableOf(), table) << "the field values' table was made again";
  EXPECT_EQ(Count(InProject("SELECT count(*) FROM $S.qv_field_values WHERE text = 'kept'", schema, project.id).c_str()),
            1);
  EXPECT_EQ(Count("SELECT qv_project_version($1)", {QString::number(project.id)}), CSqliteProjectStore::SchemaVersion);
  // The station reads where the tables stand from the server, not from the row the set-up user wrote.
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  EXPECT_EQ(ErrorKeyOf([&] { workspace->OpenServerProject(Station(project.address, "gver", "gver-pass").Get()); }),
            QStringLiteral("no error"));
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 1);
  workspace->CloseProject();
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

// Every bound is the login's, whatever number of tickets it takes: tickets, objects held, tasks held. What a login
// writes that other stations are shown is bounded and plain: a lock's station label of a megabyte with a line break and
// a direction mark, a ticket's machine of millions of characters, a task's comment, a postponement to a far year.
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
// that queues one behind another station's write, ends nobody. A set-up user that holds up every station's receive by
// locking the queues is ended and kept out, so that connecting again gains it nothing, until the administrator lets
// it in.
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

  // The queues held by a set-up user: a station's receive ends it, and it stays out until let in.
  std::unique_ptr<CPgConnection> queues = open("gset");
  queues->Exec("BEGIN");
  queues->Exec("LOCK TABLE public.qv_queues");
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
