// Where the project dialogs start and what they remember, the check of a new project's folder, the history of
// server addresses, and the options sheet of each station writing what it shows.

#include "Dialogs/Common/ApplicationOptionsDialog.h"
#include "Dialogs/Common/OpenProjectDialog.h"
#include "Dialogs/Common/VerificationOptionsDialogs.h"
#include "EngineObjects.h"
#include "Project/EnterServerAddressDialog.h"
#include "Services/BoxViewSettings.h"
#include "Services/MarkColorSettings.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "TestSupport.h"

#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// The interface language for one test; English again afterwards.
struct CInterfaceLanguage {
  // The destructor puts back "en" and not the code it found, so the object belongs in the smallest
  // block that needs the language. Two of them nested would leave the outer block in English once
  // the inner one ended.
  explicit CInterfaceLanguage(const char* code) { Qel::SetCurrentLanguageCode(code); }
  ~CInterfaceLanguage() { Qel::SetCurrentLanguageCode("en"); }
};

// The machine's "DemoSamplesPath" set to a folder of the test's own for one test, and let go afterwards.
struct CSamplesRoot {
  // The member initialiser of root runs before this body, so the path can be used here although
  // the field is declared further down. The Samples folder is only named, and a test that needs it
  // makes it with mkpath.
  CSamplesRoot() {
    const QString ini = QvTest::NewTempDir() + "/machine.ini";
    // The QSettings object is a temporary that ends with this statement and writes its file then,
    // so the value is on disk before the next line names the file as the machine's settings.
    QSettings(ini, QSettings::IniFormat).setValue("Shell/DemoSamplesPath", root);
    Qel::SetMachineSettingsFile(ini);
  }
  ~CSamplesRoot() { Qel::SetMachineSettingsFile({}); }
  QString root = QvTest::NewTempDir() + "/Samples";
};

}  // namespace

// Without a setting the samples are those installed with the program: the build puts them beside it.
TEST(ProjectDialogFolders, TheSamplesLieInTheProgramsDataFolderUnlessTheMachineSaysOtherwise) {
  EXPECT_EQ(DemoSamplesRoot(), QDir(Qel::FileSystem::GetDataDir().Q()).filePath("Samples"));
  EXPECT_TRUE(QFileInfo(DemoSamplesRoot() + "/Quorvant/English/Invoices/Invoices.qvproj").isFile());
  {
    // The block ends the language object before the second half of the test, and the expected path
    // carries the language's folder name below the samples' root.
    CInterfaceLanguage language("en");
    EXPECT_EQ(ProjectDialogStartFolder(PDM_Open, {}, {}), DemoSamplesRoot() + "/Quorvant/English");
  }
  // Declared only here because it redirects DemoSamplesRoot from this point on. The checks above
  // need a machine without the setting.
  CSamplesRoot set;
  EXPECT_EQ(DemoSamplesRoot(), set.root);
}

TEST(ProjectDialogFolders, AFirstOpenStartsInTheSamplesOfTheInterfaceLanguageOrInTheHomeFolder) {
  CSamplesRoot samples;
  const QString quorvant = samples.root + "/Quorvant";
  ASSERT_EQ(DemoSamplesRoot(), samples.root);
  // Only the Russian and English folders are made, so the table can tell three results apart: the
  // language's own folder, the Quorvant folder above it, and the home folder.
  ASSERT_TRUE(QDir().mkpath(quorvant + "/Russian"));
  ASSERT_TRUE(QDir().mkpath(quorvant + "/English"));
  struct Case {
    const char* language;
    QString expected;
  };
  const Case cases[] = {
      {"ru", quorvant + "/Russian"},
      {"en", quorvant + "/English"},
      // A language without samples of its own starts in the samples' root.
      {"it", quorvant},
      // German samples are not installed: the home folder, not a folder that does not exist.
      {"de", QDir::homePath()},
  };
  for (const Case& c : cases) {
    // Made anew in each pass and destroyed at its end, so one case's language cannot reach the
    // next.
    CInterfaceLanguage language(c.language);
    EXPECT_EQ(ProjectDialogStartFolder(PDM_Open, {}, {}), c.expected) << c.language;
  }
  // Without any samples the first open starts at home too; the create dialog always does on a first run.
  ASSERT_TRUE(QDir(samples.root).removeRecursively());
  // Italian gave the Quorvant folder in the table above. With the samples removed the same call
  // has to fall back to home, which shows that the folder is looked up on disk at each call.
  CInterfaceLanguage language("it");
  EXPECT_EQ(ProjectDialogStartFolder(PDM_Open, {}, {}), QDir::homePath());
  EXPECT_EQ(ProjectDialogStartFolder(PDM_Create, {}, {}), QDir::homePath());
}

