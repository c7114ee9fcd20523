// The multi-selection tree view over a real report list: rows of expanded items in depth-first order,
// selection among siblings, renaming in place and dropping onto items.

#include "Views/MultiSelTreeView.h"
#include "Views/TreeTipWnd.h"

#include "Shared/ObjectSelector.h"

#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace Wex;

namespace {

// Drag data for the tests: a dragged CNode puts its name into items, and HasData stays true even
// while the list is empty.
class CTestSource : public CBaseDataSource {
public:
  std::vector<QString> items;
  bool HasData() const override { return true; }
  // Registering by name gives the same format each time, so the drag test can look up its MIME
  // type by registering "Test Items" again.
  CLIPFORMAT GetClipboardFormat() const override { return RegisterClipboardFormat("Test Items"); }
};

// One record shared by the nodes of a tree through a raw pointer. It must outlive them, which the
// fixture ensures by declaring it before the view that takes ownership of the root.
struct CLog {
  std::vector<QString> deletes;
  std::vector<QString> renames;
  std::vector<std::pair<QString, DWORD>> drops;
};

// A tree item that builds its own subtree from one number: a node with n children gives each of
// them n - 1. A root made with 3 has three children with two children each, those have one each,
// and that last level is made of leaves.
class CNode : public CTreeItem {
public:
  CNode(QString name, int children, CLog* log) : m_name(std::move(name)), m_children(children), m_log(log) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  bool HasChildren() override { return m_children > 0; }
  // Children get their parent's name plus an index, so a name such as root.1.0 is also the path to
  // the item. Trees made with 60 depend on this being called level by level on demand, as the full
  // tree would be far too large to build.
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i)
      AddChild(std::make_unique<CNode>(m_name + "." + QString::number(i), m_children - 1, m_log));
  }
  bool CanRename() override { return true; }
  void Rename(const Qel::CUnicodeString& text) override {
    // Throws before the name or the log is touched, so a refused name leaves no trace in either.
    if (text.Q() == "bad") Qel::ThrowError(Qel::CError("MSG_SH_TREEITEM_DELETED"));
    m_name = text.Q();
    m_log->renames.push_back(m_name);
  }
  // The effect comes from the key state passed with this very call and nothing is remembered
  // between calls. The mode tells the two kinds of target apart: 3 for an item with children, 1
  // for a leaf.
  void GetDropTarget(CBaseDataSource*, Qel::CPoint, DWORD keyState, DWORD& effect, int& row, int& mode) override {
    effect = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    row = GetView()->FindItemRow(this);
    mode = HasChildren() ? 3 : 1;
  }
  void Drop(CBaseDataSource*, Qel::CPoint, DWORD effect) override { m_log->drops.emplace_back(m_name, effect); }
  // The cast holds because both factories of CTestView make a CTestSource and nothing else.
  void AddToDataSource(CBaseDataSource* source) override { static_cast<CTestSource*>(source)->items.push_back(m_name); }
  // Items are deletable only among siblings, and a name ending in ".2" refuses. Among the top rows
  // root.0 and root.1 can go while root.2 cannot.
  bool CanDelete(CTreeItem* other) override { return GetParent() == other->GetParent() && !m_name.endsWith(".2"); }
  // Only logs the names and removes nothing from the tree, so the rows stay as they were and a
  // test can press Delete again on the same selection.
  void Delete(const Qel::CArray<CTreeItem*>& items) override {
    for (CTreeItem* item : items) m_log->deletes.push_back(item->GetText().Q());
  }
  // Changes the name behind the view's back, without Rename and its log entry; the caller has to
  // ask for the redraw.
  void SetName(const QString& name) { m_name = name; }

private:
  QString m_name;
  int m_children;
  CLog* m_log;
};

class CTestView : public CMultiSelTreeView {
public:
  // Accepts whatever is dragged over it without looking at the data object, which lets the drop
  // test pass an empty COleDataObject.
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(COleDataObject*) override { return std::make_unique<CTestSource>(); }
  std::unique_ptr<CBaseDataSource> CreateDataSource() override { return std::make_unique<CTestSource>(); }
};

