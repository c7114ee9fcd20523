// Dialogs from templates: modal runs, data exchange, property pages, and what the dialog looks like.

#include "WexCommonDialogs.h"
#include "WexHtmlHelp.h"
#include "WexTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// The controls' ids as the template has to give them, since GetDlgItem finds the widgets by these
// numbers.
enum : UINT {
  IDC_NAME = 1001,
  IDC_PRIORITY = 1002,
  IDC_VERIFY = 1003,
  IDC_ORDER_SCAN = 1004,
  IDC_ORDER_NAME = 1005,
  IDC_ORDER_DATE = 1006,
  IDC_KIND = 1007
};

// The values a dialog loads from and saves to. kind holds the data of a list item, not its index:
// 20 stands for "TIFF".
struct CValues {
  Qel::CUnicodeString name = "Invoices";
  int priority = 10;
  int verify = BST_INDETERMINATE;
  int order = 2;
  std::intptr_t kind = 20;
};

// Exchanges a CValues with the controls of the template. It keeps a reference, so the values must
// outlive the dialog; onInit lets a test step in once the dialog is set up.
class CExchangeDialog : public CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CExchangeDialog(CValues& values) : m_values(values) {
    SetTemplateFile(WexTest::TemplatePath("ExchangeDialog.ui"));
  }
  std::function<void(CExchangeDialog&)> onInit;
  int nameChanges = 0;
  int orderClicks = 0;

  bool OnInitDialog() override {
    // The items are added before the base initialisation, so that they exist when the values are
    // loaded: kind 20 can select "TIFF" only if an item carries that data.
    auto* kind = qobject_cast<QComboBox*>(GetDlgItem(IDC_KIND));
    kind->addItem("PDF", 10);
    kind->addItem("TIFF", 20);
    kind->addItem("XML", 30);
    const bool result = CDialog::OnInitDialog();
    // At this point the modal loop has not begun, so tests that want to act inside it queue a zero
    // timer from here.
    if (onInit) onInit(*this);
    return result;
  }
  // One list serves loading, checking and saving, so a control added here takes part in all three.
  void DoDataExchange(CDataExchange& dx) override {
    dx.NotEmptyText(IDC_NAME, m_values.name);
    // Both limits are allowed: 400 is stored and 401 refused.
    dx.Int(IDC_PRIORITY, m_values.priority, 1, 400);
    dx.Check(IDC_VERIFY, m_values.verify);
    // Each button is paired with the value it stands for, so order 2 checks the date button.
    dx.Radio({{IDC_ORDER_SCAN, 0}, {IDC_ORDER_NAME, 1}, {IDC_ORDER_DATE, 2}}, m_values.order);
    dx.ListData(IDC_KIND, m_values.kind);
  }
  void DoUpdateUI() override {
    // Keeps OK greyed while the name is empty. The lookup is tested because a dialog need not have
    // such a button.
    if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(!GetDlgItemText(IDC_NAME).IsEmpty());
  }
  void OnNameChange() { ++nameChanges; }
  void OnOrderClicked() { ++orderClicks; }

private:
  CValues& m_values;
};

// Of the three order buttons just IDC_ORDER_NAME is mapped, so clicks on the others don't count.
WEX_MESSAGE_MAP(CExchangeDialog, CDialog,
                {MapControl(EN_CHANGE, IDC_NAME, &CExchangeDialog::OnNameChange),
                 MapControl(BN_CLICKED, IDC_ORDER_NAME, &CExchangeDialog::OnOrderClicked)})

TEST(WexDialog, DoModalAnswersTheIdPassedToCloseDialog) {
  CValues values;
  CExchangeDialog dialog(values);
  // Closing has to wait until the dialog runs, so the timer queued here fires as the first thing
  // in its loop. The id belongs to no button, which shows that the answer is passed through as it
  // is.
  dialog.onInit = [](CExchangeDialog& d) { QTimer::singleShot(0, [&d] { d.CloseDialog(4711); }); };
  EXPECT_EQ(dialog.DoModal(), 4711);
  // The run destroys the window and leaves the object, whose members can still be read.
  EXPECT_FALSE(dialog.IsWindow());
}

