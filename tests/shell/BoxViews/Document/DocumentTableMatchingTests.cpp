// Table editing in the document box view over a real document: a definition whose table has two column fields
// with blocks, one without a block and one excluded from matching; a filled page imported and matched to it.
// Columns and rows are selected through the caption bands, lines are added, deleted and matched through the
// view's tools and operations, the real popup lists ask the questions (answered by key presses while they run),
// and the cells beside every change are read again by the real recogniser.

#include "BoxViewTestSupport.h"
#include "ProcessDialogTestSupport.h"

#include "BlockRereading.h"
#include "Services/BoxViewSettings.h"
#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Document/DocumentTableOperations.h"
#include "BoxViews/Document/TableMatchingPopupLists.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Document/DocumentTableTools.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "EngineResults.h"
#include "EngineFieldFlags.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "Tools/ModifierKeys.h"
#include "WexWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
const CRect kTable(100, 100, 1100, 700);
const CRect kCodeColumn(110, 110, 500, 690);
const CRect kWordColumn(600, 110, 1090, 690);
const char* const kCodes[] = {"CAT", "DOG", "FOX"};
const char* const kWords[] = {"RED", "BLUE", "GREEN"};

QString SaveImage(const QString& folder, const QString& name, bool filled) {
  QImage image(1240, 800, QImage::Format_Grayscale8);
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
  }
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Answers the popup lists as they open: each answer is the text of the entry to choose, or empty for Escape. The
// texts every popup showed are noted.
class CPopupAnswers {
public:
  explicit CPopupAnswers(QStringList answers) : m_answers(std::move(answers)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  std::vector<QStringList> shown;

private:
  void Poll() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      auto* tree = top->findChild<QTreeWidget*>();
      if (!tree || tree == m_answered) continue;
      m_answered = tree;
      QStringList texts;
      for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
      shown.push_back(texts);
      const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
      const int row = answer.isEmpty() ? -1 : int(texts.indexOf(answer));
      EXPECT_TRUE(answer.isEmpty() || row >= 0) << answer.toStdString() << " not offered";
      int key = Qt::Key_Escape;
      if (row >= 0) {
        tree->setCurrentItem(tree->topLevelItem(row));
        key = Qt::Key_Return;
      }
      QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
      QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
      return;
    }
  }
  QStringList m_answers;
  QPointer<QTreeWidget> m_answered;
  QTimer m_timer;
};

// Holds modifier keys down for the code that reads the keyboard state.
class CHeldKeys {
public:
  explicit CHeldKeys(std::vector<int> keys)
      : m_previous(Wex::SetKeyStateProvider(
            [keys](int vk) { return std::find(keys.begin(), keys.end(), vk) != keys.end(); })) {}
  ~CHeldKeys() { Wex::SetKeyStateProvider(m_previous); }

private:
  Wex::TKeyStateProvider m_previous;
};

using CNoHost = CNoFormHost;

class DocumentTableMatchingTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\DocumentTableMatchingTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Orders");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    pageTemplate = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "template.png", false));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    Qel::CPtr<ITemplateBlock> table = blocks->CreateField(TNT_Table, {kTable}, "Items");
    codeField = table->GetChildBlocks()->CreateField(TNT_Text, {kCodeColumn}, "Code")->GetTemplateNode();
    wordField = table->GetChildBlocks()->CreateField(TNT_Text, {kWordColumn}, "Word")->GetTemplateNode();
    // Two column fields without a column on the template: one may be matched, the other never.
    qtyField = table->GetTemplateNode()->GetChildNodes()->CreateNode(TNT_Text, "Qty");
    memoField = table->GetTemplateNode()->GetChildNodes()->CreateNode(TNT_Text, "Memo");
    SetTemplateNodeExcluded(memoField.Get(), true);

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
    view->GetSafeHwnd()->resize(1400, 1000);
    view->GetSafeHwnd()->show();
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

  Qel::CPtr<IBlock> TableBlock() const { return enginePage->GetBlocks()->GetAt(0); }
  ITableBlock* Table() const { return dynamic_cast<ITableBlock*>(TableBlock().Get()); }
  Qel::CPtr<ITableColumns> Columns() const { return Table()->GetColumns(); }
  CPageTableBox* TableBox() const {
    return dynamic_cast<CPageTableBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(TableBlock().Get())));
  }
  CPoint At(int x, int y) const { return page->ImageToView(CPoint(x, y)); }
  // The columns as "left-right:field".
  QStringList ColumnList() const {
    QStringList list;
    for (int i = 0; i < Columns()->GetCount(); ++i) {
      Qel::CPtr<ITableColumn> c = Columns()->GetAt(i);
      list << QStringLiteral("%1-%2:%3")
                  .arg(c->GetLeft())
                  .arg(c->GetRight())
                  .arg(c->GetField() ? c->GetField()->GetName().Q() : QString());
    }
    return list;
  }
  QStringList RowList() const {
    QStringList list;
    Qel::CPtr<IBlocks> rows = TableBlock()->GetChildBlocks();
    for (int i = 0; i < rows->GetCount(); ++i) {
      const CRect r = rows->GetAt(i)->GetRegion().front();
      list << QStringLiteral("%1-%2").arg(r.top).arg(r.bottom);
    }
    list.sort();
    return list;
  }
  QString ValueOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(field->GetId());
    return value ? value->GetText().Q() : QString();
  }
  void MatchThreeRows() {
    Table()->AddHorizontalSplitter(300);
    Table()->AddHorizontalSplitter(500);
    for (int y : {200, 400, 600}) Table()->MatchRowAt(CPoint(300, y));
    undo->Clear();
  }
  // A press and a drag of the current tool from one image point to another.
  void DragWith(int tool, CPoint from, CPoint to, unsigned flags = 0) {
    view->SelectTool(tool);
    CBaseTool* current = view->GetCurrentTool();
    current->UpdateOperations(from, flags);
    ASSERT_TRUE(current->BeginDrag());
    current->DragTo(to);
    current->EndDrag();
  }
  void ClickWith(int tool, CPoint at, unsigned flags = 0) {
    view->SelectTool(tool);
    CBaseTool* current = view->GetCurrentTool();
    current->UpdateOperations(at, flags);
    ASSERT_TRUE(current->BeginClick());
    current->EndClick();
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> pageTemplate;
  Qel::CPtr<ITemplateNode> codeField, wordField, qtyField, memoField;
  Qel::CPtr<IPage> enginePage;
  Qel::CPtr<IDocument> document;
  std::shared_ptr<CNotingReader> reader;
  CBoxViewSettings settings{"Shell\\DocumentTableMatchingTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CNoHost host;
  std::unique_ptr<CDocumentBoxView> view;
  CDocumentPage* page = nullptr;
};

QString EmptyText() { return Qel::CMessage("MSG_SH_EMPTY_POPUP_LIST_ITEM_TEXT").Q(); }
QString MatchRowText() { return Qel::CMessage("MSG_SH_MATCH_POPUP_LIST_ITEM_TEXT").Q(); }

TEST_F(DocumentTableMatchingTest, TheColumnListSkipsUsedAndExcludedFieldsAndTheRowListHasTwoItems) {
  CPageTableBox* box = TableBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetFieldColumnCount(), 3) << "the excluded field is no column field";
  EXPECT_TRUE(box->CanMatchColumns());
  // The excluded flag is kept in the project file.
  EXPECT_TRUE(IsTemplateNodeExcluded(memoField.Get()));
  EXPECT_FALSE(IsTemplateNodeExcluded(qtyField.Get()));

  // Code and Word are used, Memo is excluded: Qty alone, after the empty entry.
  {
    CPopupAnswers answers({""});
    CMatchColumnList list(view->GetSafeHwnd(), box, true);
    list.RunModal(true);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({EmptyText(), "Qty"}));
  }
  // A field taken off its column is offered again, in name order; choosing it matches the selected column.
  Columns()->GetAt(1)->ClearField();
  undo->Clear();
  view->SelectOnly(TableBox());
  TableBox()->SelectColumn(1, true);
  {
    CPopupAnswers answers({"Word"});
    CMatchColumnList list(view->GetSafeHwnd(), TableBox(), false);
    list.RunModal(true);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({"Qty", "Word"}));
  }
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-1100:Word"}));
  EXPECT_TRUE(undo->CanUndo());

  // Every matchable field used: only the empty entry, or nothing at all.
  Table()->AddColumnBorder(800);
  Columns()->GetAt(2)->SetField(qtyField.Get());
  EXPECT_FALSE(TableBox()->CanMatchColumns());
  EXPECT_TRUE(CMatchColumnList::Candidates(TableBox()).empty());
  {
    CMatchColumnList list(view->GetSafeHwnd(), TableBox(), true);
    ASSERT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.Items()[0]->GetText().Q(), EmptyText());
  }

  // The row list: nothing, or match the band.
  for (int answer = 0; answer < 2; ++answer) {
    CPopupAnswers answers({answer ? MatchRowText() : QString()});
    CMatchRowList list(view->GetSafeHwnd(), TableBox(), At(300, 400));
    ASSERT_EQ(list.Items().size(), 2u);
    list.RunModal(true);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({EmptyText(), MatchRowText()}));
    EXPECT_EQ(RowList(), answer ? QStringList({"100-700"}) : QStringList()) << answer;
  }
}

