// Column tables of the explorer lists: rows, sort state, per-user storage and user-added columns.

#include "Services/PredefinedColumns.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Takes the column tables through loading, sorting, moving, saving and user-added columns, with a
// new user settings file for each test. Ids and VisibleIds reduce a table to its ids, so one
// comparison covers both rows and order, while Put plants raw stored values. User columns depend
// on a manager: setting one on a loaded table brings in the stored columns, and setting null takes
// them out again with their data left in the settings. CTextColumnManager supplies the section
// name and empty CTextColumnData objects for that.
class ListColumnsTest : public ::testing::Test {
protected:
  void SetUp() override { Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini"); }
  void TearDown() override { Qel::SetUserSettingsFile({}); }
};

// Gives the ids in table order, hidden columns included. A user column would appear as -1.
std::vector<int> Ids(const CListColumns& t) {
  std::vector<int> ids;
  for (int i = 0; i < t.GetColumnCount(); ++i) ids.push_back(t.GetColumn(i)->predefinedId);
  return ids;
}

std::vector<int> VisibleIds(const CListColumns& t) {
  std::vector<int> ids;
  for (int n = 0; n < t.GetVisibleColumnCount(); ++n) ids.push_back(t.GetVisibleColumn(n)->predefinedId);
  return ids;
}

// Writes past the table classes, so a test can plant values such as the unknown id 99 or a sort
// column outside the table.
void Put(const char* section, const char* name, int value) { Qel::CSetup<int>(section, name, 0).Set(value); }

// A user column holding one text; "bad" reads back as invalid.
class CTextColumnData : public CCustomColumnData {
public:
  explicit CTextColumnData(Qel::CUnicodeString t = {}) : text(std::move(t)) {}
  // Both branches must match: one string out, one string in. The text "empty" writes nothing, so
  // there is no string to read back for it.
  void Serialize(Qel::CArchive& ar) override {
    if (ar.IsStoring()) {
      if (text == Qel::CUnicodeString("empty")) return;
      ar.WriteString(text);
    } else {
      text = ar.ReadString();
    }
  }
  bool IsValid() const override { return text != Qel::CUnicodeString("bad"); }
  // The clone is a separate object with the same text, which the Assign test checks by comparing
  // the two pointers.
  std::unique_ptr<CCustomColumnData> Clone() const override { return std::make_unique<CTextColumnData>(text); }
  Qel::CUnicodeString text;
};

class CTextColumnManager : public CCustomColumnManager {
public:
  // The new object has an empty text until Serialize fills it from stored data.
  std::unique_ptr<CCustomColumnData> CreateColumnData() override { return std::make_unique<CTextColumnData>(); }
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\TestColumns"; }
};

std::unique_ptr<CListColumn> UserColumn(const char* title, const char* text, int width = 70, bool visible = true) {
  auto c = std::make_unique<CListColumn>();
  c->caption = title;
  c->width = width;
  c->visible = visible;
  // A column needs custom data to be accepted as a user column; the insert test below shows that
  // one without it is refused.
  c->customData = std::make_unique<CTextColumnData>(text);
  return c;
}

}  // namespace

TEST_F(ListColumnsTest, EmptySectionLoadsTheDefaultsWithHiddenColumnsInPlace) {
  CBatchesColumns t;
  t.Load();
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 0, 2, 3, 12, 13, 14, 4, 5, 6, 7, 8, 11, 9, 10}));
  // The hidden columns are 14, 4, 5, 9 and 10. They drop out of the visible numbering but keep
  // their places in the full list above.
  EXPECT_EQ(VisibleIds(t), (std::vector<int>{1, 0, 2, 3, 12, 13, 6, 7, 8, 11}));
  EXPECT_EQ(t.GetSortColumn(), -1);
  EXPECT_TRUE(t.IsAscending());
  EXPECT_EQ(t.GetColumn(0)->caption, Qel::GetMessageText("MSG_SH_COL_NUMBER"));
  EXPECT_EQ(t.GetColumn(0)->width, 40);
  EXPECT_TRUE(t.GetColumn(0)->predefined);
}

