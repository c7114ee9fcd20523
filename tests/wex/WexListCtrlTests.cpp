// The report list: rows, states and notifications, its own selection rules, geometry, sorting, label editing
// and painting of the visible rows only.

#include "WexListCtrl.h"

#include "QelError.h"
#include "TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// A parent that records the notifications of its list.
class CRecorder : public CWindow {
public:
  // The sender's structure is only pointed to during the call, so what the tests need is copied
  // out of it.
  struct CNote {
    UINT code;
    int item;
    UINT oldState;
    UINT newState;
  };
  std::vector<CNote> notes;
  // Lets a test choose the result of each notification. Left empty, the result is 0, which permits
  // the change.
  std::function<LRESULT(NMHDR*)> answer;
  bool OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    // Item -1 and empty states remain for codes whose structure is not read as NMLISTVIEW below.
    CNote n{h->code, -1, 0, 0};
    // Only these codes are read as NMLISTVIEW. For others just the common header is used, as the
    // fields behind it may belong to a different structure.
    if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED || h->code == NM_CLICK || h->code == LVN_BEGINDRAG) {
      auto* lv = reinterpret_cast<NMLISTVIEW*>(h);
      n = {h->code, lv->iItem, lv->uOldState, lv->uNewState};
    }
    // Recorded before answer runs, so the note is kept even when answer throws, as it does in the
    // label editing test.
    notes.push_back(n);
    *result = answer ? answer(h) : 0;
    return true;
  }
  int Count(UINT code) const {
    return int(std::count_if(notes.begin(), notes.end(), [&](const CNote& n) { return n.code == code; }));
  }
};

// Row i has the text "row i" and the data 1000 + i, so a row can still be recognised by its data
// after it has been moved.
class ListTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
    list.Create(parent, Qel::CRect(0, 0, 300, 200), {}, WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 77);
    parent.GetSafeHwnd()->show();
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80);
    for (int i = 0; i < 40; ++i)
      list.InsertItem(i, Qel::CUnicodeString("row ") + Qel::CUnicodeString::FromInt(i), 1000 + i);
    // Whatever was sent while the list was filled is dropped, so the tests count from zero.
    parent.notes.clear();
  }
  // The provider outlives a single test. Resetting it here keeps Shift from staying down for the
  // next test when one ends early.
  void TearDown() override { SetKeyStateProvider({}); }
  // The rectangle is asked for anew on each call, so the point follows its row when the list
  // scrolls.
  Qel::CPoint RowPoint(int row) {
    Qel::CRect r;
    list.GetItemRect(row, &r, LVIR_LABEL);
    return Qel::CPoint(r.left + 5, (r.top + r.bottom) / 2);
  }
  // As on Windows, MK_LBUTTON is set for the press and no longer for the release. SendMessage
  // returns after the handling, so the result can be checked straight away.
  void Click(int row, WPARAM flags = 0) {
    const Qel::CPoint p = RowPoint(row);
    list.SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
    list.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
  }
  // The search starts behind the row it is given: -1 begins at the top, and each hit is the start
  // for the next. The rows therefore come out in ascending order.
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int r = list.GetNextItem(-1, LVNI_SELECTED); r != -1; r = list.GetNextItem(r, LVNI_SELECTED))
      rows.push_back(r);
    return rows;
  }
  CRecorder parent;
  // Declared after the parent and so destroyed before it.
  CListCtrl list;
};

}  // namespace

TEST_F(ListTest, StateChangesAreReportedAfterTheFact) {
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(parent.Count(LVN_ITEMCHANGED), 1);
  ASSERT_EQ(parent.notes.size(), 2u);  // asked first, then reported
  EXPECT_EQ(parent.notes[0].code, LVN_ITEMCHANGING);
  EXPECT_EQ(parent.notes[1].code, LVN_ITEMCHANGED);
  EXPECT_EQ(parent.notes[1].item, 3);
  // Both bits were set in one call and arrive in one note.
  EXPECT_EQ(parent.notes[1].newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);  // no change, no report
  EXPECT_EQ(parent.Count(LVN_ITEMCHANGED), 1);
  list.SetItemState(5, LVIS_FOCUSED, LVIS_FOCUSED);  // the focus moves: row 3 loses it first
  EXPECT_EQ(list.GetItemState(3, LVIS_FOCUSED), 0u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 5);
  // Moving the focus leaves the selection alone: the one selected row is still row 3.
  EXPECT_EQ(list.GetSelectedCount(), 1);
  // Row -1 stands for all rows. The mask limits the change to the selected bit, so the focus is
  // not touched.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_EQ(list.FindItemByData(1007), 7);
}

