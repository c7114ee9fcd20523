#include "Project/HotFolderTaskManager.h"
#include "Scanning/ScanWrapper.h"
#include "Services/ApplicationServices.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "server/ServerWait.h"

#include <algorithm>
#include <limits>

namespace {

// Clears the busy flag however the change ends.
class CBusy {
public:
  explicit CBusy(bool& busy) : m_busy(busy) { m_busy = true; }
  ~CBusy() { m_busy = false; }
  CBusy(const CBusy&) = delete;
  CBusy& operator=(const CBusy&) = delete;

private:
  bool& m_busy;
};

bool IsRunning(int state) {
  return state == FormsController::BTS_Waiting || state == FormsController::BTS_Running ||
         state == FormsController::BTS_EndedNotAll;
}

bool IsOver(int state) { return state == FormsController::BTS_Done || state == FormsController::BTS_Cancelled; }

std::vector<CHotFolderTaskManager*>& LiveManagers() {
  static std::vector<CHotFolderTaskManager*> managers;
  return managers;
}

void HotFolderTimerProc(Wex::HWND, Wex::UINT, Wex::UINT_PTR timerId, Wex::DWORD) {
  // The manager that armed the timer; a tick that arrives after its project was closed finds none.
  for (CHotFolderTaskManager* manager : LiveManagers()) {
    if (manager->OwnsTimer(timerId)) {
      manager->OnTimer(timerId);
      return;
    }
  }
}

// An import that could not start (its folder gone, its batch missing): ended with not all work done, its reason
// the one message, so that the profile screens see the failure as that of a task.
class CFailedStart : public FormsController::IBackgroundTask {
public:
  explicit CFailedStart(const Qel::CError& reason)
      : m_message(new FormsController::CTaskMessage(FormsController::BTM_Error, reason)) {}
  bool IsValid() const override { return true; }
  int GetState() const override { return FormsController::BTS_EndedNotAll; }
  void Detach(bool) override {}
  void SetDetachedOptions(int, int) override {}
  void Cancel() override {}
  void GetMessages(Qel::CArray<Qel::CPtr<FormsController::IBackgroundTaskMessage>>& messages, int first,
                   int) const override {
    messages.RemoveAll();
    if (first <= 0) messages.Add(m_message);
  }
  int GetProgress() const override { return 100; }
  int GetDoneCount() const override { return 0; }
  int GetLeftCount() const override { return 0; }

private:
  Qel::CPtr<FormsController::IBackgroundTaskMessage> m_message;
};

}  // namespace

Qel::CPtr<FormsController::IBackgroundTask> CHotFolderTaskManager::FindTask(const Qel::CUnicodeString& name) const {
  for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
    if (run->profile->GetName() == name) return run->task;
  return nullptr;
}

CHotFolderTaskManager::CHotFolderTaskManager() { LiveManagers().push_back(this); }

CHotFolderTaskManager::~CHotFolderTaskManager() {
  std::erase(LiveManagers(), this);
  for (const CSchedule& schedule : m_schedules) Wex::KillTimer(nullptr, schedule.timerId);
}

bool CHotFolderTaskManager::OwnsTimer(std::uintptr_t timerId) const {
  return std::any_of(m_schedules.begin(), m_schedules.end(),
                     [&](const CSchedule& schedule) { return schedule.timerId == timerId; });
}

void CHotFolderTaskManager::Initialize(FormsController::IProject* workspace) {
  if (!workspace) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  m_workspace = Qel::CPtr<FormsController::IProject>(workspace);
  const Qel::CPtr<FormsController::IProjectProperties> properties = m_workspace->GetProjectProperties();
  if (!properties) Qel::GenerateInternalError();
  m_importProfiles = properties->GetImportProfiles();
  m_initialized = true;
}

void CHotFolderTaskManager::Shutdown() {
  CBusy busy(m_busy);
  for (const CSchedule& schedule : m_schedules) Wex::KillTimer(nullptr, schedule.timerId);
  m_schedules.clear();
  // The imports go on in the engine; the manager only stops watching them.
  m_runs.clear();
  m_failing.clear();
  m_importProfiles = nullptr;
  m_workspace = nullptr;
  m_initialized = false;
}

bool CHotFolderTaskManager::HasProfile(IHotFolderTaskProfile* profile) const {
  if (!profile || !m_initialized) Qel::GenerateInternalError();
  const Qel::CUnicodeString name = profile->GetName();
  return std::any_of(m_schedules.begin(), m_schedules.end(),
                     [&](const CSchedule& schedule) { return schedule.profile->GetName() == name; });
}

void CHotFolderTaskManager::AddProfile(IHotFolderTaskProfile* profile) {
  if (!m_initialized || HasProfile(profile)) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  std::erase_if(m_runs, [&](const CRun& run) { return run.profile.Get() == profile; });
  // The profile is watched from now on, whether or not its first import could start.
  ScheduleTask(profile);
  RunTask(profile);
}

void CHotFolderTaskManager::UpdateProfile(IHotFolderTaskProfile* profile) {
  if (!m_initialized) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  if (!HasProfile(profile)) return;
  RemoveSchedule(profile);
  ScheduleTask(profile);
}

