#pragma once
// Shown on server stations while automatic task receiving finds the queue empty: asks the server again every
// thirty seconds and closes as soon as a task came. A server out of reach does not end the wait: the dialog says so
// and goes on asking, so that the first task after the outage comes without a click.

#include "EngineServer.h"
#include "WexDialog.h"

#include <functional>

class CWaitForTaskDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT IDC_ICON = 2283;
  static constexpr Wex::UINT IDC_TEXT = 2279;
  static constexpr Wex::UINT_PTR ID_POLL_TIMER = 1189;
  static constexpr Wex::UINT PollPeriod = 30000;

  using TReceiveTask = std::function<Qel::CPtr<FormsController::IEnterpriseTask>()>;
  // receive asks the server for the next task (null: none yet); onEmpty runs after each tick that found none
  // (the queues explorer refreshes its list).
  CWaitForTaskDlg(const Qel::CUnicodeString& queueName, TReceiveTask receive, std::function<void()> onEmpty);
  bool OnInitDialog() override;

  // The task that arrived; null when the wait ended by an error or was cancelled.
  Qel::CPtr<FormsController::IEnterpriseTask> m_task;

protected:
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled);

private:
  Qel::CUnicodeString m_queueName;
  TReceiveTask m_receive;
  std::function<void()> m_onEmpty;
  // The last poll found the server away; its text shows instead of the empty queue's.
  bool m_offline = false;
};
