#pragma once
// The open project's hot folders as the hot-folder task manager watches them: every profile of the project with
// a folder and a check period is imported on its period, and the manager follows the profiles as they are added,
// changed and deleted.

#include "EngineNotify.h"
#include "EngineObjects.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "Project/HotFolderTaskManager.h"

#include <map>

// A profile of the project as the manager sees it. Each import goes into the batch the manager chose, else into
// the batch the profile names or makes.
Qel::CPtr<IHotFolderTaskProfile> MakeHotFolderTaskProfile(const Qel::CPtr<FormsController::IHotFolderProfile>& profile);

// Whether the manager may watch the profile: it has a folder and its period is longer than zero. It watches it when
// this user also switched watching on for it in this project (ImportProfiles::IsHotFolderWatchEnabled).
bool IsWatchedHotFolder(FormsController::IHotFolderProfile& profile);

// A counted object (the profile list holds it as a listener): make it with Qel::MakeObject.
class CProjectHotFolders : public FormsController::ICollectionNotifySink<FormsController::IImagesImportProfile>,
                           public ImportProfiles::IHotFolderWatch {
public:
  explicit CProjectHotFolders(CHotFolderTaskManager& manager) : m_manager(manager) {}
  // Watches the profiles of the manager's workspace; Stop before the manager shuts down.
  void Start();
  void Stop();
  // Brings the manager's schedules in line with the project's profiles.
  void Update();

  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;

  // What the profile screens ask (ImportProfiles::GetHotFolderWatch answers this object while it is started).
  QString GetProjectIdentifier() const override;
  bool IsScheduled(const QString& name) const override;
  Qel::CPtr<FormsController::IBackgroundTask> FindTask(const QString& name) const override;
  void Refresh() override { Update(); }

private:
  struct CWatched {
    Qel::CPtr<IHotFolderTaskProfile> adapter;
    Qel::CPtr<FormsController::IHotFolderProfile> profile;
    int64_t periodMs;
  };
  CHotFolderTaskManager& m_manager;
  Qel::CPtr<FormsController::IHotFolderProfiles> m_profiles;
  std::map<QString, CWatched> m_watched;
  QString m_projectIdentifier;
};
