// Tables on page templates in the definition box view, on a real project's definition: columns are selected by
// clicks, deleted with the rules check, splitters are found, moved within their limits, added by clicks and
// strokes, and columns are added directly or through the popup list, each edit one undo step.

#include "ProcessDialogTestSupport.h"
#include "TemplateBoxViewTestSupport.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateTableBox.h"
#include "BoxViews/Template/TemplateTableOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateTools.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "Shared/ObjectSelector.h"
#include "ImageServices.h"
#include "TestSupport.h"
#include "Tools/ModifierKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
// The table: splitters and columns are placed inside it by each test.
const CRect kTable(100, 50, 900, 450);

QString SaveImage(const QString& folder, const QString& name) {
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// The page-layout pane and the editor's frame as far as the view asks them: the rules check answers as told, and
// an undo step's selection comes back through the view.
using CPaneHost = QvTest::CTemplatePaneHost;

// The open popup list's tree, or null.
QTreeWidget* OpenPopupTree() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (auto* tree = w->findChild<QTreeWidget*>()) return tree;
  return nullptr;
}

QStringList Entries(QTreeWidget* tree) {
  QStringList texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
  return texts;
}

void PostKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Once the popup list is open, records its entries and presses the keys (Down to move, Return to choose, Escape
// to close without choosing).
void AnswerPopup(QStringList* seen, std::vector<int> keys) {
  QTimer::singleShot(0, [seen, keys] {
    QTreeWidget* tree = nullptr;
    ASSERT_TRUE(QvTest::WaitUntil([&] { return (tree = OpenPopupTree()) != nullptr; }, 5000));
    *seen = Entries(tree);
    for (int key : keys) PostKey(tree, key);
  });
}

class TemplateTableBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\TemplateTableBoxTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Orders");
    section = Qel::CPtr<ISectionTemplate>(
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get()));
    page = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "page.png"));
    table = page->GetBlocks()->CreateField(TNT_Table, {kTable}, "Lines");
    alpha = page->GetBlocks()->CreateField(TNT_Text, {CRect(100, 600, 500, 700)}, "Alpha");
    undo = Qel::CheckedCast<IUndoable>(definition)->GetUndoStack();
    view = QvTest::OpenTemplateView(host, settings, section.Get(), kDpi);
    undo->Clear();
  }
  void TearDown() override { QvTest::CloseTemplateView(host, view); }

  ITableTemplateBlock* Table() const { return TableTemplateBlock(table.Get()); }
  CTemplateTableBox* TableBox() const {
    return dynamic_cast<CTemplateTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(table.Get())));
  }
  CPoint At(int x, int y) const { return view->FindTemplatePage(page.Get())->ImageToView(CPoint(x, y)); }
  // Columns with splitters at 300 and 500: "Qty" over 100-300, "Price" over 300-500, 500-900 free.
  void AddTwoColumns() {
    Table()->GetVerticalSplitters()->Add(300);
    Table()->GetVerticalSplitters()->Add(500);
    Table()->GetColumns()->AddNewColumn(TBT_Text, 150)->GetField()->SetName("Qty");
    Table()->GetColumns()->AddNewColumn(TBT_Text, 400)->GetField()->SetName("Price");
    undo->Clear();
  }
  Qel::CPtr<ITemplateBlock> Column(int x) const { return Table()->GetColumns()->GetColumnAt(x); }
  QStringList SelectedColumnNames() const {
    Qel::CArray<Qel::CPtr<ITemplateBlock>> columns;
    TableBox()->GetSelectedColumns(columns);
    QStringList names;
    for (const auto& c : columns) names << c->GetName().Q();
    return names;
  }
  std::vector<int> Positions(const Qel::CPtr<ITableTemplateSplitters>& splitters) const {
    std::vector<int> positions;
    for (int i = 0; i < splitters->GetCount(); ++i) positions.push_back(splitters->GetAt(i)->GetPosition());
    return positions;
  }
  void Drag(CDragOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> table, alpha;
  CBoxViewSettings settings{"Shell\\TemplateTableBoxTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CPaneHost host;
  std::unique_ptr<CTemplateBoxView> view;
};

}  // namespace

