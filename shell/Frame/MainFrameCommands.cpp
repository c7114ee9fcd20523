// The main frame's help, feedback and web commands, the About box, and the commands that act on the open
// project or the application as a whole through dialogs of other parts of the program.

#include "Dialogs/Common/AboutDialog.h"
#include "Frame/MainFrameCommandIds.h"
#include "Services/CommandHiding.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "Services/ShellSettings.h"
#include "Services/StartupServices.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "WexCommonDialogs.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "WexHtmlHelp.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <optional>
#include <QWidget>

// Index 1 has a setting of its own, and every other index shares the general one. Both fall back
// to the same address, so the language makes a difference only where the settings differ.
Qel::CUnicodeString GetMakerWebAddress(int languageIndex) {
  // Deployment values: the maker's site, and its page in the program's second interface language.
  if (languageIndex == 1)
    return Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "LocalWebSiteUrl", "https://www.orvyn.com/").Get();
  return Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "WebSiteUrl", "https://www.orvyn.com/").Get();
}

// ---------------------------------------------------------------------------------------------- help and web

void CMainFrame::OnAbout() {
  // Held in an optional so that the callback can end the wait while DoModal is still running. The
  // callback refers to this local, which is declared before the dialog and therefore outlives it.
  std::optional<Wex::CWaitCursor> wait(std::in_place, Qel::GetMessageText("MSG_ABOUT_DIALOG"), this);
  CAboutDialog dialog;
  // The wait lasts until the box is up; the box itself waits for the user.
  dialog.m_onReady = [&wait] { wait.reset(); };
  dialog.DoModal(GetSafeHwnd());
  // Ends the wait if the dialog closed without calling m_onReady; after a call the optional is
  // already empty and this does nothing.
  wait.reset();
}

void CMainFrame::OnFeedback() { OpenWebPage(QUrl(BuildFeedbackUrl("QV main window").Q())); }

void CMainFrame::OnWebSite() {
  OpenWebPage(QUrl(GetMakerWebAddress(Qel::FindLanguageIndex(Qel::GetCurrentLanguageCode())).Q()));
}

void CMainFrame::OnHelpTopic(Wex::UINT id) {
  Wex::CHtmlHelp* help = Wex::CHtmlHelp::GetCurrentHelp();
  QEL_ASSERT(help != nullptr);
  // Every id other than ID_HELP_SUPPORT leads to the purchase topic, so a new help command routed
  // here needs its own case.
  CheckHelpShown(*help, help->DisplayTopic(GetSafeHwnd(), id == ID_HELP_SUPPORT ? "Appendix/support" : "Appendix/buy"));
}

// ---------------------------------------------------------------------------------------------- project commands

void CMainFrame::OnUpdateProjectService(Wex::CCmdUI* ui) {
  const CMainFrameServices& services = GetMainFrameServices();
  // Says only whether the services behind the command are installed. An id without a case stays
  // unavailable, so a new project service must be added to the switch to be enabled at all.
  bool available = false;
  switch (ui->m_nID) {
  case ID_UPLOAD_PROJECT:
    available = services.serverAddress && services.uploadProject;
    break;
  case ID_PROJECT_PROPERTIES:
    available = bool(services.settingsSheet);
    break;
  case ID_IMPORT_PROFILES:
    available = bool(services.importProfiles);
    break;
  default:
    break;
  }
  ui->Enable(available && m_project && m_project->IsOpen() && !IsShellCommandHidden(ui->m_nID));
  // Gets the service's availability alone, not the final enabled state, which also depends on an
  // open project and on hiding.
  ExplainDisabled(ui, available);
}

void CMainFrame::OnUpdateApplicationService(Wex::CCmdUI* ui) {
  // Unlike the project services, the options need no open project.
  const bool available = bool(GetMainFrameServices().applicationOptions);
  ui->Enable(available && !IsShellCommandHidden(ui->m_nID));
  ExplainDisabled(ui, available);
}

void CMainFrame::OnUploadProjectToServer() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.serverAddress || !services.uploadProject || !m_project || !m_project->IsOpen()) return;
  // Throws CUserException when a pending password is not entered correctly, which ends the command
  // before an address is asked for.
  EnsureProjectPasswordEntered();
  GetSafeHwnd()->activateWindow();
  const Qel::CUnicodeString address =
      services.serverAddress(this, Qel::GetMessageText("MSG_SH_UPLOAD_PROJECT_CAPTION"));
  if (address.IsEmpty()) return;
  Qel::CUnicodeString uploaded;
  {
    // The block ends the wait before the question about opening the uploaded project. The early
    // return inside it ends the wait as well.
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_UPLOADING_PROJECT_TO_SERVER"), this);
    const Qel::CPtr<FormsController::IDocumentTemplatesDB> definitions =
        m_project->GetWorkspace()->GetDocumentDefinitions();
    // The check is optional: without the service, or without definitions, the upload goes ahead
    // unasked. Otherwise each unpublished definition has its own question, so two of them among
    // five mean two questions.
    if (definitions && services.hasUnpublishedChanges) {
      for (int i = 0; i < definitions->GetCount(); i++) {
        if (!services.hasUnpublishedChanges(definitions.Get(), i)) continue;
        // Declining one definition cancels the whole upload before anything was sent.
        if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_UPLOAD_UNPUBLISHED_TEMPLATE"),
                             Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION) != Qel::IDYES)
          return;
      }
    }
    uploaded = services.uploadProject(m_project.Get(), address);
  }
  // An empty path means there is nothing to open, so the question is left out.
  if (uploaded.IsEmpty()) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_OPEN_UPLOADED_PROJECT_PROPMT"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION) == Qel::IDYES)
    OpenProjectByPath(uploaded);
}

