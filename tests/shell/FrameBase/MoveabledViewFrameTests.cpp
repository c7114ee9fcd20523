// The movable-view frame on real widgets: building panes after the layout tree, views that may not be shown,
// dropping a view beside another, and the caption's buttons by header flags.

#include "FrameBase/MoveableViewHeader.h"
#include "FrameBase/MoveabledViewFrame.h"

#include <QApplication>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace QV_FILE_NS {

namespace {

// Supplies what the frame asks of its owner: the layout tree, the views, and which of them may be
// shown. Tests change the public members and then call UpdateLayout to see the panes follow.
class CTestFrame : public CMoveabledViewFrame {
public:
  // A layout string lists a node as ratio, split type and two sides. A side is 1 and a view id, or
  // 0 and a nested node. So "1;3;1;1;1;1;2;" gives view 1 a third beside view 2. Loading from the
  // body is early enough: root exists by then, and GetLayoutRoot already reaches this class.
  explicit CTestFrame(const QString& layout) { EXPECT_TRUE(LoadLayoutFromString(layout)); }
  // The id is logged and the hook runs before the view exists, so a test can step into a
  // half-built layout. The object deletes itself with its window, and the view id becomes the
  // control id, from which ViewIdAt reads it back.
  Wex::HWND CreateView(int viewId) override {
    created.push_back(viewId);
    if (onCreate) onCreate();
    auto* view = new Wex::CWindow;
    view->SetDeleteOnDestroy(true);
    return view->Create(GetSafeHwnd(), Qel::CRect(), QString("View %1").arg(viewId), Wex::WS_CHILD | Wex::WS_VISIBLE, 0,
                        Wex::UINT(viewId));
  }
  bool CanShowView(int viewId) override { return hidden.count(viewId) == 0; }
  CViewLayoutNode* GetLayoutRoot() override { return &root; }
  // Views without an entry have flags 0. The count check keeps the lookup from adding them to the
  // map.
  int GetViewHeaderFlags(int viewId) override { return flags.count(viewId) ? flags[viewId] : 0; }

  CViewLayoutNode root;
  std::set<int> hidden;
  std::map<int, int> flags;
  std::vector<int> created;
  std::function<void()> onCreate;
};

// A window to hold the frame, laid out so that the panes get real sizes.
struct CHost {
  // The events are processed after showing so that the layout has given the panes their sizes.
  // Tests declare the host after the frame, so its widgets are destroyed while the frame object
  // still exists.
  explicit CHost(CTestFrame& frame) {
    widget.resize(400, 300);
    auto* layout = new QVBoxLayout(&widget);
    layout->setContentsMargins(0, 0, 0, 0);
    EXPECT_TRUE(frame.CreateAndArrange(&widget));
    layout->addWidget(frame.GetSafeHwnd());
    widget.show();
    QApplication::processEvents();
  }
  QWidget widget;
};

// A missing pane gives -2, a value that is no view id in these tests, so a failed comparison tells
// it from a wrong view.
int ViewIdAt(Wex::CSplittableFrameItem* pane) { return pane ? int(Wex::GetDlgCtrlID(pane->GetView())) : -2; }

// Null means that there is no pane or that the pane has no caption of this class. The header flags
// table relies on the second case.
CMoveableViewHeader* HeaderOf(CTestFrame& frame, int viewId) {
  Wex::CSplittableFrameItem* pane = frame.GetSplittableFrame(frame.FindViewById(viewId));
  return pane ? dynamic_cast<CMoveableViewHeader*>(Wex::CWindow::FromHandlePermanent(pane->GetHeader())) : nullptr;
}

}  // namespace