// A sample is copied whole into the user's documents, under a name not taken yet, and writable there; the sample
// itself is not touched. A sample folder holding what no sample holds (a pipe, a link) is refused and nothing of the
// copy is left.
TEST(ProjectDialogFolders, ASampleIsOpenedAsACopyOfItsOwnInTheUsersDocuments) {
  CSamplesRoot samples;
  const QString sample = samples.root + "/Quorvant/English/Letters";
  ASSERT_TRUE(QDir().mkpath(sample + "/Images"));
  // Each file holds its own relative name as content, so reading "Images/one.png" back from the
  // copy proves that the subfolder was copied and that the bytes are the right file's.
  for (const char* name : {"Letters.qvproj", "Images/one.png"}) {
    QFile file(sample + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name);
    // The sources are made read-only on purpose. A copy that kept their permissions would fail the
    // WriteOwner check below.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  }
  const QString project = sample + "/Letters.qvproj";
  EXPECT_TRUE(IsSampleProject(project));
  // The file name is the same as the sample's and only the folder differs, so the answer has to
  // come from where the project lies.
  EXPECT_FALSE(IsSampleProject(QvTest::NewTempDir() + "/Letters.qvproj"));
  // No separator is added before the folder name: the special folder's path is expected to end in
  // one.
  const QString documents = Qel::FileSystem::GetSpecialFolder(Qel::FileSystem::SF_Documents).Q() + "Quorvant Samples";
  // A folder left by an earlier run would take the name "Letters" and shift both expected names by
  // one.
  QDir(documents).removeRecursively();
  // Both passes copy the same project. The first finds the name free and gets "Letters", the
  // second finds it taken and gets "Letters 2".
  for (const char* expected : {"Letters", "Letters 2"}) {
    const QString copy = CopySampleProject(project);
    EXPECT_EQ(copy, documents + '/' + expected + "/Letters.qvproj");
    EXPECT_FALSE(IsSampleProject(copy));
    EXPECT_TRUE(QFile::permissions(copy) & QFileDevice::WriteOwner) << "the copy is the user's to work on";
    QFile image(QFileInfo(copy).path() + "/Images/one.png");
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(image.readAll(), QByteArray("Images/one.png"));
  }
  EXPECT_FALSE(QFile::permissions(project) & QFileDevice::WriteOwner) << "the sample stays as it was";

  // The pipe goes into a subfolder, so the refusal has to come from a look through the whole tree.
  // Opening a pipe for reading waits for a writer, so a copy that treated it as a plain file could
  // hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(sample + "/Images/pipe").constData(), 0600), 0);
  EXPECT_THROW(CopySampleProject(project), Qel::CFileException);
  // Hidden entries are listed too, so a half-made copy under a dot name would also show. The
  // default order is by name, which puts "Letters" before "Letters 2".
  EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Letters", "Letters 2"}))
      << "nothing of the refused copy is left";
  QDir(documents).removeRecursively();
}

TEST(ProjectDialogFolders, OpeningAndCreatingRememberTheProjectsFolderAndTheOneAbove) {
  struct Case {
    TProjectDialogMode mode;
    QString chosen;
    QString lastProject;
    QString lastOpen;
    QString nextOpen;
    QString nextCreate;
  };
  // Open is given a project file and create a folder, and the first two rows show the difference:
  // "/p/Demo/Demo.qvproj" remembers "/p/Demo" and "/p", while "/home/user/New project" is itself
  // the project's folder and remembers "/home/user" above it.
  const Case cases[] = {
      {PDM_Open, "/p/Demo/Demo.qvproj", "/p/Demo", "/p", "/p/Demo", "/p"},
      {PDM_Create, "/home/user/New project", "/home/user/New project", "/home/user", "/home/user/New project",
       "/home/user"},
      // A project file at the top: its folder is the root, and there is nothing above it.
      {PDM_Open, "/Top.qvproj", "/", "", "/", QDir::homePath()},
  };
  for (const Case& c : cases) {
    // Both strings start filled, so the empty lastOpen expected for "/Top.qvproj" shows that the
    // old value is cleared and not merely left alone.
    Qel::CUnicodeString lastProject("/old/project"), lastOpen("/old");
    RememberProjectFolders(c.mode, c.chosen, lastProject, lastOpen);
    EXPECT_EQ(lastProject.Q(), c.lastProject) << c.chosen.toStdString();
    EXPECT_EQ(lastOpen.Q(), c.lastOpen) << c.chosen.toStdString();
    // The remembered pair is fed straight back. Open starts in the last project's own folder and
    // create in the folder above it, ready for a sibling. An empty folder above sends create to
    // home, as in the "/Top.qvproj" row.
    EXPECT_EQ(ProjectDialogStartFolder(PDM_Open, lastProject.Q(), lastOpen.Q()), c.nextOpen);
    EXPECT_EQ(ProjectDialogStartFolder(PDM_Create, lastProject.Q(), lastOpen.Q()), c.nextCreate);
  }
  // A cancelled open remembers nothing.
  Qel::CUnicodeString lastProject("/kept"), lastOpen("/");
  RememberProjectFolders(PDM_Open, {}, lastProject, lastOpen);
  EXPECT_EQ(lastProject.Q(), "/kept");
}

TEST(ProjectDialogFolders, ANewProjectsFolderIsCheckedWithoutMakingOrRemovingAnything) {
  const QString root = QvTest::NewTempDir("newprojects");
  QString folder, name;
  // A typed ".qvproj" is dropped and the rest names the project's own folder, so "New
  // project.qvproj" gives the folder "New project" and the name "New project". The path without
  // the suffix below is split in the same way.
  SplitNewProjectPath(root + "/New project.qvproj", folder, name);
  EXPECT_EQ(folder, root + "/New project");
  EXPECT_EQ(name, "New project");
  SplitNewProjectPath(root + "/Invoices", folder, name);
  EXPECT_EQ(folder, root + "/Invoices");
  EXPECT_EQ(name, "Invoices");

  ASSERT_TRUE(QDir(root).mkdir("empty"));
  ASSERT_TRUE(QDir(root).mkdir("used"));
  QFile mine(root + "/used/letter.txt");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("the user's own file");
  mine.close();
  QFile file(root + "/plain-file");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The link leads to the empty folder, which is accepted when named directly, so the refusal of
  // "link" can only come from its being a link.
  ASSERT_TRUE(QFile::link(root + "/empty", root + "/link"));
  struct Case {
    QString folder;
    const char* refusal;  // null: accepted
  };
  // The first row does not exist but its parent does, which is enough to be accepted. In the
  // "missing" row the parent is absent as well, and that is answered as not writable. A plain file
  // and a link share the answer of a folder in use.
  const Case cases[] = {
      {root + "/New project", nullptr},
      {root + "/empty", nullptr},
      {root + "/used", "ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY"},
      {root + "/plain-file", "ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY"},
      {root + "/link", "ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY"},
      {root + "/missing/New project", "ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE"},
      {root + "/bad:name", "ERR_SH_NEW_PROJECT_BAD_NAME"},
  };
  for (const Case& c : cases) {
    // The answer is a message for the user, and an empty one means that the folder may be used.
    const Qel::CUnicodeString answer = CheckNewProjectFolder(c.folder);
    if (!c.refusal) {
      EXPECT_TRUE(answer.IsEmpty()) << c.folder.toStdString() << ": " << answer.Q().toStdString();
      continue;
    }
    // The answer has its placeholder filled in, so only the text before "%1" can be compared. For
    // a message without a placeholder indexOf gives -1, and left(-1) returns the whole text, which
    // is then compared in full.
    const QString key = Qel::GetMessageText(c.refusal).Q();
    EXPECT_TRUE(answer.Q().startsWith(key.left(key.indexOf("%1")))) << c.folder.toStdString();
  }
  // Nothing was made, and the user's folder and file are as they were.
  EXPECT_FALSE(QFileInfo::exists(root + "/New project"));
  // A check that tried the path by making its parents would leave this folder behind.
  EXPECT_FALSE(QFileInfo::exists(root + "/missing"));
  EXPECT_TRUE(QFileInfo(root + "/used/letter.txt").isFile());
}

TEST(ServerAddressHistory, TheUsedAddressMovesFirstAndTheSeventeenthDropsTheOldest) {
  QStringList history;
  // The function returns a new list and takes the old one as input, so the result is assigned
  // back. After the loop h16 stands first and h1 last.
  for (int i = 1; i <= 16; i++) history = AddToServerAddressHistory(history, QString("postgresql://h%1/q").arg(i));
  ASSERT_EQ(history.size(), 16);
  EXPECT_EQ(history.first(), "postgresql://h16/q");
  // The third in line moves to the front; nothing else changes order.
  const QString third = history[2];
  // Here third is h14, and the list goes from h16, h15, h14, h13 to h14, h16, h15, h13. Only the
  // entries ahead of the used one shift, and since it was already there the length stays 16.
  QStringList moved = AddToServerAddressHistory(history, third);
  EXPECT_EQ(moved.size(), 16);
  EXPECT_EQ(moved[0], third);
  EXPECT_EQ(moved[1], history[0]);
  EXPECT_EQ(moved[2], history[1]);
  EXPECT_EQ(moved[3], history[3]);
  // A seventeenth distinct address drops the oldest.
  QStringList full = AddToServerAddressHistory(history, "postgresql://h17/q");
  // The result runs from h17 down to h2. Checking both h1 and h2 shows that exactly the oldest
  // entry went.
  EXPECT_EQ(full.size(), 16);
  EXPECT_EQ(full.first(), "postgresql://h17/q");
  EXPECT_FALSE(full.contains("postgresql://h1/q"));
  EXPECT_TRUE(full.contains("postgresql://h2/q"));
  // Case counts: two addresses that differ only in it both stay.
  QStringList cased = AddToServerAddressHistory({"postgresql://Host/q"}, "postgresql://host/q");
  EXPECT_EQ(cased, (QStringList{"postgresql://host/q", "postgresql://Host/q"}));
}

TEST(ServerAddressHistory, TheStoredHistoryIsReadAsOutsideInputAndShownInTheAddressBox) {
  FormsController::RegisterEngineClasses();
  // The stored text is one comma-separated line with an empty item, a blank one and a repeated
  // address. Reading drops the first two and keeps the repeated address at its first place, which
  // leaves b and then a.
  Qel::CSetup<Qel::CUnicodeString>("Shell\\URLs_List", "URLStrs", {})
      .Set("postgresql://b/q,, ,postgresql://a/q,postgresql://b/q");
  EXPECT_EQ(LoadServerAddressHistory(), (QStringList{"postgresql://b/q", "postgresql://a/q"}));
  CEnterServerAddressDialog dialog(nullptr, {}, false);
  ASSERT_EQ(dialog.AddressBox()->count(), 2);
  EXPECT_EQ(dialog.AddressBox()->currentText(), "postgresql://b/q");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_EQ(dialog.NoLoginButton(), nullptr) << "only the verifier station keeps a login with the address";
  // Blanks alone count as no address, and both the OK and the Test button follow the text as it is
  // edited.
  dialog.AddressBox()->setEditText("  ");
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.TestButton()->isEnabled());

  // OK with the second address moves it first and writes the setting.
  dialog.AddressBox()->setEditText("postgresql://a/q");
  // accept() is called directly, so the dialog's OK path runs without showing a window or entering
  // a modal loop.
  dialog.accept();
  EXPECT_EQ(dialog.GetAddress(), "postgresql://a/q");
  EXPECT_EQ(LoadServerAddressHistory(), (QStringList{"postgresql://a/q", "postgresql://b/q"}));

  // An address that names no server is refused by name and never enters the history.
  QvTest::CScriptedMessages messages;
  CEnterServerAddressDialog again(nullptr, {}, false);
  again.AddressBox()->setEditText("/home/user/Project.qvproj");
  again.accept();
  EXPECT_TRUE(again.GetAddress().isEmpty());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(messages.Records()[0].text.Q().contains("/home/user/Project.qvproj"));
  // Still the two addresses from before: the refusal comes ahead of the write to the history.
  EXPECT_EQ(LoadServerAddressHistory().size(), 2);
}

