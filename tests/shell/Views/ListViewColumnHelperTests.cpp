// Known columns of a report list: registration, the stored layout and sort, header sorting, showing and
// hiding; and the small list tools.

#include "Views/ListTools.h"
#include "Views/ListViewColumnHelper.h"

#include "QelError.h"
#include "QelSetup.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Checks how a report list keeps its registered columns, their stored layout and the sort in step.
// Each fixture test starts from an erased settings key and a list of three registered columns, the
// last of them hidden. LoadColumnSettings applies what is stored, and a second list with the same
// key and registrations shows what was saved. Two numberings meet here: ToggleColumn and
// GetColumnData take the id from AddColumn, while captions, widths, formats and the sort column go
// by the current visible index. The last test covers the list tools on windows of its own.
class CColumnsList : public CListCtrl, public CListViewColumnHelper {};

class ColumnHelperTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes first so that a layout saved by an earlier test cannot be loaded into this one.
    Qel::CRegistryKey::DeleteKey(Qel::STT_User,
                                 Qel::CUnicodeString(Qel::GetRegistryRoot().Q() + "\\Shell\\TestListView"));
    list.Create(nullptr, Qel::CRect(0, 0, 400, 300), {}, LVS_REPORT);
    list.SetSettingsKey("Shell\\TestListView");
    list.AddColumn(0, "Name", LVCFMT_LEFT, 100, true);
    list.AddColumn(1, "Size", LVCFMT_RIGHT, 60, true);
    list.AddColumn(2, "Date", LVCFMT_LEFT, 80, false);
  }
  // Adds the rows b, c, a with 3, 2, 1 beside them: the names are in neither order, so a sort
  // either way shows.
  void Fill() {
    const char* names[] = {"b", "c", "a"};
    for (int r = 0; r < 3; ++r) {
      list.InsertItem(r, names[r]);
      list.SetItemText(r, 1, QString::number(3 - r));
    }
  }
  std::vector<QString> Captions() {
    std::vector<QString> c;
    for (int i = 0; i < list.GetColumnCount(); ++i) c.push_back(list.GetColumnText(i).Q());
    return c;
  }
  std::vector<QString> Names() {
    std::vector<QString> n;
    for (int r = 0; r < list.GetItemCount(); ++r) n.push_back(list.GetItemText(r, 0).Q());
    return n;
  }
  // Writes one stored column by hand, creating its key if needed. The subkey's number and the tag
  // are separate values, so a case can store an unknown tag 9 under Column1.
  void WriteColumn(int id, int tag, int visible, int width) {
    Qel::CRegistryKey key;
    key.Open(Qel::STT_User,
             Qel::CUnicodeString(Qel::GetRegistryRoot().Q() + "\\Shell\\TestListView\\Column" + QString::number(id)),
             true);
    key.SetIntValue("Tag", tag);
    key.SetIntValue("VisibleIndex", visible);
    key.SetIntValue("Width", width);
  }
  CColumnsList list;
};

}  // namespace

TEST_F(ColumnHelperTest, LayoutAndSortRoundTripThroughTheUsersSettings) {
  // Nothing is stored yet, so the registered layout stays.
  list.LoadColumnSettings();
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name", "Size"}));
  list.ToggleColumn(2);  // shown at the end
  list.ToggleColumn(0);  // hidden; the others move up
  // Index 0 is Size now that Name is hidden.
  list.SetColumnWidth(0, 77);
  Fill();
  NMLISTVIEW click;
  click.iSubItem = 0;  // "Size"
  list.OnColumnClick(&click);
  list.SaveColumnSettings();

  Qel::CRegistryKey key;
  ASSERT_TRUE(
      key.Open(Qel::STT_User, Qel::CUnicodeString(Qel::GetRegistryRoot().Q() + "\\Shell\\TestListView\\Column2")));
  int32_t value = 0;
  ASSERT_TRUE(key.QueryIntValue("VisibleIndex", value));
  // Date, the column with id 2, stands second, after Size.
  EXPECT_EQ(value, 1);

  CColumnsList again;
  again.Create(nullptr, Qel::CRect(0, 0, 400, 300), {}, LVS_REPORT);
  again.SetSettingsKey("Shell\\TestListView");
  again.AddColumn(0, "Name", LVCFMT_LEFT, 100, true);
  again.AddColumn(1, "Size", LVCFMT_RIGHT, 60, true);
  again.AddColumn(2, "Date", LVCFMT_LEFT, 80, false);
  // The columns must be registered before this call, since a stored layout that names an unknown
  // column is ignored.
  again.LoadColumnSettings();
  ASSERT_EQ(again.GetColumnCount(), 2);
  EXPECT_EQ(again.GetColumnText(0).Q(), "Size");
  EXPECT_EQ(again.GetColumnWidth(0), 77);
  EXPECT_EQ(again.GetColumnText(1).Q(), "Date");
  EXPECT_EQ(again.GetColumnData(0), -1);
  // An index, not an id: Size has id 1 but is the first visible column, so the sort comes back as
  // 0.
  EXPECT_EQ(again.GetSortColumn(), 0);
  EXPECT_TRUE(again.GetColumnFormat(0) & HDF_SORTUP);
}

// A default width too narrow for its caption is widened to show it whole ("Tasks (estimat" was cut).
TEST_F(ColumnHelperTest, ADefaultWidthNeverCutsTheCaption) {
  list.AddColumn(3, "Tasks (estimated)", LVCFMT_RIGHT, 40, true);
  // Measured with the list's own font, so the check holds whatever font the machine uses.
  const int caption = QFontMetrics(list.GetSafeHwnd()->font()).horizontalAdvance("Tasks (estimated)");
  // Id 3 shows at index 2, because Date is hidden and takes no index.
  ASSERT_EQ(list.GetColumnText(2).Q(), "Tasks (estimated)");
  EXPECT_GT(list.GetColumnWidth(2), caption);
  EXPECT_EQ(list.GetColumnWidth(0), 100) << "a width that fits stays";
}