TEST_F(ListColumnsTest, SaveAndLoadRoundTripUnderTheStoredNames) {
  {
    CBatchColumns t;
    t.Load();
    // The move comes first, so the indexes below refer to the new order: with id 7 in front,
    // column 1 is id 1, column 2 is id 0 and column 3 is id 14.
    t.MoveColumn(6, 0);  // process notes first
    t.GetColumn(1)->width = 55;
    t.GetColumn(3)->visible = false;
    t.SortByColumn(2);
    t.SortByColumn(2);  // descending
    t.Save();
  }
  // Reading the raw keys pins the stored names. A second table alone would not notice a key
  // renamed in both Save and Load.
  EXPECT_EQ(Qel::CSetup<int>("Shell\\BatchTable", "Columns Count", 0).Get(), 15);
  EXPECT_EQ(Qel::CSetup<int>("Shell\\BatchTable\\Column0", "PredefinedId", -1).Get(), 7);
  EXPECT_EQ(Qel::CSetup<int>("Shell\\BatchTable\\Column1", "Width", -1).Get(), 55);
  EXPECT_FALSE(Qel::CSetup<bool>("Shell\\BatchTable\\Column3", "Visible", true).Get());
  EXPECT_EQ(Qel::CSetup<int>("Shell\\BatchTable", "Sorted Column", -1).Get(), 2);
  EXPECT_FALSE(Qel::CSetup<bool>("Shell\\BatchTable", "Ascendant", true).Get());

  CBatchColumns back;
  back.Load();
  EXPECT_EQ(Ids(back), (std::vector<int>{7, 1, 0, 14, 8, 12, 13, 10, 9, 20, 21, 28, 29, 30, 32}));
  EXPECT_EQ(back.GetColumn(1)->width, 55);
  EXPECT_FALSE(back.GetColumn(3)->visible);
  EXPECT_EQ(back.GetSortColumn(), 2);
  EXPECT_FALSE(back.IsAscending());
}

TEST_F(ListColumnsTest, UnknownIdsAreIgnoredAndUnmentionedRowsFollowInDefaultOrder) {
  // Of the three stored rows, 99 is unknown and dropped, the first 1 is taken and the second 1 is
  // a duplicate. Id 0 is not mentioned and follows at the end, which gives {1, 0}.
  Put("Shell\\QueuesList", "Columns Count", 3);
  Put("Shell\\QueuesList\\Column0", "PredefinedId", 99);
  Put("Shell\\QueuesList\\Column1", "PredefinedId", 1);
  Put("Shell\\QueuesList\\Column1", "Width", -1);
  Put("Shell\\QueuesList\\Column2", "PredefinedId", 1);
  Put("Shell\\QueuesList", "Sorted Column", 7);
  CQueuesColumns t;
  t.Load();
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 0}));
  EXPECT_EQ(t.GetColumn(0)->width, 160);  // -1 keeps the default width
  EXPECT_EQ(t.GetSortColumn(), -1);       // outside the table: no sort
}

TEST_F(ListColumnsTest, SortAndMovesKeepTheSortColumnOnItsRecord) {
  CTaskColumns t;
  t.Load();
  // The first sort on a column is ascending and each repeat on the same column turns the direction
  // round. Changing to another column starts ascending again.
  t.SortByColumn(3);
  EXPECT_TRUE(t.IsAscending());
  t.SortByColumn(3);
  EXPECT_FALSE(t.IsAscending());
  t.SortByColumn(3);
  EXPECT_TRUE(t.IsAscending());
  t.SortByColumn(5);
  EXPECT_EQ(t.GetSortColumn(), 5);
  EXPECT_TRUE(t.IsAscending());

  struct Case {
    int from, to, sortAfter;
  };
  // The moves build on each other, starting with the sort on column 5. Moving 5 to 0 carries it to
  // 0, and 0 to 4 carries it to 4. Moving 1 to 6 takes a column out in front of it, so it slips to
  // 3; 7 to 2 puts one in front, so it returns to 4. The move from 8 to 9 lies wholly behind it
  // and changes nothing.
  for (const Case& c : {Case{5, 0, 0}, Case{0, 4, 4}, Case{1, 6, 3}, Case{7, 2, 4}, Case{8, 9, 4}}) {
    t.MoveColumn(c.from, c.to);
    EXPECT_EQ(t.GetSortColumn(), c.sortAfter) << c.from << "->" << c.to;
  }
  EXPECT_EQ(t.GetColumn(t.GetSortColumn())->predefinedId, 13);
  // The column count is the first index past the end, and it is refused rather than clamped.
  EXPECT_THROW(t.SortByColumn(t.GetColumnCount()), Qel::CInternalError);
}

