/*
 * Keeps the user's scanning profiles as one list per process and writes the whole list to one file
 * after a change made through a setter or the collection. A profile with a store pointer is
 * attached: its setters take the store's lock, change the value, save, and put the old value back
 * if saving fails. A profile without one is detached and just changes in memory. The list is read
 * at first use, and its parser also serves to count the profiles in bytes that are not to be
 * loaded. The collection objects hold no profiles themselves and work on the shared store.
 */
#include "ScanningProfiles.h"

#include "QelArchive.h"
#include "QelFile.h"
#include "QelSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <mutex>

namespace FormsController {

namespace {

// Version 1 had no loading and grouping options: such profiles read with the defaults.
constexpr int32_t ProfilesFileVersion = 2;
// The file is read whole; a larger one is no profile file of ours.
constexpr qint64 MaxProfilesFileBytes = 16 * 1024 * 1024;

class CProfileStore;

class CScanningProfile : public IScanningProfile {
public:
  // Takes the name unchecked: callers adding to the list run CheckNewName first, and Parse checks
  // after reading. Each profile gets option objects of its own, which Exchange and CopyValuesFrom
  // later fill in place.
  CScanningProfile(CProfileStore* store, Qel::CUnicodeString name, Qel::CUnicodeString source, int type)
      : m_store(store),
        m_name(std::move(name)),
        m_source(std::move(source)),
        m_type(type),
        m_settings(ScanManager::CreateScanSourceSettings()),
        m_loading(CreateImageLoadingOptions()),
        m_grouping(CreateImageGroupingOptions()) {}
  // A detached profile, as the class factory makes it and as Serialize uses it for scratch copies.
  CScanningProfile() : CScanningProfile(nullptr, Qel::CUnicodeString(), Qel::CUnicodeString(), 0) {}

  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ScanningProfile"; }
  void Serialize(Qel::CArchive& archive) override;
  // Gives the profile's own object, not a copy as GetScanSourceSettings does;
  // SetImageLoadingOptions is the way that also saves.
  Qel::CPtr<IImageLoadingOptions> GetImageLoadingOptions() override { return m_loading; }
  Qel::CPtr<IImageGroupingOptions> GetImageGroupingOptions() override { return m_grouping; }
  void SetImageLoadingOptions(const Qel::CPtr<IImageLoadingOptions>& options) override;
  void SetImageGroupingOptions(const Qel::CPtr<IImageGroupingOptions>& options) override;

  int GetKind() const override { return IPK_Scanning; }
  Qel::CUnicodeString GetName() const override;
  void SetName(const Qel::CUnicodeString& name) override;
  Qel::CUnicodeString GetSourceName() const override;
  int GetSourceType() const override { return m_type; }
  Qel::CUnicodeString GetComment() const override;
  void SetComment(const Qel::CUnicodeString& comment) override;
  int GetSettingsDialogStyle() const override;
  void SetSettingsDialogStyle(int style) override;
  bool IsSettingsDialogStyleSupported(int style) const override { return style == SDS_Program; }
  bool GetSettingsDialogFlag() const override;
  void SetSettingsDialogFlag(bool flag) override;
  bool GetSecondOptionFlag() const override;
  void SetSecondOptionFlag(bool flag) override;
  void ShowSourceSettingsDialog() override {
    Qel::ThrowError(Qel::CError("MSG_SCN_NO_SOURCE_DIALOG").Param(GetSourceName()));
  }
  Qel::CPtr<ScanManager::IScanSourceSettings> GetScanSourceSettings() const override;
  void SetScanSourceSettings(const Qel::CPtr<ScanManager::IScanSourceSettings>& settings) override;
  // GetSourceName releases its own lock before the scan support is called, so this method does not
  // itself hold the list locked while a source is being asked.
  Qel::CPtr<ScanManager::IScanSourceSettings> CreateScanSourceSettings() const override {
    return Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager")
        ->CreateDefaultSettings(GetSourceName(), m_type);
  }
  Qel::CPtr<ScanManager::IScanSourceCapabilities> GetSourceCapabilities() const override {
    return Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager")
        ->GetSourceCapabilities(GetSourceName(), m_type);
  }

