// The batch explorer's clipboard and regrouping commands on a server project: documents cut in one batch and
// pasted into another, cut pages moved onto a page, and a merge, all through the processing server.

#include "../shell/AppTestSupport.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Services/ShellSettings.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexFrame.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace QvServerTest {
// Sends menu commands to real explorer frames over an opened server project and follows the pages
// by their image widths. The fixture builds the batches on disk, uploads them and opens the
// server's copy; CFrame hosts one frame and turns engine objects into a grid selection. The steps
// of the test build on each other: the cut document leaves two behind, the cut page reorders the
// first of them, and the merge joins both. The project is then reopened to compare what was
// stored.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

using CServerClipObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

class ServerInsideClipboard : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::MakeLogins({{"clara", "qv_setup"}});
    AppTest::UseFreshSettings();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_projectExplorerFrame.ShowListView = true;
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);

    // Numbers the uploaded projects "Clipboard 1", "Clipboard 2" and so on, so that a further test
    // on this fixture does not upload under a name already used.
    static int counter = 0;
    const QString folder = QvTest::NewTempDir();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(folder, "Clipboard", 0);
    const Qel::CPtr<IBatch> monday = local->GetBatches()->AddNew("Monday");
    local->GetBatches()->AddNew("Tuesday");
    // Monday: a document of three pages and two of one.
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 5; ++i) {
      // The width is the page's identity: p0 is 300 wide and p4 is 304, so a list of widths tells
      // which pages a document has and in what order.
      QImage image(300 + i, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      files.Add(QStringLiteral("%1/p%2.png").arg(folder).arg(i));
      image.save(files[i].Q());
    }
    // Each image comes in as a document of one page, and the merge below joins these three into
    // document 0.
    monday->AddImageFiles({files[0], files[1], files[2]}, nullptr, nullptr, nullptr, 0);
    const Qel::CPtr<IDocument> first = monday->GetDocuments()->GetAt(0);
    monday->GetDocuments()->MergeDocuments({first, monday->GetDocuments()->GetAt(1), monday->GetDocuments()->GetAt(2)},
                                           nullptr);
    // Added after the merge, these become documents 1 and 2. Monday now holds {300, 301, 302},
    // {303} and {304}.
    monday->AddImageFiles({files[3], files[4]}, nullptr, nullptr, nullptr, 0);
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(QvServerTest::ServerAddress());
    connection->SetUserName("clara");
    connection->SetPassword("clara-pass");
    const QString address = local->UploadToServer(connection.Get(), QStringLiteral("Clipboard %1").arg(++counter)).Q();
    local->CloseProject();
    // The same connection object served for the upload; from here it points at the uploaded
    // project instead of the server.
    connection->SetAddress(address);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->OpenServerProject(connection.Get());
  }
  void TearDown() override {
    // The workspace is null when SetUp skipped, and closed if the test stopped between closing and
    // reopening it.
    if (workspace && workspace->IsOpen()) workspace->CloseProject();
  }
  // The smart pointer is gone on return, so the raw one relies on the project to keep the batch.
  // Ask again after a reopen.
  IBatch* Batch(int i) { return workspace->GetBatches()->GetAt(i).Get(); }
  static std::vector<int> Widths(IDocument* document) {
    std::vector<int> widths;
    for (int i = 0; i < document->GetPages()->GetCount(); ++i)
      widths.push_back(document->GetPages()->GetAt(i)->GetImageSize().width());
    return widths;
  }

  struct CFrame {
    std::unique_ptr<Wex::CFrameWindow> host;
    // Not owned here: SetDeleteOnDestroy makes the frame delete itself in DestroyWindow, so it is
    // a plain pointer and the destructor has no delete.
    CBatchExplorerFrame* frame = nullptr;
    explicit CFrame(IBatch* batch) {
      host = std::make_unique<Wex::CFrameWindow>();
      host->Create(nullptr, Qel::CRect(0, 0, 900, 600), {}, Wex::WS_VISIBLE);
      frame = new CBatchExplorerFrame(batch, false);
      frame->SetDeleteOnDestroy(true);
      frame->CreateWorkAreaWindow(host.get());
      host->GetSafeHwnd()->show();
      QCoreApplication::processEvents();
    }
    ~CFrame() {
      // The frame goes before the host window it was created in.
      frame->DestroyWindow();
      host->DestroyWindow();
      QCoreApplication::processEvents();
    }
    void Select(const CServerClipObjects& objects) {
      // Selects the grid items of the given objects and makes the grid the active view for the
      // next command. An empty list only clears the selection, which leaves the batch itself as
      // the place to paste.
      CBatchSuperGridView* grid = frame->GetGridView();
      Qel::CArray<CTreeItem*> items;
      for (const auto& object : objects)
        if (CObjectItem* item =
                CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true))
          items.Add(item);
      // An object without an item in the grid is left out above, so the counts differ. The
      // assertion ends only this helper; the test goes on to its next line.
      ASSERT_EQ(items.GetSize(), objects.GetSize());
      grid->ClearSelection();
      if (!items.IsEmpty()) grid->SelectItems(items);
      frame->SetActiveView(grid->GetSafeHwnd());
    }
    // The test checks the outcome straight after each command without running events, so the work
    // has to be done when this returns.
    void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id); }
  };

  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
};

