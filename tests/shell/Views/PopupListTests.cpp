// The popup list: the chosen entry runs once, Escape and clicks outside run nothing but the default entry,
// and an empty list shows its one empty entry.

#include "Views/PopupList.h"

#include "QelMessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Opens popup lists over an owner with a button beside them and counts how often each entry's
// Execute runs. Tests that need input queue it with a zero timer, because RunModal blocks until
// the popup closes; the mouse and key events are then posted and handled in the popup's loop. The
// list works on plain pointers to entries that the tests own, so the entries are declared before
// the list and outlive it.
class CCountingItem : public CPopupListItem {
public:
  explicit CCountingItem(const char* text) : CPopupListItem(Qel::CUnicodeString(text)) {}
  void Execute() override { ++runs; }
  int runs = 0;
};

// The item array holds addresses of the entries and the click handler holds this, so a fixture has
// to stay where it was built and must not be copied or moved.
struct TListFixture {
  TListFixture() {
    owner.resize(400, 300);
    button = new QPushButton("Other", &owner);
    button->setGeometry(10, 250, 100, 30);
    owner.show();
    QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    for (CCountingItem& item : entries) items.Add(&item);
  }
  QTreeWidget* Tree(CPopupList& list) { return static_cast<QTreeWidget*>(list.GetTree().GetSafeHwnd()); }
  std::vector<int> Runs() const { return {entries[0].runs, entries[1].runs, entries[2].runs}; }

  QWidget owner;
  QPushButton* button = nullptr;
  int buttonClicks = 0;
  CCountingItem entries[3] = {CCountingItem("First"), CCountingItem("Second"), CCountingItem("Third")};
  Qel::CArray<CPopupListItem*> items;
};

// The event queue takes ownership of the posted event, hence the plain new. The position is in the
// target's own coordinates. Posting lets the popup react to one event before the next is
// delivered.
void PostMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QCoreApplication::postEvent(target, new QMouseEvent(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                                                      Qt::LeftButton, buttons, Qt::NoModifier));
}

void PostKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Item rectangles are in viewport coordinates, so mouse events at this point must go to the
// viewport and not to the tree itself.
QPoint RowCentre(QTreeWidget* tree, int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); }

}  // namespace

TEST(PopupList, TheChosenEntryRunsOnceByMouseAndByEnter) {
  enum TWay { ButtonUp, DoubleClick, Enter };
  struct TCase {
    TWay way;
    Wex::UINT style;
  };
  // Enter is tried with style 0: it runs the entry without either of the mouse styles.
  for (const TCase c : {TCase{ButtonUp, CPopupList::ExecuteOnButtonUp},
                        TCase{DoubleClick, CPopupList::ExecuteOnDoubleClick}, TCase{Enter, 0}}) {
    TListFixture f;
    CPopupList list(c.style);
    ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 220, 200), false, 1, f.items, 0));
    QTreeWidget* tree = f.Tree(list);
    QTimer::singleShot(0, [&] {
      QWidget* viewport = tree->viewport();
      const QPoint at = RowCentre(tree, 1);
      switch (c.way) {
      case ButtonUp:
        PostMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
        PostMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
        break;
      case DoubleClick:
        // A double click arrives as press, release, double click, release. The first release must
        // not run the entry under this style, and the whole sequence must run it once.
        PostMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
        PostMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
        PostMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        PostMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
        break;
      case Enter:
        // Create selected entry 0, so the current row is moved to 1 before Enter is pressed.
        tree->setCurrentItem(tree->topLevelItem(1));
        PostKey(tree, Qt::Key_Return);
        break;
      }
    });
    list.RunModal(true);
    // Handles events still queued when the popup closed, such as the key release after Enter, so
    // that a second run would show in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Runs(), (std::vector<int>{0, 1, 0})) << int(c.way);
    EXPECT_FALSE(list.IsWindow());
  }
}

TEST(PopupList, EscapeAndClicksOutsideRunOnlyTheDefaultEntryOnAClickOutside) {
  enum TWay { Escape, OutsideClick };
  struct TCase {
    TWay way;
    int selected;
    std::vector<int> runs;
    int buttonClicks;
  };
  // Escape runs nothing even with entry 2 selected. A click outside runs entry 2, or nothing when
  // -1 says there is no default, and the button gets its click in both cases.
  for (const TCase& c : {TCase{Escape, 2, {0, 0, 0}, 0}, TCase{Escape, -1, {0, 0, 0}, 0},
                         TCase{OutsideClick, 2, {0, 0, 1}, 1}, TCase{OutsideClick, -1, {0, 0, 0}, 1}}) {
    TListFixture f;
    CPopupList list(CPopupList::ExecuteOnButtonUp | CPopupList::ExecuteOnDoubleClick);
    ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 220, 200), false, 1, f.items, c.selected));
    EXPECT_EQ(list.GetDefaultItem(), c.selected == -1 ? nullptr : &f.entries[c.selected]);
    QTreeWidget* tree = f.Tree(list);
    QTimer::singleShot(0, [&] {
      if (c.way == Escape) {
        PostKey(tree, Qt::Key_Escape);
      } else {
        // The button starts at y 250, below the list that ends at 200.
        const QPoint at = f.button->rect().center();
        PostMouse(f.button, QEvent::MouseButtonPress, at, Qt::LeftButton);
        PostMouse(f.button, QEvent::MouseButtonRelease, at, Qt::NoButton);
      }
    });
    list.RunModal(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Runs(), c.runs) << int(c.way) << " " << c.selected;
    EXPECT_EQ(f.buttonClicks, c.buttonClicks) << int(c.way) << " " << c.selected;
    EXPECT_FALSE(list.IsWindow());
  }
}

