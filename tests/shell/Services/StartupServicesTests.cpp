// The start-up services: the first run after an installation, the interface language, script debugging,
// the feedback address, and what "Install" and "Deinstall" leave in the user's data folder.

#include "AppTestSupport.h"
#include "Services/StartupServices.h"
#include "Services/StationType.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// The tests reach the installation marker through this path alone. It has to be the path
// ReadInstallationDateTime reads, or the cases with a marker would see "Undefined".
QString MarkerPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Orvyn/Quorvant-9.0.installed";
}

// Replaces the marker with exactly these bytes and adds no line end, so a case can leave it out.
// The ASSERT leaves only this helper when the file can't be opened; the calling test goes on.
void WriteMarker(const QByteArray& content) {
  // QFile::open creates a file but not its folders, and a fresh config location may lack the
  // subfolder.
  QDir().mkpath(QFileInfo(MarkerPath()).absolutePath());
  QFile file(MarkerPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// A file that can't be opened reads as an empty string, so a check for expected text fails on it
// and prints nothing.
QString ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A machine-wide settings file of the test's own; restored at the end.
class CMachineSettings {
public:
  // The fill callback writes the values through a plain QSettings, and only then does Qel learn of
  // the file. The former file name is taken first, because the destructor needs it.
  explicit CMachineSettings(const std::function<void(QSettings&)>& fill) {
    m_previous = Qel::GetMachineSettingsFile();
    const QString file = QvTest::NewTempDir() + "/machine.ini";
    {
      // The inner block ends the life of this QSettings, which writes its values to disk. Without
      // it the file could still be empty when Qel is pointed at it.
      QSettings ini(file, QSettings::IniFormat);
      fill(ini);
    }
    Qel::SetMachineSettingsFile(file);
  }
  ~CMachineSettings() { Qel::SetMachineSettingsFile(m_previous); }

private:
  Qel::CUnicodeString m_previous;
};

// Start-up state is process-wide: the user settings file, the marker and the current language.
// SetUp gives every test a fresh settings file and no marker, and TearDown puts the language back
// to English and detaches the settings file, so no test depends on the one before it.
class StartupServices : public ::testing::Test {
protected:
  void SetUp() override {
    m_settings = AppTest::UseFreshSettings();
    QFile::remove(MarkerPath());
  }
  void TearDown() override {
    QFile::remove(MarkerPath());
    Qel::SetCurrentLanguageCode("en");
    Qel::SetUserSettingsFile({});
  }
  // The settings file made in SetUp, kept so that a test can read the raw file. A test that calls
  // UseFreshSettings again works on another file, and this path does not follow.
  QString m_settings;
};

}  // namespace

// A run is new when the marker's date differs from the remembered one. With marker "2026-12-01
// 10:00" and remembered "2026-11-01 09:00" the answer is true and the marker's date is stored. A
// missing marker counts as the date "Undefined", so the very first run is new even then, and the
// next one is not.
TEST_F(StartupServices, NewInstallationIsTheFirstRunAfterTheMarkerChanged) {
  struct Case {
    const char* marker;   // null: no marker
    const char* lastRun;  // null: the user never ran the program
    bool isNew;
    const char* remembered;
  };
  const Case cases[] = {
      {nullptr, nullptr, true, "Undefined"},
      {nullptr, "Undefined", false, "Undefined"},
      {"2026-12-01 10:00\n", nullptr, true, "2026-12-01 10:00"},
      {"2026-12-01 10:00\n", "2026-12-01 10:00", false, "2026-12-01 10:00"},
      {"2026-12-01 10:00", "2026-11-01 09:00", true, "2026-12-01 10:00"},
      // Compared exactly: a change of case is a new installation.
      {"2026-12-01 t", "2026-12-01 T", true, "2026-12-01 t"},
      // Only the first line is the date.
      {"2026-12-02\nsecond line", nullptr, true, "2026-12-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker ? c.marker : "(none)");
    // The date remembered by the previous case would decide this one, so both the settings and the
    // marker start over.
    AppTest::UseFreshSettings();
    QFile::remove(MarkerPath());
    if (c.marker) WriteMarker(c.marker);
    if (c.lastRun) Qel::WriteSetupText(Qel::STT_User, "Shell\\StartUp", "LastRunInstallationDateTime", c.lastRun);
    // The call answers and remembers in one step: the stored date already equals the marker's
    // afterwards, which is why the second call below returns false.
    EXPECT_EQ(CheckNewInstallation(), c.isNew);
    Qel::CUnicodeString stored;
    Qel::ReadSetupText(Qel::STT_User, "Shell\\StartUp", "LastRunInstallationDateTime", stored);
    EXPECT_EQ(stored, c.remembered);
    EXPECT_FALSE(CheckNewInstallation()) << "the second run is not new";
  }
  // A first line of 300 characters is not taken as a date; the reader answers as if there were no
  // marker.
  WriteMarker(QByteArray(300, 'x'));
  EXPECT_EQ(ReadInstallationDateTime(), "Undefined");
}

// The machine's language replaces the user's only on a new installation or when the user has none:
// "en" with machine "xx" stays "en" on an ordinary run and becomes "xx" on a new installation. The
// stored code is kept even if it can't be loaded, as "zz" shows; only the language in use falls
// back.
TEST_F(StartupServices, InterfaceLanguageFollowsTheMachineOnANewInstallationAndFallsBackToEnglish) {
  struct Case {
    const char* user;  // null: never chosen
    const char* machine;
    bool newInstallation;
    const char* storedAfter;
  };
  const Case cases[] = {
      {"en", "xx", false, "en"},
      {"en", "xx", true, "xx"},
      {nullptr, "xx", false, "xx"},
      {"zz", "en", false, "zz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user ? c.user : "(none)");
    AppTest::UseFreshSettings();
    if (c.user) Qel::WriteSetupText(Qel::STT_User, "Lumo Objects", "InterfaceLanguage", c.user);
    // Lives to the end of the loop pass, so SelectInterfaceLanguage below sees this machine value
    // and the next case starts from the former file.
    CMachineSettings machine([&](QSettings& ini) { ini.setValue("Lumo Objects/InterfaceLanguage", c.machine); });
    Qel::SetCurrentLanguageCode("en");
    SelectInterfaceLanguage(c.newInstallation);
    Qel::CUnicodeString stored;
    Qel::ReadSetupText(Qel::STT_User, "Lumo Objects", "InterfaceLanguage", stored);
    EXPECT_EQ(stored, c.storedAfter);
    // Only English is in the library: every unknown code ends there without an error.
    EXPECT_EQ(Qel::GetCurrentLanguageCode(), "en");
  }
}

TEST_F(StartupServices, ScriptDebuggingIsForAdminAndSetupUnlessTurnedOff) {
  struct Case {
    int station;
    bool disabled;
    bool enabled;
  };
  const Case cases[] = {
      {ST_Admin, false, true},     {ST_Setup, false, true},      {ST_Admin, true, false},
      {ST_Operator, false, false}, {ST_Validator, false, false}, {ST_Verificator, false, false},
  };
  for (const Case& c : cases) {
    // The settings are not renewed between these cases, so the flag is written in both states
    // rather than left out for "0".
    Qel::WriteSetupText(Qel::STT_User, "Shell\\Script", "DisableDebuging", c.disabled ? "1" : "0");
    EXPECT_EQ(IsScriptDebuggingEnabled(c.station), c.enabled) << c.station << " " << c.disabled;
  }
  Qel::WriteSetupText(Qel::STT_User, "Shell\\Script", "DisableDebuging", "1");
  // With the flag at "1" the Admin station is refused, as the third case shows. The reset has to
  // clear the stored flag for the next check to pass.
  ResetScriptDebugging();
  EXPECT_TRUE(IsScriptDebuggingEnabled(ST_Admin));
}

// Runs the whole start instead of the single services. The user's language and the debugging flag
// are set to values that must be gone afterwards, and the marker makes the start a new
// installation.
TEST_F(StartupServices, NewInstallationAtStartUpResetsLanguageAndDebuggingOfTheAdminStation) {
  Qel::WriteSetupText(Qel::STT_User, "Lumo Objects", "InterfaceLanguage", "zz");
  Qel::WriteSetupText(Qel::STT_User, "Shell\\Script", "DisableDebuging", "1");
  WriteMarker("2026-12-12 08:00\n");
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [](CLumoApp& app) { EXPECT_TRUE(app.IsNewInstallation()); }));
  // Reads the file directly, past Qel's own access. The section "Shell\Script" of the setup calls
  // appears here as the key path "Shell/Script".
  QSettings ini(m_settings, QSettings::IniFormat);
  EXPECT_EQ(ini.value("Lumo Objects/InterfaceLanguage").toString(), "en");
  EXPECT_EQ(ini.value("Shell/Script/DisableDebuging").toString(), "0");
  EXPECT_EQ(ini.value("Shell/StartUp/LastRunInstallationDateTime").toString(), "2026-12-12 08:00");

  // The next start is no new installation; an operator station never touches debugging.
  Qel::WriteSetupText(Qel::STT_User, "Shell\\Script", "DisableDebuging", "1");
  // The marker is unchanged and the first start remembered its date, so this start is not new. The
  // flag set again to "1" has to survive it.
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(AppTest::RunApp(start, [](CLumoApp& app) { EXPECT_FALSE(app.IsNewInstallation()); }));
  EXPECT_EQ(QSettings(m_settings, QSettings::IniFormat).value("Shell/Script/DisableDebuging").toString(), "1");
}

// The build is the part after the last dot of the installed version: "9.0.2.2335" gives 2335, and
// "2335" without a dot is used whole. Both values are percent-encoded, so "%2" becomes "%252" and
// "a&b=%1" becomes "a%26b%3D%251".
TEST_F(StartupServices, FeedbackAddressCarriesTheInstalledReleaseAndTheTagAsData) {
  struct Case {
    const char* installed;  // null: not set
    const char* tag;
    const char* release;
    const char* source;
  };
  const Case cases[] = {
      {"9.0.2.2335", "QV main window", "build=2335&", "source=QV%20main%20window"},
      {"2335", "QV main window", "build=2335&", "source=QV%20main%20window"},
      // Without a recorded build the address carries no empty build.
      {nullptr, "QV main window", "", "source=QV%20main%20window"},
      // Neither a value's "&" nor its "%" changes the address.
      {"1.%2", "a&b=%1", "build=%252&", "source=a%26b%3D%251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    CMachineSettings machine([&](QSettings& ini) {
      if (c.installed) ini.setValue("InstallationInfo/ProductVersion", c.installed);
    });
    const QString url = BuildFeedbackUrl(c.tag).Q();
    EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
    EXPECT_TRUE(url.contains("lcid=en&")) << url.toStdString();
    // For the case without a version the expected text is empty and this holds for any address;
    // the check for empty values further down covers that case.
    EXPECT_TRUE(url.contains(c.release)) << url.toStdString();
    EXPECT_TRUE(url.endsWith(c.source)) << url.toStdString();
    // No parameter goes out empty: this program has no editions to name.
    EXPECT_FALSE(url.contains("edition")) << url.toStdString();
    // Matches an equals sign followed directly by "&" or the end of the address, which is a
    // parameter without a value.
    EXPECT_FALSE(QRegularExpression("=(&|$)").match(url).hasMatch()) << url.toStdString();
  }
}

