// The multi-selection tree view over a real report list: rows of expanded items in depth-first order,
// selection among siblings, renaming in place and dropping onto items.

#include "Views/MultiSelTreeView.h"
#include "Views/ListTools.h"
#include "Views/TreeTipWnd.h"

#include "SelectorWindowTestSupport.h"

#include "TestSupport.h"

#include "WexApp.h"
#include "WexInternal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <memory>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

class CTestSource : public CBaseDataSource {
public:
  std::vector<QString> items;
  bool HasData() const override { return true; }
  CLIPFORMAT GetClipboardFormat() const override { return RegisterClipboardFormat("Test Items"); }
  void Serialize(Qel::CArchive&) override {}
};

struct CLog {
  std::vector<QString> deletes;
  std::vector<QString> renames;
  std::vector<std::pair<QString, DWORD>> drops;
};

class CNode : public CTreeItem {
public:
  CNode(QString name, int children, CLog* log) : m_name(std::move(name)), m_children(children), m_log(log) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  bool HasChildren() override { return m_children > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i)
      AddChild(std::make_unique<CNode>(m_name + "." + QString::number(i), m_children - 1, m_log));
  }
  bool CanRename() override { return true; }
  void Rename(const Qel::CUnicodeString& text) override {
    if (text.Q() == "bad") Qel::ThrowError(Qel::CError("MSG_SH_TREEITEM_DELETED"));
    m_name = text.Q();
    m_log->renames.push_back(m_name);
  }
  void GetDropTarget(CBaseDataSource*, Qel::CPoint, DWORD keyState, DWORD& effect, int& row, int& mode) override {
    if (m_name == "root.2") return;  // takes nothing
    effect = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    row = GetView()->FindItemRow(this);
    mode = HasChildren() ? 3 : 1;
  }
  void Drop(CBaseDataSource*, Qel::CPoint, DWORD effect) override { m_log->drops.emplace_back(m_name, effect); }
  void AddToDataSource(CBaseDataSource* source) override { static_cast<CTestSource*>(source)->items.push_back(m_name); }
  void GetImage(TItemImage& image) override { image = m_image; }
  void GetTextColors(COLORREF& text, COLORREF& selectedText) override {
    CTreeItem::GetTextColors(text, selectedText);
    if (m_colors) {
      text = m_text;
      selectedText = m_selectedText;
    }
  }
  bool IsObjectDeleted() override { return m_deleted; }
  bool CanDelete(CTreeItem* other) override { return GetParent() == other->GetParent() && !m_name.endsWith(".2"); }
  void Delete(const Qel::CArray<CTreeItem*>& items) override {
    for (CTreeItem* item : items) m_log->deletes.push_back(item->GetText().Q());
  }
  void SetName(const QString& name) { m_name = name; }
  void SetImage(const TItemImage& image) { m_image = image; }
  void SetColors(COLORREF text, COLORREF selectedText) {
    m_colors = true;
    m_text = text;
    m_selectedText = selectedText;
  }
  void SetDeleted() { m_deleted = true; }

private:
  QString m_name;
  TItemImage m_image;
  bool m_colors = false;
  COLORREF m_text = 0, m_selectedText = 0;
  bool m_deleted = false;
  int m_children;
  CLog* m_log;
};

class CTestView : public CMultiSelTreeView {
public:
  int acceptQuestions = 0;
  bool refuseDrops = false;
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(COleDataObject*) override {
    ++acceptQuestions;
    if (refuseDrops) return nullptr;
    return std::make_unique<CTestSource>();
  }
  std::unique_ptr<CBaseDataSource> CreateDataSource() override { return std::make_unique<CTestSource>(); }
};

class CReportingView : public CTestView {
public:
  CCountingSelectorWindow* frame = nullptr;
  void OnSelectionChanged(CTreeItem*) override { frame->OnSelectionChanged(); }
};

class TreeViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    view.frame = &frame;
    view.Create(frame, Qel::CRect(0, 0, 300, 400), {}, WS_CHILD | WS_VISIBLE);
    frame.GetSafeHwnd()->show();
    view.SetRootItem(std::make_unique<CNode>("root", 3, &log), false);
  }
  std::vector<QString> Rows() {
    std::vector<QString> rows;
    for (int r = 0; r < view.GetItemCount(); ++r) rows.push_back(view.GetRowItem(r)->GetText().Q());
    return rows;
  }
  CTreeItem* Row(int r) { return view.GetRowItem(r); }
  Qel::CPoint LabelPoint(int row) {
    TRowHitInfo hit;
    hit.row = row;
    hit.item = Row(row);
    hit.cell = view.GetCellRect(row);
    Qel::CRect label;
    view.GetLabelRect(label, hit);
    return Qel::CPoint(label.left + 6, (label.top + label.bottom) / 2);
  }
  void Click(int row, WPARAM flags = 0) {
    const Qel::CPoint p = LabelPoint(row);
    view.SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
    view.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
  }
  // The widget the rows are painted on and take the mouse on; points below are the view's client points.
  QWidget* Viewport() { return static_cast<QAbstractScrollArea*>(view.GetSafeHwnd())->viewport(); }
  QPoint OnViewport(Qel::CPoint p) { return Viewport()->mapFrom(view.GetSafeHwnd(), QPoint(p.x, p.y)); }
  void MouseClick(Qel::CPoint p, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, modifiers, OnViewport(p));
  }
  void MouseEvent(QEvent::Type type, Qel::CPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, OnViewport(p), Viewport()->mapToGlobal(OnViewport(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &e);
  }
  void MouseMove(Qel::CPoint p, Qt::MouseButtons buttons) { MouseEvent(QEvent::MouseMove, p, Qt::NoButton, buttons); }
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(view.GetSafeHwnd(), Qt::Key(key), modifiers);
  }
  Qel::CPoint ButtonPoint(int row) {
    TRowHitInfo hit = view.HitTestPoint(LabelPoint(row));
    const Qel::CRect b = view.GetExpandButtonRect(hit);
    return Qel::CPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  std::vector<QString> SelectedNames() {
    Qel::CArray<CTreeItem*> items;
    view.GetSelectedItems(items, false);
    std::vector<QString> names;
    for (CTreeItem* item : items) names.push_back(item->GetText().Q());
    return names;
  }
  void GiveFocus() {
    QApplication::setActiveWindow(frame.GetSafeHwnd());
    view.SetFocus();
  }
  // Presses on a row's label and moves the mouse away with the button down: the list begins dragging the
  // selection, and the drag runs through the window library's drag driver.
  void DragFromLabel(int row) {
    const Qel::CPoint p = LabelPoint(row);
    MouseEvent(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    MouseMove(Qel::CPoint(p.x + 30, p.y), Qt::LeftButton);
    MouseEvent(QEvent::MouseButtonRelease, Qel::CPoint(p.x + 30, p.y), Qt::LeftButton, Qt::NoButton);
  }
  CLog log;
  CCountingSelectorWindow frame;
  CReportingView view;
};

}  // namespace

TEST_F(TreeViewTest, ExpandAndCollapseKeepDepthFirstRowsAndCounts) {
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  view.ExpandItem(Row(1));
  view.ExpandItem(Row(2));  // root.1.0
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.1.0", "root.1.0.0", "root.1.1", "root.2"}));
  CTreeItem* one = Row(1);
  EXPECT_EQ(one->GetVisibleDescendantCount(), 3);
  EXPECT_EQ(view.GetRootItem()->GetVisibleDescendantCount(), 6);
  view.CollapseItem(one);
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  EXPECT_EQ(one->GetVisibleDescendantCount(), 0);
  EXPECT_EQ(view.GetRootItem()->GetVisibleDescendantCount(), 3);
  view.CollapseItem(one);  // already collapsed: nothing
  EXPECT_EQ(view.GetItemCount(), 3);
}

TEST_F(TreeViewTest, SelectionStaysAmongSiblingsAndReportsOncePerGesture) {
  view.ExpandItem(Row(0));  // root.0.0, root.0.1 under root.0
  Click(1);                 // root.0.0
  const int before = frame.reports;
  Click(2, MK_CONTROL);  // its sibling joins
  Click(3, MK_CONTROL);  // root.1 has another parent: refused after the fact
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->GetText().Q(), "root.0.0");
  EXPECT_EQ(items[1]->GetText().Q(), "root.0.1");
  EXPECT_EQ(frame.locks, 3);
  EXPECT_EQ(frame.reports - before, 1);  // one report for the accepted Ctrl-click, none for the refused one
  view.DefWindowProc(WM_KEYDOWN, VK_DOWN, 0);
  view.GetSelectedItems(items, false);
  ASSERT_EQ(items.size(), 1u);
}

TEST_F(TreeViewTest, RenameCommitsThroughTheItemAndARefusedNameKeepsTheEdit) {
  QvTest::CScriptedMessages messages;
  view.BeginRename(Row(1));
  auto* edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QString("root.1"));
  edit->setText("bad");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(view.GetEditControl(), edit);
  edit->setText("renamed");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(view.GetEditControl(), nullptr);
  EXPECT_EQ(log.renames, (std::vector<QString>{"renamed"}));
  EXPECT_EQ(Row(1)->GetText().Q(), "renamed");
  view.BeginRename(Row(2));
  QTest::keyClick(qobject_cast<QLineEdit*>(view.GetEditControl()), Qt::Key_Escape);
  EXPECT_EQ(log.renames.size(), 1u);
}

