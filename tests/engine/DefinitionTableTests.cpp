// Tables of page templates: splitters and columns are stored with the definition, follow each other, are undone
// as one step per change, and stored rows that do not fit the table are not believed.

#include "EngineDefinitionInstances.h"
#include "EngineDefinitionTables.h"
#include "EngineTestSupport.h"
#include "ProjectStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// A block's region is an array of rectangles; this builds the one-rectangle region the tests use.
// The coordinates are page pixels, in the order left, top, right, bottom.
Qel::CArray<Qel::CRect> Box(int left, int top, int right, int bottom) { return {Qel::CRect(left, top, right, bottom)}; }

// "name:left-right" per column, then "|v:..." and "|h:..." with the splitter positions.
QString Describe(ITemplateBlock* table) {
  // The block has to be a table. TableTemplateBlock gives null for other kinds, and the result is
  // used here without a check.
  ITableTemplateBlock* t = TableTemplateBlock(table);
  QStringList parts;
  const Qel::CPtr<ITableTemplateColumns> columns = t->GetColumns();
  for (int i = 0; i < columns->GetCount(); ++i) {
    const Qel::CPtr<ITemplateBlock> c = columns->GetAt(i);
    // Just the first rectangle is read, and of it the left and right edges, so a column's region
    // must not be empty. A purely vertical change of a column does not show in the text.
    const Qel::CRect r = c->GetRegion().front();
    parts << QString("%1:%2-%3").arg(c->GetName().Q()).arg(r.left).arg(r.right);
  }
  // An empty collection gives an empty string, so a table without splitters ends in " |v: |h:".
  // Without columns the text starts with the space before "|v:".
  auto positions = [](const Qel::CPtr<ITableTemplateSplitters>& s) {
    QStringList p;
    for (int i = 0; i < s->GetCount(); ++i) p << QString::number(s->GetAt(i)->GetPosition());
    return p.join(',');
  };
  return parts.join(' ') + " |v:" + positions(t->GetVerticalSplitters()) +
         " |h:" + positions(t->GetHorizontalSplitters());
}

// A project with the definition Orders, its section Main, one page and one table block without
// splitters or columns. Tests edit the table through Table() and call Reopen() to see what the
// file holds.
struct CTableFixture : CProjectFixture {
  CTableFixture() : images(QvTest::NewTempDir()) {
    definition = workspace->GetDocumentDefinitions()->AddNew("Orders");
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    // The table covers x 0 to 300 and y 100 to 250 of a 400 by 300 page. Splitter positions are
    // page coordinates too: a horizontal splitter at 150 runs 50 pixels below the table's top
    // edge.
    table = page->GetBlocks()->CreateField(TNT_Table, Box(0, 100, 300, 250), "Lines");
    // Without this the steps that built the fixture could be undone by a test that means to undo
    // its own edit.
    definition->GetUndoStack()->Clear();
  }
  // The interface is asked for on every call, so it stays right after a test or Reopen() has put
  // another object into table.
  ITableTemplateBlock* Table() { return TableTemplateBlock(table.Get()); }
  void Reopen() {
    // The path has to be read while the project is still open; it is needed after closing.
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    // The three pointers are fetched again by position, which works as long as the definition,
    // section, page and table are each the first of their collection. Pointers a test took earlier
    // still refer to the closed session.
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
    page = section->GetPageTemplates()->GetAt(0);
    table = page->GetBlocks()->GetAt(0);
  }
  QString images;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> table;
};