TEST_F(TemplateTableBoxTest, ATableBlockGetsATableBoxThatTheViewCounts) {
  CTemplateTableBox* box = TableBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetKind(), CBox::BK_Table);
  EXPECT_EQ(box->GetChildCount(), 0);
  EXPECT_EQ(view->GetTableBoxCount(), 1);
  EXPECT_TRUE(view->GetTool(CTemplateTableColumnCreateTool::kCommandId)->IsAvailable());
  Qel::CPtr<ITemplateBlock> second = page->GetBlocks()->CreateField(TNT_Table, {CRect(100, 750, 900, 850)}, "More");
  EXPECT_EQ(view->GetTableBoxCount(), 2);
  page->GetBlocks()->RemoveBlock(second.Get());
  page->GetBlocks()->RemoveBlock(table.Get());
  EXPECT_EQ(view->GetTableBoxCount(), 0);
  EXPECT_FALSE(view->GetTool(CTemplateTableSplitterAddTool::kCommandId)->IsAvailable());
  undo->Undo();
  EXPECT_EQ(view->GetTableBoxCount(), 1);
  view->SetBlockMode(false);
  EXPECT_FALSE(view->GetTool(CTemplateTableSplitterDeleteTool::kCommandId)->IsAvailable());
}

TEST_F(TemplateTableBoxTest, ColumnClicksSelectToggleAndOutlineClicksClearTheColumns) {
  AddTwoColumns();
  CTemplateTableBox* box = TableBox();
  const CPoint qty = At(200, 250), price = At(400, 250), outline = At(kTable.left, 250);
  // The first click selects the table, the next one its column.
  view->SelectBoxAt(qty.x, qty.y, false);
  EXPECT_TRUE(box->IsSelected());
  EXPECT_EQ(box->GetSelectedColumnCount(), 0);
  EXPECT_EQ(box->GetContextMenuName(), "IDR_PM_PAGE_EDITOR_LOCAL_TABLE_BOX");
  view->SelectBoxAt(qty.x, qty.y, false);
  EXPECT_EQ(SelectedColumnNames(), QStringList({"Qty"}));
  EXPECT_EQ(box->GetContextMenuName(), "IDR_PM_PAGE_EDITOR_LOCAL_COLUMN");
  std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> sub = box->GetSubSelection();
  ASSERT_TRUE(sub);
  ASSERT_EQ(sub->GetSize(), 1);
  EXPECT_EQ((*sub)[0].Get(), static_cast<Qel::IObject*>(Column(150).Get()));
  // Toggle adds another column and takes a selected one away.
  view->SelectBoxAt(price.x, price.y, true);
  EXPECT_EQ(SelectedColumnNames(), QStringList({"Qty", "Price"}));
  view->SelectBoxAt(qty.x, qty.y, true);
  EXPECT_EQ(SelectedColumnNames(), QStringList({"Price"}));
  // The outline with toggle keeps the columns; without it clears them and keeps the table selected.
  view->SelectBoxAt(outline.x, outline.y, true);
  EXPECT_EQ(SelectedColumnNames(), QStringList({"Price"}));
  view->SelectBoxAt(outline.x, outline.y, false);
  EXPECT_EQ(box->GetSelectedColumnCount(), 0);
  EXPECT_TRUE(box->IsSelected());
  // A free part of the table is no column.
  const CPoint free = At(700, 250);
  view->SelectBoxAt(free.x, free.y, false);
  EXPECT_EQ(box->GetSelectedColumnCount(), 0);
  EXPECT_TRUE(box->IsSelected());
  // A second box joining the selection clears the columns; a column click with toggle then deselects the table.
  view->SelectBoxAt(qty.x, qty.y, false);
  ASSERT_EQ(box->GetSelectedColumnCount(), 1);
  const CPoint alphaAt = At(300, 650);
  view->SelectBoxAt(alphaAt.x, alphaAt.y, true);
  EXPECT_EQ(view->GetSelectedCount(), 2);
  EXPECT_EQ(box->GetSelectedColumnCount(), 0);
  view->SelectBoxAt(qty.x, qty.y, true);
  EXPECT_FALSE(box->IsSelected());
  EXPECT_EQ(view->GetSelectedCount(), 1);
}