TEST(WexDialog, OwnerIsDisabledWhileTheDialogRuns) {
  CFrameWindow owner;
  owner.Create(nullptr, Qel::CRect(0, 0, 400, 300));
  CValues values;
  CExchangeDialog dialog(values);
  // Starts as the opposite of what is expected, as modalInside does, so the test fails if the
  // inner code does not run.
  bool ownerEnabledInside = true;
  HWND modalInside = nullptr;
  dialog.onInit = [&](CExchangeDialog& d) {
    QTimer::singleShot(0, [&] {
      ownerEnabledInside = owner.GetSafeHwnd()->isEnabled();
      modalInside = CModalState::GetCurrentModalWindow();
      d.CloseDialog(Qel::IDCANCEL);
    });
  };
  EXPECT_EQ(dialog.DoModal(owner), Qel::IDCANCEL);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_NE(modalInside, nullptr);
  // Leaving the run must undo both effects: the owner is enabled again and no modal window is
  // recorded.
  EXPECT_TRUE(owner.GetSafeHwnd()->isEnabled());
  EXPECT_EQ(CModalState::GetCurrentModalWindow(), nullptr);
  owner.DestroyWindow();
}

// A modal dialog and a message box that close give the keyboard back to the owner's control that had it, its
// window active again: without a window manager nobody else does, and a window without the keyboard runs no keys.
TEST(WexDialog, TheKeyboardGoesBackToTheOwnersControlWhenADialogOrABoxCloses) {
  QWidget owner;
  auto* layout = new QVBoxLayout(&owner);
  auto* first = new QLineEdit(&owner);
  // The second field has the keyboard, so putting the focus on the owner's first control would not
  // pass.
  auto* typing = new QLineEdit(&owner);
  layout->addWidget(first);
  layout->addWidget(typing);
  owner.show();
  for (const char* what : {"dialog", "box"}) {
    SCOPED_TRACE(what);
    QApplication::setActiveWindow(&owner);
    typing->setFocus();
    // The focus has to be settled before the dialog opens, since the control that has it then is
    // the one to get it back.
    ASSERT_TRUE(QvTest::WaitUntil([&] { return QApplication::focusWidget() == typing; }, 10000));
    if (QByteArray(what) == "dialog") {
      CValues values;
      CExchangeDialog dialog(values);
      dialog.onInit = [](CExchangeDialog& d) { QTimer::singleShot(0, [&d] { d.CloseDialog(Qel::IDCANCEL); }); };
      dialog.DoModal(&owner);
    } else {
      CWexMessageHandler boxes;
      Qel::CMessageHandlerSwitcher use(&boxes);
      // Queued before the blocking call below. The cast finds the box because the real handler
      // shows a QMessageBox.
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          box->button(QMessageBox::Ok)->click();
      });
      Qel::MessageBoxW("Done.", Qel::MB_OK, {}, &owner);
    }
    // Activation arrives through events, so it is awaited. The focus is checked after it, because
    // focusWidget() answers for the active window.
    EXPECT_TRUE(QvTest::WaitUntil([&] { return QApplication::activeWindow() == &owner; }, 10000))
        << "the owner is active";
    EXPECT_EQ(QApplication::focusWidget(), typing) << "and its control has the keyboard";
  }
}

