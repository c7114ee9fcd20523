#include "BatchTypes/BatchTypesListDlg.h"
#include "Project/ServerProjectDialogs.h"
#include "Frame/LumoApp.h"

#include "BatchProcessing.h"
#include "BlockRereading.h"
#include "TemplateAnalysis.h"
#include "Dialogs/Common/ApplicationOptionsDialog.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Export/ExportTypes.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Languages/AnchorTextRecognitionPage.h"
#include "Dialogs/Common/StartWorkingDialog.h"
#include "EngineCallbacks.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "ImageServices.h"
#include "Frame/AutomationService.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/QueuesExplorerFrame.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Services/CommandHiding.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "Frame/SelectModeDialog.h"
#include "Frame/ShellUICallback.h"
#include "Frame/SplashWnd.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "ImportProfiles/ImportProfilesDialog.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "Languages/CustomContentLanguageList.h"
#include "Scanning/ScanDialog.h"
#include "Services/StartupServices.h"
#include "Project/ProjectView.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "Unsup/TraceLog.h"
#include "Dialogs/Common/ValuePickers.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "WexCommonDialogs.h"
#include "WexWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

WEX_MESSAGE_MAP(CLumoApp, Wex::CWinApp,
                {Wex::MapCommand(CLumoApp::ID_APP_EXIT, &CLumoApp::OnAppExit),
                 Wex::MapUpdateUI(CLumoApp::ID_FIRST_RECENT, &CLumoApp::OnUpdateRecentFile),
                 Wex::MapCommandRange(CLumoApp::ID_FIRST_RECENT, CLumoApp::ID_LAST_RECENT, &CLumoApp::OnOpenRecentFile),
                 Wex::MapCommand(CLumoApp::ID_HELP_INDEX, &CLumoApp::OnHelpIndex),
                 Wex::MapCommand(CLumoApp::ID_HELP_CONTENTS, &CLumoApp::OnHelpContents),
                 Wex::MapCommand(CLumoApp::ID_HELP_CONTENTS2, &CLumoApp::OnHelpContents),
                 Wex::MapCommand(CLumoApp::ID_HELP_TUTORIAL, &CLumoApp::OnHelpTutorial),
                 Wex::MapUpdateUI(CLumoApp::ID_HELP_INDEX, &CLumoApp::OnUpdateHelpCommand),
                 Wex::MapUpdateUI(CLumoApp::ID_HELP_CONTENTS, &CLumoApp::OnUpdateHelpCommand),
                 Wex::MapUpdateUI(CLumoApp::ID_HELP_CONTENTS2, &CLumoApp::OnUpdateHelpCommand),
                 Wex::MapUpdateUI(CLumoApp::ID_HELP_TUTORIAL, &CLumoApp::OnUpdateHelpCommand)})

CLumoApp::CLumoApp() {
  // The windows below the application ask it for the main frame through the station's services.
  SetMainFrameAccess([this]() -> IMainFrameAccess* { return m_mainFrame; });
  m_selectModeDialog = [](int& stationType, bool& showAgain) {
    CSelectModeDialog dialog(stationType, showAgain);
    if (dialog.DoModal() != Qel::IDOK) return false;
    stationType = dialog.m_stationType;
    showAgain = dialog.m_showAgain;
    return true;
  };
}

CLumoApp::~CLumoApp() { SetMainFrameAccess(nullptr); }

bool CLumoApp::IsSplashShown() const { return m_splash && m_splash->IsWindow(); }

CLumoApp& GetLumoApp() {
  auto* app = dynamic_cast<CLumoApp*>(Wex::GetApp());
  QEL_ASSERT(app != nullptr);
  return *app;
}

Qel::CArray<Qel::CUnicodeString> CLumoApp::CommandLineWords() const {
  if (m_commandLineSet) return m_commandLine;
  // The object library drops the program's name itself.
  return Qel::ParseCommandLine(QCoreApplication::arguments());
}