class ApplicationOptions : public testing::Test {
protected:
  // Only one CShellSettings may exist at a time, so each test makes its own and TearDown lets it
  // go. The stored page is set to 0 because a sheet remembers its page when it closes, and the
  // next test would otherwise open on the page of the one before.
  void SetUp() override {
    settings = std::make_unique<CShellSettings>();
    Qel::CSetup<int>("Shell\\Options", "LastOpenedPage", 0).Set(0);
  }
  void TearDown() override { settings.reset(); }
  std::unique_ptr<CShellSettings> settings;
};

TEST_F(ApplicationOptions, EachStationGetsItsPagesAndBoxes) {
  using P = CProjectOptionsWizard;
  struct Case {
    int station;
    std::vector<P::TPage> pages;
    bool autoTaskShown;
    bool unpublishShown;
    bool promptShown;
  };
  const Case cases[] = {
      {ST_Admin, {P::PageProcessWindow, P::PageFormat, P::PageDocumentProcessing, P::PageDialogs}, false, true, true},
      {ST_Operator,
       {P::PageProcessWindow, P::PageFormat, P::PageDocumentProcessing, P::PageDialogs},
       false,
       true,
       true},
      {ST_Validator, {P::PageFormat, P::PageDialogs}, true, false, true},
      {ST_Verificator, {P::PageFormat, P::PageDialogs}, true, false, false},
  };
  for (const Case& c : cases) {
    CProjectOptionsWizard sheet(nullptr, c.station);
    EXPECT_EQ(sheet.Pages(), c.pages) << c.station;
    EXPECT_EQ(sheet.Tabs()->count(), int(c.pages.size()));
    // The sheet is not shown in this test, so isVisible() would be false for every box. isHidden()
    // tells whether the box itself was hidden, which is the station's choice.
    EXPECT_EQ(!sheet.Box(P::IDC_AUTO_TASK_CONFIRMATION)->isHidden(), c.autoTaskShown) << c.station;
    EXPECT_EQ(!sheet.Box(P::IDC_SHOW_UNPUBLISH)->isHidden(), c.unpublishShown) << c.station;
    // The box for erroneous exports has no column of its own: it is expected wherever the
    // unpublish box is.
    EXPECT_EQ(!sheet.Box(P::IDC_SHOW_ERRONEOUS_EXPORT)->isHidden(), c.unpublishShown) << c.station;
    EXPECT_EQ(!sheet.Box(P::IDC_PROMPT_SAVE_CHANGES)->isHidden(), c.promptShown) << c.station;
  }
}