TEST_F(DocumentTableMatchingTest, TheCaptionBandSelectsColumnsWithShiftRangesAndCtrlAdditions) {
  MatchThreeRows();
  Table()->AddColumnBorder(800);
  Columns()->GetAt(2)->SetField(qtyField.Get());
  undo->Clear();
  ASSERT_EQ(TableBox()->GetChildCount(), 9);
  const int label = settings.GetLabelHeight();
  const int captionY = At(0, 100).y - label / 2;
  const int centres[] = {At(325, 0).x, At(675, 0).x, At(950, 0).x};
  const struct {
    int column;
    std::vector<int> keys;
    std::set<int> columns;
  } clicks[] = {
      {0, {}, {0}},
      {2, {Wex::VK_SHIFT}, {0, 1, 2}},
      {1, {}, {1}},
      {2, {Wex::VK_CONTROL}, {1, 2}},
      {2, {Wex::VK_CONTROL}, {1}},
      {0, {Wex::VK_CONTROL, Wex::VK_SHIFT}, {0, 1}},
      {2, {Wex::VK_SHIFT}, {0, 1, 2}},
  };
  for (const auto& click : clicks) {
    SCOPED_TRACE(testing::Message() << "column " << click.column << " keys " << click.keys.size());
    CHeldKeys keys(click.keys);
    const bool ctrl = std::count(click.keys.begin(), click.keys.end(), Wex::VK_CONTROL) > 0;
    TableBox()->SelectAt(centres[click.column], captionY, ctrl);
    EXPECT_EQ(TableBox()->GetSelectedColumns(), click.columns);
    EXPECT_TRUE(TableBox()->IsSelected());
    // The table and the three cells of every selected column.
    EXPECT_EQ(view->GetSelectedCount(), 1 + 3 * int(click.columns.size()));
  }
  // Toggling off the last selected column deselects the table itself.
  {
    CHeldKeys keys({});
    TableBox()->SelectAt(centres[0], captionY, false);
  }
  {
    CHeldKeys keys({Wex::VK_CONTROL});
    TableBox()->SelectAt(centres[0], captionY, true);
  }
  EXPECT_TRUE(TableBox()->GetSelectedColumns().empty());
  EXPECT_FALSE(TableBox()->IsSelected());
  // The row caption band selects rows and forgets the columns; a column without a field selects no column.
  CHeldKeys none({});
  TableBox()->SelectAt(centres[1], captionY, false);
  TableBox()->SelectAt(At(100, 0).x - 8, At(0, 400).y, false);
  EXPECT_EQ(TableBox()->GetSelectedRows(), std::set<int>({1}));
  EXPECT_TRUE(TableBox()->GetSelectedColumns().empty());
  Columns()->GetAt(1)->ClearField();
  TableBox()->SelectAt(centres[1], captionY, false);
  EXPECT_TRUE(TableBox()->IsSelected());
  EXPECT_TRUE(TableBox()->GetSelectedColumns().empty());
}

