// The columns settings dialog of the explorer lists and its new-column dialogs, over a real project's
// definitions: order, shown columns and the column that must stay, titles that stay unique, and what OK,
// Apply and Cancel give the list.

#include "Services/ShellSettings.h"
#include "Services/FieldColumnsManager.h"
#include "Project/ProjectView.h"
#include "Services/RegistrationParameterColumnsManager.h"
#include "Dialogs/Common/ColumnsSettingsDialog.h"
#include "Views/ListTools.h"
#include "Dialogs/Common/NewColumnDialogs.h"

#include "QelSetup.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Drives the real column settings dialog and the two new-column dialogs, then checks what the
// column list received. The fixture gives each test a fresh project with a number field and a date
// field, and a list of three predefined columns plus the user columns asked for. Since a modal
// call blocks, a script is queued first and runs inside the dialog's own loop; scripts for inner
// dialogs are queued from within the outer script. The dialog edits working columns, and the list
// itself is compared after the modal call returns. Pickers are static and shared between tests, so
// set-up and tear-down both clear them.
struct COwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

// Number may not be hidden when locked is asked for; Name and Pages may.
class CTestColumns : public CListColumns {
public:
  // The flag is set in the initialiser list because CreatePredefinedColumns reads it. A virtual
  // call made while this body runs already reaches this class's override, which would not hold in
  // the base constructor.
  explicit CTestColumns(bool locked) : m_locked(locked) { ResetToPredefined(); }
  void CreatePredefinedColumns() override {
    int id = 0;
    for (const char* caption : {"Number", "Name", "Pages"}) {
      auto column = std::make_unique<CListColumn>();
      column->caption = caption;
      column->predefined = true;
      column->predefinedId = id++;
      column->width = 80;
      // Reads the id just stored, not the counter, which has already moved on. With locked set,
      // ids 0, 1 and 2 get false, true and true; without it all three get true.
      column->mayHide = !(m_locked && column->predefinedId == 0);
      AddPredefinedColumn(std::move(column));
    }
  }
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\ColumnsSettingsTest"; }

private:
  bool m_locked;
};

// Looks only at visible windows, so a dialog that has closed but still exists is not found. The
// first widget with the key decides: if its window object is of another type the cast gives null
// and the search ends there.
template <class T>
T* FindDialog(const char* templateKey) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == templateKey) return dynamic_cast<T*>(CWindow::FromHandlePermanent(w));
  return nullptr;
}

// Clicks a button with the states the idle update would have given it.
void Click(CDialog& dialog, UINT id) {
  dialog.UpdateControls();
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  // A failed ASSERT returns from Click alone. The script that called it goes on, so later
  // expectations may fail as a consequence.
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
}

bool IsEnabled(CDialog& dialog, UINT id) {
  dialog.UpdateControls();
  return dialog.GetDlgItem(id)->isEnabled();
}

// Runs the dialog of the key when the current one opens it; the script ends it (Cancel when it does not).
template <class T>
void WhenOpen(const char* templateKey, std::function<void(T&)> script) {
  // The timer is queued before the dialog exists and fires once the dialog's modal loop processes
  // events. Call WhenOpen right before the click or DoModal that opens the dialog; event
  // processing in between would run the script too early and report the dialog as not up. The
  // script is captured by value because WhenOpen has returned by then.
  QTimer::singleShot(0, [templateKey, script] {
    T* dialog = FindDialog<T>(templateKey);
    if (!dialog) {
      ADD_FAILURE() << templateKey << " is not up";
      return;
    }
    script(*dialog);
    // Without this Cancel, a script that stops early on a failed ASSERT would leave the modal call
    // waiting and the test hanging. The window is tested for existence before its visibility is
    // asked.
    if (dialog->IsWindow() && dialog->GetSafeHwnd()->isVisible()) Click(*dialog, Qel::IDCANCEL);
  });
}