TEST_F(ApplicationOptions, ScriptDebuggingIsTheSetUpStationsToChangeAndOthersNeverWriteIt) {
  using P = CProjectOptionsWizard;
  Qel::CSetup<bool> debugging("Shell\\Script", "DisableDebuging", false);
  debugging.Set(false);
  {
    CProjectOptionsWizard sheet(nullptr, ST_Operator);
    // The box is looked up by object name, which is its control number written in decimal.
    QCheckBox* box = sheet.findChild<QCheckBox*>(QString::number(P::IDC_DISABLE_SCRIPT_DEBUGGING));
    ASSERT_NE(box, nullptr);
    // Checked although the stored value is false: this station sees debugging as disabled whatever
    // is stored. An OK that wrote all boxes back would therefore turn the setting to true, and the
    // check after the block would catch it.
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    sheet.accept();
  }
  EXPECT_FALSE(debugging.Get()) << "the operator's sheet wrote the setting";
  {
    CProjectOptionsWizard sheet(nullptr, ST_Admin);
    QCheckBox* box = sheet.Box(P::IDC_DISABLE_SCRIPT_DEBUGGING);
    ASSERT_NE(box, nullptr);
    // The administrator's box shows the stored false, unlike the operator's above.
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    box->setChecked(true);
    sheet.reject();
  }
  EXPECT_FALSE(debugging.Get()) << "Cancel wrote the setting";
  {
    CProjectOptionsWizard sheet(nullptr, ST_Admin);
    // Two boxes are changed because they land in different places: one in a stored setting of its
    // own, the other in the dialog flags of the shared CShellSettings object.
    sheet.Box(P::IDC_DISABLE_SCRIPT_DEBUGGING)->setChecked(true);
    sheet.Box(P::IDC_SHOW_STARTUP)->setChecked(false);
    sheet.accept();
  }
  EXPECT_TRUE(debugging.Get());
  EXPECT_FALSE(settings->m_dialogFlags.ShowStartupDialog);
}