TEST(EngineDefinitionTables, SplittersColumnsFixedColumnsAndLinksSurviveCloseAndReopen) {
  CTableFixture f;
  // The splitters are added as 200, then 100, and expected back as 100,200: the collection is
  // ordered by position, not by the order of adding.
  f.Table()->GetVerticalSplitters()->Add(200);
  f.Table()->GetVerticalSplitters()->Add(100);
  f.Table()->GetHorizontalSplitters()->Add(150);
  // The position picks the area, not an edge: 50 lies in 0-100 and 250 in 200-300. The middle area
  // 100-200 stays free for the checks below. The names Text1 and Checkmark1 come from the column
  // types.
  f.Table()->GetColumns()->AddNewColumn(TBT_Text, 50);
  f.Table()->GetColumns()->AddNewColumn(TBT_Checkmark, 250);
  const Qel::CPtr<ITemplateNode> tableField = f.table->GetField();
  tableField->SetFixedColumns(true);
  // Copy becomes a child of the table's field without getting a block, and is then linked to the
  // first child, Text1. That is why Describe() lists two columns and no Copy.
  const Qel::CPtr<ITemplateNode> instance = tableField->GetChildren()->CreateNode(TNT_Text, "Copy");
  instance->SetLinkedNode(tableField->GetChildren()->GetAt(0).Get());
  const QString before = Describe(f.table.Get());
  EXPECT_EQ(before, "Text1:0-100 Checkmark1:200-300 |v:100,200 |h:150");

  f.Reopen();
  EXPECT_EQ(Describe(f.table.Get()), before);
  const Qel::CPtr<ITemplateNode> field = f.table->GetField();
  EXPECT_TRUE(field->HasFixedColumns());
  // An instance is reached through the field it repeats, not among the table's columns.
  const Qel::CPtr<ITemplateNode> text1 = field->GetChildren()->FindByName("Text1");
  ASSERT_TRUE(text1);
  // GetBlockCollection() is asked here for the nodes linked to Text1; its elements are template
  // nodes, not blocks.
  const auto instances = NodeLinks(text1.Get())->GetBlockCollection();
  ASSERT_EQ(instances.GetSize(), 1);
  EXPECT_EQ(instances[0]->GetName().Q(), "Copy");
  EXPECT_EQ(instances[0]->GetLinkedNode(), text1);
  EXPECT_EQ(f.Table()->GetColumns()->GetColumnAt(250)->GetName().Q(), "Checkmark1");
  // 150 lies in the area that has no column, so the lookup gives null. GetColumnRect() still
  // answers for that area: left and right come from the splitters at 100 and 200, top and bottom
  // from the table. The horizontal splitter at 150 does not cut it.
  EXPECT_FALSE(f.Table()->GetColumns()->GetColumnAt(150));
  EXPECT_EQ(f.Table()->GetColumns()->GetColumnRect(150), Qel::CRect(100, 100, 200, 250));
  // The columns and the table's child blocks are one object seen through two interfaces, so a
  // change through either shows in both.
  EXPECT_EQ(f.Table()->GetColumns().Get(), dynamic_cast<ITableTemplateColumns*>(f.table->GetChildBlocks().Get()));
}

// Each edit of the table's grid, what it leaves, and that one undo brings back what was there.
struct CGridCase {
  // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
  // underscores and wants no duplicates.
  const char* name;
  // Has to leave exactly one undo step; an edit made of several calls must group them.
  std::function<void(CTableFixture&)> edit;
  // The expected text of Describe() after the edit and again after redo.
  const char* after;
};

class EngineDefinitionTableEdits : public testing::TestWithParam<CGridCase> {};

// Each case starts from the same grid: areas 0-100 with Text1, 100-200 with Picture1 and 200-300
// free, plus a horizontal splitter at 180. The edit is checked, undone, redone, and at last read
// back from the file.
TEST_P(EngineDefinitionTableEdits, ColumnsFollowTheSplittersAndOneUndoRestores) {
  CTableFixture f;
  f.Table()->GetVerticalSplitters()->Add(100);
  f.Table()->GetVerticalSplitters()->Add(200);
  f.Table()->GetHorizontalSplitters()->Add(180);
  f.Table()->GetColumns()->AddNewColumn(TBT_Text, 10);
  f.Table()->GetColumns()->AddNewColumn(TBT_Picture, 150);
  const QString before = Describe(f.table.Get());
  ASSERT_EQ(before, "Text1:0-100 Picture1:100-200 |v:100,200 |h:180");
  const Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  // With the stack empty, the single Undo() below can only take back the edit, and a change
  // recorded as two steps would leave the grid half restored.
  undo->Clear();
  GetParam().edit(f);
  EXPECT_EQ(Describe(f.table.Get()).toStdString(), GetParam().after);
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_EQ(Describe(f.table.Get()).toStdString(), before.toStdString());
  undo->Redo();
  EXPECT_EQ(Describe(f.table.Get()).toStdString(), GetParam().after);
  // What is stored is what is shown.
  const QString shown = Describe(f.table.Get());
  // The project is reopened in the redone state, so this also checks that redo writes to the file
  // and not just to the objects.
  f.Reopen();
  EXPECT_EQ(Describe(f.table.Get()), shown);
}