TEST(MoveabledViewFrame, PanesFollowTheTreeAndShowableViews) {
  CTestFrame frame("1;3;1;1;1;1;2;");
  CHost host(frame);
  ASSERT_TRUE(frame.IsSplit());
  EXPECT_EQ(frame.GetSplitType(), 1);
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()), 1);
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 2);
  EXPECT_EQ(frame.created, std::vector<int>({1, 2}));
  // UpdateLayout returns whether it changed anything; with panes and tree in agreement it leaves
  // everything alone.
  EXPECT_FALSE(frame.UpdateLayout());
  // A stored 2/6 is the live 1/3: no rebuild.
  frame.root.ratio = {2, 6};
  EXPECT_FALSE(frame.UpdateLayout());

  // The handle is kept to prove that view 1 survives both updates. View 2 is destroyed when hidden
  // and made anew on return, which is why it appears twice in the created list.
  Wex::HWND one = frame.FindViewById(1);
  frame.hidden = {2};
  EXPECT_TRUE(frame.UpdateLayout());
  EXPECT_FALSE(frame.IsSplit());
  EXPECT_EQ(frame.GetView(), one);
  EXPECT_EQ(frame.FindViewById(2), nullptr);
  EXPECT_FALSE(frame.UpdateLayout());

  frame.hidden.clear();
  EXPECT_TRUE(frame.UpdateLayout());
  ASSERT_TRUE(frame.IsSplit());
  int numerator = 0, denominator = 0;
  frame.GetSplitRatio(numerator, denominator);
  EXPECT_TRUE(CLayoutRatio({numerator, denominator}).IsEqual({1, 3}));
  EXPECT_EQ(frame.GetFirstPane()->GetView(), one);
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 2);
  EXPECT_EQ(frame.created, std::vector<int>({1, 2, 2}));
  // Live ratios are compared by value, but saving writes the tree's own numbers, so 2/6 is not
  // reduced to 1/3.
  EXPECT_EQ(frame.SaveLayout().Q(), "2;6;1;1;1;1;2;");
}

TEST(MoveabledViewFrame, NestedLayoutAndHiddenFirstPane) {
  // The root gives three quarters to a nested node and the rest to view 4 below it; the node
  // halves its area between views 1 and 2 side by side.
  CTestFrame frame("3;4;0;0;1;2;1;1;1;1;2;1;4;");
  CHost host(frame);
  ASSERT_TRUE(frame.IsSplit());
  EXPECT_EQ(frame.GetSplitType(), 0);
  ASSERT_TRUE(frame.GetFirstPane()->IsSplit());
  EXPECT_EQ(frame.GetFirstPane()->GetSplitType(), 1);
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()->GetFirstPane()), 1);
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()->GetSecondPane()), 2);
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 4);
  // Without views 1 and 2 the view 4 takes the whole frame; they come back where they were.
  frame.hidden = {1, 2};
  EXPECT_TRUE(frame.UpdateLayout());
  EXPECT_FALSE(frame.IsSplit());
  EXPECT_EQ(ViewIdAt(&frame), 4);
  // Hiding views leaves the tree as it was. That is what lets the nested split be built again in
  // its old place.
  frame.hidden.clear();
  EXPECT_TRUE(frame.UpdateLayout());
  ASSERT_TRUE(frame.IsSplit() && frame.GetFirstPane()->IsSplit());
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()->GetFirstPane()), 1);
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 4);
  EXPECT_FALSE(frame.UpdateLayout());
}

TEST(MoveabledViewFrame, AnUpdateFromInsideViewCreationDoesNothing) {
  CTestFrame frame("1;2;1;1;1;1;2;");
  std::vector<bool> nested;
  // The hook runs once for each of the two views, while CreateAndArrange is still building. Both
  // nested updates must return false and leave the outer one to finish.
  frame.onCreate = [&] { nested.push_back(frame.UpdateLayout()); };
  CHost host(frame);
  EXPECT_EQ(nested, std::vector<bool>({false, false}));
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 2);
}

