// Which commands each station, role and option removes.

#include "Services/CommandHiding.h"
#include "QelSystem.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Checks the command-hiding decision against station states built from command-line text. CStation
// parses a line and settles the user role, and IsShellCommandHidden is then asked with that state,
// in one test also without it. Before each test the fixture points the user settings at an ini
// file in a new directory, and afterwards it sets the path to empty, so option values from one
// test do not reach the next. SetOption writes to that same file and therefore needs SetUp to have
// run.
class CommandHidingTest : public testing::Test {
protected:
  void SetUp() override {
    m_file = QvTest::NewTempDir() + "/settings.ini";
    Qel::SetUserSettingsFile(m_file);
  }
  void TearDown() override { Qel::SetUserSettingsFile(Qel::CUnicodeString()); }
  void SetOption(const char* name, bool on) {
    // The temporary QSettings writes its value out when it is destroyed at the end of this
    // statement, so the next decision can already find it in the file.
    QSettings(m_file, QSettings::IniFormat).setValue(QString("Shell/Options/") + name, on ? "1" : "0");
  }
  QString m_file;
};

// One station state made from a command line, as start-up makes it.
struct CStation : CStationState {
  // A role of -2 means none was given and takes the one that belongs to the station type. That
  // type is known only after parsing, so the role is set last.
  explicit CStation(const char* line, int role = -2) {
    bool show = true;
    ParseCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(line)), show);
    m_userRole = role == -2 ? StationTypeToEngineRole(m_stationType) : role;
  }
};

}  // namespace

TEST_F(CommandHidingTest, RulesByStation) {
  // Hidden (1) or shown (0) on Admin, Operator, Validator, Verificator, Setup, with default options.
  struct Case {
    unsigned id;
    int hidden[5];
  };
  // The five flags follow the order of the lines array below, as s indexes both. {40854, {1, 0, 1,
  // 1, 1}} is hidden everywhere except on the Operator.
  const Case cases[] = {
      {40279, {0, 0, 0, 0, 0}}, {40017, {0, 0, 0, 0, 0}}, {40016, {0, 0, 1, 1, 0}}, {40038, {0, 0, 0, 1, 0}},
      {40764, {0, 0, 0, 1, 0}}, {40057, {0, 0, 1, 1, 0}}, {40214, {0, 0, 1, 1, 0}}, {40232, {0, 0, 1, 1, 1}},
      {40377, {0, 0, 0, 0, 0}}, {40021, {0, 1, 1, 1, 0}}, {40960, {0, 1, 1, 1, 0}}, {40945, {1, 1, 1, 1, 0}},
      {40854, {1, 0, 1, 1, 1}}, {40968, {1, 1, 0, 1, 1}}, {40987, {1, 1, 0, 1, 1}}, {40943, {1, 1, 0, 0, 0}},
      {41120, {1, 1, 0, 0, 0}}, {40969, {0, 0, 0, 1, 0}}, {40978, {0, 0, 0, 1, 0}}, {40992, {1, 1, 1, 1, 1}},
      {40993, {1, 1, 0, 0, 1}}, {40997, {1, 1, 0, 0, 1}}, {40014, {0, 0, 0, 0, 0}}, {40030, {0, 0, 0, 0, 0}},
      {40001, {0, 0, 0, 0, 0}}, {12345, {0, 0, 0, 0, 0}},
  };
  const char* lines[] = {"/Station:Admin", "/Station:Operator", "/Station:Validator", "/Station:Verificator",
                         "/Station:Setup"};
  for (int s = 0; s < 5; s++) {
    CStation station(lines[s]);
    for (const Case& c : cases) {
      EXPECT_EQ(IsShellCommandHidden(c.id, station), c.hidden[s] != 0) << lines[s] << " command " << c.id;
      // The form without a station has to agree while the station object of this pass is alive,
      // although the object is not handed to it.
      EXPECT_EQ(IsShellCommandHidden(c.id), c.hidden[s] != 0) << "through the run's state";
    }
  }
}

TEST_F(CommandHidingTest, ProhibitChangePathAndStartBatch) {
  {
    // The inner scope ends this station before noProject is made, so two station states never
    // exist side by side.
    CStation operatorStation("/Station:Operator /ProhibitChangePath /Project:/p/x.qvproj /Batch:B1");
    for (unsigned id : {40279u, 40294u, 40017u, 40016u, 40038u, 40764u})
      EXPECT_TRUE(IsShellCommandHidden(id, operatorStation)) << id;
    EXPECT_FALSE(IsShellCommandHidden(40295, operatorStation));
  }
  // A batch without a project is no start batch.
  CStation noProject("/Station:Operator /Batch:B1");
  EXPECT_FALSE(IsShellCommandHidden(40038, noProject));
}

TEST_F(CommandHidingTest, AdminAndSetupIgnoreProhibitChangePath) {
  for (const char* line : {"/Station:Admin /ProhibitChangePath", "/Station:Setup /ProhibitChangePath"}) {
    CStation station(line);
    EXPECT_FALSE(IsShellCommandHidden(40279, station)) << line;
    EXPECT_FALSE(IsShellCommandHidden(40016, station)) << line;
  }
}

TEST_F(CommandHidingTest, OptionsOfVerifierStations) {
  SetOption("CanBeMinimized", false);
  SetOption("CanAccessExplorer", false);
  const unsigned ids[] = {40377, 40014, 40030, 40105, 40673, 41114, 40254, 40257, 40258, 40891, 40868};
  {
    CStation admin("/Station:Admin");
    for (unsigned id : ids) EXPECT_FALSE(IsShellCommandHidden(id, admin)) << id;
  }
  CStation verifier("/Station:Verificator");
  for (unsigned id : ids) EXPECT_TRUE(IsShellCommandHidden(id, verifier)) << id;
  SetOption("CanAccessExplorer", true);
  EXPECT_FALSE(IsShellCommandHidden(40030, verifier));  // read at each decision
}

TEST_F(CommandHidingTest, SeniorCorrectorSeesTheQueueCommand) {
  {
    // In the table above 40992 is hidden on the Validator, where the role follows from the station
    // type. Passing the role explicitly is what brings the command back.
    CStation senior("/Station:Validator", UR_SeniorCorrector);
    EXPECT_FALSE(IsShellCommandHidden(40992, senior));
  }
  EXPECT_TRUE(IsAdminOrSetupStation(CStation("/Station:Setup")));
}

}  // namespace QV_FILE_NS
