// Drawing new blocks in the definition box view on a real project's definition, with the page image a form drawn
// here: a text block takes the marking that Tesseract and Leptonica see under it, a check-box group takes in the
// check boxes printed inside it, both in the one undo step of the creation; without an image analyser the
// creation still happens and keeps what was drawn.

#include "TemplateBoxViewTestSupport.h"
#include "ProcessDialogTestSupport.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Template/TemplateBoxViewFrame.h"
#include "EngineDetection.h"
#include "ImageServices.h"
#include "Shared/ObjectSelector.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"

#include <QPainter>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
const QRect kFrame(300, 80, 800, 120);
const QRect kFirstBox(300, 480, 60, 60);
const QRect kSecondBox(300, 600, 60, 60);

// A framed field, two check boxes and empty paper below.
QString SaveForm(const QString& folder) {
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 4));
  painter.drawRect(kFrame);
  painter.drawRect(kFirstBox);
  painter.drawRect(kSecondBox);
  painter.end();
  const QString path = QDir(folder).filePath("form.png");
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

using CHost = QvTest::CTemplatePaneHost;

class TemplateBlockCreationDetectionTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    // Without: also when a program run before this test installed one.
    if (GetParam())
      Recognition::InstallTemplateImageAnalyzer();
    else
      SetTemplateImageAnalyzer(nullptr);
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Forms");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    section = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Main")).Get()));
    page = section->GetPageTemplates()->AddNew(SaveForm(project.folder));
    undo = Qel::CheckedCast<IUndoable>(definition)->GetUndoStack();
    view = QvTest::OpenTemplateView(host, settings, section.Get(), kDpi);
    undo->Clear();
  }
  void TearDown() override {
    QvTest::CloseTemplateView(host, view);
    SetTemplateImageAnalyzer(nullptr);
  }

  CPoint At(const QPoint& p) const { return view->FindTemplatePage(page.Get())->ImageToView(CPoint(p.x(), p.y())); }
  // Draws the rectangle (image pixels) with the operation, as a mouse drag would.
  void Draw(CDragOperation& operation, const QRect& rect) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(At(rect.bottomRight()));
    operation.Commit();
  }
  Qel::CPtr<ITemplateBlock> Selected() const {
    if (view->GetSelectedCount() != 1) return nullptr;
    return Qel::QueryInterface<ITemplateBlock>(view->GetSelectedBox(0)->GetObject());
  }

  ProcessTest::CProject project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> page;
  CBoxViewSettings settings{"Shell\\TemplateBlockCreationDetectionTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CHost host;
  std::unique_ptr<CTemplateBoxView> view;
};

}  // namespace

TEST_P(TemplateBlockCreationDetectionTest, ATextBlockTakesTheMarkingUnderItInTheCreationStep) {
  const bool analysed = GetParam();
  const struct {
    const char* what;
    QRect rect;
    int marking;  // with the analyser
  } cases[] = {
      {"over the frame", kFrame.adjusted(-10, -10, 10, 10), MT_TextInFrame},
      {"on empty paper", QRect(300, 720, 800, 120), MT_SimpleText},
  };
  for (const auto& c : cases) {
    const int before = page->GetBlocks()->GetCount();
    CCreateTemplateBlockOperation operation(view.get(), At(c.rect.topLeft()), TBT_Text);
    Draw(operation, c.rect);
    ASSERT_EQ(page->GetBlocks()->GetCount(), before + 1) << c.what;
    const Qel::CPtr<ITemplateBlock> block = Selected();
    ASSERT_TRUE(block) << c.what << ": the new block is the selection";
    EXPECT_EQ(GetTextMarking(block->GetField().Get()), analysed ? c.marking : MT_SimpleText) << c.what;
    ASSERT_TRUE(undo->CanUndo());
    undo->Undo();
    EXPECT_EQ(page->GetBlocks()->GetCount(), before) << c.what << ": one undo takes the block and its marking";
    EXPECT_FALSE(undo->CanUndo()) << c.what;
  }
}

TEST_P(TemplateBlockCreationDetectionTest, ACheckmarkGroupTakesInThePrintedCheckBoxes) {
  CCreateRadiogroupBlockOperation operation(view.get(), At(QPoint(260, 440)));
  Draw(operation, QRect(QPoint(260, 440), QPoint(420, 700)));
  ASSERT_EQ(page->GetBlocks()->GetCount(), 1) << "the check boxes lie inside the group, not on the page";
  const Qel::CPtr<ITemplateBlock> group = page->GetBlocks()->GetAt(0);
  EXPECT_EQ(group->GetType(), TBT_CheckmarkGroup);
  EXPECT_EQ(Selected().Get(), group.Get());
  const Qel::CPtr<ITemplateBlocks> members = group->GetChildBlocks();
  ASSERT_EQ(members->GetCount(), GetParam() ? 2 : 0);
  for (int i = 0; i < members->GetCount(); ++i) EXPECT_EQ(members->GetAt(i)->GetType(), TBT_Checkmark);
  undo->Undo();
  EXPECT_EQ(page->GetBlocks()->GetCount(), 0) << "one undo takes the group and its detected check boxes";
  EXPECT_FALSE(undo->CanUndo());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnalyser, TemplateBlockCreationDetectionTest, ::testing::Bool());

