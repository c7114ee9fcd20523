// The context menu of the multi-selection tree view: a right click opens the first submenu of the view's
// menu, and the chosen command reaches the top-level window.

#include "Views/MultiSelTreeView.h"
#include "WexMenu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

class CLeaf : public CTreeItem {
public:
  explicit CLeaf(QString name, int children = 0) : m_name(std::move(name)), m_children(children) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  bool HasChildren() override { return m_children > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i) AddChild(std::make_unique<CLeaf>(m_name + "." + QString::number(i)));
  }

private:
  QString m_name;
  int m_children;
};

class CMenuView : public CMultiSelTreeView {
public:
  std::vector<Res::CMenuItem> menuItems;
  int menuRequests = 0;
  std::unique_ptr<CMenu> GetContextMenu() override {
    ++menuRequests;
    auto menu = std::make_unique<CMenu>();
    menu->LoadItems(menuItems);
    return menu;
  }
};

class CCommandWindow : public CWindow {
public:
  std::vector<UINT> commands;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CWindow::OnCommand(wParam, lParam);
  }
};

Res::CMenuItem Command(int id, const char* text) {
  Res::CMenuItem item;
  item.command = id;
  item.text = text;
  return item;
}

Res::CMenuItem Popup(std::vector<Res::CMenuItem> items) {
  Res::CMenuItem item;
  item.kind = Res::CMenuItem::Popup;
  item.text = "Context";
  item.items = std::move(items);
  return item;
}

class TreeViewMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    view.Create(frame, Qel::CRect(0, 0, 300, 400), {}, WS_CHILD | WS_VISIBLE);
    frame.GetSafeHwnd()->show();
    view.SetRootItem(std::make_unique<CLeaf>("root", 3), false);
  }
  // A right click on the first row; choose answers the menu that opens (the chosen action, or null).
  void RightClickAndThen(std::function<QAction*(QMenu*)> choose) {
    const Qel::CRect cell = view.GetCellRect(0);
    const LPARAM at = MAKELPARAM(unsigned(cell.left + 30), unsigned((cell.top + cell.bottom) / 2));
    const TPopupMenuDriver previous = SetPopupMenuDriver([this, choose](QMenu* menu) {
      shown.clear();
      for (QAction* action : menu->actions()) shown.push_back(action->text());
      ++opened;
      return choose(menu);
    });
    view.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    view.SendMessage(WM_RBUTTONUP, 0, at);
    QCoreApplication::processEvents();
    SetPopupMenuDriver(previous);
  }
  static QAction* Choose(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  CCommandWindow frame;
  CMenuView view;
  std::vector<QString> shown;
  int opened = 0;
};

}  // namespace

TEST_F(TreeViewMenuTest, ARightClickTracksTheFirstSubmenuAndTheChosenCommandReachesTheTopLevelWindow) {
  view.menuItems = {Popup({Command(501, "Open"), Command(502, "Remove")}), Popup({Command(601, "Elsewhere")})};
  RightClickAndThen([](QMenu* menu) { return Choose(menu, "Remove"); });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(view.menuRequests, 1);
  EXPECT_EQ(shown, (std::vector<QString>{"Open", "Remove"}));
  EXPECT_EQ(frame.commands, std::vector<UINT>{502});
}

TEST_F(TreeViewMenuTest, AMenuClosedWithoutAChoiceSendsNothing) {
  view.menuItems = {Popup({Command(501, "Open")})};
  RightClickAndThen([](QMenu*) { return nullptr; });
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(frame.commands.empty());
}

TEST_F(TreeViewMenuTest, AnEmptyMenuOpensNothing) {
  view.menuItems = {};
  RightClickAndThen([](QMenu*) { return nullptr; });
  EXPECT_EQ(view.menuRequests, 1);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(frame.commands.empty());
}

// As a user's right click comes here: the menu opens with the press, and the popup takes the release. The view must not
// keep the mouse it held for a drag: the next click anywhere came to it and cleared its selection (a properties sheet
// opened from the menu lost its first click so).
TEST_F(TreeViewMenuTest, AMenuOpenedByTheRightButtonsPressLeavesTheMouseFree) {
  view.menuItems = {Popup({Command(501, "Open")})};
  QWidget* viewport = static_cast<QAbstractScrollArea*>(view.GetSafeHwnd())->viewport();
  const Qel::CRect cell = view.GetCellRect(1);
  const QPoint at = viewport->mapFrom(view.GetSafeHwnd(), QPoint(cell.left + 30, (cell.top + cell.bottom) / 2));
  const TPopupMenuDriver previous = SetPopupMenuDriver([this](QMenu*) {
    ++opened;
    return nullptr;
  });
  // The press, then the context menu event the window system sends with it (before the release, which the popup
  // takes).
  QTest::mousePress(viewport, Qt::RightButton, {}, at);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &menuEvent);
  SetPopupMenuDriver(previous);
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(view.GetSelectedCount(), 1);
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

TEST_F(TreeViewMenuTest, TheBaseViewHasNoMenu) {
  CMultiSelTreeView plain;
  EXPECT_EQ(plain.GetContextMenu(), nullptr);
}

}  // namespace QV_FILE_NS
