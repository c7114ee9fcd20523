#include "Explorer/Frames/QueuesExplorerFrame.h"

#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Items/ServerListViews.h"
#include "Services/ApplicationServices.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "server/ServerWait.h"

#include <QApplication>

#include <algorithm>
#include <utility>

using namespace FormsController;

namespace {

const char queuesFrameSource[] = "Explorer\\QueuesExplorerFrame";
int queuesFramePollInterval = 3000;
// How long the frames wait before they ask again after an asking found the server out of reach.
constexpr int kQueuesPollAfterFailure = 30000;

}  // namespace

// ---------------------------------------------------------------------------------------------- the common part

CServerQueuesFrameBase::CServerQueuesFrameBase(IServerTaskManager* manager) : m_manager(manager) {
  // The list above, a quarter of the height below for the second pane where there is one.
  m_layout.SetViews(CLayoutRatio{3, 4}, 0, 1, 2);
  QObject::connect(&m_poll, &QTimer::timeout, [this] { PollServerChanges(); });
}

CServerQueuesFrameBase::~CServerQueuesFrameBase() = default;

void CServerQueuesFrameBase::SetChangePollInterval(int milliseconds) {
  queuesFramePollInterval = std::max(milliseconds, 0);
}

int CServerQueuesFrameBase::GetChangePollInterval() { return queuesFramePollInterval; }

bool CServerQueuesFrameBase::CreateWorkAreaWindow(Wex::CWindow* parent) {
  if (!m_manager) Qel::GenerateInternalError(queuesFrameSource, __LINE__);
  if (!CreateAndArrange(parent->GetSafeHwnd())) return false;
  // What the lists show now is the starting point of the asking.
  m_hasMark = false;
  PollServerChanges();
  if (queuesFramePollInterval > 0) m_poll.start(queuesFramePollInterval);
  return true;
}

void CServerQueuesFrameBase::PollServerChanges(bool underWait) {
  // Not in the middle of another server call of the station, nor under a window that waits for the user: the lists
  // are read again only between the user's steps.
  if (m_polling || !IsWindow() || FormsController::Server::CServerWait::IsAnyUnderWay() ||
      (!underWait && Wex::CModalState::GetCurrentModalWindow()))
    return;
  m_polling = true;
  struct CPolling {
    bool& flag;
    ~CPolling() { flag = false; }
  } polling{m_polling};
  int64_t mark = 0;
  try {
    mark = m_manager->GetQueuesChangeMark(CServerListView::Workspace());
  } catch (const Qel::CError& e) {
    // Without the server there is nothing to compare; the asking slows down until the server answers again (or the
    // lists are read again), rather than meet the lost connection every few seconds, and the lists are read again
    // once it is back. Another request of the station under way only skips this one.
    const QString key = e.Key().Q();
    if (key == u"ERR_EN_SERVER_OFFLINE" || key == u"ERR_EN_SERVER_NO_ANSWER" || key == u"ERR_EN_SERVER_WAIT_GIVEN_UP" ||
        key == u"ERR_EN_SERVER_LOGIN_REFUSED") {
      if (queuesFramePollInterval > 0) m_poll.start(std::max(queuesFramePollInterval, kQueuesPollAfterFailure));
      m_hasMark = false;
      m_failed = true;
    }
    return;
  } catch (const Qel::CException&) {
    return;
  }
  if (queuesFramePollInterval > 0 && m_poll.interval() != queuesFramePollInterval)
    m_poll.start(queuesFramePollInterval);
  if (std::exchange(m_failed, false)) {
    m_hasMark = true;
    m_mark = mark;
    RefreshLists();
    return;
  }
  const bool changed = m_hasMark && mark != m_mark;
  m_hasMark = true;
  m_mark = mark;
  if (changed) RefreshLists();
}

bool CServerQueuesFrameBase::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // A refresh by hand, or by the main window after a task, resumes an asking that a lost connection stopped.
  if (id == CQueuesExplorerFrame::ID_REFRESH && code == Wex::CN_COMMAND) ResumePolling();
  if (code == Wex::CN_COMMAND || code == Wex::CN_UPDATE_COMMAND_UI) {
    QWidget* focus = QApplication::focusWidget();
    for (int viewId : {1, 2}) {
      Wex::HWND view = FindViewById(viewId);
      if (!view || !focus || !(focus == view || view->isAncestorOf(focus))) continue;
      if (Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(view); window && window->OnCmdMsg(id, code, ui))
        return true;
    }
  }
  return CMoveabledViewFrame::OnCmdMsg(id, code, ui);
}

// ---------------------------------------------------------------------------------------------- the queues

WEX_MESSAGE_MAP(CQueuesExplorerFrame, CMoveabledViewFrame,
                {Wex::MapCommand(CQueuesExplorerFrame::ID_REFRESH, &CQueuesExplorerFrame::OnRefresh)})

CQueuesExplorerFrame::CQueuesExplorerFrame(IServerTaskManager* manager) : CServerQueuesFrameBase(manager) {}