class ColumnsSettings : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    // The program installs its pickers when it starts; these tests give their own.
    CNewSuperGridColumnDialog::SetPicker(nullptr);
    CNewRegistrationParameterColumnDialog::SetPicker(nullptr);
    project = Qel::MakeObject<CProject>(&owner, 0);
    project->CreateNew(QvTest::NewTempDir(), "Columns");
    definitions = project->GetWorkspace()->GetDocumentDefinitions();
    const auto definition = definitions->AddNew("Invoice");
    const auto section = definition->GetTemplateNodes()->CreateNode(FormsController::TNT_Section, "Front");
    const auto fields = Qel::CheckedCast<FormsController::ISectionTemplate>(section)->GetFields();
    amount = fields->CreateNode(FormsController::TNT_Number, "Amount");
    date = fields->CreateNode(FormsController::TNT_Date, "Date");
    view.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  }
  // The field picker's lambda holds counted references to template nodes, so clearing the pickers
  // releases those before the project closes.
  void TearDown() override {
    CNewSuperGridColumnDialog::SetPicker(nullptr);
    CNewRegistrationParameterColumnDialog::SetPicker(nullptr);
    view.DestroyWindow();
    project->Close();
  }
  // User columns are appended after the three predefined ones, so the first title lands at index 3
  // and the second at index 4. They all refer to the Amount field; only their titles differ.
  std::unique_ptr<CTestColumns> MakeColumns(bool locked, std::initializer_list<const char*> userColumns) {
    auto columns = std::make_unique<CTestColumns>(locked);
    // The manager has to be in place before the loop, which asks it for the data of each column.
    // It also makes the cast to CFieldColumn below valid.
    columns->SetCustomColumnsManager(std::make_unique<CFieldColumnsManager>(definitions.Get()));
    for (const char* title : userColumns) {
      auto column = std::make_unique<CListColumn>();
      column->caption = title;
      column->width = 90;
      auto data = columns->GetCustomColumnsManager()->CreateColumnData();
      static_cast<CFieldColumn&>(*data).SetFieldReferences({amount});
      column->customData = std::move(data);
      columns->InsertCustomColumn(std::move(column), columns->GetColumnCount());
    }
    return columns;
  }
  // Runs the settings dialog over the columns; answers its result.
  int Run(CListColumns& columns, std::function<void(CColumnsSettingsDialog&)> script) {
    CColumnsSettingsDialog dialog(&columns);
    // The callback counts the rebuilds the dialog asks for, which lets a test tell a committed
    // change from a cancelled one.
    dialog.Create(&view, [this] { ++rebuilds; });
    WhenOpen<CColumnsSettingsDialog>("IDD_SH_SUPER_GRID_COLUMNS_SETTINGS", std::move(script));
    return dialog.DoModal();
  }
  // Writes each row as a mark and its title: "=" for locked, "+" for ticked, "-" for unticked.
  // Locked is tested first because such a row has no check box whose state could be read.
  static std::vector<QString> Rows(CColumnsSettingsDialog& dialog) {
    std::vector<QString> rows;
    CColumnsSettingsListControl& l = dialog.GetList();
    for (int r = 0; r < l.GetItemCount(); ++r)
      rows.push_back((l.IsLockedRow(r) ? "=" : l.GetCheck(r) ? "+" : "-") + l.GetItemText(r, 0).Q());
    return rows;
  }
  // Reads the list the dialog was opened over, not the dialog's working columns, so it shows only
  // what was really handed over.
  static std::vector<QString> Shown(const CListColumns& columns) {
    std::vector<QString> shown;
    for (int i = 0; i < columns.GetColumnCount(); ++i)
      if (columns.GetColumn(i)->visible) shown.push_back(columns.GetColumn(i)->caption.Q());
    return shown;
  }
  // The field picker answers the fields given, in order.
  void PickFields(std::vector<Qel::CPtr<FormsController::ITemplateNode>> answer) {
    // The lambda keeps its own copy of the answer and stays installed for every later choice,
    // until the next PickFields or the tear-down.
    CNewSuperGridColumnDialog::SetPicker(
        [answer](HWND, FormsController::IDocumentTemplatesDB* db, CNewSuperGridColumnDialog::TFields& fields) {
          EXPECT_NE(db, nullptr);
          fields.assign(answer.begin(), answer.end());
          return true;
        });
  }

  // The program-wide view settings that an open project gives its user-added columns.
  std::unique_ptr<CShellSettings> settings = std::make_unique<CShellSettings>();
  // Members are destroyed in reverse order, so the owner, whose address the project receives,
  // outlives the fixture's reference to the project.
  COwner owner;
  Qel::CPtr<CProject> project;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> definitions;
  Qel::CPtr<FormsController::ITemplateNode> amount, date;
  CWindow view;
  int rebuilds = 0;
  QvTest::CScriptedMessages messages;
};