TEST_F(DocumentTableMatchingTest, ShiftSelectsTheRectangleOfCellsFromTheAnchorCell) {
  MatchThreeRows();
  Table()->AddColumnBorder(800);
  Columns()->GetAt(2)->SetField(qtyField.Get());
  undo->Clear();
  auto cellAt = [&](int x, int y) { return view->BoxAt(At(x, y).x, At(x, y).y); };
  CBox* first = cellAt(300, 200);
  ASSERT_TRUE(first && first->GetParent() == TableBox());
  view->SelectOnly(first);
  {
    CHeldKeys keys({Wex::VK_SHIFT});
    cellAt(700, 400)->SetSelected(true);
  }
  EXPECT_EQ(view->GetSelectedCount(), 4) << "two rows of two columns";
  // With Ctrl the range is added to what was selected; the anchor stays.
  {
    CHeldKeys keys({Wex::VK_SHIFT, Wex::VK_CONTROL});
    cellAt(950, 200)->SetSelected(true);
  }
  EXPECT_EQ(view->GetSelectedCount(), 5) << "the first row's three cells and the two of the second row kept";
  // Shift on the anchor itself leaves it alone.
  {
    CHeldKeys keys({Wex::VK_SHIFT});
    first->SetSelected(false);
    first->SetSelected(true);
  }
  EXPECT_EQ(view->GetSelectedCount(), 1);
}

TEST_F(DocumentTableMatchingTest, ADragAcrossAColumnAddsItsBordersAndAsksForTheNewColumnsField) {
  MatchThreeRows();
  reader->requests.clear();
  // From 700 down and right to 950: both inside Word's column, far from its edges: two borders, and the new middle
  // column takes the field chosen in the list.
  {
    CPopupAnswers answers({"Qty"});
    DragWith(CTableSplitterAddTool::kCommandId, At(700, 400), At(950, 650));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({EmptyText(), "Qty"}));
  }
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-700:Word", "700-950:Qty", "950-1100:"}));
  EXPECT_EQ(TableBox()->GetMatchFeedbackRect(), CRect()) << "the band is outlined only while the list asks";
  ASSERT_FALSE(reader->requests.isEmpty());
  EXPECT_TRUE(reader->requests.join(';').contains("Qty@100")) << reader->requests.join(';').toStdString();
  EXPECT_TRUE(reader->requests.join(';').contains("Word@100")) << "the cells left of the new border";
  // One step: undone, the column is whole again.
  undo->Undo();
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-1100:Word"}));
  EXPECT_FALSE(undo->CanUndo());

  // Leftwards out of the column: one border, the old column's field goes to the right part; the list is dismissed
  // and the new left part stays without field.
  {
    CPopupAnswers answers({""});
    DragWith(CTableSplitterAddTool::kCommandId, At(700, 400), At(560, 650));
    ASSERT_EQ(answers.shown.size(), 1u);
  }
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-700:", "700-1100:Word"}));
  EXPECT_TRUE(TableBox()->GetSelectedColumns().empty());
  undo->Undo();
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-1100:Word"}));

  // A drag that ends within 20 pixels of its start sideways adds one border, without asking.
  {
    CPopupAnswers answers({""});
    DragWith(CTableSplitterAddTool::kCommandId, At(800, 400), At(815, 650));
    EXPECT_TRUE(answers.shown.empty()) << "a single border is added without asking";
  }
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-800:Word", "800-1100:"}));
  // With every field matched, a new pair of borders asks nothing.
  Columns()->GetAt(2)->SetField(qtyField.Get());
  {
    CPopupAnswers answers({""});
    DragWith(CTableSplitterAddTool::kCommandId, At(250, 400), At(400, 650));
    EXPECT_TRUE(answers.shown.empty());
  }
  EXPECT_EQ(Columns()->GetCount(), 5);
}