TEST_F(TreeViewTest, DropHighlightsTheTargetAndTakesCtrlAtDropTime) {
  view.ExpandItem(Row(0));
  view.ExpandItem(Row(1));  // root.0, root.0.0, root.0.0.0, root.0.1, root.1, root.2
  COleDataObject data;
  CTreeItemsDropTarget* target = view.GetDropTarget();
  EXPECT_EQ(target->DragOver(&data, MK_LBUTTON, LabelPoint(3)), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(view.GetDropTargetRow(), 3);
  EXPECT_EQ(view.GetDropMode(), 3);
  EXPECT_EQ(view.GetInsertMarkRow(), 3);
  Qel::CPoint from, to;
  ASSERT_TRUE(view.GetInsertMarkLine(from, to));
  EXPECT_LT(from.x, to.x);
  target->DragOver(&data, MK_LBUTTON, LabelPoint(2));  // a leaf: before it
  EXPECT_EQ(view.GetDropMode(), 1);
  EXPECT_EQ(target->Drop(&data, MK_CONTROL, LabelPoint(2)), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(view.GetDropMode(), 0);
  target->DragOver(&data, MK_LBUTTON, LabelPoint(3));
  EXPECT_EQ(target->Drop(&data, 0, LabelPoint(3)), DWORD(DROPEFFECT_MOVE));
  ASSERT_EQ(log.drops.size(), 2u);
  EXPECT_EQ(log.drops[0], std::make_pair(QString("root.0.0.0"), DWORD(DROPEFFECT_COPY)));
  EXPECT_EQ(log.drops[1], std::make_pair(QString("root.0.1"), DWORD(DROPEFFECT_MOVE)));
}

namespace {

LPARAM At(Qel::CPoint p) { return MAKELPARAM(unsigned(p.x), unsigned(p.y)); }

struct CKeysHeld {
  explicit CKeysHeld(std::vector<int> keys)
      : previous(
            SetKeyStateProvider([keys](int vk) { return std::find(keys.begin(), keys.end(), vk) != keys.end(); })) {}
  ~CKeysHeld() { SetKeyStateProvider(previous); }
  TKeyStateProvider previous;
};

}  // namespace

TEST_F(TreeViewTest, ABandOverEmptySpaceSelectsTheRowsItMeetsAndEndsOnRelease) {
  const Qel::CPoint start(150, 350);  // below the three rows
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(start));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(150, 340)));
  ASSERT_TRUE(view.HasSelectionBand());
  EXPECT_TRUE(view.GetStyle() & LVS_NOSCROLL);
  EXPECT_EQ(frame.depth, 1);  // selection reports held back while the band lasts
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
  EXPECT_EQ(CWindow::GetCapture(), nullptr);
}

TEST_F(TreeViewTest, WheelScrollDuringABandExtendsItToTheRowsNowUnderThePointer) {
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

  Qel::CPoint screen = pointer;
  view.ClientToScreen(&screen);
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
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(below));
    EXPECT_EQ(view.GetTopIndex(), move);
  }
  Qel::CArray<CTreeItem*> items;
  view.GetSelectedItems(items, false);
  EXPECT_EQ(items.front(), Row(1));
  // Every row down to the pointer is in the band, the last visible one included.
  EXPECT_GE(view.FindItemRow(items.back()), view.GetTopIndex() + view.GetCountPerPage() - 1);
  EXPECT_EQ(int(items.size()), view.FindItemRow(items.back()));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(40, -20)));  // and above it, back up
  EXPECT_EQ(view.GetTopIndex(), 2);
  view.SendMessage(WM_LBUTTONUP, 0, At(below));
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, WithCtrlABandInvertsRowsOnEnteringAndAgainOnLeaving) {
  Click(0);
  CKeysHeld ctrl({VK_CONTROL});
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(Qel::CPoint(150, 350)));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(Qel::CPoint(150, 340)));
  ASSERT_TRUE(view.HasSelectionBand());
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(LabelPoint(0)));
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 0; r < view.GetItemCount(); ++r)
      if (view.GetItemState(r, LVIS_SELECTED)) rows.push_back(r);
    return rows;
  };
  EXPECT_EQ(selected(), (std::vector<int>{1, 2}));  // row 0 was selected and is inverted
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(LabelPoint(2)));
  EXPECT_EQ(selected(), (std::vector<int>{0, 2}));  // rows 0 and 1 left: inverted back
  view.DefWindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
  MSG escape;
  escape.hwnd = view.GetSafeHwnd();
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  EXPECT_TRUE(view.PreTranslateMessage(&escape));
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, ASingleSelectionListStartsNoBand) {
  view.ModifyStyle(0, LVS_SINGLESEL);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Qel::CPoint(150, 350)));
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Qel::CPoint(150, 300)));
  EXPECT_FALSE(view.HasSelectionBand());
  view.SendMessage(WM_LBUTTONUP, 0, At(Qel::CPoint(150, 300)));
}