ITableTemplateBlock* T(CTableFixture& f) { return f.Table(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDefinitionTableEdits,
    testing::Values(CGridCase{"SplitInsideAColumnLeavesItTheLeftPart",
                              [](CTableFixture& f) { T(f)->GetVerticalSplitters()->Add(60); },
                              "Text1:0-60 Picture1:100-200 |v:60,100,200 |h:180"},
                    CGridCase{"MovingASplitterMovesTheColumnEdgesOnItsBothSides",
                              [](CTableFixture& f) { T(f)->GetVerticalSplitters()->GetAt(0)->SetPosition(120); },
                              "Text1:0-120 Picture1:120-200 |v:120,200 |h:180"},
                    CGridCase{"RemovingASplitterJoinsTheAreasIntoTheLeftColumnAndTheRightOneLosesItsBlock",
                              [](CTableFixture& f) {
                                // Splitter 0 is the one at 100. Without it 0-100 and 100-200
                                // become one area, which Text1 takes over as 0-200 while Picture1
                                // loses its place.
                                T(f)->GetVerticalSplitters()->Remove(T(f)->GetVerticalSplitters()->GetAt(0).Get());
                              },
                              "Text1:0-200 |v:200 |h:180"},
                    CGridCase{"RemovingTheSplitterRightOfTheLastColumnWidensIt",
                              [](CTableFixture& f) {
                                // Splitter 1 is the one at 200. The area to its right is free, so
                                // Picture1 grows from 100-200 to 100-300 and no column is lost.
                                T(f)->GetVerticalSplitters()->Remove(T(f)->GetVerticalSplitters()->GetAt(1).Get());
                              },
                              "Text1:0-100 Picture1:100-300 |v:100 |h:180"},
                    CGridCase{"AHorizontalSplitterLeavesTheColumns",
                              [](CTableFixture& f) { T(f)->GetHorizontalSplitters()->GetAt(0)->SetPosition(130); },
                              "Text1:0-100 Picture1:100-200 |v:100,200 |h:130"},
                    CGridCase{"MovingTheTableMovesItsSplittersAndColumns",
                              [](CTableFixture& f) { f.table->MoveBy(5, 7); },
                              "Text1:5-105 Picture1:105-205 |v:105,205 |h:187"},
                    CGridCase{"AnExistingFieldFitsIntoAFreeArea",
                              [](CTableFixture& f) {
                                // The field is fetched before its block leaves the table, because
                                // it is the field that gets a new block in the free area 200-300.
                                // It keeps its name Text1.
                                const Qel::CPtr<ITemplateBlock> text = T(f)->GetColumns()->GetColumnAt(10);
                                const Qel::CPtr<ITemplateNode> field = text->GetField();
                                // Two changes, one step.
                                f.definition->GetUndoStack()->BeginGroup();
                                T(f)->GetColumns()->RemoveColumn(text.Get());
                                T(f)->GetColumns()->FitExistingColumn(field.Get(), 250);
                                f.definition->GetUndoStack()->EndGroup();
                              },
                              "Picture1:100-200 Text1:200-300 |v:100,200 |h:180"}),
    [](const testing::TestParamInfo<CGridCase>& info) { return std::string(info.param.name); });

TEST(EngineDefinitionTables, SplittersGoWithTheirTableAndComeBackWithItsUndo) {
  CTableFixture f;
  f.Table()->GetVerticalSplitters()->Add(100);
  f.Table()->GetHorizontalSplitters()->Add(200);
  // The id is noted before the block is removed, as the query below looks for the rows that
  // belonged to it.
  const int64_t id = f.table->GetId();
  f.definition->GetUndoStack()->Clear();
  f.page->GetBlocks()->RemoveBlock(f.table.Get());
  const QString path = f.workspace->GetPath();
  {
    // A second connection to the same file sees committed data only, so a count of 0 means the
    // removal is already in the file. The inner braces end the database and query objects before
    // removeDatabase(), which Qt requires.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "splitters-check");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString("SELECT COUNT(*) FROM qv_template_splitters WHERE block_id = %1").arg(id)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
  }
  QSqlDatabase::removeDatabase("splitters-check");
  f.definition->GetUndoStack()->Undo();
  ASSERT_EQ(f.page->GetBlocks()->GetCount(), 1);
  // The block is taken from the collection again, so the check looks at what undo put on the page.
  f.table = f.page->GetBlocks()->GetAt(0);
  EXPECT_EQ(Describe(f.table.Get()), " |v:100 |h:200");
}

TEST(EngineDefinitionTables, SplitterCollectionsReportAddedMovedAndRemovedSplitters) {
  CTableFixture f;
  struct CSink : ICollectionNotifySink<ITableTemplateSplitter> {
    // A list that has nothing to report may be null. Every call becomes one entry of calls, so a
    // change that is reported twice shows as an extra entry.
    void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                             const CElements* changed) override {
      QStringList call;
      if (removed)
        for (const auto& e : *removed) call << QString("removed:%1").arg(e->GetPosition());
      if (added)
        for (const auto& e : *added) call << QString("added:%1").arg(e->GetPosition());
      if (changed)
        for (const auto& e : *changed) call << QString("changed:%1").arg(e->GetPosition());
      calls << call.join(',');
    }
    void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
    QStringList calls;
  };
  // The notifier holds its sinks counted.
  const auto sinkObject = Qel::MakeObject<CSink>();
  CSink& sink = *sinkObject;
  const Qel::CPtr<ITableTemplateSplitters> vertical = f.Table()->GetVerticalSplitters();
  vertical->Advise(&sink, 0);
  const Qel::CPtr<ITableTemplateSplitter> s = vertical->Add(100);
  // 40 sorts before 100, but s still refers to the splitter at 100, and it is s that moves to 150.
  vertical->Add(40);
  s->SetPosition(150);
  vertical->Remove(s.Get());
  // This goes to the other collection and must not reach the sink, which listens to the vertical
  // splitters.
  f.Table()->GetHorizontalSplitters()->Add(120);
  vertical->Unadvise(&sink);
  // The positions are read during the report, so the removed splitter must still answer with its
  // last position, 150.
  EXPECT_EQ(sink.calls, QStringList({"added:100", "added:40", "changed:150", "removed:150"}));
  // Just the splitter at 40 is left. It is the nearest to 0 although it is 40 pixels away, and it
  // has no neighbour on either side.
  EXPECT_EQ(vertical->FindNearest(0)->GetPosition(), 40);
  EXPECT_FALSE(vertical->GetNext(vertical->GetAt(0).Get()));
  EXPECT_FALSE(vertical->GetPrevious(vertical->GetAt(0).Get()));
}

