// Bars: tool bars from the resource library, the rebar's bands and rows, status bar panes, menu bars.

#include "WexTestSupport.h"

#include "ResourceLibrary.h"
#include "WexMenu.h"
#include "WexReBar.h"
#include "WexStatusBar.h"
#include "WexToolBar.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// A frame that handles command 40016 and answers the state of 40016 and of pane 500.
class CBarFrame : public Wex::CFrameWindow {
  // The tests never call the handlers below by name. A command or an update request arrives by
  // number, and the message map picks the method.
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Counts its runs, so a test can tell one delivery from none or from two.
  void OnOpen() { opened++; }
  // The state comes from openEnabled, so a test changes it by flipping that field and having an
  // element ask again. Tool bar and menu share this handler, which is why the kind of the asking
  // element is kept.
  void OnUpdateOpen(Wex::CCmdUI* ui) {
    ui->Enable(openEnabled);
    openAskedBy = ui->GetElementKind();
  }
  // SetIcon is called through CStatusPaneCmdUI, so the cast has to succeed first. An element of
  // another kind gets the text alone.
  void OnUpdatePane(Wex::CCmdUI* ui) {
    ui->SetText("pane text");
    if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui)) pane->SetIcon(QIcon());
  }
  int opened = 0;
  bool openEnabled = true;
  // Stays at -1 until the update handler has run, so a later comparison also shows that the frame
  // was asked at all.
  int openAskedBy = -1;
};

// 40016 can be run and asked about, while 500 can only be asked about. Numbers without an entry,
// such as 40057 and pane 600, serve the tests as the unhandled case.
WEX_MESSAGE_MAP(CBarFrame, Wex::CFrameWindow,
                {Wex::MapCommand(40016, &CBarFrame::OnOpen), Wex::MapUpdateUI(40016, &CBarFrame::OnUpdateOpen),
                 Wex::MapUpdateUI(500, &CBarFrame::OnUpdatePane)})

}  // namespace

// The steps share one bar and depend on their order: the renumbering and deleting at the end
// change the commands and indexes that the earlier checks rely on.
TEST(WexToolBar, ButtonsImagesAndCommandsFromTheResource) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, Qel::CRect(0, 0, 600, 400)));
  Wex::CToolBar bar;
  ASSERT_TRUE(bar.CreateFromResource(frame.GetSafeHwnd(), "IDR_PM_TB_MAIN_STANDARD_24"));
  // Loaded a second time straight from the library, as the reference for the bar's buttons, so the
  // test needs no copy of the resource's contents.
  const Res::CToolBar resource = Res::GetResourceLibrary().LoadToolBar("IDR_PM_TB_MAIN_STANDARD_24");
  // Fatal on purpose: the loop below uses the bar's index on resource.items and would run past its
  // end if the bar had more buttons.
  ASSERT_EQ(bar.GetButtonCount(), int(resource.items.size()));
  for (int i = 0; i < bar.GetButtonCount(); i++) {
    // A separator takes up an index like a button does, and its id is 0.
    EXPECT_EQ(bar.GetItemID(i), Wex::UINT(resource.items[i].separator ? 0 : resource.items[i].command)) << i;
  }
  bar.LoadImages("IDR_PM_TB_MAIN_STANDARD_24", "IDR_PM_TB_MAIN_STANDARD_24", "IDB_PM_TB_MAIN_STANDARD_24_GRAY");
  QAction* open = bar.GetButtonAction(bar.CommandToIndex(40016));
  EXPECT_FALSE(open->icon().isNull());
  EXPECT_FALSE(open->icon().pixmap(24, 24, QIcon::Disabled).isNull());

  // Commands go to the frame; states come from it, and a command nobody handles is disabled.
  bar.SetNotifyTarget(&frame);
  // Triggering the action stands for a click. It has to come before openEnabled is cleared,
  // because a disabled QAction does not emit triggered.
  open->trigger();
  EXPECT_EQ(frame.opened, 1);
  frame.openEnabled = false;
  // Changing the field alone alters no button. The bar has to ask the frame, and this call makes
  // it do so.
  bar.UpdateButtons();
  EXPECT_FALSE(open->isEnabled());
  EXPECT_EQ(frame.openAskedBy, Wex::CMDUI_ToolBar);
  EXPECT_FALSE(bar.GetButtonAction(bar.CommandToIndex(40057))->isEnabled());

  // Hiding, retitling, renumbering and deleting buttons.
  const int count = bar.GetButtonCount();
  bar.HideButton(40021);
  EXPECT_TRUE(bar.IsButtonHidden(40021));
  bar.SetButtonText(40016, "Open");
  bar.SetLabelMode(Wex::CToolBar::LM_Beside);
  EXPECT_EQ(bar.GetButtonText(40016), Qel::CUnicodeString("Open"));
  // The button stays and only answers to another number: a lookup of 40017 then gives -1, the
  // value for not found, while 40999 has an index.
  bar.SetButtonCommand(bar.CommandToIndex(40017), 40999);
  EXPECT_EQ(bar.CommandToIndex(40017), -1);
  EXPECT_GE(bar.CommandToIndex(40999), 0);
  bar.DeleteButton(0);
  // The count was taken before 40021 was hidden, so a drop of exactly one shows that a hidden
  // button still counts and only the deletion removes one.
  EXPECT_EQ(bar.GetButtonCount(), count - 1);
  // Button 0 was the one with command 40021, so its number is gone together with it.
  EXPECT_EQ(bar.CommandToIndex(40021), -1);
  EXPECT_GT(bar.GetIdealSize().width(), 0);
  frame.DestroyWindow();
}

