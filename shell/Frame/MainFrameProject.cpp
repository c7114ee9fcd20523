// The main frame's project commands: opening and closing projects, the work state kept per project, the
// project password, the start-up handler and the validator station's role on a server project.

#include "Services/CommandHiding.h"
#include "Frame/InstallUpdatesDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "Frame/ProjectPasswordDialog.h"
#include "Frame/SelectRoleDialog.h"
#include "Dialogs/Common/OpenProjectDialog.h"
#include "Services/StationType.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "Project/ServerLogin.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelSetup.h"
#include "Unsup/TraceLog.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace {

const char* const workSettingsKey = "\\Shell\\Options\\WorkSettings\\";

bool GuardsProjectPassword(int station) { return station == ST_Admin || station == ST_Setup; }

// The scan-and-read tool bar starts again from its first command.
void ResetScanAndReadCommand() { Qel::CSetup<int>(CMainFrame::SARGOpenSection, "SARGOpen", 40030).Set(40030); }

// Whether two project paths name the same project: server addresses compare without case, as their host names
// do; local paths compare as the files they lead to, so that two files whose names differ only in case stay two.
bool IsSameProject(const Qel::CUnicodeString& open, const Qel::CUnicodeString& requested) {
  if (!GetServerFromProjectPath(open).IsEmpty() || !GetServerFromProjectPath(requested).IsEmpty())
    return open.Q().compare(requested.Q(), Qt::CaseInsensitive) == 0;
  const QString a = QFileInfo(open.Q()).canonicalFilePath();
  QString b;
  try {
    b = QFileInfo(ResolveProjectPath(requested).Q()).canonicalFilePath();
  } catch (const Qel::CException&) {
    return false;
  }
  return !a.isEmpty() && a == b;
}

// The stand-alone stations work on project files. A server project handed to one (on the command line, from a
// list or by a caller) is refused with a word on where it opens, never dropped in silence.
bool RefuseServerProject(int station, const Qel::CUnicodeString& path, QWidget* parent) {
  if (!IsStandAloneStation(station) || GetServerFromProjectPath(path).IsEmpty()) return false;
  Qel::MessageBoxW(Qel::CError("MSG_SH_SERVER_PROJECT_ON_STAND_ALONE_STATION", {path}).GetMessageText(),
                   Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent);
  return true;
}

