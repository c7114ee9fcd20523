// Batch types and the project's properties.

#include "DefinitionStore.h"
#include "EngineClassification.h"
#include "EngineExportProfiles.h"
#include "EngineModel.h"
#include "EngineScripts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "QelArchive.h"
#include "QelFile.h"

#include <QPasswordDigestor>
#include <algorithm>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUuid>
#include <mutex>

namespace FormsController {

namespace {

// One named row of a list; the list tells its listeners when the name changes.
template <class I, class TList>
class CNamedEntry : public I {
public:
  CNamedEntry(TList* list, const CNamedRow& row) : m_list(list), m_row(row) {}
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override {
    if (!m_list) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    const QString checked = CheckedName(name);
    m_list->Context()->Store().RenameNamed(TList::List, m_row.id, checked);
    m_row.name = checked;
    m_list->NotifyChanged(this);
  }
  int64_t Id() const { return m_row.id; }
  const QString& Identity() const { return m_row.identity; }
  TList* List() const { return m_list; }
  void Detach() { m_list = nullptr; }

protected:
  TList* m_list;
  CNamedRow m_row;
};

// A list of named rows, loaded when the project opens (these lists are short).
template <class ICollection, class I, class TEntry, TNamedList L>
class CNamedList : public ICollection {
public:
  static constexpr TNamedList List = L;
  explicit CNamedList(CProjectContext* context) : m_context(context) {}
  ~CNamedList() override {
    for (auto& e : m_entries) e->Detach();
  }
  void Load() {
    for (const CNamedRow& row : m_context->Store().LoadNamed(L))
      m_entries.push_back(Qel::MakeObject<TEntry>(Self(), row));
  }
  void Advise(ICollectionNotifySink<I>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<I>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_entries.size()); }
  Qel::CPtr<I> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return Qel::CPtr<I>(m_entries[size_t(index)].Get());
  }
  Qel::CPtr<I> AddNew(const Qel::CUnicodeString& name) override {
    const CNamedRow row =
        m_context->Store().InsertNamed(L, CheckedName(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto entry = Qel::MakeObject<TEntry>(Self(), row);
    m_entries.push_back(entry);
    m_notifier.FireAdded(this, Qel::CPtr<I>(entry.Get()));
    return Qel::CPtr<I>(entry.Get());
  }
  void Remove(const Qel::CArray<Qel::CPtr<I>>& elements) {
    std::vector<int64_t> ids;
    for (const auto& e : elements) {
      auto* entry = dynamic_cast<TEntry*>(e.Get());
      if (!entry || entry->List() != Self()) Qel::GenerateInternalError();
      ids.push_back(entry->Id());
    }
    m_context->Store().DeleteNamed(L, ids);
    for (const auto& e : elements) {
      auto* entry = dynamic_cast<TEntry*>(e.Get());
      std::erase_if(m_entries, [&](const Qel::CPtr<TEntry>& p) { return p.Get() == entry; });
      entry->Detach();
    }
    m_notifier.FireChanged(this, {}, elements, {});
  }
  void NotifyChanged(I* entry) { m_notifier.FireChangedOne(this, Qel::CPtr<I>(entry)); }
  CProjectContext* Context() const { return m_context.Get(); }
  // Rows stored meanwhile by another part of the engine appear at the end, in one report.
  void LoadAdded() {
    Qel::CArray<Qel::CPtr<I>> added;
    for (const CNamedRow& row : m_context->Store().LoadNamed(L)) {
      if (std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->Id() == row.id; })) continue;
      m_entries.push_back(Qel::MakeObject<TEntry>(Self(), row));
      added.Add(Qel::CPtr<I>(m_entries.back().Get()));
    }
    if (!added.IsEmpty()) m_notifier.FireChanged(this, added, {}, {});
  }

protected:
  virtual typename TEntry::TListType* Self() = 0;
  Qel::CPtr<CProjectContext> m_context;
  std::vector<Qel::CPtr<TEntry>> m_entries;
  CCollectionNotifier<I> m_notifier;
};

// Bounds of the project's stored settings, in UTF-8 bytes: a longer value is none the engine wrote, and is not read.
// A number (a quality, a threshold).
constexpr qsizetype MaxNumberText = 32;
// A settings text is kept to a count of characters when written, and read back within the most bytes as many
// characters take in UTF-8.
constexpr qsizetype MaxSettingText = 3 * MaxSettingTextChars;
// The stored password's derivation, salt and hash.
constexpr qsizetype MaxPasswordText = 1024;
static_assert(MaxSettingTextChars >= MaxClassificationFileSize);

