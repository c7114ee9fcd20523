#pragma once
// Shown on server stations while automatic task receiving finds the queue empty: asks the server again as soon as the
// server tells of a task that came to wait (the station's ticket keeper listens for it), and every thirty seconds
// whatever it tells, and closes as soon as a task came. A server out of reach does not end the wait: the dialog says
// so and goes on asking, so that the first task after the outage comes without a click.

#include "EngineServer.h"
#include "WexDialog.h"

#include <QElapsedTimer>
#include <functional>

class CWaitForTaskDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT IDC_ICON = 2283;
  static constexpr Wex::UINT IDC_TEXT = 2279;
  static constexpr Wex::UINT_PTR ID_POLL_TIMER = 1189;
  static constexpr Wex::UINT_PTR ID_TOLD_TIMER = 1190;
  static constexpr Wex::UINT PollPeriod = 30000;
  // How often it looks whether the server told of a waiting task, and how seldom at most it asks for one because of
  // that: a server whose queues change all the time (workers sending tasks on) is not asked at every note.
  static constexpr Wex::UINT ToldPeriod = 100;
  static constexpr int LeastAskingMs = 500;

  using TReceiveTask = std::function<Qel::CPtr<FormsController::IEnterpriseTask>()>;
  // How often the lists in front of which it waits are asked whether the server's queues changed: the dialog waits
  // for the user, and the lists leave the asking to it meanwhile.
  static constexpr int ListsPeriodMs = 3000;

  // receive asks the server for the next task (null: none yet); onEmpty runs after each tick that found none
  // (the queues explorer refreshes its list); told answers whether the server told of a waiting task since it was
  // last asked (null: the thirty-second asking alone); pollLists asks the lists behind it to follow the server.
  CWaitForTaskDlg(const Qel::CUnicodeString& queueName, TReceiveTask receive, std::function<void()> onEmpty,
                  std::function<bool()> told = {}, std::function<void()> pollLists = {});
  bool OnInitDialog() override;
  // The asking whatever the server tells (PollPeriod; for dialogs shown after), which a test that sees what the
  // server's note alone does puts out of its way.
  static void SetPollPeriodMs(int milliseconds);

  // The task that arrived; null when the wait ended by an error or was cancelled.
  Qel::CPtr<FormsController::IEnterpriseTask> m_task;

protected:
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM id, Wex::LPARAM, bool& handled);

private:
  // Asks the server for the next task once.
  void Ask();

  Qel::CUnicodeString m_queueName;
  TReceiveTask m_receive;
  std::function<void()> m_onEmpty;
  std::function<bool()> m_told;
  std::function<void()> m_pollLists;
  QElapsedTimer m_sinceListsPolled;
  // A note came that was not asked after yet; when the server was last asked.
  bool m_toldPending = false;
  QElapsedTimer m_sinceAsked;
  // The last poll found the server away; its text shows instead of the empty queue's.
  bool m_offline = false;
  // An asking is under way (the server call in it runs the timers).
  bool m_asking = false;
};
