// Standard controls: their operations and the notifications their parent sees.

#include "WexTestSupport.h"

#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Stands in for a dialog: it records what its controls report and can refuse a tree selection or a
// spin step.
class CParent : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<std::pair<UINT, UINT>> commands;  // (id, code)
  std::vector<UINT> notifications;
  bool refuseSelection = false;
  bool refuseSpin = false;
  std::function<void()> onCommand;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    // A control passes its handle in lParam, while a menu or accelerator command passes zero and
    // is left out. The id sits in the low word and the code in the high word.
    if (lParam) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    // Runs while the control is still reporting, which lets a test destroy the control at that
    // very moment.
    if (onCommand) onCommand();
    return CWindow::OnCommand(wParam, lParam);
  }
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Recorded before the refusals below, so a refused change still leaves its notification in the
    // list.
    notifications.push_back(header->code);
    // A result of 1 together with the return value true refuses the change. Other codes go on to
    // the base class.
    if (header->code == TVN_SELCHANGING && refuseSelection) {
      *result = 1;
      return true;
    }
    if (header->code == UDN_DELTAPOS && refuseSpin) {
      *result = 1;
      return true;
    }
    return CWindow::OnNotify(wParam, lParam, result);
  }
};
// The map is empty because the recording is done in the overridden OnCommand and OnNotify.
WEX_MESSAGE_MAP(CParent, CWindow, {})

struct CControlsFixture : testing::Test {
  // Made anew for each test. Controls that are locals of a test body are destroyed before TearDown
  // destroys this parent.
  CParent parent;
  void SetUp() override { parent.Create(nullptr, Qel::CRect(0, 0, 400, 300)); }
  void TearDown() override { parent.DestroyWindow(); }
};

TEST_F(CControlsFixture, ComboBoxItemsDataAndOnlyUserChoicesNotify) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(parent, Qel::CRect(0, 0, 120, 24), {}, CBS_DROPDOWNLIST | WS_VISIBLE, 0, 700));
  // The low two bits hold the kind of combo box as a number, and CBS_DROPDOWNLIST is 3, so both
  // must be set.
  EXPECT_EQ(combo.GetStyle() & 0x3, DWORD(CBS_DROPDOWNLIST));
  EXPECT_EQ(combo.AddString("PDF"), 0);
  EXPECT_EQ(combo.AddString("TIFF"), 1);
  // Inserting at 0 shifts the others to BMP, PDF, TIFF, so the data set next at index 2 belongs to
  // TIFF.
  EXPECT_EQ(combo.InsertString(0, "BMP"), 0);
  combo.SetItemData(2, 42);
  EXPECT_EQ(combo.FindItemData(42), 2);
  // -1 starts the search at the first item, and case is ignored: "tiff" finds "TIFF" at 2.
  EXPECT_EQ(combo.FindStringExact(-1, "tiff"), 2);
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_TRUE(parent.commands.empty()) << "CB_SETCURSEL does not notify";
  auto* q = qobject_cast<QComboBox*>(combo.GetSafeHwnd());
  // Qt emits activated for a person's choice and not for a change made by code, so emitting it
  // here plays the person.
  q->activated(2);
  ASSERT_EQ(parent.commands.size(), 1u);
  EXPECT_EQ(parent.commands[0], std::make_pair(UINT(700), UINT(CBN_SELCHANGE)));
  EXPECT_EQ(combo.GetLBText(0), "BMP");
  // The result is the number of items left, not an index. TIFF moves from 2 to 1 and must take its
  // 42 along.
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_EQ(combo.GetItemData(1), 42);
}

TEST_F(CControlsFixture, OwnerDrawnComboBoxMeasuresAndDrawsItsItems) {
  // Draws plain red and asks for a height of 33, so both answers can be told from a default
  // item's.
  struct COwnerCombo : CComboBox {
    int drawn = 0;
    void DrawItem(DRAWITEMSTRUCT* item) override {
      ++drawn;
      item->hDC->FillSolidRect(item->rcItem, RGB(255, 0, 0));
    }
    void MeasureItem(MEASUREITEMSTRUCT* item) override { item->itemHeight = 33; }
  } combo;
  ASSERT_TRUE(combo.Create(parent, Qel::CRect(0, 0, 120, 24), {}, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 0, 701));
  combo.AddString("one");
  auto* q = qobject_cast<QComboBox*>(combo.GetSafeHwnd());
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 100, 20);
  const QModelIndex index = q->model()->index(0, 0);
  // The delegate is called directly, without opening the list: sizeHint must reach MeasureItem and
  // paint must reach DrawItem. The option is 20 high, so 33 can't come from it.
  EXPECT_EQ(q->itemDelegate()->sizeHint(option, index).height(), 33);
  QImage image(100, 20, QImage::Format_ARGB32);
  QPainter painter(&image);
  q->itemDelegate()->paint(&painter, option, index);
  painter.end();
  EXPECT_EQ(combo.drawn, 1);
  EXPECT_EQ(image.pixelColor(50, 10), QColor(255, 0, 0));
}