// Each click starts from the selection and the mark that the one before it left.
TEST_F(ListTest, ClickCtrlClickAndShiftRange) {
  Click(2);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  EXPECT_EQ(list.GetSelectionMark(), 2);
  Click(5, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
  // Row 2 leaves the selection but becomes the mark, which is why the Shift click after it starts
  // at 2 and not at the selected row 5.
  Click(2, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{5}));
  Click(8, MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));  // from the mark, row 2
  // A Shift click does not move the mark. The range is measured again from row 2 and shrinks to 2
  // to 4, where a mark at 8 would have given 4 to 8.
  Click(4, MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  Click(6);
  EXPECT_EQ(Selected(), (std::vector<int>{6}));
  // The clicks on 2, 5, 2, 8, 4 and 6 give one notification each, whatever the modifier.
  EXPECT_EQ(parent.Count(NM_CLICK), 6);
}

TEST_F(ListTest, KeysMoveTheFocusAndExtendWithShift) {
  Click(1);
  list.DefWindowProc(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  // WM_KEYDOWN carries no modifier flags, unlike the mouse messages, so the list has to learn
  // about Shift from the key state.
  SetKeyStateProvider([](int vk) { return vk == VK_SHIFT; });
  list.DefWindowProc(WM_KEYDOWN, VK_DOWN, 0);
  list.DefWindowProc(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  SetKeyStateProvider({});
  list.DefWindowProc(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{39}));
  // The top row plus the rows of a page reach 40, so row 39, the last, lies within the page.
  EXPECT_GE(list.GetTopIndex() + list.GetCountPerPage(), 40);  // scrolled into view
  // One Down, two with Shift and one End make four; the click at the start adds none.
  EXPECT_EQ(parent.Count(LVN_KEYDOWN), 4);
}

// The style is added after the list was created, so it has to take effect on a living list. Ctrl
// and Shift then lose their meaning, and of the rows 1, 3 and 6 only the last clicked stays
// selected.
TEST_F(ListTest, SingleSelectionKeepsOneRow) {
  list.ModifyStyle(0, LVS_SINGLESEL);
  Click(1);
  Click(3, MK_CONTROL);
  Click(6, MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{6}));
}

TEST_F(ListTest, GeometryHitTestsAndScrolling) {
  // Distances are expressed in the list's own row height, so the test does not depend on the font.
  const int h = list.GetRowHeight();
  Qel::CRect r0, r1;
  list.GetItemRect(0, &r0, LVIR_BOUNDS);
  list.GetItemRect(1, &r1, LVIR_BOUNDS);
  EXPECT_EQ(r1.top - r0.top, h);
  // Row rectangles count from the top of the window, header included, so row 0 begins where the
  // header ends.
  EXPECT_EQ(r0.top, list.GetHeaderHeight());
  Qel::CRect sub;
  list.GetSubItemRect(2, 1, LVIR_BOUNDS, &sub);
  // The second column begins where the first, 150 wide, ends.
  EXPECT_EQ(sub.left, 150);
  EXPECT_EQ(sub.Width(), 80);
  EXPECT_EQ(list.HitTest(RowPoint(4)), 4);
  EXPECT_EQ(list.HitTest(Qel::CPoint(10, 1)), -1);  // on the header
  // The distance is in pixels, not in rows: three row heights bring row 3 to the top.
  list.Scroll(Qel::CSize(0, 3 * h));
  EXPECT_EQ(list.GetTopIndex(), 3);
  EXPECT_EQ(list.HitTest(RowPoint(4)), 4);
  // With this style even a scroll requested by the program is refused: the call returns false and
  // the top row stays.
  list.ModifyStyle(0, LVS_NOSCROLL);
  EXPECT_FALSE(list.Scroll(Qel::CSize(0, h)));
  EXPECT_EQ(list.GetTopIndex(), 3);
  list.ModifyStyle(LVS_NOSCROLL, 0);
  EXPECT_TRUE(list.Scroll(Qel::CSize(0, -h)));
  EXPECT_EQ(list.GetTopIndex(), 2);
}

