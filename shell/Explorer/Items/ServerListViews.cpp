/*
 * Shows the server's queues, the tasks of one queue and the postponed tasks as report lists, and
 * takes a task from the selected row. The common base creates the window, handles menus, double
 * click and Enter, and keeps the selection over a refresh by row data, which is a stage or a task
 * id, with -1 for the "any queue" and next-task rows. A refresh saves the selection, reads the
 * server, rewrites the rows in place, drops the surplus and sorts again. Taking a task asks the
 * manager for it, hands it back if it has nothing to show, and otherwise passes it to the main
 * window.
 */
#include "Explorer/Items/ServerListViews.h"

#include "DocumentEditor/FieldValueFormat.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/DocumentItems.h"
#include "Services/ServerListsQuiet.h"
#include "Services/ApplicationServices.h"
#include "FrameBase/MainFrameBars.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

#include <algorithm>
#include <optional>

using namespace FormsController;

namespace {

const char serverListSource[] = "Explorer\\ServerListViews";

Qel::CUnicodeString ServerListNumber(int64_t value) { return QString::number(value); }
// Zero and negative counts give an empty cell: 7 shows as "7", 0 as nothing.
Qel::CUnicodeString ServerListCount(int value) { return value > 0 ? ServerListNumber(value) : Qel::CUnicodeString(); }

// The value counts milliseconds from the Unix epoch; the text is in the station's local time and
// the default locale.
Qel::CUnicodeString ServerListTime(int64_t ms) {
  return FormatDateTimeForField(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QLocale(), true);
}

// The menus of the lists go to the top-level window, which routes them back to the work area.
Wex::CFrameWindow* ServerListOwner(Wex::CWindow* list) {
  QWidget* top = list->GetSafeHwnd() ? list->GetSafeHwnd()->window() : nullptr;
  // The cast gives null when the top-level window is not a frame window.
  return dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(top));
}

void ServerListMessage(const char* key, unsigned icon, Wex::CWindow* owner) {
  Qel::MessageBoxW(Qel::GetMessageText(key), Qel::MB_OK | icon, {}, owner ? owner->GetSafeHwnd() : nullptr);
}

}  // namespace

// A batch counts as one task and ten documents as one: 3 tasks, 2 batches and 25 documents give 3
// + 2 + 3 = 8. A single document already adds 1.
int EstimateQueueTasks(int tasks, int batches, int documents) {
  // A document count of 0 or less adds its truncated tenth, a positive one its tenth rounded up.
  const int tenth = documents > 0 ? (documents + 9) / 10 : documents / 10;
  return tasks + batches + tenth;
}

// ---------------------------------------------------------------------------------------------- the common part

WEX_MESSAGE_MAP(CServerListView, Wex::CListCtrl,
                {Wex::MapMessage(Wex::WM_DESTROY, &CServerListView::OnDestroy),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CServerListView::OnContextMenu),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CServerListView::OnDoubleClick),
                 Wex::MapReflectedMessage(Wex::WM_NOTIFY, &CServerListView::OnNotifyReflected),
                 Wex::MapCommand(CServerListView::ID_GET_TASK, &CServerListView::TakeTask),
                 Wex::MapCommand(CServerListView::ID_CUSTOMIZE_COLUMNS, &CServerListView::OnCustomizeColumns),
                 Wex::MapCommand(CServerListView::ID_CLEAR_SORT, &CServerListView::OnClearSort)})

CServerListView::CServerListView(IServerTaskManager* manager) : m_manager(manager) {}

CServerListView::~CServerListView() = default;

// Calls the derived list's AddColumns and Refresh, so it has to run on a fully built object and
// cannot move into the constructor. False means the window was not created, and nothing else has
// been set up then.
bool CServerListView::Create(Wex::HWND parent, Wex::UINT id) {
  if (!CListCtrl::Create(parent, Qel::CRect(), {},
                         Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN |
                             Wex::LVS_REPORT | Wex::LVS_SINGLESEL,
                         0, id))
    return false;
  SetDeleteOnDestroy(true);
  SetExtendedStyle(GetExtendedStyle() | Wex::LVS_EX_GRIDLINES | Wex::LVS_EX_FULLROWSELECT);
  // The order matters: the saved settings apply to columns that exist, and the rows come last
  // because SetCell drops the text of a column that is not there.
  AddColumns();
  LoadColumnSettings();
  // The first filling comes with the work area, whose opening has told of a server that failed already.
  m_quiet = true;
  Refresh();
  m_quiet = false;
  return true;
}

IMainFrameAccess* CServerListView::MainFrame() { return GetMainFrameAccess(); }

// Null when there is no main window; the lists pass the result to the manager as it is.
IProject* CServerListView::Workspace() {
  IMainFrameAccess* frame = MainFrame();
  return frame ? frame->GetWorkspace() : nullptr;
}