bool CLumoApp::InitInstance() {
  // The resources beside the program (a build folder) or in the installed tree's data folder; a missing library
  // shows up as missing texts later.
  Qel::FileSystem::SetRelativeApplicationDataPath("Orvyn/Quorvant/9.0");
  Qel::AddResourcePrefix("Shell", Qel::FileSystem::GetDataDir());
  CheckNewInstallation();
  SelectInterfaceLanguage(m_isNewInstallation);
  bool showSelectModeDialog = ReadStartupSettings();
  Wex::WexSetAppTitle(Qel::GetMessageText("MSG_SH_PELLOMAR"));
  Wex::UseWordsOnDialogButtons();
  InstallServerProjectServices();

  switch (ParseCommandLine(CommandLineWords(), showSelectModeDialog)) {
  case CLA_Install:
    WriteTraceLog(BoolToText(true));
    WriteTraceLog("\r\n");
    Install();
    return false;
  case CLA_Deinstall:
    Deinstall();
    return false;
  case CLA_Run:
    break;
  }
  if (!FixStationType(
          showSelectModeDialog, [] { return Wex::GetKeyState(Wex::VK_CONTROL) < 0; }, m_selectModeDialog))
    return false;
  QEL_ASSERT(m_stationType != ST_Unknown);
  m_userRole = StationTypeToEngineRole(m_stationType);
  // A new installation gives the stations that set projects up their script debugging back.
  if (m_isNewInstallation && (m_stationType == ST_Admin || m_stationType == ST_Setup)) ResetScriptDebugging();
  if (m_stationType != ST_Admin && m_stationType != ST_Operator && m_userRole == UR_None) return false;

  m_splash = std::make_unique<CSplashWnd>();
  WriteTraceLog("Show Splash window...");
  WriteTraceLog("\r\n");
  m_splash->Create(m_stationType);
  WriteTraceLog("CommandLine=");
  WriteTraceLog(QCoreApplication::arguments().join(' '));
  WriteTraceLog("\r\n");
  WriteTraceLog("Load ShellSettings...");
  WriteTraceLog("\r\n");

  m_shellSettings = std::make_unique<CShellSettings>();
  m_shellSettings->Load();

  Qel::CUnicodeString title =
      Qel::GetMessageText(IsStandAloneStation(m_stationType) ? "MSG_SH_PELLOMAR" : "MSG_SH_PELLOMAR_ENTERPRISE");
  title += " (" + GetStationDisplayName() + ")";
  Wex::WexSetAppTitle(title);
  // A missing help file is found out when help is asked for, not at start.
  // A language without help of its own is shown the help of the library's first language.
  const int language = std::max(0, Qel::FindLanguageIndex(Qel::GetCurrentLanguageCode()));
  m_help.SetHelpFile(BuildHelpFileName(m_stationType, language));
  if (language != 0 && !QFileInfo(m_help.GetHelpFolder().Q()).isDir())
    m_help.SetHelpFile(BuildHelpFileName(m_stationType, 0));

  m_recentFiles.SetVisibility(
      m_stationType, [](const Qel::CUnicodeString& path) { return !GetServerFromProjectPath(path).IsEmpty(); });
  m_recentFiles.Load();
  FormsController::RegisterEngineClasses();
  // Definitions keep their export profiles as the export library's options objects: they are read by class name.
  FormsController::RegisterExportClasses();
  // The page views cut and scale page images through the image layer's objects.
  Image::RegisterImageClasses();
  RegisterSettingsPages();
  // FTP hot folders read their passwords from the desktop keyring.
  ImportProfiles::InstallFtpPasswordResolver();
  // Database, script and web-service exports: their panes, wizard pages and runners.
  RegisterExportTypes();
  // The data type dialogs list recognition languages with the commands of the language list.
  RegisterCustomContentLanguageList();
  RegisterAnchorTextRecognitionPage();
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.settingsSheet) {
    // The project's properties: a modal sheet, shown only when some page takes the objects.
    services.settingsSheet = [](Wex::CWindow* parent, const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
      auto* undoable = objects.IsEmpty() ? nullptr : dynamic_cast<FormsController::IUndoable*>(objects[0].Get());
      CSettingsDialog sheet(objects, false, undoable ? undoable->GetUndoStack().Get() : nullptr);
      if (sheet.GetPageCount() == 0) return false;
      sheet.DoModal(parent->GetSafeHwnd());
      return true;
    };
  }
  // Tools ▸ Options.
  if (!services.applicationOptions)
    services.applicationOptions = [](Wex::CWindow* parent) {
      ShowApplicationOptions(parent ? parent->GetSafeHwnd() : nullptr);
    };
  // The import profiles: managed from Tools, chosen for an import in the explorers.
  if (!services.importProfiles) {
    services.importProfiles = [](Wex::CWindow* parent) {
      if (std::optional<ImportProfiles::CImportProfilesContext> context = GetLumoApp().ImportProfilesContext()) {
        ImportProfiles::CImportProfilesDialog dialog(*context, true, parent ? parent->GetSafeHwnd() : nullptr);
        dialog.exec();
      }
    };
  }
  // A scanning profile's scanner settings: the scan dialog in its settings-only mode.
  ImportProfiles::SetScannerSettingsEditor([](QWidget* parent, FormsController::IScanningProfile& profile) {
    return EditScanningProfileSettings(parent, profile);
  });
  SetImportProfileChooser([](Wex::HWND parent) -> Qel::CPtr<FormsController::IImagesImportProfile> {
    std::optional<ImportProfiles::CImportProfilesContext> context = GetLumoApp().ImportProfilesContext();
    if (!context) return nullptr;
    ImportProfiles::CImportProfilesDialog dialog(*context, false, parent);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return Qel::CPtr<FormsController::IImagesImportProfile>(dialog.GetChosenProfile());
  });
  // Tools > Batch Types and the explorers' batch-type chooser.
  BatchTypes::InstallBatchTypeDialogs();
  // The definition editor: the main window's one and the explorers' modal ones.
  CDocumentTemplateEditors::Install();
  if (!services.definitionList) {
    services.definitionList = [](Wex::CWindow* parent, FormsController::IDocumentTemplatesDB* definitions,
                                 FormsController::IDocumentTemplate* selected) {
      return RunTemplateListDialog(parent->GetSafeHwnd(), definitions, selected,
                                   bool(GetMainFrameServices().definitionEditor));
    };
  }
  // The batch's analysis and recognition read pages with Tesseract and ZXing; nothing is loaded before a first run.
  Recognition::InstallBatchProcessor();
  // Fields whose regions the user changes on a page are read again at once.
  Recognition::InstallBlockRereader();
  // The definition editor finds blocks on page template images.
  Recognition::InstallTemplateImageAnalyzer();
  CreateScriptEnvironment();
  // Opening a batch shows it in the batch explorer (unless a maker was put in place before the start).
  if (!HasWorkAreaFrameMaker(WAK_Batch)) RegisterBatchExplorer();
  // A received task that is not a verification task opens in the task explorer.
  if (!HasWorkAreaFrameMaker(WAK_Task)) RegisterTaskExplorer();
  // The server's queues and a queue's tasks show in the queues explorers.
  if (!HasWorkAreaFrameMaker(WAK_Queues) && !HasWorkAreaFrameMaker(WAK_Queue)) RegisterQueueExplorers();
  // The character, repetition, registration-parameter and field pickers of the dialogs that ask for them.
  InstallPickerDialogs();
  // The start dialog, shown when no project was named at start.
  InstallStartWorkingDialog({[] {
                               Qel::CArray<Qel::CUnicodeString> paths;
                               GetLumoApp().GetRecentProjectPaths(paths);
                               QStringList recent;
                               for (const Qel::CUnicodeString& path : paths) recent << path.Q();
                               return recent;
                             },
                             [] { return GetLumoApp().GetStationType(); }});

  // A start project must be of the kind this station opens: server projects on the distributed stations,
  // files on the stand-alone ones; the set-up station opens either. A server project given to a stand-alone
  // station stays, so that the start-up handler can say where it opens.
  if (!m_startProject.IsEmpty()) {
    const bool server = !GetServerFromProjectPath(m_startProject).IsEmpty();
    if ((m_stationType == ST_Validator || m_stationType == ST_Verificator) && !server) m_startProject.Empty();
  }

  m_mainFrame = new CMainFrame;
  if (!m_mainFrame->CreateMainWindow()) {
    delete m_mainFrame;
    m_mainFrame = nullptr;
    return false;
  }
  SetMainWindow(m_mainFrame);
  // The engine may ask for wait cursors and progress windows from the first project opening on.
  m_uiCallback = Qel::MakeObject<CShellUICallback>();
  m_uiCallback->CreateUserSession();
  m_mainFrame->UpdateWindow();
  m_mainFrame->PostMessage(Wex::RegisterWindowMessage("WM_ORVYN_PELLOMAR8_STARTUP"), 0, 0);

  if (IsShellCommandHidden(CFrameWindowEx::ID_FULL_SCREEN)) {
    // A station that may not be minimised fills its monitor without a frame.
    QWidget* window = m_mainFrame->GetSafeHwnd();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setGeometry(Wex::GetMonitorScreenRect(window).Q());
    window->show();
  }
  StartAutomationServer();
  WriteTraceLog("<< CLumoApp::InitInstance");
  WriteTraceLog("\r\n");
  KeepSplashUntilMainWindowPainted();
  return true;
}