TEST_F(ListTest, SortWithACompareCallbackKeepsStatesOnTheirRows) {
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The callback receives the item data of two rows and puts the larger first. The data 1039 comes
  // out on top, and row 0 with 1000 ends at 39, taking its selection and focus along.
  list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }, 0);
  EXPECT_EQ(list.GetItemData(0), 1039);
  EXPECT_EQ(list.GetItemData(39), 1000);
  EXPECT_EQ(Selected(), (std::vector<int>{39}));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 39);
  // Here the callback receives row indexes instead of item data, so it can look up texts. The rows
  // must therefore stay where they are until the last comparison is done.
  list.SortItemsEx(
      [&](LPARAM a, LPARAM b, LPARAM) { return list.GetItemText(int(a), 0).Compare(list.GetItemText(int(b), 0)); }, 0);
  EXPECT_EQ(list.GetItemText(0, 0), Qel::CUnicodeString("row 0"));
  EXPECT_EQ(list.GetItemText(1, 0), Qel::CUnicodeString("row 1"));
  // The texts are compared character by character, not as numbers, so "row 10" comes before "row
  // 2".
  EXPECT_EQ(list.GetItemText(2, 0), Qel::CUnicodeString("row 10"));
}

TEST_F(ListTest, ReorderingByAKnownOrderMovesStatesAndRefusesWhatIsNoPermutation) {
  list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  std::vector<int> order(40);
  // A full reversal reads the same in both directions: row 2 goes to 39 - 2 = 37, and row 37 goes
  // to 2.
  for (int i = 0; i < 40; ++i) order[size_t(i)] = 39 - i;
  ASSERT_TRUE(list.ReorderItems(order));
  EXPECT_EQ(list.GetItemData(0), 1039);
  EXPECT_EQ(Selected(), (std::vector<int>{37}));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 37);
  // Three ways to be no permutation: one entry too few, row 0 named forty times, and an entry of
  // 40 where 39 is the highest row.
  for (const std::vector<int>& bad : {std::vector<int>(39, 0), std::vector<int>(40, 0), [] {
                                        std::vector<int> o(40);
                                        for (int i = 0; i < 40; ++i) o[size_t(i)] = i == 5 ? 40 : i;
                                        return o;
                                      }()})
    EXPECT_FALSE(list.ReorderItems(bad));
  // A refused order must not be applied in part: the reversed order from before still stands.
  EXPECT_EQ(list.GetItemData(0), 1039);
}

TEST_F(ListTest, ColumnsHeaderMarksAndOrder) {
  // Inserting at 1 pushes "Size" from index 1 to 2, the index used from here on.
  list.InsertColumn(1, "Middle", LVCFMT_CENTER, 40);
  EXPECT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetColumnText(2), Qel::CUnicodeString("Size"));
  // The sort mark is a bit of the column format beside the alignment, and the list passes it on to
  // the Qt header. Setting the format again without that bit takes the mark away.
  list.SetColumnFormat(2, int(LVCFMT_RIGHT) | int(HDF_SORTDOWN));
  EXPECT_TRUE(list.GetHeaderCtrl()->isSortIndicatorShown());
  EXPECT_EQ(list.GetHeaderCtrl()->sortIndicatorSection(), 2);
  list.SetColumnFormat(2, LVCFMT_RIGHT);
  EXPECT_FALSE(list.GetHeaderCtrl()->isSortIndicatorShown());
  list.SetColumnOrderArray({2, 0, 1});
  // The array names the columns by position, whereas this call asks for the position of a column:
  // column 2 stands first, so the answer is 0.
  EXPECT_EQ(list.GetColumnOrder(2), 0);
  EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(list.DeleteColumn(1));
  EXPECT_EQ(list.GetColumnCount(), 2);
  list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
  EXPECT_EQ(list.GetHeaderHeight(), 0);
}

