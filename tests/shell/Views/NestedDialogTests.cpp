// Nested dialogs in container pages and dialogs: which edits mark the page modified, read-only pages and
// nested dialogs, replacing a nested dialog, saving through the nested dialogs first.

#include "Views/ContainerDialog.h"
#include "Views/ContainerPage.h"

#include "QelError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Builds dialog templates as .ui files in a temporary directory, shows one as a page in a property
// sheet or as a container dialog, and places the other in its slot control. Nested dialogs and the
// page's saving exchange append to one shared log, so the tests can compare the order of creation,
// saving and deletion. The fixture clears that log and creates the sheet before it turns on
// modified tracking. The page or container owns a dialog it has accepted, and the tests keep plain
// pointers to it.
enum : UINT {
  ID_PUSH = 1001,
  ID_CHECK = 1002,
  ID_RADIO = 1003,
  ID_EDIT = 1004,
  ID_LABEL = 1005,
  ID_COMBO = 1006,
  ID_SLOT = 1100,
  ID_NESTED_EDIT = 2001,
  ID_NESTED_CHECK = 2002,
  ID_NESTED_LABEL = 2003
};

// The two-argument arg call fills %1 and %2 together; the single calls then each fill the lowest
// marker left, so y, id and extra must stay in this order. The name doubles as the text. Controls
// are 24 high, so the callers' steps of 30 keep them from overlapping: y 10 ends at 34 and the
// next starts at 40.
QString Control(const char* cls, const char* name, UINT id, int y, const char* extra = "") {
  return QString(
             "<widget class=\"%1\" name=\"%2\"><property name=\"geometry\"><rect><x>10</x><y>%3</y><width>120</width>"
             "<height>24</height></rect></property><property name=\"ctrlId\" "
             "stdset=\"0\"><number>%4</number></property>"
             "<property name=\"text\"><string>%2</string></property>%5</widget>")
      .arg(cls, name)
      .arg(y)
      .arg(id)
      .arg(extra);
}

// The name becomes the file name, the class and the root widget's name, so IDD_TEST_PAGE gives
// IDD_TEST_PAGE.ui. Writing again under the same name replaces the earlier template.
QString WriteTemplate(const QTemporaryDir& dir, const char* name, const QString& controls) {
  const QString path = dir.filePath(QString(name) + ".ui");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(
      QString(
          "<?xml version=\"1.0\"?><ui version=\"4.0\"><class>%1</class><widget class=\"QWidget\" name=\"%1\">"
          "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>400</width><height>300</height></rect></property>"
          "%2</widget></ui>")
          .arg(name, controls)
          .toUtf8());
  return path;
}

// The static lives as long as the process and is shared by all tests here, which is why SetUp
// empties it instead of relying on a fresh one.
std::vector<QString>& Log() {
  static std::vector<QString> log;
  return log;
}

class CLoggedNested : public CNestedDialog {
public:
  // The value of saves is what SaveData will answer. Construction writes nothing to the log, so
  // building a dialog early does not disturb the order that a test compares.
  CLoggedNested(const QString& file, const QString& name, bool saves = true)
      : CNestedDialog("IDD_TEST_NESTED"), m_name(name), m_saves(saves) {
    SetTemplateFile(file);
  }
  ~CLoggedNested() override { Log().push_back("delete " + m_name); }
  // The entry is written when the window is initialised, not when the object is built. A dialog
  // that is refused before its creation therefore leaves just its delete entry.
  bool OnInitDialog() override {
    Log().push_back("create " + m_name);
    return CNestedDialog::OnInitDialog();
  }
  // Answers with the fixed flag and does not call the base class; false plays a dialog that
  // refuses to save.
  bool SaveData() override {
    Log().push_back("save " + m_name);
    return m_saves;
  }

private:
  QString m_name;
  bool m_saves;
};

class CTestPage : public CContainerPage {
public:
  explicit CTestPage(const QString& file) : CContainerPage("IDD_TEST_PAGE") { SetTemplateFile(file); }
  bool OnSetActive() override {
    ++activations;
    return CContainerPage::OnSetActive();
  }
  // Just the saving direction is logged. An exchange that loads the controls leaves no trace, so
  // the expected logs need no entry for it.
  void DoDataExchange(CDataExchange& dx) override {
    if (dx.IsSaving()) Log().push_back("save page");
  }
  int activations = 0;
};

class NestedDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    Log().clear();
    pageFile =
        WriteTemplate(dir, "IDD_TEST_PAGE",
                      Control("QPushButton", "push", ID_PUSH, 10) + Control("QCheckBox", "check", ID_CHECK, 40) +
                          Control("QRadioButton", "radio", ID_RADIO, 70) + Control("QLineEdit", "edit", ID_EDIT, 100) +
                          Control("QLabel", "label", ID_LABEL, 130) + Control("QComboBox", "combo", ID_COMBO, 160) +
                          Control("QFrame", "slot", ID_SLOT, 190));
    nestedFile = WriteTemplate(dir, "IDD_TEST_NESTED",
                               Control("QLineEdit", "nestedEdit", ID_NESTED_EDIT, 0) +
                                   Control("QCheckBox", "nestedCheck", ID_NESTED_CHECK, 30) +
                                   Control("QLabel", "nestedLabel", ID_NESTED_LABEL, 60));
    page = std::make_unique<CTestPage>(pageFile);
    // The sheet gets a plain pointer; the page stays owned by the fixture.
    sheet.AddPage(page.get());
    // A failure here ends SetUp and the test body is skipped, but TearDown still runs, so it has
    // to cope with a sheet that has no window.
    ASSERT_TRUE(sheet.Create(nullptr));
    page->EnableModifiedTracking(true);
  }
  void TearDown() override {
    // A test may have destroyed the sheet itself, as the replacement test does.
    if (sheet.IsWindow()) sheet.DestroyWindow();
  }
  // Returns a plain pointer after ownership has moved to the page. It dangles as soon as another
  // dialog is placed in the same slot or the sheet's window is destroyed.
  CLoggedNested* PlaceNested(const QString& name, bool saves = true) {
    auto nested = std::make_unique<CLoggedNested>(nestedFile, name, saves);
    CLoggedNested* raw = nested.get();
    page->SetNestedDialog(std::move(nested), ID_SLOT);
    return raw;
  }
  // Sends the key press directly, so the edit has handled the letter before the call returns and
  // the caller can check the page at once.
  static void Type(QWidget* edit) {
    edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(edit, &key);
  }

  // Members are destroyed in reverse order: the page goes before the sheet that was given its
  // pointer, and the directory with the templates goes last. TearDown has already destroyed the
  // sheet's window by then.
  QTemporaryDir dir;
  QString pageFile, nestedFile;
  CPropertySheet sheet{"Sheet"};
  std::unique_ptr<CTestPage> page;
};

}  // namespace

TEST_F(NestedDialogs, OnlyEditsOfControlsThatHoldValuesMarkThePage) {
  CLoggedNested* nested = PlaceNested("A");
  struct TCase {
    CWindow* owner;
    UINT id;
    bool marks;
  };
  // The push button is the one case that holds no value and must not mark. The last two cases
  // belong to the nested dialog, whose edits have to reach the page around it.
  const TCase cases[] = {
      {page.get(), ID_PUSH, false}, {page.get(), ID_CHECK, true},    {page.get(), ID_RADIO, true},
      {page.get(), ID_EDIT, true},  {nested, ID_NESTED_CHECK, true}, {nested, ID_NESTED_EDIT, true},
  };
  for (const TCase& c : cases) {
    // Without this reset, a mark left by one case would make the next one pass or fail wrongly.
    page->SetModified(false);
    QWidget* control = c.owner->GetDlgItem(c.id);
    ASSERT_TRUE(control) << c.id;
    // Check boxes, radio buttons and push buttons share the button base class and are clicked;
    // what remains in the table is an edit and gets a letter.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
      button->click();
    else
      Type(control);
    EXPECT_EQ(page->IsModified(), c.marks) << c.id;
  }
  // Without tracking nothing marks.
  page->EnableModifiedTracking(false);
  // The last case left the page marked, so the mark is cleared before the untracked click.
  page->SetModified(false);
  qobject_cast<QAbstractButton*>(page->GetDlgItem(ID_CHECK))->click();
  EXPECT_FALSE(page->IsModified());
}

TEST_F(NestedDialogs, AReadOnlyNestedDialogNeverMarksThePage) {
  CLoggedNested* nested = PlaceNested("A");
  QWidget* check = nested->GetDlgItem(ID_NESTED_CHECK);
  // Packed as a button's own notification would be: the control ID in the low word, the code in
  // the high word.
  const WPARAM click = MAKEWPARAM(ID_NESTED_CHECK, BN_CLICKED);
  page->SetNestedDialogEditable(false, ID_SLOT);
  EXPECT_FALSE(check->isEnabled());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(nested->GetDlgItem(ID_NESTED_EDIT))->isReadOnly());
  page->SetModified(false);
  // A disabled check box takes no clicks, so the notification is sent to the dialog directly. This
  // shows that the read-only state itself stops the mark, not just the disabled control.
  nested->SendMessage(WM_COMMAND, click, LPARAM(check));
  EXPECT_FALSE(page->IsModified());
  page->SetNestedDialogEditable(true, ID_SLOT);
  // The very same message marks the page once editing is allowed, which proves that the silence
  // above came from the read-only state.
  nested->SendMessage(WM_COMMAND, click, LPARAM(check));
  EXPECT_TRUE(page->IsModified());
}

