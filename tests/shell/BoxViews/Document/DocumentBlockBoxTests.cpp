// Block boxes on a real document page: a definition whose page template is drawn here, a filled page imported
// and matched to it, the page's blocks shown as boxes, and regions changed through the box view's operations,
// with the fields read again by the real recogniser.

#include "ProcessDialogTestSupport.h"

#include "BlockRereading.h"
#include "Services/BoxViewSettings.h"
#include "BoxViews/Document/PageBlockBox.h"
#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentBoxesDragOperation.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "BoxViews/Common/FieldCaptions.h"
#include "EngineResults.h"
#include "ImageServices.h"
#include "BoxViewTestSupport.h"
#include "Services/DocumentEditorSettings.h"
#include "Tools/ModifierKeys.h"
#include "WexMenu.h"
#include "WexStatusBar.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

namespace QV_FILE_NS {

using ::CPage;
namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
const CRect kAlpha(100, 100, 700, 220);
const CRect kBravo(100, 300, 700, 420);
const CRect kGroup(800, 80, 1200, 600);
const CRect kCharlie(850, 150, 1150, 260);

QString SaveImage(const QString& folder, const QString& name, bool filled) {
  QImage image(1240, 700, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3));
  for (const CRect& r : {kAlpha, kBravo, kCharlie}) painter.drawRect(r.Q().adjusted(-8, -8, 8, 8));
  if (filled) {
    QFont font("DejaVu Sans");
    font.setPixelSize(70);
    painter.setFont(font);
    painter.drawText(kAlpha.Q(), Qt::AlignCenter, "ALPHA");
    painter.drawText(kBravo.Q(), Qt::AlignCenter, "BRAVO");
    painter.drawText(kCharlie.Q(), Qt::AlignCenter, "DELTA");
  }
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Counts the reports of one block collection.
class CBlockReports : public ICollectionNotifySink<IBlock> {
public:
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    ++reports;
    if (changed) changedCount += int(changed->size());
    if (added || removed) ++membershipChanges;
  }
  void OnCollectionReset(Qel::IObject*) override { ++resets; }
  int reports = 0, changedCount = 0, membershipChanges = 0, resets = 0;
};

class DocumentBlockBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\DocumentBlockBoxTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Letters");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    pageTemplate = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "template.png", false));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    alphaField = blocks->CreateField(TNT_Text, {kAlpha}, "Alpha")->GetTemplateNode();
    bravoField = blocks->CreateField(TNT_Text, {kBravo}, "Bravo")->GetTemplateNode();
    Qel::CPtr<ITemplateBlock> group = blocks->CreateField(TNT_Group, {kGroup}, "Group");
    charlieField = group->GetChildBlocks()->CreateField(TNT_Text, {kCharlie}, "Charlie")->GetTemplateNode();
    AddFields(blocks.Get());

    Qel::CArray<Qel::CPtr<IPage>> pages;
    project.batch->AddImageFiles({SaveImage(project.folder, "page.png", true)}, &pages, nullptr, nullptr, 0);
    ASSERT_EQ(pages.GetSize(), 1);
    enginePage = pages[0];
    document = enginePage->GetDocument();
    document->SetTemplate(definition.Get(), 0, 0);
    StorePageAnalysis(enginePage.Get(), section->GetId(), pageTemplate->GetId());
    Recognition::InstallBlockRereader();

    undo = Qel::CheckedCast<IUndoable>(project.workspace)->GetUndoStack();
    view = std::make_unique<CEnginePageTestView>(&settings, undo);
    view->Create(nullptr);
    auto shown = std::make_unique<CDocumentPage>(view.get(), enginePage);
    page = shown.get();
    view->InsertPage(std::move(shown));
    // One image pixel per content pixel.
    settings.SetScaleRatio(Qel::rational(kDpi, view->GetScreenResolution()));
    view->GetSafeHwnd()->resize(1400, 900);
    QCoreApplication::processEvents();
    view->UpdateLayout();
    undo->Clear();
  }
  void TearDown() override {
    SetBlockReader(nullptr);
    if (view->IsWindow()) view->DestroyWindow();
    view.reset();
  }

  // More blocks of the page template, made before the pages are placed on it.
  virtual void AddFields(ITemplateBlocks*) {}
  CPageBlockBox* BoxOf(const Qel::CPtr<ITemplateNode>& field) const {
    return dynamic_cast<CPageBlockBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(BlockOf(field).Get())));
  }
  Qel::CPtr<IBlock> BlockOf(const Qel::CPtr<ITemplateNode>& field) const {
    std::function<Qel::CPtr<IBlock>(IBlocks*)> find = [&](IBlocks* list) -> Qel::CPtr<IBlock> {
      for (int i = 0; list && i < list->GetCount(); ++i) {
        Qel::CPtr<IBlock> block = list->GetAt(i);
        if (block->GetTemplateNode() == field) return block;
        if (Qel::CPtr<IBlock> inner = find(block->GetChildBlocks().Get())) return inner;
      }
      return nullptr;
    };
    return find(enginePage->GetBlocks().Get());
  }
  QString ValueOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(field->GetId());
    return value ? value->GetText().Q() : QString();
  }
  CPoint At(int x, int y) const { return page->ImageToView(CPoint(x, y)); }
  void Drag(CDragOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> pageTemplate;
  Qel::CPtr<ITemplateNode> alphaField, bravoField, charlieField;
  Qel::CPtr<IPage> enginePage;
  Qel::CPtr<IDocument> document;
  CBoxViewSettings settings{"Shell\\DocumentBlockBoxTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  std::unique_ptr<CEnginePageTestView> view;
  CDocumentPage* page = nullptr;
};

TEST_F(DocumentBlockBoxTest, BoxesFollowTheEngineBlocksAndTheHiddenBlocksFlag) {
  ASSERT_EQ(page->GetRootBox()->GetChildCount(), 3);
  CPageBlockBox* alpha = BoxOf(alphaField);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->GetRegion().GetBoundingRect(), kAlpha) << "a page of the template's size takes its regions";
  EXPECT_EQ(alpha->GetColor(), colors->TextBlockColor.Get());
  CPageBlockBox* charlie = BoxOf(charlieField);
  ASSERT_TRUE(charlie);
  EXPECT_EQ(charlie->GetParent()->GetColor(), colors->GroupBlockColor.Get());
  EXPECT_FALSE(page->HasHiddenBlocks());

  // The engine clears a region: the box is disabled and leaves the selection; undo brings it back.
  view->SelectOnly(charlie);
  BlockOf(charlieField)->ClearRegion();
  EXPECT_EQ(BoxOf(charlieField), charlie) << "a changed block keeps its box";
  EXPECT_FALSE(charlie->IsEnabled());
  EXPECT_FALSE(charlie->IsSelected());
  EXPECT_TRUE(page->HasHiddenBlocks()) << "blocks inside groups count";
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_TRUE(charlie->IsEnabled());
  EXPECT_EQ(charlie->GetRegion().GetBoundingRect(), kCharlie);
  EXPECT_FALSE(page->HasHiddenBlocks());

  // The page placed anew on its template: the collection is read again and the boxes rebuilt.
  auto reports = Qel::MakeObject<CBlockReports>();
  Qel::CPtr<IBlocks> blocks = enginePage->GetBlocks();
  blocks->Advise(reports.Get(), 0);
  StorePageRegistration(enginePage.Get(), QTransform::fromTranslate(30, 20));
  EXPECT_EQ(reports->resets, 1);
  blocks->Unadvise(reports.Get());
  ASSERT_EQ(page->GetRootBox()->GetChildCount(), 3);
  EXPECT_EQ(BoxOf(alphaField)->GetRegion().GetBoundingRect(), CRect(130, 120, 730, 240));
  EXPECT_EQ(BoxOf(charlieField)->GetRegion().GetBoundingRect(), CRect(880, 170, 1180, 280));
}

