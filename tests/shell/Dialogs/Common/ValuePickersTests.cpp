// The pickers the program installs: characters and repetitions for the expressions button, registration parameters
// and fields for the columns a user adds to the explorer lists, each driven in its real dialog.

#include "Dialogs/Common/ValuePickers.h"

#include "AppTestSupport.h"
#include "Services/ListColumns.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Frame/MainFrame.h"
#include "Project/ProjectView.h"
#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "Tools/ExpressionsButton.h"
#include "Dialogs/Common/ColumnsSettingsDialog.h"
#include "Dialogs/Common/NewColumnDialogs.h"

#include "EngineObjects.h"
#include "WexDialog.h"
#include "WexMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QBitArray>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;
using namespace FormsController;

namespace {

// Tests of the value pickers that run inside the dialogs that use them. A test first queues a
// script with WhenPickerOpen and then makes the click or command that opens the dialog; the script
// runs while that dialog is up, finds it by its template key, works its controls and closes it,
// and the opening call returns with the result. Where one dialog opens another, the inner script
// is queued inside the outer one just before the click. The installed pickers and the last repeat
// choice are static state shared between tests, so they are reset around the tests.
template <class T>
T* FindPickerDialog(const char* templateKey) {
  // Hidden windows are passed over. The first visible match decides: if its window object is not a
  // T, the cast gives null and the search ends there.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == templateKey) return dynamic_cast<T*>(CWindow::FromHandlePermanent(w));
  return nullptr;
}

void ClickPickerButton(CDialog& dialog, UINT id) {
  // Brings the enabled states up to date with what the script has just typed or chosen; without it
  // the check below could read an old state. A failed assertion leaves only this helper, and the
  // calling script goes on.
  dialog.UpdateControls();
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(button) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
}

// Runs the script in the dialog of the key once the current code opens it; the script ends it (Cancel when not).
template <class T>
void WhenPickerOpen(const char* templateKey, std::function<void(T&)> script) {
  // The timer cannot fire before control returns to an event loop, which is the one the opened
  // dialog runs. By then this function has returned, so the script is captured by value; the key
  // is captured as a bare pointer and must outlive the call, as a string literal does.
  QTimer::singleShot(0, [templateKey, script] {
    T* dialog = FindPickerDialog<T>(templateKey);
    if (!dialog) {
      ADD_FAILURE() << templateKey << " is not up";
      return;
    }
    script(*dialog);
    // A script that ends early on a failed assertion, or never closes the dialog, would leave the
    // opening call waiting; Cancel lets it return. IsWindow is asked first because the script may
    // already have ended the dialog.
    if (dialog->IsWindow() && dialog->GetSafeHwnd()->isVisible()) ClickPickerButton(*dialog, Qel::IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------- expressions

class CPickersPiecesDialog : public CDialog {
public:
  enum : UINT { IDC_EXPRESSION = 1714, IDC_PIECES = 1715 };
  CPickersPiecesDialog() { SetTemplateFile(QStringLiteral(QV_SOURCE_DIR "/tests/shell/RegExpEditDialog.ui")); }
  bool OnInitDialog() override {
    button.SubclassDlgItem(IDC_PIECES, this);
    return CDialog::OnInitDialog();
  }
  QLineEdit* Edit() { return qobject_cast<QLineEdit*>(GetDlgItem(IDC_EXPRESSION)); }
  QPushButton* Button() { return qobject_cast<QPushButton*>(GetDlgItem(IDC_PIECES)); }

  // Constructed with the id of the edit it writes to, which is where the tests read the inserted
  // text.
  CExpressionsButton button{IDC_EXPRESSION};
};

class InstalledExpressionPickers : public ::testing::Test {
protected:
  void SetUp() override {
    // The repeat dialog remembers its last choice beyond its own lifetime, so without this the
    // result would depend on which test ran before.
    CRepeatDialog::ResetRemembered();
    InstallPickerDialogs();
    ASSERT_TRUE(dialog.Create(nullptr));
  }
  void TearDown() override {
    CExpressionsButton::SetSymbolsPicker(nullptr);
    CExpressionsButton::SetRepeatPicker(nullptr);
    CNewRegistrationParameterColumnDialog::SetPicker(nullptr);
    CNewSuperGridColumnDialog::SetPicker(nullptr);
    dialog.DestroyWindow();
  }
  // Clicks the button and chooses the command in its menu; answers the texts of disabled items.
  QStringList Choose(UINT command) { return MenuTest::ChooseFromButtonMenu(dialog.Button(), command); }

  // Declared before the dialog, so it is built first and destroyed last and is there for the
  // dialog's whole life.
  QvTest::CScriptedMessages messages;
  CPickersPiecesDialog dialog;
};

TEST_F(InstalledExpressionPickers, TheCharacterPickerOffersItsCommandsAndItsCharactersAreEscaped) {
  // Only the returned list of disabled items matters here; no picker script is queued for this
  // call.
  EXPECT_TRUE(Choose(0).isEmpty()) << "with the pickers installed every command is offered";
  dialog.Edit()->setText("x");
  dialog.Edit()->setCursorPosition(1);
  WhenPickerOpen<CSymbolsDlg>("IDD_SH_SYMBOLS", [](CSymbolsDlg& symbols) {
    EXPECT_EQ(symbols.GetSafeHwnd()->windowTitle(), Qel::CMessage("MSG_SH_SYMBOLS_GROUP").Q());
    CSymbolsWnd* grid = symbols.GetGrid();
    ASSERT_TRUE(grid);
    // Picked in the grid: a, the hyphen and the closing bracket.
    for (const char16_t ch : {u'a', u'-', u']'}) {
      // PoolIndex gives the character's bit in the grid's selection; a negative answer would mean
      // that the grid does not offer it.
      const int index = symbols.PoolIndex(ch);
      ASSERT_GE(index, 0);
      // The present selection is read, extended by one bit and written back, so the characters
      // picked earlier stay selected.
      QBitArray selection = grid->GetSelection();
      selection.setBit(index);
      grid->SetSelection(selection);
    }
    // By code the hyphen (0x2D) comes before the bracket (0x5D) and the letter a (0x61), whatever
    // the order of picking.
    EXPECT_EQ(symbols.GetDlgItemText(CSymbolsDlg::IDC_LETTERS).Q(), "-]a") << "the edit follows the grid, sorted";
    ClickPickerButton(symbols, Qel::IDOK);
  });
  Choose(CExpressionsButton::ID_ONE_OF);
  EXPECT_EQ(dialog.Edit()->text(), "x[\\-\\]a]");
  // The text has eight characters, since each backslash counts as one, so position 7 lies just
  // before the closing bracket.
  EXPECT_EQ(dialog.Edit()->cursorPosition(), 7) << "typing goes on inside the brackets";

  // Typed into the edit, and cancelled.
  dialog.Edit()->setText("");
  WhenPickerOpen<CSymbolsDlg>("IDD_SH_SYMBOLS", [](CSymbolsDlg& symbols) {
    auto* edit = qobject_cast<QLineEdit*>(symbols.GetDlgItem(CSymbolsDlg::IDC_LETTERS));
    // The repeated z is dropped and the rest sorted, which leaves yz for the class.
    edit->setText("zyz");
    ClickPickerButton(symbols, Qel::IDOK);
  });
  Choose(CExpressionsButton::ID_NONE_OF);
  EXPECT_EQ(dialog.Edit()->text(), "[^yz]");
  dialog.Edit()->setText("");
  // The empty script leaves the dialog up, so WhenPickerOpen itself presses Cancel.
  WhenPickerOpen<CSymbolsDlg>("IDD_SH_SYMBOLS", [](CSymbolsDlg&) {});
  Choose(CExpressionsButton::ID_ONE_OF);
  EXPECT_EQ(dialog.Edit()->text(), "[]") << "a cancelled pick inserts an empty class";
}

TEST_F(InstalledExpressionPickers, TheRepeatDialogBuildsTheQuantifierAndRefusesAWrongRange) {
  // One mode of the dialog: the radio button that selects it, the edits that mode reads and the
  // quantifier it should insert. An open bound is left out beside the hyphen, so at least 0 reads
  // {0-} and any number reads {-}.
  struct CRepeatCase {
    UINT radio;
    std::vector<std::pair<UINT, const char*>> edits;
    const char* expected;
  };
  const CRepeatCase cases[] = {
      {CRepeatDialog::IDC_EXACTLY, {{CRepeatDialog::IDC_COUNT, "3"}}, "{3}"},
      {CRepeatDialog::IDC_FROM_TO, {{CRepeatDialog::IDC_LOWER, "2"}, {CRepeatDialog::IDC_UPPER, "5"}}, "{2-5}"},
      {CRepeatDialog::IDC_AT_LEAST, {{CRepeatDialog::IDC_MINIMUM, "0"}}, "{0-}"},
      {CRepeatDialog::IDC_ANY, {}, "{-}"},
  };
  for (const CRepeatCase& c : cases) {
    // Emptied for each case, so that the edit ends up holding the new quantifier alone.
    dialog.Edit()->setText("");
    // The case can be captured by reference because Choose below runs the script before this round
    // of the loop ends.
    WhenPickerOpen<CRepeatDialog>("IDD_SH_REGEXP_REPEAT_COUNT", [&c](CRepeatDialog& repeat) {
      qobject_cast<QRadioButton*>(repeat.GetDlgItem(c.radio))->click();
      for (const auto& [id, text] : c.edits) repeat.SetDlgItemText(id, text);
      ClickPickerButton(repeat, Qel::IDOK);
    });
    Choose(CExpressionsButton::ID_REPEAT_COUNT);
    EXPECT_EQ(dialog.Edit()->text(), c.expected);
  }
  // The dialog opens again on the mode used last; a range whose upper bound is not above its lower one stays open
  // with its message, and Cancel then inserts nothing.
  dialog.Edit()->setText("");
  WhenPickerOpen<CRepeatDialog>("IDD_SH_REGEXP_REPEAT_COUNT", [](CRepeatDialog& repeat) {
    // Depends on the order of the cases above: the last one accepted was the "any" mode.
    EXPECT_EQ(repeat.IsDlgButtonChecked(CRepeatDialog::IDC_ANY), 1);
    qobject_cast<QRadioButton*>(repeat.GetDlgItem(CRepeatDialog::IDC_FROM_TO))->click();
    repeat.SetDlgItemText(CRepeatDialog::IDC_LOWER, "4");
    repeat.SetDlgItemText(CRepeatDialog::IDC_UPPER, "4");
    // OK is refused for 4 to 4, so the dialog is still up when the script ends and WhenPickerOpen
    // cancels it.
    ClickPickerButton(repeat, Qel::IDOK);
    EXPECT_TRUE(repeat.GetSafeHwnd()->isVisible());
  });
  Choose(CExpressionsButton::ID_REPEAT_COUNT);
  EXPECT_EQ(dialog.Edit()->text(), "");
  // Must hold before the next line, as back() needs at least one record.
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().back().text, Qel::CUnicodeString(Qel::CMessage("MSG_SH_INVALID_RANGE")));
  EXPECT_EQ(CRepeatDialog::GetRepeatText(), Qel::CUnicodeString("{-}")) << "a refused range is not remembered";
}

// Return in a message box over a dialog answers the box, and only the box: the dialog's default button stays.
TEST(PickerDialogKeys, ReturnInAMessageBoxOverADialogDoesNotPressTheDialogsButton) {
  // After the reset the repeat text is {1}, the value compared at the end.
  CRepeatDialog::ResetRemembered();
  CRepeatDialog repeat(nullptr);
  ASSERT_TRUE(repeat.Create(nullptr));
  // A marker: had Return reached the dialog's OK, the remembered text would have become {7}.
  repeat.SetDlgItemText(CRepeatDialog::IDC_COUNT, "7");
  {
    // Gone before the dialog, which would take it along as its child.
    QMessageBox box(QMessageBox::Information, "Quorvant", "Nothing was found.", QMessageBox::Ok, repeat.GetSafeHwnd());
    // Shown without a loop of its own, so that the test can go on and send the key itself.
    box.show();
    QApplication::setActiveWindow(&box);
    QTest::keyClick(box.button(QMessageBox::Ok), Qt::Key_Return);
    // Lets events still waiting be handled, so a late effect of the key on the dialog would show
    // in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.isVisible()) << "the box took its key";
  }
  EXPECT_TRUE(repeat.IsWindow() && repeat.GetSafeHwnd()->isVisible()) << "the dialog under it stays open";
  EXPECT_EQ(CRepeatDialog::GetRepeatText(), Qel::CUnicodeString("{1}")) << "and its OK was not pressed";
  repeat.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------- columns

// The project explorer's batch list, as the administrator meets it, and its columns dialog from its header menu's
// command.
TEST(InstalledColumnPickers, ARegistrationParameterColumnIsMadeThroughTheBatchListsColumnsDialog) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    QvTest::CScriptedMessages messages;
    CMainFrame* frame = app.GetMainFrame();
    // The frame is driven only once the splash screen has gone; the wait gives up after ten
    // seconds.
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(folder, "Claims");
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IBatchType> claims = workspace->GetBatchTypes()->AddNew("Claims");
    const Qel::CPtr<IBatch> monday = workspace->GetBatches()->AddNew("Monday");
    monday->SetBatchType(claims->GetId());
    // Two names on the only batch of this type make three entries in the picker's combo: the blank
    // one, Branch and Customer. They are set out of alphabetical order, so the check on Branch
    // shows the sorting.
    monday->GetRegistrationParameters()->SetValue("Customer", "Smith & Sons");
    monday->GetRegistrationParameters()->SetValue("Branch", "Leeds");
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    CSuperGridView* grid = explorer->GetGrid();
    ASSERT_TRUE(grid);
    const int columnsBefore = grid->GetColumns().GetColumnCount();

    WhenPickerOpen<CColumnsSettingsDialog>("IDD_SH_SUPER_GRID_COLUMNS_SETTINGS", [&](CColumnsSettingsDialog& columns) {
      // Queued before the Add click further down, which opens this dialog and returns only when it
      // has closed.
      WhenPickerOpen<CNewRegistrationParameterColumnDialog>(
          "IDD_SH_NEW_REG_PROPERTY_COLUMN", [&](CNewRegistrationParameterColumnDialog& column) {
            WhenPickerOpen<CSelectRegistrationParameterDialog>(
                "IDD_SH_SELECT_REG_PARAMETERS", [&](CSelectRegistrationParameterDialog& picker) {
                  auto* table =
                      qobject_cast<QTableWidget*>(picker.GetDlgItem(CSelectRegistrationParameterDialog::IDC_LIST));
                  ASSERT_TRUE(table);
                  int row = -1;
                  // The row is looked up by the name of the batch type, so the test does not
                  // depend on the order of the rows; -1 stays if none matches.
                  for (int r = 0; r < table->rowCount(); ++r)
                    if (table->item(r, 0)->text() == "Claims") row = r;
                  ASSERT_GE(row, 0) << "a row per batch type";
                  auto* combo = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
                  ASSERT_TRUE(combo);
                  ASSERT_EQ(combo->count(), 3) << "no choice, then the names the type's batches carry, sorted";
                  EXPECT_EQ(combo->itemText(1), "Branch");
                  // OK's state is worked out on update, so it is refreshed before being read.
                  picker.UpdateControls();
                  EXPECT_FALSE(picker.GetDlgItem(Qel::IDOK)->isEnabled()) << "nothing chosen yet";
                  combo->setCurrentIndex(combo->findText("Customer"));
                  ClickPickerButton(picker, Qel::IDOK);
                });
            ClickPickerButton(column, CNewRegistrationParameterColumnDialog::IDC_CHOOSE_PARAMETERS);
            // The click above has returned, so the picker has closed and its choice is already in
            // the column dialog.
            EXPECT_EQ(column.GetDlgItemText(CNewColumnDialog::IDC_TITLE).Q(), "Customer") << "the title is proposed";
            EXPECT_EQ(column.GetDlgItemText(CNewRegistrationParameterColumnDialog::IDC_PARAMETERS).Q(), "Customer");
            ClickPickerButton(column, Qel::IDOK);
          });
      ClickPickerButton(columns, CColumnsSettingsDialog::IDC_ADD);
      ClickPickerButton(columns, Qel::IDOK);
    });
    // SendMessage returns only after the command is handled, that is after all three nested
    // dialogs have closed, so the grid's columns can be read at once.
    grid->SendMessage(WM_COMMAND, CSuperGridView::kCustomizeColumnsCommand);

    const CListColumns& columns = grid->GetColumns();
    ASSERT_EQ(columns.GetColumnCount(), columnsBefore + 1);
    // A new column goes to the end of the list, behind those counted before.
    const CListColumn* added = columns.GetColumn(columns.GetColumnCount() - 1);
    EXPECT_EQ(added->caption.Q(), "Customer");
    EXPECT_TRUE(added->visible);
    EXPECT_TRUE(messages.Records().empty());
  }));
  // The run installed the program's pickers: later tests begin without them.
  CExpressionsButton::SetSymbolsPicker(nullptr);
  CExpressionsButton::SetRepeatPicker(nullptr);
  CNewRegistrationParameterColumnDialog::SetPicker(nullptr);
  CNewSuperGridColumnDialog::SetPicker(nullptr);
  Qel::SetUserSettingsFile({});
}

}  // namespace

}  // namespace QV_FILE_NS
