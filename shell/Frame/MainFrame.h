#pragma once
// The program's main window: the station's bars, one work area, the open project.

#include "Frame/FrameWindowEx.h"
#include "Frame/MainFrameBars.h"
#include "Project/ProjectView.h"
#include "QelMessage.h"
#include "Shared/ObjectSelector.h"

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

  // Gives a command a new id and text wherever the menus show it.
  void ReplaceCommand(Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text);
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
  void OnUpdateInfoPane(Wex::CCmdUI* ui);
  void OnUpdateConnectionPane(Wex::CCmdUI* ui);
  void OnMenuOpen(QMenu* menu);

private:
  std::unique_ptr<Qel::CMessageHandlerSwitcher> m_messageHandlerSwitcher;
  Qel::CPtr<CProject> m_project;
  CMainFrameMenuReBar m_menuReBar;
  CMainFrameReBar m_toolReBar;
  CMainFrameStatusBar m_statusBar;
  int m_selectionChangeDepth = 0;
  bool m_selectionChangePending = false;
  int m_selectionRefreshes = 0;
  bool m_noBars = false;
  bool m_autoTaskReceive = false;
  int m_autoReceiveQueueStage = -1;
  int m_flashCount = 0;
};

// Replaces every item of the old command in the menu and its submenus by an item of the new id and text, at the
// same place; frame (may be null) routes the new items' commands.
void ReplaceMenuCommand(QMenu* menu, Wex::UINT oldId, Wex::UINT newId, const Qel::CUnicodeString& text,
                        Wex::CFrameWindow* frame);

// The application's main frame.
CMainFrame& GetMainFrame();
CProject* GetCurrentProject();
