/*
 * Settles what a run starts as: its station, the engine role that follows from it, the start
 * project and batch, and the project it may be locked to. ReadStartupSettings overwrites the
 * fields from the stored settings, so it has to run before ParseCommandLine, whose words then
 * override them. FixStationType comes last, because it needs the station and start project those
 * two leave behind. Other code reaches the result through one file-wide pointer that the
 * constructor sets and the destructor clears.
 */
#include "Services/StationState.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSystem.h"
#include "Services/ProjectPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const startUpSection = "Shell\\StartUp";
CStationState* currentState = nullptr;

// The error for a station that is none of the known ones; it names the words the Station switch takes.
Qel::CError UnknownStationTypeError() {
  Qel::CUnicodeString names;
  // The table ends at the entry whose name is null.
  for (const Qel::CSetupEnumItem* item = GetStationTypeItems(); item->name; ++item) {
    if (item->value == ST_Unknown) continue;
    if (!names.IsEmpty()) names += ", ";
    names += item->name;
  }
  return Qel::CError("ERR_SH_UNKNOWN_STATION_TYPE", {names});
}

// Keep these names in step with ParseCommandLine: a switch handled only there is classified as
// unknown, and one listed only here is passed over without effect.
const char* const knownSwitches[] = {"Station", "ProhibitChangePath", "Project", "Batch"};

}  // namespace

// The order of the tests matters: known words and switches come first, and whatever no test claims
// counts as a project path. An empty word would end there too, so ParseCommandLine checks for
// emptiness before it asks.
TCommandWordKind ClassifyCommandWord(const Qel::CUnicodeString& word) {
  if (word.CompareNoCase("Install") == 0 || word.CompareNoCase("Deinstall") == 0 || word == "--help" ||
      word == "--version")
    return CWK_Keyword;
  for (const char* name : knownSwitches)
    if (Qel::IsSwitch(word, name)) return CWK_Switch;
  const QString& text = word.Q();
  if (text.startsWith(u'-')) return CWK_UnknownSwitch;
  // "/Name" or "/Name:value" is a switch; "/home/ann/a.qvproj" a path, as is a file at the top of the tree.
  if (text.startsWith(u'/')) {
    const qsizetype colon = text.indexOf(u':');
    // For "/Name:value" the colon is at 5, so four characters from 1 give "Name"; without a colon,
    // -1 takes the rest of the word.
    const QString name = text.mid(1, colon < 0 ? -1 : colon - 1);
    if (!name.contains(u'/') && !name.contains(u'.') && !QFileInfo::exists(text)) return CWK_UnknownSwitch;
  }
  return CWK_ProjectPath;
}

// A server address must skip the path step, which would turn it into a file below the current
// folder. In /home/ann, "../b/a.qvproj" becomes "/home/b/a.qvproj"; the file need not exist.
Qel::CUnicodeString BareProjectPath(const Qel::CUnicodeString& word) {
  if (!GetServerFromProjectPath(word).IsEmpty()) return word;
  return QDir::cleanPath(QDir::current().absoluteFilePath(word.Q()));
}

// The setting object is built at the first call and shared by all later callers, as in the other
// accessors below.
Qel::CSetup<bool>& CStartupSettings::ShowSelectModeDialog() {
  // Off until the user ticks "Ask at every start": the first start asks because no station is known yet, and the
  // choice made then holds for the starts after it.
  static Qel::CSetup<bool> setting(startUpSection, "ShowSelectModeDialog", false);
  return setting;
}

Qel::CSetupEnum& CStartupSettings::StationType() {
  static Qel::CSetupEnum setting(startUpSection, "StationType", ST_Unknown, GetStationTypeItems());
  return setting;
}