TEST_F(DocumentBlockBoxTest, AResizeIsOneUndoStepThatReadsTheFieldAgain) {
  view->SelectOnly(BoxOf(alphaField));
  // Alpha's bottom edge goes down past the BRAVO line, then its top edge down to it: the field now reads BRAVO.
  CBoxResizeOperation down(view.get(), At(400, kAlpha.bottom), BoxOf(alphaField));
  Drag(down, At(400, kBravo.bottom));
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), CRect(100, 100, 700, 420));
  CBoxResizeOperation up(view.get(), At(400, kAlpha.top), BoxOf(alphaField));
  Drag(up, At(400, kBravo.top));
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), kBravo);
  EXPECT_EQ(BoxOf(alphaField)->GetRegion().GetBoundingRect(), kBravo);
  EXPECT_EQ(ValueOf(alphaField), "BRAVO") << "read again by the recogniser from its new place";
  EXPECT_TRUE(BoxOf(alphaField)->IsSelected());

  // Each resize is one step: undone, the regions of before come back and the box stays selected.
  undo->Undo();
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), CRect(100, 100, 700, 420));
  EXPECT_EQ(BoxOf(alphaField)->GetRegion().GetBoundingRect(), CRect(100, 100, 700, 420));
  EXPECT_TRUE(BoxOf(alphaField)->IsSelected());
  undo->Undo();
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), kAlpha);
  EXPECT_FALSE(undo->CanUndo());
  undo->Redo();
  undo->Redo();
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), kBravo);

  // A drag that ends where it started writes nothing and records no step.
  undo->Clear();
  CBoxResizeOperation still(view.get(), At(400, kBravo.bottom), BoxOf(alphaField));
  still.OnBeginDrag();
  still.MoveTo(At(400, kBravo.bottom + 30));
  still.MoveTo(At(400, kBravo.bottom));
  still.Commit();
  EXPECT_FALSE(undo->CanUndo());
}

TEST_F(DocumentBlockBoxTest, RegionsOnThePageOutliveTheProjectBeingReopened) {
  BlockOf(bravoField)->SetRegion({kAlpha});
  const QString path = project.workspace->GetPath().Q();
  view->RemoveAllPages();
  const int64_t pageId = enginePage->GetId();
  enginePage.Release();
  document.Release();
  project.batch.Release();
  project.workspace->CloseProject();
  project.workspace->OpenProject(path);
  Qel::CPtr<IPage> reopened = project.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  ASSERT_EQ(reopened->GetId(), pageId);
  Qel::CPtr<IBlocks> blocks = reopened->GetBlocks();
  ASSERT_EQ(blocks->GetCount(), 3);
  EXPECT_EQ(blocks->GetAt(1)->GetRegion().front(), kAlpha);
  EXPECT_EQ(blocks->GetAt(0)->GetRegion().front(), kAlpha);
  project.batch = project.workspace->GetBatches()->GetAt(0);
}

TEST_F(DocumentBlockBoxTest, AFailedReadingIsAWarningAndTheEditStays) {
  SetBlockReader(nullptr);
  QvTest::CScriptedMessages messages;
  CPageBlockBox* alpha = BoxOf(alphaField);
  view->SelectOnly(alpha);
  CBoxResizeOperation resize(view.get(), At(kAlpha.right, 160), alpha);
  Drag(resize, At(kAlpha.right - 200, 160));
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("ERR_EN_NO_BLOCK_READER"));
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front().right, kAlpha.right - 200);
  ASSERT_TRUE(undo->CanUndo()) << "the step stays, and undoes the edit";
  undo->Undo();
  EXPECT_EQ(BlockOf(alphaField)->GetRegion().front(), kAlpha);
}

TEST_F(DocumentBlockBoxTest, MovingAGroupMovesWhatItHoldsAndDeletingClearsTheRegion) {
  CBox* group = BoxOf(charlieField)->GetParent();
  auto reports = Qel::MakeObject<CBlockReports>();
  Qel::CPtr<IBlocks> inner = BlockOf(charlieField)->GetParentBlock()->GetChildBlocks();
  inner->Advise(reports.Get(), 0);
  view->SelectOnly(group);
  view->MoveSelectionBy(0, 0);
  EXPECT_FALSE(undo->CanUndo()) << "a move by nothing writes nothing";
  view->MoveSelectionBy(-40, 10);
  EXPECT_EQ(reports->reports, 1) << "the group's members are reported once";
  EXPECT_EQ(reports->changedCount, 1);
  inner->Unadvise(reports.Get());
  EXPECT_EQ(BlockOf(charlieField)->GetRegion().front(), CRect(810, 160, 1110, 270));
  EXPECT_EQ(BoxOf(charlieField)->GetRegion().GetBoundingRect(), CRect(810, 160, 1110, 270));
  undo->Undo();
  EXPECT_EQ(BlockOf(charlieField)->GetRegion().front(), kCharlie);

  // Deleting a box clears its block's region; undo gives it back.
  view->SelectOnly(BoxOf(bravoField));
  view->DeleteSelectedBoxes();
  EXPECT_FALSE(BlockOf(bravoField)->HasRegion());
  EXPECT_FALSE(BoxOf(bravoField)->IsEnabled());
  EXPECT_TRUE(page->HasHiddenBlocks());
  undo->Undo();
  EXPECT_TRUE(BoxOf(bravoField)->IsEnabled());
  EXPECT_EQ(BoxOf(bravoField)->GetRegion().GetBoundingRect(), kBravo);
}

// ---- the document box view

class CTestHost : public IDocumentBoxViewHost {
public:
  void FocusNodeInForm(ITemplateNode* field, bool select) override {
    focused.emplace_back(field);
    EXPECT_FALSE(select);
  }
  std::vector<Qel::CPtr<ITemplateNode>> focused;
};

// A document of three pages: two matched to the letter's page template, the last one to none.
class DocumentBoxViewTest : public DocumentBlockBoxTest {
protected:
  void SetUp() override {
    DocumentBlockBoxTest::SetUp();
    view.reset();
    Qel::CArray<Qel::CPtr<IPage>> added;
    project.batch->AddImageFiles(
        {SaveImage(project.folder, "second.png", true), SaveImage(project.folder, "third.png", true)}, &added, nullptr,
        document.Get(), 0);
    ASSERT_EQ(document->GetPages()->GetCount(), 3);
    StorePageAnalysis(document->GetPages()->GetAt(1).Get(), enginePage->GetSection(), pageTemplate->GetId());
    documentView = std::make_unique<CDocumentBoxView>(&host, &settings);
    documentView->Create(nullptr);
    documentView->GetSafeHwnd()->resize(1400, 900);
    QCoreApplication::processEvents();
    documentView->SetPageCollection(document->GetPages());
    undo->Clear();
  }
  void TearDown() override {
    SetBlockReader(nullptr);
    if (documentView) {
      documentView->SetPageCollection(nullptr);
      if (documentView->IsWindow()) documentView->DestroyWindow();
    }
    documentView.reset();
  }
  CDocumentPage* Shown(int index) const { return static_cast<CDocumentPage*>(documentView->GetPage(index)); }
  Qel::CPtr<IBlock> BlockOn(int page, const Qel::CPtr<ITemplateNode>& field) const {
    std::function<Qel::CPtr<IBlock>(IBlocks*)> find = [&](IBlocks* list) -> Qel::CPtr<IBlock> {
      for (int i = 0; list && i < list->GetCount(); ++i) {
        if (list->GetAt(i)->GetTemplateNode() == field) return list->GetAt(i);
        if (Qel::CPtr<IBlock> inner = find(list->GetAt(i)->GetChildBlocks().Get())) return inner;
      }
      return nullptr;
    };
    return find(document->GetPages()->GetAt(page)->GetBlocks().Get());
  }
  CBox* BoxOn(int page, const Qel::CPtr<ITemplateNode>& field) const {
    return documentView->FindBoxByObject(Qel::CPtr<Qel::IObject>(BlockOn(page, field).Get()));
  }
  // The view offset that takes a point of page `from` to the same image point of page `to`.
  Qel::CSize Between(int from, int to) const {
    const CPoint a = Shown(from)->ImageToView(CPoint(0, 0)), b = Shown(to)->ImageToView(CPoint(0, 0));
    return Qel::CSize(b.x - a.x, b.y - a.y);
  }

