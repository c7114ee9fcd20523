/*
 * Keeps what surrounds import profiles: their names, FTP logins, recent list and hot-folder watch
 * settings. Name checks and generated names work over the user's scanning profiles and the
 * project's hot-folder profiles as one list. An FTP login is split: the user name stays in the
 * address, the password goes to the keyring under a key made from that address. Watch switches are
 * stored per project and profile name, while the running watch is reached through one pointer
 * shared by the whole process. Until SetHotFolderWatch has been called, no profile counts as
 * active and ApplyWatchCheck stores nothing.
 */
#include "ImportProfiles/ImportProfileStore.h"
#include "ProfileImport.h"
#include "Shared/Keyring.h"

#include "Services/StationType.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QUrl>

using namespace FormsController;

namespace ImportProfiles {

namespace {

constexpr int MaxRecentProfiles = 5;
const char* const ImportSection = "Shell\\Import";

Qel::CSetupArray<Qel::CUnicodeString> RecentProfilesSetting() { return {ImportSection, "RecentImportProfileList"}; }

// A key part made from data: every character but letters, digits and "-._~" is percent-encoded, so that "/", "\"
// and "=" (group separators and the INI file's own marks) never reach the settings file as they are, and two
// different names never share a key.
QString EscapedKeyPart(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The project is one group level: an identifier "A\B" gives "Shell\Import\Profiles\A%5CB", not a
// group B inside A. Reading, writing and deleting a watch value must all build the group here, or
// they would miss each other's values.
Qel::CUnicodeString WatchSection(const QString& projectIdentifier) {
  return Qel::CUnicodeString(QString::fromLatin1(ImportSection) + "\\Profiles\\" + EscapedKeyPart(projectIdentifier));
}

// Returns a reference so that the setter can assign through it. The pointer is not owned: nothing
// here deletes the watch, so whoever installs it must keep it alive or install null first.
IHotFolderWatch*& InstalledWatch() {
  static IHotFolderWatch* watch = nullptr;
  return watch;
}

}  // namespace

Qel::CPtr<IScanningProfiles> UserScanningProfiles() {
  // The object is created by its class name below, so the classes have to be registered first.
  RegisterScanningProfileClasses();
  Qel::CPtr<IScanningProfiles> profiles = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  if (!profiles) Qel::GenerateInternalError();
  return profiles;
}

// Scanning profiles come first, then hot-folder profiles, each in its store's order. Either store
// may be null and is then skipped. Only errors of the scanning store are swallowed; those of the
// hot-folder store reach the caller.
std::vector<ProfilePtr> CollectImportProfiles(IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  std::vector<ProfilePtr> profiles;
  if (scanning) {
    try {
      for (int i = 0; i < scanning->GetCount(); ++i) profiles.push_back(ProfilePtr(scanning->GetAt(i).Get()));
    } catch (const Qel::CException&) {
      // The user's store could not be read: what was read so far, and the project's profiles.
    }
  }
  if (hotFolders)
    for (int i = 0; i < hotFolders->GetCount(); ++i) profiles.push_back(hotFolders->GetAt(i));
  return profiles;
}

// A name must be free in both stores together. The comparison is exact, so names that differ only
// in case count as different, and an empty name is refused.
bool IsProfileNameUnique(const QString& name, IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  if (name.isEmpty()) return false;
  for (const ProfilePtr& profile : CollectImportProfiles(scanning, hotFolders))
    if (profile->GetName().Q() == name) return false;
  return true;
}

// The longest accepted name has 199 UTF-16 units.
bool IsProfileNameLengthValid(const QString& name) { return name.size() < 200; }

bool IsProfileNameAcceptable(const QString& trimmed, const QString& current, IScanningProfiles* scanning,
                             IHotFolderProfiles* hotFolders) {
  // An unchanged name passes before the other checks; otherwise the profile would find itself in
  // the list and be refused as its own duplicate.
  if (trimmed == current) return true;
  return IsProfileNameUnique(trimmed, scanning, hotFolders) && IsProfileNameLengthValid(trimmed);
}

QString MakeDefaultProfileName(bool scanningKind, const QString& source, const QString& current,
                               IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  const QString base =
      Qel::CMessage(scanningKind ? "MSG_SH_SCANNING_PROFILE_NAME" : "MSG_SH_HF_PROFILE_NAME", source).Q();
  // The profile's current name counts as free, so making the default name again for the same
  // source does not add a number to it.
  const auto usable = [&](const QString& name) {
    return name == current || IsProfileNameUnique(name, scanning, hotFolders);
  };
  if (usable(base)) return base;
  // Numbering starts at 1 and takes the first gap: with "X" and "X 1" in use the result is "X 2".
  for (int n = 1;; ++n) {
    const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
    if (usable(candidate)) return candidate;
  }
}

QString MakeProfileCopyName(const QString& name, IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  const QString first = Qel::CMessage("MSG_SH_IMPORT_MAKE_COPY_PROFILE", name).Q();
  if (IsProfileNameUnique(first, scanning, hotFolders)) return first;
  for (int n = 1;; ++n) {
    // The number is added to the first copy name, not to the original one, and counts up until
    // neither store has the result.
    const QString candidate =
        first + Qel::CMessage("MSG_SH_IMPORT_MAKE_COPY_PROFILE_ADDITIONAL", QString::number(n)).Q();
    if (IsProfileNameUnique(candidate, scanning, hotFolders)) return candidate;
  }
}

// The suffix starts with a space so it can be appended directly to a source name. A type outside 0
// to 3 is an internal error.
QString GetScanSourceTypeSuffix(int type) {
  switch (type) {
  case 0:
    return QStringLiteral(" (ISIS)");
  case 1:
    return QStringLiteral(" (TWAIN)");
  case 2:
    return QStringLiteral(" (WIA)");
  case 3:
    return QStringLiteral(" (SANE)");
  default:
    Qel::GenerateInternalError();
  }
}

bool IsFtpAddress(const QString& path) { return path.size() > 6 && path.startsWith(QLatin1String("ftp://")); }

void SplitFtpCredentials(QString& path, QString* user, QString* password) {
  if (user) user->clear();
  if (password) password->clear();
  if (!IsFtpAddress(path)) return;
  QUrl url(path, QUrl::StrictMode);
  if (!url.isValid()) {
    // An address that does not parse still must not show a password: everything before the host goes.
    const int at = int(path.lastIndexOf(u'@'));
    if (at > 6) path = QStringLiteral("ftp://") + path.mid(at + 1);
    return;
  }
  if (user) *user = url.userName(QUrl::FullyDecoded);
  if (password) *password = url.password(QUrl::FullyDecoded);
  url.setUserInfo(QString());
  path = url.toString();
}

QString JoinFtpCredentials(const QString& path, const QString& user, const QString& password) {
  if (!IsFtpAddress(path)) return path;
  QUrl url(path);
  if (!url.isValid()) return path;
  url.setUserName(user, QUrl::DecodedMode);
  // A password without a user name is dropped.
  url.setPassword(user.isEmpty() ? QString() : password, QUrl::DecodedMode);
  return url.toString();
}

QString StoreFtpLogin(const QString& path, const QString& user, const QString& password) {
  if (!IsFtpAddress(path)) return path;
  // The empty password strips any password typed into the address, so the returned text carries
  // the user name only.
  const QString address = JoinFtpCredentials(path, user, QString());
  const QString key = ScanManager::FtpPasswordKey(address);
  if (key.isEmpty()) return address;
  // An empty password removes the stored entry, so an old one does not stay behind for the same
  // key.
  if (password.isEmpty())
    CKeyring::DeletePassword(Qel::CUnicodeString(key));
  else
    CKeyring::WritePassword(Qel::CUnicodeString(key), Qel::CUnicodeString(password));
  return address;
}

// The address must still carry its user name, as StoreFtpLogin returned it, for the key to match.
// A missing entry and a keyring error both give an empty string.
QString ReadFtpPassword(const QString& address) {
  const QString key = ScanManager::FtpPasswordKey(address);
  if (key.isEmpty()) return {};
  try {
    const auto password = CKeyring::ReadPassword(Qel::CUnicodeString(key));
    return password ? password->Q() : QString();
  } catch (const Qel::CException&) {
    return {};
  }
}

void InstallFtpPasswordResolver() {
  ScanManager::SetFtpPasswordResolver([](const QString& key) -> std::optional<QString> {
    // Only a key of an FTP folder's server and user: never another entry of the keyring.
    if (!key.startsWith(QLatin1String("ftp://"))) return std::nullopt;
    try {
      if (const auto password = CKeyring::ReadPassword(Qel::CUnicodeString(key))) return password->Q();
    } catch (const Qel::CException&) {}
    return std::nullopt;
  });
}

QString GetProfileSourceText(IImagesImportProfile& profile) {
  QString source = profile.GetSourceName().Q();
  if (profile.GetKind() == IPK_HotFolder) SplitFtpCredentials(source);
  return source;
}

QString MakeSingleLineText(const QString& text) {
  QString line = text;
  line.remove(u'\n');
  // Line feeds are already gone, so a CR LF pair leaves one space: "a\r\nb" becomes "a b".
  line.replace(u'\r', u' ');
  line.replace(u'\t', u' ');
  return line.trimmed();
}

QStringList ReadRecentProfiles() {
  QStringList names;
  for (const Qel::CUnicodeString& name : RecentProfilesSetting().Get()) names << name.Q();
  return names;
}

void WriteRecentProfiles(const QStringList& names) {
  Qel::CArray<Qel::CUnicodeString> stored;
  // Only the first five names are stored, so a caller adding a name has to put it at the front.
  for (qsizetype i = 0; i < names.size() && i < MaxRecentProfiles; ++i) stored.Add(Qel::CUnicodeString(names[i]));
  RecentProfilesSetting().Set(stored);
}

bool RenameRecentProfile(const QString& from, const QString& to) {
  QStringList names = ReadRecentProfiles();
  const qsizetype at = names.indexOf(from);
  if (at < 0) return false;
  // The renamed profile keeps its place in the list. When the old name is absent, nothing is
  // written.
  names[at] = to;
  WriteRecentProfiles(names);
  return true;
}

bool RemoveRecentProfile(const QString& name) {
  QStringList names = ReadRecentProfiles();
  if (names.removeAll(name) == 0) return false;
  WriteRecentProfiles(names);
  return true;
}

bool IsHotFolderWatchEnabled(const QString& projectIdentifier, const QString& profileName) {
  // A profile without a stored value is not watched.
  return Qel::CSetup<bool>(WatchSection(projectIdentifier), Qel::CUnicodeString(EscapedKeyPart(profileName)), false)
      .Get();
}

void SetHotFolderWatchEnabled(const QString& projectIdentifier, const QString& profileName, bool watched) {
  Qel::CSetup<bool>(WatchSection(projectIdentifier), Qel::CUnicodeString(EscapedKeyPart(profileName)), false)
      .Set(watched);
}

void DeleteHotFolderWatchSetting(const QString& projectIdentifier, const QString& profileName) {
  Qel::CRegistryKey key;
  const Qel::CUnicodeString path = Qel::GetUserRegistrySection() + "\\" + WatchSection(projectIdentifier);
  // A value that cannot be deleted stays; it is read as what it says.
  if (key.Open(Qel::STT_User, path)) key.DeleteValue(Qel::CUnicodeString(EscapedKeyPart(profileName)));
}

void SetHotFolderWatch(IHotFolderWatch* watch) { InstalledWatch() = watch; }
IHotFolderWatch* GetHotFolderWatch() { return InstalledWatch(); }

int HotFolderTaskState(const QString& name) {
  IHotFolderWatch* watch = GetHotFolderWatch();
  const Qel::CPtr<IBackgroundTask> task = watch ? watch->FindTask(name) : nullptr;
  return task ? task->GetState() : 0;
}

// Not a pure query: when the task's state is BTS_EndedNotAll, it also switches the profile's
// stored watch value off and refreshes the watch. A check period of zero or less means the profile
// is not active, whatever its stored value says.
bool IsHotFolderTaskActive(IImagesImportProfile& profile) {
  auto* hotFolder = dynamic_cast<IHotFolderProfile*>(&profile);
  if (!hotFolder || hotFolder->GetCheckPeriod() <= Qel::CTimeSpan()) return false;
  IHotFolderWatch* watch = GetHotFolderWatch();
  const QString name = profile.GetName().Q();
  if (!watch || !watch->IsScheduled(name)) return false;
  if (HotFolderTaskState(name) == BTS_EndedNotAll) {
    SetHotFolderWatchEnabled(watch->GetProjectIdentifier(), name, false);
    watch->Refresh();
    return false;
  }
  return true;
}

void ApplyWatchCheck(IImagesImportProfile& profile, bool watched) {
  if (profile.GetKind() != IPK_HotFolder) return;
  IHotFolderWatch* watch = GetHotFolderWatch();
  if (!watch) return;
  // The value is stored before Refresh, so that the watch can find the new state when it
  // refreshes.
  SetHotFolderWatchEnabled(watch->GetProjectIdentifier(), profile.GetName().Q(), watched);
  watch->Refresh();
}

void InitNewHotFolderProfile(IHotFolderProfile& profile, IProject& project, int stationType) {
  // A project may have no default batch type; the new profile then keeps the option objects it was
  // created with.
  const Qel::CPtr<IBatchType> defaultType = project.GetProjectProperties()->GetDefaultBatchType();
  if (defaultType) {
    profile.SetImageLoadingOptions(defaultType->GetImageLoadingOptions());
    profile.SetImageGroupingOptions(defaultType->GetImageGroupingOptions());
  }
  profile.SetCreateNewBatch(stationType != ST_Admin && stationType != ST_Operator);
  // Taken files are moved, on an FTP server too: nothing is deleted unless the profile is set to.
  profile.SetDeleteProcessedFiles(false);
  profile.SetProcessedFolder(Qel::CUnicodeString("Processed"));
  profile.SetExceptionsFolder(Qel::CUnicodeString("Exceptions"));
  // A zero period leaves the profile without periodic checks, and IsHotFolderTaskActive answers
  // false until one is set.
  profile.SetCheckPeriod(Qel::CTimeSpan());
}

}  // namespace ImportProfiles
