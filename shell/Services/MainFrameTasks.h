#pragma once
// Task receiving of the main frame on the validator and verifier stations: the queue tasks come from, opening a
// task, automatic receiving (a loop: take, open, and when the queue is empty wait for the next task), the end of a
// verification task, and cancelling or sending a task on. The work areas, the wait dialog and the verification
// session belong to the frame; it lends them through `IHost`.

#include "EngineServer.h"

#include <functional>
#include <vector>

// A value typed or decided at the station that the server has not stored: the project (its path) and document (its
// id and name) it belongs to, the field (id and name), the text, and the field's text as the station found it.
struct CUnstoredValue {
  Qel::CUnicodeString project;
  int64_t documentId = -1;
  Qel::CUnicodeString documentName;
  int64_t fieldId = -1;
  Qel::CUnicodeString fieldName;
  Qel::CUnicodeString text;
  Qel::CUnicodeString before;
};

class CMainFrameTasks {
public:
  // What opening a task came to.
  enum TOpenResult { OpenedTask = 0, NothingToDo = 1, StopReceiving = 2 };

  class IHost {
  public:
    virtual ~IHost() = default;
    // The open project's task service and workspace; null when no server project is open.
    virtual Qel::CPtr<FormsController::IServerTaskManager> GetTaskManager() = 0;
    virtual FormsController::IProject* GetWorkspace() = 0;
    // Work areas; false when the old window refused to close (it stays).
    virtual bool ShowEmptyWorkArea() = 0;
    virtual bool ShowQueuesWorkArea() = 0;
    virtual bool ShowQueueWorkArea(int stage) = 0;
    virtual bool IsQueuesWorkArea() = 0;
    // False when no window shows the task (its explorer refused it, or the old window stayed).
    virtual bool ShowTaskWorkArea(FormsController::IEnterpriseTask* task) = 0;
    // A verification task in the work area (TOpenResult); the frame completes or returns a task with nothing
    // to verify itself.
    virtual int StartVerificationTask(FormsController::IEnterpriseTask* task) = 0;
    // False when the session could not keep all it decided on the server, or stopped before its end: its task
    // must not go on as verified.
    virtual bool EndVerificationSession() = 0;
    virtual void SetVerificationMode(int mode) = 0;
    // The wait-for-task dialog, polling the server with ReceiveTask: true on OK, with the task it received (null
    // when its poll failed); false when the user gave up.
    virtual bool WaitForTask(Qel::CPtr<FormsController::IEnterpriseTask>& task) = 0;
    // The comment for a task sent to the exceptions stage. Its OK runs `send` with the comment typed, while the task's
    // window still stands; the dialog closes only once send went through (or declined quietly with a user exception),
    // and stays with the comment and says why while it fails. False when the user declined.
    virtual bool AskSendComment(Qel::CUnicodeString& comment,
                                const std::function<void(const Qel::CUnicodeString&)>& send) = 0;
    // What the task's window asks before it goes (the verification window: whether to save its results, stored
    // then), asked while the task is still the station's; false (or a CUserException) when the user keeps the window
    // as it is. What keeps the window otherwise is raised for the asker to say: the verification window's reason (an
    // edit or results it could not store), the outage for another window that keeps what it could not store.
    virtual bool QueryReleaseTaskWindow() { return true; }
    // The exception task (index into the comments) that the held task's documents join; false when the user
    // declined.
    virtual bool ChooseExceptionTask(const std::vector<Qel::CUnicodeString>& comments, int& index) = 0;
    // The exception tasks to delete (flag per task) and the comments of the others, edited in place; false when the
    // user declined.
    virtual bool ReviewExceptionTasks(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted) = 0;
    virtual void ShowAutoTaskReceiveNotice(const Qel::CUnicodeString& text) = 0;
    // Renews the station's server session before server work.
    virtual void RefreshServerSession() = 0;
    // The queue lists read the server again (command 40988).
    virtual void RefreshServerLists() = 0;
    virtual void RetitleSendCommand() = 0;
    virtual void FlashOnTaskArrival() = 0;
    virtual void QuitApplication() = 0;
    // The work area's open document goes without being stored: the task it belongs to is no longer the station's,
    // and the server takes nothing more of it.
    virtual void DropUnstoredEdits() {}
    // What the work area holds that the server has not stored: the open document's typing, and the corrections of
    // the verification run not saved yet. Asked before the windows of a lost task go.
    virtual std::vector<CUnstoredValue> GetUnstoredValues() { return {}; }
  };