  CTestHost host;
  std::unique_ptr<CDocumentBoxView> documentView;
};

TEST_F(DocumentBoxViewTest, PagesFollowTheDocumentsPageCollection) {
  ASSERT_EQ(documentView->GetPageCount(), 3);
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(0));
  EXPECT_EQ(Shown(2)->GetRootBox()->GetChildCount(), 0) << "a page of no page template has no blocks";
  EXPECT_TRUE(documentView->GetUndoStack());

  // Removing the current page shows the first one left.
  documentView->ShowPage(Shown(1), true);
  document->DeletePages({document->GetPages()->GetAt(1)});
  ASSERT_EQ(documentView->GetPageCount(), 2);
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(0));

  // A page matched anew stays the same page of the view, current, and its boxes follow its new template.
  documentView->ShowPage(Shown(1), true);
  CDocumentPage* last = Shown(1);
  StorePageAnalysis(document->GetPages()->GetAt(1).Get(), enginePage->GetSection(), pageTemplate->GetId());
  ASSERT_EQ(documentView->GetPageCount(), 2);
  EXPECT_EQ(Shown(1), last);
  EXPECT_EQ(documentView->GetCurrentPage(), last);
  EXPECT_EQ(last->GetRootBox()->GetChildCount(), 3);

  // Pages added to the document come in their order.
  Qel::CArray<Qel::CPtr<IPage>> added;
  project.batch->AddImageFiles({SaveImage(project.folder, "fourth.png", false)}, &added, nullptr, document.Get(), 0);
  ASSERT_EQ(documentView->GetPageCount(), 3);
  EXPECT_EQ(Shown(2)->GetEnginePage(), added[0]);

  // Cleared, the view shows nothing; a view destroyed while still holding a collection leaves no listener behind.
  documentView->SetPageCollection(nullptr);
  EXPECT_EQ(documentView->GetPageCount(), 0);
  EXPECT_FALSE(documentView->GetUndoStack());
  documentView->SetPageCollection(document->GetPages());
  documentView->DestroyWindow();
  documentView.reset();
  project.batch->AddImageFiles({SaveImage(project.folder, "fifth.png", false)}, &added, nullptr, document.Get(), 0);
  EXPECT_EQ(document->GetPages()->GetCount(), 4);
}

TEST_F(DocumentBoxViewTest, BlocksMoveOnlyWhollyOntoAPageOfTheSameTemplate) {
  CBox* alpha = BoxOn(0, alphaField);
  ASSERT_TRUE(alpha);
  documentView->SelectOnly(alpha);
  // Straddling two pages, or onto the page of no template: nothing moves and no step is recorded.
  const Qel::CSize toSecond = Between(0, 1), toThird = Between(0, 2);
  documentView->MoveBoxes({alpha}, toSecond.cx, toSecond.cy - 150);
  documentView->MoveBoxes({alpha}, toThird.cx, toThird.cy);
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_EQ(BlockOn(0, alphaField)->GetRegion().front(), kAlpha);

  // Onto the second page, down by 200 pixels: the region moves there, the first page's block loses it, and the
  // field is read again from its new place (the BRAVO line).
  documentView->MoveBoxes({alpha}, toSecond.cx, toSecond.cy + 200);
  EXPECT_FALSE(BlockOn(0, alphaField)->HasRegion());
  EXPECT_EQ(BlockOn(1, alphaField)->GetRegion().front(), CRect(100, 300, 700, 420));
  EXPECT_EQ(ValueOf(alphaField), "BRAVO");
  EXPECT_TRUE(Shown(0)->HasHiddenBlocks());
  undo->Undo();
  EXPECT_EQ(BlockOn(0, alphaField)->GetRegion().front(), kAlpha);
  EXPECT_EQ(BlockOn(1, alphaField)->GetRegion().front(), kAlpha);
  EXPECT_FALSE(undo->CanUndo()) << "the move was one step";

  // A group takes what it holds along.
  CBox* group = BoxOn(0, charlieField)->GetParent();
  documentView->SelectOnly(group);
  documentView->MoveBoxes({group}, toSecond.cx, toSecond.cy + 10);
  EXPECT_EQ(BlockOn(1, charlieField)->GetRegion().front(), CRect(850, 160, 1150, 270));
  EXPECT_FALSE(BlockOn(0, charlieField)->HasRegion());
  EXPECT_EQ(BlockOn(1, charlieField)->GetParentBlock()->GetRegion().front(), CRect(800, 90, 1200, 610));
}

// At the smallest zoom one view pixel is 25 image pixels: a region moved to an edge of the page lands on it, whole,
// instead of passing it (and being cut by the page) or stopping short of it.
TEST_F(DocumentBoxViewTest, AtTheSmallestZoomARegionMovedToThePageEdgeLandsOnItWhole) {
  settings.SetScaleRatio(Qel::rational(1, 8));
  documentView->UpdateLayout();
  CDocumentPage* shown = Shown(0);
  const CRect pageRect = shown->GetRect();
  ASSERT_GT(pageRect.Width(), 0);
  struct CEdgeCase {
    const char* name;
    bool right, down;
    CRect expected;
  };
  const CEdgeCase cases[] = {
      {"bottom right", true, true, CRect(640, 580, 1240, 700)},
      {"top left", false, false, CRect(0, 0, 600, 120)},
  };
  for (const CEdgeCase& c : cases) {
    CBox* alpha = BoxOn(0, alphaField);
    ASSERT_TRUE(alpha) << c.name;
    documentView->SelectOnly(alpha);
    const CRect at = shown->ImageToView(BlockOn(0, alphaField)->GetRegion().front());
    const int dx = c.right ? pageRect.right - at.right : pageRect.left - at.left;
    const int dy = c.down ? pageRect.bottom - at.bottom : pageRect.top - at.top;
    ASSERT_TRUE(dx != 0 || dy != 0) << c.name;
    documentView->MoveBoxes({alpha}, dx, dy);
    EXPECT_EQ(BlockOn(0, alphaField)->GetRegion().front(), c.expected) << c.name;
  }
  // A move that stays inside the page keeps the view's offset in image pixels of the right axis.
  CBox* alpha = BoxOn(0, alphaField);
  documentView->SelectOnly(alpha);
  documentView->MoveBoxes({alpha}, 4, 4);
  const Qel::CSize offset = shown->ViewToImage(Qel::CSize(4, 4));
  EXPECT_EQ(BlockOn(0, alphaField)->GetRegion().front(), CRect(offset.cx, offset.cy, offset.cx + 600, offset.cy + 120));
}

