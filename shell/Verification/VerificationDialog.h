#pragma once
// The window in which verification runs when an explorer starts it: a menu bar and an action tool bar per mode,
// a heading that names what is verified, the verification frame as work area and a status bar of three panes.
// It owns the session, follows the kind of its current group, and closes itself when nothing is left.

#include "FrameBase/FrameWindowEx.h"
#include "Shared/ObjectSelector.h"
#include "Verification/VerificationHeading.h"
#include "Verification/VerificationSession.h"
#include "WexApp.h"
#include "WexMenu.h"
#include "WexStatusBar.h"
#include "WexToolBar.h"

#include <memory>
#include <vector>

class CVerificationFrame;

class CVerificationDialog : public CFrameWindowEx, public IObjectSelector, public IVerificationSessionCallback {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_HELP = 40014,
    ID_TOGGLE_ACTION_BAR = 40354,
    ID_TOGGLE_STATUS_BAR = 40020,
    ID_TOGGLE_HEADING = 41000,
    ID_ABOUT = 40002,
    ID_CLOSE = 8,
  };
  // What Run ended with, for the opener and for tests.
  enum TRunResult { RR_NothingToVerify, RR_Closed, RR_Completed, RR_Failed };

  explicit CVerificationDialog(FormsController::IEngineVerificationSession* session);
  ~CVerificationDialog() override;

  // The whole run over the parent (the explorer's top-level window); returns when the window has closed.
  TRunResult Run(Wex::HWND parent);
  bool Create(Wex::HWND parent);

  CVerificationSession* GetSession() const { return m_session.get(); }
  CVerificationFrame* GetFrame() const { return m_frame; }
  CVerificationHeading& GetHeading() { return m_heading; }
  // 1 group verification, 0 field verification, 2 none.
  int GetMode() const { return m_mode; }
  Wex::CMenuBar& GetMenuBar(int mode) { return mode == 1 ? m_groupMenu : m_fieldMenu; }
  Wex::CToolBar& GetToolBar(int mode) { return mode == 1 ? m_groupTools : m_fieldTools; }
  Wex::CStatusBar& GetStatusBarWindow() { return m_statusBar; }
  Qel::CUnicodeString GetHelpTopic() const;

  // ---- IVerificationSessionCallback
  void OnCurrentGroupChanged(bool kindChanged) override;
  bool CanLeaveCurrentGroup() override;
  // ---- IObjectSelector
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override;
  void OnSelectionChanged() override {}
  void LockSelectionNotify(bool) override {}

  Qel::CRect* GetFullScreenRestoreRect() override;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool CanClose() override;
  // The status panes follow the frame's answers.
  void OnIdleUpdate() override;

protected:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnHelp();
  void OnUpdateHelp(Wex::CCmdUI* ui);
  void OnToggleActionBar();
  void OnUpdateToggleActionBar(Wex::CCmdUI* ui);
  void OnToggleStatusBar();
  void OnUpdateToggleStatusBar(Wex::CCmdUI* ui);
  void OnToggleHeading();
  void OnUpdateToggleHeading(Wex::CCmdUI* ui);
  void OnAbout();
  void OnCloseCommand();

private:
  void ApplyMode(int mode);
  void ShowBars();
  void ResizePanes();

  std::unique_ptr<CVerificationSession> m_session;
  CVerificationHeading m_heading;
  Wex::CMenuBar m_groupMenu;
  Wex::CMenuBar m_fieldMenu;
  Wex::CToolBar m_groupTools;
  Wex::CToolBar m_fieldTools;
  Wex::CStatusBar m_statusBar;
  CVerificationFrame* m_frame = nullptr;
  Wex::CMessageLoop m_loop;
  int m_mode = 2;
};

// Shows the messages of a run that found nothing to verify in the program's log window, modal over the parent:
// the problems as errors, the notes as plain lines.
void ShowVerificationLog(const std::vector<Qel::CUnicodeString>& problems,
                         const std::vector<Qel::CUnicodeString>& notes, Wex::HWND parent);

// Runs the verification window over the session, then saves what the window left unsaved: letting the session go
// would save it as well, but could tell no one of a failure, which is shown here.
void VerifyAndSave(FormsController::IEngineVerificationSession* session, Wex::HWND parent);
