#pragma once
// The queues work area of a server station: the server's queues above the tasks the user postponed, or the tasks
// of one queue. Both read the server again when the main window refreshes its server lists, and when the server's
// change counter tells that a task of the project changed (another station took, returned or finished one) or that
// a postponed task's time came.

#include "EngineServer.h"
#include "FrameBase/MoveabledViewFrame.h"
#include "FrameBase/WorkAreaCtrl.h"

#include <QTimer>

class CQueuesListView;
class CTasksListView;
class CPostponedTasksView;

// What the two frames share: the server connection, a fixed layout, and the poll of the server's change counter.
class CServerQueuesFrameBase : public CMoveabledViewFrame, public IWorkAreaFrame {
public:
  explicit CServerQueuesFrameBase(FormsController::IServerTaskManager* manager);
  ~CServerQueuesFrameBase() override;

  FormsController::IServerTaskManager* GetTaskManager() const { return m_manager.Get(); }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }
  Qel::IObject* GetWorkAreaObject() const override { return nullptr; }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override;
  // A command goes to the view with the keyboard focus before the others: the lists answer the same commands.
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

  // Asks the server whether anything changed since the last asking and reads the lists again when it did; the
  // frame's timer runs it, between the user's steps. `underWait`: asked by the window that waits for a task in
  // front of the lists (which the timer leaves alone, as it does every window that waits for the user).
  void PollServerChanges(bool underWait = false);
  // How often the frames ask (milliseconds; 0 stops the asking); for all frames made after.
  static void SetChangePollInterval(int milliseconds);
  static int GetChangePollInterval();

protected:
  // Reads the lists again.
  virtual void RefreshLists() = 0;
  // The asking goes on after a failure stopped it.
  void ResumePolling();

  Qel::CPtr<FormsController::IServerTaskManager> m_manager;
  CViewLayoutNode m_layout;

private:
  QTimer m_poll;
  bool m_hasMark = false;
  int64_t m_mark = 0;
  bool m_polling = false;
  // The last asking found the server out of reach: the lists are read again once it answers.
  bool m_failed = false;
};

class CQueuesExplorerFrame : public CServerQueuesFrameBase {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { VIEW_QUEUES = 1, VIEW_POSTPONED = 2 };
  enum : Wex::UINT { ID_REFRESH = 40988 };

  explicit CQueuesExplorerFrame(FormsController::IServerTaskManager* manager);

  Wex::HWND CreateView(int viewId) override;
  bool CanShowView(int viewId) override;
  void OnCloseView(Wex::HWND) override {}
  int GetViewHeaderFlags(int viewId) override;
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Queues; }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override;

  CQueuesListView* GetQueuesView();
  CPostponedTasksView* GetPostponedView();
  // The postponed pane is shown or taken away after the server, then both lists read the server again.
  void OnRefresh();

protected:
  void RefreshLists() override { OnRefresh(); }

private:
  // Whether the user has postponed tasks, as the server said at the last asking.
  void ReadPostponed();
  bool m_hasPostponed = false;
};

class CQueueExplorerFrame : public CServerQueuesFrameBase {
public:
  enum : int { VIEW_TASKS = 1 };

  CQueueExplorerFrame(FormsController::IServerTaskManager* manager, int stage);

  Wex::HWND CreateView(int viewId) override;
  bool CanShowView(int viewId) override { return viewId == VIEW_TASKS; }
  // The caption's close button leaves the queue for the queues.
  void OnCloseView(Wex::HWND) override;
  int GetViewHeaderFlags(int viewId) override { return viewId == VIEW_TASKS ? 1 : 0; }
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Queue; }
  int GetStage() const { return m_stage; }
  CTasksListView* GetTasksView();

protected:
  void RefreshLists() override;

private:
  int m_stage;
};

// The main window shows the queues and a queue in these frames.
void RegisterQueueExplorers();
