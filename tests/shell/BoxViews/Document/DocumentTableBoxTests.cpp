// Tables and exclusion areas on a real document page: a definition with a table and two fields, a filled page
// imported and matched to it, the table's lines found, clamped and changed through its box as undo steps, and the
// cells and fields beside a change read again by the real recogniser.

#include "BoxViewTestSupport.h"
#include "ProcessDialogTestSupport.h"

#include "BlockRereading.h"
#include "Services/BoxViewSettings.h"
#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "EngineResults.h"
#include "ImageServices.h"
#include "TestSupport.h"

#include <QPainter>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
const CRect kTable(100, 100, 1100, 700);
const CRect kCodeColumn(110, 110, 500, 690);
const CRect kWordColumn(600, 110, 1090, 690);
const CRect kAlpha(100, 800, 500, 900);
const CRect kBravo(700, 800, 1100, 900);
const CRect kCharlie(150, 930, 450, 990);
const CRect kExclusion(120, 690, 480, 920);
// The table's words, one row per band of 200 pixels.
const char* const kCodes[] = {"CAT", "DOG", "FOX"};
const char* const kWords[] = {"RED", "BLUE", "GREEN"};

QString SaveImage(const QString& folder, const QString& name, bool filled) {
  QImage image(1240, 1000, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  if (filled) {
    QFont font("DejaVu Sans");
    font.setPixelSize(70);
    painter.setFont(font);
    for (int r = 0; r < 3; ++r) {
      painter.drawText(QRect(150, 130 + 200 * r, 350, 120), Qt::AlignLeft | Qt::AlignVCenter, kCodes[r]);
      painter.drawText(QRect(650, 130 + 200 * r, 400, 120), Qt::AlignLeft | Qt::AlignVCenter, kWords[r]);
    }
    painter.drawText(kAlpha.Q(), Qt::AlignCenter, "ALPHA");
    painter.drawText(kBravo.Q(), Qt::AlignCenter, "BRAVO");
  }
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

using CNoHost = CNoFormHost;

class DocumentTableBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\DocumentTableBoxTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Orders");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    pageTemplate = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "template.png", false));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    Qel::CPtr<ITemplateBlock> table = blocks->CreateField(TNT_Table, {kTable}, "Items");
    codeField = table->GetChildBlocks()->CreateField(TNT_Text, {kCodeColumn}, "Code")->GetTemplateNode();
    wordField = table->GetChildBlocks()->CreateField(TNT_Text, {kWordColumn}, "Word")->GetTemplateNode();
    alphaField = blocks->CreateField(TNT_Text, {kAlpha}, "Alpha")->GetTemplateNode();
    bravoField = blocks->CreateField(TNT_Text, {kBravo}, "Bravo")->GetTemplateNode();
    charlieField = blocks->CreateField(TNT_Text, {kCharlie}, "Charlie")->GetTemplateNode();
    blocks->CreateExclusion({kExclusion});

    Qel::CArray<Qel::CPtr<IPage>> pages;
    project.batch->AddImageFiles({SaveImage(project.folder, "page.png", true)}, &pages, nullptr, nullptr, 0);
    ASSERT_EQ(pages.GetSize(), 1);
    enginePage = pages[0];
    document = enginePage->GetDocument();
    document->SetTemplate(definition.Get(), 0, 0);
    StorePageAnalysis(enginePage.Get(), section->GetId(), pageTemplate->GetId());
    reader = std::make_shared<CNotingReader>();
    SetBlockReader(reader);

    undo = Qel::CheckedCast<IUndoable>(project.workspace)->GetUndoStack();
    view = std::make_unique<CDocumentBoxView>(&host, &settings);
    view->Create(nullptr);
    view->GetSafeHwnd()->resize(1400, 1100);
    QCoreApplication::processEvents();
    view->SetPageCollection(document->GetPages());
    page = static_cast<CDocumentPage*>(view->GetPage(0));
    // One image pixel per content pixel.
    view->SetScaleRatio(Qel::rational(kDpi, view->GetScreenResolution()));
    view->UpdateLayout();
    undo->Clear();
  }
  void TearDown() override {
    SetBlockReader(nullptr);
    view->SetPageCollection(nullptr);
    if (view->IsWindow()) view->DestroyWindow();
    view.reset();
  }

  Qel::CPtr<IBlock> Block(int index) const { return enginePage->GetBlocks()->GetAt(index); }
  Qel::CPtr<IBlock> TableBlock() const { return Block(0); }
  ITableBlock* Table() const { return dynamic_cast<ITableBlock*>(TableBlock().Get()); }
  CPageTableBox* TableBox() const {
    return dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(TableBlock().Get())));
  }
  CPageExclusionBox* ExclusionBox() const {
    return dynamic_cast<CPageExclusionBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(Block(4).Get())));
  }
  QString ValueOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(field->GetId());
    return value ? value->GetText().Q() : QString();
  }
  CPoint At(int x, int y) const { return page->ImageToView(CPoint(x, y)); }
  // Three bands of 200 pixels, each matched to a row.
  void MatchThreeRows() {
    Table()->AddHorizontalSplitter(300);
    Table()->AddHorizontalSplitter(500);
    for (int y : {200, 400, 600}) Table()->MatchRowAt(CPoint(300, y));
    undo->Clear();
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> pageTemplate;
  Qel::CPtr<ITemplateNode> codeField, wordField, alphaField, bravoField, charlieField;
  Qel::CPtr<IPage> enginePage;
  Qel::CPtr<IDocument> document;
  std::shared_ptr<CNotingReader> reader;
  CBoxViewSettings settings{"Shell\\DocumentTableBoxTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CNoHost host;
  std::unique_ptr<CDocumentBoxView> view;
  CDocumentPage* page = nullptr;
};

TEST_F(DocumentTableBoxTest, TheTableBoxShowsRowsAsCellsAndFollowsTheEngine) {
  CPageTableBox* box = TableBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetKind(), CBox::BK_Table);
  EXPECT_EQ(box->GetColor(), colors->TableBlockColor.Get());
  EXPECT_EQ(box->GetChildCount(), 0) << "no row is matched";
  EXPECT_EQ(box->GetFieldColumnCount(), 2);
  EXPECT_FALSE(box->CanMatchColumns()) << "both column fields are matched";
  ASSERT_TRUE(ExclusionBox());
  Qel::CUnicodeString tip;
  ExclusionBox()->GetTipText(tip);
  EXPECT_EQ(tip, Qel::CMessage("MSG_SH_EXCLUSION_BLOCK"));

  MatchThreeRows();
  ASSERT_EQ(box, TableBox()) << "the box stays; its cells follow";
  EXPECT_EQ(box->GetChildCount(), 6);
  EXPECT_EQ(box->GetChild(0)->GetRegion().GetBoundingRect(), CRect(100, 100, 550, 300));
  EXPECT_EQ(box->GetChild(5)->GetRegion().GetBoundingRect(), CRect(550, 500, 1100, 700));
  EXPECT_TRUE(box->CanMatchRows() == false);
  // Taking a row off removes exactly its cells; a column's field taken off removes its cells in every row.
  Table()->DeleteRowAt(CPoint(300, 400));
  EXPECT_EQ(box->GetChildCount(), 4);
  Table()->GetColumns()->GetAt(1)->ClearField();
  EXPECT_EQ(box->GetChildCount(), 2);
  EXPECT_TRUE(box->CanMatchColumns());
  // Undo brings them back through the same reports.
  undo->Undo();
  undo->Undo();
  EXPECT_EQ(TableBox()->GetChildCount(), 6);
  // Deselecting the table empties its selected columns and rows.
  view->SelectOnly(box);
  box->SelectColumn(0, true);
  box->SelectRow(2, true);
  view->DeselectAll();
  EXPECT_TRUE(box->GetSelectedColumns().empty());
  EXPECT_TRUE(box->GetSelectedRows().empty());
}