QString MetaWithin(IStoreSettings& store, const QString& key, qsizetype maxBytes) {
  return store.GetMetaWithin(key, maxBytes).value_or(QString());
}

// A text that would be stored longer than it is ever read back is refused, not lost at the next reading.
void CheckSettingText(const QString& text) {
  if (text.size() > MaxSettingTextChars)
    throw Qel::CError("ERR_EN_SETTING_TOO_LONG", {Qel::CUnicodeString::FromInt(int(MaxSettingTextChars))});
}

// Where a batch type's settings values are read and written. While the type's writer lock is held, what is written
// waits here (and is what is read) until the lock is committed: then it goes to the store in one transaction.
class CTypeKeys {
public:
  using TParams = std::vector<std::pair<QString, bool>>;
  explicit CTypeKeys(std::function<IProjectStore&()> store) : m_store(std::move(store)) {}
  // A stored value longer than maxBytes (UTF-8) is none the engine wrote: it reads as no value, and is not read.
  QString GetMeta(const QString& key, qsizetype maxBytes) const {
    {
      std::lock_guard guard(m_mutex);
      if (m_buffering) {
        const auto it = m_pending.find(key);
        if (it != m_pending.end()) return it->second;
      }
    }
    return m_store().GetMetaWithin(key, maxBytes).value_or(QString());
  }
  void SetMeta(const QString& key, const QString& value) {
    {
      std::lock_guard guard(m_mutex);
      if (m_buffering) {
        m_pending[key] = value;
        return;
      }
    }
    m_store().SetMeta(key, value);
  }
  TParams LoadParams(int64_t id) const {
    {
      std::lock_guard guard(m_mutex);
      if (m_buffering && m_params) return *m_params;
    }
    return m_store().LoadBatchTypeParams(id);
  }
  void SaveParams(int64_t id, const TParams& params) {
    {
      std::lock_guard guard(m_mutex);
      if (m_buffering) {
        m_params = params;
        return;
      }
    }
    m_store().SaveBatchTypeParams(id, params);
  }
  // A name that waits for the commit; false when the name is written at once.
  bool KeepName(const QString& name) {
    std::lock_guard guard(m_mutex);
    if (!m_buffering) return false;
    m_name = name;
    return true;
  }
  std::optional<QString> PendingName() const {
    std::lock_guard guard(m_mutex);
    return m_buffering ? m_name : std::nullopt;
  }
  void Begin() {
    std::lock_guard guard(m_mutex);
    m_buffering = true;
  }
  void Discard() {
    std::lock_guard guard(m_mutex);
    m_buffering = false;
    m_pending.clear();
    m_params.reset();
    m_name.reset();
  }
  // Writes what waits, in one transaction (nothing when nothing waits), and ends the waiting either way. Answers
  // the name written, if one was.
  std::optional<QString> Flush(int64_t id) {
    IProjectStore::CBatchTypeWrite write;
    {
      std::lock_guard guard(m_mutex);
      write.id = id;
      write.name = m_name;
      write.params = m_params;
      write.values.assign(m_pending.begin(), m_pending.end());
    }
    // Written or not, the waiting ends.
    const auto discard = qScopeGuard([this] { Discard(); });
    if (write.name || write.params || !write.values.empty()) m_store().WriteBatchType(write);
    return write.name;
  }

private:
  std::function<IProjectStore&()> m_store;
  mutable std::mutex m_mutex;
  bool m_buffering = false;
  std::map<QString, QString> m_pending;
  std::optional<TParams> m_params;
  std::optional<QString> m_name;
};

// A batch type with its lock.
class ISharedBatchType : public IBatchType, public ISharedObject {};

// Every settings value of a batch type is kept under a key that begins with this.
QString BatchTypeKeyPrefix(int64_t id) { return QStringLiteral("batch_type_%1_").arg(id); }