  // Under the store's lock.
  void Exchange(Qel::CArchive& archive, int32_t version = ProfilesFileVersion);
  // Leaves out name, source and type, which callers set themselves. Fields are written directly,
  // not through the setters, so nothing is saved here and the caller decides when to save.
  void CopyValuesFrom(const CScanningProfile& other) {
    m_comment = other.m_comment;
    m_style = other.m_style;
    m_dialogFlag = other.m_dialogFlag;
    m_secondFlag = other.m_secondFlag;
    Qel::CopyObject(*m_settings, *other.m_settings);
    Qel::CopyObject(*m_loading, *other.m_loading);
    Qel::CopyObject(*m_grouping, *other.m_grouping);
  }
  // Takes no lock, unlike GetName: it is for callers that hold the store's lock, or for profiles
  // still private to Parse.
  const Qel::CUnicodeString& Name() const { return m_name; }
  void Detach() { m_store = nullptr; }

private:
  template <class T>
  void Change(T& field, const T& value);
  template <class I>
  void ChangeOptions(I& own, const I& values);

  // Null for a detached profile: one from the class factory, a scratch copy, one parsed for
  // counting, or one deleted from the list.
  CProfileStore* m_store;
  Qel::CUnicodeString m_name;
  Qel::CUnicodeString m_source;
  int m_type;
  Qel::CUnicodeString m_comment;
  int m_style = SDS_Program;
  bool m_dialogFlag = false;
  bool m_secondFlag = false;
  Qel::CPtr<ScanManager::IScanSourceSettings> m_settings;
  Qel::CPtr<IImageLoadingOptions> m_loading;
  Qel::CPtr<IImageGroupingOptions> m_grouping;
};

// The one list of the process, loaded from the user's file at first use.
class CProfileStore {
public:
  static CProfileStore& Instance() {
    static CProfileStore store;
    return store;
  }
  // Recursive because CopyProfile holds it while calling the original's GetSourceName, which takes
  // it again.
  std::recursive_mutex& Lock() { return m_lock; }

  // Gives the live list, so the caller has to hold the lock for as long as it uses the reference.
  // Throws when the file cannot be loaded.
  std::vector<Qel::CPtr<CScanningProfile>>& Profiles() {
    Load();
    return m_profiles;
  }

  // Case is ignored but spaces count: "office" finds "Office", while "Office " does not.
  Qel::CPtr<CScanningProfile> Find(const Qel::CUnicodeString& name) {
    for (const auto& p : Profiles())
      if (p->Name().Q().compare(name.Q(), Qt::CaseInsensitive) == 0) return p;
    return nullptr;
  }

  // Trimming serves the emptiness test alone; the name itself is compared and kept with its
  // spaces.
  void CheckNewName(const Qel::CUnicodeString& name) {
    if (name.Q().trimmed().isEmpty()) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NAME_EMPTY"));
    if (Find(name)) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NAME_TAKEN").Param(name));
  }

  // Writes the whole list; on failure the change that was made is taken back by the caller.
  void Save() {
    // The list is serialized to memory first, so an error while doing so leaves the file on disk
    // untouched. m_profiles is used here without loading, so the list must already be loaded, or
    // an empty list would replace the stored one; callers get here through Profiles() or through
    // an attached profile, which exists only after loading.
    Qel::CMemoryFile memory;
    {
      Qel::CArchive archive(&memory, Qel::CArchive::store);
      archive << ProfilesFileVersion << int32_t(m_profiles.size());
      for (const auto& p : m_profiles) p->Exchange(archive);
      // Closed before GetData below, so that the memory file holds the complete archive when its
      // bytes are taken.
      archive.Close();
    }
    const QString path = ScanningProfilesFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit. If opening,
    // writing or committing fails, the previous profiles stay in place.
    QSaveFile file(path);
    const QByteArray data = memory.GetData();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
      Qel::ThrowFileException(path, file.errorString());
  }

