#include "Frame/WaitForTaskDlg.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "server/ServerLink.h"

#include <QLabel>

#include <utility>

WEX_MESSAGE_MAP(CWaitForTaskDlg, Wex::CDialog, {Wex::MapMessage(Wex::WM_TIMER, &CWaitForTaskDlg::OnTimer)})

CWaitForTaskDlg::CWaitForTaskDlg(const Qel::CUnicodeString& queueName, TReceiveTask receive,
                                 std::function<void()> onEmpty)
    : Wex::CDialog("IDD_SH_WAIT_TASK"),
      m_queueName(queueName),
      m_receive(std::move(receive)),
      m_onEmpty(std::move(onEmpty)) {
  QEL_ASSERT(m_receive);
}

bool CWaitForTaskDlg::OnInitDialog() {
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
    label->setPixmap(Res::GetResourceLibrary().LoadIcon("IDI_SH_TASK_WAITING_MODE").pixmap(48, 48));
  SetDlgItemText(IDC_TEXT, Qel::CMessage("MSG_SH_QUEUE_IS_EMPTY", m_queueName));
  SetTimer(ID_POLL_TIMER, PollPeriod);
  return Wex::CDialog::OnInitDialog();
}

Wex::LRESULT CWaitForTaskDlg::OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled) {
  if (id != ID_POLL_TIMER) {
    handled = false;
    return 0;
  }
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
    return 0;
  } catch (const Qel::CException& e) {
    // One report, and the wait ends without a task: asking again every thirty seconds would repeat it.
    m_task = nullptr;
    KillTimer(ID_POLL_TIMER);
    e.Warning();
    CloseDialog(Qel::IDOK);
    return 0;
  }
  if (m_task) {
    KillTimer(ID_POLL_TIMER);
    CloseDialog(Qel::IDOK);
    return 0;
  }
  if (std::exchange(m_offline, false)) SetDlgItemText(IDC_TEXT, Qel::CMessage("MSG_SH_QUEUE_IS_EMPTY", m_queueName));
  if (m_onEmpty) m_onEmpty();
  return 0;
}