TEST_F(TreeViewTest, DeleteKeyAsksFirstAndDeletesOnlyAfterYes) {
  QvTest::CScriptedMessages messages;
  Click(0);
  Click(1, MK_CONTROL);
  messages.Handler().PushAnswer(Qel::IDNO);
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"));
  EXPECT_TRUE(log.deletes.empty());
  messages.Handler().PushAnswer(Qel::IDYES);
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(log.deletes, (std::vector<QString>{"root.0", "root.1"}));
  // root.2 refuses deletion: nothing is asked and nothing deleted.
  Click(2);
  view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(log.deletes.size(), 2u);
}

TEST_F(TreeViewTest, DraggingSelectedLabelsOffersTheirDataWithCopyMoveAndLink) {
  DROPEFFECT allowed = 0;
  QStringList formats;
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
  SetDragDriver(previous);
  EXPECT_EQ(allowed, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
  EXPECT_TRUE(formats.contains(GetClipboardFormatMimeType(RegisterClipboardFormat("Test Items"))));
  EXPECT_FALSE(view.HasSelectionBand());
}

TEST_F(TreeViewTest, AClippedLabelShowsTheTipWindowAndAFittingOneDoesNot) {
  view.MoveWindow(Qel::CRect(0, 0, 120, 400));
  static_cast<CNode*>(Row(0))->SetName(QString(40, QChar('w')));
  view.RedrawItem(Row(0), false);
  frame.GetSafeHwnd()->activateWindow();
  QApplication::setActiveWindow(frame.GetSafeHwnd());
  view.SetFocus();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(1)));
  EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
  ASSERT_TRUE(view.GetTipWindow()->IsWindowVisible());
  EXPECT_EQ(view.GetTipWindow()->GetText().Q(), QString(40, QChar('w')));
  EXPECT_EQ(view.GetTipWindow()->GetKey(), 0);
  EXPECT_TRUE(view.GetTipWindow()->IsSelectedLook());  // row 0 is selected when the root is set
  {
    CKeysHeld shift({VK_SHIFT});
    view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
    EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  }
  view.SuspendLabelTip();
  view.UpdateLabelTip(true);  // what a notification or a scroll asks for
  EXPECT_FALSE(view.GetTipWindow()->IsWindowVisible());
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(0)));
  EXPECT_TRUE(view.GetTipWindow()->IsWindowVisible());
}