bool CQueuesExplorerFrame::CreateWorkAreaWindow(Wex::CWindow* parent) {
  ReadPostponed();
  return CServerQueuesFrameBase::CreateWorkAreaWindow(parent);
}

void CQueuesExplorerFrame::ReadPostponed() {
  try {
    m_hasPostponed = !m_manager->GetPostponedTasks(CServerListView::Workspace()).empty();
  } catch (const Qel::CException&) {
    // Only the lists tell of a failing server, once: the pane is left out.
    m_hasPostponed = false;
  }
}

Wex::HWND CQueuesExplorerFrame::CreateView(int viewId) {
  CServerListView* view = nullptr;
  Qel::CUnicodeString caption;
  switch (viewId) {
  case VIEW_QUEUES:
    view = new CQueuesListView(m_manager.Get());
    caption = Qel::GetMessageText("MSG_SH_AVAILABLE_STAGES_CAPTION");
    break;
  case VIEW_POSTPONED:
    view = new CPostponedTasksView(m_manager.Get());
    caption = Qel::GetMessageText("MSG_SH_POSTPONED_TASKS_CAPTION");
    break;
  default:
    Qel::GenerateInternalError(queuesFrameSource, __LINE__);
  }
  if (!view->Create(GetSafeHwnd(), Wex::UINT(viewId))) {
    delete view;
    return nullptr;
  }
  view->SetWindowText(caption);
  return view->GetSafeHwnd();
}

bool CQueuesExplorerFrame::CanShowView(int viewId) {
  if (viewId == VIEW_QUEUES) return true;
  return viewId == VIEW_POSTPONED && m_hasPostponed;
}

int CQueuesExplorerFrame::GetViewHeaderFlags(int viewId) {
  switch (viewId) {
  case VIEW_QUEUES:
    return -1;
  case VIEW_POSTPONED:
    return 8;
  default:
    return 0;
  }
}

CQueuesListView* CQueuesExplorerFrame::GetQueuesView() {
  return dynamic_cast<CQueuesListView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_QUEUES)));
}

CPostponedTasksView* CQueuesExplorerFrame::GetPostponedView() {
  return dynamic_cast<CPostponedTasksView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_POSTPONED)));
}

void CQueuesExplorerFrame::OnRefresh() {
  ResumePolling();
  ReadPostponed();
  UpdateLayout();
  if (CQueuesListView* queues = GetQueuesView()) queues->Refresh();
  if (CPostponedTasksView* postponed = GetPostponedView()) postponed->Refresh();
}

// ---------------------------------------------------------------------------------------------- one queue

CQueueExplorerFrame::CQueueExplorerFrame(IServerTaskManager* manager, int stage)
    : CServerQueuesFrameBase(manager), m_stage(stage) {}

Wex::HWND CQueueExplorerFrame::CreateView(int viewId) {
  if (viewId != VIEW_TASKS) Qel::GenerateInternalError(queuesFrameSource, __LINE__);
  auto* view = new CTasksListView(m_manager.Get(), m_stage);
  if (!view->Create(GetSafeHwnd(), Wex::UINT(viewId))) {
    delete view;
    return nullptr;
  }
  view->SetWindowText(Qel::GetMessageText("MSG_SH_STAGE_CAPTION").Q().arg(GetQueueStageName(m_stage).Q()));
  return view->GetSafeHwnd();
}

CTasksListView* CQueueExplorerFrame::GetTasksView() {
  return dynamic_cast<CTasksListView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_TASKS)));
}

void CServerQueuesFrameBase::ResumePolling() {
  if ((!m_poll.isActive() || m_poll.interval() != queuesFramePollInterval) && queuesFramePollInterval > 0 && IsWindow())
    m_poll.start(queuesFramePollInterval);
}

void CQueueExplorerFrame::RefreshLists() {
  ResumePolling();
  if (CTasksListView* tasks = GetTasksView()) tasks->Refresh();
}

void CQueueExplorerFrame::OnCloseView(Wex::HWND) {
  IMainFrameAccess* frame = CServerListView::MainFrame();
  if (!frame) return;
  // The queue is left: the end of a task no longer comes back to it.
  frame->GetTasks().SetQueueStage(-1);
  frame->ShowQueuesWorkArea();
}

// ---------------------------------------------------------------------------------------------- registration

void RegisterQueueExplorers() {
  SetWorkAreaFrameMaker(WAK_Queues, [](Qel::IObject* object, int) -> std::unique_ptr<Wex::CFrameWindow> {
    auto* manager = dynamic_cast<IServerTaskManager*>(object);
    // Without a server project there are no queues to show.
    if (!manager) return nullptr;
    return std::make_unique<CQueuesExplorerFrame>(manager);
  });
  SetWorkAreaFrameMaker(WAK_Queue, [](Qel::IObject* object, int stage) -> std::unique_ptr<Wex::CFrameWindow> {
    auto* manager = dynamic_cast<IServerTaskManager*>(object);
    if (!manager) return nullptr;
    return std::make_unique<CQueueExplorerFrame>(manager, stage);
  });
}
