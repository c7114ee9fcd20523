// The definition editor tries a server project's definition on one of that project's test batches: the chooser
// lists the server's test batches and the chosen one takes the editor's work area, as on a project file.

#include "../shell/AppTestSupport.h"
#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Fills in a connection for this test's own login. The same helper serves the upload, with the
// server's address, and the opening, with the project's address that the upload returned.
Qel::CPtr<IServerConnection> EdCmdStation(const QString& address) {
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName("edcmd_setup");
  connection->SetPassword("edcmd-setup-pass");
  return connection;
}

class ServerInsideEditorTestBatch : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    // A static initialiser runs once per process, while SetUp runs for each test. CREATE ROLE
    // fails when the role already exists, so it must not be repeated.
    static bool user = [] {
      QvServerTest::Admin().ExecScript("CREATE ROLE edcmd_setup LOGIN PASSWORD 'edcmd-setup-pass' IN ROLE qv_setup;");
      return true;
    }();
    (void)user;
    // The settings are redirected before CShellSettings is built, so that the object starts from
    // the fresh ones.
    AppTest::UseFreshSettings();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
  }
  // This runs even after a skipped SetUp, when settings is still null; reset() allows for that.
  // The settings object goes before its file is unset.
  void TearDown() override {
    settings.reset();
    Qel::SetUserSettingsFile({});
  }
  std::unique_ptr<CShellSettings> settings;
  // The handler is declared before the switcher that points to it. Members are destroyed in
  // reverse order, so the switcher lets go while the handler still exists.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(ServerInsideEditorTestBatch, TheChosenServerTestBatchTakesTheEditorsWorkArea) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "EditorTests", 0);
  local->GetDocumentDefinitions()->AddNew("Form");
  // Two batches, so that choosing the second one differs from a choice that merely falls on the
  // first row.
  local->GetTestBatches()->AddNew("Trial A");
  local->GetTestBatches()->AddNew("Trial B");
  const QString address = local->UploadToServer(EdCmdStation(QvServerTest::ServerAddress()).Get(), "EditorTests").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(EdCmdStation(address).Get());
  {
    Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
    CDocumentTemplateFrame editor(form.Get(), nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    QStringList listed;
    QTimer answer;
    // The test batch command runs the chooser as a modal dialog and does not return until it is
    // closed. The answer therefore comes from a timer that fires within the dialog's own event
    // loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CChooseTestBatchDialog*>(QApplication::activeModalWidget());
      // The timer may fire before the chooser is up; that tick does nothing and the next one tries
      // again.
      if (!dialog) return;
      for (int i = 0; i < dialog->GetList()->topLevelItemCount(); ++i)
        listed << dialog->GetList()->topLevelItem(i)->text(0);
      // Rows count from 0, so this is "Trial B".
      dialog->SetCurrentRow(1);
      dialog->accept();
    });
    answer.start(5);
    editor.SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TEST_BATCH, 0);
    // Stopped as soon as the command returns, so that the handler cannot answer a dialog opened
    // later.
    answer.stop();
    EXPECT_EQ(listed, QStringList({"Trial A", "Trial B"}));
    ASSERT_TRUE(editor.GetTestBatchFrame());
    EXPECT_EQ(editor.GetTestBatchFrame()->GetBatch()->GetName().Q(), "Trial B");
    EXPECT_EQ(editor.GetWorkAreaWindow(), editor.GetTestBatchFrame());
    // Leaving the test takes the batch frame away but keeps the editor open, which is why the
    // editor is destroyed separately.
    editor.SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_LEAVE_TEST, 0);
    EXPECT_FALSE(editor.GetTestBatchFrame());
    editor.DestroyWindow();
    // Lets the events still queued by the closing window run while the definition and its project
    // are open.
    QCoreApplication::processEvents();
  }
  // No message box is expected anywhere in the test, so each one recorded becomes a failure that
  // shows its text.
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