// A tip that goes while a message is handled (a view replaced by a command) leaves its window to the next turn of the
// event loop: the application turning active or not in between, as it does when a window that starts without a window
// manager takes the keyboard, reaches nothing of the tip. It reached the tip's freed object, and the program crashed
// as it opened its start batch.
TEST_F(TreeViewTest, TheApplicationsStateChangingAfterATipWentReachesNothingOfIt) {
  auto tip = std::make_unique<CTreeTipWnd>(frame.GetSafeHwnd());
  QPointer<QWidget> window = tip->GetSafeHwnd();
  {
    ++Wex::Internal::DispatchDepth();
    const auto handled = qScopeGuard([] { --Wex::Internal::DispatchDepth(); });
    tip.reset();
  }
  ASSERT_TRUE(window) << "the window is deleted later, which is what this test needs";
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A tip over a clipped label keeps the look of its row when the selection changes by key or command, as Ctrl+A
// does while the pointer rests on the label.
TEST_F(TreeViewTest, TheTipOverALabelTakesTheLookOfItsRowWhenTheSelectionChangesByKeyOrCommand) {
  view.MoveWindow(Qel::CRect(0, 0, 120, 400));
  static_cast<CNode*>(Row(1))->SetName(QString(40, QChar('w')));
  view.RedrawItem(Row(1), false);
  frame.GetSafeHwnd()->activateWindow();
  QApplication::setActiveWindow(frame.GetSafeHwnd());
  view.SetFocus();
  Click(0);
  view.SendMessage(WM_MOUSEMOVE, 0, At(LabelPoint(1)));
  ASSERT_TRUE(view.GetTipWindow()->IsWindowVisible());
  ASSERT_EQ(view.GetTipWindow()->GetKey(), 1);
  EXPECT_FALSE(view.GetTipWindow()->IsSelectedLook());
  SelectAllListItems(&view);
  EXPECT_TRUE(view.GetTipWindow()->IsSelectedLook()) << "every row is selected, the one under the tip too";
  view.SetItemState(1, 0, LVIS_SELECTED);
  EXPECT_FALSE(view.GetTipWindow()->IsSelectedLook());
  view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(view.GetTipWindow()->IsSelectedLook());
}

namespace {

Qt::DropActions ToActions(DROPEFFECT effects) {
  Qt::DropActions actions;
  if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

// Plays a drag over a widget the way the platform delivers it: enter at the first point, a move to every
// point, then (after beforeDrop) a drop at the last one. Answers the effect of the drop.
DROPEFFECT PlayDrag(QWidget* target, const QMimeData* data, DROPEFFECT allowed, const std::vector<QPoint>& points,
                    const std::function<void()>& beforeDrop) {
  const Qt::DropActions actions = ToActions(allowed);
  QDragEnterEvent enter(points.front(), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  for (const QPoint& p : points) {
    QDragMoveEvent move(p, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  if (beforeDrop) beforeDrop();
  QDropEvent drop(points.back(), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  if (!drop.isAccepted()) return DROPEFFECT_NONE;
  switch (drop.dropAction()) {
  case Qt::MoveAction:
    return DROPEFFECT_MOVE;
  case Qt::CopyAction:
    return DROPEFFECT_COPY;
  case Qt::LinkAction:
    return DROPEFFECT_LINK;
  default:
    return DROPEFFECT_NONE;
  }
}

struct CDriverScope {
  explicit CDriverScope(TDragDriver driver) : previous(SetDragDriver(std::move(driver))) {}
  ~CDriverScope() { SetDragDriver(previous); }
  TDragDriver previous;
};

TItemImage Image(int index) {
  TItemImage image;
  image.bitmap = "IDB_PM_DOCUMENT_PROPERTIES";
  image.mask = "IDB_PM_DOCUMENT_PROPERTIES_MASK";
  image.index = index;
  return image;
}

}  // namespace

TEST_F(TreeViewTest, RowsDrawTheirImageColoursAndADeletedItemsText) {
  // root.0 with an image; root.1 in its own colours (the high byte is not part of a colour); root.2 deleted.
  static_cast<CNode*>(Row(0))->SetImage(Image(1));
  static_cast<CNode*>(Row(1))->SetColors(0xFF0000FF, RGB(0, 128, 0));
  static_cast<CNode*>(Row(2))->SetImage(Image(1));
  static_cast<CNode*>(Row(2))->SetDeleted();
  GiveFocus();
  ASSERT_TRUE(view.GetSafeHwnd()->hasFocus());
  MouseClick(LabelPoint(1));
  const QColor window = ToQColor(GetSysColor(COLOR_WINDOW));
  auto count = [](const QImage& shot, const Qel::CRect& r, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += test(QColor(shot.pixel(x, y))) ? 1 : 0;
    return n;
  };
  auto imageCell = [&](int row) {
    const Qel::CRect cell = view.GetCellRect(row);
    const int left = cell.left + Row(row)->GetLevel() * CMultiSelTreeView::kIndent,
              top = (cell.top + cell.bottom - 15) / 2;
    return Qel::CRect(left, top, left + 16, top + 15);
  };
  auto label = [&](int row) {
    Qel::CRect r;
    view.GetLabelRect(r, view.HitTestPoint(LabelPoint(row)));
    return r;
  };
  QImage shot = view.GetSafeHwnd()->grab().toImage();
  EXPECT_GT(count(shot, imageCell(0), [&](QColor c) { return c != window; }), 10);
  // The deleted item: no image, no expand button, and its label says it is deleted.
  EXPECT_EQ(count(shot, imageCell(2), [&](QColor c) { return c != window; }), 0);
  const Qel::CPoint button = ButtonPoint(2);
  const Qel::CRect around(button.x - 5, button.y - 5, button.x + 6, button.y + 6);
  EXPECT_EQ(count(shot, around, [&](QColor c) { return c != window; }), 0);
  const Qel::CPoint shownButton = ButtonPoint(0);
  EXPECT_EQ(QColor(shot.pixel(shownButton.x - 4, shownButton.y)), ToQColor(GetSysColor(COLOR_GRAYTEXT)));
  const QString deleted = Qel::GetMessageText("MSG_SH_TREEITEM_DELETED").Q();
  EXPECT_EQ(label(2).Width(), QFontMetrics(view.GetSafeHwnd()->font()).horizontalAdvance(deleted) + 8);
  EXPECT_GT(count(shot, label(2), [&](QColor c) { return c != window; }), 10);

  // Selected with the focus: the highlight behind the item's own selected-text colour.
  const Qel::CRect selected = label(1);
  EXPECT_EQ(QColor(shot.pixel(selected.right - 2, selected.top + 2)), ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_GT(count(shot, selected, [](QColor c) { return c == QColor(0, 128, 0); }), 0);
  EXPECT_EQ(count(shot, selected, [](QColor c) { return c == QColor(255, 0, 0); }), 0);

  // Selected without the focus: the button face behind the item's normal text colour.
  frame.GetSafeHwnd()->setFocus();
  ASSERT_FALSE(view.GetSafeHwnd()->hasFocus());
  shot = view.GetSafeHwnd()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(selected.right - 2, selected.top + 2)), ToQColor(GetSysColor(COLOR_BTNFACE)));
  EXPECT_GT(count(shot, selected, [](QColor c) { return c == QColor(255, 0, 0); }), 0);
  // Unselected rows stand on the window colour.
  const Qel::CRect plain = label(0);
  EXPECT_EQ(QColor(shot.pixel(plain.right - 2, plain.top + 2)), window);
}

TEST_F(TreeViewTest, LeftRightAndTheKeypadsPlusAndMinusExpandCollapseAndMove) {
  // root.0 is selected and focused when the root is set.
  Key(Qt::Key_Right);  // collapsed: expanded
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.0.0", "root.0.1", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0"});
  Key(Qt::Key_Right);  // expanded: on to its first child
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0.0"});
  Key(Qt::Key_Right);
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.0.0", "root.0.0.0", "root.0.1", "root.1", "root.2"}));
  Key(Qt::Key_Left);  // expanded: collapsed
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.0.0", "root.0.1", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0.0"});
  Key(Qt::Key_Left);  // collapsed: its parent is collapsed and selected
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0"});
  Key(Qt::Key_Left);  // a collapsed first-level item: nothing
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0"});
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.0.0", "root.0.1", "root.1", "root.2"}));
  Key(Qt::Key_Plus, Qt::KeypadModifier);  // already expanded: stays
  EXPECT_EQ(view.GetItemCount(), 5);
  Key(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0"});
}

TEST_F(TreeViewTest, ShiftClicksAndShiftArrowsSelectRangesAmongSiblingsOnly) {
  view.ExpandItem(Row(0));  // root.0, root.0.0, root.0.1, root.1, root.2
  MouseClick(LabelPoint(3));
  MouseClick(LabelPoint(0), Qt::ShiftModifier);  // root.0's children lie between, under another parent
  EXPECT_EQ(SelectedNames(), (std::vector<QString>{"root.0", "root.1"}));
  MouseClick(LabelPoint(4), Qt::ShiftModifier);  // from the anchor, root.1, the other way
  EXPECT_EQ(SelectedNames(), (std::vector<QString>{"root.1", "root.2"}));
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.1"});
  Key(Qt::Key_Up, Qt::ShiftModifier);
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.1"});
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<QString>{"root.0", "root.1"}));
  EXPECT_EQ(view.GetNextItem(-1, LVNI_FOCUSED), 0);
  MouseClick(LabelPoint(4));  // without Shift: only the row clicked
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.2"});
}