class CBatchTypeList;
// The script stages of a batch type, kept in the project's settings under the batch type's id and the kind, as
// JSON {"enabled", "language", "script"}. A stored value that is not such JSON, or is longer than any the engine
// writes, reads as a disabled, empty stage.
class CBatchTypeStage : public IBatchTypeStage {
public:
  CBatchTypeStage(Qel::IObject* owner, CTypeKeys* keys, int64_t batchType, int kind)
      : m_owner(owner), m_keys(keys), m_key(QStringLiteral("batch_type_%1_stage_%2").arg(batchType).arg(kind)) {}
  bool IsEnabled() const override { return Read().value("enabled").toBool(false); }
  void SetEnabled(bool enabled) override {
    QJsonObject o = Read();
    o["enabled"] = enabled;
    Write(o);
  }
  Qel::CPtr<IScript> GetScript() const override {
    const QJsonObject o = Read();
    Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
    if (!script) Qel::GenerateInternalError();
    script->SetLanguage(o.value("language").toString("JScript"));
    script->SetText(o.value("script").toString());
    return script;
  }
  void SetScript(IScript* script) override {
    if (!script) Qel::GenerateInternalError();
    QJsonObject o = Read();
    o["language"] = script->GetLanguage().Q();
    o["script"] = script->GetText().Q();
    Write(o);
  }

private:
  // A stage is a few settings and a script someone wrote: a longer record is none the engine wrote, and is not read.
  static constexpr qsizetype MaxStageText = 4 * 1024 * 1024;
  QJsonObject Read() const {
    // Measured in UTF-16 units when written, in UTF-8 bytes (at most three a unit) where it is stored.
    const QString stored = m_keys->GetMeta(m_key, 3 * MaxStageText);
    if (stored.size() > MaxStageText) return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
  }
  void Write(const QJsonObject& o) {
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (text.size() > MaxStageText)
      throw Qel::CError("ERR_EN_SETTING_TOO_LONG", {Qel::CUnicodeString::FromInt(int(MaxStageText))});
    m_keys->SetMeta(m_key, text);
  }
  // Keeps the batch type, and with it its keys, alive.
  Qel::CPtr<Qel::IObject> m_owner;
  CTypeKeys* m_keys;
  QString m_key;
};

class CBatchTypeStages : public IBatchTypeStages {
public:
  CBatchTypeStages(Qel::IObject* owner, CTypeKeys* keys, int64_t batchType)
      : m_owner(owner), m_keys(keys), m_batchType(batchType) {}
  Qel::CPtr<IBatchTypeStage> GetStage(int kind) override {
    if (kind != BSK_PostExport && kind != BSK_BatchCheck) return nullptr;
    return Qel::CPtr<IBatchTypeStage>(new CBatchTypeStage(m_owner.Get(), m_keys, m_batchType, kind));
  }

private:
  Qel::CPtr<Qel::IObject> m_owner;
  CTypeKeys* m_keys;
  int64_t m_batchType;
};

class CBatchType;

// The processing settings of a batch type, kept with the project's settings under the type's id (0: the
// project's own). Options are stored as their archive; a stored value that cannot be read gives the defaults.
class CBatchTypeSettings {
public:
  static int GetQuality(CTypeKeys& store, int64_t id) {
    bool ok = false;
    const int value = store.GetMeta(Key(id, "quality"), MaxNumberText).toInt(&ok);
    return ok && value >= 0 && value <= 4 ? value : 2;
  }
  static void SetQuality(CTypeKeys& store, int64_t id, int quality) {
    if (quality < 0 || quality > 4) Qel::GenerateInternalError();
    store.SetMeta(Key(id, "quality"), QString::number(quality));
  }
  template <class T>
  static Qel::CPtr<T> GetOptions(CTypeKeys& store, int64_t id, const char* name, Qel::CPtr<T> options) {
    // Far more than any options need: a longer value is not read at all.
    const QString text = store.GetMeta(Key(id, name), 64 * 1024);
    if (text.isEmpty()) return options;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return options;
    const Qel::CPtr<T> stored = Qel::Duplicate(options);
    try {
      Qel::CMemoryFile memory(*decoded);
      Qel::CArchive archive(&memory, Qel::CArchive::load);
      stored->Serialize(archive);
      return archive.IsAtEnd() ? stored : options;
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException&) {
      return options;
    }
  }
  static void SetOptions(CTypeKeys& store, int64_t id, const char* name, const Qel::IObject& options) {
    Qel::CMemoryFile memory;
    {
      Qel::CArchive archive(&memory, Qel::CArchive::store);
      const_cast<Qel::IObject&>(options).Serialize(archive);
      archive.Close();
    }
    store.SetMeta(Key(id, name), QString::fromLatin1(memory.GetData().toBase64()));
  }