TEST_F(TemplateTableBoxTest, DeletingColumnsAsksOnlyForUnlinkedFieldsAndKeepsAllWhenDeclined) {
  AddTwoColumns();
  const Qel::CPtr<ITemplateNode> tableField = table->GetField();
  // "Price" becomes an instance of "Qty": it is not asked for.
  const Qel::CPtr<ITemplateNode> qty = tableField->GetChildren()->FindByName("Qty");
  const Qel::CPtr<ITemplateNode> price = tableField->GetChildren()->FindByName("Price");
  price->SetLinkedNode(qty.Get());
  undo->Clear();
  CTemplateTableBox* box = TableBox();
  auto selectBoth = [&] {
    view->SelectOnly(box);
    box->SelectColumn(Column(150).Get());
    box->SelectColumn(Column(400).Get());
  };
  selectBoth();
  host.agree = false;
  view->OnDelete();
  EXPECT_EQ(host.asked, QStringList({"Qty"}));
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 2) << "declined: nothing changes";
  EXPECT_FALSE(qty->IsDeleted());

  // Deleting the field an instance repeats takes the instance along.
  host.agree = true;
  selectBoth();
  view->OnDelete();
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 0);
  EXPECT_TRUE(qty->IsDeleted());
  EXPECT_FALSE(table->IsDeleted());
  EXPECT_EQ(TableBox()->GetSelectedColumnCount(), 0);
  undo->Undo();
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 2);
  EXPECT_FALSE(qty->IsDeleted());
  EXPECT_EQ(TableBox()->GetSelectedColumnCount(), 2) << "undo brings the columns' selection back";

  // Without selected columns the table goes as any block.
  TableBox()->ClearSubSelection();
  view->OnDelete();
  EXPECT_TRUE(table->IsDeleted());
}

TEST_F(TemplateTableBoxTest, SplittersAreFoundWithinTheToleranceAndMoveNoCloserThanTwentyPixels) {
  Table()->GetHorizontalSplitters()->Add(100);
  Table()->GetHorizontalSplitters()->Add(200);
  Table()->GetVerticalSplitters()->Add(400);
  undo->Clear();
  CTemplateTableBox* box = TableBox();
  const Qel::CSize tolerance = GetImageTolerance(view->FindTemplatePage(page.Get()));
  EXPECT_TRUE(box->FindVertSplitterAt(At(400 + tolerance.cx, 300).x, At(0, 300).y));
  EXPECT_FALSE(box->FindVertSplitterAt(At(400 + tolerance.cx + 1, 300).x, At(0, 300).y));
  // Over a splitter a press moves it; with Control it does not.
  const CPoint on = At(600, 200);
  EXPECT_FALSE(box->CreateDragOperationAt(on, MKF_Control));
  std::unique_ptr<CDragOperation> move = box->CreateDragOperationAt(on, 0);
  ASSERT_TRUE(dynamic_cast<CTemplateTableHorzSplitterMoveOperation*>(move.get()));
  Drag(*move, At(600, 110));
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({100, 120}));
  EXPECT_TRUE(box->IsSelected());
  undo->Undo();
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({100, 200}));
  move = box->CreateDragOperationAt(on, 0);
  Drag(*move, At(600, kTable.bottom + 30));
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({100, kTable.bottom - 20}));
  move = box->CreateDragOperationAt(At(400, 300), 0);
  ASSERT_TRUE(dynamic_cast<CTemplateTableVertSplitterMoveOperation*>(move.get()));
  Drag(*move, At(kTable.left + 5, 300));
  EXPECT_EQ(Positions(Table()->GetVerticalSplitters()), std::vector<int>({kTable.left + 20}));

  // Where a new splitter may go: 20 pixels from an edge or a splitter is allowed, 19 is not.
  const struct {
    int y;
    bool allowed;
  } rows[] = {{kTable.top + 19, false}, {kTable.top + 20, true}, {100 + 19, false}, {100 + 20, true}};
  for (const auto& row : rows)
    EXPECT_EQ(box->CanAddHorzSplitterAt(At(500, row.y).x, At(500, row.y).y), row.allowed) << row.y;
  // A table without splitters keeps 20 pixels each way; one with a splitter stays 20 beyond it.
  Qel::CPoint corner = At(kTable.left + 30, 300);
  box->ClampResizePoint(At(kTable.right, 300).x, At(kTable.right, 300).y, corner);
  EXPECT_EQ(view->FindTemplatePage(page.Get())->ViewToImage(corner).x, kTable.left + 40);
}