TEST_F(TreeViewTest, CollapsingTheParentOfASelectedChildSelectsTheParent) {
  MouseClick(ButtonPoint(0));
  ASSERT_EQ(Rows(), (std::vector<QString>{"root.0", "root.0.0", "root.0.1", "root.1", "root.2"}));
  MouseClick(LabelPoint(2));
  ASSERT_EQ(SelectedNames(), std::vector<QString>{"root.0.1"});
  MouseClick(ButtonPoint(0));
  EXPECT_EQ(Rows(), (std::vector<QString>{"root.0", "root.1", "root.2"}));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.0"});
  EXPECT_EQ(view.GetNextItem(-1, LVNI_FOCUSED), 0);
}

TEST_F(TreeViewTest, AfterWideningTheViewAClickRightOfTheLabelsStillHitsItsRow) {
  frame.MoveWindow(Qel::CRect(0, 0, 500, 400));
  view.MoveWindow(Qel::CRect(0, 0, 500, 400));
  RunIdleUpdate();
  EXPECT_EQ(view.GetColumnWidth(0), view.GetListClientRect().Width());
  MouseClick(Qel::CPoint(450, LabelPoint(2).y));
  EXPECT_EQ(SelectedNames(), std::vector<QString>{"root.2"});
  // Narrowed again, the column keeps the client's width, never less.
  view.MoveWindow(Qel::CRect(0, 0, 250, 400));
  RunIdleUpdate();
  EXPECT_EQ(view.GetColumnWidth(0), view.GetListClientRect().Width());
}

