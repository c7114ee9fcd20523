// A project's tables are changed only by the server: it holds the statements of each of the engine's steps and runs
// them itself, leaves the set-up roles able to fill every table of a project it made or upgraded, and no login's
// statements, temporary objects or calls of its runner change them. Against the real server of ServerCluster's run; the
// logins and the fixture are in ServerGuardFixture.h.

#include "ServerGuardFixture.h"
#include "server/ServerProjectStore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

namespace {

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

// The set-up roles' rights over a project's tables and sequences: a project the server makes leaves no table a set-up
// role cannot fill, nor a sequence it cannot draw from (the server alone sets one), and neither does one an older
// server half made (its tables given their rights one by one, its schema without default rights) once the server's
// upgrade took it through the later statements.
TEST_F(ServerInsideGuard, TheSetUpRolesCanFillEveryTableAndSequenceOfAProjectTheServerMadeOrUpgraded) {
  // Each right of a set-up role over the schema, its tables and its sequences that the role lacks.
  const char* const missing =
      "SELECT coalesce(string_agg(what, ', ' ORDER BY what), '') FROM ("
      "  SELECT c.relname || ' ' || r.role || ' ' || p.privilege AS what FROM pg_class c"
      "  JOIN (VALUES ('r', 'SELECT'), ('r', 'INSERT'), ('r', 'UPDATE'), ('r', 'DELETE'), ('S', 'USAGE')) "
      "  AS p(kind, privilege) ON p.kind = c.relkind"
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

}  // namespace

}  // namespace QV_FILE_NS
