#pragma once
// What the application object knows about this run before any window exists: the station, the engine
// role, the start project and batch. The application object is one of these; the rest of the program
// reads it through GetStationState.

#include "Services/StationType.h"
#include "QelContainers.h"
#include "QelSetup.h"
#include "QelString.h"

#include <functional>

// What one word of the program's command line is. A word that starts with "-", or with "/" followed by a plain
// name and no file of that path is there, is a switch; any other word names a project, as file managers and shells
// pass a file to open.
enum TCommandWordKind {
  CWK_Keyword,        // "Install", "Deinstall", "--help", "--version"
  CWK_Switch,         // "Station", "ProhibitChangePath", "Project" or "Batch"
  CWK_UnknownSwitch,  // a switch of no such name
  CWK_ProjectPath,    // a project file, or a server project's address
};
TCommandWordKind ClassifyCommandWord(const Qel::CUnicodeString& word);
// The project a bare word names, as the "Project" switch takes it: a file's path made absolute against the current
// folder (the recent projects keep it), a server project's address as it is.
Qel::CUnicodeString BareProjectPath(const Qel::CUnicodeString& word);

// The start-up settings of "Shell\StartUp" and the installation's station.
struct CStartupSettings {
  static Qel::CSetup<bool>& ShowSelectModeDialog();
  static Qel::CSetupEnum& StationType();
  static Qel::CSetup<bool>& ProhibitChangePath();
  static Qel::CSetup<Qel::CUnicodeString>& Project();
  static Qel::CSetup<Qel::CUnicodeString>& Batch();
  static Qel::CSetup<Qel::CUnicodeString>& LastRunInstallationDateTime();
  // Machine-wide, written by the installation.
  static Qel::CSetupEnum& InstallationStationType();
  static Qel::CSetup<Qel::CUnicodeString>& InstallationDateTime();
  // The site's lock, machine-wide ("Shell\StartUp" of the machine's settings): with ProhibitChangePath on there, every
  // user's station keeps the machine's start project and batch, whatever the user's own settings say.
  static Qel::CSetup<bool>& MachineProhibitChangePath();
  static Qel::CSetup<Qel::CUnicodeString>& MachineProject();
  static Qel::CSetup<Qel::CUnicodeString>& MachineBatch();
};

class CStationState {
public:
  enum TCommandLineAction {
    CLA_Run,        // go on starting
    CLA_Deinstall,  // run the removal step and end
    CLA_Install,    // run the installation step and end
  };
  // Runs the select-mode dialog: given the preset station and show flag, answers true on OK with the
  // chosen values written back.
  using TSelectModeDialog = std::function<bool(int& stationType, bool& showAgain)>;

  CStationState();
  virtual ~CStationState();
  CStationState(const CStationState&) = delete;
  CStationState& operator=(const CStationState&) = delete;

  // Start-up step: "Shell\StartUp" into the fields, the machine's lock over the user's; answers the
  // ShowSelectModeDialog flag.
  bool ReadStartupSettings();
  // Reads the words in order. A "Station" switch clears showSelectModeDialog. An unknown station name
  // raises ERR_SH_UNKNOWN_STATION_TYPE; "Deinstall" answers at once, "Install" after the last word. A bare
  // project path is the "Project" switch's value; unknown switches are left to the program's start, which refuses
  // them before any window.
  TCommandLineAction ParseCommandLine(const Qel::CArray<Qel::CUnicodeString>& words, bool& showSelectModeDialog);
  // Settles the station: installation setting, then the dialog when the station is unknown, Ctrl is
  // down or the flag asks for it without a start project. False when the dialog was cancelled.
  bool FixStationType(bool showSelectModeDialog, const std::function<bool()>& isCtrlDown,
                      const TSelectModeDialog& runDialog);

  int GetStationType() const { return m_stationType; }
  int GetUserRole() const { return m_userRole; }
  void SetUserRole(int role) { m_userRole = role; }
  bool IsProhibitChangePath() const { return m_prohibitChangePath; }
  // The project a station locked by ProhibitChangePath keeps: the start project of the settings that set the lock
  // (the machine's, else the user's), else the start project of the command line; empty without the lock or without
  // a project to keep. The Administrator and Set-up stations, which set projects up, are never locked.
  Qel::CUnicodeString GetLockedProject() const;
  bool IsNewInstallation() const { return m_isNewInstallation; }
  Qel::CUnicodeString GetStartProjectName() const { return m_startProject; }
  Qel::CUnicodeString GetStartBatchName() const;
  void DropStartProject() { m_startProject.Empty(); }
  Qel::CUnicodeString GetStationDisplayName() const;

protected:
  int m_stationType = ST_Unknown;
  int m_userRole = UR_None;
  bool m_prohibitChangePath = false;
  // The start project of the settings that set the lock, when they did.
  Qel::CUnicodeString m_lockedBySettings;
  bool m_isNewInstallation = false;
  Qel::CUnicodeString m_startProject;
  Qel::CUnicodeString m_startBatch;
};

// The one station state of the run (the application object); an internal error when none exists.
CStationState& GetStationState();
bool HasStationState();