// Later steps change the order of the bands, so an index is good only for the moment, while the
// ids 10, 11 and 12 stay with their bands.
TEST(WexReBar, BandsRowsVisibilityAndOrder) {
  QWidget parent;
  parent.resize(800, 200);
  Wex::CReBar rebar;
  ASSERT_TRUE(rebar.Create(&parent));
  // The width of 800 is what a row is filled up to; the right edge of the last band is checked
  // against it.
  rebar.GetSafeHwnd()->setGeometry(0, 0, 800, 10);
  Wex::CToolBar bars[3];
  const char* keys[] = {"IDR_PM_TB_MAIN_STANDARD_24", "IDR_PM_TB_PROJECT_VIEW_24", "IDR_PM_TB_MAIN_NAVIGATION_24"};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(bars[i].CreateFromResource(rebar.GetSafeHwnd(), keys[i]));
    // Band i gets the id 10 + i. Only the first one carries RBBS_BREAK, so the other two follow it
    // in the same row.
    rebar.AddBand(&bars[i], Wex::UINT(10 + i), i == 0 ? Wex::UINT(Wex::RBBS_BREAK) : Wex::UINT(0));
  }
  ASSERT_EQ(rebar.GetBandCount(), 3);
  // One row: the bands side by side, the last one taking the rest.
  EXPECT_EQ(rebar.GetBandRect(0).top, rebar.GetBandRect(1).top);
  // Strictly less, so there is a gap between two neighbours.
  EXPECT_LT(rebar.GetBandRect(0).right, rebar.GetBandRect(1).left);
  EXPECT_EQ(rebar.GetBandRect(2).right, 800);
  const int oneRow = rebar.GetBarHeight();

  // A break starts a second row.
  Wex::CReBarBandInfo info = rebar.GetBandInfo(2);
  // The info is read, changed and written back whole, so fields that are not touched here, such as
  // the id, return as they were.
  info.style |= Wex::RBBS_BREAK;
  info.cx = 300;
  rebar.SetBandInfo(2, info);
  EXPECT_GT(rebar.GetBandRect(2).top, rebar.GetBandRect(0).top);
  EXPECT_GT(rebar.GetBarHeight(), oneRow);
  EXPECT_EQ(rebar.GetBandInfo(2).cx, 300);

  // A hidden band can still be addressed by its index; its rectangle merely has no width.
  rebar.ShowBand(1, false);
  EXPECT_FALSE(rebar.IsBandVisible(1));
  EXPECT_EQ(rebar.GetBandRect(1).Width(), 0);
  // The ids stand as 10, 11, 12 before the move and as 12, 10, 11 after it. Id 10 is therefore
  // found at index 1, and the unknown 99 gives -1.
  rebar.MoveBand(2, 0);
  EXPECT_EQ(rebar.GetBandInfo(0).id, 12u);
  EXPECT_EQ(rebar.IDToIndex(10), 1);
  EXPECT_EQ(rebar.IDToIndex(99), -1);
  // The child travels with its band: the third tool bar added is now found under index 0.
  EXPECT_EQ(rebar.GetBandChild(0), &bars[2]);
}