Qel::CSetup<bool>& CStartupSettings::ProhibitChangePath() {
  static Qel::CSetup<bool> setting(startUpSection, "ProhibitChangePath", false);
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::Project() {
  static Qel::CSetup<Qel::CUnicodeString> setting(startUpSection, "Project", Qel::CUnicodeString());
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::Batch() {
  static Qel::CSetup<Qel::CUnicodeString> setting(startUpSection, "Batch", Qel::CUnicodeString());
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::LastRunInstallationDateTime() {
  static Qel::CSetup<Qel::CUnicodeString> setting(startUpSection, "LastRunInstallationDateTime", Qel::CUnicodeString());
  return setting;
}

Qel::CSetupEnum& CStartupSettings::InstallationStationType() {
  static Qel::CSetupEnum setting("InstallationInfo", "StationType", ST_Unknown, GetStationTypeItems(),
                                 Qel::STT_Machine);
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::InstallationDateTime() {
  static Qel::CSetup<Qel::CUnicodeString> setting("InstallationInfo", "DateTime", "Undefined", Qel::STT_Machine);
  return setting;
}

Qel::CSetup<bool>& CStartupSettings::MachineProhibitChangePath() {
  static Qel::CSetup<bool> setting(startUpSection, "ProhibitChangePath", false, Qel::STT_Machine);
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::MachineProject() {
  static Qel::CSetup<Qel::CUnicodeString> setting(startUpSection, "Project", Qel::CUnicodeString(), Qel::STT_Machine);
  return setting;
}

Qel::CSetup<Qel::CUnicodeString>& CStartupSettings::MachineBatch() {
  static Qel::CSetup<Qel::CUnicodeString> setting(startUpSection, "Batch", Qel::CUnicodeString(), Qel::STT_Machine);
  return setting;
}

CStationState::CStationState() {
  QEL_ASSERT(currentState == nullptr);
  currentState = this;
}

CStationState::~CStationState() { currentState = nullptr; }

bool CStationState::ReadStartupSettings() {
  const bool show = CStartupSettings::ShowSelectModeDialog().Get();
  m_stationType = CStartupSettings::StationType().Get();
  m_prohibitChangePath = CStartupSettings::ProhibitChangePath().Get();
  m_startProject = CStartupSettings::Project().Get();
  m_startBatch = CStartupSettings::Batch().Get();
  // Copied before the command line is read, so a later "Project" switch changes the start project
  // but not the locked one.
  m_lockedBySettings = m_prohibitChangePath ? m_startProject : Qel::CUnicodeString();
  // The site locks every user's station on its project: a user's own settings neither lift the lock nor move it.
  if (CStartupSettings::MachineProhibitChangePath().Get()) {
    m_prohibitChangePath = true;
    const Qel::CUnicodeString project = CStartupSettings::MachineProject().Get();
    if (!project.IsEmpty()) {
      m_startProject = project;
      // The batch is replaced together with the project, even by an empty one, since the user's
      // batch belongs to the user's project.
      m_startBatch = CStartupSettings::MachineBatch().Get();
    }
    // Also reached when the machine names no project: the station is then locked on the user's own
    // start project.
    m_lockedBySettings = m_startProject;
  }
  return show;
}

// Later words win over earlier ones: "/Project:a.qvproj b.qvproj" starts b.qvproj. Fields set
// before a "Deinstall" or a failing station name keep their new values.
CStationState::TCommandLineAction CStationState::ParseCommandLine(const Qel::CArray<Qel::CUnicodeString>& words,
                                                                  bool& showSelectModeDialog) {
  bool install = false;
  for (const Qel::CUnicodeString& word : words) {
    Qel::CUnicodeString value;
    if (word.CompareNoCase("Deinstall") == 0) {
      return CLA_Deinstall;
    } else if (word.CompareNoCase("Install") == 0) {
      install = true;
    } else if (Qel::IsSwitch(word, "Station", value)) {
      const TStationType type = StationTypeFromName(value);
      Qel::GenerateCheck(type != ST_Unknown, UnknownStationTypeError());
      m_stationType = type;
      showSelectModeDialog = false;
    } else if (Qel::IsSwitch(word, "ProhibitChangePath")) {
      // The command line can set the lock but not lift it. m_lockedBySettings stays as it was,
      // which tells GetLockedProject who set the lock.
      m_prohibitChangePath = true;
    } else if (Qel::IsSwitch(word, "Project", value)) {
      // An empty switch is no switch: the menu entry's "/Project:%f" started without a file must not wipe the start
      // project the settings give, nor with it the start batch and the lock that hangs on both.
      if (!value.IsEmpty()) m_startProject = value;
    } else if (Qel::IsSwitch(word, "Batch", value)) {
      if (!value.IsEmpty()) m_startBatch = value;
    } else if (!word.IsEmpty() && ClassifyCommandWord(word) == CWK_ProjectPath) {
      // As a file manager or a shell passes the file to open: the same start project as "/Project:".
      m_startProject = BareProjectPath(word);
    }
  }
  return install ? CLA_Install : CLA_Run;
}

bool CStationState::FixStationType(bool showSelectModeDialog, const std::function<bool()>& isCtrlDown,
                                   const TSelectModeDialog& runDialog) {
  if (m_stationType == ST_Unknown) m_stationType = CStartupSettings::InstallationStationType().Get();
  // Ctrl is asked about only when the station is known. With the flag on and a start project
  // given, a known station starts without the dialog.
  const bool showDialog =
      m_stationType == ST_Unknown || isCtrlDown() || (showSelectModeDialog && m_startProject.IsEmpty());
  if (showDialog) {
    // The dialog works on copies, so cancelling leaves the stored settings and the role untouched.
    int chosen = m_stationType;
    bool showAgain = showSelectModeDialog;
    if (!runDialog(chosen, showAgain)) return false;
    // Relies on ST_Admin being the lowest station and ST_Unknown lying above all real ones; a bad
    // value is refused before it is stored.
    Qel::GenerateCheck(chosen >= ST_Admin && chosen < ST_Unknown, UnknownStationTypeError());
    m_stationType = chosen;
    // Only a choice made in the dialog is stored; a station from the command line or the
    // installation holds for this run.
    CStartupSettings::ShowSelectModeDialog().Set(showAgain);
    CStartupSettings::StationType().Set(m_stationType);
  }
  m_userRole = StationTypeToEngineRole(m_stationType);
  return true;
}

// With settings locked on A and "/Project:B" given, this answers A. When only the command line set
// the lock, it follows the start project, so DropStartProject empties it too.
Qel::CUnicodeString CStationState::GetLockedProject() const {
  if (!m_prohibitChangePath || m_stationType == ST_Admin || m_stationType == ST_Setup) return {};
  return m_lockedBySettings.IsEmpty() ? m_startProject : m_lockedBySettings;
}

// A batch has meaning only inside its project: after DropStartProject this is empty although
// m_startBatch keeps its value.
Qel::CUnicodeString CStationState::GetStartBatchName() const {
  return m_startProject.IsEmpty() ? Qel::CUnicodeString() : m_startBatch;
}

Qel::CUnicodeString CStationState::GetStationDisplayName() const {
  return Qel::GetMessageText(GetStationDisplayNameKey(m_stationType));
}

CStationState& GetStationState() {
  QEL_ASSERT(currentState != nullptr);
  return *currentState;
}

bool HasStationState() { return currentState != nullptr; }