// Rows written into the file by something else: splitters of blocks that are no tables, outside their table or of
// another definition's block, and links to nodes that do not exist, are not believed.
TEST(EngineDefinitionTables, StoredSplittersThatDoNotFitAreLeftOut) {
  CTableFixture f;
  f.Table()->GetVerticalSplitters()->Add(100);
  // A text block beside the table, on the free strip right of 300. It is the page's second block,
  // which GetAt(1) relies on below.
  const Qel::CPtr<ITemplateBlock> text = f.page->GetBlocks()->CreateField(TNT_Text, Box(310, 10, 390, 40), "Note");
  const QString path = f.workspace->GetPath();
  // The ids are read before closing, because the rows written below need them and the project is
  // then no longer open.
  const qlonglong definitionId = f.definition->GetId(), tableId = f.table->GetId(), textId = text->GetId();
  f.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "hostile-rows");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    const QString insert =
        "INSERT INTO qv_template_splitters (definition_id, block_id, vertical, position) VALUES (%1, %2, %3, %4)";
    ASSERT_TRUE(q.exec(insert.arg(definitionId).arg(textId).arg(1).arg(350)));    // not a table
    ASSERT_TRUE(q.exec(insert.arg(definitionId).arg(tableId).arg(1).arg(5000)));  // right of the table
    ASSERT_TRUE(q.exec(insert.arg(definitionId).arg(tableId).arg(0).arg(-40)));   // above it
    ASSERT_TRUE(q.exec(insert.arg(definitionId).arg(tableId).arg(7).arg(200)));   // any non-zero is vertical
    ASSERT_TRUE(q.exec(insert.arg(definitionId).arg(999999).arg(1).arg(50)));     // no such block
  }
  QSqlDatabase::removeDatabase("hostile-rows");
  f.workspace->OpenProject(path);
  f.definition = f.workspace->GetDocumentDefinitions()->GetAt(0);
  auto* section = dynamic_cast<ISectionTemplate*>(f.definition->GetTemplateNodes()->GetAt(0).Get());
  f.page = section->GetPageTemplates()->GetAt(0);
  f.table = f.page->GetBlocks()->GetAt(0);
  // Of the table's own row and the five added ones, 100 and 200 remain. The row with vertical = 7
  // counts as vertical; the only horizontal row, at -40, is dropped, so "|h:" stays empty.
  EXPECT_EQ(Describe(f.table.Get()), " |v:100,200 |h:");
  EXPECT_FALSE(TableTemplateBlock(f.page->GetBlocks()->GetAt(1).Get()));
  // The table still goes whole, with the rows it was given.
  f.page->GetBlocks()->RemoveBlock(f.table.Get());
  EXPECT_EQ(f.page->GetBlocks()->GetCount(), 1);
}

