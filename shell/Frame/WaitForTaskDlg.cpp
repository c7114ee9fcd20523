#include "Frame/WaitForTaskDlg.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "server/ServerLink.h"

#include <QLabel>
#include <QScopeGuard>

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
  // Also asks again for a tick that came while an asking was under way.
  SetTimer(ID_TOLD_TIMER, ToldPeriod);
  m_sinceAsked.start();
  m_sinceListsPolled.start();
  return Wex::CDialog::OnInitDialog();
}

Wex::LRESULT CWaitForTaskDlg::OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled) {
  if (id == ID_TOLD_TIMER) {
    if (m_told && m_told()) m_toldPending = true;
    // A call to the server runs the timers while it waits: nothing asks the server again under an asking, nor after a
    // task came.
    if (m_asking || m_task) return 0;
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
  // The task that came is the wait's answer: a tick after it (already queued, or run while the dialog closes) must
  // not ask again and drop it for the empty answer that follows.
  if (m_task) return;
  // A call to the server runs the UI thread's timers while it waits, so a tick can come under the asking itself: a
  // second receive there could take the task while the first then answered nothing over it. The tick is kept and
  // asked after, once the asking under way has ended.
  if (m_asking) {
    m_toldPending = true;
    return;
  }
  m_asking = true;
  const auto asked = qScopeGuard([this] { m_asking = false; });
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
