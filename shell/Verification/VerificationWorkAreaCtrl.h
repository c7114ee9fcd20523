#pragma once
// The work area control of a received verification task.

#include "FrameBase/WorkAreaCtrl.h"

#include <memory>

class CVerificationFrame;
class CVerificationSession;

// The panes of a received verification task, over the main frame's session.
class CVerificationWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  explicit CVerificationWorkAreaCtrl(CVerificationSession* session);
  ~CVerificationWorkAreaCtrl();
  bool IsShownIn(Wex::CWindow* current) override;
  bool CreateFrameObject() override;
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override;

private:
  CVerificationSession* m_session;
  std::unique_ptr<CVerificationFrame> m_frame;
};
