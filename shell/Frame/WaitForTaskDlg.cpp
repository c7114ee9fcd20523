#include "Frame/WaitForTaskDlg.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "server/ServerLink.h"

#include <QLabel>

#include <algorithm>
#include <utility>

WEX_MESSAGE_MAP(CWaitForTaskDlg, Wex::CDialog, {Wex::MapMessage(Wex::WM_TIMER, &CWaitForTaskDlg::OnTimer)})

namespace {
int waitForTaskPollPeriod = int(CWaitForTaskDlg::PollPeriod);
}  // namespace

void CWaitForTaskDlg::SetPollPeriodMs(int milliseconds) { waitForTaskPollPeriod = std::max(milliseconds, 1); }

CWaitForTaskDlg::CWaitForTaskDlg(const Qel::CUnicodeString& queueName, TReceiveTask receive,
                                 std::function<void()> onEmpty, std::function<bool()> told,
                                 std::function<void()> pollLists)
    : Wex::CDialog("IDD_SH_WAIT_TASK"),
      m_queueName(queueName),
      m_receive(std::move(receive)),
      m_onEmpty(std::move(onEmpty)),
      m_told(std::move(told)),
      m_pollLists(std::move(pollLists)) {
  QEL_ASSERT(m_receive);
}

bool CWaitForTaskDlg::OnInitDialog() {
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
    label->setPixmap(Res::GetResourceLibrary().LoadIcon("IDI_SH_TASK_WAITING_MODE").pixmap(48, 48));
  SetDlgItemText(IDC_TEXT, Qel::CMessage("MSG_SH_QUEUE_IS_EMPTY", m_queueName));
  SetTimer(ID_POLL_TIMER, Wex::UINT(waitForTaskPollPeriod));
  if (m_told || m_pollLists) SetTimer(ID_TOLD_TIMER, ToldPeriod);
  m_sinceAsked.start();
  m_sinceListsPolled.start();
  return Wex::CDialog::OnInitDialog();
}

Wex::LRESULT CWaitForTaskDlg::OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled) {
  if (id == ID_TOLD_TIMER) {
    if (m_told && m_told()) m_toldPending = true;
    if (m_toldPending && m_sinceAsked.elapsed() >= LeastAskingMs) Ask();
    if (m_pollLists && IsWindow() && m_sinceListsPolled.elapsed() >= ListsPeriodMs) {
      m_sinceListsPolled.start();
      m_pollLists();
    }
    return 0;
  }
  if (id != ID_POLL_TIMER) {
    handled = false;
    return 0;
  }
  Ask();
  return 0;
}

void CWaitForTaskDlg::Ask() {
  m_toldPending = false;
  m_sinceAsked.start();
  try {
    m_task = m_receive();
  } catch (const FormsController::Server::CServerOutageError& e) {
    // The server is away: the station works offline until it answers again, and the wait goes on, so that the next
    // task comes without a click once it is back. Nobody may be at the station to close a message: the dialog says
    // it instead, once for the outage.
    m_task = nullptr;
    e.ClaimNotice();
    SetDlgItemText(IDC_TEXT, e.GetMessageText());
    m_offline = true;
    return;
  } catch (const Qel::CException& e) {
    // One report, and the wait ends without a task: asking again every thirty seconds would repeat it.
    m_task = nullptr;
    KillTimer(ID_POLL_TIMER);
    KillTimer(ID_TOLD_TIMER);
    e.Warning();
    CloseDialog(Qel::IDOK);
    return;
  }
  if (m_task) {
    KillTimer(ID_POLL_TIMER);
    KillTimer(ID_TOLD_TIMER);
    CloseDialog(Qel::IDOK);
    return;
  }
  if (std::exchange(m_offline, false)) SetDlgItemText(IDC_TEXT, Qel::CMessage("MSG_SH_QUEUE_IS_EMPTY", m_queueName));
  if (m_onEmpty) m_onEmpty();
}