// Three edits produce four end notifications, because the refused one ends twice: first with its
// text, then without one when it is cancelled.
TEST_F(ListTest, LabelEditCommitsOnEnterCancelsOnEscapeAndStaysOpenWhenRefused) {
  list.ModifyStyle(0, LVS_EDITLABELS);
  QvTest::CScriptedMessages messages;
  std::vector<std::pair<bool, QString>> ends;
  bool refuse = false;
  parent.answer = [&](NMHDR* h) -> LRESULT {
    if (h->code != LVN_ENDLABELEDIT) return 0;
    auto* d = reinterpret_cast<NMLVDISPINFO*>(h);
    // A null text means the edit was cancelled. The flag keeps that apart from a text that is
    // merely empty.
    ends.emplace_back(d->pszText != nullptr, d->pszText ? d->pszText->Q() : QString());
    // Thrown only when there is a text, so the cancel at the end passes while refuse is still set.
    if (refuse && d->pszText) Qel::ThrowError(Qel::CError("MSG_WEX_NEED_NOT_EMPTY_TEXT"));
    return 1;
  };
  ASSERT_NE(list.EditLabel(2), nullptr);
  auto* edit = qobject_cast<QLineEdit*>(list.GetEditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QString("row 2"));
  edit->setText("renamed");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(list.GetEditControl(), nullptr);
  EXPECT_EQ(list.GetItemText(2, 0), Qel::CUnicodeString("renamed"));

  list.EditLabel(3);
  // Each edit has its own control to fetch, as the previous one was gone once its edit had ended.
  edit = qobject_cast<QLineEdit*>(list.GetEditControl());
  edit->setText("dropped");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(list.GetItemText(3, 0), Qel::CUnicodeString("row 3"));

  refuse = true;
  list.EditLabel(4);
  edit = qobject_cast<QLineEdit*>(list.GetEditControl());
  edit->setText("refused");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(list.GetEditControl(), edit);  // still open for a correction
  // The owner's error does not come out of the key press; it is caught on the way and shown as one
  // message.
  EXPECT_EQ(messages.Records().size(), 1u);
  list.CancelEditLabel();
  EXPECT_EQ(list.GetEditControl(), nullptr);
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[0], std::make_pair(true, QString("renamed")));
  EXPECT_FALSE(ends[1].first);
  EXPECT_TRUE(ends[2].first);
  EXPECT_FALSE(ends[3].first);
}

// The first move goes 30 pixels from the press, far enough to start a drag. The second must not
// start another, and the release after a drag is no click.
TEST_F(ListTest, BeginDragAfterTheThresholdAndCheckBoxes) {
  const Qel::CPoint p = RowPoint(1);
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
  list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(unsigned(p.x + 30), unsigned(p.y)));
  list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(unsigned(p.x + 40), unsigned(p.y)));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(unsigned(p.x + 40), unsigned(p.y)));
  EXPECT_EQ(parent.Count(LVN_BEGINDRAG), 1);
  EXPECT_EQ(parent.Count(NM_CLICK), 0);

  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  list.SetCheck(0, false);
  Qel::CRect r;
  list.GetItemRect(0, &r, LVIR_BOUNDS);
  // The point is given by hand because RowPoint aims at the label. The check box lies at the left
  // edge of the row, and a press and release on it turns the unchecked row into a checked one.
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5u, unsigned(r.top + 2)));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5u, unsigned(r.top + 2)));
  EXPECT_TRUE(list.GetCheck(0));
}

