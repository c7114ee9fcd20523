// The script editor's rule testing view on a server project: the test reads the document's values from the
// server, and a server that stops answering meanwhile ends the test with its reason in the view while the editor
// stays usable, and the next test after the server answers again runs on a new connection.

#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "Scripts/SourceEditor.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::CBackends;
using QvServerTest::Connection;
using QvServerTest::Inside;
using QvServerTest::MakeLogins;
using QvServerTest::ServerAddress;

namespace {

// A server project with a definition (section Head, number fields Net and Total), a Script rule over them and one
// document of the definition whose Net is over its Total, opened by a set-up user.
class ServerInsideRuleTesting : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    MakeLogins({{"rules_setup", "qv_setup"}});
    // Only this test's backends are stopped.
    Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'rules_setup'");
    static int counter = 0;
    const QString name = QStringLiteral("Rule testing %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Rules", 0);
    const QString address = local->UploadToServer(Connection(ServerAddress(), "rules_setup").Get(), name).Q();
    local->CloseProject();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    // The project was made under the usual answer time: a loaded machine took longer than a second for its upload.
    Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(answerSeconds);
    Qel::CPtr<IServerConnection> connection = Connection(address, "rules_setup");
    serverName = connection->GetServerName().Q();
    workspace->OpenServerProject(connection.Get());

    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNode> net = head->GetChildNodes()->CreateNode(TNT_Number, "Net");
    Qel::CPtr<ITemplateNode> total = head->GetChildNodes()->CreateNode(TNT_Number, "Total");
    rule = head->GetRuleDefs()->Add("Limits", RuleTypeScript);
    CRuleSettings settings;
    settings.fields = QStringList{"Net", "Total"};
    settings.message = "Net over total";
    settings.script = "return true;";
    SetRuleSettings(rule.Get(), settings);
    document = workspace->GetBatches()->AddNew("Monday")->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
    document->SetFieldValue(net->GetId(), "200", 0, true, {});
    document->SetFieldValue(total->GetId(), "100", 0, true, {});
  }
  void TearDown() override {
    document = nullptr;
    rule = nullptr;
    definition = nullptr;
    if (workspace && workspace->IsOpen()) workspace->CloseProject();
  }

  // How long the station waits for the server's answers.
  int answerSeconds = 60;
  QString serverName;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IRuleDef> rule;
  Qel::CPtr<IDocument> document;
};

// The same, the station waiting a second for each answer: for a server that stops answering.
class ServerInsideRuleTestingBriefly : public ServerInsideRuleTesting {
protected:
  void SetUp() override {
    answerSeconds = 1;
    ServerInsideRuleTesting::SetUp();
  }
};

}  // namespace