TEST_F(TemplateTableBoxTest, ASplitterStrokeIsHorizontalWhenFlatVerticalOtherwiseAndNothingWhenShort) {
  const struct {
    int dx, dy;
    CTemplateTableSplitterAddDragOperation::TKind kind;
  } strokes[] = {{40, 10, CTemplateTableSplitterAddDragOperation::Horizontal},
                 {10, 2, CTemplateTableSplitterAddDragOperation::Horizontal},
                 {40, 11, CTemplateTableSplitterAddDragOperation::ColumnRange},
                 {10, 40, CTemplateTableSplitterAddDragOperation::Vertical},
                 {2, 2, CTemplateTableSplitterAddDragOperation::None}};
  const CPoint start = At(300, 200);
  for (const auto& stroke : strokes) {
    CTemplateTableSplitterAddDragOperation operation(view.get(), start, TableBox());
    operation.MoveTo(CPoint(start.x + stroke.dx, start.y + stroke.dy));
    EXPECT_EQ(operation.GetKind(), stroke.kind) << stroke.dx << "x" << stroke.dy;
  }
  // Committed: a horizontal splitter at the start's y, a vertical one at its x, nothing for a short stroke.
  CTemplateTableSplitterAddDragOperation flat(view.get(), start, TableBox());
  Drag(flat, CPoint(start.x + 40, start.y + 10));
  CTemplateTableSplitterAddDragOperation steep(view.get(), start, TableBox());
  Drag(steep, CPoint(start.x + 10, start.y + 40));
  CTemplateTableSplitterAddDragOperation shortStroke(view.get(), At(600, 300), TableBox());
  Drag(shortStroke, At(602, 302));
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({200}));
  EXPECT_EQ(Positions(Table()->GetVerticalSplitters()), std::vector<int>({300}));
}