// An upright bar is as narrow as its buttons: its tool bars measure their length downwards, not across.
TEST(WexReBar, AnUprightBarIsAsNarrowAsItsButtons) {
  QWidget parent;
  parent.resize(800, 600);
  Wex::CReBar rebar;
  ASSERT_TRUE(rebar.Create(&parent, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::CCS_VERT));
  // The roles of the sides are swapped against the flat bar: here the 600 is the length and the 10
  // the thickness.
  rebar.GetSafeHwnd()->setGeometry(0, 0, 10, 600);
  Wex::CToolBar bars[2];
  const char* keys[] = {"IDR_PM_TB_MAIN_STANDARD_24", "IDR_PM_TB_PROJECT_VIEW_24"};
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(
        bars[i].CreateFromResource(rebar.GetSafeHwnd(), keys[i], Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::CCS_VERT));
    rebar.AddBand(&bars[i], Wex::UINT(10 + i), i == 0 ? Wex::UINT(Wex::RBBS_BREAK) : Wex::UINT(0));
  }
  for (Wex::CToolBar& bar : bars) {
    const QSize ideal = bar.GetIdealSize();
    EXPECT_GT(ideal.height(), ideal.width()) << "an upright tool bar is longer than it is wide";
    // Three icon widths leave room for a button's margins but not for a row of buttons. With icons
    // 24 wide the limit is 72.
    EXPECT_LT(ideal.width(), 3 * static_cast<QToolBar*>(bar.GetSafeHwnd())->iconSize().width());
  }
  // One column of bands, as wide as a button and a little.
  EXPECT_GT(rebar.GetBarWidth(), 0);
  // The same limit holds for the whole bar, including what the rebar adds around its tool bars.
  EXPECT_LT(rebar.GetBarWidth(), 3 * static_cast<QToolBar*>(bars[0].GetSafeHwnd())->iconSize().width());
}

// Some calls take a pane's index and others its id. AddTextPane returns the index, CommandToIndex
// turns an id into one, and update handlers are found by id.
TEST(WexStatusBar, PanesTheirTextsAndTheMessagePane) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, Qel::CRect(0, 0, 600, 400)));
  frame.GetSafeHwnd()->show();
  Wex::CStatusBar bar;
  ASSERT_TRUE(bar.Create(frame.GetSafeHwnd()));
  EXPECT_EQ(bar.AddTextPane(400, "", Wex::SBPS_STRETCH), 0);
  EXPECT_EQ(bar.AddTextPane(500, "old", Wex::SBPS_FIXED), 1);
  EXPECT_EQ(bar.AddTextPane(600, "x"), 2);
  // The message pane is named by its id, 400, before a message is set; the text then turns up at
  // index 0.
  bar.SetMessagePaneId(400);
  bar.SetMessageText("Ready");
  EXPECT_EQ(bar.GetPaneText(0), Qel::CUnicodeString("Ready"));
  bar.SetPaneWidth(1, 120);
  // The width set is checked as a lower bound, since a pane may come out wider.
  EXPECT_GE(bar.GetPaneWidth(1), 120);
  EXPECT_EQ(bar.CommandToIndex(600), 2);
  // Pane 500 takes its text from the frame's update handler; 600 has no handler and keeps its text.
  bar.UpdatePanes();
  EXPECT_EQ(bar.GetPaneText(1), Qel::CUnicodeString("pane text"));
  EXPECT_EQ(bar.GetPaneText(2), Qel::CUnicodeString("x"));
  // Pane 400 has no update handler either, so the message survives the round of updates.
  EXPECT_EQ(bar.GetPaneText(0), Qel::CUnicodeString("Ready"));
  bar.RemovePane(1);
  EXPECT_EQ(bar.GetPaneCount(), 2);
  EXPECT_EQ(bar.CommandToIndex(500), -1);
  bar.RemoveAllPanes();
  EXPECT_EQ(bar.GetPaneCount(), 0);
  frame.DestroyWindow();
}

