// The customise-columns dialog and the header menu of a list with known columns: moving, hiding, showing and
// restoring columns, widths typed into the list, dragging rows, and the column that must stay.

#include "Views/CustomizeColumnsDlg.h"
#include "Views/ListTools.h"
#include "Views/ListViewColumnHelper.h"

#include "QelSetup.h"
#include "WexMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Drives the modal column dialog and the header's popup menu from inside a test, then checks the
// list they act on. A test hands Run a script; Run queues it and opens the dialog, whose event
// loop fires the script, which presses buttons through Click and compares Rows. Once the dialog is
// closed, the test reads the result from the list itself. The list notes the commands it receives,
// which separates menu entries that toggle a column from those passed on as commands. Menus are
// answered by a popup driver that is put back after use.
class CColumnsList : public CListCtrl, public CListViewColumnHelper {
public:
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CListCtrl::OnCommand(wParam, lParam);
  }
  std::vector<UINT> commands;
};

// Finds the dialog by its object name among the visible top-level widgets; the answer is null
// while none is up.
CCustomizeColumnsDlg* OpenDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == "IDD_SH_CUSTOMIZE_COLUMNS")
      return dynamic_cast<CCustomizeColumnsDlg*>(CWindow::FromHandlePermanent(w));
  return nullptr;
}

// Clicks a button with the states the idle update would have given it.
void Click(CCustomizeColumnsDlg& dialog, UINT id) {
  dialog.UpdateControls();
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  // A failed ASSERT leaves only Click: the script that called it goes on with its next line.
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
}

class CustomizeColumns : public ::testing::Test {
protected:
  void SetUp() override {
    list.Create(nullptr, Qel::CRect(0, 0, 400, 300), {}, LVS_REPORT);
    list.SetSettingsKey("Shell\\CustomizeTestList");
    list.AddColumn(0, "Name", LVCFMT_LEFT, 100, true);
    list.AddColumn(1, "Size", LVCFMT_RIGHT, 60, true);
    // Registered hidden, so the list starts with Name and Size, while the dialog has rows for all
    // three.
    list.AddColumn(2, "Date", LVCFMT_LEFT, 80, false);
  }
  // Runs the dialog; the script works on it once it is up and ends it (Cancel when it returns with it open).
  bool Run(const std::function<void(CCustomizeColumnsDlg&)>& script) {
    // Must be queued before the dialog opens, because ShowCustomizeColumnsDialog blocks: the timer
    // fires in the dialog's own event loop, while Run and the objects captured by reference are
    // still alive.
    QTimer::singleShot(0, [&] {
      CCustomizeColumnsDlg* dialog = OpenDialog();
      if (!dialog) {
        ADD_FAILURE() << "the dialog is not up";
        return;
      }
      script(*dialog);
      // After OK the dialog is no longer visible and this is skipped. A script that returns with
      // it open needs the Cancel, or the modal call below would never return.
      if (dialog->IsWindow() && dialog->GetSafeHwnd()->isVisible()) Click(*dialog, Qel::IDCANCEL);
    });
    return list.ShowCustomizeColumnsDialog();
  }
  // Reads the dialog's rows from top to bottom, each as check mark and caption: "+Size" is a shown
  // column, "-Date" a hidden one.
  static std::vector<QString> Rows(CCustomizeColumnsDlg& dialog) {
    std::vector<QString> rows;
    CColumnsListView& l = dialog.GetList();
    for (int r = 0; r < l.GetItemCount(); ++r) rows.push_back((l.GetCheck(r) ? "+" : "-") + l.GetItemText(r, 0).Q());
    return rows;
  }
  std::vector<QString> Captions() {
    std::vector<QString> c;
    for (int i = 0; i < list.GetColumnCount(); ++i) c.push_back(list.GetColumnText(i).Q());
    return c;
  }
  CColumnsList list;
};

}  // namespace