TEST_F(ColumnHelperTest, ABadStoredLayoutIsIgnoredAsAWhole) {
  // One stored layout of two columns, the first written as Column0 and the second as Column1.
  struct TCase {
    int tag0, visible0, width0, tag1, visible1, width1;
  };
  const TCase cases[] = {
      {0, 0, 50, 9, 1, 50},  // unknown column
      {0, 0, 50, 1, 2, 50},  // skips index 1
      {0, 1, 50, 1, 1, 50},  // repeats index 1
      {0, 0, -5, 1, 1, 50},  // negative width
  };
  for (const TCase& c : cases) {
    // Clears the values of the previous case, so that each one is judged alone.
    Qel::CRegistryKey::DeleteKey(Qel::STT_User,
                                 Qel::CUnicodeString(Qel::GetRegistryRoot().Q() + "\\Shell\\TestListView"));
    WriteColumn(0, c.tag0, c.visible0, c.width0);
    WriteColumn(1, c.tag1, c.visible1, c.width1);
    CColumnsList fresh;
    fresh.Create(nullptr, Qel::CRect(0, 0, 400, 300), {}, LVS_REPORT);
    fresh.SetSettingsKey("Shell\\TestListView");
    fresh.AddColumn(0, "Name", LVCFMT_LEFT, 100, true);
    fresh.AddColumn(1, "Size", LVCFMT_RIGHT, 60, true);
    fresh.AddColumn(2, "Date", LVCFMT_LEFT, 80, false);
    fresh.LoadColumnSettings();
    ASSERT_EQ(fresh.GetColumnCount(), 2);
    EXPECT_EQ(fresh.GetColumnText(1).Q(), "Size");
    // In the first two cases the entry for Name is good by itself and says 50; a width of 100
    // shows that it was dropped along with the bad one.
    EXPECT_EQ(fresh.GetColumnWidth(0), 100);
  }
}

TEST_F(ColumnHelperTest, HeaderClicksSortAscendingDescendingAscending) {
  list.LoadColumnSettings();
  Fill();
  NMLISTVIEW click;
  click.iSubItem = 0;
  list.OnColumnClick(&click);
  EXPECT_EQ(Names(), (std::vector<QString>{"a", "b", "c"}));
  list.OnColumnClick(&click);
  EXPECT_EQ(Names(), (std::vector<QString>{"c", "b", "a"}));
  EXPECT_TRUE(list.GetColumnFormat(0) & HDF_SORTDOWN);
  // A third click goes back to ascending; clicks never lead to an unsorted list, which takes
  // ClearSort.
  list.OnColumnClick(&click);
  EXPECT_EQ(Names(), (std::vector<QString>{"a", "b", "c"}));
  EXPECT_FALSE(list.GetColumnFormat(0) & HDF_SORTDOWN);
  list.ClearSort();
  EXPECT_EQ(list.GetSortColumn(), -1);
  EXPECT_FALSE(list.GetColumnFormat(0) & (HDF_SORTUP | HDF_SORTDOWN));
}

TEST_F(ColumnHelperTest, TheOnlyVisibleColumnStaysAndBrokenCallsAreInternalErrors) {
  list.LoadColumnSettings();
  list.ToggleColumn(1);
  // The refusal is silent, unlike the calls below, which throw.
  list.ToggleColumn(0);  // the last one visible: refused
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name"}));
  // Id 0 is already registered.
  EXPECT_THROW(list.RegisterColumn(0, "Again", LVCFMT_LEFT, 0, 10, true), Qel::CInternalError);
  // -1 stands for a hidden column, so -2 is no valid position.
  EXPECT_THROW(list.SetColumnState(1, -2, 10), Qel::CInternalError);
  // No column was registered with id 7.
  EXPECT_THROW(list.GetColumnData(7), Qel::CInternalError);
  list.ResetColumns();
  // The reset undoes the toggle: Size is back at index 1, and Date is hidden as registered.
  EXPECT_EQ(list.GetColumnData(1), 1);
  EXPECT_EQ(list.GetColumnData(2), -1);
}

TEST(ListTools, CheckBoxWindowsAndSelectionHelpers) {
  QCheckBox check;
  QRadioButton radio;
  QPushButton push;
  EXPECT_TRUE(IsCheckBoxWindow(&check));
  // A radio button can be checked as well, so being checkable is not enough to count as a check
  // box.
  EXPECT_FALSE(IsCheckBoxWindow(&radio));
  EXPECT_FALSE(IsCheckBoxWindow(&push));
  CListCtrl list;
  list.Create(nullptr, Qel::CRect(0, 0, 200, 100), {}, LVS_REPORT);
  list.InsertColumn(0, "A");
  for (int r = 0; r < 4; ++r) list.InsertItem(r, "x");
  SelectAllListItems(&list);
  EXPECT_EQ(list.GetSelectedCount(), 4);
  SelectSingleListItem(&list, 2);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  // Selecting a single row also moves the selection mark and the focus there, so a following Shift
  // selection or arrow key starts from that row.
  EXPECT_EQ(list.GetSelectionMark(), 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
  ClearListSelection(&list);
  EXPECT_EQ(list.GetSelectedCount(), 0);
  // Compared with the system colours, not fixed values, so the checks hold under any colour
  // scheme.
  EXPECT_EQ(GetSelectionBackColor(false, true), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetListItemTextColorWithGray(true, true, true), GetSysColor(COLOR_GRAYTEXT));
}

}  // namespace QV_FILE_NS
