// The project's batch items on a real project in a real super grid: the batch collection row follows the engine,
// batches are renamed and deleted through the view, and batch rows show and sort their counts and shares.

#include "EngineObjects.h"
#include "EngineSync.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Services/ShellSettings.h"
#include "ForeignWriter.h"
#include "TestSupport.h"

#include "QelSetup.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Wex;

namespace {

// Checks the batch items against a project created in a temporary directory and shown in a real
// explorer frame. SetUp builds the project, the host window and the frame, then takes the grid
// from the frame as the view. Tests change batches through the engine collection, through rows of
// the view or through a second SQLite connection. They compare what the engine holds (BatchNames)
// with what the grid displays (Rows). A row must be in the grid before Row can find it, so tests
// call ShowBatches after adding their batches.
class BatchItems : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batches = m_project->GetBatches();
    settings.m_batchesColumns->Load();
    // The grid reads its rows' counts often, so that what another writer changes shows without a long wait.
    CSuperGridView::SetCountsPollInterval(20);
    host.resize(600, 300);
    frame = new CProjectExplorerFrame(m_project.Get(), false);
    ASSERT_TRUE(frame->CreateAndArrange(&host));
    frame->GetSafeHwnd()->setGeometry(0, 0, 600, 300);
    host.show();
    view = frame->GetGrid();
    ASSERT_NE(view, nullptr);
  }
  // GoogleTest runs this even when an assertion in SetUp has failed, hence the check of the frame.
  // The poll interval is static, so it is set back or later tests would inherit the short one. The
  // window goes and the batch collection is released before the project is closed.
  void TearDown() override {
    CSuperGridView::SetCountsPollInterval(3000);
    if (frame) frame->DestroyWindow();
    m_batches = nullptr;
    m_project->CloseProject();
  }
  // The project explorer's grid shows the batches as they are now.
  void ShowBatches() { view->ResetRootItem(); }
  // Returns the first batch with exactly this name, or null when there is none. Most callers
  // dereference the result at once, so they must pass a name that exists.
  Qel::CPtr<IBatch> Batch(const QString& name) {
    for (int i = 0; i < m_batches->GetCount(); ++i)
      if (m_batches->GetAt(i)->GetName().Q() == name) return m_batches->GetAt(i);
    return nullptr;
  }
  // Reads the engine's collection in its own order, not the grid, so a test can tell a change of
  // the project from a change of the display.
  QStringList BatchNames() {
    QStringList names;
    for (int i = 0; i < m_batches->GetCount(); ++i) names << m_batches->GetAt(i)->GetName().Q();
    return names;
  }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < view->GetItemCount(); ++r) rows << view->GetRowItem(r)->GetItemText().Q();
    return rows;
  }
  // Compares the name of the batch behind the row, not the text displayed, and skips rows of other
  // item types. Null means the grid has no such row.
  CBatchListItem* Row(const QString& name) {
    for (int r = 0; r < view->GetItemCount(); ++r)
      if (auto* row = dynamic_cast<CBatchListItem*>(view->GetRowItem(r)))
        if (row->GetBatch()->GetName().Q() == name) return row;
    return nullptr;
  }
  // Selects the named rows and deletes them as the Delete key does, answering the question with yes.
  void DeleteRows(const QStringList& names) {
    Qel::CArray<CTreeItem*> items;
    for (const QString& name : names) items.push_back(Row(name));
    view->SelectItems(items);
    Qel::CArray<CTreeItem*> selected;
    // The selection is read back from the view, so the deletion gets what the view reports as
    // selected, not the list built above.
    view->GetSelectedItems(selected, true);
    // The answer has to be queued before the deletion asks its question. It is queued even when
    // CanDeleteItems then refuses.
    messages.Handler().PushAnswer(Qel::IDYES);
    if (view->CanDeleteItems(selected)) view->DeleteSelectedItems(selected);
  }
  QStringList MessageTexts() {
    QStringList texts;
    for (const auto& record : messages.Records()) texts << record.text.Q();
    return texts;
  }

  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IProjectBatches> m_batches;
  QWidget host;
  CProjectExplorerFrame* frame = nullptr;
  CSuperGridView* view = nullptr;
};

}  // namespace