// The top-level window: counts selection reports, held back while locked.
class CSelectorFrame : public CWindow, public IObjectSelector {
public:
  // depth is the current nesting of locks, whereas locks counts the locks ever taken and never
  // goes down. reports counts only what got through to the outside.
  int depth = 0, reports = 0, locks = 0;
  bool pending = false;
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&) override {}
  void OnSelectionChanged() override {
    if (depth > 0) pending = true;
    else ++reports;
  }
  void LockSelectionNotify(bool lock) override {
    if (lock) {
      ++depth;
      // Two changes inside a lock only set pending, and the outermost unlock turns them into a
      // single report. A lock during which nothing changed ends without one.
      ++locks;
    } else if (--depth == 0 && pending) {
      pending = false;
      ++reports;
    }
  }
};

// Passes the view's selection changes on to the frame without a null check, so frame has to be set
// before the first selection is made.
class CReportingView : public CTestView {
public:
  CSelectorFrame* frame = nullptr;
  void OnSelectionChanged(CTreeItem*) override { frame->OnSelectionChanged(); }
};

class TreeViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    // Set before the root, because setting the root selects row 0 and that change may already be
    // reported through this pointer.
    view.frame = &frame;
    view.Create(frame, Qel::CRect(0, 0, 300, 400), {}, WS_CHILD | WS_VISIBLE);
    frame.GetSafeHwnd()->show();
    // The root itself gets no row in these tests: row 0 is root.0, and three rows show at the
    // start.
    view.SetRootItem(std::make_unique<CNode>("root", 3, &log), false);
  }
  std::vector<QString> Rows() {
    std::vector<QString> rows;
    for (int r = 0; r < view.GetItemCount(); ++r) rows.push_back(view.GetRowItem(r)->GetText().Q());
    return rows;
  }
  CTreeItem* Row(int r) { return view.GetRowItem(r); }
  // A point that surely lies on the label of a row: 6 pixels in from its left edge and halfway
  // down. The hit info is filled in by hand because GetLabelRect starts from a hit, not from a row
  // number.
  Qel::CPoint LabelPoint(int row) {
    TRowHitInfo hit;
    hit.row = row;
    hit.item = Row(row);
    hit.cell = view.GetCellRect(row);
    Qel::CRect label;
    view.GetLabelRect(label, hit);
    return Qel::CPoint(label.left + 6, (label.top + label.bottom) / 2);
  }
  // Press and release at the same point, so the gesture cannot turn into a drag or a band. The
  // release leaves out MK_LBUTTON, since the flags describe the buttons still down.
  void Click(int row, WPARAM flags = 0) {
    const Qel::CPoint p = LabelPoint(row);
    view.SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
    view.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
  }
  // Declared first and so destroyed last, after the view and the nodes that hold a pointer to it.
  CLog log;
  CSelectorFrame frame;
  CReportingView view;
};

}  // namespace

TEST_F(TreeViewTest, ExpandAndCollapseKeepDepthFirstRowsAndCounts) {
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  view.ExpandItem(Row(1));
  // Row numbers shift with each expansion: after root.1 is open, row 2 is its first child and no
  // longer root.2.
  view.ExpandItem(Row(2));  // root.1.0
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.1.0", "root.1.0.0", "root.1.1", "root.2"}));
  CTreeItem* one = Row(1);
  // Counts all visible levels below the item, not just its children: root.1.0, root.1.0.0 and
  // root.1.1. For the root these 3 add to its own 3 children and make 6.
  EXPECT_EQ(one->GetVisibleDescendantCount(), 3);
  EXPECT_EQ(view.GetRootItem()->GetVisibleDescendantCount(), 6);
  view.CollapseItem(one);
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  // root.1.0 was still expanded when its parent closed, yet neither it nor its child may be left
  // in the counts, here or in the root.
  EXPECT_EQ(one->GetVisibleDescendantCount(), 0);
  EXPECT_EQ(view.GetRootItem()->GetVisibleDescendantCount(), 3);
  view.CollapseItem(one);  // already collapsed: nothing
  EXPECT_EQ(view.GetItemCount(), 3);
}

