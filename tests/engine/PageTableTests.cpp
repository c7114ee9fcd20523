// Tables and exclusion areas on document pages: columns from the template's table, borders, splitters and matched
// rows changed on the page as one transaction and one undo event each, with row and cell blocks that follow, kept
// in the project file (schema step 12, also for a file made before it) and read back as hostile data.

#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "ProjectStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Counts per report: "+added -removed ~changed", "reset".
template <class I>
class CCountSink : public ICollectionNotifySink<I> {
public:
  using CElements = typename ICollectionNotifySink<I>::CElements;
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    calls << QStringLiteral("+%1 -%2 ~%3")
                 .arg(added ? added->size() : 0)
                 .arg(removed ? removed->size() : 0)
                 .arg(changed ? changed->size() : 0);
  }
  void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
  QStringList calls;
};

QString Edges(ITableBlock* table) {
  QStringList parts;
  Qel::CPtr<ITableColumns> columns = table->GetColumns();
  for (int i = 0; i < columns->GetCount(); ++i) {
    Qel::CPtr<ITableColumn> c = columns->GetAt(i);
    parts << QStringLiteral("%1-%2:%3")
                 .arg(c->GetLeft())
                 .arg(c->GetRight())
                 .arg(c->GetField() ? c->GetField()->GetName().Q() : "-");
  }
  return parts.join(' ');
}

QString Splitters(ITableBlock* table) {
  QStringList parts;
  Qel::CPtr<ITableHorizontalSplitters> splitters = table->GetHorizontalSplitters();
  for (int i = 0; i < splitters->GetCount(); ++i) parts << QString::number(splitters->GetAt(i)->GetPosition());
  return parts.join(' ');
}

// Row blocks with their cells: "top-bottom[field,field]".
QString Rows(IBlock* table) {
  QStringList parts;
  Qel::CPtr<IBlocks> rows = table->GetChildBlocks();
  for (int r = 0; r < rows->GetCount(); ++r) {
    Qel::CPtr<IBlock> row = rows->GetAt(r);
    const Qel::CRect band = row->GetRegion().front();
    QStringList cells;
    Qel::CPtr<IBlocks> list = row->GetChildBlocks();
    for (int c = 0; c < list->GetCount(); ++c) {
      const Qel::CRect cell = list->GetAt(c)->GetRegion().front();
      EXPECT_EQ(cell.top, band.top);
      EXPECT_EQ(cell.bottom, band.bottom);
      EXPECT_EQ(list->GetAt(c)->GetParentBlock(), row);
      cells << QStringLiteral("%1@%2").arg(list->GetAt(c)->GetTemplateNode()->GetName().Q()).arg(cell.left);
    }
    parts << QStringLiteral("%1-%2[%3]").arg(band.top).arg(band.bottom).arg(cells.join(','));
  }
  return parts.join(' ');
}

class PageTables : public testing::Test {
protected:
  void SetUp() override {
    const QString folder = QvTest::NewTempDir();
    definition = f.workspace->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    // The template is half the page's size: its regions are stretched by two.
    pageTemplate = section->GetPageTemplates()->AddNew(WriteImage(folder, "template.png", MakeImage(200, 100, 1)));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    Qel::CPtr<ITemplateBlock> table = blocks->CreateField(TNT_Table, {Qel::CRect(10, 10, 190, 90)}, "Items");
    table->GetChildBlocks()->CreateField(TNT_Text, {Qel::CRect(12, 12, 60, 88)}, "Code");
    table->GetChildBlocks()->CreateField(TNT_Number, {Qel::CRect(80, 12, 188, 88)}, "Amount");
    tableField = table->GetTemplateNode();
    blocks->CreateExclusion({Qel::CRect(100, 0, 150, 8)});
    Qel::CArray<Qel::CPtr<IPage>> pages;
    batch = f.workspace->GetBatches()->AddNew("B");
    batch->AddImageFiles({WriteImage(folder, "page.png", MakeImage(400, 200, 2))}, &pages, nullptr, nullptr, 0);
    page = pages[0];
    page->GetDocument()->SetTemplate(definition.Get(), 0, 0);
    StorePageAnalysis(page.Get(), section->GetId(), pageTemplate->GetId());
    undo = f.workspace->GetUndoStack();
    undo->Clear();
  }
  Qel::CPtr<IBlock> TableBlock() { return page->GetBlocks()->GetAt(0); }
  ITableBlock* Table() { return dynamic_cast<ITableBlock*>(TableBlock().Get()); }
  Qel::CPtr<ITemplateNode> Column(const char* name) { return tableField->GetChildNodes()->FindByName(name); }

