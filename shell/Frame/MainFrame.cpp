#include "Frame/MainFrame.h"
#include "Frame/MainFrameCommandIds.h"

#include "Dialogs/Common/OpenProjectDialog.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"

#include "Services/CommandHiding.h"
#include "Frame/LumoApp.h"
#include "Services/MainFrameServices.h"
#include "Frame/PellomarMessageHandler.h"
#include "FrameBase/WorkAreaCtrl.h"
#include "Project/ServerLogin.h"
#include "QelArchive.h"
#include "QelSetup.h"
#include "QelFile.h"
#include "ResourceLibrary.h"
#include "Unsup/TraceLog.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"
#include "WexDispatch.h"
#include "WexStatusBar.h"
#include "server/ServerWait.h"

#include <functional>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

namespace {

// A box or a dialog runs its own loop over the main window, whichever library made it.
bool AnyModalWindowUp() { return QApplication::activeModalWidget() || Wex::CModalState::GetCurrentModalWindow(); }

constexpr Wex::UINT ID_OPEN_PROJECT = 40016;
constexpr Wex::UINT ID_CLOSE_PROJECT = 40017;
constexpr Wex::UINT ID_NEW_PROJECT = 40021;
constexpr Wex::UINT ID_TOGGLE_STATUS_BAR = 40020;
constexpr Wex::UINT ID_TOOLBAR_STANDARD = 40233;
constexpr Wex::UINT ID_TOOLBAR_NAVIGATION = 40497;
constexpr Wex::UINT ID_TOOLBAR_PROJECT_VIEW = 40498;
constexpr Wex::UINT ID_TOOLBAR_SCAN_READ = 40232;
constexpr Wex::UINT ID_TOOLBAR_ACTIONS = 40354;
constexpr Wex::UINT ID_TOOLBAR_SETUP = 41120;
constexpr Wex::UINT ID_TOOLBAR_TASKS = 41121;
constexpr Wex::UINT ID_INFO_BAR = 41000;
constexpr Wex::UINT ID_GET_TASK = 40970;
constexpr Wex::UINT ID_RETURN_TASK = 40969;
constexpr Wex::UINT ID_BATCH_LIST = 40764;
constexpr Wex::UINT ID_OPEN_BATCH_NEW_INSTANCE = 40854;
constexpr Wex::UINT ID_SET_PROJECT_PASSWORD = 40852;
constexpr Wex::UINT ID_REMOVE_PROJECT_PASSWORD = 40853;
constexpr Wex::UINT ID_DEFINITION_LIST = 40734;
constexpr Wex::UINT ID_BATCH_TYPES = 40960;
constexpr Wex::UINT ID_CANCEL_TASK = 40977;
constexpr Wex::UINT ID_SEND_TO_EXCEPTIONS2 = 41113;
constexpr Wex::UINT ID_QUEUES = 40987;
constexpr Wex::UINT ID_AUTO_TASK_RECEIVE = 2280;
constexpr Wex::UINT ID_OPEN_SERVER_PROJECT = 40943;
constexpr Wex::UINT ID_ABOUT = 40002;
constexpr Wex::UINT ID_FEEDBACK = 40891;
constexpr Wex::UINT ID_WEB_SITE = 40254;
constexpr Wex::UINT ID_HELP_BUY = 40258;
constexpr Wex::UINT ID_APPLICATION_OPTIONS = 40003;
constexpr Wex::UINT ID_SAVE_PROJECT_COPY = 40916;
constexpr Wex::UINT ID_INSTALL_UPDATES = 40918;

// The grey that the tool-bar strips treat as transparent.
const QColor toolBarMaskColor(0xC0, 0xC0, 0xC0);

const char* const mainFrameOptions = "Shell\\Options";

}  // namespace

