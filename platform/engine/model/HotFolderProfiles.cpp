// The project's hot-folder profiles: a named row each, with its settings in one versioned record beside it.

#include "EngineModel.h"

#include "EngineArchive.h"
#include "EngineHotFolder.h"
#include "QelFile.h"

#include <QUuid>
#include <climits>

namespace FormsController {

namespace {

// Version 2 adds whether an FTP folder may be read without TLS; a record of version 1 reads as not.
constexpr int32_t ProfileVersion = 2;
// Two seconds. A new profile starts with it, and a record holding a negative settle time falls
// back to it; a stored 0 is kept as it is.
constexpr int64_t DefaultSettleMs = 2000;
// A profile's record is its paths, masks and a few registration values: a larger one is no record the engine wrote.
constexpr qsizetype MaxProfileSettingsBytes = 1024 * 1024;

// Declared ahead because a profile holds only a pointer to its list. The members that call into
// the list, such as SetName and Save, are defined after both classes for the same reason.
class CHotFolderProfileList;

// A profile is in one of two states. Detached (no list), its setters change memory only. Attached
// to a list, a setter that changes the settings also writes the whole record to the store and
// tells the list's sinks, and takes the change back if that raises an error. The name lives in the
// profile's row, not in the settings record, so it goes its own way through SetName.
class CHotFolderProfile : public IHotFolderProfile {
public:
  CHotFolderProfile() : m_loading(CreateImageLoadingOptions()), m_grouping(CreateImageGroupingOptions()) {}

  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.HotFolderProfile"; }
  int GetKind() const override { return IPK_HotFolder; }
  Qel::CUnicodeString GetName() const override { return m_name; }
  void SetName(const Qel::CUnicodeString& name) override;
  Qel::CUnicodeString GetSourceName() const override { return m_folder; }
  Qel::CUnicodeString GetComment() const override { return m_comment; }
  void SetComment(const Qel::CUnicodeString& comment) override { Change(m_comment, comment); }
  Qel::CPtr<IImageLoadingOptions> GetImageLoadingOptions() override { return m_loading; }
  Qel::CPtr<IImageGroupingOptions> GetImageGroupingOptions() override { return m_grouping; }