TEST_F(DocumentTableBoxTest, TheTableGeometryFindsClampsAndLimitsItsLines) {
  Table()->AddHorizontalSplitter(300);
  CPageTableBox* box = TableBox();
  int index = -2;
  struct {
    CPoint point;
    bool horizontal, near, found;
  } const cases[] = {
      // 3 pixels from a line: near it, but not found; 2 pixels: both.
      {CPoint(700, 303), true, true, false}, {CPoint(700, 302), true, true, true},
      {CPoint(700, 297), true, true, false}, {CPoint(553, 400), false, true, false},
      {CPoint(548, 400), false, true, true}, {CPoint(700, 400), true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    if (c.horizontal) {
      EXPECT_EQ(box->IsNearHorizontalSplitter(At(c.point.x, c.point.y)), c.near);
      EXPECT_EQ(box->FindHorizontalSplitterAt(At(c.point.x, c.point.y), &index), c.found);
    } else {
      EXPECT_EQ(box->IsNearVerticalSplitter(At(c.point.x, c.point.y)), c.near);
      EXPECT_EQ(box->FindVerticalSplitterAt(At(c.point.x, c.point.y), &index), c.found);
    }
    EXPECT_EQ(index, c.found ? 0 : -1);
  }
  // The right edge is outside for finding, inside for adding.
  EXPECT_FALSE(box->FindHorizontalSplitterAt(At(1100, 301), &index));
  EXPECT_TRUE(box->CanAddHorizontalSplitterAt(At(1100, 400)));

  // A new line 19 pixels from an edge or a line is refused, 20 allowed.
  struct {
    CPoint point;
    bool horizontal, allowed;
  } const adds[] = {
      {CPoint(700, 119), true, false},  {CPoint(700, 120), true, true},  {CPoint(700, 681), true, false},
      {CPoint(700, 680), true, true},   {CPoint(700, 319), true, false}, {CPoint(700, 320), true, true},
      {CPoint(119, 400), false, false}, {CPoint(120, 400), false, true}, {CPoint(531, 400), false, false},
      {CPoint(530, 400), false, true},
  };
  for (const auto& a : adds) {
    SCOPED_TRACE(testing::Message() << a.point.x << "," << a.point.y);
    const CPoint p = At(a.point.x, a.point.y);
    EXPECT_EQ(a.horizontal ? box->CanAddHorizontalSplitterAt(p) : box->CanAddVerticalSplitterAt(p), a.allowed);
  }

  // Neighbours 30 apart: the line between always ends 20 below the upper one, 10 above the lower one.
  Table()->AddHorizontalSplitter(315);
  Table()->AddHorizontalSplitter(330);
  for (int y : {290, 305, 325, 340}) {
    CPoint p = At(700, y);
    box->ClampHorizontalSplitterPoint(&p, 1);
    EXPECT_EQ(page->ViewToImage(p).y, 320) << y;
  }
  Table()->DeleteHorizontalSplitter(315);
  Table()->DeleteHorizontalSplitter(330);

  // Resize limits: 20 from the nearest inner line parallel to the edge.
  CRect limits;
  box->GetResizeLimits(&limits);
  EXPECT_EQ(page->ViewToImage(limits), CRect(530, 280, 570, 320));
  CPoint dragged = At(400, 600);
  box->ClampResizePoint(At(1100, 700), &dragged);
  EXPECT_EQ(page->ViewToImage(dragged), CPoint(570, 600)) << "the right edge stops 20 right of the border";
  // Without splitters the bottom dragged up stops at the top + 20.
  Table()->DeleteHorizontalSplitter(300);
  dragged = At(400, 50);
  box->ClampResizePoint(At(700, 700), &dragged);
  EXPECT_EQ(page->ViewToImage(dragged).y, 120);

  // A second column border: within 20 of the start it is none; near the band's edge it snaps to it.
  EXPECT_EQ(box->SnapSecondVerticalSplitter(At(300, 400), At(315, 400)), -1);
  EXPECT_EQ(box->SnapSecondVerticalSplitter(At(300, 400), At(540, 400)), At(550, 0).x);
  EXPECT_EQ(box->SnapSecondVerticalSplitter(At(300, 400), At(450, 400)), At(450, 0).x);
}

TEST_F(DocumentTableBoxTest, TableEditsAreUndoStepsThatReadTheCellsBesideTheLine) {
  MatchThreeRows();
  Table()->GetColumns()->GetAt(1)->ClearField();
  undo->Clear();
  reader->requests.clear();
  CPageTableBox* box = TableBox();
  view->SelectOnly(box);

  // Matching a column reads its cells (the column as one line per row) and selects them.
  box->SelectColumn(1, true);
  box->MatchSelectedColumn(wordField.Get());
  EXPECT_EQ(ValueOf(wordField), "RED\nBLUE\nGREEN");
  ASSERT_EQ(reader->requests.size(), 1);
  EXPECT_EQ(reader->requests[0], "Word@100,Word@300,Word@500");
  box = TableBox();
  EXPECT_EQ(view->GetSelectedCount(), 4) << "the table and its three new cells";

  // Moving a splitter reads the cells 10 pixels on each side of the new line.
  reader->requests.clear();
  box->MoveHorizontalSplitter(0, At(700, 280));
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetAt(0)->GetPosition(), 280);
  ASSERT_EQ(reader->requests.size(), 1);
  EXPECT_EQ(reader->requests[0], "Code@100,Word@100,Code@280,Word@280");
  // A move to where it is records nothing.
  reader->requests.clear();
  TableBox()->MoveHorizontalSplitter(0, At(700, 280));
  EXPECT_TRUE(reader->requests.isEmpty());

  // Adding and deleting column borders.
  TableBox()->AddVerticalSplitter(At(800, 400));
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 3);
  TableBox()->DeleteVerticalSplitter(1);
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 2);

  // Deleting selected rows 0 and 2 leaves the middle one, in one step (the matched column is still selected: with
  // it Delete would take the column's field).
  box = TableBox();
  EXPECT_EQ(box->GetSelectedColumns(), std::set<int>({1}));
  box->ClearSelectedColumns();
  box->SelectRow(0, true);
  box->SelectRow(2, true);
  box->Delete();
  ASSERT_EQ(TableBlock()->GetChildBlocks()->GetCount(), 1);
  EXPECT_EQ(TableBlock()->GetChildBlocks()->GetAt(0)->GetRegion().front(), CRect(100, 280, 1100, 500));
  EXPECT_TRUE(TableBox()->GetSelectedRows().empty());
  undo->Undo();
  EXPECT_EQ(TableBlock()->GetChildBlocks()->GetCount(), 3);

  // Each edit was one step: undone to the start, the column has no field again.
  for (int i = 0; i < 4; ++i) undo->Undo();
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_FALSE(Table()->GetColumns()->GetAt(1)->GetField());
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetAt(0)->GetPosition(), 300);
}