TEST_F(TreeViewTest, ScrollCodesIncludingTheWheelAndTheThumb) {
  view.SetRootItem(std::make_unique<CNode>("root", 60, &log), false);
  ASSERT_EQ(view.GetTopIndex(), 0);
  EXPECT_TRUE(view.OnScroll(-1, 522, 2));  // the wheel: two lines down
  const int twoLines = view.GetTopIndex();
  EXPECT_GT(twoLines, 0);
  EXPECT_TRUE(view.OnScroll(-1, 522, -1));  // a page up
  EXPECT_EQ(view.GetTopIndex(), 0);
  EXPECT_TRUE(view.OnScroll(-1, 522, 4));
  EXPECT_TRUE(view.OnScroll(-1, 522, -2));
  EXPECT_EQ(view.GetTopIndex(), twoLines);
  // The thumb codes go where the thumb was dragged to.
  QScrollBar* bar = static_cast<QAbstractScrollArea*>(view.GetSafeHwnd())->verticalScrollBar();
  bar->setTracking(false);
  bar->setSliderPosition(17);
  ASSERT_EQ(view.GetTopIndex(), twoLines);
  EXPECT_TRUE(view.OnScroll(-1, SB_THUMBTRACK, 0));
  EXPECT_EQ(view.GetTopIndex(), 17);
  EXPECT_FALSE(view.OnScroll(-1, SB_ENDSCROLL, 0));
  EXPECT_EQ(view.GetTopIndex(), 17);
}

TEST_F(TreeViewTest, HeaderGesturesEndAnOpenRename) {
  view.ModifyStyle(LVS_NOCOLUMNHEADER, 0);  // as a view that shows its header, taken at the next layout
  view.MoveWindow(Qel::CRect(0, 0, 300, 380));
  QHeaderView* header = view.GetHeaderCtrl();
  ASSERT_TRUE(header->isVisible());
  const int divider = view.GetColumnWidth(0) - 1;
  const QPoint mid(40, header->height() / 2);
  auto press = [&](QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(header->viewport(), b, {}, p); };
  auto release = [&](QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(header->viewport(), b, {}, p);
  };
  auto moveTo = [&](QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, header->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> gestures = {
      {"divider press",
       [&] {
         press(QPoint(divider, mid.y()));
         release(QPoint(divider, mid.y()));
       }},
      {"divider drag",
       [&] {
         press(QPoint(divider, mid.y()));
         moveTo(QPoint(divider - 30, mid.y()));
         release(QPoint(divider - 30, mid.y()));
       }},
      {"divider double click",
       [&] {
         QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(view.GetColumnWidth(0) - 1, mid.y()));
       }},
      {"column click",
       [&] {
         press(mid);
         release(mid);
       }},
      {"column drag",
       [&] {
         press(mid);
         moveTo(QPoint(mid.x() + 40, mid.y()));
         release(QPoint(mid.x() + 40, mid.y()));
       }},
      {"right click",
       [&] {
         press(mid, Qt::RightButton);
         release(mid, Qt::RightButton);
       }},
  };
  for (const auto& [name, gesture] : gestures) {
    view.BeginRename(Row(1));
    ASSERT_NE(view.GetEditControl(), nullptr) << name;
    qobject_cast<QLineEdit*>(view.GetEditControl())->setText("changed");
    gesture();
    EXPECT_EQ(view.GetEditControl(), nullptr) << name;
  }
  EXPECT_TRUE(log.renames.empty());
}

TEST_F(TreeViewTest, ADropNearTheBottomEdgeLandsOnTheRowItHighlighted) {
  view.SetRootItem(std::make_unique<CNode>("root", 60, &log), false);
  const Qel::CRect client = view.GetListClientRect();
  const Qel::CPoint nearBottom(LabelPoint(0).x, client.bottom - 3);
  QString highlighted;
  const CDriverScope driver([&](QMimeData* data, DROPEFFECT allowed, HWND) {
    return PlayDrag(Viewport(), data, allowed, {OnViewport(LabelPoint(3)), OnViewport(nearBottom)}, [&] {
      if (CTreeItem* item = view.GetRowItem(view.GetDropTargetRow())) highlighted = item->GetText().Q();
    });
  });
  DragFromLabel(1);
  ASSERT_FALSE(highlighted.isEmpty());
  ASSERT_EQ(log.drops.size(), 1u);
  EXPECT_EQ(log.drops[0].first, highlighted);
  EXPECT_EQ(view.GetDropMode(), 0);
  EXPECT_EQ(view.acceptQuestions, 1);
}