  void SetFolder(const Qel::CUnicodeString& folder) override { Change(m_folder, folder); }
  Qel::CUnicodeString GetFileMask() const override { return m_mask; }
  void SetFileMask(const Qel::CUnicodeString& mask) override { Change(m_mask, mask); }
  Qel::CTimeSpan GetCheckPeriod() const override { return Qel::CTimeSpan(m_periodMs); }
  // A negative period is the caller's error here, while ExchangeSettings turns a negative one read
  // from a record into 0. The other range checks in the setters are paired with a fallback there
  // in the same way, so the two must be changed together.
  void SetCheckPeriod(Qel::CTimeSpan period) override {
    if (period.GetTotalMilliseconds() < 0) Qel::GenerateInternalError();
    Change(m_periodMs, period.GetTotalMilliseconds());
  }
  Qel::CTimeSpan GetSettleTime() const override { return Qel::CTimeSpan(m_settleMs); }
  void SetSettleTime(Qel::CTimeSpan settle) override {
    if (settle.GetTotalMilliseconds() < 0) Qel::GenerateInternalError();
    Change(m_settleMs, settle.GetTotalMilliseconds());
  }
  bool GetCreateNewBatch() const override { return m_createNewBatch; }
  void SetCreateNewBatch(bool create) override { Change(m_createNewBatch, create); }
  int64_t GetBatchTypeId() const override { return m_batchTypeId; }
  void SetBatchTypeId(int64_t id) override { Change(m_batchTypeId, id); }
  std::vector<CProfileRegistrationValue> GetRegistrationParameters() const override { return m_registration; }
  void SetRegistrationParameters(const std::vector<CProfileRegistrationValue>& values) override {
    Change(m_registration, values);
  }
  int GetPriority() const override { return m_priority; }
  void SetPriority(int priority) override {
    if (priority < 0 || priority > 4) Qel::GenerateInternalError();
    Change(m_priority, priority);
  }
  int GetMinImagesPerBatch() const override { return m_minImages; }
  void SetMinImagesPerBatch(int count) override {
    if (count < 0) Qel::GenerateInternalError();
    Change(m_minImages, count);
  }
  int GetMaxImagesPerBatch() const override { return m_maxImages; }
  // At least 1, unlike the minimum, which may be 0. The two limits are checked separately and not
  // against each other.
  void SetMaxImagesPerBatch(int count) override {
    if (count < 1) Qel::GenerateInternalError();
    Change(m_maxImages, count);
  }
  bool GetBatchesByDescription() const override { return m_byDescription; }
  void SetBatchesByDescription(bool byDescription) override { Change(m_byDescription, byDescription); }
  int GetDescriptionFormat() const override { return m_descriptionFormat; }
  void SetDescriptionFormat(int format) override {
    if (format < HDF_Empty || format > HDF_Subfolders) Qel::GenerateInternalError();
    Change(m_descriptionFormat, format);
  }
  Qel::CUnicodeString GetDescriptionExtension() const override { return m_descriptionExtension; }
  void SetDescriptionExtension(const Qel::CUnicodeString& extension) override {
    Change(m_descriptionExtension, extension);
  }
  void GetTargetBatch(Qel::CUnicodeString& name, int64_t& id) const override {
    name = m_targetName;
    id = m_targetId;
  }
  // Both fields change inside one ChangeAll, so an attached profile is written once and its sinks
  // never see the new name with the old id.
  void SetTargetBatch(const Qel::CUnicodeString& name, int64_t id) override {
    ChangeAll([&] {
      m_targetName = name;
      m_targetId = id;
    });
  }
  bool GetDeleteProcessedFiles() const override { return m_deleteProcessed; }
  void SetDeleteProcessedFiles(bool remove) override { Change(m_deleteProcessed, remove); }
  Qel::CUnicodeString GetProcessedFolder() const override { return m_processedFolder; }
  void SetProcessedFolder(const Qel::CUnicodeString& folder) override { Change(m_processedFolder, folder); }
  Qel::CUnicodeString GetExceptionsFolder() const override { return m_exceptionsFolder; }
  void SetExceptionsFolder(const Qel::CUnicodeString& folder) override { Change(m_exceptionsFolder, folder); }
  bool GetExceptionsOption() const override { return m_exceptionsOption; }
  void SetExceptionsOption(bool option) override { Change(m_exceptionsOption, option); }
  bool GetPlainFtp() const { return m_plainFtp; }
  void SetPlainFtp(bool plain) { Change(m_plainFtp, plain); }
  // Copies the values into the options object the profile already holds instead of swapping the
  // pointer, so a pointer handed out earlier by the getter still refers to this profile's options.
  void SetImageLoadingOptions(const Qel::CPtr<IImageLoadingOptions>& options) override {
    ChangeAll([&] { Qel::CopyObject(*m_loading, *options); });
  }
  void SetImageGroupingOptions(const Qel::CPtr<IImageGroupingOptions>& options) override {
    ChangeAll([&] { Qel::CopyObject(*m_grouping, *options); });
  }

  // The name and the settings. Loading into a profile of the project (a copy copied back) writes it there; a
  // name taken by another profile is refused and the profile stays as it was.
  void Serialize(Qel::CArchive& archive) override;