TEST_F(ListColumnsTest, BatchAndTaskTablesShareIdsButNotId14) {
  CBatchColumns batch;
  CTaskColumns task;
  batch.Load();
  task.Load();
  // The same id 14 has a different caption in each table, so an id can be interpreted only
  // together with the table it came from.
  EXPECT_EQ(batch.GetColumn(batch.FindPredefinedColumn(14))->caption, Qel::GetMessageText("MSG_SH_COL_WAITING_FOR"));
  EXPECT_EQ(task.GetColumn(task.FindPredefinedColumn(14))->caption,
            Qel::GetMessageText("MSG_SH_COL_EXCEPTIONS_SUBTASK"));
  // A missing id is reported as -1, not as an error, so callers must test the result before using
  // it as an index.
  EXPECT_EQ(batch.FindPredefinedColumn(11), -1);
  EXPECT_NE(task.FindPredefinedColumn(11), -1);
}

TEST_F(ListColumnsTest, DefinitionsTableCarriesThePropertiesIconOnItsCommentColumn) {
  CDocumentTemplatesDBColumns t;
  t.Load();
  ASSERT_EQ(t.GetColumnCount(), 3);
  EXPECT_FALSE(t.GetColumn(0)->icon.HasImage());
  EXPECT_EQ(t.GetColumn(1)->kind, CK_IconOnly);
  EXPECT_EQ(t.GetColumn(2)->icon.bitmap, Qel::CUnicodeString("IDB_PM_DOCUMENT_PROPERTIES"));
  EXPECT_EQ(t.GetColumn(2)->icon.mask, Qel::CUnicodeString("IDB_PM_DOCUMENT_PROPERTIES_MASK"));
  EXPECT_EQ(t.GetColumn(2)->icon.index, 9);
  CProjectColumns project;
  EXPECT_THROW(project.ResetToPredefined(), Qel::CInternalError);  // a table without rows
}

TEST_F(ListColumnsTest, UserColumnsInsertRemoveAndAssign) {
  CQueuesColumns t;
  t.Load();
  t.SortByColumn(1);
  // Inserting at 0 pushes the sorted column from 1 to 2, and the sort index follows it.
  t.InsertCustomColumn(UserColumn("A", "a"), 0);
  EXPECT_EQ(t.GetSortColumn(), 2);
  // The index here counts user columns only, whatever their place in the table. One past the last
  // gives null instead of an exception.
  CListColumn* a = t.GetCustomColumn(0);
  EXPECT_EQ(t.GetCustomColumnCount(), 1);
  EXPECT_EQ(t.GetCustomColumn(1), nullptr);
  EXPECT_THROW(t.InsertCustomColumn(std::make_unique<CListColumn>(), 0), Qel::CInternalError);
  // Column 1 is a predefined row now that the user column sits at 0, and predefined rows cannot be
  // removed this way.
  EXPECT_THROW(t.RemoveCustomColumn(t.GetColumn(1)), Qel::CInternalError);

  CQueuesColumns copy;
  copy.Assign(t);
  ASSERT_EQ(copy.GetColumnCount(), 3);
  // Assign has to copy the data object as well: another pointer, but the same text.
  EXPECT_NE(copy.GetCustomColumn(0)->customData.get(), a->customData.get());
  EXPECT_EQ(static_cast<CTextColumnData*>(copy.GetCustomColumn(0)->customData.get())->text, Qel::CUnicodeString("a"));

  // The sort now lies on the user column itself, so removing that column leaves the table with no
  // sort at all.
  t.SortByColumn(0);
  t.RemoveCustomColumn(a);
  EXPECT_EQ(t.GetSortColumn(), -1);
  EXPECT_EQ(t.GetColumnCount(), 2);
}