// The new rows' vertical scroll bar narrows the rows' area: the tree column follows at once, and no horizontal
// scroll bar comes for a moment over the bottom row. Qt shows and hides scroll bars on a queued call, so the
// posted events are run (never the timers, nor the idle pass, that would refit the column later).
TEST_F(TreeViewTest, AScrollBarThatComesOrGoesWithRowsLeavesTheColumnAsWideAsTheRows) {
  auto* area = static_cast<QAbstractScrollArea*>(view.GetSafeHwnd());
  auto runPosted = [] {
    // A pass runs what was posted before it; a shown scroll bar posts the next layout.
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents();
  };
  runPosted();
  const int height = Viewport()->height();
  for (const int rows : {60, 3, 60}) {
    SCOPED_TRACE(rows);
    view.SetRootItem(std::make_unique<CNode>("root", rows, &log), false);
    runPosted();
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), rows == 60);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Viewport()->height(), height);
    EXPECT_EQ(view.GetColumnWidth(0), view.GetListClientRect().Width());
  }
}

TEST_F(TreeViewTest, ADragRestingNearTheBottomEdgeScrollsAndTheHighlightFollows) {
  view.SetRootItem(std::make_unique<CNode>("root", 60, &log), false);
  const Qel::CRect client = view.GetListClientRect();
  const Qel::CPoint nearBottom(LabelPoint(0).x, client.bottom - 3);
  auto* area = static_cast<QAbstractScrollArea*>(view.GetSafeHwnd());
  QScrollBar* bar = area->verticalScrollBar();
  // What the view showed at the rest, named in every failure: the timer's tick runs in whatever order the loop
  // takes it, with the layout the new rows brought.
  auto state = [&] {
    return QStringLiteral(
               "top row %1, row under the mouse %2, highlighted row %3 (mode %4), rows' area %5 x %6, "
               "scroll bars %7/%8, column %9")
        .arg(view.GetTopIndex())
        .arg(view.HitTest(nearBottom, nullptr))
        .arg(view.GetDropTargetRow())
        .arg(view.GetDropMode())
        .arg(Viewport()->width())
        .arg(Viewport()->height())
        .arg(area->horizontalScrollBar()->isVisible() ? "horizontal" : "-")
        .arg(bar->isVisible() ? "vertical" : "-")
        .arg(view.GetColumnWidth(0))
        .toStdString();
  };
  bool scrolled = false;
  int highlightedRow = -1, rowUnderMouse = -2;
  QString highlighted;
  std::string atRest;
  const CDriverScope driver([&](QMimeData* data, DROPEFFECT allowed, HWND) {
    return PlayDrag(Viewport(), data, allowed, {OnViewport(LabelPoint(3)), OnViewport(nearBottom)}, [&] {
      QSignalSpy scroll(bar, &QScrollBar::valueChanged);
      scrolled = scroll.wait(5000);  // the mouse rests: the drop target's timer scrolls
      highlightedRow = view.GetDropTargetRow();
      rowUnderMouse = view.HitTest(nearBottom, nullptr);
      if (CTreeItem* item = view.GetRowItem(highlightedRow)) highlighted = item->GetText().Q();
      atRest = state();
    });
  });
  DragFromLabel(1);
  SCOPED_TRACE("at the rest: " + atRest);
  SCOPED_TRACE("after the drop: " + state());
  EXPECT_TRUE(scrolled);
  EXPECT_GT(view.GetTopIndex(), 0);
  EXPECT_NE(rowUnderMouse, -1);
  EXPECT_EQ(highlightedRow, rowUnderMouse);
  ASSERT_EQ(log.drops.size(), 1u);
  EXPECT_EQ(log.drops[0].first, highlighted);
  EXPECT_FALSE(view.GetDropTarget()->IsDragScrolling());
}

TEST_F(TreeViewTest, TheViewIsAskedOncePerDragWhetherItTakesTheDataAndEveryMoveIsOffered) {
  view.refuseDrops = true;
  DROPEFFECT effect = DROPEFFECT_MOVE;
  std::vector<QPoint> points = {OnViewport(LabelPoint(0)), OnViewport(LabelPoint(2)), OnViewport(LabelPoint(1))};
  const CDriverScope driver([&](QMimeData* data, DROPEFFECT allowed, HWND) {
    effect = PlayDrag(Viewport(), data, allowed, points, {});
    return effect;
  });
  DragFromLabel(1);
  EXPECT_EQ(view.acceptQuestions, 1);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_TRUE(log.drops.empty());
  // A new drag asks again. It enters over root.2, which takes nothing, and goes on to root.0, which does.
  view.refuseDrops = false;
  points = {OnViewport(LabelPoint(2)), OnViewport(LabelPoint(0))};
  DragFromLabel(1);
  EXPECT_EQ(view.acceptQuestions, 2);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
  ASSERT_EQ(log.drops.size(), 1u);
  EXPECT_EQ(log.drops[0].first, QString("root.0"));
}

}  // namespace QV_FILE_NS