TEST_F(DocumentBoxViewTest, FieldsChosenInTheFormAreSelectedAndADoubleClickFocusesTheField) {
  documentView->SelectFields(bravoField.Get());
  CBox* bravo = BoxOn(0, bravoField);
  EXPECT_TRUE(bravo->IsSelected());
  EXPECT_TRUE(BoxOn(1, bravoField)->IsSelected()) << "every block of the field";
  EXPECT_TRUE(documentView->AreFieldsHighlighted());
  EXPECT_EQ(bravo->GetExtraMargin(), 20);
  documentView->SelectOnly(BoxOn(0, alphaField));
  EXPECT_FALSE(documentView->AreFieldsHighlighted());
  EXPECT_EQ(bravo->GetExtraMargin(), 0);

  BlockOn(0, alphaField)->ClearRegion();
  BlockOn(1, alphaField)->ClearRegion();
  documentView->SelectFields(alphaField.Get());
  EXPECT_FALSE(documentView->AreFieldsHighlighted()) << "a field with no region shown selects nothing";

  documentView->OnBoxDoubleClick(BoxOn(0, charlieField));
  ASSERT_EQ(host.focused.size(), 1u);
  EXPECT_EQ(host.focused[0], charlieField);
}

TEST_F(DocumentBoxViewTest, ADrawnRegionIsOfferedToTheFieldsWithoutOneAndTheChosenOneReadsThere) {
  CBaseTool* create = documentView->GetTool(CBoxCreateTool::kCommandId);
  ASSERT_TRUE(create);
  EXPECT_FALSE(create->IsAvailable()) << "every field has its region";

  // A stroke without width becomes 200 image pixels wide, as far as the page's edge.
  const CPoint top = Shown(0)->ImageToView(CPoint(1100, 100)), bottom = Shown(0)->ImageToView(CPoint(1100, 300));
  const CRect stroke(top.x, top.y, bottom.x, bottom.y);
  EXPECT_EQ(CBoxCreateDragOperation::RegionOfBand(Shown(0), stroke), CRect(1100, 100, 1240, 300));
  const CPoint dot = Shown(0)->ImageToView(CPoint(300, 500));
  EXPECT_EQ(CBoxCreateDragOperation::RegionOfBand(Shown(0), CRect(dot.x, dot.y, dot.x, dot.y)),
            CRect(300, 500, 500, 550));

  BlockOn(0, alphaField)->ClearRegion();
  BlockOn(1, alphaField)->ClearRegion();
  BlockOn(0, charlieField)->ClearRegion();
  BlockOn(1, bravoField)->ClearRegion();
  EXPECT_TRUE(create->IsAvailable());

  // Inside the group's region its member without region is a candidate too; so are the blocks of the other page of
  // the same template.
  std::vector<CPageBlockBox*> candidates =
      CBoxCreateDragOperation::CollectCandidates(documentView.get(), Shown(0), kCharlie);
  std::vector<QString> names;
  for (CPageBlockBox* box : candidates) names.push_back(box->GetBlock()->GetTemplateNode()->GetName().Q());
  EXPECT_EQ(names, (std::vector<QString>{"Alpha", "Charlie", "Alpha", "Bravo"}));
  EXPECT_EQ(CBoxCreateDragOperation::CollectCandidates(documentView.get(), Shown(0), CRect(10, 650, 50, 690)).size(),
            3u)
      << "outside the group its member is not offered";

  // The list keeps one entry per field, sorted by name.
  CMatchFieldList list(documentView.get(), candidates, kCharlie, Shown(0));
  std::vector<QString> items;
  for (const auto& item : list.Items()) items.push_back(item->GetText().Q());
  EXPECT_EQ(items, (std::vector<QString>{"Alpha", "Bravo", "Charlie"}));

  // Charlie takes the rectangle: one step, and the field reads DELTA there.
  undo->Clear();
  list.Items()[2]->Execute();
  EXPECT_EQ(BlockOn(0, charlieField)->GetRegion().front(), kCharlie);
  EXPECT_EQ(ValueOf(charlieField), "DELTA");
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_FALSE(BlockOn(0, charlieField)->HasRegion());
  EXPECT_FALSE(undo->CanUndo());
  // Bravo's entry is the block of the second page: the region drawn on the first page goes to the first page's
  // block of the field.
  list.Items()[1]->Execute();
  ASSERT_TRUE(BlockOn(0, bravoField)->HasRegion());
  EXPECT_EQ(BlockOn(0, bravoField)->GetRegion().front(), kCharlie);
  EXPECT_FALSE(BlockOn(1, bravoField)->HasRegion());
}

// ---- the field popup, tools, panes and frame of the document view

// Counts the requests to read blocks again, reading them with the real recogniser.
class CCountingReader : public IBlockReader {
public:
  void ReadBlocks(IPage* page, const std::vector<Qel::CPtr<IBlock>>& blocks) override {
    ++requests;
    real.ReadBlocks(page, blocks);
  }
  Recognition::CBlockRereader real;
  int requests = 0;
};

CRect ViewRectOf(const CBox* box) {
  CRect rect;
  box->GetViewRect(rect, false);
  return rect;
}

// What the field popup showed, and whether one showed at all.
struct CPopupAnswer {
  bool shown = false;
  std::vector<QString> entries;
};

void PostKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Answers the next popup list as a person would once its loop runs: notes its entries and chooses the one with
// the text, or dismisses it with Esc when there is none.
std::shared_ptr<CPopupAnswer> AnswerPopup(const QString& choice) {
  auto answer = std::make_shared<CPopupAnswer>();
  QTimer::singleShot(0, [answer, choice] {
    QTreeWidget* tree = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* candidate = qobject_cast<QTreeWidget*>(widget); candidate && candidate->isVisible()) tree = candidate;
    if (!tree) return;
    answer->shown = true;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) answer->entries.push_back(tree->topLevelItem(i)->text(0));
    const QList<QTreeWidgetItem*> found = tree->findItems(choice, Qt::MatchExactly);
    if (found.isEmpty()) {
      PostKey(tree, Qt::Key_Escape);
      return;
    }
    tree->setCurrentItem(found[0]);
    PostKey(tree, Qt::Key_Return);
  });
  return answer;
}

// A drag of the operation from one image point of a page to another, released there.
void DragOnPage(CDragOperation& operation, CPage* page, const CPoint& from, const CPoint& to) {
  ASSERT_EQ(operation.GetStartPoint(), page->ImageToView(from));
  ASSERT_TRUE(operation.CanBegin());
  operation.OnBeginDrag();
  operation.MoveTo(page->ImageToView(to));
  operation.Commit();
  // A popup that was never shown leaves its answer waiting: it finds none now.
  QCoreApplication::processEvents();
}

