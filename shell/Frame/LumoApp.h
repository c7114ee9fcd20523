#pragma once
#include <optional>
#include "ImportProfiles/ImportProfilesDialog.h"
// The application object: start-up, the station, the view settings, the recent projects and the main
// frame; and the commands that belong to the program rather than a window.

#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "QelObject.h"
#include "Services/ApplicationServices.h"
#include "Unsup/FileList.h"
#include "WexApp.h"
#include "WexHtmlHelp.h"

#include <QPointer>
#include <functional>
#include <memory>

class QUrl;

class CAutomationService;
class CMainFrame;
class CShellUICallback;
class CSplashWnd;

class CLumoApp : public Wex::CWinApp, public CStationState {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT ID_APP_EXIT = 40001;
  static constexpr Wex::UINT ID_FIRST_RECENT = 40279;
  static constexpr Wex::UINT ID_LAST_RECENT = 40294;
  static constexpr Wex::UINT ID_HELP_INDEX = 40015;
  static constexpr Wex::UINT ID_HELP_CONTENTS = 40014;
  static constexpr Wex::UINT ID_HELP_CONTENTS2 = 40033;
  static constexpr Wex::UINT ID_HELP_TUTORIAL = 40032;

  CLumoApp();
  ~CLumoApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  CMainFrame* GetMainFrame() const { return m_mainFrame; }
  // What the import profile dialogs need of the open project and the main frame; none without an open project.
  std::optional<ImportProfiles::CImportProfilesContext> ImportProfilesContext();
  // The frame tells when its window is gone.
  void ForgetMainFrame() { m_mainFrame = nullptr; }
  CShellSettings* GetShellSettings() const { return m_shellSettings.get(); }
  CFileList& GetRecentFiles() { return m_recentFiles; }
  void GetRecentProjectPaths(Qel::CArray<Qel::CUnicodeString>& paths) const;
  void AddToRecentFiles(const Qel::CUnicodeString& path);
  // Runs the select-mode dialog; start-up uses the real dialog, tests answer it themselves.
  void SetSelectModeDialogRunner(TSelectModeDialog runner) { m_selectModeDialog = std::move(runner); }
  // The command line words; the process's arguments unless set.
  void SetCommandLine(Qel::CArray<Qel::CUnicodeString> words) {
    m_commandLine = std::move(words);
    m_commandLineSet = true;
  }
  // The splash is up from the station's choice until the main window has first been painted.
  bool IsSplashShown() const;
  // The engine's UI callback, registered with the user session from start-up to exit.
  CShellUICallback* GetUICallback() const { return m_uiCallback.Get(); }
  Wex::CHtmlHelp& GetHelp() { return m_help; }
  // The help file of a station in an interface language (its number, Qel::FindLanguageIndex), in the program
  // folder.
  static Qel::CUnicodeString BuildHelpFileName(int stationType, int languageIndex);
  // Whether this run is the user's first since the installation.
  void CheckNewInstallation();
  // Sets the engine's script environment up for the station and the user's script options.
  void CreateScriptEnvironment();
  bool IsNewInstallation() const { return m_isNewInstallation; }
  // The "Install" and "Deinstall" words: the automation service's activation file and the desktop entry.
  void Install();
  void Deinstall();
  // The automation object while the program serves the session bus's name; null otherwise.
  CAutomationService* GetAutomationService() const { return m_automation.get(); }

protected:
  void OnAppExit();
  void OnOpenRecentFile(Wex::UINT id);
  void OnUpdateRecentFile(Wex::CCmdUI* ui);
  void OnHelpIndex();
  void OnHelpContents();
  void OnHelpTutorial();
  void OnUpdateHelpCommand(Wex::CCmdUI* ui);

private:
  Qel::CArray<Qel::CUnicodeString> CommandLineWords() const;
  void KeepSplashUntilMainWindowPainted();
  void StartAutomationServer();
  // An automation client's request: the main window comes to the front and the frame decides.
  bool ScanWithScannerFromAutomation(const Qel::CUnicodeString& scannerName);

  Wex::CHtmlHelp m_help;
  CMainFrame* m_mainFrame = nullptr;
  std::unique_ptr<CShellSettings> m_shellSettings;
  CFileList m_recentFiles;
  TSelectModeDialog m_selectModeDialog;
  Qel::CArray<Qel::CUnicodeString> m_commandLine;
  bool m_commandLineSet = false;
  std::unique_ptr<CSplashWnd> m_splash;
  QPointer<QObject> m_splashWatcher;
  Qel::CPtr<CShellUICallback> m_uiCallback;
  bool m_isNewInstallation = false;
  std::unique_ptr<CAutomationService> m_automation;
};

CLumoApp& GetLumoApp();
// Builds the registry root, runs the application and answers the exit code.
int RunApplication();