  // Kept as seven whole numbers separated by commas; anything else reads as the defaults.
  static void GetWorkflow(CTypeKeys& store, int64_t id, TWorkflowSettings& settings) {
    settings = TWorkflowSettings();
    // A type whose workflow was never set verifies its documents, not a sample of none of them (the record's own
    // starting value, a sample of 0 %).
    settings.numberSwitch = false;
    const QString text = store.GetMeta(Key(id, "workflow"), 128);
    if (text.isEmpty()) return;
    const QStringList parts = text.split(',');
    if (parts.size() != 7) return;
    qint64 values[7];
    for (int i = 0; i < 7; ++i) {
      bool ok = false;
      values[i] = parts[i].toLongLong(&ok);
      if (!ok || values[i] < 0 || values[i] > 0xFFFFFFFFLL) return;
    }
    for (int i : {0, 2, 4, 5, 6})
      if (values[i] > 1) return;
    if (values[3] > 100) return;
    settings.unattended = values[0] != 0;
    settings.stageFlags = uint32_t(values[1]);
    settings.numberSwitch = values[2] != 0;
    settings.number = int32_t(values[3]);
    settings.firstOption = values[4] != 0;
    settings.secondOption = values[5] != 0;
    settings.thirdOption = values[6] != 0;
  }
  static void SetWorkflow(CTypeKeys& store, int64_t id, const TWorkflowSettings& settings) {
    if (settings.number < 0 || settings.number > 100) Qel::GenerateInternalError();
    store.SetMeta(Key(id, "workflow"), QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                           .arg(int(settings.unattended))
                                           .arg(settings.stageFlags)
                                           .arg(int(settings.numberSwitch))
                                           .arg(settings.number)
                                           .arg(int(settings.firstOption))
                                           .arg(int(settings.secondOption))
                                           .arg(int(settings.thirdOption)));
  }
  // Kept as the ids in decimal, separated by commas; anything else reads as no list.
  static std::vector<int64_t> GetIds(CTypeKeys& store, int64_t id, const char* name) {
    std::vector<int64_t> ids;
    // Far more than a project's definitions: a longer value is not read at all.
    const QString text = store.GetMeta(Key(id, name), 1024 * 1024);
    if (text.isEmpty()) return ids;
    for (const QString& part : text.split(',')) {
      bool ok = false;
      const qint64 value = part.toLongLong(&ok);
      if (!ok || value <= 0) return {};
      if (std::find(ids.begin(), ids.end(), value) == ids.end()) ids.push_back(value);
    }
    return ids;
  }
  static void SetIds(CTypeKeys& store, int64_t id, const char* name, const std::vector<int64_t>& ids) {
    QStringList parts;
    for (int64_t value : ids) {
      if (value <= 0) Qel::GenerateInternalError();
      parts << QString::number(value);
    }
    store.SetMeta(Key(id, name), parts.join(','));
  }
  // Kept as a list of one export profile; a value that cannot be read gives none.
  static Qel::CPtr<IExportOptions> GetExport(CTypeKeys& store, int64_t id, const char* name) {
    const QString text = store.GetMeta(Key(id, name), MaxExportProfilesText);
    if (text.isEmpty()) return {};
    try {
      const std::vector<Qel::CPtr<IExportOptions>> profiles = ExportProfilesFromText(text);
      return profiles.size() == 1 ? profiles[0] : Qel::CPtr<IExportOptions>();
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException&) {
      return {};
    }
  }
  static void SetExport(CTypeKeys& store, int64_t id, const char* name, const IExportOptions* options) {
    if (!options) {
      store.SetMeta(Key(id, name), QString());
      return;
    }
    const Qel::CPtr<IExportOptions> copy = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
    store.SetMeta(Key(id, name), ExportProfilesToText({copy}));
  }
  static QString GetText(CTypeKeys& store, int64_t id, const char* name) {
    return store.GetMeta(Key(id, name), MaxSettingText);
  }
  static void SetText(CTypeKeys& store, int64_t id, const char* name, const QString& text) {
    CheckSettingText(text);
    store.SetMeta(Key(id, name), text);
  }

private:
  static QString Key(int64_t id, const char* name) {
    return QStringLiteral("batch_type_%1_%2").arg(id).arg(QLatin1String(name));
  }
};