void CMainFrame::OnShowProjectProperties() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.settingsSheet || !m_project || !m_project->IsOpen()) return;
  EnsureProjectPasswordEntered();
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  // The sheet takes a list of objects; here the project's workspace is its only entry.
  objects.push_back(Qel::CPtr<Qel::IObject>(m_project->GetWorkspace()));
  services.settingsSheet(this, objects);
}

void CMainFrame::OnShowApplicationOptions() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.applicationOptions) return;
  services.applicationOptions(this);
  // Options change how lists and views draw.
  GetSafeHwnd()->update();
  // findChildren goes through the whole tree of descendants by default, so views nested deep in
  // the work area are redrawn too. This runs however the options dialog ended, as no result is
  // looked at.
  for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>()) child->update();
  // Changed script options take effect now.
  GetLumoApp().CreateScriptEnvironment();
}

void CMainFrame::OnShowImportProfiles() {
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.importProfiles || !m_project || !m_project->IsOpen()) return;
  services.importProfiles(this);
}

// Finds the batch a command should act on: the one open in the work area, or else the first that
// GetBatchesFromSelection returns for the batch list. The result is null in any other work area
// and when nothing suitable is selected, so callers must test it.
Qel::CPtr<FormsController::IBatch> CMainFrame::FindBatchOfWorkArea() {
  Wex::CWindow* window = GetWorkAreaWindow();
  IWorkAreaFrame* frame = GetWorkAreaFrame(window);
  if (!frame) return {};
  if (frame->GetWorkAreaKind() == WAK_Batch)
    return Qel::CPtr<FormsController::IBatch>(dynamic_cast<FormsController::IBatch*>(frame->GetWorkAreaObject()));
  auto* explorer = dynamic_cast<CExplorerFrame*>(window);
  if (frame->GetWorkAreaKind() != WAK_Batches || !explorer) return {};
  CObjectGroups groups;
  explorer->GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<FormsController::IBatch>> batches;
  GetBatchesFromSelection(groups, batches);
  // With several batches selected only the first is used, and the others are ignored without a
  // message.
  return batches.IsEmpty() ? Qel::CPtr<FormsController::IBatch>() : batches[0];
}

void CMainFrame::OnSaveProjectCopyWithBatch() {
  if (!m_project || !m_project->IsOpen()) return;
  {
    // The block ends this wait before the questions that follow; a second one covers the copying.
    Wex::CWaitCursor wait;
    EnsureProjectPasswordEntered();
  }
  const Qel::CPtr<FormsController::IBatch> batch = FindBatchOfWorkArea();
  // A missing batch does not stop the command: after OK, a null batch is passed on to
  // SaveCopyWithBatch.
  if (!batch && Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_NO_BATCH_SELECTED"), Qel::MB_OKCANCEL) != Qel::IDOK)
    return;
  // The copy is a new project: the user names its folder, which takes the project file of the same name.
  CShellSettings& settings = GetShellSettings();
  QString start = settings.m_lastOpenDirectory.Q();
  // Without a remembered directory the dialog starts in the user's home.
  if (start.isEmpty()) start = QDir::homePath();
  const QString chosen = Wex::GetSaveFileName(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_CREATEPROJECT_DLG_TITLE").Q(),
                                              start, QStringLiteral("* (*)"));
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  QString folder = info.absoluteFilePath();
  // A name with a suffix is cut to its base, so /work/Copy.qvproj gives the folder /work/Copy. A
  // name without one is taken as the folder itself.
  if (!info.suffix().isEmpty()) folder = QDir(info.absolutePath()).filePath(info.completeBaseName());
  // Remembers the parent, /work in that case, as the next starting point. It is set before the
  // copy is made, so a copy that fails still leaves it remembered.
  settings.m_lastOpenDirectory = QFileInfo(folder).absolutePath();
  Wex::CWaitCursor wait;
  m_project->GetWorkspace()->SaveCopyWithBatch(folder, batch.Get());
}