WEX_MESSAGE_MAP(CMainFrame, CFrameWindowEx,
                {Wex::MapMessage(Wex::WM_TIMER, &CMainFrame::OnTimer),
                 Wex::MapCommand(CFrameWindowEx::ID_FULL_SCREEN, &CMainFrame::OnToggleFullScreen),
                 Wex::MapUpdateUI(CFrameWindowEx::ID_FULL_SCREEN, &CMainFrame::OnUpdateFullScreenCmd),
                 Wex::MapRegisteredMessage("WM_ORVYN_PELLOMAR8_STARTUP", &CMainFrame::OnStartup),
                 Wex::MapMessage(Wex::WM_DESTROY, &CMainFrame::OnDestroy),
                 Wex::MapCommand(ID_OPEN_PROJECT, &CMainFrame::OnOpenProjectFile),
                 Wex::MapUpdateUI(ID_OPEN_PROJECT, &CMainFrame::OnUpdateOpenProject),
                 Wex::MapCommand(ID_NEW_PROJECT, &CMainFrame::OnNewProject),
                 Wex::MapUpdateUI(ID_NEW_PROJECT, &CMainFrame::OnUpdateOpenProject),
                 Wex::MapCommand(ID_CLOSE_PROJECT, &CMainFrame::OnCloseProject),
                 Wex::MapUpdateUI(ID_CLOSE_PROJECT, &CMainFrame::OnUpdateCloseProject),
                 Wex::MapCommandRange(ID_TOOLBAR_STANDARD, ID_TOOLBAR_STANDARD, &CMainFrame::OnToggleToolBar),
                 Wex::MapCommandRange(ID_TOOLBAR_NAVIGATION, ID_TOOLBAR_PROJECT_VIEW, &CMainFrame::OnToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_STANDARD, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_NAVIGATION, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_PROJECT_VIEW, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapCommandRange(ID_TOOLBAR_ACTIONS, ID_TOOLBAR_ACTIONS, &CMainFrame::OnToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_ACTIONS, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapCommandRange(ID_TOOLBAR_SCAN_READ, ID_TOOLBAR_SCAN_READ, &CMainFrame::OnToggleToolBar),
                 Wex::MapCommandRange(ID_TOOLBAR_SETUP, ID_TOOLBAR_TASKS, &CMainFrame::OnToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_SCAN_READ, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_SETUP, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapUpdateUI(ID_TOOLBAR_TASKS, &CMainFrame::OnUpdateToggleToolBar),
                 Wex::MapCommand(ID_INFO_BAR, &CMainFrame::OnToggleInfoBar),
                 Wex::MapUpdateUI(ID_INFO_BAR, &CMainFrame::OnUpdateToggleInfoBar),
                 Wex::MapCommand(ID_TOGGLE_STATUS_BAR, &CMainFrame::OnToggleStatusBar),
                 Wex::MapUpdateUI(ID_TOGGLE_STATUS_BAR, &CMainFrame::OnUpdateToggleStatusBar),
                 Wex::MapUpdateUI(CMainFrameStatusBar::ID_INFO_PANE_1, &CMainFrame::OnUpdateInfoPane),
                 Wex::MapUpdateUI(CMainFrameStatusBar::ID_INFO_PANE_2, &CMainFrame::OnUpdateInfoPane),
                 Wex::MapUpdateUI(CMainFrameStatusBar::ID_CONNECTION_PANE, &CMainFrame::OnUpdateConnectionPane),
                 Wex::MapUpdateUI(ID_BATCH_LIST, &CMainFrame::OnUpdateBatchList),
                 Wex::MapUpdateUI(ID_TEST_BATCH_LIST, &CMainFrame::OnUpdateBatchList),
                 Wex::MapUpdateUI(ID_OPEN_BATCH_NEW_INSTANCE, &CMainFrame::OnUpdateOpenBatchInNewInstance),
                 Wex::MapUpdateUI(ID_SET_PROJECT_PASSWORD, &CMainFrame::OnUpdateProjectPassword),
                 Wex::MapUpdateUI(ID_REMOVE_PROJECT_PASSWORD, &CMainFrame::OnUpdateProjectPassword),
                 Wex::MapUpdateUI(ID_DEFINITION_LIST, &CMainFrame::OnUpdateProjectLists),
                 Wex::MapUpdateUI(ID_BATCH_TYPES, &CMainFrame::OnUpdateProjectLists),
                 Wex::MapUpdateUI(ID_CANCEL_TASK, &CMainFrame::OnUpdateHeldTaskCommand),
                 Wex::MapUpdateUI(ID_SEND_TO_EXCEPTIONS, &CMainFrame::OnUpdateHeldTaskCommand),
                 Wex::MapUpdateUI(ID_SEND_TO_EXCEPTIONS2, &CMainFrame::OnUpdateHeldTaskCommand),
                 Wex::MapUpdateUI(ID_QUEUES, &CMainFrame::OnUpdateQueues),
                 Wex::MapUpdateUI(ID_AUTO_TASK_RECEIVE, &CMainFrame::OnUpdateAutoTaskReceive),
                 Wex::MapCommand(ID_AUTO_TASK_RECEIVE, &CMainFrame::OnToggleAutoTaskReceive),
                 Wex::MapCommand(ID_CANCEL_TASK, &CMainFrame::OnCancelTask),
                 Wex::MapCommand(ID_SEND_TO_EXCEPTIONS, &CMainFrame::OnSendTaskToExceptions),
                 Wex::MapCommand(ID_SEND_TO_EXCEPTIONS2, &CMainFrame::OnSendTaskToExceptions),
                 Wex::MapUpdateUI(ID_ADD_TO_EXCEPTION_TASK, &CMainFrame::OnUpdateHeldTaskCommand),
                 Wex::MapCommand(ID_ADD_TO_EXCEPTION_TASK, &CMainFrame::OnAddTaskToExceptionTask),
                 Wex::MapUpdateUI(ID_EXCEPTION_TASKS, &CMainFrame::OnUpdateExceptionTasks),
                 Wex::MapCommand(ID_EXCEPTION_TASKS, &CMainFrame::OnEditExceptionTasks),
                 Wex::MapCommand(ID_QUEUES, &CMainFrame::OnShowServerWorkArea),
                 Wex::MapCommandRange(ID_BATCH_LIST, ID_BATCH_LIST, &CMainFrame::OnShowBatchListCommand),
                 Wex::MapCommandRange(ID_TEST_BATCH_LIST, ID_TEST_BATCH_LIST, &CMainFrame::OnShowBatchListCommand),
                 Wex::MapCommand(ID_SET_PROJECT_PASSWORD, &CMainFrame::OnSetProjectPassword),
                 Wex::MapCommand(ID_REMOVE_PROJECT_PASSWORD, &CMainFrame::OnRemoveProjectPassword),
                 Wex::MapCommand(ID_DEFINITION_LIST, &CMainFrame::OnShowDefinitionList),
                 Wex::MapCommand(ID_BATCH_TYPES, &CMainFrame::OnShowBatchTypes),
                 Wex::MapCommand(ID_OPEN_BATCH_NEW_INSTANCE, &CMainFrame::OnOpenBatchInNewInstance),
                 Wex::MapCommand(ID_OPEN_SERVER_PROJECT, &CMainFrame::OnOpenServerProject),
                 Wex::MapUpdateUI(ID_OPEN_SERVER_PROJECT, &CMainFrame::OnUpdateOpenServerProject),
                 Wex::MapCommand(ID_ABOUT, &CMainFrame::OnAbout), Wex::MapCommand(ID_FEEDBACK, &CMainFrame::OnFeedback),
                 Wex::MapCommand(ID_WEB_SITE, &CMainFrame::OnWebSite),
                 Wex::MapCommandRange(ID_HELP_SUPPORT, ID_HELP_BUY, &CMainFrame::OnHelpTopic),
                 Wex::MapUpdateUI(ID_ABOUT, &CMainFrame::OnUpdateAlwaysEnabled),
                 Wex::MapUpdateUI(ID_FEEDBACK, &CMainFrame::OnUpdateAlwaysEnabled),
                 Wex::MapUpdateUI(ID_WEB_SITE, &CMainFrame::OnUpdateAlwaysEnabled),
                 Wex::MapUpdateUI(ID_HELP_SUPPORT, &CMainFrame::OnUpdateAlwaysEnabled),
                 Wex::MapUpdateUI(ID_HELP_BUY, &CMainFrame::OnUpdateAlwaysEnabled),
                 Wex::MapCommand(ID_UPLOAD_PROJECT, &CMainFrame::OnUploadProjectToServer),
                 Wex::MapCommand(ID_PROJECT_PROPERTIES, &CMainFrame::OnShowProjectProperties),
                 Wex::MapCommand(ID_APPLICATION_OPTIONS, &CMainFrame::OnShowApplicationOptions),
                 Wex::MapCommand(ID_IMPORT_PROFILES, &CMainFrame::OnShowImportProfiles),
                 Wex::MapCommand(ID_SAVE_PROJECT_COPY, &CMainFrame::OnSaveProjectCopyWithBatch),
                 Wex::MapUpdateUI(ID_SAVE_PROJECT_COPY, &CMainFrame::OnUpdateProjectPassword),
                 Wex::MapCommand(ID_INSTALL_UPDATES, &CMainFrame::OnInstallUpdates),
                 Wex::MapUpdateUI(ID_INSTALL_UPDATES, &CMainFrame::OnUpdateProjectPassword),
                 Wex::MapUpdateUI(ID_UPLOAD_PROJECT, &CMainFrame::OnUpdateProjectService),
                 Wex::MapUpdateUI(ID_PROJECT_PROPERTIES, &CMainFrame::OnUpdateProjectService),
                 Wex::MapUpdateUI(ID_IMPORT_PROFILES, &CMainFrame::OnUpdateProjectService),
                 Wex::MapUpdateUI(ID_APPLICATION_OPTIONS, &CMainFrame::OnUpdateApplicationService),
                 // Last: a menu or tool-bar command that no window answers while no project is open needs one. The
                 // work areas that answer the batch and document commands come with a project; without this the
                 // big tool-bar buttons said only "not available in this window".
                 [] {
                   Wex::CMessageMapEntry e;
                   e.kind = Wex::CMessageMapEntry::UpdateUI;
                   e.idFirst = 1;
                   e.idLast = 0xEFFF;
                   e.handler = [](Wex::CCmdTarget& target, Wex::CMessageCall& call) {
                     auto* self = dynamic_cast<CMainFrame*>(&target);
                     Wex::CCmdUI* ui = call.ui;
                     if (!self || !ui || (self->m_project && self->m_project->IsOpen())) return false;
                     if (ui->GetElementKind() == Wex::CMDUI_Other && !dynamic_cast<Wex::CActionCmdUI*>(ui))
                       return false;
                     if (self->HasCommandHandler(ui->m_nID)) return false;
                     ui->Enable(false);
                     if (IsShellCommandHidden(ui->m_nID))
                       ui->SetDisabledReason(
                           Qel::CMessage("MSG_SH_DISABLED_NOT_ON_STATION", GetLumoApp().GetStationDisplayName()));
                     else
                       ui->SetDisabledReason(Qel::GetMessageText("MSG_SH_DISABLED_NO_PROJECT"));
                     return true;
                   };
                   return e;
                 }()})

CMainFrame::CMainFrame() {
  SetDeleteOnDestroy(true);
  RegisterProjectExplorerFrame();
}

CMainFrame::~CMainFrame() = default;

Qel::CRect* CMainFrame::GetFullScreenRestoreRect() { return &GetShellSettings().m_mainFrameRect; }

bool CMainFrame::CreateMainWindow() {
  CLumoApp& app = GetLumoApp();
  const int station = app.GetStationType();
  m_messageHandlerSwitcher = std::make_unique<Qel::CMessageHandlerSwitcher>(&GetPellomarMessageHandler(), true, false);
  GetPellomarMessageHandler().SetSwitcher(m_messageHandlerSwitcher.get());

  CProjectExplorerFrameSettings& record = GetShellSettings().m_projectExplorerFrame;
  Qel::CRect rect = record.MainFrameRect;
  if (IsDefaultWindowRect(rect) || rect.Width() <= 0 || rect.Height() <= 0)
    rect = Qel::CRect(80, 60, 1280, 860);
  else
    rect = Wex::AdjustRectToMonitor(rect, nullptr);
  if (!Create(nullptr, rect, Qel::GetMessageText("MSG_SH_PELLOMAR"), 0x02CF0000, 0x00040100)) return false;
  QWidget* window = GetSafeHwnd();
  window->setWindowIcon(
      Res::GetResourceLibrary().LoadIcon(Qel::CUnicodeString::FromInt(GetApplicationIconId(station))));
  window->setMinimumSize(480, 320);
  AddAccelerators("IDR_PM_STANDARD");
  AddAccelerators("1050");

  if (station == ST_Validator || station == ST_Verificator)
    m_noBars = Qel::CSetup<bool>(mainFrameOptions, "Nifiganet", false).Get();
  if (!m_noBars) {
    m_menuReBar.CreateBands(this, station);
    AddDockedPane(&m_menuReBar, DOCK_Top);
    m_menuReBar.GetCurrentMenu().SetMenuOpenHandler([this](QMenu* menu) { OnMenuOpen(menu); });
    m_toolReBar.CreateBands(this, station);
    AddDockedPane(&m_toolReBar, DOCK_Top);
    // A first start has no layout of the user's yet: the standard bands show until the user changes them. A
    // stored list, even an empty one, is the user's.
    Qel::CRegistryKey stored;
    const bool hasStoredLayout =
        stored.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Frames\\ProjectExplorerFrame") &&
        stored.QueryValueSize("ToolbarPositions") >= 0;
    if (hasStoredLayout || !record.ToolbarPositions.empty())
      m_toolReBar.ApplyBandPositions(record.ToolbarPositions);
    else
      m_toolReBar.ShowStandardBands();
    if (station == ST_Admin || station == ST_Operator) {
      // The scan-and-read tool bar, its one band, comes with the explorer frames.
      CreateStationReBar(this, m_scanReadReBar);
      if (m_scanReadToolBar.CreateToolBar(m_scanReadReBar, this))
        AddStationToolBarBand(m_scanReadReBar, m_scanReadToolBar, record.ShowScanReadToolbar);
    } else if (station == ST_Setup) {
      CreateStationReBar(this, m_setupReBar);
      m_setupToolBar.CreateFromResource(m_setupReBar.GetSafeHwnd(), "IDB_PM_SETUP_TOOLBAR");
      m_setupToolBar.SetMaskColor(toolBarMaskColor);
      m_setupToolBar.LoadImages("IDB_PM_SETUP_TOOLBAR", "IDB_PM_SETUP_TOOLBAR", "IDB_PM_SETUP_TOOLBAR_GRAY");
      m_setupToolBar.SetNotifyTarget(this);
      m_setupToolBar.UpdateButtons();
      AddStationToolBarBand(m_setupReBar, m_setupToolBar, record.ShowProjectSetupToolBar);
    }
  }
  if (station == ST_Validator || station == ST_Verificator) {
    CreateTasksToolBar(station);
    m_verificationHeading.Create(this);
    AddDockedPane(&m_verificationHeading, DOCK_Top);
    m_verificationHeading.ShowWindow(Wex::SW_HIDE);
  }
  m_statusBar.Create(this, station);
  m_statusBar.GetSafeHwnd()->setVisible(record.ShowStatusBar);
  SetDefaultMessageText(Qel::GetMessageText("MSG_DEF_MESSAGE"));

  if (station == ST_Verificator) {
    m_tasks.SetAutoTaskReceive(true);
    m_tasks.SetAutoReceiveQueueStage(-1);
    SetTimer(ID_TICKET_TIMER, TicketRenewalPeriod);
  } else {
    m_tasks.SetAutoTaskReceive(
        Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true).Get());
    m_tasks.SetAutoReceiveQueueStage(
        Qel::CSetup<int>("Shell\\Options\\AutoTaskReceive", "LastQueueForAutoTaskReceive", -1).Get());
  }
  ShowEmptyWorkArea();
  if (IsFullScreen()) {
    window->show();
  } else {
    switch (record.MainFrameCmdShow) {
    case Wex::SW_SHOWMAXIMIZED:
      window->showMaximized();
      break;
    case Wex::SW_SHOWMINIMIZED:
      window->showMinimized();
      break;
    default:
      window->showNormal();
      break;
    }
  }
  // Without a window manager nobody gives a new window the keyboard, and a window without it runs none of its keys:
  // the main window asks for it itself.
  if (!window->isMinimized()) window->activateWindow();
  DoRecalcLayout();
  return true;
}

void CMainFrame::CreateTasksToolBar(int station) {
  CreateStationReBar(this, m_tasksReBar);
  m_tasksToolBar.CreateFromResource(m_tasksReBar.GetSafeHwnd(), "IDR_PM_TB_TASKS_24");
  HideHiddenToolBarButtons(m_tasksToolBar);
  // The validator's bar ends with the send command; the two buttons before it serve the verifier only.
  if (station == ST_Validator) {
    for (int i = 0; i < 2 && m_tasksToolBar.GetButtonCount() >= 2; i++)
      m_tasksToolBar.DeleteButton(m_tasksToolBar.GetButtonCount() - 2);
  }
  m_tasksToolBar.SetMaskColor(toolBarMaskColor);
  m_tasksToolBar.LoadImages("IDR_PM_TB_TASKS_24_32", "IDR_PM_TB_TASKS_24_32", "IDR_PM_TB_TASKS_24_32_GRAY");
  m_tasksToolBar.SetButtonText(ID_GET_TASK, Qel::GetMessageText("MSG_SH_GET_TASK"));
  m_tasksToolBar.SetButtonText(ID_RETURN_TASK, Qel::GetMessageText("MSG_SH_RETURN_TASK"));
  m_tasksToolBar.SetLabelMode(Wex::CToolBar::LM_Beside);
  m_tasksToolBar.SetNotifyTarget(this);
  m_tasksToolBar.UpdateButtons();
  AddStationToolBarBand(m_tasksReBar, m_tasksToolBar, GetShellSettings().m_projectExplorerFrame.ShowTasksToolBar);
}

Wex::LRESULT CMainFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  try {
    const int station = GetLumoApp().GetStationType();
    if (station == ST_Validator) {
      Qel::CSetup<bool>("Shell\\Options\\AutoTaskReceive", "IsAutoTaskReceiveModeOn", true)
          .Set(m_tasks.IsAutoTaskReceive());
      Qel::CSetup<int>("Shell\\Options\\AutoTaskReceive", "LastQueueForAutoTaskReceive", -1)
          .Set(m_tasks.GetAutoReceiveQueueStage());
    }
    CProjectExplorerFrameSettings& record = GetShellSettings().m_projectExplorerFrame;
    if (!m_noBars) {
      // A verification mode keeps its own choice; the standard layout is the one last left in the standard mode.
      if (m_toolReBar.GetMode() == MFM_Standard)
        record.ToolbarPositions = m_toolReBar.SaveBandPositions();
      else
        m_toolReBar.SetMode(MFM_Standard);
    }
    QWidget* window = GetSafeHwnd();
    // In full screen the window's own rectangle is the screen; the placement to keep is the one before.
    if (!IsFullScreen()) {
      const bool maximized =
          window->isMaximized() || (window->isMinimized() && (window->windowState() & Qt::WindowMaximized));
      record.MainFrameCmdShow = maximized ? Wex::SW_SHOWMAXIMIZED : Wex::SW_SHOWNORMAL;
      const QRect normal =
          window->normalGeometry().isValid() && maximized ? window->normalGeometry() : window->geometry();
      record.MainFrameRect = Qel::CRect(normal);
    }
    if (m_project && m_project->IsOpen()) SaveWorkState();
    // The program is ending: the editor window closes whatever it holds.
    if (const auto& closeEditor = GetMainFrameServices().closeDefinitionEditor) closeEditor(true);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  return 0;
}

void CMainFrame::PostNcDestroy() {
  if (m_project) {
    m_project->Close();
    m_project = nullptr;
  }
  // Let go of the message handler before the object goes.
  GetPellomarMessageHandler().SetSwitcher(nullptr);
  m_messageHandlerSwitcher.reset();
  CLumoApp& app = GetLumoApp();
  const bool mainWindow = app.GetMainWindow() == this;
  if (app.GetMainFrame() == this) app.ForgetMainFrame();
  if (mainWindow) {
    app.SetMainWindow(nullptr);
    Wex::WexQuitApp(0);
  }
  CFrameWindowEx::PostNcDestroy();
}

bool CMainFrame::CanClose() { return CFrameWindowEx::CanClose() && CloseWorkArea(); }

void CMainFrame::OnIdleUpdate() {
  // Each part on its own: one that cannot read what it shows (a server out of reach) leaves the others, the status
  // bar that says so among them, up to date. What it met is told as the error tells itself (once per outage).
  const auto part = [](const std::function<void()>& update) {
    try {
      update();
    } catch (const Qel::CException& e) {
      e.Warning();
    }
  };
  // A task lost while the server was away lets its window go; never from inside a message's handling (a box's or
  // a wait's loop) nor while the station waits for the server (a menu being filled waits outside any message),
  // where the windows it closes are still at work. Nor while a box or a dialog is up: the pass runs in its loop too,
  // and what the loss brings (its notice, the values not stored, the next task or the wait for one) would open over
  // it, one box on another, the older ones disabled underneath; it comes once the person has closed it.
  part([&] {
    if (!Wex::IsHandlingMessage() && !FormsController::Server::CServerWait::IsAnyUnderWay() && !AnyModalWindowUp())
      m_tasks.LetLostTaskGo();
  });
  part([&] { UpdateTitle(); });
  part([&] {
    if (m_scanReadToolBar.IsWindow()) m_scanReadToolBar.UpdateGroupButtons();
  });
  part([&] { CFrameWindowEx::OnIdleUpdate(); });
  // The work area's frame (an explorer) keeps its view headers, panes and their buttons up to date on the same
  // pass: no other window passes it one.
  part([&] {
    if (auto* work = dynamic_cast<Wex::CFrameWindow*>(GetWorkAreaWindow()); work && work->IsWindow())
      work->OnIdleUpdate();
  });
}

void CMainFrame::UpdateTitle() {
  if (!IsWindow()) return;
  Qel::CUnicodeString title = Wex::WexGetAppTitle();
  if (m_project && m_project->IsOpen()) {
    title = m_project->GetWorkspace()->GetName() + " - " + title;
    // The batch the work area shows; no work area that lists test batches or shows a task is part of the
    // program yet.
    if (FormsController::IBatch* batch = m_project->GetCurrentBatch()) {
      // The batch's name lives on the server on a server project: while it is out of reach the title stays as it
      // was, and the rest of the idle pass (the status bar that says so, the commands) still runs.
      try {
        title += " - " + batch->GetName();
        if (IsTestBatch(batch)) title += " " + Qel::GetMessageText("MSG_SH_TEST_BATCHES_CAPTION");
      } catch (const Qel::CException&) {
        return;
      }
    }
  }
  if (GetWindowText() != title) SetWindowText(title);
}

Wex::LRESULT CMainFrame::OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled) {
  if (id == ID_TICKET_TIMER) {
    if (GetLumoApp().GetStationType() != ST_Verificator) Qel::GenerateInternalError();
    handled = false;
    CServerSession* session = m_project && m_project->IsOpen() ? m_project->GetServerSession() : nullptr;
    if (!session) return 0;
    // Nobody is at the station to be told: a ticket that cannot be renewed now is taken again before the next
    // server work (RefreshServerSession), which says so then.
    try {
      session->RenewTicket(true);
    } catch (const Qel::CException&) {}
    return 0;
  }
  if (id != ID_FLASH_TIMER) {
    handled = false;
    return 0;
  }
  if (m_flashCount >= 1) {
    QApplication::alert(GetSafeHwnd());
    m_flashCount--;
  } else {
    KillTimer(ID_FLASH_TIMER);
  }
  return 0;
}

void CMainFrame::FlashOnTaskArrival() {
  m_flashCount = 8;
  SetTimer(ID_FLASH_TIMER, 800);
}

void ReplaceMenuCommand(QMenu* menu, Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text,
                        Wex::CFrameWindow* frame) {
  if (!menu) return;
  for (int i = 0; i < menu->actions().size(); i++) {
    QAction* action = menu->actions().at(i);
    if (action->menu()) {
      ReplaceMenuCommand(action->menu(), oldId, newId, text, frame);
      continue;
    }
    if (action->isSeparator() || Wex::GetActionCommand(action) != oldId) continue;
    QAction* replacement = Wex::CreateCommandAction(menu, newId, text);
    menu->insertAction(action, replacement);
    if (frame) {
      frame->RemoveCommandAction(action);
      frame->AddCommandAction(replacement);
    }
    menu->removeAction(action);
    action->deleteLater();
  }
}

void CMainFrame::ReplaceCommand(Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text) {
  if (oldId == 0 || newId == 0) return;
  if (!m_noBars) {
    if (QMenuBar* bar = m_menuReBar.GetCurrentMenu().GetQMenuBar()) {
      for (QAction* action : bar->actions()) {
        if (action->menu()) ReplaceMenuCommand(action->menu(), oldId, newId, text, this);
      }
    }
  }
  // The button keeps its image and label; only what it sends changes.
  if (m_tasksToolBar.IsWindow()) {
    const int index = m_tasksToolBar.CommandToIndex(oldId);
    if (index >= 0) m_tasksToolBar.SetButtonCommand(index, newId);
  }
}

// ---------------------------------------------------------------------------------------------- work area

bool CMainFrame::SetWorkArea(IMainFrameWorkAreaCtrl* control) {
  QEL_ASSERT(control != nullptr);
  if (control->IsShownIn(GetWorkAreaWindow())) return false;
  if (!control->CreateFrameObject()) return false;
  if (!CloseWorkArea()) return false;
  Wex::CFrameWindow* window = control->CreateFrameWindow(this);
  if (!window) return false;
  SetWorkAreaWindow(window);
  m_showsQueues = false;
  // The batch of the work area that went is no longer the one worked on: a caller showing a batch names it again.
  if (m_project) m_project->SetCurrentBatch(nullptr);
  DoRecalcLayout();
  window->SetFocus();
  // The title, the status bar and the commands follow the new work area at once, not at the first click.
  Wex::RequestIdleUpdate();
  return true;
}

bool CMainFrame::CloseWorkArea() {
  Wex::CWindow* current = GetWorkAreaWindow();
  if (!current) return true;
  QPointer<QWidget> handle = current->GetSafeHwnd();
  current->SendCloseMessage();
  if (handle && Wex::IsWindow(handle.data()) && Wex::CWindow::FromHandlePermanent(handle.data()) == current)
    return false;
  SetWorkAreaWindow(nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------- project

bool CMainFrame::IsTestBatch(FormsController::IBatch* batch) {
  auto* owner = dynamic_cast<FormsController::IProjectBatches*>(batch->GetOwner().Get());
  return owner && owner->IsTestBatches();
}

void CMainFrame::OnOpenProjectFile() {
  CShellSettings& settings = GetShellSettings();
  const QString file = Wex::GetOpenFileName(
      GetSafeHwnd(), Qel::GetMessageText("MSG_SH_OPEN_PROJECT_DLG_TITLE").Q(),
      ProjectDialogStartFolder(PDM_Open, settings.m_lastProjectDirectory.Q(), settings.m_lastOpenDirectory.Q()),
      Qel::GetMessageText("MSG_SH_PROJECT_FILE_TYPE").Q() + QStringLiteral(" (*.qvproj)"));
  if (file.isEmpty()) return;
  RememberProjectFolders(PDM_Open, file, settings.m_lastProjectDirectory, settings.m_lastOpenDirectory);
  OpenProjectByPath(file);
}

void CMainFrame::OnNewProject() {
  CShellSettings& settings = GetShellSettings();
  QString start =
      ProjectDialogStartFolder(PDM_Create, settings.m_lastProjectDirectory.Q(), settings.m_lastOpenDirectory.Q());
  // A new project goes beside the open one (however it was opened), never into its folder.
  if (m_project && m_project->IsOpen()) {
    const QFileInfo open(m_project->GetWorkspace()->GetPath().Q());
    if (open.isAbsolute()) start = QFileInfo(open.absolutePath()).absolutePath();
  }
  QString proposed = QDir(start).filePath(Qel::GetMessageText("MSG_SH_DEFAULT_NEW_PROJECT_NAME").Q());
  QString folder, name;
  for (;;) {
    const QString chosen =
        Wex::GetSaveFileName(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_NEW_PROJECT_CAPTION").Q(), proposed,
                             Qel::GetMessageText("MSG_SH_PROJECT_TYPE").Q() + QStringLiteral(" (*)"));
    if (chosen.isEmpty()) return;
    // The name is the new project's folder: it is checked, never made and removed again to find out.
    SplitNewProjectPath(chosen, folder, name);
    const Qel::CUnicodeString refusal = CheckNewProjectFolder(folder);
    if (refusal.IsEmpty()) break;
    Qel::MessageBoxW(refusal, Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    proposed = folder;
  }
  RememberProjectFolders(PDM_Create, folder, settings.m_lastProjectDirectory, settings.m_lastOpenDirectory);
  CreateNewProject(QFileInfo(folder).path(), name);
}

void CMainFrame::OnCloseProject() { CloseProject(); }

void CMainFrame::OnUpdateOpenProject(Wex::CCmdUI* ui) {
  ui->Enable(!IsShellCommandHidden(ui->m_nID) && !GetLumoApp().IsProhibitChangePath());
  ExplainDisabled(ui);
}

void CMainFrame::OnUpdateCloseProject(Wex::CCmdUI* ui) {
  ui->Enable(m_project && !IsShellCommandHidden(ui->m_nID) && !GetLumoApp().IsProhibitChangePath());
  ExplainDisabled(ui);
}

// ---------------------------------------------------------------------------------------------- bars

void CMainFrame::OnToggleStatusBar() {
  bool& show = GetShellSettings().m_projectExplorerFrame.ShowStatusBar;
  show = !show;
  m_statusBar.GetSafeHwnd()->setVisible(show);
  RequestLayout();
}

void CMainFrame::OnUpdateToggleStatusBar(Wex::CCmdUI* ui) {
  ui->SetCheck(GetShellSettings().m_projectExplorerFrame.ShowStatusBar ? 1 : 0);
}

Wex::CReBar* CMainFrame::GetStationReBarOfCommand(Wex::UINT id, bool** setting) {
  CProjectExplorerFrameSettings& record = GetShellSettings().m_projectExplorerFrame;
  switch (id) {
  case ID_TOOLBAR_SCAN_READ:
    *setting = &record.ShowScanReadToolbar;
    return &m_scanReadReBar;
  case ID_TOOLBAR_SETUP:
    *setting = &record.ShowProjectSetupToolBar;
    return &m_setupReBar;
  case ID_TOOLBAR_TASKS:
    *setting = &record.ShowTasksToolBar;
    return &m_tasksReBar;
  default:
    *setting = nullptr;
    return nullptr;
  }
}

void CMainFrame::OnToggleToolBar(Wex::UINT id) {
  if (m_noBars) return;
  bool* setting = nullptr;
  if (Wex::CReBar* reBar = GetStationReBarOfCommand(id, &setting)) {
    // A rebar still without its band keeps the choice for the band to come.
    const bool hasBand = reBar->IsWindow() && reBar->GetBandCount() > 0;
    const bool show = !(hasBand ? reBar->IsBandVisible(0) : *setting);
    if (hasBand) reBar->ShowBand(0, show);
    *setting = show;
    DoRecalcLayout();
    return;
  }
  const int index = m_toolReBar.GetBandIndexOfCommand(id);
  if (index < 0) return;
  m_toolReBar.ShowBand(index, !m_toolReBar.IsBandVisible(index));
  DoRecalcLayout();
}

void CMainFrame::OnUpdateToggleToolBar(Wex::CCmdUI* ui) {
  if (m_noBars) {
    ui->Enable(false);
    return;
  }
  bool* setting = nullptr;
  if (Wex::CReBar* reBar = GetStationReBarOfCommand(ui->m_nID, &setting)) {
    const bool hasBand = reBar->IsWindow() && reBar->GetBandCount() > 0;
    ui->Enable(true);
    ui->SetCheck((hasBand ? reBar->IsBandVisible(0) : *setting) ? 1 : 0);
    return;
  }
  int index = m_toolReBar.GetBandIndexOfCommand(ui->m_nID);
  // The action tool bar belongs to the verification modes.
  if (ui->m_nID == ID_TOOLBAR_ACTIONS && m_toolReBar.GetMode() == MFM_Standard) index = -1;
  ui->Enable(index >= 0);
  ui->SetCheck(index >= 0 && m_toolReBar.IsBandVisible(index) ? 1 : 0);
}

void CMainFrame::OnToggleInfoBar() {
  bool& show = GetShellSettings().m_verificationSettings.ShowInfoBar;
  show = !show;
  if (m_verificationHeading.IsWindow()) m_verificationHeading.ShowWindow(show ? Wex::SW_SHOW : Wex::SW_HIDE);
  DoRecalcLayout();
}

void CMainFrame::OnUpdateToggleInfoBar(Wex::CCmdUI* ui) {
  ui->SetCheck(GetShellSettings().m_verificationSettings.ShowInfoBar ? 1 : 0);
}

void CMainFrame::OnUpdateInfoPane(Wex::CCmdUI* ui) {
  ui->SetText({});
  if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui)) pane->SetIcon(QIcon());
}

void CMainFrame::OnUpdateConnectionPane(Wex::CCmdUI* ui) {
  ui->SetText(m_project ? m_project->GetStatusText() : Qel::CUnicodeString());
  if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui))
    pane->SetIcon(m_project ? m_project->GetStatusIcon() : QIcon());
}