TEST_F(ApplicationOptions, AColourChangeSurvivesChoosingAnotherEntryAndLandsOnOkOnly) {
  CBlockColorSettings& blocks = *settings->m_blockColorSettings;
  CMarkColorSettings& marks = *settings->m_markColorSettings;
  // The numbers every view reads are 0x00BBGGRR: three defaults by their colour.
  EXPECT_EQ(Qel::CCacheSetupColor::FromColorRef(blocks.ImageBlockColor.Get()), QColor(Qt::red));
  EXPECT_EQ(Qel::CCacheSetupColor::FromColorRef(blocks.TableBlockColor.Get()), QColor(Qt::blue));
  EXPECT_EQ(Qel::CCacheSetupColor::FromColorRef(blocks.TextBlockColor.Get()), QColor(0, 128, 0));
  // Kept as the reference for both the cancelled sheet and the state before OK.
  const uint32_t textBefore = blocks.TextBlockColor.Get();
  {
    CProjectOptionsWizard sheet(nullptr, ST_Admin);
    sheet.ColorButton()->SetColor(0x123456);
    sheet.reject();
  }
  EXPECT_EQ(blocks.TextBlockColor.Get(), textBefore);

  CProjectOptionsWizard sheet(nullptr, ST_Verificator);
  ASSERT_EQ(sheet.ColorList()->count(), 16);
  EXPECT_EQ(sheet.ColorList()->currentRow(), 0);
  EXPECT_EQ(sheet.ColorButton()->GetColor(), textBefore);
  // In the 0x00BBGGRR form this colour is 0x1E140A: 30 is 1E, 20 is 14 and 10 is 0A. The three
  // parts differ, so a swap of red and blue would show.
  sheet.ColorButton()->SetColor(Qel::CCacheSetupColor::ToColorRef(QColor(10, 20, 30)));
  // Row 0 edits a block colour and row 15 a mark colour, so the two pending changes belong to
  // different settings objects, and one OK has to write both.
  sheet.ColorList()->setCurrentRow(15);
  EXPECT_EQ(sheet.ColorButton()->GetColor(), marks.UncertainColor.Get());
  sheet.ColorButton()->SetColor(0x00FF00);
  sheet.ColorList()->setCurrentRow(0);
  // The button shows the pending colour and not the stored one, so the sheet has to hold an edited
  // value for each entry until it closes.
  EXPECT_EQ(sheet.ColorButton()->GetColor(), Qel::CCacheSetupColor::ToColorRef(QColor(10, 20, 30)));
  EXPECT_EQ(blocks.TextBlockColor.Get(), textBefore) << "nothing is written before OK";
  sheet.accept();
  EXPECT_EQ(Qel::CCacheSetupColor::FromColorRef(blocks.TextBlockColor.Get()), QColor(10, 20, 30));
  EXPECT_EQ(marks.UncertainColor.Get(), 0x00FF00u);
}

TEST_F(ApplicationOptions, TheSheetOpensOnThePagePositionItWasClosedOn) {
  {
    CProjectOptionsWizard sheet(nullptr, ST_Admin);
    sheet.Tabs()->setCurrentIndex(2);
    // The page position is kept on Cancel as well, unlike the options themselves, which only OK
    // writes.
    sheet.reject();
  }
  CProjectOptionsWizard admin(nullptr, ST_Admin);
  EXPECT_EQ(admin.Tabs()->currentIndex(), 2);
  admin.reject();
  Qel::CSetup<int>("Shell\\Options", "LastOpenedPage", 0).Set(2);
  // The verifier's sheet has two pages: the third position is none of them.
  CProjectOptionsWizard verifier(nullptr, ST_Verificator);
  // A position beyond the last page opens the first page, not the nearest one that exists.
  EXPECT_EQ(verifier.Tabs()->currentIndex(), 0);
}

}  // namespace QV_FILE_NS