  // `firstQueueOnly`: the verifier station, and a verifier on the validator station, always take from the first
  // queue the server lists.
  CMainFrameTasks(IHost& host, bool firstQueueOnly) : m_host(host), m_firstQueueOnly(firstQueueOnly) {}

  // Follows the role the user works in, chosen when a project opens.
  void SetFirstQueueOnly(bool on) { m_firstQueueOnly = on; }
  bool IsAutoTaskReceive() const { return m_autoTaskReceive; }
  void SetAutoTaskReceive(bool on) { m_autoTaskReceive = on; }
  int GetAutoReceiveQueueStage() const { return m_autoReceiveQueueStage; }
  void SetAutoReceiveQueueStage(int stage) { m_autoReceiveQueueStage = stage; }
  // The queue whose explorer the user came from (-1: none); the end of a task returns there.
  int GetQueueStage() const { return m_queueStage; }
  void SetQueueStage(int stage) { m_queueStage = stage; }
  FormsController::IEnterpriseTask* GetHeldTask() const { return m_heldTask.Get(); }
  void HoldTask(FormsController::IEnterpriseTask* task) {
    m_heldTask = Qel::CPtr<FormsController::IEnterpriseTask>(task);
  }

  // The next task with something in it, or null; a server error is shown as a warning and answers null, or
  // without `reportErrors` is raised (the wait dialog ends on it).
  Qel::CPtr<FormsController::IEnterpriseTask> ReceiveTask(bool reportErrors = true);
  // A task no window could show goes back to its queue and receiving stops (StopReceiving): taken again at once it
  // would be refused again.
  int OpenTask(FormsController::IEnterpriseTask* task);
  // Takes and opens tasks until one is open (true), waiting in the wait dialog while the queues are empty.
  bool ReceiveTasksAutomatically();
  void ToggleAutoTaskReceive(bool projectOpen);
  // Back to where the user works after a task.
  bool ShowServerWorkArea();
  // The verification session has run out of groups: the task is complete and the next work follows.
  void OnVerificationSessionEnded();
  // The task explorer handed the held task over: the next work follows as after any task.
  void OnTaskHandedOver();
  // The held task is no longer the station's (its ticket ran out while the server was away, or another station took
  // it): the user is told once, and its window goes as after a hand-over instead of showing work the server will not
  // take. Asks nothing of the server; run from the idle pass, outside any message's handling.
  void LetLostTaskGo();
  // The same for a loss the server answered a step of the task with (already told): what the server did not store
  // is named and kept (TellUnstoredValues), and the task's window goes. `lost` is the task held when the loss was
  // met: the box that told it runs the program's loop, which may have let that task go and taken another one, or the
  // same one again, meanwhile; that one is the station's and stays (null: whatever is held now).
  void OnTaskLost(FormsController::IEnterpriseTask* lost);
  // Values of a task the station lost, kept for the user: named (and copied to the clipboard when the user wants),
  // and written to their documents when the station holds them again (a task over their batch), unless the field
  // holds another value by then.
  void TellUnstoredValues(const std::vector<CUnstoredValue>& values);
  const std::vector<CUnstoredValue>& GetKeptValues() const { return m_keptValues; }
  // The task explorer gave the held task back unprocessed: automatic receiving stops, as after any cancel.
  void OnTaskCancelled();
  void CancelTask();
  void SendTaskToExceptions();
  // The held task's documents join an exception task waiting on the server, and the task ends there.
  void AddTaskToExceptionTask();
  // The exception tasks waiting on the server, deleted or their comments changed as the user reviews them.
  void EditExceptionTasks();

private:
  Qel::CPtr<FormsController::IServerTaskManager> TaskManager();
  // Writes the kept values of the task's documents, and tells what was written and what was not.
  void WriteBackKeptValues(FormsController::IEnterpriseTask* task);
  // After a task was sent on or completed: the remembered queue, else the next task, else the queues.
  bool GoOnAfterTask();

  IHost& m_host;
  bool m_firstQueueOnly;
  bool m_autoTaskReceive = false;
  int m_autoReceiveQueueStage = -1;
  int m_queueStage = -1;
  Qel::CPtr<FormsController::IEnterpriseTask> m_heldTask;
  std::vector<CUnstoredValue> m_keptValues;
};

// Whether the error says that a task is no longer the station's (its ticket went, or another station took it).
bool IsTaskLostError(const Qel::CError& error);