TEST_F(CustomizeColumns, MovesHidesShowsAndRestoresColumns) {
  EXPECT_TRUE(Run([](CCustomizeColumnsDlg& d) {
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Name", "+Size", "-Date"}));
    // Size moves above Name, giving Size, Name, Date. Row 2 is still Date and is shown; row 1 is
    // now Name and is hidden.
    SelectSingleListItem(&d.GetList(), 1);
    Click(d, CCustomizeColumnsDlg::IDC_MOVE_UP);
    SelectSingleListItem(&d.GetList(), 2);
    Click(d, CCustomizeColumnsDlg::IDC_SHOW);
    SelectSingleListItem(&d.GetList(), 1);
    Click(d, CCustomizeColumnsDlg::IDC_HIDE);
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Size", "-Name", "+Date"}));
    Click(d, Qel::IDOK);
  }));
  EXPECT_EQ(Captions(), (std::vector<QString>{"Size", "Date"}));
  // GetColumnData takes the id given to AddColumn and answers the visible position, -1 for a
  // hidden column: Name is gone, and Date stands second.
  EXPECT_EQ(list.GetColumnData(0), -1);
  EXPECT_EQ(list.GetColumnData(2), 1);

  // Reset brings back the registered layout, the column hidden at registration unchecked.
  EXPECT_TRUE(Run([](CCustomizeColumnsDlg& d) {
    // Name was left between the other two, but a reopened dialog puts the shown columns first and
    // the hidden one after them.
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Size", "+Date", "-Name"}));
    Click(d, CCustomizeColumnsDlg::IDC_RESET);
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Name", "+Size", "-Date"}));
    Click(d, Qel::IDOK);
  }));
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name", "Size"}));
}

TEST_F(CustomizeColumns, CancelChangesNothing) {
  EXPECT_FALSE(Run([](CCustomizeColumnsDlg& d) {
    SelectSingleListItem(&d.GetList(), 0);
    // The script ends with the dialog open, so Run cancels it, and the row hidden here must not
    // reach the list.
    Click(d, CCustomizeColumnsDlg::IDC_HIDE);
  }));
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name", "Size"}));
}

TEST_F(CustomizeColumns, TheLastVisibleColumnCannotBeHidden) {
  EXPECT_FALSE(Run([](CCustomizeColumnsDlg& d) {
    CColumnsListView& l = d.GetList();
    // Date is unchecked from the start, so clearing these two leaves no column checked.
    l.SetCheck(0, false);
    l.SetCheck(1, false);
    d.UpdateControls();
    EXPECT_FALSE(d.GetDlgItem(Qel::IDOK)->isEnabled());
    d.OnOK();  // what Return does with a greyed default button
    EXPECT_TRUE(d.GetSafeHwnd()->isVisible()) << "a layout without columns was accepted";
    l.SetCheck(2, true);
    d.UpdateControls();
    EXPECT_TRUE(d.GetDlgItem(Qel::IDOK)->isEnabled());
  }));
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name", "Size"}));

  // The header menu greys the entry of the only visible column.
  list.ToggleColumn(1);
  ASSERT_EQ(Captions(), (std::vector<QString>{"Name"}));
  std::vector<std::pair<QString, bool>> entries;
  // Stands in for the user at the popup: it notes the checkable entries, which are the columns,
  // and returns null, as if the menu were closed without a choice.
  const TPopupMenuDriver previous = SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions())
      if (action->isCheckable())
        entries.emplace_back((action->isChecked() ? "+" : "-") + action->text(), action->isEnabled());
    return nullptr;
  });
  list.ShowHeaderContextMenu(10, 10);
  SetPopupMenuDriver(previous);
  const std::vector<std::pair<QString, bool>> expected{{"+Name", false}, {"-Size", true}, {"-Date", true}};
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name"}));
}

TEST_F(CustomizeColumns, HeaderMenuShowsHiddenColumnsAndPassesItsOwnCommands) {
  // Opens the header menu and picks the entry with this text; when there is none, nothing is
  // chosen.
  auto choose = [&](const QString& text) {
    const TPopupMenuDriver previous = SetPopupMenuDriver([text](QMenu* menu) -> QAction* {
      for (QAction* action : menu->actions())
        if (action->text() == text) return action;
      return nullptr;
    });
    list.ShowHeaderContextMenu(10, 10);
    SetPopupMenuDriver(previous);
  };
  choose("Date");
  EXPECT_EQ(Captions(), (std::vector<QString>{"Name", "Size", "Date"}));
  choose("Name");
  EXPECT_EQ(Captions(), (std::vector<QString>{"Size", "Date"}));
  // Both choices so far were column entries, which the helper carries out itself without sending
  // the list a command.
  EXPECT_TRUE(list.commands.empty());
  CMenu resource;
  resource.LoadPopup("IDR_PM_CUSTOMIZE_COLUMNS_LOCAL", 0);
  // The caption is read from the menu resource, so the test does not depend on its wording;
  // choosing that entry must send its id to OnCommand.
  choose(resource.GetQMenu()->actions().at(0)->text());
  EXPECT_EQ(list.commands, std::vector<UINT>{41108});
}

