#pragma once
// Descriptors of what the main frame's work area is to show: each recognises a window that already shows
// it, builds its frame object and then its window. A caller makes one, hands it to CMainFrame::SetWorkArea
// and deletes it right after.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "WexFrame.h"

#include <functional>
#include <memory>

class IMainFrameWorkAreaCtrl {
public:
  virtual bool IsShownIn(Wex::CWindow* current) = 0;
  // False when the frame object could not be made (the reason was shown).
  virtual bool CreateFrameObject() = 0;
  // The window, created as a child of parent; it deletes its object when destroyed.
  virtual Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) = 0;

protected:
  ~IMainFrameWorkAreaCtrl() = default;
};

// The plain work area shown without a project and between tasks.
class CEmptyWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  CEmptyWorkAreaCtrl();
  ~CEmptyWorkAreaCtrl();
  bool IsShownIn(Wex::CWindow*) override { return false; }
  bool CreateFrameObject() override { return true; }
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override;

private:
  std::unique_ptr<Wex::CFrameWindow> m_window;
};

class CVerificationSession;

// The kinds of explorer that the work area shows besides the plain one.
enum TWorkAreaKind { WAK_Batch, WAK_Batches, WAK_Task, WAK_Queues, WAK_Queue, WAK_Count };

// What an explorer frame tells the work area about itself: its kind and what it shows.
class IWorkAreaFrame {
public:
  virtual TWorkAreaKind GetWorkAreaKind() const = 0;
  // The batch of a batch explorer, the task of a task explorer; null for the other kinds.
  virtual Qel::IObject* GetWorkAreaObject() const = 0;
  // A batch list of the test batches.
  virtual bool ShowsTestBatches() const { return false; }
  // Creates the window as a child of the main frame.
  virtual bool CreateWorkAreaWindow(Wex::CWindow* parent) = 0;

protected:
  ~IWorkAreaFrame() = default;
};

// What makes the frame of one kind: object is the batch, the workspace, the task or the task service; arg the
// test-batches flag or the queue's stage. The explorers register their maker; a kind without one cannot be shown.
using TWorkAreaFrameMaker = std::function<std::unique_ptr<Wex::CFrameWindow>(Qel::IObject* object, int arg)>;
void SetWorkAreaFrameMaker(TWorkAreaKind kind, TWorkAreaFrameMaker maker);
bool HasWorkAreaFrameMaker(TWorkAreaKind kind);
// The work-area frame interface of a window, or null.
IWorkAreaFrame* GetWorkAreaFrame(Wex::CWindow* window);

// The explorer of one object: recognises a window of its kind that shows the same, and builds one through the
// kind's maker.
class CExplorerWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  bool IsShownIn(Wex::CWindow* current) override;
  bool CreateFrameObject() override;
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override;
  // True after CreateFrameObject when the kind has no maker or its maker answered no frame for the object (a queue
  // explorer without a server's task service): nothing was closed, and the caller may show something else.
  bool FoundNoFrame() const { return m_foundNoFrame; }

protected:
  CExplorerWorkAreaCtrl(TWorkAreaKind kind, Qel::IObject* object, int arg);
  ~CExplorerWorkAreaCtrl();

private:
  TWorkAreaKind m_kind;
  Qel::CPtr<Qel::IObject> m_object;
  int m_arg;
  bool m_foundNoFrame = false;
  std::unique_ptr<Wex::CFrameWindow> m_frame;
};

class CBatchWorkAreaCtrl : public CExplorerWorkAreaCtrl {
public:
  explicit CBatchWorkAreaCtrl(FormsController::IBatch* batch) : CExplorerWorkAreaCtrl(WAK_Batch, batch, 0) {}
};

class CBatchesWorkAreaCtrl : public CExplorerWorkAreaCtrl {
public:
  CBatchesWorkAreaCtrl(FormsController::IProject* workspace, bool testBatches)
      : CExplorerWorkAreaCtrl(WAK_Batches, workspace, testBatches ? 1 : 0) {}
};

class CTaskWorkAreaCtrl : public CExplorerWorkAreaCtrl {
public:
  explicit CTaskWorkAreaCtrl(FormsController::IEnterpriseTask* task) : CExplorerWorkAreaCtrl(WAK_Task, task, 0) {}
};

class CQueuesWorkAreaCtrl : public CExplorerWorkAreaCtrl {
public:
  explicit CQueuesWorkAreaCtrl(FormsController::IServerTaskManager* taskManager)
      : CExplorerWorkAreaCtrl(WAK_Queues, taskManager, 0) {}
};

class CQueueWorkAreaCtrl : public CExplorerWorkAreaCtrl {
public:
  CQueueWorkAreaCtrl(FormsController::IServerTaskManager* taskManager, int stage)
      : CExplorerWorkAreaCtrl(WAK_Queue, taskManager, stage) {}
};

// The placeholder that splittable frames put into an empty pane: it paints nothing.
class CFrameTempView : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CFrameTempView(int viewId);
  int m_viewId;

protected:
  Wex::LRESULT OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
};