TEST(MoveabledViewFrame, DropSidesTable) {
  // Sides are 1 left, 2 right, 3 top, 4 bottom and 0 for a point outside. Left wins ties: (11, 11)
  // is one pixel from both the left and the top edge and gives 1.
  const QRect square(10, 10, 100, 100);
  const struct {
    QPoint point;
    int side;
  } cases[] = {{{60, 60}, 1}, {{20, 60}, 1},  {{100, 60}, 2}, {{60, 15}, 3}, {{60, 105}, 4},
               {{11, 11}, 1}, {{108, 12}, 2}, {{5, 60}, 0},   {{60, 200}, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CMoveabledViewFrame::GetDropSide(square, c.point), c.side) << c.point.x() << "," << c.point.y();
  // Fractions of a wide area: 30 of 300 from the left is nearer than 20 of 100 from the top.
  EXPECT_EQ(CMoveabledViewFrame::GetDropSide(QRect(0, 0, 300, 100), QPoint(30, 20)), 1);
}

TEST(MoveabledViewFrame, DroppingChangesOnlyTheCommonNode) {
  // The root puts a nested node, with two thirds, above view 4. In that node view 1 has a quarter
  // and view 2 the rest. DropView takes the moved view, the target view and the side.
  CTestFrame frame("2;3;0;0;1;4;1;1;1;1;2;1;4;");
  CHost host(frame);
  // Dropping view 1 on the left of its side-by-side sibling changes nothing.
  EXPECT_TRUE(frame.DropView(1, 2, 1));
  EXPECT_EQ(frame.SaveLayout().Q(), "2;3;0;0;1;4;1;1;1;1;2;1;4;");
  // The right half swaps the pair and its share becomes 1 - r; the root is untouched.
  EXPECT_TRUE(frame.DropView(1, 2, 2));
  // View 1 keeps its quarter but is now second. The ratio describes the first side, so 1/4 is
  // stored as 3/4.
  EXPECT_EQ(frame.SaveLayout().Q(), "2;3;0;0;3;4;1;1;2;1;1;1;4;");
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()->GetFirstPane()), 2);
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()->GetSecondPane()), 1);
  // Below its sibling: one above the other, the sibling first.
  EXPECT_TRUE(frame.DropView(1, 2, 4));
  // Only the split type changes, from 1 to 0; the order 2, 1 and the ratio 3/4 already fit.
  EXPECT_EQ(frame.SaveLayout().Q(), "2;3;0;0;3;4;0;1;2;1;1;1;4;");
  EXPECT_EQ(frame.GetFirstPane()->GetSplitType(), 0);
  // Dropping view 4 above view 1 moves the whole node: view 4 first at the root.
  EXPECT_TRUE(frame.DropView(4, 1, 3));
  // Views 4 and 1 meet only at the root, so the swap happens there: view 4 keeps its third, 2/3
  // becoming 1/3, and the node of views 2 and 1 moves along unchanged.
  EXPECT_EQ(frame.SaveLayout().Q(), "1;3;0;1;4;0;3;4;0;1;2;1;1;");
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()), 4);
  const QString before = frame.SaveLayout().Q();
  // A view dropped on itself or on an unknown view is refused without touching the tree.
  EXPECT_FALSE(frame.DropView(1, 1, 2));
  EXPECT_FALSE(frame.DropView(1, 99, 2));
  EXPECT_EQ(frame.SaveLayout().Q(), before);
}