TEST_F(CustomizeColumns, ADigitTypedInTheListBecomesTheWidth) {
  EXPECT_TRUE(Run([](CCustomizeColumnsDlg& d) {
    SelectSingleListItem(&d.GetList(), 1);
    EXPECT_EQ(d.GetDlgItemText(CCustomizeColumnsDlg::IDC_WIDTH).Q(), "60");
    // The key goes to the list, not to the edit. The digit replaces the old width instead of
    // joining it: 60 becomes 7, not 607.
    d.GetList().SendMessage(WM_KEYDOWN, '7', 0);
    EXPECT_EQ(d.GetDlgItemText(CCustomizeColumnsDlg::IDC_WIDTH).Q(), "7");
    // The selected record follows the edit at once; the list's own column gets the width through
    // OK, as checked at the end.
    EXPECT_EQ(d.GetList().GetSelectedRecord()->width, 7);
    // Only digits reach the width.
    auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(CCustomizeColumnsDlg::IDC_WIDTH));
    edit->setFocus();
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
    QApplication::sendEvent(edit, &minus);
    EXPECT_EQ(edit->text(), "7");
    Click(d, Qel::IDOK);
  }));
  EXPECT_EQ(list.GetColumnRecord(1).width, 7);
}

TEST_F(CustomizeColumns, HidingTheSortedColumnLeavesNoSortMark) {
  list.SortByColumn(1, true, true);
  // Makes sure there is a sort mark to lose before Size is hidden.
  ASSERT_TRUE(list.GetColumnFormat(1) & HDF_SORTDOWN);
  EXPECT_TRUE(Run([](CCustomizeColumnsDlg& d) {
    SelectSingleListItem(&d.GetList(), 1);
    Click(d, CCustomizeColumnsDlg::IDC_HIDE);
    Click(d, Qel::IDOK);
  }));
  EXPECT_EQ(list.GetSortColumn(), -1);
  for (int i = 0; i < list.GetColumnCount(); ++i) EXPECT_FALSE(list.GetColumnFormat(i) & (HDF_SORTUP | HDF_SORTDOWN));
}

TEST_F(CustomizeColumns, DroppingARowMovesItOnlyOntoAnotherRow) {
  EXPECT_TRUE(Run([](CCustomizeColumnsDlg& d) {
    CColumnsListView& l = d.GetList();
    // Stays empty: the row to move is the selected one, not something read from the dragged data.
    COleDataObject data;
    auto centre = [&](int row) {
      Qel::CRect r;
      l.GetItemRect(row, &r, LVIR_BOUNDS);
      return r.CenterPoint();
    };
    SelectSingleListItem(&l, 0);
    // Row 0 is the dragged row itself, so neither hovering nor dropping there has an effect.
    EXPECT_EQ(l.GetDropTarget()->DragOver(&data, 0, centre(0)), DROPEFFECT_NONE);
    EXPECT_EQ(l.GetDropTarget()->Drop(&data, 0, centre(0)), DROPEFFECT_NONE);
    // Five row heights under the centre of the last row, where there is no row to drop onto.
    const Qel::CPoint below(centre(2).x, centre(2).y + 5 * l.GetRowHeight());
    EXPECT_EQ(l.GetDropTarget()->Drop(&data, 0, below), DROPEFFECT_NONE);
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Name", "+Size", "-Date"}));
    // Dropped on the last row, Name ends up after it, not before it: Size, Date, Name.
    EXPECT_EQ(l.GetDropTarget()->Drop(&data, 0, centre(2)), DROPEFFECT_MOVE);
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Size", "-Date", "+Name"}));
    Click(d, Qel::IDOK);
  }));
  // Date moved to the middle but is still hidden, so only Size and Name show, in their new order.
  EXPECT_EQ(Captions(), (std::vector<QString>{"Size", "Name"}));
}

}  // namespace QV_FILE_NS
