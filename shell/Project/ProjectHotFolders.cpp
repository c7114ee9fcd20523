/*
 * Keeps the hot-folder task manager's schedules in line with the project's profiles that have a
 * folder, a positive period and watching switched on. Start subscribes to the profile list and
 * runs a first Update. Later notifications run the same Update, which compares the wanted profiles
 * with m_watched and passes the differences to the manager. The manager sees a profile through an
 * adapter, whose StartImport settles the batch and starts the import. The manager must be
 * initialized before Start and still be so at Stop, or Stop does not withdraw the schedules.
 */
#include "Project/ProjectHotFolders.h"

#include "ProfileImport.h"
#include "QelError.h"

namespace {

class CHotFolderTaskProfile : public IHotFolderTaskProfile {
public:
  explicit CHotFolderTaskProfile(Qel::CPtr<FormsController::IHotFolderProfile> profile)
      : m_profile(std::move(profile)) {}

  Qel::CUnicodeString GetName() const override { return m_profile->GetName(); }
  Qel::CTimeSpan GetCheckPeriod() const override { return m_profile->GetCheckPeriod(); }
  bool CreatesNewBatch() const override { return m_profile->GetCreateNewBatch(); }
  // The id is preset to -1, which the manager reads as the batch the work area shows, so that
  // meaning holds unless the profile supplies another id.
  int64_t GetTargetBatchId() const override {
    Qel::CUnicodeString name;
    int64_t id = -1;
    m_profile->GetTargetBatch(name, id);
    return id;
  }

  // Recognition after adding is the batch's own work once the pages are in; the import only adds them.
  Qel::CPtr<FormsController::IBackgroundTask> StartImport(FormsController::IProject* workspace,
                                                          FormsController::IBatch* target, bool) override {
    if (!workspace) Qel::GenerateInternalError();
    Qel::CPtr<FormsController::IBatch> batch(target);
    // A tick with nothing to take makes no empty batch.
    if (!batch && m_profile->GetCreateNewBatch() && !ScanManager::ProfileHasWork(*m_profile)) return nullptr;
    // A batch made for this run goes again when the run takes nothing (its files still settling).
    const bool made = !batch && m_profile->GetCreateNewBatch();
    // Whether this run makes the batch had to be settled before this line, because batch is no
    // longer null after it. A batch handed in by the manager leaves made false, so a refused
    // import does not delete it.
    if (!batch) batch = ScanManager::ProfileTargetBatch(*workspace, *m_profile);
    // A profile that names no batch and makes none has nowhere to put the files.
    if (!batch) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_BATCH_MISSING").Param(m_profile->GetName()).Param(""));
    try {
      return ScanManager::StartProfileImport(*m_profile, *batch, made);
    } catch (const Qel::CException&) {
      // Refused before any file was touched: the next tick makes its own batch.
      if (made) workspace->GetBatches()->DeleteBatch(batch.Get());
      throw;
    }
  }

private:
  Qel::CPtr<FormsController::IHotFolderProfile> m_profile;
};

}  // namespace

Qel::CPtr<IHotFolderTaskProfile> MakeHotFolderTaskProfile(
    const Qel::CPtr<FormsController::IHotFolderProfile>& profile) {
  if (!profile) Qel::GenerateInternalError();
  return Qel::CPtr<IHotFolderTaskProfile>(new CHotFolderTaskProfile(profile));
}

bool IsWatchedHotFolder(FormsController::IHotFolderProfile& profile) {
  return !profile.GetSourceName().IsEmpty() && profile.GetCheckPeriod() > Qel::CTimeSpan();
}

void CProjectHotFolders::Start() {
  FormsController::IProject* workspace = m_manager.GetWorkspace();
  if (!workspace) Qel::GenerateInternalError();
  m_profiles = workspace->GetProjectProperties()->GetHotFolderProfiles();
  if (!m_profiles) Qel::GenerateInternalError();
  m_profiles->Advise(this, 0);
  // Update looks up the user's watch switch under this identifier, so it has to be set before the
  // first Update below.
  m_projectIdentifier = workspace->GetIdentifier().Q();
  ImportProfiles::SetHotFolderWatch(this);
  Update();
}