TEST(WexDialog, ExchangeLoadsValidatesOnTheNamedControlAndSaves) {
  QvTest::CScriptedMessages boxes;
  CValues values;
  CExchangeDialog dialog(values);
  // Creates the dialog modeless: the values are loaded and no loop runs, so the test can work on
  // the controls step by step.
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* name = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NAME));
  auto* priority = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PRIORITY));
  auto* verify = qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_VERIFY));
  auto* kind = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_KIND));
  // Load
  EXPECT_EQ(name->text(), "Invoices");
  EXPECT_EQ(priority->text(), "10");
  // The third state, BST_INDETERMINATE, corresponds to Qt's PartiallyChecked.
  EXPECT_EQ(verify->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(IDC_ORDER_DATE))->isChecked());
  EXPECT_EQ(kind->currentText(), "TIFF");

  // Validate refuses the out-of-range number on its control and keeps the dialog open.
  dialog.GetSafeHwnd()->show();
  priority->setText("401");
  // Built as a click on OK sends it: id in the low word, code in the high word, and the button in
  // lParam.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(Qel::IDOK, BN_CLICKED), LPARAM(dialog.GetDlgItem(Qel::IDOK)));
  EXPECT_TRUE(dialog.IsWindow());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage(MSG_WEX_INT_RANGE, "1", "400"));
  // Asks the dialog's window for its focus control, which has an answer even if another window is
  // active.
  EXPECT_EQ(dialog.GetSafeHwnd()->focusWidget(), priority);
  EXPECT_EQ(values.priority, 10) << "a refused pass stores nothing";

  // Not a number at all gets the same message.
  priority->setText("12a");
  // Checks without pressing OK, which adds the second message to the records.
  EXPECT_FALSE(dialog.ValidateData());
  EXPECT_EQ(boxes.Records().back().text, Qel::CMessage(MSG_WEX_INT_RANGE, "1", "400"));

  // Save
  priority->setText(" 400 ");
  name->setText("Receipts");
  verify->setCheckState(Qt::Checked);
  qobject_cast<QRadioButton*>(dialog.GetDlgItem(IDC_ORDER_SCAN))->setChecked(true);
  kind->setCurrentIndex(2);
  // This time lParam is 0, so the command must work without naming the button that sent it.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(Qel::IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(dialog.IsWindow()) << "a modeless dialog closes by destroying itself";
  EXPECT_EQ(values.name, "Receipts");
  // The blanks around the number are ignored, and the upper limit itself is accepted.
  EXPECT_EQ(values.priority, 400);
  EXPECT_EQ(values.verify, BST_CHECKED);
  EXPECT_EQ(values.order, 0);
  // The third item was chosen, index 2, but its data 30 is what gets stored.
  EXPECT_EQ(values.kind, 30);
  // Still the two refusals from above: the successful save showed no message.
  EXPECT_EQ(boxes.Records().size(), 2u);
}

TEST(WexDialog, EmptyRequiredTextIsRefused) {
  QvTest::CScriptedMessages boxes;
  CValues values;
  CExchangeDialog dialog(values);
  ASSERT_TRUE(dialog.Create(nullptr));
  // Blanks alone count as empty for a required text.
  dialog.SetDlgItemText(IDC_NAME, "   ");
  EXPECT_FALSE(dialog.ValidateData());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage(MSG_WEX_NEED_NOT_EMPTY_TEXT));
  dialog.DestroyWindow();
}

TEST(WexDialog, ThreeStateCheckBoxesAndRadioGroupsRoundTripInWindowsOrder) {
  struct CCase {
    int verify;
    int order;
  };
  // Three pairs are enough to cover each state of the check box and each button of the group.
  for (const CCase c : {CCase{BST_UNCHECKED, 0}, CCase{BST_CHECKED, 1}, CCase{BST_INDETERMINATE, 2}}) {
    CValues values;
    values.verify = c.verify;
    values.order = c.order;
    CExchangeDialog dialog(values);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_VERIFY), c.verify);
    CValues saved;
    // Starts from a different value, for example (2 + 1) % 3 = 0 for the state 2, so a match at
    // the end can only come from the save.
    saved.verify = (c.verify + 1) % 3;
    saved.order = (c.order + 1) % 3;
    CExchangeDialog reader(saved);
    ASSERT_TRUE(reader.Create(nullptr));
    // The reader's controls are set from the first dialog's and saved back.
    reader.CheckDlgButton(IDC_VERIFY, dialog.IsDlgButtonChecked(IDC_VERIFY));
    // All three buttons are set, the unchecked ones as well, so the reader's own starting choice
    // is cleared.
    for (UINT id : {IDC_ORDER_SCAN, IDC_ORDER_NAME, IDC_ORDER_DATE})
      reader.CheckDlgButton(id, dialog.IsDlgButtonChecked(id));
    // Saves without closing, which is why both dialogs are destroyed by hand below.
    EXPECT_TRUE(reader.SaveData());
    EXPECT_EQ(saved.verify, c.verify);
    EXPECT_EQ(saved.order, c.order);
    dialog.DestroyWindow();
    reader.DestroyWindow();
  }
}