TEST(MoveabledViewFrame, DraggingACaptionOntoTheRightHalfSwapsThePanes) {
  CTestFrame frame("1;2;1;1;1;1;2;");
  CHost host(frame);
  CMoveableViewHeader* header = HeaderOf(frame, 1);
  ASSERT_TRUE(header);
  QWidget* caption = header->GetSafeHwnd();
  // A move shorter than the drag distance starts nothing; releasing then changes nothing.
  header->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(5, 5));
  header->SendMessage(Wex::WM_MOUSEMOVE, Wex::MK_LBUTTON, Wex::MAKELPARAM(6, 5));
  header->SendMessage(Wex::WM_LBUTTONUP, 0, Wex::MAKELPARAM(6, 5));
  EXPECT_EQ(frame.SaveLayout().Q(), "1;2;1;1;1;1;2;");
  // Cancel mode during a drag removes the outline and changes nothing.
  header->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(5, 5));
  header->SendMessage(Wex::WM_MOUSEMOVE, Wex::MK_LBUTTON, Wex::MAKELPARAM(60, 40));
  EXPECT_FALSE(header->GetFeedbackRect().isEmpty());
  header->SendMessage(Wex::WM_CANCELMODE);
  EXPECT_TRUE(header->GetFeedbackRect().isEmpty());
  // The release after the cancel has to find no drag in progress; otherwise it would still drop
  // the view.
  header->SendMessage(Wex::WM_LBUTTONUP, 0, Wex::MAKELPARAM(60, 40));
  EXPECT_EQ(frame.SaveLayout().Q(), "1;2;1;1;1;1;2;");
  // Released near the right edge of view 2.
  QWidget* second = frame.GetSecondPane()->GetPaneWidget();
  // Mouse messages to the caption carry its own coordinates, even for a point over another pane,
  // so the target is converted through the screen.
  const QPoint target = caption->mapFromGlobal(second->mapToGlobal(QPoint(second->width() - 5, second->height() / 2)));
  header->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(5, 5));
  // Over the dragged view itself there is no drop place: the outline is the view's pane following the mouse.
  header->SendMessage(Wex::WM_MOUSEMOVE, Wex::MK_LBUTTON, Wex::MAKELPARAM(25, 25));
  EXPECT_FALSE(header->IsFeedbackValid());
  const QWidget* first = frame.GetFirstPane()->GetPaneWidget();
  // The press was at (5, 5) and the mouse is at (25, 25), so the pane's outline is shifted by (20,
  // 20), in the frame's coordinates.
  EXPECT_EQ(header->GetFeedbackRect(), QRect(first->mapTo(frame.GetSafeHwnd(), QPoint(20, 20)), first->size()));
  // Near the right edge of view 2: the right half of the area both share.
  header->SendMessage(Wex::WM_MOUSEMOVE, Wex::MK_LBUTTON, Wex::MAKELPARAM(target.x(), target.y()));
  EXPECT_TRUE(header->IsFeedbackValid());
  const QRect area = frame.GetSafeHwnd()->rect();
  // Views 1 and 2 share the root, so the area is the whole frame and the outline its half right of
  // the centre, not half of view 2's pane.
  EXPECT_EQ(header->GetFeedbackRect(), QRect(QPoint(area.center().x(), area.top()), area.bottomRight()));
  header->SendMessage(Wex::WM_LBUTTONUP, 0, Wex::MAKELPARAM(target.x(), target.y()));
  // The share 1 - 1/2 is again 1/2, so only the order of the views differs from the string before
  // the drag.
  EXPECT_EQ(frame.SaveLayout().Q(), "1;2;1;1;2;1;1;");
  EXPECT_EQ(ViewIdAt(frame.GetFirstPane()), 2);
  EXPECT_EQ(ViewIdAt(frame.GetSecondPane()), 1);
}