TEST_F(DocumentTableMatchingTest, ANewSplitterAsksWhenColumnsAreMatchedElseMatchesTheNewRowAtOnce) {
  // Columns are matched: the row list asks; its entry matches the band below the new line.
  {
    CPopupAnswers answers({MatchRowText()});
    DragWith(CTableSplitterAddTool::kCommandId, At(300, 300), At(320, 304));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({EmptyText(), MatchRowText()}));
  }
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetCount(), 1);
  EXPECT_EQ(RowList(), QStringList({"300-700"}));
  EXPECT_TRUE(reader->requests.join(';').contains("Code@300")) << "the new row's cells are read";
  // Dismissed, the band below stays without row.
  {
    CPopupAnswers answers({""});
    DragWith(CTableSplitterAddTool::kCommandId, At(300, 500), At(320, 504));
    ASSERT_EQ(answers.shown.size(), 1u);
  }
  EXPECT_EQ(RowList(), QStringList({"300-500"}));
  // Without matched columns the band is matched at once, without asking.
  Columns()->GetAt(0)->ClearField();
  Columns()->GetAt(1)->ClearField();
  {
    CPopupAnswers answers({""});
    DragWith(CTableSplitterAddTool::kCommandId, At(300, 200), At(320, 204));
    EXPECT_TRUE(answers.shown.empty());
  }
  EXPECT_EQ(RowList(), QStringList({"200-300", "300-500"}));
  // Each addition was one step.
  undo->Undo();
  EXPECT_EQ(RowList(), QStringList({"300-500"}));
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetCount(), 2);
}