// A station locked on its project (ProhibitChangePath) opens no other, whichever way it is asked: the recent list, a
// project file opened by its type or dropped on the program's menu entry (a start project of another instance), the
// open commands. Refused with a word on the project it keeps.
bool RefuseLeavingLockedProject(const Qel::CUnicodeString& path, QWidget* parent) {
  const Qel::CUnicodeString locked = GetLumoApp().GetLockedProject();
  if (locked.IsEmpty() || IsSameProject(locked, path)) return false;
  // Of a text written as a server's address, only what may be shown of it.
  const FormsController::CServerAddressReading reading = FormsController::ReadServerAddress(path);
  Qel::MessageBoxW(Qel::CMessage("MSG_SH_PROJECT_LOCKED", locked, reading.Written ? reading.Shown : path.Q()),
                   Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- open and close

bool CMainFrame::CloseProject() {
  // A definition editor that keeps its unsaved definition keeps the project open, and everything as it was.
  const CMainFrameServices& services = GetMainFrameServices();
  if (services.closeDefinitionEditor && !services.closeDefinitionEditor(false)) return false;
  ResetScanAndReadCommand();
  if (m_project && m_project->IsOpen()) SaveWorkState();
  // The work area is asked even without a project: it may hold work of its own.
  if (!ShowEmptyWorkArea()) return false;
  ReleaseProject();
  return true;
}

void CMainFrame::ReleaseProject() {
  EndVerificationSession();
  try {
    m_tasks.HoldTask(nullptr);
    m_tasks.SetQueueStage(-1);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  try {
    if (m_project) m_project->Close();
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  m_project = nullptr;
  m_projectPasswordPending = false;
  // What the status bar said of the project's last run (an export's outcome) is not news of the next one.
  if (IsWindow()) SetMessageText({});
}

bool CMainFrame::OpenProjectByPath(const Qel::CUnicodeString& chosen) {
  // A text written as a server's address that is none (a password in it, say) is refused as such, before anything
  // shows or keeps it, rather than looked for as a file.
  if (const FormsController::CServerAddressReading reading = FormsController::ReadServerAddress(chosen);
      reading.Written && reading.Refusal)
    Qel::ThrowError(*reading.Refusal);
  if (RefuseLeavingLockedProject(chosen, GetSafeHwnd())) return false;
  const int station = GetLumoApp().GetStationType();
  if (RefuseServerProject(station, chosen, GetSafeHwnd())) return false;
  Qel::CUnicodeString path = chosen;
  // A sample stays as it was installed: the user works on a copy of their own, and is told where it is.
  if (GetServerFromProjectPath(path).IsEmpty() && IsSampleProject(path.Q())) {
    path = CopySampleProject(path.Q());
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_SAMPLE_PROJECT_COPIED", QFileInfo(path.Q()).absolutePath()),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
  }
  const bool hadProject = m_project && m_project->IsOpen();
  if (hadProject) {
    if (IsSameProject(m_project->GetWorkspace()->GetPath(), path)) {
      GetSafeHwnd()->activateWindow();
      return true;
    }
    // The open project stays open until the other one is: a file that is refused (not a project, of another
    // version, out of reach) leaves the user on the project they had. Only its work area closes meanwhile, as
    // it would for closing the project, and may refuse to.
    const CMainFrameServices& services = GetMainFrameServices();
    if (services.closeDefinitionEditor && !services.closeDefinitionEditor(false)) return false;
    SaveWorkState();
    if (!ShowEmptyWorkArea()) return false;
  }
  // The role belongs to a project on a server; a project of this machine is worked on without one.
  if (station == ST_Validator && !GetServerFromProjectPath(path).IsEmpty() && !ChooseServerRole(path)) {
    if (hadProject) RestoreWorkState();
    return false;
  }

  WriteTraceLog("PROJECT:: " + path + " try open - ");
  WriteTraceLog("\r\n");
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(this, station);
  try {
    project->Open(path);
  } catch (const Qel::CException&) {
    WriteTraceLog("PROJECT:: open - failed!");
    WriteTraceLog("\r\n");
    try {
      project->Close();
    } catch (const Qel::CException&) {
      // What the failed opening left is let go of all the same; the refusal is what the user hears of.
    }
    if (hadProject) RestoreWorkState();
    throw;
  }
  if (hadProject) {
    ResetScanAndReadCommand();
    ReleaseProject();
  }
  m_project = std::move(project);
  WriteTraceLog("PROJECT:: open - success!");
  WriteTraceLog("\r\n");

  FormsController::IProject* workspace = m_project->GetWorkspace();
  m_projectPasswordPending = GuardsProjectPassword(station) && workspace->GetProjectProperties()->HasPassword();
  if (station == ST_Validator || station == ST_Verificator) {
    // The verifier, and a validator working as one, take from the first queue the server lists.
    m_tasks.SetFirstQueueOnly(station == ST_Verificator || GetLumoApp().GetUserRole() == UR_Verifier);
    if (m_tasks.IsAutoTaskReceive() && GetTaskManager())
      m_tasks.ReceiveTasksAutomatically();
    else
      ShowQueuesWorkArea();
  } else {
    RestoreWorkState();
  }
  GetLumoApp().AddToRecentFiles(workspace->GetPath());
  ResetScanAndReadCommand();
  Wex::RequestIdleUpdate();
  return true;
}

void CMainFrame::CreateNewProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name) {
  // The open project stays open until the new one exists: a project that cannot be created (its name is
  // taken, the folder is read-only) leaves the user where they were, and nothing of theirs is deleted.
  if (RefuseLeavingLockedProject(folder + "/" + name, GetSafeHwnd())) return;
  const int station = GetLumoApp().GetStationType();
  if (m_project && m_project->IsOpen()) SaveWorkState();
  if (!CloseWorkArea()) return;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(this, station);
  try {
    WriteTraceLog("PROJECT:: " + name + "(" + folder + ")" + " try new - ");
    WriteTraceLog("\r\n");
    project->CreateNew(folder, name);
  } catch (...) {
    // On failure alone: the work area shows what it showed before.
    WriteTraceLog("PROJECT:: open - failed!");
    WriteTraceLog("\r\n");
    if (m_project)
      RestoreWorkState();
    else
      ShowEmptyWorkArea();
    throw;
  }
  ReleaseProject();
  m_project = std::move(project);
  // A new project opens on its work batches on every station: opened on the test batches, the first New Batch
  // of someone starting to work would make a test batch.
  ShowBatchListWorkArea(false);
  GetLumoApp().AddToRecentFiles(m_project->GetWorkspace()->GetPath());
  ResetScanAndReadCommand();
}

// ---------------------------------------------------------------------------------------------- work state

void CMainFrame::SaveWorkState() {
  FormsController::IProject* workspace = m_project->GetWorkspace();
  FormsController::IBatch* batch = m_project->GetCurrentBatch();
  SaveLastBatch(workspace, batch);
  bool testBatches = false;
  if (batch) {
    testBatches = IsTestBatch(batch);
  } else if (IWorkAreaFrame* frame = GetWorkAreaFrame(GetWorkAreaWindow())) {
    testBatches = frame->GetWorkAreaKind() == WAK_Batches && frame->ShowsTestBatches();
  }
  Qel::CSetup<bool>(Qel::CUnicodeString(workSettingsKey) + workspace->GetName(), "ShowTestBatches", false)
      .Set(testBatches);
}

void CMainFrame::SaveLastBatch(FormsController::IProject* workspace, FormsController::IBatch* batch) {
  // Remembering the batch is a convenience: failing at it costs the user nothing worth a message.
  try {
    Qel::CMemoryFile file(1024);
    {
      Qel::CArchive archive(&file, Qel::CArchive::store, 4096);
      if (auto* persistent = dynamic_cast<FormsController::IPersistentObject*>(batch))
        archive.WriteObject(persistent->GetReference().Get());
      archive.Close();
    }
    Qel::CRegistryKey key;
    if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + workSettingsKey, true)) return;
    if (file.GetLength() == 0)
      key.DeleteValue(workspace->GetName());
    else
      key.SetBinaryValue(workspace->GetName(), file.GetData());
  } catch (const Qel::CException&) {}
}

Qel::CPtr<FormsController::IBatch> CMainFrame::LoadLastBatch(FormsController::IProject* workspace) {
  QEL_ASSERT(workspace != nullptr);
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + workSettingsKey)) return nullptr;
  QByteArray bytes;
  if (key.QueryValueSize(workspace->GetName()) <= 0 || !key.QueryBinaryValue(workspace->GetName(), bytes))
    return nullptr;
  Qel::CMemoryFile file(bytes, 1024);
  Qel::CArchive archive(&file, Qel::CArchive::load, 4096);
  if (archive.IsAtEnd()) return nullptr;
  const Qel::CPtr<Qel::IObject> object = archive.ReadObject();
  if (!object) return nullptr;
  auto* reference = dynamic_cast<FormsController::IPersistentReference*>(object.Get());
  if (!reference) archive.ThrowBadArchive();
  const Qel::CPtr<Qel::IObject> resolved = reference->Resolve(workspace);
  return Qel::CPtr<FormsController::IBatch>(dynamic_cast<FormsController::IBatch*>(resolved.Get()));
}