// ---------------------------------------------------------------------------------------------- command rules

void CMainFrame::EnableHandled(Wex::CCmdUI* ui, bool allowed) {
  // A command whose handler is not part of the program yet stays disabled, whatever its rule says.
  ui->Enable(allowed && HasCommandHandler(ui->m_nID));
  ExplainDisabled(ui);
}

void CMainFrame::ExplainDisabled(Wex::CCmdUI* ui, bool partThere) {
  if (ui->IsEnabled()) return;
  const CLumoApp& app = GetLumoApp();
  if (IsShellCommandHidden(ui->m_nID))
    ui->SetDisabledReason(Qel::CMessage("MSG_SH_DISABLED_NOT_ON_STATION", app.GetStationDisplayName()));
  else if (!partThere || !HasCommandHandler(ui->m_nID))
    ui->SetDisabledReason(Qel::GetMessageText("MSG_SH_DISABLED_NOT_BUILT"));
  else if (app.IsProhibitChangePath() &&
           (ui->m_nID == ID_OPEN_PROJECT || ui->m_nID == ID_NEW_PROJECT || ui->m_nID == ID_CLOSE_PROJECT))
    ui->SetDisabledReason(Qel::GetMessageText("MSG_SH_DISABLED_PROJECT_FIXED"));
  else if (!m_project || !m_project->IsOpen())
    ui->SetDisabledReason(Qel::GetMessageText("MSG_SH_DISABLED_NO_PROJECT"));
}

