#pragma once
// The progress dialog of an engine task that runs on a worker of the engine: it polls the task on a window
// timer, lists the task's new messages and ends with the task.

#include "Dialogs/Common/ProcessDialog.h"

#include "EngineTasks.h"

#include <functional>

class CBackgroundProcessDialog : public CProcessDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { POLL_TIMER_ID = 231, DEFAULT_POLL_INTERVAL = 1000 };

  // textTemplate: the current-operation line with the done and the left count as its two parameters.
  CBackgroundProcessDialog(const Qel::CPtr<FormsController::IBackgroundTask>& task,
                           const Qel::CUnicodeString& textTemplate, const Qel::CUnicodeString& caption,
                           const Qel::CUnicodeString& text, Wex::HWND parent);
  ~CBackgroundProcessDialog() override;

  // Runs the dialog modally while its window exists (a task over before it opened may have closed it).
  int DoModal() { return RunModal(); }
  // Called as the person lets the task run on (OK while it runs): the window goes, and the caller may say that the
  // task goes on before the window's loop returns, which waits for a turn of the task under it.
  void SetLetGo(std::function<void()> letGo) { m_letGo = std::move(letGo); }

  // Milliseconds between two polls.
  static Wex::UINT GetPollInterval();
  static void SetPollInterval(Wex::UINT milliseconds);

  // One look at the task: progress, counts, new messages, and the end of the run.
  void Poll();
  int GetListedMessageCount() const { return m_nextMessage; }

  bool WasCancelled() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnInitDialog() override;

protected:
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroyBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  bool IsTaskRunning() const;
  // The pages the task has stored so far (an import's); -1 for a task that counts none.
  int StoredPages() const;
  void DoPoll();

  Qel::CPtr<FormsController::IBackgroundTask> m_task;
  Qel::CUnicodeString m_textTemplate;
  int m_nextMessage = 0;
  std::function<void()> m_letGo;
};