void CMainFrame::RestoreWorkState() {
  FormsController::IProject* workspace = m_project->GetWorkspace();
  const int station = GetLumoApp().GetStationType();
  Qel::CPtr<FormsController::IBatch> lastBatch;
  try {
    lastBatch = LoadLastBatch(workspace);
  } catch (const Qel::CException&) {
    // A value the program cannot read back only costs the user the shortcut to the last batch.
  }
  bool testBatches = false;
  bool opened = false;
  if (lastBatch && (GuardsProjectPassword(station) || !IsTestBatch(lastBatch.Get()))) {
    OpenBatch(lastBatch.Get());
    testBatches = IsTestBatch(lastBatch.Get());
    opened = true;
  }
  if (!opened) {
    testBatches =
        GuardsProjectPassword(station) &&
        Qel::CSetup<bool>(Qel::CUnicodeString(workSettingsKey) + workspace->GetName(), "ShowTestBatches", false).Get();
    ShowBatchListWorkArea(testBatches);
  }
  IWorkAreaFrame* frame = GetWorkAreaFrame(GetWorkAreaWindow());
  if (!frame || frame->GetWorkAreaKind() != WAK_Batch) ShowBatchListWorkArea(testBatches);
}

// ---------------------------------------------------------------------------------------------- start-up