TEST_F(ListTest, PaintingDrawsTheVisibleRowsOnly) {
  for (int i = 0; i < 2000; ++i) list.InsertItem(list.GetItemCount(), "more");
  (void)list.GetSafeHwnd()->grab();
  // One row more than a full page, for the row that is cut off at the bottom.
  EXPECT_LE(list.GetLastPaintedRowCount(), list.GetCountPerPage() + 1);
  // Without this, a list that painted nothing would also meet the limit above.
  EXPECT_GT(list.GetLastPaintedRowCount(), 0);
}

// A list whose rows are drawn by its owner from what may be out of reach (a server that went away): the error
// leaves the paint, is told once the paint is over, and the program goes on.
TEST(WexListCtrlPaint, AnErrorWhileDrawingARowIsToldOnceThePaintIsOver) {
  struct CUndrawableRows : CListCtrl {
    int draws = 0;
    // The error arises in the middle of a Qt paint event. Exceptions must not pass through Qt's
    // event handling, so the list has to catch it before it gets there.
    void DrawItem(DRAWITEMSTRUCT*) override {
      ++draws;
      Qel::ThrowError(Qel::CError("ERR_INTERNAL_ERROR"));
    }
  };
  QvTest::CScriptedMessages boxes;
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  CUndrawableRows list;
  list.Create(parent, Qel::CRect(0, 0, 300, 200), {}, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 77);
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  for (int i = 0; i < 5; ++i) list.InsertItem(i, "row");
  parent.GetSafeHwnd()->show();
  // Each grab paints at once without running the event loop, so several failed paints pile up
  // before there is a chance to tell of them.
  for (int i = 0; i < 3; ++i) (void)list.GetSafeHwnd()->grab();
  EXPECT_GE(list.draws, 3);
  EXPECT_TRUE(boxes.Records().empty()) << "told from inside a paint";
  // Hidden first, so that running the event loop brings no further paint and no further error.
  parent.GetSafeHwnd()->hide();
  QCoreApplication::processEvents();
  // At least three rows failed to draw, yet only one message is shown.
  EXPECT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(list.IsWindow());
  list.DestroyWindow();
  parent.DestroyWindow();
}

// A list that draws its rows itself, as the program's grids do, and counts what it drew.
class CCountingList : public CListCtrl {
public:
  int drawn = 0;
  // Counts first and then draws as usual, so the list behaves like one without the counter.
  void DrawItem(DRAWITEMSTRUCT* draw) override {
    ++drawn;
    CListCtrl::DrawItem(draw);
  }
};

// Whatever way the window is told that what it shows changed, its rows are drawn again: they lie on the list's
// scrolled content, which a repaint of the list's own window alone leaves as it was.
TEST(ListInvalidation, EachWayOfInvalidatingTheListDrawsItsRowsAgain) {
  // Each way carries a name, which SCOPED_TRACE adds to a failure inside the loop.
  const std::vector<std::pair<const char*, std::function<void(CListCtrl&)>>> ways = {
      {"Invalidate", [](CListCtrl& list) { list.Invalidate(); }},
      {"InvalidateRect of the whole window", [](CListCtrl& list) { list.InvalidateRect(nullptr); }},
      {"InvalidateRect of the second row",
       [](CListCtrl& list) {
         Qel::CRect row;
         list.GetItemRect(1, &row, LVIR_BOUNDS);
         list.InvalidateRect(&row);
       }},
      {"RedrawWindow", [](CListCtrl& list) { list.RedrawWindow(nullptr, RDW_INVALIDATE); }},
  };
  for (const auto& [name, invalidate] : ways) {
    SCOPED_TRACE(name);
    // Each way gets its own window and list, so none can profit from a repaint that another one
    // left behind.
    CWindow parent;
    parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
    CCountingList list;
    list.Create(parent, Qel::CRect(0, 0, 300, 200), {}, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 77);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    for (int i = 0; i < 5; ++i) list.InsertItem(i, Qel::CUnicodeString("row ") + Qel::CUnicodeString::FromInt(i));
    parent.GetSafeHwnd()->show();
    // The first paint comes through the event loop some time after show, so it is waited for.
    // Otherwise it could be taken for the answer to the invalidation.
    ASSERT_TRUE(QvTest::WaitUntil([&] { return list.drawn > 0; }, 10000)) << "the list was never drawn";
    // Nothing else is pending: any row drawn from here on was drawn for the invalidation.
    QCoreApplication::processEvents();
    list.drawn = 0;
    invalidate(list);
    EXPECT_TRUE(QvTest::WaitUntil([&] { return list.drawn > 0; }, 5000)) << "no row was drawn again";
    parent.DestroyWindow();
  }
}

