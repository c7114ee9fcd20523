#pragma once
// Keeps the periodic imports of the watched hot folders of the open project. It lives while a project is
// open on the administrator or operator station; the project workspace creates, starts and stops it, and the
// import-profile part tells it which profiles are watched.

#include "EngineObjects.h"
#include "EngineTasks.h"
#include "QelTime.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the manager needs of a watched hot-folder profile; the import-profile part implements it over the
// engine's profiles.
class IHotFolderTaskProfile : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  // A period that is not longer than zero: the profile is imported once, when it is added.
  virtual Qel::CTimeSpan GetCheckPeriod() const = 0;
  // Each import makes its own batch.
  virtual bool CreatesNewBatch() const = 0;
  // The batch to import into; -1 for the batch the work area shows.
  virtual int64_t GetTargetBatchId() const = 0;
  // Starts one import of the folder, on a copy of the profile with recognition after adding set as given,
  // into the batch (null: a new one).
  virtual Qel::CPtr<FormsController::IBackgroundTask> StartImport(FormsController::IProject* workspace,
                                                                  FormsController::IBatch* target,
                                                                  bool recognizeAfterAdding) = 0;
};

class CHotFolderTaskManager {
public:
  CHotFolderTaskManager();
  ~CHotFolderTaskManager();
  CHotFolderTaskManager(const CHotFolderTaskManager&) = delete;
  CHotFolderTaskManager& operator=(const CHotFolderTaskManager&) = delete;

  // Starts with the workspace of the open project and its import profiles.
  void Initialize(FormsController::IProject* workspace);
  // Stops every timer and lets go of the workspace and the profiles; running imports go on in the engine.
  void Shutdown();

  bool IsInitialized() const { return m_initialized; }
  FormsController::IProject* GetWorkspace() const { return m_workspace.Get(); }
  FormsController::IImportProfiles* GetImportProfiles() const { return m_importProfiles.Get(); }

  // Profiles count as the same schedule by name; their running imports count per profile object.
  bool HasProfile(IHotFolderTaskProfile* profile) const;
  // Runs the profile once at once and then on its period.
  void AddProfile(IHotFolderTaskProfile* profile);
  // Re-arms the timer of a watched profile (its period may have changed); nothing for another profile.
  void UpdateProfile(IHotFolderTaskProfile* profile);
  void RemoveProfile(IHotFolderTaskProfile* profile);

  bool OwnsTimer(std::uintptr_t timerId) const;
  // A tick of a schedule's timer.
  void OnTimer(std::uintptr_t timerId);
  // The timer of the first schedule of a profile name, 0 when none.
  std::uintptr_t GetTimerId(const Qel::CUnicodeString& name) const;
  // The batch the work area shows, for profiles that import into it; the project workspace keeps it up to date.
  void SetShownBatchSource(std::function<FormsController::IBatch*()> source) { m_shownBatch = std::move(source); }
  // Imports started and not yet seen finished.
  int GetRunCount() const { return int(m_runs.size()); }
  // The last import the manager started for the profile of that name, or the failed start it stands for (ended
  // in state 4 with the reason as its message); null when none is kept.
  Qel::CPtr<FormsController::IBackgroundTask> FindTask(const Qel::CUnicodeString& name) const;

private:
  struct CSchedule {
    Qel::CPtr<IHotFolderTaskProfile> profile;
    std::uintptr_t timerId;
  };
  struct CRun {
    Qel::CPtr<IHotFolderTaskProfile> profile;
    Qel::CPtr<FormsController::IBackgroundTask> task;
  };
  void RunTask(IHotFolderTaskProfile* profile);
  bool ResolveTargetBatch(IHotFolderTaskProfile* profile, Qel::CPtr<FormsController::IBatch>& batch) const;
  void ScheduleTask(IHotFolderTaskProfile* profile);
  void RemoveSchedule(IHotFolderTaskProfile* profile);

  bool m_initialized = false;
  Qel::CPtr<FormsController::IProject> m_workspace;
  Qel::CPtr<FormsController::IImportProfiles> m_importProfiles;
  std::vector<CSchedule> m_schedules;
  std::vector<CRun> m_runs;
  // Profile names whose last start failed: the failure was reported once and is not repeated until one works.
  std::vector<Qel::CUnicodeString> m_failing;
  std::function<FormsController::IBatch*()> m_shownBatch;
  // Set while the lists change, so that a tick arriving from a message pump meanwhile is ignored.
  bool m_busy = false;
};