// The settings operations of IBatchType over CBatchTypeSettings, for a class that has Store() and GetId().
template <class Base>
class CBatchTypeSettingsImpl : public Base {
public:
  using Base::Base;
  // Where the type's settings are kept.
  virtual CTypeKeys& TypeStore() const = 0;
  int GetStoredImageQuality() const override { return CBatchTypeSettings::GetQuality(TypeStore(), this->GetId()); }
  void SetStoredImageQuality(int quality) override {
    CBatchTypeSettings::SetQuality(TypeStore(), this->GetId(), quality);
  }
  Qel::CPtr<IImageLoadingOptions> GetImageLoadingOptions() const override {
    return CBatchTypeSettings::GetOptions(TypeStore(), this->GetId(), "loading", CreateImageLoadingOptions());
  }
  void SetImageLoadingOptions(const IImageLoadingOptions& options) override {
    CBatchTypeSettings::SetOptions(TypeStore(), this->GetId(), "loading", options);
  }
  Qel::CPtr<IImageGroupingOptions> GetImageGroupingOptions() const override {
    return CBatchTypeSettings::GetOptions(TypeStore(), this->GetId(), "grouping", CreateImageGroupingOptions());
  }
  void SetImageGroupingOptions(const IImageGroupingOptions& options) override {
    CBatchTypeSettings::SetOptions(TypeStore(), this->GetId(), "grouping", options);
  }
  void GetWorkflowSettings(TWorkflowSettings& settings) const override {
    CBatchTypeSettings::GetWorkflow(TypeStore(), this->GetId(), settings);
  }
  void SetWorkflowSettings(const TWorkflowSettings& settings) override {
    CBatchTypeSettings::SetWorkflow(TypeStore(), this->GetId(), settings);
  }
  bool GetRecognitionFlag() const override {
    return CBatchTypeSettings::GetText(TypeStore(), this->GetId(), "recognition") != "0";
  }
  void SetRecognitionFlag(bool recognise) override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "recognition", recognise ? "1" : "0");
  }
  Qel::CPtr<IEmptyPageSettings> GetEmptyPageOptions() const override {
    return CBatchTypeSettings::GetOptions(TypeStore(), this->GetId(), "empty_page", CreateEmptyPageSettings());
  }
  void SetEmptyPageOptions(const IEmptyPageSettings& options) override {
    CBatchTypeSettings::SetOptions(TypeStore(), this->GetId(), "empty_page", options);
  }
  bool HasClassification() const override { return !GetClassificationSource().IsEmpty(); }
  Qel::CUnicodeString GetClassificationSource() const override {
    return CBatchTypeSettings::GetText(TypeStore(), this->GetId(), "classification");
  }
  void LoadClassification(const Qel::CUnicodeString& path) override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "classification", ReadClassificationFile(path).Q());
  }
  void ClearClassification() override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "classification", QString());
  }
  Qel::CUnicodeString GetDescription() const override {
    return CBatchTypeSettings::GetText(TypeStore(), this->GetId(), "description");
  }
  void SetDescription(const Qel::CUnicodeString& description) override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "description", description.Q());
  }
  bool GetSecondRecognitionFlag() const override {
    return CBatchTypeSettings::GetText(TypeStore(), this->GetId(), "recognition_second") == "1";
  }
  void SetSecondRecognitionFlag(bool on) override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "recognition_second", on ? "1" : "0");
  }
  bool GetUsesDefinitionList() const override {
    return CBatchTypeSettings::GetText(TypeStore(), this->GetId(), "uses_definitions") == "1";
  }
  void SetUsesDefinitionList(bool uses) override {
    CBatchTypeSettings::SetText(TypeStore(), this->GetId(), "uses_definitions", uses ? "1" : "0");
  }
  std::vector<int64_t> GetDefinitionIds() const override {
    return CBatchTypeSettings::GetIds(TypeStore(), this->GetId(), "definitions");
  }
  void SetDefinitionIds(const std::vector<int64_t>& ids) override {
    CBatchTypeSettings::SetIds(TypeStore(), this->GetId(), "definitions", ids);
  }
  Qel::CPtr<IExportOptions> GetExportOptions() const override {
    return CBatchTypeSettings::GetExport(TypeStore(), this->GetId(), "export");
  }
  void SetExportOptions(const IExportOptions* options) override {
    CBatchTypeSettings::SetExport(TypeStore(), this->GetId(), "export", options);
  }
  Qel::CPtr<IExportOptions> GetImageExportOptions() const override {
    return CBatchTypeSettings::GetExport(TypeStore(), this->GetId(), "image_export");
  }
  void SetImageExportOptions(const IExportOptions* options) override {
    CBatchTypeSettings::SetExport(TypeStore(), this->GetId(), "image_export", options);
  }
};

// Read from the store each time, so that what another station set for the type is seen.
class CBatchTypeParams : public IBatchTypeRegistrationParameters {
public:
  explicit CBatchTypeParams(CBatchType* type) : m_type(type) {}
  int GetCount() const override { return int(Load().size()); }
  Qel::CUnicodeString GetName(int index) const override { return At(index).first; }
  bool IsRequired(int index) const override { return At(index).second; }
  int Find(const Qel::CUnicodeString& name) const override {
    const auto params = Load();
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].first == name.Q()) return int(i);
    return -1;
  }
  void Add(const Qel::CUnicodeString& name, bool required) override;
  void RemoveAt(int index) override;
  void Rename(int index, const Qel::CUnicodeString& name) override;

private:
  std::vector<std::pair<QString, bool>> Load() const;
  void Save(const std::vector<std::pair<QString, bool>>& params);
  std::pair<QString, bool> At(int index) const {
    const auto params = Load();
    if (index < 0 || index >= int(params.size())) Qel::GenerateInternalError();
    return params[size_t(index)];
  }
  Qel::CPtr<CBatchType> m_type;
};