  CProjectFixture f;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> pageTemplate;
  Qel::CPtr<ITemplateNode> tableField;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IPage> page;
  Qel::CPtr<IUndoStack> undo;
};

TEST_F(PageTables, ColumnsComeFromTheTemplateAndEachChangeIsOneUndoEvent) {
  ASSERT_EQ(TableBlock()->GetBlockType(), TBT_Table);
  ITableBlock* table = Table();
  ASSERT_TRUE(table);
  EXPECT_FALSE(dynamic_cast<ITableBlock*>(page->GetBlocks()->GetAt(1).Get())) << "only a table block is a table";
  // Columns lie side by side; the border lies half-way between the column blocks (120 and 160 on the page).
  EXPECT_EQ(Edges(table), "20-140:Code 140-380:Amount");
  EXPECT_EQ(Splitters(table), "");
  EXPECT_EQ(TableBlock()->GetChildBlocks()->GetCount(), 0) << "no row is matched yet";

  auto columns = Qel::MakeObject<CCountSink<ITableColumn>>();
  Qel::CPtr<ITableColumns> columnList = table->GetColumns();
  columnList->Advise(columns.Get(), 0);

  // Adding a border splits the column: its left part keeps the field.
  table->AddColumnBorder(100);
  EXPECT_EQ(Edges(table), "20-100:Code 100-140:- 140-380:Amount");
  EXPECT_EQ(columns->calls, QStringList({"+1 -0 ~2"}));
  // Moving a border, matching and unmatching fields: a field matched elsewhere leaves its old column.
  table->GetColumns()->GetAt(1)->SetRight(200);
  table->GetColumns()->GetAt(1)->SetField(Column("Amount").Get());
  EXPECT_EQ(Edges(table), "20-100:Code 100-200:Amount 200-380:-");
  // The same again changes nothing and records nothing (the undo walk below finds no empty step).
  table->GetColumns()->GetAt(1)->SetField(Column("Amount").Get());
  table->GetColumns()->GetAt(1)->SetRight(200);
  table->GetColumns()->GetAt(2)->ClearField();
  // Joining keeps the left field, else the right one's.
  table->DeleteColumnBorder(200);
  EXPECT_EQ(Edges(table), "20-100:Code 100-380:Amount");
  table->GetColumns()->GetAt(0)->ClearField();
  table->DeleteColumnBorder(100);
  EXPECT_EQ(Edges(table), "20-380:Amount");

  // Each change was one event: undo walks back through them all to the template's columns.
  for (const char* expected :
       {"20-100:- 100-380:Amount", "20-100:Code 100-380:Amount", "20-100:Code 100-200:Amount 200-380:-",
        "20-100:Code 100-200:- 200-380:Amount", "20-100:Code 100-140:- 140-380:Amount", "20-140:Code 140-380:Amount"}) {
    undo->Undo();
    EXPECT_EQ(Edges(table), expected);
  }
  EXPECT_FALSE(undo->CanUndo());
  // A border must lie inside the table and not on another.
  EXPECT_THROW(table->AddColumnBorder(20), Qel::CInternalError);
  EXPECT_THROW(table->AddColumnBorder(140), Qel::CInternalError);
  EXPECT_THROW(table->DeleteColumnBorder(141), Qel::CInternalError);
  EXPECT_THROW(table->GetColumns()->GetAt(1)->SetRight(10), Qel::CInternalError)
      << "the last column's right is the edge";
  columnList->Unadvise(columns.Get());
}