TEST_F(DocumentTableBoxTest, ASplitterDraggedIsClampedAndAFailedReadingKeepsTheEdit) {
  MatchThreeRows();
  SetBlockReader(nullptr);
  QvTest::CScriptedMessages messages;
  view->SelectOnly(TableBox());
  CTableHorzSplitterMoveOperation move(view.get(), At(700, 301), TableBox());
  ASSERT_TRUE(move.CanBegin());
  move.OnBeginDrag();
  CPoint to = At(700, 120);
  move.AdjustPoint(to);
  move.MoveTo(to);
  move.Commit();
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetAt(0)->GetPosition(), 120) << "20 below the table's top";
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("ERR_EN_NO_BLOCK_READER"));
  ASSERT_TRUE(undo->CanUndo()) << "the step stays and undoes the move";
  undo->Undo();
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetAt(0)->GetPosition(), 300);
}

TEST_F(DocumentTableBoxTest, MovingAnExclusionReadsTheFieldsItLeftAndCoversInOneRequest) {
  Block(3)->ClearRegion();
  undo->Clear();
  reader->requests.clear();
  CPageExclusionBox* exclusion = ExclusionBox();
  ASSERT_TRUE(exclusion);
  EXPECT_EQ(exclusion->GetColor(), colors->ExclusionBlockColor.Get());
  // From over Alpha (and the table's bottom) to over Bravo: both fields, in one request; the table and the field
  // without region are not in it.
  exclusion->MoveBy(At(kBravo.left, 0).x - At(kAlpha.left, 0).x, 0);
  EXPECT_EQ(Block(4)->GetRegion().front(), CRect(720, 690, 1080, 920));
  ASSERT_EQ(reader->requests.size(), 1);
  EXPECT_EQ(reader->requests[0], "Alpha@800,Bravo@800");
  EXPECT_EQ(ValueOf(alphaField), "ALPHA");
  EXPECT_TRUE(ExclusionBox()->GetOverlappedBlocks().empty());
  // Deleting it reads what it covered.
  reader->requests.clear();
  ExclusionBox()->Delete();
  EXPECT_FALSE(Block(4)->HasRegion());
  EXPECT_EQ(reader->requests, QStringList({"Bravo@800"}));
}

}  // namespace

}  // namespace QV_FILE_NS
