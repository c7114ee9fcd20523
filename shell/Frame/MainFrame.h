#pragma once
// The program's main window: the station's bars, one work area, the open project.

#include "FrameBase/FrameWindowEx.h"
#include "EngineServer.h"
#include "FrameBase/MainFrameBars.h"
#include "Services/ApplicationServices.h"
#include "Services/MainFrameTasks.h"
#include "Frame/ScanAndReadToolBar.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "Shared/ObjectSelector.h"
#include "Verification/VerificationHeading.h"
#include "Verification/VerificationSession.h"

#include <QStringList>

#include <memory>

class IMainFrameWorkAreaCtrl;

class CMainFrame : public CFrameWindowEx,
                   public IObjectSelector,
                   public IProjectOwner,
                   public IMainFrameAccess,
                   public IVerificationSessionCallback {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CMainFrame();
  ~CMainFrame() override;

  bool CreateMainWindow();
  Qel::CRect* GetFullScreenRestoreRect() override;
  bool CanClose() override;
  void OnIdleUpdate() override;

  // Work area: closes the old window first and builds the new one only when that worked.
  bool SetWorkArea(IMainFrameWorkAreaCtrl* control);
  bool CloseWorkArea();
  bool ShowEmptyWorkArea() override;
  void ShowBatchListWorkArea(bool testBatches) override;
  // The batch explorer of a batch; the project then watches it.
  void OpenBatch(FormsController::IBatch* batch) override;
  // Commands 40764 and 40850: the batch list, keeping the queue to go back to and showing the batch last seen.
  bool OnShowBatchList(Wex::UINT id);
  // A task in the task explorer; until the task explorer is part of the program the task is held in the plain
  // work area, where the cancel command gives it back.
  bool ShowTaskWorkArea(FormsController::IEnterpriseTask* task) override;
  // The queues explorer; until it is part of the program the plain work area stands in for it.
  bool ShowQueuesWorkArea() override;
  bool ShowQueueWorkArea(int stage) override;
  bool IsQueuesWorkArea() override;
  // Tells that automatic task receiving stopped, unless the user asked not to be told again.
  void ShowAutoTaskReceiveNotice(const Qel::CUnicodeString& text) override;
  int GetQueueStage() const { return m_tasks.GetQueueStage(); }
  FormsController::IEnterpriseTask* GetHeldTask() const { return m_tasks.GetHeldTask(); }
  // Task receiving of the validator and verifier stations.
  CMainFrameTasks& GetTasks() override { return m_tasks; }
  // The display name of the queue tasks are received from, for the wait dialog.
  Qel::CUnicodeString GetCurrentQueueName();

  // CMainFrameTasks::IHost
  Qel::CPtr<FormsController::IServerTaskManager> GetTaskManager() override;
  FormsController::IProject* GetWorkspace() override;
  // Opens the task's documents for verification. A task with nothing to verify never reaches the work area: it is
  // completed, or given back after its log was offered.
  int StartVerificationTask(FormsController::IEnterpriseTask* task) override;
  bool EndVerificationSession() override;
  void DropUnstoredEdits() override;
  std::vector<CUnstoredValue> GetUnstoredValues() override;
  // The verification run of the held task; null when none. The work area shows its panes, under the heading that
  // names the current group.
  CVerificationSession* GetVerificationSession() const { return m_verificationSession.get(); }
  // IVerificationSessionCallback
  void OnCurrentGroupChanged(bool kindChanged) override { OnVerificationSessionChanged(kindChanged); }
  // An edit the field view could not write keeps the run at its group.
  bool CanLeaveCurrentGroup() override;
  // The heading and the bars follow the current group; after the last group the task is complete, and the next
  // work follows once the session's own call has returned.
  void OnVerificationSessionChanged(bool moved);
  bool WaitForTask(Qel::CPtr<FormsController::IEnterpriseTask>& task) override;
  bool AskSendComment(Qel::CUnicodeString& comment,
                      const std::function<void(const Qel::CUnicodeString&)>& send) override;
  bool QueryReleaseTaskWindow() override;
  bool ChooseExceptionTask(const std::vector<Qel::CUnicodeString>& comments, int& index) override;
  bool ReviewExceptionTasks(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted) override;
  void RefreshServerSession() override;
  void RefreshServerLists() override;
  void RetitleSendCommand() override;
  void QuitApplication() override;

  // The open project or null.
  CProject* GetProject() const override { return m_project.Get(); }
  Wex::CFrameWindow* GetFrameWindow() override { return this; }
  // Closes the open project (false: a window refused); opening replaces the open one.
  bool CloseProject();
  // Every way of opening a project ends here: true when the project is open (also when it was already).
  bool OpenProjectByPath(const Qel::CUnicodeString& chosen);
  void CreateNewProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name);
  // Drops the held task and the workspace; each step runs even when one before it failed.
  void ReleaseProject();
  // Validator station: the role to work in on a server project; false stops the opening.
  bool ChooseServerRole(const Qel::CUnicodeString& path);
  // The first work area after a project opened on the stations that work with batches.
  void RestoreWorkState();
  // The batch the user last worked on in this project, or null.
  Qel::CPtr<FormsController::IBatch> LoadLastBatch(FormsController::IProject* workspace);
  // Project password of the administrator and set-up stations: asked once per opening, before the first
  // command that needs it.
  bool AskProjectPassword(bool* cancelled = nullptr);
  // Returns when the password was given (or none is needed); otherwise ends the command silently.
  void EnsureProjectPasswordEntered();
  bool IsProjectPasswordPending() const { return m_projectPasswordPending; }
  // The arguments of a second instance on the batch the work area shows.
  QStringList BuildNewInstanceArguments();
  static constexpr const char* SARGOpenSection = "Shell\\Frames\\MainToolBar";
  // The batch a copy of the project takes along: the batch explorer's, or the first selected in the batch list.
  Qel::CPtr<FormsController::IBatch> FindBatchOfWorkArea();
  void UpdateTitle();

  // Gives a command a new id and text wherever the menus and the task tool bar show it.
  void ReplaceCommand(Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text);
  // A scan asked for by an automation client. With a modal window open, that window only comes to the front
  // (true); otherwise the scanner must be one the scan manager knows, and the work area scans with it.
  bool ScanWithScanner(const Qel::CUnicodeString& scannerName);
  // The scanner of the automation request being served; empty outside one.
  const Qel::CUnicodeString& GetPendingScannerName() const override { return m_pendingScannerName; }

  // Draws the user's eye when a task arrives: the window flashes eight times, one flash per tick.
  void FlashOnTaskArrival() override;
  int GetRemainingFlashes() const { return m_flashCount; }
  static constexpr Wex::UINT_PTR ID_FLASH_TIMER = 4321;
  // The verifier station renews its server ticket on this timer, so that a user who works without asking the
  // server for a while does not lose the tasks the ticket holds.
  static constexpr Wex::UINT_PTR ID_TICKET_TIMER = 4322;
  static constexpr Wex::UINT TicketRenewalPeriod = 600000;

  // IObjectSelector
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override;
  void OnSelectionChanged() override;
  void LockSelectionNotify(bool lock) override;
  int GetSelectionRefreshCount() const { return m_selectionRefreshes; }

  // 0 standard, 1 group verification, 2 field verification: the menus, tool bars, status panes and keys follow.
  void SetVerificationMode(int mode) override;
  int GetVerificationMode() const { return m_verificationMode; }

  CMainFrameReBar& GetToolReBar() { return m_toolReBar; }
  CMainFrameMenuReBar& GetMenuReBar() { return m_menuReBar; }
  CMainFrameStatusBar& GetStatusBarPane() { return m_statusBar; }
  bool HasBars() const { return !m_noBars; }
  // The station's own bars; a rebar without a window when the station has none.
  Wex::CReBar& GetScanReadReBar() { return m_scanReadReBar; }
  CScanAndReadToolBar& GetScanReadToolBar() { return m_scanReadToolBar; }
  Wex::CReBar& GetTasksReBar() { return m_tasksReBar; }
  Wex::CToolBar& GetTasksToolBar() { return m_tasksToolBar; }
  Wex::CReBar& GetSetupReBar() { return m_setupReBar; }
  Wex::CToolBar& GetSetupToolBar() { return m_setupToolBar; }
  CVerificationHeading& GetVerificationHeading() { return m_verificationHeading; }

