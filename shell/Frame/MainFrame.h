#pragma once
// The program's main window: the station's bars, one work area, the open project.

#include "Frame/FrameWindowEx.h"
#include "Frame/MainFrameBars.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "Shared/ObjectSelector.h"
#include "Verification/VerificationHeading.h"

#include <memory>

class IMainFrameWorkAreaCtrl;

class CMainFrame : public CFrameWindowEx, public IObjectSelector, public IProjectOwner {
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
  void ShowEmptyWorkArea();
  void ShowBatchListWorkArea(bool testBatches) override;

  // The open project or null.
  CProject* GetProject() const { return m_project.Get(); }
  // Closes the open project (false: a window refused); opening replaces the open one.
  bool CloseProject();
  void OpenProjectByPath(const Qel::CUnicodeString& path);
  void CreateNewProject(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name);
  void UpdateTitle();

  // Gives a command a new id and text wherever the menus and the task tool bar show it.
  void ReplaceCommand(Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text);
  // A scan asked for by an automation client. With a modal window open, that window only comes to the front
  // (true); otherwise the scanner must be one the scan manager knows, and the work area scans with it.
  bool ScanWithScanner(const Qel::CUnicodeString& scannerName);
  // The scanner of the automation request being served; empty outside one.
  const Qel::CUnicodeString& GetPendingScannerName() const { return m_pendingScannerName; }

  // Draws the user's eye when a task arrives: the window flashes eight times, one flash per tick.
  void FlashOnTaskArrival();
  int GetRemainingFlashes() const { return m_flashCount; }
  static constexpr Wex::UINT_PTR ID_FLASH_TIMER = 4321;

  // IObjectSelector
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override;
  void OnSelectionChanged() override;
  void LockSelectionNotify(bool lock) override;
  int GetSelectionRefreshCount() const { return m_selectionRefreshes; }

  CMainFrameReBar& GetToolReBar() { return m_toolReBar; }
  CMainFrameMenuReBar& GetMenuReBar() { return m_menuReBar; }
  CMainFrameStatusBar& GetStatusBarPane() { return m_statusBar; }
  bool HasBars() const { return !m_noBars; }
  // The station's own bars; a rebar without a window when the station has none.
  Wex::CReBar& GetScanReadReBar() { return m_scanReadReBar; }
  Wex::CReBar& GetTasksReBar() { return m_tasksReBar; }
  Wex::CToolBar& GetTasksToolBar() { return m_tasksToolBar; }
  Wex::CReBar& GetSetupReBar() { return m_setupReBar; }
  Wex::CToolBar& GetSetupToolBar() { return m_setupToolBar; }
  CVerificationHeading& GetVerificationHeading() { return m_verificationHeading; }

protected:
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

private:
  void EnableHandled(Wex::CCmdUI* ui, bool allowed);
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
  bool m_autoTaskReceive = false;
  int m_autoReceiveQueueStage = -1;
  int m_flashCount = 0;
  Qel::CUnicodeString m_pendingScannerName;
};

// Replaces every item of the old command in the menu and its submenus by an item of the new id and text, at the
// same place; frame (may be null) routes the new items' commands.
void ReplaceMenuCommand(QMenu* menu, Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text,
                        Wex::CFrameWindow* frame);

// Brings the first status bar docked in the frame up to date at once; nothing when it has none.
void RefreshFrameStatusBar(CFrameWindowEx* frame);

// The application's main frame.
CMainFrame& GetMainFrame();
CProject* GetCurrentProject();