  // Everything but the name, as kept beside the profile's row.
  QByteArray Settings() const {
    Qel::CMemoryFile memory;
    {
      Qel::CArchive archive(&memory, Qel::CArchive::store);
      // ExchangeSettings serves both directions and so cannot be const. With a storing archive it
      // only reads the fields, which is what makes the cast acceptable.
      const_cast<CHotFolderProfile*>(this)->ExchangeSettings(archive);
      archive.Close();
    }
    return memory.GetData();
  }
  // Changes memory only and writes nothing to the store. The size is checked before anything is
  // read, but a record that fails halfway leaves the earlier fields already replaced. Callers must
  // therefore discard the profile, as Load does, or apply an earlier snapshot.
  void ApplySettings(const QByteArray& data) {
    if (data.size() > MaxProfileSettingsBytes) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    Qel::CMemoryFile memory(data);
    Qel::CArchive archive(&memory, Qel::CArchive::load);
    ExchangeSettings(archive);
  }

  // Takes the name from the row, because the settings record has none. From here on the setters
  // write to the store, so the settings must be in place before this call.
  void Attach(CHotFolderProfileList* list, const CNamedRow& row) {
    m_list = list;
    m_row = row;
    m_name = row.name;
  }
  void Detach() { m_list = nullptr; }
  CHotFolderProfileList* List() const { return m_list; }
  int64_t Id() const { return m_row.id; }
  void SetNameDetached(const QString& name) { m_name = name; }

private:
  void ExchangeSettings(Qel::CArchive& archive);
  // Writes the settings of a profile of the project; a change that cannot be written is taken back.
  void Save();
  // T is deduced from both arguments, so the value must have exactly the type of the field.
  template <class T>
  void Change(T& field, const T& value) {
    ChangeAll([&] { field = value; });
  }
  // Runs the change as one step. For example, with priority 2 in an attached profile,
  // SetPriority(3) takes a snapshot holding 2, sets 3 and saves. If Save raises an error, the
  // snapshot brings back 2 and the error goes on to the caller. The snapshot is a full settings
  // record, so a change may touch several fields, but the name is not covered by it.
  template <class F>
  void ChangeAll(F change) {
    if (!m_list) {
      change();
      return;
    }
    const QByteArray before = Settings();
    change();
    try {
      Save();
    } catch (...) {
      // On failure alone: the profile stays as it was.
      ApplySettings(before);
      throw;
    }
  }

  // Not an owning pointer; null means detached. The list clears it through Detach when it deletes
  // the profile or is itself destroyed.
  CHotFolderProfileList* m_list = nullptr;
  // Gives the id under which the store is addressed. Its name is kept equal to m_name whenever an
  // attached profile is renamed.
  CNamedRow m_row;
  Qel::CUnicodeString m_name;
  Qel::CUnicodeString m_folder;
  Qel::CUnicodeString m_comment;
  Qel::CUnicodeString m_mask;
  int64_t m_periodMs = 0;
  int64_t m_settleMs = DefaultSettleMs;
  bool m_createNewBatch = false;
  int64_t m_batchTypeId = 0;
  std::vector<CProfileRegistrationValue> m_registration;
  int m_priority = 2;
  int m_minImages = 0;
  // In effect no upper limit; a record with a maximum below 1 falls back to it too.
  int m_maxImages = INT_MAX;
  bool m_byDescription = false;
  int m_descriptionFormat = HDF_Empty;
  Qel::CUnicodeString m_descriptionExtension;
  Qel::CUnicodeString m_targetName;
  int64_t m_targetId = -1;
  bool m_deleteProcessed = false;
  Qel::CUnicodeString m_processedFolder;
  Qel::CUnicodeString m_exceptionsFolder;
  bool m_exceptionsOption = false;
  bool m_plainFtp = false;
  Qel::CPtr<IImageLoadingOptions> m_loading;
  Qel::CPtr<IImageGroupingOptions> m_grouping;
};

// Holds the project's profiles in memory, in step with the store. Adding, deleting and renaming go
// to the store first, then change the objects, and tell the sinks last, so an error from the store
// leaves the list as it was and no sink hears of it.
class CHotFolderProfileList : public IHotFolderProfiles {
public:
  explicit CHotFolderProfileList(CProjectContext* context) : m_context(context) {}
  // Callers may still hold profiles after the list is gone. Detached, they go on working as plain
  // values instead of following a dangling pointer.
  ~CHotFolderProfileList() override {
    for (auto& p : m_profiles) p->Detach();
  }

