/*
 * Keeps a progress window alive while the UI thread does the work. The worker calls
 * ContinueProcessing between steps, which pumps the queue and reports a cancel, and calls Finish
 * at the end.
 */
#include "Dialogs/Common/ForegroundProcessDialog.h"

WEX_MESSAGE_MAP(CForegroundProcessDialog, CProcessDialog,
                {Wex::MapMessage(Wex::WM_CLOSE, &CForegroundProcessDialog::OnClose)})

CForegroundProcessDialog::CForegroundProcessDialog(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& text,
                                                   Wex::HWND parent)
    : CProcessDialog(caption, text, parent) {
  Create();
}

CForegroundProcessDialog::~CForegroundProcessDialog() {
  // The modal state was made with this window's handle, so it goes before the window does.
  m_modalState.reset();
  if (IsWindow()) DestroyWindow();
}

bool CForegroundProcessDialog::OnInitDialog() {
  m_modalState = std::make_unique<Wex::CModalState>(GetSafeHwnd(), GetOwnerWindow());
  m_modalActive = true;
  return CProcessDialog::OnInitDialog();
}

// Just sets a flag; the worker learns of it from its next ContinueProcessing.
void CForegroundProcessDialog::OnCancel() { m_cancelled = true; }

Wex::LRESULT CForegroundProcessDialog::OnClose(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // The close box means Cancel, and only while Cancel may be pressed.
  Wex::HWND cancel = GetDlgItem(Qel::IDCANCEL);
  if (cancel && cancel->isEnabled()) OnCancel();
  return 0;
}

bool CForegroundProcessDialog::ContinueProcessing() {
  if (!Wex::CMessageLoop::PumpMessages(nullptr, 0, 0)) return false;
  return !m_cancelled;
}

void CForegroundProcessDialog::Finish(bool allDone) {
  if (!IsWindow()) Qel::GenerateInternalError();
  m_modalActive = false;
  if (!allDone) AddMessage(Qel::CMessage("MSG_SH_NOT_ALL_REQUIRED_PAGES_PROCESSED"), PMS_Information);
  if (ShouldStayOpen()) {
    ShowFinished();
    // A cancel during the run would otherwise end this loop at once, before the messages could be
    // read.
    m_cancelled = false;
    while (ContinueProcessing() && IsWindow()) Wex::CMessageLoop::WaitMessage();
  }
  if (m_modalState) m_modalState->End();
  if (IsWindow()) EndDialog(Qel::IDOK);
}