bool CMainFrame::WorkAreaListsBatchesOrQueues() const {
  IWorkAreaFrame* frame = GetWorkAreaFrame(GetWorkAreaWindow());
  if (!m_project || !frame) return false;
  const TWorkAreaKind kind = frame->GetWorkAreaKind();
  return kind == WAK_Batch || kind == WAK_Batches || kind == WAK_Queue || kind == WAK_Queues;
}

void CMainFrame::OnUpdateBatchList(Wex::CCmdUI* ui) {
  const CLumoApp& app = GetLumoApp();
  const int station = app.GetStationType();
  bool allowed = m_project && (station != ST_Validator || app.GetUserRole() == UR_SeniorCorrector) &&
                 !IsShellCommandHidden(ID_BATCH_LIST) && WorkAreaListsBatchesOrQueues();
  if (ui->m_nID == ID_TEST_BATCH_LIST) {
    allowed = allowed && (station == ST_Admin || station == ST_Setup);
  } else if (station != ST_Admin && station != ST_Setup) {
    // A station started on one batch that may not change its path stays on that batch.
    allowed = allowed && !(app.IsProhibitChangePath() && !app.GetStartBatchName().IsEmpty());
  }
  EnableHandled(ui, allowed);
  // The mark names the list the project explorer shows: the work batches or the test batches.
  IWorkAreaFrame* frame = m_project ? GetWorkAreaFrame(GetWorkAreaWindow()) : nullptr;
  ui->SetRadio(frame && frame->GetWorkAreaKind() == WAK_Batches &&
               frame->ShowsTestBatches() == (ui->m_nID == ID_TEST_BATCH_LIST));
}

