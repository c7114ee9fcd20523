// The definition tree's deletion with its rule warning and the definition check on a server project: what one
// station deletes (fields and the rules that named them) is what another station reads, and the check reads the
// server's definition as it reads a project file's.

#include "EngineDefinitionCheck.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineServer.h"
#include "QelMessage.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> DefTreeStation(const QString& address) {
  return QvServerTest::StationAs(address, "tessa", "tessa-pass");
}

class ServerInsideDefinitionTree : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"tessa", "qv_setup"}});
  }
  // Takes the place of a user at the message boxes: answers are queued in advance and the messages
  // shown are recorded.
  QvTest::CScriptedMessages messages;
};

}  // namespace

// The fields are set up so that each shows one thing: A has a block and is named by a rule, N has
// neither. The check must then warn about N alone, and deleting A must ask about the rule.
TEST_F(ServerInsideDefinitionTree, DeletingWithTheRuleWarningAndCheckingReachTheServer) {
  const QString folder = QvTest::NewTempDir();
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString page = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(page));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Tree", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    // Created through the page's blocks, so A has a place on the page. N, on the next line, is
    // created as a node alone and gets no block, which is what the check warns about.
    section->GetPageTemplates()->AddNew(page)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
    section->GetChildren()->CreateNode(TNT_Number, "N");
    Qel::CPtr<IRuleDef> rule = form->GetRuleDefs()->Add("R", RuleTypeRequired);
    CRuleSettings settings;
    // A is the one field the rule names, so once A is deleted the rule has nothing left to apply
    // to.
    settings.fields = QStringList({"A"});
    SetRuleSettings(rule.Get(), settings);
  }
  const QString address = local->UploadToServer(DefTreeStation(QvServerTest::ServerAddress()).Get(), "Tree").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(DefTreeStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  CDefinitionCheckResult result = CheckDocumentTemplate(form.Get());
  // A field without a block is a warning and not an error, so the check passes and still reports
  // something.
  EXPECT_TRUE(result.passed);
  // Guards the index on the next line, and shows that A and the rule raise no warning of their
  // own.
  ASSERT_EQ(result.warnings.GetSize(), 1);
  EXPECT_EQ(result.warnings[0], Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", "N"));

  {
    // The tree goes before its project closes, as the editor's window does.
    CDocumentTemplateRootItem root(form.Get());
    // Each level is expanded before its children are asked for: first the root for its section,
    // then the section for its fields.
    root.Expand();
    Qel::CArray<CTreeItem*> sections;
    root.GetChildren(sections);
    ASSERT_EQ(sections.GetSize(), 1);
    sections[0]->Expand();
    Qel::CArray<CTreeItem*> fields;
    sections[0]->GetChildren(fields);
    // The order follows creation, so fields[0] is A and fields[1] is N; the names read back at the
    // end confirm which one went.
    ASSERT_EQ(fields.GetSize(), 2);
    // Queued before the deletion, because the question is asked inside Delete and needs its answer
    // ready.
    messages.Handler().PushAnswer(Qel::IDYES);
    fields[0]->Delete({fields[0]});
    // Exactly one message: the warning about the rule, with no second question and no error after
    // it.
    EXPECT_EQ(messages.Records().size(), 1u);
  }

  // Opened while the deleting station is still open, so the deletion has to be on the server
  // already and not wait for the project to close.
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(DefTreeStation(address).Get());
  Qel::CPtr<IDocumentTemplate> read = reader->GetDocumentDefinitions()->GetAt(0);
  EXPECT_FALSE(read->GetTemplateNodes()->FindByName("A"));
  EXPECT_TRUE(read->GetTemplateNodes()->FindByName("N"));
  // The rule is removed as a whole and does not stay behind with an empty field list.
  EXPECT_EQ(read->GetRuleDefs()->GetCount(), 0);
  reader->CloseProject();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