TEST_F(DocumentTableMatchingTest, TheSplitterAddDragTakesItsDirectionFromTheDrag) {
  // Without matched columns nothing asks.
  Columns()->GetAt(0)->ClearField();
  Columns()->GetAt(1)->ClearField();
  undo->Clear();
  const struct {
    int dx, dy;
    CTableSplitterAddDragOperation::TDirection direction;
    int splitters, columns;
  } cases[] = {
      {20, 4, CTableSplitterAddDragOperation::D_Horizontal, 1, 2},
      {20, 12, CTableSplitterAddDragOperation::D_Vertical, 0, 3},
      {2, 2, CTableSplitterAddDragOperation::D_None, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    const CPoint start = At(300, 400);
    CTableSplitterAddDragOperation drag(view.get(), start, TableBox());
    drag.OnBeginDrag();
    drag.MoveTo(CPoint(start.x + c.dx, start.y + c.dy));
    EXPECT_EQ(drag.GetDirection(), c.direction);
    drag.Commit();
    EXPECT_EQ(Table()->GetHorizontalSplitters()->GetCount(), c.splitters);
    EXPECT_EQ(Columns()->GetCount(), c.columns);
    if (c.splitters) {
      EXPECT_EQ(Table()->GetHorizontalSplitters()->GetAt(0)->GetPosition(), 400);
    }
    if (c.columns == 3) {
      EXPECT_EQ(Columns()->GetAt(0)->GetRight(), 300);
    }
    while (undo->CanUndo()) undo->Undo();
  }
}

TEST_F(DocumentTableMatchingTest, TheTableToolsNeedAShownTable) {
  EXPECT_EQ(view->GetShownTablesCount(), 1);
  const int tools[] = {CTableColumnMatchTool::kCommandId, CTableSplitterAddTool::kCommandId,
                       CTableSplitterDeleteTool::kCommandId};
  for (int id : tools) EXPECT_TRUE(view->GetTool(id)->IsAvailable()) << id;
  // A table without region is not shown.
  TableBlock()->ClearRegion();
  EXPECT_EQ(view->GetShownTablesCount(), 0);
  for (int id : tools) EXPECT_FALSE(view->GetTool(id)->IsAvailable()) << id;
  undo->Undo();
  EXPECT_EQ(view->GetShownTablesCount(), 1);
  // Pages taken off the view take their tables' counts with them.
  view->SetPageCollection(nullptr);
  EXPECT_EQ(view->GetShownTablesCount(), 0);
  for (int id : tools) EXPECT_FALSE(view->GetTool(id)->IsAvailable()) << id;
}

TEST_F(DocumentTableMatchingTest, TheDeleteToolShowsItsCursorOnlyOverALineAndKeepsItsPrompt) {
  Table()->AddHorizontalSplitter(300);
  undo->Clear();
  view->SelectTool(CTableSplitterDeleteTool::kCommandId);
  CBaseTool* tool = view->GetCurrentTool();
  const QString prompt = Qel::CMessage("MSG_SH_DELETE_SEPARATOR_PROMPT").Q();
  const struct {
    CPoint at;
    const char* cursor;
  } cases[] = {{CPoint(700, 301), "PM_DELETE_SEPARATOR_CURSOR"},
               {CPoint(549, 400), "PM_DELETE_SEPARATOR_CURSOR"},
               {CPoint(700, 400), "PM_STOPCURSOR"},
               {CPoint(700, 750), "PM_STOPCURSOR"}};
  for (const auto& c : cases) {
    tool->UpdateOperations(At(c.at.x, c.at.y), 0);
    EXPECT_EQ(tool->GetCursorName().Q(), c.cursor) << c.at.x << "," << c.at.y;
    EXPECT_EQ(tool->GetPrompt().Q(), prompt);
  }
  // Clicks delete the row line, then the column border.
  ClickWith(CTableSplitterDeleteTool::kCommandId, At(700, 301));
  EXPECT_EQ(Table()->GetHorizontalSplitters()->GetCount(), 0);
  ClickWith(CTableSplitterDeleteTool::kCommandId, At(549, 400));
  EXPECT_EQ(ColumnList(), QStringList({"100-1100:Code"}));

  // The add tool's prompt follows the keys held when it is asked for.
  view->SelectTool(CTableSplitterAddTool::kCommandId);
  const struct {
    std::vector<int> keys;
    const char* prompt;
  } prompts[] = {{{}, "MSG_SH_ADD_SEPARATOR_PROMPT"},
                 {{Wex::VK_SHIFT}, "MSG_SH_ADD_VERT_SEPARATOR_PROMPT"},
                 {{Wex::VK_MENU}, "MSG_SH_ADD_HORZ_SEPARATOR_PROMPT"}};
  for (const auto& p : prompts) {
    CHeldKeys keys(p.keys);
    EXPECT_EQ(view->GetCurrentTool()->GetPrompt(), Qel::CMessage(p.prompt)) << p.prompt;
  }
}

TEST_F(DocumentTableMatchingTest, TheCreateToolOverATableChoosesItsOperationByPlaceAndKeys) {
  Table()->AddHorizontalSplitter(300);
  Columns()->GetAt(1)->ClearField();
  undo->Clear();
  enum TExpect { None, DragTakes, AddHorizontal, AddVertical, MatchColumn, MatchRow, DeleteLine };
  const struct {
    CPoint at;
    unsigned flags;
    TExpect expect;
  } cases[] = {
      {CPoint(700, 301), 0, DragTakes},  // on a line: its move takes the press
      {CPoint(700, 400), MKF_Alt, AddHorizontal},
      {CPoint(700, 310), MKF_Alt, None},  // too near the line for another
      {CPoint(700, 400), MKF_Shift, AddVertical},
      {CPoint(700, 400), 0, MatchColumn},  // Word's column has no field now
      {CPoint(300, 400), 0, MatchRow},     // Code's column is matched; the band has no row
      {CPoint(300, 301), MKF_Control, DeleteLine},
      {CPoint(300, 400), MKF_Control, MatchRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " flags " << c.flags);
    const CPoint at = At(c.at.x, c.at.y);
    CBox* box = view->BoxAt(at.x, at.y);
    ASSERT_EQ(GetTableOfBox(box), TableBox());
    bool dragTakes = false;
    std::unique_ptr<CClickOperation> click = CreateTableCreateToolClick(view.get(), at, c.flags, box, &dragTakes);
    EXPECT_EQ(dragTakes, c.expect == DragTakes);
    auto* add = dynamic_cast<CTableSplitterAddOperation*>(click.get());
    switch (c.expect) {
    case None:
    case DragTakes:
      EXPECT_FALSE(click);
      break;
    case AddHorizontal:
    case AddVertical:
      ASSERT_TRUE(add);
      EXPECT_EQ(add->IsHorizontal(), c.expect == AddHorizontal);
      EXPECT_EQ(add->GetCursorName(), "PM_ADD_SEPARATOR_CURSOR");
      break;
    case MatchColumn:
      EXPECT_TRUE(dynamic_cast<CTableColumnMatchOperation*>(click.get()));
      break;
    case MatchRow:
      EXPECT_TRUE(dynamic_cast<CTableRowMatchOperation*>(click.get()));
      break;
    case DeleteLine:
      EXPECT_TRUE(dynamic_cast<CTableSplitterDeleteOperation*>(click.get()));
      break;
    }
  }
  // Over the line the table's own drag moves it; where a line may be added the drag adds one.
  std::unique_ptr<CDragOperation> move = TableBox()->CreateDragOperationAt(At(700, 301), 0);
  EXPECT_TRUE(dynamic_cast<CTableHorzSplitterMoveOperation*>(move.get()));
  EXPECT_TRUE(dynamic_cast<CTableSplitterAddDragOperation*>(
      CreateTableCreateToolDrag(view.get(), At(700, 400), view->BoxAt(At(700, 400).x, At(700, 400).y)).get()));
  EXPECT_FALSE(CreateTableCreateToolDrag(view.get(), At(700, 750), view->BoxAt(At(700, 750).x, At(700, 750).y)));

  // The view's own creation tool asks the same rules: on a line the move takes the press and no click is built;
  // with Alt a line is added; the drag over the table adds one.
  view->SelectTool(CBoxCreateTool::kCommandId);
  CBaseTool* create = view->GetCurrentTool();
  ASSERT_TRUE(dynamic_cast<CBoxCreateTool*>(create));
  create->UpdateOperations(At(700, 301), 0);
  EXPECT_FALSE(create->GetClickOperation());
  EXPECT_TRUE(dynamic_cast<CTableHorzSplitterMoveOperation*>(create->GetDragOperation()));
  create->UpdateOperations(At(700, 400), MKF_Alt);
  EXPECT_TRUE(dynamic_cast<CTableSplitterAddOperation*>(create->GetClickOperation()));
  create->UpdateOperations(At(700, 400), 0);
  EXPECT_TRUE(dynamic_cast<CTableColumnMatchOperation*>(create->GetClickOperation()));
  EXPECT_TRUE(dynamic_cast<CTableSplitterAddDragOperation*>(create->GetDragOperation()));

  // The column match operation outlines the band shrunk by 3 pixels, asks, and matches the chosen field.
  view->SelectTool(CTableColumnMatchTool::kCommandId);
  CBaseTool* tool = view->GetCurrentTool();
  tool->UpdateOperations(At(700, 400), 0);
  auto* match = dynamic_cast<CTableColumnMatchOperation*>(tool->GetClickOperation());
  ASSERT_TRUE(match);
  const CRect band = page->ImageToView(CRect(550, 100, 1100, 700));
  EXPECT_EQ(match->GetFeedbackRect(), CRect(band.left + 3, band.top + 3, band.right - 2, band.bottom - 2));
  EXPECT_EQ(tool->GetPrompt(), Qel::CMessage("MSG_SH_MATCH_COLUMN_PROMPT"));
  {
    CPopupAnswers answers({"Word"});
    ASSERT_TRUE(tool->BeginClick());
    tool->EndClick();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], QStringList({EmptyText(), "Qty", "Word"}));
  }
  EXPECT_EQ(ColumnList(), QStringList({"100-550:Code", "550-1100:Word"}));
  // The row match operation asks about the band under the click.
  {
    CPopupAnswers answers({MatchRowText()});
    ClickWith(CTableColumnMatchTool::kCommandId, At(300, 200));
    ASSERT_EQ(answers.shown.size(), 1u);
  }
  EXPECT_EQ(RowList(), QStringList({"100-300"}));
  EXPECT_EQ(TableBox()->GetMatchFeedbackRect(), CRect());
}

TEST(MatchFeedbackRect, ShrinksTheBandByUpToThreePixelsKeepingFive) {
  const struct {
    CRect band, feedback;
  } cases[] = {
      {CRect(0, 0, 20, 20), CRect(3, 3, 18, 18)},
      {CRect(0, 0, 10, 40), CRect(3, 3, 8, 38)},
      {CRect(0, 0, 7, 40), CRect(1, 1, 7, 40)},
      {CRect(0, 0, 3, 3), CRect(0, 0, 4, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFeedbackRect(c.band), c.feedback) << c.band.right;
}

}  // namespace

}  // namespace QV_FILE_NS