void CMainFrame::OnUpdateOpenBatchInNewInstance(Wex::CCmdUI* ui) {
  EnableHandled(ui, GetLumoApp().GetStationType() == ST_Operator && m_project);
}

void CMainFrame::OnUpdateProjectPassword(Wex::CCmdUI* ui) {
  bool allowed = !IsShellCommandHidden(ui->m_nID) && m_project;
  if (allowed && ui->m_nID == ID_REMOVE_PROJECT_PASSWORD) {
    FormsController::IProject* workspace = m_project->GetWorkspace();
    allowed = workspace && workspace->IsOpen() && workspace->GetProjectProperties()->HasPassword();
  }
  EnableHandled(ui, allowed);
}

void CMainFrame::OnUpdateProjectLists(Wex::CCmdUI* ui) {
  // The lists are dialogs of the definition and batch-type parts; without them there is nothing to show.
  const CMainFrameServices& services = GetMainFrameServices();
  const bool available = ui->m_nID == ID_DEFINITION_LIST ? bool(services.definitionList) : bool(services.batchTypes);
  EnableHandled(ui, available && m_project && m_project->GetWorkspace() && m_project->IsOpen() &&
                        !IsShellCommandHidden(ui->m_nID));
}

void CMainFrame::OnUpdateHeldTaskCommand(Wex::CCmdUI* ui) {
  ui->Enable(m_project && m_tasks.GetHeldTask());
  if (!ui->IsEnabled() && m_project) ui->SetDisabledReason(Qel::GetMessageText("MSG_SH_DISABLED_NO_TASK"));
  ExplainDisabled(ui);
}

