/*
 * Tests a store of scanning profiles: how profiles are added, renamed, copied and deleted, how
 * they persist in a file, and which files the store refuses. Profiles are shared by all store
 * objects of a process, so the tests that add some also delete them again. Whatever depends on a
 * fresh start runs in a child process: the parent starts its own test binary with a filter naming
 * one DISABLED_ test and passes the settings path in QV_PROFILES_SETTINGS. The child reports
 * through its exit code, 7 for success and 1 for a failed expectation, and the parent checks that
 * code and, for refused files, that the bytes on disk are unchanged.
 */
#include "QelArchive.h"
#include "QelFile.h"
#include "QelSetup.h"
#include "ScanningProfiles.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Registers the classes before creating by name, so a test can call this first without any other
// setup. It is called several times in one process, and each call creates a store of its own over
// the same profiles.
Qel::CPtr<IScanningProfiles> Store() {
  RegisterScanningProfileClasses();
  return Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
}

// Compares names exactly, unlike the store's own check for taken names, which ignores case: asking
// for "front desk" does not find "Front desk". The result is null when nothing matches, which the
// tests also use to show that a profile is gone.
Qel::CPtr<IScanningProfile> Named(const Qel::CPtr<IScanningProfiles>& store, const QString& name) {
  for (int i = 0; i < store->GetCount(); ++i)
    if (store->GetAt(i)->GetName().Q() == name) return store->GetAt(i);
  return nullptr;
}

TEST(ScanningProfiles, EveryInstanceShowsTheSameProfiles) {
  const auto first = Store();
  const auto profile = first->AddProfile("Same objects", "test:0", ScanManager::SST_Sane);
  const auto second = Store();
  // Pointers are compared, not values: the second store must hand out the very object that the
  // first one created, not an equal copy.
  EXPECT_EQ(Named(second, "Same objects").Get(), profile.Get());
  EXPECT_EQ(profile->GetKind(), IPK_Scanning);
  first->DeleteProfile(profile);
  EXPECT_FALSE(Named(second, "Same objects"));
}

TEST(ScanningProfiles, NamesAreUniqueAndNeverEmpty) {
  const auto store = Store();
  const auto a = store->AddProfile("Front desk", "test:0", ScanManager::SST_Sane);
  const auto b = store->AddProfile("Back office", "test:1", ScanManager::SST_Sane);
  // Passes only if the call throws a CError with exactly this message key. ADD_FAILURE records the
  // problem without leaving the test, so the later checks and the deletions at the end still run.
  const auto expectKey = [](const std::function<void()>& call, const char* key) {
    try {
      call();
      ADD_FAILURE() << "accepted, expected " << key;
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), key);
    }
  };
  expectKey([&] { store->AddProfile("front DESK", "test:0", ScanManager::SST_Sane); }, "MSG_SCN_PROFILE_NAME_TAKEN");
  expectKey([&] { b->SetName("Front desk"); }, "MSG_SCN_PROFILE_NAME_TAKEN");
  // Two spaces count as an empty name, so a name is judged without its surrounding blanks.
  expectKey([&] { store->CopyProfile("  ", a); }, "MSG_SCN_PROFILE_NAME_EMPTY");
  expectKey([&] { a->ShowSourceSettingsDialog(); }, "MSG_SCN_NO_SOURCE_DIALOG");
  // The refused rename above must leave the old name in place.
  EXPECT_EQ(b->GetName().Q(), "Back office");
  a->SetName("FRONT desk");  // the profile's own name in other letters
  EXPECT_EQ(a->GetName().Q(), "FRONT desk");
  EXPECT_FALSE(a->IsSettingsDialogStyleSupported(SDS_Source));
  store->DeleteProfile(a);
  store->DeleteProfile(b);
}

