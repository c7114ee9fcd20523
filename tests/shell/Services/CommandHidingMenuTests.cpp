// Hidden commands leave menus and tool bars, with the popups and separators they leave behind.

#include "FrameBase/MainFrameBars.h"
#include "Services/StationState.h"
#include "QelSystem.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

struct CStation : CStationState {
  explicit CStation(const char* line) {
    bool show = true;
    ParseCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(line)), show);
  }
};

Res::CMenuItem Command(int id) {
  Res::CMenuItem item;
  item.kind = Res::CMenuItem::Command;
  item.command = id;
  item.text = "x";
  return item;
}

Res::CMenuItem Separator() {
  Res::CMenuItem item;
  item.kind = Res::CMenuItem::Separator;
  return item;
}

Res::CMenuItem Popup(std::vector<Res::CMenuItem> items) {
  Res::CMenuItem item;
  item.kind = Res::CMenuItem::Popup;
  item.text = "p";
  item.items = std::move(items);
  return item;
}

// The items as a short text: c<id>, "-" for separators, [..] for popups.
std::string Shape(const std::vector<Res::CMenuItem>& items) {
  std::string s;
  for (const Res::CMenuItem& item : items) {
    if (item.kind == Res::CMenuItem::Separator)
      s += "- ";
    else if (item.kind == Res::CMenuItem::Command)
      s += "c" + std::to_string(item.command) + " ";
    else
      s += "[" + Shape(item.items) + "] ";
  }
  return s;
}

}  // namespace

TEST(CommandHidingMenus, PrunesCommandsEmptyPopupsAndSeparators) {
  CStation operatorStation("/Station:Operator");
  // 40021 and 40483 are hidden on the operator station, 40016 and 40001 are not.
  std::vector<Res::CMenuItem> items = {Separator(),
                                       Command(40021),
                                       Separator(),
                                       Command(40016),
                                       Separator(),
                                       Command(40483),
                                       Separator(),
                                       Popup({Command(40021), Separator(), Command(40483)}),
                                       Popup({Separator(), Command(40001)}),
                                       Separator()};
  RemoveHiddenMenuBarItems(items);
  EXPECT_EQ(Shape(items), "c40016 - [c40001 ] - ");
}

TEST(CommandHidingMenus, PopupMenusAndToolBarsToo) {
  CStation verifier("/Station:Verificator");
  Wex::CMenu menu;
  menu.LoadItems({Command(40016), Separator(), Separator(), Command(40017), Popup({Command(40057)})});
  RemoveHiddenMenuCommands(menu);
  // 40016 and 40057 are hidden on the verifier station.
  ASSERT_EQ(menu.GetMenuItemCount(), 1);
  EXPECT_EQ(menu.GetMenuItemID(0), 40017u);

  QWidget parent;
  Wex::CToolBar bar;
  ASSERT_TRUE(bar.CreateFromResource(&parent, "IDR_PM_TB_MAIN_STANDARD_24"));
  HideHiddenToolBarButtons(bar);
  EXPECT_TRUE(bar.IsButtonHidden(40016));
  EXPECT_TRUE(bar.IsButtonHidden(40057));
  EXPECT_FALSE(bar.IsButtonHidden(40017));
  // The separator between the two groups stays: both still show a button.
  int visibleSeparators = 0;
  for (int i = 0; i < bar.GetButtonCount(); i++) {
    if (bar.GetItemID(i) == 0 && bar.GetButtonAction(i)->isVisible()) visibleSeparators++;
  }
  EXPECT_EQ(visibleSeparators, 2);
}

}  // namespace QV_FILE_NS