TEST_F(CControlsFixture, AComboBoxWidgetThatOutlivesItsObjectNoLongerAsksIt) {
  struct COwnerCombo : CComboBox {
    void MeasureItem(MEASUREITEMSTRUCT* item) override { item->itemHeight = 33; }
  };
  // On the heap, because the test deletes it in the middle of its own notification.
  auto* combo = new COwnerCombo;
  ASSERT_TRUE(combo->Create(parent, Qel::CRect(0, 0, 120, 24), {}, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 0, 703));
  combo->AddString("one");
  combo->AddString("two");
  // Turns null when the widget is deleted, which lets the test follow the widget's life apart from
  // the object's.
  QPointer<QComboBox> q = qobject_cast<QComboBox*>(combo->GetSafeHwnd());
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 100, 20);
  // Shows that the owner is asked while it lives. Without this the later check for a different
  // height would prove nothing.
  ASSERT_EQ(q->itemDelegate()->sizeHint(option, q->model()->index(0, 0)).height(), 33);
  // The object goes while its widget is reporting the choice: the widget is deleted only later.
  parent.onCommand = [&] {
    // Reached from the activated signal below through the parent's OnCommand, so the widget's code
    // is still on the call stack.
    delete combo;
    combo = nullptr;
  };
  q->activated(1);
  // The hook refers to locals of this test, while the parent lives on until TearDown.
  parent.onCommand = nullptr;
  EXPECT_FALSE(combo);
  ASSERT_TRUE(q) << "deleted once its own handling is over";
  EXPECT_NE(q->itemDelegate()->sizeHint(option, q->model()->index(0, 0)).height(), 33) << "the owner is gone";
  // Carries out the pending deletion at once. No event loop runs here that would do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(q);
}

TEST_F(CControlsFixture, ListBoxSelectionAndData) {
  CListBox list;
  ASSERT_TRUE(list.Create(parent, Qel::CRect(0, 0, 120, 100), {}, WS_VISIBLE, 0, 702));
  list.AddString("a");
  list.AddString("b");
  list.SetItemData(1, 7);
  EXPECT_EQ(list.GetCurSel(), -1);
  // Selecting through the wrapper is silent, while the row change made on the widget below counts
  // as a person's choice and notifies.
  list.SetCurSel(1);
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_TRUE(parent.commands.empty());
  qobject_cast<QListWidget*>(list.GetSafeHwnd())->setCurrentRow(0);
  ASSERT_FALSE(parent.commands.empty());
  EXPECT_EQ(parent.commands.back(), std::make_pair(UINT(702), UINT(LBN_SELCHANGE)));
  EXPECT_EQ(list.GetItemData(1), 7);
  EXPECT_EQ(list.GetText(0), "a");
}