TEST(PopupList, TheSelectedEntryIsShownAndTheDefaultIsBold) {
  TListFixture f;
  CPopupList list(0);
  // The trailing true asks for the bold default, and index 1 makes "Second" both the selected and
  // the default entry.
  ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 220, 200), false, 0, f.items, 1, nullptr, nullptr, true));
  Wex::CTreeCtrl& tree = list.GetTree();
  ASSERT_EQ(tree.GetCount(), 3);
  Wex::HTREEITEM selected = tree.GetSelectedItem();
  EXPECT_EQ(tree.GetItemText(selected), Qel::CUnicodeString("Second"));
  // The tree row carries the address of its list entry as item data.
  EXPECT_EQ(tree.GetItemData(selected), std::intptr_t(&f.entries[1]));
  EXPECT_NE(tree.GetItemState(selected, Wex::TVIS_BOLD), 0u);
  EXPECT_EQ(tree.GetItemState(tree.GetRootItem(), Wex::TVIS_BOLD), 0u);
}

TEST(PopupList, HoveringSelectsWithTheHoverStyleOnly) {
  for (const bool hover : {false, true}) {
    TListFixture f;
    const Wex::UINT style = hover ? Wex::UINT(CPopupList::SelectOnHover) : Wex::UINT(0);
    CPopupList list(style);
    ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 220, 200), false, 0, f.items, -1));
    QTreeWidget* tree = f.Tree(list);
    // A row lookup gives -1 or higher, so -2 would show that the inner timer did not run.
    int seen = -2;
    QTimer::singleShot(0, [&] {
      PostMouse(tree->viewport(), QEvent::MouseMove, RowCentre(tree, 2), Qt::NoButton);
      // The second timer lets the posted move be handled before the selection is read.
      QTimer::singleShot(0, [&] {
        seen = tree->indexOfTopLevelItem(list.GetTree().GetSelectedItem());
        list.ClosePopup();
      });
    });
    list.RunModal(true);
    // Without the hover style the move is ignored and the first row stays selected, even though -1
    // was passed as the selection.
    EXPECT_EQ(seen, hover ? 2 : 0) << hover;
    EXPECT_EQ(f.Runs(), (std::vector<int>{0, 0, 0}));
  }
}

TEST(PopupList, FittingShrinksThePopupToItsEntriesButNeverGrowsIt) {
  TListFixture f;
  CPopupList list(0);
  // The offered rectangle is 600 by 600, far more than three short entries need, and the true asks
  // for fitting.
  ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 620, 620), true, 1, f.items, -1));
  QTreeWidget* tree = f.Tree(list);
  const Qel::CRect window = list.GetWindowRect();
  EXPECT_LT(window.Height(), 600);
  EXPECT_LT(window.Width(), 600);
  // Shrinking must still leave room for the last row.
  EXPECT_GE(window.Height(), tree->visualItemRect(tree->topLevelItem(2)).bottom());
  EXPECT_GE(window.Width(), QFontMetrics(tree->font()).horizontalAdvance("Second"));
}

TEST(PopupList, AFrameKindOutsideTheKnownOnesIsAnInternalError) {
  TListFixture f;
  CPopupList list(0);
  // The 4 is the frame kind; the other tests pass 0 or 1.
  EXPECT_ANY_THROW(list.Create(&f.owner, Qel::CRect(0, 0, 100, 100), false, 4, f.items, -1));
}

TEST(PopupList, AnEmptyListShowsItsOneEmptyEntryThatDoesNothing) {
  TListFixture f;
  CEmptyListItem empty;
  EXPECT_EQ(empty.GetText(), Qel::GetMessageText("MSG_SH_EMPTY_POPUP_LIST_ITEM_TEXT"));
  EXPECT_FALSE(empty.GetText().IsEmpty());
  EXPECT_EQ(empty.GetImage(), -1);
  EXPECT_EQ(empty.GetSelectedImage(), -1);
  // The test puts the empty entry into the array itself, and the list treats it like any other.
  Qel::CArray<CPopupListItem*> items{&empty};
  CPopupList list(CPopupList::ExecuteOnButtonUp);
  ASSERT_TRUE(list.Create(&f.owner, Qel::CRect(20, 20, 220, 200), false, 1, items, -1));
  QTreeWidget* tree = f.Tree(list);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), empty.GetText().Q());
  QTimer::singleShot(0, [&] {
    PostMouse(tree->viewport(), QEvent::MouseButtonPress, RowCentre(tree, 0), Qt::LeftButton);
    // Under this style the release chooses the entry, which ends the modal run even though nothing
    // is executed.
    PostMouse(tree->viewport(), QEvent::MouseButtonRelease, RowCentre(tree, 0), Qt::NoButton);
  });
  list.RunModal(true);
  EXPECT_FALSE(list.IsWindow()) << "choosing the empty entry closes the list";
}

}  // namespace QV_FILE_NS