  void Load() {
    // Settings are matched to rows by id. A row without a record keeps the defaults of a new
    // profile.
    std::map<int64_t, QByteArray> settings = m_context->Store().LoadImportProfileSettings();
    for (const CNamedRow& row : m_context->Store().LoadNamed(TNamedList::ImportProfiles)) {
      auto profile = Qel::MakeObject<CHotFolderProfile>();
      const auto found = settings.find(row.id);
      if (found != settings.end()) {
        try {
          // Done before Attach, so reading the stored settings does not write them back or notify
          // anyone.
          profile->ApplySettings(found->second);
        } catch (const Qel::CException&) {
          // Settings that cannot be read give the defaults; nothing is written until the profile is changed.
          profile = Qel::MakeObject<CHotFolderProfile>();
        }
      }
      profile->Attach(this, row);
      m_profiles.push_back(profile);
    }
  }

  void Advise(ICollectionNotifySink<IImagesImportProfile>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IImagesImportProfile>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_profiles.size()); }
  Qel::CPtr<IImagesImportProfile> GetAt(int index) const override { return GetProfile(index); }
  Qel::CPtr<IHotFolderProfile> GetProfile(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return Qel::CPtr<IHotFolderProfile>(m_profiles[size_t(index)].Get());
  }
  Qel::CPtr<IImagesImportProfile> AddNew(const Qel::CUnicodeString& name) override {
    return AddProfile(name, Qel::CUnicodeString());
  }
  Qel::CPtr<IHotFolderProfile> AddProfile(const Qel::CUnicodeString& name, const Qel::CUnicodeString& folder) override {
    auto profile = Qel::MakeObject<CHotFolderProfile>();
    // The profile is still detached, so this sets the folder in memory only; Insert then writes
    // row and settings in one call.
    profile->SetFolder(folder);
    return Insert(name, profile);
  }
  Qel::CPtr<IHotFolderProfile> CopyProfile(const Qel::CUnicodeString& name,
                                           const Qel::CPtr<IHotFolderProfile>& source) override {
    // The copy has no list, so it takes over the source's settings without touching the store. Its
    // own name does not matter, as Insert attaches it under the name given here.
    auto copy = Qel::Duplicate(source);
    auto* own = dynamic_cast<CHotFolderProfile*>(copy.Get());
    if (!own) Qel::GenerateInternalError();
    return Insert(name, Qel::CPtr<CHotFolderProfile>(own));
  }
  void DeleteProfile(const Qel::CPtr<IHotFolderProfile>& profile) override {
    auto* own = dynamic_cast<CHotFolderProfile*>(profile.Get());
    // A profile already deleted has no list and is refused here, as is one that belongs to another
    // list.
    if (!own || own->List() != this) Qel::GenerateInternalError();
    m_context->Store().DeleteNamed(TNamedList::ImportProfiles, {own->Id()});
    // Erasing drops the list's reference. This one keeps the profile alive until the sinks have
    // been told which one was removed.
    Qel::CPtr<IImagesImportProfile> keep(own);
    std::erase_if(m_profiles, [&](const Qel::CPtr<CHotFolderProfile>& p) { return p.Get() == own; });
    own->Detach();
    m_notifier.FireRemoved(this, keep);
  }
  Qel::CPtr<IHotFolderProfile> FindProfile(const Qel::CUnicodeString& name) const override {
    for (const auto& p : m_profiles)
      if (p->GetName().Q() == name.Q()) return Qel::CPtr<IHotFolderProfile>(p.Get());
    return nullptr;
  }

