// Import profiles through their dialogs: the option controls and separator dialogs, the batch-creation dialogs, the
// store's name and watch rules, the property sheet, the wizard's life cycle, and the profile dialogs by station
// with watching, a failed hot-folder task, Open Folder and the Delete key, on a real project file.

#include "AppTestSupport.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/MainFrameCommandIds.h"
#include "Services/ApplicationServices.h"
#include "WexApp.h"
#include "Dialogs/Common/EmptyPageSettingsDialog.h"
#include "Dialogs/Import/ImportOptionControls.h"
#include "EngineObjects.h"
#include "ImportProfiles/BatchCreationDialogs.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "ImportProfiles/ImportProfileWizard.h"
#include "ImportProfiles/ImportProfilesDialog.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "Tools/BrowseForFolderDialog.h"
#include "Shared/Keyring.h"
#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <climits>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace ImportProfiles;

namespace {

struct CNoOwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

// A project file of its own, open in the engine's workspace.
struct CProjectFile {
  CProjectFile() {
    root = QvTest::NewTempDir();
    RegisterEngineClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(root, "Profiles", 0);
    hotFolders = workspace->GetProjectProperties()->GetHotFolderProfiles();
  }
  ~CProjectFile() {
    if (workspace->IsOpen()) workspace->CloseProject();
  }
  QString root;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IHotFolderProfiles> hotFolders;
};

template <class T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

QStringList MessagesOf(const QvTest::CScriptedMessages& messages) {
  QStringList texts;
  for (const auto& record : messages.Records()) texts << record.text.Q();
  return texts;
}

}  // namespace

TEST(ImportOptionControls, SeparationAndPreprocessingFollowTheirTable) {
  RegisterImportOptionClasses();
  struct Case {
    int mode;
    const char* radio;
    int kind;   // -1: the kind list is not looked at
    int saved;  // what an unchanged save stores
  };
  for (const Case& c :
       {Case{SM_FilePerDocumentOld, CImportOptionControls::DocumentPerFileRadio, -1, SM_FilePerDocument},
        Case{SM_FilePerDocument, CImportOptionControls::DocumentPerFileRadio, -1, SM_FilePerDocument},
        Case{SM_PagePerDocument, CImportOptionControls::DocumentPerPageRadio, -1, SM_PagePerDocument},
        Case{SM_EmptyPageSeparator, CImportOptionControls::SeparatorPagesRadio, 0, SM_EmptyPageSeparator},
        Case{SM_BarcodeSeparator, CImportOptionControls::SeparatorPagesRadio, 1, SM_BarcodeSeparator}}) {
    SCOPED_TRACE(c.mode);
    auto grouping = CreateImageGroupingOptions();
    auto loading = CreateImageLoadingOptions();
    grouping->SetSeparationMode(c.mode);
    grouping->SetModeOneFlag(false);
    CImportOptionControls controls(grouping.Get(), loading.Get());
    EXPECT_TRUE(Child<QRadioButton>(&controls, c.radio)->isChecked());
    if (c.kind >= 0) {
      EXPECT_EQ(Child<QComboBox>(&controls, CImportOptionControls::SeparatorKindCombo)->currentData().toInt(), c.kind);
    }
    controls.Save();
    EXPECT_EQ(grouping->GetSeparationMode(), c.saved);
    EXPECT_EQ(grouping->GetModeOneFlag(), c.saved == SM_FilePerDocument) << "mode 1 is saved with its flag";
  }

  // The flags: C and E are shown inverted; the turn is saved only while its box is ticked.
  auto grouping = CreateImageGroupingOptions();
  auto loading = CreateImageLoadingOptions();
  loading->SetLoadingFlagA(true);
  loading->SetLoadingFlagB(false);
  loading->SetLoadingFlagC(false);
  loading->SetLoadingFlagD(true);
  loading->SetLoadingFlagE(true);
  loading->SetRotation(IR_UpsideDown);
  CImportOptionControls controls(grouping.Get(), loading.Get());
  const bool shown[5] = {true, false, true, true, false};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Child<QCheckBox>(&controls, CImportOptionControls::FlagCheckName(i))->isChecked(), shown[i]) << i;
  auto* rotate = Child<QCheckBox>(&controls, CImportOptionControls::RotateCheck);
  auto* rotation = Child<QComboBox>(&controls, CImportOptionControls::RotationCombo);
  EXPECT_TRUE(rotate->isChecked());
  EXPECT_EQ(rotation->currentData().toInt(), IR_UpsideDown);
  for (int i = 0; i < 5; ++i) Child<QCheckBox>(&controls, CImportOptionControls::FlagCheckName(i))->setChecked(true);
  rotate->setChecked(false);
  EXPECT_FALSE(rotation->isEnabled());
  controls.Save();
  EXPECT_TRUE(loading->GetLoadingFlagA());
  EXPECT_TRUE(loading->GetLoadingFlagB());
  EXPECT_FALSE(loading->GetLoadingFlagC()) << "a ticked inverted box stores false";
  EXPECT_TRUE(loading->GetLoadingFlagD());
  EXPECT_FALSE(loading->GetLoadingFlagE());
  EXPECT_EQ(loading->GetRotation(), IR_None) << "no turn while the box is cleared, whatever the list shows";

  // Images into the current document: every separation control is off.
  Child<QRadioButton>(&controls, CImportOptionControls::SeparatorPagesRadio)->setChecked(true);
  controls.SetSeparationEnabled(false);
  for (const char* name : {CImportOptionControls::DocumentPerFileRadio, CImportOptionControls::DocumentPerPageRadio,
                           CImportOptionControls::SeparatorPagesRadio, CImportOptionControls::SeparatorKindCombo,
                           CImportOptionControls::SeparatorSettingsButton, CImportOptionControls::KeepSeparatorCheck})
    EXPECT_FALSE(Child<QWidget>(&controls, name)->isEnabled()) << name;
}

