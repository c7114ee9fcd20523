// A server project one schema step old, as the previous version of the program left it: every station is told the
// server needs its upgrade, and the server's owner upgrades it, keeping its values, or says why it could not.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelMessage.h"
#include "ServerInsideSupport.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Connection;
using QvServerTest::ErrorKeyOf;
using QvServerTest::Inside;
using QvServerTest::MakeLogins;
using QvServerTest::ProjectSchema;
using QvServerTest::ServerAddress;

namespace {

// The users of these tests: a set-up user who uploads the project, a verifier who opens it too.
void MakeUsers() { MakeLogins({{"upgrade_setup", "qv_setup"}, {"upgrade_verifier", "qv_verifier"}}); }

// A server project one schema step old, as the previous version of the program left it, with a field value.
class ServerInsideUpgrade : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Admin();
    MakeUsers();
    static int counter = 0;
    name = QStringLiteral("Old %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Old", 0);
    local->GetBatches()->AddNew("Kept");
    address = local->UploadToServer(Connection(ServerAddress(), "upgrade_setup").Get(), name).Q();
    local->CloseProject();
    schema = ProjectSchema(name);
    // As the version before the document tree left it: field values without instances, no instance rows (the
    // step after it changes nothing on a server), and the server's record of its tables at that step.
    AdminOnSchema("DROP TABLE %1.qv_document_nodes");
    // The server bounds the values of a table of that version once the table has the columns it bounds.
    AdminOnSchema("DROP TRIGGER qv_lengths ON %1.qv_field_values");
    AdminOnSchema("ALTER TABLE %1.qv_field_values DROP COLUMN instance_id, DROP COLUMN chars, DROP COLUMN variants");
    AdminOnSchema("UPDATE %1.qv_meta SET value = '14' WHERE key = 'schema_version'");
    AdminOnSchema(
        "INSERT INTO %1.qv_documents (batch_id, position, name) SELECT id, 1, 'Old document' "
        "FROM %1.qv_batches");
    AdminOnSchema(
        "INSERT INTO %1.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
        "SELECT id, 1, 'kept value', 0, 1, '\\x00' FROM %1.qv_documents");
    Admin().Exec(
        "UPDATE qv_project_tables SET step = 14, position = (SELECT min(position) FROM qv_project_statements "
        "WHERE step = 14) WHERE project_id = (SELECT id FROM qv_projects WHERE name = $1)",
        {name});
  }
  void AdminOnSchema(const char* sql) { Admin().Exec(QString::fromLatin1(sql).arg(schema).toUtf8().constData()); }
  QString Version() {
    return Admin().Exec("SELECT qv_project_version(id) FROM qv_projects WHERE name = $1", {name}).Text(0, 0);
  }
  bool HasNodeTable() {
    return Admin().Exec("SELECT to_regclass($1) IS NOT NULL", {schema + ".qv_document_nodes"}).Text(0, 0) == u"t";
  }
  QString NodeTableOwner() {
    return Admin()
        .Exec("SELECT tableowner FROM pg_tables WHERE schemaname = $1 AND tablename = 'qv_document_nodes'", {schema})
        .Text(0, 0);
  }
  // The server's upgrade of projects, as its owner runs it: the line it says of this project.
  QString Upgrade() {
    Server::CPgResult said =
        Admin().Exec("SELECT * FROM qv_upgrade_projects() x WHERE x LIKE '%' || $1 || '%'", {name});
    return said.Rows() ? said.Text(0, 0) : QString();
  }
  QString name, address, schema;
};

// No station changes the project's tables, a set-up user's neither: each is told the server needs its upgrade. The
// server's owner upgrades it, keeping its field values, and then every station opens it.
TEST_F(ServerInsideUpgrade, EveryStationIsToldTheServerNeedsItsUpgradeWhichKeepsTheValues) {
  for (const char* user : {"upgrade_verifier", "upgrade_setup"}) {
    Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    EXPECT_EQ(ErrorKeyOf([&] { workspace->OpenServerProject(Connection(address, user).Get()); }),
              "ERR_EN_SERVER_PROJECT_NEEDS_UPGRADE")
        << user;
    EXPECT_FALSE(workspace->IsOpen());
  }
  EXPECT_EQ(Version(), "14") << "a refused opening writes nothing";
  EXPECT_FALSE(HasNodeTable());

  EXPECT_TRUE(Upgrade().contains(QStringLiteral("at format %1").arg(CSqliteProjectStore::SchemaVersion)));
  EXPECT_EQ(Version(), QString::number(CSqliteProjectStore::SchemaVersion));
  EXPECT_TRUE(HasNodeTable());
  EXPECT_EQ(NodeTableOwner(), "qv_project_owner");
  EXPECT_EQ(Admin()
                .Exec(QStringLiteral("SELECT string_agg(text || ' ' || instance_id, ',') FROM %1.qv_field_values")
                          .arg(schema)
                          .toUtf8()
                          .constData())
                .Text(0, 0),
            "kept value 0");
  EXPECT_EQ(Upgrade(), QString()) << "upgraded twice";
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(Connection(address, "upgrade_setup").Get());
  ASSERT_TRUE(workspace->IsOpen());
  EXPECT_EQ(workspace->GetBatches()->GetAt(0)->GetName().Q(), "Kept");
  workspace->GetBatches()->AddNew("New");
  workspace->CloseProject();

  // The tables the upgrade added are open to the working roles, as an upload leaves them; a new value takes a key of
  // its own after the ones the upgrade moved.
  workspace->OpenServerProject(Connection(address, "upgrade_verifier").Get());
  ASSERT_TRUE(workspace->IsOpen());
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 2);
  workspace->CloseProject();
  EXPECT_NO_THROW(
      AdminOnSchema("INSERT INTO %1.qv_field_values (document_id, field_id, text, value_type, valid, "
                    "confidence) SELECT id, 2, 'new value', 0, 1, '\\x00' FROM %1.qv_documents"));
  // And its values bounded, as a new project's are.
  QString refused;
  try {
    AdminOnSchema(
        "INSERT INTO %1.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
        "SELECT id, 3, repeat('x', 1048577), 0, 1, '' FROM %1.qv_documents");
  } catch (const Server::CPgFailure& failure) {
    refused = failure.SqlState;
  }
  EXPECT_EQ(refused, "22001");
}

TEST_F(ServerInsideUpgrade, AFailedUpgradeLeavesTheProjectAsItWasAndSaysSo) {
  // A table in the way of the step: the step fails and nothing of it stays.
  AdminOnSchema("CREATE TABLE %1.qv_document_nodes (id bigint)");
  EXPECT_TRUE(Upgrade().contains(u"could not be brought up to date")) << Upgrade().toStdString();
  EXPECT_EQ(Version(), "14");
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  EXPECT_EQ(ErrorKeyOf([&] { workspace->OpenServerProject(Connection(address, "upgrade_setup").Get()); }),
            "ERR_EN_SERVER_PROJECT_NEEDS_UPGRADE");
  EXPECT_FALSE(workspace->IsOpen());
  // Out of the way, the next upgrade takes it.
  AdminOnSchema("DROP TABLE %1.qv_document_nodes");
  EXPECT_TRUE(Upgrade().contains(u"at format")) << Upgrade().toStdString();
}

}  // namespace

}  // namespace QV_FILE_NS