TEST_F(ListColumnsTest, CustomColumnsAreSavedUnderTheManagerAndComeBack) {
  {
    CQueuesColumns t;
    t.Load();
    t.SetCustomColumnsManager(std::make_unique<CTextColumnManager>());
    // The positions are indexes in the whole table. "First" lands between the two predefined rows,
    // and "Second" and "Nothing" go behind them at 3 and 4.
    t.InsertCustomColumn(UserColumn("First", "one", 80, true), 1);
    t.InsertCustomColumn(UserColumn("Second", "two", 90, false), 3);
    t.InsertCustomColumn(UserColumn("Nothing", "empty"), 4);  // serialises to no bytes: not kept
    t.SetCustomColumnsManager(nullptr);
    EXPECT_EQ(t.GetColumnCount(), 2);
  }
  // The count covers all three columns, including the one without data. It limits how many
  // sections are read and does not promise how many columns come back: the reload below has two
  // predefined and two user columns.
  EXPECT_EQ(Qel::CSetup<int>("Shell\\TestColumns", "Columns Count", 0).Get(), 3);
  EXPECT_EQ(Qel::CSetup<int>("Shell\\TestColumns\\Column1", "Pos", -1).Get(), 3);

  CQueuesColumns t;
  t.Load();
  // The manager is set after Load, so the stored positions 1 and 3 are applied to a table that
  // already has its predefined rows.
  t.SetCustomColumnsManager(std::make_unique<CTextColumnManager>());
  ASSERT_EQ(t.GetColumnCount(), 4);
  EXPECT_EQ(t.GetColumn(1)->caption, Qel::CUnicodeString("First"));
  EXPECT_EQ(t.GetColumn(1)->width, 80);
  EXPECT_TRUE(t.GetColumn(1)->visible);
  EXPECT_EQ(t.GetColumn(3)->caption, Qel::CUnicodeString("Second"));
  EXPECT_FALSE(t.GetColumn(3)->visible);
  EXPECT_EQ(t.GetColumn(3)->predefinedId, -1);
  EXPECT_FALSE(t.GetColumn(3)->predefined);
}

TEST_F(ListColumnsTest, StoredPositionsAreClampedAndBrokenDataDropsTheColumn) {
  CTextColumnManager manager;
  Put("Shell\\TestColumns", "Columns Count", 4);
  struct Stored {
    const char* text;
    int pos;
  };
  // "last" is limited to the end and "first" to the start, giving T1, the two predefined rows,
  // then T0. T2 is dropped because its data reads back as invalid, and T3 because it has no data.
  const Stored stored[] = {{"last", 1000}, {"first", -5}, {"bad", 0}, {nullptr, 0}};
  for (int n = 0; n < 4; ++n) {
    const Qel::CUnicodeString section =
        Qel::CUnicodeString("Shell\\TestColumns\\Column") + Qel::CUnicodeString::FromInt(n);
    // A null text skips the data but still stores a position and a title, so only the missing data
    // can make that column disappear.
    if (stored[n].text) {
      CTextColumnData data(stored[n].text);
      ASSERT_TRUE(WriteCustomColumnValue(&data, section, "BinaryData"));
    }
    Qel::CSetup<int>(section, "Pos", 0).Set(stored[n].pos);
    Qel::CSetup<Qel::CUnicodeString>(section, "Title", {})
        .Set(Qel::CUnicodeString("T") + Qel::CUnicodeString::FromInt(n));
  }
  CQueuesColumns t;
  t.Load();
  t.SetCustomColumnsManager(std::make_unique<CTextColumnManager>());
  ASSERT_EQ(t.GetColumnCount(), 4);
  EXPECT_EQ(t.GetColumn(0)->caption, Qel::CUnicodeString("T1"));
  // Neither width nor visibility was stored, so 60 and hidden are the values a user column falls
  // back to.
  EXPECT_EQ(t.GetColumn(0)->width, 60);
  EXPECT_FALSE(t.GetColumn(0)->visible);
  EXPECT_EQ(t.GetColumn(3)->caption, Qel::CUnicodeString("T0"));
}

TEST_F(ListColumnsTest, ViewSettingsNameTheirSections) {
  EXPECT_EQ(CDefaultViewSettings().GetSettingsKey(), Qel::CUnicodeString("Shell\\DefaultView"));
  EXPECT_EQ(CBatchViewSettings().GetSettingsKey(), Qel::CUnicodeString("Shell\\BatchView"));
  EXPECT_EQ(CBatchesViewSettings().GetSettingsKey(), Qel::CUnicodeString("Shell\\BatchesView"));
  EXPECT_EQ(CDocumentTemplatesDBViewSettings().GetSettingsKey(), Qel::CUnicodeString("Shell\\DocumentTemplatesDBView"));
  EXPECT_EQ(CRuleDefsViewSettings().GetSettingsKey(), Qel::CUnicodeString("Shell\\RuleDefsView"));
  CRuleDefsColumns rules;
  rules.Load();
  EXPECT_EQ(rules.GetColumnCount(), 4);
  // The list and its view keep separate sections, "RuleDefsList" for the columns and
  // "RuleDefsView" for the view settings.
  EXPECT_EQ(rules.GetSettingsKey(), Qel::CUnicodeString("Shell\\RuleDefsList"));
}

}  // namespace QV_FILE_NS