TEST_F(ServerInsideRuleTestingBriefly, AServerThatStopsAnsweringEndsTheTestWithItsReasonAndTheEditorStaysUsable) {
  Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule.Get());
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "Limits", SC_Rule, false));
  const CRuleTestingContext testing{rule, document};
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  CScriptEditor editor(holders, &testing);
  ASSERT_TRUE(editor.Create(&parent));
  CSourceEditor* source = editor.GetSourceEditor();
  source->MoveCaret(0, 0);
  source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
  source->InsertString(
      "if (Document.Field('Net').Value > Document.Field('Total').Value) Rule.Fail('over');\n"
      "return true;");
  const QString heading = Qel::CError("MSG_RUL_RULE_TEST_DOCUMENT", {"First"}).GetMessageText().Q();

  editor.ShowRuleTestingView();
  ASSERT_TRUE(editor.IsRuleTestingViewShown());
  QStringList lines = editor.GetRuleTestLines();
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  EXPECT_TRUE(lines[1].contains("over")) << "the values came from the server: " << lines[1].toStdString();

  CBackends backends("rules_setup");
  ASSERT_GT(backends.Count(), 0u);
  backends.Stop();
  // The window goes on running its events while the test waits for the server.
  bool inCall = false, answeredDuringCall = false;
  QTimer::singleShot(300, [&] { answeredDuringCall = inCall; });
  QElapsedTimer waited;
  waited.start();
  inCall = true;
  editor.OnCheck();
  inCall = false;
  EXPECT_TRUE(answeredDuringCall);
  EXPECT_LT(waited.elapsed(), 40000) << "given up after the answer time, not after the minute of the default one";
  lines = editor.GetRuleTestLines();
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  EXPECT_EQ(lines[0], heading);
  EXPECT_EQ(lines[1], Qel::CError("ERR_EN_SERVER_NO_ANSWER", {serverName, "1"}).GetMessageText().Q());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor went with the wait";
  EXPECT_TRUE(editor.IsRuleTestingViewShown());

  // Back to the source: the edit is there and can be changed.
  editor.ShowSourceView();
  EXPECT_FALSE(source->GetSafeHwnd()->isHidden());
  EXPECT_TRUE(source->GetSafeHwnd()->isEnabled());
  EXPECT_TRUE(source->GetText().Q().contains("Rule.Fail('over')"));

  // The server answers again: the next test reconnects and reads the values.
  backends.Continue();
  editor.ShowRuleTestingView();
  ASSERT_TRUE(editor.IsRuleTestingViewShown());
  lines = editor.GetRuleTestLines();
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  EXPECT_TRUE(lines[1].contains("over")) << lines[1].toStdString();
  editor.DestroyWindow();
}

// A rule of the whole definition on a server project: it knows its definition, is changed under that definition's
// writer lock, is found by the rule check and by the rule test, and a test batch on the server gives the document
// the rules page offers for testing.
TEST_F(ServerInsideRuleTesting, ARuleOfTheWholeDefinitionIsCheckedTestedAndChangedUnderItsDefinitionsLock) {
  Qel::CPtr<IRuleDef> whole = definition->GetRuleDefs()->Add("Whole", RuleTypeScript);
  CRuleSettings settings;
  settings.fields = QStringList{"Net", "Total"};
  settings.script =
      "if (Document.Field('Net').Value > Document.Field('Total').Value) Rule.Fail('whole over');\n"
      "return true;";
  SetRuleSettings(whole.Get(), settings);
  EXPECT_FALSE(whole->GetOwnerNode());
  ASSERT_TRUE(whole->GetDocumentTemplate());
  EXPECT_EQ(whole->GetDocumentTemplate()->GetId(), definition->GetId());

  document->CheckRules();
  Qel::CPtr<IRuleErrors> errors = document->GetRuleErrors();
  ASSERT_EQ(errors->GetCount(), 1);
  EXPECT_EQ(errors->GetAt(0)->GetRuleName().Q(), "Whole");

  const CRuleTestResult tested =
      TestRuleScript(document.Get(), whole.Get(), GetRuleSettings(whole.Get()).language, "return true;");
  EXPECT_TRUE(tested.errors.isEmpty()) << tested.errors.join('|').toStdString();
  const CRuleTestResult failing = TestRuleScript(document.Get(), whole.Get(), GetRuleSettings(whole.Get()).language,
                                                 "Rule.Fail('tried');\nreturn true;");
  ASSERT_EQ(failing.errors.size(), 1);
  EXPECT_TRUE(failing.errors[0].contains("tried"));

  {
    CSyncWriter writer(whole->GetDocumentTemplate().Get());
    whole->SetEnabled(false);
    writer.CommitWrite();
  }
  document->CheckRules();
  EXPECT_EQ(document->GetRuleErrors()->GetCount(), 0);

  EXPECT_FALSE(FindDefinitionTestDocument(definition.Get()));
  Qel::CPtr<IDocument> test = workspace->GetTestBatches()->AddNew("Tries")->GetDocuments()->AddNew("Try");
  test->SetTemplate(definition.Get(), 0, 0);
  Qel::CPtr<IDocument> found = FindDefinitionTestDocument(definition.Get());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetName().Q(), "Try");
}

}  // namespace QV_FILE_NS