Wex::LRESULT CMainFrame::OnStartup(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  CLumoApp& app = GetLumoApp();
  Qel::CUnicodeString project = app.GetStartProjectName();
  // A station locked on its project starts on it, whatever project another way of starting named (a project file
  // opened by its type): that one is refused with a word, and the locked one opens.
  const Qel::CUnicodeString locked = app.GetLockedProject();
  if (!locked.IsEmpty() && RefuseLeavingLockedProject(project, GetSafeHwnd())) project = locked;
  // A start project this station does not open is refused with a message; the start dialog follows as if none
  // had been given.
  if (!project.IsEmpty() && !RefuseServerProject(app.GetStationType(), project, GetSafeHwnd())) {
    if (!OpenProjectByPath(project)) return 0;
    const Qel::CUnicodeString batchName = app.GetStartBatchName();
    if (batchName.IsEmpty()) return 0;
    FormsController::IProject* workspace = m_project->GetWorkspace();
    for (const Qel::CPtr<FormsController::IProjectBatches>& batches :
         {workspace->GetBatches(), workspace->GetTestBatches()}) {
      for (int i = 0; i < batches->GetCount(); i++) {
        const Qel::CPtr<FormsController::IBatch> batch = batches->GetAt(i);
        if (batch->GetName() == batchName) {
          OpenBatch(batch.Get());
          return 0;
        }
      }
    }
    return 0;
  }
  if (!GetShellSettings().m_dialogFlags.ShowStartupDialog) return 0;
  CMainFrameServices& services = GetMainFrameServices();
  // The start dialog comes with the settings dialogs; until then the program starts with the empty work area.
  if (!services.startDialog) return 0;
  const CStartWorkingChoice choice = services.startDialog(this);
  switch (choice.choice) {
  case CStartWorkingChoice::RecentProject:
    OpenProjectByPath(choice.recentProjectPath);
    break;
  case CStartWorkingChoice::ProjectFile:
    OnOpenProjectFile();
    break;
  case CStartWorkingChoice::ServerProject:
    OnOpenServerProject();
    break;
  case CStartWorkingChoice::NewProject:
    OnNewProject();
    break;
  default:
    break;
  }
  return 0;
}

void CMainFrame::OnOpenServerProject() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.serverAddress || !services.serverProjects) return;
  GetSafeHwnd()->activateWindow();
  const Qel::CUnicodeString address = services.serverAddress(this, {});
  if (address.IsEmpty()) return;
  const Qel::CUnicodeString project = services.serverProjects(this, address);
  if (!project.IsEmpty()) OpenProjectByPath(project);
}

void CMainFrame::OnUpdateOpenServerProject(Wex::CCmdUI* ui) {
  const CMainFrameServices& services = GetMainFrameServices();
  ui->Enable(services.serverAddress && services.serverProjects && !IsShellCommandHidden(ui->m_nID) &&
             !GetLumoApp().IsProhibitChangePath());
}

// ---------------------------------------------------------------------------------------------- server role