// Before the station state exists the role is UR_None, so the tests for a verifier or a senior
// corrector fail.
int CServerListView::UserRole() { return HasStationState() ? GetStationState().GetUserRole() : UR_None; }

// Remembers rows by their data, not by their index, because a refresh rewrites rows in place and
// sorting moves them. Stage 4 selected in row 2 is found again even if it ends up in row 0.
CServerListView::CSelection CServerListView::SaveSelection() const {
  CSelection selection;
  // The mark is checked against the row count before its data is read, as it may be unset or lie
  // past the last row.
  if (const int mark = GetSelectionMark(); mark >= 0 && mark < GetItemCount()) {
    selection.hasMark = true;
    selection.mark = GetItemData(mark);
  }
  for (int row = 0; row < GetItemCount(); ++row) {
    const Wex::UINT state = GetItemState(row, Wex::LVIS_FOCUSED | Wex::LVIS_SELECTED);
    if (state & Wex::LVIS_FOCUSED) {
      selection.hasFocus = true;
      selection.focus = GetItemData(row);
    }
    if (state & Wex::LVIS_SELECTED) selection.selected.insert(GetItemData(row));
  }
  return selection;
}

// Needs the row's data to be set already, as it looks the row up by it.
void CServerListView::RestoreRowState(int row, const CSelection& selection) {
  const Wex::LPARAM data = GetItemData(row);
  Wex::UINT state = 0;
  if (selection.hasFocus && selection.focus == data) state |= Wex::LVIS_FOCUSED;
  if (selection.selected.count(data)) state |= Wex::LVIS_SELECTED;
  // The mask covers both states, so a row that is not remembered loses them. This is needed
  // because a reused row still carries the state of the entry it showed before.
  SetItemState(row, state, Wex::LVIS_FOCUSED | Wex::LVIS_SELECTED);
  if (selection.hasMark && selection.mark == data) SetSelectionMark(row);
}

// Reuses the row at this place or adds one: with 5 rows and 7 entries, rows 0 to 4 are rewritten
// and two are inserted. Callers must go on with the returned index. A reused row keeps its old
// texts, so a filling has to write each cell, even an empty one.
int CServerListView::PrepareRow(int row, Wex::LPARAM data) {
  if (row >= GetItemCount()) row = InsertItem(row, {}, data);
  SetItemData(row, data);
  return row;
}

// Takes the column's id, not its position, since the user can customize the columns. GetColumnData
// gives the present position; when it is negative, the text is dropped.
void CServerListView::SetCell(int row, int columnId, const Qel::CUnicodeString& text) {
  const int column = GetColumnData(columnId);
  if (column >= 0) SetItemText(row, column, text);
}

// Called after the filling to remove what an earlier, longer reading left. It deletes from the
// end, so the rows that stay keep their indexes.
void CServerListView::DeleteRowsFrom(int count) {
  while (GetItemCount() > count) DeleteItem(GetItemCount() - 1);
}

// Filling goes by position and so breaks the sorted order; this restores it. With a negative sort
// column the rows stay in the order they were filled.
void CServerListView::Resort() {
  if (GetSortColumn() >= 0) SortByColumn(GetSortColumn(), IsSortDescending(), true);
}

// On false the caller's value is left untouched, so what it was initialized with serves as the
// default.
bool CServerListView::GetSingleSelection(Wex::LPARAM& data) const {
  if (GetSelectedCount() != 1) return false;
  const int row = GetNextItem(-1, Wex::LVNI_SELECTED);
  if (row < 0) return false;
  data = GetItemData(row);
  return true;
}

void CServerListView::RefreshMainFrame() {
  if (IMainFrameAccess* frame = MainFrame()) frame->RefreshServerLists();
}

void CServerListView::OpenTask(IEnterpriseTask* task) {
  // The main window opens the task; a task no window can show goes back to its queue there, so that a task just
  // taken is never left held by nobody.
  if (IMainFrameAccess* frame = MainFrame()) {
    frame->GetTasks().OpenTask(task);
    return;
  }
  // The TakeTask methods here test for the main window before they ask for a task, so this guards
  // against its going away in between.
  Qel::GenerateInternalError(serverListSource, __LINE__);
}