TEST_F(BatchItems, TheCollectionItemFollowsTheEngineAndNamesItsMenuBySelection) {
  // This item stands outside the grid and is built straight on the still empty collection.
  CBatchesItem tree(m_batches.Get());
  EXPECT_FALSE(tree.HasChildren());
  tree.Expand();
  EXPECT_EQ(tree.GetChildCount(), 0);
  tree.Collapse();

  for (const char* name : {"a", "b", "c"}) m_batches->AddNew(name);
  EXPECT_TRUE(tree.HasChildren());
  ShowBatches();
  EXPECT_EQ(Rows(), QStringList({"a", "b", "c"}));
  // ShowBatches is not called after these two changes: the grid itself has to append "d" and drop
  // "b".
  m_batches->AddNew("d");
  m_batches->DeleteBatch(Batch("b").Get());
  EXPECT_EQ(Rows(), QStringList({"a", "c", "d"}));

  auto* root = dynamic_cast<CBatchesItem*>(view->GetRootItem());
  ASSERT_NE(root, nullptr);
  // The root item's menu depends on the view's selection: with nothing selected it is the
  // collection's menu, with batch rows selected it is the menu of a batch.
  view->ClearSelection();
  EXPECT_STREQ(root->GetContextMenuName(), "IDR_PM_BATCHES_LOCAL");
  view->SelectItems({Row("a"), Row("d")});
  EXPECT_STREQ(root->GetContextMenuName(), "IDR_PM_BATCH_LOCAL");
  EXPECT_STREQ(Row("a")->GetContextMenuName(), "IDR_PM_BATCH_LOCAL");
}

TEST_F(BatchItems, RenameTrimsBlanksAndRefusesAnEmptyName) {
  m_batches->AddNew("old");
  ShowBatches();
  CBatchListItem* row = Row("old");
  ASSERT_TRUE(row && row->CanRename());
  // A name of blanks alone counts as empty: the batch keeps its old name and exactly one message
  // appears.
  row->Rename("   ");
  EXPECT_EQ(BatchNames(), QStringList({"old"}));
  EXPECT_EQ(MessageTexts(), QStringList({Qel::GetMessageText("MSG_SH_EMPTY_BATCH_NAME").Q()}));
  // Blanks and the tab are cut at both ends, while the blank inside the name stays.
  row->Rename("  new name \t");
  EXPECT_EQ(BatchNames(), QStringList({"new name"}));
  EXPECT_EQ(Rows(), QStringList({"new name"}));
  // The rename's lock is gone with it.
  EXPECT_FALSE(Batch("new name")->IsLocked());
}