  // The profiles of a file's bytes; a file that is none of ours raises MSG_SCN_PROFILES_UNREADABLE naming it.
  static std::vector<Qel::CPtr<CScanningProfile>> Parse(CProfileStore* owner, const QByteArray& bytes,
                                                        const QString& path) {
    // Works on local data alone and returns a list only when all of it was read. The owner becomes
    // the store pointer of each profile; null gives detached ones.
    Qel::CMemoryFile memory(bytes);
    std::vector<Qel::CPtr<CScanningProfile>> profiles;
    try {
      Qel::CArchive archive(&memory, Qel::CArchive::load);
      int32_t version = 0, count = 0;
      archive >> version >> count;
      // Versions 1 and 2 are accepted, so 3 is refused. The limit on the count stops a damaged
      // number from driving a huge loop.
      if (version < 1 || version > ProfilesFileVersion || count < 0 || count > 100000)
        Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
      for (int i = 0; i < count; ++i) {
        // Starts out nameless and with default options; Exchange fills in what the file's version
        // holds, so the rest keeps its defaults.
        auto profile = Qel::MakeObject<CScanningProfile>(owner, Qel::CUnicodeString(), Qel::CUnicodeString(), 0);
        profile->Exchange(archive, version);
        // Profiles are chosen by name: a file with a nameless one or two of one name is none this program wrote,
        // and which of two would be used is anybody's guess.
        const QString name = profile->Name().Q();
        // Compared without regard to case, as Find does: "Office" and "OFFICE" in one file make it
        // unreadable, since Find could reach only the first.
        if (name.trimmed().isEmpty() ||
            std::any_of(profiles.begin(), profiles.end(), [&](const Qel::CPtr<CScanningProfile>& p) {
              return p->Name().Q().compare(name, Qt::CaseInsensitive) == 0;
            }))
          Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
        profiles.push_back(profile);
      }
    } catch (const Qel::CException&) {
      // The file stays as it is: nothing is written over profiles that could not be read.
      Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
    }
    return profiles;
  }

private:
  void Load() {
    // Set at the very end, so a failed load is tried again at the next use. Until one succeeds
    // Profiles() throws, which keeps additions and deletions from saving over an unreadable file.
    if (m_loaded) return;
    const QString path = ScanningProfilesFile();
    const QFileInfo info(path);
    // A missing file is the normal first start and leaves an empty list. Something at that path
    // that is not a file, such as a folder, is an error.
    if (info.exists()) {
      if (!info.isFile() || info.size() > MaxProfilesFileBytes)
        Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) Qel::ThrowFileException(path, file.errorString());
      // Read within the bound also when the file grew since it was looked at.
      const QByteArray bytes = file.read(MaxProfilesFileBytes + 1);
      // The read asked for one byte more than the limit of 16777216, so getting 16777217 bytes
      // shows that the file is too large.
      if (bytes.size() > MaxProfilesFileBytes) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
      // Parsed into a local list first: if this throws, m_profiles has not been touched.
      std::vector<Qel::CPtr<CScanningProfile>> profiles = Parse(this, bytes, path);
      m_profiles = std::move(profiles);
    }
    m_loaded = true;
  }