// "Amount" and "Amount 1" are both taken, so choosing the Amount field must propose "Amount 2".
TEST_F(ColumnsSettings, ANewFieldColumnGetsAUniqueTitleUntilTheUserTypesOne) {
  auto columns = MakeColumns(false, {"Amount", "Amount 1"});
  EXPECT_EQ(
      Run(*columns,
          [this](CColumnsSettingsDialog& d) {
            WhenOpen<CNewSuperGridColumnDialog>("IDD_SH_NEW_SUPER_GRID_COLUMN", [this](CNewSuperGridColumnDialog& f) {
              EXPECT_FALSE(IsEnabled(f, Qel::IDOK)) << "no field chosen yet";
              Click(f, CNewSuperGridColumnDialog::IDC_TEXT_RADIO);
              f.SetDlgItemText(CNewColumnDialog::IDC_TITLE, "Customer");
              EXPECT_FALSE(IsEnabled(f, Qel::IDOK)) << "no parameter typed yet";
              EXPECT_FALSE(IsEnabled(f, CNewSuperGridColumnDialog::IDC_CHOOSE_FIELDS));
              f.SetDlgItemText(CNewSuperGridColumnDialog::IDC_TEXT, "CustomerNo");
              EXPECT_TRUE(IsEnabled(f, Qel::IDOK));
              // Each mode is judged by its own input: "CustomerNo" is still typed, but it does not
              // count once fields are wanted.
              Click(f, CNewSuperGridColumnDialog::IDC_FIELDS_RADIO);
              EXPECT_FALSE(IsEnabled(f, Qel::IDOK)) << "the fields are chosen again, and there are none";
              EXPECT_FALSE(IsEnabled(f, CNewSuperGridColumnDialog::IDC_TEXT));

              // The title typed earlier is emptied so that the next choice may propose one; a
              // typed title would be kept, as "My total" is below.
              f.SetDlgItemText(CNewColumnDialog::IDC_TITLE, "");
              PickFields({amount});
              Click(f, CNewSuperGridColumnDialog::IDC_CHOOSE_FIELDS);
              EXPECT_EQ(f.GetDlgItemText(CNewColumnDialog::IDC_TITLE), Qel::CUnicodeString("Amount 2"));
              EXPECT_EQ(f.GetDlgItemText(CNewSuperGridColumnDialog::IDC_FIELDS), Qel::CUnicodeString("Amount"));
              f.SetDlgItemText(CNewColumnDialog::IDC_TITLE, "My total");
              PickFields({date, amount});
              Click(f, CNewSuperGridColumnDialog::IDC_CHOOSE_FIELDS);
              EXPECT_EQ(f.GetDlgItemText(CNewColumnDialog::IDC_TITLE), Qel::CUnicodeString("My total"))
                  << "a typed title stays";
              // The text keeps the picker's order, Date before Amount.
              EXPECT_EQ(f.GetDlgItemText(CNewSuperGridColumnDialog::IDC_FIELDS), Qel::CUnicodeString("Date;Amount"));
              // Although typed, this has the form of a proposal: the name of the first chosen
              // field, Date, and a number. The next choice is therefore expected to replace it.
              f.SetDlgItemText(CNewColumnDialog::IDC_TITLE, "Date 7");
              PickFields({amount});
              Click(f, CNewSuperGridColumnDialog::IDC_CHOOSE_FIELDS);
              EXPECT_EQ(f.GetDlgItemText(CNewColumnDialog::IDC_TITLE), Qel::CUnicodeString("Amount 2"))
                  << "a proposed title follows";
              Click(f, Qel::IDOK);
            });
            // This click returns only when the inner dialog has closed; the script queued above
            // runs during it.
            Click(d, CColumnsSettingsDialog::IDC_ADD);
            EXPECT_EQ(Rows(d),
                      (std::vector<QString>{"+Number", "+Name", "+Pages", "+Amount", "+Amount 1", "+Amount 2"}));
            EXPECT_EQ(d.GetList().GetSelectedRow(), 5);
            Click(d, Qel::IDOK);
          }),
      Qel::IDOK);
  ASSERT_EQ(columns->GetColumnCount(), 6);
  // The cast holds because the list's manager is a CFieldColumnsManager. The column must be in
  // field mode even though the text mode was visited and filled on the way.
  const auto& added = static_cast<const CFieldColumn&>(*columns->GetColumn(5)->customData);
  EXPECT_FALSE(added.IsParameterMode());
  CNewSuperGridColumnDialog::TFields resolved;
  added.ResolveFieldNodes(resolved);
  // The last choice replaces the one before it, so Date is gone and only Amount is left.
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved[0], amount);
  // This column was made by the dialog, not by MakeColumns, so 90 is the width the program itself
  // gives a new column.
  EXPECT_EQ(columns->GetColumn(5)->width, 90);
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(ColumnsSettings, AReopenedColumnKeepsItsOwnTitleButTakesNoOther) {
  auto columns = MakeColumns(false, {"Amount", "Amount 1"});
  Run(*columns, [](CColumnsSettingsDialog& d) {
    // Indexes 0 to 2 are the predefined columns, so 3 is "Amount" and 4 is "Amount 1".
    SelectSingleListItem(&d.GetList(), 3);
    WhenOpen<CNewSuperGridColumnDialog>("IDD_SH_NEW_SUPER_GRID_COLUMN", [](CNewSuperGridColumnDialog& f) {
      EXPECT_EQ(f.GetDlgItemText(CNewSuperGridColumnDialog::IDC_FIELDS), Qel::CUnicodeString("Amount"));
      Click(f, Qel::IDOK);
      EXPECT_FALSE(f.GetSafeHwnd()->isVisible()) << "its own title was taken for a duplicate";
    });
    Click(d, CColumnsSettingsDialog::IDC_EDIT);
    SelectSingleListItem(&d.GetList(), 4);
    WhenOpen<CNewSuperGridColumnDialog>("IDD_SH_NEW_SUPER_GRID_COLUMN", [](CNewSuperGridColumnDialog& f) {
      f.SetDlgItemText(CNewColumnDialog::IDC_TITLE, "Amount");
      Click(f, Qel::IDOK);
      // The refused dialog is still open here, and WhenOpen then cancels it. That is why the row
      // and the working column below both still read "Amount 1".
      EXPECT_TRUE(f.GetSafeHwnd()->isVisible()) << "a duplicate title was accepted";
    });
    Click(d, CColumnsSettingsDialog::IDC_EDIT);
    EXPECT_EQ(Rows(d).back(), "+Amount 1");
    EXPECT_EQ(d.GetWorkingColumns().GetColumn(4)->caption, Qel::CUnicodeString("Amount 1"));
  });
  // Exactly one message: the duplicate raised it, while confirming the unchanged title raised
  // none.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CUnicodeString(Qel::CMessage("MSG_SH_COLUMN_NAME_ALREADY_EXISTS")));
}