TEST_F(BatchItems, DeletingKeepsBatchesSomeoneElseHoldsAndSaysSoOnce) {
  for (const char* name : {"a", "b", "c", "d"}) m_batches->AddNew(name);
  ShowBatches();
  {
    // The writer lives until the end of this block, so it still holds "b" while the three rows are
    // deleted. "a" and "c" go, "b" stays, and "d" was never selected.
    QvTest::CForeignWriter writer(Batch("b").Get());
    DeleteRows({"a", "b", "c"});
  }
  EXPECT_EQ(BatchNames(), QStringList({"b", "d"}));
  EXPECT_EQ(Rows(), QStringList({"b", "d"}));
  EXPECT_EQ(MessageTexts().count(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_BATCH").Q()), 1);
}

TEST_F(BatchItems, WithDeletingDataSwitchedOffNoBatchCanBeDeleted) {
  for (const char* name : {"a", "b"}) m_batches->AddNew(name);
  ShowBatches();
  Qel::CSetup<bool> canDelete("Shell\\Options", "CanDeleteData", true);
  canDelete = false;
  EXPECT_FALSE(Row("a")->CanDelete(Row("a")));
  EXPECT_FALSE(Row("a")->CanDelete(Row("b")));
  DeleteRows({"a"});
  canDelete = true;
  EXPECT_EQ(BatchNames(), QStringList({"a", "b"}));
  // The test has not reset the grid since the switch was turned back on, so the answer follows the
  // setting's present value.
  EXPECT_TRUE(Row("a")->CanDelete(Row("b")));
}

TEST_F(BatchItems, ABatchShowsItsTestCollectionInItsImageAndHasNoExpandButtonWithoutDocuments) {
  m_batches->AddNew("a");
  Qel::CPtr<IProjectBatches> tests = m_project->GetTestBatches();
  tests->AddNew("t");
  // Both items are of the same class; the image index differs by the collection the batch comes
  // from, 16 for a project batch and 17 for a test batch.
  CBatchItem batch(Batch("a").Get()), testBatch(tests->GetAt(0).Get());
  TItemImage image, testImage;
  batch.GetImage(image);
  testBatch.GetImage(testImage);
  EXPECT_EQ(image.bitmap.Q(), "IDB_PM_PROJECT_TREE_32");
  EXPECT_EQ(image.index, 16);
  EXPECT_EQ(testImage.index, 17);
  EXPECT_FALSE(batch.HasChildren());
  batch.Expand();
  EXPECT_EQ(batch.GetChildCount(), 0);
}

// A share that is neither none nor all never reads 0% or 100%: 1 of 300 is 0.33% but gives 1%, and
// 299 of 300 is 99.67% but gives 99%. The count in brackets appears just for such partial shares.
// Zero of zero gives 0% instead of dividing by zero.
TEST(BatchShareText, RoundsTowardsTheMeaningOfTheShare) {
  struct {
    int n, d;
    const char* text;
  } cases[] = {{0, 0, "0%"},      {0, 5, "0%"},  {1, 300, "1% (1)"}, {299, 300, "99% (299)"},
               {2, 5, "40% (2)"}, {5, 5, "100%"}};
  for (const auto& c : cases) EXPECT_EQ(FormatShareOfDocuments(c.n, c.d).Q(), c.text) << c.n << "/" << c.d;
}

TEST_F(BatchItems, RowsShowTheirCountsAndSortSharesAsFractions) {
  // "ten" has 1 of 10 documents verified (10% (1)), "eleven" 1 of 11 (9% (1)); as texts 10% would sort first.
  for (auto [name, count] : {std::pair{"ten", 10}, std::pair{"eleven", 11}}) {
    Qel::CPtr<IBatchDocuments> documents = m_batches->AddNew(name)->GetDocuments();
    // One "v" plus count - 1 times "x" makes 10 and 11 documents, and the update below by name
    // hits one document in each batch.
    documents->AddNew("v");
    for (int i = 1; i < count; ++i) documents->AddNew("x");
  }
  m_batches->AddNew("empty");
  {
    // The block ends the life of the connection object before removeDatabase, because Qt warns
    // about a connection that is still in use when removed.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "second-writer");
    db.setDatabaseName(m_project->GetPath().Q());
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(QSqlQuery(db).exec("UPDATE qv_documents SET is_verified = 1 WHERE name = 'v'"));
  }
  QSqlDatabase::removeDatabase("second-writer");
  Batch("ten")->SetPriority(0);
  Batch("eleven")->SetPriority(4);
  Batch("empty")->SetPriority(2);
  Batch("ten")->SetComment("checked\ttwice");
  ShowBatches();

  enum { Name = 0, Number = 1, Documents = 2, Verified = 7, Comment = 10, Priority = 13, Id = 14 };
  CBatchListItem* ten = Row("ten");
  EXPECT_EQ(ten->GetColumnText(Number).Q(), "1");
  EXPECT_EQ(ten->GetColumnText(Documents).Q(), "10");
  EXPECT_EQ(ten->GetColumnText(Verified).Q(), "10% (1)");
  EXPECT_EQ(Row("eleven")->GetColumnText(Verified).Q(), "9% (1)");
  EXPECT_EQ(Row("empty")->GetColumnText(Verified).Q(), "0%");
  EXPECT_EQ(ten->GetColumnText(Priority), Qel::GetMessageText("MSG_SH_LOWEST_PRIORITY"));
  EXPECT_EQ(ten->GetColumnText(Id).Q(), QString::number(Batch("ten")->GetId()));
  EXPECT_EQ(ten->GetColumnText(Comment).Q(), "checked\ttwice");
  EXPECT_EQ(Row("empty")->GetColumnText(Comment).Q(), "");

  CListColumns& table = view->GetColumns();
  // Turns a column id into its present index, then repeats SortByColumn until that column is the
  // sort column and ascending, whatever the sorting was before.
  auto sortBy = [&](int id) {
    const int index = table.FindPredefinedColumn(id);
    while (table.GetSortColumn() != index || !table.IsAscending()) table.SortByColumn(index);
    view->SortItems();
    return Rows();
  };
  EXPECT_EQ(sortBy(Verified), QStringList({"empty", "eleven", "ten"}));
  // Ascending order puts the highest priority value first: 4, then 2, then 0.
  EXPECT_EQ(sortBy(Priority), QStringList({"eleven", "empty", "ten"}));
  EXPECT_EQ(sortBy(Documents), QStringList({"empty", "ten", "eleven"}));
}

// Another process verifies and recognises documents of a batch in the project file: the list draws the new shares
// by itself, nobody clicking or scrolling it.
TEST_F(BatchItems, RowsShowTheSharesAnotherWriterChangedWithoutBeingTouched) {
  Qel::CPtr<IBatchDocuments> documents = m_batches->AddNew("monday")->GetDocuments();
  for (const char* name : {"a", "b", "c", "d"}) documents->AddNew(name);
  m_batches->AddNew("tuesday")->GetDocuments()->AddNew("e");
  ShowBatches();
  enum { Read = 6, Verified = 7 };
  CBatchListItem* monday = Row("monday");
  CBatchListItem* tuesday = Row("tuesday");
  ASSERT_NE(monday, nullptr);
  const auto shown = [&] {
    return QStringList{monday->GetShownText(Read).Q(), monday->GetShownText(Verified).Q(),
                       tuesday->GetShownText(Verified).Q()};
  };
  // Waiting for the zero shares first makes sure that the later values come from the writes below.
  ASSERT_TRUE(QvTest::WaitUntil(
      [&] {
        return shown() == QStringList{"0%", "0%", "0%"};
      },
      10000))
      << shown().join(" | ").toStdString();
  // A failed assertion leaves just this lambda, not the test. The connection object dies on
  // return, so the caller can remove the connection and the next write can use its name again.
  const auto write = [&](const QString& sql) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "second-writer");
    db.setDatabaseName(m_project->GetPath().Q());
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(QSqlQuery(db).exec(sql));
    db.close();
  };
  write("UPDATE qv_documents SET is_recognized = 1 WHERE name IN ('a', 'b', 'c')");
  QSqlDatabase::removeDatabase("second-writer");
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        return shown() == QStringList{"75% (3)", "0%", "0%"};
      },
      10000))
      << shown().join(" | ").toStdString();
  // "a" is one of four documents of "monday", giving 25% (1), and "e" is the sole document of
  // "tuesday", giving 100% without a count. The 75% from the first write must stay.
  write("UPDATE qv_documents SET is_verified = 1 WHERE name IN ('a', 'e')");
  QSqlDatabase::removeDatabase("second-writer");
  EXPECT_TRUE(QvTest::WaitUntil(
      [&] {
        return shown() == QStringList{"75% (3)", "25% (1)", "100%"};
      },
      10000))
      << shown().join(" | ").toStdString();
}

}  // namespace QV_FILE_NS
