#pragma once
// Keeps the periodic imports of the watched hot folders of the open project. It lives while a project is
// open on the administrator or operator station; the project workspace creates, starts and stops it.

#include "EngineObjects.h"

class CHotFolderTaskManager {
public:
  CHotFolderTaskManager() = default;
  CHotFolderTaskManager(const CHotFolderTaskManager&) = delete;
  CHotFolderTaskManager& operator=(const CHotFolderTaskManager&) = delete;

  // Starts with the workspace of the open project and its import profiles.
  void Initialize(FormsController::IProject* workspace);
  // Lets go of the workspace and the profiles; the manager may be started again.
  void Shutdown();

  bool IsInitialized() const { return m_initialized; }
  FormsController::IProject* GetWorkspace() const { return m_workspace.Get(); }
  FormsController::IImportProfiles* GetImportProfiles() const { return m_importProfiles.Get(); }

private:
  bool m_initialized = false;
  Qel::CPtr<FormsController::IProject> m_workspace;
  Qel::CPtr<FormsController::IImportProfiles> m_importProfiles;
  // Set while the lists change, so that a tick arriving from a message pump meanwhile is ignored.
  bool m_busy = false;
};