TEST_F(ColumnsSettings, ALockedRowCannotBeHiddenAndKeepsOKEnabled) {
  auto columns = MakeColumns(true, {"Amount"});
  Run(*columns, [](CColumnsSettingsDialog& d) {
    CColumnsSettingsListControl& l = d.GetList();
    EXPECT_EQ(Rows(d), (std::vector<QString>{"=Number", "+Name", "+Pages", "+Amount"}));
    SelectSingleListItem(&l, 0);
    EXPECT_FALSE(IsEnabled(d, CColumnsSettingsDialog::IDC_HIDE));
    EXPECT_FALSE(IsEnabled(d, CColumnsSettingsDialog::IDC_SHOW));
    EXPECT_FALSE(IsEnabled(d, CColumnsSettingsDialog::IDC_DELETE)) << "a predefined column cannot be deleted";
    l.SetCheck(0, false);  // what a click on the place of the box does
    // A state image of 0 means that no check box is drawn; 1 and 2 would be the unticked and
    // ticked boxes. SetCheck must not give the locked row a box.
    EXPECT_EQ(l.GetItemState(0, LVIS_STATEIMAGEMASK), 0u);
    // The mouse messages of a double click on the row's label.
    const auto doubleClick = [&l](int r) {
      Qel::CRect row;
      l.GetItemRect(r, &row, LVIR_LABEL);
      const LPARAM at = MAKELPARAM(unsigned(row.left + 5), unsigned(row.CenterPoint().y));
      // A double click arrives as down, up, double click, up. The button flag is passed only with
      // the messages where the button is held.
      for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        l.SendMessage(message, message == WM_LBUTTONUP ? WPARAM(0) : WPARAM(MK_LBUTTON), at);
    };
    doubleClick(0);
    EXPECT_EQ(Rows(d).front(), "=Number");
    doubleClick(1);
    EXPECT_EQ(Rows(d)[1], "-Name") << "a double click toggles a row that may be hidden";
    // Starts at 1 to leave out the locked row. With all others unticked, Number alone keeps OK and
    // Apply enabled.
    for (int r = 1; r < l.GetItemCount(); ++r) l.SetCheck(r, false);
    EXPECT_TRUE(IsEnabled(d, Qel::IDOK)) << "the locked column is still shown";
    EXPECT_TRUE(IsEnabled(d, CColumnsSettingsDialog::IDC_APPLY));
    Click(d, Qel::IDOK);
  });
  EXPECT_EQ(Shown(*columns), (std::vector<QString>{"Number"}));
}