// True means the task has been dealt with and the caller must not open it, even if returning it
// failed. A task whose items cannot be read is treated like an empty one.
bool CServerListView::HandBackEmptyTask(IEnterpriseTask* task) {
  std::unique_ptr<Qel::CException> unreadable;
  try {
    if (!task->GetBatchItems().empty()) return false;
  } catch (const Qel::CException& e) {
    // The caught exception ends with its handler; the copy lets the message wait until the task
    // has been returned, so it is not held while the user reads.
    unreadable = e.Clone();
  }
  // Held by this station with nothing to show, the task would wait for the ticket to expire: it goes back now.
  try {
    m_manager->ReturnTask(task);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  if (unreadable)
    unreadable->Warning();
  else
    ServerListMessage("MSG_SH_EMPTY_TASK", Qel::MB_ICONERROR, this);
  // The taking and the return may both have changed what the lists show.
  RefreshMainFrame();
  return true;
}

// The column settings are saved while the window still has its columns; clearing the flag lets the
// destruction take its normal course.
Wex::LRESULT CServerListView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  SaveColumnSettings();
  handled = false;
  return 0;
}

Wex::LRESULT CServerListView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetFocus();
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  if (QHeaderView* header = GetHeaderCtrl(); header && header->isVisible()) {
    // The point is in screen coordinates, so the header's rectangle is brought to them before the
    // test. A hit there opens the menu of the columns instead of the menu of the rows.
    const QRect area(header->mapToGlobal(QPoint(0, 0)), header->size());
    if (area.contains(QPoint(point.x, point.y))) {
      ShowHeaderContextMenu(point.x, point.y);
      return 0;
    }
  }
  Wex::CMenu menu;
  menu.LoadPopup(GetContextMenuKey(), 0);
  RemoveHiddenMenuCommands(menu);
  menu.TrackPopupMenu(0, point, ServerListOwner(this));
  return 0;
}

Wex::LRESULT CServerListView::OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  const int row = HitTest(Wex::PointFromLParam(lParam));
  // A double click beside the rows takes nothing and is left to the default handling.
  if (row < 0) {
    handled = false;
    return 0;
  }
  // The row under the pointer is the one taken, as a first click would have selected it.
  CListCtrl::DefWindowProc(Wex::WM_LBUTTONDOWN, 0, lParam);
  CListCtrl::DefWindowProc(Wex::WM_LBUTTONUP, 0, lParam);
  // TakeTask goes by the selected row and not by the pointer, so it has to follow the two messages
  // that move the selection.
  TakeTask();
  return 0;
}

Wex::LRESULT CServerListView::OnNotifyReflected(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  auto* n = reinterpret_cast<Wex::NMLISTVIEW*>(lParam);
  if (!n || n->hdr.code != Wex::LVN_COLUMNCLICK) {
    handled = false;
    return 0;
  }
  OnColumnClick(n);
  // Called once the click has been processed and the rows are in their new order.
  OnSorted();
  return 0;
}

// Where Enter takes a task, the key ends here even with nothing selected and never reaches the
// list control.
Wex::LRESULT CServerListView::DefWindowProc(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam) {
  if (message == Wex::WM_KEYDOWN && wParam == Wex::VK_RETURN && TakesOnEnter()) {
    if (GetSelectedCount() > 0) TakeTask();
    return 0;
  }
  return CListCtrl::DefWindowProc(message, wParam, lParam);
}

void CServerListView::OnCustomizeColumns() {
  // A column just switched on has no texts yet, because SetCell skipped it while it was absent;
  // the refresh fills it.
  if (ShowCustomizeColumnsDialog()) Refresh();
}

void CServerListView::OnClearSort() {
  ClearSort();
  // The refresh writes the rows in the order of the reading again, which clearing the sort alone
  // would not do.
  Refresh();
}

// ---------------------------------------------------------------------------------------------- the queues

WEX_MESSAGE_MAP(CQueuesListView, CServerListView,
                {Wex::MapMessage(Wex::WM_DESTROY, &CQueuesListView::OnQueuesDestroy),
                 Wex::MapUpdateUI(CServerListView::ID_GET_TASK, &CQueuesListView::OnUpdateGetTask),
                 Wex::MapCommand(CQueuesListView::ID_OPEN_QUEUE, &CQueuesListView::OnOpenQueue),
                 Wex::MapUpdateUI(CQueuesListView::ID_OPEN_QUEUE, &CQueuesListView::OnUpdateOpenQueue)})

namespace {

const char queuesListSection[] = "Shell\\QueuesListView";

// The value -1 stands for nothing stored as well as for the "any queue" row or no single selection
// at closing; Refresh treats these alike.
Qel::CSetup<int> LastStageSetting() { return Qel::CSetup<int>(queuesListSection, "LastStage", -1); }

// What a row shows of a queue; the "any queue" row is one with stage -1 and nothing in it.
struct CQueueRowData {
  int stage = -1;
  // CQueuesListView::Refresh fills this struct by position, so the fields must keep the order of
  // its braced list: stage, tasks, documents, batches, priority, assigned, worked.
  int tasks = 0, documents = 0, batches = 0, maxPriority = 0, assigned = 0;
  // The user's roles work the queue: the server hands out its tasks to this user.
  bool worked = true;
  // The assigned count and the priority play no part: a queue with only assigned work counts as
  // empty, and its priority cell stays blank.
  bool IsEmpty() const { return documents <= 0 && tasks <= 0 && batches == 0; }
};

}  // namespace