TEST_F(DocumentBoxViewTest, PagesOfObjectsAreShownAtIdleAndAViewWithoutPagesOffersNothing) {
  documentView->ShowObjectPage(Qel::CPtr<Qel::IObject>(BlockOn(1, bravoField).Get()));
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(0)) << "not before the idle update";
  documentView->OnIdleUpdate();
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(1));

  // Removing the current last page shows the first; removing every page leaves none current.
  documentView->ShowPage(Shown(2), true);
  document->DeletePages({document->GetPages()->GetAt(2)});
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(0));
  document->DeletePages({document->GetPages()->GetAt(0), document->GetPages()->GetAt(1)});
  EXPECT_EQ(documentView->GetPageCount(), 0);
  EXPECT_EQ(documentView->GetCurrentPage(), nullptr);
  EXPECT_FALSE(documentView->GetUndoStack());
  EXPECT_FALSE(documentView->GetTool(CBoxCreateTool::kCommandId)->IsAvailable());
  EXPECT_EQ(documentView->GetPagePaneText(), Qel::CUnicodeString());
  EXPECT_EQ(documentView->GetPagePaneIcon(), -1);
}

TEST_F(DocumentBoxViewTest, AMoveOntoAnotherPageReadsOnceAndOnlyPageLevelRegionsMayLeaveTheirPage) {
  auto reader = std::make_shared<CCountingReader>();
  SetBlockReader(reader);
  CBox* alpha = BoxOn(0, alphaField);
  CBox* charlie = BoxOn(0, charlieField);
  CDocumentBoxMoveOperation operation(documentView.get(), ViewRectOf(alpha).CenterPoint());
  // A page-level region of a page template that another page uses may go anywhere; a nested one stays in its group.
  EXPECT_EQ(operation.GetMoveLimit(alpha), CRect(CPoint(0, 0), documentView->GetContentSize()));
  EXPECT_EQ(operation.GetMoveLimit(charlie), ViewRectOf(charlie->GetParent()));
  documentView->SelectOnly(charlie->GetParent());
  EXPECT_EQ(operation.GetMoveLimit(charlie), CRect()) << "it moves with its selected group";

  const Qel::CSize toSecond = Between(0, 1);
  documentView->SelectOnly(alpha);
  documentView->MoveBoxes({alpha}, toSecond.cx, toSecond.cy + 200);
  EXPECT_EQ(reader->requests, 1);
  EXPECT_EQ(ValueOf(alphaField), "BRAVO");

  // Without another page of its page template the region stays on its page.
  document->DeletePages({document->GetPages()->GetAt(1)});
  CBox* bravo = BoxOn(0, bravoField);
  EXPECT_EQ(operation.GetMoveLimit(bravo), ViewRectOf(Shown(0)->GetRootBox()));
}

TEST_F(DocumentBoxViewTest, ARegionDrawnWithTheRegionToolGoesToTheFieldChosenInThePopup) {
  CBoxCreateDragOperation full(documentView.get(), Shown(0)->ImageToView(CPoint(300, 640)));
  EXPECT_FALSE(full.CanBegin()) << "every field has its region";
  EXPECT_EQ(full.GetCursorName(), Qel::CUnicodeString("PM_STOPCURSOR"));

  BlockOn(0, alphaField)->ClearRegion();
  BlockOn(1, alphaField)->ClearRegion();
  BlockOn(0, charlieField)->ClearRegion();
  undo->Clear();
  EXPECT_EQ(full.GetCursorName(), Qel::CUnicodeString("PM_ADD_REGION"));

  // A stroke without width at x 1100 becomes 200 image pixels wide, clipped at the page's right edge; it reaches
  // out of the group, so only Alpha (of both pages, offered once) may take it.
  CBoxCreateDragOperation stroke(documentView.get(), Shown(0)->ImageToView(CPoint(1100, 100)));
  auto answer = AnswerPopup("Alpha");
  DragOnPage(stroke, Shown(0), CPoint(1100, 100), CPoint(1100, 300));
  EXPECT_TRUE(answer->shown);
  EXPECT_EQ(answer->entries, (std::vector<QString>{"Alpha"}));
  ASSERT_TRUE(BlockOn(0, alphaField)->HasRegion());
  EXPECT_EQ(BlockOn(0, alphaField)->GetRegion().front(), CRect(1100, 100, 1240, 300));
  EXPECT_FALSE(BlockOn(1, alphaField)->HasRegion());

  // Inside the group its member without region is offered too; chosen, it reads its field there.
  CBoxCreateDragOperation inside(documentView.get(), Shown(0)->ImageToView(kCharlie.TopLeft()));
  answer = AnswerPopup("Charlie");
  DragOnPage(inside, Shown(0), kCharlie.TopLeft(), kCharlie.BottomRight());
  EXPECT_EQ(answer->entries, (std::vector<QString>{"Alpha", "Charlie"}));
  EXPECT_EQ(BlockOn(0, charlieField)->GetRegion().front(), kCharlie);
  EXPECT_EQ(ValueOf(charlieField), "DELTA");
  EXPECT_TRUE(BoxOn(0, charlieField)->IsEnabled());

  // Dismissed, the popup changes nothing; each choice was one step.
  CBoxCreateDragOperation dismissed(documentView.get(), Shown(0)->ImageToView(CPoint(100, 620)));
  answer = AnswerPopup("");
  DragOnPage(dismissed, Shown(0), CPoint(100, 620), CPoint(300, 680));
  EXPECT_TRUE(answer->shown);
  EXPECT_FALSE(BlockOn(1, alphaField)->HasRegion());
  undo->Undo();
  EXPECT_FALSE(BlockOn(0, charlieField)->HasRegion());
  EXPECT_TRUE(BlockOn(0, alphaField)->HasRegion());
  undo->Undo();
  EXPECT_FALSE(BlockOn(0, alphaField)->HasRegion());
  EXPECT_FALSE(undo->CanUndo());
}

// The letter with more fields: a table, a second block of Charlie at page level, and apple and Zulu.
class DocumentBoxViewMoreFieldsTest : public DocumentBoxViewTest {
protected:
  void AddFields(ITemplateBlocks* blocks) override {
    Qel::CPtr<ITemplateBlock> table = blocks->CreateField(TNT_Table, {kTable}, "Items");
    table->GetChildBlocks()->CreateField(TNT_Text, {kTable}, "Code");
    tableField = table->GetTemplateNode();
    blocks->CreateForField(charlieField.Get(), {CRect(100, 500, 400, 600)});
    appleField = blocks->CreateField(TNT_Text, {CRect(450, 500, 700, 560)}, "apple")->GetTemplateNode();
    zuluField = blocks->CreateField(TNT_Text, {CRect(450, 600, 700, 660)}, "Zulu")->GetTemplateNode();
  }
  const CRect kTable{720, 620, 1200, 690};
  Qel::CPtr<ITemplateNode> tableField, appleField, zuluField;
};

TEST_F(DocumentBoxViewMoreFieldsTest, ATableThatGetsItsRegionGetsItsFirstRowInTheSameStep) {
  Qel::CPtr<ITemplateNode> table = tableField;
  Qel::CPtr<IBlock> tableBlock = BlockOn(0, table);
  ASSERT_TRUE(tableBlock);
  tableBlock->ClearRegion();
  undo->Clear();
  ASSERT_TRUE(documentView->GetTool(CBoxCreateTool::kCommandId)->IsAvailable());

  CBoxCreateDragOperation band(documentView.get(), Shown(0)->ImageToView(kTable.TopLeft()));
  auto answer = AnswerPopup("Items");
  DragOnPage(band, Shown(0), kTable.TopLeft(), kTable.BottomRight());
  EXPECT_EQ(answer->entries, (std::vector<QString>{"Items"}));
  tableBlock = BlockOn(0, table);
  ASSERT_TRUE(tableBlock->HasRegion());
  EXPECT_EQ(tableBlock->GetRegion().front(), kTable);
  ASSERT_TRUE(tableBlock->GetChildBlocks());
  EXPECT_EQ(tableBlock->GetChildBlocks()->GetCount(), 1) << "the band at the centre is matched to the first row";
  undo->Undo();
  tableBlock = BlockOn(0, table);
  EXPECT_FALSE(tableBlock->HasRegion());
  EXPECT_EQ(tableBlock->GetChildBlocks() ? tableBlock->GetChildBlocks()->GetCount() : 0, 0);
  EXPECT_FALSE(undo->CanUndo()) << "region and row were one step";
}

