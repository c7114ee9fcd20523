#pragma once
// The lists of the queues work area of a server station: the server's queues with how much work waits in each,
// the tasks of one queue, and the tasks the user postponed. Each is a report list with user-arranged columns; the
// user takes a task from any of them and the main window opens it.

#include "EngineServer.h"
#include "Views/ListViewColumnHelper.h"
#include "WexListCtrl.h"

#include <set>
#include <vector>

class IMainFrameAccess;

// The estimated number of tasks of a queue: every task and batch, and one task per started ten documents.
int EstimateQueueTasks(int tasks, int batches, int documents);

// What the lists share: the server connection, the columns and their settings, selection kept by item data across
// a refill, the context menu, and taking a task by double-click, Enter or the take command.
class CServerListView : public Wex::CListCtrl, public CListViewColumnHelper {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_GET_TASK = 40970, ID_REFRESH = 40988, ID_CUSTOMIZE_COLUMNS = 41108, ID_CLEAR_SORT = 41110 };

  explicit CServerListView(FormsController::IServerTaskManager* manager);
  ~CServerListView() override;

  // Creates the list as a child of parent with its columns and the stored column settings, then fills it.
  bool Create(Wex::HWND parent, Wex::UINT id);
  virtual void Refresh() = 0;
  // Takes the task the list offers for the selection; the main window opens it.
  virtual void TakeTask() = 0;
  FormsController::IServerTaskManager* GetTaskManager() const { return m_manager.Get(); }

  // The main window and its open project's workspace; null outside the program.
  static IMainFrameAccess* MainFrame();
  static FormsController::IProject* Workspace();
  static int UserRole();

protected:
  virtual void AddColumns() = 0;
  virtual const char* GetContextMenuKey() const { return "IDR_PM_TASK_LOCAL"; }
  virtual bool TakesOnEnter() const { return true; }
  // The column helper sorted the rows by a column.
  virtual void OnSorted() {}

  // The selection as item data: the row with the selection mark, the focused row, the selected rows.
  struct CSelection {
    bool hasMark = false, hasFocus = false;
    Wex::LPARAM mark = 0, focus = 0;
    std::set<Wex::LPARAM> selected;
  };
  CSelection SaveSelection() const;
  // Gives the row the states it had by its item data.
  void RestoreRowState(int row, const CSelection& selection);
  // The row at the index, reused or inserted, with the item data.
  int PrepareRow(int row, Wex::LPARAM data);
  // The cell of a column id, when that column is shown.
  void SetCell(int row, int columnId, const Qel::CUnicodeString& text);
  void DeleteRowsFrom(int count);
  void Resort();
  // The item data of the only selected row; false unless exactly one row is selected.
  bool GetSingleSelection(Wex::LPARAM& data) const;
  // The main window reads the server lists again (its refresh command).
  static void RefreshMainFrame();
  // The main window opens the task; one it cannot show goes back to the server.
  static void OpenTask(FormsController::IEnterpriseTask* task);
  // A task without documents of this project goes back to the server, and the user is told; true when it did.
  bool HandBackEmptyTask(FormsController::IEnterpriseTask* task);

  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnNotifyReflected(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT DefWindowProc(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam) override;
  void OnCustomizeColumns();
  void OnClearSort();

  Qel::CPtr<FormsController::IServerTaskManager> m_manager;
  // Errors of the server are not shown (the first filling).
  bool m_quiet = false;
  // The last reading failed (its error was shown, or the first filling kept it quiet).
  bool m_failed = false;
};

// The server's queues, one row per stage (item data: the stage), with an "any queue" row first for every role but
// the verifier.
class CQueuesListView : public CServerListView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_OPEN_QUEUE = 40992, ID_AUTO_TASK_RECEIVE = 2280 };
  enum : int { COL_STAGE, COL_EST_TASKS, COL_DOCUMENTS, COL_TASKS, COL_BATCHES, COL_MAX_PRIORITY, COL_ASSIGNED };

  explicit CQueuesListView(FormsController::IServerTaskManager* manager);
  void Refresh() override;
  void TakeTask() override;
  // The stage of the single selected row, or -1.
  int GetSelectedStage() const;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

protected:
  void AddColumns() override;
  const char* GetContextMenuKey() const override { return "IDR_PM_QUEUE_LOCAL"; }
  Wex::LRESULT OnQueuesDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnUpdateGetTask(Wex::CCmdUI* ui);
  void OnOpenQueue();
  void OnUpdateOpenQueue(Wex::CCmdUI* ui);

private:
  bool m_filled = false;
};

// The tasks of one stage (item data: the task id), under a first row that stands for the stage's next task (item
// data -1) with the stage's counts. A task a station or a worker holds shows as taken, by its holder's login and
// machine, and is not taken from here.
class CTasksListView : public CServerListView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_AUTO_TASK_RECEIVE = 2280 };
  enum : int { COL_CREATED, COL_PRIORITY, COL_COMMENT, COL_USER, COL_STATE, COL_TASK_ID };
  // At most this many tasks are listed; the next-task row takes the others in their turn.
  static constexpr int kMaxListedTasks = 5000;

  CTasksListView(FormsController::IServerTaskManager* manager, int stage);
  void Refresh() override;
  void TakeTask() override;
  int GetStage() const { return m_stage; }
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  // The counts text of the next-task row for a queue's counts; empty when all are 0.
  static Qel::CUnicodeString FormatQueueCounts(int batches, int documents, int tasks);
  // Who holds a task: "login (machine)", the login alone when the machine is not known; empty when none holds it.
  static Qel::CUnicodeString FormatHolder(const FormsController::CServerTaskEntry& task);

protected:
  void AddColumns() override;
  void OnSorted() override { RebuildNextTaskRow(); }
  void OnUpdateGetTask(Wex::CCmdUI* ui);

private:
  std::vector<FormsController::CServerTaskEntry> ReadTasks();
  void RebuildNextTaskRow();

  int m_stage;
  // The tasks the rows show as held by a station or a worker.
  std::set<int64_t> m_heldRows;
};

// The tasks the user postponed whose time has not come (item data: the task id).
class CPostponedTasksView : public CServerListView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { COL_TASK_ID, COL_PRIORITY, COL_COMMENT, COL_CREATED, COL_STAGE };

  explicit CPostponedTasksView(FormsController::IServerTaskManager* manager);
  void Refresh() override;
  void TakeTask() override;

protected:
  void AddColumns() override;
  bool TakesOnEnter() const override { return false; }
  void OnUpdateGetTask(Wex::CCmdUI* ui);

private:
  // The postponed tasks, or none after telling the user of an error.
  std::vector<FormsController::CServerTaskEntry> ReadTasks();
};