TEST(MoveabledViewFrame, HeaderFlagsTable) {
  // The bits combine: 1 removes maximizing, 8 removes closing, and 9 does both. The value -1 means
  // no caption at all, although it has every bit set, so it has to be told apart before the bits
  // are read. A double click maximizes just where the maximize button is shown.
  const struct {
    int flags;
    bool caption, maximize, close, doubleClickMaximizes;
  } cases[] = {{-1, false, false, false, false}, {0, true, true, true, true},  {1, true, false, true, false},
               {2, true, true, true, true},      {8, true, true, false, true}, {9, true, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    CTestFrame frame("1;2;1;1;1;1;2;");
    frame.flags[1] = c.flags;
    CHost host(frame);
    CMoveableViewHeader* header = HeaderOf(frame, 1);
    ASSERT_EQ(header != nullptr, c.caption);
    if (!header) continue;
    QWidget* widget = header->GetSafeHwnd();
    // Flag 2: the caption is not refreshed at idle time.
    frame.OnIdleUpdate();
    EXPECT_EQ(header->GetCaptionText(), c.flags & 2 ? QString() : QString("View 1"));
    // Asked relative to the caption, which reports the button's own state whether or not the host
    // is on the screen.
    EXPECT_EQ(header->GetButton(CMoveableViewHeader::ID_VIEW_MAXIMIZE)->isVisibleTo(widget), c.maximize);
    EXPECT_FALSE(header->GetButton(CMoveableViewHeader::ID_VIEW_RESTORE)->isVisibleTo(widget));
    EXPECT_EQ(header->GetButton(CMoveableViewHeader::ID_VIEW_CLOSE)->isVisibleTo(widget), c.close);
    header->SendMessage(Wex::WM_LBUTTONDBLCLK, Wex::MK_LBUTTON, Wex::MAKELPARAM(5, 5));
    EXPECT_EQ(frame.IsItemMaximized(frame.FindViewById(1)), c.doubleClickMaximizes);
    if (!c.doubleClickMaximizes) continue;
    // Maximizing hides the other pane and keeps the split, so the second double click can bring
    // both panes back.
    EXPECT_FALSE(frame.GetSecondPane()->GetPaneWidget()->isVisibleTo(frame.GetSafeHwnd()));
    EXPECT_TRUE(header->GetButton(CMoveableViewHeader::ID_VIEW_RESTORE)->isVisibleTo(widget));
    header->SendMessage(Wex::WM_LBUTTONDBLCLK, Wex::MK_LBUTTON, Wex::MAKELPARAM(5, 5));
    EXPECT_FALSE(frame.IsItemMaximized(frame.FindViewById(1)));
    EXPECT_TRUE(frame.GetSecondPane()->GetPaneWidget()->isVisibleTo(frame.GetSafeHwnd()));
  }
  // A single pane cannot be maximized.
  CTestFrame single("1;2;1;1;1;1;2;");
  // Set before the host creates the frame, so view 2 is never built and view 1 fills the frame
  // alone.
  single.hidden = {2};
  CHost host(single);
  CMoveableViewHeader* header = HeaderOf(single, 1);
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->GetButton(CMoveableViewHeader::ID_VIEW_MAXIMIZE)->isEnabled());
  // The command is called directly to show that the refusal does not rest on the disabled button
  // alone.
  header->MaximizeView();
  EXPECT_FALSE(single.IsItemMaximized(single.FindViewById(1)));
}

TEST(MoveabledViewFrame, CaptionFollowsTheViewTextAndCloseRemovesTheView) {
  CTestFrame frame("1;2;1;1;1;1;2;");
  CHost host(frame);
  frame.OnIdleUpdate();
  CMoveableViewHeader* header = HeaderOf(frame, 2);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->GetCaptionText(), "View 2");
  Wex::CWindow::FromHandlePermanent(frame.FindViewById(2))->SetWindowText("Renamed");
  // The caption is compared after another idle update, the step that carries a changed view text
  // into it.
  frame.OnIdleUpdate();
  EXPECT_EQ(header->GetCaptionText(), "Renamed");
  // The caption's own close button: the caption goes once its click is over.
  QPointer<QWidget> caption = header->GetSafeHwnd();
  QToolButton* close = header->GetButton(CMoveableViewHeader::ID_VIEW_CLOSE);
  // The click comes from a button inside the caption that is to go. Destroying the caption at once
  // would delete the button while it is still handling its click, so the view goes immediately and
  // the caption later.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(frame.FindViewById(2), nullptr);
  // No event loop runs here, so the postponed deletion is carried out by hand. The QPointer then
  // turns null, which a plain pointer would not.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(caption.isNull());
  EXPECT_FALSE(frame.IsSplit());
  EXPECT_EQ(ViewIdAt(&frame), 1);
}

namespace {
// A view with a handler for one command that counts its calls, to show which view a command
// reached.
class CCommandView : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CCommandView() { SetDeleteOnDestroy(true); }
  void OnCommand500() { ++commands; }
  int commands = 0;
};
WEX_MESSAGE_MAP(CCommandView, Wex::CWindow, {Wex::MapCommand(40500, &CCommandView::OnCommand500)})

class CCommandFrame : public CTestFrame {
public:
  CCommandFrame() : CTestFrame("1;2;1;1;1;1;2;") {}
  // Keeps the views in the order of their creation. The pointers do not own them: each view
  // deletes itself with its window, so they may be used only while the panes exist.
  Wex::HWND CreateView(int viewId) override {
    auto* view = new CCommandView;
    views.push_back(view);
    return view->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(viewId));
  }
  std::vector<CCommandView*> views;
};
}  // namespace

