// Command line, station decision and the start-up settings it reads and writes.

#include "Services/StationState.h"
#include "QelError.h"
#include "QelSystem.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <utility>

namespace QV_FILE_NS {

namespace {

// Each test starts from empty user and machine stores of its own.
class StationStateTest : public testing::Test {
protected:
  // Also called directly from the table tests below, once per row: it makes a new folder and
  // points both stores at new files, so nothing stored by one row reaches the next.
  void SetUp() override {
    const QString dir = QvTest::NewTempDir();
    m_userFile = dir + "/user.ini";
    m_machineFile = dir + "/machine.ini";
    Qel::SetUserSettingsFile(m_userFile);
    Qel::SetMachineSettingsFile(m_machineFile);
  }
  void TearDown() override {
    Qel::SetUserSettingsFile(Qel::CUnicodeString());
    Qel::SetMachineSettingsFile(Qel::CUnicodeString());
  }
  // Writes the station as an installation would record it for the whole machine. The sync puts it
  // on disk before a CStationState reads it.
  void SetMachineStation(const QString& name) {
    QSettings machine(m_machineFile, QSettings::IniFormat);
    machine.setValue("InstallationInfo/StationType", name);
    machine.sync();
  }
  QString m_userFile;
  QString m_machineFile;
};

// Splits the line with the program's own parser, so the quoted paths in the tables arrive as one
// word.
Qel::CArray<Qel::CUnicodeString> Words(const char* line) { return Qel::ParseCommandLine(Qel::CUnicodeString(line)); }

}  // namespace

// Words are read from left to right and a later switch replaces an earlier one: "/Station:Admin
// /Station:Verificator" gives Verificator. "Deinstall" ends the reading, so the "/Station:bogus"
// after it raises no error, while words after "Install" still count. Keywords are matched without
// regard to case.
TEST_F(StationStateTest, CommandLineTable) {
  struct Case {
    const char* line;
    CStationState::TCommandLineAction action;
    int station;
    // Cleared by a station switch alone; a start project without a station leaves the dialog
    // wanted.
    bool showDialog;
    const char* project;
    const char* batch;
    bool prohibit;
  };
  const Case cases[] = {
      {"", CStationState::CLA_Run, ST_Unknown, true, "", "", false},
      {"/Station:Operator", CStationState::CLA_Run, ST_Operator, false, "", "", false},
      {"-Station:Setup /Project:\"/data/My Projects/a.qvproj\" /Batch:\"Batch 1\"", CStationState::CLA_Run, ST_Setup,
       false, "/data/My Projects/a.qvproj", "Batch 1", false},
      {"/Station:Admin /Station:Verificator", CStationState::CLA_Run, ST_Verificator, false, "", "", false},
      {"/Project:a /Project:b /ProhibitChangePath", CStationState::CLA_Run, ST_Unknown, true, "b", "", true},
      {"/Station:Validator DEINSTALL /Station:bogus", CStationState::CLA_Deinstall, ST_Validator, false, "", "", false},
      {"install /Station:Admin /Project:x", CStationState::CLA_Install, ST_Admin, false, "x", "", false},
      {"/Station:Admin /Project:p Install", CStationState::CLA_Install, ST_Admin, false, "p", "", false},
      // Unknown switches are refused by the program's start before the state reads the words.
      {"/Unknown:1 -h --foo", CStationState::CLA_Run, ST_Unknown, true, "", "", false},
      // A bare path is the start project, as "/Project:" gives it.
      {"/Station:Operator /data/a.qvproj /Batch:B", CStationState::CLA_Run, ST_Operator, false, "/data/a.qvproj", "B",
       false},
      {"/Project:/data/a.qvproj /data/b.qvproj", CStationState::CLA_Run, ST_Unknown, true, "/data/b.qvproj", "", false},
      {"\"/data/My Projects/c.qvproj\" /ProhibitChangePath", CStationState::CLA_Run, ST_Unknown, true,
       "/data/My Projects/c.qvproj", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Only one CStationState may exist at a time, so it is built inside the loop and gone before
    // the next row.
    CStationState state;
    // Passed in as true, so a false afterwards can only come from the parsing.
    bool show = true;
    EXPECT_EQ(state.ParseCommandLine(Words(c.line), show), c.action);
    EXPECT_EQ(state.GetStationType(), c.station);
    EXPECT_EQ(show, c.showDialog);
    EXPECT_EQ(state.GetStartProjectName(), Qel::CUnicodeString(c.project));
    EXPECT_EQ(state.GetStartBatchName(), Qel::CUnicodeString(*c.project ? c.batch : ""));
    EXPECT_EQ(state.IsProhibitChangePath(), c.prohibit);
  }
}

// A word is a switch by its first character and a plain name; anything else names a project, a relative file
// from the current folder.
TEST(CommandWords, SwitchesKeywordsAndProjectPaths) {
  // A real absolute path starts with a slash, just as a switch does, and must still be taken as a
  // project.
  const QString file = QvTest::NewTempDir() + "/Claims.qvproj";
  {
    // The block closes the file again; opening it for writing is enough to create it empty.
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  }
  // The leading slash alone does not decide: "/Help" is an unknown switch, but "/Claims.qvproj" is
  // a path. A misspelt "/Stationn:Admin" is reported as an unknown switch and not taken for a
  // file.
  struct Case {
    QString word;
    TCommandWordKind kind;
  } cases[] = {
      {"Install", CWK_Keyword},
      {"deinstall", CWK_Keyword},
      {"--version", CWK_Keyword},
      {"/Station:Admin", CWK_Switch},
      {"-station:Admin", CWK_Switch},
      {"/ProhibitChangePath", CWK_Switch},
      {"/Project:", CWK_Switch},
      {"/Batch:\"March invoices\"", CWK_Switch},
      {"-h", CWK_UnknownSwitch},
      {"--foo", CWK_UnknownSwitch},
      {"/Stationn:Admin", CWK_UnknownSwitch},
      {"/Help", CWK_UnknownSwitch},
      {file, CWK_ProjectPath},
      {"/data/Claims.qvproj", CWK_ProjectPath},
      {"/Claims.qvproj", CWK_ProjectPath},
      {"Claims.qvproj", CWK_ProjectPath},
      {"postgresql://server.example/quorvant/Claims", CWK_ProjectPath},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyCommandWord(c.word), c.kind) << c.word.toStdString();
  EXPECT_EQ(BareProjectPath("Claims.qvproj").Q(), QDir::current().absoluteFilePath("Claims.qvproj"));
  // The path is cleaned as well as made absolute: the "./" in the middle disappears and the ".."
  // is resolved.
  EXPECT_EQ(BareProjectPath("../x/./Claims.qvproj").Q(),
            QDir::cleanPath(QDir::current().absoluteFilePath("../x/Claims.qvproj")));
  // A database address has to stay as it is; resolved against the current folder it would become a
  // file path.
  EXPECT_EQ(BareProjectPath("postgresql://server.example/quorvant/Claims").Q(),
            QString("postgresql://server.example/quorvant/Claims"));
}

// The menu entry's "/Project:%f" without a file is "/Project:": an empty switch leaves what the settings give, the
// start project, its batch and the lock on changing them; a switch with a value still replaces them.
TEST_F(StationStateTest, AnEmptySwitchLeavesTheStartSettings) {
  {
    // The block ends before any state is read, so the values are on disk by then.
    QSettings user(m_userFile, QSettings::IniFormat);
    user.setValue("Shell/StartUp/Project", "/data/Claims/Claims.qvproj");
    user.setValue("Shell/StartUp/Batch", "Morning");
    user.setValue("Shell/StartUp/ProhibitChangePath", true);
  }
  struct Case {
    const char* line;
    const char* project;
    const char* batch;
  };
  // Project and batch are replaced independently. "/Project:/data/Other/Other.qvproj /Batch:"
  // takes the new project and keeps "Morning" from the settings, and "/Project: /Batch:Evening"
  // does the reverse.
  const Case cases[] = {
      {"/Project:", "/data/Claims/Claims.qvproj", "Morning"},
      {"/Project:\"\"", "/data/Claims/Claims.qvproj", "Morning"},
      {"/Station:Operator /Project: /Batch:", "/data/Claims/Claims.qvproj", "Morning"},
      {"/Project:/data/Other/Other.qvproj /Batch:", "/data/Other/Other.qvproj", "Morning"},
      {"/Project: /Batch:Evening", "/data/Claims/Claims.qvproj", "Evening"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CStationState state;
    // The settings are read first and the command line is laid over them; in the other order the
    // settings would overwrite the switches. The returned flag says whether the dialog is wanted,
    // and the parser may clear it.
    bool show = state.ReadStartupSettings();
    EXPECT_EQ(state.ParseCommandLine(Words(c.line), show), CStationState::CLA_Run);
    EXPECT_EQ(state.GetStartProjectName(), Qel::CUnicodeString(c.project));
    EXPECT_EQ(state.GetStartBatchName(), Qel::CUnicodeString(c.batch));
    EXPECT_TRUE(state.IsProhibitChangePath());
  }
}

// The project a locked station keeps: the one of the settings that set the lock, the machine's over the user's, else
// the command line's start project; none without the lock, nor on the stations that set projects up.
TEST_F(StationStateTest, TheLockedProjectIsTheOneOfTheSettingsThatSetTheLock) {
  // The locked project and the start project are separate answers. With the machine's "1|/p/m" and
  // "/Project:/p/c" on the command line, the station starts with /p/c but stays locked to /p/m.
  struct Case {
    const char* name;
    const char* user;     // the user's ProhibitChangePath and Project ("1|/p/a"), or null
    const char* machine;  // the machine's, or null
    const char* line;
    const char* locked;
    const char* start;
  };
  const Case cases[] = {
      {"no lock", "0|/p/a", nullptr, "/Station:Operator", "", "/p/a"},
      {"the user's lock", "1|/p/a", nullptr, "/Station:Operator", "/p/a", "/p/a"},
      {"the user's lock, another file opened by its type", "1|/p/a", nullptr, "/Station:Operator /Project:/p/b", "/p/a",
       "/p/b"},
      {"the machine's lock over the user's settings", "0|/p/b", "1|/p/m", "/Station:Validator", "/p/m", "/p/m"},
      {"the machine's lock over the user's own lock", "1|/p/b", "1|/p/m", "/Station:Operator /Project:/p/c", "/p/m",
       "/p/c"},
      {"the machine's lock without a project keeps the user's", "0|/p/b", "1|", "/Station:Operator", "/p/b", "/p/b"},
      {"the machine's settings without the lock change nothing", "0|/p/b", "0|/p/m", "/Station:Operator", "", "/p/b"},
      {"the switch locks the command line's project", nullptr, nullptr,
       "/Station:Operator /ProhibitChangePath "
       "/Project:/p/c",
       "/p/c", "/p/c"},
      {"the switch without a project locks nothing", nullptr, nullptr, "/Station:Operator /ProhibitChangePath", "", ""},
      {"the Administrator's station is not locked", "1|/p/a", "1|/p/m", "/Station:Admin", "", "/p/m"},
      {"nor the Set-up station", "1|/p/a", nullptr, "/Station:Setup", "", "/p/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the row its own pair of settings files; the member paths used just below change with
    // it.
    SetUp();
    for (const auto& [file, value] : {std::pair{m_userFile, c.user}, std::pair{m_machineFile, c.machine}}) {
      // A null leaves that store without either value, which differs from a stored "0".
      if (!value) continue;
      // "1|" splits into two parts, the second one empty, so parts[1] exists in every row.
      const QStringList parts = QString::fromUtf8(value).split(u'|');
      QSettings settings(file, QSettings::IniFormat);
      settings.setValue("Shell/StartUp/ProhibitChangePath", parts[0]);
      settings.setValue("Shell/StartUp/Project", parts[1]);
    }
    CStationState state;
    bool show = state.ReadStartupSettings();
    ASSERT_EQ(state.ParseCommandLine(Words(c.line), show), CStationState::CLA_Run);
    ASSERT_TRUE(state.FixStationType(
        show, [] { return false; }, [](int&, bool&) { return false; }));
    EXPECT_EQ(state.GetLockedProject(), Qel::CUnicodeString(c.locked));
    EXPECT_EQ(state.GetStartProjectName(), Qel::CUnicodeString(c.start));
  }
}

// The station name must match exactly: "operator" in lower case and the word "Unknown" are both
// refused. An empty "/Station:" is an error too, unlike an empty "/Project:" or "/Batch:". A valid
// station earlier on the line does not excuse a wrong one after it.
TEST_F(StationStateTest, UnknownStationNamesAreUserErrors) {
  for (const char* line : {"/Station:operator", "/Station:Unknown", "/Station:", "/Station:Admin /Station:Boss"}) {
    SCOPED_TRACE(line);
    CStationState state;
    bool show = true;
    try {
      state.ParseCommandLine(Words(line), show);
      // Reached only when the parser accepted the name, since a throw jumps past it to the
      // handler.
      ADD_FAILURE() << "no error";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_UNKNOWN_STATION_TYPE"));
    }
  }
}

TEST_F(StationStateTest, StationNamesRolesAndDisplayNames) {
  EXPECT_EQ(StationTypeFromName("Admin"), ST_Admin);
  EXPECT_EQ(StationTypeFromName("Verificator"), ST_Verificator);
  // Here a wrong name only gives ST_Unknown; it is the command line that turns this into an error.
  EXPECT_EQ(StationTypeFromName("setup"), ST_Unknown);
  // Indexed by the station type's number from 0 to 5. Types 2 and 3 share the engine role 2, and
  // -1 stands for a type without an engine role. A change in the numbering of the types has to be
  // carried over here.
  const int roles[] = {-1, -1, 2, 2, 8, -1};
  for (int type = 0; type <= 5; type++) EXPECT_EQ(StationTypeToEngineRole(type), roles[type]) << type;
  EXPECT_THROW(GetStationDisplayNameKey(ST_Unknown), Qel::CInternalError);
  CStationState state;
  bool show = true;
  state.ParseCommandLine(Words("/Station:Verificator"), show);
  EXPECT_EQ(state.GetStationDisplayName(), Qel::GetMessageText("MSG_SH_VERIFICATOR"));
}

// Each row fills the two stores and the command line, plays the user at the dialog, and checks
// both the decision and what is stored. The station comes from the switch, then the user's
// setting, then the machine's. The dialog opens when no station is known, when Ctrl is held, or
// when the setting asks for it and neither a switch nor a start project suppresses it. Only an OK
// writes to the user's store.
TEST_F(StationStateTest, StationDecisionTable) {
  struct Case {
    const char* name;
    const char* commandLine;
    const char* userStation;     // "Shell\StartUp" StationType, or null
    const char* machineStation;  // "InstallationInfo" StationType, or null
    const char* showSetting;     // ShowSelectModeDialog, or null for its default
    const char* startProject;    // "Shell\StartUp" Project, or null
    bool ctrl;
    bool dialogAnswer;  // OK or Cancel
    int chosen;         // the station picked in the dialog
    bool chosenShowAgain;
    // expected
    bool dialogShown;
    // The station and the box as the dialog receives them, before the user changes anything. They
    // are compared only in rows that show the dialog.
    int preset;
    bool presetShowAgain;
    bool result;
    int station;
    // Null and an empty text both mean that nothing is stored. A station taken from the machine is
    // not copied to the user's store, and a station switch leaves the stored "Admin" and "1"
    // alone.
    const char* storedStation;  // what "Shell\StartUp" StationType holds afterwards
    const char* storedShow;
  };
  // In the row with the switch and Ctrl, "/Station:Operator" outranks the stored "Admin" and
  // clears the flag "1". Ctrl opens the dialog all the same, with Operator and a cleared box; the
  // user picks Setup, and "Setup" and "0" are stored.
  const Case cases[] = {
      // The first start asks with "Ask at every start" cleared, so that the choice holds from then on.
      {"nothing known asks, box cleared", "", nullptr, nullptr, nullptr, nullptr, false, true, ST_Operator, false, true,
       ST_Unknown, false, true, ST_Operator, "Operator", "0"},
      {"the second start does not ask", "", "Operator", nullptr, nullptr, nullptr, false, true, 0, false, false, 0,
       false, true, ST_Operator, "Operator", ""},
      {"the box ticked on the first start asks again", "", nullptr, nullptr, nullptr, nullptr, false, true, ST_Admin,
       true, true, ST_Unknown, false, true, ST_Admin, "Admin", "1"},
      {"machine station, nothing stored: no dialog", "", nullptr, "Setup", nullptr, nullptr, false, true, 0, false,
       false, 0, false, true, ST_Setup, "", ""},
      {"cancel ends start-up", "", nullptr, nullptr, nullptr, nullptr, false, false, ST_Operator, true, true,
       ST_Unknown, false, false, ST_Unknown, nullptr, nullptr},
      {"machine station with the flag on still asks", "", nullptr, "Setup", "1", nullptr, false, true, ST_Setup, false,
       true, ST_Setup, true, true, ST_Setup, "Setup", "0"},
      {"flag off and a stored station: no dialog", "", "Validator", nullptr, "0", nullptr, false, true, 0, false, false,
       0, false, true, ST_Validator, "Validator", "0"},
      {"flag off, Ctrl held: dialog", "", "Validator", nullptr, "0", nullptr, true, true, ST_Admin, true, true,
       ST_Validator, false, true, ST_Admin, "Admin", "1"},
      {"station switch suppresses the flag", "/Station:Operator", "Admin", nullptr, "1", nullptr, false, true, 0, false,
       false, 0, false, true, ST_Operator, "Admin", "1"},
      {"station switch with Ctrl: preset from switch, box cleared", "/Station:Operator", "Admin", nullptr, "1", nullptr,
       true, true, ST_Setup, false, true, ST_Operator, false, true, ST_Setup, "Setup", "0"},
      {"start project suppresses the flag", "", "Admin", nullptr, "1", "/p/a.qvproj", false, true, 0, false, false, 0,
       false, true, ST_Admin, "Admin", "1"},
      {"start project but station unknown: dialog", "/Project:/p/a.qvproj", nullptr, nullptr, "0", nullptr, false, true,
       ST_Admin, false, true, ST_Unknown, false, true, ST_Admin, "Admin", "0"},
      {"user setting wins over machine", "", "Operator", "Verificator", "0", nullptr, false, true, 0, false, false, 0,
       false, true, ST_Operator, "Operator", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    {
      // Values are set only where the row has them, because a missing ShowSelectModeDialog behaves
      // differently from a stored "0" or "1".
      QSettings user(m_userFile, QSettings::IniFormat);
      if (c.userStation) user.setValue("Shell/StartUp/StationType", c.userStation);
      if (c.showSetting) user.setValue("Shell/StartUp/ShowSelectModeDialog", c.showSetting);
      if (c.startProject) user.setValue("Shell/StartUp/Project", c.startProject);
      user.sync();
    }
    if (c.machineStation) SetMachineStation(c.machineStation);

    CStationState state;
    bool show = state.ReadStartupSettings();
    ASSERT_EQ(state.ParseCommandLine(Words(c.commandLine), show), CStationState::CLA_Run);
    bool shown = false;
    int preset = -1;
    bool presetShow = false;
    // The first callback reports the Ctrl key. The second plays the dialog: it notes the values it
    // was given, writes the user's choice back through the references and returns true for OK or
    // false for Cancel.
    const bool result = state.FixStationType(
        show, [&] { return c.ctrl; },
        [&](int& station, bool& showAgain) {
          shown = true;
          preset = station;
          presetShow = showAgain;
          // Written even when the row answers Cancel, so the cancel row also proves that a choice
          // made before Cancel is not stored.
          station = c.chosen;
          showAgain = c.chosenShowAgain;
          return c.dialogAnswer;
        });
    EXPECT_EQ(shown, c.dialogShown);
    if (c.dialogShown) {
      EXPECT_EQ(preset, c.preset);
      EXPECT_EQ(presetShow, c.presetShowAgain);
    }
    EXPECT_EQ(result, c.result);
    // After a Cancel the program does not go on, so station and role are not compared.
    if (c.result) {
      EXPECT_EQ(state.GetStationType(), c.station);
      EXPECT_EQ(state.GetUserRole(), StationTypeToEngineRole(c.station));
    }
    QSettings stored(m_userFile, QSettings::IniFormat);
    EXPECT_EQ(stored.value("Shell/StartUp/StationType").toString(), QString(c.storedStation ? c.storedStation : ""));
    EXPECT_EQ(stored.value("Shell/StartUp/ShowSelectModeDialog").toString(), QString(c.storedShow ? c.storedShow : ""));
  }
}

// Without a known station the dialog opens anyway and the key could change nothing, so it must not
// be asked for.
TEST_F(StationStateTest, CtrlIsAskedOnlyWhenTheStationIsKnown) {
  CStationState state;
  bool asked = false;
  state.FixStationType(
      true,
      [&] {
        asked = true;
        return false;
      },
      [](int& station, bool&) {
        station = ST_Admin;
        return true;
      });
  EXPECT_FALSE(asked);
}

// The callback returns OK but leaves the station unset. This ends in the same error as a wrong
// name on the command line, not in a start without a station.
TEST_F(StationStateTest, DialogOkWithoutAStationIsAnError) {
  CStationState state;
  try {
    state.FixStationType(
        true, [] { return false; }, [](int&, bool&) { return true; });
    ADD_FAILURE() << "no error";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_SH_UNKNOWN_STATION_TYPE"));
  }
}

// GetStationState hands out the living object, which only works while there is one. A second
// constructor throws instead of replacing the first.
TEST_F(StationStateTest, OnlyOneStationStateAtATime) {
  CStationState state;
  EXPECT_EQ(&GetStationState(), &state);
  EXPECT_THROW(CStationState second, Qel::CInternalError);
}

}  // namespace QV_FILE_NS