TEST(ImportOptionControls, EmptyPageMarginsAreShownInTheDialogsUnitAndTheBarcodeTextIsRequiredWhenTicked) {
  RegisterImportOptionClasses();
  for (const auto& [dialog, engine] :
       {std::pair{100, 5692}, std::pair{300, 17075}, std::pair{0, 0}, std::pair{1, 57}}) {
    EXPECT_EQ(MarginToEngine(dialog), engine) << dialog;
    EXPECT_EQ(MarginToDialog(engine), dialog) << engine;
  }
  for (int value = 0; value <= 300; ++value) ASSERT_EQ(MarginToDialog(MarginToEngine(value)), value) << value;

  // Through the dialog: an engine margin of 5692 shows as 100; limit -1 is unticked, 0 is ticked.
  auto grouping = CreateImageGroupingOptions();
  const Qel::CPtr<IEmptyPageSettings> settings = grouping->GetEmptyPageSettings();
  settings->SetMargins({5692, 0, 17075, 57});
  settings->SetMarginsDisabled(false);
  settings->SetFirstLimit(-1);
  settings->SetSecondLimit(0);
  {
    CEmptyPageSettingsDialog dialog(nullptr, settings.Get());
    EXPECT_EQ(dialog.MarginBox(0)->value(), 100);
    EXPECT_EQ(dialog.MarginBox(2)->value(), 300);
    EXPECT_FALSE(dialog.LimitCheck(0)->isChecked());
    EXPECT_TRUE(dialog.LimitCheck(1)->isChecked());
    EXPECT_EQ(dialog.LimitBox(1)->value(), 0);
    dialog.MarginsBox()->setChecked(false);
    dialog.ApplySettings();
  }
  EXPECT_TRUE(settings->GetMarginsDisabled());
  EXPECT_EQ(settings->GetMargins(), (CPageMargins{5692, 0, 17075, 57})) << "margins are written back even unused";
  EXPECT_EQ(settings->GetFirstLimit(), -1);
  EXPECT_EQ(settings->GetSecondLimit(), 0);

  // The barcode: an empty text while its box is ticked is refused and nothing is written.
  grouping->SetSeparatorBarcodeType(0x20);
  grouping->SetSeparatorBarcodeValue("OLD");
  QvTest::CScriptedMessages messages;
  {
    CBarcodePageSettingsDialog dialog(nullptr, grouping.Get());
    EXPECT_TRUE(dialog.TypeCheck()->isChecked());
    EXPECT_EQ(dialog.TypeCombo()->currentData().toInt(), 0x20);
    EXPECT_EQ(dialog.TextEdit()->text(), "OLD");
    dialog.TextEdit()->setText("  ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    EXPECT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(grouping->GetSeparatorBarcodeValue().Q(), "OLD");
    dialog.TypeCheck()->setChecked(false);
    dialog.TextCheck()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(grouping->GetSeparatorBarcodeType(), 0);
  EXPECT_TRUE(grouping->GetSeparatorBarcodeValue().IsEmpty());
  EXPECT_EQ(SeparatorBarcodeKinds().size(), 19u);
}

TEST(ImportProfileBatchCreation, TheRangeTextTableAndTheDescriptionFormats) {
  CProjectFile project;
  const Qel::CPtr<IHotFolderProfile> profile = project.hotFolders->AddProfile("Range", project.root);
  struct Case {
    const char* typed;
    int lower, upper;
    const char* shown;    // shown again; null: refused
    const char* refusal;  // the message key of a refusal
  };
  for (const Case& c :
       {Case{"", 0, INT_MAX, "", nullptr}, Case{"5", 5, 5, "5", nullptr}, Case{"3-", 3, INT_MAX, "3-", nullptr},
        Case{"-7", 0, 7, "-7", nullptr}, Case{"2-5", 2, 5, "2-5", nullptr},
        Case{"5-2", 0, 0, nullptr, "MSG_SH_MINIMUM_PAGES_IS_MORE_THAN_MAXIMUM"},
        Case{"0", 0, 0, nullptr, "MSG_SH_MAXIMUM_PAGES_COUNT_MUST_BE_GREATER_THAN_ZERO"},
        Case{"-0", 0, 0, nullptr, "MSG_SH_MAXIMUM_PAGES_COUNT_MUST_BE_GREATER_THAN_ZERO"},
        Case{"x", 0, 0, nullptr, "MSG_SH_INVALID_IMAGES_PER_BATCH_RANGE"}}) {
    SCOPED_TRACE(c.typed);
    profile->SetMinImagesPerBatch(9);
    profile->SetMaxImagesPerBatch(9);
    QvTest::CScriptedMessages messages;
    CBatchCreationSettingsSeveralFilesDialog dialog(nullptr, profile.Get());
    EXPECT_EQ(dialog.RangeEdit()->text(), "9");
    dialog.RangeEdit()->setText(c.typed);
    dialog.accept();
    if (c.shown) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(profile->GetMinImagesPerBatch(), c.lower);
      EXPECT_EQ(profile->GetMaxImagesPerBatch(), c.upper);
      EXPECT_EQ(FormatImagesPerBatchRange(c.lower, c.upper), c.shown);
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText(c.refusal).Q());
      EXPECT_EQ(profile->GetMaxImagesPerBatch(), 9) << "a refused range stores nothing";
    }
  }

  // A subfolder profile opened in the description-file dialog shows format 0; a chosen format replaces what was typed.
  profile->SetBatchesByDescription(true);
  profile->SetDescriptionFormat(HDF_Subfolders);
  profile->SetDescriptionExtension("scan*");
  {
    CBatchCreationByDescriptionDialog dialog(nullptr, profile.Get(), false);
    EXPECT_EQ(dialog.FormatCombo()->currentData().toInt(), HDF_Empty);
    EXPECT_EQ(dialog.ExtensionEdit()->text(), GetDescriptionFormatDefaultExtension(HDF_Empty));
    dialog.ExtensionEdit()->setText("mine");
    dialog.FormatCombo()->setCurrentIndex(1);
    emit dialog.FormatCombo()->activated(1);
    EXPECT_EQ(dialog.ExtensionEdit()->text(), GetDescriptionFormatDefaultExtension(HDF_Xml));
    dialog.accept();
  }
  EXPECT_EQ(profile->GetDescriptionFormat(), HDF_Xml);
  EXPECT_TRUE(profile->GetBatchesByDescription());
  {
    CBatchCreationByDescriptionDialog dialog(nullptr, profile.Get(), true);
    EXPECT_EQ(dialog.ExtensionEdit()->text(), "*");
    dialog.ExtensionEdit()->setText(" ");
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
  }

  // The FTP login: a user with an empty password is no anonymous login; anonymous empties both.
  QString user = "anna", password;
  {
    CFtpSettingDialog dialog(nullptr, &user, &password);
    EXPECT_FALSE(dialog.AnonymousCheck()->isChecked());
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    dialog.AnonymousCheck()->setChecked(true);
    dialog.accept();
  }
  EXPECT_TRUE(user.isEmpty());
}