TEST_F(ListTest, AnOwnerRefusingItemChangingKeepsTheRowAsItWas) {
  parent.answer = [](NMHDR* h) -> LRESULT {
    auto* n = reinterpret_cast<NMLISTVIEW*>(h);
    // Only the selecting of row 3 is refused; its other changes pass. The item fields are read
    // only after the code has matched, since other notifications reach this function too.
    return h->code == LVN_ITEMCHANGING && n->iItem == 3 && (n->uNewState & LVIS_SELECTED) ? 1 : 0;
  };
  Click(2);
  Click(3);  // refused: row 2 was given up, row 3 never taken
  EXPECT_EQ(Selected(), std::vector<int>{});
  Click(4, MK_SHIFT);  // the range from the mark at row 3 takes every row but the refusing one
  EXPECT_EQ(Selected(), (std::vector<int>{4}));
  EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED), 0u);
  // The final state alone would not show a brief selection that was reported and then undone, so
  // the notes are searched as well.
  for (const auto& n : parent.notes)
    EXPECT_FALSE(n.code == LVN_ITEMCHANGED && n.item == 3 && (n.newState & LVIS_SELECTED));
}

namespace {

// A list that records the notifications its header sends it, and refuses the ones it is told to.
class CHeaderList : public CListCtrl {
public:
  // The code and the column of each notification, in the order of arrival.
  std::vector<std::pair<UINT, int>> notes;
  std::vector<UINT> refuse;
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* n = reinterpret_cast<NMHEADER*>(lParam);
    // The list is the parent of its header and so receives the header's notifications here. Only
    // the common part is read before this check; what comes from elsewhere goes on to the base
    // class.
    if (n->hdr.hwndFrom != static_cast<HWND>(GetHeaderCtrl())) return CListCtrl::OnNotify(wParam, lParam, result);
    notes.emplace_back(n->hdr.code, n->iItem);
    *result = std::find(refuse.begin(), refuse.end(), n->hdr.code) != refuse.end() ? 1 : 0;
    return true;
  }
  int Count(UINT code) const {
    return int(std::count_if(notes.begin(), notes.end(), [&](const auto& n) { return n.first == code; }));
  }
};

// Drives the list's Qt header with mouse events. The columns are 150 and 80 wide, so the divider
// between them is at x 150 and the second column ends at 230.
class HeaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
    list.Create(parent, Qel::CRect(0, 0, 300, 200), {}, WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 78);
    parent.GetSafeHwnd()->show();
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80);
    list.InsertItem(0, "row");
    list.notes.clear();
  }
  // A Qt scroll area receives its mouse events on the viewport, so they are sent there and not to
  // the header view.
  QWidget* Header() { return list.GetHeaderCtrl()->viewport(); }
  QPoint OnHeader(int x) { return QPoint(x, list.GetHeaderHeight() / 2); }
  void Press(int x, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(Header(), button, {}, OnHeader(x)); }
  // The event is built by hand to state that the left button is held. A move without a held button
  // would be mere hovering and drag nothing.
  void Move(int x) {
    QMouseEvent move(QEvent::MouseMove, OnHeader(x), Header()->mapToGlobal(OnHeader(x)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Header(), &move);
  }
  void Release(int x, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(Header(), button, {}, OnHeader(x));
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const auto& n : list.notes) codes.push_back(n.first);
    return codes;
  }
  CWindow parent;
  CHeaderList list;
};

}  // namespace