TEST(WexDialog, ControlsNotifyTheDialogAndDefaultButtonsAnswerKeys) {
  CValues values;
  CExchangeDialog dialog(values);
  ASSERT_TRUE(dialog.Create(nullptr));
  // Loading the name may already have counted as a change, so the test compares with the count
  // from before.
  const int before = dialog.nameChanges;
  qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NAME))->setText("X");
  EXPECT_EQ(dialog.nameChanges, before + 1);
  qobject_cast<QRadioButton*>(dialog.GetDlgItem(IDC_ORDER_NAME))->click();
  EXPECT_EQ(dialog.orderClicks, 1);
  // Escape cancels through IDCANCEL.
  MSG escape{dialog.GetSafeHwnd(), WM_KEYDOWN, WPARAM(VK_ESCAPE), 1};
  EXPECT_TRUE(dialog.PreTranslateMessage(&escape));
  EXPECT_FALSE(dialog.IsWindow());
}

TEST(WexDialog, StylesAnswerFromTheWidgetKind) {
  CValues values;
  CExchangeDialog dialog(values);
  ASSERT_TRUE(dialog.Create(nullptr));
  // Plain wrappers attached to widgets the template already made. Their styles must therefore be
  // worked out from the widgets.
  CWindow verify, name, ok;
  ASSERT_TRUE(verify.SubclassDlgItem(IDC_VERIFY, &dialog));
  ASSERT_TRUE(name.SubclassDlgItem(IDC_NAME, &dialog));
  ASSERT_TRUE(ok.SubclassDlgItem(Qel::IDOK, &dialog));
  // The kind of a button is a number in the low bits and not a set of flags, so it is masked out
  // and compared as a whole.
  EXPECT_EQ(verify.GetStyle() & BS_TYPEMASK, DWORD(BS_AUTO3STATE));
  EXPECT_EQ(ok.GetStyle() & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
  EXPECT_TRUE(name.GetStyle() & WS_CHILD);
  EXPECT_FALSE(name.GetStyle() & ES_READONLY);
  // The first argument removes bits and the second adds them. The change must show on the widget
  // itself, not just in a stored style.
  name.ModifyStyle(0, DWORD(ES_READONLY) | DWORD(WS_DISABLED));
  EXPECT_TRUE(qobject_cast<QLineEdit*>(name.GetSafeHwnd())->isReadOnly());
  EXPECT_FALSE(name.IsWindowEnabled());
  // The whole kind is removed before the new one is added, otherwise bits of the old number could
  // stay behind and name a third kind.
  ok.ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(ok.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
  // Flags outside the mask can be added without changing the kind, which is still BS_OWNERDRAW.
  ok.ModifyStyle(0, BS_MULTILINE | BS_RIGHT);
  EXPECT_EQ(ok.GetStyle() & (BS_MULTILINE | BS_RIGHT | BS_TYPEMASK), DWORD(BS_MULTILINE | BS_RIGHT | BS_OWNERDRAW));
  dialog.DestroyWindow();
  // The wrapper must notice that its widget went with the dialog.
  EXPECT_FALSE(verify.IsWindow());
}

TEST(WexDialog, TemplateDialogLooksLikeALinuxDialog) {
  CValues values;
  CExchangeDialog dialog(values);
  ASSERT_TRUE(dialog.Create(nullptr));
  // The dialog is not shown here, so it is given the size its layout asks for before the picture
  // is taken.
  dialog.GetSafeHwnd()->adjustSize();
  const QString folder = QvTest::ScreensDir();
  const QPixmap shot = dialog.GetSafeHwnd()->grab();
  EXPECT_FALSE(shot.isNull());
  // The test checks that a picture was made and saved. It is not compared with another one, so the
  // look is left to a person.
  EXPECT_TRUE(shot.save(folder + "/ExchangeDialog.png"));
  dialog.DestroyWindow();
}

// ---- property pages

class CCountPage : public CPropertyPage {
public:
  // Uses the template of CExchangeDialog but exchanges the priority alone, so the other controls
  // keep what the template gives them.
  CCountPage(int& value, const char* caption) : CPropertyPage("", caption), m_value(value) {
    SetTemplateFile(WexTest::TemplatePath("ExchangeDialog.ui"));
  }
  void DoDataExchange(CDataExchange& dx) override { dx.Int(IDC_PRIORITY, m_value, 1, 400); }
  bool OnSetActive() override {
    ++activations;
    return CPropertyPage::OnSetActive();
  }
  bool OnApply() override {
    ++applies;
    // Starts as true, so the false expected later shows that the page was applied and really asked
    // its sheet.
    wizard = IsWizard();
    return CPropertyPage::OnApply();
  }
  int activations = 0;
  int applies = 0;
  bool wizard = true;

private:
  int& m_value;
};

TEST(WexPropertySheet, PagesActivateRefuseToLeaveWithBadDataAndApply) {
  QvTest::CScriptedMessages boxes;
  // Values, pages and sheet are declared in this order because each refers to the one before. They
  // are destroyed the other way round, the sheet first.
  int first = 5, second = 7;
  CCountPage one(first, "General"), two(second, "Processing");
  CPropertySheet sheet("Batch type");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  int result = 0;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(one.activations, 1);
    // 0 lies below the lower limit of 1, so the page refuses to be left, the sheet stays at index
    // 0 and one message is recorded.
    one.SetDlgItemText(IDC_PRIORITY, "0");
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(boxes.Records().size(), 1u);
    one.SetDlgItemText(IDC_PRIORITY, "6");
    // Marking the page as changed is what enables the Apply button checked next.
    one.SetModified();
    EXPECT_TRUE(sheet.GetDlgItem(ID_APPLY_NOW)->isEnabled());
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(two.activations, 1);
    // OK applies both pages: the first stores its new 6, and the second writes back its unchanged
    // 7.
    sheet.SendMessage(WM_COMMAND, Qel::IDOK, 0);
  });
  result = sheet.DoModal();
  EXPECT_EQ(result, Qel::IDOK);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(second, 7);
  EXPECT_EQ(one.applies, 1);
  EXPECT_EQ(two.applies, 1);
  EXPECT_FALSE(one.wizard);
}

