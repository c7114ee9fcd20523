/*
 * Keeps registry-style settings in two INI files, one per scope, and converts their values to and
 * from text. A call takes the lock of the shared state, turns its key path into a QSettings group,
 * and gets the QSettings object from StoreForReading, which syncs first, or StoreForWriting, which
 * refuses the machine scopes. Written values stay in that object until the event loop, a later
 * sync or FlushSettings puts them in the file. Changing the root or a file path raises a
 * generation number, which tells cached settings to read again. CRegistryKey works on the same
 * stores, but must be opened before its values are used.
 */
#include "QelSetup.h"

#include "QelFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>
#include <memory>

namespace Qel {

namespace {

const char* const kDefaultRoot = "Software\\Orvyn\\Quorvant\\9.0";

// A name is added only when it has characters, so leading, trailing and doubled separators vanish:
// "\A\\B/" gives A and B.
QStringList KeyNames(const QString& path) {
  QStringList names;
  QString current;
  for (QChar ch : path) {
    if (ch == u'\\' || ch == u'/') {
      if (!current.isEmpty()) names << current;
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.isEmpty()) names << current;
  return names;
}

// One INI file; QSettings is not safe across threads, so every use holds the store lock.
struct CStore {
  // Empty means that the path is derived from the registry root.
  QString explicitPath;
  // Null until the first setting of this scope is read or written.
  std::unique_ptr<QSettings> settings;
};

// The mutex is not recursive. Helpers that take this state as a parameter expect the caller to
// hold the lock, while the functions outside the anonymous namespace take it themselves, so none
// of those may be called with it held.
struct CSettingsState {
  std::mutex lock;
  QString root = QString::fromLatin1(kDefaultRoot);
  CStore user;
  CStore machine;
};

// Built at the first call, so a static initialiser in another source file can already use
// settings.
CSettingsState& state() {
  static CSettingsState s;
  return s;
}

// Bumped whenever the settings come from somewhere else: what a cached setting read before is then stale.
std::atomic<uint64_t> g_setupGeneration{1};

// The names of the root after "Software": the first is the folder, the others make the file name.
QString DefaultFileName(const QString& root, QString* folder) {
  // With the default root the names are Software, Orvyn, Quorvant and 9.0; dropping the first
  // leaves the folder Orvyn and the file Quorvant-9.0.ini.
  QStringList names = KeyNames(root);
  if (!names.isEmpty() && names.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
    names.removeFirst();
  // An empty root, or "Software" alone, still has to give a folder and a file name.
  if (names.isEmpty()) names << QStringLiteral("Quorvant");
  *folder = names.first();
  // A single remaining name serves as both: "Software\Abc" gives the folder Abc and the file
  // Abc.ini.
  if (names.size() > 1) names.removeFirst();
  return names.join(QLatin1Char('-')) + QStringLiteral(".ini");
}

QString UserFilePath(const CSettingsState& s) {
  if (!s.user.explicitPath.isEmpty()) return s.user.explicitPath;
  QString folder;
  const QString file = DefaultFileName(s.root, &folder);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + folder +
         QLatin1Char('/') + file;
}

QString MachineFilePath(const CSettingsState& s) {
  if (!s.machine.explicitPath.isEmpty()) return s.machine.explicitPath;
  QString folder;
  const QString file = DefaultFileName(s.root, &folder);
  // The folder name is not used here. No separator is added either, so the directory text has to
  // end with one.
  return FileSystem::GetMachineConfigDir().Q() + file;
}

bool IsMachine(TSetupType type) { return type == STT_Machine || type == STT_MachineAbsoluteKey; }

// The caller holds the lock. The settings object follows the file path, which may change between calls.
QSettings& Store(CSettingsState& s, TSetupType type) {
  CStore& store = IsMachine(type) ? s.machine : s.user;
  const QString path = IsMachine(type) ? MachineFilePath(s) : UserFilePath(s);
  // Setting a new root or path only changes the state; the switch to the other file happens here,
  // at the next access. The replaced QSettings still writes its pending changes to the old file
  // when it is destroyed.
  if (!store.settings || store.settings->fileName() != path) {
    store.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings writes its changes at the next turn of its thread's event loop: that must be the program's loop,
    // whichever thread touched a setting first.
    if (QCoreApplication* app = QCoreApplication::instance()) store.settings->moveToThread(app->thread());
  }
  return *store.settings;
}

// Reads changes that another program made to the file since the last look.
QSettings& StoreForReading(CSettingsState& s, TSetupType type) {
  QSettings& settings = Store(s, type);
  // sync() works both ways: it also writes pending changes, so reading a setting can write the
  // file.
  settings.sync();
  return settings;
}

QSettings& StoreForWriting(CSettingsState& s, TSetupType type) {
  // Thrown before Store is called, so a refused write leaves the machine store untouched.
  if (IsMachine(type)) ThrowFileException(MachineFilePath(s), "The machine-wide settings are read-only.");
  return Store(s, type);
}

// Writing the whole file after every value made saving the program's few hundred settings take seconds; the
// file is written at the next turn of the event loop (or by FlushSettings, and at exit) instead. A failure of
// an earlier write is reported by the next one.
void Commit(QSettings& settings) {
  // Callers have already changed the QSettings object by now, so the exception does not undo the
  // new value in memory.
  if (settings.status() != QSettings::NoError)
    ThrowFileException(settings.fileName(), "The settings file cannot be written.");
}

// The group of a key path; an absolute path loses the registry root.
QString Group(const CSettingsState& s, const QString& path, bool absolute) {
  QStringList names = KeyNames(path);
  if (absolute) {
    const QStringList root = KeyNames(s.root);
    // The length is compared first so that names[i] stays in range for a path shorter than the
    // root.
    bool under = names.size() >= root.size();
    // Whole names are compared, so a key under "9.01" is not taken for one under "9.0".
    for (int i = 0; under && i < root.size(); ++i) under = names[i].compare(root[i], Qt::CaseInsensitive) == 0;
    // With the default root, "SOFTWARE\Orvyn\Quorvant\9.0\Shell\Options" becomes "Shell/Options",
    // and the root itself becomes the empty group. A path outside the root keeps its full name as
    // a group of the same file.
    if (under) names = names.mid(root.size());
  }
  return names.join(QLatin1Char('/'));
}

QString ValueKey(const QString& group, const CUnicodeString& name) {
  // Values directly under the root have no group and must not get a leading "/".
  return group.isEmpty() ? name.Q() : group + QLatin1Char('/') + name.Q();
}

// A hand-edited value with a "," comes back from the INI reader as a list.
QString TextOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

}  // namespace

void SetRegistryRoot(const CUnicodeString& root) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  s.root = root.Q();
  // A cached setting notes the generation before it reads the value. If the root changes between
  // the two, the noted number is already old and the next Get reads again.
  ++g_setupGeneration;
}

CUnicodeString GetRegistryRoot() {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  return s.root;
}

CUnicodeString GetUserRegistrySection() { return GetRegistryRoot(); }

void FlushSettings() {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  // Takes the object as it is instead of calling Store, so nothing is opened just to be flushed.
  // Right after a change of path this is still the old file, which receives its pending changes.
  QSettings* settings = s.user.settings.get();
  if (!settings) return;
  settings->sync();
  if (settings->status() != QSettings::NoError)
    ThrowFileException(settings->fileName(), "The settings file cannot be written.");
}

void SetUserSettingsFile(const CUnicodeString& path) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  s.user.explicitPath = path.Q();
  ++g_setupGeneration;
}

CUnicodeString GetUserSettingsFile() {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  return UserFilePath(s);
}

void SetMachineSettingsFile(const CUnicodeString& path) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  s.machine.explicitPath = path.Q();
  ++g_setupGeneration;
}

