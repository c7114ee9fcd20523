// Block boxes on a real document page: a definition whose page template is drawn here, a filled page imported
// and matched to it, the page's blocks shown as boxes, and regions changed through the box view's operations,
// with the fields read again by the real recogniser.

#include "ProcessDialogTestSupport.h"

#include "BlockRereading.h"
#include "BoxViews/BoxViewSettings.h"
#include "BoxViews/Boxes/PageBlockBox.h"
#include "BoxViews/Operations/BoxesDragOperation.h"
#include "BoxViews/Operations/DocumentBoxesDragOperation.h"
#include "BoxViews/Pages/DocumentPage.h"
#include "BoxViews/Views/BoxView.h"
#include "BoxViews/Views/DocumentBoxView.h"
#include "EngineResults.h"
#include "ImageServices.h"
#include "BoxViewTestSupport.h"
#include "TestSupport.h"

#include <QPainter>

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

// Builds a one-page letter with known words at known places, matches it to its template and checks
// that boxes in the view and blocks in the engine follow each other both ways. A change goes from
// a box operation to the block's region, to a new reading of the field, and back to the box
// through the collection's notifications. The first fixture shows one page in a test view; the
// second reuses its project and shows a three-page document in the document's own view. Regions
// are compared in image pixels, while operations take view coordinates, so points are converted on
// the way.
constexpr int kDpi = 300;
const CRect kAlpha(100, 100, 700, 220);
const CRect kBravo(100, 300, 700, 420);
// Encloses Charlie's region, which makes Charlie a member inside the group on the page as well as
// in the template.
const CRect kGroup(800, 80, 1200, 600);
const CRect kCharlie(850, 150, 1150, 260);

// Draws the same frames for template and filled page, so that they differ in the words alone.
// Charlie's place holds the word DELTA, which keeps a value read there apart from the field's
// name.
QString SaveImage(const QString& folder, const QString& name, bool filled) {
  QImage image(1240, 700, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // QImage keeps its resolution in dots per metre: 300 divided by 0.0254 is rounded to 11811.
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3));
  // The frames stand 8 pixels outside the regions, so their lines do not fall into what is read.
  for (const CRect& r : {kAlpha, kBravo, kCharlie}) painter.drawRect(r.Q().adjusted(-8, -8, 8, 8));
  if (filled) {
    QFont font("DejaVu Sans");
    font.setPixelSize(70);
    painter.setFont(font);
    painter.drawText(kAlpha.Q(), Qt::AlignCenter, "ALPHA");
    painter.drawText(kBravo.Q(), Qt::AlignCenter, "BRAVO");
    painter.drawText(kCharlie.Q(), Qt::AlignCenter, "DELTA");
  }
  // Drawing is finished before the image is written to disk.
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Counts the reports of one block collection.
class CBlockReports : public ICollectionNotifySink<IBlock> {
public:
  // The lists are pointers and may be null, so a kind of change is counted only when its list is
  // given. One report may name several blocks, which is why reports and changed blocks have
  // counters of their own.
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
  // The order matters: the template with its fields comes first, then the page is imported, the
  // document gets the definition, and the analysis ties the page to its section and page template.
  // The view is built last, over a page that already has blocks.
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\DocumentBlockBoxTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Letters");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // Uses the definition's first section or makes one if there is none.
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    pageTemplate = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "template.png", false));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    alphaField = blocks->CreateField(TNT_Text, {kAlpha}, "Alpha")->GetTemplateNode();
    bravoField = blocks->CreateField(TNT_Text, {kBravo}, "Bravo")->GetTemplateNode();
    Qel::CPtr<ITemplateBlock> group = blocks->CreateField(TNT_Group, {kGroup}, "Group");
    // Created in the group's child collection, so Charlie is not among the page's top-level
    // blocks.
    charlieField = group->GetChildBlocks()->CreateField(TNT_Text, {kCharlie}, "Charlie")->GetTemplateNode();

    Qel::CArray<Qel::CPtr<IPage>> pages;
    project.batch->AddImageFiles({SaveImage(project.folder, "page.png", true)}, &pages, nullptr, nullptr, 0);
    ASSERT_EQ(pages.GetSize(), 1);
    enginePage = pages[0];
    document = enginePage->GetDocument();
    document->SetTemplate(definition.Get(), 0, 0);
    StorePageAnalysis(enginePage.Get(), section->GetId(), pageTemplate->GetId());
    // The edits below read fields again through this reader; a test that wants the reading to fail
    // takes it out.
    Recognition::InstallBlockRereader();

    undo = Qel::CheckedCast<IUndoable>(project.workspace)->GetUndoStack();
    view = std::make_unique<CEnginePageTestView>(&settings, undo);
    view->Create(nullptr);
    auto shown = std::make_unique<CDocumentPage>(view.get(), enginePage);
    // The raw pointer is taken before the page moves into the view, which owns it from then on.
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
    // The reader is not part of the fixture, so it is removed here and does not reach the next
    // test.
    SetBlockReader(nullptr);
    if (view->IsWindow()) view->DestroyWindow();
    view.reset();
  }

  // Goes through the engine block, so it has to be called again after the boxes have been rebuilt.
  // Null when the field has no box.
  CPageBlockBox* BoxOf(const Qel::CPtr<ITemplateNode>& field) const {
    return dynamic_cast<CPageBlockBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(BlockOf(field).Get())));
  }
  Qel::CPtr<IBlock> BlockOf(const Qel::CPtr<ITemplateNode>& field) const {
    // Searches depth first: a block is compared before its children, and a block without children
    // may hand over a null list. It is a std::function because a plain lambda can't call itself by
    // name.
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
  // Gives an empty string when the document has no value for the field.
  QString ValueOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(field->GetId());
    return value ? value->GetText().Q() : QString();
  }
  CPoint At(int x, int y) const { return page->ImageToView(CPoint(x, y)); }
  // Runs a whole drag without mouse events. A failed ASSERT leaves this helper only, so the
  // caller's own checks still run.
  void Drag(CDragOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }

  // Declared first and therefore destroyed last, after the engine pointers below it.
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
  // Alpha, Bravo and the group; Charlie's box hangs under the group's.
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
  // The region is cleared in the engine and not through the view, so the box can learn of it only
  // from the notification.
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
  // The page is shifted by 30 and 20 pixels: Alpha's 100, 100, 700, 220 becomes 130, 120, 730,
  // 240. Blocks are reported as a reset and not as single changes, and the boxes are made anew, so
  // the pointers taken earlier must not be used below.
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
  // The box is looked up again for the second drag.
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
  // Two drags and two undos empty the stack, so reading the field again has not recorded a step of
  // its own.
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
  // Bravo is given Alpha's region, which its template would never produce. Finding it after
  // reopening shows that the region was stored and not worked out again from the template.
  BlockOf(bravoField)->SetRegion({kAlpha});
  const QString path = project.workspace->GetPath().Q();
  // The view's pages and the pointers into the project are let go before it is closed; the page's
  // id is kept to recognise it afterwards.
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
  // Block 1 is Bravo, by the order in which the fields were created.
  EXPECT_EQ(blocks->GetAt(1)->GetRegion().front(), kAlpha);
  EXPECT_EQ(blocks->GetAt(0)->GetRegion().front(), kAlpha);
  // The batch was released above, so the fixture's project gets the one of the reopened workspace.
  project.batch = project.workspace->GetBatches()->GetAt(0);
}