TEST_F(CControlsFixture, TreeItemsStatesSortingHitTestAndRefusedSelection) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(parent, Qel::CRect(0, 0, 300, 200), {}, WS_VISIBLE | TVS_FULLROWSELECT, 0, 703));
  parent.GetSafeHwnd()->show();
  HTREEITEM root = tree.InsertItem("Project", 0, 0);
  // B goes in before A but gets the larger data, 2 against 1, so the sort by data has to swap
  // them.
  HTREEITEM b = tree.InsertItem("Batch B", 1, 1, root);
  HTREEITEM a = tree.InsertItem("Batch A", 1, 1, root);
  tree.SetItemData(b, 2);
  tree.SetItemData(a, 1);
  tree.SetItemState(root, TVIS_BOLD, TVIS_BOLD);
  EXPECT_EQ(tree.GetItemState(root, TVIS_BOLD), UINT(TVIS_BOLD));
  // The item has no children. The call just makes it show the expand mark, as for children that
  // are to be loaded later.
  tree.SetItemChildren(a, true);
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  // The callback gets the data of the two items, not their handles: 1 - 2 is negative, so A comes
  // first.
  tree.SortChildrenCB(
      root, [](std::intptr_t x, std::intptr_t y, std::intptr_t) { return int(x - y); }, 0);
  EXPECT_EQ(tree.GetChildItem(root), a);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_EQ(tree.GetParentItem(b), root);
  EXPECT_EQ(tree.GetCount(), 3);
  // The children of a collapsed item have no place on the screen, so the root is opened before a
  // rectangle is asked for.
  tree.Expand(root, TVE_EXPAND);
  Qel::CRect label;
  // With true the rectangle covers the label alone, so its centre must hit the label and not
  // another part of the row.
  ASSERT_TRUE(tree.GetItemRect(b, &label, true));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(label.CenterPoint(), &flags), b);
  EXPECT_EQ(flags, UINT(TVHT_ONITEMLABEL));
  EXPECT_TRUE(tree.SelectItem(a));
  // Switched on after A was selected, so that there is a selection to keep. The TVN_SELCHANGED
  // looked for below comes from that earlier change.
  parent.refuseSelection = true;
  tree.SelectItem(b);
  EXPECT_EQ(tree.GetSelectedItem(), a) << "TVN_SELCHANGING refused the change";
  EXPECT_NE(std::find(parent.notifications.begin(), parent.notifications.end(), TVN_SELCHANGED),
            parent.notifications.end());
}

TEST_F(CControlsFixture, ProgressSpinAndDateTime) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(parent, Qel::CRect(0, 0, 100, 16)));
  progress.SetRange32(0, 50);
  progress.SetStep(20);
  // StepIt returns the position before the step: 0, 20, 40. The third step reaches 60, which
  // passes the end at 50 and wraps to 10.
  EXPECT_EQ(progress.StepIt(), 0);
  EXPECT_EQ(progress.StepIt(), 20);
  EXPECT_EQ(progress.StepIt(), 40);
  EXPECT_EQ(progress.GetPos(), 10) << "stepping past the end starts over";
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(parent, Qel::CRect(0, 20, 60, 44), {}, 0, 0, 704));
  spin.SetRange32(0, 10);
  spin.SetPos(5);
  auto* q = qobject_cast<QSpinBox*>(spin.GetSafeHwnd());
  // Steps the widget as its arrow would, so the parent is asked first. The step from 5 to 6 is
  // allowed and the next one is refused.
  q->stepUp();
  EXPECT_EQ(spin.GetPos(), 6);
  parent.refuseSpin = true;
  q->stepUp();
  EXPECT_EQ(spin.GetPos(), 6) << "UDN_DELTAPOS refused the step";
  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(parent, Qel::CRect(0, 50, 150, 74), {}, 0, 0, 705));
  // Counted after creation, so that the comparison covers SetTime alone: setting the date by code
  // must not notify.
  const size_t before = parent.notifications.size();
  date.SetTime(QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
  EXPECT_EQ(parent.notifications.size(), before);
  EXPECT_EQ(date.GetTime().date(), QDate(2024, 2, 29));
}

TEST_F(CControlsFixture, EditSelectionAndMargins) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(parent, Qel::CRect(0, 0, 100, 24), "Batch 17", WS_VISIBLE, 0, 706));
  // The end is exclusive: 0 to 5 selects the five letters of "Batch" and leaves the space before
  // 17.
  edit.SetSel(0, 5);
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  // The form without arguments packs the start into the low word and the end into the high word.
  EXPECT_EQ(HIWORD(edit.GetSel()), 5);
  edit.ReplaceSel("Box");
  EXPECT_EQ(edit.GetWindowText(), "Box 17");
  // Replacing text by code does notify, unlike setting the selection of a combo box or list box.
  EXPECT_EQ(parent.commands.back(), std::make_pair(UINT(706), UINT(EN_CHANGE)));
  edit.SetReadOnly(true);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  CEdit multi;
  ASSERT_TRUE(multi.Create(parent, Qel::CRect(0, 30, 100, 90), "one\ntwo", ES_MULTILINE, 0, 707));
  EXPECT_EQ(multi.GetLineCount(), 2);
  EXPECT_TRUE(multi.GetStyle() & ES_MULTILINE);
}