namespace {

// Runs once when a window has drawn itself for the first time.
class CFirstPaintWatcher : public QObject {
public:
  CFirstPaintWatcher(QWidget* window, std::function<void()> action) : QObject(window), m_action(std::move(action)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_action) {
      // After the paint has reached the screen, not from inside it.
      QTimer::singleShot(0, this, std::exchange(m_action, {}));
    }
    return false;
  }

private:
  std::function<void()> m_action;
};

}  // namespace

void CLumoApp::KeepSplashUntilMainWindowPainted() {
  // The window system shows the main window only once the loop runs; the splash stays until then, so the
  // person never looks at an empty screen. A main window that starts minimised draws nothing to wait for.
  QWidget* window = m_mainFrame ? m_mainFrame->GetSafeHwnd() : nullptr;
  if (!window || !window->isVisible() || window->isMinimized()) {
    m_splash.reset();
    return;
  }
  m_splashWatcher = new CFirstPaintWatcher(window, [this] { m_splash.reset(); });
  // A window already on the screen and painted during start-up paints once more.
  window->update();
}

int CLumoApp::ExitInstance() {
  WriteTraceLog(">> CLumoApp::ExitInstance...");
  WriteTraceLog("\r\n");
  // The main window's widget may outlive this object by a turn of the loop: its watcher must not.
  m_automation.reset();
  delete m_splashWatcher;
  m_splash.reset();
  if (m_mainFrame) {
    // Quit by command, the main window is still there: it puts its placement and bars into the view
    // settings as it goes, before they are saved. The loop has ended already, so it asks for no quit.
    SetMainWindow(nullptr);
    m_mainFrame->DestroyWindow();
  }
  if (m_shellSettings) m_shellSettings->Save();
  if (m_uiCallback) {
    m_uiCallback->RestorePreviousCallback();
    m_uiCallback = nullptr;
  }
  try {
    Qel::FlushSettings();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  return Wex::CWinApp::ExitInstance();
}

void CLumoApp::GetRecentProjectPaths(Qel::CArray<Qel::CUnicodeString>& paths) const {
  const int count = m_recentFiles.CountUsedEntries();
  paths.resize(count);
  for (int i = 0; i < count; i++) paths[i] = m_recentFiles.GetFileName(i);
}

void CLumoApp::AddToRecentFiles(const Qel::CUnicodeString& pathIn) {
  Qel::CUnicodeString path = pathIn;
  while (path.EndsWith("/") && path.Length() > 1) path = path.Left(path.Length() - 1);
  QEL_ASSERT(!path.IsEmpty());
  m_recentFiles.AddFile(path);
  m_recentFiles.Save();
}

void CLumoApp::OnAppExit() {
  // Closing the project has asked every window that may refuse; the main window goes at shut-down.
  if (m_mainFrame && !m_mainFrame->CloseProject()) return;
  Wex::WexQuitApp(0);
}

void CLumoApp::OnUpdateRecentFile(Wex::CCmdUI* ui) {
  if (m_recentFiles.CountUsedEntries() == 0) {
    if (!m_recentFiles.GetEmptyMenuText().IsEmpty()) ui->SetText(m_recentFiles.GetEmptyMenuText());
    ui->Enable(false);
    return;
  }
  ui->Enable(!IsShellCommandHidden(ui->m_nID));
}

void CLumoApp::OnOpenRecentFile(Wex::UINT id) {
  QEL_ASSERT(id >= ID_FIRST_RECENT);
  const int index = int(id - ID_FIRST_RECENT);
  QEL_ASSERT(index < m_recentFiles.CountUsedEntries());
  const Qel::CUnicodeString path = m_recentFiles.GetFileName(index);
  QEL_ASSERT(!path.IsEmpty());
  WriteTraceLog("MRU: open file (" + Qel::CUnicodeString::FromInt(index + 1) + ") '" + path + "'.");
  WriteTraceLog("\r\n");
  try {
    QEL_ASSERT(m_mainFrame != nullptr);
    m_mainFrame->OpenProjectByPath(path);
  } catch (const Qel::CException&) {
    // Only a project that is gone leaves the list: one that fails for a passing reason (its server is down, the
    // file is busy) stays for the next try. The error is reported either way.
    if (GetServerFromProjectPath(path).IsEmpty() && !QFileInfo::exists(path.Q())) {
      m_recentFiles.RemoveFile(index);
      m_recentFiles.Save();
    }
    throw;
  }
}

Qel::CUnicodeString CLumoApp::BuildHelpFileName(int stationType, int languageIndex) {
  const QString name = QString(IsStandAloneStation(stationType) ? "QuorvantStandAlone" : "QuorvantDistributed") +
                       QString::number(languageIndex) + ".chm";
  return QDir(Qel::FileSystem::GetDataDir().Q()).filePath(name);
}

namespace {

Wex::CHtmlHelp& CurrentHelp() {
  Wex::CHtmlHelp* help = Wex::CHtmlHelp::GetCurrentHelp();
  QEL_ASSERT(help != nullptr);
  return *help;
}

}  // namespace

// A help page that could not be shown is told to the user, never dropped.
void CLumoApp::OnHelpIndex() {
  Wex::CHtmlHelp& help = CurrentHelp();
  // The whole index, nothing typed in its filter yet.
  CheckHelpShown(help, help.DisplayKeyword(nullptr, ""));
}

void CLumoApp::OnHelpContents() {
  Wex::CHtmlHelp& help = CurrentHelp();
  CheckHelpShown(help, help.DisplayContents(nullptr));
}

void CLumoApp::OnHelpTutorial() {
  Wex::CHtmlHelp& help = CurrentHelp();
  CheckHelpShown(help, help.DisplayTopic(m_mainFrame ? m_mainFrame->GetSafeHwnd() : nullptr, "Tutorial/tutorial_all"));
}

void CLumoApp::OnUpdateHelpCommand(Wex::CCmdUI* ui) { ui->Enable(!IsShellCommandHidden(ui->m_nID)); }

void CLumoApp::CreateScriptEnvironment() {
  auto environment = Qel::CreateObject<FormsController::IScriptingEnvironment>("ScriptingSupport.ScriptingEnvironment");
  QEL_ASSERT(environment);
  environment->EnableDebugging(IsScriptDebuggingEnabled(m_stationType));
}

void CLumoApp::CheckNewInstallation() { m_isNewInstallation = ::CheckNewInstallation(); }

void CLumoApp::Install() {
  try {
    InstallAutomationServer(Qel::FileSystem::GetEXEFileName().Q());
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CLumoApp::Deinstall() {
  try {
    DeinstallAutomationServer();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CLumoApp::StartAutomationServer() {
  m_automation = std::make_unique<CAutomationService>(
      [this](const Qel::CUnicodeString& name) { return ScanWithScannerFromAutomation(name); });
  // Another workstation of this user serves the clients already, or there is no session bus: this one
  // runs without the automation object.
  if (!m_automation->Register()) {
    m_automation.reset();
    WriteTraceLog("Automation service not registered.");
    WriteTraceLog("\r\n");
  }
}

bool CLumoApp::ScanWithScannerFromAutomation(const Qel::CUnicodeString& scannerName) {
  if (!m_mainFrame || !m_mainFrame->IsWindow()) return false;
  QWidget* window = m_mainFrame->GetSafeHwnd();
  const int show = m_shellSettings ? m_shellSettings->m_projectExplorerFrame.MainFrameCmdShow : SHOW_Normal;
  if (show == SHOW_Maximized)
    window->showMaximized();
  else
    window->showNormal();
  window->raise();
  window->activateWindow();
  return m_mainFrame->ScanWithScanner(scannerName);
}

int RunApplication() {
  const Qel::CUnicodeString root = Qel::CUnicodeString("Software\\") + "Orvyn\\Quorvant\\9.0";
  CLumoApp app;
  return Wex::WexMain(root, root);
}

std::optional<ImportProfiles::CImportProfilesContext> CLumoApp::ImportProfilesContext() {
  CMainFrame* frame = GetMainFrame();
  CProject* project = frame ? frame->GetProject() : nullptr;
  if (!project || !project->IsOpen()) return std::nullopt;
  ImportProfiles::CImportProfilesContext context;
  context.project = Qel::CPtr<FormsController::IProject>(project->GetWorkspace());
  context.stationType = GetStationType();
  context.ensurePassword = [] {
    CMainFrame* main = GetLumoApp().GetMainFrame();
    if (main) main->EnsureProjectPasswordEntered();
    return true;
  };
  return context;
}
