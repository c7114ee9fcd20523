// The definition changes of the page template and field commands on a server project: a turned page image with
// its blocks, a new resolution, a field moved into a group with its block, and the page-analysis parameters, made
// by one station, are what another station reads.

#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EnginePageAnalysis.h"
#include "EngineServer.h"
#include "EngineTemplateImages.h"
#include "TemplateEditor/Items/DefinitionNodeMoves.h"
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

Qel::CPtr<IServerConnection> DefPageStation(const QString& address) {
  return QvServerTest::StationAs(address, "paula", "paula-pass");
}

// Unites the rectangles of the block's region. It starts from a null QRect, which a union ignores,
// so a single rectangle comes back unchanged and an empty region gives a null one.
QRect DefPageBounds(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  return bounds;
}

class ServerInsideDefinitionPages : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    // One login serves the upload, the editing station and the reader; they differ as open
    // projects, not as users.
    QvServerTest::MakeLogins({{"paula", "qv_setup"}});
  }
};

}  // namespace

TEST_F(ServerInsideDefinitionPages, PageImagesFieldMovesAndAnalysisParametersReachTheServer) {
  const QString folder = QvTest::NewTempDir();
  // Wider than high, so that a quarter turn shows in the size: 300 x 200 has to become 200 x 300.
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  // QImage counts in dots per metre: 300 dpi / 0.0254 is 11811.02, rounded to 11811. The engine is
  // expected to read that back as 300.
  image.setDotsPerMeterX(qRound(300 / 0.0254));
  image.setDotsPerMeterY(qRound(300 / 0.0254));
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Pages", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    // The section is created when the new definition has none, because GetAt(0) on the next line
    // needs one.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    // The corners are left, top, right and bottom, so A is 40 x 10 at (10, 20). It lies inside G's
    // block, but both start side by side, with no parent relation between them.
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 20, 50, 30)}, "A");
    blocks->CreateField(TNT_Group, {Qel::CRect(0, 0, 150, 100)}, "G");
  }
  const QString address = local->UploadToServer(DefPageStation(QvServerTest::ServerAddress()).Get(), "Pages").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(DefPageStation(address).Get());
  {
    Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
    auto* section = dynamic_cast<ISectionTemplate*>(form->GetTemplateNodes()->GetAt(0).Get());
    const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->GetAt(0);
    // Checks the starting value, so that the 150 read at the end is known to come from the change.
    EXPECT_EQ(PageTemplateImage(page.Get())->GetResolution(), QSize(300, 300));
    // A moves before the page is turned, so the turn has to carry a block that already belongs to
    // G.
    TemplateNodes::MoveNodeTo(form->GetTemplateNodes()->FindByName("A").Get(),
                              form->GetTemplateNodes()->FindByName("G").Get());
    PageTemplateImage(page.Get())->ProcessImage(PIT_RotateClockwise);
    // Changes the resolution alone and does not resample: the reader still finds 200 x 300 pixels.
    PageTemplateImage(page.Get())->SetResolution(150);
    const Qel::CPtr<FormLayout::IPageAnalysisParams> params = GetPageAnalysisParams(form.Get());
    params->SetAnalysisSwitch(true);
    params->SetAnalysisValue3(77);
    // The changed parameters are handed back to the definition explicitly; the reader then looks
    // for both the switch and the number.
    SetPageAnalysisParams(form.Get(), params.Get());
  }

  // The editing station is still open at this point, so its changes must have reached the server
  // without waiting for CloseProject.
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(DefPageStation(address).Get());
  Qel::CPtr<IDocumentTemplate> read = reader->GetDocumentDefinitions()->GetAt(0);
  auto* section = dynamic_cast<ISectionTemplate*>(read->GetTemplateNodes()->GetAt(0).Get());
  const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->GetAt(0);
  EXPECT_EQ(page->GetImageSize(), QSize(200, 300));
  EXPECT_EQ(PageTemplateImage(page.Get())->GetResolution(), QSize(150, 150));
  const Qel::CPtr<ITemplateNode> a = read->GetTemplateNodes()->FindByName("A");
  EXPECT_EQ(a->GetParent()->GetName().Q(), "G");
  // The block is indexed below, so any other count has to end the test here.
  ASSERT_EQ(a->GetBlocks().GetSize(), 1);
  // (10, 20) 40 x 10 on a page 200 high, turned clockwise: (200 - 20 - 10, 10), 10 x 40.
  EXPECT_EQ(DefPageBounds(a->GetBlocks()[0].Get()), QRect(170, 10, 10, 40));
  // The node's parent and the block's parent are separate relations; MoveNodeTo was given the
  // nodes alone and has to bring the block along.
  EXPECT_EQ(a->GetBlocks()[0]->GetParentBlock()->GetName().Q(), "G");
  const Qel::CPtr<FormLayout::IPageAnalysisParams> params = GetPageAnalysisParams(read.Get());
  EXPECT_TRUE(params->GetAnalysisSwitch());
  EXPECT_EQ(params->GetAnalysisValue3(), 77);
  reader->CloseProject();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