// An FTP folder's password is kept in the desktop keyring bound to its server and user, never in the address the
// project file keeps: an address of an older project that holds one gives it up when its profile is saved.
TEST(ImportProfileStore, AnFtpPasswordGoesToTheKeyringBoundToItsServerAndUserNeverIntoTheAddress) {
  if (!CKeyring::IsAvailable()) GTEST_SKIP() << "no keyring on this session (scripts/with-keyring)";
  const QString kept = StoreFtpLogin("ftp://scans.example:2121/in", "anna", "s3cret");
  EXPECT_EQ(kept, "ftp://anna@scans.example:2121/in");
  EXPECT_EQ(ReadFtpPassword(kept), "s3cret");
  EXPECT_TRUE(ReadFtpPassword("ftp://anna@other.example:2121/in").isEmpty());
  EXPECT_TRUE(ReadFtpPassword("ftp://anna@scans.example:21/in").isEmpty());
  EXPECT_TRUE(ReadFtpPassword("ftp://bob@scans.example:2121/in").isEmpty());

  CProjectFile project;
  const Qel::CPtr<IHotFolderProfile> old =
      project.hotFolders->AddProfile("Old", "ftp://carl:older%20secret@scans.example/in");
  {
    CProfileGeneralPage page(old.Get(), nullptr, project.hotFolders.Get());
    page.Save();
  }
  EXPECT_EQ(old->GetSourceName().Q(), "ftp://carl@scans.example/in");
  EXPECT_EQ(ReadFtpPassword(old->GetSourceName().Q()), "older secret");
  // Reopened, the page still has the password (from the keyring): saving again keeps it.
  {
    CProfileGeneralPage page(old.Get(), nullptr, project.hotFolders.Get());
    page.Save();
  }
  EXPECT_EQ(ReadFtpPassword(old->GetSourceName().Q()), "older secret");
  StoreFtpLogin(kept, "anna", QString());
  StoreFtpLogin(old->GetSourceName().Q(), "carl", QString());
  EXPECT_TRUE(ReadFtpPassword(kept).isEmpty());
}