TEST_F(TemplateTableBoxTest, AColumnRangeStrokeOffersTheCommonListAndClosingItKeepsTheSplittersAsOneStep) {
  Table()->GetColumns()->GetCount();
  const Qel::CPtr<ITemplateNode> spare = table->GetField()->GetChildren()->CreateNode(TNT_Text, "Spare");
  undo->Clear();
  CTemplateTableBox* box = TableBox();
  view->SelectOnly(box);
  QStringList seen;
  AnswerPopup(&seen, {Qt::Key_Escape});
  CTemplateTableSplitterAddDragOperation stroke(view.get(), At(300, 200), box);
  Drag(stroke, At(420, 211));
  EXPECT_EQ(seen, QStringList({"(empty)", "<New text column>", "<New checkmark column>", "<New barcode column>",
                               "<New picture column>", "Spare"}));
  EXPECT_EQ(Positions(Table()->GetVerticalSplitters()), std::vector<int>({300, 420}));
  EXPECT_EQ(Table()->GetColumns()->GetCount(), 0);
  EXPECT_TRUE(box->GetFeedbackRect().IsRectEmpty());
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_TRUE(Positions(Table()->GetVerticalSplitters()).empty()) << "one step removes both splitters";
  EXPECT_TRUE(TableBox()->IsSelected());
  EXPECT_FALSE(undo->CanUndo());

  // Choosing the spare field gives it the new area's column.
  undo->Redo();
  AnswerPopup(&seen, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  CTemplateTableSplitterAddDragOperation again(view.get(), At(600, 200), TableBox());
  Drag(again, At(700, 215));
  ASSERT_EQ(Table()->GetColumns()->GetCount(), 1);
  EXPECT_EQ(Column(650)->GetField(), spare);
  EXPECT_EQ(Column(650)->GetRegion().front(), CRect(600, kTable.top, 700, kTable.bottom));
}

TEST_F(TemplateTableBoxTest, AColumnIsAddedDirectlyWhenNoFieldIsFreeAndFromTheTypedListOtherwise) {
  Table()->GetVerticalSplitters()->Add(500);
  undo->Clear();
  auto* textTool = dynamic_cast<CTemplateBoxCreateTool*>(view->GetTool(0x9CCB));
  ASSERT_TRUE(textTool);
  const CPoint left = At(300, 200), right = At(700, 200);
  // No free column field: the text tool's click adds a text column at once.
  std::unique_ptr<CClickOperation> click = textTool->CreateClickOperation(left, 0, TableBox());
  ASSERT_TRUE(dynamic_cast<CTemplateTableColumnAddOperation*>(click.get()));
  click->OnBegin();
  click->Execute();
  ASSERT_TRUE(Column(300));
  EXPECT_EQ(Column(300)->GetField()->GetType(), TNT_Text);
  EXPECT_EQ(Column(300)->GetRegion().front(), CRect(kTable.left, kTable.top, 500, kTable.bottom));
  // On a column there is none to add; a picture column is offered only for the kinds a column may have.
  EXPECT_FALSE(TableBox()->CreateColumnAddOperation(left.x, left.y, TBT_Picture));
  EXPECT_FALSE(TableBox()->CreateColumnAddOperation(right.x, right.y, TBT_Group));

  // With a free field the typed list is shown: a new field of the tool's kind, or the free field.
  const Qel::CPtr<ITemplateNode> spare = table->GetField()->GetChildren()->CreateNode(TNT_Text, "Spare");
  QStringList seen;
  AnswerPopup(&seen, {Qt::Key_Return});
  click = textTool->CreateClickOperation(right, 0, TableBox());
  ASSERT_TRUE(click);
  click->OnBegin();
  click->Execute();
  EXPECT_EQ(seen, QStringList({"<New field>", "Spare"}));
  ASSERT_TRUE(Column(700));
  EXPECT_NE(Column(700)->GetField(), spare) << "the first entry adds a new field";
  EXPECT_EQ(Column(700)->GetRegion().front(), CRect(500, kTable.top, kTable.right, kTable.bottom));

  // A table whose columns are fixed offers a column only while one of its fields has none.
  table->GetField()->SetFixedColumns(true);
  const Qel::CPtr<ITemplateNode> added = Column(700)->GetField();
  Table()->GetColumns()->RemoveColumn(Column(700).Get());
  EXPECT_TRUE(TableBox()->CreateColumnAddOperation(right.x, right.y, CTemplateTableBox::kAnyBlockType));
  table->GetField()->GetChildren()->DeleteNodes({spare, added});
  EXPECT_FALSE(TableBox()->CreateColumnAddOperation(right.x, right.y, CTemplateTableBox::kAnyBlockType));
}

TEST_F(TemplateTableBoxTest, TheTableToolAddsSplittersWithAltAndShiftAndDeletesThemWithControl) {
  auto* tableTool = dynamic_cast<CTemplateBoxCreateTool*>(view->GetTool(0x9D52));
  ASSERT_TRUE(tableTool);
  const CPoint at = At(400, 200);
  std::unique_ptr<CClickOperation> click = tableTool->CreateClickOperation(at, MKF_Alt, TableBox());
  ASSERT_TRUE(dynamic_cast<CTemplateTableSplitterAddOperation*>(click.get()));
  EXPECT_TRUE(click->UsesAltKey());
  click->Execute();
  // On the new splitter a press would move it: no click there.
  EXPECT_FALSE(tableTool->CreateClickOperation(at, MKF_Shift, TableBox()));
  click = tableTool->CreateClickOperation(At(400, 300), MKF_Shift, TableBox());
  ASSERT_TRUE(click);
  EXPECT_FALSE(click->UsesAltKey());
  click->Execute();
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({200}));
  EXPECT_EQ(Positions(Table()->GetVerticalSplitters()), std::vector<int>({400}));
  // Over both splitters the horizontal one goes first.
  click = tableTool->CreateClickOperation(at, MKF_Control, TableBox());
  ASSERT_TRUE(dynamic_cast<CTemplateTableSplitterDeleteOperation*>(click.get()));
  click->Execute();
  EXPECT_TRUE(Positions(Table()->GetHorizontalSplitters()).empty());
  EXPECT_EQ(Positions(Table()->GetVerticalSplitters()), std::vector<int>({400}));
  undo->Undo();
  EXPECT_EQ(Positions(Table()->GetHorizontalSplitters()), std::vector<int>({200}));
}