  // Names are compared exactly, as the profile screens compare them.
  QString CheckedNewName(const Qel::CUnicodeString& name, const CHotFolderProfile* self) const {
    const QString checked = CheckedName(name);
    for (const auto& p : m_profiles)
      if (p.Get() != self && p->GetName().Q() == checked) throw Qel::CError("ERR_EN_PROFILE_NAME_TAKEN", {checked});
    return checked;
  }
  void NotifyChanged(CHotFolderProfile* profile) {
    m_notifier.FireChangedOne(this, Qel::CPtr<IImagesImportProfile>(profile));
  }
  CProjectContext* Context() const { return m_context.Get(); }

private:
  // The name is checked before the store is touched. The profile is attached only after the
  // insert, since the row that comes back carries the id that later saves need.
  Qel::CPtr<IHotFolderProfile> Insert(const Qel::CUnicodeString& name, const Qel::CPtr<CHotFolderProfile>& profile) {
    const QString checked = CheckedNewName(name, nullptr);
    const CNamedRow row = m_context->Store().InsertImportProfile(
        checked, QUuid::createUuid().toString(QUuid::WithoutBraces), profile->Settings());
    profile->Attach(this, row);
    m_profiles.push_back(profile);
    m_notifier.FireAdded(this, Qel::CPtr<IImagesImportProfile>(profile.Get()));
    return Qel::CPtr<IHotFolderProfile>(profile.Get());
  }

  Qel::CPtr<CProjectContext> m_context;
  std::vector<Qel::CPtr<CHotFolderProfile>> m_profiles;
  CCollectionNotifier<IImagesImportProfile> m_notifier;
};

// A detached profile only has its name checked, as there is no list in which it could clash. In a
// list, a name equal to the present one ends the call without a write or a notification. Otherwise
// the store is renamed first, so a failure there leaves m_name and m_row unchanged.
void CHotFolderProfile::SetName(const Qel::CUnicodeString& name) {
  if (!m_list) {
    m_name = CheckedName(name);
    return;
  }
  const QString checked = m_list->CheckedNewName(name, this);
  if (checked == m_name.Q()) return;
  m_list->Context()->Store().RenameNamed(TNamedList::ImportProfiles, m_row.id, checked);
  m_name = checked;
  m_row.name = checked;
  m_list->NotifyChanged(this);
}

// Needs an attached profile. It writes the whole record, not just the field that changed, and
// errors pass through to ChangeAll, which restores the fields.
void CHotFolderProfile::Save() {
  m_list->Context()->Store().SaveImportProfileSettings(m_row.id, Settings());
  m_list->NotifyChanged(this);
}

// The order of the calls is the record's format, the same for reading and writing. A new field
// goes after the existing ones, behind a higher version, or records already stored would be read
// out of step.
void CHotFolderProfile::ExchangeSettings(Qel::CArchive& archive) {
  int32_t version = ProfileVersion;
  Exchange(archive, version);
  // Storing always writes the current version, so only loading needs the check. Versions 0 and 3,
  // say, are refused before any field has been replaced.
  if (archive.IsLoading() && (version < 1 || version > ProfileVersion)) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
  Exchange(archive, m_folder);
  Exchange(archive, m_comment);
  Exchange(archive, m_mask);
  Exchange(archive, m_periodMs);
  Exchange(archive, m_settleMs);
  ExchangeBool(archive, m_createNewBatch);
  Exchange(archive, m_batchTypeId);
  int32_t count = int32_t(m_registration.size());
  Exchange(archive, count);
  if (archive.IsLoading()) {
    // The count comes from the record, so it is bounded before memory is set aside for it. The
    // list then gets its full length, and the loop below fills it on loading just as it reads it
    // on storing.
    if (count < 0 || count > 10000) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    m_registration.assign(size_t(count), {});
  }
  for (CProfileRegistrationValue& value : m_registration) {
    Exchange(archive, value.name);
    Exchange(archive, value.value);
  }
  ExchangeInt(archive, m_priority);
  ExchangeInt(archive, m_minImages);
  ExchangeInt(archive, m_maxImages);
  ExchangeBool(archive, m_byDescription);
  ExchangeInt(archive, m_descriptionFormat);
  Exchange(archive, m_descriptionExtension);
  Exchange(archive, m_targetName);
  Exchange(archive, m_targetId);
  ExchangeBool(archive, m_deleteProcessed);
  Exchange(archive, m_processedFolder);
  Exchange(archive, m_exceptionsFolder);
  ExchangeBool(archive, m_exceptionsOption);
  m_loading->Serialize(archive);
  m_grouping->Serialize(archive);
  // A record of version 1 ends before this field, so reading on would run past its data. The flag
  // is set explicitly because the object being loaded may hold true from before.
  if (version >= 2)
    ExchangeBool(archive, m_plainFtp);
  else
    m_plainFtp = false;
  if (archive.IsLoading()) {
    // A record may say anything: values outside the known ones fall back to the defaults.
    if (m_periodMs < 0) m_periodMs = 0;
    if (m_settleMs < 0) m_settleMs = DefaultSettleMs;
    if (m_priority < 0 || m_priority > 4) m_priority = 2;
    if (m_minImages < 0) m_minImages = 0;
    if (m_maxImages < 1) m_maxImages = INT_MAX;
    if (m_descriptionFormat < HDF_Empty || m_descriptionFormat > HDF_Subfolders) m_descriptionFormat = HDF_Empty;
  }
}

// Loading has two forms. A detached profile takes the name and settings as read. An attached one
// first checks the name, so that a clash is refused before anything changes, then writes the
// settings and, if it differs, the name.
void CHotFolderProfile::Serialize(Qel::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_name;
    ExchangeSettings(archive);
    return;
  }
  Qel::CUnicodeString name;
  archive >> name;
  if (!m_list) {
    m_name = name;
    ExchangeSettings(archive);
    return;
  }
  const QString checked = m_list->CheckedNewName(name, this);
  const QByteArray before = Settings();
  try {
    // A record cut short leaves the profile as it was, as does a write that fails.
    ExchangeSettings(archive);
    // Goes to the store directly and not through Save, which would tell the sinks before the name
    // is in place. They are told once, at the end.
    m_list->Context()->Store().SaveImportProfileSettings(m_row.id, Settings());
  } catch (...) {
    // On failure alone: the profile stays as it was.
    ApplySettings(before);
    throw;
  }
  if (checked != m_name.Q()) {
    m_list->Context()->Store().RenameNamed(TNamedList::ImportProfiles, m_row.id, checked);
    m_name = checked;
    m_row.name = checked;
  }
  m_list->NotifyChanged(this);
}

}  // namespace