TEST_F(StartupServices, InstallWritesTheBusActivationAndDesktopEntryAndDeinstallRemovesThem) {
  // Files left by an earlier test would satisfy the checks below even if Install wrote nothing.
  QFile::remove(GetAutomationServiceFilePath());
  QFile::remove(GetDesktopEntryFilePath());
  AppTest::CStart start;
  start.commandLine = "/Station:Admin Install";
  // "Install" does its work and ends the start, so RunApp returns false here although nothing
  // failed. "Deinstall" below behaves the same way.
  EXPECT_FALSE(AppTest::RunApp(start, [](CLumoApp&) {}));
  const QString service = ReadFile(GetAutomationServiceFilePath());
  EXPECT_TRUE(GetAutomationServiceFilePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/dbus-1/services/"));
  EXPECT_TRUE(service.startsWith("[D-BUS Service]\nName=org.quorvant.Workstation\n")) << service.toStdString();
  EXPECT_TRUE(service.contains("Exec=\"" + Qel::FileSystem::GetEXEFileName().Q() + "\"\n")) << service.toStdString();
  const QString desktop = ReadFile(GetDesktopEntryFilePath());
  EXPECT_TRUE(desktop.startsWith("[Desktop Entry]\nType=Application\n")) << desktop.toStdString();
  // The program serves none of the desktop's application interface, so the entry does not claim it.
  EXPECT_FALSE(desktop.contains("DBusActivatable")) << desktop.toStdString();

  start.commandLine = "Deinstall";
  EXPECT_FALSE(AppTest::RunApp(start, [](CLumoApp&) {}));
  EXPECT_FALSE(QFile::exists(GetAutomationServiceFilePath()));
  EXPECT_FALSE(QFile::exists(GetDesktopEntryFilePath()));
  // Nothing left to remove is no error.
  QvTest::CScriptedMessages messages;
  EXPECT_FALSE(AppTest::RunApp(start, [](CLumoApp&) {}));
  EXPECT_TRUE(messages.Records().empty());
}

// Inside the quotes a double quote, dollar sign, backtick and backslash each get a backslash in
// both files. A percent sign is doubled only in the desktop entry, where it begins a field code
// such as %f: "/opt/100%/q" stays as it is in the service file and becomes "/opt/100%%/q" in the
// desktop entry.
TEST_F(StartupServices, ProgramPathsAreQuotedForTheExecLine) {
  struct Case {
    const char* path;
    const char* service;
    const char* desktop;
  };
  const Case cases[] = {
      {"/opt/Quorvant 9/quorvant", "Exec=\"/opt/Quorvant 9/quorvant\"\n",
       "Exec=\"/opt/Quorvant 9/quorvant\" /Project:%f\n"},
      {"/opt/a\"b$c`d\\e/q", "Exec=\"/opt/a\\\"b\\$c\\`d\\\\e/q\"\n",
       "Exec=\"/opt/a\\\"b\\$c\\`d\\\\e/q\" /Project:%f\n"},
      {"/opt/100%/q", "Exec=\"/opt/100%/q\"\n", "Exec=\"/opt/100%%/q\" /Project:%f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Writes both files over those of the previous case, so each check sees the path of its own
    // case.
    InstallAutomationServer(c.path);
    EXPECT_TRUE(ReadFile(GetAutomationServiceFilePath()).contains(c.service))
        << ReadFile(GetAutomationServiceFilePath()).toStdString();
    EXPECT_TRUE(ReadFile(GetDesktopEntryFilePath()).contains(c.desktop))
        << ReadFile(GetDesktopEntryFilePath()).toStdString();
  }
  // A line end would start a line of its own choosing.
  EXPECT_THROW(InstallAutomationServer("/opt/q\nExec=/bin/evil"), Qel::CFileException);
  // A throw that came after the text had been written would pass the check above and fail here.
  EXPECT_FALSE(ReadFile(GetAutomationServiceFilePath()).contains("evil"));
  // TearDown does not remove these two files, so the test does.
  DeinstallAutomationServer();
}

// The default lies beside the program and is checked first, while no setting exists; once written,
// the setting wins.
TEST_F(StartupServices, SupportToolIsTheSettingOrTheProgramsOwn) {
  EXPECT_EQ(GetSupportToolPath(), QDir(Qel::FileSystem::GetEXEDir().Q()).filePath("Support/quorvant-sysinfo"));
  Qel::WriteSetupText(Qel::STT_User, "Shell\\Options", "SysInfo", "/usr/bin/true");
  EXPECT_EQ(GetSupportToolPath(), "/usr/bin/true");
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
}

}  // namespace QV_FILE_NS