TEST(EngineDefinitionTables, ColumnEditsOutsideTheTableOrOnATakenAreaAreRefused) {
  CTableFixture f;
  // Without splitters the whole table is one area, so position 10 makes a column from 0 to 300.
  f.Table()->GetColumns()->AddNewColumn(TBT_Text, 10);
  EXPECT_ANY_THROW(f.Table()->GetColumns()->AddNewColumn(TBT_Text, 200));  // the one area is taken
  // The table ends at 300, so 301 is already outside.
  EXPECT_ANY_THROW(f.Table()->GetVerticalSplitters()->Add(301));
  EXPECT_ANY_THROW(f.Table()->GetColumns()->AddNewColumn(TBT_Table, 10));
  EXPECT_EQ(Describe(f.table.Get()), "Text1:0-300 |v: |h:");
}

}  // namespace

namespace {

TEST(EngineDefinitionTables, AFileOfThePreviousSchemaGetsTheSplitterTableWhenOpened) {
  CTableFixture f;
  const QString path = f.workspace->GetPath();
  f.table.Release();
  f.page.Release();
  f.definition.Release();
  f.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "previous");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // Schema 14 brought the splitters; the steps after it are taken back too.
    ASSERT_TRUE(q.exec("DROP TABLE qv_template_splitters"));
    // These later additions are removed too, so that the upgrade steps after 14 do not find their
    // own table and column already there.
    ASSERT_TRUE(q.exec("DROP TABLE qv_document_nodes"));
    ASSERT_TRUE(q.exec("ALTER TABLE qv_template_nodes DROP COLUMN data_type_params"));
    ASSERT_TRUE(q.exec("UPDATE qv_meta SET value = '13' WHERE key = 'schema_version'"));
  }
  QSqlDatabase::removeDatabase("previous");
  f.workspace->OpenProject(path);
  f.definition = f.workspace->GetDocumentDefinitions()->GetAt(0);
  auto* section = dynamic_cast<ISectionTemplate*>(f.definition->GetTemplateNodes()->GetAt(0).Get());
  f.page = section->GetPageTemplates()->GetAt(0);
  f.table = f.page->GetBlocks()->GetAt(0);
  // Adding a splitter writes to the table the upgrade has just made, and Reopen() reads it back:
  // Text1 gets 0-120, and 120-300 stays free.
  f.Table()->GetVerticalSplitters()->Add(120);
  f.Table()->GetColumns()->AddNewColumn(TBT_Text, 10);
  f.Reopen();
  EXPECT_EQ(Describe(f.table.Get()), "Text1:0-120 |v:120 |h:");
}

}  // namespace

}  // namespace QV_FILE_NS
