/*
 * Holds the open project's workspace and import profiles from Initialize until Shutdown, raising
 * the busy flag while either method changes them.
 */
#include "Frame/HotFolderTaskManager.h"

#include "QelError.h"

namespace {

// Clears the busy flag however the change ends.
class CBusy {
public:
  explicit CBusy(bool& busy) : m_busy(busy) { m_busy = true; }
  // Writes false rather than the earlier value, so guards on one flag must not be nested.
  ~CBusy() { m_busy = false; }
  CBusy(const CBusy&) = delete;
  CBusy& operator=(const CBusy&) = delete;

private:
  bool& m_busy;
};

}  // namespace

void CHotFolderTaskManager::Initialize(FormsController::IProject* workspace) {
  if (!workspace) Qel::GenerateInternalError();
  CBusy busy(m_busy);
  m_workspace = Qel::CPtr<FormsController::IProject>(workspace);
  const Qel::CPtr<FormsController::IProjectProperties> properties = m_workspace->GetProjectProperties();
  if (!properties) Qel::GenerateInternalError();
  m_importProfiles = properties->GetImportProfiles();
  // Set last, after both pointers have been assigned.
  m_initialized = true;
}

void CHotFolderTaskManager::Shutdown() {
  CBusy busy(m_busy);
  m_importProfiles = nullptr;
  m_workspace = nullptr;
  m_initialized = false;
}
