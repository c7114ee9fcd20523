/*
 * Makes a verification frame over a borrowed session in two steps: CreateFrameObject builds and
 * holds the object, then CreateFrameWindow creates its window and hands the object over to the
 * caller.
 */
#include "Verification/VerificationWorkAreaCtrl.h"

#include "QelError.h"
#include "Verification/VerificationFrame.h"

CVerificationWorkAreaCtrl::CVerificationWorkAreaCtrl(CVerificationSession* session) : m_session(session) {}
CVerificationWorkAreaCtrl::~CVerificationWorkAreaCtrl() = default;

bool CVerificationWorkAreaCtrl::IsShownIn(Wex::CWindow* current) {
  // A frame still held here has no window yet, so nothing current can match; nor does a frame over
  // another session.
  return m_frame == nullptr && dynamic_cast<CVerificationFrame*>(current) != nullptr &&
         static_cast<CVerificationFrame*>(current)->GetSession() == m_session;
}

bool CVerificationWorkAreaCtrl::CreateFrameObject() {
  if (!m_session) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  m_frame = std::make_unique<CVerificationFrame>(m_session);
  return true;
}

Wex::CFrameWindow* CVerificationWorkAreaCtrl::CreateFrameWindow(Wex::CWindow* parent) {
  if (!m_frame || !m_frame->Create(parent->GetSafeHwnd())) {
    // A window that never came to be does not delete its object.
    m_frame.reset();
    return nullptr;
  }
  return m_frame.release();
}