// Run by the test below in a process of its own: reads the profiles that the first process wrote.
TEST(ScanningProfilesChild, DISABLED_ReadsWhatTheOtherProcessWrote) {
  // Set before the store is used, so that it reads the profile file lying beside the parent's
  // settings file.
  Qel::SetUserSettingsFile(qEnvironmentVariable("QV_PROFILES_SETTINGS"));
  const auto store = Store();
  const auto profile = Named(store, "Persisted");
  // A failed ASSERT leaves the test before the exit call at its end, so the child cannot report 7
  // by mistake.
  ASSERT_TRUE(profile);
  const auto copy = Named(store, "Persisted copy");
  ASSERT_TRUE(copy);
  // The copy is held to the same values as the original, which shows that CopyProfile carries over
  // the nested scan, grouping and loading settings too.
  for (const auto& p : {profile, copy}) {
    EXPECT_EQ(p->GetSourceName().Q(), "test:1");
    EXPECT_EQ(p->GetSourceType(), ScanManager::SST_Twain);
    EXPECT_EQ(p->GetComment().Q(), "two\nlines");
    EXPECT_TRUE(p->GetSecondOptionFlag());
    const auto settings = p->GetScanSourceSettings();
    EXPECT_EQ(settings->GetResolution(), 300);
    EXPECT_EQ(settings->GetPageSettings()->GetPauseMode(), 1);
    EXPECT_EQ(p->GetImageGroupingOptions()->GetSeparationMode(), SM_PagePerDocument);
    EXPECT_EQ(p->GetImageGroupingOptions()->GetEmptyPageSettings()->GetThirdLimit(), 40);
    EXPECT_EQ(p->GetImageLoadingOptions()->GetRotation(), IR_UpsideDown);
    EXPECT_TRUE(p->GetImageLoadingOptions()->GetLoadingFlagF());
  }
  // A code of its own: a run that found no such test would end with 0.
  std::_Exit(testing::Test::HasFailure() ? 1 : 7);
}

TEST(ScanningProfiles, ChangesAreKeptForTheNextStartAndStoredKindsStayAsTheyWere) {
  const auto store = Store();
  const auto profile = store->AddProfile("Persisted", "test:1", ScanManager::SST_Twain);
  profile->SetComment("two\nlines");
  profile->SetSecondOptionFlag(true);
  auto settings = profile->GetScanSourceSettings();
  settings->SetResolution(300);
  settings->GetPageSettings()->SetPauseMode(1);
  // The profile keeps a copy: changing the object handed out changes nothing until it is set back.
  EXPECT_EQ(profile->GetScanSourceSettings()->GetResolution(), 0);
  // Setting the object back brings in both changes, the resolution and the pause mode of its
  // nested page settings.
  profile->SetScanSourceSettings(settings);
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_PagePerDocument);
  grouping->GetEmptyPageSettings()->SetThirdLimit(40);
  profile->SetImageGroupingOptions(grouping);
  // The loading options handed out are the profile's own object, as the test of the edited copy
  // shows by changing them in place. Working on a duplicate makes the setter the step that changes
  // the profile.
  auto loading = Qel::Duplicate(profile->GetImageLoadingOptions());
  loading->SetRotation(IR_UpsideDown);
  loading->SetLoadingFlagF(true);
  profile->SetImageLoadingOptions(loading);
  // Copied last, so that the copy takes over everything set above.
  store->CopyProfile("Persisted copy", profile);

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child inherits the whole environment and gets the path of this process's settings on top,
  // so both work with the same profile file.
  env.insert("QV_PROFILES_SETTINGS", Qel::GetUserSettingsFile().Q());
  child.setProcessEnvironment(env);
  // The flag for disabled tests is needed because the DISABLED_ prefix keeps the child's test out
  // of an ordinary run, where it would have no prepared file to read.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=ScanningProfilesChild.DISABLED_ReadsWhatTheOtherProcessWrote"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  // The child's output goes into the failure message, since its failed expectations are not
  // otherwise seen here.
  EXPECT_EQ(child.exitCode(), 7) << child.readAllStandardOutput().toStdString();
  // Deleted only after the child has ended, because the deletion also takes the profiles out of
  // the file that the child reads.
  store->DeleteProfile(Named(store, "Persisted copy"));
  store->DeleteProfile(profile);
}