TEST(ImportProfileStore, NamesTextsAndWatchKeys) {
  CProjectFile project;
  auto* hot = project.hotFolders.Get();
  hot->AddProfile("Mail", project.root);
  EXPECT_FALSE(IsProfileNameUnique("Mail", nullptr, hot));
  EXPECT_TRUE(IsProfileNameUnique("mail", nullptr, hot)) << "names that differ in case are different";
  EXPECT_FALSE(IsProfileNameUnique("", nullptr, hot));
  EXPECT_TRUE(IsProfileNameLengthValid(QString(199, u'n')));
  EXPECT_FALSE(IsProfileNameLengthValid(QString(200, u'n')));
  EXPECT_TRUE(IsProfileNameAcceptable("Mail", "Mail", nullptr, hot)) << "its own name is always taken";

  const QString base = Qel::CMessage("MSG_SH_HF_PROFILE_NAME", "/in").Q();
  EXPECT_EQ(MakeDefaultProfileName(false, "/in", "", nullptr, hot), base);
  hot->AddProfile(base, project.root);
  EXPECT_EQ(MakeDefaultProfileName(false, "/in", "", nullptr, hot), base + " 1");
  hot->AddProfile(base + " 1", project.root);
  EXPECT_EQ(MakeDefaultProfileName(false, "/in", "", nullptr, hot), base + " 2");
  EXPECT_EQ(MakeDefaultProfileName(false, "/in", base, nullptr, hot), base) << "the current name may stay";
  const QString copy = Qel::CMessage("MSG_SH_IMPORT_MAKE_COPY_PROFILE", "Mail").Q();
  EXPECT_EQ(MakeProfileCopyName("Mail", nullptr, hot), copy);
  hot->AddProfile(copy, project.root);
  EXPECT_EQ(MakeProfileCopyName("Mail", nullptr, hot),
            copy + Qel::CMessage("MSG_SH_IMPORT_MAKE_COPY_PROFILE_ADDITIONAL", "1").Q());

  // FTP addresses never show their login; joining puts it back.
  const Qel::CPtr<IHotFolderProfile> ftp = hot->AddProfile("Remote", "ftp://anna:s3cret@scans.example/in");
  EXPECT_EQ(GetProfileSourceText(*ftp), "ftp://scans.example/in");
  QString address = ftp->GetSourceName().Q(), user, password;
  SplitFtpCredentials(address, &user, &password);
  EXPECT_EQ(user, "anna");
  EXPECT_EQ(password, "s3cret");
  EXPECT_EQ(JoinFtpCredentials(address, user, password), "ftp://anna:s3cret@scans.example/in");
  EXPECT_FALSE(IsFtpAddress("ftp://"));
  EXPECT_FALSE(IsFtpAddress("FTP://host"));
  EXPECT_EQ(GetScanSourceTypeSuffix(1), " (TWAIN)");
  EXPECT_EQ(MakeSingleLineText(" a\r\nb\tc\n "), "a b c");

  // Watch flags: names with the settings file's own marks keep keys of their own.
  const QString id = project.workspace->GetIdentifier().Q();
  const QStringList names{"a/b", "a\\b", "a=b", "a%2Fb", "A/b"};
  for (const QString& name : names) SetHotFolderWatchEnabled(id, name, name != "a=b");
  Qel::FlushSettings();
  for (const QString& name : names) EXPECT_EQ(IsHotFolderWatchEnabled(id, name), name != "a=b") << name.toStdString();
  EXPECT_FALSE(IsHotFolderWatchEnabled("another project", "a/b"));
  DeleteHotFolderWatchSetting(id, "a/b");
  EXPECT_FALSE(IsHotFolderWatchEnabled(id, "a/b"));
  EXPECT_TRUE(IsHotFolderWatchEnabled(id, "a\\b"));

  // The recent list: a rename keeps the place, a deletion keeps the order of the others.
  WriteRecentProfiles({"One", "Two", "Three"});
  EXPECT_TRUE(RenameRecentProfile("Two", "Deux"));
  EXPECT_FALSE(RenameRecentProfile("Absent", "X"));
  EXPECT_TRUE(RemoveRecentProfile("One"));
  EXPECT_EQ(ReadRecentProfiles(), (QStringList{"Deux", "Three"}));
}

