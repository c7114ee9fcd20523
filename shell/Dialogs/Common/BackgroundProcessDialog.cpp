#include "Dialogs/Common/BackgroundProcessDialog.h"

#include "EngineTaskPages.h"

#include <utility>

using FormsController::BTS_Cancelled;
using FormsController::BTS_Done;
using FormsController::BTS_EndedNotAll;

namespace {

Wex::UINT& PollInterval() {
  static Wex::UINT interval = CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL;
  return interval;
}

bool IsOver(int state) { return state == BTS_Done || state == BTS_EndedNotAll || state == BTS_Cancelled; }

}  // namespace

WEX_MESSAGE_MAP(CBackgroundProcessDialog, CProcessDialog,
                {Wex::MapMessage(Wex::WM_TIMER, &CBackgroundProcessDialog::OnTimer),
                 Wex::MapMessage(Wex::WM_DESTROY, &CBackgroundProcessDialog::OnDestroyBackground)})

CBackgroundProcessDialog::CBackgroundProcessDialog(const Qel::CPtr<FormsController::IBackgroundTask>& task,
                                                   const Qel::CUnicodeString& textTemplate,
                                                   const Qel::CUnicodeString& caption, const Qel::CUnicodeString& text,
                                                   Wex::HWND parent)
    : CProcessDialog(caption, text, parent), m_task(task), m_textTemplate(textTemplate) {
  Create();
  if (!m_task) Qel::GenerateInternalError();
  Poll();
}

CBackgroundProcessDialog::~CBackgroundProcessDialog() {
  if (IsWindow()) DestroyWindow();
}

Wex::UINT CBackgroundProcessDialog::GetPollInterval() { return PollInterval(); }

void CBackgroundProcessDialog::SetPollInterval(Wex::UINT milliseconds) { PollInterval() = milliseconds; }

bool CBackgroundProcessDialog::OnInitDialog() {
  ShowWindow(Wex::SW_SHOWNORMAL);
  return CProcessDialog::OnInitDialog();
}

bool CBackgroundProcessDialog::WasCancelled() { return m_task && m_task->GetState() == BTS_Cancelled; }

bool CBackgroundProcessDialog::IsTaskRunning() const { return !IsOver(m_task->GetState()); }

void CBackgroundProcessDialog::Poll() {
  // A timer handler lets nothing escape: a failing poll is reported and the dialog stays usable.
  try {
    DoPoll();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    if (IsWindow() && !IsOver(m_task->GetState())) SetTimer(POLL_TIMER_ID, PollInterval());
  }
}

int CBackgroundProcessDialog::StoredPages() const {
  const auto* counting = dynamic_cast<const FormsController::IStoredPageCount*>(m_task.Get());
  return counting ? counting->GetStoredPageCount() : -1;
}

void CBackgroundProcessDialog::DoPoll() {
  if (!IsWindow()) return;
  if (!m_task->IsValid()) {
    EndDialog(Qel::IDCANCEL);
    return;
  }
  KillTimer(POLL_TIMER_ID);
  // The state is read before the messages: every message of a task that is over is then already there.
  const int state = m_task->GetState();
  SetProgress(m_task->GetProgress());
  Qel::CUnicodeString text = m_textTemplate;
  text.SubstParam(Qel::CUnicodeString::FromInt(m_task->GetDoneCount()));
  text.SubstParam(Qel::CUnicodeString::FromInt(m_task->GetLeftCount()));
  // A task that stores pages counts them too: a long PDF file is one file for minutes, page after page.
  if (const int pages = StoredPages(); pages >= 0) text.SubstParam(Qel::CUnicodeString::FromInt(pages));
  SetText(text);

  Qel::CArray<Qel::CPtr<FormsController::IBackgroundTaskMessage>> messages;
  m_task->GetMessages(messages, 0, -1);
  for (int i = m_nextMessage; i < messages.GetSize(); ++i) {
    const int type = messages[i]->GetType();
    if (type < BTM_Error || type > BTM_Report) Qel::GenerateInternalError();
    m_nextMessage = i + 1;
    AddMessage(messages[i]->GetText(), type == BTM_Report ? PMS_Report : type);
  }

  if (!IsOver(state)) {
    SetTimer(POLL_TIMER_ID, PollInterval());
    return;
  }
  // Said when it is so: some of the work failed, or a cancel came after some of it and before the rest. A task
  // cancelled before anything was done, or after everything, has its own message of what it did.
  const bool someDone = m_task->GetDoneCount() > 0 || StoredPages() > 0;
  if (state == BTS_EndedNotAll || (state == BTS_Cancelled && someDone && m_task->GetLeftCount() > 0))
    AddMessage(Qel::CMessage("MSG_SH_NOT_ALL_REQUIRED_PAGES_PROCESSED"), PMS_Information);
  if (ShouldStayOpen()) {
    ShowWindow(Wex::SW_SHOWNORMAL);
    ShowFinished();
  } else {
    EndDialog(Qel::IDOK);
  }
}

void CBackgroundProcessDialog::OnOK() {
  if (IsTaskRunning()) {
    m_task->Detach(true);
    m_task->SetDetachedOptions(2, 0);
    if (const auto letGo = std::exchange(m_letGo, {})) letGo();
  }
  EndDialog(Qel::IDOK);
}

void CBackgroundProcessDialog::OnCancel() {
  if (!IsTaskRunning()) {
    EndDialog(Qel::IDCANCEL);
    return;
  }
  try {
    m_task->Cancel();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

Wex::LRESULT CBackgroundProcessDialog::OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled) {
  if (id != POLL_TIMER_ID) {
    handled = false;
    return 0;
  }
  Poll();
  return 0;
}

Wex::LRESULT CBackgroundProcessDialog::OnDestroyBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  KillTimer(POLL_TIMER_ID);
  handled = false;
  return 0;
}