TEST(ScanningProfiles, AnEditedCopyCopiedBackIsKeptAndATakenNameLeavesTheProfileAsItWas) {
  const auto store = Store();
  const auto profile = store->AddProfile("Edited", "test:0", ScanManager::SST_Sane);
  const auto other = store->AddProfile("Other", "test:0", ScanManager::SST_Sane);
  const auto copy = Qel::Duplicate(profile);
  EXPECT_NE(copy.Get(), profile.Get());
  copy->SetName("Edited and renamed");
  copy->SetComment("from the sheet");
  copy->GetImageLoadingOptions()->SetRotation(IR_Clockwise);
  // The copy is the sheet's own: the profile is untouched until it is copied back.
  EXPECT_EQ(profile->GetImageLoadingOptions()->GetRotation(), IR_None);
  // Copying back goes into the stored object rather than replacing it: a new store finds the same
  // pointer under the new name below.
  Qel::CopyObject(*profile, *copy);
  EXPECT_EQ(profile->GetName().Q(), "Edited and renamed");
  EXPECT_EQ(profile->GetComment().Q(), "from the sheet");
  EXPECT_EQ(profile->GetImageLoadingOptions()->GetRotation(), IR_Clockwise);
  EXPECT_EQ(Named(Store(), "Edited and renamed").Get(), profile.Get());

  const auto clash = Qel::Duplicate(profile);
  // The duplicate stands outside the store, so it may take a name that is in use; the clash shows
  // only when it is copied back. "other" against "Other" makes it a clash by case alone.
  clash->SetName("other");
  clash->SetComment("lost");
  try {
    Qel::CopyObject(*profile, *clash);
    ADD_FAILURE() << "a taken name was accepted";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_SCN_PROFILE_NAME_TAKEN");
  }
  // Name and comment are both checked because the comment "lost" was not itself at fault: a
  // refused copy must not be applied in part.
  EXPECT_EQ(profile->GetName().Q(), "Edited and renamed");
  EXPECT_EQ(profile->GetComment().Q(), "from the sheet");
  store->DeleteProfile(profile);
  store->DeleteProfile(other);
}

// Run by the test below: a profile file that is not ours is refused, and nothing is written over it.
TEST(ScanningProfilesChild, DISABLED_RefusesAForeignFile) {
  Qel::SetUserSettingsFile(qEnvironmentVariable("QV_PROFILES_SETTINGS"));
  const auto store = Store();
  try {
    // Creating the store does not fail on a bad file. The error comes with the first call that
    // needs the profiles, which is why only this call stands inside the try block.
    store->GetCount();
    ADD_FAILURE() << "a foreign file was read as profiles";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_SCN_PROFILES_UNREADABLE");
  }
  // Adding must fail as well: otherwise saving the new profile would overwrite the foreign file.
  EXPECT_THROW(store->AddProfile("New", "test:0", ScanManager::SST_Sane), Qel::CError);
  // Ends the process at once, without returning to the test runner, so that the parent sees this
  // code and not the runner's own.
  std::_Exit(testing::Test::HasFailure() ? 1 : 7);
}

TEST(ScanningProfiles, AForeignProfileFileIsRefusedAndLeftAsItIs) {
  const QString folder = QvTest::NewTempDir();
  // The length is given because the data holds zero bytes: 8 bytes and the 19 characters of text
  // make 27, while a plain C string would end after the first byte.
  const QByteArray foreign("\x01\x00\x00\x00\x05\x00\x00\x00not profiles at all", 27);
  {
    QFile file(folder + "/scanning-profiles.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(foreign);
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The settings file itself is never created here. Its path only tells the child the folder in
  // which scanning-profiles.dat is looked for.
  env.insert("QV_PROFILES_SETTINGS", folder + "/settings.ini");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ScanningProfilesChild.DISABLED_RefusesAForeignFile"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 7) << child.readAllStandardOutput().toStdString();
  QFile file(folder + "/scanning-profiles.dat");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), foreign);
}