// The three runs share one column list, so each starts from what the previous one left.
TEST_F(ColumnsSettings, ApplyOKAndCancelGiveTheListWhatTheySay) {
  auto columns = MakeColumns(false, {"Amount"});
  EXPECT_EQ(Run(*columns,
                [](CColumnsSettingsDialog& d) {
                  CColumnsSettingsListControl& l = d.GetList();
                  SelectSingleListItem(&l, 1);
                  Click(d, CColumnsSettingsDialog::IDC_HIDE);
                  Click(d, CColumnsSettingsDialog::IDC_APPLY);
                  // A hidden row keeps its place, so Pages is still row 2. This second change
                  // comes after Apply and is lost with Cancel.
                  SelectSingleListItem(&l, 2);
                  Click(d, CColumnsSettingsDialog::IDC_HIDE);
                  Click(d, Qel::IDCANCEL);
                }),
            Qel::IDCANCEL);
  EXPECT_EQ(Shown(*columns), (std::vector<QString>{"Number", "Pages", "Amount"})) << "Cancel keeps what Apply gave";
  // The one rebuild comes from Apply; Cancel adds none.
  EXPECT_EQ(rebuilds, 1);

  EXPECT_EQ(Run(*columns,
                [](CColumnsSettingsDialog& d) {
                  CColumnsSettingsListControl& l = d.GetList();
                  for (int r = 0; r < l.GetItemCount(); ++r) l.SetCheck(r, false);
                  EXPECT_FALSE(IsEnabled(d, Qel::IDOK));
                  EXPECT_FALSE(IsEnabled(d, CColumnsSettingsDialog::IDC_APPLY));
                  // Called directly because Click would fail on the disabled button. The dialog
                  // must refuse by itself; the IDCANCEL result comes from the Cancel that WhenOpen
                  // sends afterwards.
                  d.OnOK();  // what Return does with a greyed default button
                  EXPECT_TRUE(d.GetSafeHwnd()->isVisible()) << "a list without columns was accepted";
                }),
            Qel::IDCANCEL);
  EXPECT_EQ(Shown(*columns), (std::vector<QString>{"Number", "Pages", "Amount"}))
      << "Cancel without Apply changes nothing";

  EXPECT_EQ(Run(*columns,
                [](CColumnsSettingsDialog& d) {
                  CColumnsSettingsListControl& l = d.GetList();
                  SelectSingleListItem(&l, 3);
                  Click(d, CColumnsSettingsDialog::IDC_MOVE_UP);
                  // The selection moves with the row, so the second click carries Amount on from 2
                  // to 1. Name is still unticked from the first run's Apply.
                  Click(d, CColumnsSettingsDialog::IDC_MOVE_UP);
                  auto* width = qobject_cast<QLineEdit*>(d.GetDlgItem(CColumnsSettingsDialog::IDC_WIDTH));
                  EXPECT_EQ(width->text(), "90");
                  // Selecting the old text makes the typed digits replace "90" instead of being
                  // added to it.
                  width->selectAll();
                  QTest::keyClicks(width, "123");
                  Qel::CRect row;
                  // Row 1 is now Amount, the selected row, so this drop aims at the row's own
                  // place and must leave the order alone.
                  l.GetItemRect(1, &row, LVIR_BOUNDS);
                  EXPECT_FALSE(l.GetDropTarget()->OnDrop(&l, nullptr, DROPEFFECT_MOVE, row.CenterPoint()))
                      << "a row dropped on itself";
                  EXPECT_EQ(Rows(d), (std::vector<QString>{"+Number", "+Amount", "-Name", "+Pages"}));
                  Click(d, Qel::IDOK);
                }),
            Qel::IDOK);
  ASSERT_EQ(columns->GetColumnCount(), 4);
  EXPECT_EQ(columns->GetColumn(1)->caption, Qel::CUnicodeString("Amount"));
  EXPECT_EQ(columns->GetColumn(1)->width, 123);
}