  std::recursive_mutex m_lock;
  bool m_loaded = false;
  std::vector<Qel::CPtr<CScanningProfile>> m_profiles;
};

// Sets one field with save and rollback. For m_settings the field is a pointer, so putting the old
// pointer back restores the whole settings object.
template <class T>
void CScanningProfile::Change(T& field, const T& value) {
  if (!m_store) {
    field = value;
    return;
  }
  std::lock_guard lock(m_store->Lock());
  T old = std::exchange(field, value);
  try {
    m_store->Save();
  } catch (...) {
    // On failure alone: what was not saved is taken back.
    field = old;
    throw;
  }
}

// Locks through Instance(), not m_store, so that it works for a detached profile too. The string
// is copied under the lock because Change may be replacing it on another thread.
Qel::CUnicodeString CScanningProfile::GetName() const {
  std::lock_guard lock(CProfileStore::Instance().Lock());
  return m_name;
}
void CScanningProfile::SetName(const Qel::CUnicodeString& name) {
  if (m_store) {
    std::lock_guard lock(m_store->Lock());
    // A change of case alone, "office" to "Office", must skip CheckNewName: Find would hit this
    // very profile and report the name as taken. A detached profile is in no list, so its name is
    // not checked.
    if (name.Q().compare(m_name.Q(), Qt::CaseInsensitive) != 0)
      m_store->CheckNewName(name);
    else if (name.Q().trimmed().isEmpty())
      Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NAME_EMPTY"));
  }
  Change(m_name, name);
}
Qel::CUnicodeString CScanningProfile::GetSourceName() const {
  std::lock_guard lock(CProfileStore::Instance().Lock());
  return m_source;
}
Qel::CUnicodeString CScanningProfile::GetComment() const {
  std::lock_guard lock(CProfileStore::Instance().Lock());
  return m_comment;
}
void CScanningProfile::SetComment(const Qel::CUnicodeString& comment) { Change(m_comment, comment); }
int CScanningProfile::GetSettingsDialogStyle() const { return m_style; }
void CScanningProfile::SetSettingsDialogStyle(int style) {
  // Accepts SDS_Program alone, although a profile read from a file may carry SDS_Source, which
  // Exchange keeps.
  if (!IsSettingsDialogStyleSupported(style)) Qel::GenerateInternalError();
  Change(m_style, style);
}
bool CScanningProfile::GetSettingsDialogFlag() const { return m_dialogFlag; }
void CScanningProfile::SetSettingsDialogFlag(bool flag) { Change(m_dialogFlag, flag); }
bool CScanningProfile::GetSecondOptionFlag() const { return m_secondFlag; }
void CScanningProfile::SetSecondOptionFlag(bool flag) { Change(m_secondFlag, flag); }

Qel::CPtr<ScanManager::IScanSourceSettings> CScanningProfile::GetScanSourceSettings() const {
  std::lock_guard lock(CProfileStore::Instance().Lock());
  // A copy, so edits to it reach the profile only through SetScanSourceSettings, which saves them.
  return Qel::Duplicate(m_settings);
}

void CScanningProfile::SetScanSourceSettings(const Qel::CPtr<ScanManager::IScanSourceSettings>& settings) {
  // Duplicated before anything changes: the profile does not share the caller's object, and a
  // failing copy leaves it as it was.
  Qel::CPtr<ScanManager::IScanSourceSettings> copy = Qel::Duplicate(settings);
  Change(m_settings, copy);
}

// Copies the values into the existing object instead of swapping pointers as Change does, so
// options handed out earlier still belong to this profile. The rollback therefore needs a full
// copy of the old values.
template <class I>
void CScanningProfile::ChangeOptions(I& own, const I& values) {
  if (!m_store) {
    Qel::CopyObject(own, values);
    return;
  }
  std::lock_guard lock(m_store->Lock());
  const Qel::CPtr<Qel::IObject> before = Qel::DuplicateObject(own);
  Qel::CopyObject(own, values);
  try {
    m_store->Save();
  } catch (...) {
    // On failure alone: what was not saved is taken back.
    Qel::CopyObject(own, *before);
    throw;
  }
}

void CScanningProfile::SetImageLoadingOptions(const Qel::CPtr<IImageLoadingOptions>& options) {
  ChangeOptions<IImageLoadingOptions>(*m_loading, *options);
}

void CScanningProfile::SetImageGroupingOptions(const Qel::CPtr<IImageGroupingOptions>& options) {
  ChangeOptions<IImageGroupingOptions>(*m_grouping, *options);
}

void CScanningProfile::Serialize(Qel::CArchive& archive) {
  // Storing, and reading into a detached profile, need no save or name check, so the fields are
  // exchanged directly.
  if (archive.IsStoring() || !m_store) {
    std::lock_guard lock(CProfileStore::Instance().Lock());
    Exchange(archive);
    return;
  }
  // A copy copied back: read into a detached profile first, then take its values under the store's rules.
  auto copy = Qel::MakeObject<CScanningProfile>();
  // An archive that breaks off throws here, before the attached profile has been touched.
  copy->Exchange(archive);
  std::lock_guard lock(m_store->Lock());
  if (copy->m_name.Q().compare(m_name.Q(), Qt::CaseInsensitive) != 0)
    m_store->CheckNewName(copy->m_name);
  else if (copy->m_name.Q().trimmed().isEmpty())
    Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NAME_EMPTY"));
  // Holds the old state for the rollback. It is detached, so filling it saves nothing; name,
  // source and type are set by hand because CopyValuesFrom leaves them out.
  auto before = Qel::MakeObject<CScanningProfile>();
  before->m_name = m_name;
  before->m_source = m_source;
  before->m_type = m_type;
  before->CopyValuesFrom(*this);
  m_name = copy->m_name;
  m_source = copy->m_source;
  m_type = copy->m_type;
  CopyValuesFrom(*copy);
  try {
    // One save for the whole set of values; going through the setters would write the file once
    // per field and could stop halfway.
    m_store->Save();
  } catch (...) {
    // On failure alone: what was not saved is taken back.
    m_name = before->m_name;
    m_source = before->m_source;
    m_type = before->m_type;
    CopyValuesFrom(*before);
    throw;
  }
}

// Both directions of a profile's record. Storing uses the current layout, and so do copies in
// memory; just Parse passes another version, the one read from the file. A new field needs a
// higher ProfilesFileVersion and a test like the one at the end.
void CScanningProfile::Exchange(Qel::CArchive& archive, int32_t version) {
  if (archive.IsStoring()) {
    archive << m_name << m_source << int32_t(m_type) << m_comment << int32_t(m_style) << uint8_t(m_dialogFlag)
            << uint8_t(m_secondFlag);
  } else {
    int32_t type = 0, style = 0;
    uint8_t dialogFlag = 0, secondFlag = 0;
    archive >> m_name >> m_source >> type >> m_comment >> style >> dialogFlag >> secondFlag;
    // Stored kinds the platform cannot scan with are kept as they are.
    m_type = type;
    // Any stored style other than SDS_Source becomes SDS_Program, so 7 reads as SDS_Program.
    m_style = style == SDS_Source ? SDS_Source : SDS_Program;
    m_dialogFlag = dialogFlag != 0;
    m_secondFlag = secondFlag != 0;
  }
  m_settings->Serialize(archive);
  // In a version 1 file the next profile starts right here; reading options would eat into it.
  if (version >= 2) {
    m_loading->Serialize(archive);
    m_grouping->Serialize(archive);
  }
}

class CScanningProfiles : public IScanningProfiles {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ScanningProfiles"; }
  int GetCount() const override {
    std::lock_guard lock(m_store.Lock());
    return int(m_store.Profiles().size());
  }
  // Returns the listed profile itself, so its setters change the list and save.
  Qel::CPtr<IScanningProfile> GetAt(int index) const override {
    std::lock_guard lock(m_store.Lock());
    auto& profiles = m_store.Profiles();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    return profiles[size_t(index)];
  }
  Qel::CPtr<IScanningProfile> CopyProfile(const Qel::CUnicodeString& name,
                                          const Qel::CPtr<IScanningProfile>& source) override {
    std::lock_guard lock(m_store.Lock());
    // The original may be detached, for example a deleted profile, but it has to be of this class,
    // because CopyValuesFrom reads its members directly.
    const auto* original = dynamic_cast<const CScanningProfile*>(source.Get());
    if (!original) Qel::GenerateInternalError();
    m_store.CheckNewName(name);
    auto copy = Qel::MakeObject<CScanningProfile>(&m_store, name, original->GetSourceName(), original->GetSourceType());
    // The copy has a store pointer but is not yet in the list; filling it writes nothing, and
    // Insert does the one save.
    copy->CopyValuesFrom(*original);
    Insert(copy);
    return copy;
  }
  Qel::CPtr<IScanningProfile> AddProfile(const Qel::CUnicodeString& name, const Qel::CUnicodeString& sourceName,
                                         int sourceType) override {
    std::lock_guard lock(m_store.Lock());
    m_store.CheckNewName(name);
    auto profile = Qel::MakeObject<CScanningProfile>(&m_store, name, sourceName, sourceType);
    Insert(profile);
    return profile;
  }
  void DeleteProfile(const Qel::CPtr<IScanningProfile>& profile) override {
    std::lock_guard lock(m_store.Lock());
    auto& profiles = m_store.Profiles();
    // Looks for the same object, not the same name. Null or a foreign implementation gives a null
    // pointer, which matches no entry and ends in the internal error.
    const auto at = std::find(profiles.begin(), profiles.end(),
                              Qel::CPtr<CScanningProfile>(dynamic_cast<CScanningProfile*>(profile.Get())));
    if (at == profiles.end()) Qel::GenerateInternalError();
    // Keeps the profile alive past the erase, so that it can be put back.
    const Qel::CPtr<CScanningProfile> removed = *at;
    // Taken before the erase, which invalidates the iterator. If deleting the second of three
    // fails to save, index 1 puts it back between the other two.
    const auto index = at - profiles.begin();
    profiles.erase(at);
    try {
      m_store.Save();
    } catch (...) {
      // On failure alone: what was not saved is taken back.
      profiles.insert(profiles.begin() + index, removed);
      throw;
    }
    // Done after the save succeeded, so a profile put back stays attached. Whoever still holds the
    // deleted one can go on using it, but its setters no longer write the file.
    removed->Detach();
  }

private:
  // Expects the lock to be held and the name checked. New profiles go to the end, so pop_back
  // takes back exactly this one.
  void Insert(const Qel::CPtr<CScanningProfile>& profile) {
    auto& profiles = m_store.Profiles();
    profiles.push_back(profile);
    try {
      m_store.Save();
    } catch (...) {
      // On failure alone: what was not saved is taken back.
      profiles.pop_back();
      throw;
    }
  }
  CProfileStore& m_store = CProfileStore::Instance();
};

}  // namespace

// Applies the same rules as loading but leaves the store and its list alone; unreadable bytes
// throw instead of counting as 0. The path serves the error message only.
int CountScanningProfilesOf(const QByteArray& bytes, const QString& path) {
  if (bytes.size() > MaxProfilesFileBytes) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILES_UNREADABLE").Param(path));
  return int(CProfileStore::Parse(nullptr, bytes, path).size());
}

QString ScanningProfilesFile() {
  return QFileInfo(Qel::GetUserSettingsFile().Q()).absolutePath() + QLatin1String("/scanning-profiles.dat");
}

void RegisterScanningProfileClasses() {
  ScanManager::RegisterScanClasses();
  // A profile copies its image options through the class factory.
  RegisterImportOptionClasses();
  // Makes a repeated call harmless for the two registrations below; the class tested is the one
  // registered last.
  if (Qel::IsRegisteredClassName("Pellomar7Controller.ScanningProfiles")) return;
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ScanningProfile",
                                    [] { return static_cast<Qel::IObject*>(new CScanningProfile); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ScanningProfiles",
                                    [] { return static_cast<Qel::IObject*>(new CScanningProfiles); });
}

}  // namespace FormsController