TEST_F(TreeViewTest, SelectionStaysAmongSiblingsAndReportsOncePerGesture) {
  view.ExpandItem(Row(0));  // root.0.0, root.0.1 under root.0
  Click(1);                 // root.0.0
  // Taken after the first click, so the difference checked below covers the two Ctrl-clicks alone.
  const int before = frame.reports;
  Click(2, MK_CONTROL);     // its sibling joins
  Click(3, MK_CONTROL);     // root.1 has another parent: refused after the fact
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->GetText().Q(), "root.0.0");
  EXPECT_EQ(items[1]->GetText().Q(), "root.0.1");
  // The total since the frame was made, which equals one lock for each of the three clicks. The
  // refused click locks as well, but ends with nothing to report.
  EXPECT_EQ(frame.locks, 3);
  EXPECT_EQ(frame.reports - before, 1);  // one report for the accepted Ctrl-click, none for the refused one
  // A plain arrow key gives up the multiple selection and leaves one item.
  view.DefWindowProc(WM_KEYDOWN, VK_DOWN, 0);
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 1u);
}

TEST_F(TreeViewTest, RenameCommitsThroughTheItemAndARefusedNameKeepsTheEdit) {
  // Takes over the message boxes while the test runs, so an error shown for the refused name does
  // not wait for somebody to close it.
  QvTest::CScriptedMessages messages;
  view.BeginRename(Row(1));
  auto* edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QString("root.1"));
  edit->setText("bad");
  QTest::keyClick(edit, Qt::Key_Return);
  // The very same edit control must survive the refusal, not a new one opened in its place, so the
  // user can correct the text.
  EXPECT_EQ(view.GetEditControl(), edit);
  edit->setText("renamed");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(view.GetEditControl(), nullptr);
  // One entry only: "bad" threw before it could be logged.
  EXPECT_EQ(log.renames, (std::vector<QString>{"renamed"}));
  EXPECT_EQ(Row(1)->GetText().Q(), "renamed");
  view.BeginRename(Row(2));
  QTest::keyClick(qobject_cast<QLineEdit*>(view.GetEditControl()), Qt::Key_Escape);
  // Escape closes the edit without calling Rename, so the count from the first half of the test
  // stays at 1.
  EXPECT_EQ(log.renames.size(), 1u);
}