TEST_F(NestedDialogs, ReplacingANestedDialogDeletesTheOldOneFirst) {
  PlaceNested("A");
  QWidget* slot = page->GetDlgItem(ID_SLOT);
  EXPECT_FALSE(slot->isVisible());
  CLoggedNested* b = PlaceNested("B");
  // PlaceNested builds B before the page lets go of A, yet B's window is created after A's
  // deletion. Two dialogs never share the slot.
  EXPECT_EQ(Log(), (std::vector<QString>{"create A", "delete A", "create B"}));
  EXPECT_EQ(page->GetNestedDialog(ID_SLOT), b);
  EXPECT_FALSE(slot->isVisible());
  EXPECT_EQ(b->GetSafeHwnd()->geometry(), slot->geometry());
  // The dialog is embedded as a child widget, not opened as a window of its own.
  EXPECT_FALSE(b->GetSafeHwnd()->isWindow());
  // Destroying the sheet's window deletes the nested dialog although the page object lives on, so
  // b must not be used after this line.
  sheet.DestroyWindow();
  EXPECT_EQ(Log().back(), "delete B");
}

TEST_F(NestedDialogs, MakeReadOnlyLeavesStaticsAlone) {
  CLoggedNested* nested = PlaceNested("A");
  page->MakeReadOnly();
  EXPECT_FALSE(page->IsModifiedTrackingEnabled());
  EXPECT_TRUE(page->GetDlgItem(ID_LABEL)->isEnabled());
  EXPECT_TRUE(nested->GetDlgItem(ID_NESTED_LABEL)->isEnabled());
  // Controls without a read-only mode are disabled instead; the edit checked below stays enabled
  // and just refuses changes.
  for (UINT id : {ID_PUSH, ID_CHECK, ID_RADIO, ID_COMBO}) EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
  auto* edit = qobject_cast<QLineEdit*>(page->GetDlgItem(ID_EDIT));
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_FALSE(nested->IsEditable());
  EXPECT_TRUE(nested->GetSafeHwnd()->isEnabled()) << "the nested dialog itself is not disabled";
}

TEST_F(NestedDialogs, NestedDialogsSaveFirstAndARefusalKeepsThePageData) {
  PlaceNested("A", false);
  // The nested dialog answers false, so the page's own exchange does not run: the last entry is
  // "save A", not "save page".
  EXPECT_FALSE(page->SaveData());
  EXPECT_EQ(Log().back(), "save A");
  PlaceNested("B", true);
  // Drops the entries from placing B, so the comparison below covers the saving alone.
  Log().clear();
  EXPECT_TRUE(page->SaveData());
  EXPECT_EQ(Log(), (std::vector<QString>{"save B", "save page"}));
}

TEST_F(NestedDialogs, TheActivationGuardSkipsThePageHandling) {
  // Creating the sheet may already have activated the page, so the test compares with this count
  // instead of zero.
  const int before = page->activations;
  page->SetActivationGuard(true);
  NMHDR header;
  header.code = PSN_SETACTIVE;
  // The guarded message is answered with 0 and does not reach OnSetActive. Sent again without the
  // guard, it raises the count by exactly one.
  EXPECT_EQ(page->SendMessage(WM_NOTIFY, 0, LPARAM(&header)), 0);
  EXPECT_EQ(page->activations, before);
  page->SetActivationGuard(false);
  page->SendMessage(WM_NOTIFY, 0, LPARAM(&header));
  EXPECT_EQ(page->activations, before + 1);
}

TEST_F(NestedDialogs, BrokenPlacementsAreInternalErrors) {
  EXPECT_THROW(page->SetNestedDialog(nullptr, ID_SLOT), Qel::CInternalError);
  // No control in the page template has this ID, so there is no slot to take the dialog.
  EXPECT_THROW(page->SetNestedDialog(std::make_unique<CLoggedNested>(nestedFile, "X"), 4711), Qel::CInternalError);
  // Asking for a dialog in an empty slot is an error too, not a null result. It also shows that
  // the failed null placement left nothing behind.
  EXPECT_THROW(page->GetNestedDialog(ID_SLOT), Qel::CInternalError);
  CLoggedNested loose(nestedFile, "loose");
  // A nested dialog cannot be created without a parent.
  EXPECT_THROW(loose.Create(nullptr), Qel::CInternalError);
}

TEST_F(NestedDialogs, AContainerDialogTakesCreatedDialogsAndLeavesThePlaceholderShown) {
  CContainerDialog container("IDD_TEST_PAGE");
  container.SetTemplateFile(pageFile);
  ASSERT_TRUE(container.Create(nullptr));
  auto notCreated = std::make_unique<CLoggedNested>(nestedFile, "X");
  // A page creates the dialog it is given, but a container expects one whose window already exists
  // and refuses this one.
  EXPECT_THROW(container.SetNestedDialog(std::move(notCreated), ID_SLOT), Qel::CInternalError);
  auto child = std::make_unique<CLoggedNested>(nestedFile, "C");
  // The container's window has to be the parent, so the container is created first.
  child->Create(container.GetSafeHwnd());
  container.SetNestedDialog(std::move(child), ID_SLOT);
  EXPECT_TRUE(container.GetDlgItem(ID_SLOT)->isVisible());
  EXPECT_EQ(container.GetNestedDialog(ID_SLOT)->GetSafeHwnd()->geometry(), container.GetDlgItem(ID_SLOT)->geometry());
  // As with the page, destroying the window deletes the nested dialog while the container object
  // still exists.
  container.DestroyWindow();
  EXPECT_EQ(Log().back(), "delete C");
}

}  // namespace QV_FILE_NS