protected:
  void OnShowBatchListCommand(Wex::UINT id) { OnShowBatchList(id); }
  void OnSetProjectPassword();
  void OnRemoveProjectPassword();
  void OnShowDefinitionList();
  void OnShowBatchTypes();
  void OnOpenBatchInNewInstance();
  void OnOpenServerProject();
  void OnUpdateOpenServerProject(Wex::CCmdUI* ui);
  void OnAbout();
  void OnFeedback();
  void OnWebSite();
  void OnHelpTopic(Wex::UINT id);
  void OnUpdateAlwaysEnabled(Wex::CCmdUI* ui) { ui->Enable(true); }
  void OnUploadProjectToServer();
  void OnShowProjectProperties();
  void OnShowApplicationOptions();
  void OnShowImportProfiles();
  void OnSaveProjectCopyWithBatch();
  void OnInstallUpdates();
  void OnUpdateProjectService(Wex::CCmdUI* ui);
  void OnUpdateApplicationService(Wex::CCmdUI* ui);
  void PostNcDestroy() override;
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnStartup(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnToggleFullScreen() { ToggleFullScreen(); }
  void OnUpdateFullScreenCmd(Wex::CCmdUI* ui) { OnUpdateFullScreen(ui); }
  void OnOpenProjectFile();
  void OnNewProject();
  void OnCloseProject();
  void OnUpdateOpenProject(Wex::CCmdUI* ui);
  void OnUpdateCloseProject(Wex::CCmdUI* ui);
  void OnToggleStatusBar();
  void OnUpdateToggleStatusBar(Wex::CCmdUI* ui);
  void OnToggleToolBar(Wex::UINT id);
  void OnUpdateToggleToolBar(Wex::CCmdUI* ui);
  void OnToggleInfoBar();
  void OnUpdateToggleInfoBar(Wex::CCmdUI* ui);
  void OnUpdateInfoPane(Wex::CCmdUI* ui);
  void OnUpdateConnectionPane(Wex::CCmdUI* ui);
  void OnMenuOpen(QMenu* menu);
  void OnUpdateBatchList(Wex::CCmdUI* ui);
  void OnUpdateOpenBatchInNewInstance(Wex::CCmdUI* ui);
  void OnUpdateProjectPassword(Wex::CCmdUI* ui);
  void OnUpdateProjectLists(Wex::CCmdUI* ui);
  void OnUpdateHeldTaskCommand(Wex::CCmdUI* ui);
  void OnUpdateQueues(Wex::CCmdUI* ui);
  void OnUpdateAutoTaskReceive(Wex::CCmdUI* ui);
  void OnToggleAutoTaskReceive();
  void OnShowServerWorkArea();
  void OnCancelTask() { m_tasks.CancelTask(); }
  void OnSendTaskToExceptions() { m_tasks.SendTaskToExceptions(); }
  void OnAddTaskToExceptionTask() { m_tasks.AddTaskToExceptionTask(); }
  void OnEditExceptionTasks() { m_tasks.EditExceptionTasks(); }
  void OnUpdateExceptionTasks(Wex::CCmdUI* ui);

private:
  void EnableHandled(Wex::CCmdUI* ui, bool allowed);
  // A greyed command says why: not on this station, not part of the program yet (partThere false), the project
  // fixed at start, or no project open.
  void ExplainDisabled(Wex::CCmdUI* ui, bool partThere = true);
  bool WorkAreaListsBatchesOrQueues() const;
  static bool IsTestBatch(FormsController::IBatch* batch);
  // The batch the work area shows and whether it is a test batch, kept per project for the next opening.
  void SaveWorkState();
  void SaveLastBatch(FormsController::IProject* workspace, FormsController::IBatch* batch);
  void CreateTasksToolBar(int station);
  // The band of a station rebar that a visibility command shows and the setting that keeps its state; null
  // for the commands of the tool rebar.
  Wex::CReBar* GetStationReBarOfCommand(Wex::UINT id, bool** setting);

  std::unique_ptr<Qel::CMessageHandlerSwitcher> m_messageHandlerSwitcher;
  Qel::CPtr<CProject> m_project;
  CMainFrameMenuReBar m_menuReBar;
  CMainFrameReBar m_toolReBar;
  Wex::CReBar m_scanReadReBar;
  CScanAndReadToolBar m_scanReadToolBar;
  Wex::CReBar m_tasksReBar;
  Wex::CToolBar m_tasksToolBar;
  Wex::CReBar m_setupReBar;
  Wex::CToolBar m_setupToolBar;
  CVerificationHeading m_verificationHeading;
  CMainFrameStatusBar m_statusBar;
  int m_selectionChangeDepth = 0;
  bool m_selectionChangePending = false;
  int m_selectionRefreshes = 0;
  bool m_noBars = false;
  int m_flashCount = 0;
  Qel::CUnicodeString m_pendingScannerName;
  bool m_projectPasswordPending = false;
  int m_verificationMode = 0;
  CMainFrameTasks m_tasks{*this, false};
  std::unique_ptr<CVerificationSession> m_verificationSession;
  // The session's task was lost (DropUnstoredEdits): its end saves nothing more.
  bool m_verificationDropped = false;
  bool m_verificationEndPending = false;
  // The plain work area stands in for the queues explorer (none is part of the program yet).
  bool m_showsQueues = false;
};

// Replaces every item of the old command in the menu and its submenus by an item of the new id and text, at the
// same place; frame (may be null) routes the new items' commands.
void ReplaceMenuCommand(QMenu* menu, Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text,
                        Wex::CFrameWindow* frame);

// Brings the first status bar docked in the frame up to date at once; nothing when it has none.
void RefreshFrameStatusBar(CFrameWindowEx* frame);

// The maker's web site for an interface language (its number); a deployment setting.
Qel::CUnicodeString GetMakerWebAddress(int languageIndex);

// The application's main frame.
CMainFrame& GetMainFrame();