TEST_P(TemplateBlockCreationDetectionTest, TheFrameShowsTheToolBarsOfTheViewsMode) {
  auto* frame = new CTemplateBoxViewFrame(&host, &settings);
  ASSERT_TRUE(frame->CreateFrame("Page layout", nullptr));
  frame->GetSafeHwnd()->resize(900, 700);
  QCoreApplication::processEvents();
  CTemplateBoxView* frameView = frame->GetTemplateView();
  frameView->SetPageTemplateCollection(section.Get());
  // Every tool of the view has its button, but the table's column and separator-adding tools.
  const struct {
    Wex::UINT band;
    std::vector<Wex::UINT> commands;
  } bars[] = {
      {CTemplateBoxViewFrame::kViewBand, {40025, 40545, 40601, 40602}},
      {CTemplateBoxViewFrame::kFieldsBand,
       {40608, 40139, 40141, 40142, 40143, 40270, 40274, 40733, 40300, 40751, 40752, 40579, 40582}},
      {CTemplateBoxViewFrame::kAnchorsBand, {40144, 40145, 40140, 40735, 40819}},
      {CTemplateBoxViewFrame::kTableBand, {40044}},
  };
  for (const auto& bar : bars)
    for (Wex::UINT command : bar.commands)
      EXPECT_GE(frame->GetToolBar(bar.band).CommandToIndex(command), 0) << bar.band << " " << command;
  for (Wex::UINT command : {40022u, 40500u})
    EXPECT_EQ(frame->GetToolBar(CTemplateBoxViewFrame::kTableBand).CommandToIndex(command), -1) << command;

  const auto visible = [&](Wex::UINT band) {
    return frame->GetReBar().IsBandVisible(frame->GetReBar().IDToIndex(band));
  };
  const auto enabled = [&](Wex::UINT band, Wex::UINT command) {
    Wex::CToolBar& bar = frame->GetToolBar(band);
    return bar.GetButtonAction(bar.CommandToIndex(command))->isEnabled();
  };
  // Field-block mode without tables: the field tools, no anchor or table tools.
  frame->OnIdleUpdate();
  EXPECT_TRUE(visible(CTemplateBoxViewFrame::kViewBand));
  EXPECT_TRUE(visible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_FALSE(visible(CTemplateBoxViewFrame::kAnchorsBand));
  EXPECT_FALSE(visible(CTemplateBoxViewFrame::kTableBand));
  EXPECT_TRUE(enabled(CTemplateBoxViewFrame::kFieldsBand, 40139));
  EXPECT_FALSE(enabled(CTemplateBoxViewFrame::kFieldsBand, 40579)) << "continuing a region needs a selected field";
  EXPECT_GE(frameView->GetSafeHwnd()->geometry().top(), frame->GetReBar().GetBarHeight());

  // The text tool's button picks the tool; a drawn text block then enables the field tools that need one.
  frame->GetToolBar(CTemplateBoxViewFrame::kFieldsBand)
      .GetButtonAction(frame->GetToolBar(CTemplateBoxViewFrame::kFieldsBand).CommandToIndex(40139))
      ->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(frameView->GetCurrentTool());
  EXPECT_EQ(frameView->GetCurrentTool()->GetCommandId(), 40139);
  CCreateTemplateBlockOperation operation(
      frameView, frameView->FindTemplatePage(page.Get())->ImageToView(CPoint(300, 720)), TBT_Text);
  ASSERT_TRUE(operation.CanBegin());
  operation.OnBeginDrag();
  operation.MoveTo(frameView->FindTemplatePage(page.Get())->ImageToView(CPoint(1100, 840)));
  operation.Commit();
  // The frame has no definition editor around it to hand the new selection back: select the block here.
  const int count = page->GetBlocks()->GetCount();
  ASSERT_GE(count, 1);
  frameView->SelectObjects({Qel::CPtr<Qel::IObject>(page->GetBlocks()->GetAt(count - 1).Get())});
  ASSERT_EQ(frameView->GetSelectedCount(), 1);
  frame->OnIdleUpdate();
  EXPECT_TRUE(enabled(CTemplateBoxViewFrame::kFieldsBand, 40579));

  // A table brings its band; anchor mode swaps the field tools for the anchor tools.
  page->GetBlocks()->CreateField(TNT_Table, {CRect(300, 480, 1100, 700)}, {});
  frame->OnIdleUpdate();
  EXPECT_TRUE(visible(CTemplateBoxViewFrame::kTableBand));
  frameView->SetBlockMode(false);
  frame->OnIdleUpdate();
  EXPECT_FALSE(visible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_TRUE(visible(CTemplateBoxViewFrame::kAnchorsBand));
  EXPECT_FALSE(visible(CTemplateBoxViewFrame::kTableBand));
  EXPECT_TRUE(enabled(CTemplateBoxViewFrame::kAnchorsBand, 40145));
  frameView->ReleaseTemplate();
  frame->DestroyWindow();
}

}  // namespace QV_FILE_NS