CUnicodeString GetMachineSettingsFile() {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  return MachineFilePath(s);
}

bool ReadSetupText(TSetupType type, const CUnicodeString& section, const CUnicodeString& name, CUnicodeString& text) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForReading(s, type);
  const QVariant v = settings.value(ValueKey(Group(s, section, type == STT_MachineAbsoluteKey), name));
  // Validity, not emptiness, marks a missing value: a stored empty text is returned as found. On
  // false, text keeps what it held.
  if (!v.isValid()) return false;
  text = TextOf(v);
  return true;
}

void WriteSetupText(TSetupType type, const CUnicodeString& section, const CUnicodeString& name,
                    const CUnicodeString& text) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForWriting(s, type);
  // The section is always taken as relative, because the scope with absolute paths has already
  // been refused by StoreForWriting.
  settings.setValue(ValueKey(Group(s, section, false), name), text.Q());
  Commit(settings);
}

uint64_t GetSetupGeneration() { return g_setupGeneration.load(); }

// Cached settings hold this lock while they read or write the store, so the order is cache lock
// first, store lock second. Taking it while holding the store lock could deadlock.
std::recursive_mutex& GetSetupCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

// ---- text forms

bool ParseSetupUnsigned(const CUnicodeString& text, uint64_t& v) {
  const QString& s = text.Q();
  if (s.isEmpty()) return false;
  // Qt's conversion alone would accept a leading "+" and surrounding blanks, so the characters are
  // checked first. What remains for ok to catch is a number above 18446744073709551615.
  for (QChar ch : s)
    if (ch < u'0' || ch > u'9') return false;
  bool ok = false;
  const qulonglong n = s.toULongLong(&ok, 10);
  if (!ok) return false;
  v = n;
  return true;
}

