// The project's recognition page over a real project file: the classification tree loaded and cleared at once
// (with the question for a tree no section uses, and files that are no tree refused), the recognition flag and
// the empty-page settings written when the sheet applies and read again after the project is reopened.

#include "Dialogs/Common/EmptyPageSettingsDialog.h"
#include "Dialogs/SettingsPages/ProjectRecognitionPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineClassification.h"
#include "EngineObjects.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Fixture with a new project in a temporary folder that also takes the classification files the
// tests write. Tests open the page through OpenPage, change it, and read the result from the
// project's default batch type, either at once or after Reopen. Answers to questions are queued in
// the scripted messages before the call that asks them.
class ProjectRecognitionPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Claims", 0);
  }
  void TearDown() override {
    if (project->IsOpen()) project->CloseProject();
  }
  // The path is read before closing because the same object is then opened from it; pages of an
  // earlier sheet are not used after this.
  void Reopen() {
    const QString path = project->GetPath().Q();
    project->CloseProject();
    project->OpenProject(path);
  }
  // The local QFile closes on return and so writes out its buffer, which means the caller can load
  // the returned path straight away.
  QString WriteFile(const QString& name, const QByteArray& content) {
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }
  // Asked from the project on each call, so a test does not hold on to a batch type from before
  // Reopen.
  Qel::CPtr<IBatchType> DefaultType() { return project->GetProjectProperties()->GetDefaultBatchType(); }
  // The recognition page of a sheet over the project, activated.
  CProjectRecognitionPage* OpenPage(CSettingsDialog& sheet) {
    EXPECT_TRUE(sheet.Create(&host));
    // The page is found by its type, so this works whatever its position in the sheet.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* page = dynamic_cast<CProjectRecognitionPage*>(sheet.GetSettingsPage(i))) {
        EXPECT_TRUE(sheet.SetActivePage(i));
        return page;
      }
    // ASSERT macros need a function that returns void, so the failure is recorded here and null
    // returned. Callers must check the pointer before use.
    ADD_FAILURE() << "no recognition page";
    return nullptr;
  }
  // The button's caption is the visible sign of whether the sheet can still take everything back:
  // it reads "Close" once a change has been made at once.
  static QString CancelText(CSettingsDialog& sheet) {
    return qobject_cast<QPushButton*>(sheet.GetDlgItem(Qel::IDCANCEL))->text();
  }

  QvTest::CScriptedMessages messages;
  QString folder;
  Qel::CPtr<IProject> project;
  QWidget host;
};

// A well-formed file: the header line, then a name, a text and two classes. The page is expected
// to show them as "Invoices", "Supplier invoices" and a count of "2".
const QByteArray TwoClassTree = "QVCFL 1\nname=Invoices\ntext=Supplier invoices\nclass=Invoice\nclass=Credit note\n";

}  // namespace