class CBatchType : public CBatchTypeSettingsImpl<CNamedEntry<CSharedObjectImpl<ISharedBatchType>, CBatchTypeList>> {
public:
  using TListType = CBatchTypeList;
  CBatchType(CBatchTypeList* list, const CNamedRow& row)
      : CBatchTypeSettingsImpl(list, row), m_keys([this]() -> IProjectStore& { return Store(); }) {}
  int64_t GetId() const override { return m_row.id; }
  Qel::CPtr<IBatchTypeStages> GetStages();
  Qel::CPtr<IBatchTypeRegistrationParameters> GetRegistrationParameters() override {
    return Qel::CPtr<IBatchTypeRegistrationParameters>(new CBatchTypeParams(this));
  }
  Qel::CUnicodeString GetName() const override {
    const std::optional<QString> pending = m_keys.PendingName();
    return pending ? *pending : m_row.name;
  }
  void SetName(const Qel::CUnicodeString& name) override {
    if (!m_list) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    if (!m_keys.KeepName(CheckedName(name))) CNamedEntry::SetName(name);
  }
  void LockWrite(int flags) override {
    if (!m_list) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    CSharedObjectImpl::LockWrite(flags);
    if (m_writeDepth++ == 0) m_keys.Begin();
  }
  void UnlockWrite() override {
    if (m_writeDepth <= 0) Qel::GenerateInternalError();
    if (--m_writeDepth == 0) m_keys.Discard();
    CSharedObjectImpl::UnlockWrite();
  }
  void CommitWrite() override {
    if (!m_lock.IsWriteLockedByCaller() || m_writeDepth <= 0) Qel::GenerateInternalError();
    // A nested writer leaves the writing to the outer one.
    if (m_writeDepth > 1) {
      --m_writeDepth;
      m_lock.UnlockWrite();
      return;
    }
    {
      const auto unlock = qScopeGuard([this] {
        m_writeDepth = 0;
        m_lock.UnlockWrite();
      });
      if (std::optional<QString> name = m_keys.Flush(m_row.id)) m_row.name = *name;
    }
    NotifyCommitted();
  }
  IProjectStore& Store() const;
  CTypeKeys& TypeStore() const override { return m_keys; }

private:
  void NotifyCommitted();
  mutable CTypeKeys m_keys;
  int m_writeDepth = 0;
};

class CBatchTypeList : public CNamedList<IBatchTypes, IBatchType, CBatchType, TNamedList::BatchTypes> {
public:
  using CNamedList::CNamedList;
  Qel::CPtr<IProject> GetProject() const override {
    return Qel::CPtr<IProject>(m_context->m_workspace ? static_cast<IProject*>(m_context->m_workspace) : nullptr);
  }
  Qel::CPtr<IBatchType> FindByName(const Qel::CUnicodeString& name) const override {
    for (const auto& e : m_entries)
      if (e->GetName().Q() == name.Q()) return Qel::CPtr<IBatchType>(e.Get());
    return {};
  }
  Qel::CPtr<IBatchType> FindById(int64_t id) const override {
    for (const auto& e : m_entries)
      if (e->Id() == id) return Qel::CPtr<IBatchType>(e.Get());
    return {};
  }
  Qel::CPtr<IBatchType> Copy(IBatchType* source) override {
    auto* entry = dynamic_cast<CBatchType*>(source);
    if (!entry || entry->List() != this) Qel::GenerateInternalError();
    const QString name = CopyName(entry->GetName().Q());
    const CNamedRow row =
        m_context->Store().CopyBatchType(entry->Id(), name, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                         BatchTypeKeyPrefix(entry->Id()), BatchTypeKeyPrefix);
    auto copy = Qel::MakeObject<CBatchType>(this, row);
    m_entries.push_back(copy);
    m_notifier.FireAdded(this, Qel::CPtr<IBatchType>(copy.Get()));
    return Qel::CPtr<IBatchType>(copy.Get());
  }
  void Delete(IBatchType* type) override {
    auto* entry = dynamic_cast<CBatchType*>(type);
    if (!entry || entry->List() != this) Qel::GenerateInternalError();
    const Qel::CPtr<IBatchType> kept(entry);
    m_context->Store().DeleteBatchType(entry->Id(), BatchTypeKeyPrefix(entry->Id()));
    std::erase_if(m_entries, [&](const Qel::CPtr<CBatchType>& p) { return p.Get() == entry; });
    entry->Detach();
    Qel::CArray<Qel::CPtr<IBatchType>> removed;
    removed.Add(kept);
    m_notifier.FireChanged(this, {}, removed, {});
  }

protected:
  CBatchTypeList* Self() override { return this; }

private:
  // The source's name when no type has it, else with the lowest number from 2 that makes it unique, within the
  // 50 characters a name may have.
  QString CopyName(const QString& source) const {
    const auto taken = [&](const QString& name) {
      return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->GetName().Q() == name; });
    };
    if (!taken(source)) return source;
    for (int n = 2;; ++n) {
      const QString suffix = QStringLiteral(" (%1)").arg(n);
      const QString name = source.left(std::max<qsizetype>(1, 50 - suffix.size())).trimmed() + suffix;
      if (!taken(name)) return name;
    }
  }
};