std::vector<int> CollectAllowedServerRoles(const std::vector<int>& roles) {
  const auto has = [&](int role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
  std::vector<int> allowed;
  for (int role : {UR_SeniorCorrector, UR_Corrector, UR_Verifier}) {
    if (has(10) || has(role)) allowed.push_back(role);
  }
  return allowed;
}

bool CMainFrame::ChooseServerRole(const Qel::CUnicodeString& path) {
  CMainFrameServices& services = GetMainFrameServices();
  // The server's list of projects and roles comes with the server's project store.
  if (!services.serverProjectRoles) Qel::ThrowError(Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  const auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  if (!connections) Qel::GenerateInternalError();
  const Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(path);
  // The verifier logs in here with what it saved; the other stations' role check logs in on its own, asking.
  if (GetLumoApp().GetStationType() == ST_Verificator)
    AuthenticateServerConnection(connection.Get(), [](const Qel::CUnicodeString&) { return false; });
  const QString wanted = path.Q().toLower();
  std::vector<int> allowed;
  bool matched = false;
  for (const CMainFrameServices::CServerProjectRoles& entry : services.serverProjectRoles(connection.Get())) {
    if (entry.address.Q().toLower() != wanted) continue;
    matched = true;
    for (int role : CollectAllowedServerRoles(entry.roles)) {
      if (std::find(allowed.begin(), allowed.end(), role) == allowed.end()) allowed.push_back(role);
    }
  }
  if (!matched) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_ERROR_OPEN_PROJECT_NO_PROJECT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return false;
  }
  if (allowed.empty()) {
    // The server lists the project but gives this user no role to verify or correct in: say so rather than
    // leave the user guessing why nothing opened.
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_NO_ROLE_IN_SERVER_PROJECT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return false;
  }
  int role = allowed.front();
  if (allowed.size() > 1) {
    CSelectRoleDialog dialog(allowed);
    if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return false;
    role = dialog.m_role;
  }
  GetLumoApp().SetUserRole(role);
  return true;
}

// ---------------------------------------------------------------------------------------------- password

bool CMainFrame::AskProjectPassword(bool* cancelled) {
  QEL_ASSERT(m_project && m_project->IsOpen());
  CProjectPasswordDialog dialog({});
  dialog.SetCaption(Qel::GetMessageText("MSG_SH_PROJECT_PROTECTED_WITH_PASSWORD_CAPTION"));
  const int result = dialog.DoModal(GetSafeHwnd());
  if (result == Qel::IDOK) {
    if (m_project->GetWorkspace()->GetProjectProperties()->CheckPassword(dialog.m_password)) {
      if (cancelled) *cancelled = false;
      return true;
    }
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_WRONG_PROJECT_PASSWORD"), 0);
    return false;
  }
  if (result != Qel::IDCANCEL) Qel::GenerateInternalError();
  if (cancelled) *cancelled = true;
  return false;
}

void CMainFrame::EnsureProjectPasswordEntered() {
  if (!GuardsProjectPassword(GetLumoApp().GetStationType()) || !m_project || !m_project->IsOpen()) return;
  if (!m_projectPasswordPending || !m_project->GetWorkspace()->GetProjectProperties()->HasPassword()) return;
  if (!AskProjectPassword()) throw Qel::CUserException();
  m_projectPasswordPending = false;
}

void CMainFrame::OnSetProjectPassword() {
  if (!m_project || !m_project->IsOpen()) Qel::GenerateInternalError();
  const Qel::CPtr<FormsController::IProjectProperties> properties = m_project->GetWorkspace()->GetProjectProperties();
  if (properties->HasPassword() && !AskProjectPassword()) return;
  const Qel::CUnicodeString caption = Qel::GetMessageText("MSH_SH_PROTECTING_WITH_PASSWORD_CAPTION");
  for (;;) {
    CProjectPasswordDialog first(Qel::GetMessageText("MSG_SH_NEW_PROJECT_PASSWORD_PROMPT"));
    first.SetCaption(caption);
    if (first.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
    CProjectPasswordDialog second(Qel::GetMessageText("MSG_SH_REPEAT_NEW_PASSWORD_PROMPT"));
    second.SetCaption(caption);
    if (second.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
    if (first.m_password == second.m_password) {
      FormsController::CSyncWriter writer(properties.Get());
      properties->SetPassword(first.m_password);
      writer.CommitWrite();
      m_projectPasswordPending = false;
      return;
    }
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_WRONG_PROJECT_PASSWORD"), 0);
  }
}

void CMainFrame::OnRemoveProjectPassword() {
  if (!m_project || !m_project->IsOpen()) Qel::GenerateInternalError();
  const Qel::CPtr<FormsController::IProjectProperties> properties = m_project->GetWorkspace()->GetProjectProperties();
  if (!properties->HasPassword()) Qel::GenerateInternalError();
  if (!AskProjectPassword()) return;
  FormsController::CSyncWriter writer(properties.Get());
  properties->SetPassword({});
  writer.CommitWrite();
}

// ---------------------------------------------------------------------------------------------- lists

void CMainFrame::OnShowDefinitionList() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.definitionList || !m_project) return;
  EnsureProjectPasswordEntered();
  const Qel::CPtr<FormsController::IDocumentTemplatesDB> definitions =
      m_project->GetWorkspace()->GetDocumentDefinitions();
  if (!definitions) Qel::GenerateInternalError();
  const Qel::CPtr<FormsController::IDocumentTemplate> chosen =
      services.definitionList(this, definitions.Get(), nullptr);
  if (chosen && services.definitionEditor) services.definitionEditor(chosen.Get());
}

void CMainFrame::OnShowBatchTypes() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.batchTypes || !m_project) return;
  EnsureProjectPasswordEntered();
  const Qel::CPtr<FormsController::IBatchTypes> batchTypes = m_project->GetWorkspace()->GetBatchTypes();
  if (!batchTypes) Qel::GenerateInternalError();
  services.batchTypes(this, batchTypes.Get());
}