TEST_F(TreeViewTest, DropHighlightsTheTargetAndTakesCtrlAtDropTime) {
  view.ExpandItem(Row(0));
  view.ExpandItem(Row(1));  // root.0, root.0.0, root.0.0.0, root.0.1, root.1, root.2
  COleDataObject data;
  CTreeItemsDropTarget* target = view.GetDropTarget();
  // Row 3 is root.0.1, which has one child, so CNode answers with mode 3. No Ctrl is held, hence
  // the move.
  EXPECT_EQ(target->DragOver(&data, MK_LBUTTON, LabelPoint(3)), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(view.GetDropTargetRow(), 3);
  EXPECT_EQ(view.GetDropMode(), 3);
  EXPECT_EQ(view.GetInsertMarkRow(), 3);
  Qel::CPoint from, to;
  ASSERT_TRUE(view.GetInsertMarkLine(from, to));
  EXPECT_LT(from.x, to.x);
  target->DragOver(&data, MK_LBUTTON, LabelPoint(2));  // a leaf: before it
  EXPECT_EQ(view.GetDropMode(), 1);
  // The last DragOver was without Ctrl and meant a move. The copy expected here shows that Drop
  // asks the item again with its own key state instead of reusing the earlier effect.
  EXPECT_EQ(target->Drop(&data, MK_CONTROL, LabelPoint(2)), DWORD(DROPEFFECT_COPY));
  // A drop clears the mode, so no highlight stays behind.
  EXPECT_EQ(view.GetDropMode(), 0);
  target->DragOver(&data, MK_LBUTTON, LabelPoint(3));
  EXPECT_EQ(target->Drop(&data, 0, LabelPoint(3)), DWORD(DROPEFFECT_MOVE));
  ASSERT_EQ(log.drops.size(), 2u);
  EXPECT_EQ(log.drops[0], std::make_pair(QString("root.0.0.0"), DWORD(DROPEFFECT_COPY)));
  EXPECT_EQ(log.drops[1], std::make_pair(QString("root.0.1"), DWORD(DROPEFFECT_MOVE)));
}

namespace {

// Packs a client point as mouse messages carry it, 16 bits for each coordinate. Negative values
// survive as two's complement: -20 travels as 0xFFEC and is -20 again when read as a signed short.
LPARAM At(Qel::CPoint p) { return MAKELPARAM(unsigned(p.x), unsigned(p.y)); }

// Pretends that the listed keys are down for as long as the object lives. The flags of a mouse
// message do not reach code that asks for the key state itself, so a Ctrl gesture may need both.
// The destructor puts the former provider back, also when an assertion leaves the test early.
struct CKeysHeld {
  explicit CKeysHeld(std::vector<int> keys)
      : previous(SetKeyStateProvider([keys](int vk) { return std::find(keys.begin(), keys.end(), vk) != keys.end(); })) {}
  ~CKeysHeld() { SetKeyStateProvider(previous); }
  TKeyStateProvider previous;
};

}  // namespace

TEST_F(TreeViewTest, ABandOverEmptySpaceSelectsTheRowsItMeetsAndEndsOnRelease) {
  const Qel::CPoint start(150, 350);  // below the three rows
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(start));
  // The press alone is not checked for a band; this move of 10 pixels is what has to start it.
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(150, 340)));
  ASSERT_TRUE(view.HasSelectionBand());
  EXPECT_TRUE(view.GetStyle() & LVS_NOSCROLL);
  EXPECT_EQ(frame.depth, 1);  // selection reports held back while the band lasts
  // The band now reaches from y = 350 up to the middle of row 1 and so meets rows 1 and 2, but not
  // row 0.
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(LabelPoint(1)));
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], Row(1));
  EXPECT_EQ(items[1], Row(2));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(LabelPoint(2)));  // row 1 leaves the band
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], Row(2));
  view.SendMessage(WM_LBUTTONUP, 0, At(LabelPoint(2)));
  EXPECT_FALSE(view.HasSelectionBand());
  EXPECT_FALSE(view.GetStyle() & LVS_NOSCROLL);
  EXPECT_EQ(frame.depth, 0);
  // A capture left behind would keep sending the mouse to this view after the gesture.
  EXPECT_EQ(CWindow::GetCapture(), nullptr);
}

TEST_F(TreeViewTest, WheelScrollDuringABandExtendsItToTheRowsNowUnderThePointer) {
  // Sixty rows do not fit into a window 400 pixels high, so there is something to scroll.
  view.SetRootItem(std::make_unique<CNode>("root", 60, &log), false);
  ASSERT_GT(view.GetItemCount(), 40);
  const Qel::CPoint start(290, LabelPoint(1).y);  // right of the labels: a band, not a drag
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(start));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(280, start.y)));
  ASSERT_TRUE(view.HasSelectionBand());
  const Qel::CPoint pointer = LabelPoint(3);
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(pointer));
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 3u);  // the row the band began beside is among them
  EXPECT_EQ(items.front(), Row(1));

  // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, which use
  // client ones.
  Qel::CPoint screen = pointer;
  view.ClientToScreen(&screen);
  // The high word holds the wheel distance: -120 is one notch towards the user, which scrolls
  // down.
  view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(unsigned(MK_LBUTTON), unsigned(-120)),
                   MAKELPARAM(unsigned(screen.x), unsigned(screen.y)));
  const int top = view.GetTopIndex();
  ASSERT_GT(top, 0);
  EXPECT_TRUE(view.HasSelectionBand());
  EXPECT_TRUE(view.GetStyle() & LVS_NOSCROLL);  // scrolling by the band's own moves stays off
  // Without moving the mouse, the band now reaches the row under the pointer.
  const int under = view.HitTest(pointer, nullptr);
  ASSERT_GT(under, 3);
  view.GetSelectedItems(items, false);
  // The band starts at row 1, so the index of its last row is also its size. If the pointer were
  // over row 6 after the scroll, rows 1 to 6 would make 6 items.
  EXPECT_EQ(items.size(), size_t(under));
  EXPECT_EQ(items.front(), Row(1));
  EXPECT_EQ(items.back(), Row(under));

  // A wheel turned over another window does not touch the band.
  Qel::CPoint outside(-50, -50);
  view.ClientToScreen(&outside);
  view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(unsigned(MK_LBUTTON), unsigned(-120)),
                   MAKELPARAM(unsigned(outside.x), unsigned(outside.y)));
  view.GetSelectedItems(items, false);
  EXPECT_EQ(items.size(), size_t(under));
  // Ends the gesture, so that no band is left open when the fixture goes away.
  view.SendMessage(WM_LBUTTONUP, 0, At(pointer));
}