// The list is returned already filled. An error while the store reads the rows goes to the caller,
// while a single unreadable settings record does not stop the loading.
Qel::CPtr<IHotFolderProfiles> CreateHotFolderProfiles(CProjectContext* context) {
  auto list = Qel::MakeObject<CHotFolderProfileList>(context);
  list->Load();
  return Qel::CPtr<IHotFolderProfiles>(list.Get());
}

// Lets a profile be created from the name that GetClassName returns, so the two texts must stay
// equal. A created profile is detached. Calling this again does nothing.
void RegisterHotFolderProfileClasses() {
  if (Qel::IsRegisteredClassName("Pellomar7Controller.HotFolderProfile")) return;
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.HotFolderProfile",
                                    [] { return static_cast<Qel::IObject*>(new CHotFolderProfile); });
}

// An implementation of the interface other than the one here counts as not allowing it, whereas
// the setter below raises an error for such an object.
bool IsHotFolderPlainFtp(const IHotFolderProfile& profile) {
  const auto* own = dynamic_cast<const CHotFolderProfile*>(&profile);
  return own && own->GetPlainFtp();
}

// Goes through the profile's usual change path, so for a profile of the project the new value is
// stored at once.
void SetHotFolderPlainFtp(IHotFolderProfile& profile, bool plain) {
  auto* own = dynamic_cast<CHotFolderProfile*>(&profile);
  if (!own) Qel::GenerateInternalError();
  own->SetPlainFtp(plain);
}

}  // namespace FormsController