void CMainFrame::OnInstallUpdates() {
  if (!m_project || !m_project->IsOpen()) Qel::GenerateInternalError();
  EnsureProjectPasswordEntered();
  FormsController::IProject* workspace = m_project->GetWorkspace();
  const Qel::CPtr<FormsController::IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
  if (!definitions) Qel::GenerateInternalError();
  for (int i = 0; i < definitions->GetCount(); i++) {
    if (!definitions->IsCheckedOut(i) || !definitions->IsCheckOutActive(i)) continue;
    if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_IGNORE_CHECKEDOUT_TEMPLATES"), Qel::MB_YESNO) != Qel::IDYES)
      return;
    break;
  }
  // The same dialog that opens a project, in its open mode.
  const QString file = Wex::GetOpenFileName(GetSafeHwnd(), QString(), GetShellSettings().m_lastProjectDirectory.Q(),
                                            QStringLiteral("Quorvant projects (*.qvproj)"));
  if (file.isEmpty()) return;
  // The update is one transaction: there is nothing to cancel halfway. A refusal (a file that is no project, a
  // definition someone else has locked) leaves the project as it was and is reported once the dialog is gone.
  CProcessInstallUpdatesDialog dialog(GetSafeHwnd());
  if (Wex::HWND cancel = dialog.GetDlgItem(Qel::IDCANCEL)) cancel->setEnabled(false);
  workspace->InstallUpdates(file, &dialog);
  dialog.Finish(true);
}

// ---------------------------------------------------------------------------------------------- new instance

QStringList CMainFrame::BuildNewInstanceArguments() {
  if (!m_project || !m_project->IsOpen()) Qel::GenerateInternalError();
  Qel::CUnicodeString batch;
  IWorkAreaFrame* frame = GetWorkAreaFrame(GetWorkAreaWindow());
  if (frame && frame->GetWorkAreaKind() == WAK_Batch) {
    if (auto* item = dynamic_cast<FormsController::IBatchItem*>(frame->GetWorkAreaObject())) batch = item->GetName();
  }
  // The second instance serves the same station as this one: an operator does not start an administrator's.
  // Each value is one argument of its own, so a path or name with quotes or blanks reaches it whole.
  const int station = GetLumoApp().GetStationType();
  QString stationName;
  for (const Qel::CSetupEnumItem* item = GetStationTypeItems(); item && item->name; item++) {
    if (item->value == station) stationName = QString::fromLatin1(item->name);
  }
  return {"/Station:" + stationName, "/Project:" + m_project->GetWorkspace()->GetPath().Q(), "/Batch:" + batch.Q()};
}

void CMainFrame::OnOpenBatchInNewInstance() {
  QProcess::startDetached(Qel::FileSystem::GetEXEFileName().Q(), BuildNewInstanceArguments());
}