TEST_F(TreeViewTest, ABandDraggedBelowTheListScrollsOneRowPerMove) {
  view.SetRootItem(std::make_unique<CNode>("root", 60, &log), false);
  const Qel::CPoint start(290, LabelPoint(1).y);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(start));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(280, start.y)));
  ASSERT_TRUE(view.HasSelectionBand());
  const Qel::CPoint below(40, 420);  // under the window's bottom edge
  for (int move = 1; move <= 3; ++move) {
    // The point is the same each time: the message itself scrolls by a row, not a change of
    // position.
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(below));
    EXPECT_EQ(view.GetTopIndex(), move);
  }
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  EXPECT_EQ(items.front(), Row(1));
  // Every row down to the pointer is in the band, the last visible one included.
  EXPECT_GE(view.FindItemRow(items.back()), view.GetTopIndex() + view.GetCountPerPage() - 1);
  // No gaps in the selection: rows 1 to n are n items, including those that have scrolled out of
  // sight at the top.
  EXPECT_EQ(int(items.size()), view.FindItemRow(items.back()));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(40, -20)));  // and above it, back up
  // The three moves below left the top at 3, and one move above the window takes it back to 2.
  EXPECT_EQ(view.GetTopIndex(), 2);
  view.SendMessage(WM_LBUTTONUP, 0, At(below));
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, WithCtrlABandInvertsRowsOnEnteringAndAgainOnLeaving) {
  Click(0);
  // Comes after the plain click on row 0, which must not be taken for a Ctrl-click.
  CKeysHeld ctrl({VK_CONTROL});
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(Qel::CPoint(150, 350)));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(Qel::CPoint(150, 340)));
  ASSERT_TRUE(view.HasSelectionBand());
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(LabelPoint(0)));
  // Reads the state row by row from the list, which gives plain row numbers to compare.
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 0; r < view.GetItemCount(); ++r)
      if (view.GetItemState(r, LVIS_SELECTED)) rows.push_back(r);
    return rows;
  };
  EXPECT_EQ(selected(), (std::vector<int>{1, 2}));  // row 0 was selected and is inverted
  // Only row 2 is still inside. Row 0 goes from off to on again and row 1 from on to off, which
  // gives 0 and 2.
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(LabelPoint(2)));
  EXPECT_EQ(selected(), (std::vector<int>{0, 2}));  // rows 0 and 1 left: inverted back
  view.DefWindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
  MSG escape;
  escape.hwnd = view.GetSafeHwnd();
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  // Escape has to be reported as handled here, and the band must be gone afterwards although the
  // button was never released.
  EXPECT_TRUE(view.PreTranslateMessage(&escape));
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, ASingleSelectionListStartsNoBand) {
  view.ModifyStyle(0, LVS_SINGLESEL);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Qel::CPoint(150, 350)));
  // Moves 50 pixels over empty space, while 10 are enough to start a band in a list with multiple
  // selection.
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(150, 300)));
  EXPECT_FALSE(view.HasSelectionBand());
  view.SendMessage(WM_LBUTTONUP, 0, At(Qel::CPoint(150, 300)));
}