Qel::CPtr<IBatchTypeStages> CBatchType::GetStages() {
  if (!m_list) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return Qel::CPtr<IBatchTypeStages>(new CBatchTypeStages(this, &m_keys, m_row.id));
}

void CBatchType::NotifyCommitted() {
  if (m_list) m_list->NotifyChanged(this);
}

IProjectStore& CBatchType::Store() const {
  if (!m_list) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return m_list->Context()->Store();
}

std::vector<std::pair<QString, bool>> CBatchTypeParams::Load() const {
  return m_type->TypeStore().LoadParams(m_type->GetId());
}

void CBatchTypeParams::Save(const std::vector<std::pair<QString, bool>>& params) {
  m_type->TypeStore().SaveParams(m_type->GetId(), params);
}

void CBatchTypeParams::Rename(int index, const Qel::CUnicodeString& name) {
  const QString checked = name.Q().trimmed();
  auto params = Load();
  if (checked.isEmpty() || index < 0 || index >= int(params.size())) Qel::GenerateInternalError();
  for (size_t i = 0; i < params.size(); ++i)
    if (int(i) != index && params[i].first == checked) Qel::GenerateInternalError();
  params[size_t(index)].first = checked;
  Save(params);
}

void CBatchTypeParams::Add(const Qel::CUnicodeString& name, bool required) {
  const QString checked = name.Q().trimmed();
  if (checked.isEmpty()) Qel::GenerateInternalError();
  auto params = Load();
  const auto it = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == checked; });
  if (it != params.end())
    it->second = required;
  else
    params.emplace_back(checked, required);
  Save(params);
}

void CBatchTypeParams::RemoveAt(int index) {
  auto params = Load();
  if (index < 0 || index >= int(params.size())) Qel::GenerateInternalError();
  params.erase(params.begin() + index);
  Save(params);
}

}  // namespace

void ReloadBatchTypes(IBatchTypes* types) {
  auto* own = dynamic_cast<CBatchTypeList*>(types);
  if (!own) Qel::GenerateInternalError();
  own->LoadAdded();
}