TEST_F(HeaderTest, DraggingADividerTracksTheColumnFromBeginToEnd) {
  Press(149);  // on the divider between the two columns
  Move(170);
  Move(190);
  Release(190);
  // The width grows by the distance moved since the press, so the pixel by which the press missed
  // the divider does not matter: 150 + (190 - 149) = 191.
  EXPECT_EQ(list.GetColumnWidth(0), 150 + 190 - 149);
  const std::vector<UINT> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), HDN_BEGINTRACK);
  EXPECT_EQ(codes.back(), HDN_ENDTRACK);
  // Two moves give two track notes and two questions; the release adds neither.
  EXPECT_EQ(list.Count(HDN_TRACK), 2);
  EXPECT_EQ(list.Count(HDN_ITEMCHANGING), 2);
  EXPECT_GE(list.Count(HDN_ITEMCHANGED), 1);
  // Each change is asked for before it is reported.
  const auto changing = std::find(codes.begin(), codes.end(), HDN_ITEMCHANGING);
  const auto changed = std::find(codes.begin(), codes.end(), HDN_ITEMCHANGED);
  EXPECT_LT(changing, changed);
  // A divider belongs to the column on its left, so column 0 is named throughout.
  for (const auto& n : list.notes) EXPECT_EQ(n.second, 0);
}

TEST_F(HeaderTest, ARefusedTrackOrChangeLeavesTheWidth) {
  // Refused at the very start, so the moves are not tracked at all.
  list.refuse = {HDN_BEGINTRACK};
  Press(149);
  Move(190);
  Release(190);
  EXPECT_EQ(list.GetColumnWidth(0), 150);
  EXPECT_EQ(list.Count(HDN_TRACK), 0);
  // Now the tracking may begin, but each new width is asked for and refused.
  list.refuse = {HDN_ITEMCHANGING};
  Press(149);
  Move(190);
  Release(190);
  EXPECT_EQ(list.GetColumnWidth(0), 150);
  // A width set by the program is put to the same question, and the refusal comes back as false.
  EXPECT_FALSE(list.SetColumnWidth(0, 60));
  EXPECT_EQ(list.GetColumnWidth(0), 150);
  list.refuse.clear();
  // The same call succeeds once nothing is refused, so the refusals left nothing behind.
  EXPECT_TRUE(list.SetColumnWidth(0, 60));
  EXPECT_EQ(list.GetColumnWidth(0), 60);
}

TEST_F(HeaderTest, DoubleClickOnADividerDragOfAColumnAndRightClick) {
  QTest::mouseDClick(Header(), Qt::LeftButton, {}, OnHeader(149));
  EXPECT_EQ(list.Count(HDN_DIVIDERDBLCLICK), 1);
  list.notes.clear();
  Press(40);  // inside the first column: a drag moves the column
  Move(60);
  // x 200 lies in the second column, which spans 150 to 230, so the first column is dropped behind
  // it and the order becomes 1, 0.
  Move(200);
  Release(200);
  ASSERT_EQ(list.Count(HDN_BEGINDRAG), 1);
  // The drag is the first thing reported, and it names column 0, the one under the press.
  EXPECT_EQ(list.notes.front(), std::make_pair(HDN_BEGINDRAG, 0));
  EXPECT_EQ(list.Count(HDN_ENDDRAG), 1);
  EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int>{1, 0}));
  list.notes.clear();
  list.refuse = {HDN_BEGINDRAG};
  // The order is already 1, 0 at this point, so the refused drag is compared with that and not
  // with the original order.
  const int first = list.GetColumnOrderArray().front();
  Press(20);
  Move(40);
  Move(200);
  Release(200);
  EXPECT_EQ(list.GetColumnOrderArray().front(), first);
  // A drag that was refused at its beginning has no end to report either.
  EXPECT_EQ(list.Count(HDN_ENDDRAG), 0);
  list.notes.clear();
  Press(20, Qt::RightButton);
  Release(20, Qt::RightButton);
  EXPECT_EQ(list.Count(NM_RCLICK), 1);
}

}  // namespace QV_FILE_NS