TEST_F(DocumentBlockBoxTest, AFailedReadingIsAWarningAndTheEditStays) {
  // Without a reader the drag can still change the region, but the reading after it fails.
  SetBlockReader(nullptr);
  QvTest::CScriptedMessages messages;
  CPageBlockBox* alpha = BoxOf(alphaField);
  view->SelectOnly(alpha);
  // The right edge is taken at y 160, halfway between 100 and 220, and goes from 700 to 500.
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
  // Listens to the group's child collection, where a move of the group shows up as a change of
  // Charlie.
  Qel::CPtr<IBlocks> inner = BlockOf(charlieField)->GetParentBlock()->GetChildBlocks();
  inner->Advise(reports.Get(), 0);
  view->SelectOnly(group);
  view->MoveSelectionBy(0, 0);
  EXPECT_FALSE(undo->CanUndo()) << "a move by nothing writes nothing";
  // Charlie goes along by the same amount: 850 less 40 is 810, and 150 plus 10 is 160.
  view->MoveSelectionBy(-40, 10);
  EXPECT_EQ(reports->reports, 1) << "the group's members are reported once";
  EXPECT_EQ(reports->changedCount, 1);
  // Stops listening before the undo, which changes the same blocks again.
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
  // Notes the field asked for, so a test can check which one a double click named. The view must
  // not ask for it to be selected as well.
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
    // The page view of the base fixture is dropped, leaving the document view as the one that
    // shows these pages.
    view.reset();
    Qel::CArray<Qel::CPtr<IPage>> added;
    // Both images are added to the existing document, not to new ones. The second is then matched
    // to the first page's template and the third is left without one.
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
  // Does not call the base TearDown, which would use the view already dropped in SetUp, and so
  // removes the reader itself. The document view may be null here, because one test destroys it.
  void TearDown() override {
    SetBlockReader(nullptr);
    if (documentView) {
      documentView->SetPageCollection(nullptr);
      if (documentView->IsWindow()) documentView->DestroyWindow();
    }
    documentView.reset();
  }
  CDocumentPage* Shown(int index) const { return static_cast<CDocumentPage*>(documentView->GetPage(index)); }
  // Both matched pages have a block for the same field, so the search is confined to one page.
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
  // The current page is the one removed. The first and the former third remain, so index 1 below
  // means the page without a template.
  document->DeletePages({document->GetPages()->GetAt(1)});
  ASSERT_EQ(documentView->GetPageCount(), 2);
  EXPECT_EQ(documentView->GetCurrentPage(), Shown(0));

  // A page matched anew stays the same page of the view, current, and its boxes follow its new template.
  documentView->ShowPage(Shown(1), true);
  CDocumentPage* last = Shown(1);
  // Matching gives this page its first blocks, three at the top level, while the page object in
  // the view must stay the same.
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
  // The document changes with no view left; a listener still registered would be called here on a
  // destroyed object. Three pages less one deleted, plus the fourth and fifth, make 4.
  project.batch->AddImageFiles({SaveImage(project.folder, "fifth.png", false)}, &added, nullptr, document.Get(), 0);
  EXPECT_EQ(document->GetPages()->GetCount(), 4);
}