// A page whose own buttons answer its own window, and that counts its updates.
class CUpdatedPage : public CCountPage {
public:
  using CCountPage::CCountPage;
  void DoUpdateUI() override { ++updates; }
  bool OnInitDialog() override {
    const bool result = CCountPage::OnInitDialog();
    // Its default button has an id the sheet does not answer.
    GetDlgItem(Qel::IDOK)->setProperty("ctrlId", 1050);
    return result;
  }
  int updates = 0;
};

// Return in a page presses the sheet's own default button, not a page's; a button that answers its click alone
// answers Return too; and the idle pass of a sheet shown without a modal run reaches its active page.
TEST(WexPropertySheet, ReturnPressesTheSheetsOwnDefaultButtonAndTheIdlePassReachesThePage) {
  QvTest::CScriptedMessages boxes;
  int value = 5;
  {
    CUpdatedPage page(value, "General");
    CPropertySheet sheet("Batch type");
    sheet.AddPage(&page);
    int result = 0;
    QTimer::singleShot(0, [&] {
      QWidget* name = page.GetDlgItem(IDC_NAME);
      name->setFocus();
      QTest::keyClick(name, Qt::Key_Return);
      // A way out if Return did not close the sheet: the run then ends with IDCANCEL and the test
      // fails instead of hanging.
      if (sheet.GetSafeHwnd()->isVisible()) sheet.SendMessage(WM_COMMAND, Qel::IDCANCEL, 0);
    });
    result = sheet.DoModal();
    EXPECT_EQ(result, Qel::IDOK);
    EXPECT_EQ(page.applies, 1);
  }
  {
    // A button of the sheet's own that answers only its clicked signal, as wizards add them.
    CUpdatedPage page(value, "General");
    CPropertySheet sheet("Wizard", true);
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    auto* next = new QPushButton("Next", sheet.GetSafeHwnd());
    int nexts = 0;
    // Nothing else is tied to this button, so a Return that sent a command instead of clicking it
    // would leave nexts at 0.
    QObject::connect(next, &QPushButton::clicked, [&] { ++nexts; });
    // The search also finds the buttons inside the page, so after this loop no other button
    // competes with the new default.
    for (QPushButton* button : sheet.GetSafeHwnd()->findChildren<QPushButton*>()) button->setDefault(false);
    next->setDefault(true);
    // A child added to a window that is already visible stays hidden until it is shown.
    next->show();
    QWidget* name = page.GetDlgItem(IDC_NAME);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(nexts, 1);
    // With its default button greyed, Return must do nothing: the count stays at 1 and the sheet
    // stays open.
    next->setEnabled(false);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(nexts, 1) << "a greyed default button is not pressed";
    EXPECT_TRUE(sheet.IsWindow());

    // Shown without a modal run, the sheet's idle pass updates the page.
    const int before = page.updates;
    RunIdleUpdate();
    EXPECT_GT(page.updates, before);
    sheet.DestroyWindow();
  }
  EXPECT_TRUE(boxes.Records().empty());
}