// Each file is read by both ways in, the wrapper's Load, which returns false, and
// ReadClassificationFile, which throws. Both must give the same verdict.
TEST(ClassificationFiles, OnlyRegularSmallWellFormedFilesAreTrees) {
  RegisterEngineClasses();
  const QString dir = QvTest::NewTempDir();
  // Windows line ends are accepted. The bytes 0xFF and 0xFE cannot occur in UTF-8. The huge file
  // holds the limit's worth of line feeds after an 8-byte header line, so it is 8 bytes over the
  // limit.
  struct TCase {
    const char* name;
    QByteArray content;
    bool tree;
  } const cases[] = {
      {"good.cfl", TwoClassTree, true},
      {"crlf.cfl", "QVCFL 1\r\nname=A\r\nclass=One\r\n", true},
      {"nohead.cfl", "name=A\nclass=One\n", false},
      {"unknown.cfl", "QVCFL 1\nname=A\nshape=round\n", false},
      {"twice.cfl", "QVCFL 1\nclass=One\nclass=One\n", false},
      {"blankclass.cfl", "QVCFL 1\nclass= \n", false},
      {"notutf8.cfl", QByteArray("QVCFL 1\nname=\xff\xfe\n"), false},
      {"huge.cfl", "QVCFL 1\n" + QByteArray(int(MaxClassificationFileSize), '\n'), false},
  };
  for (const TCase& c : cases) {
    QFile file(dir + "/" + c.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    // Closed before loading, so that the content is on disk and not in the buffer.
    file.close();
    const auto tree = Qel::CreateObject<IClassificationTreeWrapper>("Pellomar9Controller.ClassificationTreeWrapper");
    EXPECT_EQ(tree->Load(file.fileName()), c.tree) << c.name;
    // Stays true unless the catch clears it. The key is compared too, so an error of another kind
    // does not pass for a refusal.
    bool read = true;
    try {
      ReadClassificationFile(file.fileName());
    } catch (const Qel::CError& e) {
      read = false;
      EXPECT_EQ(e.Key(), "ERR_EN_BAD_CLASSIFICATION_FILE");
    }
    EXPECT_EQ(read, c.tree) << c.name;
  }
  // A folder is not a file, even named like one.
  ASSERT_TRUE(QDir(dir).mkdir("folder.cfl"));
  const auto tree = Qel::CreateObject<IClassificationTreeWrapper>("Pellomar9Controller.ClassificationTreeWrapper");
  EXPECT_FALSE(tree->Load(dir + "/folder.cfl"));
  EXPECT_THROW(ReadClassificationFile(dir + "/folder.cfl"), Qel::CError);
}

// Neither loading nor clearing waits for Apply: the batch type is checked right after each call,
// and ApplyChanges is not called at all.
TEST_F(ProjectRecognitionPageTest, ATreeNoSectionUsesIsLoadedOnlyOnYesAndClearingTakesEffectAtOnce) {
  const QString path = WriteFile("invoices.cfl", TwoClassTree);
  CSettingsDialog sheet({project}, false, project->GetUndoStack().Get());
  CProjectRecognitionPage* page = OpenPage(sheet);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_NAME),
            Qel::GetMessageText("MSG_SH_CLASS_TREE_NOT_LOADED"));
  // Load and Clear are enabled in turn: Load while no tree is stored, Clear while one is.
  EXPECT_TRUE(page->GetDlgItem(CProjectRecognitionPage::IDC_LOAD_CLASSIFICATION)->isEnabled());
  EXPECT_FALSE(page->GetDlgItem(CProjectRecognitionPage::IDC_CLEAR_CLASSIFICATION)->isEnabled());

  // No: nothing changes, and Cancel still cancels.
  messages.Handler().PushAnswer(Qel::IDNO);
  // The question is asked and answered inside this call, which is why the answer had to be queued
  // first.
  page->LoadClassificationFile(path);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_USELESS_CLASSIFICATION_TREE"));
  EXPECT_FALSE(DefaultType()->HasClassification());
  EXPECT_NE(CancelText(sheet), "Close");

  // Yes: loaded at once, shown, and the sheet can no longer cancel it.
  messages.Handler().PushAnswer(Qel::IDYES);
  page->LoadClassificationFile(path);
  EXPECT_TRUE(DefaultType()->HasClassification());
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_NAME), "Invoices");
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_TEXT), "Supplier invoices");
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_COUNT), "2");
  EXPECT_FALSE(page->GetDlgItem(CProjectRecognitionPage::IDC_LOAD_CLASSIFICATION)->isEnabled());
  EXPECT_TRUE(page->GetDlgItem(CProjectRecognitionPage::IDC_CLEAR_CLASSIFICATION)->isEnabled());
  EXPECT_EQ(CancelText(sheet), "Close");
  sheet.DestroyWindow();

  // The tree is kept in the project, not in the file it came from.
  QFile::remove(path);
  // With the file deleted, the count of 2 seen after reopening can only come from the project.
  Reopen();
  CSettingsDialog again({project}, false, nullptr);
  page = OpenPage(again);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_COUNT), "2");
  // No answer is queued here: clearing asks nothing.
  page->OnClearClassification();
  EXPECT_FALSE(DefaultType()->HasClassification());
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_COUNT), "");
  EXPECT_EQ(CancelText(again), "Close");
  // The two records are the same question, answered once with No and once with Yes.
  EXPECT_EQ(messages.Records().size(), 2u);
}