TEST_F(TemplateTableBoxTest, TheColumnMarkerOfANarrowAreaIsInsetLess) {
  // A table 30 by 8 pixels: its one area grown to 31 by 9 is inset by 2 (the height's share), not 3.
  const Qel::CPtr<ITemplateBlock> small =
      page->GetBlocks()->CreateField(TNT_Table, {CRect(100, 760, 130, 768)}, "Small");
  auto* box = dynamic_cast<CTemplateTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(small.Get())));
  ASSERT_TRUE(box);
  const CPoint corner = At(100, 760);
  EXPECT_EQ(GetColumnMarkerRect(box, At(110, 764)), CRect(corner.x + 2, corner.y + 2, corner.x + 29, corner.y + 7));
  const CPoint wide = At(100, 50);
  EXPECT_EQ(GetColumnMarkerRect(TableBox(), At(500, 200)), CRect(wide.x + 3, wide.y + 3, wide.x + 798, wide.y + 398));
}

TEST_F(TemplateTableBoxTest, AMemberOfAnInstanceGroupStaysInItsGroupWhenMoved) {
  const Qel::CPtr<ITemplateBlock> group =
      page->GetBlocks()->CreateField(TNT_Group, {CRect(600, 500, 1100, 850)}, "Box");
  const Qel::CPtr<ITemplateBlock> member =
      group->GetChildBlocks()->CreateField(TNT_Text, {CRect(650, 550, 750, 600)}, "Inside");
  CBox* box = view->FindBoxByObject(Qel::CPtr<Qel::IObject>(member.Get()));
  ASSERT_TRUE(box);
  // Out of the group, onto the free page below the table.
  const CPoint from = At(650, 550), to = At(200, 780);
  EXPECT_TRUE(view->CanMoveBlocks({box}, to.x - from.x, to.y - from.y));
  const Qel::CPtr<ITemplateBlock> master =
      page->GetBlocks()->CreateField(TNT_Group, {CRect(1150, 500, 1300, 850)}, "Master");
  group->GetField()->SetLinkedNode(master->GetField().Get());
  EXPECT_FALSE(view->CanMoveBlocks({box}, to.x - from.x, to.y - from.y));
  // Inside its own group it still moves.
  const CPoint inside = At(800, 700);
  EXPECT_TRUE(view->CanMoveBlocks({box}, inside.x - from.x, inside.y - from.y));
}

}  // namespace QV_FILE_NS