CQueuesListView::CQueuesListView(IServerTaskManager* manager) : CServerListView(manager) {
  // Set in the constructor because Create already loads the column settings under this key.
  SetSettingsKey(queuesListSection);
}

void CQueuesListView::AddColumns() {
  AddColumn(COL_STAGE, Qel::GetMessageText("MSG_SH_COL_STAGE"), Wex::LVCFMT_LEFT, 180, true);
  AddColumn(COL_EST_TASKS, Qel::GetMessageText("MSG_SH_COL_EST_TASKCOUNT"), Wex::LVCFMT_RIGHT, 90, true);
  AddColumn(COL_DOCUMENTS, Qel::GetMessageText("MSG_SH_COL_DOCUMENTCOUNT"), Wex::LVCFMT_RIGHT, 90, false);
  AddColumn(COL_TASKS, Qel::GetMessageText("MSG_SH_COL_TASKCOUNT"), Wex::LVCFMT_RIGHT, 90, false);
  AddColumn(COL_BATCHES, Qel::GetMessageText("MSG_SH_COL_BATCHCOUNT"), Wex::LVCFMT_RIGHT, 90, false);
  AddColumn(COL_MAX_PRIORITY, Qel::GetMessageText("MSG_SH_COL_MAXPRIORITY"), Wex::LVCFMT_RIGHT, 90, true);
  AddColumn(COL_ASSIGNED, Qel::GetMessageText("MSG_SH_COL_USERASSIGNED"), Wex::LVCFMT_RIGHT, 90, true);
}