TEST_F(ProjectRecognitionPageTest, AFileThatIsNoTreeIsRefusedAndKeepsTheStoredTree) {
  const QString good = WriteFile("invoices.cfl", TwoClassTree);
  // Lacks the header line, so it is refused at its very start.
  const QString bad = WriteFile("notes.cfl", "shopping list\n");
  CSettingsDialog sheet({project}, false, nullptr);
  CProjectRecognitionPage* page = OpenPage(sheet);
  ASSERT_TRUE(page);
  messages.Handler().PushAnswer(Qel::IDYES);
  page->LoadClassificationFile(good);
  // Taken before the bad file is tried, to compare the whole stored source and not just the name
  // shown.
  const Qel::CUnicodeString kept = DefaultType()->GetClassificationSource();
  // The usefulness check cannot read it either, so it asks nothing; the batch type's own load refuses it.
  page->LoadClassificationFile(bad);
  // One question for the good file and one refusal for the bad one. A question about the bad file
  // as well would make three.
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_TRUE(messages.Records()[1].text.Q().contains("notes.cfl"));
  EXPECT_EQ(DefaultType()->GetClassificationSource(), kept);
  EXPECT_EQ(page->GetDlgItemText(CProjectRecognitionPage::IDC_CLASSIFICATION_NAME), "Invoices");
}

TEST_F(ProjectRecognitionPageTest, FlagAndEmptyPageSettingsAreWrittenOnApplyAndReadAgainAfterReopening) {
  // Checked first, so that the cleared flag read at the end is a real change and not the default.
  EXPECT_TRUE(DefaultType()->GetRecognitionFlag());
  CSettingsDialog sheet({project}, false, project->GetUndoStack().Get());
  CProjectRecognitionPage* page = OpenPage(sheet);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->IsDlgButtonChecked(CProjectRecognitionPage::IDC_RECOGNIZE), Wex::BST_CHECKED);

  // OK without a change leaves the page unmodified; a change marks it and stays on the page's copy.
  auto runDialog = [](const std::function<void(CEmptyPageSettingsDialog&)>& edit) {
    // The timer fires once an event loop runs, which is the dialog's own modal loop, so runDialog
    // must be called before OnEmptyPageSettings. The edit function is captured by copy because the
    // caller's temporary is gone by then.
    QTimer::singleShot(0, [edit] {
      auto* dialog = qobject_cast<CEmptyPageSettingsDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      edit(*dialog);
      // Ends the modal loop, without which OnEmptyPageSettings would not return.
      dialog->accept();
    });
  };
  // Clears the mark first, so that what is seen afterwards comes from the dialog alone.
  page->SetModified(false);
  runDialog([](CEmptyPageSettingsDialog&) {});
  page->OnEmptyPageSettings();
  EXPECT_FALSE(page->IsModified());
  // Indexes start at 0: limit 2 is read back as the third limit and margin 1 as the top margin.
  runDialog([](CEmptyPageSettingsDialog& dialog) {
    dialog.LimitCheck(2)->setChecked(true);
    dialog.LimitBox(2)->setValue(40);
    dialog.MarginBox(1)->setValue(12);
  });
  page->OnEmptyPageSettings();
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(page->GetEmptyPageOptions()->GetThirdLimit(), 40);
  // The batch type keeps -1, the value of a limit not set, until the sheet applies.
  EXPECT_EQ(DefaultType()->GetEmptyPageOptions()->GetThirdLimit(), -1);

  qobject_cast<QCheckBox*>(page->GetDlgItem(CProjectRecognitionPage::IDC_RECOGNIZE))->setChecked(false);
  ASSERT_TRUE(sheet.ApplyChanges());
  sheet.DestroyWindow();
  Reopen();
  EXPECT_FALSE(DefaultType()->GetRecognitionFlag());
  EXPECT_EQ(DefaultType()->GetEmptyPageOptions()->GetThirdLimit(), 40);
  EXPECT_EQ(DefaultType()->GetEmptyPageOptions()->GetMargins().top, MarginToEngine(12)) << "shown in the dialog's unit";
  // The first limit was not ticked, so applying must leave it at -1 beside the third one's 40.
  EXPECT_EQ(DefaultType()->GetEmptyPageOptions()->GetFirstLimit(), -1);

  CSettingsDialog again({project}, false, nullptr);
  page = OpenPage(again);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->IsDlgButtonChecked(CProjectRecognitionPage::IDC_RECOGNIZE), Wex::BST_UNCHECKED);
  EXPECT_TRUE(messages.Records().empty());
}

}  // namespace QV_FILE_NS