namespace {

// Stored form "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
constexpr int PasswordIterations = 120000;
// Far above what any program here writes, far below what would keep a station deriving for hours.
constexpr int MaxPasswordIterations = 100 * PasswordIterations;

QByteArray DerivePassword(const QString& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

// The project's own batch type. Its name is the project's; it names no registration parameters.
class CDefaultBatchTypeBase : public CSharedObjectImpl<ISharedBatchType> {
public:
  explicit CDefaultBatchTypeBase(CProjectContext* context)
      : m_context(context), m_keys([this]() -> IProjectStore& { return Store(); }) {}
  Qel::CUnicodeString GetName() const override { return MetaWithin(m_context->Store(), "name", MaxSettingText); }
  void SetName(const Qel::CUnicodeString&) override { Qel::GenerateInternalError(); }
  int64_t GetId() const override { return 0; }
  Qel::CPtr<IBatchTypeRegistrationParameters> GetRegistrationParameters() override { return {}; }
  IProjectStore& Store() const { return m_context->Store(); }
  Qel::CPtr<IBatchTypeStages> GetStages() {
    return Qel::CPtr<IBatchTypeStages>(new CBatchTypeStages(this, &m_keys, 0));
  }

protected:
  Qel::CPtr<CProjectContext> m_context;
  // Written at once: the project's pages write the type under its lock, each value on its own.
  mutable CTypeKeys m_keys;
};
class CDefaultBatchType : public CBatchTypeSettingsImpl<CDefaultBatchTypeBase> {
public:
  using CBatchTypeSettingsImpl::CBatchTypeSettingsImpl;
  CTypeKeys& TypeStore() const override { return m_keys; }
};

class CProjectProperties : public CSharedObjectImpl<IProjectProperties> {
public:
  CProjectProperties(CProjectContext* context, Qel::IObject* owner) : m_context(context), m_owner(owner) {}
  Qel::CPtr<Qel::IObject> GetOwner() const override {
    return Qel::CPtr<Qel::IObject>(m_context->m_workspace ? m_owner : nullptr);
  }
  // Measured where it is stored: any stored text at all is a password, and none of it need be handed over.
  bool HasPassword() const override { return !m_context->Store().GetMetaWithin("password", 0).has_value(); }
  int GetConfidenceThreshold() const override {
    bool ok = false;
    const int value = MetaWithin(m_context->Store(), "confidence_threshold", MaxNumberText).toInt(&ok);
    // Not set, or not a threshold: the default.
    return ok && value >= 0 && value <= 100 ? value : DefaultConfidenceThreshold;
  }
  void SetConfidenceThreshold(int threshold) override {
    if (threshold < 0 || threshold > 100) Qel::GenerateInternalError();
    m_context->Store().SetMeta("confidence_threshold", QString::number(threshold));
  }
  bool CheckPassword(const Qel::CUnicodeString& password) const override {
    const QStringList parts = MetaWithin(m_context->Store(), "password", MaxPasswordText).split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count no program here writes would keep the station deriving for hours: a damaged or hostile file.
    if (!ok || iterations < 1 || iterations > MaxPasswordIterations) return false;
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray actual = DerivePassword(password.Q(), QByteArray::fromHex(parts[2].toLatin1()), iterations);
    if (expected.size() != actual.size()) return false;
    // Constant time, so that the comparison tells nothing about how much matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i) diff |= uchar(expected[i]) ^ uchar(actual[i]);
    return diff == 0;
  }
  void SetPassword(const Qel::CUnicodeString& password) override {
    if (password.IsEmpty()) {
      m_context->Store().SetMeta("password", QString());
      return;
    }
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray hash = DerivePassword(password.Q(), salt, PasswordIterations);
    m_context->Store().SetMeta("password",
                               QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                   .arg(PasswordIterations)
                                   .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex())));
  }
  Qel::CPtr<IImportProfiles> GetImportProfiles() override {
    return Qel::CPtr<IImportProfiles>(GetHotFolderProfiles().Get());
  }
  Qel::CPtr<IHotFolderProfiles> GetHotFolderProfiles() override {
    if (!m_profiles) m_profiles = CreateHotFolderProfiles(m_context.Get());
    return m_profiles;
  }
  Qel::CUnicodeString GetFirstText() const override {
    return MetaWithin(m_context->Store(), "first_text", MaxSettingText);
  }
  void SetFirstText(const Qel::CUnicodeString& text) override {
    CheckSettingText(text.Q());
    m_context->Store().SetMeta("first_text", text.Q());
  }
  Qel::CUnicodeString GetSecondText() const override {
    return MetaWithin(m_context->Store(), "second_text", MaxSettingText);
  }
  void SetSecondText(const Qel::CUnicodeString& text) override {
    CheckSettingText(text.Q());
    m_context->Store().SetMeta("second_text", text.Q());
  }
  Qel::CPtr<IBatchType> GetDefaultBatchType() override {
    if (!m_defaultType) m_defaultType = Qel::CPtr<IBatchType>(new CDefaultBatchType(m_context.Get()));
    return m_defaultType;
  }

private:
  Qel::CPtr<CProjectContext> m_context;
  Qel::IObject* m_owner;
  Qel::CPtr<IHotFolderProfiles> m_profiles;
  Qel::CPtr<IBatchType> m_defaultType;
};

}  // namespace

Qel::CPtr<IBatchTypes> CreateBatchTypes(CProjectContext* context) {
  auto list = Qel::MakeObject<CBatchTypeList>(context);
  list->Load();
  return Qel::CPtr<IBatchTypes>(list.Get());
}

Qel::CPtr<IProjectProperties> CreateProjectProperties(CProjectContext* context, Qel::IObject* owner) {
  return Qel::CPtr<IProjectProperties>(new CProjectProperties(context, owner));
}

Qel::CPtr<IBatchType> GetDefaultBatchType(IProjectProperties* properties) {
  auto* own = dynamic_cast<CProjectProperties*>(properties);
  if (!own) Qel::GenerateInternalError();
  return own->GetDefaultBatchType();
}

Qel::CPtr<IBatchTypeStages> GetBatchTypeStages(IBatchType* batchType) {
  if (auto* own = dynamic_cast<CBatchType*>(batchType)) return own->GetStages();
  if (auto* own = dynamic_cast<CDefaultBatchType*>(batchType)) return own->GetStages();
  Qel::GenerateInternalError();
}

}  // namespace FormsController