// The sheet's Help shows the active page's topic (the one its window names, else its template's) through the current
// help object; a topic without a page is told to the user; a wizard has no Help.
TEST(WexPropertySheet, HelpShowsTheActivePagesTopicAndTellsWhenItHasNoPage) {
  QvTest::CScriptedMessages boxes;
  // The pages lie in a folder named like the help file without ".chm", which is where the help
  // object must look for them.
  const QDir folder(QDir(QvTest::NewTempDir()).filePath("Help0"));
  ASSERT_TRUE(folder.mkpath("."));
  for (const char* name : {"index.html", "general.html"}) {
    QFile page(folder.filePath(name));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
  }
  std::vector<QUrl> opened;
  // Records each address instead of opening a browser, and returns true to report success. The
  // former launcher is kept so that it can be put back.
  const CHtmlHelp::TLauncher previous = CHtmlHelp::SetLauncher([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  // The sheet is not told of this object and has to find it as the current one, so it must live
  // while Help is pressed.
  CHtmlHelp help;
  help.SetHelpFile(folder.path() + ".chm");
  int first = 5, second = 7;
  CCountPage one(first, "General"), two(second, "Processing");
  CPropertySheet sheet("Batch type");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  ASSERT_TRUE(sheet.Create(nullptr));
  auto* button = qobject_cast<QPushButton*>(sheet.GetDlgItem(Qel::IDHELP));
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isVisible());
  // A topic is named without its extension: "general" leads to general.html in the folder.
  one.GetSafeHwnd()->setProperty("wexHelpTopic", "general");
  button->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.filePath("general.html")));
  EXPECT_TRUE(boxes.Records().empty());
  // The second page names no topic: its template's, which has no page here.
  ASSERT_TRUE(sheet.SetActivePage(1));
  button->click();
  // Still the one page from before: the missing topic opened nothing and gave a message that names
  // it instead.
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(boxes.Records()[0].text.Q().contains("_default")) << boxes.Records()[0].text.Q().toStdString();
  sheet.DestroyWindow();

  CCountPage page(first, "General");
  CPropertySheet wizard("Wizard", true);
  wizard.AddPage(&page);
  ASSERT_TRUE(wizard.Create(nullptr));
  EXPECT_FALSE(wizard.GetDlgItem(Qel::IDHELP));
  wizard.DestroyWindow();
  // The launcher set above refers to a local of this test, so it must be replaced before the test
  // ends.
  CHtmlHelp::SetLauncher(previous);
}

}  // namespace

}  // namespace QV_FILE_NS