TEST_F(DocumentBoxViewMoreFieldsTest, TheFieldListKeepsTheDeepestBlockOfAFieldAndSortsCaptionsExactly) {
  Qel::CPtr<ITemplateNode> apple = appleField, zulu = zuluField;
  // Both blocks of Charlie lose their regions on the first page, as do apple and Zulu.
  std::vector<Qel::CPtr<IBlock>> charlies;
  for (int i = 0; i < enginePage->GetBlocks()->GetCount(); ++i) {
    Qel::CPtr<IBlock> block = enginePage->GetBlocks()->GetAt(i);
    if (block->GetTemplateNode() == charlieField || block->GetTemplateNode() == apple ||
        block->GetTemplateNode() == zulu)
      block->ClearRegion();
  }
  BlockOn(0, charlieField)->ClearRegion();
  undo->Clear();

  std::vector<CPageBlockBox*> candidates =
      CBoxCreateDragOperation::CollectCandidates(documentView.get(), Shown(0), kCharlie);
  ASSERT_EQ(candidates.size(), 4u) << "Charlie at page level and in the group, apple and Zulu";
  std::vector<CPageBlockBox*> sorted = CMatchFieldList::SortedCandidates(candidates);
  std::vector<QString> names;
  for (CPageBlockBox* box : sorted) names.push_back(box->GetBlock()->GetTemplateNode()->GetName().Q());
  EXPECT_EQ(names, (std::vector<QString>{"Charlie", "Zulu", "apple"})) << "capitals before small letters";
  EXPECT_TRUE(sorted[0]->GetBlock()->GetParentBlock()) << "of Charlie's two blocks the one in the group";

  // Chosen in the popup, the group's member takes the region.
  CBoxCreateDragOperation band(documentView.get(), Shown(0)->ImageToView(kCharlie.TopLeft()));
  auto answer = AnswerPopup("Charlie");
  DragOnPage(band, Shown(0), kCharlie.TopLeft(), kCharlie.BottomRight());
  EXPECT_EQ(answer->entries, (std::vector<QString>{"Charlie", "Zulu", "apple"}));
  EXPECT_EQ(BlockOn(0, charlieField)->GetRegion().front(), kCharlie);
  EXPECT_TRUE(BlockOn(0, charlieField)->GetParentBlock());
}

TEST_F(DocumentBoxViewTest, ABandOverEmptyAreaOffersTheFieldsWithoutRegionAndOneThatSelectsDoesNot) {
  BlockOn(0, bravoField)->ClearRegion();
  undo->Clear();
  // The band holds Alpha's box: it selects it and offers nothing.
  CDocBoxSelectOperation selecting(documentView.get(), Shown(0)->ImageToView(CPoint(50, 50)), 0);
  auto answer = AnswerPopup("Bravo");
  DragOnPage(selecting, Shown(0), CPoint(50, 50), CPoint(750, 250));
  EXPECT_FALSE(answer->shown);
  EXPECT_TRUE(BoxOn(0, alphaField)->IsSelected());

  // Over empty area it selects nothing and Bravo, chosen, takes the band.
  CDocBoxSelectOperation empty(documentView.get(), Shown(0)->ImageToView(CPoint(100, 300)), 0);
  answer = AnswerPopup("Bravo");
  DragOnPage(empty, Shown(0), CPoint(100, 300), CPoint(700, 420));
  EXPECT_TRUE(answer->shown);
  EXPECT_EQ(BlockOn(0, bravoField)->GetRegion().front(), kBravo);
  EXPECT_EQ(ValueOf(bravoField), "BRAVO");
}

TEST_F(DocumentBoxViewTest, ToolsChooseTheirOperationsInTheirOrder) {
  auto* select = static_cast<CBoxTool*>(documentView->GetTool(CBoxSelectTool::kCommandId));
  auto* create = static_cast<CBoxTool*>(documentView->GetTool(CBoxCreateTool::kCommandId));
  ASSERT_TRUE(dynamic_cast<CDocBoxSelectTool*>(select));
  ASSERT_TRUE(create);

  // The region tool: available with a block without region or with a table shown.
  EXPECT_FALSE(create->IsAvailable());
  documentView->IncrementShownTables();
  EXPECT_TRUE(create->IsAvailable());
  documentView->DecrementShownTables();
  EXPECT_FALSE(create->IsAvailable());
  BlockOn(1, bravoField)->ClearRegion();
  EXPECT_TRUE(create->IsAvailable());

  CBox* alpha = BoxOn(0, alphaField);
  const CPoint empty = Shown(0)->ImageToView(CPoint(300, 650));
  const CPoint inside = Shown(0)->ImageToView(CPoint(400, 180));
  const CPoint outline = Shown(0)->ImageToView(CPoint(kAlpha.left, 120));
  struct TCase {
    const char* what;
    CBoxTool* tool;
    bool alphaSelected;
    CPoint point;
    unsigned flags;
    std::function<bool(CDragOperation*)> drag;
    std::function<bool(CClickOperation*)> click;
  };
  const auto isBand = [](CDragOperation* d) { return dynamic_cast<CDocBoxSelectOperation*>(d) != nullptr; };
  const auto isMove = [](CDragOperation* d) { return dynamic_cast<CDocumentBoxMoveOperation*>(d) != nullptr; };
  const auto isPart = [](CDragOperation* d) { return dynamic_cast<CBoxPartChangeOperation*>(d) != nullptr; };
  const auto isCreate = [](CDragOperation* d) { return dynamic_cast<CBoxCreateDragOperation*>(d) != nullptr; };
  const auto isActivate = [](CClickOperation* c) { return dynamic_cast<CBoxActivateOperation*>(c) != nullptr; };
  const TCase cases[] = {
      {"select: Alt with nothing selected is a band", select, false, empty, MKF_Alt, isBand, isActivate},
      {"select: the outline of a selected box moves it", select, true, outline, 0, isMove, isActivate},
      {"select: Shift with one box changes its parts", select, true, inside, MKF_Shift, isPart, isActivate},
      {"select: otherwise a band", select, true, inside, MKF_Control, isBand, isActivate},
      {"region: the outline of a selected box moves it", create, true, outline, 0, isMove, isActivate},
      {"region: Shift with one box changes its parts", create, true, inside, MKF_Shift, isPart, isActivate},
      {"region: otherwise a region is drawn", create, false, empty, 0, isCreate, isActivate},
  };
  for (const TCase& c : cases) {
    if (c.alphaSelected)
      documentView->SelectOnly(alpha);
    else
      documentView->DeselectAll();
    c.tool->CreateOperations(c.point, c.flags);
    EXPECT_TRUE(c.drag(c.tool->GetDragOperation())) << c.what;
    EXPECT_TRUE(c.click(c.tool->GetClickOperation())) << c.what;
  }
}

