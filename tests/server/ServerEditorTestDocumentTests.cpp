// A server project's definition tried on its test document in the editor, by two stations at once: each gets a
// document of its own that neither the other nor any batch list sees, a preparation does not take away what the
// other station holds, and nothing stays on the server once the stations let the project go.

#include "../shell/AppTestSupport.h"
#include "BatchProcessing.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineServer.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "../shell/TestDocumentUndoSupport.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Connection;
using QvServerTest::ServerAddress;

namespace {

class ServerInsideEditorTestDocument : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    // Two logins with the same role, one for each station.
    QvServerTest::MakeLogins({{"tdoc_one", "qv_setup"}, {"tdoc_two", "qv_setup"}});
    // Set for the whole process and not for this fixture alone, so TearDown has to take it out
    // again. Preparing a test document needs it, as the document is expected to come back
    // processed.
    Recognition::InstallBatchProcessor();
    AppTest::UseFreshSettings();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
  }
  void TearDown() override {
    settings.reset();
    SetBatchProcessor(nullptr);
    Qel::SetUserSettingsFile({});
  }
  // Definition test batches of the project on the server.
  static int TestDocRows(const QString& project) {
    // Each project has a schema of its own on the server, named after its id: id 7 would give
    // qv_project_7.qv_batches. A schema name cannot be passed as a query parameter, so the id is
    // looked up by project name and put into the text. The bytes are kept in a variable so that
    // constData() stays valid during Exec.
    const QByteArray sql =
        QStringLiteral("SELECT count(*) FROM qv_project_%1.qv_batches WHERE is_test = 2")
            .arg(QvServerTest::Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {project}).Int(0, 0))
            .toUtf8();
    return int(QvServerTest::Admin().Exec(sql.constData(), {}).Int(0, 0));
  }
  std::unique_ptr<CShellSettings> settings;
  // Declared before the switcher that holds its address, so it is destroyed after it.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// Follows the number of test document rows on the server: 1 after the first station's command, 2
// after the second's preparation, 1 when the second closes and 0 when the first does. Between
// these steps it checks that neither station's batch lists show a row.
TEST_F(ServerInsideEditorTestDocument, EachStationTriesTheDefinitionOnItsOwnDocumentAndLeavesNothingBehind) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "TestDocuments", 0);
  {
    Qel::CPtr<IDocumentTemplate> note = local->GetDocumentDefinitions()->AddNew("Note");
    QvTest::AddFormPage(QvTest::FirstSection(note.Get()), folder, "Note", QvTest::DeliveryNote(), nullptr);
  }
  const QString server = ServerAddress();
  const QString address = local->UploadToServer(Connection(server, "tdoc_one").Get(), "TestDocuments").Q();
  local->CloseProject();

  Qel::CPtr<IProject> one = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IProject> two = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  one->OpenServerProject(Connection(address, "tdoc_one").Get());
  two->OpenServerProject(Connection(address, "tdoc_two").Get());
  {
    Qel::CPtr<IDocumentTemplate> note = one->GetDocumentDefinitions()->GetAt(0);
    CDocumentTemplateFrame editor(note.Get(), nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    // The command has prepared the document and put up its frame by the time SendMessage returns,
    // so both can be read straight away.
    editor.SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TEST_DOCUMENT, 0);
    CDocumentFrame* frame = editor.GetTestDocumentFrame();
    ASSERT_TRUE(frame);
    const Qel::CPtr<IDocument> document = note->GetTestDocument();
    EXPECT_TRUE(document->IsProcessed());
    EXPECT_EQ(frame->GetDocument(), document.Get());
    EXPECT_EQ(editor.GetWorkAreaWindow(), frame);
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_EQ(TestDocRows("TestDocuments"), 1);

    // The second station meanwhile: its own document, and the first one's stays.
    Qel::CPtr<IDocumentTemplate> same = two->GetDocumentDefinitions()->GetAt(0);
    Qel::CArray<Qel::CUnicodeString> errors, warnings;
    // The second station prepares its document through the engine, without an editor window. What
    // goes wrong is collected in the two lists, so an empty errors list is part of the result.
    same->PrepareTestDocument(errors, warnings);
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(same->GetTestDocument()->IsProcessed());
    // Different ids show that the second station did not simply pick up the first one's document.
    EXPECT_NE(same->GetTestDocument()->GetId(), document->GetId());
    EXPECT_EQ(TestDocRows("TestDocuments"), 2) << "the first station's document was not taken away";
    // Both lists of both stations are refreshed before counting; otherwise a list read earlier
    // could show 0 although the server would now report a batch.
    for (IProject* station : {one.Get(), two.Get()}) {
      for (Qel::CPtr<IProjectBatches> batches : {station->GetBatches(), station->GetTestBatches()})
        if (auto* stored = dynamic_cast<IStorageFile*>(batches.Get())) stored->Refresh();
      EXPECT_EQ(station->GetBatches()->GetCount(), 0);
      EXPECT_EQ(station->GetTestBatches()->GetCount(), 0);
    }

    editor.SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_LEAVE_TEST, 0);
    EXPECT_FALSE(editor.GetTestDocumentFrame());
    // The work area is not left empty when the test document's frame goes.
    EXPECT_NE(editor.GetWorkAreaWindow(), nullptr);
    editor.DestroyWindow();
    QCoreApplication::processEvents();
  }
  // The stations close one after the other so that each removal can be counted alone. The first
  // station left its test in the editor before this, yet one row remains after the second closes:
  // leaving the test does not delete the document, closing the project does.
  two->CloseProject();
  EXPECT_EQ(TestDocRows("TestDocuments"), 1);
  one->CloseProject();
  EXPECT_EQ(TestDocRows("TestDocuments"), 0);
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// The steps themselves are in the shared UndoStaysWithTheTestDocument; this test supplies a server
// project, its definition and an open editor to run them on.
TEST_F(ServerInsideEditorTestDocument, CtrlZTakesBackTheTestDocumentsEditAloneAndTheProjectsUndoLeavesItAlone) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // The name differs from the other test's project, because TestDocRows finds a project on the
  // server by its name.
  local->CreateProject(folder, "TestDocumentUndo", 0);
  {
    Qel::CPtr<IDocumentTemplate> note = local->GetDocumentDefinitions()->AddNew("Note");
    QvTest::AddFormPage(QvTest::FirstSection(note.Get()), folder, "Note", QvTest::DeliveryNote(), nullptr);
  }
  const QString server = ServerAddress();
  const QString address = local->UploadToServer(Connection(server, "tdoc_one").Get(), "TestDocumentUndo").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Connection(address, "tdoc_one").Get());
  {
    Qel::CPtr<IDocumentTemplate> note = station->GetDocumentDefinitions()->GetAt(0);
    CDocumentTemplateFrame editor(note.Get(), nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    // Called by hand, since the test does not sit in an event loop that would reach the idle
    // update before the shared steps begin.
    editor.OnIdleUpdate();
    TestDocumentUndo::UndoStaysWithTheTestDocument(station.Get(), note.Get(), &editor, "Note1", "Note2");
    // The editor is destroyed and its events are run inside this block, before the definition
    // pointer is released and the project is closed.
    editor.DestroyWindow();
    QCoreApplication::processEvents();
  }
  station->CloseProject();
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

}  // namespace QV_FILE_NS