TEST_F(PageTables, RowsFollowSplittersAndCarryOneCellPerMatchedColumn) {
  ITableBlock* table = Table();
  Qel::CPtr<IBlock> block = TableBlock();
  auto rowSink = Qel::MakeObject<CCountSink<IBlock>>();
  Qel::CPtr<IBlocks> rows = block->GetChildBlocks();
  rows->Advise(rowSink.Get(), 0);

  table->AddHorizontalSplitter(80);
  table->AddHorizontalSplitter(120);
  EXPECT_EQ(Splitters(table), "80 120");
  table->MatchRowAt(Qel::CPoint(50, 100));
  table->MatchRowAt(Qel::CPoint(50, 100));  // matched already: nothing
  table->MatchRowAt(Qel::CPoint(50, 20));
  EXPECT_EQ(Rows(block.Get()), "20-80[Code@20,Amount@140] 80-120[Code@20,Amount@140]");
  EXPECT_EQ(rowSink->calls, QStringList({"+1 -0 ~0", "+1 -0 ~1"}));
  EXPECT_EQ(rows->GetAt(0)->GetChildBlocks()->GetAt(1)->GetBlockType(), TBT_Text) << "a number column's cell";

  // Moving a splitter moves the cells beside it; each cell collection hears of its own cells.
  auto cellSink = Qel::MakeObject<CCountSink<IBlock>>();
  Qel::CPtr<IBlocks> firstCells = rows->GetAt(0)->GetChildBlocks();
  firstCells->Advise(cellSink.Get(), 0);
  table->GetHorizontalSplitters()->GetAt(0)->SetPosition(90);
  EXPECT_EQ(Rows(block.Get()), "20-90[Code@20,Amount@140] 90-120[Code@20,Amount@140]");
  EXPECT_EQ(cellSink->calls, QStringList({"+0 -0 ~2"}));
  // Splitting a matched band: the upper part keeps the row.
  table->AddHorizontalSplitter(50);
  EXPECT_EQ(Rows(block.Get()), "20-50[Code@20,Amount@140] 90-120[Code@20,Amount@140]");
  // Unmatching a column takes its cells.
  table->GetColumns()->GetAt(0)->ClearField();
  EXPECT_EQ(cellSink->calls.last(), "+0 -1 ~1");
  // Joining two matched bands keeps one row; a row taken off leaves its band.
  table->DeleteHorizontalSplitter(50);
  EXPECT_EQ(Rows(block.Get()), "20-90[Amount@140] 90-120[Amount@140]");
  table->MatchRowAt(Qel::CPoint(50, 150));
  table->DeleteRowAt(Qel::CPoint(50, 100));
  EXPECT_EQ(Rows(block.Get()), "20-90[Amount@140] 120-180[Amount@140]");
  const QString before = Rows(block.Get());

  // Moving the table moves its columns, splitters and rows with it, in one event.
  block->Offset(5, 10);
  EXPECT_EQ(Splitters(table), "100 130");
  EXPECT_EQ(Rows(block.Get()), "30-100[Amount@145] 130-190[Amount@145]");
  undo->Undo();
  EXPECT_EQ(Rows(block.Get()), before);
  // Resizing keeps them where they are.
  block->SetRegion({Qel::CRect(20, 20, 300, 180)});
  EXPECT_EQ(Edges(table), "20-140:- 140-300:Amount");
  EXPECT_EQ(Rows(block.Get()), "20-90[Amount@140] 120-180[Amount@140]");

  // Splitters stay between their neighbours and inside the table.
  EXPECT_THROW(table->GetHorizontalSplitters()->GetAt(0)->SetPosition(120), Qel::CInternalError);
  EXPECT_THROW(table->AddHorizontalSplitter(180), Qel::CInternalError);
  EXPECT_THROW(table->DeleteRowAt(Qel::CPoint(50, 100)), Qel::CInternalError) << "that band has no row";
  firstCells->Unadvise(cellSink.Get());
  rows->Unadvise(rowSink.Get());
}