TEST(ImportProfileSheet, HotFolderPagesStoreWhatTheyShowAndCancelLeavesTheProfile) {
  CProjectFile project;
  const QString watched = QDir(project.root).filePath("watched");
  ASSERT_TRUE(QDir().mkpath(watched));
  const Qel::CPtr<IBatch> batch = project.workspace->GetBatches()->AddNew("Target");
  const Qel::CPtr<IBatchType> typeA = project.workspace->GetBatchTypes()->AddNew("Invoices");
  typeA->GetRegistrationParameters()->Add("Customer", true);
  const Qel::CPtr<IBatchType> typeB = project.workspace->GetBatchTypes()->AddNew("Letters");
  batch->SetBatchType(typeB->GetId());
  const Qel::CPtr<IHotFolderProfile> profile = project.hotFolders->AddProfile("Inbox", watched);
  WriteRecentProfiles({"Scanner", "Inbox"});

  struct ModeCase {
    int lower, upper;
    int mode;
  };
  for (const ModeCase& c :
       {ModeCase{1, 1, HBM_EveryFile}, ModeCase{1, INT_MAX, HBM_AllFiles}, ModeCase{0, INT_MAX, HBM_SeveralFiles}}) {
    profile->SetMinImagesPerBatch(c.lower);
    profile->SetMaxImagesPerBatch(c.upper);
    CHotFolderOptionsPage page(project.workspace.Get());
    page.SetProfile(profile.Get());
    EXPECT_EQ(page.ModeCombo()->currentData().toInt(), c.mode) << c.lower << "-" << c.upper;
  }

  // Every label's mnemonic leads somewhere: none shows its '&' (the watched folder's row holds several controls).
  {
    CImportProfileEditSheet sheet(*profile, project.workspace.Get(), nullptr, project.hotFolders.Get());
    QStringList literal;
    for (const QLabel* label : sheet.findChildren<QLabel*>())
      if (label->text().contains(QRegularExpression("(?<!&)&(?!&)")) && !label->buddy()) literal << label->text();
    EXPECT_TRUE(literal.isEmpty()) << literal.join(" | ").toStdString();
    sheet.reject();
  }
  // Cancel: the profile stays as it was.
  {
    CImportProfileEditSheet sheet(*profile, project.workspace.Get(), nullptr, project.hotFolders.Get());
    sheet.FindPage<CProfileGeneralPage>()->NameEdit()->setText("Changed");
    sheet.reject();
  }
  EXPECT_EQ(profile->GetName().Q(), "Inbox");

  QvTest::CScriptedMessages messages;
  CImportProfileEditSheet sheet(*profile, project.workspace.Get(), nullptr, project.hotFolders.Get());
  auto* general = sheet.FindPage<CProfileGeneralPage>();
  auto* options = sheet.FindPage<CHotFolderOptionsPage>();
  auto* post = sheet.FindPage<CPostProcessingPage>();
  ASSERT_TRUE(general && options && post);
  general->NameEdit()->setText("  Mailroom  ");
  // Existing batch: its own type is stored, whatever the list shows.
  options->DestinationRadio(1)->setChecked(true);
  options->SetChosenBatch(batch->GetId());
  options->BatchTypeCombo()->setCurrentIndex(options->BatchTypeCombo()->findData(qlonglong(typeA->GetId())));
  options->PeriodicCheck()->setChecked(true);
  options->PeriodBox()->setValue(options->PeriodBox()->maximum());
  EXPECT_EQ(options->PeriodBox()->maximum(), 2147483);
  options->ModeCombo()->setCurrentIndex(options->ModeCombo()->findData(HBM_Subfolders));
  // The processed folder may not be the watched one, nor climb out of it.
  post->MoveRadio()->setChecked(true);
  post->ProcessedEdit()->setText(watched);
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
  post->ProcessedEdit()->setText("../elsewhere");
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
  EXPECT_EQ(MessagesOf(messages), (QStringList{Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_SAME_AS_HOT_FOLDER").Q(),
                                               Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_LEAVES_HOT_FOLDER").Q()}));
  post->ProcessedEdit()->setText("Done here");
  sheet.accept();
  ASSERT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(profile->GetName().Q(), "Inbox") << "only the copy was edited";
  ApplyEditedProfile(*profile, *sheet.GetProfile());
  EXPECT_EQ(profile->GetName().Q(), "Mailroom");
  EXPECT_EQ(ReadRecentProfiles(), (QStringList{"Scanner", "Mailroom"})) << "renamed in place in the recent list";
  EXPECT_EQ(profile->GetBatchTypeId(), typeB->GetId());
  Qel::CUnicodeString name;
  int64_t id = -1;
  profile->GetTargetBatch(name, id);
  EXPECT_EQ(id, batch->GetId());
  EXPECT_EQ(profile->GetCheckPeriod().GetTotalSeconds(), 2147483);
  EXPECT_EQ(profile->GetDescriptionFormat(), HDF_Subfolders);
  EXPECT_EQ(profile->GetDescriptionExtension().Q(), "*");
  EXPECT_EQ(profile->GetProcessedFolder().Q(), "Done here");
  EXPECT_FALSE(profile->GetDeleteProcessedFiles());

  // Registration values held for one batch type are dropped when another is saved.
  CHotFolderOptionsPage page(project.workspace.Get());
  page.SetProfile(profile.Get());
  page.DestinationRadio(2)->setChecked(true);
  page.BatchTypeCombo()->setCurrentIndex(page.BatchTypeCombo()->findData(qlonglong(typeA->GetId())));
  EXPECT_TRUE(page.ParametersButton()->isEnabled()) << "the type names parameters";
  page.SetHeldParameters(typeA->GetId(), {{"Customer", "ACME"}});
  page.Save();
  EXPECT_EQ(profile->GetRegistrationParameters(), (std::vector<CProfileRegistrationValue>{{"Customer", "ACME"}}));
  page.BatchTypeCombo()->setCurrentIndex(page.BatchTypeCombo()->findData(qlonglong(typeB->GetId())));
  EXPECT_FALSE(page.ParametersButton()->isEnabled());
  page.Save();
  EXPECT_TRUE(profile->GetRegistrationParameters().empty());
  EXPECT_TRUE(profile->GetCreateNewBatch());
  EXPECT_EQ(profile->GetBatchTypeId(), typeB->GetId());
}

// The sheet's folder buttons open the folder tree of the shell, at the folder typed (or the nearest one of it that is
// there), under the button's own prompt. Keys move through the tree as a person moves; OK takes the selected folder,
// Cancel leaves the text, Make New Folder makes one in the selected folder and selects it, and the computer itself
// cannot be chosen.
TEST(ImportProfileSheet, TheFolderButtonsChooseInTheShellFolderTree) {
  CProjectFile project;
  const QString watched = QDir(project.root).filePath("watched");
  for (const char* path : {"watched/done/2026", "watched/failed"}) ASSERT_TRUE(QDir(project.root).mkpath(path));
  const Qel::CPtr<IHotFolderProfile> profile = project.hotFolders->AddProfile("Inbox", watched);
  QvTest::CScriptedMessages messages;
  CImportProfileEditSheet sheet(*profile, project.workspace.Get(), nullptr, project.hotFolders.Get());
  auto* general = sheet.FindPage<CProfileGeneralPage>();
  auto* post = sheet.FindPage<CPostProcessingPage>();
  ASSERT_TRUE(general && post);
  post->MoveRadio()->setChecked(true);
  post->ExceptionsRadio()->setChecked(true);
  enum TAct { Down, Cancel, NewFolder };
  struct CCase {
    const char* button;
    QLineEdit* edit;
    QString typed;
    const char* prompt;
    QString opensAt;
    TAct act;
    QString chosen;  // the edit's text afterwards
  } cases[] = {
      {"browseWatchedFolder", general->FolderEdit(), watched, "MSG_SH_BROWSE_FOR_HOT_FOLDER_PROMPT", watched, Down,
       watched + "/done"},
      {"browseProcessed", post->ProcessedEdit(), watched + "/done/missing/deeper",
       "MSG_SH_BROWSE_FOR_PROCESSED_FOLDER_PROMPT", watched + "/done", Down, watched + "/done/2026"},
      {"browseExceptions", post->ExceptionsEdit(), watched + "/failed", "MSG_SH_BROWSE_FOR_EXCEPTIONS_FOLDER_PROMPT",
       watched + "/failed", Cancel, watched + "/failed"},
      {"browseExceptions", post->ExceptionsEdit(), watched + "/failed", "MSG_SH_BROWSE_FOR_EXCEPTIONS_FOLDER_PROMPT",
       watched + "/failed", NewFolder, watched + "/failed/Bounced"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + std::to_string(int(c.act)));
    c.edit->setText(c.typed);
    QString openedAt, prompt;
    bool computerRefused = false;
    QvTest::CModalAnswer answer("IDD_SH_BROWSE_FOR_FOLDER", [&](QWidget* modal) {
      auto* dialog = dynamic_cast<CBrowseForFolderDialog*>(Wex::CWindow::FromHandlePermanent(modal));
      ASSERT_NE(dialog, nullptr) << "the shell's folder dialog";
      auto* tree = qobject_cast<QTreeWidget*>(dialog->GetTree().GetSafeHwnd());
      ASSERT_NE(tree, nullptr);
      openedAt = dialog->GetSelectedFolder();
      prompt = qobject_cast<QLabel*>(dialog->GetDlgItem(CBrowseForFolderDialog::IDC_PROMPT))->text();
      QWidget* ok = dialog->GetDlgItem(Qel::IDOK);
      // Home: the computer, which is no folder to choose.
      QTest::keyClick(tree, Qt::Key_Home);
      Wex::RunIdleUpdate();
      computerRefused = dialog->GetSelectedFolder().isEmpty() && !ok->isEnabled();
      dialog->SelectFolder(c.opensAt);
      Wex::RunIdleUpdate();
      switch (c.act) {
      case Down:
        // Open the folder, then down to its first folder.
        QTest::keyClick(tree, Qt::Key_Right);
        QTest::keyClick(tree, Qt::Key_Down);
        Wex::RunIdleUpdate();
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
      case Cancel:
        QTest::mouseClick(dialog->GetDlgItem(Qel::IDCANCEL), Qt::LeftButton);
        break;
      case NewFolder: {
        QTimer name;
        name.setInterval(5);
        QObject::connect(&name, &QTimer::timeout, [&] {
          auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
          if (!input) return;
          name.stop();
          input->setTextValue("Bounced");
          input->accept();
        });
        name.start();
        QTest::mouseClick(dialog->GetDlgItem(CBrowseForFolderDialog::IDC_NEW_FOLDER), Qt::LeftButton);
        Wex::RunIdleUpdate();
        EXPECT_EQ(dialog->GetSelectedFolder(), c.chosen) << "the new folder is selected";
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
      }
      }
    });
    QTest::mouseClick(Child<QPushButton>(&sheet, c.button), Qt::LeftButton);
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(openedAt, c.opensAt);
    EXPECT_EQ(prompt, Qel::GetMessageText(c.prompt).Q());
    EXPECT_TRUE(computerRefused);
    EXPECT_EQ(c.edit->text(), c.chosen);
  }
  EXPECT_TRUE(QFileInfo(watched + "/failed/Bounced").isDir());
  EXPECT_TRUE(messages.Records().empty());
  sheet.reject();
}

// Each kind of profile shows its own picture at the head of its general page, 32 × 32 pixels: a scanner, a folder of
// images.
TEST(ImportProfileSheet, EachGeneralPageShowsItsKindsIconAtThirtyTwoPixels) {
  CProjectFile project;
  const Qel::CPtr<IScanningProfiles> scanning = UserScanningProfiles();
  const Qel::CPtr<IScanningProfile> scanner = scanning->AddProfile(
      QStringLiteral("Desk %1").arg(QCoreApplication::applicationPid()), "test:0", ScanManager::SST_Sane);
  const Qel::CPtr<IHotFolderProfile> folder = project.hotFolders->AddProfile("Inbox", project.root);
  std::vector<QImage> pictures;
  for (IImagesImportProfile* profile :
       {static_cast<IImagesImportProfile*>(scanner.Get()), static_cast<IImagesImportProfile*>(folder.Get())}) {
    CProfileGeneralPage page(profile, scanning.Get(), project.hotFolders.Get());
    const QLabel* icon = page.findChild<QLabel*>("profileIcon");
    ASSERT_NE(icon, nullptr) << profile->GetName().Q().toStdString();
    const QPixmap picture = icon->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 32));
    const QImage image = picture.toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 32 * 32 / 4) << "a picture, not an empty square";
    pictures.push_back(image);
  }
  EXPECT_NE(pictures[0], pictures[1]) << "a scanner and a watched folder look different";
  scanning->DeleteProfile(scanner);
}