template <class T>
Qel::CPtr<Qel::IObject> ServerClipObject(const Qel::CPtr<T>& object) {
  // The selection array holds base interface pointers, so documents and pages are both wrapped as
  // IObject.
  return Qel::CPtr<Qel::IObject>(object.Get());
}

TEST_F(ServerInsideClipboard, CutDocumentsMoveToAnotherBatchAndCutPagesMoveOntoAPage) {
  IBatch* first = Batch(0);
  IBatch* second = Batch(1);
  ASSERT_EQ(first->GetDocuments()->GetCount(), 3);
  {
    // Both frames are open at once, so what is cut in one has to reach the other.
    CFrame source(first), target(second);
    // Index 2 is the single page of width 304.
    source.Select({ServerClipObject(first->GetDocuments()->GetAt(2))});
    source.Command(CBatchExplorerFrame::ID_EDIT_CUT);
    target.Select({});
    target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
    ASSERT_EQ(second->GetDocuments()->GetCount(), 1);
    EXPECT_EQ(Widths(second->GetDocuments()->GetAt(0).Get()), (std::vector<int>{304}));
    ASSERT_EQ(first->GetDocuments()->GetCount(), 2);

    // The last page of the three-page document, cut and pasted onto its first page.
    const Qel::CPtr<IDocument> big = first->GetDocuments()->GetAt(0);
    source.Select({ServerClipObject(big->GetPages()->GetAt(2))});
    source.Command(CBatchExplorerFrame::ID_EDIT_CUT);
    source.Select({ServerClipObject(big->GetPages()->GetAt(0))});
    source.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
    // The page of width 302 lands right after the selected one: {300, 301, 302} becomes {300, 302,
    // 301}.
    EXPECT_EQ(Widths(big.Get()), (std::vector<int>{300, 302, 301}));

    // Merge the two documents left.
    source.Select(
        {ServerClipObject(first->GetDocuments()->GetAt(0)), ServerClipObject(first->GetDocuments()->GetAt(1))});
    source.Command(CBatchExplorerFrame::ID_MERGE_DOCUMENTS);
    ASSERT_EQ(first->GetDocuments()->GetCount(), 1);
    // The second document's page, 303, is added behind the first one's, whose new order stays.
    EXPECT_EQ(Widths(first->GetDocuments()->GetAt(0).Get()), (std::vector<int>{300, 302, 301, 303}));
  }
  // What the server keeps, read afresh.
  const QString address = workspace->GetPath().Q();
  workspace->CloseProject();
  auto connection =
      Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserName("clara");
  connection->SetPassword("clara-pass");
  workspace->OpenServerProject(connection.Get());
  // Batches are fetched anew here; the pointers taken at the start belong to the project as it was
  // before closing.
  ASSERT_EQ(Batch(0)->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(Widths(Batch(0)->GetDocuments()->GetAt(0).Get()), (std::vector<int>{300, 302, 301, 303}));
  ASSERT_EQ(Batch(1)->GetDocuments()->GetCount(), 1);
}

}  // namespace

}  // namespace QV_FILE_NS
