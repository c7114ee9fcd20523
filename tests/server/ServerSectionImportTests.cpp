// Importing a section of another definition on a server project: what one station copies (fields, page templates
// with their images, blocks and rules) is what another station reads.

#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> ImpSecStation(const QString& address) {
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName("ivo");
  connection->SetPassword("ivo-pass");
  return connection;
}

ISectionTemplate* ImpSecSection(IDocumentTemplate* definition, int index) {
  return dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(index).Get());
}

class ServerInsideSectionImport : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    static bool users = [] {
      QvServerTest::Admin().ExecScript("CREATE ROLE ivo LOGIN PASSWORD 'ivo-pass' IN ROLE qv_setup;");
      return true;
    }();
    (void)users;
  }
};

}  // namespace

TEST_F(ServerInsideSectionImport, ASectionCopiedByOneStationIsReadByAnother) {
  const QString folder = QvTest::NewTempDir();
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString page = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(page));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Import", 0);
  for (const char* name : {"Source", "Target"}) {
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew(name);
    if (definition->GetTemplateNodes()->GetCount() == 0) definition->GetTemplateNodes()->CreateNode(TNT_Section, "S0");
    ISectionTemplate* section = ImpSecSection(definition.Get(), 0);
    section->SetName("S0");
    section->GetPageTemplates()->AddNew(page)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
    if (QString(name) == "Source") section->GetRuleDefs()->Add("R", RuleTypeRequired);
  }
  const QString address =
      local
          ->UploadToServer(
              ImpSecStation(
                  QStringLiteral("postgresql://localhost:%1/qvserver").arg(qEnvironmentVariableIntValue("PGPORT")))
                  .Get(),
              "Import")
          .Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ImpSecStation(address).Get());
  {
    Qel::CPtr<IDocumentTemplatesDB> definitions = station->GetDocumentDefinitions();
    Qel::CPtr<IDocumentTemplate> source = definitions->GetAt(0), target = definitions->GetAt(1);
    ASSERT_EQ(target->GetName().Q(), "Target");
    ImportSection(target.Get(), ImpSecSection(source.Get(), 0));
  }

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ImpSecStation(address).Get());
  {
    Qel::CPtr<IDocumentTemplate> read = reader->GetDocumentDefinitions()->GetAt(1);
    ASSERT_EQ(read->GetTemplateNodes()->GetCount(), 2);
    ISectionTemplate* copy = ImpSecSection(read.Get(), 1);
    EXPECT_EQ(copy->GetName().Q(), "S01");
    ASSERT_EQ(copy->GetFields()->GetCount(), 1);
    EXPECT_EQ(copy->GetFields()->GetAt(0)->GetName().Q(), "A1");
    ASSERT_EQ(copy->GetPageTemplates()->GetCount(), 1);
    const Qel::CPtr<IPageTemplate> copiedPage = copy->GetPageTemplates()->GetAt(0);
    EXPECT_EQ(copiedPage->GetImageSize(), QSize(200, 100));
    EXPECT_FALSE(copiedPage->GetImageHolder(IHK_Primary).isNull());
    ASSERT_EQ(copiedPage->GetBlocks()->GetCount(), 1);
    EXPECT_EQ(copiedPage->GetBlocks()->GetAt(0)->GetTemplateNode()->GetName().Q(), "A1");
    EXPECT_EQ(copy->GetRuleDefs()->GetCount(), 1);
  }
  reader->CloseProject();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