// Profiles are chosen by name: a file holding two of one name (in any case) or a nameless one is refused whole, as a
// foreign file is, rather than loading both, and left as it is.
TEST(ScanningProfiles, AFileWithTwoProfilesOfOneNameOrANamelessOneIsRefused) {
  // Builds a file of version 1: the version, the number of profiles, then for each one its name,
  // source, source type, comment, dialog style, two flag bytes and scan settings. The order must
  // match the reader's, or the file would be refused for its layout and the test would pass
  // without checking names. The test of a first version file further down shows that this layout
  // is readable.
  const auto fileOf = [](const QStringList& names) {
    Qel::CMemoryFile memory;
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    archive << int32_t(1) << int32_t(names.size());
    for (const QString& name : names) {
      archive << Qel::CUnicodeString(name) << Qel::CUnicodeString("test:0") << int32_t(ScanManager::SST_Sane)
              << Qel::CUnicodeString() << int32_t(SDS_Program) << uint8_t(0) << uint8_t(0);
      ScanManager::CreateScanSourceSettings()->Serialize(archive);
    }
    // Closed before the data is taken, so that nothing written is still held in the archive.
    archive.Close();
    return memory.GetData();
  };
  // The first case puts another profile between the equal names, so comparing neighbours alone
  // would not find it. The last one uses a blank, which counts as no name.
  const struct {
    const char* name;
    QStringList names;
  } cases[] = {
      {"the same name twice", {"Desk", "Other", "Desk"}},
      {"names differing in case only", {"Desk", "DESK"}},
      {"a nameless profile", {"Desk", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no case meets the file of the one before.
    const QString folder = QvTest::NewTempDir();
    const QByteArray bytes = fileOf(c.names);
    {
      QFile file(folder + "/scanning-profiles.dat");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_PROFILES_SETTINGS", folder + "/settings.ini");
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=ScanningProfilesChild.DISABLED_RefusesAForeignFile"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 7) << child.readAllStandardOutput().toStdString();
    QFile file(folder + "/scanning-profiles.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
  }
}

// Run by the test below: a profile file of the first version, written before profiles kept image options.
TEST(ScanningProfilesChild, DISABLED_ReadsAFileOfTheFirstVersion) {
  Qel::SetUserSettingsFile(qEnvironmentVariable("QV_PROFILES_SETTINGS"));
  const auto store = Store();
  ASSERT_EQ(store->GetCount(), 1);
  const auto profile = store->GetAt(0);
  EXPECT_EQ(profile->GetName().Q(), "Old desk");
  EXPECT_EQ(profile->GetSourceName().Q(), "test:0");
  EXPECT_EQ(profile->GetComment().Q(), "kept");
  EXPECT_TRUE(profile->GetSettingsDialogFlag());
  EXPECT_EQ(profile->GetScanSourceSettings()->GetResolution(), 150);
  // The file holds no image options, so grouping and loading must come out with their defaults.
  EXPECT_EQ(profile->GetImageGroupingOptions()->GetSeparationMode(), SM_FilePerDocument);
  EXPECT_EQ(profile->GetImageLoadingOptions()->GetRotation(), IR_None);
  // Any change writes the whole file in the present version, the old values with it.
  profile->SetComment("kept");
  std::_Exit(testing::Test::HasFailure() ? 1 : 7);
}

TEST(ScanningProfiles, AFileOfTheFirstVersionReadsWithDefaultImageOptions) {
  const QString folder = QvTest::NewTempDir();
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    // Version 1 with one profile. The first flag byte is 1 and comes back as the settings dialog
    // flag; the second stays 0.
    archive << int32_t(1) << int32_t(1) << Qel::CUnicodeString("Old desk") << Qel::CUnicodeString("test:0")
            << int32_t(ScanManager::SST_Sane) << Qel::CUnicodeString("kept") << int32_t(SDS_Program) << uint8_t(1)
            << uint8_t(0);
    auto settings = ScanManager::CreateScanSourceSettings();
    settings->SetResolution(150);
    settings->Serialize(archive);
    archive.Close();
  }
  {
    QFile file(folder + "/scanning-profiles.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(memory.GetData());
  }
  // The same child runs twice on one file. Run 0 reads version 1 and then changes the profile,
  // which rewrites the file; run 1 must find the same values in what was written.
  for (int run = 0; run < 2; ++run) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_PROFILES_SETTINGS", folder + "/settings.ini");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=ScanningProfilesChild.DISABLED_ReadsAFileOfTheFirstVersion"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // The second run reads what the first one wrote in the present version: the same profile.
    EXPECT_EQ(child.exitCode(), 7) << run << child.readAllStandardOutput().toStdString();
  }
}

TEST(ScanningProfiles, AProfileOfTheTestDeviceGivesItsDefaultsAndCapabilities) {
  const auto store = Store();
  const auto profile = store->AddProfile("Device", "test:0", ScanManager::SST_Sane);
  const QByteArray oldConfig = qgetenv("SANE_CONFIG_DIR");
  const QString folder = QvTest::NewTempDir();
  QFile dll(folder + "/dll.conf");
  ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
  // SANE loads the backends listed in dll.conf from its configuration directory. Naming only
  // "test" gives the software test device, so no scanner is needed and none attached to the
  // machine interferes.
  dll.write("test\n");
  dll.close();
  // Set after the profile is added but before its source is first asked for anything, since SANE
  // reads the variable when it starts up.
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
  EXPECT_TRUE(profile->GetSourceCapabilities()->HasFeeder());
  EXPECT_EQ(profile->CreateScanSourceSettings()->GetColorMode(), ScanManager::SCM_Gray);
  qputenv("SANE_CONFIG_DIR", oldConfig);
  store->DeleteProfile(profile);
}

}  // namespace

}  // namespace QV_FILE_NS