TEST_F(PageTables, TablesAreKeptInTheProjectAndDamagedOnesAreRefused) {
  Table()->AddColumnBorder(100);
  Table()->AddHorizontalSplitter(80);
  Table()->MatchRowAt(Qel::CPoint(50, 100));
  const int64_t pageId = page->GetId();
  const QString path = f.workspace->GetPath().Q();
  page.Release();
  batch.Release();
  definition.Release();
  pageTemplate.Release();
  tableField.Release();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  page = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  EXPECT_EQ(Edges(Table()), "20-100:Code 100-140:- 140-380:Amount");
  EXPECT_EQ(Rows(TableBlock().Get()), "80-180[Code@20,Amount@140]");
  // The exclusion area is a block of its own, without a field.
  Qel::CPtr<IBlock> exclusion = page->GetBlocks()->GetAt(1);
  EXPECT_EQ(exclusion->GetBlockType(), TBT_Exclusion);
  EXPECT_FALSE(exclusion->GetTemplateNode());
  EXPECT_EQ(exclusion->GetRegion().front(), Qel::CRect(200, 0, 300, 16));
  exclusion.Release();
  page.Release();
  f.workspace->CloseProject();

  const char* damaged[][2] = {{"borders", "'100 90'"}, {"borders", "'x'"},       {"fields", "'1'"},
                              {"rows_matched", "'5'"}, {"splitters", "'80 80'"}, {"rows_matched", "'-1'"}};
  for (const auto& [column, value] : damaged) {
    SCOPED_TRACE(std::string(column) + "=" + value);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("UPDATE qv_page_tables SET borders = '100', fields = '1 2', splitters = '80', "
                                        "rows_matched = '1', %1 = %2 WHERE page_id = %3")
                             .arg(column, value)
                             .arg(pageId)));
      db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    f.workspace->OpenProject(path);
    Qel::CPtr<IPage> p = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
    try {
      p->GetBlocks();
      ADD_FAILURE() << "a damaged table was read";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q(), "ERR_EN_PROJECT_FILE_DAMAGED");
    }
    p.Release();
    f.workspace->CloseProject();
  }
  f.workspace->OpenProject(path);
}

TEST_F(PageTables, AFileMadeBeforeTablesWereKeptIsUpgradedAndKeepsItsRegions) {
  TableBlock()->SetRegion({Qel::CRect(30, 30, 300, 150)});
  const QString path = f.workspace->GetPath().Q();
  page.Release();
  batch.Release();
  definition.Release();
  pageTemplate.Release();
  tableField.Release();
  f.workspace->CloseProject();
  {
    // The file as the step before made it.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("DROP TABLE qv_page_tables"));
    ASSERT_TRUE(q.exec("DROP TABLE qv_template_splitters"));
    ASSERT_TRUE(q.exec("DROP TABLE qv_document_nodes"));
    // The steps after it are taken back too.
    for (const char* column : {"linked_node_id", "instance_index", "checkmark_type", "checkmark_second",
                               "checkmark_third", "data_type_params"})
      ASSERT_TRUE(q.exec(QString("ALTER TABLE qv_template_nodes DROP COLUMN %1").arg(column)));
    ASSERT_TRUE(q.exec("UPDATE qv_meta SET value = '11' WHERE key = 'schema_version'"));
    db.close();
  }
  QSqlDatabase::removeDatabase("older");
  f.workspace->OpenProject(path);
  page = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  EXPECT_EQ(TableBlock()->GetRegion().front(), Qel::CRect(30, 30, 300, 150));
  Table()->AddHorizontalSplitter(100);
  EXPECT_EQ(Splitters(Table()), "100");
  page.Release();
  f.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT value FROM qv_meta WHERE key = 'schema_version'") && q.next());
    EXPECT_EQ(q.value(0).toString(), QString::number(CSqliteProjectStore::SchemaVersion));
    ASSERT_TRUE(q.exec("SELECT splitters FROM qv_page_tables") && q.next());
    EXPECT_EQ(q.value(0).toString(), "100");
    db.close();
  }
  QSqlDatabase::removeDatabase("older");
  f.workspace->OpenProject(path);
}

}  // namespace

}  // namespace QV_FILE_NS