TEST(ImportProfileWizard, ScannerABackBKeepsOneProfileAndCancelLeavesNone) {
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  CProjectFile project;
  const Qel::CPtr<IScanningProfiles> scanning = UserScanningProfiles();
  const int before = scanning->GetCount();
  QvTest::CScriptedMessages messages;
  {
    CImportProfileWizard wizard(project.workspace.Get(), ST_Admin, scanning.Get(), project.hotFolders.Get());
    ASSERT_GE(wizard.SourceCombo()->count(), 2) << "the test backend offers two devices";
    EXPECT_TRUE(wizard.ScannerRadio()->isChecked());
    wizard.SourceCombo()->setCurrentIndex(0);
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentStep(), CImportProfileWizard::ScannerOptions);
    ASSERT_EQ(scanning->GetCount(), before + 1);
    const QString first = wizard.GetProfile()->GetSourceName().Q();
    wizard.Back();
    wizard.SourceCombo()->setCurrentIndex(1);
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(scanning->GetCount(), before + 1) << "A's profile went, B's came";
    EXPECT_NE(wizard.GetProfile()->GetSourceName().Q(), first);
    EXPECT_EQ(wizard.GetProfile()->GetName().Q(),
              MakeDefaultProfileName(true, wizard.GetProfile()->GetSourceName().Q(), wizard.GetProfile()->GetName().Q(),
                                     scanning.Get(), project.hotFolders.Get()));
    // A name of the user's own survives a change of scanner.
    ASSERT_TRUE(wizard.Next());  // preprocessing
    ASSERT_TRUE(wizard.Next());  // name
    EXPECT_EQ(wizard.CurrentStep(), CImportProfileWizard::Name);
    wizard.NameEdit()->setText("My scanner profile");
    ASSERT_TRUE(wizard.Finish());
    EXPECT_EQ(wizard.GetProfile()->GetName().Q(), "My scanner profile");
  }
  ASSERT_EQ(scanning->GetCount(), before + 1);
  // Cancel on the preprocessing page: no profile stays, of either kind.
  {
    CImportProfileWizard wizard(project.workspace.Get(), ST_Admin, scanning.Get(), project.hotFolders.Get());
    wizard.HotFolderRadio()->setChecked(true);
    wizard.FolderEdit()->setText("relative/folder");
    EXPECT_FALSE(wizard.Next());
    wizard.FolderEdit()->setText(project.root);
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(project.hotFolders->GetCount(), 1);
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentStep(), CImportProfileWizard::Preprocessing);
    wizard.reject();
  }
  EXPECT_EQ(project.hotFolders->GetCount(), 0);
  EXPECT_EQ(scanning->GetCount(), before + 1);
  EXPECT_EQ(MessagesOf(messages), QStringList{Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_CANT_BE_RELATIVE").Q()});
  // The profile made in this test goes again: the user's store outlives it.
  for (int i = scanning->GetCount() - 1; i >= 0; --i)
    if (scanning->GetAt(i)->GetName() == Qel::CUnicodeString("My scanner profile"))
      scanning->DeleteProfile(scanning->GetAt(i));
}

TEST(ImportProfilesDialog, StationsWatchingAFailedTaskOpenFolderAndTheDeleteKey) {
  CShellSettings settings;
  CProjectFile setup;
  const QString watched = QDir(setup.root).filePath("watched");
  ASSERT_TRUE(QDir().mkpath(watched));
  QFile file(QDir(setup.root).filePath("plain.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const Qel::CPtr<IBatch> batch = setup.workspace->GetBatches()->AddNew("Inbox");
  for (const auto& [name, folder] : {std::pair{"Watched", watched}, std::pair{"A file", file.fileName()},
                                     std::pair{"Remote", QString("ftp://anna:s3cret@scans.example/in")}}) {
    const auto profile = setup.hotFolders->AddProfile(name, folder);
    profile->SetCheckPeriod(Qel::CTimeSpan(3600 * 1000));
    profile->SetTargetBatch("Inbox", batch->GetId());
    profile->SetDeleteProcessedFiles(true);
  }
  const QString path = setup.workspace->GetPath().Q();
  setup.workspace->CloseProject();

  // An operator manages watching only: the watch column, no New, Edit, Delete or Copy; the Delete key neither.
  CNoOwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
  project->Open(path);
  ASSERT_NE(GetHotFolderWatch(), nullptr);
  CImportProfilesContext context{Qel::CPtr<IProject>(project->GetWorkspace()), ST_Operator, {}};
  const Qel::CPtr<IHotFolderProfiles> hot = project->GetWorkspace()->GetProjectProperties()->GetHotFolderProfiles();
  {
    CImportProfilesDialog dialog(context, true);
    CImportProfilesListControl* list = dialog.List();
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_TRUE(list->HasTimer());
    for (const char* name : {"newProfile", "editProfile", "deleteProfiles", "copyProfile"})
      EXPECT_FALSE(dialog.Button(name)->isEnabled()) << name;
    list->SelectProfile(hot->FindProfile("Watched").Get(), true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(hot->GetCount(), 3) << "the Delete key follows the Delete button's rule";

    // Watching on: the flag and the schedule follow the box.
    const int row = list->FindProfileItem(hot->FindProfile("Watched").Get());
    ASSERT_GE(row, 0);
    list->ToggleWatch(row);
    EXPECT_TRUE(IsHotFolderWatchEnabled(project->GetWorkspace()->GetIdentifier().Q(), "Watched"));
    EXPECT_TRUE(GetHotFolderWatch()->IsScheduled("Watched"));
    list->ToggleWatch(row);
    EXPECT_FALSE(GetHotFolderWatch()->IsScheduled("Watched"));
    EXPECT_FALSE(IsHotFolderWatchEnabled(project->GetWorkspace()->GetIdentifier().Q(), "Watched"));

    // The folder goes: watched again, its task ends in state 4 naming it, and the next tick clears the box.
    ASSERT_TRUE(QDir(watched).removeRecursively());
    const Qel::CPtr<IHotFolderProfile> profile = hot->FindProfile("Watched");
    list->ToggleWatch(row);
    ASSERT_TRUE(QvTest::WaitUntil([] { return HotFolderTaskState("Watched") == BTS_EndedNotAll; }, 20000))
        << HotFolderTaskState("Watched");
    list->OnTimer();
    EXPECT_EQ(list->topLevelItem(list->FindProfileItem(profile.Get()))->checkState(3), Qt::Unchecked);
    EXPECT_FALSE(IsHotFolderWatchEnabled(project->GetWorkspace()->GetIdentifier().Q(), "Watched"));
    EXPECT_EQ(list->ImageOf(*profile), PI_HotFolderFailed);
    const auto rows = TaskLogRows(*GetHotFolderWatch()->FindTask("Watched"));
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().first.contains(watched)) << rows.front().first.toStdString();

    // Open Folder: a removed folder and a file are refused; an FTP address opens without its login.
    std::vector<QUrl> opened;
    SetFolderOpener([&](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    QvTest::CScriptedMessages messages;
    for (const char* name : {"Watched", "A file", "Remote"}) {
      list->SelectProfile(hot->FindProfile(name).Get(), true);
      dialog.OnOpenHotFolder();
    }
    SetFolderOpener({});
    EXPECT_EQ(messages.Records().size(), 2u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "ftp://scans.example/in");
    for (const auto& record : messages.Records()) EXPECT_FALSE(record.text.Q().contains("s3cret"));
    for (int r = 0; r < list->topLevelItemCount(); ++r) EXPECT_FALSE(list->topLevelItem(r)->text(1).contains("s3cret"));
  }
  // The selection dialog on an operator station hides New and Edit; on a set-up station the list has no watch column.
  {
    CImportProfilesDialog dialog(context, false);
    EXPECT_TRUE(dialog.Button("newProfile")->isHidden());
    EXPECT_TRUE(dialog.Button("editProfile")->isHidden());
  }
  {
    context.stationType = ST_Setup;
    CImportProfilesDialog dialog(context, true);
    EXPECT_EQ(dialog.List()->columnCount(), 3);
    EXPECT_FALSE(dialog.List()->HasTimer());
    dialog.List()->clearSelection();
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.Button("ok")->isEnabled()) << "Close needs no selection";
    // Deleting two selected profiles asks once.
    QvTest::CScriptedMessages messages;
    messages.Handler().PushAnswer(Qel::IDYES);
    dialog.List()->SelectProfile(hot->FindProfile("A file").Get(), true);
    dialog.List()->SelectProfile(hot->FindProfile("Remote").Get(), false);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(hot->GetCount(), 1);
    // A rename to another profile's name is refused; its own name with blanks around it is too.
    Qel::CPtr<IHotFolderProfile> remaining = hot->GetProfile(0);
    EXPECT_FALSE(dialog.List()->RenameProfile(remaining.Get(), "  Watched  "));
    EXPECT_FALSE(dialog.List()->RenameProfile(remaining.Get(), ""));
    EXPECT_TRUE(dialog.List()->RenameProfile(remaining.Get(), "watched"));
    EXPECT_EQ(remaining->GetName().Q(), "watched");
  }
  project->Close();
  EXPECT_EQ(GetHotFolderWatch(), nullptr);
}

TEST(ImportProfilesInTheProgram, ToolsImportProfilesOpensTheManagementDialogOverTheOpenProject) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Reach", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    workspace->GetProjectProperties()->GetHotFolderProfiles()->AddProfile("Inbox", folder);
    int shown = 0, rows = -1, columns = -1;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CImportProfilesDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      rows = dialog->List()->topLevelItemCount();
      columns = dialog->List()->columnCount();
      dialog->reject();
    });
    answer.start(5);
    Wex::CCmdUI ui(ID_IMPORT_PROFILES);
    ui.DoUpdate(&frame, true);
    EXPECT_TRUE(ui.IsEnabled()) << "Tools > Import Profiles is open to a project";
    frame.OnCmdMsg(ID_IMPORT_PROFILES, Wex::CN_COMMAND, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_GE(rows, 1);
    EXPECT_EQ(columns, 4) << "the administrator station watches hot folders";
  }));
}

}  // namespace QV_FILE_NS