// With five rows the last is 4, and after its deletion 3 is the last. Both times the selection
// must go to row 0, not to the neighbour above.
TEST_F(ColumnsSettings, DeletingTheLastRowSelectsTheFirst) {
  auto columns = MakeColumns(false, {"Amount", "Amount 1"});
  Run(*columns, [](CColumnsSettingsDialog& d) {
    CColumnsSettingsListControl& l = d.GetList();
    SelectSingleListItem(&l, 4);
    Click(d, CColumnsSettingsDialog::IDC_DELETE);
    EXPECT_EQ(l.GetSelectedRow(), 0);
    SelectSingleListItem(&l, 3);
    Click(d, CColumnsSettingsDialog::IDC_DELETE);
    EXPECT_EQ(l.GetSelectedRow(), 0);
    EXPECT_EQ(Rows(d), (std::vector<QString>{"+Number", "+Name", "+Pages"}));
    EXPECT_EQ(d.GetWorkingColumns().GetColumnCount(), 3);
  });
  // The script never confirms, so WhenOpen cancels and both deletions stay in the working columns.
  EXPECT_EQ(columns->GetColumnCount(), 5) << "cancelled";
}

TEST_F(ColumnsSettings, ARegistrationParameterColumnNeedsAParameterAndKeepsTheChosenOnes) {
  auto columns = std::make_unique<CTestColumns>(false);
  FormsController::IProject* workspace = project->GetWorkspace();
  // With this manager the same Add button opens the registration parameter dialog instead of the
  // field one.
  columns->SetCustomColumnsManager(
      std::make_unique<CRegistrationParameterColumnsManager>(workspace->GetBatchTypes().Get(), workspace));
  Run(*columns, [](CColumnsSettingsDialog& d) {
    WhenOpen<CNewRegistrationParameterColumnDialog>(
        "IDD_SH_NEW_REG_PROPERTY_COLUMN", [](CNewRegistrationParameterColumnDialog& r) {
          EXPECT_FALSE(IsEnabled(r, Qel::IDOK)) << "no parameter chosen yet";
          EXPECT_FALSE(IsEnabled(r, CNewRegistrationParameterColumnDialog::IDC_CHOOSE_PARAMETERS))
              << "no picker installed";
          // Installed while the dialog is open: the button was greyed without a picker, and the
          // update inside the next Click enables it.
          CNewRegistrationParameterColumnDialog::SetPicker(
              [](HWND, FormsController::IBatchTypes* types,
                 CNewRegistrationParameterColumnDialog::TParameters& parameters) {
                EXPECT_NE(types, nullptr);
                parameters = {{7, "Name"}, {3, "Branch"}};
                return true;
              });
          Click(r, CNewRegistrationParameterColumnDialog::IDC_CHOOSE_PARAMETERS);
          // The picker answered Name before Branch, yet Branch is listed first, so unlike the
          // field dialog this one does not keep the order of the answer. The proposed title is the
          // first name listed.
          EXPECT_EQ(r.GetDlgItemText(CNewRegistrationParameterColumnDialog::IDC_PARAMETERS),
                    Qel::CUnicodeString("Branch;Name"));
          EXPECT_EQ(r.GetDlgItemText(CNewColumnDialog::IDC_TITLE), Qel::CUnicodeString("Branch"));
          EXPECT_TRUE(
              r.GetDlgItem(CNewRegistrationParameterColumnDialog::IDC_PARAMETERS)->property("readOnly").toBool());
          Click(r, Qel::IDOK);
        });
    Click(d, CColumnsSettingsDialog::IDC_ADD);
    EXPECT_EQ(Rows(d).back(), "+Branch");
    Click(d, Qel::IDOK);
  });
  ASSERT_EQ(columns->GetColumnCount(), 4);
  const auto& data = static_cast<const CRegistrationParameterColumn&>(*columns->GetColumn(3)->customData);
  EXPECT_EQ(data.GetParameterName(3), Qel::CUnicodeString("Branch"));
  EXPECT_EQ(data.GetParameterName(7), Qel::CUnicodeString("Name"));

  // A cancelled new column is not added.
  Run(*columns, [](CColumnsSettingsDialog& d) {
    // The empty script leaves the dialog to the Cancel of WhenOpen. The count stays at the four
    // columns of the first run, even though the outer dialog is then confirmed.
    WhenOpen<CNewRegistrationParameterColumnDialog>("IDD_SH_NEW_REG_PROPERTY_COLUMN",
                                                    [](CNewRegistrationParameterColumnDialog&) {});
    Click(d, CColumnsSettingsDialog::IDC_ADD);
    EXPECT_EQ(d.GetWorkingColumns().GetColumnCount(), 4);
    Click(d, Qel::IDOK);
  });
  EXPECT_EQ(columns->GetColumnCount(), 4);
}

}  // namespace

}  // namespace QV_FILE_NS