TEST_F(DocumentBoxViewTest, PanesNameTheToolsPromptTheSelectedFieldAndThePage) {
  // The prompt pane: the tool's prompt while the window says nothing or its default, else what the window says.
  documentView->SetMessageText(Qel::CMessage("MSG_DEF_MESSAGE"));
  EXPECT_EQ(documentView->GetPromptPaneText(), documentView->GetCurrentTool()->GetPrompt());
  documentView->SetMessageText("Saving the batch");
  EXPECT_EQ(documentView->GetPromptPaneText(), Qel::CUnicodeString("Saving the batch"));
  Wex::CCmdUI prompt(CDocumentBoxView::ID_PANE_PROMPT);
  EXPECT_TRUE(documentView->OnCmdMsg(CDocumentBoxView::ID_PANE_PROMPT, Wex::CN_UPDATE_COMMAND_UI, &prompt));
  EXPECT_EQ(prompt.GetText(), Qel::CUnicodeString("Saving the batch"));

  // The selected-field pane: the caption of the one selected field.
  Wex::CCmdUI field(CDocumentBoxView::ID_PANE_SELECTED_FIELD);
  documentView->SelectOnly(BoxOn(0, charlieField));
  EXPECT_TRUE(documentView->OnCmdMsg(CDocumentBoxView::ID_PANE_SELECTED_FIELD, Wex::CN_UPDATE_COMMAND_UI, &field));
  EXPECT_EQ(field.GetText().Q(), "Charlie - Group (" + Qel::CMessage("MSG_SH_TEXT_TYPE").Q() + ")");
  BoxOn(0, alphaField)->SetSelected(true);
  EXPECT_EQ(documentView->GetSelectedFieldPaneText(), Qel::CUnicodeString()) << "two selected";

  // The page pane: the page and its page template, or the page alone.
  Qel::CUnicodeString title;
  Shown(0)->GetTitle(title);
  documentView->ShowPage(Shown(0), false);
  EXPECT_EQ(documentView->GetPagePaneText(),
            Qel::CMessage(
                "MSG_SH_FIELD_PANE_TEXT", title,
                Qel::CMessage("MSG_SH_PAGE_TEMPLATE_NAME", definition->GetTemplateNodes()->GetAt(0)->GetName(), "1")));
  EXPECT_EQ(documentView->GetPagePaneIcon(), document->IsRecognized() ? 3 : 2);
  Shown(2)->GetTitle(title);
  documentView->ShowPage(Shown(2), false);
  EXPECT_EQ(documentView->GetPagePaneText(), title);
  EXPECT_EQ(documentView->GetPagePaneIcon(), 0);

  // The table tools the view lacks are never available; the cell menu's commands always are.
  for (Wex::UINT id : {Wex::UINT(CDocumentBoxView::ID_SELECT_COLUMN), Wex::UINT(CDocumentBoxView::ID_SELECT_ROW)}) {
    Wex::CCmdUI ui(id);
    EXPECT_TRUE(documentView->OnCmdMsg(id, Wex::CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_TRUE(ui.IsEnabled());
  }
}

TEST_F(DocumentBoxViewTest, FieldCaptionsNameTheFieldItsContainerAndItsDataType) {
  Qel::CPtr<ITemplateNode> section = definition->GetTemplateNodes()->GetAt(0);
  Qel::CPtr<ITemplateNodes> fields = section->GetChildNodes();
  struct TCase {
    int nodeType;
    const char* name;
    const char* type;  // the data type's message, none for nodes without values
  };
  const TCase cases[] = {{TNT_Number, "Amount", "MSG_SH_NUMBER_TYPE"},
                         {TNT_Date, "Due", "MSG_SH_DATETIME_TYPE"},
                         {TNT_Picture, "Logo", "MSG_SH_PICTURE_TYPE"},
                         {TNT_Checkmark, "Paid", "MSG_SH_BOOLEAN_TYPE"},
                         {TNT_CheckmarkGroup, "Ways", "MSG_SH_CHOICE_TYPE"},
                         {TNT_Barcode, "Code", "MSG_SH_TEXT_TYPE"},
                         {TNT_Group, "Lines", nullptr},
                         {TNT_Table, "Rows", nullptr}};
  for (const TCase& c : cases) {
    Qel::CPtr<ITemplateNode> node = fields->CreateNode(c.nodeType, c.name);
    QString expected = c.name;
    if (c.type) expected += " (" + Qel::CMessage(c.type).Q() + ")";
    EXPECT_EQ(GetFieldCaption(node.Get()).Q(), expected) << c.name;
  }
  // Text fields read as dates, numbers and amounts are named by that type, not by a kind of text.
  for (const auto& [dataType, name, type] : {std::tuple{int(FVT_Date), "Delivered", "MSG_SH_DATETIME_TYPE"},
                                             std::tuple{int(FVT_Number), "Count", "MSG_SH_NUMBER_TYPE"},
                                             std::tuple{int(FVT_Currency), "Total", "MSG_SH_SIMPLE_CURRENCY_TYPE"},
                                             std::tuple{int(FVT_Text), "Remark", "MSG_SH_TEXT_TYPE"}}) {
    Qel::CPtr<ITemplateNode> node = fields->CreateNode(TNT_Text, name);
    node->SetDataType(dataType);
    EXPECT_EQ(GetFieldCaption(node.Get()).Q(), QString(name) + " (" + Qel::CMessage(type).Q() + ")") << name;
  }
  EXPECT_EQ(GetFieldCaption(nullptr), Qel::CUnicodeString());
  EXPECT_EQ(GetDocumentNodeFullName(section.Get()), Qel::CUnicodeString()) << "a section has no name of its own";

  // Text fields name their kind of text.
  const char* const textKinds[] = {"MSG_SH_TEXT_TYPE",     "MSG_SH_ADDRESS_TYPE", "MSG_SH_NAME_TYPE",
                                   "MSG_SH_SPECIAL_TYPE",  "MSG_SH_CUSTOM_TYPE",  "MSG_SH_SIMPLE_CURRENCY_TYPE",
                                   "MSG_SH_DATETIME_TYPE", "MSG_SH_NUMBER_TYPE"};
  for (int kind = 0; kind < 8; ++kind) {
    const TFieldDataType type{0, kind};
    EXPECT_EQ(GetDataTypeName(&type), Qel::CMessage(textKinds[kind])) << kind;
  }
  const TFieldDataType none{-1, 0}, currency{6, 0};
  EXPECT_EQ(GetDataTypeName(&none), Qel::CMessage("MSG_SH_NONE_TYPE"));
  EXPECT_EQ(GetDataTypeName(&currency), Qel::CMessage("MSG_SH_SIMPLE_CURRENCY_TYPE"));
}

TEST_F(DocumentBoxViewTest, TheHighlightedFieldGetsAHaloAndWithTheOptionOnlyItIsDrawn) {
  ASSERT_FALSE(CDocumentBoxView::GetDrawOnlyEditedBox());
  // Tall enough that selecting scrolls nothing away.
  documentView->GetSafeHwnd()->resize(1400, 1600);
  QCoreApplication::processEvents();
  documentView->UpdateLayout();
  documentView->ShowPage(Shown(0), true);
  const auto pixelAt = [&](const CPoint& image) {
    const QImage picture = documentView->GetSafeHwnd()->grab().toImage();
    const CPoint client = documentView->ContentToClient(Shown(0)->ImageToView(image));
    return picture.pixelColor(client.x, client.y);
  };
  const CPoint bravoEdge(kBravo.left - 2, 360), beside(kBravo.left - 10, 360), alphaEdge(kAlpha.left, 160);
  const QColor plain = pixelAt(beside);
  EXPECT_NE(pixelAt(alphaEdge), QColor(Qt::white)) << "every box is drawn";

  documentView->SelectFields(bravoField.Get());
  EXPECT_NE(pixelAt(beside), plain) << "the halo covers the room beside the field";
  CDocumentBoxView::SetDrawOnlyEditedBox(true);
  EXPECT_FALSE(documentView->AreAllBoxesDrawn());
  EXPECT_EQ(pixelAt(alphaEdge), QColor(Qt::white)) << "other boxes are not drawn";
  EXPECT_NE(pixelAt(bravoEdge), QColor(Qt::white)) << "the highlighted one is";
  CDocumentBoxView::SetDrawOnlyEditedBox(false);
}

// A host whose form view reports the rectangles of the field being edited.
class CMarkingHost : public CTestHost {
public:
  bool HasFormView() const override { return true; }
  std::vector<CEditMark> GetFocusedFieldMarks() const override { return marks; }
  std::vector<CEditMark> marks;
};

TEST_F(DocumentBoxViewTest, EditMarksFollowTheFormAndAreDrawnOverTheImage) {
  CMarkingHost marking;
  documentView->SetPageCollection(nullptr);
  documentView->DestroyWindow();
  documentView = std::make_unique<CDocumentBoxView>(&marking, &settings);
  documentView->Create(nullptr);
  documentView->GetSafeHwnd()->resize(1400, 900);
  QCoreApplication::processEvents();
  documentView->SetPageCollection(document->GetPages());

  // A mark on the second page: taken at idle, the view scrolls to it; the image shows through the mark's colour.
  const CRect mark(150, 320, 300, 400);
  marking.marks = {CEditMark{nullptr, mark}, CEditMark{BlockOn(1, bravoField).Get(), mark}};
  documentView->OnIdleUpdate();
  ASSERT_EQ(documentView->GetEditMarks().size(), 2u);
  const QImage picture = documentView->GetSafeHwnd()->grab().toImage();
  const CPoint inside = documentView->ContentToClient(Shown(1)->ImageToView(CPoint(155, 325)));
  ASSERT_TRUE(QRect(QPoint(0, 0), picture.size()).contains(inside.Q())) << "scrolled into view";
  const Wex::COLORREF highlight = colors->HighlightColor.Get();
  EXPECT_EQ(picture.pixelColor(inside.Q()), Wex::ToQColor(highlight)) << "white masked by the highlight colour";
  marking.marks.clear();
  documentView->OnIdleUpdate();
  EXPECT_TRUE(documentView->GetEditMarks().empty());
}

TEST_F(DocumentBoxViewTest, TheFrameShowsTheToolsButTheTableLineAndColumnTools) {
  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  if (!CDocumentEditorSettings::Instance())
    editorSettings = LoadDocumentEditorSettings("Shell\\DocumentBoxViewTest\\DocumentFrame");
  CDocumentEditorSettings& editor = CDocumentEditorSettings::Get();
  auto frame = std::make_unique<CDocumentBoxViewFrame>(&host, &settings);
  ASSERT_TRUE(frame->CreateFrame("Pages", nullptr));
  frame->GetSafeHwnd()->resize(800, 600);
  QCoreApplication::processEvents();
  Wex::CToolBar& bar = frame->GetToolBar();
  for (Wex::UINT id : {40025u, 40027u, 40044u, 40545u}) EXPECT_GE(bar.CommandToIndex(id), 0) << id;
  for (Wex::UINT id : {40022u, 40500u}) EXPECT_EQ(bar.CommandToIndex(id), -1) << id;
  ASSERT_EQ(frame->GetReBar().IDToIndex(CDocumentBoxViewFrame::kToolBarBand), 0);

  // The band follows the setting of the editor's current mode.
  for (bool formMode : {true, false})
    for (bool show : {true, false}) {
      editor.FormMode = formMode;
      (formMode ? editor.ShowLayoutToolBarInDataMode : editor.ShowLayoutToolBarInImageMode) = show;
      frame->ShowLayoutToolBar();
      EXPECT_EQ(frame->GetReBar().IsBandVisible(0), show) << formMode << show;
    }

  // The view lies below the bar; the region tool's button follows its availability.
  frame->GetDocumentView()->SetPageCollection(document->GetPages());
  editor.FormMode = true;
  editor.ShowLayoutToolBarInDataMode = true;
  frame->ShowLayoutToolBar();
  frame->DoRecalcLayout();
  EXPECT_GE(frame->GetView()->GetSafeHwnd()->geometry().top(), frame->GetReBar().GetBarHeight());
  frame->OnIdleUpdate();
  EXPECT_FALSE(bar.GetButtonAction(bar.CommandToIndex(40027))->isEnabled());
  BlockOn(0, alphaField)->ClearRegion();
  frame->OnIdleUpdate();
  EXPECT_TRUE(bar.GetButtonAction(bar.CommandToIndex(40027))->isEnabled());
  frame->GetDocumentView()->SetPageCollection(nullptr);
  frame.reset();
}

TEST_F(DocumentBoxViewMoreFieldsTest, ContextMenusFollowTheSelectionAndACellsMenuSelectsItsColumn) {
  // The table gets a matched row, and so a cell.
  BlockOn(0, tableField)->SetRegion({kTable});
  auto* engineTable = dynamic_cast<ITableBlock*>(BlockOn(0, tableField).Get());
  engineTable->AddHorizontalSplitter(kTable.top + 35);
  engineTable->MatchRowAt(CPoint(kTable.left + 20, kTable.top + 10));
  ASSERT_EQ(BlockOn(0, tableField)->GetChildBlocks()->GetCount(), 1);
  auto* table = dynamic_cast<CPageTableBox*>(BoxOn(0, tableField));
  ASSERT_TRUE(table);

  std::vector<std::vector<Wex::UINT>> menus;
  Wex::UINT answer = 0;
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    std::vector<Wex::UINT> commands;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
      if (const Wex::UINT command = Wex::GetActionCommand(action)) {
        commands.push_back(command);
        if (command == answer) chosen = action;
      }
    menus.push_back(commands);
    return chosen;
  });
  const auto rightClick = [&](const CPoint& image) {
    const CPoint client = documentView->ContentToClient(Shown(0)->ImageToView(image));
    const QPoint screen = documentView->GetSafeHwnd()->mapToGlobal(client.Q());
    documentView->ShowContextMenu(screen.x(), screen.y());
  };
  const CPoint inCell(kTable.left + 40, kTable.top + 15);
  // Nothing selected: the view's own menu, also over a cell.
  rightClick(inCell);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].front(), 40048u);
  // A box selected: the box menu over a block, the cell menu over a cell, whose choice selects the column.
  documentView->SelectOnly(BoxOn(0, alphaField));
  rightClick(CPoint(300, 160));
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].front(), 57632u);
  answer = CDocumentBoxView::ID_SELECT_COLUMN;
  rightClick(inCell);
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[2], (std::vector<Wex::UINT>{40937, 40938, 57632}));
  Wex::SetPopupMenuDriver(previous);
  table = dynamic_cast<CPageTableBox*>(BoxOn(0, tableField));
  EXPECT_TRUE(table->IsSelected());
  EXPECT_FALSE(BoxOn(0, alphaField)->IsSelected()) << "the table alone, without Ctrl";
  EXPECT_EQ(table->GetSelectedColumns(), std::set<int>({0}));
}

}  // namespace

}  // namespace QV_FILE_NS