TEST_F(TreeViewTest, DeleteKeyAsksFirstAndDeletesOnlyAfterYes) {
  QvTest::CScriptedMessages messages;
  Click(0);
  Click(1, MK_CONTROL);
  // The answer is queued before the key is sent, because the question is asked and answered inside
  // SendMessage.
  messages.Handler().PushAnswer(Qel::IDNO);
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"));
  EXPECT_TRUE(log.deletes.empty());
  messages.Handler().PushAnswer(Qel::IDYES);
  // The selection is still there after the No, so the key alone repeats the request.
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(log.deletes, (std::vector<QString>{"root.0", "root.1"}));
  // root.2 refuses deletion: nothing is asked and nothing deleted.
  Click(2);
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  // Still the two questions of the earlier key presses; the refusal by root.2 comes before any
  // prompt.
  EXPECT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(log.deletes.size(), 2u);
}

TEST_F(TreeViewTest, DraggingSelectedLabelsOffersTheirDataWithCopyMoveAndLink) {
  DROPEFFECT allowed = 0;
  QStringList formats;
  // Takes the place of the real drag loop and notes what it was offered. The formats are copied
  // within the call, while the data object is at hand.
  const TDragDriver previous = SetDragDriver([&](QMimeData* data, DROPEFFECT effects, HWND) {
    allowed = effects;
    formats = data->formats();
    return DROPEFFECT(DROPEFFECT_MOVE);
  });
  Click(0);
  Click(1, MK_CONTROL);
  const Qel::CPoint p = LabelPoint(1);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(p.x + 20, p.y)));
  view.SendMessage(WM_LBUTTONUP, 0, At(Qel::CPoint(p.x + 20, p.y)));
  // Restored before the checks, since the driver refers to local variables of this test and must
  // not stay installed beyond it.
  SetDragDriver(previous);
  EXPECT_EQ(allowed, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
  EXPECT_TRUE(formats.contains(GetClipboardFormatMimeType(RegisterClipboardFormat("Test Items"))));
  // A press on a selected label starts a drag, whereas one beside the labels starts a band.
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, AClippedLabelShowsTheTipWindowAndAFittingOneDoesNot) {
  // Narrows the view so that forty wide letters cannot fit while "root.1" still does.
  view.MoveWindow(Qel::CRect(0, 0, 120, 400));
  static_cast<CNode*>(Row(0))->SetName(QString(40, QChar('w')));
  // SetName tells the view nothing, so the row has to be redrawn with its new text.
  view.RedrawItem(Row(0), false);
  frame.GetSafeHwnd()->activateWindow();
  QApplication::setActiveWindow(frame.GetSafeHwnd());
  view.SetFocus();
  // The tip checks below are made with the focus in place, so the test stops here if the platform
  // did not grant it.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(1)));
  EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
  ASSERT_TRUE(view.GetTipWindow()->IsWindowVisible());
  EXPECT_EQ(view.GetTipWindow()->GetText().Q(), QString(40, QChar('w')));
  // The key of the tip is the number of the row it belongs to.
  EXPECT_EQ(view.GetTipWindow()->GetKey(), 0);
  EXPECT_TRUE(view.GetTipWindow()->IsSelectedLook());  // row 0 is selected when the root is set
  {
    // With Shift down, the same move over the same clipped label hides the tip. The block ends the
    // pretence before the next steps.
    CKeysHeld shift({VK_SHIFT});
    view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
    EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  }
  view.SuspendLabelTip();
  view.UpdateLabelTip(true);  // what a notification or a scroll asks for
  EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  // After a suspension only a real mouse move brings the tip back; the update request above did
  // not.
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
  EXPECT_TRUE(view.GetTipWindow()->IsWindowVisible());
}