// Records what its tip asks while painting, and draws a mark over the tip after it.
class CTipOwner : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<DWORD> stages;
  void OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    // The answer CDRF_NOTIFYPOSTPAINT to the first stage is what asks for a second call once the
    // tip has painted itself.
    stages.push_back(draw->dwDrawStage);
    *result = CDRF_NOTIFYPOSTPAINT;
    // Drawn in the later stage, because the tip's own painting would cover anything drawn before
    // it. The test looks at pixel (1, 1) of this corner.
    if (draw->dwDrawStage == CDDS_POSTPAINT) draw->hdc->FillSolidRect(Qel::CRect(0, 0, 4, 4), RGB(255, 0, 0));
  }
};
WEX_MESSAGE_MAP(CTipOwner, CWindow, {MapNotify(NM_CUSTOMDRAW, 0, &CTipOwner::OnCustomDraw)})

TEST(ToolTipTest, ATipShowsWhereThePointerRestsAndGoesWithItsTextOrThePointer) {
  CTipOwner owner;
  owner.Create(nullptr, Qel::CRect(100, 100, 500, 400));
  QWidget* window = owner.GetSafeHwnd();
  window->show();
  window->activateWindow();
  // Qt sends its hover event just to active windows by default, so without this wait the tip might
  // not come.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(owner));
  ASSERT_TRUE(tips.AddTool(owner, "Name of the box"));
  EXPECT_EQ(tips.GetText(owner), "Name of the box");
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  // Qt's own tip of the window never shows in its place.
  EXPECT_TRUE(window->toolTip().isEmpty());

  // The pointer comes to rest on the tool: after the hover delay the tip stands below it.
  QTest::mouseMove(window, QPoint(50, 60));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return tips.GetShownTool() == window; }, 5000));
  QWidget* tip = tips.GetSafeHwnd();
  const QPoint pointer = window->mapToGlobal(QPoint(50, 60));
  // Both positions are in screen coordinates, since the tip is a window of its own.
  EXPECT_GT(tip->y(), pointer.y());
  EXPECT_LE(std::abs(tip->x() - pointer.x()), 4);
  const int width = tip->width();
  // Showing comes before painting, so the two stages are awaited apart from the tip.
  ASSERT_TRUE(QvTest::WaitUntil([&] { return owner.stages.size() >= 2; }, 5000));
  EXPECT_EQ(owner.stages[0], DWORD(CDDS_PREPAINT));
  EXPECT_EQ(owner.stages[1], DWORD(CDDS_POSTPAINT));
  // The owner's drawing lies over the tip's own.
  EXPECT_EQ(tip->grab().toImage().pixelColor(1, 1), QColor(255, 0, 0));

  // A new text shows at once, in a tip as wide as it needs; an empty one hides the tip.
  tips.UpdateTipText("A much longer name of another box", owner);
  EXPECT_EQ(tips.GetShownTool(), window);
  EXPECT_GT(tip->width(), width);
  tips.UpdateTipText({}, owner);
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  EXPECT_FALSE(tip->isVisible());

  // A press, the pointer leaving and a deactivated tip hide it; a tool without text never shows one.
  tips.UpdateTipText("Name", owner);
  // Sends the event Qt would send after the hover delay, so the checks that follow need no
  // waiting.
  const auto rest = [&](const QPoint& at) {
    QHelpEvent help(QEvent::ToolTip, at, window->mapToGlobal(at));
    QCoreApplication::sendEvent(window, &help);
  };
  rest(QPoint(80, 80));
  EXPECT_EQ(tips.GetShownTool(), window);
  // Each way of hiding needs a tip that is shown, so the pointer comes to rest again before the
  // next one.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(80, 80));
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(80, 80));
  rest(QPoint(80, 80));
  EXPECT_EQ(tips.GetShownTool(), window);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window, &leave);
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  tips.Activate(false);
  rest(QPoint(80, 80));
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  // Active again before the tool is removed, so that the missing tip below is due to the removal
  // alone.
  tips.Activate(true);
  tips.DelTool(owner);
  rest(QPoint(80, 80));
  EXPECT_EQ(tips.GetShownTool(), nullptr);
  tips.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace

}  // namespace QV_FILE_NS