void CMainFrame::OnUpdateExceptionTasks(Wex::CCmdUI* ui) {
  EnableHandled(ui, m_project && GetTaskManager() && !IsShellCommandHidden(ID_EXCEPTION_TASKS));
}

void CMainFrame::OnUpdateQueues(Wex::CCmdUI* ui) {
  // The plain work area that stands in for the queues explorer lists the queues as far as the program can.
  EnableHandled(ui, m_project && GetTaskManager() && !IsShellCommandHidden(ID_QUEUES) &&
                        (WorkAreaListsBatchesOrQueues() || IsQueuesWorkArea()));
  ui->SetRadio(IsQueuesWorkArea());
}

void CMainFrame::OnUpdateAutoTaskReceive(Wex::CCmdUI* ui) { ui->SetCheck(m_tasks.IsAutoTaskReceive() ? 1 : 0); }

void CMainFrame::OnMenuOpen(QMenu* menu) {
  // The bar was made before the user's role on a server project was known.
  for (QAction* action : menu->actions()) {
    const Wex::UINT id = action->menu() ? 0 : Wex::GetActionCommand(action);
    if (id && IsShellCommandHiddenByRole(id)) action->setVisible(!IsShellCommandHidden(id));
  }
  QAction* first = nullptr;
  for (QAction* action : menu->actions()) {
    if (!action->menu() && Wex::GetActionCommand(action) == CLumoApp::ID_FIRST_RECENT) first = action;
  }
  if (!first) return;
  CFileList& list = GetLumoApp().GetRecentFiles();
  // Entries after the first were added by the last rebuild.
  for (QAction* action : menu->actions()) {
    const Wex::UINT id = Wex::GetActionCommand(action);
    if (action != first && id > CLumoApp::ID_FIRST_RECENT && id <= CLumoApp::ID_LAST_RECENT) {
      RemoveCommandAction(action);
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  if (list.GetEmptyMenuText().IsEmpty()) list.SetEmptyMenuText(first->text());
  const Qel::CArray<Qel::CUnicodeString> labels = list.GetMenuLabels();
  if (labels.empty()) {
    first->setText(list.GetEmptyMenuText().Q());
    return;
  }
  first->setText(labels[0].Q());
  QAction* after = first;
  for (int i = 1; i < int(labels.size()); i++) {
    QAction* action = Wex::CreateCommandAction(menu, CLumoApp::ID_FIRST_RECENT + i, labels[i]);
    const QList<QAction*> actions = menu->actions();
    const int position = int(actions.indexOf(after));
    menu->insertAction(actions.value(position + 1), action);
    AddCommandAction(action);
    after = action;
  }
}

// ---------------------------------------------------------------------------------------------- selection

void CMainFrame::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  // A batch in the work area shows its documents and pages; the plain work area has none.
  if (auto* batch = dynamic_cast<CBatchExplorerFrame*>(GetWorkAreaWindow()); batch && batch->IsWindow())
    batch->SelectObjects(objects);
}

void CMainFrame::OnSelectionChanged() {
  if (m_selectionChangeDepth >= 1) {
    m_selectionChangePending = true;
    return;
  }
  m_selectionRefreshes++;
}

void CMainFrame::LockSelectionNotify(bool lock) {
  if (lock) {
    m_selectionChangeDepth++;
    return;
  }
  QEL_ASSERT(m_selectionChangeDepth >= 1);
  m_selectionChangeDepth--;
  if (m_selectionChangeDepth == 0 && m_selectionChangePending) {
    m_selectionChangePending = false;
    OnSelectionChanged();
  }
}

void RefreshFrameStatusBar(CFrameWindowEx* frame) {
  if (!frame) return;
  if (Wex::CStatusBar* bar = frame->GetStatusBar()) bar->UpdatePanes();
}

CMainFrame& GetMainFrame() {
  CMainFrame* frame = GetLumoApp().GetMainFrame();
  QEL_ASSERT(frame != nullptr);
  return *frame;
}