QString CProjectHotFolders::GetProjectIdentifier() const { return m_projectIdentifier; }

bool CProjectHotFolders::IsScheduled(const QString& name) const { return m_watched.count(name) > 0; }

Qel::CPtr<FormsController::IBackgroundTask> CProjectHotFolders::FindTask(const QString& name) const {
  return m_manager.IsInitialized() ? m_manager.FindTask(Qel::CUnicodeString(name)) : nullptr;
}

// Withdraws in the reverse direction of Start. The global watch is cleared only if it is still
// this object, so a watch set by another project stays. With m_profiles null afterwards, a late
// Update returns at once, and a second Stop finds nothing to remove.
void CProjectHotFolders::Stop() {
  if (ImportProfiles::GetHotFolderWatch() == this) ImportProfiles::SetHotFolderWatch(nullptr);
  if (m_profiles) m_profiles->Unadvise(this);
  if (m_manager.IsInitialized()) {
    for (auto& [name, watched] : m_watched) m_manager.RemoveProfile(watched.adapter.Get());
  }
  m_watched.clear();
  m_profiles = nullptr;
}

void CProjectHotFolders::Update() {
  if (!m_profiles || !m_manager.IsInitialized()) return;
  // Keyed by name, as the manager's schedules are: of two profiles with the same name, the later
  // one in the list wins.
  std::map<QString, Qel::CPtr<FormsController::IHotFolderProfile>> wanted;
  for (int i = 0; i < m_profiles->GetCount(); i++) {
    Qel::CPtr<FormsController::IHotFolderProfile> profile = m_profiles->GetProfile(i);
    if (profile && IsWatchedHotFolder(*profile) &&
        ImportProfiles::IsHotFolderWatchEnabled(m_projectIdentifier, profile->GetName().Q()))
      wanted[profile->GetName().Q()] = profile;
  }
  // Dropped profiles go before new ones are added. A profile renamed from "A" to "B" loses its
  // schedule under "A" here and is added below as "B", which also imports it at once.
  for (auto it = m_watched.begin(); it != m_watched.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    m_manager.RemoveProfile(it->second.adapter.Get());
    it = m_watched.erase(it);
  }
  for (auto& [name, profile] : wanted) {
    const int64_t period = profile->GetCheckPeriod().GetTotalMilliseconds();
    auto found = m_watched.find(name);
    if (found == m_watched.end()) {
      CWatched watched{MakeHotFolderTaskProfile(profile), profile, period};
      // Recorded before AddProfile, which runs the first import immediately, so that a call to
      // Update or IsScheduled made during it already finds the name.
      m_watched.emplace(name, watched);
      m_manager.AddProfile(watched.adapter.Get());
      continue;
    }
    // Only a new period re-arms the timer: any other change of the profile is read at the next import.
    if (found->second.profile.Get() != profile.Get()) {
      // Same name but another profile object, as after a delete and re-create. The old adapter
      // must be the one removed, since the manager counts running imports per profile object.
      // m_watched keeps the old profile alive, so its address cannot be reused and the pointer
      // comparison holds.
      m_manager.RemoveProfile(found->second.adapter.Get());
      found->second = CWatched{MakeHotFolderTaskProfile(profile), profile, period};
      m_manager.AddProfile(found->second.adapter.Get());
    } else if (found->second.periodMs != period) {
      // For example, a change from 60000 to 300000 ms re-arms the timer without the immediate
      // import that AddProfile would start.
      found->second.periodMs = period;
      m_manager.UpdateProfile(found->second.adapter.Get());
    }
  }
}

// The lists of changed elements are ignored: Update works from the whole collection, so a repeated
// or combined notification gives the same result.
void CProjectHotFolders::OnCollectionChanged(Qel::IObject*, const CElements*, const CElements*, const CElements*) {
  Update();
}

void CProjectHotFolders::OnCollectionReset(Qel::IObject*) { Update(); }