TEST(MoveabledViewFrame, CommandsReachTheViewsButOtherNotificationsDoNot) {
  CCommandFrame frame;
  CHost host(frame);
  ASSERT_EQ(frame.views.size(), 2u);
  EXPECT_TRUE(frame.HasCommandHandler(40500));
  // Both views can handle the command, but the first one takes it and the second is not asked.
  EXPECT_TRUE(frame.OnCmdMsg(40500, Wex::CN_COMMAND, nullptr));
  EXPECT_EQ(frame.views[0]->commands, 1);
  EXPECT_EQ(frame.views[1]->commands, 0);
  // The id is the same; only the notification code differs from CN_COMMAND, and that alone keeps
  // it from the views.
  EXPECT_FALSE(frame.OnCmdMsg(40500, 5, nullptr));
  EXPECT_EQ(frame.views[0]->commands, 1);
  // With no handler in either view the call returns false, so the caller can offer the command
  // elsewhere.
  EXPECT_FALSE(frame.OnCmdMsg(40501, Wex::CN_COMMAND, nullptr));
}

TEST(MoveabledViewFrame, DraggingTheSplitterStoresTheRatioInTheTree) {
  CTestFrame frame("1;2;1;1;1;1;2;");
  CHost host(frame);
  auto* splitter = frame.GetSafeHwnd()->findChild<QSplitter*>();
  ASSERT_TRUE(splitter);
  QSplitterHandle* handle = splitter->handle(1);
  const int total = splitter->sizes()[0] + splitter->sizes()[1];
  ASSERT_GT(total, 0);
  const QPoint start = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  // Starting from equal halves, a quarter of the total to the left leaves the first pane about a
  // quarter. The checks use the sizes the splitter really took, since it may not land exactly
  // there.
  QTest::mouseMove(handle, start - QPoint(total / 4, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(total / 4, 0));
  const QList<int> sizes = splitter->sizes();
  ASSERT_LT(sizes[0], sizes[1]);
  EXPECT_TRUE(frame.root.ratio.IsEqual({sizes[0], sizes[0] + sizes[1]}));
  // The tree holds the dragged ratio, so the update sees no difference. If it did not, the next
  // update would pull the splitter back.
  EXPECT_FALSE(frame.UpdateLayout());
  EXPECT_NE(frame.SaveLayout().Q(), "1;2;1;1;1;1;2;");
}

TEST(MoveabledViewFrame, ASplitThatMovedUpKeepsItsDraggedRatio) {
  // Views 1 and 2 side by side above view 4; without view 4 their split takes the frame's place.
  CTestFrame frame("3;4;0;0;1;2;1;1;1;1;2;1;4;");
  CHost host(frame);
  frame.hidden = {4};
  ASSERT_TRUE(frame.UpdateLayout());
  ASSERT_TRUE(frame.IsSplit());
  ASSERT_EQ(ViewIdAt(frame.GetFirstPane()), 1);
  // The split was just rebuilt, and its panes need a pass of the event loop before their sizes can
  // be measured.
  QApplication::processEvents();
  auto* splitter = frame.GetSafeHwnd()->findChild<QSplitter*>();
  ASSERT_TRUE(splitter);
  const int total = splitter->sizes()[0] + splitter->sizes()[1];
  ASSERT_GT(total, 0);
  QSplitterHandle* handle = splitter->handle(1);
  const QPoint start = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  QTest::mouseMove(handle, start - QPoint(total / 4, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(total / 4, 0));
  const QList<int> sizes = splitter->sizes();
  ASSERT_LT(sizes[0], sizes[1]);
  int numerator = 0, denominator = 0;
  frame.GetSplitRatio(numerator, denominator);
  EXPECT_TRUE(CLayoutRatio({numerator, denominator}).IsEqual({sizes[0], sizes[0] + sizes[1]}));
  // The split now sits at the frame's own place, but it still belongs to the child node. Writing
  // its ratio to the root would instead change the share between that node and view 4.
  ASSERT_TRUE(frame.root.first.HoldsNode());
  EXPECT_TRUE(frame.root.first.child->ratio.IsEqual({sizes[0], sizes[0] + sizes[1]}))
      << "the dragged split is the node of views 1 and 2";
}

}  // namespace QV_FILE_NS