// The queues are read in full before a row is touched. The "any queue" row then goes in front, the
// first filling chooses a selection, the rows are written, and the totals follow once all queues
// have been added up.
void CQueuesListView::Refresh() {
  if (!m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  CSelection selection = SaveSelection();
  std::vector<CQueueRowData> queues;
  try {
    for (const Qel::CPtr<IEnterpriseQueue>& queue : m_manager->GetQueues(Workspace()))
      queues.push_back({queue->GetStage(), queue->GetTaskCount(), queue->GetDocumentCount(), queue->GetBatchCount(),
                        queue->GetMaxPriority(), queue->GetUserAssignedCount(), queue->IsWorkedByUser()});
  } catch (const Qel::CException& e) {
    // The rows stay as they were. A server that keeps failing is told of once, not at every reading.
    if (!m_quiet && !m_failed && !CServerListsQuiet::Active()) e.Warning();
    // Set even when the warning was held back, so a failure silenced in Create stays silent until
    // a reading succeeds and clears the flag.
    m_failed = true;
    return;
  }
  m_failed = false;
  // A verifier gets no "any queue" row, so the list then holds only real queues and may be empty.
  if (UserRole() != UR_Verifier) queues.insert(queues.begin(), CQueueRowData{});
  // Runs at the first successful reading only; later the user's own selection counts. A failed
  // reading returns earlier and leaves the choice to the next one.
  if (!m_filled) {
    m_filled = true;
    const int last = LastStageSetting().Get();
    std::optional<int> stage;
    // With no stored stage, a row is chosen only if it is the sole one. Otherwise the stored stage
    // is chosen if it is still listed, else the first row: with 5 stored and the rows -1, 3 and 7,
    // the choice is -1.
    if (last == -1) {
      if (queues.size() == 1) stage = queues.front().stage;
    } else if (std::any_of(queues.begin(), queues.end(), [&](const CQueueRowData& q) { return q.stage == last; })) {
      stage = last;
    } else if (!queues.empty()) {
      stage = queues.front().stage;
    }
    if (stage) {
      // The choice is written into the saved selection, so RestoreRowState applies it below like a
      // remembered one.
      selection.hasMark = selection.hasFocus = true;
      selection.mark = selection.focus = *stage;
      selection.selected = {*stage};
    }
  }
  int estimatedSum = 0, assignedSum = 0;
  for (size_t i = 0; i < queues.size(); ++i) {
    const CQueueRowData& q = queues[i];
    const int row = PrepareRow(int(i), q.stage);
    const int estimated = EstimateQueueTasks(q.tasks, q.batches, q.documents);
    // The "any queue" row takes only from the queues the user works; another's work is not counted there.
    if (q.worked) {
      estimatedSum += estimated;
      // A negative count must not lower the total of the other queues.
      assignedSum += std::max(q.assigned, 0);
    }
    SetCell(row, COL_STAGE, q.stage == -1 ? Qel::GetMessageText("MSG_SH_QUEUE_ANY") : GetQueueStageName(q.stage));
    // The estimate is shown even at 0, unlike the counts below, which are left blank.
    SetCell(row, COL_EST_TASKS, ServerListNumber(estimated));
    SetCell(row, COL_DOCUMENTS, ServerListCount(q.documents));
    SetCell(row, COL_TASKS, ServerListCount(q.tasks));
    SetCell(row, COL_BATCHES, ServerListCount(q.batches));
    SetCell(row, COL_MAX_PRIORITY, q.IsEmpty() ? Qel::CUnicodeString() : GetTaskPriorityName(q.maxPriority));
    SetCell(row, COL_ASSIGNED, ServerListCount(q.assigned));
    RestoreRowState(row, selection);
  }
  // The surplus goes before the search for -1, which could otherwise find an old "any queue" row
  // that sorting had moved to the end.
  DeleteRowsFrom(int(queues.size()));
  // The "any queue" row counts what all the queues the user works hold.
  if (const int any = FindItemByData(-1); any >= 0) {
    // The row was filled from its own zeros, as the sums are known only after the loop. With
    // worked queues estimated at 8 and 3 and another's at 5, it now shows 11.
    SetCell(any, COL_EST_TASKS, ServerListNumber(estimatedSum));
    SetCell(any, COL_ASSIGNED, ServerListCount(assignedSum));
  }
  // Comes last because the sums just written may belong to the column the rows are sorted by.
  Resort();
}

// The result -1 means the "any queue" row or no single selection; the callers do not tell these
// apart.
int CQueuesListView::GetSelectedStage() const {
  Wex::LPARAM stage = -1;
  return GetSingleSelection(stage) ? int(stage) : -1;
}

void CQueuesListView::TakeTask() {
  IMainFrameAccess* frame = MainFrame();
  if (!frame || !m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  frame->RefreshServerSession();
  const int selected = GetNextItem(-1, Wex::LVNI_SELECTED);
  // Without a selected row the task comes from any queue. OnUpdateGetTask allows this for a
  // verifier whose list has a single row.
  const int stage = selected >= 0 ? int(GetItemData(selected)) : -1;
  Qel::CPtr<IEnterpriseTask> task;
  try {
    // The wait cursor ends with this block, and before the handler runs, so no message box appears
    // under it.
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_TASK"), frame->GetFrameWindow());
    task = m_manager->ReceiveTask(Workspace(), stage, 0);
  } catch (const Qel::CException& e) {
    e.Warning();
    return;
  }
  if (!task) {
    ServerListMessage("MSG_SH_NO_TASKS", Qel::MB_ICONINFORMATION, this);
    // The counts on display promised work that the server does not have, so the lists are read
    // again.
    RefreshMainFrame();
    return;
  }
  if (HandBackEmptyTask(task.Get())) return;
  OpenTask(task.Get());
}

void CQueuesListView::OnUpdateGetTask(Wex::CCmdUI* ui) {
  // One unselected row is enough for a verifier only, whose list has no "any queue" row; other
  // users have to select even a sole row.
  ui->Enable(GetSelectedCount() > 0 || (GetItemCount() == 1 && UserRole() == UR_Verifier));
}

void CQueuesListView::OnOpenQueue() {
  Wex::LPARAM stage = -1;
  // The rule may be stale by the time a shortcut arrives: the command then does nothing.
  if (!GetSingleSelection(stage) || UserRole() != UR_SeniorCorrector) return;
  // With the "any queue" row selected, the stage passed on is -1.
  if (IMainFrameAccess* frame = MainFrame()) frame->ShowQueueWorkArea(int(stage));
}

void CQueuesListView::OnUpdateOpenQueue(Wex::CCmdUI* ui) {
  ui->Enable(GetSelectedCount() == 1 && UserRole() == UR_SeniorCorrector);
}

bool CQueuesListView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Automatic receiving takes from the queue selected here; the main window then switches it.
  if (id == ID_AUTO_TASK_RECEIVE && code == Wex::CN_COMMAND) {
    if (IMainFrameAccess* frame = MainFrame()) frame->GetTasks().SetAutoReceiveQueueStage(GetSelectedStage());
    // False although the stage was set: the command has to travel on to the main window, which
    // does the switching.
    return false;
  }
  return CServerListView::OnCmdMsg(id, code, ui);
}

// The selected stage is stored while the rows still exist. The base handler is then called
// directly, so the column settings are saved too.
Wex::LRESULT CQueuesListView::OnQueuesDestroy(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam,
                                              bool& handled) {
  LastStageSetting().Set(GetSelectedStage());
  return OnDestroy(message, wParam, lParam, handled);
}

// ---------------------------------------------------------------------------------------------- a queue's tasks

WEX_MESSAGE_MAP(CTasksListView, CServerListView,
                {Wex::MapUpdateUI(CServerListView::ID_GET_TASK, &CTasksListView::OnUpdateGetTask),
                 Wex::MapCommand(CServerListView::ID_REFRESH, &CTasksListView::Refresh)})

CTasksListView::CTasksListView(IServerTaskManager* manager, int stage) : CServerListView(manager), m_stage(stage) {
  // The key does not contain the stage, so the task lists of different queues share one set of
  // column settings.
  SetSettingsKey("Shell\\TaskListView");
}

void CTasksListView::AddColumns() {
  AddColumn(COL_CREATED, Qel::GetMessageText("MSG_SH_COL_CREATION_TIME"), Wex::LVCFMT_LEFT, 180, true);
  AddColumn(COL_PRIORITY, Qel::GetMessageText("MSG_SH_COL_PRIORITY"), Wex::LVCFMT_RIGHT, 90, true);
  AddColumn(COL_COMMENT, Qel::GetMessageText("MSG_SH_COL_COMMENT"), Wex::LVCFMT_LEFT, 360, true);
  AddColumn(COL_USER, Qel::GetMessageText("MSG_SH_COL_USER"), Wex::LVCFMT_LEFT, 180, true);
  AddColumn(COL_STATE, Qel::GetMessageText("MSG_SH_COL_STATE"), Wex::LVCFMT_LEFT, 120, true);
  AddColumn(COL_TASK_ID, Qel::GetMessageText("MSG_SH_COL_TASKID"), Wex::LVCFMT_RIGHT, 90, true);
}

// Asks for at most kMaxListedTasks tasks. After a failure the result looks like an empty queue, so
// TakeTask then reports that there are no tasks for a selected task row.
std::vector<CServerTaskEntry> CTasksListView::ReadTasks() {
  if (!m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  try {
    return m_manager->GetQueueTasks(Workspace(), m_stage, kMaxListedTasks);
  } catch (const Qel::CException&) {
    // The list shows nothing rather than a message each time it is read.
    return {};
  }
}

void CTasksListView::Refresh() {
  const CSelection selection = SaveSelection();
  const std::vector<CServerTaskEntry> tasks = ReadTasks();
  // The next-task row is built again below; the task rows take the places from the top.
  if (const int next = FindItemByData(-1); next >= 0) DeleteItem(next);
  // Holds the ids that the rows show as taken, so it is rebuilt with them; TakeTask compares it
  // with a newer reading.
  m_heldRows.clear();
  for (size_t i = 0; i < tasks.size(); ++i) {
    const CServerTaskEntry& task = tasks[i];
    const int row = PrepareRow(int(i), Wex::LPARAM(task.Id));
    SetCell(row, COL_TASK_ID, ServerListNumber(task.Id));
    SetCell(row, COL_CREATED, ServerListTime(task.CreatedMs));
    SetCell(row, COL_COMMENT, task.Comment);
    SetCell(row, COL_PRIORITY, GetTaskPriorityName(task.Priority));
    // Being held goes before being postponed: a task that is both shows the taken state and its
    // holder.
    if (task.IsHeld()) {
      m_heldRows.insert(task.Id);
      SetCell(row, COL_STATE, Qel::GetMessageText("MSG_SH_TAKEN_STATE"));
      SetCell(row, COL_USER, FormatHolder(task));
    } else {
      SetCell(row, COL_STATE, task.Postponed ? Qel::GetMessageText("MSG_SH_POSTPONED_STATE") : Qel::CUnicodeString());
      SetCell(row, COL_USER, task.UserName);
    }
    RestoreRowState(row, selection);
  }
  DeleteRowsFrom(int(tasks.size()));
  Resort();
  // Follows the sorting, so the next-task row stays on top whatever the sort column is.
  RebuildNextTaskRow();
  // The first row is the one chosen after every filling, and the only one.
  for (int row = 0; row < GetItemCount(); ++row) {
    const Wex::UINT state = row == 0 ? Wex::LVIS_FOCUSED | Wex::LVIS_SELECTED : 0;
    SetItemState(row, state, Wex::LVIS_FOCUSED | Wex::LVIS_SELECTED);
  }
  if (GetItemCount() > 0) SetSelectionMark(0);
}

// Leaves out counts that are not positive: 2 batches, 0 documents and 5 tasks give the batch and
// the task part, joined by a comma. An empty result tells RebuildNextTaskRow to show no row.
Qel::CUnicodeString CTasksListView::FormatQueueCounts(int batches, int documents, int tasks) {
  QStringList parts;
  if (batches > 0) parts << QString::number(batches) + u' ' + Qel::GetMessageText("MSG_SH_NUM_OF_BATCHES").Q();
  if (documents > 0) parts << QString::number(documents) + u' ' + Qel::GetMessageText("MSG_SH_NUM_OF_DOCUMENTS").Q();
  if (tasks > 0) parts << QString::number(tasks) + u' ' + Qel::GetMessageText("MSG_SH_NUM_OF_TASKS").Q();
  return parts.join(QStringLiteral(", "));
}

// Holder "anna" on machine "PC7" gives "anna (PC7)"; without a machine the name stands alone, and
// a task nobody holds gives an empty text.
Qel::CUnicodeString CTasksListView::FormatHolder(const CServerTaskEntry& task) {
  if (!task.IsHeld()) return {};
  if (task.HolderMachine.IsEmpty()) return task.Holder;
  return task.Holder.Q() + QStringLiteral(" (") + task.HolderMachine.Q() + u')';
}

// The old row goes first, so a failed reading or a queue without work leaves the list without a
// next-task row, never with a stale one.
void CTasksListView::RebuildNextTaskRow() {
  if (const int next = FindItemByData(-1); next >= 0) DeleteItem(next);
  Qel::CUnicodeString counts;
  try {
    for (const Qel::CPtr<IEnterpriseQueue>& queue : m_manager->GetQueues(Workspace())) {
      if (queue->GetStage() != m_stage) continue;
      counts = FormatQueueCounts(queue->GetBatchCount(), queue->GetDocumentCount(), queue->GetTaskCount());
      // Goes on past an entry of the same stage that has nothing to count, until one gives a text.
      if (!counts.IsEmpty()) break;
    }
  } catch (const Qel::CException&) {
    return;
  }
  if (counts.IsEmpty()) return;
  const int row = InsertItem(0, {}, -1);
  const Qel::CUnicodeString text =
      Qel::GetMessageText("MSG_SH_AUTOTASK").Q() + QStringLiteral(" (") + counts.Q() + QStringLiteral(")");
  // If the comment column is not shown, the text goes into the first column, so that the row is
  // not blank.
  if (GetColumnData(COL_COMMENT) >= 0)
    SetCell(row, COL_COMMENT, text);
  else
    SetItemText(row, 0, text);
}

// Reads the queue afresh and compares it with what the selected row shows, because the rows may be
// out of date. The next-task row has no id to look up and leaves the choice of the task to the
// server.
void CTasksListView::TakeTask() {
  IMainFrameAccess* frame = MainFrame();
  if (!frame || !m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  frame->RefreshServerSession();
  const std::vector<CServerTaskEntry> tasks = ReadTasks();
  const int selected = GetNextItem(-1, Wex::LVNI_SELECTED);
  if (selected < 0) return;
  const Wex::LPARAM id = GetItemData(selected);
  Qel::CPtr<IEnterpriseTask> task;
  try {
    if (id == -1) {
      {
        Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_TASK"), frame->GetFrameWindow());
        task = m_manager->ReceiveTask(Workspace(), m_stage, 0);
      }
      if (!task) {
        ServerListMessage("MSG_SH_EMPTY_TASK", Qel::MB_ICONERROR, this);
        RefreshMainFrame();
        return;
      }
    } else {
      const auto entry =
          std::find_if(tasks.begin(), tasks.end(), [&](const CServerTaskEntry& t) { return t.Id == id; });
      // Task 12 shown as free but held now was taken in the meantime and gets the "no tasks"
      // message. If its row already showed it as taken, the next branch names the holder. If it
      // has been released since, it is taken as usual.
      if (entry == tasks.end() || (entry->IsHeld() && !m_heldRows.count(int64_t(id)))) {
        // Finished, or taken by another station since the list was read.
        ServerListMessage("MSG_SH_NO_TASKS", Qel::MB_ICONINFORMATION, this);
        RefreshMainFrame();
        return;
      }
      if (entry->IsHeld()) {
        // A row shown as taken: its holder works on it, and the server would hand it to no one else.
        Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TASK_HELD").Q().arg(FormatHolder(*entry).Q()),
                         Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
        RefreshMainFrame();
        return;
      }
      {
        Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_TASK"), frame->GetFrameWindow());
        task = m_manager->TakeTask(Workspace(), int64_t(id));
      }
      if (!task) {
        // Another station took it between the reading and the taking.
        ServerListMessage("MSG_SH_NO_TASKS", Qel::MB_ICONINFORMATION, this);
        RefreshMainFrame();
        return;
      }
    }
  } catch (const Qel::CException& e) {
    e.Warning();
    return;
  }
  // The next task is checked as any other: a task without documents here cannot be opened.
  if (HandBackEmptyTask(task.Get())) return;
  OpenTask(task.Get());
}

// Goes by the selection mark, which Refresh puts on row 0 whenever the list has rows.
void CTasksListView::OnUpdateGetTask(Wex::CCmdUI* ui) { ui->Enable(GetSelectionMark() >= 0); }

bool CTasksListView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  if (id == ID_AUTO_TASK_RECEIVE && code == Wex::CN_COMMAND) {
    // The stage is this list's own, whichever row is selected; false again lets the command travel
    // on.
    if (IMainFrameAccess* frame = MainFrame()) frame->GetTasks().SetAutoReceiveQueueStage(m_stage);
    return false;
  }
  return CServerListView::OnCmdMsg(id, code, ui);
}

// ---------------------------------------------------------------------------------------------- postponed tasks

WEX_MESSAGE_MAP(CPostponedTasksView, CServerListView,
                {Wex::MapUpdateUI(CServerListView::ID_GET_TASK, &CPostponedTasksView::OnUpdateGetTask)})

CPostponedTasksView::CPostponedTasksView(IServerTaskManager* manager) : CServerListView(manager) {
  SetSettingsKey("PostponedTasksView");
}

void CPostponedTasksView::AddColumns() {
  AddColumn(COL_TASK_ID, Qel::GetMessageText("MSG_SH_COL_TASKID"), Wex::LVCFMT_LEFT, 90, true);
  AddColumn(COL_PRIORITY, Qel::GetMessageText("MSG_SH_COL_PRIORITY"), Wex::LVCFMT_RIGHT, 90, true);
  AddColumn(COL_COMMENT, Qel::GetMessageText("MSG_SH_COL_COMMENT"), Wex::LVCFMT_LEFT, 360, true);
  AddColumn(COL_CREATED, Qel::GetMessageText("MSG_SH_COL_CREATION_TIME"), Wex::LVCFMT_RIGHT, 180, true);
  AddColumn(COL_STAGE, Qel::GetMessageText("MSG_SH_COL_STAGE"), Wex::LVCFMT_LEFT, 180, true);
}

// Unlike the list of a queue's tasks, this one reports a failure, but once only until a reading
// succeeds. The silence during Create and under CServerListsQuiet applies here too.
std::vector<CServerTaskEntry> CPostponedTasksView::ReadTasks() {
  if (!m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  try {
    std::vector<CServerTaskEntry> tasks = m_manager->GetPostponedTasks(Workspace());
    m_failed = false;
    return tasks;
  } catch (const Qel::CException& e) {
    if (!m_quiet && !m_failed && !CServerListsQuiet::Active()) e.Warning();
    m_failed = true;
    return {};
  }
}

// A failed reading arrives as an empty list, so the rows are removed then, while the list of
// queues keeps its rows.
void CPostponedTasksView::Refresh() {
  const CSelection selection = SaveSelection();
  const std::vector<CServerTaskEntry> tasks = ReadTasks();
  for (size_t i = 0; i < tasks.size(); ++i) {
    const CServerTaskEntry& task = tasks[i];
    const int row = PrepareRow(int(i), Wex::LPARAM(task.Id));
    SetCell(row, COL_TASK_ID, ServerListNumber(task.Id));
    SetCell(row, COL_PRIORITY, GetTaskPriorityName(task.Priority));
    SetCell(row, COL_COMMENT, task.Comment);
    SetCell(row, COL_CREATED, ServerListTime(task.CreatedMs));
    SetCell(row, COL_STAGE, GetQueueStageName(task.Stage));
    RestoreRowState(row, selection);
  }
  DeleteRowsFrom(int(tasks.size()));
  Resort();
}

void CPostponedTasksView::TakeTask() {
  IMainFrameAccess* frame = MainFrame();
  if (!frame || !m_manager) Qel::GenerateInternalError(serverListSource, __LINE__);
  frame->RefreshServerSession();
  Wex::LPARAM id = 0;
  if (!GetSingleSelection(id)) return;
  const std::vector<CServerTaskEntry> tasks = ReadTasks();
  // A task that has left the postponed list since the last refresh is not asked for. After a
  // failed reading the list is empty and the same message appears.
  if (std::none_of(tasks.begin(), tasks.end(), [&](const CServerTaskEntry& t) { return t.Id == id; })) {
    ServerListMessage("MSG_SH_NO_TASKS", Qel::MB_ICONINFORMATION, this);
    RefreshMainFrame();
    return;
  }
  Qel::CPtr<IEnterpriseTask> task;
  try {
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_TASK"), frame->GetFrameWindow());
    task = m_manager->TakeTask(Workspace(), int64_t(id));
  } catch (const Qel::CException& e) {
    e.Warning();
    return;
  }
  // The task can still go between the reading and the taking, so a null result is reported in the
  // same way as a missing entry.
  if (!task) {
    ServerListMessage("MSG_SH_NO_TASKS", Qel::MB_ICONINFORMATION, this);
    RefreshMainFrame();
    return;
  }
  if (HandBackEmptyTask(task.Get())) return;
  OpenTask(task.Get());
}

// Matches TakeTask, which does nothing unless exactly one row is selected.
void CPostponedTasksView::OnUpdateGetTask(Wex::CCmdUI* ui) { ui->Enable(GetSelectedCount() == 1); }