TEST_F(DocumentBoxViewTest, BlocksMoveOnlyWhollyOntoAPageOfTheSameTemplate) {
  CBox* alpha = BoxOn(0, alphaField);
  ASSERT_TRUE(alpha);
  documentView->SelectOnly(alpha);
  // Straddling two pages, or onto the page of no template: nothing moves and no step is recorded.
  const Qel::CSize toSecond = Between(0, 1), toThird = Between(0, 2);
  // 150 less than the distance puts Alpha's top at 100 - 150 = -50 on the second page, so it hangs
  // over the page's upper edge.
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
  // The second page's block had a region of its own, which the move replaced; the undo has to
  // restore that one too.
  EXPECT_EQ(BlockOn(1, alphaField)->GetRegion().front(), kAlpha);
  EXPECT_FALSE(undo->CanUndo()) << "the move was one step";

  // A group takes what it holds along.
  CBox* group = BoxOn(0, charlieField)->GetParent();
  documentView->SelectOnly(group);
  // The group's bottom reaches 610, still on the page, which is 700 high. Its own region and its
  // member's both go down by 10.
  documentView->MoveBoxes({group}, toSecond.cx, toSecond.cy + 10);
  EXPECT_EQ(BlockOn(1, charlieField)->GetRegion().front(), CRect(850, 160, 1150, 270));
  EXPECT_FALSE(BlockOn(0, charlieField)->HasRegion());
  EXPECT_EQ(BlockOn(1, charlieField)->GetParentBlock()->GetRegion().front(), CRect(800, 90, 1200, 610));
}

TEST_F(DocumentBoxViewTest, FieldsChosenInTheFormAreSelectedAndADoubleClickFocusesTheField) {
  documentView->SelectFields(bravoField.Get());
  // The field has a block on each of the two matched pages, and selecting it in the form marks
  // both boxes.
  CBox* bravo = BoxOn(0, bravoField);
  EXPECT_TRUE(bravo->IsSelected());
  EXPECT_TRUE(BoxOn(1, bravoField)->IsSelected()) << "every block of the field";
  EXPECT_TRUE(documentView->AreFieldsHighlighted());
  EXPECT_EQ(bravo->GetExtraMargin(), 20);
  // Selecting a box in the view ends the highlight, and the box loses its extra margin of 20.
  documentView->SelectOnly(BoxOn(0, alphaField));
  EXPECT_FALSE(documentView->AreFieldsHighlighted());
  EXPECT_EQ(bravo->GetExtraMargin(), 0);

  // Cleared on both pages, as one remaining region would be enough to select.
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
  // The stroke keeps its height of 200 and would be 200 wide, from 1100 to 1300, but the image
  // ends at 1240.
  EXPECT_EQ(CBoxCreateDragOperation::RegionOfBand(Shown(0), stroke), CRect(1100, 100, 1240, 300));
  const CPoint dot = Shown(0)->ImageToView(CPoint(300, 500));
  // A click without any movement gets a default height of 50 as well, giving 300, 500, 500, 550.
  EXPECT_EQ(CBoxCreateDragOperation::RegionOfBand(Shown(0), CRect(dot.x, dot.y, dot.x, dot.y)),
            CRect(300, 500, 500, 550));

  // Leaves four blocks without a region: Alpha on both pages, Charlie on the first and Bravo on
  // the second.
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
  // The first page's candidates come before the second's. Charlie of the second page still has its
  // region and is not offered.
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
  // The first page's Bravo still had its old region, so it is the new rectangle that proves the
  // write, not the mere presence of a region.
  EXPECT_EQ(BlockOn(0, bravoField)->GetRegion().front(), kCharlie);
  EXPECT_FALSE(BlockOn(1, bravoField)->HasRegion());
}

}  // namespace