// Follows one command both ways: a triggered action runs the frame's handler, and an opening popup
// fetches the frame's state for the action. The popup's signals are emitted by hand, so no menu
// has to open on screen.
TEST(WexMenu, MenuBarFromAResourceSendsCommandsAndReportsHighlights) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, Qel::CRect(0, 0, 600, 400)));
  Wex::CMenuBar menuBar;
  const Res::CMenu menu = Res::GetResourceLibrary().LoadMenu("1050");
  ASSERT_TRUE(menuBar.Create(frame.GetSafeHwnd(), menu));
  // This compares the top level only; the commands of the whole menu are counted separately below.
  EXPECT_EQ(menuBar.GetQMenuBar()->actions().size(), qsizetype(menu.items.size()));
  const std::vector<int> commands = menu.GetCommands();
  EXPECT_EQ(menuBar.GetCommandActions().size(), qsizetype(commands.size()));
  menuBar.SetNotifyTarget(&frame);
  // Starts at neither 0 nor 40016, so both values expected later must have come from the handler.
  Wex::UINT highlighted = 1;
  menuBar.SetHighlightHandler([&](Wex::UINT id) { highlighted = id; });
  QAction* open = nullptr;
  for (QAction* action : menuBar.GetCommandActions()) {
    if (Wex::GetActionCommand(action) == 40016) open = action;
  }
  ASSERT_NE(open, nullptr);
  // The menu shows the key; the frame's accelerator table owns it.
  EXPECT_TRUE(open->text().endsWith("\tCtrl+O"));
  // The key is only text after the tab. If it were the action's shortcut as well, Qt would react
  // to it beside the accelerator table.
  EXPECT_TRUE(open->shortcut().isEmpty());
  open->trigger();
  EXPECT_EQ(frame.opened, 1);
  // The signals have to come from the popup that holds the action, which is its parent. The cast
  // gives null for any other kind of parent, and the check after it stops the test before the
  // pointer is used.
  auto* popup = qobject_cast<QMenu*>(open->parent());
  ASSERT_NE(popup, nullptr);
  emit popup->hovered(open);
  EXPECT_EQ(highlighted, 40016u);
  // Closing the popup reports 0, no command, so a highlight does not outlive the menu.
  emit popup->aboutToHide();
  EXPECT_EQ(highlighted, 0u);
  // Opening the menu asks the frame for the states.
  frame.openEnabled = false;
  // Qt emits this before the popup appears, so the states are current by the time the user sees
  // them.
  emit popup->aboutToShow();
  EXPECT_FALSE(open->isEnabled());
  EXPECT_EQ(frame.openAskedBy, Wex::CMDUI_Menu);
  frame.DestroyWindow();
}

TEST(WexMenu, PopupMenuByPosition) {
  Wex::CMenu menu;
  // The second argument picks a popup of the menu by position, 0 being the first.
  menu.LoadPopup("1050", 0);
  ASSERT_GT(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.GetMenuItemID(0), 40021u);
  int separators = 0;
  // Separators occupy positions like commands do, so positions cannot be counted by commands
  // alone.
  for (int i = 0; i < menu.GetMenuItemCount(); i++) separators += menu.IsSeparator(i) ? 1 : 0;
  EXPECT_GT(separators, 0);
  const int count = menu.GetMenuItemCount();
  menu.RemoveMenu(0);
  EXPECT_EQ(menu.GetMenuItemCount(), count - 1);
  // After the removal the next entry has moved up to position 0. It opens no submenu, and the
  // answer for such an entry is null.
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);
}

}  // namespace QV_FILE_NS