void CHotFolderTaskManager::RemoveProfile(IHotFolderTaskProfile* profile) {
  if (!m_initialized) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  RemoveSchedule(profile);
}

void CHotFolderTaskManager::RemoveSchedule(IHotFolderTaskProfile* profile) {
  const Qel::CUnicodeString name = profile->GetName();
  for (int i = int(m_schedules.size()) - 1; i >= 0; i--) {
    if (m_schedules[size_t(i)].profile->GetName() != name) continue;
    Wex::KillTimer(nullptr, m_schedules[size_t(i)].timerId);
    m_schedules.erase(m_schedules.begin() + i);
  }
}

void CHotFolderTaskManager::ScheduleTask(IHotFolderTaskProfile* profile) {
  const Qel::CTimeSpan period = profile->GetCheckPeriod();
  if (period <= Qel::CTimeSpan()) return;
  // The timer counts in milliseconds of a signed 32-bit value; a longer period waits as long as it can.
  const int64_t interval = std::min<int64_t>(period.GetTotalMilliseconds(), std::numeric_limits<int>::max());
  const Wex::UINT_PTR timerId = Wex::SetTimer(nullptr, 0, Wex::UINT(interval), &HotFolderTimerProc);
  if (timerId == 0) Qel::GenerateInternalError();
  m_schedules.push_back({Qel::CPtr<IHotFolderTaskProfile>(profile), timerId});
}

std::uintptr_t CHotFolderTaskManager::GetTimerId(const Qel::CUnicodeString& name) const {
  for (const CSchedule& schedule : m_schedules) {
    if (schedule.profile->GetName() == name) return schedule.timerId;
  }
  return 0;
}

void CHotFolderTaskManager::OnTimer(std::uintptr_t timerId) {
  // No import starts while the scan dialog reads a preview, nor while the station waits for its server (both waits
  // let the timers tick, and the project's store answers one call at a time: a start would be refused as busy):
  // the next tick tries again.
  if (m_busy || IsPreviewScanRunning() || FormsController::Server::CServerWait::IsAnyUnderWay()) return;
  if (!m_initialized) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  std::erase_if(m_runs, [](const CRun& run) { return IsOver(run.task->GetState()); });
  const auto schedule =
      std::find_if(m_schedules.begin(), m_schedules.end(), [&](const CSchedule& s) { return s.timerId == timerId; });
  if (schedule == m_schedules.end()) Qel::GenerateInternalError();
  const Qel::CPtr<IHotFolderTaskProfile> profile = schedule->profile;
  const auto run =
      std::find_if(m_runs.begin(), m_runs.end(), [&](const CRun& r) { return r.profile.Get() == profile.Get(); });
  // A start that failed is tried again at each tick; a real import is left to end first.
  if (run != m_runs.end() && IsRunning(run->task->GetState()) && !dynamic_cast<CFailedStart*>(run->task.Get())) return;
  RunTask(profile.Get());
}

bool CHotFolderTaskManager::ResolveTargetBatch(IHotFolderTaskProfile* profile,
                                               Qel::CPtr<FormsController::IBatch>& batch) const {
  batch = nullptr;
  if (profile->CreatesNewBatch()) return true;
  const int64_t id = profile->GetTargetBatchId();
  if (id != -1) {
    batch = m_workspace->GetBatches()->FindBatchById(id);
    return true;
  }
  FormsController::IBatch* shown = m_shownBatch ? m_shownBatch() : nullptr;
  batch = Qel::CPtr<FormsController::IBatch>(shown);
  return shown != nullptr;
}

void CHotFolderTaskManager::RunTask(IHotFolderTaskProfile* profile) {
  Qel::CPtr<FormsController::IBatch> target;
  if (!ResolveTargetBatch(profile, target)) return;
  const Qel::CUnicodeString name = profile->GetName();
  const auto failing = std::find(m_failing.begin(), m_failing.end(), name);
  Qel::CPtr<FormsController::IBackgroundTask> task;
  try {
    task = profile->StartImport(m_workspace.Get(), target.Get(), IsRecognitionAfterAddingEnabled());
  } catch (const Qel::CException& e) {
    // A folder that cannot be imported now (gone, unreadable, the batch busy) is tried again at the next tick;
    // the reason goes to the log once, not at every tick, and the other profiles go on. The failed start is
    // kept as a task that ended with an error, which the profile list shows and which ends the watching there.
    if (failing == m_failing.end()) {
      m_failing.push_back(name);
      qWarning("Hot folder \"%s\" could not be imported: %s", qUtf8Printable(name.Q()),
               qUtf8Printable(e.GetMessageText().Q()));
    }
    std::erase_if(m_runs, [&](const CRun& run) { return run.profile.Get() == profile; });
    const auto* error = dynamic_cast<const Qel::CError*>(&e);
    m_runs.push_back({Qel::CPtr<IHotFolderTaskProfile>(profile),
                      Qel::CPtr<FormsController::IBackgroundTask>(
                          new CFailedStart(error ? *error : Qel::CError("MSG_SCN_HOT_FOLDER_MISSING").Param(name)))});
    return;
  }
  if (failing != m_failing.end()) m_failing.erase(failing);
  if (task) m_runs.push_back({Qel::CPtr<IHotFolderTaskProfile>(profile), task});
}