// Blanks around the word are ignored. Other texts, such as "yes" or "2", do not parse and leave v
// unchanged, so the setting falls back to its default.
bool CSetupTextForm<bool>::FromText(const CUnicodeString& text, bool& v) {
  const QString s = text.Q().trimmed();
  if (s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    v = true;
    return true;
  }
  if (s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    v = false;
    return true;
  }
  return false;
}

CUnicodeString CSetupTextForm<rational>::ToText(const rational& v) {
  return CUnicodeString::FromInt(v.Numerator()) + "/" + CUnicodeString::FromInt(v.Denominator());
}

bool CSetupTextForm<rational>::FromText(const CUnicodeString& text, rational& v) { return rational::Parse(text, v); }

CUnicodeString CSetupTextForm<CRect>::ToText(const CRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

bool CSetupTextForm<CRect>::FromText(const CUnicodeString& text, CRect& r) {
  // Splitting keeps empty parts, so "0 0 640 480" parses, but a doubled, leading or trailing blank
  // gives more than four parts and fails.
  const QStringList parts = text.Q().split(QLatin1Char(' '));
  if (parts.size() != 4) return false;
  int32_t values[4];
  for (int i = 0; i < 4; ++i)
    if (!CUnicodeString(parts[i]).Value(values[i])) return false;
  // Assigned only after all four numbers have parsed, so a failure leaves r unchanged.
  r = CRect(values[0], values[1], values[2], values[3]);
  return true;
}

CUnicodeString CSetupEnumForm::ToText(int value) const {
  // The first match wins. A table may list several names for one value: FromText accepts each of
  // them, and the first is the one written.
  for (const CSetupEnumItem* item = m_items; item && item->name && *item->name; ++item)
    if (item->value == value) return item->name;
  GenerateInternalError();
}

bool CSetupEnumForm::FromText(const CUnicodeString& text, int& value) const {
  for (const CSetupEnumItem* item = m_items; item && item->name && *item->name; ++item)
    if (text.CompareNoCase(item->name) == 0) {
      value = item->value;
      return true;
    }
  return false;
}

// The stored text a\,b,c gives the two elements "a,b" and "c".
bool SplitSetupList(const CUnicodeString& text, CArray<CUnicodeString>& elements) {
  elements.clear();
  if (text.IsEmpty()) return true;
  QString current;
  const QString& s = text.Q();
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar ch = s[i];
    if (ch == u'\\') {
      if (i + 1 == s.size()) {
        // Elements found before the lone "\" are dropped, so the caller never sees part of a list.
        elements.clear();
        return false;
      }
      // Steps over the escaped character, so that a "," or "\" taken literally is not examined
      // again as a separator.
      current += s[++i];
    } else if (ch == u',') {
      elements.push_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  // The last element has no "," after it and is added here, even when empty: "a," gives "a" and an
  // empty text.
  elements.push_back(current);
  return true;
}

CUnicodeString JoinSetupList(const CArray<CUnicodeString>& elements) {
  QString result;
  for (int i = 0; i < elements.GetSize(); ++i) {
    if (i > 0) result += QLatin1Char(',');
    // Trimming comes before escaping, so blanks inside an element survive and those at its ends
    // are lost: " a,b " is written as a\,b.
    for (QChar ch : elements[i].Q().trimmed()) {
      if (ch == u',' || ch == u'\\') result += QLatin1Char('\\');
      result += ch;
    }
  }
  return result;
}

// ---- keys

bool CRegistryKey::Open(TSetupType type, const CUnicodeString& path, bool create) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  // Closed until proven otherwise: if the key does not exist or the machine scope refuses
  // creation, the object stays closed even if it was open on another key before.
  m_open = false;
  m_type = type;
  m_path = path;
  // Worked out against the root of this moment and kept; after SetRegistryRoot the key has to be
  // opened again.
  m_group = Group(s, path, true);
  if (create) {
    // Called only for its exception. Creating writes nothing to the file, so a new key exists for
    // others once its first value is set.
    if (IsMachine(type)) StoreForWriting(s, type);
    m_open = true;
    return true;
  }
  QSettings& settings = StoreForReading(s, type);
  settings.beginGroup(m_group);
  // The root counts as existing even when the file holds nothing.
  m_open = m_group.isEmpty() || !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
  // The QSettings object is shared by all users of the scope, so a group left open would prefix
  // their keys too.
  settings.endGroup();
  return m_open;
}

void CRegistryKey::CheckOpen() const {
  if (!m_open) GenerateInternalError();
}

QVariant CRegistryKey::ReadValue(const CUnicodeString& name) const {
  CheckOpen();
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  return StoreForReading(s, m_type).value(ValueKey(m_group, name));
}

void CRegistryKey::WriteValue(const CUnicodeString& name, const QVariant& value) {
  CheckOpen();
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForWriting(s, m_type);
  settings.setValue(ValueKey(m_group, name), value);
  Commit(settings);
}

bool CRegistryKey::QueryStringValue(const CUnicodeString& name, CUnicodeString& value) const {
  const QVariant v = ReadValue(name);
  if (!v.isValid()) return false;
  value = TextOf(v);
  return true;
}

void CRegistryKey::SetStringValue(const CUnicodeString& name, const CUnicodeString& value) {
  WriteValue(name, value.Q());
}

bool CRegistryKey::QueryIntValue(const CUnicodeString& name, int32_t& value) const {
  const QVariant v = ReadValue(name);
  // Going through the text form lets a hand-edited number read like one written by SetIntValue; a
  // text that is no number gives false.
  return v.isValid() && CUnicodeString(TextOf(v)).Value(value);
}

void CRegistryKey::SetIntValue(const CUnicodeString& name, int32_t value) {
  WriteValue(name, CUnicodeString::FromInt(value).Q());
}

bool CRegistryKey::QueryBinaryValue(const CUnicodeString& name, QByteArray& value) const {
  const QVariant v = ReadValue(name);
  // QSettings gives back a byte array only for a value stored as one, so a plain text value is
  // refused here and not converted.
  if (v.typeId() != QMetaType::QByteArray) return false;
  value = v.toByteArray();
  return true;
}

void CRegistryKey::SetBinaryValue(const CUnicodeString& name, const QByteArray& value) { WriteValue(name, value); }

int CRegistryKey::QueryValueSize(const CUnicodeString& name) const {
  const QVariant v = ReadValue(name);
  if (!v.isValid()) return -1;
  if (v.typeId() == QMetaType::QByteArray) return int(v.toByteArray().size());
  // "abc" counts as (3 + 1) * 2 = 8 bytes, and an empty text as 2.
  return int(TextOf(v).size() + 1) * 2;
}

CArray<CUnicodeString> CRegistryKey::GetSubKeyNames() const {
  CheckOpen();
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForReading(s, m_type);
  settings.beginGroup(m_group);
  CArray<CUnicodeString> names;
  for (const QString& n : settings.childGroups()) names.push_back(n);
  settings.endGroup();
  return names;
}

CArray<CUnicodeString> CRegistryKey::GetValueNames() const {
  CheckOpen();
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForReading(s, m_type);
  settings.beginGroup(m_group);
  CArray<CUnicodeString> names;
  for (const QString& n : settings.childKeys()) names.push_back(n);
  settings.endGroup();
  return names;
}

bool CRegistryKey::DeleteValue(const CUnicodeString& name) {
  CheckOpen();
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  QSettings& settings = StoreForWriting(s, m_type);
  // Picks up changes by other programs first, so that the answer tells whether the value exists in
  // the file now.
  settings.sync();
  settings.beginGroup(m_group);
  const bool had = settings.childKeys().contains(name.Q());
  // remove() with an empty name would clear the whole group; the check against the existing names
  // keeps such a call from getting here.
  if (had) settings.remove(name.Q());
  settings.endGroup();
  if (had) Commit(settings);
  return had;
}

bool CRegistryKey::DeleteSubKey(const CUnicodeString& name) {
  CheckOpen();
  // The lock is left to DeleteKey, since taking it twice would deadlock. The name must not be
  // empty: the trailing separator is dropped, and the path would then mean this key itself.
  return DeleteKey(m_type, m_path + "\\" + name);
}

bool CRegistryKey::DeleteKey(TSetupType type, const CUnicodeString& path) {
  CSettingsState& s = state();
  std::lock_guard guard(s.lock);
  const QString group = Group(s, path, true);
  // Deleting the root itself would wipe every setting of the application.
  if (group.isEmpty()) GenerateInternalError();
  QSettings& settings = StoreForWriting(s, type);
  settings.sync();
  settings.beginGroup(group);
  const bool had = !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
  // The group is left before remove(), which takes its argument relative to the current group and
  // would otherwise look for the group inside itself.
  settings.endGroup();
  if (had) {
    settings.remove(group);
    Commit(settings);
  }
  return had;
}

}  // namespace Qel
